/*
 * Replaces time, environment lookups and sound output with fixture members, so mixing runs with no
 * device and no real clock. The constructor installs the hooks first, then hands the sound state a
 * stream pointer that is really the capture vector. Each mixing step moves the clock, empties that
 * vector and lets the mixer fill it through the put function. The destructor resets the hooks
 * because their lambdas hold the fixture's address.
 */
#include "audio_test.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace recomp::audio_test {

namespace {

// The length is in bytes: 8 bytes append two floats, one stereo frame. The cast back is valid only
// for the pointer the constructor stores.
bool capture(sdl3::AudioStream* stream, const void* data, int length) {
  auto* out = reinterpret_cast<std::vector<float>*>(stream);
  const auto* values = static_cast<const float*>(data);
  out->insert(out->end(), values, values + length / 4);
  return true;
}

}  // namespace

void copy_sine_track(const std::filesystem::path& path, int channels, long rate, long frames) {
  const std::string name = sine_track_name(channels, rate, frames);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::filesystem::copy_file(std::filesystem::path(RECOMP_TEST_TRACKS) / name, path,
                             std::filesystem::copy_options::overwrite_existing, error);
  // A failed ASSERT leaves only this function, so the calling test runs on.
  ASSERT_FALSE(error) << "no track " << name << " among the test tracks (make_test_tracks writes them): "
                      << error.message();
}

AudioTest::AudioTest() {
  sys::hooks().monotonic_ns = [this] { return now; };
  sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
    if (name == "RECOMP_HEADLESS") return "1";
    if (name == "RECOMP_TRACE") return trace;
    return std::nullopt;
  };
  host().clocks.start_ns = now;
  static std::mt19937_64 names(std::random_device{}());
  folder = std::filesystem::temp_directory_path() / ("recomp-audio-" + std::to_string(names()));
  std::filesystem::create_directories(folder / "Music");
  host().game_folder = folder.string();
  host().music_prefixes = {"music/Track", "music/Arack"};
  SoundState& state = sound_state(host());
  state.stream = reinterpret_cast<sdl3::AudioStream*>(&queued);
  state.put = capture;
}

AudioTest::~AudioTest() {
  sys::hooks() = sys::Hooks{};
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

std::vector<float> AudioTest::mix_after(uint64_t ns) {
  now += ns;
  queued.clear();
  mix_audio(ctx);
  return queued;
}

std::vector<QueuedMessage> AudioTest::drain() {
  auto& entries = message_queue(host()).entries;
  std::vector<QueuedMessage> out(entries.begin(), entries.end());
  entries.clear();
  return out;
}

}  // namespace recomp::audio_test
