// The interfaces the game touches but never relies on: DirectPlay's exported
// functions, DrawDib and the common controls.
#include "host/imports.h"

namespace recomp {

GuestFn dplayx_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

GuestFn msvfw32_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

GuestFn comctl32_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
