/*
 * Checks the way from Glide data in guest memory to a batch of triangles. Level sizes and byte
 * counts come first, then texture conversion, which reads texels at a guest address and gives ARGB
 * levels that no longer depend on that memory or the palette. Vertices are read from guest memory
 * too, and queued triangles share a draw state as long as render state and texture stay the same.
 * Tests that need guest memory use the fixture; the size and queue tests work on plain values.
 */
#include "glide/glide_batch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "guest_test.h"

namespace {
using namespace recomp;

constexpr uint32_t kTexels = 0x00300000;

class GlideBatchTest : public testkit::GuestTest {
 protected:
  std::array<uint32_t, 256> palette{};

  // The level numbers run backwards: 0 is 256 texels on the longer side and 8 is 1, so small_lod
  // is normally the larger number. The palette is passed as it stands at the time of the call.
  std::shared_ptr<const GlideTexture> convert(uint32_t small_lod, uint32_t large_lod, uint32_t aspect,
                                              uint32_t format, uint32_t data = kTexels) {
    return convert_texture(ctx, GlideTexInfo{small_lod, large_lod, aspect, format, data}, palette);
  }
};

TEST(GlideLevels, SizesAndMemoryFollowTheLevelAndAspect) {
  struct Case {
    uint32_t lod, aspect, width, height;
  };
  // The longer side is 256 >> lod. Aspect 3 is square, 2 to 0 make the width 2, 4 and 8 times the
  // height, and 4 to 6 do the reverse. Level 3 at aspect 5 is thus 32 high and 32 / 4 = 8 wide;
  // level 6 at aspect 0 would be half a texel high and gets 1.
  const Case sizes[] = {
      {0, 3, 256, 256}, {0, 0, 256, 32}, {0, 2, 256, 128}, {0, 6, 32, 256}, {0, 4, 128, 256},
      {6, 0, 4, 1},     {8, 6, 1, 1},    {3, 5, 8, 32},
      // impossible descriptions still give a size of at least 1, without shifting past 31
      {9, 3, 1, 1},     {40, 3, 1, 1},   {0, 40, 1, 256}, {0, 0xFFFFFFFFu, 1, 256},
  };
  for (const Case& c : sizes) {
    uint32_t w = 0, h = 0;
    glide_level_size(c.lod, c.aspect, w, h);
    EXPECT_EQ(w, c.width) << "lod " << c.lod << " aspect " << c.aspect;
    EXPECT_EQ(h, c.height) << "lod " << c.lod << " aspect " << c.aspect;
  }

  EXPECT_EQ(glide_texture_bytes(8, 0, 3, 10), 174768u);  // 87,381 texels of 2 bytes, rounded up
  // 8192 + 2048 + 512 + 128 + 32 + 8 + 4 + 2 + 1 = 10,927 texels of one byte, rounded up to a
  // multiple of 8. From 8 x 1 on the height stays 1 while the width still halves.
  EXPECT_EQ(glide_texture_bytes(8, 0, 0, 5), 10928u);
  EXPECT_EQ(glide_texture_bytes(8, 8, 3, 0), 8u);        // one byte rounds up to 8
  EXPECT_EQ(glide_texture_bytes(0, 8, 3, 10), 0u);       // smallest level above the largest
  // Descriptions no board accepts need nothing (and don't loop for ever).
  EXPECT_EQ(glide_texture_bytes(0xFFFFFFFFu, 0, 3, 10), 0u);
  EXPECT_EQ(glide_texture_bytes(9, 8, 3, 10), 0u);
  EXPECT_EQ(glide_texture_bytes(8, 0, 7, 10), 0u);
}

TEST_F(GlideBatchTest, ConvertsEveryFormatToArgb) {
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xAB000000u | i * 0x010101u;  // top byte ignored
  palette[3] = 0x00123456;
  struct Case {
    uint32_t format, texel, argb;
  };
  // Narrow channels are stretched to 0 to 255 and rounded down: 2 of 7 gives 2 * 255 / 7 = 72
  // (0x48), where repeating the bits would give 0x49. Formats 13 and 14 take alpha from the high
  // byte, and the low byte is a grey or a palette index.
  const Case cases[] = {
      {0, 0x49, 0xFF484855},    {0, 0xFF, 0xFFFFFFFF},    {0, 0x00, 0xFF000000},
      {2, 0x80, 0x80000000},    {3, 0x7F, 0xFF7F7F7F},    {4, 0xA5, 0xAA555555},
      {5, 0x03, 0xFF123456},    {8, 0x7F49, 0x7F484855},  {10, 0xF800, 0xFFFF0000},
      {10, 0x07E0, 0xFF00FF00}, {10, 0x0841, 0xFF080808}, {11, 0x7FFF, 0x00FFFFFF},
      {11, 0x8000, 0xFF000000}, {11, 0x8421, 0xFF080808}, {12, 0x1234, 0x11223344},
      {13, 0x80C0, 0x80C0C0C0}, {14, 0x4003, 0x40123456},
      // formats without a conversion: opaque magenta
      {1, 0x12, 0xFFFF00FF},    {6, 0x12, 0xFFFF00FF},    {7, 0x12, 0xFFFF00FF},
      {9, 0x1234, 0xFFFF00FF},  {15, 0x1234, 0xFFFF00FF}, {200, 0x1234, 0xFFFF00FF},
  };
  // Formats below 8 have one byte per texel, the others two with the low byte first.
  for (const Case& c : cases) {
    // A 2 x 1 texture: the texel, then a neighbour that shows how many bytes were read.
    if (c.format < 8) plant_bytes(kTexels, {uint8_t(c.texel), 0x00});
    else plant_bytes(kTexels, {uint8_t(c.texel), uint8_t(c.texel >> 8), 0x00, 0x00});
    auto texture = convert(7, 7, 0, c.format);  // lod 7 at 8:1 is 2 x 1
    ASSERT_TRUE(texture) << "format " << c.format;
    ASSERT_EQ(texture->levels.size(), 1u);
    EXPECT_EQ(texture->levels[0].texels[0], c.argb) << "format " << c.format << " texel " << std::hex << c.texel;
  }
}

TEST_F(GlideBatchTest, ReadsTheLevelsOneAfterAnotherLargestFirst) {
  // 4 x 2, 2 x 1 and 1 x 1 intensity levels (lod 6 to 8 at 2:1), then two
  // 2-byte levels of a 1:2 texture.
  plant_bytes(kTexels, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  auto texture = convert(8, 6, 2, 3);
  ASSERT_TRUE(texture);
  ASSERT_EQ(texture->levels.size(), 3u);
  const uint32_t expected_sizes[3][2] = {{4, 2}, {2, 1}, {1, 1}};
  // Runs on through the three levels without a reset: the bytes 1 to 11 lie without gaps, 8 + 2 +
  // 1 of them, and padding between levels would break the sequence.
  uint32_t next = 1;
  for (size_t l = 0; l < 3; ++l) {
    const auto& level = texture->levels[l];
    EXPECT_EQ(level.width, expected_sizes[l][0]);
    EXPECT_EQ(level.height, expected_sizes[l][1]);
    ASSERT_EQ(level.texels.size(), size_t(level.width) * level.height);
    for (uint32_t texel : level.texels) EXPECT_EQ(texel, 0xFF000000u | next++ * 0x010101u);
  }
  // The longer side spans 1 and the shorter its fraction of that: 2 / 4 = 0.5 for this 4 x 2
  // texture.
  EXPECT_FLOAT_EQ(texture->aspect_s, 1.0f);
  EXPECT_FLOAT_EQ(texture->aspect_t, 0.5f);

  plant_bytes(kTexels, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00});  // 1 x 2, then 1 x 1, of 5-6-5
  texture = convert(8, 7, 4, 10);
  ASSERT_TRUE(texture);
  ASSERT_EQ(texture->levels.size(), 2u);
  EXPECT_EQ(texture->levels[0].texels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u}));
  EXPECT_EQ(texture->levels[1].texels, (std::vector<uint32_t>{0xFF0000FFu}));
  EXPECT_FLOAT_EQ(texture->aspect_s, 0.5f);
  EXPECT_FLOAT_EQ(texture->aspect_t, 1.0f);
}

TEST_F(GlideBatchTest, TexelsAtTheTopOfTheAddressSpaceContinueAtZero) {
  // A 4 x 1 texture of 2-byte texels starting 3 bytes below 4 GiB: the
  // second texel straddles the top and the last two come from address 0.
  plant_bytes(0xFFFFFFFDu, {0x00, 0xF8, 0xE0});
  // The second texel takes 0xE0 from the last address and 0x07 from address 0, which makes 0x07E0,
  // pure green.
  plant_bytes(0x00000000u, {0x07, 0x1F, 0x00, 0xFF, 0xFF});
  auto texture = convert(6, 6, 0, 10, 0xFFFFFFFDu);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->levels[0].width, 4u);
  EXPECT_EQ(texture->levels[0].texels,
            (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));
}

TEST_F(GlideBatchTest, ImpossibleDescriptionsGiveNoTexture) {
  EXPECT_FALSE(convert(0, 8, 3, 10));            // smallest level larger than the largest
  EXPECT_FALSE(convert(9, 8, 3, 10));            // below 1 x 1
  EXPECT_FALSE(convert(0xFFFFFFFFu, 0, 3, 10));
  EXPECT_FALSE(convert(8, 8, 7, 10));            // aspect past 1:8
  EXPECT_FALSE(convert(8, 8, 0xFFFFFFFFu, 10));
  // Aspect 6 is the last one allowed, so the refusals above come from the descriptions and not
  // from the memory.
  EXPECT_TRUE(convert(8, 8, 6, 10));
}

TEST_F(GlideBatchTest, PalettisedTexturesKeepThePaletteOfTheirConversion) {
  plant_bytes(kTexels, {7});
  palette[7] = 0x00102030;
  // Conversion writes the palette's colours into the texels, so a changed palette shows just in a
  // texture converted afterwards.
  auto before = convert(8, 8, 3, 5);
  palette[7] = 0x00405060;
  auto after = convert(8, 8, 3, 5);
  EXPECT_EQ(before->levels[0].texels[0], 0xFF102030u);
  EXPECT_EQ(after->levels[0].texels[0], 0xFF405060u);
}

TEST_F(GlideBatchTest, VerticesLoseTheSnappingBias) {
  const uint32_t at = 0x00400000;
  // x is 320 plus the bias of 786432. Fields 2 and 6, here 0.25 and 0.5, have no place in the
  // vertex that is checked, so alpha comes from field 7 and oow from field 8.
  const float fields[15] = {786752.0f, 240.0f, 0.25f, 10, 20, 30, 0.5f, 40, 0.125f, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 15; ++i) plant_f32(at + 4 * i, fields[i]);
  const uint32_t nan_bits = 0x7FA12345u;  // tow is taken bit for bit
  // Byte 40 is field 10. It is compared as bits below because a NaN equals nothing, itself
  // included, and because passing it through arithmetic could change its bits.
  plant32(at + 40, nan_bits);
  BatchVertex v = read_glide_vertex(ctx, at);
  EXPECT_EQ(v.x, 320.0f);
  EXPECT_EQ(v.y, 240.0f);
  EXPECT_EQ(v.r, 10.0f);
  EXPECT_EQ(v.g, 20.0f);
  EXPECT_EQ(v.b, 30.0f);
  EXPECT_EQ(v.a, 40.0f);
  EXPECT_EQ(v.oow, 0.125f);
  EXPECT_EQ(v.sow, 3.0f);
  EXPECT_EQ(std::bit_cast<uint32_t>(v.tow), nan_bits);

  struct Case {
    float stored, read;
  };
  // The bias is taken off from half its size on: 393216 becomes 393216 - 786432 = -393216, while
  // 393215.97 stays. This way a biased coordinate slightly below 0 is recognised too: 786431.5
  // gives -0.5.
  const Case coordinates[] = {
      {320.0f, 320.0f}, {786432.0f, 0.0f}, {786431.5f, -0.5f}, {393216.0f, -393216.0f},
      {393215.97f, 393215.97f}, {-5.0f, -5.0f},
  };
  for (const Case& c : coordinates) {
    plant_f32(at, c.stored);
    plant_f32(at + 4, c.stored);
    v = read_glide_vertex(ctx, at);
    EXPECT_EQ(v.x, c.read) << c.stored;
    EXPECT_EQ(v.y, c.read) << c.stored;
  }
}

TEST(GlideQueue, TrianglesShareADrawStateWhileNothingChanges) {
  TriangleBatch batch;
  GlideRenderState state;
  auto texture = std::make_shared<GlideTexture>();
  texture->levels.push_back({1, 1, {0xFF112233u}});
  const BatchVertex v0{1, 2}, v1{3, 4}, v2{5, 6};

  queue_triangle(batch, state, texture, v0, v1, v2);
  // The same corners in reverse order: they share the state, and the queue must keep the order
  // given.
  queue_triangle(batch, state, texture, v2, v1, v0);
  ASSERT_EQ(batch.states.size(), 1u);

  GlideRenderState tinted = state;
  tinted.constant_color = 0x80FFFFFF;
  queue_triangle(batch, tinted, texture, v0, v1, v2);
  EXPECT_EQ(batch.states.size(), 2u);
  queue_triangle(batch, state, texture, v0, v1, v2);  // only the last state is reused
  EXPECT_EQ(batch.states.size(), 3u);

  // A download under the same key makes a new texture: later triangles take
  // it, the queued ones keep theirs.
  auto replacement = std::make_shared<GlideTexture>(*texture);
  replacement->levels[0].texels[0] = 0xFF445566u;
  // The render state equals the last one, but the texture is another object, and that alone starts
  // a new state.
  queue_triangle(batch, state, replacement, v0, v1, v2);
  queue_triangle(batch, state, nullptr, v0, v1, v2);
  queue_triangle(batch, state, nullptr, v0, v1, v2);
  ASSERT_EQ(batch.states.size(), 5u);
  EXPECT_EQ(batch.states[2].texture->levels[0].texels[0], 0xFF112233u);
  EXPECT_EQ(batch.states[3].texture->levels[0].texels[0], 0xFF445566u);
  EXPECT_EQ(batch.states[4].texture, nullptr);

  // One number per queued triangle: the first two share state 0, the last two share the state
  // without a texture.
  const uint32_t expected_states[] = {0, 0, 1, 2, 3, 4, 4};
  ASSERT_EQ(batch.triangles.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(batch.triangles[i].state, expected_states[i]) << i;
  EXPECT_EQ(batch.triangles[1].v[0].x, 5.0f);
  EXPECT_EQ(batch.states[1].state.constant_color, 0x80FFFFFFu);

  batch.clear();
  EXPECT_TRUE(batch.empty());
  EXPECT_TRUE(batch.states.empty());
  // Clearing must also let go of the textures the states held: just the test's own reference is
  // left.
  EXPECT_EQ(texture.use_count(), 1);
}

}  // namespace
