// What the viewing player sees of the units: each unit's display state
// (shown, sensed as a contact, hidden) in its record and its 3D instance, the
// sight and sensors of single units, the full recomputation for one player,
// the store and restore of all states, and turning a unit.
#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Types shown whatever their owner: 61 and 62 by sight, 61..63 by the full
// recomputation (which also never turns them).
bool always_seen_type(uint8_t type) { return type == 61 || type == 62; }
bool always_shown_type(uint8_t type) { return type == 61 || type == 62 || type == 63; }

constexpr int32_t kShortSensorReach = 6;
constexpr int32_t kLongSensorReach = 8;
constexpr int32_t kNoClearLine = 255;

uint8_t type_kind(GuestContext& ctx, uint32_t unit) {
  return ctx.read8(unit_type_of(ctx, unit) + kTypeKind);
}

void set_state_or_report(GuestContext& ctx, uint32_t unit, uint32_t state) {
  if (SetUnitDisplayState(ctx, unit, state) == 0) debug_log(ctx, "sight: display state not set");
}

// The eight neighbours probed for contacts, as steps from the unit's cell.
constexpr int8_t kContactSteps[8][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};

}  // namespace

GUEST_BODY(SetUnitDisplayState)(GuestContext& ctx, uint32_t unit, uint32_t state) {
  // Callers hand on GetUnit's answer untested; a null one would have the
  // in-use byte read at address 22.
  if (unit == 0 || ctx.read8(unit + kUnitInUse) == 0) {
    debug_log(ctx, "display state: unit not in use");
    return 0;
  }
  const uint32_t instance = GetObjectRecord(ctx, ctx.read8(unit + kUnitInstance));
  if (instance == 0 || ctx.read8(instance + kInstanceState) == 0) {
    debug_log(ctx, "display state: no active instance");
    return 0;
  }
  switch (state) {
    case kDisplayShown:
      ctx.write8(unit + kUnitDisplayState, kDisplayShown);
      ctx.write8(instance + kInstanceState, kInstanceShown);
      break;
    case kDisplaySensed:
      ctx.write8(unit + kUnitDisplayState, kDisplaySensed);
      ctx.write8(instance + kInstanceState, kInstanceSensed);
      break;
    case kDisplayHidden:
      ctx.write8(unit + kUnitDisplayState, kDisplayHidden);
      ctx.write8(instance + kInstanceState, kInstanceHidden);
      break;
    default: break;
  }
  return 1;
}

// Without a unit table (between missions) the game would copy 200 bytes from
// or to the low addresses the null base gives; both copies do nothing then.
GUEST_BODY(SaveUnitDisplayStates)(GuestContext& ctx) {
  if (ctx.read32(kUnitTableBase) == 0) return;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id)
    ctx.write8(kSavedUnitDisplayStates + id, ctx.read8(unit_record(ctx, id) + kUnitDisplayState));
}

GUEST_BODY(RestoreUnitDisplayStates)(GuestContext& ctx) {
  if (ctx.read32(kUnitTableBase) == 0) return;
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id)
    ctx.write8(unit_record(ctx, id) + kUnitDisplayState, ctx.read8(kSavedUnitDisplayStates + id));
}

GUEST_BODY(IsSensedUnitOnCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint8_t cell_x = static_cast<uint8_t>(x);
  const uint8_t cell_y = static_cast<uint8_t>(y);
  if (cell_x >= GetMapWidth(ctx) || cell_y >= GetMapHeight(ctx)) return 0;
  const uint32_t cell = GetMapCell(ctx, cell_x, cell_y);
  if (cell == 0) {
    debug_log(ctx, "sensed unit: no cell");
    return 0;
  }
  const uint32_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnitId) return 0;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "sensed unit: no unit");
    return 0;
  }
  return ctx.read8(unit + kUnitDisplayState) == kDisplaySensed ? 1 : 0;
}

GUEST_BODY(UpdateUnitSight)(GuestContext& ctx, uint32_t viewer, uint32_t x, uint32_t y, uint32_t flag_out) {
  if (viewer == 0 || ctx.read8(viewer + kUnitInUse) == 0) {
    debug_log(ctx, "sight: viewer not in use");
    return 0;
  }
  const uint8_t from_x = static_cast<uint8_t>(x);
  const uint8_t from_y = static_cast<uint8_t>(y);
  ctx.write32(flag_out, 0);
  const bool short_sensor = ctx.read8(viewer + kUnitOrderFlags) == 1;
  const bool long_sensor = ctx.read8(viewer + kUnitLongSensor) == 1;
  const int32_t sensor_level = long_sensor ? 2 : short_sensor ? 1 : 0;
  const uint8_t viewer_owner = ctx.read8(viewer + kUnitOwner);

  GuestFrame frame(ctx);
  const uint32_t measure = frame.alloc(4);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    if (always_seen_type(ctx.read8(unit + kUnitTypeIndex))) {
      set_state_or_report(ctx, unit, kDisplayShown);
      continue;
    }
    if (ctx.read8(unit + kUnitOwner) == viewer_owner || type_kind(ctx, unit) == kTypeKindStays) continue;

    const uint32_t from = GetMapCell(ctx, from_x, from_y);
    const uint32_t to = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
    // A cell off the map has no ground height to look from or at; the sight
    // stops as after a failed line test rather than read through null.
    if (from == 0 || to == 0) {
      debug_log(ctx, "sight: cell off the map");
      return 0;
    }
    // The measure starts as no clear line: a line test that answered without
    // storing one leaves the unit unseen, where the frame's old word could
    // show it.
    ctx.write32(measure, kNoClearLine);
    const int32_t from_z = ctx.read_i32(from + kCellGroundHeight) + GetUnitSizeScaled(ctx, viewer);
    const int32_t to_z = ctx.read_i32(to + kCellGroundHeight) + GetUnitSizeScaled(ctx, unit);
    if (CheckFireLines(ctx, ctx.read8(from + kCellGridX), ctx.read8(from + kCellGridY), from_z,
                         ctx.read8(to + kCellGridX), ctx.read8(to + kCellGridY), to_z, 1, measure) == 0) {
      debug_log(ctx, "sight: line test failed");
      return 0;
    }
    if (ctx.read_i32(measure) < kNoClearLine) {
      set_state_or_report(ctx, unit, kDisplayShown);
      ctx.write32(flag_out, 1);
      const uint8_t kind = ctx.read8(unit + kUnitKind);
      if (ctx.read8(unit + kUnitOwner) == kNoOwner && (kind == 8 || kind == 5 || kind == 6))
        RestoreTaggedUnitKinds(ctx, ctx.read8(unit + kUnitGroupTag));
      continue;
    }
    const int32_t d = Distance(ctx, from_x, from_y, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
    if (ctx.read8(unit + kUnitDisplayState) == kDisplayShown) continue;
    const bool in_reach = (short_sensor && d < kShortSensorReach) || (long_sensor && d < kLongSensorReach);
    if (!in_reach) continue;
    if (sensor_level == 1) set_state_or_report(ctx, unit, kDisplaySensed);
    else set_state_or_report(ctx, unit, d < kShortSensorReach ? kDisplayShown : kDisplaySensed);
  }

  // Contacts: a hidden ownerless unit with no sensed unit beside it is sensed.
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitInUse) == 0 || ctx.read8(unit + kUnitDisplayState) != kDisplayHidden ||
        ctx.read8(unit + kUnitOwner) != kNoOwner)
      continue;
    const uint8_t cell_x = ctx.read8(unit + kUnitCellX);
    const uint8_t cell_y = ctx.read8(unit + kUnitCellY);
    bool beside_sensed = false;
    for (const auto& step : kContactSteps) {
      const auto nx = static_cast<uint8_t>(cell_x + step[0]);
      const auto ny = static_cast<uint8_t>(cell_y + step[1]);
      if (IsSensedUnitOnCell(ctx, nx, ny) != 0) {
        beside_sensed = true;
        break;
      }
    }
    if (!beside_sensed) set_state_or_report(ctx, unit, kDisplaySensed);
  }
  return 1;
}

GUEST_BODY(RecomputeUnitVisibility)(GuestContext& ctx, uint32_t player) {
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    const uint8_t owner = ctx.read8(unit + kUnitOwner);
    uint32_t state = (owner == player || type_kind(ctx, unit) == kTypeKindStays ||
                      always_shown_type(ctx.read8(unit + kUnitTypeIndex)))
                         ? kDisplayShown
                         : kDisplayHidden;
    if (IsMultiSideGame(ctx) != 0 && owner < kPlayerCount) state = kDisplayShown;
    if (IsMultiSideGame(ctx) != 0 && owner == kNoOwner && GetGameMode(ctx) != 2) state = kDisplayHidden;
    if (SetUnitDisplayState(ctx, unit, state) == 0) {
      debug_log(ctx, "visibility: display state not set");
      return 0;
    }
  }
  GuestFrame frame(ctx);
  const uint32_t flag = frame.alloc(4);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = unit_record(ctx, id);
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    const uint8_t owner = ctx.read8(unit + kUnitOwner);
    if (owner != player && !(IsMultiSideGame(ctx) != 0 && owner < kPlayerCount)) continue;
    if (UpdateUnitSight(ctx, unit, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), flag) == 0) {
      debug_log(ctx, "visibility: sight failed");
      return 0;
    }
  }
  return 1;
}

GUEST_BODY(IsInFacingArc)(GuestContext& ctx, uint32_t unit, int32_t x, int32_t y) {
  const uint32_t d = GetDirectionTo(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), x, y);
  const uint32_t a = MapDirectionA(ctx, d);
  const uint32_t b = MapDirectionB(ctx, d);
  const uint32_t facing = ctx.read8(unit + kUnitFacing);
  return (facing == d || facing == a || facing == b) ? 1 : 0;
}

GUEST_BODY(SetUnitFacing)(GuestContext& ctx, int32_t x, int32_t y, uint32_t facing) {
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (cell == 0) {
    debug_log(ctx, "facing: no cell");
    return 0;
  }
  const uint32_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnitId) {
    debug_log(ctx, "facing: no unit on the cell");
    return 0;
  }
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, "facing: no unit");
    return 0;
  }
  if (always_shown_type(ctx.read8(unit + kUnitTypeIndex))) return 1;
  ctx.write8(unit + kUnitFacing, static_cast<uint8_t>(facing));
  const int32_t angle = DirectionToAngle(ctx, facing);
  SetInstanceAngles(ctx, ctx.read8(unit + kUnitInstance), static_cast<uint32_t>(angle), 0, 0);
  return 1;
}

}  // namespace game::exe
