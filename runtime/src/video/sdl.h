// SDL, reached at run time by name. The runtime is written against SDL3: it
// loads "SDL3.dll" ("libSDL3.so.0" on Linux) and looks every function up by
// its name, so nothing links against SDL. Where SDL3 can't be loaded, the
// same table of SDL3 functions is served by a small adapter over SDL2
// (sdl2_adapter.cpp), which converts SDL2's events, surfaces and calls to
// SDL3's forms; callers can't tell the two apart.
//
// Only the few SDL3 types the runtime uses are declared here, in SDL3's
// binary layout, under namespace sdl3 so they never meet SDL2's own names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

namespace sdl3 {

struct Window;
struct Renderer;
struct Texture;
struct Gamepad;
struct AudioStream;
struct GLContextState;

struct Rect {
  int x, y, w, h;
};
struct FRect {
  float x, y, w, h;
};

struct Surface {
  uint32_t flags;
  uint32_t format;
  int w, h;
  int pitch;
  void* pixels;
  int refcount;
  void* reserved;
};

struct DisplayMode {
  uint32_t display_id;
  uint32_t format;
  int w, h;
  float pixel_density;
  float refresh_rate;
  int refresh_rate_numerator;
  int refresh_rate_denominator;
  void* internal;
};

struct AudioSpec {
  uint32_t format;
  int channels;
  int freq;
};

// Events: every SDL3 event starts with its type, a reserved word and a
// 64-bit timestamp; the union is 128 bytes.
struct CommonEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
};
struct KeyboardEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t window_id;
  uint32_t which;
  uint32_t scancode;
  uint32_t key;
  uint16_t mod;
  uint16_t raw;
  bool down;
  bool repeat;
};
struct MouseMotionEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t window_id;
  uint32_t which;
  uint32_t state;
  float x, y;
  float xrel, yrel;
};
struct MouseButtonEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t window_id;
  uint32_t which;
  uint8_t button;
  bool down;
  uint8_t clicks;
  uint8_t padding;
  float x, y;
};
struct MouseWheelEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t window_id;
  uint32_t which;
  float x, y;
  uint32_t direction;
  float mouse_x, mouse_y;
};
struct WindowEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t window_id;
  int32_t data1, data2;
};
struct GamepadAxisEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t which;
  uint8_t axis;
  uint8_t padding1, padding2, padding3;
  int16_t value;
  uint16_t padding4;
};
struct GamepadButtonEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t which;
  uint8_t button;
  bool down;
  uint8_t padding1, padding2;
};
struct GamepadDeviceEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t which;
};
struct TouchFingerEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint64_t touch_id;
  uint64_t finger_id;
  float x, y;  // a fraction of the window's width and height
  float dx, dy;
  float pressure;
  uint32_t window_id;
};
struct TextInputEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t window_id;
  const char* text;  // UTF-8, SDL's until the next poll
};
struct DropEvent {
  uint32_t type;
  uint32_t reserved;
  uint64_t timestamp;
  uint32_t window_id;
  float x, y;
  const char* source;
  const char* data;
};
union Event {
  uint32_t type;
  CommonEvent common;
  KeyboardEvent key;
  MouseMotionEvent motion;
  MouseButtonEvent button;
  MouseWheelEvent wheel;
  WindowEvent window;
  GamepadAxisEvent gaxis;
  GamepadButtonEvent gbutton;
  GamepadDeviceEvent gdevice;
  TouchFingerEvent tfinger;
  TextInputEvent text;
  DropEvent drop;
  uint8_t padding[128];
};
static_assert(sizeof(Event) == 128);

// Event types.
inline constexpr uint32_t kEventQuit = 0x100;
inline constexpr uint32_t kEventWindowResized = 0x206;
inline constexpr uint32_t kEventWindowCloseRequested = 0x210;
inline constexpr uint32_t kEventKeyDown = 0x300;
inline constexpr uint32_t kEventKeyUp = 0x301;
inline constexpr uint32_t kEventTextInput = 0x303;
inline constexpr uint32_t kEventMouseMotion = 0x400;
inline constexpr uint32_t kEventMouseButtonDown = 0x401;
inline constexpr uint32_t kEventMouseButtonUp = 0x402;
inline constexpr uint32_t kEventMouseWheel = 0x403;
inline constexpr uint32_t kEventFingerDown = 0x700;
inline constexpr uint32_t kEventFingerUp = 0x701;
inline constexpr uint32_t kEventFingerMotion = 0x702;
inline constexpr uint32_t kEventFingerCanceled = 0x703;
inline constexpr uint32_t kEventGamepadAxis = 0x650;
inline constexpr uint32_t kEventGamepadButtonDown = 0x651;
inline constexpr uint32_t kEventGamepadButtonUp = 0x652;
inline constexpr uint32_t kEventGamepadAdded = 0x653;
inline constexpr uint32_t kEventGamepadRemoved = 0x654;
inline constexpr uint32_t kEventDropFile = 0x1000;

// Flags and enumerations.
inline constexpr uint32_t kInitAudio = 0x10;
inline constexpr uint32_t kInitVideo = 0x20;
inline constexpr uint32_t kInitGamepad = 0x2000;
inline constexpr uint64_t kWindowFullscreen = 0x1;
inline constexpr uint64_t kWindowOpenGL = 0x2;
inline constexpr uint64_t kWindowResizable = 0x20;
inline constexpr int kGlContextMajorVersion = 17;
inline constexpr int kGlContextMinorVersion = 18;
inline constexpr int kGlContextFlags = 19;
inline constexpr int kGlContextProfileMask = 20;
inline constexpr int kGlContextProfileCore = 1;
inline constexpr uint32_t kPixelRgb565 = 0x15151002;
inline constexpr uint32_t kPixelXrgb8888 = 0x16161804;
inline constexpr uint32_t kPixelArgb8888 = 0x16362004;
inline constexpr uint32_t kPixelAbgr8888 = 0x16762004;
inline constexpr uint32_t kPixelRgb24 = 0x17101803;
inline constexpr int kTextureStatic = 0;
inline constexpr int kTextureStreaming = 1;
inline constexpr uint32_t kBlendNone = 0;
inline constexpr uint32_t kBlendBlend = 1;
inline constexpr int kLogicalLetterbox = 2;
inline constexpr uint32_t kMessageBoxError = 0x10;
inline constexpr uint32_t kAudioS16 = 0x8010;
inline constexpr uint32_t kAudioF32 = 0x8120;
inline constexpr uint32_t kAudioDefaultPlayback = 0xFFFFFFFF;

using FunctionPointer = void (*)();
using AudioStreamCallback = void (*)(void* userdata, AudioStream* stream, int additional, int total);
using DialogFileCallback = void (*)(void* userdata, const char* const* files, int filter);
struct DialogFileFilter {
  const char* name;
  const char* pattern;
};

}  // namespace sdl3

// The SDL library in use: SDL3 itself, or our adapter over SDL2.
struct SdlLibrary;

// Loads SDL: SDL3 by name, else SDL2 behind the adapter. Null when neither
// can be loaded. Each call asks the system again; it keeps one copy loaded.
const SdlLibrary* load_sdl();
// The named SDL3 function of the library, or null when it has none.
void* sdl_symbol(const SdlLibrary* sdl, std::string_view name);
// Whether the library is SDL2 behind the adapter (for the start-up line).
bool sdl_is_adapter(const SdlLibrary* sdl);

// The named function, typed; the run stops with "this SDL3 has no " and the
// name when the library lacks it.
void* sdl_function(const SdlLibrary* sdl, std::string_view name);
template <class Fn>
Fn sdl_function(const SdlLibrary* sdl, std::string_view name) {
  return reinterpret_cast<Fn>(sdl_function(sdl, name));
}

// SDL's video drivers without "wayland" where Wayland's library can't
// connect and would only write why on the console: XDG_RUNTIME_DIR unset or
// empty and WAYLAND_DISPLAY no full path of a socket. Nothing where the
// list stays as SDL has it.
std::optional<std::string> video_drivers_to_try(const std::vector<std::string>& drivers,
                                                const std::optional<std::string>& runtime_dir,
                                                const std::optional<std::string>& wayland_display);

// Whether SDL's video driver of this name shows nothing to a person: the
// off-screen and dummy drivers, or none at all.
bool video_driver_shows_nothing(std::string_view driver);
// Starts SDL's video for a window a person is to see. When it can't start,
// or the driver it picks shows nothing, says so in one line that names the
// ways to run without a window and ends the run with exit code 1.
void require_display(const SdlLibrary* sdl);

// Test seams: replaces what load_sdl loads (null restores it), and makes a
// library whose functions `lookup` gives.
void set_sdl_loader_for_tests(const SdlLibrary* (*loader)());
const SdlLibrary* sdl_library_for_tests(void* (*lookup)(std::string_view name));

// The SDL3 functions of the window, in SDL3's signatures. video_open fills
// them in the order it looks them up; tests fill them with fakes.
struct SdlFunctions {
  bool (*SDL_Init)(uint32_t flags) = nullptr;
  sdl3::Window* (*SDL_CreateWindow)(const char* title, int w, int h, uint64_t flags) = nullptr;
  sdl3::Renderer* (*SDL_CreateRenderer)(sdl3::Window* window, const char* name) = nullptr;
  bool (*SDL_SetRenderLogicalPresentation)(sdl3::Renderer* renderer, int w, int h, int mode) = nullptr;
  sdl3::Texture* (*SDL_CreateTexture)(sdl3::Renderer* renderer, uint32_t format, int access, int w, int h) = nullptr;
  bool (*SDL_HideCursor)() = nullptr;
  bool (*SDL_SetHint)(const char* name, const char* value) = nullptr;
  // The display's usable area, for the window's size; optional (the window
  // opens at its full size without them).
  uint32_t (*SDL_GetPrimaryDisplay)() = nullptr;
  bool (*SDL_GetDisplayUsableBounds)(uint32_t display, sdl3::Rect* rect) = nullptr;
  bool (*SDL_SetWindowPosition)(sdl3::Window* window, int x, int y) = nullptr;
  // OpenGL path.
  bool (*SDL_GL_SetAttribute)(int attribute, int value) = nullptr;
  void (*SDL_DestroyWindow)(sdl3::Window* window) = nullptr;
  sdl3::GLContextState* (*SDL_GL_CreateContext)(sdl3::Window* window) = nullptr;
  bool (*SDL_GL_DestroyContext)(sdl3::GLContextState* context) = nullptr;
  sdl3::FunctionPointer (*SDL_GL_GetProcAddress)(const char* name) = nullptr;
  bool (*SDL_GL_SetSwapInterval)(int interval) = nullptr;
  sdl3::Surface* (*SDL_CreateSurface)(int w, int h, uint32_t format) = nullptr;
  sdl3::Renderer* (*SDL_CreateSoftwareRenderer)(sdl3::Surface* surface) = nullptr;
  bool (*SDL_GL_SwapWindow)(sdl3::Window* window) = nullptr;
  bool (*SDL_GetWindowSize)(sdl3::Window* window, int* w, int* h) = nullptr;
  bool (*SDL_GetWindowSizeInPixels)(sdl3::Window* window, int* w, int* h) = nullptr;
  bool (*SDL_FlushRenderer)(sdl3::Renderer* renderer) = nullptr;
  // Icon.
  sdl3::Surface* (*SDL_CreateSurfaceFrom)(int w, int h, uint32_t format, void* pixels, int pitch) = nullptr;
  bool (*SDL_SetWindowIcon)(sdl3::Window* window, sdl3::Surface* icon) = nullptr;
  // SDL-renderer path.
  bool (*SDL_SetRenderVSync)(sdl3::Renderer* renderer, int vsync) = nullptr;
  bool (*SDL_SetWindowFullscreen)(sdl3::Window* window, bool fullscreen) = nullptr;
  // Looked up last, on both paths.
  uint32_t (*SDL_GetDisplayForWindow)(sdl3::Window* window) = nullptr;
  const sdl3::DisplayMode* (*SDL_GetCurrentDisplayMode)(uint32_t display) = nullptr;
  bool (*SDL_SetWindowRelativeMouseMode)(sdl3::Window* window, bool on) = nullptr;
  bool (*SDL_RenderCoordinatesToWindow)(sdl3::Renderer* renderer, float x, float y, float* wx, float* wy) = nullptr;
  void (*SDL_WarpMouseInWindow)(sdl3::Window* window, float x, float y) = nullptr;
  bool (*SDL_UpdateTexture)(sdl3::Texture* texture, const sdl3::Rect* rect, const void* pixels, int pitch) = nullptr;
  bool (*SDL_RenderClear)(sdl3::Renderer* renderer) = nullptr;
  bool (*SDL_RenderTexture)(sdl3::Renderer* renderer, sdl3::Texture* texture, const sdl3::FRect* source,
                            const sdl3::FRect* target) = nullptr;
  bool (*SDL_SetTextureBlendMode)(sdl3::Texture* texture, uint32_t mode) = nullptr;
  void (*SDL_DestroyTexture)(sdl3::Texture* texture) = nullptr;
  bool (*SDL_RenderPresent)(sdl3::Renderer* renderer) = nullptr;
  bool (*SDL_PollEvent)(sdl3::Event* event) = nullptr;
  bool (*SDL_ConvertEventToRenderCoordinates)(sdl3::Renderer* renderer, sdl3::Event* event) = nullptr;
  sdl3::Gamepad* (*SDL_OpenGamepad)(uint32_t joystick) = nullptr;
  bool (*SDL_SetRenderDrawBlendMode)(sdl3::Renderer* renderer, uint32_t mode) = nullptr;
  bool (*SDL_SetRenderDrawColor)(sdl3::Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) = nullptr;
  bool (*SDL_RenderFillRect)(sdl3::Renderer* renderer, const sdl3::FRect* rect) = nullptr;
  bool (*SDL_RenderLine)(sdl3::Renderer* renderer, float x1, float y1, float x2, float y2) = nullptr;
  bool (*SDL_RenderDebugText)(sdl3::Renderer* renderer, float x, float y, const char* text) = nullptr;
  bool (*SDL_SetRenderScale)(sdl3::Renderer* renderer, float x, float y) = nullptr;
  bool (*SDL_ShowCursor)() = nullptr;
  // Text input: the characters the keyboard's layout gives; optional (keys
  // give their own characters without it).
  bool (*SDL_StartTextInput)(sdl3::Window* window) = nullptr;
  // Where the window is, and its size set, for leaving fullscreen;
  // optional.
  bool (*SDL_GetWindowPosition)(sdl3::Window* window, int* x, int* y) = nullptr;
  bool (*SDL_SetWindowSize)(sdl3::Window* window, int w, int h) = nullptr;
  bool (*SDL_GetDisplayBounds)(uint32_t display, sdl3::Rect* rect) = nullptr;
  // Window read-back on the SDL-renderer path (looked up when first needed).
  sdl3::Surface* (*SDL_RenderReadPixels)(sdl3::Renderer* renderer, const sdl3::Rect* rect) = nullptr;
  sdl3::Surface* (*SDL_ConvertSurface)(sdl3::Surface* surface, uint32_t format) = nullptr;
  void (*SDL_DestroySurface)(sdl3::Surface* surface) = nullptr;
};

}  // namespace recomp
