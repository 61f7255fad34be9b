// The switch tables of the synthetic executable: the jump tables the game's
// code reads a case address from, and the byte tables some switches read an
// index from first, at the addresses the game's code names them and with
// the entries the user's copy holds there.
#pragma once

#include <cstdint>
#include <vector>

namespace game::synthetic {

// One switch table: its address and its entries in index order, each 4 bytes
// (a jump table's case addresses) or 1 byte (an index table's entries, each
// the index of an entry of `jump_table`; 0 where the code switches on the
// byte itself).
struct SwitchTable {
  uint32_t address;
  uint32_t entry_size;
  std::vector<uint32_t> entries;
  uint32_t jump_table = 0;

  uint32_t size() const { return entry_size * static_cast<uint32_t>(entries.size()); }
  uint32_t end() const { return address + size(); }
};

// Every switch table the executable's translated code reads from the image,
// grouped by subsystem; no two on the same bytes.
std::vector<SwitchTable> switch_tables();

// The jump tables the code finds through the image's data (not at a fixed
// address): by image-data entry name, their case addresses in index order.
// The synthetic executable puts them in free room.
struct PlacedSwitchTable {
  const char* entry;
  std::vector<uint32_t> cases;
  std::vector<uint8_t> indexes = {};  // a two-level switch's byte table, right behind
};
std::vector<PlacedSwitchTable> placed_switch_tables();

}  // namespace game::synthetic
