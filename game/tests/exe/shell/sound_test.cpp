// Sound effects against a recording DirectSound: a device and buffer objects
// whose methods are fakes; effects loaded from real WAVE files of a
// temporary game folder.
#include "exe/shell/sound.h"

#include <string>
#include <vector>

#include "exe/shell/memory_blocks.h"
#include "exe/shell/window_state.h"
#include "shell/file_builders.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using recomp::testkit::Fake;

constexpr uint32_t kSoundWindow = 0x0000BEEFu;
constexpr uint32_t kSoundPath = kText;

// The fake DirectSound: functions, objects and their tables in a quiet corner.
constexpr uint32_t kCreate = 0x0E000000u;
constexpr uint32_t kDevice = 0x0E100000u;
constexpr uint32_t kDeviceTable = 0x0E100100u;
constexpr uint32_t kBufferTable = 0x0E100200u;
constexpr uint32_t kBuffers = 0x0E200000u;       // buffer i at kBuffers + 0x100 i
constexpr uint32_t kBufferMemory = 0x0E400000u;  // its samples at kBufferMemory + 0x10000 i
constexpr uint32_t kSoundMethods = 0x0E001000u;       // fake method i at kSoundMethods + 0x10 i

const std::string kSoundFormat = kMonoPcmFormat;

// Each test gets a fresh device whose answers are the result members below. A test changes one of
// them between calls to make the next call to that method fail. The fakes record their calls, so
// tests check both guest memory and the arguments passed.
class SoundTest : public ShellTest {
 protected:
  SoundTest() {
    // InitSound must hand this window to SetCooperativeLevel, where the first test looks for it as
    // argument 2.
    plant32(kMainWindow, kSoundWindow);
    plant32(kDirectSoundCreateSlot, kCreate);
    // At entry esp points at the return address, so argument n lies at esp + 4 n and the out
    // pointer is argument 2. The device is written even when create_result is an error, so the
    // caller has to go by the result.
    create = &fake(kCreate).pops(12).does([this](GuestContext& c) {
      c.write32(c.read32(c.esp + 8), kDevice);
      c.eax = create_result;
    });
    // The pops count includes the object pointer: 4 means a method without further arguments. The
    // result is read through its pointer at the time of the call, and only after the action has
    // run. Tests can therefore change an answer later, and the lock action can choose the answer
    // of its own call.
    auto method = [this](int index, uint32_t pops, uint32_t* result, std::function<void(GuestContext&)> action = {}) {
      return &fake(kSoundMethods + 0x10 * index).pops(pops).does([result, action](GuestContext& c) {
        if (action) action(c);
        c.eax = *result;
      });
    };
    device_release = method(0, 4, &ok);
    create_buffer = method(1, 16, &create_buffer_result, [this](GuestContext& c) {
      // Buffer numbers count up and are not reused after a release: the first object is kBuffers,
      // the second kBuffers + 0x100. A test that knows buffers_made before a load therefore knows
      // where the new samples will land.
      const uint32_t buffer = kBuffers + 0x100 * buffers_made++;
      c.write32(buffer, kBufferTable);
      c.write32(c.read32(c.esp + 12), buffer);
      // The description is copied during the call, so a test can still compare it after the record
      // or its block has been freed.
      descs.push_back(guest_bytes(c.read32(c.esp + 8), kSoundBufferDescSize));
    });
    cooperative = method(2, 12, &cooperative_result);
    // The position in this list is the method's index in the IDirectSound table: 2 is Release, 3
    // CreateSoundBuffer and 6 SetCooperativeLevel. The other entries stay 0.
    plant_object(kDevice, kDeviceTable, {0, 0, kSoundMethods + 0x00, kSoundMethods + 0x10, 0, 0, kSoundMethods + 0x20});

    buffer_release = method(3, 4, &ok);
    lock = method(4, 32, &lock_result, [this](GuestContext& c) {
      // The object's address gives its number and so its memory: kBuffers + 0x200 is buffer 2,
      // with samples at kBufferMemory + 0x20000.
      const uint32_t memory = kBufferMemory + 0x10000 * ((c.read32(c.esp + 4) - kBuffers) / 0x100);
      const uint32_t bytes = c.read32(c.esp + 12);
      // With split 4 and 10 bytes asked for, the first part has 4 bytes and the second 6. A split
      // of 0, or one at or beyond the length, gives a single part, with a null pointer and length
      // 0 for the second.
      const uint32_t first = split != 0 && split < bytes ? split : bytes;
      c.write32(c.read32(c.esp + 16), memory + 0x8000);  // the ring's end lies at + 0x8000 + split
      c.write32(c.read32(c.esp + 20), first);
      c.write32(c.read32(c.esp + 24), first < bytes ? memory : 0);
      c.write32(c.read32(c.esp + 28), bytes - first);
      // Queued answers are used up one per lock. The last one taken stays in lock_result, so after
      // {kDsErrBufferLost, 0} the first lock fails, the second succeeds and so do later ones.
      if (!lock_results.empty()) {
        lock_result = lock_results.front();
        lock_results.erase(lock_results.begin());
      }
    });
    play = method(5, 16, &play_result);
    set_volume = method(6, 8, &ok);
    set_pan = method(7, 8, &set_pan_result);
    set_frequency = method(8, 8, &ok);
    unlock = method(9, 20, &ok);
    restore = method(10, 4, &ok);
    // IDirectSoundBuffer has 21 methods, and the indices filled below are their places in its
    // table: 2 Release, 11 Lock, 12 Play, 15 to 17 the volume, pan and frequency setters, 19
    // Unlock and 20 Restore.
    std::vector<uint32_t> table(21, 0);
    table[2] = kSoundMethods + 0x30, table[11] = kSoundMethods + 0x40, table[12] = kSoundMethods + 0x50;
    table[15] = kSoundMethods + 0x60, table[16] = kSoundMethods + 0x70, table[17] = kSoundMethods + 0x80;
    table[19] = kSoundMethods + 0x90, table[20] = kSoundMethods + 0xA0;
    // One table serves all buffers, since an object holds just the table's address in its first
    // word. The fakes tell buffers apart by argument 1, the object itself.
    for (uint32_t i = 0; i < table.size(); ++i) plant32(kBufferTable + 4 * i, table[i]);

    plant_cstr(kSoundBlockName, "sound");
    plant_cstr(kDsOkText, "ok");
    plant_cstr(kDsErrNoDriverText, "no driver");
    plant_cstr(kDsErrInvalidParamText, "invalid parameter");
    plant_cstr(kDsUnknownErrorText, "unknown");
    // At 100 percent a volume keeps its base, so a test sees scaling only for the entries it
    // overwrites.
    for (int32_t i = 0; i < kSoundVolumeCount; ++i) plant32(kSoundVolumeTable + 4 * i, 100);
  }

  // A failed ASSERT returns from the function it stands in, which must therefore return void; it
  // does not end the calling test.
  void start() { ASSERT_EQ(call(InitSound), 1); }
  // Loads `file` as "fx.wav"; the result, with the slot in *slot.
  int32_t load(const std::string& file, int32_t* slot = nullptr, int32_t category = 2, int32_t volume = -300,
               int32_t volume_index = -1) {
    // The default volume_index of -1 means no scaling: the base volume reaches the buffer as
    // given. It is not looked up in the table, where -1 would be a bad index.
    write_file("fx.wav", file);
    plant_cstr(kSoundPath, "fx.wav");
    // The marker tells three outcomes apart: a slot number after a load, -1 after a failed one,
    // and the marker itself when the slot was not written, as in the silent state.
    plant32(kWord, 0x5A5A5A5Au);
    const int32_t result = call(LoadSoundSlot, kWord, kSoundPath, category, volume, volume_index);
    if (slot) *slot = ctx.read_i32(kWord);
    return result;
  }
  uint32_t record(int32_t slot, uint32_t offset) { return ctx.read32(sound_slot(slot) + offset); }
  // Reads the first part of a locked region, which the lock fake places at + 0x8000. The wrapped
  // part lies at the start of the buffer's memory and has to be read separately.
  std::string samples_of(int32_t buffer, uint32_t length) {
    return guest_bytes(kBufferMemory + 0x10000 * buffer + 0x8000, length);
  }
  void expect_free(int32_t slot) {
    EXPECT_EQ(record(slot, kSlotInUse), 0u);
    EXPECT_EQ(record(slot, kSlotBuffer), 0u);
  }

  uint32_t ok = 0;
  uint32_t create_result = 0, cooperative_result = 0, create_buffer_result = 0, lock_result = 0, play_result = 0,
           set_pan_result = 0;
  std::vector<uint32_t> lock_results;  // the answers of the next locks; then lock_result stays
  uint32_t split = 0;                  // where a lock wraps round the ring, 0 for never
  int buffers_made = 0;
  std::vector<std::string> descs;
  Fake *create, *device_release, *create_buffer, *cooperative, *buffer_release, *lock, *play, *set_volume, *set_pan,
      *set_frequency, *unlock, *restore;
};

TEST_F(SoundTest, StartingAndStoppingTheDevice) {
  // Marking all 21 records as used beforehand makes the clearing visible, and shows that it stops
  // after the 20 playable ones.
  for (int32_t i = 0; i < kSoundSlotCount; ++i) plant32(sound_slot(i) + kSlotInUse, 1);
  EXPECT_EQ(call(InitSound), 1);
  EXPECT_EQ(call(GetSoundState), kSoundReady);
  EXPECT_EQ(ctx.read32(kSoundDevice), kDevice);
  ASSERT_EQ(cooperative->count(), 1u);
  EXPECT_EQ(cooperative->last().arg(1), kDevice);
  EXPECT_EQ(cooperative->last().arg(2), kSoundWindow);
  EXPECT_EQ(cooperative->last().arg(3), 1u);  // DSSCL_NORMAL
  for (int32_t i = 0; i < kPlayableSoundSlots; ++i) EXPECT_EQ(record(i, kSlotInUse), 0u) << i;
  EXPECT_EQ(record(20, kSlotInUse), 1u);  // record 20 is not cleared

  EXPECT_EQ(call(ShutdownSound), 1);
  EXPECT_EQ(device_release->count(), 1u);
  EXPECT_EQ(ctx.read32(kSoundDevice), 0u);
  EXPECT_EQ(call(GetSoundState), kSoundNotStarted);
  // A second shutdown succeeds too, but finds no device and so must not release one again: the
  // count stays at 1.
  EXPECT_EQ(call(ShutdownSound), 1);
  EXPECT_EQ(device_release->count(), 1u);

  // No device: the game runs silent.
  create_result = kDsErrNoDriver;
  EXPECT_EQ(call(InitSound), 1);
  EXPECT_EQ(call(GetSoundState), kSoundSilent);
  EXPECT_EQ(guest_text(kSoundErrorTextBuffer), "no driver");

  // A refused cooperative level fails the start and leaves no device.
  create_result = 0;
  cooperative_result = kDsErrInvalidParam;
  EXPECT_EQ(call(InitSound), 0);
  EXPECT_EQ(call(GetSoundState), kSoundNotStarted);
  EXPECT_EQ(ctx.read32(kSoundDevice), 0u);
  // One release comes from the shutdown above, the other from the failed start, which had already
  // created the device when the cooperative level was refused.
  EXPECT_EQ(device_release->count(), 2u);
  EXPECT_EQ(guest_text(kSoundErrorTextBuffer), "invalid parameter");
}

TEST_F(SoundTest, AnEffectIsLoadedIntoABufferOfItsOwnAndPlayed) {
  start();
  const std::string samples = "\x10\x20\x30\x40\x50";
  int32_t slot;
  ASSERT_EQ(load(wave(chunk("fmt ", kSoundFormat) + chunk("data", samples)), &slot, 2, -300), 1);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(record(0, kSlotInUse), 1u);
  EXPECT_EQ(guest_text(sound_slot(0) + kSlotPath), "fx.wav");
  EXPECT_EQ(record(0, kSlotCategory), 2u);
  EXPECT_EQ(record(0, kSlotVolume), static_cast<uint32_t>(-300));
  EXPECT_EQ(record(0, kSlotBuffer), kBuffers);

  // The description: size, flags, the data's length and the format inside the block.
  ASSERT_EQ(descs.size(), 1u);
  // The length is 5, the size in the chunk's header, although an odd chunk takes up 6 bytes in the
  // file with its padding.
  EXPECT_EQ(descs[0].substr(0, 12), le32(20) + le32(0xE2) + le32(5));
  const uint32_t block = GetMemBlockPtr(ctx, record(0, kSlotBlock));
  // The RIFF header takes 12 bytes and the chunk header 8, so the format starts at 20. After its
  // 16 bytes and the data chunk's 8-byte header the samples start at 44.
  EXPECT_EQ(record(0, kSlotDescFormat), block + 20);
  EXPECT_EQ(record(0, kSlotSamples), block + 20 + 16 + 8);
  EXPECT_EQ(samples_of(0, 5), samples);
  EXPECT_EQ(unlock->count(), 1u);
  ASSERT_EQ(set_volume->count(), 1u);
  EXPECT_EQ(set_volume->last().arg(2), static_cast<uint32_t>(-300));
  EXPECT_TRUE(open_handles().empty());
  // The file's block stays allocated while the effect is loaded, because the record's format and
  // sample pointers point into it. FreeSoundSlot gives it back.
  EXPECT_EQ(blocks_in_use(), 1);

  EXPECT_EQ(call(PlaySoundSlot, 0, 1u), 1);
  ASSERT_EQ(play->count(), 1u);
  EXPECT_EQ(play->last().arg(1), kBuffers);
  // Arguments are counted from the object, so the flags of Play, its third parameter, are argument
  // 4.
  EXPECT_EQ(play->last().arg(4), 1u);  // DSBPLAY_LOOPING passed on
  play_result = kDsErrInvalidParam;
  EXPECT_EQ(call(PlaySoundSlot, 0, 0u), 0);

  EXPECT_EQ(call(FreeSoundSlot, 0), 1);
  expect_free(0);
  EXPECT_EQ(buffer_release->count(), 1u);
  EXPECT_EQ(blocks_in_use(), 0);
  // Freeing clears the in-use mark, so a second free and a play of the same slot are refused
  // instead of reaching the released buffer.
  EXPECT_EQ(call(FreeSoundSlot, 0), 0);
  EXPECT_EQ(call(PlaySoundSlot, 0, 0u), 0);
}

TEST_F(SoundTest, ChunkLayoutsAndFilesThatAreNoSound) {
  start();
  const std::string samples = "abcdefg";  // odd: padded
  // A result of 1 means that the file loads and `samples` is what the buffer must hold; 0 means
  // that the load is refused and leaves nothing behind.
  struct Case {
    const char* name;
    std::string file;
    int32_t result;
    std::string samples;  // what reaches the buffer
  } cases[] = {
      {"data before fmt", wave(chunk("data", samples) + chunk("fmt ", kSoundFormat)), 1, samples},
      {"a list chunk between", wave(chunk("fmt ", kSoundFormat) + chunk("LIST", "xyz") + chunk("data", samples)), 1,
       samples},
      {"odd chunks followed at the next even offset",
       wave(chunk("junk", "q") + chunk("fmt ", kSoundFormat) + chunk("data", samples)), 1, samples},
      {"samples claiming more than the file holds are cut to it",
       wave(chunk("fmt ", kSoundFormat) + "data" + le32(1000) + "xyz"), 1, "xyz"},
      {"and so are samples of a RIFF length past the file's end",
       wave(chunk("fmt ", kSoundFormat) + "data" + le32(1000) + "xyz", 0x7FFFFFF0u), 1, "xyz"},
      {"even when that length is one byte too long",
       wave(chunk("fmt ", kSoundFormat) + "data" + le32(1000) + "xyz", 39 + 1), 1, "xyz"},  // "WAVE" and 35 bytes
      {"not RIFF", "RIFX" + wave(chunk("fmt ", kSoundFormat) + chunk("data", samples)).substr(4), 0, ""},
      {"not WAVE", "RIFF" + le32(100) + "AVI " + chunk("fmt ", kSoundFormat) + chunk("data", samples), 0, ""},
      {"a format shorter than WAVEFORMAT", wave(chunk("fmt ", kSoundFormat.substr(0, 12)) + chunk("data", samples)), 0, ""},
      // The old 14-byte record has no bits per sample: the buffer's maker
      // would read them from behind the record, here past the file's end.
      {"a WAVEFORMAT without bits per sample ending the file",
       wave(chunk("data", samples) + chunk("fmt ", kSoundFormat.substr(0, 14))), 0, ""},
      {"a WAVEFORMAT without bits per sample before the data",
       wave(chunk("fmt ", kSoundFormat.substr(0, 14)) + chunk("data", samples)), 0, ""},
      {"no data", wave(chunk("fmt ", kSoundFormat)), 0, ""},
      {"a data header the end cuts through", wave(chunk("fmt ", kSoundFormat) + "data"), 0, ""},
      {"shorter than a RIFF header", "RIFF\x04", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the load, because the fake gives the next buffer this number. Freed slots are
    // used again, but buffer numbers are not, so the slot cannot stand in for it.
    const int made = buffers_made;
    int32_t slot;
    ASSERT_EQ(load(c.file, &slot), c.result);
    if (c.result == 1) {
      EXPECT_EQ(samples_of(made, static_cast<uint32_t>(c.samples.size())), c.samples);
      // The record holds the length after cutting: for the data chunks that claim 1000 bytes but
      // have \"xyz\" behind them it is 3.
      EXPECT_EQ(record(slot, kSlotDescBytes), c.samples.size());
      EXPECT_EQ(call(FreeSoundSlot, slot), 1);
    } else {
      EXPECT_EQ(slot, -1);
      // Record 0 is the one to look at, since each case before has freed its slot and a load takes
      // the first free record.
      expect_free(0);
    }
    EXPECT_EQ(blocks_in_use(), 0);
    EXPECT_TRUE(open_handles().empty());
  }
  // Every buffer made was released again.
  EXPECT_EQ(buffer_release->count(), static_cast<size_t>(buffers_made));
}

TEST_F(SoundTest, ParseWaveFileFillsOnlyTheOutputsWanted) {
  // With the data first, the samples start at 12 + 8 = 20. Their 4 bytes end at 24, and 8 more for
  // the next chunk header put the format at 32.
  const std::string file = wave(chunk("data", "abcd") + chunk("fmt ", kSoundFormat));
  plant_bytes(kBuffer, std::vector<uint8_t>(file.begin(), file.end()));
  const uint32_t format = kWord, samples = kWord + 4, bytes = kWord + 8;
  EXPECT_EQ(call(ParseWaveFile, kBuffer, format, samples, bytes), 1);
  EXPECT_EQ(ctx.read32(format), kBuffer + 12 + 12 + 8);
  EXPECT_EQ(ctx.read32(samples), kBuffer + 20);
  EXPECT_EQ(ctx.read32(bytes), 4u);

  // Only the samples wanted: the walk ends at the data chunk.
  plant32(format, 0x77);
  // A null output is skipped and not searched for. The format lies behind the data here, so its
  // word keeping 0x77 shows that it was left alone.
  EXPECT_EQ(call(ParseWaveFile, kBuffer, 0u, samples, 0u), 1);
  EXPECT_EQ(ctx.read32(samples), kBuffer + 20);
  EXPECT_EQ(ctx.read32(format), 0x77u);
  // Only the format.
  EXPECT_EQ(call(ParseWaveFile, kBuffer, format, 0u, 0u), 1);
  EXPECT_EQ(ctx.read32(format), kBuffer + 32);
  // Only the byte count, over a word that held something.
  plant32(bytes, 0x99);
  EXPECT_EQ(call(ParseWaveFile, kBuffer, 0u, 0u, bytes), 1);
  EXPECT_EQ(ctx.read32(bytes), 4u);

  // A data chunk's header that ends the file is still read: no samples.
  const std::string empty = wave(chunk("fmt ", kSoundFormat) + "data" + le32(0));
  // The file is 12 + 24 + 8 = 44 bytes long, so the sample pointer ends up just behind its last
  // byte. That counts as found, since the chunk is there even though it is empty.
  plant_bytes(kBuffer, std::vector<uint8_t>(empty.begin(), empty.end()));
  plant32(samples, 0x99);
  EXPECT_EQ(call(ParseWaveFile, kBuffer, format, samples, 0u), 1);
  EXPECT_EQ(ctx.read32(samples), kBuffer + static_cast<uint32_t>(empty.size()));

  // No RIFF file: nothing found, every output emptied.
  const std::string other = "RIFX" + file.substr(4);
  plant_bytes(kBuffer, std::vector<uint8_t>(other.begin(), other.end()));
  // Filled with a marker first, because the outputs must be set to 0 on failure too, and not
  // merely left as they were.
  for (uint32_t out : {format, samples, bytes}) plant32(out, 0x99);
  EXPECT_EQ(call(ParseWaveFile, kBuffer, format, samples, bytes), 0);
  for (uint32_t out : {format, samples, bytes}) EXPECT_EQ(ctx.read32(out), 0u) << out;
}

TEST_F(SoundTest, TwentyOneRecordsAndTheIndicesEachOperationTakes) {
  start();
  const std::string file = wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab"));
  for (int32_t i = 0; i < kSoundSlotCount; ++i) {
    int32_t slot;
    // The categories run from 7 to 27, a different one per record, so the 27 read from slot 20
    // below proves that it is that record's own.
    ASSERT_EQ(load(file, &slot, 7 + i), 1);
    ASSERT_EQ(slot, i);
  }
  const size_t plays = play->count();
  // Playing accepts one index fewer than the other operations: slot 20 can be loaded, controlled,
  // queried and freed, but a play is refused before the buffer is called.
  EXPECT_EQ(call(PlaySoundSlot, 20, 0u), 0);  // play takes 0..19
  EXPECT_EQ(play->count(), plays);
  EXPECT_EQ(call(PlaySoundSlot, 19, 0u), 1);
  EXPECT_EQ(call(SetSoundSlotControl, kSoundControlPan, 20, 250), 1);
  EXPECT_EQ(record(20, kSlotPan), 250u);
  EXPECT_EQ(call(GetSoundSlotCategory, 20), 27);

  int32_t slot;
  EXPECT_EQ(load(file, &slot), 0);  // a 22nd
  EXPECT_EQ(slot, -1);

  // These are the nearest indices outside 0..20 on either side.
  for (int32_t bad : {-1, 21}) {
    EXPECT_EQ(call(SetSoundSlotControl, 0, bad, 1), 0);
    EXPECT_EQ(call(GetSoundSlotCategory, bad), 0);
    EXPECT_EQ(call(FreeSoundSlot, bad), 0);
    EXPECT_EQ(call(PlaySoundSlot, bad, 0u), 0);
  }
  EXPECT_EQ(call(FreeSoundSlot, 20), 1);
  EXPECT_EQ(call(GetSoundSlotCategory, 20), 0);
  // 21 effects were loaded and one was freed. The refused 22nd load must not have kept a block, or
  // the count would be 21.
  EXPECT_EQ(blocks_in_use(), 20);
}

TEST_F(SoundTest, ControlsStoreTheirValueAndCallTheirMethod) {
  start();
  int32_t slot;
  ASSERT_EQ(load(wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab")), &slot), 1);
  struct Case {
    int32_t kind;
    uint32_t field;
    Fake* method;
  } cases[] = {{0, kSlotVolume, set_volume}, {1, kSlotPan, set_pan}, {2, kSlotFrequency, set_frequency}};
  for (const Case& c : cases) {
    // Loading has already set the volume once, so the test compares with the count before the call
    // and not with 0.
    const size_t before = c.method->count();
    EXPECT_EQ(call(SetSoundSlotControl, c.kind, slot, -1234), 1) << c.kind;
    EXPECT_EQ(record(slot, c.field), static_cast<uint32_t>(-1234));
    ASSERT_EQ(c.method->count(), before + 1);
    EXPECT_EQ(c.method->last().arg(2), static_cast<uint32_t>(-1234));
  }
  // A failing call still keeps the value.
  set_pan_result = kDsErrInvalidParam;
  // The value goes into the record whether or not the method succeeds; the return value alone
  // reports the failure.
  EXPECT_EQ(call(SetSoundSlotControl, kSoundControlPan, slot, 77), 0);
  EXPECT_EQ(record(slot, kSlotPan), 77u);
  // A kind without a control: refused, no field or method touched.
  const size_t calls = set_volume->count() + set_pan->count() + set_frequency->count();
  EXPECT_EQ(call(SetSoundSlotControl, 3, slot, 55), 0);
  EXPECT_EQ(set_volume->count() + set_pan->count() + set_frequency->count(), calls);
  EXPECT_EQ(record(slot, kSlotFrequency), static_cast<uint32_t>(-1234));
  // A free record: nothing changes, nothing is called.
  const size_t pans = set_pan->count();
  EXPECT_EQ(call(SetSoundSlotControl, kSoundControlPan, 5, 99), 0);
  EXPECT_EQ(record(5, kSlotPan), 0u);
  EXPECT_EQ(set_pan->count(), pans);
}

TEST_F(SoundTest, VolumesFromTheTable) {
  plant32(kSoundVolumeTable + 4 * 96, 50);
  plant32(kSoundVolumeTable + 4 * 7, 0);
  plant32(kSoundVolumeTable + 4 * 8, 150);
  plant32(kSoundVolumeTable + 4 * 9, 2000000);  // the product wraps to a negative number
  struct Case {
    int32_t index, base, volume;
  } cases[] = {
      {96, -500, -1500},                      // each percent under 100 takes 0.2 dB off
      {0, -500, -500},                        // 100 % keeps the base
      {7, 0, -2000},                          // 0 % is 20 dB under it
      {8, -500, 0},                           // above 0 gives 0
      {96, -2000, -3000},                     // -2000 itself still counts
      {96, -2001, -10000},                    // under -2000: silence, whatever the index
      {120, -2001, -10000}, {120, -500, -1},  // a bad index
      {-1, -500, -1},       {9, -500, -500 + (4000000000 - 4294967296) / 100 - 2000},
  };
  // The volume is base + percent * 2000 / 100 - 2000, in hundredths of a decibel. For index 96,
  // -500 + 50 * 20 - 2000 = -1500. For index 8, -500 + 3000 - 2000 = 500, which is cut to 0. The
  // product is formed in 32 bits before the division, hence the wrapped case.
  for (const Case& c : cases)
    EXPECT_EQ(call(ComputeSoundVolume, c.index, c.base), c.volume) << c.index << " " << c.base;

  EXPECT_EQ(call(SetSoundVolumePercent, 119, 42), 1);
  EXPECT_EQ(ctx.read32(kSoundVolumeTable + 4 * 119), 42u);
  const uint32_t first = ctx.read32(kSoundVolumeTable);
  EXPECT_EQ(call(SetSoundVolumePercent, 0, 43), 1);
  EXPECT_EQ(ctx.read32(kSoundVolumeTable), 43u);
  plant32(kSoundVolumeTable, first);
  // Entry 120 would lie on the first four bytes of this text, so an index check that is off by one
  // would destroy it.
  plant_cstr(kSoundErrorTextBuffer, "kept");  // right behind the table
  EXPECT_EQ(call(SetSoundVolumePercent, 120, 42), 0);
  EXPECT_EQ(call(SetSoundVolumePercent, -1, 42), 0);
  EXPECT_EQ(guest_text(kSoundErrorTextBuffer), "kept");

  // A load scales its volume through the table; a bad index fails it.
  start();
  const std::string file = wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab"));
  int32_t slot;
  ASSERT_EQ(load(file, &slot, 2, -500, 96), 1);
  EXPECT_EQ(set_volume->last().arg(2), static_cast<uint32_t>(-1500));
  EXPECT_EQ(record(slot, kSlotVolume), static_cast<uint32_t>(-1500));
  // The index is found bad after the buffer was made, so the failing load has to release the
  // buffer and free the block. Slot 0 still holds the effect loaded before; the failed one would
  // have taken record 1.
  EXPECT_EQ(load(file, &slot, 2, -500, 120), 0);
  EXPECT_EQ(slot, -1);
  expect_free(1);
  EXPECT_EQ(blocks_in_use(), 1);
  EXPECT_EQ(buffer_release->count(), 1u);
  // A volume the buffer refuses fails the load the same way.
  set_volume->returns(0x80004005u);
  EXPECT_EQ(load(file, &slot, 2, -500, 96), 0);
  EXPECT_EQ(slot, -1);
  expect_free(1);
  EXPECT_EQ(blocks_in_use(), 1);
  EXPECT_EQ(buffer_release->count(), 2u);
}

TEST_F(SoundTest, FillingALockedBuffer) {
  start();
  const std::string samples = "0123456789";
  plant_cstr(kBuffer, samples);
  // FillSoundBuffer needs no loaded effect, just an object with a method table, so buffer 0 is set
  // up by hand without CreateSoundBuffer.
  plant32(kBuffers, kBufferTable);

  // A lost buffer is restored once and locked again.
  lock_results = {kDsErrBufferLost, 0};
  EXPECT_EQ(call(FillSoundBuffer, kBuffers, kBuffer, 10u), 1);
  EXPECT_EQ(lock->count(), 2u);
  EXPECT_EQ(restore->count(), 1u);
  EXPECT_EQ(samples_of(0, 10), samples);

  // A region wrapping round the ring's end is filled in its two parts.
  split = 4;
  EXPECT_EQ(call(FillSoundBuffer, kBuffers, kBuffer, 10u), 1);
  EXPECT_EQ(samples_of(0, 4), "0123");
  EXPECT_EQ(guest_bytes(kBufferMemory, 6), "456789");
  // Unlock must get back both parts as they were locked, with the bytes written to each: argument
  // 3 is the first length and argument 5 the second.
  EXPECT_EQ(unlock->last().arg(3), 4u);
  EXPECT_EQ(unlock->last().arg(5), 6u);

  // A lock that keeps failing, and nothing to fill.
  lock_result = kDsErrBufferLost;
  // The queue is empty by now, so each lock answers that the buffer is lost. The fill must give up
  // after its restore and not go on trying.
  EXPECT_EQ(call(FillSoundBuffer, kBuffers, kBuffer, 10u), 0);
  const size_t locks = lock->count();
  EXPECT_EQ(call(FillSoundBuffer, 0u, kBuffer, 10u), 0);
  EXPECT_EQ(call(FillSoundBuffer, kBuffers, 0u, 10u), 0);
  EXPECT_EQ(call(FillSoundBuffer, kBuffers, kBuffer, 0u), 0);
  // A null buffer, null samples and a length of 0 are refused before the buffer is locked.
  EXPECT_EQ(lock->count(), locks);

  // A load whose fill fails gives back its buffer and block.
  int32_t slot;
  EXPECT_EQ(load(wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab")), &slot), 0);
  EXPECT_EQ(slot, -1);
  expect_free(0);
  EXPECT_EQ(buffer_release->count(), 1u);
  EXPECT_EQ(blocks_in_use(), 0);
}

TEST_F(SoundTest, SilentStateSucceedsWithoutTouchingAnything) {
  start();
  int32_t slot;
  // Loaded while sound still works, so that there is a filled record the silent calls could
  // change.
  ASSERT_EQ(load(wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab")), &slot, 5), 1);
  EXPECT_EQ(call(SetSoundState, kSoundSilent), kSoundSilent);
  const size_t opens = creates.size();

  EXPECT_EQ(load(wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab")), &slot), 1);
  EXPECT_EQ(slot, 0x5A5A5A5A);  // not written
  EXPECT_EQ(creates.size(), opens);
  EXPECT_EQ(call(PlaySoundSlot, 0, 0u), 1);
  // Slot 20 is refused when sound is ready. It succeeds here because the silent state is checked
  // before the index, just as the null arguments of the fill below are accepted.
  EXPECT_EQ(call(PlaySoundSlot, 20, 0u), 1);
  EXPECT_EQ(call(SetSoundSlotControl, 0, 3, 1), 1);
  EXPECT_EQ(call(FreeSoundSlot, 0), 1);
  EXPECT_EQ(call(FillSoundBuffer, 0u, 0u, 0u), 1);
  EXPECT_EQ(call(GetSoundSlotCategory, 0), 5);  // still from the table
  EXPECT_EQ(play->count(), 0u);
  EXPECT_EQ(buffer_release->count(), 0u);
  EXPECT_EQ(record(0, kSlotInUse), 1u);
}

TEST_F(SoundTest, WithoutADeviceNothingLoads) {
  // Sound not started: no device to make buffers with.
  int32_t slot;
  EXPECT_EQ(load(wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab")), &slot), 0);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(create_buffer->count(), 0u);
  // The missing device is noticed before the file is opened.
  EXPECT_TRUE(creates.empty());
}

TEST_F(SoundTest, AnUnreadableFileGivesItsBlockAndHandleBack) {
  start();
  // The file opens but its read reports failure, so the load has a handle and a block to give back
  // and must stop before making a buffer.
  stand_in(FileRead, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  int32_t slot;
  EXPECT_EQ(load(wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab")), &slot), 0);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());
  EXPECT_EQ(create_buffer->count(), 0u);
}

TEST_F(SoundTest, LongPathsAreCutToTheRecord) {
  start();
  const std::string name(150, 'p');
  write_file(name, wave(chunk("fmt ", kSoundFormat) + chunk("data", "ab")));
  plant_cstr(kSoundPath, name);
  plant32(kWord, 0);
  // Called directly because load() uses the fixed name fx.wav. The full 150 characters still open
  // the file; the record keeps 99 and a terminating zero.
  ASSERT_EQ(call(LoadSoundSlot, kWord, kSoundPath, 2, 0, -1), 1);
  EXPECT_EQ(guest_text(sound_slot(0) + kSlotPath), std::string(99, 'p'));
  EXPECT_EQ(record(0, kSlotBuffer), kBuffers);  // the field behind the path is intact
}

TEST_F(SoundTest, ErrorTexts) {
  struct Case {
    uint32_t result;
    const char* text;
    int32_t known;
  } cases[] = {{0, "ok", 1},
               {kDsErrNoDriver, "no driver", 1},
               {kDsErrInvalidParam, "invalid parameter", 1},
               {0x88780032u, "unknown", 0}};
  for (const Case& c : cases) {
    // An unknown result still writes a text, the general one; the return value of 0 is what tells
    // it from a known result.
    EXPECT_EQ(call(DSoundErrorText, kBuffer, c.result), c.known);
    EXPECT_EQ(guest_text(kBuffer), c.text);
  }
}

TEST_F(SoundTest, EveryKnownResultHasItsOwnText) {
  plant_cstr(kDsErrAllocatedText, "allocated");
  plant_cstr(kDsErrOutOfMemoryText, "out of memory");
  plant_cstr(kDsErrNoAggregationText, "no aggregation");
  struct Case {
    uint32_t result;
    const char* text;
    int32_t known;
  } cases[] = {{kDsErrAllocated, "allocated", 1},
               {kDsErrOutOfMemory, "out of memory", 1},
               {kDsErrNoAggregation, "no aggregation", 1},
               {kDsErrBufferLost, "unknown", 0}};
  for (const Case& c : cases) {
    // Overwriting the buffer before each case keeps the text of the previous one from passing for
    // a new answer.
    plant_cstr(kBuffer, "old");
    EXPECT_EQ(call(DSoundErrorText, kBuffer, c.result), c.known) << std::hex << c.result;
    EXPECT_EQ(guest_text(kBuffer), c.text) << std::hex << c.result;
  }
}

}  // namespace
}  // namespace game::exe::test
