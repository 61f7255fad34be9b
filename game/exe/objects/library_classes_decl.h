// What the object library's core reaches of its component, streamable,
// shared-base and key-track classes, whose code comes with later work.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/typed_lists.h"

namespace game::exe {

using namespace recomp;

// ---- shared base methods ----

// The component object of `object` for the two names and the kind, or 0
// (C convention).
GUEST_ROUTINE(CastObjectPartB, 0x495c99, Cdecl,
              uint32_t(uint32_t object, uint32_t first_name, uint32_t second_name, uint32_t kind));
// The address of the component object's Matrix4.
GUEST_ROUTINE(GetObjectPartB, 0x495a53, Thiscall, uint32_t(uint32_t self));
// The LibraryRoot's neighbour: a LibraryScene built in 68 bytes from its
// name (a ToolkitString). The root's base-part, list and iterator
// destructors are in typed_lists.h.
GUEST_ROUTINE(ConstructLibraryScene, 0x4965df, Thiscall, uint32_t(uint32_t self, uint32_t name));

// ---- streamable classes and key tracks ----
// Constructors of classes with Streamable as a virtual base take the
// most-derived flag; the others take nothing.

GUEST_ROUTINE(ConstructStreamObjectD, 0x4a6fd8, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructStreamObjectE, 0x4a76bf, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));

}  // namespace game::exe
