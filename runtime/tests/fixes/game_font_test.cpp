// The game's fonts and save-screen picture for the runtime's questions.
#include "game_font/game_font.h"
#include "host/host_state.h"
#include "video/dialog.h"
#include "mod_test.h"

namespace recomp {
namespace {

using namespace mods;

// Builds small picture sets and palette files in memory and checks what the font, palette and
// picture readers make of them. The parser tests pass the bytes in directly, while the GameFonts
// tests write them to the game folder and look at the style load_game_fonts leaves in the host
// state. Many malformed cases start from a well-formed file and alter a single size or offset, so
// that a refusal points to one rule. A change to the layout in picture_set therefore affects
// nearly every test here.
struct Picture {
  uint32_t width = 0, height = 0;
  int32_t x = 0, y = 0;
  std::vector<uint8_t> pixels;  // width x height unless a test says otherwise
};

// Writes the low byte first: 60 becomes 3C 00 00 00. The vector must already reach at + 4 bytes,
// since nothing is grown or checked here.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A picture set holding the pictures, its pixels one after the other.
std::vector<uint8_t> picture_set(const std::vector<Picture>& pictures) {
  // The header takes 20 bytes and each picture's record 36, so with two pictures the pixels start
  // at 20 + 72 = 92.
  const size_t area = 20 + 36 * pictures.size();
  std::vector<uint8_t> file(area);
  put32(file, 4, static_cast<uint32_t>(pictures.size()));
  put32(file, 12, 20);
  put32(file, 16, static_cast<uint32_t>(area));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    const size_t record = 20 + 36 * i;
    put32(file, record + 4, p.width);
    put32(file, record + 8, p.height);
    // The pixel offset counts from the start of the pixel area, not of the file. It must be taken
    // before this picture's pixels are appended: the first picture gets 0, the second the size of
    // the first.
    put32(file, record + 16, static_cast<uint32_t>(file.size() - area));
    // The byte count comes from the pixels themselves, not from width x height, which lets a test
    // build a record whose numbers disagree.
    put32(file, record + 24, static_cast<uint32_t>(p.pixels.size()));
    put32(file, record + 28, static_cast<uint32_t>(p.x));
    put32(file, record + 32, static_cast<uint32_t>(p.y));
    file.insert(file.end(), p.pixels.begin(), p.pixels.end());
  }
  // The total size is filled in last, once all pixels have been appended.
  put32(file, 8, static_cast<uint32_t>(file.size()));
  return file;
}

Picture solid(uint32_t width, uint32_t height, uint8_t value = 1) {
  return Picture{width, height, 0, 0, std::vector<uint8_t>(size_t{width} * height, value)};
}

// A bitmap file whose colour table holds the colours (blue, green, red).
std::vector<uint8_t> palette_file(const std::vector<std::array<uint8_t, 3>>& colours) {
  // The colour table starts after 54 bytes of headers, at 4 bytes a colour. The field at 10 says
  // where the pixels start and so where the table ends.
  std::vector<uint8_t> file(54);
  file[0] = 'B', file[1] = 'M';
  for (const auto& c : colours) file.insert(file.end(), {c[0], c[1], c[2], 0});
  put32(file, 10, static_cast<uint32_t>(file.size()));
  file.push_back(0);  // the bitmap's pixels follow
  return file;
}

TEST(GameFontFile, ColoursFromFiveSixFive) {
  // Each part is scaled to 255 and the fraction dropped. 0xCE59 holds red 25, green 50 and blue
  // 25: 25 x 255 / 31 gives 205 and 50 x 255 / 63 gives 202.
  EXPECT_EQ(rgb_from_565(0xCE59), (Rgb{205, 202, 205}));
  EXPECT_EQ(rgb_from_565(0x632C), (Rgb{98, 101, 98}));
  EXPECT_EQ(rgb_from_565(0xAD34), (Rgb{172, 165, 164}));
  EXPECT_EQ(rgb_from_565(0x4227), (Rgb{65, 68, 57}));
}

TEST(GameFontFile, PicturesFillTheSlotsFrom32) {
  // 224 pictures fill slots 32 to 255 exactly. Picture i goes to slot 32 + i, so the two changed
  // below are read back from slots 33 and 34.
  std::vector<Picture> pictures(224, solid(2, 3));
  pictures[1] = Picture{3, 2, -1, 7, {0, 1, 2, 2, 1, 0}};
  pictures[2] = Picture{0, 5, 0, 0, {}};  // width 0: no glyph
  const std::optional<GameFont> font = parse_font_picture_set(picture_set(pictures), 0xCE59, 0x632C);
  ASSERT_TRUE(font);
  ASSERT_EQ(font->glyphs.size(), 256u);
  for (int c = 0; c < 32; ++c) EXPECT_FALSE(font->glyphs[c]) << c;
  EXPECT_TRUE(font->glyphs[32]);
  EXPECT_TRUE(font->glyphs[255]);
  EXPECT_FALSE(font->glyphs[34]);
  const Glyph& g = *font->glyphs[33];
  EXPECT_EQ(g.pixels, (std::vector<uint8_t>{0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(g.width, 3);
  EXPECT_EQ(g.height, 2);
  EXPECT_EQ(g.x_offset, -1);
  EXPECT_EQ(g.y_offset, 7);
  // The space width isn't taken from the picture in slot 32, which is 2 wide.
  EXPECT_EQ(font->space_width, 4);
  EXPECT_EQ(font->spacing, 1);
  EXPECT_EQ(font->first_colour, (Rgb{205, 202, 205}));
  EXPECT_EQ(font->second_colour, (Rgb{98, 101, 98}));
}

TEST(GameFontFile, MalformedFontsAreRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  // A 225th picture would need slot 256, one past the last.
  cases.push_back({"225 pictures", picture_set(std::vector<Picture>(225, solid(1, 1)))});
  // The first picture is good; the second alone is enough to refuse the whole font.
  cases.push_back({"a picture 257 wide", picture_set({solid(1, 1), solid(257, 1)})});
  cases.push_back({"a picture 257 high", picture_set({solid(1, 257)})});
  cases.push_back({"count not width x height", picture_set({Picture{2, 2, 0, 0, {1, 1, 1}}})});
  cases.push_back({"shorter than its header", std::vector<uint8_t>(19)});
  std::vector<uint8_t> cut = picture_set({solid(4, 4)});
  cut.resize(cut.size() - 1);
  // The total is corrected after the cut, so the header agrees with the file and only the
  // picture's own pixel range runs past the end.
  put32(cut, 8, static_cast<uint32_t>(cut.size()));
  cases.push_back({"pixels past the end", cut});
  std::vector<uint8_t> total = picture_set({solid(1, 1)});
  put32(total, 8, static_cast<uint32_t>(total.size() + 1));
  cases.push_back({"total size past the end", total});
  std::vector<uint8_t> table = picture_set({solid(1, 1)});
  put32(table, 12, 24);
  cases.push_back({"table not at 20", table});
  std::vector<uint8_t> area = picture_set({solid(1, 1)});
  // With one picture the pixel area has to start at 20 + 36 = 56, so 60 leaves a gap.
  put32(area, 16, 60);
  cases.push_back({"pixel area not after the table", area});
  for (const Case& c : cases) EXPECT_FALSE(parse_font_picture_set(c.file, 0, 0)) << c.what;
  // The limit of 256 is inclusive in both directions.
  EXPECT_TRUE(parse_font_picture_set(picture_set({solid(256, 256)}), 0, 0));
}

TEST(GameFontFile, PaletteFromTheBitmapsColourTable) {
  std::vector<std::array<uint8_t, 3>> colours(256, {0, 0, 0});
  colours[1] = {0x10, 0x20, 0x30};
  const std::optional<std::vector<uint32_t>> palette = parse_bitmap_palette(palette_file(colours));
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->size(), 256u) << "pixels at 1078";
  // The table stores blue, green, red; the result is a 32-bit value with red above green above
  // blue and full alpha on top.
  EXPECT_EQ((*palette)[1], 0xFF302010u);

  std::vector<uint8_t> low = palette_file(colours);
  // 53 lies inside the headers, before the colour table even begins.
  put32(low, 10, 53);
  EXPECT_FALSE(parse_bitmap_palette(low));
  std::vector<uint8_t> past = palette_file(colours);
  put32(past, 10, static_cast<uint32_t>(past.size() + 1));
  EXPECT_FALSE(parse_bitmap_palette(past));
  // The offset field takes up bytes 10 to 13, so 13 bytes end before it is complete.
  EXPECT_FALSE(parse_bitmap_palette(std::vector<uint8_t>(13)));
}

TEST(GameFontFile, SaveScreenPicture) {
  // Three colours for a picture that uses bytes 0 to 3: byte 3 has no colour, and byte 0 stays
  // clear although the palette has an entry for it.
  const std::vector<uint32_t> palette{0xFF000001, 0xFF000002, 0xFF000003};
  const std::optional<FramePicture> picture =
      parse_frame_picture(picture_set({Picture{4, 1, 0, 0, {0, 1, 2, 3}}}), palette);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels, (std::vector<uint32_t>{0, 0xFF000002, 0xFF000003, 0}))
      << "0 and bytes past the palette are transparent";
  EXPECT_TRUE(parse_frame_picture(picture_set({solid(640, 480)}), palette));
  EXPECT_FALSE(parse_frame_picture(picture_set({solid(641, 480)}), palette));
  EXPECT_FALSE(parse_frame_picture(picture_set({solid(640, 481)}), palette));
  EXPECT_FALSE(parse_frame_picture(picture_set({}), palette)) << "no picture";
  std::vector<uint8_t> cut = picture_set({Picture{4, 1, 0, 0, {0, 1, 2, 3}}});
  // The first record ends at byte 56, so at 50 the count promises a picture whose record can't be
  // read in full.
  cut.resize(50);
  EXPECT_FALSE(parse_frame_picture(cut, palette)) << "cut inside its first record";
}

class GameFonts : public testkit::ModTest {
 protected:
  void write_fonts() {
    write_file("LIBS/Font_0.lib", picture_set({solid(3, 5)}));
    // Only this font has a second picture, 3 wide in slot 33, which is how the style test tells
    // that the answers use it.
    write_file("LIBS/Font_1.lib", picture_set({solid(2, 2), solid(3, 3)}));
  }
};

TEST_F(GameFonts, StyleIsInstalledOnceWithTheSaveScreenPicture) {
  write_fonts();
  write_file("LIBS/loadsave.LIB", picture_set({Picture{2, 1, 0, 0, {1, 0}}}));
  write_file("Graphics/loadsave.pal", palette_file({{0, 0, 0}, {1, 2, 3}}));
  load_game_fonts(ctx);
  const std::shared_ptr<QuestionFont> style = host().question_font;
  ASSERT_TRUE(style);
  EXPECT_TRUE(style->title.glyphs[32]);
  EXPECT_TRUE(style->text.glyphs[32]);
  EXPECT_EQ(style->button.glyphs[33]->width, 3);
  // Each font in its own colours: title and text alike, the answers apart.
  EXPECT_EQ(style->title.first_colour, (Rgb{205, 202, 205}));
  EXPECT_EQ(style->title.second_colour, (Rgb{98, 101, 98}));
  EXPECT_EQ(style->text.first_colour, (Rgb{205, 202, 205}));
  EXPECT_EQ(style->text.second_colour, (Rgb{98, 101, 98}));
  EXPECT_EQ(style->button.first_colour, (Rgb{172, 165, 164}));
  EXPECT_EQ(style->button.second_colour, (Rgb{65, 68, 57}));
  // Byte 1 picks the colour stored as 1, 2, 3 in blue, green, red order, giving 0xFF030201; byte 0
  // is transparent.
  EXPECT_EQ(style->frame, (std::vector<uint32_t>{0xFF030201, 0}));
  EXPECT_EQ(style->frame_width, 2);
  EXPECT_EQ(style->text_x, 20);
  EXPECT_EQ(style->text_y, 80);
  EXPECT_EQ(style->text_width, 207);
  EXPECT_EQ(style->text_height, 158);
  EXPECT_EQ(style->title_centre, 47);
  EXPECT_EQ(style->selected_colour, (Rgb{255, 250, 246}));

  // With the font files gone, a second load could not build the style again; the unchanged pointer
  // shows that the one in place is kept.
  std::filesystem::remove_all(folder / "LIBS");
  load_game_fonts(ctx);
  EXPECT_EQ(host().question_font, style) << "installed once for the run";
}

TEST_F(GameFonts, GoodFontsWithoutThePictureHaveNoFrame) {
  write_fonts();
  // The picture needs both its file and its palette. Lacking either costs only the frame, so the
  // fonts are still installed and nothing is printed.
  write_file("LIBS/loadsave.LIB", picture_set({solid(2, 2)}));  // no palette
  testing::internal::CaptureStderr();
  load_game_fonts(ctx);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(host().question_font);
  EXPECT_FALSE(host().question_font->has_frame());
}

TEST_F(GameFonts, OneBadFontLeavesTheRuntimesOwn) {
  write_fonts();
  // Overwrites one of the two good fonts. Fonts are taken together or not at all: the other still
  // parses, yet no style is installed and a single line reports it.
  write_file("LIBS/Font_1.lib", picture_set(std::vector<Picture>(225, solid(1, 1))));
  testing::internal::CaptureStderr();
  load_game_fonts(ctx);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The game's fonts couldn't be read; questions use the runtime's own.\n");
  EXPECT_FALSE(host().question_font);
}

}  // namespace
}  // namespace recomp
