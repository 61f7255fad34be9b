// Reference-counted handles and object lists.
//
// A RefHandle is one word, an object's address or 0; the object counts its
// handles at +8 and is deleted through its Streamable part when a release
// leaves the count at 0 or below. An ObjectList is a toolkit list (table
// kObjectListTable) whose cells each hold a RefHandle.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kRefCount = 8;
inline constexpr uint32_t kObjectListTable = 0x4b1174u;
// What ReadObjectList casts the objects ReadObject hands back to: the class
// every element of a list has.
inline constexpr uint32_t kListElementType = 0x4f6a10u;
// Element slots the searches ask: the name (a ToolkitString's address) and
// the kind code.
inline constexpr uint32_t kElementName = 4;
inline constexpr uint32_t kElementKind = 12;

// Copy-constructs a handle from the one at `source` and counts the reference.
GUEST_ROUTINE(RefHandleAssign, 0x405cb0, Thiscall, uint32_t(uint32_t self, uint32_t source));
// Drops the handle's reference (the handle word keeps the address).
GUEST_ROUTINE(RefHandleRelease, 0x405cd0, Thiscall, void(uint32_t self));
// Appends the objects of an object stream, stopping at the first that is
// not an element of the list's class.
GUEST_ROUTINE(ReadObjectList, 0x483b39, Thiscall, void(uint32_t self, uint32_t stream));
// Builds at `result` a handle to the first element of kind 0 (or kind 2)
// with the name, or a null handle; returns `result`.
GUEST_ROUTINE(FindObjectByName, 0x4837cd, Thiscall, uint32_t(uint32_t self, uint32_t result, uint32_t name));
GUEST_ROUTINE(FindObjectByKindAndName, 0x483970, Thiscall,
              uint32_t(uint32_t self, uint32_t result, uint32_t name));
GUEST_ROUTINE(ObjectListIsEmpty, 0x4837ae, Thiscall, uint32_t(uint32_t self));
// Moves every cell of `source`, in order, to the end of the list.
GUEST_ROUTINE(ObjectListAppendAll, 0x483b14, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(ObjectListClear, 0x483cca, Thiscall, void(uint32_t self));

}  // namespace game::exe
