// Import slots of kernel32 functions that several modules call directly.
#pragma once

#include <cstdint>

namespace game::exe {

inline constexpr uint32_t kSleepSlot = 0x5255c4u;  // Sleep (milliseconds)

}  // namespace game::exe
