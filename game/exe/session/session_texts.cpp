// The texts, windows and items of the player page and of the set-up page,
// brought up to date from the network layer and the session state. Labels,
// lines and titles are cut to their buffers, since a player's name runs to
// 255 characters and peers choose their own; numbers go in as bank texts.
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/session/session_internal.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"

namespace game::exe {

using lobby::word;

namespace {

constexpr uint32_t kTitleRoom = 512;
// Of a line's 152 bytes the name label may fill at most 112, so about 40 are left for the version
// suffix even after the longest name.
constexpr uint32_t kLineRoom = 152;
constexpr uint32_t kLabelRoom = 112;
constexpr uint32_t kNumberRoom = 16;  // a signed 32-bit number in decimal, its sign and zero
constexpr uint32_t kMissionPathRoom = 260;
// Numbers of bank texts, given to menu items as their value.
constexpr int32_t kSwitchOn = 153, kSwitchOff = 154;

// A text that cannot be set is logged with `what` and the page carries on without it.
void bank_text(GuestContext& ctx, int32_t n, uint32_t text, const char* what) {
  if (SetBankText(ctx, n, text) == 0) debug_log(ctx, what);
}

// The longest value, -2147483648, takes 11 characters and its zero, which fits the 16 bytes. The
// digits are copied without a terminator, so the zero is written separately.
void bank_number(GuestContext& ctx, int32_t n, int32_t value) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kNumberRoom);
  const std::string digits = std::to_string(value);
  copy_to_guest(ctx, text, digits.data(), static_cast<uint32_t>(digits.size()));
  ctx.write8(text + static_cast<uint32_t>(digits.size()), 0);
  bank_text(ctx, n, text, "RefreshPlayerPageTexts: number");
}

// Writes straight into the window's own 64-byte field instead of through a bank text; 11
// characters and the zero always fit.
void window_number(GuestContext& ctx, int32_t window, int32_t value) {
  const std::string digits = std::to_string(value);
  const uint32_t field = GetTextWindowText(ctx, window);
  copy_to_guest(ctx, field, digits.data(), static_cast<uint32_t>(digits.size()));
  ctx.write8(field + static_cast<uint32_t>(digits.size()), 0);
}

// Cut to the window's 64-byte field: a bank text of the game's data may be
// longer, and the copy would run into the next window's record.
void window_bank_text(GuestContext& ctx, int32_t window, int32_t n) {
  copy_guest_text(ctx, GetTextWindowText(ctx, window), GetBankText(ctx, n), kWindowTextSize);
}

// A menu item and its text window form one control and change together, so a dead item never keeps
// an open window.
void control(GuestContext& ctx, int32_t item, int32_t window, bool live) {
  if (live) {
    SetMenuItemFlag(ctx, item);
    OpenTextWindow(ctx, window);
  } else {
    ClearMenuItemFlag(ctx, item);
    CloseTextWindow(ctx, window);
  }
}

// Text n of bank 3, appended to the title; the current bank is kept.
void append_bank3(GuestContext& ctx, uint32_t title, int32_t n) {
  // The caller goes on addressing bank texts by number alone, so the selection has to be put back
  // before returning. On -1 nothing is put back and bank 3 stays selected.
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, 3);
  append_guest_text(ctx, title, GetBankText(ctx, n), kTitleRoom);
  if (bank != -1) SelectTextBank(ctx, bank);
}

int32_t session_players(GuestContext& ctx) {
  // The application's 16-byte GUID is passed as its four 32-bit words.
  return GetSessionPlayerCount(ctx, ctx.read32(kApplicationGuid), ctx.read32(kApplicationGuid + 4),
                               ctx.read32(kApplicationGuid + 8), ctx.read32(kApplicationGuid + 12));
}

// The chosen mission's record, and its start values in a game of one player
// that is not a network game.
void take_mission_values(GuestContext& ctx) {
  if (CountActivePlayers(ctx) != 1 || GetGameMode(ctx) == 2) return;
  const auto slots = static_cast<int32_t>(GetPlayerSlotCount(ctx));
  for (int32_t p = 0; p < slots; ++p) SetPlayerValue(ctx, p, GetMissionPlayerSetting(ctx, p));
  // Value B is narrowed to 8 bits here, so the start slot takes 0..255.
  SetStartSlotValue(ctx, static_cast<uint8_t>(GetMissionValueB(ctx)));
  SetSessionValue6(ctx, GetMissionValueA(ctx));
}

}  // namespace

// Rebuilds the page from current state on each call: lines are blanked and windows closed first,
// then whatever applies is filled in and opened. The result is 1 in every case.
int32_t RefreshPlayerPageTexts(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t label = frame.alloc(kNetNameField);
  const uint32_t line = frame.alloc(kLineRoom);
  const uint32_t version = frame.alloc(kNetVersionField + 8);
  const uint32_t number = frame.alloc(4);
  const uint32_t title = frame.alloc(kTitleRoom);
  const uint32_t empty = frame.alloc(4);
  ctx.write8(empty, 0);
  // Texts 42..45 are the lines of slots 0..3. They are blanked first because the loop below skips
  // a slot without an entry, which would otherwise go on showing a player who has left.
  for (int32_t n = 42; n <= 45; ++n) bank_text(ctx, n, empty, "RefreshPlayerPageTexts: line");
  for (int32_t w : {1, 2, 3}) CloseTextWindow(ctx, w);
  const int32_t role = IsNetworkGame(ctx);
  const std::string default_version = read_guest_bytes_until_nul(
      ctx, image_word(net_image_data().default_version_text), kNetVersionField);
  for (int32_t s = 0; s < 4; ++s) {
    if (FormatNetPlayerEntry(ctx, s, label) == 0) continue;
    copy_guest_text(ctx, line, label, kLabelRoom);
    // The version is shown only when it is known, its number is not zero and its text differs from
    // the local default, so players with the default text get a bare name.
    if (GetNetPlayerVersion(ctx, s, number, version) != 0 && ctx.read32(number) != 0 &&
        read_guest_bytes_until_nul(ctx, version, kNetVersionField) != default_version) {
      append_guest_text(ctx, line, image_word(lobby_image_data().version_open), kLineRoom);
      append_guest_text(ctx, line, version, kLineRoom);
      append_guest_text(ctx, line, image_word(lobby_image_data().version_close), kLineRoom);
    }
    bank_text(ctx, 42 + s, line, "RefreshPlayerPageTexts: line");
    // Windows 1..3 belong to the players in slots 1..3 and open for the host alone; slot 0 is the
    // host and has none.
    if (role == kNetRoleHost && s >= 1) OpenTextWindow(ctx, s);
  }
  if (role == kNetRoleJoined)
    for (int32_t w : {1, 2, 3, 11, 6}) CloseTextWindow(ctx, w);

  const bool mission_chosen = ctx.read8(GetMissionFileName(ctx)) != 0;
  const bool valid = word(ctx, lobby_image_data().setup_valid) != 0;
  // Window 11 needs all five conditions at once: a host with two players and a chosen mission
  // still finds it closed while the set-up is not valid.
  if (role != kNetRoleJoined && session_players(ctx) >= 2 && mission_chosen && valid && CheckPlayerVersions(ctx) != 0)
    OpenTextWindow(ctx, 11);
  else
    CloseTextWindow(ctx, 11);
  // Window 10 closes only outside a joined game, with a player count other than 1, a valid set-up
  // and matching versions. The chosen mission plays no part here, unlike for window 11.
  if (role == kNetRoleJoined || session_players(ctx) == 1) OpenTextWindow(ctx, 10);
  else if (valid && CheckPlayerVersions(ctx) != 0) CloseTextWindow(ctx, 10);
  else OpenTextWindow(ctx, 10);

  const int32_t slot = GetLocalNetSlot(ctx);
  // The chat line's window moves to the local player's row, 30 apart: slot 2 gives 208 + 60 = 268,
  // and the next line clears item 9.
  SetTextWindowPosition(ctx, 4, -1, 208 + 30 * slot);
  ClearMenuItemFlag(ctx, 7 + slot);

  // The zeros make the title an empty string, so a note can be appended even when no mission name
  // was put in.
  guest_fill(ctx, title, 0, kTitleRoom);
  bool titled = false;
  if (mission_chosen) {
    // The resolver cuts the mission's name to kResolvedTextSize bytes, which
    // the title holds.
    static_assert(kTitleRoom >= kResolvedTextSize);
    if (ResolveBankTextReference(ctx, GetMissionFileName(ctx), title) == 0)
      debug_log(ctx, "RefreshPlayerPageTexts: mission name");
    titled = true;
  }
  // The plain colours go back first; without this, a note's colours from an earlier refresh would
  // stay after the note is gone.
  RecolourMenuItem(ctx, 12, 1, 3, 0, 0);
  bool noted = false;
  const uint32_t separator = image_word(lobby_image_data().note_separator);
  // One note at most is added, and a version mismatch wins over the state of the set-up.
  if (CheckPlayerVersions(ctx) == 0) {
    append_guest_text(ctx, title, separator, kTitleRoom);
    append_bank3(ctx, title, 202);
    noted = true;
  } else if (valid) {
    if (GetSetupMessageFlag(ctx) != 0) {
      append_guest_text(ctx, title, separator, kTitleRoom);
      append_bank3(ctx, title, 203);
      noted = true;
    }
  } else {
    append_guest_text(ctx, title, separator, kTitleRoom);
    if (role == kNetRoleHost) append_bank3(ctx, title, 201);
    if (role == kNetRoleJoined) append_bank3(ctx, title, 200);
    noted = true;
  }
  if (noted) {
    RecolourMenuItem(ctx, 12, 6, 7, 0, 0);
    titled = true;
  }
  // With neither a mission nor a note, bank text 57 keeps what it held.
  if (titled) bank_text(ctx, 57, SkipHashMarker(ctx, title), "RefreshPlayerPageTexts: title");

  const bool option1 = GetSessionOption1(ctx) != 0;
  const bool option2 = GetSessionOption2(ctx) != 0;
  const int32_t option3_switch = GetSessionOption3IfOff(ctx) != 0 ? kSwitchOn : kSwitchOff;
  // Option 1 is tested first because it overrides the rest: item 23 then shows on whatever option
  // 3 says. Items 18..21 are live only when options 1 and 2 are both off.
  if (option1) {
    SetMenuItemValue(ctx, 14, option2 ? kSwitchOn : kSwitchOff);
    for (int32_t i = 18; i <= 21; ++i) ClearMenuItemFlag(ctx, i);
    SetMenuItemValue(ctx, 23, kSwitchOn);
    SetMenuItemValue(ctx, 22, 39);
  } else if (option2) {
    SetMenuItemValue(ctx, 14, kSwitchOn);
    for (int32_t i = 18; i <= 21; ++i) ClearMenuItemFlag(ctx, i);
    SetMenuItemValue(ctx, 22, 157);
    SetMenuItemValue(ctx, 23, option3_switch);
  } else {
    SetMenuItemValue(ctx, 14, kSwitchOff);
    for (int32_t i = 18; i <= 21; ++i) SetMenuItemFlag(ctx, i);
    SetMenuItemValue(ctx, 22, 157);
    SetMenuItemValue(ctx, 23, option3_switch);
  }

  if (IsMultiSideGame(ctx) != 0) bank_text(ctx, 151, image_word(lobby_image_data().multi_side_text), "151");
  else bank_number(ctx, 151, GetPlayerValue(ctx, GetCurrentPlayer(ctx)));
  bank_number(ctx, 59, GetSessionValue6(ctx));
  bank_number(ctx, 156, GetStartSlotValue(ctx));
  const uint8_t v = GetNetworkByte(ctx);
  // Zero is shown as the off text. Any other value, say 7, is written into bank text 159 as "7"
  // and item 25 is pointed at that text.
  if (v == 0) {
    SetMenuItemValue(ctx, 25, kSwitchOff);
  } else {
    bank_number(ctx, 159, v);
    SetMenuItemValue(ctx, 25, 159);
  }
  return 1;
}

// Shows the pending values kept in the lobby data, where the player page shows those of the
// session. The result is PressMenuItem's.
static int32_t RefreshSetupPageTextsBody(GuestContext& ctx) {
  const uint32_t mission = GetMissionFileName(ctx);
  if (ctx.read8(mission) != 0) {
    GuestFrame frame(ctx);
    const uint32_t path = frame.alloc(kMissionPathRoom);
    // The data folder is the user's: a deep one would run past the room.
    format_bounded_text(ctx, path, kMissionPathRoom, image_word(lobby_image_data().mission_record_format),
                        {BuildDataPath(ctx, 9, mission)});
    if (ReadMissionRecord(ctx, path) == 0) debug_log(ctx, "RefreshSetupPageTexts: mission");
    take_mission_values(ctx);
  }
  const int32_t option1 = word(ctx, lobby_image_data().pending_option1);
  const int32_t option2 = word(ctx, lobby_image_data().pending_option2);
  window_bank_text(ctx, 14, option2 != 0 ? 130 : 131);
  if (SelectFirstPlayerInGame(ctx) == 0) debug_log(ctx, "RefreshSetupPageTexts: no player");
  window_number(ctx, 12, word(ctx, lobby_image_data().pending_balance));
  window_number(ctx, 13, word(ctx, lobby_image_data().pending_session_value6));
  window_number(ctx, 15, word(ctx, lobby_image_data().pending_start_slot));
  window_bank_text(ctx, 16, word(ctx, lobby_image_data().pending_option3) != 0 ? 140 : 139);
  window_number(ctx, 17, word(ctx, lobby_image_data().pending_network_byte));
  window_bank_text(ctx, 18, option1 != 0 ? 140 : 139);

  const uint32_t mode = GetGameMode(ctx);
  // A lone player outside mode 2 gets all seven controls dead; mode 2 takes the other branch even
  // with one active player.
  if (CountActivePlayers(ctx) < 2 && mode != 2) {
    for (auto [item, window] : {std::pair{3, 12}, {8, 16}, {4, 13}, {7, 15}, {9, 17}, {6, 14}, {5, 18}})
      control(ctx, item, window, false);
  } else {
    if (option1 != 0) {
      for (auto [item, window] : {std::pair{3, 12}, {8, 16}, {4, 13}, {7, 15}}) control(ctx, item, window, false);
    } else {
      control(ctx, 3, 12, true);
      control(ctx, 8, 16, true);
      // Session value 6 and the start slot can be changed only while options 1 and 2 are both off.
      control(ctx, 4, 13, option2 == 0);
      control(ctx, 7, 15, option2 == 0);
    }
    control(ctx, 5, 18, true);
    GuestFrame frame(ctx);
    const uint32_t x = frame.alloc(4);
    const uint32_t y = frame.alloc(4);
    // Only the horizontal position changes: the present y is read back and reused, and if it
    // cannot be read the window stays put.
    if (GetTextWindowPosition(ctx, 21, x, y) != 0) SetTextWindowPosition(ctx, 21, 210, ctx.read_i32(y));
    // This has to follow the block above, which may just have made item 8 live.
    if (mode == 4) {
      control(ctx, 8, 16, false);
      control(ctx, 9, 17, false);
    }
  }
  // Comes last so that the item under the mouse is handled with the flags set above.
  return PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
}

// The session screen's routines without guest addresses, behind their hooks.
namespace {
// The initialiser attaches the body to its hook during static initialisation; the comma expression
// only yields a value for the constant.
const bool kRefreshSetupPageTextsProvided = (RefreshSetupPageTexts.provide(RefreshSetupPageTextsBody), true);
}  // namespace

}  // namespace game::exe
