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
// be had, where the game would write the new cell through guest address 0.
inline void append_new_cell(recomp::GuestContext& ctx, uint32_t list, uint32_t element) {
  const uint32_t cell = OperatorNew(ctx, toolkit::kCellSize);
  if (cell == 0) return;
  toolkit::construct_cell(ctx, cell);
  ctx.write32(cell + toolkit::kCellElement, element);
  toolkit::append_cell(ctx, list, cell);
}

// Calls `f` with each element of `list` from the first, through a toolkit
// iterator; `f` answers true to stop.
template <class F>
void for_each_element(recomp::GuestContext& ctx, uint32_t list, F&& f) {
  recomp::GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(toolkit::kIteratorSize);
  toolkit::construct_iterator(ctx, it, list);
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it))
    if (f(toolkit::iterator_element(ctx, it))) break;
  toolkit::destroy_iterator(ctx, it);
}

// The element at the index, counted from the first; 0 past the last.
inline uint32_t element_at(recomp::GuestContext& ctx, uint32_t list, uint32_t index) {
  uint32_t n = 0, found = 0;
  for_each_element(ctx, list, [&](uint32_t element) {
    if (n++ != index) return false;
    found = element;
    return true;
  });
  return found;
}

// Removes the first cell holding `element`, calling `before(element)` while
// the cell is still there and then `done(found)` while the walk's iterator
// still stands; whether there was one. The iterator goes through `destroy`,
// the list class's own iterator destructor where the game calls one.
template <class F, class G, class D>
bool remove_first_holding(recomp::GuestContext& ctx, uint32_t list, uint32_t element, F&& before, G&& done,
                          D&& destroy) {
  recomp::GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(toolkit::kIteratorSize);
  toolkit::construct_iterator(ctx, it, list);
  bool found = false;
  for (; !toolkit::iterator_at_end(ctx, it); toolkit::iterator_next(ctx, it)) {
    if (toolkit::iterator_element(ctx, it) != element) continue;
    before(element);
    toolkit::iterator_remove(ctx, it);
    found = true;
    break;
  }
  done(found);
  destroy(it);
  return found;
}
template <class F, class G>
bool remove_first_holding(recomp::GuestContext& ctx, uint32_t list, uint32_t element, F&& before, G&& done) {
  return remove_first_holding(ctx, list, element, before, done,
                              [&ctx](uint32_t it) { toolkit::destroy_iterator(ctx, it); });
}
template <class F>
bool remove_first_holding(recomp::GuestContext& ctx, uint32_t list, uint32_t element, F&& before) {
  return remove_first_holding(ctx, list, element, before, [](bool) {});
}

// Takes every cell off `list`, the last first, calling `before(element)`
// while each is still there.
template <class F>
void remove_from_last(recomp::GuestContext& ctx, uint32_t list, F&& before) {
  recomp::GuestFrame frame(ctx);
  const uint32_t it = frame.alloc(toolkit::kIteratorSize);
  while (toolkit::list_is_empty(ctx, list) == 0) {
    toolkit::construct_iterator(ctx, it, list);
    toolkit::iterator_to_end(ctx, it);
    toolkit::iterator_previous(ctx, it);
    before(toolkit::iterator_element(ctx, it));
    toolkit::iterator_remove(ctx, it);
    toolkit::destroy_iterator(ctx, it);
  }
}

// The report of an object that is not among a component's children: the
// two names (ComponentInterface slot 2 of each).
void report_not_held(recomp::GuestContext& ctx, uint32_t object_interface, uint32_t own_interface);

// An exit destructor of a static string guarded by bit 0 of a byte: the
// string is destroyed the first time only.
inline void destroy_guarded_string(recomp::GuestContext& ctx, uint32_t string, uint32_t guard) {
  const uint8_t bits = ctx.read8(guard);
  if (bits & 1) return;
  ctx.write8(guard, bits | 1);
  toolkit::destroy_string(ctx, string);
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
