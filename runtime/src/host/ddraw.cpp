// Emulation of DirectDraw's exported functions.
#include "host/imports.h"

namespace recomp {

GuestFn ddraw_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
