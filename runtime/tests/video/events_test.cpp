// Window events turned into the game's input: keys, characters, the runtime's
// own keys, relative mouse motion, buttons, the gamepad, and the mapping of
// window coordinates through the 4:3 letterbox.
#include <cmath>

#include "../user32/input_test.h"

namespace {
using namespace recomp;
using namespace recomp::input_test;

class EventTest : public InputTest {};

// SDL keycodes and scancodes used below.
constexpr uint32_t kKeyA = 'a', kScanA = 4;
constexpr uint32_t kKeyLShift = 0x400000E1, kScanLShift = 225;
constexpr uint32_t kKeyRAlt = 0x400000E6, kScanRAlt = 230;
constexpr uint32_t kKeyKp7 = 0x4000005F, kScanKp7 = 95;

// The character is the one the layout gives, from the text input event:
// the key's own code is its unshifted symbol.
TEST_F(EventTest, ShiftThenAQueuesKeysAndTheCapitalTheTextGives) {
  handle(key(true, kKeyLShift, kScanLShift));
  handle(key(true, kKeyA, kScanA));
  handle(text("A"));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmKeyDown, 16, 0}, {kWmKeyDown, 65, 0}, {kWmChar, 65, 0}}));
  EXPECT_EQ(dik(0x2A), 0x80);  // left shift
  EXPECT_EQ(dik(0x1E), 0x80);  // A

  now += 100 * kMs;
  handle(key(false, kKeyA, kScanA));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmKeyUp, 65, 0}}));
  EXPECT_EQ(dik(0x1E), 0);
}

// Where SDL gives no text input, the key's code is its character, whatever
// modifier is held.
TEST_F(EventTest, WithoutTextInputTheKeycodeIsTheCharacter) {
  give_window().keys_give_characters = true;
  handle(key(true, kKeyLShift, kScanLShift));
  handle(key(true, kKeyA, kScanA));
  handle(text("A"));  // none comes; one that did would be a second character
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmKeyDown, 16, 0}, {kWmKeyDown, 65, 0}, {kWmChar, 97, 0}}));
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}
std::vector<uint32_t> with_last(std::vector<uint32_t> codes, uint32_t last) {
  codes.back() = last;
  return codes;
}

TEST_F(EventTest, TextGivesItsLatin1CharactersOnly) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<uint32_t> characters;
  } cases[] = {
      {"shifted symbols and digits", "_9!", {'_', '9', '!'}},
      {"several at once, as an input method gives them", "Ab c", {'A', 'b', ' ', 'c'}},
      {"Latin-1 letters", "\xC3\xA9\xC3\x9F", {0xE9, 0xDF}},
      {"beyond Latin-1: nothing", "\xE2\x82\xAC\xF0\x9F\x98\x80x", {'x'}},
      {"control characters: nothing", "\x01\x7F\xC2\x85", {}},
      {"longer than an event holds: cut", std::string(200, 'q'), std::vector<uint32_t>(kTextInputCharacters, 'q')},
      {"cut after whole characters", std::string(kTextInputCharacters - 1, 'q') + repeated("\xC3\xA9", 100),
       with_last(std::vector<uint32_t>(kTextInputCharacters, 'q'), 0xE9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handle(text(c.typed));
    std::vector<QueuedMessage> want;
    for (uint32_t ch : c.characters) want.push_back({kWmChar, ch, 0});
    EXPECT_EQ(drain(), want);
  }
}

TEST_F(EventTest, EveryRepeatOfAHeldKeyGivesItsMessagesAgain) {
  handle(key(true, kKeyA, kScanA));
  handle(text("a"));
  handle(key(true, kKeyA, kScanA, true));
  handle(text("a"));
  handle(key(true, kKeyA, kScanA, true));
  handle(text("a"));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmKeyDown, 65, 0},
                                                 {kWmChar, 97, 0},
                                                 {kWmKeyDown, 65, 0},
                                                 {kWmChar, 97, 0},
                                                 {kWmKeyDown, 65, 0},
                                                 {kWmChar, 97, 0}}));
}

TEST_F(EventTest, KeysGiveTheirVirtualKeyCharacterAndDirectInputCode) {
  struct Case {
    const char* name;
    uint32_t keycode, scancode;
    std::vector<QueuedMessage> messages;  // on key down
    std::optional<uint32_t> dik;
  } cases[] = {
      {"right alt", kKeyRAlt, kScanRAlt, {{kWmKeyDown, 18, 0}}, 0xB8},
      {"keypad 7: no message", kKeyKp7, kScanKp7, {}, 0x47},
      {"escape", 27, 41, {{kWmKeyDown, 27, 0}, {kWmChar, 27, 0}}, 0x01},
      {"return", 13, 40, {{kWmKeyDown, 13, 0}, {kWmChar, 13, 0}}, 0x1C},
      {"digit 0: its character comes as text", '0', 39, {{kWmKeyDown, 48, 0}}, 0x0B},
      {"backspace", 8, 42, {{kWmKeyDown, 8, 0}, {kWmChar, 8, 0}}, 0x0E},
      {"space: its character comes as text", ' ', 44, {{kWmKeyDown, 32, 0}}, 0x39},
      {"minus: no virtual key", '-', 45, {}, 0x0C},
      {"delete: no character", 127, 76, {{kWmKeyDown, 46, 0}}, 0xD3},
      {"F1", 0x4000003A, 58, {{kWmKeyDown, 112, 0}}, 0x3B},
      {"F12", 0x40000045, 69, {{kWmKeyDown, 123, 0}}, 0x58},
      {"left arrow", 0x40000050, 80, {{kWmKeyDown, 37, 0}}, 0xCB},
      {"page down", 0x4000004E, 78, {{kWmKeyDown, 34, 0}}, 0xD1},
      {"right control", 0x400000E4, 228, {{kWmKeyDown, 17, 0}}, 0x9D},
      {"unknown key", 0x40000101, 258, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dinput_state(host()).keys.fill(0);
    handle(key(true, c.keycode, c.scancode));
    EXPECT_EQ(drain(), c.messages);
    if (c.dik) {
      EXPECT_EQ(dik(*c.dik), 0x80);
    }
    else for (uint32_t k = 0; k < 256; ++k) EXPECT_EQ(dik(k), 0) << k;
  }
}

TEST_F(EventTest, RuntimeKeysNeverReachTheGame) {
  VideoState& video = give_window();
  const bool stats = video.stats_shown;
  const bool fullscreen = video.fullscreen;
  for (bool down : {true, false}) {
    handle(key(down, kKeyF9, 66));
    handle(key(down, kKeyF10, 67));
    handle(key(down, kKeyF11, 68));
  }
  EXPECT_TRUE(drain().empty());
  for (uint32_t k = 0; k < kDikKeyCount; ++k) EXPECT_EQ(dik(k), 0) << k;
  EXPECT_EQ(host().frame_limiter_key_count, 1u);  // presses only
  EXPECT_NE(video.stats_shown, stats);
  EXPECT_NE(video.fullscreen, fullscreen);
}

TEST_F(EventTest, RuntimeKeysWithoutAWindowOnlyCountF9) {
  handle(key(true, kKeyF9, 66));
  handle(key(true, kKeyF10, 67));
  handle(key(true, kKeyF11, 68));
  EXPECT_EQ(host().frame_limiter_key_count, 1u);
  EXPECT_TRUE(drain().empty());
}

TEST_F(EventTest, RelativeMotionKeepsItsFractionsUntilTheyMakeAPixel) {
  VideoState& video = give_window();
  video.input.remainder_x = 0.9f;  // left over from before relative mode: cleared
  host().mouse = {100, 100, 0};
  std::vector<int32_t> xs;
  for (int i = 0; i < 3; ++i) {
    handle(motion(0.4f, 0));
    xs.push_back(host().mouse.x);
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{100, 100, 101}));
  EXPECT_TRUE(video.input.relative_mouse);
  EXPECT_EQ(drain().back(), (QueuedMessage{kWmMouseMove, 0, 101 | 100 << 16}));
}

TEST_F(EventTest, MotionClampsTheCursorToTheScreen) {
  give_window();
  struct Case {
    int32_t x, y;
    float dx, dy;
    int32_t want_x, want_y;
  } cases[] = {
      {3, 3, -8, -8, 0, 0},
      {600, 400, 100, 100, 639, 479},
      {10, 10, -1e30f, 1e30f, 0, 479},  // a wild motion still clamps
  };
  for (const Case& c : cases) {
    host().mouse.x = c.x;
    host().mouse.y = c.y;
    handle(motion(c.dx, c.dy));
    EXPECT_EQ(host().mouse.x, c.want_x);
    EXPECT_EQ(host().mouse.y, c.want_y);
  }
  // Not a number: no motion, and later motion still works.
  host().mouse = {10, 10, 0};
  handle(motion(std::nanf(""), 0));
  handle(motion(1, 0));
  EXPECT_EQ(host().mouse.x, 11);
}

TEST_F(EventTest, MotionReportsTheCursorNotTheEventsPosition) {
  give_window();
  host().mouse = {50, 60, 0};
  handle(motion(2, 3, 400, 300));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmMouseMove, 0, 52 | 63 << 16}}));
}

TEST_F(EventTest, ButtonsReportTheCursorAndFeedDirectInput) {
  give_window();
  host().mouse = {123, 45, 0};
  const uint32_t at = 123 | 45 << 16;
  handle(button(true, 1, 600, 470));  // the event's own position is not used
  handle(button(true, 3));
  now += 100 * kMs;
  handle(button(false, 1));
  handle(button(false, 3));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmLButtonDown, 1, at},
                                                 {kWmRButtonDown, 2, at},
                                                 {kWmLButtonUp, 0, at},
                                                 {kWmRButtonUp, 0, at}}));
  EXPECT_EQ(dik(kDikMouseLeft), 0);
  EXPECT_EQ(dik(kDikMouseRight), 0);
  EXPECT_EQ(host().mouse.buttons, 0u);
}

TEST_F(EventTest, TheMiddleButtonOnlySetsItsMaskBit) {
  give_window();
  handle(button(true, 2));
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(host().mouse.buttons, 1u << 2);
  handle(button(false, 2));
  EXPECT_EQ(host().mouse.buttons, 0u);
  // A button past the mask's 32 bits has no bit and gives nothing.
  handle(button(true, 200));
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(host().mouse.buttons, 0u);
}

TEST_F(EventTest, QuitEndsTheProcessWithCodeZero) {
  struct Exited {
    int code;
  };
  sys::hooks().exit_process = [](int code) { throw Exited{code}; };
  InputEvent quit;
  quit.kind = InputEventKind::quit;
  try {
    handle(quit);
    FAIL() << "quit returned";
  } catch (const Exited& e) {
    EXPECT_EQ(e.code, 0);
  }
}

TEST_F(EventTest, GamepadEventsReachTheGamepad) {
  InputEvent axis;
  axis.kind = InputEventKind::gamepad_axis;
  axis.gamepad_axis = 0;
  axis.axis_value = -32767;
  handle(axis);
  EXPECT_FLOAT_EQ(gamepad_state(host()).sticks[0], -1.0f);

  axis.gamepad_axis = 5;  // right trigger: the left mouse button
  axis.axis_value = 32767;
  handle(axis);
  InputEvent start;
  start.kind = InputEventKind::gamepad_button_down;
  start.gamepad_button = 6;
  handle(start);
  const uint32_t at = cursor_lparam(host());
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmLButtonDown, 1, at}, {kWmKeyDown, 0x1B, 0}}));

  InputEvent removed;
  removed.kind = InputEventKind::gamepad_removed;
  handle(removed);
  EXPECT_EQ(gamepad_state(host()).sticks[0], 0.0f);
}

std::vector<uint32_t> g_opened_pads;

TEST_F(EventTest, APadPluggedInIsOpenedByItsJoystick) {
  g_opened_pads.clear();
  VideoState& video = give_window();
  video.window = reinterpret_cast<sdl3::Window*>(uintptr_t{0x300});  // pads open only with a window
  video.sdl.SDL_OpenGamepad = [](uint32_t joystick) {
    g_opened_pads.push_back(joystick);
    return static_cast<sdl3::Gamepad*>(nullptr);
  };
  InputEvent added;
  added.kind = InputEventKind::gamepad_added;
  added.joystick_id = 9;
  handle(added);
  EXPECT_EQ(g_opened_pads, std::vector<uint32_t>{9});
  video.window = nullptr;
}

TEST_F(EventTest, OtherEventsAreIgnored) {
  give_window();
  for (InputEventKind kind : {InputEventKind::mouse_wheel, InputEventKind::text_input, InputEventKind::window_resized,
                              InputEventKind::window_close, static_cast<InputEventKind>(0x1234)}) {
    InputEvent e;
    e.kind = kind;
    e.wheel_y = 1;
    handle(e);
  }
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(host().mouse.x, 320);
  EXPECT_EQ(host().mouse.y, 240);
}

// ---- the letterbox ----

TEST(LetterboxMapping, MapsWindowPointsThroughTheCentredView) {
  struct Case {
    const char* name;
    int32_t w, h;
    float x, y;            // in the window
    float want_x, want_y;  // on the screen
  } cases[] = {
      {"exactly 4:3", 1280, 960, 640, 480, 320, 240},
      {"wide: bars left and right", 1600, 900, 200, 0, 0, 0},  // view 1200 x 900 at x 200
      {"wide, right edge", 1600, 900, 1400, 900, 640, 480},
      {"wide, left of the view", 1600, 900, 100, 450, -53.333332f, 240},
      {"tall: bars top and bottom", 800, 1000, 400, 200, 320, 0},  // view 800 x 600 at y 200
      {"odd bar width rounds toward zero", 1283, 960, 1, 0, 0, 0},  // view 1280 at x 1
      {"empty window counts as 1 x 1", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputEvent e;
    e.kind = InputEventKind::mouse_button_down;
    e.x = c.x;
    e.y = c.y;
    map_window_to_screen(c.w, c.h, e);
    EXPECT_FLOAT_EQ(e.x, c.want_x);
    EXPECT_FLOAT_EQ(e.y, c.want_y);
  }
}

TEST(LetterboxMapping, ScalesRelativeMotionOfMotionsOnly) {
  InputEvent m;
  m.kind = InputEventKind::mouse_motion;
  m.xrel = 3;
  m.yrel = -6;
  map_window_to_screen(1920, 1440, m);  // three window pixels make one screen pixel
  EXPECT_FLOAT_EQ(m.xrel, 1.0f);
  EXPECT_FLOAT_EQ(m.yrel, -2.0f);

  InputEvent b;
  b.kind = InputEventKind::mouse_button_up;
  b.xrel = 3;
  map_window_to_screen(1920, 1440, b);
  EXPECT_EQ(b.xrel, 3.0f);

  InputEvent k;
  k.kind = InputEventKind::key_down;
  k.x = 999;
  map_window_to_screen(1920, 1440, k);
  EXPECT_EQ(k.x, 999.0f);
}

TEST(LetterboxMapping, AWindowOnePixelHighStillGivesFiniteMotion) {
  InputEvent m;
  m.kind = InputEventKind::mouse_motion;
  m.xrel = 1;
  m.yrel = 1;
  map_window_to_screen(1, 1, m);  // 1 x 1: a view of 1 x 0 pixels
  EXPECT_TRUE(std::isfinite(m.xrel));
  EXPECT_TRUE(std::isfinite(m.yrel));
}

// ---- pointers that give positions ----

namespace absolute_pointer {

InputEvent from(InputEvent e, uint32_t mouse_id) {
  e.mouse_id = mouse_id;
  return e;
}
InputEvent finger(InputEventKind kind, float x, float y, uint64_t finger_id = 7, uint64_t touch_id = 3) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.touch_id = touch_id;
  e.finger_id = finger_id;
  return e;
}
uint32_t at(uint32_t x, uint32_t y) { return x | y << 16; }

}  // namespace absolute_pointer

// A remote desktop's or a virtual machine's pointer: motions whose position
// moves with no relative motion. From the first one on, the cursor goes
// where the pointer is, relative mouse mode is off, and a click moves the
// cursor to its place first.
TEST_F(EventTest, APointerThatGivesPositionsPutsTheCursorThere) {
  using namespace absolute_pointer;
  VideoState& video = give_window();
  host().mouse = {100, 100, 0};
  handle(motion(2, 0, 50, 50));
  EXPECT_EQ(host().mouse.x, 102) << "a mouse moves it by its motion";
  EXPECT_TRUE(video.input.relative_mouse);
  drain();

  handle(motion(0, 0, 300.7f, 200.2f));
  EXPECT_TRUE(video.input.absolute);
  EXPECT_FALSE(video.input.relative_mouse);
  handle(motion(5, 5, 310, 205));  // positions count now, not the motion
  handle(button(true, 1, 400, 50));
  handle(button(false, 1, 400, 50));
  handle(motion(0, 0, -20, 700));  // off the screen: held at its edge
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmMouseMove, 0, at(300, 200)},
                                                 {kWmMouseMove, 0, at(310, 205)},
                                                 {kWmMouseMove, 0, at(400, 50)},
                                                 {kWmLButtonDown, 1, at(400, 50)},
                                                 {kWmLButtonUp, 0, at(400, 50)},
                                                 {kWmMouseMove, 0, at(0, 479)}}));
  EXPECT_FALSE(video.input.relative_mouse) << "relative mouse mode stays off";
}

TEST_F(EventTest, WhatShowsThatAPointerGivesPositions) {
  using namespace absolute_pointer;
  const struct {
    const char* name;
    std::vector<InputEvent> events;
    bool absolute;
  } cases[] = {
      {"a mouse's motion", {motion(2, 0, 50, 50), motion(3, 1, 53, 51)}, false},
      {"no motion, the same place", {motion(0, 0, 50, 50), motion(0, 0, 50, 50)}, false},
      {"less than a pixel away", {motion(0, 0, 50, 50), motion(0, 0, 50.5f, 50.5f)}, false},
      {"a first motion has nothing to compare with", {motion(0, 0, 50, 50)}, false},
      {"a position moved without motion", {motion(0, 0, 50, 50), motion(0, 0, 50, 52)}, true},
      {"a pen's motion", {from(motion(0, 0, 50, 50), kPenMouseId)}, true},
      {"a pen's click", {from(button(true, 1, 50, 50), kPenMouseId)}, true},
      {"a touch", {finger(InputEventKind::finger_down, 50, 50)}, true},
      {"the mouse events made of a touch", {from(motion(4, 4, 50, 50), kTouchMouseId),
                                            from(motion(0, 0, 90, 90), kTouchMouseId)}, false},
      {"a touch made of the mouse", {finger(InputEventKind::finger_down, 50, 50, 1, kMouseTouchId)}, false},
      {"a touch made of a pen", {finger(InputEventKind::finger_down, 50, 50, 1, kPenTouchId)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoState& video = give_window();
    for (const InputEvent& e : c.events) handle(e);
    EXPECT_EQ(video.input.absolute, c.absolute);
    drain();
  }
}

// A touch: the first finger down holds the left button where it touches
// and drags the cursor; other fingers and the mouse events SDL makes of the
// touch do nothing.
TEST_F(EventTest, ATouchClicksAndDragsWhereTheFingerIs) {
  using namespace absolute_pointer;
  give_window();
  host().mouse = {320, 240, 0};
  handle(from(motion(0, 0, 200, 100), kTouchMouseId));
  handle(finger(InputEventKind::finger_down, 200.4f, 100.9f));
  EXPECT_EQ(dik(kDikMouseLeft), 0x80);
  handle(from(button(true, 1, 200, 100), kTouchMouseId));
  handle(finger(InputEventKind::finger_down, 500, 400, 8));  // a second finger
  handle(finger(InputEventKind::finger_motion, 220, 110));
  handle(finger(InputEventKind::finger_motion, 510, 410, 8));
  handle(finger(InputEventKind::finger_up, 500, 400, 8));
  handle(finger(InputEventKind::finger_up, 221, 111));
  handle(from(button(false, 1, 221, 111), kTouchMouseId));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmMouseMove, 0, at(200, 100)},
                                                 {kWmLButtonDown, 1, at(200, 100)},
                                                 {kWmMouseMove, 0, at(220, 110)},
                                                 {kWmMouseMove, 0, at(221, 111)},
                                                 {kWmLButtonUp, 0, at(221, 111)}}));
  EXPECT_EQ(host().mouse.buttons, 0u);

  // A canceled touch lets go too; then another finger may take over.
  handle(finger(InputEventKind::finger_down, 10, 10, 9));
  handle(finger(InputEventKind::finger_canceled, 10, 10, 9));
  handle(finger(InputEventKind::finger_down, 30, 30, 8));
  EXPECT_EQ(drain(), (std::vector<QueuedMessage>{{kWmMouseMove, 0, at(10, 10)},
                                                 {kWmLButtonDown, 1, at(10, 10)},
                                                 {kWmLButtonUp, 0, at(10, 10)},
                                                 {kWmMouseMove, 0, at(30, 30)},
                                                 {kWmLButtonDown, 1, at(30, 30)}}));
}

// A touch comes as a fraction of the window: on the OpenGL path it is mapped
// through the window's letterbox as the mouse is.
TEST(LetterboxMapping, ATouchIsAFractionOfTheWindow) {
  InputEvent e;
  e.kind = InputEventKind::finger_motion;
  e.x = 0.5f;    // the middle of a 1600 x 900 window
  e.y = 0.25f;
  map_window_to_screen(1600, 900, e);  // the window layer's mapping takes window units
  EXPECT_FLOAT_EQ(e.x, (0.5f - 200) * 640 / 1200);
  InputEvent t;
  t.kind = InputEventKind::finger_down;
  t.x = 0.5f;
  t.y = 0.25f;
  VideoState video;
  video.kind = RendererKind::opengl;
  video.window = reinterpret_cast<sdl3::Window*>(uintptr_t{0x300});
  video.sdl.SDL_GetWindowSize = [](sdl3::Window*, int* w, int* h) {
    *w = 1600;
    *h = 900;
    return true;
  };
  map_event_to_screen(video, t);
  EXPECT_FLOAT_EQ(t.x, 320);
  EXPECT_FLOAT_EQ(t.y, 120);
}

// SetCursorPos with such a pointer puts the real pointer at the cursor's
// place (its next position then starts there) and leaves relative mouse
// mode off, even while a button is held.
TEST_F(EventTest, PlacingTheCursorMovesAPointerThatGivesPositions) {
  using namespace absolute_pointer;
  static std::vector<std::pair<float, float>> warps;
  static std::vector<bool> relative;
  warps.clear();
  relative.clear();
  VideoState& video = give_window();
  video.kind = RendererKind::opengl;
  video.window = reinterpret_cast<sdl3::Window*>(uintptr_t{0x300});
  video.sdl.SDL_GetWindowSize = [](sdl3::Window*, int* w, int* h) {
    *w = 1600;
    *h = 900;
    return true;
  };
  video.sdl.SDL_WarpMouseInWindow = [](sdl3::Window*, float x, float y) { warps.emplace_back(x, y); };
  video.sdl.SDL_SetWindowRelativeMouseMode = [](sdl3::Window*, bool on) {
    relative.push_back(on);
    return true;
  };
  handle(finger(InputEventKind::finger_down, 0.1f, 0.1f));  // held: the left button
  EXPECT_EQ(user32("SetCursorPos", 320, 240), 1u);
  EXPECT_EQ(user32("SetCursorPos", 0, 479), 1u);
  EXPECT_TRUE(relative.empty()) << "relative mouse mode was never switched on";
  ASSERT_EQ(warps.size(), 2u);
  // Each warp lands where the window maps back to the pixel placed.
  for (size_t i = 0; i < warps.size(); ++i) {
    InputEvent back = motion(0, 0, warps[i].first, warps[i].second);
    map_window_to_screen(1600, 900, back);
    EXPECT_EQ(static_cast<int>(back.x), i == 0 ? 320 : 0);
    EXPECT_EQ(static_cast<int>(back.y), i == 0 ? 240 : 479);
  }
}

}  // namespace
