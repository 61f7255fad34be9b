// The game's fonts and save-screen picture for the runtime's questions.
//
// A picture set: +4 the number of pictures n, +8 the total size, +12 the
// start of the picture table (20), +16 the start of the pixel area
// (20 + 36 n); then n records of 36 bytes: +4 width, +8 height, +16 the
// pixels' offset in the pixel area, +24 the pixel count, +28 and +32 the x
// and y offsets. Pixels are one byte each, row by row.
#include "game_font/game_font.h"

#include <cstdio>
#include <string>

#include "host/host_state.h"
#include "fixes/game_fix.h"
#include "host/paths.h"
#include "video/dialog.h"

namespace recomp::mods {

namespace {

constexpr uint32_t kTableStart = 20;
constexpr uint32_t kRecordSize = 36;
// 224 pictures starting at character 32 end exactly at 255, so with this cap a picture's index
// plus kFirstGlyph stays inside the 256-entry glyph table.
constexpr uint32_t kMaxFontPictures = 224;
constexpr uint32_t kFirstGlyph = 32;
constexpr int32_t kMaxGlyphSide = 256;
constexpr uint32_t kMaxFrameWidth = 640, kMaxFrameHeight = 480;
constexpr size_t kPaletteTable = 54;

// Colours in 5-6-5 bits; rgb_from_565 widens them when a font is parsed.
constexpr uint16_t kTitleColour = 0xCE59, kTitleSecond = 0x632C;
constexpr uint16_t kAnswerColour = 0xAD34, kAnswerSecond = 0x4227;

// Little-endian and unchecked: the caller must have made sure that four bytes exist at `at`. Each
// byte is widened before its shift, as a byte of 128 or more shifted by 24 would overflow a signed
// int.
uint32_t u32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

struct PictureRecord {
  uint32_t width, height, offset, count;
  int32_t x, y;
};

// The caller must first check that the file reaches the end of this record, 20 + 36 * (index + 1).
// The offsets are read as signed, so 0xFFFFFFFF means -1.
PictureRecord record_at(std::span<const uint8_t> file, uint32_t index) {
  const size_t at = kTableStart + size_t{kRecordSize} * index;
  return {u32(file, at + 4), u32(file, at + 8), u32(file, at + 16), u32(file, at + 24),
          static_cast<int32_t>(u32(file, at + 28)), static_cast<int32_t>(u32(file, at + 32))};
}

// Computed in 64 bits, so that a huge count from a damaged file can't wrap to a small, plausible
// offset. Three pictures give 20 + 108 = 128.
uint64_t pixel_area(uint32_t count) { return kTableStart + uint64_t{kRecordSize} * count; }

// The product is widened too: 65536 by 65536 would wrap to 0 in 32 bits and match a count of 0. A
// record that passes can be copied as `count` bytes without further checks.
bool pixels_fit(std::span<const uint8_t> file, uint64_t area, const PictureRecord& r) {
  return uint64_t{r.count} == uint64_t{r.width} * r.height && area + r.offset + r.count <= file.size();
}

}  // namespace

// Scales each channel to 0..255, rounding down, so that full intensity gives 255. 0xCE59 splits
// into 25, 50 and 25 and becomes 205, 202, 205.
Rgb rgb_from_565(uint16_t colour) {
  const uint32_t r = colour >> 11, g = (colour >> 5) & 63, b = colour & 31;
  return Rgb{static_cast<uint8_t>(r * 255 / 31), static_cast<uint8_t>(g * 255 / 63),
             static_cast<uint8_t>(b * 255 / 31)};
}

// One bad record rejects the whole set, so a caller never gets a partly filled font. The glyphs
// copy their pixels, and the file's bytes may go once this returns.
std::optional<GameFont> parse_font_picture_set(std::span<const uint8_t> file, uint16_t text_colour,
                                               uint16_t second_colour) {
  if (file.size() < kTableStart) return std::nullopt;
  const uint32_t count = u32(file, 4), total = u32(file, 8);
  if (count > kMaxFontPictures || u32(file, 12) != kTableStart || u32(file, 16) != pixel_area(count))
    return std::nullopt;
  const uint64_t area = pixel_area(count);
  // Together with the header check this puts the whole record table inside the file before a
  // record is read.
  if (total < area || total > file.size()) return std::nullopt;

  GameFont font;
  font.glyphs.resize(256);
  for (uint32_t i = 0; i < count; ++i) {
    if (kTableStart + uint64_t{kRecordSize} * (i + 1) > file.size()) return std::nullopt;
    const PictureRecord r = record_at(file, i);
    if (r.width > kMaxGlyphSide || r.height > kMaxGlyphSide || !pixels_fit(file, area, r)) return std::nullopt;
    // A picture without width leaves its character's entry as the resize made it; the later
    // pictures keep their places.
    if (r.width == 0) continue;
    Glyph glyph;
    const auto* pixels = file.data() + area + r.offset;
    glyph.pixels.assign(pixels, pixels + r.count);
    glyph.width = static_cast<int32_t>(r.width);
    glyph.height = static_cast<int32_t>(r.height);
    glyph.x_offset = r.x;
    glyph.y_offset = r.y;
    // Picture 0 is the space character, so picture 33 lands at 65, the letter A.
    font.glyphs[kFirstGlyph + i] = std::move(glyph);
  }
  font.space_width = 4;
  font.spacing = 1;
  font.first_colour = rgb_from_565(text_colour);
  font.second_colour = rgb_from_565(second_colour);
  return font;
}

std::optional<GameFont> load_font_picture_set(GuestContext& ctx, std::string_view name, uint16_t text_colour,
                                              uint16_t second_colour) {
  const std::optional<std::vector<uint8_t>> file = read_game_file(ctx, "Libs\\" + std::string(name));
  if (!file) return std::nullopt;
  return parse_font_picture_set(*file, text_colour, second_colour);
}

// Reads the colour table of a bitmap file, whose length follows from where the pixels start:
// pixels at 1078 give (1078 - 54) / 4 = 256 colours. Each becomes opaque, with alpha in the top
// byte.
std::optional<std::vector<uint32_t>> parse_bitmap_palette(std::span<const uint8_t> file) {
  if (file.size() < 14) return std::nullopt;
  const uint32_t pixels_at = u32(file, 10);
  // The lower bound keeps the subtraction below from wrapping; the upper one keeps every table
  // entry inside the file.
  if (pixels_at < kPaletteTable || pixels_at > file.size()) return std::nullopt;
  std::vector<uint32_t> colours((pixels_at - kPaletteTable) / 4);
  for (size_t k = 0; k < colours.size(); ++k) {
    const size_t at = kPaletteTable + 4 * k;  // blue, green, red, reserved
    colours[k] = 0xFF000000u | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 1]} << 8 | file[at];
  }
  return colours;
}

// Takes only the set's first picture and turns its palette indices into 32-bit colours.
std::optional<FramePicture> parse_frame_picture(std::span<const uint8_t> file, const std::vector<uint32_t>& palette) {
  if (file.size() < 48) return std::nullopt;
  const uint32_t count = u32(file, 4);
  if (count == 0 || u32(file, 12) != kTableStart || u32(file, 16) != pixel_area(count)) return std::nullopt;
  // The first record ends at byte 56: a file of 48 to 55 bytes passes the
  // length check above and would be read past its end.
  if (kTableStart + kRecordSize > file.size()) return std::nullopt;
  const PictureRecord r = record_at(file, 0);
  if (r.width > kMaxFrameWidth || r.height > kMaxFrameHeight || !pixels_fit(file, pixel_area(count), r))
    return std::nullopt;

  FramePicture picture;
  picture.width = static_cast<int32_t>(r.width);
  picture.height = static_cast<int32_t>(r.height);
  picture.pixels.resize(r.count);
  const auto* pixels = file.data() + pixel_area(count) + r.offset;
  for (uint32_t i = 0; i < r.count; ++i) {
    const uint8_t p = pixels[i];
    // Index 0 becomes 0, fully transparent, whatever colour the palette holds there; so does an
    // index past the end of a short palette.
    picture.pixels[i] = p == 0 || p >= palette.size() ? 0 : palette[p];
  }
  return picture;
}

std::optional<std::vector<uint8_t>> read_game_file(GuestContext& ctx, std::string_view guest_path) {
  return read_host_file(guest_path_to_host(ctx, guest_path));
}

void load_game_fonts(GuestContext& ctx) {
  // Once a question font is in place, later calls return before touching the files.
  if (ctx.host->question_font) return;
  std::optional<GameFont> title = load_font_picture_set(ctx, "font_0.LIB", kTitleColour, kTitleSecond);
  // Same file and colours as the title, but a font of its own, since each is moved into the style
  // separately.
  std::optional<GameFont> text = load_font_picture_set(ctx, "font_0.LIB", kTitleColour, kTitleSecond);
  std::optional<GameFont> answer = load_font_picture_set(ctx, "font_1.LIB", kAnswerColour, kAnswerSecond);
  // All three fonts or none: a missing one returns before set_question_font.
  if (!title || !text || !answer) {
    std::fprintf(stderr, "The game's fonts couldn't be read; questions use the runtime's own.\n");
    std::fflush(stderr);
    return;
  }

  QuestionFont style;
  style.title = std::move(*title);
  style.text = std::move(*text);
  style.button = std::move(*answer);
  const std::optional<std::vector<uint8_t>> picture_file = read_game_file(ctx, "Libs\\loadsave.LIB");
  const std::optional<std::vector<uint8_t>> palette_file = read_game_file(ctx, "Graphics\\loadsave.pal");
  // The frame is optional: if either file is missing or fails to parse, the fonts are still
  // installed and the style's frame fields keep their defaults.
  if (picture_file && palette_file) {
    if (std::optional<std::vector<uint32_t>> palette = parse_bitmap_palette(*palette_file)) {
      if (std::optional<FramePicture> picture = parse_frame_picture(*picture_file, *palette)) {
        style.frame = std::move(picture->pixels);
        style.frame_width = picture->width;
        style.frame_height = picture->height;
      }
    }
  }
  // Set with or without a frame picture. The text's box spans x 20 to 227 and y 80 to 238.
  style.text_x = 20;
  style.text_y = 80;
  style.text_width = 207;
  style.text_height = 158;
  style.title_centre = 47;
  style.selected_colour = Rgb{255, 250, 246};
  set_question_font(ctx, std::move(style));
}

}  // namespace recomp::mods
