// The runtime's error box. The question dialog, which needs the window, is
// in question.cpp.
#include "video/dialog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "host/script.h"
#include "video/sdl.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

namespace {

std::atomic<MessageBoxSink> g_sink{nullptr};

// A character of the system box's font is taken as this many pixels wide:
// more than its average, so a line never runs wider than planned.
constexpr int kBoxCharacterWidth = 8;
constexpr int kUnknownDisplayWidth = 800;
// Fewer columns than this would break most paths and words even where the
// display reports a tiny width; more make lines too long to read on a wide one.
constexpr size_t kFewestColumns = 30, kMostColumns = 100;

// The usable width of the primary display, when SDL's video runs and can
// tell it. Video is not started for a box: a box may be shown from any
// thread, and one at the start comes before video.
std::optional<int> display_width(const SdlLibrary* sdl) {
  const auto was_init = reinterpret_cast<uint32_t (*)(uint32_t)>(sdl_symbol(sdl, "SDL_WasInit"));
  const auto primary = reinterpret_cast<uint32_t (*)()>(sdl_symbol(sdl, "SDL_GetPrimaryDisplay"));
  const auto bounds = reinterpret_cast<bool (*)(uint32_t, sdl3::Rect*)>(sdl_symbol(sdl, "SDL_GetDisplayUsableBounds"));
  if (!was_init || !primary || !bounds || (was_init(sdl3::kInitVideo) & sdl3::kInitVideo) == 0) return std::nullopt;
  sdl3::Rect r{};
  const uint32_t display = primary();
  if (display == 0 || !bounds(display, &r) || r.w <= 0) return std::nullopt;
  return r.w;
}

}  // namespace

std::string message_box_text(const std::string& text, std::optional<int> width) {
  const int pixels = width && *width > 0 ? *width : kUnknownDisplayWidth;
  const size_t columns =
      std::clamp<size_t>(static_cast<size_t>(pixels) * 3 / 4 / kBoxCharacterWidth, kFewestColumns, kMostColumns);
  std::u32string out;
  const std::u32string all = utf8_to_code_points(text);
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(U'\n', start);
    if (end == std::u32string::npos) end = all.size();
    std::u32string line = all.substr(start, end - start);
    while (line.size() > columns) {
      // Not at the blanks that indent it.
      const size_t indent = line.find_first_not_of(U' ');
      size_t cut = line.rfind(U' ', columns);
      size_t next = cut + 1;  // the blank goes
      if (cut == std::u32string::npos || indent == std::u32string::npos || cut <= indent) {
        const size_t separator = line.find_last_of(U"/\\", columns - 1);
        cut = next = separator != std::u32string::npos && separator > 0 ? separator + 1 : columns;
      }
      out += line.substr(0, cut);
      out += U'\n';
      line.erase(0, next);
    }
    out += line;
    if (end == all.size()) break;
    out += U'\n';
    start = end + 1;
  }
  return code_points_to_utf8(out);
}

void set_message_box_sink(MessageBoxSink sink) { g_sink = sink; }

void show_message_box(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (MessageBoxSink sink = g_sink.load()) {
    sink(title, text);
    return;
  }
  // A run nobody watches (headless, or driven by a test script) gets no box
  // to wait on: it would hold the run until someone closed it.
  if (sys::get_env("RECOMP_HEADLESS") || script_open()->has_content) return;
  const SdlLibrary* sdl = load_sdl();
  if (!sdl) return;
  // Looked up without stopping: this box is how stops are reported.
  using ShowFn = bool (*)(uint32_t, const char*, const char*, sdl3::Window*);
  auto show = reinterpret_cast<ShowFn>(sdl_symbol(sdl, "SDL_ShowSimpleMessageBox"));
  if (!show) {
    std::fprintf(stderr, "this SDL3 has no SDL_ShowSimpleMessageBox\n");
    return;
  }
  const std::string shown = message_box_text(text, display_width(sdl));
  show(sdl3::kMessageBoxError, title.c_str(), shown.c_str(), nullptr);
}

}  // namespace recomp
