#include "fake_window.h"

#include <cstdio>
#include <cstring>

namespace recomp::testkit {

namespace {

FakeSdlLog g_log;
// install_fake_sdl empties the log but leaves this counter running, so texture handles stay
// distinct across installs.
int g_texture_tag = 0x1000;

// A space goes before the first value and commas between the rest: "fill" with {0, 0, 640, 480}
// gives "fill 0,0,640,480". %g keeps six significant digits, so 0.5 stays "0.5" but 1234567
// becomes "1.23457e+06".
std::string fmt(const char* name, std::initializer_list<float> values) {
  std::string s = name;
  const char* sep = " ";
  for (float v : values) {
    char n[32];
    std::snprintf(n, sizeof n, "%g", static_cast<double>(v));
    s += sep;
    s += n;
    sep = ",";
  }
  return s;
}

void log(std::string s) { g_log.calls.push_back(std::move(s)); }

}  // namespace

FakeSdlLog& fake_sdl() { return g_log; }

// Matches from the first character, so "texture" finds "texture all" but not "create-texture".
// "text" also finds the "texture" entries; "text " with a space finds only debug text.
std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : g_log.calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

void install_fake_sdl(VideoState& video) {
  // Events queued before this point are dropped with the old log, so queue them after installing.
  g_log = FakeSdlLog{};
  SdlFunctions& f = video.sdl;
  f.SDL_PollEvent = [](sdl3::Event* e) {
    // A poll that finds nothing counts too: draining two events until false gives polls == 3.
    ++g_log.polls;
    if (g_log.events.empty()) return false;
    *e = g_log.events.front();
    g_log.events.pop_front();
    return true;
  };
  f.SDL_ConvertEventToRenderCoordinates = [](sdl3::Renderer*, sdl3::Event*) {
    ++g_log.converts;
    return true;
  };
  f.SDL_CreateTexture = [](sdl3::Renderer*, uint32_t format, int, int w, int h) {
    g_log.textures.emplace_back(w, h);
    log(fmt("create-texture", {static_cast<float>(w), static_cast<float>(h)}) + (format == sdl3::kPixelXrgb8888 ? " xrgb" : ""));
    return reinterpret_cast<sdl3::Texture*>(static_cast<uintptr_t>(g_texture_tag++));
  };
  f.SDL_DestroyTexture = [](sdl3::Texture*) { log("destroy-texture"); };
  f.SDL_UpdateTexture = [](sdl3::Texture*, const sdl3::Rect*, const void* pixels, int pitch) {
    // Exactly 16 bytes are read whatever the pitch, so the source must hold at least four 32-bit
    // pixels.
    std::vector<uint32_t> first(4);
    std::memcpy(first.data(), pixels, 16);  // the start of the first row
    g_log.uploads.push_back(first);
    log(fmt("update", {static_cast<float>(pitch)}));
    return true;
  };
  f.SDL_RenderClear = [](sdl3::Renderer*) {
    log("clear");
    return true;
  };
  f.SDL_RenderTexture = [](sdl3::Renderer*, sdl3::Texture*, const sdl3::FRect*, const sdl3::FRect* to) {
    log(to ? fmt("texture", {to->x, to->y, to->w, to->h}) : std::string("texture all"));
    return true;
  };
  f.SDL_SetTextureBlendMode = [](sdl3::Texture*, uint32_t) { return true; };
  f.SDL_RenderPresent = [](sdl3::Renderer*) {
    log("present");
    return true;
  };
  f.SDL_SetRenderDrawBlendMode = [](sdl3::Renderer*, uint32_t mode) {
    log(fmt("blend", {static_cast<float>(mode)}));
    return true;
  };
  f.SDL_SetRenderDrawColor = [](sdl3::Renderer*, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    log(fmt("color", {float(r), float(g), float(b), float(a)}));
    return true;
  };
  f.SDL_RenderFillRect = [](sdl3::Renderer*, const sdl3::FRect* r) {
    log(r ? fmt("fill", {r->x, r->y, r->w, r->h}) : std::string("fill all"));
    return true;
  };
  f.SDL_RenderLine = [](sdl3::Renderer*, float x1, float y1, float x2, float y2) {
    log(fmt("line", {x1, y1, x2, y2}));
    return true;
  };
  f.SDL_RenderDebugText = [](sdl3::Renderer*, float x, float y, const char* text) {
    log(fmt("text", {x, y}) + " " + text);
    return true;
  };
  f.SDL_SetRenderScale = [](sdl3::Renderer*, float x, float y) {
    log(fmt("scale", {x, y}));
    return true;
  };
  f.SDL_ShowCursor = [] { return true; };
  f.SDL_HideCursor = [] { return true; };
  f.SDL_FlushRenderer = [](sdl3::Renderer*) { return true; };
  f.SDL_GL_SwapWindow = [](sdl3::Window*) {
    log("swap");
    return true;
  };
  // Made-up non-null handles: the fakes above accept them but never dereference them.
  video.renderer = reinterpret_cast<sdl3::Renderer*>(uintptr_t{0x100});
  video.frame_texture = reinterpret_cast<sdl3::Texture*>(uintptr_t{0x200});
}

sdl3::Event key_event(uint32_t type, uint32_t keycode, bool repeat) {
  sdl3::Event e;
  // Fields not set below read as 0 instead of stack leftovers; the other builders do the same.
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.key.key = keycode;
  e.key.down = type == sdl3::kEventKeyDown;
  e.key.repeat = repeat;
  return e;
}

sdl3::Event mouse_button_event(uint32_t type, uint8_t button, float x, float y) {
  sdl3::Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.button.button = button;
  e.button.down = type == sdl3::kEventMouseButtonDown;
  e.button.x = x;
  e.button.y = y;
  return e;
}

sdl3::Event mouse_motion_event(float x, float y) {
  sdl3::Event e;
  std::memset(&e, 0, sizeof e);
  e.type = sdl3::kEventMouseMotion;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

sdl3::Event pad_button_event(uint32_t type, uint8_t button) {
  sdl3::Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.gbutton.button = button;
  e.gbutton.down = type == sdl3::kEventGamepadButtonDown;
  return e;
}

sdl3::Event pad_axis_event(uint8_t axis, int16_t value) {
  sdl3::Event e;
  std::memset(&e, 0, sizeof e);
  e.type = sdl3::kEventGamepadAxis;
  e.gaxis.axis = axis;
  e.gaxis.value = value;
  return e;
}

}  // namespace recomp::testkit
