// Harvolink.dll: where its translated routines live.
#pragma once

#include <cstdint>

namespace game::harvolink {
inline constexpr uint32_t kModuleBase = 0x11000000u;
}  // namespace game::harvolink
