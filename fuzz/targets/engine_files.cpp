// The engine's directory and list files as its start-up reads them through
// the support library: the object data file, the resource list that names
// objects in it, and the "DBIN" texture directory, then searched by name and
// freed by the shutdown. Whatever the bytes, the reads end, the library's
// data changes only in the tables and globals these files fill, the
// resource count stays within the tables, every object handle points into
// the object data that was read, every name copy is as long as its record
// says at most, the texture count never passes the records, and the
// shutdown gives back every block the loads took.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/interface/interface.h"
#include "engine/textures/texture_directory.h"
#include "engine_fixture.h"
#include "fuzz_target.h"
#include "host/host_state.h"

namespace recomp::fuzz {
namespace {

namespace engine = game::engine;
using namespace game::engine::kovra;
using namespace game::engine::kovra::test;
using Span = DataSpan<engine::Kovra>;

constexpr uint32_t kName = 0x08100000u;
constexpr uint32_t kErrorTextRoom = 1024;
constexpr uint16_t kNoObjectFile = 0xFFFF;

struct Files : EngineTest {
  Files() {
    plant_image_texts();
    plant_params();
    plant_cstr(Textures::kDirectoryFileName, "TEXTURE.DIR");
  }
  void TestBody() override {}

  // What the two loads may write in the library's data.
  static bool may_change(uint32_t at) {
    auto in = [&](uint32_t begin, uint32_t bytes) { return at >= begin && at - begin < bytes; };
    return in(Startup::kResourceCount, 4) || in(Startup::kResourceTablePointer, 4) ||
           in(Startup::kObjectDataBuffer, 4) || in(Startup::kObjectHandleTable, 4 * engine::kHandleCount) ||
           in(Startup::kEngineErrorText, kErrorTextRoom) ||
           in(Textures::kTextureRecords, engine::kTextureRecordSize * engine::kTextureRecordCount) ||
           in(Textures::kTextureCount, 4);
  }
  std::vector<uint8_t> data_span() {
    std::vector<uint8_t> bytes(Span::kEnd - Span::kBegin);
    copy_from_guest(ctx, bytes.data(), Span::kBegin, static_cast<uint32_t>(bytes.size()));
    return bytes;
  }

  // Input: the object data's size (16 bits, 0xFFFF: no file), the resource
  // list's length (16 bits), the list, and the directory in the rest.
  void run(std::string_view input) {
    if (input.size() < 4) return;
    const uint16_t object_bytes = static_cast<uint16_t>(static_cast<uint8_t>(input[0]) | static_cast<uint8_t>(input[1]) << 8);
    const size_t list_bytes = std::min<size_t>(static_cast<uint8_t>(input[2]) | static_cast<uint8_t>(input[3]) << 8,
                                               input.size() - 4);
    if (object_bytes == kNoObjectFile) {
      remove_file("OBJECTS.DAT");
    } else {
      write_file("OBJECTS.DAT", std::string(object_bytes, '\x33'));
    }
    write_file("RESOURCE.LST", std::string(input.substr(4, list_bytes)));
    write_file("TEXTURE.DIR", std::string(input.substr(4 + list_bytes)));
    reports.clear();
    quiet_words.clear();
    ctx.write32(Textures::kTextureCount, 0);
    ctx.write32(Startup::kResourceCount, 0);
    const std::vector<uint8_t> before = data_span();
    const size_t live_blocks = ctx.host->heap.live_blocks.size();

    const uint32_t resources = call(LoadEngineResources, kParams);
    const int32_t count = ctx.read_i32(Startup::kResourceCount);
    FUZZ_CHECK(count >= 0 && count <= engine::kMaxResources);
    const uint32_t data = ctx.read32(Startup::kObjectDataBuffer);
    const uint32_t data_bytes = data != 0 ? guest_block_size(ctx, data) : 0;
    for (int32_t k = 0; k < engine::kHandleCount; ++k) {
      const uint32_t handle = ctx.read32(Startup::kObjectHandleTable + 4u * static_cast<uint32_t>(k));
      if (handle == 0 || handle == before_handle(before, k)) continue;
      FUZZ_CHECK(data != 0 && handle >= data && handle - data < std::min<uint32_t>(data_bytes, object_bytes));
    }
    const uint32_t table = ctx.read32(Startup::kResourceTablePointer);
    if (resources != 0) {
      FUZZ_CHECK(table != 0);
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t record = table + 6u * static_cast<uint32_t>(k);
        const uint32_t copy = ctx.read32(record + 2);
        FUZZ_CHECK(copy != 0);
        FUZZ_CHECK(read_guest_bytes_until_nul(ctx, copy, 0x10000).size() <= ctx.read16(record));
      }
      plant_cstr(kName, std::string(input.substr(4, std::min<size_t>(list_bytes, 16))));
      const int32_t found = call(FindNamedResource, kName);
      FUZZ_CHECK(found >= -1 && found < count);
    }

    const uint32_t directory = call(LoadTextureDirectory, kParams);
    FUZZ_CHECK(ctx.read_i32(Textures::kTextureCount) <= engine::kTextureRecordCount);
    if (directory != 0) {
      plant_cstr(kName, std::string(input.substr(input.size() - std::min<size_t>(input.size(), 12))));
      const int32_t found = call(FindTextureRecord, kName);
      FUZZ_CHECK(found >= -1 && found < std::max(ctx.read_i32(Textures::kTextureCount), 0));
    }

    const std::vector<uint8_t> after = data_span();
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] != before[i]) FUZZ_CHECK(may_change(Span::kBegin + static_cast<uint32_t>(i)));
    std::vector<uint8_t> other(DataSpan<OtherLibrary>::kEnd - DataSpan<OtherLibrary>::kBegin);
    copy_from_guest(ctx, other.data(), DataSpan<OtherLibrary>::kBegin, static_cast<uint32_t>(other.size()));
    FUZZ_CHECK(std::all_of(other.begin(), other.end(), [](uint8_t b) { return b == kGuard; }));
    call(FreeEngineMemory);
    FUZZ_CHECK(ctx.read32(Startup::kResourceTablePointer) == 0 && ctx.read32(Startup::kObjectDataBuffer) == 0);
    FUZZ_CHECK(ctx.host->heap.live_blocks.size() == live_blocks);  // every block the loads took is given back
  }

  static uint32_t before_handle(const std::vector<uint8_t>& before, int32_t k) {
    const size_t at = Startup::kObjectHandleTable + 4u * static_cast<uint32_t>(k) - Span::kBegin;
    return before[at] | before[at + 1] << 8 | before[at + 2] << 16 | static_cast<uint32_t>(before[at + 3]) << 24;
  }
};

std::string input(uint16_t object_bytes, const std::string& list, const std::string& directory) {
  const uint16_t length = static_cast<uint16_t>(list.size());
  return recomp::testkit::le16(object_bytes) + recomp::testkit::le16(length) + list + directory;
}

}  // namespace

std::vector<std::string> seeds() {
  const std::string list = resource_record("tank", 100) + resource_record("hut", 0, 0xEE) + resource_record("tank", 999);
  const std::string directory = dbin({{0, "grass", 0, 131072}, {1, "twelve_chars", -5, 9000}, {299, "last", 1, 2}});
  return {input(1000, list, directory),
          input(1000, list, dbin({{0, "grass", 0, 131072}}, 301)),
          input(50, resource_record("far", 50), dbin({{-1, "below", 0, 0}, {300, "above", 0, 0}})),
          input(kNoObjectFile, list, directory),
          input(10, resource_record(std::string(300, 'n'), 0) + le32(0xFFFF), "DBIN" + le32(5)),
          input(1000, list.substr(0, 13), "DBIX")};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static recomp::fuzz::Files files;  // one guest for the whole run
  if (size > (1u << 16)) return 0;
  files.run(recomp::fuzz::as_text(data, size));
  return 0;
}
