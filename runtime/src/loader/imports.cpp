/*
 * Gives host functions guest addresses and finds the emulation behind an import's name.
 * import_slot_address looks for the name in the host's import_keys; on a miss it asks
 * resolve_import, whose table picks the DLL's resolver, then registers a slot and remembers it.
 * call_dll_entry runs a loaded module's entry at most once.
 */
#include "loader/imports.h"

#include <string>

#include "cpu/dispatch.h"
#include "cpu/routine.h"
#include "host/host_state.h"
#include "sys/fatal.h"

namespace recomp {

uint32_t register_import_slot(std::vector<ImportSlot>& slots, std::string_view name, GuestFn function) {
  slots.push_back({std::string(name), function});
  // The address encodes the index: the third slot is kImportSlotBase + 2. Removing or reordering
  // slots would redirect addresses already handed to guest code.
  return kImportSlotBase + static_cast<uint32_t>(slots.size() - 1);
}

std::string import_slot_name(std::string_view dll, std::string_view function) {
  return std::string(dll) + "!" + std::string(function);
}

std::string import_slot_name(std::string_view dll, uint32_t ordinal) {
  return std::string(dll) + "!#" + std::to_string(ordinal);
}

uint32_t import_slot_address(GuestContext& ctx, std::string_view dll, std::string_view function) {
  std::string key = import_slot_name(dll, function);
  auto& keys = ctx.host->import_keys;
  if (auto known = keys.find(key); known != keys.end()) return known->second;
  // A null function still gets a slot and a key, so a missing emulation doesn't fail here.
  const uint32_t slot = register_import_slot(ctx.import_slots, key, resolve_import(dll, function));
  keys.emplace(std::move(key), slot);
  return slot;
}

GuestFn find_export(const ExportTable& table, std::string_view name) {
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

GuestFn resolve_import(std::string_view dll, std::string_view function) {
  struct Row {
    std::string_view dll;
    GuestFn (*resolve)(std::string_view);
  };
  static constexpr Row kTable[] = {
      {"kernel32.dll", kernel32_resolve}, {"advapi32.dll", resolve_advapi32},
      {"user32.dll", user32_resolve},     {"gdi32.dll", gdi32_resolve},
      {"ddraw.dll", ddraw_resolve},       {"dsound.dll", dsound_resolve},
      {"dinput.dll", dinput_resolve},     {"dplayx.dll", dplayx_resolve},
      {"winmm.dll", winmm_resolve},       {"audio.dll", audio_dll_resolve},
      {"msvfw32.dll", msvfw32_resolve},   {"comctl32.dll", comctl32_resolve},
      {"glide2x.dll", resolve_glide},
  };
  for (const Row& row : kTable)
    if (row.dll == dll) return row.resolve(function);
  // An unknown DLL and an unknown function both end in null, so callers can't tell them apart.
  return nullptr;
}

void call_dll_entry(GuestContext& ctx, size_t module_index) {
  auto& modules = ctx.host->modules;
  if (module_index >= modules.size())
    fatal("module " + std::to_string(module_index) + " isn't loaded (" + std::to_string(modules.size()) +
          " modules)");
  LoadedModule& module = modules[module_index];
  if (module.entry_done) return;
  module.entry_done = true;  // before running anything: a re-entrant request does nothing
  // An entry of 0 means there is no routine to run; the module still counts as done.
  if (module.entry == 0) return;
  // DllMain(hinstDLL, DLL_PROCESS_ATTACH, lpvReserved = 0); its result says
  // nothing the runtime acts on.
  call_from_host<Stdcall, void(uint32_t, uint32_t, uint32_t)>(ctx, module.entry, module.base, 1u, 0u);
}

}  // namespace recomp
