// The map view: redrawing the 3D view, the information layer over it (cell
// icons, cell labels, scene-object numbers, neighbour markers) and the
// object labels over the mission preview.
#include <algorithm>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/mouse.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission_blocks.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {


// Draws the marks that lie over the 3D map picture: icons, text labels and neighbour markers, each
// placed by projecting an object's world point to the screen. DrawCellInfo resolves the icon
// records, settles the cursor cell, sets the clip rectangle and font target, then walks the map
// cells and sends each one that has a class to the label path or the icon path. The neighbour
// markers follow when the object module's value is non-zero. DrawMapObjectLabels makes three
// passes over the cells of class 3 so that its layers stack in order. RedrawView draws the scene
// itself. Blinking comes from the low bit of two shared counters, one stepped by DrawCellInfo, the
// other a tick count.
constexpr int32_t kNone = -1;
// Compared with the third word of the view position. At 95999 a unit gets number icons; at 96000
// it gets an owner or state icon instead, and cell markers 80..89 start to show.
constexpr int32_t kFarEyeZ = 96000;  // from this eye height on the far-view icons apply
constexpr uint16_t kNoUnit = 0xffff;
constexpr uint32_t kCellLabelSize = 80;
constexpr uint8_t kNoOwner = 0xff;

// Label colours (5-6-5).
constexpr uint32_t kLabelDefault = 0xce59;
// Red 31, green 63, blue 0, so yellow. It is applied last in draw_cell_label and wins over the
// terrain colour and the class 2 blink.
constexpr uint32_t kLabelCursor = 0xffe0;
constexpr uint32_t kObjectNumberColour = 0x9cd3;
constexpr uint32_t kObjectNumberShade = 0x2965;
constexpr uint32_t kObjectLabelColour = 0xffbd;
constexpr uint32_t kObjectLabelShade = 0x632c;

// One of the four icon records, resolved once per call.
struct IconRecord {
  // Guest addresses: `set` holds the picture frames given to the blitter, `colours` the table that
  // must be selected before they are drawn.
  uint32_t set, colours;
};
IconRecord icon_record(GuestContext& ctx, uint32_t n) {
  // One record names two memory blocks: the word at its start leads to the frames, the word
  // kMapIconColourTable bytes further on to the colours.
  const uint32_t record = map_icon_record(n);
  return {block_data_of(ctx, record), block_data_of(ctx, record + kMapIconColourTable)};
}

struct Target {
  uint32_t pixels;
  int32_t pitch;
};

// Draws `frame` with its top-left corner at (x, y).
void blit_at(GuestContext& ctx, const IconRecord& r, const Target& t, int32_t frame, int32_t x, int32_t y) {
  // The palette is the blitter's shared state and the records have separate colour tables, so it
  // is selected again before each blit; without this a frame would appear in the colours of
  // whichever record was drawn last.
  SetBlitPalette(ctx, r.colours);
  BlitClipped(ctx, r.set, static_cast<uint32_t>(frame), t.pixels, t.pitch, x, y);
}
// Draws `frame` with its hot spot at (x, y).
void draw_frame(GuestContext& ctx, const IconRecord& r, const Target& t, int32_t frame, int32_t x, int32_t y) {
  SetBlitPalette(ctx, r.colours);
  // The hot spot is stored per frame and subtracted from the wanted point: with a hot spot of (9,
  // 7), a call for (100, 50) blits the top-left corner at (91, 43).
  const int32_t hot_x = GetPictureFrameWord28(ctx, frame, r.set);
  const int32_t hot_y = GetPictureFrameWord32(ctx, frame, r.set);
  BlitClipped(ctx, r.set, static_cast<uint32_t>(frame), t.pixels, t.pitch, x - hot_x, y - hot_y);
}

// A world point of an object record (+16, +20, +24) projected into the view.
struct Projector {
  // Both buffers are guest memory taken from the caller's frame, so a Projector must not outlive
  // that frame. They are reused: x() and y() give the result of the latest project() call and have
  // to be read before the next one. The coordinates are relative to the view, so callers add its
  // origin.
  uint32_t point, screen;
  explicit Projector(GuestFrame& frame) : point(frame.alloc(12)), screen(frame.alloc(8)) {}
  bool project(GuestContext& ctx, uint32_t object) {
    guest_copy(ctx, point, object + 16, 12);
    return ProjectToScreen(ctx, point, screen) != 0;
  }
  int32_t x(GuestContext& ctx) const { return ctx.read_i32(screen); }
  int32_t y(GuestContext& ctx) const { return ctx.read_i32(screen + 4); }
};

// Flips whenever the counter goes up by one, which makes it the on/off phase for blinking. With
// kMapIconCallCounter the phase changes per DrawCellInfo call, with kTick100msCount it follows the
// tick count.
bool bit0(GuestContext& ctx, uint32_t counter) { return (ctx.read8(counter) & 1) != 0; }

// The object label's buffer. The name comes from a text bank of the user's
// files and may be of any length, and the game expands it into this 512-byte
// buffer on its stack unchecked: the name is cut so that the expanded format
// always fits.
constexpr uint32_t kObjectLabelSize = 512;

// ---- DrawCellInfo ----

struct CellInfo {
  Target target;
  uint8_t label_mode;
  int32_t view_x, view_y;
  // Starts as the caller's cursor cell, but find_cursor may replace it with a unit's own cell; the
  // later cursor tests see the replaced value.
  int32_t cursor_x, cursor_y;
  // Lets choose_class_icon show the two class icons that depend on the cursor, frame 17 and the
  // cell's reach mark. It stays false when a unit stands exactly on the cursor cell, unless that
  // cell's class is 10 or 60.
  bool cursor_flag;
  int32_t font;
  bool class_icons;
  int32_t eye_z;
  IconRecord records[kMapIconRecordCount];
};

// B: the cursor's cell; a unit that covers the cell without standing on it
// moves the cursor to its own cell.
void find_cursor(GuestContext& ctx, CellInfo& info) {
  info.cursor_flag = false;
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(info.cursor_x), static_cast<uint32_t>(info.cursor_y));
  if (cell == 0) return;
  const uint8_t cls = ctx.read8(cell + kCellClass);
  // These two classes raise the flag at once and keep the cursor where it is, even if a unit
  // occupies the cell.
  if (cls == 10 || cls == 60) {
    info.cursor_flag = true;
    return;
  }
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoUnit) return;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) return;
  const int32_t ux = ctx.read8(unit + kUnitCellX), uy = ctx.read8(unit + kUnitCellY);
  // Example: the cursor is on (5, 7) and the occupant's own cell is (5, 6). The cursor becomes (5,
  // 6), so that cell gets the highlight and the flag is set. On a cell of class 35 the cursor
  // stays put and the flag stays false.
  if ((ux != info.cursor_x || uy != info.cursor_y) && cls != 35) {
    info.cursor_x = ux;
    info.cursor_y = uy;
    info.cursor_flag = true;
  }
}

bool is_cursor_cell(GuestContext& ctx, const CellInfo& info, uint32_t cell) {
  // The cell's coordinates are bytes, so a cursor outside 0..255, such as -1, matches no cell and
  // nothing is highlighted.
  return ctx.read8(cell + kCellGridX) == info.cursor_x && ctx.read8(cell + kCellGridY) == info.cursor_y;
}

// C2: the label of one cell.
void draw_cell_label(GuestContext& ctx, const CellInfo& info, uint32_t cell, uint32_t object, int32_t sx,
                     int32_t sy, uint32_t buffer) {
  // The blank text goes in first because several terrain bodies below set a colour but no text;
  // the buffer is shared by all cells and would otherwise still hold the previous cell's label.
  copy_guest_text(ctx, buffer, texts::kCellLabelBlank, kCellLabelSize);
  uint32_t colour = kLabelDefault;
  uint32_t text = 0;  // 0: the blank text stays
  const uint8_t terrain = ctx.read8(cell + kCellTerrainIndex);
  // The table is read for terrain 0..10. Higher values go straight to the body at 0x4180d0, the
  // default colour with its own text, so no entry past the eleventh is read.
  const uint32_t body = terrain < 11 ? jump_table_target(ctx, kTerrainLabelTable, terrain) : 0x4180d0u;
  // The cases are the code addresses held in the game's own jump table, so that table decides
  // which terrain gets which colour and text. An address without a case here ends in
  // bad_jump_target.
  switch (body) {
    case 0x41802f: colour = 0x8c60; break;
    case 0x418039: colour = 0xb5b6; break;
    case 0x418043: colour = 0xc800; text = 0x4c18b0u; break;
    case 0x418052: colour = 0x94a0; text = 0x4c18acu; break;
    case 0x418063: colour = 0x0320; text = 0x4c18a8u; break;
    case 0x418074: colour = 0x001f; text = 0x4c18a4u; break;
    case 0x418080: colour = 0x664c; text = 0x4c18a0u; break;
    case 0x418091: colour = 0x0640; text = 0x4bfb18u; break;
    case 0x4180a2: colour = 0x0019; text = 0x4c189cu; break;
    case 0x4180ae: text = 0x4c1898u; break;
    case 0x4180bf: text = 0x4c1894u; break;
    case 0x4180d0: text = 0x4c1890u; break;
    default: bad_jump_target(0x417fd0u, body);
  }
  if (text != 0) guest_wsprintf(ctx, buffer, text);
  // Modes 1, 2 and 4 replace the terrain text with a number but keep the terrain colour. Other
  // modes keep the terrain text; mode 3 gets its object numbers later, from
  // draw_scene_object_numbers. Mode 0 does not come here, as DrawCellInfo takes the icon path for
  // it.
  switch (info.label_mode) {
    case 1: {
      const uint8_t kind = ctx.read8(cell + kCellMarker);
      if (kind == 0) {
        guest_wsprintf(ctx, buffer, texts::kCellLabelBlank);
      } else {
        guest_wsprintf(ctx, buffer, texts::kFormatOneNumber, static_cast<int32_t>(kind));
      }
      break;
    }
    case 2:
      // The word at +24 is the third coordinate of the object's world point. The integer division
      // drops the fraction: 1000 gives 6, and -100 gives 0.
      guest_wsprintf(ctx, buffer, texts::kFormatOneNumber, ctx.read_i32(object + 24) / 160);
      break;
    case 4: {
      const uint16_t id = ctx.read16(cell + kCellOccupantId);
      if (id == kNoUnit) {
        guest_wsprintf(ctx, buffer, texts::kCellLabelBlank);
      } else {
        guest_wsprintf(ctx, buffer, texts::kFormatOneNumber, static_cast<int32_t>(id));
      }
      break;
    }
    default:
      break;
  }
  // Cells of class 2 switch between white and black from one DrawCellInfo call to the next. The
  // cursor test comes afterwards, so a class 2 cell under the cursor stays in the cursor colour
  // and does not blink.
  if (ctx.read8(cell + kCellClass) == 2) colour = bit0(ctx, kMapIconCallCounter) ? 0xffff : 0x0000;
  if (is_cursor_cell(ctx, info, cell)) colour = kLabelCursor;
  DrawFontText(ctx, info.font, buffer, info.view_x + sx, info.view_y + sy, 0, colour, 0, 0, 0, 1);
}

// The choices for one cell, kNone meaning nothing to draw. Later steps overwrite earlier ones in
// the same slot, so the order of the steps sets the priority. class_icon uses a different icon
// record from the three numbered slots.
struct Icons {
  int32_t icon1 = kNone, icon2 = kNone, icon3 = kNone, class_icon = kNone;
};

// C3 step 2: the cell-class icon or icon 1 by the class, through the game's tables.
void choose_class_icon(GuestContext& ctx, const CellInfo& info, uint32_t cell, uint8_t cls, Icons& icons) {
  // Two lookups: the class picks a byte, the byte picks a code address. The byte table starts at
  // class 1, hence the minus one, and the caller must keep `cls` within 1..100.
  const uint32_t index = ctx.read8(kClassIconIndexTable + cls - 1u);
  const uint32_t body = jump_table_target(ctx, kClassIconTable, index);
  switch (body) {
    case 0x418254: if (info.cursor_flag) icons.class_icon = 17; break;
    // The cell's byte is itself the frame number, so whatever is stored there must be a valid
    // frame of the class icon record.
    case 0x418263: if (info.cursor_flag) icons.class_icon = ctx.read8(cell + kCellReachMark); break;
    // Frame 51 is more than a picture: choose_unit_numbers looks for it and then alternates it
    // with frame 52.
    case 0x418274: icons.icon1 = 51; break;
    case 0x41827e: icons.icon1 = 43; break;
    case 0x418288: icons.icon1 = 44; break;
    case 0x418292: icons.icon1 = 45; break;
    case 0x41829c: icons.icon1 = 46; break;
    case 0x4182a6: icons.icon1 = 47; break;
    // Frame 20 also keeps choose_unit_numbers from setting the unit's number, order or countdown
    // icon on this cell.
    case 0x4182b0: icons.class_icon = 20; break;
    case 0x4182b7: icons.class_icon = 21; break;
    case 0x4182be: icons.class_icon = 19; break;
    case 0x4182c5: icons.class_icon = 18; break;
    case 0x4182cc: icons.icon1 = 17; break;
    case 0x4182da: break;
    default: bad_jump_target(0x41823du, body);
  }
}

// C3 step 6, far view: the owner or state icon of the unit.
void draw_unit_state(GuestContext& ctx, const CellInfo& info, uint32_t unit, uint8_t cls, int32_t x, int32_t y) {
  const IconRecord& r = info.records[kUnitIconRecord];
  const uint8_t state = ctx.read8(unit + kUnitDisplayState);
  if (state == 0) {
    const uint8_t owner = ctx.read8(unit + kUnitOwner);
    int32_t frame = kNone;
    // The no-owner value 0xff takes frame 4 and owners 0..3 go through the table. Owners 4..254
    // leave `frame` at kNone and draw nothing, which also keeps the table index in range.
    if (owner == kNoOwner) {
      frame = 4;
    } else if (owner < 4) {
      const uint32_t body = jump_table_target(ctx, kOwnerIconTable, owner);
      switch (body) {
        case 0x41852a: frame = 0; break;
        case 0x41852e: frame = 1; break;
        case 0x418535: frame = 2; break;
        case 0x41853c: frame = 3; break;
        default: bad_jump_target(0x418516u, body);
      }
    }
    if (frame != kNone) draw_frame(ctx, r, info.target, frame, x, y);
  } else if (state == 1) {
    // The sensed mark is placed with the hot spot of the owner-less icon.
    blit_at(ctx, r, info.target, 6, x - GetPictureFrameWord28(ctx, 4, r.set), y - GetPictureFrameWord32(ctx, 4, r.set));
  }
  // Separate from the display state: on cells of class 80..94, frame 5 is laid over the unit's
  // icon on every second call, even when the state drew nothing.
  if (cls >= 80 && cls <= 94 && bit0(ctx, kMapIconCallCounter)) draw_frame(ctx, r, info.target, 5, x, y);
}

// C3 step 6, near view: the number icons of the local player's units.
void choose_unit_numbers(GuestContext& ctx, uint32_t cell, uint32_t unit, Icons& icons) {
  // A unit may occupy several cells; comparing its own position with this cell makes the number
  // appear once, not on each cell it covers.
  if (ctx.read8(unit + kUnitOwner) == GetCurrentPlayer(ctx) && icons.class_icon != 20 &&
      ctx.read8(unit + kUnitCellX) == ctx.read8(cell + kCellGridX) &&
      ctx.read8(unit + kUnitCellY) == ctx.read8(cell + kCellGridY)) {
    // The in-use byte doubles as the number shown. The caller has already rejected 0, so the
    // result is 1..15; a value of 20 shows as 15, since higher frames of this record have other
    // uses.
    const int32_t number = std::min<int32_t>(ctx.read8(unit + kUnitInUse), 15);
    if (ctx.read8(unit + kUnitMovesLeft) != 0) {
      // With frame 51 already chosen, the two share the cell by time. While the tick bit is set,
      // 51 stays and the number goes over it through icon3; while it is clear, 52 replaces 51 and
      // no number is shown.
      if (icons.icon1 == 51) {
        if (bit0(ctx, kTick100msCount)) {
          icons.icon3 = number;
        } else {
          icons.icon1 = 52;
        }
      } else {
        icons.icon1 = number;
      }
    }
    // Runs after the number was chosen and overwrites icon1, so order code 1 wins over the
    // countdown, and both win over a number in that slot. A number placed in icon3 is kept and
    // drawn on top.
    if (ctx.read8(unit + kUnitOrderCode) == 1) {
      icons.icon1 = 49;
    } else if (ctx.read8(unit + kUnitStatusCountdown) != 0) {
      icons.icon1 = 50;
    }
  }
  // Outside the ownership and position test, so it applies to units of other players and to each
  // covered cell. It replaces the cursor mark 48 that the caller may have put in icon2.
  if (ctx.read8(unit + kUnitOrderCode) == 5) icons.icon2 = 54;
}

// C3: the icons of one cell; false after an inconsistent unit.
bool draw_cell_icons(GuestContext& ctx, const CellInfo& info, uint32_t cell, int32_t sx, int32_t sy) {
  const uint8_t cls = ctx.read8(cell + kCellClass);
  Icons icons;
  if (info.class_icons && cls >= 1 && cls <= 100) choose_class_icon(ctx, info, cell, cls, icons);
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (is_cursor_cell(ctx, info, cell)) {
    // For these classes the cursor mark stays steady while the class icon under it blinks, removed
    // whenever the tick bit is set. On other cells the mark needs an occupant whose display state
    // is 0.
    if (cls == 10 || (cls >= 30 && cls <= 73)) {
      icons.icon2 = 48;
      if (bit0(ctx, kTick100msCount)) icons.class_icon = kNone;
    } else if (id != kNoUnit) {
      // An id the unit table refuses would be read through a null record
      // here; it gets no marker, and the unit step below logs it and stops.
      const uint32_t unit = GetUnit(ctx, id);
      if (unit != 0 && ctx.read8(unit + kUnitDisplayState) == 0) icons.icon2 = 48;
    }
  }
  const uint8_t kind = ctx.read8(cell + kCellMarker);
  // Maps markers onto consecutive frames: 80 gives 17 and 89 gives 26.
  if (info.eye_z >= kFarEyeZ && kind >= 80 && kind <= 89) icons.icon3 = kind - 63;
  const int32_t x = info.view_x + sx, y = info.view_y + sy;
  // Drawn before the unit is looked up, so it lies beneath the unit's icons and is already on the
  // bitmap if the checks below return false.
  if (icons.class_icon != kNone) draw_frame(ctx, info.records[kClassIconRecord], info.target, icons.class_icon, x, y);
  if (id != kNoUnit) {
    const uint32_t unit = GetUnit(ctx, id);
    if (unit == 0) {
      debug_log(ctx, kMissionSourceText, 1386);
      return false;
    }
    if (ctx.read8(unit + kUnitInUse) == 0) {
      debug_log(ctx, kMissionSourceText, 1392);
      return false;
    }
    // The far view draws its icon at once, under the slots below. The near view draws nothing
    // itself and just fills slots.
    if (info.eye_z >= kFarEyeZ) {
      draw_unit_state(ctx, info, unit, cls, x, y);
    } else {
      choose_unit_numbers(ctx, cell, unit, icons);
    }
  }
  // The list order is the stacking order: icon3 ends on top, and the icons share one anchor point.
  for (int32_t icon : {icons.icon1, icons.icon2, icons.icon3}) {
    if (icon != kNone) draw_frame(ctx, info.records[kCellIconRecord], info.target, icon, x, y);
  }
  return true;
}

// D: the numbers of the scene objects (label mode 3).
void draw_scene_object_numbers(GuestContext& ctx, const CellInfo& info, Projector& projector, uint32_t buffer) {
  for (int32_t i = 0; i < GetSceneObjectCount(ctx); ++i) {
    // Takes the address of object 0 and steps by the record size, so the records must lie one
    // after another. An object that can't be projected is skipped but still uses up its number.
    const uint32_t object = GetSceneObject(ctx, 0) + static_cast<uint32_t>(i) * kSceneObjectSize;
    if (!projector.project(ctx, object)) continue;
    guest_sprintf(ctx, buffer, texts::kFormatOneNumber, i);
    DrawFontText(ctx, info.font, buffer, info.view_x + projector.x(ctx), info.view_y + projector.y(ctx), 0,
                 kObjectNumberColour, kObjectNumberShade, 0, 0, 0);
  }
}

int32_t neighbour_group(GuestContext& ctx, int32_t d) {
  // Direction 8 is the hovered cell itself and is not looked up in the table. The group picks one
  // of six shapes, each in three variants six frames apart: group 2 uses frame 2 plain, 8 when
  // pointed at and 14 when taken.
  if (d == 8) return 5;
  const uint32_t body = jump_table_target(ctx, kNeighbourGroupTable, static_cast<uint32_t>(d));
  switch (body) {
    case 0x418b58: return 0;
    case 0x418b5c: return 1;
    case 0x418b63: return 2;
    case 0x418b6a: return 3;
    case 0x418b71: return 4;
    case 0x418b78: return 5;
    default: bad_jump_target(0x418b4au, body);
  }
}

// E step 5.2: a direction whose cell is taken blinks.
bool neighbour_flagged(GuestContext& ctx, GuestFrame& frame, int32_t d, int32_t hover_x, int32_t hover_y) {
  // Taken from the caller's frame on each call. Direction 8 never gets here, so one pass over the
  // markers asks for at most eight pairs, 64 bytes.
  const uint32_t nx = frame.alloc(4), ny = frame.alloc(4);
  if (GetNeighbourCell(ctx, d, hover_x, hover_y, nx, ny, 1) == 0) return false;
  const uint32_t cell = GetMapCell(ctx, ctx.read32(nx), ctx.read32(ny));
  if (cell == 0) {
    debug_log(ctx, kMissionSourceText, 1954);
    return false;
  }
  const uint8_t kind = ctx.read8(cell + kCellMarker);
  // Taken means one of three things: a marker in 10..70, an occupying unit, or decor kind 2. A
  // direction without a neighbour cell has already returned false and is drawn as free.
  return (kind >= 10 && kind <= 70) || ctx.read16(cell + kCellOccupantId) != kNoUnit ||
         ctx.read8(cell + kCellDecorKind) == 2;
}

// E: the nine neighbour markers around the hovered cell.
void draw_neighbour_markers(GuestContext& ctx, const CellInfo& info, int32_t view_width, int32_t view_height,
                            Projector& projector) {
  GuestFrame frame(ctx);
  const uint32_t hover_x = frame.alloc(4), hover_y = frame.alloc(4);
  const uint32_t found = frame.alloc(4), distance = frame.alloc(4);
  GetHoverCell(ctx, hover_x, hover_y);
  // The mouse position is made relative to the view, matching the projected coordinates. `found`
  // is later compared with the direction number and `distance` with the 21 limit.
  FindListedObjectAt(ctx, GetMouseX(ctx) - info.view_x, GetMouseY(ctx) - info.view_y, 600, 600, found, distance);
  const IconRecord& r = info.records[kNeighbourIconRecord];
  if (projector.project(ctx, GetHoverMarker(ctx, 8))) {
    draw_frame(ctx, r, info.target, 5, info.view_x + projector.x(ctx), info.view_y + projector.y(ctx));
  }
  // Limits for a marker's top-left corner. With a view 640 wide at x 0, `right` is 631, so nine
  // pixels stay visible; on the left and top a marker may stick out by four.
  const int32_t right = info.view_x + view_width - 9;
  const int32_t bottom = info.view_y + view_height - 9;
  // Read once before the loop so that the markers blink in step even if the tick count changes
  // meanwhile.
  const bool blink = bit0(ctx, kTick100msCount);
  for (int32_t d = 0; d <= 8; ++d) {
    const int32_t g = neighbour_group(ctx, d);
    // The group test comes first, so group 5, which includes the hovered cell itself, is never
    // looked up as a neighbour and never blinks.
    const bool flagged = g != 5 && neighbour_flagged(ctx, frame, d, ctx.read_i32(hover_x), ctx.read_i32(hover_y));
    if (!projector.project(ctx, GetHoverMarker(ctx, d))) continue;
    // The hot spot is that of the g + 6 variant whichever variant is drawn, so a marker does not
    // jump when it changes between plain, pointed at and taken.
    int32_t x = info.view_x + projector.x(ctx) - GetPictureFrameWord28(ctx, g + 6, r.set);
    int32_t y = info.view_y + projector.y(ctx) - GetPictureFrameWord32(ctx, g + 6, r.set);
    if (x > right) {
      x = right;
    } else if (x < info.view_x - 4) {
      x = info.view_x - 4;
    }
    if (y > bottom) {
      y = bottom;
    } else if (y < info.view_y - 4) {
      y = info.view_y - 4;
    }
    int32_t shown = kNone;
    // The marker under the mouse shows g + 6 and blinks only when it is taken and closer than 21.
    // Of the others, a free one shows its plain frame steadily, and a taken one shows g + 12 in
    // the on phase and nothing in the off phase.
    if (d == ctx.read_i32(found)) {
      shown = (ctx.read_i32(distance) < 21 && flagged && !blink) ? kNone : g + 6;
    } else if (!flagged) {
      shown = g;
    } else if (blink) {
      shown = g + 12;
    }
    if (shown != kNone) blit_at(ctx, r, info.target, shown, x, y);
  }
}

}  // namespace

GUEST_BODY(RedrawView)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t render, int32_t scene_argument) {
  // With `render` 0 the view target is left as it was and the pixel and rectangle arguments are
  // not used; the scene objects are still drawn, and the camera is unlocked in place of rendering.
  if (render != 0) SetViewTarget(ctx, pixels, pitch, x, y, static_cast<uint32_t>(width), height, 0);
  DrawSceneObjects(ctx, scene_argument);
  if (render != 0) {
    RenderScene(ctx);
  } else {
    UnlockCamera(ctx);
  }
  return 1;
}

GUEST_BODY(DrawCellInfo)(GuestContext& ctx, uint32_t pixels, int32_t pitch, uint32_t label_mode, int32_t view_x,
                         int32_t view_y, int32_t view_width, int32_t view_height, int32_t cursor_x,
                         int32_t cursor_y, int32_t font, int32_t class_icons) {
  // Stepped before anything can return, so a call that ends with 0 still advances the blink. The
  // byte wraps from 255 to 0, which keeps the low bit alternating.
  ctx.write8(kMapIconCallCounter, static_cast<uint8_t>(ctx.read8(kMapIconCallCounter) + 1));
  GuestFrame frame(ctx);
  const uint32_t eye = frame.alloc(12);
  const uint32_t label = frame.alloc(kFormatBufferSize);
  Projector projector(frame);
  GetViewPosition(ctx, eye, eye + 4, eye + 8);

  CellInfo info{};
  info.target = {pixels, pitch};
  // Only the low byte counts: a label mode of 0x100 is mode 0 and gives icons.
  info.label_mode = static_cast<uint8_t>(label_mode);
  info.view_x = view_x;
  info.view_y = view_y;
  info.cursor_x = cursor_x;
  info.cursor_y = cursor_y;
  info.font = font;
  info.class_icons = class_icons != 0;
  info.eye_z = ctx.read_i32(eye + 8);
  for (uint32_t n = 0; n < kMapIconRecordCount; ++n) info.records[n] = icon_record(ctx, n);
  // A negative eye height turns off the cell icons but not the labels.
  const bool icons_shown = info.eye_z >= 0;
  // Must follow the cursor assignments above and precede the cell loop, because it may move the
  // cursor to a cell the loop has yet to reach.
  find_cursor(ctx, info);

  SetClipRect(ctx, view_x, view_y, view_width, view_height);
  SetFontTarget(ctx, font, pixels, pitch);
  const uint32_t cells = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = cells + static_cast<uint32_t>(i) * kMapCellSize;
    if (ctx.read8(cell + kCellClass) == 0) continue;
    const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
    // A missing ground object ends the whole call with 0. Cells handled before it stay drawn, and
    // the object numbers and neighbour markers are left out.
    if (object == 0) {
      debug_log(ctx, kMissionSourceText, 867);
      return 0;
    }
    const bool in_front = projector.project(ctx, object);
    if (info.label_mode != 0) {
      if (in_front) draw_cell_label(ctx, info, cell, object, projector.x(ctx), projector.y(ctx), label);
      continue;
    }
    // The cell icons and the neighbour markers exclude each other: a non-zero module value skips
    // the icons here and lets the markers be drawn after the loop.
    if (!icons_shown || GetObjectModuleValue(ctx) != 0 || !in_front) continue;
    if (!draw_cell_icons(ctx, info, cell, projector.x(ctx), projector.y(ctx))) return 0;
  }
  if (info.label_mode == 3) draw_scene_object_numbers(ctx, info, projector, label);
  if (GetObjectModuleValue(ctx) == 0) return 1;
  draw_neighbour_markers(ctx, info, view_width, view_height, projector);
  return 1;
}

namespace {

// The icon frames of the two selected cells by the object kind on them.
int32_t selected_frame(uint8_t kind, bool first) {
  // Kinds outside the listed ranges, for instance 0, 9, 25..49 or 130..209, have no selection
  // icon. In each range the first cell's frame is one above the second's.
  if ((kind >= 1 && kind <= 8) || (kind >= 210 && kind <= 217)) return first ? 15 : 14;
  if (kind >= 10 && kind <= 24) return first ? 12 : 11;
  if (kind >= 50 && kind <= 129) return first ? 9 : 8;
  return kNone;
}

}  // namespace

GUEST_BODY(DrawMapObjectLabels)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t x1, int32_t y1,
                                int32_t x2, int32_t y2, int32_t, int32_t left, int32_t top, int32_t width,
                                int32_t height) {
  SetClipRect(ctx, left, top, width, height);
  GuestFrame frame(ctx);
  const uint32_t label = frame.alloc(kObjectLabelSize);
  const uint32_t name = frame.alloc(kObjectLabelSize);
  Projector projector(frame);
  const Target target{pixels, pitch};
  // The whole format is counted, its conversion characters included, which errs on the short side:
  // a two-byte format would leave 510 bytes for the name.
  const auto format_length = static_cast<uint32_t>(
      read_guest_bytes_until_nul(ctx, texts::kFormatOneText, kObjectLabelSize).size());
  const IconRecord r = icon_record(ctx, kUnitIconRecord);
  const uint32_t cells = GetMapCellBase(ctx);
  const int32_t count = GetMapCellCount(ctx);
  // Gives the cell's guest address, or 0 for a cell that is not of class 3, so that the three
  // passes filter alike.
  auto marked = [&](int32_t i) {
    const uint32_t cell = cells + static_cast<uint32_t>(i) * kMapCellSize;
    return ctx.read8(cell + kCellClass) == 3 ? cell : 0u;
  };
  // The ground object's point in the view; false (after the log line) when
  // the cell has none.
  auto place = [&](uint32_t cell, uint32_t line, int32_t& x, int32_t& y) {
    const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
    if (object == 0) {
      // Each pass hands in its own number, so the log entry tells which pass met the cell without
      // a ground object.
      debug_log(ctx, kMissionSourceText, line);
      return false;
    }
    projector.project(ctx, object);
    x = projector.x(ctx) + left;
    y = projector.y(ctx) + top;
    return true;
  };
  auto at = [&](uint32_t cell, int32_t x, int32_t y) {
    return ctx.read8(cell + kCellGridX) == static_cast<uint32_t>(x) &&
           ctx.read8(cell + kCellGridY) == static_cast<uint32_t>(y);
  };
  int32_t x = 0, y = 0;
  // The first pass puts frame 7 on each marked cell. It finishes before the selection icons start,
  // so the base icon of a neighbouring cell can't cover them.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = marked(i);
    if (cell == 0) continue;
    if (!place(cell, 2382, x, y)) return 0;
    draw_frame(ctx, r, target, 7, x, y);
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = marked(i);
    if (cell == 0) continue;
    const uint8_t kind = ctx.read8(cell + kCellMarker);
    // The two selections are tested separately. If both name the same cell it gets both frames,
    // the second on top: kind 12 draws frame 12 and then 11.
    if (at(cell, x1, y1)) {
      SetBlitPalette(ctx, r.colours);
      if (const int32_t f = selected_frame(kind, true); f != kNone) {
        if (!place(cell, 2493, x, y)) return 0;
        draw_frame(ctx, r, target, f, x, y);
      }
    }
    if (at(cell, x2, y2)) {
      SetBlitPalette(ctx, r.colours);
      if (const int32_t f = selected_frame(kind, false); f != kNone) {
        if (!place(cell, 2570, x, y)) return 0;
        draw_frame(ctx, r, target, f, x, y);
      }
    }
  }
  // The names come in a last pass of their own so that no icon is drawn over them. Only the two
  // selected cells get one, including those whose kind has no selection frame.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t cell = marked(i);
    if (cell == 0) continue;
    if (!place(cell, 2648, x, y)) return 0;
    if (!at(cell, x1, y1) && !at(cell, x2, y2)) continue;
    const int32_t font = GetFont(ctx, 0);
    SetFontTarget(ctx, font, pixels, GetScreenPitch(ctx));
    // The cell's marker byte serves directly as the text number, the same byte that chose the
    // selection frame.
    const uint32_t text = GetBankText(ctx, ctx.read8(cell + kCellMarker));
    // The name comes from a text bank of the game's files: cut so that the
    // expanded label stays within its 512 bytes, where a longer one would
    // run past the buffer over the stack.
    copy_guest_text(ctx, name, text, format_length < kObjectLabelSize ? kObjectLabelSize - format_length : 1);
    guest_sprintf(ctx, label, texts::kFormatOneText, name);
    DrawFontText(ctx, font, label, x + 15, y + 4, 0, kObjectLabelColour, kObjectLabelShade, 0, 0, 0);
  }
  return 1;
}

}  // namespace game::exe
