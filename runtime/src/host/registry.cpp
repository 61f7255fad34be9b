// Emulation of the registry functions of advapi32.dll.
#include "host/imports.h"

namespace recomp {

GuestFn resolve_advapi32(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
