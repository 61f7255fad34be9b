// The five panel pictures with their colour tables, the panel target, and
// the small drawing routines the unit panels share.
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/palette.h"
#include "exe/mission/info_panels.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"

namespace game::exe {

namespace {

constexpr int kSlotCount = 5;


// Draws one frame of a slot's picture into the panel target, so SetInfoPanelTarget has to run
// first. Slots count from 1 to 5, as in the loader.
int32_t draw_panel_icon(GuestContext& ctx, int slot, int32_t x, int32_t y, int32_t frame) {
  const InfoPanelSlot& s = info_panel_slot(slot);
  SetClipRect(ctx, 0, 0, kPanelClipWidth, kPanelClipHeight);
  const uint32_t set = block_data_of(ctx, s.picture_block);
  // A frame number at or past the set's count falls back to frame 0: with 10 frames, 9 is drawn as
  // asked and 10 becomes 0.
  if (frame >= ctx.read_i32(set + kPictureFrameCount)) frame = 0;
  SetBlitPalette(ctx, block_data_of(ctx, s.colour_table));
  // The frame's own two offset words are taken off the position, so with offsets 4 and 6 an icon
  // asked for at (100, 50) is blitted at (96, 44).
  BlitClipped(ctx, set, static_cast<uint32_t>(frame), info_panel_pixels(ctx), info_panel_pitch(ctx),
              x - GetPictureFrameWord28(ctx, frame, set), y - GetPictureFrameWord32(ctx, frame, set));
  return 1;
}

}  // namespace

// Each slot needs its picture, then its palette, then the 16-bit table made from that palette. The
// first failed read ends the whole load with 0, and the slots finished before it stay loaded.
GUEST_BODY(LoadInfoPanelGraphics)(GuestContext& ctx) {
  for (int n = 1; n <= kSlotCount; ++n) {
    const InfoPanelSlot& s = info_panel_slot(n);
    // The number logged on failure tells slot and step apart: slot 2 logs 150 for its picture and
    // 160 for its palette.
    const uint32_t line = 124 + 26 * static_cast<uint32_t>(n - 1);
    if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, s.picture_name), s.picture_block) == 0) {
      debug_log(ctx, kInfoPanelSourceText, line);
      return 0;
    }
    if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, s.palette_name), s.palette, 0, 255) == 0) {
      debug_log(ctx, kInfoPanelSourceText, line + 10);
      return 0;
    }
    // The table is built for the pixel format in force at this moment, 565 or not, and the drawing
    // routines use it as it stands.
    BuildPalette16(ctx, s.palette, s.colour_table, IsRgb565(ctx));
  }
  return 1;
}

// A block that can't be freed is logged and the loop goes on, so one failure doesn't keep the
// others from being released; the result is 1 either way.
GUEST_BODY(FreeInfoPanelGraphics)(GuestContext& ctx) {
  for (int n = 1; n <= kSlotCount; ++n) {
    if (FreeMemBlock(ctx, ctx.read_i32(info_panel_slot(n).picture_block)) == 0) {
      debug_log(ctx, kInfoPanelSourceText, 270 + n);
    }
  }
  for (int n = 1; n <= kSlotCount; ++n) {
    if (FreeMemBlock(ctx, ctx.read_i32(info_panel_slot(n).colour_table)) == 0) {
      debug_log(ctx, kInfoPanelSourceText, 280 + n);
    }
  }
  return 1;
}

// The target stays in force for later panel drawing until the next call replaces it.
GUEST_BODY(SetInfoPanelTarget)(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  ctx.write32(kInfoPanelTargetPixels, pixels);
  ctx.write32(kInfoPanelTargetPitch, static_cast<uint32_t>(pitch));
  return 1;
}

GUEST_BODY(DrawPanelTextBox)(GuestContext& ctx, uint32_t kind, int32_t font, int32_t x, int32_t y, uint32_t total,
                             uint32_t filled) {
  // The subtraction is unsigned: 3 in total with 5 filled would wrap to a huge count and the
  // second loop below would hardly end, so it gives 0 instead.
  const uint32_t empty = total > filled ? total - filled : 0;
  const InfoPanelSlot& s = info_panel_slot(1);
  SetBlitPalette(ctx, block_data_of(ctx, s.colour_table));
  SetClipRect(ctx, 0, 0, kPanelClipWidth, kPanelClipHeight);
  const uint32_t pixels = info_panel_pixels(ctx);
  const int32_t pitch = info_panel_pitch(ctx);
  SetFontTarget(ctx, font, pixels, pitch);
  // Palette, clip rectangle and font target are already set by now, so they stay changed even when
  // the kind is refused.
  if (kind >= 6) {
    debug_log(ctx, kInfoPanelSourceText, 396);
    return 0;
  }
  // The frame follows from the address the game's own table holds for this kind, not from the
  // kind's number.
  const uint32_t body = jump_table_target(ctx, kPanelBoxFrameTable, kind);
  uint32_t frame = 0;
  switch (body) {
    case 0x473f65: frame = 5; break;
    case 0x473f6c: frame = 1; break;
    case 0x473f73: frame = 2; break;
    case 0x473f7a: frame = 0; break;
    case 0x473f7e: frame = 3; break;
    case 0x473f85: frame = 4; break;
    default: bad_jump_target(0x473f5eu, body);
  }
  const uint32_t set = block_data_of(ctx, s.picture_block);
  BlitClipped(ctx, set, frame, pixels, pitch, x, y);
  // Filled marks run leftwards from x + 10 and empty ones rightwards from x + 20, 5 pixels apart.
  // With 5 in total and 3 filled, they stand at x + 10, x + 5 and x, then at x + 20 and x + 25.
  for (uint32_t i = 0; i < filled; ++i) {
    BlitClipped(ctx, set, 19, pixels, pitch, x + 10 - 5 * static_cast<int32_t>(i), y + 30);
  }
  for (uint32_t i = 0; i < empty; ++i) {
    BlitClipped(ctx, set, 10, pixels, pitch, x + 20 + 5 * static_cast<int32_t>(i), y + 30);
  }
  return 1;
}

GUEST_BODY(DrawPanelIconA)(GuestContext& ctx, int32_t x, int32_t y, int32_t frame) {
  return draw_panel_icon(ctx, 5, x, y, frame);
}

GUEST_BODY(DrawPanelIconB)(GuestContext& ctx, int32_t x, int32_t y, int32_t frame) {
  return draw_panel_icon(ctx, 3, x, y, frame);
}

// The block's rows come with a picture of the user's files. A picture with
// more rows than the display would start the strip above the target, in
// memory that isn't the target's: it gives only its last rows. A picture of
// no rows copies nothing, where a negative count would copy without end.
GUEST_BODY(DrawPictureBlock)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t block, int32_t x, int32_t,
                             int32_t narrow) {
  const uint32_t entry = memory_block_entry(block);
  if (ctx.read32(entry + kBlockInUse) == 0) return 0;
  const int32_t bpp = GetDisplayParam(ctx, 2);
  // The width is in bytes: at 2 bytes a pixel the strip is 180 or 750 bytes wide.
  const int32_t width = bpp * (narrow != 0 ? 90 : 375);
  int32_t rows = ctx.read_i32(entry + kBlockHeight);
  const int32_t source_pitch = ctx.read_i32(entry + kBlockPitch);
  const int32_t height = GetDisplayParam(ctx, 3);
  // The same x shifts source and destination, so the strip shows the picture's columns that belong
  // at that place on the display.
  uint32_t source = ctx.read32(entry + kBlockData) + static_cast<uint32_t>(x * bpp);
  if (rows <= 0) return 1;
  if (rows > height) {
    source += static_cast<uint32_t>((rows - height) * source_pitch);
    rows = height;
  }
  // The picture is aligned to the bottom: 100 rows on a display of 600 start at row 500.
  const uint32_t destination = pixels + static_cast<uint32_t>((height - rows) * pitch + x * bpp);
  CopyRows32(ctx, source, destination, source_pitch, pitch, static_cast<uint32_t>(width),
             static_cast<uint32_t>(rows));
  return 1;
}

namespace {

struct DetailIcon {
  // The flag is a byte offset from the unit's order flags, the frame a picture in slot 2.
  int32_t flag, frame;
  int32_t column[2], row[2];  // by layout
  bool needs_posture;
};
// Entries are drawn in table order. Flags 0 and 1, 3 and 4, and 15 and 16 share a cell in both
// layouts, so if both of a pair are set the later one is drawn over the earlier.
constexpr DetailIcon kDetailIcons[] = {
    {0, 0, {0, 0}, {0, 0}, false},   {1, 1, {0, 0}, {0, 0}, false},   {5, 2, {1, 1}, {0, 0}, false},
    {14, 4, {2, 2}, {0, 0}, false},  {3, 6, {0, 3}, {1, 0}, true},    {4, 7, {0, 3}, {1, 0}, true},
    {17, 5, {2, 4}, {2, 0}, false},  {6, 3, {1, 0}, {1, 1}, false},   {15, 8, {2, 1}, {1, 1}, false},
    {16, 9, {2, 1}, {1, 1}, false},  {7, 10, {0, 2}, {2, 1}, false},  {9, 11, {1, 3}, {2, 1}, false},
};
constexpr int32_t kCellWidth[2] = {18, 19};
constexpr int32_t kCellHeight[2] = {18, 15};

}  // namespace

GUEST_BODY(DrawUnitDetailPanel)(GuestContext& ctx, uint32_t unit, uint32_t pixels, int32_t pitch, int32_t x,
                                int32_t y, int32_t layout) {
  if (ctx.read8(unit + 22) == 0) return;
  // This replaces the shared target and doesn't put the former one back, so later icon calls draw
  // here too.
  SetInfoPanelTarget(ctx, pixels, pitch);
  const InfoPanelSlot& s = info_panel_slot(2);
  SetBlitPalette(ctx, block_data_of(ctx, s.colour_table));
  SetClipRect(ctx, 0, 0, kPanelClipWidth, kPanelClipHeight);
  // Cell positions exist for the two layouts the callers use; another would
  // read past them.
  if (layout != 0 && layout != 1) return;
  const uint8_t posture = ctx.read8(unit + kUnitBonusMoves);
  const uint32_t set = block_data_of(ctx, s.picture_block);
  for (const DetailIcon& icon : kDetailIcons) {
    // Only the value 1 counts as set; another nonzero byte draws nothing.
    if (ctx.read8(unit + kUnitOrderFlags + static_cast<uint32_t>(icon.flag)) != 1) continue;
    if (icon.needs_posture && (posture == 0 || posture == 255)) continue;
    // Flag 3 in layout 1 sits at column 3, row 0, which is x + 57 and y + 0 before the frame's
    // offsets; in layout 0 it is x + 0 and y + 18.
    BlitClipped(ctx, set, static_cast<uint32_t>(icon.frame), info_panel_pixels(ctx), info_panel_pitch(ctx),
                x + icon.column[layout] * kCellWidth[layout] - GetPictureFrameWord28(ctx, icon.frame, set),
                y + icon.row[layout] * kCellHeight[layout] - GetPictureFrameWord32(ctx, icon.frame, set));
  }
}

}  // namespace game::exe
