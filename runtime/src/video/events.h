// Window events as the runtime sees them, and what they do to the game's
// input. The window layer (video.cpp) reads SDL's events, copies each into an
// `InputEvent` and hands it to `map_event_to_screen` and `handle_sdl_event`;
// everything below works on that record alone, so it needs no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace recomp {

struct GuestContext;
struct VideoState;

// Event kinds bear SDL3's event type numbers, so an SDL3 event's type can be
// cast straight in; the SDL2 path maps its own numbers onto these. Any other
// number is carried as it is and ignored.
enum class InputEventKind : uint32_t {
  other = 0,
  quit = 0x100,
  window_resized = 0x206,
  window_close = 0x210,
  key_down = 0x300,
  key_up = 0x301,
  text_input = 0x303,
  mouse_motion = 0x400,
  mouse_button_down = 0x401,
  mouse_button_up = 0x402,
  mouse_wheel = 0x403,
  finger_down = 0x700,
  finger_up = 0x701,
  finger_motion = 0x702,
  finger_canceled = 0x703,
  gamepad_axis = 0x650,
  gamepad_button_down = 0x651,
  gamepad_button_up = 0x652,
  gamepad_added = 0x653,
  gamepad_removed = 0x654,
};

// One event. Only the fields of its kind mean anything; the rest stay 0.
struct InputEvent {
  InputEventKind kind = InputEventKind::other;

  // Keys: SDL3 scancode and keycode numbers (SDL2 uses the same values for
  // every key the runtime knows), SDL modifier bits, keyboard repeat.
  uint32_t scancode = 0;
  uint32_t keycode = 0;
  uint16_t modifiers = 0;
  bool repeat = false;

  // Mouse: position and relative motion in window coordinates until
  // `map_event_to_screen` turns them into 640 x 480 screen units; button
  // number (1 left, 2 middle, 3 right); wheel steps; the mouse's id (SDL's
  // kTouchMouseId and kPenMouseId for the events a touch or a pen makes).
  // A touch: its position in the same units (SDL gives it as a fraction of
  // the window, or in render coordinates once converted), its device and
  // finger ids.
  float x = 0, y = 0;
  float xrel = 0, yrel = 0;
  uint8_t button = 0;
  float wheel_x = 0, wheel_y = 0;
  uint32_t mouse_id = 0;
  uint64_t touch_id = 0, finger_id = 0;

  // Text input: the characters the keyboard's layout made of the keys
  // pressed, in UTF-8 (at most kTextInputBytes of it).
  std::string text;

  // Window: new size in window coordinates.
  int32_t width = 0, height = 0;

  // Gamepad: the joystick instance id, the SDL axis or button number and the
  // raw signed 16-bit axis value.
  uint32_t joystick_id = 0;
  uint8_t gamepad_axis = 0;
  uint8_t gamepad_button = 0;
  int16_t axis_value = 0;
};

// The mouse ids of the mouse events SDL makes from touches and pens, and the
// touch ids of the touches it makes from the mouse and pens.
inline constexpr uint32_t kTouchMouseId = 0xFFFFFFFF;
inline constexpr uint32_t kPenMouseId = 0xFFFFFFFE;
inline constexpr uint64_t kMouseTouchId = ~uint64_t{0};
inline constexpr uint64_t kPenTouchId = ~uint64_t{0} - 1;

// The most characters of one text input event that are taken, and the most
// bytes of it read (enough for that many in UTF-8).
inline constexpr size_t kTextInputCharacters = 64;
inline constexpr size_t kTextInputBytes = 4 * kTextInputCharacters;

// SDL keycodes the translation names.
inline constexpr uint32_t kKeyF9 = 0x40000042;
inline constexpr uint32_t kKeyF10 = 0x40000043;
inline constexpr uint32_t kKeyF11 = 0x40000044;

// Rewrites a mouse event's position (and a motion's relative motion) from a
// window of `window_w` x `window_h` to the 640 x 480 screen letterboxed in
// it: the 4:3 view is centred, its offsets halved and rounded toward zero.
// Points outside the view map outside 0..639 / 0..479. Other kinds are left
// alone.
void map_window_to_screen(int32_t window_w, int32_t window_h, InputEvent& event);

// Maps an event to the screen for the window's presenter. On the OpenGL path
// this is `map_window_to_screen` with the window's size; on the SDL-renderer
// path the window layer has already run SDL_ConvertEventToRenderCoordinates
// on the SDL event before copying it, so nothing is left to do here.
void map_event_to_screen(VideoState& video, InputEvent& event);

// Carries out one event: the game's window messages, the DirectInput state,
// the gamepad, the emulated cursor, and the runtime's own keys F9 (frame
// limiter), F10 (statistics panel) and F11 (fullscreen), which never reach
// the game. The quit event ends the process with code 0.
//
// A key gives its WM_KEYDOWN and WM_KEYUP by its keycode. The characters
// (WM_CHAR) come as the game's keyboard gives them on Windows, from the
// layout: backspace, tab, return and escape give their own code, every
// other character comes from the text input event, Latin-1 (characters
// beyond it, and control characters, give none). Only a window whose SDL
// has no text input (VideoState::keys_give_characters) takes a printable
// key's keycode as its character, whatever modifier is held.
//
// The cursor follows the mouse's relative motion, until the pointer shows
// that it gives positions instead (a tablet's pen, a touch screen, a remote
// desktop's or a virtual machine's pointer): a pen's mouse event, a touch,
// or a motion whose position moved by a pixel or more without relative
// motion. From then on relative mouse mode is off and every position puts
// the cursor there (a click first moves it to its place). A touch is read
// from its finger events, the first finger down standing for the left
// button; the mouse events SDL makes of touches are left aside.
void handle_sdl_event(GuestContext& ctx, const InputEvent& event);

// What the event handling needs of the window layer. video.cpp defines these
// over SDL; each must do nothing when the VideoState has no SDL window behind
// it, which is how tests build one.
//
// Switches SDL's relative mouse mode on or off for the window (sets nothing
// else).
void video_set_relative_mouse(VideoState& video, bool on = true);
// Puts the real pointer over the middle of the screen pixel x, y.
void video_warp_cursor(VideoState& video, int32_t x, int32_t y);
// F10: shows or hides the statistics panel.
void video_toggle_stats(VideoState& video);
// F11: flips the fullscreen flag and sets the window's fullscreen state to it.
void video_toggle_fullscreen(VideoState& video);
// Opens the gamepad SDL reported as added.
void video_open_gamepad(VideoState& video, uint32_t joystick_id);
// The window's size in window coordinates when events must be mapped here
// (the OpenGL path); false on the SDL-renderer path.
bool video_event_window_size(const VideoState& video, int32_t& w, int32_t& h);

// The VideoState's mouse fields, read and written by the event handling,
// SetCursorPos and the question dialog. The VideoState holds one as `input`.
// (The mask of SDL mouse buttons held is HostState::mouse.buttons, bit n for
// button n.)
struct WindowInput {
  bool relative_mouse = false;             // relative mouse mode switched on
  float remainder_x = 0, remainder_y = 0;  // fractional motion not yet applied
  // The pointer gives positions: the cursor follows them (see
  // handle_sdl_event), for the rest of the run.
  bool absolute = false;
  bool has_position = false;  // the last mouse motion's position, on the screen
  float last_x = 0, last_y = 0;
  bool finger_down = false;   // the touch that holds the left button
  uint64_t touch = 0, finger = 0;
};

}  // namespace recomp
