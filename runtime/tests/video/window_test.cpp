// A real window (under Xvfb on CI): a known picture is presented by the SDL
// renderer and by the OpenGL presenter, read back, and compared. Skipped
// where there is no display or no SDL.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/host_state.h"
#include "video/dialog.h"
#include "video/video.h"
#include "sys/platform.h"
#include "guest_test.h"
#include "window_check.h"

namespace recomp {
namespace {

constexpr int kCols = 8, kRows = 6;  // blocks of 80 x 80 screen pixels

uint16_t block_colour(int col, int row) {
  const uint16_t r = static_cast<uint16_t>((col * 4 + row) & 31);
  const uint16_t g = static_cast<uint16_t>((row * 10 + col * 3 + 1) & 63);
  const uint16_t b = static_cast<uint16_t>((31 - col * 3 - row) & 31);
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// The pixels of a PNG file as our writer lays it out (stored blocks only).
std::optional<RgbPicture> read_stored_png(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
  const auto be32 = [&](size_t at) {
    return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
  };
  if (f.size() < 45) return std::nullopt;
  RgbPicture p;
  p.width = static_cast<int32_t>(be32(16));
  p.height = static_cast<int32_t>(be32(20));
  std::vector<uint8_t> filtered;
  size_t at = 33 + 8 + 2;  // IDAT data, past the zlib header
  for (;;) {
    const bool last = f[at] & 1;
    const size_t n = f[at + 1] | f[at + 2] << 8;
    filtered.insert(filtered.end(), f.begin() + static_cast<long>(at + 5), f.begin() + static_cast<long>(at + 5 + n));
    at += 5 + n;
    if (last) break;
  }
  const size_t row = size_t(p.width) * 3;
  for (size_t y = 0; y < size_t(p.height); ++y)
    p.pixels.insert(p.pixels.end(), filtered.begin() + static_cast<long>(y * (row + 1) + 1),
                    filtered.begin() + static_cast<long>((y + 1) * (row + 1)));
  return p;
}

class Window : public testkit::GuestTest {
 protected:
  void SetUp() override {
    if (const auto why = testkit::why_no_window([](const char* n) { return sys::get_env(n); })) GTEST_SKIP() << *why;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) picture_[y * 640 + x] = block_colour(x / 80, y / 80);
    auto source = std::make_shared<ScreenSource>();
    source->ddraw_pictures = [this] { return flips_; };
    source->last_frame_ns = [] { return sys::monotonic_ns(); };
    source->ddraw_picture = [this] { return ScreenPicture{ScreenPicture::Form::rgb565, picture_, 640, 480, 1280}; };
    host().screen = source;
    sys::set_env("RECOMP_NO_VSYNC", "1");
  }
  void TearDown() override {
    sys::unset_env("RECOMP_GLIDE");
    sys::unset_env("RECOMP_NO_VSYNC");
  }

  // Opens the window for one path and presents the picture once.
  std::shared_ptr<VideoState> open(const char* glide) {
    sys::set_env("RECOMP_GLIDE", glide);
    std::shared_ptr<VideoState> video = video_open("window test", {});
    if (!video) return nullptr;
    host().video = video;
    ++flips_;
    present_frame(ctx);
    return video;
  }

  // Every block's centre in the read-back window shows the block's colour
  // (but the two the statistics panel covers, when it is shown).
  void expect_blocks(const RgbPicture& p, const char* path, bool panel = false) {
    // Three bytes a pixel, rows packed, nothing past the last row.
    ASSERT_EQ(p.pixels.size(), size_t(p.width) * p.height * 3) << path;
    const LetterboxRect view = letterbox_rect(p.width, p.height, 640, 480);
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kCols; ++col) {
        if (panel && row == 0 && col < 2) continue;
        const int x = view.x + (col * 80 + 40) * view.width / 640;
        const int y = view.y + (row * 80 + 40) * view.height / 480;
        const uint8_t* px = &p.pixels[(size_t(y) * p.width + x) * 3];
        const uint32_t got = uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
        EXPECT_EQ(got, widen_565(block_colour(col, row)))
            << path << ": block " << col << "," << row << " at " << x << "," << y;
      }
  }

  uint64_t flips_ = 0;
  uint16_t picture_[640 * 480];
};

TEST_F(Window, BothPresentersShowTheSamePicture) {
  std::shared_ptr<VideoState> sdl_path = open("cpu");
  if (!sdl_path) GTEST_SKIP() << "no window could be opened (no SDL, or SDL's video couldn't start)";
  ASSERT_EQ(sdl_path->kind, RendererKind::sdl_renderer);
  std::optional<RgbPicture> first = read_window_pixels(*sdl_path);
  ASSERT_TRUE(first) << "the SDL renderer's window couldn't be read back";
  expect_blocks(*first, "SDL renderer");

  // "gpu" takes OpenGL even where it is drawn in software, as under Xvfb.
  std::shared_ptr<VideoState> gl_path = open("gpu");
  ASSERT_TRUE(gl_path);
  if (gl_path->kind != RendererKind::opengl) GTEST_SKIP() << "no OpenGL 3.3 core here";
  std::optional<RgbPicture> second = read_window_pixels(*gl_path);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width, first->width);
  EXPECT_EQ(second->height, first->height);
  expect_blocks(*second, "OpenGL presenter");

  // The notice line goes over the picture through the overlay: white
  // glyph pixels at its place, the picture untouched below it.
  set_overlay_text(*gl_path, "HHHH");
  ++flips_;
  present_frame(ctx);
  std::optional<RgbPicture> noticed = read_window_pixels(*gl_path);
  ASSERT_TRUE(noticed);
  const LetterboxRect view = letterbox_rect(noticed->width, noticed->height, 640, 480);
  int white = 0;
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 36; ++x) {
      const int wx = view.x + x * view.width / 640, wy = view.y + y * view.height / 480;
      const uint8_t* px = &noticed->pixels[(size_t(wy) * noticed->width + wx) * 3];
      white += px[0] == 255 && px[1] == 255 && px[2] == 255;
    }
  EXPECT_GT(white, 10);
  expect_blocks(RgbPicture{*noticed}, "OpenGL presenter with a notice");  // block centres lie below the line
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

#ifndef _WIN32
// The window's place and size as the X server has them (SDL's own answers
// are what it asked for), through xwininfo; nothing where there is none.
std::optional<sdl3::Rect> x_window(const std::string& title) {
  std::FILE* p = ::popen(("xwininfo -name '" + title + "' 2>/dev/null").c_str(), "r");
  if (!p) return std::nullopt;
  sdl3::Rect r{};
  int found = 0;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    found += std::sscanf(line, " Absolute upper-left X: %d", &r.x) == 1;
    found += std::sscanf(line, " Absolute upper-left Y: %d", &r.y) == 1;
    found += std::sscanf(line, " Width: %d", &r.w) == 1;
    found += std::sscanf(line, " Height: %d", &r.h) == 1;
  }
  ::pclose(p);
  if (found != 4) return std::nullopt;
  return r;
}
#else
std::optional<sdl3::Rect> x_window(const std::string&) { return std::nullopt; }
#endif

bool same_rect(const std::optional<sdl3::Rect>& a, const sdl3::Rect& b) {
  return a && a->x == b.x && a->y == b.y && a->w == b.w && a->h == b.h;
}

// The suite's display has no window manager. Fullscreen there is the
// window laid over the display, and F11 twice gives back the window where
// it was and as large, its picture and the statistics panel as before.
TEST_F(Window, FullscreenTwiceGivesTheWindowBack) {
  InputEvent f11;
  f11.keycode = kKeyF11;
  f11.scancode = 68;
  const auto press_f11 = [&] {
    f11.kind = InputEventKind::key_down;
    handle_sdl_event(ctx, f11);
    f11.kind = InputEventKind::key_up;
    handle_sdl_event(ctx, f11);
    ++flips_;
    present_frame(ctx);
  };
  for (const char* glide : {"cpu", "gpu"}) {
    SCOPED_TRACE(glide);
    sys::set_env("RECOMP_GLIDE", glide);
    const std::string title = std::string("fullscreen test ") + glide + " " + std::to_string(::getpid());
    std::shared_ptr<VideoState> video = video_open(title, {});
    if (!video) GTEST_SKIP() << "no window could be opened (no SDL, or SDL's video couldn't start)";
    if (std::string(glide) == "gpu" && video->kind != RendererKind::opengl) continue;  // no OpenGL 3.3 core here
    host().video = video;
    video->stats_shown = true;
    ++flips_;
    present_frame(ctx);
    const SdlFunctions& f = video->sdl;
    ASSERT_TRUE(f.SDL_GetWindowPosition && f.SDL_GetWindowSize && f.SDL_GetDisplayBounds);
    const auto sdl_place = [&] {
      sdl3::Rect r{};
      f.SDL_GetWindowPosition(video->window, &r.x, &r.y);
      f.SDL_GetWindowSize(video->window, &r.w, &r.h);
      return r;
    };
    const sdl3::Rect windowed = sdl_place();
    const std::optional<sdl3::Rect> x_windowed = x_window(title);
    if (!x_windowed) std::printf("no xwininfo here: only SDL's answers are checked\n");
    sdl3::Rect display{};
    ASSERT_TRUE(f.SDL_GetDisplayBounds(f.SDL_GetDisplayForWindow(video->window), &display));
    ASSERT_FALSE(same_rect(windowed, display)) << "the window already covers the display";

    press_f11();
    EXPECT_TRUE(video->fullscreen);
    EXPECT_TRUE(same_rect(sdl_place(), display));
    if (x_windowed) {
      EXPECT_TRUE(same_rect(x_window(title), display)) << "the window isn't over the display";
    }
    std::optional<RgbPicture> full = read_window_pixels(*video);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width, display.w);
    expect_blocks(*full, "fullscreen", true);

    press_f11();
    EXPECT_FALSE(video->fullscreen);
    EXPECT_TRUE(same_rect(sdl_place(), windowed));
    if (x_windowed) {
      EXPECT_TRUE(same_rect(x_window(title), *x_windowed)) << "the window isn't back";
    }
    std::optional<RgbPicture> back = read_window_pixels(*video);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, windowed.w);
    expect_blocks(*back, "back in the window", true);
    // The panel's plain background, away from its text and bars: dark.
    const LetterboxRect view = letterbox_rect(back->width, back->height, 640, 480);
    const uint8_t* px = &back->pixels[(size_t(view.y + 35 * view.height / 480) * back->width +
                                       static_cast<size_t>(view.x + 150 * view.width / 640)) * 3];
    EXPECT_LT(px[0] + px[1] + px[2], 60) << "no statistics panel";
  }
}

TEST_F(Window, QuestionPictureIsSavedFromTheOpenGlWindowOnly) {
  const std::string out = (std::filesystem::temp_directory_path() / ("question-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(out);
  host().script_out_dir = out;
  host().script_running = true;
  host().script_answer = true;
  for (const char* glide : {"cpu", "gpu"}) {
    std::shared_ptr<VideoState> video = open(glide);
    if (!video) GTEST_SKIP() << "no window could be opened (no SDL, or SDL's video couldn't start)";
    std::filesystem::remove(out + "/question.png");
    testkit::CapturedOutput output;
    EXPECT_TRUE(ask_question(ctx, "Give up?", "Really?", "Give up", "Keep playing"));
    if (video->kind != RendererKind::opengl) {
      // The processor's window is not read back: answered, no picture.
      EXPECT_EQ(output.text(), "question: Give up? Give up\n") << glide;
      EXPECT_FALSE(std::filesystem::exists(out + "/question.png")) << glide;
      EXPECT_EQ(video->last_source, PictureSource::none) << "the game's next picture replaces the question";
      continue;
    }
    EXPECT_EQ(output.text(), "question: Give up? Give up\nquestion saved as question.png\n") << glide;
    std::optional<RgbPicture> p = read_stored_png(out + "/question.png");
    ASSERT_TRUE(p) << glide;
    // Button 2 is the highlighted one: amber, away from its label.
    const QuestionLayout layout = question_layout("Give up?", "Really?", nullptr);
    const LetterboxRect view = letterbox_rect(p->width, p->height, 640, 480);
    const int x = view.x + static_cast<int>(layout.buttons[1].x + 4) * view.width / 640;
    const int y = view.y + static_cast<int>(layout.buttons[1].y + 4) * view.height / 480;
    const uint8_t* px = &p->pixels[(size_t(y) * p->width + x) * 3];
    EXPECT_EQ(px[0], 230) << glide;
    EXPECT_EQ(px[1], 180) << glide;
    EXPECT_EQ(px[2], 70) << glide;
    EXPECT_EQ(video->last_source, PictureSource::none) << "the game's next picture replaces the question";
  }
  std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace recomp
