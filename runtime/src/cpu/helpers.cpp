#include "cpu/helpers.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "sys/fatal.h"

namespace recomp {

// ------------------------------------------------------------------ division

namespace {
[[noreturn]] void division_by_zero() { fatal("division by zero"); }
[[noreturn]] void overflowing_division() { fatal("overflowing division"); }
}  // namespace

void div_u32(GuestContext& ctx, uint32_t divisor) {
  if (divisor == 0) division_by_zero();
  const uint64_t dividend = (uint64_t{ctx.edx} << 32) | ctx.eax;
  ctx.eax = static_cast<uint32_t>(dividend / divisor);
  ctx.edx = static_cast<uint32_t>(dividend % divisor);
}

void div_u16(GuestContext& ctx, uint16_t divisor) {
  if (divisor == 0) division_by_zero();
  const uint32_t dividend = (uint32_t{static_cast<uint16_t>(ctx.edx)} << 16) | ctx.ax();
  ctx.set_ax(static_cast<uint16_t>(dividend / divisor));
  ctx.edx = (ctx.edx & 0xFFFF0000u) | static_cast<uint16_t>(dividend % divisor);
}

void div_u8(GuestContext& ctx, uint8_t divisor) {
  if (divisor == 0) division_by_zero();
  const uint32_t dividend = ctx.ax();
  const uint32_t quotient = dividend / divisor;
  const uint32_t remainder = dividend % divisor;
  // A quotient too wide for AL is not cut to 8 bits: its high bits are OR-ed
  // into AH along with the remainder.
  ctx.set_ax(static_cast<uint16_t>((remainder << 8) | quotient));
}

void idiv_i32(GuestContext& ctx, int32_t divisor) {
  if (divisor == 0) division_by_zero();
  const auto dividend = static_cast<int64_t>((uint64_t{ctx.edx} << 32) | ctx.eax);
  // The one quotient that doesn't fit even in 64 bits.
  if (divisor == -1 && dividend == std::numeric_limits<int64_t>::min()) overflowing_division();
  ctx.eax = static_cast<uint32_t>(dividend / divisor);
  ctx.edx = static_cast<uint32_t>(dividend % divisor);
}

void idiv_i16(GuestContext& ctx, int16_t divisor) {
  if (divisor == 0) division_by_zero();
  const auto dividend = static_cast<int32_t>((uint32_t{static_cast<uint16_t>(ctx.edx)} << 16) | ctx.ax());
  if (divisor == -1 && dividend == std::numeric_limits<int32_t>::min()) overflowing_division();
  const int64_t quotient = int64_t{dividend} / divisor;
  const int64_t remainder = int64_t{dividend} % divisor;
  ctx.set_ax(static_cast<uint16_t>(quotient));
  ctx.edx = (ctx.edx & 0xFFFF0000u) | static_cast<uint16_t>(remainder);
}

void idiv_i8(GuestContext& ctx, int8_t divisor) {
  if (divisor == 0) division_by_zero();
  const auto dividend = static_cast<int16_t>(ctx.ax());
  if (divisor == -1 && dividend == std::numeric_limits<int16_t>::min()) overflowing_division();
  const int32_t quotient = int32_t{dividend} / divisor;
  const int32_t remainder = int32_t{dividend} % divisor;
  ctx.set_ax(static_cast<uint16_t>((static_cast<uint8_t>(remainder) << 8) | static_cast<uint8_t>(quotient)));
}

// ------------------------------------------------------- PUSHAD, POPAD, flags

void pushad(GuestContext& ctx) {
  const uint32_t sp = ctx.esp;
  const uint32_t values[8] = {ctx.eax, ctx.ecx, ctx.edx, ctx.ebx, sp, ctx.ebp, ctx.esi, ctx.edi};
  for (uint32_t i = 0; i < 8; ++i) ctx.write32(sp - 4 * (i + 1), values[i]);
  ctx.esp = sp - 32;
}

void popad(GuestContext& ctx) {
  const uint32_t sp = ctx.esp;
  ctx.edi = ctx.read32(sp);
  ctx.esi = ctx.read32(sp + 4);
  ctx.ebp = ctx.read32(sp + 8);
  // sp + 12 holds the saved ESP, which POPAD throws away.
  ctx.ebx = ctx.read32(sp + 16);
  ctx.edx = ctx.read32(sp + 20);
  ctx.ecx = ctx.read32(sp + 24);
  ctx.eax = ctx.read32(sp + 28);
  ctx.esp = sp + 32;
}

uint32_t flags_to_eflags(const GuestContext& ctx) {
  const uint32_t pf = std::popcount(ctx.parity_source) % 2 == 0 ? 1u : 0u;
  return (ctx.cf ? 1u : 0u) | 0x2u | (pf << 2) | (ctx.zf ? 1u << 6 : 0u) | (ctx.sf ? 1u << 7 : 0u) | 0x200u |
         (ctx.df ? 1u << 10 : 0u) | (ctx.of ? 1u << 11 : 0u);
}

// -------------------------------------------------------- string instructions

namespace {

// An element may straddle the top of the address space; its bytes then wrap
// to address 0 as the guest's do.
template <class T>
T load(const GuestContext& ctx, uint32_t a) {
  if (a <= 0xFFFFFFFFu - (sizeof(T) - 1)) [[likely]]
    return ctx.read<T>(a);
  T v = 0;
  for (uint32_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(T{ctx.read8(a + i)} << (8 * i));
  return v;
}

template <class T>
void store(GuestContext& ctx, uint32_t a, T v) {
  if (a <= 0xFFFFFFFFu - (sizeof(T) - 1)) [[likely]] {
    ctx.write<T>(a, v);
    return;
  }
  for (uint32_t i = 0; i < sizeof(T); ++i) ctx.write8(a + i, static_cast<uint8_t>(v >> (8 * i)));
}

template <class T>
T accumulator(const GuestContext& ctx) {
  return static_cast<T>(ctx.eax);
}

template <class T>
void set_accumulator(GuestContext& ctx, T v) {
  if constexpr (sizeof(T) == 1) ctx.set_al(v);
  else if constexpr (sizeof(T) == 2) ctx.set_ax(v);
  else ctx.eax = v;
}

template <class T>
uint32_t step(const GuestContext& ctx) {
  return ctx.df ? 0u - static_cast<uint32_t>(sizeof(T)) : static_cast<uint32_t>(sizeof(T));
}

// The flags of CMP a, b at the element's width.
template <class T>
void compare_flags(GuestContext& ctx, T a, T b) {
  constexpr uint32_t top = 1u << (8 * sizeof(T) - 1);
  const T d = static_cast<T>(a - b);
  ctx.cf = a < b;
  ctx.zf = d == 0;
  ctx.sf = (d & top) != 0;
  ctx.of = ((a ^ d) & (a ^ b) & top) != 0;
  ctx.parity_source = static_cast<uint8_t>(d);
}

// The lowest address of `count` elements walked from `start` in the
// direction flag's direction, when the whole run lies below 4 GiB without
// wrapping; otherwise nothing.
template <class T>
std::optional<uint32_t> run_start(const GuestContext& ctx, uint32_t start, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * sizeof(T);
  const uint64_t low = ctx.df ? uint64_t{start} + sizeof(T) - bytes : start;
  if (ctx.df && uint64_t{start} + sizeof(T) < bytes) return std::nullopt;
  if (low + bytes > 0x100000000ull) return std::nullopt;
  return static_cast<uint32_t>(low);
}

// Copies the whole run at once where that provably gives what the element-
// by-element copy gives: neither range wraps, and the destination is not
// ahead of the source in the copy's direction (ahead and overlapping, the
// element copy re-reads what it has just written and repeats a pattern).
template <class T>
bool movs_as_block(GuestContext& ctx, uint32_t count) {
  const auto src = run_start<T>(ctx, ctx.esi, count);
  const auto dst = run_start<T>(ctx, ctx.edi, count);
  if (!src || !dst) return false;
  const uint64_t bytes = uint64_t{count} * sizeof(T);
  const bool safe = ctx.df ? (ctx.edi >= ctx.esi || uint64_t{*src} - *dst >= bytes)
                           : (ctx.edi <= ctx.esi || uint64_t{*dst} - *src >= bytes);
  if (!safe) return false;
  std::memmove(ctx.ptr(*dst), ctx.ptr(*src), static_cast<size_t>(bytes));
  return true;
}

template <class T>
void movs(GuestContext& ctx, bool repeat) {
  const uint32_t delta = step<T>(ctx);
  const uint32_t count = repeat ? ctx.ecx : 1;
  if (count == 0) return;
  if (!(repeat && movs_as_block<T>(ctx, count))) {
    uint32_t s = ctx.esi, d = ctx.edi;
    for (uint32_t i = 0; i < count; ++i, s += delta, d += delta) store<T>(ctx, d, load<T>(ctx, s));
  }
  ctx.esi += count * delta;
  ctx.edi += count * delta;
  if (repeat) ctx.ecx = 0;
}

template <class T>
void stos(GuestContext& ctx, bool repeat) {
  const uint32_t delta = step<T>(ctx);
  const uint32_t count = repeat ? ctx.ecx : 1;
  if (count == 0) return;
  const T value = accumulator<T>(ctx);
  if (const auto low = run_start<T>(ctx, ctx.edi, count)) {
    // Every element gets the same value, so the order doesn't matter.
    uint8_t* p = ctx.ptr(*low);
    if constexpr (sizeof(T) == 1) {
      std::memset(p, value, count);
    } else {
      for (uint32_t i = 0; i < count; ++i, p += sizeof(T)) std::memcpy(p, &value, sizeof(T));
    }
  } else {
    uint32_t d = ctx.edi;
    for (uint32_t i = 0; i < count; ++i, d += delta) store<T>(ctx, d, value);
  }
  ctx.edi += count * delta;
  if (repeat) ctx.ecx = 0;
}

template <class T>
void lods(GuestContext& ctx, bool repeat) {
  const uint32_t delta = step<T>(ctx);
  const uint32_t count = repeat ? ctx.ecx : 1;
  if (count == 0) return;
  // Only the last element loaded stays in the accumulator.
  set_accumulator<T>(ctx, load<T>(ctx, ctx.esi + (count - 1) * delta));
  ctx.esi += count * delta;
  if (repeat) ctx.ecx = 0;
}

// REPE goes on while the elements are equal, REPNE while they differ.
bool keeps_going(uint32_t prefix, bool equal) { return prefix == 1 ? equal : !equal; }

template <class T>
void scas(GuestContext& ctx, uint32_t prefix) {
  const uint32_t delta = step<T>(ctx);
  const T wanted = accumulator<T>(ctx);
  if (prefix == 0) {
    const T element = load<T>(ctx, ctx.edi);
    ctx.edi += delta;
    compare_flags<T>(ctx, wanted, element);
    return;
  }
  if (ctx.ecx == 0) return;  // nothing compared: the flags stay
  uint32_t count = ctx.ecx, d = ctx.edi;
  T element = 0;
  do {
    element = load<T>(ctx, d);
    d += delta;
    --count;
  } while (count != 0 && keeps_going(prefix, element == wanted));
  ctx.edi = d;
  ctx.ecx = count;
  compare_flags<T>(ctx, wanted, element);
}

template <class T>
void cmps(GuestContext& ctx, uint32_t prefix) {
  const uint32_t delta = step<T>(ctx);
  if (prefix == 0) {
    const T a = load<T>(ctx, ctx.esi), b = load<T>(ctx, ctx.edi);
    ctx.esi += delta;
    ctx.edi += delta;
    compare_flags<T>(ctx, a, b);
    return;
  }
  if (ctx.ecx == 0) return;  // nothing compared: the flags stay
  uint32_t count = ctx.ecx, s = ctx.esi, d = ctx.edi;
  T a = 0, b = 0;
  do {
    a = load<T>(ctx, s);
    b = load<T>(ctx, d);
    s += delta;
    d += delta;
    --count;
  } while (count != 0 && keeps_going(prefix, a == b));
  ctx.esi = s;
  ctx.edi = d;
  ctx.ecx = count;
  compare_flags<T>(ctx, a, b);
}

// The element size is fixed by the instruction the translator saw, so any
// other value is a fault in the translated code.
template <template <class> class Op, class... X>
void by_size(const char* what, uint32_t size, GuestContext& ctx, X... x) {
  switch (size) {
    case 1: return Op<uint8_t>::run(ctx, x...);
    case 2: return Op<uint16_t>::run(ctx, x...);
    case 4: return Op<uint32_t>::run(ctx, x...);
    default: fatal(std::string(what) + " with an element size of " + std::to_string(size));
  }
}

template <class T> struct Movs { static void run(GuestContext& c, uint32_t r) { movs<T>(c, r != 0); } };
template <class T> struct Stos { static void run(GuestContext& c, uint32_t r) { stos<T>(c, r != 0); } };
template <class T> struct Lods { static void run(GuestContext& c, uint32_t r) { lods<T>(c, r != 0); } };
template <class T> struct Scas { static void run(GuestContext& c, uint32_t p) { scas<T>(c, p); } };
template <class T> struct Cmps { static void run(GuestContext& c, uint32_t p) { cmps<T>(c, p); } };

}  // namespace

void rep_movs(GuestContext& ctx, uint32_t size, uint32_t repeat) { by_size<Movs>("MOVS", size, ctx, repeat); }
void rep_stos(GuestContext& ctx, uint32_t size, uint32_t repeat) { by_size<Stos>("STOS", size, ctx, repeat); }
void rep_lods(GuestContext& ctx, uint32_t size, uint32_t repeat) { by_size<Lods>("LODS", size, ctx, repeat); }
void rep_scas(GuestContext& ctx, uint32_t size, uint32_t prefix) { by_size<Scas>("SCAS", size, ctx, prefix); }
void rep_cmps(GuestContext& ctx, uint32_t size, uint32_t prefix) { by_size<Cmps>("CMPS", size, ctx, prefix); }

// ----------------------------------------------------------------------- x87

namespace {
constexpr uint64_t kIntegerBit = 0x8000000000000000ull;
constexpr uint64_t kDoubleFraction = (uint64_t{1} << 52) - 1;
constexpr uint64_t kDoubleQuiet = uint64_t{1} << 51;
}  // namespace

double load_f80(const GuestContext& ctx, uint32_t address) {
  uint8_t bytes[10];
  copy_from_guest(ctx, bytes, address, sizeof bytes);
  uint64_t significand;
  uint16_t top;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  const bool negative = (top & 0x8000) != 0;
  const int exponent = top & 0x7FFF;

  double value;
  if (exponent == 0 && significand == 0) {
    value = 0.0;
  } else if (exponent == 0x7FFF) {
    const uint64_t fraction = significand & ~kIntegerBit;
    if (fraction == 0) {
      value = std::numeric_limits<double>::infinity();
    } else {
      // Keep what of the payload a double can hold, quietened.
      value = std::bit_cast<double>((uint64_t{0x7FF} << 52) | kDoubleQuiet | ((fraction >> 11) & kDoubleFraction));
    }
  } else {
    // One scaling of the (already rounded) significand: ldexp is exact or
    // rounds once, where a separate power of two could itself underflow.
    value = std::ldexp(static_cast<double>(significand), exponent - 16446);
  }
  return negative ? -value : value;
}

void store_f80(GuestContext& ctx, uint32_t address, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint32_t biased = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  const uint64_t fraction = bits & kDoubleFraction;
  uint64_t significand;
  uint32_t exponent;
  if (biased == 0x7FF) {
    exponent = 0x7FFF;
    significand = kIntegerBit | fraction << 11;
  } else if (biased != 0) {
    exponent = biased + 15360;
    significand = kIntegerBit | fraction << 11;
  } else if (fraction == 0) {
    exponent = 0;
    significand = 0;
  } else {
    // A denormal double is a normal extended value.
    const int z = std::countl_zero(fraction);
    significand = fraction << z;
    exponent = static_cast<uint32_t>(15372 - z);
  }
  const uint16_t top = static_cast<uint16_t>(exponent | ((bits >> 63) << 15));
  uint8_t bytes[10];
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &top, 2);
  copy_to_guest(ctx, address, bytes, sizeof bytes);
}

double fpu_round(const GuestContext& ctx, double value) {
  double r;
  switch ((ctx.fpu_control >> 10) & 3) {
    case 0: {
      // To nearest, ties to even, without touching the host's rounding mode
      // and without std::round, which some C libraries compute as
      // floor(value + 0.5) (wrong just below one half). value - trunc(value)
      // is exact, so every comparison here is too.
      const double whole = std::trunc(value);
      const double part = std::fabs(value - whole);
      r = whole;
      if (part > 0.5 || (part == 0.5 && std::fmod(whole, 2.0) != 0.0)) r += std::copysign(1.0, value);
      break;
    }
    case 1: r = std::floor(value); break;
    case 2: r = std::ceil(value); break;
    default: r = std::trunc(value); break;
  }
  // Rounding never changes the sign: -0.5 goes to -0, not to +0.
  return std::copysign(r, value);
}

int16_t fist16(const GuestContext& ctx, double value) {
  const double r = fpu_round(ctx, value);
  if (!(r >= -32768.0 && r <= 32767.0)) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(r);
}

int32_t fist32(const GuestContext& ctx, double value) {
  const double r = fpu_round(ctx, value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int64_t fist64(const GuestContext& ctx, double value) {
  const double r = fpu_round(ctx, value);
  // 2^63 - 1 is no double; an integral r fits exactly when it is below 2^63.
  if (!(r >= -0x1p63 && r < 0x1p63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

void fxam(GuestContext& ctx) {
  const double v = ctx.st(0);
  ctx.c1 = std::signbit(v) ? 1 : 0;
  uint8_t c3 = 0, c2 = 1, c0 = 0;  // normal
  switch (std::fpclassify(v)) {
    case FP_NAN: c3 = 0, c2 = 0, c0 = 1; break;
    case FP_INFINITE: c3 = 0, c2 = 1, c0 = 1; break;
    case FP_ZERO: c3 = 1, c2 = 0, c0 = 0; break;
    case FP_SUBNORMAL: c3 = 1, c2 = 1, c0 = 0; break;
    default: break;
  }
  ctx.c3 = c3;
  ctx.c2 = c2;
  ctx.c0 = c0;
}

void fprem(GuestContext& ctx) {
  ctx.st(0) = std::fmod(ctx.st(0), ctx.st(1));
  ctx.c2 = 0;  // reduction complete: the guest's FPREM loop ends
}

void fscale(GuestContext& ctx) {
  const double x = ctx.st(0);
  const double n = std::trunc(ctx.st(1));
  if (std::isnan(n) || std::isinf(n)) {
    // Gives NaN for 0 x 2^+inf and inf x 2^-inf, as the product would.
    ctx.st(0) = x * std::exp2(n);
    return;
  }
  // Beyond +-2200 every double has overflowed or underflowed anyway.
  const double clamped = std::fmin(std::fmax(n, -2200.0), 2200.0);
  ctx.st(0) = std::ldexp(x, static_cast<int>(clamped));
}

}  // namespace recomp
