// Emulation of the Glide 2 interface.
#include "host/glide.h"

#include "host/imports.h"

namespace recomp {

GuestFn resolve_glide(std::string_view name) {
  (void)name;
  return nullptr;
}

std::optional<RgbPicture> glide_capture(HostState&) { return std::nullopt; }

}  // namespace recomp
