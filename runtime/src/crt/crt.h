// The game's C runtime (MSVCRT.DLL) and stream library (msvcirt.dll): host
// functions of our own, bound to those modules' exports.
//
// Both libraries ship with the game and are loaded as guest modules like the
// others, but their code isn't translated: this layer stands in for every
// function the game's modules call, at the address of the export it stands
// for, with that function's calling convention (C functions Cdecl, members
// Thiscall, the iterators and _CxxThrowException Stdcall, the x87 helpers
// _ftol and _CI* taking their operands on the x87 stack). What it keeps of a
// run (exit lists, open files, the rand state...) lives in HostState::crt.
//
// Where the layer departs from the library (whose own behaviour is unsafe
// there) or follows this runtime's rules:
// - the formatting functions never write %n's count, and never write past
//   the top of the 32-bit space (sprintf keeps no other bound, as the
//   library has none); _snprintf and _vsnprintf keep to their count;
// - paths go through the game-folder view (host/paths.h), so no path
//   leaves the game folder; a path that would is refused (ENOENT);
// - malloc, calloc and realloc answer 0 when the guest heap has no room (and
//   calloc when its size overflows 32 bits), while operator new stops the
//   run; realloc and free of what is no heap block change nothing;
// - a C++ exception (_CxxThrowException), terminate, abort, _purecall and a
//   failed reference dynamic cast end the run through fatal() with the
//   error's text: no routine of the game catches an exception.
//
// Unwinding frames. A translated routine that opens its frame with
// `mov eax, handler; call _EH_prolog` builds it with EhFrame (crt/eh_frame.h),
// which calls _EH_prolog at the address the routine calls and tears the frame
// down on every way out. _EH_prolog leaves, with E the ESP at the routine's
// entry (its return address):
//   [E-4]  the caller's EBP        <- EBP
//   [E-8]  the state, -1           (EBP-4)
//   [E-12] the handler (EAX)       (EBP-8)
//   [E-16] the previous fs:[0]     (EBP-12)   <- ESP, and fs:[0]
// and EAX = the return address of its call. The routine's way out restores
// fs:[0] from EBP-12, ESP from EBP and pops EBP.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/guest_context.h"

namespace recomp {

// For every loaded module named "msvcrt.dll" or "msvcirt.dll" in the host
// state's module list, installs this layer's functions in ctx.functions at the
// addresses of the exports they stand for (by name, decorated for C++
// members), and the library's start at the module's entry point (run then as
// the module's DLL entry; at once when the module has no entry). The data
// exports the layer knows (_iob, _acmdln, the console stream objects...) are
// written by the library's start. Exports this layer doesn't have stay
// without code: a call to one stops the run.
void bind_crt_exports(GuestContext& ctx);

// The function this layer has for an export of "msvcrt.dll" or
// "msvcirt.dll" (the name as exported), or null.
GuestFn crt_function(std::string_view dll, std::string_view name);

// One export of "msvcrt.dll" or "msvcirt.dll" that this layer serves: the
// name as exported, and for a data object the room it takes (0 for a
// function).
struct CrtExportName {
  std::string_view name;
  uint32_t data_size;
};
// Every export this layer serves for `dll` (lower case), functions first;
// none for another library.
std::vector<CrtExportName> crt_export_names(std::string_view dll);

// The layer without the game's files, for tests: adds the modules
// "msvcrt.dll" at `base` and "msvcirt.dll" at base + 0x100000 to the host
// state, with an export for every function (16 bytes apart) and data object
// of the layer, binds them and runs both library starts. Returns the guest
// address of every export by name (plain or decorated).
std::unordered_map<std::string, uint32_t> crt_install_for_tests(GuestContext& ctx, uint32_t base);

}  // namespace recomp
