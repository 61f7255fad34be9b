#include "glide/glide_batch.h"

#include <algorithm>

#include "cpu/guest_context.h"

namespace recomp {

namespace {

constexpr uint32_t kLargestLod = 8;     // 1 x 1
constexpr uint32_t kLargestAspect = 6;  // 1:8
constexpr uint32_t kUnknownFormatTexel = 0xFFFF00FFu;

// A description the board could never have been given: levels beyond 1 x 1,
// an aspect past 1:8, or a chain whose smallest level is larger than its
// largest. Such a texture has no levels and needs no memory: taken as it
// stands, a level number near 2^32 would have the size sum and the
// conversion walk some four billion 1 x 1 levels and the byte count wrap.
bool impossible_texture(uint32_t small_lod, uint32_t large_lod, uint32_t aspect) {
  return small_lod > kLargestLod || large_lod > kLargestLod || small_lod < large_lod ||
         aspect > kLargestAspect;
}

uint32_t texel_bytes(uint32_t format) { return format < 8 ? 1 : 2; }

// An n-bit field widened to 8 bits, rounded down.
constexpr uint32_t widen(uint32_t field, uint32_t bits) { return field * 255 / ((1u << bits) - 1); }

constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

uint32_t convert_texel(uint32_t format, uint32_t x, const std::array<uint32_t, 256>& palette) {
  switch (format) {
    case 0:  // RGB_332
      return argb(255, widen(x >> 5 & 7, 3), widen(x >> 2 & 7, 3), widen(x & 3, 2));
    case 2:  // ALPHA_8
      return argb(x, 0, 0, 0);
    case 3:  // INTENSITY_8
      return argb(255, x, x, x);
    case 4: {  // ALPHA_INTENSITY_44
      const uint32_t i = widen(x & 15, 4);
      return argb(widen(x >> 4, 4), i, i, i);
    }
    case 5:  // P_8
      return 0xFF000000u | (palette[x & 255] & 0x00FFFFFFu);
    case 8:  // ARGB_8332
      return argb(x >> 8, widen(x >> 5 & 7, 3), widen(x >> 2 & 7, 3), widen(x & 3, 2));
    case 10:  // RGB_565
      return argb(255, widen(x >> 11, 5), widen(x >> 5 & 63, 6), widen(x & 31, 5));
    case 11:  // ARGB_1555
      return argb(x & 0x8000 ? 255 : 0, widen(x >> 10 & 31, 5), widen(x >> 5 & 31, 5), widen(x & 31, 5));
    case 12:  // ARGB_4444
      return argb(widen(x >> 12, 4), widen(x >> 8 & 15, 4), widen(x >> 4 & 15, 4), widen(x & 15, 4));
    case 13: {  // ALPHA_INTENSITY_88
      const uint32_t i = x & 255;
      return argb(x >> 8, i, i, i);
    }
    case 14:  // AP_88
      return (x >> 8) << 24 | (palette[x & 255] & 0x00FFFFFFu);
    default:  // the compressed and palette-less formats the board can't take from us
      return kUnknownFormatTexel;
  }
}

}  // namespace

void glide_level_size(uint32_t lod, uint32_t aspect, uint32_t& width, uint32_t& height) {
  // Shifts are kept below the width of the type: out-of-range values give
  // a side of 1 rather than an undefined shift.
  const uint32_t size = lod > kLargestLod ? 1 : std::max(256u >> lod, 1u);
  const uint32_t narrow = aspect > 3 ? aspect - 3 : 3 - aspect;
  const uint32_t small_side = narrow > 8 ? 1 : std::max(size >> narrow, 1u);
  if (aspect > 3) {
    width = small_side;
    height = size;
  } else {
    width = size;
    height = small_side;
  }
}

uint32_t glide_texture_bytes(uint32_t small_lod, uint32_t large_lod, uint32_t aspect, uint32_t format) {
  if (impossible_texture(small_lod, large_lod, aspect)) return 0;
  uint32_t total = 0;
  for (uint32_t lod = large_lod; lod <= small_lod; ++lod) {
    uint32_t w, h;
    glide_level_size(lod, aspect, w, h);
    total += w * h * texel_bytes(format);
  }
  return (total + 7) & ~7u;
}

BatchVertex read_glide_vertex(const GuestContext& ctx, uint32_t address) {
  // The engine adds 3 * 2^18 to screen coordinates so that the float's
  // fraction bits snap them; anything at 3 * 2^17 or beyond carries it.
  constexpr float kSnapBias = 786432.0f;
  constexpr float kSnapThreshold = 393216.0f;
  auto coordinate = [&](uint32_t at) {
    const float v = ctx.read_f32(address + at);
    return v >= kSnapThreshold ? v - kSnapBias : v;
  };
  BatchVertex v;
  v.x = coordinate(0);
  v.y = coordinate(4);
  v.r = ctx.read_f32(address + 12);
  v.g = ctx.read_f32(address + 16);
  v.b = ctx.read_f32(address + 20);
  v.a = ctx.read_f32(address + 28);
  v.oow = ctx.read_f32(address + 32);
  v.sow = ctx.read_f32(address + 36);
  v.tow = ctx.read_f32(address + 40);
  return v;
}

void queue_triangle(TriangleBatch& batch, const GlideRenderState& state,
                    const std::shared_ptr<const GlideTexture>& texture, const BatchVertex& v0,
                    const BatchVertex& v1, const BatchVertex& v2) {
  const bool same = !batch.states.empty() && batch.states.back().texture == texture &&
                    batch.states.back().state == state;
  if (!same) batch.states.push_back(DrawState{texture, state});
  batch.triangles.push_back(BatchTriangle{static_cast<uint32_t>(batch.states.size() - 1), {v0, v1, v2}});
}

std::shared_ptr<const GlideTexture> convert_texture(const GuestContext& ctx, const GlideTexInfo& info,
                                                    const std::array<uint32_t, 256>& palette) {
  if (impossible_texture(info.small_lod, info.large_lod, info.aspect)) return nullptr;

  auto texture = std::make_shared<GlideTexture>();
  const uint32_t bytes_per_texel = texel_bytes(info.format);
  std::vector<uint8_t> raw;
  uint32_t address = info.data;
  for (uint32_t lod = info.large_lod; lod <= info.small_lod; ++lod) {
    GlideTexture::Level level;
    glide_level_size(lod, info.aspect, level.width, level.height);
    const uint32_t count = level.width * level.height;
    // Read through the guest's own address arithmetic: a chain placed near
    // the top of the space continues at address 0.
    raw.resize(size_t{count} * bytes_per_texel);
    copy_from_guest(ctx, raw.data(), address, static_cast<uint32_t>(raw.size()));
    address += static_cast<uint32_t>(raw.size());
    level.texels.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t x = bytes_per_texel == 1 ? raw[i] : uint32_t(raw[2 * i]) | uint32_t(raw[2 * i + 1]) << 8;
      level.texels[i] = convert_texel(info.format, x, palette);
    }
    texture->levels.push_back(std::move(level));
  }
  const GlideTexture::Level& first = texture->levels.front();
  const float longer = static_cast<float>(std::max(first.width, first.height));
  texture->aspect_s = static_cast<float>(first.width) / longer;
  texture->aspect_t = static_cast<float>(first.height) / longer;
  return texture;
}

}  // namespace recomp
