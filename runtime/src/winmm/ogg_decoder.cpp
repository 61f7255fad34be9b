// The Ogg Vorbis decoder: stb_vorbis reading straight from the file, so a
// track cut short plays up to where it breaks.
#include "winmm/ogg_decoder.h"

#include <climits>

#include "stb_vorbis.h"

namespace recomp {

struct OggStream {
  stb_vorbis* vorbis = nullptr;
  uint32_t channels = 0;
  uint32_t rate = 0;
};

void OggStreamClose::operator()(OggStream* stream) const {
  if (!stream) return;
  stb_vorbis_close(stream->vorbis);  // closes the file too
  delete stream;
}

OggStreamPtr ogg_open(std::FILE* file) {
  if (!file) return nullptr;
  int error = 0;
  // With close_on_free the file is closed by a failed open too.
  stb_vorbis* vorbis = stb_vorbis_open_file(file, 1, &error, nullptr);
  if (!vorbis) return nullptr;
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  OggStreamPtr stream(new OggStream{vorbis, 0, 0});
  // A file can claim no channels or no rate: the mixer would read the right
  // sample before the ring's start and step by a rate of 0.
  if (info.channels < 1 || info.sample_rate < 1) return nullptr;
  stream->channels = static_cast<uint32_t>(info.channels);
  stream->rate = info.sample_rate;
  return stream;
}

uint32_t ogg_channels(const OggStream& stream) { return stream.channels; }
uint32_t ogg_rate(const OggStream& stream) { return stream.rate; }

bool ogg_next_packet(OggStream& stream, std::vector<int16_t>& samples) {
  int channels = 0;
  float** output = nullptr;
  int frames = 0;
  samples.clear();
  // A packet can decode to no samples (the first one only primes the
  // overlap); the channel count is given only for a packet that decoded.
  for (int packets = 0; packets < 64 && frames == 0; ++packets) {
    channels = 0;
    frames = stb_vorbis_get_frame_float(stream.vorbis, &channels, &output);
    if (channels < 1) return false;  // the end of the stream, or a packet that failed
  }
  if (frames <= 0) return false;  // a damaged file that only gives empty packets must end too
  samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      // Rounded and clipped as the usual 16-bit output.
      float v = output[c][f] * 32768.0f;
      v = v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v;
      samples[static_cast<size_t>(f) * channels + c] = static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    }
  return true;
}

}  // namespace recomp
