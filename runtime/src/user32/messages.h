// The game's window messages: the pump that every PeekMessageA and
// GetMessageA runs over the queue (host/message_queue.h), and the one way the
// runtime calls the game's window procedure. The game has one window
// procedure and one main window.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "cpu/guest_context.h"
#include "host/message_queue.h"

namespace recomp {

// One step of the message pump: the due script steps, presentation with the
// polling of every window event, the gamepad's cursor motion, the audio
// mixing and the due timer callbacks, then the front message into the
// 28-byte MSG at `msg` (taken off the queue when `remove` is set). False,
// with the MSG untouched, when the queue is empty.
bool message_pump(GuestContext& ctx, uint32_t msg, bool remove);

// Calls the registered window procedure (stdcall, four arguments) and gives
// its result; 0 without calling when no procedure is registered.
uint32_t call_window_proc(GuestContext& ctx, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam);

// The pump's work before it reads the queue, in this order. Each step can be
// replaced (tests watch the order; an empty step is skipped).
struct PumpSteps {
  std::function<void(GuestContext&)> script;
  std::function<void(GuestContext&)> present;
  std::function<void(GuestContext&)> gamepad;
  std::function<void(GuestContext&)> mix_audio;
};
PumpSteps& pump_steps();
// The steps the runtime runs: script_step, present_frame,
// gamepad_move_mouse and the audio mixer.
PumpSteps default_pump_steps();

// The message-loop and window functions of user32.dll.
GuestFn user32_window_resolve(std::string_view name);

}  // namespace recomp
