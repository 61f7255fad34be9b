// The engine's start-up from EngineParams: the angle tables, the object data
// and resource list (ResourceTable, ObjectHandleTable), the common error
// report, and what the shutdown frees; and the support library's services
// the engine reaches through its import slots.
#pragma once

#include <cstdint>

#include "engine/geometry/geometry.h"
#include "engine/module.h"

namespace game::engine {

// Left undefined on purpose: naming a library with no specialisation stops the compile. Both
// specialisations must offer the same names, because the wrappers below reach them through the one
// alias Startup.
template <class Library>
struct StartupLayout;

// The values are guest addresses, not the data itself. Code reads the word at an address through
// the GuestContext, with the width noted beside it where that is 16 bits.
template <>
struct StartupLayout<Kovra> {
  // ---- globals ----
  static constexpr uint32_t kEngineQuietWord = 0x16014018u;  // int16
  static constexpr uint32_t kResourceCount = 0x1601401cu;
  static constexpr uint32_t kResourceTablePointer = 0x16014024u;
  // A 16-bit word in a four-byte gap: read or write it with 16-bit access, since the upper half is
  // not part of the flag.
  static constexpr uint32_t kAngleTablesLoaded = 0x16014028u;  // int16
  // Lies inside the block that RenderLayout describes, between its kViewOrigin (0x16014fac) and
  // kSpanPoolBase (0x16014fb4). Widening a write here would spill into the render state.
  static constexpr uint32_t kEngineBitsPerPixel = 0x16014fb0u;
  static constexpr uint32_t kTextureSlotTablePointer = 0x16015b30u;
  static constexpr uint32_t kObjectDataBuffer = 0x16015b38u;
  static constexpr uint32_t kTextureLoadCallbackSlot = 0x16015b3cu;
  // The camera rotation of RenderLayout starts 10028 bytes further on, at 0x1601a7f8, so
  // kHandleCount entries have room for four bytes apiece and no more.
  static constexpr uint32_t kObjectHandleTable = 0x160180ccu;
  static constexpr uint32_t kEngineErrorText = 0x1601b7b0u;
  static constexpr uint32_t kTextureMemoryBase = 0x16084a64u;
  // The angle tables that start-up loads (the geometry's).
  static constexpr uint32_t kSineTable = GeometryLayout<Kovra>::kSineTable;
  // There is a file name and a failure text for the sine and the arctangent, but none for the
  // cosine. Like its neighbours, the address comes from GeometryLayout so that loader and geometry
  // cannot drift apart.
  static constexpr uint32_t kCosineTable = GeometryLayout<Kovra>::kCosineTable;
  static constexpr uint32_t kArcTanTable = GeometryLayout<Kovra>::kArcTanTable;
  // ---- texts of the image ----
  static constexpr uint32_t kPathAffix = 0x1601af8cu;  // drive and extension of every path
  static constexpr uint32_t kObjectDataFileName = 0x1601af90u;
  static constexpr uint32_t kResourceListFileName = 0x1601afccu;
  static constexpr uint32_t kSineFileName = 0x1601b1b0u;
  static constexpr uint32_t kArctangentFileName = 0x1601b1dcu;
  static constexpr uint32_t kClosingText = 0x1601afc8u;
  static constexpr uint32_t kLongNameClosingText = 0x1601b044u;
  static constexpr uint32_t kSineFailedText = 0x1601b1bcu;
  static constexpr uint32_t kArctangentFailedText = 0x1601b1e4u;
  static constexpr uint32_t kWorkBufferFailedText = 0x1601aec8u;
  static constexpr uint32_t kResourceTableFailedText = 0x1601af48u;
  static constexpr uint32_t kObjectDataFailedText = 0x1601afa0u;
  static constexpr uint32_t kResourceListFailedText = 0x1601afdcu;
  static constexpr uint32_t kCountLengthFailedText = 0x1601affcu;
  static constexpr uint32_t kLongNameText = 0x1601b020u;
  static constexpr uint32_t kCountNameFailedText = 0x1601b064u;
  static constexpr uint32_t kCountTailFailedText = 0x1601b088u;
  static constexpr uint32_t kTooManyText = 0x1601b0acu;
  static constexpr uint32_t kLengthFailedText = 0x1601b0dcu;
  static constexpr uint32_t kNameFailedText = 0x1601b100u;
  static constexpr uint32_t kIgnoredFailedText = 0x1601b124u;
  static constexpr uint32_t kOffsetFailedText = 0x1601b148u;
  static constexpr uint32_t kNameCopyFailedText = 0x1601b16cu;
  // ---- routines ----
  static constexpr uint32_t kSetObjectHandle = 0x16001010u;
  static constexpr uint32_t kLoadEngineResources = 0x16001054u;
  static constexpr uint32_t kLoadAngleTables = 0x16001748u;
  static constexpr uint32_t kFreeEngineMemory = 0x16001f28u;
  // Kovra has no Glide back end. The name exists so that shared code compiles for both libraries,
  // and a call through it must be compiled out here.
  static constexpr uint32_t kGlideStart = kNone;
  // ---- the support library's import slots ----
  static constexpr uint32_t kLibAllocSlot = 0x160991a4u;
  // Each slot constant is the address of a four-byte word that holds a function's address. Calling
  // the constant itself would run the table as code, hence the read32 in the wrappers.
  static constexpr uint32_t kLibFreeSlot = 0x160991a8u;
  static constexpr uint32_t kLibFileCloseSlot = 0x160991acu;
  static constexpr uint32_t kLibFileResultSlot = 0x160991b0u;
  static constexpr uint32_t kLibReportErrorSlot = 0x160991b4u;
  static constexpr uint32_t kLibFileOpenSlot = 0x160991b8u;
  static constexpr uint32_t kLibFileReadSlot = 0x160991bcu;
  static constexpr uint32_t kLibFileLoadSlot = 0x160991c0u;
  static constexpr uint32_t kLibFileSeekSlot = 0x160991c4u;
  static constexpr uint32_t kLibMakePathSlot = 0x160991c8u;
  static constexpr uint32_t kLibFillSlot = 0x160991ccu;
  static constexpr uint32_t kLibStrAppendSlot = 0x160991d0u;
  static constexpr uint32_t kLibStrCompareSlot = 0x160991d4u;
  static constexpr uint32_t kLibStrCopySlot = 0x160991d8u;
};

// No single offset turns Kovra's addresses into these, so each one is listed. The first globals
// lie 0x1004000 lower (0x1601401c and 0x1501001c), the early routines 0x1000000 lower (0x16001010
// and 0x15001010), and kEngineErrorText 0x1003b90 lower.
template <>
struct StartupLayout<Kosvelt> {
  static constexpr uint32_t kEngineQuietWord = 0x15010018u;
  static constexpr uint32_t kResourceCount = 0x1501001cu;
  static constexpr uint32_t kResourceTablePointer = 0x15010024u;
  static constexpr uint32_t kAngleTablesLoaded = 0x15010028u;
  static constexpr uint32_t kEngineBitsPerPixel = 0x15010fb0u;
  static constexpr uint32_t kTextureSlotTablePointer = 0x1501196cu;
  static constexpr uint32_t kObjectDataBuffer = 0x15011974u;
  static constexpr uint32_t kTextureLoadCallbackSlot = 0x15011978u;
  static constexpr uint32_t kObjectHandleTable = 0x15013f08u;
  static constexpr uint32_t kEngineErrorText = 0x15017c20u;
  static constexpr uint32_t kTextureMemoryBase = 0x150821c4u;
  static constexpr uint32_t kSineTable = GeometryLayout<Kosvelt>::kSineTable;
  static constexpr uint32_t kCosineTable = GeometryLayout<Kosvelt>::kCosineTable;
  static constexpr uint32_t kArcTanTable = GeometryLayout<Kosvelt>::kArcTanTable;
  static constexpr uint32_t kPathAffix = 0x150170a4u;
  static constexpr uint32_t kObjectDataFileName = 0x150170a8u;
  static constexpr uint32_t kResourceListFileName = 0x150170e4u;
  static constexpr uint32_t kSineFileName = 0x150172c8u;
  static constexpr uint32_t kArctangentFileName = 0x150172f4u;
  static constexpr uint32_t kClosingText = 0x150170e0u;
  static constexpr uint32_t kLongNameClosingText = 0x1501715cu;
  static constexpr uint32_t kSineFailedText = 0x150172d4u;
  static constexpr uint32_t kArctangentFailedText = 0x150172fcu;
  static constexpr uint32_t kWorkBufferFailedText = 0x15016fe0u;
  static constexpr uint32_t kResourceTableFailedText = 0x15017060u;
  static constexpr uint32_t kObjectDataFailedText = 0x150170b8u;
  static constexpr uint32_t kResourceListFailedText = 0x150170f4u;
  static constexpr uint32_t kCountLengthFailedText = 0x15017114u;
  static constexpr uint32_t kLongNameText = 0x15017138u;
  static constexpr uint32_t kCountNameFailedText = 0x1501717cu;
  static constexpr uint32_t kCountTailFailedText = 0x150171a0u;
  static constexpr uint32_t kTooManyText = 0x150171c4u;
  static constexpr uint32_t kLengthFailedText = 0x150171f4u;
  static constexpr uint32_t kNameFailedText = 0x15017218u;
  static constexpr uint32_t kIgnoredFailedText = 0x1501723cu;
  static constexpr uint32_t kOffsetFailedText = 0x15017260u;
  static constexpr uint32_t kNameCopyFailedText = 0x15017284u;
  static constexpr uint32_t kSetObjectHandle = 0x15001010u;
  static constexpr uint32_t kLoadEngineResources = 0x15001054u;
  static constexpr uint32_t kLoadAngleTables = 0x15001748u;
  static constexpr uint32_t kFreeEngineMemory = 0x15001f44u;
  // The test must drop the upper half of EAX: 0x00010000 means not started, 0x00000001 means
  // started.
  static constexpr uint32_t kGlideStart = 0x150021d8u;  // the Glide back end's: EAX non-zero (low 16 bits) when started
  static constexpr uint32_t kLibAllocSlot = 0x15096660u;
  static constexpr uint32_t kLibFreeSlot = 0x15096664u;
  static constexpr uint32_t kLibFileCloseSlot = 0x15096668u;
  static constexpr uint32_t kLibFileResultSlot = 0x1509666cu;
  static constexpr uint32_t kLibReportErrorSlot = 0x15096670u;
  static constexpr uint32_t kLibFileOpenSlot = 0x15096674u;
  static constexpr uint32_t kLibFileReadSlot = 0x15096678u;
  static constexpr uint32_t kLibFileLoadSlot = 0x1509667cu;
  static constexpr uint32_t kLibFileSeekSlot = 0x15096680u;
  static constexpr uint32_t kLibMakePathSlot = 0x15096684u;
  static constexpr uint32_t kLibFillSlot = 0x15096688u;
  static constexpr uint32_t kLibStrAppendSlot = 0x1509668cu;
  static constexpr uint32_t kLibStrCompareSlot = 0x15096690u;
  static constexpr uint32_t kLibStrCopySlot = 0x15096694u;
};

// Sizes shared by both libraries.
inline constexpr int32_t kHandleCount = 2500;       // ResourceTable and ObjectHandleTable entries
// One below kHandleCount, so a full list still leaves the last entry unused: 2499 records take
// 14994 of the table's 15000 bytes.
inline constexpr int32_t kMaxResources = 2499;      // records a resource list may hold
// Records are packed. Record 1 starts at byte 6 and its name word at byte 8, while record 2 has
// its name word at byte 14, off a four-byte boundary. A host struct would normally be padded to 8,
// so address records by multiplying with this size.
inline constexpr uint32_t kResourceRecordSize = 6;  // +0 name length (16 bits), +2 name copy
inline constexpr uint32_t kWorkBufferSize = 0xFFFF;
// One less than kWorkBufferSize, so the longest name, 65534 bytes, leaves one byte over in the
// work buffer. It also still fits the 16-bit length of a resource record.
inline constexpr uint32_t kMaxNameLength = 0xFFFE;
inline constexpr uint32_t kPathSize = 260;
inline constexpr uint32_t kSineTableBytes = 10240;
inline constexpr uint32_t kArctangentTableBytes = 2050;
// EngineInit's codes.
inline constexpr uint32_t kInitStarted = 100000;
// The failure codes are non-zero like the success code, so a result must be compared with
// kInitStarted. The 1-or-0 test that suits the loading routines would take every failure here for
// success.
inline constexpr uint32_t kInitNoGlide = 100001;
inline constexpr uint32_t kInitNoAngleTables = 100002;
inline constexpr uint32_t kInitNoResources = 100003;
inline constexpr uint32_t kInitNoTextures = 100004;

// EngineParams fields the start-up reads.
inline constexpr uint32_t kParamsBitsPerPixel = 0;
// Byte offsets from the guest address of the parameters, to be added to it before a read.
inline constexpr uint32_t kParamsTextureSlotCount = 4;
inline constexpr uint32_t kParamsTextureMemory = 8;
// The three directory fields lie 260 bytes apart (20, 280, 540), the same as kPathSize. A
// directory text must end within its 260 bytes, terminator included, or it runs into the next
// field.
inline constexpr uint32_t kParamsDataFileDirectory = 20;
inline constexpr uint32_t kParamsAngleTableDirectory = 280;
inline constexpr uint32_t kParamsTextureDirectory = 540;
// Follows the texture directory directly (540 + 260 = 800), so an overlong directory text would
// overwrite this word.
inline constexpr uint32_t kParamsTextureLoadCallback = 800;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Startup = StartupLayout<Library>;

// ---- the support library, through the engine's import slots ----

inline uint32_t lib_alloc(GuestContext& ctx, uint32_t bytes) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(Startup::kLibAllocSlot), bytes);
}
// Like the other wrappers, this reads its slot at every call instead of keeping the address, so it
// follows whatever the slot holds at that moment. The slot must be filled before the first call.
inline void lib_free(GuestContext& ctx, uint32_t block) {
  call_guest<Cdecl, void(uint32_t)>(ctx, ctx.read32(Startup::kLibFreeSlot), block);
}
inline void lib_file_close(GuestContext& ctx, uint32_t file) {
  call_guest<Cdecl, void(uint32_t)>(ctx, ctx.read32(Startup::kLibFileCloseSlot), file);
}
inline uint32_t lib_file_result(GuestContext& ctx, uint32_t file) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(Startup::kLibFileResultSlot), file);
}
// Takes the quiet word as a full 32-bit argument, although it is stored as an int16. Read 16 bits
// and widen them; a 32-bit read would bring in the neighbouring bytes.
inline void lib_report_error(GuestContext& ctx, uint32_t text, int32_t quiet) {
  call_guest<Cdecl, void(uint32_t, int32_t)>(ctx, ctx.read32(Startup::kLibReportErrorSlot), text, quiet);
}
// The result is signed, while the calls that take a file want uint32_t. Test it before converting:
// -1 becomes 0xFFFFFFFF and no longer compares below zero.
inline int32_t lib_file_open(GuestContext& ctx, uint32_t path) {
  return call_guest<Cdecl, int32_t(uint32_t)>(ctx, ctx.read32(Startup::kLibFileOpenSlot), path);
}
// Hands the library's result back unexamined, so a caller that needs all the bytes has to check
// it.
inline uint32_t lib_file_read(GuestContext& ctx, uint32_t file, uint32_t buffer, uint32_t bytes) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(Startup::kLibFileReadSlot), file,
                                                                  buffer, bytes);
}
// Takes a path, not an open file, and passes no size. The caller must supply a buffer large enough
// for the whole file.
inline uint32_t lib_file_load(GuestContext& ctx, uint32_t path, uint32_t buffer) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(Startup::kLibFileLoadSlot), path, buffer);
}
// No origin is passed, just a signed offset; what it counts from is the library's matter.
inline void lib_file_seek(GuestContext& ctx, uint32_t file, int32_t offset) {
  call_guest<Cdecl, void(uint32_t, int32_t)>(ctx, ctx.read32(Startup::kLibFileSeekSlot), file, offset);
}
// The output comes first, then the parts in path order. Drive and extension are separate arguments
// even though start-up uses the one text kPathAffix for both. The output buffer needs room for the
// composed path, for which kPathSize is the size at hand.
inline void lib_make_path(GuestContext& ctx, uint32_t out, uint32_t drive, uint32_t dir, uint32_t name, uint32_t ext) {
  call_guest<Cdecl, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(Startup::kLibMakePathSlot),
                                                                            out, drive, dir, name, ext);
}
// Value before byte count, as in memset. Swapping the two still compiles, because both are
// integers.
inline void lib_fill(GuestContext& ctx, uint32_t dest, int32_t value, uint32_t bytes) {
  call_guest<Cdecl, void(uint32_t, int32_t, uint32_t)>(ctx, ctx.read32(Startup::kLibFillSlot), dest, value, bytes);
}
// No capacity is passed: the destination must already hold a terminated string and have room for
// the source after it.
inline void lib_str_append(GuestContext& ctx, uint32_t dest, uint32_t src) {
  call_guest<Cdecl, void(uint32_t, uint32_t)>(ctx, ctx.read32(Startup::kLibStrAppendSlot), dest, src);
}
// Keeps the library's signed result as it is, so this is not a true-or-false answer to whether the
// texts match.
inline int32_t lib_str_compare(GuestContext& ctx, uint32_t a, uint32_t b) {
  return call_guest<Cdecl, int32_t(uint32_t, uint32_t)>(ctx, ctx.read32(Startup::kLibStrCompareSlot), a, b);
}
// Needs room at the destination for the source and its terminator, as no length is passed.
inline void lib_str_copy(GuestContext& ctx, uint32_t dest, uint32_t src) {
  call_guest<Cdecl, void(uint32_t, uint32_t)>(ctx, ctx.read32(Startup::kLibStrCopySlot), dest, src);
}

// Composes a start-up error in EngineErrorText (the message, and for a file
// its path and closing text) and hands it to LibReportError with the quiet word.
void report_startup_error(GuestContext& ctx, uint32_t message, uint32_t path = 0, uint32_t closing = 0);

// ---- routines ----

// Loads the sine and arctangent tables once in the life of the process; 1, or 0.
GUEST_ROUTINE(LoadAngleTables, Startup::kLoadAngleTables, Cdecl, uint32_t(uint32_t params));
// Loads the object data file and the resource list; 1, or 0.
GUEST_ROUTINE(LoadEngineResources, Startup::kLoadEngineResources, Cdecl, uint32_t(uint32_t params));
// Gives no result, unlike the loading routines, so a caller cannot learn from it whether the
// handle was taken.
GUEST_ROUTINE(SetObjectHandle, Startup::kSetObjectHandle, Cdecl, void(uint32_t object, int32_t handle));
// Frees the names, the resource table, the texture slot table and the object data; 0.
GUEST_ROUTINE(FreeEngineMemory, Startup::kFreeEngineMemory, Cdecl, uint32_t());

}  // namespace game::engine::ENGINE_NS
