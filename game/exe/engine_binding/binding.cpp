// Loading and binding the engine library, and starting and stopping the engine.
#include "exe/common/guest_format.h"
#include "exe/common/shared_texts.h"
#include "exe/common/guest_text.h"
#include "exe/display/display.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/engine_binding/fault_guard.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/system_probe.h"

namespace game::exe {

namespace {

using LoadLibraryFn = uint32_t(uint32_t name);
using GetProcAddressFn = uint32_t(uint32_t module, uint32_t name);
using FreeLibraryFn = uint32_t(uint32_t module);
using AtoiFn = int32_t(uint32_t text);

constexpr uint32_t kUnbindScopeTable = 0x4b1020u;
constexpr uint32_t kStartScopeTable = 0x4b1030u;
constexpr uint32_t kRestartScopeTable = 0x4b1040u;
constexpr uint32_t kBindFailedText = 0x4bfb94u;
constexpr uint32_t kBlockFailedText = 0x4bf090u;
constexpr uint32_t kReleaseFailedText = 0x4bfbe8u;
constexpr uint32_t kInitFailedText = 0x4bfc28u;

void free_library(GuestContext& ctx, uint32_t module) {
  call_guest<Stdcall, FreeLibraryFn>(ctx, ctx.read32(kFreeLibrarySlot), module);
}

// The texture memory handed to the engine: the first slot boundary above the block's address.
uint32_t texture_memory_start(GuestContext& ctx) {
  // Clearing the low 17 bits rounds down to a slot boundary, and adding a slot then moves above
  // the block's address: 0x01234567 gives 0x01220000, then 0x01240000. An address already on a
  // boundary also moves up a whole slot. The mask works only while kTextureSlotBytes is a power of
  // two.
  return (ctx.read32(kTextureMemoryAddress) & ~(kTextureSlotBytes - 1)) + kTextureSlotBytes;
}

void store_pixel_format(GuestContext& ctx) {
  // The result is used as a code, not a truth value: 2 selects 15 bits and the 0x555 setup,
  // anything else 16 bits and 0x565.
  const bool rgb555 = IsRgb565(ctx) == 2;
  ctx.write32(kEngineParams + kParamsBitsPerPixel, rgb555 ? 15 : 16);
  call_engine<void(uint32_t)>(ctx, kVisnSetupSlot, rgb555 ? 0x555u : 0x565u);
}

// EngineInit inside the fault guard; false (after the report) when it failed.
bool init_engine(GuestContext& ctx, uint32_t scope_table, int line) {
  FaultGuard guard(ctx, scope_table);
  guard.enter();
  // Success is the exact code 100000; any other result, even a non-zero one, is logged and
  // reported as false.
  const bool started = call_engine<uint32_t(uint32_t)>(ctx, kEngineInitSlot, kEngineParams) == kEngineStarted;
  if (!started) debug_log(ctx, kInitFailedText, line, kEngineSourceText);
  guard.leave();
  return started;
}

bool texts_equal(GuestContext& ctx, uint32_t a, uint32_t b, uint32_t limit) {
  return read_guest_bytes_until_nul(ctx, a, limit) == read_guest_bytes_until_nul(ctx, b, limit);
}

}  // namespace

// ---- binding ----

GUEST_BODY(BindEngineLibrary)(GuestContext& ctx, uint32_t library) {
  // The reset comes before the load, so even a binding that fails leaves the camera unlocked and
  // the engine counted as not started.
  ctx.write32(kCameraLockFlag, 0);
  ctx.write32(kViewRectangle + 0, 0);
  ctx.write32(kViewRectangle + 4, 0);
  ctx.write32(kViewRectangle + 8, 640);
  ctx.write32(kViewRectangle + 12, 480);
  ctx.write32(kEngineStartedFlag, 0);
  ctx.write32(kViewFactor, 0);

  ctx.write32(kEngineLibraryHandle, call_guest<Stdcall, LoadLibraryFn>(ctx, ctx.read32(kLoadLibraryASlot), library));
  if (ctx.read32(kEngineLibraryHandle) == 0) {
    debug_log(ctx, kBindFailedText, 340, kEngineSourceText);
    return 0;
  }
  for (int ordinal = 1; ordinal <= kEngineEntryCount; ++ordinal) {
    const uint32_t text = engine_ordinal_text(ordinal);
    // The exports are looked up by ordinal: GetProcAddress takes a value whose high word is zero
    // as an ordinal instead of the address of a name, so the decimal text has to be converted
    // first.
    const auto number = static_cast<uint32_t>(call_guest<Cdecl, AtoiFn>(ctx, ctx.read32(kAtoiSlot), text));
    const uint32_t entry =
        call_guest<Stdcall, GetProcAddressFn>(ctx, ctx.read32(kGetProcAddressSlot), ctx.read32(kEngineLibraryHandle), number);
    ctx.write32(engine_slot(ordinal), entry);
    // One missing entry fails the whole binding, since call_engine calls through the slots without
    // testing them for zero.
    if (entry == 0) {
      if (ctx.read32(kEngineLibraryHandle) != 0) free_library(ctx, ctx.read32(kEngineLibraryHandle));
      debug_log(ctx, texts::kLogFormat, text - 28, 369 + ordinal, kEngineSourceText);
      return 0;
    }
  }
  // The first argument is the address of the word that holds the block's index, not the index
  // itself; UnbindEngineLibrary reads the same words to know what to free.
  if (AllocMemBlock(ctx, kSpanPoolBlockIndex, kSpanPoolBytes, kSpanPoolName) == 0) {
    debug_log(ctx, kBlockFailedText, 463, kEngineSourceText);
    return 0;
  }
  if (AllocMemBlock(ctx, kTextureFileBlockIndex, kTextureFileBytes, kTextureFileName) == 0) {
    debug_log(ctx, kBlockFailedText, 473, kEngineSourceText);
    return 0;
  }
  if (AllocMemBlock(ctx, kTextureMemoryBlockIndex, kTextureMemoryBytes, kTextureMemoryName) == 0) {
    debug_log(ctx, kBlockFailedText, 483, kEngineSourceText);
    return 0;
  }
  const auto index = static_cast<int32_t>(ctx.read32(kTextureMemoryBlockIndex));
  ctx.write32(kTextureMemoryAddress, ctx.read32(memory_block_entry(index) + kBlockData));
  return 1;
}

// Carries on after a failed release: the block is only logged, the other steps still run, and the
// result is 1 either way.
GUEST_BODY(UnbindEngineLibrary)(GuestContext& ctx) {
  FaultGuard guard(ctx, kUnbindScopeTable);
  const struct {
    uint32_t index;
    int line;
  } blocks[] = {{kTextureMemoryBlockIndex, 518}, {kSpanPoolBlockIndex, 524}, {kTextureFileBlockIndex, 530}};
  for (const auto& block : blocks) {
    if (FreeMemBlock(ctx, static_cast<int32_t>(ctx.read32(block.index))) == 0)
      debug_log(ctx, kReleaseFailedText, block.line, kEngineSourceText);
  }
  // EngineShutdown is reached through an entry point of the library, so it has to be called before
  // the library is freed below.
  if (ctx.read32(kEngineStartedFlag) != 0) {
    guard.enter();
    call_engine<void()>(ctx, kEngineShutdownSlot);
    guard.leave();
  }
  if (ctx.read32(kEngineLibraryHandle) != 0) free_library(ctx, ctx.read32(kEngineLibraryHandle));
  return 1;
}

// ---- start and stop ----

GUEST_BODY(StartEngine)(GuestContext& ctx, uint32_t scenery, uint32_t mission_path) {
  // Only names of at most three characters fit their field, so only those
  // can match.
  if (ctx.read32(kEngineStartedFlag) != 0 &&
      read_guest_bytes_until_nul(ctx, scenery, kLastSceneryNameSize) ==
          read_guest_bytes_until_nul(ctx, kLastSceneryName, kLastSceneryNameSize - 1) &&
      texts_equal(ctx, mission_path, kLastMissionPath, kLastMissionPathSize)) {
    // The running engine already has this scenery and mission, so nothing is reloaded. Up to four
    // bytes of the new name are compared with at most three remembered ones: "abcd" therefore
    // differs from a remembered "abc" and leads to a full start.
    return 1;
  }
  // Has to come before the copies below, because StopEngine empties both remembered names.
  if (ctx.read32(kEngineStartedFlag) != 0) StopEngine(ctx);
  // A longer scenery name keeps only what its four bytes hold; the mission
  // path is a record text that fits its field.
  copy_guest_text(ctx, kLastSceneryName, scenery, kLastSceneryNameSize);
  // Both names are stored before the start is known to succeed. After a failed start the next call
  // still cannot return early, because that also needs kEngineStartedFlag, which is set only near
  // the end.
  copy_guest_text(ctx, kLastMissionPath, mission_path, kLastMissionPathSize);

  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kParamsDirectorySize);
  const uint32_t scenery_text = frame.alloc(kParamsDirectorySize);
  const uint32_t texture_dir = frame.alloc(kParamsDirectorySize);
  const uint32_t data_dir = frame.alloc(kParamsDirectorySize);
  const uint32_t angle_dir = frame.alloc(kParamsDirectorySize);
  // The scenery name comes from the mission file and path entry 10 from the
  // texts of the user's copy; printed whole they could run past the 260-byte
  // buffers into the frame, and past the engine's fields when copied there,
  // so each keeps only what fits.
  copy_guest_text(ctx, scenery_text, scenery, kParamsDirectorySize);
  sprintf_bounded_text(ctx, name, kParamsDirectorySize, kSceneryDirectoryFormat, scenery_text);
  format_bounded_text(ctx, texture_dir, kParamsDirectorySize, kTextureDirectoryFormat, {GetPathEntry(ctx, 10u), name});
  format_bounded_text(ctx, data_dir, kParamsDirectorySize, kDataFileDirectoryFormat, {GetPathEntry(ctx, 10u), name});
  format_bounded_text(ctx, angle_dir, kParamsDirectorySize, kAngleTableDirectoryFormat, {GetPathEntry(ctx, 10u), name});
  copy_guest_text(ctx, kEngineParams + kParamsAngleTableDirectory, angle_dir, kParamsDirectorySize);
  copy_guest_text(ctx, kEngineParams + kParamsTextureDirectory, texture_dir, kParamsDirectorySize);
  copy_guest_text(ctx, kEngineParams + kParamsDataFileDirectory, data_dir, kParamsDirectorySize);
  // The three directory fields lie end to end at 20, 280 and 540, each 260 bytes, and this address
  // follows directly at 800. A texture directory written past its field would replace the
  // callback.
  ctx.write32(kEngineParams + kParamsTextureLoadCallback, LoadTextureSlot.address);

  store_pixel_format(ctx);
  SetEngineFogColour(ctx, 80, 80, 80);
  // The block of 3407872 bytes holds 26 slots of 131072. Rounding the start address up uses as
  // much as one of them, which leaves room for 25, so this count, the block size and
  // texture_memory_start have to change together.
  ctx.write32(kEngineParams + kParamsTextureSlotCount, 25);
  ctx.write32(kEngineParams + kParamsTextureMemory, texture_memory_start(ctx));
  constexpr int32_t kWorld = 4194304;
  call_engine<void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(ctx, kSetWorldBoundsSlot, -kWorld, -kWorld,
                                                                          -kWorld, kWorld, kWorld, kWorld);
  call_engine<void(int32_t)>(ctx, kSetDepthLimitSlot, 0x7FFFFFFF);
  if (!init_engine(ctx, kStartScopeTable, 737)) return 0;

  CallNoOperation8(ctx);
  for (uint32_t texture : kStartTextureNames) SelectEngineTexture(ctx, texture);
  ctx.write32(kSpriteTextureIndex, call_engine<uint32_t(uint32_t)>(ctx, kFindTextureSlot, kStartTextureNames[0]));
  ctx.write32(kEngineStartedFlag, 1);
  // Cleared after the start textures are selected, so loads made for them do not stay in the
  // count.
  ctx.write32(kTextureLoadCount, 0);
  return 1;
}

// Leaves kEngineStartedFlag at 0 even on success, so a later StartEngine cannot return early and
// StopEngine does nothing for an engine started here; CallEngineShutdown ignores the flag. World
// bounds, depth limit, fog colour and slot count are not set here, and no start textures are
// selected.
GUEST_BODY(RestartEngine)(GuestContext& ctx, uint32_t data_directory, uint32_t texture_directory,
                          uint32_t angle_directory) {
  if (ctx.read32(kEngineStartedFlag) != 0) StopEngine(ctx);
  // The callers build the directories from a path entry, a text of the
  // user's copy: each is cut at its 260-byte field, as in StartEngine, so a
  // long one cannot run on into the next field.
  copy_guest_text(ctx, kEngineParams + kParamsAngleTableDirectory, angle_directory, kParamsDirectorySize);
  copy_guest_text(ctx, kEngineParams + kParamsTextureDirectory, texture_directory, kParamsDirectorySize);
  copy_guest_text(ctx, kEngineParams + kParamsDataFileDirectory, data_directory, kParamsDirectorySize);
  ctx.write32(kEngineParams + kParamsTextureLoadCallback, LoadTextureSlot.address);
  store_pixel_format(ctx);
  ctx.write32(kEngineParams + kParamsTextureMemory, texture_memory_start(ctx));
  if (!init_engine(ctx, kRestartScopeTable, 913)) return 0;

  CallNoOperation8(ctx);
  ctx.write32(kSpriteTextureIndex, call_engine<uint32_t(uint32_t)>(ctx, kFindTextureSlot, kStartTextureNames[0]));
  ctx.write32(kTextureLoadCount, 0);
  return 1;
}

GUEST_BODY(StopEngine)(GuestContext& ctx) {
  if (ctx.read32(kEngineStartedFlag) == 0) return 1;
  call_engine<void()>(ctx, kEngineShutdownSlot);
  ctx.write32(kEngineStartedFlag, 0);
  // The empty text always fits: the same bounded copy as StartEngine's.
  copy_guest_text(ctx, kLastSceneryName, kEmptyText, kLastSceneryNameSize);
  copy_guest_text(ctx, kLastMissionPath, kEmptyText, kLastMissionPathSize);
  return 1;
}

GUEST_BODY(CallEngineShutdown)(GuestContext& ctx) {
  call_engine<void()>(ctx, kEngineShutdownSlot);
  return 1;
}

// Each component is replaced separately: (-1, 80, -1) goes out as 240, 80, 720. Zero and above
// pass unchanged, with no upper limit.
GUEST_BODY(SetEngineFogColour)(GuestContext& ctx, int32_t red, int32_t green, int32_t blue) {
  if (red < 0) red = 240;
  if (green < 0) green = 480;
  if (blue < 0) blue = 720;
  call_engine<void(int32_t, int32_t, int32_t)>(ctx, kSetFogColourSlot, red, green, blue);
}

}  // namespace game::exe
