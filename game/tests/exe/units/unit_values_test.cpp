// Unit reach and value changes, group-tag routines, class and order-record
// values and the list searches through both tables.
#include <cmath>

#include "crt/crt.h"
#include "exe/common/shared_texts.h"
#include "exe/shell/memory_helpers.h"
#include "exe/display/options.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/units/unit_values.h"
#include "units/unit_world.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class UnitValuesTest : public UnitWorldTest {
 protected:
  UnitValuesTest() {
    // The routines turn floating-point results into integers through this slot, so it must hold a
    // working _ftol before a gain is stored. _ftol truncates: 110.5 becomes 110.
    plant32(kFtolSlot, recomp::crt_install_for_tests(ctx, kTestCrtBase).at("_ftol"));
    // The expected values below are worked out from these three numbers. Above strength 108 in
    // mode 1 an amount of 1 gives the first value, 2.5, and a larger amount is multiplied by the
    // factor, so 7 gives 3.5.
    plant_f32(kGainFirstValue, 2.5f);
    plant_f32(kGainFactor, 0.5f);
    plant_f32(kStrengthCap, 144.0f);
    stand_in(GetGameMode, [this](GuestContext&) { return game_mode; });
    stand_in(GetOptionWord6, [this](GuestContext&) { return option6; });
    u = add_unit(4, 1, 1, 6);
  }

  // Mode 2 leaves an amount unscaled, so a test that doesn't set the mode adds plain amounts.
  uint32_t game_mode = 2;
  int32_t option6 = 0;
  uint32_t u = 0;
};

// ---- reach and size ----

TEST_F(UnitValuesTest, ReachAndSizeComeFromTheTypesSizeClass) {
  // Reach is 800 + 80 * size and the scaled size is 160 * size, so size 3 gives 1040 and 480. Size
  // 255 checks that the byte is read unsigned: 800 + 20400 = 21200.
  for (auto [size, reach, scaled] : {std::tuple{0, 800, 0}, {1, 880, 160}, {3, 1040, 480}, {255, 21200, 40800}}) {
    plant8(unit_type_record(6) + kTypeSizeClass, static_cast<uint8_t>(size));
    EXPECT_EQ(call(GetUnitReach, u), reach);
    EXPECT_EQ(call(GetUnitSizeScaled, u), scaled);
  }
  // A zero unit address isn't dereferenced for a type; it has a fixed reach of its own.
  EXPECT_EQ(call(GetUnitReach, 0u), 2400);
}

// ---- the gain rule ----

TEST_F(UnitValuesTest, ScalesTheGainByModeOptionAndStrength) {
  // In mode 1, below strength 72, the low byte of the amount is multiplied by f - strength * f /
  // 72 in integer division. The option picks f: 0 gives 4, 1 gives 3, 2 gives 1, and the other
  // values tried give 2. Strength 71 with f = 4 gives 4 - 284 / 72 = 4 - 3 = 1, so the gain meets
  // the plain band from 72 to 108 without a jump.
  const struct Case {
    uint32_t mode;
    int32_t option;
    uint8_t strength;
    uint32_t amount;
    double expected;
  } cases[] = {
      {2, 0, 0, 7, 7.0},       {3, 0, 120, 7, 7.0},     {4, 2, 50, 300, 44.0},  // other modes: the amount
      {1, 0, 0, 7, 28.0},      {1, 0, 36, 7, 14.0},     {1, 0, 71, 7, 7.0},     // f = 4
      {1, 0, 72, 7, 7.0},      {1, 0, 108, 7, 7.0},                            // plain band
      {1, 0, 109, 1, 2.5},     {1, 0, 109, 7, 3.5},     {1, 0, 255, 2, 1.0},    // image constants
      {1, 1, 0, 5, 15.0},      {1, 1, 48, 5, 5.0},                             // f = 3: 3 - 144 / 72
      {1, 2, 0, 5, 5.0},       {1, 7, 0, 5, 10.0},      {1, -1, 10, 5, 10.0},   // f = 1, f = 2
      {1, 0, 20, 300, 132.0},  // amount 300 is 44; 4 - 80 / 72 = 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " option " << c.option << " strength "
                                    << int{c.strength} << " amount " << c.amount);
    game_mode = c.mode;
    option6 = c.option;
    plant8(u + kUnitStrength, c.strength);
    EXPECT_EQ(call(ScaleStrengthGain, u, c.amount), c.expected);
  }
}

TEST_F(UnitValuesTest, AddsTheGainToStrengthUpToTheCap) {
  // 134 + 9 = 143 is below the cap and is stored as it is, while 134 + 10 = 144 reaches it. An
  // amount counts by its low byte: 300 is 44, and 10 + 44 = 54.
  const struct Case {
    uint32_t mode;
    uint8_t strength;
    uint32_t amount;
    float cap;
    uint8_t expected;
  } cases[] = {
      {2, 100, 10, 144.0f, 110}, {2, 134, 9, 144.0f, 143},  {2, 134, 10, 144.0f, 144},
      {2, 140, 10, 144.0f, 144},  // the sum is not stored past the cap
      {2, 110, 10, 120.0f, 144},  // whatever the cap, reaching it stores 144
      {1, 109, 3, 144.0f, 110},   // 109 + 1.5 truncated
      {2, 10, 300, 144.0f, 54},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.strength} << " + " << c.amount);
    game_mode = c.mode;
    // Planted again for each row because one row lowers the cap to 120, which would otherwise stay
    // in force for the rows after it.
    plant_f32(kStrengthCap, c.cap);
    plant8(u + kUnitStrength, c.strength);
    EXPECT_EQ(call(AddStrengthGain, u, c.amount), 1);
    EXPECT_EQ(ctx.read8(u + kUnitStrength), c.expected);
  }
}

TEST_F(UnitValuesTest, TheSecondStrengthGrowsOnlyWhileStrengthStaysBelowTheCap) {
  // Two limits apply in turn. The first strength plus the gain must stay below the cap, or nothing
  // changes: 133 + 10 = 143 passes and 134 + 10 = 144 doesn't. Then the second strength takes the
  // gain up to 144.
  const struct Case {
    uint8_t strength, second;
    uint32_t amount;
    uint8_t expected;
  } cases[] = {
      {100, 20, 10, 30},   {133, 20, 10, 30},  // strength + gain below the cap
      {134, 20, 10, 20},   {140, 20, 10, 20},  // strength + gain reaches it: unchanged
      {10, 130, 14, 144},  {10, 129, 14, 143},  // the second strength itself is capped at 144
      {10, 0, 300, 44},
  };
  // With unscaled gains a row's result depends on the two limits alone.
  game_mode = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.strength} << "/" << int{c.second} << " + " << c.amount);
    plant8(u + kUnitStrength, c.strength);
    plant8(u + kUnitSecondStrength, c.second);
    EXPECT_EQ(call(AddSecondStrengthGain, u, c.amount), 1);
    EXPECT_EQ(ctx.read8(u + kUnitSecondStrength), c.expected);
    // The first strength is only tested against the cap here, never written.
    EXPECT_EQ(ctx.read8(u + kUnitStrength), c.strength);
  }
}

TEST_F(UnitValuesTest, TheGainRoutinesAskTheScaledGainThroughItsAddress) {
  // Mode 2 would turn an amount of 1 into a gain of 1, giving 21 and 11. Getting 23 and 13, from
  // 23.75 and 13.75 truncated, shows that both routines call ScaleStrengthGain and don't work the
  // gain out themselves.
  stand_in(ScaleStrengthGain, [](GuestContext&, uint32_t, uint32_t) { return 3.75; });
  plant8(u + kUnitStrength, 10);
  plant8(u + kUnitSecondStrength, 20);
  call(AddSecondStrengthGain, u, 1u);
  call(AddStrengthGain, u, 1u);
  EXPECT_EQ(ctx.read8(u + kUnitSecondStrength), 23);
  EXPECT_EQ(ctx.read8(u + kUnitStrength), 13);
}

// ---- the byte changes ----

TEST_F(UnitValuesTest, RaisesAndLowersValueBytesWithinTheirLimits) {
  struct Case {
    uint32_t routine;
    uint32_t offset;
    uint8_t before;
    uint32_t amount;
    uint8_t after;
  };
  constexpr uint32_t raise83 = RaiseUnitByte83.address;
  constexpr uint32_t lower = LowerUnitReadiness.address;
  // Amounts count by their low byte, so 300 acts as 44: 10 + 44 = 54 and 50 - 44 = 6. Results are
  // held within the byte: 250 + 10 gives 255 and not a wrapped 4, and 3 - 5 gives 0 and not 254.
  const Case cases[] = {
      {raise83, kUnitCounter83, 10, 5, 15},   {raise83, kUnitCounter83, 250, 5, 255},
      {raise83, kUnitCounter83, 250, 10, 255}, {raise83, kUnitCounter83, 10, 300, 54},
      {lower, kUnitReadiness, 10, 4, 6},       {lower, kUnitReadiness, 5, 5, 0},
      {lower, kUnitReadiness, 3, 5, 0},        {lower, kUnitReadiness, 50, 300, 6},
      {lower, kUnitReadiness, 40, 300, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ": " << int{c.before} << " by " << c.amount);
    plant8(u + c.offset, c.before);
    // A bare address carries no type, so the calling convention and signature are spelled out
    // here. A routine added to the table must have this same signature.
    EXPECT_EQ((call<recomp::Cdecl, int32_t(uint32_t, uint32_t)>(c.routine, u, c.amount)), 1);
    EXPECT_EQ(ctx.read8(u + c.offset), c.after);
  }
}

TEST_F(UnitValuesTest, RaisesTheCountUpToTheUnitsMaximum) {
  std::vector<uint32_t> asked;
  stand_in(GetTypeValuePlusStrength, [&](GuestContext&, uint32_t unit) {
    asked.push_back(unit);
    return 0x310u;  // the low byte is the maximum: 16
  });
  // 5 + 11 = 16 just reaches the maximum and 5 + 12 = 17 is cut to it; 300 adds 44 and is cut as
  // well. The last row starts above the maximum, so raising the count by 1 lowers it from 20 to
  // 16.
  for (auto [before, amount, after] : {std::tuple{5, 3u, 8}, {5, 10u, 15}, {5, 11u, 16}, {5, 12u, 16}, {5, 300u, 16},
                                       {20, 1u, 16}}) {
    SCOPED_TRACE(testing::Message() << before << " + " << amount);
    asked.clear();
    plant8(u + kUnitInUse, static_cast<uint8_t>(before));
    EXPECT_EQ(call(RaiseUnitCount, u, amount), 1);
    EXPECT_EQ(ctx.read8(u + kUnitInUse), after);
    // The list is cleared for each row, so its front is the unit this call asked about.
    EXPECT_EQ(asked.front(), u);
  }
}

TEST_F(UnitValuesTest, AdvancesToTheClassesNextClass) {
  // Class 3 leads to class 7, which names itself. A class that points to itself ends the chain:
  // advancing again still answers 1 and changes nothing.
  plant8(unit_class_record(3) + kClassAdvanceTo, 7);
  plant8(unit_class_record(7) + kClassAdvanceTo, 7);
  plant8(u + kUnitClassIndex, 3);
  EXPECT_EQ(call(AdvanceUnitClass, u), 1);
  EXPECT_EQ(ctx.read8(u + kUnitClassIndex), 7);
  EXPECT_EQ(call(AdvanceUnitClass, u), 1);
  EXPECT_EQ(ctx.read8(u + kUnitClassIndex), 7);
}

// ---- group tags ----

class UnitTaggedTest : public UnitValuesTest {
 protected:
  UnitTaggedTest() {
    // Ids 0 and 199 are the first and last records of the table, so a scan that starts late or
    // stops early gives a wrong count. Unit 2 carries another tag. The four kind bytes differ, so
    // a mixed-up copy shows.
    for (uint32_t id : {0u, 1u, 2u, 3u, 199u}) {
      const uint32_t t = add_unit(id, 0, 0);
      plant8(t + kUnitGroupTag, id == 2 ? 6 : 5);
      plant_bytes(t + kUnitKind, {0x11, 0x12, 0x13, 0x14});
    }
    plant8(unit(1) + kUnitInUse, 0);  // tagged but not in use
  }
  std::vector<uint32_t> tagged() { return {unit(0), unit(3), unit(199)}; }
  std::vector<uint32_t> others() { return {unit(1), unit(2), unit(4)}; }
  // The live pair followed by the saved pair, in the order the constructor plants them.
  std::vector<uint8_t> kinds(uint32_t t) {
    return {ctx.read8(t + kUnitKind), ctx.read8(t + kUnitKindValue), ctx.read8(t + kUnitSavedKind),
            ctx.read8(t + kUnitSavedKindValue)};
  }
};

TEST_F(UnitTaggedTest, CountsTheTaggedUnitsInUse) {
  // Units 0, 3 and 199 match. Unit 1 has the tag but isn't in use, and unit 2 has tag 6.
  EXPECT_EQ(call(CountTaggedUnits, 5u), 3);
  EXPECT_EQ(call(CountTaggedUnits, 0x105u), 3);  // the tag's low byte
  EXPECT_EQ(call(CountTaggedUnits, 6u), 1);
  EXPECT_EQ(call(CountTaggedUnits, 7u), 0);
}

TEST_F(UnitTaggedTest, RestoresTheStoredPair) {
  // The saved pair is copied over the live pair and stays in place, so a second restore would give
  // the same bytes. The tag 0x305 selects by its low byte, 5.
  call(RestoreTaggedUnitKinds, 0x305u);
  for (uint32_t t : tagged()) EXPECT_EQ(kinds(t), (std::vector<uint8_t>{0x13, 0x14, 0x13, 0x14}));
  EXPECT_EQ(kinds(unit(1)), (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x14}));
  EXPECT_EQ(kinds(unit(2)), (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x14}));
}

TEST_F(UnitTaggedTest, SetsTheBehaviourBytesAsTheGameDoes) {
  // The arguments are wider than a byte and differ from one another, so the bytes found afterwards
  // show which argument landed where and that the low byte was stored, as in 0x1A1 giving 0xA1.
  call(SetTaggedUnitBehaviour, 5u, 0x1A1u, 0xB2u, 0x1C3u, 0x1D4u);
  // b is never read and d lands in both second bytes.
  for (uint32_t t : tagged()) EXPECT_EQ(kinds(t), (std::vector<uint8_t>{0xA1, 0xD4, 0xC3, 0xD4}));
  EXPECT_EQ(kinds(unit(1)), (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x14}));
  EXPECT_EQ(kinds(unit(2)), (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x14}));
}

TEST_F(UnitTaggedTest, WithoutATableThereAreNoUnits) {
  plant32(kUnitTableBase, 0);
  EXPECT_EQ(call(CountTaggedUnits, 0u), 0);
  call(RestoreTaggedUnitKinds, 0u);
}

// ---- class and order-record values ----

TEST_F(UnitValuesTest, ClassValuesRaiseFourBytes) {
  const uint32_t cls = unit_class_record(9);
  // The first class value belongs to +27 and the last to +26, so the record's order isn't the
  // unit's. With the unit bytes below, +26 lacks 9 - 4 = 5, +27 lacks 3, +28 lacks 2 and +29 lacks
  // 1, 11 in all.
  plant_bytes(cls + kClassValues, {5, 8, 1, 9});  // for +27, +28, +29, +26
  plant_bytes(u + 26, {4, 2, 6, 0, 0, 0});

  EXPECT_EQ(call(GetClassValues, 9u, u, 0u), 3 + 2 + 1 + 5);
  EXPECT_EQ(ctx.read8(u + 27), 2);  // counting only
  EXPECT_EQ(call(GetClassValues, 9u, u, 1u), 11);
  std::vector<uint8_t> bytes(6);
  recomp::copy_from_guest(ctx, bytes.data(), u + 26, 6);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 5, 8, 1, 0, 0}));
  // The bytes already stand at the class values, so there is nothing left to raise and the sum is
  // 0.
  EXPECT_EQ(call(GetClassValues, 9u, u, 1u), 0);

  plant_bytes(u + 26, {200, 200, 200, 200});
  EXPECT_EQ(call(GetClassValues, 9u, u, 1u), 0);
  EXPECT_EQ(ctx.read8(u + 27), 200);  // never lowered
}

TEST_F(UnitValuesTest, OrderValuesRaiseSixBytes) {
  const uint32_t record = kOrderRecordTable + kOrderRecordSize * 20;
  plant_bytes(record + kOrderValues, {10, 11, 12, 13, 14, 15});  // for +26 .. +31
  plant_bytes(u + 26, {0, 11, 20, 3, 14, 5});
  // Only shortfalls count: 10 - 0, 13 - 3 and 15 - 5 give 10 each. The equal bytes add nothing,
  // and neither does 20 against 12, which would otherwise take 8 off the sum.
  EXPECT_EQ(call(GetOrderPanelValues, 20u, u, 0u), 10 + 0 + 0 + 10 + 0 + 10);
  // A last argument other than 0 stores the raised bytes; it needn't be 1.
  EXPECT_EQ(call(GetOrderPanelValues, 20u, u, 7u), 30);
  std::vector<uint8_t> bytes(6);
  recomp::copy_from_guest(ctx, bytes.data(), u + 26, 6);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{10, 11, 20, 13, 14, 15}));
}

TEST_F(UnitValuesTest, ValuesOfARecordBeyondTheTableAreRefused) {
  // The unit's bytes are 0 and the records just past both tables hold nines, so a read beyond the
  // end would show as a positive sum and as changed bytes. Numbers with the top bit set catch a
  // signed test that lacks a lower bound.
  plant_bytes(u + 26, {0, 0, 0, 0, 0, 0});
  plant_bytes(unit_class_record(50) + kClassValues, {9, 9, 9, 9});
  plant_bytes(kOrderRecordTable + kOrderRecordSize * 21 + kOrderValues, {9, 9, 9, 9, 9, 9});
  for (uint32_t n : {50u, 0x80000000u}) EXPECT_EQ(call(GetClassValues, n, u, 1u), -1);
  for (uint32_t n : {21u, 0xFFFFFFFFu}) EXPECT_EQ(call(GetOrderPanelValues, n, u, 1u), -1);
  EXPECT_EQ(ctx.read32(u + 26), 0u);
}

// ---- list searches ----

class UnitListSearchTest : public UnitValuesTest {
 protected:
  static constexpr uint32_t kOut = 0x09400000u;
  UnitListSearchTest() {
    // A record whose name equals this text counts as undefined. All records start that way, so a
    // search can find none but those a test defines.
    plant_cstr(texts::kEmptyText, "--");
    for (int32_t n = 0; n < kOrderRecordCount; ++n) define_order(n, false, 0);
    for (int32_t n = 0; n < kUnitClassCount; ++n) define_class(n, false, 0);
    plant32(kOut, 0xCCCCCCCC);
  }
  // The key is written for undefined records too, which lets a test give one a matching key and
  // check that the name alone keeps it out.
  void define_order(int32_t n, bool defined, uint8_t key) {
    const uint32_t r = kOrderRecordTable + kOrderRecordSize * static_cast<uint32_t>(n);
    plant_cstr(r + kOrderName, defined ? "Order" : "--");
    plant8(r + kOrderListKey, key);
  }
  void define_class(int32_t n, bool defined, uint8_t key) {
    const uint32_t r = unit_class_record(static_cast<uint32_t>(n));
    plant_cstr(r + kClassName, defined ? "-" : "--");  // a prefix of the empty text is still defined
    plant8(r + kClassListKey, key);
  }

  // The four searches share one signature; a case names one by its address.
  using Search = uint32_t;
  static constexpr Search kNextOrder = FindNextOrderRecordInRange.address;
  static constexpr Search kPreviousOrder = FindPreviousOrderRecordInRange.address;
  static constexpr Search kNextClass = FindNextClassInRange.address;
  static constexpr Search kPreviousClass = FindPreviousClassInRange.address;

  // Runs the search; the index it found, or -100 when it answered 0 (and
  // left the out word alone).
  int32_t search(Search s, int32_t from, int32_t lo, int32_t hi) {
    // Planted afresh so that a value left by an earlier search can't pass for this one's answer.
    plant32(kOut, 0xCCCCCCCC);
    const int32_t r =
        call<recomp::Cdecl, int32_t(int32_t, int32_t, int32_t, uint32_t, uint32_t)>(s, from, lo, hi, 0xDEADu, kOut);
    if (r == 0) {
      EXPECT_EQ(ctx.read32(kOut), 0xCCCCCCCCu);
      return -100;
    }
    EXPECT_EQ(r, 1);
    return ctx.read_i32(kOut);
  }
};

TEST_F(UnitListSearchTest, PagesThroughTheOrderRecords) {
  define_order(0, true, 4);
  define_order(3, true, 7);
  define_order(5, false, 5);  // undefined: never matches
  define_order(8, true, 5);
  define_order(20, true, 6);
  // The search starts beside `from`, never on it, and the key range includes both ends. From 3
  // with keys 5..5 it passes undefined record 5 and finds 8. A start outside the table enters at
  // the near end, so -5 going up begins at 0 and 40 going down begins at 20. A reversed range such
  // as 7..4 matches nothing.
  const struct Case {
    Search s;
    int32_t from, lo, hi, expected;
  } cases[] = {
      {kNextOrder, -1, 0, 255, 0},    {kNextOrder, 0, 0, 255, 3},     {kNextOrder, 3, 0, 255, 8},
      {kNextOrder, 3, 5, 5, 8},        {kNextOrder, 3, 6, 6, 20},      {kNextOrder, 19, 0, 255, 20},
      {kNextOrder, 20, 0, 255, -100}, {kNextOrder, 8, 0, 5, -100},    {kNextOrder, -1, 7, 4, -100},
      {kNextOrder, 30, 0, 255, -100}, {kNextOrder, -5, 7, 7, 3},
      {kPreviousOrder, 20, 0, 255, 8}, {kPreviousOrder, 8, 0, 255, 3}, {kPreviousOrder, 1, 0, 255, 0},
      {kPreviousOrder, 1, 5, 255, -100}, {kPreviousOrder, 0, 0, 255, -100}, {kPreviousOrder, 20, 4, 4, 0},
      {kPreviousOrder, 20, 7, 7, 3},   {kPreviousOrder, -1, 0, 255, -100}, {kPreviousOrder, 40, 6, 6, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " in " << c.lo << ".." << c.hi);
    EXPECT_EQ(search(c.s, c.from, c.lo, c.hi), c.expected);
  }
}

TEST_F(UnitListSearchTest, PagesThroughTheUnitClasses) {
  define_class(0, true, 1);
  define_class(10, true, 200);
  define_class(30, false, 200);
  define_class(49, true, 255);
  // Bounds are compared as whole signed numbers: cut to bytes, -5..1000 would become 251..232 and
  // match nothing. Keys are unsigned, so 255 is found as 255 and not as -1. Class 30 has the key
  // 200 but is undefined, so from 10 nothing follows in 200..200.
  const struct Case {
    Search s;
    int32_t from, lo, hi, expected;
  } cases[] = {
      {kNextClass, -1, 0, 255, 0},       {kNextClass, 0, 0, 255, 10},       {kNextClass, 10, 200, 200, -100},
      {kNextClass, 48, 255, 255, 49},    {kNextClass, 49, 0, 255, -100},    {kNextClass, 0, -5, 1000, 10},
      {kNextClass, 0, 255, 255, 49},     {kPreviousClass, 49, 0, 200, 10},  {kPreviousClass, 10, 1, 1, 0},
      {kPreviousClass, 0, 0, 255, -100}, {kPreviousClass, 49, 2, 199, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " in " << c.lo << ".." << c.hi);
    EXPECT_EQ(search(c.s, c.from, c.lo, c.hi), c.expected);
  }
}

}  // namespace
}  // namespace game::exe::test
