// Emulation of the Windows kernel: memory, heaps, thread-local slots, time,
// text, locale and system information here; files and modules in their own
// files.
#include "host/imports.h"
#include "host/kernel32.h"

namespace recomp {

GuestFn kernel32_resolve(std::string_view name) {
  if (GuestFn f = kernel32_files_resolve(name)) return f;
  if (GuestFn f = kernel32_modules_resolve(name)) return f;
  return nullptr;
}

}  // namespace recomp
