// The main page: the player's texts, the two windows by the player's
// situation, and the mission's message page or the players' panel.
#include "exe/display/blitter.h"
#include "exe/display/event_messages.h"
#include "exe/net/network_session.h"
#include "exe/scenes/scene_tables.h"
#include "exe/units/units.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kMainName = 0x08500000u;

class MainPage : public PrepPageTest {
 protected:
  MainPage() {
    plant_cstr(kMainName, "Ada");
    plant_cstr(kMissionFileName, "_C_051");
    stand_in(ClearExtraObject, [this](GuestContext&) { return logged("clear extra"); });
    stand_in(RecomputeUnitVisibility, [this](GuestContext&, uint32_t p) { return logged("visibility " + std::to_string(p)); });
    stand_in(CountActivePlayers, [this](GuestContext&) { return active; });
    stand_in(IsMultiSideGame, [this](GuestContext&) { return multi_side; });
    stand_in(CountPlayerUnits, [this](GuestContext&, uint32_t) { return on_map; });
    stand_in(CountRosterUnits, [this](GuestContext&, int32_t) { return in_roster; });
    stand_in(GetLocalGamePlayer, [this](GuestContext&) { return local; });
    stand_in(GetPlayerName, [](GuestContext&, int32_t) { return kMainName; });
    stand_in(GetSessionOption1, [this](GuestContext&) { return option1; });
    stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kPrepBackground; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    // The whole request becomes one line: name, position, size, dim flag and the two key codes as
    // characters, so 0x41 and 0x30 end the line as A0.
    stand_in(OpenMessageFile, [this](GuestContext& c, uint32_t name, int32_t x, int32_t y, int32_t w, int32_t h,
                                     int32_t dim, uint32_t k1, uint32_t k2) {
      return logged("message " + recomp::read_guest_cstr(c, name) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(dim) + " " + char(k1) +
                    char(k2));
    });
    stand_in(DrawEventMessage, [this](GuestContext&, uint32_t, int32_t, int32_t) { return logged("draw message"); });
    stand_in(DismissEventMessage, [this](GuestContext&) { return logged("close message"); });
    stand_in(DrawPlayerPanel, [this](GuestContext&, uint32_t, int32_t, int32_t x, int32_t y) {
      return logged("panel " + std::to_string(x) + " " + std::to_string(y));
    });
  }
  int32_t active = 1, multi_side = 0, on_map = 0, in_roster = 3, local = 1, option1 = 0;
};

// The inputs all differ, so each bank text can be traced to its source: cell count 8 to text 21,
// balance 2500 to text 84, mode 3 to text 90.
TEST_F(MainPage, OpeningSetsTheTextsAndPresses) {
  plant32(kPrepZoneCellCount, 8);
  balance = 2500;
  // Player 1 must be current for the balance to be 2500, and the same number must reach the
  // visibility call.
  player = 1;
  mode = 3;
  EXPECT_EQ(call(OpenPrepMainPage), 1);
  EXPECT_EQ(ctx.read32(kPrepPage), 0u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawPrepMainPage.address);
  // Comparing the whole map also catches a text the page should not have set.
  EXPECT_EQ(bank, (std::map<int32_t, std::string>{{14, "Ada"}, {21, "8"}, {84, "2500"}, {90, "3"}}));
  EXPECT_EQ(calls, (std::vector<std::string>{"script", "clear extra", "visibility 1", "open 3", "open 2", "redraw",
                                             "press"}));
  // When the menu script fails, the opening answers 0 and does none of the later steps.
  script_ok = 0;
  calls.clear();
  EXPECT_EQ(call(OpenPrepMainPage), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"script"});
}

TEST_F(MainPage, WindowsFollowThePlayersSituation) {
  struct Case {
    int32_t active, multi_side, on_map, in_roster;
    uint32_t mode;
    int32_t saved, local;
    uint32_t window2, window3;
  };
  // Window 3 is open in the rows with one active player and one side. Window 2 is shut when there
  // are no units on the map or in the roster, and also in mode 2 when there are roster units only
  // and the saved player is not the local one. Units on the map keep it open even if those two
  // differ, as the fourth row shows.
  const Case cases[] = {
      {1, 0, 0, 3, 2, 0, 0, 1, 1},  // one player, one side
      {2, 0, 0, 3, 3, 0, 0, 1, 0},  // two players
      {1, 1, 0, 3, 3, 0, 0, 1, 0},  // several sides
      {1, 0, 4, 0, 2, 0, 1, 1, 1},  // units on the map
      {1, 0, 0, 0, 3, 0, 0, 0, 1},  // nothing at all
      {1, 0, 0, 0, 2, 0, 0, 0, 1},
      {1, 0, 0, 3, 2, 1, 1, 1, 1},  // mode 2: roster only, saved player is local
      {1, 0, 0, 3, 2, 0, 1, 0, 1},  //   another player
  };
  // The window words are not reset between cases, so the opening must also close what the previous
  // case left open: window 3 is 1 after the first row and has to be 0 after the second.
  for (const Case& c : cases) {
    active = c.active;
    multi_side = c.multi_side;
    on_map = c.on_map;
    in_roster = c.in_roster;
    mode = c.mode;
    local = c.local;
    plant32(kPrepSavedPlayer, static_cast<uint32_t>(c.saved));
    call(OpenPrepMainPage);
    EXPECT_EQ(ctx.read32(window_word(2)), c.window2) << c.active << c.multi_side << c.on_map << c.in_roster << c.mode;
    EXPECT_EQ(ctx.read32(window_word(3)), c.window3) << c.active << c.multi_side << c.on_map << c.in_roster << c.mode;
  }
}

TEST_F(MainPage, DrawsTheMissionsPageOrThePlayersPanel) {
  std::vector<int32_t> clip;
  stand_in(SetClipRectEdges, [&](GuestContext&, int32_t l, int32_t t, int32_t r, int32_t b) { clip = {l, t, r, b}; });
  call(DrawPrepMainPage);
  EXPECT_EQ(clip, (std::vector<int32_t>{0, 0, 640, 480}));
  // The message is opened, drawn and closed within a single redraw, after the backdrop.
  EXPECT_EQ(calls, (std::vector<std::string>{"backdrop 1", "message _C_051 190 107 387 199 1 A0", "draw message",
                                             "close message"}));
  // A second active player swaps the mission's message for the panel.
  active = 2;
  calls.clear();
  call(DrawPrepMainPage);
  EXPECT_EQ(calls, (std::vector<std::string>{"backdrop 1", "panel 190 119"}));
  // With option1 set the message comes back even though two players are still active.
  option1 = 1;
  calls.clear();
  call(DrawPrepMainPage);
  EXPECT_EQ(calls[1], "message _C_051 190 107 387 199 1 A0");
}

}  // namespace
}  // namespace game::exe::test
