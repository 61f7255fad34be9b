// Emulation of the multimedia functions of winmm.dll.
#include "host/imports.h"

namespace recomp {

GuestFn winmm_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
