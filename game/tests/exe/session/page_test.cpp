#include "session/page_test.h"

#include <algorithm>

#include "crt/crt.h"
#include "exe/common/kernel_imports.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/line_editor.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "test_memory.h"

namespace game::exe::test {

namespace {

// Window records lie one after another. The first word of a record says whether the window is
// open, and its text starts at kWindowText.
uint32_t window_field(int32_t n) { return kTextWindowTable + kTextWindowSize * static_cast<uint32_t>(n); }

}  // namespace

PageTest::PageTest() {
  // A reference, so these assignments change the data that the page logic itself reads, and they
  // last until the destructor resets them.
  LobbyImageData& s = lobby_image_data();
  s.page = kLobbyPageWord;
  s.provider_list_top = kProviderTopWord;
  s.session_list_top = kSessionTopWord;
  s.mission_list_top = kMissionTopWord;
  s.provider_rows = kRowTable;
  s.mission_name = kMissionName;
  s.setup_valid = kSetupValidWord;
  s.pending_balance = kPendingBalance;
  s.start_balance = kStartBalance;
  s.pending_session_value6 = kPendingValue6;
  s.pending_option2 = kPendingOption2;
  s.pending_start_slot = kPendingSlotValue;
  s.pending_option3 = kPendingOption3;
  s.pending_network_byte = kPendingNetworkByte;
  s.pending_option1 = kPendingOption1;
  SessionPageData& d = session_page_data();
  d.session_name_format = plant_cstr(kSessionNameFormat, "%s %02d:%02d");
  d.default_player_format = plant_cstr(kDefaultPlayerFormat, "Player %d");
  d.menu_track_text = plant_cstr(kMenuTrack, "2 3 4");
  d.default_player_name = plant_cstr(kDefaultName, "Nobody");
  // The mark the line editor puts behind the text, as in "Arvel_".
  plant_cstr(kEditCursorMark, "_");
  // A value planted in advance lets a test tell "no code was written" from any code the click
  // writes.
  plant32(kScreenCode, static_cast<uint32_t>(kUntouchedCode));
  // Rows take 4 bytes each. They need a value for "none", because 0 is a real entry, the first
  // provider.
  for (int32_t r = 0; r < kProviderRows; ++r) plant32(kRowTable + 4 * static_cast<uint32_t>(r), kNoProvider);

  // The import slot gets the test runtime's own _ftol, so real numbers are converted for real: a
  // draw of 13.7 becomes 13.
  plant32(kFtolSlot, recomp::crt_install_for_tests(ctx, kTestCrtBase).at("_ftol"));
  plant32(kSleepSlot, kSleepImport);
  // The callee removes its one argument, 4 bytes, as a stdcall function does. On entry esp points
  // at the return address, so the argument is at esp + 4.
  fake(kSleepImport).pops(4).does([this](GuestContext& c) { sleeps.push_back(c.read32(c.esp + 4)); });
  plant32(kGetLocalTimeSlot, kLocalTimeImport);
  fake(kLocalTimeImport).pops(4).does([](GuestContext& c) {
    // The argument points to a SYSTEMTIME, whose hour is at offset 8 and minute at 10. Only these
    // two are written, which is enough for the session name.
    const uint32_t time = c.read32(c.esp + 4);
    c.write16(time + 8, 9);
    c.write16(time + 10, 5);
  });
  // Calls to glide go through engine slots 81 and 82, so the fakes' addresses are placed there.
  plant32(engine_slot(81), kGlideOff);
  fake(kGlideOff).does([this](GuestContext&) { log("glide off"); });
  plant32(engine_slot(82), kGlideOn);
  fake(kGlideOn).does([this](GuestContext&) { log("glide on"); });

  // Page builders and the screen's own routines.
  const std::pair<PendingRoutine<int32_t()>*, const char*> builders[] = {
      {&ShowLobbyStartPage, "page 0"},     {&ShowProviderPage, "page 1"},  {&ShowHostOrJoinPage, "page 2"},
      {&ShowHostNamePage, "page 3"},       {&ShowPlayerPage, "page 4"},    {&ShowSessionPage, "page 5"},
      {&ShowSessionSearchPage, "page 6"},  {&ShowJoinNamePage, "page 7"},  {&ShowSetupPage, "page 10"},
      {&ShowOneComputerSetupPage, "page 12"}, {&ShowScrollingTextPage, "page 15"},
      {&RefreshSetupPageTexts, "refresh set-up texts"}, {&PrepareCampaignGame, "campaign"},
      {&ApplyChosenMissionDefaults, "mission defaults"}, {&SendGameSetupMessage, "send set-up"},
      {&BindNetPlayersToGamePlayers, "bind players"}};
  for (const auto& [routine, name] : builders) {
    // The lambda keeps its own copy of the name, since the table is gone once the constructor
    // returns.
    const std::string line = name;
    routine->install([this, line](GuestContext&) {
      log(line);
      return 1;
    });
  }
  // These take the first row to show, which is added to the line, as in "mission rows 30".
  const std::pair<PendingRoutine<int32_t(int32_t)>*, const char*> rows[] = {
      {&ShowProviderListRows, "provider rows "}, {&ShowSessionListRows, "session rows "},
      {&ShowMissionListRows, "mission rows "}};
  for (const auto& [routine, name] : rows) {
    const std::string line = name;
    routine->install([this, line](GuestContext&, int32_t top) {
      log(line + std::to_string(top));
      return 1;
    });
  }
  SetStartNumber.install([this](GuestContext&, int32_t n) {
    start_number = n;
    log("start number " + std::to_string(n));
    return n;
  });
  stand_in(DrawLobbyScreen, [this](GuestContext&) {
    log("draw");
    return 1;
  });
  // The bytes are copied out at once, because the message is built on the guest stack and later
  // calls may overwrite it. Messages go to notices and not to calls, so a test that compares calls
  // does not see them.
  stand_in(SendNetMessage, [this](GuestContext& c, uint32_t destination, uint32_t message, uint32_t length) {
    EXPECT_EQ(length, kNetMessageSize);
    std::vector<uint8_t> bytes(kNetMessageSize);
    recomp::copy_from_guest(c, bytes.data(), message, kNetMessageSize);
    notices.push_back({destination, bytes});
    return 1;
  });

  // Display.
  stand_in(GetDisplayMode, [this](GuestContext&) { return display_mode; });
  stand_in(PresentFrameAlt, [this](GuestContext&) {
    log("present");
    return 1;
  });
  stand_in(FlipToGdiSurface, [this](GuestContext&) {
    log("flip to gdi");
    return 1u;
  });
  stand_in(ShowFullScreenPicture, [this](GuestContext& c, uint32_t caption) {
    log("picture " + recomp::read_guest_cstr(c, caption));
    return 1;
  });
  stand_in(OpenMessageFile, [this](GuestContext& c, uint32_t name, int32_t x, int32_t y, int32_t w, int32_t h,
                                   int32_t dim, uint32_t k1, uint32_t k2) {
    log("briefing " + recomp::read_guest_cstr(c, name) + " " + std::to_string(x) + "," + std::to_string(y) + "," +
        std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(dim) + "," + std::to_string(k1) + "," +
        std::to_string(k2));
    return 1;
  });

  // Menu kit.
  stand_in(GetTextWindowText, [](GuestContext&, int32_t n) { return window_field(n) + kWindowText; });
  // Opening and closing change the real word in guest memory as well as the log, so the page logic
  // and window_open see the same state.
  stand_in(OpenTextWindow, [this](GuestContext& c, int32_t n) {
    c.write32(window_field(n), 1);
    log("open " + std::to_string(n));
  });
  stand_in(CloseTextWindow, [this](GuestContext& c, int32_t n) {
    c.write32(window_field(n), 0);
    log("close " + std::to_string(n));
  });
  stand_in(IsTextWindowOpen, [](GuestContext& c, int32_t n) { return c.read_i32(window_field(n)); });
  stand_in(ResetTextWindowFocus, [this](GuestContext&) { log("reset focus"); });
  // Item values and flags are not logged; tests read them from item_value and item_flag.
  stand_in(SetMenuItemValue, [this](GuestContext&, int32_t n, int32_t v) {
    item_value[n] = v;
    return 1;
  });
  stand_in(GetMenuItemValue, [this](GuestContext&, int32_t n) { return item_value[n]; });
  stand_in(SetMenuItemFlag, [this](GuestContext&, int32_t n) {
    item_flag[n] = 1;
    return 1;
  });
  stand_in(ClearMenuItemFlag, [this](GuestContext&, int32_t n) {
    item_flag[n] = 0;
    return 1;
  });
  // Adding 40 makes the font number that was asked for visible in the result: font 1 gives 41.
  stand_in(GetMenuFont, [](GuestContext&, int32_t n) { return 40 + n; });
  // Text n lies at kPageBankTexts + 64 * n.
  stand_in(GetBankText, [](GuestContext&, int32_t n) { return kPageBankTexts + 64 * static_cast<uint32_t>(n); });
  // A text set by the page logic is recorded in bank only. It does not reach the memory that
  // GetBankText points to, so reading it back through that routine gives the planted text.
  stand_in(SetBankText, [this](GuestContext& c, int32_t n, uint32_t text) {
    bank[n] = recomp::read_guest_cstr(c, text);
    return 1;
  });
  // List 0 is the missions vector; any other list reports list1_count.
  stand_in(GetMenuListCount, [this](GuestContext&, int32_t l) {
    return l == 0 ? static_cast<int32_t>(missions.size()) : list1_count;
  });
  stand_in(GetMenuListItem, [this](GuestContext& c, int32_t l, int32_t row, uint32_t out) {
    // A row outside the list returns 0 and leaves the output buffer as it was, so a caller that
    // ignores the result would read whatever its stack held.
    if (l != 0 || row < 0 || row >= static_cast<int32_t>(missions.size())) return 0;
    const std::string& text = missions[static_cast<size_t>(row)];
    // There is no limit on the length: a mission text of 400 letters writes 401 bytes, and the
    // caller's buffer must have room for them.
    recomp::copy_to_guest(c, out, text.data(), static_cast<uint32_t>(text.size()));
    c.write8(out + static_cast<uint32_t>(text.size()), 0);
    return 1;
  });
  stand_in(CopyHashMarkedText, [](GuestContext& c, uint32_t text, uint32_t out) {
    std::string s = recomp::read_guest_bytes_until_nul(c, text, 4096);
    // A leading '#' is dropped and at most six characters behind it are kept, so "#abcdefgh Title"
    // gives "abcdef". Text without the mark is copied whole.
    if (!s.empty() && s[0] == '#') s = s.substr(1, 6);
    recomp::copy_to_guest(c, out, s.data(), static_cast<uint32_t>(s.size()));
    c.write8(out + static_cast<uint32_t>(s.size()), 0);
    return 1;
  });

  // Mouse, screens, saves, music.
  stand_in(SetCursorKind, [this](GuestContext&, uint8_t kind) {
    log("cursor kind " + std::to_string(kind));
    return 1;
  });
  stand_in(SetCursorVisible, [this](GuestContext&, int32_t v) { log("cursor visible " + std::to_string(v)); });
  stand_in(SetSaveKind, [this](GuestContext&, int32_t kind) {
    log("save kind " + std::to_string(kind));
    return kind;
  });
  stand_in(RequestScreen, [this](GuestContext&, int32_t code) {
    log("request " + std::to_string(code));
    return code;
  });
  stand_in(SwitchScreen, [this](GuestContext&) {
    log("switch");
    return 1;
  });
  stand_in(GetMusicState, [this](GuestContext&) { return music_state; });
  stand_in(StopMusic, [this](GuestContext&) {
    log("stop music");
    return 1;
  });
  // cd_opens lets a test choose whether the device opens.
  stand_in(OpenCdDevice, [this](GuestContext&) {
    log("open cd");
    return cd_opens;
  });
  stand_in(SelectMusicTrack, [this](GuestContext& c, uint32_t text) {
    log("track " + recomp::read_guest_cstr(c, text));
    return 1;
  });
  stand_in(StartMusic, [this](GuestContext&) {
    log("start music");
    return 1;
  });
  // The range is only logged; the result is random_draw whatever was asked, so a test has to plant
  // a number that fits the range.
  stand_in(RandomReal, [this](GuestContext&, int32_t low, int32_t range) {
    log("random " + std::to_string(low) + " " + std::to_string(range));
    return random_draw;
  });
  stand_in(ResetNetworkChat, [this](GuestContext&) { log("reset chat"); });
  stand_in(SaveOptionsFile, [this](GuestContext&) {
    log("save options");
    return 1;
  });
  stand_in(ResetNetSession, [this](GuestContext&) {
    log("reset session");
    return 1;
  });

  // Players module.
  stand_in(GetGameMode, [this](GuestContext&) { return mode; });
  // The mode is stored as well as logged, so a later GetGameMode in the same click sees the new
  // one.
  stand_in(SetGameMode, [this](GuestContext&, uint8_t m) {
    mode = m;
    log("mode " + std::to_string(m));
    return m;
  });
  stand_in(SetUpPlayers, [this](GuestContext&) { log("set up players"); });
  stand_in(ClearAllRosters, [this](GuestContext&) {
    log("clear rosters");
    return 1;
  });
  // The slot count and the number of active players are plain members. SetPlayerSlotState does not
  // change them.
  stand_in(GetPlayerSlotCount, [this](GuestContext&) { return slots; });
  stand_in(CountActivePlayers, [this](GuestContext&) { return active_players; });
  stand_in(SetPlayerSlotState, [this](GuestContext&, int32_t n, int32_t state) {
    slot_state[n] = state;
    return 1;
  });
  stand_in(GetCurrentPlayer, [](GuestContext&) { return static_cast<uint8_t>(0); });
  stand_in(SelectFirstPlayerInGame, [this](GuestContext&) {
    log("first player");
    return 1;
  });
  // Looking with count first keeps a mere read from adding an entry, which would break the tests
  // that check whether balances is empty. A player without a balance reads as -1.
  stand_in(GetPlayerValue, [this](GuestContext&, int32_t n) { return balances.count(n) ? balances[n] : -1; });
  stand_in(SetPlayerValue, [this](GuestContext&, int32_t n, int32_t v) {
    balances[n] = v;
    return v;
  });
  stand_in(SetPlayerName, [this](GuestContext& c, int32_t n, uint32_t text) {
    // At most 20 bytes are read, so a name without a terminator cannot run on, and one that is a
    // letter too long still shows.
    names[n] = recomp::read_guest_bytes_until_nul(c, text, 20);
    return 1;
  });
  stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
  stand_in(GetSessionValue6, [this](GuestContext&) { return value6; });
  stand_in(SetSessionValue6, [this](GuestContext&, int32_t v) { return value6 = v; });
  stand_in(GetStartSlotValue, [this](GuestContext&) { return static_cast<uint8_t>(slot_value); });
  // The parameter is a byte, so a wider pending value such as 0x103 is stored as 3.
  stand_in(SetStartSlotValue, [this](GuestContext&, uint8_t v) { return static_cast<uint8_t>(slot_value = v); });
  stand_in(GetSessionOption1, [this](GuestContext&) { return option1; });
  stand_in(SetSessionOption1, [this](GuestContext&, int32_t v) { return option1 = v; });
  stand_in(GetSessionOption2, [this](GuestContext&) { return option2; });
  stand_in(SetSessionOption2, [this](GuestContext&, int32_t v) { return option2 = v; });
  // While option 1 is on, option 3 reads as 0, though the stored value is kept and shows again
  // once option 1 is off.
  stand_in(GetSessionOption3IfOff, [this](GuestContext&) { return option1 != 0 ? 0 : option3; });
  stand_in(SetSessionOption3, [this](GuestContext&, int32_t v) { return option3 = v; });
  stand_in(GetNetworkByte, [this](GuestContext&) { return static_cast<uint8_t>(network_byte); });
  stand_in(SetNetworkByte, [this](GuestContext&, uint8_t v) { return static_cast<uint8_t>(network_byte = v); });
  // The routine returns an address, so a mission name planted there is the session's current one.
  stand_in(GetMissionFileName, [](GuestContext&) { return kSessionMissionName; });
  stand_in(ClearMissionFileName, [this](GuestContext& c) {
    // Ending the string at its first byte is enough to make it read as empty; the bytes behind
    // stay.
    c.write8(kSessionMissionName, 0);
    log("clear mission name");
  });
  // 4500, 9 and 2 differ from the pending values the tests plant, so a result shows which source
  // it came from.
  stand_in(GetMissionPlayerSetting, [](GuestContext&, int32_t) { return 4500; });
  stand_in(GetMissionValueA, [](GuestContext&) { return 9; });
  stand_in(GetMissionValueB, [](GuestContext&) { return 2; });
}

// The image data, the page data and the installed routines outlive the fixture. Left as they are,
// they would carry planted addresses and a dangling this into the next test.
PageTest::~PageTest() {
  session_page_data() = SessionPageData{};
  lobby_image_data() = LobbyImageData{};
  for (auto* r : {&ShowLobbyStartPage, &ShowProviderPage, &ShowHostOrJoinPage, &ShowHostNamePage, &ShowPlayerPage,
                  &ShowSessionPage, &ShowSessionSearchPage, &ShowJoinNamePage, &ShowSetupPage,
                  &ShowOneComputerSetupPage, &ShowScrollingTextPage, &RefreshSetupPageTexts, &PrepareCampaignGame,
                  &ApplyChosenMissionDefaults, &SendGameSetupMessage, &BindNetPlayersToGamePlayers})
    r->reset();
  // These need a loop of their own, because they take an argument and so have a different pointer
  // type, and a braced list must hold one type.
  for (auto* r : {&ShowProviderListRows, &ShowSessionListRows, &ShowMissionListRows}) r->reset();
  SetStartNumber.reset();
}

int32_t PageTest::click(int32_t page, int32_t w) {
  // RunLobbyPage receives only the window and the address of the screen code; the page it works on
  // comes from this word. It has to be planted before every call, so clicks in a row do not depend
  // on the page an earlier one asked for.
  plant32(kLobbyPageWord, static_cast<uint32_t>(page));
  return call<recomp::Cdecl, int32_t(int32_t, uint32_t)>(RunLobbyPage.address, w, kScreenCode);
}

bool PageTest::called(const std::string& line) const { return count(line) > 0; }

int PageTest::count(const std::string& line) const {
  // Whole lines are compared, so "page 1" does not count "page 10", and a line with a number must
  // be given in full.
  return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}

std::string PageTest::window_text(int32_t n) { return recomp::read_guest_cstr(ctx, window_field(n) + kWindowText); }

void PageTest::set_window_text(int32_t n, const std::string& text) { plant_cstr(window_field(n) + kWindowText, text); }

// Any value other than 0 counts as open.
bool PageTest::window_open(int32_t n) { return ctx.read32(window_field(n)) != 0; }

}  // namespace game::exe::test
