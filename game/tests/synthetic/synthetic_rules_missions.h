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
// objects 0 and 1): the tank's model.
inline constexpr char kToggleModel[] = "tank.3do";
// Mission value 9 counts the special order's events.
inline constexpr int32_t kSpecialEventsIndex = 9;

// Every mission of the rules' roads and its script, in Maps/.
void add_rules_missions(Files& files);

}  // namespace game::synthetic
