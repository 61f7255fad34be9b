// Texture images as the engine decodes them into a texture slot: a "VISN"
// image in the texture-file buffer, decoded by either entry (full size, and
// the shared entry's half size), 256 pixels a row, after the set-up of either
// screen format (5-6-5 or 5-5-5). Whatever the bytes, the decode ends, never
// writes outside the slot, writes no pixel outside the picture its header
// names, and a refused image leaves the slot as it was.
#include <string>
#include <vector>

#include "engine/visn/visn.h"
#include "fuzz_target.h"
#include "guest_test.h"
#include "visn_reference.h"

namespace recomp::fuzz {
namespace {

namespace kovra = game::engine::kovra;
using Visn = game::engine::VisnLayout<game::engine::Kovra>;
using game::engine::kVisnMaxDestination;
using game::engine::kVisnMaxSource;

constexpr uint32_t kImage = 0x08800000u, kSlot = 0x08900000u, kGuardBytes = 0x1000;
constexpr int32_t kWidth = 256;  // every texture slot's row
constexpr uint8_t kUntouched = 0x5A;

struct Decoder : testkit::GuestTest {
  Decoder() { visn_reference::plant_image_tables<Visn>(ctx); }
  void TestBody() override {}

  // The first byte picks the screen format (bit 0), the size (bit 1) and
  // whether the image goes through the library's entry, which gives no
  // result (bit 2); the image follows.
  void run(std::string_view input) {
    if (input.empty()) return;
    const uint8_t flags = static_cast<uint8_t>(input[0]);
    const std::string_view image = input.substr(1);
    const bool half = (flags & 2) != 0;
    // Every decode starts as the first after an engine start.
    ctx.write32(Visn::kLastQuality, 0xFFFFFFFFu);
    ctx.write32(Visn::kLastWidth, 0xFFFFFFFFu);
    kovra::visn_setup(ctx, (flags & 1) ? 0x555u : 0x565u);
    guest_fill(ctx, kImage, 0, kVisnMaxSource);
    copy_to_guest(ctx, kImage, image.data(), static_cast<uint32_t>(image.size()));
    guest_fill(ctx, kSlot - kGuardBytes, kUntouched, kVisnMaxDestination + 2 * kGuardBytes);

    bool decoded = true;
    if (flags & 4) {
      if (half) {
        call(kovra::VisnDecodeFrameShared, kImage, kSlot, kWidth);
      } else {
        call(kovra::VisnDecodeFrame, kImage, kSlot, kWidth);
      }
    } else {
      decoded = kovra::visn_decode(ctx, kImage, kSlot, kWidth, half);
    }

    std::vector<uint8_t> slot(kVisnMaxDestination + 2 * kGuardBytes);
    copy_from_guest(ctx, slot.data(), kSlot - kGuardBytes, static_cast<uint32_t>(slot.size()));
    // Only a mode-2 image is decoded at half size.
    const uint32_t shift = half && ctx.read8(kImage + 9) == 2 ? 1 : 0;
    const uint32_t columns = ((ctx.read16(kImage + 4) >> 4) * 16u) >> shift;
    const uint32_t rows = ((ctx.read16(kImage + 6) >> 4) * 16u) >> shift;
    const uint32_t pitch = 2u * kWidth;
    for (uint32_t i = 0; i < slot.size(); ++i) {
      if (slot[i] == kUntouched) continue;
      FUZZ_CHECK(decoded);
      FUZZ_CHECK(i >= kGuardBytes && i < kGuardBytes + kVisnMaxDestination);
      const uint32_t at = i - kGuardBytes;
      // A picture of at most a row's width lies in its rectangle.
      if (columns <= kWidth) FUZZ_CHECK(at % pitch < 2 * columns && at / pitch < rows);
    }
  }
};

std::string bytes(uint8_t flags, const std::vector<uint8_t>& image) {
  return std::string(1, static_cast<char>(flags)) + std::string(image.begin(), image.end());
}

}  // namespace

std::vector<std::string> seeds() {
  using namespace visn_reference;
  std::vector<std::string> out;
  out.push_back(bytes(0, encode(blocks(6 * 2, 7), 32, 16, 0)));
  out.push_back(bytes(1, encode(blocks(6 * 16, 5), 64, 64, 0)));
  out.push_back(bytes(0, encode(blocks(3 * 8, 11), 32, 16, 2)));
  out.push_back(bytes(3, encode(blocks(3 * 8, 11), 32, 16, 2)));
  out.push_back(bytes(6, encode(blocks(3 * 32, 3), 64, 32, 2)));
  out.push_back(bytes(4, encode(blocks(6 * 2, 7), 32, 16, 0)));
  // A code that leaves prefixes out, and a stream that reads one.
  Encoder e;
  std::vector<int> sparse(129, 0);
  sparse[58] = 1;
  sparse[0] = 10;
  e.lengths(coefficient_lengths());
  e.lengths(sparse);
  for (int b = 0; b < 2; ++b) e.block({0, {}});
  e.w.put(1, 6);
  e.w.put(2048, 12);
  e.w.put(0xFFFF, 16);
  out.push_back(bytes(0, e.image(16, 16, 30, 0)));
  return out;
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Decoder decoder;  // one guest for the whole run
  if (size > 1 + game::engine::kVisnMaxSource) return 0;
  decoder.run(recomp::fuzz::as_text(data, size));
  return 0;
}
