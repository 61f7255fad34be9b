/*
 * Answers SDL3-style calls with an SDL2 library that is opened at run time. A successful load
 * fills one table of SDL2 function pointers, after which a lookup by SDL3 name hands out adapter
 * functions that call through that table, so loading has to come first. Window, renderer and
 * texture handles are the SDL2 pointers under another type, while surfaces and audio streams are
 * small heap objects wrapped around SDL2's. Render scales and display modes are shared state
 * behind a lock of their own. Polled events pass through one conversion function, and the text or
 * path they point at is only borrowed. Without SDL2 headers, stubs that report failure take its
 * place.
 */
#include "video/sdl2_adapter.h"

#include <cstdio>
#include <cstring>

#if __has_include(<SDL2/SDL.h>)
// Left undefined when the header is not found; the preprocessor then reads it as 0 and the stubs
// at the end are built instead.
#define RECOMP_HAVE_SDL2 1
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#endif

#if RECOMP_HAVE_SDL2

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "video/debug_font.h"
#include "sys/platform.h"

namespace recomp {

namespace {

#if defined(_WIN32)
// The library is opened by this name rather than linked, so its absence shows up as a false return
// from sdl2_adapter_load.
constexpr const char* kSdl2Name = "SDL2.dll";
#elif defined(__APPLE__)
constexpr const char* kSdl2Name = "libSDL2-2.0.0.dylib";
#else
constexpr const char* kSdl2Name = "libSDL2-2.0.so.0";
#endif

// The SDL2 functions the adapter calls, looked up by name.
#define RECOMP_SDL2_FUNCTIONS(X)                                                                       \
  X(SDL_Init) X(SDL_InitSubSystem) X(SDL_GetError) X(SDL_SetHint) X(SDL_CreateWindow) X(SDL_DestroyWindow) \
  X(SDL_CreateRenderer) X(SDL_DestroyRenderer) X(SDL_CreateSoftwareRenderer) X(SDL_GetNumRenderDrivers)   \
  X(SDL_GetRenderDriverInfo) X(SDL_RenderSetLogicalSize) X(SDL_RenderGetLogicalSize)                     \
  X(SDL_RenderSetIntegerScale) X(SDL_RenderSetVSync) X(SDL_GetRendererOutputSize) X(SDL_CreateTexture)    \
  X(SDL_DestroyTexture) X(SDL_UpdateTexture) X(SDL_SetTextureBlendMode) X(SDL_SetTextureScaleMode)        \
  X(SDL_RenderClear) X(SDL_RenderCopyF) X(SDL_RenderPresent) X(SDL_RenderFlush)                           \
  X(SDL_SetRenderDrawBlendMode) X(SDL_SetRenderDrawColor) X(SDL_RenderFillRectF) X(SDL_RenderFillRectsF)  \
  X(SDL_RenderDrawRectF) X(SDL_RenderDrawLineF) X(SDL_RenderReadPixels) X(SDL_RenderLogicalToWindow)      \
  X(SDL_ShowCursor) X(SDL_GL_SetAttribute) X(SDL_GL_CreateContext) X(SDL_GL_DeleteContext)               \
  X(SDL_GL_GetProcAddress) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow) X(SDL_GL_GetDrawableSize)       \
  X(SDL_GetWindowSize) X(SDL_CreateRGBSurfaceWithFormat) X(SDL_CreateRGBSurfaceWithFormatFrom)            \
  X(SDL_FreeSurface) X(SDL_ConvertSurfaceFormat) X(SDL_SetWindowIcon) X(SDL_SetWindowFullscreen)         \
  X(SDL_SetWindowPosition) X(SDL_GetWindowPosition) X(SDL_SetWindowSize) X(SDL_GetDisplayBounds)         \
  X(SDL_StartTextInput)                                                                                \
  X(SDL_GetWindowDisplayIndex) X(SDL_GetCurrentDisplayMode) X(SDL_GetNumVideoDisplays)                   \
  X(SDL_GetDisplayUsableBounds) X(SDL_SetRelativeMouseMode) X(SDL_WarpMouseInWindow) X(SDL_PollEvent)    \
  X(SDL_GameControllerOpen) X(SDL_NumJoysticks) X(SDL_JoystickGetDeviceInstanceID)                        \
  X(SDL_ShowSimpleMessageBox) X(SDL_GetPrefPath) X(SDL_free) X(SDL_Delay) X(SDL_OpenAudioDevice)          \
  X(SDL_QueueAudio) X(SDL_GetQueuedAudioSize) X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice)             \
  X(SDL_SetError) X(SDL_GetCurrentVideoDriver) X(SDL_GetNumVideoDrivers) X(SDL_GetVideoDriver)            \
  X(SDL_WasInit)

// Each listed name becomes a pointer member of the same name, typed from the header's own
// declaration; the leading :: reaches the global function rather than the member. Adding a name to
// the list also makes it required, because loading fails when a listed function is not found.
struct Sdl2 {
#define RECOMP_SDL2_MEMBER(name) decltype(&::name) name = nullptr;
  RECOMP_SDL2_FUNCTIONS(RECOMP_SDL2_MEMBER)
#undef RECOMP_SDL2_MEMBER
  // Newer than the rest (2.26); the drawable size stands in without it.
  decltype(&::SDL_GetWindowSizeInPixels) SDL_GetWindowSizeInPixels = nullptr;
};

// Guards g_loaded and the one write to g2. The adapted functions read g2 without it, which works
// because sdl2_adapter_symbol gives out no pointer until it has seen g_loaded set under this lock.
std::mutex g_load_lock;
bool g_loaded = false;
Sdl2 g2;

// What SDL3 keeps per renderer that SDL2 has no room for: the render scale.
// SDL2 implements its logical size through the render scale, so ours is
// applied to the coordinates instead of being handed on.
struct RendererExtra {
  // A scale of 1 leaves coordinates as they are, so a renderer that never had a scale set draws
  // unchanged.
  float scale_x = 1, scale_y = 1;
};
// Covers g_renderers and the filling of g_modes. It is not recursive and extra() takes it, so code
// that already holds it must not call extra() or scaled().
std::mutex g_state_lock;
std::unordered_map<SDL_Renderer*, RendererExtra> g_renderers;
// One slot for each display id from 1 to 16, so GetCurrentDisplayMode can return a pointer that
// outlives the call. The next query for the same display overwrites the slot.
std::array<sdl3::DisplayMode, 16> g_modes{};
char* g_dropped = nullptr;  // SDL2 hands the dropped path over; SDL3 keeps it until the next poll
// SDL2 carries typed text inside the event, SDL3 points at it: the text of
// the last event converted, kept until the next.
thread_local char g_text[sizeof(SDL_TextInputEvent::text) + 1];

// Returns a copy, so the lock is released before any drawing starts. An unknown renderer gets the
// default scale of 1.
RendererExtra extra(SDL_Renderer* r) {
  std::lock_guard lock(g_state_lock);
  auto it = g_renderers.find(r);
  return it == g_renderers.end() ? RendererExtra{} : it->second;
}

// The SDL3 handle is the SDL2 pointer itself, so these casts need no lookup and null stays null.
SDL_Renderer* r2(sdl3::Renderer* r) { return reinterpret_cast<SDL_Renderer*>(r); }
SDL_Window* w2(sdl3::Window* w) { return reinterpret_cast<SDL_Window*>(w); }
SDL_Texture* t2(sdl3::Texture* t) { return reinterpret_cast<SDL_Texture*>(t); }

// An SDL2 surface behind SDL3's surface fields.
struct Surface2 {
  // Has to stay the first member: callers hold a pointer to it, and unwrap casts that pointer back
  // to the whole Surface2.
  sdl3::Surface head;
  // Owned by the wrapper and released in DestroySurface.
  SDL_Surface* sdl2;
};
static_assert(offsetof(Surface2, head) == 0);

// Takes over the SDL2 surface and copies its description into the SDL3 fields; the pixel pointer
// still refers to the SDL2 surface's memory. Null gives null, so a failed SDL2 call can be passed
// straight in.
sdl3::Surface* wrap(SDL_Surface* s) {
  if (!s) return nullptr;
  auto* w = new Surface2{};
  w->head.format = s->format ? s->format->format : 0;
  w->head.w = s->w;
  w->head.h = s->h;
  w->head.pitch = s->pitch;
  w->head.pixels = s->pixels;
  w->head.refcount = 1;
  w->sdl2 = s;
  return &w->head;
}
// Works only on surfaces that wrap made, since it reads the field stored behind the SDL3 part.
SDL_Surface* unwrap(sdl3::Surface* s) { return s ? reinterpret_cast<Surface2*>(s)->sdl2 : nullptr; }

// An SDL2 audio device is a plain number; this heap object gives it an address that can serve as a
// stream handle.
struct Stream2 {
  SDL_AudioDeviceID device = 0;
};

namespace adapted {

// SDL2 reports success as 0 and failure as a negative number, where SDL3 returns a bool; hence the
// == 0 comparisons throughout these functions.
bool Init(uint32_t flags) { return g2.SDL_Init(flags) == 0; }
bool InitSubSystem(uint32_t flags) { return g2.SDL_InitSubSystem(flags) == 0; }
const char* GetError() { return g2.SDL_GetError(); }
const char* GetCurrentVideoDriver() { return g2.SDL_GetCurrentVideoDriver(); }
// The null test comes first because a string_view cannot be built from a null pointer.
bool SetHint(const char* name, const char* value) {
  // The one hint whose name SDL3 changed that the runtime sets.
  if (name && std::string_view(name) == "SDL_VIDEO_DRIVER") name = "SDL_VIDEODRIVER";
  return g2.SDL_SetHint(name, value) == SDL_TRUE;
}
int GetNumVideoDrivers() { return g2.SDL_GetNumVideoDrivers(); }
uint32_t WasInit(uint32_t flags) { return g2.SDL_WasInit(flags); }
const char* GetVideoDriver(int index) { return g2.SDL_GetVideoDriver(index); }
void Delay(uint32_t ms) { g2.SDL_Delay(ms); }
// For memory SDL2 allocated, such as the string from GetPrefPath, which has to go back to the same
// library's allocator.
void Free(void* p) { g2.SDL_free(p); }
char* GetPrefPath(const char* org, const char* app) { return g2.SDL_GetPrefPath(org, app); }

// The cast drops the upper 32 flag bits and the mask drops whatever is not listed, so flags known
// only to SDL3 do not reach SDL2, where the same bit could mean something else.
sdl3::Window* CreateWindow(const char* title, int w, int h, uint64_t flags) {
  // The low flags mean the same in both; SDL3's fullscreen is the desktop's.
  uint32_t f = static_cast<uint32_t>(flags) & (SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS |
                                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_MINIMIZED |
                                               SDL_WINDOW_MAXIMIZED | SDL_WINDOW_ALLOW_HIGHDPI);
  // Added apart from the mask because SDL2's desktop fullscreen is a value of two bits, not a
  // single flag that could be carried over.
  if (flags & sdl3::kWindowFullscreen) f |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  return reinterpret_cast<sdl3::Window*>(
      g2.SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, f));
}
void DestroyWindow(sdl3::Window* w) { g2.SDL_DestroyWindow(w2(w)); }
// SDL2's call returns nothing, so there is no failure to pass on and the result is true; the same
// goes for the other setters and getters here that end in a plain true.
bool SetWindowIcon(sdl3::Window* w, sdl3::Surface* icon) {
  g2.SDL_SetWindowIcon(w2(w), unwrap(icon));
  return true;
}
bool SetWindowPosition(sdl3::Window* w, int x, int y) {
  g2.SDL_SetWindowPosition(w2(w), x, y);
  return true;
}
// Desktop fullscreen covers the screen without switching the display's mode; 0 goes back to a
// normal window.
bool SetWindowFullscreen(sdl3::Window* w, bool on) {
  return g2.SDL_SetWindowFullscreen(w2(w), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}
bool GetWindowPosition(sdl3::Window* w, int* x, int* y) {
  g2.SDL_GetWindowPosition(w2(w), x, y);
  return true;
}
bool SetWindowSize(sdl3::Window* w, int width, int height) {
  g2.SDL_SetWindowSize(w2(w), width, height);
  return true;
}
bool StartTextInput(sdl3::Window*) {
  g2.SDL_StartTextInput();  // SDL2's text input is the whole program's
  return true;
}
bool GetWindowSize(sdl3::Window* w, int* width, int* height) {
  g2.SDL_GetWindowSize(w2(w), width, height);
  return true;
}
// On a high-density display these pixel counts can be larger than the units GetWindowSize reports.
bool GetWindowSizeInPixels(sdl3::Window* w, int* width, int* height) {
  if (g2.SDL_GetWindowSizeInPixels)
    g2.SDL_GetWindowSizeInPixels(w2(w), width, height);
  else
    g2.SDL_GL_GetDrawableSize(w2(w), width, height);
  return true;
}
// Relative mode belongs to the whole program in SDL2, so the window argument goes unused.
bool SetWindowRelativeMouseMode(sdl3::Window*, bool on) {
  return g2.SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}
// SDL2 takes whole coordinates and the cast cuts the fraction off: 10.9 becomes 10.
void WarpMouseInWindow(sdl3::Window* w, float x, float y) {
  g2.SDL_WarpMouseInWindow(w2(w), static_cast<int>(x), static_cast<int>(y));
}
// SDL_ShowCursor answers with the cursor state, 0 or 1, and a negative number on error, so success
// is >= 0 here and not == 0.
bool HideCursor() { return g2.SDL_ShowCursor(SDL_DISABLE) >= 0; }
bool ShowCursor() { return g2.SDL_ShowCursor(SDL_ENABLE) >= 0; }

// SDL2 counts displays from 0, while the ids used here start at 1 and keep 0 for "none". Index 0
// becomes id 1, and an error of -1 becomes 0. The functions that take an id subtract the 1 again.
uint32_t GetDisplayForWindow(sdl3::Window* w) {
  const int index = g2.SDL_GetWindowDisplayIndex(w2(w));
  return index < 0 ? 0 : static_cast<uint32_t>(index) + 1;
}
// SDL2's display 0 is the primary one, which is id 1 here.
uint32_t GetPrimaryDisplay() { return g2.SDL_GetNumVideoDisplays() > 0 ? 1 : 0; }
// Returns a pointer into g_modes that the caller must not free. Id 0, ids beyond the array and a
// failed SDL2 query give null and leave the stored modes alone.
const sdl3::DisplayMode* GetCurrentDisplayMode(uint32_t display) {
  if (display == 0 || display > g_modes.size()) return nullptr;
  SDL_DisplayMode mode{};
  if (g2.SDL_GetCurrentDisplayMode(static_cast<int>(display - 1), &mode) != 0) return nullptr;
  std::lock_guard lock(g_state_lock);
  sdl3::DisplayMode& m = g_modes[display - 1];
  // Clears what an earlier query left, so fields not set below read as zero.
  m = {};
  m.display_id = display;
  m.format = mode.format;
  m.w = mode.w;
  m.h = mode.h;
  m.pixel_density = 1;
  m.refresh_rate = static_cast<float>(mode.refresh_rate);
  // SDL2 reports whole hertz, so a rate of 60 is given both as 60.0 and as the fraction 60/1.
  m.refresh_rate_numerator = mode.refresh_rate;
  m.refresh_rate_denominator = 1;
  return &m;
}
// On failure the caller's rectangle is left untouched; a null rectangle just asks whether the
// display has bounds.
bool GetDisplayBounds(uint32_t display, sdl3::Rect* rect) {
  if (display == 0) return false;
  SDL_Rect r{};
  if (g2.SDL_GetDisplayBounds(static_cast<int>(display - 1), &r) != 0) return false;
  if (rect) *rect = {r.x, r.y, r.w, r.h};
  return true;
}
bool GetDisplayUsableBounds(uint32_t display, sdl3::Rect* rect) {
  if (display == 0) return false;
  SDL_Rect r{};
  if (g2.SDL_GetDisplayUsableBounds(static_cast<int>(display - 1), &r) != 0) return false;
  if (rect) *rect = {r.x, r.y, r.w, r.h};
  return true;
}

// Attributes below kGlContextFlags pass through unchanged; that one and those after it move up by
// one to land on SDL2's numbering.
bool GL_SetAttribute(int attribute, int value) {
  // SDL3 dropped SDL2's SDL_GL_CONTEXT_EGL (19): later attributes sit one lower.
  if (attribute >= sdl3::kGlContextFlags) ++attribute;
  return g2.SDL_GL_SetAttribute(static_cast<SDL_GLattr>(attribute), value) == 0;
}
sdl3::GLContextState* GL_CreateContext(sdl3::Window* w) {
  return reinterpret_cast<sdl3::GLContextState*>(g2.SDL_GL_CreateContext(w2(w)));
}
bool GL_DestroyContext(sdl3::GLContextState* c) {
  g2.SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(c));
  return true;
}
sdl3::FunctionPointer GL_GetProcAddress(const char* name) {
  return reinterpret_cast<sdl3::FunctionPointer>(g2.SDL_GL_GetProcAddress(name));
}
bool GL_SetSwapInterval(int interval) { return g2.SDL_GL_SetSwapInterval(interval) == 0; }
bool GL_SwapWindow(sdl3::Window* w) {
  g2.SDL_GL_SwapWindow(w2(w));
  return true;
}

sdl3::Surface* CreateSurface(int w, int h, uint32_t format) {
  return wrap(g2.SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
}
// The argument order differs: SDL2 wants the pixels first and the format last. The pixels are not
// copied, so the caller's buffer has to outlive the surface and is still the caller's to free.
sdl3::Surface* CreateSurfaceFrom(int w, int h, uint32_t format, void* pixels, int pitch) {
  return wrap(g2.SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format));
}
// The SDL2 surface goes first because its pointer is stored in the wrapper, and the delete goes
// through Surface2 because that is the type wrap allocated.
void DestroySurface(sdl3::Surface* s) {
  if (!s) return;
  g2.SDL_FreeSurface(unwrap(s));
  delete reinterpret_cast<Surface2*>(s);
}
// Makes a new surface; the source stays with the caller, and both need their own DestroySurface.
sdl3::Surface* ConvertSurface(sdl3::Surface* s, uint32_t format) {
  if (!s) return nullptr;
  return wrap(g2.SDL_ConvertSurfaceFormat(unwrap(s), format, 0));
}

// Both ways of creating a renderer end here, so a new one starts at scale 1 even if it received
// the address of an earlier renderer. A failed creation is passed on as null and not recorded.
sdl3::Renderer* remember(SDL_Renderer* r) {
  if (r) {
    std::lock_guard lock(g_state_lock);
    g_renderers[r] = RendererExtra{};
  }
  return reinterpret_cast<sdl3::Renderer*>(r);
}
// SDL2 picks a driver by index, so the name is searched for in its driver list. With no name,
// index -1 lets SDL2 choose; a name that is not in the list gives null rather than some other
// driver.
sdl3::Renderer* CreateRenderer(sdl3::Window* w, const char* name) {
  int index = -1;
  if (name) {
    for (int i = 0, n = g2.SDL_GetNumRenderDrivers(); i < n; ++i) {
      SDL_RendererInfo info{};
      if (g2.SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, name) == 0) index = i;
    }
    if (index < 0) return nullptr;
  }
  return remember(g2.SDL_CreateRenderer(w2(w), index, 0));
}
// The renderer draws into the surface's own pixels, so the surface has to be kept until the
// renderer is destroyed.
sdl3::Renderer* CreateSoftwareRenderer(sdl3::Surface* s) { return remember(g2.SDL_CreateSoftwareRenderer(unwrap(s))); }
void DestroyRenderer(sdl3::Renderer* r) {
  {
    // The entry is erased before the renderer is freed. The other way round, another thread could
    // create a renderer at the same address and lose its fresh entry. The inner block releases the
    // lock before SDL2 is called.
    std::lock_guard lock(g_state_lock);
    g_renderers.erase(r2(r));
  }
  g2.SDL_DestroyRenderer(r2(r));
}
// Mode 0 switches the logical size off, which SDL2 expresses as 0 by 0. Mode 4 allows only
// whole-number scaling, and other modes become a plain letterbox. A 640x480 view in a 1600x1200
// output is scaled by 2.5 as a letterbox and by 2 in whole steps.
bool SetRenderLogicalPresentation(sdl3::Renderer* r, int w, int h, int mode) {
  if (mode == 0) return g2.SDL_RenderSetLogicalSize(r2(r), 0, 0) == 0;
  // SDL2 knows only the letterbox, optionally in whole steps.
  g2.SDL_RenderSetIntegerScale(r2(r), mode == 4 ? SDL_TRUE : SDL_FALSE);
  return g2.SDL_RenderSetLogicalSize(r2(r), w, h) == 0;
}
bool SetRenderVSync(sdl3::Renderer* r, int vsync) { return g2.SDL_RenderSetVSync(r2(r), vsync) == 0; }
// Only stores the factors; SDL2 is not told. The drawing functions below fetch them on each call,
// so a change affects what is drawn afterwards.
bool SetRenderScale(sdl3::Renderer* r, float x, float y) {
  std::lock_guard lock(g_state_lock);
  g_renderers[r2(r)] = RendererExtra{x, y};
  return true;
}
bool FlushRenderer(sdl3::Renderer* r) { return g2.SDL_RenderFlush(r2(r)) == 0; }
bool RenderClear(sdl3::Renderer* r) { return g2.SDL_RenderClear(r2(r)) == 0; }
bool RenderPresent(sdl3::Renderer* r) {
  g2.SDL_RenderPresent(r2(r));
  return true;
}
bool SetRenderDrawBlendMode(sdl3::Renderer* r, uint32_t mode) {
  return g2.SDL_SetRenderDrawBlendMode(r2(r), static_cast<SDL_BlendMode>(mode)) == 0;
}
bool SetRenderDrawColor(sdl3::Renderer* r, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  return g2.SDL_SetRenderDrawColor(r2(r), red, green, blue, alpha) == 0;
}

// Applies the stored scale to position and size alike: with a scale of 2 by 2, {10, 20, 30, 40}
// becomes {20, 40, 60, 80}.
SDL_FRect scaled(sdl3::Renderer* r, const sdl3::FRect& f) {
  const RendererExtra e = extra(r2(r));
  return SDL_FRect{f.x * e.scale_x, f.y * e.scale_y, f.w * e.scale_x, f.h * e.scale_y};
}
bool RenderFillRect(sdl3::Renderer* r, const sdl3::FRect* rect) {
  // A null rectangle means the whole target, which has no coordinates to scale.
  if (!rect) return g2.SDL_RenderFillRectF(r2(r), nullptr) == 0;
  const SDL_FRect f = scaled(r, *rect);
  return g2.SDL_RenderFillRectF(r2(r), &f) == 0;
}
bool RenderRect(sdl3::Renderer* r, const sdl3::FRect* rect) {
  if (!rect) return g2.SDL_RenderDrawRectF(r2(r), nullptr) == 0;
  const SDL_FRect f = scaled(r, *rect);
  return g2.SDL_RenderDrawRectF(r2(r), &f) == 0;
}
bool RenderLine(sdl3::Renderer* r, float x1, float y1, float x2, float y2) {
  const RendererExtra e = extra(r2(r));
  return g2.SDL_RenderDrawLineF(r2(r), x1 * e.scale_x, y1 * e.scale_y, x2 * e.scale_x, y2 * e.scale_y) == 0;
}
// Draws the text in the current draw colour as filled rectangles, handed to SDL2 in one batch.
// Each glyph row is a byte whose top bit is the leftmost pixel, and neighbouring set bits are
// joined into one rectangle. The position is the top left corner of the first glyph, before
// scaling.
bool RenderDebugText(sdl3::Renderer* r, float x, float y, const char* text) {
  if (!text) return false;
  const RendererExtra e = extra(r2(r));
  std::vector<SDL_FRect> runs;
  float pen = x;
  for (const char* p = text; *p; ++p) {
    const auto byte = static_cast<uint8_t>(*p);
    // Skipping these bytes keeps it to one glyph per character: the two bytes 0xC3 0xA9 draw a
    // single '?' and not two.
    if ((byte & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character
    const auto& glyph = debug_glyph(byte < 0x80 ? byte : '?');
    for (int row = 0; row < kDebugGlyphSize; ++row) {
      for (int col = 0; col < kDebugGlyphSize;) {
        if (!(glyph[row] & (0x80 >> col))) {
          ++col;
          continue;
        }
        // Starts on a set bit, so a run is at least one pixel wide and col always moves on. For
        // the row 0x3C, col is 2 and end stops at 6, giving one run 4 pixels wide.
        int end = col;
        while (end < kDebugGlyphSize && (glyph[row] & (0x80 >> end))) ++end;
        // One glyph pixel is a full scale step in each direction, so a run is exactly e.scale_y
        // high.
        runs.push_back(SDL_FRect{(pen + col) * e.scale_x, (y + row) * e.scale_y, (end - col) * e.scale_x, e.scale_y});
        col = end;
      }
    }
    // Each character takes a full cell and y is never changed, so the text stays on one line.
    pen += kDebugGlyphSize;
  }
  // Text that sets no pixel, such as an empty string, counts as drawn.
  if (runs.empty()) return true;
  return g2.SDL_RenderFillRectsF(r2(r), runs.data(), static_cast<int>(runs.size())) == 0;
}
// SDL2 answers in whole window coordinates, which are widened to float; either output pointer may
// be null.
bool RenderCoordinatesToWindow(sdl3::Renderer* r, float x, float y, float* wx, float* wy) {
  int ix = 0, iy = 0;
  g2.SDL_RenderLogicalToWindow(r2(r), x, y, &ix, &iy);
  if (wx) *wx = static_cast<float>(ix);
  if (wy) *wy = static_cast<float>(iy);
  return true;
}
// SDL2 already gives the window renderer's mouse events in its logical
// coordinates.
// SDL2 has already put mouse events in the renderer's logical coordinates,
// and a touch as a fraction of the logical view; SDL3 gives a touch in
// render coordinates once converted.
bool ConvertEventToRenderCoordinates(sdl3::Renderer* r, sdl3::Event* event) {
  if (!event) return false;
  const uint32_t t = event->type;
  // Only touch events need work here; the rest are left as they are and reported as converted.
  if (t != sdl3::kEventFingerDown && t != sdl3::kEventFingerUp && t != sdl3::kEventFingerMotion &&
      t != sdl3::kEventFingerCanceled)
    return true;
  int w = 0, h = 0;
  g2.SDL_RenderGetLogicalSize(r2(r), &w, &h);
  // The logical size is 0 by 0 when none has been set; the real output size is used then.
  if (w <= 0 || h <= 0) g2.SDL_GetRendererOutputSize(r2(r), &w, &h);
  // A touch at 0.5, 0.25 on a 640x480 view becomes 320, 120. The event is changed in place, so it
  // must go through here only once; a second pass would multiply again.
  event->tfinger.x *= static_cast<float>(w);
  event->tfinger.y *= static_cast<float>(h);
  return true;
}

// Returns a new ARGB8888 surface that the caller releases with DestroySurface, or null when the
// area is empty or the read fails.
sdl3::Surface* RenderReadPixels(sdl3::Renderer* r, const sdl3::Rect* rect) {
  // SDL3 reads the whole target; SDL2 reads only its logical viewport, so
  // the logical size is set aside for the read.
  int logical_w = 0, logical_h = 0;
  g2.SDL_RenderGetLogicalSize(r2(r), &logical_w, &logical_h);
  if (logical_w && logical_h) g2.SDL_RenderSetLogicalSize(r2(r), 0, 0);
  int w = 0, h = 0;
  // Asked for after the logical size is switched off; without a rectangle, this full output is
  // what gets read.
  g2.SDL_GetRendererOutputSize(r2(r), &w, &h);
  SDL_Rect area{0, 0, w, h};
  if (rect) area = {rect->x, rect->y, rect->w, rect->h};
  SDL_Surface* s = nullptr;
  if (area.w > 0 && area.h > 0) {
    s = g2.SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s && g2.SDL_RenderReadPixels(r2(r), &area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
      // The surface has not been wrapped yet, so it has to be freed here.
      g2.SDL_FreeSurface(s);
      s = nullptr;
    }
  }
  // Has to run after a failed read too, which is why the failures above set s to null instead of
  // returning early.
  if (logical_w && logical_h) g2.SDL_RenderSetLogicalSize(r2(r), logical_w, logical_h);
  return wrap(s);
}

sdl3::Texture* CreateTexture(sdl3::Renderer* r, uint32_t format, int access, int w, int h) {
  SDL_Texture* t = g2.SDL_CreateTexture(r2(r), format, access, w, h);
  // Set on each texture because SDL2 would otherwise take the mode from its scale quality hint,
  // which defaults to nearest.
  if (t) g2.SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);  // SDL3's default
  return reinterpret_cast<sdl3::Texture*>(t);
}
void DestroyTexture(sdl3::Texture* t) { g2.SDL_DestroyTexture(t2(t)); }
bool UpdateTexture(sdl3::Texture* t, const sdl3::Rect* rect, const void* pixels, int pitch) {
  // The cast relies on both rectangle types having the same layout; elsewhere the fields are
  // copied one by one.
  return g2.SDL_UpdateTexture(t2(t), reinterpret_cast<const SDL_Rect*>(rect), pixels, pitch) == 0;
}
bool SetTextureBlendMode(sdl3::Texture* t, uint32_t mode) {
  return g2.SDL_SetTextureBlendMode(t2(t), static_cast<SDL_BlendMode>(mode)) == 0;
}
// SDL2 takes the source rectangle in whole pixels, so fractions are cut off: 1.5 becomes 1. The
// target keeps its fractions and gets the render scale, while the source, being in texture pixels,
// does not. A null rectangle stands for the whole texture or the whole target.
bool RenderTexture(sdl3::Renderer* r, sdl3::Texture* t, const sdl3::FRect* source, const sdl3::FRect* target) {
  SDL_Rect src{};
  if (source)
    src = {static_cast<int>(source->x), static_cast<int>(source->y), static_cast<int>(source->w),
           static_cast<int>(source->h)};
  SDL_FRect dst{};
  if (target) dst = scaled(r, *target);
  return g2.SDL_RenderCopyF(r2(r), t2(t), source ? &src : nullptr, target ? &dst : nullptr) == 0;
}

bool PollEvent(sdl3::Event* event) {
  // Without an event to fill, SDL2 only tells whether one is waiting and leaves it in the queue.
  if (!event) return g2.SDL_PollEvent(nullptr) == 1;
  SDL_Event e;
  if (g2.SDL_PollEvent(&e) != 1) return false;
  if (e.type == SDL_DROPFILE) {
    // The previous path is freed only when another file is dropped, so the pointer given out with
    // a drop event stays valid after this call.
    if (g_dropped) g2.SDL_free(g_dropped);
    g_dropped = e.drop.file;
  }
  // An event with no counterpart comes out with type 0 and still returns true, so a loop that
  // polls until false drains the queue; callers have to ignore type 0.
  sdl2_event_to_sdl3(&e, *event);
  return true;
}

// Device indices shift as pads come and go, so the index is searched for on each call. Null means
// no connected device has this id, or SDL2 could not open it.
sdl3::Gamepad* OpenGamepad(uint32_t joystick) {
  // SDL3 opens by instance id, SDL2 by device index.
  for (int i = 0, n = g2.SDL_NumJoysticks(); i < n; ++i)
    if (static_cast<uint32_t>(g2.SDL_JoystickGetDeviceInstanceID(i)) == joystick)
      return reinterpret_cast<sdl3::Gamepad*>(g2.SDL_GameControllerOpen(i));
  return nullptr;
}

bool ShowSimpleMessageBox(uint32_t flags, const char* title, const char* message, sdl3::Window* window) {
  return g2.SDL_ShowSimpleMessageBox(flags, title, message, w2(window)) == 0;
}

// SDL2 has no file dialogs: the callback hears of a failure at once.
void ShowOpenFolderDialog(sdl3::DialogFileCallback callback, void* userdata, sdl3::Window*, const char*, bool) {
  // Set before the callback runs, so the callback can already read the reason through GetError.
  g2.SDL_SetError("this SDL has no file dialogs");
  if (callback) callback(userdata, nullptr, -1);
}
void ShowOpenFileDialog(sdl3::DialogFileCallback callback, void* userdata, sdl3::Window*,
                        const sdl3::DialogFileFilter*, int, const char*, bool) {
  g2.SDL_SetError("this SDL has no file dialogs");
  if (callback) callback(userdata, nullptr, -1);
}

// Audio: one queue-fed device per stream, in the stream's own format.
sdl3::AudioStream* OpenAudioDeviceStream(uint32_t device, const sdl3::AudioSpec* spec,
                                         sdl3::AudioStreamCallback callback, void*) {
  // Data reaches the device only through PutAudioStreamData, so a request that brings its own
  // callback is refused, as are other devices and a missing spec.
  if (!spec || callback || device != sdl3::kAudioDefaultPlayback) {
    g2.SDL_SetError("only the default playback device without a callback is served");
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = spec->freq;
  want.format = static_cast<SDL_AudioFormat>(spec->format);
  want.channels = static_cast<Uint8>(spec->channels);
  // The buffer asked for is 1024 sample frames, about 21 ms at 48000 Hz. The callback field stays
  // null from the initialisation above, which SDL2 requires before it accepts queued data.
  want.samples = 1024;
  SDL_AudioSpec have{};
  // The last 0 allows no change of format: SDL2 converts for the hardware itself, so data can be
  // queued in the format of the spec.
  const SDL_AudioDeviceID id = g2.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) return nullptr;
  auto* stream = new Stream2{id};  // starts paused, as SDL3's does
  return reinterpret_cast<sdl3::AudioStream*>(stream);
}
Stream2* s2(sdl3::AudioStream* s) { return reinterpret_cast<Stream2*>(s); }
// SDL2 copies the data into its queue, so the caller may reuse the buffer at once. A negative
// length is refused because the cast would turn -1 into 4294967295 bytes.
bool PutAudioStreamData(sdl3::AudioStream* s, const void* data, int length) {
  return s && length >= 0 && g2.SDL_QueueAudio(s2(s)->device, data, static_cast<Uint32>(length)) == 0;
}
// Counts the bytes still waiting in the queue; -1 marks a null stream.
int GetAudioStreamQueued(sdl3::AudioStream* s) {
  return s ? static_cast<int>(g2.SDL_GetQueuedAudioSize(s2(s)->device)) : -1;
}
// What is already queued stays there and plays on after ResumeAudioStreamDevice.
bool PauseAudioStreamDevice(sdl3::AudioStream* s) {
  if (!s) return false;
  g2.SDL_PauseAudioDevice(s2(s)->device, 1);
  return true;
}
bool ResumeAudioStreamDevice(sdl3::AudioStream* s) {
  if (!s) return false;
  g2.SDL_PauseAudioDevice(s2(s)->device, 0);
  return true;
}
// Closing the device drops whatever is still queued; it comes before the delete because the device
// id lives in the wrapper.
void DestroyAudioStream(sdl3::AudioStream* s) {
  if (!s) return;
  g2.SDL_CloseAudioDevice(s2(s)->device);
  delete s2(s);
}

}  // namespace adapted

// The function's type is lost in the void pointer, so whoever receives it has to cast it back to
// the right signature.
struct Served {
  const char* name;
  void* function;
};

// The compiler checks that the adapter function exists but not that its signature suits the name
// beside it; that has to be checked by hand whenever a row is added.
#define RECOMP_SERVE(sdl3_name, adapter_name) \
  Served { sdl3_name, reinterpret_cast<void*>(&adapted::adapter_name) }

// An adapter function can be looked up only if it has a row here. The names are SDL3's and can
// differ from the SDL2 function behind them, as with SDL_GL_DestroyContext.
const Served kServed[] = {
    RECOMP_SERVE("SDL_Init", Init),
    RECOMP_SERVE("SDL_InitSubSystem", InitSubSystem),
    RECOMP_SERVE("SDL_GetError", GetError),
    RECOMP_SERVE("SDL_GetCurrentVideoDriver", GetCurrentVideoDriver),
    RECOMP_SERVE("SDL_SetHint", SetHint),
    RECOMP_SERVE("SDL_GetNumVideoDrivers", GetNumVideoDrivers),
    RECOMP_SERVE("SDL_GetVideoDriver", GetVideoDriver),
    RECOMP_SERVE("SDL_WasInit", WasInit),
    RECOMP_SERVE("SDL_Delay", Delay),
    RECOMP_SERVE("SDL_free", Free),
    RECOMP_SERVE("SDL_GetPrefPath", GetPrefPath),
    RECOMP_SERVE("SDL_CreateWindow", CreateWindow),
    RECOMP_SERVE("SDL_DestroyWindow", DestroyWindow),
    RECOMP_SERVE("SDL_SetWindowIcon", SetWindowIcon),
    RECOMP_SERVE("SDL_SetWindowFullscreen", SetWindowFullscreen),
    RECOMP_SERVE("SDL_SetWindowPosition", SetWindowPosition),
    RECOMP_SERVE("SDL_GetWindowPosition", GetWindowPosition),
    RECOMP_SERVE("SDL_SetWindowSize", SetWindowSize),
    RECOMP_SERVE("SDL_StartTextInput", StartTextInput),
    RECOMP_SERVE("SDL_GetDisplayBounds", GetDisplayBounds),
    RECOMP_SERVE("SDL_GetWindowSize", GetWindowSize),
    RECOMP_SERVE("SDL_GetWindowSizeInPixels", GetWindowSizeInPixels),
    RECOMP_SERVE("SDL_SetWindowRelativeMouseMode", SetWindowRelativeMouseMode),
    RECOMP_SERVE("SDL_WarpMouseInWindow", WarpMouseInWindow),
    RECOMP_SERVE("SDL_HideCursor", HideCursor),
    RECOMP_SERVE("SDL_ShowCursor", ShowCursor),
    RECOMP_SERVE("SDL_GetDisplayForWindow", GetDisplayForWindow),
    RECOMP_SERVE("SDL_GetPrimaryDisplay", GetPrimaryDisplay),
    RECOMP_SERVE("SDL_GetCurrentDisplayMode", GetCurrentDisplayMode),
    RECOMP_SERVE("SDL_GetDisplayUsableBounds", GetDisplayUsableBounds),
    RECOMP_SERVE("SDL_GL_SetAttribute", GL_SetAttribute),
    RECOMP_SERVE("SDL_GL_CreateContext", GL_CreateContext),
    RECOMP_SERVE("SDL_GL_DestroyContext", GL_DestroyContext),
    RECOMP_SERVE("SDL_GL_GetProcAddress", GL_GetProcAddress),
    RECOMP_SERVE("SDL_GL_SetSwapInterval", GL_SetSwapInterval),
    RECOMP_SERVE("SDL_GL_SwapWindow", GL_SwapWindow),
    RECOMP_SERVE("SDL_CreateSurface", CreateSurface),
    RECOMP_SERVE("SDL_CreateSurfaceFrom", CreateSurfaceFrom),
    RECOMP_SERVE("SDL_DestroySurface", DestroySurface),
    RECOMP_SERVE("SDL_ConvertSurface", ConvertSurface),
    RECOMP_SERVE("SDL_CreateRenderer", CreateRenderer),
    RECOMP_SERVE("SDL_CreateSoftwareRenderer", CreateSoftwareRenderer),
    RECOMP_SERVE("SDL_DestroyRenderer", DestroyRenderer),
    RECOMP_SERVE("SDL_SetRenderLogicalPresentation", SetRenderLogicalPresentation),
    RECOMP_SERVE("SDL_SetRenderVSync", SetRenderVSync),
    RECOMP_SERVE("SDL_SetRenderScale", SetRenderScale),
    RECOMP_SERVE("SDL_FlushRenderer", FlushRenderer),
    RECOMP_SERVE("SDL_RenderClear", RenderClear),
    RECOMP_SERVE("SDL_RenderPresent", RenderPresent),
    RECOMP_SERVE("SDL_SetRenderDrawBlendMode", SetRenderDrawBlendMode),
    RECOMP_SERVE("SDL_SetRenderDrawColor", SetRenderDrawColor),
    RECOMP_SERVE("SDL_RenderFillRect", RenderFillRect),
    RECOMP_SERVE("SDL_RenderRect", RenderRect),
    RECOMP_SERVE("SDL_RenderLine", RenderLine),
    RECOMP_SERVE("SDL_RenderDebugText", RenderDebugText),
    RECOMP_SERVE("SDL_RenderCoordinatesToWindow", RenderCoordinatesToWindow),
    RECOMP_SERVE("SDL_ConvertEventToRenderCoordinates", ConvertEventToRenderCoordinates),
    RECOMP_SERVE("SDL_RenderReadPixels", RenderReadPixels),
    RECOMP_SERVE("SDL_CreateTexture", CreateTexture),
    RECOMP_SERVE("SDL_DestroyTexture", DestroyTexture),
    RECOMP_SERVE("SDL_UpdateTexture", UpdateTexture),
    RECOMP_SERVE("SDL_SetTextureBlendMode", SetTextureBlendMode),
    RECOMP_SERVE("SDL_RenderTexture", RenderTexture),
    RECOMP_SERVE("SDL_PollEvent", PollEvent),
    RECOMP_SERVE("SDL_OpenGamepad", OpenGamepad),
    RECOMP_SERVE("SDL_ShowSimpleMessageBox", ShowSimpleMessageBox),
    RECOMP_SERVE("SDL_ShowOpenFolderDialog", ShowOpenFolderDialog),
    RECOMP_SERVE("SDL_ShowOpenFileDialog", ShowOpenFileDialog),
    RECOMP_SERVE("SDL_OpenAudioDeviceStream", OpenAudioDeviceStream),
    RECOMP_SERVE("SDL_PutAudioStreamData", PutAudioStreamData),
    RECOMP_SERVE("SDL_GetAudioStreamQueued", GetAudioStreamQueued),
    RECOMP_SERVE("SDL_PauseAudioStreamDevice", PauseAudioStreamDevice),
    RECOMP_SERVE("SDL_ResumeAudioStreamDevice", ResumeAudioStreamDevice),
    RECOMP_SERVE("SDL_DestroyAudioStream", DestroyAudioStream),
};

#undef RECOMP_SERVE

}  // namespace

// Loads everything or nothing: the pointers are gathered in a local table that replaces g2 only
// when it is complete. After a failure g_loaded stays false, so a later call tries again; after a
// success further calls return at once.
bool sdl2_adapter_load() {
  std::lock_guard lock(g_load_lock);
  if (g_loaded) return true;
  sys::LibraryHandle handle = sys::load_library(kSdl2Name);
  if (!handle) return false;
  Sdl2 f;
  // Keeps the first name not found, for the message below; the lookups carry on past it.
  const char* missing = nullptr;
#define RECOMP_SDL2_LOOKUP(name)                                                          \
  f.name = reinterpret_cast<decltype(f.name)>(sys::library_symbol(handle, #name));      \
  if (!f.name && !missing) missing = #name;
  RECOMP_SDL2_FUNCTIONS(RECOMP_SDL2_LOOKUP)
#undef RECOMP_SDL2_LOOKUP
  if (missing) {
    std::fprintf(stderr, "this SDL2 has no %s\n", missing);
    // Only the failure path closes the library. After a success it stays open, because g2 points
    // into it.
    sys::free_library(handle);
    return false;
  }
  // Looked up apart from the list so that a null result does not fail the load;
  // GetWindowSizeInPixels tests the pointer before using it.
  f.SDL_GetWindowSizeInPixels =
      reinterpret_cast<decltype(f.SDL_GetWindowSizeInPixels)>(sys::library_symbol(handle, "SDL_GetWindowSizeInPixels"));
  g2 = f;
  g_loaded = true;
  return true;
}

// Gives null before a successful load and for any name without a row, so callers have to check the
// result.
void* sdl2_adapter_symbol(std::string_view name) {
  {
    // The lock is held only for the flag; the table is constant and can be searched without it.
    std::lock_guard lock(g_load_lock);
    if (!g_loaded) return nullptr;
  }
  for (const Served& s : kServed)
    if (name == s.name) return s.function;
  return nullptr;
}

// Fills out from scratch and leaves its type at 0 when the event has no counterpart. Text and path
// pointers in the result are borrowed, not the caller's to free.
void sdl2_event_to_sdl3(const void* sdl2_event, sdl3::Event& out) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdl2_event);
  std::memset(&out, 0, sizeof out);
  // Widened before multiplying: 1500 ms becomes 1,500,000,000 ns, and a 32-bit product would
  // overflow after about 4294 ms.
  out.common.timestamp = static_cast<uint64_t>(e.common.timestamp) * 1'000'000u;  // ms to ns
  switch (e.type) {
    case SDL_QUIT:
      out.type = sdl3::kEventQuit;
      break;
    case SDL_WINDOWEVENT:
      out.window.window_id = e.window.windowID;
      out.window.data1 = e.window.data1;
      out.window.data2 = e.window.data2;
      // SDL2 packs all window changes into one event type with a sub-code. Sub-codes other than
      // these two keep type 0 from the memset, even though the window fields are filled in.
      if (e.window.event == SDL_WINDOWEVENT_RESIZED)
        out.type = sdl3::kEventWindowResized;
      else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
        out.type = sdl3::kEventWindowCloseRequested;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.type = e.type == SDL_KEYDOWN ? sdl3::kEventKeyDown : sdl3::kEventKeyUp;
      out.key.window_id = e.key.windowID;
      out.key.scancode = static_cast<uint32_t>(e.key.keysym.scancode);
      out.key.key = static_cast<uint32_t>(e.key.keysym.sym);
      out.key.mod = e.key.keysym.mod;
      out.key.down = e.key.state == SDL_PRESSED;
      out.key.repeat = e.key.repeat != 0;
      break;
    case SDL_TEXTINPUT:
      out.type = sdl3::kEventTextInput;
      out.text.window_id = e.text.windowID;
      // Copies the whole fixed array; the terminator then goes into the extra byte of g_text.
      std::memcpy(g_text, e.text.text, sizeof e.text.text);
      g_text[sizeof e.text.text] = '\0';
      out.text.text = g_text;
      break;
    case SDL_MOUSEMOTION:
      out.type = sdl3::kEventMouseMotion;
      out.motion.window_id = e.motion.windowID;
      out.motion.which = e.motion.which;
      out.motion.state = e.motion.state;
      out.motion.x = static_cast<float>(e.motion.x);
      out.motion.y = static_cast<float>(e.motion.y);
      out.motion.xrel = static_cast<float>(e.motion.xrel);
      out.motion.yrel = static_cast<float>(e.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.type = e.type == SDL_MOUSEBUTTONDOWN ? sdl3::kEventMouseButtonDown : sdl3::kEventMouseButtonUp;
      out.button.window_id = e.button.windowID;
      out.button.which = e.button.which;
      out.button.button = e.button.button;
      out.button.down = e.button.state == SDL_PRESSED;
      out.button.clicks = e.button.clicks;
      out.button.x = static_cast<float>(e.button.x);
      out.button.y = static_cast<float>(e.button.y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      out.type = e.type == SDL_FINGERDOWN ? sdl3::kEventFingerDown
                 : e.type == SDL_FINGERUP ? sdl3::kEventFingerUp
                                          : sdl3::kEventFingerMotion;
      out.tfinger.touch_id = static_cast<uint64_t>(e.tfinger.touchId);
      out.tfinger.finger_id = static_cast<uint64_t>(e.tfinger.fingerId);
      // Still fractions of the view at this point; ConvertEventToRenderCoordinates turns them into
      // render coordinates.
      out.tfinger.x = e.tfinger.x;
      out.tfinger.y = e.tfinger.y;
      out.tfinger.dx = e.tfinger.dx;
      out.tfinger.dy = e.tfinger.dy;
      out.tfinger.pressure = e.tfinger.pressure;
      out.tfinger.window_id = e.tfinger.windowID;
      break;
    case SDL_MOUSEWHEEL:
      out.type = sdl3::kEventMouseWheel;
      out.wheel.window_id = e.wheel.windowID;
      out.wheel.which = e.wheel.which;
      // The precise fields keep the partial steps of a smooth wheel, which SDL2's whole-number x
      // and y would lose.
      out.wheel.x = e.wheel.preciseX;
      out.wheel.y = e.wheel.preciseY;
      out.wheel.direction = e.wheel.direction;
      out.wheel.mouse_x = static_cast<float>(e.wheel.mouseX);
      out.wheel.mouse_y = static_cast<float>(e.wheel.mouseY);
      break;
    case SDL_CONTROLLERAXISMOTION:
      out.type = sdl3::kEventGamepadAxis;
      out.gaxis.which = static_cast<uint32_t>(e.caxis.which);
      out.gaxis.axis = e.caxis.axis;
      out.gaxis.value = e.caxis.value;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      out.type = e.type == SDL_CONTROLLERBUTTONDOWN ? sdl3::kEventGamepadButtonDown : sdl3::kEventGamepadButtonUp;
      out.gbutton.which = static_cast<uint32_t>(e.cbutton.which);
      out.gbutton.button = e.cbutton.button;
      out.gbutton.down = e.cbutton.state == SDL_PRESSED;
      break;
    case SDL_CONTROLLERDEVICEADDED: {
      // SDL2 names an added pad by its device index, SDL3 by its instance id.
      out.type = sdl3::kEventGamepadAdded;
      int32_t id = e.cdevice.which;
      // The pointer is null when events are converted without a successful sdl2_adapter_load; the
      // device index is then passed on as it is.
      if (g2.SDL_JoystickGetDeviceInstanceID) id = g2.SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
      out.gdevice.which = static_cast<uint32_t>(id);
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      out.type = sdl3::kEventGamepadRemoved;
      // SDL2 already gives the instance id on removal, so no lookup is needed; it matches the id
      // reported when the pad was added.
      out.gdevice.which = static_cast<uint32_t>(e.cdevice.which);
      break;
    case SDL_DROPFILE:
      out.type = sdl3::kEventDropFile;
      out.drop.window_id = e.drop.windowID;
      // Passes on SDL2's own pointer; for polled events PollEvent has already stored it in
      // g_dropped and frees it later.
      out.drop.data = e.drop.file;
      break;
    default:
      out.type = 0;
      break;
  }
}

}  // namespace recomp

#else  // no SDL2 headers: the adapter is left out

namespace recomp {
// With these stubs the callers build unchanged: loading reports failure, no symbol is found, and a
// converted event comes out empty.
bool sdl2_adapter_load() { return false; }
void* sdl2_adapter_symbol(std::string_view) { return nullptr; }
void sdl2_event_to_sdl3(const void*, sdl3::Event& out) { out = {}; }
}  // namespace recomp

#endif
