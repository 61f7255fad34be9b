// The library's start: its entry point, which the loader calls once with
// DLL_PROCESS_ATTACH before the game's entry runs. Its address is only in
// the user's copy, so the program serves the start there when it loads the
// modules.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

// DllMain's shape (instance, reason, reserved); on DLL_PROCESS_ATTACH (1)
// the library's static initializers run. 1: the library may stay loaded.
uint32_t LibraryStart(GuestContext& ctx, uint32_t instance, uint32_t reason, uint32_t reserved);
// Serves LibraryStart at the loaded library's entry point.
void BindLibraryStart(GuestContext& ctx, uint32_t entry);

}  // namespace game::harvolink
