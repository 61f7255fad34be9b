// The options record and its file, over real files of a temporary game
// folder: the first run's defaults, short and edited files, the getters and
// the words they force.
#include "exe/display/options.h"

#include <string>
#include <vector>

#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/display/options_panel.h"
#include "exe/players/players.h"
#include "exe/shell/text_banks.h"
#include "shell/shell_test.h"
#include "little_endian.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kOptionsDefaultName = 0x08003000u;
constexpr char kFile[] = "options.cfg";

using recomp::testkit::le32;
// Builds the file's image of option words, four bytes each with the lowest first: -512 becomes 00
// FE FF FF.
std::string words(std::initializer_list<int32_t> values) {
  std::string s;
  for (int32_t v : values) s += le32(v);
  return s;
}

// Runs the options code against real files in the game folder and replaces only the path builder
// and the cursor step. The record starts out filled with 0x5A, so bytes that the code leaves alone
// can be recognised.
class OptionsTest : public ShellTest {
 protected:
  OptionsTest() {
    plant_cstr(kOptionsFileName, kFile);
    // The name comes back unchanged, so the file lands directly in the temporary folder under its
    // plain name.
    stand_in(BuildDataPath, [](GuestContext&, uint32_t directory, uint32_t name) {
      EXPECT_EQ(directory, 6u);
      return name;
    });
    stand_in(ToggleOptionB, [this](GuestContext&, uint8_t direction) { applied.push_back(direction); });
    // Text 198 of bank 3 is the default name; bank 1 is the current one.
    plant32(text_bank(3) + kBankLoaded, 1);
    plant32(bank_text_slot(3, 198), plant_cstr(kOptionsDefaultName, "Player"));
    // Different from the bank that holds the default name, so a bank left switched would show.
    plant32(kCurrentTextBank, 1);
    // The record as the data image leaves it.
    for (uint32_t i = 0; i < kOptionsRecordSize; ++i) plant8(kOptionsRecord + i, 0x5A);
  }

  int32_t word(int32_t n) { return ctx.read_i32(option_word(n)); }
  std::string record() { return guest_bytes(kOptionsRecord, kOptionsRecordSize); }

  std::vector<uint8_t> applied;  // ToggleOptionB's directions
};

TEST_F(OptionsTest, FirstRunWritesTheDefaults) {
  EXPECT_TRUE(start_options(ctx));
  // Eleven words take 44 bytes and the name area 64, which makes a record of 108. "Player" and its
  // terminator use 7 of the 64.
  std::string expected = words({1, 25000, 0, -512, -512, -512, 0, 1, 2, 2, 3}) + "Player" + std::string(1, '\0');
  expected += std::string(64 - 7, '\x5A');  // the name area's bytes after the terminator stay
  EXPECT_EQ(read_file(kFile), expected);
  EXPECT_EQ(record(), expected);
  // The cursor step runs after a file was read, not after the defaults were written.
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(ctx.read_i32(kCurrentTextBank), 1);
}

TEST_F(OptionsTest, AShortFileFillsOnlyTheRecordsFirstBytes) {
  // An allowed value other than the default 3. The 0x5A filling would be out of range and
  // replaced, which would hide whether the word was left alone.
  plant32(option_word(10), 2);
  // Ten words, 40 bytes: the file ends just before word 10. The name still comes out as "Player",
  // so it has to be set before the file is read.
  write_file(kFile, words({-1, 0, 7, 0, 9, -1024, 2, 0, 3, 1}));
  EXPECT_TRUE(start_options(ctx));
  for (int32_t n = 0; n < 10; ++n) EXPECT_EQ(word(n), (std::vector<int32_t>{-1, 0, 7, 0, 9, -1024, 2, 0, 3, 1}[n]));
  EXPECT_EQ(word(10), 2);
  EXPECT_EQ(guest_text(kOptionsName), "Player");
  EXPECT_EQ(applied, std::vector<uint8_t>{kStepApply});
}

TEST_F(OptionsTest, WordsAnEditedFileGetsWrongAreSetToTheirDefaults) {
  // Every word but the two reserved ones out of range, and a name without
  // its terminator.
  write_file(kFile, words({0, 12345, 77, 5, 66, -1, 3, 2, 0, 3, 4}) + std::string(64, 'N'));
  EXPECT_EQ(call(LoadOptionsFile), 1);
  // Words 2 and 4 have no range, so 77 and 66 are kept while the other nine go back to their
  // defaults.
  for (int32_t n = 0; n < kOptionWordCount; ++n)
    EXPECT_EQ(word(n), (std::vector<int32_t>{1, 25000, 77, -512, 66, -512, 0, 1, 2, 2, 3}[n])) << n;
  // The last of the 64 bytes is made the terminator, which leaves 63 characters.
  EXPECT_EQ(guest_text(kOptionsName), std::string(63, 'N'));
}

// Every value a word's range allows is kept; the neighbours of the values
// are put back to the default.
TEST_F(OptionsTest, EachAllowedValueOfAWordIsKept) {
  // Words 2 and 4 have no row, as they are not checked.
  const struct {
    int32_t word;
    std::vector<int32_t> kept, refused;
  } ranges[] = {
      {0, {1, -1}, {0, 2, -2}},
      {1, {0, 10000, 25000, 50000}, {1, 9999, 50001}},
      {3, {0, -512, -1024, -10000}, {1, -1, -511, -513, -1023, -10001}},
      {5, {0, -512, -1024, -10000}, {1, -1, -511, -513, -1025, -9999}},
      {6, {0, 1, 2}, {-1, 3}},
      {7, {0, 1}, {-1, 2}},
      {8, {1, 2, 3}, {0, 4}},
      {9, {1, 2}, {0, 3}},
      {10, {1, 2, 3}, {0, 4}},
  };
  const int32_t defaults[] = {1, 25000, 0, -512, -512, -512, 0, 1, 2, 2, 3};
  for (const auto& r : ranges) {
    for (bool keep : {true, false}) {
      for (int32_t v : keep ? r.kept : r.refused) {
        // The other words hold their defaults, so only the word under test can be out of range.
        std::string file = words({1, 25000, 0, -512, -512, -512, 0, 1, 2, 2, 3});
        // Word n starts at byte 4n, so word 6 replaces bytes 24 to 27.
        file.replace(4 * static_cast<size_t>(r.word), 4, le32(v));
        write_file(kFile, file + std::string(64, 'N'));
        EXPECT_EQ(call(LoadOptionsFile), 1);
        EXPECT_EQ(word(r.word), keep ? v : defaults[r.word]) << "word " << r.word << ": " << v;
      }
    }
  }
}

TEST_F(OptionsTest, ALongDefaultNameStaysInsideTheRecord) {
  plant_cstr(kOptionsDefaultName, std::string(100, 'x'));
  // A guard byte right behind the record; a copy of all 100 characters would run over it.
  plant8(kOptionsRecord + kOptionsRecordSize, 0x77);
  EXPECT_TRUE(start_options(ctx));
  EXPECT_EQ(guest_text(kOptionsName), std::string(63, 'x'));
  EXPECT_EQ(ctx.read8(kOptionsRecord + kOptionsRecordSize), 0x77);
}

// Saving must open the file without truncating it: the 108 bytes of the record replace the start
// and the last 12 of the 120 remain.
TEST_F(OptionsTest, SavingKeepsTheBytesOfALongerFile) {
  write_file(kFile, std::string(120, 'z'));
  for (int32_t n = 0; n < kOptionWordCount; ++n) plant32(option_word(n), static_cast<uint32_t>(n));
  EXPECT_EQ(call(SaveOptionsFile), 1);
  EXPECT_EQ(read_file(kFile), record() + std::string(12, 'z'));
}

TEST_F(OptionsTest, FailedOpensAreReported) {
  EXPECT_EQ(call(LoadOptionsFile), 0);  // no file
  stand_in(OpenFileReadWrite, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(SaveOptionsFile), 0);
  // There is still no file, so start-up has to write one, and the refused open makes it fail.
  EXPECT_FALSE(start_options(ctx));  // the defaults can't be written
}

// The open succeeds here and the transfer fails, so a handle exists that must be closed on the way
// out.
TEST_F(OptionsTest, AFailedReadOrWriteClosesTheFile) {
  write_file(kFile, std::string(108, 'z'));
  stand_in(FileWrite, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(SaveOptionsFile), 0);
  EXPECT_TRUE(open_handles().empty());
  stand_in(FileRead, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
  EXPECT_EQ(call(LoadOptionsFile), 0);
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(OptionsTest, AFailedCloseFailsTheLoad) {
  write_file(kFile, std::string(108, '\0'));
  // Reports failure and pops 4 bytes, the one argument of a stdcall close. The open and the read
  // go well, so the load's 0 can come only from the close.
  fake(0x0E000600u).returns(0).pops(4);
  plant32(kCloseHandleSlot, 0x0E000600u);
  EXPECT_EQ(call(LoadOptionsFile), 0);
}

// The plain getters: each answers its own word of the record, whatever the
// words around it hold.
TEST_F(OptionsTest, PlainGettersAnswerTheirOwnWord) {
  // Written as a bare address, so the getters are checked against the record's place in the image
  // and not against option_word. Each word gets its own value: word 5 holds 0x105.
  for (uint32_t w = 0; w < 11; ++w) plant32(0x5129d8 + 4 * w, 0x100 + w);
  const struct {
    uint32_t getter;
    int32_t word;
  } cases[] = {{GetOptionWord0.address, 0}, {GetOptionWord3.address, 3}, {GetOptionWord5.address, 5},
               {GetOptionWord7.address, 7}};
  for (const auto& c : cases)
    EXPECT_EQ((call<recomp::Cdecl, int32_t()>(c.getter)), 0x100 + c.word) << "word " << c.word;
  // Word 5 again, at 0x5129d8 + 20; a negative volume must come back with its sign.
  plant32(0x5129ec, static_cast<uint32_t>(-10000));
  EXPECT_EQ(call(GetOptionWord5), -10000);
}

// The getter also writes: when the level is forced, the 1 replaces the stored 2. Only one active
// player in a game that is not multi-sided keeps the chosen level.
TEST_F(OptionsTest, DifficultyIsForcedToOneUnlessOneSidePlaysAlone) {
  struct Case {
    int32_t active, multi_side, result;
  };
  for (const Case& c : {Case{1, 0, 2}, Case{2, 0, 1}, Case{0, 0, 1}, Case{1, 1, 1}}) {
    plant32(option_word(kOptionDifficulty), 2);
    stand_in(CountActivePlayers, [c](GuestContext&) { return c.active; });
    stand_in(IsMultiSideGame, [c](GuestContext&) { return c.multi_side; });
    EXPECT_EQ(call(GetOptionWord6), c.result) << c.active << c.multi_side;
    EXPECT_EQ(word(kOptionDifficulty), c.result);
  }
  // The forced level is what the file gets next.
  EXPECT_EQ(call(SaveOptionsFile), 1);
  // Byte 24 is where word 6 starts; the last case forced it to 1.
  EXPECT_EQ(read_file(kFile).substr(24, 4), le32(1));
}

// The getters answer 2 without storing it, so the words still hold 3 and 1 and count again once
// the display mode changes back.
TEST_F(OptionsTest, TheEngineDisplayReadsTwoForWordsEightAndNine) {
  plant32(option_word(8), 3);
  plant32(option_word(9), 1);
  plant32(kDisplayMode, kDisplayGlide);
  EXPECT_EQ(call(GetOptionWord8), 2);
  EXPECT_EQ(call(GetOptionWord9), 2);
  EXPECT_EQ(word(8), 3);
  EXPECT_EQ(word(9), 1);
  plant32(kDisplayMode, kDisplayDDraw16);
  EXPECT_EQ(call(GetOptionWord8), 3);
  EXPECT_EQ(call(GetOptionWord9), 1);
}

// The setter returns its argument whether or not it was accepted, so only the getter shows that 0,
// 4 and -1 were refused.
TEST_F(OptionsTest, WordTenTakesOneToThreeOnly) {
  plant32(option_word(10), 2);
  for (int32_t v : {0, 4, -1}) {
    EXPECT_EQ(call(SetOptionWord10, v), v);
    EXPECT_EQ(call(GetOptionWord10), 2);
  }
  EXPECT_EQ(call(SetOptionWord10, 3), 3);
  EXPECT_EQ(call(GetOptionWord10), 3);
  EXPECT_EQ(call(SetOptionWord10, 1), 1);
  EXPECT_EQ(call(GetOptionWord10), 1);
}

}  // namespace
}  // namespace game::exe::test
