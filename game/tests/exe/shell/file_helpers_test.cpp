// Whole files into memory blocks, and removing files, over a temporary game
// folder behind the kernel32 emulation.
#include "exe/shell/file_helpers.h"

#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

// Loads files from a temporary game folder into memory blocks through ReadFileToBlock, and deletes
// one through RemoveFile. A load hands back a table index in a word of guest memory, and the tests
// follow it to the entry and its data. The failure test breaks one step per round and checks that
// the index word, the block count and the open handles end as they began.
class FileHelpers : public ShellTest {
 protected:
  uint32_t block_data(int32_t index) { return ctx.read32(memory_block_entry(index) + kBlockData); }
};

TEST_F(FileHelpers, ReadsAWholeFileIntoABlockEndedByAZero) {
  write_file("set.dat", "picture");
  plant32(kWord, 0x5A5A5A5Au);
  ASSERT_EQ(call(ReadFileToBlock, plant_cstr(kText, "set.dat"), kWord), 1);
  const auto index = static_cast<int32_t>(ctx.read32(kWord));
  EXPECT_EQ(ctx.read32(memory_block_entry(index) + kBlockBytes), 8u);
  EXPECT_EQ(guest_text(block_data(index)), "picture");
  EXPECT_EQ(guest_text(memory_block_entry(index) + kBlockName), "file");  // what the block list shows
  EXPECT_TRUE(open_handles().empty());

  // With no contents the block is still one byte long, the terminator alone: 0 + 1, as 7 + 1 gives
  // 8 above.
  write_file("empty.dat", "");
  ASSERT_EQ(call(ReadFileToBlock, plant_cstr(kText, "empty.dat"), kOtherWord), 1);
  const auto empty = static_cast<int32_t>(ctx.read32(kOtherWord));
  EXPECT_EQ(ctx.read32(memory_block_entry(empty) + kBlockBytes), 1u);
  EXPECT_EQ(ctx.read8(block_data(empty)), 0u);
}

TEST_F(FileHelpers, AFailureKeepsNoBlockNoFileAndTheCallersWord) {
  write_file("set.dat", "picture");
  const uint32_t read_file_slot = ctx.read32(kReadFileSlot);
  struct Case {
    const char* what;
    const char* name;
    bool fill_table, break_read, break_size = false, break_close = false;
  };
  for (const Case& c : {Case{"missing file", "gone.dat", false, false}, Case{"table full", "set.dat", true, false},
                        Case{"read error", "set.dat", false, true}, Case{"size error", "set.dat", false, false, true},
                        Case{"close error", "set.dat", false, false, false, true}}) {
    FreeAllMemBlocks(ctx);
    // Undoes the fake slot of the read error round, so that the later rounds fail only at their
    // own step.
    plant32(kReadFileSlot, read_file_slot);
    stand_in(FileSize, [&c](GuestContext& g, uint32_t handle, uint32_t out) {
      return c.break_size ? 0 : FileSize.call_original(g, handle, out);
    });
    int closes = 0;
    stand_in(CloseFileHandle, [&](GuestContext& g, uint32_t handle) {
      ++closes;
      const int32_t closed = CloseFileHandle.call_original(g, handle);
      // The handle is really closed and only the answer turns into a failure, so the check for
      // open handles still holds.
      return c.break_close ? 0 : closed;
    });
    if (c.fill_table)
      for (int32_t i = 0; i < kMemoryBlockCount; ++i) plant32(memory_block_entry(i) + kBlockInUse, 1);
    if (c.break_read) {
      // ReadFile is stdcall with five words of arguments, so the fake has to pop 20 bytes.
      fake(0x0E000000u).returns(0).pops(20);
      plant32(kReadFileSlot, 0x0E000000u);
    }
    const int before = blocks_in_use();
    plant32(kWord, 0x5A5A5A5Au);
    EXPECT_EQ(call(ReadFileToBlock, plant_cstr(kText, c.name), kWord), 0) << c.what;
    EXPECT_EQ(ctx.read32(kWord), 0x5A5A5A5Au) << c.what;
    EXPECT_EQ(blocks_in_use(), before) << c.what;
    EXPECT_TRUE(open_handles().empty()) << c.what;
    // A missing file gives no handle to close; the other cases fail after the open and must close
    // exactly once.
    EXPECT_EQ(closes, std::string(c.what) == "missing file" ? 0 : 1) << c.what;
    // These entries were only marked and got no memory, so the marks go before FreeAllMemBlocks
    // runs in the next round.
    if (c.fill_table)
      for (int32_t i = 0; i < kMemoryBlockCount; ++i) plant32(memory_block_entry(i) + kBlockInUse, 0);
  }
}

TEST_F(FileHelpers, RemovesFilesOfTheGameFolder) {
  write_file("old.sav", "x");
  EXPECT_NE(call(RemoveFile, plant_cstr(kText, "old.sav")), 0u);
  EXPECT_FALSE(file_exists("old.sav"));
  EXPECT_EQ(call(RemoveFile, plant_cstr(kText, "old.sav")), 0u);
}

}  // namespace
}  // namespace game::exe::test
