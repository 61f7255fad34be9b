// The executable's side of the 3D engine: the engine library's 86 bound entry
// points, the engine's start and stop, the frame drawing and the guarded
// call-through wrappers, and the texture-load callback. The camera and the
// projection helpers are in camera.h.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- globals ----

inline constexpr uint32_t kEngineLibraryHandle = 0x4fa0e0u;
inline constexpr uint32_t kSpanPoolBlockIndex = 0x4f9f64u;
inline constexpr uint32_t kTextureMemoryBlockIndex = 0x4f9f68u;
inline constexpr uint32_t kTextureFileBlockIndex = 0x4f9f6cu;
inline constexpr uint32_t kTextureMemoryAddress = 0x4fa408u;
inline constexpr uint32_t kViewRectangle = 0x4f9f50u;  // left, top, width, height
inline constexpr uint32_t kEngineStartedFlag = 0x4f9f78u;
inline constexpr uint32_t kViewFactor = 0x4fa500u;
inline constexpr uint32_t kSpriteTextureIndex = 0x4f9f70u;
inline constexpr uint32_t kTextureLoadCount = 0x4f9f74u;
inline constexpr uint32_t kLastSceneryName = 0x4f9f7cu;  // 4-byte text field
inline constexpr uint32_t kLastMissionPath = 0x4f9f80u;  // 264-byte text field
inline constexpr uint32_t kLastSceneryNameSize = 4;
inline constexpr uint32_t kLastMissionPathSize = 264;
inline constexpr uint32_t kSpriteRecord = 0x4f84f8u;     // 40 bytes, RenderPolygon's

// The 804-byte record handed to EngineInit.
inline constexpr uint32_t kEngineParams = 0x4fa0e4u;
inline constexpr uint32_t kParamsBitsPerPixel = 0;
inline constexpr uint32_t kParamsTextureSlotCount = 4;
inline constexpr uint32_t kParamsTextureMemory = 8;
inline constexpr uint32_t kParamsDataFileDirectory = 20;
inline constexpr uint32_t kParamsAngleTableDirectory = 280;
inline constexpr uint32_t kParamsTextureDirectory = 540;
inline constexpr uint32_t kParamsTextureLoadCallback = 800;
inline constexpr uint32_t kParamsDirectorySize = 260;

// The three blocks the binding allocates in the memory-block table.
inline constexpr uint32_t kSpanPoolBytes = 600000;
inline constexpr uint32_t kTextureFileBytes = 131072;
inline constexpr uint32_t kTextureMemoryBytes = 3407872;
inline constexpr uint32_t kTextureSlotBytes = 0x20000;  // 256 x 256 16-bit texels

// ---- the engine's entry points ----

inline constexpr int kEngineEntryCount = 86;
// The slot of ordinal n is kEngineEntrySlots[n - 1]; the slots are separate
// globals scattered through the data.
inline constexpr uint32_t kEngineEntrySlots[kEngineEntryCount] = {
    0x4fa4e8, 0x4fa488, 0x4f9f14, 0x4fa4c4, 0x4f9f30, 0x4f84f0, 0x4f852c, 0x4fa518, 0x4fa510, 0x4fa46c,  // 1-10
    0x4fa4c0, 0x4fa4b0, 0x4fa4e4, 0x4fa4a0, 0x4f84d4, 0x4f9f24, 0x4fa48c, 0x4fa49c, 0x4f8538, 0x4f84e8,  // 11-20
    0x4f9f10, 0x4f8530, 0x4fa4fc, 0x4f9f40, 0x4f9f08, 0x4fa4d4, 0x4fa4e0, 0x4f84d8, 0x4fa4dc, 0x4fa4f4,  // 21-30
    0x4f9f4c, 0x4fa4a4, 0x4fa4ac, 0x4fa480, 0x4fa088, 0x4f8524, 0x4f9f28, 0x4fa4d0, 0x4fa090, 0x4f9f18,  // 31-40
    0x4fa508, 0x4fa424, 0x4f8520, 0x4fa4c8, 0x4fa4bc, 0x4fa470, 0x4fa4b8, 0x4f84e0, 0x4fa50c, 0x4f9f48,  // 41-50
    0x4f8534, 0x4fa410, 0x4fa484, 0x4fa498, 0x4fa474, 0x4fa504, 0x4f9f44, 0x4f8528, 0x4fa40c, 0x4fa4cc,  // 51-60
    0x4fa4a8, 0x4fa414, 0x4f9f20, 0x4f84d0, 0x4f9f2c, 0x4fa4ec, 0x4fa514, 0x4fa4f8, 0x4f9f3c, 0x4f9f0c,  // 61-70
    0x4fa47c, 0x4fa478, 0x4f9f34, 0x4fa418, 0x4fa420, 0x4fa08c, 0x4fa4d8, 0x4f84e4, 0x4fa494, 0x4fa4b4,  // 71-80
    0x4f84dc, 0x4f9f1c, 0x4fa4f0, 0x4f84ec, 0x4f9f38, 0x4fa41c,                                          // 81-86
};
constexpr uint32_t engine_slot(int ordinal) { return kEngineEntrySlots[ordinal - 1]; }

// The slots this executable calls through, by entry name.
inline constexpr uint32_t kEngineInitSlot = engine_slot(1);
inline constexpr uint32_t kFindNamedResourceSlot = engine_slot(2);
inline constexpr uint32_t kSetRenderTargetSlot = engine_slot(3);
inline constexpr uint32_t kEngineShutdownSlot = engine_slot(4);
inline constexpr uint32_t kBeginFrameSlot = engine_slot(5);
inline constexpr uint32_t kEndFrameSlot = engine_slot(6);
inline constexpr uint32_t kResetObjectListsSlot = engine_slot(8);
inline constexpr uint32_t kDrawObjectTreeSlot = engine_slot(9);
inline constexpr uint32_t kDrawSortedObjectsSlot = engine_slot(10);
inline constexpr uint32_t kDrawObjectListSlot = engine_slot(11);
inline constexpr uint32_t kSetCameraMatrixSlot = engine_slot(12);
inline constexpr uint32_t kBuildInverseRotationSlot = engine_slot(13);
inline constexpr uint32_t kRotateVectorSlot = engine_slot(15);
inline constexpr uint32_t kProjectPointSlot = engine_slot(16);
inline constexpr uint32_t kDrawModelSlot = engine_slot(22);
inline constexpr uint32_t kScaleModelListSlot = engine_slot(23);
inline constexpr uint32_t kBuildLookMatrixSlot = engine_slot(25);
inline constexpr uint32_t kAngleOfVectorSlot = engine_slot(27);
inline constexpr uint32_t kSinLookupSlot = engine_slot(28);
inline constexpr uint32_t kCosLookupSlot = engine_slot(29);
inline constexpr uint32_t kGetStatisticsSlot = engine_slot(40);
inline constexpr uint32_t kSetWorldBoundsSlot = engine_slot(43);
inline constexpr uint32_t kSetDepthLimitSlot = engine_slot(44);
inline constexpr uint32_t kDrawObjectTreeRangeSlot = engine_slot(45);
inline constexpr uint32_t kFlushPolygonsSlot = engine_slot(46);
inline constexpr uint32_t kFlushPolygonListSlot = engine_slot(47);
inline constexpr uint32_t kNoOperation8Slot = engine_slot(49);
inline constexpr uint32_t kSetModelSphereSlot = engine_slot(50);
inline constexpr uint32_t kGetSpanPoolUseSlot = engine_slot(51);
inline constexpr uint32_t kVisnSetupSlot = engine_slot(53);
inline constexpr uint32_t kVisnDecodeFrameSlot = engine_slot(54);
inline constexpr uint32_t kSetFogColourSlot = engine_slot(62);
inline constexpr uint32_t kDrawPolygonASlot = engine_slot(63);
inline constexpr uint32_t kFindTextureSlot = engine_slot(66);
inline constexpr uint32_t kSelectTextureSlot = engine_slot(83);
// GetResourceValueB (handle) -> int32, which the scene tables ask.
inline constexpr uint32_t kGetResourceValueBSlot = engine_slot(85);

// Calls the entry point bound in `slot`: C convention, the caller removes the
// arguments.
template <class Sig, class... X>
auto call_engine(GuestContext& ctx, uint32_t slot, X... x) {
  return call_guest<Cdecl, Sig>(ctx, ctx.read32(slot), x...);
}

// The start-up code EngineInit gives when the engine started.
inline constexpr uint32_t kEngineStarted = 100000;

// ---- texts of the game's image ----

inline constexpr uint32_t kEngineSourceText = 0x4bfba0u;
// Entry n's ordinal text (decimal); its lookup-failure message lies 28 bytes before.
constexpr uint32_t engine_ordinal_text(int ordinal) {
  return ordinal == 1 ? 0x4bfb90u : 0x4bfb58u - 32u * static_cast<uint32_t>(ordinal - 2);
}
inline constexpr uint32_t kSpanPoolName = 0x4bf09cu;
inline constexpr uint32_t kTextureFileName = 0x4bf070u;
inline constexpr uint32_t kTextureMemoryName = 0x4bf050u;
inline constexpr uint32_t kSceneryDirectoryFormat = 0x4bfc68u;
inline constexpr uint32_t kTextureDirectoryFormat = 0x4bfc58u;
inline constexpr uint32_t kDataFileDirectoryFormat = 0x4bfc48u;
inline constexpr uint32_t kAngleTableDirectoryFormat = 0x4bfc3cu;
// The four textures start-up makes resident; the first is the effects' sprite.
inline constexpr uint32_t kStartTextureNames[4] = {0x4bfc10u, 0x4bfc08u, 0x4bfc00u, 0x4bfbf8u};
inline constexpr uint32_t kEmptyText = texts::kEmptyText;
inline constexpr uint32_t kTextureDataFileName = 0x4bfe6cu;  // appended to the texture directory
inline constexpr uint32_t kProjectionFactor = 0x4b1010u;     // double
inline constexpr uint32_t kSpriteCoordinateOffset = 0x4b1018u;  // double

// ---- import slots ----

// C runtime: _ftol (kFtolSlot, memory_helpers.h), atoi (kAtoiSlot, cd_music.h),
// sprintf (kSprintfSlot, format_imports.h), free (kFreeSlot, memory_blocks.h);
// user32 wsprintfA (kWsprintfASlot, format_imports.h); kernel32 LoadLibraryA,
// GetProcAddress, FreeLibrary (system_probe.h) and this:
inline constexpr uint32_t kGetFileInformationByHandleSlot = 0x5255f0u;

// ---- binding (the game's entry and shut-down call these) ----

// Loads the engine library named by `library`, binds its 86 entry points and
// allocates the span pool, texture-file buffer and texture memory; 1, or 0.
GUEST_ROUTINE(BindEngineLibrary, 0x401000, Cdecl, int32_t(uint32_t library));
// Frees the three blocks, shuts a started engine down and releases the library; 1.
GUEST_ROUTINE(UnbindEngineLibrary, 0x402bb0, Cdecl, int32_t());

// ---- start and stop ----

// Starts the engine for a scenery (a text of at most three characters is
// remembered) and mission path; 1, or 0 when EngineInit failed.
GUEST_ROUTINE(StartEngine, 0x402cb0, Cdecl, int32_t(uint32_t scenery, uint32_t mission_path));
// Starts the engine again from three directories; leaves it counted as not started.
GUEST_ROUTINE(RestartEngine, 0x4030e0, Cdecl,
              int32_t(uint32_t data_directory, uint32_t texture_directory, uint32_t angle_directory));
GUEST_ROUTINE(StopEngine, 0x403060, Cdecl, int32_t());
// EngineShutdown in any state; the started flag stays.
GUEST_ROUTINE(CallEngineShutdown, 0x4032b0, Cdecl, int32_t());
// Negative components become 240, 480, 720; then SetFogColour.
GUEST_ROUTINE(SetEngineFogColour, 0x404060, Cdecl, void(int32_t red, int32_t green, int32_t blue));

// ---- frame drawing and the guarded wrappers ----

// The call-through wrappers pass their arguments on unchanged and give back
// what the entry point left in EAX (a result only where the entry has one).

GUEST_ROUTINE(SetViewTarget, 0x403460, Cdecl,
              int32_t(uint32_t pixels, int32_t pitch, int32_t x, int32_t y, uint32_t width, int32_t height,
                      int32_t scale));
GUEST_ROUTINE(SetViewFactor, 0x4034e0, Cdecl, uint32_t(uint32_t value));
// The span pool's data address, or 0 when its block index or entry is bad.
GUEST_ROUTINE(GetSpanPoolBlock, 0x4033d0, Cdecl, uint32_t());
// Draws the queued objects, the effects and the polygons, and unlocks the camera; 1.
GUEST_ROUTINE(RenderScene, 0x4032c0, Cdecl, int32_t());
GUEST_ROUTINE(GetRenderStatistics, 0x403b30, Cdecl, void(uint32_t first, uint32_t second, uint32_t third));
// Bytes of the span pool the current frame has taken.
GUEST_ROUTINE(CheckSpanPoolUse, 0x403bb0, Cdecl, uint32_t());
GUEST_ROUTINE(FindEngineResource, 0x4038f0, Cdecl, int32_t(uint32_t name));
GUEST_ROUTINE(ResetEngineLists, 0x403c50, Cdecl, uint32_t());
GUEST_ROUTINE(RenderObjectTree, 0x403cc0, Cdecl, uint32_t(uint32_t root));
GUEST_ROUTINE(RenderObjectTreeB, 0x403d30, Cdecl, uint32_t(uint32_t root));
GUEST_ROUTINE(RenderObjectTreeRange, 0x403da0, Cdecl, uint32_t(uint32_t first, int32_t count, int32_t stride));
// The list ScaleEngineModelList fills: up to ten planes of 16 bytes, each a
// normal x, y, z (2.14 fixed point) and the plane constant, signed dwords.
inline constexpr uint32_t kContactPlaneSize = 16;
inline constexpr int32_t kMaxContactPlanes = 10;
// Fills `list` with the planes of the polygons the last mode-2 drawing met;
// their number.
GUEST_ROUTINE(ScaleEngineModelList, 0x403e20, Cdecl, int32_t(uint32_t list));
// Sets the probe (start point and direction, three dwords each) that the next
// RenderModel in mode 2 tests against.
GUEST_ROUTINE(SetEngineModelSphere, 0x403e90, Cdecl, int32_t(uint32_t start, uint32_t direction, int32_t radius));
GUEST_ROUTINE(CallNoOperation8, 0x403f10, Cdecl, uint32_t());
GUEST_ROUTINE(SelectEngineTexture, 0x403f80, Cdecl, int32_t(uint32_t name));
// Draws a scene object's model; in mode 2 non-zero when it meets the probe.
GUEST_ROUTINE(RenderModel, 0x403ff0, Cdecl, int32_t(uint32_t object, int32_t mode));
// Draws one effect sprite through DrawPolygonA; the sixth argument is not read.
GUEST_ROUTINE(RenderPolygon, 0x4040a0, Cdecl,
              void(int32_t x, int32_t y, int32_t z, uint32_t cell_a, uint32_t cell_b, uint32_t sixth, uint32_t size));

// ---- the texture-load callback ----

// It reads through the file routines of shell/files.h (OpenFileForRead,
// ReadFileChunk, CloseFileHandle, AllocateBuffer).

// The engine's TextureLoadCallback: fills the slot from the texture data
// file, raw (131,072 bytes) or VISN-compressed; always 1.
GUEST_ROUTINE(LoadTextureSlot, 0x4041d0, Cdecl, int32_t(uint32_t offset, uint32_t length, uint32_t slot));
// Reads `length` bytes at `offset` of the file into `destination` (0:
// allocates it); the destination, or 0.
GUEST_ROUTINE(ReadTextureFile, 0x404300, Cdecl,
              uint32_t(uint32_t name, uint32_t destination, uint32_t offset, uint32_t length));
GUEST_ROUTINE(GetTextureLoadCount, 0x4041a0, Cdecl, uint32_t());

}  // namespace game::exe
