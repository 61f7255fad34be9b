// Building shader programs: whatever a failed compile or link made is
// deleted, and a linked program leaves no shader behind of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "video/video.h"

#include "video/gl.h"

namespace recomp {
namespace {

// One fake OpenGL: objects are numbers, the sources "bad" fail to compile and
// a program fails to link while `link_fails` is set.
struct FakeGl {
  // Starts at 1 because OpenGL uses 0 for no object. Shaders and programs share the counter and
  // numbers are not reused, so a number in `bad` can't come to mean a later shader.
  gl::GLuint next = 1;
  std::set<gl::GLuint> shaders, programs, bad;
  // As a set it ignores repeats: checking two shaders still leaves just kCompileStatus, and a
  // failing link adds kLinkStatus. A query for the log's length would show up as an extra member.
  std::set<gl::GLenum> asked;  // what glGetShaderiv and glGetProgramiv were asked
  bool link_fails = false;
};
// The table's lambdas capture nothing, so they reach the current test's state through this
// pointer. It must be set before any entry of the table is called.
FakeGl* fake = nullptr;

GlTable fake_table() {
  GlTable t;
  t.glCreateShader = [](gl::GLenum) {
    fake->shaders.insert(fake->next);
    return fake->next++;
  };
  t.glShaderSource = [](gl::GLuint shader, gl::GLsizei, const gl::GLchar* const* text, const gl::GLint* length) {
    // Builds the text from the explicit length, so the source needs no terminating zero, but a
    // null length array would crash here.
    if (std::string(*text, static_cast<size_t>(*length)) == "bad") fake->bad.insert(shader);
  };
  t.glCompileShader = [](gl::GLuint) {};
  t.glGetShaderiv = [](gl::GLuint shader, gl::GLenum what, gl::GLint* value) {
    fake->asked.insert(what);
    *value = fake->bad.count(shader) ? 0 : 1;
  };
  t.glGetShaderInfoLog = [](gl::GLuint, gl::GLsizei size, gl::GLsizei* written, gl::GLchar* log) {
    *written = 7;
    // No terminating zero is written; the count in `written` tells the reader where the log ends.
    std::copy_n("syntax!", 7, log);
  };
  t.glDeleteShader = [](gl::GLuint shader) { fake->shaders.erase(shader); };
  t.glCreateProgram = [] {
    fake->programs.insert(fake->next);
    return fake->next++;
  };
  t.glAttachShader = [](gl::GLuint, gl::GLuint) {};
  t.glBindAttribLocation = [](gl::GLuint, gl::GLuint, const gl::GLchar*) {};
  t.glLinkProgram = [](gl::GLuint) {};
  t.glGetProgramiv = [](gl::GLuint, gl::GLenum what, gl::GLint* value) {
    fake->asked.insert(what);
    *value = fake->link_fails ? 0 : 1;
  };
  t.glGetProgramInfoLog = [](gl::GLuint, gl::GLsizei, gl::GLsizei* written, gl::GLchar* log) {
    *written = 8;
    std::copy_n("no link!", 8, log);
  };
  t.glDeleteProgram = [](gl::GLuint program) { fake->programs.erase(program); };
  return t;
}

TEST(GlProgram, FailuresLeaveNothingBehind) {
  struct Case {
    const char* vertex;
    const char* fragment;
    bool link_fails;
    const char* error;
  };
  // One case for each place to fail: the vertex shader, the fragment shader, then the link with
  // both shaders compiled.
  for (const Case& c : {Case{"bad", "ok", false, "syntax!"}, Case{"ok", "bad", false, "syntax!"},
                        Case{"ok", "ok", true, "no link!"}}) {
    // A fresh state for each case, so objects left by one can't hide or cause a failure in the
    // next.
    FakeGl state;
    state.link_fails = c.link_fails;
    fake = &state;
    const GlTable gl = fake_table();
    GlResult<gl::GLuint> result = gl_link_program(gl, c.vertex, c.fragment, {"a_position"});
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.error;
    EXPECT_EQ(std::get<std::string>(result), c.error);
    EXPECT_TRUE(state.shaders.empty()) << c.error;
    EXPECT_TRUE(state.programs.empty()) << c.error;
    // The log is read into its fixed buffer: only the status is asked for.
    EXPECT_EQ(state.asked, (std::set<gl::GLenum>{c.link_fails ? gl::kLinkStatus : gl::kCompileStatus,
                                                 gl::kCompileStatus}))
        << c.error;
  }
  // The states were locals of the loop body, so the pointer must not be kept.
  fake = nullptr;
}

TEST(GlProgram, ALinkedProgramOwnsItsShaders) {
  FakeGl state;
  fake = &state;
  const GlTable gl = fake_table();
  GlResult<gl::GLuint> result = gl_link_program(gl, "ok", "ok", {});
  ASSERT_TRUE(std::holds_alternative<gl::GLuint>(result));
  // Exactly one program may remain, and it must be the one returned.
  EXPECT_EQ(state.programs, std::set<gl::GLuint>{std::get<gl::GLuint>(result)});
  // The fake erases a shader as soon as glDeleteShader is called. Real OpenGL keeps a deleted
  // shader alive while it is attached to a program, which is why deleting it after the link is
  // allowed.
  EXPECT_TRUE(state.shaders.empty());
  fake = nullptr;
}

// ---- the presenter's picture, over an OpenGL that records binds ----

template <class R>
R quiet_zero() {
  // For a void function the return is discarded at compile time; other result types give their
  // zero value, such as 0 or a null pointer.
  if constexpr (!std::is_void_v<R>) return R{};
}
namespace quiet_gl {
// RECOMP_GL_FUNCTIONS applies this to its list of functions, giving a do-nothing body for each.
// The fixture walks the same list again to point the table at them, so a function added to the
// list is covered in both places.
#define RECOMP_QUIET_GL(name, result, ...) \
  result name(__VA_ARGS__) { return quiet_zero<result>(); }
RECOMP_GL_FUNCTIONS(RECOMP_QUIET_GL)
#undef RECOMP_QUIET_GL
}  // namespace quiet_gl

std::vector<std::string> g_drawn;  // "bind N", "upload N", "draw", "flush"
// glTexImage2D is not told which texture it fills, so the fake remembers the last bind to name it
// in "upload N".
gl::GLuint g_bound = 0;

// Gives each test a VideoState on the OpenGL path where only binds, uploads, draws and flushes are
// recorded. Textures 5 and 6 stand for the picture and the overlay, so the number in an entry
// shows which one was used.
class GlPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drawn.clear();
    auto table = std::make_shared<GlTable>();
#define RECOMP_QUIET_ENTRY(name, ...) table->name = &quiet_gl::name;
    RECOMP_GL_FUNCTIONS(RECOMP_QUIET_ENTRY)
#undef RECOMP_QUIET_ENTRY
    table->glBindTexture = [](gl::GLenum, gl::GLuint t) {
      g_bound = t;
      g_drawn.push_back("bind " + std::to_string(t));
    };
    table->glTexImage2D = [](gl::GLenum, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLint, gl::GLenum,
                             gl::GLenum, const void*) { g_drawn.push_back("upload " + std::to_string(g_bound)); };
    table->glDrawArrays = [](gl::GLenum, gl::GLint, gl::GLsizei) { g_drawn.push_back("draw"); };
    video.kind = RendererKind::opengl;
    // The table is shared, not copied, so a test can still replace an entry through video.gl, as
    // the read-back test does with glReadPixels.
    video.gl = table;
    video.picture_texture = 5;
    video.overlay_texture = 6;
    video.sdl.SDL_FlushRenderer = [](sdl3::Renderer*) {
      g_drawn.push_back("flush");
      return true;
    };
  }
  // Clears the record first, so the result holds one gl_draw_picture call. What `video` remembers
  // carries over from call to call, which makes the order of the checks below matter.
  std::vector<std::string> drawn(const GlPicture& picture, bool overlay) {
    g_drawn.clear();
    gl_draw_picture(video, picture, overlay);
    return g_drawn;
  }
  VideoState video;
};

TEST_F(GlPictureTest, TheLastPictureIsDrawnAgainAndTheOverlayOnlyWhenAsked) {
  using V = std::vector<std::string>;
  EXPECT_EQ(drawn(GlPicture{}, false), V{}) << "nothing drawn yet";
  GlPicture texture;
  texture.kind = GlPicture::Kind::texture;
  texture.texture = 42;
  EXPECT_EQ(drawn(texture, false), (V{"bind 42", "draw"}));
  EXPECT_EQ(drawn(GlPicture{}, false), (V{"bind 42", "draw"})) << "the last picture again";
  GlPicture pixels;
  pixels.kind = GlPicture::Kind::pixels;
  // Pixels are uploaded into the picture texture, which is then bound again for the draw. Drawing
  // them again later needs no upload.
  EXPECT_EQ(drawn(pixels, false), (V{"bind 5", "upload 5", "bind 5", "draw"}));

  EXPECT_EQ(drawn(GlPicture{}, true), (V{"bind 5", "draw"})) << "no overlay made: none drawn";
  std::vector<uint32_t> overlay_pixels(640 * 480);
  sdl3::Surface overlay{};
  overlay.w = 640, overlay.h = 480, overlay.pitch = 640 * 4, overlay.pixels = overlay_pixels.data();
  video.overlay = &overlay;
  EXPECT_EQ(drawn(GlPicture{}, false), (V{"bind 5", "draw"})) << "an overlay not asked for";
  EXPECT_TRUE(video.overlay_on_last == false);
  // The flush must come after the picture's draw and before the overlay's first bind.
  EXPECT_EQ(drawn(GlPicture{}, true), (V{"bind 5", "draw", "flush", "bind 6", "upload 6", "bind 6", "draw"}));
  EXPECT_TRUE(video.overlay_on_last);
  // The fixture's `video` outlives the local surface, so the pointer is cleared before the surface
  // goes.
  video.overlay = nullptr;
}

TEST_F(GlPictureTest, AWindowWithoutPixelsReadsBackNothing) {
  // A minimised window has a size of 0 on a side: nothing to read.
  static int window_w = 0, window_h = 0;
  // The address only serves as a non-null handle; the size function below ignores it and reads the
  // statics, which a lambda without captures can reach.
  video.window = reinterpret_cast<sdl3::Window*>(&window_w);
  video.sdl.SDL_GetWindowSizeInPixels = [](sdl3::Window*, int* w, int* h) {
    *w = window_w;
    *h = window_h;
    return true;
  };
  static int reads = 0;
  video.gl->glReadPixels = [](gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLenum, gl::GLenum, void*) {
    ++reads;
  };
  const struct {
    int w, h;
    bool picture;
  } cases[] = {{0, 0, false}, {640, 0, false}, {0, 480, false}, {2, 1, true}};
  for (const auto& c : cases) {
    // The statics keep their values between cases, so the read count must start again at 0.
    window_w = c.w, window_h = c.h, reads = 0;
    const std::optional<RgbPicture> read = read_window_pixels(video);
    EXPECT_EQ(read.has_value(), c.picture) << c.w << "x" << c.h;
    EXPECT_EQ(reads, c.picture ? 1 : 0) << c.w << "x" << c.h;
    if (read) {
      // Three bytes a pixel with no row padding: 2 x 1 gives 6.
      EXPECT_EQ(read->pixels.size(), size_t(c.w) * c.h * 3);
    }
  }
  video.window = nullptr;
}

}  // namespace
}  // namespace recomp
