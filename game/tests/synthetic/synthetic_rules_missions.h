// The missions of the rules' roads: what a mission's cells, decorations,
// tags and unit types give the unit rules to do, each on the synthetic
// game's 16 x 16 plain (the first mission's map, its heights and terrain)
// and played with --mission= in place of the campaign's first mission.
// Their names begin with "ru_"; each has a script of the same name.
//
// The unit types and classes they use are the unit definitions' (types 90
// and on, and the types 52 and 54 the type rules place): see
// unit_definitions_file().
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"
#include "synthetic_mission.h"

namespace game::synthetic {

using Cell = std::pair<uint8_t, uint8_t>;

// ---- the unit types ----

// A seeker: a rifleman of forty moves, the special order's unit.
inline constexpr uint8_t kSeekerType = 90;
// The rest, each described with its definition: the grenadier, the husk,
// the caller and the scout (the type after it), the recruit and the medic
// (likewise), the herald, the berserker, the stalker, the hulk; the pickets
// and the wreck the type rules place.
inline constexpr uint8_t kGrenadierType = 91, kHuskType = 92, kCallerType = 93, kRulesScoutType = 94, kRecruitType = 95,
                         kMedicType = 96, kHeraldType = 97, kBerserkerType = 98, kStalkerType = 99, kHulkType = 100,
                         kPicketType = 52, kWreckType = 54;
// The rules' road's classes (unit_definitions_file()).
// Classes the volleys' classes leave free: the three that act on open
// cells, reachable cells and units where the image's action table already
// says so (10 to 12), the others on enemies; the duelists', which advance,
// from 20 on (a class below 20 never advances).
inline constexpr uint8_t kSurveyorClass = 10, kOrderlyClass = 11, kHeraldClass = 12, kGrenadierClass = 13,
                         kLancerClass = 14, kPartnerClass = 42, kFusilierClass = 15, kCaptorClass = 37,
                         kBanisherClass = 45, kDuelistClass = 46, kChampionClass = 47, kBystanderClass = 48,
                         kSentryClass = kHeraldClass;
// Those of them within the image's class tables (0..47) that act on enemies.
inline constexpr uint8_t kRulesEnemyClasses[] = {kGrenadierClass, kLancerClass, kPartnerClass, kFusilierClass,
                                                 kCaptorClass,    kBanisherClass, kDuelistClass, kChampionClass};

// ---- the special orders' mission, ru_special ----
//
// The ground rises by one height step every four rows (rows 12..15 the
// highest). Player 0's units, in id order:
//   0 the first seeker on (2, 15) facing the next column, the cells
//     (3..15, 15) ahead of it tagged with the special order's pick-ups and
//     messages (kRowTags), the last the tag that draws one of the first
//     three;
//   1 the second seeker on (4, 11) facing the next column: the round's
//     first statements place decorations of the second kind on (5, 11)
//     ahead of it and on (4, 12); (6, 11) and (7, 11) on are the toggles of
//     the scene objects that stand on them, (8, 11) the tag that places a
//     decoration of the first kind;
//   2 a pusher (a seeker) on (2, 6) facing the next column, the computer
//     side's crate on (3, 6) and, on (4, 6), a pond (terrain 7, of the
//     kind that swallows a pushed unit);
//   3 a rifleman on (10, 6), by the teleport entrance (11, 6) of tag 6,
//     whose exit (14, 2) is free;
//   4 the walker on (6, 13), covering the cells around it, whose step
//     toward column 0 brings the decoration on (4, 12) beside it;
//   5 a rifleman on (10, 4), by the entrance (11, 4) of tag 7, whose exit
//     (14, 4) holds the computer side's rifleman.
// The computer side: the crate (unit 6) and the rifleman on the exit
// (unit 7), both holding their ground.
inline constexpr char kSpecialMissionName[] = "ru_special";
MissionLayout special_mission();
std::vector<uint8_t> special_mission_script();
inline constexpr size_t kFirstSeeker = 0, kSecondSeeker = 1, kPusher = 2, kFreeTraveller = 3, kRulesWalker = 4,
                        kLostTraveller = 5, kPondCrate = 6, kExitGuard = 7;
inline constexpr Cell kFirstSeekerCell{2, 15}, kSecondSeekerCell{4, 11}, kPusherCell{2, 6}, kPondCrateCell{3, 6},
    kPondCell{4, 6}, kFreeTravellerCell{10, 6}, kFreeEntrance{11, 6}, kFreeExit{14, 2}, kLostTravellerCell{10, 4},
    kGuardedEntrance{11, 4}, kGuardedExit{14, 4}, kRulesWalkerCell{6, 13}, kMineCell{4, 12},
    kClearedCell{5, 11}, kToggleCells[2] = {{6, 11}, {7, 11}}, kMarkCell{8, 11};
// The decorations' rectangle: its corner and size; its other cells hold
// units.
inline constexpr Cell kMinesCorner{4, 11}, kMinesSize{2, 2};
// The tags of the first seeker's row, (3, 15) to (15, 15): the synthetic
// image gives tags 11 to 70 the special order's seventeen effects in turn
// (tag 11 the first), and tag 10 becomes 11, 12 or 13 when the order
// reaches it.
inline constexpr uint8_t kRowTags[13] = {11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 10};
// The second seeker's: the two toggles (effects 14 and 15) and the
// decoration (effect 16).
inline constexpr uint8_t kToggleTags[2] = {24, 25}, kMarkTag = 26;
// What the effects leave: the toggles' tags, the decoration's (a tag of no
// effect), and the terrain of the teleports and the pond.
inline constexpr uint8_t kToggledTags[2] = {37, 36}, kMarkedTag = 71;
inline constexpr uint8_t kFreeTeleportTag = 6, kGuardedTeleportTag = 7;
inline constexpr uint8_t kEntranceTerrain = 9, kExitTerrain = 10, kPondTerrain = 7, kPondKind = 3;
// The scene objects the toggles turn, one on each toggle's cell (scene
// objects 0 and 1), and the one the first two messages' scenes turn, on
// the first's cell (scene object 2): the tank's model.
inline constexpr char kToggleModel[] = "tank.3do";
inline constexpr Cell kMessageObjectCell{3, 15};
// Mission value 9 counts the special order's events.
inline constexpr int32_t kSpecialEventsIndex = 9;

// ---- the type rules' and transitions' mission, ru_types ----
//
// Player 0's units in id order, each with what its orders meet:
//   0 a seeker on (10, 14) facing the next column, whose special orders
//     take the pick-ups of (11, 14) (its class switch flag) and, a step on,
//     of (12, 14) (the counter of four);
//   1 a partner (a stalker of the class whose rule switches to the
//     fusiliers beside a friend with that flag) on (10, 13), to attack the
//     computer side's unit on (12, 13);
//   2 the mortar on (9, 11), whose shell on that unit strikes every unit
//     within reach: the seeker, whose counter takes it, the partner, the
//     medic, the herald, itself;
//   3 the medic on (9, 13) (category 2, the reachable cells' class), to
//     step toward column 0 after;
//   4..12 the attackers of column 1, rows 11 down to 3, each facing the
//     next column with its target on column 3 (the lancer's on column 2,
//     beside it): a stalker the husk (category 9), the recruit (category 7),
//     the caller (category 3), the berserker (category 1), the lancer
//     (rule 1), a stalker, the captor (rule 4) and the banisher (rule 5)
//     (stalkers of those rules' classes) riflemen, and the promoter (a hulk
//     of the class that advances at each turn's start) the computer side's
//     hulk;
//   13 the stalker on (1, 2) (category 4), a rifleman on (3, 2);
//   14 the scout on (13, 6) (category 15, the open cells' class);
//   15 the herald on (13, 10) (category 6, the units acted on's class), to
//     step toward column 0;
//   16 the sentry (a stalker of the heralds' class, of shot limit 1) on
//     (12, 0) facing the next column, to be set ready, and 17 a rifleman on
//     (12, 2), on a camp (terrain 6, of the kind that refreshes its units at
//     each turn's start).
// The computer side's, holding their ground (all but the last bystanders,
// of a class that attacks nothing nearer than nine cells): the unit the
// partner and the mortar attack (18), the column's targets (19..27, in its
// order), the stalker's rifleman (28), a rifleman on (15, 15) (29), beside
// the cell (14, 15) that the first round's statements strew an overlay on,
// and a raider (30), a rifleman of the fusiliers' class (sure aim, two hit
// points a hit, within four cells) on (15, 1), within reach of the sentry
// and the rifleman by it. A mission start defines the camp's terrain.
inline constexpr char kTypesMissionName[] = "ru_types";
MissionLayout types_mission();
std::vector<uint8_t> types_mission_script();
inline constexpr size_t kTypesSeeker = 0, kPartner = 1, kTypesMortar = 2, kMedic = 3, kHuskHunter = 4,
                        kRecruit = 5, kCaller = 6, kBerserker = 7, kLancer = 8, kCharger = 9, kCaptor = 10,
                        kBanisher = 11, kPromoter = 12, kStalker = 13, kTypesScout = 14, kHerald = 15, kSentry = 16,
                        kBait = 17;
inline constexpr size_t kMortarTarget = 18, kFirstColumnTarget = 19, kStalkersTarget = 28, kStrewnVictim = 29,
                        kRaider = 30;
inline constexpr Cell kTypesSeekerCell{10, 14}, kPartnerCell{10, 13}, kTypesMortarCell{9, 11}, kMedicCell{9, 13},
    kMortarTargetCell{12, 13}, kStalkerCell{1, 2}, kScoutCell{13, 6}, kHeraldCell{13, 10}, kSentryCell{13, 1},
    kBaitCell{12, 2}, kRaiderCell{15, 1}, kStrewnCell{14, 15}, kStrewnVictimCell{15, 15};
inline constexpr int32_t kStrewnHeightSteps = 3;  // the cell's height, 480
inline constexpr uint8_t kFlagTag = 23, kCounterTag = 19;
inline constexpr uint8_t kCampTerrain = 6, kCampKind = 6;
// The attackers of column 1, by row, each of its type and, where the
// mission's editor gave it another, its class (kTypesClass: the type's);
// their targets' types and columns.
inline constexpr uint8_t kTypesClass = 255;
struct ColumnAttack {
  size_t id;
  uint8_t type, unit_class, row, target_type, target_x;
};
inline constexpr ColumnAttack kColumnAttacks[] = {
    {kHuskHunter, kStalkerType, kTypesClass, 11, kHuskType, 3},
    {kRecruit, kRecruitType, kTypesClass, 10, 0, 3},
    {kCaller, kCallerType, kTypesClass, 9, 0, 3},
    {kBerserker, kBerserkerType, kTypesClass, 8, 0, 3},
    {kLancer, kStalkerType, kLancerClass, 7, 0, 2},
    {kCharger, kStalkerType, kTypesClass, 6, 0, 3},
    {kCaptor, kStalkerType, kCaptorClass, 5, 0, 3},
    {kBanisher, kStalkerType, kBanisherClass, 4, 0, 3},
    {kPromoter, kHulkType, kDuelistClass, 3, kHulkType, 3}};
// The units whose class the mission gives.
std::vector<std::pair<size_t, uint8_t>> types_mission_classes();

// ---- the malfunctions' mission, ru_misfire ----
//
// Player 0's five grenadiers (class shot limit 0: every attack risks a
// malfunction) on column 1, rows 13, 11, 9, 6 and 3, facing the next
// column, each two cells from a bystander of the computer side on column 3
// (units 5 to 9, in the same order).
inline constexpr char kMisfireMissionName[] = "ru_misfire";
MissionLayout misfire_mission();
inline constexpr uint8_t kGrenadierRows[5] = {13, 11, 9, 6, 3};
inline constexpr size_t kFirstBystander = 5;
// The bystanders, of the class that attacks nothing within reach.
std::vector<std::pair<size_t, uint8_t>> misfire_mission_classes();

// ---- the attack areas' mission, ru_areas ----
//
// Five bombards of player 0 (units 0 to 4: seekers, their class the
// mission's), each of a class whose attack pattern strikes an area: on
// column 1, rows 14, 8 and 2, and on column 9, rows 14 and 8, each facing
// the next column. Around each, the computer side's bystanders (units 5
// on, four a bombard in its order): its target two cells on, one beside
// the target (a row lower), one beside the bombard (a row lower) and one
// behind the target (a column on). The slots lie six rows or eight columns
// apart, beyond every area's reach of another slot's units.
inline constexpr char kAreasMissionName[] = "ru_areas";
struct AreaSlot {
  uint8_t unit_class;
  Cell attacker;
};
// The classes and their patterns: around the attacker (the units beside
// it), the target struck to immobilise it, the target and its ring, the
// cone ahead, the spread about the target.
inline constexpr uint8_t kAroundClass = 4, kImmobiliseClass = 3, kRingClass = 7, kConeClass = 5, kSpreadClass = 8;
inline constexpr AreaSlot kAreaSlots[5] = {{kAroundClass, {1, 14}},
                                           {kImmobiliseClass, {1, 8}},
                                           {kRingClass, {1, 2}},
                                           {kConeClass, {9, 14}},
                                           {kSpreadClass, {9, 8}}};
// The bystanders of slot k: the target, the one beside it, the one beside
// the bombard, the one behind the target.
enum AreaUnit { kAreaTarget, kBesideTarget, kBesideBombard, kBehindTarget };
inline constexpr size_t area_unit(size_t slot, AreaUnit which) { return std::size(kAreaSlots) + 4 * slot + which; }
inline Cell area_cell(size_t slot, AreaUnit which) {
  const Cell a = kAreaSlots[slot].attacker;
  switch (which) {
    case kAreaTarget: return {static_cast<uint8_t>(a.first + 2), a.second};
    case kBesideTarget: return {static_cast<uint8_t>(a.first + 2), static_cast<uint8_t>(a.second - 1)};
    case kBesideBombard: return {a.first, static_cast<uint8_t>(a.second - 1)};
    case kBehindTarget: return {static_cast<uint8_t>(a.first + 3), a.second};
  }
  return a;
}
MissionLayout areas_mission();
std::vector<std::pair<size_t, uint8_t>> areas_mission_classes();

// Every mission of the rules' roads and its script, in Maps/.
void add_rules_missions(Files& files);

}  // namespace game::synthetic
