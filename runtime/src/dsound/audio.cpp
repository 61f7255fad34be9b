// Emulation of dsound.dll: IDirectSound and IDirectSoundBuffer over guest
// sample memory, and the mixer that the message pump runs.
#include "dsound/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cpu/routine.h"
#include "winmm/cd_music.h"
#include "com/com.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "sys/platform.h"

namespace recomp {

namespace {

constexpr uint32_t kDsOk = 0;
constexpr uint32_t kDsbCapsPrimaryBuffer = 0x1;
constexpr uint32_t kDsbPlayLooping = 0x1;
constexpr uint32_t kDsbStatusPlaying = 0x1;
constexpr uint32_t kDsbStatusLooping = 0x4;
constexpr uint16_t kWaveFormatPcm = 1;
constexpr double kNsPerSecond = 1e9;

uint32_t to_u32_saturated(double v) {
  if (!(v > 0)) return 0;  // negative and not-a-number: their conversion would be undefined
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

int32_t to_i32_saturated(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// The record of a buffer object; one the runtime never made starts all zero.
SoundBufferRecord& record(GuestContext& ctx, uint32_t object) { return sound_state(*ctx.host).buffers[object]; }

// ---- IDirectSoundBuffer ----

uint32_t GetCurrentPosition(GuestContext& ctx, uint32_t self, uint32_t play_cursor, uint32_t write_cursor) {
  const uint32_t position = to_u32_saturated(record(ctx, self).position);
  if (play_cursor != 0) ctx.write32(play_cursor, position);
  if (write_cursor != 0) ctx.write32(write_cursor, position);
  return kDsOk;
}

uint32_t GetVolume(GuestContext& ctx, uint32_t self, uint32_t out) {
  ctx.write32(out, static_cast<uint32_t>(to_i32_saturated(record(ctx, self).volume)));
  return kDsOk;
}

uint32_t GetPan(GuestContext& ctx, uint32_t self, uint32_t out) {
  ctx.write32(out, static_cast<uint32_t>(to_i32_saturated(record(ctx, self).pan)));
  return kDsOk;
}

uint32_t GetFrequency(GuestContext& ctx, uint32_t self, uint32_t out) {
  ctx.write32(out, to_u32_saturated(record(ctx, self).frequency));
  return kDsOk;
}

uint32_t GetStatus(GuestContext& ctx, uint32_t self, uint32_t out) {
  const SoundBufferRecord& r = record(ctx, self);
  uint32_t status = 0;
  if (r.playing) status = kDsbStatusPlaying | (r.looping ? kDsbStatusLooping : 0);
  ctx.write32(out, status);
  return kDsOk;
}

// Lock hands out the buffer's own memory: the part from the offset to the
// end, and the wrapped rest from the start. The flags change nothing.
uint32_t Lock(GuestContext& ctx, uint32_t self, uint32_t offset, uint32_t bytes, uint32_t ptr1, uint32_t bytes1,
              uint32_t ptr2, uint32_t bytes2, uint32_t /*flags*/) {
  const SoundBufferRecord& r = record(ctx, self);
  const uint32_t length = r.length;
  offset %= std::max(length, 1u);
  bytes = std::min(bytes, length);
  const uint32_t first = std::min(length - offset, bytes);
  ctx.write32(ptr1, r.memory + offset);
  ctx.write32(bytes1, first);
  if (ptr2 != 0) ctx.write32(ptr2, length - offset < bytes ? r.memory : 0);
  if (bytes2 != 0) ctx.write32(bytes2, bytes - first);
  return kDsOk;
}

uint32_t Play(GuestContext& ctx, uint32_t self, uint32_t /*reserved1*/, uint32_t /*priority*/, uint32_t flags) {
  SoundBufferRecord& r = record(ctx, self);
  r.playing = true;
  r.looping = (flags & kDsbPlayLooping) != 0;
  return kDsOk;
}

uint32_t SetCurrentPosition(GuestContext& ctx, uint32_t self, uint32_t position) {
  record(ctx, self).position = position;
  return kDsOk;
}

uint32_t SetVolume(GuestContext& ctx, uint32_t self, int32_t volume) {
  record(ctx, self).volume = volume;
  return kDsOk;
}

uint32_t SetPan(GuestContext& ctx, uint32_t self, int32_t pan) {
  record(ctx, self).pan = pan;
  return kDsOk;
}

uint32_t SetFrequency(GuestContext& ctx, uint32_t self, uint32_t frequency) {
  SoundBufferRecord& r = record(ctx, self);
  if (frequency != 0) r.frequency = frequency;
  return kDsOk;
}

uint32_t Stop(GuestContext& ctx, uint32_t self) {
  record(ctx, self).playing = false;
  return kDsOk;
}

// ---- IDirectSound ----

uint32_t CreateSoundBuffer(GuestContext& ctx, uint32_t /*self*/, uint32_t desc, uint32_t out, uint32_t /*outer*/) {
  SoundState& state = sound_state(*ctx.host);
  const uint32_t flags = ctx.read32(desc + 4);
  const uint32_t buffer_bytes = ctx.read32(desc + 8);
  const uint32_t format = ctx.read32(desc + 16);
  const uint32_t object = new_com_object(ctx, state.buffer_vtable);

  SoundBufferRecord r;
  r.channels = 2;
  r.bits = 16;
  r.frequency = 22050;
  if (format != 0) {
    // Every format record begins with the 14 bytes of WAVEFORMAT; only a PCM
    // record is known to go on with the bits per sample. Of any other the
    // sample size follows from the block size.
    r.channels = ctx.read16(format + 2);
    r.frequency = ctx.read32(format + 4);
    if (ctx.read16(format) == kWaveFormatPcm) r.bits = ctx.read16(format + 14);
    else if (r.channels != 0) r.bits = ctx.read16(format + 12) * 8u / r.channels;
  }
  if ((flags & kDsbCapsPrimaryBuffer) == 0) {
    r.memory = guest_try_alloc(ctx, std::max(buffer_bytes, 1u));
    if (r.memory != 0) guest_fill(ctx, r.memory, 0, buffer_bytes);
  }
  r.length = buffer_bytes;
  state.buffers[object] = r;
  ctx.write32(out, object);
  return kDsOk;
}

// The one line the run says when it has no sound.
void say_without_sound(const std::string& why) {
  std::printf("note: %s: the game plays without sound\n", why.c_str());
  std::fflush(stdout);
}

// Opens the one output stream of the run; any failure leaves it absent, and
// is told in one line: a game that stays silent without a word looks broken,
// and the line says what is missing (and that nothing else is wrong).
void open_audio_output(SoundState& state) {
  if (sys::get_env("RECOMP_HEADLESS")) return;
  const SdlLibrary* sdl = load_sdl();
  if (!sdl) return;
  auto init = reinterpret_cast<bool (*)(uint32_t)>(sdl_symbol(sdl, "SDL_InitSubSystem"));
  auto open = reinterpret_cast<sdl3::AudioStream* (*)(uint32_t, const sdl3::AudioSpec*, sdl3::AudioStreamCallback,
                                                      void*)>(sdl_symbol(sdl, "SDL_OpenAudioDeviceStream"));
  auto resume = reinterpret_cast<bool (*)(sdl3::AudioStream*)>(sdl_symbol(sdl, "SDL_ResumeAudioStreamDevice"));
  auto put = reinterpret_cast<PutAudioStreamData>(sdl_symbol(sdl, "SDL_PutAudioStreamData"));
  auto error = reinterpret_cast<const char* (*)()>(sdl_symbol(sdl, "SDL_GetError"));
  const auto sdl_error = [error] {
    const char* text = error ? error() : nullptr;
    return text && *text ? " (" + std::string(text) + ")" : std::string();
  };
  if (!init || !open || !resume || !put) return say_without_sound("this SDL has no sound output");
  quiet_sound_library();
  if (!init(sdl3::kInitAudio)) return say_without_sound("SDL's sound couldn't start" + sdl_error());
  const sdl3::AudioSpec spec{sdl3::kAudioF32, 2, static_cast<int>(kMixRate)};
  sdl3::AudioStream* stream = open(sdl3::kAudioDefaultPlayback, &spec, nullptr, nullptr);
  if (!stream) return say_without_sound("no sound device could be opened" + sdl_error());
  resume(stream);
  state.stream = stream;
  state.put = put;
}

#if defined(__linux__)
// ALSA's error handler: (file, line, function, error, format, ...).
extern "C" void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

bool quiet_sound_library() {
#if defined(__linux__)
  // Loaded only to set the handler; SDL loads the same library by this name.
  static const bool quieted = [] {
    sys::LibraryHandle alsa = sys::load_library("libasound.so.2");
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set_handler = reinterpret_cast<int (*)(Handler)>(sys::library_symbol(alsa, "snd_lib_error_set_handler"));
    return set_handler && set_handler(drop_alsa_message) == 0;
  }();
  return quieted;
#else
  return false;
#endif
}

namespace {

// DirectSoundCreate(lpGuid, ppDS, pUnkOuter)
uint32_t DirectSoundCreate(GuestContext& ctx, uint32_t /*guid*/, uint32_t out, uint32_t /*outer*/) {
  SoundState& state = sound_state(*ctx.host);
  if (state.direct_sound_vtable == 0) {
    state.direct_sound_vtable = build_com_vtable(ctx, "IDirectSound", 11,
                                                 {{0x04, 1, constant_answer<1, 1>},  // AddRef
                                                  {0x08, 1, constant_answer<1, 0>},  // Release
                                                  {0x0C, 4, emulated<Stdcall, CreateSoundBuffer>},
                                                  {0x18, 3, constant_answer<3, 0>}});  // SetCooperativeLevel
    state.buffer_vtable = build_com_vtable(ctx, "IDirectSoundBuffer", 21,
                                           {{0x04, 1, constant_answer<1, 1>},  // AddRef
                                            {0x08, 1, constant_answer<1, 0>},  // Release
                                            {0x10, 3, emulated<Stdcall, GetCurrentPosition>},
                                            {0x18, 2, emulated<Stdcall, GetVolume>},
                                            {0x1C, 2, emulated<Stdcall, GetPan>},
                                            {0x20, 2, emulated<Stdcall, GetFrequency>},
                                            {0x24, 2, emulated<Stdcall, GetStatus>},
                                            {0x2C, 8, emulated<Stdcall, Lock>},
                                            {0x30, 4, emulated<Stdcall, Play>},
                                            {0x34, 2, emulated<Stdcall, SetCurrentPosition>},
                                            {0x3C, 2, emulated<Stdcall, SetVolume>},
                                            {0x40, 2, emulated<Stdcall, SetPan>},
                                            {0x44, 2, emulated<Stdcall, SetFrequency>},
                                            {0x48, 1, emulated<Stdcall, Stop>},
                                            {0x4C, 5, constant_answer<5, 0>},    // Unlock
                                            {0x50, 1, constant_answer<1, 0>}});  // Restore
    open_audio_output(state);
  }
  ctx.write32(out, new_com_object(ctx, state.direct_sound_vtable));
  return kDsOk;
}

// One sample of a buffer as -1..1; 0 when it lies past the buffer's length.
float read_sample(GuestContext& ctx, const SoundBufferRecord& r, uint32_t offset, uint32_t sample_bytes) {
  // The bytes actually read must lie inside the buffer too: a format of
  // fewer than 8 bits a sample (sample size 0) is read as 16 bits, and
  // checked by its sample size alone it would read past the buffer's end
  // into whatever guest memory follows.
  const uint32_t read_bytes = sample_bytes == 1 ? 1 : 2;
  if (uint64_t{offset} + std::max(sample_bytes, read_bytes) > r.length) return 0.0f;
  if (sample_bytes == 1) return static_cast<float>(static_cast<int>(ctx.read8(r.memory + offset)) - 128) / 128.0f;
  return static_cast<float>(ctx.read_i16(r.memory + offset)) / 32768.0f;
}

// Adds one playing buffer into the block; gives the largest absolute left
// sample it met.
float mix_buffer(GuestContext& ctx, SoundBufferRecord& r, std::vector<float>& block, uint32_t frames) {
  const double gain = std::pow(10.0, std::max(r.volume, -10000.0) / 2000.0);
  const float left_gain = static_cast<float>(gain * std::pow(10.0, -std::max(r.pan, 0.0) / 2000.0));
  const float right_gain = static_cast<float>(gain * std::pow(10.0, std::min(r.pan, 0.0) / 2000.0));
  const uint32_t sample_bytes = r.bits / 8;
  const uint32_t frame_bytes = std::max(1u, (r.bits * r.channels) / 8);
  const uint32_t right_index = r.channels >= 2 ? 1 : 0;
  double pos = r.position / frame_bytes;
  const double end = static_cast<double>(r.length / frame_bytes);
  const double step = r.frequency / kMixRate;
  float peak = 0;
  for (uint32_t k = 0; k < frames; ++k) {
    if (pos >= end) {
      if (!r.looping) {
        r.playing = false;
        pos = 0;
        break;
      }
      pos -= end;
    }
    const uint32_t i = to_u32_saturated(pos);
    const uint32_t left_offset = i * r.channels * sample_bytes;
    const uint32_t right_offset = (i * r.channels + right_index) * sample_bytes;
    const float left = read_sample(ctx, r, left_offset, sample_bytes);
    const float right = read_sample(ctx, r, right_offset, sample_bytes);
    block[2 * k] += left * left_gain;
    block[2 * k + 1] += right * right_gain;
    peak = std::max(peak, std::fabs(left));
    pos += step;
  }
  r.position = pos * frame_bytes;
  return peak;
}

}  // namespace

SoundState& sound_state(HostState& host) {
  if (!host.sound) {
    host.sound = std::make_shared<SoundState>();
    host.sound->last_mix_ns = host.clocks.start_ns;
  }
  return *host.sound;
}

void mix_audio(GuestContext& ctx) {
  HostState& host = *ctx.host;
  SoundState& state = sound_state(host);
  const uint64_t now = guest_clock_ns(host);
  // A reading behind the last step's counts as no time passed (a test
  // script's fixed clock restarts at the run's start, behind the running
  // clock's last step): the unsigned difference would wrap to centuries and
  // make a quarter second of sound where none has been played for.
  const double elapsed = now > state.last_mix_ns ? static_cast<double>(now - state.last_mix_ns) / kNsPerSecond : 0.0;
  const auto frames = static_cast<uint32_t>(std::floor(std::min(elapsed, kMaxMixSeconds) * kMixRate));
  if (frames == 0) return;
  state.last_mix_ns = now;
  std::vector<float> block(size_t{frames} * 2, 0.0f);

  std::vector<uint32_t> playing;
  for (const auto& [object, r] : state.buffers) {
    if (r.playing && r.memory != 0) playing.push_back(object);
  }
  float sound_peak = 0;
  for (uint32_t object : playing) {
    sound_peak = std::max(sound_peak, mix_buffer(ctx, state.buffers[object], block, frames));
  }
  state.sound_peak = std::max(state.sound_peak, sound_peak);

  mix_cd_music(ctx, block.data(), frames);

  if (state.stream && state.put) {
    for (float& v : block) v = std::clamp(v, -1.0f, 1.0f);
    state.put(state.stream, block.data(), static_cast<int>(frames * 8));
  }
}

GuestFn dsound_resolve(std::string_view name) {
  if (name == "DirectSoundCreate") return emulated<Stdcall, DirectSoundCreate>;
  return nullptr;
}

}  // namespace recomp
