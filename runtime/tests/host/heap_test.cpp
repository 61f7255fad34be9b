#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "guest_test.h"
#include "host/heap.h"
#include "sys/text.h"

namespace {
using namespace recomp;

// The game's own layout: blocks of whole classes, no guard bytes.
class GuestHeapTest : public testkit::GuestTest {
 protected:
  GuestHeapTest() { use_unguarded_heap(); }
};

// The test kit's heap: each block exactly the size asked, guard bytes after.
class GuardedHeapTest : public testkit::GuestTest {
 protected:
  // The guard faults found so far, forgotten so the test can end cleanly.
  std::vector<HeapGuardFault> take_faults() {
    auto faults = guest_heap_guard_faults(ctx);
    host().heap.guard_faults.clear();
    return faults;
  }
};

TEST_F(GuardedHeapTest, AWriteJustPastTheAskedSizeIsSeenWhereverTheBlockEnds) {
  // The last byte of the request, the first past it, and the last guard
  // byte (past the class and the extra guard), for sizes inside a class and
  // at its end.
  for (uint32_t n : {0u, 1u, 12u, 15u, 16u, 17u, 100u}) {
    const uint32_t a = guest_alloc(ctx, n);
    EXPECT_EQ(a % 16, 0u);
    if (n > 0) ctx.write8(a + n - 1, 0x11);
    EXPECT_TRUE(take_faults().empty()) << "n = " << n << ": the block's own last byte";

    ctx.write8(a + n, 0x11);
    auto faults = take_faults();
    ASSERT_EQ(faults.size(), 1u) << "n = " << n;
    EXPECT_EQ(faults[0].block, a);
    EXPECT_EQ(faults[0].size, n);
    EXPECT_EQ(faults[0].offset, n);
    ctx.write8(a + n, kHeapGuardByte);

    const uint32_t last = heap_size_class(n) + kHeapGuardBytes - 1;
    ctx.write8(a + last, 0);
    faults = take_faults();
    ASSERT_EQ(faults.size(), 1u) << "n = " << n;
    EXPECT_EQ(faults[0].offset, last);
    ctx.write8(a + last, kHeapGuardByte);
  }
}

TEST_F(GuardedHeapTest, AWriteOverTheHeaderIsSeenAsAHeaderFault) {
  const uint32_t a = guest_alloc(ctx, 24);
  const uint32_t held = ctx.read32(a - 16);
  ctx.write32(a - 16, held ^ 0x100);  // the word before the block's size
  auto faults = take_faults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].block, a);
  EXPECT_EQ(faults[0].size, 24u);
  EXPECT_TRUE(faults[0].header);
  ctx.write32(a - 16, held);
  EXPECT_TRUE(take_faults().empty());
}

TEST_F(GuardedHeapTest, AFreedOrResizedBlockKeepsItsFaultAndAReusedOneGetsAFreshGuard) {
  const uint32_t a = guest_alloc(ctx, 10);
  ctx.write32(a + 8, 0x12345678);  // the dword's last two bytes are past the block
  ASSERT_TRUE(guest_free(ctx, a));
  auto faults = take_faults();
  ASSERT_EQ(faults.size(), 1u) << "the fault is kept once the block is freed";
  EXPECT_EQ(faults[0].block, a);
  EXPECT_EQ(faults[0].size, 10u);
  EXPECT_EQ(faults[0].offset, 10u);
  EXPECT_FALSE(faults[0].after_free);

  // The new owner's guard starts at its own size.
  const uint32_t b = guest_alloc(ctx, 4);
  ctx.write32(b, 0xAAAAAAAA);
  EXPECT_TRUE(take_faults().empty());
  ctx.write8(b + 4, 0);
  EXPECT_EQ(take_faults().size(), 1u);
  ctx.write8(b + 4, kHeapGuardByte);

  // Resized in place, the guard follows the new size both ways.
  guest_set_block_size(ctx, b, 14);
  ctx.write16(b + 12, 0xBEEF);
  EXPECT_TRUE(take_faults().empty()) << "grown to 14 bytes";
  guest_set_block_size(ctx, b, 3);
  EXPECT_EQ(guest_block_size(ctx, b), 3u);
  EXPECT_EQ(ctx.read8(b + 3), kHeapGuardByte) << "shrunk: the bytes past 3 are guard again";
  EXPECT_TRUE(take_faults().empty());
}

TEST_F(GuardedHeapTest, AFreedBlockWaitsBeforeItIsHandedOutAgainAndAWriteToItIsSeen) {
  const uint32_t a = guest_alloc(ctx, 12);
  ctx.write32(a, 0x11223344);
  ASSERT_TRUE(guest_free(ctx, a));
  EXPECT_EQ(ctx.read32(a), 0x11223344u) << "a freed block keeps its bytes, as the game's heap does";
  const uint32_t b = guest_alloc(ctx, 12);
  EXPECT_NE(b, a) << "not at once: a stale pointer to the old record would find the new one";

  // A write through a stale pointer is reported with the byte it hit.
  const uint8_t held = ctx.read8(a + 5);
  ctx.write8(a + 5, 0x99);
  auto faults = take_faults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].block, a);
  EXPECT_EQ(faults[0].offset, 5u);
  EXPECT_TRUE(faults[0].after_free);
  ctx.write8(a + 5, held);  // as it was

  // Once enough others were freed after it, its class hands it out again,
  // with a fresh guard; the quarantine never holds more than its limit.
  std::vector<uint32_t> others;
  for (size_t i = 0; i < kHeapQuarantineBlocks; ++i) others.push_back(guest_alloc(ctx, 16));
  for (uint32_t o : others) ASSERT_TRUE(guest_free(ctx, o));
  EXPECT_EQ(host().heap.quarantine.size(), kHeapQuarantineBlocks);
  EXPECT_EQ(guest_alloc(ctx, 9), a);
  EXPECT_EQ(ctx.read8(a + 9), kHeapGuardByte);
  EXPECT_TRUE(take_faults().empty());
}

TEST_F(GuardedHeapTest, AWriteAfterFreeIsKeptWhenTheBlockLeavesTheQuarantine) {
  const uint32_t a = guest_alloc(ctx, 12);
  ASSERT_TRUE(guest_free(ctx, a));
  ctx.write8(a + 3, static_cast<uint8_t>(ctx.read8(a + 3) ^ 0xFF));
  for (size_t i = 0; i < kHeapQuarantineBlocks; ++i) ASSERT_TRUE(guest_free(ctx, guest_alloc(ctx, 16)));
  ASSERT_EQ(host().heap.quarantine.size(), kHeapQuarantineBlocks);  // the block has left it
  const auto faults = take_faults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].block, a);
  EXPECT_EQ(faults[0].offset, 3u);
  EXPECT_TRUE(faults[0].after_free);
}

// As a debug heap does, every block comes holding a pattern rather than the
// zeros of untouched memory: a word its owner forgot to write reads as a
// difference. A block handed out again holds the pattern afresh.
TEST_F(GuardedHeapTest, EveryBlockIsHandedOutHoldingTheUnsetPattern) {
  const uint32_t a = guest_alloc(ctx, 7);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ctx.read8(a + i), kHeapUnsetByte) << i;
  EXPECT_EQ(ctx.read8(a + 7), kHeapGuardByte);
  reuse_freed_blocks_at_once();
  ctx.write32(a, 0);
  ASSERT_TRUE(guest_free(ctx, a));
  ASSERT_EQ(guest_alloc(ctx, 5), a);
  EXPECT_EQ(ctx.read32(a), 0xCDCDCDCDu);
  EXPECT_EQ(ctx.read8(a + 4), kHeapUnsetByte);
  EXPECT_EQ(ctx.read8(a + 5), kHeapGuardByte);
}

TEST_F(GuestHeapTest, TheGamesHeapHandsOutUntouchedMemoryAsItIs) {
  const uint32_t a = guest_alloc(ctx, 8);
  EXPECT_EQ(ctx.read32(a), 0u);
  EXPECT_EQ(ctx.read32(a + 4), 0u);
}

TEST_F(GuardedHeapTest, BlocksKeepTheirClassesWithTheGuardBetweenThem) {
  const uint32_t a = guest_alloc(ctx, 5);
  EXPECT_EQ(a, kHeapStart + 16);
  EXPECT_EQ(ctx.read32(a - 16), 16u) << "the class is the game's";
  EXPECT_EQ(guest_block_size(ctx, a), 5u);
  EXPECT_EQ(guest_alloc(ctx, 17), a + 16 + kHeapGuardBytes + 16);
}

TEST_F(GuestHeapTest, RoundsRequestsUpToClassesOfSixteen) {
  struct Case {
    uint32_t n, size_class;
  } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}, {4095, 4096}, {4096, 4096}};
  for (const Case& c : cases) EXPECT_EQ(heap_size_class(c.n), c.size_class) << "n = " << c.n;
}

TEST_F(GuestHeapTest, NewBlocksAreBumpedWithTheirHeaders) {
  const uint32_t a = guest_alloc(ctx, 5);
  EXPECT_EQ(a, kHeapStart + 16);
  EXPECT_EQ(ctx.read32(kHeapStart), 16u);     // size class
  EXPECT_EQ(ctx.read32(kHeapStart + 4), 5u);  // requested size
  EXPECT_EQ(guest_block_size(ctx, a), 5u);

  // 0 bytes is a 16-byte block too; then 17 bytes take a 32-byte block.
  const uint32_t b = guest_alloc(ctx, 0);
  EXPECT_EQ(b, a + 32);
  EXPECT_EQ(ctx.read32(b - 16), 16u);
  const uint32_t c = guest_alloc(ctx, 17);
  EXPECT_EQ(c, b + 32);
  EXPECT_EQ(ctx.read32(c - 16), 32u);
  EXPECT_EQ(ctx.read32(c - 12), 17u);
  EXPECT_EQ(guest_alloc(ctx, 1), c + 48);
  EXPECT_EQ(c % 16, 0u);
}

TEST_F(GuestHeapTest, FreedBlocksComeBackLastInFirstOutAndKeepTheirBytes) {
  const uint32_t a = guest_alloc(ctx, 16);
  const uint32_t b = guest_alloc(ctx, 16);
  ctx.write32(b, 0xDEADBEEF);
  EXPECT_TRUE(guest_free(ctx, a));
  EXPECT_TRUE(guest_free(ctx, b));

  EXPECT_EQ(guest_alloc(ctx, 10), b);
  EXPECT_EQ(guest_block_size(ctx, b), 10u);
  EXPECT_EQ(ctx.read32(b), 0xDEADBEEFu) << "a reused block is not cleared";
  EXPECT_EQ(guest_alloc(ctx, 10), a);
  EXPECT_EQ(guest_alloc(ctx, 10), b + 32) << "both lists are empty again: a new block";
}

TEST_F(GuestHeapTest, BlocksAreOnlyReusedForTheirOwnClass) {
  const uint32_t big = guest_alloc(ctx, 32);
  ASSERT_TRUE(guest_free(ctx, big));
  const uint32_t small = guest_alloc(ctx, 16);
  EXPECT_NE(small, big);
  EXPECT_EQ(small, big + 48) << "a 16-byte request takes a new block, not the free 32-byte one";
  EXPECT_EQ(guest_alloc(ctx, 17), big);
}

TEST_F(GuestHeapTest, ExhaustionStopsTheRunWithoutWrappingAround) {
  // Requests whose class and header reach the end of the heap, among them
  // sizes that would wrap to a small block in 32-bit arithmetic.
  for (uint32_t n : {0xFFFFFFFFu, 0xFFFFFFF0u, 0xE0000000u, 0x40000000u, 0x3FFFFFF1u})
    EXPECT_FATAL(guest_alloc(ctx, n), "the game's heap is full");
  EXPECT_EQ(host().heap.bump, kHeapStart) << "a refused request moves nothing";

  // The largest block that fits ends 16 bytes short of the end; then even a
  // 0-byte request no longer fits.
  EXPECT_EQ(guest_alloc(ctx, 0x3FFFFFE0u), kHeapStart + 16);
  EXPECT_EQ(host().heap.bump, kHeapEnd - 16);
  EXPECT_FATAL(guest_alloc(ctx, 0), "the game's heap is full");
}

TEST_F(GuestHeapTest, RefusesToFreeWhatIsNotALiveBlock) {
  const uint32_t a = guest_alloc(ctx, 16);
  EXPECT_TRUE(guest_free(ctx, 0)) << "0 is ignored";
  ASSERT_TRUE(guest_free(ctx, a));

  struct Case {
    const char* what;
    uint32_t address;
  } cases[] = {
      {"double free", a},
      {"never allocated, inside the heap", a + 64},
      {"inside a block", a + 4},
      {"outside the heap", 0x00401000},
      {"below the first page", 8},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(guest_free(ctx, c.address)) << c.what;
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(hex8(c.address))) << c.what;
  }

  // The free list holds `a` once: it is handed out once, then the heap grows.
  EXPECT_EQ(guest_alloc(ctx, 16), a);
  EXPECT_EQ(guest_alloc(ctx, 16), a + 32);
  EXPECT_EQ(guest_alloc(ctx, 16), a + 64);
  EXPECT_TRUE(guest_free(ctx, a + 64)) << "a block handed out after a refused free is live";
}

// ---- strings ----

TEST_F(GuestHeapTest, EightBitStringsAreLatin1BothWays) {
  plant_bytes(0x1000, {0x47, 0xE9, 0x00});
  const std::string text = read_guest_cstr(ctx, 0x1000);
  EXPECT_EQ(text, "G\u00e9");
  ctx.write32(0x2000, 0xFFFFFFFF);
  EXPECT_EQ(write_guest_cstr(ctx, 0x2000, text), 2u);
  EXPECT_EQ(ctx.read32(0x2000), 0xFF00E947u);

  // Every byte value survives the trip through host text.
  std::vector<uint8_t> all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  all.push_back(0);
  plant_bytes(0x3000, all);
  EXPECT_EQ(write_guest_cstr(ctx, 0x4000, read_guest_cstr(ctx, 0x3000)), 255u);
  for (uint32_t i = 0; i < all.size(); ++i) ASSERT_EQ(ctx.read8(0x4000 + i), all[i]) << "byte " << i;

  EXPECT_EQ(read_guest_cstr(ctx, 0), "");
}

TEST_F(GuestHeapTest, WritesHostTextThatIsNotUtf8ByteForByte) {
  struct Case {
    std::string text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a\xE9" "b", {'a', 0xE9, 'b'}},         // a lone Latin-1 byte
      {"\xE9" "ab", {0xE9, 'a', 'b'}},         // looks like the start of three bytes
      {"x\xC3", {'x', 0xC3}},                  // sequence cut off by the end
      {"\xFF\x80", {0xFF, 0x80}},              // never valid in UTF-8
      {"\xE2\x82\xAC", {0xAC}},                // a real character: its low 8 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_guest_cstr(ctx, 0x1000, c.text), c.bytes.size());
    for (uint32_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(ctx.read8(0x1000 + i), c.bytes[i]) << i;
    EXPECT_EQ(ctx.read8(0x1000 + static_cast<uint32_t>(c.bytes.size())), 0);
  }
}

TEST_F(GuestHeapTest, Utf16StringsGoUnitByUnit) {
  plant_wstr(0x1000, {0xD83D, 0xDE00});
  EXPECT_EQ(read_guest_wstr(ctx, 0x1000), "??") << "surrogates are not combined";
  plant_wstr(0x1100, {'A', 0xE9, 0x20AC, 0xD800, 0xDFFF, 0xE000, 0xFFFF});
  EXPECT_EQ(read_guest_wstr(ctx, 0x1100), "A\u00e9\u20ac??\ue000\uffff");
  EXPECT_EQ(read_guest_wstr(ctx, 0), "");

  // Back again, and a character above U+FFFF keeps only its low 16 bits.
  EXPECT_EQ(write_guest_wstr(ctx, 0x2000, "A\u00e9\u20ac\U0001F600"), 4u);
  const uint16_t expected[] = {'A', 0xE9, 0x20AC, 0xF600, 0};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ctx.read16(0x2000 + 2 * i), expected[i]) << "unit " << i;

  // The ends of UTF-8's one-, two- and three-byte forms, both ways.
  plant_wstr(0x1200, {0x7F, 0x80, 0x7FF, 0x800});
  EXPECT_EQ(read_guest_wstr(ctx, 0x1200), "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80");
  const std::u32string ends = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
  EXPECT_EQ(utf8_to_code_points(code_points_to_utf8(ends)), ends);
  EXPECT_EQ(code_points_to_utf8({0x10000}), "\xF0\x90\x80\x80");
}

// ---- memory utilities ----

#ifdef __linux__
// Whether the host page behind a guest address has been touched.
bool resident(const GuestContext& ctx, uint32_t address) {
  const long page = sysconf(_SC_PAGESIZE);
  auto at = reinterpret_cast<uintptr_t>(ctx.memory + address) & ~static_cast<uintptr_t>(page - 1);
  unsigned char in_core = 0;
  EXPECT_EQ(mincore(reinterpret_cast<void*>(at), 1, &in_core), 0);
  return in_core & 1;
}

TEST_F(GuestHeapTest, CommitTouchesEveryPageOfTheRangeAndNoMore) {
  if (sysconf(_SC_PAGESIZE) != 0x1000) GTEST_SKIP() << "needs 4 KiB host pages";
  ctx.write32(0x30001000, 0x12345678);
  commit_guest_range(ctx, 0x30000FFC, 0x2004);  // last byte at 0x30002FFF
  for (uint32_t page : {0x30000000u, 0x30001000u, 0x30002000u}) EXPECT_TRUE(resident(ctx, page)) << std::hex << page;
  EXPECT_FALSE(resident(ctx, 0x30003000));
  EXPECT_FALSE(resident(ctx, 0x2FFFF000));
  EXPECT_EQ(ctx.read32(0x30001000), 0x12345678u) << "committing keeps what is there";

  commit_guest_range(ctx, 0x31000000, 0);
  EXPECT_FALSE(resident(ctx, 0x31000000));

  // Near the top the range is cut at 0xFFFFFFFF; nothing wraps to page 0.
  commit_guest_range(ctx, 0xFFFFE800, 0x10000);
  EXPECT_TRUE(resident(ctx, 0xFFFFE000));
  EXPECT_TRUE(resident(ctx, 0xFFFFF000));
  EXPECT_FALSE(resident(ctx, 0));
  commit_guest_range(ctx, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_FALSE(resident(ctx, 0));
}
#endif

// Byte-at-a-time model of a move inside the 32-bit space.
void model_move(std::vector<uint8_t>& bytes, const std::vector<uint32_t>& addresses, uint32_t dst, uint32_t src,
                uint32_t length, const GuestContext& ctx) {
  std::vector<uint8_t> taken(length);
  for (uint32_t i = 0; i < length; ++i) taken[i] = ctx.read8(src + i);
  for (uint32_t i = 0; i < length; ++i)
    for (size_t k = 0; k < addresses.size(); ++k)
      if (addresses[k] == static_cast<uint32_t>(dst + i)) bytes[k] = taken[i];
}

TEST_F(GuestHeapTest, CopiesAndFillsWrapAtTheTopOfTheSpace) {
  // One window of 32 bytes across the wrap: 0xFFFFFFF0 up to 0x0000000F.
  std::vector<uint32_t> addresses;
  for (uint32_t i = 0; i < 32; ++i) addresses.push_back(0xFFFFFFF0u + i);
  auto plant_pattern = [&] {
    for (size_t k = 0; k < addresses.size(); ++k) ctx.write8(addresses[k], static_cast<uint8_t>(0x40 + k));
  };
  auto current = [&] {
    std::vector<uint8_t> v;
    for (uint32_t a : addresses) v.push_back(ctx.read8(a));
    return v;
  };

  struct Case {
    const char* what;
    uint32_t dst, src, length;
  } cases[] = {
      {"source wraps", 0x00000008, 0xFFFFFFFC, 8},
      {"destination wraps", 0xFFFFFFFA, 0x00000008, 10},
      {"both wrap, moving up", 0xFFFFFFFE, 0xFFFFFFF8, 12},
      {"both wrap, moving down", 0xFFFFFFF4, 0xFFFFFFFA, 12},
      {"overlap across the wrap, up", 0x00000002, 0xFFFFFFFE, 8},
      {"overlap across the wrap, down", 0xFFFFFFFE, 0x00000002, 8},
      {"plain overlap, up", 0x00000004, 0x00000001, 9},
      {"plain overlap, down", 0x00000001, 0x00000004, 9},
      // A range that ends one byte past the top wraps too.
      {"source one byte across the top", 0x00000008, 0xFFFFFFFF, 2},
      {"destination one byte across the top", 0xFFFFFFFF, 0x00000008, 2},
  };
  for (const Case& c : cases) {
    plant_pattern();
    std::vector<uint8_t> expected = current();
    model_move(expected, addresses, c.dst, c.src, c.length, ctx);
    guest_copy(ctx, c.dst, c.src, c.length);
    EXPECT_EQ(current(), expected) << c.what;
    EXPECT_EQ(ctx.memory[0x100000000ull], 0) << c.what << ": nothing is written past the top of the space";
  }

  plant_pattern();
  std::vector<uint8_t> expected = current();
  for (size_t k = 0; k < addresses.size(); ++k)
    if (addresses[k] >= 0xFFFFFFFEu || addresses[k] < 3) expected[k] = 0xAB;
  guest_memset(ctx, 0xFFFFFFFE, 5, 0xAB);
  EXPECT_EQ(current(), expected);
  EXPECT_EQ(ctx.memory[0x100000000ull], 0) << "nothing is written past the top of the space";

  // Host buffers in and out across the wrap.
  const uint8_t in[6] = {1, 2, 3, 4, 5, 6};
  copy_to_guest(ctx, 0xFFFFFFFD, in, 6);
  EXPECT_EQ(ctx.read8(0xFFFFFFFF), 3);
  EXPECT_EQ(ctx.read8(0), 4);
  uint8_t out[6] = {};
  copy_from_guest(ctx, out, 0xFFFFFFFD, 6);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(in, in + 6));
  EXPECT_EQ(ctx.memory[0x100000000ull], 0);
}

}  // namespace
