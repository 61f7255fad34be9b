// Shared fixture of the sound tests: a guest space with a fake monotonic
// clock, no sound device (the mixed blocks are captured instead), calls of
// emulated functions and COM methods as the game makes them, and Ogg Vorbis
// track files of a sine, encoded beforehand (tools/make_test_tracks.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guest_test.h"
#include "dsound/audio.h"
#include "winmm/cd_music.h"
#include "loader/imports.h"
#include "user32/messages.h"
#include "sys/platform.h"

namespace recomp::audio_test {

inline constexpr uint32_t kScratch = 0x00500000u;
inline constexpr uint64_t kSecond = 1'000'000'000;

// The test track of `frames` frames of a 440 Hz sine at half level,
// sampled at `rate` Hz.
inline std::string sine_track_name(int channels, long rate, long frames) {
  return "sine-" + std::to_string(channels) + "-" + std::to_string(rate) + "-" + std::to_string(frames) + ".ogg";
}
// Puts that track at `path`.
void copy_sine_track(const std::filesystem::path& path, int channels, long rate, long frames);

class AudioTest : public testkit::GuestTest {
 protected:
  AudioTest();
  ~AudioTest() override;


  // Moves the clock by `ns` and runs one mixing step; gives the frames queued.
  std::vector<float> mix_after(uint64_t ns);
  std::vector<QueuedMessage> drain();

  uint64_t now = 1'000 * kSecond;  // the fake monotonic clock, ns
  std::vector<float> queued;        // what reached the output stream
  std::optional<std::string> trace; // RECOMP_TRACE
  std::filesystem::path folder;     // the game folder
};

}  // namespace recomp::audio_test
