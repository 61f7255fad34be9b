// Script files through the emulated file functions, the saved script state,
// the script table and the reference file.
#include <string>
#include <vector>

#include "common/image_rows_fixture.h"
#include "exe/common/image_data.h"
#include "exe/display/bitmaps.h"
#include "exe/shell/files.h"
#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

class ScriptFilesTest : public ScriptTest {
 protected:
  ScriptFilesTest() { plant_cstr(kScriptBlockName, "script"); }

  int32_t load(const std::string& bytes) {
    write_file("m.scr", bytes);
    plant_cstr(kText, "m.scr");
    plant32(kWord, 0xdeadu);
    return call(LoadScriptFile, kWord, kText);
  }
  int32_t block() { return ctx.read_i32(kWord); }
  std::string block_text(uint32_t length) {
    return guest_bytes(ctx.read32(memory_block_entry(block()) + kBlockData), length);
  }
  uint32_t block_size() { return ctx.read32(memory_block_entry(block()) + kBlockBytes); }
};

TEST_F(ScriptFilesTest, FilesBelowThirtyThousandBytesLoadWhole) {
  std::string text(29999, ' ');
  text.replace(0, 13, "a 1;\r\n:end\r\n ");
  ASSERT_EQ(load(text), 1);
  EXPECT_EQ(block_size(), 30000u);
  EXPECT_EQ(block_text(30000), text + '\0');  // the block's last byte is made a zero
  EXPECT_EQ(ctx.read32(memory_block_entry(block()) + kBlockName), ctx.read32(kScriptBlockName));
  EXPECT_TRUE(open_handles().empty());

  // One byte more is refused, with nothing allocated and nothing left open.
  const int before = blocks_in_use();
  EXPECT_EQ(load(text + " "), 0);
  EXPECT_EQ(blocks_in_use(), before);
  EXPECT_EQ(ctx.read32(kWord), 0xdeadu);
  EXPECT_TRUE(open_handles().empty());

  plant_cstr(kText, "missing.scr");
  EXPECT_EQ(call(LoadScriptFile, kWord, kText), 0);
}

// The loader's key, as the start finds it in the copy's code, for the
// time of a test.
struct LoaderKey {
  explicit LoaderKey(uint32_t key) { script_image_data().text_key = key; }
  ~LoaderKey() { script_image_data() = {}; }
};

TEST_F(ScriptFilesTest, AScrambledFileLoadsAsItsTextOneByteShorter) {
  const LoaderKey key(0x5a);
  const std::string text =
      "# the mission script\r\n>EvIs _A 6;\r\n  show \"welcome to the valley\" 1 2;\r\n"
      "  set _B 10;\r\n:end\r\n";
  std::string file(1, '\xfe');
  for (char c : text) file += static_cast<char>(c ^ 0x5a);
  ASSERT_EQ(load(file), 1);
  EXPECT_EQ(block_size(), file.size() + 1);  // the size word keeps the file's length + 1
  EXPECT_EQ(block_text(static_cast<uint32_t>(text.size())), text);

  // Any other first byte: loaded unchanged.
  ASSERT_EQ(load("\xfd"
                 "abc"),
            1);
  EXPECT_EQ(block_text(4),
            "\xfd"
            "abc");
}

// A copy whose key was not found loads its plain scripts; a scrambled one
// stops the game, naming the key's entry.
TEST_F(ScriptFilesTest, WithoutTheKeyAPlainFileLoadsAndAScrambledOneStops) {
  const LoaderKey key(0);
  ASSERT_EQ(load(":end\r\n"), 1);
  EXPECT_FATAL(load("\xfe" "abc"), "the game's scripts.text_key was read before");
}

// A copy whose loader passes the key 0 gives a key like any other: the
// start finds it, and a scrambled file loads as its text (each byte
// combined with 0), one byte shorter.
TEST_F(ScriptFilesTest, ACopyWhoseKeyIs0ReadsItsScrambledFiles) {
  resolve_image_entries(
      ctx, image_rows_test::descrambling_loader(LoadScriptFile.address, UnscrambleBuffer.address, 0, true));
  EXPECT_TRUE(image_word_found(script_image_data().text_key));
  ASSERT_EQ(load("\xfe" ":end\r\n"), 1);
  EXPECT_EQ(block_text(6), ":end\r\n");
  script_image_data() = {};
}

// A file that cannot be read is closed again; one that cannot be closed
// fails the load.
TEST_F(ScriptFilesTest, AFailedReadClosesTheFileAndAFailedCloseFails) {
  bool read_fails = true;
  stand_in(FileRead, [&](GuestContext& c, uint32_t file, uint32_t buffer, uint32_t count) {
    return read_fails ? 0 : FileRead.call_original(c, file, buffer, count);
  });
  EXPECT_EQ(load(":end\r\n"), 0);
  EXPECT_TRUE(open_handles().empty());

  read_fails = false;
  int closes = 0;
  stand_in(CloseFileHandle, [&](GuestContext& c, uint32_t handle) {
    ++closes;
    CloseFileHandle.call_original(c, handle);
    return 0u;
  });
  EXPECT_EQ(load(":end\r\n"), 0);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(ScriptFilesTest, FreeingABlockNotInUseFails) {
  ASSERT_EQ(load(":end\r\n"), 1);
  EXPECT_EQ(call(FreeScriptBlock, block()), 1);
  EXPECT_EQ(call(FreeScriptBlock, block()), 0);
  EXPECT_EQ(call(RunScript, block()), 0);
}

TEST_F(ScriptFilesTest, TheSavedStateIsTheFirst109BytesOfTheVariables) {
  std::vector<uint8_t> saved;
  stand_in(FileWrite, [&](GuestContext& c, uint32_t file, uint32_t buffer, uint32_t count) {
    EXPECT_EQ(file, 0x77u);
    saved.resize(count);
    recomp::copy_from_guest(c, saved.data(), buffer, count);
    return 1;
  });
  stand_in(FileRead, [&](GuestContext& c, uint32_t file, uint32_t buffer, uint32_t count) {
    EXPECT_EQ(file, 0x77u);
    EXPECT_EQ(count, saved.size());
    recomp::copy_to_guest(c, buffer, saved.data(), count);
    return 1;
  });
  for (int32_t i = 0; i < kScriptVariableCount; ++i)
    plant32(script_variable(i), 0x01020300u + static_cast<uint32_t>(i));
  plant32(kScriptTextArgs, 0x99999999u);
  ASSERT_EQ(call(SaveScriptState, 0x77u), 1);
  ASSERT_EQ(saved.size(), 109u);

  for (int32_t i = 0; i < kScriptVariableCount; ++i) plant32(script_variable(i), 0xaabbccddu);
  ASSERT_EQ(call(LoadScriptState, 0x77u), 1);
  for (int32_t i = 0; i < 27; ++i) EXPECT_EQ(ctx.read32(script_variable(i)), 0x01020300u + static_cast<uint32_t>(i));
  EXPECT_EQ(ctx.read32(script_variable(27)), 0xaabbcc1bu);  // only its low byte came back
  EXPECT_EQ(ctx.read32(kScriptTextArgs), 0x99999999u);

  stand_in(FileWrite, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  stand_in(FileRead, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(SaveScriptState, 0x77u), 0);
  EXPECT_EQ(call(LoadScriptState, 0x77u), 0);
}

TEST_F(ScriptFilesTest, ClearingTheTableTouchesOnlyItsHundredDwords) {
  guest_fill(ctx, kScriptTable - 4, 0x55, 408);
  call(ClearScriptTable);
  EXPECT_EQ(ctx.read32(kScriptTable - 4), 0x55555555u);
  for (int32_t i = 0; i < kScriptTableCount; ++i) EXPECT_EQ(ctx.read32(kScriptTable + 4 * i), 0u);
  EXPECT_EQ(ctx.read32(kScriptTable + 400), 0x55555555u);
}

TEST_F(ScriptFilesTest, TheReferenceFileIsWrittenFromTheGamesTexts) {
  constexpr uint32_t kFile = 0x4242u;
  auto& open = fake(0x0e000000u).returns(kFile);
  auto& stamp = fake(0x0e000010u).does([](GuestContext& c) { put_guest_text(c, c.read32(c.esp + 4), "today"); });
  auto& print = fake(0x0e000020u).returns(1);
  auto& close = fake(0x0e000030u).returns(0);
  plant32(kFopenSlot, 0x0e000000u);
  plant32(kExportStampSlot, 0x0e000010u);
  plant32(kFprintfSlot, 0x0e000020u);
  plant32(kFcloseSlot, 0x0e000030u);
  plant_cstr(kText, "ref.txt");

  ASSERT_EQ(call(ExportScriptFile, kText), 1);
  EXPECT_EQ(open.last().arg(1), kText);
  EXPECT_EQ(open.last().arg(2), kExportModeText);
  // The texts, in order, at 0x4c4000 + these.
  const uint16_t texts[] = {
      0xfd8, 0xf7c, 0xf78, 0xf60, 0xf48, 0xf30, 0xf18, 0xf78, 0xf7c, 0xf78, 0xe88, 0xf78, 0xe50, 0xe18, 0xde0,
      0xda8, 0xd70, 0xd38, 0xd00, 0xf78, 0xca4, 0xf78, 0xc98, 0xc88, 0xf78, 0xc80, 0xc78, 0xc6c, 0xf78, 0xc34,
      0xf78, 0xc80, 0xc28, 0xc18, 0xf78, 0xbe8, 0xc80, 0xbdc, 0xbcc, 0xf78, 0xb58, 0xf78, 0xc80, 0xb4c, 0xb38,
      0xf78, 0xb18, 0xf78, 0xc80, 0xb08, 0xaf4, 0xf78, 0xac8, 0xf78, 0xa60, 0xa48, 0xa30, 0xa2c, 0x9ec, 0x9d4,
      0x9bc, 0xa2c, 0x994, 0x984, 0xa2c, 0x970, 0x958, 0x93c, 0x938, 0xf78, 0xc80, 0x92c, 0x91c, 0xf78, 0x914};
  ASSERT_EQ(print.count(), std::size(texts));
  for (size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(print.calls()[i].arg(1), kFile) << "text " << i;
    EXPECT_EQ(print.calls()[i].arg(2), 0x4c4000u + texts[i]) << "text " << i;
  }
  EXPECT_EQ(print.calls()[3].arg(3), kText);
  EXPECT_EQ(print.calls()[5].arg(3), stamp.last().arg(1));
  EXPECT_EQ(print.calls()[74].arg(2), 0x4c4914u);
  EXPECT_EQ(close.last().arg(1), kFile);

  open.returns(0);
  EXPECT_EQ(call(ExportScriptFile, kText), 0);
  EXPECT_EQ(print.count(), 75u);
}

}  // namespace
}  // namespace game::exe::test
