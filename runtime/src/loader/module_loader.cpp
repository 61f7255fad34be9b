/*
 * Copies a module into guest memory, fills its import words and makes the entry through which
 * other modules find it. bind_module_imports asks the modules in its span first, then falls back
 * to emulation slots shared through import_keys. Copy the image before binding, or the copy would
 * overwrite the bound words.
 */
#include "loader/module_loader.h"

#include <optional>

#include "loader/imports.h"

namespace recomp {

namespace {

// The address a module gives for an import, or nothing when it doesn't
// export it.
std::optional<uint32_t> export_address(const LoadedModule& module, const PeImport& import) {
  for (const PeExport& e : module.exports) {
    // An import by name ignores ordinals, and the other way round.
    if (import.function ? e.name == *import.function : e.ordinal == import.ordinal) return e.address;
  }
  return std::nullopt;
}

}  // namespace

std::string import_key(const PeImport& import) {
  return import.function ? import_slot_name(import.library, *import.function)
                         : import_slot_name(import.library, uint32_t{import.ordinal});
}

void copy_module_image(GuestContext& ctx, const PeImage& image) {
  copy_to_guest(ctx, image.base, image.image.data(), static_cast<uint32_t>(image.image.size()));
}

void bind_module_imports(GuestContext& ctx, const PeImage& image, std::span<const LoadedModule> modules) {
  auto& keys = ctx.host->import_keys;
  for (const PeImport& import : image.imports) {
    std::optional<uint32_t> target;
    for (const LoadedModule& module : modules) {
      if (module.name != import.library) continue;
      target = export_address(module, import);
      break;  // the first module of that name answers, found or not
    }
    // Reached also when a loaded module of that name lacks the export, so the emulation can fill
    // the gap.
    if (!target) {
      std::string key = import_key(import);
      if (auto known = keys.find(key); known != keys.end()) {
        target = known->second;
      } else {
        // The resolver wants "#12" alone, while the key carries the library as well.
        const std::string function = import.function ? *import.function : "#" + std::to_string(import.ordinal);
        target = register_import_slot(ctx.import_slots, key, resolve_import(import.library, function));
        keys.emplace(std::move(key), *target);
      }
    }
    ctx.write32(import.slot_address, *target);
  }
}

std::optional<size_t> find_module_by_name(const HostState& host, std::string_view name) {
  if (size_t cut = name.find_last_of("\\/"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
  std::string wanted = lower_module_name(name);
  // After the folder is cut off, a name without a dot gets the default extension: "winmm" is
  // looked up as "winmm.dll".
  if (wanted.find('.') == std::string::npos) wanted += ".dll";
  for (size_t i = 0; i < host.modules.size(); ++i)
    if (host.modules[i].name == wanted) return i;
  return std::nullopt;
}

LoadedModule loaded_module_entry(const ModuleImage& module) {
  LoadedModule entry;
  entry.name = module.name;
  entry.exports = module.image.exports;
  entry.base = module.image.base;
  entry.entry = module.image.entry;
  // A module that isn't a library starts out as done, so call_dll_entry won't run its entry as a
  // DllMain.
  entry.entry_done = !module.image.is_library;
  return entry;
}

}  // namespace recomp
