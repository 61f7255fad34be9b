// The texture-load callback: raw and compressed textures from the texture
// data file, failed reads, and the file routines under it.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine_binding/engine_binding_fixture.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kFileBuffer = 0x05000000u;
constexpr uint32_t kSlot = 0x06000000u;
constexpr uint32_t kTextureNameText = 0x08003000u;

std::string texture_pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
  return s;
}

class TextureFiles : public EngineBindingTest {
 protected:
  TextureFiles() {
    bind_slots();
    plant32(kTextureFileBlockIndex, 3);
    plant32(memory_block_entry(3) + kBlockInUse, 1);
    plant32(memory_block_entry(3) + kBlockData, kFileBuffer);
    plant_cstr(kEngineParams + kParamsTextureDirectory, "");
    plant_cstr(kTextureDataFileName, "TEXTURES.DAT");
    file = texture_pattern(3 * kTextureSlotBytes, 1);
    write_file("TEXTURES.DAT", file);
  }
  std::string guest(uint32_t at, uint32_t n) {
    std::string s(n, '\0');
    recomp::copy_from_guest(ctx, s.data(), at, n);
    return s;
  }
  // Records the handles closed, and closes them.
  void record_closes() {
    stand_in(CloseFileHandle, [this](recomp::GuestContext& c, uint32_t handle) {
      closed.push_back(handle);
      return CloseFileHandle.call_original(c, handle);
    });
  }
  std::string file;
  std::vector<uint32_t> closed;
};

TEST_F(TextureFiles, ARawTextureIsCopiedIntoTheSlot) {
  EXPECT_EQ(call(LoadTextureSlot, 262144u, kTextureSlotBytes, kSlot), 1);
  EXPECT_EQ(guest(kSlot, kTextureSlotBytes), file.substr(262144, kTextureSlotBytes));
  EXPECT_EQ(entry(54).count(), 0u);
  EXPECT_EQ(call(GetTextureLoadCount), 1u);
}

TEST_F(TextureFiles, ACompressedTextureIsReadIntoTheBufferAndDecoded) {
  EXPECT_EQ(call(LoadTextureSlot, 1000u, 9000u, kSlot), 1);
  EXPECT_EQ(guest(kFileBuffer, 9000), file.substr(1000, 9000));
  const auto& decode = entry(54).last();
  EXPECT_EQ(std::vector<uint32_t>({decode.arg(1), decode.arg(2), decode.arg(3)}),
            (std::vector<uint32_t>{kFileBuffer, kSlot, 256}));
}

TEST_F(TextureFiles, WithoutTheFileEveryFillStillCountsAndTheBufferIsDecodedAgain) {
  ASSERT_EQ(call(LoadTextureSlot, 0u, 9000u, kSlot), 1);
  std::filesystem::remove(std::filesystem::path(host().game_folder) / "TEXTURES.DAT");
  plant_bytes(kSlot, {9, 9, 9, 9});
  EXPECT_EQ(call(LoadTextureSlot, 0u, kTextureSlotBytes, kSlot), 1);  // raw: slot untouched
  EXPECT_EQ(guest(kSlot, 4), std::string(4, '\x09'));
  EXPECT_EQ(call(LoadTextureSlot, 5000u, 4000u, kSlot), 1);  // compressed: the earlier picture
  EXPECT_EQ(guest(kFileBuffer, 9000), file.substr(0, 9000));
  EXPECT_EQ(entry(54).count(), 2u);
  EXPECT_EQ(call(GetTextureLoadCount), 3u);
}

TEST_F(TextureFiles, ACompressedLengthPastTheBufferIsNotRead) {
  plant32(kFileBuffer + kTextureFileBytes, 0xC0FFEE11u);  // what lies behind the buffer
  plant32(kFileBuffer, 0xAAAAAAAAu);
  for (uint32_t length : {kTextureFileBytes + 1, 3 * kTextureSlotBytes}) {
    EXPECT_EQ(call(LoadTextureSlot, 0u, length, kSlot), 1);
    EXPECT_EQ(ctx.read32(kFileBuffer), 0xAAAAAAAAu);
    EXPECT_EQ(ctx.read32(kFileBuffer + kTextureFileBytes), 0xC0FFEE11u);
  }
  EXPECT_EQ(entry(54).count(), 2u);
  EXPECT_EQ(call(GetTextureLoadCount), 2u);
}

// The file's name is the texture directory of EngineParams followed by the
// data file's name.
TEST_F(TextureFiles, TheFileLiesInTheTextureDirectory) {
  std::filesystem::create_directories(std::filesystem::path(host().game_folder) / "tex");
  const std::string other = texture_pattern(3 * kTextureSlotBytes, 5);
  write_file("tex/TEXTURES.DAT", other);
  plant_cstr(kEngineParams + kParamsTextureDirectory, "tex\\");
  EXPECT_EQ(call(LoadTextureSlot, 1000u, 9000u, kSlot), 1);
  EXPECT_EQ(guest(kFileBuffer, 9000), other.substr(1000, 9000));
}

// A directory of 259 characters or more leaves room for only four of the
// file name's: the name stays inside its 264 bytes.
TEST_F(TextureFiles, AnOverlongDirectoryKeepsTheNameInsideItsBuffer) {
  std::string directory;
  std::filesystem::path folder(host().game_folder);
  for (int i = 0; i < 129; ++i) {
    directory += "d\\";
    folder /= "d";
  }
  std::filesystem::create_directories(folder);
  const std::string cut = texture_pattern(20000, 9);
  std::ofstream(folder / "dTEXT", std::ios::binary) << cut;
  std::ofstream(folder / "dTEXTURES.DAT", std::ios::binary) << file;
  plant_cstr(kEngineParams + kParamsTextureDirectory, directory + std::string(41, 'd'));
  EXPECT_EQ(call(LoadTextureSlot, 100u, 9000u, kSlot), 1);
  EXPECT_EQ(guest(kFileBuffer, 9000), cut.substr(100, 9000));
  EXPECT_EQ(call(GetTextureLoadCount), 1u);
}

TEST_F(TextureFiles, ReadTextureFileAllocatesWhenGivenNoDestination) {
  plant_cstr(kTextureNameText, "TEXTURES.DAT");
  const uint32_t buffer = call(ReadTextureFile, kTextureNameText, 0u, 77u, 500u);
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(guest(buffer, 500), file.substr(77, 500));
}

// A failed read frees the buffer the call allocated, and only that one; the
// file is closed on every way out.
TEST_F(TextureFiles, AFailedReadCallIsAFailedTextureRead) {
  plant_cstr(kTextureNameText, "TEXTURES.DAT");
  fake(0x0E100000u).returns(0).pops(20);
  plant32(kReadFileSlot, 0x0E100000u);
  std::vector<uint32_t> allocated;
  stand_in(AllocateBuffer, [&](recomp::GuestContext& c, uint32_t size) {
    allocated.push_back(AllocateBuffer.call_original(c, size));
    return allocated.back();
  });
  recomp::testkit::Fake& free = fake(0x0E200000u);
  plant32(kFreeSlot, 0x0E200000u);
  record_closes();
  EXPECT_EQ(call(ReadTextureFile, kTextureNameText, 0u, 0u, 500u), 0u);
  ASSERT_EQ(allocated.size(), 1u);
  EXPECT_EQ(free.single().arg(1), allocated[0]);
  EXPECT_EQ(closed.size(), 1u);
  free.forget_calls();
  EXPECT_EQ(call(ReadTextureFile, kTextureNameText, kSlot, 0u, 500u), 0u);
  EXPECT_EQ(free.count(), 0u);
  EXPECT_EQ(allocated.size(), 1u);
  EXPECT_EQ(closed.size(), 2u);
  EXPECT_EQ(call(LoadTextureSlot, 0u, kTextureSlotBytes, kSlot), 1);
  EXPECT_EQ(call(GetTextureLoadCount), 1u);
}

// No buffer to be had: nothing is read (not into address 0 either), the file is closed.
TEST_F(TextureFiles, NoBufferNoRead) {
  plant_cstr(kTextureNameText, "TEXTURES.DAT");
  stand_in(AllocateBuffer, [](recomp::GuestContext&, uint32_t) { return 0u; });
  record_closes();
  guest_fill(ctx, 0, 0x5a, 0x200);
  EXPECT_EQ(call(ReadTextureFile, kTextureNameText, 0u, 0u, 500u), 0u);
  EXPECT_EQ(closed.size(), 1u);
  for (uint32_t at = 0; at < 0x200; at += 4) ASSERT_EQ(ctx.read32(at), 0x5a5a5a5au) << at;
}

// A read that succeeds closes the file too and gives the destination.
TEST_F(TextureFiles, EveryWayOutClosesTheFile) {
  plant_cstr(kTextureNameText, "TEXTURES.DAT");
  record_closes();
  EXPECT_EQ(call(ReadTextureFile, kTextureNameText, kSlot, 0u, 500u), kSlot);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_NE(closed[0], 0xFFFFFFFFu);

  // The information call fails: nothing is read, the handle is closed all the same.
  const uint32_t info_slot = ctx.read32(kGetFileInformationByHandleSlot);
  fake(0x0E300000u).returns(0).pops(8);
  plant32(kGetFileInformationByHandleSlot, 0x0E300000u);
  closed.clear();
  plant32(kSlot, 0x5A5A5A5Au);
  EXPECT_EQ(call(ReadTextureFile, kTextureNameText, kSlot, 0u, 500u), 0u);
  EXPECT_EQ(closed.size(), 1u);
  EXPECT_EQ(ctx.read32(kSlot), 0x5A5A5A5Au);
  plant32(kGetFileInformationByHandleSlot, info_slot);

  // No memory for the buffer.
  closed.clear();
  stand_in(AllocateBuffer, [](recomp::GuestContext&, uint32_t) { return 0u; });
  EXPECT_EQ(call(ReadTextureFile, kTextureNameText, 0u, 0u, 500u), 0u);
  EXPECT_EQ(closed.size(), 1u);
}

}  // namespace
}  // namespace game::exe::test
