// Deployment zones: the corner markers 1..4 written into the map, their
// random exchange at a mission start, the round-0 display of the current
// player's zone as class 70 + player, and the resets of later rounds and of a
// freshly loaded mission.
#include "exe/map/map.h"
#include "exe/shell/memory_helpers.h"
#include "exe/players/players.h"
#include "exe/shell/random.h"

namespace game::exe {

namespace {

// The corner triangles reach N x this factor cells along each side (a double
// of the game's image).
constexpr uint32_t kCornerSizeFactor = 0x4b13d8u;

constexpr uint8_t kMarkerCount = 4;      // markers 1..4, player p deploys on p + 1
constexpr uint8_t kSwapMarker = 255;     // holds one marker while two change places
constexpr int32_t kMarkerSetDraws = 3;   // RandomNext(0, 3)

bool is_deployment_terrain(const GuestContext& ctx, uint32_t cell) { return ctx.read8(cell + kCellTerrainIndex) <= 1; }

void mark_corner_cell(GuestContext& ctx, int32_t x, int32_t y, uint8_t marker) {
  const uint32_t cell = map_cell_address(ctx, x, y);
  if (is_deployment_terrain(ctx, cell)) ctx.write8(cell + kCellMarker, marker);
}

// The tail ResetCellLinkBytes jumps into: every cell's decoration and overlay
// kinds back to none.
void reset_link_kinds(GuestContext& ctx) {
  // The count is compared unsigned; a negative one would walk far past the
  // block, so it counts as no cells.
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    ctx.write8(cell + kCellDecorKind, kNoLink);
    ctx.write8(cell + kCellOverlayKind, kNoLink);
  }
}

}  // namespace

GUEST_BODY(ResetCellsForRound)(GuestContext& ctx, int32_t player) {
  if (ctx.read8(kTurnCounter) == 0)
    MarkDeploymentCells(ctx, static_cast<uint32_t>(player));
  else
    ClearCellMarks(ctx);
  return 1;
}

GUEST_BODY(MarkDeploymentCells)(GuestContext& ctx, uint32_t player) {
  const auto p = static_cast<uint8_t>(player);
  const auto zone_class = static_cast<uint8_t>(kCellDeployFirst + p);
  const int32_t count = ctx.read_i32(kMapCellCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = map_cell_at(ctx, i);
    const uint8_t marker = ctx.read8(cell + kCellMarker);
    bool in_zone;
    if (IsMultiSideGame(ctx) != 0)
      // Every side deploys on any free corner cell.
      in_zone = marker >= 1 && marker <= kMarkerCount && ctx.read16(cell + kCellOccupantId) == kNoUnit;
    else
      in_zone = marker == p + 1;
    ctx.write8(cell + kCellClass, in_zone ? zone_class : kCellPlain);
  }
  return 1;
}

GUEST_BODY(MarkDeploymentCorners)(GuestContext& ctx) {
  const int32_t width = ctx.read_i32(kMapWidth);
  const int32_t height = ctx.read_i32(kMapHeight);
  const int64_t side = width < height ? width : height;
  for (int32_t i = 0; i < width; ++i) {
    const int32_t reach = crt_ftol(ctx, static_cast<double>(side) * ctx.read_f64(kCornerSizeFactor));
    for (int32_t j = 0; j < height; ++j) {
      if (i + j >= reach) continue;
      mark_corner_cell(ctx, i, j, 1);
      mark_corner_cell(ctx, width - 1 - i, height - 1 - j, 2);
      mark_corner_cell(ctx, width - 1 - i, j, 3);
      mark_corner_cell(ctx, i, height - 1 - j, 4);
    }
  }
  return 1;
}

GUEST_BODY(PickCellMarkerSet)(GuestContext& ctx) {
  struct Swap {
    int32_t from;
    uint8_t to;
  };
  // Each set is two exchanges through the spare marker. The third changes 1
  // and 4, then 2 and the new 4, so in all 1 -> 2, 2 -> 4, 4 -> 1.
  static constexpr Swap kSets[3][6] = {
      {{1, kSwapMarker}, {2, 1}, {kSwapMarker, 2}, {3, kSwapMarker}, {4, 3}, {kSwapMarker, 4}},
      {{1, kSwapMarker}, {3, 1}, {kSwapMarker, 3}, {2, kSwapMarker}, {4, 2}, {kSwapMarker, 4}},
      {{1, kSwapMarker}, {4, 1}, {kSwapMarker, 4}, {2, kSwapMarker}, {4, 2}, {kSwapMarker, 4}},
  };
  const int32_t r = GameRandomInt(ctx, 0, kMarkerSetDraws);
  // The draw gives 0..2: 0 keeps the markers, and the third set is never
  // chosen by it.
  if (r < 1 || r > 3) return;
  for (const Swap& s : kSets[r - 1]) ReplaceCellMarker(ctx, s.from, s.to);
}

GUEST_BODY(ReplaceCellMarker)(GuestContext& ctx, int32_t from, uint32_t to) {
  // The extents are compared unsigned; negative ones count as an empty map
  // instead of a walk past the block.
  const int32_t height = ctx.read_i32(kMapHeight);
  const int32_t width = ctx.read_i32(kMapWidth);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t cell = map_cell_address(ctx, x, y);
      if (ctx.read8(cell + kCellClass) == kCellPlain && uint32_t{ctx.read8(cell + kCellMarker)} == static_cast<uint32_t>(from))
        ctx.write8(cell + kCellMarker, static_cast<uint8_t>(to));
    }
  }
}

GUEST_BODY(ResetCellLinkBytes)(GuestContext& ctx) {
  ClearCellMarks(ctx);
  reset_link_kinds(ctx);
}

}  // namespace game::exe
