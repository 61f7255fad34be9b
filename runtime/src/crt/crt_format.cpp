/*
 * Expands a printf-style format into a sink, with the arguments taken from a VarArgs. crt_format
 * copies the format out of guest memory, and crt_format_text walks it, passing literal runs to the
 * sink and parsing each % specification into a Conversion that one of the format_ helpers turns
 * into text. These helpers finish in emit, which places padding, sign and digits. The VarArgs is
 * shared and moves forward as it is read, so arguments must be taken in format order: a * width, a
 * * precision, then the value. The sinks cut what goes past their limit without reporting it.
 */
#include "crt/crt_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "crt/crt_internal.h"

namespace recomp {

// Works in chunks because a width can reach 2^31, far too much to build as one string: a pad of
// 600 goes out as 256, 256 and 88 bytes.
void FormatSink::fill(char c, uint64_t count) {
  char chunk[256];
  std::memset(chunk, c, sizeof chunk);
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, sizeof chunk));
    put(std::string_view(chunk, n));
    count -= n;
  }
}

// The early return also keeps cap_ - text.size() from wrapping below zero.
void StringSink::write(std::string_view bytes) {
  if (text.size() >= cap_) return;
  text.append(bytes.substr(0, static_cast<size_t>(std::min<uint64_t>(bytes.size(), cap_ - text.size()))));
}

GuestSink::GuestSink(GuestContext& ctx, uint32_t dst, uint64_t limit)
    : ctx_(ctx), dst_(dst), limit_(std::min(limit, room_to_top(dst))) {}

// written_ grows by what was really stored, so it stays at or below limit_ and the subtraction
// can't wrap. Once the limit is reached, n is 0 and guest memory is left alone.
void GuestSink::write(std::string_view bytes) {
  const uint64_t n = std::min<uint64_t>(bytes.size(), limit_ - written_);
  if (n == 0) return;
  copy_to_guest(ctx_, static_cast<uint32_t>(dst_ + written_), bytes.data(), static_cast<uint32_t>(n));
  written_ += n;
}

namespace {

enum : unsigned { kLeft = 1, kSign = 2, kBlankSign = 4, kAlternate = 8, kLeadZero = 16 };
enum class Size { none, shrt, lng, wide, i64 };

// Longest precision the library honours; more is taken as this.
constexpr int kMaxPrecision = 512;

// A precision of -1 means none was given, which differs from an explicit 0. The width has 64 bits
// so that a * argument of -2147483648 can be negated into it.
struct Conversion {
  unsigned flags = 0;
  uint64_t width = 0;
  int precision = -1;
  Size size = Size::none;
  char type = 0;
};

// Blanks go before the prefix but zeros after it, so -42 comes out as "  -42" for %5d and "-0042"
// for %05d. kLeft wins over kLeadZero.
void emit(FormatSink& out, const Conversion& conv, std::string_view prefix, std::string_view body) {
  const uint64_t length = prefix.size() + body.size();
  const uint64_t pad = conv.width > length ? conv.width - length : 0;
  if (!(conv.flags & (kLeft | kLeadZero))) out.fill(' ', pad);
  out.put(prefix);
  if ((conv.flags & kLeadZero) && !(conv.flags & kLeft)) out.fill('0', pad);
  out.put(body);
  if (conv.flags & kLeft) out.fill(' ', pad);
}

// ---- integers ----

void format_integer(FormatSink& out, Conversion conv, VarArgs& args) {
  const char type = conv.type;
  const bool is_signed = type == 'd' || type == 'i';
  unsigned radix = 10;
  bool upper = false;
  std::string prefix;

  uint64_t magnitude = 0;
  bool negative = false;
  // A pointer takes one 32-bit argument whatever size prefix was parsed, and prints as eight
  // upper-case digits, replacing any precision given.
  if (type == 'p') {
    conv.precision = 8;
    upper = true;
    radix = 16;
    magnitude = args.next32();
  } else {
    if (type == 'o') radix = 8;
    if (type == 'x' || type == 'X') radix = 16, upper = type == 'X';
    if (conv.size == Size::i64) {
      const uint64_t raw = args.next64();
      // Negating as unsigned is defined even for the lowest 64-bit value, whose magnitude 2^63 has
      // no signed form.
      if (is_signed && static_cast<int64_t>(raw) < 0) negative = true, magnitude = 0 - raw;
      else magnitude = raw;
    } else {
      const uint32_t raw = args.next32();
      if (is_signed) {
        // Widening to 64 bits first lets -2147483648 be negated. With h just the low 16 bits
        // count: 0xFFFF is -1 for %hd and 65535 for %hu.
        const int64_t v = conv.size == Size::shrt ? int64_t{static_cast<int16_t>(raw)}
                                                  : int64_t{static_cast<int32_t>(raw)};
        negative = v < 0;
        magnitude = static_cast<uint64_t>(negative ? -v : v);
      } else {
        magnitude = conv.size == Size::shrt ? uint64_t{static_cast<uint16_t>(raw)} : uint64_t{raw};
      }
    }
  }

  // The default of 1 makes zero print as "0", since the digit loop below yields nothing for it; an
  // explicit 0 leaves zero empty. A given precision also turns off zero padding, so 42 under
  // %05.3d is "  042".
  if (conv.precision < 0) conv.precision = 1;
  else conv.flags &= ~kLeadZero;
  conv.precision = std::min(conv.precision, kMaxPrecision);

  std::string digits;
  // Digits are gathered lowest first, so the precision's zeros are appended at the end and the
  // reversal brings them to the front.
  for (uint64_t v = magnitude; v != 0; v /= radix) {
    const unsigned d = static_cast<unsigned>(v % radix);
    digits.push_back(static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10));
  }
  while (digits.size() < static_cast<size_t>(conv.precision)) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());

  // The octal mark is a digit, added just when the number doesn't start with 0 already: 8 under
  // %#o is "010", and zero under %#.0o is "0".
  if (radix == 8 && (conv.flags & kAlternate) && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
  if (radix == 16 && (conv.flags & kAlternate) && magnitude != 0) prefix = upper ? "0X" : "0x";
  if (is_signed) {
    if (negative) prefix = "-";
    else if (conv.flags & kSign) prefix = "+";
    else if (conv.flags & kBlankSign) prefix = " ";
  }
  emit(out, conv, prefix, digits);
}

// ---- floating point ----

// A value as the library's conversion sees it: the digits d0 d1 d2 ... of
// d0.d1d2... x 10^exponent. Values that aren't numbers are the texts "1#INF",
// "1#QNAN", "1#SNAN" and "1#IND" with exponent 0, which the rounding and
// layout below treat as digits, as the library does.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

Decimal decompose(double v) {
  Decimal d;
  // The sign bit is read rather than comparing with 0, so negative zero keeps its minus.
  d.negative = std::signbit(v);
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  if (std::isinf(v)) {
    d.digits = "1#INF";
  } else if (std::isnan(v)) {
    const uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    const bool quiet = (mantissa >> 51) & 1;
    if (!quiet) d.digits = "1#SNAN";
    else if (d.negative && mantissa == (uint64_t{1} << 51)) d.digits = "1#IND";
    else d.digits = "1#QNAN";
  } else if (v == 0) {
    d.digits = std::string(17, '0');
  } else {
    // Seventeen significant digits; the rest of a longer text is zeros.
    char text[48];
    // fabs keeps a minus out of the text, which fixes the positions read below: the first digit at
    // 0, the point at 1, sixteen digits from 2, the e at 18 and the signed exponent at 19.
    std::snprintf(text, sizeof text, "%.16e", std::fabs(v));
    d.digits.push_back(text[0]);
    d.digits.append(text + 2, 16);
    d.exponent = std::atoi(text + 19);
  }
  return d;
}

// Keeps `keep` digits (none when `keep` <= 0), rounding half up on the first
// one dropped; a carry out of the first digit adds a leading 1 and raises
// the exponent.
void round_digits(Decimal& d, int keep) {
  // The value is then below a tenth of the last place shown, and digit_at reads the empty list as
  // zeros: 0.001 under %.1f has keep = -3 + 1 + 1 = -1 and gives "0.0".
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<size_t>(keep) >= d.digits.size()) {
    d.digits.resize(static_cast<size_t>(keep), '0');
    return;
  }
  // With keep 0 the first digit decides: 0.06 under %.1f becomes digit 1 with exponent -1, "0.1".
  // Letters compare above '5' too, so infinity under %.2f rounds "1#I" up to "1#J" and prints
  // "1.#J".
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
  if (i >= 0) {
    ++d.digits[static_cast<size_t>(i)];
  } else {
    // Every kept digit was a 9 and is now 0, so the list ends one longer than keep: 9.99 to two
    // digits is "100" with exponent 1.
    d.digits.insert(d.digits.begin(), '1');
    ++d.exponent;
  }
}

// Positions outside the list read as 0, which supplies the zeros after the point for small values:
// 0.05 has exponent -2, so its first fraction place is index -1.
char digit_at(const Decimal& d, long long i) {
  return i >= 0 && static_cast<size_t>(i) < d.digits.size() ? d.digits[static_cast<size_t>(i)] : '0';
}

// Fixed notation of an already rounded value with `precision` fraction
// digits.
std::string fixed_text(const Decimal& d, int precision, bool point) {
  std::string s;
  if (d.exponent >= 0) {
    for (long long i = 0; i <= d.exponent; ++i) s.push_back(digit_at(d, i));
  } else {
    s.push_back('0');
  }
  if (precision > 0 || point) s.push_back('.');
  for (int w = 1; w <= precision; ++w) s.push_back(digit_at(d, static_cast<long long>(d.exponent) + w));
  return s;
}

// Exponent notation: one digit, the fraction, and an exponent of at least
// three digits.
std::string exponent_text(const Decimal& d, int precision, bool point, char e) {
  std::string s(1, digit_at(d, 0));
  if (precision > 0 || point) s.push_back('.');
  for (int i = 1; i <= precision; ++i) s.push_back(digit_at(d, i));
  char tail[16];
  std::snprintf(tail, sizeof tail, "%c%c%03d", e, d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
  return s + tail;
}

void format_float(FormatSink& out, Conversion conv, VarArgs& args) {
  const double v = args.next_f64();
  int precision = conv.precision < 0 ? 6 : std::min(conv.precision, kMaxPrecision);
  const bool alt = conv.flags & kAlternate;
  Decimal d = decompose(v);
  std::string body;
  const char type = conv.type;
  if (type == 'f') {
    // exponent + 1 digits stand before the point: 1234.5 under %.2f keeps 3 + 1 + 2 = 6.
    round_digits(d, d.exponent + 1 + precision);
    body = fixed_text(d, precision, alt);
  } else if (type == 'e' || type == 'E') {
    round_digits(d, precision + 1);
    if (d.digits.size() > static_cast<size_t>(precision + 1)) d.digits.resize(static_cast<size_t>(precision + 1));
    body = exponent_text(d, precision, alt, type);
  } else {  // g, G
    if (precision == 0) precision = 1;
    // Rounding must come before the choice of notation, because a carry can change it: 999999.5
    // under %g becomes 1000000 with exponent 6, which is no longer below the precision, and prints
    // as "1e+006".
    round_digits(d, precision);
    const int x = d.exponent;
    size_t fraction_start = 0;
    if (x < -4 || x >= precision) {
      body = exponent_text(d, precision - 1, alt, type == 'G' ? 'E' : 'e');
      fraction_start = 1;
    } else {
      body = fixed_text(d, precision - 1 - x, alt);
      // With no point in the text this is npos and the trimming is skipped, so the zeros of a
      // whole number stay: 100 under %.3g is "100".
      fraction_start = body.find('.');
    }
    if (!alt && fraction_start != std::string::npos && fraction_start < body.size() && body[fraction_start] == '.') {
      // Trailing zeros of the fraction go, and the point with them when
      // nothing is left.
      const size_t exp_at = body.find_first_of("eE", fraction_start);
      std::string mantissa = body.substr(0, exp_at);
      const std::string tail = exp_at == std::string::npos ? "" : body.substr(exp_at);
      while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
      if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
      body = mantissa + tail;
    }
  }
  std::string prefix;
  if (d.negative) prefix = "-";
  else if (conv.flags & kSign) prefix = "+";
  else if (conv.flags & kBlankSign) prefix = " ";
  emit(out, conv, prefix, body);
}

// ---- characters and strings ----

char narrow(uint32_t unit) { return static_cast<char>(unit <= 0xFF ? unit : '?'); }

void format_char(FormatSink& out, const Conversion& conv, VarArgs& args) {
  const uint32_t value = args.next32();
  // The capital types turn the default round: C is wide unless h is given, c is narrow unless l or
  // w is. format_string does the same for S and s.
  const bool wide = conv.type == 'C' ? conv.size != Size::shrt : conv.size == Size::lng || conv.size == Size::wide;
  const char c = wide ? narrow(value & 0xFFFF) : static_cast<char>(value);
  emit(out, conv, {}, std::string_view(&c, 1));
}

void format_string(const GuestContext& ctx, FormatSink& out, const Conversion& conv, VarArgs& args) {
  const uint32_t p = args.next32();
  const bool wide = conv.type == 'S' ? conv.size != Size::shrt : conv.size == Size::lng || conv.size == Size::wide;
  const uint64_t limit = conv.precision < 0 ? UINT64_MAX : static_cast<uint64_t>(conv.precision);
  std::string text;
  if (p == 0) {
    text = std::string("(null)").substr(0, static_cast<size_t>(std::min<uint64_t>(limit, 6)));
  } else if (!wide) {
    text = guest_bytes(ctx, p, limit);
  } else {
    // The limit is tested before the read, so a precision allows text without a terminator. The
    // room test stops the address from wrapping past the top of the 32-bit space.
    for (uint32_t a = p; text.size() < limit && room_to_top(a) >= 2; a += 2) {
      const uint16_t unit = ctx.read16(a);
      if (unit == 0) break;
      text.push_back(narrow(unit));
    }
  }
  emit(out, conv, {}, text);
}

}  // namespace

void crt_format_text(const GuestContext& ctx, FormatSink& out, std::string_view format, VarArgs& args) {
  size_t i = 0;
  const size_t n = format.size();
  while (i < n) {
    const size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.put(format.substr(i));
      return;
    }
    out.put(format.substr(i, percent - i));
    i = percent + 1;
    // A format that ends inside a specification drops the unfinished part: "100%" prints "100".
    if (i >= n) return;

    Conversion conv;
    for (; i < n; ++i) {
      const char c = format[i];
      if (c == '-') conv.flags |= kLeft;
      else if (c == '+') conv.flags |= kSign;
      else if (c == ' ') conv.flags |= kBlankSign;
      else if (c == '#') conv.flags |= kAlternate;
      else if (c == '0') conv.flags |= kLeadZero;
      else break;
    }
    if (i < n && format[i] == '*') {
      const int32_t w = static_cast<int32_t>(args.next32());
      if (w < 0) conv.flags |= kLeft;
      conv.width = w < 0 ? uint64_t{0} - static_cast<int64_t>(w) : static_cast<uint64_t>(w);
      ++i;
    } else {
      // Saturates: a format's digits are the game's text, and a long run of
      // them would overflow the count.
      for (; i < n && format[i] >= '0' && format[i] <= '9'; ++i)
        conv.width = std::min<uint64_t>(conv.width * 10 + static_cast<uint64_t>(format[i] - '0'), INT32_MAX);
    }
    if (i < n && format[i] == '.') {
      ++i;
      conv.precision = 0;
      if (i < n && format[i] == '*') {
        const int32_t p = static_cast<int32_t>(args.next32());
        // A negative * precision counts as none given, so the type's default applies.
        conv.precision = p < 0 ? -1 : p;
        ++i;
      } else {
        // Saturates as the width does.
        for (; i < n && format[i] >= '0' && format[i] <= '9'; ++i)
          conv.precision = static_cast<int>(std::min<int64_t>(int64_t{conv.precision} * 10 + (format[i] - '0'), INT32_MAX));
      }
    }
    if (i < n) {
      const std::string_view rest = format.substr(i);
      if (rest.starts_with("I64")) conv.size = Size::i64, i += 3;
      else if (rest.starts_with("I32")) conv.size = Size::none, i += 3;
      else if (rest.starts_with("ll")) conv.size = Size::i64, i += 2;
      else if (rest[0] == 'I') conv.size = Size::none, i += 1;
      else if (rest[0] == 'h') conv.size = Size::shrt, i += 1;
      else if (rest[0] == 'l') conv.size = Size::lng, i += 1;
      else if (rest[0] == 'w') conv.size = Size::wide, i += 1;
      else if (rest[0] == 'L') conv.size = Size::none, i += 1;
    }
    if (i >= n) return;
    conv.type = format[i++];
    switch (conv.type) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p':
        format_integer(out, conv, args);
        break;
      case 'e': case 'E': case 'f': case 'g': case 'G':
        format_float(out, conv, args);
        break;
      case 'c': case 'C':
        format_char(out, conv, args);
        break;
      case 's': case 'S':
        format_string(ctx, out, conv, args);
        break;
      case 'n':
        // Writing the count through a pointer the format names is refused;
        // the argument is passed over.
        args.next32();
        break;
      default:
        // An unknown type prints itself and takes no argument, which is also how %% gives "%".
        out.put(std::string_view(&conv.type, 1));
        break;
    }
  }
}

void crt_format(const GuestContext& ctx, FormatSink& out, uint32_t format, VarArgs& args) {
  crt_format_text(ctx, out, guest_bytes(ctx, format), args);
}

}  // namespace recomp
