// What other parts of the executable use of the in-game network module.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The network module's dword at 0x524000.
GUEST_ROUTINE(GetNetModuleWordE, 0x481a40, Cdecl, uint32_t());
// Stores `value` in the network module's dword at 0x523ffc.
GUEST_ROUTINE(SetNetModuleWordF, 0x481a80, Cdecl, void(uint32_t value));

// The network wait word (dword; GetNetModuleWordD reads it).
inline constexpr uint32_t kNetWaitWord = 0x523ff8u;
// 1 when the unit on (x, y) is shown to the local player; 0 or 2 otherwise.
GUEST_ROUTINE(ApplyRemoteUnitView, 0x481f00, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(ClearNetWaitWord, 0x481ee0, Cdecl, void());
// Saves the camera and moves it onto the unit of (x, y).
GUEST_ROUTINE(FollowRemoteCamera2, 0x4821a0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The camera back as FollowRemoteCamera2 saved it.
GUEST_ROUTINE(RestoreNetCamera, 0x482250, Cdecl, void());

}  // namespace game::exe
