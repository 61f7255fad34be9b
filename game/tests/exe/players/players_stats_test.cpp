// Player statistics: the records, the unit-event counters, the mission
// scores with the status bonuses chosen through the game's jump table, the
// step that takes player 0's mission back out, and the ranks.
#include "players/players_test.h"

namespace game::exe::test {
namespace {

// The five bodies of the status-bonus switch, in code order (-100, 0, 100,
// 200, 300), and a table that gives status 1..5 the bonuses 0, 100, 200,
// 300 and -100.
constexpr uint32_t kBonusBodies[] = {0x43bb10u, 0x43bb20u, 0x43bb30u, 0x43bb40u, 0x43bb50u};

// Fixture for the statistics tests. The constructor plants the jump table, which
// AwardMissionResults needs to find the status bonuses; the helpers build a unit and reach single
// fields of a player's record.
class PlayerStats : public PlayersTest {
 protected:
  PlayerStats() {
    // Status s uses entry s - 1, so status 1 leads to body 1 with bonus 0, and status 5 to body 0
    // with -100.
    plant_dwords(kStatusBonusTable, {kBonusBodies[1], kBonusBodies[2], kBonusBodies[3], kBonusBodies[4],
                                     kBonusBodies[0]});
  }
  // Builds the unit in the one scratch record and returns its address. A second call overwrites
  // the first unit, so only one exists at a time.
  uint32_t unit(uint8_t owner, uint8_t type) {
    guest_fill(ctx, kScratch, 0, kUnitRecordSize);
    plant8(kScratch + kUnitOwner, owner);
    plant8(kScratch + kUnitTypeIndex, type);
    return kScratch;
  }
  // field is a byte offset into the 40-byte record, and n is not checked.
  int32_t stat(int32_t n, uint32_t field) { return ctx.read_i32(player_stats_record(n) + field); }
  void set_stat(int32_t n, uint32_t field, int32_t v) { plant32(player_stats_record(n) + field, v); }
};

TEST_F(PlayerStats, ResetClearsCountsAndScoresAndKeepsTheLossByte) {
  for (uint32_t at = 0; at < 40; ++at) plant8(kPlayerStatsTable + at, 0x33);
  call(ResetPlayerStatsRecord, 0);
  // The eight counts and scores are 32-bit values at offsets 0 to 28; the status and the loss byte
  // come after them.
  for (uint32_t at = 0; at < 32; at += 4) EXPECT_EQ(stat(0, at), 0);
  EXPECT_EQ(stat(0, kStatsStatus), kStatusNoGoal);
  EXPECT_EQ(ctx.read8(player_stats_record(0) + kStatsLossCount), 0x33);

  guest_fill(ctx, kPlayerStatsTable, 0x33, 160);
  // The snapshot runs 40 bytes past the block, so that a write beyond its end shows too.
  const auto before = bytes_at(kPlayerBlock, kPlayerBlockSize + 40);
  call(ResetPlayerStatsRecord, 4);
  call(ResetPlayerStatsRecord, -1);
  EXPECT_EQ(bytes_at(kPlayerBlock, kPlayerBlockSize + 40), before);
}

TEST_F(PlayerStats, RecordAddressesAndStatuses) {
  // Plain arithmetic without a range check: slot -1 gives 0x509f20, 40 bytes before the table.
  // Callers have to check the slot themselves.
  for (int32_t n : {0, 3, 4, -1, 100}) EXPECT_EQ(call(GetPlayerStatsRecord, n), 0x509f48u + 40u * n) << n;

  set_slots({1, 0, 1, 1});
  set_status(0, 3);
  // Planted so that a getter that ignored the empty state would answer 2 and not 0.
  set_status(1, 2);
  EXPECT_EQ(call(GetPlayerStatus, 0), 3);
  EXPECT_EQ(call(GetPlayerStatus, 1), 0);  // empty slot
  EXPECT_EQ(call(GetPlayerStatus, 4), 0);
  EXPECT_EQ(call(SetPlayerStatus, 2, 5), 1);
  EXPECT_EQ(stat(2, kStatsStatus), 5);
  EXPECT_EQ(call(SetPlayerStatus, 1, 5), 0);
  EXPECT_EQ(stat(1, kStatsStatus), 2);
  EXPECT_EQ(call(SetPlayerStatus, -1, 5), 0);
}

// Event A counts a unit of whatever type for owners 0 to 3. Events B and C leave out some types: 0
// and 30 count, 24, 31 and 200 do not. Owners 4 and 255 have no record and count nowhere.
TEST_F(PlayerStats, UnitEventsCountByOwnerAndType) {
  struct Case {
    uint8_t owner, type;
    bool kill, loss;  // counted by event A; by events B and C
  } cases[] = {
      {0, 0, true, true},    {3, 30, true, true},    {2, 24, true, false}, {1, 31, true, false},
      {1, 200, true, false}, {4, 5, false, false},   {255, 5, false, false},
  };
  for (const Case& c : cases) {
    // The table, and the record and counter a fifth slot would have.
    guest_fill(ctx, kPlayerStatsTable, 0, 200);
    // One byte more than the four counters, so the byte behind them starts at 0 for the check at
    // the end of the case.
    guest_fill(ctx, kPlayerCounters, 0, 5);
    const uint32_t u = unit(c.owner, c.type);
    // The answer is 1 for each unit that is not null, counted or not, so it does not tell whether
    // a record changed.
    EXPECT_EQ(call(CountUnitEventA, u), 1);
    EXPECT_EQ(call(CountUnitEventB, u), 1);
    EXPECT_EQ(call(CountUnitEventC, u), 1);
    const std::string what = "owner " + std::to_string(c.owner) + " type " + std::to_string(c.type);
    for (int32_t n = 0; n < 4; ++n) {
      const bool mine = n == c.owner;
      EXPECT_EQ(stat(n, kStatsKillsMission), mine && c.kill) << what;
      EXPECT_EQ(stat(n, kStatsKillsTotal), mine && c.kill) << what;
      // Events B and C were both sent, yet each loss field holds exactly 1: the two events raise
      // different fields, once each.
      EXPECT_EQ(stat(n, kStatsLossesMission), mine && c.loss) << what;
      EXPECT_EQ(stat(n, kStatsLossesTotal), mine && c.loss) << what;
      EXPECT_EQ(stat(n, kStatsLostToEnemyMission), mine && c.loss) << what;
      EXPECT_EQ(stat(n, kStatsLostToEnemyTotal), mine && c.loss) << what;
      EXPECT_EQ(ctx.read8(player_counter(n)), mine && c.loss) << what;
    }
    // Nothing past the table.
    EXPECT_EQ(bytes_at(kPlayerStatsTable + 160, 40), std::vector<uint8_t>(40, 0)) << what;
    EXPECT_EQ(ctx.read8(kPlayerCounters + 4), 0) << what;
  }
  // The counter raised with event C wraps; a null unit counts nothing.
  plant8(player_counter(2), 255);
  call(CountUnitEventC, unit(2, 1));
  // 255 + 1 does not fit the byte and gives 0, as the counter has no upper limit.
  EXPECT_EQ(ctx.read8(player_counter(2)), 0);
  guest_fill(ctx, kPlayerStatsTable, 0, 160);
  EXPECT_EQ(call(CountUnitEventA, 0u), 0);
  EXPECT_EQ(call(CountUnitEventB, 0u), 0);
  EXPECT_EQ(call(CountUnitEventC, 0u), 0);
  EXPECT_EQ(bytes_at(kPlayerStatsTable, 160), std::vector<uint8_t>(160, 0));
}

TEST_F(PlayerStats, MissionScoreIsKillsTimesTheFactorLessTwiceTheLossesPlusTheBonus) {
  struct Case {
    const char* what;
    uint8_t mode;
    int32_t option1;
    int32_t word6;
    int32_t status;
    int32_t kills, losses;
    int32_t score;
  } cases[] = {
      {"one slot, word 6 at 2, status 2", 1, 1, 2, 2, 5, 1, 113},
      {"one slot, word 6 at 1, status 1", 1, 1, 1, 1, 5, 1, 8},
      {"one slot, word 6 at 0", 1, 1, 0, 3, 5, 1, 203},
      {"one slot, word 6 at 7", 1, 1, 7, 4, 5, 1, 303},
      {"one slot, status 5", 1, 1, 1, 5, 5, 1, -92},
      {"one side of four, status 4", 3, 0, 2, 4, 5, 4, 297},
      {"multi-side: no bonus", 2, 1, 2, 4, 5, 4, -3},
      {"unknown status: no bonus", 3, 0, 0, 9, 2, 0, 2},
      {"status 0: no bonus", 3, 0, 0, 0, 2, 3, -4},
  };
  // The kill factor is 3 with word 6 at 2, 2 with it at 1, and 1 otherwise. The first row is 5 * 3
  // - 2 * 1 + 100 = 113 and the fifth 5 * 2 - 2 - 100 = -92. Outside mode 1 the word has no
  // effect: the row with one side of four has it at 2, yet gives 5 * 1 - 2 * 4 + 300 = 297.
  for (const Case& c : cases) {
    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    // The four-slot cases use slot 1 with slot 0 empty, so a routine that worked on slot 0 alone
    // would fail them.
    set_slots(c.mode == 1 ? std::initializer_list<int32_t>{1} : std::initializer_list<int32_t>{0, 1, 0, 0});
    const int32_t n = c.mode == 1 ? 0 : 1;
    plant8(kGameMode, c.mode);
    plant32(kSessionOption1, c.option1);
    option_word6 = c.word6;
    set_status(n, c.status);
    set_stat(n, kStatsKillsMission, c.kills);
    set_stat(n, kStatsLossesMission, c.losses);
    // The old mission score must be replaced and the total added to. Starting at 999 and 1000
    // tells the two apart.
    set_stat(n, kStatsScoreMission, 999);
    set_stat(n, kStatsScoreTotal, 1000);

    EXPECT_EQ(call(AwardMissionResults), 1) << c.what;
    EXPECT_EQ(stat(n, kStatsScoreMission), c.score) << c.what;
    EXPECT_EQ(stat(n, kStatsScoreTotal), 1000 + c.score) << c.what;
  }
}

// Mission values 10 and 11 are added to the balance and the counter, only in mode 1 and only while
// the status is not 5.
TEST_F(PlayerStats, RewardsGoOnlyToAOneSlotPlayerStillInTheGame) {
  struct Case {
    uint8_t mode;
    int32_t status;
    bool rewarded;
  } cases[] = {{1, 1, true}, {1, 4, true}, {1, 5, false}, {3, 1, false}, {2, 1, false}};
  for (const Case& c : cases) {
    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    set_slots({1, 0, 0, 0});
    plant8(kGameMode, c.mode);
    set_status(0, c.status);
    // 9990 + 500 = 10490 goes past the 10000 at which AddPlayerValue stops. The counter takes 0x0A
    // from 0x10A: 250 + 10 = 260, which leaves 4 in a byte.
    plant32(player_balance(0), 9990);
    plant8(player_counter(0), 250);
    plant32(mission_value(10), 500);
    plant32(mission_value(11), 0x10A);  // its low byte
    EXPECT_EQ(call(AwardMissionResults), 1);
    // The balance is not capped here, and the counter wraps.
    EXPECT_EQ(ctx.read_i32(player_balance(0)), c.rewarded ? 10490 : 9990) << int{c.mode} << " " << c.status;
    EXPECT_EQ(ctx.read8(player_counter(0)), c.rewarded ? 4 : 250) << int{c.mode} << " " << c.status;
  }
  // Zero values give nothing.
  guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
  set_slots({1});
  plant8(kGameMode, 1);
  set_status(0, 1);
  plant32(player_balance(0), 7);
  EXPECT_EQ(call(AwardMissionResults), 1);
  EXPECT_EQ(ctx.read_i32(player_balance(0)), 7);
}

TEST_F(PlayerStats, AnUnknownGameModeStopsAtTheFirstSlotInUse) {
  // Slot 0 is passed over as empty, so slot 1 is the first for which the mode matters.
  set_slots({0, 1, 1, 0});
  set_status(1, 1);
  set_status(2, 1);
  for (uint8_t mode : {0, 5}) {
    plant8(kGameMode, mode);
    set_stat(1, kStatsScoreMission, 77);
    EXPECT_EQ(call(AwardMissionResults), -1) << int{mode};
    // The call gives up before it writes a score, so the planted 77 is still there.
    EXPECT_EQ(stat(1, kStatsScoreMission), 77);
  }
  // With no slot in use the mode is never looked at.
  set_slots({0, 0, 0, 0});
  EXPECT_EQ(call(AwardMissionResults), 1);
}

TEST_F(PlayerStats, StatusBonusesFollowTheTableInTheImage) {
  // The bodies in code order give -100, 0, 100, 200, 300; which status leads
  // to which body is the table's, whatever order its entries are in.
  const int32_t bonuses[] = {-100, 0, 100, 200, 300};
  // No kills or losses are planted, so the mission score is the bonus alone.
  set_slots({1});
  plant8(kGameMode, 3);
  for (uint32_t shift = 0; shift < 5; ++shift) {
    // Each shift turns the table by one entry. Shift 1 is the table of the fixture; with shift 0,
    // status 1 leads to body 0 and gives -100.
    for (uint32_t s = 0; s < 5; ++s) plant32(kStatusBonusTable + 4 * s, kBonusBodies[(s + shift) % 5]);
    for (int32_t status = 1; status <= 5; ++status) {
      set_status(0, status);
      EXPECT_EQ(call(AwardMissionResults), 1);
      EXPECT_EQ(stat(0, kStatsScoreMission), bonuses[(status - 1 + shift) % 5]) << shift << " " << status;
    }
  }
  // A table leading to fewer places than the five bodies is not the switch's.
  set_status(0, 2);
  plant_dwords(kStatusBonusTable, {kBonusBodies[0], kBonusBodies[0], kBonusBodies[2], kBonusBodies[3],
                                   kBonusBodies[4]});
  // Status 2 selects an entry that is itself one of the five bodies, so the failure comes from the
  // table as a whole and not from a strange address.
  EXPECT_FATAL(call(AwardMissionResults), "jumped to");
}

TEST_F(PlayerStats, SubtractStatsPairsTakesPlayerZerosMissionOutOfHisTotals) {
  // Four pairs of a mission value and its total: kills 3 of 10, losses 2 of 20, lost to the enemy
  // 300 of 400, score 50 of 60.
  const int32_t values[] = {3, 10, 2, 20, 300, 400, 50, 60};
  for (int32_t i = 0; i < 8; ++i) set_stat(0, 4 * i, values[i]);
  for (int32_t i = 0; i < 8; ++i) set_stat(1, 4 * i, values[i]);
  // Replaces the 300. A value above 255 shows that the total loses all of 0x105, 400 - 261 = 139,
  // while the byte counter loses only the low byte, 5.
  set_stat(0, kStatsLostToEnemyMission, 0x105);
  plant8(player_counter(0), 2);
  call(SubtractStatsPairs);
  EXPECT_EQ(stat(0, kStatsKillsTotal), 7);
  EXPECT_EQ(stat(0, kStatsLossesTotal), 18);
  EXPECT_EQ(stat(0, kStatsLostToEnemyTotal), 400 - 0x105);
  EXPECT_EQ(stat(0, kStatsScoreTotal), 10);
  EXPECT_EQ(stat(0, kStatsKillsMission), 3);  // the mission counts stay
  EXPECT_EQ(ctx.read8(player_counter(0)), 253);  // 2 - 5, wrapping
  EXPECT_EQ(stat(1, kStatsKillsTotal), 10);      // only player 0
}

// A rank is 1 plus the players in use who are ahead. For totals {-5, 0, -5}, slot 0 has slot 1
// above it and the equal slot 2 behind it in number, so it is third; slot 2 is second. Totals
// compare as signed numbers. An empty slot does not count even with 99.
TEST_F(PlayerStats, RanksCountPlayersInUseWithHigherTotalsAndEqualTotalsInHigherSlots) {
  struct Case {
    std::vector<int32_t> states;
    std::array<int32_t, 4> totals;
    std::array<int32_t, 4> ranks;  // of the slots in use
  } cases[] = {
      {{1, 1, 1, 1}, {10, 40, 30, 20}, {4, 1, 2, 3}},
      {{1, 1, 0, 0}, {5, 5, 0, 0}, {2, 1, 0, 0}},
      {{1, 0, 1, 0}, {5, 99, 7, 99}, {2, 0, 1, 0}},
      {{1, 1, 1, 0}, {-5, 0, -5, 0}, {3, 1, 2, 0}},
      {{1}, {3, 0, 0, 0}, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    plant8(kPlayerSlotCount, static_cast<uint8_t>(c.states.size()));
    for (size_t n = 0; n < c.states.size(); ++n) plant32(player_slot_state(n), c.states[n]);
    for (int32_t n = 0; n < 4; ++n) set_stat(n, kStatsScoreTotal, c.totals[n]);
    for (size_t n = 0; n < c.states.size(); ++n) {
      // The 0 ranks in the table stand for empty slots and are never compared.
      if (c.states[n]) {
        EXPECT_EQ(call(GetPlayerRank, static_cast<int32_t>(n)), c.ranks[n]) << n;
      }
    }
  }
}

}  // namespace
}  // namespace game::exe::test
