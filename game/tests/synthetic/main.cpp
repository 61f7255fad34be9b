// The synthetic game's test program. Started with --run-game it is the game
// program itself, on a folder the tests made; the tests start it so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "synthetic_game.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "--run-game")
    game::synthetic::run_program(std::vector<std::string>(argv + 2, argv + argc));
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
