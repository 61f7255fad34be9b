// Putting a laid-out module into the guest: its image copied to its base,
// its imports bound to the other modules' exports or to the runtime's
// emulated functions, and its entry in the host state's module list.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cpu/guest_context.h"
#include "host/host_state.h"
#include "pe/pe_image.h"

namespace recomp {

// The import's key: library, "!" and function, or library, "!#" and the
// ordinal in decimal.
std::string import_key(const PeImport& import);

// Copies the image to its base in guest memory.
void copy_module_image(GuestContext& ctx, const PeImage& image);

// Fills every import address table word of the image, in import order: with
// the export of the module named by the import's library when it has that
// export (by ordinal, or by exactly that name), otherwise with the import
// slot of the import's key. A key gets one slot for the whole run, kept in
// the host state's key map, so every module that imports a function shares
// it; a new slot's function is what resolve_import finds, possibly none.
void bind_module_imports(GuestContext& ctx, const PeImage& image, std::span<const LoadedModule> modules);

// The module list entry of a laid-out module. A library's entry waits for
// its DLL entry call; an executable's is never called as a library's.
LoadedModule loaded_module_entry(const ModuleImage& module);

// The position in the host state's module list of the module a program
// names: the part after its last backslash or "/", lower-cased, with ".dll" added
// when it has no "."; compared exactly with the listed names, first match.
std::optional<size_t> find_module_by_name(const HostState& host, std::string_view name);

}  // namespace recomp
