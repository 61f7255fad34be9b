// When and how the emulated display's pictures reach the window: new
// pictures, pictures drawn only by blits, the Glide screen, the notice line
// and the statistics panel. The SDL functions are fakes.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_window.h"
#include "host/host_state.h"
#include "user32/messages.h"
#include "sys/platform.h"

namespace recomp {
namespace {

using testkit::calls_starting;
using testkit::fake_sdl;

constexpr uint64_t kMs = 1'000'000;

class Presentation : public testkit::GuestTest {
 protected:
  void SetUp() override {
    sys::hooks().monotonic_ns = [this] { return now; };
    host().video = std::make_shared<VideoState>();
    video().last_present_ns = now;
    testkit::install_fake_sdl(video());
    auto source = std::make_shared<ScreenSource>();
    source->ddraw_pictures = [this] { return flips; };
    source->last_frame_ns = [this] { return last_flip_ns; };
    source->ddraw_picture = [this] { return ScreenPicture{ScreenPicture::Form::rgb565, screen, 640, 480, 1280}; };
    source->glide_pictures = [this] { return glide_open ? std::optional<uint64_t>(glide_count) : std::nullopt; };
    source->glide_picture = [this] {
      return ScreenPicture{ScreenPicture::Form::xrgb8888, glide_frame.data(), glide_w, glide_h, glide_w * 4};
    };
    host().screen = source;
    std::fill(std::begin(screen), std::end(screen), uint16_t{0xF800});
  }
  void TearDown() override { sys::hooks() = {}; }

  VideoState& video() { return *host().video; }
  size_t presents() { return calls_starting("present").size(); }
  void flip() {
    ++flips;
    last_flip_ns = now;
  }

  uint64_t now = 1000 * kMs;
  uint64_t flips = 0, last_flip_ns = 0;
  bool glide_open = false;
  uint64_t glide_count = 0;
  uint32_t glide_w = 640, glide_h = 480;
  std::vector<uint32_t> glide_frame = std::vector<uint32_t>(1280 * 960, 0xFF00FF00);
  uint16_t screen[640 * 480];
};

TEST_F(Presentation, WithoutAWindowNothingIsPolledOrShown) {
  host().video.reset();
  present_frame(ctx);
  EXPECT_EQ(fake_sdl().polls, 0);
  EXPECT_TRUE(fake_sdl().calls.empty());
}

TEST_F(Presentation, EveryFlipIsShownEvenWithEqualPixels) {
  present_frame(ctx);  // the first call shows what there is
  EXPECT_EQ(presents(), 1u);
  flip();
  now += 1 * kMs;
  present_frame(ctx);
  flip();
  now += 1 * kMs;
  present_frame(ctx);
  EXPECT_EQ(presents(), 3u);
  now += 1 * kMs;
  present_frame(ctx);  // nothing new, and the last flip is recent
  EXPECT_EQ(presents(), 3u);
  // Flipped pictures add no frame time here (the frame pacing does).
  EXPECT_EQ(video().frame_times.size(), 0u);
}

TEST_F(Presentation, PictureDrawnOnlyByBlitsIsShownAfter50MsThenEveryFrame) {
  flip();
  present_frame(ctx);
  ASSERT_EQ(presents(), 1u);
  now += 49 * kMs;
  present_frame(ctx);
  EXPECT_EQ(presents(), 1u) << "a flip came less than 50 ms ago";
  now += 1 * kMs;
  present_frame(ctx);
  EXPECT_EQ(presents(), 2u);
  ASSERT_EQ(video().frame_times.size(), 1u);
  EXPECT_FLOAT_EQ(video().frame_times[0], 50.0f);
  now += 16 * kMs;
  present_frame(ctx);
  EXPECT_EQ(presents(), 2u) << "less than 16.667 ms since the last presentation";
  now += 1 * kMs;
  present_frame(ctx);
  EXPECT_EQ(presents(), 3u);
  EXPECT_EQ(video().frame_times.size(), 2u);
}

TEST_F(Presentation, DisplayWithoutAPictureAddsNoFrameTimes) {
  host().screen->ddraw_picture = [] { return std::optional<ScreenPicture>(); };
  for (int i = 0; i < 5; ++i) {
    now += 100 * kMs;
    present_frame(ctx);
  }
  EXPECT_EQ(presents(), 0u);
  EXPECT_EQ(video().frame_times.size(), 0u);
}

TEST_F(Presentation, GlideScreenShowsItsPicturesAndFrontBufferUnlocks) {
  flips = 7;
  present_frame(ctx);
  ASSERT_EQ(presents(), 1u);
  // The Glide screen opens with a count equal to the last DirectDraw one.
  glide_open = true;
  glide_count = 7;
  present_frame(ctx);
  EXPECT_EQ(presents(), 2u);
  now += 500 * kMs;
  present_frame(ctx);
  EXPECT_EQ(presents(), 2u) << "the Glide screen has nothing new";
  ++glide_count;  // a swap, or an unlock of a front-buffer lock
  present_frame(ctx);
  EXPECT_EQ(presents(), 3u);
}

TEST_F(Presentation, PicturesReachTheTextureWidenedAndAtTheirOwnSize) {
  screen[0] = 0x2000;
  screen[1] = 0x0020;
  present_frame(ctx);
  ASSERT_EQ(fake_sdl().uploads.size(), 1u);
  EXPECT_EQ(fake_sdl().uploads[0][0], 0x200000u);
  EXPECT_EQ(fake_sdl().uploads[0][1], 0x000400u);
  EXPECT_EQ(calls_starting("update"), (std::vector<std::string>{"update 2560"}));
  EXPECT_EQ(calls_starting("texture"), (std::vector<std::string>{"texture 0,0,640,480"}));

  // A larger Glide frame gets a texture of its size; the smaller DirectDraw
  // picture after it gets one of its own again, never a copy past its end.
  glide_open = true;
  glide_w = 1280, glide_h = 960;
  present_frame(ctx);
  glide_open = false;
  present_frame(ctx);
  EXPECT_EQ(fake_sdl().textures, (std::vector<std::pair<int, int>>{{1280, 960}, {640, 480}}));
  EXPECT_EQ(calls_starting("update"), (std::vector<std::string>{"update 2560", "update 5120", "update 2560"}));
  EXPECT_EQ(video().frame_width, 640);
  // Each texture replaced is given back, none kept for the rest of the run.
  EXPECT_EQ(calls_starting("destroy-texture").size(), 2u);
}

TEST_F(Presentation, NoticeLineSitsBelowThePanelAndLastsThreeSeconds) {
  set_overlay_text(video(), "0123456789");
  present_frame(ctx);
  EXPECT_EQ(calls_starting("fill"), (std::vector<std::string>{"fill 2,2,84,12"}));
  EXPECT_EQ(calls_starting("text "), (std::vector<std::string>{"text 4,4 0123456789"}));

  fake_sdl().calls.clear();
  video().stats_shown = true;
  flip();
  present_frame(ctx);
  EXPECT_EQ(calls_starting("text 4,86"), (std::vector<std::string>{"text 4,86 0123456789"}));
  EXPECT_EQ(calls_starting("fill 2,84"), (std::vector<std::string>{"fill 2,84,84,12"}));

  fake_sdl().calls.clear();
  now += 3000 * kMs;
  flip();
  present_frame(ctx);
  EXPECT_TRUE(calls_starting("text 4,86").empty());
}

// A notice wider than the screen is broken at spaces into lines that fit;
// a word longer than a line is cut.
TEST_F(Presentation, ALongNoticeGoesOnLinesThatFitTheScreen) {
  const std::string path = "/home/player/Games/" + std::string(70, 'm') + "/Save/Addn06.sav";
  set_overlay_text(video(), "The game could not be saved in " + path + ": Permission denied.");
  present_frame(ctx);
  EXPECT_EQ(calls_starting("fill"), (std::vector<std::string>{"fill 2,2,628,32"}));
  EXPECT_EQ(calls_starting("text "), (std::vector<std::string>{
                                         "text 4,4 The game could not be saved in",
                                         "text 4,14 /home/player/Games/" + std::string(59, 'm'),
                                         "text 4,24 " + std::string(11, 'm') + "/Save/Addn06.sav: Permission denied.",
                                     }));
}

TEST_F(Presentation, StatisticsBarsAreColouredAndCappedAt50) {
  for (float t : {10.0f, 36.4f, 50.0f, 80.0f}) video().frame_times.add(t);
  video().stats_shown = true;
  present_frame(ctx);
  const std::vector<std::string>& calls = fake_sdl().calls;
  const auto bar = [&](const std::string& line) {
    auto it = std::find(calls.begin(), calls.end(), line);
    EXPECT_NE(it, calls.end()) << line;
    return it == calls.begin() || it == calls.end() ? std::string() : *(it - 1);  // the colour before it
  };
  EXPECT_EQ(bar("line 4,78,4,68"), "color 60,220,60,255");
  EXPECT_EQ(bar("line 5,78,5,41.6"), "color 240,200,60,255");
  EXPECT_EQ(bar("line 6,78,6,28"), "color 240,200,60,255");
  EXPECT_EQ(bar("line 7,78,7,28"), "color 240,50,60,255");
  // 4 frames of 44.1 ms on average: 23 FPS, the longest 80 ms.
  EXPECT_EQ(calls_starting("text 4,4"), (std::vector<std::string>{"text 4,4 23 FPS 44.1 ms max 80"}));
  EXPECT_EQ(calls_starting("text 4,15").size(), 1u);
}

TEST_F(Presentation, OpenGlPathDrawsTheOverlayOnlyWhenSomethingIsOnIt) {
  video().kind = RendererKind::opengl;  // no OpenGL table: the presenter draws nothing
  present_frame(ctx);
  EXPECT_EQ(calls_starting("swap").size(), 1u);
  EXPECT_TRUE(calls_starting("clear").empty());
  set_overlay_text(video(), "hello");
  flip();
  present_frame(ctx);
  EXPECT_EQ(calls_starting("color 0,0,0,0").size(), 1u);
  EXPECT_EQ(calls_starting("text 4,4 hello").size(), 1u);
}

// The SDL renderer maps an event into its picture's coordinates itself;
// OpenGL's window is mapped by us, and its overlay renderer must not.
TEST_F(Presentation, OnlyTheSdlRendererConvertsEventsToItsCoordinates) {
  video().renderer = reinterpret_cast<sdl3::Renderer*>(uintptr_t{0x400});
  for (const auto& [kind, converts] : {std::pair{RendererKind::sdl_renderer, 1}, std::pair{RendererKind::opengl, 0}}) {
    video().kind = kind;
    fake_sdl().converts = 0;
    fake_sdl().events.push_back(testkit::mouse_motion_event(10, 20));
    InputEvent event;
    ASSERT_TRUE(poll_screen_event(video(), event));
    EXPECT_EQ(event.kind, InputEventKind::mouse_motion);
    EXPECT_EQ(fake_sdl().converts, converts) << (kind == RendererKind::opengl ? "OpenGL" : "SDL renderer");
  }
  video().renderer = nullptr;
}

TEST_F(Presentation, EventsAreHandedToTheGameBeforeThePicture) {
  fake_sdl().events.push_back(testkit::key_event(sdl3::kEventKeyDown, 'a'));
  present_frame(ctx);
  const std::deque<QueuedMessage>& queue = message_queue(host()).entries;
  ASSERT_FALSE(queue.empty());
  EXPECT_EQ(queue.front(), (QueuedMessage{kWmKeyDown, 'A', 0}));
}

}  // namespace
}  // namespace recomp
