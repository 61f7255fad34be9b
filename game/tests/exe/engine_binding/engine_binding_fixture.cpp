/*
 * Sets up the guest memory in which the binding code runs: recording fakes at the planted entry
 * addresses, loader fakes that hand those addresses out, and resolved system and C runtime
 * functions in the import slots. A call to an entry goes through its fake, which adds a name to
 * the log and the current fault guard to the guards before it answers. The constructor leaves the
 * engine slots and ordinal texts alone, so a test picks its start: bind_slots for an engine
 * already bound, plant_ordinal_texts for running the binding itself. The destructor removes the
 * temporary game folder.
 */
#include "engine_binding/engine_binding_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "crt/crt.h"
#include "exe/display/bitmaps.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/process.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/text_banks.h"
#include "loader/imports.h"
#include "test_memory.h"

namespace game::exe::test {

using recomp::GuestContext;
using recomp::Stdcall;

namespace {
// These lie above the planted entries, the last of which is at 0x0D000000 + 16 * 86 = 0x0D000560,
// so no loader fake shares an address with an engine entry.
constexpr uint32_t kLoadLibraryFake = 0x0E000000u;
constexpr uint32_t kGetProcAddressFake = 0x0E000010u;
constexpr uint32_t kFreeLibraryFake = 0x0E000020u;

// The position is the ordinal less one: FindTexture, at index 65, is ordinal 66. Moving a name
// changes what the log says for every ordinal after it.
constexpr const char* kEntryNames[kEngineEntryCount] = {
    "EngineInit", "FindNamedResource", "SetRenderTarget", "EngineShutdown", "BeginFrame", "EndFrame",
    "SetModeTableEntry", "ResetObjectLists", "DrawObjectTree", "DrawSortedObjects", "DrawObjectList",
    "SetCameraMatrix", "BuildInverseRotation", "BuildRotation", "RotateVector", "ProjectPoint", "WalkModel",
    "GetResourceValueA", "SetModelParams", "DrawModelA", "DrawModelB", "DrawModel", "ScaleModelList",
    "DotProduct64", "BuildLookMatrix", "BuildMatrixFromVectors", "AngleOfVector", "SinLookup", "CosLookup",
    "SinScaled", "CosScaled", "IntSqrt", "NoOperation1", "NoOperation2", "NoOperation3", "NoOperation4",
    "NoOperation5", "NoOperation6", "NoOperation7", "GetStatistics", "SetEngineFlag", "ClearEngineFlag",
    "SetWorldBounds", "SetDepthLimit", "DrawObjectTreeRange", "FlushPolygons", "FlushPolygonList", "IntSqrt64",
    "NoOperation8", "SetModelSphere", "GetSpanPoolUse", "PointVisible", "VisnSetup", "VisnDecodeFrame",
    "ObjectListCount", "ObjectListInsert", "ObjectListReplace", "ObjectListRemove", "GetObjectPart64",
    "SetObjectHighBit", "ClearObjectHighBit", "SetFogColour", "DrawPolygonA", "DrawPolygonB", "DrawPolygonC",
    "FindTexture", "GlideOpenScreen", "GlideEndFrameExport", "GlideSwap", "GlideFogOn", "GlideFogOff",
    "GlideSetFogRange", "GlideDepthOn", "GlideDepthOff", "GlideBegin2D", "GlideEnd2D", "GlideLockBackBuffer",
    "GlideUnlockBackBuffer", "GlideLockDepthBuffer", "GlideUnlockDepthBuffer", "GlideDeactivate", "GlideActivate",
    "SelectTexture", "ConvertColour", "GetResourceValueB", "GlideShutdown"};
}  // namespace

// Takes ordinals from 1 to kEngineEntryCount; 0 would index before the array.
const char* EngineBindingTest::entry_name(int ordinal) { return kEntryNames[ordinal - 1]; }

EngineBindingTest::EngineBindingTest() {
  // mkdtemp writes the folder's final name over the six X's, so it needs a writable string, not a
  // literal.
  std::string pattern = (std::filesystem::temp_directory_path() / "engine-binding-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("couldn't make a temporary folder");
  folder_ = pattern;
  host().game_folder = folder_.string();
  // Read before a test runs guest code: current_guard tells "no guard" by comparing with this
  // value.
  outer_chain_ = ctx.read32(ctx.fs_base);

  for (int n = 1; n <= kEngineEntryCount; ++n) {
    recomp::testkit::Fake& f = fake(planted_entry(n));
    // The ordinal is captured by value because the action runs long after the loop has ended.
    f.does([this, n](GuestContext& c) {
      log.push_back(kEntryNames[n - 1]);
      guards.push_back(current_guard(c));
    });
    entries_[n] = &f;
  }
  // Lets a start succeed by default; a test of a failed start gives entry 1 another result.
  entry(1).returns(kEngineStarted);

  install_function(kLoadLibraryFake, [this](GuestContext& c) {
    recomp::detail::Shape<Stdcall, uint32_t(uint32_t)>::serve(c, [](GuestContext& g, uint32_t name) {
      // Compares texts, not addresses, so a copy of the name elsewhere in guest memory also gets
      // the handle.
      return recomp::read_guest_bytes_until_nul(g, name, 260) ==
                     recomp::read_guest_bytes_until_nul(g, kLibraryName, 260)
                 ? kPlantedLibrary
                 : 0u;
    });
  });
  install_function(kGetProcAddressFake, [this](GuestContext& c) {
    recomp::detail::Shape<Stdcall, uint32_t(uint32_t, uint32_t)>::serve(c, [this](GuestContext&, uint32_t module,
                                                                                   uint32_t ordinal) {
      if (module != kPlantedLibrary || ordinal < 1 || ordinal > 86) return 0u;
      // Looked up at each call, so a test can fill missing_ordinals after construction.
      for (int m : missing_ordinals)
        if (static_cast<uint32_t>(m) == ordinal) return 0u;
      return planted_entry(static_cast<int>(ordinal));
    });
  });
  install_function(kFreeLibraryFake, [this](GuestContext& c) {
    recomp::detail::Shape<Stdcall, uint32_t(uint32_t)>::serve(c, [this](GuestContext&, uint32_t) {
      ++free_library_calls;
      // Goes into the log only, so from here on the guards no longer line up with the log by
      // index.
      log.push_back("FreeLibrary");
      return 1u;
    });
  });
  plant32(kLoadLibraryASlot, kLoadLibraryFake);
  plant32(kGetProcAddressSlot, kGetProcAddressFake);
  plant32(kFreeLibrarySlot, kFreeLibraryFake);
  plant_cstr(kLibraryName, "Kovra.dll");
  plant_cstr(kOtherName, "Nothing.dll");

  // Puts a resolved kernel32 function behind an import slot, so guest file calls work on the
  // temporary folder.
  auto kernel32 = [this](uint32_t slot, const char* name) {
    plant32(slot, plant_import(std::string("kernel32.dll!") + name, recomp::kernel32_resolve(name)));
  };
  kernel32(kOpenFileSlot, "OpenFile");
  kernel32(kGetFileInformationByHandleSlot, "GetFileInformationByHandle");
  kernel32(kSetFilePointerSlot, "SetFilePointer");
  kernel32(kReadFileSlot, "ReadFile");
  kernel32(kCloseHandleSlot, "CloseHandle");
  plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
  const auto crt = recomp::crt_install_for_tests(ctx, kTestCrtBase);
  plant32(kMallocSlot, crt.at("malloc"));
  plant32(kFreeSlot, crt.at("free"));
  plant32(kFtolSlot, crt.at("_ftol"));
  plant32(kAtoiSlot, crt.at("atoi"));
  plant32(kSprintfSlot, crt.at("sprintf"));
}

EngineBindingTest::~EngineBindingTest() {
  // With an error code, a failed removal is ignored instead of thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

EngineBindingTest::Guard EngineBindingTest::current_guard(GuestContext& c) const {
  // fs:[0] names the innermost record; its scope table is at offset 8 and its try level at 12.
  // Outer guards are not reported.
  const uint32_t record = c.read32(c.fs_base);
  if (record == outer_chain_) return {};
  return {c.read32(record + 8), c.read32(record + 12)};
}

void EngineBindingTest::plant_ordinal_texts() {
  for (int n = 1; n <= kEngineEntryCount; ++n) plant_cstr(engine_ordinal_text(n), std::to_string(n));
}

void EngineBindingTest::bind_slots() {
  for (int n = 1; n <= kEngineEntryCount; ++n) plant32(engine_slot(n), planted_entry(n));
}

void EngineBindingTest::write_file(const std::string& name, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before guest
  // code opens the file.
  std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << bytes;
}

int EngineBindingTest::blocks_in_use() {
  int n = 0;
  // The comparison adds 1 for a nonzero word, whatever its value.
  for (int32_t i = 0; i < kMemoryBlockCount; ++i) n += ctx.read32(memory_block_entry(i) + kBlockInUse) != 0;
  return n;
}

}  // namespace game::exe::test
