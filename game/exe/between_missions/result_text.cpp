// The summary page of the result screen: drawn into the menu background as
// the menu's draw hook, every time the menu is redrawn.
#include "exe/between_missions/result_screen.h"
#include "exe/common/guest_format.h"
#include "exe/display/blitter.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/pictures.h"
#include "exe/display/primitives.h"
#include "exe/display/display.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

namespace {

constexpr int32_t kLeft = 0, kCentred = 1, kRight = 2;
constexpr uint32_t kDark = 0x39E7, kLight = 0x528A;

// A text the bank lacks comes back as 0, which the font routines would read
// as a text at guest address 0: it is drawn as an empty one instead.
uint32_t or_empty(uint32_t text, uint32_t empty) { return text != 0 ? text : empty; }

void text(GuestContext& ctx, int32_t font, uint32_t what, int32_t x, int32_t y, uint32_t first, uint32_t second,
          int32_t alignment) {
  DrawFontText(ctx, GetMenuFont(ctx, font), what, x, y, 0, first, second, 0, 0, alignment);
}

// Two rules, dark over light, 479 pixels from x = 80.
void rule(GuestContext& ctx, int32_t y, uint32_t upper, uint32_t lower) {
  const uint32_t pixels = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  const int32_t format_code = IsRgb565(ctx);
  DrawLine(ctx, pixels, 80, y, 1, 479, upper, pitch, format_code);
  DrawLine(ctx, pixels, 80, y + 1, 1, 479, lower, pitch, format_code);
}

void fonts_to_background(GuestContext& ctx, int32_t count) {
  for (int32_t k = 0; k < count; ++k)
    SetFontTarget(ctx, GetMenuFont(ctx, k), GetMenuBackgroundPixels(ctx),
                  static_cast<int32_t>(GetMenuBackgroundValue(ctx)));
}

int32_t stat(GuestContext& ctx, int32_t player, uint32_t offset) {
  return ctx.read_i32(player_stats_record(player) + offset);
}

void one_slot(GuestContext& ctx, uint32_t line, uint32_t empty) {
  guest_wsprintf(ctx, line, kFormatOneText, or_empty(GetPlayerResultText(ctx, 0), empty));
  text(ctx, 2, line, 320, 90, 0xFFFF, 0x6B6D, kCentred);
  text(ctx, 0, or_empty(GetBankText(ctx, 45), empty), 320, 147, 0xCE59, 0x632C, kRight);
  guest_wsprintf(ctx, line, kFormatTwoNumbers, GetPlayerValue(ctx, 0), GetMissionValue(ctx, 10));
  text(ctx, 1, line, 329, 147, 0xFFFF, 0x632C, kLeft);
  text(ctx, 0, or_empty(GetBankText(ctx, 46), empty), 320, 162, 0xCE59, 0x632C, kRight);
  guest_wsprintf(ctx, line, kFormatTwoNumbers, static_cast<uint32_t>(GetPlayerCounter(ctx, 0)),
                 GetMissionValue(ctx, 11));
  text(ctx, 1, line, 329, 162, 0xFFFF, 0x632C, kLeft);
  DrawResultStatsRow(ctx, 85, 195, or_empty(GetBankText(ctx, 30), empty), stat(ctx, 0, 0), stat(ctx, 0, 8),
                     stat(ctx, 0, 16), stat(ctx, 0, 24));
  DrawResultStatsRow(ctx, 85, 260, or_empty(GetBankText(ctx, 31), empty), stat(ctx, 0, 4), stat(ctx, 0, 12),
                     stat(ctx, 0, 20), stat(ctx, 0, 28));
  DrawTopUnitList(ctx, 320, 320);
  rule(ctx, 298, kDark, kLight);
  rule(ctx, 167, kDark, kLight);
  rule(ctx, 130, kDark, kLight);
}

void several_slots(GuestContext& ctx, uint32_t line, uint32_t empty) {
  const int32_t active = CountActivePlayers(ctx);
  const int32_t slots = ctx.read8(kPlayerSlotCount);
  const int32_t base = 30 * (slots - active) - 50;
  // The slot count is game state that a saved game sets; there are
  // statistics records for four players only.
  for (int32_t player = 0; player < slots && player < kPlayerCount; ++player) {
    if (GetPlayerSlotState(ctx, player) == 0) continue;
    const int32_t rank = GetPlayerRank(ctx, player);
    const int32_t y = rank == 1 ? base + 130 : base + 70 * (rank + 1);
    DrawResultStatsRow(ctx, 85, y, or_empty(GetPlayerResultText(ctx, player), empty), stat(ctx, player, 4),
                       stat(ctx, player, 12), stat(ctx, player, 20), stat(ctx, player, 28));
    guest_wsprintf(ctx, line, kFormatOneText, or_empty(GetPlayerName(ctx, player), empty));
    text(ctx, 1, line, 320, y - 23, 0xFFFF, 0x632C, kCentred);
  }
  if (active >= 2) rule(ctx, base + 171, kDark, kLight);
  const int32_t t = base + 70 * active + 112;
  rule(ctx, t, 0x18E3, 0x3186);
  guest_wsprintf(ctx, line, kFormatTextAndNumber, or_empty(GetBankText(ctx, 41), empty),
                 static_cast<uint32_t>(GetTurnCounter(ctx)));
  text(ctx, 0, line, 558, t + 18, 0xFFFF, 0x632C, kRight);
  const uint32_t caption = or_empty(GetBankText(ctx, 42), empty);
  guest_wsprintf(ctx, line, kFormatOneText, caption);
  text(ctx, 0, line, 80, t + 18, 0xFFFF, 0x632C, kLeft);

  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kFormatRoom);
  const uint32_t width = frame.alloc(4);
  // Ended before and after the lookup. Before: a failed lookup leaves the
  // buffer as it was, and the marker skip steps up to seven bytes into it,
  // which would otherwise be whatever the stack held. After: the name comes
  // from a saved game or another machine, so the buffer is ended at its last
  // byte and the format never reads past it, whatever the lookup (or a fix
  // installed at its address) wrote there.
  guest_fill(ctx, name, 0, 8);
  if (ResolveBankTextReference(ctx, GetMissionFileName(ctx), name) == 0) debug_log(ctx, "mission name unresolved");
  ctx.write8(name + kFormatRoom - 1, 0);
  guest_wsprintf(ctx, line, kFormatMissionName, SkipHashMarker(ctx, name));
  // A font that is not loaded writes no width: the name would be placed by
  // whatever the stack held there.
  ctx.write32(width, 0);
  MeasureFontText(ctx, GetMenuFont(ctx, 0), caption, width);
  text(ctx, 0, line, 85 + ctx.read_i32(width), t + 18, 0x9CD3, 0x3186, kLeft);
  DrawTopUnitList(ctx, 320, t + 18);
}

}  // namespace

GUEST_BODY(DrawResultText)(GuestContext& ctx) {
  fonts_to_background(ctx, 3);
  SetClipRectEdges(ctx, 0, 0, 640, 480);
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kFormatRoom);
  const uint32_t empty = frame.alloc(4);
  ctx.write32(empty, 0);
  const uint32_t mode = GetGameMode(ctx);
  if (mode == 1) one_slot(ctx, line, empty);
  else if (mode >= 2 && mode <= 4) several_slots(ctx, line, empty);
  else debug_log(ctx, "DrawResultText: game mode");
}

GUEST_BODY(DrawResultStatsRow)(GuestContext& ctx, int32_t x, int32_t y, uint32_t label, int32_t a, int32_t b,
                               int32_t c, int32_t d) {
  SetClipRect(ctx, 0, 0, 640, 480);
  UseMenuPictureColours(ctx);
  const int32_t rows = ctx.read_i32(kResultRowPicture);
  // A row picture that failed to load leaves no block: the blitter would
  // read a picture set at guest address 0, so the row goes without it.
  const uint32_t pictures = rows == -1 ? 0u : GetMemBlockPtr(ctx, rows);
  if (pictures != 0)
    BlitClipped(ctx, pictures, 0, GetMenuBackgroundPixels(ctx), static_cast<int32_t>(GetMenuBackgroundValue(ctx)),
                x - 10, y - 20);
  fonts_to_background(ctx, 2);
  GuestFrame frame(ctx);
  const uint32_t number = frame.alloc(kFormatRoom);
  const uint32_t empty = frame.alloc(4);
  ctx.write32(empty, 0);
  text(ctx, 0, or_empty(GetBankText(ctx, 20), empty), x, y + 20, 0x2FE0, 0x1C03, kLeft);
  guest_wsprintf(ctx, number, kFormatOneNumber, a);
  text(ctx, 0, number, x + 150, y + 20, 0xFFFF, 0x632C, kRight);
  text(ctx, 0, or_empty(GetBankText(ctx, 21), empty), x + 160, y + 20, 0xF940, 0x80E0, kLeft);
  guest_wsprintf(ctx, number, kFormatOneNumber, b);
  text(ctx, 0, number, x + 310, y + 20, 0xFFFF, 0x632C, kRight);
  text(ctx, 0, or_empty(GetBankText(ctx, 23), empty), x + 320, y, 0xFFDF, 0x8410, kLeft);
  guest_wsprintf(ctx, number, kFormatOneNumber, d);
  text(ctx, 1, number, x + 470, y, 0xFFFF, 0x632C, kRight);
  text(ctx, 0, or_empty(label, empty), x, y, 0xFFFF, 0x632C, kLeft);
  (void)c;  // the third value is not shown
  return 1;
}

GUEST_BODY(GetPlayerResultText)(GuestContext& ctx, int32_t player) {
  if (GetPlayerSlotState(ctx, player) == 0) {
    debug_log(ctx, "GetPlayerResultText: empty slot");
    return 0;
  }
  const auto status = static_cast<uint32_t>(GetPlayerStatus(ctx, player));
  if (status < 1 || status > 5) {
    debug_log(ctx, "GetPlayerResultText: status");
    return 0;
  }
  switch (const uint32_t target = jump_table_target(ctx, kResultTextTable, status - 1)) {
    case 0x45ea88: return GetBankText(ctx, 14);
    case 0x45ea94: return GetBankText(ctx, 15);
    case 0x45eaa0: return GetBankText(ctx, 16);
    case 0x45eaac: return GetBankText(ctx, 17);
    case 0x45eab8: return GetBankText(ctx, IsMultiSideGame(ctx) != 0 ? 19 : 18);
    default: bad_jump_target(0x45ea7c, target);
  }
}

}  // namespace game::exe
