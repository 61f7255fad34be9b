// The toolkit's string class: construction and ownership of the text block,
// resizing, insertion, overwriting, erasing, pieces, trimming, searching,
// comparing, parsing, number texts and formatting.
#include <limits>

#include "toolkit_test.h"

namespace game::harvolink::test {
namespace {

// Adds nothing to the shared fixture but its own suite name. The strings handled here are 8-byte
// objects, the virtual table followed by a pointer to the text. Each string owns its block, which
// the size checks expect to be exactly the length plus one byte for the NUL.
class ToolkitStringTest : public ToolkitTest {};

TEST_F(ToolkitStringTest, ConstructorsOwnTheirTextBlock) {
  const uint32_t empty = storage(8);
  EXPECT_EQ(call(ConstructEmptyToolkitString, empty), empty);
  EXPECT_EQ(ctx.read32(empty), kToolkitStringVtable);
  EXPECT_EQ(text_of(empty), "");
  // An empty string still owns a one-byte block holding the NUL, not a null pointer.
  EXPECT_EQ(block_size(string_text(ctx, empty)), 1u);

  const uint32_t spaces = storage(8);
  EXPECT_EQ(call(ConstructToolkitStringSized, spaces, 3u), spaces);
  EXPECT_EQ(ctx.read32(spaces), kToolkitStringVtable);
  EXPECT_EQ(text_of(spaces), "   ");
  EXPECT_EQ(block_size(string_text(ctx, spaces)), 4u);

  const uint32_t original = make_string("abc");
  const uint32_t copy = storage(8);
  EXPECT_EQ(call(ConstructToolkitString, copy, original), copy);
  EXPECT_EQ(ctx.read32(copy), kToolkitStringVtable);
  EXPECT_EQ(text_of(copy), "abc");
  EXPECT_NE(string_text(ctx, copy), string_text(ctx, original));

  // Copy flag 0: the string adopts the caller's block and releases it.
  const uint32_t block = recomp::guest_alloc(ctx, 4);
  // The block has to come from the guest allocator because the string will delete it. Its 4 bytes
  // hold three characters and the NUL.
  plant_cstr(block, "xyz");
  const uint32_t adopted = storage(8);
  call(ConstructToolkitStringEx, adopted, block, 0u);
  EXPECT_EQ(string_text(ctx, adopted), block);
  call(DestroyToolkitString, adopted);
  EXPECT_EQ(deleted.back(), block);
  EXPECT_FALSE(is_live(block));
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitStringTest, AssignmentsCopyAndKeepTheirOwnText) {
  const uint32_t a = make_string("first");
  const uint32_t b = make_string("second");
  const uint32_t kept = string_text(ctx, a);
  // Assigning a string to itself must keep the block, since releasing it first would lose the text
  // to copy.
  EXPECT_EQ(call(AssignToolkitString, a, a), a);
  EXPECT_EQ(string_text(ctx, a), kept);
  call(AssignToolkitString, a, b);
  EXPECT_EQ(text_of(a), "second");
  // After an assignment each string has its own block, so either can be changed or destroyed
  // alone.
  EXPECT_NE(string_text(ctx, a), string_text(ctx, b));

  const uint32_t own = string_text(ctx, b);
  // Here the source is a bare text pointer, so the check for self-assignment has to compare text
  // addresses and not objects.
  EXPECT_EQ(call(AssignToolkitText, b, own), b);
  EXPECT_EQ(string_text(ctx, b), own);  // its own text: nothing changes
  // A text inside the string's own block is copied before the block goes.
  call(AssignToolkitText, b, own + 3);
  EXPECT_EQ(text_of(b), "ond");
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitStringTest, ResizeKeepsPadsOrTruncates) {
  struct Case {
    const char* text;
    uint32_t length;
    const char* expected;
  } cases[] = {{"abc", 5, "abc  "}, {"abcdef", 2, "ab"}, {"abc", 0, ""}, {"", 2, "  "}};
  for (const Case& c : cases) {
    const uint32_t s = make_string(c.text);
    EXPECT_EQ(call(ResizeToolkitString, s, c.length), s);
    EXPECT_EQ(text_of(s), c.expected) << c.text << " to " << c.length;
    // Shrinking also gives a block of the exact size, so "abcdef" cut to 2 characters ends in 3
    // bytes.
    EXPECT_EQ(block_size(string_text(ctx, s)), c.length + 1);
  }
  const uint32_t s = make_string("same");
  const uint32_t block = string_text(ctx, s);
  // Resizing to the present length is a no-op, and pointers into the text stay valid. A resize to
  // another length may move the block.
  call(ResizeToolkitString, s, 4u);
  EXPECT_EQ(string_text(ctx, s), block);
  // The length plus one for the NUL would wrap to 0 in 32 bits, so the request is refused.
  EXPECT_FATAL(call(ResizeToolkitString, s, 0xFFFFFFFFu), "can't be made 4294967295 characters long");

  call(ClearToolkitString, s);
  EXPECT_EQ(text_of(s), "");
  // Only the low byte of the argument is the character: 0x78 is 'x', and the upper three bytes are
  // ignored.
  call(AppendToolkitChars, s, 0x12345678u, 3u);
  EXPECT_EQ(text_of(s), "xxx");
}

TEST_F(ToolkitStringTest, InsertPutsCopiesAtThePosition) {
  // The new length is the old one plus the piece's length times the count. In the first case that
  // is 3 + 2 × 2 = 7, and the block has 8 bytes.
  struct Case {
    const char* text;
    uint32_t position;
    const char* piece;
    uint32_t times;
    const char* expected;
  } cases[] = {
      {"abc", 1, "xy", 2, "axyxybc"},
      {"abc", 3, "xy", 1, "abcxy"},
      {"abc", 0, "-", 3, "---abc"},
      {"", 0, "xy", 2, "xyxy"},
      // A position past the end appends instead of moving characters from
      // beyond the text.
      {"abc", 9, "xy", 1, "abcxy"},
  };
  for (const Case& c : cases) {
    const uint32_t s = make_string(c.text);
    const uint32_t piece = make_string(c.piece);
    EXPECT_EQ(call(InsertToolkitText, s, c.position, piece, c.times), s);
    EXPECT_EQ(text_of(s), c.expected) << c.text << " at " << c.position;
    EXPECT_EQ(block_size(string_text(ctx, s)), std::string(c.expected).size() + 1);
  }
}

TEST_F(ToolkitStringTest, InsertOfNothingLeavesTheBlock) {
  const uint32_t s = make_string("abc");
  const uint32_t block = string_text(ctx, s);
  // A count of 0 and an empty piece both add no characters, and neither may replace the block.
  // That keeps text pointers taken earlier valid.
  call(InsertToolkitText, s, 1u, make_string("xy"), 0u);
  call(AppendToolkitText, s, make_string(""), 5u);
  EXPECT_EQ(string_text(ctx, s), block);
  EXPECT_EQ(text_of(s), "abc");
}

TEST_F(ToolkitStringTest, InsertIntoItselfUsesTheTextAsItWas) {
  const uint32_t s = make_string("ab");
  const uint32_t blocks = live_blocks();
  // The two copies of "ab" go between 'a' and 'b', giving a + abab + b. The piece has to be read
  // from a copy, because the string's own text is replaced during the insertion.
  call(InsertToolkitText, s, 1u, s, 2u);
  EXPECT_EQ(text_of(s), "aababb");
  EXPECT_EQ(live_blocks(), blocks) << "the copy taken first is given back";
  // Appending a string to itself doubles it once: the length read is the one before the append, 6,
  // and the result has 12 characters.
  call(AppendToolkitTextOnce, s, s);
  EXPECT_EQ(text_of(s), "aababbaababb");
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitStringTest, InsertWhoseLengthOverflowsStops) {
  const uint32_t s = make_string("abc");
  const uint32_t piece = make_string("0123456789abcdef");
  const uint32_t before = string_text(ctx, s);
  // 3 + 16 × 0x10000000 is 4294967299. In 32 bits the product alone would wrap to 0 and the length
  // would seem to be 3, so the sum has to be made in a wider type.
  EXPECT_FATAL(call(InsertToolkitText, s, 0u, piece, 0x10000000u), "can't be made 4294967299 characters long");
  // The refusal comes before the string is touched, so it keeps its block.
  EXPECT_EQ(string_text(ctx, s), before);
  // 4294967295 characters and the NUL don't fit 32 bits either.
  const uint32_t one = make_string("a"), two = make_string("01");
  // 1 + 2 × 0x7FFFFFFF is 4294967295, which still fits 32 bits as a length. One more for the NUL
  // does not.
  EXPECT_FATAL(call(InsertToolkitText, one, 0u, two, 0x7FFFFFFFu), "can't be made 4294967295 characters long");
}

TEST_F(ToolkitStringTest, AppendsOfEveryForm) {
  const uint32_t s = make_string("a");
  const uint32_t b = make_string("bc");
  // Two copies here and one from each of the next two calls make four times "bc" after the 'a'.
  call(AppendToolkitText, s, b, 2u);
  call(AppendToolkitTextOnce, s, b);
  call(AppendToolkitTextOnceAlt, s, b);
  EXPECT_EQ(text_of(s), "abcbcbcbc");
}

TEST_F(ToolkitStringTest, OverwriteNeverChangesTheLength) {
  // Writing ends at whichever comes first, the last repetition or the end of the text. From
  // position 4 of "abcdef" there is room for 2 characters, so three times "xyz" leaves only "xy".
  // The empty pattern with the largest count checks that repetitions that write nothing change
  // nothing.
  struct Case {
    const char* text;
    uint32_t position;
    const char* pattern;
    uint32_t times;
    const char* expected;
  } cases[] = {
      {"abcdef", 1, "xy", 2, "axyxyf"},
      {"abcdef", 4, "xyz", 3, "abcdxy"},  // stops at the end
      {"abcdef", 6, "xy", 1, "abcdef"},   // at the end: nothing
      {"abcdef", 60, "xy", 1, "abcdef"},  // past the end: nothing
      {"abcdef", 0, "xy", 0, "abcdef"},
      {"abcdef", 0, "", 0xFFFFFFFF, "abcdef"},
  };
  for (const Case& c : cases) {
    const uint32_t s = make_string(c.text);
    EXPECT_EQ(call(OverwriteToolkitText, s, c.position, make_string(c.pattern), c.times), s);
    EXPECT_EQ(text_of(s), c.expected) << c.text << " at " << c.position;
  }
}

TEST_F(ToolkitStringTest, EraseTakesAtMostWhatFollowsThePosition) {
  // The count is cut to what follows the position: from 2 in "abcdef" that is 4, so 99 removes
  // "cdef". Adding position and count without this limit could run past the text.
  struct Case {
    const char* text;
    uint32_t position, count;
    const char* expected;
  } cases[] = {
      {"abcdef", 1, 2, "adef"}, {"abcdef", 2, 99, "ab"}, {"abcdef", 0, 6, ""},
      {"", 0, 3, ""},           {"abcdef", 6, 2, "abcdef"}, {"a", 0, 1, ""},
      {"abcdef", 9, 2, "abcdef"},  // a position past the end erases nothing
  };
  for (const Case& c : cases) {
    const uint32_t s = make_string(c.text);
    EXPECT_EQ(call(EraseToolkitText, s, c.position, c.count), s);
    EXPECT_EQ(text_of(s), c.expected) << c.text << " " << c.position << "+" << c.count;
    // The size must be exact in the cases that erase nothing as well.
    EXPECT_EQ(block_size(string_text(ctx, s)), std::string(c.expected).size() + 1);
  }
}

TEST_F(ToolkitStringTest, PiecesAreNewStrings) {
  // The count is limited in the same way as when erasing: from 4 in "abcdef" only 2 characters
  // remain, so 99 gives "ef".
  struct Case {
    const char* text;
    uint32_t start, count;
    const char* expected;
  } cases[] = {
      {"abcdef", 1, 3, "bcd"}, {"abcdef", 4, 99, "ef"}, {"", 0, 5, ""},
      {"abcdef", 6, 1, ""},    {"abcdef", 40, 3, ""},  // a start past the end gives nothing
  };
  for (const Case& c : cases) {
    const uint32_t s = make_string(c.text);
    const uint32_t result = storage(8);
    // The caller provides the storage for the result. The routine constructs a string there and
    // returns that address, and the source is only read.
    EXPECT_EQ(call(ToolkitSubstring, s, result, c.start, c.count), result);
    EXPECT_EQ(text_of(result), c.expected) << c.text << " " << c.start << "+" << c.count;
    EXPECT_EQ(ctx.read32(result), kToolkitStringVtable);
    EXPECT_EQ(block_size(string_text(ctx, result)), std::string(c.expected).size() + 1);
  }
  const uint32_t s = make_string("abcdef");
  const uint32_t tail = storage(8), head = storage(8);
  // The same number means two things: the tail starts at index 2 and runs to the end, while the
  // head takes the first 2 characters.
  call(ToolkitStringTail, s, tail, 2u);
  call(ToolkitStringHead, s, head, 2u);
  EXPECT_EQ(text_of(tail), "cdef");
  EXPECT_EQ(text_of(head), "ab");

  const uint32_t both = storage(8);
  EXPECT_EQ(call(ConcatToolkitStrings, both, make_string("ab"), make_string("cd")), both);
  EXPECT_EQ(text_of(both), "abcd");
}

TEST_F(ToolkitStringTest, TrimStripsOnlyTheSetAtItsEnd) {
  // The set is a group of single characters, not a text to match as a whole. From "xyax" the start
  // loses 'x' and 'y' and stops at 'a', while the end loses only the last 'x'.
  struct Case {
    const char* text;
    const char* set;
    const char* start_trimmed;
    const char* end_trimmed;
  } cases[] = {
      {"  a b  ", " ", "a b  ", "  a b"},
      {"    ", " ", "", ""},
      {"xyax", "xy", "ax", "xya"},
      {"abc", "", "abc", "abc"},
      {"", " ", "", ""},
  };
  for (const Case& c : cases) {
    // The set is passed as a bare NUL-terminated text, unlike the string objects that insertion
    // and searching take.
    const uint32_t set = text(c.set);
    // Trimming changes the string in place, so each end gets its own copy of the text.
    const uint32_t a = make_string(c.text);
    const uint32_t b = make_string(c.text);
    EXPECT_EQ(call(TrimToolkitTextStart, a, set), a);
    EXPECT_EQ(call(TrimToolkitTextEnd, b, set), b);
    EXPECT_EQ(text_of(a), c.start_trimmed) << '"' << c.text << '"';
    EXPECT_EQ(text_of(b), c.end_trimmed) << '"' << c.text << '"';
  }
  // Nothing to trim: the block stays.
  const uint32_t s = make_string("abc");
  const uint32_t block = string_text(ctx, s);
  call(TrimToolkitTextStart, s, text("x"));
  call(TrimToolkitTextEnd, s, text(""));
  EXPECT_EQ(string_text(ctx, s), block);

  // A start that matches nothing doesn't erase at all, not even nothing.
  uint32_t erases = 0;
  // The replacement counts each call and then forwards to the original routine, so the trimming
  // still takes effect. Calling through call_original keeps the forwarded call from landing in
  // this counter again.
  install_function(EraseToolkitText.address, [&](GuestContext& c) {
    ++erases;
    EraseToolkitText_routine::Shape::serve(c, [](GuestContext& g, uint32_t self, uint32_t position, uint32_t count) {
      return EraseToolkitText.call_original(g, self, position, count);
    });
  });
  call(TrimToolkitTextStart, s, text("x"));
  EXPECT_EQ(erases, 0u);
  // One matching character leads to a single erase, which removes the whole run at once and not
  // character by character.
  call(TrimToolkitTextStart, s, text("a"));
  EXPECT_EQ(erases, 1u);
  EXPECT_EQ(text_of(s), "bc");
}

TEST_F(ToolkitStringTest, FindCountsFromTheStartOfTheText) {
  const uint32_t s = make_string("abcabc");
  // The start only says where the search begins; the answer is an index into the whole text. From
  // 2, "bc" is found at 4, as the match at 1 lies before the start. A start of 6 is the NUL of
  // "abcabc", still a valid position, and 7 is past it.
  struct Case {
    const char* pattern;
    uint32_t start;
    int32_t expected;
  } cases[] = {{"bc", 0, 1}, {"bc", 2, 4}, {"x", 0, -1}, {"abc", 4, -1}, {"c", 6, -1}, {"c", 50, -1},
               {"", 6, 6},  // at the NUL the empty text is found
               {"", 7, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(call(FindToolkitText, s, make_string(c.pattern), c.start), c.expected) << c.pattern << c.start;
}

TEST_F(ToolkitStringTest, ComparisonsFollowTheirFlag) {
  const uint32_t lower = make_string("hello");
  const uint32_t upper = make_string("HELLO");
  const uint32_t same = make_string("hello");
  const uint32_t other = make_string("world");
  // Agrees with "hello" in the first three letters when case is ignored, and differs at the
  // fourth.
  const uint32_t prefix = make_string("HELp");
  const uint32_t a = make_string("a"), b = make_string("b");
  // Taken once all the strings exist, so anything left over at the end would come from the
  // comparisons.
  const uint32_t blocks = live_blocks();
  // Flag 0 ignores case and flag 1 respects it, so the same pair is equal in one call and
  // different in the next.
  EXPECT_EQ(call(CompareToolkitString, lower, upper, 0u), 0);
  EXPECT_NE(call(CompareToolkitString, lower, upper, 1u), 0);
  EXPECT_EQ(call(CompareToolkitStringPrefix, lower, prefix, 3u, 0u), 0);
  EXPECT_LT(call(CompareToolkitStringPrefix, lower, prefix, 4u, 0u), 0);  // 'l' before 'p', either case
  EXPECT_NE(call(CompareToolkitStringPrefix, lower, prefix, 3u, 1u), 0);
  EXPECT_LT(call(CompareToolkitStrings, a, b), 0);
  EXPECT_EQ(call(ToolkitStringsEqual, lower, same), 1u);
  EXPECT_EQ(call(ToolkitStringsEqual, lower, upper), 0u);

  // The copy forms read the text pointer in the other object's second dword.
  EXPECT_EQ(call(ToolkitStringEqualsCopy, lower, same), 1u);
  EXPECT_EQ(call(ToolkitStringEqualsCopy, lower, other), 0u);
  EXPECT_EQ(call(ToolkitStringDiffersFromCopy, lower, other), 1u);
  EXPECT_EQ(call(ToolkitStringDiffersFromCopy, lower, same), 0u);
  // These two give a fixed answer, 0 and 1, whether the texts are equal or not. Both an equal and
  // a different string are tried to show it. The loop's b hides the string b above.
  for (uint32_t b : {same, other}) {
    EXPECT_EQ(call(ToolkitStringCopyTestFalse, lower, b), 0u);
    EXPECT_EQ(call(ToolkitStringCopyTestTrue, lower, b), 1u);
  }
  EXPECT_EQ(live_blocks(), blocks);  // the temporaries went
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitStringTest, CharactersAndCopies) {
  const uint32_t s = make_string("abc");
  EXPECT_EQ(call(ToolkitCharAt, s, 1u), static_cast<uint32_t>('b'));
  // The index has to exceed 0xFF for the upper bits of the result to show: 257 dots put the 'q' at
  // 0x101.
  const uint32_t long_text = make_string(std::string(0x101, '.') + "q");
  EXPECT_EQ(call(ToolkitCharAt, long_text, 0x101u), 0x100u | 'q');  // AL; the rest of EAX from the index
  // The address points into the string's own block, so it goes stale once an operation replaces
  // that block.
  EXPECT_EQ(call(ToolkitCharAddress, s, 2u), string_text(ctx, s) + 2);
  EXPECT_EQ(call(IsToolkitTextEmpty, s), 0u);
  EXPECT_EQ(call(IsToolkitTextEmpty, make_string("")), 1u);
  EXPECT_EQ(call(ToolkitStringLength, s), 3u);
  // The result is a bare text block of its own, not a string object.
  const uint32_t copy = call(CopyToolkitText, s);
  EXPECT_EQ(cstr_at(copy), "abc");
  EXPECT_NE(copy, string_text(ctx, s));
  const uint32_t empty = call(DuplicateText, text(""));
  // An empty text is duplicated into a real one-byte block, so the result can be read and released
  // like any other.
  EXPECT_EQ(block_size(empty), 1u);
  EXPECT_EQ(ctx.read8(empty), 0);
}

TEST_F(ToolkitStringTest, ConversionsWorkInPlaceThroughTheirSlots) {
  const uint32_t s = make_string("AbC");
  const uint32_t block = string_text(ctx, s);
  // The three steps build on each other: A makes "AbC" upper case, B makes that lower case, and C
  // reverses it. Another order would need other expected texts.
  EXPECT_EQ(call(ConvertToolkitTextA, s), s);
  EXPECT_EQ(text_of(s), "ABC");
  call(ConvertToolkitTextB, s);
  EXPECT_EQ(text_of(s), "abc");
  call(ConvertToolkitTextC, s);
  EXPECT_EQ(text_of(s), "cba");
  // The length never changes, so all three conversions can write over the same block.
  EXPECT_EQ(string_text(ctx, s), block);
}

TEST_F(ToolkitStringTest, ParsersReportWhereTheyStopped) {
  const uint32_t s = make_string("x-42z 2.5q");
  const uint32_t end = storage(4);
  // The stop is given as an index into the whole text, not as a distance from the start: parsing
  // "-42" from 1 ends at the 'z', index 4.
  EXPECT_EQ(call(ParseToolkitIntegerB, s, 1u, end, 10u), static_cast<uint32_t>(-42));
  EXPECT_EQ(ctx.read32(end), 4u);
  // A marker value, to show that a call given 0 for the out word leaves this one alone.
  plant32(end, 0xAAAAAAAA);
  // Starting at 2 skips the minus sign, so the value is positive.
  EXPECT_EQ(call(ParseToolkitIntegerA, s, 2u, 0u, 10u), 42u);  // no out word: nothing stored
  EXPECT_EQ(ctx.read32(end), 0xAAAAAAAAu);
  // The blank at 5 is skipped, the number runs from 6 to 8, and the stop is the 'q' at 9.
  EXPECT_DOUBLE_EQ(call(ParseToolkitReal, s, 5u, end), 2.5);  // came back on ST0
  EXPECT_EQ(ctx.read32(end), 9u);
  EXPECT_EQ(call(ParseToolkitIntegerB, s, 99u, end, 10u), 0u);  // a start past the end parses nothing
  // The start was 99, but the stop reported is the text's length, 10, so it can be used as an
  // index into the text.
  EXPECT_EQ(ctx.read32(end), 10u);
}

TEST_F(ToolkitStringTest, NumberTextsUseTheLibraryFormats) {
  // The routines read their format from guest memory, so these must be planted before the first
  // number is converted.
  plant_cstr(kNumberFormat, "%d");
  plant_cstr(kIntegerFormat, "%u");
  plant_cstr(kRealFormat, "%g");
  const uint32_t r = storage(8);
  EXPECT_EQ(call(FormatToolkitNumber, r, static_cast<uint32_t>(-17)), r);
  EXPECT_EQ(text_of(r), "-17");
  // The block is sized for the finished text, three characters and the NUL, and not for the longer
  // work string.
  EXPECT_EQ(block_size(string_text(ctx, r)), 4u);
  call(FormatToolkitInteger, r, static_cast<uint32_t>(-17));
  // The same 32 bits read without a sign: 4294967296 - 17.
  EXPECT_EQ(text_of(r), "4294967279");
  call(FormatToolkitReal, r, 2.5);
  EXPECT_EQ(text_of(r), "2.5");

  const uint32_t s = make_string("n=");
  EXPECT_EQ(call(AppendToolkitNumber, s, 5u), s);
  call(AppendToolkitInteger, s, 6u);
  call(AppendToolkitReal, s, 0.25);
  EXPECT_EQ(text_of(s), "n=560.25");

  // The declarators are evaluated in order, so the storage for fresh is already in the count and
  // only the string's own text may add to it.
  const uint32_t fresh = storage(8), blocks = live_blocks();
  EXPECT_EQ(call(ToolkitCharText, fresh, 0x42u), fresh);
  EXPECT_EQ(text_of(fresh), "B");
  EXPECT_EQ(live_blocks(), blocks + 1) << "the temporary's text went";
  // The character is the low byte, 0x41, and the bits above it are dropped.
  call(ToolkitCharText, r, 0xFFFFFF41u);
  EXPECT_EQ(text_of(r), "A");
  // A NUL character can't be held as text, so the result is the empty string.
  call(ToolkitCharText, r, 0u);
  EXPECT_EQ(text_of(r), "");
}

TEST_F(ToolkitStringTest, NumberTextTooLongForItsWorkStringKeepsWhatFits) {
  // %f of 1e300 has 300 digits; _vsnprintf answers -1, which must not become
  // a resize to 0xFFFFFFFF characters.
  plant_cstr(kRealFormat, "%f");
  const uint32_t r = storage(8);
  call(FormatToolkitReal, r, 1e300);
  EXPECT_EQ(text_of(r), std::string("1000000000000000052504760255204420248704"));
  // The text is cut after 40 characters, so the block has 41 bytes. The digits after the first 1
  // and its zeros come from the exact binary value nearest to 1e300.
  EXPECT_EQ(block_size(string_text(ctx, r)), kRealWorkLength + 1);
}

TEST_F(ToolkitStringTest, FormattingFillsAtMostTheGivenRoom) {
  const uint32_t format = text("%s-%d");
  const uint32_t r = storage(8);
  EXPECT_EQ(call(FormatToolkitString, r, 5u, format, text("abcdef"), 7), r);
  // The full text would be "abcdef-7". The room of 5 counts characters without the NUL, so the cut
  // falls inside the first argument.
  EXPECT_EQ(text_of(r), "abcde");
  call(FormatToolkitString, r, 20u, format, text("ab"), 7);
  EXPECT_EQ(text_of(r), "ab-7");  // ends at the NUL the formatting wrote

  // The present text sets the room for formatting into it, so the six dots are there for their
  // number alone. "x-12" needs 4 of them, and the string then shortens to what was written.
  const uint32_t s = make_string("......");
  EXPECT_EQ(call(FormatIntoToolkitString, s, format, text("x"), 12), 4);
  EXPECT_EQ(text_of(s), "x-12");
  // The argument list is plain guest memory, one dword for each argument in the order of the
  // format: a text address, then a number.
  const uint32_t list = storage(8);
  plant32(list, text("yy"));
  plant32(list + 4, 30);
  EXPECT_EQ(call(FormatToolkitTextList, s, format, list), -1);  // 4 characters of room for 5
  // The -1 reports that the text didn't fit, yet what fitted stays in the string with its length
  // unchanged.
  EXPECT_EQ(text_of(s), "yy-3");
}

TEST_F(ToolkitStringTest, DeletingDestructorsReleaseTextAndObject) {
  const uint32_t s = make_string("abc");
  const uint32_t block = string_text(ctx, s);
  // Flag 0 runs the destructor alone: the text is released, while the object's own memory stays
  // with the caller.
  EXPECT_EQ(call(DeleteToolkitString, s, 0u), s);
  EXPECT_FALSE(is_live(block));
  EXPECT_TRUE(is_live(s));
  const uint32_t t = make_string("abc");
  call(DeleteToolkitString, t, 1u);
  EXPECT_FALSE(is_live(t));

  // An array of three strings counted by the dword before them.
  const uint32_t array = recomp::guest_alloc(ctx, 4 + 3 * 8);
  plant32(array, 3);
  std::vector<uint32_t> texts;
  for (uint32_t i = 0; i < 3; ++i) {
    // Copy flag 1, because the text passed here is not the string's to release. Each element gets
    // a block of its own.
    ConstructToolkitStringEx(ctx, array + 4 + 8 * i, text("x"), 1u);
    texts.push_back(string_text(ctx, array + 4 + 8 * i));
  }
  // Drops the releases made so far, so the order checked below is that of the array alone.
  deleted.clear();
  EXPECT_EQ(call(DeleteToolkitStringVector, array + 4, 3u), array + 4);
  // The elements are destroyed from the last to the first, and the block goes once, after all of
  // them, by the address of its count.
  EXPECT_EQ(deleted, (std::vector<uint32_t>{texts[2], texts[1], texts[0], array}));
  EXPECT_TRUE(bad_deletes.empty());
}

TEST_F(ToolkitStringTest, WritesTheTextAsDataOnAStream) {
  const uint32_t s = make_string("100%s done %n");
  EXPECT_EQ(call(WriteToolkitText, kConsole, s), kConsole);
  // The percent signs come out unchanged. If the text served as a format, %s and %n would ask for
  // arguments that nobody passed.
  EXPECT_EQ(console, "100%s done %n");
}

TEST_F(ToolkitStringTest, TemporariesSitInARegisteredUnwindingFrame) {
  // The entry's code hands its table to _EH_prolog; the frame record is
  // registered at fs:[0] while the body runs and gone afterwards.
  plant_unwind_entry(ConcatToolkitStrings.address, 0x11004000u, 0x1100a123u);
  // A recognizable previous head of the chain, so the test can see it saved in the new record and
  // put back afterwards.
  plant32(ctx.fs_base, 0x6FFFFFF0u);
  // Made before operator new is replaced, so their allocations don't reach the function below.
  const uint32_t a = make_string("a"), b = make_string("b");
  uint32_t head = 0, next = 0, handler = 0, esp_at_new = 0;
  // The record exists only while the body runs, so it has to be looked at from inside. The body's
  // allocations pass through here, and each notes the chain and the stack pointer before it really
  // allocates.
  install_function(0x0E100000u, [&](GuestContext& c) {
    head = c.read32(c.fs_base);
    next = c.read32(head);
    handler = c.read32(head + 4);
    esp_at_new = c.esp;
    recomp::detail::Shape<recomp::Cdecl, uint32_t(uint32_t)>::serve(
        c, [](GuestContext& g, uint32_t size) { return recomp::guest_alloc(g, size); });
  });
  // Operator new is reached through a pointer in memory, and writing this address there redirects
  // it.
  plant32(kOperatorNewSlot, 0x0E100000u);
  const uint32_t esp = ctx.esp;
  // Any recognizable value will do: it should be found in the record's last dword and be back in
  // EBP after the return.
  ctx.ebp = 0x1234;
  call(ConcatToolkitStrings, storage(8), a, b);
  EXPECT_EQ(next, 0x6FFFFFF0u);
  EXPECT_EQ(handler, 0x1100a123u);
  // The record lies right under the call's return address: arguments (12),
  // return address (4), then next, handler, state and the saved EBP.
  EXPECT_EQ(head, esp - 12 - 4 - 16);
  // The record's stack memory is no longer in use at this point, but its contents can still be
  // read.
  EXPECT_EQ(ctx.read32(head + 12), 0x1234u);
  // The body's own stack use lies below the record, so it can't overwrite it.
  EXPECT_LT(esp_at_new, head);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0x6FFFFFF0u);
  EXPECT_EQ(ctx.ebp, 0x1234u);

  // Without the entry's code in memory the handler is 0, and so it is for
  // a body that doesn't load EAX before calling _EH_prolog, or doesn't call it.
  EXPECT_EQ(unwind_table_of(ctx, ToolkitCharText.address), 0u);
  // Replaces the opcode that loads EAX, so the table's address can no longer be taken from the
  // entry.
  plant8(0x11004000u, 0x90);
  EXPECT_EQ(unwind_table_of(ctx, ConcatToolkitStrings.address), 0u);
  // Planted anew so that the next change is the only one. The load of EAX takes 5 bytes, which
  // puts the opcode of the call at offset 5.
  plant_unwind_entry(ConcatToolkitStrings.address, 0x11004000u, 0x1100a123u);
  plant8(0x11004005u, 0x90);
  EXPECT_EQ(unwind_table_of(ctx, ConcatToolkitStrings.address), 0u);
}

}  // namespace
}  // namespace game::harvolink::test
