// Helpers shared by the session screen's own files.
#pragma once

#include <cstdint>
#include <string>

#include "cpu/routine.h"
#include "exe/session/session_screen.h"
#include "sys/fatal.h"

namespace game::exe::lobby {

using namespace recomp;

// The address of a global or text of the table; stops the run when this
// build does not know it.
inline uint32_t image(uint32_t LobbyImageData::*field, const char* what) {
  const uint32_t at = lobby_image_data().*field;
  if (at == 0) recomp::fatal(std::string("the session screen's ") + what + " has no address in this build");
  return at;
}
inline int32_t word(GuestContext& ctx, uint32_t LobbyImageData::*field, const char* what) {
  return ctx.read_i32(image(field, what));
}
inline void set(GuestContext& ctx, uint32_t LobbyImageData::*field, const char* what, int32_t value) {
  ctx.write32(image(field, what), static_cast<uint32_t>(value));
}

}  // namespace game::exe::lobby
