// The game data the direction routines read, planted as the game lays it
// out: the geometry constants and the three direction switches' tables.
#pragma once

#include <cstdint>

#include "exe/rules/unit_rules.h"
#include "guest_test.h"

namespace game::exe::test {

// Entry d of each table names the statement that answers for d.
inline constexpr uint32_t kAStatements[8] = {0x46a940, 0x46a946, 0x46a94c, 0x46a952,
                                             0x46a958, 0x46a95e, 0x46a964, 0x46a96a};  // 6 3 4 2 7 1 5 0
inline constexpr uint32_t kBStatements[8] = {0x46a9b0, 0x46a9b6, 0x46a9bc, 0x46a9c2,
                                             0x46a9c8, 0x46a9ce, 0x46a9d4, 0x46a9da};  // 5 1 7 2 4 3 6 0

inline void plant_direction_data(recomp::GuestContext& ctx) {
  ctx.write_f64(kRulesZero, 0.0);
  ctx.write_f64(kDirectionUpperRatio, 2.414213562373095);
  ctx.write_f64(kDirectionLowerRatio, 0.41421356237309503);
  ctx.write_f64(kRulesOne, 1.0);
  ctx.write_f64(kRulesMinusOne, -1.0);
  // A: 0->6, 1->5, 2->7, 3->4, 4->2, 5->0, 6->3, 7->1.
  constexpr int kA[8] = {0, 6, 4, 2, 3, 7, 1, 5};
  // B: 0->5, 1->7, 2->4, 3->6, 4->3, 5->1, 6->0, 7->2.
  constexpr int kB[8] = {0, 2, 4, 6, 5, 1, 7, 3};
  for (uint32_t d = 0; d < 8; ++d) {
    ctx.write32(kDirectionATable + 4 * d, kAStatements[kA[d]]);
    ctx.write32(kDirectionBTable + 4 * d, kBStatements[kB[d]]);
  }
}

}  // namespace game::exe::test
