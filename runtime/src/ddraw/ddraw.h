// DirectDraw over guest memory: the display modes, surfaces whose pixels the
// game writes directly after a Lock, blits, colour fills, colour keys, flips
// and palettes; and the pictures the emulated display gives presentation and
// DrawDib's video frames.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cpu/guest_context.h"
#include "video/video.h"

namespace recomp {

struct HostState;

inline constexpr uint32_t kVideoFrameWidth = 640;
inline constexpr uint32_t kVideoFrameHeight = 480;

// One surface object. Rows are packed: pitch = width x bytes per pixel.
struct SurfaceRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pixels = 0;           // guest address of the pixel memory
  uint32_t back_buffer = 0;      // the attached back-buffer object, 0 for none
  uint32_t bytes_per_pixel = 2;  // 1: palette index, 2: 5-6-5
  uint16_t colour_key = 0;       // source key of keyed blits
};

// One palette object: 256 colours of red, green, blue.
struct PaletteRecord {
  std::array<std::array<uint8_t, 3>, 256> colours{};
};

struct DirectDrawState {
  std::vector<uint16_t> converted;                       // an 8-bit primary as 5-6-5, for presentation
  std::optional<std::vector<uint16_t>> video_frame;      // 640 x 480 5-6-5, from DrawDibDraw
  uint64_t last_frame_ns = 0;                            // when the previous frame's pacing ended
  uint64_t previous_deadline_ns = 0;                     // the deadline the previous pacing computed
  std::unordered_map<uint32_t, SurfaceRecord> surfaces;  // surface object -> record
  std::unordered_map<uint32_t, PaletteRecord> palettes;  // palette object -> record
  uint64_t flip_count = 0;                               // pictures finished by Flip and by video frames
  uint32_t primary = 0;                                  // the primary surface object, 0 for none
  uint32_t direct_draw_vtable = 0;                       // the five method tables, built once
  uint32_t surface_vtable = 0;
  uint32_t clipper_vtable = 0;
  uint32_t palette_vtable = 0;
  uint32_t direct_draw2_vtable = 0;
  uint32_t display_depth = 16;  // 8 or 16
  uint32_t screen_palette = 0;  // the palette an 8-bit primary is shown with
  uint32_t display_width = 640;
  uint32_t display_height = 480;
};

// An empty state whose two frame instants are `created_ns`.
std::shared_ptr<DirectDrawState> ddraw_state_new(uint64_t created_ns);
// The run's state, made on first use with its instants at the start of the
// run; making it also gives the run's screen source its DirectDraw hooks.
DirectDrawState& ddraw_state(GuestContext& ctx);

// Builds the IDirectDraw, IDirectDraw2, IDirectDrawSurface,
// IDirectDrawClipper and IDirectDrawPalette tables, once.
void build_ddraw_vtables(GuestContext& ctx);

// A source rectangle, right and bottom exclusive, all unsigned.
struct BlitRect {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Copies `from` of `source` to (x, y) of `dest`, clipped at the right and
// bottom edges of both, row by row and pixel by pixel in reading order (so a
// copy within one surface reads each pixel as it is copied). Keyed, source
// pixels equal to `key` are skipped.
void surface_blit(GuestContext& ctx, const SurfaceRecord& dest, uint32_t x, uint32_t y, const SurfaceRecord& source,
                  BlitRect from, bool keyed, uint16_t key);

// The DirectDraw display as 16-bit 5-6-5: the video frame, else the primary
// surface (an 8-bit one converted through the screen colours); nothing when
// neither exists.
std::optional<ScreenPicture> ddraw_screen_pixels(GuestContext& ctx);
// Draws an 8- or 24-bit device-independent bitmap (header and rows in guest
// memory; `bits` 0: the rows follow the colour table) into a new video frame
// at the top-left corner. False, with nothing changed, for any other format.
bool draw_dib(GuestContext& ctx, uint32_t header, uint32_t bits);
// The screen palette's colours, or the grey ramp when there is none.
using ScreenColours = std::array<std::array<uint8_t, 3>, 256>;
ScreenColours screen_colours(const DirectDrawState& s);
// The primary surface's record; none before one is made.
const SurfaceRecord* primary_surface(const DirectDrawState& s);

// 5-6-5 from 8-bit red, green and blue.
constexpr uint16_t narrow_565(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

}  // namespace recomp
