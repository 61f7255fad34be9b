// Player goals: the random assignment under the rules of the game's jump
// table, the evaluation into a status, unit losses, held feature cells, the
// start counts, the network flag, and the goal block in saved games.
#include <map>

#include "exe/net/network_session.h"
#include "exe/turns/network.h"
#include "exe/shell/text_banks.h"
#include "players/players_test.h"

namespace game::exe::test {
namespace {

// Case bodies of the rule switch in code order: values naming players 0..3,
// always allowed, never allowed.
constexpr uint32_t kRuleBodies[] = {0x45f900u, 0x45f910u, 0x45f920u, 0x45f930u, 0x45f940u, 0x45f950u};
// Of the test switch: players 0..3 lose, first kind held, second kind held,
// round 16, never reached.
constexpr uint32_t kTestBodies[] = {0x45fe00u, 0x45fe10u, 0x45fe20u, 0x45fe30u,
                                    0x45fe40u, 0x45fe50u, 0x45fe60u, 0x45fe70u};
// Of the round switch: counted, passed by.
constexpr uint32_t kRoundCounted = 0x45fe80u;
constexpr uint32_t kRoundPassed = 0x45fe90u;

constexpr uint32_t kGoalCells = 0x09000000u;

class PlayerGoals : public PlayersTest {
 protected:
  PlayerGoals() {
    // Values 1..4 name players 0..3; 5, 6 and 7 are always allowed; 8 never.
    plant_dwords(kGoalRuleTable, {kRuleBodies[0], kRuleBodies[1], kRuleBodies[2], kRuleBodies[3], kRuleBodies[4],
                                  kRuleBodies[4], kRuleBodies[4], kRuleBodies[5]});
    // Value 0 is never reached; 1..4 player j loses; 5, 6 the kinds; 7 round 16.
    plant_dwords(kGoalTestTable, {kTestBodies[7], kTestBodies[0], kTestBodies[1], kTestBodies[2], kTestBodies[3],
                                  kTestBodies[4], kTestBodies[5], kTestBodies[6]});
    plant_dwords(kRoundGoalTable, {kRoundCounted, kRoundCounted, kRoundCounted, kRoundCounted});
    // Kind values 81..84 the first kind, 85 the default, 86..89 the second.
    plant_bytes(kMarkerKindIndex, {0, 0, 0, 0, 2, 1, 1, 1, 1});
    plant32(kMapCellArray, kGoalCells);
    plant32(kMapCellCount, 0);
  }
  void set_goals(int32_t p, uint8_t a, uint8_t b) {
    plant8(player_goal(p, 0), a);
    plant8(player_goal(p, 1), b);
  }
  std::pair<int, int> goals(int32_t p) { return {ctx.read8(player_goal(p, 0)), ctx.read8(player_goal(p, 1))}; }
  void set_markers(std::initializer_list<uint8_t> markers) {
    int32_t i = 0;
    for (uint8_t m : markers) plant8(kGoalCells + kMapCellSize * i++ + kCellMarker, m);
    plant32(kMapCellCount, i);
  }
};

TEST_F(PlayerGoals, SkippedDrawsComeFirstAndTheGoalsFollowTheRules) {
  set_slots({1, 1, 1, 0});
  plant32(kGoalDrawSkipCount, 5);
  // Player 0: 1 names himself, then 5, 5 again (taken), 8 is never drawn
  // here, 2. Player 1: 2 names himself, 4 names a player beyond the three,
  // 7, 1. Player 2: 6, 3 (himself), 7.
  script_draws({9, 9, 9, 9, 9, 1, 5, 5, 2, 2, 4, 7, 1, 6, 3, 7});
  EXPECT_EQ(call(AssignPlayerGoals, 3), 1);
  ASSERT_EQ(asked.size(), 16u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(asked[i], (std::pair{1, 10}));
  for (size_t i = 5; i < asked.size(); ++i) EXPECT_EQ(asked[i], (std::pair{1, 7}));
  EXPECT_EQ(goals(0), (std::pair{5, 2}));
  EXPECT_EQ(goals(1), (std::pair{7, 1}));
  EXPECT_EQ(goals(2), (std::pair{6, 7}));
  EXPECT_EQ(goals(3), (std::pair{0, 0}));
}

TEST_F(PlayerGoals, TheRoundGoalIsRedrawnWhileOptionThreeIsOn) {
  set_slots({1, 1, 0, 0});
  plant32(kSessionOption3, 1);
  plant32(kSessionOption1, 0);
  script_draws({7, 7, 5, 7, 6});
  EXPECT_EQ(call(AssignPlayerGoals, 1), 1);
  EXPECT_EQ(goals(0), (std::pair{5, 6}));
  EXPECT_TRUE(draws.empty());

  // With SessionOption1 set the option does not count.
  plant32(kSessionOption1, 1);
  script_draws({7, 5});
  EXPECT_EQ(call(AssignPlayerGoals, 1), 1);
  EXPECT_EQ(goals(0), (std::pair{7, 5}));
}

TEST_F(PlayerGoals, AfterNinetyRefusedDrawsTheValuesAreTriedInTurn) {
  set_slots({1, 1, 0, 0});
  // Only the value naming player 0 comes up: refused for player 0 every time.
  stand_in(GameRandomInt, [](recomp::GuestContext&, int32_t, int32_t) { return 1; });
  EXPECT_EQ(call(AssignPlayerGoals, 2), 1);
  // Attempts 90.. try 0, 1, 2: 2 names player 1, allowed. The second goal
  // runs through 0, 1, 2 (taken), 3 (player 2 is not among the two), 4, 5.
  EXPECT_EQ(goals(0), (std::pair{2, 5}));
  // Player 1 may have 1 at once; the second goal runs through 0, 1 (taken),
  // 2 (himself), 3, 4 (players beyond the two), 5.
  EXPECT_EQ(goals(1), (std::pair{1, 5}));
}

TEST_F(PlayerGoals, TheValuesTriedInTurnGoUpToEightAndNoAllowedValueLeavesNine) {
  set_slots({1, 1, 0, 0});
  // Values 6, 7 and 8 lead to the "never" body: one player of one can only have 5.
  plant_dwords(kGoalRuleTable, {kRuleBodies[0], kRuleBodies[1], kRuleBodies[2], kRuleBodies[3], kRuleBodies[4],
                                kRuleBodies[5], kRuleBodies[5], kRuleBodies[5]});
  stand_in(GameRandomInt, [](recomp::GuestContext&, int32_t, int32_t) { return 6; });
  EXPECT_EQ(call(AssignPlayerGoals, 1), 1);
  // Attempts 90..99 try 0..9: the first goal takes 5, the second finds nothing.
  EXPECT_EQ(goals(0), (std::pair{5, 9}));

  // With value 8 allowed the second goal stops there.
  plant32(kGoalRuleTable + 7 * 4, kRuleBodies[4]);
  EXPECT_EQ(call(AssignPlayerGoals, 1), 1);
  EXPECT_EQ(goals(0), (std::pair{5, 8}));
}

TEST_F(PlayerGoals, RefusedCallsAndEmptySlots) {
  set_slots({1, 0, 1, 0});
  plant32(kGoalDrawSkipCount, 2);
  set_goals(0, 3, 3);
  set_goals(3, 4, 4);
  script_draws({});
  EXPECT_EQ(call(AssignPlayerGoals, 5), 0);
  EXPECT_TRUE(asked.empty());  // nothing drawn, nothing cleared
  EXPECT_EQ(goals(0), (std::pair{3, 3}));

  // Players 0 and 2 active: the loop runs over slots 0 and 1 and stops at 1.
  script_draws({9, 9, 2, 5});
  EXPECT_EQ(call(AssignPlayerGoals, 2), 0);
  EXPECT_EQ(goals(0), (std::pair{2, 5}));
  EXPECT_EQ(goals(1), (std::pair{0, 0}));
  EXPECT_EQ(goals(3), (std::pair{0, 0}));  // all eight bytes cleared first

  for (int32_t n : {0, -3}) {
    set_goals(2, 1, 1);
    asked.clear();
    EXPECT_EQ(call(AssignPlayerGoals, n), 1);
    EXPECT_EQ(goals(2), (std::pair{0, 0}));
    EXPECT_EQ(asked.size(), 2u);  // the skipped draws only
  }
  plant32(kGoalDrawSkipCount, -4);
  asked.clear();
  EXPECT_EQ(call(AssignPlayerGoals, 0), 1);
  EXPECT_TRUE(asked.empty());
}

TEST_F(PlayerGoals, TheSameGeneratorStateAndSkipCountDrawTheSameGoals) {
  // The game's own generator, with constants of the minimal standard kind.
  plant_f64(kRandomMultiplier, 16807.0);
  plant_f64(kRandomModulus, 2147483647.0);
  plant_f64(kRandomScale, 1.0 / 2147483647.0);
  set_slots({1, 1, 1, 1});
  auto run = [&](double seed, int32_t skip) {
    plant_f64(kGameRandomState, seed);
    call(SetGoalDrawSkipCount, skip);
    EXPECT_EQ(call(AssignPlayerGoals, 4), 1);
    return bytes_at(kPlayerGoals, 8);
  };
  const auto first = run(12345.0, 5);
  EXPECT_EQ(run(12345.0, 5), first);
  for (int32_t p = 0; p < 4; ++p) {
    const auto [a, b] = goals(p);
    EXPECT_NE(a, b);
    EXPECT_NE(a, p + 1);  // the value naming himself
    EXPECT_NE(b, p + 1);
  }
  bool differs = false;
  for (int32_t skip : {0, 1, 2, 3, 4, 6}) differs = differs || run(12345.0, skip) != first;
  EXPECT_TRUE(differs);
}

TEST_F(PlayerGoals, BothEntriesSetTheSkipCount) {
  EXPECT_EQ(call(SetGoalDrawSkipCount, 7), 7);
  EXPECT_EQ(ctx.read_i32(kGoalDrawSkipCount), 7);
  EXPECT_EQ(call(SetGoalDrawSkipCountEntry, 3), 3);
  EXPECT_EQ(ctx.read_i32(kGoalDrawSkipCount), 3);
}

TEST_F(PlayerGoals, UnitLossPercent) {
  struct Case {
    int32_t start, now, percent;
  } cases[] = {{10, 4, 60}, {10, 3, 70}, {10, 0, 100}, {10, 10, 0}, {10, 15, -50}, {3, 1, 66}, {0, 5, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    plant32(start_unit_count(2), c.start);
    units[2] = c.now;
    EXPECT_EQ(call(GetUnitLossPercent, 2), c.percent) << c.start << " " << c.now;
  }
  EXPECT_EQ(call(GetUnitLossPercent, 4), 0);
  EXPECT_EQ(call(GetUnitLossPercent, -1), 0);
}

TEST_F(PlayerGoals, HeldFeatureCells) {
  struct Case {
    const char* what;
    std::vector<uint8_t> markers;
    int32_t p, kind, held;
  } cases[] = {
      {"no cells", {}, 0, 81, 1},
      {"no feature cells", {0, 1, 79, 90}, 0, 81, 1},
      {"every first-kind cell his", {81, 0, 81, 86}, 0, 81, 1},
      {"a neutral first-kind cell", {81, 80}, 0, 81, 0},
      {"another player's cell", {82, 81}, 0, 81, 0},
      {"player 3's first-kind cell, the kind's last marker", {81, 84}, 0, 81, 0},
      {"second kind ignores the first", {82, 87, 87}, 1, 87, 1},
      {"second kind", {87, 88}, 1, 87, 0},
      {"player 3's second-kind cell, the last feature marker", {87, 89}, 1, 87, 0},
      {"a neutral second-kind cell", {85}, 0, 86, 0},
      {"player 3, first kind", {84, 84, 89}, 3, 84, 1},
      {"kind value 85: the default", {81}, 0, 85, 0},
      {"a kind outside 81..89 with a feature cell", {0, 81}, 0, 80, 0},
      {"a kind outside 81..89 without one", {0, 1}, 0, 90, 1},
  };
  for (const Case& c : cases) {
    plant32(kMapCellCount, 0);
    guest_fill(ctx, kGoalCells, 0, 400);
    int32_t i = 0;
    for (uint8_t m : c.markers) plant8(kGoalCells + kMapCellSize * i++ + kCellMarker, m);
    plant32(kMapCellCount, i);
    EXPECT_EQ(call(HoldsAllMarkedCells, c.p, c.kind), c.held) << c.what;
  }
}

TEST_F(PlayerGoals, EvaluationGivesOutLastOrTheGoalsReached) {
  struct Case {
    const char* what;
    std::array<int32_t, 4> start, now;
    std::pair<uint8_t, uint8_t> goals;
    uint8_t turn;
    int32_t p;
    int32_t status;
  } cases[] = {
      {"nobody else has units", {4, 4, 0, 0}, {2, 0, 0, 0}, {2, 3}, 0, 0, 4},
      {"nobody at all has units", {4, 4, 0, 0}, {0, 0, 0, 0}, {2, 3}, 0, 0, 4},
      {"only a player past the active ones has units", {4, 4, 0, 0}, {2, 0, 5, 0}, {2, 3}, 0, 0, 4},
      {"all his start units lost", {4, 4, 0, 0}, {0, 3, 0, 0}, {2, 3}, 0, 0, 5},
      {"no goal reached", {10, 10, 0, 0}, {5, 5, 0, 0}, {2, 7}, 15, 0, 1},
      {"player 1 lost 60 percent: not more", {10, 10, 0, 0}, {5, 4, 0, 0}, {2, 0}, 0, 0, 1},
      {"player 1 lost 70 percent", {10, 10, 0, 0}, {5, 3, 0, 0}, {2, 0}, 0, 0, 2},
      {"round 16 and a loss", {10, 10, 0, 0}, {5, 3, 0, 0}, {2, 7}, 16, 0, 3},
      {"value 0 and values above 7", {10, 10, 0, 0}, {5, 3, 0, 0}, {0, 8}, 20, 0, 1},
      {"one kind held, the other not", {10, 10, 0, 0}, {5, 3, 0, 0}, {5, 6}, 0, 1, 2},
      {"index equal to the active count passes", {10, 10, 9, 0}, {5, 5, 4, 0}, {7, 9}, 16, 2, 2},
  };
  set_slots({1, 1, 0, 0});
  for (const Case& c : cases) {
    for (int32_t n = 0; n < 4; ++n) plant32(start_unit_count(n), c.start[n]);
    units = c.now;
    set_goals(c.p, c.goals.first, c.goals.second);
    plant8(kTurnCounter, c.turn);
    // Player 1 holds all first-kind cells; nobody holds all of the second kind.
    set_markers({82, 87, 86, 0});
    EXPECT_EQ(call(EvaluatePlayerStatus, c.p), c.status) << c.what;
  }
  EXPECT_EQ(call(EvaluatePlayerStatus, 3), 0);   // above the two active players
  EXPECT_EQ(call(EvaluatePlayerStatus, -1), 0);
}

TEST_F(PlayerGoals, TheRoundTableDecidesWhichPlayersTheRoundGoalCounts) {
  set_slots({1, 1, 1, 1});
  plant_dwords(kRoundGoalTable, {kRoundCounted, kRoundPassed, kRoundCounted, kRoundPassed});
  plant8(kTurnCounter, 16);
  for (int32_t p = 0; p < 4; ++p) {
    plant32(start_unit_count(p), 10);
    units[p] = 10;
    set_goals(p, 7, 0);
  }
  EXPECT_EQ(call(EvaluatePlayerStatus, 0), 2);
  EXPECT_EQ(call(EvaluatePlayerStatus, 1), 1);
  EXPECT_EQ(call(EvaluatePlayerStatus, 2), 2);
  EXPECT_EQ(call(EvaluatePlayerStatus, 3), 1);
  // A goal table leading to fewer than its eight bodies stops the run.
  plant32(kGoalTestTable + 4 * 5, kTestBodies[0]);
  EXPECT_FATAL(call(EvaluatePlayerStatus, 0), "jumped to");
}

TEST_F(PlayerGoals, StartCountsStopAtAnEmptySlot) {
  units = {7, 6, 5, 4};
  set_slots({1, 1, 0, 1});
  guest_fill(ctx, kStartUnitCounts, 0xEE, 16);
  call(RecordStartUnitCounts, 4);
  EXPECT_EQ(ctx.read_i32(start_unit_count(0)), 7);
  EXPECT_EQ(ctx.read_i32(start_unit_count(1)), 6);
  EXPECT_EQ(ctx.read32(start_unit_count(2)), 0xEEEEEEEEu);
  EXPECT_EQ(ctx.read32(start_unit_count(3)), 0xEEEEEEEEu);

  set_slots({1, 1, 1, 1});
  plant32(kSavedTextBank, 3);
  plant32(kGoalDrawSkipCount, 2);
  call(RecordStartUnitCounts, 9);  // only four counts are kept
  EXPECT_EQ(ctx.read_i32(start_unit_count(3)), 4);
  EXPECT_EQ(ctx.read_i32(kSavedTextBank), 3);
  EXPECT_EQ(ctx.read_i32(kGoalDrawSkipCount), 2);
  unit_count_calls = 0;
  call(RecordStartUnitCounts, 0);
  call(RecordStartUnitCounts, -2);
  EXPECT_EQ(unit_count_calls, 0);
}

TEST_F(PlayerGoals, TheLocalPlayerWithoutUnitsIsFlaggedInModeTwoOnly) {
  struct Case {
    uint8_t mode;
    uint32_t word_e;
    int32_t local_units;
    bool flagged;
  } cases[] = {{2, 0, 0, true}, {2, 0, 3, false}, {2, 1, 0, false}, {3, 0, 0, false}, {1, 0, 0, false}};
  for (const Case& c : cases) {
    plant8(kGameMode, c.mode);
    fake(GetNetModuleWordE.address).returns(c.word_e);
    fake(GetLocalGamePlayer.address).returns(2);
    auto& set_f = fake(SetLocalPlayerOut.address);
    units = {5, 5, c.local_units, 5};
    call(FlagLocalPlayerWithoutUnits);
    ASSERT_EQ(set_f.count(), c.flagged ? 1u : 0u) << int{c.mode};
    if (c.flagged) {
      EXPECT_EQ(set_f.last().arg(1), 1u);
    }
  }
}

TEST_F(PlayerGoals, GoalTextsComeFromTheCurrentBank) {
  std::map<int32_t, uint32_t> texts = {{100, plant_cstr(0x08100000u, "none")},
                                       {107, plant_cstr(0x08100100u, "hold on until round 16")}};
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) { return texts.count(n) ? texts[n] : 0u; });
  guest_fill(ctx, kScratch, 0x5A, 64);
  EXPECT_EQ(call(CopyGoalText, 7, 3, kScratch), 1);
  EXPECT_EQ(text_at(kScratch), "hold on until round 16");
  EXPECT_EQ(call(CopyGoalText, 0, 0, kScratch), 1);
  EXPECT_EQ(text_at(kScratch), "none");
  EXPECT_EQ(ctx.read8(kScratch + 5), 'o');  // nothing past the terminator
  for (int32_t v : {-1, 8, 9, 3}) EXPECT_EQ(call(CopyGoalText, v, 0, kScratch), 0) << v;  // 3: no text
  EXPECT_EQ(text_at(kScratch), "none");
}

TEST_F(PlayerGoals, AGoalTextLongerThanThePanelsBufferIsCut) {
  const uint32_t long_text = plant_cstr(0x08100000u, std::string(1500, 'g'));
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t) { return long_text; });
  guest_fill(ctx, kScratch, 0x5A, 1100);
  EXPECT_EQ(call(CopyGoalText, 1, 0, kScratch), 1);
  EXPECT_EQ(text_at(kScratch), std::string(1023, 'g'));
  EXPECT_EQ(ctx.read8(kScratch + 1024), 0x5A);
}

TEST_F(PlayerGoals, GoalBlockRoundTripsThroughASavedGame) {
  std::vector<uint8_t> file;
  int32_t write_result = 1, read_result = 1;
  stand_in(FileWrite, [&](recomp::GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
    EXPECT_EQ(handle, 0x44u);
    file.resize(count);
    recomp::copy_from_guest(c, file.data(), buffer, count);
    return write_result;
  });
  stand_in(FileRead, [&](recomp::GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
    EXPECT_EQ(handle, 0x44u);
    EXPECT_EQ(count, file.size());
    recomp::copy_to_guest(c, buffer, file.data(), count);
    return read_result;
  });
  for (uint32_t i = 0; i < 28; ++i) plant8(kPlayerGoalBlock + i, static_cast<uint8_t>(i * 7 + 1));
  plant32(kGoalDrawSkipCount, 99);
  const auto saved = bytes_at(kPlayerGoalBlock, 28);
  EXPECT_EQ(call(SaveGoalBlock, 0x44u), 1);
  EXPECT_EQ(file, saved);

  guest_fill(ctx, kPlayerGoalBlock, 0, 32);
  EXPECT_EQ(call(LoadGoalBlock, 0x44u), 1);
  EXPECT_EQ(bytes_at(kPlayerGoalBlock, 28), saved);
  EXPECT_EQ(ctx.read_i32(kGoalDrawSkipCount), 0);  // not part of the record

  write_result = 0;
  read_result = 0;
  EXPECT_EQ(call(SaveGoalBlock, 0x44u), 0);
  EXPECT_EQ(call(LoadGoalBlock, 0x44u), 0);
}

}  // namespace
}  // namespace game::exe::test
