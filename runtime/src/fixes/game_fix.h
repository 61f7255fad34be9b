// Game fixes: runtime functions entered in the dispatch map under the guest
// address of a game function, so that every call of that address, direct or
// computed, reaches the fix. The function a fix replaces stays callable
// through call_replaced. The services below are what the fixes use; all of
// them run on the game thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/guest_context.h"
#include "loader/game_description.h"

namespace recomp {

struct QuestionFont;

// ---- the fix table ----

struct GameFix {
  uint32_t address = 0;  // of the game function the fix replaces
  GuestFn fix = nullptr;
  std::string_view name;
};

// Puts each fix into the list in place of the entry at its address (or adds
// it when the list has none) and keeps the entry it replaces for
// call_replaced.
void enter_game_fixes(std::vector<TranslatedFunction>& functions, std::span<const GameFix> fixes);
// The same for a running context: the fix goes into ctx.functions and what
// was installed at its address becomes the replaced function.
void install_game_fix(GuestContext& ctx, const GameFix& fix);
// Runs the function a fix replaced with the unchanged context: it reads the
// call's arguments and returns to the guest caller itself. A fix whose
// replaced function is unknown stops the run.
void call_replaced(GuestContext& ctx, uint32_t address);

// Answers the call in place of the replaced function: the result in EAX, the
// return address removed; the caller removes the arguments.
inline void answer_call(GuestContext& ctx, uint32_t result) {
  ctx.eax = result;
  ctx.esp += 4;
}

// ---- option values ----

// True unless the option's value is 0; an option the run doesn't have counts
// as on. Ids compare byte for byte.
bool mod_enabled(const GuestContext& ctx, std::string_view id);
std::optional<uint64_t> mod_value(const GuestContext& ctx, std::string_view id);

// ---- time ----

// Sleeps until the next frame is due at `rate` frames a second. A rate of 0
// or less does nothing. The base advances one period a frame while the game
// keeps up, lags the present by at most half a period, and jumps to the
// present after a stall of more than two periods.
void pace_frame(GuestContext& ctx, double rate);
// 1 / rate seconds in whole nanoseconds, rounded to the nearest.
uint64_t frame_period_ns(double rate);

// ---- the game ----

// RECOMP_COMMAND when it is set, not empty and valid UTF-8, else the run's
// built game command line (an empty value is no command line given).
std::string game_command_line(const GuestContext& ctx);
// Installs the style of the runtime's questions; a dialog drawing at the
// time keeps the one it started with.
void set_question_font(GuestContext& ctx, QuestionFont style);
// Runs a guest function with C-convention arguments from runtime code and
// returns its EAX. EBX, ESI, EDI, EBP and ESP are as before the call.
uint32_t call_guest_cdecl(GuestContext& ctx, uint32_t target, std::initializer_list<uint32_t> args);

// ---- files ----

// The whole file at a host path; nothing when it can't be read (an empty
// path, which the guest-path translation gives for a way out of the game
// folder, is never read).
std::optional<std::vector<uint8_t>> read_host_file(const std::string& host_path);

}  // namespace recomp
