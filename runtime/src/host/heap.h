// The guest heap: one simple allocator inside the guest address space for the
// emulated interfaces' own objects and the game's heap functions, and how
// text crosses between guest memory and the host.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace recomp {

struct GuestContext;

inline constexpr uint32_t kHeapStart = 0x20000000u;
inline constexpr uint32_t kHeapEnd = 0x60000000u;

// A block whose guard bytes were overwritten: the first changed byte lies
// at block + offset, just past the `size` bytes the block was asked for; or
// whose header was (by a write past the block below it), `header` set; or a
// freed block written before it was handed out again, `after_free` set.
struct HeapGuardFault {
  uint32_t block = 0, size = 0, offset = 0;
  bool header = false, after_free = false;
};

struct GuestHeap {
  uint32_t bump = kHeapStart;
  std::unordered_map<uint32_t, std::vector<uint32_t>> free_lists;  // size class -> LIFO
  std::unordered_set<uint32_t> live_blocks;  // every block handed out and not freed
  // Guarded blocks (the test kit's heap): a block's bytes past the size asked,
  // the rest of its class and kHeapGuardBytes more, hold kHeapGuardByte, so a
  // write past the end of a block too small for its record is seen. Set
  // before the first allocation; the game's own runs leave it off.
  // A guarded block is handed out holding kHeapUnsetByte, as a debug heap
  // fills it, so a word its owner should have written and did not reads as
  // a difference rather than as the 0 of untouched memory.
  // A freed guarded block keeps its bytes (a copy of them is taken) and
  // waits in the quarantine, oldest first, before its class may hand it out
  // again: a record freed and taken again at once would hide a stale
  // pointer to it, and a write through one shows against the copy.
  bool guarded = false, quarantined = false;
  std::vector<HeapGuardFault> guard_faults;  // found when a block was freed or resized
  struct FreedBlock {
    uint32_t block;
    std::vector<uint8_t> bytes;
  };
  std::deque<FreedBlock> quarantine;
  uint64_t quarantine_bytes = 0;
};

inline constexpr uint32_t kHeapGuardBytes = 16;
inline constexpr uint8_t kHeapGuardByte = 0xFD;
inline constexpr uint8_t kHeapUnsetByte = 0xCD;
inline constexpr size_t kHeapQuarantineBlocks = 64;
inline constexpr uint64_t kHeapQuarantineBytes = 16u << 20;

// Size class of a request: n rounded up to a multiple of 16, 0 counting as 1.
uint32_t heap_size_class(uint32_t n);
// A block of at least n bytes; stops the run with "the game's heap is full".
uint32_t guest_alloc(GuestContext& ctx, uint32_t n);
// The same, but answers 0 when the heap has no room (for the game's own
// allocators, which report failure instead of stopping).
uint32_t guest_try_alloc(GuestContext& ctx, uint32_t n);
// Returns a block to its class's free list. 0 is ignored. An address that
// isn't a live block of this heap is refused (false) and nothing changes.
bool guest_free(GuestContext& ctx, uint32_t address);
// The requested size recorded in a block's header.
uint32_t guest_block_size(const GuestContext& ctx, uint32_t address);
// Records a new requested size for a live block that keeps its size class
// (a resize in place), moving its guard when the heap is guarded.
void guest_set_block_size(GuestContext& ctx, uint32_t address, uint32_t n);
// Guarded heap: the faults found so far, then those of every live block.
std::vector<HeapGuardFault> guest_heap_guard_faults(const GuestContext& ctx);

// Text: 8-bit guest strings are Latin-1; UTF-16 strings unit by unit, a
// surrogate unit becoming "?". Host text is UTF-8.
std::string read_guest_cstr(const GuestContext& ctx, uint32_t address);
std::string read_guest_wstr(const GuestContext& ctx, uint32_t address);
uint32_t write_guest_cstr(GuestContext& ctx, uint32_t address, const std::string& text);
uint32_t write_guest_wstr(GuestContext& ctx, uint32_t address, const std::string& text);
void guest_memset(GuestContext& ctx, uint32_t address, uint32_t length, uint8_t value);
void commit_guest_range(GuestContext& ctx, uint32_t address, uint32_t length);

}  // namespace recomp
