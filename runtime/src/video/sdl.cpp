/*
 * Finds an SDL library at run time and hands out its functions by name. load_sdl picks the library
 * and, the first time each kind loads, narrows the video drivers SDL will try; that hint has to be
 * set before require_display starts video. Lookups go through sdl_symbol, which routes a name to a
 * test function, the adapter or the loaded SDL3 according to which fields of SdlLibrary are set.
 */
#include "video/sdl.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef RECOMP_NO_SDL2_ADAPTER
#include "video/sdl2_adapter.h"
#endif
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {

// The two fields together tell the kind: a set lookup wins, then a set sdl3, and both null means
// the adapter.
struct SdlLibrary {
  sys::LibraryHandle sdl3 = nullptr;               // null: the SDL2 adapter
  void* (*lookup)(std::string_view name) = nullptr;  // tests' own functions
};

namespace {

#if defined(_WIN32)
constexpr const char* kSdl3Name = "SDL3.dll";
#elif defined(__APPLE__)
constexpr const char* kSdl3Name = "libSDL3.0.dylib";
#else
constexpr const char* kSdl3Name = "libSDL3.so.0";
#endif

// Guards the handle in g_sdl3 and both first-load checks in load_sdl. sdl_symbol doesn't take it,
// so choose_video_drivers can look functions up while it is held.
std::mutex g_lock;
SdlLibrary g_sdl3;
SdlLibrary g_adapter;
std::atomic<const SdlLibrary* (*)()> g_test_loader{nullptr};

// Before SDL's video first starts: the drivers it tries, where one of them
// would only write on the console why it can't connect. A driver the user
// names in SDL_VIDEO_DRIVER stands over this hint.
void choose_video_drivers(const SdlLibrary* sdl) {
  const auto count = reinterpret_cast<int (*)()>(sdl_symbol(sdl, "SDL_GetNumVideoDrivers"));
  const auto driver = reinterpret_cast<const char* (*)(int)>(sdl_symbol(sdl, "SDL_GetVideoDriver"));
  const auto set_hint = reinterpret_cast<bool (*)(const char*, const char*)>(sdl_symbol(sdl, "SDL_SetHint"));
  // An SDL without one of these leaves the choice to itself: the missing
  // one would be called through null.
  if (!count || !driver || !set_hint) return;
  std::vector<std::string> drivers;
  for (int i = 0, n = count(); i < n; ++i)
    if (const char* name = driver(i)) drivers.emplace_back(name);
  if (const std::optional<std::string> list =
          video_drivers_to_try(drivers, sys::get_env("XDG_RUNTIME_DIR"), sys::get_env("WAYLAND_DISPLAY")))
    set_hint("SDL_VIDEO_DRIVER", list->c_str());
}

}  // namespace

std::optional<std::string> video_drivers_to_try(const std::vector<std::string>& drivers,
                                                const std::optional<std::string>& runtime_dir,
                                                const std::optional<std::string>& wayland_display) {
  // A WAYLAND_DISPLAY that starts with a slash is a whole socket path, so it needs no runtime
  // directory.
  const bool socket_named = wayland_display && wayland_display->starts_with('/');
  if ((runtime_dir && !runtime_dir->empty()) || socket_named) return std::nullopt;
  std::string list;
  bool dropped = false;
  for (const std::string& d : drivers) {
    if (d == "wayland") {
      dropped = true;
      continue;
    }
    // The comma goes before each name but the first: x11, wayland, offscreen gives
    // "x11,offscreen".
    list += (list.empty() ? "" : ",") + d;
  }
  // When wayland is the sole driver the list ends up empty, and SDL keeps its own choice.
  if (!dropped || list.empty()) return std::nullopt;
  return list;
}

const SdlLibrary* load_sdl() {
  if (auto loader = g_test_loader.load()) return loader();
  std::lock_guard lock(g_lock);
  if (sys::LibraryHandle handle = sys::load_library(kSdl3Name)) {
    // Read before the handle is stored, or no call would count as the first.
    const bool first = !g_sdl3.sdl3;
    g_sdl3.sdl3 = handle;
    if (first) choose_video_drivers(&g_sdl3);
    return &g_sdl3;
  }
#ifndef RECOMP_NO_SDL2_ADAPTER
  if (sdl2_adapter_load()) {
    // g_adapter's handle stays null, so a separate flag has to remember the first load.
    static bool chosen = false;
    if (!std::exchange(chosen, true)) choose_video_drivers(&g_adapter);
    return &g_adapter;
  }
#endif
  return nullptr;
}

void* sdl_symbol(const SdlLibrary* sdl, std::string_view name) {
  if (!sdl) return nullptr;
  // Comes before the sdl3 test because a test library has a null handle too and would otherwise be
  // taken for the adapter.
  if (sdl->lookup) return sdl->lookup(name);
#ifndef RECOMP_NO_SDL2_ADAPTER
  if (!sdl->sdl3) return sdl2_adapter_symbol(name);
#else
  if (!sdl->sdl3) return nullptr;
#endif
  return sys::library_symbol(sdl->sdl3, std::string(name));
}

bool sdl_is_adapter(const SdlLibrary* sdl) { return sdl && !sdl->sdl3 && !sdl->lookup; }

void* sdl_function(const SdlLibrary* sdl, std::string_view name) {
  void* f = sdl_symbol(sdl, name);
  if (!f) fatal("this SDL3 has no " + std::string(name));
  return f;
}

bool video_driver_shows_nothing(std::string_view driver) {
  return driver.empty() || driver == "offscreen" || driver == "dummy";
}

void require_display(const SdlLibrary* sdl) {
  const auto init = reinterpret_cast<bool (*)(uint32_t)>(sdl_symbol(sdl, "SDL_Init"));
  const auto error = reinterpret_cast<const char* (*)()>(sdl_symbol(sdl, "SDL_GetError"));
  const auto current = reinterpret_cast<const char* (*)()>(sdl_symbol(sdl, "SDL_GetCurrentVideoDriver"));
  std::string why;
  // A null library ends here as well, since every lookup on it gives null.
  if (!init || !init(sdl3::kInitVideo)) {
    why = std::string("SDL's video couldn't start (") + (error ? error() : "") + ")";
  } else if (current) {
    // A null name is treated as an empty one, which counts as showing nothing.
    const char* driver = current();
    if (video_driver_shows_nothing(driver ? driver : ""))
      why = std::string("SDL's video driver \"") + (driver ? driver : "") + "\" shows nothing";
  }
  if (why.empty()) return;
  std::fprintf(stderr,
               "no display: %s; to run without a window, set RECOMP_HEADLESS=1 or a test script in RECOMP_SCRIPT\n",
               why.c_str());
  sys::exit_process(1);
}

void set_sdl_loader_for_tests(const SdlLibrary* (*loader)()) { g_test_loader = loader; }

const SdlLibrary* sdl_library_for_tests(void* (*lookup)(std::string_view name)) {
  static SdlLibrary library;
  // All callers share this one object, so a later call also changes the functions behind pointers
  // returned earlier.
  library = SdlLibrary{nullptr, lookup};
  return &library;
}

}  // namespace recomp
