// The object library's start-up and its 31 static descriptors: the
// LibraryRoot, 17 class descriptors registered with the class registry (11
// built here, 6 by their own constructors) and 14 component descriptors
// that add themselves to the root. Each static is built once, behind a guard
// bit, and its destructor queued with atexit, so they die at exit in the
// reverse order: row 31 first.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"
#include "exe/objects/descriptors.h"

namespace game::exe {

using namespace recomp;

// The LibraryRoot (36 bytes), or 0 while the library is not running.
inline constexpr uint32_t kLibraryRootPointer = 0x4f68f0u;
inline constexpr uint32_t kLibraryRootSize = 36;
// The descriptors' two abstract bases.
inline constexpr uint32_t kDescriptorBaseATable = 0x4b191cu;
inline constexpr uint32_t kDescriptorBaseBTable = 0x4b196cu;

// One static descriptor.
struct StaticDescriptor {
  uint32_t guard;        // guard byte
  uint8_t bit;           // and its bit
  uint32_t object;       // the static
  bool component;        // kind B (a ComponentDescriptor, 16 bytes), else kind A (12 bytes)
  uint32_t table;        // its own table
  uint32_t type;         // the type record its name comes from
  uint32_t constructor;  // 0: built inline by RegisterObjectClasses
  uint32_t number;       // handed to a component descriptor's constructor
  uint32_t destructor;   // its exit entry
  // The exit entry's frame handler and function record, and its unwind
  // entries for the name and the base part.
  uint32_t handler, record, name_unwind, base_unwind;
};
inline constexpr int kStaticDescriptorCount = 31;
inline constexpr StaticDescriptor kStaticDescriptors[kStaticDescriptorCount] = {
    // guard, bit, static, component, table, type, constructor, number, exit entry,
    // its frame handler, function record, name unwind, base unwind
    {0x524124, 0x01, 0x524210, false, 0x4b18ac, 0x4f6a98, 0, 0, 0x487a82, 0x487afb, 0x4b92f8, 0x487ade, 0x487aeb},  // row 1
    {0x524124, 0x02, 0x524258, false, 0x4b188c, 0x4f6a78, 0, 0, 0x4879f1, 0x487a6a, 0x4b92c8, 0x487a4d, 0x487a5a},  // row 2
    {0x524124, 0x04, 0x5240f8, false, 0x4b193c, 0x4f6e50, 0, 0, 0x487960, 0x4879d9, 0x4b9298, 0x4879bc, 0x4879c9},  // row 3
    {0x524124, 0x08, 0x524220, false, 0x4b192c, 0x4f6e30, 0, 0, 0x4878cf, 0x487948, 0x4b9268, 0x48792b, 0x487938},  // row 4
    {0x524124, 0x10, 0x524118, false, 0x4b190c, 0x4f6e10, 0, 0, 0x48783e, 0x4878b7, 0x4b9238, 0x48789a, 0x4878a7},  // row 5
    {0x524124, 0x20, 0x524190, false, 0x4b18fc, 0x4f6de8, 0, 0, 0x4877ad, 0x487826, 0x4b9208, 0x487809, 0x487816},  // row 6
    {0x524124, 0x40, 0x524148, false, 0x4b18ec, 0x4f6dc8, 0, 0, 0x48771c, 0x487795, 0x4b91d8, 0x487778, 0x487785},  // row 7
    {0x524124, 0x80, 0x524180, false, 0x4b18dc, 0x4f6da0, 0, 0, 0x48768b, 0x487704, 0x4b91a8, 0x4876e7, 0x4876f4},  // row 8
    {0x524168, 0x01, 0x5241d0, false, 0x4b18cc, 0x4f6d80, 0, 0, 0x4875fa, 0x487673, 0x4b9178, 0x487656, 0x487663},  // row 9
    {0x524168, 0x02, 0x5241c0, false, 0x4b18bc, 0x4f6d50, 0, 0, 0x487569, 0x4875e2, 0x4b9148, 0x4875c5, 0x4875d2},  // row 10
    {0x524168, 0x04, 0x5240e8, false, 0x4b189c, 0x4f6d30, 0, 0, 0x4874d8, 0x487551, 0x4b9118, 0x487534, 0x487541},  // row 11
    {0x524168, 0x08, 0x5241e0, false, 0x4b1b7c, 0x4f7330, DescribeKeyTrackD.address, 0, 0x487447, 0x4874c0, 0x4b90e8, 0x4874a3, 0x4874b0},  // row 12
    {0x524168, 0x10, 0x524230, false, 0x4b1b6c, 0x4f7358, DescribeVector3KeyB.address, 0, 0x4873b6, 0x48742f, 0x4b90b8, 0x487412, 0x48741f},  // row 13
    {0x524168, 0x20, 0x5241f0, false, 0x4b1b5c, 0x4f7378, DescribeKeyTrackE.address, 0, 0x487325, 0x48739e, 0x4b9088, 0x487381, 0x48738e},  // row 14
    {0x524168, 0x40, 0x524088, false, 0x4b1b4c, 0x4f73a0, DescribeMatrix3Key.address, 0, 0x487294, 0x48730d, 0x4b9058, 0x4872f0, 0x4872fd},  // row 15
    {0x524168, 0x80, 0x5241b0, false, 0x4b1b3c, 0x4f73c0, DescribeKeyTrackF.address, 0, 0x487203, 0x48727c, 0x4b9028, 0x48725f, 0x48726c},  // row 16
    {0x52419c, 0x01, 0x524200, false, 0x4b1b2c, 0x4f73f0, DescribeQuaternionKeyB.address, 0, 0x487172, 0x4871eb, 0x4b8ff8, 0x4871ce, 0x4871db},  // row 17
    {0x52419c, 0x02, 0x524158, true, 0x4b1b0c, 0x4f7410, DescribeComponentA.address, 2, 0x4870cc, 0x48715a, 0x4b8fc8, 0x48713d, 0x48714a},  // row 18
    {0x52419c, 0x04, 0x5241a0, true, 0x4b1aec, 0x4f74a0, DescribeComponentB.address, 2, 0x487026, 0x4870b4, 0x4b8f98, 0x487097, 0x4870a4},  // row 19
    {0x52419c, 0x08, 0x5240c0, true, 0x4b1acc, 0x4f74c8, DescribeComponentC.address, 1, 0x486f80, 0x48700e, 0x4b8f68, 0x486ff1, 0x486ffe},  // row 20
    {0x52419c, 0x10, 0x524278, true, 0x4b1aac, 0x4f7550, DescribeComponentD.address, 0, 0x486eda, 0x486f68, 0x4b8f38, 0x486f4b, 0x486f58},  // row 21
    {0x52419c, 0x20, 0x524268, true, 0x4b1a8c, 0x4f75c8, DescribeComponentE.address, 5, 0x486e34, 0x486ec2, 0x4b8f08, 0x486ea5, 0x486eb2},  // row 22
    {0x52419c, 0x40, 0x524170, true, 0x4b1a6c, 0x4f7600, DescribeComponentF.address, 3, 0x486d8e, 0x486e1c, 0x4b8ed8, 0x486dff, 0x486e0c},  // row 23
    {0x52419c, 0x80, 0x524298, true, 0x4b1a4c, 0x4f7680, DescribeComponentG.address, 3, 0x486ce8, 0x486d76, 0x4b8ea8, 0x486d59, 0x486d66},  // row 24
    {0x524250, 0x01, 0x524138, true, 0x4b1a2c, 0x4f76a8, DescribeComponentH.address, 3, 0x486c42, 0x486cd0, 0x4b8e78, 0x486cb3, 0x486cc0},  // row 25
    {0x524250, 0x02, 0x524098, true, 0x4b1a0c, 0x4f76d0, DescribeComponentI.address, 3, 0x486b9c, 0x486c2a, 0x4b8e48, 0x486c0d, 0x486c1a},  // row 26
    {0x524250, 0x04, 0x5240d0, true, 0x4b19ec, 0x4f76f8, DescribeComponentJ.address, 3, 0x486af6, 0x486b84, 0x4b8e18, 0x486b67, 0x486b74},  // row 27
    {0x524250, 0x08, 0x524240, true, 0x4b19cc, 0x4f7720, DescribeComponentK.address, 3, 0x486a50, 0x486ade, 0x4b8de8, 0x486ac1, 0x486ace},  // row 28
    {0x524250, 0x10, 0x524128, true, 0x4b19ac, 0x4f7748, DescribeComponentL.address, 3, 0x4869aa, 0x486a38, 0x4b8db8, 0x486a1b, 0x486a28},  // row 29
    {0x524250, 0x20, 0x524288, true, 0x4b198c, 0x4f7790, DescribeComponentM.address, 3, 0x486904, 0x486992, 0x4b8d88, 0x486975, 0x486982},  // row 30
    {0x524250, 0x40, 0x524108, true, 0x4b194c, 0x4f77b8, DescribeComponentN.address, 3, 0x48685e, 0x4868ec, 0x4b8d58, 0x4868cf, 0x4868dc},  // row 31
};

// Builds the root and the statics not built yet; 1.
GUEST_ROUTINE(RegisterObjectClasses, 0x485900, Cdecl, uint32_t());
// Deletes the root and clears its pointer.
GUEST_ROUTINE(ShutdownObjectLibrary, 0x487b13, Cdecl, void());
GUEST_ROUTINE(DestroyDescriptorBaseA, 0x487c20, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteDescriptorBaseA, 0x487c40, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroyDescriptorBaseB, 0x487c80, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteDescriptorBaseB, 0x487ca0, Thiscall, uint32_t(uint32_t self, uint32_t flags));

}  // namespace game::exe
