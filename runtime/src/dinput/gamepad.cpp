// The gamepad turned into mouse and keyboard input.
#include "dinput/gamepad.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cpu/routine.h"
#include "dinput/dinput.h"
#include "host/host_state.h"
#include "host/message_queue.h"
#include "sys/platform.h"

namespace recomp {
namespace {

constexpr uint32_t kMkLButton = 1, kMkRButton = 2;
constexpr uint32_t kVkEscape = 0x1B, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;

constexpr float kTriggerPress = 0.5f;    // a released trigger presses at this value
constexpr float kTriggerRelease = 0.3f;  // a pressed one releases below this
constexpr float kDeadZone = 0.18f;
constexpr float kFastSpeed = 420.0f;  // pixels a second, left stick
constexpr float kSlowSpeed = 90.0f;   // right stick
constexpr float kMaxStep = 0.1f;      // seconds of motion one pump applies at most

GamepadStatsToggle g_stats_toggle = nullptr;

// A mouse button from the gamepad: its bit in the shared button bits, then
// the message, as a real button would give it.
void mouse_button(GuestContext& ctx, uint32_t bit, bool pressed, uint32_t down, uint32_t up) {
  GamepadState& pad = gamepad_state(*ctx.host);
  if (pressed) pad.button_bits |= bit;
  else pad.button_bits &= ~bit;
  const uint32_t message = pressed ? down : up;
  dinput_from_message(*ctx.host, message, pad.button_bits);
  post_message(ctx, message, pad.button_bits, cursor_lparam(*ctx.host));
}

void key(GuestContext& ctx, uint32_t vk, bool pressed) {
  const uint32_t message = pressed ? kWmKeyDown : kWmKeyUp;
  dinput_from_message(*ctx.host, message, vk);
  post_message(ctx, message, vk, 0);
}

// Dead zone, then the rest scaled to 0..1 and squared, keeping the sign.
float stick_response(float v) {
  const float m = std::clamp((std::fabs(v) - kDeadZone) / (1.0f - kDeadZone), 0.0f, 1.0f);
  return std::copysign(m * m, v);
}

}  // namespace

GamepadState& gamepad_state(HostState& host) {
  if (!host.gamepad) {
    host.gamepad = std::make_shared<GamepadState>();
    host.gamepad->last_motion_ns = host.clocks.start_ns;
  }
  return *host.gamepad;
}

void post_gamepad_trigger(GuestContext& ctx, uint32_t axis, float value) {
  GamepadState& pad = gamepad_state(*ctx.host);
  if (axis < 4) {
    pad.sticks[axis] = value;
    return;
  }
  if (axis > 5) return;
  bool& held = pad.triggers[axis - 4];
  if (!held && value >= kTriggerPress) held = true;
  else if (held && value < kTriggerRelease) held = false;
  else return;
  if (axis == 4) mouse_button(ctx, kMkRButton, held, kWmRButtonDown, kWmRButtonUp);
  else mouse_button(ctx, kMkLButton, held, kWmLButtonDown, kWmLButtonUp);
}

void gamepad_button(GuestContext& ctx, uint32_t button, bool pressed) {
  switch (button) {
    case 0: return mouse_button(ctx, kMkLButton, pressed, kWmLButtonDown, kWmLButtonUp);  // south
    case 1: return mouse_button(ctx, kMkRButton, pressed, kWmRButtonDown, kWmRButtonUp);  // east
    case 6: return key(ctx, kVkEscape, pressed);                                          // start
    case 10:  // right shoulder: the statistics panel, as F10
      if (pressed && ctx.host->video && g_stats_toggle) g_stats_toggle(*ctx.host->video);
      return;
    case 11: return key(ctx, kVkUp, pressed);
    case 12: return key(ctx, kVkDown, pressed);
    case 13: return key(ctx, kVkLeft, pressed);
    case 14: return key(ctx, kVkRight, pressed);
    default: return;
  }
}

void gamepad_move_mouse(GuestContext& ctx) {
  HostState& host = *ctx.host;
  GamepadState& pad = gamepad_state(host);
  // The game's clock, which is the host's except under a test script's
  // fixed clock: a script's pad steps then move the cursor by the same
  // pixels on every run and machine, however fast the host pumps. Switching
  // to the fixed clock mid-run can put it behind the last reading; that
  // pump moves nothing rather than by a wrapped, huge time.
  const uint64_t now = guest_clock_ns(host);
  const uint64_t elapsed = now > pad.last_motion_ns ? now - pad.last_motion_ns : 0;
  const float dt = std::min(static_cast<float>(static_cast<double>(elapsed) / 1e9), kMaxStep);
  pad.last_motion_ns = now;

  const float x = (stick_response(pad.sticks[0]) * kFastSpeed + stick_response(pad.sticks[2]) * kSlowSpeed) * dt +
                  pad.remainder_x;
  const float y = (stick_response(pad.sticks[1]) * kFastSpeed + stick_response(pad.sticks[3]) * kSlowSpeed) * dt +
                  pad.remainder_y;
  const float whole_x = std::trunc(x), whole_y = std::trunc(y);
  pad.remainder_x = x - whole_x;
  pad.remainder_y = y - whole_y;
  if (whole_x == 0 && whole_y == 0) return;

  host.mouse.x = std::clamp(host.mouse.x + trunc_to_i32(whole_x), 0, 639);
  host.mouse.y = std::clamp(host.mouse.y + trunc_to_i32(whole_y), 0, 479);
  dinput_from_message(host, kWmMouseMove, pad.button_bits);
  post_message(ctx, kWmMouseMove, pad.button_bits, cursor_lparam(host));
}

void gamepad_removed(HostState& host) {
  GamepadState& pad = gamepad_state(host);
  std::fill(std::begin(pad.sticks), std::end(pad.sticks), 0.0f);
}

void set_gamepad_stats_toggle(GamepadStatsToggle toggle) { g_stats_toggle = toggle; }

}  // namespace recomp
