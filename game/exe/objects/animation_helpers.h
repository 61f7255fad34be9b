// Small steps the scene, the value components and the scene nodes share:
// handle copies made for by-value arguments, a component's
// ComponentInterface, new list cells. Private to the object library.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/toolkit_imports.h"
#include "exe/objects/lists.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

// A copy of the handle word at `held` made for a call that takes it by
// value: its count is raised, and the callee releases it.
inline uint32_t handle_copy(recomp::GuestContext& ctx, uint32_t held) {
  recomp::GuestFrame frame(ctx);
  const uint32_t copy = frame.alloc(4);
  RefHandleAssign(ctx, copy, held);
  return ctx.read32(copy);
}

// A handle the routine holds in a local word: counted on taking, released
// when it goes.
class HeldHandle {
 public:
  // Takes over a handle passed by value (already counted).
  HeldHandle(recomp::GuestContext& ctx, uint32_t object, bool counted) : ctx_(ctx), frame_(ctx), word_(frame_.alloc(4)) {
    ctx_.write32(word_, object);
    if (!counted) RefHandleAssign(ctx_, word_, word_);
  }
  HeldHandle(const HeldHandle&) = delete;
  HeldHandle& operator=(const HeldHandle&) = delete;
  ~HeldHandle() { RefHandleRelease(ctx_, word_); }
  uint32_t word() const { return word_; }
  uint32_t object() const { return ctx_.read32(word_); }
  // A counted copy for a by-value argument.
  uint32_t copy() const { return handle_copy(ctx_, word_); }

 private:
  recomp::GuestContext& ctx_;
  recomp::GuestFrame frame_;
  uint32_t word_;
};

// A component's ComponentInterface, through the virtual-base table at +4
// (0 for 0).
inline uint32_t component_interface(const recomp::GuestContext& ctx, uint32_t object) {
  return object != 0 ? recomp::virtual_base(ctx, object, 4, 2) : 0;
}

// Appends a new cell holding `element` to `list`; nothing when no cell can
// be had.
inline void append_new_cell(recomp::GuestContext& ctx, uint32_t list, uint32_t element) {
  const uint32_t cell = OperatorNew(ctx, toolkit::kCellSize);
  if (cell == 0) return;
  toolkit::construct_cell(ctx, cell);
  ctx.write32(cell + toolkit::kCellElement, element);
  toolkit::append_cell(ctx, list, cell);
}

// Bounds the depth of the library's recursive walks over node trees, whose
// shape comes from object files: a walk deeper than kMaxNodeDepth (a cycle,
// or data no model has) stops there.
inline constexpr int kMaxNodeDepth = 256;
class DepthGuard {
 public:
  DepthGuard() { ++depth(); }
  ~DepthGuard() { --depth(); }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool too_deep() const { return depth() > kMaxNodeDepth; }

 private:
  static int& depth() {
    thread_local int d = 0;
    return d;
  }
};

}  // namespace game::exe
