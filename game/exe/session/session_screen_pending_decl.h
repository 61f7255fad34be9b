// Routines of other parts of the executable that the session screen calls
// and that are not translated yet.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/pending_routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The page logic of the session screen: acts on a click or key on text
// window `window`; non-zero when it wants a screen change, with the code it
// stored at `code`.
GUEST_ROUTINE(RunLobbyPage, 0x44dcd0, Cdecl, int32_t(int32_t window, uint32_t code));

// The start number (1..20) the players module uses when the game begins; n.
inline PendingRoutine<int32_t(int32_t n)> SetStartNumber{"SetStartNumber"};
// The roster pictures of side 1 or 2; non-zero on success.
inline PendingRoutine<int32_t(int32_t side)> DrawRosterSprites{"DrawRosterSprites"};

// The engine library's activate entry point, bound at start-up.
inline constexpr uint32_t kGlideActivateSlot = 0x4f9f1cu;

}  // namespace game::exe
