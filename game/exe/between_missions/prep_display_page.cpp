// The display page of the between-mission screen, which hands the view to
// the 3D engine's display (windowed or over the whole screen), and the
// ending page with its sound and its column of texts uncovered row by row.
#include <string>

#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/saves/display_preview.h"
#include "exe/between_missions/result_screen.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/options.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/sound.h"

namespace game::exe {

using namespace prep;

namespace {

constexpr int32_t kEndingKind = 16;
constexpr int32_t kRevealRows = 480;
constexpr int32_t kEndingBank = 3;
constexpr int32_t kFirstEndingText = 230;
constexpr int32_t kLastBankText = 399;  // a bank holds texts 0..399
// The font slot of the title lines' style, which is neither standard font.
constexpr int32_t kTitleFontSlot = 2;

void set_view(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height) {
  set(ctx, kPrepViewX, x);
  set(ctx, kPrepViewY, y);
  set(ctx, kPrepViewWidth, width);
  set(ctx, kPrepViewHeight, height);
}

}  // namespace

GUEST_BODY(OpenPrepDisplayPage)(GuestContext& ctx, int32_t kind) {
  set(ctx, kPrepViewKeep, 0);
  if (kind == -1) {
    switch (word(ctx, kPrepMissionOption)) {
      case 1:
        if (word(ctx, kResultScreenArg) == 0) {
          OpenPrepMapPage(ctx);
          return 1;
        }
        kind = 0;
        set(ctx, kPrepViewKeep, 1);
        break;
      case 180: kind = kEndingKind; break;
      case 255:
        kind = 1;
        set(ctx, kPrepViewKeep, 1);
        break;
      default: OpenPrepMapPage(ctx); return 1;
    }
  }
  if (kind == kEndingKind) {
    OpenPrepEndingPage(ctx);
    return 1;
  }
  SetMenuRedrawCallback(ctx, DrawPrepDisplayPage.address);
  set(ctx, kPrepPage, 8);
  set(ctx, kScriptEventVars, 8);
  LoadMenuBackground(ctx, kFlyoverPicture);
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, kPrepMenuScript)) == 0) {
    debug_log(ctx, "OpenPrepDisplayPage: menu script");
    return 0;
  }
  const bool whole_screen = word(ctx, kPrepViewKeep) != 0;
  if (!whole_screen) RedrawPrepScreen(ctx);  // the notice while the display is set up
  set(ctx, kResultScreenArg, 0);
  ResetEngineDisplayState(ctx);
  if (whole_screen) set_view(ctx, 0, 0, 640, 480);
  else set_view(ctx, kPrepMapViewX, kPrepMapViewY, kPrepMapViewWidth, kPrepMapViewHeight);
  if (SetUpEngineDisplay(ctx, word(ctx, kPrepViewX), word(ctx, kPrepViewY), word(ctx, kPrepViewWidth),
                         word(ctx, kPrepViewHeight), kind) == 0) {
    debug_log(ctx, "OpenPrepDisplayPage: display set-up");
    return 0;
  }
  if (PrepareDisplayResourcesB(ctx) == 0) {
    debug_log(ctx, "OpenPrepDisplayPage: display resources");
    return 0;
  }
  RedrawPrepScreen(ctx);
  return 1;
}

GUEST_BODY(DrawPrepDisplayPage)(GuestContext& ctx) {
  if (word(ctx, kPrepViewKeep) != 0) return;
  PresentMenuBackground(ctx);
  PresentMenuBackground(ctx);
  SetFontTarget(ctx, GetFont(ctx, 0), GetMenuBackgroundPixels(ctx), static_cast<int32_t>(GetMenuBackgroundValue(ctx)));
  SetClipRect(ctx, 0, 0, 640, 480);
  DrawFontText(ctx, GetFont(ctx, 0), GetBankText(ctx, 0), 320, 210, 0, 0xffff, 0x632c, 0, 0, 1);
}

GUEST_BODY(PresentMenuBackground)(GuestContext& ctx) {
  ctx.write32(kMenuScreenTarget, LockScreen(ctx));
  ShowMenuBackground(ctx);
  UnlockScreen(ctx);
  PresentFrame(ctx, 0, 1);
  return 1;
}

GUEST_BODY(OpenPrepEndingPage)(GuestContext& ctx) {
  SetMenuRedrawCallback(ctx, 0);
  set(ctx, kPrepPage, 11);
  set(ctx, kScriptEventVars, 11);
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, kPrepMenuScript)) == 0) {
    debug_log(ctx, "OpenPrepEndingPage: menu script");
    return 0;
  }
  LoadMenuBackground(ctx, kEndingBackground);
  RedrawPrepScreen(ctx);
  GuestFrame frame(ctx);
  // wsprintfA's whole room, where the game has 512 bytes: the directory's
  // text is the installation's, not the game's own, and a long one would
  // run past them.
  const uint32_t path = frame.alloc(kFormatRoom);
  guest_wsprintf(ctx, path, kEndingSoundFormat, GetPathEntry(ctx, 14));
  if (LoadSoundSlot(ctx, kPrepEndingSound, path, 2, GetOptionWord3(ctx), -1) == 0) {
    debug_log(ctx, "OpenPrepEndingPage: sound");
    return 0;
  }
  if (PlaySoundSlot(ctx, word(ctx, kPrepEndingSound), 0) == 0) {
    debug_log(ctx, "OpenPrepEndingPage: sound not played");
    return 0;
  }
  set(ctx, kPrepEndingReveal, 10);
  press_under_mouse(ctx);
  return 1;
}

GUEST_BODY(DrawEndingText)(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  const int32_t bank = word(ctx, kCurrentTextBank);
  SelectTextBank(ctx, kEndingBank);
  int32_t reveal = word(ctx, kPrepEndingReveal);
  if (reveal != kRevealRows) set(ctx, kPrepEndingReveal, ++reveal);
  SetClipRect(ctx, 0, 0, 640, reveal);
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  SetFontTarget(ctx, GetFont(ctx, 1), pixels, pitch);
  // The title lines' font would otherwise still draw wherever its last user
  // aimed it: a buffer another screen left, perhaps not even the menu's.
  SetFontTarget(ctx, kTitleFontSlot, pixels, pitch);

  GuestFrame frame(ctx);
  // wsprintfA's whole room, where the game has 512 bytes: the bank's texts
  // are the user's data, and one of 512 characters or more would run past
  // them into the frame.
  const uint32_t line = frame.alloc(kFormatRoom);
  const uint32_t width = frame.alloc(4);
  // A font that is not loaded writes no width: the rule would take its
  // length from whatever the stack held there.
  set(ctx, width, 0);
  const std::string end = read_guest_bytes_until_nul(ctx, kEndingEndMarker, kFormatRoom);
  int32_t y = 30, rule = 31;
  // The column ends at the end marker. A bank without one (the bank file is
  // read from the game's data) would keep the game walking past text 399,
  // where GetBankText answers 0, for ever: the walk stops at the last text.
  for (int32_t n = kFirstEndingText; n <= kLastBankText; ++n) {
    guest_wsprintf(ctx, line, prep::kFormatOneText, GetBankText(ctx, n));
    if (read_guest_bytes_until_nul(ctx, line, kFormatRoom) == end) break;
    const uint8_t style = ctx.read8(line);
    const uint32_t text = line + 1;
    if (style >= '0' && style <= '4') {
      const uint32_t target = jump_table_target(ctx, kEndingStyleTable, style - '0');
      switch (target) {
        case 0x457305: DrawFontText(ctx, kTitleFontSlot, text, 30, y, 0, 0xfff9, 0x632c, 0, 0, 0); break;
        case 0x45733a:
          MeasureFontText(ctx, 1, text, width);
          if (rule >= 1 && rule < 400)
            DrawLine(ctx, pixels, 30, rule, kRunRight, ctx.read_i32(width), 0x632c, pitch, IsRgb565(ctx));
          [[fallthrough]];
        case 0x457387: DrawFontText(ctx, 1, text, 30, y, 0, 0x94b2, 0x3186, 0, 0, 0); break;
        case 0x4573a3: DrawFontText(ctx, 1, text, 30, y, 0, 0xd69a, 0x5acb, 0, 0, 0); break;
        default: bad_jump_target(DrawEndingText.address, target);
      }
    }
    const int32_t step = style == '2' ? 30 : 22;
    y += step;
    rule += step;
  }
  SelectTextBank(ctx, bank);
  return 1;
}

}  // namespace game::exe
