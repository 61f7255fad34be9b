// Shared fixture of the input and window-message tests: a guest space with a
// fake monotonic clock and sleep, pump steps that can be watched, calls of
// user32, gdi32 and DirectInput functions through import slots as the game
// makes them, and a look at the message queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guest_test.h"
#include "dinput/dinput.h"
#include "dinput/gamepad.h"
#include "loader/imports.h"
#include "user32/messages.h"
#include "video/events.h"
#include "video/video.h"
#include "sys/platform.h"

namespace recomp {
// Messages in test failures: {message, wParam, lParam}.
inline std::ostream& operator<<(std::ostream& os, const QueuedMessage& m) {
  return os << "{0x" << std::hex << m.message << ", " << std::dec << m.wparam << ", 0x" << std::hex << m.lparam
            << std::dec << "}";
}
}  // namespace recomp

namespace recomp::input_test {

inline constexpr uint32_t kScratch = 0x00500000u;
// Where a call's answers are written.
inline constexpr uint32_t kOut = kScratch;
inline constexpr uint64_t kMs = 1'000'000;

class InputTest : public testkit::GuestTest {
 protected:
  InputTest() : saved_steps_(pump_steps()) {
    sys::hooks().monotonic_ns = [this] { return now; };
    sys::hooks().sleep_ns = [this](uint64_t ns) {
      slept.push_back(ns);
      now += ns;
    };
    host().clocks.start_ns = now;
    gamepad_state(host()).last_motion_ns = now;
    // Only the steps a test asks for run; the script and the window have
    // their own tests.
    pump_steps() = PumpSteps{};
  }
  ~InputTest() override {
    sys::hooks() = sys::Hooks{};
    pump_steps() = saved_steps_;
  }

  // A window state with no SDL window behind it, as the event handling sees
  // it after the window opened.
  VideoState& give_window() {
    host().video = std::make_shared<VideoState>();
    return *host().video;
  }

  template <class... A>
  uint32_t user32(std::string_view name, A... args) {
    return stdcall(user32_resolve(name), name, args...);
  }
  template <class... A>
  uint32_t gdi32(std::string_view name, A... args) {
    return stdcall(gdi32_resolve(name), name, args...);
  }

  // Every queued message, front first, taken off the queue.
  std::vector<QueuedMessage> drain() {
    auto& entries = message_queue(host()).entries;
    std::vector<QueuedMessage> out(entries.begin(), entries.end());
    entries.clear();
    return out;
  }

  uint8_t dik(uint32_t key) { return dinput_state(host()).keys[key]; }

  void handle(const InputEvent& e) { handle_sdl_event(ctx, e); }

  static InputEvent key(bool down, uint32_t keycode, uint32_t scancode, bool repeat = false) {
    InputEvent e;
    e.kind = down ? InputEventKind::key_down : InputEventKind::key_up;
    e.keycode = keycode;
    e.scancode = scancode;
    e.repeat = repeat;
    return e;
  }
  static InputEvent text(std::string typed) {
    InputEvent e;
    e.kind = InputEventKind::text_input;
    e.text = std::move(typed);
    return e;
  }
  static InputEvent motion(float xrel, float yrel, float x = 0, float y = 0) {
    InputEvent e;
    e.kind = InputEventKind::mouse_motion;
    e.xrel = xrel;
    e.yrel = yrel;
    e.x = x;
    e.y = y;
    return e;
  }
  static InputEvent button(bool down, uint8_t b, float x = 0, float y = 0) {
    InputEvent e;
    e.kind = down ? InputEventKind::mouse_button_down : InputEventKind::mouse_button_up;
    e.button = b;
    e.x = x;
    e.y = y;
    return e;
  }

  uint64_t now = 1'000'000'000'000;  // the fake monotonic clock, ns
  std::vector<uint64_t> slept;

 private:
  PumpSteps saved_steps_;
};

}  // namespace recomp::input_test
