// Writes the Ogg Vorbis test tracks of the sound tests into the folder named
// on the command line: a 440 Hz sine at half level, one file for each
// channel count, sample rate and length the tests use. Run it again after
// adding a row; it needs libvorbisenc, which the tests themselves don't.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Track {
  int channels;
  long rate;
  long frames;
};

constexpr Track kTracks[] = {
    {1, 44100, 4410}, {2, 44100, 4410}, {1, 22050, 2000}, {2, 44100, 20000}, {1, 22050, 4410}, {1, 44100, 20 * 44100},
};

// pageout hands over a page only once enough data has gathered; flush forces out whatever is
// waiting, even a short page.
void write_pages(std::FILE* f, ogg_stream_state& os, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    std::fwrite(page.header, 1, page.header_len, f);
    std::fwrite(page.body, 1, page.body_len, f);
  }
}

bool encode_sine(const std::string& path, const Track& track) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // A nonzero result means the encoder has no mode for this channel count and rate.
  if (vorbis_encode_init_vbr(&vi, track.channels, track.rate, 0.4f) != 0) return false;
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
  // Vorbis wants the audio to begin on a fresh page, so the three headers are flushed before any
  // sound goes in.
  write_pages(f, os, true);

  const long chunk = 1024;
  for (long done = 0; done <= track.frames; done += chunk) {
    const long n = std::min(chunk, track.frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        // The phase comes from the sample's position in the whole track, not in the chunk, so the
        // wave has no jump at chunk borders.
        const float v = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(done + i) / track.rate);
        for (int c = 0; c < track.channels; ++c) buffer[c][i] = v;
      }
    }
    vorbis_analysis_wrote(&vd, n > 0 ? static_cast<int>(n) : 0);
    // The encoder buffers input, so one chunk may yield no block or several; all that are ready
    // are drained before more goes in.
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
  // vb points to vd and vd to vi, so they are cleared in that order, with vi last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // Closing writes out what stdio still buffers, so a failure there makes the result false.
  return std::fclose(f) == 0;
}

}  // namespace

// Exits with 2 for wrong usage and 1 at the first track that fails, leaving later ones unwritten.
// The folder must exist, since fopen doesn't create it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "use: make_test_tracks FOLDER\n");
    return 2;
  }
  for (const Track& t : kTracks) {
    // Each field is in the name, as in sine-1-44100-4410.ogg, so rows can't overwrite one another.
    const std::string path = std::string(argv[1]) + "/sine-" + std::to_string(t.channels) + "-" +
                             std::to_string(t.rate) + "-" + std::to_string(t.frames) + ".ogg";
    if (!encode_sine(path, t)) {
      std::fprintf(stderr, "couldn't write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
