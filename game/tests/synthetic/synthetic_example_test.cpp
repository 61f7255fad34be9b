// The synthetic game's scripted example, run as its document writes it: the
// blocks marked to be run are read from the document itself and run by the
// shell in a folder whose build/ holds this build's programs, and each
// picture the example's script takes must show the screen it is named
// after. An example that no longer reaches its screens fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "host/script.h"
#include "png_decode.h"
#include "synthetic_run.h"
#include "sys/platform.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

#ifndef _WIN32
namespace fs = std::filesystem;

// The line that marks the next fenced block of the document as one the
// tests run.
constexpr char kRunMark[] = "<!-- the test suite runs this block as written -->";

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The commands of every marked block, in order.
std::vector<std::string> marked_blocks(const std::string& document) {
  std::vector<std::string> blocks;
  std::istringstream lines(document);
  enum { outside, marked, inside } state = outside;
  std::string block;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (state == outside) {
      if (line == kRunMark) state = marked;
    } else if (state == marked) {
      if (line.starts_with("```")) state = inside;
      else if (!line.empty()) state = outside;  // the mark belongs to the block right after it
    } else if (line.starts_with("```")) {
      blocks.push_back(block);
      block.clear();
      state = outside;
    } else {
      block += line + "\n";
    }
  }
  return blocks;
}

// What the synthetic game's tests know of each screen the example names:
// its background's bands (see expect_bands), at a column clear of its
// windows; the grey screens' lower rows are under their panels.
struct Screen {
  int first_colour;
  uint32_t x;
  bool grey;
};
const std::map<std::string, Screen>& known_screens() {
  static const std::map<std::string, Screen> screens = {
      {"intro", {80, 40, false}}, {"start", {112, 40, false}}, {"prep", {176, 20, false}},
      {"game", {40, 50, true}},
  };
  return screens;
}

// The share of the pixels that differ, as the script's "changed" step counts it.
double share_changed(const recomp::png_test::DecodedPng& a, const recomp::png_test::DecodedPng& b) {
  return recomp::fraction_changed({a.width, a.height, a.pixels}, {b.width, b.height, b.pixels});
}

TEST(SyntheticExample, TheScriptedExampleReachesTheScreensItsPicturesName) {
  const std::vector<std::string> blocks = marked_blocks(file_text(RECOMP_EXAMPLE_DOC));
  ASSERT_FALSE(blocks.empty()) << "no block of " << RECOMP_EXAMPLE_DOC << " is marked " << kRunMark;
  std::string commands;
  for (const std::string& block : blocks) commands += block;

  // The pictures the script takes, in order, and the folder they go to.
  std::vector<std::string> shots;
  const std::regex shot_step(R"(shot:([^\s"']+))");
  for (std::sregex_iterator it(commands.begin(), commands.end(), shot_step), end; it != end; ++it)
    shots.push_back((*it)[1]);
  ASSERT_FALSE(shots.empty()) << "the example takes no picture:\n" << commands;
  std::smatch out;
  ASSERT_TRUE(std::regex_search(commands, out, std::regex(R"(RECOMP_OUT=([^\s"']+))")))
      << "the example names no folder for its pictures:\n" << commands;

  // The document's paths are the clone's: build/ is this build's.
  recomp::testkit::TempFolder folder;
  const std::optional<std::string> program = recomp::sys::program_file();
  ASSERT_TRUE(program);
  const fs::path build = recomp::sys::to_path(*program).parent_path().parent_path();
  const fs::path clone_build = recomp::sys::to_path(folder / "build");
  fs::create_directory(clone_build);
  for (const char* programs : {"game", "app"})
    if (fs::exists(build / programs)) fs::create_directory_symlink(build / programs, clone_build / programs);
  {
    std::ofstream script(folder / "example.sh", std::ios::binary);
    script << commands;
  }
  // As a user would start it: none of the tests' own settings.
  const std::string command = "cd \"" + folder.path() +
                              "\" && env -u RECOMP_SCRIPT -u RECOMP_OUT -u RECOMP_HEADLESS -u RECOMP_COMMAND "
                              "-u RECOMP_SCALE sh -e example.sh > output.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = file_text(folder / "output.txt");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << commands << output;
  EXPECT_NE(output.find("the script ended the run"), std::string::npos) << output;

  const std::string pictures = (recomp::sys::to_path(folder.path()) / out[1].str()).string();
  std::optional<recomp::png_test::DecodedPng> before;
  for (const std::string& name : shots) {
    SCOPED_TRACE("the example's picture " + name);
    const auto screen = known_screens().find(name);
    if (screen == known_screens().end()) {
      ADD_FAILURE() << "the test does not know the screen " << name << " names";
      continue;
    }
    std::string why;
    const std::optional<recomp::png_test::DecodedPng> shot =
        recomp::png_test::decode_png(recomp::png_test::read_file(pictures + "/" + name + ".png"), why);
    if (!shot) {
      ADD_FAILURE() << name << ".png: " << why << "\n" << output;
      continue;
    }
    const Screen& s = screen->second;
    if (s.grey) expect_bands(*shot, s.first_colour, s.x, name.c_str(), {8u, 200u}, true);
    else expect_bands(*shot, s.first_colour, s.x, name.c_str());
    // A picture taken before the screen changed would show the one before.
    if (before) {
      EXPECT_GT(share_changed(*before, *shot), 0.2) << name << " shows the screen before it";
    }
    before = shot;
  }
}
#else
TEST(SyntheticExample, TheScriptedExampleReachesTheScreensItsPicturesName) {
  GTEST_SKIP() << "the example's commands are a Linux shell's";
}
#endif

}  // namespace
}  // namespace game::synthetic
