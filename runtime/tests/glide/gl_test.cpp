// The OpenGL Glide renderer on a real OpenGL 3.3 context (Mesa under Xvfb
// on CI): the same batches drawn here and by the processor rasteriser must
// agree, and clears, the frame-buffer picture, read-backs, the saved
// background and cursor rectangle, texture release and the clean-up of
// every OpenGL object are checked. Skipped where there is no display or no
// OpenGL 3.3 core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "glide/glide_raster.h"
#include "glide/pool.h"
#include "glide/glide_gl.h"
#include "video/video.h"
#include "sys/platform.h"
#include "window_check.h"

namespace recomp {
namespace {

// Stands for the farthest depth: the processor's depth buffer is filled with it, which equals the
// 0.0f passed to glide_gl_clear, since that argument is 1/depth.
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- the window, opened once for the whole file ----

std::shared_ptr<VideoState>& shared_video() {
  // Handed out by reference so that open_failure can fill it in. It stays null until then and
  // holds the window open for the tests that follow.
  static std::shared_ptr<VideoState> video;
  return video;
}

// The first call opens the window and the outcome is kept, so later calls cost nothing and give
// the same pointer. Null means the window and its OpenGL table are ready for use.
const char* open_failure() {
  static const char* failure = [] () -> const char* {
    // Static because the returned pointer points into this string; an ordinary local would be gone
    // by the time a test prints the reason.
    static const std::optional<std::string> why =
        testkit::why_no_window([](const char* n) { return sys::get_env(n); });
    if (why) return why->c_str();
    // Both variables are set just before the window is opened and removed right after it. The
    // removal comes before the result is looked at, so it happens on failure too.
    sys::set_env("RECOMP_GLIDE", "gpu");
    sys::set_env("RECOMP_NO_VSYNC", "1");
    shared_video() = video_open("Glide OpenGL test", {});
    sys::unset_env("RECOMP_GLIDE");
    sys::unset_env("RECOMP_NO_VSYNC");
    // Checked before the next line, which dereferences the pointer.
    if (!shared_video()) return "no window could be opened (no SDL, or SDL's video couldn't start)";
    // The table must be there as well as the right renderer kind, because backend() and
    // spy_table() use shared_video()->gl without another check.
    if (shared_video()->kind != RendererKind::opengl || !shared_video()->gl) return "no OpenGL 3.3 core here";
    return nullptr;
  }();
  return failure;
}

// ---- a spy over the real table: live objects and selected calls ----

struct Spy {
  // The genuine entries, which each replaced entry calls through. The sets below hold the names
  // that were generated and whose deletion has not been asked for yet, so an empty set means
  // nothing leaked.
  GlTable real;
  std::set<gl::GLuint> textures, framebuffers, buffers, arrays, programs, shaders;
  // Notes in the order the calls were made. Tests empty it just before the step they look at, then
  // compare whole lists, so an extra or repeated call fails too.
  std::vector<std::string> calls;
  gl::GLenum forced_status = 0;  // answered by glCheckFramebufferStatus when not 0
  // draws counts glDrawArrays calls and uploads counts glBufferData calls. Texel uploads don't
  // show here; tests read those from the back end's own counters.
  int draws = 0, uploads = 0;
};
// Global because the replaced entries are lambdas without captures and need a fixed place to find
// their state. One spy can be in use at a time: making another one wipes these records.
Spy g_spy;

// Gives no leading zeros, so 1 becomes 0x1 and 0x4100 stays 0x4100; the expected strings in the
// tests rely on that. The longest result, 0x and eight digits, fits the buffer with its end mark.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}
void note(std::string s) { g_spy.calls.push_back(std::move(s)); }

// Builds a table that behaves like the real one but records what passes through it. It must be
// made before the back end under test, or the objects created during set-up are missing from the
// sets. The window has to be open already.
std::shared_ptr<GlTable> spy_table() {
  // Starting afresh drops the counts, notes and forced status left by an earlier test, so a status
  // to be forced has to be set after this function returns.
  g_spy = Spy{};
  g_spy.real = *shared_video()->gl;
  // Starts as a full copy, so every entry not replaced below goes straight to the driver.
  auto t = std::make_shared<GlTable>(g_spy.real);
  t->glGenTextures = [](gl::GLsizei n, gl::GLuint* names) {
    // The real call comes first because it is what fills in the names stored on the next line.
    g_spy.real.glGenTextures(n, names);
    g_spy.textures.insert(names, names + n);
  };
  t->glDeleteTextures = [](gl::GLsizei n, const gl::GLuint* names) {
    // Erasing a name that isn't in the set does nothing, so deleting name 0 or the same name twice
    // leaves the records right.
    for (gl::GLsizei i = 0; i < n; ++i) g_spy.textures.erase(names[i]);
    g_spy.real.glDeleteTextures(n, names);
  };
  t->glGenFramebuffers = [](gl::GLsizei n, gl::GLuint* names) {
    g_spy.real.glGenFramebuffers(n, names);
    g_spy.framebuffers.insert(names, names + n);
  };
  t->glDeleteFramebuffers = [](gl::GLsizei n, const gl::GLuint* names) {
    for (gl::GLsizei i = 0; i < n; ++i) g_spy.framebuffers.erase(names[i]);
    g_spy.real.glDeleteFramebuffers(n, names);
  };
  t->glGenBuffers = [](gl::GLsizei n, gl::GLuint* names) {
    g_spy.real.glGenBuffers(n, names);
    g_spy.buffers.insert(names, names + n);
  };
  t->glDeleteBuffers = [](gl::GLsizei n, const gl::GLuint* names) {
    for (gl::GLsizei i = 0; i < n; ++i) g_spy.buffers.erase(names[i]);
    g_spy.real.glDeleteBuffers(n, names);
  };
  t->glGenVertexArrays = [](gl::GLsizei n, gl::GLuint* names) {
    g_spy.real.glGenVertexArrays(n, names);
    g_spy.arrays.insert(names, names + n);
  };
  t->glDeleteVertexArrays = [](gl::GLsizei n, const gl::GLuint* names) {
    for (gl::GLsizei i = 0; i < n; ++i) g_spy.arrays.erase(names[i]);
    g_spy.real.glDeleteVertexArrays(n, names);
  };
  t->glCreateProgram = [] {
    const gl::GLuint p = g_spy.real.glCreateProgram();
    g_spy.programs.insert(p);
    return p;
  };
  // The set records that deletion was asked for. OpenGL itself may keep a program that is still
  // current until another one is made current.
  t->glDeleteProgram = [](gl::GLuint p) {
    g_spy.programs.erase(p);
    g_spy.real.glDeleteProgram(p);
  };
  t->glCreateShader = [](gl::GLenum kind) {
    const gl::GLuint s = g_spy.real.glCreateShader(kind);
    g_spy.shaders.insert(s);
    return s;
  };
  // As with programs, this tracks the request: a shader still attached to a program lives on in
  // the driver until it is detached or the program goes.
  t->glDeleteShader = [](gl::GLuint s) {
    g_spy.shaders.erase(s);
    g_spy.real.glDeleteShader(s);
  };
  t->glCheckFramebufferStatus = [](gl::GLenum target) {
    // The real check runs even when its answer is replaced, so the driver sees the same calls in
    // both cases.
    const gl::GLenum real = g_spy.real.glCheckFramebufferStatus(target);
    return g_spy.forced_status ? g_spy.forced_status : real;
  };
  t->glTexParameteri = [](gl::GLenum target, gl::GLenum name, gl::GLint value) {
    // The space after "tex" keeps these notes apart from the "texf" notes of the float call when
    // they are picked out by prefix. The name is written in hexadecimal and the value in decimal.
    note("tex " + hex(name) + " " + std::to_string(value));
    g_spy.real.glTexParameteri(target, name, value);
  };
  t->glTexParameterf = [](gl::GLenum target, gl::GLenum name, gl::GLfloat value) {
    char buf[64];
    // %g writes -0.5 as it stands, where std::to_string would give -0.500000.
    std::snprintf(buf, sizeof buf, "texf %s %g", hex(name).c_str(), value);
    note(buf);
    g_spy.real.glTexParameterf(target, name, value);
  };
  t->glScissor = [](gl::GLint x, gl::GLint y, gl::GLsizei w, gl::GLsizei h) {
    note("scissor " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
         std::to_string(h));
    g_spy.real.glScissor(x, y, w, h);
  };
  t->glUniform4i = [](gl::GLint at, gl::GLint a, gl::GLint b, gl::GLint c, gl::GLint d) {
    // The uniform's location is left out, so two calls can be told apart by their order and values
    // alone.
    note("uniform4i " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
         std::to_string(d));
    g_spy.real.glUniform4i(at, a, b, c, d);
  };
  t->glBlendFunc = [](gl::GLenum s, gl::GLenum d) {
    note("blend " + hex(s) + " " + hex(d));
    g_spy.real.glBlendFunc(s, d);
  };
  t->glDisable = [](gl::GLenum what) {
    // Switching off blending and the depth test is noted and other capabilities pass unrecorded.
    // glEnable isn't replaced, so switching on shows through the blend and depth function notes
    // instead.
    if (what == gl::kBlend) note("blend off");
    if (what == gl::kDepthTest) note("depth off");
    g_spy.real.glDisable(what);
  };
  t->glDepthFunc = [](gl::GLenum f) {
    note("depth " + hex(f));
    g_spy.real.glDepthFunc(f);
  };
  t->glClear = [](gl::GLbitfield what) {
    note("clear " + hex(what));
    g_spy.real.glClear(what);
  };
  t->glDrawArrays = [](gl::GLenum mode, gl::GLint first, gl::GLsizei count) {
    ++g_spy.draws;
    g_spy.real.glDrawArrays(mode, first, count);
  };
  t->glBufferData = [](gl::GLenum target, gl::GLsizeiptr size, const void* data, gl::GLenum usage) {
    ++g_spy.uploads;
    g_spy.real.glBufferData(target, size, data, usage);
  };
  return t;
}

// rfind with position 0 tests the start of the string alone, without searching the rest. The order
// of the calls is kept, and the prefix "depth" picks up both "depth off" and "depth 0x204".
std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : g_spy.calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// ---- batches ----

BatchVertex vertex(float x, float y, uint32_t argb = 0xFFFFFFFF, float w = 1, float s = 0, float t = 0) {
  // Splits 0xAARRGGBB into floats from 0 to 255, so the default colour is opaque white.
  BatchVertex v;
  v.x = x;
  v.y = y;
  v.r = static_cast<float>((argb >> 16) & 0xFF);
  v.g = static_cast<float>((argb >> 8) & 0xFF);
  v.b = static_cast<float>(argb & 0xFF);
  v.a = static_cast<float>(argb >> 24);
  // The vertex carries 1/w, s/w and t/w, which vary linearly across the screen where s and t
  // themselves don't. With w 2 and s 512 this stores 0.5 and 256. w must not be 0.
  v.oow = 1 / w;
  v.sow = s / w;
  v.tow = t / w;
  return v;
}

// Builds batches in the form the renderers take: a list of states, and triangles that name their
// state by index. add and quad return the builder so that calls can be chained.
struct Batch {
  TriangleBatch batch;
  Batch& add(const GlideRenderState& state, std::shared_ptr<const GlideTexture> texture, BatchVertex a, BatchVertex b,
             BatchVertex c) {
    // The emptiness test must come first because back() needs an element. Just the last state is
    // compared, so red, red, blue, red gives three states, and the final red gets index 2 instead
    // of going back to 0.
    if (batch.states.empty() || !(batch.states.back().state == state) || batch.states.back().texture != texture)
      batch.states.push_back(DrawState{std::move(texture), state});
    // Read after the possible push, so the index names the state just added or the one shared with
    // the triangle before.
    batch.triangles.push_back(BatchTriangle{static_cast<uint32_t>(batch.states.size() - 1), {a, b, c}});
    return *this;
  }
  // Two triangles over the rectangle, vertex colours and w per corner.
  Batch& quad(const GlideRenderState& state, std::shared_ptr<const GlideTexture> texture, BatchVertex top_left,
              BatchVertex top_right, BatchVertex bottom_left, BatchVertex bottom_right) {
    // Both triangles have the diagonal from top left to bottom right in common and wind the same
    // way. For a 10 by 10 square each has the signed area +100, so a cull mode keeps or drops the
    // whole quad.
    add(state, texture, top_left, top_right, bottom_right);
    return add(state, texture, top_left, bottom_right, bottom_left);
  }
};

std::shared_ptr<GlideTexture> make_texture(uint32_t width, uint32_t height, uint32_t levels,
                                           const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& texel) {
  auto t = std::make_shared<GlideTexture>();
  for (uint32_t k = 0; k < levels; ++k) {
    GlideTexture::Level level;
    // Each level halves the size but stops at 1: a 64 x 32 texture has 32 >> 6 = 0 rows at level
    // 6, which becomes 1.
    level.width = std::max(width >> k, 1u);
    level.height = std::max(height >> k, 1u);
    // Row by row from the top, so the texel at x, y has the index y * width + x and the level
    // holds exactly width * height texels.
    for (uint32_t y = 0; y < level.height; ++y)
      for (uint32_t x = 0; x < level.width; ++x) level.texels.push_back(texel(k, x, y));
    t->levels.push_back(std::move(level));
  }
  // The longer side gets the aspect 1 and the other its share: 64 x 32 gives 1 for s and 0.5 for
  // t. Coordinates run to 256 along the longer side, hence to 128 down this one.
  const float longer = static_cast<float>(std::max(width, height));
  t->aspect_s = static_cast<float>(width) / longer;
  t->aspect_t = static_cast<float>(height) / longer;
  return t;
}

// 64 x 64: red and green ramps, blue an 8-texel checker, alpha a ramp.
std::shared_ptr<GlideTexture> ramp_texture() {
  return make_texture(64, 64, 1, [](uint32_t, uint32_t x, uint32_t y) {
    // The lowest bit of the two square numbers xor-ed together flips at each 8-texel border: x 8,
    // y 0 gives 1 and the bright blue, x 8, y 8 gives 0 and the dark one.
    const uint32_t b = ((x / 8) ^ (y / 8)) & 1 ? 0xF0 : 0x10;
    // The largest index, 63, gives 252, so no ramp spills into the channel next to it.
    return (x * 4) << 24 | (x * 4) << 16 | (y * 4) << 8 | b;
  });
}

GlideRenderState textured_state(bool bilinear) {
  GlideRenderState s;
  // With these words the texel's colour comes out unchanged by the vertex colour, so a wrong pixel
  // points to sampling rather than shading.
  s.color_combine = GlideCombine{3, 8, 0, 1};  // SCALE_OTHER, ONE, ITERATED, TEXTURE
  s.bilinear = bilinear;
  return s;
}

// ---- the fixture ----

class GlideGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, so the bodies can use the window without
    // checking for it.
    if (const char* why = open_failure()) GTEST_SKIP() << why;
  }

  // Without a table the real one is used. Failure is recorded here, but that doesn't stop the
  // calling test, so each caller has to check the result for null before using it.
  GlideGlBackendPtr backend(uint32_t scale, std::shared_ptr<GlTable> table = nullptr) {
    GlResult<GlideGlBackendPtr> made = glide_gl_new(table ? table : shared_video()->gl, scale);
    if (auto* error = std::get_if<std::string>(&made)) {
      ADD_FAILURE() << "set-up failed: " << *error;
      return nullptr;
    }
    return std::move(std::get<GlideGlBackendPtr>(made));
  }

  // The batch drawn by the OpenGL renderer into target 0 cleared to
  // `clear` with the depth at infinity, as 0x00RRGGBB.
  static std::vector<uint32_t> on_gl(GlideGlBackend& b, TriangleBatch batch, uint32_t clear) {
    // The last argument is 1/depth, so 0.0f puts the cleared depth at infinity, matching the
    // processor's buffer.
    glide_gl_clear(b, 0, true, clear, true, 0.0f);
    // Drawing empties the batch it is given. The parameter is taken by value for that reason,
    // which leaves the caller's batch whole for the processor's turn.
    glide_gl_draw(b, 0, batch);
    std::optional<GlideGlCapture> c = glide_gl_capture(b, 0);
    // An empty result fails the caller's size comparison instead of passing as a black picture.
    if (!c) return {};
    // The capture has alpha in its top byte while the scenes' clear colours have 0 there, so it is
    // masked off before the two are compared.
    for (uint32_t& p : c->pixels) p &= 0xFFFFFF;
    return c->pixels;
  }

  // The same on the processor.
  static std::vector<uint32_t> on_processor(TriangleBatch batch, uint32_t scale, uint32_t clear) {
    // Made on the first call and kept for the later ones, so the scenes don't each start a pool.
    static WorkerPool pool = pool_new(1);
    // Scale multiplies both sides: 2 gives 1280 x 960. Vertices stay in 640 x 480 units whatever
    // the scale.
    const uint32_t w = 640 * scale, h = 480 * scale;
    std::vector<uint32_t> color(size_t{w} * h, clear);
    // Infinity is the same starting depth as in on_gl, so both renderers begin their depth tests
    // equal.
    std::vector<float> depth(size_t{w} * h, kInf);
    glide_raster_jobs(batch, GlideFrameTarget{color.data(), depth.data(), w, h, scale}, pool);
    return color;
  }
};

// ---- both back ends on the same batches ----

struct Scene {
  const char* name;
  // Written as 0x00RRGGBB with no alpha, because it is compared directly with the masked pixels to
  // count what was drawn.
  uint32_t clear;
  // A function rather than a batch, so each scale gets a newly built one.
  std::function<TriangleBatch()> build;
};

// One scene for each feature, so that a failure names the part that disagrees. The quads' corners
// have fractions such as .3 and not .5, which keeps their straight edges off the pixel centres,
// where the smallest rounding difference would flip a whole row or column.
std::vector<Scene> scenes() {
  std::vector<Scene> list;
  list.push_back({"flat constant colour", 0x202020, [] {
                    GlideRenderState s;
                    s.color_combine = GlideCombine{1, 0, 1, 0};  // LOCAL, ZERO, CONSTANT
                    s.constant_color = 0xFF3C8FD2;
                    Batch b;
                    b.add(s, nullptr, vertex(40.3f, 30.7f), vertex(600.2f, 60.1f), vertex(300.6f, 450.4f));
                    // The state was copied into the batch by add, so changing it here leaves the
                    // first triangle alone and starts a second state.
                    s.constant_color = 0xFFE0A010;
                    b.add(s, nullptr, vertex(20.1f, 400.2f), vertex(200.7f, 470.9f), vertex(90.4f, 250.3f));
                    return b.batch;
                  }});
  list.push_back({"Gouraud", 0x000000, [] {
                    Batch b;
                    // The two triangles meet along one edge with equal colours at both of its
                    // ends, so the shading runs across it without a step.
                    b.add(GlideRenderState{}, nullptr, vertex(10.2f, 10.6f, 0xFFFF0000), vertex(630.3f, 40.2f, 0xFF00FF00),
                          vertex(200.8f, 470.1f, 0xFF0000FF));
                    b.add(GlideRenderState{}, nullptr, vertex(630.3f, 40.2f, 0xFF00FF00),
                          vertex(620.7f, 460.2f, 0xFFFFFFFF), vertex(200.8f, 470.1f, 0xFF0000FF));
                    return b.batch;
                  }});
  for (bool bilinear : {false, true})
    list.push_back({bilinear ? "textured, bilinear, perspective" : "textured, point sampled, perspective", 0x000000,
                    [bilinear] {
                      GlideRenderState s = textured_state(bilinear);
                      s.clamp_t = true;  // s repeats twice across, t is clamped past its end
                      Batch b;
                      // w grows from 2 at the top to 6 at the bottom, so the stored s/w of the
                      // right side falls from 256 to about 85 and a plain linear s would show at
                      // once. t ends at 300 where the texture ends at 256, so the last 44 units
                      // are clamped.
                      b.quad(s, ramp_texture(), vertex(50.3f, 20.2f, 0xFFFFFFFF, 2, 0, 0),
                             vertex(590.6f, 20.2f, 0xFFFFFFFF, 2, 512, 0),
                             vertex(50.3f, 460.4f, 0xFFFFFFFF, 6, 0, 300),
                             vertex(590.6f, 460.4f, 0xFFFFFFFF, 6, 512, 300));
                      return b.batch;
                    }});
  list.push_back({"textured, modulated by the vertex colour", 0x000000, [] {
                    GlideRenderState s = textured_state(false);
                    s.color_combine = GlideCombine{3, 1, 0, 1};  // SCALE_OTHER, LOCAL, ITERATED, TEXTURE
                    Batch b;
                    // w is 1.5 at every corner, which takes perspective out of this scene and
                    // leaves the product of texel and vertex colour.
                    b.quad(s, ramp_texture(), vertex(100.1f, 100.2f, 0xFFFFFFFF, 1.5f, 0, 0),
                           vertex(540.3f, 100.2f, 0xFFFF8040, 1.5f, 256, 0),
                           vertex(100.1f, 380.6f, 0xFF40FF80, 1.5f, 0, 256),
                           vertex(540.3f, 380.6f, 0xFF8040FF, 1.5f, 256, 256));
                    return b.batch;
                  }});
  list.push_back({"a texture twice as wide as high", 0x000000, [] {
                    // t runs 0..128 over its 32 rows; s 0..256 over its 64 columns.
                    auto wide = make_texture(64, 32, 1, [](uint32_t, uint32_t x, uint32_t y) {
                      // The green ramp climbs by 8 because there are just 32 rows: 31 * 8 = 248
                      // still fits its channel.
                      return 0xFF000000u | (x * 4) << 16 | (y * 8) << 8 | (((x / 4) ^ (y / 4)) & 1 ? 0xFFu : 0u);
                    });
                    Batch b;
                    b.quad(textured_state(false), wide, vertex(60.2f, 40.3f, 0xFFFFFFFF, 1, 0, 0),
                           vertex(580.7f, 40.3f, 0xFFFFFFFF, 1, 256, 0), vertex(60.2f, 440.6f, 0xFFFFFFFF, 1, 0, 128),
                           vertex(580.7f, 440.6f, 0xFFFFFFFF, 1, 256, 128));
                    return b.batch;
                  }});
  list.push_back({"alpha blend (1, 5) and additive (4, 4) and multiply (2, 0)", 0x406080, [] {
                    GlideRenderState s;
                    s.blend_source = 1;
                    s.blend_destination = 5;
                    Batch b;
                    // Alpha differs at each corner, 0x20, 0xE0 and 0x80, so the share of the
                    // background changes over the whole triangle.
                    b.add(s, nullptr, vertex(20.4f, 20.3f, 0x20FF0000), vertex(400.2f, 30.1f, 0xE0FFFF00),
                          vertex(100.6f, 400.8f, 0x8000FF00));
                    s.blend_source = 4;
                    s.blend_destination = 4;
                    b.add(s, nullptr, vertex(200.4f, 100.3f, 0xFF302010), vertex(620.2f, 150.1f, 0xFF103050),
                          vertex(300.6f, 470.8f, 0xFF505050));
                    // The order of the triangles matters: this one multiplies by what is already
                    // in the frame, background and earlier triangles alike. Near its white corner
                    // the picture stays as it was.
                    s.blend_source = 2;
                    s.blend_destination = 0;
                    b.add(s, nullptr, vertex(350.4f, 10.3f, 0xFFFF8000), vertex(630.2f, 10.1f, 0xFF80FF80),
                          vertex(500.6f, 300.8f, 0xFFFFFFFF));
                    return b.batch;
                  }});
  list.push_back({"depth test, less, interpenetrating", 0x000000, [] {
                    GlideRenderState s;
                    s.depth_mode = 1;
                    s.depth_function = 1;
                    s.depth_mask = true;
                    Batch b;
                    // Red has w 2 on its left and 20 on its right, while green below goes the
                    // other way from 20 to 3. Each is nearer on one side, so the test must decide
                    // pixel by pixel along the line where they cross.
                    b.add(s, nullptr, vertex(50.3f, 50.2f, 0xFFFF0000, 2), vertex(600.7f, 100.4f, 0xFFFF0000, 20),
                          vertex(150.2f, 450.6f, 0xFFFF0000, 2));
                    b.add(s, nullptr, vertex(60.1f, 80.9f, 0xFF00FF00, 20), vertex(590.8f, 60.2f, 0xFF00FF00, 3),
                          vertex(400.3f, 440.5f, 0xFF00FF00, 3));
                    return b.batch;
                  }});
  list.push_back({"fog table", 0x000000, [] {
                    GlideRenderState s;
                    s.fog_mode = 2;
                    s.fog_color = 0x8090A0;
                    for (int i = 0; i < 64; ++i) {
                      // The w that each of the 64 entries stands for: four steps to every
                      // doubling. Entry 0 gives 8 / 8 = 1, entry 3 gives 8 / 5 = 1.6, entry 4
                      // gives 16 / 8 = 2 and entry 63 about 52429.
                      const float w = std::exp2(float(3 + i / 4)) / float(8 - i % 4);
                      // Fog grows linearly from 0 at w 1 to 255 at w 400. Entry 33 has w 2048 / 7,
                      // about 292.6, and gets 186; from entry 35, with w 409.6, the clamp holds it
                      // at 255.
                      s.fog_table[i] = static_cast<uint8_t>(255 * std::clamp((w - 1) / (400 - 1), 0.0f, 1.0f));
                    }
                    Batch b;
                    // w runs from 1 along the top to 600 along the bottom, past the 400 where the
                    // table is full, so the whole range of the table is used.
                    b.quad(s, nullptr, vertex(10.2f, 10.3f, 0xFFFF2000, 1), vertex(630.6f, 10.3f, 0xFF20FF00, 1),
                           vertex(10.2f, 470.7f, 0xFF2000FF, 600), vertex(630.6f, 470.7f, 0xFFFFFFFF, 600));
                    return b.batch;
                  }});
  list.push_back({"fog by iterated alpha", 0x000000, [] {
                    GlideRenderState s;
                    s.fog_mode = 1;
                    s.fog_color = 0xFFFFFF;
                    Batch b;
                    // The corners have alpha 0, 255 and 128, so the fog factor covers its whole
                    // range inside one triangle.
                    b.add(s, nullptr, vertex(30.2f, 30.3f, 0x00FF0000), vertex(610.6f, 40.3f, 0xFF00FF00),
                          vertex(300.2f, 460.7f, 0x800000FF));
                    return b.batch;
                  }});
  list.push_back({"chroma key and alpha test", 0x102030, [] {
                    GlideRenderState s = textured_state(false);
                    s.chroma_key_on = true;
                    s.chroma_key_value = 0x00000010;  // the checker's dark blue with red and green 0
                    auto keyed = make_texture(64, 64, 1, [](uint32_t, uint32_t x, uint32_t y) {
                      // The dark texel equals the key apart from its alpha, so its squares should
                      // leave the clear colour showing. Point sampling matters here: filtering
                      // would mix the two colours near the borders and the mixture would miss the
                      // key.
                      return ((x / 8) ^ (y / 8)) & 1 ? 0xFF00C0E0u : 0xFF000010u;
                    });
                    Batch b;
                    b.quad(s, keyed, vertex(20.3f, 20.2f, 0xFFFFFFFF, 1, 0, 0), vertex(300.6f, 20.2f, 0xFFFFFFFF, 1, 256, 0),
                           vertex(20.3f, 300.4f, 0xFFFFFFFF, 1, 0, 256), vertex(300.6f, 300.4f, 0xFFFFFFFF, 1, 256, 256));
                    GlideRenderState t = textured_state(false);
                    t.alpha_combine = GlideCombine{3, 8, 0, 1};  // texture alpha
                    t.alpha_test_function = 4;                   // greater
                    t.alpha_reference = 128;
                    // Alpha is four times the texel's column. Column 32 has exactly 128 and fails
                    // "greater", column 33 has 132 and passes, so a mistaken "greater or equal"
                    // would show as an extra strip.
                    b.quad(t, ramp_texture(), vertex(330.3f, 150.2f, 0xFFFFFFFF, 1, 0, 0),
                           vertex(620.6f, 150.2f, 0xFFFFFFFF, 1, 256, 0), vertex(330.3f, 460.4f, 0xFFFFFFFF, 1, 0, 256),
                           vertex(620.6f, 460.4f, 0xFFFFFFFF, 1, 256, 256));
                    return b.batch;
                  }});
  list.push_back({"clip window", 0x000000, [] {
                    GlideRenderState s;
                    s.clip_min_x = 100;
                    s.clip_min_y = 50;
                    s.clip_max_x = 500;
                    s.clip_max_y = 400;
                    Batch b;
                    // The triangle reaches beyond the clip window on every side and slightly past
                    // the right and bottom of the frame.
                    b.add(s, nullptr, vertex(0.3f, 0.2f, 0xFFFFFF00), vertex(640.6f, 0.2f, 0xFF00FFFF),
                          vertex(320.4f, 480.9f, 0xFFFF00FF));
                    return b.batch;
                  }});
  return list;
}

// Tolerance: a pixel agrees when each of red, green and blue is within 3
// levels (the processor truncates each channel, OpenGL rounds, and the two
// interpolate and filter at slightly different precision). Up to 0.5% of
// the pixels may differ more: pixels whose centre lies within OpenGL's
// sub-pixel snapping of an edge, texel or depth boundary.
constexpr int kChannelTolerance = 3;
// At scale 1 this allows 1536 of the 307200 pixels to differ, at scale 2 it allows 6144 of
// 1228800.
constexpr double kEdgeFraction = 0.005;

TEST_F(GlideGl, AgreesWithTheProcessorRasteriser) {
  for (uint32_t scale : {1u, 2u}) {
    GlideGlBackendPtr b = backend(scale);
    ASSERT_TRUE(b);
    for (const Scene& scene : scenes()) {
      SCOPED_TRACE(std::string(scene.name) + " at scale " + std::to_string(scale));
      // Both helpers take it by value, so drawing with one leaves it intact for the other.
      const TriangleBatch batch = scene.build();
      const std::vector<uint32_t> gpu = on_gl(*b, batch, scene.clear);
      const std::vector<uint32_t> cpu = on_processor(batch, scale, scene.clear);
      // Has to stop the test: the loop below indexes the processor's picture by the length of the
      // OpenGL one.
      ASSERT_EQ(gpu.size(), cpu.size());
      // first_bad starts at the size of the picture, which no pixel index can reach, and so means
      // that none was found.
      size_t differ = 0, drawn = 0, first_bad = gpu.size();
      int worst = 0;
      for (size_t i = 0; i < gpu.size(); ++i) {
        drawn += gpu[i] != scene.clear;
        int d = 0;
        // Channels are compared one at a time as signed numbers; subtracting them unsigned would
        // wrap whenever the processor's value is the larger.
        for (int shift : {0, 8, 16})
          d = std::max(d, std::abs(int((gpu[i] >> shift) & 0xFF) - int((cpu[i] >> shift) & 0xFF)));
        worst = std::max(worst, d);
        if (d > kChannelTolerance) {
          if (first_bad == gpu.size()) first_bad = i;
          ++differ;
        }
      }
      // Two frames left at the clear colour would agree perfectly. Asking for more than a
      // twentieth, 15360 pixels at scale 1, makes sure that something was drawn.
      EXPECT_GT(drawn, gpu.size() / 20) << "the scene should cover a good part of the frame";
      const uint32_t width = 640 * scale;
      EXPECT_LE(differ, static_cast<size_t>(kEdgeFraction * double(gpu.size())))
          << differ << " pixels differ by more than " << kChannelTolerance << " (worst " << worst << ")"
          << (first_bad < gpu.size() ? ", first at " + std::to_string(first_bad % width) + "," +
                                           std::to_string(first_bad / width) + ": OpenGL " + hex(gpu[first_bad]) +
                                           ", processor " + hex(cpu[first_bad])
                                     : std::string());
    }
  }
}

// ---- drawing on its own ----

uint32_t at(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
  // The row is widened to size_t before multiplying. Nothing checks the range, so x must be below
  // the width and y below the number of rows.
  return pixels[size_t{y} * width + x];
}

TEST_F(GlideGl, DrawsUprightWithGlideRowZeroFirst) {
  GlideGlBackendPtr b = backend(1);
  ASSERT_TRUE(b);
  GlideRenderState s;
  Batch batch;
  // A triangle in the top-left corner only.
  batch.add(s, nullptr, vertex(0, 0, 0xFFFF0000), vertex(100, 0, 0xFFFF0000), vertex(0, 100, 0xFFFF0000));
  const std::vector<uint32_t> p = on_gl(*b, batch.batch, 0x0000FF);
  // The slanted edge runs along x + y = 100, so 5,5 is inside and 95,95 is outside. A picture
  // turned upside down would have red at 5,470.
  EXPECT_EQ(at(p, 640, 5, 5), 0xFF0000u);
  EXPECT_EQ(at(p, 640, 95, 95), 0x0000FFu);
  EXPECT_EQ(at(p, 640, 5, 470), 0x0000FFu);
}

TEST_F(GlideGl, DrawEmptiesTheBatchAndDropsCulledAndDegenerateTriangles) {
  GlideGlBackendPtr b = backend(1);
  ASSERT_TRUE(b);
  auto texture = ramp_texture();
  GlideRenderState none, negative, positive;
  negative.cull_mode = 1;
  positive.cull_mode = 2;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Batch batch;
  // area (10)(10) - 0 = +100: kept without culling and with cull mode 1.
  batch.add(none, nullptr, vertex(0, 0), vertex(10, 0), vertex(0, 10));
  batch.add(negative, nullptr, vertex(0, 0), vertex(10, 0), vertex(0, 10));
  batch.add(negative, nullptr, vertex(0, 0), vertex(0, 10), vertex(10, 0));  // area -100: culled
  batch.add(positive, texture, vertex(0, 0), vertex(10, 0), vertex(0, 10));  // area +100: culled
  batch.add(positive, nullptr, vertex(0, 0), vertex(0, 10), vertex(10, 0));  // kept
  batch.add(none, nullptr, vertex(0, 0), vertex(5, 5), vertex(10, 10));      // a line
  // Here and on the next line the area itself comes out as NaN, because infinity times 0 is NaN
  // too. Comparisons of NaN with 0 for less, greater or equal are all false, so such a triangle
  // slips past a test of the area alone.
  batch.add(none, nullptr, vertex(0, 0), vertex(nan, 5), vertex(10, 0));
  batch.add(none, nullptr, vertex(0, 0), vertex(kInf, 5), vertex(10, 0));
  // Taking the counters resets them, so the figures below belong to this draw.
  glide_gl_take_stats(*b);
  glide_gl_draw(*b, 0, batch.batch);
  EXPECT_TRUE(batch.batch.triangles.empty());
  EXPECT_TRUE(batch.batch.states.empty());
  EXPECT_EQ(texture.use_count(), 1) << "the batch's reference is dropped and the culled run made no texture";
  const GlideGlStats stats = glide_gl_take_stats(*b);
  EXPECT_EQ(stats.triangles, 3u);
  // The three kept triangles each have a state of their own, so there are three runs. The textured
  // state had its one triangle culled and makes no run.
  EXPECT_EQ(stats.runs, 3u);
  EXPECT_EQ(stats.textures_uploaded, 0u);
  // Three triangles of three vertices at 36 bytes each, 324 in all; dropped triangles must not
  // take up room in the upload.
  EXPECT_EQ(stats.bytes_uploaded, 3u * 3 * 36);

  // Nothing left after dropping: no upload, no draw.
  std::shared_ptr<GlTable> spy = spy_table();
  GlideGlBackendPtr spied = backend(1, spy);
  ASSERT_TRUE(spied);
  // Reset after set-up, which may fill buffers of its own.
  g_spy.uploads = g_spy.draws = 0;
  Batch dropped;
  dropped.add(positive, nullptr, vertex(0, 0), vertex(10, 0), vertex(0, 10));
  glide_gl_draw(*spied, 0, dropped.batch);
  EXPECT_EQ(g_spy.uploads, 0);
  EXPECT_EQ(g_spy.draws, 0);
}

TEST_F(GlideGl, OneUploadPerBatchAndOneDrawPerRun) {
  std::shared_ptr<GlTable> spy = spy_table();
  GlideGlBackendPtr b = backend(1, spy);
  ASSERT_TRUE(b);
  GlideRenderState red, blue;
  // The constant colour serves to make the states unequal; with the default combine words nothing
  // here depends on how it looks.
  red.constant_color = 0xFFFF0000;
  blue.constant_color = 0xFF0000FF;
  Batch batch;
  batch.add(red, nullptr, vertex(0, 0), vertex(10, 0), vertex(0, 10));
  batch.add(red, nullptr, vertex(20, 0), vertex(30, 0), vertex(20, 10));
  batch.add(blue, nullptr, vertex(40, 0), vertex(50, 0), vertex(40, 10));
  batch.add(red, nullptr, vertex(60, 0), vertex(70, 0), vertex(60, 10));
  // A second state equal to the one before it: a run of its own, counted as repeated.
  batch.batch.states.push_back(batch.batch.states.back());
  // Written in by hand because add would have merged this triangle into the equal state before it.
  // Index 3 names the copy just pushed.
  batch.batch.triangles.push_back(BatchTriangle{3, {vertex(80, 0), vertex(90, 0), vertex(80, 10)}});
  glide_gl_take_stats(*b);
  g_spy.uploads = g_spy.draws = 0;
  glide_gl_draw(*b, 0, batch.batch);
  // All fifteen vertices go up together, and each run then draws its own part of them.
  EXPECT_EQ(g_spy.uploads, 1);
  EXPECT_EQ(g_spy.draws, 4);
  const GlideGlStats stats = glide_gl_take_stats(*b);
  // The runs are two red triangles, one blue, one red, and the copied red state.
  EXPECT_EQ(stats.runs, 4u);
  EXPECT_EQ(stats.triangles, 5u);
  EXPECT_EQ(stats.repeated_states, 1u);
  EXPECT_EQ(glide_gl_take_stats(*b).runs, 0u) << "taking the counters resets them";
}

TEST_F(GlideGl, DepthModesAndClears) {
  GlideGlBackendPtr b = backend(1);
  ASSERT_TRUE(b);
  GlideRenderState writer;  // depth mode 0
  writer.depth_mask = true;
  writer.constant_color = 0xFFFF0000;
  // These words put out the constant colour, so the white vertices of the square don't matter and
  // the final colour tells which square won.
  writer.color_combine = GlideCombine{1, 0, 1, 0};
  GlideRenderState tester = writer;
  tester.depth_mode = 1;
  tester.depth_function = 1;  // less: nearer w passes
  // The tester leaves the depth alone, so the outcome depends on what the writer or the clear put
  // there.
  tester.depth_mask = false;
  tester.constant_color = 0xFF00FF00;
  // Covers the whole frame at a single w, so any one pixel can stand for the result.
  const auto square = [](Batch& batch, const GlideRenderState& s, float w) {
    batch.quad(s, nullptr, vertex(0, 0, 0xFFFFFFFF, w), vertex(640, 0, 0xFFFFFFFF, w), vertex(0, 480, 0xFFFFFFFF, w),
               vertex(640, 480, 0xFFFFFFFF, w));
  };
  struct Case {
    const char* what;
    bool writer_mask;
    float written_w, tested_w;
    uint32_t want;
  };
  const Case cases[] = {
      {"depth mode 0 with the mask on writes depth; a farther triangle fails", true, 4, 8, 0xFF0000},
      {"... and a nearer one passes", true, 4, 2, 0x00FF00},
      {"with the mask off nothing is written: the cleared depth lets it pass", false, 4, 8, 0x00FF00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing colour and depth in every round keeps a case from seeing the depth written by the
    // one before.
    glide_gl_clear(*b, 0, true, 0, true, 0.0f);  // grBufferClear depth 0xFFFF
    Batch batch;
    writer.depth_mask = c.writer_mask;
    square(batch, writer, c.written_w);
    square(batch, tester, c.tested_w);
    glide_gl_draw(*b, 0, batch.batch);
    std::optional<GlideGlCapture> p = glide_gl_capture(*b, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pixels[240 * 640 + 320] & 0xFFFFFF, c.want);
  }

  // A clear to 1/depth: w below it passes "less", w above fails; the colour
  // clear is opaque and exact.
  for (const auto& [w, want] : {std::pair{3.0f, 0x00FF00u}, std::pair{6.0f, 0x123456u}}) {
    // 1/5 puts the cleared depth at w 5. The square at w 3 is nearer and turns the frame green;
    // the one at w 6 fails and leaves the clear colour.
    glide_gl_clear(*b, 0, true, 0xAB123456, true, 1.0f / 5.0f);
    Batch batch;
    square(batch, tester, w);
    glide_gl_draw(*b, 0, batch.batch);
    std::optional<GlideGlCapture> p = glide_gl_capture(*b, 0);
    ASSERT_TRUE(p);
    // Compared with the alpha byte included: the clear was given 0xAB there and the frame must
    // still hold 0xFF.
    EXPECT_EQ(p->pixels[100 * 640 + 100], 0xFF000000u | want) << "w " << w;
  }

  // Clearing only the colour keeps the depth, and the reverse.
  glide_gl_clear(*b, 0, false, 0xFFFFFF, true, 1.0f / 5.0f);
  std::optional<GlideGlCapture> p = glide_gl_capture(*b, 0);
  ASSERT_TRUE(p);
  // This colour is left from the last round above, where the square at w 6 failed. The white
  // passed to the depth clear must be ignored.
  EXPECT_EQ(p->pixels[0] & 0xFFFFFF, 0x123456u) << "a depth-only clear leaves the colour";
}

// Whatever is asked is cleared in one call, and a clear asking for nothing
// still makes it (clearing nothing) rather than being dropped.
TEST_F(GlideGl, AClearClearsWhatIsAskedInOneCall) {
  std::shared_ptr<GlTable> spy = spy_table();
  GlideGlBackendPtr b = backend(1, spy);
  ASSERT_TRUE(b);
  struct Case {
    bool colour, depth;
    const char* want;
  };
  // 0x4000 is OpenGL's colour bit and 0x100 its depth bit, so both together make 0x4100.
  for (const Case& c : {Case{true, true, "clear 0x4100"}, Case{true, false, "clear 0x4000"},
                        Case{false, true, "clear 0x100"}, Case{false, false, "clear 0x0"}}) {
    g_spy.calls.clear();
    glide_gl_clear(*b, 0, c.colour, 0x336699, c.depth, 0.5f);
    // Comparing the whole list also catches a clear split into two calls.
    EXPECT_EQ(calls_starting("clear"), std::vector<std::string>{c.want}) << c.colour << "," << c.depth;
  }
  g_spy.calls.clear();
  glide_gl_clear(*b, 2, true, 0x336699, true, 0.5f);
  EXPECT_TRUE(calls_starting("clear").empty()) << "buffer 2 is no colour buffer";
}

TEST_F(GlideGl, DepthFunctionBlendAndScissorAreMappedAsGlideMeansThem) {
  std::shared_ptr<GlTable> spy = spy_table();
  GlideGlBackendPtr b = backend(3, spy);
  ASSERT_TRUE(b);
  const auto draw_with = [&](const GlideRenderState& s) {
    // Emptied for every draw, so the lists below hold the calls of one draw with one run.
    g_spy.calls.clear();
    Batch batch;
    batch.add(s, nullptr, vertex(0, 0), vertex(10, 0), vertex(0, 10));
    glide_gl_draw(*b, 0, batch.batch);
  };
  GlideRenderState s;
  draw_with(s);
  // The default clip window is the full 640 x 480 frame, multiplied by the scale of 3.
  EXPECT_EQ(calls_starting("scissor"), std::vector<std::string>{"scissor 0 0 1920 1440"});
  EXPECT_EQ(calls_starting("blend"), std::vector<std::string>{"blend off"});
  EXPECT_EQ(calls_starting("depth"), std::vector<std::string>{"depth off"});

  struct Blend {
    uint32_t source, destination;
    const char* want;
  };
  // The same Glide number can mean different factors on the two sides: 6 becomes 0x307 as source
  // but 0x301 as destination. Numbers without a meaning, such as 99, become 0x1, which is one. The
  // pair 3, 7 comes to one and zero and still goes through glBlendFunc.
  for (const Blend& c : {Blend{1, 5, "blend 0x302 0x303"}, Blend{4, 4, "blend 0x1 0x1"}, Blend{2, 0, "blend 0x306 0x0"},
                         Blend{6, 6, "blend 0x307 0x301"}, Blend{3, 7, "blend 0x1 0x0"}, Blend{15, 15, "blend 0x1 0x300"},
                         Blend{99, 99, "blend 0x1 0x1"}}) {
    s.blend_source = c.source;
    s.blend_destination = c.destination;
    draw_with(s);
    EXPECT_EQ(calls_starting("blend"), std::vector<std::string>{c.want}) << c.source << "," << c.destination;
  }
  s = GlideRenderState{};
  s.depth_mode = 1;
  // The order comparisons are turned round because the depth buffer holds 1/w, which grows as
  // things come nearer. Glide's 1, less, passes w 2 against w 4; stored as 0.5 against 0.25 that
  // is OpenGL's greater, 0x204. Equal, not equal, never and always stay as they are, and an
  // unknown 12 becomes always.
  const std::pair<uint32_t, const char*> functions[] = {
      {0, "depth 0x200"}, {1, "depth 0x204"}, {2, "depth 0x202"}, {3, "depth 0x206"}, {4, "depth 0x201"},
      {5, "depth 0x205"}, {6, "depth 0x203"}, {7, "depth 0x207"}, {12, "depth 0x207"}};
  for (const auto& [glide, want] : functions) {
    s.depth_function = glide;
    draw_with(s);
    EXPECT_EQ(calls_starting("depth"), std::vector<std::string>{want}) << "Glide function " << glide;
  }
  s = GlideRenderState{};
  s.depth_mask = true;
  draw_with(s);
  // OpenGL writes no depth while the depth test is off, so a state that just writes needs the test
  // on with a function that passes everything.
  EXPECT_EQ(calls_starting("depth"), std::vector<std::string>{"depth 0x207"}) << "mode 0, mask on: ALWAYS";

  s = GlideRenderState{};
  s.clip_min_x = -5;
  s.clip_min_y = 10;
  s.clip_max_x = 200;
  s.clip_max_y = 5;  // below the minimum: empty
  draw_with(s);
  // The left edge -5 is held at 0, the top is 10 * 3 = 30 and the width 200 * 3 = 600. The height
  // would come out negative, which glScissor rejects as an error, leaving the old rectangle in
  // force, so it must become 0.
  EXPECT_EQ(calls_starting("scissor"), std::vector<std::string>{"scissor 0 30 600 0"});
}

// The combine words reach the shader as the game gave them, bit for bit,
// also those past the signed range (which no table of the shader knows).
TEST_F(GlideGl, CombineUniformsCarryTheGamesWords) {
  std::shared_ptr<GlTable> spy = spy_table();
  GlideGlBackendPtr b = backend(1, spy);
  ASSERT_TRUE(b);
  GlideRenderState s;
  s.color_combine = GlideCombine{3, 8, 0, 1};
  // The first two words don't fit a signed int. Kept bit for bit they appear as -1 and
  // -2147483648, where clamping would have changed them.
  s.alpha_combine = GlideCombine{0xFFFFFFFF, 0x80000000, 1, 2};
  g_spy.calls.clear();
  Batch batch;
  batch.add(s, nullptr, vertex(0, 0), vertex(10, 0), vertex(0, 10));
  glide_gl_draw(*b, 0, batch.batch);
  EXPECT_EQ(calls_starting("uniform4i"),
            (std::vector<std::string>{"uniform4i 3 8 0 1", "uniform4i -1 -2147483648 1 2"}));
}

TEST_F(GlideGl, ClipWindowAtScaleTwoFillsOnlyItsPart) {
  GlideGlBackendPtr b = backend(2);
  ASSERT_TRUE(b);
  GlideRenderState s;
  // The minimum stays at its default, so the window is the top-left quarter: 320 x 240 in Glide's
  // units, 640 x 480 pixels out of 1280 x 960.
  s.clip_max_x = 320;
  s.clip_max_y = 240;
  Batch batch;
  batch.quad(s, nullptr, vertex(0, 0), vertex(640, 0), vertex(0, 480), vertex(640, 480));
  const std::vector<uint32_t> p = on_gl(*b, batch.batch, 0);
  size_t lit = 0;
  for (uint32_t y = 0; y < 960; ++y)
    for (uint32_t x = 0; x < 1280; ++x) {
      const bool inside = x < 640 && y < 480;
      lit += at(p, 1280, x, y) == 0xFFFFFF;
      // Compares being lit with being inside, so both a pixel lit outside and one dark inside
      // count. The test ends at the first, as a wrong window could otherwise report hundreds of
      // thousands.
      if ((at(p, 1280, x, y) == 0xFFFFFF) != inside) {
        ADD_FAILURE() << "pixel " << x << "," << y;
        return;
      }
    }
  EXPECT_EQ(lit, 640u * 480u);
}

TEST_F(GlideGl, TexturesAreUploadedOnceWithAllLevelsAndReleasedWhenUnused) {
  std::shared_ptr<GlTable> spy = spy_table();
  GlideGlBackendPtr b = backend(1, spy);
  ASSERT_TRUE(b);
  // The back end has textures of its own, so the checks below count from here and not from zero.
  const size_t textures_before = g_spy.textures.size();
  // Nine levels take 256 down to 1, which is the full chain.
  auto texture = make_texture(256, 256, 9, [](uint32_t level, uint32_t, uint32_t) { return 0xFF000000u | level; });
  GlideRenderState s = textured_state(true);
  const auto draw = [&] {
    Batch batch;
    batch.add(s, texture, vertex(0, 0, 0xFFFFFFFF, 1, 0, 0), vertex(10, 0, 0xFFFFFFFF, 1, 256, 0),
              vertex(0, 10, 0xFFFFFFFF, 1, 0, 256));
    glide_gl_draw(*b, 0, batch.batch);
  };
  g_spy.calls.clear();
  glide_gl_take_stats(*b);
  draw();
  // 0x813d is OpenGL's highest mipmap level. The two notes in this order show a texture set up
  // with level 0 alone and then opened to level 8 when the chain is there.
  EXPECT_EQ(calls_starting("tex 0x813d"), std::vector<std::string>({"tex 0x813d 0", "tex 0x813d 8"}))
      << "made with one level, then the highest level is 8";
  EXPECT_EQ(calls_starting("texf"), std::vector<std::string>{"texf 0x8501 -0.5"});
  GlideGlStats stats = glide_gl_take_stats(*b);
  EXPECT_EQ(stats.textures_uploaded, 1u);
  uint64_t texel_bytes = 0;
  // Adds up every level from 256 x 256 to 1 x 1: 87381 texels, or 349524 bytes. The loop ends
  // because 1 / 2 is 0. The draw adds 108 bytes for its three vertices.
  for (uint32_t side = 256; side >= 1; side /= 2) texel_bytes += uint64_t{side} * side * 4;
  EXPECT_EQ(stats.bytes_uploaded, texel_bytes + 3 * 36);
  EXPECT_EQ(g_spy.textures.size(), textures_before + 1);

  draw();  // the same texture again: no second upload
  EXPECT_EQ(glide_gl_take_stats(*b).textures_uploaded, 0u);
  EXPECT_EQ(g_spy.textures.size(), textures_before + 1);

  glide_gl_release_textures(*b);  // still referenced by the test
  EXPECT_EQ(g_spy.textures.size(), textures_before + 1);
  // Drops the last reference outside the back end; the batches gave theirs up when they were
  // drawn. The next release may then delete the OpenGL texture.
  texture.reset();
  glide_gl_release_textures(*b);
  EXPECT_EQ(g_spy.textures.size(), textures_before);

  // A level with fewer texels than its size, or none wide or high, keeps
  // the whole texture from being uploaded, whichever level it is.
  for (const auto& [level, spoil] : {std::pair{0, "short"}, std::pair{4, "no width"}, std::pair{8, "short"}}) {
    auto bad = make_texture(256, 256, 9, [](uint32_t, uint32_t, uint32_t) { return 0xFF000000u; });
    // Turned into a string because spoil is a plain character pointer, and comparing pointers
    // would compare addresses instead of text.
    if (std::string(spoil) == "short")
      bad->levels[level].texels.pop_back();
    else
      bad->levels[level].width = 0;
    g_spy.calls.clear();
    Batch batch;
    batch.add(s, bad, vertex(0, 0, 0xFFFFFFFF, 1, 0, 0), vertex(10, 0, 0xFFFFFFFF, 1, 256, 0),
              vertex(0, 10, 0xFFFFFFFF, 1, 0, 256));
    glide_gl_draw(*b, 0, batch.batch);
    EXPECT_EQ(glide_gl_take_stats(*b).textures_uploaded, 0u) << "level " << level << " " << spoil;
    // Not one level setting may be made, so the check has to look at all the levels before a
    // texture is set up.
    EXPECT_TRUE(calls_starting("tex 0x813d").empty()) << "level " << level << " " << spoil;
    EXPECT_EQ(g_spy.textures.size(), textures_before) << "level " << level << " " << spoil;
  }
}

TEST_F(GlideGl, DroppingTheBackEndDeletesEveryOpenGLObject) {
  std::shared_ptr<GlTable> spy = spy_table();
  auto texture = ramp_texture();  // outlives the back end
  {
    // The inner block ends the back end's life while the spy and the texture live on, so what is
    // left can be looked at afterwards.
    GlideGlBackendPtr b = backend(2, spy);
    ASSERT_TRUE(b);
    EXPECT_FALSE(g_spy.textures.empty());
    EXPECT_EQ(g_spy.framebuffers.size(), 5u);
    EXPECT_EQ(g_spy.programs.size(), 2u);  // the Glide program and its own presenter
    Batch batch;
    // The draw puts the texture into the back end's map, which gives the clean-up an uploaded
    // texture to delete as well as its own objects.
    batch.add(textured_state(false), texture, vertex(0, 0), vertex(10, 0), vertex(0, 10));
    glide_gl_draw(*b, 0, batch.batch);
  }
  EXPECT_EQ(texture.use_count(), 1) << "the texture map's reference went with the back end";
  EXPECT_TRUE(g_spy.textures.empty());
  EXPECT_TRUE(g_spy.framebuffers.empty());
  EXPECT_TRUE(g_spy.buffers.empty());
  EXPECT_TRUE(g_spy.arrays.empty());
  EXPECT_TRUE(g_spy.programs.empty());
  EXPECT_TRUE(g_spy.shaders.empty());
  // OpenGL keeps an error until it is asked for, so this also catches one raised earlier, not just
  // by the deletions.
  EXPECT_EQ(shared_video()->gl->glGetError(), 0u);
}

TEST_F(GlideGl, AnIncompleteTargetFailsSetUpWithoutLeaking) {
  std::shared_ptr<GlTable> spy = spy_table();
  // Set after spy_table, which would have reset it, and before set-up, which asks for the status.
  g_spy.forced_status = 0x8CD6;
  // Called directly because backend() would record the expected failure as a failure of the test.
  GlResult<GlideGlBackendPtr> made = glide_gl_new(spy, 2);
  ASSERT_TRUE(std::holds_alternative<std::string>(made));
  EXPECT_EQ(std::get<std::string>(made), "a 1280x960 buffer can't be drawn to (status 0x8cd6)");
  EXPECT_TRUE(g_spy.textures.empty());
  EXPECT_TRUE(g_spy.framebuffers.empty());
  EXPECT_TRUE(g_spy.buffers.empty());
  EXPECT_TRUE(g_spy.arrays.empty());
  EXPECT_TRUE(g_spy.programs.empty());
  EXPECT_TRUE(g_spy.shaders.empty());
}

// ---- the frame-buffer picture, read-back and the saved pictures ----

TEST_F(GlideGl, FrameBufferPictureKeepsMarkerPixelsAndReadsBackAs565) {
  for (uint32_t scale : {1u, 2u}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    GlideGlBackendPtr b = backend(scale);
    ASSERT_TRUE(b);
    glide_gl_clear(*b, 0, true, 0x336699, false, 0);
    // 0xF81F is the marker for "not drawn". A picture made of nothing else must leave the whole
    // frame as it was cleared.
    std::vector<uint16_t> picture(640 * 480, 0xF81F);
    glide_gl_composite_lfb(*b, 0, picture.data());
    std::optional<GlideGlCapture> untouched = glide_gl_capture(*b, 0);
    ASSERT_TRUE(untouched);
    for (uint32_t p : untouched->pixels)
      if ((p & 0xFFFFFF) != 0x336699) {
        ADD_FAILURE() << "a marker pixel was drawn: " << hex(p);
        break;
      }

    picture[20 * 640 + 10] = 0xFFFF;
    picture[0] = 0xF81E;  // one level of blue off the marker: drawn
    // The first and the last pixel of the picture are set, so a shift by one row or column shows
    // at the borders.
    picture[479 * 640 + 639] = 0x07E0;
    glide_gl_composite_lfb(*b, 0, picture.data());
    std::optional<GlideGlCapture> c = glide_gl_capture(*b, 0);
    ASSERT_TRUE(c);
    const uint32_t w = c->width;
    // Each pixel of the picture becomes a block of scale by scale, and every pixel of the block is
    // checked.
    for (uint32_t dy = 0; dy < scale; ++dy)
      for (uint32_t dx = 0; dx < scale; ++dx) {
        EXPECT_EQ(at(c->pixels, w, 10 * scale + dx, 20 * scale + dy) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(at(c->pixels, w, 639 * scale + dx, 479 * scale + dy) & 0xFFFFFF, 0x00FF00u);
        // 30 * 255 / 31 is about 246.8, so 246 from truncating and 247 from rounding are both
        // accepted.
        EXPECT_NEAR(double(at(c->pixels, w, dx, dy) & 0xFF), 246.5, 1.0);  // 30/31 of full blue
      }
    // The pixel just right of the white block still has the clear colour, so the block didn't
    // spread.
    EXPECT_EQ(at(c->pixels, w, 11 * scale, 20 * scale) & 0xFFFFFF, 0x336699u);

    std::vector<uint16_t> read(640 * 480, 0);
    glide_gl_read_lfb(*b, 0, read.data());
    EXPECT_EQ(read[20 * 640 + 10], 0xFFFF);
    // One level off the marker has to survive the way there and back: 246 and 247 both give 30
    // when their lowest three bits are dropped.
    EXPECT_EQ(read[0], 0xF81E);
    EXPECT_EQ(read[479 * 640 + 639], 0x07E0);
    // 0x336699 loses its low bits on the way to 5-6-5: 6, 25 and 19, which together make 0x3333.
    EXPECT_EQ(read[21 * 640 + 10], (0x33 >> 3) << 11 | (0x66 >> 2) << 5 | (0x99 >> 3));
  }
}

// A read lock of a target nothing drew into since the last one is answered
// from that read-back; every way of drawing into the target reads it anew.
TEST_F(GlideGl, ReadBacksAreKeptUntilTheTargetChanges) {
  GlideGlBackendPtr b = backend(2);
  ASSERT_TRUE(b);
  std::vector<uint16_t> read(640 * 480, 0);
  const auto read_now = [&](uint32_t target) {
    glide_gl_take_stats(*b);
    // Filled with a value that none of the checks expects, so a read answered from the kept copy
    // must still write the caller's buffer.
    std::fill(read.begin(), read.end(), 0x1234);
    glide_gl_read_lfb(*b, target, read.data());
    // The counters were reset just before the read, so this is 1 when the target was really read
    // and 0 when the kept copy served.
    return glide_gl_take_stats(*b).read_backs;
  };
  glide_gl_clear(*b, 0, true, 0x336699, false, 0);
  glide_gl_clear(*b, 1, true, 0xCD3000, false, 0);
  const uint16_t blue = (0x33 >> 3) << 11 | (0x66 >> 2) << 5 | (0x99 >> 3);
  const uint16_t red = 25 << 11 | 12 << 5;  // 0xCD3000, widened from 5-6-5 exactly
  EXPECT_EQ(read_now(0), 1u);
  EXPECT_EQ(read_now(0), 0u);
  EXPECT_EQ(read[100 * 640 + 100], blue) << "the kept read-back is handed out whole";
  EXPECT_EQ(read_now(1), 1u) << "each target keeps its own";
  EXPECT_EQ(read[100 * 640 + 100], red);
  EXPECT_EQ(read_now(0), 0u);

  std::vector<uint16_t> picture(640 * 480, 0xF81F);
  picture[5 * 640 + 7] = 0xFFFF;
  glide_gl_composite_lfb(*b, 0, picture.data());
  EXPECT_EQ(read_now(0), 1u);
  // The new pixel must come through, which a stale copy would not show.
  EXPECT_EQ(read[5 * 640 + 7], 0xFFFF);
  EXPECT_EQ(read_now(1), 0u) << "drawing into one target leaves the other's read-back";

  // Takes target 1's red picture and puts it into target 0, covering the white pixel drawn above.
  glide_gl_save_background(*b, 1, std::nullopt);
  glide_gl_restore_background(*b, 0);
  EXPECT_EQ(read_now(0), 1u);
  EXPECT_EQ(read[5 * 640 + 7], red);
  glide_gl_clear(*b, 0, false, 0, true, 0.5f);
  EXPECT_EQ(read_now(0), 1u) << "a depth clear reads anew too";
  // The colour hasn't changed, so the fresh read must give the same red.
  EXPECT_EQ(read[5 * 640 + 7], red);
}

TEST_F(GlideGl, SavedBackgroundCarriesTheCursorRectangleBack) {
  GlideGlBackendPtr b = backend(2);
  ASSERT_TRUE(b);
  // Counted in the target's own pixels, not in 640 x 480 units: at scale 2 the checks below find
  // it at exactly these coordinates.
  const GlideGlRect rect{20, 30, 40, 50};
  glide_gl_clear(*b, 0, true, 0x102030, false, 0);
  glide_gl_save_rect(*b, 0, rect.x, rect.y, rect.width, rect.height);  // the cursor corner holds 0x102030
  glide_gl_clear(*b, 0, true, 0x405060, false, 0);
  // With a rectangle given, the saved background takes the corner kept by glide_gl_save_rect in
  // that place and the present frame everywhere else.
  glide_gl_save_background(*b, 0, rect);
  // Target 1 gets a third colour first, so any pixel the restore misses would stand out.
  glide_gl_clear(*b, 1, true, 0x708090, false, 0);
  glide_gl_restore_background(*b, 1);
  std::optional<GlideGlCapture> c = glide_gl_capture(*b, 1);
  ASSERT_TRUE(c);
  const uint32_t w = c->width;
  // Captures c by reference, so after the second capture below it reads the new picture.
  const auto px = [&](uint32_t x, uint32_t y) { return at(c->pixels, w, x, y) & 0xFFFFFF; };
  EXPECT_EQ(px(20, 30), 0x102030u);
  // The far corner is 20 + 40 - 1 and 30 + 50 - 1, the last pixel inside; 60 and 80 in the next
  // checks are the first ones outside.
  EXPECT_EQ(px(59, 79), 0x102030u);
  EXPECT_EQ(px(60, 30), 0x405060u);
  EXPECT_EQ(px(20, 80), 0x405060u);
  EXPECT_EQ(px(19, 30), 0x405060u);
  EXPECT_EQ(px(1000, 900), 0x405060u);

  // Without a rectangle the background is the frame alone.
  glide_gl_save_background(*b, 0, std::nullopt);
  glide_gl_restore_background(*b, 1);
  c = glide_gl_capture(*b, 1);
  ASSERT_TRUE(c);
  // The rectangle of the earlier save must not linger: the place where it was now shows the
  // frame's colour.
  EXPECT_EQ(px(20, 30), 0x405060u);
}

TEST_F(GlideGl, FrameTexturesAreTheTwoColourTargets) {
  GlideGlBackendPtr b = backend(1);
  ASSERT_TRUE(b);
  EXPECT_NE(glide_gl_frame_texture(*b, 0), 0u);
  EXPECT_NE(glide_gl_frame_texture(*b, 1), 0u);
  EXPECT_NE(glide_gl_frame_texture(*b, 0), glide_gl_frame_texture(*b, 1));
  // 0 is the name OpenGL reserves for no texture, so a caller can tell that buffer 2 has none.
  EXPECT_EQ(glide_gl_frame_texture(*b, 2), 0u);
  EXPECT_FALSE(glide_gl_capture(*b, 2));
}

}  // namespace
}  // namespace recomp
