// WAVE files as the sound loader hands them to ParseWaveFile: the whole file
// in guest memory, its RIFF length cut to the file. What it finds (the
// format record with its bits per sample, the samples) lies inside the file.
#include "exe/shell/sound.h"
#include "fuzz_target.h"
#include "guest_test.h"
#include "shell/file_builders.h"

namespace recomp::fuzz {
namespace {

constexpr uint32_t kFile = 0x08000000u;
constexpr uint32_t kOutputs = 0x07F00000u;

struct Guest : testkit::GuestTest {
  using GuestTest::forget_fake_calls;
  void TestBody() override {}
  using testkit::GuestTest::call;
  using testkit::GuestTest::ctx;
};

Guest& guest() {
  static Guest g;
  return g;
}

}  // namespace

std::vector<std::string> seeds() {
  using namespace game::exe::test;
  const std::string& format = kMonoPcmFormat;
  return {wave(chunk("fmt ", format) + chunk("data", "abcdefg")),
          wave(chunk("data", "ab") + chunk("LIST", "xyz") + chunk("fmt ", format)),
          wave(chunk("fmt ", format.substr(0, 14)) + chunk("data", "abcd")),
          wave(chunk("fmt ", format) + "data" + le32(1000) + "xyz", 0x7FFFFFF0u)};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace recomp::fuzz;
  if (size < 12 || size > (1u << 20)) return 0;
  Guest& g = guest();
  g.forget_fake_calls();  // one fixture serves every input
  recomp::GuestContext& ctx = g.ctx;
  const auto bytes = static_cast<uint32_t>(size);
  recomp::copy_to_guest(ctx, kFile, data, bytes);
  if (uint64_t{ctx.read32(kFile + 4)} + 8 > bytes) ctx.write32(kFile + 4, bytes - 8);
  const uint32_t format = kOutputs, samples = kOutputs + 4, sample_bytes = kOutputs + 8;
  g.call(game::exe::ParseWaveFile, kFile, format, samples, sample_bytes);
  if (const uint32_t at = ctx.read32(format); at != 0) FUZZ_CHECK(at >= kFile && uint64_t{at} + 16 <= kFile + bytes);
  if (const uint32_t at = ctx.read32(samples); at != 0)
    FUZZ_CHECK(at >= kFile && uint64_t{at} + ctx.read32(sample_bytes) <= kFile + bytes);
  return 0;
}
