// The synthetic game's campaign missions, their scripts, their engine set,
// and the texts of the executable and of the engine libraries that name them.
//
// The engine libraries' headers are written for one build of the engine;
// their layouts give both libraries' addresses, so reading them as the
// software build's is enough here.
#define ENGINE_NS kovra
#define ENGINE_LIBRARY Kovra

#include "synthetic_mission.h"

#include <algorithm>
#include <stdexcept>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string_view>

#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"
#include "engine/textures/texture_directory.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/common/shared_texts.h"
#include "exe/display/event_messages.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/rules_common.h"
#include "exe/actions/actions.h"
#include "exe/scenes/scene_tables.h"
#include "exe/script_commands/script_commands.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"
#include "exe/sequences/sequence_scenes.h"
#include "synthetic_computer_player.h"
#include "synthetic_file_objects.h"
#include "synthetic_files.h"
#include "synthetic_library.h"
#include "synthetic_models.h"
#include "synthetic_volleys.h"
#include "synthetic_rules_missions.h"

namespace game::synthetic {

namespace {

namespace mr = exe::mission_record;

// ---- little-endian writing into a byte block ----

void put8(std::vector<uint8_t>& b, uint32_t at, uint8_t v) { b.at(at) = v; }
void put16(std::vector<uint8_t>& b, uint32_t at, uint16_t v) {
  for (uint32_t i = 0; i < 2; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
void put32(std::vector<uint8_t>& b, uint32_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (uint32_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(u >> (8 * i));
}
// A text cut to leave room for its zero in a field of `size` bytes.
void put_text(std::vector<uint8_t>& b, uint32_t at, const std::string& text, uint32_t size) {
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), n, b.begin() + at);
}
void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// ---- the unit types of the synthetic unit definitions ----

// What a mission's unit takes from its type, as unit_definitions_file()
// defines types 0..3 (the tests check these against the definitions the
// game loads).
struct UnitTypeFacts {
  uint8_t type;
  const char* name;
  uint8_t hit_points;
  uint8_t unit_class;
  const char* model;  // the engine resource a unit's 3D instance shows
};
constexpr UnitTypeFacts kUnitTypes[] = {{0, "Rifleman", 10, 0, "rifle.3do"},
                                        {1, "Tank", 30, 1, "tank.3do"},
                                        {2, "Howitzer", 20, 2, "gun.3do"},
                                        {kMortarType, "Mortar", 12, 9, "gun.3do"},
                                        {kCrateType, "Crate", 10, 0, "rifle.3do"},
                                        {kWalkerType, "Walker", 30, 1, "tank.3do"},
                                        {kMarksmanType, "Marksman", 10, 6, "tank.3do"},
                                        {kRunnerType, "Runner", 4, 0, "rifle.3do"},
                                        {kAttackerTypes[0], "Rocketeer", 12, kAttackClasses[0], "gun.3do"},
                                        {kAttackerTypes[1], "Lancer", 12, kAttackClasses[1], "gun.3do"},
                                        {kAttackerTypes[2], "Sapper", 12, kAttackClasses[2], "gun.3do"},
                                        {kAttackerTypes[3], "Launcher", 12, kAttackClasses[3], "gun.3do"},
                                        {kBunkerType, "Bunker", 200, 0, "tank.3do"},
                                        {kLibraryUnitTypes[0], "Cruiser", 30, 1, "tank.3do"},
                                        {kLibraryUnitTypes[1], "Cannon", 20, 2, "gun.3do"},
                                        {kLibraryUnitTypes[2], "Trooper", 10, 0, "rifle.3do"},
                                        {kJumperType, "Jumper", 10, 0, "rifle.3do"},
                                        {kSupplyType, "Supply", 20, 1, "tank.3do"},
                                        {kGunPitType, "Gun pit", 20, 2, "gun.3do"},
                                        {kScoutType, "Scout", 2, 1, "tank.3do"},
                                        // The rules' roads' (synthetic_rules_missions.h).
                                        {kSeekerType, "Seeker", 10, 0, "rifle.3do"},
                                        {kGrenadierType, "Grenadier", 10, kGrenadierClass, "rifle.3do"},
                                        {kHuskType, "Husk", 7, 0, "rifle.3do"},
                                        {kCallerType, "Caller", 10, kFusilierClass, "rifle.3do"},
                                        {kRulesScoutType, "Scout", 10, kSurveyorClass, "rifle.3do"},
                                        {kRecruitType, "Recruit", 10, kFusilierClass, "rifle.3do"},
                                        {kMedicType, "Medic", 12, kOrderlyClass, "rifle.3do"},
                                        {kHeraldType, "Herald", 10, kHeraldClass, "rifle.3do"},
                                        {kBerserkerType, "Berserker", 10, kFusilierClass, "rifle.3do"},
                                        {kStalkerType, "Stalker", 10, kFusilierClass, "rifle.3do"},
                                        {kHulkType, "Hulk", 2, 0, "rifle.3do"},
};
UnitTypeFacts unit_type_facts(uint8_t type) {
  for (const UnitTypeFacts& t : kUnitTypes)
    if (t.type == type) return t;
  if (const std::optional<VolleyTypeFacts> v = volley_type_facts(type))
    return {type, v->name, v->hit_points, v->unit_class, v->model};
  throw std::out_of_range("no such synthetic unit type");  // only the synthetic definitions' types
}

// ---- the map ----

constexpr int32_t kMapSide = 16;

// Terrain records the cells use (the terrain table is the start-up
// script's): 0 grass, 3 rough ground, 5 road. None of them is one the code
// gives a meaning of its own (1, 2, 4, 8, 9, 10).
constexpr uint8_t kGrass = 0;
constexpr uint8_t kRough = 3;
constexpr uint8_t kRoad = 5;

// The site: a cell marker in the capture band that no side holds yet.
constexpr uint8_t kFreeSite = exe::kCaptureTagFirst;
static_assert(kFreeSite == exe::kFeatureMarkerFirst);

constexpr uint8_t kNorth = 0;
constexpr uint8_t kSouth = 2;

constexpr uint8_t kPlayer0 = 0;
constexpr uint8_t kComputerSide = exe::kNoOwner;

// Player 0's deployment zone: x 1..4, y 12..14, in the south-west; player p
// deploys on the cells of marker p + 1.
constexpr int kDeployX0 = 1, kDeployX1 = 4, kDeployY0 = 12, kDeployY1 = 14;
constexpr uint8_t kPlayer0Zone = kPlayer0 + 1;

// The ground rises by one height step every four rows, from the north.
int32_t row_height(int y) { return (y / 4) * exe::rules::kScriptHeightStep; }

uint8_t terrain_at(int x, int y) {
  if (y == 8) return kRoad;  // the road runs west to east, over the ridge
  if (y >= 4 && y <= 11 && (x == 7 || x == 8)) return kRough;
  return kGrass;
}

// The record of a mission of the campaign: a 16 x 16 map of the engine set.
MissionRecordFields campaign_record(const std::string& script, const std::string& next, uint8_t map_entry) {
  MissionRecordFields r;
  r.next_mission = next;
  r.script = script;
  r.player_balances = {1000, 1000, 1000, 1000};  // what a one-player game hands player 0
  r.session_value_a = 0;                          // no starting value for the session
  r.session_value_b = 0;
  r.mission_type = 2;                             // with a deployment round
  r.preview_camera = map_entry;
  r.camera_distance = 19200;                      // as the empty world's
  r.object_set = kObjectSetName;
  r.engine_set = kEngineSetName;
  r.rows = kMapSide;
  r.row_length = kMapSide;
  r.record_flag = 97;                             // as the empty world's
  return r;
}

MissionLayout mission_on_the_plain(const std::string& script, const std::string& next, uint8_t map_entry,
                                   std::pair<uint8_t, uint8_t> site) {
  MissionLayout m;
  m.site = site;
  m.record = campaign_record(script, next, map_entry);

  // The units: player 0's three in its deployment zone, one of each type,
  // facing north; the computer side's two either side of the site and a
  // third on the way, facing south toward them.
  const auto [sx, sy] = site;
  m.units = {
      {kPlayer0, 0, 2, 13, kNorth},
      {kPlayer0, 1, 3, 13, kNorth},
      {kPlayer0, 2, 4, 13, kNorth},
      {kComputerSide, 0, static_cast<uint8_t>(sx - 1), sy, kSouth, 3},
      {kComputerSide, 1, static_cast<uint8_t>(sx + 1), sy, kSouth, 8},
      // A scout of the computer side two cells beside player 0's howitzer,
      // on the same ground: within its reach from the first round on.
      {kComputerSide, 0, 6, 13, kSouth},
  };

  for (int y = 0; y < kMapSide; ++y) {
    for (int x = 0; x < kMapSide; ++x) {
      MapCellFields c;
      c.x = static_cast<uint8_t>(x);
      c.y = static_cast<uint8_t>(y);
      c.ground_object = static_cast<uint16_t>(y * kMapSide + x);
      c.height = row_height(y);
      c.terrain = terrain_at(x, y);
      c.cell_class = exe::kCellPlain;
      if (x >= kDeployX0 && x <= kDeployX1 && y >= kDeployY0 && y <= kDeployY1) c.marker = kPlayer0Zone;
      if (x == sx && y == sy) c.marker = kFreeSite;
      m.cells.push_back(c);
    }
  }
  for (size_t id = 0; id < m.units.size(); ++id) {
    const UnitPlacement& u = m.units[id];
    m.cells.at(static_cast<size_t>(u.y * kMapSide + u.x)).occupant = static_cast<uint16_t>(id);
  }
  return m;
}

// The campaign map's regions: the choice list's entry 1 (the first
// mission) lights regions 1, 51 and 10, entry 2 (the second) regions 1 and
// 52; region 1's choice flies over mission 1's map. One cell carries each
// region. The map page's camera looks at a fixed
// point, (56800, 56800), between cells 17 and 18: region 51, which names
// the first mission, lies next to it, the others farther away and later in
// the map's order.
struct Region {
  uint8_t number, x, y;
};
constexpr Region kRegions[] = {{1, 12, 20}, {51, 18, 17}, {10, 20, 22}, {52, 14, 22}};
// The text the map's name of site 52 is copied from.
constexpr uint32_t kSecondSiteMissionName = 0x4cadbcu;
// The missions' entries in the choice list.
constexpr uint8_t kFirstMissionEntry = 1;
constexpr uint8_t kSecondMissionEntry = 2;

// ---- the scripts ----

// The script commands and conditions the mission scripts use, by their
// entry in the dispatcher and the address of their keyword.
constexpr int32_t kSetMissionValueCommand = 68;
constexpr int32_t kMissionMessageCommand = 84;
constexpr int32_t kAddMissionValueCommand = 44;
constexpr uint32_t kTurnInRangeCondition = 0x4c5870u;

// The events the mission script is run for: A = 6 once the mission is
// loaded, A = 5 and B = the turn counter at the start of every turn.
constexpr int kMissionStartEvent = 6;
constexpr int kTurnStartEvent = 5;
// A = 1, C = the player, at the end of each player's turn of a round.
constexpr int kTurnEndEvent = 1;

std::string n(int v) { return std::to_string(v); }

// The scripts' road: the commands and conditions it uses, by their entry in
// the dispatcher or the address of their keyword, and their keywords, each
// as long as its place allows.
struct RoadWord {
  uint32_t address;
  const char* keyword;
};
constexpr RoadWord kAddMissionValue = {kAddMissionValueCommand, kAddMissionValueKeyword};  // the campaign's too
constexpr RoadWord kSetVariable = {69, "SETVARIABLE"}, kCopyVariable = {70, "COPYFROMVAR"},
                   kAddToVariable = {91, "ADDTOVAR"}, kAddVariable = {92, "ADDVARIABLE"},
                   kSubtractFromVariable = {93, "SUBFROMVAR"}, kSubtractVariable = {94, "SUBVARIABLE"},
                   kSetRandom = {72, "SETRANDOMVAR"}, kCountUnits = {20, "COUNTUNITS"}, kGetTurn = {23, "TURN"},
                   kGetPlayer = {24, "GETPLAYER"}, kGetTag = {25, "GETMARKER"}, kGetTerrain = {26, "GETCELLTERRAIN"},
                   kSetTag = {71, kSetTagKeyword}, kSetTerrain = {81, "SETCELLTERRAIN"}, kSetHeight = {86, "CELLHEIGHT"},
                   kDestroyUnitA = {87, "KILLAT"}, kDestroyUnitD = {88, "KILLTAG"},
                   kLogVariables = {62, "LOGVARIABLES"}, kPlayMusic = {9, "PLAYMUSICTRACK"},
                   kShiftBlock = {static_cast<uint32_t>(kShiftBlockWord.entry), kShiftBlockWord.keyword},
                   kCreateUnit = {43, kCreateUnitKeyword},
                   kDestroyUnitE = {17, "KILLAROUND"}, kDestroyUnitB = {18, "KILLINLINE"};
constexpr RoadWord kRoadCommands[] = {kSetVariable,  kCopyVariable, kAddToVariable, kAddVariable,
                                      kSubtractFromVariable, kSubtractVariable, kSetRandom, kCountUnits, kGetTurn,
                                      kGetPlayer, kGetTag, kGetTerrain, kSetTag, kSetTerrain, kSetHeight,
                                      kDestroyUnitA, kDestroyUnitD, kLogVariables, kPlayMusic, kShiftBlock,
                                      kCreateUnit, kDestroyUnitE, kDestroyUnitB};
constexpr RoadWord kEventBelow = {0x4c58b0u, "EVENTISBELOW"}, kEventAbove = {0x4c589cu, "EVENTISGREATERTHAN"},
                   kVariableEquals = {0x4c5890u, "VARISEQUAL"}, kVariablesEqual = {0x4c5884u, "VARSEQUAL"},
                   kVariableBelow = {0x4c5864u, "VARISBELOW"}, kVariableAbove = {0x4c5854u, "VARISGREATER"},
                   kMissionValueIs = {0x4c5840u, "MISSIONVALUEEQUALS"}, kCellHasUnit = {0x4c5834u, "CELLHASUNIT"},
                   kCellIsFree = {0x4c5824u, "CELLISVACANT"};
constexpr RoadWord kRoadConditions[] = {kEventBelow,   kEventAbove,    kVariableEquals, kVariablesEqual, kVariableBelow,
                                        kVariableAbove, kMissionValueIs, kCellHasUnit,   kCellIsFree};
// The second part's.
constexpr RoadWord kGoToLabel = {19, "GOTO"}, kRunEvent = {13, "RUNEVENT"}, kLogText = {48, "LOGTEXT"},
                   kSetOptionWord10 = {static_cast<uint32_t>(kOptionWord10Word.entry), kOptionWord10Word.keyword},
                   kDefineTerrain = {kDefineTerrainWord.entry, kDefineTerrainWord.keyword},
                   kDefineOrderRecord = {76, "DEFINEORDERREC"}, kDefineTextSet = {83, "DEFINETEXTSET"},
                   kSetMissionText = {14, "SETMISSIONSUMMARY"}, kSetSoundVolume = {82, "SETSOUNDVOLUME"},
                   kCreateGroupUnit = {45, "CREATEUNITINGROUP"}, kSetGroupFlags = {47, "SETGROUPUNITSFLAG"},
                   kChangeUnit = {56, "CHANGEUNIT"}, kClearAdvance = {90, "CLEARADVANCEAT"},
                   kGetHeight = {27, "GETHEIGHT"}, kCountOwnerInRect = {21, "UNITSOFOWNERIN"},
                   kCountGroupInRect = {29, "GROUPUNITSINREC"}, kCountGroup = {22, "COUNTGROUPUNITS"},
                   kMoveTagsEmerge = {55, "TAGSEMERGE"}, kSetMenuArea = {31, "SETMENUORIGIN"},
                   kDefineMenuItem = {32, "MENUITEM"}, kQueueMessage = {3, "QUEUEMESSAGEFORLATER"},
                   kShowUnitMessage = {11, "UNITMSG"}, kShowMessage = {2, "SHOWMESSAGEBOX"};
// The selection's road's own.
constexpr RoadWord kSelectNextUnit = {79, "SELECTNEXTUNIT"};
constexpr RoadWord kUnitType = {77, kUnitTypeKeyword};  // the unit definitions' own
constexpr RoadWord kRoadSecondCommands[] = {kGoToLabel,       kRunEvent,       kLogText,          kSetOptionWord10,
                                            kDefineTerrain,   kDefineOrderRecord, kDefineTextSet, kSetMissionText,
                                            kSetSoundVolume,  kCreateGroupUnit, kSetGroupFlags,   kChangeUnit,
                                            kClearAdvance,    kGetHeight,      kCountOwnerInRect, kCountGroupInRect,
                                            kCountGroup,      kMoveTagsEmerge, kSetMenuArea,      kDefineMenuItem,
                                            kQueueMessage,    kShowUnitMessage, kShowMessage};
constexpr RoadWord kUnitsLost = {0x4c5818u, "UNITSLOST"}, kCellHasItem = {0x4c580cu, "CELLHASITEM"},
                   kGroupUnitAt = {0x4c57fcu, "UNITOFGROUPAT"};
constexpr RoadWord kRoadSecondConditions[] = {kUnitsLost, kCellHasItem, kGroupUnitAt};

std::string words(const RoadWord& w, const std::string& operands) { return std::string(w.keyword) + " " + operands; }

// The road's message shown by the script's own command, in box style `style`:
// the entry of `keys` of the road's file.
std::string script_message(int32_t style, const char* keys = kRoadMessageKeys) {
  std::string box;
  for (int32_t v : kRoadMessageBox) box += n(v) + " ";
  return words(kShowMessage, box + n(style) + " \"" + kRoadMessageName + "\" \"" + keys[0] + "\" \"" + keys[1] + "\"");
}

// The road's statements: each trigger a gate (the road's mission value and
// the event), then its own conditions and one command.
std::vector<std::string> road_statements() {
  std::vector<std::string> s = {"# the scripts' road, while mission value " + n(kRoadGateIndex) + " is " + n(kRoadGate)};
  const auto gate = [&](int event) {
    s.push_back(">" + words(kMissionValueIs, n(kRoadGateIndex) + " " + n(kRoadGate)));
    s.push_back("&" + std::string(kEventEqualsKeyword) + " _A " + n(event));
  };
  const auto round_one = [&] {
    gate(kTurnStartEvent);
    s.push_back("&" + std::string(kTurnInRangeKeyword) + " 1 1");
  };
  // The events of player 0's turn, moves and attacks, counted.
  for (const auto& [event, weight] : {std::pair{1, kRoadTurnEvent}, {2, kRoadMoveEvent}, {3, kRoadAttackEvent}}) {
    gate(event);
    s.push_back(words(kAddMissionValue, n(kRoadEventsIndex) + " " + n(weight)));
  }
  // Round 1's start: the variables, queries and changes first.
  round_one();
  for (const std::string& c : {
           words(kSetVariable, "_A 40"), words(kAddToVariable, "_A 7"),  // 47
           words(kSetVariable, "_B 5"), words(kAddVariable, "_A _B"),    // 52
           words(kSubtractFromVariable, "_A 10"),                        // 42
           words(kSubtractVariable, "_A _B"),                            // 37
           words(kCopyVariable, "_C 0 0"),                               // C := A
           words(kSetRandom, "_D 1"),                                    // 0, the only draw below 1
           words(kCountUnits, "_E 255"),                                 // the computer side's three
           words(kGetTurn, "_F"),                                        // 1
           words(kGetPlayer, "_G"),                                      // none yet: 255
           words(kSetTerrain, n(kRoadTerrainCell.first) + " " + n(kRoadTerrainCell.second) + " " + n(kRoadTerrain)),
           words(kGetTerrain, "_H " + n(kRoadTerrainCell.first) + " " + n(kRoadTerrainCell.second)),
           words(kSetTag, n(kRoadTagCell.first) + " " + n(kRoadTagCell.second) + " " + n(kRoadTag)),
           words(kGetTag, "_I " + n(kRoadTagCell.first) + " " + n(kRoadTagCell.second)),
           words(kSetHeight, n(kRoadHeightCell.first) + " " + n(kRoadHeightCell.second) + " " + n(kRoadHeightSteps)),
           words(kLogVariables, ""),
           words(kPlayMusic, "\"3 2\""),
       })
    s.push_back(c);
  // Then the conditions that hold, each adding its bit.
  int32_t bit = 1;
  const auto taken = [&](std::vector<std::string> conditions) {
    round_one();
    for (const std::string& c : conditions) s.push_back(c);
    s.push_back(words(kAddMissionValue, n(kRoadTakenIndex) + " " + n(bit)));
    bit <<= 1;
  };
  taken({"&" + words(kVariableEquals, "_C 37")});
  taken({"&" + words(kVariablesEqual, "_A _C")});
  taken({"&" + words(kVariableBelow, "_D 1"), "&" + words(kVariableEquals, "_D 0")});
  taken({"&" + words(kVariableAbove, "_E 2"), "&" + words(kVariableEquals, "_E 3")});
  taken({"&" + words(kVariableEquals, "_F 1"), "&" + words(kVariableEquals, "_G 255")});
  taken({"&" + words(kVariableEquals, "_H " + n(kRoadTerrain))});
  taken({"&" + words(kVariableEquals, "_I " + n(kRoadTag))});
  taken({"&" + words(kEventBelow, "_B 2"), "&" + words(kEventAbove, "_B 0")});
  // The computer side's tank, of a kind the test takes.
  taken({"&" + words(kCellHasUnit, "255 13 3"), "&" + words(kCellHasUnit, "254 13 3")});
  taken({"&" + words(kCellIsFree, n(kRoadTerrainCell.first) + " " + n(kRoadTerrainCell.second))});
  // (P and false) or true; the variables hold only on the road.
  taken({"&" + words(kVariableEquals, "_C 99"), "|" + words(kVariableEquals, "_C 37")});
  // not (P and false), and a variable of the road. The marks lead the
  // condition after them in its statement: a mark's statement of its own
  // would end in a command of no word.
  taken({"&" + words(kVariableEquals, "_C 99"), "^&" + words(kVariableEquals, "_C 37")});
  // always, and a variable of the road.
  taken({"*&" + words(kVariableEquals, "_A 37")});
  // The first turn's mission value, set by the statements before the road.
  taken({"&" + words(kMissionValueIs, n(kFirstTurnValueIndex) + " " + n(kFirstTurnValue))});
  // The block of cells around (14, 4) carried one cell south, the computer
  // side's tank with it: (13, 3) left, (13, 4) taken.
  round_one();
  s.push_back(words(kShiftBlock, "14 4 1 1"));
  taken({"&" + words(kCellIsFree, "13 3"), "&" + words(kCellHasUnit, "255 13 4")});
  // Two tanks of the computer side's made at (3, 6) and (3, 9); the one
  // falls to the scene that strikes the cells around (4, 6), the other to
  // the strike north from (3, 11).
  round_one();
  for (const char* at : {"3 6", "3 9"}) s.push_back(words(kCreateUnit, std::string("255 1 0 0 ") + at + " 0"));
  taken({"&" + words(kCellHasUnit, "255 3 6"), "&" + words(kCellHasUnit, "255 3 9")});
  round_one();
  s.push_back(words(kDestroyUnitE, "4 6"));
  s.push_back(words(kDestroyUnitB, "3 11 1"));
  taken({"&" + words(kCellIsFree, "3 6"), "&" + words(kCellIsFree, "3 9")});
  // The conditions that do not hold, each adding its bit to the other value.
  bit = 1;
  const auto missed = [&](const std::string& condition) {
    round_one();
    s.push_back(condition);
    s.push_back(words(kAddMissionValue, n(kRoadMissedIndex) + " " + n(bit)));
    bit <<= 1;
  };
  missed("&" + words(kVariableEquals, "_C 38"));
  missed("&" + words(kVariablesEqual, "_A _B"));
  missed("&" + words(kVariableBelow, "_D 0"));
  missed("&" + words(kVariableAbove, "_E 3"));
  missed("&" + words(kCellIsFree, "11 3"));   // the rifleman's
  missed("&" + words(kCellIsFree, "13 4"));   // the tank's now
  missed("&" + words(kCellIsFree, "16 0"));   // off the map
  missed("&" + words(kCellHasUnit, "7 13 4"));   // no owner of the game's
  missed("&" + words(kCellHasUnit, "255 11 3"));  // a rifleman, of a kind the test refuses
  missed("&" + std::string(kEventEqualsKeyword) + " _A " + n(kMissionStartEvent));
  missed("&" + std::string(kTurnInRangeKeyword) + " 2 2");
  missed("&" + words(kEventAbove, "_B 1"));
  // Last, the computer side's rifleman and, from a tagged cell, its tank
  // destroyed.
  round_one();
  s.push_back(words(kDestroyUnitA, n(kRoadStrikeCell.first) + " " + n(kRoadStrikeCell.second)));
  s.push_back(words(kSetTag, n(kRoadTaggedStrikeCell.first) + " " + n(kRoadTaggedStrikeCell.second) + " " +
                                 n(kRoadStrikeTag)));
  s.push_back(words(kDestroyUnitD, n(kRoadStrikeTag) + " " + n(kRoadStrikeTag)));

  // The second part: its conditions that hold take the bits after the
  // first part's, those that do not the bits after its misses.
  int32_t taken_bit = 1 << 17, missed_bit = 1 << 12;
  const auto holds = [&](std::vector<std::string> conditions) {
    round_one();
    for (const std::string& c : conditions) s.push_back(c);
    s.push_back(words(kAddMissionValue, n(kRoadTakenIndex) + " " + n(taken_bit)));
    taken_bit <<= 1;
  };
  const auto fails = [&](std::vector<std::string> conditions) {
    round_one();
    for (const std::string& c : conditions) s.push_back(c);
    s.push_back(words(kAddMissionValue, n(kRoadMissedIndex) + " " + n(missed_bit)));
    missed_bit <<= 1;
  };
  const auto cell = [](std::pair<uint8_t, uint8_t> at) { return n(at.first) + " " + n(at.second); };
  // A jump over a miss to the label below.
  round_one();
  s.push_back(words(kGoToLabel, "\"roadjump\""));
  s.push_back(words(kAddMissionValue, n(kRoadMissedIndex) + " " + n(missed_bit)));
  missed_bit <<= 1;
  s.push_back(":roadjump");
  // The definitions, the option word, the event word, the log and the
  // volumes.
  round_one();
  std::string order;
  for (uint8_t v : kRoadOrderValues) order += " " + n(v);
  for (const std::string& c : {
           words(kDefineTerrain, n(kRoadTerrainRecord) + " " + n(kRoadTerrainValues[0]) + " " +
                                     n(kRoadTerrainValues[1]) + " " + n(kRoadTerrainValues[2]) + " \"" +
                                     kRoadTerrainName + "\""),
           words(kDefineOrderRecord, n(kRoadOrderRecord) + order + " \"" + kRoadOrderName + "\" \"" +
                                         std::string(1, kRoadOrderLetter) + "\""),
           // A second definition of the record is refused.
           words(kDefineOrderRecord, n(kRoadOrderRecord) + " 99 99 99 99 99 99 99 99 99 \"again\" \"X\""),
           // Six texts, then two, which empty the other four.
           words(kDefineTextSet, n(kRoadTextSet) + " \"one\" \"two\" \"three\" \"four\" \"five\" \"six\""),
           words(kDefineTextSet, n(kRoadTextSet) + " \"" + kRoadSetTexts[0] + "\" \"" + kRoadSetTexts[1] + "\""),
           words(kSetMissionText, "\"" + std::string(kRoadMissionText) + "\""),
           words(kSetOptionWord10, n(kRoadOptionWord10)), words(kSetOptionWord10, "4"),
           words(kRunEvent, ""), words(kLogText, "\"the road's second part\""),
           words(kSetSoundVolume, n(kRoadVolumeIndex) + " " + n(kRoadVolume)),
           words(kSetSoundVolume, "120 55"),
           words(kSetMenuArea, kRoadMenuArea),
           words(kDefineMenuItem, n(kRoadMenuItem) + " " + kRoadMenuItemValues),
           // A second definition of the item is refused.
           words(kDefineMenuItem, n(kRoadMenuItem) + " 9 9 9 9 9 9 9 9 9 9"),
           // Queued for when a message is closed; none is open.
           words(kQueueMessage, n(kRoadQueueSlot) + " " + kRoadQueueValues + " \"" + kRoadQueueName + "\" \"K\" \"L\""),
       })
    s.push_back(c);
  // The units: a type of the kind the second cell-unit test takes, one of
  // it, the two tanks of groups 7 and 8, player 0's rifleman of group 9 and
  // the scene that destroys it.
  round_one();
  for (const std::string& c : {
           words(kUnitType, n(kRoadKindType) + " 0 0 10 0 0 0 0 0 3 0 0 1 \"Beacon\" \"rifle.3do\" \"F\""),
           words(kCreateUnit, "255 " + n(kRoadKindType) + " 0 0 " + cell(kRoadKindCell) + " 0"),
           words(kCreateGroupUnit, "255 1 0 0 " + cell(kRoadGroupCell) + " " + n(kRoadGroup)),
           words(kCreateGroupUnit, "255 1 0 0 " + cell(kRoadControlCell) + " " + n(kRoadControlGroup)),
           words(kCreateGroupUnit, "0 0 0 2 1 8 9"),  // a starting unit, whose loss counts
           words(kDestroyUnitE, "2 8"),
           words(kSetGroupFlags, n(kRoadGroup) + " " + n(kRoadGroupFlags)),
           words(kChangeUnit, n(kRoadGroup) + " " + n(kRoadGroupBehaviour[0]) + " " + n(kRoadGroupBehaviour[1]) + " " +
                                  n(kRoadGroupBehaviour[2]) + " " + n(kRoadGroupBehaviour[3])),
           words(kClearAdvance, cell(kRoadGroupCell)),
       })
    s.push_back(c);
  // The unit tests: player 0's loss, the kind, the group on a cell (its low
  // byte only).
  holds({"&" + words(kUnitsLost, "0")});
  fails({"&" + words(kUnitsLost, "1")});
  holds({"&" + words(kCellHasItem, "255 " + cell(kRoadKindCell)), "&" + words(kCellHasItem, "254 " + cell(kRoadKindCell))});
  fails({"&" + words(kCellHasItem, "255 " + cell(kRoadGroupCell))});
  fails({"&" + words(kCellHasItem, "0 " + cell(kRoadKindCell))});
  holds({"&" + words(kGroupUnitAt, n(kRoadGroup) + " " + cell(kRoadGroupCell))});
  holds({"&" + words(kGroupUnitAt, n(256 + kRoadGroup) + " " + cell(kRoadGroupCell))});
  fails({"&" + words(kGroupUnitAt, n(kRoadControlGroup) + " " + cell(kRoadGroupCell))});
  fails({"&" + words(kGroupUnitAt, "9 1 8")});  // destroyed
  // The queries, each into a variable that first holds 99.
  round_one();
  for (const char* v : {"_J", "_K", "_L", "_M", "_N", "_O"}) s.push_back(words(kSetVariable, std::string(v) + " 99"));
  for (const std::string& c : {
           words(kGetHeight, "_J " + cell(kRoadHeightCell)),       // the first part's 3 steps
           words(kCountOwnerInRect, "_K 0 0 12 4 14"),             // player 0's three
           words(kCountOwnerInRect, "_L 0 4 12 0 14"),             // x0 > x1: none
           words(kCountGroupInRect, "_M " + n(kRoadGroup) + " 0 0 15 15"),
           words(kCountGroupInRect, "_N " + n(kRoadGroup) + " 0 0 8 15"),  // west of it: none
           words(kCountGroup, "_O " + n(256 + kRoadControlGroup)),
       })
    s.push_back(c);
  holds({"&" + words(kVariableEquals, "_J " + n(kRoadHeightSteps))});
  holds({"&" + words(kVariableEquals, "_K 3"), "&" + words(kVariableEquals, "_L 0")});
  holds({"&" + words(kVariableEquals, "_M 1"), "&" + words(kVariableEquals, "_N 0")});
  holds({"&" + words(kVariableEquals, "_O 1")});
  // The tag moved to a neighbour, with the emergence there.
  round_one();
  s.push_back(words(kSetTag, cell(kRoadMovedTagCell) + " " + n(kRoadMovedTag)));
  s.push_back(words(kMoveTagsEmerge, n(kRoadMovedTag) + " " + n(kRoadMovedTag)));
  // The event message about player 0's first unit, at the attack of round
  // 1, and what its closing runs.
  gate(3);
  s.push_back("&" + std::string(kTurnInRangeKeyword) + " 1 1");
  std::string box;
  for (int32_t v : kRoadMessageBox) box += " " + n(v);
  s.push_back(words(kShowUnitMessage, "0 0" + box + " " + n(kRoadMessageEvent) + " \"" + kRoadMessageName + "\" \"" +
                                          kRoadMessageKeys[0] + "\" \"" + kRoadMessageKeys[1] + "\""));
  gate(kRoadMessageEvent);
  s.push_back(std::string(kSetMissionValueKeyword) + " " + n(kRoadMessageIndex) + " " + n(kRoadMessageValue));
  s.push_back(kRoadUnknownCommand);
  s.push_back(words(kAddMissionValue, n(kRoadEventsIndex) + " " + n(kRoadStoppedEvent)));
  return s;
}

std::vector<uint8_t> mission_script(const std::string& title, int32_t last_round = kLastRound,
                                    bool road_open = false) {
  std::vector<std::string> statements = {
      "# " + title,
      "# the mission start: mission value " + n(kStartValueIndex) + " := " + n(kStartValue) +
          "; no result yet (the mission values outlive a mission: the last one's result is still there)",
      ">" + std::string(kEventEqualsKeyword) + " _A " + n(kMissionStartEvent),
      std::string(kSetMissionValueKeyword) + " " + n(kStartValueIndex) + " " + n(kStartValue),
      std::string(kSetMissionValueKeyword) + " 0 0",
      "# the first turn's start (turn 0 or 1): mission value " + n(kFirstTurnValueIndex) + " := " +
          n(kFirstTurnValue) + ", mission message " + n(kFirstTurnMessage),
      ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent),
      "&" + std::string(kTurnInRangeKeyword) + " 0 1",
      std::string(kSetMissionValueKeyword) + " " + n(kFirstTurnValueIndex) + " " + n(kFirstTurnValue),
      std::string(kMissionMessageKeyword) + " " + n(kFirstTurnMessage),
      "# the second round's start: mission value " + n(kSecondRoundValueIndex) + " := " + n(kSecondRoundValue),
      ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent),
      "&" + std::string(kTurnInRangeKeyword) + " 2 2",
      std::string(kSetMissionValueKeyword) + " " + n(kSecondRoundValueIndex) + " " + n(kSecondRoundValue),
      "# the start of round " + n(last_round) + ": player 0's result, which ends the mission",
      ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent),
      "&" + std::string(kTurnInRangeKeyword) + " " + n(last_round) + " " + n(last_round),
      std::string(kSetMissionValueKeyword) + " 0 " + n(kPlayerResult),
  };
  if (road_open) {
    // The scripts' road's gate, opened as the mission starts.
    statements.push_back("# the mission start: the scripts' road opened");
    statements.push_back(">" + std::string(kEventEqualsKeyword) + " _A " + n(kMissionStartEvent));
    statements.push_back(std::string(kSetMissionValueKeyword) + " " + n(kRoadGateIndex) + " " + n(kRoadGate));
  }
  for (std::string& r : road_statements()) statements.push_back(std::move(r));
  return script_file(statements);
}

// ---- the engine set ----

// The site features, one per site marker 80..89, named by the executable's
// ten texts 12 bytes apart.
std::string feature_name(uint32_t k) { return "site" + std::to_string(k); }

// The engine libraries' file names; the path affix (drive and extension)
// is empty, so a name is the file's whole name in the engine set's folder.
constexpr char kSineFile[] = "sin.tab";
constexpr char kArctangentFile[] = "atn.tab";
constexpr char kObjectDataFile[] = "obj.dat";
constexpr char kResourceListFile[] = "obj.lst";
constexpr char kTextureDirectoryFile[] = "tex.dir";
// The executable's name of the texture data, appended to the texture folder.
constexpr char kTextureDataFile[] = "tex.dat";

// The image-data names of the scene's engine resources.
constexpr char kMarkerResource[] = "marker";
constexpr char kSensedMarkerResource[] = "sensed";

// ---- the scenes' sounds ----

// The executable's names of the sounds the map's scenes play (each in the
// sound directory): one short file serves them all. The closest two names
// lie eight bytes apart.
constexpr uint32_t kSceneSoundNames[] = {
    0x4c1100u, 0x4c110cu, 0x4c1118u, 0x4c1124u, 0x4c1154u, 0x4c1188u, 0x4c1218u, 0x4c1268u, 0x4c1278u, 0x4c1288u,
    0x4c1294u, 0x4c12dcu, 0x4c12e8u, 0x4c12fcu, 0x4c130cu, 0x4c1330u, 0x4c1340u, 0x4c1350u, 0x4c1368u, 0x4c1378u,
    0x4c1384u, 0x4c13a8u, 0x4c13b4u, 0x4c1420u, 0x4c1430u, 0x4c148cu, 0x4c14b4u, 0x4c14f8u, 0x4c1508u, 0x4c1514u,
    0x4c1544u, 0x4c1578u, 0x4c159cu, 0x4c15e4u, 0x4c1620u, 0x4c1630u, 0x4c1640u, 0x4c166cu};
constexpr char kSceneSoundFile[] = "sc.wav";
static_assert(sizeof kSceneSoundFile <= 8);

// ---- the effects' and decorations' models ----

// The executable's names of the models the effects and the map's
// decorations take: each names the engine set's one effect model, which
// draws nothing. The closest two names lie twelve bytes apart.
constexpr uint32_t kEffectModelNames[] = {
    0x4c21f8u, 0x4c2204u, 0x4c2210u, 0x4c22b4u, 0x4c22c0u, 0x4c22ccu, 0x4c22d8u, 0x4c22e4u, 0x4c22f4u, 0x4c2304u,
    0x4c2314u, 0x4c2324u, 0x4c2334u, 0x4c2340u, 0x4c234cu, 0x4c2358u, 0x4c2364u, 0x4c2370u, 0x4c237cu, 0x4c2388u,
    0x4c2394u, 0x4c23a0u, 0x4c23c4u, 0x4c23d4u, 0x4c23e4u, 0x4c23f4u, 0x4c2404u, 0x4c2410u, 0x4c241cu, 0x4c242cu,
    0x4c243cu, 0x4c244cu, 0x4c246cu, 0x4c2478u, 0x4c2484u, 0x4c2490u, 0x4c249cu, 0x4c24acu, 0x4c24bcu, 0x4c24c8u,
    0x4c24d8u, 0x4c24e8u, 0x4c24f8u, 0x4c2504u, 0x4c2510u, 0x4c251cu, 0x4c252cu, 0x4c253cu, 0x4c255cu, 0x4c256cu,
    0x4c2578u, 0x4c2588u, 0x4c2594u, 0x4c25a0u, 0x4c25acu, 0x4c25ccu, 0x4c25dcu, exe::kDecor1ModelB,
    exe::kDecor1ModelC, exe::kDecor2Model, exe::kDecor3Model, exe::kDecor4Model1, exe::kDecor4Model2};
constexpr char kEffectModelResource[] = "fx";

// ---- the folder ----

constexpr char kMaps[] = "Maps/";
constexpr char kEngineSetFolder[] = "Objects/syn/";

// A mission's file and its script's, from their bare names.
constexpr char kMissionFileFormat[] = "%s.mis";
constexpr char kScriptFileFormat[] = "%s.scr";
static_assert(std::string_view(kMissionFileFormat).ends_with(kMissionExtension));
static_assert(std::string_view(kScriptFileFormat).ends_with(kScriptExtension));
// The session screen's full name of a mission file: the directory, the
// bare name (as the set-up page's list gives it) and the extension.
constexpr char kMissionPathJoin[] = "%s%s.mis";
static_assert(std::string_view(kMissionPathJoin).ends_with(kMissionExtension));
// The engine's folders: Objects\ and the engine set's folder, the same for
// textures, data files and angle tables.
constexpr char kSceneryFolderFormat[] = "%s\\";
constexpr char kEngineFolderFormat[] = "%s%s";
// The optional object file of a mission: engine set and object set, in
// Objects\. The campaign's missions have none (a missing file is no object).
constexpr char kObjectFileFormat[] = "%s%s.obj";

}  // namespace

// ---- builders ----

std::vector<uint8_t> mission_record_bytes(const MissionRecordFields& r) {
  std::vector<uint8_t> b(exe::kMissionRecordSize, 0);
  put_text(b, mr::kNextMissionName, r.next_mission, mr::kNameSize);
  put_text(b, mr::kScriptName, r.script, mr::kNameSize);
  for (uint32_t p = 0; p < 4; ++p) put32(b, mr::kPlayerBalances + 4 * p, r.player_balances[p]);
  put32(b, mr::kSessionValueA, r.session_value_a);
  put32(b, mr::kSessionValueB, r.session_value_b);
  put8(b, mr::kMissionType, r.mission_type);
  put8(b, mr::kPreviewCamera, r.preview_camera);
  put32(b, mr::kCameraDistance, r.camera_distance);
  put_text(b, mr::kObjectSetName, r.object_set, mr::kNameSize);
  put_text(b, mr::kEngineSetName, r.engine_set, mr::kEngineSetNameSize);
  // The script block is the saving run's; a file read starts without one.
  put32(b, mr::kScriptBlock, -1);
  put32(b, mr::kMapRows, r.rows);
  put32(b, mr::kMapRowLength, r.row_length);
  put8(b, mr::kRecordFlag, r.record_flag);
  return b;
}

std::vector<uint8_t> map_cell_bytes(const MapCellFields& c) {
  std::vector<uint8_t> b(exe::kMapCellSize, 0);
  put8(b, exe::kCellClass, c.cell_class);
  put32(b, exe::kCellGroundHeight, c.height);
  put16(b, exe::kCellGroundObjectId, c.ground_object);
  put16(b, exe::kCellOccupantId, c.occupant);
  put8(b, exe::kCellGridX, c.x);
  put8(b, exe::kCellGridY, c.y);
  put8(b, exe::kCellMarker, c.marker);
  put8(b, exe::kCellReachMark, 0);
  put8(b, exe::kCellTerrainIndex, c.terrain);
  put8(b, exe::kCellDecorCounter, 0);
  put8(b, exe::kCellDecorIndex, exe::kNoLink);
  put8(b, exe::kCellDecorKind, exe::kDecorNone);
  put8(b, exe::kCellOverlayIndex, exe::kNoLink);
  put8(b, exe::kCellOverlayVariant, 0);
  put8(b, exe::kCellOverlayKind, exe::kNoLink);
  put8(b, exe::kCellFeatureIndex, exe::kNoLink);
  return b;
}

std::vector<uint8_t> unit_record_bytes(uint16_t id, const UnitPlacement& u) {
  const UnitTypeFacts type = unit_type_facts(u.type);
  std::vector<uint8_t> b(exe::kUnitRecordSize, 0);
  put_text(b, exe::kUnitName, type.name, exe::kUnitNameSize);
  put8(b, exe::kUnitInUse, type.hit_points);
  put8(b, exe::kUnitReadiness, 0xff);
  put8(b, exe::kUnitClassIndex, type.unit_class);
  put8(b, exe::kUnitCellX, u.x);
  put8(b, exe::kUnitCellY, u.y);
  put8(b, exe::kUnitId, static_cast<uint8_t>(id));
  put8(b, exe::kUnitOwner, u.owner);
  put8(b, exe::kUnitFacing, u.facing);
  put8(b, exe::kUnitTypeIndex, u.type);
  put8(b, exe::kUnitKind, u.behaviour);
  put8(b, exe::kUnitKindValue, u.behaviour_value);
  put8(b, exe::kUnitSavedKind, u.alternate == kSameBehaviour ? u.behaviour : u.alternate);
  put8(b, exe::kUnitSavedKindValue, u.alternate == kSameBehaviour ? u.behaviour_value : u.alternate_value);
  put8(b, exe::kUnitGroupTag, u.group);
  put8(b, exe::kUnitDisplayState, 0);  // shown
  put8(b, exe::kUnitTurnStartX, u.x);
  put8(b, exe::kUnitTurnStartY, u.y);
  if (u.healing_skill == 1) put8(b, exe::kUnitMode1, 1);
  if (u.healing_skill == 3) put8(b, exe::kUnitMode3, 1);
  if (u.posture == 1) put8(b, exe::kUnitPostureA, 1);
  if (u.posture == 2) put8(b, exe::kUnitPostureB, 1);
  put8(b, exe::kUnitRosterValue, u.sound_value);
  return b;
}

std::vector<uint8_t> object_tables_bytes(int32_t rows, int32_t row_length, const std::vector<int32_t>& heights) {
  using namespace exe;
  // The module block: no frame shown, no hover markers placed, no extra
  // object; only the three counts.
  std::vector<uint8_t> block(kSceneModuleBlockSize, 0);
  const int32_t cells = std::clamp(rows * row_length, 0, kCellObjectMax);
  put32(block, kCellObjectCount - kSceneModuleBlock, cells);
  put32(block, kSceneObjectCount - kSceneModuleBlock, 0);
  put32(block, kFileObjectCount - kSceneModuleBlock, 0);

  std::vector<uint8_t> scene_objects(kSavedSceneObjectBytes, 0);
  std::vector<uint8_t> cell_objects(kSavedCellObjectBytes, 0);
  // Every record active, as ClearCellObjects leaves the table.
  for (int32_t i = 0; i < kCellObjectMax; ++i) put32(cell_objects, kCellObjectSize * i + kCellObjectActive, 1);
  // Cell object y x row_length + x: the ground of cell (x, y), as the map's
  // creation places it (the engine's resource 0, the ground model).
  for (int32_t i = 0; i < cells; ++i) {
    const auto at = static_cast<uint32_t>(kCellObjectSize * i);
    const int32_t x = i % row_length, y = i / row_length;
    put32(cell_objects, at + kCellObjectHandle, 0);
    put32(cell_objects, at + kCellObjectX, x * kWorldCell);
    put32(cell_objects, at + kCellObjectY, y * kWorldCell);
    put32(cell_objects, at + kCellObjectZ, static_cast<size_t>(i) < heights.size() ? heights[i] : 0);
    put8(cell_objects, at + kCellObjectCellX, static_cast<uint8_t>(x));
    put8(cell_objects, at + kCellObjectCellY, static_cast<uint8_t>(y));
  }
  std::vector<uint8_t> b;
  append(b, block);
  append(b, scene_objects);
  append(b, cell_objects);
  return b;
}

namespace {
// The scene objects of a mission into its object tables: the count in the
// module block, the records after it, each untagged, its handle the
// resource's number in the resource list.
void place_scene_objects(std::vector<uint8_t>& tables, const std::vector<SceneObjectPlacement>& objects) {
  using namespace exe;
  const std::vector<std::string> names = engine_resource_names();
  const size_t count = std::min(objects.size(), static_cast<size_t>(kSceneObjectMax));
  put32(tables, kSceneObjectCount - kSceneModuleBlock, static_cast<int32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const SceneObjectPlacement& o = objects[i];
    const auto name = std::find(names.begin(), names.end(), o.resource);
    if (name == names.end()) throw std::out_of_range("no such engine resource: " + o.resource);
    const auto at = static_cast<uint32_t>(kSceneModuleBlockSize + kSceneObjectSize * i);
    put32(tables, at + kObjectHandle, static_cast<int32_t>(name - names.begin()));
    put32(tables, at + kObjectX, o.x);
    put32(tables, at + kObjectY, o.y);
    put32(tables, at + kObjectZ, o.z);
    put16(tables, at + kObjectAngle3, o.heading);
    put8(tables, at + kSceneObjectTagChar, kUntagged);
    put8(tables, at + kSceneObjectTagNumber, kUntagged);
  }
}
}  // namespace

// ---- the campaign ----

MissionLayout first_mission() {
  return mission_on_the_plain(kFirstMissionName, kSecondMissionName, kFirstMissionEntry, {12, 3});
}
MissionLayout second_mission() {
  return mission_on_the_plain(kSecondMissionName, kEndingMissionName, kSecondMissionEntry, {3, 3});
}
MissionLayout ending_mission() { return mission_on_the_plain(kEndingMissionName, "", kEndingMissionEntry, {3, 3}); }

MissionLayout orders_mission() {
  MissionLayout m = first_mission();
  m.units.at(1).facing = kTowardRow0;
  // The cell was one of the deployment zone's, which the first round no
  // longer uses.
  m.cells.at(static_cast<size_t>(kPickUpCell.second * m.record.row_length + kPickUpCell.first)).marker = kPickUpTag;
  return m;
}

MissionLayout flyover_mission() { return mission_on_the_plain(kFlyoverMissionName, "", 0, {3, 3}); }

MissionLayout area_orders_mission() {
  MissionLayout m = orders_mission();
  m.units.at(kMortar).type = kMortarType;
  m.units.at(kHealer).facing = kTowardNextColumn;
  m.units.at(kHealer).healing_skill = 1;
  m.units.at(2).facing = kTowardRow0;  // the howitzer
  constexpr uint8_t kHoldGround = 3;  // the computer side's behaviour
  const UnitPlacement crate{kComputerSide, kCrateType, kCrateCell.first, kCrateCell.second, kTowardRow0, kHoldGround};
  m.cells.at(static_cast<size_t>(crate.y * m.record.row_length + crate.x)).occupant =
      static_cast<uint16_t>(m.units.size());
  m.cells.at(static_cast<size_t>(kCaptureCell.second * m.record.row_length + kCaptureCell.first)).marker = kFreeSite;
  m.units.push_back(crate);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      m.cells.at(static_cast<size_t>((kAreaWalkerCell.second + dy) * m.record.row_length + kAreaWalkerCell.first + dx))
          .occupant = static_cast<uint16_t>(kAreaWalker);
  m.units.push_back({kPlayer0, kWalkerType, kAreaWalkerCell.first, kAreaWalkerCell.second, kTowardRow0});
  return m;
}

MissionLayout reaction_mission() {
  MissionLayout m = orders_mission();
  m.units.at(1).facing = kTowardNextColumn;
  UnitPlacement& howitzer = m.units.at(2);
  m.cells.at(static_cast<size_t>(howitzer.y * m.record.row_length + howitzer.x)).occupant = 0xffff;
  howitzer.y = static_cast<uint8_t>(howitzer.y + 1);
  m.cells.at(static_cast<size_t>(howitzer.y * m.record.row_length + howitzer.x)).occupant = 2;
  m.cells.at(static_cast<size_t>(kLevelCell.second * m.record.row_length + kLevelCell.first)).marker = kRaisedLevelTag;
  return m;
}

MissionLayout ready_line_mission() {
  MissionLayout m = first_mission();
  const auto cell = [&m](int x, int y) -> MapCellFields& {
    return m.cells.at(static_cast<size_t>(y * m.record.row_length + x));
  };
  for (const UnitPlacement& u : m.units) cell(u.x, u.y).occupant = exe::kNoUnitId;
  // The computer side's behaviours: holding its ground; waiting, which
  // first moves toward the nearest unit of another side that is not ready
  // to fire (no random choice in it).
  constexpr uint8_t kHoldGround = 3, kWaitThenMove = 1;
  m.units = {
      {kPlayer0, kWalkerType, kWalkerCell.first, kWalkerCell.second, kTowardRow0},
      {kPlayer0, 1, 5, 11, kTowardNextColumn},
      {kPlayer0, kMarksmanType, 8, 15, kTowardRow0},
      {kPlayer0, kMarksmanType, 4, 13, kTowardNextColumn},
      {kComputerSide, 0, 11, 3, kSouth, kHoldGround},
      {kComputerSide, kRunnerType, 6, 13, kSouth, kWaitThenMove, 3},
  };
  for (size_t id = 0; id < m.units.size(); ++id) cell(m.units[id].x, m.units[id].y).occupant = static_cast<uint16_t>(id);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) cell(kWalkerCell.first + dx, kWalkerCell.second + dy).occupant = kWalker;
  return m;
}

MissionLayout attack_classes_mission() {
  MissionLayout m = first_mission();
  constexpr uint8_t kHoldGround = 3;  // the computer side's behaviour
  const auto place = [&m](const UnitPlacement& u) {
    m.cells.at(static_cast<size_t>(u.y * m.record.row_length + u.x)).occupant = static_cast<uint16_t>(m.units.size());
    m.units.push_back(u);
  };
  m.units.at(kFirstAttacker).type = kAttackerTypes[0];
  m.units.at(kFirstAttacker).facing = kTowardNextColumn;
  m.units.at(2).facing = kTowardRow0;  // the howitzer
  for (size_t k = 1; k < 4; ++k)
    place({kPlayer0, kAttackerTypes[k], kAttackerCells[k].first, kAttackerCells[k].second, kTowardNextColumn});
  for (size_t k = 1; k < 4; ++k)
    place({kComputerSide, 0, static_cast<uint8_t>(kAttackerCells[k].first + 3), kAttackerCells[k].second, kSouth,
           kHoldGround});
  place({kComputerSide, kCrateType, 4, 12, kTowardRow0, kHoldGround});
  place({kComputerSide, 0, kBlastRiflemanCell.first, kBlastRiflemanCell.second, kSouth, kHoldGround});
  place({kComputerSide, kBunkerType, kBunkerCell.first, kBunkerCell.second, kSouth, kHoldGround});
  return m;
}

MissionLayout campaign_map() {
  MissionLayout m;
  // No mission follows the map and it has no entry of its own: the screen
  // puts the chosen mission's entry into the record once the map is loaded.
  m.record = campaign_record(kCampaignMapName, "", 0);
  m.record.rows = m.record.row_length = kCampaignMapSide;
  m.site = {0, 0};
  for (int y = 0; y < kCampaignMapSide; ++y) {
    for (int x = 0; x < kCampaignMapSide; ++x) {
      MapCellFields c;
      c.x = static_cast<uint8_t>(x);
      c.y = static_cast<uint8_t>(y);
      c.ground_object = static_cast<uint16_t>(y * kCampaignMapSide + x);
      for (const Region& r : kRegions)
        if (r.x == x && r.y == y) c.marker = r.number;
      m.cells.push_back(c);
    }
  }
  return m;
}

MissionLayout duel_mission() {
  MissionLayout m = mission_on_the_plain(kDuelMissionName, "", 0, {12, 3});
  m.record.mission_type = kDuelMissionKind;
  m.record.player_balances = {kDuelBalance, kDuelBalance, kDuelBalance, kDuelBalance};
  m.record.session_value_a = kDuelRecruitLevel;
  constexpr uint8_t kPlayer1 = 1;
  for (MapCellFields& c : m.cells)
    if (c.x >= 11 && c.x <= 14 && c.y >= kDeployY0 && c.y <= kDeployY1) c.marker = kPlayer1 + 1;
  for (const UnitPlacement u : {UnitPlacement{kPlayer1, 0, 12, 13, kNorth}, UnitPlacement{kPlayer1, 1, 13, 13, kNorth}}) {
    m.cells.at(static_cast<size_t>(u.y * kMapSide + u.x)).occupant = static_cast<uint16_t>(m.units.size());
    m.units.push_back(u);
  }
  return m;
}

MissionLayout arena_mission() {
  MissionLayout m = duel_mission();
  m.record.script = kArenaMissionName;
  m.record.mission_type = kArenaMissionKind;
  for (MapCellFields& c : m.cells) {
    if (c.x == m.site.first && c.y == m.site.second) c.marker = kFirstKindHeldBy0;
    if (c.x == kSecondKindSite.first && c.y == kSecondKindSite.second) c.marker = kSecondKindHeldBy0;
  }
  return m;
}

MissionLayout arena_losses_mission() {
  MissionLayout m = arena_mission();
  const auto cell = [&](std::pair<uint8_t, uint8_t> at) -> MapCellFields& {
    return m.cells.at(static_cast<size_t>(at.second * kMapSide + at.first));
  };
  // Player 1's two units a cell apart on the struck cell's row, the third
  // on the row behind.
  for (size_t id = 0; id < m.units.size(); ++id) {
    UnitPlacement& u = m.units[id];
    if (u.owner != 1) continue;
    cell({u.x, u.y}).occupant = 0xffff;
    const auto at = u.type == 0 ? kArenaLossCells[0] : kArenaLossCells[1];
    u.x = at.first;
    u.y = at.second;
    cell(at).occupant = static_cast<uint16_t>(id);
  }
  cell(kArenaLossCells[2]).occupant = static_cast<uint16_t>(m.units.size());
  m.units.push_back({1, 0, kArenaLossCells[2].first, kArenaLossCells[2].second, kNorth});
  return m;
}

MissionLayout solo_mission() {
  MissionLayout m = mission_on_the_plain(kSoloMissionName, "", 0, {12, 3});
  m.record.mission_type = kSoloMissionKind;
  return m;
}

MissionLayout engine_road_mission() {
  MissionLayout m = mission_on_the_plain(kEngineRoadMission, "", kFirstMissionEntry, {12, 3});
  // Each on the ground of its cell (of the map's nearest one, off the map).
  auto at = [&](const char* resource, double cx, double cy, uint16_t heading = 0) {
    const int row = std::clamp(static_cast<int>(std::lround(cy)), 0, kMapSide - 1);
    m.scene_objects.push_back({resource, static_cast<int32_t>(std::lround(cx * exe::kWorldCell)),
                               static_cast<int32_t>(std::lround(cy * exe::kWorldCell)), row_height(row), heading});
  };
  // The floor over player 0's rows and south of the map, under the chase
  // view's eye.
  at("en_plaza.3do", 7.5, 33.5);
  // The towers: the first between the first round's chase view and player
  // 0's first unit, the others beside that sight line.
  at(kTowerResource, kBlockingTowerCell.first, kBlockingTowerCell.second, 0x100);
  at("en_tower2.3do", 9, 12, 0x80);
  at("en_tower3.3do", 10, 13, 0x180);
  at("en_tower4.3do", 11, 10);
  at("en_pivot.3do", 1, 11);
  at("en_pivot.3do", 3, 11, 0x400);
  at("en_sprite.3do", 2, 9);
  at("en_sprite2.3do", -0.5, 9.5);
  at("en_banner.3do", -1, 12);
  at("en_banner2.3do", -1, 15);
  at("en_globe.3do", 1, 14);
  at("en_detail.3do", 5, 11);
  at("en_detail.3do", 2, 12);
  at("en_detail.3do", -1, 11);
  at("en_detail2.3do", 2, 15);
  at("en_detail3.3do", 5, 13);
  at("en_marker.3do", 3, 14);
  return m;
}

std::vector<uint8_t> mission_file(const MissionLayout& m) {
  std::vector<uint8_t> f = mission_record_bytes(m.record);
  std::vector<int32_t> heights;
  for (const MapCellFields& c : m.cells) {
    append(f, map_cell_bytes(c));
    heights.push_back(c.height);
  }
  std::vector<uint8_t> units(exe::kUnitTableBytes, 0);
  for (size_t id = 0; id < m.units.size() && id < static_cast<size_t>(exe::kUnitSlotCount); ++id) {
    const std::vector<uint8_t> u = unit_record_bytes(static_cast<uint16_t>(id), m.units[id]);
    std::copy(u.begin(), u.end(), units.begin() + static_cast<std::ptrdiff_t>(id * exe::kUnitRecordSize));
  }
  append(f, units);
  std::vector<uint8_t> tables = object_tables_bytes(m.record.rows, m.record.row_length, heights);
  place_scene_objects(tables, m.scene_objects);
  append(f, tables);
  return f;
}

// ---- the engine set ----

std::vector<uint8_t> sine_table_file() {
  std::vector<uint8_t> b(engine::kSineTableBytes, 0);
  for (uint32_t k = 0; k < engine::kSineTableBytes / 2; ++k) {
    const double v = 16384 * std::sin(2 * std::numbers::pi * k / 4096);
    put16(b, 2 * k, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
  }
  return b;
}

std::vector<uint8_t> arctangent_table_file() {
  std::vector<uint8_t> b(engine::kArctangentTableBytes, 0);
  for (uint32_t i = 0; i < engine::kArctangentTableBytes / 2; ++i) {
    const double v = std::atan(i / 1024.0) * 4096 / (2 * std::numbers::pi);
    put16(b, 2 * i, static_cast<uint16_t>(std::lround(v)));
  }
  return b;
}

namespace {
// The object of an engine resource: the backdrop is the missions' landscape
// (both missions have the same map), the others synthetic_models.h's.
std::vector<uint8_t> object_of(const std::string& name, const std::map<std::string, std::vector<uint8_t>>& replaced = {}) {
  if (const auto at = replaced.find(name); at != replaced.end()) return at->second;
  if (name != kBackdropModelResource) {
    const std::vector<std::string> names = engine_resource_names();
    return engine_object(name, [&](const std::string& n) {
      const auto at = std::find(names.begin(), names.end(), n);
      return at == names.end() ? -1 : static_cast<int32_t>(at - names.begin());
    });
  }
  std::vector<GroundCell> cells;
  for (const MapCellFields& c : first_mission().cells) cells.push_back({c.x, c.y, c.height});
  return landscape_object(cells);
}

std::vector<uint8_t> object_data(const std::vector<std::string>& names,
                                 const std::map<std::string, std::vector<uint8_t>>& replaced) {
  std::vector<uint8_t> b;
  for (const std::string& name : names) append(b, object_of(name, replaced));
  return b;
}

std::vector<uint8_t> resource_list(const std::vector<std::string>& names,
                                   const std::map<std::string, std::vector<uint8_t>>& replaced) {
  std::vector<uint8_t> b;
  size_t offset = 0;
  for (size_t k = 0; k < names.size(); ++k) {
    std::vector<uint8_t> record(4 + names[k].size() + 1 + 4, 0);
    put32(record, 0, static_cast<int32_t>(names[k].size()));
    std::copy(names[k].begin(), names[k].end(), record.begin() + 4);
    // One byte the engine ignores, then the object's offset in the data.
    put32(record, static_cast<uint32_t>(4 + names[k].size() + 1), static_cast<int32_t>(offset));
    offset += object_of(names[k], replaced).size();
    append(b, record);
  }
  return b;
}

}  // namespace

std::vector<uint8_t> engine_object_data_file(const std::vector<std::string>& names) { return object_data(names, {}); }
std::vector<uint8_t> resource_list_file(const std::vector<std::string>& names) { return resource_list(names, {}); }

namespace {
// The models' textures and the engine road's after them.
std::vector<ModelTexture> all_model_textures() {
  std::vector<ModelTexture> textures = model_textures();
  for (const ModelTexture& t : engine_road_textures()) textures.push_back(t);
  return textures;
}
}  // namespace

std::vector<uint8_t> texture_directory_file(const std::vector<std::string>& names) {
  const std::vector<ModelTexture> models = all_model_textures();
  std::vector<uint8_t> b(8, 0);
  put32(b, 0, static_cast<int32_t>(engine::kDbinTag));
  put32(b, 4, static_cast<int32_t>(names.size() + models.size()));
  auto add = [&](size_t k, const std::string& name, uint32_t offset, uint32_t length) {
    std::vector<uint8_t> entry(4 + engine::kTextureNameSize + 4 + 4, 0);
    put32(entry, 0, static_cast<int32_t>(k));
    put_text(entry, 4, name, engine::kTextureNameSize);
    put32(entry, 4 + engine::kTextureNameSize, static_cast<int32_t>(offset));  // in the texture data
    put32(entry, 8 + engine::kTextureNameSize, static_cast<int32_t>(length));
    append(b, entry);
  };
  // The models' images after the grey slot, one after the other, then the
  // particles' slot.
  uint32_t offset = exe::kTextureSlotBytes;
  for (const ModelTexture& t : models) offset += static_cast<uint32_t>(texture_image(t).size());
  for (size_t k = 0; k < names.size(); ++k) add(k, names[k], k == 0 ? offset : 0, exe::kTextureSlotBytes);
  offset = exe::kTextureSlotBytes;
  for (const ModelTexture& t : models) {
    const auto length = static_cast<uint32_t>(texture_image(t).size());
    add(static_cast<size_t>(t.index), t.name, offset, length);
    offset += length;
  }
  return b;
}

std::vector<uint8_t> texture_data_file() {
  std::vector<uint8_t> b(exe::kTextureSlotBytes, 0);
  for (uint32_t i = 0; i < exe::kTextureSlotBytes; i += 2) put16(b, i, 0x8410);  // mid grey in 5-6-5
  for (const ModelTexture& t : all_model_textures()) append(b, texture_image(t));
  // The particles' slot: 256 texels a row, each row of cells its colour.
  constexpr uint32_t kSide = 256, kCell = kSide / kParticleCells;
  std::vector<uint8_t> particles(exe::kTextureSlotBytes, 0);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) put16(particles, 2 * (y * kSide + x), kParticleColours[y / kCell]);
  append(b, particles);
  return b;
}

std::vector<std::string> engine_resource_names() {
  std::vector<std::string> names = {kGroundModelResource};
  for (uint32_t k = 0; k < 10; ++k) names.push_back(feature_name(k));
  for (const char* n : {kMarkerResource, kSensedMarkerResource, kBackdropModelResource}) names.emplace_back(n);
  // One resource a model, which the types that show it share.
  for (const UnitTypeFacts& t : kUnitTypes)
    if (std::find(names.begin(), names.end(), t.model) == names.end()) names.emplace_back(t.model);
  for (const std::string& n : detail_resource_names()) names.push_back(n);
  names.emplace_back(kEffectModelResource);
  names.emplace_back(kHullModelResource);
  for (const std::string& n : engine_road_resource_names()) names.push_back(n);
  names.emplace_back(kCannonModelResource);
  names.emplace_back(kBarrelModelResource);
  for (const std::string& n : file_object_resource_names()) names.push_back(n);
  names.emplace_back(kMastModelResource);
  return names;
}

std::vector<std::string> engine_texture_names() { return {"spark", "smoke", "flame", "dust"}; }

std::vector<std::pair<uint32_t, std::string>> engine_library_texts() {
  std::vector<std::pair<uint32_t, std::string>> t;
  auto add = [&]<class Library>() {
    using Startup = engine::StartupLayout<Library>;
    t.emplace_back(Startup::kPathAffix, "");
    t.emplace_back(Startup::kSineFileName, kSineFile);
    t.emplace_back(Startup::kArctangentFileName, kArctangentFile);
    t.emplace_back(Startup::kObjectDataFileName, kObjectDataFile);
    t.emplace_back(Startup::kResourceListFileName, kResourceListFile);
    t.emplace_back(engine::TextureLayout<Library>::kDirectoryFileName, kTextureDirectoryFile);
    // What the start reports of an engine set it can't read.
    using Textures = engine::TextureLayout<Library>;
    for (const auto& [at, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
             {Startup::kClosingText, "."},
             {Startup::kLongNameClosingText, ": a name too long."},
             {Startup::kSineFailedText, "No sine table: "},
             {Startup::kObjectDataFailedText, "No object data: "},
             {Startup::kResourceListFailedText, "No resource list: "},
             {Startup::kLongNameText, "Resource list "},
             {Startup::kCountNameFailedText, "Resource list cut in a name: "},
             {Startup::kCountTailFailedText, "Resource list cut in a record: "},
             {Startup::kTooManyText, "More resources than the tables hold."},
             {Startup::kOffsetFailedText, "No object at an offset in "},
             {Textures::kDirectoryFailedText, "No texture directory: "},
             {Textures::kNotDbinText, "Not a texture directory: "},
             {Textures::kTooManyTexturesText, "More textures than the directory holds."}})
      t.emplace_back(at, text);
  };
  add.template operator()<engine::Kosvelt>();
  add.template operator()<engine::Kovra>();
  return t;
}

std::vector<uint8_t> first_mission_script() { return mission_script("the synthetic campaign's first mission"); }
std::vector<uint8_t> first_mission_script(int32_t last_round) {
  return mission_script("the synthetic campaign's first mission", last_round);
}
std::vector<uint8_t> scripts_road_mission_script() {
  return mission_script("the synthetic campaign's first mission, its scripts' road open", kLastRound, true);
}
std::vector<uint8_t> selection_road_mission_script() {
  std::vector<uint8_t> script = mission_script("the synthetic campaign's first mission, its units selected by the script");
  // After each of player 0's attacks (A = 3), and as round 2 starts; then,
  // as round 2 starts, the scripts' road's message in the dialog's look,
  // under the title of the message about player 0's first unit it replaces
  // (of no event, so closing it runs nothing).
  std::string box;
  for (int32_t v : kRoadMessageBox) box += " " + n(v);
  const std::string select =
      ">" + std::string(kEventEqualsKeyword) + " _A 3;\r\n" + words(kSelectNextUnit, "") + ";\r\n>" +
      kEventEqualsKeyword + " _A " + n(kTurnStartEvent) + ";\r\n&" + kTurnInRangeKeyword + " 2 2;\r\n" +
      words(kSelectNextUnit, "") + ";\r\n" +
      words(kShowUnitMessage, "0 0" + box + " -1 \"" + kRoadMessageName + "\" \"" + kRoadMessageKeys[0] + "\" \"" +
                                  kRoadMessageKeys[1] + "\"") +
      ";\r\n" + script_message(kRoadDialogStyle) + ";\r\n";
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), select.begin(), select.end());
  return script;
}

std::vector<uint8_t> solo_message_mission_script() {
  std::vector<uint8_t> script = mission_script("the synthetic game's mission for one player at one computer");
  // After player 0's moves (A = 2), the scripts' road's message in box style 3.
  const std::string message = ">" + std::string(kEventEqualsKeyword) + " _A 2;\r\n" +
                              script_message(kRoadDimmedStyle, kRoadGreyMessageKeys) + ";\r\n";
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), message.begin(), message.end());
  return script;
}

std::vector<uint8_t> second_mission_script() {
  std::vector<uint8_t> script = mission_script("the synthetic campaign's second mission");
  // With the result, the counter reward.
  const std::string reward = ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent) + ";\r\n&" +
                             std::string(kTurnInRangeKeyword) + " " + n(kLastRound) + " " + n(kLastRound) + ";\r\n" +
                             kSetMissionValueKeyword + " " + n(kCounterRewardIndex) + " " + n(kCounterReward) +
                             ";\r\n";
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), reward.begin(), reward.end());
  return script;
}
std::vector<uint8_t> arena_losses_script() {
  std::vector<uint8_t> script = mission_script("the synthetic game's mission for two players, its defenders struck");
  const std::string losses = ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnStartEvent) + ";\r\n&" +
                             std::string(kTurnInRangeKeyword) + " 1 1;\r\n" +
                             words(kDestroyUnitA, n(kArenaStruckCell.first) + " " + n(kArenaStruckCell.second)) +
                             ";\r\n";
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), losses.begin(), losses.end());
  return script;
}

std::vector<uint8_t> duel_mission_script() {
  std::vector<uint8_t> script = mission_script("the synthetic game's mission of several sides", kDuelLastRound);
  // Before the end check: the end of every turn of a round (A = 1, C the
  // player whose turn ended) counts one in mission value 9 + player.
  std::string marks;
  for (int p = 0; p < 2; ++p)
    marks += ">" + std::string(kEventEqualsKeyword) + " _A " + n(kTurnEndEvent) + ";\r\n&" +
             std::string(kEventEqualsKeyword) + " _C " + n(p) + ";\r\n" + kAddMissionValueKeyword + " " +
             n(kTurnCountIndex + p) + " 1;\r\n";
  const std::string end = ":end\r\n";
  script.insert(script.end() - static_cast<std::ptrdiff_t>(end.size()), marks.begin(), marks.end());
  return script;
}

std::vector<uint8_t> flyover_mission_script() {
  // The flight's command: entry 0, selector 0 the look-at point, 1 each
  // eye position after the last.
  const std::string flight = std::string(kFlightEntryWord.keyword) + " 0 ";
  const auto operands = [](const WorldPoint& p) { return n(p.x / 16) + " " + n(p.y / 16) + " " + n(p.z / 16); };
  std::vector<std::string> statements = {"# the map the campaign map's region 1 flies over: its camera flight",
                                         ">" + std::string(kEventEqualsKeyword) + " _A " + n(kMissionStartEvent),
                                         flight + "0 " + operands(kFlightLookAt)};
  for (const WorldPoint& p : kFlightPoints) statements.push_back(flight + "1 " + operands(p));
  return script_file(statements);
}

std::vector<uint8_t> campaign_map_script() { return script_file({"# the synthetic campaign's map: no events"}); }

void add_campaign_files(Files& files) {
  const std::string first = kMaps + std::string(kFirstMissionName), second = kMaps + std::string(kSecondMissionName);
  files[first + kMissionExtension] = mission_file(first_mission());
  files[first + kScriptExtension] = first_mission_script();
  files[second + kMissionExtension] = mission_file(second_mission());
  files[second + kScriptExtension] = second_mission_script();
  const std::string duel = kMaps + std::string(kDuelMissionName);
  files[duel + kMissionExtension] = mission_file(duel_mission());
  files[duel + kScriptExtension] = duel_mission_script();
  const std::string arena = kMaps + std::string(kArenaMissionName);
  files[arena + kMissionExtension] = mission_file(arena_mission());
  files[arena + kScriptExtension] = mission_script("the synthetic game's mission for two players without sides");
  const std::string solo = kMaps + std::string(kSoloMissionName);
  files[solo + kMissionExtension] = mission_file(solo_mission());
  files[solo + kScriptExtension] = mission_script("the synthetic game's mission for one player at one computer");
  const std::string flyover = kMaps + std::string(kFlyoverMissionName);
  files[flyover + kMissionExtension] = mission_file(flyover_mission());
  files[flyover + kScriptExtension] = flyover_mission_script();
  files["Pictures/" + std::string(kFlyoverPictureFile)] = screen_picture_file(96);
  const std::string ending = kMaps + std::string(kEndingMissionName);
  files[ending + kMissionExtension] = mission_file(ending_mission());
  files[ending + kScriptExtension] = script_file({"# the campaign's end: no events"});
  const std::string map = kMaps + std::string(kCampaignMapName);
  files[map + kMissionExtension] = mission_file(campaign_map());
  files[map + kScriptExtension] = campaign_map_script();
  files[std::string("Sounds/") + kSceneSoundFile] = wave_file();
  // The event texts: the scripts' road's message, another entry and the
  // Solo road's unended one; the message it queues.
  files[kRoadMessageFile] = markup_file({{"K0", "Not this one."}, {kRoadMessageKeys, kRoadMessageText}});
  for (char c : "{:" + std::string(kRoadGreyMessageKeys) + " " + kRoadGreyMessageText)
    files[kRoadMessageFile].push_back(static_cast<uint8_t>(c));
  files[kRoadQueuedMessageFile] = markup_file({{"KL", "Then this one."}});

  add_engine_set(files, kEngineSetFolder);
}

void replace_engine_objects(Files& files, const std::map<std::string, std::vector<uint8_t>>& objects) {
  const std::string set = kEngineSetFolder;
  files[set + kObjectDataFile] = object_data(engine_resource_names(), objects);
  files[set + kResourceListFile] = resource_list(engine_resource_names(), objects);
}

void add_engine_set(Files& files, const std::string& set) {
  files[set + kSineFile] = sine_table_file();
  files[set + kArctangentFile] = arctangent_table_file();
  files[set + kObjectDataFile] = engine_object_data_file(engine_resource_names());
  files[set + kResourceListFile] = resource_list_file(engine_resource_names());
  files[set + kTextureDirectoryFile] = texture_directory_file(engine_texture_names());
  files[set + kTextureDataFile] = texture_data_file();
}

std::vector<std::pair<std::string, std::string>> campaign_image_texts() {
  return {
      // The new game's first mission, in the base game and in the add-on.
      {"lobby.base_first_mission", kFirstMissionName},
      {"lobby.addon_first_mission", kFirstMissionName},
      {"lobby.mission_path_format", kMissionPathJoin},
      // The set-up page's list of missions and the record it reads.
      {"lobby.mission_pattern", std::string("*") + kMissionExtension},
      {"lobby.mission_record_format", kMissionFileFormat},
      // The mission whose slot-1 idle model is unit type 61: none of the
      // campaign's.
      {"scenes.idle_mission_name", "Idle"},
      // The scene's engine resources of the engine set.
      {"scenes.marker_name", kMarkerResource},
      {"scenes.sensed_marker_name", kSensedMarkerResource},
      {"scenes.backdrop_name", kBackdropModelResource},
  };
}

std::vector<std::pair<uint32_t, std::string>> campaign_texts() {
  std::vector<std::pair<uint32_t, std::string>> t = {
      // The mission a one-player game begins with (the players' set-up
      // copies it into the session's mission name), base game and add-on:
      // both campaigns begin with the first mission.
      {exe::kStartMissionName1, kFirstMissionName},
      {exe::kStartMissionName2, kFirstMissionName},
      // The mission the campaign map's site 52 names: the second.
      {kSecondSiteMissionName, kSecondMissionName},
      // The mission flown over for a region's preview, by its number (the
      // campaign map's region 1: F1), and the picture shown before the
      // flight (the engine display page's background too).
      {exe::kFlyoverMissionFormat, "F%d"},
      {exe::kFlyoverPicture, kFlyoverPictureFile},
      // The between-mission screen's campaign map, base game and add-on.
      {exe::kPrepMapMission1, kCampaignMapName},
      {exe::kPrepMapMission2, kCampaignMapName},
      // LoadMission's full name of the mission file; StartMission's of the
      // mission script (and MissionFileExists').
      {exe::kMissionFileFormat, kMissionFileFormat},
      {exe::kMissionPathFormat, kScriptFileFormat},
      // StartEngine's folders of the engine set, and the object file's name.
      {exe::kSceneryDirectoryFormat, kSceneryFolderFormat},
      {exe::kTextureDirectoryFormat, kEngineFolderFormat},
      {exe::kDataFileDirectoryFormat, kEngineFolderFormat},
      {exe::kAngleTableDirectoryFormat, kEngineFolderFormat},
      {exe::kFileObjectNameFormat, kObjectFileFormat},
      {exe::kTextureDataFileName, kTextureDataFile},
      // The engine set's resources the map's creation and the sites name.
      {exe::kGroundModelName, kGroundModelResource},
      // A unit sound's file name, and the texts of roster value 10.
      {exe::kUnitSoundNameFormat, "%s%s%s%d%d.wav"},
      {exe::kUnitSoundTexts[9].a, kVeteranSoundA},
      {exe::kUnitSoundTexts[9].b, kVeteranSoundB},
      // The mission message's text.
      {exe::texts::kFormatOneNumber, "%d"},
      // The players' panel's line: the player's label and name.
      {exe::kPanelLineFormat, "%s %s"},
      // The textures the engine makes resident when it starts.
      {exe::kStartTextureNames[0], engine_texture_names()[0]},
      {exe::kStartTextureNames[1], engine_texture_names()[1]},
      {exe::kStartTextureNames[2], engine_texture_names()[2]},
      {exe::kStartTextureNames[3], engine_texture_names()[3]},
      // The script words of the mission scripts.
      {exe::script_command_keyword(kSetMissionValueCommand), kSetMissionValueKeyword},
      {exe::script_command_keyword(kMissionMessageCommand), kMissionMessageKeyword},
      {exe::script_command_keyword(kAddMissionValueCommand), kAddMissionValueKeyword},
      {kTurnInRangeCondition, kTurnInRangeKeyword},
      // The event messages' files.
      {exe::kEventFileFormat, kEventFileJoin},
      {exe::kEventFileDirectory, kEventFolder},
  };
  for (const RoadWord& w : kRoadCommands) t.emplace_back(exe::script_command_keyword(static_cast<int32_t>(w.address)), w.keyword);
  for (const RoadWord& w : kRoadConditions) t.emplace_back(w.address, w.keyword);
  for (const RoadWord& w : kRoadSecondCommands)
    t.emplace_back(exe::script_command_keyword(static_cast<int32_t>(w.address)), w.keyword);
  for (const RoadWord& w : kRoadSecondConditions) t.emplace_back(w.address, w.keyword);
  t.emplace_back(exe::script_command_keyword(static_cast<int32_t>(kSelectNextUnit.address)), kSelectNextUnit.keyword);
  for (const ScriptWord& w : kEffectsRoadWords) t.emplace_back(exe::script_command_keyword(w.entry), w.keyword);
  for (uint32_t name : kSceneSoundNames) t.emplace_back(name, kSceneSoundFile);
  for (uint32_t name : kEffectModelNames) t.emplace_back(name, kEffectModelResource);
  for (uint32_t k = 0; k < 10; ++k) t.emplace_back(exe::kFeatureModelFirst + exe::kFeatureModelStride * k, feature_name(k));
  return t;
}

}  // namespace game::synthetic
