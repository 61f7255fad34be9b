// Kovra's depth-tolerance tables: the three tables of 4097 entries that the
// rasteriser builds from the fog values, and the word that holds the one in
// use. The draw lists choose it per record by the record's size class (so
// they call them the depth tables), every queued polygon saves it and its
// flush restores it, and the span routines read it. KOSVELT has none.
#pragma once

#include <cstdint>

namespace game::engine {

inline constexpr uint32_t kKovraCurrentToleranceTable = 0x1605a3ccu;
inline constexpr uint32_t kKovraToleranceTables[3] = {0x1605a3d0u, 0x1605e3d4u, 0x160623d8u};

}  // namespace game::engine
