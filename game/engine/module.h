// KOSVELT.DLL (Glide) and Kovra.dll (software) are built from one source;
// each build places the routines at its own module's base.
#pragma once

#include <cstdint>

#ifndef ENGINE_MODULE_BASE
#error "the engine library is built once per engine module"
#endif

namespace game::engine {
inline constexpr uint32_t kModuleBase = ENGINE_MODULE_BASE;
// A routine's guest address from its offset within the engine module.
constexpr uint32_t at(uint32_t offset) { return kModuleBase + offset; }
}  // namespace game::engine
