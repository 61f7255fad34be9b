// The turn screen's life cycle, its saved block, the picture area and the
// message handler.
#include <gtest/gtest.h>

#include "exe/between_missions/password_prompt.h"
#include "exe/display/bitmaps.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/display/presentation.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"
#include "turns/turns_test.h"

namespace game::exe::test {
namespace {

// Blocks lie 0x100000 bytes apart, more than the 614400 of the largest size checked here, so their
// data cannot overlap. Block 15, for example, starts at 0x09f00000.
constexpr uint32_t kBlockMemory = 0x09000000u;  // block n's data at kBlockMemory + 0x100000 n

class TurnScreenTest : public TurnsTest {
 protected:
  TurnScreenTest() {
    // Block indices come from one counter shared with BuildPalette16 and ReadFileToBlock, so they
    // show the order of creation across all three. Changing how many blocks a visit makes, or in
    // what order, shifts the literal indices the tests expect.
    stand_in(AllocMemBlock, [this](recomp::GuestContext& c, uint32_t out, uint32_t size, uint32_t) {
      const int32_t index = next_block++;
      c.write32(out, static_cast<uint32_t>(index));
      // The data address goes into the block's table entry because the code under test reads its
      // pixel pointers from there, not from a return value.
      c.write32(memory_block_entry(index) + kBlockData, kBlockMemory + 0x100000u * static_cast<uint32_t>(index));
      sizes.push_back(size);
      return 1;
    });
    stand_in(SetMemBlockInfo, [](recomp::GuestContext& c, int32_t index, int32_t w, int32_t h, int32_t pitch) {
      c.write32(memory_block_entry(index) + kBlockWidth, static_cast<uint32_t>(w));
      c.write32(memory_block_entry(index) + kBlockHeight, static_cast<uint32_t>(h));
      c.write32(memory_block_entry(index) + kBlockPitch, static_cast<uint32_t>(pitch));
      return 1;
    });
    stand_in(FreeMemBlock, [this](recomp::GuestContext&, int32_t index) {
      freed.push_back(index);
      return 1;
    });
    // Parameter 2 is the bytes per pixel, 4 the width of 640, and any other number yields the
    // height of 480.
    stand_in(GetDisplayParam, [this](recomp::GuestContext&, int32_t n) {
      return n == 2 ? bytes_per_pixel : n == 4 ? 640 : 480;
    });
    stand_in(BuildPalette16, [this](recomp::GuestContext& c, uint32_t, uint32_t out, int32_t) {
      const int32_t index = next_block++;
      c.write32(out, static_cast<uint32_t>(index));
      c.write32(memory_block_entry(index) + kBlockData, kBlockMemory + 0x100000u * static_cast<uint32_t>(index));
      return 1;
    });
    stand_in(ReadFileToBlock, [this](recomp::GuestContext& c, uint32_t, uint32_t out) {
      c.write32(out, static_cast<uint32_t>(next_block++));
      return 1;
    });
    stand_in(LoadSoundSlot, [this](recomp::GuestContext& c, uint32_t out, uint32_t, int32_t, int32_t, int32_t) {
      c.write32(out, static_cast<uint32_t>(next_sound++));
      return 1;
    });
    // A negative slot is refused with 0. This lets the tests show that callers carry on after a
    // failed release.
    stand_in(FreeSoundSlot, [this](recomp::GuestContext&, int32_t slot) {
      freed_sounds.push_back(slot);
      return slot >= 0 ? 1 : 0;
    });
    // These report success, so a test that wants a failure replaces just the one step it is about.
    for (uint32_t a : {LoadTextBank.address, FreeTextBank.address, LoadBitmapPalette.address,
                       LoadBitmapPixels.address, BuildDataPath.address, IsRgb565.address, GetOptionWord3.address,
                       LoadMission.address, ExpandPixels8To16.address, ExpandPixelRect8To16.address})
      fake(a).returns(1);
    for (uint32_t a : {ClearMessageLines.address, ResetFrameTimer.address, SetCursorVisible.address,
                       InitViewCameras.address, ResetMouseButtons.address, SetOrderPhase.address})
      fake(a);
    // The mode is read at call time, so a test can change it between two entries.
    stand_in(GetGameMode, [this](recomp::GuestContext&) { return mode; });
    // Moves the phase to 1 as well as counting, so a test can tell a started turn from an entry
    // that leaves the phase at 0.
    stand_in(BeginNextTurn, [this](recomp::GuestContext& c) {
      ++turns_begun;
      c.write32(kTurnPhase, 1);
      return 1;
    });
  }

  // The counters start above the stale indices that LeavingFreesOnlyWhatThisVisitMade plants
  // (block 2, sound slot 1), so a leftover index can never be mistaken for one made during the
  // visit.
  int32_t next_block = 10, next_sound = 3, bytes_per_pixel = 2, turns_begun = 0;
  uint32_t mode = 1;
  std::vector<uint32_t> sizes;
  std::vector<int32_t> freed, freed_sounds;
};

TEST_F(TurnScreenTest, EnteringStartsTheNextTurnUnlessOneIsPending) {
  // A phase left over from earlier, which entering has to replace.
  ctx.write32(kTurnPhase, 6);
  auto& cameras = fake(InitViewCameras.address);
  auto& buttons = fake(ResetMouseButtons.address);
  auto& order_phase = fake(SetOrderPhase.address);
  auto& first_load = fake(LoadMission.address).returns(1);
  EXPECT_EQ(call(EnterTurnScreen), 1);
  EXPECT_EQ(first_load.last().arg(1), 0u) << "game mode 1 starts the mission afresh";
  EXPECT_EQ(cameras.count(), 1u);
  EXPECT_EQ(buttons.count(), 1u);
  ASSERT_EQ(order_phase.count(), 1u);
  EXPECT_EQ(order_phase.last().arg(1), 1u);
  EXPECT_EQ(turns_begun, 1);
  EXPECT_EQ(ctx.read32(kTurnPhase), 1u);
  EXPECT_EQ(ctx.read32(kTurnViewRect), 60u);
  EXPECT_EQ(ctx.read32(kTurnViewRect + 12), 340u);
  EXPECT_EQ(ctx.read32(kTurnFullViewRect + 8), 520u);
  EXPECT_EQ(ctx.read32(kTurnGaugeShown), 0u);
  // 640 pixels of 2 bytes make a row of 1280 bytes.
  EXPECT_EQ(ctx.read32(memory_block_entry(ctx.read_i32(kTurnPictureBlock)) + kBlockPitch), 1280u);

  ctx.write32(kNextTurnPending, 1);
  auto& pictures = fake(LoadTurnPictures.address).returns(1);
  auto& load = fake(LoadMission.address).returns(1);
  mode = 2;
  EXPECT_EQ(call(EnterTurnScreen), 1);
  EXPECT_EQ(turns_begun, 1);
  EXPECT_EQ(ctx.read32(kTurnPhase), 0u);
  EXPECT_EQ(pictures.count(), 1u);
  EXPECT_EQ(load.last().arg(1), 3u);
}

TEST_F(TurnScreenTest, AOneBytePerPixelDisplayStillHoldsTheWholeBackground) {
  // The allocation does not follow the pixel size but the pitch does: 640 * 480 * 2 = 614400 bytes
  // are reserved, while a row takes 640 * 1 = 640.
  bytes_per_pixel = 1;
  call(EnterTurnScreen);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes[0], 614400u) << "640 x 480 pixels of 2 bytes";
  EXPECT_EQ(ctx.read32(memory_block_entry(ctx.read_i32(kTurnPictureBlock)) + kBlockPitch), 640u);
}

TEST_F(TurnScreenTest, LeavingFreesOnlyWhatThisVisitMade) {
  // A loaded game left indices of another run in the block.
  for (uint32_t word : {kTurnPictureBlock, kTurnPictureColourBlock, kTurnGaugePictureBlock, kTurnGaugeColourBlock})
    ctx.write32(word, 2);
  // Stale like the block indices. Entering must reset it before its first step that can fail, or
  // leaving would free slot 1, which this visit never loaded.
  ctx.write32(kTurnSoundSlot, 1);
  fake(LoadTextBank.address).returns(0);  // the visit fails at its first step
  EXPECT_EQ(call(EnterTurnScreen), 0);
  fake(FreeTextBank.address).returns(0);  // a failed release goes on to the next
  EXPECT_EQ(call(LeaveTurnScreen), 1) << "leaving never fails";
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(freed_sounds, (std::vector<int32_t>{-1, -1}));

  fake(LoadTextBank.address).returns(1);
  EXPECT_EQ(call(EnterTurnScreen), 1);
  // Drops the temporary block 12. The failed visit took no index from the counter, so this visit's
  // blocks begin at 10.
  freed.clear();
  call(LeaveTurnScreen);
  EXPECT_EQ(freed, (std::vector<int32_t>{10, 11, 13, 14}));  // 12 was the temporary block, freed on entering
  // Leaving twice must not free twice, so the first call has to forget the indices it released.
  call(LeaveTurnScreen);
  EXPECT_EQ(freed.size(), 4u);
}

TEST_F(TurnScreenTest, TheBlockIsSavedAndLoadedByteForByte) {
  std::vector<uint8_t> block(kTurnScreenStateSize);
  // The factor is odd, so the bytes repeat only after 256 positions, and a shifted or truncated
  // copy would not compare equal.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13 + 1);
  plant_bytes(kTurnScreenState, block);
  // Written after the pattern, which had put 4 * 13 + 1 = 53 at byte 4. Finding 4 there in the
  // saved data shows that the phase is the block's second word.
  ctx.write32(kTurnPhase, 4);
  std::vector<uint8_t> written;
  stand_in(FileWrite, [&](recomp::GuestContext& c, uint32_t, uint32_t buffer, uint32_t count) {
    written.resize(count);
    recomp::copy_from_guest(c, written.data(), buffer, count);
    EXPECT_EQ(buffer, kTurnScreenState);
    return 1;
  });
  EXPECT_EQ(call(SaveTurnScreenState, 5u), 1);
  ASSERT_EQ(written.size(), 1100u);
  EXPECT_EQ(written[4], 4);

  // Clears the block so that the comparison below can succeed only if loading really fills it.
  guest_fill(ctx, kTurnScreenState, 0, kTurnScreenStateSize);
  stand_in(FileRead, [&](recomp::GuestContext& c, uint32_t, uint32_t buffer, uint32_t count) {
    recomp::copy_to_guest(c, buffer, written.data(), count);
    return 1;
  });
  EXPECT_EQ(call(LoadTurnScreenState, 5u), 1);
  std::vector<uint8_t> loaded(kTurnScreenStateSize);
  recomp::copy_from_guest(ctx, loaded.data(), kTurnScreenState, kTurnScreenStateSize);
  EXPECT_EQ(loaded, written);

  fake(FileWrite.address).returns(0);
  fake(FileRead.address).returns(0);
  EXPECT_EQ(call(SaveTurnScreenState, 5u), 0);
  EXPECT_EQ(call(LoadTurnScreenState, 5u), 0);
}

TEST_F(TurnScreenTest, TheActiveFlagIsTheFirstWordOfTheBlockAlone) {
  std::vector<uint8_t> block(kTurnScreenStateSize, 0x5a);
  // The address is spelled out, so the test also pins where the block lies. The filler 0x5a
  // exposes a write to any byte after the first word, and the byte before the block is checked
  // separately.
  plant_bytes(0x5229d0, block);
  call(SetTurnScreenActive);
  EXPECT_EQ(ctx.read32(0x5229d0), 1u);
  call(ClearTurnScreenActive);
  EXPECT_EQ(ctx.read32(0x5229d0), 0u);
  for (uint32_t at = 4; at < kTurnScreenStateSize; ++at) ASSERT_EQ(ctx.read8(0x5229d0 + at), 0x5a) << at;
  EXPECT_EQ(ctx.read8(0x5229d0 - 1), 0);
}

TEST_F(TurnScreenTest, ThePictureAreaIsRestoredInPlaceAndTheTableLeftAsFound) {
  call(EnterTurnScreen);
  freed.clear();
  auto& expand = fake(ExpandPixelRect8To16.address).returns(1);
  EXPECT_EQ(call(LoadTurnPictures), 1);
  ASSERT_EQ(expand.count(), 1u);
  // Entering used up blocks 10 to 14, so the temporary block is 15. Block 10 is the picture that
  // stays.
  const uint32_t temporary = kBlockMemory + 0x100000u * 15;
  const uint32_t picture = kBlockMemory + 0x100000u * 10;
  // The source has 1 byte per pixel and the target 2, so the same corner at column 60, row 34 lies
  // at 34 * 640 + 60 = 21820 in one and 34 * 1280 + 120 = 43640 in the other.
  EXPECT_EQ(expand.last().arg(1), temporary + 34 * 640 + 60);
  EXPECT_EQ(expand.last().arg(2), picture + 34 * 1280 + 120);
  EXPECT_EQ(expand.last().arg(3), ctx.read32(memory_block_entry(ctx.read_i32(kTurnPictureColourBlock)) + kBlockData));
  EXPECT_EQ(expand.last().arg(4), 640u);
  EXPECT_EQ(expand.last().arg(5), 1280u);
  EXPECT_EQ(expand.last().arg(6), 520u);
  EXPECT_EQ(expand.last().arg(7), 340u);
  EXPECT_EQ(freed, (std::vector<int32_t>{15}));

  // A failed read still has to release the temporary block, which is now 16.
  fake(LoadBitmapPixels.address).returns(0);
  EXPECT_EQ(call(LoadTurnPictures), 0);
  EXPECT_EQ(freed, (std::vector<int32_t>{15, 16}));

  // Without a block to read into nothing is expanded and nothing freed.
  fake(AllocMemBlock.address).returns(0);
  EXPECT_EQ(call(LoadTurnPictures), 0);
  EXPECT_EQ(expand.count(), 1u);
  EXPECT_EQ(freed, (std::vector<int32_t>{15, 16}));
}

TEST_F(TurnScreenTest, TheComputerPlayersSoundSlots) {
  EXPECT_EQ(call(InitComputerPlayer, 1), 1);
  EXPECT_EQ(call(GetComputerPlayerFlag), 1);
  EXPECT_EQ(call(SetComputerPlayerBusy, 7), 7);
  EXPECT_EQ(ctx.read32(kComputerPlayerBusy), 7u);
  // A guard value: a reset loop running one slot too far would turn this 5 into -1.
  ctx.write32(kComputerSoundSlots + 4 * kComputerSoundSlotCount, 5);  // the word after the slots
  EXPECT_EQ(call(ResetComputerPlayer), 1);
  EXPECT_EQ(ctx.read32(kComputerSoundSlots + 4 * kComputerSoundSlotCount), 5u);
  EXPECT_EQ(ctx.read_i32(kComputerSoundSlots + 4 * (kComputerSoundSlotCount - 1)), -1);
  ctx.write32(kComputerSoundSlots + 4 * kComputerSoundSlotCount, 0);
  // After the reset each slot holds -1, which marks it as empty, and empty slots are skipped
  // without calling FreeSoundSlot.
  EXPECT_EQ(call(FreeComputerPlayerSounds), 1);
  EXPECT_TRUE(freed_sounds.empty());
  // Slot 0 is a valid sound and must be freed. Only -1 counts as empty, so the -2 in the fifth
  // entry is passed on too, and that entry is set to -1 even though the release is refused.
  ctx.write32(kComputerSoundSlots + 4, 0);
  ctx.write32(kComputerSoundSlots + 16, 0xfffffffe);  // FreeSoundSlot refuses it
  EXPECT_EQ(call(ShutdownComputerPlayer), 1);
  EXPECT_EQ(freed_sounds, (std::vector<int32_t>{0, -2}));
  EXPECT_EQ(ctx.read_i32(kComputerSoundSlots + 16), -1);
}

// ---- messages ----

class TurnMessageTest : public TurnsTest {
 protected:
  TurnMessageTest() {
    // One code address per phase, 0 to 6. Phases 0, 3, 5 and 6 share the continue body at
    // 0x47d4bc.
    plant_dwords(kTurnMessagePhaseTable, {0x47d4bc, 0x47d48e, 0x47d4a5, 0x47d4bc, 0x47d340, 0x47d4bc, 0x47d4bc});
    fake(HandleDisplayMessage.address).returns(0);
    fake(OnMusicNotify.address).returns(0);
    stand_in(GetGameMode, [this](recomp::GuestContext&) { return mode; });
    stand_in(GetTurnCounter, [this](recomp::GuestContext&) { return round; });
    stand_in(IsMultiSideGame, [](recomp::GuestContext&) { return 0; });
    stand_in(CountActivePlayers, [](recomp::GuestContext&) { return 2; });
    stand_in(SetPlayerStatus, [this](recomp::GuestContext&, int32_t p, int32_t s) {
      statuses.push_back({p, s});
      return 1;
    });
    // The result depends on the player, so a recorded status shows whom it was evaluated for.
    stand_in(EvaluatePlayerStatus, [](recomp::GuestContext&, int32_t p) { return 3 + p; });
    stand_in(GetLocalGamePlayer, [](recomp::GuestContext&) { return 1; });
    // A character is its own edit code here, so sending character 5 produces edit code 5, the one
    // that gives up.
    stand_in(MapCharToEditCode, [](recomp::GuestContext& c, int32_t ch, uint32_t, uint32_t out) {
      c.write8(out, static_cast<uint8_t>(ch));
      return 1;
    });
    stand_in(RemoveAllUnitsOfPlayer, [this](recomp::GuestContext&, uint32_t p) { removed.push_back(p); });
    // The game calls Sleep through a pointer, so the slot is aimed at a fake. That fake pops its
    // one 4-byte argument itself, as the stdcall convention requires.
    plant32(kSleepSlot, 0x08400000u);
    sleep = &fake(0x08400000u).pops(4);
  }
  // Clears the output word first, so a screen code of 0 afterwards means that the handler wrote
  // none.
  int32_t message(uint32_t msg, uint32_t wparam = 0) {
    plant32(kTurnsScratch, 0);
    return call(TurnScreenMessage, msg, kTurnsScratch, wparam, 0u);
  }
  uint32_t next_screen() { return ctx.read32(kTurnsScratch); }

  uint32_t mode = 1;
  uint8_t round = 1;
  std::vector<std::pair<int32_t, int32_t>> statuses;
  std::vector<uint32_t> removed;
  recomp::testkit::Fake* sleep = nullptr;
};

TEST_F(TurnMessageTest, GivingUpTellsThePeersWithTheRightCode) {
  local_slot = 2;
  mode = 2;
  // Round 0 and a later round differ in both the code sent to the peers (32 or 29) and the screen
  // that follows (5 or 7).
  for (uint8_t r : {uint8_t{0}, uint8_t{4}}) {
    round = r;
    sent.clear();
    ctx.write32(kTurnPhase, 3);
    EXPECT_EQ(message(0x102, 5), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, kNetEveryone);
    EXPECT_EQ(sent[0].kind(), 4);
    EXPECT_EQ(sent[0].code(), r == 0 ? 32 : 29);
    // The local slot set above, which tells the peers who gave up.
    EXPECT_EQ(sent[0].bytes[8], 2);
    EXPECT_EQ(sent[0].bytes[12], 0);
    EXPECT_EQ(sleep->last().arg(1), 1000u);
    EXPECT_EQ(next_screen(), r == 0 ? 5u : 7u);  // the continue body of phase 3 writes over the 9
  }
  // One removal per pass, for the local player 1. The status list is not cleared between passes,
  // so 8 means four calls each; the second gives player 0 its evaluated status 3 + 0 = 3.
  EXPECT_EQ(removed, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(statuses.size(), 8u);
  EXPECT_EQ(statuses[1], (std::pair<int32_t, int32_t>{0, 3}));
}

TEST_F(TurnMessageTest, AKeyIsReadAsAKeyAndACharacterAsACharacter) {
  // Only key 0x70 (F1) maps to edit code 5. As a character 0x70 is 'p' and maps to itself, so
  // mixing up the two mappings would give up at the wrong message.
  stand_in(MapKeyToEditCode, [](recomp::GuestContext& c, int32_t key, uint32_t, uint32_t out) {
    c.write8(out, key == 0x70 ? 5 : 0);
    return 1;
  });
  ctx.write32(kTurnPhase, 3);
  message(0x102, 0x70);  // the character 'p': no give-up
  EXPECT_TRUE(statuses.empty());
  message(0x100, 0x70);  // the key whose edit code gives up
  EXPECT_FALSE(statuses.empty());
  // Every message goes by the music first.
  auto& music = fake(OnMusicNotify.address).returns(0);
  // The music handler receives the message and both parameters, but not the output pointer that
  // sits between them.
  call(TurnScreenMessage, 0x3b9u, kTurnsScratch, 7u, 9u);
  ASSERT_EQ(music.count(), 1u);
  EXPECT_EQ((std::array{music.last().arg(1), music.last().arg(2), music.last().arg(3)}), (std::array{0x3b9u, 7u, 9u}));
}

TEST_F(TurnMessageTest, TheChatWordHoldsTheKeysOnlyInANetworkGame) {
  stand_in(GetNetModuleWordA, [](GuestContext&) { return 1; });
  ctx.write32(kTurnPhase, 3);
  mode = 1;
  message(0x102, 5);
  EXPECT_FALSE(statuses.empty()) << "outside a network game the key gives up";
}

TEST_F(TurnMessageTest, AMessageTheDisplayTakesIsAnswered) {
  fake(HandleDisplayMessage.address).returns(1);
  EXPECT_EQ(message(0x1234), 1);
}

TEST_F(TurnMessageTest, GivingUpWithTheNextTurnPendingLeavesTheResultScreen) {
  ctx.write32(kTurnPhase, 3);
  // A pending turn sends the continue body down its other path, so the 9 written by giving up
  // survives instead of becoming 7.
  stand_in(GetNextTurnPending, [](recomp::GuestContext&) { return 1u; });
  fake(SetNextTurnPending.address).returns(1);
  fake(BeginNextTurn.address).returns(1);
  EXPECT_EQ(message(0x102, 5), 1);
  EXPECT_EQ(next_screen(), 9u) << "the continue body starts the pending turn and writes nothing";
}

TEST_F(TurnMessageTest, GivingUpWorksOnlyInPhaseThree) {
  ctx.write32(kTurnPhase, 1);
  EXPECT_EQ(message(0x102, 5), 1);
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(next_screen(), 9u);
  // Points phase 3 at the body of phase 1. The continue body no longer runs, so nothing replaces
  // the 9 with a 7.
  plant_dwords(kTurnMessagePhaseTable, {0x47d4bc, 0x47d48e, 0x47d4a5, 0x47d48e, 0x47d340, 0x47d4bc, 0x47d4bc});
  ctx.write32(kTurnPhase, 3);
  EXPECT_EQ(message(0x102, 5), 1);
  EXPECT_EQ(next_screen(), 9u);
  EXPECT_TRUE(sent.empty());  // not a network game
}

TEST_F(TurnMessageTest, PhaseDispatchAndOtherMessages) {
  // A left click (0x201) in each phase. Phase 7 lies past the table, so it is answered with 1 and
  // no screen code, and phase 4 alone returns 0.
  const struct {
    uint32_t phase;
    int32_t result;
    uint32_t code;
  } cases[] = {{2, 1, 4}, {4, 0, 0}, {7, 1, 0}, {0, 1, 7}, {5, 1, 7}, {6, 1, 7}};  // 6 is the table's last entry
  for (const auto& c : cases) {
    ctx.write32(kTurnPhase, c.phase);
    EXPECT_EQ(message(0x201), c.result) << c.phase;
    EXPECT_EQ(next_screen(), c.code) << c.phase;
  }
  EXPECT_EQ(message(0x200), 1);
  EXPECT_EQ(message(0x204), 0);
  EXPECT_EQ(next_screen(), 0u);

  ctx.write32(kTurnPhase, 0);
  ctx.write32(kNextTurnPending, 1);
  // Even when BeginNextTurn fails, the click is answered, the pending flag is cleared and no
  // screen code is written.
  auto& begin = fake(BeginNextTurn.address).returns(0);
  EXPECT_EQ(message(0x201), 1);
  EXPECT_EQ(begin.count(), 1u);
  EXPECT_EQ(ctx.read32(kNextTurnPending), 0u);
  EXPECT_EQ(next_screen(), 0u);
}

TEST_F(TurnMessageTest, ActivationTheCursorAndWindowMovesAreAnswered) {
  auto& cursor = fake(ApplySystemCursor.address).returns(1);
  auto& origin = fake(UpdateWindowOrigin.address);
  // A click in phase 2 would write screen code 4, so the 0 at the end shows that the last window
  // message did not reach the phase dispatch.
  ctx.write32(kTurnPhase, 2);
  EXPECT_EQ(message(0x1c), 1);
  EXPECT_EQ(cursor.count() + origin.count(), 0u);
  EXPECT_EQ(message(0x20), 1);
  ASSERT_EQ(cursor.count(), 1u);
  EXPECT_EQ(cursor.last().arg(1), 0u);
  plant32(kFullScreenFlag, 0);
  EXPECT_EQ(message(0x47), 0);
  EXPECT_EQ(origin.count(), 1u);
  plant32(kFullScreenFlag, 1);
  EXPECT_EQ(message(0x47), 0);
  EXPECT_EQ(origin.count(), 1u) << "full screen: the window has no origin to follow";
  EXPECT_EQ(next_screen(), 0u);
}

TEST_F(TurnMessageTest, PasswordGamesAskForThePasswordFirst) {
  mode = 4;
  // The default text stands for no password. The current player's text is compared with it:
  // "secret" differs and leads to the prompt, screen 17, while "NONE" matches and play continues
  // to screen 7.
  plant_cstr(kDefaultPlayerText2, "NONE");
  plant_cstr(kTurnsScratch + 64, "secret");
  stand_in(GetCurrentPlayer, [](recomp::GuestContext&) { return uint8_t{1}; });
  stand_in(GetPlayerText2, [](recomp::GuestContext&, int32_t) { return kTurnsScratch + 64; });
  auto& prompt = fake(SetPasswordScreenMode.address).returns(2);
  ctx.write32(kTurnPhase, 0);
  EXPECT_EQ(message(0x201), 0);
  EXPECT_EQ(next_screen(), 17u);
  EXPECT_EQ(prompt.last().arg(1), 2u);
  plant_cstr(kTurnsScratch + 64, "NONE");
  EXPECT_EQ(message(0x201), 1);
  EXPECT_EQ(next_screen(), 7u);
}

TEST_F(TurnMessageTest, AnOpenChatTakesTheKeysOfANetworkGame) {
  mode = 2;
  auto& chat = fake(HandleChatKey.address).returns(1);
  EXPECT_EQ(message(0x100, 13), 1);
  EXPECT_EQ(chat.count(), 1u);
  fake(HandleChatKey.address).returns(0);
  fake(StartChatInput.address).returns(0);
  // With chat input open, the click in phase 0 is answered but does not continue. Otherwise the
  // continue body would write screen code 7.
  ctx.write32(kChatInputActive, 1);
  ctx.write32(kTurnPhase, 0);
  EXPECT_EQ(message(0x201), 1);
  EXPECT_EQ(next_screen(), 0u);
}

}  // namespace
}  // namespace game::exe::test
