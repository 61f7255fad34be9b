// The pixel loop of the processor Glide back end: what one span of a
// triangle needs from its draw state, worked out once per triangle, and the
// span routines that draw it (plain code, SSE2 and AVX2). Every routine does
// the same float operations in the same order, so all of them draw the same
// pixels to the bit.
//
// The SSE2 and AVX2 routines are built in files of their own with the
// instruction set switched on there; this header and those files use no
// standard-library templates, so no code built for AVX2 can stand in for a
// shared inline function elsewhere.
#pragma once

#include <cstdint>

namespace recomp::raster {

// The sources a combine unit picks from, each red, green, blue, alpha.
enum Source : uint32_t { kIterated, kTexel, kConstant };

enum Candidate : uint32_t { kLocalChannel, kOtherAlpha, kLocalAlpha, kTextureAlpha };

// One combine unit as a formula with fixed coefficients, so a pixel needs
// no decisions:
//   factor = (base + sign * candidate[pick]) / 255, candidates local channel,
//            other alpha, local alpha, texture alpha
//   result = keep * local + factor * (take * other + drop * local) + add * local alpha
// Multiplying by 0 or 1 and adding 0 is exact, so every row of the tables
// comes out as its own formula would give it.
struct CombinePlan {
  Source local = kIterated, other = kIterated;
  uint32_t pick = 0;
  float base = 0, sign = 0;
  float keep = 0, take = 0, drop = 0, add = 0;
  bool invert = false;
};

// A blend factor as the formula base + by_alpha * alpha + by_other * other / 255,
// `other` being the colour buffer for the source factor and the new colour for
// the destination factor.
struct BlendPlan {
  float base = 1, by_alpha = 0, by_other = 0;
};

// Colour combines common enough to have span routines of their own, built
// with the formula's terms fixed: a term multiplied by 0 is left out and one
// multiplied by 1 taken as it is. That gives the same pixels as the general
// formula as long as every input is finite (0 times an infinity would be
// not-a-number there), so they serve only triangles whose iterated colour
// stays well inside the float range; only the sign of a zero can differ,
// and no later step tells the two zeros apart.
struct FixedCombine {
  Source local, other;
  uint32_t pick;
  // The factor: 0 none (0), 1 candidate / 255, 2 (255 - candidate) / 255,
  // 3 one (255 / 255).
  uint32_t factor;
  bool keep, take, drop, add, invert;
};
inline constexpr FixedCombine kFixedCombines[] = {
    {kIterated, kTexel, kLocalChannel, 1, false, true, false, false, false},  // texture times iterated colour
    {kConstant, kTexel, kLocalChannel, 1, false, true, false, false, false},  // texture times constant colour
    {kIterated, kTexel, kLocalChannel, 3, false, true, false, false, false},  // the texture as it is
    {kIterated, kTexel, kTextureAlpha, 1, true, true, true, false, false},    // iterated towards texture by its alpha
    {kIterated, kIterated, kLocalChannel, 0, true, false, false, false, false},  // iterated colour
    {kConstant, kIterated, kLocalChannel, 0, true, false, false, false, false},  // constant colour
    {kIterated, kConstant, kLocalChannel, 3, false, true, false, false, false},  // constant colour as the other
};
inline constexpr int kFixedCombineCount = int(sizeof kFixedCombines / sizeof kFixedCombines[0]);
// The span routines' choice for "no fixed combine".
inline constexpr int kGeneralCombine = -1;

// Everything a pixel of one triangle needs from its draw state.
struct Shading {
  const uint8_t* fog_table = nullptr;  // 64 entries
  const uint32_t* texels = nullptr;    // the chosen level; none: the white texel
  uint32_t level_width = 0;
  int32_t width_shift = -1;           // log2 of the width when it is a power of two
  float u_scale = 0, v_scale = 0;
  int32_t u_mask = 0, v_mask = 0;  // width - 1, height - 1
  bool clamp_s = false, clamp_t = false;
  uint32_t depth_compare = 7;      // 7 when there is no depth test
  uint32_t alpha_compare = 7;
  float alpha_reference = 0;
  bool chroma_key = false;
  uint32_t chroma_key_value = 0;
  CombinePlan color, alpha;
  uint32_t fog = 0;                // 0 none, 1 iterated alpha, 2 table
  bool blend = false;
  BlendPlan source, destination;
  bool color_mask = true, depth_mask = false;
  float constant[4] = {};  // r, g, b, a
  float fog_color[3] = {};
};

// The values interpolated across a triangle, in this order.
enum Attribute { kR, kG, kB, kA, kOow, kSow, kTow, kAttributes };

// Draws `count` pixels from `pixel` and `depth` on, the attributes starting
// at `at` and stepping by `step` per pixel (`at` is used up).
using SpanFn = void (*)(const Shading& sh, float* at, const float* step, uint32_t* pixel, float* depth,
                        int32_t count);

// Where a pixel's colour depends on nothing but its own triangle (no blend,
// alpha test or chroma key), working it out can wait until the frame band
// is done: a later triangle nearer the eye may cover it. Such a triangle is
// drawn in two steps. The first does the depth test and depth write as the
// span routine would and, for each pixel that passes with colour writes on,
// keeps the values its colour is worked out from, under the triangle's
// number; the second works out the colour of every pixel still waiting,
// once, from what the last triangle kept there. The pixels are the same as
// drawing each triangle whole, as long as a triangle that isn't deferred
// has the pixels it touches worked out first.
//
// What the band keeps of its waiting pixels: each pixel's triangle number
// (kNoPending where none waits) and its interpolated values, one array per
// value, with w in place of 1/w. Each array runs past the band's last pixel
// by kPendingSlack entries, which the routines may read and write back.
inline constexpr uint32_t kNoPending = 0xFFFFFFFFu;
inline constexpr int32_t kPendingSlack = 16;

// The first step over one span (the same arguments as SpanFn, `ids` and
// `values` at the span's first pixel).
using DeferFn = void (*)(const Shading& sh, float* at, const float* step, float* depth, uint32_t* ids,
                         float* const* values, uint32_t id, int32_t count);
// The colour of the pixels of `groups` neighbouring groups of the
// routine's width whose lanes are set in `lanes` (the same in each group),
// `values` at the first group's first pixel.
using ResolveFn = void (*)(const Shading& sh, const float* const* values, uint32_t* pixel, uint32_t lanes,
                           int32_t groups);
struct PendingTriangle {
  const Shading* shading = nullptr;
  ResolveFn resolve = nullptr;
};
// The second step over `count` pixels of a row from `pixel` on, `ids` and
// `values` at the same pixel; `triangles` indexed by triangle number.
// Leaves the pixels it works out without a triangle waiting.
using ResolveRowFn = void (*)(const PendingTriangle* triangles, uint32_t* ids, float* const* values,
                              uint32_t* pixel, int32_t count);

// The routine for a triangle with or without texels, sampled bilinearly or
// not; `fast`: an unblended, untinted texture without tests or fog, whose
// texel colour is the pixel. The plain loop, the one the others are checked
// against, has only the general colour combine and draws every triangle
// whole.
SpanFn span_routine_scalar(bool textured, bool bilinear, bool fast);

// The routines of a wide loop: the span routine as above, with `combine`
// the colour combine as an entry of kFixedCombines or kGeneralCombine, and
// the two steps of a deferred triangle.
struct WideRoutines {
  SpanFn (*span)(bool textured, bool bilinear, bool fast, int combine);
  DeferFn defer;
  ResolveFn (*resolve)(bool textured, bool bilinear, bool fast, int combine);
  ResolveRowFn resolve_row;
};
const WideRoutines& wide_routines_sse2();
const WideRoutines& wide_routines_avx2();
const WideRoutines& wide_routines_avx512();

// The fog table's blend for a pixel at depth w, 0..1.
float table_fog(const uint8_t* table, float w);
// The depth w of each of the fog table's 64 entries.
const float* fog_positions();

}  // namespace recomp::raster
