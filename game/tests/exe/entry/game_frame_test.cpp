// The frame routine: the tick counters stepped, then the frame routine of
// the screen state, by the game's case table.
#include "exe/entry/game_frame.h"

#include <string>
#include <vector>

#include "exe/between_missions/password_prompt.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/saves/save_menu.h"
#include "exe/screens/screens.h"
#include "exe/session/session_screen.h"
#include "exe/turns/turns.h"
#include "shell/frame_fixture.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class GameFrameTest : public FrameTest {
 protected:
  GameFrameTest() {
    // The game's table: states 1..8.
    plant_dwords(kFrameCaseTable,
                 {0x44aaf7, 0x44ab12, 0x44ab02, 0x44ab1d, 0x44ab28, 0x44ab3e, 0x44ab43, 0x44ab33});
    stand_in(GetScreenState, [this](GuestContext&) { return state; });
    auto record = [this](const char* name) {
      return [this, name](GuestContext&) { ran.push_back(name); };
    };
    stand_in(UpdateLobbyScreen, record("lobby"));
    stand_in(DrawPrepScreen, [this](GuestContext&) {
      ran.push_back("prep");
      return 1;
    });
    // The argument goes into the recorded text, so "game 1" also shows that the frame routine
    // passes 1.
    stand_in(DrawGameScreen, [this](GuestContext&, int32_t full) {
      ran.push_back("game " + std::to_string(full));
      return 1;
    });
    stand_in(DrawResultScreen, [this](GuestContext&) {
      ran.push_back("result");
      return 1;
    });
    stand_in(DrawSaveMenu, [this](GuestContext&) {
      ran.push_back("save");
      return 1;
    });
    stand_in(UpdateTurnScreen, [this](GuestContext&) {
      ran.push_back("turn");
      return 1;
    });
    stand_in(DrawPasswordScreen, [this](GuestContext&) {
      ran.push_back("password");
      return 1;
    });
  }
  int32_t state = 0;
  std::vector<std::string> ran;
};

TEST_F(GameFrameTest, RunsTheFrameRoutineOfTheState) {
  // The index is the state. State 7 has a table entry but runs no screen routine, while 0 and 9
  // lie outside the table.
  const char* expected[] = {"", "lobby", "prep", "game 1", "result", "save", "turn", "", "password", ""};
  // The range goes past both ends of the table. State -1 cannot index `expected`, which is why
  // `want` tests for it below.
  for (int32_t s = -1; s <= 9; ++s) {
    state = s;
    ran.clear();
    // Set back to 0 in each round, so the 1000 read afterwards must come from this round's call.
    plant32(kTick100msTime, 0);
    at_tick(1000);
    EXPECT_EQ(call(GameFrame), 1);
    const std::string want = s >= 0 ? expected[s] : "";
    EXPECT_EQ(ran, want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want}) << s;
    EXPECT_EQ(ctx.read32(kTick100msTime), 1000u) << s;  // the counters step in every state
  }
}

TEST_F(GameFrameTest, AnImageWithOtherCasesStopsTheRun) {
  // State s uses entry s - 1, so state 3 reads the dword at offset 8. The planted address is none
  // of the table's usual ones, and the run must stop with that address in its message rather than
  // skip the frame.
  plant32(kFrameCaseTable + 4 * 2, 0x44ab04);
  state = 3;
  EXPECT_FATAL(call(GameFrame), "44ab04");
}

}  // namespace
}  // namespace game::exe::test
