// Lifetime members of the toolkit's small classes: deleting destructors,
// copy constructors and one-line members that belong to no larger class
// family. Classes are named by their virtual tables: 0x1100716c the list
// item (the root object), 0x11007154 and 0x1100713c derived from it (the
// latter with a 32-bit value at +4), 0x11007184 derived with an owned block
// at +4, and 0x11007084 a base with nothing but its table pointer.
//
// The array forms here release the array's block whatever bit 0 of the flags
// says, and return the address of its count word.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::harvolink {

using namespace recomp;

// ---- deleting destructors ----

// The class with the owned block (destructor 0x110010be); array form, 12 bytes.
GUEST_ROUTINE(DeleteToolkitBufferItem, 0x110013f2, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// The bare base 0x11007084; array form, 4 bytes.
GUEST_ROUTINE(DeleteToolkitBareObject, 0x110013f7, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// The list item's destructor 0x110010c8.
GUEST_ROUTINE(DeleteToolkitListItem, 0x11001401, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// Back to table 0x1100716c.
GUEST_ROUTINE(DeleteToolkitItemA, 0x1100149c, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteToolkitItemB, 0x110014d8, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// The list iterator's destructor.
GUEST_ROUTINE(DeleteToolkitIteratorScalar, 0x11001438, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// A class whose destructor does nothing.
GUEST_ROUTINE(DeleteToolkitEmptyObject, 0x11001492, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// The message handler's destructor 0x1100131b.
GUEST_ROUTINE(DeleteToolkitHandlerObject, 0x110014c4, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- constructors ----

GUEST_ROUTINE(CopyToolkitListItem, 0x110014c9, Thiscall, uint32_t(uint32_t self, uint32_t other));
// The value item: tables 0x1100716c, 0x11007154, the other's +4 word, table 0x1100713c.
GUEST_ROUTINE(CopyToolkitValueItem, 0x11001429, Thiscall, uint32_t(uint32_t self, uint32_t other));
// Both words of a pair 0.
GUEST_ROUTINE(ConstructToolkitPair, 0x110014dd, Thiscall, uint32_t(uint32_t self));

// ---- one-line members ----

GUEST_ROUTINE(GetToolkitWordAt4, 0x110013fc, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetToolkitWordAt0, 0x110014a1, Thiscall, uint32_t(uint32_t self));
// Stores the value at +0, but 3 for anything of 3 or more (signed).
GUEST_ROUTINE(SetToolkitClampedWord, 0x1100140b, Thiscall, void(uint32_t self, int32_t value));
GUEST_ROUTINE(ToolkitKeepSelfE, 0x110014ab, Thiscall, uint32_t(uint32_t self, uint32_t ignored));

}  // namespace game::harvolink
