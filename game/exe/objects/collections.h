// Object collections: StreamObjectA owns a set of StreamObjectB nodes that
// each name their parent, and links them into a tree once they are read.
//
// StreamObjectA, 24 bytes: +0 table, +4 root node (or 0), +8 NodeList of
// every node it owns (a parent before its children once linked).
// StreamObjectB, 108 bytes: +0 table, +4 name, +12 parent name (strings),
// +20 local Matrix4, +84 counted reference, +88 parent node, +92 NodeList
// of its children (links only).
// A NodeList is a toolkit list whose cells hold node addresses; destroying
// it only unlinks its cells.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kStreamObjectASize = 24;
inline constexpr uint32_t kStreamObjectBSize = 108;
inline constexpr uint32_t kStreamObjectATable = 0x4b185cu;
inline constexpr uint32_t kStreamObjectBTable = 0x4b1834u;
inline constexpr uint32_t kNodeListTable = 0x4b184cu;
// Node fields.
inline constexpr uint32_t kNodeName = 4;
inline constexpr uint32_t kNodeParentName = 12;
inline constexpr uint32_t kNodeMatrix = 20;
inline constexpr uint32_t kNodeReference = 84;
inline constexpr uint32_t kNodeParent = 88;
inline constexpr uint32_t kNodeChildren = 92;
// Collection fields.
inline constexpr uint32_t kCollectionRoot = 4;
inline constexpr uint32_t kCollectionNodes = 8;
// The type records of the casts of what streams hand back: `Streamable`, the
// class ReadObject and the library's creation by name answer (the source of
// every such cast), and StreamObjectB.
inline constexpr uint32_t kStreamableType = 0x4f6a30u;
inline constexpr uint32_t kStreamObjectBType = 0x4f6a78u;
// The report of a second root node (game data).
inline constexpr uint32_t kSecondRootText = 0x4f6930u;

// ---- nodes ----

GUEST_ROUTINE(ConstructStreamObjectB, 0x484033, Thiscall, uint32_t(uint32_t self));
// Version 0, name, parent name, the 16 matrix floats; 1, or 0 for another
// version or a stream that refuses the version.
GUEST_ROUTINE(ReadStreamObjectB, 0x48432c, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteStreamObjectB, 0x48448e, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DeleteStreamObjectB, 0x4853d0, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- collections ----

GUEST_ROUTINE(ConstructStreamObjectA, 0x48453d, Thiscall, uint32_t(uint32_t self));
// Deletes every node the collection owns.
GUEST_ROUTINE(DestroyStreamObjectA, 0x48460a, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteStreamObjectA, 0x485520, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// Reads the nodes (version 0: each a whole object; version 1: one class name
// for all) and links them; 1, or 0 for a node that is not a StreamObjectB.
GUEST_ROUTINE(ReadObjectCollection, 0x48471d, Thiscall, uint32_t(uint32_t self, uint32_t stream));
// Always the version-1 layout, with the first node's class name.
GUEST_ROUTINE(WriteObjectCollection, 0x4849c0, Thiscall, uint32_t(uint32_t self, uint32_t stream));
// Builds the tree: the root first, every node after its parent; nodes that
// cannot be linked are deleted, a second root is reported and deleted.
GUEST_ROUTINE(ResolveCollectionLinks, 0x484b08, Thiscall, void(uint32_t self));

// ---- node lists ----

GUEST_ROUTINE(DestroyNodeList, 0x485690, Thiscall, void(uint32_t self));
GUEST_ROUTINE(CopyNodeListCell, 0x485710, Thiscall, uint32_t(uint32_t self, uint32_t cell));
GUEST_ROUTINE(DeleteNodeList, 0x485860, Thiscall, uint32_t(uint32_t self, uint32_t flags));

}  // namespace game::exe
