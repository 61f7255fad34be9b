// The in-game screen's own controls, played in the whole program as a
// player uses them, in one turn of the orders' mission: the chase view
// turned by its keys and by right clicks, the camera dragged with the right
// button in each view (panned, raised and turned with the left button
// held, the unit's eye turned, the overview left alone, the cell camera
// moved), the unit's-eye view by the space bar, the overview, cell view and
// next-unit buttons, the panel's map zoomed by clicks, an order by its key,
// the panel's key, the options
// strip's eight controls, and the editor's free camera and third button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "exe/display/event_messages.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/engine_binding/camera.h"
#include "exe/mission/mission.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/units/unit_sounds.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

constexpr int32_t kCell = 3200;
constexpr size_t kOrdersMissionTank = 1;

std::string hex_step(const char* word, uint32_t address) {
  char step[48];
  std::snprintf(step, sizeof step, "%s:%x", word, address);
  return step;
}

// Peeks of the six words of a camera (eye x, y, z, target x, y, z).
std::string peek_camera(uint32_t camera) {
  std::string steps;
  for (uint32_t i = 0; i < 6; ++i) steps += hex_step("peek", camera + 4 * i) + " ";
  return steps;
}
// The cameras the run's peeks of `camera` reported, in their order.
std::vector<std::array<int32_t, 6>> cameras(const std::string& output, uint32_t camera) {
  std::vector<std::array<int32_t, 6>> found;
  std::array<std::vector<int32_t>, 6> words;
  for (uint32_t i = 0; i < 6; ++i) words[i] = peeked(output, camera + 4 * i);
  for (size_t n = 0; n < words[0].size(); ++n) {
    std::array<int32_t, 6> c{};
    for (uint32_t i = 0; i < 6; ++i) c[i] = n < words[i].size() ? words[i][n] : 0;
    found.push_back(c);
  }
  return found;
}

std::string expect_word(uint32_t address, int32_t value) {
  return expect_step(address, static_cast<uint32_t>(value)) + " ";
}
std::string expect_byte(uint32_t address, uint8_t value) {
  const uint32_t shift = 8 * (address & 3u);
  return expect_step(address & ~3u, uint32_t{value} << shift, 0xffu << shift) + " ";
}
std::string expect_camera(uint32_t camera, std::initializer_list<int32_t> words) {
  std::string steps;
  uint32_t i = 0;
  for (int32_t w : words) steps += expect_word(camera + 4 * i++, w);
  return steps;
}

// The chase view's eye height after a drag of dy with the left button held:
// 64 a pixel, no lower than 4800 under the target, no higher than the
// mission's ceiling.
int32_t raised_eye(int32_t eye_z, int32_t dy, int32_t target_z, int32_t ceiling) {
  const int32_t z = eye_z - 64 * dy;
  if (z <= target_z - 4800) return target_z - 4800;
  if (z >= ceiling) return ceiling;
  return z;
}

// The angle from a to b about the vertical axis, in the engine's steps of
// 4096 to a turn.
double turned_steps(double ax, double ay, double bx, double by) {
  return std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 4096 / (2 * std::acos(-1.0));
}

// Along row y of the 3D view (640 x 480 coordinates): the changes between
// the landscape's two colours, and the share of the row in either or in
// the dark marks the game draws over cells.
struct GroundRow {
  int changes = 0;
  double ground = 0;
};
GroundRow ground_row(const recomp::png_test::DecodedPng& shot, uint32_t y) {
  const uint32_t scale = shot.width / 640;
  GroundRow row;
  if (scale == 0 || shot.pixels.size() < size_t{3} * shot.width * shot.height) return row;
  const auto near = [](const uint8_t* pixel, uint16_t c) {
    const int want[3] = {(c >> 11 & 31) * 255 / 31, (c >> 5 & 63) * 255 / 63, (c & 31) * 255 / 31};
    for (int i = 0; i < 3; ++i)
      if (std::abs(pixel[i] - want[i]) > 8) return false;
    return true;
  };
  int last = -1, ground = 0, total = 0;
  for (uint32_t x = 60; x < 580; ++x, ++total) {
    const uint8_t* pixel = &shot.pixels[3 * (y * scale * shot.width + x * scale)];
    const int kind = near(pixel, kGroundColour) ? 0 : near(pixel, kGroundColourB) ? 1 : -1;
    if (kind < 0) {
      if (pixel[0] < 32 && pixel[1] < 32 && pixel[2] < 32) ++ground;  // the dark marks over the cells
      continue;
    }
    ++ground;
    if (last >= 0 && kind != last) ++row.changes;
    last = kind;
  }
  row.ground = static_cast<double>(ground) / total;
  return row;
}

TEST(SyntheticControls, TheCameraTheViewsTheOrderKeysAndTheOptionsAnswerThePlayer) {
  const MissionLayout mission = orders_mission();
  const UnitPlacement& tank = mission.units[kOrdersMissionTank];
  const int32_t tank_x = kCell * tank.x, tank_y = kCell * tank.y;
  const int32_t ceiling = mission.record.camera_distance;  // the mission's camera height limit
  // The camera bounds: 800 to the last cell's place; their middle.
  const int32_t last_x = kCell * (mission.record.row_length - 1), last_y = kCell * (mission.record.rows - 1);
  const int32_t middle_x = (800 + last_x) / 2, middle_y = (800 + last_y) / 2;
  namespace v = exe::view;
  const std::string chase = peek_camera(v::kChaseCamera);
  const std::string eye = peek_camera(v::kEyeCamera);
  const std::string engine_eye = hex_step("peek", exe::kCameraBlock + exe::kCameraEye) + " " +
                                 hex_step("peek", exe::kCameraBlock + exe::kCameraEye + 4) + " ";
  const std::string angles = hex_step("peek", exe::kCameraBlock) + " " + hex_step("peek", exe::kCameraBlock + 4) + " ";

  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(mission);
  write_folder(files, folder / "game");

  std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) +
                       " " + kEndTurn + round_step(1) + " " + expect_step(exe::kScreenState, 3) +
                       " click:320,240 frame frame " + expect_step(exe::selection::kSelectedId, kOrdersMissionTank, 0xffff) + " " +
                       expect_word(v::kMode, v::kModeChase) + expect_word(v::kChaseQuarter, 0);
  // A click on the panel's map right of its middle shows five cells more
  // across it, one left of the middle five fewer; the selection stays.
  script += expect_word(v::kOverviewZoom, 40) + "click:570,420 frame frame " + expect_word(v::kOverviewZoom, 45) +
            "click:520,425 frame frame click:524,429 frame frame " + expect_word(v::kOverviewZoom, 35) +
            expect_step(exe::selection::kSelectedId, kOrdersMissionTank, 0xffff) + " ";
  // The chase view's quarter by its two keys: E steps it back, Q on.
  script += "type:E frame frame " + expect_word(v::kChaseQuarter, 3) + chase;
  script += "type:Q frame frame type:Q frame frame " + expect_word(v::kChaseQuarter, 1) + chase;
  // A right click left of the middle turns it on, right of it back; one
  // below the view turns nothing. The press hides the cursor.
  script += "down:right,200,200 frame " + expect_byte(exe::kRightButton, 1) + expect_word(exe::kCursorVisible, 0) +
            "up:right frame frame " + expect_word(v::kChaseQuarter, 2) + expect_byte(exe::kRightButton, 0) +
            expect_word(exe::kCursorVisible, 1);
  script += "down:right,500,200 up:right frame frame " + expect_word(v::kChaseQuarter, 1);
  script += "down:right,200,420 up:right frame frame " + expect_word(v::kChaseQuarter, 1) + chase;
  // A drag pans the chase camera; the release after it turns nothing.
  // (Each press is made off the spot of the one before: two quick presses
  // on one spot are a double click, which the screen doesn't take.)
  script += "down:right,300,200 frame move:300,210 frame " + chase + expect_word(exe::kCameraDrag, 1) +
            expect_word(v::kCameraDragged, 1) + expect_word(exe::kMouseX, 300) + expect_word(exe::kMouseY, 200) +
            expect_word(exe::kCursorVisible, 0) + "up:right frame frame " + expect_word(v::kChaseQuarter, 1) +
            expect_word(v::kCameraDragged, 0) + expect_word(exe::kCameraDrag, 0) + expect_word(exe::kCursorVisible, 1);
  // With the left button held as well it lowers the eye and turns the view.
  script += "down:right,340,200 frame down:left frame move:360,210 frame " + chase +
            "up:left frame up:right frame frame " + expect_word(v::kChaseQuarter, 1);
  // The space bar: the unit's eye; a drag lowers its look; the space bar
  // again: the chase view.
  script += "key:32 frame frame " + expect_word(v::kMode, v::kModeUnitEye) + eye;
  script += "down:right,300,220 frame move:300,230 frame " + eye + "up:right frame frame " +
            expect_word(v::kMode, v::kModeUnitEye);
  script += "key:32 frame frame " + expect_word(v::kMode, v::kModeChase);
  // The overview button (right strip, seventh row): the camera high over
  // the map's middle, which a drag leaves alone.
  script += "click:613,267 frame frame " + expect_word(v::kMode, v::kModeOverview) +
            expect_camera(v::kOverviewCamera, {middle_x, middle_y - 100, 146000, middle_x, middle_y, 0}) +
            "shot:overview " + engine_eye;
  script += "down:right,340,220 frame move:350,230 frame up:right frame frame " +
            expect_word(v::kMode, v::kModeOverview) + expect_word(v::kCameraDragged, 0) + engine_eye;
  // The cell view's button (right strip, sixth row): 24000 over the tank's
  // cell, looking a cell on; a drag to the right moves it 300 a pixel.
  script += "click:613,236 frame frame " + expect_word(v::kMode, v::kModeCell) +
            expect_camera(v::kCellCamera, {tank_x, tank_y, 24000, tank_x, tank_y + kCell});
  script += "down:right,300,240 frame move:310,240 frame up:right frame frame " +
            expect_camera(v::kCellCamera, {tank_x + 3000, tank_y, 24000, tank_x + 3000, tank_y + kCell});
  // The button that looks at the other sides' units in view (right strip,
  // fifth row), twice (a few pixels apart: two quick clicks on one spot are
  // a double click).
  script += "click:613,205 frame frame " + hex_step("peek", exe::game_panel::kLastFocused) + " " + chase +
            "click:617,209 frame frame " + hex_step("peek", exe::game_panel::kLastFocused) + " " + chase +
            expect_word(v::kMode, v::kModeCell);
  // The special order by its key: the tank takes the pick-up ahead.
  script += expect_word(exe::mission_value(kPickUpValueIndex), 0) + "type:W frame frame frame frame frame " +
            expect_word(exe::mission_value(kPickUpValueIndex), kPickUpValue) +
            expect_step(exe::selection::kSelectedId, kOrdersMissionTank, 0xffff) + " ";
  // The panel's key L toggles its mode and the cursor with it.
  script += "type:L frame " + expect_word(exe::game_panel::kMode, 1) + expect_byte(exe::kCursorKind, 10) +
            "type:L frame " + expect_word(exe::game_panel::kMode, 0) + expect_byte(exe::kCursorKind, 0);
  // The options strip: each control's press steps its word on, and so does
  // its release; a right press steps it back. The difficulty stays as it
  // is in a mission, and the two display choices stay at 2 on the Glide
  // display.
  struct Control {
    int32_t word;
    std::vector<int32_t> values;  // before, after the press, after the release
  };
  const Control controls[] = {{0, {1, -1, 1}},          {1, {25000, 10000, 0}}, {3, {0, -512, -1024}},
                              {5, {-512, 0, -10000}},   {8, {2, 2, 2}},         {7, {1, 0, 1}},
                              {9, {2, 2, 2}},           {6, {1, 1, 1}}};
  for (size_t k = 0; k < std::size(controls); ++k) {
    const Control& c = controls[k];
    const uint32_t word = exe::option_word(c.word);
    const std::string at = std::to_string(23 + 35 * k) + ",460";
    script += expect_word(word, c.values[0]) + "down:left," + at + " frame " + expect_word(word, c.values[1]) +
              "up:left frame " + expect_word(word, c.values[2]);
  }
  script += "down:right,58,460 frame up:right frame " + expect_word(exe::option_word(1), 10000);
  script += "down:right,163,460 frame up:right frame down:right,163,470 frame up:right frame " +
            expect_word(exe::option_word(8), 2);
  // Right presses step the effects' and the units' volumes back a step
  // each, and leave the difficulty as it is in a mission.
  script += "down:right,93,460 frame up:right frame " +
            expect_word(exe::option_word(exe::kOptionEffectVolume), static_cast<uint32_t>(-512)) +
            "down:right,128,460 frame up:right frame " +
            expect_word(exe::option_word(exe::kOptionUnitVolume), static_cast<uint32_t>(-1024)) +
            "down:right,268,460 frame up:right frame " + expect_word(exe::option_word(exe::kOptionDifficulty), 1);
  // The editor, when its word is set from outside: a left drag turns the
  // engine's camera, a right drag moves it along its heading, the third
  // button is held and let go.
  script += hex_step("poke", exe::kEditorMode) + ",1 frame " + angles + engine_eye;
  script += "down:left,300,200 frame move:310,220 frame up:left frame " + angles + engine_eye +
            hex_step("peek", v::kMouseDirection) + " " + hex_step("peek", v::kMouseDirection + 4) + " ";
  script += "down:right,300,200 frame move:300,210 frame up:right frame " + engine_eye;
  script += "down:middle,300,200 frame " + expect_byte(exe::kThirdButton, 1) + "up:middle frame " +
            expect_byte(exe::kThirdButton, 0) + hex_step("poke", exe::kEditorMode) + ",0 frame quit";

  const GameRun run = run_game(folder, script, "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;

  // The chase camera: quarter 3 puts the eye beyond the low-x, high-y
  // corner, clamped into the bounds and lowered for being so near along x;
  // quarter 1 past the other corner.
  const auto chased = cameras(run.output, v::kChaseCamera);
  ASSERT_EQ(chased.size(), 7u) << run.output;
  const int32_t reach = 8 * 1600;
  for (size_t n : {0u, 1u}) {
    EXPECT_EQ(chased[n][3], tank_x) << n;
    EXPECT_EQ(chased[n][4], tank_y) << n;
  }
  EXPECT_EQ(chased[0][0], 800);
  EXPECT_EQ(chased[0][1], last_y);
  EXPECT_EQ(chased[1][0], tank_x + reach + 9600);
  EXPECT_EQ(chased[1][1], tank_y - reach);
  EXPECT_EQ(chased[0][2], chased[1][2] - (12800 - (tank_x - 800)));
  EXPECT_EQ(chased[2], chased[1]);  // the right clicks' views of quarter 1
  // The pan: eye and target move together, straight back from the view.
  const std::array<int32_t, 6>& before = chased[2];
  const std::array<int32_t, 6>& panned = chased[3];
  const int32_t moved_x = panned[0] - before[0], moved_y = panned[1] - before[1];
  EXPECT_TRUE(moved_x != 0 || moved_y != 0);
  EXPECT_EQ(panned[3] - before[3], moved_x);
  EXPECT_EQ(panned[4] - before[4], moved_y);
  EXPECT_EQ(panned[5], before[5]);
  const double look_x = before[3] - before[0], look_y = before[4] - before[1];
  EXPECT_NEAR(moved_x * look_y - moved_y * look_x, 0, 2 * std::hypot(look_x, look_y));
  // Raised by 10 pixels down and turned by 20 to the right: 640 lower, 60
  // steps about the eye.
  const std::array<int32_t, 6>& raised = chased[4];
  EXPECT_EQ(raised[2], raised_eye(panned[2], 10, panned[5], ceiling));
  EXPECT_EQ(raised[0], panned[0]);
  EXPECT_EQ(raised[1], panned[1]);
  EXPECT_EQ(raised[5], panned[5]);
  const double from_x = panned[3] - panned[0], from_y = panned[4] - panned[1];
  const double to_x = raised[3] - raised[0], to_y = raised[4] - raised[1];
  EXPECT_NEAR(std::hypot(to_x, to_y), std::hypot(from_x, from_y), 3);
  EXPECT_NEAR(std::fabs(turned_steps(from_x, from_y, to_x, to_y)), 60, 0.5);

  // The unit's eye: just ahead of the tank toward row 0, looking on along
  // its facing, 320 down; the drag lowers the look by 100 and turns nothing.
  const auto eyes = cameras(run.output, v::kEyeCamera);
  ASSERT_EQ(eyes.size(), 2u) << run.output;
  EXPECT_EQ(eyes[0][0], tank_x);
  EXPECT_EQ(eyes[0][1], tank_y - 800);
  EXPECT_EQ(eyes[0][3], tank_x);
  EXPECT_EQ(eyes[0][4], tank_y - 2400);
  EXPECT_EQ(eyes[0][2] - eyes[0][5], 320);
  std::array<int32_t, 6> lowered = eyes[0];
  lowered[5] -= 100;
  EXPECT_EQ(eyes[1], lowered);

  // The overview shows the whole map: its rows through the view's middle
  // cross every one of its 16 columns and the margin's cells beside them,
  // and landscape fills them from edge to edge.
  const recomp::png_test::DecodedPng overview = picture(folder, "overview");
  for (uint32_t y : {150u, 204u, 260u}) {
    const GroundRow row = ground_row(overview, y);
    EXPECT_GE(row.changes, mission.record.row_length) << "row " << y;
    EXPECT_GT(row.ground, 0.9) << "row " << y;
  }

  // The overview's camera reached the engine and stayed through the drag.
  const std::vector<int32_t> engine_x = peeked(run.output, exe::kCameraBlock + exe::kCameraEye);
  const std::vector<int32_t> engine_y = peeked(run.output, exe::kCameraBlock + exe::kCameraEye + 4);
  ASSERT_EQ(engine_x.size(), 5u) << run.output;
  ASSERT_EQ(engine_y.size(), 5u) << run.output;
  for (size_t n : {0u, 1u}) {
    EXPECT_EQ(engine_x[n], middle_x) << n;
    EXPECT_EQ(engine_y[n], middle_y - 100) << n;
  }

  // The button looks at the computer side's units one after the other, from
  // the lowest id on.
  const std::vector<int32_t> focused = peeked(run.output, exe::game_panel::kLastFocused);
  ASSERT_EQ(focused.size(), 2u) << run.output;
  std::vector<int32_t> others;
  for (size_t id = 0; id < mission.units.size(); ++id)
    if (mission.units[id].owner != 0) others.push_back(static_cast<int32_t>(id));
  ASSERT_GE(others.size(), 2u);
  EXPECT_EQ(focused[0], others[0]);
  EXPECT_EQ(focused[1], others[1]);
  for (size_t n : {0u, 1u}) {
    const UnitPlacement& unit = mission.units[static_cast<size_t>(others[n])];
    EXPECT_EQ(chased[5 + n][3], kCell * unit.x) << n;
    EXPECT_EQ(chased[5 + n][4], kCell * unit.y) << n;
  }

  // The editor's camera: the left drag of (10, 20) turned the pitch down by
  // 160 and the heading by 80; the right drag of 10 down moved the eye by
  // 40 x 10 along the heading's direction.
  const std::vector<int32_t> pitch_roll = peeked(run.output, exe::kCameraBlock);
  const std::vector<int32_t> heading = peeked(run.output, exe::kCameraBlock + 4);
  ASSERT_EQ(pitch_roll.size(), 2u) << run.output;
  ASSERT_EQ(heading.size(), 2u) << run.output;
  const auto pitch = [](int32_t w) { return static_cast<int16_t>(w & 0xffff); };
  const int32_t want_pitch = std::clamp(pitch(pitch_roll[0]) - 160, -1024, 1024);
  EXPECT_EQ(pitch(pitch_roll[1]), want_pitch);
  EXPECT_EQ(pitch_roll[1] >> 16, pitch_roll[0] >> 16);
  EXPECT_EQ(static_cast<int16_t>(heading[1] & 0xffff), static_cast<int16_t>((heading[0] - 80) & 0xffff));
  EXPECT_EQ(engine_x[3], engine_x[2]);
  EXPECT_EQ(engine_y[3], engine_y[2]);
  const std::vector<int32_t> direction_x = peeked(run.output, v::kMouseDirection);
  const std::vector<int32_t> direction_y = peeked(run.output, v::kMouseDirection + 4);
  ASSERT_EQ(direction_x.size(), 1u) << run.output;
  ASSERT_EQ(direction_y.size(), 1u) << run.output;
  EXPECT_NEAR(std::hypot(direction_x[0], direction_y[0]), 10, 1.5);
  EXPECT_EQ(engine_x[4], engine_x[3] - 400 * direction_x[0]);
  EXPECT_EQ(engine_y[4], engine_y[3] + 400 * direction_y[0]);
}

// The place (strip, row) of each panel button by its code 1..16, where a
// click on it lands.
struct PanelPlace {
  int32_t strip, row;
};
constexpr PanelPlace kPanelPlaces[17] = {{-1, -1}, {1, 0}, {1, 3}, {1, 1}, {1, 2}, {0, 3}, {0, 2}, {0, 1}, {0, 0},
                                         {0, 8},   {1, 8}, {0, 4}, {1, 4}, {1, 6}, {1, 5}, {0, 5}, {0, 6}};

// A key of the panel (typed as `key`) lights the button of `code`; `frame`
// is the button's picture, -1 while it is not offered (the key then does
// nothing).
std::string panel_key(char key, int32_t code, int32_t frame) {
  namespace p = exe::game_panel;
  const PanelPlace at = kPanelPlaces[code];
  return std::string("type:") + key + " frame frame " + expect_word(p::kHoverStrip, at.strip) +
         expect_word(p::kHoverRow, at.row) + expect_word(p::kHoverFrame, frame);
}

// The letters (spaces aside) of a button's hint.
int hint_letters(int text) {
  for (const auto& [n, t] : button_hints())
    if (n == text) return static_cast<int>(std::count_if(t.begin(), t.end(), [](char c) { return c != ' '; }));
  ADD_FAILURE() << "no hint " << text;
  return 0;
}

// A copy whose panel gives its buttons keys, in the orders' mission, at the
// easy difficulty. In the deployment round the buttons that need a round
// under way (giving up, the load and save overlays, the quick load without a
// quick save) are lit by their keys but not offered: each key does nothing,
// and the key of the turn's end ends it. In round 1 the mission's restart
// goes back to the deployment round. In round 1 again the tank, whose roster
// value names its sounds, is chosen and says so; its posture gives it two
// bonus moves, which it takes by its order button (a quick save after it),
// then the pick-up, then the order keys D, G and H; the round's restart by
// its key loads the round's start (the pick-up not taken). Then the keys of
// the unit's eye and the chase view (offered at this difficulty once the
// round's and the mission's starts are saved), of the overview, the cell
// view, the other side's first unit and the next unit, and the mission's
// message, which the next key's press closes. The pointer on each of the
// restart, view and order buttons shows its hint.
TEST(SyntheticControls, ThePanelsKeysItsRestartButtonsABonusMoveAndAUnitsSound) {
  MissionLayout mission = orders_mission();
  mission.units.at(kOrdersMissionTank).posture = 2;
  mission.units.at(kOrdersMissionTank).sound_value = 10;
  namespace v = exe::view;
  namespace s = exe::selection;
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + kFirstMissionName + kMissionExtension] = mission_file(mission);
  files[std::string("Text/English/") + kFirstMissionName + ".txt"] = markup_file({{"B0", "Hold the line."}});
  files[kOptionsFilePath] = options_file("Tester", true, 0);
  for (int category = 0; category < 8; ++category)
    for (int pick = 0; pick < 7; ++pick)
      files["Sounds/" + std::string(kVeteranSoundB) + kVeteranSoundA + std::to_string(category) +
            std::to_string(pick) + ".wav"] = wave_file();
  write_folder(files, folder / "game");
  const std::string picked = expect_word(exe::mission_value(kPickUpValueIndex), kPickUpValue);
  const std::string not_picked = expect_word(exe::mission_value(kPickUpValueIndex), 0);
  std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame + round_step(0) + " ";
  for (const auto& [key, code] : {std::pair{'3', 3}, {'4', 4}, {'5', 5}, {'9', 9}})
    script += panel_key(key, code, -1) + expect_word(exe::kScreenState, 3) + round_step(0) + " ";
  const std::string to_round_1 = "type:0 frame frame " + round_step(1) + " " + expect_word(exe::kScreenState, 3);
  script += to_round_1 + "move:30,143 frame shot:mission click:30,143 frame frame frame " +
            expect_word(exe::kScreenState, 3) + round_step(0) + " " + to_round_1;
  script += "click:320,240 frame frame " + expect_step(s::kSelectedId, kOrdersMissionTank, 0xffff) + " " +
            hex_step("peek", exe::kUnitSoundSlot) + " " +
            "move:449,405 frame shot:bonus click:449,405 frame frame " + kQuickSave + not_picked +
            "type:W frame frame frame frame frame " + picked;
  const std::string current = hex_step("peek", s::kCurrentColumn) + " " + hex_step("peek", s::kCurrentRow) + " " +
                              hex_step("peek", s::kCurrentFrame) + " ";
  script += "move:478,405 frame shot:order5 move:478,454 frame shot:order8 move:30,300 frame ";
  for (const char key : {'G', 'D', 'H'}) script += std::string("type:") + key + " frame frame " + current;
  script += "move:30,112 frame shot:round type:7 frame frame frame " + expect_word(exe::kScreenState, 3) +
            round_step(1) + " " + not_picked;
  script += "move:30,236 frame shot:code15 move:30,267 frame shot:code16 ";
  script += panel_key('8', 15, 33) + expect_word(v::kMode, v::kModeUnitEye);
  script += panel_key('1', 16, 35) + expect_word(v::kMode, v::kModeChase);
  script += panel_key('B', 13, 18) + expect_word(v::kMode, v::kModeOverview);
  script += panel_key('C', 14, 22) + expect_word(v::kMode, v::kModeCell);
  script += panel_key('A', 12, 14) + hex_step("peek", exe::game_panel::kLastFocused) + " ";
  script += panel_key('@', 11, 20) + hex_step("peek", s::kSelectedId) + " ";
  script += panel_key('2', 2, 4) + expect_word(exe::kEventMessageOpen, 1);
  script += "type:Z frame frame " + expect_word(exe::kEventMessageOpen, 0) + "quit";

  const GameRun run = run_game(folder, script, "--addon");
  ASSERT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;

  // Each restart button's hint, in white over the view's top left, one
  // glyph a letter.
  const Area hint{60, 22, 400, 38};
  const int round_hint = count_colour(picture(folder, "round"), hint, 0xffff, 1).first;
  const int mission_hint = count_colour(picture(folder, "mission"), hint, 0xffff, 1).first;
  EXPECT_GT(round_hint, 0);
  EXPECT_EQ(round_hint * hint_letters(35), mission_hint * hint_letters(38));
  for (const auto& [shot, text] :
       {std::pair{"code15", 39}, {"code16", 46}, {"bonus", 41}, {"order5", 43}, {"order8", 45}})
    EXPECT_EQ(count_colour(picture(folder, shot), hint, 0xffff, 1).first * hint_letters(38),
              round_hint * hint_letters(text))
        << shot;

  // The order keys: G lights kind 5's button (column 2, row 0) and H kind
  // 8's (2, 1), neither offered once the tank has acted; D gives kind 1,
  // which the tank takes, and the panel, refreshed for the pointer off its
  // buttons, lights none.
  const std::vector<int32_t> column = peeked(run.output, s::kCurrentColumn);
  const std::vector<int32_t> row = peeked(run.output, s::kCurrentRow);
  const std::vector<int32_t> frame = peeked(run.output, s::kCurrentFrame);
  EXPECT_EQ(column, (std::vector<int32_t>{2, -1, 2}));
  EXPECT_EQ(row, (std::vector<int32_t>{0, -1, 1}));
  EXPECT_EQ(frame, (std::vector<int32_t>{-1, -1, -1}));

  // The bonus moves' order: the quick save made after it holds the tank
  // with its two bonus moves added and used up, the restart's save of the
  // round's start the tank as the round began.
  const std::vector<uint8_t> ordered = file_bytes(folder / "game/Save/Addn32.sav");
  const std::vector<uint8_t> started = file_bytes(folder / "game/Save/Addn33.sav");
  const uint8_t* after = saved_unit_record(ordered, mission, kOrdersMissionTank);
  const uint8_t* before = saved_unit_record(started, mission, kOrdersMissionTank);
  ASSERT_NE(after, nullptr);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before[exe::kUnitBonusMoves], 2);
  EXPECT_EQ(after[exe::kUnitBonusMoves], exe::kBonusUsed);
  EXPECT_EQ(after[exe::kUnitMovesLeft], before[exe::kUnitMovesLeft] + 2);

  // The tank's roster value names its sounds: chosen, it says so from a
  // sound file of those texts (the only ones there are).
  const std::vector<int32_t> sound = peeked(run.output, exe::kUnitSoundSlot);
  ASSERT_EQ(sound.size(), 1u) << run.output;
  EXPECT_NE(sound[0], exe::kNoUnitSound);

  // The other side's first unit looked at; the next unit of player 0 chosen.
  std::vector<size_t> others;
  for (size_t id = 0; id < mission.units.size(); ++id)
    if (mission.units[id].owner != 0) others.push_back(id);
  const std::vector<int32_t> focused = peeked(run.output, exe::game_panel::kLastFocused);
  ASSERT_EQ(focused.size(), 1u) << run.output;
  ASSERT_FALSE(others.empty());
  EXPECT_EQ(focused[0], static_cast<int32_t>(others[0]));
  const std::vector<int32_t> selected = peeked(run.output, s::kSelectedId);
  ASSERT_EQ(selected.size(), 1u) << run.output;
  const auto chosen = static_cast<size_t>(selected[0] & 0xffff);
  ASSERT_LT(chosen, mission.units.size());
  EXPECT_EQ(mission.units[chosen].owner, 0);
}

}  // namespace
}  // namespace game::synthetic
