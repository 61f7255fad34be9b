// kernel32.dll is emulated in several files by area; kernel32_resolve asks
// each of them in turn.
#pragma once

#include <cstdint>
#include <string_view>

#include "cpu/guest_context.h"

namespace recomp {

struct HostState;

GuestFn kernel32_files_resolve(std::string_view name);    // files and folders
GuestFn kernel32_modules_resolve(std::string_view name);  // modules, process, command line, environment

// Ends the process the way the game's ExitProcess does: prints "the game
// exited with code " and the code, then ends with it. The C runtime's exit
// ends here too.
[[noreturn]] void end_game_process(uint32_t code);

// GetTickCount: milliseconds since the start of the run. A loop that polls
// for the next millisecond gets its first eight equal readings at full speed;
// from then on each repeat gives up the processor for 0.2 ms, counted as idle.
uint32_t guest_tick_count(GuestContext& ctx);
// Sleeps the game thread and adds the time actually slept to the idle total.
void idle_sleep(HostState& host, uint64_t ns);

}  // namespace recomp
