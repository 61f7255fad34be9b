// Window events turned into the game's input: window messages, the
// DirectInput key state, the gamepad and the emulated 640 x 480 cursor.
#include "video/events.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "dinput/dinput.h"
#include "dinput/gamepad.h"
#include "host/host_state.h"
#include "host/message_queue.h"
#include "video/video.h"
#include "sys/platform.h"
#include "cpu/guest_context.h"
#include "sys/text.h"

namespace recomp {
namespace {

constexpr int32_t kScreenWidth = 640, kScreenHeight = 480;

// SDL keycodes besides the printable characters (which are their own code).
constexpr uint32_t kKeyDelete = 127;
constexpr uint32_t kKeyF1 = 0x4000003A, kKeyF12 = 0x40000045;
constexpr uint32_t kKeyLCtrl = 0x400000E0, kKeyLShift = 0x400000E1, kKeyLAlt = 0x400000E2;
constexpr uint32_t kKeyRCtrl = 0x400000E4, kKeyRShift = 0x400000E5, kKeyRAlt = 0x400000E6;

// The virtual-key code of an SDL keycode, if the game gets a message for it.
std::optional<uint32_t> virtual_key(uint32_t k) {
  if (k >= 'a' && k <= 'z') return k - 32;
  if (k >= '0' && k <= '9') return k;
  if (k >= kKeyF1 && k <= kKeyF12) return (k & 0xFF) + 54;
  switch (k) {
    case 8: case 9: case 13: case 27: case 32: return k;  // backspace, tab, return, escape, space
    case kKeyDelete: return 46;
    case 0x40000049: return 45;  // insert
    case 0x4000004A: return 36;  // home
    case 0x4000004B: return 33;  // page up
    case 0x4000004D: return 35;  // end
    case 0x4000004E: return 34;  // page down
    case 0x4000004F: return 39;  // right
    case 0x40000050: return 37;  // left
    case 0x40000051: return 40;  // down
    case 0x40000052: return 38;  // up
    case kKeyLCtrl: case kKeyRCtrl: return 17;
    case kKeyLShift: case kKeyRShift: return 16;
    case kKeyLAlt: case kKeyRAlt: return 18;
    default: return std::nullopt;
  }
}

// Keycodes that give their own code as a WM_CHAR: four control keys, which
// give no text, and the printable ASCII range where the window has no text
// input. Otherwise the printable characters come from the text input
// event, shifted and as the layout places them: a keycode is the key's
// unshifted symbol, which would make every typed name lower case.
bool gives_character(const HostState& host, uint32_t k) {
  if (k == 8 || k == 9 || k == 13 || k == 27) return true;
  return k >= 32 && k <= 126 && host.video && host.video->keys_give_characters;
}

// The game's text is Latin-1: the characters it has, without the control
// ranges.
bool latin1_character(uint32_t code) { return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF); }

void handle_text(GuestContext& ctx, const InputEvent& event) {
  HostState& host = *ctx.host;
  // The keys gave these characters already; taking the text too would type
  // each one twice.
  if (host.video && host.video->keys_give_characters) return;
  // A keystroke makes a character or a few; a long text (an input method's
  // whole phrase) is cut so one event can't fill the message queue.
  std::u32string codes = utf8_to_code_points(event.text.substr(0, kTextInputBytes));
  // Whole characters only: the bytes cut off the end may have split one.
  if (codes.size() > kTextInputCharacters) codes.resize(kTextInputCharacters);
  for (const char32_t code : codes) {
    if (!latin1_character(code)) continue;
    dinput_from_message(host, kWmChar, code);
    post_message(ctx, kWmChar, code, 0);
  }
}

void handle_key(GuestContext& ctx, const InputEvent& event, bool down) {
  HostState& host = *ctx.host;
  const uint32_t k = event.keycode;
  // The runtime's own keys never reach the game.
  if (k == kKeyF9) {
    if (down) ++host.frame_limiter_key_count;
    return;
  }
  if (k == kKeyF10 || k == kKeyF11) {
    if (down && host.video) {
      if (k == kKeyF10) video_toggle_stats(*host.video);
      else video_toggle_fullscreen(*host.video);
    }
    return;
  }
  if (std::optional<uint8_t> dik = dik_from_scancode(event.scancode)) key_event(host, *dik, down);
  const std::optional<uint32_t> vk = virtual_key(k);
  if (!vk) return;
  if (!down) {
    dinput_from_message(host, kWmKeyUp, *vk);
    post_message(ctx, kWmKeyUp, *vk, 0);
    return;
  }
  dinput_from_message(host, kWmKeyDown, *vk);
  post_message(ctx, kWmKeyDown, *vk, 0);
  if (gives_character(host, k)) {
    dinput_from_message(host, kWmChar, k);
    post_message(ctx, kWmChar, k, 0);
  }
}

// A motion from a broken event (not a number, or far beyond any screen)
// must neither poison the remainder nor wrap the cursor: it is held to a
// million pixels, which still clamps the cursor to the screen's edge.
float sane_motion(float v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -1e6f, 1e6f);
}

bool is_finger_event(InputEventKind kind) {
  return kind == InputEventKind::finger_down || kind == InputEventKind::finger_up ||
         kind == InputEventKind::finger_motion || kind == InputEventKind::finger_canceled;
}

// The cursor at a screen position, clamped to the screen; a position that
// is not a number leaves it.
void put_cursor(HostState& host, float x, float y) {
  if (!std::isnan(x)) host.mouse.x = static_cast<int32_t>(std::clamp(std::floor(x), 0.0f, float{kScreenWidth - 1}));
  if (!std::isnan(y)) host.mouse.y = static_cast<int32_t>(std::clamp(std::floor(y), 0.0f, float{kScreenHeight - 1}));
}

void post_cursor_move(GuestContext& ctx) {
  dinput_from_message(*ctx.host, kWmMouseMove, 0);
  post_message(ctx, kWmMouseMove, 0, cursor_lparam(*ctx.host));
}

// From now on the pointer's positions move the cursor: relative mouse mode,
// which would hold a tablet's or a remote pointer still, goes off.
void become_absolute(HostState& host, WindowInput& input) {
  if (input.absolute) return;
  input.absolute = true;
  input.remainder_x = input.remainder_y = 0;
  if (host.video && input.relative_mouse) video_set_relative_mouse(*host.video, false);
  input.relative_mouse = false;
}

// Moves the cursor to a pointer's position, with the mouse move the game
// sees when it moved.
void follow_position(GuestContext& ctx, float x, float y) {
  HostState& host = *ctx.host;
  const int32_t was_x = host.mouse.x, was_y = host.mouse.y;
  put_cursor(host, x, y);
  if (host.mouse.x != was_x || host.mouse.y != was_y) post_cursor_move(ctx);
}

// A motion whose position moved a pixel or more while it carries no
// relative motion comes from a pointer that only gives positions.
bool moved_without_motion(const WindowInput& input, const InputEvent& event) {
  if (!input.has_position || event.xrel != 0 || event.yrel != 0) return false;
  return std::fabs(event.x - input.last_x) >= 1 || std::fabs(event.y - input.last_y) >= 1;
}

// The cursor moves by relative motion, never to the event's position (the
// real pointer is held in the window by relative mouse mode), until the
// pointer shows it gives positions instead.
void handle_motion(GuestContext& ctx, const InputEvent& event) {
  HostState& host = *ctx.host;
  // SDL also makes mouse events from a touch; the finger events move the
  // cursor for it, and taking both would move it twice.
  if (event.mouse_id == kTouchMouseId) return;
  WindowInput fallback;  // events without a window carry no remainder over
  WindowInput& input = host.video ? host.video->input : fallback;
  if (event.mouse_id == kPenMouseId || moved_without_motion(input, event)) become_absolute(host, input);
  input.has_position = true;
  input.last_x = event.x;
  input.last_y = event.y;
  if (input.absolute) {
    put_cursor(host, event.x, event.y);
    return post_cursor_move(ctx);
  }
  if (host.video && !input.relative_mouse) {
    video_set_relative_mouse(*host.video);
    input.relative_mouse = true;
    input.remainder_x = 0;
    input.remainder_y = 0;
  }
  const float ax = sane_motion(input.remainder_x + event.xrel);
  const float ay = sane_motion(input.remainder_y + event.yrel);
  const float step_x = std::trunc(ax), step_y = std::trunc(ay);
  input.remainder_x = ax - step_x;
  input.remainder_y = ay - step_y;
  host.mouse.x = std::clamp(host.mouse.x + static_cast<int32_t>(step_x), 0, kScreenWidth - 1);
  host.mouse.y = std::clamp(host.mouse.y + static_cast<int32_t>(step_y), 0, kScreenHeight - 1);
  post_cursor_move(ctx);
}

void press(GuestContext& ctx, uint32_t b, bool down) {
  HostState& host = *ctx.host;
  // SDL numbers buttons up to 255; shifting by 32 or more is undefined, so
  // such a button has no bit in the mask.
  if (b < 32) {
    if (down) host.mouse.buttons |= 1u << b;
    else host.mouse.buttons &= ~(1u << b);
  }
  uint32_t message, wparam;
  if (b == 1) {
    message = down ? kWmLButtonDown : kWmLButtonUp;
    wparam = down ? 1 : 0;  // MK_LBUTTON
  } else if (b == 3) {
    message = down ? kWmRButtonDown : kWmRButtonUp;
    wparam = down ? 2 : 0;  // MK_RBUTTON
  } else {
    return;  // the middle and extra buttons give no message
  }
  dinput_from_message(host, message, wparam);
  post_message(ctx, message, wparam, cursor_lparam(host));
}

void handle_button(GuestContext& ctx, const InputEvent& event, bool down) {
  HostState& host = *ctx.host;
  // The finger events press for a touch (see handle_motion).
  if (event.mouse_id == kTouchMouseId) return;
  WindowInput fallback;
  WindowInput& input = host.video ? host.video->input : fallback;
  if (event.mouse_id == kPenMouseId) become_absolute(host, input);
  // A pointer that gives positions clicks where it is.
  if (input.absolute) follow_position(ctx, event.x, event.y);
  press(ctx, event.button, down);
}

// The first finger down holds the left button where it touches and moves
// the cursor while it stays; other fingers are left alone until it lifts.
// The game knows one pointer: the first finger is it, and the others are
// left alone so that they can't press or lift its button midway.
void handle_finger(GuestContext& ctx, const InputEvent& event) {
  HostState& host = *ctx.host;
  // SDL makes touches from the mouse and the pen as well; their own events
  // have moved and pressed for them already.
  if (event.touch_id == kMouseTouchId || event.touch_id == kPenTouchId) return;
  WindowInput fallback;
  WindowInput& input = host.video ? host.video->input : fallback;
  const bool ours = input.finger_down && input.touch == event.touch_id && input.finger == event.finger_id;
  switch (event.kind) {
    case InputEventKind::finger_down:
      if (input.finger_down) return;
      become_absolute(host, input);
      input.finger_down = true;
      input.touch = event.touch_id;
      input.finger = event.finger_id;
      follow_position(ctx, event.x, event.y);
      return press(ctx, 1, true);
    case InputEventKind::finger_motion:
      if (ours) follow_position(ctx, event.x, event.y);
      return;
    default:  // up, canceled
      if (!ours) return;
      input.finger_down = false;
      follow_position(ctx, event.x, event.y);
      return press(ctx, 1, false);
  }
}

bool is_mouse_position_event(InputEventKind kind) {
  return kind == InputEventKind::mouse_motion || kind == InputEventKind::mouse_button_down ||
         kind == InputEventKind::mouse_button_up || is_finger_event(kind);
}

}  // namespace

void map_window_to_screen(int32_t window_w, int32_t window_h, InputEvent& event) {
  if (!is_mouse_position_event(event.kind)) return;
  const int64_t w = std::max(window_w, 1), h = std::max(window_h, 1);
  int64_t view_w, view_h;
  if (w * kScreenHeight < h * kScreenWidth) {
    view_w = w;
    view_h = w * kScreenHeight / kScreenWidth;
  } else {
    view_w = h * kScreenWidth / kScreenHeight;
    view_h = h;
  }
  // A window a pixel or two high has a view of no height; keep it at one
  // pixel so the scale stays finite.
  view_w = std::max<int64_t>(view_w, 1);
  view_h = std::max<int64_t>(view_h, 1);
  const auto offset_x = static_cast<float>((w - view_w) / 2);
  const auto offset_y = static_cast<float>((h - view_h) / 2);
  const auto vw = static_cast<float>(view_w), vh = static_cast<float>(view_h);
  event.x = (event.x - offset_x) * static_cast<float>(kScreenWidth) / vw;
  event.y = (event.y - offset_y) * static_cast<float>(kScreenHeight) / vh;
  if (event.kind == InputEventKind::mouse_motion) {
    event.xrel = event.xrel * static_cast<float>(kScreenWidth) / vw;
    event.yrel = event.yrel * static_cast<float>(kScreenHeight) / vh;
  }
}

void map_event_to_screen(VideoState& video, InputEvent& event) {
  int32_t w = 0, h = 0;
  if (!video_event_window_size(video, w, h)) return;
  if (is_finger_event(event.kind)) {  // SDL gives a touch as a fraction of the window
    event.x *= static_cast<float>(w);
    event.y *= static_cast<float>(h);
  }
  map_window_to_screen(w, h, event);
}

void handle_sdl_event(GuestContext& ctx, const InputEvent& event) {
  HostState& host = *ctx.host;
  switch (event.kind) {
    case InputEventKind::quit:
      sys::exit_process(0);
    case InputEventKind::key_down:
    case InputEventKind::key_up:
      return handle_key(ctx, event, event.kind == InputEventKind::key_down);
    case InputEventKind::text_input:
      return handle_text(ctx, event);
    case InputEventKind::mouse_motion:
      return handle_motion(ctx, event);
    case InputEventKind::mouse_button_down:
    case InputEventKind::mouse_button_up:
      return handle_button(ctx, event, event.kind == InputEventKind::mouse_button_down);
    case InputEventKind::finger_down:
    case InputEventKind::finger_up:
    case InputEventKind::finger_motion:
    case InputEventKind::finger_canceled:
      return handle_finger(ctx, event);
    case InputEventKind::gamepad_axis:
      return post_gamepad_trigger(ctx, event.gamepad_axis, static_cast<float>(event.axis_value) / 32767.0f);
    case InputEventKind::gamepad_button_down:
    case InputEventKind::gamepad_button_up:
      return gamepad_button(ctx, event.gamepad_button, event.kind == InputEventKind::gamepad_button_down);
    case InputEventKind::gamepad_added:
      if (host.video) video_open_gamepad(*host.video, event.joystick_id);
      return;
    case InputEventKind::gamepad_removed:
      return gamepad_removed(host);
    default:
      return;  // window, wheel and the rest
  }
}

}  // namespace recomp
