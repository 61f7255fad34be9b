#include "exe/between_missions/result_screen.h"

#include "exe/between_missions/prep_screen.h"
#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/window_messages.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/palette.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_targets.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

constexpr int32_t kNone = -1;
constexpr int32_t kBank = 0;

int32_t word(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
void set(GuestContext& ctx, uint32_t at, int32_t value) { ctx.write32(at, static_cast<uint32_t>(value)); }


void free_block(GuestContext& ctx, uint32_t index_word) {
  if (!free_block_of(ctx, index_word)) debug_log(ctx, "LeaveResultScreen: free failed");
}

// The screen is usable once its entry got as far as the row pictures, its
// last step that has to succeed. A failed entry leaves this screen's state
// current, so the frame routine and the window procedure go on calling it:
// without this test they would draw from menu resources and blocks that were
// never loaded.
bool ready(GuestContext& ctx) { return block_data_of(ctx, kResultRowPicture) != 0; }

int32_t redraw_and_press(GuestContext& ctx) {
  RedrawResultScreen(ctx);
  PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
  return 1;
}

// Draw hook, page number and event variable A, then the menu script.
bool run_page_script(GuestContext& ctx, uint32_t hook, int32_t page, bool with_background) {
  SetMenuRedrawCallback(ctx, hook);
  if (with_background) LoadMenuBackground(ctx, kResultBackgroundName);
  set(ctx, kResultPage, page);
  set(ctx, kScriptEventVars, page);
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, kResultMenuScript)) == 0) {
    debug_log(ctx, "result screen: menu script failed");
    return false;
  }
  return true;
}

// The handler's choice of the active text window.
void choose_window(GuestContext& ctx, uint32_t code) {
  const int32_t window = GetActiveTextWindow(ctx);
  if (window == kNone) return;
  if (PlayMenuSound(ctx, 1) == 0) debug_log(ctx, "result screen: no menu sound");
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  ctx.write32(local, 0);
  if (FinishResultScreen(ctx, window, local) != 0) ctx.write32(code, ctx.read32(local));
}

}  // namespace

GUEST_BODY(SetResultScreenArg)(GuestContext& ctx, int32_t value) {
  set(ctx, kResultScreenArg, value);
  return value;
}

GUEST_BODY(CollectTopUnits)(GuestContext& ctx) {
  // Without a unit table the marks would be written from address 0 on.
  if (ctx.read32(kUnitTableBase) != 0)
    for (uint32_t id = 0; id < kUnitSlotCount; ++id) ctx.write8(unit_record(ctx, id) + kUnitDisplayState, 0);
  GuestFrame frame(ctx);
  const uint32_t limit = frame.alloc(4);
  ctx.write8(limit, 255);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint16_t id = TakeNextUnitByByte83(ctx, limit);
    ctx.write16(kResultTopUnitIds + 2 * k, id);
    const uint32_t copy = kTopUnitTable + kUnitRecordSize * k;
    // An id GetUnit cannot give a record for is taken as none rather than
    // copied from address 0.
    const uint32_t unit = id == kNoUnitId ? 0u : GetUnit(ctx, id);
    if (unit == 0) ctx.write8(copy + kUnitInUse, 0);
    else guest_copy(ctx, copy, unit, kUnitRecordSize);
  }
}

GUEST_BODY(EnterResultScreen)(GuestContext& ctx) {
  // All three block words start at none, not only the pictures': an earlier
  // entry's words name blocks freed on its leave, which may hold another's
  // data since. A failed entry must neither take the screen for ready through
  // them nor free them again.
  for (uint32_t at : {kResultRowPicture, kResultAnimationSet, kResultAnimationPalette}) set(ctx, at, kNone);
  if (LoadTextBank(ctx, kBank, kResultBankName) == 0) {
    debug_log(ctx, "EnterResultScreen: text bank");
    return 0;
  }
  if (ShowFullScreenPicture(ctx, GetBankText(ctx, 0)) == 0) debug_log(ctx, "EnterResultScreen: waiting picture");
  CollectTopUnits(ctx);
  if (GetGameMode(ctx) == 1 && GatherRosterUnits(ctx, 0) == 0) debug_log(ctx, "EnterResultScreen: roster");
  AwardMissionResults(ctx);
  if (LoadMenuScreenResources(ctx, kResultMenuResources) == 0) {
    debug_log(ctx, "EnterResultScreen: menu resources");
    return 0;
  }
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, kResultRowPictureName), kResultRowPicture) == 0) {
    debug_log(ctx, "EnterResultScreen: row pictures");
    return 0;
  }
  SetUpTextWindows(ctx, BuildDataPath(ctx, 4, kPrepTextWindowFile));

  GuestFrame frame(ctx);
  const uint32_t set_name = frame.alloc(kFormatRoom);
  const uint32_t palette_name = frame.alloc(kFormatRoom);
  const uint32_t palette = frame.alloc(kPaletteRecordSize);
  const uint32_t music = frame.alloc(8);
  guest_wsprintf(ctx, set_name, kResultSetFormat, GetPathEntry(ctx, 4));
  guest_wsprintf(ctx, palette_name, kResultPaletteFormat, GetPathEntry(ctx, 0));
  if (ReadFileToBlock(ctx, set_name, kResultAnimationSet) == 0) debug_log(ctx, "EnterResultScreen: pictures");
  // Without the palette file the colours are black, never another block's.
  guest_fill(ctx, palette, 0, kPaletteRecordSize);
  if (LoadBitmapPalette(ctx, palette_name, palette, 0, 255) == 0) debug_log(ctx, "EnterResultScreen: palette");
  BuildPalette16(ctx, palette, kResultAnimationPalette, IsRgb565(ctx));
  set(ctx, kResultAnimationTick, 0);
  if (GetGameMode(ctx) == 1 && GetMissionValue(ctx, 11) != 0)
    OpenResultPicturePage(ctx);
  else
    OpenResultSummaryPage(ctx);
  if (EndMission(ctx) == 0) debug_log(ctx, "EnterResultScreen: mission not ended");
  const int32_t music_state = GetMusicState(ctx);
  if (music_state == 1 || music_state == 2) StopMusic(ctx);
  if (OpenCdDevice(ctx) != 0) {
    guest_copy(ctx, music, kResultMusicText, 6);
    SelectMusicTrack(ctx, music);
    StartMusic(ctx);
  }
  ResetMouseButtons(ctx);
  return 1;
}

GUEST_BODY(LeaveResultScreen)(GuestContext& ctx) {
  if (FreeComputerPlayerSounds(ctx) == 0) debug_log(ctx, "LeaveResultScreen: sounds");
  free_block(ctx, kResultRowPicture);
  free_block(ctx, kResultAnimationSet);
  free_block(ctx, kResultAnimationPalette);
  if (FreeTextWindows(ctx) == 0) debug_log(ctx, "LeaveResultScreen: text windows");
  if (FreeMenuScreenResources(ctx) == 0) debug_log(ctx, "LeaveResultScreen: menu resources");
  if (FreeTextBank(ctx, kBank) == 0) debug_log(ctx, "LeaveResultScreen: text bank");
  return 1;
}

GUEST_BODY(RedrawResultScreen)(GuestContext& ctx) {
  RedrawMenuScreen(ctx);
  DrawResultScreen(ctx);
  return 1;
}

GUEST_BODY(DrawResultScreen)(GuestContext& ctx) {
  if (!ready(ctx)) return 1;
  const uint32_t pixels = LockScreen(ctx);
  if (pixels == 0) {
    // No screen to draw into: drawing at address 0 would write through null.
    // The lock sets the locked flag even when it fails, so it is cleared.
    UnlockScreen(ctx);
    return 1;
  }
  SetMenuScreenTarget(ctx, pixels);
  ShowMenuBackground(ctx);
  const int32_t pitch = GetScreenPitch(ctx);
  const uint32_t set_data = block_data_of(ctx, kResultAnimationSet);
  const uint32_t colours = block_data_of(ctx, kResultAnimationPalette);
  // A set without frames, or without its colour table, shows nothing: a set
  // file with no frames has no frame 0 to read, and a colour table whose
  // conversion failed has no data to blit with; either would read outside the
  // blocks.
  const uint32_t frames = set_data != 0 ? GetPictureWord1(ctx, set_data) : 0;
  if (word(ctx, kResultPage) == 2 && frames != 0 && colours != 0) {
    SetBlitPalette(ctx, colours);
    SetClipRect(ctx, 0, 0, 640, 480);
    int32_t tick = word(ctx, kResultAnimationTick);
    // The counter is a plain guest word: one outside the set's frames would
    // name a frame the file does not hold.
    if (tick < 0 || static_cast<uint32_t>(tick / 2) >= frames) tick = 0;
    const int32_t frame = tick / 2;
    const auto width = static_cast<uint32_t>(GetPictureFrameWidth(ctx, frame, set_data));
    const auto height = static_cast<uint32_t>(GetPictureFrameHeight(ctx, frame, set_data));
    // Centred on (320, 180); the blitter clips a frame larger than the screen.
    BlitClippedVariant(ctx, set_data, static_cast<uint32_t>(frame), pixels, pitch,
                       320 - static_cast<int32_t>(width >> 1), 180 - static_cast<int32_t>(height >> 1), 255);
    set(ctx, kResultAnimationTick, static_cast<uint32_t>((tick + 1) / 2) >= frames ? 0 : tick + 1);
  }
  DrawOptionsPanel(ctx, pixels, pitch);
  DrawOptionsHint(ctx, pixels, pitch, GetFont(ctx, 0));
  SetClipRect(ctx, 0, 0, 640, 480);
  SetCursorTarget(ctx, pixels, pitch);
  DrawCursor(ctx);
  UnlockScreen(ctx);
  PresentFrame(ctx, 1, 1);
  return 1;
}

GUEST_BODY(ResultScreenHandler)(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam,
                                uint32_t lparam) {
  if (HandleDisplayMessage(ctx, message, wparam, RedrawResultScreen.address) != 0) return 1;
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(4);
  HandleOptionsPanel(ctx, message, wparam, lparam, scratch);
  OnMusicNotify(ctx, message, wparam, lparam);
  const uint32_t m = message & 0xFFFF;
  if (!ready(ctx)) {
    // Without its pages (the entry failed) the screen has nothing to choose
    // from; a key or a click leaves it, so the player is not held on an empty
    // screen.
    if (m == wm::kWmKeyDown || m == wm::kWmChar || m == wm::kWmLButtonDown || m == wm::kWmLButtonDblClk) {
      ctx.write32(code, 4);
      return 1;
    }
    return 0;
  }
  if (const auto answer = answer_window_message(ctx, message, RedrawResultScreen.address)) return *answer;
  switch (m) {
    case wm::kWmKeyDown:
    case wm::kWmChar: {
      if (m == wm::kWmKeyDown) MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, scratch);
      else MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, scratch);
      const uint8_t edit = ctx.read8(scratch);
      if (edit > 11) return 1;
      switch (const uint32_t target = jump_table_target(ctx, kResultKeyTable, ctx.read8(kResultKeyBytes + edit))) {
        case 0x45dae2: ctx.write32(code, 4); return 1;
        case 0x45daf6:
        case 0x45dafd:
        case 0x45db02:
          if (target == 0x45daf6) FocusPreviousTextWindow(ctx);
          if (target == 0x45dafd) FocusNextTextWindow(ctx);
          PlayMenuSound(ctx, 0);
          DrawMenuWindowsToBackground(ctx, GetActiveTextWindow(ctx));
          return 1;
        case 0x45db24: choose_window(ctx, code); return 1;
        case 0x45da62: debug_log(ctx, "ResultScreenHandler: key"); return 0;
        case 0x45dc30: return 1;
        default: bad_jump_target(0x45dac0, target);
      }
    }
    case wm::kWmMouseMove:
      ReadMousePosition(ctx);
      PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
      return 1;
    case wm::kWmLButtonDown:
    case wm::kWmLButtonDblClk:
      SetLeftButton(ctx, 1);
      SaveMousePosition(ctx);
      choose_window(ctx, code);
      return 1;
    case wm::kWmLButtonUp: SetLeftButton(ctx, 0); return 1;
    default: return 0;
  }
}

GUEST_BODY(OpenResultSecondPage)(GuestContext& ctx) {
  if (!run_page_script(ctx, 0, 1, false)) return 0;
  return redraw_and_press(ctx);
}

GUEST_BODY(OpenResultPicturePage)(GuestContext& ctx) {
  if (!run_page_script(ctx, 0, 2, false)) return 0;
  return redraw_and_press(ctx);
}

GUEST_BODY(OpenResultSummaryPage)(GuestContext& ctx) {
  if (!run_page_script(ctx, DrawResultText.address, 0, true)) return 0;
  OpenTextWindow(ctx, 0);
  CloseTextWindow(ctx, 3);
  const uint32_t mode = GetGameMode(ctx);
  if (mode < 1 || mode > 4) {
    debug_log(ctx, "OpenResultSummaryPage: game mode");
    return redraw_and_press(ctx);
  }
  uint32_t target = jump_table_target(ctx, kResultModeTable, mode - 1);
  if (target == 0x45dcee) {  // the one-player modes: by player 0's result
    OpenTextWindow(ctx, 3);
    const auto status = static_cast<uint32_t>(GetPlayerStatus(ctx, 0));
    if (status > 5) return redraw_and_press(ctx);
    target = jump_table_target(ctx, kResultStatusTable, status);
  }
  switch (target) {
    case 0x45dd12: debug_log(ctx, "OpenResultSummaryPage: status"); return 0;
    case 0x45dd31:
      OpenTextWindow(ctx, 1);
      CloseTextWindow(ctx, 2);
      return 0;
    case 0x45dd48:
      OpenTextWindow(ctx, 1);
      CloseTextWindow(ctx, 2);
      return redraw_and_press(ctx);
    case 0x45dd5e:
      CloseTextWindow(ctx, 1);
      OpenTextWindow(ctx, 2);
      return redraw_and_press(ctx);
    case 0x45dd74:
      SetMenuItemValue(ctx, 2, 15);
      CloseTextWindow(ctx, 1);
      CloseTextWindow(ctx, 2);
      return redraw_and_press(ctx);
    case 0x45dd96:
      ClearMenuItemFlag(ctx, 2);
      CloseTextWindow(ctx, 1);
      CloseTextWindow(ctx, 2);
      return redraw_and_press(ctx);
    case 0x45ddd2: return redraw_and_press(ctx);
    default: bad_jump_target(0x45dcd0, target);
  }
}

GUEST_BODY(FinishResultScreen)(GuestContext& ctx, int32_t window, uint32_t code) {
  const int32_t page = word(ctx, kResultPage);
  if (page == 1 && window == 0) {
    ctx.write32(code, 4);
    return -1;
  }
  if ((page == 1 && window == 1) || (page == 2 && window == 0)) {
    OpenResultSummaryPage(ctx);
    return -1;
  }
  if (page < 0 || page > 2 || static_cast<uint32_t>(window) >= 4) return 0;
  switch (const uint32_t target = jump_table_target(ctx, kResultWindowTable, static_cast<uint32_t>(window))) {
    case 0x45e95f:
      if (GetGameMode(ctx) == 1) {
        OpenResultSecondPage(ctx);
        return 1;
      }
      ctx.write32(code, 4);
      return -1;
    case 0x45e986:  // the next mission: the one the finished mission's script named
      SetCurrentPlayer(ctx, 0);
      // The text comes from a mission script: the copy is bounded to the file
      // name buffer rather than run over what follows it.
      copy_guest_text(ctx, GetMissionFileName(ctx), GetMissionRecordTextA(ctx), kMissionFileNameSize);
      ctx.write32(code, 16);
      return -1;
    case 0x45e9cb:  // the same mission again, with the roster it began with
      SetCurrentPlayer(ctx, 0);
      if (CopyRoster(ctx, 1, 0) == 0) debug_log(ctx, "FinishResultScreen: roster");
      SubtractStatsPairs(ctx);
      ctx.write32(code, 16);
      return -1;
    case 0x45ea11:
      SetCursorKind(ctx, 255);
      RedrawResultScreen(ctx);
      RedrawResultScreen(ctx);
      SetSaveKind(ctx, 0);
      RequestScreen(ctx, 11);
      SwitchScreen(ctx);
      return 1;
    default: bad_jump_target(0x45e940, target);
  }
}

}  // namespace game::exe
