#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "guest_test.h"
#include "sys/platform.h"
#include "video/dialog.h"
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
    set_crash_box(show_message_box);
  }
  void TearDown() override {
    sys::unset_env(kFolderVariable);
    set_crash_report({});
    clear_start_lines();
    remove_panic_hook();
    set_message_box_sink(nullptr);
    set_crash_box(nullptr);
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

// Without a place of its own the report goes to the working folder, not the
// game folder; the box says where it is.
TEST_F(CrashReport, WithoutAPlaceTheLogGoesToTheWorkingFolder) {
  const std::string path = write_crash_log("Morvanteth", FatalStop("", "a.cpp:1:2"));
  EXPECT_EQ(fs::path(path), fs::absolute(dir_ / kCrashLogName));
  const std::optional<std::string> log = crash_log();
  ASSERT_TRUE(log);
  EXPECT_THAT(*log, StartsWith("Morvanteth stopped with an error:\n\na.cpp:1:2:\n\n"));
  EXPECT_FALSE(fs::exists(dir_ / "game" / kCrashLogName));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].title, "Morvanteth");
  EXPECT_EQ(g_boxes[0].text, "Morvanteth stopped with an error:\n\na.cpp:1:2:\n\nThis report is saved in " + path + ".");
}

// The report goes to the first folder that takes it, and the three before
// it are kept, newest first.
TEST_F(CrashReport, TheLogGoesWhereItIsToldAndKeepsTheEarlierOnes) {
  fs::create_directories(dir_ / "settings");
  const std::string gone = (dir_ / "gone").string(), settings = (dir_ / "settings").string();
  set_crash_report({"Morvanteth 0.6-beta", [gone, settings] { return std::vector<std::string>{gone, settings}; }, {}});
  for (int i = 1; i <= 5; ++i) {
    g_boxes.clear();
    const std::string path = write_crash_log("Morvanteth", FatalStop("stop " + std::to_string(i), "a.cpp:1:2"));
    EXPECT_EQ(fs::path(path), fs::absolute(dir_ / "settings" / kCrashLogName));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_THAT(g_boxes[0].text, EndsWith("\nstop " + std::to_string(i) + "\n\nThis report is saved in " + path + "."));
  }
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  EXPECT_FALSE(crash_log()) << "not in the working folder";
  const auto report = [&](const char* name) {
    std::ifstream in(dir_ / "settings" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_THAT(report(kCrashLogName), HasSubstr("\nstop 5\n"));
  EXPECT_THAT(report("recomp-crash.1.log"), HasSubstr("\nstop 4\n"));
  EXPECT_THAT(report("recomp-crash.3.log"), HasSubstr("\nstop 2\n"));
  EXPECT_FALSE(fs::exists(dir_ / "settings" / "recomp-crash.4.log"));
}

// Besides the error: the program's version, the time, what the run was
// started with and the lines its start printed.
TEST_F(CrashReport, TheLogTellsTheVersionTheTimeAndTheStart) {
  set_crash_report({"Morvanteth 0.6-beta", nullptr, {"Arguments: game --addon", "Game folder: game"}});
  clear_start_lines();
  note_start_line("7 modules loaded, 9025 functions, 3 imports for the runtime");
  note_start_line("image data: 504 of 504 entries found\nkovra.dll's start at 0x16001000\n");
  EXPECT_EQ(crash_log_text("Morvanteth", FatalStop("boom", "a.cpp:1:2"), "2025-01-31 13:45:07 UTC"),
            "Morvanteth stopped with an error:\n\na.cpp:1:2:\nboom\n\n"
            "Morvanteth 0.6-beta, stopped at 2025-01-31 13:45:07 UTC\n"
            "Arguments: game --addon\n"
            "Game folder: game\n"
            "\nWhat the start printed:\n"
            "7 modules loaded, 9025 functions, 3 imports for the runtime\n"
            "image data: 504 of 504 entries found\n"
            "kovra.dll's start at 0x16001000\n");
  write_crash_log("Morvanteth", FatalStop("boom", "a.cpp:1:2"));
  const std::optional<std::string> log = crash_log();
  ASSERT_TRUE(log);
  // The time as "2025-01-31 13:45:07 UTC" (digits where the shape has 9).
  const std::string head = "\nMorvanteth 0.6-beta, stopped at ";
  const size_t at = log->find(head);
  ASSERT_NE(at, std::string::npos) << *log;
  const std::string shape = "9999-99-99 99:99:99 UTC\n";
  const std::string time = log->substr(at + head.size(), shape.size());
  ASSERT_EQ(time.size(), shape.size()) << *log;
  for (size_t i = 0; i < shape.size(); ++i)
    EXPECT_TRUE(shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(time[i])) != 0 : time[i] == shape[i])
        << time;
  // Only so many lines are kept.
  clear_start_lines();
  for (size_t i = 0; i < kStartLinesKept + 10; ++i) note_start_line("line");
  const std::string text = crash_log_text("Morvanteth", FatalStop("", "a.cpp:1:2"), "now");
  size_t count = 0;
  for (size_t at = text.find("\nline\n"); at != std::string::npos; at = text.find("\nline\n", at + 1)) ++count;
  EXPECT_EQ(count, kStartLinesKept);
}

TEST(SourcePlace, NamedRelativeToTheProject) {
  const struct {
    const char* file;
    const char* source_root;
    const char* build_root;
    const char* place;
  } cases[] = {
      {"/home/dev/m/game/exe/objects/library_binding.cpp", "/home/dev/m", "/home/dev/m/build",
       "game/exe/objects/library_binding.cpp"},
      {"../game/exe/objects/library_binding.cpp", "/home/dev/m", "/home/dev/m/build",
       "game/exe/objects/library_binding.cpp"},
      {"../../m/runtime/src/sys/fatal.cpp", "/home/dev/m", "/home/dev/b/native", "runtime/src/sys/fatal.cpp"},
      {"./../runtime/src/./cpu/../sys/fatal.cpp", "/home/dev/m/", "/home/dev/m/build", "runtime/src/sys/fatal.cpp"},
      {"C:\\src\\m\\game\\exe\\x.cpp", "C:/src/m", "C:/src/m/build", "game/exe/x.cpp"},
      {"/usr/include/c++/12/bits/x.h", "/home/dev/m", "/home/dev/m/build", "x.h"},  // not the project's
      {"/home/dev/mm/game/x.cpp", "/home/dev/m", "/home/dev/m/build", "x.cpp"},     // a folder named alike
      {"../game/x.cpp", "", "", "game/x.cpp"},                                       // roots unknown
      {"/home/dev/m/game/x.cpp", "", "", "x.cpp"},
      {"x", "", "", "x"},                                 // one letter
      {"C:", "/home/dev/m", "/home/dev/m/build", "C:"},  // a drive alone is absolute: no build folder before it
      {"/home/dev/m", "/home/dev/m", "/home/dev/m/build", "m"},  // the project's folder itself is no place in it
  };
  for (const auto& c : cases) EXPECT_EQ(project_source_place(c.file, c.source_root, c.build_root), c.place) << c.file;
}

TEST_F(CrashReport, UnwritableFileStillShowsTheBox) {
  fs::create_directory(kCrashLogName);  // a folder in the file's place
  EXPECT_NO_THROW(write_crash_log("Morvanteth", FatalStop("boom", "a.cpp:1:2")));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_THAT(g_boxes[0].text, EndsWith("a.cpp:1:2:\nboom"));
}

TEST_F(CrashReport, StopWithTheHookReportsThenUnwinds) {
  install_panic_hook("Morvanteth");
  EXPECT_TRUE(panic_hook_installed());
  std::optional<FatalStop> caught;
  try {
    fatal("couldn't start the game's thread: no memory");
  } catch (const FatalStop& stop) {
    caught = stop;
  }
  ASSERT_TRUE(caught);
  EXPECT_EQ(caught->message, "couldn't start the game's thread: no memory");
  // Relative to the project, wherever it was built.
  EXPECT_THAT(caught->location, StartsWith("runtime/tests/sys/crash_report_test.cpp:"));

  const auto log = crash_log();
  ASSERT_TRUE(log);
  EXPECT_THAT(*log, StartsWith(crash_report_text("Morvanteth", *caught) + "\n\n"));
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

// A stop nothing catches was reported where it was raised: the end of the
// process adds no second report.
TEST_F(CrashReport, AnUncaughtStopIsReportedOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "not checked on Windows yet: the child process's report isn't seen here";
#endif
  EXPECT_EXIT(
      {
        install_panic_hook("Morvanteth");
        std::string error;
        sys::join_thread(sys::start_thread([] { fatal("the disc went away"); }, 0, &error));
      },
      ::testing::ExitedWithCode(1), "the disc went away");
  const auto log = crash_log();
  ASSERT_TRUE(log);
  EXPECT_THAT(*log, HasSubstr("\nthe disc went away\n"));
  EXPECT_FALSE(fs::exists(dir_ / "recomp-crash.1.log")) << "no second report moved the first one along";
}

TEST_F(CrashReport, AStartLineIsOutAtOnceAndKept) {
  testkit::CapturedOutput out;
  print_start_line(stdout, "loading the game");
  EXPECT_EQ(out.reached(), "loading the game\n");
  out.text();
  EXPECT_THAT(crash_log_text("Morvanteth", FatalStop("", "a.cpp:1:2"), "now"), HasSubstr("\nloading the game\n"));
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
  EXPECT_THAT(*log, HasSubstr("\nthe pool lost a worker\n\n"));
}

}  // namespace
