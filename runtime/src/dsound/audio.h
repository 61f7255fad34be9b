// DirectSound on one 44,100 Hz stereo float stream: the sound buffers the
// game fills and plays, and the mixer that turns them and the CD music into
// that stream. The mixer has no thread of its own; the message pump runs it
// on the game thread and it produces as many frames as time has passed.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "cpu/guest_context.h"
#include "video/sdl.h"

namespace recomp {

struct HostState;

inline constexpr uint32_t kMixRate = 44100;
inline constexpr double kMaxMixSeconds = 0.25;  // at most this much per step

// One IDirectSoundBuffer object.
struct SoundBufferRecord {
  double frequency = 0;  // Hz
  double volume = 0;     // hundredths of a decibel, 0 = full level
  double pan = 0;        // hundredths of a decibel; < 0 quieter right, > 0 quieter left
  double position = 0;   // play position in bytes, may carry a fraction
  uint32_t memory = 0;   // guest address of the samples; 0 for the primary buffer
  uint32_t length = 0;   // bytes of sample memory
  uint32_t channels = 0;
  uint32_t bits = 0;
  bool playing = false;
  bool looping = false;
};

using PutAudioStreamData = bool (*)(sdl3::AudioStream* stream, const void* data, int length);

struct SoundState {
  std::unordered_map<uint32_t, SoundBufferRecord> buffers;  // object -> record
  uint64_t last_mix_ns = 0;  // monotonic time of the last step that produced frames
  // The output; both absent when headless or when SDL audio can't be had.
  sdl3::AudioStream* stream = nullptr;
  PutAudioStreamData put = nullptr;
  uint32_t direct_sound_vtable = 0;  // built by the first DirectSoundCreate
  uint32_t buffer_vtable = 0;
  // Largest absolute sample value met since the test-script runner last reset them.
  float sound_peak = 0;
  float music_peak = 0;
};

// The run's state, made on first use; its mixing clock starts at the host
// state's creation.
SoundState& sound_state(HostState& host);

// One mixing step (the message pump's audio step).
void mix_audio(GuestContext& ctx);

// The sound library SDL plays through on Linux (ALSA) prints its own errors
// on the console when it finds no sound card; this gives it a handler that
// drops them, the runtime saying in one line of its own that the game plays
// without sound. True when the handler is set (the library is there).
bool quiet_sound_library();

}  // namespace recomp
