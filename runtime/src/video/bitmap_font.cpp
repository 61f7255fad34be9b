#include "video/bitmap_font.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "video/video.h"

namespace recomp {

namespace {

// The code points of UTF-8 text; a byte that starts no valid character
// counts as one character of its own (U+FFFD, so both fonts show it as "?"):
// a text that isn't UTF-8 (a name from a file in another code page) still
// measures and draws, each stray byte in the place it takes.
template <class Each>
void for_each_code_point(std::string_view text, Each each) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      cp = cp << 6 | (c & 0x3F);
    }
    if (!valid) {
      each(0xFFFDu);
      ++i;
      continue;
    }
    each(cp);
    i += length;
  }
}

// A font's offsets, widths and spacing come from the game's files, whatever
// they hold: positions are worked out in 64 bits and held at the ends of the
// 32-bit range, where a sum in 32 bits would overflow. A real font's
// positions are small and come out the same.
int32_t held32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const Glyph* glyph_of(const GameFont& font, uint8_t c) {
  if (c >= font.glyphs.size() || !font.glyphs[c]) return nullptr;
  return &*font.glyphs[c];
}

}  // namespace

std::string ascii_text(std::string_view text) {
  std::string out;
  for_each_code_point(text, [&](uint32_t cp) { out.push_back(cp >= 32 && cp <= 126 ? static_cast<char>(cp) : '?'); });
  return out;
}

std::string latin1_text(std::string_view text) {
  std::string out;
  for_each_code_point(text, [&](uint32_t cp) { out.push_back(cp <= 255 ? static_cast<char>(cp) : '?'); });
  return out;
}

float text_width(const DialogFont& font, std::string_view text) {
  if (!font.game) return 8.0f * static_cast<float>(font.scale) * static_cast<float>(ascii_text(text).size());
  const GameFont& f = *font.game;
  int64_t width = 0;  // 64 bits: the file's spacing and widths can sum past the 32-bit range
  for (char ch : latin1_text(text)) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 32)
      width += int64_t{f.spacing} + f.space_width;
    else if (const Glyph* g = glyph_of(f, c))
      width += int64_t{f.spacing} + g->width;
  }
  return static_cast<float>(width);
}

FontMetrics font_metrics(const GameFont& font) {
  FontMetrics m;
  bool any = false;
  for (const auto& g : font.glyphs) {
    if (!g) continue;
    const int32_t below = held32(int64_t{g->height} - g->y_offset);
    m.ascent = any ? std::max(m.ascent, g->y_offset) : g->y_offset;
    m.descent = any ? std::max(m.descent, below) : below;
    any = true;
  }
  return m;
}

std::vector<TextRun> bitmap_text_runs(const GameFont& font, std::string_view latin1, int32_t x, int32_t y) {
  std::vector<TextRun> runs;
  int64_t pen = x;
  for (char ch : latin1) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 32) {
      pen += int64_t{font.spacing} + font.space_width;
      continue;
    }
    const Glyph* g = glyph_of(font, c);
    if (!g) continue;
    // A negative width, which a font's file may hold, has no row length of
    // its own: taken as a width of 0 (rows of one pixel), so its pixels are
    // still read in order and never past their end.
    const size_t row_length = g->width > 0 ? static_cast<size_t>(g->width) : 1;
    for (size_t start = 0, r = 0; start < g->pixels.size(); start += row_length, ++r) {
      const size_t end = std::min(start + row_length, g->pixels.size());
      for (size_t u = start; u < end;) {
        const uint8_t v = g->pixels[u];
        size_t n = 1;
        while (u + n < end && g->pixels[u + n] == v) ++n;
        if (v == 1 || v == 2)
          runs.push_back(TextRun{held32(pen + static_cast<int64_t>(u - start) - g->x_offset),
                                 held32(int64_t{y} + static_cast<int64_t>(r) - g->y_offset), static_cast<int32_t>(n),
                                 v});
        u += n;
      }
    }
    pen += int64_t{font.spacing} + g->width;
  }
  return runs;
}

void draw_dialog_text(VideoState& video, const DialogFont& font, float x, float y, std::string_view text, Rgb colour) {
  SdlFunctions& f = video.sdl;
  if (!font.game) {
    const auto s = static_cast<float>(font.scale);
    f.SDL_SetRenderDrawColor(video.renderer, colour.r, colour.g, colour.b, 255);
    f.SDL_SetRenderScale(video.renderer, s, s);
    f.SDL_RenderDebugText(video.renderer, x / s, y / s, ascii_text(text).c_str());
    f.SDL_SetRenderScale(video.renderer, 1, 1);
    return;
  }
  const GameFont& game = *font.game;
  const int32_t base = held32(static_cast<int64_t>(std::trunc(y)) + font_metrics(game).ascent);
  uint8_t current = 0;
  for (const TextRun& run : bitmap_text_runs(game, latin1_text(text), static_cast<int32_t>(std::trunc(x)), base)) {
    if (run.value != current) {
      const Rgb c = run.value == 1 ? colour : game.second_colour;
      f.SDL_SetRenderDrawColor(video.renderer, c.r, c.g, c.b, 255);
      current = run.value;
    }
    const sdl3::FRect rect{static_cast<float>(run.x), static_cast<float>(run.y), static_cast<float>(run.length), 1};
    f.SDL_RenderFillRect(video.renderer, &rect);
  }
}

}  // namespace recomp
