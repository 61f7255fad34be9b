// Value components: the components that hold one value the game writes
// directly (a float in ComponentL, a 3-vector in ComponentM, a Matrix4 in
// ComponentN, each at +68) and hand it to the library through their
// evaluate operation. An owner keeps them in a child group of a fixed name,
// each named after two names the game chooses; the game finds or creates
// them, and takes them out again, through the routines here. Beside them
// stand the library's static interface names and four small accessors.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Where the value lies in each component.
inline constexpr uint32_t kValueComponentValue = 68;
// The 92-byte record a value component is created from, and its fields.
inline constexpr uint32_t kValueSourceSize = 92;
inline constexpr uint32_t kValueSourceClassName = 12, kValueSourceName = 20, kValueSourceCode = 48,
                          kValueSourceFirst = 52, kValueSourceSecond = 60;
inline constexpr uint32_t kComponentGroupSize = 88;
inline constexpr uint32_t kComponentGroupNameMember = 20;

// ---- data of the game ----

// Static ToolkitStrings: the value-component group's name and two
// interface names (each destroyed once, under bit 0 of its guard byte).
inline constexpr uint32_t kComponentGroupName = 0x5242a8u, kComponentGroupNameText = 0x4f7864u;
inline constexpr uint32_t kInterfaceNameA = 0x5242b0u, kInterfaceNameAText = 0x4f78c8u, kInterfaceNameAGuard = 0x5242c0u;
inline constexpr uint32_t kInterfaceNameB = 0x5242b8u, kInterfaceNameBText = 0x4f78dcu, kInterfaceNameBGuard = 0x5242c4u;
// Class names of the two components the game asks for, and the text
// between the two names of a component's name.
inline constexpr uint32_t kScalarComponentClassText = 0x4f7870u;
inline constexpr uint32_t kMatrixComponentClassText = 0x4f78a0u;
inline constexpr uint32_t kValueNameSeparatorText = 0x4f78bcu;
// Run-time types.
inline constexpr uint32_t kValueComponentType = 0x4f7648u;
inline constexpr uint32_t kScalarComponentType = 0x4f7748u;
inline constexpr uint32_t kMatrixComponentType = 0x4f77b8u;
// The code no value has is kUnsetCode.

// Owner operations, by byte offset in its primary table: add a child (a
// handle by value, 1, 0), remove a child, find a child by name.
inline constexpr uint32_t kOwnerAddChildSlot = 4, kOwnerRemoveChildSlot = 8, kOwnerFindChildSlot = 24;
// Group operations: 0 when empty, add, remove, find by name.
inline constexpr uint32_t kGroupIsEmptySlot = 8, kGroupAddSlot = 16, kGroupRemoveSlot = 20, kGroupFindSlot = 24;

// ---- the game's entries ----

// The owner's ComponentL (CastObjectPartA) or ComponentN (CastObjectPartB)
// of the two names (ToolkitStrings), found or created, or 0.
GUEST_ROUTINE(CastObjectPartA, 0x495b5b, Cdecl,
              uint32_t(uint32_t owner, uint32_t first_name, uint32_t second_name, uint32_t code));
GUEST_ROUTINE(CastObjectPartB, 0x495c99, Cdecl,
              uint32_t(uint32_t owner, uint32_t first_name, uint32_t second_name, uint32_t code));
// The value component named first + separator + second in the owner's group,
// or one of the class named created, bound and added; 0 when none results.
GUEST_ROUTINE(FindOrCreateValueComponent, 0x495d38, Cdecl,
              uint32_t(uint32_t owner, uint32_t first_name, uint32_t second_name, uint32_t code,
                       uint32_t class_name));
GUEST_ROUTINE(FindOrCreateComponentGroup, 0x495fcb, Cdecl, uint32_t(uint32_t owner));
// Takes a value component out of the owner's group; an emptied group leaves the owner.
GUEST_ROUTINE(QueryObjectStatic, 0x4960f5, Cdecl, void(uint32_t owner, uint32_t component));

// ---- the components ----

// The address of the value (this + 68) the game writes.
GUEST_ROUTINE(GetObjectPartA, 0x495904, Thiscall, uint32_t(uint32_t part));
GUEST_ROUTINE(GetObjectPartB, 0x495a53, Thiscall, uint32_t(uint32_t self));
// Bind (ValueComponent slot 0): the common binding to the source (a handle
// by value) and group, then the value reset (0.0, or the identity); 1 or 0.
GUEST_ROUTINE(BindScalarComponentTrack, 0x495920, Thiscall, uint32_t(uint32_t self, uint32_t source, uint32_t group));
GUEST_ROUTINE(BindMatrixComponentTrack, 0x495a6f, Thiscall, uint32_t(uint32_t self, uint32_t source, uint32_t group));
// Evaluate: the value copied to `out` (the two other words are not read).
GUEST_ROUTINE(EvaluateScalarComponent, 0x4959e3, Thiscall, void(uint32_t self, uint32_t out, uint32_t, uint32_t));
GUEST_ROUTINE(EvaluateVector3Component, 0x495a22, Thiscall, void(uint32_t self, uint32_t out, uint32_t, uint32_t));
GUEST_ROUTINE(EvaluateMatrixComponent, 0x495b33, Thiscall, void(uint32_t self, uint32_t out, uint32_t, uint32_t));
// Deleting destructor of a common-layout component entered at its
// InterfaceRoot (object + 72); the object's start.
GUEST_ROUTINE(DeleteCommonComponentAlt, 0x4957d0, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- static names and small accessors ----

// Start-up initialisers of the static names: each builds its string and
// queues its destruction at exit; the getters answer the name's address.
GUEST_ROUTINE(InitComponentGroupName, 0x495890, Cdecl, void());
GUEST_ROUTINE(ConstructComponentGroupName, 0x4958aa, Cdecl, void());
GUEST_ROUTINE(RegisterComponentGroupNameExit, 0x4958cc, Cdecl, void());
GUEST_ROUTINE(DestroyComponentGroupName, 0x4958e9, Cdecl, void());
GUEST_ROUTINE(InitInterfaceNameA, 0x496160, Cdecl, void());
GUEST_ROUTINE(ConstructInterfaceNameA, 0x49617a, Cdecl, void());
GUEST_ROUTINE(RegisterInterfaceNameAExit, 0x49619c, Cdecl, void());
GUEST_ROUTINE(DestroyInterfaceNameA, 0x4961b9, Cdecl, void());
GUEST_ROUTINE(GetInterfaceNameA, 0x4961f1, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(InitInterfaceNameB, 0x49620c, Cdecl, void());
GUEST_ROUTINE(ConstructInterfaceNameB, 0x496226, Cdecl, void());
GUEST_ROUTINE(RegisterInterfaceNameBExit, 0x496248, Cdecl, void());
GUEST_ROUTINE(DestroyInterfaceNameB, 0x496265, Cdecl, void());
GUEST_ROUTINE(GetInterfaceNameB, 0x49629d, Thiscall, uint32_t(uint32_t self));
// Calls the C function at +4 with (a, b) and answers its result.
GUEST_ROUTINE(InvokeStoredFunction, 0x496338, Thiscall, uint32_t(uint32_t self, uint32_t a, uint32_t b));
GUEST_ROUTINE(GetWordAt4, 0x496544, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetWordAt8, 0x496560, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetMemberAt12, 0x49657c, Thiscall, uint32_t(uint32_t self));

}  // namespace game::exe
