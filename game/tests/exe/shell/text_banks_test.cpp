// Text banks: loading a bank file (run by a small stand-in of the script
// module whose lines are "number text"), selecting and freeing banks, and
// storing texts, replacements included, inside a bank's storage.
#include "exe/shell/text_banks.h"

#include <sstream>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/process.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The script reader's text buffer, from which the set-text command stores.
constexpr uint32_t kScriptText = 0x50b8c0u;
constexpr uint32_t kStorage = 0x08100000u;
constexpr uint8_t kFree = 0xEE;

class TextBankTest : public ShellTest {
 protected:
  TextBankTest() {
    plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
    plant_cstr(kTextBankFileFormat, "%s_%s.txt");
    plant_cstr(kTextBankStorageName, "texts");
    plant_cstr(kLanguageName, "english");
    plant_cstr(path_entry(kTextDirectory), "TEXT\\");
    plant_cstr(kPathJoinFormat, "%s%s");
    plant32(kCurrentTextBank, 0xFFFFFFFFu);
    std::filesystem::create_directory(folder() / "TEXT");

    // The script module: loads the file into a block of its own, runs its
    // lines as set-text commands, frees the block.
    stand_in(LoadScriptFile, [this](GuestContext& c, uint32_t block_out, uint32_t path) {
      scripts_loaded.push_back(guest_text(path));
      if (script_load_fails) return 0;
      const uint32_t handle = kOtherWord, size = kOtherWord + 4;
      if (OpenFileRead(c, handle, path) == 0) return 0;
      FileSize(c, c.read32(handle), size);
      AllocMemBlock(c, block_out, c.read32(size) + 1, kTextBankStorageName);
      FileRead(c, c.read32(handle), GetMemBlockPtr(c, c.read_i32(block_out)), c.read32(size));
      CloseFileHandle(c, c.read32(handle));
      return 1;
    });
    stand_in(RunScript, [this](GuestContext& c, int32_t block) {
      const uint32_t entry = memory_block_entry(block);
      std::istringstream lines(guest_bytes(c.read32(entry + kBlockData), c.read32(entry + kBlockBytes) - 1));
      int32_t n;
      std::string text;
      while (lines >> n && std::getline(lines >> std::ws, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text == "FAIL") return 0;
        plant_cstr(kScriptText, text);
        SetBankText(c, n, kScriptText);
      }
      return 1;
    });
    stand_in(FreeScriptBlock, [](GuestContext& c, int32_t block) { return FreeMemBlock(c, block); });
  }

  std::filesystem::path folder() { return std::filesystem::path(host().game_folder); }
  void bank_file(const std::string& name, const std::string& lines) {
    write_file("TEXT/english_" + name + ".txt", lines);
  }
  int32_t load(int32_t bank, const std::string& name) { return call(LoadTextBank, bank, plant_cstr(kText, name)); }
  uint32_t field(int32_t bank, uint32_t offset) { return ctx.read32(text_bank(bank) + offset); }
  std::string text(int32_t n) {
    const uint32_t at = call(GetBankText, n);
    return at == 0 ? "(none)" : guest_text(at);
  }

  // A loaded bank of `size` bytes of storage at kStorage, made current; the
  // bytes behind the storage watch for writes past it.
  void empty_bank(int32_t bank, uint32_t size) {
    recomp::guest_fill(ctx, kStorage, kFree, size + 64);
    plant32(text_bank(bank) + kBankLoaded, 1);
    plant32(text_bank(bank) + kBankStorageSize, size);
    plant32(text_bank(bank) + kBankStorage, kStorage);
    plant32(text_bank(bank) + kBankCursor, kStorage);
    recomp::guest_fill(ctx, text_bank(bank) + kBankTexts, 0, 4 * kBankTextCount);
    storage_size_ = size;
    SelectTextBank(ctx, bank);
  }
  int32_t set(int32_t n, const std::string& s) { return call(SetBankText, n, plant_cstr(kOtherText, s)); }
  std::string storage() { return guest_bytes(kStorage, storage_size_); }
  bool nothing_behind_storage() { return guest_bytes(kStorage + storage_size_, 64) == std::string(64, kFree); }
  uint32_t cursor() { return field(ctx.read_i32(kCurrentTextBank), kBankCursor); }

  std::vector<std::string> scripts_loaded;
  bool script_load_fails = false;
  uint32_t storage_size_ = 0;
};

TEST_F(TextBankTest, LoadingRunsTheBankFileIntoAStorageOfItsSize) {
  const std::string lines = "3 Attack\r\n0 Move\r\n399 Last one\r\n";
  bank_file("units", lines);
  ASSERT_EQ(load(4, "units"), 1);

  EXPECT_EQ(call(GetTextBank), 4);
  EXPECT_EQ(field(4, kBankLoaded), 1u);
  EXPECT_EQ(field(4, kBankStorageSize), lines.size());
  EXPECT_EQ(field(4, kBankStorage), GetMemBlockPtr(ctx, field(4, kBankBlock)));
  EXPECT_EQ(guest_text(memory_block_entry(field(4, kBankBlock)) + kBlockName), "texts");
  ASSERT_EQ(scripts_loaded.size(), 1u);
  EXPECT_EQ(scripts_loaded[0], "TEXT\\english_units.txt");

  // Laid out in the order stored, each with its zero.
  EXPECT_EQ(guest_bytes(field(4, kBankStorage), 21), std::string("Attack\0Move\0Last one\0", 21));
  EXPECT_EQ(field(4, kBankCursor), field(4, kBankStorage) + 21);
  EXPECT_EQ(text(3), "Attack");
  EXPECT_EQ(text(0), "Move");
  EXPECT_EQ(text(399), "Last one");
  EXPECT_EQ(call(HasBankText, 0), 1);
  EXPECT_EQ(call(GetBankText, 1), 0u);  // an empty slot
  EXPECT_EQ(call(HasBankText, 1), 0);

  EXPECT_EQ(blocks_in_use(), 1);  // the storage; the script's block went
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(TextBankTest, ABankLoadedAlreadyOrOutOfRangeIsRefused) {
  bank_file("a", "1 First\r\n");
  bank_file("b", "1 Second\r\n");
  ASSERT_EQ(load(2, "a"), 1);
  call(SelectTextBank, 3);
  const uint32_t storage = field(2, kBankStorage);
  EXPECT_EQ(load(2, "b"), 0);
  EXPECT_EQ(call(GetTextBank), 3);  // still the one selected
  EXPECT_EQ(field(2, kBankStorage), storage);
  call(SelectTextBank, 2);
  EXPECT_EQ(text(1), "First");

  for (int32_t bank : {-1, 6}) {
    EXPECT_EQ(load(bank, "b"), 0) << bank;
    EXPECT_EQ(call(SelectTextBank, bank), 0) << bank;
    EXPECT_EQ(call(FreeTextBank, bank), 0) << bank;
  }
  EXPECT_EQ(call(GetTextBank), 2);
  EXPECT_EQ(scripts_loaded.size(), 1u);
}

TEST_F(TextBankTest, FailuresOfTheFileAndTheScript) {
  // No file: nothing is taken, but the bank was made current first.
  EXPECT_EQ(load(1, "missing"), 0);
  EXPECT_EQ(field(1, kBankLoaded), 0u);
  EXPECT_EQ(call(GetTextBank), 1);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_TRUE(open_handles().empty());

  // A script that fails half way leaves the bank loaded with the texts it
  // stored, and gives its own block back.
  bank_file("half", "0 Kept\r\n1 FAIL\r\n2 Never\r\n");
  EXPECT_EQ(load(1, "half"), 0);
  EXPECT_EQ(field(1, kBankLoaded), 1u);
  EXPECT_EQ(text(0), "Kept");
  EXPECT_EQ(text(2), "(none)");
  EXPECT_EQ(blocks_in_use(), 1);
  EXPECT_EQ(call(FreeTextBank, 1), 1);
  EXPECT_EQ(blocks_in_use(), 0);

  // A script that can't be loaded.
  script_load_fails = true;
  EXPECT_EQ(load(1, "half"), 0);
  EXPECT_EQ(field(1, kBankLoaded), 1u);
  EXPECT_EQ(call(FreeTextBank, 1), 1);
  EXPECT_EQ(blocks_in_use(), 0);
}

TEST_F(TextBankTest, TextNumbersOutsideTheBankGiveNothing) {
  empty_bank(0, 64);
  ASSERT_EQ(set(0, "zero"), 1);
  ASSERT_EQ(set(399, "last"), 1);
  EXPECT_EQ(text(399), "last");
  for (int32_t n : {400, -1, 1000000}) {
    EXPECT_EQ(call(GetBankText, n), 0u) << n;
    EXPECT_EQ(call(HasBankText, n), 0) << n;
    EXPECT_EQ(set(n, "x"), 0) << n;
  }
  EXPECT_EQ(cursor(), kStorage + 10);
}

TEST_F(TextBankTest, AFreedBankGivesNoTextsEvenWhenSelected) {
  bank_file("menu", "7 Quit\r\n");
  ASSERT_EQ(load(0, "menu"), 1);
  ASSERT_EQ(call(FreeTextBank, 0), 1);
  EXPECT_EQ(call(GetTextBank), -1);
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(call(GetBankText, 7), 0u);
  EXPECT_EQ(call(HasBankText, 7), 0);
  EXPECT_EQ(call(FreeTextBank, 0), 0);  // not loaded any more

  // Its slots still point into the released storage: selecting it again
  // must not make them readable, nor the storage writable.
  ASSERT_NE(ctx.read32(bank_text_slot(0, 7)), 0u);
  EXPECT_EQ(call(SelectTextBank, 0), 1);
  EXPECT_EQ(call(GetBankText, 7), 0u);
  EXPECT_EQ(call(HasBankText, 7), 0);
  EXPECT_EQ(set(8, "stale"), 0);
  EXPECT_EQ(ctx.read32(bank_text_slot(0, 8)), 0u);

  // Freeing another bank than the current one keeps the current one.
  bank_file("menu", "7 Quit\r\n");
  ASSERT_EQ(load(0, "menu"), 1);
  ASSERT_EQ(load(5, "menu"), 1);
  ASSERT_EQ(call(FreeTextBank, 0), 1);
  EXPECT_EQ(call(GetTextBank), 5);
  EXPECT_EQ(text(7), "Quit");
}

TEST_F(TextBankTest, ReplacementsStayInsideTheTextsPlace) {
  const std::string F(1, static_cast<char>(kFree));
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> before;  // stored first, each succeeding
    int32_t n;
    std::string replacement;
    int32_t result;
    std::string storage;  // the first bytes of the storage afterwards
  } cases[] = {
      {"new texts follow each other in the order stored",
       {{5, "ab"}, {2, "cde"}},
       7,
       "f",
       1,
       std::string("ab\0cde\0f\0", 9) + F},
      {"a shorter text leaves the old one's rest behind its zero",
       {{4, "abcdef"}},
       4,
       "xy",
       1,
       std::string("xy\0def\0", 7) + F},
      {"two shorter before text n + 1", {{1, "abcd"}, {2, "zz"}}, 1, "xy", 1, std::string("xy\0d\0zz\0", 8)},
      {"one shorter before text n + 1: complete, but refused",
       {{1, "abcd"}, {2, "zz"}},
       1,
       "xyz",
       0,
       std::string("xyz\0\0zz\0", 8)},
      {"as long as the old one: complete on the old zero, refused",
       {{1, "abcd"}, {2, "zz"}},
       1,
       "wxyz",
       0,
       std::string("wxyz\0zz\0", 8)},
      {"longer: cut to the old length", {{1, "abcd"}, {2, "zz"}}, 1, "vwxyz!", 0, std::string("vwxy\0zz\0", 8)},
      {"the text that follows is another slot's",
       {{1, "abcd"}, {9, "zz"}},
       1,
       "vwxyz!",
       0,
       std::string("vwxy\0zz\0", 8)},
      {"the nearest text that follows, not the first slot's",
       {{1, "abcd"}, {9, "zz"}, {3, "qq"}},
       1,
       "vwxyz!",
       0,
       std::string("vwxy\0zz\0qq\0", 11)},
      {"text n + 1 lies elsewhere",
       {{2, "zz"}, {1, "abcd"}, {6, "qq"}},
       1,
       "vwxyz!",
       0,
       std::string("zz\0vwxy\0qq\0", 11)},
      {"an empty text followed by another takes nothing",
       {{1, ""}, {2, "zz"}},
       1,
       "abc",
       0,
       std::string("\0zz\0", 4) + F},
      {"an empty text followed by another takes an empty one",
       {{1, ""}, {2, "zz"}},
       1,
       "",
       1,
       std::string("\0zz\0", 4) + F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    empty_bank(3, 32);
    for (const auto& [n, s] : c.before) ASSERT_EQ(set(n, s), 1) << n;
    const uint32_t cursor_before = cursor();
    EXPECT_EQ(set(c.n, c.replacement), c.result);
    EXPECT_EQ(storage().substr(0, c.storage.size()), c.storage);
    bool replaced = false;
    for (const auto& [n, s] : c.before) replaced |= n == c.n;
    if (replaced) {
      EXPECT_EQ(cursor(), cursor_before);  // in place
    }
    for (const auto& [n, s] : c.before) {
      if (n != c.n) {
        EXPECT_EQ(text(n), s) << "text " << n << " was touched";
      }
    }
    EXPECT_TRUE(nothing_behind_storage());
  }
}

TEST_F(TextBankTest, TheLastTextGrowsWithTheCursorAndTheStorageEndHolds) {
  empty_bank(1, 16);
  ASSERT_EQ(set(0, "abc"), 1);
  ASSERT_EQ(set(1, "de"), 1);
  // The last text may grow: the cursor moves behind it, so the next new text
  // lands after it.
  EXPECT_EQ(set(1, "defgh"), 1);
  EXPECT_EQ(cursor(), kStorage + 10);
  ASSERT_EQ(set(2, "ij"), 1);
  EXPECT_EQ(text(1), "defgh");
  EXPECT_EQ(storage().substr(0, 13), std::string("abc\0defgh\0ij\0", 13));

  // A new text that runs past the storage's end is cut there, still ended by
  // a zero inside the storage.
  EXPECT_EQ(set(3, "klmnop"), 0);
  EXPECT_EQ(text(3), "kl");
  EXPECT_EQ(cursor(), kStorage + 16);
  // With the storage full nothing more is taken.
  EXPECT_EQ(set(4, "q"), 0);
  EXPECT_EQ(call(HasBankText, 4), 0);
  // Nor may the last text grow past the end.
  EXPECT_EQ(set(3, "klmnop"), 0);
  EXPECT_EQ(text(3), "kl");
  EXPECT_TRUE(nothing_behind_storage());
}

TEST_F(TextBankTest, StoringNeedsACurrentLoadedBank) {
  EXPECT_EQ(set(0, "x"), 0);
  EXPECT_EQ(call(GetBankText, 0), 0u);
  EXPECT_EQ(call(GetTextBank), -1);
  EXPECT_EQ(call(SelectTextBank, 4), 1);  // selectable, though not loaded
  EXPECT_EQ(set(0, "x"), 0);
  EXPECT_EQ(ctx.read32(bank_text_slot(4, 0)), 0u);
}

}  // namespace
}  // namespace game::exe::test
