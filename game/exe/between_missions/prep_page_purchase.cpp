// The purchase window of the between-mission screen: five categories of
// units for sale as tabs, up to five offers of the chosen category with
// their prices, and the commands that buy an offer or change the category.
#include <array>
#include <tuple>

#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/common/jump_cases.h"
#include "exe/common/shared_texts.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/primitives.h"
#include "exe/display/text_windows.h"
#include "exe/mission/info_panels.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace prep;

namespace {

constexpr int32_t kOfferRows = 5;
constexpr int32_t kCategories = 5;
constexpr int32_t kNoOffer = -1;
constexpr uint32_t kUnitSlotWords = 23;  // a unit record on the stack: 91 bytes in 92

// Catalogue entries of each category's rows; add-on rows need the add-on.
struct Offer {
  int32_t id;
  bool add_on;
};
constexpr std::array<std::array<Offer, kOfferRows>, kCategories> kCatalogue = {{
    {{{0, false}, {1, false}, {2, false}, {3, true}, {kNoOffer, false}}},
    {{{10, false}, {11, false}, {12, false}, {13, false}, {14, true}}},
    {{{20, false}, {21, false}, {22, false}, {23, true}, {kNoOffer, false}}},
    {{{30, false}, {31, false}, {32, false}, {33, false}, {35, true}}},
    {{{40, false}, {41, false}, {42, false}, {43, false}, {44, false}}},
}};

uint32_t offer_id_word(int32_t row) { return kPrepOfferIds + 4 * static_cast<uint32_t>(row); }
uint32_t offer_unit(int32_t row) { return kPrepOfferUnits + kUnitRecordSize * static_cast<uint32_t>(row); }
int32_t current_balance(GuestContext& ctx) { return GetPlayerValue(ctx, GetCurrentPlayer(ctx)); }
// Prices are shown, compared and charged in whole tens.
int32_t whole_tens(int32_t price) { return price / 10 * 10; }

void draw_tab_lines(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t format, int32_t category) {
  const uint32_t place = jump_case_in_code_order<kCategories>(ctx, kPurchaseTabTable, static_cast<uint32_t>(category),
                                                              0x456030, kCategories, kCategories);
  const int32_t top = 66 + 40 * static_cast<int32_t>(place);
  DrawLine(ctx, pixels, 400, 58, kRunDown, top - 58, 0x632c, pitch, format);
  DrawLine(ctx, pixels, 401, 58, kRunDown, top - 58, 0x2945, pitch, format);
  DrawLine(ctx, pixels, 400, top + 40, kRunDown, 320 - top, 0x632c, pitch, format);
  DrawLine(ctx, pixels, 401, top + 40, kRunDown, 320 - top, 0x2945, pitch, format);
  DrawLine(ctx, pixels, 400, top, kRunRight, 180, 0x632c, pitch, format);
  DrawLine(ctx, pixels, 400, top + 40, kRunRight, 180, 0x632c, pitch, format);
}

void fill_offer_ids(GuestContext& ctx, int32_t category) {
  const uint32_t place = jump_case_in_code_order<kCategories>(ctx, kPurchaseRowTable, static_cast<uint32_t>(category),
                                                              0x4560d0, kCategories, kCategories);
  for (int32_t row = 0; row < kOfferRows; ++row) {
    const Offer& offer = kCatalogue[place][static_cast<size_t>(row)];
    if (offer.id == kNoOffer) continue;
    if (offer.add_on && GetGameVariant(ctx) != 1) continue;
    if (current_balance(ctx) >= 0) ctx.write32(offer_id_word(row), static_cast<uint32_t>(offer.id));
  }
}

}  // namespace

GUEST_BODY(OpenPurchaseWindow)(GuestContext& ctx) {
  if (!run_page_script(ctx, DrawPurchaseWindow.address, 9, "OpenPurchaseWindow: menu script")) return 0;
  press_under_mouse(ctx);
  RedrawPrepScreen(ctx);
  return 1;
}

GUEST_BODY(DrawPurchaseWindow)(GuestContext& ctx) {
  if (DrawDimmedMapView(ctx, GetGameMode(ctx) == 1 ? 0 : 1) == 0) debug_log(ctx, "DrawPurchaseWindow: backdrop");
  const uint32_t pixels = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  const int32_t category = word(ctx, kPrepPurchaseCategory);
  const bool known = category >= 0 && category < kCategories;
  // Without a known category there is no tab to mark, and no lines.
  if (known) draw_tab_lines(ctx, pixels, pitch, IsRgb565(ctx), category);
  for (int32_t row = 0; row < kOfferRows; ++row) {
    set(ctx, offer_id_word(row), kNoOffer);
    CloseTextWindow(ctx, row);
  }
  if (known) fill_offer_ids(ctx, category);

  GuestFrame frame(ctx);
  const uint32_t price = frame.alloc(4);
  const uint32_t second = frame.alloc(4);
  ctx.write32(price, 0);
  ctx.write32(second, 0);
  for (int32_t row = 0; row < kOfferRows; ++row) {
    CloseTextWindow(ctx, row);
    const int32_t id = word(ctx, offer_id_word(row));
    if (id == kNoOffer) continue;
    const int32_t more = row < kOfferRows - 1 && word(ctx, offer_id_word(row + 1)) != kNoOffer ? 1 : 0;
    BuildTemplateUnit(ctx, offer_unit(row), static_cast<uint8_t>(id), price, second);
    std::array<uint32_t, kUnitSlotWords + 3> words{};
    for (uint32_t i = 0; i < kUnitSlotWords; ++i) words[i] = ctx.read32(offer_unit(row) + 4 * i);
    words[kUnitSlotWords - 1] &= 0x00ffffffu;  // the slot's last byte is not the record's
    words[kUnitSlotWords] = ctx.read32(price);
    words[kUnitSlotWords + 1] = static_cast<uint32_t>(more);
    words[kUnitSlotWords + 2] = static_cast<uint32_t>(row);
    std::apply([&](auto... w) { DrawPurchaseOffer(ctx, 65, 85 + 60 * row, w...); }, words);
  }
}

GUEST_BODY(DrawPurchaseOffer)(GuestContext& ctx, int32_t x, int32_t y, VarArgs rest) {
  const uint32_t unit = rest.address();
  for (uint32_t i = 0; i < kUnitSlotWords; ++i) rest.next32();
  const auto price = static_cast<int32_t>(rest.next32());
  const uint32_t more = rest.next32();
  const auto row = static_cast<int32_t>(rest.next32());

  const uint32_t pixels = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  const int32_t format = IsRgb565(ctx);
  const int32_t font0 = GetFont(ctx, 0), font1 = GetFont(ctx, 1);
  GuestFrame frame(ctx);
  const uint32_t width = frame.alloc(4);
  const uint32_t text = frame.alloc(kFormatRoom);
  // Font 1 not loaded writes no width: the line under the name is then
  // empty rather than as long as the stack's old word.
  ctx.write32(width, 0);
  MeasureFontText(ctx, font1, unit + kUnitName, width);
  DrawLine(ctx, pixels, x + 66, y - 14, kRunRight, ctx.read_i32(width), 0x94b2, pitch, format);
  SetInfoPanelTarget(ctx, pixels, pitch);
  DrawUnitCaption(ctx, font1, x + 66, y - 15, unit);
  const uint32_t level = GetUnitStrengthLevel(ctx, unit);
  DrawUnitStateTexts(ctx, font0, x, y, 0, ctx.read8(unit + kUnitInUse), GetTypeValuePlusStrength(ctx, unit),
                     GetUnitStateCode(ctx, unit), GetUnitStateCode2(ctx, unit), level, GetUnitStrengthLevel(ctx, unit),
                     GetUnitCounterFlag(ctx, unit));
  const uint32_t cls = ctx.read8(unit + kUnitClassIndex);
  const uint32_t record = unit_class_record(cls);
  const auto class_value = static_cast<int32_t>(GetUnitClassValue(ctx, unit));
  DrawUnitStatsBlock(ctx, font0, x + 90, y - 9, cls, ctx.read8(record + 55), texts::kEmptyText, class_value,
                     static_cast<int32_t>(GetUnitClassValue(ctx, unit)), ctx.read8(unit + 62), ctx.read8(record + 58),
                     ctx.read8(unit + 64), ctx.read8(record + 60), ctx.read8(record + 49), ctx.read8(record + 59),
                     ctx.read8(record + 65));
  DrawUnitValueText(ctx, font0, x + 175, y - 5, GetUnitMoveRange(ctx, unit));
  DrawUnitDetailPanel(ctx, unit, pixels, pitch, x + 210, y, 1);
  guest_wsprintf(ctx, text, kPrepOfferLabelFormat, GetBankText(ctx, 92));
  DrawFontText(ctx, font0, text, x + 280, y - 12, 0, 0x9cd3, 0x3186, 0, 0, 0);

  const int32_t shown = whole_tens(price);
  guest_wsprintf(ctx, text, kFormatOneNumber, shown);
  // The row is a stack argument that any caller may pass: only the five
  // offer rows have click windows, and a row outside them would open or close
  // a window of no offer, or write past the window table.
  const bool clickable = row >= 0 && row < kOfferRows;
  if (shown <= current_balance(ctx)) {
    DrawFontText(ctx, font0, text, x + 330, y - 12, 0, 0xffff, 0x632c, 0, 0, 2);
    if (clickable) ctx.write32(kTextWindowTable + kTextWindowSize * static_cast<uint32_t>(row) + kWindowOpen, 1);
  } else {
    DrawFontText(ctx, font0, text, x + 330, y - 12, 0, 0xf800, 0x6000, 0, 0, 2);
    if (clickable) CloseTextWindow(ctx, row);
  }
  if (more != 0) {
    DrawLine(ctx, pixels, 100, y + 31, kRunRight, 295, 0x632c, pitch, format);
    DrawLine(ctx, pixels, 100, y + 32, kRunRight, 295, 0x3186, pitch, format);
  }
}

GUEST_BODY(RunPurchaseWindowCommand)(GuestContext& ctx, int32_t window, uint32_t /*code*/) {
  if (static_cast<uint32_t>(window) >= 30) return 0;
  const uint32_t target = jump_table_target(ctx, kPurchasePageTable, ctx.read8(kPurchasePageBytes + window));
  switch (target) {
    case 0x45bb3f: {  // buy the row's offer into the roster
      // The game's table may lead any of its 30 windows here; the offer ids
      // are five words, and a sixth would be read from the globals after them.
      if (window >= kOfferRows) return 0;
      const int32_t id = word(ctx, offer_id_word(window));
      if (id == kNoOffer) {
        OpenRosterPage(ctx);
        return 0;
      }
      const int32_t player = GetCurrentPlayer(ctx);
      GuestFrame frame(ctx);
      const uint32_t unit = frame.alloc(kUnitRecordSize + 1);
      const uint32_t price = frame.alloc(4);
      const uint32_t second = frame.alloc(4);
      // The template sets only some of the record's bytes, and the record
      // goes into the roster and so into saved games: the rest start as
      // zeros rather than whatever the stack held, and so do the two words.
      guest_fill(ctx, unit, 0, kUnitRecordSize + 1);
      ctx.write32(price, 0);
      ctx.write32(second, 0);
      BuildTemplateUnit(ctx, unit, static_cast<uint8_t>(id), price, second);
      const int32_t tens = ctx.read_i32(price) / 10;
      ctx.write8(unit + kUnitRosterValue2, static_cast<uint8_t>(tens));
      // The charge is refused when it is above the balance, and the unit
      // would then be the player's for nothing: it is only handed over when
      // the balance pays for it.
      if (GetPlayerValue(ctx, player) < whole_tens(ctx.read_i32(price))) {
        debug_log(ctx, "RunPrepScreenPage: offer not affordable");
        return 0;
      }
      if (AddUnitToRoster(ctx, player, unit) == 0) {
        debug_log(ctx, "RunPrepScreenPage: roster full");
        return 0;
      }
      SubtractPlayerValue(ctx, player, 10 * tens);
      OpenRosterPage(ctx);
      return 0;
    }
    case 0x45bc80: set(ctx, kPrepPurchaseCategory, 0); RedrawPrepScreen(ctx); return 0;
    case 0x45bc14: set(ctx, kPrepPurchaseCategory, 1); RedrawPrepScreen(ctx); return 0;
    case 0x45bc2f: set(ctx, kPrepPurchaseCategory, 2); RedrawPrepScreen(ctx); return 0;
    case 0x45bc4a: set(ctx, kPrepPurchaseCategory, 3); RedrawPrepScreen(ctx); return 0;
    case 0x45bc65: set(ctx, kPrepPurchaseCategory, 4); RedrawPrepScreen(ctx); return 0;
    case 0x45bc03: OpenRosterPage(ctx); return 0;
    default: return 0;  // the common exit, and anything the table names beside the window's bodies
  }
}

}  // namespace game::exe
