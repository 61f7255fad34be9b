// Routines of the component base, the streamable classes and the library
// lists that the scene, the value components and the scene nodes call, whose
// code comes with the neighbouring work on the object library.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/component_base.h"

namespace game::exe {

using namespace recomp;

// ---- component binding ----

// The common binding of a component to its source (a handle by value) and
// group: nonzero on success.
GUEST_ROUTINE(ComponentBind, 0x49ae07, Thiscall, uint32_t(uint32_t self, uint32_t source, uint32_t group));

// ---- streamable classes ----

GUEST_ROUTINE(ConstructKeyTrackBase, 0x49b35e, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructObjectGroupA, 0x49c92b, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructStreamableObject, 0x49a526, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ReadStreamableObject, 0x49a9c4, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteStreamableObject, 0x49ac2e, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(ConstructObjectGroupB, 0x49ffd8, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ReadObjectGroupB, 0x4a021f, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteObjectGroupB, 0x4a0482, Thiscall, uint32_t(uint32_t self, uint32_t stream));

// ---- the scene's list members and base part ----

GUEST_ROUTINE(DestroyAttachedObjectList, 0x4a4610, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySubscriptionList, 0x4a4740, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroyPendingEventList, 0x4a4870, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DestroySceneBase, 0x4a30d0, Thiscall, void(uint32_t self));

}  // namespace game::exe
