// A gamepad as mouse and keyboard: the left stick moves the cursor fast and
// the right stick slowly, the triggers and the two lower face buttons are the
// mouse buttons, the directional pad gives the arrow keys and start gives
// escape. Everything reaches the game as ordinary window messages.
#pragma once

#include <cstdint>

namespace recomp {

struct GuestContext;
struct HostState;
struct VideoState;

struct GamepadState {
  float sticks[4] = {};           // left x, left y, right x, right y: about -1..1
  bool triggers[2] = {};          // left, right trigger held
  uint32_t button_bits = 0;       // MK_LBUTTON 1, MK_RBUTTON 2: wParam of mouse messages
  float remainder_x = 0, remainder_y = 0;  // motion not yet applied
  uint64_t last_motion_ns = 0;    // monotonic time of the last gamepad_move_mouse
};

// The run's state, made on first use; its motion clock starts at the
// creation of the HostState.
GamepadState& gamepad_state(HostState& host);

// One axis event: axis 0..3 the sticks, 4 and 5 the left and right trigger;
// value is the SDL value / 32767.
void post_gamepad_trigger(GuestContext& ctx, uint32_t axis, float value);
// One button event by SDL gamepad button number.
void gamepad_button(GuestContext& ctx, uint32_t button, bool pressed);
// Moves the cursor by the sticks for the time since the last call. Called by
// every message pump.
void gamepad_move_mouse(GuestContext& ctx);
// A gamepad went away: its sticks rest.
void gamepad_removed(HostState& host);

// What the right shoulder button toggles while a window is open: the
// window's statistics panel (video/events.h), set by the program start, as
// the window layer stands above the input it feeds. Null: nothing.
using GamepadStatsToggle = void (*)(VideoState& video);
void set_gamepad_stats_toggle(GamepadStatsToggle toggle);

}  // namespace recomp
