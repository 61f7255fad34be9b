// What the application shell reaches of the screens: the screen state
// machine, and each screen's message handler, leave routine and frame
// routine. A handler is called as (message, address of the screen-code word,
// wParam, lParam) with the code word set to 0; it answers *handled* (0 pass
// on to DefWindowProcA, 1 the window procedure answers 1, 2 it answers 0) and
// writes a screen code when it wants another screen.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- screen state machine ----

// The current screen state 1..8 (3 is the in-game screen).
GUEST_ROUTINE(GetScreenState, 0x42e8a0, Cdecl, int32_t());
// Stores the screen code for the next SwitchScreen.
GUEST_ROUTINE(RequestScreen, 0x42e8f0, Cdecl, void(int32_t code));
// Performs the requested change (enter and draw the new screen); 0 on failure.
GUEST_ROUTINE(SwitchScreen, 0x42e690, Cdecl, int32_t());
// The screen state the current one was entered from.
GUEST_ROUTINE(GetPreviousScreenState, 0x42e8b0, Cdecl, int32_t());
// The stored requested screen code.
GUEST_ROUTINE(GetRequestedScreen, 0x42e900, Cdecl, int32_t());
// Writes / reads the three screen words (requested code, current and
// previous state) of a saved game; 1, or 0.
GUEST_ROUTINE(SaveRequestedScreen, 0x42e910, Cdecl, int32_t(uint32_t handle));
GUEST_ROUTINE(LoadRequestedScreen, 0x42e950, Cdecl, int32_t(uint32_t handle));
// In-game view mode 2, mode-change word 0.
GUEST_ROUTINE(SetGameViewModeTwo, 0x452940, Cdecl, void());

// ---- small shared entries ----

// ECX = a pair {object, interface}: releases the interface (its slot 2) when
// there is one.
GUEST_ROUTINE(FollowLinkChain, 0x42e680, Thiscall, void(uint32_t pair));

// ---- message handlers ----

GUEST_ROUTINE(LobbyScreenHandler, 0x44b710, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
GUEST_ROUTINE(PrepScreenHandler, 0x454fb0, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
GUEST_ROUTINE(GameScreenHandler, 0x41b6e0, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));

// ---- leave routines ----

GUEST_ROUTINE(LeaveLobbyScreen, 0x44b4e0, Cdecl, void());
GUEST_ROUTINE(LeavePrepScreen, 0x4542d0, Cdecl, void());
GUEST_ROUTINE(LeaveGameScreen, 0x41a780, Cdecl, void());

// ---- frame routines (results not used) ----

GUEST_ROUTINE(UpdateLobbyScreen, 0x44b5e0, Cdecl, void());
GUEST_ROUTINE(DrawPrepScreen, 0x4543a0, Cdecl, void());
// The frame routine passes 1: a full redraw.
GUEST_ROUTINE(DrawGameScreen, 0x41a980, Cdecl, void(int32_t full));

}  // namespace game::exe
