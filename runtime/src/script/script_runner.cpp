// The test-script runner. Every message pump runs the steps that are due, in
// order, until a "wait" puts the next one off or none is left: input posted
// as window messages, pictures of the screen, checks of guest memory,
// function counts and the frame-rate report. Its reports go to standard
// output, one line each; "quit" ends the run with 0, a failed check with 3.
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cpu/guest_context.h"
#include "dsound/audio.h"
#include "ddraw/ddraw.h"
#include "dinput/dinput.h"
#include "ddraw/frame_pacing.h"
#include "dinput/gamepad.h"
#include "glide/glide.h"
#include "host/host_state.h"
#include "kernel32/kernel32.h"
#include "user32/messages.h"
#include "host/script.h"
#include "video/events.h"
#include "video/png.h"
#include "video/video.h"
#include "sys/platform.h"
#include "script/screen_capture.h"

namespace recomp {

namespace {

constexpr int kExitQuit = 0;
constexpr int kExitCheckFailed = 3;
constexpr double kDefaultChangedPercent = 20;
constexpr uint32_t kHitWindow = 0x1000000;   // the 16 MiB above a module's base
constexpr uint32_t kExecutableBase = 0x400000;
constexpr uint32_t kMkLButton = 1;
constexpr uint32_t kCountedColours = 256;    // the colour count stops past 255
constexpr double kLongestWaitNs = 0x1p63;     // a wait beyond is no wait at all

// ---- the step language ----

// The pieces of an argument between its commas.
std::vector<std::string_view> pieces(std::string_view argument) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    const size_t comma = argument.find(',', start);
    out.push_back(argument.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

std::string_view piece(const std::vector<std::string_view>& all, size_t i) { return i < all.size() ? all[i] : ""; }

// An unsigned 32-bit number in the given base, with an optional leading
// "+"; nothing for any other text.
std::optional<uint32_t> parse_number(std::string_view text, int base) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}
uint32_t decimal(std::string_view text) { return parse_number(text, 10).value_or(0); }
uint32_t hexadecimal(std::string_view text) { return parse_number(text, 16).value_or(0); }

// A decimal floating-point text: optional sign, fraction and exponent.
std::optional<double> parse_real(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}
double real(std::string_view text) { return parse_real(text).value_or(0); }

// The shortest decimal text that reads back as the same number.
std::string shortest(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

// ---- input ----

void post(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam) {
  dinput_from_message(*ctx.host, message, wparam);
  post_message(ctx, message, wparam, lparam);
}

// "move" and "click": the cursor to X, Y and the mouse message's lParam.
// The move's wParam names the buttons a "down" holds, as Windows' does.
uint32_t move_cursor(GuestContext& ctx, std::string_view argument, uint32_t held) {
  const std::vector<std::string_view> xy = pieces(argument);
  const uint32_t x = decimal(piece(xy, 0)), y = decimal(piece(xy, 1));
  ctx.host->mouse.x = static_cast<int32_t>(x);
  ctx.host->mouse.y = static_cast<int32_t>(y);
  const uint32_t lparam = x + y * 65536;
  post(ctx, kWmMouseMove, held, lparam);
  return lparam;
}

// "down" and "up": BUTTON (left, right or middle) pressed or released, at
// X, Y when the step gives them (the cursor moves there first, as "move"
// does) or where the cursor is. A button stays held from its "down" to its
// "up", so that moves between them drag.
void mouse_button(GuestContext& ctx, ScriptState& script, std::string_view name, std::string_view argument) {
  struct Button {
    std::string_view name;
    uint32_t down, up, flag;  // the messages and the MK_ flag
  };
  static constexpr Button kButtons[] = {{"left", kWmLButtonDown, kWmLButtonUp, 0x1},
                                        {"right", kWmRButtonDown, kWmRButtonUp, 0x2},
                                        {"middle", kWmMButtonDown, kWmMButtonUp, 0x10}};
  const size_t comma = argument.find(',');
  const std::string_view which = argument.substr(0, comma);
  const Button* button = nullptr;
  for (const Button& b : kButtons)
    if (b.name == which) button = &b;
  if (!button) {
    std::printf("unknown mouse button: %s\n", script_printable(std::string(which)).c_str());
    return;
  }
  const bool down = name == "down";
  uint32_t lparam = static_cast<uint32_t>(ctx.host->mouse.x) + static_cast<uint32_t>(ctx.host->mouse.y) * 65536;
  if (comma != std::string_view::npos) lparam = move_cursor(ctx, argument.substr(comma + 1), script.held_buttons);
  if (down) script.held_buttons |= button->flag;
  else script.held_buttons &= ~button->flag;
  post(ctx, down ? button->down : button->up, script.held_buttons, lparam);
}

// The keys whose character is their own key code give it after the key
// goes down, as Windows' keyboard does: backspace, tab, enter, escape and
// the space bar.
void press_key(GuestContext& ctx, uint32_t code) {
  post(ctx, kWmKeyDown, code, 0);
  if (code == 8 || code == 9 || code == 13 || code == 27 || code == 32) post(ctx, kWmChar, code, 0);
  post(ctx, kWmKeyUp, code, 0);
}

void type_text(GuestContext& ctx, std::string_view text) {
  // Bytes above 127 belong to characters above 127, which are skipped.
  for (const char c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (code > 127) continue;
    const uint32_t key = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    post(ctx, kWmKeyDown, key, 0);
    post(ctx, kWmChar, code, 0);
    post(ctx, kWmKeyUp, key, 0);
  }
}

// "keyboard": the text typed on a US keyboard, as its key and text events
// reach the window (events.h): for each character its key, with the left
// shift key held around it for capitals and the shifted symbols, and the
// text event of the character. Other characters are skipped. Unlike "type",
// which posts the game's messages itself, this goes the way a player's
// typing goes, so that a script also tries the window's translation of keys
// and text into those messages.
void keyboard_text(GuestContext& ctx, std::string_view text) {
  constexpr uint32_t kShiftKey = 0x400000E1, kShiftScan = 225;
  constexpr uint16_t kShiftHeld = 0x0001;
  constexpr std::string_view kShifted = "!@#$%^&*()_+{}|:\"~<>?";
  constexpr std::string_view kUnshifted = "1234567890-=[]\\;'`,./";
  // US scancodes of the digit row and of the symbols above, in the order of
  // kUnshifted.
  constexpr uint8_t kScans[] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56};
  static_assert(kShifted.size() == kUnshifted.size() && kUnshifted.size() == sizeof kScans);
  auto send = [&](InputEventKind kind, uint32_t keycode, uint32_t scancode, uint16_t modifiers) {
    InputEvent event;
    event.kind = kind;
    event.keycode = keycode;
    event.scancode = scancode;
    event.modifiers = modifiers;
    handle_sdl_event(ctx, event);
  };
  for (const char c : text) {
    uint32_t keycode = 0, scancode = 0;
    bool shift = false;
    if (c >= 'a' && c <= 'z') {
      keycode = static_cast<uint32_t>(c), scancode = 4 + static_cast<uint32_t>(c - 'a');
    } else if (c >= 'A' && c <= 'Z') {
      keycode = static_cast<uint32_t>(c - 'A' + 'a'), scancode = 4 + static_cast<uint32_t>(c - 'A'), shift = true;
    } else if (c == ' ') {
      keycode = ' ', scancode = 44;
    } else if (const size_t at = kUnshifted.find(c); at != std::string_view::npos) {
      keycode = static_cast<uint32_t>(c), scancode = kScans[at];
    } else if (const size_t shifted = kShifted.find(c); shifted != std::string_view::npos) {
      keycode = static_cast<uint32_t>(kUnshifted[shifted]), scancode = kScans[shifted], shift = true;
    } else {
      continue;
    }
    const uint16_t modifiers = shift ? kShiftHeld : 0;
    if (shift) send(InputEventKind::key_down, kShiftKey, kShiftScan, kShiftHeld);
    send(InputEventKind::key_down, keycode, scancode, modifiers);
    InputEvent typed;
    typed.kind = InputEventKind::text_input;
    typed.text = std::string(1, c);
    handle_sdl_event(ctx, typed);
    send(InputEventKind::key_up, keycode, scancode, modifiers);
    if (shift) send(InputEventKind::key_up, kShiftKey, kShiftScan, 0);
  }
}

void print_cursor_step(const HostState& host, const char* name, std::string_view argument) {
  std::printf("%s %.*s at (%" PRId32 ", %" PRId32 ")\n", name, static_cast<int>(argument.size()), argument.data(),
              host.mouse.x, host.mouse.y);
}

// ---- pictures ----

// Writes picture `name` into the output folder; false, with the reason
// printed, when it wasn't written. The name comes from the script: one with
// a folder part would write outside the output folder, so it is refused.
bool write_picture(const ScriptState& script, const std::string& name, uint32_t width, uint32_t height,
                   const std::vector<uint8_t>& pixels) {
  const std::string path = script.out_dir + "/" + name + ".png";
  if (!plain_picture_name(name)) {
    std::printf("couldn't write %s: the picture's name is not a plain file name\n", script_printable(path).c_str());
    return false;
  }
  return write_png(path, width, height, pixels);
}

std::optional<SavedShot> current_screen(GuestContext& ctx) {
  std::optional<RgbPicture> picture = capture_screen(ctx);
  if (!picture) return std::nullopt;
  return SavedShot{static_cast<uint32_t>(picture->width), static_cast<uint32_t>(picture->height),
                   std::move(picture->pixels)};
}

uint32_t count_colours(const std::vector<uint8_t>& pixels) {
  std::unordered_set<uint32_t> seen;
  for (size_t i = 0; i + 3 <= pixels.size() && seen.size() < kCountedColours; i += 3)
    seen.insert(uint32_t{pixels[i]} << 16 | uint32_t{pixels[i + 1]} << 8 | pixels[i + 2]);
  return static_cast<uint32_t>(seen.size());
}

uint64_t ddraw_frames(const HostState& host) { return host.ddraw ? host.ddraw->flip_count : 0; }

// Every frame put on the screen so far, DirectDraw's flips and the Glide
// screen's swaps alike (a Glide game never flips).
uint64_t frames_shown(HostState& host) {
  GlideState* glide = glide_state(host);
  return ddraw_frames(host) + (glide ? glide->swaps : 0);
}

void shot(GuestContext& ctx, ScriptState& script, const std::string& name) {
  std::optional<SavedShot> picture = current_screen(ctx);
  if (!picture) {
    std::printf("no frame yet for %s\n", script_printable(name).c_str());
    return;
  }
  // "saved as" only for a picture written: told after a failed write it
  // would report a failure as success to the harness reading the output.
  // The frame named counts the Glide screen's swaps too: a Glide game never
  // flips, and every shot of it would name frame 0.
  const bool written = write_picture(script, name, picture->width, picture->height, picture->pixels);
  const uint32_t colours = count_colours(picture->pixels);
  std::printf("frame %" PRIu64 " %s %s.png, %" PRIu32 " colours\n", frames_shown(*ctx.host),
              written ? "saved as" : "not saved as", script_printable(name).c_str(), colours);
  store_shot(script, name, std::move(*picture));
}

void window_shot(GuestContext& ctx, const ScriptState& script, const std::string& name) {
  VideoState* video = ctx.host->video.get();
  std::optional<RgbPicture> picture;
  if (video && video->window && video->kind == RendererKind::opengl) picture = read_window_pixels(*video);
  if (!picture || picture->width <= 0 || picture->height <= 0) {
    std::printf("no window drawn with OpenGL for %s\n", script_printable(name).c_str());
    return;
  }
  // As for "shot": "saved as" only for a picture written.
  const bool written = write_picture(script, name, static_cast<uint32_t>(picture->width),
                                     static_cast<uint32_t>(picture->height), picture->pixels);
  std::printf("window %s %s.png\n", written ? "saved as" : "not saved as", script_printable(name).c_str());
}

[[noreturn]] void end_run(int code) { sys::exit_process(code); }

void changed(GuestContext& ctx, const ScriptState& script, std::string_view argument) {
  const std::vector<std::string_view> parts = pieces(argument);
  const std::string name(piece(parts, 0));
  const double percent = parts.size() > 1 ? parse_real(parts[1]).value_or(kDefaultChangedPercent)
                                          : kDefaultChangedPercent;
  const std::optional<SavedShot> before = find_shot(script, name);
  const std::optional<SavedShot> now = before ? current_screen(ctx) : std::nullopt;
  const double share = before && now ? fraction_changed(*before, *now) * 100 : 0;
  if (!(percent > share)) {
    std::printf("changed %.1f%% from %s: ok\n", share, script_printable(name).c_str());
    return;
  }
  std::printf("expect failed: only %.1f%% of the screen changed from %s, not %s%%\n", share,
              script_printable(name).c_str(), shortest(percent).c_str());
  end_run(kExitCheckFailed);
}

// ---- guest memory and function counts ----

void expect(GuestContext& ctx, std::string_view argument) {
  const std::vector<std::string_view> parts = pieces(argument);
  const uint32_t address = hexadecimal(piece(parts, 0));
  const uint32_t wanted = hexadecimal(piece(parts, 1));
  const uint32_t mask = parts.size() > 2 ? hexadecimal(parts[2]) : 0xFFFFFFFFu;
  const uint32_t held = ctx.read32(address) & mask;
  if (held == (wanted & mask)) {
    std::printf("expect %" PRIx32 " = 0x%" PRIx32 ": ok\n", address, held);
    return;
  }
  std::printf("expect failed: %" PRIx32 " holds 0x%" PRIx32 ", not 0x%" PRIx32 "\n", address, held, wanted);
  end_run(kExitCheckFailed);
}

void hits(GuestContext& ctx, std::string_view argument) {
  const uint64_t base = hexadecimal(argument);
  ctx.trace_entries = 0;
  std::vector<std::pair<uint32_t, uint64_t>> listed;
  for (const auto& [address, count] : ctx.hit_counts)
    if (address >= base && address < base + kHitWindow) listed.emplace_back(address, count);
  std::sort(listed.begin(), listed.end());
  for (const auto& [address, count] : listed)
    std::printf("hit %06" PRIx64 " %" PRIu64 "\n", address - base + kExecutableBase, count);
}

// ---- the frame-rate report ----

// Two reports within one reading of the clock have no time between them:
// their shares are 0 rather than a division by zero.
double per(double amount, double whole) { return whole > 0 ? amount / whole : 0; }

void report_glide(GlideState& glide, double seconds, double frames) {
  GlideRunStats& stats = glide.stats;
  std::printf("%.0f%% of the time drawing, %.0f%% on 2D, %.1f 2D locks a frame\n",
              100 * per(stats.batch_seconds, seconds), 100 * per(stats.lock_seconds + stats.unlock_seconds, seconds),
              static_cast<double>(stats.locks) / frames);
  stats.batch_seconds = stats.lock_seconds = stats.unlock_seconds = 0;
  stats.locks = 0;
  std::printf("longest frame %.0f ms\n", glide.longest_frame * 1000);
  glide.longest_frame = 0;
  if (!glide.gl) return;
  const GlideGlStats& gl = stats.gl;
  const auto each = [frames](double n) { return n / frames; };
  std::printf("a frame on the card: %.0f draws (%.0f with the same settings as the one before), %.0f triangles, "
              "%.1f textures sent, %.0f KB sent, %.2f reads\n",
              each(static_cast<double>(gl.runs)), each(static_cast<double>(gl.repeated_states)),
              each(static_cast<double>(gl.triangles)), each(static_cast<double>(gl.textures_uploaded)),
              each(static_cast<double>(gl.bytes_uploaded) / 1024), each(static_cast<double>(gl.read_backs)));
  stats.gl = GlideGlStats{};
}

// The frame intervals' value at fraction p of the sorted list.
float at_fraction(const std::vector<float>& sorted, float p) {
  const float position = static_cast<float>(sorted.size() - 1) * p;
  return sorted[static_cast<size_t>(position)];
}

void fps(ScriptState& script, HostState& host) {
  GlideState* glide = glide_state(host);
  const uint64_t frames = frames_shown(host);
  // The Glide screen's swaps leave the count when it closes.
  const uint64_t since = frames >= script.frames_at_last_fps ? frames - script.frames_at_last_fps : 0;
  const uint64_t now = sys::monotonic_ns();
  const double seconds = static_cast<double>(now - script.last_fps_ns) / 1e9;
  script.frames_at_last_fps = frames;
  script.last_fps_ns = now;
  std::printf("%.1f frames a second\n", per(static_cast<double>(since), seconds));

  const double frames_since = static_cast<double>(std::max<uint64_t>(since, 1));
  if (glide) report_glide(*glide, seconds, frames_since);

  FramePacing* pacing = host.pacing.get();
  // The game's own waits (Sleep and the like) count as asleep too: counting
  // only the pacing's sleep would call a run that mostly rests busy.
  const double asleep = (pacing ? pacing->sleep_seconds : 0) + static_cast<double>(host.clocks.idle_total_ns) / 1e9;
  std::printf("%.0f%% asleep, %.0f%% putting frames on screen\n", 100 * per(asleep, seconds),
              100 * per(host.presentation_seconds, seconds));
  if (pacing) pacing->sleep_seconds = 0;
  host.clocks.idle_total_ns = 0;
  host.presentation_seconds = 0;

  if (!pacing) return;
  std::vector<float> intervals = std::exchange(pacing->frame_times, {});
  if (intervals.empty()) return;
  std::sort(intervals.begin(), intervals.end());
  std::printf("frames shown %.1f ms apart in the middle, 10%% to 90%% %.1f to %.1f, 1%% %.1f, longest %.1f\n",
              at_fraction(intervals, 0.5f), at_fraction(intervals, 0.1f), at_fraction(intervals, 0.9f),
              at_fraction(intervals, 0.99f), intervals.back());
}

void audio(HostState& host) {
  float sound = 0, music = 0;
  if (host.sound) {
    sound = std::exchange(host.sound->sound_peak, 0.0f);
    music = std::exchange(host.sound->music_peak, 0.0f);
  }
  std::printf("sound peak %.3f, music peak %.3f\n", sound, music);
}

// "wait": the next step runs no earlier than the given seconds from now, on
// the game's clock: on a script's fixed clock the game's time moves only as
// the game waits, so a wait on the host's clock would run its next step at
// a different point of the game from one run to the next.
void wait(const HostState& host, ScriptState& script, std::string_view argument) {
  const double seconds = real(argument);
  const uint64_t now = guest_clock_ns(host);
  const double ns = seconds * 1e9;
  const bool usable = std::isfinite(seconds) && seconds >= 0 && ns < kLongestWaitNs &&
                      static_cast<uint64_t>(ns) <= std::numeric_limits<uint64_t>::max() - now;
  if (!usable) {
    std::printf("wait ignored: %s is no number of seconds to wait\n", script_printable(std::string(argument)).c_str());
    return;
  }
  script.wait_until_ns = now + static_cast<uint64_t>(ns);
}

void run_step(GuestContext& ctx, ScriptState& script, const std::string& step) {
  HostState& host = *ctx.host;
  const size_t colon = step.find(':');
  const std::string_view name = std::string_view(step).substr(0, colon);
  const std::string_view argument = colon == std::string::npos ? "" : std::string_view(step).substr(colon + 1);
  VideoState* video = host.video.get();
  const bool opengl_window = video && video->window && video->kind == RendererKind::opengl;

  if (name == "wait") {
    wait(host, script, argument);
  } else if (name == "shot") {
    shot(ctx, script, std::string(argument));
  } else if (name == "window") {
    window_shot(ctx, script, std::string(argument));
  } else if (name == "stats") {
    if (opengl_window) video_toggle_stats(*video);
  } else if (name == "move") {
    move_cursor(ctx, argument, script.held_buttons);
  } else if (name == "down" || name == "up") {
    mouse_button(ctx, script, name, argument);
  } else if (name == "click") {
    const uint32_t lparam = move_cursor(ctx, argument, script.held_buttons);
    post(ctx, kWmLButtonDown, kMkLButton, lparam);
    post(ctx, kWmLButtonUp, 0, lparam);
  } else if (name == "key") {
    press_key(ctx, decimal(argument));
  } else if (name == "type") {
    type_text(ctx, argument);
  } else if (name == "keyboard") {
    keyboard_text(ctx, argument);
  } else if (name == "stick") {
    const std::vector<std::string_view> xy = pieces(argument);
    post_gamepad_trigger(ctx, 0, static_cast<float>(real(piece(xy, 0))));
    post_gamepad_trigger(ctx, 1, static_cast<float>(real(piece(xy, 1))));
  } else if (name == "peek") {
    const uint32_t address = hexadecimal(argument);
    std::printf("peek %" PRIx32 " = 0x%" PRIx32 "\n", address, ctx.read32(address));
  } else if (name == "poke") {
    const std::vector<std::string_view> parts = pieces(argument);
    const uint32_t address = hexadecimal(piece(parts, 0)), value = hexadecimal(piece(parts, 1));
    ctx.write32(address, value);
    std::printf("poke %" PRIx32 " = 0x%" PRIx32 "\n", address, value);
  } else if (name == "expect") {
    expect(ctx, argument);
  } else if (name == "changed") {
    changed(ctx, script, argument);
  } else if (name == "trigger") {
    print_cursor_step(host, "trigger", argument);
    const uint32_t axis = argument == "lt" ? 4 : 5;
    post_gamepad_trigger(ctx, axis, 1.0f);
    post_gamepad_trigger(ctx, axis, 0.0f);
  } else if (name == "pad") {
    print_cursor_step(host, "pad", argument);
    const uint32_t button = argument == "east" ? 1 : argument == "start" ? 6 : 0;
    gamepad_button(ctx, button, true);
    gamepad_button(ctx, button, false);
  } else if (name == "f9") {
    ++host.frame_limiter_key_count;
  } else if (name == "audio") {
    audio(host);
  } else if (name == "fps") {
    fps(script, host);
  } else if (name == "profile") {
    ctx.hit_counts.clear();
    ctx.trace_entries = 1;
  } else if (name == "hits") {
    hits(ctx, argument);
  } else if (name == "answer") {
    host.script_answer = argument != "no";
  } else if (name == "quit") {
    std::printf("the script ended the run\n");
    end_run(kExitQuit);
  } else if (name == "launcher") {
    // Taken before the game started.
  } else if (name == "clock") {
    std::printf("clock ignored: only the script's first step sets the clock\n");
  } else {
    std::printf("unknown script step: %s\n", script_printable(step).c_str());
  }
}

}  // namespace

void store_shot(ScriptState& script, const std::string& name, SavedShot shot) {
  script.shots.insert_or_assign(name, std::move(shot));
}

std::optional<SavedShot> find_shot(const ScriptState& script, const std::string& name) {
  const auto it = script.shots.find(name);
  if (it == script.shots.end()) return std::nullopt;
  return it->second;
}

double fraction_changed(const SavedShot& a, const SavedShot& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 1.0;
  const size_t count = a.pixels.size() / 3;
  if (a.width == 0 || a.height == 0 || count == 0) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < count * 3; i += 3)
    if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2])
      ++differing;
  return static_cast<double>(differing) / static_cast<double>(count);
}

void script_step(GuestContext& ctx) {
  if (!ctx.host->script) return;
  ScriptState& script = *ctx.host->script;
  while (!script.pending.empty()) {
    if (guest_clock_ns(*ctx.host) < script.wait_until_ns) return;
    const std::string step = std::move(script.pending.front());
    script.pending.pop_front();
    run_step(ctx, script, step);
    std::fflush(stdout);
  }
}

void show_notice(HostState& host, const std::string& text) {
  std::printf("note: %s\n", text.c_str());
  std::fflush(stdout);
  if (host.video && host.video->window) set_overlay_text(*host.video, text);
}

void show_notice(const std::string& text) {
  if (HostState* host = notice_host()) return show_notice(*host, text);
  std::printf("note: %s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace recomp
