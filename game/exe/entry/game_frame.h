// The per-frame routine the message loop runs when no message waits: the
// tick counters stepped (shell/frame.h), then the frame routine of the
// current screen.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// GameFrame's state-to-case table (8 dwords, game's file).
inline constexpr uint32_t kFrameCaseTable = 0x44ab4cu;

// Steps the tick counters, runs the current screen's frame routine; 1.
GUEST_ROUTINE(GameFrame, 0x44aae0, Cdecl, int32_t());

}  // namespace game::exe
