// The memory, text, path and message exports.
#include <climits>

#include "host/heap.h"
#include "kostrab_test.h"

namespace game::kostrab::test {
namespace {

using Exports = KostrabTest;
using Memory = KostrabTest;
using Text = KostrabTest;
using Path = KostrabTest;
using Message = KostrabTest;

constexpr uint32_t kA = 0x08030000u;
constexpr uint32_t kB = 0x08031000u;
constexpr uint32_t kDrive = 0x08032000u;
constexpr uint32_t kDir = 0x08033000u;
constexpr uint32_t kName = 0x08034000u;
constexpr uint32_t kExt = 0x08035000u;

TEST_F(Exports, EachAnswersAtItsAddressAndLeavesTheArgumentsToTheCaller) {
  const uint32_t addresses[] = {0x14001000, 0x14001030, 0x14001050, 0x14001060, 0x14001070,
                                0x140010b0, 0x14001160, 0x14001180, 0x14001190, 0x140011a0,
                                0x140011b0, 0x140011f0, 0x14001220, 0x14001250, 0x14001290};
  for (uint32_t a : addresses) EXPECT_TRUE(ctx.functions.contains(a)) << std::hex << a;
  // As an engine calls them: through the address, C convention.
  plant_cstr(kB, "grass");
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t, uint32_t)>(0x14001220u, kA, kB)), kA);
  EXPECT_EQ((call<Cdecl, int32_t(int32_t, int32_t)>(0x140011a0u, 6, 7)), 42);
}

TEST_F(Memory, AllocGivesABlockOfTheSizeAndFreeTakesItBack) {
  for (uint32_t bytes : {0u, 1u, 15000u, 32500u, 65535u}) {
    const size_t live = live_blocks();
    const uint32_t block = call(LibAlloc, bytes);
    ASSERT_NE(block, 0u) << bytes;
    EXPECT_EQ(guest_block_size(ctx, block), bytes);
    call(LibFree, block);
    EXPECT_EQ(live_blocks(), live);
  }
  call(LibFree, 0u);  // nothing to give back
}

TEST_F(Memory, AllocAnswersZeroWhenNoMemoryIsLeft) {
  reuse_freed_blocks_at_once();  // the game's heap hands a freed block out again at once
  // More than the whole heap: malloc's 0, not a stop of the run.
  for (uint32_t bytes : {0x40000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) EXPECT_EQ(call(LibAlloc, bytes), 0u) << bytes;
  // A block on the free list is still handed out when the heap's top is used up.
  const uint32_t block = call(LibAlloc, 64u);
  call(LibFree, block);
  host().heap.bump = kHeapEnd - 16;
  EXPECT_EQ(call(LibAlloc, 64u), block);
  EXPECT_EQ(call(LibAlloc, 64u), 0u);
}

TEST_F(Memory, MultiplyKeepsTheLow32Bits) {
  struct Case {
    int32_t a, b, product;
  } cases[] = {{6, 7, 42}, {-3, 5, -15}, {-4, -4, 16}, {0x10000, 0x10000, 0},
               {0x7FFFFFFF, 2, -2}, {INT_MIN, -1, INT_MIN}, {123, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(call(LibMultiply, c.a, c.b), c.product) << c.a << " x " << c.b;
}

TEST_F(Memory, FillStoresTheLowByteOfTheValueOverExactlyTheCount) {
  for (uint32_t bytes : {0u, 1u, 3u, 4u, 7u, 8u, 13u}) {
    guest_fill(ctx, kA, 0xCC, 32);
    EXPECT_EQ(call(LibFill, kA + 1, 0x12345AB, bytes), kA + 1);
    EXPECT_EQ(ctx.read8(kA), 0xCC);
    for (uint32_t i = 0; i < bytes; ++i) EXPECT_EQ(ctx.read8(kA + 1 + i), 0xAB) << bytes << " at " << i;
    EXPECT_EQ(ctx.read8(kA + 1 + bytes), 0xCC) << bytes;
  }
  EXPECT_EQ(call(LibFill, kA, -1, 4u), kA);
  EXPECT_EQ(ctx.read32(kA), 0xFFFFFFFFu);
}

TEST_F(Text, CompareOrdersBytesAsUnsignedValues) {
  struct Case {
    std::string a, b;
    int32_t result;
  } cases[] = {
      {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1}, {"abc", "ab", 1},
      {"", "", 0},        {"tank", "tank", 0}, {"\xE9", "z", 1},  {"z", "\xE9", -1},
      {"Tank", "tank", -1},  // case counts
      {"abcde", "abcdf", -1},  // a difference in the second byte of a step
  };
  for (const Case& c : cases) {
    plant_cstr(kA, c.a);
    plant_cstr(kB, c.b);
    EXPECT_EQ(call(LibStrCompare, kA, kB), c.result) << c.a << " vs " << c.b;
  }
}

TEST_F(Text, CopyAndAppendWriteTheTextWithItsTerminator) {
  struct Case {
    bool append;
    std::string dest, src, result;
  } cases[] = {
      {false, "old text", "new", "new"},
      {false, "old", "", ""},
      {true, "Cannot open ", "land.dat", "Cannot open land.dat"},
      {true, "", "abc", "abc"},
      {true, "abc", "", "abc"},
  };
  for (const Case& c : cases) {
    guest_fill(ctx, kA, '#', 64);
    plant_cstr(kA, c.dest);
    plant_cstr(kB, c.src);
    const uint32_t routine = c.append ? LibStrAppend.address : LibStrCopy.address;
    EXPECT_EQ((call<Cdecl, uint32_t(uint32_t, uint32_t)>(routine, kA, kB)), kA);
    const uint32_t n = static_cast<uint32_t>(c.result.size());
    EXPECT_EQ(guest_bytes(kA, n + 1), c.result + std::string(1, '\0')) << c.dest << " + " << c.src;
    if (c.dest.size() <= n) {
      EXPECT_EQ(ctx.read8(kA + n + 1), '#');  // nothing written past the terminator
    }
  }
}

TEST_F(Path, MakePathJoinsThePartsThatAreThere) {
  struct Case {
    const char *drive, *dir, *name, *ext, *result;
  } cases[] = {
      {"C", "data", "file", "bin", "C:data\\file.bin"},
      {"CD", "data", "file", "bin", "C:data\\file.bin"},  // only the drive's first character
      {"C", "data\\", "file", "bin", "C:data\\file.bin"},
      {"C", "data/", "file", "bin", "C:data/file.bin"},
      {"C", "data", "file", ".bin", "C:data\\file.bin"},
      {"", "models", "tank", "", "models\\tank"},  // the engines' shape: empty drive and extension
      {nullptr, "models", "tank", nullptr, "models\\tank"},
      {nullptr, nullptr, "tank", "3do", "tank.3do"},
      {"D", nullptr, nullptr, "txt", "D:.txt"},
      {"", "", "", "", ""},
      {nullptr, nullptr, nullptr, nullptr, ""},
      {"", "\xE4\x5C", "x", "", "\xE4\x5Cx"},  // a single-byte code page: 0x5C ends the folder
  };
  plant_cstr(0, "Z");  // a missing part is not read, not even at address 0
  for (const Case& c : cases) {
    guest_fill(ctx, kA, '#', 64);
    auto text = [&](uint32_t at, const char* s) { return s == nullptr ? 0u : plant_cstr(at, s); };
    call(LibMakePath, kA, text(kDrive, c.drive), text(kDir, c.dir), text(kName, c.name), text(kExt, c.ext));
    const uint32_t n = static_cast<uint32_t>(std::string(c.result).size());
    EXPECT_EQ(guest_bytes(kA, n + 1), std::string(c.result) + std::string(1, '\0')) << c.result;
    EXPECT_EQ(ctx.read8(kA + n + 1), '#');
  }
}

TEST_F(Path, MakePathStopsAtTheEnginesBufferSize) {
  // "C:" + folder + "\\" + name + ".ext": 207 bytes and the name.
  struct Case {
    size_t dir, name;
    bool fits;
  } cases[] = {
      {200, 52, true},    // 259 bytes and the terminator fill the buffer exactly
      {200, 53, false},   // one byte over: the extension's last letter goes
      {200, 120, false},  // the name is cut
      {300, 10, false},   // the folder alone is too long
  };
  for (const Case& c : cases) {
    guest_fill(ctx, kA, '#', 400);
    plant_cstr(kDir, std::string(c.dir, 'd'));
    plant_cstr(kName, std::string(c.name, 'n'));
    call(LibMakePath, kA, plant_cstr(kDrive, "C"), kDir, kName, plant_cstr(kExt, "ext"));
    const std::string full = "C:" + std::string(c.dir, 'd') + "\\" + std::string(c.name, 'n') + ".ext";
    ASSERT_EQ(full.size() < kPathBufferSize, c.fits);
    const std::string kept = full.substr(0, kPathBufferSize - 1);
    const auto n = static_cast<uint32_t>(kept.size());
    EXPECT_EQ(guest_bytes(kA, n + 1), kept + std::string(1, '\0')) << c.dir << "/" << c.name;
    EXPECT_EQ(ctx.read8(kA + n + 1), '#');  // nothing past the terminator
    EXPECT_LE(n + 1, kPathBufferSize);
  }
}

TEST_F(Message, QuietShowsNothing) {
  plant_cstr(kA, "Cannot open textures.dir");
  for (int32_t quiet : {1, -1, 0x100}) EXPECT_EQ(call(LibMessage, kA, quiet), 0u) << quiet;
  EXPECT_EQ(owner_window->count(), 0u);
  EXPECT_EQ(message_box->count(), 0u);
}

TEST_F(Message, NotQuietShowsOneBoxOwnedByTheSystemsWindow) {
  plant_cstr(kA, "Cannot open textures.dir");
  plant_cstr(kMessageCaption, "Engine");
  message_box->returns(2);
  EXPECT_EQ(call(LibMessage, kA, 0), 2u);
  EXPECT_EQ(owner_window->count(), 1u);
  ASSERT_EQ(message_box->count(), 1u);
  EXPECT_EQ(message_box->last().arg(1), kOwnerWindow);
  EXPECT_EQ(message_box->last().arg(2), kA);
  EXPECT_EQ(message_box->last().arg(3), kMessageCaption);
  EXPECT_EQ(message_box->last().arg(4), 0u);  // MB_OK
}

}  // namespace
}  // namespace game::kostrab::test
