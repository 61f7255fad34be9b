// The game's window message queue and the message words the runtime posts:
// input, the gamepad, the CD player and the test script fill it, user32's
// pump (user32/messages.h) empties it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace recomp {

struct GuestContext;
struct HostState;
struct ChildWindows;

inline constexpr uint32_t kWmCreate = 0x0001;
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmActivate = 0x0006;
inline constexpr uint32_t kWmSetFocus = 0x0007;
inline constexpr uint32_t kWmPaint = 0x000F;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmShowWindow = 0x0018;
inline constexpr uint32_t kWmActivateApp = 0x001C;
inline constexpr uint32_t kWmNcDestroy = 0x0082;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmChar = 0x0102;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmRButtonUp = 0x0205;
inline constexpr uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr uint32_t kWmMButtonDown = 0x0207;
inline constexpr uint32_t kWmMButtonUp = 0x0208;

// WNDCLASSA.style bit: the class's windows get double-click messages.
inline constexpr uint32_t kCsDblClks = 0x0008;
// The system's double-click settings: the longest time between the two
// presses (GetDoubleClickTime) and the rectangle, centred on the first press,
// that the second must fall in (SM_CXDOUBLECLK x SM_CYDOUBLECLK).
inline constexpr uint32_t kDoubleClickMs = 500;
inline constexpr int32_t kDoubleClickWidth = 4;
inline constexpr int32_t kDoubleClickHeight = 4;

struct QueuedMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  bool operator==(const QueuedMessage&) const = default;
};

// The message queue and the little the runtime keeps of the game's window.
struct MessageQueue {
  std::deque<QueuedMessage> entries;  // front first; grows without bound
  uint32_t window_proc = 0;           // lpfnWndProc of the last class registered
  uint32_t class_style = 0;           // style of that class (kCsDblClks)
  // The press that can begin a double click: its button-down message, its
  // message time and position. message 0: none (at start, and after a
  // double click, so that a third press begins anew).
  struct Press {
    uint32_t message = 0;
    uint32_t time_ms = 0;
    uint32_t lparam = 0;
  } last_press;
  bool shown = false;                 // the main window's first ShowWindow came
  std::shared_ptr<ChildWindows> children;  // the later windows (user32/list_boxes.h)
};

// The run's queue, made on first use.
MessageQueue& message_queue(HostState& host);

// The message time of a message posted or handed out now: milliseconds
// since start, on the game's clock, so that under a script's fixed clock
// (kernel32.h) messages carry the same times as GetTickCount and every run
// of the script reads the same ones.
uint32_t message_time(const HostState& host);

// Appends a message at the back of the queue. Every mouse-button press of
// the runtime comes this way: for a window class with kCsDblClks, a press of
// the same button as the press before, within kDoubleClickMs of it and inside
// the double-click rectangle around it, is queued as WM_xBUTTONDBLCLK.
void post_message(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam);
// The 640 x 480 cursor as a mouse message's lParam: x | y << 16.
uint32_t cursor_lparam(const HostState& host);

}  // namespace recomp
