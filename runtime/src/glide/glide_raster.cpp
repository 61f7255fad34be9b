#include "glide/glide_raster.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "glide/glide_raster_span.h"
#include "sys/platform.h"

namespace recomp {

namespace raster {

namespace {

constexpr uint32_t kWhiteTexel = 0xFFFFFFFFu;

// The comparisons of the depth and alpha tests. Glide's codes are a mask:
// bit 0 passes below the reference, bit 1 at it, bit 2 above it; 7 and
// beyond always pass, 5 is "not equal". Both also pass unordered values.
inline uint32_t compare_mask(uint32_t function) { return std::min(function, 7u); }
inline bool glide_compare(uint32_t mask, float value, float reference) {
  const bool unordered = value != value || reference != reference;
  return ((mask & 1) != 0 && value < reference) | ((mask & 2) != 0 && value == reference) |
         ((mask & 4) != 0 && value > reference) | (unordered && (mask == 5 || mask == 7));
}

// Truncation that saturates at the ends of the 32-bit range and takes
// not-a-number as 0. Below the range the nearest value is the smallest one,
// as above it the largest, so that a coordinate far left of a clamped
// texture lands on its left edge rather than on its right.
inline int32_t saturate_i32(float v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline uint32_t channel_byte(float c) {
  if (c >= 255.0f) return 255;
  if (c > 0.0f) return static_cast<uint32_t>(c);
  return 0;  // negative and not-a-number
}

inline float clamp255(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

CombinePlan plan_combine(const GlideCombine& c) {
  CombinePlan p;
  p.local = c.local == 1 ? kConstant : kIterated;
  p.other = c.other == 1 ? kTexel : (c.other == 2 ? kConstant : kIterated);
  p.invert = c.invert;
  switch (c.factor) {
    case 0: p.base = 0, p.sign = 0; break;
    case 1: p.sign = 1, p.pick = kLocalChannel; break;
    case 2: p.sign = 1, p.pick = kOtherAlpha; break;
    case 3: p.sign = 1, p.pick = kLocalAlpha; break;
    case 4: p.sign = 1, p.pick = kTextureAlpha; break;
    case 9: p.base = 255, p.sign = -1, p.pick = kLocalChannel; break;
    case 10: p.base = 255, p.sign = -1, p.pick = kOtherAlpha; break;
    case 11: p.base = 255, p.sign = -1, p.pick = kLocalAlpha; break;
    case 12: p.base = 255, p.sign = -1, p.pick = kTextureAlpha; break;
    default: p.base = 255, p.sign = 0; break;
  }
  switch (c.function) {
    case 0: break;                                        // 0
    case 2: p.add = 1; break;                             // local alpha
    case 3: p.take = 1; break;                            // other * f
    case 4: p.keep = 1, p.take = 1; break;                // local + other * f
    case 5: p.take = 1, p.add = 1; break;                 // other * f + local alpha
    case 6: p.take = 1, p.drop = -1; break;               // (other - local) * f
    case 7: p.keep = 1, p.take = 1, p.drop = -1; break;   // local + (other - local) * f
    case 8: p.take = 1, p.drop = -1, p.add = 1; break;    // (other - local) * f + local alpha
    case 9: p.drop = -1; break;                           // -local * f
    case 16: p.keep = 1, p.drop = -1; break;              // local - f * local
    case 17: p.drop = -1, p.add = 1; break;               // local alpha - f * local
    default: p.keep = 1; break;                           // 1 and the rest: local
  }
  return p;
}

inline float apply_combine(const CombinePlan& p, float local, float other, float local_alpha, float other_alpha,
                           float texture_alpha) {
  const float candidate = p.pick == kLocalChannel ? local
                          : p.pick == kOtherAlpha ? other_alpha
                          : p.pick == kLocalAlpha ? local_alpha
                                                  : texture_alpha;
  const float f = (p.base + p.sign * candidate) / 255.0f;
  const float v = clamp255(p.keep * local + f * (p.take * other + p.drop * local) + p.add * local_alpha);
  return p.invert ? 255.0f - v : v;
}

BlendPlan plan_blend(uint32_t factor, bool destination) {
  switch (factor) {
    case 0: return {0, 0, 0};
    case 1: return {0, 1, 0};
    case 2: return {0, 0, 1};           // DST_COLOR / SRC_COLOR
    case 3: return {1, 0, 0};           // DST_ALPHA: the buffer's alpha is 1
    case 5: return {1, -1, 0};
    case 6: return {1, 0, -1};          // ONE_MINUS_DST_COLOR / ONE_MINUS_SRC_COLOR
    case 7: return {0, 0, 0};           // ONE_MINUS_DST_ALPHA
    case 15: return destination ? BlendPlan{0, 0, 1} : BlendPlan{1, 0, 0};  // PREFOG_COLOR
    default: return {1, 0, 0};
  }
}

inline float blend_factor(const BlendPlan& p, float alpha, float other) {
  return (p.base + p.by_alpha * alpha) + p.by_other * (other / 255.0f);
}

struct FogPositions {
  float w[64];
  FogPositions() {
    for (uint32_t i = 0; i < 64; ++i) w[i] = glide_fog_w(i);
  }
};
const FogPositions kFogPositions;

}  // namespace

const float* fog_positions() { return kFogPositions.w; }

float table_fog(const uint8_t* table, float w) {
  const float clamped = w > 1.0f ? w : 1.0f;
  const uint32_t bits = std::bit_cast<uint32_t>(clamped);
  const int exponent = static_cast<int>(bits >> 23 & 0xFF);
  const float mantissa = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
  int i = 4 * (exponent - 127) + (mantissa >= 8.0f / 7.0f) + (mantissa >= 4.0f / 3.0f) +
          (mantissa >= 8.0f / 5.0f);
  i = std::min(i, 62);
  const float w0 = kFogPositions.w[i], w1 = kFogPositions.w[i + 1];
  float t = (w - w0) / (w1 - w0);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const float e0 = table[i], e1 = table[i + 1];
  return (e0 + (e1 - e0) * t) / 255.0f;
}

namespace {

inline int32_t texel_index(int32_t i, int32_t mask, bool clamp) {
  if (clamp) return i < 0 ? 0 : (i > mask ? mask : i);
  return i & mask;
}

inline uint32_t mix_texels(uint32_t c0, uint32_t c1, uint32_t weight) {
  // Two channels at a time: red and blue, then alpha and green.
  const uint32_t keep = 256 - weight;
  const uint32_t rb = (((c0 & 0x00FF00FFu) * keep + (c1 & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
  const uint32_t ag = ((((c0 >> 8) & 0x00FF00FFu) * keep + ((c1 >> 8) & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
  return rb | ag << 8;
}

template <bool kBilinear>
[[gnu::always_inline]] inline uint32_t sample(const Shading& sh, float u, float v) {
  const uint32_t* texels = sh.texels;
  const size_t width = sh.level_width;
  if constexpr (!kBilinear) {
    const int32_t x = texel_index(saturate_i32(256.0f * u) >> 8, sh.u_mask, sh.clamp_s);
    const int32_t y = texel_index(saturate_i32(256.0f * v) >> 8, sh.v_mask, sh.clamp_t);
    return texels[size_t(uint32_t(y)) * width + uint32_t(x)];
  } else {
    const int32_t fu = saturate_i32(256.0f * (u - 0.5f));
    const int32_t fv = saturate_i32(256.0f * (v - 0.5f));
    const int32_t x0 = fu >> 8, y0 = fv >> 8;
    const uint32_t bx = uint32_t(fu) & 255, by = uint32_t(fv) & 255;
    const size_t xa = uint32_t(texel_index(x0, sh.u_mask, sh.clamp_s));
    const size_t xb = uint32_t(texel_index(x0 + 1, sh.u_mask, sh.clamp_s));
    const size_t ya = size_t(uint32_t(texel_index(y0, sh.v_mask, sh.clamp_t))) * width;
    const size_t yb = size_t(uint32_t(texel_index(y0 + 1, sh.v_mask, sh.clamp_t))) * width;
    const uint32_t top = mix_texels(texels[ya + xa], texels[ya + xb], bx);
    const uint32_t bottom = mix_texels(texels[yb + xa], texels[yb + xb], bx);
    return mix_texels(top, bottom, by);
  }
}

// One pixel that passed the depth test, past the fast path: chroma key,
// combines, alpha test, fog, blend and the writes.
[[gnu::always_inline]] inline void shade_pixel(const Shading& sh, const float* at, float w, uint32_t texel, uint32_t* pixel,
                        float* depth) {
  if (sh.chroma_key && ((texel ^ sh.chroma_key_value) & 0x00FFFFFFu) == 0) return;

  const float texel_color[4] = {static_cast<float>(texel >> 16 & 255), static_cast<float>(texel >> 8 & 255),
                                 static_cast<float>(texel & 255), static_cast<float>(texel >> 24)};
  auto pick = [&](Source source, int channel) {
    return source == kIterated ? at[kR + channel] : (source == kTexel ? texel_color[channel] : sh.constant[channel]);
  };
  const float texture_alpha = texel_color[3];

  const CombinePlan& ap = sh.alpha;
  const float a_local = pick(ap.local, 3), a_other = pick(ap.other, 3);
  const float alpha = apply_combine(ap, a_local, a_other, a_local, a_other, texture_alpha);
  if (!glide_compare(sh.alpha_compare, alpha, sh.alpha_reference)) return;

  const CombinePlan& cp = sh.color;
  const float local_alpha = pick(cp.local, 3), other_alpha = pick(cp.other, 3);
  float color[3];
  for (int c = 0; c < 3; ++c)
    color[c] = apply_combine(cp, pick(cp.local, c), pick(cp.other, c), local_alpha, other_alpha, texture_alpha);

  float fog = 0.0f;
  if (sh.fog == 1) fog = at[kA] / 255.0f;
  else if (sh.fog == 2) fog = table_fog(sh.fog_table, w);
  if (fog > 0.0f)
    for (int c = 0; c < 3; ++c) color[c] = color[c] + (sh.fog_color[c] - color[c]) * fog;

  if (sh.color_mask) {
    if (sh.blend) {
      const uint32_t old = *pixel;
      const float a = alpha / 255.0f;
      for (int c = 0; c < 3; ++c) {
        const float src = color[c];
        const float dst = static_cast<float>(old >> (16 - 8 * c) & 255);
        color[c] = clamp255(src * blend_factor(sh.source, a, dst) + dst * blend_factor(sh.destination, a, src));
      }
    }
    *pixel = channel_byte(color[0]) << 16 | channel_byte(color[1]) << 8 | channel_byte(color[2]);
  }
  if (sh.depth_mask) *depth = w;
}

// kFast: an unblended, untinted texture without tests or fog; the texel's
// colour is the pixel.
template <bool kTextured, bool kBilinear, bool kFast>
void shade_span(const Shading& sh, float* at, const float* step, uint32_t* pixel, float* depth, int32_t count) {
  for (int32_t n = 0; n < count; ++n, ++pixel, ++depth) {
    const float w = 1.0f / at[kOow];
    if (glide_compare(sh.depth_compare, w, *depth)) {
      uint32_t texel = kWhiteTexel;
      if constexpr (kTextured) texel = sample<kBilinear>(sh, at[kSow] * w * sh.u_scale, at[kTow] * w * sh.v_scale);
      if constexpr (kFast) {
        if (sh.color_mask) *pixel = texel & 0x00FFFFFFu;
        if (sh.depth_mask) *depth = w;
      } else {
        shade_pixel(sh, at, w, texel, pixel, depth);
      }
    }
    for (int k = 0; k < kAttributes; ++k) at[k] += step[k];
  }
}

}  // namespace

SpanFn span_routine_scalar(bool textured, bool bilinear, bool fast) {
  if (!textured) return fast ? shade_span<false, false, true> : shade_span<false, false, false>;
  if (bilinear) return fast ? shade_span<true, true, true> : shade_span<true, true, false>;
  return fast ? shade_span<true, false, true> : shade_span<true, false, false>;
}

}  // namespace raster

namespace {

using raster::CombinePlan;
using raster::compare_mask;
using raster::kAttributes;
using raster::plan_blend;
using raster::plan_combine;
using raster::DeferFn;
using raster::PendingTriangle;
using raster::ResolveFn;
using raster::ResolveRowFn;
using raster::Shading;
using raster::SpanFn;
using raster::WideRoutines;

constexpr uint32_t kBlendOne = 4, kBlendZero = 0;

// The widest texture level the wide pixel loops address with 32-bit indices.
constexpr size_t kLargestLaneLevel = size_t{1} << 30;
// Triangles narrower than this many pixels are drawn eight pixels at a time
// where sixteen could be.
constexpr int32_t kNarrowBox = 32;

GlideRasterPath best_path() {
  static const GlideRasterPath best = [] {
    const sys::CpuFeatures f = sys::cpu_features();
    return f.avx512 ? GlideRasterPath::avx512 : f.avx2 ? GlideRasterPath::avx2 : GlideRasterPath::sse2;
  }();
  return best;
}

std::atomic<GlideRasterPath>& path_in_use() {
  static std::atomic<GlideRasterPath> path{best_path()};
  return path;
}

// The routines of each wide path; none for the plain loop.
const WideRoutines* wide_routines(GlideRasterPath path) {
  switch (path) {
    case GlideRasterPath::avx512: return &raster::wide_routines_avx512();
    case GlideRasterPath::avx2: return &raster::wide_routines_avx2();
    case GlideRasterPath::sse2: return &raster::wide_routines_sse2();
    default: return nullptr;
  }
}

SpanFn choose_span(GlideRasterPath path, bool textured, bool bilinear, bool fast, int combine) {
  const WideRoutines* wide = wide_routines(path);
  return wide ? wide->span(textured, bilinear, fast, combine) : raster::span_routine_scalar(textured, bilinear, fast);
}

// The entry of kFixedCombines that computes the same colours as `p`, or
// kGeneralCombine. Terms of the formula that a zero factor or term leaves
// unused need not match.
int fixed_combine(const CombinePlan& p) {
  const uint32_t factor = p.sign == 0 ? (p.base == 0 ? 0 : 3) : (p.sign > 0 ? 1 : 2);
  const bool keep = p.keep != 0, take = p.take != 0, drop = p.drop != 0, add = p.add != 0;
  for (int i = 0; i < raster::kFixedCombineCount; ++i) {
    const raster::FixedCombine& f = raster::kFixedCombines[i];
    if (f.keep != keep || f.take != take || f.drop != drop || f.add != add || f.invert != p.invert) continue;
    const bool scaled = take || drop;
    if (scaled && f.factor != factor) continue;
    const bool picks = scaled && (factor == 1 || factor == 2);
    if (picks && f.pick != p.pick) continue;
    const bool local_used =
        keep || drop || add || (picks && (p.pick == raster::kLocalChannel || p.pick == raster::kLocalAlpha));
    if (local_used && f.local != p.local) continue;
    if ((take || (picks && p.pick == raster::kOtherAlpha)) && f.other != p.other) continue;
    return i;
  }
  return raster::kGeneralCombine;
}

// The shading of a triangle that comes from its draw state alone, with the
// `fast` and `combine` choices of its routine.
Shading plan_shading(const DrawState& ds, bool& fast, int& combine) {
  const GlideRenderState& st = ds.state;
  Shading sh;
  sh.fog_table = st.fog_table.data();
  sh.clamp_s = st.clamp_s, sh.clamp_t = st.clamp_t;
  sh.depth_compare = st.depth_mode != 0 ? compare_mask(st.depth_function) : 7;
  sh.alpha_compare = compare_mask(st.alpha_test_function);
  sh.alpha_reference = st.alpha_reference;
  sh.chroma_key = st.chroma_key_on;
  sh.chroma_key_value = st.chroma_key_value;
  sh.color = plan_combine(st.color_combine);
  sh.alpha = plan_combine(st.alpha_combine);
  sh.fog = st.fog_mode & 3;
  // Mode 3 draws no fog, as 0 does. Taken as 0 it also lets the fast path
  // take the triangle, which gives exactly the pixels the full path would:
  // with that combine and no test, blend or fog the colour is the texel's.
  if (sh.fog == 3) sh.fog = 0;
  sh.blend = !(st.blend_source == kBlendOne && st.blend_destination == kBlendZero);
  sh.source = plan_blend(st.blend_source, false);
  sh.destination = plan_blend(st.blend_destination, true);
  sh.color_mask = st.color_mask, sh.depth_mask = st.depth_mask;
  for (int c = 0; c < 3; ++c) sh.constant[c] = static_cast<float>(st.constant_color >> (16 - 8 * c) & 255);
  sh.constant[3] = static_cast<float>(st.constant_color >> 24);
  for (int c = 0; c < 3; ++c) sh.fog_color[c] = static_cast<float>(st.fog_color >> (16 - 8 * c) & 255);
  const GlideCombine& cc = st.color_combine;
  fast = !sh.blend && ds.texture != nullptr && cc.function == 3 && cc.factor == 8 && cc.other == 1 && !cc.invert &&
         st.alpha_test_function == 7 && !st.chroma_key_on && sh.fog == 0;
  combine = fixed_combine(sh.color);
  return sh;
}

// Whether a combine's result depends on the texel: as a term or through
// its factor. A texel multiplied by a zero coefficient adds nothing but,
// at most, the sign of a zero, which no later step tells apart.
bool combine_reads_texel(const CombinePlan& p) {
  const bool scaled = p.take != 0 || p.drop != 0;
  const bool factor_reads = scaled && p.sign != 0 &&
                            (p.pick == raster::kTextureAlpha || (p.pick == raster::kOtherAlpha && p.other == raster::kTexel));
  return (p.take != 0 && p.other == raster::kTexel) || factor_reads;
}

// Whether any pixel of a triangle drawn with this shading depends on its
// texel; where none does, the texture is not sampled at all.
bool reads_texel(const Shading& sh, bool fast) {
  const bool alpha_used = sh.alpha_compare < 7 || sh.blend;
  return fast || sh.chroma_key || combine_reads_texel(sh.color) || (alpha_used && combine_reads_texel(sh.alpha));
}

// What a triangle's routines are chosen by, besides its texture.
struct StatePlan {
  Shading shading;
  bool fast = false;  // the texel's colour is the pixel
  int combine = raster::kGeneralCombine;  // the fixed colour combine its routine may use
  bool deferrable = false;  // its pixels' colours depend on nothing but its own values
  bool samples = false;     // its pixels depend on the texel
};

// The part of a triangle's shading that comes from its draw state alone.
StatePlan plan_state(const DrawState& ds) {
  StatePlan plan;
  plan.shading = plan_shading(ds, plan.fast, plan.combine);
  const Shading& sh = plan.shading;
  plan.samples = ds.texture != nullptr && reads_texel(sh, plan.fast);
  // Holding a pixel's values back costs more than working out a colour
  // that needs no texel.
  plan.deferrable = !sh.blend && sh.alpha_compare >= 7 && !sh.chroma_key && plan.samples;
  return plan;
}

// Points the shading at the level a texture is sampled from for a triangle;
// leaves it without texels when the texture has nothing usable: a level of
// no width or height has no texel to mask into, and one whose texels fall
// short of its size would be sampled past their end.
void choose_level(const GlideTexture& texture, const BatchVertex* v, double area, Shading& sh) {
  if (texture.levels.empty()) return;
  double s[3], t[3];
  for (int k = 0; k < 3; ++k) {
    s[k] = double(v[k].sow) / double(v[k].oow);
    t[k] = double(v[k].tow) / double(v[k].oow);
  }
  const double texture_area = std::fabs((s[1] - s[0]) * (t[2] - t[0]) - (t[1] - t[0]) * (s[2] - s[0])) *
                              double(texture.aspect_s) * double(texture.aspect_t);
  double ratio = texture_area / std::fabs(area);
  if (!(ratio > 1.0)) ratio = 1.0;  // not-a-number too
  const double wanted = std::trunc(0.5 * std::log2(ratio));
  const size_t last = texture.levels.size() - 1;
  const size_t index = wanted >= double(last) ? last : static_cast<size_t>(wanted);

  const GlideTexture::Level& first = texture.levels.front();
  const GlideTexture::Level& level = texture.levels[index];
  if (first.width == 0 || first.height == 0 || level.width == 0 || level.height == 0 ||
      level.texels.size() < size_t(level.width) * level.height)
    return;
  const double longer = std::max(first.width, first.height);
  sh.texels = level.texels.data();
  sh.level_width = level.width;
  sh.width_shift = std::has_single_bit(level.width) ? std::countr_zero(level.width) : -1;
  sh.u_scale = static_cast<float>((longer / 256.0) * (double(level.width) / double(first.width)));
  sh.v_scale = static_cast<float>((longer / 256.0) * (double(level.height) / double(first.height)));
  sh.u_mask = static_cast<int32_t>(level.width - 1);
  sh.v_mask = static_cast<int32_t>(level.height - 1);
}

// Everything the bands need of one triangle, worked out once per flush.
struct TriangleSetup {
  Shading shading;
  SpanFn shade = nullptr;
  DeferFn defer = nullptr;  // when it may be drawn in two steps
  float row_pixels = 0;     // about how many pixels it covers in a row
  int32_t box_x = 0, box_w = 0;
  // Edge functions, signed so that the inside is where all three are >= 0;
  // weight k is edge k over |area|. Edge k runs from vertex k+1 to k+2.
  double ax[3], ay[3], ex[3], ey[3];
  // ex * (the centre of the box's first column - ax): the part of each
  // edge that is the same on every row.
  double ex_at_box[3];
  double inv_area = 0;
  double values[3][8];  // per vertex, the attributes and one unused slot
  float step[kAttributes];
};

// The rows of the frame a triangle covers, [first, end): empty for one that
// draws nothing.
struct RowRange {
  int32_t first = 0, end = 0;
};

// One flush: the triangles set up in chunks, then the frame drawn in bands,
// each taken by whichever participant is free.
struct RasterRun {
  const TriangleBatch* batch = nullptr;
  GlideFrameTarget target;
  GlideRasterPath path = GlideRasterPath::scalar;
  TriangleSetup* setups = nullptr;
  RowRange* rows = nullptr;
  PendingTriangle* pending = nullptr;  // the second step of each deferred triangle
  ResolveRowFn resolve_row = nullptr;  // none: no triangle is deferred
  uint32_t rows_per_band = 1, bands = 0;
  // The triangles that reach each bin of bands_per_bin bands, in queue
  // order: bin k's are bin_triangles[bin_start[k]] up to bin_start[k + 1].
  uint32_t bands_per_bin = 1;
  const uint32_t* bin_start = nullptr;
  const uint32_t* bin_triangles = nullptr;
  const uint8_t* bin_defers = nullptr;  // whether a bin's bands defer what they may
  std::atomic<uint32_t> next_chunk{0}, next_band{0};
};

constexpr uint32_t kSetupChunk = 64;

// Whether the iterated colour and alpha stay finite over every pixel a
// span routine steps through (one group of lanes past the box included), so
// that a fixed combine gives what the general one would.
bool finite_colors(const BatchVertex* v, const float* step, int32_t box_w) {
  constexpr double kLimit = 1e30;
  const double steps = double(box_w) + 16.0;
  for (int i = raster::kR; i <= raster::kA; ++i) {
    if (!(std::fabs(double(step[i])) * steps <= kLimit)) return false;
    for (int k = 0; k < 3; ++k) {
      const float values[4] = {v[k].r, v[k].g, v[k].b, v[k].a};
      if (!(std::fabs(double(values[i])) <= kLimit)) return false;
    }
  }
  return true;
}

void set_up_triangle(const RasterRun& run, const DrawState& ds, const StatePlan& plan, const BatchTriangle& tri,
                     TriangleSetup& out, RowRange& rows, PendingTriangle& pending) {
  rows = RowRange{};
  bool fast = plan.fast;
  int combine = plan.combine;
  const GlideRenderState& st = ds.state;
  const BatchVertex* v = tri.v;
  const double scale = run.target.scale;

  double X[3], Y[3];
  for (int k = 0; k < 3; ++k) {
    X[k] = double(v[k].x) * scale;
    Y[k] = double(v[k].y) * scale;
  }
  const double area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0.0 || !std::isfinite(area)) return;
  if ((st.cull_mode == 1 && area < 0) || (st.cull_mode == 2 && area > 0)) return;

  const double min_x = std::min({X[0], X[1], X[2]}), max_x = std::max({X[0], X[1], X[2]});
  const double min_y = std::min({Y[0], Y[1], Y[2]}), max_y = std::max({Y[0], Y[1], Y[2]});
  const double col_lo = std::max({std::floor(min_x), double(st.clip_min_x) * scale, 0.0});
  const double col_hi = std::min({std::ceil(max_x), double(st.clip_max_x) * scale, double(run.target.width)});
  const double row_lo = std::max({std::floor(min_y), double(st.clip_min_y) * scale, 0.0});
  const double row_hi = std::min({std::ceil(max_y), double(st.clip_max_y) * scale, double(run.target.height)});
  if (!(col_lo < col_hi) || !(row_lo < row_hi)) return;
  out.box_x = static_cast<int32_t>(col_lo), out.box_w = static_cast<int32_t>(col_hi) - out.box_x;

  Shading& sh = out.shading;
  sh = plan.shading;
  if (plan.samples) choose_level(*ds.texture, v, area, sh);
  const bool textured = sh.texels != nullptr;
  GlideRasterPath path = run.path;
  if (textured && size_t(sh.u_mask + 1) * size_t(sh.v_mask + 1) > kLargestLaneLevel) path = GlideRasterPath::scalar;
  // Sixteen lanes pay only on wide spans: a narrow triangle's rows would
  // leave most of them idle.
  if (path == GlideRasterPath::avx512 && out.box_w < kNarrowBox) path = GlideRasterPath::avx2;

  const double sign = area > 0 ? 1.0 : -1.0;
  out.inv_area = 1.0 / std::fabs(area);
  for (int k = 0; k < 3; ++k) {
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    out.ax[k] = X[a], out.ay[k] = Y[a];
    out.ex[k] = -sign * (Y[b] - Y[a]);  // change per column
    out.ey[k] = sign * (X[b] - X[a]);   // change per row
  }
  const double cx = out.box_x + 0.5;
  for (int k = 0; k < 3; ++k) out.ex_at_box[k] = out.ex[k] * (cx - out.ax[k]);
  for (int k = 0; k < 3; ++k) {
    const double values[8] = {v[k].r, v[k].g, v[k].b, v[k].a, v[k].oow, v[k].sow, v[k].tow, 0.0};
    std::copy(values, values + 8, out.values[k]);
  }
  for (int i = 0; i < kAttributes; ++i) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += out.ex[k] * out.inv_area * out.values[k][i];
    out.step[i] = static_cast<float>(d);
  }
  if (combine != raster::kGeneralCombine && !finite_colors(v, out.step, out.box_w)) combine = raster::kGeneralCombine;
  out.shade = choose_span(path, textured, st.bilinear, fast, combine);
  out.defer = nullptr;
  if (plan.deferrable && run.resolve_row && path != GlideRasterPath::scalar) {
    out.defer = wide_routines(path)->defer;
    pending = PendingTriangle{&out.shading, wide_routines(run.path)->resolve(textured, st.bilinear, fast, combine)};
  }
  rows = RowRange{static_cast<int32_t>(row_lo), static_cast<int32_t>(row_hi)};
  out.row_pixels = static_cast<float>(std::min(0.5 * std::fabs(area) / (row_hi - row_lo), double(out.box_w)));
}

void set_up_chunk(RasterRun& run, size_t first, size_t end) {
  const TriangleBatch& batch = *run.batch;
  uint32_t planned = UINT32_MAX;
  StatePlan plan;
  for (size_t i = first; i < end; ++i) {
    const BatchTriangle& tri = batch.triangles[i];
    // A triangle without its draw state has nothing to be drawn with, and
    // its index would read past the states.
    if (tri.state >= batch.states.size()) {
      run.rows[i] = RowRange{};
      continue;
    }
    const DrawState& ds = batch.states[tri.state];
    if (tri.state != planned) plan = plan_state(ds), planned = tri.state;
    set_up_triangle(run, ds, plan, tri, run.setups[i], run.rows[i], run.pending[i]);
  }
}

// Calls draw(row, column, count, at) for each span of rows [first_row,
// end_row) of a triangle: `count` pixels from `column` on, the values of
// the first in `at`.
template <typename Draw>
[[gnu::always_inline]] inline void each_span(const TriangleSetup& t, int32_t first_row, int32_t end_row, Draw&& draw) {
  const double* ex = t.ex;
  for (int32_t row = first_row; row < end_row; ++row) {
    const double cy = row + 0.5;
    double e[3];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) e[k] = t.ey[k] * (cy - t.ay[k]) + t.ex_at_box[k];

    // The run of columns where every edge is >= 0 at the pixel centre.
    double first = 0, end = t.box_w;
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      if (ex[k] > 0) first = std::max(first, std::ceil(-e[k] / ex[k]));
      else if (ex[k] < 0) end = std::min(end, std::floor(e[k] / -ex[k]) + 1);
      else if (e[k] < 0) end = 0;
    }
    if (!(first < end)) continue;
    const int32_t span_x = static_cast<int32_t>(first), count = static_cast<int32_t>(end) - span_x;

    double weight[3];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) weight[k] = std::max(0.0, (e[k] + ex[k] * span_x) * t.inv_area);
    // Two values at a time, each as weight 0 * value 0 + weight 1 * value 1
    // + weight 2 * value 2 in that order.
    const __m128d w0 = _mm_set1_pd(weight[0]), w1 = _mm_set1_pd(weight[1]), w2 = _mm_set1_pd(weight[2]);
    alignas(16) float at[8];
#pragma GCC unroll 4
    for (int i = 0; i < 8; i += 4) {
      __m128 halves[2];
#pragma GCC unroll 2
      for (int h = 0; h < 2; ++h) {
        const int j = i + 2 * h;
        const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(w0, _mm_loadu_pd(&t.values[0][j])),
                                                  _mm_mul_pd(w1, _mm_loadu_pd(&t.values[1][j]))),
                                       _mm_mul_pd(w2, _mm_loadu_pd(&t.values[2][j])));
        halves[h] = _mm_cvtpd_ps(sum);
      }
      _mm_store_ps(at + i, _mm_movelh_ps(halves[0], halves[1]));
    }

    draw(row, t.box_x + span_x, count, at);
  }
}

// What a participant keeps of the band it is drawing: the pixels whose
// colour waits (see DeferFn), and for each row the columns where any may.
struct PendingBand {
  std::vector<uint32_t> ids;
  std::vector<float> values[kAttributes];
  std::vector<int32_t> first, end;
  uint32_t width = 0;

  // Sized for `rows` rows of `width` pixels, none waiting.
  void prepare(uint32_t rows, uint32_t new_width) {
    width = new_width;
    const size_t size = size_t(rows) * width + raster::kPendingSlack;
    if (ids.size() < size) {
      ids.resize(size, raster::kNoPending);
      for (auto& v : values) v.resize(size);
    }
    if (first.size() < rows) first.resize(rows, INT32_MAX), end.resize(rows, INT32_MIN);
  }
  size_t index(int32_t band_row, int32_t column) const { return size_t(band_row) * width + uint32_t(column); }
  // Where each of the values of waiting pixel `i` is kept.
  std::array<float*, kAttributes> values_at(size_t i) {
    std::array<float*, kAttributes> at;
    for (int a = 0; a < kAttributes; ++a) at[a] = &values[a][i];
    return at;
  }
};

// Works out the waiting pixels of rows [first, end) of the band (rows
// counted from its first) within columns [from, to).
void resolve_pending(const RasterRun& run, PendingBand& band, int32_t band_first_row, int32_t first, int32_t end,
                     int32_t from, int32_t to) {
  for (int32_t r = first; r < end; ++r) {
    const int32_t a = std::max(band.first[r], from), b = std::min(band.end[r], to);
    if (a >= b) continue;
    const size_t i = band.index(r, a);
    const size_t pixel = size_t(uint32_t(band_first_row + r)) * run.target.width + uint32_t(a);
    run.resolve_row(run.pending, &band.ids[i], band.values_at(i).data(), run.target.color + pixel, b - a);
    if (a == band.first[r] && b == band.end[r]) band.first[r] = INT32_MAX, band.end[r] = INT32_MIN;
  }
}

// Fills the depth rows [first, end) that a clear left unfilled.
void fill_depth_rows(const GlideFrameTarget& target, int32_t first, int32_t end) {
  if (!target.depth_unfilled) return;
  for (int32_t row = first; row < end; ++row) {
    if (!target.depth_unfilled[row]) continue;
    // Four values a store: a frame's first triangles fill most of its rows.
    float* const line = target.depth + size_t(uint32_t(row)) * target.width;
    const __m128 clear = _mm_set1_ps(target.depth_clear);
    uint32_t x = 0;
    for (; x + 4 <= target.width; x += 4) _mm_storeu_ps(line + x, clear);
    std::fill(line + x, line + target.width, target.depth_clear);
    target.depth_unfilled[row] = 0;
  }
}

// Every triangle of the batch that reaches rows [first_row, end_row), in
// queue order.
void draw_band(const RasterRun& run, int32_t first_row, int32_t end_row) {
  const GlideFrameTarget& target = run.target;
  thread_local PendingBand band;
  bool waiting = false;
  const uint32_t bin = uint32_t(first_row) / (run.rows_per_band * run.bands_per_bin);
  const bool deferring = run.bin_defers[bin] != 0;
  if (deferring) band.prepare(uint32_t(end_row - first_row), target.width);
  for (uint32_t k = run.bin_start[bin]; k < run.bin_start[bin + 1]; ++k) {
    const uint32_t i = run.bin_triangles[k];
    const RowRange r = run.rows[i];
    if (r.first >= end_row || r.end <= first_row) continue;
    const TriangleSetup& t = run.setups[i];
    const int32_t first = std::max(r.first, first_row), end = std::min(r.end, end_row);
    fill_depth_rows(target, first, end);
    if (t.defer && deferring) {
      const uint32_t id = i;
      each_span(t, first, end, [&](int32_t row, int32_t column, int32_t n, float* at) {
        const int32_t band_row = row - first_row;
        const size_t k = band.index(band_row, column);
        const size_t offset = size_t(uint32_t(row)) * target.width + uint32_t(column);
        t.defer(t.shading, at, t.step, target.depth + offset, &band.ids[k], band.values_at(k).data(), id, n);
        band.first[band_row] = std::min(band.first[band_row], column);
        band.end[band_row] = std::max(band.end[band_row], column + n);
      });
      waiting = true;
      continue;
    }
    // A triangle drawn whole sees the colours of the pixels it may touch.
    if (waiting) resolve_pending(run, band, first_row, first - first_row, end - first_row, t.box_x, t.box_x + t.box_w);
    each_span(t, first, end, [&](int32_t row, int32_t column, int32_t n, float* at) {
      const size_t offset = size_t(uint32_t(row)) * target.width + uint32_t(column);
      t.shade(t.shading, at, t.step, target.color + offset, target.depth + offset, n);
    });
  }
  if (waiting) resolve_pending(run, band, first_row, 0, end_row - first_row, 0, int32_t(target.width));
}

// The worker routine: sets up chunks of triangles until none are left.
void set_up_share(void* data) {
  auto& run = *static_cast<RasterRun*>(data);
  const size_t count = run.batch->triangles.size();
  for (;;) {
    const size_t first = size_t(run.next_chunk.fetch_add(1)) * kSetupChunk;
    if (first >= count) return;
    set_up_chunk(run, first, std::min(count, first + kSetupChunk));
  }
}

// The worker routine: draws bands until none are left.
void glide_rasterize(RasterRun& run) {
  for (;;) {
    const uint32_t band = run.next_band.fetch_add(1);
    if (band >= run.bands) return;
    const uint32_t first_row = band * run.rows_per_band;
    const uint32_t end_row = std::min(first_row + run.rows_per_band, run.target.height);
    draw_band(run, int32_t(first_row), int32_t(end_row));
  }
}

void raster_share(void* data) { glide_rasterize(*static_cast<RasterRun*>(data)); }

constexpr size_t kPoolThreshold = 64;
constexpr uint32_t kBandsPerThread = 4;
// Bands stay short at high scales, so that the colour and depth rows of one
// and the values of its waiting pixels stay in the core's own cache while
// every layer of triangles is drawn over them, and no participant is left
// with a long one at the end.
constexpr size_t kBandBytes = 256 * 1024;
constexpr size_t kFrameBytesPerPixel = 8;
constexpr size_t kPendingBytesPerPixel = 4 * (kAttributes + 1);
// Rows a bin of bands spans at least: a band looks only at its bin's
// triangles, and a triangle is listed once per bin it reaches.
constexpr uint32_t kBinRows = 32;
// Deferring pays where the triangles that may be deferred cover a bin
// about this many times over; drawn once, they are faster drawn whole.
constexpr double kDeferredCover = 1.5;

// The set-ups of the last flush on this thread, kept to be reused; a
// flush far smaller than the largest one so far gives back the memory.
constexpr size_t kKeptSetups = 16384;
struct SetupScratch {
  std::vector<TriangleSetup> setups;
  std::vector<RowRange> rows;
  std::vector<PendingTriangle> pending;
  std::vector<uint32_t> bin_start, bin_triangles, bin_next;
  std::vector<uint8_t> bin_defers;
  std::vector<double> bin_cover;
};

// Lists the triangles of the run by the bins they reach.
void bin_triangles(RasterRun& run, SetupScratch& scratch) {
  std::vector<uint32_t>& start = scratch.bin_start;
  std::vector<uint32_t>& list = scratch.bin_triangles;
  const uint32_t bin_rows = run.rows_per_band * run.bands_per_bin;
  const uint32_t bins = (run.target.height + bin_rows - 1) / bin_rows;
  start.assign(size_t(bins) + 1, 0);
  std::vector<double>& cover = scratch.bin_cover;
  cover.assign(bins, 0.0);
  std::vector<uint8_t>& defers = scratch.bin_defers;
  const size_t count = run.batch->triangles.size();
  for (size_t i = 0; i < count; ++i) {
    const RowRange r = run.rows[i];
    if (r.first >= r.end) continue;
    for (uint32_t b = uint32_t(r.first) / bin_rows; b <= uint32_t(r.end - 1) / bin_rows; ++b) {
      ++start[b + 1];
      if (run.setups[i].defer) {
        const int32_t rows = std::min(r.end, int32_t((b + 1) * bin_rows)) - std::max(r.first, int32_t(b * bin_rows));
        cover[b] += double(run.setups[i].row_pixels) * rows;
      }
    }
  }
  defers.resize(bins);
  for (uint32_t b = 0; b < bins; ++b) {
    const uint32_t rows = std::min(run.target.height, (b + 1) * bin_rows) - b * bin_rows;
    defers[b] = run.resolve_row && cover[b] >= kDeferredCover * rows * run.target.width;
  }
  for (uint32_t b = 0; b < bins; ++b) start[b + 1] += start[b];
  list.resize(start[bins]);
  std::vector<uint32_t>& next = scratch.bin_next;
  next.assign(start.begin(), start.end() - 1);
  for (size_t i = 0; i < count; ++i) {
    const RowRange r = run.rows[i];
    if (r.first >= r.end) continue;
    for (uint32_t b = uint32_t(r.first) / bin_rows; b <= uint32_t(r.end - 1) / bin_rows; ++b)
      list[next[b]++] = uint32_t(i);
  }
  run.bin_start = start.data();
  run.bin_triangles = list.data();
  run.bin_defers = defers.data();
}

}  // namespace

float glide_fog_w(uint32_t i) {
  const float power = static_cast<float>(1u << (3 + (i & 63) / 4));
  return power / static_cast<float>(8 - (i & 63) % 4);
}

GlideRasterPath glide_raster_best_path() { return best_path(); }

bool glide_raster_path_available(GlideRasterPath path) {
  switch (path) {
    case GlideRasterPath::scalar:
    case GlideRasterPath::sse2: return true;
    case GlideRasterPath::avx2: return best_path() >= GlideRasterPath::avx2;
    case GlideRasterPath::avx512: return best_path() == GlideRasterPath::avx512;
  }
  return false;
}

bool glide_raster_use_path(GlideRasterPath path) {
  if (!glide_raster_path_available(path)) return false;
  path_in_use().store(path);
  return true;
}

void glide_raster_jobs(TriangleBatch& batch, const GlideFrameTarget& target, WorkerPool& pool) {
  // A target without its buffers has nothing to draw into: the bands would
  // write through null.
  if (batch.empty() || !target.color || !target.depth || target.width == 0 || target.height == 0) {
    batch.clear();
    return;
  }
  const bool on_pool = batch.triangles.size() >= kPoolThreshold;
  const uint32_t threads = on_pool ? pool.workers + 1 : 1;

  thread_local SetupScratch scratch;
  const size_t count = batch.triangles.size();
  if (scratch.setups.size() > 4 * count && scratch.setups.size() > kKeptSetups) scratch = SetupScratch{};
  if (scratch.setups.size() < count) scratch.setups.resize(count);
  if (scratch.rows.size() < count) scratch.rows.resize(count);
  if (scratch.pending.size() < count) scratch.pending.resize(count);

  RasterRun run;
  run.batch = &batch;
  run.target = target;
  // A scale of 0 is taken as 1: with it every vertex would land on the
  // origin and the frame come out empty.
  run.target.scale = std::max(target.scale, 1u);
  run.path = path_in_use().load();
  run.setups = scratch.setups.data();
  run.rows = scratch.rows.data();
  run.pending = scratch.pending.data();
  const WideRoutines* wide = wide_routines(run.path);
  run.resolve_row = wide ? wide->resolve_row : nullptr;
  const size_t pixel_bytes = kFrameBytesPerPixel + (run.resolve_row ? kPendingBytesPerPixel : 0);
  const uint32_t cached_rows = uint32_t(std::max<size_t>(1, kBandBytes / (size_t(target.width) * pixel_bytes)));
  // Cut to what stays in cache (see kBandBytes): at high scales the even
  // split gives bands whose rows the core cannot keep while every layer is
  // drawn over them. Each band draws its own rows, so the picture is the
  // same for any band height.
  run.rows_per_band = std::clamp(target.height / (kBandsPerThread * threads), 1u, cached_rows);
  run.bands = (target.height + run.rows_per_band - 1) / run.rows_per_band;
  run.bands_per_bin = std::max(1u, kBinRows / run.rows_per_band);

  if (on_pool) {
    pool_run(pool, &run, set_up_share);
    bin_triangles(run, scratch);
    pool_run(pool, &run, raster_share);
  } else {
    set_up_share(&run);
    bin_triangles(run, scratch);
    glide_rasterize(run);
  }
  batch.clear();
}

}  // namespace recomp
