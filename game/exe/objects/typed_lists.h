// The typed lists of the library's objects and their iterators: the list
// destructors (the list's own table back, every node handed to its node
// deletion, then the toolkit list), the iterator destructors, copies and
// assignment, the order objects of two sorts, and the base-part destructors
// of the library root and the library scene.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/library_root.h"  // the root's tables

namespace game::exe {

using namespace recomp;

// Toolkit iterator copy construction and assignment (import slots).

// ---- the library root's and the scene's lists (tables in library_root.h
// and library_scene.h) ----
GUEST_ROUTINE(DestroyDescriptorList, 0x4a4a70, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySceneList, 0x4a4ba0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyAttachedObjectList, 0x4a4610, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySubscriptionList, 0x4a4740, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyPendingEventList, 0x4a4870, Thiscall, void(uint32_t self));

// ---- iterators: each destructor the toolkit iterator's ----
GUEST_ROUTINE(DestroyAttachedListIterator, 0x4a3240, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySubscriptionListIterator, 0x4a32a0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyEventListIterator, 0x4a33c0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyDescriptorListIterator, 0x4a35e0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySceneListIterator, 0x4a3640, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyToolkitMemberA, 0x4a36c0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyPathListIterator, 0x4a37a0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyToolkitMemberB, 0x4a3d40, Thiscall, void(uint32_t self));
// Copies of an iterator (standing on the source's node); `self`. A copies
// iterators over the clock's lists, B and the assignment those over an
// object group's named values while it sorts them.
GUEST_ROUTINE(CopyTypedIteratorA, 0x4a52d0, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(CopyTypedIteratorB, 0x4a5340, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(AssignTypedIterator, 0x4a5260, Thiscall, uint32_t(uint32_t self, uint32_t source));

// ---- order objects (no data: their tables only; the clock's in
// library_scene.h) ----
inline constexpr uint32_t kValueOrderBaseTable = 0x4b386cu;
GUEST_ROUTINE(DestroyClockEventOrder, 0x4a3360, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyValueListOrder, 0x4a3ea0, Thiscall, void(uint32_t self));

// A one-word handle holding no object; `self`.
GUEST_ROUTINE(ConstructNullRefHandle, 0x4a3210, Thiscall, uint32_t(uint32_t self));

// ---- base parts of the root and the scene ----
GUEST_ROUTINE(DestroyLibraryRootBase, 0x4a34a0, Thiscall, void(uint32_t self));
// The root's slot 0: DestroyLibraryRoot, freed with bit 0; the root.
GUEST_ROUTINE(DeleteLibraryRoot, 0x4a35a0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroySceneBase, 0x4a30d0, Thiscall, void(uint32_t self));

}  // namespace game::exe
