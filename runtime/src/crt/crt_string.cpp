// The library's byte-string, memory and character functions, in the "C"
// locale (the library's own until the game asks for another, which it never
// does): letters are A-Z and a-z, bytes 128 to 255 belong to no class.
#include <algorithm>
#include <bitset>
#include <string>

#include "crt/crt_internal.h"
#include "host/heap.h"

namespace recomp {

namespace {

// Adding 32 moves a capital to its small letter ('A' is 65, 'a' is 97); every other byte comes
// back unchanged. The case-blind comparisons and crt_strlwr share this rule, so a change here
// alters both.
uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
// Reduces the byte difference from compare to the three values crt_strcmp answers.
int32_t sign_of(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// ---- copies and lengths ----

uint32_t crt_strlen(GuestContext& ctx, uint32_t s) { return guest_strlen(ctx, s); }

// The length plus 1 takes the terminator along: "abc" copies 4 bytes. The destination is not
// measured, so the caller must provide that much room.
uint32_t crt_strcpy(GuestContext& ctx, uint32_t dst, uint32_t src) {
  guest_copy(ctx, dst, src, guest_strlen(ctx, src) + 1);
  return dst;
}

// The copy starts on the destination's own NUL and overwrites it, so the destination must already
// be terminated. With "ab" in place, "cd" is written from dst + 2 as 3 bytes.
uint32_t crt_strcat(GuestContext& ctx, uint32_t dst, uint32_t src) {
  crt_strcpy(ctx, dst + guest_strlen(ctx, dst), src);
  return dst;
}

// At most n bytes; a shorter source is padded with NULs, a longer one is
// cut without a terminator.
uint32_t crt_strncpy(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t n) {
  // The text is held on the host before the destination is written. Its size is at most n, which
  // keeps the unsigned n - size below from wrapping. For "abc" and n = 5, 3 bytes are copied and 2
  // NULs filled.
  const std::string text = guest_bytes(ctx, src, n);
  copy_to_guest(ctx, dst, text.data(), static_cast<uint32_t>(text.size()));
  guest_fill(ctx, dst + static_cast<uint32_t>(text.size()), 0, n - static_cast<uint32_t>(text.size()));
  return dst;
}

// At most n bytes of the source, always followed by a NUL.
uint32_t crt_strncat(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t n) {
  const std::string text = guest_bytes(ctx, src, n);
  const uint32_t end = dst + guest_strlen(ctx, dst);
  // c_str() guarantees a NUL after the text, and size + 1 includes it. So up to n + 1 bytes are
  // written: "abcd" with n = 2 appends 'a', 'b' and NUL.
  copy_to_guest(ctx, end, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  return dst;
}

// A null source gives null and leaves errno alone; only a failed allocation sets it. The block
// comes from the guest heap and belongs to the caller.
uint32_t crt_strdup(GuestContext& ctx, uint32_t src) {
  if (src == 0) return 0;
  const uint32_t n = guest_strlen(ctx, src) + 1;
  const uint32_t copy = guest_try_alloc(ctx, n);
  if (copy == 0) {
    crt_set_errno(ctx, kErrNoMem);
    return 0;
  }
  guest_copy(ctx, copy, src, n);
  return copy;
}

// ---- comparisons ----

// strcmp answers -1, 0 or 1; the counted and case-blind forms the
// difference of the first differing bytes (after case folding).
template <bool Fold>
int32_t compare(const GuestContext& ctx, uint32_t a, uint32_t b, uint64_t n) {
  // The 64-bit count lets UINT64_MAX stand for "no limit", while the counted forms pass their
  // 32-bit n, which widens without loss. With n = 0 nothing is read and the answer is 0.
  for (uint64_t i = 0; i < n; ++i, ++a, ++b) {
    uint8_t x = ctx.read8(a), y = ctx.read8(b);
    // Folding goes to small letters, which decides the order against the characters between 'Z'
    // and 'a': '_' (95) sorts before 'A', folded to 97.
    if (Fold) x = lower(x), y = lower(y);
    // Equal zero bytes mean both strings ended together, and the difference is 0. Bytes are
    // unsigned, so 128 and up sort after ASCII. "ab" against "abc" gives 0 - 99 = -99.
    if (x != y || x == 0) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  return 0;
}

int32_t crt_strcmp(GuestContext& ctx, uint32_t a, uint32_t b) { return sign_of(compare<false>(ctx, a, b, UINT64_MAX)); }
int32_t crt_strncmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n) { return compare<false>(ctx, a, b, n); }
int32_t crt_stricmp(GuestContext& ctx, uint32_t a, uint32_t b) { return compare<true>(ctx, a, b, UINT64_MAX); }
int32_t crt_strnicmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n) { return compare<true>(ctx, a, b, n); }

// Zero bytes are compared like any others and do not end the loop. Only the sign of the first
// difference is answered, unlike crt_memicmp, which returns the difference itself.
int32_t crt_memcmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t x = ctx.read8(a + i), y = ctx.read8(b + i);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Unlike crt_strnicmp, this goes on past a NUL shared by both ranges, until n bytes are compared
// or two differ.
int32_t crt_memicmp(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t x = lower(ctx.read8(a + i)), y = lower(ctx.read8(b + i));
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  return 0;
}

// ---- searches ----

// strchr finds the terminator itself when asked for 0.
uint32_t crt_strchr(GuestContext& ctx, uint32_t s, int32_t c) {
  // Only the low byte of c counts: 0x141 searches for 0x41.
  const uint8_t wanted = static_cast<uint8_t>(c);
  for (;; ++s) {
    const uint8_t b = ctx.read8(s);
    // The match is tested before the end of the string; in the other order a search for 0 would
    // fail.
    if (b == wanted) return s;
    if (b == 0 || s == 0xFFFFFFFFu) return 0;  // at the top of memory: the address would wrap to 0
  }
}

uint32_t crt_strrchr(GuestContext& ctx, uint32_t s, int32_t c) {
  const uint8_t wanted = static_cast<uint8_t>(c);
  const uint32_t n = guest_strlen(ctx, s);
  // Starts at index n, the terminator, so a search for 0 finds it. The test comes before the
  // decrement, so the unsigned index reaches 0 without wrapping: for n = 3 it runs 3, 2, 1, 0.
  for (uint32_t i = n + 1; i-- > 0;)
    if (ctx.read8(s + i) == wanted) return s + i;
  return 0;
}

uint32_t crt_strstr(GuestContext& ctx, uint32_t s, uint32_t pattern) {
  const std::string text = guest_bytes(ctx, s);
  const std::string wanted = guest_bytes(ctx, pattern);
  // An empty pattern is found at offset 0, so the answer is then s itself.
  const size_t at = text.find(wanted);
  return at == std::string::npos ? 0 : s + static_cast<uint32_t>(at);
}

uint32_t crt_memchr(GuestContext& ctx, uint32_t s, int32_t c, uint32_t n) {
  const uint8_t wanted = static_cast<uint8_t>(c);
  for (uint32_t i = 0; i < n; ++i)
    if (ctx.read8(s + i) == wanted) return s + i;
  return 0;
}

std::bitset<256> byte_set(const GuestContext& ctx, uint32_t set) {
  std::bitset<256> bits;
  // The unsigned char matters: as a signed char, a byte of 128 or more would turn into a huge
  // index and set() would throw.
  for (unsigned char c : guest_bytes(ctx, set)) bits.set(c);
  return bits;
}

uint32_t crt_strspn(GuestContext& ctx, uint32_t s, uint32_t set) {
  const std::bitset<256> bits = byte_set(ctx, set);
  uint32_t n = 0;
  for (uint8_t b; (b = ctx.read8(s + n)) != 0 && bits.test(b);) ++n;
  return n;
}

uint32_t crt_strcspn(GuestContext& ctx, uint32_t s, uint32_t set) {
  const std::bitset<256> bits = byte_set(ctx, set);
  uint32_t n = 0;
  // Stops at the terminator too, so with no byte of the set present the result is the whole
  // length. crt_strpbrk relies on this: a zero byte at that offset means nothing was found.
  for (uint8_t b; (b = ctx.read8(s + n)) != 0 && !bits.test(b);) ++n;
  return n;
}

uint32_t crt_strpbrk(GuestContext& ctx, uint32_t s, uint32_t set) {
  const uint32_t n = crt_strcspn(ctx, s, set);
  return ctx.read8(s + n) != 0 ? s + n : 0;
}

// strtok: the next token of the text (or of the text of the previous call,
// for a null text) between bytes of the delimiter set; the delimiter after
// the token becomes a NUL. A null text with nothing left from before gives
// no token.
uint32_t crt_strtok(GuestContext& ctx, uint32_t s, uint32_t delimiters) {
  CrtState& state = crt_state(ctx);
  uint32_t p = s != 0 ? s : state.strtok_next;
  if (p == 0) return 0;
  // The set is built anew on each call, so the delimiters may change between tokens of one text.
  const std::bitset<256> bits = byte_set(ctx, delimiters);
  while (ctx.read8(p) != 0 && bits.test(ctx.read8(p))) ++p;
  const uint32_t token = p;
  for (uint8_t b; (b = ctx.read8(p)) != 0; ++p)
    if (bits.test(b)) {
      // The increment steps past the new NUL, so the next call resumes after it. For ",a,b" the
      // first call returns offset 1, clears offset 2 and saves offset 3.
      ctx.write8(p++, 0);
      break;
    }
  // When the token ran to the end of the text, p rests on the terminator. The next call with a
  // null text then reads 0 at once and yields no token.
  state.strtok_next = p;
  // The two are equal only if skipping delimiters reached the end, since any other starting byte
  // moves p on by at least one.
  return token == p ? 0 : token;
}

// ---- in-place conversions ----

uint32_t crt_strupr(GuestContext& ctx, uint32_t s) {
  for (uint32_t p = s; uint8_t b = ctx.read8(p); ++p) ctx.write8(p, upper(b));
  return s;
}

uint32_t crt_strlwr(GuestContext& ctx, uint32_t s) {
  for (uint32_t p = s; uint8_t b = ctx.read8(p); ++p) ctx.write8(p, lower(b));
  return s;
}

uint32_t crt_strrev(GuestContext& ctx, uint32_t s) {
  std::string text = guest_bytes(ctx, s);
  std::reverse(text.begin(), text.end());
  // Only the text is written back, without a NUL; the terminator already in place keeps its
  // position.
  copy_to_guest(ctx, s, text.data(), static_cast<uint32_t>(text.size()));
  return s;
}

uint32_t crt_strset(GuestContext& ctx, uint32_t s, int32_t c) {
  // The length is taken before filling and leaves the terminator out, so the string stays as long
  // as it was unless the fill byte is 0.
  guest_fill(ctx, s, static_cast<uint8_t>(c), guest_strlen(ctx, s));
  return s;
}

// ---- memory ----

// memcpy copies overlapping ranges as memmove does, as the library's own
// memcpy does.
uint32_t crt_memmove(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t n) {
  guest_copy(ctx, dst, src, n);
  return dst;
}

uint32_t crt_memset(GuestContext& ctx, uint32_t dst, int32_t c, uint32_t n) {
  guest_fill(ctx, dst, static_cast<uint8_t>(c), n);
  return dst;
}

// ---- characters ----

int32_t crt_toupper(GuestContext& ctx, int32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
// Works on the full int, so values outside the letters, such as -1 for EOF, pass through
// unchanged.
int32_t crt_tolower(GuestContext& ctx, int32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
// The answer is the matching class bits, not 1, so callers can only test it against zero.
int32_t crt_isctype(GuestContext& ctx, int32_t c, int32_t mask) { return crt_ctype(c) & mask; }

// The mask is a template argument so that each table entry gets its own function taking just a
// character. One shared bit is enough to match: isalnum accepts a digit through kDigit alone.
template <uint16_t Mask>
int32_t is_class(GuestContext& ctx, int32_t c) {
  return crt_ctype(c) & Mask;
}

// Pairs each exported name with its handler; a function without an entry is not exported from
// here. Two names may share a handler, as memcpy and memmove do.
constexpr CrtExport kExports[] = {
    {"strlen", emulated<Cdecl, crt_strlen>},
    {"strcpy", emulated<Cdecl, crt_strcpy>},
    {"strcat", emulated<Cdecl, crt_strcat>},
    {"strncpy", emulated<Cdecl, crt_strncpy>},
    {"strncat", emulated<Cdecl, crt_strncat>},
    {"_strdup", emulated<Cdecl, crt_strdup>},
    {"strcmp", emulated<Cdecl, crt_strcmp>},
    {"strncmp", emulated<Cdecl, crt_strncmp>},
    {"_stricmp", emulated<Cdecl, crt_stricmp>},
    {"_strcmpi", emulated<Cdecl, crt_stricmp>},
    {"_strnicmp", emulated<Cdecl, crt_strnicmp>},
    {"strchr", emulated<Cdecl, crt_strchr>},
    {"strrchr", emulated<Cdecl, crt_strrchr>},
    {"strstr", emulated<Cdecl, crt_strstr>},
    {"strspn", emulated<Cdecl, crt_strspn>},
    {"strcspn", emulated<Cdecl, crt_strcspn>},
    {"strpbrk", emulated<Cdecl, crt_strpbrk>},
    {"strtok", emulated<Cdecl, crt_strtok>},
    {"_strupr", emulated<Cdecl, crt_strupr>},
    {"_strlwr", emulated<Cdecl, crt_strlwr>},
    {"_strrev", emulated<Cdecl, crt_strrev>},
    {"_strset", emulated<Cdecl, crt_strset>},
    {"memcpy", emulated<Cdecl, crt_memmove>},
    {"memmove", emulated<Cdecl, crt_memmove>},
    {"memset", emulated<Cdecl, crt_memset>},
    {"memcmp", emulated<Cdecl, crt_memcmp>},
    {"_memicmp", emulated<Cdecl, crt_memicmp>},
    {"memchr", emulated<Cdecl, crt_memchr>},
    {"toupper", emulated<Cdecl, crt_toupper>},
    {"tolower", emulated<Cdecl, crt_tolower>},
    {"_isctype", emulated<Cdecl, crt_isctype>},
    {"isalpha", emulated<Cdecl, is_class<kUpper | kLower>>},
    {"isupper", emulated<Cdecl, is_class<kUpper>>},
    {"islower", emulated<Cdecl, is_class<kLower>>},
    {"isdigit", emulated<Cdecl, is_class<kDigit>>},
    {"isxdigit", emulated<Cdecl, is_class<kHex>>},
    {"isspace", emulated<Cdecl, is_class<kSpace>>},
    {"ispunct", emulated<Cdecl, is_class<kPunct>>},
    {"isalnum", emulated<Cdecl, is_class<kUpper | kLower | kDigit>>},
    {"isprint", emulated<Cdecl, is_class<kBlank | kPunct | kUpper | kLower | kDigit>>},
    {"isgraph", emulated<Cdecl, is_class<kPunct | kUpper | kLower | kDigit>>},
    {"iscntrl", emulated<Cdecl, is_class<kControl>>},
};

}  // namespace

// The span views the constant table, which lives as long as the program, so callers may keep it.
std::span<const CrtExport> crt_string_exports() { return kExports; }

}  // namespace recomp
