/*
 * Turns bytes from memory or from a whole file into SHA-256 digests, raw or as hexadecimal text.
 * Sha256 hands 64-byte blocks to a compression routine held as a function pointer and buffers just
 * the unfinished block between calls; final() adds the padding and writes the state out
 * big-endian. Without a choice by the caller that pointer is sha256_blocks, which on x86 picks one
 * of two routines at first use and elsewhere goes to the portable one. Both routines take and
 * leave the state as eight words in the order a to h, so either can continue the other's work.
 */
#include "sys/sha256.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "sys/platform.h"
#include "sys/host_files.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RECOMP_SHA256_X86 1
#else
#define RECOMP_SHA256_X86 0
#endif

namespace recomp {

namespace {

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The alignment is needed by the instruction routine, which reads four constants at a time with an
// aligned load.
alignas(16) constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must lie in 1..31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t load_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void store_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// One round on the eight working words; the caller rotates their roles by
// naming them in a different order each round.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                              \
  do {                                                                                       \
    const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (((f ^ g) & e) ^ g) + \
                        kRoundConstants[i] + word(i);                                        \
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b))); \
    d += t1;                                                                                 \
    h = t1 + t2;                                                                             \
  } while (0)

#if RECOMP_SHA256_X86
// Which routine sha256_blocks uses: 0 not chosen yet, 1 the SHA
// instructions, 2 the portable routine. Two threads may choose at once; both
// store the same value.
std::atomic<uint8_t> g_choice{0};
#endif

}  // namespace

void sha256_blocks_portable(uint32_t state[8], const uint8_t* blocks, size_t count) {
  for (; count > 0; --count, blocks += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(blocks + 4 * i);
    // The message schedule, computed on the fly in a ring of sixteen words.
    auto word = [&w](int i) -> uint32_t {
      // Must be called once per round, in rising order of `i`, because it overwrites the ring.
      // Slot i & 15 still holds word i - 16, so += adds that term: for i = 16, slot 0 holds word 0
      // and receives slots 1, 9 and 14, the words 15, 7 and 2 back.
      if (i < 16) return w[i];
      const uint32_t w15 = w[(i - 15) & 15], w2 = w[(i - 2) & 15];
      w[i & 15] += (rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3)) + w[(i - 7) & 15] +
                   (rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10));
      return w[i & 15];
    };
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 8
    // After eight rounds each name is back in its first role, so the body repeats without moving
    // any values between variables.
    for (int i = 0; i < 64; i += 8) {
      SHA256_ROUND(a, b, c, d, e, f, g, h, i + 0);
      SHA256_ROUND(h, a, b, c, d, e, f, g, i + 1);
      SHA256_ROUND(g, h, a, b, c, d, e, f, i + 2);
      SHA256_ROUND(f, g, h, a, b, c, d, e, i + 3);
      SHA256_ROUND(e, f, g, h, a, b, c, d, i + 4);
      SHA256_ROUND(d, e, f, g, h, a, b, c, i + 5);
      SHA256_ROUND(c, d, e, f, g, h, a, b, i + 6);
      SHA256_ROUND(b, c, d, e, f, g, h, a, i + 7);
    }
    // The words from before the block are added back in; the sum is the starting state of the next
    // block.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#undef SHA256_ROUND

#if RECOMP_SHA256_X86

// Only this function is compiled for the SHA extensions; the rest of the
// program runs on any x86-64 processor.
__attribute__((target("sha,sse4.1,ssse3"))) void sha256_blocks_instructions(uint32_t state[8],
                                                                            const uint8_t* blocks,
                                                                            size_t count) {
  // Reverses the bytes within each 32-bit lane, doing for four words what load_be32 does for one.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // The instructions want the state as ABEF and CDGH.
  __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);  // CDAB
  __m128i cdgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);  // EFGH
  // Lanes are named from high to low. The low half of CDAB goes above the high half of EFGH, which
  // gives ABEF; the blend then keeps GH and takes CD from `tmp`.
  __m128i abef = _mm_alignr_epi8(tmp, cdgh, 8);
  cdgh = _mm_blend_epi16(cdgh, tmp, 0xF0);

  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_saved = abef, cdgh_saved = cdgh;
    __m128i w[4];
    // Sixteen groups of four rounds; w[g % 4] holds the four message words
    // of group g, extended three groups ahead.
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      if (g < 4)
        w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)), byte_swap);
      __m128i msg = _mm_add_epi32(w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * g)));
      // Two rounds, using the low two lanes of `msg`. The result is the new ABEF, while the old
      // ABEF serves as the new CDGH, so the two variables swap roles here and swap back in the
      // second call.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
      // Completes group g + 1. At g = 3, w[0] was prepared at g = 1; `carried` supplies words 9 to
      // 12 (seven back from 16 to 19), and the last step draws on words 14 and 15. Group 15 is the
      // last, so this stops at g = 14.
      if (g >= 3 && g <= 14) {
        const __m128i carried = _mm_alignr_epi8(w[g & 3], w[(g - 1) & 3], 4);
        w[(g + 1) & 3] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(g + 1) & 3], carried), w[g & 3]);
      }
      // Moves the upper two sums down to where the next two rounds read them.
      msg = _mm_shuffle_epi32(msg, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
      // Starts group g + 3 in the slot of group g - 1. It has to follow the step above, which
      // still reads that slot's old words for `carried`.
      if (g >= 1 && g <= 12) w[(g - 1) & 3] = _mm_sha256msg1_epu32(w[(g - 1) & 3], w[g & 3]);
    }
    abef = _mm_add_epi32(abef, abef_saved);
    cdgh = _mm_add_epi32(cdgh, cdgh_saved);
  }

  // Back to ABCD and EFGH.
  tmp = _mm_shuffle_epi32(abef, 0x1B);           // FEBA
  cdgh = _mm_shuffle_epi32(cdgh, 0xB1);          // DCHG
  // Lane 0 now holds A, so the store below puts it in state[0].
  abef = _mm_blend_epi16(tmp, cdgh, 0xF0);       // DCBA
  cdgh = _mm_alignr_epi8(cdgh, tmp, 8);          // ABEF
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abef);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), cdgh);
}

// SSSE3 covers the byte shuffle and alignr, SSE4.1 the blend, and SHA the rounds and schedule; a
// processor lacking one of them would stop on an illegal instruction.
bool sha256_instructions_available() {
  const sys::CpuFeatures f = sys::cpu_features();
  return f.sse2 && f.ssse3 && f.sse41 && f.sha;
}

void sha256_blocks(uint32_t state[8], const uint8_t* blocks, size_t count) {
  // Relaxed order is enough: the byte publishes no other data, and a thread that still sees 0 just
  // repeats the check.
  uint8_t choice = g_choice.load(std::memory_order_relaxed);
  if (choice == 0) {
    choice = sha256_instructions_available() ? 1 : 2;
    g_choice.store(choice, std::memory_order_relaxed);
  }
  if (choice == 1)
    sha256_blocks_instructions(state, blocks, count);
  else
    sha256_blocks_portable(state, blocks, count);
}

#else

void sha256_blocks_instructions(uint32_t state[8], const uint8_t* blocks, size_t count) {
  sha256_blocks_portable(state, blocks, count);
}
bool sha256_instructions_available() { return false; }
void sha256_blocks(uint32_t state[8], const uint8_t* blocks, size_t count) {
  sha256_blocks_portable(state, blocks, count);
}

#endif

// ---- the digest ----

Sha256::Sha256(Sha256Blocks blocks) : blocks_(blocks ? blocks : sha256_blocks) { init(); }

// Leaves blocks_ alone, so a reused object keeps its compression routine.
void Sha256::init() {
  std::memcpy(state_, kInitialState, sizeof state_);
  buffered_ = 0;
  length_ = 0;
}

// Between calls buffered_ stays in 0..63. With 10 bytes buffered and 200 given, 54 complete the
// buffered block, two blocks (128 bytes) go straight through, and 18 are kept.
void Sha256::update(const uint8_t* data, size_t size) {
  length_ += size;
  if (buffered_ > 0) {
    const size_t take = std::min(size, sizeof buffer_ - buffered_);
    std::memcpy(buffer_ + buffered_, data, take);
    buffered_ += take;
    data += take;
    size -= take;
    // The block is still short, so the input is used up.
    if (buffered_ < sizeof buffer_) return;
    blocks_(state_, buffer_, 1);
    buffered_ = 0;
  }
  // Whole blocks straight from the caller's bytes.
  if (const size_t whole = size / 64) {
    blocks_(state_, data, whole);
    data += whole * 64;
    size -= whole * 64;
  }
  if (size > 0) {
    std::memcpy(buffer_, data, size);
    buffered_ = size;
  }
}

Sha256Digest Sha256::final() {
  // Taken from length_, which counts message bytes only; the padding goes to blocks_ directly and
  // never through update().
  const uint64_t bits = length_ * 8;
  // 0x80, zeros, and the length in bits in the last 8 bytes of the final
  // block: two blocks when 56 or more bytes are left over.
  uint8_t tail[128] = {};
  std::memcpy(tail, buffer_, buffered_);
  tail[buffered_] = 0x80;
  // The marker and the length need 9 bytes: 55 left over fill one block exactly, 56 need a second.
  const size_t tail_size = buffered_ < 56 ? 64 : 128;
  // Big-endian, lowest byte last: for a 3-byte message `bits` is 24 and tail[63] becomes 24.
  for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = uint8_t(bits >> (8 * i));
  blocks_(state_, tail, tail_size / 64);
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) store_be32(digest.data() + 4 * i, state_[i]);
  return digest;
}

Sha256Digest sha256_digest(std::span<const uint8_t> bytes) {
  Sha256 sha;
  sha.update(bytes);
  return sha.final();
}

std::string sha256_hex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(64, '0');
  for (size_t i = 0; i < digest.size(); ++i) {
    // High half first: 0x6A becomes "6a".
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  return text;
}

std::optional<std::string> sha256_file_hex(const std::string& path) {
  // Closes the file on every way out; the deleter isn't run for a null pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(sys::open_stdio_file(path, "rb"), std::fclose);
  if (!file) return std::nullopt;
  constexpr size_t kChunk = 1 << 20;
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
  Sha256 sha;
  for (;;) {
    const size_t got = std::fread(chunk.get(), 1, kChunk, file.get());
    sha.update(chunk.get(), got);
    // A short count means the end or an error. A file of exactly 1 MiB takes a second read of 0
    // bytes, which leaves the digest unchanged.
    if (got < kChunk) break;
  }
  // Without this check a read that failed midway would yield the digest of the part read so far.
  // An empty file is no failure and gives the digest of no bytes.
  if (std::ferror(file.get())) return std::nullopt;
  return sha256_hex(sha.final());
}

}  // namespace recomp
