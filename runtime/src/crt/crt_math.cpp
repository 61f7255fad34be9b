// The library's numbers: the x87 helpers the compiler calls (_ftol, _CI*),
// the math functions, the floating-point control word, rand, and the
// conversions between text and numbers.
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "sys/platform.h"
#include "crt/crt_internal.h"

namespace recomp {

namespace {

// The x87 "indefinite": the quiet NaN with the sign set, which invalid
// operations give.
const double kIndefinite = std::bit_cast<double>(uint64_t{0xFFF8000000000000ull});

// A math function's result as the library reports it: NaN from operands
// that are numbers is a domain error (errno EDOM, the indefinite), an
// infinity from finite operands a range error (errno ERANGE).
double checked(GuestContext& ctx, double result, std::initializer_list<double> operands) {
  bool any_nan = false, any_inf = false;
  for (double x : operands) any_nan |= std::isnan(x), any_inf |= std::isinf(x);
  if (std::isnan(result) && !any_nan) {
    crt_set_errno(ctx, kErrDom);
    return kIndefinite;
  }
  if (std::isinf(result) && !any_inf && !any_nan) crt_set_errno(ctx, kErrRange);
  return result;
}

// ---- _ftol: pops ST0 and truncates it to 64 bits in EDX:EAX (the integer
// indefinite, EDX = 0x80000000 and EAX = 0, for NaN and values out of
// range); 32-bit callers take EAX. ----

uint64_t ftol(GuestContext& ctx) { return static_cast<uint64_t>(trunc_to_i64(ctx.fpu_pop())); }

// ---- the _CI helpers: operands on the x87 stack, the result on ST0. A
// two-operand helper takes its first operand from ST1 and its second from
// ST0 and pops one. ----

template <double (*F)(double)>
void ci_unary(GuestContext& ctx) {
  const double x = ctx.st(0);
  ctx.st(0) = checked(ctx, F(x), {x});
}

template <double (*F)(double, double)>
void ci_binary(GuestContext& ctx) {
  const double y = ctx.fpu_pop();
  const double x = ctx.st(0);
  ctx.st(0) = checked(ctx, F(x, y), {x, y});
}

double f_sin(double x) { return std::sin(x); }
double f_cos(double x) { return std::cos(x); }
double f_tan(double x) { return std::tan(x); }
double f_asin(double x) { return std::asin(x); }
double f_acos(double x) { return std::acos(x); }
double f_atan(double x) { return std::atan(x); }
double f_sqrt(double x) { return std::sqrt(x); }
double f_exp(double x) { return std::exp(x); }
double f_log(double x) { return std::log(x); }
double f_log10(double x) { return std::log10(x); }
double f_sinh(double x) { return std::sinh(x); }
double f_cosh(double x) { return std::cosh(x); }
double f_tanh(double x) { return std::tanh(x); }
double f_atan2(double y, double x) { return std::atan2(y, x); }
double f_fmod(double x, double y) { return std::fmod(x, y); }
double f_pow(double x, double y) { return std::pow(x, y); }

// ---- the C functions: doubles on the guest stack, the result on ST0 ----

template <double (*F)(double)>
double c_unary(GuestContext& ctx, double x) {
  return checked(ctx, F(x), {x});
}
template <double (*F)(double, double)>
double c_binary(GuestContext& ctx, double x, double y) {
  return checked(ctx, F(x, y), {x, y});
}

double c_fabs(GuestContext& ctx, double x) { return std::fabs(x); }
double c_floor(GuestContext& ctx, double x) { return std::floor(x); }
double c_ceil(GuestContext& ctx, double x) { return std::ceil(x); }
double c_hypot(GuestContext& ctx, double x, double y) { return checked(ctx, std::hypot(x, y), {x, y}); }
double c_ldexp(GuestContext& ctx, double x, int32_t e) { return checked(ctx, std::ldexp(x, e), {x}); }

double c_modf(GuestContext& ctx, double x, uint32_t whole) {
  double w = 0;
  const double fraction = std::modf(x, &w);
  ctx.write_f64(whole, w);
  return fraction;
}

double c_frexp(GuestContext& ctx, double x, uint32_t exponent) {
  int e = 0;
  const double m = std::frexp(x, &e);
  ctx.write32(exponent, static_cast<uint32_t>(e));
  return m;
}

int32_t c_isnan(GuestContext& ctx, double x) { return std::isnan(x) ? 1 : 0; }
int32_t c_finite(GuestContext& ctx, double x) { return std::isfinite(x) ? 1 : 0; }

int32_t c_abs(GuestContext& ctx, int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }

// ---- the floating-point control word, in the library's abstract form ----

constexpr uint32_t kEmInvalid = 0x10, kEmDenormal = 0x80000, kEmZeroDivide = 0x08, kEmOverflow = 0x04,
                   kEmUnderflow = 0x02, kEmInexact = 0x01;
constexpr uint32_t kMcwRc = 0x300, kMcwPc = 0x30000, kIcAffine = 0x40000;

struct MaskBit {
  uint32_t abstract;
  uint16_t x87;
};
constexpr MaskBit kMaskBits[] = {{kEmInvalid, 0x01}, {kEmDenormal, 0x02}, {kEmZeroDivide, 0x04},
                                 {kEmOverflow, 0x08}, {kEmUnderflow, 0x10}, {kEmInexact, 0x20}};

uint32_t abstract_control(uint16_t cw) {
  uint32_t a = 0;
  for (const MaskBit& m : kMaskBits)
    if (cw & m.x87) a |= m.abstract;
  a |= uint32_t{(cw >> 10) & 3u} << 8;  // rounding: near, down, up, chop
  switch ((cw >> 8) & 3) {               // precision
    case 0: a |= 0x20000; break;         // 24 bits
    case 2: a |= 0x10000; break;         // 53 bits
    default: break;                      // 64 bits
  }
  if (cw & 0x1000) a |= kIcAffine;
  return a;
}

uint16_t x87_control(uint32_t a, uint16_t old) {
  uint16_t cw = old & ~uint16_t{0x1F3F};
  for (const MaskBit& m : kMaskBits)
    if (a & m.abstract) cw |= m.x87;
  cw |= static_cast<uint16_t>(((a & kMcwRc) >> 8) << 10);
  switch (a & kMcwPc) {
    case 0x20000: break;                // 24 bits
    case 0x10000: cw |= 0x200; break;   // 53 bits
    default: cw |= 0x300; break;        // 64 bits
  }
  if (a & kIcAffine) cw |= 0x1000;
  return cw;
}

uint32_t control87(GuestContext& ctx, uint32_t value, uint32_t mask) {
  const uint32_t next = (abstract_control(ctx.fpu_control) & ~mask) | (value & mask);
  ctx.fpu_control = x87_control(next, ctx.fpu_control);
  return abstract_control(ctx.fpu_control);
}
uint32_t controlfp(GuestContext& ctx, uint32_t value, uint32_t mask) {
  return control87(ctx, value, mask & ~kEmDenormal);
}
uint32_t clearfp(GuestContext& ctx) { return 0; }
uint32_t statusfp(GuestContext& ctx) { return 0; }
void fpreset(GuestContext& ctx) { ctx.fpu_control = kInitialFpuControl; }

// ---- rand: the library's linear congruential generator ----

int32_t crt_rand(GuestContext& ctx) {
  CrtState& state = crt_state(ctx);
  state.rand_state = state.rand_state * 214013u + 2531011u;
  return static_cast<int32_t>((state.rand_state >> 16) & 0x7FFF);
}
void crt_srand(GuestContext& ctx, uint32_t seed) { crt_state(ctx).rand_state = seed; }

// ---- text to numbers ----

bool is_space(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// atol: blanks, a sign, decimal digits; wraps on overflow.
uint64_t decimal_prefix(const GuestContext& ctx, uint32_t p) {
  while (is_space(ctx.read8(p))) ++p;
  const uint8_t sign = ctx.read8(p);
  if (sign == '-' || sign == '+') ++p;
  uint64_t total = 0;
  for (uint8_t c; is_digit(c = ctx.read8(p)); ++p) total = total * 10 + (c - '0');
  return sign == '-' ? 0 - total : total;
}
int32_t crt_atol(GuestContext& ctx, uint32_t text) { return static_cast<int32_t>(decimal_prefix(ctx, text)); }
uint64_t crt_atoi64(GuestContext& ctx, uint32_t text) { return decimal_prefix(ctx, text); }

// strtol and strtoul: blanks, a sign, "0x" for base 16 (and base 0), digits
// and letters of the base. No digit: 0 and the end is the start itself. Out
// of range: LONG_MAX, LONG_MIN or ULONG_MAX and errno ERANGE.
uint32_t parse_integer(GuestContext& ctx, uint32_t start, uint32_t end_out, int32_t base, bool is_unsigned) {
  uint32_t p = start;
  while (is_space(ctx.read8(p))) ++p;
  bool negative = false;
  if (ctx.read8(p) == '-') negative = true, ++p;
  else if (ctx.read8(p) == '+') ++p;
  auto done = [&](uint32_t value, uint32_t end) {
    if (end_out) ctx.write32(end_out, end);
    return value;
  };
  if (base < 0 || base == 1 || base > 36) return done(0, start);
  const bool hex_prefix = ctx.read8(p) == '0' && (ctx.read8(p + 1) | 0x20) == 'x';
  if (base == 0) base = ctx.read8(p) != '0' ? 10 : hex_prefix ? 16 : 8;
  if (base == 16 && hex_prefix) p += 2;

  uint64_t number = 0;
  bool any = false, overflow = false;
  for (;; ++p) {
    const uint8_t c = ctx.read8(p);
    int digit;
    if (is_digit(c)) digit = c - '0';
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') digit = (c | 0x20) - 'a' + 10;
    else break;
    if (digit >= base) break;
    any = true;
    number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (number > 0xFFFFFFFFu) overflow = true, number = 0xFFFFFFFFu;
  }
  if (!any) return done(0, start);
  if (is_unsigned) {
    if (overflow) {
      crt_set_errno(ctx, kErrRange);
      return done(0xFFFFFFFFu, p);
    }
    return done(negative ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number), p);
  }
  if (overflow || (negative ? number > 0x80000000u : number > 0x7FFFFFFFu)) {
    crt_set_errno(ctx, kErrRange);
    return done(negative ? 0x80000000u : 0x7FFFFFFFu, p);
  }
  return done(negative ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number), p);
}
int32_t crt_strtol(GuestContext& ctx, uint32_t text, uint32_t end, int32_t base) {
  return static_cast<int32_t>(parse_integer(ctx, text, end, base, false));
}
uint32_t crt_strtoul(GuestContext& ctx, uint32_t text, uint32_t end, int32_t base) {
  return parse_integer(ctx, text, end, base, true);
}

// strtod and atof: blanks, a sign, digits with at most one point, and an
// exponent introduced by e, E, d or D. Nothing else: no hexadecimal, no
// infinity or NaN words. Overflow gives +-HUGE_VAL and ERANGE, underflow 0
// and ERANGE.
double parse_real(GuestContext& ctx, uint32_t start, uint32_t end_out) {
  uint32_t p = start;
  while (is_space(ctx.read8(p))) ++p;
  std::string text;
  if (ctx.read8(p) == '-' || ctx.read8(p) == '+') text.push_back(static_cast<char>(ctx.read8(p++)));
  size_t digits = 0;
  for (; is_digit(ctx.read8(p)); ++p, ++digits) text.push_back(static_cast<char>(ctx.read8(p)));
  if (ctx.read8(p) == '.') {
    text.push_back('.');
    for (++p; is_digit(ctx.read8(p)); ++p, ++digits) text.push_back(static_cast<char>(ctx.read8(p)));
  }
  if (digits == 0) {
    if (end_out) ctx.write32(end_out, start);
    return 0.0;
  }
  const uint8_t marker = ctx.read8(p) | 0x20;
  if (marker == 'e' || marker == 'd') {
    uint32_t q = p + 1;
    std::string exponent = "e";
    if (ctx.read8(q) == '-' || ctx.read8(q) == '+') exponent.push_back(static_cast<char>(ctx.read8(q++)));
    if (is_digit(ctx.read8(q))) {
      // Leading zeros don't count; a longer run of digits is as good as huge.
      while (ctx.read8(q) == '0' && is_digit(ctx.read8(q + 1))) ++q;
      std::string digits_of_exponent;
      for (; is_digit(ctx.read8(q)); ++q)
        if (digits_of_exponent.size() < 10) digits_of_exponent.push_back(static_cast<char>(ctx.read8(q)));
      if (digits_of_exponent.size() > 9) digits_of_exponent = "999999999";
      text += exponent + digits_of_exponent;
      p = q;
    }
  }
  if (end_out) ctx.write32(end_out, p);
  const sys::ParsedDouble parsed = sys::parse_double_c(text.c_str());
  const double v = parsed.value;
  if (parsed.out_of_range && (std::isinf(v) || v == 0)) {
    crt_set_errno(ctx, kErrRange);
    return std::isinf(v) ? v : 0.0;
  }
  return v;
}
double crt_strtod(GuestContext& ctx, uint32_t text, uint32_t end) { return parse_real(ctx, text, end); }
double crt_atof(GuestContext& ctx, uint32_t text) { return parse_real(ctx, text, 0); }

// ---- numbers to text ----

// Digits of `value` in `radix` (2 to 36, lower case), with a minus sign for
// a negative decimal; an unknown radix gives the empty text.
uint32_t number_to_text(GuestContext& ctx, uint64_t magnitude, bool negative, uint32_t buffer, int32_t radix) {
  std::string text;
  if (radix >= 2 && radix <= 36) {
    do {
      const unsigned d = static_cast<unsigned>(magnitude % static_cast<uint64_t>(radix));
      text.insert(text.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
      magnitude /= static_cast<uint64_t>(radix);
    } while (magnitude != 0);
    if (negative) text.insert(text.begin(), '-');
  }
  copy_to_guest(ctx, buffer, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  return buffer;
}
uint32_t crt_itoa(GuestContext& ctx, int32_t value, uint32_t buffer, int32_t radix) {
  const bool negative = radix == 10 && value < 0;
  const uint32_t bits = static_cast<uint32_t>(value);
  return number_to_text(ctx, negative ? 0u - bits : bits, negative, buffer, radix);
}
uint32_t crt_ultoa(GuestContext& ctx, uint32_t value, uint32_t buffer, int32_t radix) {
  return number_to_text(ctx, value, false, buffer, radix);
}
uint32_t crt_i64toa(GuestContext& ctx, int64_t value, uint32_t buffer, int32_t radix) {
  const bool negative = radix == 10 && value < 0;
  const uint64_t bits = static_cast<uint64_t>(value);
  return number_to_text(ctx, negative ? 0 - bits : bits, negative, buffer, radix);
}
uint32_t crt_ui64toa(GuestContext& ctx, uint64_t value, uint32_t buffer, int32_t radix) {
  return number_to_text(ctx, value, false, buffer, radix);
}

constexpr CrtExport kExports[] = {
    {"_ftol", emulated<Cdecl, ftol>},
    {"_CIsin", emulated<Raw<0>, ci_unary<f_sin>>},
    {"_CIcos", emulated<Raw<0>, ci_unary<f_cos>>},
    {"_CItan", emulated<Raw<0>, ci_unary<f_tan>>},
    {"_CIasin", emulated<Raw<0>, ci_unary<f_asin>>},
    {"_CIacos", emulated<Raw<0>, ci_unary<f_acos>>},
    {"_CIatan", emulated<Raw<0>, ci_unary<f_atan>>},
    {"_CIsqrt", emulated<Raw<0>, ci_unary<f_sqrt>>},
    {"_CIexp", emulated<Raw<0>, ci_unary<f_exp>>},
    {"_CIlog", emulated<Raw<0>, ci_unary<f_log>>},
    {"_CIlog10", emulated<Raw<0>, ci_unary<f_log10>>},
    {"_CIsinh", emulated<Raw<0>, ci_unary<f_sinh>>},
    {"_CIcosh", emulated<Raw<0>, ci_unary<f_cosh>>},
    {"_CItanh", emulated<Raw<0>, ci_unary<f_tanh>>},
    {"_CIatan2", emulated<Raw<0>, ci_binary<f_atan2>>},
    {"_CIfmod", emulated<Raw<0>, ci_binary<f_fmod>>},
    {"_CIpow", emulated<Raw<0>, ci_binary<f_pow>>},
    {"sin", emulated<Cdecl, c_unary<f_sin>>},
    {"cos", emulated<Cdecl, c_unary<f_cos>>},
    {"tan", emulated<Cdecl, c_unary<f_tan>>},
    {"asin", emulated<Cdecl, c_unary<f_asin>>},
    {"acos", emulated<Cdecl, c_unary<f_acos>>},
    {"atan", emulated<Cdecl, c_unary<f_atan>>},
    {"sqrt", emulated<Cdecl, c_unary<f_sqrt>>},
    {"exp", emulated<Cdecl, c_unary<f_exp>>},
    {"log", emulated<Cdecl, c_unary<f_log>>},
    {"log10", emulated<Cdecl, c_unary<f_log10>>},
    {"sinh", emulated<Cdecl, c_unary<f_sinh>>},
    {"cosh", emulated<Cdecl, c_unary<f_cosh>>},
    {"tanh", emulated<Cdecl, c_unary<f_tanh>>},
    {"atan2", emulated<Cdecl, c_binary<f_atan2>>},
    {"fmod", emulated<Cdecl, c_binary<f_fmod>>},
    {"pow", emulated<Cdecl, c_binary<f_pow>>},
    {"fabs", emulated<Cdecl, c_fabs>},
    {"floor", emulated<Cdecl, c_floor>},
    {"ceil", emulated<Cdecl, c_ceil>},
    {"_hypot", emulated<Cdecl, c_hypot>},
    {"ldexp", emulated<Cdecl, c_ldexp>},
    {"modf", emulated<Cdecl, c_modf>},
    {"frexp", emulated<Cdecl, c_frexp>},
    {"_isnan", emulated<Cdecl, c_isnan>},
    {"_finite", emulated<Cdecl, c_finite>},
    {"abs", emulated<Cdecl, c_abs>},
    {"labs", emulated<Cdecl, c_abs>},
    {"_control87", emulated<Cdecl, control87>},
    {"_controlfp", emulated<Cdecl, controlfp>},
    {"_clearfp", emulated<Cdecl, clearfp>},
    {"_statusfp", emulated<Cdecl, statusfp>},
    {"_fpreset", emulated<Cdecl, fpreset>},
    {"rand", emulated<Cdecl, crt_rand>},
    {"srand", emulated<Cdecl, crt_srand>},
    {"atoi", emulated<Cdecl, crt_atol>},
    {"atol", emulated<Cdecl, crt_atol>},
    {"_atoi64", emulated<Cdecl, crt_atoi64>},
    {"atof", emulated<Cdecl, crt_atof>},
    {"strtol", emulated<Cdecl, crt_strtol>},
    {"strtoul", emulated<Cdecl, crt_strtoul>},
    {"strtod", emulated<Cdecl, crt_strtod>},
    {"_itoa", emulated<Cdecl, crt_itoa>},
    {"_ltoa", emulated<Cdecl, crt_itoa>},
    {"_ultoa", emulated<Cdecl, crt_ultoa>},
    {"_i64toa", emulated<Cdecl, crt_i64toa>},
    {"_ui64toa", emulated<Cdecl, crt_ui64toa>},
};

}  // namespace

std::span<const CrtExport> crt_math_exports() { return kExports; }

}  // namespace recomp
