// What the object library's core reaches of its component, streamable,
// shared-base and key-track classes, whose code comes with later work.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- shared base methods ----

// The component object of `object` for the two names and the kind, or 0
// (C convention).
GUEST_ROUTINE(CastObjectPartB, 0x495c99, Cdecl,
              uint32_t(uint32_t object, uint32_t first_name, uint32_t second_name, uint32_t kind));
// The address of the component object's Matrix4.
GUEST_ROUTINE(GetObjectPartB, 0x495a53, Thiscall, uint32_t(uint32_t self));
// Builds the 36-byte LibraryRoot in place.
GUEST_ROUTINE(ConstructLibraryRoot, 0x498911, Thiscall, uint32_t(uint32_t self));

// ---- descriptor constructors ----
// Class descriptors that build their name and register themselves.
GUEST_ROUTINE(DescribeKeyTrackD, 0x488970, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeVector3KeyB, 0x488bb0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeKeyTrackE, 0x488da0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeMatrix3Key, 0x488fe0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeKeyTrackF, 0x4891d0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeQuaternionKeyB, 0x489410, Thiscall, uint32_t(uint32_t self));
// Component descriptors (with their number) that add themselves to the LibraryRoot.
GUEST_ROUTINE(DescribeComponentA, 0x489620, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentB, 0x489ca0, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentC, 0x48a2e0, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentD, 0x48aa20, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentE, 0x48b160, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentF, 0x48b810, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentG, 0x48be80, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentH, 0x48c4f0, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentI, 0x48cb60, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentJ, 0x48d1f0, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentK, 0x48d860, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentL, 0x48ded0, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentM, 0x48e560, Thiscall, uint32_t(uint32_t self, uint32_t number));
GUEST_ROUTINE(DescribeComponentN, 0x48ebf0, Thiscall, uint32_t(uint32_t self, uint32_t number));

// ---- streamable classes and key tracks ----
// Constructors of classes with Streamable as a virtual base take the
// most-derived flag; the others take nothing.

GUEST_ROUTINE(ConstructObjectGroupC, 0x4a1c92, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructStreamObjectD, 0x4a6fd8, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructStreamObjectE, 0x4a76bf, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructKeyTrackA, 0x4a7e0a, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructKeyTrackB, 0x4a8cb6, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructKeyTrackC, 0x4a9bb9, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructScalarKey, 0x4a86c7, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ConstructVector3Key, 0x4a9595, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ConstructQuaternionKey, 0x4aa4a2, Thiscall, uint32_t(uint32_t self));

}  // namespace game::exe
