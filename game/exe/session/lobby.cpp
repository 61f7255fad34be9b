/*
 * Keeps one shared table, handed out by reference.
 */
#include "exe/session/lobby.h"

namespace game::exe {

LobbyImageData& lobby_image_data() {
  // Built on the first call, its words 0 until filled.
  static LobbyImageData data;
  return data;
}

}  // namespace game::exe
