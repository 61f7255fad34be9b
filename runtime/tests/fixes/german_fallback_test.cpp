// German text files: the English file in place of a missing German one,
// German ".lcl" files completed with the English entries they lack, and the
// launcher's check for German texts in the English folder.
#include "german_fallback/german_fallback.h"
#include "kernel32/game_file.h"
#include "host/host_state.h"
#include "launcher/launcher.h"
#include "fixes/text_file.h"
#include "mod_test.h"

namespace recomp {
namespace {

using testkit::bytes_of;
using testkit::scrambled;

// A key other than 0 changes every byte, so a decoder that leaves a scrambled text as it is can't
// pass these tests.
constexpr uint8_t kKey = 0x5A;

TEST(TextEntries, EntryNumbers) {
  struct Case {
    std::string_view line;
    std::optional<uint32_t> id;
  };
  // Blanks in front (space, tab, carriage return) are skipped, then "%:" and a digit must follow
  // without a gap. Leading zeros don't count, so "%:007" is 7. The number must fit 32 bits:
  // 4294967295 is taken, and one more gives no entry instead of wrapping to 0.
  const Case cases[] = {
      {"%:12 Hello\r\n", 12u},
      {"  %:007 text", 7u},
      {"\t\r%:3", 3u},
      {"%:", std::nullopt},
      {"%:a12", std::nullopt},
      {"% :1", std::nullopt},
      {"x%:1", std::nullopt},
      {"#:5", std::nullopt},
      {"%", std::nullopt},
      {"%:4294967295", 4294967295u},
      {"%:4294967296", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_text_entry_id(c.line), c.id) << c.line;
  // The scrambled marker in front of a decoded file's first line.
  const std::string first = std::string(1, static_cast<char>(254 ^ kKey)) + " %:5 x";
  // Decoding the whole file also changes the marker: 254 ^ 0x5A is 0xA4. The second argument names
  // that byte so that it is skipped; without it 0xA4 is no blank and the line has no entry.
  EXPECT_EQ(parse_text_entry_id(first, static_cast<uint8_t>(254 ^ kKey)), 5u);
  EXPECT_EQ(parse_text_entry_id(first), std::nullopt);
}

TEST(TextEntries, KeyOfAScrambledFile) {
  EXPECT_EQ(find_text_key(scrambled("%:1 a\r\n%:2 b\r\n[END]\r\n", kKey)), kKey);
  // The marker alone makes a file scrambled, so a key of 0 is a real answer and differs from
  // having none.
  EXPECT_EQ(find_text_key(scrambled("%:1 a", 0)), 0);
  // The first line starts with the marker, scrambled too: it counts alone.
  EXPECT_EQ(find_text_key(scrambled("%:1 a", kKey)), kKey);
  EXPECT_EQ(find_text_key(bytes_of("%:1 a\r\n")), std::nullopt) << "a plain file";
  // The marker is there, but no key turns this text into an entry line, so there is nothing to
  // tell the key from.
  EXPECT_EQ(find_text_key(scrambled("no entries here", kKey)), std::nullopt);
}

TEST(GermanPath, FirstGermanFolderBecomesEnglish) {
  struct Case {
    std::string path;
    std::optional<std::string> english;
  };
  // A whole folder name has to match, in upper or lower case; "germany" doesn't. The last part of
  // a path is a file name, so "german.txt" and a final "German" give nothing. Just the first match
  // is replaced, and the rest keeps its spelling.
  const Case cases[] = {
      {"DATA\\TXT\\german\\GUI\\a.lcl", "DATA\\TXT\\English\\GUI\\a.lcl"},
      {"C:\\Game\\Data\\GERMAN\\x.txt", "C:\\Game\\Data\\English\\x.txt"},
      {"a\\German\\b\\german\\c", "a\\English\\b\\german\\c"},
      {"german.txt", std::nullopt},
      {"DATA\\germany\\a.txt", std::nullopt},
      {"DATA\\TXT\\German", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mods::english_text_path(c.path), c.english) << c.path;
}

// Runs the file-opening fix over a fake of the game's routine. The handle tells who opened the
// file: 0xFFFFFFFF comes from the fake, while a file served by the fix has an entry in the host's
// table of open files.
class GermanFallback : public testkit::ModTest {
 protected:
  static constexpr uint32_t kHandleVar = 0x500000, kPath = 0x500100;

  GermanFallback() : original(install(mods::kOpenFileRead, mods::german_fallback)) {
    // Argument 1 is the address the handle goes to, argument 2 the address of the path, in the
    // order open() passes them.
    original.returns(1).does([](GuestContext& c) { c.write32(c.arg(1), 0xFFFFFFFFu); });
  }

  // Opens the guest path through the fix: its result and handle.
  std::pair<uint32_t, uint32_t> open(std::string_view path) {
    plant_cstr(kPath, path);
    // Cleared before the call, so a handle left by an earlier open can't pass for the result of
    // this one.
    plant32(kHandleVar, 0);
    const uint32_t result = call_fix(mods::kOpenFileRead, {kHandleVar, kPath});
    return {result, ctx.read32(kHandleVar)};
  }
  // The bytes of the in-memory file behind a handle, and its host path.
  std::vector<uint8_t> served(uint32_t handle) { return file_tables(host()).open.at(handle).file.bytes(); }
  // As in served(), at() throws for a handle that isn't in the table, so a file left to the game
  // fails the test at once.
  std::string served_path(uint32_t handle) { return file_tables(host()).open.at(handle).host_path; }

  // Writes both versions of one file, opens the German one and returns the text the game would
  // read. Since the fix must serve it from memory, the game's routine may not be called at all.
  std::string completed(const std::string& german, const std::string& english) {
    write_file("DATA/TXT/German/GUI/t.lcl", german);
    write_file("DATA/TXT/English/GUI/t.lcl", english);
    // The folder is "German" on disk and "GERMAN" here: the game's paths have to be found whatever
    // their case.
    const auto [result, handle] = open("DATA\\TXT\\GERMAN\\GUI\\t.lcl");
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(original.count(), 0u);
    if (!file_tables(host()).open.contains(handle)) return "<not served from memory>";
    const std::vector<uint8_t> bytes = served(handle);
    return {bytes.begin(), bytes.end()};
  }

  testkit::Fake& original;
};

TEST_F(GermanFallback, PathsWithoutAGermanFolderGoToTheGame) {
  write_file("german.txt", "x");
  for (std::string_view path : {"german.txt", "DATA\\TXT\\English\\a.lcl"}) {
    EXPECT_EQ(open(path).first, 1u);
    // Compares the guest address, not the text: the game's routine gets the caller's own pointer.
    EXPECT_EQ(original.last().arg(2), kPath) << "handed on unchanged";
  }
  EXPECT_EQ(original.count(), 2u);
}

TEST_F(GermanFallback, MissingGermanFileIsReplacedByTheEnglishOne) {
  write_file("DATA/TXT/English/intro.txt", "Hello");
  const auto [result, handle] = open("DATA\\TXT\\german\\intro.txt");
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(original.count(), 0u);
  EXPECT_EQ(served(handle), bytes_of("Hello"));
  // The bytes are the English file's, but the open file keeps the German path that was asked for.
  EXPECT_EQ(served_path(handle), folder.path() + "/DATA/TXT/german/intro.txt");
}

TEST_F(GermanFallback, PathsStayInsideTheGameFolder) {
  write_file("English/intro.txt", "inside");
  // There are more steps up here than folders to leave. The surplus ones must not climb out of the
  // game folder, so the English file is looked for right inside it.
  const auto [result, handle] = open("C:\\GAME\\..\\..\\..\\German\\intro.txt");
  ASSERT_EQ(result, 1u);
  EXPECT_EQ(served(handle), bytes_of("inside"));
  // rfind with position 0 tests for a prefix: the host path has to begin with the game folder.
  EXPECT_EQ(served_path(handle).rfind(folder.path() + "/", 0), 0u);
}

TEST_F(GermanFallback, TheGameOpensItsOwnFileWhenThereIsNothingToMerge) {
  struct Case {
    const char* what;
    std::optional<std::string> german, english;
    const char* name;
  };
  // Each case has a file name of its own because the folder is kept through the loop. "c.txt"
  // lacks entry 2 and still goes to the game, as just ".lcl" files are completed. In "d.lcl" the
  // entries stand in another order, which doesn't make one missing.
  const Case cases[] = {
      {"both missing", std::nullopt, std::nullopt, "a.lcl"},
      {"English missing", "%:1 eins\r\n", std::nullopt, "b.lcl"},
      {"not a .lcl file", "%:1 eins\r\n", "%:1 one\r\n%:2 two\r\n", "c.txt"},
      {"every entry present", "%:2 zwei\r\n%:1 eins\r\n[END]\r\n", "%:1 one\r\n%:2 two\r\n[END]\r\n", "d.lcl"},
  };
  for (const Case& c : cases) {
    if (c.german) write_file(std::string("DATA/TXT/German/") + c.name, *c.german);
    if (c.english) write_file(std::string("DATA/TXT/English/") + c.name, *c.english);
    const size_t calls = original.count();
    // The fake's handle shows that the game's routine opened the file, and the count below that it
    // was called once.
    EXPECT_EQ(open(std::string("DATA\\TXT\\German\\") + c.name).second, 0xFFFFFFFFu) << c.what;
    EXPECT_EQ(original.count(), calls + 1) << c.what;
  }
}

TEST_F(GermanFallback, MissingEntriesGoBeforeTheEndLine) {
  // Numbers are compared whole: 12 and 13 are missing although 1 is present. They are added in the
  // English file's order, its own [END] line is left out, and what follows the German [END] stays
  // in place.
  EXPECT_EQ(completed("%:1 eins\r\n%:3 drei\r\n[END]\r\ntail",
                      "%:1 one\r\n%:12 twelve\r\n%:3 three\r\n%:13 thirteen\r\n[END]\r\n"),
            "%:1 eins\r\n%:3 drei\r\n%:12 twelve\r\n%:13 thirteen\r\n[END]\r\ntail");
}

TEST_F(GermanFallback, GermanTextWithoutEndLineOrFinalLineFeed) {
  EXPECT_EQ(completed("%:1 eins", "%:1 one\r\n%:2 two"), "%:1 eins\r\n%:2 two\r\n")
      << "a line break after the German text; the last English line gets one too";
  // An empty German text doesn't end in a line feed either, so it gets the line break too. The
  // English line already has its "\n" and is copied as it is, without a "\r".
  EXPECT_EQ(completed("", "%:2 two\n"), "\r\n%:2 two\n");
}

TEST_F(GermanFallback, OnlyTheLastEndLineCounts) {
  // The entry goes before the last line that starts with [END], where blanks in front and text
  // behind don't matter. An earlier [END] is kept like any other line.
  EXPECT_EQ(completed("[END]\r\n%:1 eins\r\n  [END] x\r\n", "%:5 five\r\n"),
            "[END]\r\n%:1 eins\r\n%:5 five\r\n  [END] x\r\n");
}

TEST_F(GermanFallback, ScrambledGermanFileIsScrambledAgain) {
  write_file("DATA/TXT/German/s.lcl", scrambled("%:1 eins\r\n[END]\r\n", kKey));
  write_file("DATA/TXT/English/s.lcl", "%:1 one\r\n%:2 two\r\n[END]\r\n");
  const auto [result, handle] = open("DATA\\TXT\\German\\s.lcl");
  ASSERT_EQ(result, 1u);
  // The added entry comes from a plain file. It has to be joined to the decoded German text first,
  // and the whole is then scrambled with the German file's key behind one marker.
  EXPECT_EQ(served(handle), scrambled("%:1 eins\r\n%:2 two\r\n[END]\r\n", kKey));
}

TEST_F(GermanFallback, ScrambledEnglishFileGivesAPlainCompletedFile) {
  // The English file's first line is the missing one: it is copied without
  // the scrambled marker in front.
  const std::vector<uint8_t> english = scrambled("%:1 one\r\n%:2 two\r\n", 0x33);
  // The German file decides the form of the result, here plain. A copied marker would show as the
  // byte 254 ^ 0x33 = 0xCD before "%:1".
  EXPECT_EQ(completed("%:2 zwei\r\n", std::string(english.begin(), english.end())), "%:2 zwei\r\n%:1 one\r\n");
}

// A text whose letters tell another key than the one it was scrambled
// with: its first line, under the key one bit off, reads as three entry
// lines, more than the two lines after it give under its own key.
std::string misleading_start() {
  std::string start = "%:7 x\n%:8 y\n%:9 z";
  // One bit turns "%" (0x25) into "$" (0x24) and a line feed (0x0A) into 0x0B. Under its own key
  // the start is thus a single line without an entry; under kKey ^ 1 = 0x5B it is three entry
  // lines.
  for (char& c : start) c = static_cast<char>(c ^ 1);
  // This line feed is added after the loop and stays a real one, so the text that follows begins a
  // new line under the true key.
  return start + "\n";
}

// The copy's own key is the key the files are read with, where it gives
// one, a key of 0 too; only a copy that gives none has each file's key told
// from its letters.
TEST_F(GermanFallback, ScrambledFilesAreReadWithTheCopysKey) {
  struct Case {
    const char* what;
    std::optional<uint8_t> copy_key;
    uint8_t file_key;
    std::string german_start;
  };
  // The second case tells a key of 0 from no key: taking 0 for "none" would fall back on the
  // letters, which tell 1. The last case has no misleading start, since there the letters must
  // give the right key.
  const Case cases[] = {
      {"the copy's key, where the letters tell another", kKey, kKey, misleading_start()},
      {"the copy's key 0", 0, 0, misleading_start()},
      {"no key from the copy: the letters tell it", std::nullopt, kKey, ""},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> german = scrambled(c.german_start + "%:1 eins\r\n[END]\r\n", c.file_key);
    if (!c.german_start.empty()) {
      // Checks the premise: if the letters told the true key, the case would pass without the
      // copy's key being used.
      ASSERT_NE(find_text_key(german), c.file_key) << c.what << ": the letters mislead";
    }
    host().text_key = c.copy_key;
    write_file("DATA/TXT/German/k.lcl", german);
    write_file("DATA/TXT/English/k.lcl", "%:1 one\r\n%:2 two\r\n[END]\r\n");
    const auto [result, handle] = open("DATA\\TXT\\German\\k.lcl");
    ASSERT_EQ(result, 1u) << c.what;
    EXPECT_EQ(served(handle), scrambled(c.german_start + "%:1 eins\r\n%:2 two\r\n[END]\r\n", c.file_key)) << c.what;
  }
}

// ---- the launcher's check ----

class GermanTextsCheck : public testkit::ModTest {
 protected:
  // Stands for a copy that gives no key, which leaves the letters of a scrambled file to tell it.
  static std::optional<uint8_t> no_key() { return std::nullopt; }
  // Each call overwrites the same file. Its folders are spelled in another case than the checks
  // ask for, so the lookup can't depend on case.
  void english_file(const std::vector<uint8_t>& bytes) { write_file("data/txt/ENGLISH/gui/TXTMOD_A.LCL", bytes); }
};

TEST_F(GermanTextsCheck, ReportsGermanInTheFirst400Bytes) {
  english_file(bytes_of("%:1 Sprache: Deutsch\r\n"));
  const std::optional<CheckReport> report = check_german_texts(folder.path(), "ENGLISH", no_key);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->finding, "English texts are German here");
  EXPECT_EQ(report->advice, "Copy Plenn's DATA/TXT/English");
  // The file still holds German, but it is looked at just when the language is English.
  EXPECT_FALSE(check_german_texts(folder.path(), "German", no_key));
  EXPECT_FALSE(check_german_texts(folder.path(), "", no_key)) << "no language row chosen";
}

TEST_F(GermanTextsCheck, LooksOnlyAtTheStartOfThePlainText) {
  // "Deutsch" has 7 letters: after 394 spaces it ends at byte 401, after 393 at byte 400, the last
  // one that counts.
  english_file(bytes_of(std::string(394, ' ') + "Deutsch"));
  EXPECT_FALSE(check_german_texts(folder.path(), "English", no_key)) << "Deutsch ends past byte 400";
  english_file(bytes_of(std::string(393, ' ') + "Deutsch"));
  EXPECT_TRUE(check_german_texts(folder.path(), "English", no_key));
  english_file(bytes_of("%:1 deutsch"));
  EXPECT_FALSE(check_german_texts(folder.path(), "English", no_key)) << "with case";
  // Scrambled: the 400 bytes after the marker.
  english_file(scrambled("%:1 a\r\n%:2 Deutsch\r\n", kKey));
  EXPECT_TRUE(check_german_texts(folder.path(), "english", no_key));
  // The first line takes 7 bytes, so the word ends at 7 + 393 + 7 = 407. With 386 spaces it ends
  // at 400, not counting the marker.
  english_file(scrambled("%:1 a\r\n" + std::string(393, ' ') + "Deutsch", kKey));
  EXPECT_FALSE(check_german_texts(folder.path(), "english", no_key));
  english_file(scrambled("%:1 a\r\n" + std::string(386, ' ') + "Deutsch", kKey));
  EXPECT_TRUE(check_german_texts(folder.path(), "english", no_key)) << "ends at byte 400";
  // The word stands before the first entry; the two entry lines behind it are there for the
  // letters to tell the key.
  english_file(scrambled("Deutsch\r\n%:1 a\r\n%:2 b\r\n", kKey));
  EXPECT_TRUE(check_german_texts(folder.path(), "english", no_key)) << "from the first byte after the marker";
}

// A scrambled English file is read with the copy's key where it gives one
// (asked only for a scrambled file), a key of 0 too; else with the key its
// letters tell.
TEST_F(GermanTextsCheck, AScrambledFileIsReadWithTheCopysKey) {
  struct Case {
    const char* what;
    std::optional<uint8_t> copy_key;
    uint8_t file_key;
    bool reported;
  };
  // The last case keeps the misleading start: the letters tell 0x5B, under which "Deutsch" reads
  // "Edturbi", and nothing is reported.
  const Case cases[] = {
      {"the copy's key, where the letters tell another", kKey, kKey, true},
      {"the copy's key 0", 0, 0, true},
      {"no key from the copy: the letters tell another", std::nullopt, kKey, false},
  };
  for (const Case& c : cases) {
    english_file(scrambled(misleading_start() + "%:1 Deutsch\r\n[END]\r\n", c.file_key));
    int asked = 0;
    // The comma counts the call and then returns the key. One call is expected for a scrambled
    // file, even where the copy gives no key.
    const auto key = [&] { return ++asked, c.copy_key; };
    EXPECT_EQ(check_german_texts(folder.path(), "English", key).has_value(), c.reported) << c.what;
    EXPECT_EQ(asked, 1) << c.what;
  }
  english_file(bytes_of("%:1 Deutsch\r\n"));
  int asked = 0;
  // The key on offer isn't 0, so applying it to this plain file would garble the word and lose the
  // report.
  EXPECT_TRUE(check_german_texts(folder.path(), "English", [&] { return ++asked, std::optional<uint8_t>(kKey); }));
  EXPECT_EQ(asked, 0) << "a plain file needs no key";
}

TEST_F(GermanTextsCheck, NothingWithoutTheFile) {
  // First the game folder exists without the file, then the folder itself is missing; both give no
  // report instead of an error.
  EXPECT_FALSE(check_german_texts(folder.path(), "English", no_key));
  EXPECT_FALSE(check_german_texts(folder.path() + "/nowhere", "English", no_key));
}

}  // namespace
}  // namespace recomp
