#include "engine/interface/interface.h"

#include "engine/startup/startup.h"
#include "engine/textures/texture_directory.h"

namespace game::engine::ENGINE_NS {

namespace {

uint32_t object_record(GuestContext& ctx, uint32_t handle) {
  return ctx.read32(Startup::kObjectHandleTable + 4u * handle);
}

// Handles index the 2,500-entry table; an instance's hide bit is no part of
// its handle. The handle comes from the game's records unchecked: one outside
// the table would take a word after it as an object's address, and an empty
// entry would read at the field's offset from address 0. Neither names an
// object, so both read as an object of no data.
uint32_t object_value(GuestContext& ctx, uint32_t handle, uint32_t field) {
  if (handle >= static_cast<uint32_t>(kHandleCount)) return 0;
  const uint32_t object = object_record(ctx, handle);
  return object == 0 ? 0 : ctx.read32(object + field);
}

// The rotation builders' registers: the angles in EBX, ECX, EDX, the matrix in EDI.
BodyRegs angles(int32_t a0, int32_t a1, int32_t a2, uint32_t matrix) {
  return {.ebx = static_cast<uint32_t>(a0), .ecx = static_cast<uint32_t>(a1), .edx = static_cast<uint32_t>(a2),
          .edi = matrix};
}

int32_t table_entry(GuestContext& ctx, uint32_t table, int32_t angle) {
  return ctx.read_i16(table + 2u * (static_cast<uint32_t>(angle) & 0xFFFu));
}

}  // namespace

ENGINE_BODY(FindNamedResource)(GuestContext& ctx, uint32_t name) {
  const KeepEcxEdx keep(ctx);
  const auto count = static_cast<int32_t>(ctx.read32(Startup::kResourceCount));
  const uint32_t table = ctx.read32(Startup::kResourceTablePointer);
  // The table has room for 2,500 records; the count is a word of the
  // library's data, and past the table its names would be read through
  // whatever lies there.
  for (int32_t k = 0; k < count && k < kHandleCount; ++k) {
    if (lib_str_compare(ctx, ctx.read32(table + kResourceRecordSize * static_cast<uint32_t>(k) + 2), name) == 0)
      return k;
  }
  return -1;
}

ENGINE_BODY(ResetObjectLists)(GuestContext& ctx) {
  ctx.write32(Entries::kUnsortedStart, Entries::kUnsortedSlot);
  ctx.write32(Entries::kUnsortedCursor, Entries::kUnsortedSlot);
  ctx.write32(Entries::kUnsortedSlot, Entries::kUnsortedRecord);
  ctx.write32(Entries::kSortedStart, Entries::kSortedSlot);
  ctx.write32(Entries::kSortedCursor, Entries::kSortedSlot);
  ctx.write32(Entries::kSortedSlot, Entries::kSortedRecord);
}

ENGINE_BODY(GetResourceValueA)(GuestContext& ctx, uint32_t instance) {
  return object_value(ctx, ctx.read32(instance + kInstanceHandle) & ~kHideBit, kObjectValueA);
}

ENGINE_BODY(GetResourceValueB)(GuestContext& ctx, int32_t handle) {
  return object_value(ctx, static_cast<uint32_t>(handle), kObjectValueB);
}

ENGINE_BODY(GetObjectPart64)(GuestContext& ctx, uint32_t instance) { return instance + kInstanceOffset; }

ENGINE_BODY(SetObjectHighBit)(GuestContext& ctx, uint32_t instance) {
  ctx.write32(instance + kInstanceHandle, ctx.read32(instance + kInstanceHandle) | kHideBit);
}

ENGINE_BODY(ClearObjectHighBit)(GuestContext& ctx, uint32_t instance) {
  ctx.write32(instance + kInstanceHandle, ctx.read32(instance + kInstanceHandle) & ~kHideBit);
}

ENGINE_BODY(SetCameraMatrix)(GuestContext& ctx, uint32_t position, uint32_t matrix) {
  call_body(ctx, Entries::kSetCameraMatrixCore, {.ebx = matrix, .esi = position});
}

ENGINE_BODY(BuildInverseRotation)(GuestContext& ctx, int32_t a0, int32_t a1, int32_t a2, uint32_t matrix) {
  call_body(ctx, Entries::kBuildInverseRotationCore, angles(a0, a1, a2, matrix));
}

ENGINE_BODY(BuildRotation)(GuestContext& ctx, int32_t a0, int32_t a1, int32_t a2, uint32_t matrix) {
  call_body(ctx, Entries::kBuildRotationCore, angles(a0, a1, a2, matrix));
}

ENGINE_BODY(AngleOfVector)(GuestContext& ctx, int32_t x, int32_t y) {
  return static_cast<int32_t>(
      call_body(ctx, Entries::kAngleOfVectorCore, {.eax = static_cast<uint32_t>(x), .ebx = static_cast<uint32_t>(y)}));
}

ENGINE_BODY(SinLookup)(GuestContext& ctx, int32_t angle) { return table_entry(ctx, Startup::kSineTable, angle); }
ENGINE_BODY(CosLookup)(GuestContext& ctx, int32_t angle) { return table_entry(ctx, Startup::kCosineTable, angle); }

ENGINE_BODY(SetEngineFlag)(GuestContext& ctx) { ctx.write16(Startup::kEngineQuietWord, 1); }
ENGINE_BODY(ClearEngineFlag)(GuestContext& ctx) { ctx.write16(Startup::kEngineQuietWord, 0); }

ENGINE_BODY(SetFogColour)(GuestContext& ctx, int32_t red, int32_t green, int32_t blue) {
  if constexpr (!Library::kGlide) {
    ctx.write32(Entries::kFogColour + 0, static_cast<uint32_t>(red));
    ctx.write32(Entries::kFogColour + 4, static_cast<uint32_t>(green));
    ctx.write32(Entries::kFogColour + 8, static_cast<uint32_t>(blue));
    call_body(ctx, Entries::kBuildFogTables);
  }
}

ENGINE_BODY(FindTexture)(GuestContext& ctx, uint32_t name) { return FindTextureRecord(ctx, name); }

ENGINE_BODY(SelectTexture)(GuestContext& ctx, uint32_t name) {
  const KeepEcxEdx keep(ctx);
  const int32_t index = FindTextureRecord(ctx, name);
  if (index == -1) return -1;
  if constexpr (Library::kGlide) {
    ctx.write32(Textures::kCurrentTexture, static_cast<uint32_t>(index));
    call_body(ctx, Entries::kTouchTexture);
  } else {
    call_body(ctx, Entries::kSetCurrentTexture, {.eax = static_cast<uint32_t>(index)});
  }
  return index;
}

ENGINE_BODY(NoOperation1)(GuestContext& ctx) {}
ENGINE_BODY(NoOperation2)(GuestContext& ctx) {}
ENGINE_BODY(NoOperation3)(GuestContext& ctx) {}
ENGINE_BODY(NoOperation4)(GuestContext& ctx) {}
ENGINE_BODY(NoOperation5)(GuestContext& ctx) {}
ENGINE_BODY(NoOperation6)(GuestContext& ctx) {}
ENGINE_BODY(NoOperation7)(GuestContext& ctx) {}
ENGINE_BODY(NoOperation8)(GuestContext& ctx) {}
ENGINE_BODY(ReturnZero)(GuestContext& ctx) { return 0; }
ENGINE_BODY(ReturnAtOnce)(GuestContext& ctx) {}
ENGINE_BODY(ReturnAtOnceB)(GuestContext& ctx) {}
ENGINE_BODY(EngineVersion)(GuestContext& ctx) { return kEngineInterfaceVersion; }

}  // namespace game::engine::ENGINE_NS
