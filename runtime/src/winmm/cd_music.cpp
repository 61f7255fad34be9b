// Emulation of the MCI and mixer functions of "audio.dll": CD tracks as Ogg
// Vorbis files, and the one music volume control.
#include "winmm/cd_music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cpu/routine.h"
#include "dsound/audio.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "host/message_queue.h"
#include "winmm/ogg_decoder.h"
#include "host/paths.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

struct MusicDecoder {
  OggStreamPtr stream;
};

MusicPlayer::~MusicPlayer() = default;

namespace {

constexpr uint32_t kMciOpen = 0x803;
constexpr uint32_t kMciPlay = 0x806;
constexpr uint32_t kMciStop = 0x808;
constexpr uint32_t kMciStatus = 0x814;
constexpr uint32_t kMciStatusItem = 0x100;
constexpr uint32_t kMciStatusNumberOfTracks = 3;
constexpr uint32_t kMciStatusMode = 4;
constexpr uint32_t kMciModePlay = 526;

constexpr uint32_t kMmSysErrInvalParam = 11;
constexpr uint32_t kMixerErrInvalLine = 1024;
constexpr uint32_t kMixerErrInvalControl = 1025;
constexpr uint32_t kLineInfoComponentType = 3;
constexpr uint32_t kComponentTypeSrcCompactDisc = 0x1005;
constexpr uint32_t kLineControlsOneByType = 2;
constexpr uint32_t kControlTypeVolume = 0x50030001;
constexpr uint32_t kCdLineId = 0x10000;
constexpr uint32_t kVolumeControlId = 1;
constexpr uint32_t kMixerControlSize = 148;

constexpr float kMusicLevel = 0.7f;

// The test that picks a row, for the prefixes this game's description names.
struct RowTest {
  const char* prefix;
  uint32_t address, value;
};
constexpr RowTest kRowTests[] = {{"music/Track", 0x514274, 1}};

bool trace_on() { return sys::get_env("RECOMP_TRACE").has_value(); }

std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The names of a folder's readable entries; none when it can't be listed.
std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  std::error_code ec;
  std::filesystem::directory_iterator it(sys::to_path(folder), ec);
  if (ec) return names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(sys::path_text(it->path().filename()));
  }
  return names;
}

void notify_end(GuestContext& ctx) { post_message(ctx, kMmMciNotify, kMciNotifySuccessful, kMciDeviceId); }

std::unique_ptr<MusicPlayer> open_track(GuestContext& ctx, uint32_t track, uint32_t end_track) {
  HostState& host = *ctx.host;
  const CdMusicState& state = cd_music_state(host);
  const MusicPrefixRow* row = nullptr;
  for (const MusicPrefixRow& r : state.rows) {
    if (r.test_address != 0 && ctx.read32(r.test_address) == r.test_value) {
      row = &r;
      break;
    }
  }
  if (!row) {
    for (const MusicPrefixRow& r : state.rows) {
      if (r.test_address == 0) {
        row = &r;
        break;
      }
    }
  }
  if (!row) return nullptr;

  const auto [folder, file_prefix] = music_folder_prefix(host, row->prefix);
  char number[16];
  std::snprintf(number, sizeof number, "%02u", track);
  const std::string wanted = file_prefix + number + ".ogg";
  if (trace_on()) std::printf("  CD track %u from %s\n", track, row->prefix.c_str());

  std::string path;
  for (const std::string& name : list_folder(folder)) {
    if (ascii_lower(name) == wanted) {
      path = folder + "/" + name;
      break;
    }
  }
  if (path.empty()) return nullptr;

  // Read as a stream, front to back: a file cut short plays up to where it
  // breaks instead of being refused for its missing end.
  auto decoder = std::make_unique<MusicDecoder>();
  decoder->stream = ogg_open(sys::open_stdio_file(path, "rb"));
  if (!decoder->stream) return nullptr;
  auto player = std::make_unique<MusicPlayer>();
  player->channels = ogg_channels(*decoder->stream);
  player->rate = static_cast<double>(ogg_rate(*decoder->stream));
  player->decoder = std::move(decoder);
  player->track = track;
  player->end_track = end_track;
  return player;
}

// Appends the next packet's samples; false at the end of the stream or on a
// decoding error.
bool decode_packet(MusicPlayer& player) {
  std::vector<int16_t> samples;
  if (!ogg_next_packet(*player.decoder->stream, samples)) return false;
  for (int16_t v : samples) player.ring.push_back(static_cast<float>(v) / 32768.0f);
  return true;
}

// The number in a track file name, or 0 when the middle isn't one.
uint32_t track_number(std::string_view middle) { return parse_unsigned_32(middle).value_or(0); }

uint32_t highest_track(HostState& host) {
  uint32_t highest = 0;
  for (const MusicPrefixRow& row : cd_music_state(host).rows) {
    const auto [folder, file_prefix] = music_folder_prefix(host, row.prefix);
    for (const std::string& entry : list_folder(folder)) {
      const std::string name = ascii_lower(entry);
      if (name.size() < file_prefix.size() + 4 || !name.starts_with(file_prefix) || !name.ends_with(".ogg")) continue;
      const std::string_view middle(name.data() + file_prefix.size(), name.size() - file_prefix.size() - 4);
      highest = std::max(highest, track_number(middle));
    }
  }
  return highest;
}

// ---- MCI ----

uint32_t mciSendCommandA(GuestContext& ctx, uint32_t /*device*/, uint32_t message, uint32_t flags, uint32_t params) {
  switch (message) {
    case kMciOpen:
      ctx.write32(params + 4, kMciDeviceId);
      break;
    case kMciPlay: {
      const uint32_t from = ctx.read32(params + 4);
      const uint32_t to = ctx.read32(params + 8);
      if (trace_on()) std::printf("  CD play %u to %u\n", from, to);
      play_cd_tracks(ctx, from, std::max(to, from + 1), false);
      break;
    }
    case kMciStop:
      cd_music_state(*ctx.host).player.reset();
      break;
    case kMciStatus:
      if (flags & kMciStatusItem) {
        const uint32_t item = ctx.read32(params + 8);
        uint32_t value = 0;
        if (item == kMciStatusMode) value = kMciModePlay;
        if (item == kMciStatusNumberOfTracks) value = highest_track(*ctx.host);
        ctx.write32(params + 4, value);
      }
      break;
    default:
      break;
  }
  return 0;
}

// ---- the mixer API ----

uint32_t mixerOpen(GuestContext& ctx, uint32_t handle_out, uint32_t device, uint32_t /*callback*/,
                   uint32_t /*instance*/, uint32_t /*flags*/) {
  if (device != 0) return kMmSysErrInvalParam;
  ctx.write32(handle_out, kMixerHandle);
  return 0;
}

uint32_t mixerGetLineInfoA(GuestContext& ctx, uint32_t /*mixer*/, uint32_t line, uint32_t flags) {
  if ((flags & 0xF) != kLineInfoComponentType || ctx.read32(line + 24) != kComponentTypeSrcCompactDisc) {
    return kMixerErrInvalLine;
  }
  ctx.write32(line + 12, kCdLineId);
  ctx.write32(line + 28, 2);  // channels
  ctx.write32(line + 32, 0);  // connections
  ctx.write32(line + 36, 1);  // controls
  return 0;
}

uint32_t mixerGetLineControlsA(GuestContext& ctx, uint32_t /*mixer*/, uint32_t controls, uint32_t flags) {
  if ((flags & 0xF) != kLineControlsOneByType || ctx.read32(controls + 4) != kCdLineId ||
      ctx.read32(controls + 8) != kControlTypeVolume) {
    return kMixerErrInvalControl;
  }
  if (ctx.read32(controls + 16) < kMixerControlSize) return kMmSysErrInvalParam;
  const uint32_t c = ctx.read32(controls + 20);
  guest_fill(ctx, c, 0, kMixerControlSize);
  ctx.write32(c + 0, kMixerControlSize);
  ctx.write32(c + 4, kVolumeControlId);
  ctx.write32(c + 8, kControlTypeVolume);
  write_guest_cstr(ctx, c + 20, "CD Volume");
  write_guest_cstr(ctx, c + 36, "CD Audio Volume");
  ctx.write32(c + 104, 0xFFFF);  // Bounds.dwMaximum
  ctx.write32(c + 124, 0xFFFF);  // Metrics.cSteps
  return 0;
}

uint32_t mixerGetControlDetailsA(GuestContext& ctx, uint32_t /*mixer*/, uint32_t details, uint32_t /*flags*/) {
  if (ctx.read32(details + 4) != kVolumeControlId) return kMixerErrInvalControl;
  const uint32_t volume = cd_music_state(*ctx.host).volume;
  const uint32_t count = std::max(ctx.read32(details + 8), 1u);
  const uint32_t values = ctx.read32(details + 20);
  for (uint32_t i = 0; i < count; ++i) ctx.write32(values + 4 * i, volume);
  return 0;
}

uint32_t mixerSetControlDetails(GuestContext& ctx, uint32_t /*mixer*/, uint32_t details, uint32_t /*flags*/) {
  if (ctx.read32(details + 4) != kVolumeControlId) return kMixerErrInvalControl;
  const uint32_t volume = std::min(ctx.read32(ctx.read32(details + 20)), 0xFFFFu);
  cd_music_state(*ctx.host).volume = volume;
  std::printf("  music volume %u\n", volume);
  return 0;
}

}  // namespace

CdMusicState& cd_music_state(HostState& host) {
  if (!host.cd_music) {
    host.cd_music = std::make_shared<CdMusicState>();
    for (const std::string& prefix : host.music_prefixes) {
      MusicPrefixRow row{prefix};
      for (const RowTest& t : kRowTests) {
        if (prefix == t.prefix) {
          row.test_address = t.address;
          row.test_value = t.value;
        }
      }
      host.cd_music->rows.push_back(row);
    }
  }
  return *host.cd_music;
}

std::pair<std::string, std::string> music_folder_prefix(const HostState& host, const std::string& prefix) {
  const size_t slash = prefix.rfind('/');
  if (slash == std::string::npos) return {host.game_folder, ascii_lower(prefix)};
  // The folder is found whatever the case of its name, as the game's own
  // files are: a copy from the disc may spell it "MUSIC" or "Music", and on a
  // system whose names keep their case the music would be lost otherwise.
  return {lookup_case_insensitive(host.game_folder, prefix.substr(0, slash)), ascii_lower(prefix.substr(slash + 1))};
}

void play_cd_tracks(GuestContext& ctx, uint32_t track, uint32_t end_track, bool continuing) {
  CdMusicState& state = cd_music_state(*ctx.host);
  std::unique_ptr<MusicPlayer> player = open_track(ctx, track, end_track);
  state.player = std::move(player);
  if (state.player) return;
  // A play that ends at a track it cannot go on with has ended; a play whose
  // first track cannot be played reports at once, as a failure: the game
  // starts its music again on every successful end, so a success there
  // would have it ask for the missing track again and again, its queue
  // never empty and no frame ever drawn.
  if (continuing) {
    notify_end(ctx);
  } else {
    post_message(ctx, kMmMciNotify, kMciNotifyFailure, kMciDeviceId);
  }
}

void mix_cd_music(GuestContext& ctx, float* block, uint32_t frames) {
  CdMusicState& state = cd_music_state(*ctx.host);
  if (!state.player) return;
  MusicPlayer& player = *state.player;
  const float gain = static_cast<float>(std::min(state.volume, 0xFFFFu)) / 65535.0f * kMusicLevel;
  const double step = player.rate / kMixRate;
  const size_t channels = player.channels;
  float peak = 0;
  bool ended = false;
  for (uint32_t k = 0; k < frames && !ended; ++k) {
    while (player.ring.size() < 2 * channels) {
      if (!decode_packet(player)) {
        ended = true;
        break;
      }
    }
    if (ended) break;
    const float left = player.ring[0];
    const float right = player.ring[channels - 1];
    block[2 * k] += left * gain;
    block[2 * k + 1] += right * gain;
    peak = std::max(peak, std::fabs(left * gain / kMusicLevel));
    player.accumulator += step;
    while (player.accumulator >= 1) {
      player.accumulator -= 1;
      player.ring.erase(player.ring.begin(), player.ring.begin() + std::min(channels, player.ring.size()));
    }
  }
  SoundState& sound = sound_state(*ctx.host);
  sound.music_peak = std::max(sound.music_peak, peak);
  if (!ended) return;

  const uint32_t track = player.track;
  const uint32_t end_track = player.end_track;
  state.player.reset();
  // Counted in 64 bits: the game names the tracks, and a last track of
  // 0xFFFFFFFF would wrap to 0 and start the whole disc over.
  if (uint64_t{track} + 1 < end_track) {
    play_cd_tracks(ctx, track + 1, end_track, true);
  } else {
    notify_end(ctx);
  }
}

// Every MCI error text is empty: the buffer gets a single NUL. A buffer of
// no room gets nothing rather than a byte written past it.
uint32_t mciGetErrorStringA(GuestContext& ctx, uint32_t mcierr, uint32_t text, uint32_t size) {
  if (size != 0) ctx.write8(text, 0);
  return 1;
}

GuestFn audio_dll_resolve(std::string_view name) {
  if (name == "mciSendCommandA") return emulated<Stdcall, mciSendCommandA>;
  if (name == "mixerGetNumDevs") return constant_answer<0, 1>;
  if (name == "mixerOpen") return emulated<Stdcall, mixerOpen>;
  if (name == "mixerClose") return constant_answer<1, 0>;
  if (name == "mixerGetLineInfoA") return emulated<Stdcall, mixerGetLineInfoA>;
  if (name == "mixerGetLineControlsA") return emulated<Stdcall, mixerGetLineControlsA>;
  if (name == "mixerGetControlDetailsA") return emulated<Stdcall, mixerGetControlDetailsA>;
  if (name == "mixerSetControlDetails") return emulated<Stdcall, mixerSetControlDetails>;
  if (name == "mciGetErrorStringA") return emulated<Stdcall, mciGetErrorStringA>;
  return nullptr;
}

}  // namespace recomp
