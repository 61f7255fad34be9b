// The roster page of the between-mission screen: the current player's squad
// in a list box and nine drawn rows, with its balance, capacity and squad
// size; and the page's commands (open a unit, dismiss, scroll, recruit,
// undo, done).
#include <string>

#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/primitives.h"
#include "exe/display/text_windows.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/players/players.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace prep;

namespace {

constexpr int32_t kRows = 9;
constexpr int32_t kRosterList = 1;
constexpr int32_t kRecruitWindow = 27;
constexpr int32_t kUndoWindow = 28;
constexpr uint32_t kListTextSize = 400;  // the list box text with its suffix
constexpr uint32_t kValueColour = 0xb552, kValueShade = 0x4228;
constexpr uint32_t kWorthColour = 0xce59, kWorthShade = 0x528a;

int32_t current_player(GuestContext& ctx) { return GetCurrentPlayer(ctx); }
// The current player is a byte of the game state, which a saved game sets;
// a player past the rosters would have the page read and write whatever
// lies behind them.
bool has_roster(int32_t player) { return player >= 0 && player < kRosterCount; }
uint32_t roster_of(int32_t player) { return roster_entry(player, 0); }

// A list item holds up to 400 bytes, a window's text field 64: the copy
// stops at the field's end instead of running into the next window's record.
void set_window_text(GuestContext& ctx, int32_t n, uint32_t text) {
  copy_guest_text(ctx, GetTextWindowText(ctx, n), text, kWindowTextSize);
}

void draw_value(GuestContext& ctx, uint32_t pixels, int32_t pitch, uint32_t buffer, int32_t label, int32_t value,
                int32_t x, int32_t y, uint32_t colour, uint32_t shade) {
  guest_wsprintf(ctx, buffer, kFormatTextAndNumber, GetBankText(ctx, label), value);
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  DrawFontText(ctx, GetFont(ctx, 0), buffer, x, y, 0, colour, shade, 0, 0, 0);
}

}  // namespace

GUEST_BODY(OpenRosterPage)(GuestContext& ctx) {
  SetMenuRedrawCallback(ctx, DrawRosterPage.address);
  if (GetGameMode(ctx) == 1) SortRosterByStrength(ctx, 0);
  set(ctx, kPrepRosterIndex, -1);
  FillRosterListBox(ctx);
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  set_number_text(ctx, 85, buffer, current_player(ctx), true, "OpenRosterPage: text 85");
  set(ctx, kPrepPage, 4);
  set(ctx, kScriptEventVars, 4);
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, kPrepMenuScript)) == 0) {
    debug_log(ctx, "OpenRosterPage: menu script");
    return 0;
  }
  const int32_t player = current_player(ctx);
  if (has_roster(player)) guest_copy(ctx, kPrepRosterBackup, roster_of(player), kRosterSize);
  CloseTextWindow(ctx, kUndoWindow);
  BackupPlayerState(ctx);
  RefreshRosterPage(ctx, word(ctx, kPrepRosterTop));
  RedrawPrepScreen(ctx);
  press_under_mouse(ctx);
  return 1;
}

GUEST_BODY(FillRosterListBox)(GuestContext& ctx) {
  ClearMenuListBox(ctx, kRosterList);
  const int32_t player = current_player(ctx);
  if (!has_roster(player)) return 1;
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom + 1);
  for (int32_t i = 0; i < kRosterUnitEntries; ++i) {
    const uint32_t unit = roster_entry(player, i);
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    // A name from a saved game need not end inside its field; the text
    // stays within the list's 400 bytes.
    guest_wsprintf(ctx, buffer, kFormatOneText, unit + kUnitName);
    std::string text = read_guest_bytes_until_nul(ctx, buffer, kListTextSize - 1);
    if (ctx.read8(unit + kUnitRosterMark) == 2)
      text += read_guest_bytes_until_nul(ctx, kPrepListSuffix, kListTextSize - 1);
    if (text.size() > kListTextSize - 1) text.resize(kListTextSize - 1);
    copy_to_guest(ctx, buffer, text.data(), static_cast<uint32_t>(text.size()));
    ctx.write8(buffer + static_cast<uint32_t>(text.size()), 0);
    AddMenuListItem(ctx, kRosterList, buffer);
  }
  return 1;
}

GUEST_BODY(RefreshRosterPage)(GuestContext& ctx, int32_t first) {
  GuestFrame frame(ctx);
  // The list hands back an item whole, up to its 400 bytes: a buffer of the
  // game's 128 would be overrun by a long name with its suffix.
  const uint32_t buffer = frame.alloc(kFormatRoom);
  set_number_text(ctx, 84, buffer, GetPlayerValue(ctx, current_player(ctx)), true, "RefreshRosterPage: text 84");
  if (GetGameMode(ctx) == 1) {
    if (SetBankText(ctx, 88, kPrepFixedCapacity) == 0) debug_log(ctx, "RefreshRosterPage: text 88");
  } else {
    set_number_text(ctx, 88, buffer, CheckCellClassBand70(ctx, current_player(ctx)), false,
                    "RefreshRosterPage: text 88");
  }
  set_number_text(ctx, 90, buffer, CountRosterUnits(ctx, current_player(ctx)), false, "RefreshRosterPage: text 90");

  if (GetPlayerValue(ctx, current_player(ctx)) <= 0) CloseTextWindow(ctx, kRecruitWindow);
  if (CountFreeRosterEntries(ctx, current_player(ctx)) == 0) CloseTextWindow(ctx, kRecruitWindow);
  if (GetGameMode(ctx) != 1 && CountRosterUnits(ctx, current_player(ctx)) >= word(ctx, kPrepZoneCellCount))
    CloseTextWindow(ctx, kRecruitWindow);
  if (GetGameMode(ctx) == 1 && ctx.read8(kPrepMissionPreviewed) == 0) CloseTextWindow(ctx, kRecruitWindow);

  for (int32_t k = 0; k < kRows; ++k) {
    ctx.write8(buffer, 0);
    if (GetMenuListItem(ctx, kRosterList, first + k, buffer) != 0) {
      set_window_text(ctx, k, buffer);
      if (GetGameMode(ctx) == 1) CloseTextWindow(ctx, 10 + k);
      else OpenTextWindow(ctx, 10 + k);
    } else {
      set_window_text(ctx, k, texts::kEmptyText);
      CloseTextWindow(ctx, 10 + k);
    }
  }
  RedrawPrepScreen(ctx);
  return 1;
}

GUEST_BODY(DrawRosterPage)(GuestContext& ctx) {
  const int32_t player = current_player(ctx);
  const uint32_t pixels = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  const int32_t format = IsRgb565(ctx);
  DrawDimmedMapView(ctx, GetGameMode(ctx) == 1 ? 0 : 1);
  DrawLine(ctx, pixels, 415, 62, kRunDown, 298, 0x632c, pitch, format);
  DrawLine(ctx, pixels, 416, 62, kRunDown, 298, 0x2945, pitch, format);
  if (!has_roster(player)) return;
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  const int32_t top = word(ctx, kPrepRosterTop);
  for (int32_t k = 0; k < kRows; ++k) {
    // The scroll word is a global that only the page commands keep in
    // range; a row past entry 29 would draw entry 30 or the next player's
    // roster, so the rows check it themselves.
    const int64_t i = int64_t{top} + k;
    if (i < 0 || i >= kRosterUnitEntries) continue;
    const uint32_t unit = roster_entry(player, static_cast<int32_t>(i));
    if (ctx.read8(unit + kUnitInUse) == 0) continue;
    const int32_t y = 96 + 30 * k;
    SetInfoPanelTarget(ctx, pixels, pitch);
    // The class byte comes from a saved game: one past the 50 classes would
    // read an icon number from beyond the class table, so no icon is drawn.
    const uint32_t cls = ctx.read8(unit + kUnitClassIndex);
    if (cls < static_cast<uint32_t>(kUnitClassCount))
      DrawPanelIconB(ctx, 123, y - 16, ctx.read8(unit_class_record(cls) + kClassPicture));
    DrawUnitDetailPanel(ctx, unit, pixels, pitch, 300, y - 18, 1);
    draw_value(ctx, pixels, pitch, buffer, 91, ctx.read8(unit + kUnitSecondStrength) / 12, 130, y, kValueColour,
               kValueShade);
    draw_value(ctx, pixels, pitch, buffer, 93, ctx.read8(unit + kUnitStrength), 190, y, kValueColour, kValueShade);
    if (CountActivePlayers(ctx) != 1)
      draw_value(ctx, pixels, pitch, buffer, 92, ctx.read8(unit + kUnitRosterValue2) * 10, 245, y, kWorthColour,
                 kWorthShade);
    DrawLine(ctx, pixels, 130, y - 25, kRunRight, 240, 0x18e3, pitch, format);
    DrawLine(ctx, pixels, 130, y + 4, kRunRight, 240, 0x2945, pitch, format);
  }
}

GUEST_BODY(RunRosterPageCommand)(GuestContext& ctx, int32_t window, uint32_t /*code*/) {
  if (static_cast<uint32_t>(window) >= 30) return 0;
  const int32_t player = current_player(ctx);
  const int32_t top = word(ctx, kPrepRosterTop);
  const uint32_t target = jump_table_target(ctx, kRosterPageTable, ctx.read8(kRosterPageBytes + window));
  switch (target) {
    case 0x45b682: {  // a row: the unit page for its entry
      const std::string text = read_guest_bytes_until_nul(ctx, GetTextWindowText(ctx, window), kWindowTextSize);
      if (text == read_guest_bytes_until_nul(ctx, texts::kEmptyText, kWindowTextSize)) return 0;
      if (CountActivePlayers(ctx) == 1 || GetSessionOption2(ctx) == 0 || IsMultiSideGame(ctx) != 0) {
        set(ctx, kPrepRosterIndex, top + window);
        OpenUnitClassPage(ctx, 1);
        return 0;
      }
      return 1;
    }
    case 0x45b713: {  // dismiss, refunding the unit's worth
      // in 64 bits, where a stray top word plus the window cannot wrap into range
      const int64_t entry = int64_t{top} + window - 10;
      // An entry outside the roster would have its worth read from beyond
      // it (another player's units, or what lies past the rosters) and paid
      // out although nothing is removed: only an entry the roster holds pays.
      if (!has_roster(player) || entry < 0 || entry >= kRosterUnitEntries) {
        debug_log(ctx, "RunPrepScreenPage: no such roster entry");
        return 0;
      }
      const auto i = static_cast<int32_t>(entry);
      AddPlayerValue(ctx, player, 10 * ctx.read8(roster_entry(player, i) + kUnitRosterValue2));
      if (RemoveRosterEntry(ctx, player, i) == 0) {
        debug_log(ctx, "RunPrepScreenPage: entry not removed");
        return 0;
      }
      OpenRosterPage(ctx);
      return 0;
    }
    case 0x45b799:  // scroll up
      if (top > 0) {
        set(ctx, kPrepRosterTop, top - 1);
        RefreshRosterPage(ctx, top - 1);
      }
      return 0;
    case 0x45b7c1:  // scroll down
      // summed in 64 bits: a top near the integer limit would wrap and scroll on
      if (int64_t{top} + kRows < GetMenuListCount(ctx, kRosterList)) {
        set(ctx, kPrepRosterTop, top + 1);
        RefreshRosterPage(ctx, top + 1);
      }
      return 0;
    case 0x45b7f8: {  // recruit
      if (GetGameMode(ctx) != 1 && GetSessionOption2(ctx) != 0) {
        OpenPurchaseWindow(ctx);
        return 1;
      }
      const int32_t cost = ctx.read8(unit_class_record(0) + kClassPrice) + 50;
      if (GetPlayerValue(ctx, player) < cost) return 0;
      SubtractPlayerValue(ctx, player, cost);
      // Without a free entry no unit is made, and the cost would be lost for
      // nothing: it goes back.
      if (GenerateRosterUnit(ctx, player) == 0) {
        debug_log(ctx, "RunPrepScreenPage: no unit recruited");
        AddPlayerValue(ctx, player, cost);
      }
      FillRosterListBox(ctx);
      const int32_t items = GetMenuListCount(ctx, kRosterList);
      set(ctx, kPrepRosterTop, items >= kRows ? items - kRows : 0);
      if (GetGameMode(ctx) == 1) OpenTextWindow(ctx, kUndoWindow);
      RefreshRosterPage(ctx, word(ctx, kPrepRosterTop));
      return 0;
    }
    case 0x45b8cb:  // undo: the roster and player block as the page found them
      if (has_roster(player)) guest_copy(ctx, roster_of(player), kPrepRosterBackup, kRosterSize);
      RestorePlayerState(ctx);
      CloseTextWindow(ctx, kUndoWindow);
      OpenRosterPage(ctx);
      return 0;
    case 0x45b919:  // done
      if (GetGameMode(ctx) == 1) OpenPrepMapPage(ctx);
      else OpenPrepMainPage(ctx);
      return 0;
    case 0x45b927: OpenPrepMapPage(ctx); return 0;
    case 0x45bd2e: OpenPrepMainPage(ctx); return 0;
    case 0x45bc03: OpenRosterPage(ctx); return 0;
    default: return 0;  // the common exit, and anything the table names beside the page's bodies
  }
}

}  // namespace game::exe
