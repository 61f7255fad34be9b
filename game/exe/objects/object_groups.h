// The object groups: StreamableObjects that hold counted references to
// other library objects (their members) and may carry a node tree.
//
// ObjectGroupA (88 bytes): the StreamableObject part, +48 members
// (ObjectList), +64 node tree (StreamObjectA, owned), +68 position x, y, z,
// +80 displacement word, +84 Streamable. Kind 2.
// ObjectGroupC (104 bytes): an ObjectGroupA, +80 named values
// (NamedValueList), +96 displacement word, +100 Streamable.
// ObjectGroupB (76 bytes): the StreamableObject part, +48 members, +64 node
// tree, +68 displacement word, +72 Streamable. Kind 0.
//
// Records: A and B: u16 version 0, u32 member count and the class-tagged
// members, u16 tree flag and (when not 0) the class-tagged tree, then the
// StreamableObject record; A keeps only the tree root's translation, B the
// tree itself, bound to its members by name. C: u16 version 1, u32 count and
// the named values (f32, string), then the ObjectGroupA record (version 0
// has no values).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kObjectGroupMembers = 48;
inline constexpr uint32_t kObjectGroupTree = 64;
inline constexpr uint32_t kObjectGroupPosition = 68;

// ---- ObjectGroupA ----
inline constexpr uint32_t kObjectGroupASize = 88;
inline constexpr uint32_t kObjectGroupAStreamable = 84;
inline constexpr uint32_t kObjectGroupAKind = 2;
// A whole ObjectGroupA keeps class data (its three tables and its type
// records) at a place of the game's data only the copy's constructor code
// gives: the start reads it there (BindObjectGroupAClass,
// library_binding.h), and the constructor stores those tables.
// ObjectGroupC builds its ObjectGroupA part with
// construct_object_group_a_part. ObjectGroupB's constructor builds only the
// base part of a model source (the flag 0) and stops the run for a whole
// group, whose tables are not known either.
GUEST_ROUTINE(ConstructObjectGroupA, 0x49c92b, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(ConstructObjectGroupB, 0x49ffd8, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
// `self` = object + 84 (also within an ObjectGroupC). 1, or 0.
GUEST_ROUTINE(ReadObjectGroupA, 0x49cba6, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteObjectGroupA, 0x49ce47, Thiscall, uint32_t(uint32_t self, uint32_t stream));
// The ObjectGroupA level on the object's start: members released, the tree
// deleted, then the StreamableObject part.
void DestroyObjectGroupA(GuestContext& ctx, uint32_t object);
uint32_t DeleteObjectGroupA(GuestContext& ctx, uint32_t self, uint32_t flags);
// The ObjectGroupA part of a derived class (most-derived flag 0: the
// virtual base and the tables are the derived constructor's).
void construct_object_group_a_part(GuestContext& ctx, uint32_t object);

// The class data of a whole ObjectGroupA in the copy: its primary table
// (the StreamableObject operations: class name, name, name test, kind),
// its virtual-base table and its Streamable table (the deleting
// destructor, the class name, ReadObjectGroupA, WriteObjectGroupA,
// WriteObject), each table with its complete-object locator in the word
// before it, and the type record the run-time casts read (ObjectGroupA,
// with the StreamableObject and Streamable parts in its hierarchy).
struct ObjectGroupAClass {
  uint32_t table = 0, vb_table = 0, streamable_table = 0;
  uint32_t type = 0;  // its type descriptor
};
// Keeps the class data the start read for the constructor.
void UseObjectGroupAClass(const ObjectGroupAClass& found);
// The class data the start read; stops the run when it read none.
const ObjectGroupAClass& object_group_a_class();

// ---- ObjectGroupC ----
inline constexpr uint32_t kObjectGroupCSize = 104;
inline constexpr uint32_t kObjectGroupCTable = 0x4b3854u;
inline constexpr uint32_t kObjectGroupCVbTable = 0x4b3830u;
inline constexpr uint32_t kObjectGroupCStreamableTable = 0x4b383cu;
inline constexpr uint32_t kObjectGroupValues = 80;
inline constexpr uint32_t kObjectGroupCStreamable = 100;
// The order object of the read's sort (slot 1: nonzero when the first value
// must stand after the second).
inline constexpr uint32_t kValueOrderTable = 0x4b387cu;

GUEST_ROUTINE(ConstructObjectGroupC, 0x4a1c92, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
// `self` = object + 100: the values, the ObjectGroupA record, then the
// values of its key-track members joined and all of them sorted.
GUEST_ROUTINE(ReadObjectGroupC, 0x4a1dde, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteObjectGroupC, 0x4a2481, Thiscall, uint32_t(uint32_t self, uint32_t stream));
// Streamable slots 2 and 3: the displacement word taken off, then the above.
GUEST_ROUTINE(ReadObjectGroupCEntry, 0x4a5c40, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteObjectGroupCEntry, 0x4a5c50, Thiscall, uint32_t(uint32_t self, uint32_t stream));
uint32_t DeleteObjectGroupC(GuestContext& ctx, uint32_t self, uint32_t flags);

// ---- ObjectGroupB ----
inline constexpr uint32_t kObjectGroupBSize = 76;
inline constexpr uint32_t kObjectGroupBStreamable = 72;
// `self` = object + 72.
GUEST_ROUTINE(ReadObjectGroupB, 0x4a021f, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteObjectGroupB, 0x4a0482, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DestroyObjectGroupB, 0x4a0127, Thiscall, void(uint32_t self));
// On the object's start, then Streamable's table at +72.
GUEST_ROUTINE(DestroyObjectGroupBWhole, 0x4ad990, Thiscall, void(uint32_t self));
uint32_t DeleteObjectGroupB(GuestContext& ctx, uint32_t self, uint32_t flags);
// Gives every node of the tree a counted reference to the member of its
// name; each node left without one is reported. 1 when every node has one.
uint32_t BindTreeNodes(GuestContext& ctx, uint32_t object);

}  // namespace game::exe
