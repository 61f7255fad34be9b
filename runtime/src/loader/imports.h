// Import slots, the table of emulated DLLs, DLL entries, and the shared
// functions that only answer a constant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/guest_context.h"

namespace recomp {

// Appends a slot and returns its guest address 0xF0000000 + index. It never
// looks for an existing slot of the same name.
uint32_t register_import_slot(std::vector<ImportSlot>& slots, std::string_view name, GuestFn function);

// The host function of an emulated DLL, or null. The DLL name is already
// lower case; function names compare exactly. Ordinals come as "#" + decimal.
GuestFn resolve_import(std::string_view dll, std::string_view function);

// An emulated DLL's functions by name, and the one of `name` in it, or null.
using ExportTable = std::unordered_map<std::string_view, GuestFn>;
GuestFn find_export(const ExportTable& table, std::string_view name);

// The resolver of each emulated DLL (each in its interface's folder).
GuestFn kernel32_resolve(std::string_view name);
GuestFn resolve_advapi32(std::string_view name);
GuestFn user32_resolve(std::string_view name);
GuestFn gdi32_resolve(std::string_view name);
GuestFn ddraw_resolve(std::string_view name);
GuestFn dsound_resolve(std::string_view name);
GuestFn dinput_resolve(std::string_view name);
GuestFn dplayx_resolve(std::string_view name);
GuestFn winmm_resolve(std::string_view name);
GuestFn audio_dll_resolve(std::string_view name);
GuestFn msvfw32_resolve(std::string_view name);
GuestFn comctl32_resolve(std::string_view name);
GuestFn resolve_glide(std::string_view name);

// The guest address that calls `function` of `dll` (lower case) as the game's
// modules do: the slot the modules' imports of it were bound to, or, for a
// function none of them imports by name, a new slot of that name served by
// the runtime's emulation (a call to one the runtime lacks stops the run, as
// for any import). Game routines whose import words are not known call
// through it.
uint32_t import_slot_address(GuestContext& ctx, std::string_view dll, std::string_view function);

// Runs the DLL entry of one loaded module once (DLL_PROCESS_ATTACH).
void call_dll_entry(GuestContext& ctx, size_t module_index);

// An emulated stdcall function that only answers `Result` and removes `Args`
// argument dwords. One instance serves every function with that pair.
template <uint32_t Args, uint32_t Result>
void constant_answer(GuestContext& ctx) {
  ctx.eax = Result;
  ctx.esp += 4 + 4 * Args;
}

// Import slot name forms.
std::string import_slot_name(std::string_view dll, std::string_view function);
std::string import_slot_name(std::string_view dll, uint32_t ordinal);

}  // namespace recomp
