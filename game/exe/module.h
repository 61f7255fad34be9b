// Morvanteth.exe: where its translated routines live.
#pragma once

#include <cstdint>

namespace game::exe {
inline constexpr uint32_t kModuleBase = 0x00400000u;
}  // namespace game::exe
