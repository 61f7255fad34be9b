/*
 * Checks when the launcher is shown, which folder counts as the program's own, which picture names
 * are accepted, and how a script and its output folder are read from the environment. One fixture
 * swaps the environment and clock hooks for a map and a fixed time, and both suite names are
 * aliases of it. A test fills the map first and then calls the code, which sees the entries
 * through the hook.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sys/host_files.h"
#include "guest_test.h"
#include "launcher/launcher.h"
#include "host/script.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

// Replaces the environment and the clock for one test.
class FakeEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both hooks must be saved before they are replaced. TearDown puts them back, or later code
    // would call a lambda that holds a destroyed fixture.
    saved_env_ = sys::hooks().get_env;
    saved_clock_ = sys::hooks().monotonic_ns;
    // The map is read at each call, so a test can change it at any time. A missing name gives
    // nullopt and an empty value gives "", a difference several tests rely on.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    sys::hooks().monotonic_ns = [] { return uint64_t{123456789}; };
  }
  void TearDown() override {
    sys::hooks().get_env = saved_env_;
    sys::hooks().monotonic_ns = saved_clock_;
  }

  std::map<std::string, std::string> env;

 private:
  decltype(sys::Hooks::get_env) saved_env_;
  decltype(sys::Hooks::monotonic_ns) saved_clock_;
};

using Launcher = FakeEnvironment;
using Script = FakeEnvironment;

struct WantedCase {
  std::vector<std::string> arguments;
  std::optional<std::string> script;
  std::optional<std::string> headless;
  bool wanted;
};

TEST_F(Launcher, WantedUnlessPlayScriptOrHeadless) {
  const WantedCase cases[] = {
      {{}, std::nullopt, std::nullopt, true},
      {{"--play"}, std::nullopt, std::nullopt, false},
      {{"game", "--PlAy"}, std::nullopt, std::nullopt, false},
      {{"--play=1"}, std::nullopt, std::nullopt, true},
      {{"-play"}, std::nullopt, std::nullopt, true},
      {{}, "wait:1 quit", std::nullopt, false},
      {{}, "  \t\n ", std::nullopt, true},                 // blanks only: no script
      {{}, "\xC2\xA0\xE3\x80\x80", std::nullopt, true},    // Unicode blanks too
      {{}, "", std::nullopt, true},
      {{}, "quit \xFF", std::nullopt, true},               // not text: counts as unset
      {{}, std::nullopt, "", false},                       // set but empty still counts
      {{}, std::nullopt, "0", false},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so a variable set by an earlier row can't decide this one. A nullopt
    // in the row leaves its variable unset.
    env.clear();
    if (c.script) env["RECOMP_SCRIPT"] = *c.script;
    if (c.headless) env["RECOMP_HEADLESS"] = *c.headless;
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    EXPECT_EQ(launcher_wanted(c.arguments), c.wanted)
        << "arguments: " << shown << " script: " << c.script.value_or("(unset)")
        << " headless: " << c.headless.value_or("(unset)");
  }
}

TEST_F(Launcher, ProgramFolderPrefersTheAppImage) {
  env["APPIMAGE"] = "/home/u/Apps/Morvanteth.AppImage";
  EXPECT_EQ(program_folder(), "/home/u/Apps");
  // A bare file name has an empty parent path, which has to come out as "." and not as an empty
  // folder.
  env["APPIMAGE"] = "Morvanteth.AppImage";
  EXPECT_EQ(program_folder(), ".");

  const std::string running = sys::path_text(sys::to_path(sys::program_file().value()).parent_path());
  env.clear();
  EXPECT_EQ(program_folder(), running);
  // Set but empty names no file, so there is no folder to tell.
  env["APPIMAGE"] = "";
  EXPECT_EQ(program_folder(), std::nullopt);
}

TEST(ScriptPictureName, OnlyPlainFileNamesStayInTheOutputFolder) {
  // The edges of the refused ranges: 0x1F and 0x7F are refused, while their neighbours space, "~"
  // and 0x80 pass.
  for (const char* good : {"menu", "shot-01", "a.b", "", "..", "\xC3\xA9t\xC3\xA9", "a b", "~\x80"}) EXPECT_TRUE(plain_picture_name(good)) << good;
  for (const char* bad : {"../up", "a/b", "a\\b", "c:menu", "/abs", "tab\there", "del\x7F", "unit\x1F", "\x01"})
    EXPECT_FALSE(plain_picture_name(bad)) << bad;
}

TEST_F(Script, AbsentVariablesGiveAnEmptyScriptWritingHere) {
  auto s = script_open();
  EXPECT_TRUE(s->pending.empty());
  EXPECT_FALSE(s->has_content);
  EXPECT_EQ(s->out_dir, ".");
  EXPECT_EQ(s->opened_ns, 123456789u);
}

TEST_F(Script, TextIsSplitAtAnyWhiteSpace) {
  // The no-break space (C2 A0) and the em space (E2 80 83) split words as ASCII blanks do, and a
  // run of blanks gives no empty word.
  env["RECOMP_SCRIPT"] = "  errors:401000\twatch:Kovra.dll\n\nclick:10,20 \xC2\xA0type:\xC3\xA9t\xC3\xA9\xE2\x80\x83quit  ";
  env["RECOMP_OUT"] = "/tmp/shots";
  auto s = script_open();
  EXPECT_EQ(std::vector<std::string>(s->pending.begin(), s->pending.end()),
            (std::vector<std::string>{"errors:401000", "watch:Kovra.dll", "click:10,20",
                                      "type:\xC3\xA9t\xC3\xA9", "quit"}));
  EXPECT_TRUE(s->has_content);
  EXPECT_EQ(s->out_dir, "/tmp/shots");
}

TEST_F(Script, BlankOrMalformedTextIsNoScript) {
  // The first three hold nothing but white space. The last three are malformed UTF-8 (overlong, a
  // surrogate, cut short), and one bad sequence discards the whole text, even the good word before
  // it.
  const char* texts[] = {"", " \t\r\n\v\f", "\xE2\x80\xA8\xE2\x81\x9F", "quit \xC0\xAF", "shot:a \xED\xA0\x80",
                         "quit \xE2\x80"};
  for (const char* text : texts) {
    env["RECOMP_SCRIPT"] = text;
    auto s = script_open();
    EXPECT_TRUE(s->pending.empty()) << '"' << text << '"';
    EXPECT_FALSE(s->has_content) << '"' << text << '"';
  }
}

TEST_F(Script, OutputFolderIsTakenAsGivenUnlessMalformed) {
  // Set but empty stays empty; only an unset or malformed value falls back to ".".
  env["RECOMP_OUT"] = "";
  EXPECT_EQ(script_open()->out_dir, "");
  env["RECOMP_OUT"] = "out\xFF";
  EXPECT_EQ(script_open()->out_dir, ".");
}

TEST_F(Script, NoticeIsPrintedAsALine) {
  testkit::CapturedOutput out;
  show_notice("frame rate: 60");
  EXPECT_EQ(out.text(), "note: frame rate: 60\n");
}

}  // namespace
