// The map effects mission scripts set off: counting units around a cell,
// turning tagged cells into units, moving and spreading cell tags, scattering
// second-kind decorations and clearing a group of fourth-kind ones.
#include "exe/actions/actions.h"
#include "exe/actions/actions_common.h"
#include "exe/map/map.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/random.h"

namespace game::exe {

using namespace rules;
using namespace actions;

namespace {

constexpr uint8_t kTaggedThisCall = 255;  // terrain index of a cell that took a tag in this call
constexpr int32_t kMoveAttempts = 20, kSpreadAttempts = 8;
constexpr int32_t kSceneObjectRoom = 141;
constexpr int32_t kSpreadHeight = 1600;
constexpr int32_t kScatterDraws = 60;
constexpr int32_t kRelocatedType = 50;
constexpr uint8_t kOverlayKind4 = 4;
constexpr uint8_t kClearedGroup = 1;

enum class Step { kSouth, kNorth, kWest, kEast };  // (x, y + 1), (x, y - 1), (x - 1, y), (x + 1, y)

Step step_of(GuestContext& ctx, uint32_t table, int32_t r, const uint32_t (&starts)[4], uint32_t site) {
  const uint32_t target = jump_table_target(ctx, table, static_cast<uint32_t>(r));
  for (int i = 0; i < 4; ++i)
    if (starts[i] == target) return static_cast<Step>(i);
  bad_jump_target(site, target);
}

void apply_step(Step s, uint32_t& x, uint32_t& y) {
  switch (s) {
    case Step::kSouth: ++y; break;
    case Step::kNorth: --y; break;
    case Step::kWest: --x; break;
    case Step::kEast: ++x; break;
  }
}

// A cell that can take a moved or spread tag: on the map, free, passable
// terrain, no feature and no tag. A terrain index past the table's end (one
// from the map file, or a cell tagged in this call) cannot: the game would
// read its passability from whatever data follows the 11 records.
uint32_t receiving_cell(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0 || holds_unit(ctx, cell)) return 0;
  if (ctx.read8(cell + kCellTerrainIndex) >= kTerrainRecordCount ||
      ctx.read8(cell_terrain(ctx, cell) + kTerrainMoveCost) == kImpassable)
    return 0;
  if (ctx.read8(cell + kCellFeatureIndex) != kNoLink || ctx.read8(cell + kCellMarker) != 0) return 0;
  return cell;
}

// false when the removal failed.
bool clear_decoration(GuestContext& ctx, uint32_t cell) {
  if (ctx.read8(cell + kCellDecorKind) == kNoLink) return true;
  if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0) return false;
  ctx.write8(cell + kCellDecorIndex, 0);
  ctx.write8(cell + kCellDecorKind, kNoLink);
  ctx.write8(cell + kCellDecorCounter, 0);
  return true;
}

// Every cell tagged in this call goes back to a terrain of the table. It
// runs on every way out: the game skips it after a failure, and the cells
// then keep index 255, which names no record: a move onto them, the special
// order and the turn refresh would look their terrain up past the table.
class TaggedCells {
 public:
  explicit TaggedCells(GuestContext& ctx) : ctx_(ctx) {}
  ~TaggedCells() {
    each_cell(ctx_, [&](uint32_t cell) {
      if (ctx_.read8(cell + kCellTerrainIndex) == kTaggedThisCall) ctx_.write8(cell + kCellTerrainIndex, kTerrainMarked);
      return true;
    });
  }

 private:
  GuestContext& ctx_;
};

int32_t fail(GuestContext& ctx, const char* why) {
  debug_log(ctx, why);
  return 0;
}

// Walks the cells whose tag `matches` and that took no tag in this call. For
// each, up to `attempts` draws of a neighbour through the table until one
// can take the tag; its decoration goes, and `take`(source, target, draw)
// moves or spreads the tag there. The text of a failure, or nullptr.
template <typename Match, typename Take>
const char* move_tags(GuestContext& ctx, Match matches, int32_t attempts, uint32_t table, const uint32_t (&starts)[4],
                      uint32_t site, Take take) {
  const char* failure = nullptr;
  each_cell(ctx, [&](uint32_t source) {
    if (!matches(ctx.read8(source + kCellMarker)) || ctx.read8(source + kCellTerrainIndex) == kTaggedThisCall)
      return true;
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
      const int32_t r = GameRandomInt(ctx, 0, 4);
      uint32_t x = ctx.read8(source + kCellGridX), y = ctx.read8(source + kCellGridY);
      apply_step(step_of(ctx, table, r, starts, site), x, y);
      const uint32_t target = receiving_cell(ctx, x, y);
      if (target == 0) continue;
      failure = clear_decoration(ctx, target) ? take(source, target, r) : "tag move: decoration not removed";
      return failure == nullptr;
    }
    return true;
  });
  return failure;
}

}  // namespace

GUEST_BODY(ForEachCellAround)(GuestContext& ctx, uint32_t x, uint32_t y) {
  int32_t count = 0;
  for (uint32_t column = x - 1; column != x + 2; ++column)
    for (uint32_t row = y - 1; row != y + 2; ++row) {
      const uint32_t cell = GetMapCell(ctx, column, row);
      if (cell == 0) return fail(ctx, "ForEachCellAround: block leaves the map");
      if (holds_unit(ctx, cell)) ++count;
    }
  return count;
}

GUEST_BODY(ForEachCellOfClass)(GuestContext& ctx, uint32_t lowest, uint32_t highest, int32_t type) {
  const auto lo = static_cast<uint8_t>(lowest), hi = static_cast<uint8_t>(highest);
  each_cell(ctx, [&](uint32_t cell) {
    if (in_band(ctx.read8(cell + kCellMarker), lo, hi))
      PlayUnitEmergenceSequence(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY), type);
    return true;
  });
  return 1;
}

GUEST_BODY(ScriptCellEffectA)(GuestContext& ctx, uint32_t lowest, uint32_t highest, int32_t mode_word) {
  const auto lo = static_cast<uint8_t>(lowest), hi = static_cast<uint8_t>(highest);
  const auto mode = static_cast<uint8_t>(mode_word);
  TaggedCells tagged(ctx);
  const char* failure = move_tags(
      ctx, [&](uint8_t tag) { return in_band(tag, lo, hi); }, kMoveAttempts, kTagMoveTable, kTagMoveBodies,
      ScriptCellEffectA.address, [&](uint32_t source, uint32_t target, int32_t r) -> const char* {
        const uint32_t source_object = GetCellObject(ctx, ctx.read16(source + kCellGroundObjectId));
        const uint32_t target_object = GetCellObject(ctx, ctx.read16(target + kCellGroundObjectId));
        if (source_object == 0 || target_object == 0) return "ScriptCellEffectA: no ground object";
        ctx.write8(target + kCellMarker, ctx.read8(source + kCellMarker));
        ctx.write32(target + kCellGroundHeight, ctx.read32(source + kCellGroundHeight));
        ctx.write32(target_object + kObjectZ, ctx.read32(source_object + kObjectZ));
        ctx.write32(source_object + kObjectZ, 0);
        ctx.write8(target + kCellTerrainIndex, kTaggedThisCall);
        ctx.write32(source + kCellGroundHeight, 0);
        ctx.write8(source + kCellMarker, 0);
        ctx.write8(source + kCellTerrainIndex, kTerrainEmptied);
        PlayActionSequence6(ctx, source, r);
        const uint32_t tx = ctx.read8(target + kCellGridX), ty = ctx.read8(target + kCellGridY);
        if (mode == 1) PlayUnitLossSequence1(ctx, tx, ty);
        else if (mode == 2) PlayUnitEmergenceSequence(ctx, tx, ty, kRelocatedType);
        return nullptr;
      });
  return failure != nullptr ? fail(ctx, failure) : 1;
}

GUEST_BODY(ScriptCellEffectB)(GuestContext& ctx, uint32_t tag, uint32_t model) {
  static constexpr uint32_t kStarts[4] = {0x46ffb3, 0x46ffb0, 0x46ffb6, 0x46ffb9};  // by Step
  if (ctx.read_i32(kSceneObjectCount) >= kSceneObjectRoom) return 1;
  const auto wanted = static_cast<uint8_t>(tag);
  TaggedCells tagged(ctx);
  const char* failure = move_tags(
      ctx, [&](uint8_t t) { return t == wanted; }, kSpreadAttempts, kTagSpreadTable, kStarts,
      ScriptCellEffectB.address, [&](uint32_t, uint32_t target, int32_t) -> const char* {
        const uint32_t object = GetCellObject(ctx, ctx.read16(target + kCellGroundObjectId));
        if (object == 0) return "ScriptCellEffectB: no ground object";
        ctx.write8(target + kCellTerrainIndex, kTaggedThisCall);
        ctx.write8(target + kCellMarker, wanted);
        if (AddSceneObject(ctx, model, ctx.read_i32(object + kObjectX), ctx.read_i32(object + kObjectY),
                           ctx.read_i32(object + kObjectZ), 0, 0, 0) == 0)
          debug_log(ctx, "ScriptCellEffectB: scene object not added");
        ctx.write32(target + kCellGroundHeight, kSpreadHeight);
        ctx.write32(object + kObjectZ, kSpreadHeight);
        return nullptr;
      });
  return failure != nullptr ? fail(ctx, failure) : 1;
}

GUEST_BODY(ScriptCellEffectC)(GuestContext& ctx, int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t a5,
                              int32_t a6) {
  PlayEffectFollowSequence(ctx, a6);
  PlayEffectFollowSequence2(ctx, x0, y0, width, height, a5);
  for (int32_t i = 0; i < kScatterDraws; ++i) {
    const int32_t x = GameRandomInt(ctx, x0, width);
    const int32_t y = GameRandomInt(ctx, y0, height);
    const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    if (cell == 0) return fail(ctx, "ScriptCellEffectC: cell off the map");
    if (!holds_unit(ctx, cell) && ctx.read8(cell + kCellDecorKind) == kNoLink) PlaceCellDecoration2(ctx, x, y);
  }
  return 1;
}

GUEST_BODY(ClearDecorationsInClassRange)(GuestContext& ctx) {
  int32_t first = 1;
  each_cell(ctx, [&](uint32_t cell) {
    if (ctx.read8(cell + kCellOverlayKind) != kOverlayKind4 || ctx.read8(cell + kCellOverlayVariant) != kClearedGroup)
      return true;
    if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellOverlayIndex)) == 0)
      debug_log(ctx, "ClearDecorationsInClassRange: decoration not removed");
    ctx.write8(cell + kCellOverlayKind, kNoLink);
    if (PlayUnitRemovalSequence(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY), first) == 0)
      debug_log(ctx, "ClearDecorationsInClassRange: scene failed");
    first = 0;
    return true;
  });
  return 1;
}

}  // namespace game::exe
