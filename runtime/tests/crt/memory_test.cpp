// The heap functions on the guest heap, and the array iterators.
#include "crt_test.h"
#include "host/heap.h"

namespace recomp::crt_test {
namespace {

// Calls the heap functions by their library names and checks both what they answer and what the
// host heap records: the sizes of blocks, the set of live blocks and the bump position. Freed
// blocks are reused by size class, so tests that need a particular address first ask for reuse at
// once and then request sizes of the same class. Failures are read from the return value and
// errno, or from the fatal message where the function stops the program. The last test leaves the
// heap aside and runs the array iterators with host callbacks installed at guest addresses.
class MemoryTest : public CrtTest {};

TEST_F(MemoryTest, MallocFreeAndOperatorNewShareTheGuestHeap) {
  reuse_freed_blocks_at_once();  // the game's heap hands a freed block out again at once
  const uint32_t a = c<uint32_t(uint32_t)>("malloc", 24u);
  EXPECT_EQ(a % 16, 0u);
  // The block remembers the 24 bytes asked for, not the larger size its class could hold.
  EXPECT_EQ(guest_block_size(ctx, a), 24u);
  EXPECT_EQ(c<uint32_t(uint32_t)>("_msize", a), 24u);
  c<void(uint32_t)>("free", a);
  EXPECT_EQ(c<uint32_t(uint32_t)>("??2@YAPAXI@Z", 20u), a) << "operator new reuses the freed block of its class";
  c<void(uint32_t)>("??3@YAXPAX@Z", a);
  // The sizes 24, 20 and 17 fall in one class, so the same address comes back after each free,
  // whichever function allocated it.
  EXPECT_EQ(c<uint32_t(uint32_t)>("??_U@YAPAXI@Z", 17u), a) << "operator new[]";
  c<void(uint32_t)>("??_V@YAXPAX@Z", a);
  // Freeing null has to return quietly in both forms.
  c<void(uint32_t)>("free", 0u);
  c<void(uint32_t)>("??3@YAXPAX@Z", 0u);
}

TEST_F(MemoryTest, CallocClearsAndRefusesASizeThatOverflows) {
  reuse_freed_blocks_at_once();  // the game's heap hands a freed block out again at once
  const uint32_t reused = c<uint32_t(uint32_t)>("malloc", 48u);
  // The block is dirtied before it is freed, so that the zeros found later must come from calloc.
  guest_fill(ctx, reused, 0xEE, 48);
  c<void(uint32_t)>("free", reused);
  const uint32_t a = c<uint32_t(uint32_t, uint32_t)>("calloc", 12u, 4u);
  // The check for zeros proves something only if the dirtied block is the one handed out again.
  EXPECT_EQ(a, reused);
  for (uint32_t i = 0; i < 48; ++i) ASSERT_EQ(ctx.read8(a + i), 0) << i;

  const uint32_t bump = host().heap.bump;
  // In 32 bits the products wrap: 0x10000 x 0x10001 becomes 0x10000 and 0x10000 x 0x10000 becomes
  // 0. Without an overflow check calloc would return a block far too small for the request.
  for (const auto& [count, size] : {std::pair{0x10000u, 0x10001u}, std::pair{0x10000u, 0x10000u}}) {
    set_errno(0);
    EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("calloc", count, size)), 0u) << count << " x " << size;
    EXPECT_EQ(errno_value(), 12) << "ENOMEM";
    EXPECT_EQ(host().heap.bump, bump) << "no block, not a small one";
  }
}

TEST_F(MemoryTest, AFullHeapAnswersZeroToMallocAndStopsOperatorNew) {
  // Moving the bump position to 0x100 bytes below the end makes the heap nearly full without
  // allocating anything.
  host().heap.bump = kHeapEnd - 0x100;
  EXPECT_EQ(c<uint32_t(uint32_t)>("malloc", 0x1000u), 0u);
  EXPECT_EQ(errno_value(), 12) << "ENOMEM";
  // This product is 0x1000 and does not overflow; the call fails for lack of room.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("calloc", 0x100u, 0x10u)), 0u);
  EXPECT_EQ(c<uint32_t(uint32_t)>("malloc", 0xFFFFFFFFu), 0u);
  EXPECT_NE(c<uint32_t(uint32_t)>("malloc", 0x10u), 0u) << "what still fits is given";
  EXPECT_FATAL(c<uint32_t(uint32_t)>("??2@YAPAXI@Z", 0x1000u), "the game's heap is full");
}

TEST_F(MemoryTest, ReallocMovesKeepsOrFrees) {
  const uint32_t a = c<uint32_t(uint32_t)>("malloc", 8u);
  plant_cstr(a, "1234567");
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("realloc", a, 12u)), a) << "the block's class still holds 12 bytes";
  EXPECT_EQ(guest_block_size(ctx, a), 12u);
  // 100 bytes exceed the block's class, so realloc allocates anew, copies the contents and frees
  // the old block.
  const uint32_t b = c<uint32_t(uint32_t, uint32_t)>("realloc", a, 100u);
  EXPECT_NE(b, a);
  EXPECT_EQ(read(b), "1234567");
  EXPECT_EQ(host().heap.live_blocks.count(a), 0u) << "the old block is freed";
  // A new size of 0 frees the block and answers null.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("realloc", b, 0u)), 0u);
  EXPECT_EQ(host().heap.live_blocks.count(b), 0u);
  const uint32_t n = c<uint32_t(uint32_t, uint32_t)>("realloc", 0u, 5u);
  EXPECT_EQ(host().heap.live_blocks.count(n), 1u) << "realloc of null allocates";

  // Counted after the allocation above, so that the refused call can be shown to add or remove no
  // block.
  const size_t live = host().heap.live_blocks.size();
  set_errno(0);
  testkit::CapturedOutput err(stderr);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("realloc", 0x00700010u, 5u)), 0u) << "no heap block: refused";
  EXPECT_THAT(err.text(), testing::HasSubstr("0x00700010, which is not a live heap block"));
  EXPECT_EQ(errno_value(), 12) << "ENOMEM";
  EXPECT_EQ(host().heap.live_blocks.size(), live);
}

TEST_F(MemoryTest, MsizeAndExpandKnowOnlyHeapBlocks) {
  const uint32_t a = c<uint32_t(uint32_t)>("malloc", 20u);
  // _expand changes the recorded size in place, up or down, and never moves the block.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_expand", a, 30u)), a) << "within the block's class";
  EXPECT_EQ(c<uint32_t(uint32_t)>("_msize", a), 30u);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_expand", a, 17u)), a);
  EXPECT_EQ(guest_block_size(ctx, a), 17u);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_expand", a, 1000u)), 0u) << "beyond its class";
  EXPECT_EQ(guest_block_size(ctx, a), 17u) << "the block stays as it was";
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("_expand", 0x00700010u, 16u)), 0u) << "no heap block";

  set_errno(0);
  // The failure value is -1 seen as an unsigned size.
  EXPECT_EQ(c<uint32_t(uint32_t)>("_msize", 0x00700010u), 0xFFFFFFFFu);
  EXPECT_EQ(errno_value(), 22) << "EINVAL";
}

TEST_F(MemoryTest, VectorIteratorsRunEachElementInOrder) {
  std::vector<uint32_t> built, destroyed;
  // The callbacks stand in for guest thiscall functions: the element's address arrives in ECX, and
  // adding 4 to ESP removes the return address as a ret would. The constructor also returns its
  // object in EAX.
  install_function(0x00500000, [&](GuestContext& c) {
    built.push_back(c.ecx);
    c.eax = c.ecx;
    c.esp += 4;
  });
  install_function(0x00500100, [&](GuestContext& c) {
    destroyed.push_back(c.ecx);
    c.esp += 4;
  });
  // eh vector constructor iterator (array, size, count, constructor,
  // destructor): callee removes 20 bytes.
  call<Stdcall, void(uint32_t, uint32_t, int32_t, uint32_t, uint32_t)>(fn("??_L@YGXPAXIHP6EX0@Z1@Z"), 0x600000u,
                                                                        12u, 3, 0x500000u, 0x500100u);
  // Elements lie 12 bytes apart: 0x600000, then +0xC, then +0x18.
  EXPECT_EQ(built, (std::vector<uint32_t>{0x600000, 0x60000c, 0x600018}));
  // The destructor is passed for the case that a constructor fails midway; here all three succeed,
  // so it must not run.
  EXPECT_TRUE(destroyed.empty());
  // eh vector destructor iterator (array, size, count, destructor): the last
  // element first; callee removes 16 bytes.
  call<Stdcall, void(uint32_t, uint32_t, int32_t, uint32_t)>(fn("??_M@YGXPAXIHP6EX0@Z@Z"), 0x600000u, 12u, 3,
                                                            0x500100u);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{0x600018, 0x60000c, 0x600000}));
  call<Stdcall, void(uint32_t, uint32_t, int32_t, uint32_t)>(fn("??_M@YGXPAXIHP6EX0@Z@Z"), 0x600000u, 12u, 0,
                                                            0x500100u);
  EXPECT_EQ(destroyed.size(), 3u) << "a count of 0 destroys nothing";
}

}  // namespace
}  // namespace recomp::crt_test
