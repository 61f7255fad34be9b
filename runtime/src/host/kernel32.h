// kernel32.dll is emulated in several files by area; kernel32_resolve asks
// each of them in turn.
#pragma once

#include <cstdint>
#include <string_view>

#include "cpu/guest_context.h"

namespace recomp {

GuestFn kernel32_files_resolve(std::string_view name);    // files and folders
GuestFn kernel32_modules_resolve(std::string_view name);  // modules, process, command line, environment

// Ends the process the way the game's ExitProcess does: prints "the game
// exited with code " and the code, then ends with it. The C runtime's exit
// ends here too.
[[noreturn]] void end_game_process(uint32_t code);

}  // namespace recomp
