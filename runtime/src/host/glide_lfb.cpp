// The Glide linear frame-buffer lock. The game draws its whole 2D layer
// into a 640 x 480 5-6-5 buffer in guest memory: a write lock fills it with
// the marker colour, and the unlock lays every pixel that no longer holds the
// marker onto the frame as a scale x scale block, band by band on the worker
// pool. Around that, the background of the last 3D frame and the picture
// under the cursor are kept, so that frames drawing only 2D over an unchanged
// 3D view come out right.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/routine.h"
#include "host/glide.h"
#include "host/host_state.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {

namespace {

constexpr uint32_t kLfbPixels = kGlideScreenWidth * kGlideScreenHeight;
constexpr uint32_t kBandRows = 8;
constexpr uint32_t kBands = kGlideScreenHeight / kBandRows;  // 60
// The cursor region around the mouse, in screen pixels.
constexpr int64_t kCursorLeft = 16, kCursorTop = 16, kCursorRight = 32, kCursorBottom = 48;

bool trace_lfb(const GuestContext& ctx) { return ctx.trace_filter && *ctx.trace_filter == "lfb"; }

const char* yes_no(bool v) { return v ? "true" : "false"; }

double seconds_since(uint64_t start_ns) {
  const uint64_t now = sys::monotonic_ns();
  return now > start_ns ? static_cast<double>(now - start_ns) / 1e9 : 0.0;
}

uint16_t narrow_to_565(uint32_t p) {
  return static_cast<uint16_t>(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
}

GlideState& open_state(GuestContext& ctx) {
  GlideState* s = glide_state(*ctx.host);
  if (!s) fatal("Glide isn't open");
  return *s;
}

// ---- the back buffer of a 2D-only frame ----

// Starts the drawn buffer from the background of the last 3D frame: the
// finished frame with the picture saved under the cursor put back, made once
// and kept until a 3D frame is swapped.
void prepare_back_buffer(GlideState& s) {
  if (s.gl) {
    if (!s.background_saved) {
      glide_gl_save_background(*s.gl, s.finished(), s.cursor_rect);
      s.background_saved = true;
    }
    glide_gl_restore_background(*s.gl, s.drawn);
    return;
  }
  if (!s.background) {
    std::vector<uint32_t> background = s.color[s.finished()];
    const GlideSavedRect& c = s.cursor_image;
    const uint32_t rows = c.height();
    for (uint32_t r = 0; r < rows && c.y + r < s.height && c.x < s.width; ++r) {
      const uint32_t n = std::min(c.width, s.width - c.x);
      std::copy_n(&c.pixels[size_t{r} * c.width], n, &background[size_t{c.y + r} * s.width + c.x]);
    }
    s.background = std::move(background);
  }
  std::copy(s.background->begin(), s.background->end(), s.color[s.drawn].begin());
}

// The region around the mouse as it was before this unlock's compositing.
void save_cursor_region(const HostState& host, GlideState& s) {
  const int64_t mx = host.mouse.x, my = host.mouse.y, scale = s.scale;
  const int64_t x0 = std::max<int64_t>(mx - kCursorLeft, 0) * scale;
  const int64_t y0 = std::max<int64_t>(my - kCursorTop, 0) * scale;
  const int64_t x1 = std::min<int64_t>(s.width, (mx + kCursorRight) * scale);
  const int64_t y1 = std::min<int64_t>(s.height, (my + kCursorBottom) * scale);
  int64_t width = std::max<int64_t>(x1 - x0, 0), height = std::max<int64_t>(y1 - y0, 0);
  if (width == 0 || height == 0) width = height = 0;
  if (s.gl) {
    if (width > 0) {
      const GlideGlRect rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(width),
                             static_cast<int32_t>(height)};
      glide_gl_save_rect(*s.gl, s.drawn, rect.x, rect.y, rect.width, rect.height);
      s.cursor_rect = rect;
    } else {
      s.cursor_rect.reset();
    }
    return;
  }
  GlideSavedRect& c = s.cursor_image;
  c.x = static_cast<uint32_t>(x0);
  c.y = static_cast<uint32_t>(y0);
  c.width = static_cast<uint32_t>(width);
  c.pixels.resize(static_cast<size_t>(width * height));
  const std::vector<uint32_t>& from = s.color[s.drawn];
  for (int64_t r = 0; r < height; ++r)
    std::copy_n(&from[static_cast<size_t>((y0 + r) * s.width + x0)], width, &c.pixels[static_cast<size_t>(r * width)]);
}

// ---- compositing ----

struct CompositeJobs {
  std::mutex lock;
  std::vector<uint32_t> bands;  // not yet taken
  const uint16_t* pixels = nullptr;  // the lock buffer's 640 x 480
  uint32_t* frame = nullptr;
  uint32_t width = 0, scale = 1;
};

// One band of 8 guest rows: each run of drawn pixels is converted once into
// the first frame row and copied into the other scale - 1.
void composite_band(const CompositeJobs& j, uint32_t band) {
  const uint32_t scale = j.scale;
  for (uint32_t gy = band * kBandRows; gy < (band + 1) * kBandRows; ++gy) {
    const uint16_t* row = j.pixels + size_t{gy} * kGlideScreenWidth;
    uint32_t* first = j.frame + size_t{gy} * scale * j.width;
    uint32_t x = 0;
    while (x < kGlideScreenWidth) {
      if (row[x] == kLfbMarker) {
        ++x;
        continue;
      }
      uint32_t end = x;
      for (; end < kGlideScreenWidth && row[end] != kLfbMarker; ++end)
        std::fill_n(first + size_t{end} * scale, scale, widen_565(row[end]));
      for (uint32_t r = 1; r < scale; ++r)
        std::memcpy(first + size_t{r} * j.width + size_t{x} * scale, first + size_t{x} * scale,
                    size_t{end - x} * scale * sizeof(uint32_t));
      x = end;
    }
  }
}

void composite_worker(void* data) {
  CompositeJobs& j = *static_cast<CompositeJobs*>(data);
  for (;;) {
    uint32_t band;
    {
      std::lock_guard l(j.lock);
      if (j.bands.empty()) return;
      band = j.bands.back();
      j.bands.pop_back();
    }
    composite_band(j, band);
  }
}

void composite(GlideState& s, uint32_t target) {
  if (s.gl) {
    glide_gl_composite_lfb(*s.gl, target, s.lfb_scratch.data());
    return;
  }
  CompositeJobs jobs;
  jobs.bands.resize(kBands);
  for (uint32_t b = 0; b < kBands; ++b) jobs.bands[b] = b;
  jobs.pixels = s.lfb_scratch.data();
  jobs.frame = s.color[target].data();
  jobs.width = s.width;
  jobs.scale = s.scale;
  pool_run(s.pool, &jobs, composite_worker);
}

void trace_unlock(const GlideState& s, uint32_t buffer) {
  uint32_t n = 0, min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (uint32_t i = 0; i < kLfbPixels; ++i) {
    if (s.lfb_scratch[i] == kLfbMarker) continue;
    const uint32_t x = i % kGlideScreenWidth, y = i / kGlideScreenWidth;
    if (n++ == 0) {
      min_x = max_x = x;
      min_y = max_y = y;
    } else {
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  std::printf("lfb unlock buffer %u: %u pixels written, x %u-%u, y %u-%u\n", buffer, n, min_x, max_x, min_y, max_y);
}

// ---- the entry points ----

uint32_t grLfbLock(GuestContext& ctx, uint32_t type, uint32_t buffer, uint32_t write_mode, uint32_t origin,
                   uint32_t /*pixel_pipeline*/, uint32_t info) {
  GlideState* open = glide_state(*ctx.host);
  if (trace_lfb(ctx))
    std::printf("lfb lock kind %u buffer %u mode %u origin %u frame %" PRIu64 " 3d %s queued %s\n", type, buffer,
                write_mode, origin, open ? open->swaps : 0, yes_no(open && open->drawn_3d),
                yes_no(open && !open->batch.empty()));
  GlideState& s = open_state(ctx);
  glide_flush(s);
  const uint64_t start = sys::monotonic_ns();
  const bool write = (type & 1) != 0;
  const bool back = buffer != 0;

  if (write && back && !s.drawn_3d && !s.back_prepared) {
    prepare_back_buffer(s);
    s.back_prepared = true;
  }
  uint16_t row[kGlideScreenWidth];
  if (write) {
    std::fill_n(row, kGlideScreenWidth, kLfbMarker);
    for (uint32_t y = 0; y < kGlideScreenHeight; ++y) copy_to_guest(ctx, s.lock_buffer + y * kLfbPitch, row, kLfbPitch);
  } else {
    const uint32_t source = back ? s.drawn : s.finished();
    if (s.gl) {
      s.lfb_scratch.resize(kLfbPixels);
      glide_gl_read_lfb(*s.gl, source, s.lfb_scratch.data());
      copy_to_guest(ctx, s.lock_buffer, s.lfb_scratch.data(), kLfbBytes);
    } else {
      const std::vector<uint32_t>& frame = s.color[source];
      for (uint32_t y = 0; y < kGlideScreenHeight; ++y) {
        const uint32_t* from = &frame[size_t{y} * s.scale * s.width];
        for (uint32_t x = 0; x < kGlideScreenWidth; ++x) row[x] = narrow_to_565(from[size_t{x} * s.scale]);
        copy_to_guest(ctx, s.lock_buffer + y * kLfbPitch, row, kLfbPitch);
      }
    }
  }
  ctx.write32(info + 4, s.lock_buffer);  // lfbPtr
  ctx.write32(info + 8, kLfbPitch);      // strideInBytes
  ctx.write32(info + 12, 0);             // writeMode: 5-6-5
  ctx.write32(info + 16, 0);             // origin: upper left
  s.stats.lock_seconds += seconds_since(start);
  ++s.stats.locks;
  return 1;
}

uint32_t grLfbUnlock(GuestContext& ctx, uint32_t type, uint32_t buffer) {
  if ((type & 1) == 0) return 1;  // a read lock left nothing to do
  GlideState& s = open_state(ctx);
  glide_flush(s);
  const uint64_t start = sys::monotonic_ns();
  const bool back = buffer != 0;
  const uint32_t target = back ? s.drawn : s.finished();
  if (!back) ++s.pictures;  // the finished frame changed: show it again
  if (back && s.drawn_3d) save_cursor_region(*ctx.host, s);

  s.lfb_scratch.resize(kLfbPixels);
  copy_from_guest(ctx, s.lfb_scratch.data(), s.lock_buffer, kLfbBytes);
  if (trace_lfb(ctx)) trace_unlock(s, buffer);
  composite(s, target);

  s.stats.unlock_seconds += seconds_since(start);
  ++s.stats.unlocks;
  return 1;
}

}  // namespace

GuestFn resolve_glide_lfb(std::string_view name) {
  if (name == "_grLfbLock@24") return emulated<Stdcall, grLfbLock>;
  if (name == "_grLfbUnlock@8") return emulated<Stdcall, grLfbUnlock>;
  return nullptr;
}

}  // namespace recomp
