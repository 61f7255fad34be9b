// Variable, mission-value and flow commands. Sums and differences wrap
// around in 32 bits. A statement that names no variable where one is needed
// changes nothing: no variable outside the 28 is ever read or written.
#include "exe/display/event_messages.h"
#include "exe/display/options.h"
#include "exe/players/players.h"
#include "exe/script_commands/script_args.h"
#include "exe/script_commands/script_commands.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/scripts/script_text.h"
#include "exe/shell/random.h"
#include "exe/units/unit_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// V0 := f(V0) for the variable of operand 0, when there is one.
template <class F>
void update_variable(GuestContext& ctx, F f) {
  const uint32_t v0 = script_operand_variable(ctx, 0);
  if (v0 == 0) {
    debug_log(ctx, "no variable to set");
    return;
  }
  ctx.write32(v0, static_cast<uint32_t>(f(ctx.read_i32(v0))));
}

// The variable of operand 1, read before the destination is written.
template <class F>
void combine_variables(GuestContext& ctx, F f) {
  const uint32_t v1 = script_operand_variable(ctx, 1);
  if (v1 == 0) {
    debug_log(ctx, "no second variable");
    return;
  }
  const int32_t other = ctx.read_i32(v1);
  update_variable(ctx, [&](int32_t v) { return f(v, other); });
}

int32_t wrapping_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapping_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

GUEST_BODY(ScriptSetVariable)(GuestContext& ctx) {
  const int32_t n = script_num(ctx, 0);
  update_variable(ctx, [n](int32_t) { return n; });
}

GUEST_BODY(ScriptCopyVariable)(GuestContext& ctx) {
  const int32_t source = script_num(ctx, 1);
  if (source < 0 || source >= kScriptVariableCount) {
    debug_log(ctx, "no variable to copy", source);
    return;
  }
  const int32_t value = ctx.read_i32(script_variable(source));
  update_variable(ctx, [value](int32_t) { return value; });
}

GUEST_BODY(ScriptAddToVariable)(GuestContext& ctx) {
  const int32_t n = script_num(ctx, 0);
  update_variable(ctx, [n](int32_t v) { return wrapping_add(v, n); });
}

GUEST_BODY(ScriptAddVariable)(GuestContext& ctx) { combine_variables(ctx, wrapping_add); }

GUEST_BODY(ScriptSubtractFromVariable)(GuestContext& ctx) {
  const int32_t n = script_num(ctx, 0);
  update_variable(ctx, [n](int32_t v) { return wrapping_sub(v, n); });
}

GUEST_BODY(ScriptSubtractVariable)(GuestContext& ctx) { combine_variables(ctx, wrapping_sub); }

GUEST_BODY(ScriptSetRandom)(GuestContext& ctx) {
  // The draw is made whether or not there is a variable to take it: every
  // draw advances the one sequence all random rules share, so a statement
  // without its variable still keeps later draws (and network peers) in step.
  const int32_t value = GameRandomInt(ctx, 0, script_num(ctx, 0));
  update_variable(ctx, [value](int32_t) { return value; });
}

GUEST_BODY(ScriptCountPlayerUnits)(GuestContext& ctx) {
  const int32_t count = CountPlayerUnits(ctx, static_cast<uint32_t>(script_num(ctx, 0)));
  update_variable(ctx, [count](int32_t) { return count; });
}

GUEST_BODY(ScriptSetMissionValue)(GuestContext& ctx) {
  SetMissionValue(ctx, static_cast<uint32_t>(script_num(ctx, 0)), script_num(ctx, 1));
}

GUEST_BODY(ScriptAddMissionValue)(GuestContext& ctx) {
  AddMissionValue(ctx, static_cast<uint32_t>(script_num(ctx, 0)), script_num(ctx, 1));
}

GUEST_BODY(ScriptSetMissionMessage)(GuestContext& ctx) { SetMissionMessage(ctx, script_num(ctx, 0)); }

GUEST_BODY(ScriptSetOptionWord10)(GuestContext& ctx) { SetOptionWord10(ctx, script_num(ctx, 0)); }

GUEST_BODY(ScriptGoToLabel)(GuestContext& ctx, int32_t block, uint32_t position) {
  GuestFrame frame(ctx);
  const uint32_t word = frame.alloc(kScriptWordSize);
  const uint32_t quoted = frame.alloc(4);
  // Always from the top: the first label of the name wins.
  ctx.write32(position, 0);
  for (;;) {
    if (SkipScriptBlanks(ctx, block, position) == 0) {
      debug_log(ctx, "label not found");
      return 0;
    }
    const uint32_t p = ctx.read32(position);
    if (ctx.read8(script_text(ctx, block).bytes + p) == ':') {
      ctx.write32(position, p + 1);
      if (ReadScriptWord(ctx, block, position, word, quoted) == 0) {
        debug_log(ctx, "bad label");
        return 0;
      }
      // Another label: the search goes on right behind its word.
      if (!guest_texts_equal(ctx, word, script_text_arg(0))) continue;
      if (SkipScriptLine(ctx, block, position) == 0) {
        debug_log(ctx, "label line not ended");
        return 0;
      }
      return 1;
    }
    if (SkipScriptLine(ctx, block, position) == 0) {
      debug_log(ctx, "label not found");
      return 0;
    }
  }
}

GUEST_BODY(ScriptRunEvent)(GuestContext& ctx) {
  ctx.write32(kEventNumber, 0xffffffffu);
  DismissEventMessage(ctx);
  return 1;
}

GUEST_BODY(ScriptLogVariables)(GuestContext& ctx) { debug_log(ctx, "script variables", kScriptVariables); }

GUEST_BODY(ScriptLogText)(GuestContext& ctx) { debug_log(ctx, "script text", script_text_arg(0)); }

}  // namespace game::exe
