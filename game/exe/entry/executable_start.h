// The executable's C start-up, the program's first guest code: what the
// compiler's start-up code does before the game's WinMain, from the words
// the user's copy gives (shell/crt_entries.h, start_image_data()).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The executable's C start-up, which the program runs at its entry point:
// the C initializers, the arguments, the static constructors, then
// GameWinMain with the module's handle, the command line after the program's
// name and the start-up show state; the C runtime's exit with its result.
void ExecutableStart(GuestContext& ctx);
// Serves ExecutableStart at the executable's entry point (a guest address
// only the user's copy gives).
void BindExecutableStart(GuestContext& ctx, uint32_t entry);

}  // namespace game::exe
