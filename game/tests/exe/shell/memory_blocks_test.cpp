// The memory block table: lowest free entry first, a full table, freeing,
// the index checks of the small accessors, and the owner words.
#include <gtest/gtest-spi.h>

#include <climits>

#include "exe/shell/memory_blocks.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

class MemoryBlocks : public ShellTest {
 protected:
  MemoryBlocks() {
    take_freed_blocks_at_once();  // the table's own order of reuse
    plant_cstr(kText, "block");
  }
  // Allocates and returns the index, or -1.
  int32_t alloc(uint32_t size = 16) {
    plant32(kWord, 0xA5A5A5A5u);
    if (AllocMemBlock(ctx, kWord, size, kText) == 0) return -1;
    return ctx.read_i32(kWord);
  }
  uint32_t field(int32_t index, uint32_t offset) { return ctx.read32(memory_block_entry(index) + offset); }
};

TEST_F(MemoryBlocks, AFullTableRefusesAndAFreedEntryIsTakenAgain) {
  for (int32_t i = 0; i < kMemoryBlockCount; ++i) ASSERT_EQ(alloc(), i);
  EXPECT_EQ(memory_block_entry(100) + kMemoryBlockSize, 0x50fb82u);  // the table's end

  plant32(kWord, 0x12345678u);
  // The word behind the table reads like an entry in use, and is none.
  plant32(memory_block_entry(kMemoryBlockCount) + kBlockInUse, 1);
  EXPECT_EQ(call(AllocMemBlock, kWord, 16u, kText), 0);
  plant32(memory_block_entry(kMemoryBlockCount) + kBlockInUse, 0);
  EXPECT_EQ(ctx.read32(kWord), 0x12345678u);  // not written
  EXPECT_EQ(blocks_in_use(), 101);

  EXPECT_EQ(call(FreeMemBlock, 37), 1);
  EXPECT_EQ(alloc(), 37);

  // Several freed: the lowest comes back first.
  for (int32_t i : {90, 5, 62, 2}) EXPECT_EQ(FreeMemBlock(ctx, i), 1);
  for (int32_t expected : {2, 5, 62, 90}) EXPECT_EQ(alloc(), expected);
}

TEST_F(MemoryBlocks, AnEntryRecordsItsBlockAndStartsWithZeroOwnerWords) {
  const int32_t i = alloc(300);
  ASSERT_EQ(i, 0);
  SetMemBlockInfo(ctx, i, 640, 480, 640);
  FreeMemBlock(ctx, i);
  plant_cstr(kText, "picture");
  ASSERT_EQ(alloc(1000), 0);  // the same entry again
  EXPECT_EQ(field(0, kBlockInUse), 1u);
  EXPECT_EQ(field(0, kBlockBytes), 1000u);
  EXPECT_NE(field(0, kBlockData), 0u);
  EXPECT_EQ(call(GetMemBlockPtr, 0), field(0, kBlockData));
  EXPECT_EQ(guest_text(memory_block_entry(0) + kBlockName), "picture");
  for (uint32_t owner : {kBlockWidth, kBlockHeight, kBlockPitch}) EXPECT_EQ(field(0, owner), 0u);

  // A block without a name leaves none of the one before.
  FreeMemBlock(ctx, 0);
  plant32(kWord, 0xA5A5A5A5u);
  ASSERT_EQ(AllocMemBlock(ctx, kWord, 16, 0), 1);
  ASSERT_EQ(ctx.read_i32(kWord), 0);
  EXPECT_EQ(guest_text(memory_block_entry(0) + kBlockName), "");
  plant_cstr(kText, "block");

  // A size of 0 is still a block when malloc gives one.
  const int32_t empty = alloc(0);
  ASSERT_EQ(empty, 1);
  EXPECT_NE(call(GetMemBlockPtr, empty), 0u);
}

TEST_F(MemoryBlocks, AFailedMallocLeavesTheTableAndTheIndexWord) {
  fake(0x0E000000u).returns(0);  // malloc without memory
  plant32(kMallocSlot, 0x0E000000u);
  plant32(kWord, 77);
  EXPECT_EQ(call(AllocMemBlock, kWord, 64u, kText), 0);
  EXPECT_EQ(ctx.read32(kWord), 77u);
  EXPECT_EQ(blocks_in_use(), 0);
}

TEST_F(MemoryBlocks, LongNamesAreCutToTheField) {
  const std::string long_name(80, 'n');
  plant_cstr(kText, long_name);
  ASSERT_EQ(alloc(), 0);
  ASSERT_EQ(alloc(), 1);
  EXPECT_EQ(guest_text(memory_block_entry(0) + kBlockName), std::string(49, 'n'));
  EXPECT_EQ(field(1, kBlockInUse), 1u);  // the next entry is whole
}

TEST_F(MemoryBlocks, IndicesOutsideTheTableAndFreeEntriesAreRefused) {
  ASSERT_EQ(alloc(), 0);
  ASSERT_EQ(alloc(), 1);
  FreeMemBlock(ctx, 1);
  const uint32_t stale = field(1, kBlockData);
  // Entry 100 in use, for the upper bound: a block of entry 1 moved there.
  ASSERT_EQ(alloc(), 1);
  recomp::guest_copy(ctx, memory_block_entry(100), memory_block_entry(1), kMemoryBlockSize);
  const uint32_t last = field(100, kBlockData);
  plant32(memory_block_entry(1) + kBlockInUse, 0);
  plant32(memory_block_entry(1) + kBlockData, stale);

  plant32(memory_block_entry(0) + kBlockWidth, 7);
  // The entry behind the table reads like one in use, and is none.
  recomp::guest_copy(ctx, memory_block_entry(kMemoryBlockCount), memory_block_entry(100), 32);
  for (int32_t index : {-1, 101, 1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(call(GetMemBlockPtr, index), 0u) << index;
    EXPECT_EQ(call(SetMemBlockInfo, index, 1, 2, 3), 0) << index;
    EXPECT_EQ(call(FreeMemBlock, index), 0) << index;
  }
  EXPECT_EQ(field(1, kBlockData), stale);  // freeing keeps the old address in the table
  EXPECT_EQ(field(1, kBlockWidth), 0u);
  EXPECT_EQ(call(GetMemBlockPtr, 100), last);
  EXPECT_EQ(call(FreeMemBlock, 100), 1);
  EXPECT_EQ(call(FreeMemBlock, 100), 0);  // a second free frees nothing
}

TEST_F(MemoryBlocks, OwnerWordsOfMinusOneStayAsTheyWere) {
  ASSERT_EQ(alloc(), 0);
  struct Case {
    int32_t width, height, pitch;
    uint32_t after[3];
  } cases[] = {
      {640, 480, 640, {640, 480, 640}},
      {-1, 200, -1, {640, 200, 640}},
      {-1, -1, -1, {640, 200, 640}},
      {32, -1, 64, {32, 200, 64}},
      {0, 0, -2, {0, 0, 0xFFFFFFFEu}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(SetMemBlockInfo, 0, c.width, c.height, c.pitch), 1);
    EXPECT_EQ(field(0, kBlockWidth), c.after[0]);
    EXPECT_EQ(field(0, kBlockHeight), c.after[1]);
    EXPECT_EQ(field(0, kBlockPitch), c.after[2]);
  }
}

TEST_F(MemoryBlocks, FreeAllReturnsEveryBlockInIndexOrder) {
  for (int i = 0; i < 6; ++i) alloc();
  FreeMemBlock(ctx, 2);
  std::vector<uint32_t> expected;
  for (int32_t i : {0, 1, 3, 4, 5}) expected.push_back(field(i, kBlockData));
  auto& free = fake(0x0E000010u);
  plant32(kFreeSlot, 0x0E000010u);
  call(FreeAllMemBlocks);
  std::vector<uint32_t> freed;
  for (const auto& c : free.calls()) freed.push_back(c.arg(1));
  EXPECT_EQ(freed, expected);
  EXPECT_EQ(blocks_in_use(), 0);
}

// The fixtures' own table: a freed entry is held back, so the next block
// gets another index and a stale index to the freed one reaches nothing.
class HeldBackBlocks : public ShellTest {};

TEST_F(HeldBackBlocks, AFreedEntryIsNotTakenAgainAtOnceAndAStaleIndexReachesNothing) {
  plant_cstr(kText, "block");
  ASSERT_EQ(AllocMemBlock(ctx, kWord, 16, kText), 1);
  const int32_t first = ctx.read_i32(kWord);
  ASSERT_EQ(FreeMemBlock(ctx, first), 1);
  EXPECT_TRUE(block_freed(first));
  EXPECT_EQ(blocks_in_use(), 0);
  ASSERT_EQ(AllocMemBlock(ctx, kWord, 16, kText), 1);
  EXPECT_NE(ctx.read_i32(kWord), first);
  EXPECT_EQ(FreeMemBlock(ctx, first), 0) << "a second free is refused, as the table refuses a free entry";
  // A write through the stale index is seen.
  ctx.write8(GetMemBlockPtr(ctx, first) + 3, 0);
  {
    testing::TestPartResultArray seen;
    testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &seen);
    check_held_back_blocks();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_THAT(seen.GetTestPartResult(0).message(), testing::HasSubstr("written through a stale index (byte 3)"));
  }
  // Freeing every block frees the held-back entries too.
  call(FreeAllMemBlocks);
  EXPECT_EQ(blocks_in_use(), 0);
  for (int32_t i = 0; i < kMemoryBlockCount; ++i) EXPECT_EQ(ctx.read32(memory_block_entry(i) + kBlockInUse), 0u) << i;
}

}  // namespace
}  // namespace game::exe::test
