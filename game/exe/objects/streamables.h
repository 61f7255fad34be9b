// The reference-counted streamable objects: StreamableObject and the
// KeyTrackBase level built on it, their stream records, the destructor parts
// of the streamable levels, the named values and string pairs their typed
// lists hold, and the binding of a common component to its source.
//
// StreamableObject (56 bytes as a complete object):
//   +0 table, +4 virtual-base table, +8 reference count, +12 class name,
//   +20 object name (ToolkitStrings), +28 kind, +32 child ObjectList,
//   +48 displacement word, +52 Streamable.
// A derived class keeps +0..+47 and moves Streamable to its end. The record
// of the level: u16 version 0, class name, object name, u16 kind, u32 child
// count and that many class-tagged children.
//
// KeyTrackBase (92 bytes as a complete object): the StreamableObject part,
// +48 code, +52 first name, +60 second name, +68 pair list (StringPairList),
// +84 displacement word, +88 Streamable. Its record: u16 version 0, u32 code,
// the two names, u32 pair count, each pair second text first, then the
// StreamableObject record.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- StreamableObject ----

inline constexpr uint32_t kStreamableObjectSize = 56;
inline constexpr uint32_t kStreamableObjectTable = 0x4b346cu;
inline constexpr uint32_t kStreamableObjectVbTable = 0x4b3448u;
inline constexpr uint32_t kStreamableObjectStreamableTable = 0x4b3454u;
inline constexpr uint32_t kRefCountedTable = 0x4b3434u;
inline constexpr uint32_t kRefCountedStreamableTable = 0x4b341cu;
// The default texts of the two names (game data).
inline constexpr uint32_t kDefaultClassNameText = 0x4f7cbcu;
inline constexpr uint32_t kDefaultObjectNameText = 0x4f7cccu;
// Fields.
inline constexpr uint32_t kObjectClassName = 12;
inline constexpr uint32_t kObjectName = 20;
inline constexpr uint32_t kObjectKind = 28;
inline constexpr uint32_t kObjectChildren = 32;
// Where a complete StreamableObject keeps Streamable: the Read, Write and
// level destructor run with `this` there, whatever the derived class.
inline constexpr uint32_t kObjectStreamable = 52;

GUEST_ROUTINE(ConstructStreamableObject, 0x49a526, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
GUEST_ROUTINE(StreamableGetClassName, 0x49a91f, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(StreamableGetObjectName, 0x49a93b, Thiscall, uint32_t(uint32_t self));
// 1 when the object name (through slot 1) equals the ToolkitString, else 0.
GUEST_ROUTINE(StreamableHasObjectName, 0x49a957, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(StreamableGetKind, 0x49a9a8, Thiscall, uint32_t(uint32_t self));
// `self` = object + 52. 1, or 0 for a version other than 0 or a child that
// is not a StreamableObject (the children before it are kept).
GUEST_ROUTINE(ReadStreamableObject, 0x49a9c4, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteStreamableObject, 0x49ac2e, Thiscall, uint32_t(uint32_t self, uint32_t stream));

// ---- destructor parts of the streamable levels ----

// The StreamableObject level (`self` = object + 52): child list, object
// name, class name, then the RefCounted level (nothing).
GUEST_ROUTINE(DestroyStreamableObjectPart, 0x4a39b0, Thiscall, void(uint32_t self));
// The same on the object's start, then Streamable's table at +52.
GUEST_ROUTINE(DestroyStreamableObjectComplete, 0x4a3800, Thiscall, void(uint32_t self));
// A RefCounted part's Streamable (at +12): its own table back.
GUEST_ROUTINE(DestroyRefCountedBase, 0x4a3770, Thiscall, void(uint32_t self));
// StreamableObject's deleting destructor (Streamable slot 0, entered at the
// Streamable part): the object's start.
uint32_t DeleteStreamableObject(GuestContext& ctx, uint32_t self, uint32_t flags);
// RefCounted's deleting destructor (its Streamable part at +12).
uint32_t DeleteRefCounted(GuestContext& ctx, uint32_t self, uint32_t flags);

// StreamObjectD (64 bytes: the StreamableObject part, +48 a string, +56 the
// displacement word, +60 Streamable): its Streamable slot 0, entered at the
// Streamable part; the object's start.
GUEST_ROUTINE(DeleteStreamObjectD, 0x4ae260, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- ObjectList, the child list ----

// The list's destructor: every element's reference dropped, then the
// toolkit list.
void destroy_object_list(GuestContext& ctx, uint32_t list);
// Appends a node holding a counted reference to `object`.
void append_object_reference(GuestContext& ctx, uint32_t list, uint32_t object);

// ---- KeyTrackBase ----

inline constexpr uint32_t kKeyTrackBaseSize = 92;
inline constexpr uint32_t kKeyTrackBaseTable = 0x4b34b4u;
inline constexpr uint32_t kKeyTrackBaseStreamableTable = 0x4b349cu;
// The level's own virtual-base table, between its list table and its
// Streamable table in the game's data.
inline constexpr uint32_t kKeyTrackBaseVbTable = 0x4b3490u;
inline constexpr uint32_t kStringPairListTable = 0x4b3484u;
inline constexpr uint32_t kKeyTrackBaseKind = 3;
// Fields.
inline constexpr uint32_t kTrackCode = 48;
inline constexpr uint32_t kTrackFirstName = 52;
inline constexpr uint32_t kTrackSecondName = 60;
inline constexpr uint32_t kTrackPairs = 68;
inline constexpr uint32_t kKeyTrackBaseStreamable = 88;

GUEST_ROUTINE(ConstructKeyTrackBase, 0x49b35e, Thiscall, uint32_t(uint32_t self, uint32_t most_derived));
// `self` = object + 88 (the level's Streamable place). 1, or 0.
GUEST_ROUTINE(ReadKeyTrackBase, 0x49b4e7, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteKeyTrackBase, 0x49b7f9, Thiscall, uint32_t(uint32_t self, uint32_t stream));
// The pair list's destructor (`self` = the list at +68).
GUEST_ROUTINE(DestroyKeyTrackBasePart, 0x4a4030, Thiscall, void(uint32_t self));
// The KeyTrackBase level on the object's start, then Streamable's table at +88.
GUEST_ROUTINE(DestroyKeyTrackBaseWhole, 0x4ad9f0, Thiscall, void(uint32_t self));
// The KeyTrackBase level and those below it, on the object's start.
void DestroyKeyTrackBaseMembers(GuestContext& ctx, uint32_t object);
// KeyTrackBase's deleting destructor (entered at its Streamable part).
uint32_t DeleteKeyTrackBase(GuestContext& ctx, uint32_t self, uint32_t flags);

// ---- string pairs and named values (the typed lists' elements) ----

// A StringPair: +0 first, +8 second. A node: two links, then the element.
void DestroyStringPair(GuestContext& ctx, uint32_t pair);
uint32_t CopyStringPairNode(GuestContext& ctx, uint32_t list, uint32_t source);
void DeleteStringPairNode(GuestContext& ctx, uint32_t list, uint32_t node);
// A NamedValue: +0 the value word, +4 the name.
GUEST_ROUTINE(CopyNamedValue, 0x4a4e10, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(AssignNamedValue, 0x4a5290, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(DestroyStringMember, 0x4a3e30, Thiscall, void(uint32_t self));
uint32_t CopyNamedValueNode(GuestContext& ctx, uint32_t list, uint32_t source);
void DeleteNamedValueNode(GuestContext& ctx, uint32_t list, uint32_t node);
// Reads one named value (f32, then its name) and appends a node holding it
// to the list; false, with nothing appended, when the stream ran dry.
bool read_named_value_node(GuestContext& ctx, uint32_t stream, uint32_t list);
// A word list's nodes: the word copied, nothing it refers to touched.
uint32_t CopyWordNode(GuestContext& ctx, uint32_t list, uint32_t source);
void DeleteWordNode(GuestContext& ctx, uint32_t list, uint32_t node);
// A holder list's nodes (an OwnedObjectHolder each): the holder copied with
// a clone of its object; the node's object deleted with it.
uint32_t CopyHolderNode(GuestContext& ctx, uint32_t list, uint32_t source);
void DeleteHolderNode(GuestContext& ctx, uint32_t list, uint32_t node);
// A typed list's destructor: its table back, remove-all, the toolkit list.
void destroy_typed_list(GuestContext& ctx, uint32_t list, uint32_t table);

// The run-time cast of an object a reader just made; an object of another
// class is deleted (nothing else holds it), and 0 answered.
uint32_t cast_read_object(GuestContext& ctx, uint32_t object, uint32_t from, uint32_t to);

// ---- reads that notice a stream running dry ----
// The same bytes as ReadString and ReadFloat; false when the stream refused
// them (the string is then built empty).
bool read_string_checked(GuestContext& ctx, uint32_t result, uint32_t stream);
bool read_float_checked(GuestContext& ctx, uint32_t stream, float& value);

// ---- binding a common component to its source ----

// The binding's fields: the resolved and attached flags, the source handle,
// the group, the target value found along the source's path and its code.
inline constexpr uint32_t kBindResolved = 44;
inline constexpr uint32_t kBindAttached = 48;
inline constexpr uint32_t kBindSource = 52;
inline constexpr uint32_t kBindGroup = 56;
inline constexpr uint32_t kBindTarget = 60;
inline constexpr uint32_t kBindCode = 64;
// A common component's own detach operation (DetachBinding), by byte offset.
inline constexpr uint32_t kBindDetachSlot = 36;

// Takes over the by-value handle (released before the return): counts the
// new source, drops the old one, unresolved and detached; 1.
GUEST_ROUTINE(ComponentBind, 0x49ae07, Thiscall, uint32_t(uint32_t self, uint32_t source, uint32_t group));
GUEST_ROUTINE(GetResolvedFlag, 0x49af58, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetAttachedFlag, 0x49af74, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetBindGroup, 0x49af90, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetBoundTarget, 0x49afac, Thiscall, uint32_t(uint32_t self));
// The source's tag (+48 of the source), 0 without a source.
GUEST_ROUTINE(GetSourceTag, 0x49afc8, Thiscall, uint32_t(uint32_t self));
// Finds the target value along the source's path; the resolved flag.
GUEST_ROUTINE(ResolveBinding, 0x49afec, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(ClearBinding, 0x49b220, Thiscall, void(uint32_t self));
GUEST_ROUTINE(AttachBinding, 0x49b287, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DetachBinding, 0x49b308, Thiscall, void(uint32_t self, uint32_t notify));
// The first step of a bound common component's deleting destructor: one
// still attached to its target detaches telling it, so that no scene node
// keeps a deleted component as its driver.
void DetachBeforeDeleting(GuestContext& ctx, uint32_t object);

}  // namespace game::exe
