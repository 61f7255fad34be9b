// Decorations on the cells: the marks that attacks and orders leave (kinds 1
// to 3), the scattered overlays (kind 4) and the features the markers ask
// for (kind 5); each is a record of the map-decoration table that the cell
// links to.
#include <algorithm>
#include <cstdlib>

#include "exe/common/guest_text.h"
#include "exe/common/jump_cases.h"
#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/scenes/scene_tables.h"

namespace game::exe {

namespace {

constexpr uint32_t kNameBufferSize = 100;
constexpr int32_t kOffsetLow = -300;  // random offsets of kinds 1 and 4: -300..299
constexpr int32_t kOffsetRange = 600;
constexpr int32_t kHeightTolerance = 1600;  // a kind-1 mark needs its height this near the ground

enum DecorationKind : int32_t { kKindMark = 1, kKindWreck = 2, kKindFlash = 3, kKindOverlay = 4, kKindFeature = 5 };

// Kinds 1 to 3 stand only on terrains 0, 1, 6 and 8.
bool terrain_takes_marks(const GuestContext& ctx, uint32_t cell) {
  const uint8_t terrain = ctx.read8(cell + kCellTerrainIndex);
  return terrain == 0 || terrain == 1 || terrain == 6 || terrain == 8;
}

// Adds the decoration record of model `name` at (x, y, z); its index, or -1.
int32_t add_decoration(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t z, int32_t kind,
                       int32_t counter) {
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kNameBufferSize);
  // The names are the game's own model texts, which fit the 100 bytes.
  copy_guest_text(ctx, buffer, name, kNameBufferSize);
  return AddMapDecoration(ctx, buffer, x, y, z, 0, 0, 0, 0, 0, 0, 0, 0, 0, kind, counter);
}

// Adds the record beside the ground object `o`, shifted by two random draws:
// the first moves it in y, the second in x.
int32_t add_scattered_decoration(GuestContext& ctx, uint32_t name, uint32_t o, int32_t kind, int32_t counter) {
  const int32_t dy = crt_ftol(ctx, RandomReal(ctx, kOffsetLow, kOffsetRange));
  const int32_t dx = crt_ftol(ctx, RandomReal(ctx, kOffsetLow, kOffsetRange));
  return add_decoration(ctx, name, ctx.read_i32(o + kCellObjectX) + dx, ctx.read_i32(o + kCellObjectY) + dy,
                        ctx.read_i32(o + kCellObjectZ), kind, counter);
}

int32_t add_decoration_on(GuestContext& ctx, uint32_t name, uint32_t o, int32_t kind, int32_t counter) {
  return add_decoration(ctx, name, ctx.read_i32(o + kCellObjectX), ctx.read_i32(o + kCellObjectY),
                        ctx.read_i32(o + kCellObjectZ), kind, counter);
}

uint32_t ground_object(GuestContext& ctx, uint32_t cell) {
  return GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
}

// Frees the kind 1 to 3 record the cell links to before another takes its
// place, so that the old model does not stay in the table unlinked.
void release_mark(GuestContext& ctx, uint32_t cell) {
  if (ctx.read8(cell + kCellDecorKind) == kNoLink || ctx.read8(cell + kCellDecorIndex) == kNoLink) return;
  if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0) debug_log(ctx, "decoration not removed");
}

void unlink_mark(GuestContext& ctx, uint32_t cell) {
  ctx.write8(cell + kCellDecorCounter, 0);
  ctx.write8(cell + kCellDecorKind, kNoLink);
}

// The kind-1 model for a count: counts 0..3 through the game's switch, whose
// three bodies name their models in code order; any higher count, and a
// fourth body, the last model.
uint32_t mark_model(GuestContext& ctx, uint8_t count) {
  if (count > 3) return kDecor1ModelC;
  static constexpr uint32_t kModels[] = {kDecor1ModelA, kDecor1ModelB, kDecor1ModelC};
  const uint32_t body = jump_case_in_code_order<4>(ctx, kDecor1ModelJumpTable, count, PlaceCellDecoration1.address, 3, 4);
  return kModels[std::min(body, 2u)];
}

// The feature model for a marker 80..89: the game's switch has ten bodies,
// which name the ten models from the last to the first in code order.
uint32_t feature_model(GuestContext& ctx, uint8_t marker) {
  const uint32_t body = jump_case_in_code_order<10>(ctx, kFeatureModelJumpTable, marker - kFeatureMarkerFirst,
                                                    PlaceCellDecorationSet.address, 10, 10);
  return kFeatureModelFirst + kFeatureModelStride * (9 - body);
}

}  // namespace

GUEST_BODY(PlaceCellDecoration1)(GuestContext& ctx, int32_t x, int32_t y, int32_t count, int32_t height) {
  if (!is_on_map(ctx, x, y)) return;
  const uint32_t cell = map_cell_address(ctx, x, y);
  if (ctx.read8(cell + kCellMarker) != kAnyTerrainMarker && !terrain_takes_marks(ctx, cell)) return;
  if (ground_height_apart(ctx, cell, height) >= kHeightTolerance) return;
  if (ctx.read8(cell + kCellDecorKind) == kKindFlash) return;
  release_mark(ctx, cell);
  const uint32_t o = ground_object(ctx, cell);
  if (o == 0) {
    debug_log(ctx, "cell without ground object", x, y);
    return;
  }
  const int32_t index = add_scattered_decoration(ctx, mark_model(ctx, static_cast<uint8_t>(count)), o, kKindMark, count);
  if (index == -1) {
    unlink_mark(ctx, cell);
    return;
  }
  ctx.write8(cell + kCellDecorIndex, static_cast<uint8_t>(index));
  ctx.write8(cell + kCellDecorCounter, static_cast<uint8_t>(count));
  ctx.write8(cell + kCellDecorKind, kKindMark);
}

GUEST_BODY(PlaceCellDecoration2)(GuestContext& ctx, int32_t x, int32_t y) {
  if (!is_on_map(ctx, x, y)) return;
  const uint32_t cell = map_cell_address(ctx, x, y);
  if (!terrain_takes_marks(ctx, cell)) return;
  ctx.write8(cell + kCellDecorCounter, 0);
  const uint32_t o = ground_object(ctx, cell);
  if (o == 0) {
    debug_log(ctx, "cell without ground object", x, y);
    return;
  }
  release_mark(ctx, cell);
  const int32_t index = add_decoration_on(ctx, kDecor2Model, o, kKindWreck, 0);
  if (index == -1) {
    unlink_mark(ctx, cell);
    return;
  }
  ctx.write8(cell + kCellDecorIndex, static_cast<uint8_t>(index));
  ctx.write8(cell + kCellDecorKind, kKindWreck);
}

GUEST_BODY(PlaceCellDecoration3)(GuestContext& ctx, int32_t x, int32_t y) {
  if (!is_on_map(ctx, x, y)) return;
  const uint32_t cell = map_cell_address(ctx, x, y);
  if (!terrain_takes_marks(ctx, cell)) return;
  ctx.write8(cell + kCellDecorCounter, 2);
  const uint32_t o = ground_object(ctx, cell);
  if (o == 0) {
    debug_log(ctx, "cell without ground object", x, y);
    return;
  }
  // A flash already there only starts its two turns again.
  if (ctx.read8(cell + kCellDecorKind) == kKindFlash) return;
  release_mark(ctx, cell);
  const int32_t index = add_decoration_on(ctx, kDecor3Model, o, kKindFlash, 2);
  if (index == -1) {
    unlink_mark(ctx, cell);
    return;
  }
  ctx.write8(cell + kCellDecorIndex, static_cast<uint8_t>(index));
  ctx.write8(cell + kCellDecorKind, kKindFlash);
}

GUEST_BODY(PlaceCellDecoration4)(GuestContext& ctx, int32_t x, int32_t y, int32_t variant) {
  if (!is_on_map(ctx, x, y)) return;
  const uint32_t cell = map_cell_address(ctx, x, y);
  const uint32_t o = ground_object(ctx, cell);
  if (o == 0) {
    debug_log(ctx, "cell without ground object", x, y);
    return;
  }
  uint32_t name;
  if (variant == 1) name = kDecor4Model1;
  else if (variant == 2) name = kDecor4Model2;
  else {
    debug_log(ctx, "no such overlay variant", variant);
    return;
  }
  const int32_t index = add_scattered_decoration(ctx, name, o, kKindOverlay, variant);
  if (index == -1) return;
  // The overlay it replaces goes; a record freed just before may have been
  // taken again by this one.
  const uint8_t old = ctx.read8(cell + kCellOverlayIndex);
  if (ctx.read8(cell + kCellOverlayKind) == kKindOverlay && old != kNoLink && old != index) {
    if (RemoveMapDecoration(ctx, old) == 0) debug_log(ctx, "overlay not removed");
  }
  ctx.write8(cell + kCellOverlayIndex, static_cast<uint8_t>(index));
  ctx.write8(cell + kCellOverlayKind, kKindOverlay);
  ctx.write8(cell + kCellOverlayVariant, static_cast<uint8_t>(variant));
}

GUEST_BODY(PlaceCellDecorationSet)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    const uint8_t marker = ctx.read8(cell + kCellMarker);
    if (marker < kFeatureMarkerFirst || marker > kFeatureMarkerLast) {
      ctx.write8(cell + kCellFeatureIndex, kNoLink);
      continue;
    }
    const uint32_t o = ground_object(ctx, cell);
    if (o == 0) {
      debug_log(ctx, "cell without ground object", i);
      return;
    }
    const uint8_t old = ctx.read8(cell + kCellFeatureIndex);
    if (old != kNoLink) {
      if (RemoveMapDecoration(ctx, old) == 0) {
        debug_log(ctx, "feature not removed", i);
        return;
      }
      // Never left naming the freed record, should the new one fail.
      ctx.write8(cell + kCellFeatureIndex, kNoLink);
    }
    const int32_t index =
        add_decoration_on(ctx, feature_model(ctx, marker), o, kKindFeature, ctx.read8(cell + kCellDecorCounter));
    if (index == -1) {
      debug_log(ctx, "feature not placed", i);
      return;
    }
    ctx.write8(cell + kCellFeatureIndex, static_cast<uint8_t>(index));
  }
}

GUEST_BODY(ScatterCellDecorations)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    const int32_t x = ctx.read8(cell + kCellGridX);
    const int32_t y = ctx.read8(cell + kCellGridY);

    // An overlay of variant 2 turns into variant 1 and stays.
    if (ctx.read8(cell + kCellOverlayKind) == kKindOverlay && ctx.read8(cell + kCellOverlayVariant) == 2) {
      if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellOverlayIndex)) == 0) debug_log(ctx, "overlay not removed");
      // The game keeps the freed index here; should the new overlay not be
      // placed, the next turn would free that index again, by then perhaps
      // another cell's record.
      ctx.write8(cell + kCellOverlayIndex, kNoLink);
      PlaceCellDecoration4(ctx, x, y, 1);
    }

    switch (ctx.read8(cell + kCellDecorKind)) {
      case kKindMark: {
        // One count less each turn; gone after count 1. A mark without a
        // record (its placing failed after a load) still ages: the game's
        // refused removal skips the cell every turn, and the mark would block
        // every unit there for good with no model to show it. The freed index
        // is dropped for the reason the overlay's is.
        const uint8_t index = ctx.read8(cell + kCellDecorIndex);
        if (index != kNoLink) {
          if (RemoveMapDecoration(ctx, index) == 0) {
            debug_log(ctx, "mark not removed", i);
            continue;
          }
          ctx.write8(cell + kCellDecorIndex, kNoLink);
        }
        const uint8_t counter = ctx.read8(cell + kCellDecorCounter);
        if (counter >= 2) PlaceCellDecoration1(ctx, x, y, counter - 1, ctx.read_i32(cell + kCellGroundHeight));
        else unlink_mark(ctx, cell);
        break;
      }
      case kKindFlash: {
        // Two turns, then gone.
        const uint8_t counter = ctx.read8(cell + kCellDecorCounter);
        if (counter == 1) {
          if (RemoveMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex)) == 0) debug_log(ctx, "flash not removed");
          unlink_mark(ctx, cell);
        } else {
          ctx.write8(cell + kCellDecorCounter, static_cast<uint8_t>(counter - 1));
          const uint32_t record = GetMapDecoration(ctx, ctx.read8(cell + kCellDecorIndex));
          // A flash without a record (255 after a load) has no counter byte;
          // the game would write it through null.
          if (record != 0)
            ctx.write8(record + kMapDecorationCounter, static_cast<uint8_t>(ctx.read8(record + kMapDecorationCounter) - 1));
        }
        break;
      }
      default:
        break;  // kinds 2 and 5 stay as they are
    }
  }
}

}  // namespace game::exe
