// Turn sequencing: the first turn's balance split, the order of the round and
// turn events, the mission result and the computer side's turn.
#include <gtest/gtest.h>

#include "exe/actions/actions.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/sound.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "turns/turns_test.h"

namespace game::exe::test {
namespace {

class TurnSequenceTest : public TurnsTest {
 protected:
  TurnSequenceTest() {
    // Result bodies: 0 -> phase 0 body, 1 -> phase 1 body, 2 -> phase 0, 3 -> phase 3.
    plant_dwords(kTurnResultPhaseTable, {0x47dde5, 0x47de3c, 0x47dde5, 0x47ddd2});
    // The mode counts from 1 here: mode 4 takes the fourth entry, which is the same body as that
    // of mode 1.
    plant_dwords(kComputerViewTable, {0x47d900, 0x47d910, 0x47d900, 0x47d900});
    plant_dwords(kMissionResultTable, {0x47d9a0, 0x47d960, 0x47d970, 0x47d980});
    // The scaled split is balance x (B - active x A) / active. With A = 0.25 and B = 1.5, two
    // active players give the factor 1.5 - 0.5 = 1 before the division by two. Both values are
    // exact in binary, so the expected shares carry no rounding error from them.
    plant_f64(kShareScaleA, 0.25);
    plant_f64(kShareScaleB, 1.5);
    stand_in(GetUnitTableBase, [](recomp::GuestContext&) { return kTurnUnitTable; });
    auto note = [this](const char* name) {
      return [this, name](recomp::GuestContext&) { log.push_back(name); };
    };
    stand_in(ResetMissionState, note("reset"));
    stand_in(ClearChatLines, note("clear chat"));
    stand_in(ResetChatInput, note("reset chat input"));
    stand_in(ScatterCellDecorations, note("scatter"));
    stand_in(FlagLocalPlayerWithoutUnits, note("stats"));
    stand_in(ClearDecorationsInClassRange, [this](recomp::GuestContext&) {
      log.push_back("clear decorations");
      return 1;
    });
    stand_in(RecomputeUnitVisibility, [this](recomp::GuestContext&, uint32_t) { return visibility; });
    stand_in(GetGameMode, [this](recomp::GuestContext&) { return mode; });
    stand_in(IsMultiSideGame, [this](recomp::GuestContext&) { return multi_side; });
    stand_in(CountActivePlayers, [this](recomp::GuestContext&) { return active; });
    stand_in(GetPlayerSlotCount, [](recomp::GuestContext&) { return 4u; });
    stand_in(GetSessionOption2, [this](recomp::GuestContext&) { return scaled; });
    stand_in(GetPlayerValue, [this](recomp::GuestContext&, int32_t p) { return values[p]; });
    stand_in(SetPlayerValue, [this](recomp::GuestContext&, int32_t p, int32_t v) {
      values[p] = v;
      return 1;
    });
    stand_in(GetPlayerStatus, [this](recomp::GuestContext&, int32_t p) { return statuses[p]; });
    // The computer side arrives here as player 4, one past the end of statuses. It is logged but
    // not stored; without the range check that call would write outside the array.
    stand_in(SetPlayerStatus, [this](recomp::GuestContext&, int32_t p, int32_t s) {
      log.push_back("status " + std::to_string(p) + "=" + std::to_string(s));
      if (p >= 0 && p < 4) statuses[p] = s;
      return 1;
    });
    stand_in(EvaluatePlayerStatus, [this](recomp::GuestContext&, int32_t p) { return totals[p]; });
    stand_in(GetPlayerSlotState, [](recomp::GuestContext&, int32_t p) { return p < 2 ? 1 : 0; });
    stand_in(GetMissionValue, [this](recomp::GuestContext&, uint32_t i) { return mission_values[i]; });
    stand_in(GetTurnCounter, [this](recomp::GuestContext&) { return round; });
    stand_in(AdvanceTurnCounter, [this](recomp::GuestContext&) { ++round; });
    stand_in(RecordStartUnitCounts, [this](recomp::GuestContext&, int32_t) { log.push_back("record units"); });
    // The computer's entry in order is 255, which still fits the byte returned here.
    stand_in(GetCurrentPlayer, [this](recomp::GuestContext&) { return static_cast<uint8_t>(order[at]); });
    stand_in(SelectFirstPlayerInGame, [this](recomp::GuestContext&) {
      at = 0;
      return 1;
    });
    // Answers 1 while another entry follows in order and 0 on the last one. With {0, 255} player 0
    // gives 1 and 255 gives 0, and that 0 is where the round ends.
    stand_in(IsPlayerStillIn, [this](recomp::GuestContext&) { return at + 1 < order.size() ? 1 : 0; });
    // Wraps from the last entry to the first: with two entries, position 1 gives (1 + 1) % 2 = 0.
    // The order must not be empty, since the size is the divisor.
    stand_in(AdvanceToNextPlayer, [this](recomp::GuestContext&) {
      at = (at + 1) % order.size();
      return 1;
    });
    stand_in(RefreshPlayerMapState, [this](recomp::GuestContext&) {
      log.push_back("turn of " + std::to_string(order[at]));
      return 1;
    });
    stand_in(GetLocalGamePlayer, [this](recomp::GuestContext&) { return local; });
    stand_in(GetMissionScriptBlock, [](recomp::GuestContext&) { return 77; });
    // Event variables are collected as letter and value until RunScript turns them into one log
    // entry: A = 1, B = 2, C = 255 becomes "event A1B2C255".
    stand_in(SetScriptEventVar, [this](recomp::GuestContext&, uint32_t letter, int32_t v) {
      event += std::string(1, static_cast<char>(letter)) + std::to_string(v);
      return 1;
    });
    // Clearing the text starts the next event from nothing. Only block 77, the one
    // GetMissionScriptBlock hands out, can succeed, so running another block shows up as a
    // failure.
    stand_in(RunScript, [this](recomp::GuestContext&, int32_t block) {
      log.push_back("event " + event);
      event.clear();
      return block == 77 ? script_ok : 0;
    });
    // The phase is read from guest memory during the call, so the log proves that it was set
    // before the computer began to play. The word redraw appears only if the callback passed is
    // UpdateTurnScreen itself.
    stand_in(RunComputerPlayer, [this](recomp::GuestContext& c, int32_t player, int32_t value, uint32_t redraw) {
      log.push_back("computer " + std::to_string(player) + " " + std::to_string(value) + " phase " +
                    std::to_string(c.read32(kTurnPhase)) + (redraw == UpdateTurnScreen.address ? " redraw" : ""));
      return 1;
    });
    fake(LoadTurnPictures.address).returns(1);
    fake(PlaySoundSlot.address).returns(1);
  }

  std::vector<std::string> log;
  std::string event;
  uint32_t mode = 1;
  int32_t multi_side = 0, active = 1, scaled = 0, visibility = 1, script_ok = 1, local = 0;
  // Player 0 holds the balance to split. The 7 of the others marks a balance that nothing has
  // written.
  int32_t values[4] = {1000, 7, 7, 7};
  int32_t statuses[4] = {1, 1, 1, 1};
  int32_t totals[4] = {1, 1, 1, 1};
  int32_t mission_values[5] = {};
  // Round 0 is the deployment round, so a test of ordinary turns has to set a later one.
  uint8_t round = 0;
  std::vector<int32_t> order{0, 255};
  size_t at = 0;
};

// The share is checked in slot 3, the last one, which receives it even when only one player is
// active. Unscaled, 2000 / 3 is cut to 666, while 1000 / 3 = 333 is raised to 500.
TEST_F(TurnSequenceTest, TheFirstTurnSplitsPlayerZerosBalance) {
  const struct {
    int32_t balance, active, scaled;
    int32_t share;
  } cases[] = {{2000, 3, 0, 666},  {-2000, 3, 0, 500}, {1000, 3, 0, 500}, {1200, 4, 0, 500},
               {9000, 2, 1, 4500}, {1001, 1, 1, 1251},  {1000, 0, 0, 7},   {1000, 0, 1, 500}};
  multi_side = 1;
  for (const auto& c : cases) {
    // State 0 makes the next call a first turn. BeginNextTurn leaves 1 behind, so without this
    // reset only the first case would reach the split.
    ctx.write32(kTurnScreenState, 0);
    values[0] = c.balance;
    // Restoring the 7s keeps the previous case's share from passing for a result of this one.
    values[1] = values[2] = values[3] = 7;
    active = c.active;
    scaled = c.scaled;
    EXPECT_EQ(call(BeginNextTurn), 1);
    // Shares below 500 are raised to 500; 9000 x (1.5 - 2 x 0.25) / 2 = 4500;
    // 1001 x 1.25 / 1 = 1251.25. Without an active player the integer split
    // keeps the balances; the scaled one divides by zero and gives 500.
    EXPECT_EQ(values[3], c.share) << c.balance << "/" << c.active;
  }
}

// One call runs through the end of the player's turn, the computer's whole turn and the end of the
// round. The counter steps from 1 to 2 before the round event, so the computer's own turn event
// already carries B2 while the player's carried B1.
TEST_F(TurnSequenceTest, TheComputerPlaysAfterThePlayerAndTheEventsComeInOrder) {
  round = 1;
  at = 0;
  ctx.write32(kTurnScreenState, 1);
  call(BeginNextTurn);
  const std::vector<std::string> expected = {
      "stats", "event A1B1C0", "turn of 255", "computer 255 254 phase 2 redraw",  // the player's turn ends
      "clear decorations", "scatter", "event A5B2",                               // the round ends
      "stats", "event A1B2C255", "turn of 0"};                                    // the computer's turn ends
  EXPECT_EQ(log, expected);
  EXPECT_EQ(ctx.read32(kTurnPhase), 1u);
  // Mode 4, the table's last: the computer's own view again.
  mode = 4;
  round = 1;
  at = 0;
  log.clear();
  call(BeginNextTurn);
  EXPECT_NE(std::find(log.begin(), log.end(), "computer 255 254 phase 2 redraw"), log.end());
}

// In round 0 the player's turn ends without stats or an event, and the starting units are recorded
// once. The counter is 1 by the time the computer's turn ends, so that turn does get its event,
// A1B1C255.
TEST_F(TurnSequenceTest, TheDeploymentRoundHasNoTurnEventsAndTheComputerDoesNotPlay) {
  ctx.write32(kTurnScreenState, 1);
  call(BeginNextTurn);
  const std::vector<std::string> expected = {"turn of 255", "record units", "clear decorations", "scatter",
                                             "event A5B1", "stats", "event A1B1C255", "turn of 0"};
  EXPECT_EQ(log, expected);
}

// Every player is first set to 5, then the results overwrite single entries. In the opposite order
// the 5s would wipe out the results. A mission value v from 1 to 3 becomes result v + 1.
TEST_F(TurnSequenceTest, MissionValuesPutEverybodyOutBeforeTheResults) {
  round = 2;
  mission_values[1] = 2;  // player 1: result 3
  mission_values[4] = 1;  // the computer side: result 2
  ctx.write32(kTurnScreenState, 1);
  EXPECT_EQ(call(AdvanceTurn, 0), 0);
  const std::vector<std::string> tail(log.end() - 6, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"status 0=5", "status 1=5", "status 2=5", "status 3=5", "status 1=3",
                                            "status 4=2"}));
}

TEST_F(TurnSequenceTest, MissionValuesUpToThreeAreResultsAndOthersEndTheMission) {
  round = 2;
  ctx.write32(kTurnScreenState, 1);
  // 3 is the table's last value: its body gives player 0 result 4.
  mission_values[0] = 3;
  EXPECT_EQ(call(AdvanceTurn, 0), 0);
  EXPECT_EQ(log.back(), "status 0=4");
  // Beyond the table: over, with no result of its own.
  for (int32_t v : {4, -1}) {
    // Both values lie outside the table, one above and one below, so the last status logged is
    // still the 5 of player 3.
    mission_values[0] = v;
    log.clear();
    EXPECT_EQ(call(AdvanceTurn, 0), 0) << v;
    EXPECT_EQ(log.back(), "status 3=5") << v << ": only everybody out";
  }
}

// With two active players the loop must stop before player 2, whose status 4 would otherwise end
// the game. A result other than 0 means that play goes on.
TEST_F(TurnSequenceTest, OnlyTheActivePlayersStatusesDecide) {
  round = 2;
  active = 2;
  order = {0, 1};
  statuses[2] = 4;  // a player past the active ones
  EXPECT_NE(call(AdvanceTurn, 0), 0);
}

TEST_F(TurnSequenceTest, ANewTurnAdvancesTheUnitsOfChangingClasses) {
  std::vector<uint32_t> advanced;
  // Turns the record address back into a unit number: base + 5 x kUnitRecordSize gives 5.
  stand_in(AdvanceUnitClass, [&](recomp::GuestContext&, uint32_t unit) {
    advanced.push_back((unit - kTurnUnitTable) / kUnitRecordSize);
    return 1;
  });
  // With AdvanceTurn reduced to a fixed result, the units advanced are the only thing this test
  // depends on.
  stand_in(AdvanceTurn, [](recomp::GuestContext&, int32_t) { return 1; });
  const auto unit = [this](uint32_t id, uint8_t in_use, uint8_t cls) {
    plant8(kTurnUnitTable + kUnitRecordSize * id + kUnitInUse, in_use);
    plant8(kTurnUnitTable + kUnitRecordSize * id + kUnitClassIndex, cls);
  };
  plant8(unit_class_record(20) + kClassAdvanceTo, 21);
  // Class 19 gets a valid target too, so it is the class number that keeps unit 2 out and not a
  // missing target.
  plant8(unit_class_record(19) + kClassAdvanceTo, 21);
  plant8(unit_class_record(22) + kClassAdvanceTo, 22);
  unit(1, 1, 20);  // advances
  unit(2, 1, 19);  // below the changing classes
  unit(3, 1, 22);  // advances to itself
  unit(4, 0, 20);  // not in use
  // In use means not zero: 3 counts just as 1 does.
  unit(5, 3, 20);  // advances
  ctx.write32(kTurnScreenState, 1);
  call(BeginNextTurn);
  EXPECT_EQ(advanced, (std::vector<uint32_t>{1, 5}));
}

// With two active players on single sides, the value from EvaluatePlayerStatus becomes the
// player's status. Had mission value 3 been read, player 0 would hold 4 instead of 1.
TEST_F(TurnSequenceTest, SeveralSingleSidePlayersAreDecidedByTheirTotals) {
  round = 2;
  active = 2;
  order = {0, 1};
  totals[1] = 4;
  mission_values[0] = 3;  // not read
  EXPECT_EQ(call(AdvanceTurn, 0), 0);
  EXPECT_EQ(statuses[0], 1);
  EXPECT_EQ(statuses[1], 4);
}

// The argument 1 marks a first turn. In round 0 that gives result 3 whoever is next; in round 1
// the current player 0 is not the local player 1, which gives result 2.
TEST_F(TurnSequenceTest, ANetworkGamesFirstTurnIsTheDeploymentRound) {
  mode = 2;
  local = 1;
  order = {0, 1};
  EXPECT_EQ(call(AdvanceTurn, 1), 3);
  round = 1;
  EXPECT_EQ(call(AdvanceTurn, 1), 2);  // a later first turn: a remote player
  ctx.write32(kTurnScreenState, 0);
  round = 0;
  call(BeginNextTurn);
  EXPECT_EQ(ctx.read32(kTurnPhase), 3u);
}

// Each of AdvanceTurn's four results through the game's table to its body:
// the phase, and what else the body does in a network game.
TEST_F(TurnSequenceTest, EveryTurnResultLeadsToItsPhaseBody) {
  struct Case {
    int32_t result;
    uint32_t mode;
    uint8_t round;
    uint32_t phase;
    size_t pictures, sounds;
    bool chat_reset, pending_cleared;
  } cases[] = {
      {0, 1, 3, 0, 1, 0, false, false},  // the game is over
      {0, 2, 0, 0, 1, 0, false, false},  // no sound in the deployment round
      {2, 2, 3, 0, 1, 1, false, false},  // a remote player is next: the sound
      {1, 1, 3, 1, 1, 0, false, true},
      {1, 2, 3, 1, 1, 0, true, true},
      {3, 2, 0, 3, 0, 0, false, false},
  };
  plant32(kNextTurnSoundSlot, 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    SCOPED_TRACE(c.mode);
    mode = c.mode;
    round = c.round;
    log.clear();
    ctx.write32(kTurnScreenState, 1);
    // No result body sets phase 9, so a phase that was not written is visible. The pending flag
    // starts at 1 for the same reason.
    ctx.write32(kTurnPhase, 9);
    plant32(kNextTurnPending, 1);
    stand_in(AdvanceTurn, [&c](recomp::GuestContext&, int32_t) { return c.result; });
    // Both fakes are set up again for each case, because the expected counts are per case and not
    // running totals.
    auto& pictures = fake(LoadTurnPictures.address).returns(1);
    auto& sound = fake(PlaySoundSlot.address).returns(1);
    EXPECT_EQ(call(BeginNextTurn), 1);
    EXPECT_EQ(ctx.read32(kTurnPhase), c.phase);
    EXPECT_EQ(pictures.count(), c.pictures);
    // This has to be an ASSERT: the next lines read the last call, which exists only if the count
    // is right.
    ASSERT_EQ(sound.count(), c.sounds);
    if (c.sounds) {
      EXPECT_EQ((std::array{sound.last().arg(1), sound.last().arg(2)}), (std::array{17u, 0u}));
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "reset chat input"), c.chat_reset ? 1 : 0);
    EXPECT_EQ(ctx.read32(kNextTurnPending), c.pending_cleared ? 0u : 1u);
  }
}

// The table has entries 0 to 3, and these two results lie just outside it on either side. No body
// runs, yet BeginNextTurn still returns 1.
TEST_F(TurnSequenceTest, AResultOutsideTheTableLeavesThePhase) {
  for (int32_t result : {-1, 4}) {
    ctx.write32(kTurnScreenState, 1);
    ctx.write32(kTurnPhase, 9);
    stand_in(AdvanceTurn, [result](recomp::GuestContext&, int32_t) { return result; });
    auto& pictures = fake(LoadTurnPictures.address).returns(1);
    EXPECT_EQ(call(BeginNextTurn), 1) << result;
    EXPECT_EQ(ctx.read32(kTurnPhase), 9u) << result;
    EXPECT_EQ(pictures.count(), 0u) << result;
  }
}

// The mission reset comes before the visibility step, so it is the one entry logged when that step
// fails. The screen state is already 1 by then, so a first turn that failed is not a first turn on
// the next call.
TEST_F(TurnSequenceTest, FailuresEndTheTurnEarly) {
  visibility = 0;
  EXPECT_EQ(call(BeginNextTurn), 0);
  EXPECT_EQ(ctx.read32(kTurnScreenState), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"reset"}));

  round = 3;
  // The failing script gives 0, the same result as a game that is over.
  script_ok = 0;
  EXPECT_EQ(call(AdvanceTurn, 0), 0);
}

}  // namespace
}  // namespace game::exe::test
