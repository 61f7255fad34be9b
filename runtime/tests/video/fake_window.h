// A window without SDL: a VideoState whose SDL functions are fakes that
// write what they are asked to do into a log, and hand out queued events.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "video/video.h"
#include "guest_test.h"

namespace recomp::testkit {

struct FakeSdlLog {
  std::vector<std::string> calls;
  std::deque<sdl3::Event> events;
  std::vector<std::vector<uint32_t>> uploads;  // pixels given to SDL_UpdateTexture (32-bit textures)
  std::vector<std::pair<int, int>> textures;   // sizes of the textures made
  int polls = 0;
  int converts = 0;  // events handed to SDL_ConvertEventToRenderCoordinates
};
FakeSdlLog& fake_sdl();

// The fakes, for either presentation path; the window is left null, so the
// window functions of events.h do nothing.
void install_fake_sdl(VideoState& video);

// The log entries that begin with `prefix`.
std::vector<std::string> calls_starting(const std::string& prefix);

sdl3::Event key_event(uint32_t type, uint32_t keycode, bool repeat = false);
sdl3::Event mouse_button_event(uint32_t type, uint8_t button, float x, float y);
sdl3::Event mouse_motion_event(float x, float y);
sdl3::Event pad_button_event(uint32_t type, uint8_t button);
sdl3::Event pad_axis_event(uint8_t axis, int16_t value);

}  // namespace recomp::testkit
