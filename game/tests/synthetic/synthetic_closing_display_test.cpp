// The closing display played as a player sees it: a new campaign whose
// first mission has entry 255 opens the between-mission screen on the
// engine display over the whole screen, which shows its resource sets
// phase by phase and then leads to the session screen's closing page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/saves/display_preview.h"
#include "exe/screens/screens.h"
#include "synthetic_closing_display.h"
#include "synthetic_display.h"
#include "synthetic_game.h"
#include "synthetic_models.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The frames after the display's first at which the road takes its two
// pictures, by engine: one while the first phase shows its sets, one while
// the last does, after three restarts of the engine; and the frames it
// plays in all. The software engine's frames come from blits that the
// run's clock does not take as frames shown, so its display's clock moves
// only by the waits for the script's steps, and each set lasts a few
// frames more.
struct ClosingFrames {
  int first_shot, last_shot, frames;
};
constexpr ClosingFrames kGlideClosingFrames = {5, 60, 100}, kSoftwareClosingFrames = {10, 330, 400};
// The first palette colour of the session screen's closing page.
constexpr int kClosingPageColour = 24;

std::string script_steps(std::initializer_list<std::string> list) {
  std::string script;
  for (const std::string& step : list) script += step + " ";
  return script;
}

const ModelTexture& display_texture(const char* name) {
  for (const ModelTexture& t : model_textures())
    if (std::string(t.name) == name) return t;
  throw std::out_of_range(name);
}

// The display's model, the library units' hull and turret, in the box its
// projection through the camera the run peeked gives in the display's view
// (the whole screen unless said), and nowhere beside it.
void expect_model_in_its_box(const recomp::png_test::DecodedPng& shot, const std::optional<CameraView>& camera,
                             const std::string& what, const ViewRect& display = {0, 0, 640, 480, 640 * kDisplayDepthFactor}) {
  ASSERT_TRUE(camera) << what;
  EXPECT_EQ(std::vector(std::begin(camera->eye), std::end(camera->eye)),
            (std::vector<double>{kDisplayCameraX, kDisplayCameraY, kDisplayCameraZ}))
      << what;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int corner = 0; corner < 8; ++corner) {
    const auto at = camera->project(kDisplayModelX + (corner & 1 ? 1300 : -1300), kDisplayModelY + (corner & 2 ? 1300 : -1300),
                                    kDisplayModelZ + (corner & 4 ? 2400 : -100), display);
    ASSERT_TRUE(at) << what;
    x0 = std::min(x0, at->first), y0 = std::min(y0, at->second);
    x1 = std::max(x1, at->first), y1 = std::max(y1, at->second);
  }
  ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 < 640 && y1 < 480) << what << ": " << x0 << ", " << y0;
  const Area box{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1), static_cast<uint32_t>(y1)};
  for (const char* texture : {"tank", "gun"})
    for (uint16_t colour : display_texture(texture).colours) {
      EXPECT_GT(count_colour(shot, box, colour, 1).first, 400) << what << ", " << texture << " " << colour;
      const Area beside[] = {{0, 0, 640, box.y0}, {0, box.y1 + 1, 640, 480}, {0, box.y0, box.x0, box.y1 + 1},
                             {box.x1 + 1, box.y0, 640, box.y1 + 1}};
      for (const Area& a : beside) {
        if (a.x1 > a.x0 && a.y1 > a.y0) {
          EXPECT_EQ(count_colour(shot, a, colour, 1).first, 0) << what << ", " << texture << " " << colour;
        }
      }
    }
}

// The new campaign opens the between-mission screen on the display page
// (display kind 1, over the whole screen) for the first mission's entry
// 255, in each engine. The display's loader shows every set of its four
// phases in turn, each until its playback ends: the 15 numbered sets with
// the music track 2, then, after the engine is restarted from its new
// paths, the 34 of the second phase with the tracks 3 and 2, the four fixed
// sets of the third with track 3 and the seven of the fourth, which keeps
// the music. Each set's objects are the ones its texts name, and the view
// draws its model in the first phase and in the last, after three
// restarts. Past the last set the display ends the page, and the game
// goes to the session screen's closing page, whose one way leads out.
TEST(SyntheticDisplayPages, TheClosingDisplayShowsEverySetPhaseByPhase) {
  recomp::testkit::TempFolder folder;
  write_folder(closing_display_game_files(), folder / "game");
  std::vector<std::string> expected;
  const std::vector<std::vector<int>> music = closing_music();
  for (const ClosingSet& s : closing_sets()) {
    std::string line = "set: phase " + std::to_string(s.phase) + ": " + s.first_file + " " + s.first_object + " " +
                       s.second_file + " " + s.second_object + "; music";
    for (int track : music.at(static_cast<size_t>(s.phase - 1))) line += " " + std::to_string(track);
    expected.push_back(line);
  }
  expected.push_back("set: none");
  ASSERT_EQ(expected.size(), 15u + 34u + 4u + 7u + 1u);

  for (const char* command : kEngines) {
    const EngineCamera& engine = *command == 0 ? kGlideCamera : kSoftwareCamera;
    const ClosingFrames& at = *command == 0 ? kGlideClosingFrames : kSoftwareClosingFrames;
    std::string frames;
    for (int k = 1; k <= at.frames; ++k) {
      // Each frame's step (the phase, peeked) has the game wait for a
      // message, which moves the run's clock on where the frames shown do
      // not (the software engine's, by blits): the display page paces no
      // frames of its own, and its sets' playbacks would stand still.
      frames += "frame " + peek(exe::kDisplayPhase);
      const std::string showing =
          expect_step(exe::kDisplayLoading, 1) + " " + expect_step(exe::kDisplayPhase, k == at.first_shot ? 1 : 4);
      if (k == at.first_shot) frames += showing + " shot:first " + engine.peeks();
      if (k == at.last_shot) frames += showing + " shot:last " + engine.peeks();
    }
    const std::string script = "click:320,430 frame sets click:326,430 frame " +
                               script_steps({expect_step(exe::kScreenState, 2), expect_step(exe::kPrepPage, exe::kPrepDisplayPage),
                                      expect_step(exe::kDisplaySetUp, 1), expect_step(exe::kDisplayKind, 1),
                                      expect_step(exe::kPrepViewKeep, 1)}) +
                               frames + script_steps({expect_step(exe::kScreenState, 1)}) + "shot:closing " + kQuit +
                               "quit";
    const GameRun run = [&] {
      const EngineCommandLine command_line(command);
      return run_game(folder, script, "--addon");
    }();
    // The closing page's way out ends the game before the script's end.
    EXPECT_THAT(run.output, Not(HasSubstr("expect failed"))) << command << run.output;
    EXPECT_THAT(run.output, HasSubstr("the game exited with code 1")) << command << run.output;
    EXPECT_EQ(run.code, 1) << command << run.output;

    std::vector<std::string> shown;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("set: ")) shown.push_back(line);
    }
    EXPECT_THAT(shown, ElementsAreArray(expected)) << command;
    expect_model_in_its_box(picture(folder, "first"), engine.read(run.output, 0), std::string(command) + ", first phase");
    expect_model_in_its_box(picture(folder, "last"), engine.read(run.output, 1), std::string(command) + ", last phase");
    expect_bands(picture(folder, "closing"), kClosingPageColour, 40, "closing page");
  }
}


// The campaign map's region 10, chosen and confirmed on the map page of a
// new campaign, opens the display page for display kind 14 in the map
// page's view, in each engine. Its loader shows the fixed set of its first
// phase with the music track 3, then, after the engine is restarted, the
// 18 sets of the second with the track 2, each the same model instance
// with a playback of its own, and the last of them once more; the view
// draws its model in the map page's view. Past the last set the display
// closes (its view, its sets and the engine it started let go) and the map
// page opens again.
TEST(SyntheticDisplayPages, TheMapRegionsDisplayShowsItsSetsInTheMapView) {
  recomp::testkit::TempFolder folder;
  write_folder(map_display_game_files(), folder / "game");
  std::vector<std::string> expected;
  const std::vector<std::vector<int>> music = map_display_music();
  for (const ClosingSet& s : map_display_sets()) {
    std::string line = "set: phase " + std::to_string(s.phase) + ": " + s.first_file + " " + s.first_object + " " +
                       s.second_file + " " + s.second_object + "; music";
    for (int track : music.at(static_cast<size_t>(s.phase - 1))) line += " " + std::to_string(track);
    expected.push_back(line);
  }
  expected.push_back("set: none");
  ASSERT_EQ(expected.size(), 1u + 18u + 1u + 1u);
  const ViewRect view = {exe::kPrepMapViewX, exe::kPrepMapViewY, exe::kPrepMapViewWidth, exe::kPrepMapViewHeight,
                         exe::kPrepMapViewWidth * kDisplayDepthFactor};
  // The region's cell, lit for the first mission, is the one under the
  // map view's left part.
  const std::string region = "150,200";
  for (const char* command : kEngines) {
    const EngineCamera& engine = *command == 0 ? kGlideCamera : kSoftwareCamera;
    // The frame of the picture, while the second phase shows its sets, and
    // the frames played in all (the software engine's display takes longer,
    // as on the closing display's road).
    const int shot_frame = *command == 0 ? 10 : 60, last_frame = *command == 0 ? 60 : 160;
    std::string frames;
    for (int k = 1; k <= last_frame; ++k) {
      frames += "frame " + peek(exe::kDisplayPhase);
      if (k == shot_frame)
        frames += script_steps({expect_step(exe::kDisplayLoading, 1), expect_step(exe::kDisplayPhase, 2),
                                expect_step(exe::kPrepViewKeep, 0)}) +
                  "shot:view " + engine.peeks();
    }
    const std::string script =
        std::string(kToTheMap) + script_steps({expect_step(exe::kPrepPage, exe::kPrepMapPage)}) + "frame move:" + region +
        " frame click:" + region + " frame frame " + script_steps({expect_step(exe::kPrepSelectedCellSet, 10)}) +
        "sets click:" + region + " frame " + script_steps({expect_step(exe::kDisplayKind, 14)}) + frames +
        script_steps({expect_step(exe::kPrepPage, exe::kPrepMapPage), expect_step(exe::kDisplaySetUp, 0)}) + "quit";
    const GameRun run = [&] {
      const EngineCommandLine command_line(command);
      return run_game(folder, script, "--addon");
    }();
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << command << run.output;
    EXPECT_EQ(run.code, 0) << command << run.output;

    std::vector<std::string> shown;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("set: ")) shown.push_back(line);
    }
    EXPECT_THAT(shown, ElementsAreArray(expected)) << command;
    expect_model_in_its_box(picture(folder, "view"), engine.read(run.output), std::string(command) + ", map view", view);
  }
}

// The campaign map's region 10 of copies whose region table gives it the
// display page of kind 2, 3, 7 or 15 in place of 14: chosen and confirmed,
// it opens that display in the map page's view, whose loader (the third,
// fifth, sixth and seventh variants) shows its sets phase by phase, each
// until its playback ends, with its phases' music, the engine restarted
// before the sixth's second phase; the view draws the set's model, and past
// the last set the display closes and the map page opens again. In Glide,
// and the fifth variant's single set in the software engine too.
TEST(SyntheticDisplayPages, TheOtherDisplayKindsOfARegionShowTheirSets) {
  struct Row {
    int kind;
    uint8_t region_case;
    const char* command;
  };
  std::vector<Row> rows;
  for (size_t k = 0; k < std::size(kRegionDisplayKinds); ++k)
    rows.push_back({kRegionDisplayKinds[k], kRegionDisplayCases[k], kEngines[0]});
  rows.push_back({kRegionDisplayKinds[1], kRegionDisplayCases[1], kEngines[1]});
  const ViewRect view = {exe::kPrepMapViewX, exe::kPrepMapViewY, exe::kPrepMapViewWidth, exe::kPrepMapViewHeight,
                         exe::kPrepMapViewWidth * kDisplayDepthFactor};
  const std::string region = "150,200";
  constexpr uint32_t kRegion10 = 10;
  for (const Row& row : rows) {
    const std::string what = "kind " + std::to_string(row.kind) + (*row.command ? ", software" : ", Glide");
    SCOPED_TRACE(what);
    recomp::testkit::TempFolder folder;
    Files files = map_display_game_files();
    files["Morvanteth.exe"] = game_files({.display_time_factor = kClosingTimeFactor,
                                          .patches = {{exe::kPreviewCaseBytes + kRegion10 - 1, {row.region_case}}}})
                                  .at("Morvanteth.exe");
    write_folder(files, folder / "game");
    std::vector<std::string> expected;
    const std::vector<std::vector<int>> music = region_display_music(row.kind);
    const std::vector<ClosingSet> sets = region_display_sets(row.kind);
    for (const ClosingSet& set : sets) {
      std::string line = "set: phase " + std::to_string(set.phase) + ": " + set.first_file + " " + set.first_object +
                         " " + set.second_file + " " + set.second_object + "; music";
      for (int track : music.at(static_cast<size_t>(set.phase - 1))) line += " " + std::to_string(track);
      expected.push_back(line);
    }
    expected.push_back("set: none");
    const EngineCamera& engine = *row.command == 0 ? kGlideCamera : kSoftwareCamera;
    // The picture of the display's first frame, while its first set shows,
    // and frames enough for every set (the software engine's display takes
    // longer).
    const int last_frame = static_cast<int>(sets.size()) * (*row.command == 0 ? 2 : 6) + 10;
    std::string frames = script_steps({expect_step(exe::kDisplayLoading, 1)}) + "shot:view " + engine.peeks();
    for (int k = 0; k < last_frame; ++k) frames += "frame ";
    const std::string script =
        std::string(kToTheMap) + script_steps({expect_step(exe::kPrepPage, exe::kPrepMapPage)}) + "frame move:" +
        region + " frame click:" + region + " frame frame " +
        script_steps({expect_step(exe::kPrepSelectedCellSet, kRegion10)}) + "sets click:" + region + " frame " +
        script_steps({expect_step(exe::kDisplayKind, static_cast<uint32_t>(row.kind))}) + frames +
        script_steps({expect_step(exe::kPrepPage, exe::kPrepMapPage), expect_step(exe::kDisplaySetUp, 0)}) + "quit";
    const GameRun run = [&] {
      const EngineCommandLine command_line(row.command);
      return run_game(folder, script, "--addon");
    }();
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
    EXPECT_EQ(run.code, 0) << run.output;
    std::vector<std::string> shown;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("set: ")) shown.push_back(line);
    }
    EXPECT_THAT(shown, ElementsAreArray(expected));
    expect_model_in_its_box(picture(folder, "view"), engine.read(run.output), what + ", map view", view);
  }
}

}  // namespace
}  // namespace game::synthetic
