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

}  // namespace game::exe
