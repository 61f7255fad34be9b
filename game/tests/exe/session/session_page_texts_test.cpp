/*
 * Checks what the player page and the set-up page leave on the screen after a refresh. The fixture
 * replaces the window, menu and text bank routines with ones that record into sets, maps and a
 * call log; a test plants players, options and a mission name, refreshes a page and compares the
 * records. These records last from one refresh to the next, so tests clear or seed them when a
 * result must come from one refresh alone. Each test starts as the host of an open session.
 */
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exe/display/menu_kit.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission.h"
#include "exe/net/net_internal.h"
#include "exe/players/players.h"
#include "exe/shell/text_banks.h"
#include "session/session_test.h"

namespace game::exe::test {
namespace {

// The player page and the set-up page, with the windows and items they leave.
class LobbyPageTexts : public LobbyTest {
 protected:
  LobbyPageTexts() {
    stand_in(CloseTextWindow, [this](GuestContext&, int32_t n) { open.erase(n); });
    stand_in(OpenTextWindow, [this](GuestContext&, int32_t n) { open.insert(n); });
    // Positions go to the call log, so they are checked by counting exact lines such as "move 4 -1
    // 208".
    stand_in(SetTextWindowPosition, [this](GuestContext&, int32_t n, int32_t x, int32_t y) {
      return logged("move " + std::to_string(n) + " " + std::to_string(x) + " " + std::to_string(y));
    });
    stand_in(SetMenuItemFlag, [this](GuestContext&, int32_t n) {
      flags.insert(n);
      return 1;
    });
    stand_in(ClearMenuItemFlag, [this](GuestContext&, int32_t n) {
      flags.erase(n);
      return 1;
    });
    stand_in(SetMenuItemValue, [this](GuestContext&, int32_t n, int32_t v) {
      values[n] = v;
      return 1;
    });
    // Text n reads "T" and its number, so an expected " - T202" names the bank text that was used.
    // Each number has its own 64 bytes, so fetching a second text does not overwrite the first.
    stand_in(GetBankText, [this](GuestContext& c, int32_t n) {
      const uint32_t at = kBankTexts + 64u * static_cast<uint32_t>(n);
      c.write8(at, 0);
      const std::string t = "T" + std::to_string(n);
      recomp::copy_to_guest(c, at, t.data(), static_cast<uint32_t>(t.size()));
      c.write8(at + static_cast<uint32_t>(t.size()), 0);
      return at;
    });
    stand_in(CountActivePlayers, [this](GuestContext&) { return active; });
    stand_in(GetGameMode, [this](GuestContext&) { return mode; });
    stand_in(SelectFirstPlayerInGame, [](GuestContext&) { return 1; });
    // The log keeps the item and the first two colours; the last two are dropped.
    stand_in(RecolourMenuItem, [this](GuestContext&, int32_t n, uint32_t a, uint32_t b, uint32_t, uint32_t) {
      return logged("recolour " + std::to_string(n) + " " + std::to_string(a) + " " + std::to_string(b));
    });
    open_session();
    // The role is kept twice, in guest memory and in the fixture's member. Tests change both
    // together, or the page could see two different roles.
    plant32(kNetRole, kNetRoleHost);
    role = kNetRoleHost;
    plant32(kLocalNetSlot, 0);
  }
  std::string window(int32_t n) { return read_text(kWindowTexts + 64u * static_cast<uint32_t>(n), 64); }
  // Puts a player in a slot with the id 0x100 + slot and the name "P" + slot, so slot 1 has id
  // 0x101 and is shown as "2. P1". The version number and text are planted separately because the
  // page looks at both.
  void player(int32_t slot, int32_t version, const std::string& text) {
    join(slot, 0x100u + static_cast<uint32_t>(slot), "P" + std::to_string(slot));
    plant32(record(slot) + kNetPlayerVersionNumber, static_cast<uint32_t>(version));
    plant_cstr(record(slot) + kNetPlayerVersionText, text);
  }

  std::set<int32_t> open, flags;
  std::map<int32_t, int32_t> values;
  // One active player in mode 1 is the starting point; the set-up tests change both to bring
  // controls to life.
  int32_t active = 1;
  uint32_t mode = 1;
};

TEST_F(LobbyPageTexts, AHostWithTwoPlayersAValidSetupAndEqualVersionsMayStart) {
  player(0, 150, "v0");
  player(1, 150, "1.50d");
  plant_cstr(kMissionBuffer, "m01");
  set_global(&LobbyImageData::setup_valid, 1);
  plant32(kNetPlayerCount, 2);
  // Set beforehand so that a note would have a reason to appear. The title is the bare "m01"
  // because the refresh finds equal versions and clears the flag.
  setup_flag = 1;
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(bank[42], "1. P0") << "the default version text is not shown";
  EXPECT_EQ(bank[43], "2. P1 [1.50d]");
  EXPECT_EQ(bank[44], "");
  EXPECT_TRUE(open.count(11));
  EXPECT_FALSE(open.count(10));
  EXPECT_TRUE(open.count(1));
  EXPECT_EQ(bank[57], "m01") << "no note: the version check cleared word F";
  EXPECT_EQ(count("move 4 -1 208"), 1);
  EXPECT_EQ(bank[59], "6");
  EXPECT_EQ(bank[156], "254");
  EXPECT_EQ(bank[159], "129");
  EXPECT_EQ(values[25], 159);
  EXPECT_EQ(values[14], 153);
  EXPECT_EQ(values[22], 39);
  // A version text without a version number is not shown either.
  player(2, 0, "1.50d");
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(bank[44], "3. P2");
}

// Walks one fixture through four states without a reset: a host alone, a host with a player of
// another version, a joined player, and no network role. With the mission name empty, the title
// shows just the separator and the note.
TEST_F(LobbyPageTexts, AHostAloneOrAClientShowsItsWindowsAndNotes) {
  player(0, 150, "v0");
  plant32(kNetPlayerCount, 1);
  plant_cstr(kMissionBuffer, "m01");
  RefreshPlayerPageTexts(ctx);
  EXPECT_FALSE(open.count(11));
  EXPECT_TRUE(open.count(10));

  player(1, 149, "1.49");
  plant32(kNetPlayerCount, 2);
  plant_cstr(kMissionBuffer, "");
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(bank[57], " - T202") << "versions differ";
  EXPECT_TRUE(open.count(10));

  role = kNetRoleJoined;
  plant32(kNetRole, kNetRoleJoined);
  set_global(&LobbyImageData::setup_valid, 0);
  // The windows are opened first because a refresh that closed nothing would otherwise pass.
  open = {1, 2, 3, 6, 11};
  RefreshPlayerPageTexts(ctx);
  for (int32_t w : {1, 2, 3, 6, 11}) EXPECT_FALSE(open.count(w)) << w;
  EXPECT_TRUE(open.count(10));
  EXPECT_EQ(bank[57], " - T200");

  role = kNetRoleNone;
  plant32(kNetRole, kNetRoleNone);
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(bank[57], " - ") << "the separator stands alone outside a network game";
  EXPECT_EQ(count("move 4 -1 178"), 1);
}

TEST_F(LobbyPageTexts, EveryLineIsClearedAndTheFirstThreePlayerWindowsClosedBeforeTheyAreShown) {
  for (int32_t n = 42; n <= 45; ++n) bank[n] = "old";
  role = kNetRoleNone;
  plant32(kNetRole, kNetRoleNone);
  // Windows 0 and 4 stand on either side of the three to be closed and show that the loop does not
  // reach beyond them.
  open = {0, 1, 2, 3, 4};
  EXPECT_EQ(RefreshPlayerPageTexts(ctx), 1);
  for (int32_t n = 42; n <= 45; ++n) EXPECT_EQ(bank[n], "") << n;
  EXPECT_EQ(open.count(0), 1u);
  EXPECT_EQ(open.count(4), 1u);
  for (int32_t w : {1, 2, 3}) EXPECT_EQ(open.count(w), 0u) << w;
}

// The first case meets all three conditions, and each later one breaks a single condition. Too few
// players or an invalid set-up opens window 10 instead of 11; a missing mission opens neither.
TEST_F(LobbyPageTexts, TheStartWindowNeedsTwoPlayersAChosenMissionAndAValidSetup) {
  player(0, 150, "v0");
  player(1, 150, "v1");
  plant32(kVersionNumber, 150);
  struct Case {
    int32_t players;
    const char* mission;
    int32_t valid;
    bool start_open, wait_open;
  };
  for (const Case& c : {Case{2, "m01", 1, true, false}, Case{1, "m01", 1, false, true},
                        Case{2, "", 1, false, false}, Case{2, "m01", 0, false, true}}) {
    plant32(kNetPlayerCount, static_cast<uint32_t>(c.players));
    plant_cstr(kMissionBuffer, c.mission);
    set_global(&LobbyImageData::setup_valid, c.valid);
    // Without this, a window opened by the case before would still count as open.
    open.clear();
    RefreshPlayerPageTexts(ctx);
    EXPECT_EQ(open.count(11) == 1, c.start_open) << c.players << " '" << c.mission << "' " << c.valid;
    EXPECT_EQ(open.count(10) == 1, c.wait_open) << c.players << " '" << c.mission << "' " << c.valid;
  }
}

TEST_F(LobbyPageTexts, ThePlayersOfTheGamesOwnSessionNeedNoEnumeration) {
  player(0, 150, "v0");
  player(1, 150, "v1");
  const uint32_t guid[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
  // The four GUID words stand between two different values. A comparison that started a word early
  // or took in a fifth word would see another GUID.
  plant32(kApplicationGuid - 4, 0x55555555u);
  for (uint32_t i = 0; i < 4; ++i) plant32(kApplicationGuid + 4 * i, guid[i]);
  plant32(kApplicationGuid + 16, 0x66666666u);
  // The qualified name is needed because LobbyTest has its own calls, a list of log lines, which
  // hides the counters of NetTest. The count is taken before the refresh, as enumerations made
  // earlier do not matter here.
  const int enumerations = NetTest::calls["EnumPlayers"];
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(NetTest::calls["EnumPlayers"], enumerations);
}

TEST_F(LobbyPageTexts, AJoinedGameWithAValidSetupNotesAnotherVersionsMessage) {
  player(0, 150, "v0");
  role = kNetRoleJoined;
  plant32(kNetRole, kNetRoleJoined);
  set_global(&LobbyImageData::setup_valid, 1);
  plant_cstr(kMissionBuffer, "");
  setup_flag = 1;
  // Removing the entry lets the test tell a title that was not written from one written as empty.
  bank.erase(57);
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(bank[57], " - T203");
  EXPECT_EQ(count("recolour 12 6 7"), 1);
  setup_flag = 0;
  // The colour lines add up in the log, so the second half has to start from an empty one for its
  // counts of 0 and 1 to hold.
  calls.clear();
  bank.erase(57);
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(bank.count(57), 0u) << "no mission and no note: no title";
  EXPECT_EQ(count("recolour 12 6 7"), 0);
  EXPECT_EQ(count("recolour 12 1 3"), 1);
}

// Item 14 follows option 2, and item 22 shows 157 or 39 by option 1. Item 23 follows option 3
// while option 1 is off and stays on when option 1 is on. The side items 18 to 21 are live just in
// the first case, where options 1 and 2 are both off.
TEST_F(LobbyPageTexts, TheOptionsSwitchTheSharedItemsAndTheFourSideItems) {
  constexpr int32_t kSwitchOn = 153, kSwitchOff = 154;  // the items' texts
  struct Case {
    int32_t option1, option2, option3;
    int32_t item14, item22, item23;
    bool sides_live;
  };
  for (const Case& c : {Case{0, 0, 1, kSwitchOff, 157, kSwitchOn, true}, Case{0, 1, 0, kSwitchOn, 157, kSwitchOff, false},
                        Case{0, 1, 1, kSwitchOn, 157, kSwitchOn, false}, Case{1, 1, 0, kSwitchOn, 39, kSwitchOn, false},
                        Case{1, 0, 0, kSwitchOff, 39, kSwitchOn, false}}) {
    stand_in(GetSessionOption1, [c](GuestContext&) { return c.option1; });
    stand_in(GetSessionOption2, [c](GuestContext&) { return c.option2; });
    stand_in(GetSessionOption3IfOff, [c](GuestContext&) { return c.option3; });
    // The side items start in the opposite state, so each case passes only if the refresh really
    // changes them.
    flags = c.sides_live ? std::set<int32_t>{} : std::set<int32_t>{18, 19, 20, 21};
    values.clear();
    RefreshPlayerPageTexts(ctx);
    EXPECT_EQ(values[14], c.item14) << c.option1 << c.option2 << c.option3;
    EXPECT_EQ(values[22], c.item22) << c.option1 << c.option2 << c.option3;
    EXPECT_EQ(values[23], c.item23) << c.option1 << c.option2 << c.option3;
    for (int32_t i = 18; i <= 21; ++i) EXPECT_EQ(flags.count(i) == 1, c.sides_live) << i;
  }
}

// "1. " and 108 of the 255 letters make 111 characters, and the nul fills the 112 bytes. The
// version note of 8 characters is added after the cut, so a long name cannot push it out: 119
// characters in all.
TEST_F(LobbyPageTexts, ALongPlayerNameIsCutToItsLine) {
  join(0, 0x100, std::string(255, 'n'));
  plant32(record(0) + kNetPlayerVersionNumber, 3);
  plant_cstr(record(0) + kNetPlayerVersionText, "1.50f");
  RefreshPlayerPageTexts(ctx);
  EXPECT_EQ(bank[42].size(), 111u + 8u) << "the label is cut to its 112 bytes, the note follows";
  EXPECT_EQ(bank[42].substr(111), " [1.50f]");
  EXPECT_EQ(bank[42].substr(0, 3), "1. ");
}

// The pending numbers all differ, so a value shown in the wrong window would be noticed. Window 18
// shows option 1, T139 when off and T140 when on.
TEST_F(LobbyPageTexts, TheSetupPageShowsThePendingValuesAndItsLiveControls) {
  set_global(&LobbyImageData::pending_balance, -250);
  set_global(&LobbyImageData::pending_session_value6, 4);
  set_global(&LobbyImageData::pending_start_slot, 2);
  set_global(&LobbyImageData::pending_network_byte, 9);
  set_global(&LobbyImageData::pending_option2, 1);
  set_global(&LobbyImageData::pending_option3, 0);
  set_global(&LobbyImageData::pending_option1, 0);
  EXPECT_EQ(RefreshSetupPageTexts(ctx), 1);
  EXPECT_EQ(window(12), "-250");
  EXPECT_EQ(window(13), "4");
  EXPECT_EQ(window(14), "T130");
  EXPECT_EQ(window(15), "2");
  EXPECT_EQ(window(16), "T139");
  EXPECT_EQ(window(17), "9");
  EXPECT_EQ(window(18), "T139");
  EXPECT_TRUE(flags.empty()) << "one player outside a network game: every control dead";
  EXPECT_TRUE(open.empty());
  EXPECT_EQ(count("mission check"), 0);

  // Each control pairs a menu item with a text window; the page script may
  // have left any of them live.
  const std::map<int32_t, int32_t> window_of = {{3, 12}, {8, 16}, {4, 13}, {7, 15}, {9, 17}, {6, 14}, {5, 18}};
  // Turns a set of items into the set of their windows. An item without a pair makes at() throw
  // instead of being passed over.
  auto windows = [&](const std::set<int32_t>& items) {
    std::set<int32_t> out;
    for (int32_t item : items) out.insert(window_of.at(item));
    return out;
  };
  const std::set<int32_t> all = {3, 4, 5, 6, 7, 8, 9};
  struct Case {
    int32_t players;
    uint32_t mode;
    int32_t option1, option2;
    std::set<int32_t> before, live;
  };
  // Two players, or one in mode 2, bring the controls to life. Option 2 takes away items 4 and 7,
  // mode 4 takes away 8 or, with option 1 on, 9. The first four cases start with everything dead
  // and the last three with everything live, so both switching on and switching off are seen.
  for (const Case& c : {Case{2, 1, 0, 0, {}, {3, 8, 4, 7, 5}}, Case{2, 1, 0, 1, {}, {3, 8, 5}},
                        Case{1, 2, 0, 0, {}, {3, 8, 4, 7, 5}}, Case{2, 4, 0, 0, {}, {3, 4, 7, 5}},
                        Case{2, 1, 1, 0, all, {5, 6, 9}}, Case{2, 4, 1, 0, all, {5, 6}}, Case{1, 3, 0, 0, all, {}}}) {
    flags = c.before;
    open = windows(c.before);
    active = c.players;
    mode = c.mode;
    set_global(&LobbyImageData::pending_option1, c.option1);
    set_global(&LobbyImageData::pending_option2, c.option2);
    RefreshSetupPageTexts(ctx);
    EXPECT_EQ(flags, c.live) << c.players << " players, mode " << c.mode << ", option 1 " << c.option1;
    // An item and its window must change together; a live item over a closed window, or the
    // reverse, fails here.
    EXPECT_EQ(open, windows(c.live)) << c.players << " players, mode " << c.mode << ", option 1 " << c.option1;
    EXPECT_EQ(window(18), c.option1 != 0 ? "T140" : "T139");
  }
}

// Reading the record and taking its start values are separate steps: a chosen mission is read in
// each case, but its values are applied for exactly one player outside mode 2.
TEST_F(LobbyPageTexts, AChosenMissionGivesOnePlayerOutsideModeTwoItsStartValues) {
  stand_in(ReadMissionRecord, [this](GuestContext&, uint32_t path) { return logged("read " + read_text(path)); });
  stand_in(GetPlayerSlotCount, [](GuestContext&) { return 2u; });
  stand_in(GetMissionPlayerSetting, [](GuestContext&, int32_t p) { return 1000 + p; });
  stand_in(GetMissionValueA, [](GuestContext&) { return 44; });
  // The value is wider than a byte on purpose: 0x1203 must arrive as start slot 3, with the high
  // byte dropped.
  stand_in(GetMissionValueB, [](GuestContext&) { return 0x1203; });
  set_global(&LobbyImageData::pending_balance, 70);
  plant_cstr(kMissionBuffer, "");
  RefreshSetupPageTexts(ctx);
  EXPECT_TRUE(calls.empty()) << "no mission chosen: nothing read, no start value changed";
  EXPECT_EQ(window(12), "70");

  plant_cstr(kMissionBuffer, "m03.mis");
  RefreshSetupPageTexts(ctx);
  // The whole log is compared, so the order counts too: the record is read before its values are
  // used, and the slot count of 2 gives balances for players 0 and 1 and no more.
  EXPECT_EQ(calls, (std::vector<std::string>{"read m03.mis", "balance 0 1000", "balance 1 1001", "start slot 3",
                                             "value6 44"}));
  EXPECT_EQ(window(12), "70") << "the windows show the pending values, not the mission's";
  // Two players, mode 2 and no active player each stop the start values, so the condition is one
  // player exactly and not at most one.
  for (auto [players, game_mode] : std::vector<std::pair<int32_t, uint32_t>>{{2, 1}, {1, 2}, {0, 1}}) {
    calls.clear();
    active = players;
    mode = game_mode;
    RefreshSetupPageTexts(ctx);
    EXPECT_EQ(calls, std::vector<std::string>{"read m03.mis"}) << players << " players, mode " << game_mode;
  }
}

}  // namespace
}  // namespace game::exe::test
