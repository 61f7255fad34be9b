// What both Glide back ends draw from: textures converted once into chains
// of 32-bit mip levels, vertices read into one host form, and triangles
// queued with a snapshot of the render state they were drawn with, so the
// whole frame can be drawn in one pass when something needs it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace recomp {

struct GuestContext;

// One vertex as it is batched: screen position in 640 x 480 units, colour
// and alpha 0..255, 1/w, and s/w, t/w of texture unit 0.
struct BatchVertex {
  float x = 0, y = 0;
  float r = 0, g = 0, b = 0, a = 0;
  float oow = 0, sow = 0, tow = 0;
};

// One combine unit: function, factor, local, other, invert.
struct GlideCombine {
  uint32_t function = 1, factor = 0, local = 0, other = 0;
  bool invert = false;
  bool operator==(const GlideCombine&) const = default;
};

// The render state as the game set it, with its values when the screen
// opens. Every queued triangle carries a copy.
struct GlideRenderState {
  std::array<uint8_t, 64> fog_table{};
  int32_t clip_min_x = 0, clip_min_y = 0, clip_max_x = 640, clip_max_y = 480;  // max exclusive
  uint32_t blend_source = 4, blend_destination = 0;                             // ONE, ZERO
  uint32_t constant_color = 0xFFFFFFFFu;                                         // 0xAARRGGBB
  uint32_t cull_mode = 0;            // 0 none, 1 negative, 2 positive
  uint32_t depth_mode = 0;           // 0: no depth test
  uint32_t depth_function = 1;       // compare codes 0 never .. 7 always
  uint32_t alpha_test_function = 7;
  float alpha_reference = 0;         // 0..255
  uint32_t chroma_key_value = 0;     // low 24 bits compared
  uint32_t fog_mode = 0;             // low two bits used
  uint32_t fog_color = 0;            // 0x..RRGGBB
  GlideCombine color_combine;
  GlideCombine alpha_combine;
  bool clamp_s = false, clamp_t = false;
  bool depth_mask = false, color_mask = true;
  bool chroma_key_on = false;
  bool bilinear = true;
  bool operator==(const GlideRenderState&) const = default;
};

// A converted texture: levels largest first, texels 0xAARRGGBB row by row,
// and the aspect scale of the largest level (each side over the longer one).
struct GlideTexture {
  struct Level {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> texels;
  };
  std::vector<Level> levels;
  float aspect_s = 1, aspect_t = 1;
};

// The texture (or none) and render state a run of triangles is drawn with.
struct DrawState {
  std::shared_ptr<const GlideTexture> texture;
  GlideRenderState state;
};

struct BatchTriangle {
  uint32_t state = 0;  // index into TriangleBatch::states
  BatchVertex v[3];
};

struct TriangleBatch {
  std::vector<DrawState> states;
  std::vector<BatchTriangle> triangles;
  bool empty() const { return triangles.empty(); }
  // Empties both lists, dropping the texture references.
  void clear() {
    states.clear();
    triangles.clear();
  }
};

// The GrTexInfo fields a download is described by.
struct GlideTexInfo {
  uint32_t small_lod = 0, large_lod = 0, aspect = 0, format = 0;
  uint32_t data = 0;  // guest address of the first texel
};

// Level sizes after the Glide 2 rules (lod 0 is 256, 8 is 1; aspect 0..3
// wide, 4..6 tall).
void glide_level_size(uint32_t lod, uint32_t aspect, uint32_t& width, uint32_t& height);
// Bytes of texture memory the levels need, rounded up to a multiple of 8;
// 0 when small_lod < large_lod.
uint32_t glide_texture_bytes(uint32_t small_lod, uint32_t large_lod, uint32_t aspect, uint32_t format);

// Reads a 60-byte guest GrVertex, removing the engine's snapping bias.
BatchVertex read_glide_vertex(const GuestContext& ctx, uint32_t address);

// Appends a triangle, reusing the last draw state when texture and render
// state are unchanged.
void queue_triangle(TriangleBatch& batch, const GlideRenderState& state,
                    const std::shared_ptr<const GlideTexture>& texture, const BatchVertex& v0,
                    const BatchVertex& v1, const BatchVertex& v2);

// Converts every level of a downloaded texture with the palette in force
// (256 colours 0x00RRGGBB).
std::shared_ptr<const GlideTexture> convert_texture(const GuestContext& ctx, const GlideTexInfo& info,
                                                    const std::array<uint32_t, 256>& palette);

}  // namespace recomp
