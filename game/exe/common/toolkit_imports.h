// The toolkit library's string, list, iterator and error classes as the
// executable reaches them: through its import slots, every operation a
// this-call on the object named first (the callee removes its arguments)
// unless a line says otherwise.
#pragma once

#include <cstdint>

#include "cpu/routine.h"

namespace game::exe::toolkit {

using namespace recomp;

// ---- import slots ----

inline constexpr uint32_t kConstructListSlot = 0x52574cu;
inline constexpr uint32_t kClearListSlot = 0x525750u;
inline constexpr uint32_t kDestroyListSlot = 0x525754u;
// Constructs a list cell's link words.
inline constexpr uint32_t kConstructCellSlot = 0x525704u;
inline constexpr uint32_t kAppendCellSlot = 0x5256e4u;
inline constexpr uint32_t kTakeAllCellsSlot = 0x525794u;
inline constexpr uint32_t kCopyCellsSlot = 0x5257a4u;
// Appends a copy of every element of another list, made by this list's
// copy-element operation.
inline constexpr uint32_t kCopyElementsSlot = 0x5256fcu;
inline constexpr uint32_t kListIsEmptySlot = 0x52579cu;
inline constexpr uint32_t kListCountSlot = 0x52578cu;
inline constexpr uint32_t kRemoveFirstCellSlot = 0x525790u;
inline constexpr uint32_t kConstructIteratorSlot = 0x525738u;
inline constexpr uint32_t kIteratorAtEndSlot = 0x52573cu;
inline constexpr uint32_t kIteratorNextSlot = 0x525734u;
inline constexpr uint32_t kIteratorRemoveSlot = 0x52570cu;
inline constexpr uint32_t kDestroyIteratorSlot = 0x525798u;
inline constexpr uint32_t kDestroyIteratorASlot = 0x525708u;
inline constexpr uint32_t kIteratorPreviousSlot = 0x525780u;
inline constexpr uint32_t kIteratorToFirstSlot = 0x5256e0u;
inline constexpr uint32_t kIteratorToEndSlot = 0x525770u;
inline constexpr uint32_t kCopyIteratorSlot = 0x525778u;
inline constexpr uint32_t kAssignIteratorSlot = 0x52577cu;
// Two iterators on the stack (C convention): nonzero when they stand on the
// same cell, or on different cells.
inline constexpr uint32_t kSamePositionSlot = 0x525774u;
inline constexpr uint32_t kDifferentPositionSlot = 0x525784u;
inline constexpr uint32_t kStringIsEmptySlot = 0x525768u;
inline constexpr uint32_t kAssignStringTextSlot = 0x525700u;
inline constexpr uint32_t kConstructEmptyStringSlot = 0x5256ecu;
inline constexpr uint32_t kConstructStringExSlot = 0x525714u;
inline constexpr uint32_t kCopyStringSlot = 0x525730u;
inline constexpr uint32_t kAssignStringSlot = 0x5256e8u;
inline constexpr uint32_t kAppendStringSlot = 0x525718u;
inline constexpr uint32_t kStringMidSlot = 0x525788u;
inline constexpr uint32_t kCompareStringSlot = 0x52572cu;
inline constexpr uint32_t kStringLengthSlot = 0x525760u;
inline constexpr uint32_t kStringTextSlot = 0x525740u;
// A copy of a string's text: a new block the caller frees with operator delete.
inline constexpr uint32_t kStringTextBSlot = 0x525724u;
inline constexpr uint32_t kDestroyStringSlot = 0x52571cu;
inline constexpr uint32_t kNumberStringASlot = 0x52575cu;
inline constexpr uint32_t kNumberStringBSlot = 0x5257a0u;
// Holds the address of a data item whose first byte ends the texts that
// strings take over.
inline constexpr uint32_t kTerminatorItemSlot = 0x525764u;
inline constexpr uint32_t kConstructErrorSlot = 0x5256f8u;
inline constexpr uint32_t kErrorSinkSlot = 0x525728u;
inline constexpr uint32_t kSendErrorSlot = 0x5256f4u;
inline constexpr uint32_t kDestroyErrorSlot = 0x5256f0u;

// Sizes of the objects built in the caller's storage.
inline constexpr uint32_t kStringSize = 8;
inline constexpr uint32_t kListSize = 16;
inline constexpr uint32_t kCellSize = 12;
inline constexpr uint32_t kIteratorSize = 12;
// A cell's element word and an iterator's current cell.
inline constexpr uint32_t kCellElement = 8;
inline constexpr uint32_t kIteratorCell = 4;

// The function behind a slot.
inline uint32_t slot_target(const GuestContext& ctx, uint32_t slot) { return ctx.read32(slot); }

// A this-call through a slot.
template <class R, class... A>
R slot_call(GuestContext& ctx, uint32_t slot, uint32_t self, A... args) {
  return call_guest<Thiscall, R(uint32_t, A...)>(ctx, ctx.read32(slot), self, args...);
}

// ---- lists ----

inline void construct_list(GuestContext& ctx, uint32_t list) { slot_call<uint32_t>(ctx, kConstructListSlot, list); }
inline void clear_list(GuestContext& ctx, uint32_t list) { slot_call<void>(ctx, kClearListSlot, list); }
inline void destroy_list(GuestContext& ctx, uint32_t list) { slot_call<void>(ctx, kDestroyListSlot, list); }
inline void construct_cell(GuestContext& ctx, uint32_t cell) { slot_call<uint32_t>(ctx, kConstructCellSlot, cell); }
inline void append_cell(GuestContext& ctx, uint32_t list, uint32_t cell) {
  slot_call<uint32_t>(ctx, kAppendCellSlot, list, cell);
}
inline uint32_t take_all_cells(GuestContext& ctx, uint32_t list, uint32_t other) {
  return slot_call<uint32_t>(ctx, kTakeAllCellsSlot, list, other);
}
inline void copy_cells(GuestContext& ctx, uint32_t list, uint32_t other) {
  slot_call<uint32_t>(ctx, kCopyCellsSlot, list, other);
}
inline void copy_elements(GuestContext& ctx, uint32_t list, uint32_t other) {
  slot_call<uint32_t>(ctx, kCopyElementsSlot, list, other);
}
inline uint32_t list_is_empty(GuestContext& ctx, uint32_t list) {
  return slot_call<uint32_t>(ctx, kListIsEmptySlot, list);
}
inline uint32_t list_count(GuestContext& ctx, uint32_t list) { return slot_call<uint32_t>(ctx, kListCountSlot, list); }
inline void remove_first_cell(GuestContext& ctx, uint32_t list) {
  slot_call<uint32_t>(ctx, kRemoveFirstCellSlot, list);
}
// The element word of the list's first cell.
inline uint32_t first_element(const GuestContext& ctx, uint32_t list) {
  return ctx.read32(ctx.read32(list + 8) + kCellElement);
}

// ---- iterators ----

inline void construct_iterator(GuestContext& ctx, uint32_t iterator, uint32_t list) {
  slot_call<uint32_t>(ctx, kConstructIteratorSlot, iterator, list);
}
inline uint32_t iterator_at_end(GuestContext& ctx, uint32_t iterator) {
  return slot_call<uint32_t>(ctx, kIteratorAtEndSlot, iterator);
}
inline void iterator_next(GuestContext& ctx, uint32_t iterator) {
  slot_call<uint32_t>(ctx, kIteratorNextSlot, iterator);
}
inline void iterator_remove(GuestContext& ctx, uint32_t iterator) {
  slot_call<uint32_t>(ctx, kIteratorRemoveSlot, iterator);
}
inline void destroy_iterator(GuestContext& ctx, uint32_t iterator) {
  slot_call<void>(ctx, kDestroyIteratorSlot, iterator);
}
inline void iterator_previous(GuestContext& ctx, uint32_t iterator) {
  slot_call<uint32_t>(ctx, kIteratorPreviousSlot, iterator);
}
inline void iterator_to_first(GuestContext& ctx, uint32_t iterator) {
  slot_call<uint32_t>(ctx, kIteratorToFirstSlot, iterator);
}
inline void iterator_to_end(GuestContext& ctx, uint32_t iterator) {
  slot_call<uint32_t>(ctx, kIteratorToEndSlot, iterator);
}
inline void copy_iterator(GuestContext& ctx, uint32_t iterator, uint32_t source) {
  slot_call<uint32_t>(ctx, kCopyIteratorSlot, iterator, source);
}
inline void assign_iterator(GuestContext& ctx, uint32_t iterator, uint32_t source) {
  slot_call<uint32_t>(ctx, kAssignIteratorSlot, iterator, source);
}
inline uint32_t same_position(GuestContext& ctx, uint32_t a, uint32_t b) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kSamePositionSlot), a, b);
}
inline uint32_t different_position(GuestContext& ctx, uint32_t a, uint32_t b) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kDifferentPositionSlot), a, b);
}
// The cell the iterator stands on.
inline uint32_t iterator_cell(const GuestContext& ctx, uint32_t iterator) {
  return ctx.read32(iterator + kIteratorCell);
}
// The element word of the cell the iterator stands on.
inline uint32_t iterator_element(const GuestContext& ctx, uint32_t iterator) {
  return ctx.read32(ctx.read32(iterator + kIteratorCell) + kCellElement);
}

// ---- strings ----

inline uint32_t construct_empty_string(GuestContext& ctx, uint32_t string) {
  return slot_call<uint32_t>(ctx, kConstructEmptyStringSlot, string);
}
// Flag 1: the string keeps its own copy of the text; 0: it takes over the
// block (from operator new, ending in the terminator).
inline uint32_t construct_string(GuestContext& ctx, uint32_t string, uint32_t text, uint32_t flag = 1) {
  return slot_call<uint32_t>(ctx, kConstructStringExSlot, string, text, flag);
}
inline uint32_t copy_string(GuestContext& ctx, uint32_t string, uint32_t other) {
  return slot_call<uint32_t>(ctx, kCopyStringSlot, string, other);
}
inline uint32_t assign_string(GuestContext& ctx, uint32_t string, uint32_t other) {
  return slot_call<uint32_t>(ctx, kAssignStringSlot, string, other);
}
// Appends in place; the string appended to, for the next append.
inline uint32_t append_string(GuestContext& ctx, uint32_t string, uint32_t other) {
  return slot_call<uint32_t>(ctx, kAppendStringSlot, string, other, 1u);
}
// Builds at `result` the characters of `string` from `start` on.
inline uint32_t string_mid(GuestContext& ctx, uint32_t string, uint32_t result, uint32_t start) {
  return slot_call<uint32_t>(ctx, kStringMidSlot, string, result, start);
}
// 0 when the two texts are equal (mode 1: whole texts, letter case counts).
inline int32_t compare_string(GuestContext& ctx, uint32_t string, uint32_t other) {
  return slot_call<int32_t>(ctx, kCompareStringSlot, string, other, 1u);
}
inline uint32_t string_length(GuestContext& ctx, uint32_t string) {
  return slot_call<uint32_t>(ctx, kStringLengthSlot, string);
}
inline uint32_t string_text(GuestContext& ctx, uint32_t string) {
  return slot_call<uint32_t>(ctx, kStringTextSlot, string);
}
inline void destroy_string(GuestContext& ctx, uint32_t string) { slot_call<void>(ctx, kDestroyStringSlot, string); }
// Nonzero when the string holds no text.
inline uint32_t string_is_empty(GuestContext& ctx, uint32_t string) {
  return slot_call<uint32_t>(ctx, kStringIsEmptySlot, string);
}
inline uint32_t assign_string_text(GuestContext& ctx, uint32_t string, uint32_t text) {
  return slot_call<uint32_t>(ctx, kAssignStringTextSlot, string, text);
}
// The number as decimal text in a string built at `result` (C convention).
inline uint32_t number_string_a(GuestContext& ctx, uint32_t result, uint32_t number) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kNumberStringASlot), result, number);
}
inline uint32_t number_string_b(GuestContext& ctx, uint32_t result, uint32_t number) {
  return call_guest<Cdecl, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kNumberStringBSlot), result, number);
}

// ---- error reports ----

inline uint32_t construct_error(GuestContext& ctx, uint32_t error, uint32_t message, uint32_t number = 0) {
  return slot_call<uint32_t>(ctx, kConstructErrorSlot, error, message, number);
}
inline void destroy_error(GuestContext& ctx, uint32_t error) { slot_call<void>(ctx, kDestroyErrorSlot, error); }
// Hands a built error to the toolkit's sink. As the library does it: the
// error's address is pushed first, the sink is asked next, and the pushed
// address becomes the argument of the send.
inline void send_error(GuestContext& ctx, uint32_t error) {
  ctx.push32(error);
  const uint32_t sink = call_guest<Cdecl, uint32_t()>(ctx, ctx.read32(kErrorSinkSlot));
  ctx.push32(0);  // the return address
  ctx.ecx = sink;
  call_guest_address(ctx, ctx.read32(kSendErrorSlot));  // removes the argument
}

}  // namespace game::exe::toolkit
