// Player slots and the session: set-up by game mode, the turn order and the
// test of a slot being in the game, names, balances and counters, the turn
// counter and the small accessors.
#include "players/players_test.h"

namespace game::exe::test {
namespace {

// Plants slot states, counts, modes and options straight into guest memory, calls the slot and
// session routines and reads the fields back. Several tests first fill the block with 0x5A, so a
// field still holding that byte was not written. State 0 is an empty slot, 1 an active one, and
// other values are taken but not active; some routines want state 1, others accept whatever is not
// 0, and the cases keep the two apart. The current player is a slot number, or 255 for the
// computer side. Memory carries over between the cases of a loop, so each case plants what it
// depends on again.
class PlayerSlots : public PlayersTest {};

// Game mode 1. Start choices 1 and 2 each name a mission file; with 3 and 0 the name that was
// there before stays.
TEST_F(PlayerSlots, OneSlotSetUpTouchesOnlySlotZeroAndPicksTheStartMission) {
  struct Case {
    uint8_t start_choice;
    const char* mission;
  } cases[] = {{1, "M01.MIS"}, {2, "M21.MIS"}, {3, "KEPT.MIS"}, {0, "KEPT.MIS"}};
  for (const Case& c : cases) {
    // The fill has to come before the planting and the snapshot, or it would wipe planted fields
    // that lie in the block.
    guest_fill(ctx, kPlayerBlock, 0x5A, kPlayerBlockSize);
    plant_cstr(kMissionFileName, "KEPT.MIS");
    plant8(kGameMode, 1);
    plant8(kSessionByte2, c.start_choice);
    const auto before = bytes_at(kPlayerBlock, kPlayerBlockSize);

    call(SetUpPlayers);

    EXPECT_EQ(text_at(kMissionFileName), c.mission);
    EXPECT_EQ(ctx.read8(kPlayerSlotCount), 1);
    EXPECT_EQ(ctx.read_i32(player_balance(0)), 100);
    EXPECT_EQ(text_at(player_name(0)), "");
    EXPECT_EQ(ctx.read8(kStartSlotValue), 1);
    EXPECT_EQ(ctx.read8(player_counter(0)), 0);
    // Set-up leaves the slot empty; making it active is a separate step.
    EXPECT_EQ(ctx.read_i32(player_slot_state(0)), 0);
    EXPECT_EQ(ctx.read_i32(player_stats_record(0) + kStatsKillsTotal), 0);
    EXPECT_EQ(ctx.read_i32(player_stats_record(0) + kStatsStatus), kStatusNoGoal);
    EXPECT_EQ(ctx.read8(kCurrentPlayer), 0);
    // Marks that nobody has moved before. The four-slot set-up leaves this byte as it was.
    EXPECT_EQ(ctx.read8(kPreviousPlayer), 255);
    EXPECT_EQ(ctx.read_i32(kSessionValue6), 0);
    EXPECT_EQ(ctx.read_i32(kSessionOption1), 1);
    EXPECT_EQ(ctx.read_i32(kSessionOption3), 0);
    EXPECT_EQ(ctx.read_i32(kSessionOption2), 0);
    // Slots 1..3, the second texts and the network byte are not touched.
    const auto after = bytes_at(kPlayerBlock, kPlayerBlockSize);
    for (int32_t n = 1; n < 4; ++n) {
      // Four fill bytes read as one value, so all of the field is unwritten.
      EXPECT_EQ(ctx.read32(player_slot_state(n)), 0x5A5A5A5Au);
      EXPECT_EQ(ctx.read32(player_balance(n)), 0x5A5A5A5Au);
      EXPECT_EQ(ctx.read8(player_name(n)), 0x5A);
    }
    // The 100 bytes are the four second texts of 25 bytes each. The four-slot set-up does write
    // them.
    for (uint32_t i = player_block::kTexts2; i < player_block::kTexts2 + 100; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(ctx.read8(kNetworkByte), 0x5A);
  }
}

// Modes 2, 3 and 4 share this set-up, so every expectation holds for all three.
TEST_F(PlayerSlots, FourSlotSetUpFillsEverySlotAndKeepsThePreviousPlayer) {
  for (uint8_t mode : {2, 3, 4}) {
    guest_fill(ctx, kPlayerBlock, 0x5A, kPlayerBlockSize);
    plant8(kGameMode, mode);
    call(SetUpPlayers);
    EXPECT_EQ(ctx.read8(kPlayerSlotCount), 4);
    for (int32_t n = 0; n < 4; ++n) {
      EXPECT_EQ(text_at(player_text2(n)), kDefaultText2Value);
      EXPECT_EQ(text_at(player_name(n)), "");
      // The starting values depend on the mode: a balance of 2000 and a counter of 3 here, against
      // 100 and 0 in the one-slot game.
      EXPECT_EQ(ctx.read_i32(player_balance(n)), 2000);
      EXPECT_EQ(ctx.read8(player_counter(n)), 3);
      EXPECT_EQ(ctx.read_i32(player_slot_state(n)), 0);
      EXPECT_EQ(ctx.read_i32(player_stats_record(n) + kStatsScoreTotal), 0);
      EXPECT_EQ(ctx.read_i32(player_stats_record(n) + kStatsStatus), kStatusNoGoal);
    }
    EXPECT_EQ(ctx.read8(kStartSlotValue), 4);
    EXPECT_EQ(ctx.read8(kNetworkByte), 0);
    EXPECT_EQ(ctx.read8(kCurrentPlayer), 0);
    EXPECT_EQ(ctx.read8(kPreviousPlayer), 0x5A);
    EXPECT_EQ(ctx.read_i32(kSessionValue6), 6);
    EXPECT_EQ(ctx.read_i32(kSessionOption1), 0);
    // No file is chosen here, and an earlier name is cleared rather than kept as the one-slot
    // set-up may do.
    EXPECT_EQ(text_at(kMissionFileName), "");
    EXPECT_EQ(ctx.read_i32(kSessionOption3), 0);
    EXPECT_EQ(ctx.read_i32(kSessionOption2), 1);
  }
}

TEST_F(PlayerSlots, SetUpWithAnUnknownModeChangesNothing) {
  // The values just outside the valid modes 1 to 4, and the largest a byte holds.
  for (uint8_t mode : {0, 5, 255}) {
    guest_fill(ctx, kPlayerBlock, 0x5A, kPlayerBlockSize);
    plant8(kGameMode, mode);
    const auto before = bytes_at(kPlayerBlock, kPlayerBlockSize);
    call(SetUpPlayers);
    // The braces turn the byte into an int; streamed as it is, it would print as a character.
    EXPECT_EQ(bytes_at(kPlayerBlock, kPlayerBlockSize), before) << int{mode};
  }
}

// The order in which AdvanceToNextPlayer makes the slots current, starting
// from SelectFirstPlayerInGame.
TEST_F(PlayerSlots, TurnOrderVisitsTheSlotsInTheGameThenTheComputerSide) {
  struct Case {
    const char* what;
    // The length is planted as the slot count too, so {1} is a one-slot game and not four slots
    // with three empty.
    std::vector<int32_t> states;
    uint8_t mode;
    int32_t option1;
    // 0 is the first round, in which a multi-side game lets slots without units move.
    uint8_t turn;
    int32_t out_slot;                  // a slot with status 5, or -1
    // Unit counts by slot. They decide the order only in the multi-side rows: {0, 5, 0, 5} leaves
    // slots 1 and 3 at turn 3, but all four at turn 0.
    std::array<int32_t, 4> units;
    std::vector<int> order;            // CurrentPlayer after the selection and each advance
  } cases[] = {
      {"one slot", {1}, 1, 1, 3, -1, {5, 0, 0, 0}, {0, 255, 0, 255, 0}},
      {"slots 0 and 2, no computer side", {1, 0, 1, 0}, 3, 0, 3, -1, {5, 5, 5, 5}, {0, 2, 0, 2, 0}},
      {"slots 0 and 2 with the computer side", {1, 0, 1, 0}, 3, 1, 3, -1, {5, 5, 5, 5}, {0, 2, 255, 0, 2}},
      {"a slot that is out is passed over", {1, 1, 1, 0}, 3, 0, 3, 1, {5, 5, 5, 5}, {0, 2, 0, 2}},
      {"a taken slot that is not active still moves", {2, 1, 0, 0}, 3, 0, 3, -1, {5, 5, 5, 5}, {0, 1, 0}},
      {"multi-side: a slot without units is passed over", {1, 1, 1, 1}, 2, 1, 3, -1, {0, 5, 0, 5}, {1, 3, 255, 1}},
      {"multi-side, round 0: every slot moves", {1, 1, 1, 1}, 2, 1, 0, -1, {0, 5, 0, 5}, {0, 1, 2, 3, 255, 0}},
      {"first slot out: the round starts at slot 1", {1, 1, 0, 0}, 3, 0, 3, 0, {5, 5, 5, 5}, {1, 1, 1}},
  };
  // In the third row, slot 0 is selected, the advance passes over empty slot 1 to slot 2, then 255
  // takes its turn because option 1 is on, and the next round starts at 0. In the last row slot 0
  // has status 5, so slot 1 follows itself in each round.
  for (const Case& c : cases) {
    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    plant8(kPlayerSlotCount, static_cast<uint8_t>(c.states.size()));
    for (size_t n = 0; n < c.states.size(); ++n) plant32(player_slot_state(n), c.states[n]);
    // Each slot's status is planted for each case, so an out slot of one row cannot carry over
    // into the next.
    for (int32_t n = 0; n < 4; ++n) set_status(n, n == c.out_slot ? kStatusOut : kStatusNoGoal);
    plant8(kGameMode, c.mode);
    plant32(kSessionOption1, c.option1);
    plant8(kTurnCounter, c.turn);
    units = c.units;

    EXPECT_EQ(call(SelectFirstPlayerInGame), 1) << c.what;
    std::vector<int> order{ctx.read8(kCurrentPlayer)};
    // The length of the expected list sets the number of advances: five entries mean one selection
    // and four advances.
    while (order.size() < c.order.size()) {
      const uint8_t before = ctx.read8(kCurrentPlayer);
      EXPECT_EQ(call(AdvanceToNextPlayer), 1) << c.what;
      // Holds for each step, also when the computer side is the one that hands over: the previous
      // player is then 255.
      EXPECT_EQ(ctx.read8(kPreviousPlayer), before) << c.what;
      order.push_back(ctx.read8(kCurrentPlayer));
    }
    EXPECT_EQ(order, c.order) << c.what;
  }
}

TEST_F(PlayerSlots, NobodyInTheGame) {
  set_slots({0, 0, 0, 0});
  plant8(kCurrentPlayer, 2);
  EXPECT_EQ(call(SelectFirstPlayerInGame), 0);
  // The search ran past slot 3 and left its index behind, so a failed selection does change the
  // current player.
  EXPECT_EQ(ctx.read8(kCurrentPlayer), 4);  // the slot count

  // At the end of a round without the computer side: reported, 0.
  plant8(kCurrentPlayer, 3);
  EXPECT_EQ(call(AdvanceToNextPlayer), 0);
  EXPECT_EQ(ctx.read8(kPreviousPlayer), 3);
  // With no later slot the search starts over from slot 0, fails again and ends at 4 as before.
  EXPECT_EQ(ctx.read8(kCurrentPlayer), 4);

  // After the computer side's turn the computer side stays current.
  plant8(kCurrentPlayer, 255);
  EXPECT_EQ(call(AdvanceToNextPlayer), 1);
  EXPECT_EQ(ctx.read8(kCurrentPlayer), 255);

  set_slots({});
  // With a slot count of 0 the search ends at once, so the index left behind is 0 and not 4.
  EXPECT_EQ(call(SelectFirstPlayerInGame), 0);
  EXPECT_EQ(ctx.read8(kCurrentPlayer), 0);
}

TEST_F(PlayerSlots, ADamagedSlotCountNeverReachesPastTheFourSlots) {
  // A saved block may carry any count; the passes stop at slot 3.
  set_slots({1, 1, 0, 0});
  // Planted after set_slots, whose count for four states would otherwise replace it.
  plant8(kPlayerSlotCount, 200);
  plant32(player_slot_state(5), 1);  // bytes of name 0 that read like an active slot 5
  // Slots 0 and 1 only. A pass bounded by the count alone would take the planted word for slot 5
  // and count at least 3.
  EXPECT_EQ(call(CountActivePlayers), 2);
  plant8(kCurrentPlayer, 1);
  EXPECT_EQ(call(HasLaterPlayerInRound), 0);
  // Slots 2 and 3 are empty, so the search from slot 1 ends without asking for a unit count.
  EXPECT_EQ(unit_count_calls, 0);
}

TEST_F(PlayerSlots, LaterPlayersInTheRound) {
  struct Case {
    std::vector<int32_t> states;
    uint8_t current;
    int32_t option1;
    // still_in is the answer of IsPlayerStillIn, which asks whether a slot or the computer side
    // still follows in this round. later is that of HasLaterPlayerInRound, which asks for slots
    // only. From slot 2 of {1, 0, 1, 0} with option 1 on they are 1 and 0; with it off both are 0.
    // When the computer side is current both are 0.
    int32_t still_in, later;
    int slots = -1;  // the slot count, when not that of the states
  } cases[] = {
      {{1, 0, 1, 0}, 0, 0, 1, 1},  {{1, 0, 1, 0}, 2, 0, 0, 0},   {{1, 0, 1, 0}, 2, 1, 1, 0},
      {{1, 0, 1, 0}, 255, 1, 0, 0}, {{1}, 0, 1, 1, 0},           {{1, 1, 0, 0}, 1, 0, 0, 0},
      {{1, 0, 1, 0}, 0, 0, 0, 0, 2},  // a taken slot just past the slot count plays no part
  };
  for (const Case& c : cases) {
    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    plant8(kPlayerSlotCount, static_cast<uint8_t>(c.slots >= 0 ? c.slots : static_cast<int>(c.states.size())));
    for (size_t n = 0; n < c.states.size(); ++n) plant32(player_slot_state(n), c.states[n]);
    plant8(kGameMode, 3);
    plant8(kCurrentPlayer, c.current);
    plant32(kSessionOption1, c.option1);
    EXPECT_EQ(call(IsPlayerStillIn), c.still_in) << int{c.current} << " " << c.option1;
    EXPECT_EQ(call(HasLaterPlayerInRound), c.later) << int{c.current} << " " << c.option1;
    // Both are questions only and must leave the current player alone, unlike AdvanceToNextPlayer.
    EXPECT_EQ(ctx.read8(kCurrentPlayer), c.current);
  }
}

TEST_F(PlayerSlots, MultiSideGameActivePlayersAndTheNetworkByte) {
  struct Case {
    uint8_t mode;
    int32_t option1;
    std::vector<int32_t> states;
    int32_t active, multi_side;
    uint8_t network;  // with NetworkByte 9
  } cases[] = {
      {2, 1, {1, 0, 0, 0}, 1, 1, 9}, {4, 1, {1, 0, 0, 0}, 1, 1, 9}, {3, 1, {1, 0, 0, 0}, 1, 0, 0},
      {3, 1, {1, 2, 1, 0}, 2, 1, 9}, {3, 0, {1, 1, 1, 1}, 4, 0, 9}, {2, 0, {1, 0, 0, 0}, 1, 0, 9},
      {4, 0, {1, 0, 0, 0}, 1, 0, 0}, {1, 1, {1}, 1, 0, 0},          {5, 1, {1, 1, 0, 0}, 2, 0, 9},
      {3, 1, {0, 0, 0, 0}, 0, 0, 9},
  };
  // In these rows a game is multi-side when option 1 is on and the mode is 2 or 4, or is 3 with
  // more than one active slot. GetNetworkByte answers 0 when exactly one slot is active, the game
  // is not multi-side and the mode is not 2; otherwise it gives the stored 9. So mode 3 with
  // nobody active still gives 9. State 2 does not count as active: {1, 2, 1, 0} has two.
  for (const Case& c : cases) {
    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    plant8(kPlayerSlotCount, static_cast<uint8_t>(c.states.size()));
    for (size_t n = 0; n < c.states.size(); ++n) plant32(player_slot_state(n), c.states[n]);
    plant8(kGameMode, c.mode);
    plant32(kSessionOption1, c.option1);
    plant8(kNetworkByte, 9);
    const std::string what = "mode " + std::to_string(c.mode) + " option " + std::to_string(c.option1);
    EXPECT_EQ(call(CountActivePlayers), c.active) << what;
    EXPECT_EQ(call(IsMultiSideGame), c.multi_side) << what;
    EXPECT_EQ(call(GetNetworkByte), c.network) << what;
  }
}

TEST_F(PlayerSlots, SetCurrentPlayerTakesZeroToFourAndTheComputerSide) {
  // 4 passes although no such slot exists; it is also the value a failed search leaves. 256 and
  // 0x1FF have the low bytes 0 and 255, which would both pass, so the whole argument must be
  // checked before it is cut to a byte.
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {3, 1}, {4, 1}, {255, 1}, {5, 0}, {-1, 0}, {254, 0}, {256, 0},
                                               {0x1FF, 0}};
  for (auto [n, result] : cases) {
    // 7 is a value that no accepted call stores, so a refused call is seen to leave it.
    plant8(kCurrentPlayer, 7);
    EXPECT_EQ(call(SetCurrentPlayer, n), result) << n;
    EXPECT_EQ(ctx.read8(kCurrentPlayer), result ? static_cast<uint8_t>(n) : 7) << n;
  }
}

TEST_F(PlayerSlots, NamesAreBoundedAndLookedUpWithinTheSlotCount) {
  set_slots({1});
  plant_cstr(kScratch, "Ada");
  // Setting a name goes by the four slots and not by the slot count, which is 1 here. The lookups
  // further down do go by the count.
  EXPECT_EQ(call(SetPlayerName, 1, kScratch), 1);
  EXPECT_EQ(text_at(player_name(1)), "Ada");
  // A name of 20 characters or more keeps its first 19 and a terminator;
  // the next name is not touched.
  plant_cstr(player_name(2), "next");
  plant_cstr(kScratch, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(call(SetPlayerName, 1, kScratch), 1);
  // 19 letters and the terminator take 20 bytes. The twentieth letter, T, is already dropped.
  EXPECT_EQ(text_at(player_name(1)), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(text_at(player_name(2)), "next");
  EXPECT_EQ(call(SetPlayerName, 4, kScratch), 0);
  EXPECT_EQ(call(SetPlayerName, -1, kScratch), 0);

  // A one-slot game: an index equal to the slot count passes.
  const std::pair<int32_t, bool> lookups[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {-1, false}};
  for (auto [n, found] : lookups) {
    // The answer is the address of the name in guest memory, or 0 when the index is refused.
    EXPECT_EQ(call(GetPlayerName, n), found ? player_name(n) : 0u) << n;
    EXPECT_EQ(call(GetPlayerText2, n), found ? player_text2(n) : 0u) << n;
  }
}

// Adding has a cap of 10000 but no floor, while subtracting refuses to go below zero: 9990 + 20
// gives 10000, 100 + (-300) gives -200, and 70 - 71 returns 0 and leaves 70.
TEST_F(PlayerSlots, BalancesAreCappedAddingAndNeverGoBelowZeroSubtracting) {
  set_slots({1, 0, 1, 1});
  struct Case {
    const char* what;
    int32_t n, balance, amount;
    bool add;
    int32_t result, after;
  } cases[] = {
      {"add", 0, 100, 50, true, 1, 150},
      {"add up to the cap", 0, 9990, 20, true, 1, 10000},
      {"add to an empty slot", 1, 500, 20, true, 0, 500},
      {"add below zero stays below zero", 2, -50, 20, true, 1, -30},
      {"add a loss", 2, 100, -300, true, 1, -200},
      {"add past the 32-bit range", 3, 10000, INT32_MAX, true, 1, 10000},
      {"subtract the whole balance", 0, 70, 70, false, 1, 0},
      {"subtract more than the balance", 0, 70, 71, false, 0, 70},
      {"subtract from an empty slot", 1, 70, 1, false, 0, 70},
  };
  for (const Case& c : cases) {
    plant32(player_balance(c.n), c.balance);
    EXPECT_EQ(c.add ? call(AddPlayerValue, c.n, c.amount) : call(SubtractPlayerValue, c.n, c.amount), c.result)
        << c.what;
    EXPECT_EQ(ctx.read_i32(player_balance(c.n)), c.after) << c.what;
  }
  for (int32_t bad : {-1, 4}) {
    EXPECT_EQ(call(AddPlayerValue, bad, 1), 0);
    EXPECT_EQ(call(SubtractPlayerValue, bad, 1), 0);
    // Get and set answer a bad slot with -1, where add and subtract answer 0.
    EXPECT_EQ(call(GetPlayerValue, bad), -1);
    EXPECT_EQ(call(SetPlayerValue, bad, 5), -1);
  }
  // Get and set do not look at the slot state.
  EXPECT_EQ(call(SetPlayerValue, 1, 123456), 1);
  // The cap belongs to adding only, so a set value above 10000 stays as given.
  EXPECT_EQ(call(GetPlayerValue, 1), 123456);
}

TEST_F(PlayerSlots, CountersAnswerInALAndWrapDownward) {
  set_slots({1, 0, 1, 1});
  plant8(player_counter(0), 0);
  plant8(player_counter(1), 7);
  plant8(player_counter(2), 4);
  // A pattern in the whole register shows that only its low byte is replaced: counter 4 leaves
  // 0xAAAAAA04.
  ctx.eax = 0xAAAAAAAA;
  EXPECT_EQ(call(GetPlayerCounter, 2), 4);
  EXPECT_EQ(ctx.eax, 0xAAAAAA04u);
  // The byte holds 7, so the 0 comes from the check of the slot state.
  EXPECT_EQ(call(GetPlayerCounter, 1), 0);  // empty slot
  EXPECT_EQ(call(GetPlayerCounter, 4), 0);
  // Using a counter does not look for zero: it still answers 1, and 0 becomes 255.
  EXPECT_EQ(call(UsePlayerCounter, 0), 1);
  EXPECT_EQ(ctx.read8(player_counter(0)), 255);
  EXPECT_EQ(call(UsePlayerCounter, 1), 0);
  EXPECT_EQ(ctx.read8(player_counter(1)), 7);
  EXPECT_EQ(call(UsePlayerCounter, -1), 0);
}

TEST_F(PlayerSlots, TurnCounterWrapsOnlyAt200) {
  // The step goes to 0 when the new value equals 200, not when it is above: 199 gives 0 but 250
  // gives 251. 255 gives 0 because the byte itself wraps.
  const std::pair<uint8_t, uint8_t> steps[] = {{0, 1}, {198, 199}, {199, 0}, {250, 251}, {255, 0}};
  for (auto [from, to] : steps) {
    ctx.eax = 0xAAAAAAAA;
    EXPECT_EQ(call(SetTurnCounter, from), from);
    EXPECT_EQ(ctx.eax, 0xAAAAAA00u | from);
    call(AdvanceTurnCounter);
    EXPECT_EQ(call(GetTurnCounter), to) << int{from};
  }
}

TEST_F(PlayerSlots, SmallAccessorsReadAndWriteTheirFields) {
  set_slots({1, 0, 3, 1});
  EXPECT_EQ(call(GetPlayerSlotCount), 4u);
  EXPECT_EQ(call(GetPlayerSlotState, 2), 3);
  // A bad index answers 0, the same as an empty slot.
  EXPECT_EQ(call(GetPlayerSlotState, 4), 0);
  EXPECT_EQ(call(GetPlayerSlotState, -1), 0);
  EXPECT_EQ(call(SetPlayerSlotState, 1, 1), 1);
  EXPECT_EQ(ctx.read_i32(player_slot_state(1)), 1);
  // The word right behind the four states, where a write for slot 4 would land.
  const uint32_t after_states = ctx.read32(player_slot_state(4));
  EXPECT_EQ(call(SetPlayerSlotState, 4, 1), 0);
  EXPECT_EQ(call(SetPlayerSlotState, -1, 1), 0);
  EXPECT_EQ(ctx.read32(player_slot_state(4)), after_states);

  ctx.eax = 0xAAAAAAAA;
  EXPECT_EQ(call(SetGameMode, uint8_t{3}), 3);
  EXPECT_EQ(ctx.eax, 0xAAAAAA03u);
  EXPECT_EQ(call(GetGameMode), 3u);
  // Called by address with a 32-bit parameter, so that the upper bytes reach the routine. Through
  // a byte parameter they would be cut off before the call.
  call<Cdecl, uint8_t(uint32_t)>(SetSessionByte2.address, 0x1234502u);  // the low byte counts
  EXPECT_EQ(call(GetSessionByte2), 2u);
  plant8(kSessionByte3, 0x77);
  EXPECT_EQ(call(GetSessionByte3), 0x77);
  EXPECT_EQ(call(SetSessionValue6, 9), 1);
  EXPECT_EQ(call(GetSessionValue6), 9);
  EXPECT_EQ(call(SetStartSlotValue, uint8_t{4}), 4);
  EXPECT_EQ(call(GetStartSlotValue), 4);
  EXPECT_EQ(call(SetNetworkByte, uint8_t{6}), 6);
  EXPECT_EQ(ctx.read8(kNetworkByte), 6);
  EXPECT_EQ(call(SetSessionOption2, 5), 5);
  EXPECT_EQ(call(GetSessionOption2), 5);

  // SessionOption3 shows only while SessionOption1 is off.
  EXPECT_EQ(call(SetSessionOption3, 8), 8);
  EXPECT_EQ(call(SetSessionOption1, 0), 0);
  // Option 3 is stored whatever option 1 holds; only the getter hides it. The 8 set while
  // preparing this shows with option 1 at 0 and reads as 0 once option 1 is 1.
  EXPECT_EQ(call(GetSessionOption3IfOff), 8);
  EXPECT_EQ(call(SetSessionOption1, 1), 1);
  EXPECT_EQ(call(GetSessionOption1), 1);
  EXPECT_EQ(call(GetSessionOption3IfOff), 0);

  EXPECT_EQ(call(SetGameVariant, 1), 1);
  EXPECT_EQ(call(GetGameVariant), 1);
  // The variant fills a 32-bit word, unlike the mode and the session bytes.
  EXPECT_EQ(ctx.read32(kGameVariant), 1u);
  plant8(kCurrentPlayer, 2);
  plant8(kPreviousPlayer, 1);
  EXPECT_EQ(call(GetCurrentPlayer), 2);
  EXPECT_EQ(call(GetPreviousPlayer), 1);
}

}  // namespace
}  // namespace game::exe::test
