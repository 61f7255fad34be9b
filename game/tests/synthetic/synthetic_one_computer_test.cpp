// A game of several players at one computer, played as a whole on the
// synthetic game: the start page's third choice, the set-up page of such a
// game and the game set-up page, then two players and the computer side
// taking turns in a mission of several sides, to its end and the result
// screen's statistics.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "exe/between_missions/prep_screen.h"
#include "exe/display/event_messages.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/between_missions/password_prompt.h"
#include "exe/display/line_editor.h"
#include "exe/saves/save_menu.h"
#include "exe/units/units.h"
#include "synthetic_files.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_one_computer.h"
#include "synthetic_run.h"
#include "synthetic_saves.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// How much of a window's rectangle (at (x, y), 120 x 20 of 640 x 480
// coordinates) shows its black frame.
double window_share(const recomp::png_test::DecodedPng& shot, int selector, int window) {
  for (const PageWindow& w : one_computer_page_windows()) {
    if (w.selector != selector || w.window != window) continue;
    const Area area{static_cast<uint32_t>(w.x + 4), static_cast<uint32_t>(w.y + 4), static_cast<uint32_t>(w.x + 116),
                    static_cast<uint32_t>(w.y + 16)};
    const auto [black, samples] = count_colour(shot, area, 0x0000, 2);
    return samples == 0 ? 0 : static_cast<double>(black) / samples;
  }
  return -1;
}

// Plays the add-on's game in `folder` with `script`, every step of which
// runs: no error box, no failed check.
GameRun play(const recomp::testkit::TempFolder& folder, const std::string& script) {
  GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, Not(HasSubstr("message box:"))) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  return run;
}

// The start page's third choice sets up game mode 3 with four slots and
// shows the set-up page of a game at one computer with one name window;
// two players open the second name window and the game-mode switch, which
// goes to mode 4 and back (clicked again after the double-click time). Continue takes the names (the first the page's,
// the second typed) into the first two slots, which take part, the other
// two not, and shows the game set-up page. There the balance's sharing is
// switched off and on again, which rounds the balance to its thousand; the
// chosen mission's name appears once a row is chosen.
TEST(SyntheticOneComputer, TheSetUpPagesPrepareAGameOfTwoPlayers) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const auto window_open = [](int window, uint32_t open) {
    return expect_word(exe::text_window(window) + exe::kWindowOpen, open);
  };
  // A window's text of four characters.
  const auto window_text = [](int window, const char* four) {
    return expect_word(exe::text_window(window) + exe::kWindowText, text_word(four)) +
           expect_byte(exe::text_window(window) + exe::kWindowText + 4, 0);
  };
  const std::string script =
      std::string(kToThePlayersPage) + expect_byte(exe::kGameMode, 3) + expect_byte(exe::kPlayerSlotCount, 4) +
      "shot:one " + two_players() + "shot:two " + on_players_page(8) + expect_byte(exe::kGameMode, 4) +
      "wait:0.6 " + on_players_page(8) + expect_byte(exe::kGameMode, 3) + name_the_second() + players_continue() +
      expect_word(exe::player_slot_state(0), 1) + expect_word(exe::player_slot_state(1), 1) +
      expect_word(exe::player_slot_state(2), 0) + expect_word(exe::player_slot_state(3), 0) +
      expect_word(exe::player_name(0), text_word("Alda")) + expect_byte(exe::player_name(0) + 4, 0) +
      expect_word(exe::player_name(1), text_word("Bori")) + expect_byte(exe::player_name(1) + 4, 'n') +
      expect_byte(exe::player_name(1) + 5, 0) + expect_byte(exe::kCurrentPlayer, 0) + "shot:setup " +
      // The balance's sharing off (windows 13 and 15 open), the balance up
      // by a hundred, the sharing on again: the two windows closed and the
      // balance back on its thousand, every player's.
      own_balances() + window_open(13, 1) + window_open(15, 1) + on_setup_page(12) + window_text(12, "2100") +
      "wait:0.6 " + own_balances() + window_open(13, 0) + window_open(15, 0) + window_text(12, "2000") +
      expect_word(exe::player_balance(0), 2000) + expect_word(exe::player_balance(1), 2000) + several_sides() +
      choose_row0() + "shot:chosen quit";
  play(folder, script);

  // The page shows the picture it shares with the provider page, and its
  // windows on it.
  const recomp::png_test::DecodedPng one = picture(folder, "one");
  expect_bands(one, 56, 20, "one-computer page", {8u, 200u});
  EXPECT_GT(window_share(one, 12, 0), 0.9) << "the first name window";
  for (int w : {1, 2, 3, 8})
    EXPECT_LT(window_share(one, 12, w), 0.1) << "window " << w << " closed with one player";
  for (int w : {4, 5, 6, 7, 11}) EXPECT_GT(window_share(one, 12, w), 0.9) << "window " << w;
  const recomp::png_test::DecodedPng two = picture(folder, "two");
  for (int w : {0, 1, 8}) EXPECT_GT(window_share(two, 12, w), 0.9) << "window " << w << " with two players";
  for (int w : {2, 3}) EXPECT_LT(window_share(two, 12, w), 0.1) << "window " << w << " with two players";
  // Window 21 shows the chosen mission's name, only once it is chosen.
  EXPECT_LT(window_share(picture(folder, "setup"), 10, 21), 0.1);
  EXPECT_GT(window_share(picture(folder, "chosen"), 10, 21), 0.9);
}

// The start page's second choice, a network game: game mode 2 and the
// provider page on the picture the set-up page shares. The emulated system
// knows no service provider, so its five rows stay empty and a click on one
// chooses nothing; back leads to the start page, whose third choice then
// opens the set-up page of a game at one computer as before. That page's
// back window leads to the start page too, and its load window to the load
// overlay of turn files.
TEST(SyntheticOneComputer, TheNetworkChoiceAndThePlayersPageLeadBack) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const PageWindow back = provider_page_windows().at(0);
  const std::string at_back = std::to_string(back.x + 60) + "," + std::to_string(back.y + 10);
  const std::string script = "click:320,430 frame shot:start click:70,40 frame frame " +
                             expect_byte(exe::kGameMode, 2) + "shot:providers click:320,430 frame frame " +
                             "shot:row click:" + at_back + " frame frame move:600,300 frame shot:back " +
                             "click:195,40 frame frame " +
                             expect_byte(exe::kGameMode, 3) + "shot:one " + on_players_page(10) +
                             "move:600,300 frame shot:start_again click:195,40 frame frame " + on_players_page(9) +
                             expect_word(exe::kScreenState, 5) + expect_word(exe::kSaveKind, 4) + "quit";
  play(folder, script);

  // Window (x, y)'s share of its black frame.
  const auto frame_share = [](const recomp::png_test::DecodedPng& shot, int x, int y) {
    const auto [black, samples] =
        count_colour(shot, {static_cast<uint32_t>(x + 4), static_cast<uint32_t>(y + 4), static_cast<uint32_t>(x + 116),
                            static_cast<uint32_t>(y + 16)},
                     0x0000, 2);
    return samples == 0 ? 0.0 : static_cast<double>(black) / samples;
  };
  for (const char* name : {"providers", "row"}) {
    SCOPED_TRACE(name);
    const recomp::png_test::DecodedPng shot = picture(folder, name);
    expect_bands(shot, 56, 20, "provider page", {8u, 200u});
    EXPECT_GT(frame_share(shot, back.x, back.y), 0.9) << "the back window";
  }
  const recomp::png_test::DecodedPng start = picture(folder, "start"), again = picture(folder, "back");
  expect_bands(start, 112, 40, "start page");
  expect_bands(again, 112, 40, "start page again");
  EXPECT_LT(frame_share(again, back.x, back.y), 0.1) << "no back window on the start page";
  expect_bands(picture(folder, "one"), 56, 20, "one-computer page", {8u, 200u});
  expect_bands(picture(folder, "start_again"), 112, 40, "start page from the one-computer page");
}

// The whole game: the set-up (two players, several sides, the mission of
// several sides) starts the mission in game mode 3, its balance shared
// between the two players. In the deployment round each player passes the
// turn screen, the between-mission screen and the in-game screen in turn;
// the computer side has no deployment. In round 1 player 0, then player 1,
// then the computer side play, the players' turns with a time limit (the
// set-up page's network byte stepped to 10 seconds, for each unit), whose
// line the in-game screen draws; the script counts the ended turns, and at
// round 2 gives player 0 its result, which ends the mission: player 0 has
// won, player 1 is out, and the result screen shows both players' rows;
// its summary's fourth window opens the load overlay of saved games.
// Between the turns the turn screen waits on its page for a click.
TEST(SyntheticOneComputer, TwoPlayersAndTheComputerSideTakeTurnsToTheResult) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t turns_ended_0 = exe::kMissionValues + 4 * kTurnCountIndex;
  const uint32_t turns_ended_1 = turns_ended_0 + 4;
  const uint32_t status_0 = exe::player_stats_record(0) + exe::kStatsStatus;
  const uint32_t status_1 = exe::player_stats_record(1) + exe::kStatsStatus;
  constexpr int32_t kShare = 1500;  // the mission's 3000 x (1.5 - 2 x 0.25) / 2
  constexpr uint8_t kTurnSeconds = 10;  // the set-up page's network byte, one step on
  const std::string script =
      std::string(kToThePlayersPage) + two_players() + name_the_second() + players_continue() + several_sides() +
      choose_row0() + on_setup_page(17) + start_the_game() +
      expect_word(exe::kMissionFileName, text_word(kDuelMissionName)) + expect_byte(exe::kMissionFileName + 4, 0) +
      expect_byte(exe::kGameMode, 3) + expect_byte(exe::kNetworkByte, kTurnSeconds) +
      expect_word(exe::kSessionOption1, 1) + expect_word(exe::player_balance(0), kShare) +
      expect_word(exe::player_balance(1), kShare) + turn_of(0, 0) +
      // The deployment round: player 0, then player 1.
      kGoOn + expect_word(exe::kScreenState, 2) + kLeavePrep + expect_word(exe::kScreenState, 3) + kEndTurn +
      turn_of(1, 0) + "shot:turn " + kGoOn + expect_word(exe::kScreenState, 2) + kLeavePrep +
      expect_word(exe::kScreenState, 3) + kEndTurn + turn_of(0, 1) + expect_byte(exe::kPreviousPlayer, exe::kComputerSide) +
      // Round 1: player 0, player 1, then the computer side's turn.
      kGoOn + expect_word(exe::kScreenState, 3) + expect_word(exe::kTimeLimitOn, 1) +
      expect_word(exe::kTimeLimitSeconds, kTurnSeconds) + peek(exe::kTimeLimitUnits) + peek(exe::kTimeLimit) +
      peek(exe::kTimeLimitStart) +
      "frame frame " + peek(exe::kTimeLimitShown) + expect_word(exe::kTimeOver, 0) + kEndTurn + turn_of(1, 1) +
      expect_word(turns_ended_0, 1) +
      expect_word(turns_ended_1, 0) + kGoOn + expect_word(exe::kScreenState, 3) + kEndTurn + "frame " + kGoOn +
      // Round 2 begins, and the mission ends.
      turn_of(exe::kComputerSide, 2) + expect_word(turns_ended_0, 1) + expect_word(turns_ended_1, 1) +
      expect_word(exe::mission_value(0), kPlayerResult) + expect_word(status_0, exe::kStatusOneGoal) +
      expect_word(status_1, exe::kStatusOut) + kGoOn + expect_word(exe::kScreenState, 4) + "shot:result " +
      // The summary's fourth window: the load overlay of saved games.
      expect_word(exe::text_window(3) + exe::kWindowOpen, 1) + "move:540,430 frame click:540,430 frame frame " +
      expect_word(exe::kScreenState, 5) + expect_word(exe::kSaveKind, 0) + "quit";
  const GameRun run = play(folder, script);

  // Player 0's turn of round 1 had a time limit: the network byte's seconds
  // for each of its units at the turn's start (the mission's option 3 is
  // off), its line drawn from then on, each frame marking the time it
  // showed.
  const std::vector<int32_t> units = peeked(run.output, exe::kTimeLimitUnits),
                             limit = peeked(run.output, exe::kTimeLimit),
                             start = peeked(run.output, exe::kTimeLimitStart),
                             shown = peeked(run.output, exe::kTimeLimitShown);
  ASSERT_EQ(units.size(), 1u) << run.output;
  ASSERT_EQ(limit.size(), 1u) << run.output;
  ASSERT_EQ(start.size(), 1u) << run.output;
  ASSERT_EQ(shown.size(), 1u) << run.output;
  EXPECT_GT(units[0], 0);
  EXPECT_EQ(limit[0], units[0] * kTurnSeconds * 1000);
  EXPECT_GT(shown[0], start[0]);

  // The turn screen between the players' turns, over its picture (the
  // in-game background, grey, from colour 40).
  expect_bands(picture(folder, "turn"), 40, 40, "turn screen", {8u, 200u}, true);
  // The result screen's summary: a row for each of the two players (its
  // marker in the row's first column), none for a third.
  const recomp::png_test::DecodedPng result = picture(folder, "result");
  expect_bands(result, 200, 20, "result screen", {8u, 400u});
  constexpr uint16_t kRowMarker = 0x07e0;
  for (const uint32_t row : {120u, 200u})
    EXPECT_GT(count_colour(result, {80, row + 2, 110, row + 14}, kRowMarker, 2).first, 40) << "the row at " << row;
  EXPECT_EQ(count_colour(result, {80, 282, 110, 294}, kRowMarker, 2).first, 0) << "no third row";
}

// A click on the name field of the training list's entry k (the page lays
// them out two a row, 200 x 30 from (140, 70), 250 apart across and 35
// down).
std::string on_training_entry(int k) {
  const std::string at = std::to_string(240 + 250 * (k % 2)) + "," + std::to_string(85 + 35 * (k / 2));
  return "move:" + at + " frame click:" + at + " frame frame ";
}

// The one-computer game of two players in the mission of several sides, up
// to player 0's between-mission screen in the deployment round.
const std::string kToTheFirstPrepScreen = two_players_in_the_duel() + kGoOn;

// In the deployment round of a game at one computer, player 0 buys a unit
// and chooses its class: the main page's squad window opens the roster
// page, whose recruit window opens the purchase window (the session's
// shared balance is on); its tabs choose the category of the five offer
// rows, and an offer bought joins the roster, the balance down by its
// price (ten times its worth in tens); the purchase window's back window
// leaves it, and a second offer bought is dismissed for its worth. The
// roster row opens the unit page: the next choice is class
// 1, bought for its price less the refund of the unit's class; the undo
// window, which the purchase opens, puts back the unit and the balance, and
// the class is bought again. The training list of classes lists the
// unit's choices, whose first entry (class 0) goes back to the unit page;
// leaving it opens the main page, which leaves for the in-game screen.
TEST(SyntheticPrepPages, BuysAUnitAndChoosesItsClassInTheDeploymentRound) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t unit = exe::roster_entry(0, 0), second = exe::roster_entry(0, 1);
  const uint32_t balance = exe::player_balance(0);
  const auto offers = [](std::initializer_list<int32_t> ids) {
    std::string s;
    uint32_t at = exe::kPrepOfferIds;
    for (int32_t id : ids) s += expect_word(at, static_cast<uint32_t>(id)), at += 4;
    return s;
  };
  const auto on_page = [](int32_t page) { return expect_word(exe::kPrepPage, static_cast<uint32_t>(page)); };
  // The tabs 2, 3, 4 and 1 in turn, each choosing its category.
  std::string every_tab;
  for (uint32_t c : {2u, 3u, 4u, 1u})
    every_tab +=
        on_prep_page(exe::kPrepPurchasePage, 5 + static_cast<int>(c)) + expect_word(exe::kPrepPurchaseCategory, c);
  const std::string script =
      kToTheFirstPrepScreen + expect_word(exe::kScreenState, 2) + on_page(exe::kPrepMainPage) + peek(balance) +
      on_prep_page(exe::kPrepMainPage, 2) + on_page(exe::kPrepRosterPage) + expect_byte(unit + exe::kUnitInUse, 0) +
      on_prep_page(exe::kPrepRosterPage, 27) + on_page(exe::kPrepPurchasePage) +
      expect_word(exe::kPrepPurchaseCategory, 1) + offers({10, 11, 12, 13, 14}) + every_tab +
      on_prep_page(exe::kPrepPurchasePage, 5) + expect_word(exe::kPrepPurchaseCategory, 0) +
      offers({0, 1, 2, 3, -1}) + on_prep_page(exe::kPrepPurchasePage, 0) + on_page(exe::kPrepRosterPage) +
      peek(balance) + peek(unit + 88) + expect_byte(second + exe::kUnitInUse, 0) +
      // The purchase window left by its back window, then a second offer
      // bought, and dismissed for its worth.
      on_prep_page(exe::kPrepRosterPage, 27) + on_prep_page(exe::kPrepPurchasePage, 10) +
      on_page(exe::kPrepRosterPage) + expect_byte(second + exe::kUnitInUse, 0) +
      on_prep_page(exe::kPrepRosterPage, 27) + on_prep_page(exe::kPrepPurchasePage, 1) +
      on_page(exe::kPrepRosterPage) + peek(balance) + peek(second + 88) + on_prep_page(exe::kPrepRosterPage, 11) +
      on_page(exe::kPrepRosterPage) + expect_byte(second + exe::kUnitInUse, 0) + peek(balance) +
      // The first unit's class: bought, undone, bought again.
      on_prep_page(exe::kPrepRosterPage, 0) + on_page(exe::kPrepUnitPage) + expect_word(exe::kPrepRosterIndex, 0) +
      on_prep_page(exe::kPrepUnitPage, 4) + expect_word(exe::kPrepClassChoice, 1) + peek(unit + 60) +
      on_prep_page(exe::kPrepUnitPage, 0) + expect_byte(unit + exe::kUnitClassIndex, 1) + peek(balance) +
      expect_word(exe::text_window(18) + exe::kWindowOpen, 1) + on_prep_page(exe::kPrepUnitPage, 18) +
      peek(unit + 60) + peek(balance) + expect_word(exe::kPrepClassChoice, 1) + on_prep_page(exe::kPrepUnitPage, 0) +
      expect_byte(unit + exe::kUnitClassIndex, 1) + on_prep_page(exe::kPrepUnitPage, 6) +
      on_page(exe::kPrepTrainingPage) + expect_word(exe::kPrepUnitPageMode, 1) + on_training_entry(0) +
      on_page(exe::kPrepUnitPage) + expect_word(exe::kPrepClassChoice, 0) + on_prep_page(exe::kPrepUnitPage, 9) +
      on_page(exe::kPrepMainPage) + kLeavePrep + expect_word(exe::kScreenState, 3) +
      expect_byte(unit + exe::kUnitClassIndex, 1) + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  const std::vector<int32_t> money = peeked(run.output, balance);
  const std::vector<int32_t> worth = peeked(run.output, unit + 88), worth2 = peeked(run.output, second + 88);
  const std::vector<int32_t> classes = peeked(run.output, unit + 60);
  ASSERT_EQ(money.size(), 6u);
  ASSERT_EQ(worth.size(), 1u);
  ASSERT_EQ(worth2.size(), 1u);
  ASSERT_EQ(classes.size(), 2u);
  // An offer's price, cut to tens, is its worth in tens (byte +90); a
  // dismissed unit's worth comes back.
  const int32_t price = 10 * (worth[0] >> 16 & 0xff), price2 = 10 * (worth2[0] >> 16 & 0xff);
  EXPECT_GT(price, 0);
  EXPECT_EQ(money[0] - money[1], price);
  EXPECT_EQ(money[1] - money[2], price2);
  EXPECT_EQ(money[3], money[1]);
  // Class 1 for the unit's class (byte +63): the old one's price back, the
  // new one's charged; undone, the old class and the balance come back.
  const auto class_price = [](int cls) { return cls == 0 ? 10 : cls == 1 ? 20 : 30; };
  const int old_class = classes[0] >> 24 & 0xff;
  EXPECT_EQ(money[4] - money[3], class_price(old_class) - class_price(1));
  EXPECT_EQ(classes[1] >> 24 & 0xff, old_class);
  EXPECT_EQ(money[5], money[3]);
}

// In a game at one computer whose players keep balances of their own, the
// roster page's recruit window makes a unit at once (its name its roster
// entry's number). Eleven recruits, more than the page's nine rows: the
// list shows its last nine (units 3 to 11). The scroll windows move it a
// row at a time, down not past the last unit and up not past the first;
// a row's dismiss window, scrolled, removes the unit of the row shown (the
// entries after it move up one).
TEST(SyntheticPrepPages, TheRosterScrollsOverMoreUnitsThanItsRows) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const auto on_page = [](int32_t page) { return expect_word(exe::kPrepPage, static_cast<uint32_t>(page)); };
  // The list's first and last rows show the units numbered `first` and
  // `last` (texts of one or two digits).
  const auto rows = [](int32_t top, const char* first, const char* last) {
    const auto text = [](int32_t row, const std::string& name) {
      uint32_t word = 0;
      for (size_t i = 0; i < name.size(); ++i) word |= uint32_t{static_cast<uint8_t>(name[i])} << 8 * i;
      return expect_step(exe::text_window(row) + exe::kWindowText, word, (1u << 8 * (name.size() + 1)) - 1) + " ";
    };
    return expect_word(exe::kPrepRosterTop, static_cast<uint32_t>(top)) + text(0, first) + text(8, last);
  };
  const std::string up = on_prep_page(exe::kPrepRosterPage, 20), down = on_prep_page(exe::kPrepRosterPage, 21);
  std::string recruits;
  for (int k = 0; k < 11; ++k) recruits += on_prep_page(exe::kPrepRosterPage, 27);
  const std::string script =
      std::string(kToThePlayersPage) + two_players() + players_continue() + several_sides() + choose_row0() +
      own_balances() + start_the_game() + turn_of(0, 0) + kGoOn + expect_word(exe::kScreenState, 2) +
      on_prep_page(exe::kPrepMainPage, 2) + on_page(exe::kPrepRosterPage) + recruits +
      rows(2, "3", "11") + down + rows(2, "3", "11") +
      up + rows(1, "2", "10") + up + rows(0, "1", "9") + up + rows(0, "1", "9") + down + rows(1, "2", "10") +
      on_prep_page(exe::kPrepRosterPage, 10) + on_page(exe::kPrepRosterPage) +
      expect_step(exe::roster_entry(0, 1) + exe::kUnitName, '3', 0xffff) + " " + rows(1, "3", "11") + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
}

// A game of players with passwords (game mode 4) at one computer, as a
// whole: the set-up page's game-mode switch makes it one, and each player's
// own balance (the set-up page's sharing off) recruits straight from the
// roster page. Every turn ends in a turn file: a player without a password
// is asked for one first, then the overlay (save kind 3) saves the turn and
// the game goes back to the session screen, whose fourth choice loads the
// next player's turn (save kind 2) onto the turn screen; from round 1 on a
// player with a password types it there (the prompt in mode 2) before the
// turn, and a wrong one leaves for the session screen again. In the
// deployment round player 0 recruits a unit (its class 0's price and 50),
// raises its training twice (by 12 each, one of the player's three advances
// each), spends it on class 1, whose minimums of 2 its four attributes
// reach at 12 training points a point, and renames it (its name, its roster
// entry's number, typed on). After both players' turns of round 1
// the computer side plays, and round 2 ends the mission on the result
// screen, whose summary's first window leaves for the session screen.
TEST(SyntheticOneComputer, TwoPlayersWithPasswordsTakeTurnsByTurnFiles) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t unit = exe::roster_entry(0, 0);
  const uint32_t balance = exe::player_balance(0);
  const uint32_t turns_ended_0 = exe::kMissionValues + 4 * kTurnCountIndex;
  const uint32_t turns_ended_1 = turns_ended_0 + 4;
  const uint32_t status_0 = exe::player_stats_record(0) + exe::kStatsStatus;
  const uint32_t status_1 = exe::player_stats_record(1) + exe::kStatsStatus;
  const auto on_page = [](int32_t page) { return expect_word(exe::kPrepPage, static_cast<uint32_t>(page)); };
  // The turn screen of `player` in `round`, loaded from the turn file of
  // `slot` (a label "<slot>_T").
  const auto load_turn = [](int slot, uint8_t player, uint8_t round) {
    return std::string(kStartPageLoadTurn) + expect_word(exe::kScreenState, 5) + expect_word(exe::kSaveKind, 2) +
           click_row(slot) + "frame " + turn_of(player, round);
  };
  const auto check_password = [](const std::string& password) {
    return std::string(kGoOn) + expect_word(exe::kScreenState, 8) + expect_word(exe::kPasswordScreenMode, 2) +
           "type:" + password + " key:13 frame frame ";
  };
  // The end of a turn: the password asked for first (when `password` is not
  // empty), then the turn saved into `slot`, and the session screen.
  const auto end_turn = [](const std::string& password, int slot) {
    std::string s = kEndTurn;
    if (!password.empty())
      s += expect_word(exe::kScreenState, 8) + expect_word(exe::kPasswordScreenMode, 0) + "type:" + password +
           " key:13 frame frame ";
    return s + expect_word(exe::kScreenState, 5) + expect_word(exe::kSaveKind, 3) + click_row(slot) +
           "type:T key:13 frame frame " + expect_word(exe::kScreenState, 1);
  };
  const std::string script =
      std::string(kToThePlayersPage) + two_players() + name_the_second() + with_passwords() + players_continue() +
      expect_byte(exe::kGameMode, 4) + several_sides() + choose_row0() + own_balances() + start_the_game() +
      expect_byte(exe::kGameMode, 4) + expect_word(exe::kSessionOption2, 0) + turn_of(0, 0) +
      // Round 0, player 0: a unit recruited and trained.
      kGoOn + expect_word(exe::kScreenState, 2) + peek(balance) + on_prep_page(exe::kPrepMainPage, 2) +
      on_page(exe::kPrepRosterPage) + on_prep_page(exe::kPrepRosterPage, 27) + on_page(exe::kPrepRosterPage) +
      expect_byte(unit + exe::kUnitRosterMark, 1) + expect_byte(unit + exe::kUnitStrength, 12 * kDuelRecruitLevel) +
      peek(balance) + on_prep_page(exe::kPrepRosterPage, 0) + on_page(exe::kPrepUnitPage) +
      on_prep_page(exe::kPrepUnitPage, 5) + on_prep_page(exe::kPrepUnitPage, 5) +
      expect_byte(unit + exe::kUnitAdvanceCount, 2) + expect_byte(exe::player_counter(0), 1) +
      expect_byte(unit + exe::kUnitSecondStrength, 12 * kDuelRecruitLevel + 24) + on_prep_page(exe::kPrepUnitPage, 4) +
      expect_word(exe::kPrepClassChoice, 1) + on_prep_page(exe::kPrepUnitPage, 0) +
      expect_byte(unit + exe::kUnitClassIndex, 1) + expect_byte(unit + exe::kUnitSecondStrength, 0) +
      expect_byte(unit + exe::kUnitStateBytes, 2) + expect_byte(unit + exe::kUnitStateBytes + 3, 2) + peek(balance) +
      on_prep_page(exe::kPrepUnitPage, 3) + expect_word(exe::kEditLineActive, 1) + "type:Ace key:13 frame frame " +
      expect_word(exe::kEditLineActive, 0) + on_prep_page(exe::kPrepUnitPage, 9) + on_page(exe::kPrepMainPage) +
      expect_word(unit + exe::kUnitName, text_word("1Ace")) + expect_byte(unit + exe::kUnitName + 4, 0) + kLeavePrep +
      expect_word(exe::kScreenState, 3) + end_turn("alda", 0) +
      expect_word(exe::player_text2(0), text_word("alda")) +
      // Round 0, player 1.
      load_turn(0, 1, 0) + kGoOn + expect_word(exe::kScreenState, 2) + kLeavePrep + expect_word(exe::kScreenState, 3) +
      end_turn("bori", 1) +
      // Round 1: player 0 mistypes the password, then types it.
      load_turn(1, 0, 1) + check_password("bori") + expect_word(exe::kScreenState, 8) +
      expect_word(exe::kPasswordScreenMode, 1) + "key:13 frame frame " + expect_word(exe::kScreenState, 1) +
      load_turn(1, 0, 1) + check_password("alda") + expect_word(exe::kScreenState, 3) + end_turn("", 2) +
      load_turn(2, 1, 1) + check_password("bori") + expect_word(exe::kScreenState, 3) + end_turn("", 3) +
      // The last turn file: the computer side has played, round 2 begins
      // and ends the mission.
      std::string(kStartPageLoadTurn) + click_row(3) + "frame " + turn_of(exe::kComputerSide, 2) +
      expect_word(turns_ended_0, 1) + expect_word(turns_ended_1, 1) +
      expect_word(exe::mission_value(0), kPlayerResult) + expect_word(status_0, exe::kStatusOneGoal) +
      expect_word(status_1, exe::kStatusOut) + kGoOn + expect_word(exe::kScreenState, 4) +
      // The summary's first window leaves a game at one computer for the
      // session screen.
      kResultLeave + expect_word(exe::kScreenState, 1) + "quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  EXPECT_EQ(run.code, 0) << run.output;
  for (int slot = 0; slot < 4; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "game/Save/AddnP%02d.sav", slot);
    const std::vector<uint8_t> bytes = file_bytes(folder / name);
    EXPECT_EQ(std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0)), std::to_string(slot) + "_T");
  }
  const std::vector<int32_t> money = peeked(run.output, balance);
  ASSERT_EQ(money.size(), 3u);
  EXPECT_EQ(money[0] - money[1], 10 + 50);  // class 0's price and 50
  EXPECT_EQ(money[1] - money[2], 20 - 10);  // class 1's price less class 0's
}

// The letters (spaces aside) of a text of the players' panel: each letter
// draws one glyph of the synthetic fonts, all of one size.
int panel_letters(int text) {
  for (const auto& [n, t] : panel_texts())
    if (n == text) return static_cast<int>(std::count_if(t.begin(), t.end(), [](char c) { return c != ' '; }));
  ADD_FAILURE() << "no panel text " << text;
  return 0;
}

// Two players at one computer in a game that is not of several sides (the
// set-up page's switch left off), in the mission Arena, whose two sites
// player 0 holds. The mission's start gives each player two goals, which
// player 0's between-mission screen shows in the players' panel. From the
// end of the deployment round on, after every turn, each player's status is
// what its goals reach: player 0 one for each site goal it has, player 1
// none (its sites are player 0's, and nobody has lost a unit). In round 1
// player 1 saves the game and gives up: its units go, player 0 is the last
// with units and player 1 is out, which ends the mission on the result
// screen, player 0's row first with its bonus. (The goals are drawn; this
// run's draw gives player 0 one site goal, not both, which would end the
// mission after the deployment round.)
TEST(SyntheticOneComputer, TwoPlayersWithoutSidesPlayForTheirGoals) {
  recomp::testkit::TempFolder folder;
  write_folder(game_files(), folder / "game");
  const uint32_t status_0 = exe::player_stats_record(0) + exe::kStatsStatus;
  const uint32_t status_1 = exe::player_stats_record(1) + exe::kStatsStatus;
  const std::string statuses = peek(status_0) + peek(status_1);
  const uint32_t score_0 = exe::player_stats_record(0) + exe::kStatsScoreTotal;
  const uint32_t score_1 = exe::player_stats_record(1) + exe::kStatsScoreTotal;
  const std::string script =
      std::string(kToThePlayersPage) + two_players() + name_the_second() + players_continue() + choose_row0() +
      start_the_game() + expect_word(exe::kMissionFileName, text_word(kArenaMissionName)) +
      expect_byte(exe::kGameMode, 3) + expect_word(exe::kSessionOption1, 0) + turn_of(0, 0) +
      peek(exe::kPlayerGoals) +
      // The deployment round: player 0's panel, then player 1's turn, after
      // which the first round begins with the start counts taken.
      kGoOn + expect_word(exe::kScreenState, 2) + "shot:panel " + kLeavePrep + expect_word(exe::kScreenState, 3) +
      kEndTurn + turn_of(1, 0) + kGoOn + expect_word(exe::kScreenState, 2) + kLeavePrep +
      expect_word(exe::kScreenState, 3) + kEndTurn + turn_of(0, 1) + statuses +
      expect_word(exe::start_unit_count(0), 3) + expect_word(exe::start_unit_count(1), 2) +
      // Round 1: player 0 plays, player 1 saves and gives up.
      kGoOn + expect_word(exe::kScreenState, 3) + kEndTurn + turn_of(1, 1) + statuses + kGoOn +
      expect_word(exe::kScreenState, 3) + kQuickSave + kGiveUp + "frame " + expect_word(exe::kScreenState, 4) +
      expect_word(status_0, exe::kStatusLastWithUnits) + expect_word(status_1, exe::kStatusOut) + peek(score_0) +
      peek(score_1) + "shot:result quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, Not(HasSubstr("message box:"))) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;

  // Two goals each, told apart, of the values a player of two may have:
  // the other player's loss (1 + the other's index), a site kind (5, 6) or
  // the rounds (7).
  const std::vector<int32_t> goal_words = peeked(run.output, exe::kPlayerGoals);
  ASSERT_EQ(goal_words.size(), 1u);
  const auto goal = [&](int p, int k) { return static_cast<int>(goal_words[0] >> (16 * p + 8 * k) & 0xff); };
  for (int p = 0; p < 2; ++p) {
    EXPECT_NE(goal(p, 0), goal(p, 1)) << "player " << p;
    for (int k = 0; k < 2; ++k) {
      const int g = goal(p, k);
      EXPECT_TRUE(g == 2 - p || (g >= 5 && g <= 7)) << "player " << p << " goal " << k << ": " << g;
    }
  }
  // Player 0 reaches each site goal it has (it holds both kinds), player 1
  // none, after each turn of round 0's end and round 1.
  const int sites_0 = (goal(0, 0) == 5 || goal(0, 0) == 6) + (goal(0, 1) == 5 || goal(0, 1) == 6);
  ASSERT_LT(sites_0, 2) << "this draw ends the mission at the deployment round's end";
  EXPECT_EQ(peeked(run.output, status_0), std::vector<int32_t>(2, exe::kStatusNoGoal + sites_0));
  EXPECT_EQ(peeked(run.output, status_1), std::vector<int32_t>(2, exe::kStatusNoGoal));
  // The mission's score: the bonus of the last with units, and of a player out.
  EXPECT_EQ(peeked(run.output, score_0), std::vector<int32_t>{300});
  EXPECT_EQ(peeked(run.output, score_1), std::vector<int32_t>{-100});

  // The saved game ends with the goal block: the goals, then the start
  // counts.
  const std::vector<uint8_t> saved = file_bytes(folder / "game/Save/Addn32.sav");
  ASSERT_GT(saved.size(), exe::kPlayerGoalBlockSize);
  const std::vector<uint8_t> block(saved.end() - exe::kPlayerGoalBlockSize, saved.end());
  EXPECT_EQ(block[0] | block[1] << 8 | block[2] << 16 | block[3] << 24, goal_words[0]);
  EXPECT_EQ(block[8], 3);
  EXPECT_EQ(block[12], 2);

  // The panel: each player's line (label and name) and its goals' texts
  // below, each of as many glyphs as the goal's text has letters.
  const recomp::png_test::DecodedPng panel = picture(folder, "panel");
  const int glyph = count_colour(panel, {190, 114, 420, 130}, 0xffff, 1).first / (panel_letters(80) + 4);
  ASSERT_GT(glyph, 0);
  EXPECT_EQ(count_colour(panel, {190, 161, 420, 177}, 0xffff, 1).first, glyph * (panel_letters(81) + 5));
  for (int p = 0; p < 2; ++p)
    for (int k = 0; k < 2; ++k) {
      const uint32_t top = 130 + 47 * p + 15 * k;
      EXPECT_EQ(count_colour(panel, {205, top, 420, top + 15}, 0x9cd3, 1).first,
                glyph * panel_letters(exe::kGoalText + goal(p, k)))
          << "player " << p << " goal " << k;
    }

  // The result screen: player 0's row first (its name over it), player 1's
  // second.
  const recomp::png_test::DecodedPng result = picture(folder, "result");
  EXPECT_EQ(count_colour(result, {240, 110, 400, 127}, 0xffff, 1).first, glyph * 4) << "Alda";
  EXPECT_EQ(count_colour(result, {240, 190, 400, 207}, 0xffff, 1).first, glyph * 5) << "Borin";
}

// The Arena of the struck defenders (arena_losses_mission): player 0's goals
// (the draw, whatever the clock, gives it the second kind's sites and player
// 1's loss) are both reached once round 1's start strikes two of player 1's
// three units, which ends the mission at the next turn's start. Player 0's
// status 3 makes the result screen's summary offer the same mission again
// (window 2) in place of the next one (window 1); window 2 takes the
// mission's score back out of player 0's total and starts the Arena again
// from its deployment round, player 0 first.
TEST(SyntheticOneComputer, BothGoalsReachedOfferTheSameMissionAgain) {
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  files[std::string("Maps/") + kArenaMissionName + kMissionExtension] = mission_file(arena_losses_mission());
  files[std::string("Maps/") + kArenaMissionName + kScriptExtension] = arena_losses_script();
  write_folder(files, folder / "game");
  const uint32_t status_0 = exe::player_stats_record(0) + exe::kStatsStatus;
  const uint32_t score_0 = exe::player_stats_record(0) + exe::kStatsScoreTotal;
  const std::string script =
      std::string(kToThePlayersPage) + two_players() + name_the_second() + players_continue() + choose_row0() +
      start_the_game() + expect_word(exe::kMissionFileName, text_word(kArenaMissionName)) + turn_of(0, 0) +
      peek(exe::kPlayerGoals) + kGoOn + kLeavePrep + kEndTurn + turn_of(1, 0) + kGoOn + kLeavePrep + kEndTurn +
      expect_word(exe::kScreenState, 6) + expect_byte(exe::kTurnCounter, 1) +
      expect_word(exe::start_unit_count(1), 3) + expect_word(status_0, exe::kStatusBothGoals) + kGoOn +
      expect_word(exe::kScreenState, 4) + expect_word(exe::text_window(1) + exe::kWindowOpen, 0) +
      expect_word(exe::text_window(2) + exe::kWindowOpen, 1) + peek(score_0) + "shot:result click:400,430 frame frame " +
      turn_of(0, 0) + expect_word(exe::kMissionFileName, text_word(kArenaMissionName)) + peek(score_0) + kGoOn +
      expect_word(exe::kScreenState, 2) + "quit";
  const GameRun run = play(folder, script);
  ASSERT_EQ(run.code, 0);

  // Player 0's goals: a site kind and player 1's loss.
  const std::vector<int32_t> goals = peeked(run.output, exe::kPlayerGoals);
  ASSERT_EQ(goals.size(), 1u);
  const std::vector<int> own = {goals[0] & 0xff, goals[0] >> 8 & 0xff};
  EXPECT_THAT(own, ::testing::UnorderedElementsAre(2, ::testing::AnyOf(5, 6)));
  // The mission's score in the total, and taken back out of it.
  const std::vector<int32_t> scores = peeked(run.output, score_0);
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_GT(scores[0], 0);
  EXPECT_EQ(scores[1], 0);

  // The summary's row of windows: 0, 2 (the same mission) and 3 drawn, 1
  // (the next mission) not.
  const recomp::png_test::DecodedPng result = picture(folder, "result");
  for (uint32_t w = 0; w < 4; ++w) {
    const Area area{64 + 140 * w, 424, 176 + 140 * w, 436};
    const auto [black, samples] = count_colour(result, area, 0x0000, 2);
    ASSERT_GT(samples, 0);
    if (w == 1) {
      EXPECT_LT(black, samples / 10) << "window " << w;
    } else {
      EXPECT_GT(black, samples * 9 / 10) << "window " << w;
    }
  }
}

// A copy of the Solo mission whose file name stands for text 0 of the
// reference bank.
constexpr char kReferenceNamedMission[] = "_r_000";

// In a game of one player at one computer the between-mission screen's main
// page shows the mission's message page dimmed, and the word that dims it
// stays set as the page leaves for the in-game screen: a message the
// mission's script opens there in box style 3 (at player 0's move, Solo's
// script of solo_message_mission_script) dims what lies below its first row
// in place of the red box, and a click closes it. Its text is the road's
// file's last entry, left unended. The set-up page lists, beside Solo, a
// copy of it whose file name stands for a text of the reference bank, shown
// as the name and that text; Solo, the second row, is chosen.
TEST(SyntheticPrepPages, AScriptsMessageAfterTheMainPageDimsTheView) {
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  const std::string solo = std::string("Maps/") + kSoloMissionName;
  files[solo + kScriptExtension] = solo_message_mission_script();
  const std::string copy = std::string("Maps/") + kReferenceNamedMission;
  files[copy + kMissionExtension] = files.at(solo + kMissionExtension);
  files[copy + kScriptExtension] = files.at(solo + kScriptExtension);
  write_folder(files, folder / "game");
  const std::string listed_rows =
      peeks(exe::text_window(0) + exe::kWindowText, 32) + peeks(exe::text_window(1) + exe::kWindowText, 32);
  const std::string script =
      std::string(kToThePlayersPage) + players_continue() + listed_rows + on_setup_page(1) + start_the_game() +
      expect_word(exe::kScreenState, 2) + expect_word(exe::kPrepPage, exe::kPrepMainPage) + "frame " + kLeavePrep +
      expect_word(exe::kScreenState, 3) + expect_word(exe::kEventDimFlag, 1) + kMoveTheTank +
      expect_word(exe::kEventMessageOpen, 1) + expect_byte(exe::kEventStyle, kRoadDimmedStyle) +
      "frame frame shot:dimmed click:320,15 frame frame " +
      expect_word(exe::kEventMessageOpen, 0) + "shot:undimmed quit";
  const GameRun run = run_game(folder, script, "--addon");
  EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
  ASSERT_EQ(run.code, 0) << run.output;

  // The set-up page's mission list: Solo, and the copy by the reference
  // bank's text 0 (the name's marker taken off by the executable's text).
  std::set<std::string> listed;
  for (uint32_t row : {0u, 1u})
    listed.insert(text_at(peeked_bytes(run.output, exe::text_window(row) + exe::kWindowText, 32), 0));
  EXPECT_EQ(listed, (std::set<std::string>{kSoloMissionName, std::string("Reference")}));

  // The in-game screen draws the message on the engine's 2D layer, whose
  // untouched pixels hold its see-through key (5-6-5 0xf81f): the dimmed
  // rows (16 below the box's top, the box's height down, from 6 left of it
  // to its right edge) show the key halved, 0x780f, over the view; the rows
  // above them and the view right of the box are not dimmed, and once the
  // message is closed the view shows through again.
  constexpr uint16_t kHalvedKey = 0x780f;
  const recomp::png_test::DecodedPng dimmed = picture(folder, "dimmed"), undimmed = picture(folder, "undimmed");
  const auto at = [](int32_t v) { return static_cast<uint32_t>(v); };
  const auto [x, y, w, h] = kRoadMessageBox;
  const Area rows{at(x - 4), at(y + 18), at(x + w - 2), at(y + 14 + h)};
  const auto [dark, sampled] = count_colour(dimmed, rows, kHalvedKey);
  EXPECT_GT(dark, sampled * 8 / 10) << dark << " of " << sampled;
  EXPECT_EQ(count_colour(undimmed, rows, kHalvedKey).first, 0);
  EXPECT_EQ(count_colour(dimmed, Area{at(x - 4), at(y - 40), at(x + w - 2), at(y + 12)}, kHalvedKey).first, 0);
  EXPECT_EQ(count_colour(dimmed, Area{at(x + w + 8), at(y + 18), 640, at(y + 14 + h)}, kHalvedKey).first, 0);
  // Its text, the file's last entry, which runs to the file's end without
  // an end mark, is grey from its colour mark on, and the tab and the mark
  // of no meaning in it draw nothing: grey glyphs where the box's first
  // lines are, no white ones.
  const Area text{at(x), at(y - 4), at(x + w), at(y + 40)};
  EXPECT_GT(count_colour(dimmed, text, 0x94b2, 1).first, 20);
  EXPECT_EQ(count_colour(dimmed, text, 0xffff, 1).first, 0);
}

}  // namespace
}  // namespace game::synthetic
