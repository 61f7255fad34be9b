#include "glide/glide_gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "cpu/dispatch.h"

namespace recomp {

namespace {

// OpenGL values used only here.
constexpr gl::GLenum kDepthComponent = 0x1902;
constexpr gl::GLint kDepthComponent32f = 0x8CAC;
constexpr gl::GLenum kFloat = 0x1406;
constexpr gl::GLenum kArrayBuffer = 0x8892;
constexpr gl::GLenum kStreamDraw = 0x88E0;
constexpr gl::GLenum kReadFramebuffer = 0x8CA8;
constexpr gl::GLenum kDrawFramebuffer = 0x8CA9;
constexpr gl::GLenum kColorAttachment0 = 0x8CE0;
constexpr gl::GLenum kDepthAttachment = 0x8D00;
constexpr gl::GLenum kFramebufferComplete = 0x8CD5;
constexpr gl::GLbitfield kDepthBufferBit = 0x0100;
constexpr gl::GLenum kDither = 0x0BD0;
constexpr gl::GLenum kTextureLodBias = 0x8501;
constexpr gl::GLint kLinearMipmapLinear = 0x2703;
constexpr gl::GLint kNearestMipmapNearest = 0x2700;
constexpr gl::GLint kRepeat = 0x2901;
constexpr gl::GLenum kZero = 0;
constexpr gl::GLenum kSrcColor = 0x0300;
constexpr gl::GLenum kOneMinusSrcColor = 0x0301;
constexpr gl::GLenum kSrcAlpha = 0x0302;
constexpr gl::GLenum kDstColor = 0x0306;
constexpr gl::GLenum kOneMinusDstColor = 0x0307;
constexpr gl::GLenum kNever = 0x0200;
constexpr gl::GLenum kLess = 0x0201;
constexpr gl::GLenum kEqual = 0x0202;
constexpr gl::GLenum kLequal = 0x0203;
constexpr gl::GLenum kGreater = 0x0204;
constexpr gl::GLenum kNotequal = 0x0205;
constexpr gl::GLenum kGequal = 0x0206;
constexpr gl::GLenum kAlways = 0x0207;

constexpr uint32_t kScreenWidth = 640, kScreenHeight = 480;
constexpr uint32_t kFloatsPerVertex = 9;  // x, y, oow, r, g, b, a, sow, tow
constexpr gl::GLsizei kVertexStride = kFloatsPerVertex * sizeof(float);
constexpr uint64_t kLfbBytes = uint64_t{kScreenWidth} * kScreenHeight * 2;

// The render targets, in the order they are made.
enum Target : uint32_t { kColor0, kColor1, kBackground, kCursor, kReadBack, kTargetCount };

const char* const kGlideVertexShader = R"glsl(#version 330 core
in vec3 a_position;
in vec4 a_color;
in vec2 a_texture;
uniform vec2 u_texture_scale;
out vec4 v_color;
out vec2 v_texture;
out float v_oow;
void main() {
  gl_Position = vec4(a_position.x / 320.0 - 1.0, a_position.y / 240.0 - 1.0, 0.0, 1.0);
  v_color = a_color;
  v_texture = a_texture * u_texture_scale;
  v_oow = a_position.z;
}
)glsl";

const char* const kGlideFragmentShader = R"glsl(#version 330 core
uniform sampler2D u_texture;
uniform int u_textured;
uniform ivec4 u_color;  // function, factor, local, other
uniform ivec4 u_alpha;
uniform int u_color_invert;
uniform int u_alpha_invert;
uniform vec4 u_constant;  // 0..255
uniform int u_chroma;
uniform vec3 u_chroma_value;
uniform int u_alpha_test;
uniform float u_alpha_reference;
uniform int u_fog_mode;
uniform vec3 u_fog_color;
uniform float u_fog_table[64];
in vec4 v_color;
in vec2 v_texture;
in float v_oow;
out vec4 o_color;

bool passes(int test, float value, float reference) {
  switch (test) {
    case 0: return false;
    case 1: return value < reference;
    case 2: return value == reference;
    case 3: return value <= reference;
    case 4: return value > reference;
    case 5: return value != reference;
    case 6: return value >= reference;
  }
  return true;
}

// The combine factor, 0..255 per channel.
vec3 factor_of(int factor, vec3 local, float local_alpha, float other_alpha, float texture_alpha) {
  switch (factor) {
    case 0: return vec3(0.0);
    case 1: return local;
    case 2: return vec3(other_alpha);
    case 3: return vec3(local_alpha);
    case 4: return vec3(texture_alpha);
    case 9: return 255.0 - local;
    case 10: return vec3(255.0 - other_alpha);
    case 11: return vec3(255.0 - local_alpha);
    case 12: return vec3(255.0 - texture_alpha);
  }
  return vec3(255.0);
}

// The combine function; `f` is the factor in 0..1. The alpha unit is this
// with every channel its local alpha.
vec3 combine(int function, vec3 f, vec3 local, vec3 other, float local_alpha) {
  switch (function) {
    case 0: return vec3(0.0);
    case 1: return local;
    case 2: return vec3(local_alpha);
    case 3: return other * f;
    case 4: return local + other * f;
    case 5: return other * f + local_alpha;
    case 6: return (other - local) * f;
    case 7: return local + (other - local) * f;
    case 8: return (other - local) * f + local_alpha;
    case 9: return -local * f;
    case 16: return local - f * local;
    case 17: return local_alpha - f * local;
  }
  return local;
}

// Fog table entry i stands for w = 2^(3 + i/4) / (8 - i%4).
float fog_w(int i) { return exp2(float(3 + i / 4)) / float(8 - i % 4); }

float fog_from_table(float w) {
  int bits = floatBitsToInt(max(w, 1.0));
  int exponent = (bits >> 23) & 255;
  float mantissa = intBitsToFloat((bits & 0x7FFFFF) | 0x3F800000);
  int i = 4 * (exponent - 127) + int(mantissa >= 8.0 / 7.0) + int(mantissa >= 4.0 / 3.0) +
          int(mantissa >= 8.0 / 5.0);
  i = min(i, 62);
  float low = fog_w(i), high = fog_w(i + 1);
  float t = clamp((w - low) / (high - low), 0.0, 1.0);
  return u_fog_table[i] + (u_fog_table[i + 1] - u_fog_table[i]) * t;
}

void main() {
  float w = 1.0 / v_oow;
  vec4 texel = vec4(255.0);
  if (u_textured != 0) texel = texture(u_texture, v_texture * w) * 255.0;
  if (u_chroma != 0 && all(equal(floor(texel.rgb + 0.5), u_chroma_value))) discard;

  float a_local = u_alpha.z == 1 ? u_constant.a : v_color.a;
  float a_other = u_alpha.w == 1 ? texel.a : (u_alpha.w == 2 ? u_constant.a : v_color.a);
  vec3 a_factor = factor_of(u_alpha.y, vec3(a_local), a_local, a_other, texel.a) / 255.0;
  float alpha = clamp(combine(u_alpha.x, a_factor, vec3(a_local), vec3(a_other), a_local).x, 0.0, 255.0);
  if (u_alpha_invert != 0) alpha = 255.0 - alpha;
  if (!passes(u_alpha_test, alpha, u_alpha_reference)) discard;

  vec3 local = u_color.z == 1 ? u_constant.rgb : v_color.rgb;
  float local_alpha = u_color.z == 1 ? u_constant.a : v_color.a;
  vec4 other = u_color.w == 1 ? texel : (u_color.w == 2 ? u_constant : v_color);
  vec3 c_factor = factor_of(u_color.y, local, local_alpha, other.a, texel.a) / 255.0;
  vec3 color = clamp(combine(u_color.x, c_factor, local, other.rgb, local_alpha), 0.0, 255.0);
  if (u_color_invert != 0) color = 255.0 - color;

  int fog = u_fog_mode & 3;
  float amount = 0.0;
  if (fog == 1) amount = v_color.a / 255.0;
  else if (fog == 2) amount = fog_from_table(w) / 255.0;
  if (amount > 0.0) color += (u_fog_color - color) * amount;

  o_color = vec4(color, alpha) / 255.0;
  gl_FragDepth = clamp(v_oow, 0.0, 1.0);
}
)glsl";

struct GlRenderTarget {
  gl::GLuint framebuffer = 0;
  gl::GLuint texture = 0;
  int32_t width = 0, height = 0;
};

// Locations of the Glide program's uniforms.
struct GlideUniforms {
  gl::GLint texture_scale = -1, textured = -1;
  gl::GLint color = -1, color_invert = -1, alpha = -1, alpha_invert = -1, constant = -1;
  gl::GLint chroma = -1, chroma_value = -1, alpha_test = -1, alpha_reference = -1;
  gl::GLint fog_mode = -1, fog_color = -1, fog_table = -1;
};

struct GlideGlTextureEntry {
  std::shared_ptr<const GlideTexture> texture;
  gl::GLuint name = 0;  // 0: the texture can't be drawn (no levels, or too few texels)
};

// A run of consecutive triangles drawn with one state.
struct GlideRun {
  uint32_t state = 0;
  gl::GLint first = 0;
  gl::GLsizei count = 0;
};

}  // namespace

struct GlideGlBackend {
  std::shared_ptr<GlTable> gl;
  uint32_t scale = 1;
  int32_t width = 0, height = 0;

  gl::GLuint program = 0;
  GlideUniforms u;
  gl::GLuint vertex_array = 0, vertex_buffer = 0;
  gl::GLuint depth_texture = 0, picture_texture = 0;
  std::array<GlRenderTarget, kTargetCount> targets;
  GlPresenter presenter;

  std::unordered_map<const GlideTexture*, GlideGlTextureEntry> textures;

  // The state of the last run drawn (statistics only). The texture is kept
  // by identity, not by reference, so that it doesn't hold the texture.
  bool last_valid = false;
  const GlideTexture* last_texture = nullptr;
  GlideRenderState last_state;

  GlideGlStats stats;
  std::vector<float> vertices;  // reused from batch to batch
  std::vector<GlideRun> runs;

  // The last read-back of each colour target at 640 x 480, kept until
  // something draws into the target again: a read lock of an unchanged
  // target gives the same pixels without another copy from the card.
  std::array<std::vector<uint16_t>, 2> read_back;
  std::array<bool, 2> read_back_current{};
};

namespace {

// A frame buffer with one RGBA8 colour texture and, when given, a depth
// attachment; cleared once to opaque black.
GlResult<GlRenderTarget> gl_render_target(const GlTable& g, int32_t width, int32_t height, gl::GLint filter,
                                          gl::GLuint depth) {
  GlRenderTarget t;
  t.width = width;
  t.height = height;
  t.texture = gl_new_texture(g, filter);
  g.glTexImage2D(gl::kTexture2D, 0, gl::kRgba8, width, height, 0, gl::kRgba, gl::kUnsignedByte, nullptr);
  g.glGenFramebuffers(1, &t.framebuffer);
  g.glBindFramebuffer(gl::kFramebuffer, t.framebuffer);
  g.glFramebufferTexture2D(gl::kFramebuffer, kColorAttachment0, gl::kTexture2D, t.texture, 0);
  if (depth) g.glFramebufferTexture2D(gl::kFramebuffer, kDepthAttachment, gl::kTexture2D, depth, 0);
  const gl::GLenum status = g.glCheckFramebufferStatus(gl::kFramebuffer);
  if (status != kFramebufferComplete) {
    g.glBindFramebuffer(gl::kFramebuffer, 0);
    g.glDeleteFramebuffers(1, &t.framebuffer);
    g.glDeleteTextures(1, &t.texture);
    return "a " + std::to_string(width) + "x" + std::to_string(height) + " buffer can't be drawn to (status " +
           hex_short(status) + ")";
  }
  g.glViewport(0, 0, width, height);
  g.glDisable(gl::kScissorTest);
  g.glColorMask(1, 1, 1, 1);
  g.glClearColor(0, 0, 0, 1);
  gl::GLbitfield what = gl::kColorBufferBit;
  if (depth) {
    // Depth 1 is w 1 or nearer: nothing passes a "less" test until the
    // game clears, as on the processor, whose depth buffer starts at 0.
    g.glDepthMask(1);
    g.glClearDepth(1.0);
    what |= kDepthBufferBit;
  }
  g.glClear(what);
  return t;
}

gl::GLenum depth_function(uint32_t glide) {
  // The fragment depth is 1/w, so every comparison is reversed.
  static constexpr gl::GLenum kMap[] = {kNever, kGreater, kEqual, kGequal, kLess, kNotequal, kLequal};
  return glide < 7 ? kMap[glide] : kAlways;
}

gl::GLenum blend_source(uint32_t glide) {
  switch (glide) {
    case 0: return kZero;
    case 1: return kSrcAlpha;
    case 2: return kDstColor;
    case 5: return gl::kOneMinusSrcAlpha;
    case 6: return kOneMinusDstColor;
    case 7: return kZero;
    default: return gl::kOne;  // 3, 4, 8..15 and above: destination alpha is 1
  }
}

gl::GLenum blend_destination(uint32_t glide) {
  switch (glide) {
    case 0: return kZero;
    case 1: return kSrcAlpha;
    case 2: return kSrcColor;
    case 5: return gl::kOneMinusSrcAlpha;
    case 6: return kOneMinusSrcColor;
    case 7: return kZero;
    case 15: return kSrcColor;  // the colour after fog
    default: return gl::kOne;
  }
}

// The colour target's frame buffer bound for drawing over the whole target,
// which makes its last read-back stale.
void bind_color_target(GlideGlBackend& b, uint32_t target) {
  b.read_back_current[target] = false;
  const GlTable& g = *b.gl;
  g.glBindFramebuffer(gl::kFramebuffer, b.targets[target].framebuffer);
  g.glViewport(0, 0, b.width, b.height);
}

// A colour copy between two frame buffers with nearest filtering.
void blit(const GlTable& g, gl::GLuint from, int32_t x0, int32_t y0, int32_t x1, int32_t y1, gl::GLuint to,
          int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
  g.glDisable(gl::kScissorTest);
  g.glColorMask(1, 1, 1, 1);
  g.glBindFramebuffer(kReadFramebuffer, from);
  g.glBindFramebuffer(kDrawFramebuffer, to);
  g.glBlitFramebuffer(x0, y0, x1, y1, dx0, dy0, dx1, dy1, gl::kColorBufferBit, static_cast<gl::GLenum>(gl::kNearest));
}

// The OpenGL texture of a Glide texture, made and uploaded on first use.
gl::GLuint texture_for(GlideGlBackend& b, const std::shared_ptr<const GlideTexture>& texture) {
  auto found = b.textures.find(texture.get());
  if (found != b.textures.end()) return found->second.name;
  const GlTable& g = *b.gl;
  GlideGlTextureEntry entry{texture, 0};
  // A texture with no level, an empty one or one with fewer texels than its
  // size gets no OpenGL texture and is drawn untextured: uploading it would
  // read past its texels.
  bool usable = !texture->levels.empty();
  for (const GlideTexture::Level& level : texture->levels)
    usable = usable && level.width > 0 && level.height > 0 &&
             level.texels.size() >= size_t{level.width} * level.height;
  if (usable) {
    entry.name = gl_new_texture(g, gl::kLinear);
    for (size_t k = 0; k < texture->levels.size(); ++k) {
      const GlideTexture::Level& level = texture->levels[k];
      // 0xAARRGGBB as it lies in memory is B, G, R, A.
      g.glTexImage2D(gl::kTexture2D, static_cast<gl::GLint>(k), gl::kRgba8, static_cast<gl::GLsizei>(level.width),
                     static_cast<gl::GLsizei>(level.height), 0, gl::kBgra, gl::kUnsignedByte, level.texels.data());
      b.stats.bytes_uploaded += uint64_t{level.width} * level.height * 4;
    }
    g.glTexParameteri(gl::kTexture2D, gl::kTextureMaxLevel, static_cast<gl::GLint>(texture->levels.size() - 1));
    g.glTexParameterf(gl::kTexture2D, kTextureLodBias, -0.5f);
    ++b.stats.textures_uploaded;
  }
  return b.textures.emplace(texture.get(), std::move(entry)).first->second.name;
}

int32_t clamp_to(int64_t value, int32_t high) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, high)); }

void set_run_state(GlideGlBackend& b, const DrawState& draw) {
  const GlTable& g = *b.gl;
  const GlideRenderState& s = draw.state;
  const gl::GLuint texture = draw.texture ? texture_for(b, draw.texture) : 0;

  const int64_t scale = b.scale;
  const int64_t x0 = std::max<int64_t>(s.clip_min_x, 0), y0 = std::max<int64_t>(s.clip_min_y, 0);
  // Held within the target: a clip minimum the game left far past the screen
  // would otherwise wrap the scissor's 32-bit values once scaled; past the
  // target's edge the scissor draws nothing either way.
  g.glEnable(gl::kScissorTest);
  g.glScissor(clamp_to(x0 * scale, b.width), clamp_to(y0 * scale, b.height),
              clamp_to(std::max<int64_t>(int64_t{s.clip_max_x} - x0, 0) * scale, b.width),
              clamp_to(std::max<int64_t>(int64_t{s.clip_max_y} - y0, 0) * scale, b.height));

  const gl::GLboolean color = s.color_mask ? 1 : 0;
  g.glColorMask(color, color, color, color);

  if (s.depth_mode != 0) {
    g.glEnable(gl::kDepthTest);
    g.glDepthFunc(depth_function(s.depth_function));
  } else if (s.depth_mask) {
    g.glEnable(gl::kDepthTest);  // depth is written only while the test is on
    g.glDepthFunc(kAlways);
  } else {
    g.glDisable(gl::kDepthTest);
  }
  g.glDepthMask(s.depth_mask ? 1 : 0);

  if (s.blend_source == 4 && s.blend_destination == 0) {
    g.glDisable(gl::kBlend);
  } else {
    g.glEnable(gl::kBlend);
    g.glBlendFunc(blend_source(s.blend_source), blend_destination(s.blend_destination));
  }

  const GlideUniforms& u = b.u;
  const GlideCombine& cc = s.color_combine;
  const GlideCombine& ac = s.alpha_combine;
  // The game's words as they are: the uniforms take the same 32 bits, signed.
  const auto i = [](uint32_t v) { return static_cast<gl::GLint>(v); };
  g.glUniform4i(u.color, i(cc.function), i(cc.factor), i(cc.local), i(cc.other));
  g.glUniform1i(u.color_invert, cc.invert ? 1 : 0);
  g.glUniform4i(u.alpha, i(ac.function), i(ac.factor), i(ac.local), i(ac.other));
  g.glUniform1i(u.alpha_invert, ac.invert ? 1 : 0);
  const auto channel = [](uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFF); };
  g.glUniform4f(u.constant, channel(s.constant_color, 16), channel(s.constant_color, 8), channel(s.constant_color, 0),
                channel(s.constant_color, 24));
  g.glUniform1i(u.chroma, s.chroma_key_on ? 1 : 0);
  g.glUniform3f(u.chroma_value, channel(s.chroma_key_value, 16), channel(s.chroma_key_value, 8),
                channel(s.chroma_key_value, 0));
  g.glUniform1i(u.alpha_test, i(s.alpha_test_function));
  g.glUniform1f(u.alpha_reference, s.alpha_reference);
  g.glUniform1i(u.fog_mode, i(s.fog_mode));
  g.glUniform3f(u.fog_color, channel(s.fog_color, 16), channel(s.fog_color, 8), channel(s.fog_color, 0));
  if ((s.fog_mode & 3) == 2) {
    std::array<float, 64> table;
    for (size_t k = 0; k < table.size(); ++k) table[k] = s.fog_table[k];
    g.glUniform1fv(u.fog_table, 64, table.data());
  }
  g.glUniform1i(u.textured, texture ? 1 : 0);

  if (texture) {
    g.glBindTexture(gl::kTexture2D, texture);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureMagFilter, s.bilinear ? gl::kLinear : gl::kNearest);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureMinFilter, s.bilinear ? kLinearMipmapLinear : kNearestMipmapNearest);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureWrapS, s.clamp_s ? gl::kClampToEdge : kRepeat);
    g.glTexParameteri(gl::kTexture2D, gl::kTextureWrapT, s.clamp_t ? gl::kClampToEdge : kRepeat);
    // Glide's 0..256 across the longer side becomes 0..1.
    g.glUniform2f(u.texture_scale, 1.0f / (256.0f * draw.texture->aspect_s), 1.0f / (256.0f * draw.texture->aspect_t));
  } else {
    g.glBindTexture(gl::kTexture2D, 0);
    g.glUniform2f(u.texture_scale, 1.0f / 256.0f, 1.0f / 256.0f);
  }
}

void count_run_state(GlideGlBackend& b, const DrawState& draw) {
  ++b.stats.runs;
  if (b.last_valid && b.last_texture == draw.texture.get() && b.last_state == draw.state) ++b.stats.repeated_states;
  b.last_valid = true;
  b.last_texture = draw.texture.get();
  b.last_state = draw.state;
}

}  // namespace

void glide_gl_destroy(GlideGlBackend* backend) {
  if (!backend) return;
  GlideGlBackend& b = *backend;
  // Every object of the back end goes with it: the game can open the Glide
  // screen again, and every opening would otherwise leave its five targets
  // and its textures (some 45 MB at scale 3, four times that at scale 6) in
  // the card's memory for the rest of the run.
  if (b.gl) {
    const GlTable& g = *b.gl;
    for (auto& [key, entry] : b.textures)
      if (entry.name) g.glDeleteTextures(1, &entry.name);
    for (GlRenderTarget& t : b.targets) {
      if (t.framebuffer) g.glDeleteFramebuffers(1, &t.framebuffer);
      if (t.texture) g.glDeleteTextures(1, &t.texture);
    }
    if (b.depth_texture) g.glDeleteTextures(1, &b.depth_texture);
    if (b.picture_texture) g.glDeleteTextures(1, &b.picture_texture);
    if (b.vertex_buffer) g.glDeleteBuffers(1, &b.vertex_buffer);
    if (b.vertex_array) g.glDeleteVertexArrays(1, &b.vertex_array);
    if (b.presenter.vertex_array) g.glDeleteVertexArrays(1, &b.presenter.vertex_array);
    // Programs go with the shaders flagged for deletion when they were linked.
    if (b.program) g.glDeleteProgram(b.program);
    if (b.presenter.program) g.glDeleteProgram(b.presenter.program);
  }
  delete backend;
}

namespace {

// Flags the program's shaders for deletion: they go when the program does.
void release_shaders(const GlTable& g, gl::GLuint program) {
  gl::GLuint shaders[4] = {};
  gl::GLsizei count = 0;
  g.glGetAttachedShaders(program, 4, &count, shaders);
  // The count is the driver's answer: a wrong one must not index past the four.
  for (gl::GLsizei k = 0; k < std::clamp<gl::GLsizei>(count, 0, 4); ++k) g.glDeleteShader(shaders[k]);
}

}  // namespace

GlResult<GlideGlBackendPtr> glide_gl_new(std::shared_ptr<GlTable> gl_table, uint32_t scale) {
  GlideGlBackendPtr backend(new GlideGlBackend);
  GlideGlBackend& b = *backend;
  b.gl = std::move(gl_table);
  const GlTable& g = *b.gl;
  // Held to the scales the settings offer: 0 would make empty targets and a
  // large value would overflow the 32-bit target sizes.
  b.scale = std::clamp<uint32_t>(scale, 1, 6);
  b.width = static_cast<int32_t>(kScreenWidth * b.scale);
  b.height = static_cast<int32_t>(kScreenHeight * b.scale);
  // An error left over from earlier work isn't ours to report.
  for (int k = 0; k < 16 && g.glGetError() != 0; ++k) {
  }

  GlResult<gl::GLuint> program =
      gl_link_program(g, kGlideVertexShader, kGlideFragmentShader, {"a_position", "a_color", "a_texture"});
  if (auto* error = std::get_if<std::string>(&program)) return *error;
  b.program = std::get<gl::GLuint>(program);
  release_shaders(g, b.program);
  const auto at = [&](const char* name) { return g.glGetUniformLocation(b.program, name); };
  GlideUniforms& u = b.u;
  u.texture_scale = at("u_texture_scale");
  u.textured = at("u_textured");
  u.color = at("u_color");
  u.alpha = at("u_alpha");
  u.color_invert = at("u_color_invert");
  u.alpha_invert = at("u_alpha_invert");
  u.constant = at("u_constant");
  u.chroma = at("u_chroma");
  u.chroma_value = at("u_chroma_value");
  u.alpha_test = at("u_alpha_test");
  u.alpha_reference = at("u_alpha_reference");
  u.fog_mode = at("u_fog_mode");
  u.fog_color = at("u_fog_color");
  u.fog_table = at("u_fog_table");

  b.depth_texture = gl_new_texture(g, gl::kNearest);
  g.glTexImage2D(gl::kTexture2D, 0, kDepthComponent32f, b.width, b.height, 0, kDepthComponent, kFloat, nullptr);
  b.picture_texture = gl_new_texture(g, gl::kNearest);
  g.glTexImage2D(gl::kTexture2D, 0, gl::kRgb8, kScreenWidth, kScreenHeight, 0, gl::kRgb, gl::kUnsignedShort565,
                 nullptr);
  g.glPixelStorei(gl::kPackAlignment, 1);
  g.glPixelStorei(gl::kUnpackAlignment, 1);

  g.glGenVertexArrays(1, &b.vertex_array);
  g.glGenBuffers(1, &b.vertex_buffer);
  g.glBindVertexArray(b.vertex_array);
  g.glBindBuffer(kArrayBuffer, b.vertex_buffer);
  const auto attribute = [&](gl::GLuint index, gl::GLint size, uintptr_t offset) {
    g.glEnableVertexAttribArray(index);
    g.glVertexAttribPointer(index, size, kFloat, 0, kVertexStride, reinterpret_cast<const void*>(offset));
  };
  attribute(0, 3, 0);
  attribute(1, 4, 12);
  attribute(2, 2, 28);
  g.glUseProgram(b.program);
  g.glUniform1i(at("u_texture"), 0);

  struct Plan {
    int32_t width, height;
    gl::GLint filter;
    bool depth;
  };
  const int32_t s = static_cast<int32_t>(b.scale);
  const Plan plans[kTargetCount] = {{b.width, b.height, gl::kLinear, true},
                                    {b.width, b.height, gl::kLinear, true},
                                    {b.width, b.height, gl::kNearest, false},
                                    {48 * s, 64 * s, gl::kNearest, false},
                                    {int32_t{kScreenWidth}, int32_t{kScreenHeight}, gl::kNearest, false}};
  for (uint32_t k = 0; k < kTargetCount; ++k) {
    const Plan& p = plans[k];
    GlResult<GlRenderTarget> target = gl_render_target(g, p.width, p.height, p.filter, p.depth ? b.depth_texture : 0);
    if (auto* error = std::get_if<std::string>(&target)) return *error;
    b.targets[k] = std::get<GlRenderTarget>(target);
  }
  // Dithering would make the same picture differ from the processor's.
  g.glDisable(kDither);

  GlResult<GlPresenter> presenter = gl_presenter(g);
  if (auto* error = std::get_if<std::string>(&presenter)) return *error;
  b.presenter = std::get<GlPresenter>(presenter);
  release_shaders(g, b.presenter.program);

  if (const gl::GLenum error = g.glGetError()) return "OpenGL error " + hex_short(error) + " while setting up";
  return backend;
}

void glide_gl_draw(GlideGlBackend& b, uint32_t target, TriangleBatch& batch) {
  // Only 0 and 1 are colour buffers: a larger index would draw into the
  // runtime's own background, cursor and read-back targets, or past them.
  // The batch is still emptied, as after any draw.
  if (target > kColor1) {
    batch.clear();
    return;
  }
  const GlTable& g = *b.gl;
  b.vertices.clear();
  b.runs.clear();
  for (const BatchTriangle& t : batch.triangles) {
    // A triangle whose state index lies past the batch's states has no
    // state to be drawn with; reading one would run past the list.
    if (t.state >= batch.states.size()) continue;
    const BatchVertex (&v)[3] = t.v;
    const double area = (double{v[1].x} - v[0].x) * (double{v[2].y} - v[0].y) -
                        (double{v[1].y} - v[0].y) * (double{v[2].x} - v[0].x);
    if (area == 0 || !std::isfinite(area)) continue;
    const uint32_t cull = batch.states[t.state].state.cull_mode;
    if ((cull == 1 && area < 0) || (cull == 2 && area > 0)) continue;
    const auto first = static_cast<gl::GLint>(b.vertices.size() / kFloatsPerVertex);
    for (const BatchVertex& p : v)
      b.vertices.insert(b.vertices.end(), {p.x, p.y, p.oow, p.r, p.g, p.b, p.a, p.sow, p.tow});
    if (!b.runs.empty() && b.runs.back().state == t.state)
      b.runs.back().count += 3;
    else
      b.runs.push_back(GlideRun{t.state, first, 3});
  }
  if (!b.runs.empty()) {
    bind_color_target(b, target);
    g.glUseProgram(b.program);
    g.glBindVertexArray(b.vertex_array);
    g.glBindBuffer(kArrayBuffer, b.vertex_buffer);
    const auto bytes = static_cast<gl::GLsizeiptr>(b.vertices.size() * sizeof(float));
    g.glBufferData(kArrayBuffer, bytes, b.vertices.data(), kStreamDraw);
    g.glActiveTexture(gl::kTexture0);
    b.stats.bytes_uploaded += static_cast<uint64_t>(bytes);
    b.stats.triangles += b.vertices.size() / (3 * kFloatsPerVertex);
    for (const GlideRun& run : b.runs) {
      const DrawState& draw = batch.states[run.state];
      count_run_state(b, draw);
      set_run_state(b, draw);
      g.glDrawArrays(gl::kTriangles, run.first, run.count);
    }
  }
  batch.clear();
}

void glide_gl_clear(GlideGlBackend& b, uint32_t target, bool clear_color, uint32_t color, bool clear_depth,
                    float depth) {
  // The game's buffer number: only 0 and 1 are colour buffers; a larger one
  // would reach the runtime's own background, cursor and read-back targets,
  // or past them all. The same holds below.
  if (target > kColor1) return;
  const GlTable& g = *b.gl;
  bind_color_target(b, target);
  b.last_valid = false;
  g.glDisable(gl::kScissorTest);
  gl::GLbitfield what = 0;
  if (clear_color) {
    g.glColorMask(1, 1, 1, 1);
    g.glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(color & 0xFF) / 255.0f, 1.0f);
    what |= gl::kColorBufferBit;
  }
  if (clear_depth) {
    g.glDepthMask(1);
    // OpenGL leaves the clamping of a NaN open; it clears to 0 like the Glide far depth.
    g.glClearDepth(std::isnan(depth) ? 0.0 : std::clamp<double>(depth, 0.0, 1.0));
    what |= kDepthBufferBit;
  }
  g.glClear(what);
}

void glide_gl_composite_lfb(GlideGlBackend& b, uint32_t target, const uint16_t* pixels) {
  // Not a colour buffer, or no picture: the upload would read from address 0.
  if (target > kColor1 || !pixels) return;
  const GlTable& g = *b.gl;
  bind_color_target(b, target);
  g.glBindTexture(gl::kTexture2D, b.picture_texture);
  g.glTexSubImage2D(gl::kTexture2D, 0, 0, 0, kScreenWidth, kScreenHeight, gl::kRgb, gl::kUnsignedShort565, pixels);
  b.stats.bytes_uploaded += kLfbBytes;
  g.glDisable(gl::kBlend);
  g.glDisable(gl::kDepthTest);
  g.glDisable(gl::kScissorTest);
  g.glColorMask(1, 1, 1, 1);
  g.glDepthMask(0);
  gl_draw_texture(g, b.presenter, b.picture_texture, false, true);
  b.last_valid = false;
}

void glide_gl_read_lfb(GlideGlBackend& b, uint32_t target, uint16_t* destination) {
  // Not a colour buffer, or nowhere to copy to: the copy would write to address 0.
  if (target > kColor1 || !destination) return;
  std::vector<uint16_t>& kept = b.read_back[target];
  if (!b.read_back_current[target]) {
    const GlTable& g = *b.gl;
    const GlRenderTarget& read_back = b.targets[kReadBack];
    blit(g, b.targets[target].framebuffer, 0, 0, b.width, b.height, read_back.framebuffer, 0, 0, read_back.width,
         read_back.height);
    g.glBindFramebuffer(gl::kFramebuffer, read_back.framebuffer);
    kept.resize(size_t{kScreenWidth} * kScreenHeight);
    g.glReadPixels(0, 0, read_back.width, read_back.height, gl::kRgb, gl::kUnsignedShort565, kept.data());
    ++b.stats.read_backs;
    b.read_back_current[target] = true;
  }
  std::copy(kept.begin(), kept.end(), destination);
}

std::optional<GlideGlCapture> glide_gl_capture(GlideGlBackend& b, uint32_t target) {
  if (target > kColor1) return std::nullopt;  // not a colour buffer
  const GlTable& g = *b.gl;
  GlideGlCapture capture;
  capture.width = static_cast<uint32_t>(b.width);
  capture.height = static_cast<uint32_t>(b.height);
  capture.pixels.resize(size_t{capture.width} * capture.height);
  g.glBindFramebuffer(gl::kFramebuffer, b.targets[target].framebuffer);
  g.glReadPixels(0, 0, b.width, b.height, gl::kBgra, gl::kUnsignedByte, capture.pixels.data());
  ++b.stats.read_backs;
  return capture;
}

void glide_gl_save_rect(GlideGlBackend& b, uint32_t target, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Not a colour buffer, or nothing to save: an empty rectangle copies
  // nothing, and a negative size would copy one mirrored.
  if (target > kColor1 || width <= 0 || height <= 0) return;
  blit(*b.gl, b.targets[target].framebuffer, x, y, x + width, y + height, b.targets[kCursor].framebuffer, 0, 0, width,
       height);
}

void glide_gl_save_background(GlideGlBackend& b, uint32_t target, const std::optional<GlideGlRect>& saved) {
  if (target > kColor1) return;  // not a colour buffer
  const GlTable& g = *b.gl;
  blit(g, b.targets[target].framebuffer, 0, 0, b.width, b.height, b.targets[kBackground].framebuffer, 0, 0, b.width,
       b.height);
  if (saved && saved->width > 0 && saved->height > 0)
    blit(g, b.targets[kCursor].framebuffer, 0, 0, saved->width, saved->height, b.targets[kBackground].framebuffer,
         saved->x, saved->y, saved->x + saved->width, saved->y + saved->height);
}

void glide_gl_restore_background(GlideGlBackend& b, uint32_t target) {
  if (target > kColor1) return;  // not a colour buffer
  b.read_back_current[target] = false;
  blit(*b.gl, b.targets[kBackground].framebuffer, 0, 0, b.width, b.height, b.targets[target].framebuffer, 0, 0,
       b.width, b.height);
}

gl::GLuint glide_gl_frame_texture(const GlideGlBackend& b, uint32_t target) {
  return target > kColor1 ? 0 : b.targets[target].texture;
}

void glide_gl_release_textures(GlideGlBackend& b) {
  const GlTable& g = *b.gl;
  for (auto it = b.textures.begin(); it != b.textures.end();) {
    if (it->second.texture.use_count() > 1) {
      ++it;
      continue;
    }
    if (it->second.name) g.glDeleteTextures(1, &it->second.name);
    if (b.last_texture == it->first) b.last_valid = false;
    it = b.textures.erase(it);
  }
}

GlideGlStats glide_gl_take_stats(GlideGlBackend& b) {
  GlideGlStats taken = b.stats;
  b.stats = {};
  return taken;
}

}  // namespace recomp
