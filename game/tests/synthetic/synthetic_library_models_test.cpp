// Units whose models are the object library's, played in the whole program
// on the synthetic game's first mission with its tank, howitzer and scout
// of the library models' types: the tank's move plays its move model, the
// howitzer's attack its attack model, and the scout's loss takes its unit's
// instance and library object out of the instance group scene's list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "synthetic_game.h"
#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::ElementsAre;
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

// The "models" lines of a run, in their order.
std::vector<std::string> models_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("models: ")) lines.push_back(line);
  }
  return lines;
}

std::string attached_line(std::initializer_list<size_t> units) {
  std::string line = "models: " + std::to_string(units.size()) + " attached, 0 subscriptions;";
  for (size_t u : units) line += " unit " + std::to_string(u) + " attached";
  return line;
}

// The first round's move and attack with the library models' units, in each
// engine: until the howitzer's attack destroys the scout, the scene keeps
// all three units' library objects attached; after it, the scout's is gone
// from the scene's list and its instance holds none, while the other two
// stay. The attack model's marker callback subscribes to nothing: the
// registration slot it is handed to (slot 20 of the playback component's
// ComponentInterface, a word past that table's end) is the playback
// interface's no-op, so the scene's clock never has a subscription.
TEST(SyntheticLibraryModels, TheUnitsModelsPlayFromPlacementToRemoval) {
  std::string to_the_attack = to_the_first_rounds_attack();
  ASSERT_TRUE(to_the_attack.ends_with(kAttackTheScout));
  to_the_attack.insert(to_the_attack.size() - std::strlen(kAttackTheScout), "models ");
  for (const char* command : kEngines) {
    recomp::testkit::TempFolder folder;
    const GameRun run = run_library_models(folder, to_the_attack + "models frame frame quit", command);
    EXPECT_THAT(models_lines(run.output),
                ElementsAre(attached_line({kLibraryTank, kLibraryHowitzer, kLibraryScout}),
                            attached_line({kLibraryTank, kLibraryHowitzer})))
        << command << run.output;
  }
}

}  // namespace
}  // namespace game::synthetic
