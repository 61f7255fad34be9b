/*
 * Tests four lookups that choose a model name from a unit's owner, type and class by following
 * jump tables in guest memory. A test plants the name texts, an index byte and a jump target for
 * the types it uses, sets the three unit bytes and calls the lookup. The result says whether a
 * name was written to the buffer. Targets that match no known block, and chains that do not end,
 * must stop the run with a message.
 */
#include "exe/objects/unit_model_names.h"

#include "exe/shell/random.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

constexpr uint32_t kModelUnit = 0x08300000u;
constexpr uint32_t kModelBuffer = 0x08301000u;

class UnitModelNamesTest : public ObjectsTest {
 protected:
  // A type whose index entry leads to jump-table entry `slot`, which names `target`.
  void route_type(uint32_t index_table, uint32_t jump_table, uint8_t type, uint8_t slot, uint32_t target) {
    // Two steps as in a compiled switch: the byte at index_table + type is the slot, and the word
    // at jump_table + 4 * slot is the target. Types that share a slot share its target.
    plant8(index_table + type, slot);
    plant32(jump_table + 4 * slot, target);
  }
  void unit(uint8_t owner, uint8_t type, uint8_t unit_class = 0) {
    plant8(kModelUnit + 69, owner);
    plant8(kModelUnit + 76, type);
    plant8(kModelUnit + 63, unit_class);
  }
  std::string name() { return read_guest_bytes_until_nul(ctx, kModelBuffer, 64); }
  // A byte that no planted name contains, so untouched parts of the buffer can be told from
  // written ones.
  void fill_buffer() { guest_fill(ctx, kModelBuffer, 0xEE, 32); }
};

TEST_F(UnitModelNamesTest, FunctionAByOwnerClassAndType) {
  plant_cstr(0x4c092c, "tank2");
  plant_cstr(0x4c09ac, "tank1");
  plant_cstr(0x4c0ab4, "default");
  plant_cstr(0x4c0804, "classy");
  route_type(0x42d788, 0x42d71c, 0, 0, 0x42d0db);   // type 0: owner block, table 0x42d870
  route_type(0x42d788, 0x42d71c, 5, 0, 0x42d0db);
  route_type(0x42d788, 0x42d71c, 6, 1, 0x42d0be);   // type 6: class block
  route_type(0x42d840, 0x42d7d0, 3, 2, 0x42d536);   // class 3: "classy"
  // One target per owner 0 to 3: 0x42d0f4 leads to "tank1" and 0x42d0fe to "tank2". Owners 4 and 5
  // lie past the table and get no name.
  plant_dwords(0x42d870, {0x42d0f4, 0x42d0fe, 0x42d0fe, 0x42d0f4});
  struct Case {
    uint8_t owner, type, unit_class;
    uint32_t result;
    const char* name;
  } cases[] = {
      {2, 5, 0, 1, "tank2"},   {0, 5, 0, 1, "tank1"},     {3, 23, 0, 1, "tank2"},  // 23: type 0 of owner 1
      {5, 5, 0, 0, nullptr},   {4, 5, 0, 0, nullptr},     {5, 6, 3, 1, "classy"},  {2, 6, 48, 0, nullptr},
      {7, 69, 0, 1, "default"}, {252, 69, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.owner) << " " << int(c.type) << " " << int(c.unit_class));
    unit(c.owner, c.type, c.unit_class);
    fill_buffer();
    EXPECT_EQ(call(GetTypeDataNameA, kModelUnit, kModelBuffer), c.result);
    if (c.name) {
      EXPECT_EQ(name(), c.name);
      // For "tank2" the text takes bytes 0 to 4 and the terminator byte 5, so byte 6 must still be
      // 0xEE.
      EXPECT_EQ(ctx.read8(kModelBuffer + static_cast<uint32_t>(std::string(c.name).size()) + 1), 0xEE);
    } else {
      EXPECT_EQ(ctx.read8(kModelBuffer), 0xEE);
    }
  }
}

TEST_F(UnitModelNamesTest, FunctionDFallsThroughItsClassBlocks) {
  plant_cstr(0x4c2a40, "fallback");
  plant_cstr(0x4c2b00, "first");
  plant_cstr(0x4c2a88, "second");
  route_type(0x42e4ec, 0x42e488, 4, 0, 0x42e262);
  route_type(0x42e5a4, 0x42e534, 1, 0, 0x42e289);
  route_type(0x42e5a4, 0x42e534, 2, 1, 0x42e30b);
  route_type(0x42e644, 0x42e5d4, 2, 0, 0x42e328);
  // Class 1 is named by the first class table. Class 2 is sent on by 0x42e30b to a second table,
  // which gives "second", and 48 and 50 end at the fallback, which still counts as a name found.
  for (auto [unit_class, expected] : {std::pair{1, "first"}, {2, "second"}, {48, "fallback"}, {50, "fallback"}}) {
    unit(0, 4, static_cast<uint8_t>(unit_class));
    EXPECT_EQ(call(GetTypeDataNameD, kModelUnit, kModelBuffer), 1u);
    EXPECT_EQ(name(), expected);
  }
  // Type 23 is named as type 0.
  route_type(0x42e4ec, 0x42e488, 0, 2, 0x42e423);
  // Only type 0 was routed to this target, so the 0 shows that 23 took the same way.
  unit(0, 23);
  EXPECT_EQ(call(GetTypeDataNameD, kModelUnit, kModelBuffer), 0u);
}

TEST_F(UnitModelNamesTest, FunctionCDrawsBetweenTwoNames) {
  plant_cstr(0x4c066c, "low");
  plant_cstr(0x4c0678, "high");
  plant_f64(kModelNameDrawLimit, 5.0);
  route_type(0x42e0a4, 0x42e03c, 9, 0, 0x42df77);
  double next = 3.0;
  int draws = 0;
  stand_in(RandomReal, [&](GuestContext&, int32_t low, int32_t range) {
    EXPECT_EQ(low, 0);
    EXPECT_EQ(range, 10);
    ++draws;
    return next;
  });
  unit(1, 9);
  EXPECT_EQ(call(GetTypeDataNameC, kModelUnit, kModelBuffer), 1u);
  EXPECT_EQ(name(), "low");
  next = 5.5;
  call(GetTypeDataNameC, kModelUnit, kModelBuffer);
  EXPECT_EQ(name(), "high");
  // NaN compares neither above nor below the limit of 5.0, and such a draw has to give the low
  // name, as 3.0 does.
  next = NAN;
  call(GetTypeDataNameC, kModelUnit, kModelBuffer);
  EXPECT_EQ(name(), "low");
  EXPECT_EQ(draws, 3);
}

TEST_F(UnitModelNamesTest, FunctionBAndAnUnknownTarget) {
  plant_cstr(0x4c2980, "body");
  route_type(0x42dc80, 0x42dc1c, 1, 0, 0x42dbef);
  route_type(0x42dc80, 0x42dc1c, 2, 1, 0x42dba2);
  // An address that is none of the function's blocks, used for the fatal case at the end.
  route_type(0x42dc80, 0x42dc1c, 3, 2, 0x401234);
  unit(3, 1);
  EXPECT_EQ(call(GetTypeDataNameB, kModelUnit, kModelBuffer), 1u);
  EXPECT_EQ(name(), "body");
  unit(3, 2);
  EXPECT_EQ(call(GetTypeDataNameB, kModelUnit, kModelBuffer), 0u);
  unit(3, 3);
  EXPECT_FATAL(GetTypeDataNameB(ctx, kModelUnit, kModelBuffer), "jumped to 0x00401234");
}

// Two owner blocks that lead to each other: after eight blocks the walk
// stops the run, naming the last jump it took.
TEST_F(UnitModelNamesTest, AChainOfBlocksThatNeverEndsStopsTheRun) {
  route_type(0x42d788, 0x42d71c, 7, 0, 0x42d0db);
  // Type 7 enters at 0x42d0db, whose table sends every owner to 0x42d112, whose own table sends
  // them back. The eighth block is then 0x42d112, and its jump to 0x42d0db is the one in the
  // message.
  plant_dwords(0x42d870, {0x42d112, 0x42d112, 0x42d112, 0x42d112});
  plant_dwords(0x42d880, {0x42d0db, 0x42d0db, 0x42d0db, 0x42d0db});
  unit(0, 7);
  EXPECT_FATAL(GetTypeDataNameA(ctx, kModelUnit, kModelBuffer), "the switch at 0x0042d112 jumped to 0x0042d0db,");
}

}  // namespace
}  // namespace game::exe::test
