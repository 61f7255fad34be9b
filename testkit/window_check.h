// Whether the tests that open a real window can do so here.
#pragma once

#include <optional>
#include <string>

#include "sys/platform.h"

namespace recomp::testkit {

// Why no real window can be opened here, or nothing when one can: Linux
// needs a display (the suite gives one with xvfb-run), Windows the SDL3.dll
// that the program loads. `get_env` reads the environment the test sees.
template <class GetEnv>
std::optional<std::string> why_no_window(GetEnv&& get_env) {
#ifdef _WIN32
  (void)get_env;
  static const bool have_sdl = sys::load_library("SDL3.dll") != nullptr;
  if (!have_sdl) return "no SDL3.dll here (put it beside the test programs to run the window tests)";
#else
  if (!get_env("DISPLAY") && !get_env("WAYLAND_DISPLAY")) return "no display here (the suite runs these under xvfb-run)";
#endif
  return std::nullopt;
}

}  // namespace recomp::testkit
