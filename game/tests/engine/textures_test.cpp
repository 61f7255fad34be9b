// The texture directory, the records it fills, the search by name and the
// slot table.
#include "engine/textures/texture_directory.h"
#include "engine_fixture.h"
#include "host/heap.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kTextureNameText = 0x08100000u;

class TextureDirectory : public EngineTest {
 protected:
  TextureDirectory() {
    plant_image_texts();
    plant_params();
    plant_cstr(Textures::kDirectoryFileName, "TEXTURE.DIR");
  }
  uint32_t load(const std::string& file) {
    write_file("TEXTURE.DIR", file);
    return call(LoadTextureDirectory, kParams);
  }
  int32_t find(const std::string& name) {
    plant_cstr(kTextureNameText, name);
    return call(FindTextureRecord, kTextureNameText);
  }
};

ENGINE_TEST_F(TextureDirectory, FillsTheRecordsTheEntriesName) {
  plant32(texture_record(1) + kTextureSlotAddress, 0x123);
  plant8(texture_record(1) + kTextureKeep, 1);
  ASSERT_EQ(load(dbin({{1, "twelve_chars", -5, 9000}, {0, "grass", 262144, 131072}})), 1u);
  const uint32_t r = texture_record(1);
  EXPECT_EQ(ctx.read32(r + kTextureSlotAddress), 0u);
  EXPECT_EQ(ctx.read_i32(r + kTextureValueA), -5);
  EXPECT_EQ(ctx.read_i32(r + kTextureValueB), 9000);
  EXPECT_EQ(ctx.read_i16(r + kTextureCardSlot), -1);
  EXPECT_EQ(ctx.read8(r + kTextureKeep), 0u);
  EXPECT_EQ(find("twelve_chars"), 1);
  EXPECT_EQ(find("grass"), 0);
  EXPECT_EQ(find("GRASS"), -1);
}

ENGINE_TEST_F(TextureDirectory, CountsAndIndices) {
  EXPECT_EQ(load(dbin({})), 1u);
  EXPECT_EQ(find(""), -1);

  std::vector<std::tuple<int32_t, std::string, int32_t, int32_t>> entries;
  for (int i = 0; i < 300; ++i) entries.push_back({299 - i, "t" + std::to_string(299 - i), i, i});
  EXPECT_EQ(load(dbin(entries)), 1u);
  EXPECT_EQ(find("t0"), 0);
  EXPECT_EQ(find("t299"), 299);

  // 301: refused before any record is read; the count stays as it was.
  entries.push_back({0, "late", 0, 0});
  EXPECT_EQ(load(dbin(entries)), 0u);
  EXPECT_EQ(ctx.read32(Textures::kTextureCount), 300u);
  EXPECT_EQ(find("t0"), 0);

  // A second directory with fewer entries hides the later records.
  EXPECT_EQ(load(dbin({{0, "a", 1, 2}, {0, "b", 3, 4}})), 1u);
  EXPECT_EQ(find("b"), 0);  // the later of two entries for one index stays
  EXPECT_EQ(find("t299"), -1);
}

ENGINE_TEST_F(TextureDirectory, IndicesOutsideTheArrayWriteNothing) {
  plant32(Textures::kTextureRecords - 4, 0x11111111u);
  plant32(texture_record(300), 0x22222222u);
  EXPECT_EQ(load(dbin({{300, "x", 1, 2}, {-1, "y", 3, 4}, {0x7FFFFFFF, "z", 5, 6}, {0, "ok", 7, 8}}, 4)), 1u);
  EXPECT_EQ(ctx.read32(Textures::kTextureRecords - 4), 0x11111111u);
  EXPECT_EQ(ctx.read32(texture_record(300)), 0x22222222u);
  EXPECT_EQ(ctx.read32(texture_record(0) + kTextureValueB), 8u);  // the entries after them still read
}

ENGINE_TEST_F(TextureDirectory, NamesEndWithinTheirThirteenBytes) {
  std::string file = dbin({{0, "", 1, 2}});
  std::fill(file.begin() + 12, file.begin() + 25, 'N');  // thirteen letters, no terminator
  ASSERT_EQ(load(file), 1u);
  EXPECT_EQ(guest_text(texture_record(0) + kTextureName), std::string(12, 'N'));
  EXPECT_EQ(find(std::string(12, 'N')), 0);
}

ENGINE_TEST_F(TextureDirectory, BadFilesAreReported) {
  plant_cstr(Textures::kDirectoryFailedText, "dir:");
  plant_cstr(Textures::kNotDbinText, "tag:");
  plant_cstr(Textures::kTooManyTexturesText, "count");
  plant_cstr(Textures::kDirectoryReadFailedText, "read:");
  EXPECT_EQ(load("DBIX" + le32(0)), 0u);
  EXPECT_EQ(reports.back(), "tag:TEXTURE.DIR)");
  EXPECT_EQ(load(dbin({}, 301)), 0u);
  EXPECT_EQ(reports.back(), "count");
  EXPECT_EQ(load(""), 0u);
  EXPECT_EQ(reports.back(), "tag:TEXTURE.DIR)");
  // A file that ends inside an entry reads short, which is no failure: the
  // values it no longer holds are 0, not the value read before them.
  std::string cut = dbin({{0, "first", 1, 2}, {1, "second", 3, 4}});
  cut.resize(cut.size() - 6);
  EXPECT_EQ(load(cut), 1u);
  EXPECT_EQ(find("second"), 1);
  EXPECT_EQ(ctx.read32(texture_record(1) + kTextureValueA), 3u);
  EXPECT_EQ(ctx.read32(texture_record(1) + kTextureValueB), 0u);
  // Likewise a name it ends inside: the old name's last letters don't stay.
  cut = dbin({{1, "second", 3, 4}});
  cut.resize(cut.size() - 8 - 13 + 2);
  EXPECT_EQ(load(cut), 1u);
  EXPECT_EQ(guest_text(texture_record(1) + kTextureName), "se");
  // A read that fails (the second entry's name): the load goes on, the
  // entries read stay, and the failure is reported with the path.
  const uint32_t file_read = ctx.read32(Startup::kLibFileReadSlot);
  int names = 0;
  install_function(0x0E000500u, [&](recomp::GuestContext& c) {
    recomp::detail::Shape<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>::serve(
        c, [&](recomp::GuestContext& g, uint32_t file, uint32_t buffer, uint32_t bytes) {
          const uint32_t got = call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(g, file_read, file, buffer, bytes);
          return bytes == kTextureNameSize && ++names == 2 ? 0u : got;
        });
  });
  plant32(Startup::kLibFileReadSlot, 0x0E000500u);
  EXPECT_EQ(load(dbin({{0, "one", 1, 2}, {1, "two", 3, 4}, {2, "three", 5, 6}})), 0u);
  EXPECT_EQ(reports.back(), "read:TEXTURE.DIR)");
  EXPECT_EQ(find("one"), 0);
  EXPECT_EQ(find("three"), 2);
  EXPECT_EQ(ctx.read32(texture_record(1) + kTextureValueB), 4u);
  remove_file("TEXTURE.DIR");
  EXPECT_EQ(call(LoadTextureDirectory, kParams), 0u);
  EXPECT_EQ(reports.back(), "dir:TEXTURE.DIR)");
}

ENGINE_TEST_F(TextureDirectory, SlotTables) {
  struct Case {
    int32_t slots;
    uint32_t result;
    bool table;
  } cases[] = {{0, 1, false}, {-3, 1, false}, {300, 1, true}, {301, 0, false}, {25, 1, true}};
  plant_cstr(Textures::kTooManySlotsText, "slots");
  for (const Case& c : cases) {
    plant_params(c.slots);
    EXPECT_EQ(call(AllocTextureSlots, kParams), c.result) << c.slots;
    if (c.table) {
      EXPECT_NE(ctx.read32(Startup::kTextureSlotTablePointer), 0u) << c.slots;
    }
    EXPECT_EQ(ctx.read_i32(Textures::kTextureSlotCount), c.result ? c.slots : 0) << c.slots;
  }
  EXPECT_EQ(reports, (std::vector<std::string>{"slots"}));
}

ENGINE_TEST_F(TextureDirectory, AReusedSlotTableTooSmallIsReplaced) {
  plant_params(10);
  ASSERT_EQ(call(AllocTextureSlots, kParams), 1u);
  const uint32_t small = ctx.read32(Startup::kTextureSlotTablePointer);
  plant_params(10);
  ASSERT_EQ(call(AllocTextureSlots, kParams), 1u);
  EXPECT_EQ(ctx.read32(Startup::kTextureSlotTablePointer), small);  // big enough: kept
  // 30 slots: the 40-byte table is too small (by entries, not bytes); the new
  // one replaces it and the old block is freed
  const size_t live = host().heap.live_blocks.size();
  for (int32_t n : {30, 200}) {
    plant_params(n);
    ASSERT_EQ(call(AllocTextureSlots, kParams), 1u);
    const uint32_t big = ctx.read32(Startup::kTextureSlotTablePointer);
    EXPECT_NE(big, small) << n;
    EXPECT_NE(big, 0u) << n;
    EXPECT_GE(recomp::guest_block_size(ctx, big), 4u * static_cast<uint32_t>(n)) << n;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) EXPECT_EQ(ctx.read32(big + 4 * i), 0u);
    EXPECT_EQ(host().heap.live_blocks.size(), live) << n;
  }
  // no block for a table: no slots
  const uint32_t alloc = ctx.read32(Startup::kLibAllocSlot);
  install_function(0x0E000400u, [&](recomp::GuestContext& c) {
    recomp::detail::Shape<Cdecl, uint32_t(uint32_t)>::serve(c, [&](recomp::GuestContext& g, uint32_t bytes) {
      return bytes == 4 * 250 ? 0u : call_guest<Cdecl, uint32_t(uint32_t)>(g, alloc, bytes);
    });
  });
  plant32(Startup::kLibAllocSlot, 0x0E000400u);
  plant_params(250);
  EXPECT_EQ(call(AllocTextureSlots, kParams), 0u);
  EXPECT_EQ(ctx.read_i32(Textures::kTextureSlotCount), 0);
  EXPECT_EQ(ctx.read32(Startup::kTextureSlotTablePointer), 0u);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
