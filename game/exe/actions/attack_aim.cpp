// The attacker's model turned toward the target of an attack; nothing here
// changes the rules.
#include <cstdlib>

#include "exe/actions/actions.h"
#include "exe/actions/actions_common.h"
#include "exe/common/toolkit_imports.h"
#include "exe/map/map.h"
#include "exe/objects/bridges.h"
#include "exe/scenes/scene_tables.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe::actions {

using namespace rules;

namespace {

constexpr uint8_t kLastKindType = 66;  // later types take kind 2
constexpr int32_t kLevelAimDistance = 3200;
constexpr int32_t kHighPartAim = 9600;

// The visual kinds' aims.
enum class Aim { kNone, kLevel, kRaised, kPartHigh, kPartSize };

// The limit is inclusive and dz is absolute, so a target far above and one far below choose alike:
// heights 5000 and 1800 give 3200, still a level aim. The class matters for kind 1 beyond that
// limit and nowhere else.
Aim choose_aim(uint32_t kind, int32_t dz, uint8_t cls) {
  const bool near = dz <= kLevelAimDistance;
  switch (kind) {
    case 1:
      if (near) return Aim::kLevel;
      switch (cls) {
        case 8: case 42: case 13: return Aim::kPartHigh;
        case 3: case 5: case 10: case 45: case 14: case 47: return Aim::kRaised;
        case 46: return Aim::kNone;
        default: return Aim::kPartSize;
      }
    case 2: return near ? Aim::kLevel : Aim::kRaised;
    case 3: return Aim::kLevel;
    default: return Aim::kNone;
  }
}

// Two lookups give the kind: the type's byte picks a jump table entry, and the address found there
// is matched to a number. Types above 66 must return first because the byte table ends there. Kind
// 4 has no case in choose_aim and so makes no aim.
uint32_t visual_kind(GuestContext& ctx, uint8_t type) {
  if (type > kLastKindType) return 2;
  const uint32_t target = jump_table_target(ctx, kVisualKindTable, ctx.read8(kVisualKindBytes + type));
  switch (target) {
    case 0x46b76a: return 1;
    case 0x46b771: return 3;
    case 0x46b778: return 4;
    case 0x46b77f: return 2;
    default: bad_jump_target(ResolveAttack.address, target);
  }
}

}  // namespace

// Turns the attacker's model toward the target; nothing here changes the
// rules. The answer of the part aim (0 when none was made), or -1 when a
// lookup failed.
int64_t aim_attack(GuestContext& ctx, uint32_t attacker, uint32_t record, int32_t x2, int32_t y2) {
  GuestFrame frame(ctx);
  const uint32_t pos = frame.alloc(12);
  const int32_t instance = ctx.read8(attacker + kUnitInstance);
  if (GetInstancePosition(ctx, instance, pos, pos + 4, pos + 8) == 0) return -1;
  const int32_t ax = ctx.read_i32(pos), ay = ctx.read_i32(pos + 4), az = ctx.read_i32(pos + 8);
  const uint32_t target_cell = GetMapCell(ctx, static_cast<uint32_t>(x2), static_cast<uint32_t>(y2));
  if (target_cell == 0) return -1;
  // The target point is the cell's ground object, not a unit, so an attack on an empty cell can be
  // aimed as well.
  const uint32_t object = GetCellObject(ctx, ctx.read16(target_cell + kCellGroundObjectId));
  if (object == 0) return -1;
  const int32_t tx = ctx.read_i32(object + kObjectX), ty = ctx.read_i32(object + kObjectY);
  const int32_t tz = ctx.read_i32(object + kObjectZ);
  const int32_t dz = std::abs(az - tz);
  const uint32_t kind = visual_kind(ctx, ctx.read8(attacker + kUnitTypeIndex));
  const int32_t h = GetUnitSizeScaled(ctx, attacker) / 2;

  // The guest string must outlive the matrix call and is destroyed right after it. The unsigned
  // result widens to a non-negative int64_t, so a part value of 0xFFFFFFFF can't be mistaken for
  // the failure answer -1.
  const auto part_aim = [&](int32_t z) -> uint32_t {
    const uint32_t name = frame.alloc(toolkit::kStringSize);
    toolkit::construct_string(ctx, name, kAimPartName);
    const uint32_t part = ComposeObjectMatrix(ctx, ctx.read32(record + kInstanceObject), name, tx, ty, z);
    toolkit::destroy_string(ctx, name);
    return part;
  };
  switch (choose_aim(kind, dz, ctx.read8(attacker + kUnitClassIndex))) {
    // Passing the attacker's own az as the target height keeps the direction horizontal.
    case Aim::kLevel: OrientInstanceToward(ctx, instance, ax, ay, az, tx, ty, az); break;
    case Aim::kRaised: OrientInstanceToward(ctx, instance, ax, ay, az, tx, ty, tz + h); break;
    case Aim::kPartHigh: return part_aim(tz + kHighPartAim);
    case Aim::kPartSize: return part_aim(tz + h);
    case Aim::kNone: break;
  }
  // Level, raised and absent aims end here; the 0 tells ResolveAttack that there is no part to
  // hand to QueryObjectStatic afterwards.
  return 0;
}

}  // namespace game::exe::actions
