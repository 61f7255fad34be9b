// The runtime's error box. The question dialog, which needs the window, is
// in question.cpp.
#include "video/dialog.h"

#include <atomic>
#include <cstdio>

#include "host/script.h"
#include "video/sdl.h"
#include "sys/platform.h"

namespace recomp {

namespace {
std::atomic<MessageBoxSink> g_sink{nullptr};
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
  show(sdl3::kMessageBoxError, title.c_str(), text.c_str(), nullptr);
}

}  // namespace recomp
