// Binding the engine library: the 86 slots, the three blocks, and unbinding.
#include "engine_binding/engine_binding_fixture.h"
#include "exe/engine_binding/camera.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe::test {
namespace {

// Slot n is planted as kOldSlot + n, so a slot the binding leaves alone still tells its own
// number: slot 48 reads 0xDEAD0030.
constexpr uint32_t kOldSlot = 0xDEAD0000u;

// The constructor plants a nonzero value in the words that binding resets, so the values
// expect_resets looks for can only come from the call itself. The tests then follow one path: look
// up the ordinals, fill the slots, take the three memory blocks, and undo it on unbinding.
class EngineBinding : public EngineBindingTest {
 protected:
  EngineBinding() {
    plant_ordinal_texts();
    for (int n = 1; n <= kEngineEntryCount; ++n) plant32(engine_slot(n), kOldSlot + static_cast<uint32_t>(n));
    plant32(kCameraLockFlag, 1);
    plant32(kEngineStartedFlag, 1);
    plant32(kViewFactor, 9);
    plant_dwords(kViewRectangle, {1, 2, 3, 4});
  }
  // Holds after a successful binding and after a failed one alike. The view rectangle ends as 0,
  // 0, 640, 480.
  void expect_resets() {
    EXPECT_EQ(ctx.read32(kCameraLockFlag), 0u);
    EXPECT_EQ(ctx.read32(kEngineStartedFlag), 0u);
    EXPECT_EQ(ctx.read32(kViewFactor), 0u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ctx.read32(kViewRectangle + 4 * i), (i < 2 ? 0u : i == 2 ? 640u : 480u));
  }
  // Takes all but `free` entries of the memory-block table.
  void leave_free_blocks(int free) {
    // Marks from entry 0 up, so the free entries are the last ones. It only sets marks; a caller
    // that runs it again must clear the table first.
    for (int32_t i = 0; i < kMemoryBlockCount - free; ++i) plant32(memory_block_entry(i) + kBlockInUse, 1);
  }
};

TEST_F(EngineBinding, BindsEveryOrdinalAndAllocatesTheThreeBlocks) {
  EXPECT_EQ(call(BindEngineLibrary, kLibraryName), 1);
  expect_resets();
  EXPECT_EQ(ctx.read32(kEngineLibraryHandle), kPlantedLibrary);
  for (int n = 1; n <= kEngineEntryCount; ++n) EXPECT_EQ(ctx.read32(engine_slot(n)), planted_entry(n)) << n;
  EXPECT_EQ(blocks_in_use(), 3);
  // The three index words hold a position in the block table, not an address.
  const auto block = [&](uint32_t index_word) { return memory_block_entry(static_cast<int32_t>(ctx.read32(index_word))); };
  EXPECT_EQ(ctx.read32(block(kSpanPoolBlockIndex) + kBlockBytes), kSpanPoolBytes);
  EXPECT_EQ(ctx.read32(block(kTextureFileBlockIndex) + kBlockBytes), kTextureFileBytes);
  EXPECT_EQ(ctx.read32(block(kTextureMemoryBlockIndex) + kBlockBytes), kTextureMemoryBytes);
  EXPECT_EQ(ctx.read32(kTextureMemoryAddress), ctx.read32(block(kTextureMemoryBlockIndex) + kBlockData));
  EXPECT_EQ(free_library_calls, 0);
}

TEST_F(EngineBinding, AnUnknownLibraryTouchesNoSlotAndNoBlock) {
  EXPECT_EQ(call(BindEngineLibrary, kOtherName), 0);
  expect_resets();
  EXPECT_EQ(ctx.read32(kEngineLibraryHandle), 0u);
  for (int n = 1; n <= kEngineEntryCount; ++n) EXPECT_EQ(ctx.read32(engine_slot(n)), kOldSlot + n);
  EXPECT_EQ(blocks_in_use(), 0);
}

// Ordinals are bound in ascending order and a result is stored before it is tested: slots 1 to 46
// are new, slot 47 holds the null that ended the loop, and slots from 48 on keep their planted
// values. The handle word still holds the released library, so a nonzero handle doesn't prove that
// one is loaded.
TEST_F(EngineBinding, AMissingOrdinalEndsTheBindingAndReleasesTheLibrary) {
  missing_ordinals = {47};
  EXPECT_EQ(call(BindEngineLibrary, kLibraryName), 0);
  expect_resets();
  for (int n = 1; n <= 46; ++n) EXPECT_EQ(ctx.read32(engine_slot(n)), planted_entry(n)) << n;
  EXPECT_EQ(ctx.read32(engine_slot(47)), 0u);
  for (int n = 48; n <= kEngineEntryCount; ++n) EXPECT_EQ(ctx.read32(engine_slot(n)), kOldSlot + n) << n;
  EXPECT_EQ(free_library_calls, 1);
  EXPECT_EQ(ctx.read32(kEngineLibraryHandle), kPlantedLibrary);  // kept
  EXPECT_EQ(blocks_in_use(), 0);
}

// Each of the three blocks missing in turn ends the binding with 0; the
// texture memory's address is only taken when all three are there.
TEST_F(EngineBinding, AnyMissingBlockFailsTheBinding) {
  // With 0, 1 or 2 entries free it is the first, second or third block that can't be had.
  for (int free : {0, 1, 2}) {
    SCOPED_TRACE(free);
    // Blocks taken before the failure stay marked in use, so the table is cleared for the next
    // round.
    for (int32_t i = 0; i < kMemoryBlockCount; ++i) plant32(memory_block_entry(i) + kBlockInUse, 0);
    leave_free_blocks(free);
    plant32(kTextureMemoryAddress, 0x1234);
    EXPECT_EQ(call(BindEngineLibrary, kLibraryName), 0);
    EXPECT_EQ(blocks_in_use(), kMemoryBlockCount);
    EXPECT_EQ(ctx.read32(kTextureMemoryAddress), 0x1234u);
    // The slots are all bound before the first block is asked for, so even the earliest block
    // failure leaves them filled.
    for (int n = 1; n <= kEngineEntryCount; ++n) EXPECT_EQ(ctx.read32(engine_slot(n)), planted_entry(n));
  }
}

TEST_F(EngineBinding, UnbindingShutsAStartedEngineDownBeforeReleasingTheLibrary) {
  ASSERT_EQ(call(BindEngineLibrary, kLibraryName), 1);
  // Binding has just cleared this flag, and without it unbinding makes no shutdown call.
  plant32(kEngineStartedFlag, 1);
  const uint32_t chain = ctx.read32(ctx.fs_base);
  uint32_t record = 0, try_level = 0xFFFFFFFFu;
  // The guard's record is linked only while the shutdown entry runs, so it has to be read from
  // inside that call.
  entry(4).does([&](recomp::GuestContext& c) {
    log.push_back("EngineShutdown");
    record = c.read32(c.fs_base);
    try_level = c.read32(record + 12);
  });
  EXPECT_EQ(call(UnbindEngineLibrary), 1);
  // The shutdown code lives in the library, so it must run while the library is still loaded.
  EXPECT_EQ(log, (std::vector<std::string>{"EngineShutdown", "FreeLibrary"}));
  EXPECT_EQ(blocks_in_use(), 0);
  // The fault guard was linked around the call: previous record, the C
  // runtime's frame handler, the scope table, try level 0; and unlinked.
  ASSERT_NE(record, 0u);
  EXPECT_EQ(ctx.read32(record + 0), chain);
  EXPECT_EQ(ctx.read32(record + 4), 0x4ae7b0u);
  EXPECT_EQ(ctx.read32(record + 8), 0x4b1020u);
  EXPECT_EQ(try_level, 0u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), chain);
  // Unbinding leaves the started flag as it was; the next binding resets it.
  EXPECT_EQ(ctx.read32(kEngineStartedFlag), 1u);
}

// The second call asks for the library's release again and ignores the failures, which is why two
// release calls are counted and the answer is still 1.
TEST_F(EngineBinding, UnbindingTwiceFailsEachReleaseAndStillAnswersOne) {
  ASSERT_EQ(call(BindEngineLibrary, kLibraryName), 1);
  EXPECT_EQ(call(UnbindEngineLibrary), 1);
  EXPECT_EQ(call(UnbindEngineLibrary), 1);
  EXPECT_EQ(entry(4).count(), 0u);  // never started
  EXPECT_EQ(free_library_calls, 2);
}

// The first 131,072-byte boundary strictly above the texture memory block.
TEST_F(EngineBinding, TextureSlotsStartAtTheNextBoundaryInsideTheBlock) {
  struct Case {
    // 0x01211010 rounds up to 0x01220000, 61424 bytes on. 0x01220000 is itself a boundary and
    // still moves a whole 131072 bytes.
    uint32_t block, first_slot_offset;
  } cases[] = {{0x01211010u, 61424u}, {0x01220000u, 131072u}, {0x01221234u, 126412u}};
  bind_slots();
  for (const Case& c : cases) {
    plant32(kTextureMemoryAddress, c.block);
    call(RestartEngine, kLibraryName, kLibraryName, kLibraryName);
    const uint32_t start = ctx.read32(kEngineParams + kParamsTextureMemory);
    EXPECT_EQ(start - c.block, c.first_slot_offset) << std::hex << c.block;
    EXPECT_EQ(start % kTextureSlotBytes, 0u);
    // The block that starts on a boundary is the tightest case, as it gives up 131072 bytes before
    // the 25 slots begin.
    EXPECT_LE(start + 25 * kTextureSlotBytes, c.block + kTextureMemoryBytes);
  }
}

}  // namespace
}  // namespace game::exe::test
