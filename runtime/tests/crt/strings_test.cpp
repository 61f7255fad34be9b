// Byte strings, memory and characters in the "C" locale.
#include <tuple>

#include "crt_test.h"
#include "host/heap.h"

namespace recomp::crt_test {
namespace {

// Calls the runtime's C string, memory and character functions by name through c<...>, with text()
// and buffer() supplying the addresses they work on. The checks cover the answer and, where a
// function writes, the bytes it leaves behind. Pointers into a string are compared as offsets from
// its start, and buffers filled with '#' show where a write ended. The strtok calls within one
// test depend on their order, because each continues from the last.
class StringsTest : public CrtTest {
 protected:
  // A zero s resumes from the place the previous call saved, while any other address starts on a
  // new text.
  uint32_t strtok(uint32_t s, uint32_t delimiters) {
    return c<uint32_t(uint32_t, uint32_t)>("strtok", s, delimiters);
  }
};

TEST_F(StringsTest, StrtokWalksTokensAndCutsTheText) {
  // The offsets are: spaces at 0 and 1, a at 2, the comma at 3, b at 4, semicolons at 5 and 6, c
  // at 7. Leading delimiters are skipped and a run of them is one gap, so the third token starts
  // at 7 and no empty token appears between the semicolons.
  const uint32_t s = text("  a,b;;c  ");
  const uint32_t d = text(" ,;");
  EXPECT_EQ(strtok(s, d), s + 2);
  // strtok has put a NUL over the comma at s + 3, which is why reading from s + 2 ends after one
  // character.
  EXPECT_EQ(read(s + 2), "a");
  EXPECT_EQ(strtok(0, d), s + 4);
  EXPECT_EQ(read(s + 4), "b");
  EXPECT_EQ(strtok(0, d), s + 7);
  EXPECT_EQ(read(s + 7), "c");
  EXPECT_EQ(strtok(0, d), 0u);
  EXPECT_EQ(strtok(0, d), 0u) << "and stays at the end";

  // A new text starts over; the delimiters may change between calls.
  const uint32_t t = text("x=1;y");
  EXPECT_EQ(strtok(t, text("=")), t);
  // The first call cut the text at the '=' on t + 1, so this one resumes at t + 2 and ends its
  // token at the ';' on t + 3.
  EXPECT_EQ(strtok(0, text(";")), t + 2);
  EXPECT_EQ(read(t + 2), "1");
  EXPECT_EQ(strtok(0, text(";")), t + 4);
  EXPECT_EQ(strtok(text(",,,"), text(",")), 0u) << "nothing but delimiters";
}

TEST_F(StringsTest, StrtokWithoutAnyTextBeforeGivesNothing) {
  // With no saved place to resume from, the zero must give 0 and must not be read as the address
  // of a string.
  EXPECT_EQ(strtok(0, text(",")), 0u);
}

TEST_F(StringsTest, CountedCopiesPadOrCut) {
  const uint32_t a = buffer(8, '#');
  // Three characters are copied and two NULs pad the count of 5, so the '#' at offset 5 has to
  // survive.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t)>("strncpy", a, text("abc"), 5u)), a);
  // The explicit lengths keep the comparison going past the embedded NULs, where a plain C string
  // would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(a)), 6), std::string("abc\0\0#", 6));
  const uint32_t b = buffer(8, '#');
  c<uint32_t(uint32_t, uint32_t, uint32_t)>("strncpy", b, text("abcdef"), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(b)), 4), "abc#") << "no terminator when cut";

  const uint32_t d = buffer(16, '#');
  plant_cstr(d, "ab");
  // Unlike strncpy, strncat adds a terminator after the counted characters: c and d land at
  // offsets 2 and 3, the NUL at 4, and offset 5 stays '#'.
  c<uint32_t(uint32_t, uint32_t, uint32_t)>("strncat", d, text("cdef"), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(d)), 6), std::string("abcd\0#", 6));
  c<uint32_t(uint32_t, uint32_t)>("strcat", d, text("xyz"));
  EXPECT_EQ(read(d), "abcdxyz");
  EXPECT_EQ(c<uint32_t(uint32_t)>("strlen", d), 7u);

  const uint32_t copy = c<uint32_t(uint32_t)>("_strdup", d);
  EXPECT_NE(copy, d);
  EXPECT_EQ(read(copy), "abcdxyz");
  EXPECT_EQ(c<uint32_t(uint32_t)>("_strdup", 0u), 0u);

  const uint32_t e = buffer(8, '#');
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("strcpy", e, text("hi"))), e);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx.ptr(e)), 4), std::string("hi\0#", 4));
}

TEST_F(StringsTest, StrdupOnAFullHeapAnswersZeroWithEnomem) {
  // Only 16 bytes are left below the end of the heap, while the copy needs 33: 32 characters and
  // the terminator.
  host().heap.bump = kHeapEnd - 0x10;
  set_errno(0);
  EXPECT_EQ(c<uint32_t(uint32_t)>("_strdup", text("a text longer than the room left")), 0u);
  EXPECT_EQ(errno_value(), 12) << "ENOMEM";
}

TEST_F(StringsTest, Comparisons) {
  // Two rows pin down the byte order. 0xE9 ranks above 'e' only if bytes compare as unsigned (233
  // against 101). '_' ranks below 'a' only if folding goes to lower case (0x5F against 0x61),
  // since upper case would make it 0x41 and turn the sign.
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    // Zero marks a function that takes no count, and the loop then calls it with two arguments.
    uint32_t n;
    int32_t sign;
  } cases[] = {
      {"strcmp", "abc", "abc", 0, 0},     {"strcmp", "abc", "abd", 0, -1},   {"strcmp", "b", "abc", 0, 1},
      {"strcmp", "ab", "abc", 0, -1},     {"strcmp", "\xE9", "e", 0, 1},     {"strncmp", "abcX", "abcY", 3, 0},
      {"strncmp", "abcX", "abcY", 4, -1}, {"_stricmp", "Hello", "hELLO", 0, 0}, {"_stricmp", "a", "B", 0, -1},
      {"_stricmp", "_", "a", 0, -1},      {"_strnicmp", "ABCx", "abcy", 3, 0}, {"_strcmpi", "Z", "z", 0, 0},
  };
  for (const Case& k : cases) {
    const int32_t r = k.n ? c<int32_t(uint32_t, uint32_t, uint32_t)>(k.name, text(k.a), text(k.b), k.n)
                          : c<int32_t(uint32_t, uint32_t)>(k.name, text(k.a), text(k.b));
    EXPECT_EQ((r > 0) - (r < 0), k.sign) << k.name << "(" << k.a << ", " << k.b << ")";
  }
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t)>("strcmp", text("a"), text("z"))), -1) << "strcmp answers -1, 0 or 1";
  const uint32_t x = buffer(4), y = buffer(4);
  plant_bytes(x, {'a', 'b', 0, 'x'});
  plant_bytes(y, {'a', 'b', 0, 'y'});
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t)>("memcmp", x, y, 4u)), -1) << "memcmp passes NULs";
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t)>("memcmp", text("ab"), text("ab"), 0u)), 0);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t)>("memcmp", x, y, 3u)), 0) << "no byte past the count";
  // _memicmp: the difference of the folded bytes, NULs passed.
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t)>("_memicmp", text("aB"), text("Ad"), 2u)), 'b' - 'd');
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t)>("_memicmp", x, y, 4u)), 'x' - 'y');
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t)>("_memicmp", x, y, 3u)), 0);
}

TEST_F(StringsTest, Searches) {
  const uint32_t s = text("a/b/c");
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t)>("strchr", s, '/')), s + 1);
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t)>("strrchr", s, '/')), s + 3);
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t)>("strchr", s, 0)), s + 5) << "the terminator is found";
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t)>("strrchr", s, 0)), s + 5);
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t)>("strchr", s, 'x')), 0u);
  // 0x100 + '/' is 0x12F, whose low byte 0x2F is the slash itself.
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t)>("strchr", s, 0x100 + '/')), s + 1) << "the char is a byte";
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("strstr", s, text("b/c"))), s + 2);
  // The 'c' matches at the last character, and the terminator after it must end the attempt.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("strstr", s, text("c/"))), 0u);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("strstr", s, text(""))), s);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("strspn", text("  \tx"), text(" \t"))), 3u);
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("strcspn", s, text("c/"))), 1u);
  // The earliest match in s decides, not the order of the set: b at offset 2 comes before c at 4.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t)>("strpbrk", s, text("cb"))), s + 2);
  const uint32_t m = buffer(4);
  plant_bytes(m, {'a', 'b', 0, 'c'});
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t, uint32_t)>("memchr", m, 'c', 4u)), m + 3) << "memchr passes NULs";
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t, uint32_t)>("memchr", m, 'c', 3u)), 0u);
}

TEST_F(StringsTest, InPlaceConversionsAndCharactersKeepToAscii) {
  // The literal is split because the 'e' would otherwise be read as another hex digit of \xDF.
  const uint32_t s = text("Gr\xFC\xDF" "e 1a");
  c<uint32_t(uint32_t)>("_strupr", s);
  EXPECT_EQ(read(s), "GR\xFC\xDF" "E 1A");
  c<uint32_t(uint32_t)>("_strlwr", s);
  EXPECT_EQ(read(s), "gr\xFC\xDF" "e 1a");
  c<uint32_t(uint32_t)>("_strrev", s);
  EXPECT_EQ(read(s), "a1 e\xDF\xFCrg");

  EXPECT_EQ(c<int32_t(int32_t)>("toupper", 'a'), 'A');
  EXPECT_EQ(c<int32_t(int32_t)>("toupper", 0xE9), 0xE9);
  EXPECT_EQ(c<int32_t(int32_t)>("tolower", 'Q'), 'q');
  EXPECT_EQ(c<int32_t(int32_t)>("tolower", -1), -1);
  // The ends of both letter ranges and the characters just beyond them.
  for (const auto& [ch, up, low] : {std::tuple{'a', 'A', 'a'}, std::tuple{'z', 'Z', 'z'}, std::tuple{'A', 'A', 'a'},
                                     std::tuple{'Z', 'Z', 'z'}, std::tuple{'@', '@', '@'}, std::tuple{'[', '[', '['},
                                     std::tuple{'`', '`', '`'}, std::tuple{'{', '{', '{'}}) {
    EXPECT_EQ(c<int32_t(int32_t)>("toupper", ch), up) << ch;
    EXPECT_EQ(c<int32_t(int32_t)>("tolower", ch), low) << ch;
  }
  struct Case {
    const char* name;
    int32_t c;
    bool yes;
  } cases[] = {
      {"isalpha", 'x', true},  {"isalpha", 0xE9, false}, {"isalpha", '1', false}, {"isdigit", '7', true},
      {"isdigit", -1, false},  {"isspace", '\t', true},  {"isspace", 0xA0, false}, {"isxdigit", 'F', true},
      {"isxdigit", 'g', false}, {"isupper", 'A', true},  {"islower", 'A', false}, {"isalnum", '_', false},
      {"ispunct", '_', true},  {"iscntrl", 127, true},   {"isprint", ' ', true},   {"isgraph", ' ', false},
      {"isalnum", 'a', true},  {"isalnum", 'Z', true},   {"isalnum", '5', true},   {"isgraph", '!', true},
      {"isgraph", 'A', true},  {"isgraph", 'a', true},   {"isgraph", '0', true},   {"isprint", 'q', true},
  };
  // Only zero or nonzero is compared, since C promises no particular nonzero answer from these
  // functions.
  for (const Case& k : cases) EXPECT_EQ(c<int32_t(int32_t)>(k.name, k.c) != 0, k.yes) << k.name << "(" << k.c << ")";

  // The classification table the game's inline macros read: _pctype[c].
  const uint32_t table = ctx.read32(fn("_pctype"));
  EXPECT_EQ(ctx.read16(table + 2 * 'A'), 0x181);  // upper, hex digit, letter
  EXPECT_EQ(ctx.read16(table + 2 * ' '), 0x48);   // space, blank
  // Index -1 lies two bytes before the address held in _pctype, so memory for that entry has to
  // exist in front of it.
  EXPECT_EQ(ctx.read16(table - 2), 0) << "entry -1 (EOF)";
  EXPECT_EQ(ctx.read32(fn("__mb_cur_max")), 1u);
}

// The classes at both edges of every range the table has, as the library's
// table holds them: a fault at either end of a range moves one of these.
TEST_F(StringsTest, ClassificationTableAtTheEdgesOfEveryRange) {
  const uint32_t table = ctx.read32(fn("_pctype"));
  // Neighbouring rows differ by the class that ends there: 'F' has 0x181 and 'G' has 0x101, the
  // hex digit bit 0x80 being gone.
  const struct {
    int32_t c;
    uint16_t bits;
  } cases[] = {
      {0, 0x20},     {8, 0x20},     {9, 0x28},     {13, 0x28},    {14, 0x20},    {31, 0x20},    {' ', 0x48},
      {'!', 0x10},   {'/', 0x10},   {'0', 0x84},   {'9', 0x84},   {':', 0x10},   {'@', 0x10},   {'A', 0x181},
      {'F', 0x181},  {'G', 0x101},  {'Z', 0x101},  {'[', 0x10},   {'`', 0x10},   {'a', 0x182},  {'f', 0x182},
      {'g', 0x102},  {'z', 0x102},  {'{', 0x10},   {'~', 0x10},   {127, 0x20},   {128, 0},      {255, 0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ctx.read16(table + 2 * static_cast<uint32_t>(k.c)), k.bits) << "_pctype[" << k.c << "]";
    // The mask 0x1FF keeps the low nine bits, which include every bit used in the cases, so the
    // whole table entry comes back.
    EXPECT_EQ((c<int32_t(int32_t, int32_t)>("_isctype", k.c, 0x1FF)), k.bits) << "_isctype(" << k.c << ")";
  }
}

TEST_F(StringsTest, MemoryFunctions) {
  const uint32_t s = text("0123456789");
  // The ranges overlap with the target above the source. A plain forward copy would reread its own
  // output and leave 0101010789.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t)>("memmove", s + 2, s, 5u)), s + 2);
  EXPECT_EQ(read(s), "0101234789");
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t)>("memcpy", s, s + 1, 4u)), s) << "overlap is copied as memmove";
  EXPECT_EQ(read(s), "1012234789");
  EXPECT_EQ((c<uint32_t(uint32_t, int32_t, uint32_t)>("memset", s, 0x17A, 3u)), s);
  EXPECT_EQ(read(s), "zzz2234789");
}

}  // namespace
}  // namespace recomp::crt_test
