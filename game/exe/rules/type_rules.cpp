// The rules a unit type's category selects in fixed situations, and the
// turn-start refresh of the units on terrain of kind 6.
#include "exe/common/shared_texts.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/rules/rules_common.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace rules;

namespace {

constexpr uint32_t kSituationCount = 6;
constexpr uint8_t kReplacementType = 54;
constexpr uint8_t kTrioType = 52;
constexpr uint8_t kReplacedBelowHitPoints = 6;
constexpr uint8_t kRefreshTerrainKind = 6;

// The three cells code 6 places units on, by the pattern the facing selects.
struct Offset {
  int32_t dx, dy;
};
constexpr Offset kTrioPatterns[8][3] = {
    {{-1, -2}, {0, -2}, {1, -2}}, {{-2, 1}, {-2, 0}, {-2, -1}}, {{-1, 2}, {0, 2}, {1, 2}},
    {{2, 1}, {2, 0}, {2, -1}},    {{-2, 1}, {-1, 2}, {0, 2}},   {{2, -1}, {1, -2}, {0, -2}},
    {{-2, -1}, {-1, -2}, {0, -2}}, {{2, 1}, {1, 2}, {0, 2}}};
constexpr uint32_t kTrioPatternStarts[8] = {0x46f5d9, 0x46f5f1, 0x46f609, 0x46f621,
                                            0x46f636, 0x46f64e, 0x46f666, 0x46f67a};

int32_t fail(GuestContext& ctx, const char* why) {
  debug_log(ctx, why);
  return 0;
}

// A new unit of the type for the owner on (x, y) or a free neighbour; its
// answer is not looked at.
void place_near(GuestContext& ctx, uint32_t owner, uint32_t type, uint32_t x, uint32_t y, uint32_t id_at) {
  PlaceUnitNear(ctx, owner, type, unit_type_record(type) + kTypeDisplayName, 0, 0, x & 0xff, y & 0xff, 0, id_at);
}

// Code 9: the unit gives way to a unit of type 54 with no side.
int32_t replace_unit(GuestContext& ctx, uint32_t unit) {
  const uint32_t x = ctx.read8(unit + kUnitCellX), y = ctx.read8(unit + kUnitCellY);
  if (GetMapCell(ctx, x, y) == 0) return fail(ctx, "ReplaceUnitOnCell: no cell");
  const uint8_t group = ctx.read8(unit + kUnitGroupTag);
  if (RemoveUnit(ctx, x, y) == 0) return fail(ctx, "ReplaceUnitOnCell: removal failed");
  GuestFrame frame(ctx);
  const uint32_t id_at = frame.alloc(4);
  if (PlaceUnitNear(ctx, kNoOwner, kReplacementType, texts::kEmptyText, 0, 0, x, y, 1, id_at) == 0)
    return fail(ctx, "ReplaceUnitOnCell: no replacement");
  const uint32_t replacement = GetUnit(ctx, ctx.read32(id_at));
  if (replacement == 0) return fail(ctx, "ReplaceUnitOnCell: no replacement record");
  ctx.write8(replacement + kUnitGroupTag, group);
  RecomputeUnitVisibility(ctx, GetCurrentPlayer(ctx));
  ctx.write32(kReplacementFlag, 1);
  return 1;
}

}  // namespace

GUEST_BODY(ReplaceUnitOnCell)(GuestContext& ctx, uint32_t unit, uint32_t target, uint32_t mode) {
  if (unit == 0) return static_cast<uint32_t>(fail(ctx, "ReplaceUnitOnCell: no unit"));
  const uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  const uint8_t code = ctx.read8(unit_type_of(ctx, unit) + kTypeCategory);
  if (code == 0 || mode >= kSituationCount) return 1;
  GuestFrame frame(ctx);
  const uint32_t id_at = frame.alloc(4);
  const uint32_t x = ctx.read8(unit + kUnitCellX), y = ctx.read8(unit + kUnitCellY);
  const uint32_t owner = ctx.read8(unit + kUnitOwner);

  const uint32_t body = jump_table_target(ctx, kTypeRuleTable, mode);
  switch (body) {
    case 0x46f279:  // R1
      // Situations 0, 1, 3 and 5 pass no other unit; should the game's table
      // send one of them here, reading its class would go through null.
      if (code == 9 && target != 0 && ctx.read8(unit + kHitPoints) < kReplacedBelowHitPoints) {
        const uint8_t weapon = ctx.read8(unit_class_of(ctx, target) + kClassWeaponKind);
        if (weapon == 1 || weapon == 2 || weapon == 4) return static_cast<uint32_t>(replace_unit(ctx, unit));
      }
      return 1;
    case 0x46f3c5:  // R2
      // Unit records hold the type in a byte (the type after 255 is 0
      // there), so the next and previous types are taken as bytes and the
      // new units' name comes from the record of the type they are given.
      if (code == 3) {
        const uint32_t next = static_cast<uint8_t>(type + 1);
        const Offset around[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const Offset& o : around)
          if (GameRandomInt(ctx, 0, 2) == 0) place_near(ctx, owner, next, x + o.dx, y + o.dy, id_at);
      } else if (code == 7 || code == 8) {
        const uint32_t to = static_cast<uint8_t>(code == 7 ? type + 1 : type - 1);
        if (InitUnitFromType(ctx, unit, to) == 0) debug_log(ctx, "ReplaceUnitOnCell: type not taken");
      }
      return 1;
    case 0x46f58e:  // R3: may another unit act on it
      // As in R1: without another unit there is no byte to read, and the
      // unit is not kept from being acted on.
      if (code == 4 && target != 0) return ctx.read8(target + kUnitTurnByte) < 3 ? 1 : 0;
      return 1;
    case 0x46f5a9:  // R4
      if (code == 2) {
        ctx.write8(unit + kHitPoints, static_cast<uint8_t>(GetTypeValuePlusStrength(ctx, unit)));
      } else if (code == 6) {
        // The facing indexes the game's eight-entry table: a larger one would
        // read a pattern from past its end. Such a unit places nobody.
        const uint8_t facing = ctx.read8(unit + kUnitFacing);
        if (facing >= kDirectionCount) return 1;
        const uint32_t start = jump_table_target(ctx, kTrioTable, facing);
        int32_t pattern = -1;
        for (int32_t p = 0; p < 8; ++p)
          if (kTrioPatternStarts[p] == start) pattern = p;
        if (pattern < 0) bad_jump_target(ReplaceUnitOnCell.address, start);
        for (const Offset& o : kTrioPatterns[pattern]) place_near(ctx, owner, kTrioType, x + o.dx, y + o.dy, id_at);
      }
      return 1;
    case 0x46f76b:  // R5
      if (code == 1) {
        ctx.write8(unit + kFrontArmour, 0);
        ctx.write8(unit + kRearArmour, 0);
      }
      return 1;
    case 0x46f78a: return 1;  // R6
    default: bad_jump_target(ReplaceUnitOnCell.address, body);
  }
}

GUEST_BODY(RefreshUnitsForTurn)(GuestContext& ctx, uint32_t side) {
  bool failed = false;
  each_cell(ctx, [&](uint32_t cell) {
    // A terrain index past the table's end is of no kind: the index comes
    // from the map file, and past the 11 records the kind byte would be
    // read from whatever data follows the table.
    const uint8_t terrain = ctx.read8(cell + kCellTerrainIndex);
    if (!holds_unit(ctx, cell) || terrain >= kTerrainRecordCount ||
        ctx.read8(cell_terrain(ctx, cell) + kTerrainKind) != kRefreshTerrainKind)
      return true;
    const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
    if (unit == 0) return !(failed = true);
    const uint8_t owner = ctx.read8(unit + kUnitOwner);
    if (owner == kNoOwner || owner != side) return true;
    const uint8_t cover = ctx.read8(unit + kCover);
    ctx.write8(unit + kCover, cover <= 2 ? 0 : cover - 2);
    ctx.write8(unit + kUnitMovesLeft, GetUnitMoveRange(ctx, unit));
    if (PlayActionSequence2(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) == 0)
      debug_log(ctx, "RefreshUnitsForTurn: scene failed");
    return true;
  });
  if (failed) return fail(ctx, "RefreshUnitsForTurn: no unit record");
  return 1;
}

}  // namespace game::exe
