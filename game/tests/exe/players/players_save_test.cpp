// The player block in saved games: written byte for byte as it lies, with
// the second texts that differ from the default masked and the session byte
// of the moment; read back to the same block; and the spare copy that the
// between-mission screen takes.
#include "exe/net/network_session.h"
#include "players/players_test.h"

namespace game::exe::test {
namespace {

class PlayerSave : public PlayersTest {
 protected:
  PlayerSave() {
    stand_in(FileWrite, [this](recomp::GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
      EXPECT_EQ(handle, 0x88u);
      EXPECT_EQ(buffer, kPlayerBlock);
      file.resize(count);
      recomp::copy_from_guest(c, file.data(), buffer, count);
      return write_result;
    });
    stand_in(FileRead, [this](recomp::GuestContext& c, uint32_t handle, uint32_t buffer, uint32_t count) {
      EXPECT_EQ(handle, 0x88u);
      EXPECT_EQ(buffer, kPlayerBlock);
      const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(file.size()));
      recomp::copy_to_guest(c, buffer, file.data(), n);
      return read_result;
    });
  }
  // A block with every byte set and the four second texts given.
  void fill_block(const std::array<std::string, 4>& texts2) {
    for (uint32_t i = 0; i < kPlayerBlockSize; ++i) plant8(kPlayerBlock + i, static_cast<uint8_t>(i * 13 + 5));
    for (int32_t n = 0; n < 4; ++n) {
      guest_fill(ctx, player_text2(n), 0, kPlayerText2Size);
      plant_cstr(player_text2(n), texts2[n]);
    }
  }

  std::vector<uint8_t> file;
  int32_t write_result = 1, read_result = 1;
};

TEST_F(PlayerSave, TheRecordIsTheBlockWithItsTextsMaskedAndTheSessionByte) {
  fill_block({"secret", kDefaultText2Value, "", "PASSWORD2"});
  plant32(kVersionNumber, 0x12345699u);
  const auto plain = bytes_at(kPlayerBlock, kPlayerBlockSize);

  EXPECT_EQ(call(SavePlayerState, 0x88u), 1);

  ASSERT_EQ(file.size(), 720u);
  for (uint32_t i = 0; i < kPlayerBlockSize; ++i) {
    const uint32_t text_byte = i - player_block::kTexts2;
    const bool masked_text = text_byte < 100 && text_byte / kPlayerText2Size != 1;  // all but the default
    uint8_t expected = plain[i];
    if (i == player_block::kSessionByte3) expected = 0x99;
    else if (masked_text) expected = static_cast<uint8_t>(plain[i] ^ 0xFF);
    EXPECT_EQ(file[i], expected) << "byte " << i;
  }
  // Memory holds the plain texts again, and the session byte of the moment.
  auto now = bytes_at(kPlayerBlock, kPlayerBlockSize);
  EXPECT_EQ(now[player_block::kSessionByte3], 0x99);
  now[player_block::kSessionByte3] = plain[player_block::kSessionByte3];
  EXPECT_EQ(now, plain);
}

TEST_F(PlayerSave, LoadingGivesBackTheBlockThatWasSaved) {
  const std::array<std::string, 4> cases[] = {
      {"secret", kDefaultText2Value, "", "PASSWORD2"},
      {kDefaultText2Value, kDefaultText2Value, kDefaultText2Value, kDefaultText2Value},
      {"a 24-character password", "\xff\xfe", "x", "PASSWOR"},
  };
  for (const auto& texts : cases) {
    fill_block(texts);
    plant32(kVersionNumber, 0x42);
    call(SavePlayerState, 0x88u);
    const auto saved = bytes_at(kPlayerBlock, kPlayerBlockSize);

    guest_fill(ctx, kPlayerBlock, 0, kPlayerBlockSize);
    EXPECT_EQ(call(LoadPlayerState, 0x88u), 1);
    EXPECT_EQ(bytes_at(kPlayerBlock, kPlayerBlockSize), saved) << texts[0];
    for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(text_at(player_text2(n)), texts[n]);
    EXPECT_EQ(call(GetSessionByte3), 0x42);
  }
}

TEST_F(PlayerSave, FailedWritesAndReads) {
  fill_block({"secret", kDefaultText2Value, "", "x"});
  const auto plain = bytes_at(kPlayerBlock, kPlayerBlockSize);
  write_result = 0;
  EXPECT_EQ(call(SavePlayerState, 0x88u), 0);
  auto now = bytes_at(kPlayerBlock, kPlayerBlockSize);
  now[player_block::kSessionByte3] = plain[player_block::kSessionByte3];
  EXPECT_EQ(now, plain);  // the texts are plain again after a failed write too

  // A failed read leaves what it read, unmasked texts untouched by the mask.
  file.assign(720, 0xC3);
  read_result = 0;
  EXPECT_EQ(call(LoadPlayerState, 0x88u), 0);
  EXPECT_EQ(bytes_at(kPlayerBlock, kPlayerBlockSize), file);
}

TEST_F(PlayerSave, ScramblingTwiceGivesTheTextsBack) {
  fill_block({"one", kDefaultText2Value, "three", ""});
  const auto plain = bytes_at(kPlayerBlock, kPlayerBlockSize);
  call(ScramblePlayerTexts);
  EXPECT_EQ(text_at(player_text2(1)), kDefaultText2Value);
  EXPECT_NE(text_at(player_text2(0)), "one");
  EXPECT_EQ(ctx.read8(player_text2(0) + 24), 0xFF);  // the bytes after the terminator too
  call(ScramblePlayerTexts);
  EXPECT_EQ(bytes_at(kPlayerBlock, kPlayerBlockSize), plain);
}

TEST_F(PlayerSave, BackupAndRestoreCopyTheWholeBlock) {
  fill_block({"a", "b", "c", "d"});
  const auto plain = bytes_at(kPlayerBlock, kPlayerBlockSize);
  plant32(kPlayerBlockBackup - 4, 0x11111111u);   // GameVariant's neighbour stays
  call(BackupPlayerState);
  EXPECT_EQ(bytes_at(kPlayerBlockBackup, kPlayerBlockSize), plain);
  guest_fill(ctx, kPlayerBlock, 0x77, kPlayerBlockSize);
  call(RestorePlayerState);
  EXPECT_EQ(bytes_at(kPlayerBlock, kPlayerBlockSize), plain);
  EXPECT_EQ(ctx.read32(kPlayerBlockBackup - 4), 0x11111111u);
  EXPECT_EQ(ctx.read8(kPlayerBlock + kPlayerBlockSize), 0);  // nothing past the block
}

}  // namespace
}  // namespace game::exe::test
