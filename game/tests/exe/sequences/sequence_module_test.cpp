// The sequence module's start-up, shutdown and setters.
#include <gtest/gtest.h>

#include "sequences_fixture.h"

namespace game::exe::test {
namespace {

class SequenceModuleTest : public SequenceTest {
 protected:
  // Runs after the base constructor and replaces the frame block planted there with -1, so each
  // test starts with no block held.
  SequenceModuleTest() {
    sequence_image_data().frame_block_name = plant_cstr(kText, "sequence frame");
    plant32(kSequenceFrameBlock, 0xFFFFFFFFu);
  }
  // The image data is shared state that outlives the fixture, so the planted name's address is
  // cleared before another test can see it.
  ~SequenceModuleTest() override { sequence_image_data() = {}; }

  std::vector<int32_t> words(uint32_t at, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(ctx.read_i32(at + 4 * static_cast<uint32_t>(i)));
    return out;
  }
};

TEST_F(SequenceModuleTest, StartUpSetsTheRectanglesAndAZeroedFrameBuffer) {
  // Display mode 3 gives a buffer rectangle of the full 520 by 340, mode 1 one of half that in
  // each direction, 260 by 170. The view rectangle and the block are the same in both.
  for (int32_t mode : {1, 3}) {
    display_mode = mode;
    // Values other than the expected ones are planted first, so that each check below proves a
    // write by the start-up.
    plant32(kSequenceFastForwardCount, 7);
    plant32(kSequenceVoiceCycleA, 2);
    plant32(kSequenceVoiceCycleB, 1);
    set_rect(kSequenceBufferRect, 5, 6, 7, 8);
    set_rect(kSequenceViewRect, 1, 2, 3, 4);  // the fixture's own rectangle is the one written
    ASSERT_EQ(call(InitSequenceModule), 1);
    EXPECT_EQ(words(kSequenceViewRect, 4), (std::vector<int32_t>{60, 34, 520, 340}));
    if (mode == 3) {
      EXPECT_EQ(words(kSequenceBufferRect, 4), (std::vector<int32_t>{0, 0, 520, 340}));
    } else {
      EXPECT_EQ(words(kSequenceBufferRect, 4), (std::vector<int32_t>{0, 0, 260, 170}));
    }
    EXPECT_EQ(ctx.read_i32(kSequenceBlitX), 60);
    EXPECT_EQ(ctx.read_i32(kSequenceBlitY), 34);
    EXPECT_EQ(ctx.read_i32(kSequenceFastForwardCount), 0);
    EXPECT_EQ(ctx.read_i32(kSequenceVoiceCycleA), 0);
    EXPECT_EQ(ctx.read_i32(kSequenceVoiceCycleB), 0);

    const int32_t block = ctx.read_i32(kSequenceFrameBlock);
    const uint32_t entry = memory_block_entry(block);
    // Two bytes a pixel: 2 * 520 * 340 = 353600 bytes, with a pitch of 520 * 2 = 1040.
    EXPECT_EQ(ctx.read32(entry + kBlockBytes), 2u * 520 * 340);
    EXPECT_EQ(ctx.read_i32(entry + kBlockWidth), 520);
    EXPECT_EQ(ctx.read_i32(entry + kBlockHeight), 340);
    EXPECT_EQ(ctx.read_i32(entry + kBlockPitch), 1040);
    EXPECT_EQ(guest_text(entry + kBlockName), "sequence frame");
    const std::string pixels = guest_bytes(ctx.read32(entry + kBlockData), 2 * 520 * 340);
    // Finding no byte other than zero means the whole buffer was cleared.
    EXPECT_EQ(pixels.find_first_not_of('\0'), std::string::npos);

    // Shut down inside the loop, so the second mode's start-up allocates its own block.
    ASSERT_EQ(call(ShutdownSequenceModule), 1);
    EXPECT_TRUE(block_freed(block));
  }
}

TEST_F(SequenceModuleTest, AFullBlockTableFailsTheStartUp) {
  // With every entry marked in use the allocation finds no free one, and the start-up answers 0.
  for (int32_t n = 0; n < kMemoryBlockCount; ++n) plant32(memory_block_entry(n) + kBlockInUse, 1);
  EXPECT_EQ(call(InitSequenceModule), 0);
  // A failed release is only logged.
  plant32(kSequenceFrameBlock, 0xFFFFFFFFu);
  EXPECT_EQ(call(ShutdownSequenceModule), 1);
}

TEST_F(SequenceModuleTest, SettersStoreTheRectanglesAndTheBlitCorner) {
  call(SetSequenceViewRect, 65, 57, 518, 306);
  EXPECT_EQ(words(kSequenceViewRect, 4), (std::vector<int32_t>{65, 57, 518, 306}));
  EXPECT_EQ(ctx.read_i32(kSequenceBlitX), 65);
  EXPECT_EQ(ctx.read_i32(kSequenceBlitY), 57);
  set_rect(kSequenceBufferRect, 9, 9, 9, 9);
  call(SetSequenceBufferRect, 66, 58, 259, 153);
  // The buffer rectangle keeps only the size and its origin becomes (0, 0). The x and y passed go
  // to the blit corner, replacing the 65 and 57 of the view rectangle, so the setter called last
  // decides the corner.
  EXPECT_EQ(words(kSequenceBufferRect, 4), (std::vector<int32_t>{0, 0, 259, 153}));
  EXPECT_EQ(ctx.read_i32(kSequenceBlitX), 66);
  EXPECT_EQ(ctx.read_i32(kSequenceBlitY), 58);
  call(SetSequenceOverlayMode, 7);
  EXPECT_EQ(ctx.read_i32(kSequenceOverlayMode), 7);
}

}  // namespace
}  // namespace game::exe::test
