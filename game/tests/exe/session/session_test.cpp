/*
 * Builds the simulated surroundings in which the session tests run the lobby code. The constructor
 * lays out the lobby's globals and texts in guest memory, points import slots at small functions
 * and replaces the menu, file, player and option functions with predictable ones. Derived fixtures
 * then override what they want to observe. Tests feed the code through `join` and `notice`, and
 * read the outcome from `calls`, `bank` and `sent`. The address table is shared by all tests, so
 * the constructor starts it afresh and the destructor clears it again.
 */
#include "session/session_test.h"

#include <algorithm>

#include "exe/common/guest_text.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/process.h"
#include "exe/shell/files.h"
#include "exe/shell/system_probe.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/text_windows.h"
#include "exe/players/players.h"
#include "exe/session/session_pages.h"
#include "exe/shell/window_state.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "little_endian.h"

namespace game::exe::test {

LobbyTest::LobbyTest() {
  // A reference to the shared table, so the assignments below change what the lobby code itself
  // looks up. Its fields hold guest addresses, not the values of the globals.
  LobbyImageData& d = lobby_image_data();
  d = LobbyImageData{};
  uint32_t g = kLobbyGlobals;
  // Gives each listed global its own 4-byte word, in list order: `enter_intro` at kLobbyGlobals,
  // `enter_launched` at +4, `page` at +12. The 20 fields take 80 bytes, well short of the mission
  // name at +0x1000. A global added to the lobby code needs an entry here, or its address stays 0.
  for (uint32_t LobbyImageData::*f :
       {&LobbyImageData::enter_intro, &LobbyImageData::enter_launched, &LobbyImageData::enter_closing,
        &LobbyImageData::page, &LobbyImageData::pending_action, &LobbyImageData::file_block,
        &LobbyImageData::provider_list_top, &LobbyImageData::session_list_top, &LobbyImageData::mission_list_top,
        &LobbyImageData::setup_valid, &LobbyImageData::pending_balance, &LobbyImageData::start_balance,
        &LobbyImageData::pending_session_value6, &LobbyImageData::pending_start_slot,
        &LobbyImageData::pending_option2, &LobbyImageData::pending_option3, &LobbyImageData::pending_network_byte,
        &LobbyImageData::pending_option1, &LobbyImageData::scroll_text_top, &LobbyImageData::scroll_text_delay}) {
    d.*f = g;
    g += 4;
  }
  d.mission_name = kLobbyGlobals + 0x1000;
  d.intro_extras_callback = kLobbyGlobals + 0x2000;
  plant32(kMainWindow, kMainWindowHandle);
  // SendMessageA runs the session screen's handler at once.
  plant32(kSendMessageASlot, code<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
                                 [this](GuestContext& c, uint32_t window, uint32_t message, uint32_t w, uint32_t l) {
                                   EXPECT_EQ(window, kMainWindowHandle);
                                   // A word of its own, 0x8000 past the scratch start. A test may
                                   // be running the handler with its next code at kNetScratch when
                                   // the lobby code sends a message, and sharing that word would
                                   // overwrite the outer result.
                                   const uint32_t next = kNetScratch + 0x8000;
                                   c.write32(next, 0);
                                   const int32_t r = LobbyScreenHandler(c, message, next, w, l);
                                   log("handler " + std::to_string(message) + " -> " + std::to_string(r) +
                                       " code " + std::to_string(c.read_i32(next)));
                                   return 0u;
                                 }));
  // `role` and `lobby_launched` are read at call time, so a test can switch from host to joined
  // player between two steps.
  stand_in(IsNetworkGame, [this](GuestContext&) { return role; });
  stand_in(IsLobbyLaunched, [this](GuestContext&) { return lobby_launched; });
  // Texts set by the lobby code are kept in `bank` on the host side, where tests look them up by
  // number. GetBankText does not read them back: it returns the fixed 64-byte cell of that number.
  // With `set_bank_result` 0 the call fails and stores nothing.
  stand_in(SetBankText, [this](GuestContext& c, int32_t n, uint32_t text) {
    if (set_bank_result == 0) return 0;
    // The player page's texts begin by clearing its first line.
    if (n == 42 && c.read8(text) == 0) log("player texts");
    bank[n] = recomp::read_guest_bytes_until_nul(c, text, 4096);
    return 1;
  });
  stand_in(GetBankText, [](GuestContext&, int32_t n) { return kBankTexts + 64u * static_cast<uint32_t>(n); });
  stand_in(DrawLobbyScreen, [this](GuestContext&) { return logged("draw"); });
  // The menu kit as the pages use it, silent; the page script logs its page.
  stand_in(RunMenuScript, [this](GuestContext& c, uint32_t) {
    return logged("script " + std::to_string(c.read_i32(kScriptEventVars)), script_ok);
  });
  stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
  stand_in(LoadMenuBackground, [](GuestContext&, uint32_t) { return 1; });
  stand_in(SetMenuRedrawCallback, [](GuestContext&, uint32_t) {});
  stand_in(GetLanguageName, [](GuestContext&) { return kLanguage; });
  plant_cstr(kLanguage, "ENGLISH");
  lobby_text(&LobbyImageData::caption_name_base, "Game");
  lobby_text(&LobbyImageData::version_text_base, "1.5");
  lobby_text(&LobbyImageData::version_suffix, "0");
  lobby_text(&LobbyImageData::date_format, "%d.%d.%d");
  lobby_text(&LobbyImageData::caption_format, "%s (%s)");
  // Names and suffixes are parallel lists: the index at which the language name matches also picks
  // the suffix. GetLanguageName returns "ENGLISH", which is entry 0 and so goes with "e".
  const char* names[3] = {"ENGLISH", "DEUTSCH", "FRANCAIS"};
  const char* suffixes[3] = {"e", "d", "f"};
  for (size_t i = 0; i < 3; ++i) {
    d.language_names[i] = kLobbyTexts + 0x8000 + 64 * static_cast<uint32_t>(i);
    plant_cstr(d.language_names[i], names[i]);
    d.language_suffixes[i] = kLobbyTexts + 0x9000 + 64 * static_cast<uint32_t>(i);
    plant_cstr(d.language_suffixes[i], suffixes[i]);
  }
  stand_in(CloseTextWindow, [](GuestContext&, int32_t) {});
  stand_in(OpenTextWindow, [](GuestContext&, int32_t) {});
  stand_in(SetTextWindowPosition, [](GuestContext&, int32_t, int32_t, int32_t) { return 1; });
  stand_in(GetTextWindowPosition, [](GuestContext&, int32_t, uint32_t, uint32_t) { return 0; });
  stand_in(SetMenuItemFlag, [](GuestContext&, int32_t) { return 1; });
  stand_in(ClearMenuItemFlag, [](GuestContext&, int32_t) { return 1; });
  stand_in(SetMenuItemValue, [](GuestContext&, int32_t, int32_t) { return 1; });
  stand_in(RecolourMenuItem, [](GuestContext&, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; });
  // Copies the text as it stands, without resolving anything, and passes 300 as the limit for the
  // output.
  stand_in(ResolveBankTextReference, [](GuestContext& c, uint32_t text, uint32_t out) {
    copy_guest_text(c, out, text, 300);
    return 1;
  });
  stand_in(SkipHashMarker, [](GuestContext&, uint32_t t) { return t; });
  stand_in(GetTextBank, [](GuestContext&) { return 0; });
  stand_in(SelectTextBank, [](GuestContext&, int32_t) { return 1; });
  stand_in(IsMultiSideGame, [](GuestContext&) { return 0; });
  stand_in(GetCurrentPlayer, [](GuestContext&) { return static_cast<uint8_t>(1); });
  stand_in(PressMenuItem, [](GuestContext&, int32_t, int32_t) { return 1; });
  stand_in(GetMouseX, [](GuestContext&) { return 0; });
  stand_in(GetMouseY, [](GuestContext&) { return 0; });
  stand_in(GetTextWindowText, [](GuestContext&, int32_t n) { return kWindowTexts + 64u * static_cast<uint32_t>(n); });
  stand_in(DrawMenuTextWindows, [](GuestContext&, int32_t) { return 1; });
  stand_in(ClearMenuListBox, [](GuestContext&, int32_t) { return 1; });
  stand_in(AddMenuListItem, [](GuestContext&, int32_t, uint32_t) { return 1; });
  stand_in(GetMenuListItem, [](GuestContext&, int32_t, int32_t, uint32_t) { return 0; });
  stand_in(GetGameVariant, [](GuestContext&) { return 0; });
  lobby_text(&LobbyImageData::version_open, " [");
  lobby_text(&LobbyImageData::version_close, "]");
  lobby_text(&LobbyImageData::note_separator, " - ");
  lobby_text(&LobbyImageData::multi_side_text, "sides");
  lobby_text(&LobbyImageData::mission_record_format, "%s");
  d.provider_rows = kLobbyGlobals + 0x3000;
  stand_in(SetMousePosition, [](GuestContext&, int32_t, int32_t) {});
  stand_in(ReadMissionRecord, [](GuestContext&, uint32_t) { return 1; });
  lobby_text(&LobbyImageData::page_script, "lobby.scr");
  lobby_text(&LobbyImageData::start_picture, "start");
  lobby_text(&LobbyImageData::shared_picture, "shared");
  d.setup_extras_callback = kLobbyGlobals + 0x2010;
  // No mission files unless a test plants some.
  lobby_text(&LobbyImageData::mission_pattern, "*.mis");
  // Four neighbouring import slots for the file search. Code is planted just in the first two
  // here. The first search returns an invalid handle, so the mission list stays empty and the
  // search has nothing to continue or close.
  d.set_current_directory_slot = kImports + 0x40;
  d.find_first_file_slot = kImports + 0x44;
  d.find_next_file_slot = kImports + 0x48;
  d.find_close_slot = kImports + 0x4c;
  plant32(kGetCurrentDirectoryASlot, code<uint32_t(uint32_t, uint32_t)>([](GuestContext&, uint32_t, uint32_t) { return 0u; }));
  plant32(kImports + 0x40, code<uint32_t(uint32_t)>([](GuestContext&, uint32_t) { return 1u; }));
  plant32(kImports + 0x44, code<uint32_t(uint32_t, uint32_t)>([](GuestContext&, uint32_t, uint32_t) { return kInvalidHandle; }));
  stand_in(GetPathEntry, [](GuestContext&, uint32_t) { return kLobbyTexts; });
  stand_in(MakeDataRootPath, [](GuestContext& c, uint32_t out) {
    c.write8(out, 0);
    return 1;
  });
  // Installed on the function object directly and not through `stand_in`, which is why the
  // destructor has to reset it by hand.
  SetStartNumber.install([this](GuestContext&, int32_t n) { return logged("start number " + std::to_string(n), n); });
  stand_in(GetMissionFileName, [](GuestContext&) { return kMissionBuffer; });
  stand_in(MissionFileExists, [this](GuestContext&) { return logged("mission check", mission_exists); });
  // Setter and getter share one member, so a flag raised by the code under test can be read back
  // by it, unlike the session options below.
  stand_in(SetSetupMessageFlag, [this](GuestContext&, uint32_t v) {
    setup_flag = v;
    return v;
  });
  stand_in(GetSetupMessageFlag, [this](GuestContext&) { return setup_flag; });
  stand_in(SaveOptionsFile, [this](GuestContext&) { return logged("save options"); });
  stand_in(ResetNetworkChat, [this](GuestContext&) { log("reset chat"); });
  stand_in(SetCursorVisible, [](GuestContext&, int32_t) {});
  // The option setters log the value and return it but store nothing. What the lobby code applied
  // is therefore checked in the log, for example "option2 1", and the getters further down are not
  // affected by it.
  stand_in(SetSessionOption3, [this](GuestContext&, int32_t v) { return logged("option3 " + std::to_string(v), v); });
  stand_in(SetSessionOption2, [this](GuestContext&, int32_t v) { return logged("option2 " + std::to_string(v), v); });
  stand_in(SetSessionOption1, [this](GuestContext&, int32_t v) { return logged("option1 " + std::to_string(v), v); });
  stand_in(SetSessionValue6, [this](GuestContext&, int32_t v) { return logged("value6 " + std::to_string(v), v); });
  stand_in(SetPlayerValue, [this](GuestContext&, int32_t p, int32_t v) {
    return logged("balance " + std::to_string(p) + " " + std::to_string(v), v);
  });
  stand_in(SetStartSlotValue, [this](GuestContext&, uint8_t v) {
    log("start slot " + std::to_string(v));
    return v;
  });
  stand_in(SetNetworkByte, [this](GuestContext&, uint8_t v) {
    log("network byte " + std::to_string(v));
    return v;
  });
  stand_in(SetPlayerSlotState, [this](GuestContext&, int32_t p, int32_t s) {
    return logged("slot state " + std::to_string(p) + " " + std::to_string(s));
  });
  stand_in(SetPlayerName, [this](GuestContext& c, int32_t p, uint32_t name) {
    return logged("name " + std::to_string(p) + " " + recomp::read_guest_bytes_until_nul(c, name, 256));
  });
  // Fixed answers, different for each getter, so that two values stored in each other's place are
  // noticed. The balance also depends on the player: 100 for player 0, 200 for player 1.
  stand_in(GetPlayerValue, [](GuestContext&, int32_t p) { return 100 * (p + 1); });
  stand_in(GetSessionValue6, [](GuestContext&) { return 6; });
  // Like the network byte 0x81, this value has its top bit set. Widened as unsigned it stays 0xfe,
  // whereas a signed widening would give 0xfffffffe and fail the comparison.
  stand_in(GetStartSlotValue, [](GuestContext&) { return static_cast<uint8_t>(0xfe); });
  stand_in(GetSessionOption3IfOff, [](GuestContext&) { return 3; });
  stand_in(GetSessionOption2, [](GuestContext&) { return 2; });
  stand_in(GetNetworkByte, [](GuestContext&) { return static_cast<uint8_t>(0x81); });
  stand_in(GetSessionOption1, [](GuestContext&) { return 1; });
  plant_cstr(kMissionBuffer, "");
}

// Clears the address table, so that no address of this test's layout stays behind in it, and takes
// back the one replacement that was installed by hand.
LobbyTest::~LobbyTest() {
  lobby_image_data() = LobbyImageData{};
  SetStartNumber.reset();
}

// Plants a text in the next 64-byte cell and points the given field at it. The text and its
// terminating zero have to fit into the cell, so 63 characters are the limit. The counter is
// static and keeps running across tests, starting over after 4096 cells. Setting the same field
// again uses a new cell.
uint32_t LobbyTest::lobby_text(uint32_t LobbyImageData::*field, const std::string& value) {
  static uint32_t next = 0;
  const uint32_t at = kLobbyTexts + 64 * (next++ % 4096);
  plant_cstr(at, value);
  lobby_image_data().*field = at;
  return at;
}

// Enters the player in two places, the guest's slot table and the host-side list of session
// players. Both get the same id and name, so the two views agree on who sits in the slot.
void LobbyTest::join(int32_t slot, uint32_t id, const std::string& name) {
  put_player(slot, id, name);
  players.push_back({id, 1, name, std::to_string(slot), 16});
}

// Queues a session notice as if another player had sent it. Each pair in `words` is a byte offset
// and a 32-bit value stored in little-endian order. The text is written last, with a terminating
// zero, and would replace words it overlaps; its offset plus length must stay inside the message,
// as nothing here checks that.
void LobbyTest::notice(uint16_t code, uint16_t sender, std::vector<std::pair<uint32_t, uint32_t>> words,
                       std::pair<uint32_t, std::string> text) {
  std::vector<uint8_t> m = game_message(kNetSessionNotice, code, sender);
  for (auto [at, value] : words) recomp::testkit::put_le32(m, at, value);
  // Offset 0 stands for "no text", which is what a default pair gives.
  if (text.first != 0) {
    std::copy(text.second.begin(), text.second.end(), m.begin() + text.first);
    m[text.first + text.second.size()] = 0;
  }
  // The sender's id is 0x100 plus the slot, so it matches players who joined as 0x100 for slot 0
  // and 0x101 for slot 1.
  queue.push_back({0x100u + sender, m});
}

// Returns copies of the sent notices with this code, in sending order. The size is tested first,
// so that reading byte 6 stays within short messages. The code is compared with that single byte,
// so the search is for codes up to 255.
std::vector<std::vector<uint8_t>> LobbyTest::sent_notices(uint16_t code) const {
  std::vector<std::vector<uint8_t>> out;
  for (const Sent& s : sent)
    if (s.bytes.size() >= 8 && s.bytes[0] == kNetSessionNotice && s.bytes[6] == code) out.push_back(s.bytes);
  return out;
}

// Compares whole lines, so "script 1" does not count "script 13", and "row 4" does not count "row
// 40".
int LobbyTest::count(const std::string& line) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}

}  // namespace game::exe::test
