// The class factories: a descriptor's Create (its slot 2). Each allocates
// its class's object, constructs it, lets it read itself from the stream and
// answers its Streamable part, or 0 (the object deleted) when the read fails.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Every factory: ECX = the descriptor (not used), the stream.
#define OBJECT_FACTORY(Name, Address) \
  GUEST_ROUTINE(Name, Address, Thiscall, uint32_t(uint32_t descriptor, uint32_t stream))
OBJECT_FACTORY(CreateStreamObjectA, 0x487d40);
OBJECT_FACTORY(CreateStreamObjectB, 0x487e30);
OBJECT_FACTORY(CreateObjectGroupC, 0x487f20);
OBJECT_FACTORY(CreateStreamObjectD, 0x488060);
OBJECT_FACTORY(CreateStreamObjectE, 0x4881a0);
OBJECT_FACTORY(CreateKeyTrackA, 0x4882e0);
OBJECT_FACTORY(CreateScalarKey, 0x488420);
OBJECT_FACTORY(CreateKeyTrackB, 0x488510);
OBJECT_FACTORY(CreateVector3Key, 0x488650);
OBJECT_FACTORY(CreateKeyTrackC, 0x488740);
OBJECT_FACTORY(CreateQuaternionKey, 0x488880);
OBJECT_FACTORY(CreateKeyTrackD, 0x488a70);
OBJECT_FACTORY(CreateVector3KeyB, 0x488cb0);
OBJECT_FACTORY(CreateKeyTrackE, 0x488ea0);
OBJECT_FACTORY(CreateMatrix3Key, 0x4890e0);
OBJECT_FACTORY(CreateKeyTrackF, 0x4892d0);
OBJECT_FACTORY(CreateQuaternionKeyB, 0x489530);
#undef OBJECT_FACTORY

// The small base class under a few library objects (table kDescriptorBaseCTable).
inline constexpr uint32_t kDescriptorBaseCTable = 0x4b1b8cu;
GUEST_ROUTINE(DestroyDescriptorBaseC, 0x487ce0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteDescriptorBaseC, 0x487d00, Thiscall, uint32_t(uint32_t self, uint32_t flags));

}  // namespace game::exe
