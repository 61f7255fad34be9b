// BMP files, plain and run-length encoded (RLE8): the headers read, the
// pixels loaded into a destination of the size the headers give. Nothing is
// written outside the destination, the file is closed and the work block
// given back.
#include <cstdlib>

#include "exe/display/bitmaps.h"
#include "exe/shell/files.h"
#include "fuzz_target.h"
#include "loader/imports.h"
#include "shell/file_builders.h"
#include "shell/shell_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

constexpr uint32_t kPath = kText;
constexpr uint32_t kHeaders = kWord;        // 14-byte file header, then the 40-byte info header
constexpr uint32_t kDestination = 0x09000000u;
constexpr uint32_t kCanary = 64;
constexpr uint32_t kLargest = 1u << 22;     // destinations the harness makes
constexpr uint8_t kUntouched = 0xEE;

struct Bitmaps : ShellTest {
  Bitmaps() {
    plant32(kSetFilePointerSlot, plant_import("kernel32.dll!SetFilePointer", kernel32_resolve("SetFilePointer")));
    plant_cstr(kBitmapWorkBlockName, "bitmap work");
    plant_cstr(kPath, "pic.bmp");
  }
  void TestBody() override {}
  void run(std::string_view file) {
    load(file);
    FUZZ_CHECK(open_handles().empty());
    FUZZ_CHECK(blocks_in_use() == 0);
  }
  void load(std::string_view file) {
    write_file("pic.bmp", std::string(file));
    if (call(ReadBitmapHeaders, kPath, kHeaders, kHeaders + 14) == 0) return;
    const int64_t width = ctx.read_i32(kHeaders + 14 + 4), height = ctx.read_i32(kHeaders + 14 + 8);
    const uint64_t pixels = static_cast<uint64_t>(std::llabs(width)) * static_cast<uint64_t>(std::llabs(height));
    if (pixels == 0 || pixels > kLargest) return;
    const auto bytes = static_cast<uint32_t>(pixels);
    guest_fill(ctx, kDestination - kCanary, kUntouched, bytes + 2 * kCanary);
    call(LoadBitmapPixels, kPath, kDestination);
    for (uint32_t i = 0; i < kCanary; ++i) {
      FUZZ_CHECK(ctx.read8(kDestination - kCanary + i) == kUntouched);
      FUZZ_CHECK(ctx.read8(kDestination + bytes + i) == kUntouched);
    }
  }
};

}  // namespace

std::vector<std::string> seeds() {
  Picture plain;
  plain.data = std::string(8, '\x05');
  Picture rle;
  rle.compression = 1;
  rle.data = std::string("\x03\x07\x00\x03\x01\x02\x03\x00\x00\x00\x02\x01\x01\x00\x01", 15);
  Picture top_down;
  top_down.height = -2;
  top_down.data = std::string(8, '\x09');
  return {bitmap_file(plain), bitmap_file(rle), bitmap_file(top_down)};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Bitmaps bitmaps;  // one guest for the whole run: each input frees what it took
  bitmaps.run(recomp::fuzz::as_text(data, size));
  return 0;
}
