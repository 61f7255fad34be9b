// The message queue, the pump, and the window functions of user32: class
// registration, the one main window, and the calls into the game's window
// procedure.
#include "user32/messages.h"

#include <memory>
#include <unordered_map>

#include "cpu/routine.h"
#include "dsound/audio.h"
#include "dinput/gamepad.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "user32/list_boxes.h"
#include "host/script.h"
#include "winmm/timers.h"
#include "video/video.h"
#include "sys/platform.h"

namespace recomp {
namespace {

constexpr uint32_t kCreateStruct = 0x7FFC0000u;  // the all-zero CREATESTRUCT of WM_CREATE
constexpr uint32_t kCreateStructSize = 64;
constexpr uint32_t kMsgSize = 28;
constexpr uint64_t kNsPerMs = 1'000'000;

// Sends one message to the window procedure when there is one; false when
// there is none (a procedure may unregister itself between two messages).
bool send_if_registered(GuestContext& ctx, uint32_t hwnd, uint32_t message, uint32_t wparam) {
  if (message_queue(*ctx.host).window_proc == 0) return false;
  call_window_proc(ctx, hwnd, message, wparam, 0);
  return true;
}

// ----------------------------------------------------------- the loop

uint32_t PeekMessageA(GuestContext& ctx, uint32_t lpMsg, uint32_t /*hWnd*/, uint32_t /*wMsgFilterMin*/,
                      uint32_t /*wMsgFilterMax*/, uint32_t wRemoveMsg) {
  return message_pump(ctx, lpMsg, (wRemoveMsg & 1) != 0) ? 1 : 0;
}

uint32_t GetMessageA(GuestContext& ctx, uint32_t lpMsg, uint32_t /*hWnd*/, uint32_t /*wMsgFilterMin*/,
                     uint32_t /*wMsgFilterMax*/) {
  while (!message_pump(ctx, lpMsg, true)) guest_wait(*ctx.host, kNsPerMs);
  return ctx.read32(lpMsg + 4) == kWmQuit ? 0 : 1;
}

uint32_t WaitMessage(GuestContext& ctx) {
  sys::sleep_ns(kNsPerMs);
  // A script's fixed clock moves on by the wait too, or a game waiting here
  // would never see its time pass; no idle time is counted.
  guest_clock_moves(*ctx.host, kNsPerMs);
  return 1;
}

uint32_t DispatchMessageA(GuestContext& ctx, uint32_t lpMsg) {
  return call_window_proc(ctx, ctx.host->main_window, ctx.read32(lpMsg + 4), ctx.read32(lpMsg + 8),
                          ctx.read32(lpMsg + 12));
}

uint32_t SendMessageA(GuestContext& ctx, uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam) {
  // The game fills list boxes and reads them back (their texts and counts):
  // answered 0, it would read back lists that are always empty.
  if (hWnd != ctx.host->main_window) return child_window_message(ctx, hWnd, Msg, wParam, lParam).value_or(0);
  return call_window_proc(ctx, hWnd, Msg, wParam, lParam);
}

uint32_t PostQuitMessage(GuestContext& ctx, uint32_t nExitCode) {
  post_message(ctx, kWmQuit, nExitCode, 0);
  return 0;
}

uint32_t UpdateWindow(GuestContext& ctx, uint32_t /*hWnd*/) {
  post_message(ctx, kWmPaint, 0, 0);
  return 1;
}

// ----------------------------------------------------------- the window

uint32_t RegisterClassA(GuestContext& ctx, uint32_t lpWndClass) {
  MessageQueue& queue = message_queue(*ctx.host);
  // The style is kept as well: the game's class asks for double clicks
  // (CS_DBLCLKS), which post_message then makes, and its screens need them.
  queue.class_style = ctx.read32(lpWndClass + 0);      // WNDCLASSA.style
  queue.window_proc = ctx.read32(lpWndClass + 4);      // WNDCLASSA.lpfnWndProc
  return 1;
}

uint32_t CreateWindowExA(GuestContext& ctx, uint32_t /*dwExStyle*/, uint32_t lpClassName,
                         uint32_t /*lpWindowName*/, uint32_t dwStyle, uint32_t /*x*/, uint32_t /*y*/,
                         uint32_t /*nWidth*/, uint32_t /*nHeight*/, uint32_t /*hWndParent*/, uint32_t /*hMenu*/,
                         uint32_t /*hInstance*/, uint32_t /*lpParam*/) {
  HostState& host = *ctx.host;
  const uint32_t handle = host.next_handle();
  // Later windows are hidden; list boxes keep their lists, which the game
  // reads back later (SendMessageA).
  if (host.main_window != 0) {
    add_child_window(ctx, handle, lpClassName, dwStyle);
    return handle;
  }
  host.main_window = handle;
  host.video = video_open(host.game_name, host.icon);
  guest_fill(ctx, kCreateStruct, 0, kCreateStructSize);
  if (message_queue(host).window_proc != 0) call_window_proc(ctx, handle, kWmCreate, 0, kCreateStruct);
  return handle;
}

uint32_t ShowWindow(GuestContext& ctx, uint32_t hWnd, uint32_t /*nCmdShow*/) {
  MessageQueue& queue = message_queue(*ctx.host);
  if (hWnd != ctx.host->main_window || queue.shown) return 0;
  queue.shown = true;
  send_if_registered(ctx, hWnd, kWmShowWindow, 1) && send_if_registered(ctx, hWnd, kWmActivateApp, 1) &&
      send_if_registered(ctx, hWnd, kWmActivate, 1) && send_if_registered(ctx, hWnd, kWmSetFocus, 0);
  return 0;
}

uint32_t DestroyWindow(GuestContext& ctx, uint32_t hWnd) {
  // 0 names no window, also before the main window exists: taken for the
  // main window then, it would send the game's procedure WM_DESTROY and end
  // its loop for a window never made.
  if (hWnd == 0) return 0;
  // The child windows keep their lists here (see SendMessageA): destroyed,
  // the list goes with it and the game is told so; answered 0, the screens
  // that free their list boxes would report a failure that never happened,
  // and each list would stay behind.
  if (hWnd != ctx.host->main_window) return remove_child_window(ctx, hWnd) ? 1 : 0;
  send_if_registered(ctx, hWnd, kWmDestroy, 0) && send_if_registered(ctx, hWnd, kWmNcDestroy, 0);
  return 1;
}

}  // namespace

PumpSteps default_pump_steps() {
  PumpSteps steps;
  steps.script = script_step;
  steps.present = present_frame;
  steps.gamepad = gamepad_move_mouse;
  steps.mix_audio = mix_audio;
  return steps;
}

PumpSteps& pump_steps() {
  static PumpSteps steps = default_pump_steps();
  return steps;
}

bool message_pump(GuestContext& ctx, uint32_t msg, bool remove) {
  const PumpSteps& steps = pump_steps();
  if (steps.script) steps.script(ctx);
  if (steps.present) steps.present(ctx);
  if (steps.gamepad) steps.gamepad(ctx);
  if (steps.mix_audio) steps.mix_audio(ctx);
  // The due timer callbacks run here as well: every frame of the game
  // passes the pump, between two guest calls, so a callback the game set
  // comes on the game thread close to its time.
  if (timers_due()) run_due_timers(ctx);

  HostState& host = *ctx.host;
  MessageQueue& queue = message_queue(host);
  if (queue.entries.empty()) return false;
  const QueuedMessage front = queue.entries.front();
  if (remove) queue.entries.pop_front();

  guest_fill(ctx, msg, 0, kMsgSize);
  ctx.write32(msg + 0, host.main_window);
  ctx.write32(msg + 4, front.message);
  ctx.write32(msg + 8, front.wparam);
  ctx.write32(msg + 12, front.lparam);
  ctx.write32(msg + 16, message_time(host));
  ctx.write32(msg + 20, static_cast<uint32_t>(host.mouse.x));
  ctx.write32(msg + 24, static_cast<uint32_t>(host.mouse.y));
  return true;
}

uint32_t call_window_proc(GuestContext& ctx, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam) {
  const uint32_t proc = message_queue(*ctx.host).window_proc;
  if (proc == 0) return 0;
  return call_from_host<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, proc, hwnd, message, wparam,
                                                                                     lparam);
}

GuestFn user32_window_resolve(std::string_view name) {
  static const ExportTable table = {
      {"PeekMessageA", emulated<Stdcall, PeekMessageA>},
      {"GetMessageA", emulated<Stdcall, GetMessageA>},
      {"WaitMessage", emulated<Stdcall, WaitMessage>},
      {"DispatchMessageA", emulated<Stdcall, DispatchMessageA>},
      {"SendMessageA", emulated<Stdcall, SendMessageA>},
      {"PostQuitMessage", emulated<Stdcall, PostQuitMessage>},
      {"UpdateWindow", emulated<Stdcall, UpdateWindow>},
      {"RegisterClassA", emulated<Stdcall, RegisterClassA>},
      {"CreateWindowExA", emulated<Stdcall, CreateWindowExA>},
      {"ShowWindow", emulated<Stdcall, ShowWindow>},
      {"DestroyWindow", emulated<Stdcall, DestroyWindow>},
  };
  return find_export(table, name);
}

}  // namespace recomp
