// The unit info panel: the whole panel of one unit and its six blocks, which
// the between-mission screen's panels also draw on their own.
#include <algorithm>

#include "exe/common/guest_format.h"
#include "exe/common/shared_texts.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/primitives.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission_blocks.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/memory_blocks.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using texts::kUnitPageNoValue;

// Addresses of texts in the guest's memory. The first is printed with two numbers, an amount and
// its maximum. The second replaces the pair when the maximum is 255 or more.
constexpr uint32_t kFormatPair = 0x4ccb64u;
constexpr uint32_t kTextNoPair = 0x4ccb60u;
constexpr int32_t kStatusTagBank = 3;

// Unit and class bytes of the panel (the rest are named in units.h).

struct Colours {
  // 5-6-5 colour words, both handed to the font drawing for one text; 0xf800, for example, has
  // only the five red bits set.
  uint32_t first, second;
};
constexpr Colours kWhite{0xffff, 0x632c};
constexpr Colours kWhiteOnDark{0xffff, 0x18e3};
constexpr Colours kWhiteGrey{0xffff, 0x7bef};
constexpr Colours kWhiteBlueGrey{0xffff, 0x9492};
constexpr Colours kRed{0xf800, 0x6000};
constexpr Colours kRedDark{0xf800, 0x9800};
constexpr Colours kRedDarker{0xf800, 0x5800};
constexpr Colours kYellow{0xffe0, 0x5ac0};
constexpr Colours kOrange{0xfca0, 0x6180};
constexpr Colours kAmber{0xfcc0, 0x61e0};
constexpr Colours kPale{0x9980, 0x60e0};


// Makes slot `n`'s colour table current and answers its picture set.
uint32_t use_slot(GuestContext& ctx, int n) {
  // The colour table stays current for later blits, so a block that goes from one slot to another
  // must call this again before it draws from the earlier slot's pictures.
  SetBlitPalette(ctx, block_data_of(ctx, info_panel_slot(n).colour_table));
  return block_data_of(ctx, info_panel_slot(n).picture_block);
}
void clip_to_display(GuestContext& ctx) { SetClipRect(ctx, 0, 0, kPanelClipWidth, kPanelClipHeight); }
// DrawFontText is given no surface, so a font has to be aimed at the panel's pixels and pitch
// before text() is used with it.
void aim_font(GuestContext& ctx, int32_t font) { SetFontTarget(ctx, font, info_panel_pixels(ctx), info_panel_pitch(ctx)); }

void blit(GuestContext& ctx, uint32_t set, int32_t frame, int32_t x, int32_t y) {
  BlitClipped(ctx, set, static_cast<uint32_t>(frame), info_panel_pixels(ctx), info_panel_pitch(ctx), x, y);
}
// (x, y) is where the frame's hot spot lands: a frame with hot spot (5, 7) asked for at (28, 13)
// is blitted at (23, 6).
void blit_at_hot_spot(GuestContext& ctx, uint32_t set, int32_t frame, int32_t x, int32_t y) {
  blit(ctx, set, frame, x - GetPictureFrameWord28(ctx, frame, set), y - GetPictureFrameWord32(ctx, frame, set));
}
void text(GuestContext& ctx, int32_t font, uint32_t at, int32_t x, int32_t y, Colours c, int32_t alignment) {
  DrawFontText(ctx, font, at, x, y, 0, c.first, c.second, 0, 0, alignment);
}

// A column of up to ten pips growing upwards, closer together above ten.
void pip_column(GuestContext& ctx, uint32_t set, int32_t x, int32_t y, uint32_t count) {
  int32_t spacing = 3;
  // Ten pips at spacing 3 put the top one at y - 27. Eleven or more become ten at spacing 2, with
  // the top one at y - 18, so a fuller count shows as a denser column, not a taller one.
  if (count > 10) {
    count = 10;
    spacing = 2;
  }
  for (int32_t k = 0; k < static_cast<int32_t>(count); ++k) blit(ctx, set, 9, x, y - k * spacing);
}

// The class block's wedge: `steps` one-pixel columns growing from 1 to 16.
void draw_wedge(GuestContext& ctx, int32_t x, int32_t y, uint32_t steps, bool below_base) {
  const uint32_t red = below_base ? 0 : 255, blue = below_base ? 255 : 0;
  const int32_t format = IsRgb565(ctx);
  // Each height lasts for fewer columns than the one before: 1 and 2 for five columns each, then 3
  // for four, 4 for three, 5 for two, and from 6 on one column each. Column 29 therefore reaches
  // 16, the full height of a 30-step wedge.
  int32_t h = 1, left = 5, reload = 6;
  for (uint32_t i = 0; i < steps; ++i) {
    if (left == 0) {
      h = std::min(h + 1, 16);
      reload = reload > 1 ? reload - 1 : 1;
      left = reload;
    }
    --left;
    // Green rises by 8 a column over a fixed red or blue, so the wedge runs from red towards
    // yellow or from blue towards cyan. Thirty columns end at 232, still within a byte.
    const uint32_t green = 8 * i;
    const uint32_t colour = ((red & 0xf8) << 8) | ((green & 0xfc) << 3) | (blue >> 3);
    for (int32_t row = 0; row < h; ++row) {
      PutPixel(ctx, info_panel_pixels(ctx), x + 43 + static_cast<int32_t>(i), y + 19 - row, colour, info_panel_pitch(ctx),
               format);
    }
  }
}

}  // namespace

GUEST_BODY(DrawUnitInfoPanel)(GuestContext& ctx, uint32_t unit, uint32_t pixels, int32_t pitch, int32_t x, int32_t y,
                              int32_t compact, int32_t font_a, int32_t font_b) {
  // This byte is more than a flag: it is also passed below as the current amount shown against the
  // maximum, so a unit whose amount is zero gets no panel at all.
  if (ctx.read8(unit + kUnitInUse) == 0) return 0;
  // The blocks take no surface argument and draw to the one set here, so a caller that draws a
  // block on its own must set the target first.
  SetInfoPanelTarget(ctx, pixels, pitch);
  if (compact == 0) {
    DrawUnitCaption(ctx, font_a, x, y - 18, unit);
    // Zero only when the recovery counter equals the second class value modulo 256. A counter past
    // it wraps, as 3 - 5 gives 254, and the tag then treats it as a remainder that is not used up.
    const uint8_t remainder =
        static_cast<uint8_t>(GetUnitClassValue2(ctx, unit) - ctx.read8(unit + kUnitRecoveryCounter));
    // Comes after the caption with the same font and position: the tag is placed behind the name
    // and relies on the font target and clip rectangle the caption has set.
    DrawUnitStatusTag(ctx, font_a, x, y - 18, unit, remainder, ctx.read8(unit + kUnitReadiness),
                      ctx.read8(unit + kUnitClassValue));
  }
  const uint32_t type = unit_type_of(ctx, unit);
  const uint8_t kind = ctx.read8(type + kTypeKind);
  // The maximum is cut to a byte because the current amount is stored as one. The strength level
  // goes to a parameter the block ignores; the level it prints is the readiness byte.
  DrawUnitStateTexts(ctx, font_a, x, y + 10, kind, ctx.read8(unit + kUnitInUse),
                     GetTypeValuePlusStrength(ctx, unit) & 0xff, ctx.read8(unit + kUnitStateCode),
                     ctx.read8(unit + kUnitStateCode2), ctx.read8(unit + kUnitReadiness),
                     GetUnitStrengthLevel(ctx, unit), GetUnitCounter(ctx, unit));
  if (compact != 0) return 1;
  // Mind the order of the last two: the advance count goes to `fourth` and the health class to
  // `third_count`, though the block draws the health class first.
  DrawUnitBarsBlock(ctx, x + 75, y - 10, ctx.read8(unit + kUnitStrength), ctx.read8(unit + kUnitSecondStrength),
                    ctx.read8(unit + kUnitAdvanceCount), GetUnitHealthClass(ctx, unit));
  if (kind != 1) {
    const uint32_t cls = ctx.read8(unit + kUnitClassIndex);
    const uint32_t record = unit_class_record(cls);
    DrawUnitStatsBlock(ctx, font_a, x + 145, y, cls, ctx.read8(record + kClassWeaponKind), record + kClassName,
                       ctx.read8(unit + kUnitClassValue), static_cast<int32_t>(GetUnitClassValue(ctx, unit)),
                       ctx.read8(unit + kUnitRecoveryCounter), GetUnitClassValue2(ctx, unit), ctx.read8(unit + kUnitStatusCountdown),
                       ctx.read8(record + kClassMoveCost), ctx.read8(record + kClassDamage),
                       ctx.read8(record + kClassTransitionRule), ctx.read8(record + kClassAttackCost));
  }
  DrawUnitValueText(ctx, font_b, x + 235, y + 15, ctx.read8(unit + kUnitMovesLeft));
  DrawUnitDetailPanel(ctx, unit, pixels, pitch, x + 275, y - 10, 0);
  return 1;
}

GUEST_BODY(DrawUnitCaption)(GuestContext& ctx, int32_t font, int32_t x, int32_t y, uint32_t unit) {
  aim_font(ctx, font);
  clip_to_display(ctx);
  text(ctx, font, unit + kUnitName, x, y, kWhite, 0);
  return 1;
}

GUEST_BODY(DrawUnitStatusTag)(GuestContext& ctx, int32_t font, int32_t x, int32_t y, uint32_t unit,
                              uint32_t remainder, uint32_t level, uint32_t amount) {
  GuestFrame frame(ctx);
  // The measured width comes back through guest memory, so it needs a word in the guest frame.
  const uint32_t width = frame.alloc(4);
  if (MeasureFontText(ctx, font, unit + kUnitName, width) == 0) {
    debug_log(ctx, kInfoPanelSourceText, 1294);
    return 0;
  }
  int32_t n = 0;
  Colours colours{};
  // The first match wins, so a unit with level 0 and amount 0 shows text 70 and not 73. Only the
  // low byte of each value counts.
  if ((level & 0xff) == 0) {
    n = 70, colours = kRed;
  } else if ((level & 0xff) == 1) {
    n = 71, colours = kPale;
  } else if ((amount & 0xff) == 0) {
    n = 73, colours = kRed;
  } else if ((remainder & 0xff) == 0) {
    n = 72, colours = kAmber;
  } else {
    // Leaves before the text bank is switched, so there is nothing to restore.
    return 1;
  }
  const int32_t saved = GetTextBank(ctx);
  SelectTextBank(ctx, kStatusTagBank);
  text(ctx, font, GetBankText(ctx, n), x + ctx.read_i32(width) + 4, y, colours, 0);
  // A saved bank of -1 is not selected again; bank 3 then stays current.
  if (saved != -1) SelectTextBank(ctx, saved);
  return 1;
}

GUEST_BODY(DrawUnitStateTexts)(GuestContext& ctx, int32_t font, int32_t x, int32_t y, uint32_t kind, uint32_t current,
                               uint32_t maximum, uint32_t count_a, uint32_t count_b, uint32_t level, uint32_t,
                               uint32_t badges) {
  const uint32_t set = use_slot(ctx, 1);
  clip_to_display(ctx);
  blit(ctx, set, 11, x, y);
  const int32_t kind_frame = kind == 0 ? 12 : kind == 1 ? 13 : 26;
  // Both columns grow upwards from their own base: `count_b` from y + 2 above the kind picture,
  // `count_a` from y + 23 below it.
  pip_column(ctx, set, x + 14, y + 2, count_b);
  blit_at_hot_spot(ctx, set, kind_frame, x + 28, y + 13);
  pip_column(ctx, set, x + 42, y + 23, count_a);

  aim_font(ctx, font);
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatBufferSize);
  Colours level_colours = kYellow;
  // 255 stands for no number and prints a fixed text in yellow; 0 and 1 are printed in red.
  if (level == 255) {
    guest_wsprintf(ctx, buffer, kScriptResetText);
  } else {
    guest_wsprintf(ctx, buffer, texts::kFormatOneNumber, level);
    if (level <= 1) level_colours = kRedDarker;
  }
  text(ctx, font, buffer, x + 53, y - 7, level_colours, 0);
  guest_wsprintf(ctx, buffer, kFormatPair, current, maximum);
  // The half is rounded down and must be exceeded: with a maximum of 9, a current amount of 5 is
  // blue-grey and 4 is red.
  text(ctx, font, buffer, x, y + 32, current > (maximum >> 1) ? kWhiteBlueGrey : kRedDark, 0);
  for (uint32_t k = 0; k < badges; ++k) blit(ctx, set, 10, x + 48 - 4 * static_cast<int32_t>(k), y + 28);
  return 1;
}

GUEST_BODY(DrawUnitBarsBlock)(GuestContext& ctx, int32_t x, int32_t y, uint32_t first, uint32_t second,
                              uint32_t fourth, uint32_t third_count) {
  const uint32_t set = use_slot(ctx, 1);
  clip_to_display(ctx);
  blit(ctx, set, 8, x, y);
  const int32_t h = GetPictureFrameHeight(ctx, 8, set);
  // One segment for each full 12 points, at most twelve: 120 gives 10 segments, 11 gives none, and
  // 144 or more fills the bar.
  const auto bar1 = static_cast<int32_t>(std::min<uint32_t>(first / 12, 12));
  for (int32_t k = 0; k < bar1; ++k) blit(ctx, set, 9, x + 7, y + h - 4 - 4 * k);
  const auto bar2 = static_cast<int32_t>(std::min<uint32_t>(second / 12, 12));
  // The second strength is drawn twice, as matching columns on both sides of the first bar.
  for (int32_t k = 0; k < bar2; ++k) {
    blit(ctx, set, 10, x + 2, y + h - 5 - 4 * k);
    blit(ctx, set, 10, x + 14, y + h - 5 - 4 * k);
  }
  for (int32_t k = 0; k < static_cast<int32_t>(third_count); ++k) blit(ctx, set, 18, x + 23, y + h - 24 - 7 * k);
  const auto bar4 = static_cast<int32_t>(std::min<uint32_t>(fourth, 3));
  // These land on the same spots as the frames 18 just drawn, so they must come second. With
  // `third_count` 3 and `fourth` 2, frames 16 and 15 cover the lower two and the third stays frame
  // 18.
  for (int32_t k = 0; k < bar4; ++k) blit(ctx, set, 16 - k, x + 23, y + h - 24 - 7 * k);
  return 1;
}

GUEST_BODY(DrawUnitStatsBlock)(GuestContext& ctx, int32_t font, int32_t x, int32_t y, uint32_t cls, int32_t emblem,
                               uint32_t name, int32_t amount, int32_t max_amount, uint32_t used, uint32_t second,
                               uint32_t badge, int32_t value60, int32_t value49, uint32_t, uint32_t) {
  GuestFrame frame(ctx);
  const uint32_t t1 = frame.alloc(kFormatBufferSize);
  const uint32_t t2 = frame.alloc(kFormatBufferSize);
  const uint32_t t3 = frame.alloc(kFormatBufferSize);
  if (max_amount < 255) {
    guest_wsprintf(ctx, t1, kFormatPair, amount, max_amount);
  } else {
    guest_wsprintf(ctx, t1, kTextNoPair);
  }
  guest_wsprintf(ctx, t2, texts::kFormatOneNumber, value60);
  guest_wsprintf(ctx, t3, value49 == 254 ? kUnitPageNoValue : texts::kFormatOneNumber, value49);

  clip_to_display(ctx);
  aim_font(ctx, font);
  // Only the width of frame 7 is needed here, so the set is fetched without making its colour
  // table current.
  const uint32_t frames = block_data_of(ctx, info_panel_slot(1).picture_block);
  const int32_t w = GetPictureFrameWidth(ctx, 7, frames);
  text(ctx, font, name, x + w, y - 3, kWhiteOnDark, 2);
  // Classes 17 to 37 show their name and nothing else; their record is not read here.
  if (cls >= 17 && cls <= 37) return 1;

  const uint32_t record = unit_class_record(cls);
  const uint32_t pictures = use_slot(ctx, 3);
  int32_t picture = ctx.read8(record + kClassPicture);
  // A picture number beyond the set's frame count falls back to frame 0, as the emblem does below.
  if (picture >= ctx.read_i32(pictures + kPictureFrameCount)) picture = 0;
  blit_at_hot_spot(ctx, pictures, picture, x + 33, y + 7);
  const uint32_t emblems = use_slot(ctx, 4);
  if (emblem >= ctx.read_i32(emblems + kPictureFrameCount)) emblem = 0;
  blit_at_hot_spot(ctx, emblems, emblem, x + 23, y + 27);

  // Slots 3 and 4 have replaced the colour table, so slot 1 is made current again. Frame 7 is
  // drawn over the class picture and emblem, and the numbers over frame 7.
  const uint32_t set = use_slot(ctx, 1);
  blit(ctx, set, 7, x, y);
  text(ctx, font, t1, x + w - 7, y + 36, amount == 0 ? kRed : kWhite, 2);
  text(ctx, font, t2, x + 14, y + 36, kOrange, 2);
  text(ctx, font, t3, x + 37, y + 36, kWhite, 2);
  // A class with no second amount has no wedge (nothing to divide by).
  const uint32_t steps = used != 0 && second != 0 ? used * 30 / second : 0;
  draw_wedge(ctx, x, y, steps, ctx.read8(record + kClassKeepsRecovery) < second);
  // A record that names its own class as the next one has no advance, and gets no mark.
  if (ctx.read8(record + kClassAdvanceTo) != cls) blit(ctx, set, cls < 40 ? 25 : 24, x - 22, y + 31);
  if (badge >= 1 && badge <= 5) {
    // The table counts from 0 and the badges from 1. It maps five badge values onto three
    // pictures, and a target outside the three known ones ends in bad_jump_target.
    const uint32_t body = jump_table_target(ctx, kPanelBadgeTable, badge - 1);
    int32_t badge_frame = 0;
    switch (body) {
      case 0x47479b: badge_frame = 21; break;
      case 0x4747d7: badge_frame = 22; break;
      case 0x4747f0: badge_frame = 23; break;
      default: bad_jump_target(0x474790u, body);
    }
    blit(ctx, set, badge_frame, x + 26, y + 24);
  }
  return 1;
}

GUEST_BODY(DrawUnitValueText)(GuestContext& ctx, int32_t font, int32_t x, int32_t y, int32_t value) {
  const uint32_t set = use_slot(ctx, 1);
  clip_to_display(ctx);
  aim_font(ctx, font);
  // The background goes first so that the number stays visible on it.
  blit(ctx, set, 17, x, y);
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatBufferSize);
  guest_wsprintf(ctx, buffer, texts::kFormatOneNumber, value);
  text(ctx, font, buffer, x + 11, y + 14, kWhiteGrey, 1);
  return 1;
}

}  // namespace game::exe
