/*
 * Plays compact-disc music by sending MCI commands through the guest's import slots, and sets its
 * volume through the Windows mixer. The working state sits in fixed guest globals, so the order of
 * calls matters: the track count must be taken before a list is chosen, and the device opened
 * before a track can play. StartMusic then plays one list entry, and each successful completion
 * notice brings control back to it through OnMusicNotify. The mixer half stands apart from the
 * disc half, and SetMixerVolume does nothing until OpenVolumeMixer has succeeded.
 */
#include "exe/shell/cd_music.h"

#include "exe/common/guest_format.h"
#include "exe/shell/files.h"
#include "exe/shell/window_state.h"

namespace game::exe {

namespace {

using MciSendCommandFn = uint32_t(uint32_t device, uint32_t command, uint32_t flags, uint32_t params);
using MciGetErrorStringFn = uint32_t(uint32_t error, uint32_t text, uint32_t length);
using GetTickCountFn = uint32_t();
using StrtokFn = uint32_t(uint32_t text, uint32_t delimiters);
using AtoiFn = int32_t(uint32_t text);
using MixerGetNumDevsFn = uint32_t();
using MixerOpenFn = uint32_t(uint32_t handle_out, uint32_t device, uint32_t callback, uint32_t instance,
                             uint32_t flags);
using MixerCallFn = uint32_t(uint32_t handle, uint32_t record, uint32_t flags);
using MixerCloseFn = uint32_t(uint32_t handle);

// MCI records.
constexpr uint32_t kOpenParamsSize = 20;  // callback, device id, type, element, alias
// Byte offsets from the start of the record in guest memory; each field is four bytes wide, with
// the callback at 0.
constexpr uint32_t kOpenDeviceId = 4, kOpenType = 8, kOpenElement = 12, kOpenAlias = 16;
constexpr uint32_t kSetParamsSize = 12;  // callback, time format, audio
constexpr uint32_t kSetTimeFormat = 4;
constexpr uint32_t kStatusParamsSize = 16;  // callback, return, item, track
constexpr uint32_t kStatusReturn = 4, kStatusItem = 8;
constexpr uint32_t kPlayParamsSize = 12;  // callback, from, to
constexpr uint32_t kPlayFrom = 4, kPlayTo = 8;

// wsprintfA writes at most 1023 characters and the terminator.
constexpr uint32_t kFormatScratch = kFormatRoom;

// Mixer records and values.
constexpr uint32_t kMixerLineSize = 168;  // MIXERLINEA
constexpr uint32_t kLineId = 12, kLineComponentType = 24;
constexpr uint32_t kLineControlsSize = 24;  // MIXERLINECONTROLSA
constexpr uint32_t kControlsLineId = 4, kControlsType = 8, kControlsCount = 12, kControlsRecordSize = 16,
                   kControlsRecord = 20;
constexpr uint32_t kMixerControlSize = 148;  // MIXERCONTROLA
constexpr uint32_t kControlId = 4;
constexpr uint32_t kDetailsSize = 24;  // MIXERCONTROLDETAILS
constexpr uint32_t kDetailsControlId = 4, kDetailsChannels = 8, kDetailsItems = 12, kDetailsValueSize = 16,
                   kDetailsValues = 20;
constexpr uint32_t kComponentCompactDisc = 0x1005;
constexpr uint32_t kComponentAuxiliary = 0x1009;
constexpr uint32_t kLineInfoByComponentType = 3;
constexpr uint32_t kControlTypeVolume = 0x50030001u;
constexpr uint32_t kLineControlsOneByType = 2;
constexpr uint32_t kDetailsValue = 0;

// Returns the MCI error code, 0 for success. An open passes device 0 because the id is only known
// once the command has filled its record.
uint32_t mci(GuestContext& ctx, uint32_t device, uint32_t command, uint32_t flags, uint32_t params) {
  return call_guest<Stdcall, MciSendCommandFn>(ctx, ctx.read32(kMciSendCommandASlot), device, command, flags, params);
}

void keep_error_text(GuestContext& ctx, uint32_t error) {
  call_guest<Stdcall, MciGetErrorStringFn>(ctx, ctx.read32(kMciGetErrorStringASlot), error, kMusicErrorText,
                                           kMusicErrorTextSize);
}

// Fills the type, element and alias of an open record: the element names the
// data drive, the alias is made unique by the tick count taken on entry.
// `frame` holds the two texts for as long as the record is used.
void fill_open_record(GuestContext& ctx, GuestFrame& frame, uint32_t record, uint32_t tick) {
  const uint32_t element = frame.alloc(kFormatScratch);
  const uint32_t alias = frame.alloc(kFormatScratch);
  guest_wsprintf(ctx, element, kCdElementFormat, uint32_t{GetDataDriveLetter(ctx)});
  guest_wsprintf(ctx, alias, kCdAliasFormat, tick);
  ctx.write32(record + kOpenType, kCdDeviceTypeText);
  ctx.write32(record + kOpenElement, element);
  ctx.write32(record + kOpenAlias, alias);
}

uint32_t tick_count(GuestContext& ctx) {
  return call_guest<Stdcall, GetTickCountFn>(ctx, ctx.read32(kGetTickCountSlot));
}

// The line, control and detail calls share one signature, so the slot alone picks the function.
// The handle comes from the global, so a mixer must be open first; 0 means success.
uint32_t mixer_call(GuestContext& ctx, uint32_t slot, uint32_t record, uint32_t flags) {
  return call_guest<Stdcall, MixerCallFn>(ctx, ctx.read32(slot), ctx.read32(kMixerHandle), record, flags);
}

void close_mixer(GuestContext& ctx) {
  call_guest<Stdcall, MixerCloseFn>(ctx, ctx.read32(kMixerCloseSlot), ctx.read32(kMixerHandle));
  ctx.write32(kMixerHandle, 0);
}

}  // namespace

GUEST_BODY(InitMusic)(GuestContext& ctx) {
  ctx.write32(kMusicState, kMusicClosed);
  ctx.write32(kMusicNoContinue, 0);
  const int32_t counted = CountCdTracks(ctx);
  if (counted == 1) ctx.write32(kMusicTrackIndex, 0);
  return counted;
}

// The commands' results are not looked at: start-up goes on with or without
// music.
GUEST_BODY(CountCdTracks)(GuestContext& ctx) {
  const uint32_t tick = tick_count(ctx);
  GuestFrame frame(ctx);
  // These records are local to the call, so the short-lived device opened here does not overwrite
  // the id that PlayCDTrack and StopMusic read.
  const uint32_t open = frame.alloc(kOpenParamsSize);
  const uint32_t set = frame.alloc(kSetParamsSize);
  const uint32_t status = frame.alloc(kStatusParamsSize);
  guest_fill(ctx, open, 0, kOpenParamsSize);
  fill_open_record(ctx, frame, open, tick);
  mci(ctx, 0, kMciOpen, kMciOpenFlags, open);
  const uint32_t device = ctx.read32(open + kOpenDeviceId) & 0xFFFF;

  ctx.write32(set + kSetTimeFormat, kMciFormatMsf);
  mci(ctx, device, kMciSet, kMciSetTimeFormat, set);

  // The return field starts at 0, so a status query that fails counts no tracks.
  guest_fill(ctx, status, 0, kStatusParamsSize);
  ctx.write32(status + kStatusItem, kMciStatusNumberOfTracks);
  mci(ctx, device, kMciStatus, kMciStatusItem, status);
  const uint32_t tracks = ctx.read32(status + kStatusReturn);
  // The comparison is unsigned, so a value with its top bit set is capped too instead of passing
  // as negative: 12 is stored as 12, 130 as 100.
  ctx.write32(kCdTrackCount, tracks < static_cast<uint32_t>(kMaxCdTracks) ? tracks : kMaxCdTracks);

  // The device was opened only for the query; OpenCdDevice later opens the one that plays.
  mci(ctx, device, kMciClose, 0, 0);
  return 1;
}

GUEST_BODY(OpenCdDevice)(GuestContext& ctx) {
  const uint32_t tick = tick_count(ctx);
  GuestFrame frame(ctx);
  // The global record is used here because MCI writes the device id at offset 4, and 0x4fe674 + 4
  // is 0x4fe678, which is kCdDeviceId. The element and alias addresses left in it point into this
  // call's frame and must not be followed after the return.
  guest_fill(ctx, kCdOpenParams, 0, kOpenParamsSize);
  fill_open_record(ctx, frame, kCdOpenParams, tick);
  const uint32_t error = mci(ctx, 0, kMciOpen, kMciOpenFlags, kCdOpenParams);
  if (error != 0) {
    keep_error_text(ctx, error);
    ctx.write32(kMusicState, kMusicClosed);
    return 0;
  }
  ctx.write32(kMusicState, kMusicOpen);
  return 1;
}

// The list holds 100 numbers and the end mark: a longer text (a script's
// music command) is cut after its 100th number rather than written past the
// list.
GUEST_BODY(SelectMusicTrack)(GuestContext& ctx, uint32_t text) {
  GuestFrame frame(ctx);
  const uint32_t delimiters = frame.alloc(kTrackDelimitersSize);
  guest_copy(ctx, delimiters, kTrackDelimiters, kTrackDelimitersSize);
  ctx.write32(kMusicTrackIndex, 0);

  const uint32_t strtok = ctx.read32(kStrtokSlot);
  const int32_t tracks = ctx.read_i32(kCdTrackCount);
  int32_t count = 0;
  // strtok remembers its place: the first call gets the text, later ones get 0 to go on from
  // there. It writes terminators into the text, so the caller's copy is used up.
  for (uint32_t token = call_guest<Cdecl, StrtokFn>(ctx, strtok, text, delimiters); token != 0;
       token = call_guest<Cdecl, StrtokFn>(ctx, strtok, 0u, delimiters)) {
    // This test precedes the range check, so a bad number after the 100th does not refuse the
    // list.
    if (count == kMusicTrackListSize - 1) break;  // room left only for the end mark
    const int32_t track = call_guest<Cdecl, AtoiFn>(ctx, ctx.read32(kAtoiSlot), token);
    // atoi yields 0 for a token that is not a number, so words are refused as well. With 12 tracks
    // counted, 12 is taken and 13 is refused; with none counted, every number is.
    if (track <= 0 || track > tracks) return 0;
    ctx.write32(kMusicTrackList + 4 * static_cast<uint32_t>(count++), static_cast<uint32_t>(track));
  }
  // Reads back as -1, the negative entry StartMusic stops at. A text without tokens puts it in
  // entry 0, which makes an empty list.
  ctx.write32(kMusicTrackList + 4 * static_cast<uint32_t>(count), 0xFFFFFFFFu);
  return 1;
}

GUEST_BODY(StartMusic)(GuestContext& ctx) {
  // An index past the table ends the list like a negative entry: the index is
  // a plain global, and one read past the list's 101 entries would play
  // whatever the neighbouring globals hold.
  auto entry = [&](int32_t index) {
    return index >= 0 && index < kMusicTrackListSize ? ctx.read_i32(kMusicTrackList + 4 * static_cast<uint32_t>(index))
                                                     : -1;
  };
  // With the list 2, 5, -1 the first call plays 2 and stores index 1, the second plays 5 and
  // stores 2, and the third meets -1, goes back to index 0 and plays 2 again.
  int32_t index = ctx.read_i32(kMusicTrackIndex);
  int32_t track = entry(index);
  if (track < 0) {
    if (index == 0) return 1;  // an empty list plays nothing
    index = 0;
    ctx.write32(kMusicTrackIndex, 0);
    track = entry(0);
  }
  // The index moves on only after a successful start, so a failed entry is tried again by the next
  // call. If entry 0 is negative after the wrap, -1 is masked to 255, which PlayCDTrack refuses as
  // above 100.
  if (PlayCDTrack(ctx, static_cast<uint32_t>(track) & 0xFF) == 0) return 0;
  ctx.write32(kMusicTrackIndex, static_cast<uint32_t>(index + 1));
  return 1;
}

GUEST_BODY(PlayCDTrack)(GuestContext& ctx, uint32_t track) {
  const uint32_t t = track & 0xFF;
  if (t == 0 || t > static_cast<uint32_t>(kMaxCdTracks)) return 0;
  // The playing state must be accepted: nothing resets it when a track ends, so the next entry is
  // started while it still reads 1.
  const int32_t state = ctx.read_i32(kMusicState);
  // 3 is accepted too, though nothing sets it.
  if (state != kMusicPlaying && state != kMusicOpen && state != 3) return 0;

  const uint32_t device = ctx.read32(kCdDeviceId);
  GuestFrame frame(ctx);
  const uint32_t set = frame.alloc(kSetParamsSize);
  const uint32_t play = frame.alloc(kPlayParamsSize);
  // In this time format the low byte is the track and the higher bytes are minutes, seconds and
  // frames, so a bare track number means the start of that track. Track 5 is thus played from 5 to
  // 6. The format has to be set before the positions are sent.
  ctx.write32(set + kSetTimeFormat, kMciFormatTmsf);
  uint32_t error = mci(ctx, device, kMciSet, kMciSetTimeFormat, set);
  if (error != 0) {
    // The text is fetched for the first error; the result of the close that follows is ignored and
    // cannot replace it.
    keep_error_text(ctx, error);
    mci(ctx, device, kMciClose, 0, 0);
    debug_log(ctx, kMusicFailedText, 257, kMusicSourceText);
    return 0;
  }
  // The completion notice goes to this window. The play flags, 1 + 4 + 8, hold no wait flag, so
  // the command returns while the track is still playing.
  ctx.write32(play + 0, ctx.read32(kMainWindow));
  ctx.write32(play + kPlayFrom, t);
  ctx.write32(play + kPlayTo, (t + 1) & 0xFF);
  error = mci(ctx, device, kMciPlay, kMciPlayFlags, play);
  if (error != 0) {
    keep_error_text(ctx, error);
    mci(ctx, device, kMciClose, 0, 0);
    return 0;
  }
  ctx.write32(kMusicState, kMusicPlaying);
  return 1;
}

GUEST_BODY(StopMusic)(GuestContext& ctx) {
  // With nothing open no command is sent, so 0 here does not mean that a command failed.
  if (ctx.read_i32(kMusicState) == kMusicClosed) return 0;
  const uint32_t device = ctx.read32(kCdDeviceId);
  // The close is sent also after a failed stop, so that a drive that won't
  // stop is still let go; either failure keeps the state.
  bool failed = false;
  for (uint32_t command : {kMciStop, kMciClose}) {
    const uint32_t error = mci(ctx, device, command, 0, 0);
    if (error != 0) {
      // When both commands fail, the close's text replaces the stop's.
      keep_error_text(ctx, error);
      failed = true;
    }
  }
  if (failed) return 0;
  ctx.write32(kMusicState, kMusicClosed);
  return 1;
}

GUEST_BODY(StopMusicIfPlaying)(GuestContext& ctx) {
  // A device that is open but has not started a track is left open.
  if (ctx.read_i32(kMusicState) == kMusicPlaying) StopMusic(ctx);
}

GUEST_BODY(GetMusicState)(GuestContext& ctx) { return ctx.read_i32(kMusicState); }

GUEST_BODY(SetMusicNoContinue)(GuestContext& ctx, int32_t flag) {
  // The track now playing is not touched; the flag is read when its notice arrives.
  ctx.write32(kMusicNoContinue, static_cast<uint32_t>(flag));
  return flag;
}

GUEST_BODY(OnMusicNotify)(GuestContext& ctx, uint32_t message, uint32_t wparam, uint32_t lparam) {
  // MCI also sends this message when a play is aborted or superseded. Only the success code
  // continues the list, otherwise stopping the music on purpose would start the next entry.
  if ((message & 0xFFFF) == kMmMciNotify && ctx.read32(kMusicNoContinue) == 0 &&
      (wparam & 0xFFFF) == kMciNotifySuccessful)
    StartMusic(ctx);
  return 1;
}

GUEST_BODY(OpenVolumeMixer)(GuestContext& ctx) {
  // Success is remembered and the mixer handle stays open for SetMixerVolume. Failure is not, so a
  // later call searches again.
  if (ctx.read32(kMixerReady) != 0) return 1;
  const uint32_t devices = call_guest<Stdcall, MixerGetNumDevsFn>(ctx, ctx.read32(kMixerGetNumDevsSlot));
  if (devices == 0) return 0;

  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kMixerLineSize);
  const uint32_t controls = frame.alloc(kLineControlsSize);
  const uint32_t control = frame.alloc(kMixerControlSize);
  auto line_info = [&](uint32_t component_type) {
    // The record is rebuilt for each query, so nothing from a failed one carries over. The mixer
    // calls require the size in the first field.
    guest_fill(ctx, line, 0, kMixerLineSize);
    ctx.write32(line, kMixerLineSize);
    ctx.write32(line + kLineComponentType, component_type);
    return mixer_call(ctx, kMixerGetLineInfoASlot, line, kLineInfoByComponentType);
  };

  for (uint32_t device = 0; device < devices; ++device) {
    if (call_guest<Stdcall, MixerOpenFn>(ctx, ctx.read32(kMixerOpenSlot), kMixerHandle, device, 0u, 0u, 0u) != 0)
      continue;
    // The auxiliary line is asked for only when the compact-disc query fails, so `line` describes
    // whichever succeeded. The device is skipped only if both fail.
    if (line_info(kComponentCompactDisc) != 0 && line_info(kComponentAuxiliary) != 0) {
      close_mixer(ctx);
      continue;
    }
    guest_fill(ctx, controls, 0, kLineControlsSize);
    guest_fill(ctx, control, 0, kMixerControlSize);
    ctx.write32(controls, kLineControlsSize);
    ctx.write32(controls + kControlsLineId, ctx.read32(line + kLineId));
    ctx.write32(controls + kControlsType, kControlTypeVolume);
    // Asks for a single control of the volume type, which the call writes into `control`.
    ctx.write32(controls + kControlsCount, 1);
    ctx.write32(controls + kControlsRecordSize, kMixerControlSize);
    ctx.write32(controls + kControlsRecord, control);
    if (mixer_call(ctx, kMixerGetLineControlsASlot, controls, kLineControlsOneByType) != 0) {
      close_mixer(ctx);
      continue;
    }
    // These details are kept in globals because SetMixerVolume sends the same record again. It
    // points at kMixerValue, so a new volume needs only that one word changed. One channel makes
    // the value apply to the whole line.
    guest_fill(ctx, kMixerDetails, 0, kDetailsSize);
    ctx.write32(kMixerValue, 0);
    ctx.write32(kMixerDetails, kDetailsSize);
    ctx.write32(kMixerDetails + kDetailsControlId, ctx.read32(control + kControlId));
    ctx.write32(kMixerDetails + kDetailsChannels, 1);
    ctx.write32(kMixerDetails + kDetailsItems, 0);
    ctx.write32(kMixerDetails + kDetailsValueSize, 4);
    ctx.write32(kMixerDetails + kDetailsValues, kMixerValue);
    // Reading the current value tests the control before it is declared ready, and leaves the
    // present volume in kMixerValue.
    if (mixer_call(ctx, kMixerGetControlDetailsASlot, kMixerDetails, kDetailsValue) == 0) {
      ctx.write32(kMixerReady, 1);
      return 1;
    }
    // Closing here frees the shared handle global for the next device in the loop.
    close_mixer(ctx);
  }
  return 0;
}

GUEST_BODY(SetMixerVolume)(GuestContext& ctx, uint32_t volume) {
  if (ctx.read32(kMixerReady) == 0) return 0;
  // The value is passed on as given, without scaling or clamping, so the caller must supply it in
  // the control's own units.
  ctx.write32(kMixerValue, volume);
  return mixer_call(ctx, kMixerSetControlDetailsSlot, kMixerDetails, kDetailsValue) == 0 ? 1 : 0;
}

}  // namespace game::exe
