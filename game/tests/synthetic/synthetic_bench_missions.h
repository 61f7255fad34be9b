// Larger missions for measuring the computer side's turn by hand: the first
// mission's rules and script on a 32 x 32 map, player 0's units deployed in
// the south-west and as many of the computer side's in the north-east.
// --write-bench-missions FOLDER adds them to a game folder, and
// --mission=B20 (B60, B100) plays one in place of the campaign's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "synthetic_game.h"
#include "synthetic_mission.h"

namespace game::synthetic {

// The units a side of the missions written; the unit table's 200 records
// hold at most 100 a side.
inline constexpr std::array<int32_t, 3> kBenchMissionUnits = {20, 60, 100};

// "B" and the units a side.
std::string bench_mission_name(int32_t units_a_side);
// The mission `name` (its script has the same name) with that many units a side.
MissionLayout bench_mission(const std::string& name, int32_t units_a_side);
// Each of kBenchMissionUnits' missions and its script, in Maps/.
void add_bench_missions(Files& files);

}  // namespace game::synthetic
