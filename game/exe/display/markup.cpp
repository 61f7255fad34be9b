#include "exe/display/markup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/files.h"
#include "exe/display/fonts.h"
#include "exe/display/glyph_map.h"
#include "exe/common/guest_text.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/menu_kit.h"
#include "exe/shell/process.h"
#include "exe/shell/sound.h"

namespace game::exe {

namespace {

// Lines end this many pixels before the area's width.
constexpr int32_t kLineMargin = 8;
// A two-byte character's width while breaking lines.
constexpr int32_t kDoubleByteAdvance = 12;
// Line starts are 16-bit offsets: a longer text cannot be broken into lines.
constexpr uint32_t kLargestMarkupText = 0xFFFF;
// Written behind the last line of a text that has no end mark; no position of
// a text short enough to be broken equals it, so the slot no longer holds an
// earlier text's offset at which drawing would end the page early.
constexpr uint16_t kNoLineEnd = 0xFFFF;
// CopyMarkupEntryTitle's buffer: a title of 200 bytes or more is refused, and
// so is one that the text ends in.
constexpr uint32_t kTitleBufferSize = 200;

constexpr uint8_t kEndMark = '*';
constexpr uint8_t kColourMark = '#';
constexpr uint8_t kFontMark = 167;
constexpr uint8_t kTabMark = '#';
constexpr uint8_t kBreakMark = '@';
constexpr uint8_t kEntryMark = ':';
constexpr uint8_t kWordKey = '#';  // as key 1: the whole file, no entry

// The colour sets of the colour mark "{#" 1 and 2.
constexpr uint16_t kGreyColours[4] = {0x94B2, 0x528A, 0x0841, 0};
constexpr uint16_t kRedColours[4] = {0xF800, 0x6000, 0x0800, 0};

bool is_section(int32_t s) { return s >= 0 && s < kMarkupSectionCount; }

bool is_loaded(GuestContext& ctx, int32_t s) {
  return is_section(s) && ctx.read32(markup_section(s) + kMarkupLoaded) != 0;
}

uint32_t line_start_slot(int32_t s, uint32_t k) { return markup_section(s) + kMarkupLineStarts + 2 * k; }

uint32_t block_data(GuestContext& ctx, int32_t block) { return ctx.read32(memory_block_entry(block) + kBlockData); }
uint32_t block_bytes(GuestContext& ctx, int32_t block) { return ctx.read32(memory_block_entry(block) + kBlockBytes); }

bool is_double_byte_language(GuestContext& ctx) {
  const std::string language = read_guest_bytes_until_nul(ctx, GetLanguageName(ctx), kLanguageNameSize);
  return language == read_guest_bytes_until_nul(ctx, kDoubleByteLanguageName, kLanguageNameSize);
}

// The byte at `p` of a text of `size` bytes; 0 past its end. The marks are
// read a byte or two ahead ("{*", a two-byte character), which at the text's
// last bytes would read past its block into whatever the heap holds next.
uint8_t text_byte(GuestContext& ctx, uint32_t text, uint32_t size, uint32_t p) {
  return p < size ? ctx.read8(text + p) : 0;
}

// A key character matches a text byte as a signed byte: keys above 127 never do.
bool key_matches(uint32_t key, uint8_t byte) { return static_cast<int8_t>(key) == static_cast<int32_t>(byte); }

// The offset of the entry header "{:" k1 k2 in the text, or -1.
int64_t find_entry_header(GuestContext& ctx, uint32_t text, uint32_t size, uint32_t key1, uint32_t key2) {
  for (uint32_t h = 0; h + 4 <= size; ++h) {
    if (ctx.read8(text + h) == '{' && ctx.read8(text + h + 1) == kEntryMark &&
        key_matches(key1, ctx.read8(text + h + 2)) &&
        key_matches(key2, ctx.read8(text + h + 3)))
      return h;
  }
  return -1;
}

// Breaks the text into the section's line starts from position `p`, the
// first line start to record being `k`. Answers the number of line starts
// recorded. The line starts hold 100 entries: the break stops when only the
// entry for the end is left, and that entry gets the place where the next
// line would have begun.
uint32_t break_into_lines(GuestContext& ctx, int32_t s, uint32_t text, uint32_t size, uint32_t p, uint32_t k) {
  const uint32_t section = markup_section(s);
  const auto limit = static_cast<uint32_t>(ctx.read_i32(section + kMarkupWidth) - kLineMargin);
  const bool double_byte = is_double_byte_language(ctx);
  GuestFrame frame(ctx);
  const uint32_t glyph = frame.alloc(4);

  int32_t x = 0;
  uint32_t w = p;  // start of the current word; the first word starts the text
  bool stopped = false;
  // Records a new line starting at `at`; false when the line starts are full.
  auto new_line = [&](uint32_t at) {
    ctx.write16(line_start_slot(s, k), static_cast<uint16_t>(at));
    if (k + 1 >= kMarkupLineStartCount) return false;
    ++k;
    return true;
  };
  auto byte = [&](uint32_t at) { return text_byte(ctx, text, size, at); };

  while (p < size && !stopped) {
    if (double_byte && MapDoubleByteGlyph(ctx, byte(p) * 256u + byte(p + 1), glyph) != 0) {
      if (static_cast<uint32_t>(x + kDoubleByteAdvance) > limit) {
        p = w;
        x = 0;
        if (!new_line(w)) return k;
        p += 2;
        w = p;
      } else {
        p += 2;
        x += kDoubleByteAdvance;
        w = p;
      }
      continue;
    }
    uint8_t c = byte(p);
    if (c <= 32 && c != 13 && p >= 1 && byte(p - 1) > 32) w = p + 1;
    if (c == '{' && byte(p + 1) == kEndMark) {
      w = p;
      stopped = true;
      ctx.write16(line_start_slot(s, k), static_cast<uint16_t>(p));
      break;
    }
    if (byte(p) == kBreakMark) {
      w = p;
      x = 0;
      if (!new_line(p)) return k;
      ++p;
      // The mark was the text's last byte: the byte after it lies past the
      // block, so nothing is left to measure.
      if (p >= size) break;
    }
    c = byte(p);
    if (c < 32) {
      ++p;
      continue;
    }
    if (c == '{') {
      ++p;
      const uint8_t mark = byte(p);
      if (mark == kColourMark) {
        p += 3;
      } else if (mark == kFontMark) {
        ++p;
        ctx.write32(section + kMarkupFont, static_cast<uint32_t>(GetFont(ctx, byte(p) - '0')));
        p += 2;
      } else {
        ++p;
      }
      continue;
    }
    const int32_t m = GetGlyphWidth(ctx, ctx.read_i32(section + kMarkupFont), c);
    if (static_cast<uint32_t>(x + m) > limit) {
      x = 0;
      const uint32_t line_start = ctx.read16(line_start_slot(s, k - 1));
      if (w == line_start) {
        // The word alone is wider than the line: it is broken here, and
        // what follows counts as a word of the new line. Moved down whole,
        // it would start a new line at the same place again and again until
        // the line starts ran out.
        w = p;
      }
      p = w;
      if (!new_line(w)) return k;
      ++p;
    } else {
      x += m;
      ++p;
    }
  }
  if (!stopped) ctx.write16(line_start_slot(s, k), kNoLineEnd);
  return k;
}

// The line start of line `line`, or -1 past the entries recorded: the slots
// beyond them still hold an earlier text's offsets, and beyond the table's
// 100 entries lies the next field.
int64_t recorded_line_start(GuestContext& ctx, int32_t s, uint32_t line) {
  if (line > ctx.read32(markup_section(s) + kMarkupLineCount) || line >= kMarkupLineStartCount) return -1;
  return ctx.read16(line_start_slot(s, line));
}

void set_colours(uint16_t colours[4], const uint16_t from[4]) { std::memcpy(colours, from, 4 * sizeof(uint16_t)); }

}  // namespace

MarkupImageData& markup_image_data() {
  static MarkupImageData data;
  return data;
}

// The template's file name must fit its field: a longer one would be copied
// over the fields after it, so it is refused. The file is closed, and the
// block freed, on every failure after they were had: the section stays free,
// so nothing would ever close or free them, and each failed parse would cost
// a file handle and a block for the rest of the run. Texts of more than 65535
// bytes are refused, since line starts are 16-bit offsets.
GUEST_BODY(ParseMarkupFile)(GuestContext& ctx, int32_t s, uint32_t source, uint32_t height_out, uint32_t key1,
                            uint32_t key2) {
  if (!is_section(s) || ctx.read32(markup_section(s) + kMarkupLoaded) != 0) {
    debug_log(ctx, "markup section in use", s);
    return 0;
  }
  const std::string name = read_guest_bytes_until_nul(ctx, source + kMarkupFileName, kMarkupFileNameSize);
  if (name.size() >= kMarkupFileNameSize) {
    debug_log(ctx, "markup file name too long", s);
    return 0;
  }
  const uint32_t section = markup_section(s);
  for (uint32_t field : {kMarkupX, kMarkupY, kMarkupWidth, kMarkupHeight})
    ctx.write32(section + field, ctx.read32(source + field));
  for (uint32_t i = 0; i < 4; ++i)
    ctx.write16(section + kMarkupColours + 2 * i, ctx.read16(source + kMarkupColours + 2 * i));
  ctx.write32(section + kMarkupFont, ctx.read32(source + kMarkupFont));
  ctx.write32(section + kMarkupIndent, ctx.read32(source + kMarkupIndent));
  copy_guest_text(ctx, section + kMarkupFileName, source + kMarkupFileName, kMarkupFileNameSize);
  ctx.write32(section + kMarkupFirstLine, 0);

  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  const uint32_t size_word = frame.alloc(4);
  if (OpenFileRead(ctx, handle, section + kMarkupFileName) == 0) {
    debug_log(ctx, "markup file missing", s);
    return 0;
  }
  ctx.write32(kMarkupWordsSounded, 0);
  const uint32_t file = ctx.read32(handle);
  if (FileSize(ctx, file, size_word) == 0) {
    debug_log(ctx, "markup file size", s);
    CloseFileHandle(ctx, file);
    return 0;
  }
  if (ctx.read32(size_word) > kLargestMarkupText) {
    debug_log(ctx, "markup file too long", s);
    CloseFileHandle(ctx, file);
    return 0;
  }
  if (AllocMemBlock(ctx, section + kMarkupBlock, ctx.read32(size_word), kMarkupBlockName) == 0) {
    debug_log(ctx, "no memory for markup file", s);
    CloseFileHandle(ctx, file);
    return 0;
  }
  const int32_t block = ctx.read_i32(section + kMarkupBlock);
  const uint32_t text = block_data(ctx, block);
  if (FileRead(ctx, file, text, ctx.read32(size_word)) == 0) {
    debug_log(ctx, "markup file not read", s);
    CloseFileHandle(ctx, file);
    FreeMemBlock(ctx, block);
    return 0;
  }
  UnscrambleBuffer(ctx, text, 1, descrambling_key(ctx, text, ctx.read32(size_word), markup_image_data().text_key),
                   size_word);
  CloseFileHandle(ctx, file);
  const uint32_t size = ctx.read32(size_word);

  ctx.write16(line_start_slot(s, 0), 0);
  uint32_t p = 0;
  uint32_t k = 1;
  if (static_cast<uint8_t>(key1) != kWordKey) {
    const int64_t header = find_entry_header(ctx, text, size, key1, key2);
    if (header < 0) {
      if (FreeMemBlock(ctx, block) == 0) debug_log(ctx, "markup block not freed", s);
      debug_log(ctx, "markup entry missing", s);
      return 0;
    }
    p = static_cast<uint32_t>(header) + 5;
    ctx.write32(section + kMarkupFirstLine, 1);
    ctx.write16(line_start_slot(s, 1), static_cast<uint16_t>(p));
    k = 2;
  }
  k = break_into_lines(ctx, s, text, size, p, k);

  ctx.write32(section + kMarkupLoaded, 1);
  ctx.write32(section + kMarkupLineCount, k);
  ctx.write32(height_out, static_cast<uint32_t>(static_cast<int32_t>(k) *
                                                GetFontLineHeight(ctx, ctx.read_i32(section + kMarkupFont))));
  return 1;
}

GUEST_BODY(FindMarkupEntry)(GuestContext& ctx, int32_t s, uint32_t position_out, uint32_t key1, uint32_t key2) {
  if (!is_loaded(ctx, s)) {
    debug_log(ctx, "markup section not loaded", s);
    return 0;
  }
  ctx.write32(position_out, 0xFFFFFFFFu);
  if (static_cast<uint8_t>(key1) == kWordKey) return 0;
  const int32_t block = ctx.read_i32(markup_section(s) + kMarkupBlock);
  const int64_t header = find_entry_header(ctx, block_data(ctx, block), block_bytes(ctx, block), key1, key2);
  if (header < 0) return 0;
  ctx.write32(position_out, static_cast<uint32_t>(header) + 5);
  return 1;
}

GUEST_BODY(CopyMarkupEntryTitle)(GuestContext& ctx, int32_t s, uint32_t key1, uint32_t key2, uint32_t dst) {
  if (!is_loaded(ctx, s)) {
    debug_log(ctx, "markup section not loaded", s);
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t position = frame.alloc(4);
  if (FindMarkupEntry(ctx, s, position, key1, key2) == 0) return 0;
  const int32_t block = ctx.read_i32(markup_section(s) + kMarkupBlock);
  const uint32_t text = block_data(ctx, block);
  const uint32_t size = block_bytes(ctx, block);
  // A header that ends the text puts the entry past its end: the title is
  // read only as far as the text goes, and one the text ends in is refused.
  const uint64_t from = ctx.read32(position);
  std::string title;
  for (;;) {
    if (title.size() == kTitleBufferSize) {
      debug_log(ctx, "markup title too long", s);
      return 0;
    }
    if (from + title.size() >= size) {
      debug_log(ctx, "markup title without end", s);
      return 0;
    }
    const uint8_t b = ctx.read8(text + static_cast<uint32_t>(from + title.size()));
    if (b == kBreakMark || b == '|' || b == kTabMark) break;
    title.push_back(static_cast<char>(b));
  }
  copy_to_guest(ctx, dst, title.data(), static_cast<uint32_t>(title.size()));
  ctx.write8(dst + static_cast<uint32_t>(title.size()), 0);
  return 1;
}

GUEST_BODY(DrawMenuMarkupPage)(GuestContext& ctx) {
  for (int32_t s = 0; s < kMarkupSectionCount; ++s) {
    const uint32_t section = markup_section(s);
    if (ctx.read32(section + kMarkupLoaded) == 0 || ctx.read32(section + kMarkupShown) == 0) continue;
    DrawMarkupPage(ctx, s, block_data(ctx, ctx.read_i32(kMenuBackgroundBlock)), ctx.read_i32(kMenuBackgroundPitch),
                   -1, -1, -1);
  }
  return 1;
}

GUEST_BODY(HideMarkupSections)(GuestContext& ctx) {
  for (int32_t s = 0; s < kMarkupSectionCount; ++s) ctx.write32(markup_section(s) + kMarkupShown, 0);
  return 1;
}

GUEST_BODY(SelectMarkupSection)(GuestContext& ctx, int32_t s) {
  if (!is_loaded(ctx, s)) {
    debug_log(ctx, "markup section not loaded", s);
    return 0;
  }
  ctx.write32(markup_section(s) + kMarkupShown, 1);
  return 1;
}

// Only a loaded section is drawn: another section answers 0, since a number
// outside the three would be read past the section table and a freed section
// through its freed text block. Line starts are looked up only as far as the
// break recorded them, and passing the last one ends the page.
GUEST_BODY(DrawMarkupPage)(GuestContext& ctx, int32_t s, uint32_t pixels, int32_t pitch, int32_t glyph_limit,
                           int32_t word_limit, int32_t line_limit) {
  if (!is_loaded(ctx, s)) {
    debug_log(ctx, "markup section not loaded", s);
    return 0;
  }
  const uint32_t section = markup_section(s);
  int32_t font = ctx.read_i32(section + kMarkupFont);
  SetFontTarget(ctx, font, pixels, pitch);
  const int32_t x0 = ctx.read_i32(kMenuAreaX) + ctx.read_i32(section + kMarkupX);
  const int32_t y0 = ctx.read_i32(kMenuAreaY) + ctx.read_i32(section + kMarkupY);
  const int32_t height = ctx.read_i32(section + kMarkupHeight);
  SetClipRect(ctx, x0, y0, ctx.read_i32(kMenuBackgroundWidth), height);

  uint16_t section_colours[4], colours[4];
  for (uint32_t i = 0; i < 4; ++i) section_colours[i] = ctx.read16(section + kMarkupColours + 2 * i);
  set_colours(colours, section_colours);
  const int32_t bottom = y0 + height;
  const int32_t indent = ctx.read_i32(section + kMarkupIndent);
  const uint32_t line_count = ctx.read32(section + kMarkupLineCount);
  const int32_t block = ctx.read_i32(section + kMarkupBlock);
  const uint32_t text = block_data(ctx, block);
  const uint32_t size = block_bytes(ctx, block);
  const bool double_byte = is_double_byte_language(ctx);

  GuestFrame frame(ctx);
  const uint32_t pen = frame.alloc(4);
  const uint32_t glyph = frame.alloc(4);
  ctx.write32(pen, static_cast<uint32_t>(x0));
  int32_t y = y0;
  int32_t glyphs = 0, words = 0, lines = 0;
  uint32_t line = ctx.read32(section + kMarkupFirstLine);
  int64_t start = recorded_line_start(ctx, s, line);
  if (start < 0) return 1;
  auto p = static_cast<uint32_t>(start);
  if (p >= size) return 1;
  auto byte = [&](uint32_t at) { return text_byte(ctx, text, size, at); };

  for (;;) {
    if (byte(p) == kTabMark) ctx.write32(pen, static_cast<uint32_t>(x0 + indent));
    while (p == start) {
      ctx.write32(pen, static_cast<uint32_t>(x0));
      y += GetFontLineHeight(ctx, font);
      if (y >= bottom) return 1;
      // Past the text's last line the next line start would be an earlier text's.
      if (line == line_count) return 1;
      start = recorded_line_start(ctx, s, ++line);
      if (++lines == line_limit) return 1;
      if (++words == word_limit) return 1;
    }
    if (double_byte && MapDoubleByteGlyph(ctx, byte(p) * 256u + byte(p + 1), glyph) != 0) {
      DrawDoubleByteGlyph(ctx, pen, y, font, colours[0], ctx.read32(glyph));
      ++p;
    } else {
      const uint8_t c = byte(p);
      if (c < 32 || c == kBreakMark) {
      } else if (c == '{') {
        ++p;
        const uint8_t mark = byte(p);
        if (mark == kColourMark) {
          switch (byte(p + 1)) {
            case '0': set_colours(colours, section_colours); break;
            case '1': set_colours(colours, kGreyColours); break;
            case '2': set_colours(colours, kRedColours); break;
            default: break;
          }
          p += 2;
        } else if (mark == kFontMark) {
          font = GetFont(ctx, byte(p + 1) - '0');
          ctx.write32(section + kMarkupFont, static_cast<uint32_t>(font));
          SetFontTarget(ctx, font, pixels, pitch);
          p += 2;
        } else if (mark == kEndMark) {
          return 1;
        }
      } else {
        DrawGlyph(ctx, pen, y, font, c, colours[0], colours[1], colours[2], colours[3]);
        if (++glyphs == glyph_limit) return 1;
        if (c == ' ') {
          ++words;
          if (word_limit != -1) {
            if (words == word_limit) return 1;
            if (ctx.read_i32(kMarkupWordsSounded) < words) {
              if (PlaySoundSlot(ctx, ctx.read_i32(kMenuSounds + 8), 0) == 0) {
                debug_log(ctx, "markup click failed", s);
                return 0;
              }
              ctx.write32(kMarkupWordsSounded, ctx.read32(kMarkupWordsSounded) + 1);
            }
          }
        }
      }
    }
    ++p;
    if (p >= size) return 1;
  }
}

GUEST_BODY(FreeEventPages)(GuestContext& ctx, int32_t s) {
  if (!is_loaded(ctx, s)) {
    debug_log(ctx, "markup section not loaded", s);
    return 0;
  }
  const uint32_t section = markup_section(s);
  ctx.write32(section + kMarkupLoaded, 0);
  if (FreeMemBlock(ctx, ctx.read_i32(section + kMarkupBlock)) == 0) {
    debug_log(ctx, "markup block not freed", s);
    return 0;
  }
  return 1;
}

}  // namespace game::exe
