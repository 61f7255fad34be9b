// The engine libraries' exported entry points: each takes its arguments on
// the stack and leaves them for the caller (C convention). The entries whose
// work is more than a few instructions hand their arguments to a body.
#pragma once

#include <cstdint>

#include "engine/geometry/geometry.h"
#include "engine/textures/texture_cache.h"
#include "engine/module.h"

namespace game::engine {

// Declared without a definition, so using it with a tag that has no specialisation fails to
// compile instead of yielding a wrong address.
template <class Library>
struct EntryLayout;

// Both specialisations must declare the same names, because the routine declarations below use
// them through Entries whichever library is built. The trailing numbers on the entries are export
// ordinals.
template <>
struct EntryLayout<Kovra> {
  static constexpr uint32_t kEngineInit = 0x16001fe0u;              // 1
  static constexpr uint32_t kFindNamedResource = 0x16001fecu;       // 2
  static constexpr uint32_t kEngineShutdown = 0x1600202cu;          // 4
  static constexpr uint32_t kResetObjectLists = 0x16002068u;        // 8
  static constexpr uint32_t kSetCameraMatrix = 0x16002098u;         // 12
  static constexpr uint32_t kBuildInverseRotation = 0x160020acu;    // 13
  static constexpr uint32_t kBuildRotation = 0x160020c8u;           // 14
  static constexpr uint32_t kGetResourceValueA = 0x16002130u;       // 18
  static constexpr uint32_t kAngleOfVector = 0x16002208u;           // 27
  static constexpr uint32_t kSinLookup = 0x1600221cu;               // 28
  static constexpr uint32_t kCosLookup = 0x1600222cu;               // 29
  // Indexed from zero while the routines count from one: NoOperation1 uses element 0 and
  // NoOperation7 element 6. The eighth has its own constant, as its ordinal, 49, does not follow
  // on from 39.
  static constexpr uint32_t kNoOperation[7] = {0x16002268u, 0x1600227cu, 0x16002290u, 0x160022a4u,
                                               0x160022b8u, 0x160022ccu, 0x160022e0u};  // 33-39
  static constexpr uint32_t kSetEngineFlag = 0x16002308u;           // 41
  static constexpr uint32_t kClearEngineFlag = 0x16002310u;         // 42
  static constexpr uint32_t kNoOperation8 = 0x16002394u;            // 49
  static constexpr uint32_t kGetObjectPart64 = 0x16002448u;         // 59
  static constexpr uint32_t kSetObjectHighBit = 0x16002454u;        // 60
  static constexpr uint32_t kClearObjectHighBit = 0x16002460u;      // 61
  static constexpr uint32_t kSetFogColour = 0x1600246cu;            // 62
  static constexpr uint32_t kFindTexture = 0x160024b0u;             // 66
  static constexpr uint32_t kSelectTexture = 0x160024c4u;           // 83
  static constexpr uint32_t kGetResourceValueB = 0x160024ecu;       // 85
  // Kovra's do-nothing entries, which answer ordinals 67 to 82 and 86.
  static constexpr uint32_t kReturnZero = 0x160024bcu;
  static constexpr uint32_t kReturnAtOnce = 0x160024c0u;
  static constexpr uint32_t kReturnAtOnceB = 0x160024e8u;
  static constexpr uint32_t kEngineVersion = 0x16002510u;
  // ---- data and bodies the entries reach ----
  static constexpr uint32_t kUnsortedStart = 0x16014030u, kUnsortedCursor = 0x16014034u;
  // ResetObjectLists points both start and cursor at this first slot and stores the first record's
  // address in it, which makes the list empty but ready to append. Slot and record addresses are
  // 0x1F40 (8000) bytes apart, room for 2000 four-byte slots before they would reach the records.
  static constexpr uint32_t kUnsortedSlot = 0x1601b90cu, kUnsortedRecord = 0x1601d84cu;
  // The sorted list has the same four-part arrangement and is reset together with the unsorted
  // one.
  static constexpr uint32_t kSortedStart = 0x16014038u, kSortedCursor = 0x1601403cu;
  static constexpr uint32_t kSortedSlot = 0x1602b30cu, kSortedRecord = 0x1602d24cu;
  static constexpr uint32_t kFogColour = 0x16015528u;  // red, green, blue words
  // Body addresses owned by the geometry layout are aliased, not repeated, so a correction there
  // reaches these entries too.
  static constexpr uint32_t kSetCameraMatrixCore = GeometryLayout<Kovra>::kSetCameraMatrixCore;
  static constexpr uint32_t kBuildRotationCore = GeometryLayout<Kovra>::kBuildRotationCore;
  static constexpr uint32_t kBuildInverseRotationCore = GeometryLayout<Kovra>::kBuildInverseRotationCore;
  static constexpr uint32_t kAngleOfVectorCore = GeometryLayout<Kovra>::kAngleOfVectorCore;
  static constexpr uint32_t kBuildFogTables = 0x1600ef7eu;
  // Kovra: makes the current texture resident; stores its index first.
  static constexpr uint32_t kTouchTexture = TextureCacheLayout<Kovra>::kTouchTexture;
  // Called by SelectTexture in the software build with the record index in EAX. The Glide build
  // instead writes the current texture word itself and then calls kTouchTexture.
  static constexpr uint32_t kSetCurrentTexture = TextureCacheLayout<Kovra>::kSetCurrentTexture;
};

// Constants set to kNone have no address in this library. They still have to exist so that shared
// code naming them compiles; any call or write through them must stay behind a check of
// Library::kGlide.
template <>
struct EntryLayout<Kosvelt> {
  static constexpr uint32_t kEngineInit = 0x15002a20u;
  static constexpr uint32_t kFindNamedResource = 0x15002a2cu;
  static constexpr uint32_t kEngineShutdown = 0x15002a6cu;
  static constexpr uint32_t kResetObjectLists = 0x15002aa8u;
  static constexpr uint32_t kSetCameraMatrix = 0x15002ad8u;
  static constexpr uint32_t kBuildInverseRotation = 0x15002aecu;
  static constexpr uint32_t kBuildRotation = 0x15002b08u;
  static constexpr uint32_t kGetResourceValueA = 0x15002b70u;
  static constexpr uint32_t kAngleOfVector = 0x15002c48u;
  static constexpr uint32_t kSinLookup = 0x15002c5cu;
  static constexpr uint32_t kCosLookup = 0x15002c6cu;
  static constexpr uint32_t kNoOperation[7] = {0x15002ca8u, 0x15002cbcu, 0x15002cd0u, 0x15002ce4u,
                                               0x15002cf8u, 0x15002d0cu, 0x15002d20u};
  static constexpr uint32_t kSetEngineFlag = 0x15002d48u;
  static constexpr uint32_t kClearEngineFlag = 0x15002d50u;
  static constexpr uint32_t kNoOperation8 = 0x15002dd4u;
  static constexpr uint32_t kGetObjectPart64 = 0x15002e88u;
  static constexpr uint32_t kSetObjectHighBit = 0x15002e94u;
  static constexpr uint32_t kClearObjectHighBit = 0x15002ea0u;
  static constexpr uint32_t kSetFogColour = 0x15002eacu;
  static constexpr uint32_t kFindTexture = 0x15002ef0u;
  static constexpr uint32_t kSelectTexture = 0x15002fd4u;
  static constexpr uint32_t kGetResourceValueB = 0x15002ff8u;
  static constexpr uint32_t kReturnZero = kNone;
  static constexpr uint32_t kReturnAtOnce = kNone;
  static constexpr uint32_t kReturnAtOnceB = kNone;
  static constexpr uint32_t kEngineVersion = kNone;
  static constexpr uint32_t kUnsortedStart = 0x15010030u, kUnsortedCursor = 0x15010034u;
  static constexpr uint32_t kUnsortedSlot = 0x15017d7cu, kUnsortedRecord = 0x15019cbcu;
  static constexpr uint32_t kSortedStart = 0x15010038u, kSortedCursor = 0x1501003cu;
  static constexpr uint32_t kSortedSlot = 0x1502777cu, kSortedRecord = 0x150296bcu;
  // SetFogColour skips its writes and its table build when kGlide is true, so this value and
  // kBuildFogTables are not used as addresses here.
  static constexpr uint32_t kFogColour = kNone;
  static constexpr uint32_t kSetCameraMatrixCore = GeometryLayout<Kosvelt>::kSetCameraMatrixCore;
  static constexpr uint32_t kBuildRotationCore = GeometryLayout<Kosvelt>::kBuildRotationCore;
  static constexpr uint32_t kBuildInverseRotationCore = GeometryLayout<Kosvelt>::kBuildInverseRotationCore;
  static constexpr uint32_t kAngleOfVectorCore = GeometryLayout<Kosvelt>::kAngleOfVectorCore;
  static constexpr uint32_t kBuildFogTables = kNone;
  static constexpr uint32_t kTouchTexture = 0x1500cb4eu;  // KOSVELT: GlideSelectTexture, resident on the card
  static constexpr uint32_t kSetCurrentTexture = kNone;
};

// InstanceRecord fields the entries touch.
inline constexpr uint32_t kInstanceHandle = 8;  // bit 31: the hide bit
// Shares a word with the handle, so it must be masked off before the handle is used as an index:
// 0x80000005 is object 5, hidden.
inline constexpr uint32_t kHideBit = 0x80000000u;
// Byte offset that GetObjectPart64 adds to the instance address; it reads no memory.
inline constexpr uint32_t kInstanceOffset = 64;
// ObjectRecord values the getters answer.
inline constexpr uint32_t kObjectValueA = 34;
// Four bytes after kObjectValueA. Neither offset is a multiple of four, so a structure mirroring
// this record would need packing.
inline constexpr uint32_t kObjectValueB = 38;
inline constexpr uint32_t kEngineInterfaceVersion = 100;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Entries = EntryLayout<Library>;

// ---- start-up and shutdown ----
// EngineParams in, 100000 started, 100001 to 100004 the step that failed.
GUEST_ROUTINE(EngineInit, Entries::kEngineInit, Cdecl, uint32_t(uint32_t params));
GUEST_ROUTINE(EngineShutdown, Entries::kEngineShutdown, Cdecl, uint32_t());
// The handle of the first resource named `name`, or -1.
GUEST_ROUTINE(FindNamedResource, Entries::kFindNamedResource, Cdecl, int32_t(uint32_t name));

// ---- draw lists and objects ----
GUEST_ROUTINE(ResetObjectLists, Entries::kResetObjectLists, Cdecl, void());
// Reads the handle from the instance and drops the hide bit, so a hidden instance answers as a
// visible one does. A handle of 2,500 or more, or an empty table entry, gives 0.
GUEST_ROUTINE(GetResourceValueA, Entries::kGetResourceValueA, Cdecl, uint32_t(uint32_t instance));
// Takes the handle itself and masks nothing. A negative handle turns into a large unsigned value,
// fails the range check and gives 0, so a handle word with the hide bit set must be cleaned by the
// caller.
GUEST_ROUTINE(GetResourceValueB, Entries::kGetResourceValueB, Cdecl, uint32_t(int32_t handle));
GUEST_ROUTINE(GetObjectPart64, Entries::kGetObjectPart64, Cdecl, uint32_t(uint32_t instance));
// Sets only bit 31 and keeps the handle below it; repeating the call changes nothing more.
GUEST_ROUTINE(SetObjectHighBit, Entries::kSetObjectHighBit, Cdecl, void(uint32_t instance));
GUEST_ROUTINE(ClearObjectHighBit, Entries::kClearObjectHighBit, Cdecl, void(uint32_t instance));

// ---- geometry ----
GUEST_ROUTINE(SetCameraMatrix, Entries::kSetCameraMatrix, Cdecl, void(uint32_t position, uint32_t matrix));
// Takes its angles in the same registers as BuildRotation (EBX, ECX, EDX, with the matrix in EDI);
// only the body called differs.
GUEST_ROUTINE(BuildInverseRotation, Entries::kBuildInverseRotation, Cdecl,
              void(int32_t a0, int32_t a1, int32_t a2, uint32_t matrix));
GUEST_ROUTINE(BuildRotation, Entries::kBuildRotation, Cdecl, void(int32_t a0, int32_t a1, int32_t a2, uint32_t matrix));
// Passes x in EAX and y in EBX, so swapping the arguments changes the vector being measured.
GUEST_ROUTINE(AngleOfVector, Entries::kAngleOfVector, Cdecl, int32_t(int32_t x, int32_t y));
// Entry (angle AND 0xFFF) of the sine or cosine table.
GUEST_ROUTINE(SinLookup, Entries::kSinLookup, Cdecl, int32_t(int32_t angle));
// Entries are signed 16-bit values and the mask wraps any angle into 0 to 4095: 4097 reads entry
// 1, and -1 reads entry 4095, at byte offset 8190.
GUEST_ROUTINE(CosLookup, Entries::kCosLookup, Cdecl, int32_t(int32_t angle));

// ---- flags, fog, textures ----
GUEST_ROUTINE(SetEngineFlag, Entries::kSetEngineFlag, Cdecl, void());
// Writes 0 to the same 16-bit word that SetEngineFlag sets to 1. Calls are not counted, so one
// clear undoes any number of sets.
GUEST_ROUTINE(ClearEngineFlag, Entries::kClearEngineFlag, Cdecl, void());
// Kovra: the fog colour and the fog tables; KOSVELT: nothing.
GUEST_ROUTINE(SetFogColour, Entries::kSetFogColour, Cdecl, void(int32_t red, int32_t green, int32_t blue));
// Looks the name up without changing the current texture; SelectTexture performs the same lookup
// and then acts on the index.
GUEST_ROUTINE(FindTexture, Entries::kFindTexture, Cdecl, int32_t(uint32_t name));
// Makes the named texture current and resident; -1 when no record has the name.
GUEST_ROUTINE(SelectTexture, Entries::kSelectTexture, Cdecl, int32_t(uint32_t name));

// ---- entries that do nothing ----
GUEST_ROUTINE(NoOperation1, Entries::kNoOperation[0], Cdecl, void());
GUEST_ROUTINE(NoOperation2, Entries::kNoOperation[1], Cdecl, void());
GUEST_ROUTINE(NoOperation3, Entries::kNoOperation[2], Cdecl, void());
GUEST_ROUTINE(NoOperation4, Entries::kNoOperation[3], Cdecl, void());
GUEST_ROUTINE(NoOperation5, Entries::kNoOperation[4], Cdecl, void());
GUEST_ROUTINE(NoOperation6, Entries::kNoOperation[5], Cdecl, void());
GUEST_ROUTINE(NoOperation7, Entries::kNoOperation[6], Cdecl, void());
GUEST_ROUTINE(NoOperation8, Entries::kNoOperation8, Cdecl, void());
// Kovra only: the exports of ordinals 67 to 82 and 86 and the extra entries;
// they read no argument and change nothing.
GUEST_ROUTINE(ReturnZero, Entries::kReturnZero, Cdecl, uint32_t());
GUEST_ROUTINE(ReturnAtOnce, Entries::kReturnAtOnce, Cdecl, void());
GUEST_ROUTINE(ReturnAtOnceB, Entries::kReturnAtOnceB, Cdecl, void());
// Answers kEngineInterfaceVersion, 100, without reading any engine state, so it does not depend on
// EngineInit having run.
GUEST_ROUTINE(EngineVersion, Entries::kEngineVersion, Cdecl, uint32_t());

}  // namespace game::engine::ENGINE_NS
