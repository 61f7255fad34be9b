// The linear frame-buffer lock: the marker-filled buffer, compositing at a
// scale, read locks, the cursor region and the background of 2D-only frames.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "glide_calls.h"
#include "glide/glide_raster.h"
#include "video/video.h"
#include "window_check.h"

namespace recomp::glide_calls {
namespace {

constexpr uint32_t kInfo = 0x00580000;
constexpr uint32_t kRead = 0, kWrite = 1;
constexpr uint32_t kFront = 0, kBack = 1;

class GlideLfbTest : public GlideCalls {
 protected:
  // Locks and returns the buffer's guest address, checking the record.
  uint32_t lock(uint32_t type, uint32_t buffer) {
    plant32(kInfo, 0xCAFE);
    EXPECT_EQ(glide("_grLfbLock@24", {type, buffer, 0, 0, 1, kInfo}), 1u);
    EXPECT_EQ(ctx.read32(kInfo), 0xCAFEu) << "the size field is left alone";
    EXPECT_EQ(ctx.read32(kInfo + 8), 1280u);
    EXPECT_EQ(ctx.read32(kInfo + 12), 0u);
    EXPECT_EQ(ctx.read32(kInfo + 16), 0u);
    return ctx.read32(kInfo + 4);
  }
  uint32_t unlock(uint32_t type, uint32_t buffer) { return glide("_grLfbUnlock@8", {type, buffer}); }
  void put(uint32_t lfb, uint32_t x, uint32_t y, uint16_t pixel) { plant16(lfb + y * 1280 + x * 2, pixel); }
  uint16_t at(uint32_t lfb, uint32_t x, uint32_t y) { return ctx.read16(lfb + y * 1280 + x * 2); }
};

TEST_F(GlideLfbTest, LocksNeedAnOpenScreen) {
  EXPECT_FATAL(glide("_grLfbLock@24", {kWrite, kBack, 0, 0, 1, kInfo}), "Glide isn't open");
  EXPECT_FATAL(glide("_grLfbUnlock@8", {kWrite, kBack}), "Glide isn't open");
  EXPECT_EQ(unlock(kRead, kBack), 1u);
}

TEST_F(GlideLfbTest, AWriteLockHandsOutAMarkerFilledBuffer) {
  open("1");
  const uint32_t lfb = lock(kWrite, kFront);
  EXPECT_EQ(lfb, state().lock_buffer);
  for (uint32_t y : {0u, 240u, 479u})
    for (uint32_t x : {0u, 321u, 639u}) EXPECT_EQ(at(lfb, x, y), 0xF81F) << x << "," << y;
  EXPECT_EQ(state().stats.locks, 1u);
}

TEST_F(GlideLfbTest, UnlockLaysDrawnPixelsOnTheFrameAsBlocks) {
  open("3");
  glide("_grBufferClear@12", {0x102030, 0, 0});
  const std::vector<uint32_t> before = state().color[state().drawn];

  // Nothing drawn: nothing changes.
  lock(kWrite, kBack);
  EXPECT_EQ(unlock(kWrite, kBack), 1u);
  EXPECT_EQ(state().color[state().drawn], before);

  const uint32_t lfb = lock(kWrite, kBack);
  put(lfb, 10, 20, 0xFFFF);
  put(lfb, 11, 20, 0xF81F);  // the marker itself can't be drawn
  put(lfb, 12, 20, 0x0841);
  put(lfb, 639, 7, 0xF800);  // the last column, at a band's last row
  put(lfb, 0, 8, 0x001F);    // the first column of the next band
  unlock(kWrite, kBack);

  for (uint32_t y = 57; y <= 63; ++y)
    for (uint32_t x = 27; x <= 41; ++x) {
      uint32_t expected = 0x102030;
      if (y >= 60 && y <= 62 && x >= 30 && x <= 32) expected = 0xFFFFFF;
      if (y >= 60 && y <= 62 && x >= 36 && x <= 38) expected = 0x080808;
      EXPECT_EQ(drawn_pixel(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(drawn_pixel(1919, 23), 0xFF0000u);
  EXPECT_EQ(drawn_pixel(1917, 21), 0xFF0000u);
  EXPECT_EQ(drawn_pixel(1916, 23), 0x102030u);
  EXPECT_EQ(drawn_pixel(1919, 24), 0x102030u);
  EXPECT_EQ(drawn_pixel(0, 24), 0x0000FFu);
  EXPECT_EQ(drawn_pixel(2, 26), 0x0000FFu);
  EXPECT_EQ(drawn_pixel(0, 23), 0x102030u);
  EXPECT_EQ(state().stats.unlocks, 2u);
}

// Every guest pixel drawn, on several threads: each band lands on its own
// frame rows.
TEST_F(GlideLfbTest, AFullPictureFillsTheWholeFrame) {
  env["RECOMP_THREADS"] = "4";
  open("2");
  const uint32_t lfb = lock(kWrite, kFront);
  auto pixel = [](uint32_t x, uint32_t y) { return static_cast<uint16_t>((x * 7 + y * 131) % 0xF81F); };
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) put(lfb, x, y, pixel(x, y));
  unlock(kWrite, kFront);
  uint32_t wrong = 0;
  for (uint32_t y = 0; y < 960; ++y)
    for (uint32_t x = 0; x < 1280; ++x) wrong += finished_pixel(x, y) != widen_565(pixel(x / 2, y / 2));
  EXPECT_EQ(wrong, 0u);
}

TEST_F(GlideLfbTest, AFrontUnlockIsANewPicture) {
  open("1");
  ScreenSource& screen = screen_source(host());
  const uint64_t pictures = *screen.glide_pictures();
  const uint32_t lfb = lock(kWrite, kFront);
  put(lfb, 1, 1, 0xFFFF);
  unlock(kWrite, kFront);
  EXPECT_EQ(*screen.glide_pictures(), pictures + 1);
  EXPECT_EQ(finished_pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(drawn_pixel(1, 1), 0u);
  lock(kWrite, kBack);
  unlock(kWrite, kBack);
  EXPECT_EQ(*screen.glide_pictures(), pictures + 1) << "back-buffer unlocks wait for the swap";
}

TEST_F(GlideLfbTest, AReadLockScalesTheFrameDown) {
  open("2");
  for (uint32_t y = 0; y < 960; ++y)
    for (uint32_t x = 0; x < 1280; ++x) finished_pixel(x, y) = (x * 0x0301u + y * 0x050000u) & 0xFFFFFF;
  drawn_pixel(0, 0) = 0xFFFFFF;
  const uint32_t lfb = lock(kRead, kFront);
  for (uint32_t y : {0u, 1u, 239u, 479u})
    for (uint32_t x : {0u, 1u, 333u, 639u}) {
      const uint32_t p = finished_pixel(2 * x, 2 * y);
      const uint16_t expected = static_cast<uint16_t>((p >> 19 & 0x1F) << 11 | (p >> 10 & 0x3F) << 5 | (p >> 3 & 0x1F));
      EXPECT_EQ(at(lfb, x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(lock(kRead, kBack), lfb);
  EXPECT_EQ(at(lfb, 0, 0), 0xFFFF) << "the back buffer is the drawn one";
}

TEST_F(GlideLfbTest, CursorRegionAroundTheMouse) {
  open("2");
  struct Case {
    int32_t mx, my;
    uint32_t x, y, width, height;
  } cases[] = {
      {5, 5, 0, 0, 74, 106},
      {630, 470, 1228, 908, 52, 52},  // cut at the right and bottom edges
      {100, 200, 168, 368, 96, 128},
  };
  for (const Case& c : cases) {
    host().mouse.x = c.mx;
    host().mouse.y = c.my;
    glide("_grBufferClear@12", {0x00AA00, 0, 0});  // a 3D frame
    drawn_pixel(c.x, c.y) = 0x123456;
    const uint32_t lfb = lock(kWrite, kBack);
    put(lfb, c.mx, c.my, 0xFFFF);  // the cursor, drawn after the region is saved
    unlock(kWrite, kBack);
    const GlideSavedRect& saved = state().cursor_image;
    EXPECT_EQ(saved.x, c.x);
    EXPECT_EQ(saved.y, c.y);
    EXPECT_EQ(saved.width, c.width);
    EXPECT_EQ(saved.height(), c.height);
    ASSERT_FALSE(saved.pixels.empty());
    EXPECT_EQ(saved.pixels.front(), 0x123456u);
    EXPECT_EQ(saved.pixels.back(), 0x00AA00u);
    EXPECT_EQ(drawn_pixel(2 * c.mx, 2 * c.my), 0xFFFFFFu);
  }

  // A mouse beyond the screen (as no input puts it) leaves an empty region,
  // which the next 2D-only frame pastes nothing of.
  host().mouse.x = 5000;
  host().mouse.y = 5000;
  glide("_grBufferClear@12", {0x00AA00, 0, 0});
  lock(kWrite, kBack);
  unlock(kWrite, kBack);
  EXPECT_EQ(state().cursor_image.height(), 0u);
  EXPECT_TRUE(state().cursor_image.pixels.empty());
  glide("_grBufferSwap@4", {1});
  lock(kWrite, kBack);
  EXPECT_EQ(drawn_pixel(1279, 959), 0x00AA00u);
}

// A 3D frame with a cursor, then 2D-only frames: they start from the 3D
// picture with the cursor taken out, built once and reused until the next
// 3D frame.
TEST_F(GlideLfbTest, TwoDimensionalFramesStartFromTheLast3DFrame) {
  open("1");
  host().mouse.x = 320;
  host().mouse.y = 240;
  glide("_grBufferClear@12", {0x0000FF, 0, 0});
  uint32_t lfb = lock(kWrite, kBack);
  put(lfb, 100, 100, 0xFFFF);  // a panel
  put(lfb, 320, 240, 0xF800);  // the cursor
  unlock(kWrite, kBack);
  glide("_grBufferSwap@4", {1});
  EXPECT_EQ(finished_pixel(320, 240), 0xFF0000u);

  // Frame 2: no 3D. The back buffer starts as the last frame without its cursor.
  drawn_pixel(100, 100) = 0x777777;  // whatever the buffer held before
  lfb = lock(kWrite, kBack);
  EXPECT_TRUE(state().back_prepared);
  EXPECT_EQ(drawn_pixel(320, 240), 0x0000FFu);
  EXPECT_EQ(drawn_pixel(100, 100), 0xFFFFFFu);
  put(lfb, 50, 50, 0x07E0);
  unlock(kWrite, kBack);
  lock(kWrite, kBack);  // prepared once a frame
  EXPECT_EQ(drawn_pixel(50, 50), 0x00FF00u);
  unlock(kWrite, kBack);
  glide("_grBufferSwap@4", {1});
  EXPECT_TRUE(state().background_live);

  // Frame 3: no 3D again. The same background, not frame 2's picture.
  lock(kWrite, kBack);
  EXPECT_EQ(drawn_pixel(50, 50), 0x0000FFu);
  EXPECT_EQ(drawn_pixel(100, 100), 0xFFFFFFu);
  unlock(kWrite, kBack);
  glide("_grBufferSwap@4", {1});

  // A 3D frame drops it; a front-buffer lock never prepares.
  glide("_grBufferClear@12", {0x000000, 0, 0});
  glide("_grBufferSwap@4", {1});
  EXPECT_FALSE(state().background_live);
  lock(kWrite, kFront);
  EXPECT_FALSE(state().back_prepared);
  EXPECT_FALSE(state().background_live);
}

// The frames as they were made before the buffers were followed by tile:
// the background a whole copy of the finished frame with the cursor's
// picture pasted in, copied whole over the drawn buffer. A run of clears,
// 2D drawings into both buffers, cursor moves and swaps must give the same
// pixels in both buffers after every step.
class FrameModel {
 public:
  explicit FrameModel(uint32_t scale) : scale_(scale), width_(640 * scale), height_(480 * scale) {
    color_[0].assign(size_t{width_} * height_, 0);
    color_[1] = color_[0];
  }
  const std::vector<uint32_t>& buffer(uint32_t i) const { return color_[i]; }
  uint32_t drawn() const { return drawn_; }

  void clear(uint32_t rgb) {
    drawn_3d_ = true;
    std::fill(color_[drawn_].begin(), color_[drawn_].end(), rgb);
  }
  // Triangles drawn as the rasteriser draws them, with neither depth test
  // nor depth writes.
  void draw(TriangleBatch batch, WorkerPool& pool) {
    drawn_3d_ = true;
    std::vector<float> depth(color_[0].size(), 0.0f);
    GlideFrameTarget target;
    target.color = color_[drawn_].data();
    target.depth = depth.data();
    target.width = width_;
    target.height = height_;
    target.scale = scale_;
    glide_raster_jobs(batch, target, pool);
  }
  void lock(bool back) {
    if (!back || drawn_3d_ || prepared_) return;
    if (!background_) {
      background_ = color_[drawn_ ^ 1];
      for (uint32_t r = 0; r < cursor_height_; ++r)
        std::copy_n(&cursor_[size_t{r} * cursor_width_], cursor_width_,
                    &(*background_)[size_t{cursor_y_ + r} * width_ + cursor_x_]);
    }
    color_[drawn_] = *background_;
    prepared_ = true;
  }
  void unlock(bool back, const std::vector<uint16_t>& lfb, int32_t mx, int32_t my) {
    const uint32_t target = back ? drawn_ : drawn_ ^ 1;
    if (back && drawn_3d_) {
      const int64_t x0 = std::max<int64_t>(mx - 16, 0) * scale_, y0 = std::max<int64_t>(my - 16, 0) * scale_;
      const int64_t x1 = std::min<int64_t>(width_, (mx + 32) * int64_t{scale_});
      const int64_t y1 = std::min<int64_t>(height_, (my + 48) * int64_t{scale_});
      cursor_x_ = static_cast<uint32_t>(x0);
      cursor_y_ = static_cast<uint32_t>(y0);
      cursor_width_ = static_cast<uint32_t>(std::max<int64_t>(x1 - x0, 0));
      cursor_height_ = cursor_width_ ? static_cast<uint32_t>(std::max<int64_t>(y1 - y0, 0)) : 0;
      if (cursor_height_ == 0) cursor_width_ = 0;
      cursor_.clear();
      for (uint32_t r = 0; r < cursor_height_; ++r)
        for (uint32_t c = 0; c < cursor_width_; ++c)
          cursor_.push_back(color_[drawn_][size_t{cursor_y_ + r} * width_ + cursor_x_ + c]);
    }
    for (uint32_t y = 0; y < 480; ++y)
      for (uint32_t x = 0; x < 640; ++x) {
        const uint16_t p = lfb[y * 640 + x];
        if (p == 0xF81F) continue;
        for (uint32_t k = 0; k < scale_ * scale_; ++k)
          color_[target][size_t{y * scale_ + k / scale_} * width_ + x * scale_ + k % scale_] = widen_565(p);
      }
  }
  void swap() {
    drawn_ ^= 1;
    if (drawn_3d_) background_.reset();
    drawn_3d_ = prepared_ = false;
  }

 private:
  uint32_t scale_, width_, height_;
  std::vector<uint32_t> color_[2];
  uint32_t drawn_ = 0;
  bool drawn_3d_ = false, prepared_ = false;
  std::optional<std::vector<uint32_t>> background_;
  uint32_t cursor_x_ = 0, cursor_y_ = 0, cursor_width_ = 0, cursor_height_ = 0;
  std::vector<uint32_t> cursor_;
};

TEST_F(GlideLfbTest, FollowedBuffersGiveTheFramesOfWholeCopies) {
  open("2");
  FrameModel model(2);
  uint32_t seed = 0x2545F491;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  std::vector<uint16_t> lfb(640 * 480);
  uint32_t wrong_steps = 0;
  for (uint32_t step = 0; step < 400; ++step) {
    const uint32_t what = next(12);
    if (what == 0 && next(4) == 0) {
      const uint32_t rgb = 0x010101 * (next(200) + 20) ^ 0x3C00A5;
      glide("_grBufferClear@12", {rgb, 0, 0});
      model.clear(rgb);
    } else if (what == 0 || what >= 10) {
      // A small triangle somewhere: the frame becomes a 3D one.
      constexpr uint32_t kVertices = 0x00600000;
      const float x = float(next(600)), y = float(next(440)), size = float(4 + next(60));
      const auto channel = [&] { return float(next(256)); };
      plant_vertex(kVertices, x, y, channel(), channel(), channel());
      plant_vertex(kVertices + 60, x + size, y + float(next(9)), channel(), channel(), channel());
      plant_vertex(kVertices + 120, x + float(next(9)), y + size * 0.75f, channel(), channel(), channel());
      glide("_grDrawTriangle@12", {kVertices, kVertices + 60, kVertices + 120});
      model.draw(state().batch, state().pool);
      glide_flush(state());
    } else if (what == 1) {
      glide("_grBufferSwap@4", {1});
      model.swap();
    } else {
      // A few blobs near the cursor's places and in a panel strip, which
      // keeps the pictures overlapping from frame to frame; the cursor now
      // and then far away, and at the screen's edges.
      const bool back = what != 2;
      if (next(3) == 0) {
        host().mouse.x = static_cast<int32_t>(next(660));
        host().mouse.y = static_cast<int32_t>(next(500));
      } else {
        host().mouse.x = static_cast<int32_t>(150 + next(40));
        host().mouse.y = static_cast<int32_t>(100 + next(40));
      }
      const uint32_t buffer = lock(kWrite, back ? kBack : kFront);
      model.lock(back);
      std::fill(lfb.begin(), lfb.end(), 0xF81F);
      for (uint32_t blob = next(4); blob-- > 0;) {
        const uint32_t x0 = 120 + next(120), y0 = blob % 2 ? 90 + next(90) : 440 + next(30), colour = next(0xF81F);
        for (uint32_t y = y0; y < std::min(y0 + 1 + next(20), 480u); ++y)
          for (uint32_t x = x0; x < std::min(x0 + 1 + next(30), 640u); ++x) lfb[y * 640 + x] = uint16_t(colour + x);
      }
      copy_to_guest(ctx, buffer, lfb.data(), 640 * 480 * 2);
      unlock(kWrite, back ? kBack : kFront);
      model.unlock(back, lfb, host().mouse.x, host().mouse.y);
    }
    ASSERT_EQ(state().drawn, model.drawn());
    const bool same = state().color[0] == model.buffer(0) && state().color[1] == model.buffer(1);
    if (!same && wrong_steps++ < 3) ADD_FAILURE() << "the buffers differ after step " << step << " (kind " << what << ")";
  }
  EXPECT_EQ(wrong_steps, 0u);
}

// The game lays the same 2D layer every frame: laid again on a tile that
// still holds it, it changes nothing, but a tile drawn over since (by a
// triangle, a clear, another layer or the background put back) takes it
// again. The same steps as above with one panel picture for every first
// lock of a frame.
TEST_F(GlideLfbTest, ARepeatedTwoDLayerGivesTheFramesOfWholeCopies) {
  open("2");
  FrameModel model(2);
  uint32_t seed = 0x1F123BB5;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  std::vector<uint16_t> panel(640 * 480, 0xF81F), lfb(640 * 480);
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x)
      if (y >= 400 || x < 40 || (x % 64 < 5 && y % 48 < 30)) panel[y * 640 + x] = uint16_t(x * 7 + y * 3);
  const auto lay = [&](const std::vector<uint16_t>& pixels, bool back) {
    const uint32_t buffer = lock(kWrite, back ? kBack : kFront);
    model.lock(back);
    copy_to_guest(ctx, buffer, pixels.data(), 640 * 480 * 2);
    unlock(kWrite, back ? kBack : kFront);
    model.unlock(back, pixels, host().mouse.x, host().mouse.y);
  };
  uint32_t wrong_steps = 0;
  for (uint32_t step = 0; step < 240; ++step) {
    switch (step % 4) {
      case 0:
        if (next(8) == 0) host().mouse.x = int32_t(next(640)), host().mouse.y = int32_t(next(480));
        lay(panel, next(6) != 0);
        break;
      case 1:
        if (next(5) == 0) {
          glide("_grBufferClear@12", {0x203040, 0, 0});
          model.clear(0x203040);
        } else if (next(2) == 0) {
          // A triangle that may reach the panel.
          constexpr uint32_t kVertices = 0x00600000;
          const float x = float(next(600)), y = float(next(440)), size = float(8 + next(120));
          plant_vertex(kVertices, x, y, 250, 10, float(next(256)));
          plant_vertex(kVertices + 60, x + size, y + 3, 10, 250, 10);
          plant_vertex(kVertices + 120, x + 5, y + size, 10, 10, 250);
          glide("_grDrawTriangle@12", {kVertices, kVertices + 60, kVertices + 120});
          model.draw(state().batch, state().pool);
          glide_flush(state());
        }
        break;
      case 2: {
        std::fill(lfb.begin(), lfb.end(), 0xF81F);
        const uint32_t x0 = next(600), y0 = next(440);
        for (uint32_t y = y0; y < y0 + 30; ++y)
          for (uint32_t x = x0; x < x0 + 30; ++x) lfb[y * 640 + x] = next(2) ? 0x07E0 : panel[y * 640 + x];
        lay(next(3) == 0 ? panel : lfb, true);
        break;
      }
      default:
        glide("_grBufferSwap@4", {1});
        model.swap();
    }
    ASSERT_EQ(state().drawn, model.drawn());
    const bool same = state().color[0] == model.buffer(0) && state().color[1] == model.buffer(1);
    if (!same && wrong_steps++ < 3) ADD_FAILURE() << "the buffers differ after step " << step;
  }
  EXPECT_EQ(wrong_steps, 0u);
}

TEST_F(GlideLfbTest, TraceLines) {
  open("1");
  ctx.trace_filter = "lfb";
  testkit::CapturedOutput out;
  const uint32_t lfb = lock(kWrite, kBack);
  put(lfb, 3, 4, 0);
  put(lfb, 600, 7, 0xFFFF);
  unlock(kWrite, kBack);
  lock(kWrite, kFront);
  unlock(kWrite, kFront);
  EXPECT_EQ(out.text(),
            "lfb lock kind 1 buffer 1 mode 0 origin 0 frame 0 3d false queued false\n"
            "lfb unlock buffer 1: 2 pixels written, x 3-600, y 4-7\n"
            "lfb lock kind 1 buffer 0 mode 0 origin 0 frame 0 3d false queued false\n"
            "lfb unlock buffer 0: 0 pixels written, x 0-0, y 0-0\n");
}

TEST_F(GlideLfbTest, TraceBeforeTheScreenOpensThenStop) {
  ctx.trace_filter = "lfb";
  testkit::CapturedOutput out;
  EXPECT_FATAL(glide("_grLfbLock@24", {kRead, kFront, 2, 1, 0, kInfo}), "Glide isn't open");
  EXPECT_EQ(out.text(), "lfb lock kind 0 buffer 0 mode 2 origin 1 frame 0 3d false queued false\n");
}

// Triangles waiting in the batch are drawn before the lock, so the 2D layer
// goes over them and the frame counts as 3D.
TEST_F(GlideLfbTest, LocksDrawTheBatchFirst) {
  open("1");
  plant_vertex(0x00600000, 0, 0);
  plant_vertex(0x00600000 + 60, 640, 0);
  plant_vertex(0x00600000 + 120, 0, 480);
  glide("_grDrawTriangle@12", {0x00600000, 0x00600000 + 60, 0x00600000 + 120});
  ctx.trace_filter = "lfb";
  testkit::CapturedOutput out;
  lock(kWrite, kBack);
  EXPECT_EQ(out.text(), "lfb lock kind 1 buffer 1 mode 0 origin 0 frame 0 3d false queued true\n");
  EXPECT_TRUE(state().batch.empty());
  EXPECT_TRUE(state().drawn_3d);
  EXPECT_FALSE(state().back_prepared) << "a 3D frame isn't started from the background";
  EXPECT_EQ(drawn_pixel(10, 10), 0xFFFFFFu);
}

// ---- the same frames drawn by the graphics card ----

// One OpenGL window for the file, opened on first use and kept (its context
// stays current). Null where there is no display or no OpenGL 3.3.
std::shared_ptr<VideoState> opengl_window(std::map<std::string, std::string>& env) {
  static std::shared_ptr<VideoState> video;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
      env["RECOMP_GLIDE"] = "gpu";
      env["RECOMP_NO_VSYNC"] = "1";
      video = video_open("Glide lock test", {});
      env.erase("RECOMP_GLIDE");
      env.erase("RECOMP_NO_VSYNC");
      if (video && (video->kind != RendererKind::opengl || !video->gl)) video.reset();
    }
  }
  return video;
}

// A 3D frame with a clipped quad, a 2D layer and a cursor, a 2D-only frame,
// a front-buffer drawing and a read lock: both back ends give the same
// pictures.
TEST_F(GlideLfbTest, BothBackEndsGiveTheSameFrames) {
  std::shared_ptr<VideoState> video = opengl_window(env);
  if (!video) {
    const auto why = testkit::why_no_window([](const char* n) { return sys::get_env(n); });
    GTEST_SKIP() << (why ? *why : "no OpenGL 3.3 window here");
  }

  struct Result {
    std::optional<RgbPicture> after_3d, after_2d, after_front;
    std::vector<uint16_t> read_back;
  };
  auto run = [&](bool on_card) {
    host().video = on_card ? video : nullptr;
    EXPECT_EQ(open("2"), std::string("Glide at 1280x960, drawn by the ") + (on_card ? "graphics card\n" : "processor\n"));
    EXPECT_EQ(static_cast<bool>(state().gl), on_card);
    Result r;
    host().mouse.x = 200;
    host().mouse.y = 150;
    constexpr uint32_t kVertices = 0x00600000;
    plant_vertex(kVertices, 0, 0, 255, 0, 0);
    plant_vertex(kVertices + 60, 640, 0, 255, 0, 0);
    plant_vertex(kVertices + 120, 640, 480, 255, 0, 0);
    plant_vertex(kVertices + 180, 0, 480, 255, 0, 0);

    glide("_grBufferClear@12", {0x0000FF, 0, 0xFFFF});
    glide("_grClipWindow@16", {100, 100, 300, 200});
    glide("_grDrawPolygonVertexList@8", {4, kVertices});
    uint32_t lfb = lock(kWrite, kBack);
    put(lfb, 10, 10, 0xFFFF);    // a panel
    put(lfb, 200, 150, 0x07E0);  // the cursor
    unlock(kWrite, kBack);
    glide("_grBufferSwap@4", {1});
    r.after_3d = glide_capture(host());

    host().mouse.x = 400;
    lfb = lock(kWrite, kBack);
    put(lfb, 400, 150, 0x07E0);  // the cursor, moved
    unlock(kWrite, kBack);
    glide("_grBufferSwap@4", {1});
    r.after_2d = glide_capture(host());

    lfb = lock(kWrite, kFront);
    put(lfb, 600, 400, 0xFFE0);
    unlock(kWrite, kFront);
    r.after_front = glide_capture(host());

    lfb = lock(kRead, kFront);
    r.read_back.resize(640 * 480);
    copy_from_guest(ctx, r.read_back.data(), lfb, 640 * 480 * 2);
    return r;
  };
  const Result processor = run(false);
  const Result card = run(true);
  host().video.reset();
  host().glide.reset();

  auto same = [](const std::optional<RgbPicture>& a, const std::optional<RgbPicture>& b, const char* what) {
    ASSERT_TRUE(a && b) << what;
    EXPECT_EQ(a->width, b->width) << what;
    EXPECT_EQ(a->height, b->height) << what;
    EXPECT_TRUE(a->pixels == b->pixels) << what;
  };
  same(processor.after_3d, card.after_3d, "the 3D frame");
  same(processor.after_2d, card.after_2d, "the 2D-only frame");
  same(processor.after_front, card.after_front, "the front-buffer drawing");
  EXPECT_TRUE(processor.read_back == card.read_back);

  // And what they agree on is right.
  auto pixel = [](const RgbPicture& p, int x, int y) {
    const uint8_t* at = &p.pixels[(size_t(y) * p.width + x) * 3];
    return uint32_t{at[0]} << 16 | uint32_t{at[1]} << 8 | at[2];
  };
  const RgbPicture& frame2 = *processor.after_2d;
  EXPECT_EQ(pixel(frame2, 250, 250), 0xFF0000u);  // inside the clip window
  EXPECT_EQ(pixel(frame2, 150, 150), 0x0000FFu);  // outside it
  EXPECT_EQ(pixel(frame2, 20, 20), 0xFFFFFFu);    // the panel
  EXPECT_EQ(pixel(frame2, 400, 300), 0xFF0000u);  // the old cursor spot, restored
  EXPECT_EQ(pixel(frame2, 800, 300), 0x00FF00u);  // the cursor
  EXPECT_EQ(pixel(*processor.after_front, 1200, 800), 0xFFFF00u);
  EXPECT_EQ(processor.read_back[400 * 640 + 600], 0xFFE0);
}

}  // namespace
}  // namespace recomp::glide_calls
