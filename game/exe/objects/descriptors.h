// The class descriptors of the key, track and component classes: small
// statics that carry a class's name (its run-time type name less the
// "class " keyword) and whose create operation is the class's factory. A
// ClassDescriptor (12 bytes) enters itself into the class registry; a
// ComponentClassDescriptor (16 bytes, with a kind word) hands itself to the
// LibraryRoot through slot 5 of its table and leaves it through slot 6.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The two descriptor layouts: where the name sits, and a component's kind.
inline constexpr uint32_t kClassDescriptorName = 4;
inline constexpr uint32_t kComponentDescriptorKind = 4;
inline constexpr uint32_t kComponentDescriptorName = 8;
// The LibraryRoot's table slots that take a component descriptor in and out.
inline constexpr uint32_t kRootAddDescriptorSlot = 20;
inline constexpr uint32_t kRootRemoveDescriptorSlot = 24;

// ---- constructors: build the name, then register ----
GUEST_ROUTINE(DescribeKeyTrackD, 0x488970, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeVector3KeyB, 0x488bb0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeKeyTrackE, 0x488da0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeMatrix3Key, 0x488fe0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeKeyTrackF, 0x4891d0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DescribeQuaternionKeyB, 0x489410, Thiscall, uint32_t(uint32_t self));
// Component descriptors, with their kind.
GUEST_ROUTINE(DescribeComponentA, 0x489620, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentB, 0x489ca0, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentC, 0x48a2e0, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentD, 0x48aa20, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentE, 0x48b160, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentF, 0x48b810, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentG, 0x48be80, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentH, 0x48c4f0, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentI, 0x48cb60, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentJ, 0x48d1f0, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentK, 0x48d860, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentL, 0x48ded0, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentM, 0x48e560, Thiscall, uint32_t(uint32_t self, uint32_t kind));
GUEST_ROUTINE(DescribeComponentN, 0x48ebf0, Thiscall, uint32_t(uint32_t self, uint32_t kind));

// ---- accessors shared by every descriptor of a kind ----
// The address of a class descriptor's name.
GUEST_ROUTINE(GetName, 0x489510, Thiscall, uint32_t(uint32_t self));
// The address of a component descriptor's name.
GUEST_ROUTINE(GetComponentClassName, 0x48dff0, Thiscall, uint32_t(uint32_t self));
// A component descriptor's kind word.
GUEST_ROUTINE(GetComponentClassKind, 0x48cc80, Thiscall, uint32_t(uint32_t self));

// ---- deleting destructors, reached only through the classes' tables ----
// One per class, each storing its class's own table first. The class
// descriptors leave the registry (by name), the component descriptors the
// LibraryRoot while there is one; bit 0 of the flags frees the storage.
struct DescriptorDeleter {
  uint32_t address;    // the deleting destructor
  uint32_t table;      // the class's own table
  uint32_t record;     // the function record its frame handler hands on
};
inline constexpr int kClassDescriptorDeleterCount = 17;
inline constexpr DescriptorDeleter kClassDescriptorDeleters[kClassDescriptorDeleterCount] = {
    {0x48f370, 0x4b18ac, 0x4ba348}, {0x48f420, 0x4b188c, 0x4ba378}, {0x48f4d0, 0x4b193c, 0x4ba3a8},
    {0x48f580, 0x4b192c, 0x4ba3d8}, {0x48f630, 0x4b190c, 0x4ba408}, {0x48f6e0, 0x4b18fc, 0x4ba438},
    {0x48f790, 0x4b18ec, 0x4ba468}, {0x48f840, 0x4b18dc, 0x4ba498}, {0x48f8f0, 0x4b18cc, 0x4ba4c8},
    {0x48f9a0, 0x4b18bc, 0x4ba4f8}, {0x48fa50, 0x4b189c, 0x4ba528}, {0x48fb00, 0x4b1b7c, 0x4ba558},
    {0x48fbb0, 0x4b1b6c, 0x4ba588}, {0x48fc60, 0x4b1b5c, 0x4ba5b8}, {0x48fd10, 0x4b1b4c, 0x4ba5e8},
    {0x48fdc0, 0x4b1b3c, 0x4ba618}, {0x48fe70, 0x4b1b2c, 0x4ba648},
};
inline constexpr int kComponentDescriptorDeleterCount = 14;
inline constexpr DescriptorDeleter kComponentDescriptorDeleters[kComponentDescriptorDeleterCount] = {
    {0x48ff20, 0x4b1b0c, 0x4ba678}, {0x48fff0, 0x4b1aec, 0x4ba6a8}, {0x4900c0, 0x4b1acc, 0x4ba6d8},
    {0x490190, 0x4b1aac, 0x4ba708}, {0x490260, 0x4b1a8c, 0x4ba738}, {0x490330, 0x4b1a6c, 0x4ba768},
    {0x490400, 0x4b1a4c, 0x4ba798}, {0x4904d0, 0x4b1a2c, 0x4ba7c8}, {0x4905a0, 0x4b1a0c, 0x4ba7f8},
    {0x490670, 0x4b19ec, 0x4ba828}, {0x490740, 0x4b19cc, 0x4ba858}, {0x490810, 0x4b19ac, 0x4ba888},
    {0x4908e0, 0x4b198c, 0x4ba8b8}, {0x4909b0, 0x4b194c, 0x4ba8e8},
};
// Unwind entries and frame handler of a deleting destructor, from its start.
inline constexpr uint32_t kClassDeleterNameUnwind = 0x60, kClassDeleterBaseUnwind = 0x6d,
                          kClassDeleterHandler = 0x94;
inline constexpr uint32_t kComponentDeleterNameUnwind = 0x75, kComponentDeleterBaseUnwind = 0x82,
                          kComponentDeleterHandler = 0xa9;

}  // namespace game::exe
