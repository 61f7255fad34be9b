// SHA-256 (FIPS 180-4): the game's module files are recognised by it. The
// block compression uses the processor's SHA instructions when it has them
// and a portable routine otherwise; both give the same digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace recomp {

using Sha256Digest = std::array<uint8_t, 32>;

// Compresses `count` consecutive 64-byte blocks into the eight state words,
// with the routine chosen once per process (SHA instructions when present).
void sha256_blocks(uint32_t state[8], const uint8_t* blocks, size_t count);

// The two routines themselves, for tests and measurements. The instruction
// routine may only be called when sha256_instructions_available() says so.
void sha256_blocks_portable(uint32_t state[8], const uint8_t* blocks, size_t count);
void sha256_blocks_instructions(uint32_t state[8], const uint8_t* blocks, size_t count);
// SSE2, SSSE3, SSE4.1 and the SHA extensions are all present.
bool sha256_instructions_available();

using Sha256Blocks = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);

// Incremental digest: update() any number of times, then final().
class Sha256 {
 public:
  // `blocks` chooses the compression routine; null means sha256_blocks.
  explicit Sha256(Sha256Blocks blocks = nullptr);
  void init();
  void update(const uint8_t* data, size_t size);
  void update(std::span<const uint8_t> data) { update(data.data(), data.size()); }
  // The digest of everything given since init(); the object must be
  // init()ed again before further use.
  Sha256Digest final();

 private:
  Sha256Blocks blocks_;
  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes
};

Sha256Digest sha256_digest(std::span<const uint8_t> bytes);
// 64 lower-case hexadecimal characters, two per byte in order.
std::string sha256_hex(const Sha256Digest& digest);
// The digest of a whole file as hexadecimal text, read in bounded chunks;
// nothing when the file can't be opened or read.
std::optional<std::string> sha256_file_hex(const std::string& path);

}  // namespace recomp
