// The rosters: clearing, counting by slot count, removal with the spare
// record, sorting, generated and starting units, additions, deployment onto
// the map and the way back, gathering at a mission's end, the unit
// definitions script, and the 5460-byte roster area of saved games.
#include "crt/crt.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/screens/ingame_controls.h"
#include "exe/players/players.h"
#include "exe/shell/memory_blocks.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "units/units_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class UnitRosters : public UnitsTest {
 protected:
  UnitRosters() {
    // Without this write a generated entry would still read as free, and the tests could not tell
    // it from an empty one.
    panel_values = &fake(ComputeUnitPanelValues.address).does([](GuestContext& c) {
      c.write8(c.arg(1) + kUnitInUse, 1);  // a generated unit comes into use here
    });
    // The arguments of a draw are logged, so a test can check the requested range as well as prove
    // that a refused call drew nothing.
    stand_in(RandomReal, [this](GuestContext&, int32_t low, int32_t range) {
      random_calls.push_back({low, range});
      return random_value;
    });
    visibility = &fake(RecomputeUnitVisibility.address).returns(1);
    // Generated names are printed from the planted format, so the import slot has to lead to a
    // working sprintf.
    plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
    plant_cstr(kRosterNameFormat, "Recruit %d");
  }

  // Entries 0 to 29 hold units; entry 30 is the spare record behind them, and tests address it the
  // same way.
  uint32_t entry(int32_t p, int32_t e) const { return roster_entry(p, e); }
  bool used(int32_t p, int32_t e) { return ctx.read8(entry(p, e) + kUnitInUse) != 0; }
  std::string name(int32_t p, int32_t e) { return guest_text(entry(p, e) + kUnitName); }
  // A used entry named `label` with the given strength.
  void put_entry(int32_t p, int32_t e, const std::string& label, uint8_t strength = 10) {
    // Zeroing the whole record first keeps bytes of an earlier unit out of later byte-by-byte
    // comparisons. Fields not planted below, such as the second strength, therefore start at 0.
    guest_fill(ctx, entry(p, e), 0, kUnitRecordSize);
    plant_cstr(entry(p, e) + kUnitName, label);
    plant8(entry(p, e) + kUnitInUse, 1);
    plant8(entry(p, e) + kUnitStrength, strength);
    plant8(entry(p, e) + kUnitOwner, static_cast<uint8_t>(p));
  }
  void fill_roster(int32_t p, int32_t count) {
    // The label gives the roster and the original entry, as in "R0.29", so a record can still be
    // recognised after it has moved.
    for (int32_t e = 0; e < count; ++e) put_entry(p, e, "R" + std::to_string(p) + "." + std::to_string(e));
  }
  std::vector<std::string> names(int32_t p, int32_t count) {
    std::vector<std::string> out;
    // A free entry is shown as "-" whatever its name field holds, because removal can leave an old
    // name in a record that is no longer in use.
    for (int32_t e = 0; e < count; ++e) out.push_back(used(p, e) ? name(p, e) : "-");
    return out;
  }
  // Opens `file` of the game folder for reading and writing; the handle.
  uint32_t open_file(const std::string& file) {
    // The handle comes back through kWord, so it is read at once, before another call can reuse
    // that word. The caller closes it.
    EXPECT_EQ(OpenFileReadWrite(ctx, kWord, plant_cstr(kText, file)), 1);
    return ctx.read32(kWord);
  }

  recomp::testkit::Fake* panel_values = nullptr;
  recomp::testkit::Fake* visibility = nullptr;
  // The fraction is chosen to show truncation: 4.9 has to be stored as 4, where rounding would
  // give 5.
  double random_value = 4.9;
  std::vector<std::pair<int32_t, int32_t>> random_calls;
};

TEST_F(UnitRosters, ClearingEmptiesEntries0To29AndKeepsTheSpare) {
  for (int32_t p = 0; p < kRosterCount; ++p) {
    fill_roster(p, 30);
    put_entry(p, 30, "spare");
  }
  EXPECT_EQ(call(ClearAllRosters), 1);
  for (int32_t p = 0; p < kRosterCount; ++p) {
    // The bytes are compared rather than just the in-use flags, so a clear that merely marked
    // entries as free would fail here.
    EXPECT_EQ(guest_bytes(entry(p, 0), kRosterUnitBytes), std::string(kRosterUnitBytes, '\0')) << p;
    EXPECT_EQ(name(p, 30), "spare");
    EXPECT_TRUE(used(p, 30));
  }
  // Roster 4 is left out: in a four-slot game counting stops at roster 3, and both calls answer 0
  // beyond it.
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(call(CountRosterUnits, p), 0);
    EXPECT_EQ(call(CountFreeRosterEntries, p), 30);
  }
}

// Counting accepts a roster below the slot count, while changes also accept the one equal to it.
// With one slot, roster 1 counts as 0 units and 0 free entries although six are planted, yet a
// unit can still be added to it.
TEST_F(UnitRosters, CountsTakeTheSlotsBelowTheCountChangesOneMore) {
  set_slots(1, {1});
  fill_roster(0, 4);
  fill_roster(1, 6);
  EXPECT_EQ(call(CountRosterUnits, 0), 4);
  EXPECT_EQ(call(CountFreeRosterEntries, 0), 26);
  EXPECT_EQ(call(CountRosterUnits, 1), 0);  // beyond the slot count
  EXPECT_EQ(call(CountFreeRosterEntries, 1), 0);
  EXPECT_EQ(call(CountRosterUnits, -1), 0);
  put_entry(0, 0, "moved", 1);
  // Generation accepts mode 1, so its refusal for roster 2 below comes from the roster number and
  // not from the mode.
  plant8(kGameMode, 1);
  EXPECT_EQ(call(AddUnitToRoster, 1, entry(0, 0)), 1);  // roster 1 may still be changed
  EXPECT_EQ(name(1, 6), "moved");
  EXPECT_EQ(call(AddUnitToRoster, 2, entry(0, 0)), 0);
  EXPECT_EQ(call(RemoveRosterEntry, 2, 0), 0);
  EXPECT_EQ(call(GenerateRosterUnit, 2), 0);

  set_slots(4, {1, 1, 1, 1});
  fill_roster(3, 30);
  EXPECT_EQ(call(CountRosterUnits, 3), 30);
  EXPECT_EQ(call(CountFreeRosterEntries, 3), 0);
  EXPECT_EQ(call(CountRosterUnits, 4), 0);
  EXPECT_EQ(call(AddUnitToRoster, 4, entry(0, 0)), 1);  // rosters 0..4 in a four-slot game
  EXPECT_EQ(call(AddUnitToRoster, 5, entry(0, 0)), 0);
  EXPECT_EQ(call(AddUnitToRoster, 3, entry(0, 0)), 0);  // full
  // A count past the block (a damaged saved game's) still reaches no roster 5.
  plant8(kPlayerSlotCount, 5);
  // These two records are roster 4's spare and the one directly behind it, where a roster 5 would
  // begin. A write through an unchecked roster number would show up there.
  const std::string before = guest_bytes(entry(4, 0) + 30 * kUnitRecordSize, 2 * kUnitRecordSize);
  EXPECT_EQ(call(AddUnitToRoster, 5, entry(0, 0)), 0);
  EXPECT_EQ(call(CountRosterUnits, 5), 0);
  EXPECT_EQ(guest_bytes(entry(4, 0) + 30 * kUnitRecordSize, 2 * kUnitRecordSize), before);
}

// Removing entry n copies the records behind it, the spare included, down by one. From a full
// roster, entry 0 goes, entry 29's unit lands in 28, and the spare's content lands in 29, which
// must read as free.
TEST_F(UnitRosters, RemovalMovesTheLaterEntriesDownAndFreesTheSpare) {
  fill_roster(0, 30);
  put_entry(0, 30, "spare");
  plant8(entry(0, 30) + kUnitInUse, 0);  // the spare never holds a unit
  EXPECT_EQ(call(RemoveRosterEntry, 0, 0), 1);
  EXPECT_EQ(name(0, 0), "R0.1");
  EXPECT_EQ(name(0, 28), "R0.29");
  EXPECT_EQ(name(0, 29), "spare");  // a copy of the old spare, free
  EXPECT_FALSE(used(0, 29));
  EXPECT_FALSE(used(0, 30));
  EXPECT_EQ(call(CountRosterUnits, 0), 29);

  fill_roster(1, 3);
  put_entry(1, 30, "spare");  // in use, as a loaded game may leave it
  // Nothing lies behind the spare, so removing entry 30 moves no record. It clears the in-use flag
  // and leaves the name, and entries 0 to 29 must stay identical.
  const std::string front = guest_bytes(entry(1, 0), kRosterUnitBytes);
  EXPECT_EQ(call(RemoveRosterEntry, 1, 30), 1);
  EXPECT_EQ(guest_bytes(entry(1, 0), kRosterUnitBytes), front);
  EXPECT_FALSE(used(1, 30));
  EXPECT_EQ(name(1, 30), "spare");

  EXPECT_EQ(call(RemoveRosterEntry, 1, 1), 1);
  EXPECT_EQ(names(1, 3), (std::vector<std::string>{"R1.0", "R1.2", "-"}));
  // Entry 31 is the first number past the spare; the other pairs are a negative entry, a negative
  // roster and the first roster past the block.
  for (auto [p, n] : {std::pair{1, 31}, {1, -1}, {-1, 0}, {5, 0}}) EXPECT_EQ(call(RemoveRosterEntry, p, n), 0);
}

// A free entry divides the roster into runs that are sorted separately, strongest first. Here
// entry 2 is free, so 5, 9 becomes 9, 5 in front of it, and 7, 8, 8, 200 becomes 200, 8, 8, 7
// behind it; nothing crosses the gap.
TEST_F(UnitRosters, SortingOrdersEachRunOfUsedEntriesByStrength) {
  put_entry(0, 0, "a", 5);
  put_entry(0, 1, "b", 9);
  put_entry(0, 3, "c", 7);
  put_entry(0, 4, "d", 8);
  put_entry(0, 5, "e", 8);  // equal to d: stays behind it
  // 200 checks that strengths compare as unsigned bytes. Read as signed it would be -56 and end up
  // last in its run instead of first.
  put_entry(0, 6, "f", 200);
  call(SortRosterByStrength, 0);
  EXPECT_EQ(names(0, 8), (std::vector<std::string>{"b", "a", "-", "f", "d", "e", "c", "-"}));
  // The first pass reaches the spare record.
  fill_roster(1, 30);
  put_entry(1, 30, "spare", 99);
  call(SortRosterByStrength, 1);
  // The thirty units have strength 10 and the spare 99, so the spare rises to the top and the
  // others shift down by one, which pushes the unit of entry 29 into the spare's place.
  EXPECT_EQ(name(1, 0), "spare");
  EXPECT_EQ(name(1, 30), "R1.29");

  call(RefillRosterSecondStrength, 0);
  // The refill writes 120 whatever the unit's own strength is, here from 5 to 200, and passes over
  // the free entry 2.
  for (int32_t e : {0, 1, 3, 4, 5, 6}) EXPECT_EQ(ctx.read8(entry(0, e) + kUnitSecondStrength), 120) << e;
  EXPECT_EQ(ctx.read8(entry(0, 2) + kUnitSecondStrength), 0);
  EXPECT_EQ(ctx.read8(entry(1, 30) + kUnitSecondStrength), 0);  // not the spare

  // No roster outside the block is touched.
  const std::string after = guest_bytes(kRosterBlock + kRosterBlockBytes, 64);
  call(SortRosterByStrength, 5);
  call(RefillRosterSecondStrength, -1);
  EXPECT_EQ(guest_bytes(kRosterBlock + kRosterBlockBytes, 64), after);
}

TEST_F(UnitRosters, CopyRosterTakesEntries0To29) {
  fill_roster(0, 30);
  put_entry(0, 30, "spare 0");
  put_entry(1, 30, "spare 1");
  EXPECT_EQ(call(CopyRoster, 0, 1), 1);
  EXPECT_EQ(guest_bytes(entry(1, 0), kRosterUnitBytes), guest_bytes(entry(0, 0), kRosterUnitBytes));
  // The target's spare keeps its own content, so the copy covers thirty records and not the full
  // thirty-one.
  EXPECT_EQ(name(1, 30), "spare 1");
  EXPECT_EQ(call(CopyRoster, 0, 5), 0);
  EXPECT_EQ(call(CopyRoster, -1, 0), 0);
}

TEST_F(UnitRosters, GeneratedUnitsTakeTheirValuesFromTheGameMode) {
  // A generated unit gets class index 0, so the price of class 0 is the one that enters its second
  // roster value.
  plant8(unit_class_record(0) + kClassPrice, 74);
  // Strength is 0 in mode 1 and otherwise twelve times the low byte of the session value: 0x105
  // gives 5 x 12 = 60, and 10 gives 120. Readiness is 3 in modes 1 and 3, and that low byte in
  // modes 2 and 4, hence 5 and 10.
  struct Case {
    uint8_t mode;
    int32_t value6;
    uint8_t strength, readiness;
  } cases[] = {{1, 7, 0, 3}, {2, 0x105, 60, 5}, {3, 2, 24, 3}, {4, 10, 120, 10}};
  // Each generated unit takes the next free entry, so the index runs on through the cases, and the
  // number in the name is that index plus one.
  int32_t e = 0;
  for (const Case& c : cases) {
    plant8(kGameMode, c.mode);
    plant32(kSessionValue6, static_cast<uint32_t>(c.value6));
    ASSERT_EQ(call(GenerateRosterUnit, 2), 1);
    const uint32_t r = entry(2, e);
    EXPECT_EQ(name(2, e), "Recruit " + std::to_string(e + 1));
    EXPECT_EQ(ctx.read8(r + kUnitStrength), c.strength) << int(c.mode);
    EXPECT_EQ(ctx.read8(r + kUnitSecondStrength), c.strength) << int(c.mode);
    EXPECT_EQ(ctx.read8(r + kUnitReadiness), c.readiness) << int(c.mode);
    EXPECT_EQ(ctx.read8(r + kUnitTypeIndex), 2);
    EXPECT_EQ(ctx.read8(r + kUnitOwner), 2);
    EXPECT_EQ(ctx.read8(r + kUnitRosterMark), 1);
    EXPECT_EQ(ctx.read8(r + kUnitRosterValue2), 12);  // (74 + 50) / 10
    EXPECT_EQ(ctx.read8(r + kUnitRosterValue), 4);    // 4.9 truncated
    EXPECT_EQ(panel_values->last().arg(1), r);
    ++e;
  }
  EXPECT_EQ(random_calls.back(), (std::pair<int32_t, int32_t>{1, 6}));
  // 200 x 12 as a signed byte: -56 x 12 = -672, low byte 0x60.
  plant8(kGameMode, 2);
  plant32(kSessionValue6, 200);
  ASSERT_EQ(call(GenerateRosterUnit, 2), 1);
  EXPECT_EQ(ctx.read8(entry(2, 4) + kUnitStrength), 0x60);
}

TEST_F(UnitRosters, AGeneratedUnitClearsTheStateOfTheFreeEntry) {
  // The 0xee pattern separates bytes that generation writes from those it leaves alone. A zeroed
  // record would hide the difference.
  guest_fill(ctx, entry(0, 0), 0xee, kUnitRecordSize);
  // 0xee in the in-use byte would make the entry count as taken, so it is set free by hand.
  plant8(entry(0, 0) + kUnitInUse, 0);
  plant8(kGameMode, 1);
  ASSERT_EQ(call(GenerateRosterUnit, 0), 1);
  const uint32_t r = entry(0, 0);
  for (uint32_t at = 26; at <= 31; ++at) EXPECT_EQ(ctx.read8(r + at), 0) << at;
  for (uint32_t at = 33; at <= 53; ++at) EXPECT_EQ(ctx.read8(r + at), 0) << at;
  for (uint32_t at : {56u, kUnitClassIndex}) EXPECT_EQ(ctx.read8(r + at), 0) << at;
  EXPECT_EQ(ctx.read8(r + 32), 0xee);  // not part of the new values
  EXPECT_EQ(ctx.read8(r + kUnitCellX), 0xee);
}

TEST_F(UnitRosters, GenerationRefusesSilently) {
  plant8(kGameMode, 5);
  EXPECT_EQ(call(GenerateRosterUnit, 0), 0);
  EXPECT_FALSE(used(0, 0));
  // The mode is checked before the draw, so a refused call does not advance the random sequence.
  EXPECT_TRUE(random_calls.empty());
  plant8(kGameMode, 1);
  fill_roster(0, 30);
  EXPECT_EQ(call(GenerateRosterUnit, 0), 0);
  EXPECT_EQ(call(GenerateRosterUnit, -1), 0);
  EXPECT_EQ(panel_values->count(), 0u);
  // A long format is cut to the name field.
  plant_cstr(kRosterNameFormat, "A very long recruit name %d");
  // The full text would be "A very long recruit name 1"; 20 characters of it fit in front of the
  // terminating zero. The moves-left check below shows that the cut part did not reach that field.
  ASSERT_EQ(call(GenerateRosterUnit, 1), 1);
  EXPECT_EQ(name(1, 0), "A very long recruit ");
  EXPECT_EQ(ctx.read8(entry(1, 0) + kUnitMovesLeft), 0);
}

TEST_F(UnitRosters, TheStartingRoster) {
  plant8(kGameMode, 1);
  // Argument 2 reports success without adding a unit; 0 and 1, used below, do build the roster.
  EXPECT_EQ(call(BuildStartingRoster, 2), 1);
  EXPECT_EQ(call(CountRosterUnits, 0), 0);

  std::vector<int32_t> banks;
  plant32(kCurrentTextBank, 1);
  stand_in(SelectTextBank, [&](GuestContext& c, int32_t bank) {
    banks.push_back(bank);
    c.write32(kCurrentTextBank, static_cast<uint32_t>(bank));
    return 1;
  });
  plant_cstr(kOtherText + 60 * 32, "Mara");
  plant_cstr(kOtherText + 61 * 32, "Ivo");
  plant_cstr(kOtherText + 62 * 32, "Lenka");
  stand_in(GetBankText, [](GuestContext&, int32_t n) { return kOtherText + 32 * static_cast<uint32_t>(n); });
  EXPECT_EQ(call(BuildStartingRoster, 1), 1);
  EXPECT_EQ(names(0, 4), (std::vector<std::string>{"Mara", "Ivo", "Lenka", "-"}));
  EXPECT_EQ(banks, (std::vector<int32_t>{3, 1}));
  // Each row gives an entry, a byte offset in its record and the expected value. Units 1 and 2
  // share strength 12 but differ in second strength, 0 against 12, so the two fields cannot be
  // derived from one another.
  struct Byte {
    int32_t e;
    uint32_t at;
    uint8_t value;
  } bytes[] = {{0, kUnitStrength, 17}, {0, kUnitSecondStrength, 0}, {0, 27, 1}, {0, 31, 2}, {0, kUnitTypeIndex, 23},
               {0, kUnitRosterMark, 2}, {0, kUnitRosterValue, 10}, {1, kUnitStrength, 12}, {1, kUnitSecondStrength, 0},
               {1, 30, 2}, {1, 48, 1}, {1, kUnitRosterValue, 3}, {1, kUnitRosterMark, 1}, {1, kUnitTypeIndex, 0},
               {2, kUnitStrength, 12}, {2, kUnitSecondStrength, 12}, {2, 28, 1}, {2, kUnitRosterValue, 4}};
  for (const Byte& b : bytes) EXPECT_EQ(ctx.read8(entry(0, b.e) + b.at), b.value) << b.e << " +" << b.at;

  // No bank was current: none is made current again.
  ClearAllRosters(ctx);
  banks.clear();
  plant32(kCurrentTextBank, 0xffffffffu);
  EXPECT_EQ(call(BuildStartingRoster, 0), 1);
  EXPECT_EQ(banks, (std::vector<int32_t>{3}));

  // A roster without room for the three fails.
  ClearAllRosters(ctx);
  // 28 units leave two free entries for three newcomers.
  fill_roster(0, 28);
  EXPECT_EQ(call(BuildStartingRoster, 1), 0);

  // A name text longer than the field is cut there, short of the fields
  // behind the name.
  ClearAllRosters(ctx);
  // 28 letters still fit the 32-byte spacing of the planted texts, so the next text is not
  // overwritten, yet they are too long for the unit's name field.
  plant_cstr(kOtherText + 60 * 32, std::string(28, 'N'));
  EXPECT_EQ(call(BuildStartingRoster, 1), 1);
  EXPECT_EQ(name(0, 0), std::string(kUnitNameSize - 1, 'N'));
  EXPECT_NE(ctx.read8(entry(0, 0) + kUnitName + kUnitNameSize), 'N');
}

TEST_F(UnitRosters, AddedUnitsMayDrawANewRosterValue) {
  put_unit(4, 2, 2, 1);
  plant8(unit(4) + kUnitRosterValue, 9);
  // In these cases a new value is drawn only when kSessionOption2 is set and either two slots have
  // state 1 or the mode is 2. A draw shows as 4, and a kept value as the 9 planted above.
  struct Case {
    uint8_t slot_count;
    std::vector<int32_t> states;
    uint8_t mode;
    int32_t option2;
    uint8_t value;
  } cases[] = {
      {4, {1, 1, 0, 0}, 3, 1, 4}, {4, {1, 0, 0, 0}, 2, 1, 4}, {4, {1, 0, 0, 0}, 3, 1, 9},
      {4, {1, 1, 1, 0}, 2, 0, 9}, {1, {1}, 1, 1, 9},
  };
  int32_t e = 0;
  for (const Case& c : cases) {
    set_slots(c.slot_count, c.states);
    plant8(kGameMode, c.mode);
    plant32(kSessionOption2, static_cast<uint32_t>(c.option2));
    ASSERT_EQ(call(AddUnitToRoster, 0, unit(4)), 1);
    EXPECT_EQ(ctx.read8(entry(0, e) + kUnitRosterValue), c.value) << e;
    // Once the roster value is put back to 9, the whole record has to match the source, so adding
    // changes no other byte. The unit even keeps owner 1 in roster 0.
    ctx.write8(entry(0, e) + kUnitRosterValue, 9);
    EXPECT_EQ(guest_bytes(entry(0, e), kUnitRecordSize), guest_bytes(unit(4), kUnitRecordSize));
    ++e;
  }
}

TEST_F(UnitRosters, DeployingAndTakingBackAreInverses) {
  // The arrival order places a copy of the entry in the first free slot.
  auto& arrival = fake(IssueUnitArrival.address).returns(1).does([](GuestContext& c) {
    const uint32_t x = c.arg(1), y = c.arg(2), record = c.arg(3);
    guest_copy(c, kBuffer, record, kUnitRecordSize);
    PlaceUnit(c, kBuffer, map_cell_address(c, static_cast<int32_t>(x), static_cast<int32_t>(y)), -1);
  });
  auto& removal = fake(IssueRemoveOrder.address).does([](GuestContext& c) {
    c.eax = static_cast<uint32_t>(RemoveUnit(c, c.arg(1), c.arg(2)));
  });
  plant8(kCurrentPlayer, 2);
  fill_roster(2, 3);
  // The mark is what allows the way back: a map unit without it is not taken into a roster.
  // Strength 77 sets this entry apart from its neighbours, which have 10.
  plant8(entry(2, 1) + kUnitRosterMark, 1);
  plant8(entry(2, 1) + kUnitStrength, 77);
  // The copy has to be taken before deployment, because afterwards entry 1 holds R2.2.
  const std::string deployed = guest_bytes(entry(2, 1), kUnitRecordSize);

  EXPECT_EQ(call(DeployRosterEntry, 2, 1, 5, 4, 3u), 1);
  EXPECT_EQ(arrival.last().arg(3), entry(2, 1));
  EXPECT_EQ(arrival.last().arg(4), 3u);
  EXPECT_EQ(occupant(5, 4), 0);
  EXPECT_EQ(guest_text(unit(0) + kUnitName), "R2.1");
  EXPECT_EQ(field(0, kUnitStrength), 77);
  // The panel values are computed for the record on the map, not for the roster entry it came
  // from.
  EXPECT_EQ(panel_values->last().arg(1), unit(0));
  EXPECT_EQ(visibility->last().arg(1), 2u);
  EXPECT_EQ(names(2, 3), (std::vector<std::string>{"R2.0", "R2.2", "-"}));

  // Back again: the map record, with the mission's changes, into the roster.
  plant8(unit(0) + kUnitSecondStrength, 5);
  EXPECT_EQ(call(ReturnUnitToRoster, 2, 5, 4), 1);
  EXPECT_EQ(removal.last().arg(1), 5u);
  EXPECT_EQ(removal.last().arg(2), 4u);
  EXPECT_EQ(occupant(5, 4), kNoUnit);
  EXPECT_EQ(field(0, kUnitInUse), 0);
  // The unit returns behind the two that stayed, in entry 2, and not in entry 1 where it was
  // before.
  EXPECT_EQ(name(2, 2), "R2.1");
  EXPECT_EQ(ctx.read8(entry(2, 2) + kUnitSecondStrength), 5);
  // The mission's change has been checked, so it is undone here to let the rest of the record be
  // compared with the copy.
  ctx.write8(entry(2, 2) + kUnitSecondStrength, 0);
  // Equal to the deployed entry but for what placement wrote into it.
  for (uint32_t at : {kUnitId, kUnitCellX, kUnitCellY, kUnitTurnStartX, kUnitTurnStartY})
    ctx.write8(entry(2, 2) + at, static_cast<uint8_t>(deployed[at]));
  EXPECT_EQ(guest_bytes(entry(2, 2), kUnitRecordSize), deployed);
}

TEST_F(UnitRosters, FailuresOfDeploymentAndReturn) {
  auto& arrival = fake(IssueUnitArrival.address).returns(0);
  auto& removal = fake(IssueRemoveOrder.address).returns(1);
  fill_roster(0, 2);
  EXPECT_EQ(call(DeployRosterEntry, 0, 0, 1, 1, 0u), 0);
  EXPECT_EQ(call(CountRosterUnits, 0), 2);
  EXPECT_EQ(call(DeployRosterEntry, 0, 31, 1, 1, 0u), 0);
  EXPECT_EQ(call(DeployRosterEntry, 5, 0, 1, 1, 0u), 0);
  // Just the first call got as far as an order; entry 31 and roster 5 were refused before one was
  // issued.
  EXPECT_EQ(arrival.count(), 1u);
  // An arrival that left nothing on the cell: the entry stays.
  arrival.returns(1);
  // The arrival's return value is not enough: the entry is given up only if a unit is then found
  // on the cell.
  EXPECT_EQ(call(DeployRosterEntry, 0, 0, 1, 1, 0u), 0);
  EXPECT_EQ(call(CountRosterUnits, 0), 2);
  EXPECT_EQ(panel_values->count(), 0u);

  // A unit without a roster mark stays on the map, and so does one whose
  // roster is full.
  put_unit(3, 2, 2, 0);
  // Success here means that there was a unit to deal with, not that it moved; the unchanged count
  // shows the difference.
  EXPECT_EQ(call(ReturnUnitToRoster, 0, 2, 2), 1);
  EXPECT_EQ(call(CountRosterUnits, 0), 2);
  plant8(unit(3) + kUnitRosterMark, 1);
  fill_roster(0, 30);
  EXPECT_EQ(call(ReturnUnitToRoster, 0, 2, 2), 1);
  EXPECT_EQ(removal.count(), 0u);
  EXPECT_EQ(field(3, kUnitInUse), 1);
  // Nothing to take back.
  EXPECT_EQ(call(ReturnUnitToRoster, 0, 3, 3), 0);
  EXPECT_EQ(call(ReturnUnitToRoster, 0, 12, 0), 0);
  EXPECT_EQ(call(ReturnUnitToRoster, 7, 2, 2), 0);
  // A failed removal order: the unit is already in the roster.
  ClearAllRosters(ctx);
  // The order of steps matters here: the record is copied into the roster first and the removal
  // order follows, so this failure comes too late to keep the roster empty.
  removal.returns(0);
  EXPECT_EQ(call(ReturnUnitToRoster, 0, 2, 2), 0);
  EXPECT_EQ(call(CountRosterUnits, 0), 1);
}

TEST_F(UnitRosters, GatheringTakesThePlayersRosterUnitsInRowOrder) {
  fake(IssueRemoveOrder.address).does([](GuestContext& c) {
    c.eax = static_cast<uint32_t>(RemoveUnit(c, c.arg(1), c.arg(2)));
  });
  // The ids run against the map order on purpose. Row 0 is read from left to right, giving U3 at
  // column 4 and U1 at column 9, and then row 3 gives U2. Unit 2 also shows that a mark of 2
  // counts like 1.
  struct Unit {
    uint32_t id;
    int32_t x, y;
    uint8_t owner, mark;
  } units[] = {{1, 9, 0, 0, 1}, {2, 1, 3, 0, 2}, {3, 4, 0, 0, 1}, {4, 5, 1, 1, 1}, {5, 7, 2, 0, 0}};
  for (const Unit& u : units) {
    put_unit(u.id, u.x, u.y, u.owner);
    plant8(unit(u.id) + kUnitRosterMark, u.mark);
    plant_cstr(unit(u.id) + kUnitName, "U" + std::to_string(u.id));
  }
  EXPECT_EQ(call(GatherRosterUnits, 0), 1);
  EXPECT_EQ(names(0, 4), (std::vector<std::string>{"U3", "U1", "U2", "-"}));
  EXPECT_EQ(field(4, kUnitInUse), 1);  // another player's
  EXPECT_EQ(field(5, kUnitInUse), 1);  // no roster mark
  EXPECT_EQ(panel_values->count(), 4u);  // every unit of the player, marked or not
  EXPECT_EQ(call(CountRosterUnits, 1), 0);
}

TEST_F(UnitRosters, TheUnitDefinitionsScript) {
  std::vector<std::string> paths;
  stand_in(BuildDataPath, [&](GuestContext& c, uint32_t dir, uint32_t file) -> uint32_t {
    paths.push_back(std::to_string(dir) + "/" + recomp::read_guest_bytes_until_nul(c, file, 100));
    return kThirdText;
  });
  int32_t script_block = -1;
  int32_t load_result = 1;
  // A real block is allocated so that one left behind shows up in blocks_in_use. The result
  // variable is captured by reference, which lets the test switch to a failing load later.
  stand_in(LoadScriptFile, [&](GuestContext& c, uint32_t block_out, uint32_t path) -> int32_t {
    EXPECT_EQ(path, kThirdText);
    if (load_result == 0) return 0;
    AllocMemBlock(c, block_out, 64, kText);
    script_block = c.read_i32(block_out);
    return 1;
  });
  auto& run = fake(RunScript.address).returns(1);
  plant_cstr(kUnitDefinitionsFile, "units.scr");
  const int before = blocks_in_use();
  EXPECT_EQ(call(LoadUnitDefinitions, kUnitDefinitionsFile), 1);
  EXPECT_EQ(paths, (std::vector<std::string>{"5/units.scr"}));
  EXPECT_EQ(run.last().arg(1), static_cast<uint32_t>(script_block));
  EXPECT_EQ(blocks_in_use(), before);

  run.returns(0);
  EXPECT_EQ(call(LoadUnitDefinitions, kUnitDefinitionsFile), 0);
  EXPECT_EQ(blocks_in_use(), before);  // the script's block is not kept
  load_result = 0;
  EXPECT_EQ(call(LoadUnitDefinitions, kUnitDefinitionsFile), 0);
  // The two runs are those of the first two calls; after a failed load no script is run.
  EXPECT_EQ(run.count(), 2u);
}

TEST_F(UnitRosters, TheSavedRosterAreaIsRoster0AndMostOfRoster1) {
  for (int32_t p = 0; p < kRosterCount; ++p) {
    fill_roster(p, 30);
    put_entry(p, 30, "spare " + std::to_string(p));
  }
  // The 5460 bytes are 60 records of 91: the 31 of roster 0, spare included, and entries 0 to 28
  // of roster 1.
  const std::string area = guest_bytes(kRosterBlock, kRosterSaveBytes);
  uint32_t file = open_file("save.dat");
  EXPECT_EQ(call(SaveRosters, file), 1);
  CloseFileHandle(ctx, file);
  // The file holds the area byte for byte, with nothing before or after it.
  EXPECT_EQ(read_file("save.dat"), area);

  // The pattern makes three outcomes visible after loading: restored records match the saved area,
  // cleared ones are zero, and untouched ones still read 0x5a.
  guest_fill(ctx, kRosterBlock, 0x5a, kRosterBlockBytes);
  file = open_file("save.dat");
  EXPECT_EQ(call(LoadRosters, file), 1);
  CloseFileHandle(ctx, file);
  EXPECT_EQ(guest_bytes(kRosterBlock, kRosterSaveBytes), area);
  EXPECT_EQ(name(0, 30), "spare 0");
  EXPECT_EQ(call(CountRosterUnits, 0), 30);
  EXPECT_EQ(call(CountRosterUnits, 1), 29);  // entry 29 of roster 1 is not saved
  EXPECT_EQ(guest_bytes(entry(1, 29), kUnitRecordSize), std::string(kUnitRecordSize, '\0'));
  for (int32_t p = 2; p < kRosterCount; ++p) {
    EXPECT_EQ(guest_bytes(entry(p, 0), kRosterUnitBytes), std::string(kRosterUnitBytes, '\0')) << p;
    EXPECT_EQ(ctx.read8(entry(p, 30)), 0x5a);  // the spares are not cleared
  }
  EXPECT_EQ(ctx.read8(entry(1, 30)), 0x5a);

  // With both file calls made to fail, the handle 5 used below does not have to belong to an open
  // file.
  fake(FileWrite.address).returns(0);
  fake(FileRead.address).returns(0);
  EXPECT_EQ(call(SaveRosters, 5u), 0);
  EXPECT_EQ(call(LoadRosters, 5u), 0);
  EXPECT_EQ(call(CountRosterUnits, 0), 0);  // cleared before the failed read
}

}  // namespace
}  // namespace game::exe::test
