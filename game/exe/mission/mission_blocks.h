// The size of this folder's format buffers.
#pragma once

#include <cstdint>

#include "exe/common/guest_format.h"

namespace game::exe {

// wsprintfA writes at most 1023 characters and the terminator: a format
// buffer of this size can't be overrun, whatever the game's format expands to.
inline constexpr uint32_t kFormatBufferSize = kFormatRoom;

}  // namespace game::exe
