// The picture-set builder over real BMP files in a temporary game folder, a
// fake CreateDIBSection and stand-ins of the font routines: the finished
// set's header, records and pixels, the job's stops, and what a stopped job
// gives back.
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/bitmaps.h"
#include "exe/display/gdi.h"
#include "exe/shell/files.h"
#include "exe/shell/window_helpers.h"
#include "loader/imports.h"
#include "shell/file_builders.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Guest addresses for the job's parameter block and the two strings it points to, kept apart so
// that clearing the block leaves the strings alone.
constexpr uint32_t kBuilderParams = 0x08030000u;
constexpr uint32_t kPrefix = 0x08031000u;
constexpr uint32_t kBuilderFace = 0x08032000u;
constexpr uint32_t kPreviewDc = 0x99;

uint32_t file_word_at(const std::string& file, size_t at) {
  uint32_t v = 0;
  // Reads a little-endian word from its top byte down: 14 00 00 00 gives 20. The cast to uint8_t
  // keeps a byte such as FF from being sign-extended over the bytes already gathered. Nothing
  // checks the length, so at + 3 must lie inside the file.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
  return v;
}

// A BMP whose pixel (x, y) has index `value(x, y)`; colour i is grey (i, i, i),
// so the builder's remapping to entries 1..254 keeps 1..254 and turns 0 into 1.
template <class F>
std::string grey_bitmap(int32_t width, int32_t height, F value) {
  Picture p;
  p.width = width;
  p.height = height;
  // Rows in a BMP are padded to a multiple of four bytes: width 6 gives (6 + 3) & ~3 = 8, so two
  // zero bytes follow the six pixels.
  const int32_t stride = (width + 3) & ~3;
  // The file holds the bottom row first, so the loop runs upwards while `value` still gets y
  // counted from the top.
  for (int32_t row = height - 1; row >= 0; --row)
    for (int32_t x = 0; x < stride; ++x) p.data += static_cast<char>(x < width ? value(x, row) : 0);
  // Multiplying by 0x010101 repeats the index in all three colour bytes: 10 becomes 0x0A0A0A.
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i * 0x010101u);
  return bitmap_file(p);
}

// Runs ProcessPictureList on a parameter block in guest memory and reads the finished set back
// from disk. The constructor sets up an uncut list job; a test changes single parameters, fills
// the list box or switches to font mode, and then calls run(), which gives 1 for a finished job
// and 0 for a stopped one. Parameters and recorded calls carry over from one run to the next
// within a test.
class PictureBuilder : public DialogTest {
 protected:
  PictureBuilder() {
    plant32(kSetFilePointerSlot,
            plant_import("kernel32.dll!SetFilePointer", recomp::kernel32_resolve("SetFilePointer")));
    plant_cstr(kBitmapWorkBlockName, "bitmap work");
    PictureToolsImageData& image = picture_tools_image_data();
    image = {};
    image.set_file_name = plant_cstr(0x08040000u, "set.pic");
    image.index_file_name = plant_cstr(0x08040010u, "set.idx");
    image.glyph_format = plant_cstr(0x08040020u, "%c");
    plant_cstr(kPrefix, "out_");
    plant_cstr(kBuilderFace, "Serif");
    // Fields that are not set below stay 0, which means list mode with no cutting, no alignment
    // and no relief. The fill has to come before the param calls, or it would wipe them.
    recomp::guest_fill(ctx, kBuilderParams, 0, kPictureJobParamsSize);
    param(kJobPreviewWidth, 200);
    param(kJobPreviewHeight, 100);
    plant32(kBuilderParams + kJobOutputPrefix, kPrefix);
    plant32(kBuilderParams + kJobFaceName, kBuilderFace);
    param(kJobOriginX, 7);
    param(kJobOriginY, 9);

    stand_in(CreateGdiFont, [this](GuestContext& c, uint32_t slot_out, int32_t height, int32_t, int32_t weight,
                                   int32_t italic, int32_t, int32_t, uint32_t face) {
      font_asked = {height, weight, italic};
      font_face = recomp::read_guest_bytes_until_nul(c, face, 64);
      // The slot number goes out through the pointer, while the return value 1 reports success.
      c.write32(slot_out, 3);
      return 1;
    });
    // The glyph: `glyph_rows` rows of three white pixels ending on the
    // baseline, from column 320.
    stand_in(DrawGdiFontText, [this](GuestContext& c, int32_t, uint32_t dc, uint32_t text, int32_t x, int32_t y) {
      glyph_texts.push_back(recomp::read_guest_bytes_until_nul(c, text, 16));
      for (const auto& [handle, section] : sections) {
        (void)handle;
        // The device context is ignored; the canvas is recognised by its width of 640 instead. A
        // test picture of that width would be drawn on as well.
        if (section.width != 640) continue;
        const uint32_t slot_pixels = section.pixels;
        (void)dc;
        for (int32_t row = y - glyph_rows + 1; row <= y; ++row)
          for (int32_t col = x; col < x + 3; ++col)
            c.write8(slot_pixels + static_cast<uint32_t>(row * 640 + col), 255);
      }
      return 1;
    });
    stand_in(DeleteGdiFont, [this](GuestContext&, int32_t) {
      ++fonts_deleted;
      return 1u;
    });
    window(kListBox);
  }

  void param(uint32_t field, int32_t value) { plant32(kBuilderParams + field, static_cast<uint32_t>(value)); }
  int32_t run() { return ProcessPictureList(ctx, kPreviewDc, kListBox, kBuilderParams); }
  void list(std::vector<std::string> names) { window(kListBox).items = std::move(names); }

  // Nothing of a run is left held: files, DIB slots, memory blocks.
  void expect_all_given_back(const char* what) {
    EXPECT_TRUE(open_handles().empty()) << what;
    EXPECT_EQ(blocks_in_use(), 0) << what;
    for (int32_t slot = 0; slot < kDibSectionCount; ++slot)
      EXPECT_EQ(ctx.read32(dib_section(slot) + kDibSectionInUse), 0u) << what << " slot " << slot;
  }

  // Frame i's record word at `field`.
  static uint32_t record(const std::string& set, uint32_t i, uint32_t field) {
    // A set starts with a 20-byte header, followed by one 36-byte record per frame, so frame 1's
    // record begins at 20 + 36 = 56.
    return file_word_at(set, 20 + 36 * i + field);
  }

  struct FontAsked {
    int32_t height, weight, italic;
  } font_asked{};
  std::string font_face;
  std::vector<std::string> glyph_texts;
  // Set before run() to change the glyph's height; 0 draws nothing and so gives a blank character.
  int glyph_rows = 4;
  int fonts_deleted = 0;
};

TEST_F(PictureBuilder, ListModeEndsAtTheFirstMissingFile) {
  write_file("a.bmp", grey_bitmap(4, 2, [](int32_t x, int32_t y) { return 10 + x + 4 * y; }));
  write_file("b.bmp", grey_bitmap(6, 3, [](int32_t x, int32_t y) { return 100 + x + 6 * y; }));
  list({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  // The file exists although it stands behind the missing c.bmp, so a job that skipped the gap
  // would give three frames instead of two.
  write_file("d.bmp", grey_bitmap(2, 2, [](int32_t, int32_t) { return 5; }));

  ASSERT_EQ(run(), 1);
  const std::string set = read_file("out_set.pic");
  // Header, two records, then 4 x 2 and 6 x 3 pixels: 20 + 72 + 8 + 18 = 118 bytes. It is an
  // ASSERT because the reads below index straight into the string.
  ASSERT_EQ(set.size(), 20u + 2 * 36 + 8 + 18);
  EXPECT_EQ(file_word_at(set, 0), 255u);
  EXPECT_EQ(file_word_at(set, 4), 2u);
  EXPECT_EQ(file_word_at(set, 8), set.size());
  // The last two header words are file offsets: the record table starts at 20 and the pixel area
  // at 20 + 72 = 92.
  EXPECT_EQ(file_word_at(set, 12), 20u);
  EXPECT_EQ(file_word_at(set, 16), 20u + 72);
  struct Frame {
    uint32_t width, height, offset, bytes;
  };
  // Pixel offsets count from the start of the pixel area, not of the file: the second frame's 8
  // means byte 92 + 8 = 100.
  const Frame frames[] = {{4, 2, 0, 8}, {6, 3, 8, 18}};
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(record(set, i, kFrameRecordKind), 2u) << i;
    EXPECT_EQ(record(set, i, kFrameRecordWidth), frames[i].width) << i;
    EXPECT_EQ(record(set, i, kFrameRecordHeight), frames[i].height) << i;
    EXPECT_EQ(record(set, i, kFrameRecordPixels), frames[i].offset) << i;
    EXPECT_EQ(record(set, i, kFrameRecordNumber), i);
    EXPECT_EQ(record(set, i, kFrameRecordByteCount), frames[i].bytes) << i;
    EXPECT_EQ(record(set, i, kFrameRecordOriginX), 7u) << i;  // uncut: the job's origin
    EXPECT_EQ(record(set, i, kFrameRecordOriginY), 9u) << i;
  }
  // Pixels top row first, packed, in frame order.
  const size_t area = 92;
  EXPECT_EQ(static_cast<uint8_t>(set[area]), 10);
  // Last pixel of the first frame, (3, 1): 10 + 3 + 4 = 17. The second frame follows at once,
  // without row padding, and ends with (5, 2): 100 + 5 + 12 = 117.
  EXPECT_EQ(static_cast<uint8_t>(set[area + 7]), 17);
  EXPECT_EQ(static_cast<uint8_t>(set[area + 8]), 100);
  EXPECT_EQ(static_cast<uint8_t>(set[area + 8 + 17]), 117);
  // The index file stays: the header and the table.
  EXPECT_EQ(read_file("out_set.idx"), set.substr(0, 92));
  // The list shows the entry the job stopped at; the preview got each frame.
  EXPECT_EQ(window(kListBox).selection, 2);
  // One blit per frame taken in. The last shows the 6 x 3 picture stretched over the whole 200 x
  // 100 preview.
  ASSERT_EQ(blits.size(), 2u);
  const Blit& blit = blits.back();
  EXPECT_EQ(blit.dc, kPreviewDc);
  EXPECT_EQ((std::vector<int32_t>{blit.x, blit.y, blit.width, blit.height}), (std::vector<int32_t>{0, 0, 200, 100}));
  EXPECT_EQ((std::vector<int32_t>{blit.source_x, blit.source_y, blit.source_width, blit.source_height}),
            (std::vector<int32_t>{0, 0, 6, 3}));
  EXPECT_EQ(blit.rop, 0xCC0020u);
  expect_all_given_back("finished");

  // A second, shorter run into the same files keeps only its own frame.
  list({"d.bmp"});
  ASSERT_EQ(run(), 1);
  const std::string second = read_file("out_set.pic");
  EXPECT_EQ(file_word_at(second, 4), 1u);
  EXPECT_EQ(file_word_at(second, 8), second.size());
  // 60 bytes where the first run left 118, so a tail of the older set would show up in the size.
  EXPECT_EQ(second.size(), 20u + 36 + 4);
}

TEST_F(PictureBuilder, CuttingWithTheFirstPixelAsKeyAndAlignedWidths) {
  // A 10 x 4 picture of 50 with a 6 x 2 block of 60 at (3, 1).
  write_file("a.bmp", grey_bitmap(10, 4, [](int32_t x, int32_t y) {
    return x >= 3 && x < 9 && y >= 1 && y < 3 ? 60 : 50;
  }));
  list({"a.bmp"});
  param(kJobCrop, 1);
  // With -1 the key is the picture's first pixel, here 50. The rows and columns around the block
  // hold nothing else and are cut away.
  param(kJobKeyColour, -1);
  param(kJobAlign, 1);
  ASSERT_EQ(run(), 1);
  const std::string set = read_file("out_set.pic");
  EXPECT_EQ(record(set, 0, kFrameRecordWidth), 8u);  // 6 aligned to 8, one column past the picture's edge
  EXPECT_EQ(record(set, 0, kFrameRecordHeight), 2u);
  // The origin moves with the cut, so it still marks the same point of the picture.
  EXPECT_EQ(record(set, 0, kFrameRecordOriginX), 4u);  // 7 - 3
  EXPECT_EQ(record(set, 0, kFrameRecordOriginY), 8u);  // 9 - 1
  const std::string pixels = set.substr(20 + 36);
  // Key pixels are stored as 0. Columns 3 to 8 hold the block (0x3c is 60), column 9 is background
  // and column 10 lies outside the picture; both come out as 0. The explicit length of 16 is
  // needed because the text contains zero bytes.
  EXPECT_EQ(pixels, std::string("\x3c\x3c\x3c\x3c\x3c\x3c\0\0\x3c\x3c\x3c\x3c\x3c\x3c\0\0", 16));
}

TEST_F(PictureBuilder, TheGlyphPreviewHasAGreyRampTheMarkingColoursAndBlackAt255) {
  std::vector<std::vector<uint8_t>> shown;
  stand_in(CreateGdiPalette, [&](GuestContext& c, uint32_t palette) {
    std::vector<uint8_t> entries(4 * 256);
    // The entries start after the palette's 4-byte header and take four bytes each, with red,
    // green and blue first.
    recomp::copy_from_guest(c, entries.data(), palette + 4, 4 * 256);
    shown.push_back(entries);
    return 1u;
  });
  // Nothing of the job lives at address 0.
  for (uint32_t at = 0; at < 64; at += 4) plant32(at, 0x5a5a5a5au);
  param(kJobFontMode, 1);
  param(kJobFirstCode, 'A');
  param(kJobLastCode, 'A');
  ASSERT_EQ(run(), 1);
  ASSERT_FALSE(shown.empty());
  // A run may create several palettes, so the checks look at the last one.
  const std::vector<uint8_t>& e = shown.back();
  auto rgb = [&](uint32_t i) { return std::vector<uint8_t>{e[4 * i], e[4 * i + 1], e[4 * i + 2]}; };
  EXPECT_EQ(rgb(0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(rgb(1), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_EQ(rgb(2), (std::vector<uint8_t>{0, 255, 0}));
  EXPECT_EQ(rgb(5), (std::vector<uint8_t>{0, 255, 255}));
  EXPECT_EQ(rgb(7), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(rgb(254), (std::vector<uint8_t>{254, 254, 254}));
  EXPECT_EQ(rgb(255), (std::vector<uint8_t>{0, 0, 0}));
  // The pattern planted before the run must still be there; a write through a null pointer would
  // have changed it.
  for (uint32_t at = 0; at < 64; at += 4) EXPECT_EQ(ctx.read32(at), 0x5a5a5a5au) << at;
}

TEST_F(PictureBuilder, FontModeMakesOneFramePerCode) {
  param(kJobFontMode, 1);
  param(kJobFirstCode, 0x141);  // the character is the code's low byte
  param(kJobLastCode, 0x141);
  param(kJobBold, 1);
  param(kJobItalic, 1);
  param(kJobFontHeight, 24);
  param(kJobCrop, 1);
  param(kJobKeyColour, -1);
  param(kJobDescent, 2);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(font_asked.height, 24);
  EXPECT_EQ(font_asked.weight, 700);
  EXPECT_EQ(font_asked.italic, 1);
  EXPECT_EQ(font_face, "Serif");
  EXPECT_EQ(glyph_texts, std::vector<std::string>{"A"});
  EXPECT_EQ(set_text_align.last().arg(2), 24u);
  EXPECT_EQ(set_bk_mode.last().arg(2), 1u);
  EXPECT_EQ(set_text_color.last().arg(2), 0xFFFFFFu);
  EXPECT_EQ(fonts_deleted, 1);

  const std::string set = read_file("out_set.pic");
  EXPECT_EQ(file_word_at(set, 4), 1u);
  // Rows 157..160 of the glyph masked to 1, down to row 160 + descent.
  EXPECT_EQ(record(set, 0, kFrameRecordWidth), 3u);
  // The bottom edge, 160 + 2 = 162, is not included: rows 157 to 161 make 5, four with pixels and
  // one empty below the baseline.
  EXPECT_EQ(record(set, 0, kFrameRecordHeight), 5u);
  EXPECT_EQ(record(set, 0, kFrameRecordOriginX), 0u);
  // The hot spot lies on the baseline, 160 - 157 = 3 rows below the top of the cut frame.
  EXPECT_EQ(record(set, 0, kFrameRecordOriginY), 3u);
  EXPECT_EQ(set.substr(20 + 36), std::string("\1\1\1\1\1\1\1\1\1\1\1\1\0\0\0", 15));
  expect_all_given_back("font mode");

  // A glyph without pixels (the space): a 5 x 5 frame, hot spot (3, 3).
  glyph_rows = 0;
  param(kJobFirstCode, ' ');
  param(kJobLastCode, ' ');
  ASSERT_EQ(run(), 1);
  const std::string space = read_file("out_set.pic");
  EXPECT_EQ(record(space, 0, kFrameRecordWidth), 5u);
  EXPECT_EQ(record(space, 0, kFrameRecordHeight), 5u);
  EXPECT_EQ(record(space, 0, kFrameRecordOriginX), 3u);
  EXPECT_EQ(record(space, 0, kFrameRecordOriginY), 3u);
  EXPECT_EQ(space.substr(20 + 36), std::string(25, '\0'));

  // A range of three codes: three frames, numbered 0..2.
  glyph_rows = 1;
  param(kJobFirstCode, 'a');
  param(kJobLastCode, 'c');
  ASSERT_EQ(run(), 1);
  const std::string three = read_file("out_set.pic");
  EXPECT_EQ(file_word_at(three, 4), 3u);
  EXPECT_EQ(record(three, 2, kFrameRecordNumber), 2u);
  // The list of drawn texts still holds the earlier runs' characters, so only its last entry is
  // compared.
  EXPECT_EQ(glyph_texts.back(), "c");

  // Without the bold switch the font has the normal weight.
  param(kJobBold, 0);
  param(kJobItalic, 0);
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(font_asked.weight, 400);
  EXPECT_EQ(font_asked.italic, 0);
}

TEST_F(PictureBuilder, AStoppedJobGivesBackWhatItHeld) {
  write_file("a.bmp", grey_bitmap(4, 2, [](int32_t, int32_t) { return 9; }));
  Picture empty;
  empty.width = 0;
  write_file("flat.bmp", bitmap_file(empty));
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    bool font_mode;
    int32_t first, last;
  };
  // Unlike a missing file after a good one, which ends a list job with success, each of these
  // gives 0. The picture without width comes second, so the job stops when it has already taken in
  // a frame and has more to give back.
  const Case cases[] = {
      {"empty list", {}, false, 0, 0},
      {"first entry a folder", {"[..]", "a.bmp"}, false, 0, 0},
      {"first entry a drive", {".", "a.bmp"}, false, 0, 0},
      {"picture without width", {"a.bmp", "flat.bmp"}, false, 0, 0},
      {"name too long for its buffer", {std::string(300, 'n')}, false, 0, 0},
      {"first code above the last", {}, true, 'b', 'a'},
  };
  for (const Case& c : cases) {
    list(c.entries);
    param(kJobFontMode, c.font_mode);
    param(kJobFirstCode, c.first);
    param(kJobLastCode, c.last);
    EXPECT_EQ(run(), 0) << c.what;
    expect_all_given_back(c.what);
  }
  // Not one case gets as far as drawing a character, including the one whose first code is above
  // its last.
  EXPECT_TRUE(glyph_texts.empty());
}

TEST_F(PictureBuilder, AGlyphWithoutASlotStopsTheJobAndGivesBackWhatItHeld) {
  // Every slot but one is taken: the canvas gets it, the glyph's picture none.
  for (int32_t slot = 1; slot < kDibSectionCount; ++slot) plant32(dib_section(slot) + kDibSectionInUse, 1);
  param(kJobFontMode, 1);
  param(kJobFirstCode, 'A');
  param(kJobLastCode, 'A');
  EXPECT_EQ(run(), 0);
  // The job stops before the character is drawn, but after the font was made, so the font still
  // has to be deleted once.
  EXPECT_TRUE(glyph_texts.empty());
  EXPECT_EQ(fonts_deleted, 1);
  // Checked piece by piece because expect_all_given_back wants every slot free, and this test has
  // marked all but slot 0 as taken.
  EXPECT_TRUE(open_handles().empty());
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(ctx.read32(dib_section(0) + kDibSectionInUse), 0u) << "the canvas went back";
  // The planted marks have no section behind them, so the test takes them away itself.
  for (int32_t slot = 1; slot < kDibSectionCount; ++slot) plant32(dib_section(slot) + kDibSectionInUse, 0);
}

TEST_F(PictureBuilder, WithoutTheReliefSwitchAPictureKeepsItsPixels) {
  // Index 1 is the relief's mask value: without the switch it is a pixel
  // like any other.
  write_file("a.bmp", grey_bitmap(3, 3, [](int32_t x, int32_t y) { return x == 1 && y == 1 ? 1 : 9; }));
  list({"a.bmp"});
  param(kJobRelief, 0);
  ASSERT_EQ(run(), 1);
  const std::string set = read_file("out_set.pic");
  // All nine pixels are stored, since nothing is cut. The 1 sits at index 1 * 3 + 1 = 4, the
  // middle of the picture.
  EXPECT_EQ(set.substr(20 + 36), std::string("\x09\x09\x09\x09\x01\x09\x09\x09\x09", 9));
}

TEST_F(PictureBuilder, AFrameRecordThatWillNotWriteStopsTheJobAndGivesBackWhatItHeld) {
  write_file("a.bmp", grey_bitmap(4, 2, [](int32_t, int32_t) { return 9; }));
  list({"a.bmp"});
  stand_in(FileWrite, [](GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
    // The write to fail is picked by its length alone; everything else goes through to the real
    // routine. The picture's 4 x 2 = 8 pixel bytes must therefore differ from the size of a
    // record.
    return count == kPictureFrameSize ? 0 : FileWrite.call_original(c, handle, buffer, count);
  });
  EXPECT_EQ(run(), 0);
  expect_all_given_back("record not written");
}

TEST_F(PictureBuilder, AnOutputPathThatDoesntFitIsRefused) {
  write_file("a.bmp", grey_bitmap(4, 2, [](int32_t, int32_t) { return 9; }));
  list({"a.bmp"});
  // With the terminator the path needs 261 bytes. The list entry itself is good, so the prefix is
  // what stops the job.
  plant_cstr(kPrefix, std::string(253, 'p'));  // 253 + "set.pic" = 260 characters
  EXPECT_EQ(run(), 0);
  // The refusal comes before any file is created, so the job leaves no half-made output behind.
  EXPECT_TRUE(creates.empty());
  expect_all_given_back("long prefix");
}

}  // namespace
}  // namespace game::exe::test
