// Emulation of the window and drawing functions of user32.dll and gdi32.dll.
#include "host/imports.h"

namespace recomp {

GuestFn user32_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

GuestFn gdi32_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
