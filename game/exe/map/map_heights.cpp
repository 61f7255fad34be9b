// Ground heights: cells laid onto scene objects with the engine's model probe,
// and the passes over the picked cells (class 2).
#include <algorithm>

#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "exe/scenes/scene_tables.h"

namespace game::exe {

namespace {

// The probe line: from 100,000 above the ground straight down to -100,000.
constexpr int32_t kProbeTop = 100000;
constexpr int32_t kProbeLength = -200000;
constexpr int32_t kNoHeight = -3000000;    // ProbeModelHeight without a plane below
constexpr int32_t kLowestHeight = -300000;  // UpdateCellHeight's start value
constexpr int32_t kProbeOffset = 200;       // UpdateCellHeight probes around the cell's centre
constexpr int32_t kProbeMode = 2;

bool is_picked(const GuestContext& ctx, uint32_t cell) { return ctx.read8(cell + kCellClass) == kCellPicked; }

// The cell's ground object, or 0. The game uses it untested, as every cell
// built by InitMapCells names one; a loaded map's ids come from the saved
// game, and the passes skip a cell whose id names no object rather than
// write its height through null.
uint32_t ground_object(GuestContext& ctx, uint32_t cell) {
  return GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
}

void write_point(GuestContext& ctx, uint32_t at, int32_t x, int32_t y, int32_t z) {
  ctx.write32(at + 0, static_cast<uint32_t>(x));
  ctx.write32(at + 4, static_cast<uint32_t>(y));
  ctx.write32(at + 8, static_cast<uint32_t>(z));
}

// Sets the probe through (px, py) from kProbeTop downwards.
void set_probe(GuestContext& ctx, uint32_t start, uint32_t direction, int32_t px, int32_t py) {
  write_point(ctx, start, px, py, kProbeTop);
  write_point(ctx, direction, 0, 0, kProbeLength);
  SetEngineModelSphere(ctx, start, direction, 0);
}

// The height at which the probe line through (px, py) meets `plane`, a
// ContactPlane of the engine's list.
int32_t plane_height(GuestContext& ctx, uint32_t plane, int32_t px, int32_t py) {
  GuestFrame frame(ctx);
  const uint32_t point = frame.alloc(12);
  IntersectLinePlane(ctx, px, py, kProbeTop, px, py, -kProbeTop, ctx.read_i32(plane + 0), ctx.read_i32(plane + 4),
                     ctx.read_i32(plane + 8), ctx.read_i32(plane + 12), point, point + 4, point + 8);
  return ctx.read_i32(point + 8);
}

// Runs `visit` on every picked cell, row by row.
template <class F>
void for_picked_cells_by_rows(GuestContext& ctx, F visit) {
  const int32_t height = ctx.read_i32(kMapHeight);
  const int32_t width = ctx.read_i32(kMapWidth);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t cell = map_cell_address(ctx, x, y);
      if (is_picked(ctx, cell)) visit(cell);
    }
  }
}

}  // namespace

GUEST_BODY(ProbeModelHeight)(GuestContext& ctx, uint32_t object, int32_t px, int32_t py, uint32_t hit_out) {
  int32_t best = kNoHeight;
  ctx.write32(hit_out, 0);
  if (RenderModel(ctx, object, kProbeMode) == 0) return best;
  ctx.write32(hit_out, 1);
  GuestFrame frame(ctx);
  const uint32_t list = frame.alloc(kContactPlaneSize * kMaxContactPlanes);
  // The engine lists at most ten planes; a larger count from it would send
  // the walk past the list into the rest of the frame.
  const int32_t planes = std::min(ScaleEngineModelList(ctx, list), kMaxContactPlanes);
  for (int32_t i = 0; i < planes; ++i) {
    const int32_t z = plane_height(ctx, list + kContactPlaneSize * static_cast<uint32_t>(i), px, py);
    if (z > best) best = z;
  }
  return best;
}

GUEST_BODY(UpdateCellHeight)(GuestContext& ctx, uint32_t object, uint32_t terrain, int32_t use_height, int32_t pick) {
  if (object == 0) {
    object = GetSceneObject(ctx, GetSceneObjectCount(ctx) - 1);
    if (object == 0) return;
  }
  GuestFrame frame(ctx);
  const uint32_t start = frame.alloc(12);
  const uint32_t direction = frame.alloc(12);
  const uint32_t hit = frame.alloc(4);
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    const uint32_t o = ground_object(ctx, cell);
    if (o == 0) continue;  // a missing ground object would be read and written at guest address 0
    const int32_t ox = ctx.read_i32(o + kCellObjectX);
    const int32_t oy = ctx.read_i32(o + kCellObjectY);
    const int32_t probes[4][2] = {{ox - kProbeOffset, oy},
                                  {ox + kProbeOffset, oy},
                                  {ox, oy - kProbeOffset},
                                  {ox, oy + kProbeOffset}};
    // Every cell starts from its own probes: a slot left over from an
    // earlier cell would lend that cell's height to this one.
    bool met = false;
    int32_t h = kLowestHeight;
    for (const auto& p : probes) {
      set_probe(ctx, start, direction, p[0], p[1]);
      const int32_t probed = ProbeModelHeight(ctx, object, p[0], p[1], hit);
      if (ctx.read32(hit) == 0) continue;
      met = true;
      if (probed > h) h = probed;
      break;
    }
    if (!met) continue;
    const int32_t oz = use_height != 0 ? h : 0;
    ctx.write32(o + kCellObjectZ, static_cast<uint32_t>(oz));
    ctx.write8(cell + kCellTerrainIndex, static_cast<uint8_t>(terrain));
    ctx.write32(cell + kCellGroundHeight, static_cast<uint32_t>(oz));
    if (pick != 0) StoreByte(ctx, cell + kCellClass, kCellPicked);
  }
}

GUEST_BODY(ApplyToMarkedCellObjects)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t start = frame.alloc(12);
  const uint32_t direction = frame.alloc(12);
  const uint32_t list = frame.alloc(kContactPlaneSize * kMaxContactPlanes);
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (!is_picked(ctx, cell)) continue;
    const uint32_t o = ground_object(ctx, cell);
    if (o == 0) continue;  // a missing ground object would be read and written at guest address 0
    const int32_t ox = ctx.read_i32(o + kCellObjectX);
    const int32_t oy = ctx.read_i32(o + kCellObjectY);
    set_probe(ctx, start, direction, ox, oy);
    const int32_t objects = GetSceneObjectCount(ctx);
    const uint32_t first = GetSceneObject(ctx, 0);
    for (int32_t k = 0; k < objects; ++k) {
      if (RenderModel(ctx, first + kSceneObjectSize * static_cast<uint32_t>(k), kProbeMode) == 0) continue;
      // A drawing that lists no plane has no first plane to cut: its first entry
      // would be a stale one, so the height stays as it is.
      if (ScaleEngineModelList(ctx, list) <= 0) continue;
      ctx.write32(o + kCellObjectZ, static_cast<uint32_t>(plane_height(ctx, list, ox, oy)));
    }
  }
}

GUEST_BODY(SyncCellHeights)(GuestContext& ctx) {
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    if (ctx.read8(cell + kCellClass) == kCellCleared) continue;
    const uint32_t o = ground_object(ctx, cell);
    if (o != 0) ctx.write32(cell + kCellGroundHeight, ctx.read32(o + kCellObjectZ));
  }
}

GUEST_BODY(CycleMarkedCellsVariant)(GuestContext& ctx, int32_t variant) {
  const bool raises = variant == 31 || variant == 33 || (variant >= 51 && variant <= 59 && variant % 2 == 1);
  const bool levels = variant == 30 || variant == 32 || (variant >= 50 && variant <= 58 && variant % 2 == 0);
  for_picked_cells_by_rows(ctx, [&](uint32_t cell) {
    ctx.write8(cell + kCellMarker, static_cast<uint8_t>(variant));
    if (!raises && !levels) return;
    const uint32_t o = ground_object(ctx, cell);
    if (raises) {
      ctx.write32(cell + kCellGroundHeight, ctx.read32(cell + kCellGroundHeight) + kCellSpacing);
      if (o != 0) ctx.write32(o + kCellObjectZ, ctx.read32(o + kCellObjectZ) + kCellSpacing);
      ctx.write8(cell + kCellTerrainIndex, 2);
    } else {
      ctx.write32(cell + kCellGroundHeight, 0);
      if (o != 0) ctx.write32(o + kCellObjectZ, 0);
      ctx.write8(cell + kCellTerrainIndex, 1);
    }
  });
}

GUEST_BODY(SetMarkedCellsTerrain)(GuestContext& ctx, uint32_t terrain) {
  for_picked_cells_by_rows(
      ctx, [&](uint32_t cell) { ctx.write8(cell + kCellTerrainIndex, static_cast<uint8_t>(terrain)); });
}

GUEST_BODY(StepMarkedCellsByte11)(GuestContext& ctx, int32_t step) {
  int32_t any = 0;
  for_picked_cells_by_rows(ctx, [&](uint32_t cell) {
    any = 1;
    const auto sum = static_cast<int32_t>(ctx.read8(cell + kCellMarker) + static_cast<uint32_t>(step));
    if (sum >= 0) ctx.write8(cell + kCellMarker, static_cast<uint8_t>(sum));
  });
  return any;
}

GUEST_BODY(UpdateMarkedCellObjects)(GuestContext& ctx, int32_t dz) {
  int32_t any = 0;
  for_picked_cells_by_rows(ctx, [&](uint32_t cell) {
    any = 1;
    const uint32_t o = ground_object(ctx, cell);
    if (o != 0) ctx.write32(o + kCellObjectZ, ctx.read32(o + kCellObjectZ) + static_cast<uint32_t>(dz));
  });
  return any;
}

}  // namespace game::exe
