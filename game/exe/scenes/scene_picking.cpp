// Finding an object of the scene tables from a point of the 3D view or of the
// world.
#include <cstdlib>

#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/memory_helpers.h"

namespace game::exe {

namespace {

constexpr uint32_t kNoneYet = 0xffffffffu;
constexpr uint32_t kRingMarkers = 8;

// |a - b| as the game forms it in 32 bits: the difference wraps, and the
// absolute value of the lowest integer stays that (negative) integer, so the
// limit tests take it as the game's do. The wider arithmetic only keeps C++
// from overflowing on the way.
int32_t abs_diff(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(a) -
                                                                                   static_cast<uint32_t>(b)))));
}

// The view point of a record's world position, or false when it does not
// project.
bool project(GuestContext& ctx, uint32_t record, int32_t& sx, int32_t& sy) {
  GuestFrame frame(ctx);
  const uint32_t out = frame.alloc(8);
  if (ProjectToScreen(ctx, record + kObjectX, out) == 0) return false;
  sx = ctx.read_i32(out);
  sy = ctx.read_i32(out + 4);
  return true;
}

// dx + dy between the view point and the record's projection when it lies
// within the limits on both axes; false otherwise.
bool near_on_screen(GuestContext& ctx, uint32_t record, int32_t x, int32_t y, int32_t max_dx, int32_t max_dy,
                    uint32_t& d) {
  int32_t sx, sy;
  if (!project(ctx, record, sx, sy)) return false;
  const int32_t dx = abs_diff(x, sx), dy = abs_diff(y, sy);
  if (dx >= max_dx || dy >= max_dy) return false;
  d = static_cast<uint32_t>(dx) + static_cast<uint32_t>(dy);
  return true;
}

}  // namespace

GUEST_BODY(FindListedObjectAt)(GuestContext& ctx, int32_t x, int32_t y, int32_t max_dx, int32_t max_dy,
                               uint32_t index_out, uint32_t distance_out) {
  ctx.write32(index_out, 0);
  ctx.write32(distance_out, 0);
  uint32_t best = kNoneYet, found = 0;
  for (uint32_t k = 0; k < kRingMarkers; ++k) {
    const uint32_t marker = kHoverMarkers + kObjectHeaderSize * k;
    int32_t sx, sy;
    if (!project(ctx, marker, sx, sy)) continue;
    if (abs_diff(x, sx) >= max_dx || abs_diff(y, sy) >= max_dy) continue;
    const auto d = static_cast<uint32_t>(Distance(ctx, x, y, sx, sy));
    if (d >= best) continue;
    best = d;
    found = marker;
    ctx.write32(index_out, k);
    ctx.write32(distance_out, d);
  }
  return found;
}

GUEST_BODY(PickCellAtScreenPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t max_dx, int32_t max_dy,
                                  int32_t occupied_only, uint32_t index_out) {
  ctx.write32(index_out, 0);
  const int32_t count = ctx.read_i32(kCellObjectCount);
  const uint32_t table = ctx.read32(kCellObjectTable);
  uint32_t best = kNoneYet, found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = table + kCellObjectSize * static_cast<uint32_t>(i);
    const uint32_t cell = GetMapCell(ctx, ctx.read8(record + kCellObjectCellX), ctx.read8(record + kCellObjectCellY));
    if (cell == 0) debug_log(ctx, "pick: cell object off the map", i);
    if (occupied_only != 0) {
      if (cell == 0) continue;  // no cell to test: it can be no occupied one
      if (ctx.read8(cell + kCellClass) <= 1 && ctx.read16(cell + kCellOccupantId) == kNoUnit) continue;
    }
    uint32_t d;
    if (!near_on_screen(ctx, record, x, y, max_dx, max_dy, d) || d >= best) continue;
    best = d;
    found = record;
    ctx.write32(index_out, static_cast<uint32_t>(i));
  }
  return found;
}

GUEST_BODY(PickSceneObjectAtScreenPoint)(GuestContext& ctx, int32_t x, int32_t y, int32_t max_dx, int32_t max_dy,
                                         uint32_t index_out) {
  const int32_t count = ctx.read_i32(kSceneObjectCount);
  const uint32_t table = ctx.read32(kSceneObjectTable);
  uint32_t best = kNoneYet, found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = table + kSceneObjectSize * static_cast<uint32_t>(i);
    uint32_t d;
    if (!near_on_screen(ctx, record, x, y, max_dx, max_dy, d) || d >= best) continue;
    best = d;
    found = record;
    ctx.write32(index_out, static_cast<uint32_t>(i));
  }
  return found;
}

GUEST_BODY(FindSceneObjectNear)(GuestContext& ctx, int32_t x, int32_t y, int32_t z, int32_t max_dx, int32_t max_dy,
                                int32_t max_dz, uint32_t index_out) {
  const int32_t count = ctx.read_i32(kSceneObjectCount);
  const uint32_t table = ctx.read32(kSceneObjectTable);
  uint32_t best = kNoneYet, found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = table + kSceneObjectSize * static_cast<uint32_t>(i);
    const int32_t dx = abs_diff(x, ctx.read_i32(record + kObjectX));
    const int32_t dy = abs_diff(y, ctx.read_i32(record + kObjectY));
    const int32_t dz = abs_diff(z, ctx.read_i32(record + kObjectZ));
    if (dx >= max_dx || dy >= max_dy || dz >= max_dz) continue;
    const uint32_t d = static_cast<uint32_t>(dx) + static_cast<uint32_t>(dy) + static_cast<uint32_t>(dz);
    if (d >= best) continue;
    best = d;
    found = record;
    ctx.write32(index_out, static_cast<uint32_t>(i));
  }
  return found;
}

}  // namespace game::exe
