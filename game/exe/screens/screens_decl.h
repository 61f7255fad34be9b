// What the application shell reaches of the session screen: its enter and
// first-draw routine, message handler, leave routine and frame routine. The
// state machine and the in-game screen are in screens.h, the between-mission
// screen in between_missions/prep_screen.h.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"
#include "exe/screens/ingame_controls.h"
#include "exe/turns/turns.h"

namespace game::exe {

using namespace recomp;


// ---- enter routines (nonzero when the screen is ready) and first draws ----

GUEST_ROUTINE(EnterLobbyScreen, 0x44b220, Cdecl, int32_t());
GUEST_ROUTINE(DrawLobbyScreen, 0x44b580, Cdecl, int32_t());

// ---- message handlers ----

GUEST_ROUTINE(LobbyScreenHandler, 0x44b710, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));

// ---- leave routines ----

GUEST_ROUTINE(LeaveLobbyScreen, 0x44b4e0, Cdecl, void());

// ---- frame routines (results not used) ----

GUEST_ROUTINE(UpdateLobbyScreen, 0x44b5e0, Cdecl, void());

}  // namespace game::exe
