/*
 * Checks SHA-256 digests against fixed expected values, and the portable block routine against the
 * one that uses processor instructions. A message goes in as a span, through a hasher given one
 * routine by name or through one left to its default, and comes out as hex text to compare. The
 * later tests cut messages into pieces, reuse a hasher after init() and digest files, where the
 * result must match that of the whole content in memory. Checks that need SHA instructions run
 * only where the processor reports them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sys/sha256.h"

namespace {
using namespace recomp;

// The span borrows the string's bytes, so the string must outlive it. A temporary made in the
// argument lasts until the end of the full expression, long enough for an update() call in the
// same statement.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string hex_with(Sha256Blocks routine, std::span<const uint8_t> data) {
  Sha256 sha(routine);
  sha.update(data);
  return sha256_hex(sha.final());
}

struct Vector {
  std::string message;
  const char* digest;
};

// The standard's examples, and messages of 'a' around the padding limits:
// 55 bytes still fit one final block, 56 need two.
std::vector<Vector> published_vectors() {
  // Padding adds at least 9 bytes, the 0x80 marker and the 8-byte length: 119 + 9 = 128 fills two
  // blocks exactly, while 120 + 9 = 129 needs a third. The million bytes are exactly 15625 blocks,
  // so their padding gets a block of its own.
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

TEST(Sha256, PublishedVectorsWithEachRoutine) {
  const bool instructions = sha256_instructions_available();
  for (const Vector& v : published_vectors()) {
    const std::string shown = "message of " + std::to_string(v.message.size()) + " bytes";
    EXPECT_EQ(sha256_hex(sha256_digest(bytes_of(v.message))), v.digest) << shown;
    EXPECT_EQ(hex_with(sha256_blocks_portable, bytes_of(v.message)), v.digest) << shown << " (portable)";
    // Executing the instruction routine on a processor without those instructions would fault,
    // hence the check before each call.
    if (instructions) {
      EXPECT_EQ(hex_with(sha256_blocks_instructions, bytes_of(v.message)), v.digest) << shown << " (instructions)";
    }
  }
  // The skip comes after the loop, so the portable checks have already run and their failures
  // still count.
  if (!instructions) GTEST_SKIP() << "this processor has no SHA instructions: only the portable routine was tested";
}

TEST(Sha256, RoutinesAgreeOnRandomDataOfManyLengthsAndSplits) {
  if (!sha256_instructions_available()) GTEST_SKIP() << "this processor has no SHA instructions";
  // The fixed seed gives the same bytes and cuts on each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  std::vector<uint8_t> data(5000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {511u, 512u, 513u, 1023u, 4096u, 4999u, 5000u}) lengths.push_back(n);
  for (size_t n : lengths) {
    std::span<const uint8_t> message(data.data(), n);
    const std::string portable = hex_with(sha256_blocks_portable, message);
    ASSERT_EQ(hex_with(sha256_blocks_instructions, message), portable) << n << " bytes";
    // The same message given in uneven pieces, through the chosen routine.
    const size_t cut1 = n ? random() % (n + 1) : 0;
    // Here cut1 <= cut2 <= n holds: with n = 10 and cut1 = 4, cut2 is 4 to 10. Pieces may be
    // empty, and for n = 0 all three are.
    const size_t cut2 = cut1 + (n - cut1 ? random() % (n - cut1 + 1) : 0);
    Sha256 split;
    split.update(message.subspan(0, cut1));
    split.update(message.subspan(cut1, cut2 - cut1));
    split.update(message.subspan(cut2));
    ASSERT_EQ(sha256_hex(split.final()), portable) << n << " bytes cut at " << cut1 << " and " << cut2;
  }
}

TEST(Sha256, ByteByByteUpdatesAndReuseAfterInit) {
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  Sha256 sha;
  sha.update(bytes_of("something else first"));
  (void)sha.final();
  // Without init() the state left by the first message would enter the second digest.
  sha.init();
  for (char c : text) sha.update(reinterpret_cast<const uint8_t*>(&c), 1);
  EXPECT_EQ(sha256_hex(sha.final()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, FileDigest) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sha256-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Larger than one read chunk, so the file is digested in several pieces.
  const std::string content(3 * (1 << 20) + 7, 'a');
  {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is digested.
    std::ofstream(dir / "big", std::ios::binary) << content;
    std::ofstream(dir / "empty", std::ios::binary);
  }
  EXPECT_EQ(sha256_file_hex((dir / "big").string()), sha256_hex(sha256_digest(bytes_of(content))));
  EXPECT_EQ(sha256_file_hex((dir / "empty").string()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // A file that can't be opened gives no digest, which keeps it apart from an empty file, whose
  // digest is a real value.
  EXPECT_EQ(sha256_file_hex((dir / "missing").string()), std::nullopt);
  EXPECT_EQ(sha256_file_hex(dir.string()), std::nullopt);  // a folder can't be read as a file
  std::filesystem::remove_all(dir);
}

}  // namespace
