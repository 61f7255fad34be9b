// Emulation of DirectSound and of the MCI and mixer functions (CD music).
#include "host/imports.h"

namespace recomp {

GuestFn dsound_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

GuestFn audio_dll_resolve(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace recomp
