#include "exe/between_missions/prep_screen.h"

#include <string>

#include "exe/common/window_messages.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen_internal.h"
#include "exe/common/guest_text.h"
#include "exe/common/jump_cases.h"
#include "exe/common/kernel_imports.h"
#include "exe/display/blitter.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/line_editor.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/display_preview.h"
#include "exe/sequences/sequences.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/network.h"
#include "exe/units/units.h"

namespace game::exe {

namespace prep {

bool ready(GuestContext& ctx) { return block_data_of(ctx, kPrepDataBlock) != 0; }

void free_block(GuestContext& ctx, uint32_t index_word) {
  if (!free_block_of(ctx, index_word)) debug_log(ctx, "between-mission screen: block not freed");
}

bool free_sound(GuestContext& ctx, uint32_t slot_word) {
  const int32_t slot = word(ctx, slot_word);
  const bool loaded = slot >= 0 && slot < kSoundSlotCount && ctx.read32(sound_slot(slot) + kSlotInUse) != 0;
  return !loaded || FreeSoundSlot(ctx, slot) != 0;
}

}  // namespace prep

namespace {

using prep::set;
using prep::word;

constexpr uint32_t kMusicTextSize = 8;

// Edit-code range the key table covers.
constexpr int32_t kLastEditCode = 120;
constexpr uint32_t kKeyCases = 12;
constexpr uint32_t kButtonCases = 5;

void sleep_for(GuestContext& ctx, uint32_t milliseconds) {
  call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kSleepSlot), milliseconds);
}

void play_click(GuestContext& ctx) {
  if (PlayMenuSound(ctx, 1) == 0) debug_log(ctx, "PrepScreenHandler: no menu sound");
}

// The command of the active text window; its screen code goes to *code when
// the command yields one. The select key also shows the pressed cursor, which
// a click has shown already.
void run_active_window(GuestContext& ctx, uint32_t code, bool from_key) {
  const int32_t window = GetActiveTextWindow(ctx);
  if (window < 0) return;
  if (from_key) SetCursorKind(ctx, 1);
  play_click(ctx);
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  // The map page's start command answers nonzero without writing a code: the
  // stack's old word would become the screen code.
  ctx.write32(local, 0);
  if (RunPrepScreenPage(ctx, window, local) != 0) ctx.write32(code, ctx.read32(local));
}

int32_t display_page_path(GuestContext& ctx, uint32_t code) {
  SetCursorKind(ctx, 0);
  if (ClosePrepDisplayPage(ctx) == 0) ctx.write32(code, 4);
  return 1;
}

// The typed keyword, compared byte for byte with the complete keyword.
bool keyword_typed(GuestContext& ctx) {
  if (word(ctx, kPrepEditFlag) == 0) return false;
  return read_guest_bytes_until_nul(ctx, kPrepEditText, kPrepEditTextSize) ==
         read_guest_bytes_until_nul(ctx, kPrepKeyword, kPrepEditTextSize);
}

// The append text goes behind the keyword as far as the 12 bytes allow:
// every press of the key appends it again, and the game's whole append would
// soon run past the text into the screen's next global.
void append_keyword(GuestContext& ctx) {
  const std::string text = read_guest_bytes_until_nul(ctx, kPrepEditText, kPrepEditTextSize - 1);
  const auto length = static_cast<uint32_t>(text.size());
  copy_guest_text(ctx, kPrepEditText + length, kPrepKeywordAppend, kPrepEditTextSize - length);
}

void next_mission(GuestContext& ctx) {
  const int32_t option = static_cast<int32_t>(static_cast<uint32_t>(word(ctx, kPrepMissionOption)) + 1);
  set(ctx, kPrepMissionOption, option);
  SelectMissionCamera(ctx, static_cast<int32_t>(static_cast<uint32_t>(option) + 50), kPrepCameraX, kPrepCameraY,
                      kPrepCameraZ);
  SetCamera(ctx, word(ctx, kPrepCameraX), word(ctx, kPrepCameraY), word(ctx, kPrepCameraZ),
            word(ctx, kPrepCameraTargetX), word(ctx, kPrepCameraTargetY), word(ctx, kPrepCameraTargetZ));
  DrawPrepScreen(ctx);
  HighlightMapChoiceEntry(ctx, option);
}

int32_t key_message(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam) {
  if (word(ctx, kPrepPage) == kPrepDisplayPage) return display_page_path(ctx, code);
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  if ((message & 0xFFFF) == 0x100) MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, local);
  else MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, local);
  const int32_t edit = static_cast<int8_t>(ctx.read8(local));
  if (edit < 0 || edit > kLastEditCode) return 1;
  const uint32_t slot = ctx.read8(kPrepKeyBytes + static_cast<uint32_t>(edit));
  // The key bytes come from the image: a byte past the 12 cases would take
  // the next table's word for a case, so it is reported as a bad case instead.
  const uint32_t target = slot < kKeyCases ? jump_table_target(ctx, kPrepKeyTable, slot) : 0;
  switch (target) {
    case 0x4551d0:
      if (GetGameMode(ctx) == 2) StartChatInput(ctx, message, code, wparam, lparam);
      return 1;
    case 0x4551fc: run_active_window(ctx, code, true); return 1;
    case 0x45526a:
      set(ctx, kPrepEditFlag, 1);
      // The start text is the game's own and fits; the same bounded copy as the append.
      copy_guest_text(ctx, kPrepEditText, kPrepKeywordStart, kPrepEditTextSize);
      return 1;
    case 0x4552a3:
      if (word(ctx, kPrepEditFlag) != 0) append_keyword(ctx);
      return 1;
    case 0x4552e7:
    case 0x45534c:
    case 0x4553ba:
    case 0x455425:
      if (!keyword_typed(ctx)) return 1;
      if (target == 0x4552e7) MarkCellsByByte11(ctx);
      if (target == 0x45534c) SetPlayerValue(ctx, 0, 500);
      if (target == 0x4553ba) RefillRosterSecondStrength(ctx, 0);
      if (target == 0x455425) next_mission(ctx);
      set(ctx, kPrepEditFlag, 0);
      return 1;
    case 0x4554f2:
    case 0x4554f9:
      if (target == 0x4554f2) FocusPreviousTextWindow(ctx);
      else FocusNextTextWindow(ctx);
      PlayMenuSound(ctx, 0);
      DrawMenuWindowsToBackground(ctx, GetActiveTextWindow(ctx));
      return 1;
    case 0x455148: debug_log(ctx, "PrepScreenHandler: key"); return 0;
    case 0x455813: return 1;
    default: bad_jump_target(PrepScreenHandler.address, target);
  }
}

int32_t mouse_move(GuestContext& ctx) {
  if (ctx.read32(kMouseMoveSuppressed) != 0) {
    ctx.write32(kMouseMoveSuppressed, 0);
    return 1;
  }
  if (ctx.read32(kEditLineActive) != 0) return 1;
  ReadMousePosition(ctx);
  PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
  if (word(ctx, kPrepPage) == kPrepMapPage && ctx.read8(kRightButton) == 1) {
    const uint32_t x = ctx.read32(kMouseX), y = ctx.read32(kMouseY);
    set(ctx, kPrepMapRedraw, 1);
    ctx.write32(kPrepMapViewArgA, 2u * (x - ctx.read32(kSavedMouseX)));
    ctx.write32(kPrepMapViewArgB, 50u * (ctx.read32(kSavedMouseY) - y));
    RestoreMousePosition(ctx);
    ctx.write32(kMouseMoveSuppressed, 1);
  }
  return 1;
}

bool inside_map_view(int32_t x, int32_t y) {
  return prep::inside_view(x, y);
}

int32_t left_press(GuestContext& ctx, uint32_t message, uint32_t code) {
  if (ctx.read32(kEditLineActive) != 0) return 1;
  if ((message & 0xFFFF) == wm::kWmLButtonDown && word(ctx, kPrepPage) == kPrepDisplayPage)
    return display_page_path(ctx, code);
  SetCursorKind(ctx, 1);
  SetLeftButton(ctx, 1);
  SaveMousePosition(ctx);
  if (GetActiveTextWindow(ctx) >= 0) {
    run_active_window(ctx, code, false);
    return 1;
  }
  const uint32_t cell = ctx.read32(kPrepHoverCell);
  if (word(ctx, kPrepPage) != kPrepMapPage || !inside_map_view(GetMouseX(ctx), GetMouseY(ctx)) || cell == 0)
    return 1;
  const uint8_t set_number = ctx.read8(cell + 11);
  if (set_number == 0) return 1;
  const int32_t chosen = word(ctx, kPrepSelectedCellSet);
  if (chosen != -1 && chosen == set_number) {
    if (ConfirmPrepCellSet(ctx) != 0) set(ctx, code, -1);
    return 1;
  }
  set(ctx, kPrepSelectedCellSet, set_number);
  ctx.write8(kPrepSelectedCellXY, ctx.read8(cell + 9));
  ctx.write8(kPrepSelectedCellXY + 1, ctx.read8(cell + 10));
  if (SelectPrepCellSet(ctx, set_number) == 0) debug_log(ctx, "PrepScreenHandler: cell set");
  return 0;
}

int32_t button_message(GuestContext& ctx, uint32_t message, uint32_t code) {
  const uint32_t m = message & 0xFFFF;
  // The table names four bodies, which follow one another in the order of
  // the messages: left press (down and double click), left release, right
  // press, right release.
  switch (jump_case_in_code_order<kButtonCases>(ctx, kPrepButtonTable, m - wm::kWmLButtonDown,
                                                     PrepScreenHandler.address, 4, 4)) {
    case 0: return left_press(ctx, message, code);
    case 1:
      SetCursorKind(ctx, 0);
      SetLeftButton(ctx, 0);
      return 1;
    case 2:
      if (word(ctx, kPrepPage) == kPrepDisplayPage) return display_page_path(ctx, code);
      SetRightButton(ctx, 1);
      if (word(ctx, kPrepPage) == kPrepMapPage) {
        SetCursorVisible(ctx, 0);
        SaveMousePosition(ctx);
      }
      return 1;
    default:
      SetCursorKind(ctx, 0);
      SetCursorVisible(ctx, 1);
      SetRightButton(ctx, 0);
      ReadMousePosition(ctx);
      return 1;
  }
}

// A screen whose entry failed has no pages; a key or a click leaves it.
int32_t leave_unready(GuestContext& ctx, uint32_t message, uint32_t code) {
  switch (message & 0xFFFF) {
    case wm::kWmKeyDown:
    case wm::kWmChar:
    case wm::kWmLButtonDown:
    case wm::kWmLButtonDblClk: set(ctx, code, 4); return 1;
    default: return 0;
  }
}

// The line editor's output for the active text window. The editor writes
// its whole line, which may be longer than a window's text field, and with no
// window active the field of window -1 would lie before the window table:
// either would overwrite the neighbouring records. So it writes into a
// scratch line as long as its own, and the active window's field takes what
// it holds.
int32_t edit_active_window(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam) {
  GuestFrame frame(ctx);
  constexpr uint32_t kScratch = 512;
  const uint32_t scratch = frame.alloc(kScratch);
  if (EditTextLine(ctx, message, wparam, lparam, scratch) == 0) return 0;
  const int32_t window = GetActiveTextWindow(ctx);
  if (window >= 0 && window < kTextWindowCount)
    copy_guest_text(ctx, text_window(window) + kWindowText, scratch, kWindowTextSize);
  return 1;
}

}  // namespace

GUEST_BODY(EnterPrepScreen)(GuestContext& ctx) {
  // The screen counts as set up while its data block is held. A bank 0 that
  // is still loaded means an earlier entry was never left: its screen stays
  // as it was. Otherwise nothing is held until the data file is read again.
  if (block_data_of(ctx, kPrepDataBlock) == 0) set(ctx, kPrepDataBlock, -1);
  if (LoadTextBank(ctx, 0, kPrepBankName0) == 0) {
    debug_log(ctx, "EnterPrepScreen: text bank 0");
    return 0;
  }
  set(ctx, kPrepDataBlock, -1);
  if (GetGameMode(ctx) == 2 && GetTurnCounter(ctx) == 0) {
    set(ctx, kPrepSavedPlayer, GetCurrentPlayer(ctx));
    SetCurrentPlayer(ctx, GetLocalGamePlayer(ctx));
    RefreshPlayerMapState(ctx);
  }
  if (ShowFullScreenPicture(ctx, GetBankText(ctx, 0)) == 0) debug_log(ctx, "EnterPrepScreen: picture");
  if (GetGameMode(ctx) != 1) {
    const int32_t music = GetMusicState(ctx);
    if (music == 1 || music == 2) StopMusic(ctx);
    if (OpenCdDevice(ctx) != 0) {
      GuestFrame frame(ctx);
      const uint32_t track = frame.alloc(kMusicTextSize + 4);
      guest_copy(ctx, track, kPrepMusicText, kMusicTextSize);
      // The track text is the image's own 8 bytes: one that does not end
      // within them would be read on into the stack.
      ctx.write8(track + kMusicTextSize, 0);
      SelectMusicTrack(ctx, track);
      StartMusic(ctx);
    }
  }
  if (LoadTextBank(ctx, 1, kPrepBankName1) == 0) {
    debug_log(ctx, "EnterPrepScreen: text bank 1");
    return 0;
  }
  ResetMouseButtons(ctx);
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, kPrepDataFileName), kPrepDataBlock) == 0) {
    debug_log(ctx, "EnterPrepScreen: data file");
    set(ctx, kPrepDataBlock, -1);
    return 0;
  }
  SetSequenceViewRect(ctx, kPrepViewLeft, kPrepViewTop, kPrepViewAcross, kPrepViewDown);
  SetSequenceBufferRect(ctx, kPrepViewLeft, kPrepViewTop, 259, 153);
  set(ctx, kPrepEditFlag, 0);
  // The empty text fits: the bounded copy every keyword text takes.
  copy_guest_text(ctx, kPrepEditText, texts::kEmptyText, kPrepEditTextSize);

  set(ctx, kPrepRosterIndex, -1);
  set(ctx, kPrepClassChoice, 0);
  set(ctx, kPrepOrderChoice, 0);
  set(ctx, kPrepRosterTop, 0);
  set(ctx, kPrepUnitPageMode, 1);
  set(ctx, kPrepModelTurn, 0);
  set(ctx, kPrepAnimationOff, 0);
  set(ctx, kPrepAnimationSet, -1);
  set(ctx, kPrepPurchaseCategory, 1);
  set(ctx, kPrepCameraTargetX, 56800);
  set(ctx, kPrepCameraTargetY, 56800);
  set(ctx, kPrepCameraTargetZ, 0);
  set(ctx, kPrepCameraX, -19088);
  set(ctx, kPrepCameraY, 98112);
  set(ctx, kPrepCameraZ, 9088);
  SelectMissionCamera(ctx, static_cast<int32_t>(GetMissionOptionB(ctx) + 50), kPrepCameraX, kPrepCameraY,
                      kPrepCameraZ);
  set(ctx, kPrepHoverCell, 0);
  set(ctx, kPrepSelectedCellSet, -1);
  set(ctx, kPrepMapRedraw, 1);
  set(ctx, kPrepCameraStep, 0);
  set(ctx, kPrepCameraDelta, 0);
  set(ctx, kPrepZoneCellCount, CheckCellClassBand70(ctx, GetCurrentPlayer(ctx)));
  set(ctx, kPrepMissionOption, static_cast<int32_t>(GetMissionOptionB(ctx)));
  set(ctx, kPrepMessagePage, 0);
  SetClipRect(ctx, 0, 0, 640, 480);

  if (LoadMenuScreenResources(ctx, kPrepBackgroundName) == 0) {
    debug_log(ctx, "EnterPrepScreen: menu resources");
    // Without the menu kit's pictures the screen can't draw: it is left
    // unready and goes on the first key or click.
    prep::free_block(ctx, kPrepDataBlock);
    return 0;
  }
  SelectTextBank(ctx, 0);
  SetUpTextWindows(ctx, BuildDataPath(ctx, 4, kPrepTextWindowFile));
  DismissEventMessage(ctx);
  if (GetGameMode(ctx) == 1) OpenPrepDisplayPage(ctx, -1);
  else OpenPrepMainPage(ctx);
  return 1;
}

GUEST_BODY(LeavePrepScreen)(GuestContext& ctx) {
  if (DismissEventMessage(ctx) == 0) debug_log(ctx, "LeavePrepScreen: event message");
  if (FreeMenuScreenResources(ctx) == 0) debug_log(ctx, "LeavePrepScreen: menu resources");
  if (FreeTextBank(ctx, 0) == 0) debug_log(ctx, "LeavePrepScreen: text bank 0");
  if (FreeTextBank(ctx, 1) == 0) debug_log(ctx, "LeavePrepScreen: text bank 1");
  if (FreeTextWindows(ctx) == 0) debug_log(ctx, "LeavePrepScreen: text windows");
  prep::free_block(ctx, kPrepDataBlock);
  return 1;
}

GUEST_BODY(RedrawPrepScreen)(GuestContext& ctx) {
  // After a failed entry the state stays 2 with no data file or menu kit
  // pictures to draw from: nothing is drawn until the screen is left.
  if (!prep::ready(ctx)) return 1;
  RedrawMenuScreen(ctx);
  DrawPrepScreen(ctx);
  return 1;
}

GUEST_BODY(PrepScreenHandler)(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam,
                              uint32_t lparam) {
  if (HandleDisplayMessage(ctx, message, wparam, DrawLobbyScreen.address) != 0) return 1;
  // After a failed entry the pages would read through the missing data block.
  if (!prep::ready(ctx)) return leave_unready(ctx, message, code);
  if (IsEngineDisplaySetUp(ctx) == 0) {
    GuestFrame frame(ctx);
    const uint32_t button = frame.alloc(4);
    HandleOptionsPanel(ctx, message, wparam, lparam, button);
    if (ctx.read_i32(button) == 4 && word(ctx, kPrepPage) == kPrepMapPage) DrawLobbyScreen(ctx);
  }
  OnMusicNotify(ctx, message, wparam, lparam);
  if (GetGameMode(ctx) == 2) {
    if (HandleChatKey(ctx, message, code, wparam, lparam) != 0) return 1;
    if (ctx.read32(kEndNoticeReceived) != 0 || ctx.read32(kStatusNoticeReceived) != 0) {
      ResetChatInput(ctx);
      set(ctx, code, 4);
      return 1;
    }
  }
  if (edit_active_window(ctx, message, wparam, lparam) != 0) {
    if (ctx.read32(kEditLineActive) == 0) {
      ReadMousePosition(ctx);
      SetCursorVisible(ctx, 1);
    }
    DrawMenuWindowsToBackground(ctx, GetActiveTextWindow(ctx));
    return 2;
  }
  const uint32_t m = message & 0xFFFF;
  switch (m) {
    case wm::kWmSetCursor: ApplySystemCursor(ctx, 0); return 1;
    case wm::kWmPaint:
      if (ctx.read32(kAppActive) != 0 && GetDisplayFlag(ctx) != 0) RedrawPrepScreen(ctx);
      return 0;
    case wm::kWmWindowPosChanged:
      if (GetDisplayFlag(ctx) == 0) {
        UpdateWindowOrigin(ctx);
        RedrawPrepScreen(ctx);
      }
      return 0;
    case wm::kWmKeyDown:
    case wm::kWmChar: return key_message(ctx, message, code, wparam, lparam);
    case wm::kWmMouseMove: return mouse_move(ctx);
    case wm::kWmLButtonDown:
    case wm::kWmLButtonUp:
    case wm::kWmLButtonDblClk:
    case wm::kWmRButtonDown:
    case wm::kWmRButtonUp: return button_message(ctx, message, code);
    default: return 0;
  }
}

GUEST_BODY(ClosePrepDisplayPage)(GuestContext& ctx) {
  if (word(ctx, kPrepMissionOption) == 255) {
    sleep_for(ctx, 4000);
    SetLobbyValue(ctx, 1);
    return 0;
  }
  SetViewFactor(ctx, 0);
  if (CloseEngineDisplay(ctx) == 0) {
    debug_log(ctx, "ClosePrepDisplayPage: display");
    return 0;
  }
  sleep_for(ctx, 1000);
  OpenPrepMapPage(ctx);
  return 1;
}

GUEST_BODY(SelectPrepCellSet)(GuestContext& ctx, int32_t set_number) {
  if (set_number == -1) {
    debug_log(ctx, "SelectPrepCellSet: none");
    return 0;
  }
  play_click(ctx);
  OpenTextWindow(ctx, 1);
  set(ctx, kPrepMapRedraw, 1);
  set(ctx, kPrepMapViewArgA, 0);
  set(ctx, kPrepMapViewArgB, 0);
  RedrawPrepScreen(ctx);
  return 1;
}

GUEST_BODY(ConfirmPrepCellSet)(GuestContext& ctx) {
  DismissEventMessage(ctx);
  if (PreviewMission(ctx, word(ctx, kPrepSelectedCellSet)) != 0) return 0;
  set(ctx, kPrepBriefingPart, 0);
  set(ctx, kPrepBriefingSound, -1);
  OpenBriefingWindow(ctx);
  return 1;
}

GUEST_BODY(SelectMissionCamera)(GuestContext& ctx, int32_t n, uint32_t x, uint32_t y, uint32_t z) {
  set(ctx, kPrepCameraStep, 0);
  constexpr uint32_t kDefault = 0x45d32d;
  const uint32_t target =
      n >= 59 && n <= 129
          ? jump_table_target(ctx, kPrepCameraTable, ctx.read8(kPrepCameraBytes + static_cast<uint32_t>(n - 59)))
          : kDefault;
  struct Eye {
    uint32_t body;
    int32_t x, y, z;
  };
  static constexpr Eye kEyes[] = {
      {0x45d159, -19072, 98096, 19088},  {0x45d17d, 79968, 140032, 19088}, {0x45d1a1, 15248, -18944, 18848},
      {0x45d1c5, 101984, -16800, 19184}, {0x45d1e9, -15072, 104672, 19200}, {0x45d20d, 14320, 132016, 18592},
      {0x45d231, 56912, 143168, 3984},   {0x45d255, 73664, -27904, 19200}, {0x45d279, -21072, -21840, 19136},
      {0x45d29d, 143104, 53360, 19200},  {0x45d2c1, 121856, 0, 19200},     {0x45d2e5, 74176, -27792, 19200},
      {0x45d309, -3776, -4736, 14336},   {kDefault, -19072, 98096, 9088},
  };
  for (const Eye& eye : kEyes) {
    if (eye.body != target) continue;
    set(ctx, x, eye.x);
    set(ctx, y, eye.y);
    set(ctx, z, eye.z);
    return 1;
  }
  bad_jump_target(SelectMissionCamera.address, target);
}

}  // namespace game::exe
