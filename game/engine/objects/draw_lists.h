// The game's instance trees and the engine's two draw lists: the walk that
// culls and queues, the sort, the list drawing that runs each object's
// command list, the polygon trees, and the child chains.
#pragma once

#include <cstdint>

#include "engine/geometry/geometry.h"
#include "engine/module.h"
#include "engine/software/tolerance_tables.h"

namespace game::engine {

template <class Library>
struct ObjectLayout;

template <>
struct ObjectLayout<Kovra> {
  static constexpr uint32_t kDrawObjectTree = 0x16002070u;
  static constexpr uint32_t kDrawSortedObjects = 0x16002080u;
  static constexpr uint32_t kDrawObjectList = 0x1600208cu;
  static constexpr uint32_t kDrawObjectTreeRange = 0x1600234cu;
  static constexpr uint32_t kObjectListCount = 0x16002400u;
  static constexpr uint32_t kObjectListInsert = 0x1600240cu;
  static constexpr uint32_t kObjectListReplace = 0x16002420u;
  static constexpr uint32_t kObjectListRemove = 0x16002438u;
  static constexpr uint32_t kCmdDrawPolygonTree = 0x16005199u;
  static constexpr uint32_t kClipDriverTables = 0x1601412cu;
  static constexpr uint32_t kCurrentDriverTable = 0x1601402cu;
  static constexpr uint32_t kCurrentPosition = 0x16014064u;
  static constexpr uint32_t kCurrentObject = 0x16014080u;
  static constexpr uint32_t kCurrentInstance = 0x16014084u;
  static constexpr uint32_t kNormalBase = GeometryLayout<Kovra>::kNormalBase;
  static constexpr uint32_t kModelCommandTable = 0x1601408cu;
  // The depth tables are the software back end's tolerance tables: the
  // current one is chosen per draw list by the record's size class.
  static constexpr uint32_t kDepthTables[3] = {kKovraToleranceTables[0], kKovraToleranceTables[1],
                                               kKovraToleranceTables[2]};
  static constexpr uint32_t kCurrentToleranceTable = kKovraCurrentToleranceTable;
  static constexpr uint32_t kTreeRangeStride = 0x1601b8d4u;
  static constexpr uint32_t kTreeRangeEnd = 0x1601b8d8u;
  static constexpr uint32_t kSpanGroupNumber = 0x1604fbbcu;
  static constexpr uint32_t kPlaneValueTable = 0x1608a82cu;
  static constexpr uint32_t kCameraPosition = 0x1601a7e0u;
  // Geometry bodies: the vector turn (ESI vector, EBX matrix; EAX, EBX, ECX
  // out) and the matrix product (ESI A, EBX B, EDI destination).
  static constexpr uint32_t kRotateVectorToRegisters = GeometryLayout<Kovra>::kRotateVectorToRegisters;
  static constexpr uint32_t kMultiplyMatrix = GeometryLayout<Kovra>::kMultiplyMatrix;
};

template <>
struct ObjectLayout<Kosvelt> {
  static constexpr uint32_t kDrawObjectTree = 0x15002ab0u;
  static constexpr uint32_t kDrawSortedObjects = 0x15002ac0u;
  static constexpr uint32_t kDrawObjectList = 0x15002accu;
  static constexpr uint32_t kDrawObjectTreeRange = 0x15002d8cu;
  static constexpr uint32_t kObjectListCount = 0x15002e40u;
  static constexpr uint32_t kObjectListInsert = 0x15002e4cu;
  static constexpr uint32_t kObjectListReplace = 0x15002e60u;
  static constexpr uint32_t kObjectListRemove = 0x15002e78u;
  static constexpr uint32_t kCmdDrawPolygonTree = 0x15007e29u;
  static constexpr uint32_t kClipDriverTables = 0x1501012cu;
  static constexpr uint32_t kCurrentDriverTable = 0x1501002cu;
  static constexpr uint32_t kCurrentPosition = 0x15010064u;
  static constexpr uint32_t kCurrentObject = 0x15010080u;
  static constexpr uint32_t kCurrentInstance = 0x15010084u;
  static constexpr uint32_t kNormalBase = GeometryLayout<Kosvelt>::kNormalBase;
  static constexpr uint32_t kModelCommandTable = 0x1501008cu;
  static constexpr uint32_t kDepthTables[3] = {kNone, kNone, kNone};
  static constexpr uint32_t kCurrentToleranceTable = 0x15041c64u;  // a dummy word
  static constexpr uint32_t kTreeRangeStride = 0x15017d44u;
  static constexpr uint32_t kTreeRangeEnd = 0x15017d48u;
  static constexpr uint32_t kSpanGroupNumber = kCurrentToleranceTable;  // the same dummy word
  static constexpr uint32_t kPlaneValueTable = 0x15087f8cu;
  static constexpr uint32_t kCameraPosition = 0x1501661cu;
  static constexpr uint32_t kRotateVectorToRegisters = GeometryLayout<Kosvelt>::kRotateVectorToRegisters;
  static constexpr uint32_t kMultiplyMatrix = GeometryLayout<Kosvelt>::kMultiplyMatrix;
};

// InstanceRecord.
inline constexpr uint32_t kInstanceNext = 0;
inline constexpr uint32_t kInstancePosition = 16;
inline constexpr uint32_t kInstanceRotation = 28;
inline constexpr uint32_t kInstanceLocalOffset = 64;
inline constexpr uint32_t kInstanceLocalRotation = 76;
inline constexpr uint32_t kInstanceFirstChild = 112;
// ObjectRecord.
inline constexpr uint32_t kObjectRadius = 0;
inline constexpr uint32_t kObjectSortBias = 28;
inline constexpr uint32_t kObjectFlags = 32;  // bit 0 unsorted list, bit 1 walk the children
inline constexpr uint32_t kObjectCommands = 50;
// DrawListRecord, 28 bytes.
inline constexpr uint32_t kRecordSize = 28;
inline constexpr uint32_t kRecordX = 0, kRecordDepth = 4, kRecordY = 8, kRecordInstance = 12, kRecordClip = 16;
inline constexpr uint32_t kRecordKeyHigh = 20, kRecordKeyLow = 24;
inline constexpr uint32_t kListSlots = 2000;

// Bounds on data the engine only follows: a tree deeper than this, a walk
// visiting more instances, a chain longer, a command list longer or a
// polygon tree deeper is cut off there. The links and trees come from the
// scene and the model files: a link that leads back, or a damaged tree, would
// otherwise walk for ever or run the recursion off the stack.
inline constexpr int kMaxTreeDepth = 64;
inline constexpr int kMaxWalkVisits = 100000;
inline constexpr int kMaxChainLength = 100000;
inline constexpr int kMaxListCommands = 4096;
inline constexpr int kMaxPolygonTreeDepth = 64;
inline constexpr uint32_t kModelCommandCount = 40;  // entries of the command table

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Objects = ObjectLayout<Library>;

// The list's start and cursor words and its slot and record areas.
struct DrawList {
  uint32_t start, cursor, slots, records;
};
DrawList unsorted_list();
DrawList sorted_list();

GUEST_ROUTINE(DrawObjectTree, Objects::kDrawObjectTree, Cdecl, void(uint32_t root));
GUEST_ROUTINE(DrawObjectTreeRange, Objects::kDrawObjectTreeRange, Cdecl, void(uint32_t first, int32_t count, int32_t stride));
// Its argument is not read.
GUEST_ROUTINE(DrawSortedObjects, Objects::kDrawSortedObjects, Cdecl, void());
GUEST_ROUTINE(DrawObjectList, Objects::kDrawObjectList, Cdecl, void());
GUEST_ROUTINE(ObjectListCount, Objects::kObjectListCount, Cdecl, int32_t(uint32_t owner));
// The former first child.
GUEST_ROUTINE(ObjectListInsert, Objects::kObjectListInsert, Cdecl, uint32_t(uint32_t owner, uint32_t child));
GUEST_ROUTINE(ObjectListReplace, Objects::kObjectListReplace, Cdecl, void(uint32_t owner, uint32_t old, uint32_t replacement));
GUEST_ROUTINE(ObjectListRemove, Objects::kObjectListRemove, Cdecl, void(uint32_t owner, uint32_t child));
// The polygon-tree model command (a handler of the command table, ESI at its
// data): draw_polygon_tree on the data.
GUEST_ROUTINE(CmdDrawPolygonTree, Objects::kCmdDrawPolygonTree, Raw<0>, void());

// The walk of one tree: culls, queues and places the children; 1.
int32_t draw_object_tree(GuestContext& ctx, uint32_t instance);
// Sorts the slots first to last (inclusive), nearest record first.
void sort_draw_list(GuestContext& ctx, uint32_t first, uint32_t last);
// Draws the records of the slots from `first` up to `end`.
void draw_list(GuestContext& ctx, uint32_t first, uint32_t end);
// Runs the command list from `commands` (the first command's word).
void run_command_list(GuestContext& ctx, uint32_t commands);
// The polygon-tree command's work on its data: raises the span group and
// walks the tree.
void draw_polygon_tree(GuestContext& ctx, uint32_t data);

}  // namespace game::engine::ENGINE_NS
