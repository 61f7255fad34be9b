/*
 * Clicks through the provider, session and search pages and checks the logged page changes, list
 * redraws and session calls. Providers and sessions have to be enumerated before a row can choose
 * one. Both lists share a row count but keep their own top word, which is added to the clicked row
 * to find the entry.
 */
#include <string>
#include <vector>

#include "session/page_test.h"

namespace game::exe::test {
namespace {

using ConnectionPages = PageTest;

TEST_F(ConnectionPages, ProviderRowsWithoutAProviderDoNothing) {
  providers = {"a", "b", "c"};
  ListServiceProviders(ctx);
  for (uint32_t r = 0; r < 3; ++r) plant32(kRowTable + 4 * r, r);
  list1_count = 3;
  for (int32_t row : {3, 4}) {
    EXPECT_EQ(click(kProviderPage, row), 0);
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ctx.read32(kSession), 0u);
  click(kProviderPage, kListScrollDownWindow);
  EXPECT_TRUE(calls.empty()) << "0 + 5 is not below 3";

  // A row past the table's ten entries chooses nothing.
  plant32(kProviderTopWord, 6);
  // With the top at 6, row 3 reads entry 9, the last one, and chooses provider 2. Row 4 would read
  // entry 10; a valid provider number is planted there so that only the table's bound can reject
  // it.
  plant32(kRowTable + 4 * 9, 2);
  plant32(kRowTable + 4 * 10, 1);  // past the table
  EXPECT_EQ(click(kProviderPage, 4), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(click(kProviderPage, 3), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"page 2"}));
  EXPECT_EQ(ctx.read32(kProviderIndex), 2u);
  // Nor does a row before the table's first entry.
  calls.clear();
  plant32(kProviderTopWord, static_cast<uint32_t>(-1));
  // Top -1 and row 0 point just before the table, where a valid provider number is planted too.
  plant32(kRowTable - 4, 1);
  EXPECT_EQ(click(kProviderPage, 0), 0);
  EXPECT_TRUE(calls.empty());
  plant32(kProviderTopWord, 6);

  // A failed creation keeps the page.
  calls.clear();
  // Row 3 led to page 2 above, so the refused creation is what keeps the page from changing here.
  plant32(kSession, 0);
  answers["DirectPlayCreate"] = {kDpErrGeneric};
  click(kProviderPage, 3);
  EXPECT_TRUE(calls.empty());
}

// Five rows are visible, so a list of seven scrolls to top 2 at most: 2 + 5 is not below 7. A
// click that cannot move the top also redraws nothing, which is why six clicks on each page log
// only four redraws.
TEST_F(ConnectionPages, ListsScrollWithinTheirRows) {
  list1_count = 7;
  const std::vector<std::pair<int32_t, int32_t>> moves = {
      {kListScrollUpWindow, 0}, {kListScrollDownWindow, 1}, {kListScrollDownWindow, 2},
      {kListScrollDownWindow, 2}, {kListScrollUpWindow, 1}, {kListScrollUpWindow, 0}};
  for (const auto& [window, top] : moves) {
    EXPECT_EQ(click(kProviderPage, window), 0);
    EXPECT_EQ(ctx.read_i32(kProviderTopWord), top);
    EXPECT_EQ(click(kSessionPage, window), 0);
    EXPECT_EQ(ctx.read_i32(kSessionTopWord), top);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"provider rows 1", "session rows 1", "provider rows 2", "session rows 2",
                                             "provider rows 1", "session rows 1", "provider rows 0", "session rows 0"}));
  calls.clear();
  click(kProviderPage, kListFurtherWindow);
  EXPECT_EQ(calls, (std::vector<std::string>{"page 0"}));
}

TEST_F(ConnectionPages, ASessionRowJoinsOnlyAListedSession) {
  open_session();
  sessions = {{"first", 1, 4, 1}, {"second", 2, 4, 2}};
  EnumNetSessions(ctx);
  // The row's text decides which session is joined. "second" matches the listed session at index
  // 1, while "ghost" matches none, so clicking it opens nothing.
  set_window_text(1, "second");
  set_window_text(2, "ghost");
  EXPECT_EQ(click(kSessionPage, 2), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(opened.empty());
  // A list top below the first entry chooses nothing either.
  plant32(kSessionTopWord, static_cast<uint32_t>(-1));
  EXPECT_EQ(click(kSessionPage, 0), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(opened.empty());
  plant32(kSessionTopWord, 0);
  EXPECT_EQ(click(kSessionPage, 1), 0);
  EXPECT_EQ(opened, (std::vector<uint32_t>{1}));
  EXPECT_EQ(calls, (std::vector<std::string>{"page 7"}));
  EXPECT_EQ(ctx.read32(kNetRole), static_cast<uint32_t>(kNetRoleJoined));
}

// Each search shows the picture and page 6 first, then page 5 only if a session was found. The
// first click finds none and stays on page 6 after a sleep of 1000.
TEST_F(ConnectionPages, SearchingAgainShowsTheListOnceASessionIsFound) {
  set_bank_text(3, "searching");
  open_session();
  EXPECT_EQ(click(kSessionSearchPage, 0), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"picture searching", "page 6"}));
  EXPECT_EQ(sleeps, (std::vector<uint32_t>{1000}));

  calls.clear();
  sessions = {{"late", 1, 4, 5}};
  click(kSessionSearchPage, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"picture searching", "page 6", "page 5"}));

  // Page 5's further button searches again.
  calls.clear();
  click(kSessionPage, kListFurtherWindow);
  EXPECT_EQ(calls, (std::vector<std::string>{"picture searching", "page 6", "page 5"}));
}

}  // namespace
}  // namespace game::exe::test
