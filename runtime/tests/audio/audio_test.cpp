/*
 * Lets audio tests run without a sound device, in virtual time and on generated music. The fixture
 * replaces the clock and the environment, makes a temporary game folder and redirects the mixer's
 * output into a vector of floats. A test can write Ogg Vorbis sine tones with encode_sine, move
 * the clock and collect the mixed samples with mix_after, and take the posted messages with drain.
 * The hooks are process-wide and point into the fixture, so they must not outlive it.
 */
#include "audio_test.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace recomp::audio_test {

namespace {

// The stream pointer is really the fixture's vector in disguise and must never reach SDL itself.
// The length is in bytes: 4096 bytes append 1024 floats.
bool capture(sdl3::AudioStream* stream, const void* data, int length) {
  auto* out = reinterpret_cast<std::vector<float>*>(stream);
  const auto* values = static_cast<const float*>(data);
  out->insert(out->end(), values, values + length / 4);
  return true;
}

// Without flush only pages libogg considers full are written; with it, a partly filled page goes
// out too.
void write_pages(std::FILE* f, ogg_stream_state& os, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    std::fwrite(page.header, 1, page.header_len, f);
    std::fwrite(page.body, 1, page.body_len, f);
  }
}

}  // namespace

void encode_sine(const std::filesystem::path& path, int channels, long rate, long frames, float amplitude, float hz) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  vorbis_info vi;
  vorbis_info_init(&vi);
  ASSERT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.4f), 0);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  // Vorbis wants audio to begin on a fresh page, so the three headers are forced out first.
  write_pages(f, os, true);

  const long chunk = 1024;
  for (long done = 0; done <= frames; done += chunk) {
    const long n = std::min(chunk, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        // The phase comes from the position in the whole file, so the wave runs on smoothly from
        // one chunk to the next.
        const float v = amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(done + i) / rate);
        for (int c = 0; c < channels; ++c) buffer[c][i] = v;
      }
    }
    vorbis_analysis_wrote(&vd, n > 0 ? static_cast<int>(n) : 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        write_pages(f, os, false);
      }
    }
    if (n <= 0) break;
  }
  write_pages(f, os, true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  // Last, because the encoder state keeps a pointer to this info.
  vorbis_info_clear(&vi);
  std::fclose(f);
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
  // Only capture may use this pointer, so stream and put have to be set together.
  state.stream = reinterpret_cast<sdl3::AudioStream*>(&queued);
  state.put = capture;
}

AudioTest::~AudioTest() {
  // The hooks hold this fixture's address; resetting them keeps later tests from calling into a
  // destroyed object.
  sys::hooks() = sys::Hooks{};
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

std::vector<float> AudioTest::mix_after(uint64_t ns) {
  now += ns;
  // Emptied first, so the result holds just what this one mix produced.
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
