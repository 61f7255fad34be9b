// Routines of later modules that the game's entry calls while it starts the
// game: their start-up routines (1, or 0 when the module could not start),
// the lobby launch, the first screen and the shut-down.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/screens/screens.h"

namespace game::exe {

using namespace recomp;

// ---- module start-up ----

// The sequence module: overlay rectangles and the frame back-buffer block.
GUEST_ROUTINE(InitSequenceModule, 0x40b4d0, Cdecl, int32_t());

// ---- the start-up dialog ----

// Dialog procedure of the start-up dialog; ends it with the packed choice:
// bits 0-3 the renderer, bits 8-11 0x200 for the first mission at once,
// bits 12-15 0x1000 for a window instead of the full screen.
GUEST_ROUTINE(StartUpDialogProc, 0x469f80, Stdcall,
              uint32_t(uint32_t dialog, uint32_t message, uint32_t wparam, uint32_t lparam));

// ---- lobby launch ----

GUEST_ROUTINE(SetLobbyFlag1, 0x44bc50, Cdecl, void());
GUEST_ROUTINE(SetLobbyValue, 0x44bc60, Cdecl, void(int32_t value));
GUEST_ROUTINE(SetLobbyFlag2, 0x450530, Cdecl, void());
// Reads the lobby settings file, using the 512-byte `buffer`.
GUEST_ROUTINE(LoadLobbySettings, 0x450540, Cdecl, void(uint32_t buffer));

}  // namespace game::exe
