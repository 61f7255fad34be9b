// Full-screen pictures over real bitmap files of a temporary game folder,
// converted onto a planted screen; and the top-unit list, formatted through
// the emulated wsprintfA, with the font's drawing recorded.
#include "exe/display/pictures.h"

#include <string>
#include <vector>

#include "exe/common/shared_texts.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/palette.h"
#include "exe/players/players.h"
#include "exe/display/presentation.h"
#include "exe/shell/text_banks.h"
#include "exe/units/units.h"
#include "loader/imports.h"
#include "shell/shell_test.h"
#include "little_endian.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kPictureScreen = 0x0A000000u;
constexpr uint32_t kSetCursorStub = 0x0E000000u;
// Guest word that receives the index of a block the picture code doesn't own; it stands apart from
// the word under test.
constexpr uint32_t kOtherBlockWord = 0x08F00000u;
constexpr char kFullPictureFile[] = "full.bmp";
constexpr char kFontFile[] = "caption.fnt";

using recomp::testkit::le16;
using recomp::testkit::le32;

// An 8-bit bitmap file; colour i is (i, 255 - i, i / 2).
std::string compressed_bitmap_file(int32_t width, int32_t height, uint32_t compression, const std::string& data) {
  // File header, info header and 256 palette entries of four bytes, 1078 bytes in all; the pixel
  // data starts right behind them.
  constexpr uint32_t kOffBits = 14 + 40 + 1024;
  std::string f = "BM" + le32(kOffBits + static_cast<uint32_t>(data.size())) + le32(0) + le32(kOffBits);
  // The colour count further on is 0, which in an 8-bit bitmap means the full 256 entries, so the
  // 1024 palette bytes must follow.
  f += le32(40) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height)) + le16(1) + le16(8) +
       le32(compression) + le32(static_cast<uint32_t>(data.size())) + le32(0) + le32(0) + le32(0) + le32(0);
  // Stored low byte first, an entry reads blue, green, red, 0 in the file: colour 2 is 0x0002FD01,
  // the bytes 01 FD 02 00.
  for (uint32_t i = 0; i < 256; ++i) f += le32((i << 16) | ((255 - i) << 8) | (i / 2));
  return f + data;
}

// Pixel (x, y) is (x + y) mod 251; rows bottom-up, each a multiple of four.
std::string plain_pixels(int32_t width, int32_t height) {
  std::string data;
  // The bottom row goes out first, as a bitmap of positive height wants it. No padding is added,
  // so the width has to be a multiple of four, as 320, 640 and 1024 are.
  for (int32_t row = height - 1; row >= 0; --row)
    for (int32_t x = 0; x < width; ++x) data += static_cast<char>((x + row) % 251);
  return data;
}

// The screen pixel expected for palette index i once its colour is cut down to 5-6-5. Index 250
// has red 250, green 5 and blue 125, which gives 0xF800, 0x0020 and 0x000F, together 0xF82F. Index
// 255 is expected as 0, whatever colour the file gives it.
uint16_t grey_rgb565(uint32_t i) {
  if (i == 255) return 0;
  const uint32_t r = i, g = 255 - i, b = i / 2;
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// Runs the picture code on real files and real memory blocks, while the screen lock, the
// presentation, the cursor and the font calls are replaced by recorders. A test plants a file,
// calls one entry point, then compares the recorded calls and the pixels at kPictureScreen.
class PictureTest : public ShellTest {
 protected:
  PictureTest() {
    // File reading goes through this import slot, so it gets the emulated kernel32's own function
    // rather than a recorder.
    plant32(kSetFilePointerSlot,
            plant_import("kernel32.dll!SetFilePointer", recomp::kernel32_resolve("SetFilePointer")));
    plant_cstr(kBitmapWorkBlockName, "bitmap work");
    plant_cstr(kPalette16BlockName, "palette16");
    plant_cstr(kFullScreenBlockName, "full screen");
    plant_cstr(kFullScreenPictureName, kFullPictureFile);
    plant_cstr(kCaptionFontName, kFontFile);
    plant32(kDisplayPixelLayout, kLayout565);
    plant32(kDisplayPitch, kScreenPitch);
    // The name comes back unchanged as the path, so a picture is looked up under the same bare
    // name that write_file gave it.
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    // Notes the size asked for, then lets the real allocator run, so blocks_in_use() still counts
    // truly. A test that stands in for this function again replaces the recording too, and
    // block_sizes then stays empty.
    stand_in(AllocMemBlock, [this](GuestContext& c, uint32_t index_out, uint32_t size, uint32_t name) {
      block_sizes.push_back(size);
      return AllocMemBlock.call_original(c, index_out, size, name);
    });
    // Hands out the same planted buffer at every lock, so the picture and a caption drawn under a
    // later lock share one screen.
    stand_in(LockScreen, [this](GuestContext&) {
      ++locks;
      return kPictureScreen;
    });
    stand_in(UnlockScreen, [this](GuestContext&) {
      ++unlocks;
      return 1;
    });
    stand_in(PresentFrame, [this](GuestContext&, uint32_t copy, uint32_t interval) {
      presents.push_back({copy, interval});
      return 1;
    });
    stand_in(LoadFont, [this](GuestContext& c, uint32_t slot_out, uint32_t file, int32_t line_height,
                              int32_t space_width, int32_t spacing) {
      // Recorded before the refusal below, so a failed load still counts as one attempt.
      font_loads.push_back({guest_text(file), line_height, space_width, spacing});
      if (!font_loads_ok) return 0;
      // Slot 9 is the number the tests then look for in the target, the drawn text and the freed
      // font.
      c.write32(slot_out, 9);
      return 1;
    });
    stand_in(FreeFont, [this](GuestContext&, int32_t slot) {
      freed_fonts.push_back(slot);
      return 1;
    });
    stand_in(SetFontTarget, [this](GuestContext&, int32_t slot, uint32_t target, int32_t pitch) {
      font_targets.push_back({slot, target, pitch});
      return 1;
    });
    // The unnamed parameters are not recorded, so no test here says anything about their values.
    stand_in(DrawFontText, [this](GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour1, uint32_t colour2, uint32_t, uint32_t, int32_t alignment) {
      // The text is copied out at the call, so a caller may reuse its line buffer for the next
      // text without changing this record.
      texts.push_back({slot, guest_text(text), x, y, colour1, colour2, alignment});
      (void)c;
      return 1;
    });
    plant32(kSetCursorSlot, kSetCursorStub);
    // Reached through the import slot, not by a direct call, so the stub has to serve the stdcall
    // shape: it takes its one argument off the guest stack before returning.
    install_function(kSetCursorStub, [this](GuestContext& c) {
      recomp::detail::Shape<recomp::Stdcall, uint32_t(uint32_t)>::serve(c, [this](GuestContext&, uint32_t cursor) {
        cursors.push_back(cursor);
        return 0u;
      });
    });
    // One row more than the 480 of the screen is filled, so that a picture running over its last
    // row shows up in row 480.
    recomp::guest_fill(ctx, kPictureScreen, 0xEE, kScreenPitch * 481);
  }

  // The pitch counts bytes and a pixel takes two, hence 2 * x beside y * kScreenPitch.
  uint16_t screen(int32_t x, int32_t y) { return ctx.read16(kPictureScreen + static_cast<uint32_t>(y * kScreenPitch + 2 * x)); }
  // Samples nine points, the corners, the middles of the edges and the centre; a stray write
  // between them goes unseen.
  bool screen_untouched() {
    for (int32_t y : {0, 240, 479})
      for (int32_t x : {0, 320, 639})
        if (screen(x, y) != kUntouchedPixel16) return false;
    return true;
  }

  struct Text {
    int32_t slot;
    std::string text;
    int32_t x, y;
    uint32_t colour1, colour2;
    int32_t alignment;
    bool operator==(const Text&) const = default;
  };
  struct FontLoad {
    std::string file;
    int32_t line_height, space_width, spacing;
    bool operator==(const FontLoad&) const = default;
  };
  struct FontTarget {
    int32_t slot;
    uint32_t target;
    int32_t pitch;
    bool operator==(const FontTarget&) const = default;
  };
  // The recorders keep calls in order and are not emptied between calls within a test; a test that
  // loops clears what it compares, or expects totals over the whole loop.
  std::vector<FontLoad> font_loads;
  std::vector<FontTarget> font_targets;
  std::vector<uint32_t> block_sizes, cursors;
  std::vector<std::pair<uint32_t, uint32_t>> presents;
  std::vector<int32_t> freed_fonts;
  std::vector<Text> texts;
  int locks = 0, unlocks = 0;
  // Read at each LoadFont call, so a test can set it after the fixture is built.
  bool font_loads_ok = true;
};

TEST_F(PictureTest, APictureIsConvertedOntoTheScreenThroughItsPalette) {
  write_file(kFullPictureFile, compressed_bitmap_file(640, 480, 0, plain_pixels(640, 480)));
  EXPECT_EQ(call(LoadFullScreenPicture, plant_cstr(kText, kFullPictureFile)), 1);
  // Points whose values tell a flipped or shifted picture apart: (0, 0) has index 0, (0, 479) has
  // 479 - 251 = 228, and (639, 479) has 1118 - 4 * 251 = 114.
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {123, 45}, {250, 5}})
    EXPECT_EQ(screen(x, y), grey_rgb565(static_cast<uint32_t>((x + y) % 251))) << x << "," << y;
  EXPECT_EQ(screen(0, 480), kUntouchedPixel16);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(unlocks, 1);
  // Loading only draws; presenting is left to the caller, as the ShowFullScreenPicture test below
  // shows.
  EXPECT_TRUE(presents.empty());
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(PictureTest, ARunLengthPictureGetsABlockForAllItsPixels) {
  // Each row three runs of its row number's value: far fewer bytes than pixels.
  std::string data;
  for (int32_t row = 479; row >= 0; --row) {
    const char v = static_cast<char>(row % 200);
    // Counts 255, 255 and 130 make up the 640 pixels of a row, and the pair 0, 0 ends it. A row
    // takes 8 bytes, so the whole data is 480 * 8 + 2 = 3842 bytes for 307200 pixels.
    data += std::string{'\xFF', v, '\xFF', v, '\x82', v, '\0', '\0'};
  }
  // The pair 0, 1 marks the end of the bitmap.
  data += std::string{'\0', '\1'};
  write_file(kFullPictureFile, compressed_bitmap_file(640, 480, 1, data));
  EXPECT_EQ(call(LoadFullScreenPicture, plant_cstr(kText, kFullPictureFile)), 1);
  ASSERT_FALSE(block_sizes.empty());
  // A block sized by the file, 1078 + 3842 = 4920 bytes, would be overrun when the runs are
  // unpacked; the first block asked for has to hold the unpacked pixels.
  EXPECT_GE(block_sizes.front(), 640u * 480u);
  // Column 639 is the last pixel of the third run, so a wrong count in any run of the row would
  // move it. Row 479 holds 479 % 200 = 79.
  for (int32_t y : {0, 199, 479}) EXPECT_EQ(screen(639, y), grey_rgb565(static_cast<uint32_t>(y % 200))) << y;
  EXPECT_EQ(blocks_in_use(), 0);
}

// Each step that fails ends the load with 0: nothing drawn, every block
// given back, the file closed.
TEST_F(PictureTest, EachFailingStepGivesEverythingBack) {
  write_file(kFullPictureFile, compressed_bitmap_file(640, 480, 0, plain_pixels(640, 480)));
  // A block of someone else's that a stale palette-block word would name.
  plant32(kOtherBlockWord, 0xFFFFFFFFu);
  // call_original goes past the fixture's recorder. This block stays allocated through the whole
  // test, which is why the counts below expect 1 and not 0.
  ASSERT_EQ(AllocMemBlock.call_original(ctx, kOtherBlockWord, 16, kFullScreenBlockName), 1);
  const int32_t other = ctx.read_i32(kOtherBlockWord);
  std::string failing;
  stand_in(FileSize, [&](GuestContext& c, uint32_t file, uint32_t out) {
    return failing == "size" ? 0 : FileSize.call_original(c, file, out);
  });
  stand_in(AllocMemBlock, [&](GuestContext& c, uint32_t out, uint32_t size, uint32_t name) {
    return failing == "block" ? 0 : AllocMemBlock.call_original(c, out, size, name);
  });
  stand_in(LoadBitmapPixels, [&](GuestContext& c, uint32_t path, uint32_t dst) {
    return failing == "pixels" ? 0 : LoadBitmapPixels.call_original(c, path, dst);
  });
  stand_in(LoadBitmapPalette, [&](GuestContext& c, uint32_t path, uint32_t palette, int32_t first, int32_t last) {
    return failing == "palette" ? 0 : LoadBitmapPalette.call_original(c, path, palette, first, last);
  });
  stand_in(BuildPalette16, [&](GuestContext& c, uint32_t palette, uint32_t index_out, int32_t format) {
    if (failing == "table") return 0;
    // Here the table's block exists and its index is already stored when the call fails, so the
    // loader has to give it back. In the plain "table" case nothing was stored and there is
    // nothing of its own to free.
    if (failing == "table after its block") {
      AllocMemBlock.call_original(c, index_out, 64, kFullScreenBlockName);
      return 0;
    }
    return BuildPalette16.call_original(c, palette, index_out, format);
  });
  for (const char* step : {"size", "block", "pixels", "palette", "table", "table after its block"}) {
    SCOPED_TRACE(step);
    failing = step;
    // Planted again for each step, since a run may change the word. A loader that freed whatever
    // the word names, without having allocated it, would release the other block and fail the two
    // checks below.
    plant32(kFullScreenPaletteBlock, static_cast<uint32_t>(other));
    EXPECT_EQ(call(LoadFullScreenPicture, plant_cstr(kText, kFullPictureFile)), 0);
    EXPECT_EQ(blocks_in_use(), 1);  // the other one's
    EXPECT_EQ(ctx.read32(memory_block_entry(other) + kBlockInUse), 1u);
    EXPECT_TRUE(open_handles().empty());
    // The count runs over all steps so far: the screen is locked only once the file, its pixels
    // and the table are ready.
    EXPECT_EQ(locks, 0);
    EXPECT_TRUE(screen_untouched());
  }
  failing.clear();
  // With no step failing the same file loads, so the zeros above came from the planted failures
  // and left nothing behind that blocks a later load.
  EXPECT_EQ(call(LoadFullScreenPicture, plant_cstr(kText, kFullPictureFile)), 1);
}

// The picture's palette table is the blitter's while it is drawn.
TEST_F(PictureTest, TheTableBecomesTheBlittersPalette) {
  write_file(kFullPictureFile, compressed_bitmap_file(640, 480, 0, plain_pixels(640, 480)));
  std::vector<uint32_t> palettes;
  stand_in(SetBlitPalette, [&](GuestContext& c, uint32_t palette) {
    palettes.push_back(palette);
    return SetBlitPalette.call_original(c, palette);
  });
  uint32_t table = 0;
  stand_in(BuildPalette16, [&](GuestContext& c, uint32_t palette, uint32_t index_out, int32_t format) {
    const int32_t built = BuildPalette16.call_original(c, palette, index_out, format);
    // The word holds a block index, not an address, so the address is looked up in the block's
    // entry. It has to be read here, as the block is given back before the load returns.
    table = c.read32(memory_block_entry(c.read_i32(index_out)) + kBlockData);
    return built;
  });
  EXPECT_EQ(call(LoadFullScreenPicture, plant_cstr(kText, kFullPictureFile)), 1);
  // Comparing the whole list also demands that the palette is set exactly once.
  EXPECT_EQ(palettes, std::vector<uint32_t>{table});
}

TEST_F(PictureTest, APictureOfAnotherSizeIsRefused) {
  // Too small, too large, and right in width but not in height, so a check of the width alone
  // would not be enough.
  for (auto [w, h] : {std::pair{320, 240}, {1024, 768}, {640, 240}}) {
    write_file(kFullPictureFile, compressed_bitmap_file(w, h, 0, plain_pixels(w, h)));
    EXPECT_EQ(call(LoadFullScreenPicture, plant_cstr(kText, kFullPictureFile)), 0) << w << "x" << h;
  }
  EXPECT_EQ(locks, 0);
  EXPECT_TRUE(screen_untouched());
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(PictureTest, ShowingPutsTheCaptionOnThePictureAndPresentsIt) {
  write_file(kFullPictureFile, compressed_bitmap_file(640, 480, 0, plain_pixels(640, 480)));
  EXPECT_EQ(call(ShowFullScreenPicture, plant_cstr(kOtherText, "Loading")), 1);
  // SetCursor with 0 takes the cursor off the screen.
  EXPECT_EQ(cursors, std::vector<uint32_t>{0u});
  EXPECT_EQ(texts, (std::vector<Text>{{9, "Loading", 320, 65, 0xF79E, 0x632C, 1}}));
  EXPECT_EQ(presents, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}}));
  EXPECT_EQ(font_loads, (std::vector<FontLoad>{{kFontFile, 15, 7, 1}}));
  EXPECT_EQ(font_targets, (std::vector<FontTarget>{{9, kPictureScreen, kScreenPitch}}));
  EXPECT_EQ(freed_fonts, std::vector<int32_t>{9});
  EXPECT_EQ(ctx.read_i32(kClipRight), 640);
  EXPECT_EQ(ctx.read_i32(kClipBottom), 480);
  // One lock and unlock belong to loading the picture, as in the first test; the second pair
  // covers the caption.
  EXPECT_EQ(locks, 2);
  EXPECT_EQ(unlocks, 2);
}

TEST_F(PictureTest, AMissingPictureLeavesTheScreenAndTheFontAlone) {
  // No file was written to the game folder, so the load fails first and the font is not even asked
  // for.
  EXPECT_EQ(call(ShowFullScreenPicture, plant_cstr(kOtherText, "Loading")), 0);
  EXPECT_TRUE(font_loads.empty());
  EXPECT_EQ(locks, 0);
  EXPECT_TRUE(screen_untouched());
  EXPECT_TRUE(presents.empty());
}

TEST_F(PictureTest, AMissingFontLeavesThePictureUnpresented) {
  write_file(kFullPictureFile, compressed_bitmap_file(640, 480, 0, plain_pixels(640, 480)));
  font_loads_ok = false;
  EXPECT_EQ(call(ShowFullScreenPicture, plant_cstr(kOtherText, "Loading")), 0);
  // The picture is already on the screen when the font fails: (1, 1) has index 2. Only the caption
  // and the presentation are left out.
  EXPECT_EQ(screen(1, 1), grey_rgb565(2));
  EXPECT_EQ(font_loads.size(), 1u);
  EXPECT_TRUE(font_targets.empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(presents.empty());
  EXPECT_EQ(blocks_in_use(), 0);
}

// Adds what the unit list reads: the line formats, a loaded text bank with the title, the menu
// font and the players' names. Drawn lines land in texts through the DrawFontText recorder of the
// base fixture.
class TopUnitTest : public PictureTest {
 protected:
  TopUnitTest() {
    plant_cstr(texts::kFormatOneText, "== %s ==");
    plant_cstr(kTopUnitOwnerFormat, "%s %d (%s)");
    plant_cstr(kTopUnitPlainFormat, "%s %d");
    plant_cstr(kNoOwnerText, "nobody");
    plant_cstr(texts::kEmptyText, "");
    // Bank 2 has to be marked loaded and made current before its text 43, the title, can be found.
    plant32(text_bank(2) + kBankLoaded, 1);
    plant32(kCurrentTextBank, 2);
    plant32(bank_text_slot(2, 43), plant_cstr(kThirdText, "Best units"));
    stand_in(GetMenuFont, [](GuestContext&, int32_t n) { return n == 0 ? 9 : -1; });
    // Three kinds of answer: player 1 has a name, player 2 an empty one, and other numbers get a
    // null pointer. The two names lie 0x100 bytes apart so neither overwrites the other.
    stand_in(GetPlayerName, [this](GuestContext&, int32_t n) {
      return n == 1 ? plant_cstr(kBuffer, "Blue") : n == 2 ? plant_cstr(kBuffer + 0x100, "") : 0u;
    });
  }
  // The name is planted before the single bytes, so a name longer than its field cannot overwrite
  // the flag, owner and ranking set after it.
  void unit(int32_t i, const std::string& name, uint8_t in_use, uint8_t owner, uint8_t ranking) {
    const uint32_t at = kTopUnitTable + kUnitRecordSize * static_cast<uint32_t>(i);
    plant_cstr(at, name);
    plant8(at + kUnitInUse, in_use);
    plant8(at + kUnitOwner, owner);
    plant8(at + kUnitCounter83, ranking);
  }
  Text title() { return {9, "== Best units ==", 320, 100, 0xFFFF, 0x632C, 1}; }
  // The row is the unit's place in the table, not the number of lines drawn so far: entry 2 stands
  // at 115 + 24 = 139 even when entries 0 and 1 are left out.
  Text line(const std::string& text, int32_t row) { return {9, text, 320, 115 + 12 * row, 0xA514, 0x528A, 1}; }
};

TEST_F(TopUnitTest, ListedUnitsGetALineNamingTheirOwnerWhereItHasOne) {
  struct Unit {
    std::string name;
    uint8_t in_use, owner, ranking;
  };
  struct Case {
    const char* what;
    std::vector<Unit> units;  // entries 0, 1, ...
    std::vector<std::pair<std::string, int32_t>> lines;  // text and row
  };
  // Owner 255 is the one that prints the no-owner text. An owner whose name is empty or null gets
  // the plain format instead, so "Lancer", ranking 3, owner 2 becomes "Lancer 3" without brackets.
  const Case cases[] = {
      {"one unit of a named player", {{"Lancer", 1, 1, 12}}, {{"Lancer 12 (Blue)", 0}}},
      // An empty entry and a ranking of 0 keep their rows empty.
      {"empty entries", {{"Lancer", 0, 1, 12}, {"Archer", 1, 1, 0}, {"Scout", 1, 255, 200}},
       {{"Scout 200 (nobody)", 2}}},
      // An empty player name, and a player the game doesn't have.
      {"owners without a name", {{"Lancer", 1, 2, 3}, {"Archer", 1, 7, 4}}, {{"Lancer 3", 0}, {"Archer 4", 1}}},
  };
  // Behind the table's records lies no unit, whatever its bytes; a player
  // without a name names no text, even with the lowest page holding one.
  unit(kTopUnitCount, "Behind", 1, 1, 9);
  plant_cstr(0, "low page");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three records are the most a case uses; clearing them keeps a unit of the previous case from
    // showing up in this one.
    recomp::guest_fill(ctx, kTopUnitTable, 0, kUnitRecordSize * 3);
    for (size_t i = 0; i < c.units.size(); ++i) {
      const Unit& u = c.units[i];
      unit(static_cast<int32_t>(i), u.name, u.in_use, u.owner, u.ranking);
    }
    texts.clear();
    call(DrawTopUnitList, 320, 100);
    std::vector<Text> expected = {title()};
    for (const auto& [text, row] : c.lines) expected.push_back(line(text, row));
    // The full list is compared, so an extra line for an empty entry or for the record behind the
    // table fails as well.
    EXPECT_EQ(texts, expected);
  }
  // Ends the text at address 0 at once, so a read through null finds an empty string again.
  plant8(0, 0);
}

// The title goes into the line as the bank holds it, however long.
TEST_F(TopUnitTest, TheTitleIsDrawnWhole) {
  const std::string title(400, 't');
  // Written over the short title at the address the bank slot already points to, so the slot needs
  // no change.
  plant_cstr(kThirdText, title);
  call(DrawTopUnitList, 320, 100);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "== " + title + " ==");
}

TEST_F(TopUnitTest, AnUnterminatedNameIsCutAtItsField) {
  const uint32_t at = kTopUnitTable;
  // With each byte of the record set, no stray zero can end the name early; the 40 letters planted
  // next put their terminator well past the 20 that may be shown.
  for (uint32_t i = 0; i < kUnitRecordSize; ++i) plant8(at + i, 'n');
  unit(0, std::string(40, 'n'), 1, 255, 5);
  call(DrawTopUnitList, 320, 100);
  // The title and the one unit; the name must not run on into the bytes behind its field.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, std::string(20, 'n') + " 5 (nobody)");
}

}  // namespace
}  // namespace game::exe::test
