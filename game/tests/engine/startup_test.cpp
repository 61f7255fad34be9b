// The engine's start-up: the codes of EngineInit, the angle tables, the object
// data and resource list, and what the shutdown frees.
#include <array>

#include "engine/interface/interface.h"
#include "host/heap.h"
#include "engine/state/render_state.h"
#include "engine/textures/texture_directory.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

// Each test begins from a set of small files, planted parameters and faked start-up routines with
// which EngineInit succeeds. A test then breaks or replaces one input, calls init() and judges the
// result by the returned code, the texts collected in `reports` and the guest memory.
class EngineStartup : public EngineTest {
 protected:
  EngineStartup() {
    plant_image_texts();
    plant_params();
    plant_cstr(Textures::kDirectoryFileName, "TEXTURE.DIR");
    // The engine variant decides which outside routines a start reaches: with Glide the faked
    // start must return 1 to count as success, while the others need only the rasteriser and fog
    // table steps stubbed.
    if constexpr (Library::kGlide) {
      fake(Startup::kGlideStart).returns(1);
    } else {
      fake(Render::kInitRasteriser);
      fake(Render::kBuildFogTables);
    }
    // Every data file is filled with its own byte, so a single byte read back from guest memory
    // tells which file it came from.
    sine = std::string(kSineTableBytes, '\x11');
    write_file("SINE.TAB", sine);
    write_file("AT.TAB", std::string(kArctangentTableBytes, '\x22'));
    write_file("OBJECTS.DAT", std::string(1000, '\x33'));
    // The offsets are checked against the 1,000 bytes of OBJECTS.DAT: 999 is the last one inside
    // it and 0 the first. "tank" stands twice so that the lookup of a repeated name can be tested.
    write_file("RESOURCE.LST", resource_record("tank", 100) + resource_record("hut", 0, 0xEE) + resource_record("tank", 999));
    write_file("TEXTURE.DIR", dbin({{0, "grass", 0, 131072}}));
  }
  uint32_t init() { return call(EngineInit, kParams); }
  uint32_t handle(int k) { return ctx.read32(Startup::kObjectHandleTable + 4u * k); }
  int32_t count() { return ctx.read_i32(Startup::kResourceCount); }
  std::string sine;
};

ENGINE_TEST_F(EngineStartup, StartsAndLoadsHandlesNamesAndTables) {
  // This differs from the word expected at the end, 0x037F, so the later check fails if the start
  // merely leaves the control word alone.
  ctx.fpu_control = 0x0C7F;
  // the entry keeps ECX and EDX, whatever its steps leave there
  fake(Library::kGlide ? Startup::kGlideStart : Render::kInitRasteriser).returns(1).does([](recomp::GuestContext& c) {
    c.ecx = 0xBAD1, c.edx = 0xBAD2;
  });
  ctx.ecx = 0x1111, ctx.edx = 0x2222;
  ASSERT_EQ(init(), kInitStarted);
  EXPECT_EQ((std::array{ctx.ecx, ctx.edx}), (std::array{0x1111u, 0x2222u}));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(count(), 3);
  const uint32_t data = ctx.read32(Startup::kObjectDataBuffer);
  EXPECT_EQ(handle(0), data + 100);
  EXPECT_EQ(handle(1), data);
  EXPECT_EQ(handle(2), data + 999);
  // The entry after the last of the three records is zero, not left over.
  EXPECT_EQ(handle(3), 0u);
  plant_cstr(0x08100000u, "tank");
  EXPECT_EQ(call(FindNamedResource, 0x08100000u), 0);  // the lower of two equal names
  plant_cstr(0x08100000u, "hut");
  EXPECT_EQ(call(FindNamedResource, 0x08100000u), 1);
  plant_cstr(0x08100000u, "Hut");
  // Names are compared with their case: "Hut" does not find "hut" and gives -1.
  EXPECT_EQ(call(FindNamedResource, 0x08100000u), -1);
  const uint32_t table = ctx.read32(Startup::kResourceTablePointer);
  // A table record takes 6 bytes, a 16-bit name length and then a 32-bit pointer to the name.
  // Record 1 therefore has its length at table + 6 and its pointer at table + 8.
  EXPECT_EQ(ctx.read16(table + 6), 3u);
  EXPECT_EQ(guest_text(ctx.read32(table + 8)), "hut");
  // The last byte of the sine table shows that the file was copied to its full length.
  EXPECT_EQ(ctx.read8(Startup::kSineTable + kSineTableBytes - 1), 0x11u);
  EXPECT_EQ(ctx.read8(Startup::kArcTanTable), 0x22u);
  EXPECT_EQ(ctx.read32(Startup::kTextureLoadCallbackSlot), 0x004041d0u);
  EXPECT_EQ(ctx.read32(Startup::kTextureMemoryBase), 0x02000000u);
  EXPECT_EQ(ctx.read32(Startup::kEngineBitsPerPixel), 16u);
  // The start ends with the default control word and the frame's derived from it.
  EXPECT_EQ(ctx.fpu_control, 0x037Fu);
  EXPECT_EQ(ctx.read16(Render::kDefaultControlWord), 0x037Fu);
  EXPECT_EQ(ctx.read16(Render::kFrameControlWord), 0x0C7Fu);
  EXPECT_EQ(ctx.read_i32(Render::kDepthLimit), 0x7FFFFFFF);
  // A float has 24 significant bits and cannot hold 0x7FFFFFFF, so the limit rounds up to 2^31.
  EXPECT_EQ(ctx.read_f32(Render::kDepthLimitF), 2147483648.0f);
}

ENGINE_TEST_F(EngineStartup, EachFailingStepGivesItsCode) {
  struct Case {
    const char* file;
    uint32_t code;
    const char* report;
  } cases[] = {{"SINE.TAB", kInitNoAngleTables, "sine:SINE.TAB)"},
               {"OBJECTS.DAT", kInitNoResources, "objects:OBJECTS.DAT)"},
               {"RESOURCE.LST", kInitNoResources, "list:RESOURCE.LST)"},
               {"TEXTURE.DIR", kInitNoTextures, ""}};
  for (const Case& c : cases) {
    // The angle tables are read only while this flag is 0. Without clearing it, a case that
    // follows a successful read would not notice a missing SINE.TAB.
    plant16(Startup::kAngleTablesLoaded, 0);
    const std::string kept = read_file(c.file);
    remove_file(c.file);
    reports.clear();
    EXPECT_EQ(init(), c.code) << c.file;
    ASSERT_EQ(reports.size(), 1u) << c.file;
    // An empty text means that the step's report is only counted, not compared.
    if (*c.report) {
      EXPECT_EQ(reports[0], c.report);
    }
    // Shutting down and putting the file back leaves the next case with exactly one file missing.
    call(EngineShutdown);
    write_file(c.file, kept);
  }
}

ENGINE_TEST_F(EngineStartup, TheQuietWordGoesWithEveryReport) {
  remove_file("OBJECTS.DAT");
  call(SetEngineFlag);
  EXPECT_EQ(init(), kInitNoResources);
  call(ClearEngineFlag);
  EXPECT_EQ(init(), kInitNoResources);
  // One word is recorded per report: 1 for the failure with the flag set, 0 for the one after it
  // was cleared.
  EXPECT_EQ(quiet_words, (std::vector<int32_t>{1, 0}));
}

ENGINE_TEST_F(EngineStartup, AnAngleFileLargerThanItsTableIsRefused) {
  write_file("SINE.TAB", std::string(kSineTableBytes + 1, '\x44'));
  plant32(Startup::kSineTable + kSineTableBytes, 0x5A5A5A5A);  // what lies behind the table
  EXPECT_EQ(init(), kInitNoAngleTables);
  // The file is one byte too long, and none of it may reach the table: the first byte is still 0,
  // not 0x44.
  EXPECT_EQ(ctx.read8(Startup::kSineTable), 0u);
  EXPECT_EQ(ctx.read32(Startup::kSineTable + kSineTableBytes), 0x5A5A5A5Au);
}

ENGINE_TEST_F(EngineStartup, AnAngleFileShorterThanItsTableFillsOnlyItsStart) {
  write_file("AT.TAB", "\x44\x44\x44");
  plant_dwords(Startup::kArcTanTable, {0x5A5A5A5A, 0x5A5A5A5A});  // what the table held
  // A freed block of the work block's size, with stale bytes in it.
  const uint32_t stale = guest_try_alloc(ctx, kArctangentTableBytes + 1);
  // The engine's read buffer is one byte larger than the table. Freeing a dirty block of just that
  // size lets the allocator hand it out again, so stale 0x77 bytes would show up in the table if
  // they were copied along with the file.
  guest_fill(ctx, stale, 0x77, kArctangentTableBytes + 1);
  guest_free(ctx, stale);
  ASSERT_EQ(init(), kInitStarted);
  // The three file bytes replace the low three bytes of the little-endian word 0x5A5A5A5A; its top
  // byte, the table's fourth, keeps 0x5A.
  EXPECT_EQ(ctx.read32(Startup::kArcTanTable), 0x5A444444u);
  EXPECT_EQ(ctx.read32(Startup::kArcTanTable + 4), 0x5A5A5A5Au);
  for (uint32_t i = 8; i < kArctangentTableBytes; ++i) ASSERT_EQ(ctx.read8(Startup::kArcTanTable + i), 0u) << i;
}

ENGINE_TEST_F(EngineStartup, TheAngleTablesAreReadOnceInTheProcess) {
  ASSERT_EQ(init(), kInitStarted);
  call(EngineShutdown);
  remove_file("SINE.TAB");
  remove_file("AT.TAB");
  // The loaded flag outlives the shutdown, so the second start succeeds with both files gone and
  // the table still holds the first read's bytes.
  EXPECT_EQ(init(), kInitStarted);
  EXPECT_EQ(ctx.read8(Startup::kSineTable), 0x11u);
}

ENGINE_TEST_F(EngineStartup, ResourceListLimits) {
  struct Case {
    // 2,499 records are the most a list may have. The 2,500th handle entry, index 2499, thus stays
    // free in every accepted list.
    int records;
    uint32_t code;
  } cases[] = {{0, kInitStarted}, {2499, kInitStarted}, {2500, kInitNoResources}};
  for (const Case& c : cases) {
    std::string list;
    // The remainder keeps each offset inside the 1,000-byte object file, so only the number of
    // records can cause a refusal.
    for (int i = 0; i < c.records; ++i) list += resource_record("r" + std::to_string(i), static_cast<uint32_t>(i % 1000));
    write_file("RESOURCE.LST", list);
    // The marker tells the two outcomes apart: an accepted list clears the entry to 0, a refused
    // one leaves 0xDEAD there.
    plant32(Startup::kObjectHandleTable + 4u * 2499, 0xDEADu);
    EXPECT_EQ(init(), c.code) << c.records;
    EXPECT_EQ(count(), c.code == kInitStarted ? c.records : 0) << c.records;
    if (c.code == kInitStarted) {
      EXPECT_EQ(handle(2499), 0u);
      if (c.records > 0) {
        // With 2,499 records the last index is 2498, whose handle is the data's address + 498.
        EXPECT_EQ(handle(c.records - 1), ctx.read32(Startup::kObjectDataBuffer) + (c.records - 1) % 1000);
      }
    } else {
      EXPECT_EQ(handle(2499), 0xDEADu);  // refused before any record was loaded
      EXPECT_EQ(reports.back(), "too many");
    }
    call(EngineShutdown);
  }
  plant_cstr(0x08100000u, "r0");
  // The refused list left a count of 0, so the lookup finds nothing.
  EXPECT_EQ(call(FindNamedResource, 0x08100000u), -1);

  // The count is judged after the whole first pass: a bad record past the
  // 2,500th is reported as itself.
  std::string list;
  for (int i = 0; i < 2500; ++i) list += resource_record("r", 0);
  write_file("RESOURCE.LST", list + resource_record(std::string(65535, 'n'), 0));
  EXPECT_EQ(init(), kInitNoResources);
  EXPECT_EQ(reports.back(), "long name:RESOURCE.LST too long)");
}

ENGINE_TEST_F(EngineStartup, NameLengths) {
  // Both ends of the accepted range: an empty name still gets a record and a readable empty text,
  // and 65,534 characters are the longest name taken. One more is refused below.
  write_file("RESOURCE.LST", resource_record("", 5) + resource_record(std::string(65534, 'n'), 6));
  ASSERT_EQ(init(), kInitStarted);
  const uint32_t table = ctx.read32(Startup::kResourceTablePointer);
  EXPECT_EQ(ctx.read16(table), 0u);
  EXPECT_EQ(guest_text(ctx.read32(table + 2)), "");
  EXPECT_EQ(ctx.read16(table + 6), 65534u);
  EXPECT_EQ(guest_text(ctx.read32(table + 8)).size(), 65534u);
  call(EngineShutdown);

  write_file("RESOURCE.LST", resource_record(std::string(65535, 'n'), 6));
  EXPECT_EQ(init(), kInitNoResources);
  EXPECT_EQ(reports.back(), "long name:RESOURCE.LST too long)");
}

ENGINE_TEST_F(EngineStartup, CorruptListsAreRefused) {
  const std::string good = resource_record("a", 1);
  // Texts beginning with "count" come from the first pass over the list, the plain "offset:" from
  // the second. Offset 1000 is the first one past the object data; 0xFFFFFFFF would pass a signed
  // comparison as -1 and must be refused as well.
  const std::pair<std::string, std::string> cases[] = {
      {good + le32(10), "count name:RESOURCE.LST)"},                   // the file ends before the name
      {good + le32(1) + "b", "count tail:RESOURCE.LST)"},              // ... before the offset
      {good + resource_record("far", 1000), "offset:RESOURCE.LST)"},   // outside the 1,000-byte file
      {good + resource_record("far", 0xFFFFFFFFu), "offset:RESOURCE.LST)"}};
  for (const auto& [list, report] : cases) {
    write_file("RESOURCE.LST", list);
    reports.clear();
    EXPECT_EQ(init(), kInitNoResources) << report;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), report);
    // Only the good record ahead of the bad one may have been counted.
    EXPECT_LE(count(), 1);
    call(EngineShutdown);
  }
}

ENGINE_TEST_F(EngineStartup, AFailedReadInEitherPassIsReported) {
  ASSERT_EQ(init(), kInitStarted);  // the angle tables are read once, here
  call(EngineShutdown);
  write_file("RESOURCE.LST", resource_record("a", 1) + resource_record("b", 2));
  // The real routine is taken from the slot before the slot is overwritten; read afterwards, it
  // would be the wrapper's own address and the wrapper would call itself.
  const uint32_t real = ctx.read32(Startup::kLibFileReadSlot);
  int reads = 0, fail_at = 0;
  install_function(0x0E000100u, [&](recomp::GuestContext& c) {
    recomp::detail::Shape<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>::serve(
        c, [&](recomp::GuestContext& g, uint32_t file, uint32_t buffer, uint32_t bytes) {
          // The chosen call returns 0 without touching the buffer, and the others go through to
          // the real read.
          if (++reads == fail_at) return 0u;
          return call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(g, real, file, buffer, bytes);
        });
  });
  plant32(Startup::kLibFileReadSlot, 0x0E000100u);
  // First pass: length, name, tail per record, then the length read at the end
  // (4 + 3 reads); second pass: length, name, ignored byte, offset.
  const std::pair<int, std::string> cases[] = {{1, "count length:"}, {2, "count name:"}, {3, "count tail:"},
                                               {8, "length:"},       {9, "name:"},       {10, "ignored:"},
                                               {11, "offset:"}};
  for (const auto& [at, message] : cases) {
    // Counting starts afresh for each start. Two records make 2 * 3 + 1 = 7 reads in the first
    // pass, so read 8 is the first length of the second.
    reads = 0;
    fail_at = at;
    EXPECT_EQ(init(), kInitNoResources) << at;
    EXPECT_EQ(reports.back(), message + "RESOURCE.LST)");
    call(EngineShutdown);
  }
}

ENGINE_TEST_F(EngineStartup, ARestartWithoutShutdownTakesALargerObjectFileIntoANewBlock) {
  write_file("RESOURCE.LST", resource_record("hut", 0));
  ASSERT_EQ(init(), kInitStarted);
  const uint32_t first = ctx.read32(Startup::kObjectDataBuffer);
  write_file("OBJECTS.DAT", std::string(900, '\x55'));
  ASSERT_EQ(init(), kInitStarted);
  // 900 bytes fit the 1,000-byte block, which is reused; the 5,000 bytes below do not, and the
  // handles must then point into the new block.
  EXPECT_EQ(ctx.read32(Startup::kObjectDataBuffer), first);  // fits: the same block
  EXPECT_EQ(ctx.read8(first + 899), 0x55u);
  write_file("OBJECTS.DAT", std::string(5000, '\x66'));
  write_file("RESOURCE.LST", resource_record("big", 4999));
  ASSERT_EQ(init(), kInitStarted);
  const uint32_t second = ctx.read32(Startup::kObjectDataBuffer);
  EXPECT_NE(second, first);
  EXPECT_EQ(handle(0), second + 4999);
  EXPECT_EQ(ctx.read8(second + 4999), 0x66u);
}

ENGINE_TEST_F(EngineStartup, ShutdownFreesEverythingOnce) {
  ASSERT_EQ(init(), kInitStarted);
  const size_t live = host().heap.live_blocks.size();
  EXPECT_EQ(call(EngineShutdown), 0u);
  EXPECT_EQ(host().heap.live_blocks.size(), live - 6);  // three names, the table, the slot table, the data
  // With these pointers zeroed, the second shutdown finds nothing more to free, and the number of
  // live blocks stays the same.
  for (uint32_t pointer : {Startup::kResourceTablePointer, Startup::kTextureSlotTablePointer, Startup::kObjectDataBuffer})
    EXPECT_EQ(ctx.read32(pointer), 0u);
  EXPECT_EQ(count(), 3);  // kept
  EXPECT_EQ(call(EngineShutdown), 0u);
  EXPECT_EQ(host().heap.live_blocks.size(), live - 6);
}

// Every start that fails part-way leaves no file open, and after the
// shutdown no block of its own; so does a restart that replaces the object
// data's block. The allocator refuses the block of the sine table's read
// when `refuse` says so.
ENGINE_TEST_F(EngineStartup, FailedStartsLeaveNoFileOpenAndNoBlockBehind) {
  int opened = 0, closed = 0;
  uint32_t refuse = 0;
  const uint32_t open = ctx.read32(Startup::kLibFileOpenSlot), close = ctx.read32(Startup::kLibFileCloseSlot),
                 alloc = ctx.read32(Startup::kLibAllocSlot);
  install_function(0x0E000200u, [&](recomp::GuestContext& c) {
    recomp::detail::Shape<Cdecl, int32_t(uint32_t)>::serve(c, [&](recomp::GuestContext& g, uint32_t path) {
      const int32_t file = call_guest<Cdecl, int32_t(uint32_t)>(g, open, path);
      // A failed open returns a negative number and leaves nothing to close, so only successful
      // ones are counted against the closes.
      if (file >= 0) ++opened;
      return file;
    });
  });
  install_function(0x0E000300u, [&](recomp::GuestContext& c) {
    recomp::detail::Shape<Cdecl, void(uint32_t)>::serve(c, [&](recomp::GuestContext& g, uint32_t file) {
      ++closed;
      call_guest<Cdecl, void(uint32_t)>(g, close, file);
    });
  });
  install_function(0x0E000400u, [&](recomp::GuestContext& c) {
    recomp::detail::Shape<Cdecl, uint32_t(uint32_t)>::serve(c, [&](recomp::GuestContext& g, uint32_t bytes) {
      return bytes == refuse ? 0u : call_guest<Cdecl, uint32_t(uint32_t)>(g, alloc, bytes);
    });
  });
  plant32(Startup::kLibFileOpenSlot, 0x0E000200u);
  plant32(Startup::kLibFileCloseSlot, 0x0E000300u);
  plant32(Startup::kLibAllocSlot, 0x0E000400u);
  const size_t live = host().heap.live_blocks.size();
  // The open and close counts run on through the whole test, so they must balance after every
  // step. `kept` is the number of blocks expected to remain beyond those live before the first
  // start.
  auto settled = [&](const char* what, size_t kept = 0) {
    EXPECT_EQ(opened, closed) << what;
    call(EngineShutdown);
    EXPECT_EQ(host().heap.live_blocks.size(), live + kept) << what;
  };
  for (const char* file : {"SINE.TAB", "OBJECTS.DAT", "RESOURCE.LST", "TEXTURE.DIR"}) {
    plant16(Startup::kAngleTablesLoaded, 0);
    const std::string kept = read_file(file);
    remove_file(file);
    EXPECT_NE(init(), kInitStarted) << file;
    settled(file);
    write_file(file, kept);
  }
  // no block for the sine file's read: refused, the table as it was
  plant16(Startup::kAngleTablesLoaded, 0);
  recomp::guest_fill(ctx, Startup::kSineTable, 0x5A, kSineTableBytes);
  // This is the size of the read buffer, the table's bytes and one more, so that one allocation
  // fails and the rest succeed.
  refuse = kSineTableBytes + 1;
  EXPECT_EQ(init(), kInitNoAngleTables);
  EXPECT_EQ(ctx.read8(Startup::kSineTable), 0x5Au);
  EXPECT_EQ(ctx.read8(Startup::kSineTable + kSineTableBytes - 1), 0x5Au);
  settled("no block for the sine table");
  refuse = 0;
  // more texture slots than the table has records
  plant16(Startup::kAngleTablesLoaded, 0);
  const uint32_t slots = ctx.read32(kParams + kParamsTextureSlotCount);
  plant32(kParams + kParamsTextureSlotCount, kTextureRecordCount + 1);
  EXPECT_EQ(init(), kInitNoTextures);
  settled("too many texture slots");
  plant32(kParams + kParamsTextureSlotCount, slots);
  // a restart whose object file no longer fits its block: the old block
  // goes (the first start's three name copies, which the restart's records
  // are written over, stay behind)
  ASSERT_EQ(init(), kInitStarted);
  write_file("OBJECTS.DAT", std::string(5000, '\x66'));
  ASSERT_EQ(init(), kInitStarted);
  settled("a restart with a larger object file", 3);
}

ENGINE_TEST_F(EngineStartup, ObjectHandlesAreSetOnlyInsideTheTable) {
  const uint32_t table = Startup::kObjectHandleTable, past = table + 4u * kHandleCount;
  plant32(table - 4, 0x5A5A5A5Au);
  plant32(past, 0x5A5A5A5Au);
  // Unchecked, -1 would write to the word before the table and kHandleCount to the word behind it.
  // 0x7FFFFFFF times 4 wraps in 32 bits to -4 and would also hit the word before.
  for (int32_t handle : {-1, kHandleCount, kHandleCount + 1, 0x7FFFFFFF}) call(SetObjectHandle, 0x1234u, handle);
  EXPECT_EQ(ctx.read32(table - 4), 0x5A5A5A5Au);
  EXPECT_EQ(ctx.read32(past), 0x5A5A5A5Au);
  call(SetObjectHandle, 0x1234u, 0);
  call(SetObjectHandle, 0x5678u, kHandleCount - 1);
  EXPECT_EQ(handle(0), 0x1234u);
  EXPECT_EQ(handle(kHandleCount - 1), 0x5678u);
}

ENGINE_TEST_F(EngineStartup, OnlyKosveltStartsGlideFirst) {
  if constexpr (Library::kGlide) {
    // The value is not zero as a whole, but its low 16 bits are, so it counts as a failure.
    fake(Startup::kGlideStart).returns(0x10000);  // only the low 16 bits count
    EXPECT_EQ(init(), kInitNoGlide);
    // Glide comes before the other steps: when it fails, no angle table has been read and no
    // object data loaded.
    EXPECT_EQ(ctx.read16(Startup::kAngleTablesLoaded), 0u);
    EXPECT_EQ(ctx.read32(Startup::kObjectDataBuffer), 0u);
  } else {
    // Without Glide a start can still fail, here for want of the texture directory, but with a
    // different code.
    remove_file("TEXTURE.DIR");
    EXPECT_NE(init(), kInitNoGlide);
  }
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
