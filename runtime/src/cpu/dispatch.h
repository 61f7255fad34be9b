// Turning a guest address into a host call.
#pragma once

#include <cstdint>
#include <string_view>

#include "cpu/guest_context.h"

namespace recomp {

// Runs the code at `target` now and returns when it returns. The caller has
// pushed the arguments and the return address. Targets at 0xF0000000 and
// above are import slots; others are looked up in `functions`.
void call_guest_address(GuestContext& ctx, uint32_t target);

// Called first by every translated function while `trace_entries` is 1.
void trace_hook(GuestContext& ctx, uint32_t entry);

// Stops the run at a guest instruction the translation doesn't handle.
[[noreturn]] void raise_untranslated(GuestContext& ctx, uint32_t address, std::string_view mnemonic);

// Stops the run for a target without translated code.
[[noreturn]] void fatal_no_code(uint32_t target);

// The translated function at a known address, for direct calls: replacements
// installed in `functions` are honoured, and the watch and import traces of
// call_guest_address are not involved.
inline GuestFn direct_target(const GuestContext& ctx, uint32_t address) {
  GuestFn fn = ctx.functions.find(address);
  if (!fn) fatal_no_code(address);
  return fn;
}

// Installs `fn` at `address` and returns what was there (null when nothing).
// Every caller, direct or through call_guest_address, reaches the new one.
inline GuestFn replace_function(GuestContext& ctx, uint32_t address, GuestFn fn) {
  return ctx.functions.set(address, fn);
}

// "0x" and eight lower-case hexadecimal digits.
std::string hex8(uint32_t value);
// "0x" and the lower-case hexadecimal digits, without leading zeros.
std::string hex_short(uint32_t value);

}  // namespace recomp
