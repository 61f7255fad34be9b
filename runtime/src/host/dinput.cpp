// Emulation of DirectInput's exported function.
#include "host/imports.h"

namespace recomp {

GuestFn dinput_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
