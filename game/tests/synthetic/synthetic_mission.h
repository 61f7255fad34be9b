// The synthetic game's campaign: two small missions in the formats the
// mission lifecycle reads, and the texts of the executable that name them.
//
// A mission file is one mission block, as StartMission reads it: the
// 864-byte mission record, the map cells (rows x cells in a row, 23 bytes
// each), the unit table (200 unit records of 91 bytes) and the object
// tables (the scene module block, scene objects 0..149, cell objects
// 0..2499). The record names the mission script (a script file of the
// mission directory), the engine set (the scenery folder of Objects\) and
// the object set (with the engine set, the name of the optional object file).
//
// The folder, as the game sees it:
//   Maps\      C1.mis and C2.mis, the mission files, CMap.mis the
//              campaign map; C1.scr, C2.scr and CMap.scr, their scripts
//   Objects\syn\  the engine set both missions name (below)
// The game keeps a mission by its bare name ("C1", as the executable's
// start-mission names and a mission record's next mission give it, and as
// --mission= takes it); LoadMission's format adds ".mis". The record names
// its script by a bare name too, to which StartMission's format adds
// ".scr": each mission's script has the mission's name. (That format also
// serves MissionFileExists, which so finds a mission by its script.)
//
// The first mission, C1.mis (16 x 16 cells, x to the right, y down):
//   - terrain: rows 0..3 grass (terrain 0), rows 4..11 the plain with a
//     ridge of rough ground (terrain 3) across x = 7..8, rows 12..15 grass;
//     the ground rises by one height step every four rows;
//   - player 0's deployment zone: cells (1..4, 12..14), marker 1 (player
//     p deploys on marker p + 1; in the deployment round the game shows the
//     current player's zone as cell class 70 + player);
//   - the mission site: cell (12, 3), marker 80, a site no side holds yet
//     (a player's unit that enters it takes it);
//   - player 0's units: ids 0..2 at (2, 13), (3, 13) and (4, 13), the three
//     unit types 0, 1 and 2, facing north (direction 0);
//   - the computer side's units (owner 255): ids 3 and 4 at (11, 3) and
//     (13, 3), either side of the site, types 0 and 1, facing south, the
//     rifleman holding its ground (behaviour 3) and the tank advancing
//     toward player 0's units (behaviour 8), and id 5, type 0, at (6, 13),
//     within reach of player 0's howitzer.
// Its script sets mission value 5 to 1 and clears player 0's result (value 0,
// which a mission before may have left) when the mission starts and, at the
// start of the first turn, mission value 6 to 7 and the mission message 42;
// at the start of round 2 mission value 7 to 23, and at the start of round 3
// it gives player 0 a result, which ends the mission.
// The second mission, C2.mis, is the same map with the site at (3, 3); the
// first names it as the next mission, and it names the campaign's end
// (below). Their records give their entries 1
// and 2 in the between-mission screen's choice list. As its result is
// given, the second mission's script also sets mission value 11, the
// player's counter reward (kCounterReward), which opens the result screen
// on its picture page.
//
// The campaign map, CMap.mis: the mission the between-mission screen's map
// page loads (the executable names it), 24 x 24 plain cells without units
// whose markers carry the choice list's regions: 1 at (12, 20), 51 at
// (18, 17), 10 at (20, 22) (entry 1 lights these three) and 52 at (14, 22)
// (entry 2 lights it and region 1). Region 51 names the first mission and
// lies by the point the map page's camera looks at, region 52 the second. Its
// script has no events.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"

namespace game::synthetic {

// ---- one builder per part of a mission file ----

// The mission record's fields, in the record's order.
struct MissionRecordFields {
  std::string next_mission;               // the mission that follows; "" ends the campaign
  std::string script;                     // the mission script's name (mission directory)
  std::array<int32_t, 4> player_balances{};
  int32_t session_value_a = 0;
  int32_t session_value_b = 0;
  uint8_t mission_type = 2;               // 1 skips the deployment round
  // The mission's entry (1..79) in the between-mission screen's choice list:
  // its regions light up on the campaign map, and its camera over the map.
  uint8_t preview_camera = 0;
  int32_t camera_distance = 19200;
  std::string object_set;                 // at most 260 characters
  std::string engine_set;                 // at most 3 characters (the engine's scenery field)
  int32_t rows = 0;                       // the extent in y
  int32_t row_length = 0;                 // the cells in a row, the extent in x
  uint8_t record_flag = 97;
};
// The 864 bytes of the record; texts longer than their fields are cut.
std::vector<uint8_t> mission_record_bytes(const MissionRecordFields& record);

// One map cell's fields.
struct MapCellFields {
  uint8_t cell_class = 1;       // 1 plain (the classes are the game's marks of a round)
  int32_t height = 0;           // world units
  uint16_t ground_object = 0;   // the cell-object id of the cell's ground
  uint16_t occupant = 0xffff;   // the unit on it
  uint8_t x = 0, y = 0;
  uint8_t marker = 0;           // 1..4: a deployment zone; 80..89: a site
  uint8_t terrain = 0;          // 0..10 into the terrain table
};
// The 23 bytes of a cell: no decoration, overlay or feature.
std::vector<uint8_t> map_cell_bytes(const MapCellFields& cell);

inline constexpr uint8_t kSameBehaviour = 0xff;
// A unit of the mission as the map editor places it.
struct UnitPlacement {
  uint8_t owner;   // player 0..3, or 255 the computer side
  uint8_t type;    // unit type of the unit definitions
  uint8_t x, y;
  uint8_t facing;  // direction 0..7
  // The computer side's behaviour (0..10, the behaviour table's index) and
  // its parameter.
  uint8_t behaviour = 0;
  uint8_t behaviour_value = 0;
  // The order flag of a healing skill the unit holds: 1 heals one hit
  // point, 3 three; 0 none.
  uint8_t healing_skill = 0;
  // The unit's group, which scripts and the computer side's behaviours
  // name (0: the group every unit is in unless its mission says otherwise).
  uint8_t group = 0;
  // The alternate behaviour and its parameter, which the unit takes when
  // its wait is over, it is alerted or the group it hunts is gone;
  // kSameBehaviour: its own behaviour and parameter.
  uint8_t alternate = kSameBehaviour;
  uint8_t alternate_value = 0;
  // The posture order flag the unit holds (1 flag 3, 2 flag 4; 0 none),
  // which gives it as many bonus moves a round.
  uint8_t posture = 0;
  // The roster value, whose texts name the unit's sounds (0: none).
  uint8_t sound_value = 0;
};
// The 91 bytes of unit `id`: its name, hit points and class from the unit
// type as the synthetic unit definitions give them, its place and owner;
// the derived values are left for the load to compute.
std::vector<uint8_t> unit_record_bytes(uint16_t id, const UnitPlacement& unit);

// The object tables of a map of rows x row_length cells: one ground object
// per cell (cell-object id y x row_length + x, under the cell's middle at
// its height), no scene or file objects.
std::vector<uint8_t> object_tables_bytes(int32_t rows, int32_t row_length, const std::vector<int32_t>& heights);

// ---- the campaign's missions ----

// A scene object the mission file places: an engine resource (untagged) at
// a world position, turned by its heading (the third of its angles).
struct SceneObjectPlacement {
  std::string resource;
  int32_t x, y, z;
  uint16_t heading = 0;
};

struct MissionLayout {
  MissionRecordFields record;
  std::vector<MapCellFields> cells;  // rows x row_length, row by row
  std::vector<UnitPlacement> units;  // ids 0, 1, ... in this order
  std::pair<uint8_t, uint8_t> site;
  std::vector<SceneObjectPlacement> scene_objects = {};  // none but where a mission says
};
// The first and second mission and the campaign map, as the comment above
// describes them.
MissionLayout first_mission();
MissionLayout second_mission();
MissionLayout campaign_map();
// The mission the campaign map's region 1 flies over before the roster
// page opens, F1.mis: the second mission's map under a name of its own,
// whose script describes the camera's flight as the mission starts (the
// look-at point and the eye positions below, in world units: the script
// gives them a sixteenth of that; the first straight below the second);
// the picture shown before the flight.
MissionLayout flyover_mission();
std::vector<uint8_t> flyover_mission_script();
inline constexpr char kFlyoverMissionName[] = "F1";
inline constexpr char kFlyoverPictureFile[] = "Flyover.bmp";
struct WorldPoint {
  int32_t x, y, z;
};
inline constexpr WorldPoint kFlightLookAt{25600, 25600, 0};
inline constexpr WorldPoint kFlightPoints[] = {
    {6400, 6400, 4800}, {6400, 6400, 16000}, {22400, 6400, 16000}, {22400, 22400, 14400}};
// The mission the second one names as the next: the campaign's end. Its
// record's option byte B (its entry in the choice list) is 180, which opens
// the between-mission screen on the ending page; the second mission's map
// under a name of its own, whose script has no events.
MissionLayout ending_mission();
inline constexpr char kEndingMissionName[] = "Fin";
inline constexpr uint8_t kEndingMissionEntry = 180;
// A mission for a game of several players at one computer, Duel.mis: the
// first mission's map with player 1's deployment zone (marker 2) at
// (11..14, 12..14) and two of its units there, a rifleman at (12, 13) and
// a tank at (13, 13), facing north, besides player 0's three units and the
// computer side's three. Its kind (3) lists it on the set-up page only
// for a game of several sides; its balance is shared among the players
// when the game begins, and the units a player recruits for it start at
// level kDuelRecruitLevel (its session value A). Its script marks the
// mission's start and the first turn as the campaign's do, counts the
// turns of the first round by their player (mission value 9 + player :=
// the round) and at the start of round kDuelLastRound gives player 0 its
// result.
MissionLayout duel_mission();
std::vector<uint8_t> duel_mission_script();
inline constexpr char kDuelMissionName[] = "Duel";
inline constexpr uint8_t kDuelMissionKind = 3;
inline constexpr int32_t kDuelRecruitLevel = 6;
inline constexpr int32_t kDuelBalance = 3000;
inline constexpr int32_t kTurnCountIndex = 9;  // mission value 9 + p: player p's ended turns
// A mission for a game of two players at one computer that is not one of
// several sides, Arena.mis (named to come first in the set-up page's list):
// the mission of several sides' map and units under a name of its own, of
// kind 2, with its two sites held by player 0: the map's site (first kind,
// marker 81) and a second one of the second kind (marker 86) at
// kSecondKindSite. Player 0 thus holds all the sites of both kinds, player
// 1 none. Its script is the one-player mission's: no event of it ends such a
// game, whose end the players' goals decide.
MissionLayout arena_mission();
inline constexpr char kArenaMissionName[] = "Arena";
inline constexpr uint8_t kArenaMissionKind = 2;
inline constexpr std::pair<uint8_t, uint8_t> kSecondKindSite{20, 5};
inline constexpr uint8_t kFirstKindHeldBy0 = 81, kSecondKindHeldBy0 = 86;
// The Arena with player 1's two units at kArenaLossCells[0] and [1], on
// either side of the untagged cell kArenaStruckCell, and a third of its at
// kArenaLossCells[2]; its script (the Arena's) strikes that cell as round
// 1 starts, after the start counts are taken: the unit-loss scene takes the
// first unit on either side of it along x, so player 1 has lost two of its
// three units, more than a loss goal asks, and still has one. A player 0
// whose goals are that loss and a site it holds reaches both.
MissionLayout arena_losses_mission();
std::vector<uint8_t> arena_losses_script();
inline constexpr std::pair<uint8_t, uint8_t> kArenaLossCells[] = {{11, 13}, {13, 13}, {12, 14}};
inline constexpr std::pair<uint8_t, uint8_t> kArenaStruckCell{12, 13};
// A mission for one player at one computer, Solo.mis: the first mission's
// map and units under a name of its own, of kind 1, which the set-up page
// lists only for a game of one player at one computer; a player without a
// roster has nothing to deploy and starts it at round 1.
MissionLayout solo_mission();
inline constexpr char kSoloMissionName[] = "Solo";
inline constexpr uint8_t kSoloMissionKind = 1;
// The first mission set for the orders a player gives from the panel:
// player 0's tank (unit 1) faces the cell ahead of it toward row 0, whose
// tag is a pick-up that the special order takes: the one that raises
// mission value 10 by 50 (the synthetic image's tag table gives tags 11 to
// 70 the special order's effects in turn, so tag 13 its third).
MissionLayout orders_mission();
inline constexpr std::pair<uint8_t, uint8_t> kPickUpCell{3, 12};
inline constexpr uint8_t kPickUpTag = 13;
inline constexpr int32_t kPickUpValueIndex = 10;
inline constexpr int32_t kPickUpValue = 50;
// The facings toward the next column (x + 1) and toward row 0 (y - 1).
inline constexpr uint8_t kTowardNextColumn = 3, kTowardRow0 = 2;
// The orders' mission with a mortar (unit type 3, whose attack strikes
// every unit within reach of the shell's cell, each losing exactly two hit
// points) in place of player 0's tank (unit 1 on (3, 13)), and player 0's
// rifleman beside it (unit 0 on (2, 13)) a healer of one hit point a
// time, facing it; the howitzer (unit 2 on (4, 13)) faces toward row 0,
// where a crate of the computer side stands on the next cell (unit 6 on
// (4, 12), unit type 30, one of the types a unit can push); the cell
// ahead of the healer's place toward row 0, (2, 12), is a site no side holds
// yet; player 0's walker (unit 7, a unit that covers its cell and the eight
// around it) stands on (8, 14), within the shell's reach of the scout.
MissionLayout area_orders_mission();
inline constexpr size_t kHealer = 0, kMortar = 1, kCrate = 6;
inline constexpr size_t kAreaWalker = 7;
inline constexpr std::pair<uint8_t, uint8_t> kAreaWalkerCell{8, 14};
inline constexpr uint8_t kMortarType = 3, kCrateType = 30;
inline constexpr std::pair<uint8_t, uint8_t> kCrateCell{4, 12}, kCaptureCell{2, 12};
// The orders' mission with player 0's tank (unit 1 on (3, 13)) facing
// the computer side's scout (unit 5 on (6, 13)) and the howitzer (unit 2)
// a cell south of its place, on (4, 14), out of the line between them. The
// cell between the tank and the scout, (4, 13), has the tag of a raised
// level that the special order lowers (tag 27: the tag table gives tags 27,
// 44 and 61 the special order's seventeenth effect, the unit sequence that
// toggles the level of the cell in front; an odd tag is a raised level).
MissionLayout reaction_mission();
inline constexpr std::pair<uint8_t, uint8_t> kLevelCell{4, 13};
inline constexpr uint8_t kRaisedLevelTag = 27;
// The first mission's map set for the walker's jump and the ready units'
// fire. Player 0: the walker (unit 0, unit type 4, a unit that covers its
// cell and the eight around it) on (10, 13); a tank (unit 1) on (5, 11)
// facing the next column; two marksmen (unit type 5, whose hits take
// exactly two hit points) on (8, 15) facing toward row 0 (unit 2) and on
// (4, 13) facing the next column (unit 3). The computer side: a rifleman
// holding its ground by the site (unit 4 on (11, 3)) and a runner (unit 5,
// unit type 6, four hit points) on (6, 13) that waits, which first moves
// toward the nearest unit of another side not ready to fire.
MissionLayout ready_line_mission();
inline constexpr uint8_t kWalkerType = 4, kMarksmanType = 5, kRunnerType = 6;
inline constexpr size_t kWalker = 0;
inline constexpr std::pair<uint8_t, uint8_t> kWalkerCell{10, 13};
// The attack classes' road: the first mission with player 0's tank (unit 1
// on (3, 13)) in place of the first of four attackers, each of an attack
// class of its own, on (3, 13), (3, 12), (3, 11) and (2, 12), each three
// cells from a rifleman of the computer side (the first's the scout on
// (6, 13)); the howitzer (unit 2 on (4, 13)) faces toward row 0 with the
// computer side's crate on the next cell, which its push carries to
// kBlastCell; beside that cell stand a rifleman and a bunker of the
// computer side, no other unit.
MissionLayout attack_classes_mission();
inline constexpr uint8_t kAttackerTypes[] = {9, 10, 11, 12};
inline constexpr uint8_t kAttackClasses[] = {16, 17, 18, 19};
inline constexpr uint8_t kBunkerType = 13;
inline constexpr int32_t kBunkerHitPoints = 200;
inline constexpr size_t kFirstAttacker = 1;  // then kAttackerIds[1..3]
inline constexpr size_t kAttackerIds[] = {1, 6, 7, 8}, kTargetIds[] = {5, 9, 10, 11};
inline constexpr size_t kBlastCrate = 12, kBlastRifleman = 13, kBunker = 14;
inline constexpr std::pair<uint8_t, uint8_t> kAttackerCells[] = {{3, 13}, {3, 12}, {3, 11}, {2, 12}};
inline constexpr std::pair<uint8_t, uint8_t> kBlastCell{4, 9}, kBlastRiflemanCell{4, 8}, kBunkerCell{5, 9};
// The engine's road (synthetic_models.h): the first mission's map and units
// under a name of its own, with the road's models standing as scene
// objects around player 0's units; its script is the first mission's.
MissionLayout engine_road_mission();
inline constexpr char kEngineRoadMission[] = "en_models";
// Where the tower stands that blocks the first round's chase view of player
// 0's first unit (in cells).
inline constexpr std::pair<double, double> kBlockingTowerCell{6.54, 14.29};
// The whole mission file of a layout.
std::vector<uint8_t> mission_file(const MissionLayout& mission);
// The mission scripts.
std::vector<uint8_t> first_mission_script();
// The same with player 0's result at the start of round `last_round`.
std::vector<uint8_t> first_mission_script(int32_t last_round);
std::vector<uint8_t> scripts_road_mission_script();
// The first mission's script that also selects player 0's next unit after
// each of its attacks and as round 2 starts (the selection's road).
std::vector<uint8_t> selection_road_mission_script();
// The Solo mission's script that also opens the scripts' road's message
// file's grey entry, in box style kRoadDimmedStyle, after each of player
// 0's moves.
std::vector<uint8_t> solo_message_mission_script();
std::vector<uint8_t> second_mission_script();
std::vector<uint8_t> campaign_map_script();

// What the scripts do, for the tests of the run.
// Mission values 0..4 are the sides' results (any of them non-zero ends the
// mission at the next turn); the scripts mark their events in others.
inline constexpr int32_t kStartValueIndex = 5;  // mission value set when the mission starts
inline constexpr int32_t kStartValue = 1;
inline constexpr int32_t kFirstTurnValueIndex = 6;  // mission value set at the first turn's start
inline constexpr int32_t kFirstTurnValue = 7;
inline constexpr int32_t kFirstTurnMessage = 42;    // the mission message of the first turn
inline constexpr int32_t kSecondRoundValueIndex = 7;  // mission value set at the second round's start
inline constexpr int32_t kSecondRoundValue = 23;
// The round whose start gives player 0 its result (mission value 0), which
// ends the mission there, before anybody's turn of that round.
inline constexpr int32_t kLastRound = 3;
// The same for the mission of several sides, whose players' turns are
// played one after the other: it ends at round 2's start.
inline constexpr int32_t kDuelLastRound = 2;
inline constexpr int32_t kPlayerResult = 1;
// The second mission's counter reward: mission value 11 at its win.
inline constexpr int32_t kCounterRewardIndex = 11;
inline constexpr int32_t kCounterReward = 2;

// The script keywords the mission scripts use.
inline constexpr char kSetMissionValueKeyword[] = "SETMISSIONVALUE";
inline constexpr char kMissionMessageKeyword[] = "MISSIONMESSAGE";
inline constexpr char kEventEqualsKeyword[] = "EVENTISEQUALTO";
// Where the executable keeps that condition's keyword; the session screen's
// page script tests its selector with it too, so the start-up's texts plant
// it.
inline constexpr uint32_t kEventEqualsCondition = 0x4c58c0u;
inline constexpr char kTurnInRangeKeyword[] = "TURNCOUNTERINRANGE";
inline constexpr char kAddMissionValueKeyword[] = "ADDMISSIONVALUE";
inline constexpr char kCreateUnitKeyword[] = "CREATEUNIT";

// The scripts' road: statements of the mission scripts that run only once
// mission value kRoadGateIndex holds kRoadGate, which only the first
// mission's script of that road (scripts_road_mission_script, in place of
// the first mission's) sets as the mission starts, so the missions play as
// above without it. At the
// start of round 1 they work the script variables, query and change map
// cells and units, destroy two of the computer side's units and choose the
// music; every condition that holds adds its bit to mission value
// kRoadTakenIndex, every one that does not to kRoadMissedIndex (which so
// stays 0), and the events of player 0's turns, moves and attacks count in
// kRoadEventsIndex (kRoadTurnEvent, kRoadMoveEvent, kRoadAttackEvent each).
inline constexpr int32_t kRoadGateIndex = 8;
inline constexpr int32_t kRoadGate = 0x5c3a;
inline constexpr int32_t kRoadTakenIndex = 9;
inline constexpr int32_t kRoadMissedIndex = 10;
inline constexpr int32_t kRoadEventsIndex = 11;
inline constexpr int32_t kRoadTurnEvent = 0x1, kRoadMoveEvent = 0x100, kRoadAttackEvent = 0x10000;
// The closing of the road's message runs into a command word the game does
// not know (kRoadUnknownCommand), which ends that run of the script: the
// count after it (kRoadStoppedEvent) is never added.
inline constexpr int32_t kRoadStoppedEvent = 0x1000;
inline constexpr char kRoadUnknownCommand[] = "SETNOTHING";
// The bits of the conditions that hold, each a family's.
// The first 17 bits are the road's first part's, the rest its second's.
inline constexpr int32_t kRoadTakenBits = 0x1ffffff;
// The changes of round 1's start: cell (15, 0) takes terrain kRoadTerrain,
// cell (15, 1) tag kRoadTag, cell (15, 2) kRoadHeightSteps height steps. The
// unit-loss scene strikes the first unit on either side of its cell along
// one axis, which the cell's tag's lowest bit chooses (odd: along x) and
// which the scene flips: from the untagged cell (9, 3) it strikes along x
// the computer side's rifleman (11, 3); from (13, 1), tagged kRoadStrikeTag
// and struck as the tagged cells are, along y its tank, which the block of
// cells around (14, 4) has carried one cell south to (13, 4) before. Two
// tanks the script makes for the computer side (ids 6 and 7, at (3, 6) and
// (3, 9)) fall to the scene that strikes the cells around (4, 6) and to the
// strike north from (3, 11). The music list becomes tracks 3 and 2.
inline constexpr uint8_t kRoadTerrain = 4;
inline constexpr uint8_t kRoadTag = 33;
inline constexpr int32_t kRoadHeightSteps = 3;
inline constexpr uint8_t kRoadStrikeTag = 41;
inline constexpr std::pair<uint8_t, uint8_t> kRoadTerrainCell{15, 0}, kRoadTagCell{15, 1}, kRoadHeightCell{15, 2};
inline constexpr std::pair<uint8_t, uint8_t> kRoadStrikeCell{9, 3}, kRoadTaggedStrikeCell{13, 1};
// The road's second part, after the first's losses: a jump over a
// statement to a label; the definitions (terrain record 10, order record 20
// defined and then refused, text set 100 of six texts and then of two, the
// mission record's first text); option word 10 (2, then 4 refused), the
// event word cleared, sound volume 96 set (120 refused), the menu area and
// menu item 29 (defined once), event message slot 4 queued; unit type 31
// defined with the kind that the second cell-unit test takes and one of it
// made on kRoadKindCell; two tanks of the computer side's, one of group 7
// on kRoadGroupCell that the group commands change and one of group 8 on
// kRoadControlCell that they leave; a rifleman of player 0's of group 9, a
// starting unit, made on (1, 8) and destroyed by the scene around (2, 8),
// which gives player 0 a loss; the queries of a cell's height and of units
// in rectangles and groups, each tested; and the tag kRoadMovedTag moved
// from kRoadMovedTagCell to a neighbour, where a unit with no side may
// emerge.
inline constexpr int32_t kRoadTerrainRecord = 10;
inline constexpr uint8_t kRoadTerrainValues[3] = {6, 3, 9};
inline constexpr char kRoadTerrainName[] = "marsh";
inline constexpr int32_t kRoadOrderRecord = 20;
inline constexpr uint8_t kRoadOrderValues[9] = {11, 1, 2, 3, 4, 5, 6, 7, 8};  // numbers 1..9
inline constexpr char kRoadOrderName[] = "guard", kRoadOrderLetter = 'G';
inline constexpr int32_t kRoadTextSet = 100;
inline constexpr char kRoadSetTexts[2][8] = {"north", "south"};
inline constexpr char kRoadMissionText[] = "road taken";
inline constexpr int32_t kRoadOptionWord10 = 2;
inline constexpr int32_t kRoadVolumeIndex = 96, kRoadVolume = 37;
// The menu area's four words, and menu item 29 (font, caption, x, y, the
// drawing option, colour numbers 1, 6, 9 and 0, alignment), defined once.
inline constexpr char kRoadMenuArea[] = "10 20 300 400";
inline constexpr int32_t kRoadMenuItem = 29;
inline constexpr char kRoadMenuItemValues[] = "2 17 40 50 3 1 6 9 0 1";
// Event message slot 4 queued: its name, box (x, y, width, height), an
// unused number, its letters K and L.
inline constexpr int32_t kRoadQueueSlot = 4;
inline constexpr char kRoadQueueValues[] = "30 40 200 100 7", kRoadQueueName[] = "brief";
inline constexpr uint8_t kRoadKindType = 31;
inline constexpr std::pair<uint8_t, uint8_t> kRoadKindCell{11, 9}, kRoadGroupCell{9, 9}, kRoadControlCell{9, 11};
inline constexpr uint8_t kRoadGroup = 7, kRoadControlGroup = 8;
inline constexpr uint8_t kRoadGroupFlags = 77;  // unit byte +85 (a placed unit draws 1..6)
inline constexpr uint8_t kRoadGroupBehaviour[4] = {4, 9, 3, 2};  // the group change's four numbers
inline constexpr std::pair<uint8_t, uint8_t> kRoadMovedTagCell{5, 5};
inline constexpr uint8_t kRoadMovedTag = 47;
// The road's event message: the attack of round 1 opens the message about
// player 0's first unit (its box, its entry K1 of the marked-up file
// kRoadMessageName in the language's folder of the event texts); when the
// player closes it the mission script runs for event kRoadMessageEvent,
// which sets mission value kRoadMessageIndex, and the message queued in
// slot kRoadQueueSlot opens, which the next click closes.
inline constexpr char kRoadMessageName[] = "Alert";
inline constexpr int32_t kRoadMessageBox[4] = {120, 300, 400, 100};  // x, y, width, height
inline constexpr char kRoadMessageKeys[] = "K1";
inline constexpr char kRoadMessageText[] = "Your first unit stands ready.@Hold the line.";
inline constexpr int32_t kRoadMessageEvent = 40;
inline constexpr int32_t kRoadMessageIndex = 3, kRoadMessageValue = 0x3e5;
// The box styles other roads show the same message in by the script's own
// command: the selection's road at round 2's start in the dialog's look,
// the Solo mission's after player 0's move in the dimmed one.
inline constexpr int32_t kRoadDialogStyle = 2, kRoadDimmedStyle = 3;
// The Solo mission's message is an entry of its own, the last of the road's
// file and left without its end mark: grey by its colour mark, with a tab
// and a mark of no meaning among its words.
inline constexpr char kRoadGreyMessageKeys[] = "K2";
inline constexpr char kRoadGreyMessageText[] = "{#1Grey words\tthat{Q run to the end";
// Where the event texts' files lie: the event texts' folder, the format
// that joins it, the language and the name, and the file of the road's
// message in the game folder.
inline constexpr char kEventFolder[] = "Msg";
inline constexpr char kEventFileJoin[] = "%s\\%s\\%s.txt";
inline constexpr char kRoadMessageFile[] = "Text/Msg/English/Alert.txt";
// The file of the message the road queues (kRoadQueueName, its entry KL),
// which opens when the first is closed.
inline constexpr char kRoadQueuedMessageFile[] = "Text/Msg/English/brief.txt";

// The effects' road: the script commands of the map's scenes, effects and
// camera that the effects' tests play, each by its entry in the dispatcher
// and its keyword (capitals filling its place in the executable, as the
// game's own do), which the executable's texts hold; and the one that tags
// a cell. (The scripts' road plays the lift and shift scene.)
inline constexpr ScriptWord kCellSoundWord{4, "CELLSND"}, kTagLossWord{5, "TAGLOSS"},
    kRecomputeVisibilityWord{6, "RECOMPUTEVIS"}, kSetEmitterWord{7, "SETEMITTER"}, kSequence9Word{8, "SCENENINE"},
    kFlightEntryWord{10, "CAMERAFLIGHTENTRY"}, kSequence7Word{12, "SCENESEVEN"}, kRoundLossWord{15, "ROUNDLOSS"},
    kCrowdLossWord{16, "CROWDLOSS"}, kSequence6Word{28, "SCENESIX"}, kSpreadTagWord{30, "SPREADTAG"},
    kRestoreCameraWord{46, "RESTORECAM"}, kCameraToObjectWord{49, "CAMTOOBJECT"}, kCameraToCellWord{50, "CAMTOCELL"},
    kCameraToCellAngleWord{51, "CAMTOCELLANG"}, kCameraSequenceWord{52, "CAMSEQUENCE"}, kMoveTagsWord{53, "MOVETAGS"},
    kMoveTagsLossWord{54, "MOVETAGSLOSS"}, kSequence2Word{57, "SCENETWO"},
    kSequence3Word{58, "PLAYSCENETHREE"}, kRemoveDecorationWord{59, "REMOVEDECO"}, kSequence4Word{61, "PLAYSCENEFOUR"},
    kDecorateWord{64, "DECORATE"}, kDropObjectsWord{65, "DROPOBJECTSAT"},
    kPlaceUnitWord{66, "PLACEUNIT"}, kSequence1Word{67, "PLAYSCENEONE"}, kSaveCameraWord{78, "SAVECAMERA"},
    kScatterWord{80, "SCATTERONMAP"}, kTagUnitWord{89, "TAGUNIT"};
inline constexpr ScriptWord kEffectsRoadWords[] = {
    kCellSoundWord,      kTagLossWord,          kRecomputeVisibilityWord, kSetEmitterWord,   kSequence9Word,
    kFlightEntryWord,    kSequence7Word,        kRoundLossWord,           kCrowdLossWord,    kSequence6Word,
    kSpreadTagWord,      kRestoreCameraWord,    kCameraToObjectWord,      kCameraToCellWord, kCameraToCellAngleWord,
    kCameraSequenceWord, kMoveTagsWord,         kMoveTagsLossWord,        kSequence2Word,    kSequence3Word,
    kRemoveDecorationWord, kSequence4Word,      kDecorateWord,            kDropObjectsWord,  kPlaceUnitWord,
    kSequence1Word,      kSaveCameraWord,       kScatterWord,             kTagUnitWord};
inline constexpr char kSetTagKeyword[] = "SETMARKER";
// The terrain definition (the scripts' road's, the rules' roads' too).
inline constexpr ScriptWord kDefineTerrainWord{73, "DEFINETERRAIN"};
// The scripts' road's block shift (entry 63) and option word 10's setter
// (85), which the effects' road plays too.
inline constexpr ScriptWord kShiftBlockWord{63, "SHIFTBLOCK"}, kOptionWord10Word{85, "OPT"};

// The two texts of a unit sound's file name that roster value 10 gives: the
// name is the sounds' folder, text B, text A, then the action's category
// and pick digits.
inline constexpr char kVeteranSoundA[] = "A", kVeteranSoundB[] = "Vet";

// The missions' names (their scripts' too) and files.
inline constexpr char kFirstMissionName[] = "C1";
inline constexpr char kSecondMissionName[] = "C2";
inline constexpr char kCampaignMapName[] = "CMap";
inline constexpr int32_t kCampaignMapSide = 24;
inline constexpr char kMissionExtension[] = ".mis";
inline constexpr char kScriptExtension[] = ".scr";
inline constexpr char kEngineSetName[] = "syn";
inline constexpr char kObjectSetName[] = "Plain";

// ---- the engine set ----
//
// Objects\syn\ holds what the engine reads when the mission starts it: the
// angle tables, the object data and the resource list naming its objects,
// the texture directory and the texture data. The ground and the units'
// models are the shapes of synthetic_models.h; every other resource is a
// minimal object (a radius and an empty command list: it draws nothing);
// the textures StartEngine makes resident are the effects' particles'
// texture, at the data file's end, and the one grey 256 x 256 texture the
// data file starts with, the models' textures VISN images after it.

// The engine's sine table: 2.14 fixed-point sines of 4096 angles a turn,
// and a quarter turn more for the cosines read from it (10240 bytes).
std::vector<uint8_t> sine_table_file();
// The angles (4096 a turn) of the tangents i / 1024, i = 0..1024 (2050 bytes).
std::vector<uint8_t> arctangent_table_file();
// The objects of the resources `names`, one after the other.
std::vector<uint8_t> engine_object_data_file(const std::vector<std::string>& names);
// The resource list: resource k is `names[k]`, object k of the object data
// of the same names.
std::vector<uint8_t> resource_list_file(const std::vector<std::string>& names);
// The "DBIN" texture directory: texture k is `names[k]`, each at offset 0
// of the texture data, one texture slot long, but the first (the effects'
// particles' texture), whose slot follows the models' images; then the
// models' textures (synthetic_models.h), each its image's offset and length.
std::vector<uint8_t> texture_directory_file(const std::vector<std::string>& names);
// One texture slot, 256 x 256 16-bit texels of one grey, then the models'
// texture images, then the particles' slot.
std::vector<uint8_t> texture_data_file();
// The particles' texture: cells of 32 x 32 texels, eight a row, whose row a
// particle's column byte chooses and whose column its row byte (the sprite
// takes the row byte for its horizontal texture coordinate); each row of
// cells is one colour (5-6-5). The engines add a particle's colour to what
// lies under it; these colours have no green, so that a particle over the
// ground keeps the ground's green and raises its red (columns 0, 3), its
// blue (1, 4) or both (2, 5, 6, 7), which no model's or texture's colour
// over the ground does.
inline constexpr int32_t kParticleCells = 8;
inline constexpr uint16_t kParticleColours[kParticleCells] = {0xF800, 0x001F, 0xF81F, 0x8000,
                                                              0x0010, 0x801F, 0xF810, 0x8010};

// The engine's resources, in the resource list's order: the ground of
// every cell, the ten site features, the hover marker, the marker of
// sensed units, the backdrop, the models of unit types 0..2, the tank's
// detail levels.
std::vector<std::string> engine_resource_names();
// The textures the engine makes resident when it starts.
std::vector<std::string> engine_texture_names();

// Every file of an engine set as above, in `folder` of the game folder
// ("Objects/syn/").
void add_engine_set(Files& files, const std::string& folder);

// The campaign's engine set with the objects of the resources `objects`
// names in place of theirs.
void replace_engine_objects(Files& files, const std::map<std::string, std::vector<uint8_t>>& objects);

// The engine libraries' texts that name the engine set's files, at their
// places in KOSVELT.DLL and in Kovra.dll (each library reads its own).
std::vector<std::pair<uint32_t, std::string>> engine_library_texts();

// ---- the campaign's files and their names ----

// Every file of the campaign's missions and of their engine set, by its path
// in the game folder.
void add_campaign_files(Files& files);
// The texts of image-data entries read from the code that name the
// campaign's files (entry name as in the image table).
std::vector<std::pair<std::string, std::string>> campaign_image_texts();
// The executable's texts that name the campaign's files, the formats that
// build their paths and the script keywords the scripts use, each at its
// fixed guest address; each text is planted with its terminating zero.
std::vector<std::pair<uint32_t, std::string>> campaign_texts();

}  // namespace game::synthetic
