#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "loader/game_description.h"

namespace {
using namespace recomp;

const ModOption kFrameLimiter{"frame_limiter", "Frame rate", {"Original", "30", "60"}, 1, false};
const ModOption kGiveUp{"give_up", "Ask before giving up", {"Off", "On"}, 1, false};

struct ChoiceCase {
  const char* text;
  std::optional<uint32_t> expected;
};

TEST(ModChoice, LabelsFirstThenIndicesBelowTheChoiceCount) {
  const ChoiceCase cases[] = {
      {"60", 2},                      // the label "60", not the number
      {"30", 1},                      // likewise: index 30 would be out of range
      {"Original", 0},
      {" \toRIGINAL\n", 0},           // case and surrounding blanks don't matter
      {"\xC2\xA0" "60\xE3\x80\x80", 2},  // nor Unicode white space
      {"0", 0},
      {"+2", 2},
      {"002", 2},
      {"3", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1x", std::nullopt},
      {"1 2", std::nullopt},
      {"Orig", std::nullopt},
      {"18446744073709551617", std::nullopt},  // beyond 64 bits, not wrapped to 1
  };
  for (const auto& c : cases) EXPECT_EQ(parse_mod_choice(kFrameLimiter, c.text), c.expected) << '"' << c.text << '"';
}

// Twelve choices: indices of two digits, the digit 9, and labels whose
// letters sit next to the ASCII letters.
TEST(ModChoice, IndicesOfTwoDigitsAndLabelsBesideTheLetters) {
  const ModOption twelve{"twelve", "Twelve", {"a", "b", "c", "d", "e", "f", "g", "h", "Zed", "j", "{", "`"}, 0, false};
  const ChoiceCase cases[] = {
      {"11", 11}, {"10", 10}, {"9", 9}, {"09", 9}, {"12", std::nullopt}, {":", std::nullopt}, {"1:", std::nullopt},
      {"zED", 8}, {"ZED", 8}, {"[", std::nullopt}, {"@", std::nullopt}, {"{", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_mod_choice(twelve, c.text), c.expected) << '"' << c.text << '"';
}

struct OptionsCase {
  const ModOption* option;
  std::vector<std::string> arguments;
  std::optional<uint32_t> expected;
};

TEST(ModOptions, ChoiceBeatsSwitchesAndOffBeatsOn) {
  const OptionsCase cases[] = {
      {&kFrameLimiter, {}, std::nullopt},
      {&kFrameLimiter, {"--mod=frame_limiter:60"}, 2},
      {&kFrameLimiter, {"--mod=FRAME_LIMITER: original "}, 0},
      {&kFrameLimiter, {"--mod=frame_limiter:1"}, 1},
      {&kFrameLimiter, {"--mod=frame_limiter:3"}, std::nullopt},
      {&kFrameLimiter, {"--mod=frame_limiter:3", "--mod=frame_limiter:60"}, 2},  // unusable ones are skipped
      {&kFrameLimiter, {"--mod=frame_limiter:60", "--mod=frame_limiter:0"}, 2},  // the first usable one wins
      {&kFrameLimiter, {"--mod=frame_limiter"}, std::nullopt},                 // no ":"
      {&kFrameLimiter, {"--mod=frame_limiter:60:1"}, std::nullopt},            // split at the first ":"
      {&kFrameLimiter, {"--mod=give_up:0"}, std::nullopt},                     // another option's
      {&kFrameLimiter, {"--mod=frame_limite:0"}, std::nullopt},
      {&kFrameLimiter, {"--MOD=frame_limiter:0"}, std::nullopt},               // the prefix is exact
      {&kGiveUp, {"--mod-off=give_up"}, 0},
      {&kGiveUp, {"--mod-on=give_up"}, 1},
      {&kGiveUp, {"--mod-on=give_up", "--mod-off=give_up"}, 0},
      {&kGiveUp, {"--mod-off=GIVE_UP"}, 0},
      {&kGiveUp, {"--mod-off=give_up "}, std::nullopt},                        // switches aren't trimmed
      {&kGiveUp, {"--mod=give_up:On", "--mod-off=give_up"}, 1},
      {&kGiveUp, {"--mod-off=give_up", "--mod=give_up:on"}, 1},
      {&kGiveUp, {"--mod=give_up:maybe", "--mod-on=give_up"}, 1},
      {&kFrameLimiter, {"--mod-on=frame_limiter"}, 1},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    EXPECT_EQ(parse_mod_options(*c.option, c.arguments), c.expected) << c.option->id << ": " << shown;
  }
}

// What the checks were called with, and what they answer.
std::vector<std::string> g_seen;
std::optional<CheckReport> g_second_answer;

std::optional<CheckReport> first_check(const std::string& folder, std::string_view language) {
  g_seen.push_back("first " + folder + " [" + std::string(language) + "]");
  return std::nullopt;
}
std::optional<CheckReport> second_check(const std::string& folder, std::string_view language) {
  g_seen.push_back("second " + folder + " [" + std::string(language) + "]");
  return g_second_answer;
}
std::optional<CheckReport> third_check(const std::string&, std::string_view) {
  g_seen.push_back("third");
  return CheckReport{"third", ""};
}

GameDescription checked_description() {
  GameDescription d;
  d.languages = {{"-english", "English"}, {"-german", "German"}};
  d.checks = {first_check, second_check, third_check};
  return d;
}

TEST(GameChecks, FirstReportEndsTheSearch) {
  const GameDescription d = checked_description();
  LauncherSettings settings;
  settings.folder = "/games/m";
  settings.language = 1;
  g_seen.clear();
  g_second_answer = CheckReport{"texts don't fit", "pick English"};
  const auto report = run_game_checks(d, settings);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->finding, "texts don't fit");
  EXPECT_EQ(report->advice, "pick English");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"first /games/m [German]", "second /games/m [German]"}));
}

TEST(GameChecks, LanguageOutsideTheTableGivesAnEmptyLabel) {
  GameDescription d = checked_description();
  d.checks = {nullptr, first_check, second_check};  // an empty entry is passed over
  LauncherSettings settings;
  settings.folder = "game";
  settings.language = 2;
  g_seen.clear();
  g_second_answer.reset();
  EXPECT_FALSE(run_game_checks(d, settings));
  EXPECT_EQ(g_seen, (std::vector<std::string>{"first game []", "second game []"}));
}

}  // namespace
