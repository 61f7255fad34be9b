#include <string>
#include <vector>

#include "exe/display/display.h"
#include "exe/display/menu_kit.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/process.h"
#include "exe/display/text_windows.h"
#include "exe/players/players.h"
#include "exe/shell/text_banks.h"
#include "session/session_test.h"

namespace game::exe::test {
namespace {

class LobbyBuilders : public LobbyTest {
 protected:
  LobbyBuilders() {
    stand_in(CloseTextWindow, [this](GuestContext&, int32_t n) { log("close " + std::to_string(n)); });
    stand_in(OpenTextWindow, [this](GuestContext&, int32_t n) { log("open " + std::to_string(n)); });
    stand_in(SetTextWindowPosition, [this](GuestContext&, int32_t n, int32_t x, int32_t y) {
      return logged("move " + std::to_string(n) + " " + std::to_string(x) + " " + std::to_string(y));
    });
    stand_in(GetGameVariant, [this](GuestContext&) { return variant; });
    // The call is logged even when draw_ok is 0, so a failed draw still counts as an attempt.
    stand_in(DrawLobbyScreen, [this](GuestContext&) { return logged("draw", draw_ok); });
    stand_in(SelectFirstPlayerInGame, [](GuestContext&) { return 1; });
    stand_in(CountActivePlayers, [](GuestContext&) { return 1; });
    stand_in(GetGameMode, [](GuestContext&) { return 1u; });
    stand_in(SetMenuRedrawCallback, [this](GuestContext&, uint32_t callback) { redraw_callback = callback; });
    stand_in(SetMenuItemFlag, [this](GuestContext&, int32_t n) { return logged("flag " + std::to_string(n)); });
    stand_in(ClearMenuItemFlag, [this](GuestContext&, int32_t n) { return logged("unflag " + std::to_string(n)); });
    // 99 is a marker: a builder that gives up before recording its page leaves it in place.
    set_global(&LobbyImageData::page, 99);
  }
  int32_t variant = 0, draw_ok = 1;
  // Tells a builder that never sets a callback from one that clears it with 0, which is what most
  // pages are expected to do.
  static constexpr uint32_t kNoCallbackSet = 0xdeadbeefu;
  uint32_t redraw_callback = kNoCallbackSet;
};

TEST_F(LobbyBuilders, EachPageSetsItsOwnRedrawCallback) {
  struct Case {
    const char* name;
    PendingRoutine<int32_t()>* builder;
    uint32_t callback;
  };
  const std::vector<Case> cases = {
      {"start", &ShowLobbyStartPage, 0},         {"provider", &ShowProviderPage, 0},
      {"host or join", &ShowHostOrJoinPage, 0},  {"host name", &ShowHostNamePage, 0},
      {"join name", &ShowJoinNamePage, 0},       {"player", &ShowPlayerPage, 0},
      {"session", &ShowSessionPage, 0},          {"search", &ShowSessionSearchPage, 0},
      {"one computer", &ShowOneComputerSetupPage, DebugLogStub.address},
  };
  for (const Case& c : cases) {
    // Without this reset, a builder that sets no callback would pass on the 0 left by the one
    // before it.
    redraw_callback = kNoCallbackSet;
    EXPECT_EQ((*c.builder)(ctx), 1) << c.name;
    EXPECT_EQ(redraw_callback, c.callback) << c.name;
  }
  // The set-up page draws its panel's frame through a callback of its own.
  redraw_callback = kNoCallbackSet;
  EXPECT_EQ(ShowSetupPage(ctx), 1);
  // Two checks are needed: the first shows that a callback was set at all, the second that it was
  // not merely cleared.
  EXPECT_NE(redraw_callback, kNoCallbackSet);
  EXPECT_NE(redraw_callback, 0u);
}

TEST_F(LobbyBuilders, TheStartPageOfTheBaseGameMovesItsWindowsAndTheAddOnKeepsThem) {
  // The mission names, the validity word and the set-up flag all start at the opposite of their
  // expected values, so each reset is visible.
  plant_cstr(kMissionBuffer, "m01");
  plant_cstr(lobby_image_data().mission_name, "m02");
  set_global(&LobbyImageData::setup_valid, 0);
  setup_flag = 1;
  EXPECT_EQ(ShowLobbyStartPage(ctx), 1);
  EXPECT_EQ(global(&LobbyImageData::page), kLobbyStartPage);
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 1);
  EXPECT_EQ(setup_flag, 0u);
  EXPECT_EQ(read_text(kMissionBuffer), "");
  EXPECT_EQ(read_text(lobby_image_data().mission_name), "");
  EXPECT_EQ(bank[4], "Game0e (5.12.98)");
  // Comparing the whole log fixes the order as well as the set of calls: script, closes, moves,
  // then the draw.
  EXPECT_EQ(calls, (std::vector<std::string>{"script 7", "close 1", "close 2", "close 4", "move 3 310 120",
                                             "move 5 340 160", "draw"}));
  // With variant 1 the same builder goes straight from script to draw, with no close or move
  // between them.
  variant = 1;
  calls.clear();
  EXPECT_EQ(ShowLobbyStartPage(ctx), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"script 7", "draw"}));
}

TEST_F(LobbyBuilders, ALobbyLaunchHandsOverToTheClosingPageAndTouchesNothingElse) {
  lobby_launched = 1;
  plant_cstr(kMissionBuffer, "m01");
  set_global(&LobbyImageData::setup_valid, 0);
  lobby_text(&LobbyImageData::closing_picture, "closing");
  lobby_text(&LobbyImageData::closing_music_track, "closing");
  stand_in(GetMusicState, [](GuestContext&) { return 0; });
  stand_in(OpenCdDevice, [](GuestContext&) { return 0; });
  EXPECT_EQ(ShowLobbyStartPage(ctx), 1);
  EXPECT_EQ(global(&LobbyImageData::enter_closing), 1);
  EXPECT_EQ(global(&LobbyImageData::page), kLobbyClosingPage);
  // An ordinary start page sets this word to 1 and empties the mission buffer. Finding both
  // unchanged shows that the hand-over skips those resets.
  EXPECT_EQ(global(&LobbyImageData::setup_valid), 0);
  EXPECT_EQ(read_text(kMissionBuffer), "m01");
  EXPECT_EQ(count("close 1"), 1) << "the lobby-launched closing page closes window 1";
}

TEST_F(LobbyBuilders, TheSetupPageOpensWindow21OnlyWithAMissionAndAlwaysClosesWindow22) {
  for (const char* mission : {"", "m01"}) {
    calls.clear();
    plant_cstr(kMissionBuffer, mission);
    EXPECT_EQ(ShowSetupPage(ctx), 1);
    EXPECT_EQ(global(&LobbyImageData::page), kLobbySetupPage);
    // The first character picks the expected entry: an empty name expects "close 21", while "m01"
    // expects "open 21".
    EXPECT_EQ(count(*mission ? "open 21" : "close 21"), 1) << mission;
    EXPECT_EQ(count("close 22"), 1);
  }
}

TEST_F(LobbyBuilders, EachPageRunsItsScriptWithItsSelectorAndRecordsItsPage) {
  struct Case {
    const char* name;
    PendingRoutine<int32_t()>* builder;
    int32_t selector, page;
  };
  // The host name and join name pages share selector 2, so only the recorded page, 3 or 7, tells
  // them apart.
  const std::vector<Case> cases = {
      {"start", &ShowLobbyStartPage, 7, kLobbyStartPage},  {"provider", &ShowProviderPage, 0, 1},
      {"host or join", &ShowHostOrJoinPage, 1, 2},         {"host name", &ShowHostNamePage, 2, 3},
      {"player", &ShowPlayerPage, 3, kLobbyPlayerPage},    {"session", &ShowSessionPage, 5, kLobbySessionPage},
      {"search", &ShowSessionSearchPage, 6, 6},            {"join name", &ShowJoinNamePage, 2, 7},
      {"set-up", &ShowSetupPage, 10, kLobbySetupPage},     {"one computer", &ShowOneComputerSetupPage, 12, 12},
  };
  for (const Case& c : cases) {
    calls.clear();
    // Planted for each case so that a page recorded by the previous builder cannot satisfy the
    // check.
    set_global(&LobbyImageData::page, 99);
    EXPECT_EQ((*c.builder)(ctx), 1) << c.name;
    EXPECT_EQ(count("script " + std::to_string(c.selector)), 1) << c.name;
    EXPECT_EQ(count("draw"), 1) << c.name;
    EXPECT_EQ(global(&LobbyImageData::page), c.page) << c.name;
  }
}

TEST_F(LobbyBuilders, TheOneComputerPageClosesTheNetworkWindowsAndSwapsItsFlags) {
  EXPECT_EQ(ShowOneComputerSetupPage(ctx), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"script 12", "close 1", "close 2", "close 3", "close 8", "flag 6",
                                             "unflag 5", "draw"}));
}

TEST_F(LobbyBuilders, AFailedScriptOrDrawLeavesThePageAsItWas) {
  script_ok = 0;
  EXPECT_EQ(ShowHostOrJoinPage(ctx), 0);
  EXPECT_EQ(ShowPlayerPage(ctx), 0);
  EXPECT_EQ(ShowProviderPage(ctx), 0);
  EXPECT_EQ(ShowSessionPage(ctx), 0);
  EXPECT_EQ(ShowHostNamePage(ctx), 0);
  EXPECT_EQ(ShowSessionSearchPage(ctx), 0);
  EXPECT_EQ(global(&LobbyImageData::page), 99);
  // The log has not been cleared, so this one count covers all six failed builders above.
  EXPECT_EQ(count("draw"), 0);
  EXPECT_EQ(ShowOneComputerSetupPage(ctx), 0);
  EXPECT_EQ(count("close 1"), 0);
  EXPECT_EQ(ShowLobbyStartPage(ctx), 0);
  EXPECT_EQ(count("draw"), 0);
  EXPECT_EQ(count("close 1"), 0);
  // Planted again so that the next check sees the set-up page's own write.
  set_global(&LobbyImageData::page, 99);
  EXPECT_EQ(ShowSetupPage(ctx), 0);
  EXPECT_EQ(global(&LobbyImageData::page), kLobbySetupPage) << "the set-up page records its page first";

  script_ok = 1;
  draw_ok = 0;
  set_global(&LobbyImageData::page, 99);
  EXPECT_EQ(ShowProviderPage(ctx), 0);
  EXPECT_EQ(global(&LobbyImageData::page), 99);
  // Unlike the provider page, the search page ignores the failed draw: it returns 1 and records
  // page 6.
  EXPECT_EQ(ShowSessionSearchPage(ctx), 1);
  EXPECT_EQ(global(&LobbyImageData::page), 6);
}

TEST_F(LobbyBuilders, TheNamePagesStartFromTheRememberedPlayerName) {
  plant_cstr(kOptionsName, "Remembered");
  EXPECT_EQ(ShowHostNamePage(ctx), 1);
  EXPECT_EQ(read_text(kWindowTexts), "Remembered");
  EXPECT_EQ(global(&LobbyImageData::page), 3);
  EXPECT_EQ(ShowJoinNamePage(ctx), 1);
  EXPECT_EQ(global(&LobbyImageData::page), 7);
  // The log is not cleared between the two runs, so its first entry comes from the host name page.
  EXPECT_EQ(calls.front(), "script 2");

  // A name that fills the options record's 64 bytes, without a terminator,
  // stops at the window's field and leaves the next window's text alone.
  plant_cstr(kOptionsName, std::string(kOptionsNameSize, 'x') + "spill");
  // A known text in the next window's field, which an overlong copy would overwrite.
  plant_cstr(kWindowTexts + kWindowTextSize, "One");
  EXPECT_EQ(ShowHostNamePage(ctx), 1);
  // One character less than the field size, because the terminator takes the last byte.
  EXPECT_EQ(read_text(kWindowTexts), std::string(kWindowTextSize - 1, 'x'));
  EXPECT_EQ(read_text(kWindowTexts + kWindowTextSize), "One");
}

TEST_F(LobbyBuilders, ALobbyLaunchedClientTitlesThePlayerPageWithTheFirstPlayersName) {
  open_session();
  plant32(kNetRole, kNetRoleJoined);
  join(0, 0x100, "Hostess");
  // Every slot first gets 99, then slot 0 alone is tied to game player 0, in both directions.
  for (uint32_t s = 0; s < 4; ++s) plant32(kGamePlayerOfSlot + 4 * s, 99);
  plant32(kGamePlayerOfSlot, 0);
  plant32(kSlotOfGamePlayer, 0);
  plant_cstr(kSessionRecord + kSessionRecordName, "Stored");
  role = kNetRoleJoined;
  EXPECT_EQ(ShowPlayerPage(ctx), 1);
  EXPECT_EQ(bank[41], "Stored");
  EXPECT_EQ(read_text(kSessionRecord + kSessionRecordName), "Stored");
  lobby_launched = 1;
  // Qualified because the fixture's own call log hides the network fixture's counters of the same
  // name. Taken after the first run, so the later check counts only the second.
  const int enumerations = NetTest::calls["EnumPlayers"];
  EXPECT_EQ(ShowPlayerPage(ctx), 1);
  EXPECT_EQ(bank[41], "Hostess");
  EXPECT_EQ(read_text(kSessionRecord + kSessionRecordName), "Hostess") << "the session takes the title too";
  EXPECT_EQ(NetTest::calls["EnumPlayers"], enumerations + 1) << "the page shows the session's players as they are";
  EXPECT_EQ(global(&LobbyImageData::page), kLobbyPlayerPage);
}

}  // namespace
}  // namespace game::exe::test
