/*
 * Drives one click at a time through click(page, window) and checks the page built next, the
 * screen code left in memory and the value returned. Two tests run tables on a single fixture, so
 * what an earlier row recorded or planted has to be cleared before the next click. The remaining
 * tests look closer at edit lines, switch texts and the display calls around a session search.
 * Some checks keep just the "page" lines of the call log, others compare the whole log, in order.
 */
#include <functional>
#include <string>
#include <vector>

#include "exe/display/line_editor.h"
#include "session/page_test.h"

namespace game::exe::test {
namespace {

using PageDispatch = PageTest;

// The pages the click built, in order.
std::vector<std::string> pages_shown(const std::vector<std::string>& calls) {
  std::vector<std::string> shown;
  // rfind with position 0 can match only at the start of the line, so "page 12" is kept while
  // "draw" or "request 11" is dropped.
  for (const std::string& c : calls)
    if (c.rfind("page ", 0) == 0) shown.push_back(c);
  return shown;
}

TEST_F(PageDispatch, EveryTransitionOfTheScreen) {
  using Setup = std::function<void()>;
  const Setup nothing = [] {};
  // Listing alone is not enough: the fixture starts every row of the table at kNoProvider, and a
  // click on such a row does nothing. Planting 0 makes row 0 point at the first listed provider.
  const Setup one_provider = [this] {
    providers = {"modem"};
    ListServiceProviders(ctx);
    plant32(kRowTable, 0);
  };
  // The session object must be open before EnumNetSessions can fill the list that the click on
  // page 5 picks from.
  const Setup one_session = [this] {
    open_session();
    sessions = {{"their game", 1, 4, 7}};
    EnumNetSessions(ctx);
  };
  // shown holds the pages in build order, code the screen code after the click, and result the
  // value click returns.
  struct Case {
    int32_t page, window;
    Setup setup;
    std::vector<std::string> shown;
    int32_t code, result;
  };
  // The code and the result are separate answers. Page 0 window 0 returns 1 and writes 16, while
  // page 0 window 5 also returns 1 but leaves the code untouched. One click can build two pages:
  // on page 6 window 0, a found session gives "page 6" and then "page 5". The setups that start
  // from a shared one add a failing answer after it, so the list is already filled when the click
  // meets the failure.
  const std::vector<Case> cases = {
      {13, 0, nothing, {"page 0"}, kUntouchedCode, 0},
      {15, 0, nothing, {}, 3, 1},
      {15, 1, nothing, {"page 0"}, kUntouchedCode, 1},
      {0, 0, nothing, {}, 16, 1},
      {0, 1, nothing, {"page 1"}, kUntouchedCode, 0},
      {0, 2, nothing, {"page 12"}, kUntouchedCode, 0},
      {0, 3, nothing, {}, kUntouchedCode, 0},
      {0, 4, nothing, {}, kUntouchedCode, 0},
      {0, 5, nothing, {"page 15"}, kUntouchedCode, 1},
      {1, 0, one_provider, {"page 2"}, kUntouchedCode, 0},
      {1, 0, [&] { one_provider(); answers["DirectPlayCreate"] = {kDpErrGeneric}; }, {}, kUntouchedCode, 0},
      {2, 0, nothing, {"page 3"}, kUntouchedCode, 0},
      {2, 1, one_session, {"page 5"}, kUntouchedCode, 0},
      {2, 1, nothing, {"page 0"}, kUntouchedCode, 0},
      {2, 2, nothing, {"page 0"}, kUntouchedCode, 0},
      {3, 1, [this] { open_session(); }, {"page 10"}, kUntouchedCode, 0},
      {3, 1, [this] { answers["Open"] = {kDpErrGeneric}; open_session(); }, {"page 0"}, kUntouchedCode, 0},
      {3, 2, nothing, {"page 0"}, kUntouchedCode, 0},
      {7, 1, [this] { open_session(); }, {"page 4"}, kUntouchedCode, 0},
      {7, 1, nothing, {"page 0"}, kUntouchedCode, 0},
      {7, 2, nothing, {"page 0"}, kUntouchedCode, 0},
      {5, 0, one_session, {"page 7"}, kUntouchedCode, 0},
      {5, 0, [&] { one_session(); answers["Open"] = {kDpErrGeneric}; }, {"page 0"}, kUntouchedCode, 0},
      {6, 0, nothing, {"page 6"}, kUntouchedCode, 0},
      {6, 0, [this] { open_session(); sessions = {{"late", 1, 4, 3}}; }, {"page 6", "page 5"}, kUntouchedCode, 0},
      {6, 1, nothing, {"page 2"}, kUntouchedCode, 0},
      {10, kSetupStartWindow, [this] { mode = 2; }, {"page 4"}, kUntouchedCode, 0},
      {10, kSetupStartWindow, [this] { mode = 3; }, {}, 16, 1},
      {10, kSetupBackWindow, [this] { mode = 2; }, {"page 4"}, kUntouchedCode, 0},
      {10, kSetupBackWindow, [this] { mode = 4; }, {"page 0"}, kUntouchedCode, 0},
      {4, 6, nothing, {"page 10"}, kUntouchedCode, 0},
      {4, 11, nothing, {}, 16, 1},
      {4, kPlayerLeaveWindow, nothing, {"page 0"}, kUntouchedCode, 0},
      {12, kContinueWindow, nothing, {"page 10"}, kUntouchedCode, 1},
      {12, kOneComputerLoadWindow, nothing, {}, kUntouchedCode, 0},
      {12, kOneComputerBackWindow, nothing, {"page 0"}, kUntouchedCode, 0},
  };
  // All of this has to happen before setup, which refills some of it. A failure answer or an open
  // session left by one row would otherwise decide the next row. The game mode is not reset, so a
  // row that depends on it must set it, as the page 10 rows do.
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " window " + std::to_string(c.window));
    calls.clear();
    answers.clear();
    sessions.clear();
    providers.clear();
    plant32(kSession, 0);
    plant32(kSessionCount, 0);
    plant32(kScreenCode, static_cast<uint32_t>(kUntouchedCode));
    c.setup();
    EXPECT_EQ(click(c.page, c.window), c.result);
    EXPECT_EQ(pages_shown(calls), c.shown);
    EXPECT_EQ(screen_code(), c.code);
  }
}

// The whole log is compared here, because the order matters: the save kind is set before screen 11
// is requested, and the switch comes last. The three ways in differ by save kind, 0, 2 and 4.
// Window 4 of page 0 also hides the cursor and draws twice.
TEST_F(PageDispatch, TheLoadsOpenTheOverlayOverTheScreen) {
  struct Case {
    int32_t page, window;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {0, 3, {"cursor kind 255", "reset focus", "draw", "save kind 0", "request 11", "switch"}},
      {0, 4, {"cursor kind 255", "cursor visible 0", "reset focus", "draw", "draw", "save kind 2", "request 11", "switch"}},
      {12, kOneComputerLoadWindow, {"cursor kind 255", "reset focus", "draw", "save kind 4", "request 11", "switch"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(click(c.page, c.window), 0);
    EXPECT_EQ(calls, c.expected) << "page " << c.page << " window " << c.window;
  }
}

// The list mixes page numbers outside the range (-1, 17, 1000), windows a page does not handle,
// and rows with nothing behind them, such as page 1 window 0 while no provider is listed.
TEST_F(PageDispatch, ClicksWithoutAnActionChangeNothing) {
  // Window 14 starts with the same text as bank text 131, and the last check reads it back to show
  // that no click stepped it.
  set_bank_text(131, "off");
  set_window_text(14, "off");
  const std::vector<std::pair<int32_t, int32_t>> clicks = {
      {17, 0}, {-1, 0}, {1000, 3}, {8, 0}, {9, 1}, {11, 0}, {14, 2}, {16, 0}, {13, 1}, {13, 30},
      {0, 6}, {15, 2}, {2, 3}, {1, 0}, {1, 8}, {6, 2}, {3, 3}, {10, 30}, {12, 30}, {4, 0}, {4, 30}};
  // Nothing is cleared between clicks, so the checks after the loop cover the whole list at once;
  // they do not tell which click left a trace.
  for (const auto& [page, window] : clicks) {
    EXPECT_EQ(click(page, window), 0) << "page " << page << " window " << window;
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(screen_code(), kUntouchedCode);
  EXPECT_EQ(window_text(14), "off");
}

TEST_F(PageDispatch, EditsStartFromTheNameOrFromNothing) {
  // The name and its terminator fill offsets 0 to 5, so "zz" at 6 lies directly behind them. The
  // cursor mark replaces the terminator at 5, and a new terminator has to go to 6; without it the
  // window would read "Arvel_zz".
  set_window_text(0, "Arvel");
  // Stale bytes behind the name's end stay behind the new one.
  plant_cstr(kTextWindowTable + kWindowText + 6, "zz");
  plant_cstr(kEditLineSaved, "stale");
  EXPECT_EQ(click(3, 0), 0);
  EXPECT_EQ(ctx.read32(kEditLineActive), 1u);
  EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 100u);
  EXPECT_EQ(ctx.read32(kEditLineMaxLength), 20u);
  EXPECT_EQ(ctx.read32(kEditLineFont), 41u);
  EXPECT_EQ(ctx.read32(kEditLineDigitsOnly), 0u);
  EXPECT_EQ(read_text(kEditLineSaved), "Arvel");
  EXPECT_EQ(read_text(kEditLineBuffer), "Arvel");
  EXPECT_EQ(window_text(0), "Arvel_");
  EXPECT_EQ(calls, (std::vector<std::string>{"cursor visible 0", "draw"}));

  // This edit starts from nothing: the buffer is empty and the window shows the mark alone, yet
  // the old line is still kept in kEditLineSaved.
  set_window_text(4, "old line");
  EXPECT_EQ(click(4, 4), 0);
  EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 340u);
  EXPECT_EQ(ctx.read32(kEditLineMaxLength), 63u);
  EXPECT_EQ(read_text(kEditLineSaved), "old line");
  EXPECT_EQ(read_text(kEditLineBuffer), "");
  EXPECT_EQ(window_text(4), "_");

  // A full window keeps its text; the mark does not run past the field.
  set_window_text(2, std::string(63, 'n'));
  EXPECT_EQ(click(12, 2), 0);
  EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 160u);
  EXPECT_EQ(window_text(2), std::string(63, 'n'));
  // 63 letters put the terminator at offset 63, which leaves no room for the mark; that byte must
  // still be 0 afterwards.
  EXPECT_EQ(ctx.read8(kTextWindowTable + kTextWindowSize * 2 + kWindowText + 63), 0);
}

TEST_F(PageDispatch, ASwitchMatchesOnlyTheWholeBankText) {
  // A field filled to its end without a terminator against a bank text one
  // letter longer: not the same text, so the switch shows the first text.
  set_bank_text(kSwitchOffText, std::string(kWindowTextSize, 'n') + "x");
  set_bank_text(kSwitchOnText, "yes");
  const uint32_t field = kTextWindowTable + kTextWindowSize * 16 + kWindowText;
  // The bytes are written one by one because a planted string would bring its own terminator.
  for (uint32_t i = 0; i < kWindowTextSize; ++i) ctx.write8(field + i, 'n');
  EXPECT_EQ(click(kSetupPage, 16), 0);
  EXPECT_EQ(pending(kPendingOption3), 0);
  // The first text is longer than the field, so it is cut to leave room for the terminator. A
  // comparison that stopped at the field's end would have found the texts equal and moved the
  // switch on to "yes".
  EXPECT_EQ(window_text(16), std::string(kWindowTextSize - 1, 'n'));
}

// In display mode 3 the frame is presented and glide goes off before the search. When it succeeds,
// glide comes back after page 5 is built; when it fails, glide comes back before the start page is
// built.
TEST_F(PageDispatch, TheDisplayGoesToWindowsAroundTheSearch) {
  open_session();
  sessions = {{"one", 1, 4, 1}};
  click(2, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"flip to gdi", "page 5"}));

  calls.clear();
  display_mode = 3;
  click(2, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "glide off", "page 5", "glide on"}));

  calls.clear();
  answers["EnumSessions"] = {kDpErrGeneric};
  click(2, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "glide off", "glide on", "page 0"}));
}

}  // namespace
}  // namespace game::exe::test
