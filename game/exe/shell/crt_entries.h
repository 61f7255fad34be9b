// The executable's entries into the C runtime: the one-jump stubs in front of
// the import slots that compiled code calls directly, and the pieces of the
// runtime linked into the executable itself (operator delete, atexit, the
// array construction and destruction iterators). Beside them, the two shapes
// every unwinding frame's entries take: a frame handler that hands its
// function record to the runtime's handler, and unwind entries that run with
// the owning routine's EBP.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"
#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- import slots ----

inline constexpr uint32_t kOperatorNewSlot = 0x525680u;
inline constexpr uint32_t kEhPrologSlot = 0x525690u;
inline constexpr uint32_t kFrameHandlerSlot = 0x5256ccu;
inline constexpr uint32_t kDynamicCastSlot = 0x5256d4u;
inline constexpr uint32_t kTypeidSlot = 0x5256b0u;        // __RTtypeid
inline constexpr uint32_t kTypeInfoNameSlot = 0x525638u;  // type_info::name
inline constexpr uint32_t kMemcpySlot = 0x525634u;

// ---- the stubs and the linked-in pieces ----

// operator new: a block from the guest heap (the run stops when it is full).
GUEST_ROUTINE(OperatorNew, 0x4ae83c, Cdecl, uint32_t(uint32_t size));
// operator delete: frees the block through the C runtime's free.
GUEST_ROUTINE(OperatorDelete, 0x4ae7a0, Cdecl, void(uint32_t block));
// atexit: queues a routine for the run's end; 0, or -1 when it could not.
GUEST_ROUTINE(AtExit, 0x4ae7f0, Cdecl, int32_t(uint32_t routine));
// __RTDynamicCast(object, vfptr offset, source type, target type, is reference).
GUEST_ROUTINE(DynamicCast, 0x4ae836, Cdecl,
              uint32_t(uint32_t object, uint32_t offset, uint32_t source_type, uint32_t target_type,
                       uint32_t is_reference));
// The C runtime's frame handler, reached by every frame-handler entry with
// EAX = its function record.
GUEST_ROUTINE(CxxFrameHandler, 0x4ae830, Cdecl,
              uint32_t(uint32_t record, uint32_t frame, uint32_t context, uint32_t dispatcher));
// _ftol: the value on ST0 (popped) truncated toward zero into EDX:EAX.
GUEST_ROUTINE(FtolEntry, 0x4ae7b6, Raw<0>, void());
// _ftol through the executable's stub: `value` truncated toward zero (the
// low half of the 64-bit result).
inline int32_t ftol(GuestContext& ctx, double value) {
  ctx.fpu_push(value);
  FtolEntry(ctx);
  return static_cast<int32_t>(ctx.eax);
}
// The eh vector constructor iterator: builds `count` elements of `size` bytes
// from `array` on with the this-call constructor.
GUEST_ROUTINE(ConstructArray, 0x4aea70, Stdcall,
              void(uint32_t array, uint32_t size, int32_t count, uint32_t constructor, uint32_t destructor));
// The eh vector destructor iterator: destroys them, the last one first.
GUEST_ROUTINE(DestroyArray, 0x4aeb10, Stdcall,
              void(uint32_t array, uint32_t size, int32_t count, uint32_t destructor));

// _EH_prolog's stub (jmp through its slot): EhFrame(ctx, kEhPrologEntry,
// handler) calls it.
inline constexpr uint32_t kEhPrologEntry = 0x4aea58u;

// ---- frame-handler and unwind entries ----

// A frame-handler entry: mov eax, record; jmp the C runtime's frame handler.
template <uint32_t Record>
void frame_handler_entry(GuestContext& ctx) {
  ctx.eax = Record;
  call_guest_address(ctx, CxxFrameHandler.address);
}

// The same where only the game's image names the record: the entry's code
// begins with mov eax, record.
template <uint32_t Entry>
void frame_handler_in_image(GuestContext& ctx) {
  ctx.eax = ctx.read32(Entry + 1);
  call_guest_address(ctx, CxxFrameHandler.address);
}

// An unwind entry that ends in a jump to a this-call without stack
// arguments (a destructor reached through an import slot or at a guest
// address): ECX = `object`, and the callee returns to the entry's caller.
inline void unwind_tail_call(GuestContext& ctx, uint32_t object, uint32_t target) {
  ctx.ecx = object;
  call_guest_address(ctx, target);
}

// The plain return of an unwind entry whose work was done by calls.
inline void unwind_return(GuestContext& ctx) { ctx.esp += 4; }

// Runs the unwind entry at `entry` as the routine's own body does: a plain
// call with the routine's EBP.
inline void call_unwind(GuestContext& ctx, uint32_t entry) { call_guest<Cdecl, void()>(ctx, entry); }

// The common unwind entries, by what they destroy: a this-call without stack
// arguments reached through an import slot, on a local at EBP - Distance, on
// the object whose address is kept at EBP - Distance, or on a static object.
template <uint32_t Distance, uint32_t Slot>
void unwind_slot_on_local(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.ebp - Distance, ctx.read32(Slot));
}
template <uint32_t Distance, uint32_t Slot>
void unwind_slot_on_kept(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.read32(ctx.ebp - Distance), ctx.read32(Slot));
}
template <uint32_t Object, uint32_t Slot>
void unwind_slot_on_static(GuestContext& ctx) {
  unwind_tail_call(ctx, Object, ctx.read32(Slot));
}
// A this-call without stack arguments at `Target` (a guest address) on the
// member at `Offset` of the object whose address is kept at EBP - Distance;
// the same through an import slot.
template <uint32_t Distance, uint32_t Offset, uint32_t Target>
void unwind_call_on_member(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.read32(ctx.ebp - Distance) + Offset, Target);
}
template <uint32_t Distance, uint32_t Offset, uint32_t Slot>
void unwind_slot_on_member(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.read32(ctx.ebp - Distance) + Offset, ctx.read32(Slot));
}
// A this-call at `Target` on the local at EBP - Distance.
template <uint32_t Distance, uint32_t Target>
void unwind_call_on_local(GuestContext& ctx) {
  unwind_tail_call(ctx, ctx.ebp - Distance, Target);
}
// operator delete on the block whose address is kept at EBP - Distance.
template <uint32_t Distance>
void unwind_delete_kept(GuestContext& ctx) {
  OperatorDelete(ctx, ctx.read32(ctx.ebp - Distance));
  unwind_return(ctx);
}

// ---- the executable's start ----

// What the executable's C start-up finds in the user's copy: the bounds of
// its two initializer tables (the C ones, then the C++ static constructors),
// which its two _initterm calls take, and the import words of the C
// runtime's and the system's functions it calls.
struct StartImageData {
  uint32_t c_initializers_begin = 0;
  uint32_t c_initializers_end = 0;
  uint32_t cpp_initializers_begin = 0;
  uint32_t cpp_initializers_end = 0;
  uint32_t set_app_type_slot = 0;
  uint32_t initterm_slot = 0;
  uint32_t getmainargs_slot = 0;
  uint32_t command_line_slot = 0;  // GetCommandLineA: the same text as the C runtime's copy
  uint32_t exit_slot = 0;
  uint32_t startup_info_slot = 0;
  uint32_t module_handle_slot = 0;
};
StartImageData& start_image_data();
// The start-up itself is the game's entry's (entry/executable_start.h).

// Entries without a typed signature (frame handlers, unwind entries, pure
// jumps) are registered in tables of RoutineRegistrar:
//   static const RoutineRegistrar kEntries[] = {{0x4af260, &frame_handler_entry<0x4be478>, "..."}};

}  // namespace game::exe
