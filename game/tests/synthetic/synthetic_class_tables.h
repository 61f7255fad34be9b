// The class tables and run-time type records of the synthetic executable:
// the data of the user's copy that the object library reads through its
// objects' tables (each slot the guest address of a routine the program
// serves) and through the C runtime's type information (the class names the
// descriptors register under).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game::synthetic {

// The sizes of a class's type records: a locator, the hierarchy and a base
// entry; a base's virtual-base table word when it has none.
inline constexpr uint32_t kLocatorSize = 20, kHierarchySize = 16, kBaseSize = 24, kNoVbTable = 0xffffffffu;

// One class table: its address and its words from slot 0 on. A slot no code
// of the start-up and the first screens calls may be 0.
struct ClassTable {
  uint32_t address;
  std::vector<uint32_t> slots;
  const char* name;
  // The complete-object locator the word before the table names (0: none,
  // or one the type data below gives).
  uint32_t locator = 0;
};
// Every class table the start-up and the first screens reach, at the
// addresses the game's code stores them; no two overlap, nor the word before
// each (where the compiler keeps the table's locator record).
std::vector<ClassTable> class_tables();
// The top of the image's own code section, which the rules' code leaves:
// the common-layout component classes' this-adjusting entries.
inline constexpr uint32_t kClassEntryCode = 0x54f000u, kClassEntryCodeEnd = 0x550000u;
// The word of the image's code that a value group's (ObjectGroupC)
// Streamable table names for its deleting destructor.
uint32_t group_c_delete_word();
// And the one a model source's (StreamObjectE) Streamable table names.
uint32_t model_source_delete_word();
// And the one a whole ObjectGroupA's Streamable table names.
uint32_t group_a_delete_word();

// A run-time type record, as the compiler lays it out: +0 the type_info
// table (not read by the runtime's emulation), +4 0 (the runtime keeps the
// undecorated name there once asked), +8 the decorated name and its NUL.
struct TypeRecord {
  uint32_t address;
  std::string decorated_name;  // ".?AVStreamObjectA@@": "class StreamObjectA"
};
inline constexpr uint32_t kTypeRecordName = 8;
inline uint32_t type_record_size(const TypeRecord& r) {
  return kTypeRecordName + static_cast<uint32_t>(r.decorated_name.size()) + 1;
}

// Every type record the code names: the descriptors' (the classes' names
// come from them) and the sources and targets of the dynamic casts.
std::vector<TypeRecord> type_records();

// The type record of the objects whose class tables these are, for the word
// before each table: the runtime's typeid and dynamic casts find an object's
// record through a complete-object locator there (+12 the type record, +16 a
// class hierarchy, which the runtime requires to be nonzero).
std::vector<std::pair<uint32_t, uint32_t>> type_locators();

// The bytes of the image a class table (with the word before it, its
// locator) or a type record takes, named, as the tests check them.
struct ImageRange {
  uint32_t begin, end;
  std::string what;
};
std::vector<ImageRange> class_data_ranges();

// The component classes' own type data, at fixed addresses of the image:
// their virtual-base tables and the run-time type records (locators, class
// hierarchies and their bases) their class tables' locators name.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> component_type_data();

// The machine code of the component classes' this-adjusting entries the
// class tables name, and of the routines the program tells by their code,
// at their addresses in the image's code.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> component_entry_code();

}  // namespace game::synthetic
