// The Glide 2 interface the Glide engine library imports from glide2x.dll:
// the Glide screen, its render state, textures, the linear frame-buffer lock
// and the triangle batch, drawn by the processor or by OpenGL.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/guest_context.h"
#include "glide/glide_batch.h"
#include "glide/pool.h"
#include "glide/glide_gl.h"
#include "video/video.h"

namespace recomp {

struct HostState;

inline constexpr uint32_t kGlideScreenWidth = 640;
inline constexpr uint32_t kGlideScreenHeight = 480;
// The lock buffer: 640 x 480 pixels of 5-6-5, 1280 bytes a row.
inline constexpr uint32_t kLfbPitch = kGlideScreenWidth * 2;
inline constexpr uint32_t kLfbBytes = kLfbPitch * kGlideScreenHeight;
// A lock-buffer pixel still holding it was not drawn by the game.
inline constexpr uint16_t kLfbMarker = 0xF81F;
// Identifiers of utility-library textures carry this bit in their key.
inline constexpr uint32_t kUtilityTextureKey = 0x80000000u;
// The largest scale of the Glide screen.
inline constexpr uint32_t kGlideMaxScale = 6;

// The screen in tiles of 16 x 8 screen pixels (a tile row is one band of the
// frame-buffer compositing), by which the processor back end keeps track of
// where its pictures differ. One byte a tile, so that band jobs can mark
// their own tiles at the same time.
inline constexpr uint32_t kGlideTileWidth = 16, kGlideTileHeight = 8;
inline constexpr uint32_t kGlideTileColumns = kGlideScreenWidth / kGlideTileWidth;   // 40
inline constexpr uint32_t kGlideTileRows = kGlideScreenHeight / kGlideTileHeight;    // 60
using GlideTiles = std::array<uint8_t, kGlideTileColumns * kGlideTileRows>;

// One guTexAllocateMemory since the last guTexMemReset.
struct GlideUtilityTexture {
  uint32_t small_lod = 0, large_lod = 0, aspect = 0, format = 0;
  bool clamp_s = false, clamp_t = false, bilinear = false;
};

// A rectangle of the drawn buffer saved before compositing (processor).
struct GlideSavedRect {
  uint32_t x = 0, y = 0, width = 0;
  std::vector<uint32_t> pixels;  // width pixels a row
  uint32_t height() const { return width ? static_cast<uint32_t>(pixels.size() / width) : 0; }
};

// Summed over the run; read by the test script's report.
struct GlideRunStats {
  double batch_seconds = 0;  // drawing batches
  double lock_seconds = 0;
  uint64_t locks = 0;
  double unlock_seconds = 0;
  uint64_t unlocks = 0;
  GlideGlStats gl;           // the OpenGL renderer's per-frame counters, summed
};

struct GlideState {
  uint32_t scale = 3;
  uint32_t width = 3 * kGlideScreenWidth, height = 3 * kGlideScreenHeight;

  // Back end: OpenGL when `gl` is set, else the processor with its buffers.
  GlideGlBackendPtr gl;
  std::array<std::vector<uint32_t>, 2> color;  // 0x00RRGGBB
  std::vector<float> depth;
  // The rows of `depth` the last clear left to drawing to fill (see
  // GlideFrameTarget), one byte a row, and the value they hold.
  std::vector<uint8_t> depth_unfilled;
  float depth_clear = 0;
  uint32_t drawn = 0;  // the buffer drawn into; the other holds the finished frame

  GlideRenderState render;

  // Textures.
  std::vector<GlideUtilityTexture> utility_textures;
  bool texture_active = false;
  uint32_t texture_key = 0;
  std::unordered_map<uint32_t, std::shared_ptr<const GlideTexture>> textures;
  std::array<uint32_t, 256> palette{};

  TriangleBatch batch;
  WorkerPool pool;

  // Linear frame-buffer lock.
  uint32_t lock_buffer = 0;  // guest address of kLfbBytes
  bool drawn_3d = false;
  bool back_prepared = false;
  GlideSavedRect cursor_image;                  // processor
  std::optional<GlideGlRect> cursor_rect;       // OpenGL: valid when set
  bool background_saved = false;                // OpenGL
  std::vector<uint16_t> lfb_scratch;            // host copy of the lock buffer

  // Processor: the background of 2D-only frames is kept without a copy of
  // the whole frame. Where a colour buffer still holds it, it is taken from
  // there; `background` holds only the tiles that neither does, saved from a
  // buffer just before it was drawn over (its memory made once and kept).
  bool background_live = false;
  std::vector<uint32_t> background;
  GlideTiles background_held{};                 // the tiles `background` holds
  std::array<GlideTiles, 2> off_background{};   // where each colour buffer may differ from it
  GlideTiles differing{};                       // where the two colour buffers may differ
  // Processor: the lock-buffer pixels each colour buffer was last
  // composited with, and the tiles of each where nothing was drawn since:
  // compositing the same pixels there again would change nothing.
  std::array<std::vector<uint16_t>, 2> composited;
  std::array<GlideTiles, 2> composited_kept{};

  // Counts and times.
  uint64_t swaps = 0;
  uint64_t pictures = 0;
  uint64_t last_swap_ns = 0;
  double longest_frame = 0;  // seconds
  GlideRunStats stats;

  uint32_t finished() const { return drawn ^ 1; }
};

// The host function of a glide2x.dll import (decorated stdcall name).
GuestFn resolve_glide(std::string_view name);

// The texture functions (glide_textures.cpp) and the frame-buffer lock
// (glide_lfb.cpp); resolve_glide asks them.
GuestFn resolve_glide_textures(std::string_view name);
GuestFn resolve_glide_lfb(std::string_view name);

// The open Glide screen, or null.
GlideState* glide_state(HostState& host);

// Draws the queued triangles into the drawn buffer and empties the batch.
void glide_flush(GlideState& state);

// Processor back end: colour buffer `buffer` is about to be drawn over in the
// tiles flagged in `tiles` (by a batch or a clear). Saves what the
// background of 2D-only frames still needs from there and notes where the
// buffers may now differ.
void glide_note_drawing(GlideState& state, uint32_t buffer, const GlideTiles& tiles);

// Processor back end: pixel i of the depth buffer as drawing sees it, a
// row the last clear left unfilled holding the clear's value.
float glide_depth_at(const GlideState& state, size_t i);

// The run's Glide statistics; nothing before the screen first opened.
std::optional<GlideRunStats> glide_run_stats(const HostState& host);

// The Glide screen's scale from RECOMP_SCALE: 3 when unset or not a number,
// 0 counting as 1 and values above 6 as 6.
uint32_t glide_scale_from_environment();

// The finished frame of an open Glide screen as red, green, blue bytes;
// nothing when no screen is open or the OpenGL back end gives no picture.
std::optional<RgbPicture> glide_capture(HostState& host);

}  // namespace recomp
