// The pixel loops of the processor back end: plain, SSE2, AVX2 and AVX-512
// draw the same frames to the bit, over batches that use every part of the
// draw state and values at the edges of the float range; the wide ones also
// hold back the colours of pixels that later layers may cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "glide/glide_raster.h"

namespace {
using namespace recomp;

struct PathFrame {
  uint32_t width, height, scale;
  std::vector<uint32_t> color;
  std::vector<float> depth;
};

// Noise in both buffers, so that depth tests and blends meet varied values.
PathFrame noisy_frame(uint32_t scale) {
  PathFrame f{640 * scale, 480 * scale, scale, {}, {}};
  std::mt19937 random(42);
  std::uniform_real_distribution<float> w(0.5f, 30.0f);
  f.color.resize(size_t(f.width) * f.height);
  f.depth.resize(f.color.size());
  for (size_t i = 0; i < f.color.size(); ++i) f.color[i] = random() & 0xFFFFFF, f.depth[i] = w(random);
  return f;
}

std::shared_ptr<const GlideTexture> noisy_texture(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  auto texture = std::make_shared<GlideTexture>();
  for (uint32_t w = width, h = height; w && h; w /= 2, h /= 2) {
    GlideTexture::Level level{w, h, {}};
    // Few distinct texels, so that the chroma key meets its colour.
    for (uint32_t i = 0; i < w * h; ++i) level.texels.push_back(i % 5 == 0 ? 0x40123456u : uint32_t(random()));
    texture->levels.push_back(std::move(level));
  }
  const float longer = float(std::max(width, height));
  texture->aspect_s = float(width) / longer, texture->aspect_t = float(height) / longer;
  return texture;
}

// Triangles of every size with random draw states; one in three carries a
// value the float range makes awkward: infinite or not-a-number colour,
// coordinates far beyond the texture, a w at or behind the eye. With
// `color_combines`, the colour combine is one of those. With
// `texels_per_pixel`, the texture runs across the screen at about that many
// texels a pixel (up to a quarter more), in every direction, mostly sampled
// bilinearly, instead of anywhere.
TriangleBatch every_state_batch(uint32_t count, uint32_t seed,
                                const std::vector<GlideCombine>& color_combines = {},
                                float texels_per_pixel = 0) {
  std::mt19937 random(seed);
  auto pick = [&](std::initializer_list<uint32_t> values) { return values.begin()[random() % values.size()]; };
  std::uniform_real_distribution<float> unit(0, 1);
  // The last one's width is no power of two (a texture no download makes).
  const std::shared_ptr<const GlideTexture> textures[] = {noisy_texture(16, 16, seed), noisy_texture(32, 8, seed + 1),
                                                          noisy_texture(4, 64, seed + 2), noisy_texture(12, 6, seed + 3)};
  // Magnified, rows longer than a group of pixels too.
  const std::shared_ptr<const GlideTexture> wide_textures[] = {noisy_texture(64, 64, seed + 4),
                                                               noisy_texture(128, 32, seed + 5), textures[2], textures[3]};
  const float awkward[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.0f, -0.0f, 1e-30f, 3e7f, -3e7f};
  TriangleBatch batch;
  for (uint32_t i = 0; i < count; ++i) {
    GlideRenderState s;
    s.depth_mode = random() % 4 != 0;
    s.depth_function = random() % 9;
    s.depth_mask = random() % 3 != 0;
    s.color_mask = random() % 8 != 0;
    s.alpha_test_function = pick({7, 7, 0, 1, 2, 3, 4, 5, 6, 8});
    s.alpha_reference = float(random() % 256);
    auto combine = [&] {
      return GlideCombine{pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 12}),
                          pick({0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 14}), uint32_t(random() % 2),
                          uint32_t(random() % 3), random() % 4 == 0};
    };
    s.color_combine = random() % 4 == 0 ? GlideCombine{3, 8, 0, 1, false} : combine();
    if (!color_combines.empty()) s.color_combine = color_combines[random() % color_combines.size()];
    s.alpha_combine = combine();
    if (random() % 2) {
      s.blend_source = pick({0, 1, 2, 3, 4, 5, 6, 7, 9, 15});
      s.blend_destination = pick({0, 1, 2, 3, 4, 5, 6, 7, 9, 15});
    }
    s.fog_mode = random() % 4;
    for (auto& e : s.fog_table) e = uint8_t(random());
    s.fog_color = random() & 0xFFFFFF;
    s.constant_color = random();
    s.chroma_key_on = random() % 4 == 0;
    s.chroma_key_value = pick({0x123456, 0xFF123456, 0});
    s.clamp_s = random() % 2, s.clamp_t = random() % 2;
    s.bilinear = random() % 2;
    s.cull_mode = random() % 8 == 0 ? 1 : 0;
    if (random() % 6 == 0) {  // the plain texture that takes the short way
      s.color_combine = {3, 8, 0, 1, false};
      s.blend_source = 4, s.blend_destination = 0;
      s.alpha_test_function = 7, s.chroma_key_on = false, s.fog_mode = 0;
    }

    // Sizes from slivers to a third of the screen, so that spans end at
    // every position within a group of pixels.
    const float size = 2.0f + 200.0f * unit(random) * unit(random);
    const float cx = -20 + 680 * unit(random), cy = -20 + 520 * unit(random);
    // Texture units (256 across the longer side) per pixel along x and y,
    // turned by a random angle.
    const uint32_t magnified = texels_per_pixel > 0 ? random() % 4 : 0;
    const GlideTexture::Level& largest = wide_textures[magnified]->levels[0];
    const float longer = float(std::max(largest.width, largest.height));
    // Half of them nearly along the rows, where a group's texels spread
    // widest across columns and least across rows.
    const float angle = texels_per_pixel > 0 && random() % 2 ? 0.2f * (unit(random) - 0.5f) : 6.2831853f * unit(random);
    const float units = texels_per_pixel * (1.0f + 0.25f * unit(random)) * 256.0f / longer;
    if (texels_per_pixel > 0 && random() % 4 != 0) s.bilinear = true;
    const float s0 = -300 + 900 * unit(random), t0 = -300 + 900 * unit(random);
    BatchVertex v[3];
    for (auto& vertex : v) {
      const float oow = texels_per_pixel > 0 ? 0.5f + 0.5f * unit(random) : 0.02f + unit(random);
      vertex.x = cx + size * (unit(random) - 0.5f), vertex.y = cy + size * (unit(random) - 0.5f);
      vertex.r = -30 + 300 * unit(random), vertex.g = 255 * unit(random), vertex.b = 255 * unit(random);
      vertex.a = -10 + 270 * unit(random);
      float s = -300 + 900 * unit(random), t = -300 + 900 * unit(random);
      if (texels_per_pixel > 0) {
        s = s0 + units * (std::cos(angle) * vertex.x - std::sin(angle) * vertex.y);
        t = t0 + units * (std::sin(angle) * vertex.x + std::cos(angle) * vertex.y);
      }
      vertex.oow = oow, vertex.sow = s * oow, vertex.tow = t * oow;
    }
    if (random() % 3 == 0) {
      float* fields[] = {&v[0].r, &v[0].a, &v[1].oow, &v[2].sow, &v[1].tow, &v[2].b};
      *fields[random() % 6] = awkward[random() % 10];
    }
    const auto& texture =
        texels_per_pixel > 0 ? wide_textures[magnified] : random() % 5 == 0 ? nullptr : textures[random() % 4];
    queue_triangle(batch, s, texture, v[0], v[1], v[2]);
  }
  return batch;
}

WorkerPool& pool_of_four() {
  static WorkerPool pool = pool_new(4);
  return pool;
}

// A pool of one: the calling thread draws every band.
WorkerPool& pool_of_one() {
  static WorkerPool pool = pool_new(1);
  return pool;
}

PathFrame draw_with(GlideRasterPath path, const TriangleBatch& full, uint32_t scale, WorkerPool& pool = pool_of_four()) {
  EXPECT_TRUE(glide_raster_use_path(path));
  PathFrame frame = noisy_frame(scale);
  TriangleBatch batch = full;
  glide_raster_jobs(batch, {frame.color.data(), frame.depth.data(), frame.width, frame.height, scale}, pool);
  glide_raster_use_path(glide_raster_best_path());
  return frame;
}

// Bit patterns, so that not-a-number depths compare as they are stored.
size_t differing_depths(const PathFrame& a, const PathFrame& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.depth.size(); ++i)
    n += std::memcmp(&a.depth[i], &b.depth[i], sizeof(float)) != 0;
  return n;
}

// The wide loops this processor runs.
std::vector<GlideRasterPath> wide_paths() {
  std::vector<GlideRasterPath> wide = {GlideRasterPath::sse2};
  for (GlideRasterPath path : {GlideRasterPath::avx2, GlideRasterPath::avx512}) {
    if (glide_raster_path_available(path)) wide.push_back(path);
    else GTEST_LOG_(INFO) << "this processor can't run path " << int(path) << ": it isn't compared";
  }
  return wide;
}

TEST(GlideRasterPaths, EveryPathDrawsTheSameFrameToTheBit) {
  const std::vector<GlideRasterPath> wide = wide_paths();

  for (uint32_t scale : {1u, 3u}) {
    const TriangleBatch batch = every_state_batch(1500, 1997 + scale);
    const PathFrame plain = draw_with(GlideRasterPath::scalar, batch, scale);
    const PathFrame untouched = noisy_frame(scale);
    size_t changed = 0;
    for (size_t i = 0; i < plain.color.size(); ++i) changed += plain.color[i] != untouched.color[i];
    EXPECT_GT(changed, plain.color.size() / 4) << "the batch should cover most of the frame";

    for (GlideRasterPath path : wide) {
      const PathFrame frame = draw_with(path, batch, scale);
      size_t colors = 0;
      for (size_t i = 0; i < frame.color.size(); ++i) colors += frame.color[i] != plain.color[i];
      EXPECT_EQ(colors, 0u) << "path " << int(path) << " scale " << scale;
      EXPECT_EQ(differing_depths(frame, plain), 0u) << "path " << int(path) << " scale " << scale;
    }
  }
}

// The usual colour combines have loops of their own; they and their near
// relatives (inverted, another source, another factor) still draw as the
// plain loop does, awkward colours included.
TEST(GlideRasterPaths, UsualColourCombinesDrawTheSameFrameToTheBit) {
  const std::vector<GlideCombine> combines = {
      {3, 1, 0, 1, false}, {3, 1, 1, 1, false}, {3, 8, 0, 1, false}, {3, 8, 1, 1, false},  {7, 4, 0, 1, false},
      {1, 0, 0, 0, false}, {1, 4, 0, 2, false}, {1, 9, 1, 1, false}, {3, 1, 0, 1, true},   {3, 1, 0, 2, false},
      {3, 9, 0, 1, false}, {7, 4, 1, 1, false}, {7, 12, 0, 1, false}, {4, 1, 0, 1, false}, {1, 0, 0, 0, true},
      {3, 2, 0, 1, false}, {6, 4, 0, 1, false}, {3, 0, 0, 1, false}};
  const TriangleBatch batch = every_state_batch(1500, 4242, combines);
  const PathFrame plain = draw_with(GlideRasterPath::scalar, batch, 1);
  for (GlideRasterPath path : wide_paths()) {
    const PathFrame frame = draw_with(path, batch, 1);
    size_t colors = 0;
    for (size_t i = 0; i < frame.color.size(); ++i) colors += frame.color[i] != plain.color[i];
    EXPECT_EQ(colors, 0u) << "path " << int(path);
    EXPECT_EQ(differing_depths(frame, plain), 0u) << "path " << int(path);
  }
}

// Magnified textures, where the wide loops read the texels of a group as
// whole rows of the level: groups that just fit their window of columns
// and those that just miss it, groups over two rows, rows shorter than a
// group, the last columns of a row, wrapping and clamping at the edges.
TEST(GlideRasterPaths, MagnifiedTexturesDrawTheSameFrameToTheBit) {
  for (const float texels_per_pixel : {0.15f, 0.6f, 0.8f, 0.9f, 0.95f, 1.0f}) {
    for (uint32_t scale : {1u, 2u}) {
      const TriangleBatch batch = every_state_batch(1200, 777 + scale, {}, texels_per_pixel / float(scale));
      const PathFrame plain = draw_with(GlideRasterPath::scalar, batch, scale);
      for (GlideRasterPath path : wide_paths()) {
        const PathFrame frame = draw_with(path, batch, scale);
        size_t colors = 0;
        for (size_t i = 0; i < frame.color.size(); ++i) colors += frame.color[i] != plain.color[i];
        EXPECT_EQ(colors, 0u) << "path " << int(path) << " scale " << scale << " texels a pixel " << texels_per_pixel;
        EXPECT_EQ(differing_depths(frame, plain), 0u) << "path " << int(path) << " scale " << scale;
      }
    }
  }
}

// Layers of quads over the whole screen, most of them in states whose
// pixels may wait for the layers drawn over them (any depth test and mask,
// colour writes off, fog, every combine, awkward values), the others
// blended, alpha-tested or keyed and drawn between them. Two layers lie
// exactly on each other, so that ties meet every depth test.
TriangleBatch layered_batch(uint32_t seed) {
  TriangleBatch batch = every_state_batch(2400, seed);
  std::mt19937 random(seed);
  for (DrawState& ds : batch.states) {
    if (random() % 10 < 3) continue;
    ds.state.blend_source = 4, ds.state.blend_destination = 0;
    ds.state.alpha_test_function = 7, ds.state.chroma_key_on = false;
  }
  constexpr uint32_t kColumns = 20, kRows = 15, kPerLayer = 2 * kColumns * kRows;
  const float offsets[][2] = {{0, 0}, {5, 3}, {5, 3}, {-7, 2}};
  for (size_t i = 0; i < batch.triangles.size(); ++i) {
    BatchTriangle& tri = batch.triangles[i];
    const size_t layer = i / kPerLayer % 4, cell = i % kPerLayer / 2;
    const float x = float(cell % kColumns) * 32 + offsets[layer][0];
    const float y = float(cell / kColumns) * 32 + offsets[layer][1];
    const float corners[4][2] = {{x, y}, {x + 32, y}, {x + 32, y + 32}, {x, y + 32}};
    const int second = int(i % 2);
    const int picks[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 3; ++k) {
      tri.v[k].x = corners[picks[second][k]][0], tri.v[k].y = corners[picks[second][k]][1];
      // The tied layer takes the depths of the one under it.
      if (layer == 2) tri.v[k].oow = batch.triangles[i - kPerLayer].v[k].oow;
    }
  }
  return batch;
}

// On the pool and on the calling thread alone, whose bands are taller.
TEST(GlideRasterPaths, LayeredFramesDrawTheSameToTheBit) {
  for (uint32_t scale : {1u, 3u}) {
    const TriangleBatch batch = layered_batch(31 + scale);
    const PathFrame plain = draw_with(GlideRasterPath::scalar, batch, scale);
    for (GlideRasterPath path : wide_paths()) {
      for (WorkerPool* pool : {&pool_of_four(), &pool_of_one()}) {
        const PathFrame frame = draw_with(path, batch, scale, *pool);
        const uint32_t threads = pool->workers + 1;
        size_t colors = 0;
        for (size_t i = 0; i < frame.color.size(); ++i) colors += frame.color[i] != plain.color[i];
        EXPECT_EQ(colors, 0u) << "path " << int(path) << " scale " << scale << " threads " << threads;
        EXPECT_EQ(differing_depths(frame, plain), 0u) << "path " << int(path) << " scale " << scale;
      }
    }
  }
}

TEST(GlideRasterPaths, AnUnavailablePathIsRefused) {
  EXPECT_TRUE(glide_raster_path_available(GlideRasterPath::scalar));
  EXPECT_TRUE(glide_raster_path_available(GlideRasterPath::sse2));
  for (GlideRasterPath path : {GlideRasterPath::avx2, GlideRasterPath::avx512}) {
    if (!glide_raster_path_available(path)) {
      EXPECT_FALSE(glide_raster_use_path(path));
    }
  }
  // AVX-512 comes only with AVX2; the best path is the widest there is.
  if (glide_raster_path_available(GlideRasterPath::avx512)) {
    EXPECT_TRUE(glide_raster_path_available(GlideRasterPath::avx2));
  }
  const GlideRasterPath best = glide_raster_path_available(GlideRasterPath::avx512) ? GlideRasterPath::avx512
                               : glide_raster_path_available(GlideRasterPath::avx2) ? GlideRasterPath::avx2
                                                                                      : GlideRasterPath::sse2;
  EXPECT_EQ(glide_raster_best_path(), best);
}

}  // namespace
