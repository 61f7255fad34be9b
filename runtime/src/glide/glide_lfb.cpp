// The Glide linear frame-buffer lock. The game draws its whole 2D layer
// into a 640 x 480 5-6-5 buffer in guest memory: a write lock fills it with
// the marker colour, and the unlock lays every pixel that no longer holds the
// marker onto the frame as a scale x scale block, band by band on the worker
// pool. Around that, the background of the last 3D frame and the picture
// under the cursor are kept, so that frames drawing only 2D over an unchanged
// 3D view come out right. On the processor the buffers are followed tile by
// tile, so that a frame copies only where the pictures may differ and a lock
// costs what the game draws, not the size of the scaled frame.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/routine.h"
#include "glide/glide.h"
#include "host/host_state.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {

namespace {

constexpr uint32_t kLfbPixels = kGlideScreenWidth * kGlideScreenHeight;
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

// ---- the processor's buffers by tile ----

constexpr uint32_t kBands = kGlideTileRows;  // the compositing's bands of 8 rows, one tile row each
// Fewer tiles than this to copy are copied on the game thread alone.
constexpr uint32_t kPooledCopyTiles = 64;

// Copies `count` tiles of tile row `row` from `column` on between two
// buffers of the frame's size.
void copy_tiles(const GlideState& s, const uint32_t* from, uint32_t* to, uint32_t row, uint32_t column,
                uint32_t count) {
  const size_t x = size_t{column} * kGlideTileWidth * s.scale;
  const size_t bytes = size_t{count} * kGlideTileWidth * s.scale * sizeof(uint32_t);
  const uint32_t first = row * kGlideTileHeight * s.scale;
  for (uint32_t y = first; y < first + kGlideTileHeight * s.scale; ++y)
    std::memcpy(to + size_t{y} * s.width + x, from + size_t{y} * s.width + x, bytes);
}

// Colour buffer `buffer` is about to change in tile `t`. Where it holds the
// last copy of the background's tile, the tile is saved first. Only the
// band job of the tile's row (or the game thread) calls this for a tile.
void note_tile(GlideState& s, uint32_t buffer, uint32_t t) {
  // A 3D frame's background is dropped at its swap without being used again.
  if (s.background_live && !s.drawn_3d && !s.off_background[buffer][t] && !s.background_held[t] &&
      s.off_background[buffer ^ 1][t]) {
    copy_tiles(s, s.color[buffer].data(), s.background.data(), t / kGlideTileColumns, t % kGlideTileColumns, 1);
    s.background_held[t] = 1;
  }
  s.off_background[buffer][t] = 1;
  s.differing[t] = 1;
  s.composited_kept[buffer][t] = 0;
}

// ---- the back buffer of a 2D-only frame ----

// The background of the last 3D frame: the finished frame with the picture
// saved under the cursor put back. The finished buffer holds it but for the
// cursor's tiles, which are saved with the picture pasted in.
void make_background(GlideState& s) {
  const uint32_t finished = s.finished();
  const size_t pixels = size_t{s.width} * s.height;
  if (s.background.size() != pixels) s.background.assign(pixels, 0);
  s.background_held.fill(0);
  const GlideSavedRect& c = s.cursor_image;
  const uint32_t rows = c.height();
  if (c.width > 0 && rows > 0 && c.x < s.width && c.y < s.height) {
    // Saving cuts the image to the frame already; cut again here so that the
    // paste below can never write past the end of the background's rows.
    const uint32_t x1 = std::min(c.x + c.width, s.width), y1 = std::min(c.y + rows, s.height);
    const uint32_t tile_width = kGlideTileWidth * s.scale, tile_height = kGlideTileHeight * s.scale;
    for (uint32_t row = c.y / tile_height; row <= (y1 - 1) / tile_height; ++row) {
      const uint32_t first = c.x / tile_width, last = (x1 - 1) / tile_width;
      copy_tiles(s, s.color[finished].data(), s.background.data(), row, first, last - first + 1);
      std::fill_n(&s.background_held[row * kGlideTileColumns + first], last - first + 1, 1);
    }
    for (uint32_t r = 0; r < y1 - c.y; ++r)
      std::copy_n(&c.pixels[size_t{r} * c.width], x1 - c.x, &s.background[size_t{c.y + r} * s.width + c.x]);
  }
  s.off_background[finished] = s.background_held;
  for (size_t t = 0; t < s.differing.size(); ++t)
    s.off_background[s.drawn][t] = s.differing[t] | s.background_held[t];
  s.background_live = true;
}

// Puts the background back into the drawn buffer wherever that may differ
// from it: from the saved tiles or from the finished buffer.
void start_from_background(GlideState& s) {
  const uint32_t drawn = s.drawn, finished = s.finished();
  const GlideTiles& off = s.off_background[drawn];
  const auto band = [&s, &off, drawn, finished](uint32_t row) {
    const uint8_t* held = &s.background_held[row * kGlideTileColumns];
    const uint8_t* stale = &off[row * kGlideTileColumns];
    for (uint32_t column = 0; column < kGlideTileColumns;) {
      if (!stale[column]) {
        ++column;
        continue;
      }
      uint32_t end = column + 1;
      while (end < kGlideTileColumns && stale[end] && held[end] == held[column]) ++end;
      const uint32_t* from = held[column] ? s.background.data() : s.color[finished].data();
      copy_tiles(s, from, s.color[drawn].data(), row, column, end - column);
      const auto kept = s.composited_kept[drawn].begin() + row * kGlideTileColumns;
      std::fill(kept + column, kept + end, 0);
      column = end;
    }
  };
  if (std::count(off.begin(), off.end(), 1) >= kPooledCopyTiles) {
    pool_for_each(s.pool, kBands, band);
  } else {
    for (uint32_t row = 0; row < kBands; ++row) band(row);
  }
  s.differing = s.off_background[finished];
  s.off_background[drawn].fill(0);
}

// Starts the drawn buffer from the background of the last 3D frame, made
// once and kept until a 3D frame is swapped.
void prepare_back_buffer(GlideState& s) {
  if (s.gl) {
    if (!s.background_saved) {
      glide_gl_save_background(*s.gl, s.finished(), s.cursor_rect);
      s.background_saved = true;
    }
    glide_gl_restore_background(*s.gl, s.drawn);
    return;
  }
  if (!s.background_live) make_background(s);
  start_from_background(s);
}

// The region around the mouse as it was before this unlock's compositing.
void save_cursor_region(const HostState& host, GlideState& s) {
  const int64_t mx = host.mouse.x, my = host.mouse.y, scale = s.scale;
  const int64_t x0 = std::max<int64_t>(mx - kCursorLeft, 0) * scale;
  const int64_t y0 = std::max<int64_t>(my - kCursorTop, 0) * scale;
  const int64_t x1 = std::min<int64_t>(s.width, (mx + kCursorRight) * scale);
  const int64_t y1 = std::min<int64_t>(s.height, (my + kCursorBottom) * scale);
  int64_t width = std::max<int64_t>(x1 - x0, 0), height = std::max<int64_t>(y1 - y0, 0);
  // A rectangle with no width or no height holds no pixel: both are made 0
  // so that the saved image (width, and its pixels' count) and the recorded
  // rectangle are empty alike, never a width over no rows.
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

// One tile row of the lock buffer: kGlideTileWidth pixels, read and
// compared four pixels a word, without a call or a branch a pixel (every
// unlock looks at every tile).
struct TileRow {
  static constexpr uint32_t kWords = kGlideTileWidth / 4;
  static_assert(kGlideTileWidth % 4 == 0);
  uint64_t words[kWords];
  explicit TileRow(const uint16_t* line) { std::memcpy(words, line, sizeof words); }
  bool operator==(const TileRow& other) const {
    uint64_t differ = 0;
    for (uint32_t k = 0; k < kWords; ++k) differ |= words[k] ^ other.words[k];
    return differ == 0;
  }
  // Whether every pixel still holds the marker.
  bool untouched() const {
    constexpr uint64_t kMarkers = 0x0001000100010001ull * kLfbMarker;
    uint64_t differ = 0;
    for (uint32_t k = 0; k < kWords; ++k) differ |= words[k] ^ kMarkers;
    return differ == 0;
  }
  void store(uint16_t* line) const { std::memcpy(line, words, sizeof words); }
};

// Lays the drawn pixels of one tile of the lock buffer onto the target, each
// as a scale x scale block: every run of drawn pixels is converted once and
// copied into the scale frame rows of its guest row. A tile whose drawn
// pixels all hold their colour on the target already is left alone, so that
// it doesn't count as changed.
void composite_tile(GlideState& s, const uint16_t* pixels, uint32_t target, uint32_t row, uint32_t column) {
  struct Run {
    uint32_t r, x, end;  // row in the tile, columns [x, end) in the tile
  };
  Run runs[kGlideTileHeight * kGlideTileWidth / 2];
  uint32_t colours[kGlideTileHeight][kGlideTileWidth * kGlideMaxScale];
  const uint32_t scale = s.scale;
  uint32_t* frame = s.color[target].data();
  const auto at = [&](uint32_t r, uint32_t x, uint32_t k) {
    const size_t y = (size_t{row} * kGlideTileHeight + r) * scale + k;
    return frame + y * s.width + (size_t{column} * kGlideTileWidth + x) * scale;
  };
  // A tile the game drew nothing on changes nothing. The same pixels again
  // on a tile nothing was drawn on since change nothing either; the pixels
  // are kept for the next time.
  const auto tile_line = [row, column](uint32_t r) {
    return (size_t{row} * kGlideTileHeight + r) * kGlideScreenWidth + size_t{column} * kGlideTileWidth;
  };
  bool untouched = true;
  for (uint32_t r = 0; r < kGlideTileHeight && untouched; ++r) untouched = TileRow(pixels + tile_line(r)).untouched();
  if (untouched) return;
  const uint32_t t = row * kGlideTileColumns + column;
  uint16_t* const kept = s.composited[target].data();
  bool same = s.composited_kept[target][t] != 0;
  for (uint32_t r = 0; r < kGlideTileHeight && same; ++r)
    same = TileRow(kept + tile_line(r)) == TileRow(pixels + tile_line(r));
  if (same) return;
  const auto keep = [&] {
    for (uint32_t r = 0; r < kGlideTileHeight; ++r)
      TileRow(pixels + tile_line(r)).store(kept + tile_line(r));
    s.composited_kept[target][t] = 1;
  };

  const uint32_t* const wide = widen_565_table();
  uint32_t count = 0;
  bool changed = false;
  for (uint32_t r = 0; r < kGlideTileHeight; ++r) {
    const uint16_t* line =
        pixels + (size_t{row} * kGlideTileHeight + r) * kGlideScreenWidth + size_t{column} * kGlideTileWidth;
    for (uint32_t x = 0; x < kGlideTileWidth;) {
      if (line[x] == kLfbMarker) {
        ++x;
        continue;
      }
      uint32_t end = x;
      for (; end < kGlideTileWidth && line[end] != kLfbMarker; ++end)
        std::fill_n(&colours[r][end * scale], scale, wide[line[end]]);
      runs[count++] = Run{r, x, end};
      for (uint32_t k = 0; k < scale && !changed; ++k)
        changed = std::memcmp(at(r, x, k), &colours[r][x * scale], size_t{end - x} * scale * sizeof(uint32_t)) != 0;
      x = end;
    }
  }
  if (!changed) {
    keep();
    return;
  }
  note_tile(s, target, t);
  for (uint32_t i = 0; i < count; ++i) {
    const Run& run = runs[i];
    for (uint32_t k = 0; k < scale; ++k)
      std::memcpy(at(run.r, run.x, k), &colours[run.r][run.x * scale],
                  size_t{run.end - run.x} * scale * sizeof(uint32_t));
  }
  keep();
}

void composite(GlideState& s, uint32_t target) {
  if (s.gl) {
    glide_gl_composite_lfb(*s.gl, target, s.lfb_scratch.data());
    return;
  }
  // The opening keeps the scale at most this; the tile job's colour rows are
  // sized for it, and a larger scale would write past them on the stack.
  if (s.scale > kGlideMaxScale) fatal("the Glide screen's scale is above " + std::to_string(kGlideMaxScale));
  if (s.composited[target].size() != kLfbPixels) s.composited[target].assign(kLfbPixels, kLfbMarker);
  const uint16_t* pixels = s.lfb_scratch.data();
  pool_for_each(s.pool, kBands, [&s, pixels, target](uint32_t row) {
    for (uint32_t column = 0; column < kGlideTileColumns; ++column) composite_tile(s, pixels, target, row, column);
  });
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

void glide_note_drawing(GlideState& s, uint32_t buffer, const GlideTiles& tiles) {
  // The OpenGL renderer keeps the background itself and has no tiles to
  // follow; an index past the two colour buffers would reach past the
  // per-buffer tile tables.
  if (s.gl || buffer > 1) return;
  for (uint32_t t = 0; t < tiles.size(); ++t)
    if (tiles[t]) note_tile(s, buffer, t);
}

GuestFn resolve_glide_lfb(std::string_view name) {
  if (name == "_grLfbLock@24") return emulated<Stdcall, grLfbLock>;
  if (name == "_grLfbUnlock@8") return emulated<Stdcall, grLfbUnlock>;
  return nullptr;
}

}  // namespace recomp
