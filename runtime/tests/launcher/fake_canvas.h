// A launcher window without SDL: the window's SDL functions draw into a
// picture in memory (a logical pixel is `scale` x `scale` picture pixels, a
// pixel is covered when its centre lies inside a rectangle, as a graphics
// card fills) and keep a log of what was drawn.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "launcher/window.h"

namespace recomp::testkit {

struct FakeCanvas {
  explicit FakeCanvas(int scale = 1);

  int scale;
  int width, height;
  std::vector<LauncherColour> pixels;  // rows top to bottom

  struct Fill {
    sdl3::FRect rect;  // as asked, before the render scale
    LauncherColour colour;
    float render_scale;
    bool outline;
  };
  struct Text {
    float x, y;
    std::string text;
    LauncherColour colour;
    float render_scale;
  };
  std::vector<Fill> fills;
  std::vector<Text> texts;
  std::vector<float> render_scales;  // every SDL_SetRenderScale, its x
  std::deque<sdl3::Event> events;    // handed out by SDL_PollEvent
  std::deque<sdl3::Event> after_delay;  // one moved to `events` at each SDL_Delay
  std::vector<uint32_t> delay_ms;        // every SDL_Delay's milliseconds
  std::vector<uint32_t> gamepads;    // SDL_OpenGamepad's joysticks
  int presents = 0, delays = 0, polls = 0;
  bool renderer_destroyed = false, window_destroyed = false;

  // The colour at a logical pixel (the centre of its block).
  LauncherColour at(int x, int y) const;
  // The first text drawn that equals `text`, or null.
  const Text* find_text(const std::string& text) const;
  // Forgets the log (not the picture).
  void clear_log();
};

// A window whose functions draw into `canvas`; it becomes the canvas of
// SDL_PollEvent too.
LauncherWindow fake_launcher_window(FakeCanvas& canvas);

// Events as SDL hands them over.
sdl3::Event launcher_key(uint32_t key);
sdl3::Event launcher_pad(uint8_t button);
sdl3::Event launcher_mouse(uint32_t type, float x, float y);
sdl3::Event launcher_event(uint32_t type);

}  // namespace recomp::testkit
