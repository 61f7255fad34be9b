// Map cell, unit and game-state queries: a reading command writes its one
// result variable only when the statement names one and there is a value;
// the cell commands change only the one cell, and only inside the map.
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/script_commands/script_args.h"
#include "exe/script_commands/script_commands.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Carries single values between script variables and the map, the units and the turn state. The
// reading commands all end in store_result, which alone writes the variable. The cell commands
// find their cell through cell_of_args and treat a 0 address as outside the map. When a cell or a
// variable is missing, the problem is logged and the variable keeps its old value, so a script
// cannot tell this from a fresh result.
constexpr int32_t kHeightStep = 160;  // world units of one script height step

void store_result(GuestContext& ctx, int32_t value) {
  // The operand's guest address, with 0 for none. The value has been worked out by the time this
  // is checked, so a missing variable saves no work.
  const uint32_t v0 = script_operand_variable(ctx, 0);
  if (v0 == 0) {
    debug_log(ctx, "no variable for the result");
    return;
  }
  ctx.write32(v0, static_cast<uint32_t>(value));
}

// The cell of numbers 0 and 1, or 0 outside the map.
uint32_t cell_of_args(GuestContext& ctx) {
  // Whole numbers are passed here, not low bytes as in the map-changing commands: -1 reaches
  // GetMapCell as 0xFFFFFFFF and not as 255.
  return GetMapCell(ctx, static_cast<uint32_t>(script_num(ctx, 0)), static_cast<uint32_t>(script_num(ctx, 1)));
}

void store_cell_byte(GuestContext& ctx, uint32_t field) {
  const uint32_t cell = cell_of_args(ctx);
  if (cell == 0) {
    debug_log(ctx, "no cell");
    return;
  }
  // The byte is widened without sign, so scripts see 0..255 and a stored 255 does not read as -1.
  store_result(ctx, ctx.read8(cell + field));
}

void set_cell_byte(GuestContext& ctx, uint32_t field) {
  const uint32_t cell = cell_of_args(ctx);
  if (cell == 0) {
    debug_log(ctx, "no cell");
    return;
  }
  // Only the low byte is kept: 300 is stored as 44.
  ctx.write8(cell + field, script_num_byte(ctx, 2));
}

}  // namespace

GUEST_BODY(ScriptGetTurnCounter)(GuestContext& ctx) { store_result(ctx, GetTurnCounter(ctx)); }

GUEST_BODY(ScriptGetCurrentPlayer)(GuestContext& ctx) { store_result(ctx, GetCurrentPlayer(ctx)); }

GUEST_BODY(ScriptGetCellValue)(GuestContext& ctx) {
  const uint32_t cell = cell_of_args(ctx);
  if (cell == 0) {
    debug_log(ctx, "no cell");
    return;
  }
  // Integer division drops the remainder toward zero: 479 gives 2, and -159 gives 0. Heights
  // written by ScriptSetCellHeight are multiples of 160 and read back exactly, unless the product
  // wrapped.
  store_result(ctx, ctx.read_i32(cell + kCellGroundHeight) / kHeightStep);
}

GUEST_BODY(ScriptSetCellHeight)(GuestContext& ctx) {
  // Multiplied as unsigned so that an oversized number wraps instead of overflowing; 3 gives 480.
  const auto h = static_cast<int32_t>(static_cast<uint32_t>(script_num(ctx, 2)) * static_cast<uint32_t>(kHeightStep));
  const uint32_t cell = cell_of_args(ctx);
  if (cell == 0) {
    debug_log(ctx, "no cell");
    return;
  }
  // The height is kept twice, in the cell and as z of its ground object, and both must be changed
  // together. A cell without such an object still gets its new height; only the second write is
  // skipped.
  ctx.write32(cell + kCellGroundHeight, static_cast<uint32_t>(h));
  const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (object == 0) {
    debug_log(ctx, "no ground object");
    return;
  }
  ctx.write32(object + kCellObjectZ, static_cast<uint32_t>(h));
}

GUEST_BODY(ScriptGetCellByteA)(GuestContext& ctx) { store_cell_byte(ctx, kCellMarker); }
GUEST_BODY(ScriptSetCellByteA)(GuestContext& ctx) { set_cell_byte(ctx, kCellMarker); }
GUEST_BODY(ScriptGetCellByteB)(GuestContext& ctx) { store_cell_byte(ctx, kCellTerrainIndex); }
GUEST_BODY(ScriptSetCellByteB)(GuestContext& ctx) { set_cell_byte(ctx, kCellTerrainIndex); }

GUEST_BODY(ScriptGetUnitValueA)(GuestContext& ctx) {
  store_result(ctx, CountUnitsInRect(ctx, script_num(ctx, 0), script_num(ctx, 1), script_num(ctx, 2),
                                     script_num(ctx, 3), script_num(ctx, 4)));
}

GUEST_BODY(ScriptGetUnitValueB)(GuestContext& ctx) {
  store_result(ctx, CountTaggedUnitsInRect(ctx, static_cast<uint32_t>(script_num(ctx, 0)), script_num(ctx, 1),
                                           script_num(ctx, 2), script_num(ctx, 3), script_num(ctx, 4)));
}

GUEST_BODY(ScriptGetUnitCount)(GuestContext& ctx) { store_result(ctx, CountTaggedUnits(ctx, script_num_low(ctx, 0))); }

}  // namespace game::exe
