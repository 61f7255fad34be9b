/*
 * Checks the start page and the closing page by comparing whole call logs. On the start page the
 * game mode has to be set before players and rosters are reset and the next page is built; on the
 * closing page the music calls have to keep their order.
 */
#include <string>
#include <vector>

#include "session/page_test.h"

namespace game::exe::test {
namespace {

using StartPages = PageTest;

TEST_F(StartPages, TheKindsOfGameSetTheModeBeforeTheirPage) {
  EXPECT_EQ(click(kStartPage, 1), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"mode 2", "set up players", "clear rosters", "reset session", "page 1"}));
  calls.clear();
  EXPECT_EQ(click(kStartPage, 2), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"mode 3", "set up players", "clear rosters", "page 12"}));
  calls.clear();
  EXPECT_EQ(click(kStartPage, 0), 1);
  // The campaign builds no page; it writes screen code 16 and returns 1.
  EXPECT_EQ(calls, (std::vector<std::string>{"campaign"}));
  EXPECT_EQ(screen_code(), 16);
}

TEST_F(StartPages, TheClosingPageQuitsOrRestartsTheMenuMusic) {
  EXPECT_EQ(click(kClosingPage, 0), 1);
  EXPECT_EQ(screen_code(), 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop music"}));

  struct Case {
    int32_t state, opens;
    std::vector<std::string> expected;
  };
  // Music in state 1 or 2 is stopped first, in state 0 there is nothing to stop. If the CD device
  // does not open, no track is chosen or started, but the start page is still shown.
  const std::vector<Case> cases = {
      {1, 1, {"stop music", "open cd", "track 2 3 4", "start music", "page 0"}},
      {2, 1, {"stop music", "open cd", "track 2 3 4", "start music", "page 0"}},
      {0, 1, {"open cd", "track 2 3 4", "start music", "page 0"}},
      {1, 0, {"stop music", "open cd", "page 0"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    music_state = c.state;
    cd_opens = c.opens;
    plant32(kScreenCode, static_cast<uint32_t>(kUntouchedCode));
    // Both buttons return 1, so the untouched screen code is what tells the restart from quitting.
    EXPECT_EQ(click(kClosingPage, 1), 1);
    EXPECT_EQ(calls, c.expected) << c.state << " " << c.opens;
    EXPECT_EQ(screen_code(), kUntouchedCode);
  }
}

}  // namespace
}  // namespace game::exe::test
