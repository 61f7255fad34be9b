// Text of the runtime's own screens (the question dialog, the notice line,
// the statistics panel): SDL's 8 x 8 debug font, or one of the game's bitmap
// fonts installed for the runtime's questions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

struct VideoState;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// One character of a game font. Pixels one byte each, row after row, each
// row `width` pixels long (1 for a width of 0; the last row may be shorter):
// 0 transparent, 1 the text's colour, 2 the font's second colour, anything
// else transparent. The y offset is the glyph's height above the base line.
struct Glyph {
  std::vector<uint8_t> pixels;
  int32_t width = 0;  // also the advance
  int32_t height = 0;
  int32_t x_offset = 0, y_offset = 0;
};

struct GameFont {
  std::vector<std::optional<Glyph>> glyphs;  // by character code
  int32_t space_width = 0;                   // advance of 32 besides the spacing
  int32_t spacing = 0;                       // after every character, space included
  Rgb first_colour;                          // the colour of the font's texts
  Rgb second_colour;                         // the colour of pixels of value 2
};

struct FontMetrics {
  int32_t ascent = 0, descent = 0;
};

// The debug font at a scale, or a game font.
struct DialogFont {
  const GameFont* game = nullptr;
  int scale = 1;
  static DialogFont debug(int scale) { return DialogFont{nullptr, scale}; }
  static DialogFont of(const GameFont& font) { return DialogFont{&font, 1}; }
};

// One horizontal run of equal pixels.
struct TextRun {
  int32_t x = 0, y = 0, length = 0;
  uint8_t value = 0;  // 1 or 2
  bool operator==(const TextRun&) const = default;
};

// UTF-8 text reduced to printable ASCII, every other character "?".
std::string ascii_text(std::string_view text);
// UTF-8 text as Latin-1 bytes, every character above 255 "?".
std::string latin1_text(std::string_view text);

float text_width(const DialogFont& font, std::string_view text);
// Ascent: the largest y offset of the present glyphs; descent: the largest
// height below the base line. Both 0 without glyphs.
FontMetrics font_metrics(const GameFont& font);
// The runs that draw the Latin-1 text with its base line at y, the pen
// starting at x.
std::vector<TextRun> bitmap_text_runs(const GameFont& font, std::string_view latin1, int32_t x, int32_t y);
// Draws UTF-8 text with its top at y on the 2D renderer.
void draw_dialog_text(VideoState& video, const DialogFont& font, float x, float y, std::string_view text, Rgb colour);

}  // namespace recomp
