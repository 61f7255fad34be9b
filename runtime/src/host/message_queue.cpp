// The game's window message queue: posting, with the double clicks a
// window class asks for, and the message time.
#include "host/message_queue.h"

#include "cpu/guest_context.h"
#include "host/host_state.h"

namespace recomp {
namespace {

constexpr uint64_t kNsPerMs = 1'000'000;

// The second press of a double click becomes the button's DBLCLK message;
// every other message stays as it is. Windows does this for a window whose
// class asks for it (CS_DBLCLKS), as the game's does, and the game's screens
// handle the DBLCLK messages; without it no double click would ever reach
// them.
uint32_t double_click(MessageQueue& queue, uint32_t time_ms, uint32_t message, uint32_t lparam) {
  if (message != kWmLButtonDown && message != kWmRButtonDown) return message;
  if (!(queue.class_style & kCsDblClks)) return message;
  const MessageQueue::Press first = queue.last_press;
  const auto dx = static_cast<int32_t>(lparam & 0xFFFF) - static_cast<int32_t>(first.lparam & 0xFFFF);
  const auto dy = static_cast<int32_t>(lparam >> 16) - static_cast<int32_t>(first.lparam >> 16);
  const bool inside = dx >= -kDoubleClickWidth / 2 && dx < kDoubleClickWidth / 2 &&
                      dy >= -kDoubleClickHeight / 2 && dy < kDoubleClickHeight / 2;
  if (first.message == message && time_ms - first.time_ms <= kDoubleClickMs && inside) {
    queue.last_press = {};
    return message == kWmLButtonDown ? kWmLButtonDblClk : kWmRButtonDblClk;
  }
  queue.last_press = {message, time_ms, lparam};
  return message;
}

}  // namespace

uint32_t message_time(const HostState& host) {
  const uint64_t now = guest_clock_ns(host);
  // As the tick count reads it: a monotonic reading never lies before the
  // start; should one (a start set by hand), no time has passed, rather than
  // a difference wrapped to ages.
  return host.clocks.start_tick +
         static_cast<uint32_t>((now > host.clocks.start_ns ? now - host.clocks.start_ns : 0) / kNsPerMs);
}

MessageQueue& message_queue(HostState& host) {
  if (!host.messages) host.messages = std::make_shared<MessageQueue>();
  return *host.messages;
}

void post_message(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam) {
  MessageQueue& queue = message_queue(*ctx.host);
  message = double_click(queue, message_time(*ctx.host), message, lparam);
  queue.entries.push_back({message, wparam, lparam});
}

uint32_t cursor_lparam(const HostState& host) {
  return static_cast<uint32_t>(host.mouse.x) | static_cast<uint32_t>(host.mouse.y) << 16;
}

}  // namespace recomp
