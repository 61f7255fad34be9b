// The toolkit library's tests: a fixture whose stand-ins answer the library's
// C runtime and stream-library import slots (operator new and delete over the
// guest heap, the string functions, a small _vsnprintf, the number parsers,
// the console stream), with the library's virtual tables and texts planted at
// their addresses, and helpers to build and read strings and lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "guest_test.h"
#include "harvolink/toolkit_list.h"
#include "harvolink/toolkit_runtime.h"
#include "harvolink/toolkit_string.h"

namespace game::harvolink::test {

using recomp::GuestContext;

// Guest addresses of test data.
inline constexpr uint32_t kConsole = 0x08000000u;  // the console stream object
inline constexpr uint32_t kScratch = 0x08010000u;  // texts planted by tests

class ToolkitTest : public recomp::testkit::GuestTest {
 protected:
  ToolkitTest();

  // ---- what the stand-ins saw ----
  std::vector<uint32_t> new_sizes;      // every operator new request
  std::vector<uint32_t> deleted;        // every operator delete argument (0 included)
  std::vector<uint32_t> bad_deletes;    // deletes of blocks that weren't live
  std::string console;                  // what reached the console stream
  recomp::testkit::Fake* at_exit = nullptr;
  // operator new answers requests of at least this size with an address it
  // never backs (for sizes the guest heap can't hold); 0 switches it off.
  uint32_t unbacked_from = 0;

  uint32_t live_blocks() { return static_cast<uint32_t>(host().heap.live_blocks.size()); }
  bool is_live(uint32_t block) { return host().heap.live_blocks.count(block) != 0; }
  uint32_t block_size(uint32_t block) { return recomp::guest_block_size(ctx, block); }

  // ---- strings ----
  // A C string on the guest heap (not counted by the stand-ins).
  uint32_t text(std::string_view bytes);
  // A ToolkitString holding `bytes`, in fresh 8-byte storage.
  uint32_t make_string(std::string_view bytes);
  // Storage for an object of `size` bytes, as the heap hands it out (every
  // byte 0xCD): what constructs the object there must write each word.
  uint32_t storage(uint32_t size);
  std::string text_of(uint32_t string);  // the raw bytes of a ToolkitString's text
  std::string cstr_at(uint32_t address);

  // ---- lists (the base list's virtual table is planted) ----
  uint32_t make_list();
  // A new link with `item` added at the back of a list.
  uint32_t push_back(uint32_t list, uint32_t item);
  // The items from the first link along next.
  std::vector<uint32_t> items(uint32_t list);
  // Checks that a list's links form one ring through its sentinel.
  void expect_ring(uint32_t list);
  uint32_t make_iterator(uint32_t list);

  // Plants the bytes of an entry stub whose body hands `table` to _EH_prolog.
  void plant_unwind_entry(uint32_t entry, uint32_t body, uint32_t table);
};

}  // namespace game::harvolink::test
