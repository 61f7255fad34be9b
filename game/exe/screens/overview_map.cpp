// The 90 x 66 overview map at the bottom right of the in-game screen: the
// units around the selected one, turned with the camera's heading, with a
// zoom stepped by clicks.
#include "exe/display/blitter.h"
#include "exe/display/mouse.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Draws marks for the units around the selected one and steps the zoom. A draw fetches the
// camera's heading, places the four compass marks, then walks the unit table and turns offsets
// from the selected unit about the centre (546, 422). The zoom word in guest memory links the two
// routines: a click changes it and the next draw reads it for CellToOverviewPoint. Palette and
// clip rectangle are set first, since the blits take neither as an argument.
constexpr int32_t kLeft = 501, kTop = 389, kWidth = 90, kHeight = 66, kRight = 591, kBottom = 455;
constexpr int32_t kCentreX = 546, kCentreY = 422;
constexpr int32_t kIndicatorX = 616, kIndicatorY = 453;
constexpr uint8_t kNeutralOwner = 252;

struct Overview {
  uint32_t set, pixels;
  int32_t pitch;
  uint16_t heading;
};

// Draws `frame` with its hot spot on (x, y).
void place(GuestContext& ctx, const Overview& o, uint32_t frame, int32_t x, int32_t y) {
  const auto f = static_cast<int32_t>(frame);
  BlitClipped(ctx, o.set, frame, o.pixels, o.pitch, x - GetPictureFrameWord28(ctx, f, o.set),
              y - GetPictureFrameWord32(ctx, f, o.set));
}

std::pair<int32_t, int32_t> overview_point(GuestContext& ctx, uint32_t cx, uint32_t cy) {
  GuestFrame frame(ctx);
  const uint32_t x = frame.alloc(4);
  const uint32_t y = frame.alloc(4);
  CellToOverviewPoint(ctx, cx, cy, x, y, ctx.read_i32(view::kOverviewZoom));
  return {ctx.read_i32(x), ctx.read_i32(y)};
}

}  // namespace

// A zoom of 0 (never set by the game) leaves the results unwritten rather
// than dividing by it.
GUEST_BODY(CellToOverviewPoint)(GuestContext& ctx, uint32_t cx, uint32_t cy, uint32_t x_out, uint32_t y_out,
                                int32_t zoom) {
  if (zoom == 0) return;
  // The zoom is the number of cells across the full width and height, so a larger one shows more
  // ground. With zoom 30, cell (10, 10) gives x = 501 + 900 / 30 = 531 and y = 455 - 660 / 30 =
  // 433; y shrinks as the row grows.
  ctx.write32(x_out, static_cast<uint32_t>(kLeft + static_cast<int32_t>((cx & 0xffu) * 90) / zoom));
  ctx.write32(y_out, static_cast<uint32_t>(kBottom - static_cast<int32_t>((cy & 0xffu) * 66) / zoom));
}

GUEST_BODY(DrawOverviewMap)(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  SetBlitPalette(ctx, block_data_of(ctx, game_panel::kOverviewColours));
  SetClipRect(ctx, kLeft, kTop, kWidth, kHeight);
  Overview o{block_data_of(ctx, game_panel::kOverviewBlock), pixels, pitch, 0};
  {
    GuestFrame frame(ctx);
    const uint32_t camera = frame.alloc(24);
    const uint32_t tilt = frame.alloc(4);
    const uint32_t heading = frame.alloc(4);
    GetCamera(ctx, camera, camera + 4, camera + 8, camera + 12, camera + 16, camera + 20);
    DirectionAngles(ctx, ctx.read_i32(camera), ctx.read_i32(camera + 4), ctx.read_i32(camera + 8),
                    ctx.read_i32(camera + 12), ctx.read_i32(camera + 16), ctx.read_i32(camera + 20), 0, tilt, heading);
    // Only the heading is kept; the tilt word is there because DirectionAngles takes an address
    // for it.
    o.heading = ctx.read16(heading);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    const int32_t px = ctx.read_i32(game_panel::kCompassPoints + 8 * k);
    const int32_t py = ctx.read_i32(game_panel::kCompassPoints + 8 * k + 4);
    // The table holds screen positions, so the centre is taken off before the turn and added back
    // after it.
    const auto [rx, ry, rz] = turn_about_vertical(ctx, px - kCentreX, py - kCentreY, 0, o.heading);
    place(ctx, o, 6 + k, kCentreX + rx, kCentreY + ry);
  }
  uint16_t id;
  {
    GuestFrame frame(ctx);
    const uint32_t id_out = frame.alloc(4);
    const uint32_t x_out = frame.alloc(4);
    const uint32_t y_out = frame.alloc(4);
    GetSelection(ctx, id_out, x_out, y_out);
    id = ctx.read16(id_out);
  }
  // Without a selected unit there is no origin for the others, so the map ends with the compass
  // marks and still counts as drawn.
  if (id == kNoSelection) return 1;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) return 0;
  const uint32_t cell = GetMapCell(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY));
  if (cell == 0) return 0;
  const auto [x0, y0] = overview_point(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY));
  int32_t others = 0, sensed = 0;
  // The game reads the unit table and each unit's cell untested: without a
  // table nothing is walked, and a unit whose cell lies off the map (a
  // saved game's) takes the mark of a cell of any other class.
  const uint32_t table = GetUnitTableBase(ctx);
  for (int32_t i = 0; table != 0 && i < kUnitSlotCount; ++i) {
    const uint32_t record = table + static_cast<uint32_t>(i) * kUnitRecordSize;
    if (ctx.read8(record + kUnitInUse) == 0) continue;
    const uint8_t ux = ctx.read8(record + kUnitCellX);
    const uint8_t uy = ctx.read8(record + kUnitCellY);
    const auto [x, y] = overview_point(ctx, ux, uy);
    // Both points carry the same left and bottom offsets, which cancel here: at zoom 30 a unit
    // three columns beyond the selected one is 9 pixels off before the turn.
    const auto [rx, ry, rz] = turn_about_vertical(ctx, x - x0, y - y0, 0, o.heading);
    const uint8_t display = ctx.read8(record + kUnitDisplayState);
    if (display == 0) {
      const uint8_t owner = ctx.read8(record + kUnitOwner);
      if (owner == GetCurrentPlayer(ctx) || owner == kNeutralOwner) continue;
      const uint32_t at = GetMapCell(ctx, ux, uy);
      place(ctx, o, at != 0 && ctx.read8(at + kCellClass) == 1 ? 2 : 3, kCentreX + rx, kCentreY + ry);
      // Counted without a look at the position, so a unit beyond the map's edge still brings up
      // the indicator.
      ++others;
    } else if (display == 1) {
      place(ctx, o, 5, kCentreX + rx, kCentreY + ry);
      ++sensed;
    }
  }
  // The indicator at (616, 453) lies right of the map, so the clip has to be widened before it is
  // drawn.
  SetClipRect(ctx, 0, 0, 640, 480);
  if (others > 0) {
    BlitClipped(ctx, o.set, 11, pixels, pitch, kIndicatorX, kIndicatorY);
  } else if (sensed > 0) {
    BlitClipped(ctx, o.set, 10, pixels, pitch, kIndicatorX, kIndicatorY);
  }
  return 1;
}

GUEST_BODY(ClickOverviewMap)(GuestContext& ctx) {
  const int32_t x = GetMouseX(ctx);
  const int32_t y = GetMouseY(ctx);
  if (x < kLeft || x > kRight || y < kTop || y > kBottom) return 0;
  const int32_t zoom = ctx.read_i32(view::kOverviewZoom);
  // The right half widens the range shown, the left half narrows it. Stepping up from 75 gives 80
  // and stops there; stepping down from 25 gives 20 and stops. A click at a limit changes nothing
  // but still answers 1.
  if (x > 545) {
    if (zoom <= 79) ctx.write32(view::kOverviewZoom, static_cast<uint32_t>(zoom + 5));
  } else if (zoom >= 21) {
    ctx.write32(view::kOverviewZoom, static_cast<uint32_t>(zoom - 5));
  }
  return 1;
}

}  // namespace game::exe
