// The fix table and the services of the game fixes.
#include "fixes/game_fix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "cpu/dispatch.h"
#include "ddraw/frame_pacing.h"
#include "host/host_state.h"
#include "kernel32/kernel32.h"
#include "video/dialog.h"
#include "sys/platform.h"
#include "sys/text.h"
#include "sys/host_files.h"

namespace recomp {

namespace {


// The functions the fixes replaced, by address. Filled before the game thread
// starts (or by a test) and only read afterwards.
FunctionMap& replaced_functions() {
  static FunctionMap map;
  return map;
}

// The pacing's sums stop at the top of the count: the period of a rate near
// 0 is the longest count (see frame_period_ns), and a deadline that wrapped
// would lie in the past and let every frame through at once.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

// ---- the fix table ----

void enter_game_fixes(std::vector<TranslatedFunction>& functions, std::span<const GameFix> fixes) {
  for (const GameFix& fix : fixes) {
    bool found = false;
    for (TranslatedFunction& f : functions) {
      if (f.address != fix.address) continue;
      if (f.function != fix.fix) replaced_functions().set(fix.address, f.function);
      f.function = fix.fix;
      found = true;
    }
    if (!found) functions.push_back({fix.address, fix.fix});
  }
}

void install_game_fix(GuestContext& ctx, const GameFix& fix) {
  const GuestFn before = replace_function(ctx, fix.address, fix.fix);
  if (before && before != fix.fix) replaced_functions().set(fix.address, before);
}

void call_replaced(GuestContext& ctx, uint32_t address) {
  const GuestFn original = replaced_functions().find(address);
  if (!original) fatal_no_code(address);
  original(ctx);
}

// ---- option values ----

bool mod_enabled(const GuestContext& ctx, std::string_view id) {
  const std::optional<uint64_t> value = mod_value(ctx, id);
  return !value || *value != 0;
}

std::optional<uint64_t> mod_value(const GuestContext& ctx, std::string_view id) {
  // A context without the runtime's state (a tool's, or one made before the
  // start) has no options; the host would be read through null.
  if (!ctx.host) return std::nullopt;
  return ctx.host->mod_value(id);
}

// ---- time ----

uint64_t frame_period_ns(double rate) {
  const double seconds = 1.0 / rate;
  const double whole = std::floor(seconds);
  constexpr double kLimit = static_cast<double>(std::numeric_limits<uint64_t>::max() / 1'000'000'000u);
  // A rate so small (or not a number) that its period doesn't fit the
  // nanosecond count: the conversion would be undefined and could give a
  // short period; the longest stands instead.
  if (!(whole < kLimit)) return std::numeric_limits<uint64_t>::max();
  const auto ns = static_cast<uint64_t>(std::llround((seconds - whole) * 1e9));
  return static_cast<uint64_t>(whole) * 1'000'000'000u + ns;
}

void pace_frame(GuestContext& ctx, double rate) {
  // A rate that is no number is left alone as 0 is: its period would be the
  // longest, and the frames after it would wait for ever.
  if (!(rate > 0)) return;
  FramePacing& pacing = frame_pacing(*ctx.host);
  const uint64_t period = frame_period_ns(rate);
  const bool keep_base = pacing.game_pace && !pacing.frame_paced;

  if (keep_base) {
    const GamePace& previous = *pacing.game_pace;
    const uint64_t deadline = saturating_add(previous.last_frame_ns, std::min(period, previous.interval_ns));
    const uint64_t now = sys::monotonic_ns();
    if (now < deadline) sleep_idle(*ctx.host, deadline - now);
  }

  const uint64_t now = sys::monotonic_ns();
  uint64_t base = now;
  if (keep_base) {
    const GamePace& previous = *pacing.game_pace;
    const uint64_t two_behind =
        saturating_add(previous.last_frame_ns, saturating_add(previous.interval_ns, previous.interval_ns));
    if (now < two_behind) {
      const uint64_t next = saturating_add(previous.last_frame_ns, previous.interval_ns);
      const uint64_t half = period / 2;
      // Half a period before a clock that started less than that ago is
      // its start, not a count wrapped round to the far future.
      const uint64_t lagging = now > half ? now - half : 0;
      base = std::max(next, lagging);
    }
  }
  pacing.game_pace = GamePace{period, base};
  pacing.frame_paced = false;
  guest_frame_paced(*ctx.host, period);
}

// ---- the game ----

std::string game_command_line(const GuestContext& ctx) {
  // An empty value gives no command line: Windows always hands a program a
  // line that begins with its own name, and an empty one (a variable a
  // wrapper exports unfilled) would start the game with neither its name
  // nor a renderer or language switch. The built line stands instead.
  std::optional<std::string> command = sys::get_env("RECOMP_COMMAND");
  if (command && !command->empty() && is_valid_utf8(*command)) return *command;
  // A context without the runtime's state (as for mod_value) has no built
  // line to read.
  return ctx.host ? ctx.host->command_line : std::string();
}

void set_question_font(GuestContext& ctx, QuestionFont style) {
  ctx.host->question_font = std::make_shared<QuestionFont>(std::move(style));
}

uint32_t call_guest_cdecl(GuestContext& ctx, uint32_t target, std::initializer_list<uint32_t> args) {
  const uint32_t ebx = ctx.ebx, esi = ctx.esi, edi = ctx.edi, ebp = ctx.ebp, esp = ctx.esp;
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) ctx.push32(*it);
  ctx.push32(0);
  call_guest_address(ctx, target);
  // The caller of a C-convention function removes its arguments.
  ctx.ebx = ebx, ctx.esi = esi, ctx.edi = edi, ctx.ebp = ebp, ctx.esp = esp;
  return ctx.eax;
}

// ---- files ----

std::optional<std::vector<uint8_t>> read_host_file(const std::string& host_path) {
  std::error_code ec;
  // Only a file is read whole: a folder may open as a stream and read as
  // nothing, which would pass for an empty file, and a device may never end.
  if (host_path.empty() || !std::filesystem::is_regular_file(sys::to_path(host_path), ec)) return std::nullopt;
  std::ifstream in(sys::to_path(host_path), std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace recomp
