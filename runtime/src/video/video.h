// The game's one window and how its pictures reach the screen. The window is
// opened on the game's first CreateWindowExA and lives until the process
// ends. Pictures are drawn either by the SDL renderer into a 640 x 480
// letterboxed logical screen, or by a small OpenGL presenter (gl.h) with a
// 640 x 480 software overlay for the runtime's own text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "video/events.h"
#include "video/gl.h"
#include "video/sdl.h"

namespace recomp {

struct GuestContext;
struct HostState;

enum class RendererKind : uint8_t { sdl_renderer, opengl };
enum class PictureSource : uint8_t { none, ddraw, glide };

// ---- the emulated display, as presentation reads it ----

// One picture of the emulated display. Rows lie top to bottom, `pitch` bytes
// apart. `texture` pictures are the OpenGL Glide renderer's finished frame.
struct ScreenPicture {
  enum class Form : uint8_t {
    indexed8,   // one byte a pixel through `palette` (256 entries 0x00RRGGBB)
    rgb565,     // 16-bit 5-6-5
    xrgb8888,   // 32-bit 0x00RRGGBB (bytes blue, green, red, unused)
    texture,    // an OpenGL texture name
  };
  Form form = Form::rgb565;
  const void* pixels = nullptr;
  uint32_t width = 640, height = 480;
  uint32_t pitch = 1280;
  const uint32_t* palette = nullptr;
  uint32_t texture = 0;
};

// What presentation asks of the DirectDraw and Glide emulations. They put
// one in HostState::screen when they come up; an absent hook means there is
// nothing of that kind to show.
struct ScreenSource {
  // While the Glide screen is open: how many pictures it has finished, every
  // buffer swap and every unlock of a front-buffer lock counted.
  std::function<std::optional<uint64_t>()> glide_pictures;
  // The finished Glide picture.
  std::function<std::optional<ScreenPicture>()> glide_picture;
  // DirectDraw: how many pictures it has finished (flips and video frames).
  std::function<uint64_t()> ddraw_pictures;
  // The instant of the last Flip or swap (monotonic ns), 0 for none yet.
  std::function<uint64_t()> last_frame_ns;
  // The DirectDraw display's picture (ddraw_screen_pixels).
  std::function<std::optional<ScreenPicture>()> ddraw_picture;
};
// The run's screen source, made empty on first use.
ScreenSource& screen_source(HostState& host);

// ---- pixels ----

// 5-6-5 widened to 0x00RRGGBB: red5 x 255 / 31, green6 x 255 / 63,
// blue5 x 255 / 31, each rounded down.
uint32_t widen_565(uint16_t pixel);
// The same as a table of 65,536 colours by 5-6-5 pixel, for loops that widen
// many pixels without a call for each.
const uint32_t* widen_565_table();
// The picture as width x height pixels 0x00RRGGBB, rows packed. A texture
// picture gives nothing.
bool convert_picture(const ScreenPicture& picture, std::vector<uint32_t>& out);

// ---- the window ----

// The last frame times in milliseconds, oldest first; adding to a full ring
// drops the oldest.
class FrameTimes {
 public:
  static constexpr size_t kCapacity = 120;
  void add(float ms);
  void clear() { start_ = count_ = 0; }
  size_t size() const { return count_; }
  float operator[](size_t i) const { return ring_[(start_ + i) % kCapacity]; }

 private:
  std::array<float, kCapacity> ring_{};
  size_t start_ = 0, count_ = 0;
};

struct VideoState {
  RendererKind kind = RendererKind::sdl_renderer;
  bool overlay_on_last = false;  // OpenGL: the overlay was drawn over the last picture

  const SdlLibrary* library = nullptr;  // for functions looked up when first needed
  SdlFunctions sdl;
  sdl3::Window* window = nullptr;
  sdl3::Renderer* renderer = nullptr;     // the 2D renderer (the overlay's on the OpenGL path)
  sdl3::Surface* overlay = nullptr;       // OpenGL: 640 x 480 ABGR8888
  sdl3::Texture* frame_texture = nullptr; // SDL renderer: the picture's streaming texture
  int32_t frame_width = 640, frame_height = 480;
  sdl3::GLContextState* gl_context = nullptr;
  std::shared_ptr<GlTable> gl;            // OpenGL: the entry points of gl.h
  GlPresenter presenter;
  uint32_t picture_texture = 0, overlay_texture = 0, current_texture = 0;

  bool vsync = false;
  bool fullscreen = false;
  // The window's place and size while it is not fullscreen, which leaving
  // fullscreen gives back (a window manager may not: without one, nothing
  // does).
  bool windowed_known = false;
  int32_t windowed_x = 0, windowed_y = 0, windowed_w = 0, windowed_h = 0;
  // SDL gives no text input here: a printable key's keycode is its
  // character (events.h).
  bool keys_give_characters = false;
  bool stats_shown = false;
  WindowInput input;  // relative mouse and motion remainder (events.h)

  // Presentation bookkeeping.
  PictureSource last_source = PictureSource::none;
  uint64_t last_count = 0;
  uint64_t last_present_ns = 0;
  float average_display_ms = 0;
  FrameTimes frame_times;
  std::string notice;
  uint64_t notice_ns = 0;
  std::vector<uint32_t> converted;  // the last picture as 0x00RRGGBB
};

// The window's client area and where it goes. On a display whose usable
// area (without its task bars) holds 1280 x 960 beside 48 pixels for the
// window's frame and title bar, that size, placed by the window system;
// otherwise the largest 4:3 size that fits so (320 x 240 at the least),
// centred across the area and placed below room for the title bar. Without
// an answer from the display, 1280 x 960. A window of 1280 x 960 on a
// smaller display would have its title bar or its lower rows off the screen,
// out of the player's reach.
struct WindowPlacement {
  int32_t width = 1280, height = 960;
  bool placed = false;  // x and y are the client area's place on the desktop
  int32_t x = 0, y = 0;
};
WindowPlacement game_window_placement(std::optional<sdl3::Rect> usable);

// Opens the window (nothing for a headless run, or when no window can be
// opened). `icon` is 64 x 64 pixels of red, green, blue, alpha bytes. Its
// size comes from the primary display's usable area (game_window_placement).
std::shared_ptr<VideoState> video_open(const std::string& title, std::span<const uint8_t> icon);

// The period of the display that shows the window, in ns; 16.667 ms when
// the display reports no rate or one below 24 Hz.
uint64_t display_frame_interval(const VideoState& video);
// From a refresh rate in Hz (0: unknown).
uint64_t frame_interval_for_rate(float hz);

// Makes the frame texture an XRGB8888 streaming texture of the given size
// (the processor Glide back end's frames). Kept as it was when that fails.
void replace_frame_texture(VideoState& video, int32_t width, int32_t height);

// Drains the pending SDL events into the game's input, then shows the newest
// picture of the emulated display when there is a new one, with the notice
// line and the statistics panel over it. Does nothing without a window.
void present_frame(GuestContext& ctx);

// Reads one pending SDL event into `event`, mapped to the 640 x 480 screen;
// false when none is pending.
bool poll_screen_event(VideoState& video, InputEvent& event);
// Copies an SDL3 event into the runtime's event record.
InputEvent input_event_from_sdl(const sdl3::Event& event);

// The notice line: shown for 3 seconds from now, replacing any earlier one.
void set_overlay_text(VideoState& video, const std::string& text);
void draw_overlay_line(VideoState& video);
void draw_stats_panel(VideoState& video);

// The largest rectangle of the aspect centred in width x height.
struct LetterboxRect {
  int32_t x, y, width, height;
};
LetterboxRect letterbox_rect(int32_t width, int32_t height, int32_t aspect_width, int32_t aspect_height);

// The window as last drawn: width x height pixels of red, green, blue bytes,
// rows top to bottom; nothing when it can't be read.
struct RgbPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};
std::optional<RgbPicture> read_window_pixels(VideoState& video);
// The 2D renderer's target as drawn so far (before it is presented).
std::optional<RgbPicture> read_renderer_pixels(VideoState& video);

// The window size in pixels (0 x 0 without a window).
void window_size_in_pixels(const VideoState& video, int32_t& width, int32_t& height);

}  // namespace recomp
