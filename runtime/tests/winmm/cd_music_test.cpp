// CD music: MCI commands on the test track files, the move from
// track to track, the end notification, the music in the mixed output, and
// the mixer API's one volume control.

#include <cmath>
#include <fstream>

#include "../dsound/audio_test.h"
#include "winmm/ogg_decoder.h"
#include "sys/host_files.h"

namespace {
using namespace recomp;
using namespace recomp::audio_test;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;

// Guest addresses: tests lay out a call's parameter block at kParams, while mixerOpen writes its
// handle to kMciOut, 0x100 bytes lower, so the two never overlap.
constexpr uint32_t kParams = kScratch + 0x100, kMciOut = kScratch;
constexpr uint32_t kMciOpen = 0x803, kMciPlay = 0x806, kMciStop = 0x808, kMciStatus = 0x814, kMciSet = 0x80D;
// The guest dword that picks the file name prefix: 1 means "music/Track", and the other values
// tried here, 0 and 2, mean the "arack" files.
constexpr uint32_t kTrackTest = 0x514274;
// The second field tells a finished play (1) from a failed one (8). The third is the device id,
// the same 1 that MCI_OPEN hands out.
const QueuedMessage kEndNotice{kMmMciNotify, 1, 1};
const QueuedMessage kFailureNotice{kMmMciNotify, 8, 1};

// Tests write files with make_track, start them with play and move time on with mix_after; the
// player advances, ends and posts its notice only as sound is mixed. drain then gives the messages
// queued since the last drain, so each check of it covers just the steps before it.
class CdMusicTest : public AudioTest {
 protected:
  CdMusicTest() { plant32(kTrackTest, 1); }  // the "music/Track" files unless a test says otherwise
  // The folder is written "Music" while the player's prefix says "music/", so on a case-sensitive
  // file system every test also relies on the folder being found whatever its case.
  std::filesystem::path track_file(const std::string& name) { return folder / "Music" / name; }
  void make_track(const std::string& name, int channels = 1, long rate = 44100, long frames = 4410) {
    copy_sine_track(track_file(name), channels, rate, frames);
  }
  // Hands over kParams whatever the message, so a command that reads or fills the block needs it
  // planted first; otherwise it sees what the previous call left there.
  uint32_t mci(uint32_t message, uint32_t flags = 0) {
    return stdcall(audio_dll_resolve("mciSendCommandA"), "mciSendCommandA", kMciDeviceId, message, flags, kParams);
  }
  // Flags 0x0C say that both the from and the to field are valid. The command returns 0 even for a
  // track that can't be played: failure arrives only as a queued message.
  void play(uint32_t from, uint32_t to) {
    plant_dwords(kParams, {0, from, to});
    EXPECT_EQ(mci(kMciPlay, 0x0C), 0u);
  }
  // Null once nothing plays. Ask again after each mix or command, since either can end the player
  // and leave an earlier pointer dangling.
  const MusicPlayer* player() { return cd_music_state(host()).player.get(); }
  uint32_t playing_track() { return player() ? player()->track : 0; }
  // Mixes a quarter second at a time until the music ends; gives the tracks
  // seen on the way.
  std::vector<uint32_t> play_out() {
    // The limit of 100 steps, 25 seconds, keeps music that never ends from hanging the test. The
    // track is noted before each mix, so one that began and ended within a single mix would be
    // missing: a result of 3, 4, 5 also shows that no mix skipped a whole track.
    std::vector<uint32_t> tracks;
    for (int i = 0; i < 100 && player(); ++i) {
      if (tracks.empty() || tracks.back() != playing_track()) tracks.push_back(playing_track());
      mix_after(kSecond / 4);
    }
    return tracks;
  }
  template <class... A>
  uint32_t mixer(std::string_view name, A... args) {
    return stdcall(audio_dll_resolve(name), name, args...);
  }
};

// Every sample of a track file as the player sees it.
std::vector<float> decode_all(const std::filesystem::path& path) {
  // A file that can't be opened as a stream gives an empty list, so callers assert a minimum size
  // before they compare anything.
  std::vector<float> samples;
  OggStreamPtr stream = ogg_open(sys::open_stdio_file(sys::path_text(path), "rb"));
  if (!stream) return samples;
  std::vector<int16_t> packet;
  // Each packet's samples are added whole, channels interleaved. Dividing by 32768 is exact in a
  // float (16384 becomes 0.5), which lets tests compare mixed output for equality instead of
  // within a tolerance.
  while (ogg_next_packet(*stream, packet))
    for (int16_t v : packet) samples.push_back(v / 32768.0f);
  return samples;
}

TEST_F(CdMusicTest, OpenGivesTheDeviceIdAndOtherCommandsKeepTheMusic) {
  // The second dword starts at 0, so the 1 read back can only have been written by the open
  // command.
  plant_dwords(kParams, {0, 0});
  EXPECT_EQ(mci(kMciOpen, 0x2000), 0u);
  EXPECT_EQ(ctx.read32(kParams + 4), 1u);
  make_track("track03.ogg");
  play(3, 4);
  EXPECT_EQ(mci(kMciSet, 0x400), 0u);
  EXPECT_EQ(mci(0x804 /* MCI_CLOSE */), 0u);
  EXPECT_EQ(playing_track(), 3u);
  EXPECT_EQ(mci(kMciStop), 0u);
  EXPECT_EQ(player(), nullptr);
  EXPECT_THAT(drain(), IsEmpty());  // stopping notifies nothing
}

TEST_F(CdMusicTest, TrackFilesAreFoundWithoutRegardToCase) {
  make_track("TRACK02.OGG");
  make_track("track123.ogg");
  play(2, 3);
  EXPECT_EQ(playing_track(), 2u);
  // This replaces track 2 while it is still playing; the empty queue below shows that the replaced
  // play reports nothing.
  play(123, 124);
  EXPECT_EQ(playing_track(), 123u);
  EXPECT_THAT(drain(), IsEmpty());
}

TEST_F(CdMusicTest, TheTestDwordChoosesThePrefix) {
  // The two files differ in channel count, so player()->channels tells which of them was opened.
  // The value 2 checks that only 1, not just any nonzero value, selects "track".
  make_track("track05.ogg", 1, 22050);
  make_track("arack05.ogg", 2, 44100);
  struct Case {
    uint32_t test;
    uint32_t channels;
  } cases[] = {{1, 1}, {0, 2}, {2, 2}};
  for (const Case& c : cases) {
    plant32(kTrackTest, c.test);
    play(5, 6);
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(player()->channels, c.channels) << c.test;
  }
  EXPECT_THAT(drain(), IsEmpty());
}

// A track that cannot be played reports a failure at once: the game starts
// its music again only on a successful end, so it does not ask for the
// missing track again and again.
TEST_F(CdMusicTest, ATrackThatCannotPlayReportsAFailureAtOnce) {
  make_track("track03.ogg");
  std::ofstream(track_file("track04.ogg")) << "OggS but not really a stream";
  std::ofstream(track_file("track05.ogg"));  // empty
  // Track 4 has a bad stream, 5 is empty and 9 has no file. Good music is started before each, so
  // a null player afterwards means that the failed play stopped it.
  for (uint32_t track : {4u, 5u, 9u}) {
    play(3, 4);
    ASSERT_NE(player(), nullptr);
    play(track, track + 1);
    EXPECT_EQ(player(), nullptr) << track;  // the old music is gone as well
    EXPECT_THAT(drain(), ElementsAre(kFailureNotice)) << track;
  }
  std::filesystem::remove_all(folder / "Music");
  play(3, 4);
  EXPECT_EQ(player(), nullptr);
  EXPECT_THAT(drain(), ElementsAre(kFailureNotice));
}

TEST_F(CdMusicTest, APlayGoesFromTrackToTrackThenNotifiesOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    // end_track is the first track not played. A play from 3 to 6 stops before 6, while 3 to 3 is
    // taken as ending at 4 so that one track is heard.
    uint32_t from, to, end_track;
    std::vector<uint32_t> played;
    bool cut = false;  // the first file loses its last quarter
  };
  const Case cases[] = {
      {"to the same track: that track only", {"track03.ogg", "track04.ogg"}, 3, 3, 4, {3}},
      {"from three to six: three tracks", {"track03.ogg", "track04.ogg", "track05.ogg", "track06.ogg"}, 3, 6, 6,
       {3, 4, 5}},
      {"a missing next track ends the play", {"track03.ogg", "track05.ogg"}, 3, 6, 6, {3}},
      {"a truncated track ends where it breaks", {"track08.ogg"}, 8, 9, 9, {8}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder / "Music");
    for (const std::string& name : c.files) {
      // The track to be cut is asked for at 20 seconds, so about 15 remain after the cut: plenty
      // to play before the break, yet within play_out's 25 seconds.
      make_track(name, 1, 44100, c.cut ? 20 * 44100 : 4410);
      if (c.cut) {
        const auto size = std::filesystem::file_size(track_file(name));
        std::filesystem::resize_file(track_file(name), size * 3 / 4);
      }
    }
    play(c.from, c.to);
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(player()->end_track, c.end_track);
    EXPECT_EQ(play_out(), c.played);
    EXPECT_THAT(drain(), ElementsAre(kEndNotice));
    // One more mix after the end: the notice must not be posted again.
    mix_after(kSecond / 4);
    EXPECT_THAT(drain(), IsEmpty());
  }
}

// The decoded samples are the tracks' sine (at half level, whatever the
// lossy coding changed), each channel of a frame in its place.
TEST_F(CdMusicTest, DecodedTracksHoldTheirSine) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    make_track("track02.ogg", channels, 44100, channels == 1 ? 4410 : 20000);
    const std::vector<float> samples = decode_all(track_file("track02.ogg"));
    const size_t frames = samples.size() / channels;
    ASSERT_GT(frames, 1000u);
    for (int c = 0; c < channels; ++c) {
      double peak = 0, squares = 0;
      // Only the middle half is measured, which keeps the edges of the lossy stream out of the
      // result. The sum covers frames / 2 values, and a sine of peak 0.5 has a root mean square of
      // about 0.354.
      for (size_t f = frames / 4; f < 3 * frames / 4; ++f) {
        const double v = samples[f * channels + c];
        peak = std::max(peak, std::fabs(v));
        squares += v * v;
      }
      EXPECT_NEAR(peak, 0.5, 0.05) << c;
      EXPECT_NEAR(std::sqrt(squares / (frames / 2)), 0.5 / std::sqrt(2.0), 0.03) << c;
    }
  }
}

TEST_F(CdMusicTest, MonoAtHalfRateFeedsBothSidesAtHalfSpeed) {
  make_track("track02.ogg", 1, 22050, 2000);
  const std::vector<float> source = decode_all(track_file("track02.ogg"));
  ASSERT_GT(source.size(), 200u);
  play(2, 3);
  ASSERT_NE(player(), nullptr);
  // The division rounds down and could lose the last frame. The extra 1000 makes up for that and
  // is too short to add another, so exactly 100 stereo frames come out.
  const std::vector<float> out = mix_after(100 * kSecond / kMixRate + 1000);  // 100 frames
  ASSERT_EQ(out.size(), 200u);
  float peak = 0;
  for (size_t k = 0; k < 100; ++k) {
    // Each source sample is held for two output frames with no blending: frames 4 and 5 both carry
    // source[2]. The 0.7 is the music's gain at full volume.
    const float expected = source[k / 2] * 0.7f;
    EXPECT_EQ(out[2 * k], expected) << k;
    EXPECT_EQ(out[2 * k + 1], expected) << k;
    peak = std::max(peak, std::fabs(source[k / 2]));
  }
  // The peak is taken before the 0.7 gain is applied, and music doesn't count towards the sound
  // effects' peak.
  EXPECT_THAT(sound_state(host()).music_peak, FloatNear(peak, 1e-6));
  EXPECT_EQ(sound_state(host()).sound_peak, 0.0f);
}

TEST_F(CdMusicTest, ATrackPlaysUpToItsEndThenEnds) {
  make_track("track02.ogg", 1, 44100, 4410);
  const std::vector<float> source = decode_all(track_file("track02.ogg"));
  ASSERT_GT(source.size(), 1000u);
  play(2, 3);
  // Ten frames more than the track holds, so that its end falls inside this one mix; the output
  // must still have its full length.
  const size_t frames = source.size() + 10;
  const std::vector<float> out = mix_after(frames * kSecond / kMixRate + 1000);
  ASSERT_EQ(out.size(), 2 * frames);
  // Every frame up to the one before the last comes out as it is.
  for (size_t k = 0; k + 1 < source.size(); ++k) ASSERT_EQ(out[2 * k], source[k] * 0.7f) << k << " of " << source.size();
  EXPECT_EQ(player(), nullptr);
  EXPECT_THAT(drain(), ElementsAre(kEndNotice));
}

TEST_F(CdMusicTest, MusicVolumeScalesTheMusic) {
  make_track("track02.ogg", 2, 44100, 20000);
  const std::vector<float> source = decode_all(track_file("track02.ogg"));
  ASSERT_GE(source.size(), 20u);
  // The control's range is 0 to 0xFFFF, full volume being the music's 0.7.
  struct Case {
    uint32_t volume;
    double gain;
  } cases[] = {{0x8000, 0.7 * 32768 / 65535}, {0xFFFF, 0.7}, {0x12345, 0.7}, {0, 0.0}};
  // Values above 0xFFFF count as full volume, so 0x12345 gives 0.7, while 0x8000 gives about 0.35.
  // The play inside the loop restarts the track, which lines out[0] up with source[0] each time.
  for (const Case& c : cases) {
    plant32(kParams + 0x40, c.volume);
    plant_dwords(kParams, {24, 1, 1, 0, 4, kParams + 0x40});
    EXPECT_EQ(mixer("mixerSetControlDetails", 19800u, kParams, 0u), 0u);
    play(2, 3);
    const std::vector<float> out = mix_after(10 * kSecond / kMixRate + 1000);
    ASSERT_EQ(out.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
      const double expected = source[i] * c.gain;
      // The tolerance grows with the sample; the small fixed part keeps it above zero where the
      // expected value is 0, as at volume 0.
      EXPECT_NEAR(out[i], expected, 1e-6 * std::fabs(expected) + 1e-9) << c.volume << " " << i;
    }
  }
}

TEST_F(CdMusicTest, NumberOfTracksIsTheHighestOnDisk) {
  struct Case {
    // Both prefixes count, whatever kTrackTest says, so arack15 gives 15; a wrong prefix or
    // extension doesn't. "+7" reads as 7, and neither a missing number nor 4294967296 changes that
    // result.
    std::vector<std::string> files;
    uint32_t tracks;
  } cases[] = {
      {{}, 0},
      {{"track02.ogg", "track11.ogg", "trackx.ogg"}, 11},
      {{"Track02.OGG", "arack15.ogg", "other40.ogg", "track40.wav"}, 15},
      {{"track+7.ogg", "track.ogg", "track4294967296.ogg"}, 7},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder / "Music");
    std::filesystem::create_directories(folder / "Music");
    // One byte is no playable stream: the count goes by file names alone.
    for (const std::string& f : c.files) std::ofstream(track_file(f)) << "x";
    plant_dwords(kParams, {0, 0xDEAD, 3});
    EXPECT_EQ(mci(kMciStatus, 0x100), 0u);
    EXPECT_EQ(ctx.read32(kParams + 4), c.tracks) << testing::PrintToString(c.files);
  }
  std::filesystem::remove_all(folder / "Music");
  // The last case left 7 in the result dword, so the 0 read below was newly written for the
  // missing folder.
  EXPECT_EQ(mci(kMciStatus, 0x100), 0u);
  EXPECT_EQ(ctx.read32(kParams + 4), 0u);
}

// Only A to Z fold: the characters just outside the range, @ and [, are
// no letters (folded, they would read as ` and {).
TEST_F(CdMusicTest, OnlyTheLettersAToZFoldToLowerCase) {
  // The music state is dropped before the prefixes change, so that nothing kept from the old ones
  // carries over.
  host().cd_music.reset();
  host().music_prefixes = {"music/Z@[k"};
  // The highest number found shows what was folded: 9 would mean that @ matched `, and 11 that [
  // matched {.
  for (const char* f : {"Z@[K05.OGG", "z@[k07.ogg", "z`[k09.ogg", "z@{k11.ogg"}) std::ofstream(track_file(f)) << "x";
  plant_dwords(kParams, {0, 0xDEAD, 3});
  EXPECT_EQ(mci(kMciStatus, 0x100), 0u);
  EXPECT_EQ(ctx.read32(kParams + 4), 7u) << "Z and z alike, no other character folded";
}

TEST_F(CdMusicTest, StatusItems) {
  // Item 4 is the mode, and 526 is MCI's value for playing, reported here although no music was
  // started. Without flag 0x100 the call still succeeds but leaves the result dword alone.
  struct Case {
    uint32_t flags, item, result;
  } cases[] = {{0x100, 4, 526}, {0x100, 1, 0}, {0, 4, 0xDEAD}};
  for (const Case& c : cases) {
    plant_dwords(kParams, {0, 0xDEAD, c.item});
    EXPECT_EQ(mci(kMciStatus, c.flags), 0u);
    EXPECT_EQ(ctx.read32(kParams + 4), c.result) << c.item;
  }
}

TEST_F(CdMusicTest, TraceLinesNameThePlayAndTheTrack) {
  trace = "1";
  make_track("track03.ogg");
  testkit::CapturedOutput output;
  // An end before the start is treated like an end at the start: the trace shows the 0 as given,
  // while end_track becomes 4.
  play(3, 0);
  ASSERT_NE(player(), nullptr);
  EXPECT_EQ(output.text(), "  CD play 3 to 0\n  CD track 3 from music/Track\n");
  EXPECT_EQ(player()->end_track, 4u);
}

TEST_F(CdMusicTest, MixerOpenAndLineInfo) {
  EXPECT_EQ(mixer("mixerGetNumDevs"), 1u);
  plant32(kMciOut, 0xAAAA);
  // The only device is number 0. Asking for device 1 fails with 11 and must leave the output dword
  // as planted.
  EXPECT_EQ(mixer("mixerOpen", kMciOut, 1u, 0u, 0u, 0u), 11u);
  EXPECT_EQ(ctx.read32(kMciOut), 0xAAAAu);
  EXPECT_EQ(mixer("mixerOpen", kMciOut, 0u, 0u, 0u, 0u), 0u);
  EXPECT_EQ(ctx.read32(kMciOut), 19800u);
  EXPECT_EQ(mixer("mixerClose", 19800u), 0u);

  struct Case {
    // The lookup is by component type, flag value 3, and the top bit makes no difference. Only
    // type 0x1005, the CD line, exists; another type or another kind of lookup gives 1024.
    uint32_t flags, component, result;
  } cases[] = {{3, 0x1005, 0}, {0x80000003, 0x1005, 0}, {3, 0x1004, 1024}, {1, 0x1005, 1024}};
  for (const Case& c : cases) {
    guest_fill(ctx, kParams, 0xEE, 168);
    plant32(kParams + 24, c.component);
    EXPECT_EQ(mixer("mixerGetLineInfoA", 19800u, kParams, c.flags), c.result);
    const bool ok = c.result == 0;
    // In order: line id, channels, connections and controls. A failed call must leave the 0xEE
    // filling, and even a successful one leaves the size field at offset 0 as it was.
    EXPECT_EQ(ctx.read32(kParams + 12), ok ? 0x10000u : 0xEEEEEEEEu);
    EXPECT_EQ(ctx.read32(kParams + 28), ok ? 2u : 0xEEEEEEEEu);
    EXPECT_EQ(ctx.read32(kParams + 32), ok ? 0u : 0xEEEEEEEEu);
    EXPECT_EQ(ctx.read32(kParams + 36), ok ? 1u : 0xEEEEEEEEu);
    EXPECT_EQ(ctx.read32(kParams + 0), 0xEEEEEEEEu);
  }
}

TEST_F(CdMusicTest, LineControlsDescribeTheVolumeControl) {
  constexpr uint32_t kControl = kParams + 0x100;
  struct Case {
    // Each failing case changes one thing from the first: a size one byte short gives 11, while a
    // different lookup, line or control type gives 1025.
    uint32_t flags, line, type, size, result;
  } cases[] = {
      {2, 0x10000, 0x50030001, 148, 0},    {2, 0x10000, 0x50030001, 147, 11},
      {1, 0x10000, 0x50030001, 148, 1025}, {2, 0x10001, 0x50030001, 148, 1025},
      {2, 0x10000, 0x50030002, 148, 1025},
  };
  for (const Case& c : cases) {
    // The filling runs 12 bytes past the 148 of the structure, so a write beyond its end shows.
    guest_fill(ctx, kControl, 0xEE, 160);
    plant_dwords(kParams, {24, c.line, c.type, 1, c.size, kControl});
    EXPECT_EQ(mixer("mixerGetLineControlsA", 19800u, kParams, c.flags), c.result);
    if (c.result != 0) {
      EXPECT_EQ(ctx.read32(kControl), 0xEEEEEEEEu);
      continue;
    }
    EXPECT_EQ(ctx.read32(kControl + 0), 148u);
    EXPECT_EQ(ctx.read32(kControl + 4), 1u);
    EXPECT_EQ(ctx.read32(kControl + 8), 0x50030001u);
    EXPECT_EQ(read_guest_cstr(ctx, kControl + 20), "CD Volume");
    EXPECT_EQ(read_guest_cstr(ctx, kControl + 36), "CD Audio Volume");
    // Offsets 35 and 99 are the last bytes of the 16-byte short name and the 64-byte long name;
    // being 0 instead of 0xEE, they show that the fields are filled to their ends.
    EXPECT_EQ(ctx.read8(kControl + 35), 0u);
    EXPECT_EQ(ctx.read8(kControl + 99), 0u);
    EXPECT_EQ(ctx.read32(kControl + 100), 0u);
    EXPECT_EQ(ctx.read32(kControl + 104), 0xFFFFu);
    EXPECT_EQ(ctx.read32(kControl + 124), 0xFFFFu);
    EXPECT_EQ(ctx.read32(kControl + 144), 0u);
    EXPECT_EQ(ctx.read8(kControl + 148), 0xEEu);  // nothing past the structure
  }
}

TEST_F(CdMusicTest, ControlDetailsReadAndSetTheMusicVolume) {
  constexpr uint32_t kValues = kParams + 0x40;
  EXPECT_EQ(cd_music_state(host()).volume, 0xFFFFu);
  struct Case {
    uint32_t value, stored;
  } cases[] = {{0x12345, 0xFFFF}, {0x8000, 0x8000}, {0, 0}};
  for (const Case& c : cases) {
    plant32(kValues, c.value);
    plant_dwords(kParams, {24, 1, 1, 0, 4, kValues});
    testkit::CapturedOutput output;
    EXPECT_EQ(mixer("mixerSetControlDetails", 19800u, kParams, 0u), 0u);
    // The line gives the volume as stored, not as asked for: 0x12345 prints 65535. It appears
    // without tracing being turned on.
    EXPECT_EQ(output.text(), "  music volume " + std::to_string(c.stored) + "\n");
    EXPECT_EQ(cd_music_state(host()).volume, c.stored);
  }
  cd_music_state(host()).volume = 0x1234;
  // A channel count of 0 gives one value, and 2 gives the same volume twice. The untouched 7s show
  // that nothing is written past the values asked for.
  for (uint32_t channels : {0u, 2u}) {
    plant_dwords(kValues, {7, 7, 7});
    plant_dwords(kParams, {24, 1, channels, 0, 4, kValues});
    EXPECT_EQ(mixer("mixerGetControlDetailsA", 19800u, kParams, 0u), 0u);
    EXPECT_EQ(ctx.read32(kValues), 0x1234u);
    EXPECT_EQ(ctx.read32(kValues + 4), channels == 2 ? 0x1234u : 7u);
    EXPECT_EQ(ctx.read32(kValues + 8), 7u);
  }
  // Control 2 doesn't exist. Both calls must fail without effect: the get leaves the 5 in place,
  // and the set doesn't store it as the volume.
  plant_dwords(kParams, {24, 2, 1, 0, 4, kValues});
  plant32(kValues, 5);
  EXPECT_EQ(mixer("mixerGetControlDetailsA", 19800u, kParams, 0u), 1025u);
  EXPECT_EQ(mixer("mixerSetControlDetails", 19800u, kParams, 0u), 1025u);
  EXPECT_EQ(ctx.read32(kValues), 5u);
  EXPECT_EQ(cd_music_state(host()).volume, 0x1234u);
}

}  // namespace
