// Emulation of the Glide 2 interface.
#include "host/imports.h"

namespace recomp {

GuestFn resolve_glide(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
