// The computer side's mission: a unit of every behaviour and the cells and
// units their goals look for.
#include "synthetic_computer_player.h"

#include <string>

#include "exe/map/map.h"
#include "exe/units/units.h"
#include "synthetic_files.h"

namespace game::synthetic {

namespace {

constexpr uint8_t kFacingNorth = 0, kFacingSouth = 2;
constexpr uint8_t kOwner0 = 0, kComputerOwner = exe::kNoOwner;
constexpr uint8_t kRiflemanType = 0, kTankType = 1, kHowitzerType = 2;

// The events the script runs for: the mission's start (A = 6), a new
// round's (A = 5, B = the round) and the end of a player's turn (A = 1, C =
// the player).
constexpr int kMissionStartEvent = 6, kRoundStartEvent = 5, kTurnEndEvent = 1;

// The int parameter widens the uint8_t constants, so they come out as decimal digits: kTimedType
// gives "31", not a character.
std::string number_text(int v) { return std::to_string(v); }

}  // namespace

// Reworks the first mission's layout in place: the old occupants go first, then markers and units
// are set, and the occupants are written from the finished list. The tests call it too, to find
// unit records and cells in the saved games, so it must give the same layout at each call.
MissionLayout computer_player_mission() {
  MissionLayout m = first_mission();
  m.record.script = kComputerMissionName;
  m.record.next_mission = "";
  m.record.preview_camera = 0;
  // Cells lie row by row: with a row length of 16, (12, 6) is index 6 * 16 + 12 = 108. at() throws
  // past the end of the map, but an x outside its row lands silently in a neighbouring row.
  const auto cell = [&m](int x, int y) -> MapCellFields& {
    return m.cells.at(static_cast<size_t>(y * m.record.row_length + x));
  };
  // Must run while m.units still holds the first mission's units; after the list is replaced their
  // ids would stay behind in cells where none of the new units stands.
  for (const UnitPlacement& u : m.units) cell(u.x, u.y).occupant = exe::kNoUnitId;
  // No site: the computer side's goals are its units, markers and
  // decorations.
  cell(m.site.first, m.site.second).marker = 0;
  cell(kGoalMarkerCell.first, kGoalMarkerCell.second).marker = kGoalMarker;
  cell(kSupplyCell.first, kSupplyCell.second).marker = kSupplyMarker;
  for (const auto& [x, y] : kRemovableCells) cell(x, y).marker = kRemovableMarker;

  // What value means depends on the behaviour: turns to wait, an alert distance, a group or a
  // marker; alternate_value is the same for the alternate. Player 0's units leave behaviour at 0.
  const auto unit = [](uint8_t owner, uint8_t type, std::pair<uint8_t, uint8_t> at, uint8_t behaviour = 0,
                       uint8_t value = 0, uint8_t group = 0, uint8_t alternate = kSameBehaviour,
                       uint8_t alternate_value = 0) {
    UnitPlacement u{owner, type, at.first, at.second, owner == kOwner0 ? kFacingNorth : kFacingSouth, behaviour, value};
    u.group = group, u.alternate = alternate, u.alternate_value = alternate_value;
    return u;
  };
  // A unit's place in this list is its id and must match its constant in cp. These are ids 0 to
  // 17, so the first gun pit pushed below gets 18; a unit inserted here would shift all the later
  // ones.
  m.units = {
      unit(kOwner0, kTankType, cp::kCells[cp::kTank]),
      unit(kOwner0, kHowitzerType, cp::kCells[cp::kHowitzer]),
      unit(kOwner0, kRiflemanType, cp::kCells[cp::kLookout], 0, 0, kLookoutGroup),
      unit(kOwner0, kRiflemanType, cp::kCells[cp::kRifleman]),
      unit(kOwner0, kTankType, cp::kCells[cp::kHuntedTank], 0, 0, kHuntedGroup),
      unit(kOwner0, kRunnerType, cp::kCells[cp::kRunner]),
      unit(kOwner0, kRunnerType, cp::kCells[cp::kSecondRunner]),
      unit(kComputerOwner, kRiflemanType, cp::kCells[cp::kAdvancer], kGeneralBehaviour),
      unit(kComputerOwner, kTankType, cp::kCells[cp::kUnderFire], kGeneralBehaviour),
      unit(kComputerOwner, kScoutType, cp::kCells[cp::kWounded], kGeneralBehaviour),
      unit(kComputerOwner, kTankType, cp::kCells[cp::kFarTank], kGeneralBehaviour),
      unit(kComputerOwner, kSupplyType, cp::kCells[cp::kSupply], kIdleBehaviour),
      unit(kComputerOwner, kHowitzerType, cp::kCells[cp::kWaiter], kWaitBehaviour, kWaitTurns, kWaiterGroup,
           kTableABehaviour),
      unit(kComputerOwner, kRiflemanType, cp::kCells[cp::kAmbusher], kAmbushBehaviour, kAlertDistance, kAmbushGroup,
           kGeneralBehaviour),
      unit(kComputerOwner, kTankType, cp::kCells[cp::kSleeper], kWaitBehaviour, kSleeperWait, kAmbushGroup,
           kTableCBehaviour, kLookoutGroup),
      unit(kComputerOwner, kRiflemanType, cp::kCells[cp::kQuietAmbusher], kAmbushBehaviour, 1, kQuietGroup),
      unit(kComputerOwner, kTankType, cp::kCells[cp::kHunter], kGroupBehaviour, kHuntedGroup, kHunterGroup,
           kTableFBehaviour),
      unit(kComputerOwner, kRiflemanType, cp::kCells[cp::kLostHunter], kGroupBehaviour, kNoSuchGroup,
           kLostHunterGroup, kTableBBehaviour, kGoalMarker),
  };
  for (size_t k = 0; k < cp::kGunPits; ++k) {
    const uint8_t b = cp::kGunPitBehaviours[k];
    // The marker for table B, the lookout's group for table C and the group behaviour, 0 for the
    // rest. The lookout outlives the rounds played, so the pit hunting its group never finds that
    // group gone.
    const uint8_t value = b == kTableBBehaviour ? kGoalMarker : b == kTableCBehaviour ? kLookoutGroup
                          : b == kGroupBehaviour                                    ? kLookoutGroup
                                                                                    : 0;
    m.units.push_back(unit(kComputerOwner, kGunPitType, cp::kCells[cp::kFirstGunPit + k], b, value));
  }
  // Centred on (14, 8), it covers columns 13 to 15 and rows 7 to 9, which leaves the supply unit's
  // cell (12, 6) free, touching its corner.
  m.units.push_back(unit(kComputerOwner, kWalkerType, cp::kCells[cp::kWalker], kTableBBehaviour, kSupplyMarker));
  m.units.push_back(unit(kComputerOwner, kJumperType, cp::kCells[cp::kJumper], kTableFBehaviour));
  m.units.push_back(unit(kComputerOwner, kHowitzerType, cp::kCells[cp::kHolder], kHoldBehaviour));

  // Runs once the list is complete, as the index is the id stored. Where two units overlapped, the
  // later id would replace the earlier.
  for (size_t id = 0; id < m.units.size(); ++id) {
    const UnitPlacement& u = m.units[id];
    const int reach = u.type == kWalkerType ? 1 : 0;  // the walker stands on nine cells
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) cell(u.x + dx, u.y + dy).occupant = static_cast<uint16_t>(id);
  }
  return m;
}

std::vector<uint8_t> computer_player_mission_script() {
  const std::string round = ">" + std::string(kEventEqualsKeyword) + " _A " + number_text(kRoundStartEvent);
  // Both ends of the range are the same round, so in_round(3) holds in round 3 alone.
  const auto in_round = [](int r) { return "&" + std::string(kTurnInRangeKeyword) + " " + number_text(r) + " " + number_text(r); };
  // The type is defined at the mission's start because round 1's block already creates a unit of
  // it. The test on _C keeps the result to player 0's turn end, in round 2 + 1 = 3, after the
  // computer side has played twice.
  return script_file({
      "# the computer side's mission",
      "# the mission start: no result yet; the timed unit's type",
      ">" + std::string(kEventEqualsKeyword) + " _A " + number_text(kMissionStartEvent),
      std::string(kSetMissionValueKeyword) + " 0 0",
      std::string(kUnitTypeKeyword) + " " + number_text(kTimedType) + " 0 0 " + number_text(kTimedCountdown) +
          " 0 0 0 0 1 2 0 0 1 \"Mine\" \"rifle.3do\" \"E\"",
      "# round 1: the timed unit placed beside player 0's rifleman in the north-west",
      round,
      in_round(1),
      std::string(kCreateUnitKeyword) + " " + number_text(kTimedOwner) + " " + number_text(kTimedType) + " 0 0 " + number_text(kTimedCell.first) +
          " " + number_text(kTimedCell.second) + " 0",
      "# the end of player 0's turn in the last round: its result, which ends the mission",
      ">" + std::string(kEventEqualsKeyword) + " _A " + number_text(kTurnEndEvent),
      "&" + std::string(kEventEqualsKeyword) + " _C 0",
      in_round(kComputerTurns + 1),
      std::string(kSetMissionValueKeyword) + " 0 " + number_text(kPlayerResult),
  });
}

// Call it before the files are written to the game's folder. Both paths share the stem that the
// record's script field names, and an entry already under either path is replaced.
void add_computer_player_mission(Files& files) {
  const std::string mission = std::string("Maps/") + kComputerMissionName;
  files[mission + kMissionExtension] = mission_file(computer_player_mission());
  files[mission + kScriptExtension] = computer_player_mission_script();
}

}  // namespace game::synthetic
