// What the rule routines and the unit actions (actions/) share: the meaning
// the rules give the unit, type and class bytes, and walks over the map's
// cells.
#pragma once

#include <cstdint>

#include "exe/map/map.h"
#include "exe/units/units.h"

namespace game::exe::rules {

using namespace recomp;

// UnitRecord bytes as the rules use them.
inline constexpr uint32_t kHitPoints = kUnitInUse;             // 0 destroyed; 255 destroyed, not yet removed
inline constexpr uint32_t kRankPoints = kUnitSecondStrength;
inline constexpr uint32_t kCover = kUnitReadiness;             // 255 never lowered
inline constexpr uint32_t kShots = kUnitRecoveryCounter;       // against the class's shot limit
inline constexpr uint32_t kAdvancePoints = kUnitClassValue;
inline constexpr uint32_t kWeaponState = kUnitStatusCountdown;  // 0 ready
inline constexpr uint32_t kMobility = kUnitOrderCode;           // 1 ready to fire, 5 immobilised
inline constexpr uint32_t kReactionNumber = kUnitOrderSequence;
inline constexpr uint32_t kFrontArmour = kUnitStateCode;
inline constexpr uint32_t kRearArmour = kUnitStateCode2;
inline constexpr uint32_t kWalked = kUnitTurnByte;              // +10 an edge step, +15 a diagonal
inline constexpr uint8_t kImmobilised = 5;
inline constexpr uint8_t kReadyToFire = 1;

// UnitTypeRecord bytes.
inline constexpr uint32_t kTypeCategory = kTypeMovement;  // selects the type rules

// MapCell +12: the damage a resolved cell's unit took.
inline constexpr uint32_t kCellResult = kCellReachMark;

// A class or type byte that sets no limit.
inline constexpr uint8_t kNoLimit = 255;
// Ground heights in world units: a move takes no step between cells two
// levels or more apart; scripts and event variables count in steps of 160.
inline constexpr int32_t kHeightLevel = 1600;
inline constexpr int32_t kScriptHeightStep = 160;

inline bool is_multi_cell(GuestContext& ctx, uint32_t unit) {
  return ctx.read8(unit_type_of(ctx, unit) + kTypeMultiCell) == 1;
}
inline bool holds_unit(GuestContext& ctx, uint32_t cell) { return ctx.read16(cell + kCellOccupantId) != kNoUnit; }
inline bool in_band(uint8_t value, uint8_t first, uint8_t last) { return value >= first && value <= last; }

// Calls `visit` for every cell in array order while it answers true; false
// when a visit answered false.
template <typename F>
bool each_cell(GuestContext& ctx, F&& visit) {
  const uint32_t base = ctx.read32(kMapCellArray);
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i)
    if (!visit(base + kMapCellSize * static_cast<uint32_t>(i))) return false;
  return true;
}

}  // namespace game::exe::rules
