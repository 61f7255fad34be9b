// Mission values, the mission message, the mission file name and the reset
// at a mission's first turn.
#include "exe/shell/data_paths.h"
#include "players/players_test.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kPickCellMarkerSet = 0x432030u;

class MissionValues : public PlayersTest {};

TEST_F(MissionValues, IndicesAreTestedUnsignedAndAddsWrap) {
  for (int32_t n = 0; n < 12; ++n) plant32(mission_value(n), 100 + n);
  EXPECT_EQ(call(GetMissionValue, 0u), 100);
  EXPECT_EQ(call(GetMissionValue, 11u), 111);
  EXPECT_EQ(call(GetMissionValue, 12u), 0);
  // As a signed number this index is -1, which would pass a plain "less than 12" test and reach
  // the word before value 0.
  EXPECT_EQ(call(GetMissionValue, 0xFFFFFFFFu), 0);

  EXPECT_EQ(call(SetMissionValue, 12u, 5), 0);
  EXPECT_EQ(call(SetMissionValue, 0xFFFFFFFFu, 5), 0);
  EXPECT_EQ(ctx.read_i32(mission_value(11)), 111);
  EXPECT_EQ(ctx.read_i32(player_stats_record(0)), 0);  // the word after value 11
  EXPECT_EQ(call(SetMissionValue, 3u, -8), 1);
  EXPECT_EQ(call(GetMissionValue, 3u), -8);

  // INT32_MAX + 2 wraps to -2147483647, which is INT32_MIN + 1; the add neither saturates nor
  // refuses.
  plant32(mission_value(5), INT32_MAX);
  EXPECT_EQ(call(AddMissionValue, 5u, 2), 1);
  EXPECT_EQ(ctx.read_i32(mission_value(5)), INT32_MIN + 1);
  EXPECT_EQ(call(AddMissionValue, 12u, 2), 0);
}

TEST_F(MissionValues, TheMessageIsPendingUntilCleared) {
  // The nonzero fill means the end of the text has to be written by the call; without it "7" would
  // run on into the 0x5A bytes.
  guest_fill(ctx, kMissionMessageText, 0x5A, 16);
  call(SetMissionMessage, 7);
  EXPECT_EQ(call(HasMissionMessage), 1);
  EXPECT_EQ(call(GetMissionMessageValue), 7);
  EXPECT_EQ(call(GetMissionMessage), kMissionMessageText);
  EXPECT_EQ(text_at(kMissionMessageText), "7");

  call(ClearMissionMessage);
  EXPECT_EQ(call(HasMissionMessage), 0);
  EXPECT_EQ(call(GetMissionMessageValue), 0);
  EXPECT_EQ(call(GetMissionMessage), 0u);
  EXPECT_EQ(text_at(kMissionMessageText), "");

  // A pending flag set by hand with an old value: the value shows only while pending.
  plant32(kMissionMessageValue, 12);
  EXPECT_EQ(call(GetMissionMessageValue), 0);
}

TEST_F(MissionValues, ALongNumberStaysInsideTheEightByteText) {
  guest_fill(ctx, kMissionMessageText, 0x5A, 16);
  // Eight bytes hold seven characters and the terminator: -2147483648 is cut after "-214748",
  // 12345678 loses its 8, and -123456 just fits. Only the text is cut, the stored value stays
  // whole.
  const std::pair<int32_t, const char*> cases[] = {{INT32_MIN, "-214748"}, {12345678, "1234567"}, {-123456, "-123456"}};
  for (auto [value, text] : cases) {
    call(SetMissionMessage, value);
    EXPECT_EQ(text_at(kMissionMessageText), text);
    EXPECT_EQ(call(GetMissionMessageValue), value);
    EXPECT_EQ(ctx.read8(kMissionMessageText + 8), 0x5A);  // the next module's globals
  }
}

TEST_F(MissionValues, MissionFileName) {
  EXPECT_EQ(call(GetMissionFileName), 0x509d18u);
  plant_cstr(kMissionFileName, "M07.MIS");
  call(ClearMissionFileName);
  EXPECT_EQ(text_at(kMissionFileName), "");
}

TEST_F(MissionValues, MissionFileExistsAsksForTheFormattedPath) {
  // The format wraps the path that BuildDataPath returns, so M07.MIS becomes MISSIONS\M07.MIS and
  // then .\MISSIONS\M07.MIS.
  plant_cstr(kMissionPathFormat, ".\\%s");
  plant_cstr(kMissionFileName, "M07.MIS");
  uint32_t directory = 0, name = 0;
  stand_in(BuildDataPath, [&](recomp::GuestContext& c, uint32_t dir, uint32_t file) {
    directory = dir, name = file;
    return plant_cstr(kScratch, "MISSIONS\\" + text_at(file));
  });
  std::vector<std::string> asked_paths;
  int32_t answer = 0;
  stand_in(FileExists, [&](recomp::GuestContext&, uint32_t path) {
    asked_paths.push_back(text_at(path));
    return answer;
  });
  // A nonzero answer is brought down to 1, so 7 from FileExists still gives 1.
  for (int32_t a : {0, 1, 7}) {
    answer = a;
    EXPECT_EQ(call(MissionFileExists), a != 0 ? 1 : 0);
  }
  EXPECT_EQ(directory, 9u);
  EXPECT_EQ(name, kMissionFileName);
  ASSERT_EQ(asked_paths.size(), 3u);
  EXPECT_EQ(asked_paths[0], ".\\MISSIONS\\M07.MIS");
}

class MissionReset : public PlayersTest {};

TEST_F(MissionReset, ClearsTheMissionCountsAndKeepsTheTotals) {
  set_slots({1, 0, 0, 0});
  for (int32_t n = 0; n < 4; ++n) {
    // Nine words hold 50 plus their offset, so all differ. The total four bytes after a mission
    // count at offset m holds 50 + m + 4, the 54 + m expected below.
    for (uint32_t at = 0; at < 36; at += 4) plant32(player_stats_record(n) + at, 50 + at);
    plant8(player_stats_record(n) + kStatsLossCount, 9);
    plant8(player_stats_record(n) + 37, 0x77);
  }
  for (int32_t v = 0; v < 12; ++v) plant32(mission_value(v), 40 + v);
  plant8(kTurnCounter, 33);
  fake(kPickCellMarkerSet);

  call(ResetMissionState);

  for (int32_t n = 0; n < 4; ++n) {
    const uint32_t r = player_stats_record(n);
    for (uint32_t mission : {kStatsKillsMission, kStatsLossesMission, kStatsLostToEnemyMission, kStatsScoreMission}) {
      EXPECT_EQ(ctx.read32(r + mission), 0u);
      EXPECT_EQ(ctx.read32(r + mission + 4), 54u + mission);  // the total beside it
    }
    EXPECT_EQ(ctx.read_i32(r + kStatsStatus), kStatusNoGoal);
    EXPECT_EQ(ctx.read8(r + kStatsLossCount), 0);
    EXPECT_EQ(ctx.read8(r + 37), 0x77);
  }
  EXPECT_EQ(ctx.read8(kTurnCounter), 0);
  // Values 10 and 11 are cleared while value 9 keeps its planted 40 + 9 = 49, so a clear starting
  // one index early would show.
  EXPECT_EQ(ctx.read_i32(mission_value(10)), 0);
  EXPECT_EQ(ctx.read_i32(mission_value(11)), 0);
  EXPECT_EQ(ctx.read_i32(mission_value(9)), 49);
}

// The rows that draw goals have mode 3, option 0 and at least two slots in state 1. With fewer
// than two such slots the option ends up as 1; state 2 does not count as active.
TEST_F(MissionReset, GoalsAreDrawnOnlyForSeveralPlayersOnOneSide) {
  struct Case {
    const char* what;
    uint8_t mode;
    int32_t option1;
    std::vector<int32_t> states;
    int32_t goals_result;
    int32_t option1_after;
    int goal_calls;
    int32_t goal_players;
    int marker_calls;
  } cases[] = {
      {"one active player in a four-slot game", 3, 0, {1, 0, 0, 0}, 1, 1, 0, 0, 0},
      {"no active player", 3, 0, {0, 2, 0, 0}, 1, 1, 0, 0, 0},
      {"one-slot game", 1, 1, {1}, 1, 1, 0, 0, 0},
      {"two players, one side", 3, 0, {1, 1, 0, 0}, 1, 0, 1, 2, 1},
      {"three players, one side, goals refused", 3, 0, {1, 1, 0, 1}, 0, 0, 1, 3, 1},
      {"multi-side game", 2, 1, {1, 1, 0, 0}, 1, 1, 0, 0, 0},
      {"mode 3 with the computer side", 3, 1, {1, 1, 1, 0}, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Clearing the whole block keeps slot states of the previous row out of the one-slot row,
    // which plants just one.
    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    plant8(kPlayerSlotCount, static_cast<uint8_t>(c.states.size()));
    for (size_t n = 0; n < c.states.size(); ++n) plant32(player_slot_state(n), c.states[n]);
    plant8(kGameMode, c.mode);
    plant32(kSessionOption1, c.option1);
    std::vector<int32_t> goal_calls;
    stand_in(AssignPlayerGoals, [&](recomp::GuestContext&, int32_t n) {
      goal_calls.push_back(n);
      return c.goals_result;
    });
    // Faked again for each row, because the expected count drops from 1 back to 0 and calls must
    // not add up.
    auto& markers = fake(kPickCellMarkerSet);

    call(ResetMissionState);

    EXPECT_EQ(ctx.read_i32(kSessionOption1), c.option1_after) << c.what;
    ASSERT_EQ(goal_calls.size(), static_cast<size_t>(c.goal_calls)) << c.what;
    if (c.goal_calls) {
      EXPECT_EQ(goal_calls[0], c.goal_players) << c.what;
    }
    EXPECT_EQ(markers.count(), static_cast<size_t>(c.marker_calls)) << c.what;
  }
}

}  // namespace
}  // namespace game::exe::test
