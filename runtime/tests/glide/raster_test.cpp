#include "glide/glide_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {
using namespace recomp;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A frame of 640·s x 480·s pixels with its depth buffer.
struct Frame {
  uint32_t scale, width, height;
  std::vector<uint32_t> color;
  std::vector<float> depth;

  explicit Frame(uint32_t s, uint32_t fill = 0, float far = kInfinity)
      : scale(s), width(640 * s), height(480 * s), color(size_t(width) * height, fill),
        depth(size_t(width) * height, far) {}
  GlideFrameTarget target() { return {color.data(), depth.data(), width, height, scale}; }
  uint32_t at(uint32_t x, uint32_t y) const { return color[size_t(y) * width + x]; }
  float depth_at(uint32_t x, uint32_t y) const { return depth[size_t(y) * width + x]; }
  size_t count(uint32_t value) const { return std::count(color.begin(), color.end(), value); }
  // Every pixel of the frame is `inside` within the rectangle and `outside` elsewhere.
  void expect_rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t inside, uint32_t outside) const {
    size_t wrong = 0;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
        if (at(x, y) != (in ? inside : outside) && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << at(x, y);
      }
    EXPECT_EQ(wrong, 0u);
  }
};

WorkerPool& single_pool() {
  static WorkerPool pool = pool_new(1);
  return pool;
}
WorkerPool& shared_pool() {
  static WorkerPool pool = pool_new(4);
  return pool;
}

void draw(TriangleBatch& batch, Frame& frame, WorkerPool& pool = single_pool()) {
  glide_raster_jobs(batch, frame.target(), pool);
  EXPECT_TRUE(batch.empty());
  EXPECT_TRUE(batch.states.empty());
}

BatchVertex vtx(float x, float y, uint32_t rgb = 0xFFFFFF, float a = 255, float oow = 1, float s = 0, float t = 0) {
  return {x, y, float(rgb >> 16 & 255), float(rgb >> 8 & 255), float(rgb & 255), a, oow, s * oow, t * oow};
}

// A rectangle of two triangles with texture coordinates s0..s1, t0..t1.
void quad(TriangleBatch& batch, const GlideRenderState& state, std::shared_ptr<const GlideTexture> texture,
          float x0, float y0, float x1, float y1, uint32_t rgb = 0xFFFFFF, float a = 255, float oow = 1,
          float s0 = 0, float t0 = 0, float s1 = 0, float t1 = 0) {
  const BatchVertex tl = vtx(x0, y0, rgb, a, oow, s0, t0), tr = vtx(x1, y0, rgb, a, oow, s1, t0);
  const BatchVertex bl = vtx(x0, y1, rgb, a, oow, s0, t1), br = vtx(x1, y1, rgb, a, oow, s1, t1);
  queue_triangle(batch, state, texture, tl, tr, br);
  queue_triangle(batch, state, texture, tl, br, bl);
}

// Textures built directly: levels of the given sizes, texels from a function
// of level, x and y.
std::shared_ptr<const GlideTexture> make_texture(std::vector<std::pair<uint32_t, uint32_t>> sizes,
                                                 std::function<uint32_t(size_t, uint32_t, uint32_t)> texel) {
  auto texture = std::make_shared<GlideTexture>();
  for (size_t l = 0; l < sizes.size(); ++l) {
    GlideTexture::Level level{sizes[l].first, sizes[l].second, {}};
    for (uint32_t y = 0; y < level.height; ++y)
      for (uint32_t x = 0; x < level.width; ++x) level.texels.push_back(texel(l, x, y));
    texture->levels.push_back(std::move(level));
  }
  const float longer = float(std::max(sizes[0].first, sizes[0].second));
  texture->aspect_s = float(sizes[0].first) / longer;
  texture->aspect_t = float(sizes[0].second) / longer;
  return texture;
}

GlideRenderState textured_raster_state(bool bilinear = false) {
  GlideRenderState state;
  state.color_combine = {3, 8, 0, 1, false};  // the texel as it is
  state.bilinear = bilinear;
  return state;
}

TEST(GlideRaster, FlatRectanglesCoverExactlyTheirPixelsAtEveryScale) {
  for (uint32_t scale : {1u, 3u}) {
    Frame frame(scale);
    TriangleBatch batch;
    quad(batch, GlideRenderState{}, nullptr, 10, 10, 20, 20, 0xC86432);
    draw(batch, frame);
    frame.expect_rect(10 * scale, 10 * scale, 20 * scale, 20 * scale, 0xC86432, 0);
  }
}

TEST(GlideRaster, GouraudColoursFollowThePixelCentres) {
  for (uint32_t scale : {1u, 2u}) {
    Frame frame(scale);
    TriangleBatch batch;
    // Red runs 0 at x = 0 to 256 at x = 256: the pixel centre's value, truncated.
    const BatchVertex a = vtx(0, 0, 0x000040), b = vtx(256, 0, 0xFF0040), c = vtx(256, 4, 0xFF0040),
                      d = vtx(0, 4, 0x000040);
    BatchVertex b2 = b, c2 = c;
    b2.r = c2.r = 256;
    queue_triangle(batch, GlideRenderState{}, nullptr, a, b2, c2);
    queue_triangle(batch, GlideRenderState{}, nullptr, a, c2, d);
    draw(batch, frame);
    for (uint32_t y = 0; y < 4 * scale; ++y)
      for (uint32_t x = 0; x < 256 * scale; ++x)
        ASSERT_EQ(frame.at(x, y), std::min(x / scale, 255u) << 16 | 0x40) << x << ", " << y << " scale " << scale;
    EXPECT_EQ(frame.count(0), size_t(frame.width) * frame.height - 256 * 4 * scale * scale);
  }
}

TEST(GlideRaster, TexturedRectanglesMapTexelsWithAndWithoutTheFastPath) {
  // 4 x 4 texels stretched over 64 x 64 pixels: blocks of 16 x 16.
  auto texture = make_texture({{4, 4}}, [](size_t, uint32_t x, uint32_t y) { return 0xFF000000u | x << 16 | y << 8 | 7; });
  GlideRenderState fast = textured_raster_state();
  GlideRenderState general = fast;
  general.alpha_test_function = 6;  // always passes at reference 0, but leaves the fast path
  for (const GlideRenderState& state : {fast, general}) {
    for (uint32_t scale : {1u, 2u}) {
      Frame frame(scale);
      TriangleBatch batch;
      quad(batch, state, texture, 0, 0, 64, 64, 0xFFFFFF, 255, 1, 0, 0, 256, 256);
      draw(batch, frame);
      for (uint32_t y = 0; y < 64 * scale; ++y)
        for (uint32_t x = 0; x < 64 * scale; ++x)
          ASSERT_EQ(frame.at(x, y), (x / scale / 16) << 16 | (y / scale / 16) << 8 | 7) << x << ", " << y;
      EXPECT_EQ(frame.count(0), size_t(frame.width) * frame.height - 64 * 64 * scale * scale);
    }
  }
}

TEST(GlideRaster, PerspectiveCorrectTextureCoordinates) {
  // One triangle whose far corner is at w = 4: u follows s/w over 1/w, not
  // the screen position. 256 texels across, one colour per texel column.
  auto texture = make_texture({{256, 1}}, [](size_t, uint32_t x, uint32_t) { return 0xFF000000u | x; });
  GlideRenderState state = textured_raster_state();
  state.clamp_t = true;
  TriangleBatch batch;
  const BatchVertex near_left = vtx(0, 0, 0xFFFFFF, 255, 1.0f, 0, 0), near_low = vtx(0, 8, 0xFFFFFF, 255, 1.0f, 0, 0);
  const BatchVertex far_right = vtx(200, 0, 0xFFFFFF, 255, 0.25f, 256, 0);
  queue_triangle(batch, state, texture, near_left, far_right, near_low);
  Frame frame(1);
  draw(batch, frame);
  // On row 0 the far vertex weighs x / 200 at the pixel centre x.
  for (uint32_t c = 1; c < 180; c += 17) {
    const double weight = (c + 0.5) / 200.0;
    const double oow = (1 - weight) * 1.0 + weight * 0.25, sow = weight * 64.0;
    EXPECT_EQ(frame.at(c, 0), uint32_t(std::floor(sow / oow))) << "column " << c;
  }
  EXPECT_EQ(frame.at(188, 0), 0u);
}

TEST(GlideRaster, BlendingMixesWithTheFrame) {
  struct Case {
    uint32_t source, destination, background, rgb;
    float alpha;
    uint32_t expected;
  };
  const Case cases[] = {
      // SRC_ALPHA, ONE_MINUS_SRC_ALPHA: 200·0.392 + 100·0.608 and so on
      {1, 5, 0x646464, 0xC83200, 100, 0x8B503C},
      {4, 4, 0x646464, 0xC83200, 100, 0xFF9664},  // additive, clamped at 255
      {0, 4, 0x102030, 0xFFFFFF, 255, 0x102030},  // ZERO, ONE keeps the frame
      {2, 0, 0x808080, 0x804020, 255, 0x402010},  // DST_COLOR, ZERO: modulate (128·128/255 = 64.25)
      {4, 15, 0x000000, 0x804020, 255, 0x804020}, // ONE, PREFOG_COLOR over black
      {7, 4, 0x102030, 0xFFFFFF, 255, 0x102030},  // ONE_MINUS_DST_ALPHA is 0: the frame has alpha 1
  };
  for (const Case& c : cases) {
    GlideRenderState state;
    state.blend_source = c.source;
    state.blend_destination = c.destination;
    Frame frame(1, c.background);
    TriangleBatch batch;
    quad(batch, state, nullptr, 0, 0, 4, 4, c.rgb, c.alpha);
    draw(batch, frame);
    // (2, 1): off the diagonal both triangles draw
    EXPECT_EQ(frame.at(2, 1), c.expected) << "blend " << c.source << ", " << c.destination;
    EXPECT_EQ(frame.at(5, 5), c.background);
  }
}

TEST(GlideRaster, PixelsOnASharedEdgeAreDrawnByBothTriangles) {
  GlideRenderState additive;
  additive.blend_source = additive.blend_destination = 4;
  Frame frame(1);
  TriangleBatch batch;
  quad(batch, additive, nullptr, 0, 0, 8, 8, 0x640000);  // split along the diagonal (0, 0)-(8, 8)
  draw(batch, frame);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(frame.at(x, y), x == y ? 0xC80000u : 0x640000u) << x << ", " << y;
  EXPECT_EQ(frame.count(0), size_t(640 * 480 - 64));
}

TEST(GlideRaster, TrianglesWithoutPixelCentresOrAreaDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const BatchVertex cases[][3] = {
      {vtx(10.55f, 0), vtx(10.95f, 0), vtx(10.75f, 10)},  // 0.4 pixel wide between the centres
      {vtx(10.95f, 0), vtx(10.55f, 10), vtx(10.95f, 10)},
      {vtx(0, 0), vtx(10, 10), vtx(20, 20)},              // no area
      {vtx(0, 0), vtx(nan, 10), vtx(20, 0)},
      {vtx(0, 0), vtx(kInfinity, 10), vtx(20, 0)},
      {vtx(-100, -100), vtx(-10, -100), vtx(-10, -10)},   // off the frame
      {vtx(700, 10), vtx(900, 10), vtx(900, 400)},
      {vtx(10, 500), vtx(100, 500), vtx(100, 600)},
  };
  for (const auto& tri : cases) {
    Frame frame(1);
    TriangleBatch batch;
    queue_triangle(batch, GlideRenderState{}, nullptr, tri[0], tri[1], tri[2]);
    draw(batch, frame);
    EXPECT_EQ(frame.count(0), frame.color.size()) << tri[0].x << ", " << tri[1].x << ", " << tri[2].x;
  }

  // Huge coordinates are cut to the frame without trouble.
  Frame frame(1);
  TriangleBatch batch;
  queue_triangle(batch, GlideRenderState{}, nullptr, vtx(-1e30f, -1e30f, 0x123456), vtx(1e30f, -1e30f, 0x123456),
                 vtx(0, 1e30f, 0x123456));
  draw(batch, frame);
  EXPECT_EQ(frame.count(0x123456), frame.color.size());
}

TEST(GlideRaster, ScaleTwoFillsTheFrameOrTheClipWindow) {
  for (bool clipped : {false, true}) {
    GlideRenderState state;
    if (clipped) state.clip_max_x = 320, state.clip_max_y = 240;
    Frame frame(2);
    TriangleBatch batch;
    quad(batch, state, nullptr, 0, 0, 640, 480, 0xFFFFFF);
    draw(batch, frame);
    if (clipped) frame.expect_rect(0, 0, 640, 480, 0xFFFFFF, 0);
    else EXPECT_EQ(frame.count(0xFFFFFF), size_t(1280 * 960));
  }

  GlideRenderState window;  // a clip window away from the origin, in 640 x 480 units
  window.clip_min_x = 100, window.clip_min_y = 50, window.clip_max_x = 110, window.clip_max_y = 53;
  Frame frame(3);
  TriangleBatch batch;
  quad(batch, window, nullptr, 0, 0, 640, 480, 0xFFFFFF);
  draw(batch, frame);
  frame.expect_rect(300, 150, 330, 159, 0xFFFFFF, 0);
}

TEST(GlideRaster, CullModesDropOneWindingOrTheOther) {
  struct Case {
    uint32_t cull;
    bool listed_the_other_way, drawn;
  };
  const Case cases[] = {{0, false, true}, {0, true, true}, {1, false, true},
                        {1, true, false}, {2, false, false}, {2, true, true}};
  for (const Case& c : cases) {
    GlideRenderState state;
    state.cull_mode = c.cull;
    Frame frame(1);
    TriangleBatch batch;
    if (c.listed_the_other_way) queue_triangle(batch, state, nullptr, vtx(0, 0), vtx(0, 10), vtx(10, 0));
    else queue_triangle(batch, state, nullptr, vtx(0, 0), vtx(10, 0), vtx(0, 10));  // area +100
    draw(batch, frame);
    EXPECT_EQ(frame.count(0xFFFFFF), c.drawn ? 55u : 0u) << "cull " << c.cull << " " << c.listed_the_other_way;
  }
}

TEST(GlideRaster, DepthTestKeepsTheNearestPixels) {
  GlideRenderState state;
  state.depth_mode = 1;
  state.depth_function = 1;  // less
  state.depth_mask = true;
  Frame frame(1);
  TriangleBatch batch;
  quad(batch, state, nullptr, 0, 0, 10, 10, 0x0000FF, 255, 0.5f);   // w = 2: drawn over infinity
  quad(batch, state, nullptr, 0, 0, 10, 10, 0x00FF00, 255, 0.5f);   // same depth: not less
  quad(batch, state, nullptr, 5, 0, 10, 10, 0xFF0000, 255, 0.25f);  // w = 4: behind
  quad(batch, state, nullptr, 0, 5, 10, 10, 0xFFFFFF, 255, 1.0f);   // w = 1: in front
  draw(batch, frame);
  EXPECT_EQ(frame.at(2, 2), 0x0000FFu);
  EXPECT_EQ(frame.at(7, 2), 0x0000FFu);
  EXPECT_EQ(frame.at(7, 7), 0xFFFFFFu);
  EXPECT_EQ(frame.depth_at(2, 2), 2.0f);
  EXPECT_EQ(frame.depth_at(7, 7), 1.0f);
  EXPECT_EQ(frame.depth_at(12, 2), kInfinity);
  EXPECT_EQ(frame.count(0x0000FF) + frame.count(0xFFFFFF), 100u);

  // Without the mask nothing is written to depth; without a depth mode the
  // test is off but w is still written.
  struct MaskCase {
    uint32_t mode;
    bool mask;
    float w;
    uint32_t color;
    float depth;
  };
  const MaskCase mask_cases[] = {{1, false, 2, 0x00FF00, 4}, {0, true, 8, 0x00FF00, 8}, {1, true, 8, 0, 4}};
  for (const MaskCase& c : mask_cases) {
    GlideRenderState s;
    s.depth_mode = c.mode;
    s.depth_function = 1;
    s.depth_mask = c.mask;
    Frame f(1, 0, 4.0f);
    TriangleBatch b;
    quad(b, s, nullptr, 0, 0, 4, 4, 0x00FF00, 255, 1.0f / c.w);
    draw(b, f);
    EXPECT_EQ(f.at(1, 1), c.color) << c.mode << c.mask;
    EXPECT_EQ(f.depth_at(1, 1), c.depth) << c.mode << c.mask;
  }

  // Every comparison, for w below, equal to and above the stored 2.
  const bool passes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (uint32_t function = 0; function < 9; ++function)
    for (int k = 0; k < 3; ++k) {
      GlideRenderState s;
      s.depth_mode = 2;
      s.depth_function = function;
      Frame f(1, 0, 2.0f);
      TriangleBatch b;
      quad(b, s, nullptr, 0, 0, 4, 4, 0x00FF00, 255, 1.0f / float(k + 1));
      draw(b, f);
      EXPECT_EQ(f.at(1, 1), passes[std::min(function, 7u)][k] ? 0x00FF00u : 0u) << function << " " << k;
    }
}

// Rows a clear left unfilled are filled with its value where a triangle
// first reaches them, on one thread or on the pool; the others keep their
// flag and what they held.
TEST(GlideRaster, UnfilledDepthRowsTakeTheClearsValueWhereDrawingReachesThem) {
  GlideRenderState state;
  state.depth_mode = 1;
  state.depth_function = 1;  // less
  state.depth_mask = true;
  for (WorkerPool* pool : {&single_pool(), &shared_pool()}) {
    Frame frame(2, 0x123456, 0.5f);  // nearer than every triangle below
    std::vector<uint8_t> unfilled(frame.height, 1);
    unfilled[0] = 0;  // a row filled already keeps its value
    GlideFrameTarget target = frame.target();
    target.depth_unfilled = unfilled.data();
    target.depth_clear = 8.0f;
    TriangleBatch batch;
    quad(batch, state, nullptr, 0, 0, 10, 10, 0x0000FF, 255, 0.25f);  // w = 4: in front of the clear
    quad(batch, state, nullptr, 0, 0, 20, 5, 0x00FF00, 255, 0.1f);    // w = 10: behind it
    // Enough triangles for the pool: the rest lie beyond the frame's rows.
    for (int i = 0; i < 64; ++i) quad(batch, state, nullptr, 0, 500, 10, 510, 0xFFFFFF, 255, 1.0f);
    glide_raster_jobs(batch, target, *pool);
    EXPECT_EQ(frame.at(1, 0), 0x123456u);  // row 0 held 0.5
    EXPECT_EQ(frame.depth_at(1, 0), 0.5f);
    EXPECT_EQ(frame.at(1, 1), 0x0000FFu);
    EXPECT_EQ(frame.depth_at(1, 1), 4.0f);
    EXPECT_EQ(frame.at(30, 5), 0x123456u);  // behind the clear
    EXPECT_EQ(frame.depth_at(30, 5), 8.0f);
    EXPECT_EQ(frame.depth_at(frame.width - 1, 19), 8.0f);  // the whole row is filled
    for (uint32_t row = 0; row < frame.height; ++row)
      EXPECT_EQ(unfilled[row], row >= 20 ? 1 : 0) << "row " << row;
    EXPECT_EQ(frame.depth_at(1, 20), 0.5f);  // no triangle reached it
  }
}

TEST(GlideRaster, TheLevelIsChosenFromTheTextureToPixelRatio) {
  // 64 x 64 with four levels, each level one colour.
  auto mipmapped = make_texture({{64, 64}, {32, 32}, {16, 16}, {8, 8}},
                                [](size_t level, uint32_t, uint32_t) { return 0xFF000000u | uint32_t(level + 1) * 0x111111u; });
  struct Case {
    uint32_t scale;
    float size;  // pixels in 640 x 480 units
    uint32_t level;
  };
  // s and t run 0 to 256: the ratio is measured in those units, so 64 x 64
  // pixels are 16 texture units a pixel, level 2.
  const Case cases[] = {{1, 64, 2}, {2, 64, 1}, {4, 64, 0}, {1, 256, 0}, {1, 8, 3}, {1, 2, 3}};
  for (const Case& c : cases) {
    Frame frame(c.scale);
    TriangleBatch batch;
    quad(batch, textured_raster_state(), mipmapped, 0, 0, c.size, c.size, 0xFFFFFF, 255, 1, 0, 0, 256, 256);
    draw(batch, frame);
    EXPECT_EQ(frame.at(1, 1), (c.level + 1) * 0x111111u) << c.scale << " " << c.size;
  }

  // 256 x 128 (2:1): the t scale of the largest level is 1, so t 0 to 128
  // runs over its 128 rows.
  auto wide = make_texture({{256, 128}, {128, 64}},
                           [](size_t level, uint32_t x, uint32_t y) { return level ? 0xFFFFFFFFu : 0xFF000000u | x << 8 | y; });
  Frame frame(1);
  TriangleBatch batch;
  quad(batch, textured_raster_state(), wide, 0, 0, 256, 128, 0xFFFFFF, 255, 1, 0, 0, 256, 128);
  draw(batch, frame);
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 256; ++x) ASSERT_EQ(frame.at(x, y), x << 8 | y) << x << ", " << y;
}

TEST(GlideRaster, BilinearSamplingWrapsOrClampsAtTheBorder) {
  // 8 x 1 texels: texel 0 green, texel 7 red, the rest blue. u = 0.25 on
  // every pixel (s = 8 over a width of 8 in 0..256 units).
  auto texture = make_texture({{8, 1}}, [](size_t, uint32_t x, uint32_t) {
    return x == 0 ? 0xFF00FF00u : (x == 7 ? 0xFFFF0000u : 0xFF0000FFu);
  });
  struct Case {
    bool clamp;
    uint32_t expected;
  };
  // Wrapping mixes texel 7 (weight 64) with texel 0 (weight 192).
  const Case cases[] = {{false, 0x3FBF00}, {true, 0x00FF00}};
  for (const Case& c : cases) {
    GlideRenderState state = textured_raster_state(true);
    state.clamp_s = c.clamp;
    Frame frame(1);
    TriangleBatch batch;
    quad(batch, state, texture, 0, 0, 4, 4, 0xFFFFFF, 255, 1, 8, 0, 8, 0);
    draw(batch, frame);
    EXPECT_EQ(frame.at(1, 1), c.expected) << "clamp " << c.clamp;
  }
}

TEST(GlideRaster, FogBlendsTowardsTheFogColour) {
  GlideRenderState table_fog;
  table_fog.fog_mode = 2;
  table_fog.fog_color = 0x808080;
  table_fog.fog_table[0] = 40;
  table_fog.fog_table[2] = 0;
  table_fog.fog_table[3] = 100;
  GlideRenderState alpha_fog;
  alpha_fog.fog_mode = 5;  // low two bits: 1
  alpha_fog.fog_color = 0x640000;
  GlideRenderState no_fog = table_fog;
  no_fog.fog_mode = 3;
  struct Case {
    const GlideRenderState* state;
    float w, alpha;
    uint32_t expected;
  };
  const Case cases[] = {
      {&table_fog, 1.5f, 255, 0x1F1F1F},  // 128 · 62.5 / 255: entries 2 and 3 weighted 0.375 and 0.625
      {&table_fog, 0.5f, 255, 0x141414},  // below 1: entry 0, 128 · 40 / 255
      {&alpha_fog, 2.0f, 64, 0x190000},   // 100 · 64 / 255
      {&no_fog, 1.5f, 255, 0x000000},
  };
  for (const Case& c : cases) {
    Frame frame(1);
    TriangleBatch batch;
    quad(batch, *c.state, nullptr, 0, 0, 4, 4, 0x000000, c.alpha, 1.0f / c.w);
    draw(batch, frame);
    EXPECT_EQ(frame.at(1, 1), c.expected) << "mode " << c.state->fog_mode << " w " << c.w;
  }
  EXPECT_EQ(glide_fog_w(0), 1.0f);
  EXPECT_EQ(glide_fog_w(1), 8.0f / 7.0f);
  EXPECT_EQ(glide_fog_w(4), 2.0f);
  EXPECT_EQ(glide_fog_w(63), 262144.0f / 5.0f);
}

TEST(GlideRaster, ChromaKeyDropsTexelsOfTheKeyColour) {
  auto texture = make_texture({{2, 1}}, [](size_t, uint32_t x, uint32_t) { return x == 0 ? 0x8000FF00u : 0xFFFF0000u; });
  GlideRenderState state = textured_raster_state();
  state.chroma_key_on = true;
  state.chroma_key_value = 0xAB00FF00;  // the top byte is not compared
  Frame frame(1, 0x123456);
  TriangleBatch batch;
  quad(batch, state, texture, 0, 0, 8, 8, 0xFFFFFF, 255, 1, 0, 0, 256, 256);  // left half texel 0
  draw(batch, frame);
  frame.expect_rect(4, 0, 8, 8, 0xFF0000, 0x123456);
}

TEST(GlideRaster, CombinesAndTheAlphaTest) {
  auto texture = make_texture({{1, 1}}, [](size_t, uint32_t, uint32_t) { return 0x40C86432u; });
  struct Case {
    const char* name;
    GlideCombine color, alpha;
    uint32_t alpha_test;
    float reference;
    uint32_t iterated, expected;
  };
  const Case cases[] = {
      {"constant", {1, 0, 1, 0, false}, {1, 0, 0, 0, false}, 7, 0, 0x102030, 0x112233},
      {"texture times iterated", {3, 1, 0, 1, false}, {1, 0, 0, 0, false}, 7, 0, 0x808080, 0x643219},
      {"inverted iterated", {1, 0, 0, 0, true}, {1, 0, 0, 0, false}, 7, 0, 0x0A141E, 0xF5EBE1},
      {"iterated towards constant by texture alpha", {7, 4, 0, 2, false}, {1, 0, 0, 0, false}, 7, 0, 0x000000,
       0x04080C},
      {"texture alpha below the reference", {3, 8, 0, 1, false}, {3, 8, 0, 1, false}, 4, 128, 0x000000, 0x777777},
      {"texture alpha above the reference", {3, 8, 0, 1, false}, {3, 8, 0, 1, false}, 4, 32, 0x000000, 0xC86432},
      {"inverted constant alpha equal to the reference", {3, 8, 0, 1, false}, {1, 0, 1, 0, true}, 2, 0x7F, 0x000000, 0xC86432},
      // The texel read through a factor or the alpha test alone, and not at all.
      {"constant as the other input", {3, 8, 1, 2, false}, {1, 0, 0, 0, false}, 7, 0, 0x808080, 0x112233},
      {"iterated scaled by texture alpha", {3, 4, 0, 0, false}, {1, 0, 0, 0, false}, 7, 0, 0x808080, 0x202020},
      {"constant colour, texture alpha below the reference", {3, 8, 1, 2, false}, {3, 8, 0, 1, false}, 4, 128,
       0x000000, 0x777777},
      {"constant colour, texture alpha above the reference", {3, 8, 1, 2, false}, {3, 8, 0, 1, false}, 4, 32,
       0x000000, 0x112233},
  };
  for (const Case& c : cases) {
    GlideRenderState state;
    state.constant_color = 0x80112233;
    state.color_combine = c.color;
    state.alpha_combine = c.alpha;
    state.alpha_test_function = c.alpha_test;
    state.alpha_reference = c.reference;
    Frame frame(1, 0x777777);
    TriangleBatch batch;
    quad(batch, state, texture, 0, 0, 4, 4, c.iterated, 200);
    draw(batch, frame);
    EXPECT_EQ(frame.at(1, 1), c.expected) << c.name;
  }
}

// The combine tables worked out in doubles: the inputs below give every
// source, alpha and factor a different value, so a wrong entry shows.
struct CombineInputs {
  double iterated[3], iterated_alpha, constant[3], constant_alpha, texel[3], texel_alpha;
};
double combine_factor(uint32_t factor, double local, double local_alpha, double other_alpha, double texture_alpha) {
  switch (factor) {
    case 0: return 0;
    case 1: return local / 255;
    case 2: return other_alpha / 255;
    case 3: return local_alpha / 255;
    case 4: return texture_alpha / 255;
    case 9: return (255 - local) / 255;
    case 10: return (255 - other_alpha) / 255;
    case 11: return (255 - local_alpha) / 255;
    case 12: return (255 - texture_alpha) / 255;
    default: return 1;
  }
}
double combine_function(uint32_t function, double local, double other, double local_alpha, double f) {
  switch (function) {
    case 0: return 0;
    case 1: return local;
    case 2: return local_alpha;
    case 3: return other * f;
    case 4: return local + other * f;
    case 5: return other * f + local_alpha;
    case 6: return (other - local) * f;
    case 7: return local + (other - local) * f;
    case 8: return (other - local) * f + local_alpha;
    case 9: return -local * f;
    case 16: return local - f * local;
    case 17: return local_alpha - f * local;
    default: return local;
  }
}
double combine_result(double v, bool invert) {
  v = std::clamp(v, 0.0, 255.0);
  return invert ? 255 - v : v;
}
// A channel drawn from the exact value `expected`: the same integer, or
// one either side where the value lies within rounding of an integer.
void expect_channel(uint32_t drawn, double expected, const std::string& what) {
  const double whole = std::floor(expected), fraction = expected - whole;
  if (fraction < 0.01 || fraction > 0.99) {
    EXPECT_NEAR(double(drawn), std::round(expected), 1.0) << what;
  } else {
    EXPECT_EQ(double(drawn), whole) << what << " (" << expected << ")";
  }
}

TEST(GlideRaster, EveryCombineFunctionAndFactorFollowsItsFormula) {
  const CombineInputs in{{90, 60, 30}, 200, {17, 34, 51}, 128, {200, 100, 50}, 64};
  auto texture = make_texture({{1, 1}}, [](size_t, uint32_t, uint32_t) { return 0x40C86432u; });
  const uint32_t functions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 12};
  const uint32_t factors[] = {0, 1, 2, 3, 4, 9, 10, 11, 12, 7};
  const uint32_t sources[][2] = {{0, 1}, {1, 2}, {0, 0}};  // local, other
  Frame frame(1);
  for (uint32_t function : functions)
    for (uint32_t factor : factors)
      for (const auto& source : sources) {
        const bool invert = (function + factor) % 5 == 0;
        const std::string what = "function " + std::to_string(function) + ", factor " + std::to_string(factor) +
                                 ", local " + std::to_string(source[0]) + ", other " + std::to_string(source[1]) +
                                 (invert ? ", inverted" : "");
        // The colour combine, channel by channel.
        GlideRenderState state;
        state.constant_color = 0x80112233;
        state.color_combine = {function, factor, source[0], source[1], invert};
        TriangleBatch batch;
        quad(batch, state, texture, 0, 0, 4, 4, 0x5A3C1E, 200);
        draw(batch, frame);
        const uint32_t pixel = frame.at(1, 1);
        const double local_alpha = source[0] == 1 ? in.constant_alpha : in.iterated_alpha;
        const double other_alpha =
            source[1] == 1 ? in.texel_alpha : source[1] == 2 ? in.constant_alpha : in.iterated_alpha;
        for (int ch = 0; ch < 3; ++ch) {
          const double local = source[0] == 1 ? in.constant[ch] : in.iterated[ch];
          const double other = source[1] == 1 ? in.texel[ch] : source[1] == 2 ? in.constant[ch] : in.iterated[ch];
          const double f = combine_factor(factor, local, local_alpha, other_alpha, in.texel_alpha);
          expect_channel(pixel >> (16 - 8 * ch) & 255,
                         combine_result(combine_function(function, local, other, local_alpha, f), invert),
                         "colour, " + what + ", channel " + std::to_string(ch));
        }

        // The alpha combine, seen through blending: a red source over
        // black leaves 255 times the alpha over 255 in the red channel.
        GlideRenderState blended;
        blended.constant_color = 0x80FF0000;
        blended.color_combine = {1, 0, 1, 0, false};
        blended.alpha_combine = {function, factor, source[0], source[1], invert};
        blended.blend_source = 1, blended.blend_destination = 5;
        std::fill(frame.color.begin(), frame.color.end(), 0u);
        quad(batch, blended, texture, 0, 0, 4, 4, 0x5A3C1E, 200);
        draw(batch, frame);
        const double a_f = combine_factor(factor, local_alpha, local_alpha, other_alpha, in.texel_alpha);
        const double alpha = combine_result(
            combine_function(function == 5 || function == 8 || function == 17 ? function - 1 : function,
                             local_alpha, other_alpha, local_alpha, a_f),
            invert);
        // (A pixel off the quad's diagonal, which both triangles draw.)
        expect_channel(frame.at(2, 1) >> 16 & 255, alpha, "alpha, " + what);
      }
}

// A batch that mixes every path: textured and flat, blended and depth-tested.
TriangleBatch busy_batch(uint32_t count) {
  std::mt19937 random(1997);
  std::uniform_real_distribution<float> x(-40, 680), y(-40, 520), spread(-60, 60), channel(0, 255), oow(0.05f, 1.0f),
      st(0, 256);
  auto texture = make_texture({{16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}},
                              [](size_t l, uint32_t x, uint32_t y) { return 0x80000000u | uint32_t(l) << 20 | x << 10 | y * 9; });
  TriangleBatch batch;
  for (uint32_t i = 0; i < count; ++i) {
    GlideRenderState state;
    state.depth_mode = i % 3 != 0;
    state.depth_mask = i % 5 != 0;
    if (i % 4 == 1) state.blend_source = 1, state.blend_destination = 5;
    if (i % 7 == 2) state.color_combine = {3, 8, 0, 1, false};
    if (i % 6 == 3) state.color_combine = {3, 1, 0, 1, false}, state.bilinear = i % 2;
    if (i % 9 == 4) state.fog_mode = 2, state.fog_table.fill(90), state.fog_color = 0x3366FF;
    BatchVertex v[3];
    const float cx = x(random), cy = y(random);
    for (auto& vertex : v)
      vertex = vtx(cx + spread(random), cy + spread(random), uint32_t(channel(random)) << 16 | uint32_t(channel(random)), channel(random),
                   oow(random), st(random), st(random));
    queue_triangle(batch, state, i % 2 ? texture : nullptr, v[0], v[1], v[2]);
  }
  return batch;
}

TEST(GlideRaster, ThePoolDrawsTheSameFrameAsOneThread) {
  for (uint32_t scale : {1u, 2u}) {
    const TriangleBatch full = busy_batch(200);
    Frame pooled(scale, 0x202020, 100.0f), alone(scale, 0x202020, 100.0f), pieces(scale, 0x202020, 100.0f);
    TriangleBatch batch = full;
    draw(batch, pooled, shared_pool());
    batch = full;
    draw(batch, alone, single_pool());
    // The same triangles in flushes of 50, each drawn on the calling thread.
    for (size_t first = 0; first < full.triangles.size(); first += 50) {
      TriangleBatch part;
      for (size_t i = first; i < first + 50; ++i) {
        const BatchTriangle& t = full.triangles[i];
        const DrawState& s = full.states[t.state];
        queue_triangle(part, s.state, s.texture, t.v[0], t.v[1], t.v[2]);
      }
      draw(part, pieces, shared_pool());
    }
    EXPECT_LT(size_t(std::count(pooled.color.begin(), pooled.color.end(), 0x202020u)), pooled.color.size() * 3 / 4);
    EXPECT_TRUE(pooled.color == alone.color) << "scale " << scale;
    EXPECT_TRUE(pooled.depth == alone.depth) << "scale " << scale;
    EXPECT_TRUE(pooled.color == pieces.color) << "scale " << scale;
    EXPECT_TRUE(pooled.depth == pieces.depth) << "scale " << scale;
  }
}

TEST(GlideRaster, SmallBatchesNeverTouchTheWorkers) {
  // A pool that would crash if it were run: only the calling thread may draw.
  WorkerPool unusable{nullptr, 3};
  Frame frame(1);
  TriangleBatch batch;
  for (int i = 0; i < 63; ++i) queue_triangle(batch, GlideRenderState{}, nullptr, vtx(0, 0), vtx(64, 0), vtx(0, 48));
  draw(batch, frame, unusable);
  EXPECT_EQ(frame.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(frame.at(63, 47), 0u);
}

}  // namespace
