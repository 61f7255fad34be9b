// What the object library's core reaches of its component, streamable,
// shared-base and key-track classes, whose code comes with later work.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/value_components.h"

namespace game::exe {

using namespace recomp;

// ---- shared base methods ----

// The LibraryRoot's neighbours: the root's base class destructor, and the
// destructors of its two lists and of their iterators.
GUEST_ROUTINE(DestroyLibraryRootBase, 0x4a34a0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyDescriptorList, 0x4a4a70, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySceneList, 0x4a4ba0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyDescriptorListIterator, 0x4a35e0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySceneListIterator, 0x4a3640, Thiscall, void(uint32_t self));

// ---- streamable classes and key tracks ----
// Constructors of classes with Streamable as a virtual base take the
// most-derived flag; the others take nothing.

GUEST_ROUTINE(ConstructObjectGroupC, 0x4a1c92, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
// ConstructStreamObjectD and E: exe/objects/scene_nodes.h.
GUEST_ROUTINE(ConstructKeyTrackA, 0x4a7e0a, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructKeyTrackB, 0x4a8cb6, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructKeyTrackC, 0x4a9bb9, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructScalarKey, 0x4a86c7, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ConstructVector3Key, 0x4a9595, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ConstructQuaternionKey, 0x4aa4a2, Thiscall, uint32_t(uint32_t self));

}  // namespace game::exe
