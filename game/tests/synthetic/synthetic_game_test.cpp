// The whole program run on the synthetic game: started as a program of its
// own on a folder made here, driven by a test script, its output read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "sys/platform.h"
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include "synthetic_game.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

struct GameRun {
  int code = -1;
  std::string output;
};

// Runs the program (this test program in its --run-game mode) headless on
// the game in `folder` with `script` as its test script.
GameRun run_game(const recomp::testkit::TempFolder& folder, const std::string& script) {
  const std::string output_path = folder / "output.txt";
  const std::optional<std::string> program = recomp::sys::program_file();
  if (!program) return {};
  recomp::sys::set_env("RECOMP_HEADLESS", "1");
  recomp::sys::set_env("RECOMP_SCRIPT", script);
  recomp::sys::set_env("RECOMP_OUT", folder.path());
  std::string command = "\"" + *program + "\" --run-game \"" + (folder / "game") + "\" > \"" + output_path + "\" 2>&1";
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd takes the outer quotes off
#endif
  GameRun run;
  const int status = std::system(command.c_str());
#ifdef _WIN32
  run.code = status;
#else
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  std::ifstream in(output_path);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

// The start-up, as far as the synthetic game's image goes: every module
// loaded and bound, every image-data entry in place, the start-up files read,
// the sound, network and engine libraries started and the Glide screen open.
// The image does not hold the object library's class tables yet, so the run
// ends where the library's start-up first calls through one; it has to end
// in order, with the program's own report.
TEST(SyntheticGame, StartsUp) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const GameRun run = run_game(folder, "quit");
  EXPECT_THAT(run.output, HasSubstr("7 modules loaded"));
  unsigned planted = 0, total = 1;
  const size_t at = run.output.find("synthetic image data: ");
  ASSERT_NE(at, std::string::npos) << run.output;
  std::sscanf(run.output.c_str() + at, "synthetic image data: %u of %u", &planted, &total);
  EXPECT_EQ(planted, total) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Glide at "));
  if (run.code != 0) {
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Morvanteth stopped with an error"));
    std::printf("the synthetic run stopped:\n%s\n", run.output.substr(run.output.find("Morvanteth stopped")).c_str());
  }
}

}  // namespace
}  // namespace game::synthetic
