// The element handling of the object lists: every element holds one counted
// reference to its object.
#include "exe/common/toolkit_imports.h"
#include "exe/scenes/scene_internal.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

namespace {

// Nodes come from the C runtime's operator new through the executable's import
// slot and go back through OperatorDelete.
constexpr uint32_t kReferenceCount = 8;

void operator_delete(GuestContext& ctx, uint32_t block) { OperatorDelete(ctx, block); }

}  // namespace

// The link part is constructed with no unwind frame around it: no guest
// exception is ever dispatched in this runtime (a throw, a fault or a failed
// allocation ends the run), so the game's freeing of the node when that
// construction throws can never be taken.
uint32_t CopyObjectListNode(GuestContext& ctx, uint32_t, uint32_t source) {
  const uint32_t node = call_guest<Cdecl, uint32_t(uint32_t)>(ctx, ctx.read32(kOperatorNewSlot), toolkit::kCellSize);
  if (node == 0) return 0;
  call_guest<Thiscall, uint32_t(uint32_t)>(ctx, ctx.read32(toolkit::kConstructCellSlot), node);
  const uint32_t object = ctx.read32(source + toolkit::kCellElement);
  ctx.write32(node + toolkit::kCellElement, object);
  if (object != 0) add_reference(ctx, object);
  return node;
}

void DestroyObjectListNode(GuestContext& ctx, uint32_t node) {
  const uint32_t object = ctx.read32(node + toolkit::kCellElement);
  if (object == 0) return;
  const auto count = static_cast<int32_t>(ctx.read32(object + kReferenceCount)) - 1;
  ctx.write32(object + kReferenceCount, static_cast<uint32_t>(count));
  if (count < 1) call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, virtual_base(ctx, object, 4, 1), 0, 1u);
}

void DeleteObjectListNode(GuestContext& ctx, uint32_t, uint32_t node) {
  if (node == 0) return;
  DestroyObjectListNode(ctx, node);
  operator_delete(ctx, node);
}

uint32_t DeleteObjectList(GuestContext& ctx, uint32_t list, uint32_t flags) {
  DestroyObjectList(ctx, list);
  if ((flags & 1) != 0) operator_delete(ctx, list);
  return list;
}

}  // namespace game::exe
