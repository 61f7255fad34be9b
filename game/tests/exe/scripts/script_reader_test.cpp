// Reading script texts: blanks, words, lines, line numbers and argument lists.
#include <string>

#include "scripts/script_fixture.h"

namespace game::exe::test {
namespace {

class ScriptReaderTest : public ScriptTest {
 protected:
  int32_t read_word(std::string_view text, uint32_t at = 0) {
    script(text, at);
    plant_cstr(kWordOut, "old");
    return call(ReadScriptWord, 0, kPosition, kWordOut, kQuoted);
  }
  std::string word() { return guest_text(kWordOut); }
  uint32_t quoted() { return ctx.read32(kQuoted); }
  int32_t tokenize(std::string_view text) {
    script(text);
    return call(TokenizeScript, 0, kPosition);
  }
};

TEST_F(ScriptReaderTest, BlanksAreSkippedByTheTable) {
  script(" \t\r\n x");
  EXPECT_EQ(call(SkipScriptBlanks, 0, kPosition), 1);
  EXPECT_EQ(position(), 5u);
  // A character 9..32 of the stop class ends the run like any other.
  script("  \x0bx");
  EXPECT_EQ(call(SkipScriptBlanks, 0, kPosition), 1);
  EXPECT_EQ(position(), 2u);
  // The end of the text, also right at the size word.
  script("   ");
  EXPECT_EQ(call(SkipScriptBlanks, 0, kPosition), 0);
  EXPECT_EQ(position(), 3u);
  script("ab", 2);
  EXPECT_EQ(call(SkipScriptBlanks, 0, kPosition), 0);
  EXPECT_EQ(position(), 2u);
}

// A class whose handler is no place of the reader's switches stops the run.
TEST_F(ScriptReaderTest, AClassLeadingNowhereStops) {
  plant8(kScriptBlankClasses + ('\x0b' - 9), 2);
  script(" \x0bx");
  EXPECT_FATAL(call(SkipScriptBlanks, 0, kPosition), "jumped to 0x00440262");
  plant32(kScriptWordHandlers + 4 * 9, 0x440042u);
  EXPECT_FATAL(read_word("AB;"), "jumped to 0x00440042");  // letters below 94 take the table
}

TEST_F(ScriptReaderTest, BlocksNotInUseOrOutOfRangeAreRefusedWithoutMoving) {
  script("  x", 1);
  plant32(memory_block_entry(0) + kBlockInUse, 0);
  EXPECT_EQ(call(SkipScriptBlanks, 0, kPosition), 0);
  EXPECT_EQ(call(SkipScriptLine, 0, kPosition), 0);
  EXPECT_EQ(call(TokenizeScript, 0, kPosition), 0);
  plant_cstr(kWordOut, "old");
  EXPECT_EQ(call(ReadScriptWord, 0, kPosition, kWordOut, kQuoted), 0);
  EXPECT_EQ(guest_text(kWordOut), "old");
  // The entry just past the table reads like one in use, and is not one.
  plant_script_block(ctx, 101, "  x");
  for (int32_t block : {-1, 101}) EXPECT_EQ(call(SkipScriptBlanks, block, kPosition), 0);
  EXPECT_EQ(position(), 1u);
  // Block 100 is the readers' last.
  script("  x", 0, 100);
  EXPECT_EQ(call(SkipScriptBlanks, 100, kPosition), 1);
  EXPECT_EQ(position(), 2u);
}

TEST_F(ScriptReaderTest, WordsFollowTheClassTable) {
  struct Case {
    std::string text;
    int32_t result;
    std::string word;
    uint32_t position;
    uint32_t quoted;
  };
  const std::string w99(99, 'x'), w100(100, 'x');
  const Case cases[] = {
      {"abc def", 1, "abc", 4, 0},        // a blank ends the word and is consumed
      {"abc;", 1, "abc", 3, 0},           // ';' ends it and stays
      {";", 1, "", 0, 0},                 // the empty word
      {"a(b)c", 1, "ab", 3, 0},           // '(' dropped, ')' ends
      {"\"a b,c\" x", 1, "a b,c", 8, 1},  // quotes keep what would end the word
      {"\"a\"b c", 1, "ab", 5, 1},        // the word goes on after the quote
      {"x'y!z ", 1, "xyz", 6, 0},         // kept only in quoted words
      {"\"x\"'y!z ", 1, "x'y!z", 8, 1},   // ...which stays quoted after its quote closed
      {"a]b", 1, "a", 2, 0},              // ']' ends the word outside quotes
      {"\"a]b\" ", 1, "a]b", 6, 1},
      {"a\x0b", 0, "", 1, 0},  // a refused character
      {"abc", 0, "", 3, 0},    // the text ends inside the word
      {"\"abc", 0, "", 4, 1},
      {"\xe9t\xe9 ", 1, "\xe9t\xe9", 4, 0},  // bytes 128..255 are plain
      {w99 + " ", 1, w99, 100, 0},
      {w100 + " ", 0, "", 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    plant32(kQuoted, 7);
    EXPECT_EQ(read_word(c.text), c.result);
    EXPECT_EQ(word(), c.word);
    EXPECT_EQ(position(), c.position);
    EXPECT_EQ(quoted(), c.quoted);
  }
}

TEST_F(ScriptReaderTest, AClassThatEndsTheWordEndsItEvenInsideQuotes) {
  // '=' takes the class whose handler ends the word and consumes the character.
  // ']' (93) is the last character of the class table; the byte after the
  // table, which '^' would index, says "drop", but '^' is a plain character.
  plant8(kScriptWordClasses + '=' - 9, 2);
  plant8(kScriptWordClasses + '^' - 9, 3);
  struct Case {
    std::string text;
    std::string word;
    uint32_t position, quoted;
  } cases[] = {
      {"ab=cd", "ab", 3, 0},
      {"\"a=b\"", "a", 3, 1},
      {"=x", "", 1, 0},
      {"a]b", "a", 2, 0},
      {"a^b ", "a^b", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_word(c.text), 1);
    EXPECT_EQ(word(), c.word);
    EXPECT_EQ(position(), c.position);
    EXPECT_EQ(quoted(), c.quoted);
  }
}

TEST_F(ScriptReaderTest, LinesEndOnlyAtCarriageReturnLineFeed) {
  script("ab\rc\r\nd");
  EXPECT_EQ(call(SkipScriptLine, 0, kPosition), 1);
  EXPECT_EQ(position(), 6u);
  EXPECT_EQ(call(SkipScriptLine, 0, kPosition), 0);
  EXPECT_EQ(position(), 7u);
  // A last CR does not look past the text for its LF.
  script("ab\r");
  ctx.write8(kScriptTexts + 3, '\n');
  EXPECT_EQ(call(SkipScriptLine, 0, kPosition), 0);
  EXPECT_EQ(position(), 3u);
}

TEST_F(ScriptReaderTest, LineNumbersCountEveryCarriageReturn) {
  script("ab\r\ncd\ref");
  const uint32_t line = kWord;
  struct Case {
    uint32_t position;
    int32_t result;
    uint32_t line;
  } cases[] = {{0, 1, 1}, {2, 1, 1}, {4, 1, 2}, {7, 1, 3}, {9, 1, 3}, {10, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(call(GetScriptLineNumber, 0, c.position, line), c.result);
    EXPECT_EQ(ctx.read32(line), c.line);
  }
  // A block index outside the table has no text to count in.
  EXPECT_EQ(call(GetScriptLineNumber, 101, 4u, line), 0);
  EXPECT_EQ(call(GetScriptLineNumber, -1, 4u, line), 0);
}

TEST_F(ScriptReaderTest, AnArgumentListFillsTheTablesByKind) {
  ASSERT_EQ(tokenize(" _B 12 \"7\" -5 name 12abc _[ _\\ ); rest"), 1);
  EXPECT_EQ(position(), 33u);
  EXPECT_EQ(operand(0), 1);
  EXPECT_EQ(operand(1), 26);
  EXPECT_EQ(operand(2), 27);
  EXPECT_EQ(operand(3), -1);
  EXPECT_EQ(num(0), 12);
  EXPECT_EQ(num(1), -5);
  EXPECT_EQ(num(2), 12);
  EXPECT_EQ(num(3), -1);
  EXPECT_EQ(text_arg(0), "7");  // quoted digits are a text
  EXPECT_EQ(text_arg(1), "name");
  EXPECT_EQ(text_arg(2), "");

  // The empty word is the number 0; words are read across line ends.
  ASSERT_EQ(tokenize("\"\" ,\r\n,;"), 1);
  EXPECT_EQ(num(0), 0);
  EXPECT_EQ(num(1), 0);
  EXPECT_EQ(text_arg(0), "");
  EXPECT_EQ(num(2), -1);
}

TEST_F(ScriptReaderTest, FailedListsLeaveThePositionWhereItWas) {
  std::string numbers21, numbers20, texts11, operands21;
  for (int i = 0; i < 21; ++i) numbers21 += std::to_string(i + 100) + " ";
  for (int i = 0; i < 20; ++i) numbers20 += std::to_string(i + 100) + " ";
  for (int i = 0; i < 11; ++i) texts11 += "t" + std::to_string(i) + " ";
  for (int i = 0; i < 21; ++i) operands21 += "_A ";
  struct Case {
    std::string text;
    int32_t result;
  } cases[] = {
      {"_a ;", 0},          {"_@ ;", 0},          {"_ ;", 0},         {"1 2", 0},  // bad letters; no ';'
      {"1 2 ", 0},          {"", 0},  // the text ends after a word, or at once
      {"\"open , x", 0},    {"a\x0b ;", 0},  // unterminated text, refused character
      {numbers21 + ";", 0}, {numbers20 + ";", 1}, {texts11 + ";", 0}, {operands21 + ";", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    script(c.text, 0);
    EXPECT_EQ(call(TokenizeScript, 0, kPosition), c.result);
    if (c.result == 0) {
      EXPECT_EQ(position(), 0u);
    }
  }
  // What was stored up to the failure stays: the 21st number in slot 20,
  // the eleventh text in the slot behind the ten.
  script(numbers21 + ";");
  call(TokenizeScript, 0, kPosition);
  EXPECT_EQ(num(20), 120);
  script(texts11 + ";");
  call(TokenizeScript, 0, kPosition);
  EXPECT_EQ(guest_text(script_text_arg(10)), "t10");
}

TEST_F(ScriptReaderTest, EveryListStartsFromTheResetValues) {
  plant_cstr(kScriptResetText, "--");
  ASSERT_EQ(tokenize("_C 4 x;"), 1);
  ASSERT_EQ(tokenize(";"), 1);
  EXPECT_EQ(operand(0), -1);
  EXPECT_EQ(num(0), -1);
  for (int32_t t = 0; t < kScriptTextArgCount; ++t) EXPECT_EQ(text_arg(t), "--");
}

}  // namespace
}  // namespace game::exe::test
