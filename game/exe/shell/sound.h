// Sound effects: every effect is a RIFF/WAVE file read whole into a memory
// block and copied once into a DirectSound buffer of its own. The buffers
// live in a table of 21 sound records that the other modules address by
// index. In SoundState 2 the layer is silent: everything that would touch
// DirectSound succeeds without doing anything.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// 0 not started, 1 ready, 2 silent.
inline constexpr uint32_t kSoundState = 0x505594u;
inline constexpr int32_t kSoundNotStarted = 0;
inline constexpr int32_t kSoundReady = 1;
inline constexpr int32_t kSoundSilent = 2;

inline constexpr uint32_t kSoundDevice = 0x504918u;           // IDirectSound, 0 while closed
inline constexpr uint32_t kSoundErrorTextBuffer = 0x504818u;  // 256 bytes
inline constexpr uint32_t kSoundErrorTextSize = 256;
// Volume percentages by volume index 0..119, which mission scripts set.
inline constexpr uint32_t kSoundVolumeTable = 0x504638u;
inline constexpr int32_t kSoundVolumeCount = 120;

// The SoundSlot table: 21 records of 152 bytes.
inline constexpr uint32_t kSoundSlotTable = 0x50491cu;
inline constexpr int32_t kSoundSlotCount = 21;      // records 0..20
inline constexpr int32_t kPlayableSoundSlots = 20;  // play and clear take 0..19
inline constexpr uint32_t kSoundSlotSize = 152;
// SoundSlot fields by offset.
inline constexpr uint32_t kSlotInUse = 0;  // int32
inline constexpr uint32_t kSlotPath = 4;   // 100 chars
inline constexpr uint32_t kSlotPathSize = 100;
inline constexpr uint32_t kSlotBuffer = 104;  // IDirectSoundBuffer
inline constexpr uint32_t kSlotDesc = 108;    // DSBUFFERDESC, 20 bytes
inline constexpr uint32_t kSlotDescFlags = 112;
inline constexpr uint32_t kSlotDescBytes = 116;   // the data chunk's length
inline constexpr uint32_t kSlotDescFormat = 124;  // WAVEFORMATEX inside the block
inline constexpr uint32_t kSlotBlock = 128;       // int32: memory block of the file
inline constexpr uint32_t kSlotSamples = 132;     // the data chunk's bytes inside the block
inline constexpr uint32_t kSlotCategory = 136;
inline constexpr uint32_t kSlotVolume = 140;  // hundredths of a decibel
inline constexpr uint32_t kSlotPan = 144;
inline constexpr uint32_t kSlotFrequency = 148;

constexpr uint32_t sound_slot(int32_t slot) { return kSoundSlotTable + kSoundSlotSize * static_cast<uint32_t>(slot); }

inline constexpr uint32_t kSoundBufferDescSize = 20;
// DSBCAPS_STATIC, CTRLFREQUENCY, CTRLPAN and CTRLVOLUME.
inline constexpr uint32_t kSoundBufferFlags = 0xE2;

// SetSoundSlotControl's kinds.
inline constexpr int32_t kSoundControlVolume = 0;
inline constexpr int32_t kSoundControlPan = 1;
inline constexpr int32_t kSoundControlFrequency = 2;

inline constexpr int32_t kSilentVolume = -10000;

// DirectSound results.
inline constexpr uint32_t kDsOk = 0;
inline constexpr uint32_t kDsErrAllocated = 0x8878000Au;
inline constexpr uint32_t kDsErrInvalidParam = 0x80070057u;
inline constexpr uint32_t kDsErrOutOfMemory = 0x8007000Eu;
inline constexpr uint32_t kDsErrNoAggregation = 0x80040110u;
inline constexpr uint32_t kDsErrNoDriver = 0x88780078u;
inline constexpr uint32_t kDsErrBufferLost = 0x88780096u;

// Texts of the game's file.
inline constexpr uint32_t kSoundBlockName = 0x4c3c7cu;
inline constexpr uint32_t kSoundSourceText = 0x4c3c9cu;
// DSoundErrorText's texts, by result.
inline constexpr uint32_t kDsOkText = 0x4c3d04u;
inline constexpr uint32_t kDsErrAllocatedText = 0x4c3d0cu;
inline constexpr uint32_t kDsErrInvalidParamText = 0x4c3d1cu;
inline constexpr uint32_t kDsErrOutOfMemoryText = 0x4c3d30u;
inline constexpr uint32_t kDsErrNoAggregationText = 0x4c3d44u;
inline constexpr uint32_t kDsErrNoDriverText = 0x4c3cf4u;
inline constexpr uint32_t kDsUnknownErrorText = 0x4c363cu;

// ---- import slots ----

inline constexpr uint32_t kDirectSoundCreateSlot = 0x5254f8u;

// Virtual-table offsets of the interfaces' methods.
inline constexpr uint32_t kDirectSoundRelease = 2 * 4;
inline constexpr uint32_t kDirectSoundCreateSoundBuffer = 3 * 4;
inline constexpr uint32_t kDirectSoundSetCooperativeLevel = 6 * 4;
inline constexpr uint32_t kSoundBufferRelease = 2 * 4;
inline constexpr uint32_t kSoundBufferLock = 11 * 4;
inline constexpr uint32_t kSoundBufferPlay = 12 * 4;
inline constexpr uint32_t kSoundBufferSetVolume = 15 * 4;
inline constexpr uint32_t kSoundBufferSetPan = 16 * 4;
inline constexpr uint32_t kSoundBufferSetFrequency = 17 * 4;
inline constexpr uint32_t kSoundBufferUnlock = 19 * 4;
inline constexpr uint32_t kSoundBufferRestore = 20 * 4;

// ---- routines ----

// 1 when ready or silent (no device), 0 when the device refused to be set up.
GUEST_ROUTINE(InitSound, 0x436a90, Cdecl, int32_t());
GUEST_ROUTINE(ShutdownSound, 0x436b30, Cdecl, int32_t());
// Loads the effect at `path` into the first free record, whose index goes to
// `slot_out` (-1 on failure). volume_index -1 uses `volume` as it is, 0..119
// scales it by that entry of the volume table. 1, or 0.
GUEST_ROUTINE(LoadSoundSlot, 0x436b60, Cdecl,
              int32_t(uint32_t slot_out, uint32_t path, int32_t category, int32_t volume, int32_t volume_index));
// Plays record 0..19 with IDirectSoundBuffer::Play's flags; 1, or 0.
GUEST_ROUTINE(PlaySoundSlot, 0x436ef0, Cdecl, int32_t(int32_t slot, uint32_t play_flags));
// Sets the volume, pan or frequency of record 0..20; 1, or 0.
GUEST_ROUTINE(SetSoundSlotControl, 0x436fd0, Cdecl, int32_t(int32_t kind, int32_t slot, int32_t value));
// The record's category, 0 for a free or unknown record.
GUEST_ROUTINE(GetSoundSlotCategory, 0x4370a0, Cdecl, int32_t(int32_t slot));
GUEST_ROUTINE(FreeSoundSlot, 0x4370d0, Cdecl, int32_t(int32_t slot));
// Marks records 0..19 free without releasing anything.
GUEST_ROUTINE(ClearSoundSlots, 0x437160, Cdecl, void());
// Copies the game's text for a DirectSound result into `text`; 1 for a
// known result.
GUEST_ROUTINE(DSoundErrorText, 0x437180, Cdecl, int32_t(uint32_t text, uint32_t result));
// Finds the format and the samples of a RIFF/WAVE file in memory; each
// output may be 0. 1, or 0.
GUEST_ROUTINE(ParseWaveFile, 0x437260, Cdecl,
              int32_t(uint32_t file, uint32_t format_out, uint32_t samples_out, uint32_t bytes_out));
// Copies `bytes` of samples into the buffer; 1, or 0.
GUEST_ROUTINE(FillSoundBuffer, 0x437350, Cdecl, int32_t(uint32_t buffer, uint32_t samples, uint32_t bytes));
// base_volume scaled by the volume table's entry, in hundredths of a decibel;
// -1 for an index outside 0..119.
GUEST_ROUTINE(ComputeSoundVolume, 0x437480, Cdecl, int32_t(int32_t volume_index, int32_t base_volume));
GUEST_ROUTINE(SetSoundVolumePercent, 0x437500, Cdecl, int32_t(int32_t volume_index, int32_t percent));
GUEST_ROUTINE(GetSoundState, 0x437540, Cdecl, int32_t());
GUEST_ROUTINE(SetSoundState, 0x437550, Cdecl, int32_t(int32_t state));

}  // namespace game::exe
