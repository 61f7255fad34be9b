// SDL3's functions served over SDL2, for systems that have only SDL2. SDL2
// is loaded by name ("libSDL2-2.0.so.0", "SDL2.dll") and reached through its
// own functions looked up by name; each SDL3 function here converts its
// arguments and results (events, surfaces, display modes, audio streams) to
// SDL3's forms. SDL2 has no debug-text font, so the debug text is drawn with
// our own (debug_font.h).
#pragma once

#include <string_view>

#include "video/sdl.h"

namespace recomp {

// Loads SDL2 and its functions once; false when it can't be had (a line on
// standard error names a missing function).
bool sdl2_adapter_load();
// The SDL3 function of that name served over SDL2, or null.
void* sdl2_adapter_symbol(std::string_view name);

// One SDL2 event (an SDL_Event of SDL2's layout) as SDL3's event. Events the
// runtime has no use for come out with type 0.
void sdl2_event_to_sdl3(const void* sdl2_event, sdl3::Event& out);

}  // namespace recomp
