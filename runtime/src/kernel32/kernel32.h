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

// GetTickCount: milliseconds since the start of the run (from the scripted
// clock's first reading on one). A loop that polls for the next millisecond
// gets its first eight equal readings at full speed; from then on each
// repeat waits 0.2 ms, counted as idle.
uint32_t guest_clock_ms(GuestContext& ctx);
// Sleeps the game thread and adds the time actually slept to the idle total.
void sleep_idle(HostState& host, uint64_t ns);

// The game's clocks: the tick count, the messages' times, the C runtime's
// clock, the date and time of day, and the times by which the sound mixer,
// the held keys and the game pad move on. They follow the host's monotonic
// clock from the run's start, unless a test script names a clock to start
// from ("clock:TICKS"): then the tick count starts at TICKS and the game's
// time moves only when the game waits, by what it waits, never with the
// host's time. It moves by the time the game sleeps, polls the tick count
// in vain (0.2 ms a repeat) or waits for a message (1 ms), and at each
// frame on to the frame's time: one period of the game's pace after the
// last frame it paced, and at least 1/60 s after the last frame shown. The
// host still sleeps as the game asks, so the frames come as fast as
// before; but every run of one script reads the same times, draws the same
// random numbers from a seed the tick count gives, and runs the same code.
void start_scripted_clock(HostState& host, uint32_t tick);
// The game's date and time: milliseconds since 1970 (UTC); on a scripted
// clock from 1998-01-01 12:00 at the start.
uint64_t guest_wall_ms(const HostState& host);
// The game waits `ns`: the thread sleeps (sleep_idle), and a scripted clock
// moves on by as much.
void guest_wait(HostState& host, uint64_t ns);
// A scripted clock moves on by `ns`; a frame the game paced at `period_ns`,
// and a frame shown: a scripted clock moves on to the frame's time. Nothing
// on the host's clock.
void guest_clock_moves(HostState& host, uint64_t ns);
void guest_frame_paced(HostState& host, uint64_t period_ns);
void guest_frame_shown(HostState& host);

}  // namespace recomp
