// The unit page's panel, drawn into the menu background on every redraw:
// the six requirement rows, the choice's description and picture set, the
// unit's info panels, the price, the unit's budget and the points missing.
#include <string>

#include "exe/between_missions/prep_unit_page_common.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/dialogs/info_pages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/palette.h"
#include "exe/mission/info_panels.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace prep;

namespace {

// Draws the comparison of unit and choice straight into the menu background's pixels.
// DrawUnitClassPanel picks the class or order record by the page's mode, draws the requirement
// rows and description, and builds the names of the picture and palette files for
// load_picture_set. That function keeps the loaded set between redraws, keyed by file name, and
// calls FreeUnitPagePicture before taking another. The unit's own panels and the price and point
// numbers are drawn last.
constexpr uint32_t kNoBlock = 0xffffffffu;
constexpr uint32_t kPaletteBufferSize = 1028;
constexpr int32_t kRowX = 340;

// The minimums are byte offsets into the class or order record, not values, which lets 0 serve as
// the mark for none.
struct Row {
  uint32_t icon;
  int32_t y;
  uint32_t class_minimum;  // 0: no minimum in a unit class
  uint32_t order_minimum;
};
// A row's place in this table also selects the unit's state byte: the first row has icon 3 but
// reads byte 0. Reordering the rows would therefore compare the wrong values.
constexpr Row kRows[] = {
    {3, 110, 54, 35}, {0, 152, 51, 36}, {1, 194, 52, 37}, {4, 236, 53, 38}, {5, 278, 0, 39}, {2, 320, 0, 40},
};

// The palette file of a class picture: four pictures have palettes of their own.
uint32_t class_palette_format(GuestContext& ctx, uint32_t picture) {
  // The range test must come before the subtraction, which is unsigned and would wrap for a
  // smaller number. Pictures 12 and 17 take the common format; 15 reads table entry 2.
  if (picture < 13 || picture > 16) return kClassPaletteFormat;
  const uint32_t target = jump_table_target(ctx, kClassPaletteTable, picture - 13);
  switch (target) {
    case 0x45883a: return 0x4caa28u;
    case 0x458851: return 0x4caa18u;
    case 0x458863: return 0x4caa08u;
    case 0x45887a: return 0x4ca9f8u;
    // The table is read from guest memory, so an entry that matches none of the four addresses is
    // reported instead of choosing a format.
    default: bad_jump_target(DrawUnitClassPanel.address, target);
  }
}

void draw_number(GuestContext& ctx, int32_t font, uint32_t buffer, int32_t value, int32_t x, int32_t y,
                 uint32_t colour, uint32_t shade) {
  guest_wsprintf(ctx, buffer, kFormatOneNumber, value);
  DrawFontText(ctx, font, buffer, x, y, 0, colour, shade, 0, 0, 0);
}

// A new picture set and its palette when the choice's file name changed.
void load_picture_set(GuestContext& ctx, uint32_t picture, uint32_t palette) {
  const std::string name = read_guest_bytes_until_nul(ctx, picture, kFormatRoom);
  // The panel is redrawn often, and this comparison keeps an unchanged choice from reading its
  // files again.
  if (name == read_guest_bytes_until_nul(ctx, kPrepPictureName, kPrepPictureNameSize - 1)) return;
  // With the animation off, the set already loaded and its name stay as they are.
  if (word(ctx, kPrepAnimationOff) != 0) return;
  // The old set goes before the new file is looked for, so a choice without a picture file does
  // not keep showing the previous one.
  FreeUnitPagePicture(ctx);
  if (FileExists(ctx, picture) == 0) return;
  // The name is the cache key and has 260 bytes: a longer name would run
  // past it, and a shortened one would never match the built name again and
  // load the set anew on every redraw. Such a set is not loaded.
  if (name.size() >= kPrepPictureNameSize) {
    debug_log(ctx, "DrawUnitClassPanel: picture name too long");
    return;
  }
  // Stored before the read, so a file that exists but cannot be read is not tried again on each
  // redraw.
  copy_guest_text(ctx, kPrepPictureName, picture, kPrepPictureNameSize);
  if (ReadFileToBlock(ctx, picture, kPrepAnimationSet) == 0) debug_log(ctx, "DrawUnitClassPanel: picture set");
  GuestFrame frame(ctx);
  const uint32_t colours = frame.alloc(kPaletteBufferSize);
  if (LoadBitmapPalette(ctx, palette, colours, 0, 255) == 0) debug_log(ctx, "DrawUnitClassPanel: palette");
  // The colours are converted for the display's 16-bit format, so the finished palette fits only
  // that format.
  BuildPalette16(ctx, colours, kPrepAnimationPalette, IsRgb565(ctx));
  set(ctx, kPrepAnimationTick, 0);
}

}  // namespace

GUEST_BODY(DrawUnitClassPanel)(GuestContext& ctx) {
  const uint32_t bg = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  const int32_t font = GetFont(ctx, 0);
  // Any mode other than orders is drawn as a class choice.
  const bool orders = unit_page_mode(ctx) == kModeOrders;
  const auto c = static_cast<uint32_t>(word(ctx, kPrepClassChoice));
  const auto r = static_cast<uint32_t>(word(ctx, kPrepOrderChoice));
  const uint32_t choice = orders ? order_record(r) : unit_class_record(c);
  const uint32_t unit = shown_unit(ctx);

  SetInfoPanelTarget(ctx, bg, pitch);
  for (const Row& row : kRows) {
    const uint32_t offset = orders ? row.order_minimum : row.class_minimum;
    const uint32_t minimum = offset != 0 ? ctx.read8(choice + offset) : 0;
    // The row's index comes from its address within the table, which works because the loop takes
    // the rows by reference.
    const uint32_t value = ctx.read8(unit + kUnitStateBytes + static_cast<uint32_t>(&row - kRows));
    DrawPanelTextBox(ctx, row.icon, font, kRowX, row.y, minimum, value);
  }

  if (orders) ShowOrderInfo(ctx, static_cast<int32_t>(r), 405, 140, 170, 110, 1);
  else ShowUnitClassInfo(ctx, static_cast<int32_t>(c), 405, 140, 170, 110, 1);

  GuestFrame frame(ctx);
  const uint32_t picture = frame.alloc(kFormatRoom);
  const uint32_t palette = frame.alloc(kFormatRoom);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  if (orders) {
    guest_wsprintf(ctx, picture, kOrderPictureFormat, GetPathEntry(ctx, 4),
                   uint32_t{ctx.read8(choice + kOrderPicture)});
    guest_wsprintf(ctx, palette, kOrderPaletteFormat, GetPathEntry(ctx, 0));
  } else {
    const uint32_t number = ctx.read8(choice + kClassPicture);
    guest_wsprintf(ctx, picture, kClassPictureFormat, GetPathEntry(ctx, 4), number);
    guest_wsprintf(ctx, palette, class_palette_format(ctx, number), GetPathEntry(ctx, 0));
  }
  load_picture_set(ctx, picture, palette);

  // Only the value 1 draws the message, while load_picture_set skips loading for any nonzero
  // value.
  if (word(ctx, kPrepAnimationOff) == 1) {
    DrawEventMessage(ctx, bg, pitch, 1);
    DismissEventMessage(ctx);
  }

  // This is the class the unit has now, not the chosen one: the blocks below show the unit as it
  // stands, for comparison with the choice.
  const uint32_t cls = unit_class_of(ctx, unit);
  auto u = [&](uint32_t n) { return uint32_t{ctx.read8(unit + n)}; };
  auto k = [&](uint32_t n) { return uint32_t{ctx.read8(cls + n)}; };
  // Aimed again so that the unit's blocks do not depend on where the calls in between left the
  // target.
  SetInfoPanelTarget(ctx, bg, pitch);
  DrawUnitStateTexts(ctx, font, 70, 118, 0, u(kUnitInUse), GetTypeValuePlusStrength(ctx, unit),
                     GetUnitStateCode(ctx, unit), GetUnitStateCode2(ctx, unit), GetUnitStrengthLevel(ctx, unit),
                     GetUnitStrengthLevel(ctx, unit), GetUnitCounterFlag(ctx, unit));
  DrawUnitStatsBlock(ctx, font, 89, 290, u(kUnitClassIndex), static_cast<int32_t>(k(kClassWeaponKind)), cls + kClassName,
                     static_cast<int32_t>(GetUnitClassValue(ctx, unit)),
                     static_cast<int32_t>(GetUnitClassValue(ctx, unit)), u(kUnitRecoveryCounter),
                     GetUnitClassValue2(ctx, unit), u(kUnitStatusCountdown), static_cast<int32_t>(k(kClassMoveCost)),
                     static_cast<int32_t>(k(kClassDamage)), k(kClassTransitionRule), k(kClassAttackCost));
  DrawUnitBarsBlock(ctx, 275, 278, u(kUnitStrength), u(kUnitSecondStrength), u(kUnitAdvanceCount),
                    GetUnitHealthClass(ctx, unit));
  DrawUnitValueText(ctx, font, 240, 290, GetUnitMoveRange(ctx, unit));
  DrawUnitDetailPanel(ctx, unit, bg, pitch, 182, 290, 0);
  // draw_number sets no target of its own, so the font must point at the background before the
  // numbers below.
  SetFontTarget(ctx, font, bg, pitch);

  const int32_t price = ctx.read8(choice + (orders ? kOrderPrice : kClassPrice));
  // White when the balance covers the price, equality included, and red otherwise; the same limit
  // decides the accept control.
  draw_number(ctx, font, buffer, price, 521, 290, price <= balance(ctx) ? 0xffffu : 0xf800u, 0);

  // Whole points only: a second strength of 35 gives 2 and the remainder of 11 is dropped. This
  // agrees with the accept test, which multiplies the missing points by 12 instead.
  const int32_t budget = ctx.read8(unit + kUnitSecondStrength) / 12;
  const int32_t missing = orders ? GetOrderPanelValues(ctx, r, unit, 0) : GetClassValues(ctx, c, unit, 0);
  draw_number(ctx, font, buffer, budget, 304, 349, 0xffff, 0x6b6d);
  // Missing points equal to the budget still count as covered and stay white; one more turns the
  // number red.
  if (missing <= budget) draw_number(ctx, font, buffer, missing, 521, 305, 0xffff, 0x6b6d);
  else draw_number(ctx, font, buffer, missing, 521, 305, 0xf800, 0x5800);
}

// Clearing the name at the end makes the next load_picture_set see a change and load again, even
// for the same choice. With nothing loaded, that is all this does.
GUEST_BODY(FreeUnitPagePicture)(GuestContext& ctx) {
  // This one word speaks for both blocks: -1 means no set and no palette, and it is written only
  // after both have been released.
  if (word(ctx, kPrepAnimationSet) != static_cast<int32_t>(kNoBlock)) {
    if (FreeMemBlock(ctx, word(ctx, kPrepAnimationSet)) == 0) {
      debug_log(ctx, "FreeUnitPagePicture: picture set");
      return;
    }
    if (FreeMemBlock(ctx, word(ctx, kPrepAnimationPalette)) == 0) {
      debug_log(ctx, "FreeUnitPagePicture: palette");
      return;
    }
    set(ctx, kPrepAnimationSet, -1);
  }
  // The empty text fits: the bounded copy the picture name takes.
  copy_guest_text(ctx, kPrepPictureName, texts::kEmptyText, kPrepPictureNameSize);
}

}  // namespace game::exe
