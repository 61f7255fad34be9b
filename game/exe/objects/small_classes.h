// The library's small classes and static texts: the no-parent marker and
// the names of the kind codes, named values, owned-object holders, list
// holders and their lists, function callbacks, the release of a held
// interface, and do-nothing operations the game's tables name.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- static texts ----

// The text that marks a collection's root node (a ToolkitString).
inline constexpr uint32_t kNoParentMarkerString = 0x524080u;
inline constexpr uint32_t kNoParentMarkerText = 0x4f68f4u;
// The names of the kind codes 0 to 6: seven ToolkitStrings, 5 and 6 empty.
inline constexpr uint32_t kObjectKindNames = 0x524048u;
inline constexpr uint32_t kObjectKindTexts[] = {0x4f68fcu, 0x4f6904u, 0x4f690cu, 0x4f6918u, 0x4f6924u};

// Start-up initialisers of the two static texts: each builds its strings
// and queues their destruction at exit.
GUEST_ROUTINE(InitNoParentMarker, 0x483280, Cdecl, void());
GUEST_ROUTINE(ConstructNoParentMarker, 0x48329a, Cdecl, void());
GUEST_ROUTINE(QueueNoParentMarkerDestructor, 0x4832bc, Cdecl, int32_t());
GUEST_ROUTINE(DestroyNoParentMarker, 0x4832d9, Cdecl, void());
GUEST_ROUTINE(InitObjectKindNames, 0x4832f4, Cdecl, void());
GUEST_ROUTINE(ConstructObjectKindNames, 0x48330e, Cdecl, void());
GUEST_ROUTINE(QueueObjectKindNamesDestructor, 0x4833bd, Cdecl, int32_t());
GUEST_ROUTINE(DestroyObjectKindNames, 0x4833da, Cdecl, void());

// ---- named values: +0 a float, +4 its name ----

GUEST_ROUTINE(ConstructNamedValue, 0x483464, Thiscall, uint32_t(uint32_t self, uint32_t value, uint32_t name));
GUEST_ROUTINE(GetNamedValue, 0x4834e0, Thiscall, double(uint32_t self));
GUEST_ROUTINE(GetNameMember, 0x4834fb, Thiscall, uint32_t(uint32_t self));
// 1 when a's value is greater than b's (0 for NaN on either side).
GUEST_ROUTINE(NamedValueGreater, 0x483517, Thiscall, uint32_t(uint32_t self, uint32_t a, uint32_t b));

// ---- owned-object holders: +0 a value, +4 a float key, +8 an owned object ----

GUEST_ROUTINE(ConstructOwnedObjectHolder, 0x483d16, Thiscall, uint32_t(uint32_t self, uint32_t value, uint32_t key));
// The holder's destructor: deletes the owned object, if any.
GUEST_ROUTINE(DeleteOwnedObject, 0x483d4c, Thiscall, void(uint32_t self));
// Copy constructor: value and key, and a clone of the owned object (its
// slot 1), or 0.
GUEST_ROUTINE(CopyOwnedObject, 0x483d99, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(AssignOwnedObjectHolder, 0x483dfd, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(GetHolderValue, 0x483ea4, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetHolderKey, 0x483ebf, Thiscall, double(uint32_t self));
GUEST_ROUTINE(GetOwnedObject, 0x483edb, Thiscall, uint32_t(uint32_t self));
// Takes ownership of `object`, deleting the one held before; `object`.
GUEST_ROUTINE(SetOwnedObject, 0x483ef7, Thiscall, uint32_t(uint32_t self, uint32_t object));
// 1 when a's key is greater than b's (b's taken as a float).
GUEST_ROUTINE(HolderKeyGreater, 0x483f5e, Thiscall, uint32_t(uint32_t self, uint32_t a, uint32_t b));

// ---- list holders: +0 table, +4 a HolderList of element addresses ----

inline constexpr uint32_t kListHolderSize = 20;
inline constexpr uint32_t kListHolderBaseTable = 0x4b17f4u;
inline constexpr uint32_t kListHolderTable = 0x4b17e4u;
inline constexpr uint32_t kHolderListTable = 0x4b17d4u;

// A new holder whose list refers to the same elements, or 0.
GUEST_ROUTINE(CloneListHolder, 0x483561, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DestroyListHolderBase, 0x4851f0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteListHolderBase, 0x485210, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteListHolder, 0x485250, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroyHolderList, 0x485560, Thiscall, void(uint32_t self));
GUEST_ROUTINE(CopyHolderListCell, 0x4855e0, Thiscall, uint32_t(uint32_t self, uint32_t cell));
GUEST_ROUTINE(DeleteHolderList, 0x4857c0, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- other operations ----

// Deletes the object in ECX through its slot 0 (when there is one).
GUEST_ROUTINE(DeleteSelf, 0x48368b, Thiscall, void(uint32_t self));
// FunctionCallback: +4 a C function of two arguments, +8 a value.
GUEST_ROUTINE(GetFunctionCallbackValue, 0x483769, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(InvokeFunctionCallback, 0x483785, Thiscall, uint32_t(uint32_t self, uint32_t a, uint32_t b));
// ECX = an object whose second word is an interface: releases it through
// slot 2 of its table (a this-call), when there is one.
GUEST_ROUTINE(ReleaseHeldObject, 0x42e680, Thiscall, void(uint32_t holder));

}  // namespace game::exe
