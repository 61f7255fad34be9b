// The toolkit's block array: growing and shrinking by whole blocks with the
// enter and leave calls of the used positions, element access through the
// block list's cursor, block lengths, and copies that own their blocks.
#include <map>
#include <tuple>

#include "harvolink/toolkit_block_array.h"
#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

class ToolkitBlockArrayTest : public ToolkitTest {
 protected:
  struct Range {
    char what;       // 'E' entered, 'L' left
    uint32_t block;  // the storage as seen, the block number in recorded()
    uint32_t first, last;
    bool operator==(const Range&) const = default;
  };

  ToolkitBlockArrayTest() {
    auto recorder = [this](char what) {
      return [this, what](GuestContext& c) {
        recomp::detail::Shape<recomp::Thiscall, void(uint32_t, uint32_t, uint32_t, uint32_t)>::serve(
            c, [this, what](GuestContext&, uint32_t, uint32_t storage, uint32_t first, uint32_t last) {
              ranges.push_back({what, storage, first, last});
            });
      };
    };
    install_function(0x0E200000u, recorder('E'));
    install_function(0x0E200010u, recorder('L'));
    plant_dwords(kToolkitBlockArrayVtable, {DeleteToolkitBlockArray.address, 0x0E200000u, 0x0E200010u});
    // The cursor list of blocks releases a block's link, the block and its storage.
    install_function(0x0E200020u, [this](GuestContext& c) {
      recomp::detail::Shape<recomp::Thiscall, void(uint32_t, uint32_t)>::serve(
          c, [this](GuestContext& g, uint32_t, uint32_t link) {
            const uint32_t block = g.read32(link + kLinkItem);
            CrtOperatorDelete(g, g.read32(block + kBlockData));
            CrtOperatorDelete(g, block);
            CrtOperatorDelete(g, link);
          });
    });
    plant_dwords(kToolkitCursorListVtable, {0, CopyToolkitLink.address, 0x0E200020u});
  }

  uint32_t make_array(uint32_t count, uint32_t per_block, uint32_t element_size) {
    const uint32_t a = storage(kToolkitBlockArraySize);
    EXPECT_EQ(call(ConstructToolkitBlockArray, a, count, per_block, element_size), a);
    return a;
  }
  // Block numbers of the block list from its first link on.
  std::vector<uint32_t> block_numbers(uint32_t array) {
    std::vector<uint32_t> out;
    for (uint32_t block : items(ctx.read32(array + kArrayBlocks))) out.push_back(ctx.read32(block + kBlockNumber));
    return out;
  }
  uint32_t block_of_storage(uint32_t storage) {
    for (const auto& [block, data] : storages)
      if (data == storage) return block;
    return 0xFFFFFFFF;
  }
  // Notes the storage of every block the array holds, by block number.
  void learn_blocks(uint32_t array) {
    for (uint32_t block : items(ctx.read32(array + kArrayBlocks)))
      storages[ctx.read32(block + kBlockNumber)] = ctx.read32(block + kBlockData);
  }
  uint32_t element(uint32_t array, uint32_t index) { return ToolkitBlockElement(ctx, array, index); }
  // The ranges seen so far, with block numbers for their storage.
  std::vector<Range> recorded() {
    std::vector<Range> out = ranges;
    for (Range& r : out) r.block = block_of_storage(r.block);
    return out;
  }
  uint32_t cursor_block(uint32_t array) {
    const uint32_t list = ctx.read32(array + kArrayBlocks);
    const uint32_t link = ctx.read32(list + kCursorListCursor + kIteratorCurrent);
    return ctx.read32(ctx.read32(link + kLinkItem) + kBlockNumber);
  }

  std::vector<Range> ranges;
  std::map<uint32_t, uint32_t> storages;  // block number -> storage
};

TEST_F(ToolkitBlockArrayTest, ResizeEntersAndLeavesTheUsedPositions) {
  struct Case {
    uint32_t from, to;
    std::vector<Range> expected;
    std::vector<uint32_t> blocks_after;
  } cases[] = {
      {0, 6, {{'E', 0, 0, 3}, {'E', 1, 0, 1}}, {0, 1}},
      {6, 3, {{'L', 1, 0, 1}, {'L', 0, 3, 3}}, {0}},
      {6, 4, {{'L', 1, 0, 1}}, {0}},
      {5, 7, {{'E', 1, 1, 2}}, {0, 1}},
      {6, 7, {{'E', 1, 2, 2}}, {0, 1}},
      {7, 5, {{'L', 1, 1, 2}}, {0, 1}},
      {1, 6, {{'E', 0, 1, 3}, {'E', 1, 0, 1}}, {0, 1}},
      {9, 0, {{'L', 2, 0, 0}, {'L', 1, 0, 3}, {'L', 0, 0, 3}}, {}},
      {6, 6, {}, {0, 1}},
  };
  for (const Case& c : cases) {
    const uint32_t a = make_array(0, 4, 2);
    ResizeToolkitBlockArray(ctx, a, c.from);
    learn_blocks(a);
    ranges.clear();
    call(ResizeToolkitBlockArray, a, c.to);
    learn_blocks(a);
    EXPECT_EQ(recorded(), c.expected) << c.from << " to " << c.to;
    EXPECT_EQ(block_numbers(a), c.blocks_after) << c.from << " to " << c.to;
    EXPECT_EQ(ctx.read32(a + kArrayCount), c.to);
    EXPECT_EQ(ctx.read32(a + kArrayBlockCount), c.blocks_after.size());
    expect_ring(ctx.read32(a + kArrayBlocks));
    storages.clear();
  }
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitBlockArrayTest, ShrinkingFreesTheBlocksAndAResizeToTheSameCountDoesNothing) {
  const uint32_t a = make_array(9, 4, 2);
  EXPECT_EQ(ctx.read32(a), kToolkitBlockArrayVtable);
  const uint32_t list = ctx.read32(a + kArrayBlocks);
  const uint32_t cursor = list + kCursorListCursor;
  EXPECT_EQ(cursor_block(a), 2u);  // on the newest block after growing
  call(ToolkitBlockElement, a, 0u);
  EXPECT_EQ(cursor_block(a), 0u);
  const size_t news = new_sizes.size();
  call(ResizeToolkitBlockArray, a, 9u);
  EXPECT_EQ(new_sizes.size(), news);
  EXPECT_EQ(cursor_block(a), 0u);  // not even the cursor moves
  const uint32_t blocks = live_blocks();
  call(ResizeToolkitBlockArray, a, 0u);
  EXPECT_EQ(live_blocks(), blocks - 9);  // three links, blocks and storages
  EXPECT_EQ(ctx.read32(cursor + kIteratorCurrent), list + 4);
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitBlockArrayTest, ElementAccessGrowsAndWalksTheCursor) {
  const uint32_t a = make_array(0, 10, 4);
  const uint32_t e0 = call(ToolkitBlockElement, a, 0u);
  EXPECT_EQ(ctx.read32(a + kArrayCount), 1u);
  EXPECT_EQ(ctx.read32(a + kArrayBlockCount), 1u);
  EXPECT_EQ(call(ToolkitBlockElement, a, 3u), e0 + 12);

  const uint32_t far = call(ToolkitBlockElement, a, 57u);
  EXPECT_EQ(ctx.read32(a + kArrayCount), 58u);
  EXPECT_EQ(ctx.read32(a + kArrayBlockCount), 6u);
  EXPECT_EQ(call(ToolkitBlockElement, a, 0u), e0);  // elements never move
  EXPECT_EQ(cursor_block(a), 0u);
  EXPECT_EQ(call(ToolkitBlockElement, a, 57u), far);
  EXPECT_EQ(cursor_block(a), 5u);
  call(ToolkitBlockElement, a, 31u);
  EXPECT_EQ(cursor_block(a), 3u);
  call(ToolkitBlockElement, a, 39u);  // within the block: the cursor stays
  EXPECT_EQ(cursor_block(a), 3u);
  ctx.write32(far, 0xFEEDF00D);
  EXPECT_EQ(ctx.read32(call(ToolkitBlockElement, a, 57u)), 0xFEEDF00Du);
  // A cursor standing off the list starts again from the first block.
  const uint32_t e31 = element(a, 31);
  call(MoveToolkitIteratorOffUnchecked, ctx.read32(a + kArrayBlocks) + kCursorListCursor);
  EXPECT_EQ(call(ToolkitBlockElement, a, 31u), e31);
  EXPECT_EQ(cursor_block(a), 3u);
}

TEST_F(ToolkitBlockArrayTest, BlockLengths) {
  struct Case {
    uint32_t count, block, expected;
  } cases[] = {{20, 0, 10}, {20, 1, 10}, {20, 2, 0}, {21, 2, 1}, {21, 3, 0}, {0, 0, 0}, {5, 0, 5}};
  for (const Case& c : cases) {
    const uint32_t a = make_array(c.count, 10, 1);
    EXPECT_EQ(call(ToolkitBlockLength, a, c.block), c.expected) << c.count << " " << c.block;
  }
}

TEST_F(ToolkitBlockArrayTest, IndicesAndCountsThatWouldWrap) {
  const uint32_t a = make_array(3, 4, 1);
  EXPECT_FATAL(call(ToolkitBlockElement, a, 0xFFFFFFFFu), "can't reach element 4294967295");
  EXPECT_EQ(ctx.read32(a + kArrayCount), 3u);

  // 2^31 elements per block: 0x90000000 elements need two blocks, though
  // the 32-bit sum of the rounding wraps to a count of none.
  unbacked_from = 0x10000000u;
  const uint32_t big = make_array(0, 0x80000000u, 1);
  call(ResizeToolkitBlockArray, big, 0x90000000u);
  EXPECT_EQ(ctx.read32(big + kArrayBlockCount), 2u);
  EXPECT_EQ(block_numbers(big), (std::vector<uint32_t>{0, 1}));

  EXPECT_FATAL(make_array(0, 0, 4), "at least one element per block");
  EXPECT_FATAL(make_array(1, 0x10000, 0x10000), "can't hold 4294967296 bytes");
}

TEST_F(ToolkitBlockArrayTest, CopiesOwnTheirBlocks) {
  const uint32_t a = make_array(6, 4, 4);
  for (uint32_t i = 0; i < 6; ++i) ctx.write32(element(a, i), 100 + i);
  const uint32_t copy = storage(kToolkitBlockArraySize);
  EXPECT_EQ(call(CopyToolkitBlockArray, copy, a), copy);
  EXPECT_EQ(ctx.read32(copy), kToolkitBlockArrayVtable);
  EXPECT_EQ(ctx.read32(copy + kArrayCount), 6u);
  EXPECT_EQ(block_numbers(copy), (std::vector<uint32_t>{0, 1}));
  for (uint32_t block : items(ctx.read32(copy + kArrayBlocks))) EXPECT_EQ(ctx.read32(block + kBlockOwner), copy);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_NE(element(copy, i), element(a, i));
    EXPECT_EQ(ctx.read32(element(copy, i)), 100 + i);
  }
  ctx.write32(element(copy, 5), 7);
  EXPECT_EQ(ctx.read32(element(a, 5)), 105u);

  // Assignment replaces the present blocks by copies of the other's.
  const uint32_t b = make_array(9, 2, 4);
  const uint32_t blocks = live_blocks();
  EXPECT_EQ(call(AssignToolkitBlockArray, b, a), b);
  EXPECT_EQ(ctx.read32(b + kArrayPerBlock), 4u);
  EXPECT_EQ(ctx.read32(b + kArrayBlockCount), 2u);
  EXPECT_EQ(live_blocks(), blocks - (1 + 5 * 3) + (1 + 2 * 3));  // lists, links, blocks and storages
  EXPECT_EQ(ctx.read32(element(b, 4)), 104u);
  EXPECT_EQ(call(AssignToolkitBlockArray, b, b), b);
  EXPECT_EQ(ctx.read32(element(b, 4)), 104u);

  // An array whose block list could not be made copies as one without.
  const uint32_t bare = make_array(0, 4, 4), bare_copy = storage(kToolkitBlockArraySize);
  const uint32_t bare_list = ctx.read32(bare + kArrayBlocks);
  plant32(bare + kArrayBlocks, 0);
  EXPECT_EQ(call(CopyToolkitBlockArray, bare_copy, bare), bare_copy);
  EXPECT_EQ(ctx.read32(bare_copy + kArrayBlocks), 0u);
  plant32(bare + kArrayBlocks, bare_list);
  call(DestroyToolkitBlockArray, bare);

  // Each array releases its own blocks once.
  call(DestroyToolkitBlockArray, copy);
  call(DestroyToolkitBlockArray, b);
  EXPECT_EQ(call(DeleteToolkitBlockArray, a, 1u), a);
  EXPECT_FALSE(is_live(a));
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitBlockArrayTest, DestructionReleasesTheListWithoutLeavingPositions) {
  const uint32_t a = make_array(5, 4, 1);
  const uint32_t list = ctx.read32(a + kArrayBlocks);
  ranges.clear();
  const uint32_t blocks = live_blocks();
  call(DestroyToolkitBlockArray, a);
  EXPECT_TRUE(ranges.empty());
  EXPECT_FALSE(is_live(list));
  EXPECT_EQ(live_blocks(), blocks - 7);  // the list, two links, two blocks, two storages

  const uint32_t array = recomp::guest_alloc(ctx, 4 + 2 * kToolkitBlockArraySize);
  plant32(array, 2);
  ConstructToolkitBlockArray(ctx, array + 4, 1, 4, 1);
  ConstructToolkitBlockArray(ctx, array + 4 + kToolkitBlockArraySize, 1, 4, 1);
  EXPECT_EQ(call(DeleteToolkitBlockArrayVector, array + 4, 3u), array + 4);
  EXPECT_FALSE(is_live(array));
  EXPECT_TRUE(bad_deletes.empty());
}

}  // namespace
}  // namespace game::harvolink::test
