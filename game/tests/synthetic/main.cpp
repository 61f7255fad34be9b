// The synthetic game's test program. Started with --run-game it is the game
// program itself, on a folder the tests made; the tests start it so.
// --write-game writes the folder alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "synthetic_bench_missions.h"
#include "synthetic_game.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "--run-game")
    game::synthetic::run_program(std::vector<std::string>(argv + 2, argv + argc));
  // The game's folder alone, to run by hand: --write-game FOLDER, then
  // --run-game FOLDER.
  if (argc == 3 && std::string_view(argv[1]) == "--write-game") {
    game::synthetic::write_folder(game::synthetic::game_files(), argv[2]);
    return 0;
  }
  // The benchmark's larger missions, into a game folder written before.
  if (argc == 3 && std::string_view(argv[1]) == "--write-bench-missions") {
    game::synthetic::Files files;
    game::synthetic::add_bench_missions(files);
    game::synthetic::write_folder(files, argv[2]);
    return 0;
  }
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
