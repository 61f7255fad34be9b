// Emulation of the Windows kernel.
#include "host/imports.h"

namespace recomp {

GuestFn kernel32_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
