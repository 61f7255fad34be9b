// Screen state 1, the front end: entry and leave, the draws, the message
// handler, the entry selectors and the version identity.
#include "exe/session/session_screen.h"

#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/window_messages.h"
#include "exe/display/blitter.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/session/session_internal.h"
#include "exe/session/session_pages.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/network.h"

namespace game::exe {

using lobby::set;
using lobby::word;

namespace {

// The screen code LobbyScreenHandler writes when a pending start takes this game out of the
// session screen.
constexpr int32_t kNextScreenGame = 16;
// The player page's text window for typed chat. SendLobbyChatLine reads its text by the same
// number, so the two must change together.
constexpr int32_t kChatWindow = 4;

// The session screen's key table: what each edit code below 12 does.
enum class KeyAction { none, previous, next, activate };
// Indexed by edit code. Codes 3 and 8 both step to the previous window, 4 and 9 to the next, and 1
// activates. The table has exactly 12 entries, so key_message must turn away codes from 12 up
// before it looks here.
constexpr KeyAction kKeyActions[12] = {
    KeyAction::none,     KeyAction::activate, KeyAction::none, KeyAction::previous,
    KeyAction::next,     KeyAction::none,     KeyAction::none, KeyAction::none,
    KeyAction::previous, KeyAction::next,     KeyAction::none, KeyAction::none};

// Room for the base name with the version suffix and a language suffix behind it; each append in
// LoadLobbySettings is cut to this size.
constexpr uint32_t kVersionNameRoom = 128;
// The date format is the game's, with three small numbers put in; it is
// formatted cut to the room.
constexpr uint32_t kVersionDateRoom = 64;

void start_music(GuestContext& ctx, const uint32_t& track) {
  // Music in state 1 or 2 is stopped before the CD device is opened again. If the device does not
  // open, the screen goes on without music and the caller is not told.
  const int32_t device = GetMusicState(ctx);
  if (device == 1 || device == 2) StopMusic(ctx);
  if (OpenCdDevice(ctx) != 0) {
    SelectMusicTrack(ctx, image_word(track));
    StartMusic(ctx);
  }
}

// Ends a frame begun with LockScreen. The cursor goes on last, over everything else, and needs the
// pixels still locked; after UnlockScreen the caller must not draw through `pixels` any more.
void present(GuestContext& ctx, uint32_t pixels) {
  SetCursorTarget(ctx, pixels, GetScreenPitch(ctx));
  DrawCursor(ctx);
  UnlockScreen(ctx);
  PresentFrame(ctx, 1, 1);
}

int32_t editor_active(GuestContext& ctx) { return ctx.read_i32(kEditLineActive); }

// The line editor's output for the active text window, through a scratch
// line from which the window's field takes what fits: the editor writes its
// whole line, longer than a window's 64-byte field, and with no window
// active the field of window -1 would lie before the window table.
int32_t edit_active_window(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam) {
  GuestFrame frame(ctx);
  constexpr uint32_t kScratch = 512;
  const uint32_t scratch = frame.alloc(kScratch);
  // Read once, before the editor runs, so that the edited text goes back to the window it came
  // from even if the active window changes meanwhile.
  const int32_t window = GetActiveTextWindow(ctx);
  // With no window active the editor is handed an empty line, not the
  // stack's old bytes.
  guest_fill(ctx, scratch, 0, kScratch);
  if (window >= 0 && window < kTextWindowCount) copy_guest_text(ctx, scratch, GetTextWindowText(ctx, window), kScratch);
  // A 0 here means the message was not the editor's: the window's text stays untouched and the
  // handler goes on to treat the message itself.
  if (EditTextLine(ctx, message, wparam, lparam, scratch) == 0) return 0;
  if (window >= 0 && window < kTextWindowCount)
    copy_guest_text(ctx, GetTextWindowText(ctx, window), scratch, kWindowTextSize);
  return 1;
}

// The page logic on the active text window; its code goes to *code.
int32_t run_page(GuestContext& ctx, uint32_t code, bool key) {
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  // The name pages answer nonzero when an edit starts, without writing a
  // code: the stack's old word would become the screen code.
  ctx.write32(local, 0);
  const int32_t r = RunLobbyPage(ctx, GetActiveTextWindow(ctx), local);
  // A nonzero answer passes the local word on, whether the page logic wrote 16 or 3 there or left
  // it at 0.
  if (r != 0) {
    ctx.write32(code, ctx.read32(local));
    return 1;
  }
  // The screen stays and `code` is not written. A key answers 2 here and a click 1.
  return key ? 2 : 1;
}

// Turns a key or character into an edit code and then into a step of the focus or a run of the
// page logic. It answers 2 when the key does nothing here, so the caller can tell it from a
// handled one.
int32_t key_message(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam) {
  DismissEventMessage(ctx);
  SetCursorKind(ctx, 0);
  GuestFrame frame(ctx);
  const uint32_t local = frame.alloc(4);
  if (message == wm::kWmKeyDown) MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, local);
  else MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, local);
  const uint8_t edit = ctx.read8(local);
  // Guards the table lookup: code 12 would read past its last entry.
  if (edit >= 12) return 2;
  switch (kKeyActions[edit]) {
    case KeyAction::previous:
    case KeyAction::next: {
      const int32_t w = kKeyActions[edit] == KeyAction::previous ? FocusPreviousTextWindow(ctx)
                                                                 : FocusNextTextWindow(ctx);
      // With no window to move to, there is neither a sound nor a redraw, but the key still counts
      // as handled.
      if (w == -1) return 1;
      PlayMenuSound(ctx, 0);
      DrawMenuWindowsToBackground(ctx, GetActiveTextWindow(ctx));
      return 1;
    }
    case KeyAction::activate:
      // Without an active window the page logic would be run on a negative window number.
      if (GetActiveTextWindow(ctx) < 0) return 1;
      if (PlayMenuSound(ctx, 1) == 0) debug_log(ctx, "LobbyScreenHandler: sound");
      return run_page(ctx, code, true);
    case KeyAction::none: return 2;
  }
  return 2;
}

}  // namespace

// EnterLobbyScreen tests the three entry selectors in a fixed order: launched wins over intro, and
// intro over closing. With none set, the start page opens.
GUEST_BODY(SetLobbyFlag1)(GuestContext& ctx) { set(ctx, lobby_image_data().enter_intro, 1); }
GUEST_BODY(SetLobbyFlag2)(GuestContext& ctx) { set(ctx, lobby_image_data().enter_launched, 1); }
GUEST_BODY(SetLobbyValue)(GuestContext& ctx, int32_t value) {
  set(ctx, lobby_image_data().enter_closing, value);
  ctx.eax = static_cast<uint32_t>(value);
}

// Builds the version text in the game's data and the window caption in `buffer`. Both get the same
// suffixes in the same order: version suffix, then language suffix. The caption's length goes back
// in eax.
GUEST_BODY(LoadLobbySettings)(GuestContext& ctx, uint32_t buffer) {
  const uint32_t version_text = image_word(net_image_data().version_text);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kVersionNameRoom);
  const uint32_t date = frame.alloc(kVersionDateRoom);
  // Both texts start from a fresh copy of their base, so a second call does not append the
  // suffixes to those of the first.
  copy_guest_text(ctx, name, image_word(lobby_image_data().caption_name_base), kVersionNameRoom);
  // VersionText is cut to the players' records' version field: it is sent
  // as player data and copied into such a field, here and at every peer, and
  // a text of the data longer than that would run over the field's end.
  copy_guest_text(ctx, version_text, image_word(lobby_image_data().version_text_base), kNetVersionField);
  const uint32_t suffix = image_word(lobby_image_data().version_suffix);
  append_guest_text(ctx, name, suffix, kVersionNameRoom);
  append_guest_text(ctx, version_text, suffix, kNetVersionField);
  // CheckPlayerVersions and the version notice in the network pump compare the players' numbers
  // with this word, so it must be written before either runs.
  ctx.write32(kVersionNumber, kVersionNumberValue);
  format_bounded_text(ctx, date, kVersionDateRoom, image_word(lobby_image_data().date_format), {5, 12, 98});
  const std::string language = read_guest_bytes_until_nul(ctx, GetLanguageName(ctx), kFormatRoom);
  const auto& names = lobby_image_data().language_names;
  const auto& suffixes = lobby_image_data().language_suffixes;
  bool matched = false;
  // Names and suffixes are parallel lists: a match with names[2] appends suffixes[2]. The loop
  // does not stop at a match, so a name listed twice would append two suffixes.
  for (size_t i = 0; i < names.size(); ++i) {
    if (read_guest_bytes_until_nul(ctx, image_word(names[i]), kFormatRoom) != language) continue;
    const uint32_t suffix = image_word(suffixes[i]);
    append_guest_text(ctx, name, suffix, kVersionNameRoom);
    append_guest_text(ctx, version_text, suffix, kNetVersionField);
    matched = true;
  }
  // An unknown language takes the first entry's suffix, so the texts do not end without one.
  if (!matched) {
    const uint32_t first = image_word(suffixes[0]);
    append_guest_text(ctx, name, first, kVersionNameRoom);
    append_guest_text(ctx, version_text, first, kNetVersionField);
  }
  // Both callers (the start page and the start-up's lobby connection) pass
  // 512 bytes, where the formatting could write up to 1024: cut to the room.
  constexpr uint32_t kCaptionRoom = 512;
  format_bounded_text(ctx, buffer, kCaptionRoom, image_word(lobby_image_data().caption_format), {name, date});
  // Counted from the finished buffer, so it is the length after any cut, without the terminator.
  ctx.eax = static_cast<uint32_t>(read_guest_bytes_until_nul(ctx, buffer, kCaptionRoom).size());
}

// Loads what the pages need and then opens one page. Only the text bank, the menu resources and
// the data file are essential: failing to load one of them returns 0, while other failures are
// just logged.
GUEST_BODY(EnterLobbyScreen)(GuestContext& ctx) {
  if (LoadTextBank(ctx, 0, image_word(lobby_image_data().text_bank_file)) == 0) {
    debug_log(ctx, "EnterLobbyScreen: text bank");
    return 0;
  }
  // The picture's name is text 0 of the bank, so the bank has to be loaded first. An entry that
  // leads to the intro skips the picture.
  if (word(ctx, lobby_image_data().enter_intro) == 0 && ShowFullScreenPicture(ctx, GetBankText(ctx, 0)) == 0)
    debug_log(ctx, "EnterLobbyScreen: waiting picture");
  EndMission(ctx);
  if (LoadMenuScreenResources(ctx, image_word(lobby_image_data().resource_name)) == 0) {
    debug_log(ctx, "EnterLobbyScreen: resources");
    return 0;
  }
  // The block read here stays with the screen until LeaveLobbyScreen frees it through the same
  // file_block word.
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, image_word(lobby_image_data().data_file)),
                      image_word(lobby_image_data().file_block)) == 0) {
    debug_log(ctx, "EnterLobbyScreen: data file");
    return 0;
  }
  SetUpTextWindows(ctx, BuildDataPath(ctx, 4, image_word(lobby_image_data().text_window_file)));
  set(ctx, lobby_image_data().provider_list_top, 0);
  set(ctx, lobby_image_data().session_list_top, 0);
  set(ctx, lobby_image_data().mission_list_top, 0);
  SetResultScreenArg(ctx, 0);
  SeedGameRandom(ctx, 1.0);
  set(ctx, lobby_image_data().pending_action, 1);
  ResetMouseButtons(ctx);
  start_music(ctx, lobby_image_data().music_track);
  // The page builders below come after this, so they find bank 0 selected.
  SelectTextBank(ctx, 0);
  // A launched game already has its session, so the start, provider and session pages are passed
  // over. All three selectors are cleared, so this entry does not decide the next one.
  if (word(ctx, lobby_image_data().enter_launched) != 0) {
    set(ctx, lobby_image_data().enter_launched, 0);
    set(ctx, lobby_image_data().enter_intro, 0);
    set(ctx, lobby_image_data().enter_closing, 0);
    if (GetDisplayMode(ctx) == kDisplayGlide) call_guest<Cdecl, uint32_t()>(ctx, ctx.read32(kGlideActivateSlot));
    if (IsNetworkGame(ctx) == kNetRoleHost) {
      // Player 0 is marked as in the game first, so that SelectFirstPlayerInGame has a player to
      // find. The current player it leaves supplies the opening balance below.
      SetPlayerSlotState(ctx, 0, 1);
      if (SelectFirstPlayerInGame(ctx) == 0) debug_log(ctx, "EnterLobbyScreen: no player");
      const int32_t balance = GetPlayerValue(ctx, GetCurrentPlayer(ctx));
      set(ctx, lobby_image_data().pending_balance, balance);
      set(ctx, lobby_image_data().start_balance, balance);
      set(ctx, lobby_image_data().pending_session_value6, GetSessionValue6(ctx));
      set(ctx, lobby_image_data().pending_start_slot, GetStartSlotValue(ctx));
      set(ctx, lobby_image_data().pending_option2, GetSessionOption2(ctx));
      set(ctx, lobby_image_data().pending_option3, GetSessionOption3IfOff(ctx));
      set(ctx, lobby_image_data().pending_network_byte, GetNetworkByte(ctx));
      set(ctx, lobby_image_data().pending_option1, GetSessionOption1(ctx));
      // The pending values must be filled before this: the set-up page works on them, not on the
      // session values directly.
      ShowSetupPage(ctx);
    } else {
      ShowPlayerPage(ctx);
    }
  } else if (word(ctx, lobby_image_data().enter_intro) != 0) {
    ShowIntroPage(ctx);
  } else if (word(ctx, lobby_image_data().enter_closing) != 0) {
    ShowScrollingTextPage(ctx);
  } else {
    ShowLobbyStartPage(ctx);
  }
  return 1;
}

// Each failure is only logged, so one resource that cannot be freed does not keep the others from
// being released. The answer is 1 in every case.
GUEST_BODY(LeaveLobbyScreen)(GuestContext& ctx) {
  if (FreeMemBlock(ctx, word(ctx, lobby_image_data().file_block)) == 0) debug_log(ctx, "LeaveLobbyScreen: block");
  if (FreeTextWindows(ctx) == 0) debug_log(ctx, "LeaveLobbyScreen: text windows");
  if (FreeMenuScreenResources(ctx) == 0) debug_log(ctx, "LeaveLobbyScreen: resources");
  if (FreeTextBank(ctx, 0) == 0) debug_log(ctx, "LeaveLobbyScreen: text bank");
  ctx.eax = 1;
}

// The full redraw: the menu screen is drawn anew before its background is shown. UpdateLobbyScreen
// leaves that step out and only shows the background as it stands.
GUEST_BODY(DrawLobbyScreen)(GuestContext& ctx) {
  const uint32_t pixels = LockScreen(ctx);
  SetMenuScreenTarget(ctx, pixels);
  RedrawMenuScreen(ctx);
  ShowMenuBackground(ctx);
  SetClipRect(ctx, 0, 0, 640, 480);
  present(ctx, pixels);
  return 1;
}

GUEST_BODY(UpdateLobbyScreen)(GuestContext& ctx) {
  ctx.eax = 1;
  const int32_t page = word(ctx, lobby_image_data().page);
  // A message the pump handled ends this frame. Its handlers draw for themselves where needed, and
  // a notice such as the host's leaving may already have switched the page through
  // LobbyScreenHandler.
  if (page == kLobbyPlayerPage && PollLobbyNetwork(ctx) != 0) {
    ctx.eax = 1;
    return;
  }
  if (page == kLobbySessionPage) {
    // The count before the list is filled is compared with the count after it. If it goes from 3
    // to 4, the rows are written again from the current top; if it is unchanged, the second
    // condition is not evaluated and the rows stay.
    const int32_t n = RefreshNetSessionList(ctx, 0);
    if (FillSessionList(ctx) == 0) debug_log(ctx, "UpdateLobbyScreen: sessions");
    if (RefreshNetSessionList(ctx, 0) != n &&
        ShowSessionListRows(ctx, word(ctx, lobby_image_data().session_list_top)) == 0)
      debug_log(ctx, "UpdateLobbyScreen: session rows");
  }
  const uint32_t pixels = LockScreen(ctx);
  const int32_t pitch = GetScreenPitch(ctx);
  SetMenuScreenTarget(ctx, pixels);
  ShowMenuBackground(ctx);
  if (word(ctx, lobby_image_data().page) == kLobbyClosingPage) DrawScrollingTextPage(ctx, pixels, pitch);
  // Drawn from back to front: the panel, its hint, then the event message over both. The cursor
  // follows in present.
  DrawOptionsPanel(ctx, pixels, pitch);
  DrawOptionsHint(ctx, pixels, pitch, GetFont(ctx, 0));
  DrawEventMessage(ctx, pixels, pitch, 1);
  present(ctx, pixels);
  // Set again at the end because the calls above may leave their own results in eax.
  ctx.eax = 1;
}

// Messages pass through fixed stages: display, music, a pending action, the line editor, the
// options panel, then the switch. An earlier stage that answers keeps the message from the later
// ones. A change of screen is told through the word at `code`.
GUEST_BODY(LobbyScreenHandler)(GuestContext& ctx, uint32_t message, uint32_t code, uint32_t wparam,
                               uint32_t lparam) {
  if (HandleDisplayMessage(ctx, message, wparam, UpdateLobbyScreen.address) != 0) return 1;
  OnMusicNotify(ctx, message, wparam, lparam);
  // The network pump sets this word and then sends a mouse move, so the action is carried out at
  // once instead of waiting for the player's next input. It is cleared in both branches so that it
  // runs once.
  const int32_t pending = word(ctx, lobby_image_data().pending_action);
  if (pending == kLobbyActionStart) {
    // A line still being edited is given up here, and the cursor is made visible again.
    ctx.write32(kEditLineActive, 0);
    SetCursorVisible(ctx, 1);
    set(ctx, lobby_image_data().pending_action, 0);
    // The network slots must be bound to game players before the screen is left, because this
    // fills the player names and slot states from the session.
    BindNetPlayersToGamePlayers(ctx);
    ctx.write32(code, kNextScreenGame);
    return 0;
  }
  if (pending == kLobbyActionStartPage) {
    set(ctx, lobby_image_data().pending_action, 0);
    ShowLobbyStartPage(ctx);
    ctx.write32(kEditLineActive, 0);
    SetCursorVisible(ctx, 1);
    return 1;
  }
  if (edit_active_window(ctx, message, wparam, lparam) != 0) {
    const int32_t window = GetActiveTextWindow(ctx);
    // By now edit_active_window has copied the edited line into the window, which is where
    // SendLobbyChatLine takes its text from.
    if (word(ctx, lobby_image_data().page) == kLobbyPlayerPage && window == kChatWindow) SendLobbyChatLine(ctx);
    // When the edit has just ended, the mouse position is read anew before the cursor reappears,
    // so it shows where the mouse now is.
    if (editor_active(ctx) == 0) {
      ReadMousePosition(ctx);
      SetCursorVisible(ctx, 1);
    }
    DrawMenuWindowsToBackground(ctx, window);
    return 2;
  }
  {
    GuestFrame frame(ctx);
    const uint32_t scratch = frame.alloc(4);
    // The panel's answer is not used: the same message still goes on to the switch below.
    HandleOptionsPanel(ctx, message, wparam, lparam, scratch);
  }
  switch (message) {
    case wm::kWmSetCursor: ApplySystemCursor(ctx, 0); return 1;
    case wm::kWmPaint:
      if (ctx.read32(kAppActive) != 0 && GetDisplayFlag(ctx) != 0) DrawLobbyScreen(ctx);
      return 0;
    case wm::kWmWindowPosChanged:
      // The counterpart of the paint case: with the display flag set, a paint message redraws;
      // with it at 0, a moved window first updates its origin and then redraws.
      if (GetDisplayFlag(ctx) == 0) {
        UpdateWindowOrigin(ctx);
        DrawLobbyScreen(ctx);
      }
      return 0;
    case wm::kWmKeyDown:
    case wm::kWmChar: return key_message(ctx, message, code, wparam, lparam);
    case wm::kWmMouseMove:
      // While a line is edited, the mouse must not pick another window: the editor's text goes to
      // whichever window is active.
      if (editor_active(ctx) != 0) return 1;
      if (GetGameMode(ctx) == 2 && GetNetModuleWordA(ctx) != 0) return 1;
      ReadMousePosition(ctx);
      PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
      return 1;
    case wm::kWmLButtonDown:
      SetCursorKind(ctx, 1);
      SetLeftButton(ctx, 1);
      SaveMousePosition(ctx);
      DismissEventMessage(ctx);
      // A click acts on the window that is already active, not on the coordinates of this message.
      // The button state, the mouse position and the dismissed event message are dealt with even
      // when there is no such window.
      if (GetActiveTextWindow(ctx) < 0 || editor_active(ctx) != 0) return 1;
      PlayMenuSound(ctx, 1);
      return run_page(ctx, code, false);
    case wm::kWmLButtonUp:
      SetCursorKind(ctx, 0);
      SetLeftButton(ctx, 0);
      return 1;
    case wm::kWmRButtonDown:
      SetRightButton(ctx, 1);
      DismissEventMessage(ctx);
      return 1;
    case wm::kWmRButtonUp: SetRightButton(ctx, 0); return 1;
    default: return 0;
  }
}

}  // namespace game::exe
