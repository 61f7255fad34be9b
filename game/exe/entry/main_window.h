// The game's one window, a borderless pop-up over the whole screen: its
// creation, its window procedure, which hands every message to the handler
// of the current screen and carries out the screen changes the handler asks
// for, and the message loop that alternates between messages and frames.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kMainWindowClass = 0x50dc38u;  // WNDCLASSA, 40 bytes
inline constexpr uint32_t kMainWindowClassSize = 40;
// The window's handle, device context, active flag and mouse-move flag, and
// its class name: shell/window_state.h.
inline constexpr uint32_t kQuitFlag = 0x50dc2cu;         // int32: the loop ends when not 0

inline constexpr uint32_t kMainWindowIcon = 130;  // icon resource id

// The window procedure's switch tables (game's file): the state-to-case
// table (states 1..8) and the byte and case tables of the screens whose
// codes choose among several screen changes.
inline constexpr uint32_t kStateCaseTable = 0x44a8d4u;     // 8 dwords
inline constexpr uint32_t kSaveMenuCaseTable = 0x44a8f4u;  // 10 dwords: nine changes and the rest
inline constexpr uint32_t kSaveMenuCodeBytes = 0x44a91cu;  // codes 4..21
inline constexpr uint32_t kTurnCaseTable = 0x44a930u;      // 6 dwords: five changes and the rest
inline constexpr uint32_t kTurnCodeBytes = 0x44a948u;      // codes 4..17
inline constexpr uint32_t kGameCaseTable = 0x44a958u;      // 6 dwords: five changes and the rest
inline constexpr uint32_t kGameCodeBytes = 0x44a970u;      // codes 4..17

// ---- import slots ----

// LoadCursorA, GetSystemMetrics, CreateWindowExA, DestroyWindow and
// PeekMessageA, which other modules call too: shell/window_state.h.
inline constexpr uint32_t kGetStockObjectSlot = 0x525538u;
inline constexpr uint32_t kLoadIconASlot = 0x5257ccu;
inline constexpr uint32_t kRegisterClassASlot = 0x5257d0u;
inline constexpr uint32_t kNewWindowSlot = 0x5257d4u;  // called with the new window before ShowWindow
// ShowWindow's slot is kShowWindowSlot (process.h).
inline constexpr uint32_t kGetDCSlot = 0x525808u;
inline constexpr uint32_t kPostQuitMessageSlot = 0x5257dcu;
inline constexpr uint32_t kDefWindowProcASlot = 0x52583cu;
inline constexpr uint32_t kTranslateMessageSlot = 0x5257e4u;
inline constexpr uint32_t kDispatchMessageASlot = 0x5257ecu;
inline constexpr uint32_t kWaitMessageSlot = 0x5257e8u;

// ---- routines ----

// Registers the window class with `procedure`, opens the window over the
// whole screen and keeps its device context; 1, or 0 with the window
// destroyed where one was made.
GUEST_ROUTINE(CreateMainWindow, 0x44a980, Cdecl, int32_t(uint32_t instance, uint32_t procedure));
// The main window's procedure.
GUEST_ROUTINE(MainWndProc, 0x44a510, Stdcall,
              uint32_t(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam));

// The message loop, the tail of the game's entry: `msg` is the entry's
// 28-byte MSG. Handles one message or runs one frame per pass until
// QuitFlag is set.
void run_message_loop(GuestContext& ctx, uint32_t msg);

}  // namespace game::exe
