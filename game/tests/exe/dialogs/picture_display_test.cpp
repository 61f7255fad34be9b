// Showing one frame of a set: the DIB slot's rows and padding, the hot-spot
// crosshair, where each mode draws, and the record text.
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "dialogs/picture_sets.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/gdi.h"

namespace game::exe::test {
namespace {

// Drives ShowPictureFrame, ShowPictureFrameInfo and ClearPictureWindow against a planted set and a
// 300 x 200 window, then checks what they leave behind. Each display test plants a set in guest
// memory, shows a frame by index and mode, and reads the result from the recorded DIB sections and
// blits. Mode 0 stretches over the window, mode 1 draws at natural size around the hot spot, and
// mode 2 fills a slot without drawing. Slots and device contexts have to be given back after use.
constexpr uint32_t kDisplaySet = 0x08050000u;
constexpr uint32_t kDisplayView = 0x5000;

class PictureDisplay : public DialogTest {
 protected:
  PictureDisplay() {
    // The image data is reached through a global accessor, so it is reset here to keep one test's
    // values out of the next.
    picture_tools_image_data() = {};
    picture_tools_image_data().frame_info_format = plant_cstr(0x08040000u, "%d %d %d %d %d %d %d");
    window(kDisplayView).rect[0] = 10;  // a 300 x 200 window
    window(kDisplayView).rect[1] = 20;
    window(kDisplayView).rect[2] = 310;
    window(kDisplayView).rect[3] = 220;
    // Counts the palette loads and still runs the real function, so the section gets its colours
    // as usual.
    stand_in(SetDibColours, [this](GuestContext& c, int32_t slot, int32_t first, int32_t last) {
      EXPECT_EQ(first, 0);
      EXPECT_EQ(last, 255);
      ++colour_sets;
      return SetDibColours.call_original(c, slot, first, last);
    });
  }
  int colour_sets = 0;
  void plant_set(const std::vector<SetFrame>& frames) {
    const std::string set = picture_set(frames);
    plant_bytes(kDisplaySet, std::vector<uint8_t>(set.begin(), set.end()));
  }
  // The pixel rows of the last DIB section made, as text rows of byte values.
  std::vector<std::vector<uint8_t>> section_rows() {
    // Needs at least one section to exist: rbegin of an empty container can't be dereferenced.
    const Section& s = sections.rbegin()->second;
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < s.height; ++y) {
      rows.emplace_back();
      // Rows are read width bytes apart with no extra stride, which holds because the slot's width
      // is already aligned; padding columns are included.
      for (int32_t x = 0; x < s.width; ++x)
        rows.back().push_back(ctx.read8(s.pixels + static_cast<uint32_t>(y * s.width + x)));
    }
    return rows;
  }
  bool slots_free() {
    for (int32_t slot = 0; slot < kDibSectionCount; ++slot)
      if (ctx.read32(dib_section(slot) + kDibSectionInUse) != 0) return false;
    return true;
  }
};

TEST_F(PictureDisplay, AFrameIsCopiedIntoASlotOfAlignedWidthAndStretched) {
  std::string pixels;
  for (int i = 0; i < 13 * 2; ++i) pixels += static_cast<char>(i + 1);
  // Showing the second frame, behind a one-pixel first one, proves that the frame's own pixel
  // offset is used.
  plant_set({{1, 1, 0, 0, "x"}, {13, 2, 20, 0, pixels}});  // hot spot outside the frame
  ASSERT_EQ(ShowPictureFrame(ctx, kDisplayView, 1, kDisplaySet, 0), 1);
  const auto rows = section_rows();
  ASSERT_EQ(rows.size(), 2u);
  // 13 rounds up to 16, the next multiple of 4.
  ASSERT_EQ(rows[0].size(), 16u);
  for (int x = 0; x < 13; ++x) {
    EXPECT_EQ(rows[0][x], x + 1);
    EXPECT_EQ(rows[1][x], 14 + x);
  }
  EXPECT_EQ(rows[0][13], 0);  // the padding keeps what the section held
  ASSERT_EQ(blits.size(), 1u);
  const Blit& b = blits[0];
  EXPECT_EQ((std::vector<int32_t>{b.x, b.y, b.width, b.height}), (std::vector<int32_t>{0, 0, 300, 200}));
  // The source is the whole slot, so the three padding columns are stretched along with the
  // picture.
  EXPECT_EQ((std::vector<int32_t>{b.source_x, b.source_y, b.source_width, b.source_height}),
            (std::vector<int32_t>{0, 0, 16, 2}));
  EXPECT_EQ(b.rop, 0xCC0020u);
  EXPECT_EQ(colour_sets, 1) << "the slot takes the palette's 256 colours";
  EXPECT_EQ(get_window_dc.count(), 1u);
  EXPECT_EQ(release_dc.count(), 1u);
  EXPECT_TRUE(slots_free());
}

TEST_F(PictureDisplay, NaturalSizePutsTheHotSpotAtTheCentreUnderACrosshair) {
  plant_set({{4, 3, 2, 1, std::string(12, '\x07')}});
  ASSERT_EQ(ShowPictureFrame(ctx, kDisplayView, 0, kDisplaySet, 1), 1);
  // Hot spot (2, 1) turns column 2 and row 1 to 255, with 0xAA where they cross.
  const std::vector<std::vector<uint8_t>> expected = {
      {7, 7, 255, 7}, {255, 255, 0xAA, 255}, {7, 7, 255, 7}};
  EXPECT_EQ(section_rows(), expected);
  {
    // Offset 3 * 4 + 2 = 14 is the crosshair's column one row below the frame, where a line drawn
    // too long would land.
    const Section& s = sections.rbegin()->second;
    EXPECT_EQ(ctx.read8(s.pixels + static_cast<uint32_t>(s.height * s.width + 2)), 0) << "no row past the frame";
  }
  EXPECT_EQ(ctx.read8(kDisplaySet + 20 + 36), 7);  // the set itself is untouched
  EXPECT_EQ(fill_rect.count(), 1u);  // cleared first
  ASSERT_EQ(blits.size(), 1u);
  // The centre (150, 100) less the hot spot (2, 1) gives (148, 99).
  EXPECT_EQ((std::vector<int32_t>{blits[0].x, blits[0].y, blits[0].width, blits[0].height}),
            (std::vector<int32_t>{148, 99, 4, 3}));

  // Hot spots off the frame draw no crosshair but still place it.
  struct Case {
    int32_t hot_x, hot_y, x, y;
  };
  // Column 4 is one past the last, so even with row 0 in range neither line may be drawn.
  for (const Case& c : {Case{-1, 5, 151, 95}, Case{4, 0, 146, 100}, Case{0, 0, 150, 100}}) {
    plant_set({{4, 3, c.hot_x, c.hot_y, std::string(12, '\x07')}});
    // Emptied so that blits[0] is this case's own draw.
    blits.clear();
    ASSERT_EQ(ShowPictureFrame(ctx, kDisplayView, 0, kDisplaySet, 1), 1);
    const bool crosshair = c.hot_x == 0;
    EXPECT_EQ(section_rows()[0][0], crosshair ? 0xAA : 7) << c.hot_x;
    EXPECT_EQ(section_rows()[0][3], crosshair ? 255 : 7) << c.hot_x;
    EXPECT_EQ(blits[0].x, c.x) << c.hot_x;
    EXPECT_EQ(blits[0].y, c.y) << c.hot_x;
  }
}

TEST_F(PictureDisplay, OtherModesRefusalsAndTheRecordText) {
  plant_set({{4, 3, 2, 1, ""}});
  const size_t sections_before = sections.size();
  EXPECT_EQ(ShowPictureFrame(ctx, kDisplayView, 0, kDisplaySet, 2), 1);
  EXPECT_EQ(sections.size(), sections_before + 1);
  EXPECT_TRUE(blits.empty());
  EXPECT_TRUE(slots_free());

  EXPECT_EQ(ShowPictureFrame(ctx, kDisplayView, 0, 0, 0), 0);
  EXPECT_EQ(ShowPictureFrame(ctx, kDisplayView, -1, kDisplaySet, 0), 0);
  EXPECT_EQ(ShowPictureFrame(ctx, kDisplayView, 1, kDisplaySet, 0), 0);  // past the count
  // With every slot marked in use the call must fail before making a section, hence the unchanged
  // count below.
  for (int32_t slot = 0; slot < kDibSectionCount; ++slot) plant32(dib_section(slot) + kDibSectionInUse, 1);
  EXPECT_EQ(ShowPictureFrame(ctx, kDisplayView, 0, kDisplaySet, 0), 0);
  EXPECT_EQ(sections.size(), sections_before + 1);

  EXPECT_EQ(ShowPictureFrameInfo(ctx, kDisplayView, 0, kDisplaySet), 1u);
  // The text starts with the frame's index and ends with width, height and hot spot: 4 3 2 1.
  EXPECT_EQ(window(kDisplayView).text, "0 0 2 4 3 2 1");
  window(kDisplayView).text = "kept";
  EXPECT_EQ(ShowPictureFrameInfo(ctx, kDisplayView, 1, kDisplaySet), 0u) << "past the count";
  EXPECT_EQ(ShowPictureFrameInfo(ctx, kDisplayView, -1, kDisplaySet), 0u);
  EXPECT_EQ(ShowPictureFrameInfo(ctx, kDisplayView, 0, 0), 0u);
  EXPECT_EQ(window(kDisplayView).text, "kept");
}

TEST_F(PictureDisplay, ClearingGivesTheContextBackEvenWhenTheFillFails) {
  fill_rect.returns(0);
  // Fills the stack below esp with junk, so a rectangle field left unset would not pass as zero.
  for (uint32_t at = ctx.esp - recomp::testkit::kUnsetStackBytes; at < ctx.esp; at += 4) ctx.write32(at, 0x5a5a5a5au);
  ClearPictureWindow(ctx, kDisplayView);
  EXPECT_EQ(fill_rect.count(), 1u);
  EXPECT_EQ(fill_rect.last().arg(3), 40u);  // the stock brush
  EXPECT_EQ(release_dc.count(), 1u);
  const uint32_t rect = fill_rect.last().arg(2);
  // The rectangle is relative to the window: 310 - 10 by 220 - 20, starting at 0, 0.
  EXPECT_EQ((std::vector<uint32_t>{ctx.read32(rect), ctx.read32(rect + 4), ctx.read32(rect + 8), ctx.read32(rect + 12)}),
            (std::vector<uint32_t>{0, 0, 300, 200}));

  // Without a context there is nothing to fill or release, so both counts stay at 1.
  get_dc.returns(0);
  ClearPictureWindow(ctx, kDisplayView);
  EXPECT_EQ(fill_rect.count(), 1u);
  EXPECT_EQ(release_dc.count(), 1u);
}

}  // namespace
}  // namespace game::exe::test
