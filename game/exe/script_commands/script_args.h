// How the command handlers read the current statement's operands.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/scripts/mission_scripts.h"

namespace game::exe {

// Numeric argument k (-1 when the statement left it out).
inline int32_t script_num(GuestContext& ctx, int32_t k) { return ctx.read_i32(script_num_arg(k)); }
// Its low byte, as the byte fields store it (a left-out number gives 255).
inline uint8_t script_num_byte(GuestContext& ctx, int32_t k) { return static_cast<uint8_t>(script_num(ctx, k)); }
// Its low byte widened, as map coordinates and byte arguments are handed on.
inline uint32_t script_num_low(GuestContext& ctx, int32_t k) { return script_num_byte(ctx, k); }
// The first character of text argument t (0 for the empty text).
inline uint8_t script_letter(GuestContext& ctx, int32_t t) { return ctx.read8(script_text_arg(t)); }

// The address of the variable that operand k names, or 0 when the statement
// gave no variable there (the tokenizer stores only 0..27).
inline uint32_t script_operand_variable(GuestContext& ctx, int32_t k) {
  const int32_t index = ctx.read_i32(script_var_operand(k));
  if (index < 0 || index >= kScriptVariableCount) return 0;
  return script_variable(index);
}

}  // namespace game::exe
