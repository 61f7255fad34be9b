// Larger missions for measuring the computer side's turn by hand
// (bench/synthetic_game.sh): the first mission's rules and script on a
// 32 x 32 map, with more units a side. The tests never load them.
#include "synthetic_bench_missions.h"

#include <algorithm>
#include <string>

#include "exe/actions/actions.h"
#include "exe/map/map.h"
#include "exe/rules/rules_common.h"
#include "exe/units/units.h"
#include "synthetic_mission.h"

namespace game::synthetic {

namespace {

// Of the sides tried, 32 is the largest whose mission goes on past the
// deployment round: on a 48 x 48 map the game ends it there.
constexpr int32_t kSide = 32;
constexpr uint8_t kPlayer0 = 0, kPlayer0Zone = 1;
constexpr uint8_t kNorth = 0, kSouth = 2;
constexpr uint8_t kUnitTypeCount = 3;
// Player 0 deploys in the south-west, the computer side stands in the
// north-east: both blocks of cells hold the most units a side there is room
// for in the unit table.
constexpr int32_t kBlockWidth = 14, kBlockRows = 8;
constexpr int32_t kZoneX0 = 1, kZoneY0 = kSide - kBlockRows - 4;
constexpr int32_t kComputerX0 = kSide - kBlockWidth - 2, kComputerY0 = 2;
constexpr int32_t kMostUnitsASide = exe::kUnitSlotCount / 2;
static_assert(kBlockWidth * kBlockRows >= kMostUnitsASide, "the blocks hold every unit");
static_assert(kComputerY0 + kBlockRows < kZoneY0, "the sides start apart");

// Row y of the map: the ground rises by one height step every four rows.
int32_t height_of_row(int32_t y) { return (y / 4) * exe::rules::kScriptHeightStep; }

}  // namespace

MissionLayout bench_mission(const std::string& name, int32_t units_a_side) {
  const int32_t units = std::min(units_a_side, kMostUnitsASide);
  MissionLayout m = first_mission();
  m.record.script = name;
  m.record.next_mission = "";
  m.record.rows = m.record.row_length = kSide;
  m.site = {kSide / 2, kSide / 2};
  m.units.clear();
  for (int32_t k = 0; k < units; ++k) {
    const auto type = static_cast<uint8_t>(k % kUnitTypeCount);
    m.units.push_back({kPlayer0, type, static_cast<uint8_t>(kZoneX0 + k % kBlockWidth),
                       static_cast<uint8_t>(kZoneY0 + k / kBlockWidth), kNorth});
  }
  for (int32_t k = 0; k < units; ++k) {
    const auto type = static_cast<uint8_t>(k % kUnitTypeCount);
    m.units.push_back({exe::kNoOwner, type, static_cast<uint8_t>(kComputerX0 + k % kBlockWidth),
                       static_cast<uint8_t>(kComputerY0 + k / kBlockWidth), kSouth});
  }
  m.cells.clear();
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      MapCellFields c;
      c.x = static_cast<uint8_t>(x);
      c.y = static_cast<uint8_t>(y);
      c.ground_object = static_cast<uint16_t>(y * kSide + x);
      c.height = height_of_row(y);
      c.cell_class = exe::kCellPlain;
      const bool zone = x >= kZoneX0 && x < kZoneX0 + kBlockWidth && y >= kZoneY0 && y < kZoneY0 + kBlockRows;
      if (zone) c.marker = kPlayer0Zone;
      if (x == m.site.first && y == m.site.second) c.marker = exe::kCaptureTagFirst;
      m.cells.push_back(c);
    }
  }
  for (size_t id = 0; id < m.units.size(); ++id) {
    const UnitPlacement& u = m.units[id];
    m.cells.at(static_cast<size_t>(u.y * kSide + u.x)).occupant = static_cast<uint16_t>(id);
  }
  return m;
}

void add_bench_missions(Files& files) {
  for (const int32_t units : kBenchMissionUnits) {
    const std::string name = bench_mission_name(units);
    files["Maps/" + name + kMissionExtension] = mission_file(bench_mission(name, units));
    files["Maps/" + name + kScriptExtension] = first_mission_script();
  }
}

std::string bench_mission_name(int32_t units_a_side) { return "B" + std::to_string(units_a_side); }

}  // namespace game::synthetic
