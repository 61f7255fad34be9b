// The routines' code of the synthetic executable, as far as the program's
// image-data step reads it: for every routine a rule of the image table
// starts at (or steps into through its direct calls), one body laid out as
// a compiler lays out the routine's steps, so that each rule over it finds
// the word the synthetic game gives that entry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace game::synthetic {

struct RuleCodeLayout {
  // The word each entry read from the code must give (by entry name).
  const std::map<std::string, uint32_t>* values = nullptr;
  // The executable's entry point: where the rules that start there look.
  uint32_t entry = 0;
  // The import word of `dll`!`function` the code calls through (made when
  // the image has none yet).
  std::function<uint32_t(const char* dll, const char* function)> import_word;
  // Whether the image's code bytes [address, address + size) are still free.
  std::function<bool(uint32_t address, uint32_t size)> free;
  // Every routine address the game knows in the code section, in order: a
  // body laid at one must end before the next.
  const std::vector<uint32_t>* routines = nullptr;
  // A data word the bodies' stores that only stand in for a step go to, and
  // a text of the data their copies name.
  uint32_t scratch_word = 0;
  uint32_t scratch_text = 0;
  uint32_t scratch_number = 0;  // a double of the data
  // The jump tables the game's data gives (by the entry that finds each):
  // their cases' starts by index, and a two-level switch's byte table.
  const std::map<std::string, std::pair<std::vector<uint32_t>, std::vector<uint8_t>>>* switch_tables = nullptr;
  // A section of code of the synthetic image's own, for the routines the
  // rules reach only through a call (their address is the call's target).
  uint32_t helpers_begin = 0, helpers_end = 0;
  // Data addresses: [data_begin, data_end).
  uint32_t data_begin = 0, data_end = 0;
  // A routine whose code is laid in the helpers' section instead, its entry
  // holding only a return (0: none): a copy whose code moved.
  uint32_t moved_routine = 0;
  // Room for a table of the data of `size` bytes.
  std::function<uint32_t(uint32_t size)> reserve_data;
};

struct RuleCode {
  // The bodies, each at its address.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> bodies;
  // The tables of the data the code jumps through, each at its address.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> data;
  // The entries whose rule the code gives its word.
  std::set<std::string> laid;
  // The words the code chose for entries no file depends on (the values of
  // the cases that hold a rule's place).
  std::map<std::string, uint32_t> chosen;
};

RuleCode lay_rule_code(const RuleCodeLayout& layout);

}  // namespace game::synthetic
