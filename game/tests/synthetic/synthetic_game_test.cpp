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
#include "png_decode.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

// The start-up and the first screen: every module loaded and bound, every
// image-data entry in place, the start-up files read, the sound, network and
// engine libraries started, the Glide screen open, the object library and
// the scene tables started (the preload's data files read), and the network
// session screen's intro drawn: its second picture (the first shows while
// the intro waits), whose rows the synthetic file colours band by band.
TEST(SyntheticGame, StartsUpToTheSessionScreensIntro) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const GameRun run = run_game(folder, "shot:intro quit");
  EXPECT_THAT(run.output, HasSubstr("7 modules loaded"));
  unsigned planted = 0, total = 1;
  const size_t at = run.output.find("synthetic image data: ");
  ASSERT_NE(at, std::string::npos) << run.output;
  std::sscanf(run.output.c_str() + at, "synthetic image data: %u of %u", &planted, &total);
  EXPECT_EQ(planted, total) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Glide at "));
  // No error box: every file the start-up opens is there, the object and
  // model data files of the preload among them.
  EXPECT_THAT(run.output, Not(HasSubstr("message box:"))) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;

  std::string why;
  const std::optional<recomp::png_test::DecodedPng> shot =
      recomp::png_test::decode_png(recomp::png_test::read_file(folder / "intro.png"), why);
  ASSERT_TRUE(shot) << why;
  ASSERT_EQ(shot->width * 3, shot->height * 4);
  const uint32_t scale = shot->width / 640;
  ASSERT_GE(scale, 1u);
  // Row y of the intro's second picture has colour 80 + y / 16 of its
  // palette: red that index, green 255 less it (within the 16-bit screen's
  // precision).
  for (uint32_t y : {8u, 200u, 400u}) {
    const uint32_t x = 40 * scale, row = y * scale;
    const uint8_t* pixel = &shot->pixels[3 * (row * shot->width + x)];
    const int red = 80 + static_cast<int>(y) / 16;
    EXPECT_NEAR(pixel[0], red, 8) << "row " << y;
    EXPECT_NEAR(pixel[1], 255 - red, 8) << "row " << y;
    EXPECT_NEAR(pixel[2], 0, 8) << "row " << y;
  }
}

}  // namespace
}  // namespace game::synthetic
