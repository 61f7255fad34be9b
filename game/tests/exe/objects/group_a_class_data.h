// A whole ObjectGroupA's class data as a copy of the game lays it out
// somewhere in its data, and the code of its constructor that stores the
// tables, for the tests and the synthetic executable that the start reads
// them from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exe/objects/collections.h"
#include "exe/objects/lists.h"
#include "exe/objects/object_groups.h"
#include "exe/objects/registry.h"
#include "exe/objects/streamables.h"
#include "exe/objects/streams.h"

namespace game::exe::test {

// Where the copy keeps the class data: its three tables (each but the
// virtual-base table after the word of its locator), 160 bytes of type
// records (the two locators, the hierarchy, its base array and three
// bases), the type record, and the word of its deleting destructor.
struct GroupAClassPlaces {
  uint32_t table, vb_table, streamable_table;
  uint32_t records;
  uint32_t type;
  uint32_t deleting;
};
inline constexpr uint32_t kGroupARecordsSize = 160;

// Ways the constructor's code may store the tables (and ways it departs
// from the shape the start reads).
struct GroupAConstructorShape {
  bool streamable_at_its_offset = false;  // the Streamable table stored at +84, not through the vb table
  bool second_primary = false;            // another table stored at the object's start too
  bool without_vb_table = false;          // no virtual-base table stored
  uint8_t pops = 4;                       // the bytes its return removes
};

inline void append_word(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> 8 * i));
}

// The constructor's code at `at`, in the unoptimised shape of the library:
// its frame and exception frame; on the most-derived path the virtual-base
// table at +4 and the Streamable class's own table at +84; the
// StreamableObject part; the members' list and its table; position, kind
// and tree; the primary table at +0 and the Streamable table at the part
// the virtual-base table gives; the displacement word; a return of the
// flag's 4 bytes.
inline std::vector<uint8_t> group_a_constructor_code(uint32_t at, const GroupAClassPlaces& places,
                                                     const GroupAConstructorShape& shape = {}) {
  std::vector<uint8_t> c;
  const auto bytes = [&](std::initializer_list<uint8_t> b) { c.insert(c.end(), b); };
  const auto store = [&](std::initializer_list<uint8_t> head, uint32_t value) { bytes(head), append_word(c, value); };
  bytes({0x55, 0x8B, 0xEC, 0x6A, 0xFF});                           // push ebp; mov ebp, esp; push -1
  store({0x68}, ReadObjectGroupA.address);                          // push the frame handler (any code)
  bytes({0x64, 0xA1, 0, 0, 0, 0, 0x50, 0x64, 0x89, 0x25, 0, 0, 0, 0});  // the exception frame
  bytes({0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x89, 0x4D, 0xF0});    // locals; save; this at [ebp-16]
  bytes({0x83, 0x7D, 0x08, 0x00, 0x74, 0});                         // cmp [ebp+8], 0; je past
  const size_t branch = c.size();
  if (!shape.without_vb_table) store({0x8B, 0x45, 0xF0, 0xC7, 0x40, 0x04}, places.vb_table);
  store({0x8B, 0x4D, 0xF0, 0xC7, 0x41, 0x54}, kStreamableTable);    // the virtual base's own table
  c[branch - 1] = static_cast<uint8_t>(c.size() - branch);
  bytes({0x6A, 0x00, 0x8B, 0x4D, 0xF0, 0xE8});                      // push 0; call ConstructStreamableObject
  append_word(c, ConstructStreamableObject.address - (at + static_cast<uint32_t>(c.size()) + 4));
  store({0xC7, 0x45, 0xFC}, 0);                                     // the frame's state
  bytes({0x8B, 0x4D, 0xF0, 0x83, 0xC1, 0x30, 0xFF, 0x15});          // the members' list constructed
  append_word(c, 0x52574cu);
  store({0x8B, 0x55, 0xF0, 0xC7, 0x42, 0x30}, kObjectListTable);
  bytes({0x8B, 0x45, 0xF0});
  for (uint8_t field : {uint8_t{0x44}, uint8_t{0x48}, uint8_t{0x4C}, uint8_t{0x40}}) store({0xC7, 0x40, field}, 0);
  store({0xC7, 0x40, 0x1C}, kObjectGroupAKind);
  store({0x8B, 0x4D, 0xF0, 0xC7, 0x01}, places.table);              // mov [ecx], table
  if (shape.second_primary) store({0xC7, 0x01}, places.vb_table);
  if (shape.streamable_at_its_offset) {
    store({0x8B, 0x55, 0xF0, 0xC7, 0x42, 0x54}, places.streamable_table);
  } else {
    // mov edx, [ebp-16]; mov eax, [edx+4]; mov ecx, [eax+4]; mov [edx+ecx+4], table
    store({0x8B, 0x55, 0xF0, 0x8B, 0x42, 0x04, 0x8B, 0x48, 0x04, 0xC7, 0x44, 0x0A, 0x04}, places.streamable_table);
  }
  // The displacement word: the vb table's entry less 80, before the part.
  bytes({0x8B, 0x45, 0xF0, 0x8B, 0x48, 0x04, 0x8B, 0x51, 0x04, 0x83, 0xEA, 0x50, 0x8B, 0x49, 0x04, 0x89, 0x14, 0x08});
  store({0xC7, 0x45, 0xFC}, 0xFFFFFFFFu);
  bytes({0x8B, 0x45, 0xF0, 0x8B, 0x4D, 0xF4, 0x64, 0x89, 0x0D, 0, 0, 0, 0});  // this; the frame undone
  bytes({0x5F, 0x5E, 0x5B, 0x8B, 0xE5, 0x5D});
  if (shape.pops == 0) bytes({0xC3});
  else bytes({0xC2, shape.pops, 0x00});
  return c;
}

// The class data's bytes, by address: the tables with their locator
// words, the virtual-base table (from +4 back to the start, and on to the
// Streamable part at +84), the locators, the hierarchy (ObjectGroupA, its
// StreamableObject part, the virtual Streamable) and the type record named
// `decorated_name`.
inline std::vector<std::pair<uint32_t, std::vector<uint8_t>>> group_a_class_data(const GroupAClassPlaces& p,
                                                                                  const std::string& decorated_name) {
  const auto words = [](std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values) append_word(out, v);
    return out;
  };
  const uint32_t locator = p.records, streamable_locator = locator + 20, hierarchy = streamable_locator + 20;
  const uint32_t bases = hierarchy + 16, own = bases + 12, part = own + 24, virtual_base = part + 24;
  static_assert(20 + 20 + 16 + 12 + 3 * 24 <= kGroupARecordsSize);
  std::vector<uint8_t> type = words({0, 0});
  type.insert(type.end(), decorated_name.begin(), decorated_name.end());
  type.push_back(0);
  return {
      {p.table - 4, words({locator, StreamableGetClassName.address, StreamableGetObjectName.address,
                           StreamableHasObjectName.address, StreamableGetKind.address})},
      {p.vb_table, words({0xFFFFFFFCu, kObjectGroupAStreamable - 4})},
      {p.streamable_table - 4, words({streamable_locator, p.deleting, GetClassName.address, ReadObjectGroupA.address,
                                      WriteObjectGroupA.address, WriteObject.address})},
      {locator, words({0, 0, 0, p.type, hierarchy})},
      {streamable_locator, words({0, kObjectGroupAStreamable, 0, p.type, hierarchy})},
      {hierarchy, words({0, 3, 3, bases})},  // several bases, a virtual one
      {bases, words({own, part, virtual_base})},
      {own, words({p.type, 2, 0, 0xFFFFFFFFu, 0, 0})},
      {part, words({kListElementType, 1, 0, 0xFFFFFFFFu, 0, 0})},
      {virtual_base, words({kStreamableType, 0, 0, 4, 4, 0})},
      {p.type, type},
  };
}

// The class data and the constructor's code (at its entry), each piece
// handed to `put` with its address.
template <class Put>
void put_group_a_class(Put&& put, const GroupAClassPlaces& places, const GroupAConstructorShape& shape = {},
                       const std::string& decorated_name = ".?AVGroupTemplate@@") {
  for (const auto& [address, bytes] : group_a_class_data(places, decorated_name)) put(address, bytes);
  put(ConstructObjectGroupA.address, group_a_constructor_code(ConstructObjectGroupA.address, places, shape));
}

}  // namespace game::exe::test
