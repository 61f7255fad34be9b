#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sys/platform.h"
#include "host/video/dialog.h"
#include "sys/fatal.h"

namespace {
using namespace recomp;
namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Box {
  std::string title, text;
};
std::vector<Box> g_boxes;
void record_box(const std::string& title, const std::string& text) { g_boxes.push_back({title, text}); }

constexpr const char* kFolderVariable = "RECOMP_CRASH_REPORT_TEST_FOLDER";

// Runs each test in a fresh working folder with a recording message box.
class CrashReport : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir_ = fs::current_path();
    // A death test's child that is a new process (not a fork) runs SetUp
    // again: it takes its parent's folder, which its report goes into.
    if (std::optional<std::string> parents = sys::get_env(kFolderVariable)) {
      dir_ = *parents;
    } else {
      dir_ = fs::temp_directory_path() / ("crash-report-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
      sys::set_env(kFolderVariable, dir_.string());
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "game");
    fs::current_path(dir_);
    g_boxes.clear();
    set_message_box_sink(record_box);
  }
  void TearDown() override {
    sys::unset_env(kFolderVariable);
    remove_panic_hook();
    set_message_box_sink(nullptr);
    fs::current_path(saved_dir_);
    fs::remove_all(dir_);
  }

  // The crash report file's bytes, or nothing when there is none.
  std::optional<std::string> crash_log() const {
    std::ifstream in(dir_ / kCrashLogName, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;

 private:
  fs::path saved_dir_;
};

TEST_F(CrashReport, TextNamesTheGameThenLocationThenMessage) {
  struct Case {
    const char* message;
    const char* expected;
  } cases[] = {
      {"couldn't reserve the game's memory",
       "Morvanteth stopped with an error:\n\nruntime/src/x.cpp:12:3:\ncouldn't reserve the game's memory"},
      {"", "Morvanteth stopped with an error:\n\nruntime/src/x.cpp:12:3:"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crash_report_text("Morvanteth", FatalStop(c.message, "runtime/src/x.cpp:12:3")), c.expected);
}

TEST_F(CrashReport, LogReplacesTheFileInTheWorkingFolderAndShowsTheBox) {
  {
    std::ofstream old(kCrashLogName);
    old << "an older and much longer report that must not survive\n";
  }
  write_crash_log("Morvanteth", FatalStop("", "a.cpp:1:2"));
  const std::string expected = "Morvanteth stopped with an error:\n\na.cpp:1:2:";
  EXPECT_EQ(crash_log(), expected);  // exactly the text, no line break added
  EXPECT_FALSE(fs::exists(dir_ / "game" / kCrashLogName));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Morvanteth");
  EXPECT_EQ(g_boxes[0].text, expected);
}

TEST_F(CrashReport, UnwritableFileStillShowsTheBox) {
  fs::create_directory(kCrashLogName);  // a folder in the file's place
  EXPECT_NO_THROW(write_crash_log("Morvanteth", FatalStop("boom", "a.cpp:1:2")));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_THAT(g_boxes[0].text, EndsWith("a.cpp:1:2:\nboom"));
}

TEST_F(CrashReport, StopWithTheHookReportsThenUnwinds) {
  install_panic_hook("Morvanteth");
  std::optional<FatalStop> caught;
  try {
    fatal("couldn't start the game's thread: no memory");
  } catch (const FatalStop& stop) {
    caught = stop;
  }
  ASSERT_TRUE(caught);
  EXPECT_EQ(caught->message, "couldn't start the game's thread: no memory");
  EXPECT_THAT(caught->location, HasSubstr("crash_report_test.cpp:"));

  const auto log = crash_log();
  ASSERT_TRUE(log);
  EXPECT_EQ(*log, crash_report_text("Morvanteth", *caught));
  EXPECT_THAT(*log, StartsWith("Morvanteth stopped with an error:\n\n"));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Morvanteth");
}

TEST_F(CrashReport, StopWithoutTheHookOnlyUnwinds) {
  install_panic_hook("Morvanteth");
  remove_panic_hook();
  EXPECT_FALSE(panic_hook_installed());
  EXPECT_THROW(fatal("quiet"), FatalStop);
  EXPECT_FALSE(crash_log());
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(CrashReport, RemovingTheHookGivesBackTheEarlierUncaughtReport) {
  const std::terminate_handler before = std::get_terminate();
  install_panic_hook("Morvanteth");
  install_panic_hook("Morvanteth");  // a second install must not lose the first one's predecessor
  EXPECT_NE(std::get_terminate(), before);
  remove_panic_hook();
  EXPECT_EQ(std::get_terminate(), before);
}

TEST_F(CrashReport, UncaughtErrorOnAnotherThreadIsReportedAndEndsWithCode1) {
#ifdef _WIN32
  // The death test's child there is a new process whose report the parent
  // doesn't see under Wine (neither its standard error nor its file).
  GTEST_SKIP() << "not checked on Windows yet: the child process's report isn't seen here";
#endif
  EXPECT_EXIT(
      {
        install_panic_hook("Morvanteth");
        std::string error;
        sys::join_thread(sys::start_thread([] { throw std::runtime_error("the pool lost a worker"); }, 0, &error));
      },
      ::testing::ExitedWithCode(1), "Morvanteth stopped with an error:");
  // The child wrote it here, in the folder it shares with this process.
  const auto log = crash_log();
  ASSERT_TRUE(log);
  EXPECT_THAT(*log, EndsWith("\nthe pool lost a worker"));
}

}  // namespace
