// kernel32.dll is emulated in several files by area; kernel32_resolve asks
// each of them in turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cpu/guest_context.h"

namespace recomp {

struct HostState;

GuestFn kernel32_files_resolve(std::string_view name);    // files and folders
GuestFn kernel32_modules_resolve(std::string_view name);  // modules, process, command line, environment

// Ends the process the way the game's ExitProcess does: prints "the game
// exited with code " and the code, then ends with it. The C runtime's exit
// ends here too. A code that tells the game's own start failed (the host
// state's failed_start_code) is told in a box that names the files the
// game looked for and didn't find, and ends the process with code 1.
[[noreturn]] void end_game_process(GuestContext& ctx, uint32_t code);

// Notes a file the game asked to open as an existing one and that isn't
// there (its guest path and the host path it stands for), for the report
// of a failed start. Only the first few of a run are kept.
void note_file_not_found(HostState& host, std::string_view guest_path, const std::string& host_path);
// The text that tells a failed start of the game: its exit code, the files
// it looked for and didn't find, the game folder's data folders missing.
std::string failed_start_text(const HostState& host, uint32_t code);

// GetTickCount: milliseconds since the start of the run. A loop that polls
// for the next millisecond gets its first eight equal readings at full speed;
// from then on each repeat gives up the processor for 0.2 ms, counted as idle.
uint32_t guest_tick_count(GuestContext& ctx);
// Sleeps the game thread and adds the time actually slept to the idle total.
void idle_sleep(HostState& host, uint64_t ns);

}  // namespace recomp
