#include "exe/shell/sound.h"

#include "exe/shell/files.h"
#include "exe/common/guest_text.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe {

namespace {

using DirectSoundCreateFn = uint32_t(uint32_t guid, uint32_t device_out, uint32_t outer);
using SetCooperativeLevelFn = uint32_t(uint32_t self, uint32_t window, uint32_t level);
using ReleaseFn = uint32_t(uint32_t self);
using CreateSoundBufferFn = uint32_t(uint32_t self, uint32_t desc, uint32_t buffer_out, uint32_t outer);
using LockFn = uint32_t(uint32_t self, uint32_t offset, uint32_t bytes, uint32_t first, uint32_t first_bytes,
                        uint32_t second, uint32_t second_bytes, uint32_t flags);
using UnlockFn = uint32_t(uint32_t self, uint32_t first, uint32_t first_bytes, uint32_t second, uint32_t second_bytes);
using PlayFn = uint32_t(uint32_t self, uint32_t reserved, uint32_t priority, uint32_t flags);
using SetValueFn = uint32_t(uint32_t self, int32_t value);
using RestoreFn = uint32_t(uint32_t self);

constexpr uint32_t kDsSclNormal = 1;

// RIFF tags, read little-endian.
constexpr uint32_t kRiffTag = 0x46464952u;  // "RIFF"
constexpr uint32_t kWaveTag = 0x45564157u;  // "WAVE"
constexpr uint32_t kFmtTag = 0x20746d66u;   // "fmt "
constexpr uint32_t kDataTag = 0x61746164u;  // "data"
constexpr uint32_t kRiffHeaderSize = 12;
// PCMWAVEFORMAT: the old 14-byte WAVEFORMAT lacks the bits per sample, which
// the sound buffer's maker reads from behind it.
constexpr uint32_t kWaveFormatSize = 16;

int32_t state(GuestContext& ctx) { return ctx.read_i32(kSoundState); }

bool in_use(GuestContext& ctx, int32_t slot, int32_t count) {
  return slot >= 0 && slot < count && ctx.read32(sound_slot(slot) + kSlotInUse) != 0;
}

// Puts the result's text into SoundErrorTextBuffer and logs it.
void log_result(GuestContext& ctx, uint32_t result, const char* what) {
  DSoundErrorText(ctx, kSoundErrorTextBuffer, result);
  debug_log(ctx, kSoundSourceText, what, kSoundErrorTextBuffer);
}

uint32_t release(GuestContext& ctx, uint32_t object) {
  return call_virtual<ReleaseFn, Stdcall>(ctx, object, kSoundBufferRelease);
}

}  // namespace

GUEST_BODY(InitSound)(GuestContext& ctx) {
  ctx.write32(kSoundState, kSoundNotStarted);
  const uint32_t created =
      call_guest<Stdcall, DirectSoundCreateFn>(ctx, ctx.read32(kDirectSoundCreateSlot), 0u, kSoundDevice, 0u);
  if (created != kDsOk) {
    DSoundErrorText(ctx, kSoundErrorTextBuffer, created);
    ctx.write32(kSoundState, kSoundSilent);
    return 1;
  }
  const uint32_t device = ctx.read32(kSoundDevice);
  const uint32_t level = call_virtual<SetCooperativeLevelFn, Stdcall>(ctx, device, kDirectSoundSetCooperativeLevel,
                                                                      ctx.read32(kMainWindow), kDsSclNormal);
  if (level != kDsOk) {
    log_result(ctx, level, "cooperative level refused");
    call_virtual<ReleaseFn, Stdcall>(ctx, device, kDirectSoundRelease);
    ctx.write32(kSoundDevice, 0);
    return 0;
  }
  ctx.write32(kSoundState, kSoundReady);
  ClearSoundSlots(ctx);
  return 1;
}

GUEST_BODY(ShutdownSound)(GuestContext& ctx) {
  const uint32_t device = ctx.read32(kSoundDevice);
  if (device != 0) {
    call_virtual<ReleaseFn, Stdcall>(ctx, device, kDirectSoundRelease);
    ctx.write32(kSoundDevice, 0);
    ctx.write32(kSoundState, kSoundNotStarted);
  }
  return 1;
}

GUEST_BODY(LoadSoundSlot)(GuestContext& ctx, uint32_t slot_out, uint32_t path, int32_t category, int32_t volume,
                          int32_t volume_index) {
  if (state(ctx) == kSoundSilent) return 1;
  ctx.write32(slot_out, 0xFFFFFFFFu);
  int32_t slot = 0;
  while (slot < kSoundSlotCount && ctx.read32(sound_slot(slot) + kSlotInUse) != 0) ++slot;
  if (slot == kSoundSlotCount) {
    debug_log(ctx, kSoundSourceText, "no free sound record");
    return 0;
  }
  // Without a device (sound not started) there is nothing to make a buffer with.
  const uint32_t device = ctx.read32(kSoundDevice);
  if (device == 0) {
    debug_log(ctx, kSoundSourceText, "sound not started");
    return 0;
  }
  const uint32_t record = sound_slot(slot);

  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  const uint32_t size = frame.alloc(4);
  if (OpenFileRead(ctx, handle, path) == 0) {
    debug_log(ctx, kSoundSourceText, "sound file missing");
    return 0;
  }
  const uint32_t file = ctx.read32(handle);
  auto close_and_fail = [&](const char* what) {
    debug_log(ctx, kSoundSourceText, what);
    CloseFileHandle(ctx, file);
    return 0;
  };
  if (FileSize(ctx, file, size) == 0) return close_and_fail("sound file size");
  const uint32_t file_size = ctx.read32(size);
  // Shorter than a RIFF header it can't be a sound, and the header would be
  // read past the block.
  if (file_size < kRiffHeaderSize) return close_and_fail("not a sound file");
  if (AllocMemBlock(ctx, record + kSlotBlock, file_size, kSoundBlockName) == 0)
    return close_and_fail("no memory for sound");
  const int32_t block = ctx.read_i32(record + kSlotBlock);
  const uint32_t data = ctx.read32(memory_block_entry(block) + kBlockData);
  if (FileRead(ctx, file, data, file_size) == 0) {
    close_and_fail("sound file unreadable");
    FreeMemBlock(ctx, block);
    return 0;
  }
  CloseFileHandle(ctx, file);

  // From here a failure gives back the block and the buffer.
  auto fail = [&](const char* what) {
    debug_log(ctx, kSoundSourceText, what);
    const uint32_t buffer = ctx.read32(record + kSlotBuffer);
    if (buffer != 0) release(ctx, buffer);
    FreeMemBlock(ctx, block);
    ctx.write32(record + kSlotInUse, 0);
    ctx.write32(record + kSlotBuffer, 0);
    return 0;
  };

  // The chunks are walked up to the end the RIFF header gives; one that
  // claims more than the file holds is cut to the file, so that the chunks
  // found, and the samples copied from them, lie inside the block.
  if (uint64_t{ctx.read32(data + 4)} + 8 > file_size) ctx.write32(data + 4, file_size - 8);
  guest_fill(ctx, record + kSlotDesc, 0, kSoundBufferDescSize);
  ParseWaveFile(ctx, data, record + kSlotDescFormat, record + kSlotSamples, record + kSlotDescBytes);
  // A buffer is made only of a whole format: DirectSound refuses none, and
  // the emulation must not take a short one's bits per sample from behind it.
  if (ctx.read32(record + kSlotDescFormat) == 0) return fail("no sound format");

  ctx.write32(record + kSlotDesc, kSoundBufferDescSize);
  ctx.write32(record + kSlotDescFlags, kSoundBufferFlags);
  ctx.write32(record + kSlotBuffer, 0);
  const uint32_t created = call_virtual<CreateSoundBufferFn, Stdcall>(ctx, device, kDirectSoundCreateSoundBuffer,
                                                                      record + kSlotDesc, record + kSlotBuffer, 0u);
  if (created != kDsOk) {
    DSoundErrorText(ctx, kSoundErrorTextBuffer, created);
    ctx.write32(record + kSlotBuffer, 0);  // nothing was made
    return fail("sound buffer not created");
  }
  if (FillSoundBuffer(ctx, ctx.read32(record + kSlotBuffer), ctx.read32(record + kSlotSamples),
                      ctx.read32(record + kSlotDescBytes)) == 0)
    return fail("sound buffer not filled");

  // A path of 100 characters or more is kept cut to the field.
  copy_guest_text(ctx, record + kSlotPath, path, kSlotPathSize);
  ctx.write32(record + kSlotInUse, 1);
  ctx.write32(record + kSlotCategory, static_cast<uint32_t>(category));
  ctx.write32(record + kSlotVolume, static_cast<uint32_t>(volume));

  if (volume_index == -1) {
    if (SetSoundSlotControl(ctx, kSoundControlVolume, slot, volume) == 0)
      debug_log(ctx, kSoundSourceText, "sound volume not set");
  } else {
    if (volume_index < 0 || volume_index >= kSoundVolumeCount) return fail("no such sound volume");
    if (SetSoundSlotControl(ctx, kSoundControlVolume, slot, ComputeSoundVolume(ctx, volume_index, volume)) == 0)
      return fail("sound volume not set");
  }
  ctx.write32(slot_out, static_cast<uint32_t>(slot));
  return 1;
}

GUEST_BODY(PlaySoundSlot)(GuestContext& ctx, int32_t slot, uint32_t play_flags) {
  if (state(ctx) == kSoundSilent) return 1;
  if (!in_use(ctx, slot, kPlayableSoundSlots)) {
    debug_log(ctx, kSoundSourceText, "no such sound to play");
    return 0;
  }
  const uint32_t played = call_virtual<PlayFn, Stdcall>(ctx, ctx.read32(sound_slot(slot) + kSlotBuffer),
                                                        kSoundBufferPlay, 0u, 0u, play_flags);
  if (played != kDsOk) {
    log_result(ctx, played, "sound not played");
    return 0;
  }
  return 1;
}

GUEST_BODY(SetSoundSlotControl)(GuestContext& ctx, int32_t kind, int32_t slot, int32_t value) {
  if (state(ctx) == kSoundSilent) return 1;
  if (!in_use(ctx, slot, kSoundSlotCount)) return 0;
  const uint32_t record = sound_slot(slot);
  uint32_t field, method;
  switch (kind) {
    case kSoundControlVolume:
      field = kSlotVolume, method = kSoundBufferSetVolume;
      break;
    case kSoundControlPan:
      field = kSlotPan, method = kSoundBufferSetPan;
      break;
    case kSoundControlFrequency:
      field = kSlotFrequency, method = kSoundBufferSetFrequency;
      break;
    default:
      // Only the three controls exist: for any other kind there is no field
      // to keep and no method to call, so the call is refused.
      return 0;
  }
  ctx.write32(record + field, static_cast<uint32_t>(value));
  const uint32_t set = call_virtual<SetValueFn, Stdcall>(ctx, ctx.read32(record + kSlotBuffer), method, value);
  if (set != kDsOk) {
    log_result(ctx, set, "sound control not set");
    return 0;
  }
  return 1;
}

GUEST_BODY(GetSoundSlotCategory)(GuestContext& ctx, int32_t slot) {
  if (!in_use(ctx, slot, kSoundSlotCount)) return 0;
  return ctx.read_i32(sound_slot(slot) + kSlotCategory);
}

GUEST_BODY(FreeSoundSlot)(GuestContext& ctx, int32_t slot) {
  if (state(ctx) == kSoundSilent) return 1;
  if (!in_use(ctx, slot, kSoundSlotCount)) return 0;
  const uint32_t record = sound_slot(slot);
  if (FreeMemBlock(ctx, ctx.read_i32(record + kSlotBlock)) == 0) {
    debug_log(ctx, kSoundSourceText, "sound block not freed");
    return 0;
  }
  // The records are plain guest data that other code can mark in use; one
  // without a buffer has none to release, and releasing a null one would
  // call through a null table.
  const uint32_t buffer = ctx.read32(record + kSlotBuffer);
  if (buffer != 0) release(ctx, buffer);
  ctx.write32(record + kSlotInUse, 0);
  ctx.write32(record + kSlotBuffer, 0);
  return 1;
}

GUEST_BODY(ClearSoundSlots)(GuestContext& ctx) {
  for (int32_t slot = 0; slot < kPlayableSoundSlots; ++slot) ctx.write32(sound_slot(slot) + kSlotInUse, 0);
}

GUEST_BODY(DSoundErrorText)(GuestContext& ctx, uint32_t text, uint32_t result) {
  uint32_t source;
  int32_t known = 1;
  switch (result) {
    case kDsOk:
      source = kDsOkText;
      break;
    case kDsErrAllocated:
      source = kDsErrAllocatedText;
      break;
    case kDsErrInvalidParam:
      source = kDsErrInvalidParamText;
      break;
    case kDsErrOutOfMemory:
      source = kDsErrOutOfMemoryText;
      break;
    case kDsErrNoAggregation:
      source = kDsErrNoAggregationText;
      break;
    case kDsErrNoDriver:
      source = kDsErrNoDriverText;
      break;
    default:
      source = kDsUnknownErrorText;
      known = 0;
      break;
  }
  // The texts are short; the copy keeps to the size of the error-text buffer.
  copy_guest_text(ctx, text, source, kSoundErrorTextSize);
  return known;
}

GUEST_BODY(ParseWaveFile)(GuestContext& ctx, uint32_t file, uint32_t format_out, uint32_t samples_out,
                          uint32_t bytes_out) {
  if (format_out != 0) ctx.write32(format_out, 0);
  if (samples_out != 0) ctx.write32(samples_out, 0);
  if (bytes_out != 0) ctx.write32(bytes_out, 0);
  if (ctx.read32(file) != kRiffTag || ctx.read32(file + 8) != kWaveTag) return 0;

  auto found = [&](uint32_t out) { return out == 0 || ctx.read32(out) != 0; };
  // Offsets from the file's start, counted without wrapping. A chunk's tag
  // and length must lie before the end too: a header the end cuts through
  // would be read from past the file's data, which the load has cut the
  // RIFF length to.
  const uint64_t end = uint64_t{ctx.read32(file + 4)} + 8;
  uint64_t at = kRiffHeaderSize;
  while (at + 8 <= end) {
    const auto chunk = static_cast<uint32_t>(at);
    const uint32_t tag = ctx.read32(file + chunk);
    const uint32_t length = ctx.read32(file + chunk + 4);
    const uint64_t body = at + 8;
    if (tag == kFmtTag && format_out != 0 && ctx.read32(format_out) == 0) {
      // The format must be whole, with its bits per sample, and inside the file:
      // the buffer is made from its fields, which would otherwise be read from
      // the next chunk or past the sound's block.
      if (length < kWaveFormatSize || body + length > end) return 0;
      ctx.write32(format_out, file + static_cast<uint32_t>(body));
      if (found(samples_out) && found(bytes_out)) return 1;
    } else if (tag == kDataTag &&
               ((samples_out != 0 && ctx.read32(samples_out) == 0) || (bytes_out != 0 && ctx.read32(bytes_out) == 0))) {
      // Samples reaching past the end are cut to it.
      const uint64_t bytes = body + length > end ? end - body : length;
      if (samples_out != 0) ctx.write32(samples_out, file + static_cast<uint32_t>(body));
      if (bytes_out != 0) ctx.write32(bytes_out, static_cast<uint32_t>(bytes));
      if (found(format_out)) return 1;
    }
    at = body + length + (length & 1);
  }
  return 0;
}

GUEST_BODY(FillSoundBuffer)(GuestContext& ctx, uint32_t buffer, uint32_t samples, uint32_t bytes) {
  if (state(ctx) == kSoundSilent) return 1;
  if (buffer == 0 || samples == 0 || bytes == 0) return 0;
  GuestFrame frame(ctx);
  const uint32_t first = frame.alloc(4);
  const uint32_t first_bytes = frame.alloc(4);
  const uint32_t second = frame.alloc(4);
  const uint32_t second_bytes = frame.alloc(4);
  auto lock = [&] {
    return call_virtual<LockFn, Stdcall>(ctx, buffer, kSoundBufferLock, 0u, bytes, first, first_bytes, second,
                                         second_bytes, 0u);
  };
  uint32_t locked = lock();
  if (locked == kDsErrBufferLost) {
    call_virtual<RestoreFn, Stdcall>(ctx, buffer, kSoundBufferRestore);
    locked = lock();
  }
  if (locked != kDsOk) {
    log_result(ctx, locked, "sound buffer not locked");
    return 0;
  }
  // No more than `bytes` leave the samples, however the lock split them: a
  // lock answering longer parts would copy from past the sound's data.
  uint32_t head = ctx.read32(first_bytes);
  if (head > bytes) head = bytes;
  guest_copy(ctx, ctx.read32(first), samples, head);
  uint32_t tail = ctx.read32(second_bytes);
  if (tail != 0) {
    if (tail > bytes - head) tail = bytes - head;
    guest_copy(ctx, ctx.read32(second), samples + head, tail);
  }
  const uint32_t unlocked =
      call_virtual<UnlockFn, Stdcall>(ctx, buffer, kSoundBufferUnlock, ctx.read32(first), ctx.read32(first_bytes),
                                      ctx.read32(second), ctx.read32(second_bytes));
  if (unlocked != kDsOk) {
    log_result(ctx, unlocked, "sound buffer not unlocked");
    return 0;
  }
  return 1;
}

GUEST_BODY(ComputeSoundVolume)(GuestContext& ctx, int32_t volume_index, int32_t base_volume) {
  if (base_volume < -2000) return kSilentVolume;
  if (volume_index < 0 || volume_index >= kSoundVolumeCount) {
    debug_log(ctx, kSoundSourceText, "no such sound volume");
    return -1;
  }
  // 32-bit arithmetic as the game does it: the product wraps, the division
  // truncates toward zero.
  const uint32_t percent = ctx.read32(kSoundVolumeTable + 4 * static_cast<uint32_t>(volume_index));
  const int32_t scaled = static_cast<int32_t>(percent * 2000u) / 100;
  const auto volume = static_cast<int32_t>(static_cast<uint32_t>(base_volume) + static_cast<uint32_t>(scaled) - 2000u);
  return volume > 0 ? 0 : volume;
}

GUEST_BODY(SetSoundVolumePercent)(GuestContext& ctx, int32_t volume_index, int32_t percent) {
  if (volume_index < 0 || volume_index >= kSoundVolumeCount) {
    debug_log(ctx, kSoundSourceText, "no such sound volume");
    return 0;
  }
  ctx.write32(kSoundVolumeTable + 4 * static_cast<uint32_t>(volume_index), static_cast<uint32_t>(percent));
  return 1;
}

GUEST_BODY(GetSoundState)(GuestContext& ctx) { return ctx.read_i32(kSoundState); }

GUEST_BODY(SetSoundState)(GuestContext& ctx, int32_t new_state) {
  ctx.write32(kSoundState, static_cast<uint32_t>(new_state));
  return new_state;
}

}  // namespace game::exe
