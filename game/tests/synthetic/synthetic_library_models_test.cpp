// Units whose models are the object library's, played in the whole program
// on the synthetic game's first mission with its tank, howitzer and scout
// of the library models' types: the tank's move plays its move model, the
// howitzer's attack its attack model, and the scout's loss takes its unit's
// instance and model out of the instance group.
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
TEST(SyntheticLibraryModels, TheUnitsModelsPlayFromPlacementToRemoval) {
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    run_library_models(folder, to_the_first_rounds_attack() + "frame frame quit", command);
  }
}

}  // namespace
}  // namespace game::synthetic
