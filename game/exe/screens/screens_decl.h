// What the application shell reaches of the other screens: each screen's
// enter and first-draw routine, message handler, leave routine and frame
// routine. The state machine and the in-game screen are in screens.h.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"
#include "exe/screens/ingame_controls.h"

namespace game::exe {

using namespace recomp;


// ---- enter routines (nonzero when the screen is ready) and first draws ----

GUEST_ROUTINE(EnterLobbyScreen, 0x44b220, Cdecl, int32_t());
GUEST_ROUTINE(DrawLobbyScreen, 0x44b580, Cdecl, int32_t());
GUEST_ROUTINE(EnterPrepScreen, 0x453f80, Cdecl, int32_t());
// RedrawMenuScreen, then DrawPrepScreen; 1.
GUEST_ROUTINE(RedrawPrepScreen, 0x454390, Cdecl, int32_t());
// Starts the next turn; nonzero when the turn screen is ready.
GUEST_ROUTINE(EnterTurnScreen, 0x47bcf0, Cdecl, int32_t());

// ---- message handlers ----

GUEST_ROUTINE(LobbyScreenHandler, 0x44b710, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
GUEST_ROUTINE(PrepScreenHandler, 0x454fb0, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
GUEST_ROUTINE(TurnScreenMessage, 0x47d270, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));

// ---- leave routines ----

GUEST_ROUTINE(LeaveLobbyScreen, 0x44b4e0, Cdecl, void());
GUEST_ROUTINE(LeavePrepScreen, 0x4542d0, Cdecl, void());
GUEST_ROUTINE(LeaveTurnScreen, 0x47c190, Cdecl, void());
// Sets the turn-screen-active word (0x5229d0) to 0.
GUEST_ROUTINE(ClearTurnScreenActive, 0x47bcd0, Cdecl, void());

// ---- frame routines (results not used) ----

GUEST_ROUTINE(UpdateLobbyScreen, 0x44b5e0, Cdecl, void());
GUEST_ROUTINE(DrawPrepScreen, 0x4543a0, Cdecl, void());
GUEST_ROUTINE(UpdateTurnScreen, 0x47c2c0, Cdecl, void());

}  // namespace game::exe
