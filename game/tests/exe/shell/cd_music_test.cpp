// CD-audio music and the mixer volume against recording fakes of the MCI and
// mixer functions, with the real wsprintfA, strtok and atoi.
#include "exe/shell/cd_music.h"

#include <map>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/shell/files.h"
#include "exe/shell/window_state.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Planted as the main window. The play test expects it in the first word of the play record, the
// window that gets the end-of-track notice.
constexpr uint32_t kMusicWindow = 0x0000BEEFu;
constexpr uint32_t kMusicFakes = 0x0E000000u;  // fake function i at kMusicFakes + 0x10 i

// The constructor puts a fake behind each import slot the music and mixer code calls through. The
// fakes log into commands and mixer_calls. Tests steer the answers through the public-looking
// fields below (results, tracks_on_disc, mixer_lines and so on) before making a call, and often
// clear a log in between to look at one step alone.
class CdMusicTest : public ShellTest {
 protected:
  // The record's words are copied at the time of the call, because the guest memory they came from
  // may be reused before a test looks at them.
  struct Command {
    uint32_t device, command, flags;
    std::vector<uint32_t> record;  // the parameter record's words when sent
  };

  CdMusicTest() {
    plant32(kMainWindow, kMusicWindow);
    plant_cstr(kDataRootPath, "D:\\");
    plant_cstr(kCdElementFormat, "%c:");
    plant_cstr(kCdAliasFormat, "cd%u");
    plant_cstr(kCdDeviceTypeText, "cdaudio");
    // strtok stops reading its delimiters at the first zero byte, so a space and a comma separate
    // track numbers: "1 2,3" gives three of them.
    plant_bytes(kTrackDelimiters, {' ', ',', 0, 0, 0, 0, 0, 0, 0, 0});
    plant32(kStrtokSlot, plant_import("msvcrt.dll!strtok", recomp::crt_function("msvcrt.dll", "strtok")));
    plant32(kAtoiSlot, plant_import("msvcrt.dll!atoi", recomp::crt_function("msvcrt.dll", "atoi")));

    // Plants a fake's address in an import slot and registers the fake there. These functions
    // remove their own arguments, so pops must be 4 bytes for each argument, or the caller's stack
    // is off after the call. The Fake comes back by reference so that its behaviour can be chained
    // on.
    auto slot_fake = [this](int i, uint32_t slot, uint32_t pops) -> recomp::testkit::Fake& {
      plant32(slot, kMusicFakes + 0x10 * i);
      return fake(kMusicFakes + 0x10 * i).pops(pops);
    };
    slot_fake(0, kGetTickCountSlot, 0).returns(1234);
    slot_fake(1, kMciSendCommandASlot, 16).does([this](GuestContext& c) {
      // The return address is at esp, so the four arguments start at esp + 4: device, command,
      // flags and parameter record.
      Command sent{c.read32(c.esp + 4), c.read32(c.esp + 8), c.read32(c.esp + 12), {}};
      const uint32_t record = c.read32(c.esp + 16);
      // Five words reach as far as the alias of the open record. For a command with a shorter
      // record, the last words are just what follows it in memory and mean nothing.
      for (uint32_t i = 0; record != 0 && i < 5; ++i) sent.record.push_back(c.read32(record + 4 * i));
      if (sent.command == kMciOpen) {
        element = guest_text(c.read32(record + 12));
        alias = guest_text(c.read32(record + 16));
        type = guest_text(c.read32(record + 8));
        // A failed open leaves the id field alone. The high word is set on purpose, so that tests
        // can tell whether a later command was sent to the whole id or to its low word.
        if (results[kMciOpen] == 0) c.write32(record + 4, 0xABCD0001u);  // the device id in the low word
      }
      // The answer is written whatever result is set for the command, so a status that fails
      // without an answer needs both status_answers and results changed.
      if (sent.command == kMciStatus && status_answers) c.write32(record + 4, tracks_on_disc);
      commands.push_back(sent);
      // Looking up a command with no entry adds one with 0, which is success.
      c.eax = results[sent.command];
    });
    error_texts = &slot_fake(2, kMciGetErrorStringASlot, 12).returns(1);

    slot_fake(3, kMixerGetNumDevsSlot, 0).does([this](GuestContext& c) { c.eax = mixer_devices; });
    slot_fake(4, kMixerOpenSlot, 20).does([this](GuestContext& c) {
      const uint32_t device = c.read32(c.esp + 8);
      mixer_calls.push_back("open " + std::to_string(device));
      // The handle is 0x100 plus the device number, so the other fakes get the device back by
      // subtraction. It is written even when the open fails, which happens for a device without an
      // entry in mixer_lines.
      c.write32(c.read32(c.esp + 4), 0x100 + device);
      c.eax = device < mixer_lines.size() ? 0 : 11;
    });
    slot_fake(5, kMixerGetLineInfoASlot, 12).does([this](GuestContext& c) {
      const uint32_t device = c.read32(c.esp + 4) - 0x100, line = c.read32(c.esp + 8);
      const uint32_t type = c.read32(line + 24);
      mixer_calls.push_back("line " + std::to_string(type));
      const bool has = (type == 0x1005 && (mixer_lines[device] & 1)) || (type == 0x1009 && (mixer_lines[device] & 2));
      // The line id is made from the line type, so the controls call shows which line was chosen:
      // 0x7000 + 0x1005 is 32773 and 0x7000 + 0x1009 is 32777.
      if (has) c.write32(line + 12, 0x7000 + type);
      EXPECT_EQ(c.read32(line), 168u);
      EXPECT_EQ(c.read32(c.esp + 12), 3u);
      c.eax = has ? 0 : 1024;
    });
    slot_fake(6, kMixerGetLineControlsASlot, 12).does([this](GuestContext& c) {
      const uint32_t controls = c.read32(c.esp + 8);
      mixer_calls.push_back("controls " + std::to_string(c.read32(controls + 4)));
      EXPECT_EQ(c.read32(controls), 24u);  // the record's own size
      EXPECT_EQ(c.read32(controls + 8), 0x50030001u);
      EXPECT_EQ(c.read32(controls + 12), 1u);
      EXPECT_EQ(c.read32(controls + 16), 148u);
      c.write32(c.read32(controls + 20) + 4, 42);  // the control's id
      c.eax = controls_fail ? 1025 : 0;
    });
    slot_fake(7, kMixerGetControlDetailsASlot, 12).does([this](GuestContext& c) {
      mixer_calls.push_back("details");
      c.write32(c.read32(c.read32(c.esp + 8) + 20), 0x8000);
      c.eax = 0;
    });
    slot_fake(8, kMixerSetControlDetailsSlot, 12).does([this](GuestContext& c) {
      // The new volume is three reads away: the stack argument points to the details record, whose
      // word at + 20 points to the value.
      mixer_calls.push_back("set " + std::to_string(c.read32(c.read32(c.read32(c.esp + 8) + 20))));
      c.eax = set_result;
    });
    slot_fake(9, kMixerCloseSlot, 4).does([this](GuestContext& c) {
      mixer_calls.push_back("close " + std::to_string(c.read32(c.esp + 4) - 0x100));
      c.eax = 0;
    });
  }

  // Gives the device each matching command was sent to, in sending order, so one comparison checks
  // both how often it was sent and to whom.
  std::vector<uint32_t> commands_of(uint32_t command) {
    std::vector<uint32_t> sent;
    for (const Command& c : commands)
      if (c.command == command) sent.push_back(c.device);
    return sent;
  }
  int32_t select(const std::string& text) { return call(SelectMusicTrack, plant_cstr(kBuffer, text)); }
  // Reads up to and including the first negative entry, the end mark, or the whole table if there
  // is none.
  std::vector<int32_t> list() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kMusicTrackListSize; ++i) {
      out.push_back(ctx.read_i32(kMusicTrackList + 4 * i));
      if (out.back() < 0) break;
    }
    return out;
  }
  // The tracks played so far, as (from, to).
  std::vector<std::pair<uint32_t, uint32_t>> plays() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Command& c : commands)
      if (c.command == kMciPlay) out.push_back({c.record[1], c.record[2]});
    return out;
  }

  std::vector<Command> commands;
  std::map<uint32_t, uint32_t> results;  // by command; 0 when not set
  std::string element, alias, type;
  uint32_t tracks_on_disc = 12;
  bool status_answers = true;
  recomp::testkit::Fake* error_texts = nullptr;

  uint32_t mixer_devices = 0;
  std::vector<int> mixer_lines;  // by device: bit 0 a compact-disc line, bit 1 an auxiliary line
  bool controls_fail = false;
  uint32_t set_result = 0;
  std::vector<std::string> mixer_calls;
};

TEST_F(CdMusicTest, StartUpCountsTheTracksOnce) {
  // Values other than 0 go in first, so that the zeros expected below prove that InitMusic resets
  // them.
  plant32(kMusicState, 2);
  plant32(kMusicNoContinue, 1);
  plant32(kMusicTrackIndex, 9);
  EXPECT_EQ(call(InitMusic), 1);
  EXPECT_EQ(ctx.read32(kMusicState), 0u);
  EXPECT_EQ(ctx.read32(kMusicNoContinue), 0u);
  EXPECT_EQ(ctx.read32(kMusicTrackIndex), 0u);
  EXPECT_EQ(ctx.read32(kCdTrackCount), 12u);

  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].command, kMciOpen);
  EXPECT_EQ(commands[0].device, 0u);
  EXPECT_EQ(commands[0].flags, 0x2702u);
  EXPECT_EQ(type, "cdaudio");
  // The drive letter is the first character of the data root path, and the alias takes its number
  // from the faked tick count, 1234.
  EXPECT_EQ(element, "D:");
  EXPECT_EQ(alias, "cd1234");
  // The rest go to the low word of the id the open gave.
  EXPECT_EQ(commands[1].command, kMciSet);
  EXPECT_EQ(commands[1].device, 1u);
  EXPECT_EQ(commands[1].flags, kMciSetTimeFormat);
  EXPECT_EQ(commands[1].record[1], kMciFormatMsf);
  EXPECT_EQ(commands[2].command, kMciStatus);
  EXPECT_EQ(commands[2].flags, kMciStatusItem);
  EXPECT_EQ(commands[2].record[2], kMciStatusNumberOfTracks);
  EXPECT_EQ(commands[3].command, kMciClose);
  EXPECT_EQ(commands[3].device, 1u);
  EXPECT_EQ(commands[3].flags, 0u);
  EXPECT_TRUE(commands[3].record.empty());  // no parameter record

  struct Case {
    uint32_t on_disc;
    bool answers;
    // The count is capped at 100 and compared without sign, so 0xFFFFFFFF gives 100. A status
    // without an answer gives 0, replacing the 100 of the case before, and the call still returns
    // 1.
    uint32_t count;
  } cases[] = {{150, true, 100}, {100, true, 100}, {99, true, 99}, {0xFFFFFFFF, true, 100}, {7, false, 0}};
  for (const Case& c : cases) {
    tracks_on_disc = c.on_disc;
    status_answers = c.answers;
    results[kMciStatus] = c.answers ? 0 : 277;
    EXPECT_EQ(call(CountCdTracks), 1);
    EXPECT_EQ(ctx.read32(kCdTrackCount), c.count) << c.on_disc;
  }
}

TEST_F(CdMusicTest, TheListPlaysInTurnAndWraps) {
  // The order matters: InitMusic counts the 12 tracks that selected numbers are checked against,
  // and a track plays only once the device is open.
  call(InitMusic);
  EXPECT_EQ(call(OpenCdDevice), 1);
  EXPECT_EQ(call(GetMusicState), kMusicOpen);
  EXPECT_EQ(ctx.read32(kCdDeviceId), 0xABCD0001u);

  ASSERT_EQ(select("3,5"), 1);
  EXPECT_EQ(list(), (std::vector<int32_t>{3, 5, -1}));
  EXPECT_EQ(ctx.read32(kMusicTrackIndex), 0u);

  EXPECT_EQ(call(StartMusic), 1);
  EXPECT_EQ(call(GetMusicState), kMusicPlaying);
  EXPECT_EQ(ctx.read32(kMusicTrackIndex), 1u);
  // The time format is set right before the play, since from and to are given as track numbers.
  // Both references point into the commands vector and may dangle once another command is
  // recorded.
  const Command& set = commands[commands.size() - 2];
  EXPECT_EQ(set.command, kMciSet);
  EXPECT_EQ(set.record[1], kMciFormatTmsf);
  const Command& played = commands.back();
  EXPECT_EQ(played.device, 0xABCD0001u);
  EXPECT_EQ(played.flags, 13u);  // notify, from, to
  EXPECT_EQ(played.record[0], kMusicWindow);

  // Each successful end starts the next entry; after the last the list starts over.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call(OnMusicNotify, kMmMciNotify, kMciNotifySuccessful, 0u), 1);
  // Each play runs to the start of the following track, so track 3 is (3, 4). After 5 the index
  // stands on the end mark, goes back to 0 and track 3 plays again, which leaves the index at 1.
  EXPECT_EQ(plays(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 4}, {5, 6}, {3, 4}}));
  EXPECT_EQ(ctx.read32(kMusicTrackIndex), 1u);

  // Notices that start nothing.
  struct Case {
    // In turn: two notices that don't report success, a success while continuing is switched off,
    // and two other messages. All of them still return 1.
    uint32_t message, wparam, no_continue;
  } cases[] = {{kMmMciNotify, 4, 0}, {kMmMciNotify, 2, 0}, {kMmMciNotify, 1, 1}, {0x3BA, 1, 0}, {0x200, 1, 0}};
  for (const Case& c : cases) {
    call(SetMusicNoContinue, static_cast<int32_t>(c.no_continue));
    EXPECT_EQ(call(OnMusicNotify, c.message, c.wparam, 0u), 1);
  }
  EXPECT_EQ(plays().size(), 3u);
  // Only the low words count.
  call(SetMusicNoContinue, 0);
  call(OnMusicNotify, 0xFFFF0000u | kMmMciNotify, 0x00050001u, 0u);
  EXPECT_EQ(plays().size(), 4u);
}

TEST_F(CdMusicTest, TrackTextsTheListTakes) {
  plant32(kCdTrackCount, 12);
  struct Case {
    const char* text;
    int32_t result;
    std::vector<int32_t> list;  // up to the end mark
  } cases[] = {
      {"", 1, {-1}}, {" , ", 1, {-1}}, {"12", 1, {12, -1}}, {"1 2,3", 1, {1, 2, 3, -1}}, {"0", 0, {}},
      {"13", 0, {}}, {"-4", 0, {}},    {"4 13", 0, {4}},  // what was written stays, without an end mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The fill makes untouched entries readable as 0x7F7F7F7F, which shows how far a refused text
    // was written.
    recomp::guest_fill(ctx, kMusicTrackList, 0x7F, 4 * kMusicTrackListSize);
    // The index goes back to 0 even when the text is refused.
    plant32(kMusicTrackIndex, 3);
    EXPECT_EQ(select(c.text), c.result);
    EXPECT_EQ(ctx.read32(kMusicTrackIndex), 0u);
    for (size_t i = 0; i < c.list.size(); ++i) EXPECT_EQ(ctx.read_i32(kMusicTrackList + 4 * i), c.list[i]) << i;
    if (c.result == 0) {
      EXPECT_EQ(ctx.read32(kMusicTrackList + 4 * c.list.size()), 0x7F7F7F7Fu);
    }
  }

  // More numbers than the list holds: the first 100 and the end mark.
  std::string many;
  for (int i = 0; i < 130; ++i) many += std::to_string(1 + i % 12) + " ";
  plant_cstr(kMusicErrorText, "kept");
  EXPECT_EQ(call(SelectMusicTrack, plant_cstr(kBuffer, many)), 1);
  // Entry i holds 1 + i % 12, so entry 99 is 4. The end mark takes entry 100, one past the last
  // number kept.
  EXPECT_EQ(ctx.read_i32(kMusicTrackList + 4 * 99), 1 + 99 % 12);
  EXPECT_EQ(ctx.read_i32(kMusicTrackList + 4 * 100), -1);
  // What lies behind the list is left alone.
  EXPECT_EQ(ctx.read32(kMusicTrackIndex), 0u);
  EXPECT_EQ(guest_text(kMusicErrorText), "kept");
}

TEST_F(CdMusicTest, AnEmptyListOrAnIndexPastTheTablePlaysSafely) {
  call(InitMusic);
  call(OpenCdDevice);
  ASSERT_EQ(select(""), 1);
  // With the end mark in the first entry, going back to the start finds no track either, so the
  // call must give up and return 1 without playing.
  EXPECT_EQ(call(StartMusic), 1);
  EXPECT_TRUE(plays().empty());

  // An index past the list's table ends the list like an end mark.
  ASSERT_EQ(select("7"), 1);
  plant32(kMusicTrackIndex, 5000);
  EXPECT_EQ(call(StartMusic), 1);
  EXPECT_EQ(plays(), (std::vector<std::pair<uint32_t, uint32_t>>{{7, 8}}));
  EXPECT_EQ(ctx.read32(kMusicTrackIndex), 1u);
}

TEST_F(CdMusicTest, PlayingRefusesBadTracksAndClosesAfterFailures) {
  call(InitMusic);
  struct Case {
    uint32_t track;
    // The first three are bad tracks on an open device; 0x100 counts as 0 because only the low 8
    // bits are used. The last two are a good track in states that don't allow playing. None of
    // them may send a command.
    int32_t state;
  } refused[] = {{0, kMusicOpen}, {101, kMusicOpen}, {0x100, kMusicOpen}, {5, kMusicClosed}, {5, 4}};
  for (const Case& c : refused) {
    plant32(kMusicState, static_cast<uint32_t>(c.state));
    const size_t before = commands.size();
    EXPECT_EQ(call(PlayCDTrack, c.track), 0) << c.track;
    EXPECT_EQ(commands.size(), before);
  }

  plant32(kMusicState, 3);
  // Track 100 is accepted though the disc has 12, so the limit here is the fixed 100 and not the
  // counted tracks.
  EXPECT_EQ(call(PlayCDTrack, 0x164u), 1);  // the low 8 bits: track 100
  EXPECT_EQ(plays().back(), (std::pair<uint32_t, uint32_t>{100, 101}));

  for (uint32_t failing : {kMciSet, kMciPlay}) {
    SCOPED_TRACE(failing);
    results.clear();
    results[failing] = 263;
    plant32(kMusicState, kMusicOpen);
    const size_t errors = error_texts->count();
    EXPECT_EQ(call(PlayCDTrack, 4u), 0);
    // Whichever of the two commands fails, the device is closed and the error text is fetched once
    // with the failing command's code, but the state still reads open.
    EXPECT_EQ(commands.back().command, kMciClose);
    EXPECT_EQ(error_texts->count(), errors + 1);
    EXPECT_EQ(error_texts->last().arg(1), 263u);
    EXPECT_EQ(error_texts->last().arg(2), kMusicErrorText);
    EXPECT_EQ(error_texts->last().arg(3), 512u);
    EXPECT_EQ(call(GetMusicState), kMusicOpen);  // kept
  }

  // A failed start leaves the index where it was.
  results.clear();
  results[kMciPlay] = 263;
  call(SelectMusicTrack, plant_cstr(kBuffer, "2"));
  EXPECT_EQ(call(StartMusic), 0);
  // The index moves on only after a successful play, so the next start tries the same entry again.
  EXPECT_EQ(ctx.read32(kMusicTrackIndex), 0u);
}

TEST_F(CdMusicTest, OpeningAndStopping) {
  results[kMciOpen] = 275;
  plant32(kMusicState, kMusicPlaying);
  EXPECT_EQ(call(OpenCdDevice), 0);
  EXPECT_EQ(call(GetMusicState), kMusicClosed);
  EXPECT_EQ(error_texts->last().arg(1), 275u);

  // Stopping with nothing open sends nothing.
  commands.clear();
  EXPECT_EQ(call(StopMusic), 0);
  call(StopMusicIfPlaying);
  EXPECT_TRUE(commands.empty());

  results.clear();
  call(OpenCdDevice);
  call(StopMusicIfPlaying);  // open but not playing
  // The single command is the open itself.
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(call(StopMusic), 1);
  EXPECT_EQ(commands_of(kMciStop), (std::vector<uint32_t>{0xABCD0001u}));
  EXPECT_EQ(commands_of(kMciClose), (std::vector<uint32_t>{0xABCD0001u}));
  EXPECT_EQ(call(GetMusicState), kMusicClosed);

  // A failing stop keeps the state, and the device is closed all the same.
  plant32(kMusicState, kMusicPlaying);
  results[kMciStop] = 5;
  commands.clear();
  EXPECT_EQ(call(StopMusic), 0);
  EXPECT_EQ(call(GetMusicState), kMusicPlaying);
  EXPECT_EQ(error_texts->last().arg(1), 5u);
  EXPECT_EQ(commands_of(kMciClose), (std::vector<uint32_t>{0xABCD0001u}));
  // So does a failing close after a good stop.
  results.clear();
  results[kMciClose] = 6;
  EXPECT_EQ(call(StopMusic), 0);
  EXPECT_EQ(call(GetMusicState), kMusicPlaying);
  EXPECT_EQ(error_texts->last().arg(1), 6u);
  results.clear();
  // This works only because the failed attempts left the state at playing; the stop and close are
  // sent again and now succeed.
  call(StopMusicIfPlaying);
  EXPECT_EQ(call(GetMusicState), kMusicClosed);
  EXPECT_EQ(call(SetMusicNoContinue, 7), 7);
}

TEST_F(CdMusicTest, TheMixerVolumeControlIsFoundOnceOnACompactDiscOrAuxiliaryLine) {
  EXPECT_EQ(call(SetMixerVolume, 100u), 0);  // not open
  EXPECT_EQ(call(OpenVolumeMixer), 0);       // no devices
  EXPECT_TRUE(mixer_calls.empty());

  mixer_devices = 3;
  mixer_lines = {0, 2, 1};  // device 0 has neither line, device 1 an auxiliary one
  EXPECT_EQ(call(OpenVolumeMixer), 1);
  // Device 0 has neither line and is closed before device 1 is tried. Device 1 has no compact-disc
  // line, so its auxiliary line is used. Device 2 is never opened, even though it has a
  // compact-disc line: the first device that works wins.
  EXPECT_EQ(mixer_calls, (std::vector<std::string>{"open 0", "line 4101", "line 4105", "close 0", "open 1", "line 4101",
                                                   "line 4105", "controls 32777", "details"}));
  EXPECT_EQ(ctx.read32(kMixerReady), 1u);
  EXPECT_EQ(ctx.read32(kMixerHandle), 0x101u);
  EXPECT_EQ(ctx.read32(kMixerValue), 0x8000u);
  // This record stays filled in after opening and holds the control's id, 42, and the address of
  // the value. Setting the volume later therefore takes a single mixer call.
  const std::vector<uint32_t> details = {24, 42, 1, 0, 4, kMixerValue};
  for (uint32_t i = 0; i < details.size(); ++i) EXPECT_EQ(ctx.read32(kMixerDetails + 4 * i), details[i]) << i;

  mixer_calls.clear();
  EXPECT_EQ(call(OpenVolumeMixer), 1);
  EXPECT_TRUE(mixer_calls.empty());

  EXPECT_EQ(call(SetMixerVolume, 0xC000u), 1);
  EXPECT_EQ(mixer_calls, (std::vector<std::string>{"set 49152"}));
  set_result = 1025;
  EXPECT_EQ(call(SetMixerVolume, 0x1000u), 0);
}

TEST_F(CdMusicTest, AMixerWithoutAVolumeControlIsClosedAgain) {
  mixer_devices = 2;
  mixer_lines = {1, 1};
  controls_fail = true;
  EXPECT_EQ(call(OpenVolumeMixer), 0);
  // Once the compact-disc line is found, a failing control lookup doesn't lead to the auxiliary
  // line; the device is closed and the next one tried. At the end the handle is 0, not that of the
  // last closed device.
  EXPECT_EQ(mixer_calls, (std::vector<std::string>{"open 0", "line 4101", "controls 32773", "close 0", "open 1",
                                                   "line 4101", "controls 32773", "close 1"}));
  EXPECT_EQ(ctx.read32(kMixerHandle), 0u);
  EXPECT_EQ(ctx.read32(kMixerReady), 0u);
}

}  // namespace
}  // namespace game::exe::test
