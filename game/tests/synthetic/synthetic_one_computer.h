// Games at one computer set up as their players set them up: the start
// page's third choice, the set-up page of such a game (how many players,
// their names, the game mode) and the game set-up page (the kind of game,
// the mission, the start), and the steps the roads of these games share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "synthetic_files.h"
#include "synthetic_run.h"
#include "synthetic_saves.h"

namespace game::synthetic {

// A script step that checks the guest byte at `address`.
inline std::string expect_byte(uint32_t address, uint8_t value) {
  const uint32_t shift = 8 * (address & 3u);
  return expect_step(address & ~3u, static_cast<uint32_t>(value) << shift, 0xffu << shift) + " ";
}

inline std::string expect_word(uint32_t address, uint32_t value) { return expect_step(address, value) + " "; }

// The dword of four characters, as guest memory holds them.
inline uint32_t text_word(const char* four) {
  uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = w << 8 | static_cast<uint8_t>(four[i]);
  return w;
}

// A click on window `window` of the page of `selector` (the page script's
// windows of pages 12 and 10), and the frames it takes to be handled.
inline std::string click_window(int selector, int window) {
  for (const PageWindow& w : one_computer_page_windows())
    if (w.selector == selector && w.window == window)
      return "click:" + std::to_string(w.x + 60) + "," + std::to_string(w.y + 10) + " frame frame ";
  ADD_FAILURE() << "no window " << window << " on page " << selector;
  return "";
}
inline std::string on_players_page(int window) { return click_window(12, window); }
inline std::string on_setup_page(int window) { return click_window(10, window); }

// A click on window `window` of the between-mission screen's page `page`.
inline std::string on_prep_page(int page, int window) {
  for (const PageWindow& w : prep_page_windows())
    if (w.selector == page && w.window == window) {
      const std::string at = std::to_string(w.x + 60) + "," + std::to_string(w.y + 10);
      return "move:" + at + " frame click:" + at + " frame frame ";
    }
  ADD_FAILURE() << "no window " << window << " on page " << page;
  return "";
}

// The intro's button, then the start page's third choice (its second
// window in the top row), which sets up the players' slots for game mode 3
// and opens the set-up page of a game at one computer with one player.
inline constexpr char kToThePlayersPage[] = "click:320,430 frame click:195,40 frame frame ";
// The players' page: two players (window 5), the second's name typed into
// its window (ended with Enter), the game-mode switch (window 8, to game
// mode 4: players with passwords), continue (window 11).
inline std::string two_players() { return on_players_page(5); }
inline std::string name_the_second() { return on_players_page(1) + "type:Borin key:13 frame "; }
inline std::string with_passwords() { return on_players_page(8); }
inline std::string players_continue() { return on_players_page(11); }
// The set-up page: a game of several sides (window 18), which lists the
// missions for it; the row chosen (the one mission of a kind on row 0);
// the balance's sharing switched off (window 14); the start (window 11).
inline std::string several_sides() { return on_setup_page(18); }
inline std::string choose_row0() { return on_setup_page(0); }
inline std::string own_balances() { return on_setup_page(14); }
inline std::string start_the_game() { return on_setup_page(11) + "frame "; }

// The turn screen, the player whose turn it is and the round.
inline std::string turn_of(uint8_t player, uint8_t round) {
  return expect_word(exe::kScreenState, 6) + expect_byte(exe::kCurrentPlayer, player) +
         expect_byte(exe::kTurnCounter, round);
}

// Two players (the second named Borin) and the computer side in the
// mission of several sides, Duel, from the intro to the turn screen of
// player 0's deployment round; with `passwords` in game mode 4.
inline std::string two_players_in_the_duel(bool passwords = false) {
  return std::string(kToThePlayersPage) + two_players() + name_the_second() + (passwords ? with_passwords() : "") +
         players_continue() + several_sides() + choose_row0() + start_the_game() + turn_of(0, 0);
}

// One player in game mode 3, whose set-up page lists the one-player
// missions only: the mission Solo, from the intro past the turn screen of
// its first round, round 0, which one player playing one side passes at
// once, to the between-mission screen.
inline std::string one_player_alone() {
  return std::string(kToThePlayersPage) + players_continue() + choose_row0() + start_the_game() +
         expect_word(exe::kScreenState, 2) + expect_word(exe::kPreviousScreenState, 6) +
         expect_byte(exe::kCurrentPlayer, 0) + expect_byte(exe::kTurnCounter, 0);
}

// The between-mission screen's main page leaves with window 0 (the first
// of its row along the bottom).
inline constexpr char kLeavePrep[] = "click:120,430 frame frame ";
// Once a turn is saved, the session screen comes back on its start page,
// whose fourth choice loads a turn of a game with passwords (save kind 2).
inline constexpr char kStartPageLoadTurn[] = "click:445,40 frame frame ";

}  // namespace game::synthetic
