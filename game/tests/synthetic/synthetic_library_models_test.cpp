// Units whose models are the object library's, played in the whole program
// on the synthetic game's first mission with its tank, howitzer and scout
// of the library models' types: the tank's move plays its move model, the
// howitzer's attack its attack model, and the scout's loss takes its unit's
// instance and model out of the instance group.
//
// Not run yet: the game stops where the first unit's model builds its node
// tree. A node added under the model's root node tells the tree's owner,
// the model instance, through slot 8 of its primary table (0x4b2244), and
// which of the model instance's operations stands there is not known: the
// start serves the slot with a stop that names it. Past it, the unit's 3D
// instance asks the model for its value components, and the model makes
// its component group, an ObjectGroupA, whose constructor (0x49c92b) stores
// class tables that no place of the program locates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "synthetic_game.h"
#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

GameRun run_library_models(const recomp::testkit::TempFolder& folder, const std::string& script,
                           const char* command) {
  const EngineCommandLine command_line(command);
  write_folder(library_models_game_files(), folder / "game");
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
  EXPECT_EQ(run.code, 0) << command << run.output;
  return run;
}

// The first round's move and attack with the library models' units, in each
// engine.
TEST(SyntheticLibraryModels, DISABLED_TheUnitsModelsPlayFromPlacementToRemoval) {
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    run_library_models(folder, to_the_first_rounds_attack() + "frame frame quit", command);
  }
}

}  // namespace
}  // namespace game::synthetic
