// Steps every component constructor and factory shares: building the
// interface classes that are the object's virtual bases, storing a level's
// tables through a virtual-base table, and the factory's frame around the
// allocation. Private to the object library.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "cpu/routine.h"
#include "crt/eh_frame.h"
#include "exe/common/toolkit_imports.h"
#include "exe/shell/crt_entries.h"

namespace game::exe {

using namespace recomp;

// The interface classes a component's virtual bases are made of.
enum class InterfaceKind { Root, Component, Ext, Large, Transform };

// A virtual base to build: its kind and its place in the object.
struct InterfacePlace {
  InterfaceKind kind;
  uint32_t offset;
};

// Builds one interface at `at` with its own tables, reaching its own virtual
// bases through its virtual-base table pointer at +4.
void build_interface(GuestContext& ctx, InterfaceKind kind, uint32_t at);

// Builds the object's virtual bases in order: after the k-th one its
// construction flag (1 << k) is set in `built` and the state becomes
// states[k] (the earlier state written again first, as the constructors do).
void build_interfaces(GuestContext& ctx, EhFrame& frame, uint32_t object, uint32_t built,
                      std::initializer_list<InterfacePlace> places, std::initializer_list<int32_t> states);

// A constructor's frame: room for its locals down to the deeper of `kept`
// and `built`, the part kept at EBP - kept and the construction flags, 0, at
// EBP - built; the flags word's address.
inline uint32_t open_constructor_frame(GuestContext& ctx, EhFrame& frame, uint32_t self, uint32_t kept,
                                       uint32_t built) {
  frame.reserve((kept > built ? kept : built) - 12);
  ctx.write32(frame.local(kept), self);
  ctx.write32(frame.local(built), 0);
  return frame.local(built);
}

// Stores `tables` into the virtual bases 1, 2, ... that the virtual-base
// table pointer at `vbptr` leads to.
void store_into_bases(GuestContext& ctx, uint32_t vbptr, std::initializer_list<uint32_t> tables);
// The displacement words just below the given virtual bases get 0.
void clear_displacements(GuestContext& ctx, uint32_t vbptr, std::initializer_list<uint32_t> entries);
// The displacement word below virtual base `entry` gets its distance from
// the table pointer less `expected`, where the level's own layout has it.
void set_displacement(GuestContext& ctx, uint32_t vbptr, uint32_t entry, uint32_t expected);

// Walks a toolkit list with a 12-byte iterator kept in the guest frame:
// `visit` gets the iterator and the current element and answers true to
// stop there. The iterator is destroyed with `destroy_iterator` on the way
// out; true when the walk was stopped.
template <class Visit, class Destroy>
bool walk_list(GuestContext& ctx, uint32_t list, Visit&& visit, Destroy&& destroy_iterator) {
  GuestFrame frame(ctx);
  const uint32_t iterator = frame.alloc(toolkit::kIteratorSize);
  toolkit::construct_iterator(ctx, iterator, list);
  bool stopped = false;
  while (!toolkit::iterator_at_end(ctx, iterator)) {
    if (visit(iterator, toolkit::iterator_element(ctx, iterator))) {
      stopped = true;
      break;
    }
    toolkit::iterator_next(ctx, iterator);
  }
  destroy_iterator(ctx, iterator);
  return stopped;
}

// A factory's frame: its handler stub, where it keeps the object and the
// descriptor, and the object's size. Every factory keeps the allocation at
// EBP-24 and the construction flags at EBP-32.
inline constexpr uint32_t kFactoryBlock = 24, kFactoryBuilt = 32;
struct FactoryFrame {
  uint32_t handler, object_local, descriptor_local, size;
};

// Allocates the object and, when there is one, builds it with `build`
// (given the frame, the object and the flags word's address); the result is
// its ComponentInterface part, found through the table at +4, or 0.
template <class Build>
uint32_t run_component_factory(GuestContext& ctx, uint32_t descriptor, const FactoryFrame& f, Build&& build) {
  uint32_t result = 0;
  {
    EhFrame frame(ctx, EhFrame::Inline{}, f.handler);
    frame.reserve(f.descriptor_local - 12);
    ctx.write32(frame.local(f.descriptor_local), descriptor);
    const uint32_t built = frame.local(kFactoryBuilt);
    ctx.write32(built, 0);
    const uint32_t object = OperatorNew(ctx, f.size);
    ctx.write32(frame.local(kFactoryBlock), object);
    frame.state(0);
    ctx.write32(frame.local(f.object_local), object);
    if (object != 0) {
      build(frame, object, built);
      frame.state(0);
    }
    frame.state(-1);
    if (object != 0) result = virtual_base(ctx, object, 4, 2);
  }
  return result;
}

}  // namespace game::exe
