// The game's music: the audio tracks of its compact disc, played through the
// MCI compact-disc device on the data drive. A text of track numbers makes
// the play list; each track plays from its start to the next track's start
// with a completion notice to the main window, and the notice starts the
// next entry, wrapping at the list's end. The music volume is the volume
// control of the mixer's compact-disc line.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// 0 device closed, 2 device open, 1 playing.
inline constexpr uint32_t kMusicState = 0x4fe670u;
inline constexpr int32_t kMusicClosed = 0;
inline constexpr int32_t kMusicPlaying = 1;
inline constexpr int32_t kMusicOpen = 2;

inline constexpr uint32_t kCdOpenParams = 0x4fe674u;  // MCI_OPEN_PARMS, 20 bytes
inline constexpr uint32_t kCdDeviceId = 0x4fe678u;    // its device id word
inline constexpr uint32_t kCdTrackCount = 0x4fe688u;  // int32, at most 100
inline constexpr int32_t kMaxCdTracks = 100;
// Track numbers to play in turn; the first negative entry ends the list.
inline constexpr uint32_t kMusicTrackList = 0x4fe68cu;
inline constexpr int32_t kMusicTrackListSize = 101;
inline constexpr uint32_t kMusicTrackIndex = 0x4fe820u;  // the entry to play next
inline constexpr uint32_t kMusicErrorText = 0x4fe824u;   // 512 bytes
inline constexpr uint32_t kMusicErrorTextSize = 512;
inline constexpr uint32_t kMixerValue = 0x4fea24u;    // MIXERCONTROLDETAILS_UNSIGNED
inline constexpr uint32_t kMixerDetails = 0x4fea28u;  // MIXERCONTROLDETAILS, 24 bytes
inline constexpr uint32_t kMusicNoContinue = 0x4fea40u;
inline constexpr uint32_t kMixerHandle = 0x4fea44u;
inline constexpr uint32_t kMixerReady = 0x4fea48u;

// MCI commands and flags.
inline constexpr uint32_t kMciOpen = 0x803;
inline constexpr uint32_t kMciClose = 0x804;
inline constexpr uint32_t kMciPlay = 0x806;
inline constexpr uint32_t kMciStop = 0x808;
inline constexpr uint32_t kMciSet = 0x80D;
inline constexpr uint32_t kMciStatus = 0x814;
// MCI_WAIT, MCI_OPEN_SHAREABLE, MCI_OPEN_ELEMENT, MCI_OPEN_ALIAS, MCI_OPEN_TYPE.
inline constexpr uint32_t kMciOpenFlags = 0x2702;
inline constexpr uint32_t kMciPlayFlags = 13;  // MCI_NOTIFY, MCI_FROM, MCI_TO
inline constexpr uint32_t kMciSetTimeFormat = 0x400;
inline constexpr uint32_t kMciFormatMsf = 2;
inline constexpr uint32_t kMciFormatTmsf = 10;
inline constexpr uint32_t kMciStatusItem = 0x100;
inline constexpr uint32_t kMciStatusNumberOfTracks = 3;
inline constexpr uint32_t kMmMciNotify = 0x3B9;
inline constexpr uint32_t kMciNotifySuccessful = 1;

// Texts of the game's file.
inline constexpr uint32_t kCdDeviceTypeText = 0x4c2754u;
inline constexpr uint32_t kCdAliasFormat = 0x4c275cu;    // the tick count
inline constexpr uint32_t kCdElementFormat = 0x4c2764u;  // the data drive's letter
inline constexpr uint32_t kTrackDelimiters = 0x4c2768u;  // 10 bytes
inline constexpr uint32_t kTrackDelimitersSize = 10;
inline constexpr uint32_t kMusicFailedText = 0x4c271cu;
inline constexpr uint32_t kMusicSourceText = 0x4c2738u;

// ---- import slots ----

inline constexpr uint32_t kMciSendCommandASlot = 0x525860u;
inline constexpr uint32_t kMciGetErrorStringASlot = 0x525868u;
inline constexpr uint32_t kMixerGetNumDevsSlot = 0x525878u;
inline constexpr uint32_t kMixerOpenSlot = 0x525880u;
inline constexpr uint32_t kMixerGetLineInfoASlot = 0x525874u;
inline constexpr uint32_t kMixerGetLineControlsASlot = 0x525870u;
inline constexpr uint32_t kMixerGetControlDetailsASlot = 0x52586cu;
inline constexpr uint32_t kMixerSetControlDetailsSlot = 0x52587cu;
inline constexpr uint32_t kMixerCloseSlot = 0x525864u;
inline constexpr uint32_t kGetTickCountSlot = 0x525588u;
inline constexpr uint32_t kStrtokSlot = 0x525684u;
inline constexpr uint32_t kAtoiSlot = 0x5256c4u;
// wsprintfA: kWsprintfASlot (format_imports.h).

// ---- routines ----

// Start-up: clears the state and counts the disc's tracks; 1.
GUEST_ROUTINE(InitMusic, 0x42bbd0, Cdecl, int32_t());
// Opens the device once to read the number of tracks into CdTrackCount; 1.
GUEST_ROUTINE(CountCdTracks, 0x42bec0, Cdecl, int32_t());
// Opens the device for a change of music; 1, or 0.
GUEST_ROUTINE(OpenCdDevice, 0x42bd80, Cdecl, int32_t());
// Makes the play list from a writable text of track numbers; 1, or 0 for a
// number outside 1..CdTrackCount.
GUEST_ROUTINE(SelectMusicTrack, 0x42c040, Cdecl, int32_t(uint32_t text));
// Plays the list's next entry; 1, or 0 when it could not be played.
GUEST_ROUTINE(StartMusic, 0x42bc10, Cdecl, int32_t());
// Plays track `track` (low 8 bits) up to the next track's start; 1, or 0.
GUEST_ROUTINE(PlayCDTrack, 0x42bc50, Cdecl, int32_t(uint32_t track));
// Stops and closes the device; 1, or 0.
GUEST_ROUTINE(StopMusic, 0x42be50, Cdecl, int32_t());
GUEST_ROUTINE(StopMusicIfPlaying, 0x42bc00, Cdecl, void());
GUEST_ROUTINE(GetMusicState, 0x42bd70, Cdecl, int32_t());
// When not 0, the end of a track does not start the next entry.
GUEST_ROUTINE(SetMusicNoContinue, 0x42c120, Cdecl, int32_t(int32_t flag));
// Every screen handler passes its messages here: a track that ended
// successfully starts the next entry. 1.
GUEST_ROUTINE(OnMusicNotify, 0x42c130, Cdecl, int32_t(uint32_t message, uint32_t wparam, uint32_t lparam));
// Finds the compact-disc line's volume control (once); 1, or 0.
GUEST_ROUTINE(OpenVolumeMixer, 0x42c160, Cdecl, int32_t());
GUEST_ROUTINE(SetMixerVolume, 0x42c330, Cdecl, int32_t(uint32_t volume));

}  // namespace game::exe
