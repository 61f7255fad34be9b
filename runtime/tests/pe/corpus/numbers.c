/* Arithmetic of every width, bit operations, floating point and block
   copies, for a wide spread of instruction forms. */
#include <string.h>

typedef struct {
  int cells[24];
  short small[6];
  unsigned char bytes[10];
  double weight;
} Record;

__declspec(dllexport) long long mix64(long long a, long long b, int shift) {
  unsigned long long u = (unsigned long long)a;
  /* The right shift is by 63 minus the left one, so it stays between 32 and 63 and can't reach the
     full width of 64; with a shift of 0 the top bit is ORed into bit 0. */
  u = (u << (shift & 31)) | (u >> (64 - (shift & 31) - 1));
  /* The ORs make both divisors odd: a b of 0 divides by 1 and takes the remainder by 3. */
  return (long long)(u * 3) + a / (b | 1) - (a % (b | 3));
}

__declspec(dllexport) unsigned bits(unsigned v, unsigned w) {
  unsigned count = 0;
  for (unsigned i = 0; i < 32; ++i)
    if (v & (1u << i)) ++count;
  if (w & (1u << (v & 31))) count += 100;
  /* The builtins are undefined for 0, which the ORed 1 rules out. 31 less the leading zeros is the
     index of the highest set bit: 3 for w = 8. */
  return count + (unsigned)__builtin_ctz(v | 1) + (unsigned)(31 - __builtin_clz(w | 1)) + __builtin_bswap32(v);
}

__declspec(dllexport) double average(const double* values, int n, float scale) {
  double sum = 0, low = 1e300;
  for (int i = 0; i < n; ++i) {
    sum += values[i] * scale;
    if (values[i] < low) low = values[i];
  }
  /* With n = 0 the divisor becomes 1, so the result is just low's starting 1e300. */
  long whole = (long)(sum / (n ? n : 1));
  return (double)whole + low + (float)sum;
}

__declspec(dllexport) void copy_records(Record* to, const Record* from, int n) {
  for (int i = 0; i < n; ++i) {
    to[i] = from[n - 1 - i];
    to[i].small[i % 6] = (short)(from[i].small[0] * -3);
    to[i].bytes[i % 10] = (unsigned char)(from[i].cells[i % 24] >> 3);
    to[i].weight += from[i].weight * 0.5;
  }
  /* Clears cells 3 to 7 of the first record even when n is 0, so to needs room for at least one. */
  memset(&to[0].cells[3], 0, 5 * sizeof(int));
}

__declspec(dllexport) int choose(int a, int b, signed char c, unsigned short d) {
  int r = a > b ? a : b;
  r += c < 0 ? -c : c;
  r += (a == d) + (b != c) * 2 + (a < 0) * 4;
  /* d is compared above as 0 to 65535 but subtracted as a signed short: 0xFFFF takes away -1 and
     so adds 1. */
  return r - (int)(short)d;
}

__declspec(dllexport) int by_table(int key, int v) {
  switch (key) {
    case 10: return v + 1;
    case 11: return v * 3;
    case 12: return v - 7;
    case 13: return v >> 2;
    case 14: return -v;
    case 15: return ~v;
    case 17: return v & 0xF0F0;
    case 19: return v % 13;
    default: return v;
  }
}
