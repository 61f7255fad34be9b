// The panel pictures, the shared panel drawing routines, and a unit's
// derived values with the purchase of orders and classes.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/palette.h"
#include "exe/mission/info_panels.h"
#include "exe/rules/unit_rules.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"
#include "exe/display/primitives.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kPanelPixels = 0x08800000u;
// The pitch is in bytes. The picture block test turns x 10 into an offset of 20 bytes, so a pixel
// takes two bytes and a row holds 640 pixels, the width that the clip checks expect.
constexpr int32_t kPanelPitch = 1280;
// The 0x1000 spacing lets the fakes turn an address back into a slot number: a set at 0x08103000
// less kSets is 0x3000, which divides to slot 3. The colour tables are spaced the same way, so
// both addresses give the same number for one slot.
constexpr uint32_t kSets = 0x08100000u;     // slot n's picture set at + n * 0x1000
constexpr uint32_t kColourTables = 0x08200000u;   // slot n's colour table at + n * 0x1000

// One recorded BlitClipped call, with the set's address already reduced to its slot. The defaulted
// equality lets whole vectors be compared, so the order of the draws is checked along with their
// places, and the stream operator makes a mismatch readable in the test output.
struct InfoPanelBlit {
  int32_t slot, frame, x, y;
  bool operator==(const InfoPanelBlit&) const = default;
};
std::ostream& operator<<(std::ostream& os, const InfoPanelBlit& b) {
  return os << "{" << b.slot << ", " << b.frame << ", " << b.x << ", " << b.y << "}";
}

// Sets up the five picture slots in guest memory and replaces the display routines with fakes that
// record what they are asked. Nothing is painted: the tests compare blits, clip and font_targets.
// The records pile up over a test's calls, so a test that makes several calls clears blits between
// them or expects the joined list.
class PanelGraphics : public recomp::testkit::GuestTest {
 protected:
  PanelGraphics() {
    for (int n = 1; n <= 5; ++n) {
      const InfoPanelSlot& s = info_panel_slot(n);
      // Slot n gets memory block 30 + n for its picture set and 40 + n for its colour table. The
      // panel routines go from the slot to the block index and from there to the data, so both the
      // index and the block's entry must be planted. FreeingReleasesEveryBlock relies on these
      // same numbers.
      plant32(s.picture_block, 30 + n);
      plant32(s.colour_table, 40 + n);
      for (auto [index, data] : {std::pair{30 + n, kSets + n * 0x1000}, {40 + n, kColourTables + n * 0x1000}}) {
        plant32(memory_block_entry(index) + kBlockInUse, 1);
        plant32(memory_block_entry(index) + kBlockData, data);
      }
      // The count matters to the routines that check a frame number: frame 11 is the last that
      // they draw as asked, and 12 falls back to frame 0. Other routines draw fixed frames such as
      // 19 or 21 from slot 1 without regard to this count, so those still appear in the expected
      // lists.
      plant32(kSets + n * 0x1000 + 4, 12);  // frames in the set
    }
    // The kind table in an order of the test's own: kind k reaches body 5 - k.
    const uint32_t bodies[] = {0x473f65, 0x473f6c, 0x473f73, 0x473f7a, 0x473f7e, 0x473f85};
    // Kind 0 gets bodies[5], 0x473f85, and kind 5 gets bodies[0], 0x473f65. The expected frames
    // follow from this table, so changing the order here changes the frames in GaugePips and
    // EveryBoxKindHasItsFrame.
    for (uint32_t k = 0; k < 6; ++k) plant32(kPanelBoxFrameTable + 4 * k, bodies[5 - k]);
    // Remembers which slot's colour table was chosen last. The fake BlitClipped compares it with
    // the slot of the set being drawn, so a routine that draws from a slot without first choosing
    // that slot's colours fails in whichever test calls it.
    stand_in(SetBlitPalette, [this](recomp::GuestContext&, uint32_t table) {
      palette_slot = static_cast<int32_t>((table - kColourTables) / 0x1000);
      return table;
    });
    stand_in(SetClipRect, [this](recomp::GuestContext&, int32_t, int32_t, int32_t w, int32_t h) {
      clip = {w, h};
    });
    // The pixel address is kept as an offset from kPanelPixels, so 0 means that the font writes to
    // the panel's own target.
    stand_in(SetFontTarget, [this](recomp::GuestContext&, int32_t font, uint32_t pixels, int32_t pitch) {
      font_targets.push_back({font, static_cast<int32_t>(pixels - kPanelPixels), pitch});
      return 1;
    });
    // These two words are the frame's hot spot, x and then y, which routines subtract from the
    // asked position. Each frame gets its own pair: frame 11 has 12 and 23, frame 0 has 1 and 1. A
    // draw with the wrong frame's hot spot, or with x and y swapped, therefore usually lands
    // somewhere else than expected.
    stand_in(GetPictureFrameWord28, [](recomp::GuestContext&, int32_t frame, uint32_t) { return frame + 1; });
    stand_in(GetPictureFrameWord32, [](recomp::GuestContext&, int32_t frame, uint32_t) { return 2 * frame + 1; });
    stand_in(BlitClipped, [this](recomp::GuestContext&, uint32_t set, uint32_t frame, uint32_t pixels, int32_t pitch,
                                 int32_t x, int32_t y) {
      const auto slot = static_cast<int32_t>((set - kSets) / 0x1000);
      EXPECT_EQ(slot, palette_slot);
      EXPECT_EQ(pixels, kPanelPixels);
      EXPECT_EQ(pitch, kPanelPitch);
      blits.push_back({slot, static_cast<int32_t>(frame), x, y});
      return 1;
    });
    // Routines such as DrawPanelTextBox and the icon drawers take no target, so they use the one
    // set here. Without this call the fake BlitClipped would not see kPanelPixels and kPanelPitch.
    EXPECT_EQ(call(SetInfoPanelTarget, kPanelPixels, kPanelPitch), 1);
  }
  // No slot has the number -1, so a blit made before any colour table is chosen fails the
  // comparison in the fake BlitClipped.
  int32_t palette_slot = -1;
  std::pair<int32_t, int32_t> clip;
  std::vector<std::vector<int32_t>> font_targets;
  std::vector<InfoPanelBlit> blits;
};

// The box is drawn first, then the filled pips leftwards from x + 10 in steps of 5, then the
// unfilled ones rightwards from x + 20, all 30 rows below the box. With total 5 and filled 3 that
// is frame 19 at 110, 105 and 100, and 5 - 3 = 2 pips of frame 10 at 120 and 125. With total 2 and
// filled 4 there are four filled pips and no unfilled ones: the negative difference draws nothing.
TEST_F(PanelGraphics, GaugePips) {
  struct Case {
    uint32_t kind, total, filled;
    std::vector<InfoPanelBlit> expected;
  } cases[] = {
      {0, 0, 0, {{1, 4, 100, 50}}},  // kind 0 reaches the last body: frame 4
      {5, 5, 3, {{1, 5, 100, 50}, {1, 19, 110, 80}, {1, 19, 105, 80}, {1, 19, 100, 80}, {1, 10, 120, 80},
                 {1, 10, 125, 80}}},
      {2, 2, 4, {{1, 0, 100, 50}, {1, 19, 110, 80}, {1, 19, 105, 80}, {1, 19, 100, 80}, {1, 19, 95, 80}}},
  };
  for (const Case& c : cases) {
    blits.clear();
    EXPECT_EQ(call(DrawPanelTextBox, c.kind, 1, 100, 50, c.total, c.filled), 1) << c.kind;
    EXPECT_EQ(blits, c.expected) << c.kind;
  }
  EXPECT_EQ(clip, std::make_pair(640, 480));
  EXPECT_EQ(font_targets.back(), (std::vector<int32_t>{1, 0, kPanelPitch}));
  blits.clear();
  // Kind 6 is the first past the six table entries. It is refused with 0 and draws no box,
  // although one filled pip was asked for.
  EXPECT_EQ(call(DrawPanelTextBox, 6u, 2, 100, 50, 3u, 1u), 0);
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(font_targets.back()[0], 2) << "the font is aimed before the kind is checked";
}

TEST_F(PanelGraphics, EveryBoxKindHasItsFrame) {
  // The fixture's table runs backwards: kind k reaches body 5 - k.
  const int32_t frames[6] = {4, 3, 0, 2, 1, 5};
  for (uint32_t kind = 0; kind < 6; ++kind) {
    blits.clear();
    EXPECT_EQ(call(DrawPanelTextBox, kind, 1, 100, 50, 0u, 0u), 1) << kind;
    EXPECT_EQ(blits, (std::vector<InfoPanelBlit>{{1, frames[kind], 100, 50}})) << kind;
  }
}

TEST_F(PanelGraphics, IconsFallBackToFrame0PastTheirFrames) {
  EXPECT_EQ(call(DrawPanelIconA, 50, 60, 11), 1);
  EXPECT_EQ(call(DrawPanelIconA, 50, 60, 12), 1);
  EXPECT_EQ(call(DrawPanelIconB, 50, 60, 3), 1);
  // Icon A draws from slot 5 and icon B from slot 3. Frame 12 is replaced by frame 0 before the
  // hot spot is looked up, so the second icon is moved by frame 0's 1 and 1, not by the 13 and 25
  // of frame 12.
  EXPECT_EQ(blits, (std::vector<InfoPanelBlit>{{5, 11, 50 - 12, 60 - 23}, {5, 0, 50 - 1, 60 - 1}, {3, 3, 50 - 4, 60 - 7}}));
}

TEST_F(PanelGraphics, PictureBlockStripsEndOnTheLastRow) {
  std::vector<std::vector<uint32_t>> copies;
  stand_in(CopyRows32, [&](recomp::GuestContext&, uint32_t src, uint32_t dst, int32_t sp, int32_t dp, uint32_t bytes,
                           uint32_t rows) {
    copies.push_back({src, dst, static_cast<uint32_t>(sp), static_cast<uint32_t>(dp), bytes, rows});
  });
  // Parameter 2 answers the bytes per pixel and parameter 3 the rows of the display. Both enter
  // the expected addresses: 10 pixels become 20 bytes, and a picture of 100 rows starts at row 480
  // - 100 = 380.
  stand_in(GetDisplayParam, [](recomp::GuestContext&, int32_t n) { return n == 2 ? 2 : n == 3 ? 480 : 640; });
  constexpr uint32_t kData = 0x08900000u;
  const uint32_t entry = memory_block_entry(60);
  plant32(entry + kBlockData, kData);
  plant32(entry + kBlockHeight, 100);
  plant32(entry + kBlockPitch, 1280);
  EXPECT_EQ(call(DrawPictureBlock, kPanelPixels, kPanelPitch, 60, 10, 999, 1), 0) << "block not in use";
  EXPECT_TRUE(copies.empty());
  plant32(entry + kBlockInUse, 1);
  // The 999 has no effect on the result: the strip still ends on the display's last row. The final
  // argument selects the strip, 180 bytes a row for 1 and 750 for 0.
  EXPECT_EQ(call(DrawPictureBlock, kPanelPixels, kPanelPitch, 60, 10, 999, 1), 1);
  EXPECT_EQ(call(DrawPictureBlock, kPanelPixels, kPanelPitch, 60, 0, 0, 0), 1);
  // More rows than the display: only the last 480 rows, from the target's top.
  plant32(entry + kBlockHeight, 500);
  EXPECT_EQ(call(DrawPictureBlock, kPanelPixels, kPanelPitch, 60, 10, 0, 1), 1);
  EXPECT_EQ(copies, (std::vector<std::vector<uint32_t>>{
                        {kData + 20, kPanelPixels + 380 * 1280 + 20, 1280, 1280, 180, 100},
                        {kData, kPanelPixels + 380 * 1280, 1280, 1280, 750, 100},
                        {kData + 20 * 1280 + 20, kPanelPixels + 20, 1280, 1280, 180, 480},
                    }));
  // The height is taken as signed. Read as unsigned it would exceed 480 and be cut to a full
  // display of rows; as -1 it copies nothing, and the call still answers 1.
  plant32(entry + kBlockHeight, 0xffffffffu);
  EXPECT_EQ(call(DrawPictureBlock, kPanelPixels, kPanelPitch, 60, 10, 0, 1), 1);
  EXPECT_EQ(copies.size(), 3u) << "a picture of -1 rows copies nothing";
}

TEST_F(PanelGraphics, LoadingStopsAtTheFirstMissingFile) {
  std::vector<std::string> calls;
  std::vector<uint32_t> folders;
  int pictures = 0;
  // Handing the name's address back unchanged lets the later fakes log which name they were given,
  // so the expected strings can be built from the slot's own fields.
  stand_in(BuildDataPath, [&](recomp::GuestContext&, uint32_t folder, uint32_t name) {
    folders.push_back(folder);
    return name;
  });
  stand_in(ReadFileToBlock, [&](recomp::GuestContext&, uint32_t name, uint32_t block) {
    calls.push_back("picture " + std::to_string(name) + " " + std::to_string(block));
    // The counter rises before it is compared, so the first two pictures load and the third fails.
    // Slot 3 then gets no palette or table call, and slots 4 and 5 are not reached.
    return ++pictures < 3 ? 1 : 0;
  });
  stand_in(LoadBitmapPalette, [&](recomp::GuestContext&, uint32_t name, uint32_t palette, int32_t, int32_t last) {
    calls.push_back("palette " + std::to_string(name) + " " + std::to_string(palette) + " " + std::to_string(last));
    return 1;
  });
  // A value that IsRgb565 would not be expected to give: finding 7 in the table calls shows that
  // its answer is passed on as the format and not replaced by a constant.
  stand_in(IsRgb565, [](recomp::GuestContext&) { return 7; });
  stand_in(BuildPalette16, [&](recomp::GuestContext&, uint32_t palette, uint32_t out, int32_t format) {
    calls.push_back("table " + std::to_string(palette) + " " + std::to_string(out) + " " + std::to_string(format));
    return 0;  // not looked at
  });
  EXPECT_EQ(call(LoadInfoPanelGraphics), 0);
  auto s = [](int n) { return info_panel_slot(n); };
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "picture " + std::to_string(s(1).picture_name) + " " + std::to_string(s(1).picture_block),
                       "palette " + std::to_string(s(1).palette_name) + " " + std::to_string(s(1).palette) + " 255",
                       "table " + std::to_string(s(1).palette) + " " + std::to_string(s(1).colour_table) + " 7",
                       "picture " + std::to_string(s(2).picture_name) + " " + std::to_string(s(2).picture_block),
                       "palette " + std::to_string(s(2).palette_name) + " " + std::to_string(s(2).palette) + " 255",
                       "table " + std::to_string(s(2).palette) + " " + std::to_string(s(2).colour_table) + " 7",
                       "picture " + std::to_string(s(3).picture_name) + " " + std::to_string(s(3).picture_block),
                   }));
  EXPECT_EQ(folders, (std::vector<uint32_t>{4, 0, 4, 0, 4}));  // pictures from folder 4, palettes from 0
  // Five slots raise the counter from -10 to -5 at most, so each picture loads and the loader runs
  // to its end. The calls list was compared before this, so what the second run adds to it does
  // not matter.
  pictures = -10;
  EXPECT_EQ(call(LoadInfoPanelGraphics), 1);
}

// Every picture block is freed, then every colour table; a block that was
// not in use does not stop the rest, and the answer is 1 all the same.
TEST_F(PanelGraphics, FreeingReleasesEveryBlock) {
  std::vector<int32_t> freed;
  stand_in(FreeMemBlock, [&](recomp::GuestContext&, int32_t index) {
    freed.push_back(index);
    return index == 33 ? 0 : 1;
  });
  EXPECT_EQ(call(FreeInfoPanelGraphics), 1);
  EXPECT_EQ(freed, (std::vector<int32_t>{31, 32, 33, 34, 35, 41, 42, 43, 44, 45}));
}

TEST_F(PanelGraphics, DetailPanelIcons) {
  constexpr uint32_t kDetailUnit = 0x08a00000u;
  constexpr uint32_t kOther = 0x08900000u;
  guest_fill(ctx, kDetailUnit, 0, kUnitRecordSize);
  // The target is first moved away from the panel, so that a change made by DrawUnitDetailPanel
  // can be seen. A unit not in use must leave this address standing; one in use sets its own
  // target even when it has no flag to draw.
  SetInfoPanelTarget(ctx, kOther, 64);
  call(DrawUnitDetailPanel, kDetailUnit, kPanelPixels, kPanelPitch, 300, 400, 0);
  EXPECT_EQ(ctx.read32(kInfoPanelTargetPixels), kOther) << "a unit not in use sets nothing";
  plant8(kDetailUnit + 22, 3);
  call(DrawUnitDetailPanel, kDetailUnit, kPanelPixels, kPanelPitch, 300, 400, 0);
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(ctx.read32(kInfoPanelTargetPixels), kPanelPixels);
  EXPECT_EQ(palette_slot, 2);
  EXPECT_EQ(clip, std::make_pair(640, 480));

  // One hot spot for all frames from here on, so the expected places show the grid alone: the
  // corner 300, 400 gives 298, 397. Layout 0 steps 18 pixels in both directions, and layout 1
  // steps 19 across and 15 down. That is why flag 5's icon is at x 316 in one and 317 in the
  // other.
  stand_in(GetPictureFrameWord28, [](recomp::GuestContext&, int32_t, uint32_t) { return 2; });
  stand_in(GetPictureFrameWord32, [](recomp::GuestContext&, int32_t, uint32_t) { return 3; });
  plant8(kDetailUnit + kUnitOrderFlags + 5, 1);
  call(DrawUnitDetailPanel, kDetailUnit, kPanelPixels, kPanelPitch, 300, 400, 0);
  call(DrawUnitDetailPanel, kDetailUnit, kPanelPixels, kPanelPitch, 300, 400, 1);
  EXPECT_EQ(blits, (std::vector<InfoPanelBlit>{{2, 2, 316, 397}, {2, 2, 317, 397}}));

  // Every flag set to 1; flags 3 and 4 only with a posture code.
  struct Case {
    uint8_t flag_value, posture;
    int32_t layout;
    std::vector<InfoPanelBlit> expected;
  } cases[] = {
      {1, 1, 0, {{2, 0, 298, 397}, {2, 1, 298, 397}, {2, 2, 316, 397}, {2, 4, 334, 397}, {2, 6, 298, 415},
                 {2, 7, 298, 415}, {2, 5, 334, 433}, {2, 3, 316, 415}, {2, 8, 334, 415}, {2, 9, 334, 415},
                 {2, 10, 298, 433}, {2, 11, 316, 433}}},
      {1, 255, 1, {{2, 0, 298, 397}, {2, 1, 298, 397}, {2, 2, 317, 397}, {2, 4, 336, 397}, {2, 5, 374, 397},
                   {2, 3, 298, 412}, {2, 8, 317, 412}, {2, 9, 317, 412}, {2, 10, 336, 412}, {2, 11, 355, 412}}},
      {1, 7, 1, {{2, 0, 298, 397}, {2, 1, 298, 397}, {2, 2, 317, 397}, {2, 4, 336, 397}, {2, 6, 355, 397},
                 {2, 7, 355, 397}, {2, 5, 374, 397}, {2, 3, 298, 412}, {2, 8, 317, 412}, {2, 9, 317, 412},
                 {2, 10, 336, 412}, {2, 11, 355, 412}}},
      {1, 0, 0, {{2, 0, 298, 397}, {2, 1, 298, 397}, {2, 2, 316, 397}, {2, 4, 334, 397}, {2, 5, 334, 433},
                 {2, 3, 316, 415}, {2, 8, 334, 415}, {2, 9, 334, 415}, {2, 10, 298, 433}, {2, 11, 316, 433}}},
      {2, 1, 0, {}},
      {255, 1, 0, {}},
      {1, 1, 2, {}},
  };
  for (const Case& c : cases) {
    guest_fill(ctx, kDetailUnit + kUnitOrderFlags, c.flag_value, kOrderFlagCount);
    plant8(kDetailUnit + 88, c.posture);
    blits.clear();
    call(DrawUnitDetailPanel, kDetailUnit, kPanelPixels, kPanelPitch, 300, 400, c.layout);
    EXPECT_EQ(blits, c.expected) << int(c.flag_value) << " " << int(c.posture) << " " << c.layout;
  }
}

// ---- the unit info panel ----

class UnitInfoPanel : public PanelGraphics {
 protected:
  UnitInfoPanel() {
    // Numbers are formatted by the runtime's own wsprintfA, reached through the planted import
    // slot. The format strings must therefore be in guest memory at the addresses the routines
    // use, or the recorded texts would not match.
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant_cstr(0x4c11ccu, "%d");
    plant_cstr(0x4ccb64u, "%d/%d");
    plant_cstr(0x4ccb60u, "--");
    plant_cstr(0x4c4884u, "-");
    plant_cstr(0x4ca958u, "x%d");
    stand_in(DrawFontText, [this](recomp::GuestContext& c, int32_t, uint32_t t, int32_t x, int32_t y, uint32_t,
                                  uint32_t c1, uint32_t c2, uint32_t, uint32_t, int32_t align) {
      texts.push_back(recomp::read_guest_bytes_until_nul(c, t, 256) + "@" + std::to_string(x) + "," +
                      std::to_string(y) + " " + std::to_string(c1) + "/" + std::to_string(c2) + " a" +
                      std::to_string(align));
      return 1;
    });
    stand_in(PutPixel, [this](recomp::GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t colour, int32_t,
                              int32_t) { pixels.push_back({x, y, static_cast<int32_t>(colour)}); });
    // Fixes the pixel format as 5-6-5, on which the colour numbers expected by these tests depend.
    // The frame size below is fixed for the same reason: BarsBlockStacksItsPips counts its rows up
    // from a frame 60 rows high.
    stand_in(IsRgb565, [](recomp::GuestContext&) { return 1; });
    stand_in(GetPictureFrameWidth, [](recomp::GuestContext&, int32_t, uint32_t) { return 80; });
    stand_in(GetPictureFrameHeight, [](recomp::GuestContext&, int32_t, uint32_t) { return 60; });
  }
  std::vector<std::string> texts;
  std::vector<std::array<int32_t, 3>> pixels;
};

TEST_F(UnitInfoPanel, StatePipColumnsAndTexts) {
  // Counts 12 and 10 both put ten pips in the column at x 42, but 12 packs them 2 rows apart and
  // 10 leaves 3, so the last pip is at 23 - 18 = 5 or 23 - 27 = -4. Level 255 prints as a dash.
  // The pair changes colour between 7 of 12 and 6 of 12.
  struct Case {
    uint32_t count_a, level, current, maximum;
    int32_t spacing;
    std::string level_text, pair_text;
  } cases[] = {
      {12, 255, 7, 12, 2, "-@53,-7 65504/23232 a0", "7/12@0,32 65535/38034 a0"},
      {10, 1, 6, 12, 3, "1@53,-7 63488/22528 a0", "6/12@0,32 63488/38912 a0"},
  };
  for (const Case& c : cases) {
    blits.clear();
    texts.clear();
    EXPECT_EQ(call(DrawUnitStateTexts, 4, 0, 0, 1u, c.current, c.maximum, c.count_a, 0u, c.level, 99u, 2u), 1);
    std::vector<InfoPanelBlit> right;
    for (const InfoPanelBlit& b : blits) if (b.frame == 9 && b.x == 42) right.push_back(b);
    ASSERT_EQ(right.size(), 10u) << c.count_a;
    for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(right[k].y, 23 - k * c.spacing) << c.count_a;
    EXPECT_EQ(texts, (std::vector<std::string>{c.level_text, c.pair_text}));
    EXPECT_EQ(blits.front(), (InfoPanelBlit{1, 11, 0, 0}));
    EXPECT_EQ(blits[1], (InfoPanelBlit{1, 13, 28 - 14, 13 - 27})) << "kind 1, at its hot spot";
    EXPECT_EQ(blits.back(), (InfoPanelBlit{1, 10, 44, 28})) << "two badges";
  }
}

TEST_F(UnitInfoPanel, StatsBlockPicturesAndWedgeGauge) {
  // A class whose byte +61 holds its own number has no next class, so the next-class mark stays
  // out of the blits compared below.
  plant8(unit_class_record(3) + 61, 3);  // no next class
  // used = second: 30 columns; the base below second turns the gauge blue.
  plant8(unit_class_record(3) + 58, 10);
  plant8(unit_class_record(3) + kClassPicture, 2);
  // The name argument is the address of the "%d" text, and it is drawn as it stands, without
  // formatting. That is why the first expected text is "%d".
  EXPECT_EQ(call(DrawUnitStatsBlock, 0, 100, 200, 3u, 1, 0x4c11ccu, 4, 9, 20u, 20u, 0u, 5, 6, 0u, 0u), 1);
  // The class picture 33, 7 and the emblem 23, 27 into the block, each at its hot spot.
  EXPECT_EQ(blits, (std::vector<InfoPanelBlit>{{3, 2, 133 - 3, 207 - 5}, {4, 1, 123 - 2, 227 - 3}, {1, 7, 100, 200}}));
  std::map<int32_t, int32_t> heights;
  std::map<int32_t, int32_t> colours;
  // Groups the pixels by column, counted from the wedge's left edge at x 143. The count of pixels
  // is the column's height, and the colour kept is that of the last pixel put there. No pixel may
  // lie below row 219, so the columns grow upwards.
  for (auto [x, y, colour] : pixels) {
    ++heights[x - 143];
    colours[x - 143] = colour;
    EXPECT_LE(y, 219);
  }
  ASSERT_EQ(heights.size(), 30u);
  const int32_t expected[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12,
                              13, 14, 15, 16};
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(heights[i], expected[i]) << i;
  // In 5-6-5 form green 232 gives 1856 and full blue gives 31, together 1887, with no red bits.
  EXPECT_EQ(colours[29], ((232 & 0xfc) << 3) | (255 >> 3)) << "green 232, blue";
  EXPECT_EQ(texts, (std::vector<std::string>{"%d@180,197 65535/6371 a2", "4/9@173,236 65535/25388 a2",
                                              "5@114,236 64672/24960 a2", "6@137,236 65535/25388 a2"}));

  // Second amount 0: no wedge instead of a division by zero.
  pixels.clear();
  EXPECT_EQ(call(DrawUnitStatsBlock, 0, 100, 200, 3u, 0, 0x4c11ccu, 0, 255, 5u, 0u, 0u, 5, 254, 0u, 0u), 1);
  EXPECT_TRUE(pixels.empty());
  EXPECT_EQ(texts.back(), "x254@137,236 65535/25388 a2");
  // The texts of the first call are still in the list, so the entries are counted from its end:
  // the last three are the pair and the two numbers.
  EXPECT_EQ(texts[texts.size() - 3], "--@173,236 63488/24576 a2") << "no pair at 255, red at amount 0";

  // Class 20: the name alone.
  blits.clear();
  texts.clear();
  EXPECT_EQ(call(DrawUnitStatsBlock, 0, 100, 200, 20u, 0, 0x4c11ccu, 4, 9, 20u, 20u, 1u, 5, 6, 0u, 0u), 1);
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(texts.size(), 1u);
}

// The badge kinds 1 to 5 through the badge table to their frames, at both
// ends of the range and beyond; and the next-class mark below class 40 and
// from 40 on.
TEST_F(UnitInfoPanel, BadgeAndNextClassFramesOfTheClassBlock) {
  // Entry 0 belongs to badge 1. Here badges 1 and 5 share the body that draws frame 21, badges 2
  // and 4 the one for frame 22, and badge 3 has frame 23. Badges 0 and 6 lie outside the table and
  // draw nothing.
  plant_dwords(kPanelBadgeTable, {0x47479b, 0x4747d7, 0x4747f0, 0x4747d7, 0x47479b});
  struct Case {
    uint32_t cls, badge;
    std::vector<InfoPanelBlit> after_block;  // what follows the block frame
  } cases[] = {
      {3, 0, {}},
      {3, 1, {{1, 21, 126, 224}}},
      {3, 2, {{1, 22, 126, 224}}},
      {3, 3, {{1, 23, 126, 224}}},
      {3, 5, {{1, 21, 126, 224}}},
      {3, 6, {}},
      {39, 4, {{1, 25, 78, 231}, {1, 22, 126, 224}}},
      {40, 0, {{1, 24, 78, 231}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    SCOPED_TRACE(c.badge);
    // Class 3 names itself and so has no next class; the others name the class after them. Class
    // 39 then shows frame 25 and class 40 frame 24, each before the badge, if there is one.
    plant8(unit_class_record(c.cls) + 61, static_cast<uint8_t>(c.cls == 3 ? 3 : c.cls + 1));
    blits.clear();
    EXPECT_EQ(call(DrawUnitStatsBlock, 0, 100, 200, c.cls, 1, 0x4c11ccu, 4, 9, 0u, 20u, c.badge, 5, 6, 0u, 0u), 1);
    // The class picture and emblem come before the block frame and are left out of the comparison.
    // Searching for the frame keeps the test independent of how many blits precede it.
    const auto block = std::find(blits.begin(), blits.end(), InfoPanelBlit{1, 7, 100, 200});
    ASSERT_NE(block, blits.end());
    EXPECT_EQ(std::vector<InfoPanelBlit>(block + 1, blits.end()), c.after_block);
  }
}

TEST_F(UnitInfoPanel, StatusTags) {
  constexpr uint32_t kTagUnit = 0x08a00000u;
  plant_cstr(kTagUnit, "Rook");
  int32_t bank = 2;
  bool measures = true;
  stand_in(MeasureFontText, [&](recomp::GuestContext& c, int32_t, uint32_t, uint32_t out) {
    // The name's measured width places the tag behind it: x 40 plus width 40 plus a gap of 4 gives
    // the 84 in the expected texts.
    c.write32(out, 40);
    return measures ? 1 : 0;
  });
  stand_in(GetTextBank, [&](recomp::GuestContext&) { return bank; });
  stand_in(SelectTextBank, [&](recomp::GuestContext&, int32_t b) {
    bank = b;
    return 1;
  });
  stand_in(GetBankText, [&](recomp::GuestContext&, int32_t n) {
    // The tag's text must be fetched while bank 3 is selected, and the loop checks after each call
    // that bank 2 is back. Leaving bank 3 selected would change the texts of whatever is drawn
    // next.
    EXPECT_EQ(bank, 3);
    return plant_cstr(0x08b00000u, "tag" + std::to_string(n));
  });
  // Level 0 gives text 70 and level 1 text 71. At level 2 an amount of 0 gives 73, and a remainder
  // whose low byte is 0 gives 72; 0x300 is such a remainder although the whole number is not 0.
  // With none of these, no tag is drawn and the answer is still 1.
  struct Case {
    uint32_t remainder, level, amount;
    std::string expected;
  } cases[] = {
      {5, 0x100, 1, "tag70@84,9 63488/24576 a0"},  // only the low byte of the level counts
      {5, 1, 1, "tag71@84,9 39296/24800 a0"},
      {5, 2, 0, "tag73@84,9 63488/24576 a0"},
      {0x300, 2, 1, "tag72@84,9 64704/25056 a0"},
      {5, 2, 1, ""},
  };
  for (const Case& c : cases) {
    texts.clear();
    EXPECT_EQ(call(DrawUnitStatusTag, 0, 40, 9, kTagUnit, c.remainder, c.level, c.amount), 1);
    EXPECT_EQ(texts, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected});
    EXPECT_EQ(bank, 2);
  }
  measures = false;
  // When the name cannot be measured there is no place for the tag, and the call answers 0.
  EXPECT_EQ(call(DrawUnitStatusTag, 0, 40, 9, kTagUnit, 5u, 0u, 1u), 0);
}

TEST_F(UnitInfoPanel, PanelBlocksByLayout) {
  constexpr uint32_t kPanelUnit = 0x08a00000u;
  guest_fill(ctx, kPanelUnit, 0, kUnitRecordSize);
  std::vector<std::string> calls;
  auto record = [&](uint32_t address, const char* name) {
    // The name is captured by value because it is a parameter of record, which has returned by the
    // time the fake runs. The calls list lives as long as the test body and can be captured by
    // reference.
    fake(address).returns(1).does([&calls, name](recomp::GuestContext&) { calls.push_back(name); });
  };
  record(DrawUnitCaption.address, "caption");
  record(DrawUnitStatusTag.address, "tag");
  record(DrawUnitStateTexts.address, "state");
  record(DrawUnitBarsBlock.address, "bars");
  record(DrawUnitStatsBlock.address, "class");
  record(DrawUnitValueText.address, "value");
  record(DrawUnitDetailPanel.address, "detail");
  for (uint32_t a : {GetUnitClassValue2.address, GetTypeValuePlusStrength.address, GetUnitStrengthLevel.address,
                     GetUnitCounter.address, GetUnitHealthClass.address, GetUnitClassValue.address}) {
    fake(a).returns(0);
  }
  EXPECT_EQ(call(DrawUnitInfoPanel, kPanelUnit, kPanelPixels, kPanelPitch, 10, 20, 0, 1, 2), 0);
  EXPECT_TRUE(calls.empty());
  plant8(kPanelUnit + kUnitInUse, 5);
  // Layout 1 draws the state block alone; layout 0 draws all seven, in the order compared below.
  EXPECT_EQ(call(DrawUnitInfoPanel, kPanelUnit, kPanelPixels, kPanelPitch, 10, 20, 1, 1, 2), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"state"});
  calls.clear();
  call(DrawUnitInfoPanel, kPanelUnit, kPanelPixels, kPanelPitch, 10, 20, 0, 1, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"caption", "tag", "state", "bars", "class", "value", "detail"}));
  calls.clear();
  // The unit record is filled with zeros, so its type is 0. A 1 in byte +121 of that type removes
  // the class block and leaves the other six in their order.
  plant8(unit_type_record(0) + 121, 1);
  call(DrawUnitInfoPanel, kPanelUnit, kPanelPixels, kPanelPitch, 10, 20, 0, 1, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"caption", "tag", "state", "bars", "value", "detail"}));
}

// Each block gets the unit's own fields and the values of its getters, at
// its place beside the panel's corner.
TEST_F(UnitInfoPanel, PanelBlocksGetTheUnitsValues) {
  constexpr uint32_t kPanelUnit = 0x08a00000u;
  // Neighbouring bytes get different values, so a block that is handed the wrong field shows a
  // wrong number. The type and class indexes are overwritten afterwards because they select the
  // records that are prepared below.
  for (uint32_t i = 0; i < kUnitRecordSize; ++i) plant8(kPanelUnit + i, static_cast<uint8_t>(100 + i));
  plant8(kPanelUnit + kUnitTypeIndex, 2);
  plant8(unit_type_record(2) + kTypeKind, 0);
  plant8(kPanelUnit + kUnitClassIndex, 4);
  plant8(unit_class_record(4) + kClassWeaponKind, 9);
  std::map<std::string, recomp::testkit::Fake*> blocks;
  for (auto [address, name] : {std::pair{DrawUnitCaption.address, "caption"}, {DrawUnitStatusTag.address, "tag"},
                               {DrawUnitStateTexts.address, "state"}, {DrawUnitBarsBlock.address, "bars"},
                               {DrawUnitStatsBlock.address, "class"}, {DrawUnitValueText.address, "value"},
                               {DrawUnitDetailPanel.address, "detail"}}) {
    blocks[name] = &fake(address).returns(1);
  }
  // The first two results are wider than a byte, which shows the narrowing: the tag gets the low
  // byte of 0x150 less the recovery counter, and the state block gets 0x34 from 0x1234.
  fake(GetUnitClassValue2.address).returns(0x150);
  fake(GetTypeValuePlusStrength.address).returns(0x1234);
  fake(GetUnitStrengthLevel.address).returns(5);
  fake(GetUnitCounter.address).returns(6);
  fake(GetUnitHealthClass.address).returns(7);
  fake(GetUnitClassValue.address).returns(8);
  EXPECT_EQ(call(DrawUnitInfoPanel, kPanelUnit, kPanelPixels, kPanelPitch, 10, 20, 0, 1, 2), 1);
  auto field = [&](uint32_t offset) { return static_cast<uint32_t>(ctx.read8(kPanelUnit + offset)); };
  auto args = [&](const char* name, unsigned n) {
    std::vector<uint32_t> out;
    const recomp::testkit::FakeCall& c = blocks[name]->single();
    for (unsigned i = 1; i <= n; ++i) out.push_back(c.arg(i));
    return out;
  };
  // The places are offsets from the corner 10, 20. The caption and tag are 18 rows above it and
  // the state block 10 below, while the class block is 145 columns to the right and the value text
  // 235. Font 1 goes to the caption, tag, state and class blocks, font 2 to the value text.
  EXPECT_EQ(args("caption", 4), (std::vector<uint32_t>{1, 10, 2, kPanelUnit}));
  EXPECT_EQ(args("tag", 7), (std::vector<uint32_t>{1, 10, 2, kPanelUnit, (0x150 - field(kUnitRecoveryCounter)) & 0xff,
                                                   field(kUnitReadiness), field(kUnitClassValue)}));
  EXPECT_EQ(args("state", 8), (std::vector<uint32_t>{1, 10, 30, 0, field(kUnitInUse), 0x34, field(kUnitStateCode),
                                                     field(kUnitStateCode2)}));
  EXPECT_EQ(args("bars", 6), (std::vector<uint32_t>{85, 10, field(kUnitStrength), field(kUnitSecondStrength),
                                                    field(kUnitAdvanceCount), 7}));
  EXPECT_EQ(args("class", 8), (std::vector<uint32_t>{1, 155, 20, 4, 9, unit_class_record(4) + kClassName,
                                                     field(kUnitClassValue), 8}));
  EXPECT_EQ(args("value", 4), (std::vector<uint32_t>{2, 245, 35, field(kUnitMovesLeft)}));
  EXPECT_EQ(args("detail", 6), (std::vector<uint32_t>{kPanelUnit, kPanelPixels, static_cast<uint32_t>(kPanelPitch),
                                                      285, 10, 0}));
}

// The bars: one pip of frame 9 per 12 of the first amount and two of frame
// 10 per 12 of the second (12 at most), the third count's marks and up to
// three advance marks, each 4 or 7 pixels above the one before.
TEST_F(UnitInfoPanel, BarsBlockStacksItsPips) {
  struct Case {
    uint32_t first, second, fourth, third;
  } cases[] = {{30, 25, 5, 2}, {200, 11, 2, 0}, {11, 160, 0, 1}};
  for (const Case& c : cases) {
    blits.clear();
    EXPECT_EQ(call(DrawUnitBarsBlock, 100, 200, c.first, c.second, c.fourth, c.third), 1);
    std::vector<InfoPanelBlit> expected{{1, 8, 100, 200}};  // the frame is 60 rows high
    for (int32_t k = 0; k < static_cast<int32_t>(std::min(c.first / 12, 12u)); ++k)
      expected.push_back({1, 9, 107, 256 - 4 * k});
    for (int32_t k = 0; k < static_cast<int32_t>(std::min(c.second / 12, 12u)); ++k) {
      expected.push_back({1, 10, 102, 255 - 4 * k});
      expected.push_back({1, 10, 114, 255 - 4 * k});
    }
    for (int32_t k = 0; k < static_cast<int32_t>(c.third); ++k) expected.push_back({1, 18, 123, 236 - 7 * k});
    // The advance marks use frames 16, 15 and 14 from the bottom up. They start on the same row as
    // the marks of frame 18 and are drawn after them.
    for (int32_t k = 0; k < static_cast<int32_t>(std::min(c.fourth, 3u)); ++k)
      expected.push_back({1, 16 - k, 123, 236 - 7 * k});
    EXPECT_EQ(blits, expected) << c.first << " " << c.second << " " << c.fourth << " " << c.third;
  }
}

TEST_F(UnitInfoPanel, ValueTextBesideItsFrame) {
  EXPECT_EQ(call(DrawUnitValueText, 2, 50, 60, 123), 1);
  EXPECT_EQ(blits, (std::vector<InfoPanelBlit>{{1, 17, 50, 60}}));
  ASSERT_EQ(texts.size(), 1u);
  // Only the start and the alignment at the end are compared, so the text's colours are left open
  // here. The text begins 11 columns right of the frame's corner and 14 rows below it.
  EXPECT_EQ(texts[0].substr(0, 10), "123@61,74 ");
  EXPECT_EQ(texts[0].substr(texts[0].size() - 3), " a1");
}

// Classes 17 to 37 show their name alone; a picture number past the set's
// frames (12 here) shows frame 0.
TEST_F(UnitInfoPanel, StatsBlockRangesOfClassAndPicture) {
  // Both sides of each limit: classes 16 and 38 draw pictures, 17 and 37 do not.
  for (uint32_t cls : {16u, 17u, 37u, 38u}) {
    blits.clear();
    EXPECT_EQ(call(DrawUnitStatsBlock, 0, 100, 200, cls, 1, 0x4c11ccu, 4, 9, 0u, 20u, 0u, 5, 6, 0u, 0u), 1);
    EXPECT_EQ(blits.empty(), cls == 17 || cls == 37) << cls;
  }
  for (auto [picture, frame] : {std::pair{11, 11}, {12, 0}, {13, 0}}) {
    plant8(unit_class_record(3) + kClassPicture, static_cast<uint8_t>(picture));
    blits.clear();
    call(DrawUnitStatsBlock, 0, 100, 200, 3u, 1, 0x4c11ccu, 4, 9, 0u, 20u, 0u, 5, 6, 0u, 0u);
    ASSERT_FALSE(blits.empty());
    // The hot spot belongs to the frame actually drawn. Picture 11 is placed at 133 - 12 and 207 -
    // 23, while 12 and 13 become frame 0 and are placed at 133 - 1 and 207 - 1.
    EXPECT_EQ(blits[0], (InfoPanelBlit{3, frame, 133 - (frame + 1), 207 - (2 * frame + 1)})) << picture;
  }
}

// The wedge is red unless the class's kept amount is below the second amount.
TEST_F(UnitInfoPanel, WedgeColourByTheKeptAmount) {
  plant8(unit_class_record(3) + 61, 3);
  // The second amount is 20 in each call, so a kept amount of 19 turns the wedge blue, and an
  // equal amount already counts as enough for red.
  for (auto [kept, red] : {std::pair{19, false}, {20, true}, {21, true}}) {
    plant8(unit_class_record(3) + 58, static_cast<uint8_t>(kept));
    pixels.clear();
    call(DrawUnitStatsBlock, 0, 100, 200, 3u, 1, 0x4c11ccu, 4, 9, 20u, 20u, 0u, 5, 6, 0u, 0u);
    ASSERT_FALSE(pixels.empty());
    const int32_t green = (232 & 0xfc) << 3;
    EXPECT_EQ(pixels.back()[2], red ? ((0xf8 << 8) | green) : (green | (255 >> 3))) << kept;
  }
}

// A badge table entry that names no case stops the run, naming the switch.
TEST_F(UnitInfoPanel, AnUnknownBadgeBodyStops) {
  plant_dwords(kPanelBadgeTable, {0x47479b, 0x4747d7, 0x474800, 0x4747d7, 0x47479b});
  // Badge 3 reads the table's third entry, the one that was changed. The message must name both
  // the switch and the address it was sent to.
  EXPECT_FATAL(call(DrawUnitStatsBlock, 0, 100, 200, 3u, 1, 0x4c11ccu, 4, 9, 0u, 20u, 3u, 5, 6, 0u, 0u),
               "the switch at 0x00474790 jumped to 0x00474800");
}

// ---- derived values and purchases ----

constexpr uint32_t kPurchaseUnit = 0x08a00000u;

// The getters are replaced by constants so that each derived byte can be recognised, and the price
// comes from raise, which a test sets before it buys. Nothing here draws, so the fixture does not
// build on PanelGraphics.
class UnitPurchases : public recomp::testkit::GuestTest {
 protected:
  UnitPurchases() {
    guest_fill(ctx, kPurchaseUnit, 0, kUnitRecordSize);
    // This answer and the state code 0x305 are wider than the bytes they are stored in. The unit
    // must end up with 7 and 5, the low bytes.
    stand_in(GetTypeValuePlusStrength, [](recomp::GuestContext&, uint32_t) { return 0x1107u; });
    stand_in(GetUnitMoveRange, [this](recomp::GuestContext& c, uint32_t unit) {
      // Reads +25 and +65 as they stood before the call.
      seen_level = c.read8(unit + kUnitReadiness);
      seen_order = c.read8(unit + kUnitOrderCode);
      return uint8_t{9};
    });
    stand_in(GetUnitStrengthLevel, [](recomp::GuestContext&, uint32_t) { return uint8_t{2}; });
    stand_in(GetUnitPostureCode, [](recomp::GuestContext&, uint32_t) { return 1u; });
    stand_in(GetUnitStateCode, [](recomp::GuestContext&, uint32_t) { return 0x305u; });
    stand_in(GetUnitStateCode2, [](recomp::GuestContext&, uint32_t) { return 4u; });
    stand_in(GetUnitClassValue, [](recomp::GuestContext&, uint32_t) { return 30u; });
    stand_in(GetOrderPanelValues, [this](recomp::GuestContext&, uint32_t order, uint32_t, uint32_t apply) {
      // The price must be asked for with apply set to 1, in the class routine below as well. The
      // order numbers are logged so that OrderGroups can tell a paid order from one that is merely
      // switched on.
      EXPECT_EQ(apply, 1u);
      paid_orders.push_back(static_cast<int32_t>(order));
      return raise;
    });
    stand_in(GetClassValues, [this](recomp::GuestContext&, uint32_t, uint32_t, uint32_t apply) {
      EXPECT_EQ(apply, 1u);
      return raise;
    });
  }
  uint8_t flag(int32_t i) { return ctx.read8(kPurchaseUnit + kUnitOrderFlags + static_cast<uint32_t>(i)); }
  void set_flags(std::initializer_list<int32_t> on) {
    for (int32_t i : on) plant8(kPurchaseUnit + kUnitOrderFlags + static_cast<uint32_t>(i), 1);
  }

  int32_t raise = 0;
  uint8_t seen_level = 0, seen_order = 0;
  std::vector<int32_t> paid_orders;
  static constexpr uint32_t kCost = 0x08b00000u;
};

TEST_F(UnitPurchases, DerivedValues) {
  plant8(kPurchaseUnit + kUnitReadiness, 7);
  plant8(kPurchaseUnit + kUnitOrderCode, 5);
  for (uint32_t at : {57u, 62u, 64u}) plant8(kPurchaseUnit + at, 0x55);
  call(ComputeUnitPanelValues, kPurchaseUnit);
  // The move range has to be fetched before the unit's bytes are rewritten: it must see 7 and 5,
  // although the same call then leaves 2 at +25 and 0 at +65. Storing first would give
  // GetUnitMoveRange the new values.
  EXPECT_EQ(seen_level, 7);
  EXPECT_EQ(seen_order, 5);
  const std::map<uint32_t, uint8_t> expected = {{21, 9}, {22, 7},  {25, 2},  {54, 5},  {55, 4}, {57, 0},
                                                {58, 0}, {61, 30}, {62, 0},  {64, 0},  {65, 0}, {88, 1}};
  for (auto [at, value] : expected) EXPECT_EQ(ctx.read8(kPurchaseUnit + at), value) << "+" << at;
  // Order flag 18 is what turns byte +58 from 0 into 4 when the values are computed again.
  set_flags({18});
  call(ComputeUnitPanelValues, kPurchaseUnit);
  EXPECT_EQ(ctx.read8(kPurchaseUnit + 58), 4);

  std::vector<uint32_t> rules;
  stand_in(ReplaceUnitOnCell, [&](recomp::GuestContext&, uint32_t unit, uint32_t target, uint32_t mode) {
    rules = {unit, target, mode};
    return 1u;
  });
  // Both bytes are set to values that computing would not leave, so finding 0 and 9 shows that
  // RefreshUnitState derives the values anew as well as calling ReplaceUnitOnCell.
  plant8(kPurchaseUnit + 57, 3);
  plant8(kPurchaseUnit + 21, 0);
  call(RefreshUnitState, kPurchaseUnit);
  EXPECT_EQ(ctx.read8(kPurchaseUnit + 57), 0);
  EXPECT_EQ(ctx.read8(kPurchaseUnit + 21), 9);
  EXPECT_EQ(rules, (std::vector<uint32_t>{kPurchaseUnit, 0, 5}));
}

TEST_F(UnitPurchases, OrderGroups) {
  struct Case {
    const char* what;
    std::initializer_list<int32_t> before;
    int32_t order;
    std::vector<int32_t> on_after;
  } cases[] = {
      {"order 7 brings order 1", {}, 7, {1, 7}},
      {"0 and 1 exclude each other", {1}, 0, {0}},
      {"3 and 4", {3, 5}, 4, {4, 5}},
      {"10 to 13", {12, 15}, 11, {11, 15}},
      {"10 clears 13", {13, 9}, 10, {9, 10}},
      {"13 clears 10", {10, 14}, 13, {13, 14}},
      {"15 and 16", {15, 2}, 16, {2, 16}},
      {"no group", {0, 3}, 20, {0, 3, 20}},
  };
  for (const Case& c : cases) {
    guest_fill(ctx, kPurchaseUnit + kUnitOrderFlags, 0, kOrderFlagCount);
    set_flags(c.before);
    paid_orders.clear();
    // The raise is still 0 here, so these purchases cost nothing and the cases test the groups
    // alone. Orders outside the chosen order's group keep their flags, such as 5 beside the change
    // from 3 to 4.
    EXPECT_EQ(call(ToggleUnitOrder, kPurchaseUnit, c.order, kCost), 1) << c.what;
    std::vector<int32_t> on;
    for (int32_t i = 0; i < kOrderFlagCount; ++i) {
      if (flag(i) == 0) continue;
      on.push_back(i);
      EXPECT_EQ(flag(i), 1) << c.what << ": flag " << i;
    }
    EXPECT_EQ(on, c.on_after) << c.what;
    EXPECT_EQ(paid_orders, std::vector<int32_t>{c.order}) << c.what << ": only the order itself is paid";
  }
}

TEST_F(UnitPurchases, PricesAndTheBudget) {
  struct Case {
    int32_t budget, raise;
    uint8_t budget_after;
    uint32_t cost;
  } cases[] = {{60, 2, 36, 24}, {44, 0, 44, 0}, {10, 1, 254, 12}, {0, 30, 0x98, 360}};
  for (const Case& c : cases) {
    plant8(kPurchaseUnit + 24, static_cast<uint8_t>(c.budget));
    // The order must be off before each purchase. Left on from the round before, the call would
    // switch it off and charge nothing.
    plant8(kPurchaseUnit + kUnitOrderFlags + 2, 0);
    raise = c.raise;
    plant32(kCost, 0xdead);
    // 0x77 marks the byte as not yet recomputed; computing the derived values replaces it with 7,
    // the low byte of the getter's 0x1107.
    plant8(kPurchaseUnit + kUnitInUse, 0x77);
    EXPECT_EQ(call(ToggleUnitOrder, kPurchaseUnit, 2, kCost), 1);
    EXPECT_EQ(ctx.read8(kPurchaseUnit + 24), c.budget_after) << c.budget << " " << c.raise;
    EXPECT_EQ(ctx.read32(kCost), c.cost);
    EXPECT_EQ(ctx.read8(kPurchaseUnit + kUnitInUse), 7) << "the derived values are computed again";
    // 49 and 0 are the two ends of the accepted range; -1 and 50, just outside it, are refused at
    // the end of the test.
    for (int32_t cls : {49, 0}) {
      plant8(kPurchaseUnit + 24, static_cast<uint8_t>(c.budget));
      plant32(kCost, 0xdead);
      plant8(kPurchaseUnit + kUnitInUse, 0x77);
      EXPECT_EQ(call(SetUnitClass, kPurchaseUnit, cls, kCost), 1);
      EXPECT_EQ(ctx.read8(kPurchaseUnit + 24), c.budget_after);
      EXPECT_EQ(ctx.read32(kCost), c.cost);
      EXPECT_EQ(ctx.read8(kPurchaseUnit + kUnitClassIndex), cls);
      EXPECT_EQ(ctx.read8(kPurchaseUnit + kUnitInUse), 7) << "the derived values are computed again";
    }
    // The inner loop ends on class 0. Putting 49 back gives the refused class changes below a
    // value that they must leave alone.
    plant8(kPurchaseUnit + kUnitClassIndex, 49);
  }
  // Switching an order off pays nothing back and recomputes nothing.
  plant8(kPurchaseUnit + 22, 0x77);
  plant32(kCost, 0xdead);
  // Order 2 is still on from the last round of the loop, so this call switches it off. The cost
  // word keeps its 0xdead, which means it is not even set to 0.
  EXPECT_EQ(call(ToggleUnitOrder, kPurchaseUnit, 2, kCost), 1);
  EXPECT_EQ(flag(2), 0);
  EXPECT_EQ(ctx.read32(kCost), 0xdeadu);
  EXPECT_EQ(ctx.read8(kPurchaseUnit + 22), 0x77);
  // Indexes out of range change nothing.
  for (int32_t bad : {-1, 21}) EXPECT_EQ(call(ToggleUnitOrder, kPurchaseUnit, bad, kCost), 0);
  for (int32_t bad : {-1, 50}) EXPECT_EQ(call(SetUnitClass, kPurchaseUnit, bad, kCost), 0);
  EXPECT_EQ(ctx.read8(kPurchaseUnit + kUnitClassIndex), 49);
  EXPECT_EQ(ctx.read32(kCost), 0xdeadu);
}

TEST_F(UnitInfoPanel, EveryBadgeKindDrawsItsBadge) {
  plant8(unit_class_record(3) + 61, 3);
  // A different arrangement from the earlier badge test: badges 1 and 5 now draw frame 23, 2 and 4
  // frame 21, and 3 frame 22. A frame tied to the badge number and not to the table's entry would
  // pass one of the two tests at most.
  plant_dwords(kPanelBadgeTable, {0x4747f0, 0x47479b, 0x4747d7, 0x47479b, 0x4747f0});
  struct Case {
    uint32_t badge;
    int32_t frame;  // -1: none
  } cases[] = {{0, -1}, {1, 23}, {2, 21}, {3, 22}, {4, 21}, {5, 23}, {6, -1}};
  for (const Case& c : cases) {
    blits.clear();
    EXPECT_EQ(call(DrawUnitStatsBlock, 0, 100, 200, 3u, 0, 0x4c11ccu, 4, 9, 0u, 0u, c.badge, 5, 6, 0u, 0u), 1);
    std::vector<InfoPanelBlit> badges;
    // Frames 21 to 23 are the badges, so this drops the class picture, the emblem and the block
    // frame and also shows that no second badge is drawn.
    for (const InfoPanelBlit& b : blits)
      if (b.frame >= 21 && b.frame <= 23) badges.push_back(b);
    std::vector<InfoPanelBlit> expected;
    if (c.frame >= 0) expected.push_back({1, c.frame, 126, 224});
    EXPECT_EQ(badges, expected) << c.badge;
  }
}

}  // namespace
}  // namespace game::exe::test
