// The class registry: every streamable class's descriptor, found by the
// class's name, so that an object stream can name an object's class and the
// reader can create it. Class names are the C runtime's type names without
// their first 6 characters (the keyword and a blank before the name).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The registry: a toolkit list with the registry's own table at +0, whose
// cells hold descriptor addresses.
inline constexpr uint32_t kClassRegistry = 0x524310u;
inline constexpr uint32_t kClassRegistryTable = 0x4b3c8cu;
inline constexpr uint32_t kClassRegistryDestroyed = 0x524328u;  // bit 0
// The string GetClassName answers, and its built bit.
inline constexpr uint32_t kClassNameCache = 0x524320u;
inline constexpr uint32_t kClassNameCacheBuilt = 0x524308u;  // bit 0
// The words before and after the name in the report of an unknown class.
inline constexpr uint32_t kUnknownClassText = 0x4f8494u;
inline constexpr uint32_t kUnknownClassTail = 0x4f8478u;
// Characters before the class name in a run-time type name.
inline constexpr uint32_t kTypeNamePrefix = 6;

// Descriptor slots: the name (a ToolkitString's address) and Create(stream).
inline constexpr uint32_t kDescriptorName = 4;
inline constexpr uint32_t kDescriptorCreate = 8;

// ---- routines ----

// Static initialiser: builds the registry and queues its exit destructor.
GUEST_ROUTINE(InitClassRegistry, 0x4af2a2, Cdecl, void());
GUEST_ROUTINE(ConstructClassRegistry, 0x4af2ac, Cdecl, void());
// The registry's exit destructor; a second call does nothing.
GUEST_ROUTINE(DestroyClassRegistry, 0x4af309, Cdecl, void());
// Adds a descriptor unless a class of its name is registered already.
GUEST_ROUTINE(RegisterClass, 0x4af36d, Cdecl, void(uint32_t descriptor));
// Removes the first registration whose descriptor answers the same name as
// `object` (by name, not by address).
GUEST_ROUTINE(UnregisterClass, 0x4af3fb, Cdecl, void(uint32_t object));
// The descriptor registered under the name (a ToolkitString), or 0.
GUEST_ROUTINE(FindClassByName, 0x4af63a, Cdecl, uint32_t(uint32_t name));
// Creates the object of the named class from the stream (the descriptor's
// Create); 0 for a failed read, or for an unknown class after a report.
GUEST_ROUTINE(CreateObjectByName, 0x4af552, Cdecl, uint32_t(uint32_t stream, uint32_t name));
// A class name from the stream, then the object of that class.
GUEST_ROUTINE(ReadObject, 0x4af4ed, Cdecl, uint32_t(uint32_t stream));
// Streamable slot 4: the class name, then the object's data (its Write's answer).
GUEST_ROUTINE(WriteObject, 0x4af27e, Thiscall, uint32_t(uint32_t self, uint32_t stream));
// The object's run-time class name, in the shared cache (kClassNameCache).
GUEST_ROUTINE(GetClassName, 0x4af19f, Thiscall, uint32_t(uint32_t self));
// The registry's cell copy and release, and its deleting destructor.
GUEST_ROUTINE(CopyRegistryCell, 0x4af6e5, Thiscall, uint32_t(uint32_t self, uint32_t cell));
GUEST_ROUTINE(DeleteRegistryCell, 0x4af753, Thiscall, void(uint32_t self, uint32_t cell));
GUEST_ROUTINE(DeleteClassRegistry, 0x4af762, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// The executable's list-iterator destructor (this-call, ECX = the iterator).
GUEST_ROUTINE(DestroyListIterator, 0x4854c0, Thiscall, void(uint32_t self));

}  // namespace game::exe
