// The whole program run on the synthetic game: started as a program of its
// own on a folder made here, driven by a test script, its output read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST(SyntheticGame, StartsUp) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const GameRun run = run_game(folder, "quit");
  EXPECT_THAT(run.output, HasSubstr("7 modules loaded"));
  EXPECT_THAT(run.output, HasSubstr("synthetic image data:"));
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
}  // namespace game::synthetic
