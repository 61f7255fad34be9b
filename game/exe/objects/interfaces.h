// The small classes every component object is built from: the interface
// classes InterfaceRoot and ComponentInterface (virtual bases of every
// component class), the one-word ComponentPartA, and the two list classes,
// with the destructor parts the component classes' clean-ups and destructors
// take them apart with.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kInterfaceRootTable = 0x4b1d54u;
inline constexpr uint32_t kComponentInterfaceTable = 0x4b1d24u;
inline constexpr uint32_t kComponentInterfaceRootTable = 0x4b1d0cu;
inline constexpr uint32_t kComponentInterfaceBaseTable = 0x4b1d00u;  // its virtual-base table, built alone
inline constexpr uint32_t kComponentPartATable = 0x4b1edcu;
inline constexpr uint32_t kComponentChildListTable = 0x4b1cf4u;
inline constexpr uint32_t kComponentBaseListTable = 0x4b2cccu;
// Where a ComponentBase built alone keeps its list, its name and its InterfaceRoot.
inline constexpr uint32_t kComponentBaseName = 4;
inline constexpr uint32_t kComponentBaseList = 20;
inline constexpr uint32_t kComponentBaseRoot = 40;

// ---- destructor parts ----
// The InterfaceRoot's table back.
GUEST_ROUTINE(DestroyInterfaceRoot, 0x489b10, Thiscall, void(uint32_t self));
// Destructors of interface-shaped objects built alone. Every caller hands
// them a part of a larger object, where the word 8 bytes on is not theirs,
// so they change nothing.
GUEST_ROUTINE(DestroyInterfaceRootAt8, 0x490b40, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyInterfaceRootB, 0x4913d0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyInterfaceRootC, 0x491400, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyComponentPartA, 0x48a280, Thiscall, void(uint32_t self));
// A list part: its table, emptied, then the toolkit list destroyed.
GUEST_ROUTINE(DestroyComponentChildList, 0x489b70, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyComponentList, 0x490d80, Thiscall, void(uint32_t self));
// A ComponentBase entered at its start: its list, its name, then the
// InterfaceRoot of one built alone (+40) reset.
GUEST_ROUTINE(DestroyWholeComponentBase, 0x490ce0, Thiscall, void(uint32_t self));

// ---- constructors, deleting destructors, element copies ----
// ComponentInterface's constructor (with the most-derived flag).
GUEST_ROUTINE(ConstructComponentBaseParts, 0x490a80, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(DeleteInterfaceRoot, 0x489b30, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentPartA, 0x48a2a0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentBaseList, 0x490eb0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteComponentChildList, 0x48f2d0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// A new 12-byte list element carrying the given element's payload, or 0.
GUEST_ROUTINE(CopyChildListElement, 0x489bf0, Thiscall, uint32_t(uint32_t self, uint32_t element));
GUEST_ROUTINE(CopyBaseListElement, 0x490e00, Thiscall, uint32_t(uint32_t self, uint32_t element));

}  // namespace game::exe
