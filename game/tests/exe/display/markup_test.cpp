// Marked-up text pages: files written into a temporary game folder, parsed
// into a section, broken into lines, drawn through stand-ins of the font
// routines (every glyph 10 pixels wide, the space 5, lines 12 high) that
// record each glyph.
#include "exe/display/markup.h"

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "exe/display/blitter.h"
#include "exe/display/bitmaps.h"
#include "exe/display/fonts.h"
#include "exe/display/glyph_map.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/menu_kit.h"
#include "exe/shell/process.h"
#include "exe/shell/sound.h"
#include "shell/shell_test.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kTemplate = 0x08030000u;
constexpr uint32_t kMarkupPixels = 0x08200000u;
constexpr uint32_t kMarkupHeightWord = kWord;
constexpr int32_t kMarkupLineHeight = 12;
constexpr int32_t kAreaX = 10, kAreaY = 20, kMenuX = 100, kMenuY = 50;
constexpr int32_t kFontSlot = 3;  // standard font n is slot 3 + n
constexpr uint32_t kKnownDoubleByte = 0x8A41;
constexpr uint32_t kGlyphRecord = 0x4d2000u;
constexpr int32_t kClickSlot = 7;

// Only the low byte counts, as the character arrives in a full word. Control bytes are 0 wide, so
// they never cause a line break. Marks have no special treatment here: leaving them out of a
// line's width is the parser's work.
int32_t glyph_width(uint32_t c) {
  c &= 0xFF;
  if (c < 32) return 0;
  return c == ' ' ? 5 : 10;
}

// One record serves both drawing routines. DrawDoubleByteGlyph is given a single colour, so the
// other three stay 0 for its glyphs.
struct MarkupGlyph {
  int32_t x, y, slot;
  uint32_t c;  // the character, or the glyph record of a two-byte one
  uint32_t colour1;
  uint32_t colour2 = 0, colour3 = 0, colour4 = 0;  // as DrawGlyph takes them, after colour 1
};

class MarkupTest : public ShellTest {
 protected:
  MarkupTest() {
    // The current language differs from the two-byte one, so bytes above 127 are single characters
    // unless a test plants the same name in both places.
    plant_cstr(kLanguageName, "english");
    plant_cstr(kDoubleByteLanguageName, "nihongo");
    plant_cstr(kMarkupBlockName, "markup");
    plant32(kMenuAreaX, kMenuX);
    plant32(kMenuAreaY, kMenuY);
    plant32(kMenuBackgroundWidth, 640);
    plant32(kMenuSounds + 8, kClickSlot);

    stand_in(GetFont, [](GuestContext&, int32_t n) { return n == 0 || n == 1 ? kFontSlot + n : -1; });
    stand_in(GetGlyphWidth, [](GuestContext&, int32_t, uint32_t c) { return glyph_width(c); });
    stand_in(GetFontLineHeight, [](GuestContext&, int32_t) { return kMarkupLineHeight; });
    stand_in(SetFontTarget, [this](GuestContext&, int32_t slot, uint32_t target, int32_t pitch) {
      targets.push_back({slot, target, pitch});
      return 1;
    });
    stand_in(DrawGlyph, [this](GuestContext& c, uint32_t pen, int32_t y, int32_t slot, uint32_t ch, uint32_t c1,
                               uint32_t c2, uint32_t c3, uint32_t c4) {
      glyphs.push_back({c.read_i32(pen), y, slot, ch & 0xFF, c1, c2, c3, c4});
      c.write32(pen, c.read32(pen) + glyph_width(ch));
    });
    // A two-byte glyph moves the pen by 12, unlike the 10 of a single one, so positions show which
    // routine drew a character.
    stand_in(DrawDoubleByteGlyph,
             [this](GuestContext& c, uint32_t pen, int32_t y, int32_t slot, uint32_t colour, uint32_t record) {
               glyphs.push_back({c.read_i32(pen), y, slot, record, colour});
               c.write32(pen, c.read32(pen) + 12);
               return 12;
             });
    stand_in(MapDoubleByteGlyph, [](GuestContext& c, uint32_t code, uint32_t out) {
      if ((code & 0xFFFF) != kKnownDoubleByte) return 0;
      c.write32(out, kGlyphRecord);
      return 1;
    });
    // The result is read when the sound is played, so a test can make clicks fail halfway by
    // changing click_result.
    stand_in(PlaySoundSlot, [this](GuestContext&, int32_t slot, uint32_t) {
      clicks.push_back(slot);
      return click_result;
    });
    set_template(58, 100);
  }

  // The template is what ParseMarkupFile takes a section's settings from. The file name goes back
  // to page.txt unless one is given, so a test that named another file must call this again before
  // it uses parse().
  void set_template(int32_t width, int32_t height, const std::string& file = "page.txt") {
    plant32(kTemplate + kMarkupX, kAreaX);
    plant32(kTemplate + kMarkupY, kAreaY);
    plant32(kTemplate + kMarkupWidth, static_cast<uint32_t>(width));
    plant32(kTemplate + kMarkupHeight, static_cast<uint32_t>(height));
    plant32(kTemplate + kMarkupFont, kFontSlot);
    for (uint32_t i = 0; i < 4; ++i) ctx.write16(kTemplate + kMarkupColours + 2 * i, static_cast<uint16_t>(0x1000 + i));
    plant_cstr(kTemplate + kMarkupFileName, file);
    plant32(kTemplate + kMarkupIndent, 100);
  }

  // The text is written to page.txt whatever file the template names. Two '#' keys load the file
  // as a whole instead of one entry. A section must be freed before it can be parsed again.
  int32_t parse(const std::string& text, char key1 = '#', char key2 = '#', int32_t s = 0) {
    write_file("page.txt", text);
    return call(ParseMarkupFile, s, kTemplate, kMarkupHeightWord, static_cast<uint32_t>(key1), static_cast<uint32_t>(key2));
  }
  uint32_t field(int32_t s, uint32_t offset) { return ctx.read32(markup_section(s) + offset); }
  std::vector<uint32_t> line_starts(int32_t s = 0) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < field(s, kMarkupLineCount); ++k)
      out.push_back(ctx.read16(markup_section(s) + kMarkupLineStarts + 2 * k));
    return out;
  }
  // A limit of -1 means none. The recorded glyphs are cleared first, but targets and clicks are
  // not, so those add up over several draws.
  int32_t draw(int32_t glyph_limit = -1, int32_t word_limit = -1, int32_t line_limit = -1, int32_t s = 0) {
    glyphs.clear();
    return call(DrawMarkupPage, s, kMarkupPixels, kScreenPitch, glyph_limit, word_limit, line_limit);
  }
  // The drawn characters, one text per row.
  std::vector<std::string> rows() {
    // A new row starts whenever y changes, so a line without drawn characters leaves no row.
    // Two-byte glyphs carry a record address above 255 and appear as '*'.
    std::vector<std::string> out;
    int32_t y = INT32_MIN;
    for (const MarkupGlyph& g : glyphs) {
      if (g.y != y) out.emplace_back(), y = g.y;
      out.back().push_back(g.c < 256 ? static_cast<char>(g.c) : '*');
    }
    return out;
  }
  // Row 0 lies at 50 + 20 + 12 = 82: the menu's y, the area's y and one line height.
  int32_t row_y(int32_t row) { return kMenuY + kAreaY + kMarkupLineHeight * (row + 1); }

  struct Target {
    int32_t slot;
    uint32_t pixels;
    int32_t pitch;
  };
  std::vector<Target> targets;
  std::vector<MarkupGlyph> glyphs;
  std::vector<int32_t> clicks;
  int32_t click_result = 1;
};

using Starts = std::vector<uint32_t>;
using Rows = std::vector<std::string>;

TEST_F(MarkupTest, AWholeFileIsBrokenAtWordsAndDrawnLineByLine) {
  // 50 pixels to a line: "ab cd " is 50 wide; "efg" moves down.
  ASSERT_EQ(parse("ab cd efg hi"), 1);
  EXPECT_EQ(field(0, kMarkupLoaded), 1u);
  EXPECT_EQ(field(0, kMarkupFirstLine), 0u);
  // Line starts are character offsets into the text: "ab cd " takes 0 to 5, so the second line
  // begins at 6.
  EXPECT_EQ(line_starts(), (Starts{0, 6}));
  EXPECT_EQ(ctx.read_i32(kMarkupHeightWord), 2 * kMarkupLineHeight);
  EXPECT_EQ(ctx.read32(kMarkupWordsSounded), 0u);
  // After parsing the file is closed, while the one block with its text stays until the section is
  // freed.
  EXPECT_TRUE(open_handles().empty());
  EXPECT_EQ(blocks_in_use(), 1);

  ASSERT_EQ(draw(), 1);
  EXPECT_EQ(rows(), (Rows{"ab cd ", "efg hi"}));
  EXPECT_EQ(glyphs[0].x, kMenuX + kAreaX);
  EXPECT_EQ(glyphs[0].y, row_y(0)) << "the first line is drawn one line below the area's top";
  EXPECT_EQ(glyphs[6].y, row_y(1));
  EXPECT_EQ(glyphs[0].colour1, 0x1000u);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].slot, kFontSlot);
  EXPECT_EQ(targets[0].pixels, kMarkupPixels);
  EXPECT_EQ(ctx.read_i32(kClipLeft), kMenuX + kAreaX);
  EXPECT_EQ(ctx.read_i32(kClipTop), kMenuY + kAreaY);
  // The right clip edge is 100 + 10 + 640 = 750, the menu background's width past the area's left,
  // not the area's own 58. The bottom edge does follow the area: 50 + 20 + 100 = 170.
  EXPECT_EQ(ctx.read_i32(kClipRight), kMenuX + kAreaX + 640);
  EXPECT_EQ(ctx.read_i32(kClipBottom), kMenuY + kAreaY + 100);
}

TEST_F(MarkupTest, LineBreaks) {
  struct Case {
    const char* what;
    std::string text;
    char key1, key2;
    Starts starts;
    Rows rows;
  };
  const Case cases[] = {
      {"an @ ends the line and the next one starts at it", "ab@cd", '#', '#', {0, 2}, {"ab", "cd"}},
      {"the end mark ends the entry", "ab@cd{*ef", '#', '#', {0, 2}, {"ab", "cd"}},
      {"a named entry starts at line 1", "{:A1 no{*\r\n{:B2 hi@you{*\r\n", 'B', '2', {0, 16, 18}, {"hi", "you"}},
      {"a word wider than the line is broken inside", "abcdefghijklmn", '#', '#', {0, 5, 11},
       {"abcde", "fghijk", "lmn"}},
      {"also as an entry's first word", "xy {:C3 abcdefghijklmn", 'C', '3', {0, 8, 13, 19}, {"abcde", "fghijk", "lmn"}},
      {"a mark's characters are not measured", "a{#1xbcd ef", '#', '#', {0, 9}, {"abcd ", "ef"}},
      {"a space that does not fit moves the next word down", "abcde fg", '#', '#', {0, 6}, {"abcde ", "fg"}},
      {"control bytes are not drawn", "ab\r\ncd\r\ne", '#', '#', {0}, {"abcde"}},
      {"a one-letter first word ends at its space", "a bcdef", '#', '#', {0, 2}, {"a ", "bcdef"}},
      {"a ! is no blank: the word is broken inside", "ab!cdefg", '#', '#', {0, 5}, {"ab!cd", "efg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(parse(c.text, c.key1, c.key2), 1);
    EXPECT_EQ(line_starts(), c.starts);
    EXPECT_EQ(ctx.read_i32(kMarkupHeightWord), static_cast<int32_t>(c.starts.size()) * kMarkupLineHeight)
        << "line 0 counts for a named entry too";
    draw();
    EXPECT_EQ(rows(), c.rows);
    ASSERT_EQ(call(FreeEventPages, 0), 1);
  }
}

TEST_F(MarkupTest, ATextOfMoreLinesThanTheLineStartsHoldStopsBreakingThere) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "a@";
  // An area 2000 high has room for all 150 lines at 12 each, so the page can only end because of
  // the 99 recorded lines.
  set_template(58, 2000);
  ASSERT_EQ(parse(text), 1);
  EXPECT_EQ(field(0, kMarkupLineCount), 99u);
  EXPECT_EQ(field(0, kMarkupFirstLine), 0u) << "nothing written past the line starts";
  EXPECT_EQ(ctx.read_i32(kMarkupHeightWord), 99 * kMarkupLineHeight);
  draw();
  EXPECT_EQ(rows().size(), 99u) << "the page ends with the last line recorded";
}

TEST_F(MarkupTest, EntriesAndTitles) {
  ASSERT_EQ(parse("{:A1 First title@text{*\r\n{:B2 no end mark at all", 'A', '1'), 1);
  // The answer is the offset of the entry's text, behind the header and its blank: the header
  // begins at 25 and is five characters long, which gives 30. A failed search writes -1 instead.
  EXPECT_EQ(call(FindMarkupEntry, 0, kOtherWord, uint32_t{'B'}, uint32_t{'2'}), 1);
  EXPECT_EQ(ctx.read32(kOtherWord), 30u);
  EXPECT_EQ(call(FindMarkupEntry, 0, kOtherWord, uint32_t{'#'}, uint32_t{'1'}), 0);
  EXPECT_EQ(ctx.read32(kOtherWord), 0xFFFFFFFFu);
  EXPECT_EQ(call(FindMarkupEntry, 0, kOtherWord, uint32_t{'A'}, uint32_t{0xC1}), 0) << "keys above 127 never match";
  EXPECT_EQ(call(FindMarkupEntry, 1, kOtherWord, uint32_t{'A'}, uint32_t{'1'}), 0) << "section 1 holds nothing";

  EXPECT_EQ(call(CopyMarkupEntryTitle, 0, uint32_t{'A'}, uint32_t{'1'}, kBuffer), 1);
  EXPECT_EQ(guest_text(kBuffer), "First title");
  EXPECT_EQ(call(CopyMarkupEntryTitle, 0, uint32_t{'C'}, uint32_t{'3'}, kBuffer), 0);
  EXPECT_EQ(call(CopyMarkupEntryTitle, 3, uint32_t{'A'}, uint32_t{'1'}, kBuffer), 0);

  // A title of 199 bytes fits; 200 do not.
  ASSERT_EQ(call(FreeEventPages, 0), 1);
  // These two titles end at a '|' and a '#', so an @ is not the only end mark. With its
  // terminator, the longest accepted title takes 200 bytes.
  ASSERT_EQ(parse("{:T1 " + std::string(199, 'x') + "|{:T2 " + std::string(200, 'y') + "#"), 1);
  plant_cstr(kBuffer, "untouched");
  // The long title is tried first, while the buffer still holds the planted text, to show that a
  // refusal copies no part of it.
  EXPECT_EQ(call(CopyMarkupEntryTitle, 0, uint32_t{'T'}, uint32_t{'2'}, kBuffer), 0);
  EXPECT_EQ(guest_text(kBuffer), "untouched");
  EXPECT_EQ(call(CopyMarkupEntryTitle, 0, uint32_t{'T'}, uint32_t{'1'}, kBuffer), 1);
  EXPECT_EQ(guest_text(kBuffer), std::string(199, 'x'));
}

TEST_F(MarkupTest, ATitleIsLookedForOnlyInsideTheLoadedText) {
  // A header that ends the file puts the entry's text past the end; what
  // lies behind the block (here a title's end mark) must not be read.
  ASSERT_EQ(parse("{:A1 ok@{:B2", 'A', '1'), 1);
  const int32_t block = ctx.read_i32(markup_section(0) + kMarkupBlock);
  const uint32_t text = ctx.read32(memory_block_entry(block) + kBlockData);
  const uint32_t size = ctx.read32(memory_block_entry(block) + kBlockBytes);
  // The second header takes offsets 8 to 11, so the text of B2 would begin at 13, one past the
  // byte behind the block. The entry is still found; it is the title copy that must check the
  // size.
  ASSERT_EQ(size, 12u);
  plant_cstr(text + size, "behind@");
  EXPECT_EQ(call(FindMarkupEntry, 0, kOtherWord, uint32_t{'B'}, uint32_t{'2'}), 1);
  plant_cstr(kBuffer, "untouched");
  EXPECT_EQ(call(CopyMarkupEntryTitle, 0, uint32_t{'B'}, uint32_t{'2'}, kBuffer), 0);
  EXPECT_EQ(guest_text(kBuffer), "untouched");
  // The planted text overwrote bytes behind the block, so they are put back before the section is
  // freed.
  restore_heap_guard(text);

  // A title the text ends before its end mark is no title either.
  ASSERT_EQ(call(FreeEventPages, 0), 1);
  ASSERT_EQ(parse("{:A1 cut short"), 1);
  const int32_t second = ctx.read_i32(markup_section(0) + kMarkupBlock);
  const uint32_t second_text = ctx.read32(memory_block_entry(second) + kBlockData);
  // The text is 14 bytes long, so this end mark lies directly behind its last letter, where a
  // search without a bound would find it.
  plant_cstr(second_text + 14, "@");
  EXPECT_EQ(call(CopyMarkupEntryTitle, 0, uint32_t{'A'}, uint32_t{'1'}, kBuffer), 0);
  EXPECT_EQ(guest_text(kBuffer), "untouched");
  restore_heap_guard(second_text);
}

TEST_F(MarkupTest, ParsingFailures) {
  // A missing entry frees the text again.
  EXPECT_EQ(parse("{:A1 text", 'Z', '9'), 0);
  EXPECT_EQ(field(0, kMarkupLoaded), 0u);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());

  // A missing file.
  set_template(58, 100, "absent.txt");
  EXPECT_EQ(call(ParseMarkupFile, 0, kTemplate, kMarkupHeightWord, uint32_t{'#'}, uint32_t{'#'}), 0);
  EXPECT_EQ(blocks_in_use(), 0);

  // A name longer than the section's field is refused before anything opens.
  set_template(58, 100, std::string(300, 'n'));
  const size_t opens = creates.size();
  EXPECT_EQ(call(ParseMarkupFile, 0, kTemplate, kMarkupHeightWord, uint32_t{'#'}, uint32_t{'#'}), 0);
  EXPECT_EQ(creates.size(), opens);
  // The section still has the name from the attempt before, so the long one was refused before any
  // of it was copied.
  EXPECT_EQ(guest_text(markup_section(0) + kMarkupFileName), "absent.txt");

  // A text too long for 16-bit line starts, by one byte or more.
  for (size_t size : {65536u, 70000u}) {
    // A 16-bit line start reaches 65535 at most, so a text of 65536 bytes has one byte too many.
    // The template is set again because the last one named another file.
    set_template(58, 100);
    EXPECT_EQ(parse(std::string(size, 'a')), 0) << size;
    EXPECT_EQ(blocks_in_use(), 0) << size;
    EXPECT_TRUE(open_handles().empty()) << size;
  }

  // A loaded section, or one that is not 0..2.
  ASSERT_EQ(parse("ok"), 1);
  EXPECT_EQ(parse("ok"), 0);
  EXPECT_EQ(parse("ok", '#', '#', 3), 0);
  EXPECT_EQ(parse("ok", '#', '#', -1), 0);
  EXPECT_EQ(blocks_in_use(), 1);

  // A file whose size or text cannot be read is closed again, its block freed.
  stand_in(FileSize, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  // Section 1 is used from here on because section 0 is loaded and would be refused before the
  // file is opened.
  EXPECT_EQ(parse("ok", '#', '#', 1), 0);
  EXPECT_TRUE(open_handles().empty());
  EXPECT_EQ(blocks_in_use(), 1);  // section 0's
  // The size now succeeds with 2, so the parser goes on to the read, which fails in its turn. This
  // covers the later exit, where both the handle and the block have to be given back.
  stand_in(FileSize, [](GuestContext& c, uint32_t, uint32_t out) {
    c.write32(out, 2);
    return 1;
  });
  stand_in(FileRead, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(parse("ok", '#', '#', 1), 0);
  EXPECT_TRUE(open_handles().empty());
  EXPECT_EQ(blocks_in_use(), 1);  // section 0's
}

// The loader's key, as the start finds it in the copy's code, for the
// time of a test.
struct LoaderKey {
  // The key is kept in data shared by the whole run. The destructor resets all of that data, so a
  // test's key does not leak into the next one, even if an assertion leaves the test early.
  explicit LoaderKey(uint32_t key) { markup_image_data().text_key = key; }
  ~LoaderKey() { markup_image_data() = {}; }
};

TEST_F(MarkupTest, AScrambledFileReadsAsItsPlainTextWithTheLoadersKey) {
  const LoaderKey key(0x5A);
  // A first byte of 254 marks a scrambled file, and each byte after it is the plain one XOR the
  // key. The marker is no part of the text, so the line starts must equal those of the plain file.
  std::string scrambled(1, static_cast<char>(254));
  for (char c : std::string("ab cd efg hi")) scrambled.push_back(static_cast<char>(c ^ 0x5A));
  ASSERT_EQ(parse(scrambled), 1);
  EXPECT_EQ(line_starts(), (Starts{0, 6}));
  draw();
  EXPECT_EQ(rows().at(0), "ab cd ");
}

// A copy whose key was not found reads its plain files; a scrambled one
// stops the game, naming the key's entry.
TEST_F(MarkupTest, WithoutTheKeyAPlainFileReadsAndAScrambledOneStops) {
  // A key of 0 stands for one that was not found. The plain file in section 0 must still load, and
  // the scrambled one then goes to section 1, which is free.
  const LoaderKey key(0);
  ASSERT_EQ(parse("ab cd"), 1);
  std::string scrambled(1, static_cast<char>(254));
  for (char c : std::string("ab cd")) scrambled.push_back(static_cast<char>(c ^ 0x5A));
  // Whether an earlier test resolved the image data or not, the stop names
  // the entry: "was not found" after a resolution, "was read before" without.
  EXPECT_FATAL(parse(scrambled, '#', '#', 1), "the game's display.markup_text_key was ");
}

TEST_F(MarkupTest, ColoursFontsAndTheTab) {
  set_template(1000, 100);
  // The literals are split after \xA7 because a hex escape takes in all hex digits that follow,
  // and the 1 or 0 of the font mark would become part of it.
  ASSERT_EQ(parse("a{#1xb{#2xc{#0xd{#9xe{\xA7" "1xf{\xA7" "0xg#h"), 1);
  draw();
  ASSERT_EQ(rows(), (Rows{"abcdefg#h"}));
  // The section's four colours, the grey set, the red set, the section's again.
  const std::vector<uint32_t> section = {0x1000, 0x1001, 0x1002, 0x1003};
  // One entry for each letter from a to g. Mark 1 gives b the grey set and mark 2 gives c the red
  // one; mark 0 and the unknown mark 9 both give the section's colours. A font mark leaves the
  // colours alone.
  const std::vector<std::vector<uint32_t>> expected_colours = {
      section, {0x94B2, 0x528A, 0x0841, 0}, {0xF800, 0x6000, 0x0800, 0}, section, section, section, section};
  for (size_t i = 0; i < expected_colours.size(); ++i) {
    const MarkupGlyph& g = glyphs[i];
    EXPECT_EQ((std::vector<uint32_t>{g.colour1, g.colour2, g.colour3, g.colour4}), expected_colours[i]) << i;
  }
  EXPECT_EQ(glyphs[4].slot, kFontSlot);
  EXPECT_EQ(glyphs[5].slot, kFontSlot + 1) << "the font mark changes the font";
  EXPECT_EQ(glyphs[6].slot, kFontSlot);
  // The font target is set once at the start of the page and again at each of the two font marks.
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[1].slot, kFontSlot + 1);
  const int32_t left = kMenuX + kAreaX;
  // The last font mark's font is the section's.
  plant32(markup_section(0) + kMarkupFont, 0x5a5a);
  draw();
  // The draw began with the planted value and ended with the font mark 0, which wrote slot 3 into
  // the section. Drawing therefore changes the section, and a later draw starts with the font the
  // last one ended with.
  EXPECT_EQ(field(0, kMarkupFont), static_cast<uint32_t>(kFontSlot));
  EXPECT_EQ(glyphs[7].x, left + 100) << "the tab moves to the indent and is drawn there";
  EXPECT_EQ(glyphs[8].x, left + 110);
  // The font chosen last stays the section's font.
  EXPECT_EQ(field(0, kMarkupFont), static_cast<uint32_t>(kFontSlot));

  // A tab that starts a line gets no indent.
  ASSERT_EQ(call(FreeEventPages, 0), 1);
  set_template(58, 100);
  ASSERT_EQ(parse("abcd #e"), 1);
  ASSERT_EQ(line_starts(), (Starts{0, 5}));
  draw();
  ASSERT_EQ(rows(), (Rows{"abcd ", "#e"}));
  EXPECT_EQ(glyphs[5].x, left);
  EXPECT_EQ(glyphs[6].x, left + 10);
}

TEST_F(MarkupTest, LimitsOnGlyphsWordsAndLines) {
  set_template(1000, 100);
  ASSERT_EQ(parse("ab cd ef gh@ij kl"), 1);
  struct Case {
    // The glyph limit counts drawn characters, the space included: 3 gives "ab ". The word and
    // line limits stop one earlier than their number: 1 draws nothing, and 2 draws the first word
    // or the first line.
    int32_t glyph_limit, word_limit, line_limit;
    Rows rows;
  };
  const Case cases[] = {
      {3, -1, -1, {"ab "}},
      {-1, -1, 1, {}},
      {-1, -1, 2, {"ab cd ef gh"}},
      {-1, 1, -1, {}},
      {-1, 2, -1, {"ab "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.glyph_limit << " " << c.word_limit << " " << c.line_limit);
    EXPECT_EQ(draw(c.glyph_limit, c.word_limit, c.line_limit), 1);
    EXPECT_EQ(rows(), c.rows);
  }
  EXPECT_TRUE(clicks.empty()) << "the space that reaches the limit stops before its click";

  // The area's bottom ends the page: two lines fit 30 pixels.
  ASSERT_EQ(call(FreeEventPages, 0), 1);
  // The lines are drawn 12, 24 and 36 pixels below the area's top. With a height of 30 the third
  // is past the bottom, so c and d are left out.
  set_template(1000, 30);
  ASSERT_EQ(parse("a@b@c@d"), 1);
  draw();
  EXPECT_EQ(rows(), (Rows{"a", "b"}));
}

TEST_F(MarkupTest, EachNewWordClicksOnce) {
  set_template(1000, 100);
  ASSERT_EQ(parse("ab cd ef gh ij"), 1);
  // The event messages raise the word limit by one a frame.
  const struct {
    int32_t word_limit;
    std::string drawn;
    size_t clicks;
  } frames[] = {{2, "ab ", 0}, {3, "ab cd ", 1}, {4, "ab cd ef ", 3}, {5, "ab cd ef gh ", 4}, {6, "ab cd ef gh ij", 5}};
  // Each draw starts the page from the beginning, but the count of sounded words stays in guest
  // memory, so words that have clicked stay silent. The click numbers are totals: the five draws
  // add 0, 1, 2, 1 and 1.
  for (const auto& f : frames) {
    SCOPED_TRACE(f.word_limit);
    EXPECT_EQ(draw(-1, f.word_limit), 1);
    EXPECT_EQ(rows().at(0), f.drawn);
    EXPECT_EQ(clicks.size(), f.clicks);
  }
  EXPECT_EQ(clicks.at(0), kClickSlot);
  EXPECT_EQ(ctx.read32(kMarkupWordsSounded), 5u);

  // No word limit, no click; a click that fails ends the page.
  draw();
  EXPECT_EQ(clicks.size(), 5u);
  ASSERT_EQ(call(FreeEventPages, 0), 1);
  ASSERT_EQ(parse("ab cd ef"), 1);
  EXPECT_EQ(ctx.read32(kMarkupWordsSounded), 0u) << "parsing starts the count again";
  // The first word and its space are drawn before the click is tried, so "ab " is on the page when
  // the failed sound makes the draw return 0.
  click_result = 0;
  EXPECT_EQ(draw(-1, 10), 0);
  EXPECT_EQ(rows().at(0), "ab ");
}

TEST_F(MarkupTest, TwoByteCharactersInTheirLanguage) {
  const std::string kanji = "\x8A\x41";
  set_template(8 + 36, 100);  // three two-byte characters to a line
  plant_cstr(kLanguageName, "nihongo");
  // The last literal is split so that the b is not read as a third hex digit. The pair it makes is
  // not the one MapDoubleByteGlyph knows, so five known pairs and two single bytes give seven
  // glyphs.
  ASSERT_EQ(parse(kanji + kanji + kanji + kanji + kanji + "\x8A" "b"), 1);
  // Line starts count bytes, not characters: three two-byte characters of 12 pixels fill the 36,
  // so the second line begins at byte 6.
  EXPECT_EQ(line_starts(), (Starts{0, 6}));
  draw();
  ASSERT_EQ(glyphs.size(), 7u);
  EXPECT_EQ(glyphs[0].c, kGlyphRecord);
  EXPECT_EQ(glyphs[2].x, kMenuX + kAreaX + 24);
  EXPECT_EQ(glyphs[3].y, row_y(1));
  EXPECT_EQ(glyphs[5].c, 0x8Au) << "an unknown pair is two single bytes";
  EXPECT_EQ(glyphs[6].c, uint32_t{'b'});

  // In another language the same bytes are single characters.
  ASSERT_EQ(call(FreeEventPages, 0), 1);
  plant_cstr(kLanguageName, "english");
  ASSERT_EQ(parse(kanji + kanji), 1);
  draw();
  EXPECT_EQ(glyphs.size(), 4u);
}

TEST_F(MarkupTest, ShowingHidingAndFreeingSections) {
  EXPECT_EQ(call(SelectMarkupSection, 1), 0) << "not loaded";
  EXPECT_EQ(call(SelectMarkupSection, 3), 0);
  set_template(1000, 100);
  ASSERT_EQ(parse("menu text", '#', '#', 1), 1);
  ASSERT_EQ(parse("other", '#', '#', 2), 1);
  ASSERT_EQ(call(SelectMarkupSection, 1), 1);
  EXPECT_EQ(field(1, kMarkupShown), 1u);

  // The menu page draws the loaded, shown sections into the background.
  plant32(kMenuBackgroundBlock, static_cast<uint32_t>(ctx.read_i32(markup_section(2) + kMarkupBlock)));
  plant32(kMenuBackgroundPitch, 1280);
  EXPECT_EQ(call(DrawMenuMarkupPage), 1);
  // Section 2 is loaded as well, but it was not selected, so its text "other" must not appear.
  EXPECT_EQ(rows(), (Rows{"menu text"}));
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].pitch, 1280);
  EXPECT_EQ(targets[0].pixels, ctx.read32(memory_block_entry(field(2, kMarkupBlock)) + kBlockData));

  EXPECT_EQ(call(HideMarkupSections), 1);
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(field(s, kMarkupShown), 0u);
  glyphs.clear();
  call(DrawMenuMarkupPage);
  EXPECT_TRUE(glyphs.empty());

  ASSERT_EQ(call(SelectMarkupSection, 1), 1);
  EXPECT_EQ(call(FreeEventPages, 1), 1);
  EXPECT_EQ(field(1, kMarkupLoaded), 0u);
  EXPECT_EQ(field(1, kMarkupShown), 1u) << "freeing leaves the shown word";
  // The block left is section 2's. Freeing section 1 a second time fails because its loaded word
  // is 0.
  EXPECT_EQ(blocks_in_use(), 1);
  EXPECT_EQ(call(FreeEventPages, 1), 0);
  EXPECT_EQ(call(FreeEventPages, -1), 0);
  // The shown word of section 1 is still 1 here, so it is the loaded word that keeps the freed
  // text from being drawn.
  EXPECT_EQ(draw(-1, -1, -1, 1), 0) << "a free section is not drawn";
  EXPECT_TRUE(glyphs.empty());
}

}  // namespace
}  // namespace game::exe::test
