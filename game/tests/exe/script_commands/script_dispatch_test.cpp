// The command dispatcher over planted keywords and a planted letter table,
// the handlers faked.
#include <string>
#include <vector>

#include "exe/script_commands/script_commands.h"
#include "exe/scripts/mission_scripts.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

constexpr int32_t kGoToLabel = 19;

class ScriptDispatchTest : public ScriptTest {
 protected:
  // Entry k's keyword is its letter and k in two digits (three keywords of
  // the image have room for no more than three characters); the letters 'A'..'V' in
  // runs, in table order, the letter table naming each run's first entry.
  ScriptDispatchTest() {
    std::vector<int32_t> first(kScriptCommandLetterCount, 0);
    for (int32_t k = 1; k <= kScriptCommandCount; ++k) {
      const int32_t letter = (k - 1) * static_cast<int32_t>(kScriptCommandLetterCount) / kScriptCommandCount;
      keywords.push_back(std::string(1, static_cast<char>('A' + letter)) + (k < 10 ? "0" : "") + std::to_string(k));
      plant_cstr(script_command_keyword(k), keywords.back());
      if (first[static_cast<size_t>(letter)] == 0) first[static_cast<size_t>(letter)] = k;
      if (k != kGoToLabel)
        handlers.push_back(&fake(script_command_handler(k)).returns(0));
      else
        handlers.push_back(nullptr);
    }
    for (uint32_t i = 0; i < kScriptCommandLetterCount; ++i)
      plant32(kScriptCommandLetterTable + 4 * i, command_entry_address(first[i]));
    stand_in(ScriptGoToLabel, [this](GuestContext&, int32_t block, uint32_t position) {
      labels.push_back({block, position});
      return label_found;
    });
  }

  int32_t dispatch(std::string_view word) {
    plant_cstr(kWord, word);
    return call(DispatchScriptCommand, kWord, 7, kPosition);
  }
  size_t handler_calls() {
    size_t n = 0;
    for (auto* h : handlers) n += h != nullptr ? h->count() : 0;
    return n;
  }

  std::vector<std::string> keywords;
  std::vector<recomp::testkit::Fake*> handlers;  // entry k at k - 1
  std::vector<std::pair<int32_t, uint32_t>> labels;
  int32_t label_found = 1;
};

TEST_F(ScriptDispatchTest, EveryKeywordReachesItsOwnHandler) {
  for (int32_t k = 1; k <= kScriptCommandCount; ++k) {
    SCOPED_TRACE(keywords[static_cast<size_t>(k - 1)]);
    const size_t before = handler_calls();
    EXPECT_EQ(dispatch(keywords[static_cast<size_t>(k - 1)]), 1);  // a plain handler's 0 is not passed on
    if (k == kGoToLabel) {
      EXPECT_EQ(handler_calls(), before);
      ASSERT_EQ(labels.size(), 1u);
    } else {
      EXPECT_EQ(handlers[static_cast<size_t>(k - 1)]->count(), 1u);
      EXPECT_EQ(handler_calls(), before + 1);
    }
  }
  EXPECT_EQ(labels[0], (std::pair<int32_t, uint32_t>{7, kPosition}));
  label_found = 0;
  EXPECT_EQ(dispatch(keywords[kGoToLabel - 1]), 0);
}

TEST_F(ScriptDispatchTest, OnlyWholeKeywordsOfTheRightCaseMatch) {
  for (std::string_view word : {"a01", "A01x", "A0", "A1", "W01", "", "V9"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(dispatch(word), 0);
  }
  EXPECT_EQ(handler_calls(), 0u);
}

TEST_F(ScriptDispatchTest, TheSearchStartsWhereTheLetterTableSays) {
  // Words outside 'A'..'V' are compared from entry 1 on.
  for (std::string_view word : {"lower", "9nine", "Zed", "\xe9t\xe9"}) {
    SCOPED_TRACE(word);
    plant_cstr(script_command_keyword(5), word);
    EXPECT_EQ(dispatch(word), 1);
  }
  EXPECT_EQ(handlers[4]->count(), 4u);
  plant_cstr(script_command_keyword(2), "");
  EXPECT_EQ(dispatch(""), 1);
  EXPECT_EQ(handlers[1]->count(), 1u);

  // The search never goes back: a 'B' word whose keyword lies before the
  // letter's first entry is not found, one at entry 94 always is.
  plant_cstr(script_command_keyword(2), "Bback");
  EXPECT_EQ(dispatch("Bback"), 0);
  plant_cstr(script_command_keyword(kScriptCommandCount), "Alast");
  EXPECT_EQ(dispatch("Alast"), 1);
  EXPECT_EQ(handlers[kScriptCommandCount - 1]->count(), 1u);
}

TEST_F(ScriptDispatchTest, TheLetterTableMayNameTheLastEntry) {
  plant32(kScriptCommandLetterTable + 4 * ('V' - 'A'), command_entry_address(kScriptCommandCount));
  EXPECT_EQ(dispatch(keywords[kScriptCommandCount - 1]), 1);
  EXPECT_EQ(handlers[kScriptCommandCount - 1]->count(), 1u);
  EXPECT_EQ(dispatch(keywords[kScriptCommandCount - 2]), 0);  // before it: not searched
}

// The keywords are texts of the image laid out by its compiler: each starts
// on a word and lies below the one before, but for the log command's.
TEST(ScriptCommandKeywords, LieWordAlignedDownTheImage) {
  constexpr int32_t kLogText = 48;
  uint32_t before = script_command_keyword(1) + 4;
  for (int32_t k = 1; k <= kScriptCommandCount; ++k) {
    const uint32_t at = script_command_keyword(k);
    EXPECT_EQ(at % 4, 0u) << k;
    if (k == kLogText) continue;
    EXPECT_LT(at, before) << k;
    before = at;
  }
  EXPECT_LT(script_command_keyword(kLogText), script_command_keyword(kScriptCommandCount));
}

TEST_F(ScriptDispatchTest, ALetterTableValueThatIsNoEntryGoesWhereItPoints) {
  auto& elsewhere = fake(0x0e100000u).returns(33);
  plant32(kScriptCommandLetterTable + 4 * ('C' - 'A'), 0x0e100000u);
  EXPECT_EQ(dispatch("C12"), 33);
  EXPECT_EQ(elsewhere.count(), 1u);
  EXPECT_EQ(handler_calls(), 0u);
}

}  // namespace
}  // namespace game::exe::test
