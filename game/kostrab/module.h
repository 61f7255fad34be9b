// KOSTRAB.DLL: where its translated routines live.
#pragma once

#include <cstdint>

namespace game::kostrab {
inline constexpr uint32_t kModuleBase = 0x14000000u;
}  // namespace game::kostrab
