// The volleys' missions: their attack classes, unit types and maps.
#include "synthetic_volleys.h"

#include <algorithm>

#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "exe/units/units.h"
#include "synthetic_files.h"

namespace game::synthetic {

namespace {

constexpr uint8_t kVolleyTargetSide = exe::kNoOwner;
constexpr uint8_t kVolleyAttackerSide = 0;
constexpr uint8_t kVolleyStandStill = 3;  // the computer side's behaviour
constexpr uint8_t kVolleySouth = 2;

// The targets' types and the summoned unit's: hit points, category (the
// unit types' byte +7), range byte, kill value, multi-cell flag and size.
struct TargetType {
  uint8_t type, hit_points, category, range, kill_value, wide, size;
  const char* name;
  const char* model;
};
constexpr TargetType kTargets[] = {
    {kDummyType, 2, 0, 0, 2, 0, 1, "Dummy", "rifle.3do"},
    {kTrophyType, 2, 0, 0, 12, 0, 1, "Trophy", "rifle.3do"},
    {kPostType, 10, 0, 0, 2, 0, 1, "Post", "tank.3do"},
    {kBlockhouseType, 2, 0, 0, 2, 1, 3, "Blockhouse", "tank.3do"},
    {kBeaconType, 2, 0, 3, 2, 0, 1, "Beacon", "rifle.3do"},
    {kTankerType, 2, 16, 0, 2, 0, 2, "Tanker", "tank.3do"},
    {kDepotType, 1, 12, 2, 2, 0, 2, "Depot", "tank.3do"},
    {kNestType, 1, 13, 2, 2, 0, 1, "Nest", "rifle.3do"},
    {kColumnType, 2, 0, 0, 2, 0, 1, "Column", "rifle.3do"},
    {kPillarType, 2, 0, 0, 2, 0, 1, "Pillar", "rifle.3do"},
    {kSummonedType, 10, 0, 0, 2, 0, 1, "Summoned", "rifle.3do"},
};

// Three cells on from the attackers' column, in row y.
constexpr std::pair<uint8_t, uint8_t> across(uint8_t y) { return {kVolleyAttackerColumn + 3, y}; }

}  // namespace

// Mission A: the rows 12 to 3. The first volley's target gives its
// attacker a promotion; the summoning impact (7) places its unit by the
// fourth target; the impacts that lay decorations strike off the road (row
// 8), whose terrain takes none; the last target, a wide unit on (6, 2), also covers the
// last row's cell (6, 3), which its attacker aims at.
std::vector<Volley> volleys_a() {
  return {
      {20, 48, 2, 4, kTrophyType, across(12)},     // nothing flies; every marked cell's unit gets its models
      {21, 49, 4, 5, kDummyType, across(11)},      // a ring from the attacker; a flash laid on the cell
      {22, 68, 6, 6, kPostType, across(10)},       // paired shots; a fountain of models
      {23, 51, 7, 7, kDummyType, across(9)},      // a beam of puffs; a unit summoned beside the target
      {25, 53, 9, 10, kNestType, across(8)},       // nothing flies, no wait; a ring of models and smoke
      {24, 74, 8, 9, kBeaconType, across(7)},     // shots from the unit's part; a wreck laid on the cell
      {26, 75, 14, 14, kDummyType, across(6)},     // the long stream; a mark laid on the cell
      {27, 55, 12, 15, kDummyType, across(5)},     // models homing on each marked cell's unit; marks around it
      {44, 69, 13, 16, kDummyType, across(4)},     // the short stream; no impact
      {29, 57, 10, 2, kBlockhouseType, across(3)},  // ten model shots; three waves of smoke
  };
}

// Mission B: the rows 12 to 2. The unit that blows up as it is destroyed
// (row 5) has the cells around it free when it does: the unit above it is
// destroyed already, and the next row's target stands a cell from its
// attacker; the depot, which blows up as it is hit, is last.
std::vector<Volley> volleys_b() {
  return {
      {30, 58, 15, 13, kDummyType, across(12)},  // models homing above each marked cell's unit; debris
      {31, 59, 18, 1, kColumnType, across(11)},  // the ballistic model; three waves of smoke
      {32, 60, 19, 3, kPostType, across(10)},    // model shots from both launch points; nine waves of smoke
      {33, 61, 20, 11, kPillarType, across(9)},  // model shots at every cell of the results; debris
      {34, 62, 21, 12, kDummyType, across(8)},  // the guided stream; a ring of models and particles
      {35, 63, 22, 8, kDummyType, across(7)},    // the line of particles; a flash and a fan of models
      {38, 64, 23, 10, kDummyType, across(6)},   // the beam of models; a ring of models and smoke
      {39, 65, 24, 9, kTankerType, across(5)},   // the line of models; a wreck laid on the cell
      {40, 66, 25, 5, kDummyType, {kVolleyAttackerColumn + 1, 4}},  // five volleys of models; a flash laid on the cell
      // Mission A's first class again, where losses are shown the plain way:
      // nothing flies; the target's cell throws its models up.
      {20, 48, 2, 4, kDummyType, across(3)},
      {43, 67, 17, 16, kDepotType, across(2)},   // the rocket; no impact
  };
}

std::vector<Volley> all_volleys() {
  std::vector<Volley> all = volleys_a();
  for (const Volley& v : volleys_b())
    if (std::none_of(all.begin(), all.end(), [&v](const Volley& w) { return w.attack_class == v.attack_class; }))
      all.push_back(v);
  return all;
}

MissionLayout volleys_mission(const std::string& name, const std::vector<Volley>& volleys) {
  MissionLayout m = first_mission();
  m.record.script = name;
  m.record.next_mission = "";
  for (MapCellFields& c : m.cells) c.occupant = exe::kNoUnitId;
  m.units.clear();
  const auto cell = [&m](int x, int y) -> MapCellFields& {
    return m.cells.at(static_cast<size_t>(y * m.record.row_length + x));
  };
  for (const Volley& v : volleys)
    m.units.push_back({kVolleyAttackerSide, v.attacker_type, kVolleyAttackerColumn, v.target.second, kTowardNextColumn});
  for (const Volley& v : volleys) {
    // A wide target stands on the cell above the one its attacker aims at.
    const bool wide = v.target_type == kBlockhouseType;
    m.units.push_back({kVolleyTargetSide, v.target_type, v.target.first,
                       static_cast<uint8_t>(v.target.second - (wide ? 1 : 0)), kVolleySouth, kVolleyStandStill});
  }
  for (size_t id = 0; id < m.units.size(); ++id) {
    const UnitPlacement& u = m.units[id];
    const bool wide = u.type == kBlockhouseType;
    for (int dy = wide ? -1 : 0; dy <= (wide ? 1 : 0); ++dy)
      for (int dx = wide ? -1 : 0; dx <= (wide ? 1 : 0); ++dx) cell(u.x + dx, u.y + dy).occupant = static_cast<uint16_t>(id);
  }
  return m;
}

std::vector<uint8_t> volleys_script(const std::string& name) {
  // Mission A plays on through round 3, whose start takes away the flash of
  // its round 1.
  std::vector<uint8_t> script = name == kVolleysMissionA ? first_mission_script(kLastRound + 1) : first_mission_script();
  constexpr int kTurnStartEvent = 5;
  const std::string round_one =
      ">" + std::string(kEventEqualsKeyword) + " _A " + std::to_string(kTurnStartEvent) + ";\r\n&" +
      kTurnInRangeKeyword + " 1 1;\r\n";
  std::string road;
  if (name == kVolleysMissionA) {
    road = "# the volleys' losses shown in their first way;\r\n" + round_one + kOptionWord10Word.keyword + " " +
           std::to_string(kVolleyLossesShownA) + ";\r\n";
  } else if (name == kVolleysMissionB) {
    const std::string at = std::to_string(kVolleyEmittersCell.first * exe::kWorldCell / 16) + " " +
                           std::to_string(kVolleyEmittersCell.second * exe::kWorldCell / 16);
    road = "# the volleys' emitters;\r\n";
    for (int type = 3; type <= 5; ++type)
      road += round_one + kSetEmitterWord.keyword + " " + std::to_string(type) + " " + std::to_string(type) + " " + at +
              " 0 0 0 0;\r\n";
  } else {
    return script;
  }
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), road.begin(), road.end());
  return script;
}

std::vector<std::string> volley_unit_definitions(
    const std::function<std::string(const std::string&, const std::vector<int>&, const std::vector<std::string>&)>&
        statement) {
  // classA: index, min and max distance, hit chance, damage, flags, four page
  // values, least move allowance, weapon kind, -, full value, shot limit,
  // page value, rule, transition class; name.
  // unittype: index, shown value, movement, hit points, strength, front and
  // rear armour, class, category, range, kill value, multi-cell, size;
  // name, model, info letter.
  std::vector<std::string> s = {
      "# the volleys' classes and types",
      // The targets' class reaches no distance.
      statement(kUnitClassAKeyword, {kHarmlessClass, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0, 255, 255, 10, 0, kHarmlessClass},
                {"Harmless"}),
      statement(kUnitClassBKeyword, {kHarmlessClass, kHarmlessClass, 0, 0}, {"rifle", "#"}),
  };
  // Each volley's class: the mortar's sure aim and damage (exactly two hit
  // points a hit), advancing to itself (a class from 20 on otherwise turns
  // into the class it names at every turn); its attacker's type a range
  // byte of 0, so that a promotion shows.
  for (const Volley& v : all_volleys()) {
    const int c = v.attack_class;
    s.push_back(statement(kUnitClassAKeyword, {c, 1, 6, 100, 254, 1, 3, 3, 3, 3, 0, 3, 0, 255, 255, 30, 0, c},
                          {"Volley " + std::to_string(c)}));
    s.push_back(statement(kUnitClassBKeyword, {c, c, 0, 2}, {"mortar", "#"}));
    s.push_back(statement(kUnitTypeKeyword, {v.attacker_type, 3, 2, 12, 0, 0, 0, c, 0, 0, 2, 0, 2},
                          {"Volleyer " + std::to_string(c), "gun.3do", "D"}));
  }
  // The targets stand still; the summoned unit, player 0's, moves.
  for (const TargetType& t : kTargets) {
    const int moves = t.type == kSummonedType ? 3 : 0;
    s.push_back(statement(kUnitTypeKeyword, {t.type, 0, moves, t.hit_points, 0, 0, 0, kHarmlessClass, t.category,
                                             t.range, t.kill_value, t.wide, t.size},
                          {t.name, t.model, "E"}));
  }
  return s;
}

std::optional<VolleyTypeFacts> volley_type_facts(uint8_t type) {
  for (const Volley& v : all_volleys())
    if (v.attacker_type == type) return VolleyTypeFacts{"Volleyer", 12, v.attack_class, "gun.3do"};
  for (const TargetType& t : kTargets)
    if (t.type == type) return VolleyTypeFacts{t.name, t.hit_points, kHarmlessClass, t.model};
  return std::nullopt;
}

}  // namespace game::synthetic
