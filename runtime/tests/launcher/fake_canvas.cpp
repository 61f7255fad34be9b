/*
 * Stands in for the SDL window, renderer and event queue: drawing calls are logged and painted
 * into a pixel array, and events come from lists that a test fills. The window and renderer
 * handles are the canvas's own address under other types, so calls that receive one find their
 * canvas by casting back. Polling, delays and opening gamepads receive no handle and use the
 * canvas last passed to fake_launcher_window. That canvas must outlive the returned function
 * table, and the current colour is shared by all canvases.
 */
#include "fake_canvas.h"

#include <algorithm>
#include <cmath>

#include "video/debug_font.h"

namespace recomp::testkit {

namespace {

// Not owned, and null until the first window is made. Another window redirects events and delays
// to its own canvas.
FakeCanvas* g_polled = nullptr;

// Valid solely for handles that fake_launcher_window made from a canvas address.
FakeCanvas& of(sdl3::Renderer* renderer) { return *reinterpret_cast<FakeCanvas*>(renderer); }

// Covers the picture pixels whose centres lie in the logical rectangle.
void cover(FakeCanvas& c, float x, float y, float w, float h, LauncherColour colour) {
  const float s = static_cast<float>(c.scale);
  const float x0 = x * s, y0 = y * s, x1 = (x + w) * s, y1 = (y + h) * s;
  // Example with scale 2, x 1 and w 1: the edges are 2 and 4, the first pixel is ceil(1.5) = 2,
  // and pixel 4 fails as 4.5 is not below 4. Pixels 2 and 3 are painted, so adjoining rectangles
  // share none.
  const int first_x = std::max(0, static_cast<int>(std::ceil(x0 - 0.5f)));
  const int first_y = std::max(0, static_cast<int>(std::ceil(y0 - 0.5f)));
  for (int py = first_y; py < c.height && py + 0.5f < y1; ++py)
    for (int px = first_x; px < c.width && px + 0.5f < x1; ++px) c.pixels[size_t(py) * c.width + px] = colour;
}

// Stays in force for the drawing calls that follow, as in SDL. The alpha value is dropped.
LauncherColour g_colour = 0;

bool set_colour(sdl3::Renderer*, uint8_t red, uint8_t green, uint8_t blue, uint8_t) {
  g_colour = launcher_rgb(red, green, blue);
  return true;
}
bool clear(sdl3::Renderer* r) {
  FakeCanvas& c = of(r);
  std::fill(c.pixels.begin(), c.pixels.end(), g_colour);
  return true;
}
bool fill(sdl3::Renderer* r, const sdl3::FRect* rect) {
  FakeCanvas& c = of(r);
  // The newest logged scale is the current one, and an empty log means 1. The log keeps the
  // rectangle as passed, while the painted one is multiplied.
  const float k = c.render_scales.empty() ? 1 : c.render_scales.back();
  c.fills.push_back({*rect, g_colour, k, false});
  cover(c, rect->x * k, rect->y * k, rect->w * k, rect->h * k, g_colour);
  return true;
}
bool outline(sdl3::Renderer* r, const sdl3::FRect* rect) {
  FakeCanvas& c = of(r);
  const float k = c.render_scales.empty() ? 1 : c.render_scales.back();
  c.fills.push_back({*rect, g_colour, k, true});
  const float x = rect->x * k, y = rect->y * k, w = rect->w * k, h = rect->h * k;
  // Four bars, one scaled unit thick, lie inside the rectangle: with x 10, w 20 and k 1 the right
  // bar covers 29 to 30.
  cover(c, x, y, w, k, g_colour);
  cover(c, x, y + h - k, w, k, g_colour);
  cover(c, x, y, k, h, g_colour);
  cover(c, x + w - k, y, k, h, g_colour);
  return true;
}
bool text(sdl3::Renderer* r, float x, float y, const char* t) {
  FakeCanvas& c = of(r);
  const float k = c.render_scales.empty() ? 1 : c.render_scales.back();
  c.texts.push_back({x, y, t, g_colour, k});
  float pen = x;
  for (const char* p = t; *p; ++p) {
    // The cast keeps bytes from 0x80 on from becoming negative where char is signed.
    const auto& glyph = debug_glyph(static_cast<uint8_t>(*p));
    for (int row = 0; row < kDebugGlyphSize; ++row)
      for (int col = 0; col < kDebugGlyphSize; ++col)
        if (glyph[row] & (0x80 >> col)) cover(c, (pen + col) * k, (y + row) * k, k, k, g_colour);
    pen += kDebugGlyphSize;
  }
  return true;
}
bool present(sdl3::Renderer* r) {
  ++of(r).presents;
  return true;
}
// A poll that finds the queue empty is counted too.
bool poll(sdl3::Event* e) {
  if (!g_polled) return false;
  ++g_polled->polls;
  if (g_polled->events.empty()) return false;
  *e = g_polled->events.front();
  g_polled->events.pop_front();
  return true;
}
bool convert(sdl3::Renderer*, sdl3::Event*) { return true; }
// One factor is kept, so the y scale is taken to equal x.
bool render_scale(sdl3::Renderer* r, float x, float) {
  of(r).render_scales.push_back(x);
  return true;
}
sdl3::Gamepad* open_gamepad(uint32_t id) {
  if (g_polled) g_polled->gamepads.push_back(id);
  return nullptr;
}
// Does not wait. One event per call moves from after_delay to the queue, so a waiting loop gets
// its input in a later round.
void delay(uint32_t ms) {
  if (!g_polled) return;
  ++g_polled->delays;
  g_polled->delay_ms.push_back(ms);
  if (!g_polled->after_delay.empty()) {
    g_polled->events.push_back(g_polled->after_delay.front());
    g_polled->after_delay.pop_front();
  }
}
// Destroying just sets a flag; the test still owns the canvas and can inspect it.
void destroy_renderer(sdl3::Renderer* r) { of(r).renderer_destroyed = true; }
void destroy_window(sdl3::Window* w) { reinterpret_cast<FakeCanvas*>(w)->window_destroyed = true; }

}  // namespace

// The pixel count uses width and height, so the class must declare both before pixels.
FakeCanvas::FakeCanvas(int s) : scale(s), width(320 * s), height(240 * s), pixels(size_t(width) * height, 0) {}

// Samples the middle of a logical pixel: with scale 2, (3, 4) reads picture pixel (7, 9). Nothing
// is clipped, so x must be 0 to 319 and y 0 to 239.
LauncherColour FakeCanvas::at(int x, int y) const {
  return pixels[size_t(y * scale + scale / 2) * width + size_t(x * scale + scale / 2)];
}

// Gives the first exact match in drawing order, or null. The pointer goes into the log and dies
// with clear_log.
const FakeCanvas::Text* FakeCanvas::find_text(const std::string& t) const {
  for (const Text& entry : texts)
    if (entry.text == t) return &entry;
  return nullptr;
}

// Emptying render_scales also puts the drawing scale back to 1. Pixels, waiting events, gamepads
// and the list of delay times are kept.
void FakeCanvas::clear_log() {
  fills.clear();
  texts.clear();
  render_scales.clear();
  presents = delays = polls = 0;
}

LauncherWindow fake_launcher_window(FakeCanvas& canvas) {
  g_polled = &canvas;
  LauncherWindow w;
  w.SDL_SetRenderDrawColor = set_colour;
  w.SDL_RenderClear = clear;
  w.SDL_RenderFillRect = fill;
  w.SDL_RenderRect = outline;
  w.SDL_RenderDebugText = text;
  w.SDL_RenderPresent = present;
  w.SDL_PollEvent = poll;
  w.SDL_ConvertEventToRenderCoordinates = convert;
  w.SDL_SetRenderScale = render_scale;
  w.SDL_OpenGamepad = open_gamepad;
  w.SDL_Delay = delay;
  w.SDL_DestroyRenderer = destroy_renderer;
  w.SDL_DestroyWindow = destroy_window;
  w.window = reinterpret_cast<sdl3::Window*>(&canvas);
  w.renderer = reinterpret_cast<sdl3::Renderer*>(&canvas);
  return w;
}

sdl3::Event launcher_key(uint32_t key) {
  sdl3::Event e{};
  e.key.type = sdl3::kEventKeyDown;
  e.key.key = key;
  e.key.down = true;
  return e;
}

sdl3::Event launcher_pad(uint8_t button) {
  sdl3::Event e{};
  e.gbutton.type = sdl3::kEventGamepadButtonDown;
  e.gbutton.button = button;
  e.gbutton.down = true;
  return e;
}

// Motion and button events keep their position in different members, so the type decides which one
// is filled. Button 1 is the left one.
sdl3::Event launcher_mouse(uint32_t type, float x, float y) {
  sdl3::Event e{};
  if (type == sdl3::kEventMouseMotion) {
    e.motion.type = type;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.type = type;
    e.button.button = 1;
    e.button.down = true;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

sdl3::Event launcher_event(uint32_t type) {
  sdl3::Event e{};
  e.type = type;
  return e;
}

}  // namespace recomp::testkit
