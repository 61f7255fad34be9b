// The Ogg Vorbis decoder behind the CD music: a stream read front to back
// from an open file, handed out packet by packet as interleaved signed
// 16-bit samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace recomp {

struct OggStream;
struct OggStreamClose {
  void operator()(OggStream* stream) const;
};
using OggStreamPtr = std::unique_ptr<OggStream, OggStreamClose>;

// Opens the stream; the file is the stream's from then on (closed with it,
// or at once when the headers can't be read). Null when it isn't Ogg Vorbis.
OggStreamPtr ogg_open(std::FILE* file);
uint32_t ogg_channels(const OggStream& stream);
uint32_t ogg_rate(const OggStream& stream);
// Replaces `samples` with the next packet's samples; false at the end of the
// stream or at a decoding error.
bool ogg_next_packet(OggStream& stream, std::vector<int16_t>& samples);

}  // namespace recomp
