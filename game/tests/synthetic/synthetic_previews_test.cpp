// The between-mission screen's pictures and previews played as a player
// would, on the synthetic game: the briefing's pictures and spoken part,
// the keyword commands, the unit page's turning model and animated class
// picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exe/between_missions/prep_screen.h"
#include "exe/display/event_messages.h"
#include "exe/display/options.h"
#include "exe/engine_binding/camera.h"
#include "exe/objects/unit_model_names.h"
#include "exe/scenes/scene_tables.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/units/units.h"
#include "synthetic_files.h"
#include "synthetic_front_end.h"
#include "synthetic_game.h"
#include "synthetic_library.h"
#include "synthetic_models.h"
#include "synthetic_mission.h"
#include "synthetic_one_computer.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

// The picture's colour at (x, y) of 640 x 480 coordinates, within 8 a
// channel of the 5-6-5 `colour`.
bool shows(const recomp::png_test::DecodedPng& shot, int x, int y, uint16_t colour) {
  const uint32_t scale = shot.width / 640;
  if (x < 0 || y < 0 || x >= 640 || y >= 480 || scale == 0) return false;
  const uint8_t* p = &shot.pixels[3 * (static_cast<size_t>(y) * scale * shot.width + static_cast<size_t>(x) * scale)];
  const int want[3] = {(colour >> 11 & 31) * 255 / 31, (colour >> 5 & 63) * 255 / 63, (colour & 31) * 255 / 31};
  for (int c = 0; c < 3; ++c)
    if (std::abs(p[c] - want[c]) > 8) return false;
  return true;
}

uint32_t colour_at(const recomp::png_test::DecodedPng& shot, int x, int y) {
  const uint32_t scale = shot.width / 640;
  const uint8_t* p = &shot.pixels[3 * (static_cast<size_t>(y) * scale * shot.width + static_cast<size_t>(x) * scale)];
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

uint16_t grey565(uint8_t g) { return static_cast<uint16_t>((g >> 3) << 11 | (g >> 2) << 5 | g >> 3); }

// A briefing picture at (x, y) shows its grey over all of its inside that
// lies on the screen (but the screen's last column, which pictures never
// reach), framed by a black line and a dark grey one outside it wherever
// those lie on the screen; a frame whose corner lies left of or above the
// screen is not drawn at all, as the game's outline, comparing unsigned,
// draws nothing there.
constexpr int kDrawnColumns = 639;
void expect_framed_picture(const recomp::png_test::DecodedPng& shot, ScreenPoint at, const char* what) {
  SCOPED_TRACE(what);
  const int w = kBriefingPictureWidth, h = kBriefingPictureHeight;
  const uint16_t grey = grey565(kBriefingPictureColour);
  int inside = 0, shown = 0;
  for (int y = at.y; y < at.y + h; y += 3)
    for (int x = at.x; x < at.x + w && x < kDrawnColumns; x += 3) ++inside, shown += shows(shot, x, y, grey) ? 1 : 0;
  EXPECT_GT(inside, 0);
  EXPECT_EQ(shown, inside);
  for (const auto& [ring, colour] : {std::pair{1, uint16_t{0x0000}}, {2, uint16_t{0x31A6}}}) {
    if (at.x - ring < 0 || at.y - ring < 0) {
      EXPECT_FALSE(shows(shot, at.x + w - 1 + ring, at.y + h / 2, colour)) << "right of an undrawn ring " << ring;
      continue;
    }
    // The frame's left and right columns and its top and bottom rows.
    for (int y = std::max(at.y - ring, 0); y <= at.y + h - 1 + ring; y += 3) {
      if (at.x - ring >= 0) {
        EXPECT_TRUE(shows(shot, at.x - ring, y, colour)) << "left, ring " << ring << ", y " << y;
      }
      if (at.x + w - 1 + ring < 640) {
        EXPECT_TRUE(shows(shot, at.x + w - 1 + ring, y, colour)) << "right, y " << y;
      }
    }
    for (int x = std::max(at.x - ring, 0); x <= at.x + w - 1 + ring && x < 640; x += 3) {
      if (at.y - ring >= 0) {
        EXPECT_TRUE(shows(shot, x, at.y - ring, colour)) << "top, ring " << ring << ", x " << x;
      }
      EXPECT_TRUE(shows(shot, x, at.y + h - 1 + ring, colour)) << "bottom, ring " << ring << ", x " << x;
    }
  }
}

// A click on window w of the row along the bottom of the between-mission
// screen's pages.
std::string bottom_window(int w) {
  const std::string at = std::to_string(120 + 140 * w) + ",430";
  return "move:" + at + " frame click:" + at + " frame frame ";
}

// The add-on's campaign: the first mission's briefing shows part 0's two
// pictures with the spoken part, each picture framed and its frame cut by
// the screen where it runs past an edge (the first by the right edge, the
// second, whose entry gives no place, at the top-left corner, where its
// outer frame would start off the screen and is not drawn); part 1 its
// own picture. Back on the map page the keyword commands: the keyword's
// start, one append too few and a command, which does nothing and keeps
// the keyword going; a second append and the command again, which gives
// player 0 a balance of 500 and ends the keyword; then the keyword again
// and the function key of the command that marks the map's flagged cells.
TEST(SyntheticPreviews, TheBriefingsPicturesAndTheKeywordCommands) {
  recomp::testkit::TempFolder folder;
  write_folder(front_end_game_files(), folder / "game");
  const auto flag = [](uint32_t v) { return expect_step(exe::kPrepEditFlag, v) + " "; };
  const std::string script =
      std::string(kToTheMap) + kToTheBriefing + expect_step(exe::kPrepBriefingPart, 0) + " " +
      peek(exe::kPrepBriefingSound) + "frame frame shot:part0 " + bottom_window(1) +
      expect_step(exe::kPrepBriefingPart, 1) + " frame frame shot:part1 " + bottom_window(0) +
      expect_step(exe::kPrepPage, exe::kPrepMapPage) + " " +
      // A drag with the right button held moves the map's camera.
      peeks(exe::kCameraBlock + exe::kCameraEye, 12) +
      "down:right,300,300 frame move:320,310 frame move:330,320 frame up:right frame frame " +
      peeks(exe::kCameraBlock + exe::kCameraEye, 12) +
      peek(exe::player_balance(0)) + flag(0) +
      "type:\x16 frame " + flag(1) + "type:\x17 frame type:\x19 frame " + flag(1) + peek(exe::player_balance(0)) +
      "type:\x17 frame type:\x19 frame " + flag(0) + expect_step(exe::player_balance(0), 500) +
      " type:\x16 frame type:\x17 frame type:\x17 frame key:121 frame " + flag(0) + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  // The spoken part was loaded into a sound slot.
  const std::vector<int32_t> sound = peeked(run.output, exe::kPrepBriefingSound);
  ASSERT_EQ(sound.size(), 1u);
  EXPECT_GE(sound[0], 0);
  const recomp::png_test::DecodedPng part0 = picture(folder, "part0"), part1 = picture(folder, "part1");
  expect_framed_picture(part0, kBriefingPictureAt, "part 0's first picture");
  expect_framed_picture(part0, {1, 1}, "part 0's second picture");
  expect_framed_picture(part1, kBriefingPart1At, "part 1's picture");
  EXPECT_FALSE(shows(part1, kBriefingPictureAt.x + 8, kBriefingPictureAt.y + 8, grey565(kBriefingPictureColour)));
  // The drag moved the camera's eye.
  std::vector<std::vector<int32_t>> eye;
  for (uint32_t k = 0; k < 3; ++k) eye.push_back(peeked(run.output, exe::kCameraBlock + exe::kCameraEye + 4 * k));
  ASSERT_EQ(eye[0].size(), 2u);
  EXPECT_TRUE(eye[0][0] != eye[0][1] || eye[1][0] != eye[1][1] || eye[2][0] != eye[2][1]);
  // The balance was not changed by the command typed too soon.
  const std::vector<int32_t> balance = peeked(run.output, exe::player_balance(0));
  ASSERT_EQ(balance.size(), 2u);
  EXPECT_EQ(balance[1], balance[0]);
  EXPECT_NE(balance[0], 500);
}

// The unit page's tips of its class picture and its description box (the
// screen's bank texts 160 on, by part), and their colour.
constexpr int kClassTipText = 168, kDescriptionTipText = 167;
constexpr uint16_t kTipColour = 0xff19;

// The share of the sampled pixels of the area whose colour differs between
// the two pictures.
double changed_share(const recomp::png_test::DecodedPng& a, const recomp::png_test::DecodedPng& b, Area area) {
  const uint32_t scale = a.width / 640;
  if (scale == 0 || a.width != b.width || a.height != b.height) return -1;
  int changed = 0, total = 0;
  for (uint32_t y = area.y0; y < area.y1; y += 2)
    for (uint32_t x = area.x0; x < area.x1; x += 2, ++total) {
      const size_t at = 3 * (size_t{y} * scale * a.width + size_t{x} * scale);
      changed += a.pixels[at] != b.pixels[at] || a.pixels[at + 1] != b.pixels[at + 1] || a.pixels[at + 2] != b.pixels[at + 2];
    }
  return total ? static_cast<double>(changed) / total : -1;
}

// A click on the name field of the training list's entry k (the page lays
// them out two a row, 200 x 30 from (140, 70), 250 apart across and 35
// down).
std::string training_entry_click(int k) {
  const std::string at = std::to_string(240 + 250 * (k % 2)) + "," + std::to_string(85 + 35 * (k / 2));
  return "move:" + at + " frame click:" + at + " frame frame ";
}

// In a game at one computer's deployment round player 0 buys two units
// and opens the first's unit page: the picture of the unit's class (its picture set
// and the classes' palette, loaded when the page first draws) plays its
// frames at (500, 200), two drawn frames each, round and round; elsewhere
// the page stands still. Its commands switch the picture off and on,
// choose the previous choice (before the first class: the first order
// record, which shows the shared info page),
// step to the next unit and back and open the training list of order
// records, switched there to the classes, whose first entry goes back;
// back on the roster page, the keyword's third command
// raises the training of every unit of player 0's roster to its most.
// Where the mouse rests on one of the page's parts, the part's tip (a text
// of the screen's bank, whose copy gives two) shows above it in a dimmed
// box, moved left to end at the screen's edge where it would run past it.
TEST(SyntheticPreviews, TheUnitPagesClassPictureAndTheTrainingCommand) {
  recomp::testkit::TempFolder folder;
  Files files = front_end_game_files();
  std::map<int, std::string> bank = prep_bank_texts();
  bank[kClassTipText] = "Class";
  bank[kDescriptionTipText] = "The class and its orders, in full";
  files[prep_bank_path()] = text_bank_file(bank);
  write_folder(files, folder / "game");
  const uint32_t unit = exe::roster_entry(0, 0);
  const auto on_page = [](int32_t page) { return expect_word(exe::kPrepPage, static_cast<uint32_t>(page)); };
  std::string frames;
  for (int k = 0; k < kResultAnimationFrames * 2; ++k)
    frames += peek(exe::kPrepAnimationTick) + "shot:unit" + std::to_string(k) + " frame ";
  const auto unit_page = [&](int window) { return on_prep_page(exe::kPrepUnitPage, window); };
  const std::string script =
      two_players_in_the_duel() + kGoOn + expect_word(exe::kScreenState, 2) + on_prep_page(exe::kPrepMainPage, 2) +
      on_page(exe::kPrepRosterPage) + on_prep_page(exe::kPrepRosterPage, 27) + on_prep_page(exe::kPrepPurchasePage, 0) +
      on_page(exe::kPrepRosterPage) + on_prep_page(exe::kPrepRosterPage, 27) + on_prep_page(exe::kPrepPurchasePage, 1) +
      on_page(exe::kPrepRosterPage) + on_prep_page(exe::kPrepRosterPage, 0) + on_page(exe::kPrepUnitPage) +
      "move:320,460 frame " + frames + expect_word(exe::kPrepModelShown, 0) +
      "move:100,120 frame shot:tipleft move:560,100 frame shot:tipright move:320,460 frame " +
      // The picture switched off (the event box in its place) and on
      // again; the previous choice; the next unit and back.
      unit_page(8) + expect_word(exe::kPrepAnimationOff, 1) + "wait:0.6 " + unit_page(8) +
      expect_word(exe::kPrepAnimationOff, 0) + unit_page(2) + expect_word(exe::kPrepUnitPageMode, 2) + "frame shot:classinfo " +
      unit_page(21) + expect_word(exe::kPrepRosterIndex, 1) + unit_page(20) + expect_word(exe::kPrepRosterIndex, 0) +
      // The training list of order records (the synthetic game defines
      // none), switched to the classes, whose first entry goes back.
      unit_page(7) + on_page(exe::kPrepTrainingPage) + expect_word(exe::kPrepUnitPageMode, 2) +
      on_prep_page(exe::kPrepTrainingPage, 0) + expect_word(exe::kPrepUnitPageMode, 1) +
      training_entry_click(0) + on_page(exe::kPrepUnitPage) + expect_word(exe::kPrepUnitPageMode, 1) +
      "frame frame " + unit_page(1) + on_page(exe::kPrepRosterPage) + peek(unit + exe::kUnitSecondStrength) +
      "type:\x16 frame type:\x17 frame type:\x17 frame type:\x1a frame " + expect_word(exe::kPrepEditFlag, 0) +
      expect_byte(unit + exe::kUnitSecondStrength, 120) + expect_byte(exe::roster_entry(0, 1) + exe::kUnitSecondStrength, 120) +
      "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  // The animation's counter runs round its frames, two drawn frames each.
  const std::vector<int32_t> ticks = peeked(run.output, exe::kPrepAnimationTick);
  ASSERT_EQ(ticks.size(), static_cast<size_t>(2 * kResultAnimationFrames));
  for (size_t k = 1; k < ticks.size(); ++k) EXPECT_EQ(ticks[k], (ticks[k - 1] + 1) % (2 * kResultAnimationFrames)) << k;
  // Each frame of the set in the picture's place, its inside the frame's
  // grey; the rest of the page unchanged from frame to frame.
  const Area at_picture{500 - kResultAnimationSize / 2 + 2, 200 - kResultAnimationSize / 2 + 2,
                        500 + kResultAnimationSize / 2 - 2, 200 + kResultAnimationSize / 2 - 2};
  std::vector<int> shown_frames;
  for (int k = 0; k < 2 * kResultAnimationFrames; ++k) {
    const recomp::png_test::DecodedPng shot = picture(folder, "unit" + std::to_string(k));
    int shown = -1;
    for (int f = 0; f < kResultAnimationFrames; ++f) {
      const auto [near, total] = count_colour(shot, at_picture, grey565(static_cast<uint8_t>(kAnimationStep * (f + 1))), 2);
      if (total > 0 && near == total) shown = f;
    }
    shown_frames.push_back(shown);
    if (k > 0) {
      const recomp::png_test::DecodedPng before = picture(folder, "unit" + std::to_string(k - 1));
      EXPECT_EQ(changed_share(before, shot, {0, 0, 640, 160}), 0.0) << k;
      EXPECT_EQ(changed_share(before, shot, {0, 240, 460, 440}), 0.0) << k;
    }
  }
  // The tips: the class's above the mouse at (100, 120), the description's,
  // wider than what is left of the screen right of (560, 100), ending at
  // its edge; each a dimmed box (the page around it as it was) with its
  // text.
  const recomp::png_test::DecodedPng still = picture(folder, "unit0");
  const struct {
    const char* shot;
    Area box, text, around;
  } tips[] = {{"tipleft", {100, 105, 112, 116}, {98, 100, 200, 120}, {60, 60, 200, 100}},
              {"tipright", {460, 85, 636, 96}, {400, 80, 640, 100}, {400, 60, 640, 80}}};
  for (const auto& tip : tips) {
    const recomp::png_test::DecodedPng shot = picture(folder, tip.shot);
    EXPECT_GT(changed_share(still, shot, tip.box), 0.5) << tip.shot;
    EXPECT_GT(count_colour(shot, tip.text, kTipColour, 1).first, 0) << tip.shot;
    EXPECT_EQ(changed_share(still, shot, tip.around), 0.0) << tip.shot;
  }
  // Before the first class the choice goes over to the order records,
  // whose first, without a page of its own, shows the shared info page in
  // the description box.
  const recomp::png_test::DecodedPng info = picture(folder, "classinfo");
  EXPECT_GT(changed_share(picture(folder, "unit0"), info, {405, 140, 575, 250}), 0.02);
  // The counter is a frame ahead of the picture last drawn.
  constexpr int kTicks = 2 * kResultAnimationFrames;
  for (int k = 0; k < kTicks; ++k)
    EXPECT_EQ(shown_frames[static_cast<size_t>(k)], (ticks[static_cast<size_t>(k)] + kTicks - 1) % kTicks / 2) << k;
}

// A copy whose unit definitions add two order records of the lowest level
// (the price, six targets, the level, the icon): the unit page's training
// list of order records, in a game at one computer's deployment round,
// shows each entry in its cell of the two-column grid with its icon, its
// price and the points it lacks, the entry's two edges drawn as lines of
// the list's dark grey, which no other entry and nothing else draws. The
// first entry's unit page buys the order record for its price.
TEST(SyntheticPreviews, TheTrainingListShowsItsOrderRecordsWithTheirPrices) {
  recomp::testkit::TempFolder folder;
  Files files = front_end_game_files();
  const auto order = [](int n, int price, int icon, const char* name) {
    std::string s = std::string(kOrderRecordKeyword) + " " + std::to_string(n) + " " + std::to_string(price);
    for (int k = 0; k < 6; ++k) s += " 1";
    return s + " 0 " + std::to_string(icon) + " \"" + name + "\" \"O\"";
  };
  files[unit_definitions_path()] = unit_definitions_file({order(0, 5, 2, "Sentry"), order(1, 250, 3, "Siege")});
  std::map<int, std::string> bank = prep_bank_texts();
  bank[91] = "Lacks ";
  bank[92] = "Costs ";
  files[prep_bank_path()] = text_bank_file(bank);
  write_folder(files, folder / "game");
  const auto on_page = [](int32_t page) { return expect_word(exe::kPrepPage, static_cast<uint32_t>(page)); };
  const uint32_t unit = exe::roster_entry(0, 0), balance = exe::player_balance(0);
  const std::string script =
      two_players_in_the_duel() + kGoOn + expect_word(exe::kScreenState, 2) + on_prep_page(exe::kPrepMainPage, 2) +
      on_page(exe::kPrepRosterPage) + on_prep_page(exe::kPrepRosterPage, 27) + on_prep_page(exe::kPrepPurchasePage, 0) +
      on_page(exe::kPrepRosterPage) + on_prep_page(exe::kPrepRosterPage, 0) + on_page(exe::kPrepUnitPage) +
      on_prep_page(exe::kPrepUnitPage, 7) + on_page(exe::kPrepTrainingPage) + expect_word(exe::kPrepUnitPageMode, 2) +
      "move:600,460 frame frame shot:orders " +
      // The first entry's unit page, where the accept window buys it.
      training_entry_click(0) + on_page(exe::kPrepUnitPage) + expect_word(exe::kPrepUnitPageMode, 2) +
      expect_word(exe::kPrepOrderChoice, 0) + expect_byte(unit + exe::kUnitOrderFlags, 0) + peek(balance) +
      on_prep_page(exe::kPrepUnitPage, 0) + expect_byte(unit + exe::kUnitOrderFlags, 1) + peek(balance) + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  // The order record bought for its price.
  const std::vector<int32_t> money = peeked(run.output, balance);
  ASSERT_EQ(money.size(), 2u);
  EXPECT_EQ(money[0] - money[1], 5);
  const recomp::png_test::DecodedPng shot = picture(folder, "orders");
  // The cells: (80, 70), (330, 70), then (80, 105) for a third entry. An
  // entry's upright line runs 30 rows from 2 below the cell's top at 57
  // right of its left, its level one 180 across from there, 17 rows down;
  // its labels, in the list's light grey, 29 below the top from 60 and 120
  // right of its left.
  constexpr uint16_t kEdge = 0x3186, kLabel = 0xa4b0;
  const struct {
    uint32_t x, y;
    bool entry;
  } cells[] = {{80, 70, true}, {330, 70, true}, {80, 105, false}};
  for (const auto& cell : cells) {
    SCOPED_TRACE("cell at " + std::to_string(cell.x) + ", " + std::to_string(cell.y));
    const auto [upright, rows] = count_colour(shot, {cell.x + 57, cell.y + 4, cell.x + 58, cell.y + 30}, kEdge, 1);
    const auto [level, across] = count_colour(shot, {cell.x + 57, cell.y + 17, cell.x + 60, cell.y + 18}, kEdge, 1);
    const int labels = count_colour(shot, {cell.x + 60, cell.y + 20, cell.x + 180, cell.y + 34}, kLabel, 1).first;
    if (cell.entry) {
      EXPECT_EQ(upright, rows);
      EXPECT_EQ(level, across);
      EXPECT_GT(labels, 20);
    } else {
      EXPECT_EQ(upright, 0);
      EXPECT_EQ(labels, 0);
    }
  }
}

// The share of the 2 x 2 blocks of the area, counted from its top-left
// corner, whose four pixels are one colour.
double whole_blocks(const recomp::png_test::DecodedPng& shot, Area area) {
  int whole = 0, total = 0;
  for (int y = static_cast<int>(area.y0); y + 1 < static_cast<int>(area.y1); y += 2)
    for (int x = static_cast<int>(area.x0); x + 1 < static_cast<int>(area.x1); x += 2, ++total) {
      const uint32_t c = colour_at(shot, x, y);
      whole += colour_at(shot, x + 1, y) == c && colour_at(shot, x, y + 1) == c && colour_at(shot, x + 1, y + 1) == c;
    }
  return total ? static_cast<double>(whole) / total : 0;
}

// On the start page, a right press on the options strip's seventh control
// switches option word 9 from 2 to 1 (a left click's press and release
// would step it there and back): the views are drawn at half size.
std::string half_size_views() {
  return std::string("click:320,430 frame down:right,225,460 frame up:right frame ") +
         expect_step(exe::option_word(exe::kOptionWord9), 1) + " click:326,430 frame ";
}

// The base game's campaign with option word 9 switched on the start page
// (as below): the between-mission screen's engine display page draws its
// view at half size into the menu background and doubles it onto the
// screen, so every 2 x 2 block of the display's model is one colour, and
// the model's texture colours show there.
TEST(SyntheticPreviews, TheDisplayPageDrawsItsViewAtHalfSize) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script = half_size_views() +
                             expect_step(exe::kPrepPage, exe::kPrepDisplayPage) + " frame frame shot:display quit";
  const EngineCommandLine command_line(kEngines[1]);
  const GameRun run = run_game(folder, script, "--mod=frame_limiter:0");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  const recomp::png_test::DecodedPng shot = picture(folder, "display");
  // The display's model about the middle of the screen, its view's box.
  const Area model{200, 100, 440, 380};
  EXPECT_EQ(whole_blocks(shot, model), 1.0);
  for (const ModelTexture& t : model_textures()) {
    if (std::string(t.name) != "tank" && std::string(t.name) != "gun") continue;
    for (uint16_t colour : t.colours)
      EXPECT_GT(count_colour(shot, model, colour, 1).first, 400) << t.name << " " << colour;
  }
}

// With the software engine, paced by the game's own frame limiter
// (--mod=frame_limiter:0), a right press on the options strip's seventh
// control on the start page switches option word 9 from 2 to 1 (a left
// click's press and release would step it there and back), and the
// blocking scenes draw their view at half size and double it onto the
// screen: in the attack's frame every 2 x 2 block of the view is one
// colour, and the view shows the scene's many colours. (Drawn whole, the
// same frame has edges that cut about one block in fourteen.) The mission's
// object file, read as the mission started (its file is a saved game's
// mission block) and again as a quick save is loaded: the two objects of
// models the engine knows, before its end keyword, not shown; the game
// saved on the load's entry keeps their count in its object tables. The
// panel's message button opens the mission's message, its page of the
// briefing file. Before the attack the tank's move is pressed and held: the
// target cell's frame of handles is up while the button is down, and its
// release moves the tank. Last, the order keys F and S.
TEST(SyntheticPreviews, TheScenesViewAtHalfSizeAndTheMissionsObjectFile) {
  recomp::testkit::TempFolder folder;
  write_folder(front_end_game_files(), folder / "game");
  const std::string script = half_size_views() +
                             kToTheBriefing + kToTheGame + kEndTurn + expect_step(exe::kScreenState, 3) + " " +
                             // The tank chosen, and its move's target pressed: while the
                             // button is held the target cell's frame of handles is up,
                             // and its release moves the tank.
                             "click:320,240 frame frame down:left,160,240 frame frame " +
                             expect_step(exe::kFrameShownWord, 1) + " up:left frame frame frame frame " +
                             expect_step(exe::kFrameShownWord, 0) + " " +
                             "click:280,300 scene scene scene shot:attack frame frame frame frame " +
                             expect_step(exe::kFileObjectCount, kFileObjectsRead) + " " + kQuickSave + kQuickLoad +
                             expect_step(exe::kFileObjectCount, kFileObjectsRead) + " " +
                             expect_step(exe::kFileObjectsShown, 0) + " " +
                             // The in-game panel's mission message.
                             "move:613,174 frame click:613,174 frame frame " +
                             expect_step(exe::kEventMessageOpen, 1) + " " +
                             // The order keys of the unit chosen: F and S.
                             "click:320,240 frame frame type:F frame frame type:S frame frame quit";
  const EngineCommandLine command_line(kEngines[1]);
  const GameRun run = run_game(folder, script, "--addon --mod=frame_limiter:0");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  const recomp::png_test::DecodedPng attack = picture(folder, "attack");
  const Area view{60, 34, 580, 374};
  EXPECT_EQ(whole_blocks(attack, view), 1.0);
  std::set<uint32_t> colours;
  for (uint32_t y = view.y0; y < view.y1; ++y)
    for (uint32_t x = view.x0; x < view.x1; ++x) colours.insert(colour_at(attack, static_cast<int>(x), static_cast<int>(y)));
  EXPECT_GT(colours.size(), 8u);
  const std::vector<uint8_t> loaded = file_bytes(folder / "game/Save/Addn33.sav");
  // The object tables' section follows the mission block's unit table.
  const size_t count_at = saved_unit_at(first_mission(), exe::kUnitSlotCount) +
                          (exe::kFileObjectCount - exe::kSceneModuleBlock);
  ASSERT_GT(loaded.size(), count_at + 4);
  EXPECT_EQ(loaded[count_at], kFileObjectsRead);
}

// The colours of a model texture by its name.
std::vector<uint16_t> texture_colours(const std::string& name) {
  for (const ModelTexture& t : model_textures())
    if (t.name == name) return {std::begin(t.colours), std::end(t.colours)};
  ADD_FAILURE() << "no texture " << name;
  return {};
}

// A copy whose unit type 0, the type of every unit the purchase window
// sells, is a library unit (its first name list names the library's
// instance template, which the start-up's preload loads): in a game at one
// computer's deployment round player 0 buys a unit and opens its unit page,
// which makes the unit's preview model and turns it a step every drawn
// frame, in its view at (90, 130), 200 across, in each engine: the model's
// hull and turret inside the view, the view changing from frame to frame,
// the page around it not. Back on the roster page the model goes.
TEST(SyntheticPreviews, TheUnitPageTurnsALibraryUnitsModel) {
  Files files = library_models_game_files();
  // Type 0's case of the first name list: the library object's (case 1).
  files["Morvanteth.exe"] = game_files({.patches = {{exe::kModelNameTypeBytesA, {1}}}}).at("Morvanteth.exe");
  constexpr int kFrames = 4;
  const Area view{90, 130, 290, 330};
  for (const char* command : kEngines) {
    SCOPED_TRACE(*command ? command : "Glide");
    recomp::testkit::TempFolder folder;
    write_folder(files, folder / "game");
    const auto on_page = [](int32_t page) { return expect_word(exe::kPrepPage, static_cast<uint32_t>(page)); };
    std::string frames;
    for (int k = 0; k < kFrames; ++k) frames += peek(exe::kPrepModelTurn) + "shot:turn" + std::to_string(k) + " frame ";
    const std::string script =
        two_players_in_the_duel() + kGoOn + expect_word(exe::kScreenState, 2) + on_prep_page(exe::kPrepMainPage, 2) +
        on_page(exe::kPrepRosterPage) + on_prep_page(exe::kPrepRosterPage, 27) +
        on_prep_page(exe::kPrepPurchasePage, 0) + on_page(exe::kPrepRosterPage) +
        on_prep_page(exe::kPrepRosterPage, 0) + on_page(exe::kPrepUnitPage) + expect_word(exe::kPrepModelShown, 1) +
        "move:320,460 frame " + frames + on_prep_page(exe::kPrepUnitPage, 1) + on_page(exe::kPrepRosterPage) +
        expect_word(exe::kPrepModelShown, 0) + "quit";
    const EngineCommandLine command_line(command);
    const GameRun run = run_game(folder, script, "--addon");
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
    ASSERT_EQ(run.code, 0) << run.output;

    const std::vector<int32_t> turns = peeked(run.output, exe::kPrepModelTurn);
    ASSERT_EQ(turns.size(), static_cast<size_t>(kFrames));
    for (size_t k = 1; k < turns.size(); ++k) EXPECT_EQ(turns[k], turns[k - 1] + 1) << k;
    const Area around[] = {{0, 0, 640, view.y0}, {0, view.y1, 640, 480}, {0, view.y0, view.x0, view.y1},
                           {view.x1, view.y0, 460, view.y1}};
    for (int k = 0; k < kFrames; ++k) {
      const recomp::png_test::DecodedPng shot = picture(folder, "turn" + std::to_string(k));
      // The hull's colours and the turret's first (its second is the
      // rifleman's too): in the view, and nowhere else on the page.
      std::vector<uint16_t> colours = texture_colours("tank");
      colours.push_back(texture_colours("gun").at(0));
      for (uint16_t colour : colours) {
        EXPECT_GT(count_colour(shot, view, colour, 1).first, 200) << "frame " << k << ", colour " << colour;
        for (const Area& a : around) EXPECT_EQ(count_colour(shot, a, colour, 1).first, 0) << "frame " << k;
      }
      if (k == 0) continue;
      const recomp::png_test::DecodedPng before = picture(folder, "turn" + std::to_string(k - 1));
      EXPECT_GT(changed_share(before, shot, view), 0.002) << "frame " << k;
      for (const Area& a : around) EXPECT_EQ(changed_share(before, shot, a), 0.0) << "frame " << k;
    }
  }
}

}  // namespace
}  // namespace game::synthetic
