// The component classes: their factories (reached through their
// descriptors' tables), the constructors of their shared parts and the
// destructors that take those parts apart. A factory builds the most-derived
// class's virtual bases first, noting each in its frame's construction flags,
// then the bases and members, and hands out the ComponentInterface part.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

using namespace recomp;

// ---- ComponentA (100 bytes) ----
inline constexpr uint32_t kComponentASize = 100;
// Its primary table (ComponentObjectInterface's operations).
inline constexpr uint32_t kComponentATable = 0x4b1c14u;
// ComponentA's factory: its ComponentInterface part (object + 92), or 0.
GUEST_ROUTINE(CreateComponentA, 0x489740, Thiscall, uint32_t(uint32_t descriptor));
// The first base of ComponentA, built out of line for ComponentB.
GUEST_ROUTINE(ConstructComponentAInterfaceBase, 0x490b70, Thiscall,
              uint32_t(uint32_t self, uint32_t most_derived));
// ComponentA entered at its start: child list, ComponentBase part, first
// base, then the InterfaceRoot of one built alone (+84) reset.
GUEST_ROUTINE(DestroyWholeComponentA, 0x491040, Thiscall, void(uint32_t self));

// ---- ComponentB (152 bytes): a ComponentA with a second base and a handle ----
inline constexpr uint32_t kComponentBSize = 152;
// ComponentB's factory: its ComponentInterface part (object + 144), or 0.
GUEST_ROUTINE(CreateComponentB, 0x489dc0, Thiscall, uint32_t(uint32_t descriptor));
// Entered with the second base (object + 80); the object's start.
GUEST_ROUTINE(DeleteComponentB, 0x490f50, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// DeleteComponentB as its InterfaceRoot's table reaches it (object + 136).
GUEST_ROUTINE(DeleteComponentBFromRoot, 0x4949f0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroyComponentBSecondBase, 0x491110, Thiscall, void(uint32_t self));

// ---- shared destructor chains ----
// A ComponentA part entered at its InterfaceRoot's place (+84): child list,
// ComponentBase part, first base; nothing written at +84.
GUEST_ROUTINE(DestroyComponentAFromRoot, 0x492fd0, Thiscall, void(uint32_t self));
// The empty destructor of every part with nothing to destroy.
GUEST_ROUTINE(DoNothing, 0x492f30, Thiscall, void(uint32_t self));
// A ComponentBase entered at its InterfaceRoot's place (+40): its list, then
// its name.
GUEST_ROUTINE(DestroyNamedList, 0x492f50, Thiscall, void(uint32_t self));

// The rest of the shared chains: base destructors (entered at the part's
// InterfaceRoot place, or its start where noted), complete-object
// destructors (entered at the start) and deleting destructors.
GUEST_ROUTINE(ReleaseComponentChildren, 0x493e00, Thiscall, void(uint32_t self));  // ComponentCommon + 72
GUEST_ROUTINE(DestroyComponentPartB, 0x493cd0, Thiscall, void(uint32_t self));     // ComponentBaseExt + 40
GUEST_ROUTINE(DestroyComponentPartC, 0x493d30, Thiscall, void(uint32_t self));     // ComponentTransformBase + 108
GUEST_ROUTINE(DestroyWideSubPart, 0x493da0, Thiscall, void(uint32_t self));        // its start
GUEST_ROUTINE(DestroyComponentLarge, 0x4931f0, Thiscall, void(uint32_t self));     // ComponentLarge + 192
GUEST_ROUTINE(DestroyComponentWide, 0x493350, Thiscall, void(uint32_t self));      // ComponentWide + 8
GUEST_ROUTINE(DestroyWholeComponentCommon, 0x493bf0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyWholeSiblingComponentBase, 0x492de0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyWholeDataComponentBase, 0x492e60, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyWholeComponentBaseExt, 0x493170, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyWholeComponentTransformBase, 0x493480, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyWholeTransformedInterfaceBase, 0x493440, Thiscall, void(uint32_t self));
// Entered at the InterfaceRoot; the object's start.
GUEST_ROUTINE(DeleteComponentCommon, 0x493ec0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteInterfaceRootAt8, 0x492ee0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteInterfaceRootB, 0x493110, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteInterfaceRootC, 0x4932f0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// Entered at the start.
GUEST_ROUTINE(DeletePartADerivedA, 0x493090, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeletePartADerivedB, 0x493270, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// A destructor's pieces, each through its unwind entry as a subroutine: the
// frame (handler stub `handler`, `self` kept at EBP - kept) goes through
// states 0 to n-1 on entry and to n-1-k before the k-th piece, so that the
// action for state s destroys piece n - s and a throwing piece leaves the
// later ones to the frame handler.
void destroy_in_pieces(GuestContext& ctx, uint32_t self, uint32_t kept, uint32_t handler,
                       std::initializer_list<uint32_t> pieces);

// A virtual base's unwind entry: with the construction flags at EBP - Flags
// and the object at EBP - Kept, undoes the part at object + Offset with
// `Target` only when its bit is set.
template <uint32_t Flags, uint32_t Bit, uint32_t Kept, uint32_t Offset, uint32_t Target>
void unwind_if_built(GuestContext& ctx) {
  if (ctx.read32(ctx.ebp - Flags) & Bit) {
    unwind_tail_call(ctx, ctx.read32(ctx.ebp - Kept) + Offset, Target);
  } else {
    unwind_return(ctx);
  }
}
// The unwind entry of a construction flag the expanded constructors never
// set: it tests the bit and returns.
template <uint32_t Flags, uint32_t Bit>
void unwind_if_never_built(GuestContext& ctx) {
  (void)(ctx.read32(ctx.ebp - Flags) & Bit);
  unwind_return(ctx);
}

}  // namespace game::exe
