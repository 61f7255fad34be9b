// The unit page: opening and refreshing, the texts of the chosen class or
// order record, when the accept, advance, stepping and name controls are
// open, and the preview model.
#include "prep_unit_page_fixture.h"

namespace game::exe::test {
namespace {

// The tests plant a unit, a choice and a balance in guest memory, call one page function and read
// the outcome from window states, text bank entries and the call log. Opening the page leads on to
// the refresh of the current choice, and that refresh decides whether the accept control is open.
// The constructor sets up a case close to the limits: the scout costs 100 and asks for 5 where the
// unit has 3, so a test can move balance or training across its limit by one.
class UnitClassPage : public UnitPageTest {
 protected:
  UnitClassPage() {
    add_class(0, "RECRUIT", 1, 0);
    add_class(3, "SCOUT", 1, 100, {5, 0, 0, 0});
    set32(kPrepClassChoice, 3);
    set_attributes({3, 0, 0, 0, 0, 0});  // two points short of the scout
  }
  bool accept_open() { return window_open(0); }
};

TEST_F(UnitClassPage, OpeningBuildsThePageAndKeepsCopies) {
  // In game mode 1 the two bytes of the entry key are taken from the mission list key, here 2 and
  // 4.
  mode = 1;
  plant8(kPrepMissionListKey, 2);
  plant8(kPrepMissionListKey + 1, 4);
  ASSERT_EQ(call(OpenUnitClassPage, 1), 1);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawUnitClassPanel.address);
  EXPECT_EQ(get32(kPrepPage), 2);
  EXPECT_EQ(get32(kScriptEventVars), 2);
  EXPECT_EQ(ctx.read8(kPrepClassEntryKey), 2);
  EXPECT_EQ(ctx.read8(kPrepClassEntryKey + 1), 4);
  EXPECT_EQ(bank[110], "ANNA");
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepSavedRosterUnit), "ANNA");
  EXPECT_TRUE(called("backup"));
  EXPECT_TRUE(called("create model"));
  EXPECT_EQ(get32(kPrepModelShown), 1);
  // The unit copy has one byte for the instance, so a number such as 0x1a5 leaves 0xa5 there. The
  // full number is kept in kPrepModelInstance.
  EXPECT_EQ(ctx.read8(kPrepModelUnit + 75), 0xa5);  // the instance's low byte
  EXPECT_EQ(bank[120], "SCOUT");
  EXPECT_EQ(bank[122], "100");
  EXPECT_EQ(calls.back(), "press");

  // Other game modes list the levels up to the start slot's value.
  mode = 2;
  // The first opening left this flag at 1, and with it CreateUnitPreviewModel makes no further
  // model.
  set32(kPrepModelShown, 0);
  call(OpenUnitClassPage, 1);
  EXPECT_EQ(ctx.read8(kPrepClassEntryKey), 0);
  EXPECT_EQ(ctx.read8(kPrepClassEntryKey + 1), 7);
}

// The page number is already 2 when the script fails, so it does not prove that the page opened;
// the result 0 does. The saved unit must stay untouched, because undo restores from it.
TEST_F(UnitClassPage, AFailedScriptStopsBeforeAnyCopy) {
  script_ok = 0;
  EXPECT_EQ(call(OpenUnitClassPage, 1), 0);
  EXPECT_EQ(get32(kPrepPage), 2);
  EXPECT_FALSE(called("backup"));
  EXPECT_FALSE(called("create model"));
  EXPECT_NE(recomp::read_guest_cstr(ctx, kPrepSavedRosterUnit), "ANNA");
}

// Argument 0 refreshes without running the script again. The name field is therefore built by a
// call of its own, as window 3 with text 110, and the backup is still taken.
TEST_F(UnitClassPage, RefreshRebuildsTheNameFieldAndKeepsTheModel) {
  set32(kPrepModelShown, 1);
  plant8(unit() + kUnitRosterMark, 2);
  ASSERT_EQ(call(OpenUnitClassPage, 0), 1);
  EXPECT_FALSE(called("script"));
  EXPECT_TRUE(called("name field 3 110 145,95"));
  EXPECT_FALSE(window_open(3));  // a starting unit keeps its name
  EXPECT_FALSE(called("create model"));
  EXPECT_EQ(get32(kPrepModelShown), 1);
  EXPECT_EQ(bank[120], "SCOUT");
  EXPECT_TRUE(called("backup"));
}

// Previous needs an entry above 0, next an entry below the last one. With 3 units, entry 2 has no
// next; a lone unit has neither.
TEST_F(UnitClassPage, SteppingControlsFollowTheRosterEntry) {
  struct Case {
    int32_t entry, units;
    bool previous, next;
  };
  for (const Case& c : {Case{0, 1, false, false}, Case{0, 3, false, true}, Case{2, 3, true, false},
                        Case{1, 3, true, true}}) {
    set32(kPrepRosterIndex, c.entry);
    roster_units = c.units;
    call(UpdateUnitPageControls);
    EXPECT_EQ(window_open(20), c.previous) << c.entry << " of " << c.units;
    EXPECT_EQ(window_open(21), c.next) << c.entry << " of " << c.units;
  }
}

// Training must be below 120 and the counter above 0. The number of advances allowed grows with
// strength: 39 permits none, 70 permits a second but not a third, and 100 permits a third.
TEST_F(UnitClassPage, AdvanceControlClosesAtItsLimits) {
  struct Case {
    uint8_t strength, training, advances, counter;
    bool open;
  };
  for (const Case& c : {Case{70, 119, 1, 1, true}, Case{70, 120, 1, 1, false}, Case{70, 60, 2, 1, false},
                        Case{39, 0, 0, 1, false}, Case{100, 0, 2, 1, true}, Case{70, 60, 0, 0, false}}) {
    plant8(unit() + kUnitStrength, c.strength);
    plant8(unit() + kUnitSecondStrength, c.training);
    plant8(unit() + prep::kUnitAdvanceCount, c.advances);
    counter = c.counter;
    set32(kPrepModelShown, 1);
    call(UpdateUnitPageControls);
    EXPECT_EQ(window_open(5), c.open) << int{c.strength} << " " << int{c.training} << " " << int{c.advances} << " "
                                      << int{c.counter};
  }
  EXPECT_EQ(bank[109], "0");
  EXPECT_EQ(bank[107], "1000");
}

// Both limits are inclusive. A point costs 12 training points, so 24 / 12 = 2 covers the gap from
// 3 to 5, while 23 / 12 = 1 does not. Class 0 is free and asks for nothing, yet stays closed, so
// money and points are not the only conditions.
TEST_F(UnitClassPage, ClassAvailability) {
  struct Case {
    int32_t choice, balance;
    uint8_t training;
    bool available;
  };
  // The scout costs 100 and needs two points: 24 training points.
  for (const Case& c : {Case{3, 100, 24, true}, Case{3, 99, 24, false}, Case{3, 100, 23, false},
                        Case{0, 10000, 200, false}}) {
    set32(kPrepClassChoice, c.choice);
    balance = c.balance;
    plant8(unit() + kUnitSecondStrength, c.training);
    calls.clear();
    EXPECT_EQ(call(RefreshUnitClassChoice), 1);
    EXPECT_EQ(accept_open(), c.available) << c.choice << " " << c.balance << " " << int{c.training};
    EXPECT_TRUE(called(c.available ? "colours 8 1 3" : "colours 8 6 7"));
    // The undo window is closed by the refresh just in the case where the choice can be taken.
    EXPECT_EQ(called("close 18"), c.available);
    EXPECT_EQ(calls.back(), "redraw");
  }
}

TEST_F(UnitClassPage, ClassTextsAndItems) {
  const uint32_t r = unit_class_record(3);
  plant8(r + 46, 4);
  plant8(r + 47, 9);
  plant8(r + 48, 2);
  // 255 in this byte means no value and is shown as dashes; 254, tried below, is still an ordinary
  // number.
  plant8(r + 49, 255);
  plant8(r + 60, 12);
  call(RefreshUnitClassChoice);
  EXPECT_EQ(bank[124], "4/9");
  EXPECT_EQ(bank[126], "+2");
  EXPECT_EQ(bank[128], "--");
  EXPECT_EQ(bank[130], "12");
  for (int32_t item : {8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}) EXPECT_TRUE(called("enable " + std::to_string(item)));
  EXPECT_FALSE(called("enable 10"));
  plant8(r + 49, 254);
  call(RefreshUnitClassChoice);
  EXPECT_EQ(bank[128], "254");
}

TEST_F(UnitClassPage, OrderRecordChoice) {
  set32(kPrepUnitPageMode, 2);
  // The third attribute is 0 and the record asks for 2, so it takes 2 * 12 = 24 training points.
  // Balance and training are both exactly enough.
  add_order(4, "CLIMB", 1, 50, {0, 0, 2});
  set32(kPrepOrderChoice, 4);
  balance = 50;
  plant8(unit() + kUnitSecondStrength, 24);
  // The old text proves that the refresh writes the balance itself and does not rely on an earlier
  // update of the controls.
  bank[107] = "stale";
  ASSERT_EQ(call(RefreshOrderRecordChoice), 1);
  EXPECT_EQ(bank[120], "CLIMB");
  EXPECT_EQ(bank[122], "50");
  EXPECT_EQ(bank[107], "50") << "the balance";
  EXPECT_TRUE(accept_open());
  EXPECT_TRUE(called("disable 11"));
  for (const char* item : {"enable 8", "enable 9", "enable 15"}) EXPECT_TRUE(called(item)) << item;
  EXPECT_FALSE(called("enable 11"));

  plant8(unit() + kUnitOrderFlags + 4, 1);  // held already
  call(RefreshOrderRecordChoice);
  EXPECT_FALSE(accept_open());
}

// Page mode 2 sends the opening to the order record refresh instead of the class refresh.
TEST_F(UnitClassPage, OpeningTheOrderListRefreshesIt) {
  set32(kPrepUnitPageMode, 2);
  stand_in(RefreshOrderRecordChoice, [this](GuestContext&) { return logged("refresh orders"); });
  ASSERT_EQ(call(OpenUnitClassPage, 0), 1);
  EXPECT_TRUE(called("refresh orders"));
}

TEST_F(UnitClassPage, OnlyAStartingUnitKeepsItsName) {
  for (const auto& [mark, open] : {std::pair{2, false}, std::pair{0, true}, std::pair{1, true}}) {
    plant8(unit() + kUnitRosterMark, static_cast<uint8_t>(mark));
    // The window's word is planted anew for each mark, so a result can't be left over from the
    // case before.
    plant32(window_word(3), 1);
    set32(kPrepModelShown, 1);
    call(UpdateUnitPageControls);
    EXPECT_EQ(window_open(3), open) << mark;
  }
}

TEST_F(UnitClassPage, PreviewModel) {
  // A unit without a model file shows none.
  has_model = false;
  // Having no model file counts as success: the result is 1 although nothing is shown. The result
  // 0 at the end stands for a model that is already there.
  EXPECT_EQ(call(CreateUnitPreviewModel, unit()), 1);
  EXPECT_EQ(get32(kPrepModelShown), 0);
  EXPECT_FALSE(called("create model"));
  // While one is shown no second is made.
  has_model = true;
  uint32_t last_word = 0;
  stand_in(CreateInstance, [&](GuestContext&, uint32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                               uint32_t last) {
    last_word = last;
    return logged("create model", 0x1a5);
  });
  plant_cstr(unit() + kUnitName, "ANNA");
  EXPECT_EQ(call(CreateUnitPreviewModel, unit()), 1);
  EXPECT_EQ(get32(kPrepModelInstance), 0x1a5);
  EXPECT_EQ(last_word, 1u);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepModelUnit + kUnitName), "ANNA") << "the model is of the unit's copy";
  calls.clear();
  EXPECT_EQ(call(CreateUnitPreviewModel, unit()), 0);
  EXPECT_FALSE(called("create model"));
}

}  // namespace
}  // namespace game::exe::test
