// The missions of the rules' roads, on the first mission's map.
#include "synthetic_rules_missions.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <string>

#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/scenes/scene_tables.h"
#include "exe/units/units.h"
#include "synthetic_files.h"

namespace game::synthetic {

namespace {

constexpr uint8_t kPlayer0 = 0;
// The computer side's units carry the engine's no-owner value as their player, so side tests on
// this map compare against exe::kNoOwner.
constexpr uint8_t kComputerSide = exe::kNoOwner;
constexpr uint8_t kSouth = 2;
constexpr uint8_t kTowardColumn0 = 1;
constexpr uint8_t kHoldGround = 3;  // the computer side's behaviour
constexpr uint8_t kRiflemanType = 0;

// The script's events: the mission's start, a round's start, the special
// order.
constexpr int kMissionStartEvent = 6, kTurnStartEvent = 5, kSpecialOrderEvent = 4;

std::string n(int32_t v) { return std::to_string(v); }
// Column first, then row, parted by one space: the cell {5, 7} becomes "5 7". The script's
// operands rely on this order.
std::string cell(Cell at) { return n(at.first) + " " + n(at.second); }
// Joins a command's keyword and its operands with one space; the caller writes the operands' own
// spacing and any quotes.
std::string words(const ScriptWord& w, const std::string& operands) { return std::string(w.keyword) + " " + operands; }

// A statement's trigger: the event `event` (and, for a round's start, the
// round `round`).
std::vector<std::string> on_event(int event, int round = -1) {
  // The line with ">" opens the trigger and the one with "&" adds a condition. So on_event(5, 1)
  // yields two lines, the event test with 5 and the range "1 1", while on_event(6) yields the
  // first alone.
  std::vector<std::string> s = {">" + std::string(kEventEqualsKeyword) + " _A " + n(event)};
  // Both ends of the range are the same round, which narrows the trigger to that round. A negative
  // round, the default, leaves the condition out.
  if (round >= 0) s.push_back("&" + std::string(kTurnInRangeKeyword) + " " + n(round) + " " + n(round));
  return s;
}

// The first mission's map under the name `name` (its script's too), with
// no units and no next mission.
MissionLayout plain_mission(const std::string& name) {
  MissionLayout m = first_mission();
  m.record.script = name;
  m.record.next_mission = "";
  // Occupants are indices into m.units, so they have to be reset together with the clearing of the
  // units; a leftover one would point at a unit that no longer exists, or at a wrong one placed
  // later.
  for (MapCellFields& c : m.cells) c.occupant = exe::kNoUnitId;
  m.units.clear();
  return m;
}

// Cells lie row after row: with a row length of 10, the cell {3, 2} is number 23. An index past
// the map throws, but a column at or beyond the row length would quietly name a cell of a later
// row, so callers keep the column below it.
MapCellFields& cell_at(MissionLayout& m, Cell at) {
  return m.cells.at(static_cast<size_t>(at.second * m.record.row_length + at.first));
}

// Puts the unit on its cell and at the end of the list. The occupant is written before the push,
// while the list's size still equals the new unit's index. Unit ids therefore follow the order of
// the place calls, and id constants used elsewhere depend on that order.
void place(MissionLayout& m, const UnitPlacement& u) {
  cell_at(m, {u.x, u.y}).occupant = static_cast<uint16_t>(m.units.size());
  m.units.push_back(u);
}

// The engine resource a scene object shows, by its name.
int32_t resource_index(const std::string& name) {
  // The index is the name's position in the engine's list, which is what the object's record
  // stores. An unknown name throws, so a misspelt model stops the building of the files.
  const std::vector<std::string> names = engine_resource_names();
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) throw std::out_of_range("no such engine resource");
  return static_cast<int32_t>(at - names.begin());
}

// A scene object placed by the map's editor: the record as the mission
// file keeps it (untagged, so that the load keeps its resource).
struct PlacedObject {
  // The model is an engine resource's name, turned into its index when the file is written. The
  // coordinates go into the record unchanged, so they must already be in world units.
  std::string model;
  int32_t x, y, z;
};

// The mission file of `m` with the scene objects `objects` and the units'
// classes `classes` (unit id, class) where they are not their types'.
std::vector<uint8_t> mission_file_with(const MissionLayout& m, const std::vector<PlacedObject>& objects,
                                       const std::vector<std::pair<size_t, uint8_t>>& classes = {}) {
  std::vector<uint8_t> file = mission_file(m);
  // The file holds the mission record, then the cells, then the unit table. Unit records sit in id
  // order, so a class is patched at its record's start plus the class field's offset.
  const size_t units = exe::kMissionRecordSize + exe::kMapCellSize * m.cells.size();
  for (const auto& [id, unit_class] : classes) file.at(units + exe::kUnitRecordSize * id + exe::kUnitClassIndex) = unit_class;
  // The unit table takes its full fixed size however many units the mission has, so the scene
  // module's block always starts right after kUnitTableBytes.
  const size_t tables = exe::kMissionRecordSize + exe::kMapCellSize * m.cells.size() + exe::kUnitTableBytes;
  // The difference of the two constants gives the count's offset within the block, which is then
  // added to the block's place in the file.
  const size_t count_at = tables + (exe::kSceneObjectCount - exe::kSceneModuleBlock);
  // Writes four bytes, lowest first: 258 becomes 2, 1, 0, 0. The cast to unsigned makes the shifts
  // well defined for negative coordinates too.
  const auto put32 = [&](size_t at, int32_t v) {
    for (size_t i = 0; i < 4; ++i) file.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  put32(count_at, static_cast<int32_t>(objects.size()));
  // Object records follow the whole module block, one after another, in the same order as the
  // list.
  for (size_t k = 0; k < objects.size(); ++k) {
    const size_t record = tables + exe::kSceneModuleBlockSize + exe::kSceneObjectSize * k;
    put32(record + exe::kObjectHandle, resource_index(objects[k].model));
    put32(record + exe::kObjectX, objects[k].x);
    put32(record + exe::kObjectY, objects[k].y);
    put32(record + exe::kObjectZ, objects[k].z);
    file.at(record + exe::kSceneObjectTagChar) = exe::kUntagged;
    file.at(record + exe::kSceneObjectTagNumber) = exe::kUntagged;
  }
  return file;
}

std::vector<PlacedObject> special_mission_objects() {
  // One on each toggle's cell and one on the first message's, at its
  // height.
  MissionLayout m = special_mission();
  // The mission is built anew just to read the heights of its cells. Columns and rows are scaled
  // by kWorldCell, but the height is taken as the cell holds it.
  std::vector<PlacedObject> objects;
  for (const Cell& at : {kToggleCells[0], kToggleCells[1], kMessageObjectCell})
    objects.push_back({kToggleModel, at.first * exe::kWorldCell, at.second * exe::kWorldCell, cell_at(m, at).height});
  return objects;
}

}  // namespace

MissionLayout special_mission() {
  MissionLayout m = plain_mission(kSpecialMissionName);
  // The order fixes the ids: player 0's six units get 0 to 5, the walker being 4, and the computer
  // side's crate and rifleman get 6 and 7. A unit inserted in between would shift every later id.
  place(m, {kPlayer0, kSeekerType, kFirstSeekerCell.first, kFirstSeekerCell.second, kTowardNextColumn});
  place(m, {kPlayer0, kSeekerType, kSecondSeekerCell.first, kSecondSeekerCell.second, kTowardNextColumn});
  place(m, {kPlayer0, kSeekerType, kPusherCell.first, kPusherCell.second, kTowardNextColumn});
  place(m, {kPlayer0, kRiflemanType, kFreeTravellerCell.first, kFreeTravellerCell.second, kTowardNextColumn});
  place(m, {kPlayer0, kWalkerType, kRulesWalkerCell.first, kRulesWalkerCell.second, kTowardNextColumn});
  place(m, {kPlayer0, kRiflemanType, kLostTravellerCell.first, kLostTravellerCell.second, kTowardNextColumn});
  place(m, {kComputerSide, kCrateType, kPondCrateCell.first, kPondCrateCell.second, kTowardNextColumn, kHoldGround});
  place(m, {kComputerSide, kRiflemanType, kGuardedExit.first, kGuardedExit.second, kSouth, kHoldGround});
  // The walker fills the three by three cells around its own, so all nine name it as occupant.
  // kRulesWalker must equal the id that place gave it, and the cell must lie at least one away
  // from the map's edges, or the narrowed coordinates would wrap.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      cell_at(m, {static_cast<uint8_t>(kRulesWalkerCell.first + dx), static_cast<uint8_t>(kRulesWalkerCell.second + dy)})
          .occupant = kRulesWalker;

  // The tags run along the seeker's row from the next cell on: tag 0 is one column ahead of it,
  // tag 1 two columns.
  for (size_t k = 0; k < std::size(kRowTags); ++k)
    cell_at(m, {static_cast<uint8_t>(kFirstSeekerCell.first + 1 + k), kFirstSeekerCell.second}).marker = kRowTags[k];
  for (size_t k = 0; k < 2; ++k) cell_at(m, kToggleCells[k]).marker = kToggleTags[k];
  cell_at(m, kMarkCell).marker = kMarkTag;
  cell_at(m, kPondCell).terrain = kPondTerrain;
  // An entrance and its exit carry the same marker, and each pair has its own tag. The first
  // element spells out std::tuple so that the second can be a plain braced list.
  for (const auto& [entrance, exit, tag] :
       {std::tuple{kFreeEntrance, kFreeExit, kFreeTeleportTag}, {kGuardedEntrance, kGuardedExit, kGuardedTeleportTag}}) {
    cell_at(m, entrance).terrain = kEntranceTerrain;
    cell_at(m, entrance).marker = tag;
    cell_at(m, exit).terrain = kExitTerrain;
    cell_at(m, exit).marker = tag;
  }
  return m;
}

std::vector<uint8_t> special_mission_script() {
  std::vector<std::string> s = {"# the special orders' mission"};
  // A statement is its trigger's lines followed directly by its commands, so the order of the two
  // loops matters.
  const auto add = [&](const std::vector<std::string>& trigger, const std::vector<std::string>& commands) {
    for (const std::string& t : trigger) s.push_back(t);
    for (const std::string& c : commands) s.push_back(c);
  };
  // The mission's terrains: the pond, the teleports' entrances and exits.
  add(on_event(kMissionStartEvent),
      {std::string(kSetMissionValueKeyword) + " 0 0",
       words(kDefineTerrainWord, n(kPondTerrain) + " " + n(kPondKind) + " 0 0 \"pond\""),
       words(kDefineTerrainWord, n(kEntranceTerrain) + " 0 0 0 \"gate\""),
       words(kDefineTerrainWord, n(kExitTerrain) + " 0 0 0 \"arch\"")});
  // The mines of the first round: decorations of the second kind.
  add(on_event(kTurnStartEvent, 1),
      {words(kDecorateWord, cell(kMinesCorner) + " " + cell(kMinesSize) + " 0 0")});
  // Each firing of the special order's event adds 1 to this mission value, which leaves a count
  // that can be read after the orders.
  add(on_event(kSpecialOrderEvent), {std::string(kAddMissionValueKeyword) + " " + n(kSpecialEventsIndex) + " 1"});
  return script_file(s);
}

MissionLayout types_mission() {
  MissionLayout m = plain_mission(kTypesMissionName);
  // Player 0's units are placed before the computer side's, so they take the lower ids. With N
  // column attacks, the first four units are 0 to 3, the attackers start at 4, and the mortar's
  // target is 9 + N.
  const auto own = [&](uint8_t type, Cell at, uint8_t facing) { place(m, {kPlayer0, type, at.first, at.second, facing}); };
  own(kSeekerType, kTypesSeekerCell, kTowardNextColumn);
  own(kStalkerType, kPartnerCell, kTowardNextColumn);
  own(kMortarType, kTypesMortarCell, kTowardNextColumn);
  own(kMedicType, kMedicCell, kTowardNextColumn);
  for (const ColumnAttack& a : kColumnAttacks) own(a.type, {1, a.row}, kTowardNextColumn);
  own(kStalkerType, kStalkerCell, kTowardNextColumn);
  own(kRulesScoutType, kScoutCell, kTowardNextColumn);
  own(kHeraldType, kHeraldCell, kTowardNextColumn);
  own(kStalkerType, kSentryCell, kTowardNextColumn);
  own(kRiflemanType, kBaitCell, kTowardNextColumn);
  const auto theirs = [&](uint8_t type, Cell at) { place(m, {kComputerSide, type, at.first, at.second, kSouth, kHoldGround}); };
  theirs(kRiflemanType, kMortarTargetCell);
  // Each target stands in its attacker's row, at target_x, while the attacker stands in column 1
  // facing along the row. Targets keep the table's order, as the attackers do.
  for (const ColumnAttack& a : kColumnAttacks) theirs(a.target_type, {a.target_x, a.row});
  theirs(kRiflemanType, {3, kStalkerCell.second});
  theirs(kRiflemanType, kStrewnVictimCell);
  theirs(kRiflemanType, kRaiderCell);

  cell_at(m, {static_cast<uint8_t>(kTypesSeekerCell.first + 1), kTypesSeekerCell.second}).marker = kFlagTag;
  cell_at(m, {static_cast<uint8_t>(kTypesSeekerCell.first + 2), kTypesSeekerCell.second}).marker = kCounterTag;
  cell_at(m, kBaitCell).terrain = kCampTerrain;
  return m;
}

// Pairs each unit id with the class to patch into the file. The ids must match the order in which
// types_mission places its units.
std::vector<std::pair<size_t, uint8_t>> types_mission_classes() {
  std::vector<std::pair<size_t, uint8_t>> classes = {{kPartner, kPartnerClass}, {kSentry, kSentryClass}};
  // Attackers marked kTypesClass are left out and so keep the class that mission_file wrote.
  for (const ColumnAttack& a : kColumnAttacks)
    if (a.unit_class != kTypesClass) classes.emplace_back(a.id, a.unit_class);
  // Covers the ids from the mortar's target up to the one before the raider. This works because
  // the computer side's units are placed in one run with the raider last; the raider then gets its
  // own class.
  for (size_t id = kMortarTarget; id < kRaider; ++id) classes.emplace_back(id, kBystanderClass);
  classes.emplace_back(kRaider, kFusilierClass);
  return classes;
}

std::vector<uint8_t> types_mission_script() {
  std::vector<std::string> s = {"# the type rules' and transitions' mission"};
  const auto add = [&](const std::vector<std::string>& trigger, const std::vector<std::string>& commands) {
    for (const std::string& t : trigger) s.push_back(t);
    for (const std::string& c : commands) s.push_back(c);
  };
  // The terrain number defined here is the one types_mission puts under the bait's cell, so the
  // two have to stay in step.
  add(on_event(kMissionStartEvent),
      {std::string(kSetMissionValueKeyword) + " 0 0",
       words(kDefineTerrainWord, n(kCampTerrain) + " " + n(kCampKind) + " 0 0 \"camp\"")});
  // An overlay strewn on the cell (at its height): one cell wide and high,
  // two tries.
  add(on_event(kTurnStartEvent, 1),
      {words(kScatterWord, cell(kStrewnCell) + " " + n(kStrewnHeightSteps) + " 1 1 2")});
  return script_file(s);
}

MissionLayout misfire_mission() {
  MissionLayout m = plain_mission(kMisfireMissionName);
  // All grenadiers come first, then all riflemen, so with N rows grenadier k faces unit N + k in
  // the same row, with column 2 between them.
  for (uint8_t row : kGrenadierRows) place(m, {kPlayer0, kGrenadierType, 1, row, kTowardNextColumn});
  for (uint8_t row : kGrenadierRows) place(m, {kComputerSide, kRiflemanType, 3, row, kSouth, kHoldGround});
  return m;
}

std::vector<std::pair<size_t, uint8_t>> misfire_mission_classes() {
  std::vector<std::pair<size_t, uint8_t>> classes;
  // kFirstBystander has to be the number of grenadiers, since the riflemen's ids start right after
  // theirs.
  for (size_t k = 0; k < std::size(kGrenadierRows); ++k) classes.emplace_back(kFirstBystander + k, kBystanderClass);
  return classes;
}

MissionLayout areas_mission() {
  MissionLayout m = plain_mission(kAreasMissionName);
  // Attackers are placed first so that a slot's index is also its attacker's id;
  // areas_mission_classes relies on this.
  for (const AreaSlot& slot : kAreaSlots)
    place(m, {kPlayer0, kSeekerType, slot.attacker.first, slot.attacker.second, kTowardNextColumn});
  // Four units follow for each slot, slot by slot. With 3 slots, slot 1's units would have the ids
  // 7 to 10, and area_unit has to agree with this order.
  for (size_t k = 0; k < std::size(kAreaSlots); ++k)
    for (AreaUnit which : {kAreaTarget, kBesideTarget, kBesideBombard, kBehindTarget}) {
      const Cell at = area_cell(k, which);
      place(m, {kComputerSide, kRiflemanType, at.first, at.second, kSouth, kHoldGround});
    }
  return m;
}

std::vector<std::pair<size_t, uint8_t>> areas_mission_classes() {
  std::vector<std::pair<size_t, uint8_t>> classes;
  for (size_t k = 0; k < std::size(kAreaSlots); ++k) classes.emplace_back(k, kAreaSlots[k].unit_class);
  // The upper bound asks for the slot after the last one, whose first unit would come just past
  // the end, so the loop covers all units but the attackers.
  for (size_t id = area_unit(0, kAreaTarget); id < area_unit(std::size(kAreaSlots), kAreaTarget); ++id)
    classes.emplace_back(id, kBystanderClass);
  return classes;
}

void add_rules_missions(Files& files) {
  // A mission and its script share one base name, the same name plain_mission stores in the
  // record's script field.
  files[std::string("Maps/") + kSpecialMissionName + kMissionExtension] =
      mission_file_with(special_mission(), special_mission_objects());
  files[std::string("Maps/") + kSpecialMissionName + kScriptExtension] = special_mission_script();
  files[std::string("Maps/") + kTypesMissionName + kMissionExtension] =
      mission_file_with(types_mission(), {}, types_mission_classes());
  files[std::string("Maps/") + kTypesMissionName + kScriptExtension] = types_mission_script();
  files[std::string("Maps/") + kMisfireMissionName + kMissionExtension] =
      mission_file_with(misfire_mission(), {}, misfire_mission_classes());
  // Without a round, the trigger is a single line, so its first element is the whole of it.
  files[std::string("Maps/") + kMisfireMissionName + kScriptExtension] =
      script_file({"# the malfunctions' mission", on_event(kMissionStartEvent)[0],
                   std::string(kSetMissionValueKeyword) + " 0 0"});
  files[std::string("Maps/") + kAreasMissionName + kMissionExtension] =
      mission_file_with(areas_mission(), {}, areas_mission_classes());
  files[std::string("Maps/") + kAreasMissionName + kScriptExtension] =
      script_file({"# the attack areas' mission", on_event(kMissionStartEvent)[0],
                   std::string(kSetMissionValueKeyword) + " 0 0"});
}

}  // namespace game::synthetic
