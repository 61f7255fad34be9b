// The CD music: MCI plays the game's compact-disc tracks, which are Ogg
// Vorbis files in the game folder ("music/Track07.ogg"), decoded while the
// mixer runs; the Windows mixer API offers one "CD Audio Volume" control.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cpu/guest_context.h"

namespace recomp {

struct HostState;

inline constexpr uint32_t kMmMciNotify = 0x3B9;
inline constexpr uint32_t kMciNotifySuccessful = 1;
inline constexpr uint32_t kMciNotifyFailure = 8;
inline constexpr uint32_t kMciDeviceId = 1;
inline constexpr uint32_t kMixerHandle = 19800;

// Where the track files are: a folder and file-name prefix joined by "/"
// below the game folder, chosen when the guest dword at `test_address`
// holds `test_value` (a row with test address 0 has no test).
struct MusicPrefixRow {
  std::string prefix;
  uint32_t test_address = 0;
  uint32_t test_value = 0;
};

// An open Ogg Vorbis stream; closed with the player.
struct MusicDecoder;

struct MusicPlayer {
  std::unique_ptr<MusicDecoder> decoder;
  std::deque<float> ring;    // decoded samples, interleaved by channel
  uint32_t channels = 0;
  double rate = 0;           // Hz
  double accumulator = 0;    // fraction of a source frame consumed
  uint32_t track = 0;
  uint32_t end_track = 0;    // first track not to be played
  ~MusicPlayer();
};

struct CdMusicState {
  std::vector<MusicPrefixRow> rows;  // from the game description, in order
  uint32_t volume = 0xFFFF;          // 0..0xFFFF
  std::unique_ptr<MusicPlayer> player;
};

// The run's state, made on first use with the rows of the game's music
// prefixes.
CdMusicState& cd_music_state(HostState& host);

// The folder (host path) and lower-case file-name prefix of a row.
std::pair<std::string, std::string> music_folder_prefix(const HostState& host, const std::string& prefix);

// Starts the music at `track`; plays up to `end_track` (exclusive). Without a
// playable file there is no music and MM_MCINOTIFY is posted at once: a
// successful end when `continuing` a play from its previous track, else a
// failure.
void play_cd_tracks(GuestContext& ctx, uint32_t track, uint32_t end_track, bool continuing);

// Adds the music to a block of `frames` stereo frames (the mixer's step).
void mix_cd_music(GuestContext& ctx, float* block, uint32_t frames);

}  // namespace recomp
