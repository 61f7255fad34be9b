// The game thread: builds the guest world and runs the game's code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/game_description.h"

namespace recomp {

// What the game thread receives from the program start.
struct GameThreadStart {
  const GameDescription* description = nullptr;
  std::string folder;
  std::vector<bool> add_on_flags;
  std::vector<uint32_t> mod_values;
  std::string command_line;
};

// Loads the modules, reserves the guest space, binds imports, runs the DLL
// entries and calls the executable's entry point. Returns when that entry
// point returns; a fatal stop throws FatalStop.
void run_game(const GameThreadStart& start);

}  // namespace recomp
