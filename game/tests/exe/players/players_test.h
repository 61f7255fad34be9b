// A fixture for the player and goal modules: the texts of the game's file
// they copy and compare, wsprintfA and the C runtime's strncpy through their
// import slots, and stand-ins for what they call of other modules (unit
// counts, the marker pass, option word 6, the random generator).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/common/shared_texts.h"
#include "exe/shell/files.h"
#include "exe/map/map.h"
#include "exe/display/options.h"
#include "exe/players/players.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {

inline constexpr uint32_t kPlayersCrtBase = 0x30000000u;
inline constexpr const char* kDefaultText2Value = "PASSWORD";
inline constexpr uint32_t kScratch = 0x08000000u;  // the tests' own guest buffers

class PlayersTest : public recomp::testkit::GuestTest {
 protected:
  PlayersTest() {
    plant_cstr(texts::kEmptyText, "");
    plant_cstr(kDefaultPlayerText2, kDefaultText2Value);
    plant_cstr(kStartMissionName1, "M01.MIS");
    plant_cstr(kStartMissionName2, "M21.MIS");
    plant_cstr(texts::kFormatOneNumber, "%d");
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    const auto crt = recomp::crt_install_for_tests(ctx, kPlayersCrtBase);
    plant32(kStrncpySlot, crt.at("strncpy"));

    stand_in(CountPlayerUnits, [this](recomp::GuestContext&, uint32_t player) {
      ++unit_count_calls;
      return player < units.size() ? units[player] : 0;
    });
    stand_in(GetOptionWord6, [this](recomp::GuestContext&) { return option_word6; });
  }

  // Slot count and slot states in one step.
  void set_slots(std::initializer_list<int32_t> states) {
    plant8(kPlayerSlotCount, static_cast<uint8_t>(states.size()));
    int32_t n = 0;
    for (int32_t s : states) plant32(player_slot_state(n++), static_cast<uint32_t>(s));
  }
  void set_status(int32_t n, int32_t status) { plant32(player_stats_record(n) + kStatsStatus, status); }

  // Random draws: the stand-in answers these in turn and records what it was asked.
  void script_draws(std::initializer_list<int32_t> values) {
    draws.assign(values);
    stand_in(GameRandomInt, [this](recomp::GuestContext&, int32_t low, int32_t range) {
      asked.push_back({low, range});
      if (draws.empty()) return low;
      const int32_t v = draws.front();
      draws.pop_front();
      return v;
    });
  }

  std::string text_at(uint32_t at, uint32_t max = 4096) { return recomp::read_guest_bytes_until_nul(ctx, at, max); }
  std::vector<uint8_t> bytes_at(uint32_t at, uint32_t length) {
    std::vector<uint8_t> out(length);
    recomp::copy_from_guest(ctx, out.data(), at, length);
    return out;
  }

  std::array<int32_t, 4> units{};  // CountPlayerUnits by player
  int unit_count_calls = 0;
  int32_t option_word6 = 0;
  std::deque<int32_t> draws;
  std::vector<std::pair<int32_t, int32_t>> asked;
};

}  // namespace game::exe::test
