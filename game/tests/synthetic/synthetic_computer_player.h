// The computer side's mission, cp_turns: a 16 x 16 map of the first
// mission's ground whose computer side has a unit of every behaviour the
// behaviour table names, and the cells, markers and units of player 0
// their goals look for; its script ends it after kComputerTurns turns of
// the computer side. --mission=cp_turns plays it in place of the
// campaign's first mission. The units and their cells (cp::kCells), by id:
//
// Player 0 (none of its units moves by itself):
//   0 a tank and 1 a howitzer in the south-west; the howitzer's reach (2 to
//     8 cells) puts the computer side's units near it under fire;
//   2 a rifleman alone in the north-west corner, group kLookoutGroup;
//   3 a rifleman in the north-west, beside which the timed unit goes off;
//   4 a tank in the north-west, group kHuntedGroup;
//   5, 6 runners (of a kind the computer's advance goes for) in the
//     south-west.
// The computer side (owner 255):
//   7 a rifleman of the general behaviour by player 0's units: its class
//     reaches one cell, so it advances before anything else, and acts only
//     in the second pass;
//   8 a tank of the general behaviour under the howitzer's fire;
//   9 a scout of the general behaviour (two hit points) under fire too;
//  10 a tank of the general behaviour in the north-east, out of reach of
//     player 0's units: it goes to the supply unit and takes the lowered
//     level (marker 31) beside it;
//  11 the supply unit (a type of the support kind), idle (behaviour 11), on
//     the cell of marker kSupplyMarker;
//  12 a howitzer that waits kWaitTurns turn and then takes table A's
//     behaviour, whose goals are the removable decorations (marker 31);
//  13 a rifleman in ambush, group kAmbushGroup, alerted by any unit of
//     another side within kAlertDistance cells: it and its group switch to
//     their alternate behaviours (the general one for it);
//  14 a tank of that group, waiting (kSleeperWait turns), whose alternate
//     is table C's hunt for player 0's lookout (group kLookoutGroup);
//  15 a rifleman in ambush in the far corner that nothing alerts (group
//     kQuietGroup, alert distance 1);
//  16 a tank hunting player 0's tank of group kHuntedGroup (the group
//     behaviour), three cells from it, whose alternate once that group is
//     gone is table F's advance;
//  17 a rifleman hunting a group no unit is in, which at once takes table
//     B's behaviour: to the cell of marker kGoalMarker;
//  18..24 gun pits (fixed guns out of reach of player 0's units) of the
//     behaviours of tables A, F, B, C (the lookout's group), E (the same)
//     and D (holding, behaviours 9 and 10), which search and find no cell
//     to go to in every phase;
//  25 a walker (a unit of nine cells) of table B's behaviour, whose marker
//     is the supply unit's cell, two cells from its own;
//  26 a jumper advancing (table F): its own moves reach one cell, its jump
//     seven;
//  27 a howitzer holding its ground (table D) within reach of player 0's
//     units in the south-west.
// The script defines the timed unit's type (31) as the mission starts and,
// at round 1's start, places one (owner 252) with a countdown of
// kTimedCountdown computer turns on kTimedCell.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "synthetic_game.h"
#include "synthetic_mission.h"

namespace game::synthetic {

inline constexpr char kComputerMissionName[] = "cp_turns";
// The unit types of the mission that the campaign's missions have none of.
inline constexpr uint8_t kJumperType = 70, kSupplyType = 71, kGunPitType = 72, kScoutType = 73;
inline constexpr uint8_t kTimedType = 31, kTimedOwner = 252;
inline constexpr uint8_t kTimedCountdown = 2;
inline constexpr std::pair<uint8_t, uint8_t> kTimedCell{2, 3};

// The behaviour bytes of the synthetic behaviour table.
inline constexpr uint8_t kGeneralBehaviour = 0, kWaitBehaviour = 1, kTableABehaviour = 2, kHoldBehaviour = 3,
                         kAmbushBehaviour = 4, kTableBBehaviour = 5, kTableCBehaviour = 6, kGroupBehaviour = 7,
                         kTableFBehaviour = 8, kIdleBehaviour = 11;
// Behaviours 9 and 10 hold their ground too (table D).
inline constexpr uint8_t kHoldBehaviour9 = 9, kHoldBehaviour10 = 10;

inline constexpr uint8_t kHuntedGroup = 5, kLookoutGroup = 6, kAmbushGroup = 3, kQuietGroup = 4, kNoSuchGroup = 9;
// Each unit with an alternate behaviour of its own is a group of its own:
// when a unit of the behaviours 5, 6 or 8 is seen by a player's unit, its
// whole group takes its alternates.
inline constexpr uint8_t kWaiterGroup = 10, kHunterGroup = 11, kLostHunterGroup = 12;
inline constexpr uint8_t kAlertDistance = 14;
inline constexpr uint8_t kWaitTurns = 1, kSleeperWait = 9;
inline constexpr uint8_t kGoalMarker = 20, kSupplyMarker = 21;
inline constexpr uint8_t kRemovableMarker = 31;
inline constexpr std::pair<uint8_t, uint8_t> kGoalMarkerCell{10, 0}, kSupplyCell{12, 6};
inline constexpr std::pair<uint8_t, uint8_t> kRemovableCells[] = {{12, 4}, {14, 3}};

// The units' ids, as the comment above numbers them, and their cells.
namespace cp {
inline constexpr size_t kTank = 0, kHowitzer = 1, kLookout = 2, kRifleman = 3, kHuntedTank = 4, kRunner = 5,
                        kSecondRunner = 6;
inline constexpr size_t kAdvancer = 7, kUnderFire = 8, kWounded = 9, kFarTank = 10, kSupply = 11, kWaiter = 12,
                        kAmbusher = 13, kSleeper = 14, kQuietAmbusher = 15, kHunter = 16, kLostHunter = 17,
                        kFirstGunPit = 18, kWalker = 25, kJumper = 26, kHolder = 27;
inline constexpr size_t kGunPits = 7, kUnits = 28;
inline constexpr uint8_t kGunPitBehaviours[kGunPits] = {kTableABehaviour, kTableFBehaviour, kTableBBehaviour,
                                                        kTableCBehaviour, kGroupBehaviour,  kHoldBehaviour9,
                                                        kHoldBehaviour10};
inline constexpr std::pair<uint8_t, uint8_t> kCells[kUnits] = {
    {2, 13}, {3, 13}, {0, 0}, {2, 2}, {5, 5}, {1, 10}, {0, 14},  // player 0's
    {4, 11}, {7, 10}, {7, 13}, {11, 2}, kSupplyCell, {14, 1},   // 7..12
    {10, 8}, {11, 8}, {13, 0}, {8, 6}, {8, 2},                  // 13..17
    {15, 0}, {15, 1}, {15, 2}, {15, 3}, {15, 4}, {15, 5}, {14, 0},  // the gun pits
    {14, 8}, {5, 8}, {2, 11}};
}  // namespace cp

// The computer side plays rounds 1 to kComputerTurns; at the end of player
// 0's turn of the next round the script gives player 0 its result, which
// ends the mission before the computer side's turn.
inline constexpr int32_t kComputerTurns = 2;

MissionLayout computer_player_mission();
std::vector<uint8_t> computer_player_mission_script();
// The mission and its script in Maps/.
void add_computer_player_mission(Files& files);

}  // namespace game::synthetic
