// Switches whose case bodies are known only by their order in the code: the
// jump table of the game's image names each body by its address, and the
// bodies follow one another in the routine, so an entry's body is its
// target's place among the table's distinct targets, lowest address first.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "cpu/routine.h"

namespace game::exe {

// The body (0 = lowest in the code) that entry `index` of the `entries`-entry
// table at `table` selects. A table naming fewer than `min_bodies` or more than
// `max_bodies` distinct targets is not the switch at `site`; it stops the run.
template <uint32_t kEntries>
uint32_t jump_case_in_code_order(const recomp::GuestContext& ctx, uint32_t table, uint32_t index, uint32_t site,
                                 uint32_t min_bodies, uint32_t max_bodies) {
  std::array<uint32_t, kEntries> targets{};
  for (uint32_t i = 0; i < kEntries; ++i) targets[i] = recomp::jump_table_target(ctx, table, i);
  const uint32_t target = targets[index];
  std::sort(targets.begin(), targets.end());
  const auto end = std::unique(targets.begin(), targets.end());
  const auto bodies = static_cast<uint32_t>(end - targets.begin());
  if (bodies < min_bodies || bodies > max_bodies) recomp::bad_jump_target(site, target);
  return static_cast<uint32_t>(std::lower_bound(targets.begin(), end, target) - targets.begin());
}

}  // namespace game::exe
