// The builder's effect passes and its cutting step. The passes treat the
// picture as one flat array, so a row's first and last pixels are horizontal
// neighbours of the rows around them, and each pass works in place in
// increasing order: a pixel it has set counts with its new value for the
// pixels after it.
#include <algorithm>
#include <array>

#include "exe/dialogs/picture_tools.h"

namespace game::exe {

namespace {

constexpr uint8_t kMaskValue = 1;
constexpr PictureCut kEmptyPictureCut{0, 0, 5, 5, 3, 3};

using Pixels = std::vector<uint8_t>;

void mask_pass(Pixels& p) {
  const uint8_t background = p[0];
  for (uint8_t& v : p)
    if (v != background) v = kMaskValue;
}

// The neighbour tests the passes make, with their bounds: right i < n - 1,
// left i >= 2, below i + w < n - 1, above i > w + 1.
template <class Test>
int count_neighbours(const Pixels& p, int64_t i, int64_t w, Test foreground) {
  const auto n = static_cast<int64_t>(p.size());
  int count = 0;
  if (i < n - 1 && foreground(p[i + 1])) ++count;
  if (i >= 2 && foreground(p[i - 1])) ++count;
  if (i + w < n - 1 && foreground(p[i + w])) ++count;
  if (i > w + 1 && foreground(p[i - w])) ++count;
  return count;
}

// Sets every background pixel with at least `needed` foreground neighbours
// (neither the background nor `colour`) to `colour`.
void ring_pass(Pixels& p, int64_t w, uint8_t colour, int needed) {
  const uint8_t background = p[0];
  auto foreground = [&](uint8_t v) { return v != background && v != colour; };
  for (int64_t i = 0; i < static_cast<int64_t>(p.size()); ++i)
    if (p[i] == background && count_neighbours(p, i, w, foreground) >= needed) p[i] = colour;
}

void relief_pass(Pixels& p, int64_t w, uint8_t top, uint8_t bottom, uint8_t rim) {
  const uint8_t background = p[0];
  const auto n = static_cast<int64_t>(p.size());
  auto inside = [n](int64_t j) { return j >= 0 && j < n; };
  const std::array<int64_t, 6> around = {-1, 1, -w - 1, w + 1, w - 1, -w + 1};
  for (int64_t i = 0; i < n; ++i) {
    if (p[i] != kMaskValue) continue;
    for (int64_t d : around)
      if (inside(i + d) && p[i + d] == background) p[i + d] = rim;
    if (inside(i - w) && p[i - w] != kMaskValue) p[i - w] = top;
    if (inside(i + w) && p[i + w] != kMaskValue) p[i + w] = bottom;
  }
}

}  // namespace

void ApplyPictureEffects(Pixels& pixels, int32_t width, const PictureEffects& effects) {
  // A picture without pixels gives every pass nothing to sweep, and it has
  // no first pixel to read the background from.
  if (pixels.empty()) return;
  const int64_t w = width;
  if (effects.mask) mask_pass(pixels);
  if (effects.outline)
    for (uint32_t word : {effects.colour1, effects.colour2, effects.colour3})
      if (word != 0) ring_pass(pixels, w, static_cast<uint8_t>(word), 1);
  if (effects.corner && effects.colour1 != 0) ring_pass(pixels, w, static_cast<uint8_t>(effects.colour2), 2);
  if (effects.relief)
    relief_pass(pixels, w, static_cast<uint8_t>(effects.colour1), static_cast<uint8_t>(effects.colour2),
                static_cast<uint8_t>(effects.colour3));
}

int32_t FindPictureBounds(GuestContext& ctx, uint32_t pixels, uint8_t key, int32_t align, int32_t start_x,
                          int32_t start_y, int32_t width, int32_t height, int32_t origin_x, int32_t origin_y,
                          uint32_t left_out, uint32_t top_out, uint32_t width_out, uint32_t height_out,
                          uint32_t hot_x_out, uint32_t hot_y_out) {
  // The search covers columns start_x..width - 1 and rows start_y..height - 1
  // of a picture whose rows are `width` bytes apart. A start outside the
  // picture, or a picture without area, would have the walks read before or
  // past its pixels: nothing is found there.
  if (width <= 0 || height <= 0 || start_x < 0 || start_y < 0 || start_x >= width || start_y >= height) return 0;
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  Pixels p(static_cast<size_t>(w) * h);
  copy_from_guest(ctx, p.data(), pixels, static_cast<uint32_t>(p.size()));
  auto visible = [&](int32_t x, int32_t y) { return p[static_cast<size_t>(y) * w + static_cast<size_t>(x)] != key; };

  int32_t left = width, right = -1, top = height, bottom = -1;
  for (int32_t y = start_y; y < height; ++y)
    for (int32_t x = start_x; x < width; ++x)
      if (visible(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return 0;

  int32_t box_width = right - left + 1;
  if (align != 0) box_width = (box_width + 3) & ~3;
  ctx.write32(left_out, static_cast<uint32_t>(left));
  ctx.write32(top_out, static_cast<uint32_t>(top));
  ctx.write32(width_out, static_cast<uint32_t>(box_width));
  ctx.write32(height_out, static_cast<uint32_t>(bottom - top + 1));
  ctx.write32(hot_x_out, static_cast<uint32_t>(origin_x - left));
  ctx.write32(hot_y_out, static_cast<uint32_t>(origin_y - top));
  return 1;
}

PictureCut CutPicture(GuestContext& ctx, uint32_t pixels, int32_t width, int32_t height, uint32_t params) {
  const int32_t origin_x = ctx.read_i32(params + kJobOriginX), origin_y = ctx.read_i32(params + kJobOriginY);
  if (ctx.read8(params + kJobCrop) != 1) return {0, 0, width, height, origin_x, origin_y};

  const int32_t key_word = ctx.read_i32(params + kJobKeyColour);
  const uint8_t key = key_word == -1 ? ctx.read8(pixels) : static_cast<uint8_t>(key_word);
  PictureCut cut = kEmptyPictureCut;
  {
    GuestFrame frame(ctx);
    const uint32_t out = frame.alloc(24);
    if (FindPictureBounds(ctx, pixels, key, ctx.read_i32(params + kJobAlign), 0, 0, width, height, origin_x,
                          origin_y, out, out + 4, out + 8, out + 12, out + 16, out + 20) != 0) {
      cut = {ctx.read_i32(out), ctx.read_i32(out + 4), ctx.read_i32(out + 8),
             ctx.read_i32(out + 12), ctx.read_i32(out + 16), ctx.read_i32(out + 20)};
      if (ctx.read32(params + kJobFontMode) != 0) {
        // From the glyph's top row down to the descent below the baseline.
        // The descent comes from the job's font: one reaching below the
        // picture would have the frame copy read past its pixels, and one
        // above the glyph's top would give a frame of no rows, so the bottom
        // is kept inside the picture and a row below the top. Summed in 64
        // bits so that a descent near the integer limit cannot wrap past the
        // clamp.
        const int64_t bottom = std::clamp<int64_t>(
            int64_t{kGlyphBaseline} + ctx.read_i32(params + kJobDescent), int64_t{cut.top} + 1, height);
        cut.height = static_cast<int32_t>(bottom - cut.top);
        cut.hot_x = 0;
        cut.hot_y = kGlyphBaseline - cut.top;
      }
    }
  }
  const uint32_t count = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  Pixels p(count);
  copy_from_guest(ctx, p.data(), pixels, count);
  std::replace(p.begin(), p.end(), key, uint8_t{0});
  copy_to_guest(ctx, pixels, p.data(), count);
  return cut;
}

}  // namespace game::exe
