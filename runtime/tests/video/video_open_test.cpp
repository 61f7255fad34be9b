// Opening the window over a fake SDL and OpenGL: which path is taken for
// which environment and OpenGL, the icon, fullscreen and vsync.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <type_traits>

#include "fake_window.h"
#include "sys/platform.h"

namespace recomp {
namespace {

using testkit::calls_starting;
using testkit::fake_sdl;

// What the fake SDL and OpenGL answer.
struct Answers {
  // SetUp puts these defaults back before each test, and they describe a machine where OpenGL
  // works: a context, a shader that compiles and a renderer name that isn't software. A test
  // changes only the answer it is about.
  bool init = true;
  bool context = true;
  bool shader_compiles = true;
  std::string renderer = "Fancy Card 9000";
  float refresh_rate = 60;
  // May be null, for an SDL that names no driver; the message about it then shows an empty name
  // between its quotes.
  const char* driver = "x11";
  std::optional<sdl3::Rect> usable;  // the primary display's usable area; none: no answer
};
// The fakes are plain function pointers and can't carry state of their own, so their answers and
// tables are globals. They read g_answers at the time of the call, so a change made after opening
// the window still counts.
Answers g_answers;
// By name, what lookup() finds as SDL's functions; g_gl below does the same for
// SDL_GL_GetProcAddress. Erasing an entry plays a library without that function.
std::map<std::string, void*> g_symbols;
std::map<std::string, void*> g_gl;

// Writes to the list the drawing fakes also use, so the order between window calls and drawing
// calls is kept.
void sdl_log(std::string s) { fake_sdl().calls.push_back(std::move(s)); }
// Takes function pointers, which is why the lambdas below have a "+" in front: it turns a lambda
// without captures into one. The signature is lost in the void*, so the compiler can't tell when a
// fake's parameters or result differ from what the caller expects; they have to be matched by
// hand.
template <class T>
void* any(T f) {
  return reinterpret_cast<void*>(f);
}
// A made-up address that is only compared or passed on and must not be dereferenced. The renderers
// (0x400, 0x600) and the context (0x500) are made the same way, with different values so that they
// can't be mistaken for one another.
sdl3::Window* window_tag() { return reinterpret_cast<sdl3::Window*>(uintptr_t{0x300}); }

// The result of a fake that has nothing to say: 0, or a null pointer. For void the return
// statement is dropped at compile time, so one macro serves functions with and without a result.
template <class R>
R zero() {
  if constexpr (!std::is_void_v<R>) return R{};
}

namespace plain_gl {
// Expands once for each entry of RECOMP_GL_FUNCTIONS, so a function added to that list gets a fake
// with its own signature without a change here.
#define RECOMP_FAKE_GL(name, result, ...) \
  result name(__VA_ARGS__) { return zero<result>(); }
RECOMP_GL_FUNCTIONS(RECOMP_FAKE_GL)
#undef RECOMP_FAKE_GL
}  // namespace plain_gl

// First gives each listed function its do-nothing fake, then replaces those whose answers opening
// the window depends on. The order matters: the other way round, the plain fakes would overwrite
// the special ones. Calling it again brings back entries a test has erased.
void fill_gl() {
  g_gl.clear();
#define RECOMP_FAKE_GL_ENTRY(name, ...) g_gl[#name] = any(&plain_gl::name);
  RECOMP_GL_FUNCTIONS(RECOMP_FAKE_GL_ENTRY)
#undef RECOMP_FAKE_GL_ENTRY
  g_gl["glGetString"] = any(+[](gl::GLenum name) -> const gl::GLubyte* {
    // Static because the caller gets a pointer into it after the function has returned. Each call
    // overwrites the text of the one before, so a caller that needs both renderer and version has
    // to copy the first before asking for the second.
    static std::string text;
    text = name == gl::kRenderer ? g_answers.renderer : "3.3 fake";
    return reinterpret_cast<const gl::GLubyte*>(text.c_str());
  });
  // Answers any query about a shader with 1 or 0. The do-nothing fake wouldn't do here, as it
  // would leave the caller's variable unwritten.
  g_gl["glGetShaderiv"] = any(+[](gl::GLuint, gl::GLenum, gl::GLint* v) { *v = g_answers.shader_compiles; });
  g_gl["glGenTextures"] = any(+[](gl::GLsizei n, gl::GLuint* names) {
    // Starts at 1 because OpenGL keeps 0 for "no texture". The count goes on from test to test, so
    // tests can compare names with each other but not with fixed numbers.
    static gl::GLuint next = 1;
    for (gl::GLsizei i = 0; i < n; ++i) names[i] = next++;
  });
  g_gl["glGetProgramiv"] = any(+[](gl::GLuint, gl::GLenum, gl::GLint* v) { *v = 1; });
  g_gl["glGetShaderInfoLog"] = any(+[](gl::GLuint, gl::GLsizei size, gl::GLsizei* length, gl::GLchar* log) {
    // The length reported is that of "0:3: syntax error", 17 characters without the closing zero,
    // which is how OpenGL counts it. A change of the text needs a change of the number.
    std::snprintf(log, size_t(size), "0:3: syntax error");
    *length = 17;
  });
}

// Fills the table with what opening a window needs. SDL_StartTextInput, SDL_GetWindowPosition,
// SDL_SetWindowSize and SDL_GetDisplayBounds are left out: the window opens without them, and the
// tests about them add their own.
void fill_sdl() {
  // The drawing functions, from the window fakes.
  VideoState drawing;
  // Only the function pointers are taken from this state, so it may go at the end of the function.
  testkit::install_fake_sdl(drawing);
  const SdlFunctions& d = drawing.sdl;
  g_symbols.clear();
  g_symbols["SDL_PollEvent"] = any(d.SDL_PollEvent);
  g_symbols["SDL_ConvertEventToRenderCoordinates"] = any(d.SDL_ConvertEventToRenderCoordinates);
  g_symbols["SDL_CreateTexture"] = any(d.SDL_CreateTexture);
  g_symbols["SDL_DestroyTexture"] = any(d.SDL_DestroyTexture);
  g_symbols["SDL_UpdateTexture"] = any(d.SDL_UpdateTexture);
  g_symbols["SDL_RenderClear"] = any(d.SDL_RenderClear);
  g_symbols["SDL_RenderTexture"] = any(d.SDL_RenderTexture);
  g_symbols["SDL_SetTextureBlendMode"] = any(d.SDL_SetTextureBlendMode);
  g_symbols["SDL_RenderPresent"] = any(d.SDL_RenderPresent);
  g_symbols["SDL_SetRenderDrawBlendMode"] = any(d.SDL_SetRenderDrawBlendMode);
  g_symbols["SDL_SetRenderDrawColor"] = any(d.SDL_SetRenderDrawColor);
  g_symbols["SDL_RenderFillRect"] = any(d.SDL_RenderFillRect);
  g_symbols["SDL_RenderLine"] = any(d.SDL_RenderLine);
  g_symbols["SDL_RenderDebugText"] = any(d.SDL_RenderDebugText);
  g_symbols["SDL_SetRenderScale"] = any(d.SDL_SetRenderScale);
  g_symbols["SDL_ShowCursor"] = any(d.SDL_ShowCursor);
  g_symbols["SDL_HideCursor"] = any(d.SDL_HideCursor);
  g_symbols["SDL_FlushRenderer"] = any(d.SDL_FlushRenderer);
  g_symbols["SDL_GL_SwapWindow"] = any(d.SDL_GL_SwapWindow);
  // The window's own.
  g_symbols["SDL_Init"] = any(+[](uint32_t flags) {
    // Flags are logged as decimal numbers, here and for the window, so the expected texts in the
    // tests are decimal too.
    sdl_log("init " + std::to_string(flags));
    return g_answers.init;
  });
  g_symbols["SDL_GetCurrentVideoDriver"] = any(+[] { return g_answers.driver; });
  g_symbols["SDL_GetError"] = any(+[] { return "no video here"; });
  g_symbols["SDL_SetHint"] = any(+[](const char* name, const char* value) {
    sdl_log(std::string("hint ") + name + "=" + value);
    return true;
  });
  g_symbols["SDL_CreateWindow"] = any(+[](const char*, int w, int h, uint64_t flags) {
    sdl_log("window " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(flags));
    return window_tag();
  });
  // Shares the beginning "destroy" with the context's entry below, so a test can count both with
  // one search, while a search for "window" finds only windows being made.
  g_symbols["SDL_DestroyWindow"] = any(+[](sdl3::Window*) { sdl_log("destroy-window"); });
  g_symbols["SDL_CreateRenderer"] = any(+[](sdl3::Window*, const char*) {
    return reinterpret_cast<sdl3::Renderer*>(uintptr_t{0x400});
  });
  g_symbols["SDL_SetRenderLogicalPresentation"] = any(+[](sdl3::Renderer*, int w, int h, int mode) {
    sdl_log("logical " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(mode));
    return true;
  });
  g_symbols["SDL_SetRenderVSync"] = any(+[](sdl3::Renderer*, int v) {
    sdl_log("vsync " + std::to_string(v));
    return true;
  });
  g_symbols["SDL_GL_SetAttribute"] = any(+[](int a, int v) {
    sdl_log("gl-attribute " + std::to_string(a) + "=" + std::to_string(v));
    return true;
  });
  g_symbols["SDL_GL_CreateContext"] = any(+[](sdl3::Window*) {
    return g_answers.context ? reinterpret_cast<sdl3::GLContextState*>(uintptr_t{0x500}) : nullptr;
  });
  g_symbols["SDL_GL_DestroyContext"] = any(+[](sdl3::GLContextState*) {
    sdl_log("destroy-context");
    return true;
  });
  g_symbols["SDL_GL_GetProcAddress"] = any(+[](const char* name) {
    // A name that isn't in the table gives null, which is how a missing OpenGL function looks to
    // the caller.
    auto it = g_gl.find(name);
    return reinterpret_cast<sdl3::FunctionPointer>(it == g_gl.end() ? nullptr : it->second);
  });
  g_symbols["SDL_GL_SetSwapInterval"] = any(+[](int v) {
    sdl_log("swap-interval " + std::to_string(v));
    return true;
  });
  g_symbols["SDL_CreateSurface"] = any(+[](int w, int h, uint32_t) {
    // One buffer and one surface serve all calls, so a second surface would share the first one's
    // pixels. The buffer has room for 640 x 480 pixels of 4 bytes; a larger surface must not be
    // asked for without enlarging it. The pitch is w * 4, with no padding between rows.
    static std::vector<uint8_t> pixels(640 * 480 * 4);
    static sdl3::Surface s{};
    s = sdl3::Surface{0, sdl3::kPixelAbgr8888, w, h, w * 4, pixels.data(), 1, nullptr};
    return &s;
  });
  g_symbols["SDL_CreateSoftwareRenderer"] = any(+[](sdl3::Surface*) {
    return reinterpret_cast<sdl3::Renderer*>(uintptr_t{0x600});
  });
  g_symbols["SDL_GetWindowSize"] = any(+[](sdl3::Window*, int* w, int* h) {
    *w = 1280, *h = 960;
    return true;
  });
  // The same function for both, so a window unit is one pixel, as on a display without scaling.
  g_symbols["SDL_GetWindowSizeInPixels"] = g_symbols["SDL_GetWindowSize"];
  g_symbols["SDL_CreateSurfaceFrom"] = any(+[](int, int, uint32_t, void*, int) {
    static sdl3::Surface s{};
    return &s;
  });
  g_symbols["SDL_SetWindowIcon"] = any(+[](sdl3::Window*, sdl3::Surface*) {
    sdl_log("icon");
    return true;
  });
  g_symbols["SDL_SetWindowFullscreen"] = any(+[](sdl3::Window*, bool on) {
    sdl_log(std::string("fullscreen ") + (on ? "on" : "off"));
    return true;
  });
  g_symbols["SDL_GetPrimaryDisplay"] = any(+[] { return uint32_t{1}; });
  g_symbols["SDL_GetDisplayUsableBounds"] = any(+[](uint32_t display, sdl3::Rect* rect) {
    // Without an answer the rectangle is left as it was, so the caller has to go by the result and
    // not by the rectangle.
    if (display != 1 || !g_answers.usable) return false;
    *rect = *g_answers.usable;
    return true;
  });
  g_symbols["SDL_SetWindowPosition"] = any(+[](sdl3::Window*, int x, int y) {
    sdl_log("position " + std::to_string(x) + "," + std::to_string(y));
    return true;
  });
  g_symbols["SDL_GetDisplayForWindow"] = any(+[](sdl3::Window*) { return uint32_t{1}; });
  g_symbols["SDL_GetCurrentDisplayMode"] = any(+[](uint32_t) {
    // Static because SDL hands out a pointer to the mode. The rate is filled in on each call,
    // which lets a test change it while the window is open.
    static sdl3::DisplayMode mode{};
    mode.refresh_rate = g_answers.refresh_rate;
    return static_cast<const sdl3::DisplayMode*>(&mode);
  });
  g_symbols["SDL_SetWindowRelativeMouseMode"] = any(+[](sdl3::Window*, bool) { return true; });
  g_symbols["SDL_RenderCoordinatesToWindow"] = any(+[](sdl3::Renderer*, float, float, float*, float*) { return true; });
  g_symbols["SDL_WarpMouseInWindow"] = any(+[](sdl3::Window*, float, float) {});
  g_symbols["SDL_OpenGamepad"] = any(+[](uint32_t) { return static_cast<sdl3::Gamepad*>(nullptr); });
}

// The map is keyed by std::string and can't be searched with a string_view, hence the copy. Null
// stands for a function this SDL doesn't have.
void* lookup(std::string_view name) {
  auto it = g_symbols.find(std::string(name));
  return it == g_symbols.end() ? nullptr : it->second;
}
const SdlLibrary* fake_library() { return sdl_library_for_tests(lookup); }

// Each test sets env and g_answers, calls open() and then looks at the state, the logged calls and
// the printed text. The tables have to be filled before the first open(), since the library is
// built from them.
class VideoOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    g_answers = Answers{};
    fill_gl();
    fill_sdl();
    set_sdl_loader_for_tests(fake_library);
    // The test's own map replaces the process environment, so a RECOMP_ variable set in the shell
    // can't change a result. A name not in the map is unset, which is different from one set to an
    // empty value.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
  }
  // The environment hook holds a pointer to this fixture and must not outlive it. This also
  // removes the hook for ending the process that one of the tests installs.
  void TearDown() override {
    set_sdl_loader_for_tests(nullptr);
    sys::hooks() = {};
  }
  // Keeps the standard output of the latest call in printed; what goes to standard error has to be
  // captured by the test. The logged calls are not cleared here, so a test that opens twice and
  // counts calls clears them in between.
  std::shared_ptr<VideoState> open(std::vector<uint8_t> icon = {}) {
    testkit::CapturedOutput output;
    std::shared_ptr<VideoState> v = video_open("Morvanteth", icon);
    printed = output.text();
    return v;
  }
  std::map<std::string, std::string> env;
  std::string printed;
};

TEST_F(VideoOpen, CpuTakesTheSdlRendererWithoutTryingOpenGl) {
  env["RECOMP_GLIDE"] = "cpu";
  auto v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, RendererKind::sdl_renderer);
  EXPECT_EQ(calls_starting("window"), (std::vector<std::string>{"window 1280x960 32"}));
  EXPECT_TRUE(calls_starting("gl-attribute").empty());
  EXPECT_EQ(calls_starting("hint"), (std::vector<std::string>{"hint SDL_MOUSE_RELATIVE_SYSTEM_SCALE=1"}));
  EXPECT_EQ(calls_starting("init"), (std::vector<std::string>{"init 32", "init 8192"}));
  EXPECT_EQ(calls_starting("logical"), (std::vector<std::string>{"logical 640x480 2"}));
  EXPECT_EQ(calls_starting("create-texture"), (std::vector<std::string>{"create-texture 640,480 xrgb"}));
  EXPECT_EQ(calls_starting("vsync"), (std::vector<std::string>{"vsync 1"}));
  EXPECT_TRUE(v->vsync);
  EXPECT_EQ(printed, "");
}

TEST_F(VideoOpen, OpenGlIsTriedForAnyOtherValue) {
  // The value is compared with its case: "CPU" isn't "cpu", so OpenGL is tried.
  env["RECOMP_GLIDE"] = "CPU";
  auto v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, RendererKind::opengl);
  // 34 is the 32 of the processor's path plus 2, the flag for a window OpenGL can draw in.
  EXPECT_EQ(calls_starting("window"), (std::vector<std::string>{"window 1280x960 34"}));
  EXPECT_EQ(calls_starting("gl-attribute"),
            (std::vector<std::string>{"gl-attribute 17=3", "gl-attribute 18=3", "gl-attribute 20=1"}));
  EXPECT_EQ(printed, "OpenGL 3.3 fake on Fancy Card 9000\n");
  EXPECT_EQ(calls_starting("swap-interval"), (std::vector<std::string>{"swap-interval 1"}));
  ASSERT_TRUE(v->overlay);
  EXPECT_EQ(v->overlay->w, 640);
  EXPECT_NE(v->picture_texture, v->overlay_texture);
}

TEST_F(VideoOpen, SoftwareOpenGlFallsBackUnlessGpuIsAsked) {
  // The first name lacks the word "software" and the second has it in capitals; both have to be
  // recognised.
  for (const char* renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa SOFTWARE renderer"}) {
    g_answers.renderer = renderer;
    fake_sdl().calls.clear();
    auto v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->kind, RendererKind::sdl_renderer) << renderer;
    EXPECT_EQ(printed, "OpenGL here is software (" + std::string(renderer) + "), so the processor draws\n");
    // OpenGL tells its renderer only once there is a context, and a context needs a window. So the
    // first window is made for OpenGL, and after the answer it is replaced by one without that
    // flag.
    EXPECT_EQ(calls_starting("window"), (std::vector<std::string>{"window 1280x960 34", "window 1280x960 32"}));
    EXPECT_EQ(calls_starting("destroy").size(), 2u) << "the context and the first window";
  }
  // The renderer is still the last software one from the loop; being asked for by name is what
  // makes it acceptable.
  env["RECOMP_GLIDE"] = "gpu";
  auto v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, RendererKind::opengl);
}

TEST_F(VideoOpen, OpenGlFailuresSayWhyAndFallBack) {
  g_answers.context = false;
  auto v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, RendererKind::sdl_renderer);
  EXPECT_EQ(printed, "no OpenGL 3.3 here, so the processor draws\n");

  g_answers.context = true;
  g_answers.shader_compiles = false;
  v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, RendererKind::sdl_renderer);
  // The context works this time, so the line with version and renderer comes first and is cut off
  // here. If there were no line break, find() would give npos, npos + 1 is 0, and the whole text
  // would be compared.
  EXPECT_EQ(printed.substr(printed.find('\n') + 1),
            "OpenGL can't be used, so the processor draws: 0:3: syntax error\n");

  g_answers.shader_compiles = true;
  // A missing function is reported on standard error, unlike the two failures above, and the
  // window still opens with the processor drawing.
  g_gl.erase("glUniform1fv");
  ::testing::internal::CaptureStderr();
  v = open();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "this OpenGL has no glUniform1fv\n");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, RendererKind::sdl_renderer);

  // No renderer for the overlay: the processor draws, and no overlay is
  // left behind for OpenGL's path.
  fill_gl();
  g_symbols["SDL_CreateSoftwareRenderer"] = any(+[](sdl3::Surface*) { return static_cast<sdl3::Renderer*>(nullptr); });
  v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, RendererKind::sdl_renderer);
  EXPECT_EQ(v->overlay, nullptr);
}

TEST_F(VideoOpen, IconOfExactlyOneSizeIsShown) {
  env["RECOMP_GLIDE"] = "cpu";
  // One byte too few and one too many: the size has to match exactly, and an icon of another size
  // is left out without stopping the window.
  for (size_t size : {16383u, 16385u}) {
    fake_sdl().calls.clear();
    open(std::vector<uint8_t>(size));
    EXPECT_TRUE(calls_starting("icon").empty()) << size;
  }
  // The calls aren't cleared before this, but the last round logged no icon, so the single one
  // found comes from here.
  open(std::vector<uint8_t>(16384));
  EXPECT_EQ(calls_starting("icon").size(), 1u);
}

TEST_F(VideoOpen, FullscreenOnlyForExactlyOneAndVsyncUnlessSwitchedOff) {
  env["RECOMP_FULLSCREEN"] = "true";
  env["RECOMP_NO_VSYNC"] = "";
  auto v = open();
  EXPECT_FALSE(v->fullscreen);
  EXPECT_TRUE(calls_starting("fullscreen").empty());
  EXPECT_EQ(calls_starting("swap-interval"), (std::vector<std::string>{"swap-interval 0"}));
  EXPECT_FALSE(v->vsync);
  env["RECOMP_FULLSCREEN"] = "1";
  v = open();
  EXPECT_TRUE(v->fullscreen);
  EXPECT_EQ(calls_starting("fullscreen"), (std::vector<std::string>{"fullscreen on"}));
}

TEST_F(VideoOpen, WithoutADisplaySomeoneSeesTheRunStopsWithOneLine) {
  struct Case {
    bool init;
    const char* driver;
    const char* why;
  } cases[] = {{false, "x11", "SDL's video couldn't start (no video here)"},
               {true, "offscreen", "SDL's video driver \"offscreen\" shows nothing"},
               {true, "dummy", "SDL's video driver \"dummy\" shows nothing"},
               {true, nullptr, "SDL's video driver \"\" shows nothing"}};
  // Stands in for ending the process. It throws so that, like a real exit, it doesn't return to
  // the code that called it, and the test can catch the exit code.
  sys::hooks().exit_process = [](int code) { throw code; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_answers.init = c.init;
    g_answers.driver = c.driver;
    fake_sdl().calls.clear();
    ::testing::internal::CaptureStderr();
    // Stays 0 if video_open returns normally, so the check for 1 below also shows that the run was
    // stopped.
    int code = 0;
    try {
      video_open("Morvanteth", {});
    } catch (int exit_code) {
      code = exit_code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("no display: ") + c.why +
                  "; to run without a window, set RECOMP_HEADLESS=1 or a test script in RECOMP_SCRIPT\n");
    EXPECT_TRUE(calls_starting("window").empty()) << "no window was made";
  }

  // A test script does without the window: it goes on headless, silently.
  env["RECOMP_SCRIPT"] = "wait:10";
  // The hook that throws is still in place, so an attempt to end the process would fail this part
  // too.
  g_answers.init = false;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(open(), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(printed, "");
}

// The window fits the display's usable area, 4:3, on both paths; where
// 1280 x 960 fits, the window system places it as before.
TEST_F(VideoOpen, TheWindowFitsTheDisplaysUsableArea) {
  // The expected sizes leave 48 lines of the area's height for the frame and take the largest
  // multiple of 4 x 3 that fits. For 1366 x 728: 728 - 48 = 680, 680 / 3 = 226 whole, so 904 x
  // 678, centred at (1366 - 904) / 2 = 231 and 40 lines down. A very small area gets 320 x 240,
  // which may reach beyond its sides but starts at its top.
  struct Case {
    const char* name;
    std::optional<sdl3::Rect> usable;
    const char* window;    // the size asked for
    const char* position;  // where it is put; none: left to the window system
  } cases[] = {
      {"no answer", std::nullopt, "1280x960", nullptr},
      {"an area without width", sdl3::Rect{0, 0, 0, 1000}, "1280x960", nullptr},
      {"an area without height", sdl3::Rect{0, 0, 1000, 0}, "1280x960", nullptr},
      {"1920 x 1080 with a task bar", sdl3::Rect{0, 0, 1920, 1040}, "1280x960", nullptr},
      {"just room for the whole window and its frame", sdl3::Rect{0, 0, 1280, 1008}, "1280x960", nullptr},
      {"a line short of it", sdl3::Rect{0, 0, 1280, 1007}, "1276x957", "position 2,40"},
      {"a display on its side: the width decides", sdl3::Rect{0, 0, 800, 1280}, "800x600", "position 0,340"},
      {"1366 x 768 with a task bar", sdl3::Rect{0, 0, 1366, 728}, "904x678", "position 231,40"},
      {"1366 x 768, no task bar", sdl3::Rect{0, 0, 1366, 768}, "960x720", "position 203,40"},
      {"1024 x 768", sdl3::Rect{0, 0, 1024, 768}, "960x720", "position 32,40"},
      {"800 x 600, a panel on top", sdl3::Rect{0, 28, 800, 572}, "696x522", "position 52,68"},
      {"1280 x 1024, a task bar", sdl3::Rect{0, 0, 1280, 984}, "1248x936", "position 16,40"},
      {"a display left of the primary one's origin", sdl3::Rect{-1366, 0, 1366, 728}, "904x678",
       "position -1135,40"},
      {"tiny", sdl3::Rect{0, 0, 200, 150}, "320x240", "position -60,0"},
  };
  for (const char* glide : {"cpu", "gpu"}) {
    env["RECOMP_GLIDE"] = glide;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", RECOMP_GLIDE=" + glide);
      g_answers.usable = c.usable;
      fake_sdl().calls.clear();
      ASSERT_TRUE(open());
      const std::vector<std::string> windows = calls_starting("window");
      ASSERT_EQ(windows.size(), 1u);
      // Cuts the size out of the entry: in "window 1280x960 32" it starts after the 7 characters
      // of "window " and ends at the next space. The flags are left out because they differ
      // between the two paths.
      EXPECT_EQ(windows[0].substr(7, windows[0].find(' ', 7) - 7), c.window);
      EXPECT_EQ(calls_starting("position"),
                c.position ? std::vector<std::string>{c.position} : std::vector<std::string>{});
    }
  }
  // The placement itself: inside the area, exactly 4:3, room for the title.
  for (const sdl3::Rect area : {sdl3::Rect{0, 0, 1366, 728}, sdl3::Rect{0, 0, 1024, 740}, sdl3::Rect{0, 0, 800, 560},
                                sdl3::Rect{10, 20, 1600, 852}, sdl3::Rect{0, 0, 768, 1320}}) {
    const WindowPlacement p = game_window_placement(area);
    ASSERT_TRUE(p.placed);
    // Multiplied out, so that no integer division hides a remainder: 904 * 3 and 678 * 4 are both
    // 2712.
    EXPECT_EQ(p.width * 3, p.height * 4);
    EXPECT_GE(p.x, area.x);
    EXPECT_LE(p.x + p.width, area.x + area.w);
    EXPECT_GE(p.y - area.y, 30) << "room for a title bar";
    EXPECT_LE(p.y + p.height, area.y + area.h);
  }
}

TEST_F(VideoOpen, AMissingFunctionStops) {
  // This function is required, so its absence ends the run even though nothing has been drawn yet.
  g_symbols.erase("SDL_RenderLine");
  EXPECT_FATAL(open(), "this SDL3 has no SDL_RenderLine");
}

TEST_F(VideoOpen, DisplayIntervalFollowsTheWindowsDisplay) {
  auto v = open();
  // Changed after opening, so the interval has to be asked for anew and not remembered. In
  // nanoseconds, 1,000,000,000 / 144 is about 6,944,444; the tolerance of 2 leaves room for
  // rounding.
  g_answers.refresh_rate = 144;
  EXPECT_NEAR(static_cast<double>(display_frame_interval(*v)), 6'944'444, 2);
  // SDL gives 0 for a rate it doesn't know. There is nothing to divide by then, and the interval
  // falls back to about a sixtieth of a second.
  g_answers.refresh_rate = 0;
  EXPECT_EQ(display_frame_interval(*v), 16'667'000u);
}

// The characters come from SDL's text input where it has one; where it
// has none, or can't start it, the keys give their own.
TEST_F(VideoOpen, TextInputIsStartedForTheWindow) {
  env["RECOMP_GLIDE"] = "cpu";
  struct Case {
    const char* name;
    std::optional<bool> starts;  // none: SDL has no text input
    bool keys_give_characters;
  } cases[] = {{"started", true, false}, {"refused", false, true}, {"missing", std::nullopt, true}};
  // Static so that the lambda can read it without a capture, which would keep it from becoming a
  // function pointer.
  static bool starts = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_sdl().calls.clear();
    // Removes the function the round before put in; otherwise the "missing" case would still find
    // it.
    g_symbols.erase("SDL_StartTextInput");
    if (c.starts) {
      starts = *c.starts;
      g_symbols["SDL_StartTextInput"] = any(+[](sdl3::Window* w) {
        sdl_log(w == window_tag() ? "text-input" : "text-input elsewhere");
        return starts;
      });
    }
    auto v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->keys_give_characters, c.keys_give_characters);
    EXPECT_EQ(calls_starting("text-input").size(), c.starts ? 1u : 0u);
  }
}

// Fullscreen lays the window over its display first; leaving it gives the
// window back the place and size it had.
TEST_F(VideoOpen, FullscreenAndBackKeepTheWindowsPlace) {
  env["RECOMP_GLIDE"] = "cpu";
  g_symbols["SDL_GetWindowPosition"] = any(+[](sdl3::Window*, int* x, int* y) {
    *x = 10, *y = 20;
    return true;
  });
  g_symbols["SDL_SetWindowSize"] = any(+[](sdl3::Window*, int w, int h) {
    sdl_log("size " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  });
  // The display starts at 1920 and not at 0, so a window that wasn't moved to its own display
  // would show in the expected position.
  g_symbols["SDL_GetDisplayBounds"] = any(+[](uint32_t display, sdl3::Rect* rect) {
    if (display != 1) return false;
    *rect = {1920, 0, 1366, 768};
    return true;
  });
  auto v = open();
  ASSERT_TRUE(v);
  // Drops the calls made while opening, so that only those of the two switches are compared.
  fake_sdl().calls.clear();
  video_toggle_fullscreen(*v);
  EXPECT_TRUE(v->fullscreen);
  video_toggle_fullscreen(*v);
  EXPECT_FALSE(v->fullscreen);
  // Collected in one list because the order between the kinds of call is what counts: place and
  // size are set before fullscreen goes on, and given back only after it is off. Separate searches
  // for each kind would lose that.
  std::vector<std::string> calls;
  for (const std::string& call : fake_sdl().calls)
    if (call.starts_with("position") || call.starts_with("size") || call.starts_with("fullscreen")) calls.push_back(call);
  EXPECT_EQ(calls, (std::vector<std::string>{"position 1920,0", "size 1366x768", "fullscreen on", "fullscreen off",
                                             "size 1280x960", "position 10,20"}));
}

}  // namespace
}  // namespace recomp
