// The texture cache over a planted slot table: fill order, least recently
// touched eviction with its ties and pins, the load callback's arguments and
// a failed load; and the software engine's polygon queue.
#include "engine/textures/texture_cache.h"

#include <array>

#include "engine/queue/polygon_queue.h"
#include "engine/startup/startup.h"
#include "engine/textures/texture_directory.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kSlotTable = 0x08400000u, kMemory = 0x02000000u, kLoader = 0x0E000300u;
constexpr uint32_t kSlotBytes = 0x20000u;  // a 256 x 256 image of 16-bit pixels

class TextureCacheTest : public EngineTest {
 protected:
  TextureCacheTest() {
    plant_slots(25);
    plant32(TextureCache::kTextureSlotSize, kSlotBytes);
    plant32(Startup::kTextureMemoryBase, kMemory);
    plant32(Startup::kTextureLoadCallbackSlot, kLoader);
    plant32(Textures::kTextureUseCounter, 100);
    for (int32_t i = 0; i < 20; ++i) {
      plant32(texture_record(i) + kTextureValueA, 0xA000u + static_cast<uint32_t>(i));
      plant32(texture_record(i) + kTextureValueB, 0xB000u + static_cast<uint32_t>(i));
    }
    install_function(kLoader, [this](recomp::GuestContext& c) {
      loads.push_back({c.read32(c.esp + 4), c.read32(c.esp + 8), c.read32(c.esp + 12)});
      c.eax = (c.eax & ~0xFFu) | (load_succeeds ? 1u : 0u);
      c.ecx = c.edx = 0xBADBADu;
      c.esp += 4;
    });
  }
  void plant_slots(int32_t count) {
    recomp::guest_fill(ctx, kSlotTable, 0, 4 * 300);
    plant32(Startup::kTextureSlotTablePointer, kSlotTable);
    plant32(Textures::kTextureSlotCount, static_cast<uint32_t>(count));
  }
  // PickTextureSlot on texture `index` -> EBX, checking every other register is kept.
  uint32_t pick(uint32_t index) {
    ctx.eax = 1, ctx.ecx = 2, ctx.edx = 3, ctx.esi = 4, ctx.edi = 5, ctx.ebp = 6, ctx.ebx = index;
    ctx.push32(0);
    recomp::call_guest_address(ctx, TextureCache::kPickTextureSlot);
    EXPECT_EQ((std::array{ctx.eax, ctx.ecx, ctx.edx, ctx.esi, ctx.edi, ctx.ebp}), (std::array{1u, 2u, 3u, 4u, 5u, 6u}));
    return ctx.ebx;
  }
  // TouchTexture on texture `index` (Kovra) -> EBX.
  uint32_t touch(uint32_t index) {
    plant32(Textures::kCurrentTexture, index);
    ctx.eax = 11, ctx.edx = 33, ctx.esi = 44, ctx.edi = 55, ctx.ebp = 66;
    ctx.push32(0);
    recomp::call_guest_address(ctx, TextureCache::kTouchTexture);
    EXPECT_EQ((std::array{ctx.eax, ctx.edx, ctx.esi, ctx.edi, ctx.ebp}), (std::array{11u, 33u, 44u, 55u, 66u}));
    EXPECT_EQ(ctx.read32(TextureCache::kTexelBase), ctx.ebx);
    return ctx.ebx;
  }
  uint32_t slot_word(uint32_t k) { return ctx.read32(kSlotTable + 4 * k); }
  uint32_t resident(int32_t i) { return ctx.read32(texture_record(i) + kTextureSlotAddress); }
  std::vector<std::array<uint32_t, 3>> loads;  // value A, value B, slot address
  bool load_succeeds = true;
};

ENGINE_TEST_F(TextureCacheTest, MissesFillFreeSlotsInOrderWithTheCallbacksArguments) {
  EXPECT_EQ(pick(5), kMemory);
  EXPECT_EQ(pick(9), kMemory + kSlotBytes);
  EXPECT_EQ(pick(2), kMemory + 2 * kSlotBytes);
  EXPECT_EQ(loads, (std::vector<std::array<uint32_t, 3>>{{0xA005, 0xB005, kMemory},
                                                         {0xA009, 0xB009, kMemory + kSlotBytes},
                                                         {0xA002, 0xB002, kMemory + 2 * kSlotBytes}}));
  EXPECT_EQ(slot_word(1), texture_record(9));
  EXPECT_EQ(resident(9), kMemory + kSlotBytes);
  EXPECT_EQ(ctx.read32(TextureCache::kPickedSlotAddress), kMemory + 2 * kSlotBytes);
  EXPECT_EQ(ctx.read32(Textures::kTextureUseCounter), 103u);
}

ENGINE_TEST_F(TextureCacheTest, FullCacheEvictsTheOldestUnpinnedAndTiesGoToTheHigherSlot) {
  plant_slots(4);
  const int32_t stamps[4] = {7, 3, 9, 3};
  for (uint32_t k = 0; k < 4; ++k) {
    const int32_t i = static_cast<int32_t>(k) + 10;
    plant32(kSlotTable + 4 * k, texture_record(i));
    plant32(texture_record(i) + kTextureSlotAddress, kMemory + k * kSlotBytes);
    plant32(texture_record(i) + kTextureStamp, static_cast<uint32_t>(stamps[k]));
  }
  EXPECT_EQ(pick(1), kMemory + 3 * kSlotBytes);
  EXPECT_EQ(slot_word(3), texture_record(1));  // the slot names the newcomer at once
  EXPECT_EQ(resident(13), 0u);
  EXPECT_EQ(ctx.read_i32(texture_record(13) + kTextureStamp), 3);  // its stamp kept
  // a pinned record is skipped even with the smallest stamp
  plant8(texture_record(11) + kTextureKeep, 1);
  plant32(texture_record(1) + kTextureStamp, 500);
  EXPECT_EQ(pick(2), kMemory);  // slot 0, stamp 7
  // every slot pinned, or no slot at all: nothing loaded, no endless scan
  for (int32_t i : {2, 11, 12, 1}) plant8(texture_record(i) + kTextureKeep, 1);
  loads.clear();
  EXPECT_EQ(pick(3), 0u);
  plant_slots(0);
  EXPECT_EQ(pick(3), 0u);
  plant_slots(-5);
  EXPECT_EQ(pick(3), 0u);
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(resident(3), 0u);
  EXPECT_EQ(pick(300), 0u);  // no such record
  EXPECT_TRUE(loads.empty());
  // the oldest in slot 0: its record gives the slot up
  plant_slots(4);
  const int32_t oldest_first[4] = {3, 7, 9, 8};
  for (uint32_t k = 0; k < 4; ++k) {
    const int32_t i = static_cast<int32_t>(k) + 20;
    plant32(kSlotTable + 4 * k, texture_record(i));
    plant32(texture_record(i) + kTextureSlotAddress, kMemory + k * kSlotBytes);
    plant32(texture_record(i) + kTextureStamp, static_cast<uint32_t>(oldest_first[k]));
  }
  EXPECT_EQ(pick(4), kMemory);
  EXPECT_EQ(resident(20), 0u);
  EXPECT_EQ(resident(21), kMemory + kSlotBytes);
}

ENGINE_TEST_F(TextureCacheTest, TouchLoadsOnceAndAFailedLoadKeepsItsSlot) {
  if constexpr (Library::kGlide) {
    // the Glide back end keeps its own selection; only PickTextureSlot is shared
    EXPECT_EQ(TextureCache::kTouchTexture, kNone);
    EXPECT_EQ(TextureCache::kSetCurrentTexture, kNone);
    return;
  }
  load_succeeds = false;
  EXPECT_EQ(touch(4), 0u);
  EXPECT_EQ(resident(4), kMemory);
  EXPECT_EQ(slot_word(0), texture_record(4));
  EXPECT_EQ(loads.size(), 1u);
  // the next touch finds it resident: no callback, the slot as it is
  EXPECT_EQ(touch(4), kMemory);
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_EQ(ctx.ecx, 103u);  // the stamp: one use for the touch, one for the pick, one for this touch
  EXPECT_EQ(ctx.read32(texture_record(4) + kTextureStamp), 103u);
  // a texture index outside the records draws nothing and writes no record
  EXPECT_EQ(touch(300), 0u);
  EXPECT_EQ(touch(0xFFFFFFFFu), 0u);
  EXPECT_EQ(loads.size(), 1u);
  // SetCurrentTexture: current, then touched
  ctx.eax = 6;
  ctx.push32(0);
  recomp::call_guest_address(ctx, TextureCache::kSetCurrentTexture);
  EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), 6u);
  EXPECT_EQ(ctx.ebx, 0u);  // the load failed again
  EXPECT_EQ(resident(6), kMemory + kSlotBytes);
}

class PolygonQueueTest : public EngineTest {};

ENGINE_TEST_F(PolygonQueueTest, AppendsCornersAndStateAndDropsWhenFull) {
  if constexpr (Library::kGlide) {
    EXPECT_FALSE(queue_polygon(ctx, 0x08510000u, 3, 1));  // the Glide back end queues its own way
    return;
  }
  constexpr uint32_t kRecords = 0x08500000u, kCornerList = 0x08510000u;
  for (uint32_t k = 0; k < 48; ++k) {
    for (uint32_t w = 0; w < 9; ++w) plant32(kRecords + 36 * k + 4 * w, k * 100 + w);
    plant32(kCornerList + 4 * k, kRecords + 36 * k);
  }
  plant32(Queue::kMainQueueWritePos, Queue::kMainQueue);
  plant32(Queue::kFlatColourWord, 0xF1);
  plant32(Queue::kCurrentTexture, 0x7E);
  plant32(Queue::kCurrentToleranceTable, 0x70);
  plant32(Queue::kSpanRoutineSlot7, 0x77);
  plant32(Queue::kSpanRoutineSlot8, 0x88);
  EXPECT_TRUE(queue_polygon(ctx, kCornerList + 4, 3, 0x1600ffe5u));
  EXPECT_EQ(ctx.read32(Queue::kMainQueueWritePos), Queue::kMainQueue + 4 * 36);
  EXPECT_EQ(ctx.read32(Queue::kMainQueue), 100u);  // corner 1's first word
  EXPECT_EQ(ctx.read32(Queue::kMainQueue + 2 * 36 + 32), 308u);
  std::array<uint32_t, 7> header{};
  for (uint32_t i = 0; i < 7; ++i) header[i] = ctx.read32(Queue::kMainQueue + 3 * 36 + 4 * i);
  EXPECT_EQ(header, (std::array<uint32_t, 7>{3, 0xF1, 0x7E, 0x70, 0x77, 0x88, 0x1600ffe5u}));
  EXPECT_TRUE(queue_polygon(ctx, kCornerList, 1, 0x16010370u, true));
  EXPECT_EQ(ctx.read32(Queue::kMainQueue + 5 * 36 + kQueuedTexture), kNoQueuedTexture);
  // the last unit that takes a record still takes one of 48 corners; the next is full
  const uint32_t last = Queue::kMainQueue + 36 * 2499;
  plant32(Queue::kMainQueueWritePos, last);
  const uint32_t second = ctx.read32(Queue::kSecondQueueWritePos);
  EXPECT_TRUE(queue_polygon(ctx, kCornerList, 48, 1));
  EXPECT_EQ(ctx.read32(Queue::kMainQueueWritePos), last + 49 * 36);
  EXPECT_EQ(ctx.read32(Queue::kSecondQueueWritePos), second);
  plant32(Queue::kMainQueueWritePos, Queue::kMainQueue + 36 * 2500);
  EXPECT_FALSE(queue_polygon(ctx, kCornerList, 3, 1));
  // no corners, or more than the room kept for the last record: not queued
  plant32(Queue::kMainQueueWritePos, Queue::kMainQueue);
  for (int32_t n : {0, -1, 49}) EXPECT_FALSE(queue_polygon(ctx, kCornerList, n, 1)) << n;
  EXPECT_EQ(ctx.read32(Queue::kMainQueueWritePos), Queue::kMainQueue);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test

namespace game::engine::ENGINE_NS::test {
namespace {

// The shared PickTextureSlot run at both libraries' entries, each over its
// own planted slot table: each answers from its own tables and leaves the
// other library's words as they were.
class BothLibraries : public EngineTest {};

ENGINE_TEST_F(BothLibraries, PickTextureSlotKeepsToItsOwnLibrary) {
  using Own = StartupLayout<Library>;
  using Other = StartupLayout<OtherLibrary>;
  struct Plant {
    uint32_t slot_table_pointer, slot_count, memory_base, callback, slot_size, records;
  };
  const Plant own{Own::kTextureSlotTablePointer, TextureLayout<Library>::kTextureSlotCount, Own::kTextureMemoryBase,
                  Own::kTextureLoadCallbackSlot, TextureCacheLayout<Library>::kTextureSlotSize,
                  TextureLayout<Library>::kTextureRecords};
  const Plant other{Other::kTextureSlotTablePointer, TextureLayout<OtherLibrary>::kTextureSlotCount,
                    Other::kTextureMemoryBase, Other::kTextureLoadCallbackSlot,
                    TextureCacheLayout<OtherLibrary>::kTextureSlotSize, TextureLayout<OtherLibrary>::kTextureRecords};
  constexpr uint32_t kLoader = 0x0E000500u;
  install_function(kLoader, [](recomp::GuestContext& c) {
    c.eax = 1;
    c.esp += 4;
  });
  auto plant_library = [&](const Plant& p, uint32_t table, uint32_t memory, uint32_t size) {
    recomp::guest_fill(ctx, table, 0, 16);
    plant32(p.slot_table_pointer, table);
    plant32(p.slot_count, 4);
    plant32(p.memory_base, memory);
    plant32(p.callback, kLoader);
    plant32(p.slot_size, size);
  };
  plant_library(own, 0x08800000u, 0x02000000u, 0x20000);
  plant_library(other, 0x08800100u, 0x02800000u, 0x8000);
  plant32(0x08800100u, 0x1234);  // the other library's slot 0 is taken
  const std::vector<uint8_t> before = [&] {
    std::vector<uint8_t> b(DataSpan<OtherLibrary>::kEnd - DataSpan<OtherLibrary>::kBegin);
    recomp::copy_from_guest(ctx, b.data(), DataSpan<OtherLibrary>::kBegin, static_cast<uint32_t>(b.size()));
    return b;
  }();
  auto pick = [&](uint32_t address, uint32_t index) {
    ctx.ebx = index;
    ctx.push32(0);
    recomp::call_guest_address(ctx, address);
    return ctx.ebx;
  };
  EXPECT_EQ(pick(TextureCacheLayout<Library>::kPickTextureSlot, 3), 0x02000000u);
  EXPECT_EQ(ctx.read32(0x08800000u), own.records + 3 * 32);
  std::vector<uint8_t> after(before.size());
  recomp::copy_from_guest(ctx, after.data(), DataSpan<OtherLibrary>::kBegin, static_cast<uint32_t>(after.size()));
  EXPECT_TRUE(after == before) << "the other library's data changed";
  // the other library's entry: its own table (slot 0 taken), size and base
  EXPECT_EQ(pick(TextureCacheLayout<OtherLibrary>::kPickTextureSlot, 3), 0x02808000u);
  EXPECT_EQ(ctx.read32(0x08800104u), other.records + 3 * 32);
  EXPECT_EQ(ctx.read32(0x08800004u), 0u);  // this library's slot 1 still free
  // put the other library's data back to its guard bytes for the fixture's check
  recomp::guest_fill(ctx, DataSpan<OtherLibrary>::kBegin, kGuard, DataSpan<OtherLibrary>::kEnd - DataSpan<OtherLibrary>::kBegin);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
