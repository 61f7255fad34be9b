// The game's window: set-up, event polling and presentation of the emulated
// display, the notice line and the statistics panel.
#include "video/video.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cpu/guest_context.h"
#include "host/host_state.h"
#include "host/script.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {

namespace {

constexpr int32_t kScreenWidth = 640, kScreenHeight = 480;
constexpr int kWindowWidth = 1280, kWindowHeight = 960;
// Room the window's frame and title bar take beside the usable area.
constexpr int32_t kFrameAllowance = 48;
constexpr int32_t kTitleAllowance = 40;
constexpr int kIconSide = 64;
constexpr uint64_t kDefaultFrameNs = 16'667'000;
constexpr uint64_t kBlitOnlyDelayNs = 50'000'000;
constexpr uint64_t kNoticeNs = 3'000'000'000;
// The notice's characters a line (8 pixels each, inside the 640-pixel
// screen with the box's margins), and the lines' spacing.
constexpr size_t kNoticeColumns = 78;
constexpr float kNoticeLineStep = 10;

template <class Fn>
void look_up(const SdlLibrary* sdl, Fn& slot, const char* name) {
  slot = sdl_function<Fn>(sdl, name);
}
#define RECOMP_LOOK_UP(name) look_up(sdl, f.name, #name)

bool contains_software_renderer(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

void drop_opengl(VideoState& v) {
  SdlFunctions& f = v.sdl;
  if (v.gl_context) f.SDL_GL_DestroyContext(v.gl_context);
  if (v.window) f.SDL_DestroyWindow(v.window);
  v.gl_context = nullptr;
  v.window = nullptr;
  v.gl.reset();
}

// The window at its size, placed where the display asks for that.
sdl3::Window* create_window(VideoState& v, const std::string& title, const WindowPlacement& place, uint64_t flags) {
  SdlFunctions& f = v.sdl;
  sdl3::Window* window = f.SDL_CreateWindow(title.c_str(), place.width, place.height, flags);
  if (window && place.placed && f.SDL_SetWindowPosition) f.SDL_SetWindowPosition(window, place.x, place.y);
  return window;
}

// Where the window goes on the primary display, asked of SDL when it can
// answer.
WindowPlacement ask_window_placement(const SdlLibrary* sdl, SdlFunctions& f) {
  f.SDL_GetPrimaryDisplay = reinterpret_cast<decltype(f.SDL_GetPrimaryDisplay)>(sdl_symbol(sdl, "SDL_GetPrimaryDisplay"));
  f.SDL_GetDisplayUsableBounds =
      reinterpret_cast<decltype(f.SDL_GetDisplayUsableBounds)>(sdl_symbol(sdl, "SDL_GetDisplayUsableBounds"));
  f.SDL_SetWindowPosition = reinterpret_cast<decltype(f.SDL_SetWindowPosition)>(sdl_symbol(sdl, "SDL_SetWindowPosition"));
  std::optional<sdl3::Rect> usable;
  sdl3::Rect bounds{};
  if (f.SDL_GetPrimaryDisplay && f.SDL_GetDisplayUsableBounds) {
    const uint32_t display = f.SDL_GetPrimaryDisplay();
    if (display != 0 && f.SDL_GetDisplayUsableBounds(display, &bounds)) usable = bounds;
  }
  return game_window_placement(usable);
}

// The OpenGL path: a 3.3 core context, the presenter and the overlay. False
// (with everything undone) when any of it can't be had.
bool open_opengl(const SdlLibrary* sdl, VideoState& v, const std::string& title, const WindowPlacement& place,
                 bool software_allowed) {
  SdlFunctions& f = v.sdl;
  RECOMP_LOOK_UP(SDL_GL_SetAttribute);
  RECOMP_LOOK_UP(SDL_DestroyWindow);
  RECOMP_LOOK_UP(SDL_GL_CreateContext);
  RECOMP_LOOK_UP(SDL_GL_DestroyContext);
  RECOMP_LOOK_UP(SDL_GL_GetProcAddress);
  RECOMP_LOOK_UP(SDL_GL_SetSwapInterval);
  RECOMP_LOOK_UP(SDL_CreateSurface);
  RECOMP_LOOK_UP(SDL_CreateSoftwareRenderer);
  f.SDL_GL_SetAttribute(sdl3::kGlContextMajorVersion, 3);
  f.SDL_GL_SetAttribute(sdl3::kGlContextMinorVersion, 3);
  f.SDL_GL_SetAttribute(sdl3::kGlContextProfileMask, sdl3::kGlContextProfileCore);
  v.window = create_window(v, title, place, sdl3::kWindowOpenGL | sdl3::kWindowResizable);
  if (!v.window) return false;
  v.gl_context = f.SDL_GL_CreateContext(v.window);
  if (!v.gl_context) {
    print_start_line(stdout, "no OpenGL 3.3 here, so the processor draws");
    drop_opengl(v);
    return false;
  }
  auto get_proc = f.SDL_GL_GetProcAddress;
  v.gl = gl_load([get_proc](const char* name) { return reinterpret_cast<void*>(get_proc(name)); });
  if (!v.gl) {
    drop_opengl(v);
    return false;
  }
  const std::string renderer = gl_string(*v.gl, gl::kRenderer);
  const std::string version = gl_string(*v.gl, gl::kVersion);
  if (!software_allowed && contains_software_renderer(renderer)) {
    print_start_line(stdout, "OpenGL here is software (" + renderer + "), so the processor draws");
    drop_opengl(v);
    return false;
  }
  print_start_line(stdout, "OpenGL " + version + " on " + renderer);
  GlResult<GlPresenter> presenter = gl_presenter(*v.gl);
  if (auto* error = std::get_if<std::string>(&presenter)) {
    print_start_line(stdout, "OpenGL can't be used, so the processor draws: " + *error);
    drop_opengl(v);
    return false;
  }
  v.presenter = std::get<GlPresenter>(presenter);
  v.overlay = f.SDL_CreateSurface(kScreenWidth, kScreenHeight, sdl3::kPixelAbgr8888);
  if (v.overlay) v.renderer = f.SDL_CreateSoftwareRenderer(v.overlay);
  if (!v.overlay || !v.renderer) {
    v.overlay = nullptr;
    drop_opengl(v);
    return false;
  }
  v.picture_texture = gl_new_texture(*v.gl, gl::kLinear);
  v.overlay_texture = gl_new_texture(*v.gl, gl::kNearest);
  RECOMP_LOOK_UP(SDL_GL_SwapWindow);
  RECOMP_LOOK_UP(SDL_GetWindowSize);
  RECOMP_LOOK_UP(SDL_GetWindowSizeInPixels);
  RECOMP_LOOK_UP(SDL_FlushRenderer);
  if (!sys::get_env("RECOMP_NO_VSYNC")) {
    v.vsync = f.SDL_GL_SetSwapInterval(1);
  } else {
    f.SDL_GL_SetSwapInterval(0);
    v.vsync = false;
  }
  v.kind = RendererKind::opengl;
  return true;
}

// A function the window can do without: null when SDL lacks it.
template <class Fn>
void look_up_optional(const SdlLibrary* sdl, Fn& slot, const char* name) {
  slot = reinterpret_cast<Fn>(sdl_symbol(sdl, name));
}

// The window's place and size as it is now, to give back when it leaves
// fullscreen.
void remember_windowed(VideoState& v) {
  SdlFunctions& f = v.sdl;
  int x = 0, y = 0, w = 0, h = 0;
  if (!f.SDL_GetWindowPosition || !f.SDL_GetWindowSize || !f.SDL_GetWindowPosition(v.window, &x, &y) ||
      !f.SDL_GetWindowSize(v.window, &w, &h) || w <= 0 || h <= 0)
    return;
  v.windowed_known = true;
  v.windowed_x = x;
  v.windowed_y = y;
  v.windowed_w = w;
  v.windowed_h = h;
}

// Fullscreen on or off. Without a window manager nothing carries out SDL's
// request: SDL takes the display's size for the window's while the window
// stays where it was (the picture laid out for a window that isn't there,
// shifted and cut), and keeps that size when fullscreen ends. So the
// window is first put over its display, which is all fullscreen is without
// a window manager and what one then makes fullscreen as usual, and
// leaving gives back the place and size it had.
void set_window_fullscreen(VideoState& v, bool on) {
  SdlFunctions& f = v.sdl;
  const bool resizable = f.SDL_SetWindowSize && f.SDL_SetWindowPosition;
  if (on) {
    remember_windowed(v);
    sdl3::Rect display{};
    if (resizable && f.SDL_GetDisplayForWindow && f.SDL_GetDisplayBounds &&
        f.SDL_GetDisplayBounds(f.SDL_GetDisplayForWindow(v.window), &display) && display.w > 0 && display.h > 0) {
      f.SDL_SetWindowPosition(v.window, display.x, display.y);
      f.SDL_SetWindowSize(v.window, display.w, display.h);
    }
    f.SDL_SetWindowFullscreen(v.window, true);
    return;
  }
  f.SDL_SetWindowFullscreen(v.window, false);
  if (resizable && v.windowed_known) {
    f.SDL_SetWindowSize(v.window, v.windowed_w, v.windowed_h);
    f.SDL_SetWindowPosition(v.window, v.windowed_x, v.windowed_y);
  }
}

// Unattended runs may go on without a window.
bool window_optional() { return sys::get_env("RECOMP_HEADLESS").has_value() || script_open()->has_content; }

uint64_t since(uint64_t now, uint64_t then) { return now > then ? now - then : 0; }

// ---- 5-6-5 widening ----

const std::vector<uint32_t>& widened_565() {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(65536);
    for (uint32_t p = 0; p < 65536; ++p) {
      const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      t[p] = (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
    }
    return t;
  }();
  return table;
}

// ---- presentation ----

// The picture to show now, as pixels for the frame texture or the
// presenter; nothing when there is none.
struct Shown {
  ScreenPicture picture;
  const void* pixels = nullptr;  // packed or with `pitch`, 0x00RRGGBB
  uint32_t pitch = 0;
};

// Every picture goes out as 32-bit pixels widened by the one rule of the
// runtime (red5 x 255 / 31 and so on): handed over as 5-6-5, the card or SDL
// would widen it by their own rule, and the two paths would show the same
// picture in different colours.
bool take_picture(VideoState& video, const ScreenPicture& picture, Shown& shown) {
  shown.picture = picture;
  if (picture.form == ScreenPicture::Form::texture) return picture.texture != 0;
  if (picture.form == ScreenPicture::Form::xrgb8888 && picture.pixels) {
    shown.pixels = picture.pixels;
    shown.pitch = picture.pitch;
    return true;
  }
  if (!convert_picture(picture, video.converted)) return false;
  shown.pixels = video.converted.data();
  shown.pitch = picture.width * 4;
  return true;
}

bool show_on_sdl_renderer(VideoState& video, const Shown& shown) {
  SdlFunctions& f = video.sdl;
  const auto w = static_cast<int32_t>(shown.picture.width), h = static_cast<int32_t>(shown.picture.height);
  // A texture of another size would be read past the picture's end.
  if (w != video.frame_width || h != video.frame_height || !video.frame_texture) replace_frame_texture(video, w, h);
  if (!video.frame_texture || w != video.frame_width || h != video.frame_height) return false;
  f.SDL_UpdateTexture(video.frame_texture, nullptr, shown.pixels, static_cast<int>(shown.pitch));
  f.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
  f.SDL_RenderClear(video.renderer);
  const sdl3::FRect screen{0, 0, kScreenWidth, kScreenHeight};
  f.SDL_RenderTexture(video.renderer, video.frame_texture, nullptr, &screen);
  if (video.stats_shown) draw_stats_panel(video);
  draw_overlay_line(video);
  return true;
}

void show_with_opengl(VideoState& video, const Shown& shown, uint64_t now) {
  SdlFunctions& f = video.sdl;
  GlPicture picture;
  if (shown.picture.form == ScreenPicture::Form::texture) {
    picture.kind = GlPicture::Kind::texture;
    picture.texture = shown.picture.texture;
  } else {
    const uint32_t w = shown.picture.width;
    const void* pixels = shown.pixels;
    if (shown.pitch != w * 4) {  // the presenter takes packed rows
      video.converted.resize(size_t{w} * shown.picture.height);
      for (uint32_t y = 0; y < shown.picture.height; ++y)
        std::memcpy(&video.converted[size_t{y} * w], static_cast<const uint8_t*>(shown.pixels) + size_t{y} * shown.pitch,
                    size_t{w} * 4);
      pixels = video.converted.data();
    }
    picture.kind = GlPicture::Kind::pixels;
    picture.width = static_cast<int32_t>(w);
    picture.height = static_cast<int32_t>(shown.picture.height);
    picture.format = gl::kBgra;
    picture.type = gl::kUnsignedByte;
    picture.pixels = pixels;
  }
  const bool notice_live = !video.notice.empty() && since(now, video.notice_ns) < kNoticeNs;
  const bool overlay = video.stats_shown || notice_live;
  if (overlay) {
    f.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 0);
    f.SDL_RenderClear(video.renderer);
    if (video.stats_shown) draw_stats_panel(video);
    draw_overlay_line(video);
  }
  gl_draw_picture(video, picture, overlay);
  f.SDL_GL_SwapWindow(video.window);
}

void present_picture(HostState& host, VideoState& video) {
  const ScreenSource* screen = host.screen.get();
  std::optional<uint64_t> glide_count;
  if (screen && screen->glide_pictures) glide_count = screen->glide_pictures();
  const PictureSource source = glide_count ? PictureSource::glide : PictureSource::ddraw;
  const uint64_t count = glide_count ? *glide_count : (screen && screen->ddraw_pictures ? screen->ddraw_pictures() : 0);
  const bool fresh = video.last_source == PictureSource::none || video.last_source != source || video.last_count != count;
  const uint64_t now = sys::monotonic_ns();
  bool blit_only = false;
  if (!fresh) {
    if (source == PictureSource::glide) return;
    const uint64_t last_frame = screen && screen->last_frame_ns ? screen->last_frame_ns() : 0;
    if (since(now, last_frame) < kBlitOnlyDelayNs || since(now, video.last_present_ns) < kDefaultFrameNs) return;
    blit_only = true;
  }
  video.last_source = source;
  video.last_count = count;
  const uint64_t start = now;

  std::optional<ScreenPicture> picture;
  if (screen) {
    if (source == PictureSource::glide && screen->glide_picture)
      picture = screen->glide_picture();
    else if (source == PictureSource::ddraw && screen->ddraw_picture)
      picture = screen->ddraw_picture();
  }
  Shown shown;
  if (!picture || !take_picture(video, *picture, shown)) return;
  // A picture that came without a Flip is a frame of its own, counted once
  // it is there to show: a frame time for a picture never shown would only
  // skew the statistics.
  if (blit_only) video.frame_times.add(static_cast<float>(since(now, video.last_present_ns)) / 1e6f);

  if (video.kind == RendererKind::sdl_renderer) {
    // A finished frame of Glide's OpenGL back end is a texture name, not
    // pixels: the SDL renderer has nothing it could copy into its texture.
    if (picture->form == ScreenPicture::Form::texture) return;
    if (!show_on_sdl_renderer(video, shown)) return;
    video.sdl.SDL_RenderPresent(video.renderer);
  } else {
    show_with_opengl(video, shown, now);
  }

  const uint64_t end = sys::monotonic_ns();
  const float elapsed_ms = static_cast<float>(since(end, start)) / 1e6f;
  video.average_display_ms += (elapsed_ms - video.average_display_ms) * 0.05f;
  host.presentation_seconds += static_cast<double>(since(end, start)) / 1e9;
  video.last_present_ns = end;
}

RgbPicture rgb_from_surface(const sdl3::Surface& s) {
  RgbPicture out;
  out.width = s.w;
  out.height = s.h;
  out.pixels.resize(size_t(s.w) * s.h * 3);
  for (int y = 0; y < s.h; ++y)
    std::memcpy(&out.pixels[size_t(y) * s.w * 3], static_cast<const uint8_t*>(s.pixels) + size_t(y) * s.pitch,
                size_t(s.w) * 3);
  return out;
}

}  // namespace

// ---- pixels ----

uint32_t widen_565(uint16_t pixel) { return widened_565()[pixel]; }
const uint32_t* widen_565_table() { return widened_565().data(); }

ScreenSource& screen_source(HostState& host) {
  if (!host.screen) host.screen = std::make_shared<ScreenSource>();
  return *host.screen;
}

bool convert_picture(const ScreenPicture& picture, std::vector<uint32_t>& out) {
  if (!picture.pixels || picture.form == ScreenPicture::Form::texture) return false;
  const uint32_t w = picture.width, h = picture.height;
  out.resize(size_t{w} * h);
  const auto* rows = static_cast<const uint8_t*>(picture.pixels);
  const std::vector<uint32_t>& wide = widened_565();
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = rows + size_t{y} * picture.pitch;
    uint32_t* to = &out[size_t{y} * w];
    switch (picture.form) {
      case ScreenPicture::Form::indexed8:
        for (uint32_t x = 0; x < w; ++x)
          to[x] = picture.palette ? picture.palette[row[x]] & 0xFFFFFF : row[x] * 0x010101u;  // greys without one
        break;
      case ScreenPicture::Form::rgb565:
        for (uint32_t x = 0; x < w; ++x) to[x] = wide[uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8];
        break;
      case ScreenPicture::Form::xrgb8888:
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t p;
          std::memcpy(&p, row + 4 * x, 4);
          to[x] = p & 0xFFFFFF;
        }
        break;
      case ScreenPicture::Form::texture:
        return false;
    }
  }
  return true;
}

void FrameTimes::add(float ms) {
  if (count_ < kCapacity) {
    ring_[(start_ + count_++) % kCapacity] = ms;
  } else {
    ring_[start_] = ms;
    start_ = (start_ + 1) % kCapacity;
  }
}

// ---- the window ----

std::shared_ptr<VideoState> video_open(const std::string& title, std::span<const uint8_t> icon) {
  if (sys::get_env("RECOMP_HEADLESS")) return nullptr;
  const SdlLibrary* sdl = load_sdl();
  if (!sdl) {
    // An unattended run goes on without a window. A run a person plays would
    // otherwise go on with no window at all: the game waiting for input no
    // one can give, which looks like a hang with no word why.
    if (window_optional()) return nullptr;
    fatal("the game's window needs SDL3 or SDL2 and neither could be loaded (set RECOMP_HEADLESS to run "
          "without a window)");
  }
  auto video = std::make_shared<VideoState>();
  VideoState& v = *video;
  SdlFunctions& f = v.sdl;
  RECOMP_LOOK_UP(SDL_Init);
  RECOMP_LOOK_UP(SDL_CreateWindow);
  RECOMP_LOOK_UP(SDL_CreateRenderer);
  RECOMP_LOOK_UP(SDL_SetRenderLogicalPresentation);
  RECOMP_LOOK_UP(SDL_CreateTexture);
  RECOMP_LOOK_UP(SDL_HideCursor);
  RECOMP_LOOK_UP(SDL_SetHint);
  f.SDL_SetHint("SDL_MOUSE_RELATIVE_SYSTEM_SCALE", "1");
  // A window no one could see is no use unless the run can do without one.
  if (!window_optional()) {
    require_display(sdl);
  } else if (!f.SDL_Init(sdl3::kInitVideo)) {
    return nullptr;
  }
  f.SDL_Init(sdl3::kInitGamepad);

  const WindowPlacement place = ask_window_placement(sdl, f);
  const std::optional<std::string> glide = sys::get_env("RECOMP_GLIDE");
  bool opengl = false;
  if (glide != "cpu") opengl = open_opengl(sdl, v, title, place, glide == "gpu");
  if (!opengl) {
    v.window = create_window(v, title, place, sdl3::kWindowResizable);
    if (!v.window) return nullptr;
  }

  if (!icon.empty()) {
    RECOMP_LOOK_UP(SDL_CreateSurfaceFrom);
    RECOMP_LOOK_UP(SDL_SetWindowIcon);
    if (icon.size() == size_t{kIconSide} * kIconSide * 4) {
      // SDL reads the icon at once; the bytes stay with the host state anyway.
      if (sdl3::Surface* s = f.SDL_CreateSurfaceFrom(kIconSide, kIconSide, sdl3::kPixelAbgr8888,
                                                     const_cast<uint8_t*>(icon.data()), kIconSide * 4))
        f.SDL_SetWindowIcon(v.window, s);
    }
  }

  if (!opengl) {
    RECOMP_LOOK_UP(SDL_SetRenderVSync);
    v.renderer = f.SDL_CreateRenderer(v.window, nullptr);
    if (!v.renderer) return nullptr;
    if (!sys::get_env("RECOMP_NO_VSYNC")) v.vsync = f.SDL_SetRenderVSync(v.renderer, 1);
    f.SDL_SetRenderLogicalPresentation(v.renderer, kScreenWidth, kScreenHeight, sdl3::kLogicalLetterbox);
    // 32-bit, so that every picture reaches the screen widened the same way.
    v.frame_texture =
        f.SDL_CreateTexture(v.renderer, sdl3::kPixelXrgb8888, sdl3::kTextureStreaming, kScreenWidth, kScreenHeight);
    v.kind = RendererKind::sdl_renderer;
  }

  f.SDL_HideCursor();
  // A keycode alone is the unshifted key: typed names would lose their
  // capitals and every character the keyboard's layout makes with shift or
  // on national keys. Text input gives those; without it keys give their own.
  look_up_optional(sdl, f.SDL_StartTextInput, "SDL_StartTextInput");
  v.keys_give_characters = !f.SDL_StartTextInput || !f.SDL_StartTextInput(v.window);
  look_up_optional(sdl, f.SDL_GetWindowPosition, "SDL_GetWindowPosition");
  if (!f.SDL_GetWindowSize) look_up_optional(sdl, f.SDL_GetWindowSize, "SDL_GetWindowSize");
  look_up_optional(sdl, f.SDL_SetWindowSize, "SDL_SetWindowSize");
  look_up_optional(sdl, f.SDL_GetDisplayBounds, "SDL_GetDisplayBounds");
  RECOMP_LOOK_UP(SDL_SetWindowFullscreen);
  const bool fullscreen = sys::get_env("RECOMP_FULLSCREEN") == "1";
  v.last_present_ns = sys::monotonic_ns();

  RECOMP_LOOK_UP(SDL_GetDisplayForWindow);
  RECOMP_LOOK_UP(SDL_GetCurrentDisplayMode);
  RECOMP_LOOK_UP(SDL_SetWindowRelativeMouseMode);
  RECOMP_LOOK_UP(SDL_RenderCoordinatesToWindow);
  RECOMP_LOOK_UP(SDL_WarpMouseInWindow);
  RECOMP_LOOK_UP(SDL_UpdateTexture);
  RECOMP_LOOK_UP(SDL_RenderClear);
  RECOMP_LOOK_UP(SDL_RenderTexture);
  RECOMP_LOOK_UP(SDL_SetTextureBlendMode);
  RECOMP_LOOK_UP(SDL_DestroyTexture);
  RECOMP_LOOK_UP(SDL_RenderPresent);
  RECOMP_LOOK_UP(SDL_PollEvent);
  RECOMP_LOOK_UP(SDL_ConvertEventToRenderCoordinates);
  RECOMP_LOOK_UP(SDL_OpenGamepad);
  RECOMP_LOOK_UP(SDL_SetRenderDrawBlendMode);
  RECOMP_LOOK_UP(SDL_SetRenderDrawColor);
  RECOMP_LOOK_UP(SDL_RenderFillRect);
  RECOMP_LOOK_UP(SDL_RenderLine);
  RECOMP_LOOK_UP(SDL_RenderDebugText);
  RECOMP_LOOK_UP(SDL_SetRenderScale);
  RECOMP_LOOK_UP(SDL_ShowCursor);
  RECOMP_LOOK_UP(SDL_HideCursor);
  v.library = sdl;
  if (fullscreen) {
    set_window_fullscreen(v, true);
    v.fullscreen = true;
  }
  return video;
}

WindowPlacement game_window_placement(std::optional<sdl3::Rect> usable) {
  WindowPlacement place;
  if (!usable || usable->w <= 0 || usable->h <= 0) return place;
  const int64_t room_w = usable->w, room_h = int64_t{usable->h} - kFrameAllowance;
  if (room_w >= kWindowWidth && room_h >= kWindowHeight) return place;
  // Steps of 4 x 3, so that the size is exactly 4:3.
  const int64_t steps = std::clamp<int64_t>(std::min(room_w / 4, room_h / 3), 80, kWindowWidth / 4);
  place.width = static_cast<int32_t>(steps * 4);
  place.height = static_cast<int32_t>(steps * 3);
  place.placed = true;
  place.x = static_cast<int32_t>(usable->x + (usable->w - place.width) / 2);
  const int64_t slack = std::max<int64_t>(int64_t{usable->h} - place.height, 0);
  const int64_t above = std::max<int64_t>(slack / 2, std::min<int64_t>(slack, kTitleAllowance));
  place.y = static_cast<int32_t>(usable->y + above);
  return place;
}

uint64_t frame_interval_for_rate(float hz) {
  if (!(hz >= 24.0f)) return kDefaultFrameNs;
  const float seconds = 1.0f / hz;
  return static_cast<uint64_t>(static_cast<double>(seconds) * 1e9);
}

uint64_t display_frame_interval(const VideoState& video) {
  const SdlFunctions& f = video.sdl;
  // Without a window, or with an SDL that lacks these, the display is
  // unknown: the usual period stands rather than a call through null.
  if (!video.window || !f.SDL_GetDisplayForWindow || !f.SDL_GetCurrentDisplayMode) return kDefaultFrameNs;
  const sdl3::DisplayMode* mode = f.SDL_GetCurrentDisplayMode(f.SDL_GetDisplayForWindow(video.window));
  return frame_interval_for_rate(mode ? mode->refresh_rate : 0.0f);
}

void replace_frame_texture(VideoState& video, int32_t width, int32_t height) {
  SdlFunctions& f = video.sdl;
  // Only the SDL renderer has a frame texture (the call would go through
  // null elsewhere), and SDL refuses a texture without pixels.
  if (!video.renderer || !f.SDL_CreateTexture || width <= 0 || height <= 0) return;
  sdl3::Texture* texture = f.SDL_CreateTexture(video.renderer, sdl3::kPixelXrgb8888, sdl3::kTextureStreaming, width, height);
  if (!texture) return;
  // Pictures change size as the Glide screen opens and closes, each change a
  // new texture: the one replaced is never drawn from again, so it is given
  // back rather than kept to the end of the run.
  if (video.frame_texture && f.SDL_DestroyTexture) f.SDL_DestroyTexture(video.frame_texture);
  video.frame_texture = texture;
  video.frame_width = width;
  video.frame_height = height;
}

// ---- events ----

InputEvent input_event_from_sdl(const sdl3::Event& e) {
  InputEvent out;
  out.kind = static_cast<InputEventKind>(e.type);
  switch (e.type) {
    case sdl3::kEventKeyDown:
    case sdl3::kEventKeyUp:
      out.scancode = e.key.scancode;
      out.keycode = e.key.key;
      out.modifiers = e.key.mod;
      out.repeat = e.key.repeat;
      break;
    case sdl3::kEventTextInput:
      if (e.text.text) out.text.assign(e.text.text, strnlen(e.text.text, kTextInputBytes));
      break;
    case sdl3::kEventMouseMotion:
      out.x = e.motion.x;
      out.y = e.motion.y;
      out.xrel = e.motion.xrel;
      out.yrel = e.motion.yrel;
      out.mouse_id = e.motion.which;
      break;
    case sdl3::kEventMouseButtonDown:
    case sdl3::kEventMouseButtonUp:
      out.x = e.button.x;
      out.y = e.button.y;
      out.button = e.button.button;
      out.mouse_id = e.button.which;
      break;
    case sdl3::kEventFingerDown:
    case sdl3::kEventFingerUp:
    case sdl3::kEventFingerMotion:
    case sdl3::kEventFingerCanceled:
      out.x = e.tfinger.x;
      out.y = e.tfinger.y;
      out.touch_id = e.tfinger.touch_id;
      out.finger_id = e.tfinger.finger_id;
      break;
    case sdl3::kEventMouseWheel:
      out.x = e.wheel.mouse_x;
      out.y = e.wheel.mouse_y;
      out.wheel_x = e.wheel.x;
      out.wheel_y = e.wheel.y;
      break;
    case sdl3::kEventWindowResized:
      out.width = e.window.data1;
      out.height = e.window.data2;
      break;
    case sdl3::kEventGamepadAxis:
      out.joystick_id = e.gaxis.which;
      out.gamepad_axis = e.gaxis.axis;
      out.axis_value = e.gaxis.value;
      break;
    case sdl3::kEventGamepadButtonDown:
    case sdl3::kEventGamepadButtonUp:
      out.joystick_id = e.gbutton.which;
      out.gamepad_button = e.gbutton.button;
      break;
    case sdl3::kEventGamepadAdded:
    case sdl3::kEventGamepadRemoved:
      out.joystick_id = e.gdevice.which;
      break;
    default:
      break;
  }
  return out;
}

bool poll_screen_event(VideoState& video, InputEvent& event) {
  SdlFunctions& f = video.sdl;
  // A state whose window never opened has no SDL looked up: no events, and
  // the call would go through null.
  if (!f.SDL_PollEvent) return false;
  sdl3::Event e;
  std::memset(&e, 0, sizeof e);
  if (!f.SDL_PollEvent(&e)) return false;
  if (video.kind == RendererKind::sdl_renderer && video.renderer && f.SDL_ConvertEventToRenderCoordinates)
    f.SDL_ConvertEventToRenderCoordinates(video.renderer, &e);
  event = input_event_from_sdl(e);
  map_event_to_screen(video, event);
  return true;
}

void video_set_relative_mouse(VideoState& video, bool on) {
  if (video.window && video.sdl.SDL_SetWindowRelativeMouseMode) video.sdl.SDL_SetWindowRelativeMouseMode(video.window, on);
}

void video_warp_cursor(VideoState& video, int32_t x, int32_t y) {
  SdlFunctions& f = video.sdl;
  // No window, no system cursor to place; the call would go through null.
  if (!video.window || !f.SDL_WarpMouseInWindow) return;
  const float sx = static_cast<float>(x) + 0.5f, sy = static_cast<float>(y) + 0.5f;
  float wx = 0, wy = 0;
  if (video.kind == RendererKind::sdl_renderer) {
    if (!video.renderer || !f.SDL_RenderCoordinatesToWindow ||
        !f.SDL_RenderCoordinatesToWindow(video.renderer, sx, sy, &wx, &wy))
      return;
  } else {
    int32_t w = 0, h = 0;
    if (!video_event_window_size(video, w, h)) return;
    const LetterboxRect view = letterbox_rect(w, h, kScreenWidth, kScreenHeight);
    wx = static_cast<float>(view.x) + sx * static_cast<float>(view.width) / kScreenWidth;
    wy = static_cast<float>(view.y) + sy * static_cast<float>(view.height) / kScreenHeight;
  }
  f.SDL_WarpMouseInWindow(video.window, wx, wy);
}

void video_toggle_stats(VideoState& video) { video.stats_shown = !video.stats_shown; }

void video_toggle_fullscreen(VideoState& video) {
  video.fullscreen = !video.fullscreen;
  if (video.window && video.sdl.SDL_SetWindowFullscreen) set_window_fullscreen(video, video.fullscreen);
}

void video_open_gamepad(VideoState& video, uint32_t joystick_id) {
  if (video.window && video.sdl.SDL_OpenGamepad) video.sdl.SDL_OpenGamepad(joystick_id);
}

bool video_event_window_size(const VideoState& video, int32_t& w, int32_t& h) {
  if (video.kind != RendererKind::opengl || !video.window || !video.sdl.SDL_GetWindowSize) return false;
  int ww = 0, wh = 0;
  video.sdl.SDL_GetWindowSize(video.window, &ww, &wh);
  w = ww;
  h = wh;
  return true;
}

// ---- presentation ----

void present_frame(GuestContext& ctx) {
  HostState& host = *ctx.host;
  // No window was opened (a start without a display): nothing to show, and
  // the state would be read through null.
  if (!host.video) return;
  // Held, so that an event closing the window can't pull it away under us.
  const std::shared_ptr<VideoState> video = host.video;
  InputEvent event;
  while (poll_screen_event(*video, event)) handle_sdl_event(ctx, event);
  present_picture(host, *video);
}

void set_overlay_text(VideoState& video, const std::string& text) {
  video.notice = text;
  video.notice_ns = sys::monotonic_ns();
}

namespace {

// The notice's lines: broken at the last space that lets a line fit.
std::vector<std::string> notice_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (text.size() - at > kNoticeColumns) {
    size_t cut = text.rfind(' ', at + kNoticeColumns);
    if (cut == std::string::npos || cut <= at) cut = at + kNoticeColumns;  // a word longer than a line
    lines.push_back(text.substr(at, cut - at));
    at = cut < text.size() && text[cut] == ' ' ? cut + 1 : cut;
  }
  lines.push_back(text.substr(at));
  return lines;
}

}  // namespace

void draw_overlay_line(VideoState& video) {
  if (video.notice.empty()) return;
  if (since(sys::monotonic_ns(), video.notice_ns) >= kNoticeNs) return;
  SdlFunctions& f = video.sdl;
  const float y = video.stats_shown ? 86.0f : 4.0f;
  // A notice wider than the screen (a long path in it) goes on as many
  // lines as it takes, so none of it is cut off at the screen's edge.
  const bool has_nul = video.notice.find('\0') != std::string::npos;
  const std::vector<std::string> lines = notice_lines(has_nul ? std::string() : video.notice);
  size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  f.SDL_SetRenderDrawBlendMode(video.renderer, sdl3::kBlendBlend);
  f.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 225);
  const float more = kNoticeLineStep * static_cast<float>(lines.size() - 1);
  const sdl3::FRect box{2, y - 2, 8.0f * static_cast<float>(has_nul ? video.notice.size() : widest) + 4, 12 + more};
  f.SDL_RenderFillRect(video.renderer, &box);
  f.SDL_SetRenderDrawColor(video.renderer, 255, 255, 255, 255);
  for (size_t i = 0; i < lines.size(); ++i)
    f.SDL_RenderDebugText(video.renderer, 4, y + kNoticeLineStep * static_cast<float>(i), lines[i].c_str());
  f.SDL_SetRenderDrawBlendMode(video.renderer, sdl3::kBlendNone);
}

void draw_stats_panel(VideoState& video) {
  SdlFunctions& f = video.sdl;
  const FrameTimes& times = video.frame_times;
  const size_t n = times.size();
  float sum = 0, most = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += times[i];
    most = std::max(most, times[i]);
  }
  const float average = sum / static_cast<float>(std::max<size_t>(n, 1));
  const float rate = 1000.0f / std::max(average, 0.1f);
  char first[96], second[64];
  std::snprintf(first, sizeof first, "%.0f FPS %.1f ms max %.0f", rate, average, most);
  std::snprintf(second, sizeof second, "display %.1f ms", video.average_display_ms);

  f.SDL_SetRenderDrawBlendMode(video.renderer, sdl3::kBlendBlend);
  f.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 225);
  const sdl3::FRect panel{2, 2, 176, 78};
  f.SDL_RenderFillRect(video.renderer, &panel);
  for (size_t i = 0; i < n; ++i) {
    const float t = times[i];
    if (t <= 36.333332f)
      f.SDL_SetRenderDrawColor(video.renderer, 60, 220, 60, 255);
    else if (t <= 50.0f)
      f.SDL_SetRenderDrawColor(video.renderer, 240, 200, 60, 255);
    else
      f.SDL_SetRenderDrawColor(video.renderer, 240, 50, 60, 255);
    const float x = 4.0f + static_cast<float>(i);
    f.SDL_RenderLine(video.renderer, x, 78, x, 78 - std::min(t, 50.0f));
  }
  f.SDL_SetRenderDrawColor(video.renderer, 255, 255, 255, 110);
  f.SDL_RenderLine(video.renderer, 4, 61.333336f, 124, 61.333336f);
  f.SDL_RenderLine(video.renderer, 4, 44.666668f, 124, 44.666668f);
  f.SDL_SetRenderDrawColor(video.renderer, 255, 255, 255, 255);
  f.SDL_RenderDebugText(video.renderer, 4, 4, first);
  f.SDL_RenderDebugText(video.renderer, 4, 15, second);
  f.SDL_SetRenderDrawBlendMode(video.renderer, sdl3::kBlendNone);
}

LetterboxRect letterbox_rect(int32_t width, int32_t height, int32_t aspect_width, int32_t aspect_height) {
  // In 64 bits: a window size near the 32-bit range would overflow the
  // cross products, and the rectangle would come out of the wrong side.
  const int64_t w = std::max(width, 1), h = std::max(height, 1);
  int64_t rw, rh;
  if (w * aspect_height < h * aspect_width) {
    rw = w;
    rh = w * aspect_height / aspect_width;
  } else {
    rw = h * aspect_width / aspect_height;
    rh = h;
  }
  return LetterboxRect{static_cast<int32_t>((width - rw) / 2), static_cast<int32_t>((height - rh) / 2),
                       static_cast<int32_t>(rw), static_cast<int32_t>(rh)};
}

void window_size_in_pixels(const VideoState& video, int32_t& width, int32_t& height) {
  int w = 0, h = 0;
  if (video.window && video.sdl.SDL_GetWindowSizeInPixels) video.sdl.SDL_GetWindowSizeInPixels(video.window, &w, &h);
  width = w;
  height = h;
}

std::optional<RgbPicture> read_renderer_pixels(VideoState& video) {
  SdlFunctions& f = video.sdl;
  if (!video.renderer) return std::nullopt;
  if (!f.SDL_RenderReadPixels && video.library) {
    f.SDL_RenderReadPixels = reinterpret_cast<decltype(f.SDL_RenderReadPixels)>(sdl_symbol(video.library, "SDL_RenderReadPixels"));
    f.SDL_ConvertSurface = reinterpret_cast<decltype(f.SDL_ConvertSurface)>(sdl_symbol(video.library, "SDL_ConvertSurface"));
    f.SDL_DestroySurface = reinterpret_cast<decltype(f.SDL_DestroySurface)>(sdl_symbol(video.library, "SDL_DestroySurface"));
  }
  if (!f.SDL_RenderReadPixels || !f.SDL_ConvertSurface || !f.SDL_DestroySurface) return std::nullopt;
  sdl3::Surface* read = f.SDL_RenderReadPixels(video.renderer, nullptr);
  if (!read) return std::nullopt;
  sdl3::Surface* rgb = f.SDL_ConvertSurface(read, sdl3::kPixelRgb24);
  f.SDL_DestroySurface(read);
  if (!rgb) return std::nullopt;
  std::optional<RgbPicture> out;
  if (rgb->w > 0 && rgb->h > 0 && rgb->pixels) out = rgb_from_surface(*rgb);
  f.SDL_DestroySurface(rgb);
  return out;
}

std::optional<RgbPicture> read_window_pixels(VideoState& video) {
  if (video.kind == RendererKind::sdl_renderer) {
    // The last picture drawn again, as present_frame draws it, and read
    // before it is presented. The runtime's own callers read only an OpenGL
    // window; this path is here so that the two presenters' windows can be
    // compared pixel for pixel, which is how a difference between them is
    // found at all. A window whose renderer or frame texture could not be
    // made has never shown a picture there would be to draw again.
    if (!video.frame_texture || !video.renderer) return std::nullopt;
    SdlFunctions& f = video.sdl;
    f.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    f.SDL_RenderClear(video.renderer);
    const sdl3::FRect screen{0, 0, kScreenWidth, kScreenHeight};
    f.SDL_RenderTexture(video.renderer, video.frame_texture, nullptr, &screen);
    if (video.stats_shown) draw_stats_panel(video);
    draw_overlay_line(video);
    return read_renderer_pixels(video);
  }
  // An OpenGL kind without its table has drawn nothing there is to read.
  if (!video.gl) return std::nullopt;
  gl_draw_picture(video, GlPicture{}, video.overlay_on_last);
  int32_t w = 0, h = 0;
  window_size_in_pixels(video, w, h);
  // A minimised window reports 0; a negative size, which no window has,
  // is taken the same way so that it never sizes the read-back buffer.
  if (w <= 0 || h <= 0) return std::nullopt;
  const GlTable& g = *video.gl;
  RgbPicture out;
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t(w) * h * 3);
  g.glPixelStorei(gl::kPackAlignment, 1);
  g.glReadPixels(0, 0, w, h, gl::kRgb, gl::kUnsignedByte, out.pixels.data());
  const size_t row = size_t(w) * 3;
  std::vector<uint8_t> swap(row);
  for (int32_t y = 0; y < h / 2; ++y) {
    uint8_t* a = &out.pixels[size_t(y) * row];
    uint8_t* b = &out.pixels[size_t(h - 1 - y) * row];
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  return out;
}

}  // namespace recomp
