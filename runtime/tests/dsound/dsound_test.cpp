// DirectSound objects and buffers, and the mixer's output as it reaches the
// stream: timing, volume, pan, frequency, looping, summing and the peaks.
#include <cmath>

#include "audio_test.h"
#include "com/com.h"
#include "video/sdl.h"

namespace {
using namespace recomp;
using namespace recomp::audio_test;
using ::testing::ElementsAre;
using ::testing::FloatNear;

// The four words are adjacent, so one plant_dwords at kOut with four values fills them all.
// Helpers below write here too: create uses kOut, get uses kOut2 and position uses kOut3, so a
// value must be read before the next helper call.
constexpr uint32_t kOut = kScratch, kOut2 = kScratch + 4, kOut3 = kScratch + 8, kOut4 = kScratch + 12;
constexpr uint32_t kDesc = kScratch + 0x100, kFormat = kScratch + 0x200;

// IDirectSound and IDirectSoundBuffer method offsets.
constexpr uint32_t kAddRef = 0x04, kRelease = 0x08, kCreateSoundBuffer = 0x0C, kSetCooperativeLevel = 0x18;
// Each offset is a byte distance in a table of 4-byte method pointers: 0x30 for Play is index 12.
constexpr uint32_t kGetCurrentPosition = 0x10, kGetVolume = 0x18, kGetPan = 0x1C, kGetFrequency = 0x20;
constexpr uint32_t kGetStatus = 0x24, kLock = 0x2C, kPlay = 0x30, kSetCurrentPosition = 0x34;
constexpr uint32_t kSetVolume = 0x3C, kSetPan = 0x40, kSetFrequency = 0x44, kStop = 0x48, kUnlock = 0x4C;

// Clock time that makes exactly n frames.
uint64_t frames_ns(uint64_t n) { return (n * kSecond + kMixRate - 1) / kMixRate + 1000; }

class DSoundTest : public AudioTest {
 protected:
  // EXPECT is used because the ASSERT macros return from the function, which a constructor doesn't
  // allow.
  DSoundTest() {
    EXPECT_EQ(stdcall(dsound_resolve("DirectSoundCreate"), "DirectSoundCreate", 0u, kOut, 0u), 0u);
    direct_sound = ctx.read32(kOut);
  }

  // Fills a 20-byte descriptor whose last word points to the format, or is null when with_format
  // is false. The format record is planted in both cases, so only that pointer decides whether it
  // can be found. The block size at offset 12 isn't written here.
  uint32_t create(uint32_t flags, uint32_t bytes, bool with_format, uint16_t channels = 2, uint32_t rate = 22050,
                  uint16_t bits = 16) {
    plant_dwords(kDesc, {20, flags, bytes, 0, with_format ? kFormat : 0});
    plant16(kFormat + 0, 1);
    plant16(kFormat + 2, channels);
    plant32(kFormat + 4, rate);
    plant16(kFormat + 14, bits);
    EXPECT_EQ(method(direct_sound, kCreateSoundBuffer, kDesc, kOut, 0u), 0u);
    return ctx.read32(kOut);
  }
  // A 16-bit buffer holding `samples` (interleaved as the format says).
  uint32_t buffer16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    // The size counts samples of every channel, not frames: four mono samples and two stereo
    // frames both take 8 bytes.
    const uint32_t b = create(0, static_cast<uint32_t>(samples.size() * 2), true, channels, rate, 16);
    for (size_t i = 0; i < samples.size(); ++i) ctx.write16(memory(b) + 2 * static_cast<uint32_t>(i), samples[i]);
    return b;
  }
  // Looking up with at() throws for a buffer that has no record, so a failed creation shows here
  // and not as a read of address 0.
  uint32_t memory(uint32_t buffer) { return sound_state(host()).buffers.at(buffer).memory; }
  // The marker is planted first so that a getter that returns success without writing can't pass
  // on a value left by an earlier call.
  uint32_t get(uint32_t buffer, uint32_t offset) {
    plant32(kOut2, 0xDEADBEEF);
    EXPECT_EQ(method(buffer, offset, kOut2), 0u);
    return ctx.read32(kOut2);
  }
  // Gives the play cursor in bytes, not frames. The null last argument also exercises a caller
  // that doesn't want the write cursor.
  uint32_t position(uint32_t buffer) {
    EXPECT_EQ(method(buffer, kGetCurrentPosition, kOut3, 0u), 0u);
    return ctx.read32(kOut3);
  }

  uint32_t direct_sound = 0;
};

TEST_F(DSoundTest, ObjectsShareTheTablesAndAnswerTheSimpleMethods) {
  EXPECT_EQ(stdcall(dsound_resolve("DirectSoundCreate"), "DirectSoundCreate", 0u, kOut, 0u), 0u);
  const uint32_t second = ctx.read32(kOut);
  EXPECT_NE(second, direct_sound);
  // The first word of a COM object points to its method table, so equal words at different
  // addresses mean one shared table.
  EXPECT_EQ(ctx.read32(second), ctx.read32(direct_sound));
  EXPECT_EQ(dsound_resolve("DirectSoundEnumerateA"), nullptr);
  EXPECT_EQ(method(direct_sound, kAddRef), 1u);
  // Release gives 0, yet the object must go on working: the create call further down uses it
  // again.
  EXPECT_EQ(method(direct_sound, kRelease), 0u);
  EXPECT_EQ(method(direct_sound, kSetCooperativeLevel, 0x104u, 2u), 0u);

  const uint32_t b = create(0, 64, false);
  EXPECT_EQ(method(b, kAddRef), 1u);
  EXPECT_EQ(method(b, kRelease), 0u);
  EXPECT_EQ(method(b, kUnlock, 0u, 0u, 0u, 0u), 0u);
  EXPECT_TRUE(sound_state(host()).buffers.contains(b));  // Release keeps the record
}

TEST_F(DSoundTest, CreateSoundBufferTakesTheFormatAndZeroedMemory) {
  const uint32_t b = create(0, 100, true, 1, 11025, 8);
  const SoundBufferRecord& r = sound_state(host()).buffers.at(b);
  EXPECT_EQ(r.channels, 1u);
  EXPECT_EQ(r.bits, 8u);
  EXPECT_EQ(r.frequency, 11025.0);
  EXPECT_EQ(r.length, 100u);
  // ASSERT stops the test here, since the loop below would otherwise read guest memory from
  // address 0.
  ASSERT_NE(r.memory, 0u);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(ctx.read8(r.memory + i), 0u);
  EXPECT_EQ(get(b, kGetFrequency), 11025u);
  EXPECT_EQ(get(b, kGetStatus), 0u);
}

TEST_F(DSoundTest, OnlyAPcmFormatIsReadPastTheWaveFormatRecord) {
  // Any other format tag names a record of which only the first 14 bytes
  // (WAVEFORMAT) are known: the sample size comes from the block size.
  struct Case {
    uint16_t tag, channels, block_align;
    uint32_t bits;
  } cases[] = {{1, 2, 0x7777, 16}, {2, 2, 2, 8}, {2, 1, 2, 16}, {2, 0, 4, 16}};
  for (const Case& c : cases) {
    // Marks a failure with its case: tag 2 with one channel shows as 201.
    SCOPED_TRACE(c.tag * 100 + c.channels);
    plant_dwords(kDesc, {20, 0, 16, 0, kFormat});
    plant16(kFormat + 0, c.tag);
    plant16(kFormat + 2, c.channels);
    plant32(kFormat + 4, 22050);
    plant16(kFormat + 12, c.block_align);
    plant16(kFormat + 14, 16);
    // A reader that takes the bits field for these tags would get 0xBEEF and fail the comparison
    // below.
    if (c.tag != 1) plant16(kFormat + 14, 0xBEEF);  // whatever follows the record
    ASSERT_EQ(method(direct_sound, kCreateSoundBuffer, kDesc, kOut, 0u), 0u);
    EXPECT_EQ(sound_state(host()).buffers.at(ctx.read32(kOut)).bits, c.bits);
  }
}

TEST_F(DSoundTest, PrimaryBufferHasNoMemoryAndIsNeverMixed) {
  // Flag 1 asks for the primary buffer, which is made with no size and no format; the frequency
  // read below is therefore the default.
  const uint32_t primary = create(1, 0, false);
  EXPECT_EQ(memory(primary), 0u);
  EXPECT_EQ(get(primary, kGetFrequency), 22050u);
  EXPECT_EQ(method(primary, kPlay, 0u, 0u, 1u), 0u);
  const std::vector<float> out = mix_after(frames_ns(10));
  // Ten frames of two channels are 20 floats. Silence is queued as well, so the stream gets its
  // frames even when no buffer contributes.
  ASSERT_EQ(out.size(), 20u);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(position(primary), 0u);
}

TEST_F(DSoundTest, LockSplitsAtTheEndOfTheBuffer) {
  const uint32_t b = create(0, 2048, false);
  const uint32_t m = memory(b);
  // In the first case 3000 bytes are cut to the length of 2048. From offset 1000 there are 2048 -
  // 1000 = 1048 bytes up to the end, and the remaining 1000 start again at the buffer's beginning.
  struct Case {
    uint32_t offset, bytes;
    uint32_t ptr1, bytes1, ptr2, bytes2;
  } cases[] = {
      {1000, 3000, m + 1000, 1048, m, 1000},  // more than the buffer: its length in the two parts
      {1000, 2048, m + 1000, 1048, m, 1000},
      {0, 512, m, 512, 0, 0},
      {2048 + 100, 100, m + 100, 100, 0, 0},  // offset taken modulo the length
      {2000, 48, m + 2000, 48, 0, 0},         // exactly to the end: no second part
  };
  for (const Case& c : cases) {
    // Planting nonzero words shows that a lock without a second part writes zeros there and
    // doesn't just leave the words alone.
    plant_dwords(kOut, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD});
    EXPECT_EQ(method(b, kLock, c.offset, c.bytes, kOut, kOut2, kOut3, kOut4, 0u), 0u);
    EXPECT_EQ(ctx.read32(kOut), c.ptr1) << c.offset << "+" << c.bytes;
    EXPECT_EQ(ctx.read32(kOut2), c.bytes1) << c.offset << "+" << c.bytes;
    EXPECT_EQ(ctx.read32(kOut3), c.ptr2) << c.offset << "+" << c.bytes;
    EXPECT_EQ(ctx.read32(kOut4), c.bytes2) << c.offset << "+" << c.bytes;
  }
  // Without second pointers nothing more is written.
  plant_dwords(kOut, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD});
  EXPECT_EQ(method(b, kLock, 1000u, 3000u, kOut, kOut2, 0u, 0u, 0u), 0u);
  EXPECT_EQ(ctx.read32(kOut3), 0xCCCCu);
  EXPECT_EQ(ctx.read32(kOut4), 0xDDDDu);
}

TEST_F(DSoundTest, SettersAndGettersKeepTheirValues) {
  const uint32_t b = create(0, 64, false);
  // The volume is signed but travels as a 32-bit word, so the getter must give back the same bit
  // pattern.
  EXPECT_EQ(method(b, kSetVolume, static_cast<uint32_t>(-1234)), 0u);
  EXPECT_EQ(method(b, kSetPan, 777u), 0u);
  EXPECT_EQ(method(b, kSetFrequency, 30000u), 0u);
  EXPECT_EQ(method(b, kSetFrequency, 0u), 0u);  // keeps the previous frequency
  EXPECT_EQ(method(b, kSetCurrentPosition, 40u), 0u);
  EXPECT_EQ(get(b, kGetVolume), static_cast<uint32_t>(-1234));
  EXPECT_EQ(get(b, kGetPan), 777u);
  EXPECT_EQ(get(b, kGetFrequency), 30000u);
  // The two words start out different from each other and from 40, so both cursors must really be
  // written.
  plant_dwords(kOut3, {1, 2});
  EXPECT_EQ(method(b, kGetCurrentPosition, kOut3, kOut4), 0u);
  EXPECT_EQ(ctx.read32(kOut3), 40u);
  EXPECT_EQ(ctx.read32(kOut4), 40u);  // the write cursor is the play cursor
  EXPECT_EQ(method(b, kGetCurrentPosition, 0u, 0u), 0u);
}

TEST_F(DSoundTest, AnObjectWithoutRecordGetsAnEmptyOne) {
  // The object is built directly on the buffer method table and bypasses CreateSoundBuffer, so the
  // first method call finds no record for it. Its frequency then reads 0, not the 22050 of a
  // buffer created without a format.
  const uint32_t stray = new_com_object(ctx, sound_state(host()).buffer_vtable);
  EXPECT_EQ(get(stray, kGetStatus), 0u);
  EXPECT_EQ(get(stray, kGetFrequency), 0u);
  EXPECT_EQ(method(stray, kPlay, 0u, 0u, 0u), 0u);
  EXPECT_EQ(get(stray, kGetStatus), 1u);
  mix_after(frames_ns(100));
  EXPECT_EQ(position(stray), 0u);  // no memory: never mixed
}

TEST_F(DSoundTest, StepsOfLessThanAFrameAddUp) {
  // At 44100 frames a second, 10,000 ns are 0.441 frames. A step that makes no frame must leave
  // the time of the last step alone, or such short steps would never add up to sound.
  const std::vector<float> first = mix_after(10'000);  // 0.44 frames
  EXPECT_TRUE(first.empty());
  const std::vector<float> second = mix_after(10'000);  // 0.88 frames since the last step
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(mix_after(10'000).size(), 2u);  // 1.32 frames: one made, the fraction dropped
  EXPECT_TRUE(mix_after(10'000).empty());
}

// A test script's fixed clock starts again at the run's start, behind the
// running clock's last step: nothing is mixed until it has passed that step.
TEST_F(DSoundTest, AClockBehindTheLastStepMakesNoFrames) {
  // One second has passed since the clock's start, but a single step makes at most a quarter
  // second: 44100 / 4 = 11025 frames.
  EXPECT_EQ(mix_after(kSecond).size(), 2u * 11025);
  host().clocks.scripted = true;
  // Half a second lies behind the last step at one second. An unsigned difference taken without a
  // check would wrap to a huge time here.
  host().clocks.scripted_ns = kSecond / 2;
  EXPECT_TRUE(mix_after(0).empty());
  // Exactly ten frames come out only if the call before left the last step at one second. The
  // argument of mix_after is 0 because the scripted clock now gives the time.
  host().clocks.scripted_ns = kSecond + frames_ns(10);
  EXPECT_EQ(mix_after(0).size(), 2u * 10);
}

TEST_F(DSoundTest, ALongPauseMakesAQuarterSecond) {
  // One second of stereo sound is longer than the quarter second that gets mixed, so the buffer
  // can't end and reset its position before the check.
  const uint32_t b = buffer16(std::vector<int16_t>(2 * 44100, 100), 2, 44100);
  EXPECT_EQ(method(b, kPlay, 0u, 0u, 0u), 0u);
  EXPECT_EQ(mix_after(2 * kSecond).size(), 2u * 11025);
  // The buffer advances by the frames made, not by the two seconds that passed: 11025 frames of 4
  // bytes are byte 44100.
  EXPECT_EQ(position(b), 11025u * 4);
}

TEST_F(DSoundTest, MonoBufferAtHalfRateEndsAndResets) {
  // At half the mixing rate each output frame moves 0.5 samples, and the sample at the whole part
  // is used without blending: positions 0, 0.5, 1, 1.5 and 2 give 1000, 1000, 2000, 2000, 3000.
  const uint32_t b = buffer16({1000, 2000, 3000, 4000}, 1, 22050);
  EXPECT_EQ(method(b, kPlay, 0u, 0u, 0u), 0u);
  EXPECT_EQ(get(b, kGetStatus), 1u);
  const std::vector<float> out = mix_after(frames_ns(5));
  std::vector<float> left;
  for (size_t k = 0; k < out.size(); k += 2) {
    EXPECT_EQ(out[k], out[k + 1]);  // mono feeds both sides
    // Scaling by 32768 undoes the conversion from 16 bits. As a power of two it is exact in a
    // float, so the values can be compared without a tolerance.
    left.push_back(out[k] * 32768);
  }
  EXPECT_THAT(left, ElementsAre(1000, 1000, 2000, 2000, 3000));
  EXPECT_EQ(position(b), 5u);  // 2.5 samples of 2 bytes
  EXPECT_EQ(get(b, kGetStatus), 1u);

  const std::vector<float> rest = mix_after(frames_ns(6));
  left.clear();
  for (size_t k = 0; k < rest.size(); k += 2) left.push_back(rest[k] * 32768);
  // Mixing goes on from 2.5, so the kept fraction matters: 2.5, 3 and 3.5 give 3000, 4000, 4000.
  // At 4 the samples are used up, the rest of the block is silent, and the buffer stops and goes
  // back to 0.
  EXPECT_THAT(left, ElementsAre(3000, 4000, 4000, 0, 0, 0));
  EXPECT_EQ(get(b, kGetStatus), 0u);
  EXPECT_EQ(position(b), 0u);
}

TEST_F(DSoundTest, LoopingBufferWrapsAndKeepsPlaying) {
  const uint32_t b = buffer16({1000, 2000, 3000}, 1, 44100);
  // Positions are in bytes, so 4 is the third 16-bit sample and 3000 is heard first.
  EXPECT_EQ(method(b, kSetCurrentPosition, 4u), 0u);
  EXPECT_EQ(method(b, kPlay, 0u, 0u, 1u), 0u);
  // The status joins two bits: 1 for playing and 4 for looping.
  EXPECT_EQ(get(b, kGetStatus), 5u);
  const std::vector<float> out = mix_after(frames_ns(7));
  std::vector<float> left;
  for (size_t k = 0; k < out.size(); k += 2) left.push_back(out[k] * 32768);
  EXPECT_THAT(left, ElementsAre(3000, 1000, 2000, 3000, 1000, 2000, 3000));
  EXPECT_EQ(get(b, kGetStatus), 5u);
  EXPECT_EQ(position(b), 6u);  // at the end; wraps on the next frame
}

TEST_F(DSoundTest, StopHoldsThePosition) {
  const uint32_t b = buffer16(std::vector<int16_t>(100, 500), 1, 44100);
  EXPECT_EQ(method(b, kPlay, 0u, 0u, 0u), 0u);
  mix_after(frames_ns(10));
  EXPECT_EQ(method(b, kStop), 0u);
  const std::vector<float> out = mix_after(frames_ns(10));
  for (float v : out) EXPECT_EQ(v, 0.0f);
  // Ten mono frames of 2 bytes were played before the stop. The second step must not add to them.
  EXPECT_EQ(position(b), 20u);
  EXPECT_EQ(get(b, kGetStatus), 0u);
}

TEST_F(DSoundTest, VolumeAndPanAttenuateEachSide) {
  // Levels are in hundredths of a decibel, so the factor is 10^(level / 2000): -2000 gives 0.1. A
  // positive pan lowers the left side and a negative one the right. With volume -2000 and pan 2000
  // the left side gets 10^(-4000 / 2000) = 0.01 while the right stays at 0.1.
  struct Case {
    int32_t volume, pan;
    double left, right;  // gain factors
  } cases[] = {
      {0, 0, 1, 1},
      {-10000, 0, 0.00001, 0.00001},
      {-12000, 0, 0.00001, 0.00001},  // limited at -10000
      {0, 10000, 0.00001, 1},
      {0, -2000, 1, 0.1},
      {-2000, 2000, 0.01, 0.1},
      {600, 0, std::pow(10.0, 0.3), std::pow(10.0, 0.3)},  // above 0 amplifies
  };
  for (const Case& c : cases) {
    const uint32_t b = buffer16({16384, 16384}, 2, 44100);
    EXPECT_EQ(method(b, kSetVolume, static_cast<uint32_t>(c.volume)), 0u);
    EXPECT_EQ(method(b, kSetPan, static_cast<uint32_t>(c.pan)), 0u);
    EXPECT_EQ(method(b, kPlay, 0u, 0u, 0u), 0u);
    const std::vector<float> out = mix_after(frames_ns(1));
    ASSERT_EQ(out.size(), 2u);
    // A sample of 16384 is 0.5 before the gain. At the lowest level 0.000005 is expected, which is
    // more than the tolerance, so plain silence would still fail.
    EXPECT_THAT(out[0], FloatNear(static_cast<float>(0.5 * c.left), 1e-6)) << c.volume << " " << c.pan;
    EXPECT_THAT(out[1], FloatNear(static_cast<float>(0.5 * c.right), 1e-6)) << c.volume << " " << c.pan;
    // Keeps this case's buffer out of the next case's mix, where it would be summed with the new
    // one.
    EXPECT_EQ(method(b, kStop), 0u);
  }
}

TEST_F(DSoundTest, EightBitSamplesAreUnsignedAndAnOddLastByteNeverPlays) {
  const uint32_t b = create(0, 5, true, 2, 44100, 8);
  // An 8-bit sample is (byte - 128) / 128: 0xC0 gives 64 / 128 = 0.5, 0x00 gives -1 and 0x80 is
  // silence. The highest byte, 0xFF, reaches only 127 / 128.
  plant_bytes(memory(b), {0xC0, 0x00, 0x80, 0xFF, 0x40});
  EXPECT_EQ(method(b, kPlay, 0u, 0u, 0u), 0u);
  const std::vector<float> out = mix_after(frames_ns(3));
  // Two frames of two bytes: the fifth byte never forms a frame (end = 2).
  EXPECT_THAT(out, ElementsAre(0.5f, -1.0f, 0.0f, 127.0f / 128, 0.0f, 0.0f));

  // A mono buffer's last byte is a whole 8-bit sample, and plays.
  const uint32_t mono = create(0, 2, true, 1, 44100, 8);
  plant_bytes(memory(mono), {0xC0, 0x40});
  // Only the mono buffer may be heard in the next block, since all playing buffers are summed.
  EXPECT_EQ(method(b, kStop), 0u);
  EXPECT_EQ(method(mono, kPlay, 0u, 0u, 0u), 0u);
  EXPECT_THAT(mix_after(frames_ns(3)), ElementsAre(0.5f, 0.5f, -0.5f, -0.5f, 0.0f, 0.0f));
}

TEST_F(DSoundTest, TwoBuffersAreSummedAndClampedOnlyInWhatIsQueued) {
  const uint32_t a = buffer16({24576, -24576}, 2, 44100);  // 0.75, -0.75
  const uint32_t b = buffer16({24576, -24576}, 2, 44100);
  // This buffer is made quiet now but started only in the second half, so it adds nothing to the
  // first sum.
  EXPECT_EQ(method(b, kSetVolume, static_cast<uint32_t>(-10000)), 0u);
  const uint32_t c = buffer16({24576, -24576}, 2, 44100);
  // Each buffer holds a single frame; the loop flag keeps it playing for as long as the test needs
  // it.
  EXPECT_EQ(method(a, kPlay, 0u, 0u, 1u), 0u);
  EXPECT_EQ(method(c, kPlay, 0u, 0u, 1u), 0u);
  std::vector<float> out = mix_after(frames_ns(1));
  // The sum is 0.75 + 0.75 = 1.5, cut to 1 in the queued block. The peak below stays at 0.75, so
  // it is taken from each buffer by itself and not from the sum.
  EXPECT_THAT(out, ElementsAre(1.0f, -1.0f));
  EXPECT_FLOAT_EQ(sound_state(host()).sound_peak, 0.75f);

  // The peak is taken before the gain: a quiet buffer still raises it.
  EXPECT_EQ(method(a, kStop), 0u);
  EXPECT_EQ(method(c, kStop), 0u);
  // Cleared so that the 0.75 expected below can't be left over from the first mix.
  sound_state(host()).sound_peak = 0;
  EXPECT_EQ(method(b, kPlay, 0u, 0u, 1u), 0u);
  out = mix_after(frames_ns(1));
  EXPECT_THAT(out[0], FloatNear(0.75f * 0.00001f, 1e-9));
  EXPECT_FLOAT_EQ(sound_state(host()).sound_peak, 0.75f);
  EXPECT_EQ(sound_state(host()).music_peak, 0.0f);
}

TEST_F(DSoundTest, WithoutAStreamBuffersAdvanceAllTheSame) {
  // Only the stream is removed and the put function stays set, so the missing stream alone must
  // keep the block from being queued.
  sound_state(host()).stream = nullptr;
  const uint32_t b = buffer16(std::vector<int16_t>(100, 8192), 1, 44100);
  EXPECT_EQ(method(b, kPlay, 0u, 0u, 0u), 0u);
  EXPECT_TRUE(mix_after(frames_ns(10)).empty());
  EXPECT_EQ(position(b), 20u);
  // 8192 / 32768 = 0.25: the peak is measured even though no samples are delivered.
  EXPECT_FLOAT_EQ(sound_state(host()).sound_peak, 0.25f);
}

// The output stream SDL gives the first DirectSoundCreate: opened and
// resumed only when every function is there and each step succeeds;
// otherwise none, and the buffers play all the same.
struct FakeAudioSdl {
  std::string missing;  // the function the library lacks
  bool init_ok = true, open_ok = true;
  // Keeps the order of the calls as well as their number, since a stream can be resumed only after
  // it is opened.
  std::vector<std::string> calls;
  uint32_t init_flags = 0, device = 0;
  sdl3::AudioSpec spec{};
  // Both start as true, so a false after the open call proves that a null pointer was really
  // passed.
  bool callback = true, userdata = true;
};
// Global because the fake functions become plain C function pointers, and a lambda that captures
// can't be converted to one.
FakeAudioSdl g_audio_sdl;
// Only its address is used, as a stream handle the tests can recognise; nothing is read from it.
int g_stream_object = 0;

bool fake_put(sdl3::AudioStream*, const void*, int) { return true; }

// Stands in for the library's symbol lookup. The unary plus turns each lambda into a plain
// function pointer, whose signature must match the type the caller casts it back to. A null result
// means that the library lacks the function.
void* fake_audio_sdl(std::string_view name) {
  if (name == g_audio_sdl.missing) return nullptr;
  if (name == "SDL_InitSubSystem")
    return reinterpret_cast<void*>(+[](uint32_t flags) {
      g_audio_sdl.calls.push_back("init");
      g_audio_sdl.init_flags = flags;
      return g_audio_sdl.init_ok;
    });
  if (name == "SDL_OpenAudioDeviceStream")
    return reinterpret_cast<void*>(
        +[](uint32_t device, const sdl3::AudioSpec* spec, sdl3::AudioStreamCallback callback, void* userdata) {
          g_audio_sdl.calls.push_back("open");
          g_audio_sdl.device = device;
          // Copied during the call, because the caller's record need not outlive it.
          g_audio_sdl.spec = *spec;
          g_audio_sdl.callback = callback != nullptr;
          g_audio_sdl.userdata = userdata != nullptr;
          return g_audio_sdl.open_ok ? reinterpret_cast<sdl3::AudioStream*>(&g_stream_object) : nullptr;
        });
  if (name == "SDL_ResumeAudioStreamDevice")
    return reinterpret_cast<void*>(+[](sdl3::AudioStream* stream) {
      // A different handle is recorded under another name, so resuming the wrong stream fails the
      // comparison of calls.
      g_audio_sdl.calls.push_back(stream == reinterpret_cast<sdl3::AudioStream*>(&g_stream_object) ? "resume"
                                                                                                  : "resume another");
      return true;
    });
  if (name == "SDL_PutAudioStreamData") return reinterpret_cast<void*>(&fake_put);
  return nullptr;
}

// Undoes what the base fixture sets up for quiet tests, the headless setting and the capturing
// stream, so that DirectSoundCreate goes through the real steps of opening an output on a fake
// SDL.
class DSoundOutputTest : public AudioTest {
 protected:
  DSoundOutputTest() {
    sys::hooks().get_env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    fresh_run();
    set_sdl_loader_for_tests([]() -> const SdlLibrary* { return sdl_library_for_tests(&fake_audio_sdl); });
  }
  // The loader is global state, so it is reset here for the tests that follow. The base destructor
  // resets the system hooks.
  ~DSoundOutputTest() override { set_sdl_loader_for_tests(nullptr); }

  // No DirectSound object made yet, and no output.
  void fresh_run() {
    // Replacing the whole state makes the next creation count as the first, which is the one that
    // opens the stream.
    sound_state(host()) = SoundState{};
    g_audio_sdl = FakeAudioSdl{};
  }
  void create() { EXPECT_EQ(stdcall(dsound_resolve("DirectSoundCreate"), "DirectSoundCreate", 0u, kOut, 0u), 0u); }
  void expect_no_stream() {
    EXPECT_EQ(sound_state(host()).stream, nullptr);
    EXPECT_EQ(sound_state(host()).put, nullptr);
  }
};

TEST_F(DSoundOutputTest, EveryFunctionAndStepGivesTheStreamResumed) {
  create();
  EXPECT_EQ(sound_state(host()).stream, reinterpret_cast<sdl3::AudioStream*>(&g_stream_object));
  EXPECT_EQ(sound_state(host()).put, &fake_put);
  // SDL opens a device stream paused, so without the final resume it would stay silent.
  EXPECT_THAT(g_audio_sdl.calls, ElementsAre("init", "open", "resume"));
  EXPECT_EQ(g_audio_sdl.init_flags, sdl3::kInitAudio);
  EXPECT_EQ(g_audio_sdl.device, sdl3::kAudioDefaultPlayback);
  EXPECT_EQ(g_audio_sdl.spec.format, sdl3::kAudioF32);
  EXPECT_EQ(g_audio_sdl.spec.channels, 2);
  EXPECT_EQ(g_audio_sdl.spec.freq, static_cast<int>(kMixRate));
  // With no callback SDL never asks for samples; the mixer pushes them through the put function
  // instead.
  EXPECT_FALSE(g_audio_sdl.callback);
  EXPECT_FALSE(g_audio_sdl.userdata);
  // Only the first object opens it.
  create();
  EXPECT_EQ(g_audio_sdl.calls.size(), 3u);
}

TEST_F(DSoundOutputTest, AnyFunctionMissingOrAStepFailingLeavesNoStream) {
  // Each says, in one line of its own, that the game plays without sound.
  struct Case {
    // A missing function expects an empty call list even when it is the last one used, so all four
    // must be looked up before the first is called.
    const char* missing;
    bool init_ok, open_ok;
    std::vector<std::string> calls;
    std::string said;
  };
  const std::string no_output = "note: this SDL has no sound output: the game plays without sound\n";
  const std::vector<Case> cases = {
      {"SDL_InitSubSystem", true, true, {}, no_output},
      {"SDL_OpenAudioDeviceStream", true, true, {}, no_output},
      {"SDL_ResumeAudioStreamDevice", true, true, {}, no_output},
      {"SDL_PutAudioStreamData", true, true, {}, no_output},
      {"", false, true, {"init"}, "note: SDL's sound couldn't start: the game plays without sound\n"},
      {"", true, false, {"init", "open"}, "note: no sound device could be opened: the game plays without sound\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.missing) + (c.init_ok ? "" : "init fails") + (c.open_ok ? "" : "open fails"));
    // Has to come before the settings below, because it replaces the whole fake and would wipe
    // them out.
    fresh_run();
    g_audio_sdl.missing = c.missing;
    g_audio_sdl.init_ok = c.init_ok;
    g_audio_sdl.open_ok = c.open_ok;
    ::testing::internal::CaptureStdout();
    create();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.said);
    expect_no_stream();
    // The list ends with the step that failed: after a failed init nothing is opened, and after a
    // failed open nothing is resumed.
    EXPECT_EQ(g_audio_sdl.calls, c.calls);
  }
}

#if defined(__linux__)
// Without a sound card ALSA writes its errors on the console when a device
// is opened; once quieted, it writes nothing of its own.
TEST(SoundLibrary, AlsasOwnLinesAreQuieted) {
  // A false result skips the test, so a machine without the library doesn't count as a failure.
  if (!quiet_sound_library()) GTEST_SKIP() << "no ALSA here";
  sys::LibraryHandle alsa = sys::load_library("libasound.so.2");
  ASSERT_NE(alsa, nullptr);
  using Open = int (*)(void**, const char*, int, int);
  using Close = int (*)(void*);
  // The functions are found at run time, so the test program itself needs no link to ALSA.
  auto open = reinterpret_cast<Open>(sys::library_symbol(alsa, "snd_pcm_open"));
  auto close = reinterpret_cast<Close>(sys::library_symbol(alsa, "snd_pcm_close"));
  ASSERT_TRUE(open && close);
  ::testing::internal::CaptureStderr();
  void* pcm = nullptr;
  // A device no system has: ALSA's error for it is one of its own lines.
  const int opened = open(&pcm, "no_such_device_of_this_test", 0 /* playback */, 0);
  // Reading the captured text also ends the capture, so it comes before the other checks and their
  // messages reach the console.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_LT(opened, 0);
  if (opened == 0 && pcm) close(pcm);
}
#endif

TEST_F(DSoundOutputTest, WithoutSdlOrWhenHeadlessThereIsNoStream) {
  // A loader that gives no library at all is a separate path from a library that lacks functions.
  set_sdl_loader_for_tests([]() -> const SdlLibrary* { return nullptr; });
  create();
  expect_no_stream();

  // Headless, SDL is never asked.
  set_sdl_loader_for_tests([]() -> const SdlLibrary* { return sdl_library_for_tests(&fake_audio_sdl); });
  sys::hooks().get_env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "RECOMP_HEADLESS") return "1";
    return std::nullopt;
  };
  // The creation above already used up the first-object step, so without a new state the headless
  // setting wouldn't be tested.
  fresh_run();
  create();
  expect_no_stream();
  // The fake library is complete at this point, so an empty list shows that the headless setting
  // alone kept the steps from running.
  EXPECT_TRUE(g_audio_sdl.calls.empty());
}

// Checks only that mixing is among the default pump steps; no block is mixed here.
TEST_F(DSoundTest, ThePumpMixes) { EXPECT_TRUE(default_pump_steps().mix_audio); }

}  // namespace
