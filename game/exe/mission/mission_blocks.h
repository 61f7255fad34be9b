// The size of this folder's format buffers.
#pragma once

#include <cstdint>

namespace game::exe {

// wsprintfA writes at most 1024 characters and the terminator: a format
// buffer of this size can't be overrun, whatever the game's format expands to.
inline constexpr uint32_t kFormatBufferSize = 1025;

}  // namespace game::exe
