// Import slots of the formatting functions that several modules call
// directly: user32's wsprintfA and the C library's sprintf.
#pragma once

#include <cstdint>

namespace game::exe {

inline constexpr uint32_t kWsprintfASlot = 0x52584cu;
inline constexpr uint32_t kSprintfSlot = 0x5256c0u;

}  // namespace game::exe
