#include "exe/shell/crt_entries.h"

#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "host/host_state.h"

namespace game::exe {

namespace {

// jmp [slot]: the function behind the slot finds the caller's return address
// on top of the stack and returns to it.
template <uint32_t Slot>
void jump_through(GuestContext& ctx) {
  call_guest_address(ctx, ctx.read32(Slot));
}

const RoutineRegistrar kJumps[] = {
    {kEhPrologEntry, &jump_through<kEhPrologSlot>, "EhPrologEntry"},
};

// The C runtime's own atexit, found among the exports of the loaded library.
uint32_t runtime_atexit(const GuestContext& ctx) {
  for (const LoadedModule& module : ctx.host->modules) {
    if (module.name != "msvcrt.dll") continue;
    for (const PeExport& e : module.exports)
      if (e.name && *e.name == "atexit") return e.address;
  }
  return 0;
}

}  // namespace

StartImageData& start_image_data() {
  static StartImageData data;
  return data;
}

GUEST_BODY(OperatorNew)(GuestContext& ctx, uint32_t size) {
  return call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kOperatorNewSlot), size);
}

GUEST_BODY(OperatorDelete)(GuestContext& ctx, uint32_t block) {
  call_guest<Cdecl, void(uint32_t)>(ctx, ctx.read32(kFreeSlot), block);
}

GUEST_BODY(AtExit)(GuestContext& ctx, uint32_t routine) {
  // The executable's exit routines join the C runtime's list, which runs
  // them in the reverse order of queuing when the program ends.
  const uint32_t target = runtime_atexit(ctx);
  // Without the runtime's own entry (no msvcrt.dll loaded) the call would go
  // to guest address 0; the routine is refused as the runtime refuses one.
  if (target == 0) return -1;
  return call_guest<Cdecl, int32_t(uint32_t)>(ctx, target, routine) == 0 ? 0 : -1;
}

GUEST_BODY(DynamicCast)(GuestContext& ctx, uint32_t object, uint32_t offset, uint32_t source_type,
                        uint32_t target_type, uint32_t is_reference) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, ctx.read32(kDynamicCastSlot), object, offset, source_type, target_type, is_reference);
}

GUEST_BODY(CxxFrameHandler)(GuestContext& ctx, uint32_t record, uint32_t frame, uint32_t context,
                            uint32_t dispatcher) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kFrameHandlerSlot),
                                                                             record, frame, context, dispatcher);
}

GUEST_BODY(FtolEntry)(GuestContext& ctx) {
  // A jump: _ftol finds the caller's return address on top of the stack and
  // its value on ST0.
  call_guest_address(ctx, ctx.read32(kFtolSlot));
}

GUEST_BODY(ConstructArray)(GuestContext& ctx, uint32_t array, uint32_t size, int32_t count, uint32_t constructor,
                           uint32_t destructor) {
  uint32_t element = array;
  for (int32_t i = 0; i < count; ++i, element += size)
    call_guest<Thiscall, void(uint32_t)>(ctx, constructor, element);
}

GUEST_BODY(DestroyArray)(GuestContext& ctx, uint32_t array, uint32_t size, int32_t count, uint32_t destructor) {
  uint32_t element = array + size * static_cast<uint32_t>(count);
  while (--count >= 0) {
    element -= size;
    call_guest<Thiscall, void(uint32_t)>(ctx, destructor, element);
  }
}

}  // namespace game::exe
