/*
 * Tests the small functions that turn a unit's bytes, and those of its type and class records,
 * into move ranges, levels, hit values and codes. The fixture puts one unit into the unit world;
 * each test writes raw bytes into guest memory and calls the functions on that unit's address.
 * Support and the option word come from fixture members, so no other units or option state are
 * needed. Bytes stay set until overwritten, so the order of the steps within a test matters.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "exe/display/options.h"
#include "exe/rules/unit_rules.h"
#include "units/unit_world.h"

namespace game::exe {
namespace {

using recomp::GuestContext;
using test::UnitWorldTest;

constexpr uint32_t kAccessedType = 6, kAccessedClass = 4, kNextClass = 9;

class AccessorsTest : public UnitWorldTest {
 protected:
  AccessorsTest() {
    u = add_unit(3, 1, 1, kAccessedType, 0);
    plant8(u + kUnitClassIndex, kAccessedClass);
    // Both replacements read the fixture's members when called, so a test changes their answers by
    // assigning supported or option6.
    stand_in(UnitsWithinRange, [this](GuestContext&, uint32_t) { return supported; });
    stand_in(GetOptionWord6, [this](GuestContext&) { return option6; });
  }
  void set(uint32_t field, uint8_t v) { plant8(u + field, v); }
  void type_byte(uint32_t field, uint8_t v) { plant8(unit_type_record(kAccessedType) + field, v); }
  void class_byte(uint32_t cls, uint32_t field, uint8_t v) { plant8(unit_class_record(cls) + field, v); }

  uint32_t u = 0;
  uint32_t supported = 0;
  int32_t option6 = 1;
};

TEST_F(AccessorsTest, MoveRangeIsByteArithmetic) {
  // Hastened, held and supported together add 3, and slowed takes 1. The sum is a byte: 0 - 1
  // becomes 255, and 201 already reads as 0. Cover 0 and 1 bring 9 moves with all three bonuses
  // down to 1 and 2. Order code 5 gives 0 even with cover 0, which by itself leaves 1. For type
  // 50, option 0 costs a move, and option 7 leaves just 1 of 4 moves plus the hastened bonus.
  struct Case {
    const char* what;
    uint8_t type_moves, type_index, hastened, slowed, cover, held, mobility;
    uint32_t supported;
    int32_t option6;
    uint8_t want;
  };
  const Case cases[] = {
      {"base", 4, kAccessedType, 0, 0, 2, 0, 0, 0, 1, 4},
      {"bonuses", 4, kAccessedType, 1, 0, 2, 1, 0, 1, 1, 7},
      {"slowed", 4, kAccessedType, 0, 1, 2, 0, 0, 0, 1, 3},
      {"wraps below 0", 0, kAccessedType, 0, 1, 2, 0, 0, 0, 1, 0},
      {"200 is still a range", 200, kAccessedType, 0, 0, 2, 0, 0, 0, 1, 200},
      {"201 reads as below 0", 201, kAccessedType, 0, 0, 2, 0, 0, 0, 1, 0},
      {"cover 0", 9, kAccessedType, 1, 0, 0, 1, 0, 1, 1, 1},
      {"cover 1", 9, kAccessedType, 1, 0, 1, 1, 0, 1, 1, 2},
      {"mobility 5", 4, kAccessedType, 0, 0, 0, 0, 5, 0, 1, 0},
      {"mobility 6", 4, kAccessedType, 0, 0, 2, 0, 6, 0, 1, 0},
      {"type 50, option 0", 4, 50, 0, 0, 2, 0, 0, 0, 0, 3},
      {"type 50, option 2", 4, 50, 0, 0, 2, 0, 0, 0, 2, 4},
      {"type 50, bad option", 4, 50, 1, 0, 2, 0, 0, 0, 7, 1},
  };
  for (const Case& c : cases) {
    // Byte 1 of the type record holds the moves; it is written for the case's own type because the
    // type 50 cases point the unit at another record.
    plant8(unit_type_record(c.type_index) + 1, c.type_moves);
    set(kUnitTypeIndex, c.type_index);
    set(47, c.hastened);
    set(46, c.slowed);
    set(kUnitReadiness, c.cover);
    set(kUnitHeldOrder, c.held);
    set(kUnitOrderCode, c.mobility);
    supported = c.supported;
    option6 = c.option6;
    EXPECT_EQ(call(GetUnitMoveRange, u), c.want) << c.what;
  }
}

TEST_F(AccessorsTest, ExperienceLevelsAndHitPoints) {
  type_byte(kTypeStrengthFlag, 0);
  type_byte(2, 12);
  // The level is experience / 12 but at least 3: 47 gives 3, 60 gives 5, 255 gives 21. Hit points
  // are the type's 12 plus experience / 12, held at 15, so 48 gives 15 and not 16.
  for (auto [experience, level, hit_points, health] :
       {std::tuple{0, 3, 12, 0}, {47, 3, 15, 1}, {48, 4, 15, 1}, {60, 5, 15, 2}, {99, 8, 15, 2}, {255, 21, 15, 3}}) {
    set(kUnitStrength, static_cast<uint8_t>(experience));
    EXPECT_EQ(call(GetUnitStrengthLevel, u), level) << experience;
    EXPECT_EQ(call(GetTypeValuePlusStrength, u), static_cast<uint32_t>(hit_points)) << experience;
    EXPECT_EQ(call(GetUnitHealthClass, u), static_cast<uint32_t>(health)) << experience;
  }
  set(kUnitStrength, 39);
  EXPECT_EQ(call(GetUnitHealthClass, u), 0u);
  // A flag of 255 is returned as the level itself; experience 39 would otherwise give 3.
  type_byte(kTypeStrengthFlag, 255);
  EXPECT_EQ(call(GetUnitStrengthLevel, u), 255);
  // Below the cap, a level more for every full twelve points of experience.
  type_byte(kTypeStrengthFlag, 0);
  type_byte(2, 2);
  for (auto [experience, hit_points] : {std::pair{11, 2}, {12, 3}, {47, 5}, {160, 15}}) {
    set(kUnitStrength, static_cast<uint8_t>(experience));
    EXPECT_EQ(call(GetTypeValuePlusStrength, u), static_cast<uint32_t>(hit_points)) << experience;
  }
  // Experience is still 160, worth 13 points, so an answer of 40 shows that the bonus is left out
  // as well.
  type_byte(2, 40);
  set(kUnitOwner, kNoOwner);
  EXPECT_EQ(call(GetTypeValuePlusStrength, u), 40u);  // ownerless: no cap
}

TEST_F(AccessorsTest, ClassValuesAndTheirDoublings) {
  class_byte(kAccessedClass, 57, 200);
  EXPECT_EQ(call(GetUnitClassValue, u), 200u);
  set(39, 1);
  // This doubling is not cut to a byte.
  EXPECT_EQ(call(GetUnitClassValue, u), 400u);

  class_byte(kAccessedClass, kClassBaseHitValue, 60);
  EXPECT_EQ(call(GetClassValueCapped, u, kAccessedClass), 60u);
  set(kUnitHitValueDoubled, 1);
  EXPECT_EQ(call(GetClassValueCapped, u, kAccessedClass), 100u);
  class_byte(kAccessedClass, kClassBaseHitValue, 45);
  EXPECT_EQ(call(GetClassValueCapped, u, kAccessedClass), 90u);
  class_byte(kAccessedClass, kClassBaseHitValue, 120);
  set(kUnitHitValueDoubled, 0);
  EXPECT_EQ(call(GetClassValueCapped, u, kAccessedClass), 100u);

  class_byte(kAccessedClass, 58, 200);
  EXPECT_EQ(call(GetUnitClassValue2, u), 200u);
  set(52, 1);
  // Here the doubling wraps at a byte: 400 - 256 = 144. A value of 255 is passed through
  // undoubled, where doubling would give 254.
  EXPECT_EQ(call(GetUnitClassValue2, u), 144u);
  class_byte(kAccessedClass, 58, 255);
  EXPECT_EQ(call(GetUnitClassValue2, u), 255u);
}

TEST_F(AccessorsTest, CodesFromTheUnitsBytes) {
  EXPECT_EQ(call(GetUnitPostureCode, u), 0u);
  set(37, 1);
  EXPECT_EQ(call(GetUnitPostureCode, u), 2u);
  set(36, 1);
  // Byte 37 is still set, so byte 36 takes precedence over it.
  EXPECT_EQ(call(GetUnitPostureCode, u), 1u);

  EXPECT_EQ(call(GetUnitModeCode, u), 0u);
  set(48, 1);
  EXPECT_EQ(call(GetUnitModeCode, u), 1u);
  set(49, 1);
  EXPECT_EQ(call(GetUnitModeCode, u), 3u);

  type_byte(kTypeMovement, 15);
  set(40, 1);
  EXPECT_EQ(call(GetUnitSpecialCode, u), 7u);  // no moves left
  set(kUnitMovesLeft, 1);
  EXPECT_EQ(call(GetUnitSpecialCode, u), 5u);
  type_byte(kTypeMovement, 3);
  set(40, 0);
  EXPECT_EQ(call(GetUnitSpecialCode, u), 0u);
}

TEST_F(AccessorsTest, ArmourFromTheTypeOrTheStateBytes) {
  type_byte(4, 9);
  type_byte(5, 8);
  EXPECT_EQ(call(GetUnitStateCode, u), 9u);
  EXPECT_EQ(call(GetUnitStateCode2, u), 8u);
  // With 255 in the type's bytes the answers come from the unit's state bytes instead.
  type_byte(4, 255);
  type_byte(5, 255);
  struct Case {
    uint32_t byte;
    uint32_t front, rear;
  };
  // Since each new byte changes the answer while the former ones stay set, 46 outranks 44, then
  // 45, then 43.
  for (const Case& c : {Case{43, 3, 2}, Case{45, 5, 0}, Case{44, 4, 2}, Case{46, 6, 4}}) {
    set(c.byte, 1);  // each one set on top of the last: the earlier in the order wins
    EXPECT_EQ(call(GetUnitStateCode, u), c.front) << c.byte;
    EXPECT_EQ(call(GetUnitStateCode2, u), c.rear) << c.byte;
  }
}

TEST_F(AccessorsTest, OrderFlagAndAdvancement) {
  class_byte(kAccessedClass, 50, 3);
  set(kUnitMovesLeft, 2);
  set(kUnitClassValue, 5);
  EXPECT_EQ(call(GetUnitClassFlag, u), 1u);
  for (auto [field, value] : {std::pair{kUnitMovesLeft, 1}, {kUnitStatusCountdown, 1}, {kUnitClassValue, 0},
                              {kUnitOrderCode, 1}}) {
    // Each byte is put back after its check, so every zero comes from one changed condition alone.
    const uint8_t old = ctx.read8(u + field);
    set(field, static_cast<uint8_t>(value));
    EXPECT_EQ(call(GetUnitClassFlag, u), 0u) << field;
    set(field, old);
  }

  // The needs are read from the record of the class advanced to, not from the unit's own class.
  // Exactly 5 points and 2 moves are enough; one less of either gives 0.
  class_byte(kAccessedClass, kClassAdvanceTo, kNextClass);
  class_byte(kNextClass, 65, 5);  // points needed
  class_byte(kNextClass, 60, 2);  // moves needed
  EXPECT_EQ(call(GetUnitClassLimit, u), 1u);
  set(kUnitMovesLeft, 1);
  EXPECT_EQ(call(GetUnitClassLimit, u), 0u);
  set(kUnitMovesLeft, 2);
  set(kUnitClassValue, 4);
  EXPECT_EQ(call(GetUnitClassLimit, u), 0u);
  set(kUnitClassValue, 5);
  class_byte(kAccessedClass, kClassAdvanceTo, kAccessedClass);  // names itself
  EXPECT_EQ(call(GetUnitClassLimit, u), 0u);
}

TEST_F(AccessorsTest, Counter) {
  set(58, 2);
  EXPECT_EQ(call(GetUnitCounterFlag, u), 0u);
  EXPECT_EQ(call(GetUnitCounter, u), 0u);
  call(DecrementUnitCounter, u);
  EXPECT_EQ(ctx.read8(u + 58), 2);  // no counter
  set(51, 1);
  EXPECT_EQ(call(GetUnitCounterFlag, u), 4u);
  // The count goes 2, 1, 0 and then stays at 0 instead of wrapping to 255.
  for (uint8_t want : {1, 0, 0}) {
    call(DecrementUnitCounter, u);
    EXPECT_EQ(ctx.read8(u + 58), want);
  }
  EXPECT_EQ(call(GetUnitCounter, u), 0u);
}

}  // namespace
}  // namespace game::exe
