// The between-mission screen's pages, the save and load overlay and the
// password prompt, played as a player would: the whole program on the
// synthetic game, driven by clicks on the pages' windows and the overlay's
// rows and by typed text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "exe/between_missions/password_prompt.h"
#include "exe/engine_binding/camera.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/players/players.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/units/units.h"
#include "exe/display/line_editor.h"
#include "exe/display/markup.h"
#include "exe/saves/save_menu.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/display/text_windows.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_one_computer.h"
#include "synthetic_run.h"
#include "synthetic_saves.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

// The add-on's campaign up to the between-mission screen's map page, and on
// into the mission's first round (its deployment round ended).
const std::string kMap = std::string(kToTheMap);
const std::string kFirstRound = std::string(kToTheBriefing) + kToTheGame + kEndTurn;
// The map page's window 2 (the third of the row along the bottom) opens the
// overlay to save (save kind 1); in the mission's rounds kGameSaveButton
// opens it to save (kind 1) and the in-game panel's right strip's second
// row to load (kind 0); kStartPageLoad is the start page's way.
constexpr char kMapSaveWindow[] = "move:400,430 frame click:400,430 frame frame ";
constexpr char kGameLoadButton[] = "click:613,112 frame frame ";
// The overlay's list row r moved over (click_row clicks it; its back
// button is row 11); a press in the scroll bar at y.
std::string move_to_row(int row) { return "move:" + overlay_row_point(row) + " frame "; }
std::string scroll_to(int y) { return "click:425," + std::to_string(y) + " frame "; }

std::string hex_digits(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", address);
  return text;
}

std::string steps(std::initializer_list<std::string> list) {
  std::string script;
  for (const std::string& step : list) script += step + " ";
  return script;
}

// The pixel at (x, y) of 640 x 480 coordinates is the 5-6-5 `colour`.
bool shows_colour(const recomp::png_test::DecodedPng& shot, uint32_t x, uint32_t y, uint16_t colour) {
  const uint32_t scale = shot.width / 640;
  if (scale == 0 || shot.width * 3 != shot.height * 4) return false;
  const uint8_t* pixel = &shot.pixels[3 * (y * scale * shot.width + x * scale)];
  const int want[3] = {(colour >> 11 & 31) * 255 / 31, (colour >> 5 & 63) * 255 / 63, (colour & 31) * 255 / 31};
  for (int c = 0; c < 3; ++c)
    if (std::abs(pixel[c] - want[c]) > 8) return false;
  return true;
}

// Expect steps of the label of slot `slot` in the overlay's list: a text of
// 4 to 7 characters and its end.
std::string label_steps(int32_t slot, const std::string& label) {
  uint32_t words[2] = {0, 0};
  for (size_t i = 0; i < label.size() && i < 7; ++i) words[i / 4] |= uint32_t{static_cast<uint8_t>(label[i])} << 8 * (i % 4);
  const uint32_t second = static_cast<uint32_t>(label.size()) + 1 - 4;  // bytes of the second word, the end's too
  const uint32_t at = exe::save_slot(slot) + exe::kSaveSlotLabel;
  return expect_step(at, words[0]) + " " + expect_step(at + 4, words[1], second >= 4 ? ~0u : (1u << 8 * second) - 1) + " ";
}

// The name a saved game's file begins with, and the number of files of the
// list's slots 0 to 29 that exist.
std::string saved_name(const recomp::testkit::TempFolder& folder, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "game/Save/Addn%02d.sav", slot);
  const std::vector<uint8_t> bytes = file_bytes(folder / name);
  return std::string(reinterpret_cast<const char*>(bytes.data()), std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
}
int listed_files(const recomp::testkit::TempFolder& folder) {
  int count = 0;
  for (int slot = 0; slot < 30; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "game/Save/Addn%02d.sav", slot);
    count += file_bytes(folder / name).empty() ? 0 : 1;
  }
  return count;
}

// The map page's save and load window opens the overlay over the screen
// (state 5, the between-mission screen below it) with everything it loads;
// the row under the cursor is the slot a click acts on, a press in the
// scroll bar lists later slots, and the back button returns to the map
// page, whose screen was never left. Opened again, the list is where it was
// scrolled to; a click on an empty row starts its label's edit (the slot's
// number and a mark, then what is typed) and the confirming key saves the
// campaign into that slot's file and closes the overlay on the map page.
TEST(SyntheticSaveOverlay, OpensFromTheMapScrollsGoesBackAndSaves) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const std::string script =
      kMap + kMapSaveWindow +
      steps({expect_step(exe::kScreenState, 5), expect_step(exe::kPreviousScreenState, 2),
             expect_step(exe::kSaveKind, 1), expect_step(exe::kSaveMenuFirstSlot, 0)}) +
      move_to_row(4) + "shot:overlay " +
      steps({expect_step(exe::kSaveMenuHoverItem, 4), expect_step(exe::kSaveMenuCurrentSlot, 4)}) +
      // 80 of the bar's 160 lines down: slots 10 to 19; near its end 20 to 29.
      scroll_to(200) + steps({expect_step(exe::kSaveMenuFirstSlot, 10), expect_step(exe::kSaveMenuThumbOffset, 80)}) +
      move_to_row(3) + steps({expect_step(exe::kSaveMenuCurrentSlot, 13)}) + scroll_to(280) + move_to_row(9) +
      steps({expect_step(exe::kSaveMenuFirstSlot, 20), expect_step(exe::kSaveMenuCurrentSlot, 29)}) +
      // The back button: no slot, and the map page again.
      move_to_row(11) +
      steps({expect_step(exe::kSaveMenuHoverItem, 10), expect_step(exe::kSaveMenuCurrentSlot, 0xffffffffu)}) +
      click_row(11) + steps({expect_step(exe::kScreenState, 2), expect_step(exe::kPrepPage, exe::kPrepMapPage)}) +
      // Again: still scrolled; back to the top, and slot 2 saved as "Camp".
      "move:320,300 frame " + kMapSaveWindow + steps({expect_step(exe::kScreenState, 5), expect_step(exe::kSaveMenuFirstSlot, 20)}) +
      scroll_to(119) + click_row(2) +
      steps({expect_step(exe::kEditLineActive, 1), "type:Camp", "frame", "shot:editing", "key:13", "frame", "frame",
             expect_step(exe::kEditLineActive, 0), expect_step(exe::kScreenState, 2),
             expect_step(exe::kPrepPage, exe::kPrepMapPage), "quit"});
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(saved_name(folder, 2), "2_Camp");
  EXPECT_EQ(listed_files(folder), 1);
  // The panel picture behind the list, from (px - 22, py - 58), 240 x 300.
  const recomp::png_test::DecodedPng shot = picture(folder, "overlay");
  for (const auto& [x, y] : {std::pair{200u, 40u}, {436u, 40u}, {200u, 330u}, {436u, 330u}, {420u, 300u}})
    EXPECT_TRUE(shows_colour(shot, x, y, kSavePanelColour)) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{190u, 200u}, {450u, 200u}, {320u, 340u}})
    EXPECT_FALSE(shows_colour(shot, x, y, kSavePanelColour)) << x << ", " << y;
}

// The tank's cell in a saved game's file (unit 1 of the first mission).
std::pair<int, int> tank_cell(const std::vector<uint8_t>& saved) {
  const MissionLayout mission = first_mission();
  const size_t tank = saved_unit_at(mission, 1);
  if (saved.size() < tank + exe::kUnitRecordSize) return {-1, -1};
  return {saved[tank + exe::kUnitCellX], saved[tank + exe::kUnitCellY]};
}

// In the mission's first round the panel's save button saves into slot 6
// ("6_Depot"); the tank moves, and the panel's load button loads slot 6
// back: the game resumes on the in-game screen, which saves the loaded game
// on entry (slot 33), with the tank where it stood when slot 6 was saved; a
// quick save (slot 32) before the load has it moved. The next run loads slot
// 6 from the start page and resumes the mission on the in-game screen.
TEST(SyntheticSaveOverlay, SavesInTheGameAndLoadsItBackInTheGameAndFromTheStartPage) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t round = exe::kTurnCounter & ~3u, round_shift = 8 * (exe::kTurnCounter & 3u);
  const std::string in_round_1 = expect_step(round, 1u << round_shift, 0xffu << round_shift);
  const std::string script =
      kMap + kFirstRound + kGameSaveButton +
      steps({expect_step(exe::kScreenState, 5), expect_step(exe::kPreviousScreenState, 3),
             expect_step(exe::kSaveKind, 1)}) +
      click_row(6) +
      steps({expect_step(exe::kEditLineActive, 1), "type:Depot", "frame", "key:13", "frame", "frame",
             expect_step(exe::kEditLineActive, 0), expect_step(exe::kScreenState, 3)}) +
      kMoveTheTank + kQuickSave + kGameLoadButton +
      steps({expect_step(exe::kScreenState, 5), expect_step(exe::kSaveKind, 0)}) + label_steps(6, "6_Depot") +
      click_row(6) + "frame " + steps({expect_step(exe::kScreenState, 3), in_round_1, "quit"});
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(saved_name(folder, 6), "6_Depot");
  EXPECT_EQ(listed_files(folder), 1);
  const std::vector<uint8_t> slot6 = file_bytes(folder / "game/Save/Addn06.sav");
  const std::vector<uint8_t> quick = file_bytes(folder / "game/Save/Addn32.sav");
  const std::vector<uint8_t> loaded = file_bytes(folder / "game/Save/Addn33.sav");
  ASSERT_GT(slot6.size(), 100000u);
  EXPECT_EQ(slot6.size(), loaded.size());
  const MissionLayout mission = first_mission();
  const std::pair<int, int> placed{mission.units[1].x, mission.units[1].y}, moved{5, 10};
  EXPECT_EQ(tank_cell(slot6), placed);
  EXPECT_EQ(tank_cell(quick), moved);
  EXPECT_EQ(tank_cell(loaded), placed);

  const std::string from_start = std::string(kStartPageLoad) +
                                 steps({expect_step(exe::kScreenState, 5), expect_step(exe::kPreviousScreenState, 1),
                                        expect_step(exe::kSaveKind, 0)}) +
                                 label_steps(6, "6_Depot") + click_row(6) + "frame " +
                                 steps({expect_step(exe::kScreenState, 3), in_round_1,
                                        expect_step(exe::kMissionFileName, 0x3143, 0xffffff), "quit"});
  const GameRun again = run_game(folder, from_start, "--addon");
  EXPECT_THAT(again.output, HasSubstr("the script ended the run")) << again.output;
  EXPECT_EQ(again.code, 0) << again.output;
}

// The yellow pixels (the entered line's colour, 0xFFE0) of the password
// prompt's line, from (x + 8, y + 80) on.
int line_pixels(const recomp::png_test::DecodedPng& shot) {
  int count = 0;
  for (uint32_t y = kPasswordPromptY + 76; y < kPasswordPromptY + 92; ++y)
    for (uint32_t x = kPasswordPromptX + 4; x < kPasswordPromptX + 200; ++x) count += shows_colour(shot, x, y, 0xffe0) ? 1 : 0;
  return count;
}

// A game of players with passwords (game mode 4) at one computer, set up
// on its pages: at the end of player 0's turn in the deployment round the
// player, who has no password yet, is asked for one (the prompt, state 8,
// mode 0). A cancelled or empty entry asks again; the entered text, shown
// masked, becomes the player's password, and the overlay (save kind 3,
// without a back button) saves the turn into a slot of the turn files,
// then the game goes back to the session screen. The turn's file keeps the
// password masked; loaded from the start page's fourth choice it restarts
// on the turn screen, player 1's turn, with the password player 0 gave.
TEST(SyntheticPasswordPrompt, SetsThePlayersPasswordAndSavesTheTurn) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t password = exe::player_text2(0);
  const std::string script =
      two_players_in_the_duel(true) + expect_byte(exe::kGameMode, 4) + kGoOn + expect_word(exe::kScreenState, 2) +
      kLeavePrep + expect_word(exe::kScreenState, 3) + kEndTurn +
      steps({expect_step(exe::kScreenState, 8), expect_step(exe::kPasswordScreenMode, 0), expect_step(exe::kEditLineActive, 1),
             "shot:prompt",
             // A cancelled entry and an empty one are not taken: the line is
             // the cursor mark again and the prompt stays.
             "type:ab", "frame", "key:27", "frame", "frame", expect_step(exe::kScreenState, 8),
             expect_step(exe::kEditLineActive, 1), expect_step(exe::kPasswordLine, 0x7c, 0xffff), "key:13", "frame",
             "frame", expect_step(exe::kScreenState, 8), expect_step(exe::kPasswordLine, 0x7c, 0xffff),
             "type:secret", "frame", "shot:typed", "key:13", "frame", "frame", expect_step(exe::kScreenState, 5),
             expect_step(exe::kPreviousScreenState, 8), expect_step(exe::kSaveKind, 3), expect_step(password, 0x72636573),
             expect_step(password + 4, 0x7465, 0xffffff)}) +
      click_row(7) + steps({"type:Hot", "frame", "key:13", "frame", "frame", expect_step(exe::kScreenState, 1)}) +
      // The turn file loaded again.
      kStartPageLoadTurn + steps({expect_step(exe::kScreenState, 5), expect_step(exe::kSaveKind, 2)}) +
      label_steps(7, "7_Hot") + click_row(7) + "frame " + turn_of(1, 0) +
      steps({expect_step(exe::kGameMode, 4, 0xff), expect_step(password, 0x72636573),
             expect_step(password + 4, 0x7465, 0xffffff), "quit"});
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  // The prompt's picture, and its line: the cursor mark alone, then the six
  // typed characters (each the mask glyph) before it.
  const recomp::png_test::DecodedPng prompt = picture(folder, "prompt");
  EXPECT_TRUE(shows_colour(prompt, kPasswordPromptX - 20, kPasswordPromptY - 56, kSavePanelColour));
  EXPECT_TRUE(shows_colour(prompt, kPasswordPromptX + 216, kPasswordPromptY + 240, kSavePanelColour));
  const int mark = line_pixels(prompt), typed = line_pixels(picture(folder, "typed"));
  EXPECT_GT(mark, 0);
  EXPECT_GE(typed, 5 * mark);
  // The turn's file: its name, the game mode, and the password masked.
  char name[32];
  std::snprintf(name, sizeof name, "game/Save/AddnP%02d.sav", 7);
  const std::vector<uint8_t> file = file_bytes(folder / name);
  const size_t text2 = exe::kSavePlayerBlockAt + (password - exe::kMissionFileName);
  ASSERT_GT(file.size(), text2 + exe::kPlayerText2Size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "7_Hot");
  EXPECT_EQ(file[exe::kSavePlayerBlockAt + exe::player_block::kGameMode], 4);
  const std::string plain = "secret";
  const uint8_t mask = file[text2] ^ static_cast<uint8_t>(plain[0]);
  EXPECT_NE(mask, 0);
  for (size_t i = 0; i < exe::kPlayerText2Size; ++i)
    EXPECT_EQ(file[text2 + i] ^ mask, i < plain.size() ? static_cast<uint8_t>(plain[i]) : 0) << i;
}

// The mean difference of the two pictures' channels over `area` (640 x 480
// coordinates, every fourth pixel).
double mean_difference(const recomp::png_test::DecodedPng& a, const recomp::png_test::DecodedPng& b, uint32_t x0,
                       uint32_t y0, uint32_t x1, uint32_t y1) {
  const uint32_t scale = a.width / 640;
  if (scale == 0 || a.width != b.width || a.height != b.height) return -1;
  double sum = 0;
  int n = 0;
  for (uint32_t y = y0; y < y1; y += 4)
    for (uint32_t x = x0; x < x1; x += 4, ++n) {
      const size_t at = 3 * (size_t{y} * scale * a.width + size_t{x} * scale);
      for (int c = 0; c < 3; ++c) sum += std::abs(a.pixels[at + c] - b.pixels[at + c]) / 3.0;
    }
  return n ? sum / n : -1;
}

// The focus key's character, which makes the next open window active, and
// the select key's, which runs the active window's command.
constexpr char kFocusNext[] = "type:\x1d";
constexpr char kSelectKey[] = "type:\x15";

// The steps that report the records of the text windows the main page's
// menu-kit commands open.
std::string kit_peeks() {
  std::string steps;
  for (const KitWindow& w : prep_kit_windows()) steps += peeks(exe::text_window(w.window), exe::kTextWindowSize);
  return steps;
}

// A game of one player at one computer (game mode 3), set up on its pages:
// the turn screen of its first round passes itself on to the
// between-mission screen, which opens on the main page over the dimmed
// map. Its second window opens the map overview (the mission's cells over
// the middle of the view), whose first window goes back to the main page
// (clicked, and again run by the select key on the window under the
// mouse); the squad window (the third) is open for a player with units on
// the map, and the fourth window, the single player's, opens the map page. The
// main page's part of the menu script also loads a menu picture of its
// own, clears the background from it and shows it, asks for a marked-up
// page the screen has not loaded (refused: none is shown) and opens five
// windows of the kit's other looks; from the window last chosen (3) the
// focus key goes on past the closed windows to the first of them, then the
// next.
TEST(SyntheticPrepPages, TheMainPageOpensTheOverviewAndTheMapPage) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const auto window_open = [](int window, uint32_t open) {
    return expect_step(exe::text_window(window) + exe::kWindowOpen, open);
  };
  const std::string script =
      one_player_alone() + expect_byte(exe::kGameMode, 3) + expect_word(exe::kMissionFileName, text_word(kSoloMissionName)) +
      expect_byte(exe::kMissionFileName + 4, 0) +
      steps({expect_step(exe::kPrepPage, exe::kPrepMainPage), window_open(2, 1),
             window_open(3, 1), "shot:main"}) +
      kit_peeks() +
      steps({expect_step(exe::markup_section(kPrepKitMarkupSection) + exe::kMarkupShown, 0),
             expect_step(exe::kActiveTextWindow, 3), kFocusNext, "frame", expect_step(exe::kActiveTextWindow, 24),
             kFocusNext, "frame", expect_step(exe::kActiveTextWindow, 25)}) +
      "move:260,430 frame click:260,430 frame frame " +
      steps({expect_step(exe::kPrepPage, exe::kPrepOverviewPage), "shot:overview"}) +
      "move:120,430 frame click:120,430 frame frame " + steps({expect_step(exe::kPrepPage, exe::kPrepMainPage)}) +
      // Again, and back by the select key on the window under the mouse.
      "move:260,430 frame click:260,430 frame frame " + steps({expect_step(exe::kPrepPage, exe::kPrepOverviewPage)}) +
      "move:120,430 frame " + kSelectKey + " frame frame " + steps({expect_step(exe::kPrepPage, exe::kPrepMainPage)}) +
      "move:540,430 frame click:540,430 frame frame " +
      steps({expect_step(exe::kPrepPage, exe::kPrepMapPage), expect_step(exe::kScreenState, 2), "quit"});
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  // The overview is drawn over the middle of the view (65, 57, 518 x 306),
  // the screen around the view stays as it was.
  const recomp::png_test::DecodedPng main = picture(folder, "main"), overview = picture(folder, "overview");
  EXPECT_GT(mean_difference(main, overview, 200, 180, 360, 330), 20);
  EXPECT_LT(mean_difference(main, overview, 0, 0, 640, 52), 1);
  EXPECT_LT(mean_difference(main, overview, 0, 60, 60, 360), 1);
  EXPECT_LT(mean_difference(main, overview, 588, 60, 640, 360), 1);

  // The main page's menu-kit commands: the menu picture they loaded is the
  // background left of the view (and stays for the pages after it) ...
  expect_bands(main, kPrepKitPictureColour, 20, "the main page's menu picture");
  // ... and the five windows they opened, where they put them, each in its
  // look with its bank text and its colours.
  const std::map<int, std::string> texts = prep_bank_texts();
  for (const KitWindow& w : prep_kit_windows()) {
    const std::vector<uint8_t> r = peeked_bytes(run.output, exe::text_window(w.window), exe::kTextWindowSize);
    const auto word = [&](uint32_t at) {
      return static_cast<int32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<uint32_t>(r[at + 3]) << 24);
    };
    const auto colour = [&](uint32_t at) { return r[at] | r[at + 1] << 8; };
    SCOPED_TRACE(w.window);
    EXPECT_EQ(word(exe::kWindowOpen), 1);
    EXPECT_EQ(word(exe::kWindowX), w.x);
    EXPECT_EQ(word(exe::kWindowY), w.y);
    const bool label = w.command == kGreenLabelCommand.entry || w.command == kGreyLabelCommand.entry;
    const bool picture_button = w.command == kPictureButtonCommand.entry;
    EXPECT_EQ(r[exe::kWindowStyle], label ? exe::kStyleText : picture_button ? exe::kStylePicture : exe::kStyleFramed);
    EXPECT_EQ(text_at(r, exe::kWindowText), picture_button ? "" : texts.at(w.text));
    EXPECT_EQ(word(exe::kWindowFirstFrame), label ? -1 : w.frame);
    if (label) {
      EXPECT_EQ(word(exe::kWindowWidth), w.width);
      EXPECT_EQ(word(exe::kWindowHeight), w.height);
    }
    if (!picture_button) {
      EXPECT_EQ(colour(exe::kWindowNormalColour), w.command == kGreyLabelCommand.entry ? 0xCE59 : 0x0780);
    }
    // The green button centres its text, the other its text on the left.
    if (w.command == kGreenButtonCommand.entry) {
      EXPECT_EQ(r[exe::kWindowAlign], 1);
    }
    if (w.command == kLeftTextButtonCommand.entry) {
      EXPECT_EQ(r[exe::kWindowAlign], 0);
    }
  }
}

// The briefing of the campaign's first mission, chosen on the map page: its
// first part offers the first part again (window 2) and the second (window
// 1), not yet the start (window 3); the second part offers the start but
// not window 2. Window 0 goes back to the map page with the mission's site
// still chosen, whose window 0 leaves for the session screen's menu.
TEST(SyntheticPrepPages, TheBriefingsPartsAndTheWayBackToTheMenu) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  auto window = [](int w) {
    const std::string at = std::to_string(120 + 140 * w) + ",430";
    return "move:" + at + " frame click:" + at + " frame frame ";
  };
  auto on = [](int32_t page, int32_t part) {
    return steps({expect_step(exe::kPrepPage, static_cast<uint32_t>(page)), expect_step(exe::kPrepBriefingPart, static_cast<uint32_t>(part))});
  };
  const std::string script = kMap + kToTheBriefing + on(exe::kPrepBriefingPage, 0) + window(3) +
                             on(exe::kPrepBriefingPage, 0) + window(2) + on(exe::kPrepBriefingPage, 0) + window(1) +
                             on(exe::kPrepBriefingPage, 1) + window(2) + on(exe::kPrepBriefingPage, 1) + window(0) +
                             steps({expect_step(exe::kScreenState, 2), expect_step(exe::kPrepPage, exe::kPrepMapPage),
                                    expect_step(exe::kPrepSelectedCellSet, 51)}) +
                             window(0) + steps({expect_step(exe::kScreenState, 1), "quit"});
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
}

// An eye position the peeks reported, and whether it lies within `reach`
// of a point on every axis.
struct Eye {
  int32_t x, y, z;
};
bool within(const Eye& e, const WorldPoint& p, int32_t reach) {
  return std::abs(e.x - p.x) <= reach && std::abs(e.y - p.y) <= reach && std::abs(e.z - p.z) <= reach;
}
// The camera's eye at the `report`th report of the peeks of its three words
// at `at`.
std::vector<Eye> eyes(const std::string& output, uint32_t at) {
  const std::vector<int32_t> x = peeked(output, at), y = peeked(output, at + 4), z = peeked(output, at + 8);
  std::vector<Eye> found;
  for (size_t k = 0; k < x.size() && k < y.size() && k < z.size(); ++k) found.push_back({x[k], y[k], z[k]});
  return found;
}

// The frames of the preview's flight whose camera the road samples, fewer
// than the flight takes.
constexpr int kSampledFlightFrames = 70;

// On the campaign's map page the site of region 1 is a preview: chosen and
// confirmed, it flies over mission 1's map (F1, loaded in the map's place):
// the camera, looking at the point the mission's script gave, climbs from
// the first eye position to the second straight above it, glides on toward
// the third and the fourth, where the flight ends once it is nearly there.
// The preview keeps that camera for the dimmed map pictures, sets the level
// range of the unit page's choices (0 to 0) and its first choices (class 1,
// order record 0, unit classes shown) and opens the roster page, whose
// recruit window stays closed: the preview does not count as seen for this
// site. The roster page's done window goes back to the map page, which
// loads the campaign map again. Back there the site is still chosen, and a
// click previews it again: a key pressed while the camera has only just set
// off (the shift key, which means nothing else there) ends the flight
// there, and the roster page opens as before.
TEST(SyntheticPrepPages, ARegionsPreviewFliesOverItsMapToTheRosterPage) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t eye = exe::kCameraBlock + exe::kCameraEye, saved = exe::kPrepSavedCamera;
  const std::string eye_peeks = steps({"peek:" + hex_digits(eye), "peek:" + hex_digits(eye + 4), "peek:" + hex_digits(eye + 8)});
  const std::string saved_peeks = steps({"peek:" + hex_digits(saved), "peek:" + hex_digits(saved + 4), "peek:" + hex_digits(saved + 8)});
  std::string flight;
  for (int k = 0; k < kSampledFlightFrames; ++k) flight += "scene " + eye_peeks;
  const std::string choose = "move:360,260 frame click:360,260 frame frame " +
                             steps({expect_step(exe::kPrepSelectedCellSet, 1), expect_step(exe::kPrepPage, exe::kPrepMapPage)});
  const std::string on_the_roster_page =
      steps({expect_step(exe::kPrepPage, exe::kPrepRosterPage), expect_step(exe::kMissionFileName, 0x3146, 0xffffff),
             expect_step(exe::kPrepMissionListKey & ~3u, 0, 0xffffu << 8 * (exe::kPrepMissionListKey & 3u)),
             expect_step(exe::kPrepMissionPreviewed & ~3u, 0, 0xffu << 8 * (exe::kPrepMissionPreviewed & 3u)),
             expect_step(exe::kPrepClassChoice, 1), expect_step(exe::kPrepOrderChoice, 0),
             expect_step(exe::kPrepUnitPageMode, 1), expect_step(exe::text_window(27) + exe::kWindowOpen, 0),
             expect_step(saved + 12, static_cast<uint32_t>(kFlightLookAt.x)),
             expect_step(saved + 16, static_cast<uint32_t>(kFlightLookAt.y)),
             expect_step(saved + 20, static_cast<uint32_t>(kFlightLookAt.z))}) +
      saved_peeks;
  const std::string back_to_the_map = "move:400,430 frame click:400,430 frame frame " +
                                      steps({expect_step(exe::kPrepPage, exe::kPrepMapPage),
                                             expect_step(exe::kMissionFileName, 0x70614d43)});
  const std::string script = kMap + choose + "click:360,260 " + flight + "frame frame " + on_the_roster_page +
                             back_to_the_map + "move:360,260 frame " + steps({expect_step(exe::kPrepSelectedCellSet, 1)}) +
                             "click:360,260 scene scene scene key:16 frame frame " +
                             on_the_roster_page + back_to_the_map + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;

  const std::vector<Eye> path = eyes(run.output, eye), kept = eyes(run.output, saved);
  ASSERT_EQ(path.size(), static_cast<size_t>(kSampledFlightFrames));
  ASSERT_EQ(kept.size(), 2u);
  const WorldPoint below = kFlightPoints[0], first = kFlightPoints[1], second = kFlightPoints[2],
                   last = kFlightPoints[3];
  // It sets off from the first eye position gently, straight up toward the
  // second above it (x and y stay: the way up has no heading across) ...
  EXPECT_TRUE(within(path[0], below, 100)) << path[0].x << ", " << path[0].y << ", " << path[0].z;
  size_t climbed = 0;
  while (climbed < path.size() && path[climbed].x == below.x) ++climbed;
  ASSERT_GT(climbed, 2u) << "the camera did not climb";
  ASSERT_LT(climbed + 10, path.size()) << "the camera never left the climb";
  for (size_t k = 1; k < climbed; ++k) {
    EXPECT_EQ(path[k].y, below.y) << k;
    EXPECT_GT(path[k].z, path[k - 1].z) << k;
  }
  EXPECT_GT(path[climbed - 1].z - path[climbed - 2].z, path[1].z - path[0].z);
  EXPECT_TRUE(within(path[climbed - 1], first, 3200)) << path[climbed - 1].z;
  // ... then along the next leg (x grows, y stays) ...
  EXPECT_GT(path[climbed].x, first.x);
  size_t turned = path.size();
  for (size_t k = 1; k < path.size(); ++k) {
    EXPECT_GE(path[k].x, path[k - 1].x) << k;
    if (turned == path.size() && path[k].y > path[k - 1].y + 50) turned = k;
  }
  // ... gathering speed, until it nears the third and bends toward the
  // fourth (y grows).
  EXPECT_GT(path[climbed + 10].x - path[climbed + 9].x, path[climbed + 1].x - path[climbed].x);
  ASSERT_LT(turned, path.size()) << "the camera never turned toward the fourth point";
  EXPECT_TRUE(within(path[turned], second, 4000)) << path[turned].x << ", " << path[turned].y;
  for (size_t k = turned + 1; k < path.size(); ++k) EXPECT_GE(path[k].y, path[k - 1].y) << k;
  // The flight's end: the fourth point nearly reached.
  EXPECT_TRUE(within(kept[0], last, 3200)) << kept[0].x << ", " << kept[0].y << ", " << kept[0].z;
  EXPECT_FALSE(within(path.back(), last, 3200)) << "the flight is shorter than the frames sampled";
  // Ended by the key after its fourth frame: the camera a little way up the
  // climb.
  EXPECT_EQ(kept[1].x, below.x);
  EXPECT_EQ(kept[1].y, below.y);
  EXPECT_GT(kept[1].z, below.z);
  EXPECT_LT(kept[1].z, path[5].z);
}

// A copy whose campaign map's region 1 names the flyover of mission 2 (its
// map F2, here the first flyover's again), a preview that counts as seen:
// the roster page it opens, on a campaign's empty roster, shows its recruit
// window and no undo window. A recruit costs the first class's price and
// 50 (60 of the balance's 100), fills the roster's first entry (its name
// its number, "1", the list's first row) and shows the undo window; undone,
// the roster and balance are as the page found them and the undo window
// goes again.
TEST(SyntheticPrepPages, ARecruitInACampaignIsUndone) {
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files["Morvanteth.exe"] = game_files({.patches = {{exe::kPreviewCaseBytes, {2}}}}).at("Morvanteth.exe");
  const std::string maps = "Maps/";
  files[maps + "F2" + kMissionExtension] = files.at(maps + kFlyoverMissionName + kMissionExtension);
  write_folder(files, folder / "game");
  const uint32_t balance = exe::player_balance(0);
  const uint32_t first_row = exe::text_window(0) + exe::kWindowText, first_entry = exe::roster_entry(0, 0);
  const auto window_open = [](int32_t n, uint32_t open) {
    return expect_word(exe::text_window(n) + exe::kWindowOpen, open);
  };
  const std::string as_found = expect_word(exe::kPrepPage, exe::kPrepRosterPage) +
                               expect_byte(exe::kPrepMissionPreviewed, 1) + expect_word(balance, 100) +
                               expect_byte(first_entry + exe::kUnitInUse, 0) + expect_byte(first_row, 0) +
                               window_open(27, 1) + window_open(28, 0);
  const std::string recruited = expect_word(balance, 40) +
                                steps({expect_step(first_entry + exe::kUnitName, '1', 0xffff),
                                       expect_step(first_row, '1', 0xffff)}) +
                                expect_word(exe::kPrepRosterTop, 0) + window_open(27, 1) + window_open(28, 1);
  const std::string preview = "move:360,260 frame click:360,260 frame frame click:360,260 scene scene scene "
                              "click:600,30 frame frame ";
  const std::string script = kMap + preview + as_found + "move:540,430 frame click:540,430 frame frame " + recruited +
                             "move:540,390 frame click:540,390 frame frame " + as_found + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
}  // namespace game::synthetic
