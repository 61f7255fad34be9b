// Emulation of the Glide 2 interface: the Glide screen and its render state,
// the queries, the buffer swap and clear, and the drawing calls with the
// triangle batch. Textures are in glide_textures.cpp, the linear frame-buffer
// lock in glide_lfb.cpp.
#include "glide/glide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "cpu/routine.h"
#include "ddraw/frame_pacing.h"
#include "glide/glide_raster.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

namespace {

constexpr uint32_t kDefaultScale = 3;
constexpr uint32_t kGrVertexBytes = 60;
constexpr uint16_t kDepthFarthest = 0xFFFF;

double seconds_between(uint64_t from_ns, uint64_t to_ns) {
  return to_ns > from_ns ? static_cast<double>(to_ns - from_ns) / 1e9 : 0.0;
}

// ------------------------------------------------------------ the screen

// What presentation shows while the screen is open: the picture count, and
// the finished buffer (processor) or the finished target's texture (OpenGL).
void install_screen_hooks(HostState& host) {
  ScreenSource& screen = screen_source(host);
  HostState* h = &host;
  screen.glide_pictures = [h]() -> std::optional<uint64_t> {
    if (!h->glide) return std::nullopt;
    return h->glide->pictures;
  };
  screen.glide_picture = [h]() -> std::optional<ScreenPicture> {
    GlideState* s = h->glide.get();
    if (!s) return std::nullopt;
    ScreenPicture picture;
    picture.width = s->width;
    picture.height = s->height;
    if (s->gl) {
      picture.form = ScreenPicture::Form::texture;
      picture.texture = glide_gl_frame_texture(*s->gl, s->finished());
      picture.pixels = nullptr;
      picture.pitch = 0;
    } else {
      picture.form = ScreenPicture::Form::xrgb8888;
      picture.pixels = s->color[s->finished()].data();
      picture.pitch = s->width * 4;
    }
    return picture;
  };
}

uint32_t grSstWinOpen(GuestContext& ctx, uint32_t /*hwnd*/, uint32_t /*resolution*/, uint32_t /*refresh*/,
                      uint32_t /*color_format*/, uint32_t /*origin*/, uint32_t /*color_buffers*/,
                      uint32_t /*aux_buffers*/) {
  HostState& host = *ctx.host;
  std::shared_ptr<GlideState> earlier = std::move(host.glide);
  auto state = std::make_shared<GlideState>();
  state->scale = glide_scale_from_environment();
  state->width = state->scale * kGlideScreenWidth;
  state->height = state->scale * kGlideScreenHeight;

  // A screen opened again keeps the lock buffer (the guest heap gives
  // nothing back, so a new one at every opening would use up 600 KB of it
  // each time), the worker pool (its threads live until the process ends, so
  // a new pool would pile up threads) and the run's statistics. The earlier
  // screen's buffers, textures and OpenGL objects go before the new ones are
  // made, so two frames' worth of them are never held at once.
  if (earlier) {
    state->lock_buffer = earlier->lock_buffer;
    state->pool = earlier->pool;
    state->stats = earlier->stats;
    earlier.reset();
  }
  if (!state->lock_buffer) state->lock_buffer = guest_alloc(ctx, kLfbBytes);

  VideoState* video = host.video.get();
  if (video && video->kind == RendererKind::opengl) {
    GlResult<GlideGlBackendPtr> made = std::string("the window has no OpenGL functions");
    if (video->gl) made = glide_gl_new(video->gl, state->scale);
    if (auto* backend = std::get_if<GlideGlBackendPtr>(&made))
      state->gl = std::move(*backend);
    else
      std::fprintf(stderr, "Glide is drawn by the processor: %s\n", std::get<std::string>(made).c_str());
  }
  std::printf("Glide at %ux%u, drawn by the %s\n", state->width, state->height,
              state->gl ? "graphics card" : "processor");

  if (!state->gl) {
    const size_t pixels = size_t{state->width} * state->height;
    state->color[0].assign(pixels, 0);
    state->color[1].assign(pixels, 0);
    state->depth.assign(pixels, 0.0f);
    state->depth_unfilled.assign(state->height, 0);
  }
  if (!state->pool.shared) state->pool = pool_new(pool_size_from_environment());
  if (video && video->kind == RendererKind::sdl_renderer)
    replace_frame_texture(*video, static_cast<int32_t>(state->width), static_cast<int32_t>(state->height));

  state->last_swap_ns = sys::monotonic_ns();
  host.glide = std::move(state);
  install_screen_hooks(host);
  return 1;
}

uint32_t grSstQueryHardware(GuestContext& ctx, uint32_t config) {
  // One Voodoo board: 4 MB frame buffer (revision 2), one texture unit
  // (revision 1) with 4 MB, no SLI.
  static constexpr uint32_t kConfig[] = {1, 0, 4, 2, 1, 0, 1, 4};
  for (uint32_t i = 0; i < 8; ++i) ctx.write32(config + 4 * i, kConfig[i]);
  return 1;
}

uint32_t grSstQueryBoards(GuestContext& ctx, uint32_t boards) {
  ctx.write32(boards, 1);
  return 1;
}

uint32_t grBufferSwap(GuestContext& ctx, uint32_t /*swap_interval*/) {
  if (GlideState* s = glide_state(*ctx.host)) {
    glide_flush(*s);
    s->drawn ^= 1;
    if (s->drawn_3d) {
      s->background_live = false;
      s->background_saved = false;
    }
    if (s->gl) {
      glide_gl_release_textures(*s->gl);
      const GlideGlStats frame = glide_gl_take_stats(*s->gl);
      GlideGlStats& sum = s->stats.gl;
      sum.runs += frame.runs;
      sum.triangles += frame.triangles;
      sum.repeated_states += frame.repeated_states;
      sum.textures_uploaded += frame.textures_uploaded;
      sum.bytes_uploaded += frame.bytes_uploaded;
      sum.read_backs += frame.read_backs;
    }
    s->drawn_3d = false;
    s->back_prepared = false;
    ++s->swaps;
    ++s->pictures;
    const uint64_t now = sys::monotonic_ns();
    s->longest_frame = std::max(s->longest_frame, seconds_between(s->last_swap_ns, now));
    s->last_swap_ns = now;
  }
  wait_next_frame(ctx);
  present_frame(ctx);
  return 0;
}

// Fills a buffer of the frame's size with one value, in bands on the pool.
template <class T>
void fill_on_pool(WorkerPool& pool, std::vector<T>& buffer, T value) {
  constexpr uint32_t kBands = 64;
  const size_t band = (buffer.size() + kBands - 1) / kBands;
  pool_for_each(pool, kBands, [&](uint32_t b) {
    const size_t first = std::min(buffer.size(), size_t{b} * band);
    std::fill(buffer.begin() + first, buffer.begin() + std::min(buffer.size(), first + band), value);
  });
}

uint32_t grBufferClear(GuestContext& ctx, uint32_t color, uint32_t /*alpha*/, uint32_t depth_argument) {
  GlideState* s = glide_state(*ctx.host);
  if (!s) return 0;
  glide_flush(*s);
  const uint32_t rgb = color & 0xFFFFFF;
  const auto depth = static_cast<uint16_t>(depth_argument);
  const GlideRenderState& r = s->render;
  if (r.color_mask) s->drawn_3d = true;
  if (s->gl) {
    if (r.color_mask || r.depth_mask)
      glide_gl_clear(*s->gl, s->drawn, r.color_mask, rgb, r.depth_mask,
                     depth == kDepthFarthest ? 0.0f : 1.0f / static_cast<float>(depth));
    return 0;
  }
  // The depth rows are filled as drawing first reaches them.
  if (r.depth_mask) {
    s->depth_clear = depth == kDepthFarthest ? std::numeric_limits<float>::infinity() : static_cast<float>(depth);
    std::fill(s->depth_unfilled.begin(), s->depth_unfilled.end(), 1);
  }
  if (r.color_mask) {
    GlideTiles all;
    all.fill(1);
    glide_note_drawing(*s, s->drawn, all);
    fill_on_pool(s->pool, s->color[s->drawn], rgb);
  }
  return 0;
}

// ------------------------------------------------------------ render state

// Runs `set` on the render state of the open screen; nothing otherwise.
template <class F>
uint32_t set_state(GuestContext& ctx, F set) {
  if (GlideState* s = glide_state(*ctx.host)) set(s->render);
  return 0;
}

uint32_t grClipWindow(GuestContext& ctx, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y) {
  return set_state(ctx, [&](GlideRenderState& r) {
    r.clip_min_x = std::max(min_x, 0);
    r.clip_min_y = std::max(min_y, 0);
    r.clip_max_x = std::clamp(max_x, 0, static_cast<int32_t>(kGlideScreenWidth));
    r.clip_max_y = std::clamp(max_y, 0, static_cast<int32_t>(kGlideScreenHeight));
  });
}

uint32_t grAlphaBlendFunction(GuestContext& ctx, uint32_t rgb_source, uint32_t rgb_destination, uint32_t /*alpha_sf*/,
                              uint32_t /*alpha_df*/) {
  return set_state(ctx, [&](GlideRenderState& r) {
    r.blend_source = rgb_source;
    r.blend_destination = rgb_destination;
  });
}

GlideCombine combine(uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert) {
  GlideCombine c;
  c.function = function;
  c.factor = factor;
  c.local = local;
  c.other = other;
  c.invert = invert != 0;
  return c;
}

uint32_t grColorCombine(GuestContext& ctx, uint32_t function, uint32_t factor, uint32_t local, uint32_t other,
                        uint32_t invert) {
  return set_state(ctx, [&](GlideRenderState& r) { r.color_combine = combine(function, factor, local, other, invert); });
}

uint32_t grAlphaCombine(GuestContext& ctx, uint32_t function, uint32_t factor, uint32_t local, uint32_t other,
                        uint32_t invert) {
  return set_state(ctx, [&](GlideRenderState& r) { r.alpha_combine = combine(function, factor, local, other, invert); });
}

uint32_t grColorMask(GuestContext& ctx, uint32_t rgb, uint32_t /*alpha*/) {
  return set_state(ctx, [&](GlideRenderState& r) { r.color_mask = rgb != 0; });
}

uint32_t grTexFilterMode(GuestContext& ctx, uint32_t /*tmu*/, uint32_t minify, uint32_t magnify) {
  return set_state(ctx, [&](GlideRenderState& r) { r.bilinear = minify != 0 || magnify != 0; });
}

uint32_t grTexClampMode(GuestContext& ctx, uint32_t /*tmu*/, uint32_t s_mode, uint32_t t_mode) {
  return set_state(ctx, [&](GlideRenderState& r) {
    r.clamp_s = s_mode != 0;
    r.clamp_t = t_mode != 0;
  });
}

// The setters that store their one argument as it is.
template <uint32_t GlideRenderState::*Field>
uint32_t store_value(GuestContext& ctx, uint32_t value) {
  return set_state(ctx, [&](GlideRenderState& r) { r.*Field = value; });
}

// The setters that store whether their argument is not 0.
template <bool GlideRenderState::*Field>
uint32_t store_flag(GuestContext& ctx, uint32_t value) {
  return set_state(ctx, [&](GlideRenderState& r) { r.*Field = value != 0; });
}

uint32_t grAlphaTestReferenceValue(GuestContext& ctx, uint32_t value) {
  return set_state(ctx, [&](GlideRenderState& r) { r.alpha_reference = static_cast<float>(value & 0xFF); });
}

uint32_t grFogTable(GuestContext& ctx, uint32_t table) {
  return set_state(ctx, [&](GlideRenderState& r) { copy_from_guest(ctx, r.fog_table.data(), table, 64); });
}

// ------------------------------------------------------------ utility library

uint32_t guColorCombineFunction(GuestContext& ctx, uint32_t preset) {
  struct Preset {
    uint32_t function, factor, local, other;
  };
  static constexpr Preset kPresets[] = {
      {0, 0, 0, 0},  // zero
      {1, 0, 1, 0},  // constant colour
      {1, 0, 0, 0},  // iterated colour
      {3, 8, 0, 1},  // texture
      {3, 8, 0, 1},  // texture (the same)
      {3, 1, 1, 1},  // texture times constant colour
      {3, 1, 0, 1},  // texture times iterated colour
  };
  static constexpr Preset kOther = {3, 8, 0, 1};
  const Preset& p = preset < std::size(kPresets) ? kPresets[preset] : kOther;
  return set_state(ctx, [&](GlideRenderState& r) { r.color_combine = combine(p.function, p.factor, p.local, p.other, 0); });
}

// Entry i of the table gets how far its w lies from near toward far, 0..255.
// Far equal to near divides by zero: the infinities give 0 below near and
// 255 above it. A quotient that is no number (w at near itself then, or a
// near or far that is none) has no byte of its own, and converting it would
// be undefined, so it counts as 0.
uint32_t guFogGenerateLinear(GuestContext& ctx, uint32_t table, float near_w, float far_w) {
  for (uint32_t i = 0; i < 64; ++i) {
    const float w = glide_fog_w(i);
    float f = (w - near_w) / (far_w - near_w);
    if (!(f > 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    ctx.write8(table + i, static_cast<uint8_t>(f * 255.0f));
  }
  return 0;
}

// ------------------------------------------------------------ drawing

std::shared_ptr<const GlideTexture> current_texture(const GlideState& s) {
  if (!s.texture_active) return nullptr;
  auto it = s.textures.find(s.texture_key);
  return it == s.textures.end() ? nullptr : it->second;
}

void queue_fan(GlideState& s, const std::vector<BatchVertex>& v) {
  if (v.size() < 3) return;
  const std::shared_ptr<const GlideTexture> texture = current_texture(s);
  for (size_t k = 1; k + 1 < v.size(); ++k) queue_triangle(s.batch, s.render, texture, v[0], v[k], v[k + 1]);
}

uint32_t grDrawTriangle(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t c) {
  const BatchVertex v0 = read_glide_vertex(ctx, a);
  const BatchVertex v1 = read_glide_vertex(ctx, b);
  const BatchVertex v2 = read_glide_vertex(ctx, c);
  if (GlideState* s = glide_state(*ctx.host)) queue_triangle(s->batch, s->render, current_texture(*s), v0, v1, v2);
  return 0;
}

uint32_t grAADrawTriangle(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t /*ab_aa*/,
                          uint32_t /*bc_aa*/, uint32_t /*ca_aa*/) {
  return grDrawTriangle(ctx, a, b, c);
}

// The tiles a batch's triangles can reach: each one's bounding box cut to its
// clip window and the screen, as the rasteriser bounds it. Triangles with a
// coordinate that is no finite number are drawn nowhere.
GlideTiles batch_tiles(const TriangleBatch& batch) {
  GlideTiles tiles{};
  for (const BatchTriangle& t : batch.triangles) {
    // A triangle without its draw state has no clip window to be bounded by,
    // and the rasteriser draws it nowhere; its index would read past the
    // states.
    if (t.state >= batch.states.size()) continue;
    const BatchVertex (&v)[3] = t.v;
    if (!std::isfinite(v[0].x + v[1].x + v[2].x) || !std::isfinite(v[0].y + v[1].y + v[2].y)) continue;
    const GlideRenderState& st = batch.states[t.state].state;
    const double min_x = std::floor(std::min({v[0].x, v[1].x, v[2].x}));
    const double max_x = std::ceil(std::max({v[0].x, v[1].x, v[2].x}));
    const double min_y = std::floor(std::min({v[0].y, v[1].y, v[2].y}));
    const double max_y = std::ceil(std::max({v[0].y, v[1].y, v[2].y}));
    const double x0 = std::max({min_x, static_cast<double>(st.clip_min_x), 0.0});
    const double x1 = std::min({max_x, static_cast<double>(st.clip_max_x), double{kGlideScreenWidth}});
    const double y0 = std::max({min_y, static_cast<double>(st.clip_min_y), 0.0});
    const double y1 = std::min({max_y, static_cast<double>(st.clip_max_y), double{kGlideScreenHeight}});
    if (!(x0 < x1) || !(y0 < y1)) continue;
    const auto first_column = static_cast<uint32_t>(x0) / kGlideTileWidth;
    const auto last_column = (static_cast<uint32_t>(x1) - 1) / kGlideTileWidth;
    const auto last_row = (static_cast<uint32_t>(y1) - 1) / kGlideTileHeight;
    for (auto row = static_cast<uint32_t>(y0) / kGlideTileHeight; row <= last_row; ++row)
      std::fill(&tiles[row * kGlideTileColumns + first_column], &tiles[row * kGlideTileColumns + last_column] + 1, 1);
  }
  return tiles;
}

// A count the game passes as a negative number reads no vertices: taken as
// unsigned it would ask for two to four billion of them, more vertex records
// than the host could hold, where a negative count can only mean none.
uint32_t vertex_count(uint32_t n) { return static_cast<int32_t>(n) > 0 ? n : 0; }

uint32_t grDrawPolygon(GuestContext& ctx, uint32_t n, uint32_t indices, uint32_t vertices) {
  std::vector<BatchVertex> v(vertex_count(n));
  for (uint32_t k = 0; k < v.size(); ++k)
    v[k] = read_glide_vertex(ctx, vertices + kGrVertexBytes * ctx.read32(indices + 4 * k));
  if (GlideState* s = glide_state(*ctx.host)) queue_fan(*s, v);
  return 0;
}

uint32_t grDrawPolygonVertexList(GuestContext& ctx, uint32_t n, uint32_t vertices) {
  std::vector<BatchVertex> v(vertex_count(n));
  for (uint32_t k = 0; k < v.size(); ++k) v[k] = read_glide_vertex(ctx, vertices + kGrVertexBytes * k);
  if (GlideState* s = glide_state(*ctx.host)) queue_fan(*s, v);
  return 0;
}

// ------------------------------------------------------------ names

// Generic stub k answers 0 and removes k argument dwords.
template <size_t... K>
constexpr std::array<GuestFn, sizeof...(K)> make_generic_stubs(std::index_sequence<K...>) {
  return {constant_answer<K, 0>...};
}
constexpr auto kGenericStubs = make_generic_stubs(std::make_index_sequence<17>{});

// The argument bytes of a decorated name: the unsigned decimal after its
// last "@" (a leading "+" accepted).
std::optional<uint32_t> decorated_bytes(std::string_view name) {
  const size_t at = name.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  return parse_unsigned_32(name.substr(at + 1));
}

}  // namespace

GlideState* glide_state(HostState& host) { return host.glide.get(); }

uint32_t glide_scale_from_environment() {
  const std::optional<std::string> text = sys::get_env("RECOMP_SCALE");
  const std::optional<uint64_t> n = text ? parse_unsigned_decimal(*text) : std::nullopt;
  if (!n) return kDefaultScale;
  return static_cast<uint32_t>(std::clamp<uint64_t>(*n, 1, kGlideMaxScale));
}

void glide_flush(GlideState& s) {
  if (s.batch.empty()) return;
  s.drawn_3d = true;
  const uint64_t start = sys::monotonic_ns();
  if (s.gl) {
    glide_gl_draw(*s.gl, s.drawn, s.batch);
  } else {
    // The saved background of 2D-only frames is kept by tile, and a tile is
    // copied out of a buffer only before that buffer is drawn over there: the
    // batch's tiles are told first, so the background stays whole without a
    // copy of the whole frame at every swap.
    glide_note_drawing(s, s.drawn, batch_tiles(s.batch));
    GlideFrameTarget target;
    target.color = s.color[s.drawn].data();
    target.depth = s.depth.data();
    target.width = s.width;
    target.height = s.height;
    target.scale = s.scale;
    // The row flags are read one a row: flags that don't cover every row
    // (a state not set up by the screen's opening) would be read past their
    // end, so such a state draws on its depth buffer as it stands.
    target.depth_unfilled = s.depth_unfilled.size() == s.height ? s.depth_unfilled.data() : nullptr;
    target.depth_clear = s.depth_clear;
    glide_raster_jobs(s.batch, target, s.pool);
  }
  s.batch.clear();  // and with it the draw states' texture references
  s.stats.batch_seconds += seconds_between(start, sys::monotonic_ns());
}

float glide_depth_at(const GlideState& s, size_t i) {
  const size_t row = s.width ? i / s.width : 0;
  return row < s.depth_unfilled.size() && s.depth_unfilled[row] ? s.depth_clear : s.depth[i];
}

std::optional<GlideRunStats> glide_run_stats(const HostState& host) {
  if (!host.glide) return std::nullopt;
  return host.glide->stats;
}

std::optional<RgbPicture> glide_capture(HostState& host) {
  GlideState* s = glide_state(host);
  if (!s) return std::nullopt;
  const uint32_t* pixels = nullptr;
  uint32_t width = s->width, height = s->height;
  std::optional<GlideGlCapture> read;
  if (s->gl) {
    read = glide_gl_capture(*s->gl, s->finished());
    // A read-back shorter than its size says would be copied past its end.
    if (!read || read->pixels.size() < size_t{read->width} * read->height) return std::nullopt;
    pixels = read->pixels.data();
    width = read->width;
    height = read->height;
  } else {
    pixels = s->color[s->finished()].data();
  }
  RgbPicture picture;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.pixels.resize(size_t{width} * height * 3);
  uint8_t* out = picture.pixels.data();
  for (size_t i = 0, n = size_t{width} * height; i < n; ++i) {
    const uint32_t p = pixels[i];
    *out++ = static_cast<uint8_t>(p >> 16);
    *out++ = static_cast<uint8_t>(p >> 8);
    *out++ = static_cast<uint8_t>(p);
  }
  return picture;
}

GuestFn resolve_glide(std::string_view name) {
  static const ExportTable table = {
      {"_grSstWinOpen@28", emulated<Stdcall, grSstWinOpen>},
      {"_grSstQueryHardware@4", emulated<Stdcall, grSstQueryHardware>},
      {"_grSstQueryBoards@4", emulated<Stdcall, grSstQueryBoards>},
      {"_grSstScreenWidth@0", constant_answer<0, kGlideScreenWidth>},
      {"_grSstScreenHeight@0", constant_answer<0, kGlideScreenHeight>},
      {"_grBufferSwap@4", emulated<Stdcall, grBufferSwap>},
      {"_grBufferClear@12", emulated<Stdcall, grBufferClear>},
      {"_grClipWindow@16", emulated<Stdcall, grClipWindow>},
      {"_grAlphaBlendFunction@16", emulated<Stdcall, grAlphaBlendFunction>},
      {"_grColorCombine@20", emulated<Stdcall, grColorCombine>},
      {"_grAlphaCombine@20", emulated<Stdcall, grAlphaCombine>},
      {"_grColorMask@8", emulated<Stdcall, grColorMask>},
      {"_grTexFilterMode@12", emulated<Stdcall, grTexFilterMode>},
      {"_grTexClampMode@12", emulated<Stdcall, grTexClampMode>},
      {"_grConstantColorValue@4", emulated<Stdcall, store_value<&GlideRenderState::constant_color>>},
      {"_grCullMode@4", emulated<Stdcall, store_value<&GlideRenderState::cull_mode>>},
      {"_grDepthBufferMode@4", emulated<Stdcall, store_value<&GlideRenderState::depth_mode>>},
      {"_grDepthBufferFunction@4", emulated<Stdcall, store_value<&GlideRenderState::depth_function>>},
      {"_grAlphaTestFunction@4", emulated<Stdcall, store_value<&GlideRenderState::alpha_test_function>>},
      {"_grChromakeyValue@4", emulated<Stdcall, store_value<&GlideRenderState::chroma_key_value>>},
      {"_grFogMode@4", emulated<Stdcall, store_value<&GlideRenderState::fog_mode>>},
      {"_grFogColorValue@4", emulated<Stdcall, store_value<&GlideRenderState::fog_color>>},
      {"_grAlphaTestReferenceValue@4", emulated<Stdcall, grAlphaTestReferenceValue>},
      {"_grChromakeyMode@4", emulated<Stdcall, store_flag<&GlideRenderState::chroma_key_on>>},
      {"_grDepthMask@4", emulated<Stdcall, store_flag<&GlideRenderState::depth_mask>>},
      {"_grFogTable@4", emulated<Stdcall, grFogTable>},
      {"_guColorCombineFunction@4", emulated<Stdcall, guColorCombineFunction>},
      {"_guFogGenerateLinear@12", emulated<Stdcall, guFogGenerateLinear>},
      {"_grDrawTriangle@12", emulated<Stdcall, grDrawTriangle>},
      {"_grAADrawTriangle@24", emulated<Stdcall, grAADrawTriangle>},
      {"_grDrawPolygon@12", emulated<Stdcall, grDrawPolygon>},
      {"_grDrawPlanarPolygon@12", emulated<Stdcall, grDrawPolygon>},
      {"_grAADrawPolygon@12", emulated<Stdcall, grDrawPolygon>},
      {"_grDrawPolygonVertexList@8", emulated<Stdcall, grDrawPolygonVertexList>},
      {"_grDrawPlanarPolygonVertexList@8", emulated<Stdcall, grDrawPolygonVertexList>},
      {"_grAADrawPolygonVertexList@8", emulated<Stdcall, grDrawPolygonVertexList>},
  };
  if (GuestFn f = find_export(table, name)) return f;
  if (GuestFn f = resolve_glide_textures(name)) return f;
  if (GuestFn f = resolve_glide_lfb(name)) return f;
  const std::optional<uint32_t> bytes = decorated_bytes(name);
  if (bytes && *bytes % 4 == 0 && *bytes / 4 < kGenericStubs.size()) return kGenericStubs[*bytes / 4];
  return nullptr;
}

}  // namespace recomp
