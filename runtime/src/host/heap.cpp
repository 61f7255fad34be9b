#include "host/heap.h"

#include <algorithm>
#include <cstdio>

#include "cpu/dispatch.h"
#include "cpu/guest_context.h"
#include "host/host_state.h"
#include "sys/fatal.h"
#include "sys/text.h"

namespace recomp {

uint32_t heap_size_class(uint32_t n) {
  uint64_t c = (uint64_t{n == 0 ? 1u : n} + 15) & ~uint64_t{15};
  // A request above 0xFFFFFFF0 rounds up to 2^32, which the 32-bit class
  // word cannot hold (it would read as class 0). The largest class stands
  // in: it is as far beyond the heap's end, so the request is still refused.
  return c > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(c);
}

namespace {

// Header word 8 of a block that carries a guard.
constexpr uint32_t kGuardMark = 0x44524147u;

bool has_guard(const GuestContext& ctx, uint32_t block) { return ctx.read32(block - 8) == kGuardMark; }

// The guard runs from the requested size to the end of the class and
// kHeapGuardBytes beyond it.
void write_guard(GuestContext& ctx, uint32_t block, uint32_t n) {
  const uint32_t end = ctx.read32(block - 16) + kHeapGuardBytes;
  guest_fill(ctx, block + n, kHeapGuardByte, end - n);
}

constexpr uint32_t kWhole = 0xFFFFFFFFu;

// Offset of the first guard byte that was overwritten, or kWhole.
uint32_t broken_guard(const GuestContext& ctx, uint32_t block) {
  const uint32_t n = ctx.read32(block - 12);
  const uint32_t end = ctx.read32(block - 16) + kHeapGuardBytes;
  for (uint32_t i = n; i < end; ++i)
    if (ctx.read8(block + i) != kHeapGuardByte) return i;
  return kWhole;
}

// A guarded block's header holds its class, its size of that class and the
// mark; anything else was written there from outside.
bool header_intact(const GuestContext& ctx, uint32_t block) {
  return has_guard(ctx, block) && ctx.read32(block - 16) == heap_size_class(ctx.read32(block - 12));
}

// Appends the block's fault, if it has one.
void find_fault(const GuestContext& ctx, uint32_t block, std::vector<HeapGuardFault>& faults) {
  if (!ctx.host->heap.guarded && !has_guard(ctx, block)) return;
  const uint32_t n = ctx.read32(block - 12);
  if (!header_intact(ctx, block)) {
    faults.push_back({block, n, 0, true});
    return;
  }
  if (const uint32_t at = broken_guard(ctx, block); at != kWhole) faults.push_back({block, n, at, false});
}

void check_guard(GuestContext& ctx, uint32_t block) { find_fault(ctx, block, ctx.host->heap.guard_faults); }

// A quarantined block written since it was freed.
void find_write_after_free(const GuestContext& ctx, const GuestHeap::FreedBlock& freed,
                           std::vector<HeapGuardFault>& faults) {
  const auto n = static_cast<uint32_t>(freed.bytes.size());
  for (uint32_t i = 0; i < n; ++i)
    if (ctx.read8(freed.block + i) != freed.bytes[i]) {
      faults.push_back({freed.block, n, i, false, true});
      return;
    }
}

// Lets the oldest quarantined blocks go to their free lists while the
// quarantine holds too much.
void release_quarantine(GuestContext& ctx) {
  GuestHeap& heap = ctx.host->heap;
  while (!heap.quarantine.empty() &&
         (heap.quarantine.size() > kHeapQuarantineBlocks || heap.quarantine_bytes > kHeapQuarantineBytes)) {
    const GuestHeap::FreedBlock& oldest = heap.quarantine.front();
    find_write_after_free(ctx, oldest, heap.guard_faults);
    heap.quarantine_bytes -= oldest.bytes.size();
    heap.free_lists[ctx.read32(oldest.block - 16)].push_back(oldest.block);
    heap.quarantine.pop_front();
  }
}

}  // namespace

uint32_t guest_try_alloc(GuestContext& ctx, uint32_t n) {
  GuestHeap& heap = ctx.host->heap;
  const uint32_t c = heap_size_class(n);
  auto it = heap.free_lists.find(c);
  if (it != heap.free_lists.end() && !it->second.empty()) {
    uint32_t a = it->second.back();
    it->second.pop_back();
    ctx.write32(a - 12, n);
    if (header_intact(ctx, a)) write_guard(ctx, a, n);
    if (heap.guarded) guest_fill(ctx, a, kHeapUnsetByte, n);
    heap.live_blocks.insert(a);
    return a;
  }
  const uint32_t p = heap.bump;
  const uint32_t guard = heap.guarded ? kHeapGuardBytes : 0;
  if (uint64_t{p} + c + 16 + guard >= kHeapEnd) return 0;
  ctx.write32(p, c);
  ctx.write32(p + 4, n);
  heap.bump = p + c + 16 + guard;
  heap.live_blocks.insert(p + 16);
  if (heap.guarded) {
    ctx.write32(p + 8, kGuardMark);
    write_guard(ctx, p + 16, n);
    guest_fill(ctx, p + 16, kHeapUnsetByte, n);
  }
  return p + 16;
}

uint32_t guest_alloc(GuestContext& ctx, uint32_t n) {
  const uint32_t a = guest_try_alloc(ctx, n);
  if (a == 0) fatal("the game's heap is full");
  return a;
}

bool guest_free(GuestContext& ctx, uint32_t address) {
  if (address == 0) return true;
  GuestHeap& heap = ctx.host->heap;
  // A block that isn't live (never handed out, or freed already) would
  // corrupt the free lists; refuse it and say so.
  if (heap.live_blocks.erase(address) == 0) {
    std::fprintf(stderr, "warning: the game freed %s, which is not a live heap block; ignored\n",
                 hex8(address).c_str());
    return false;
  }
  check_guard(ctx, address);
  if (heap.guarded && heap.quarantined && header_intact(ctx, address)) {
    GuestHeap::FreedBlock freed{address, std::vector<uint8_t>(ctx.read32(address - 12))};
    copy_from_guest(ctx, freed.bytes.data(), address, static_cast<uint32_t>(freed.bytes.size()));
    heap.quarantine_bytes += freed.bytes.size();
    heap.quarantine.push_back(std::move(freed));
    release_quarantine(ctx);
    return true;
  }
  heap.free_lists[ctx.read32(address - 16)].push_back(address);
  return true;
}

uint32_t guest_block_size(const GuestContext& ctx, uint32_t address) { return ctx.read32(address - 12); }

void guest_set_block_size(GuestContext& ctx, uint32_t address, uint32_t n) {
  check_guard(ctx, address);
  ctx.write32(address - 12, n);
  if (header_intact(ctx, address)) write_guard(ctx, address, n);
}

std::vector<HeapGuardFault> guest_heap_guard_faults(const GuestContext& ctx) {
  std::vector<HeapGuardFault> faults = ctx.host->heap.guard_faults;
  std::vector<uint32_t> live(ctx.host->heap.live_blocks.begin(), ctx.host->heap.live_blocks.end());
  std::sort(live.begin(), live.end());
  for (uint32_t block : live) find_fault(ctx, block, faults);
  for (const GuestHeap::FreedBlock& freed : ctx.host->heap.quarantine) find_write_after_free(ctx, freed, faults);
  return faults;
}

// ---- text ----

std::string read_guest_cstr(const GuestContext& ctx, uint32_t address) {
  if (address == 0) return {};
  return latin1_to_utf8(read_guest_bytes_until_nul(ctx, address, 0xFFFFFFFFu));
}

std::string read_guest_wstr(const GuestContext& ctx, uint32_t address) {
  if (address == 0) return {};
  std::u32string cps;
  for (uint32_t a = address;; a += 2) {
    uint16_t u = ctx.read16(a);
    if (u == 0) break;
    cps.push_back(u >= 0xD800 && u <= 0xDFFF ? U'?' : char32_t{u});
  }
  return code_points_to_utf8(cps);
}

uint32_t write_guest_cstr(GuestContext& ctx, uint32_t address, const std::string& text) {
  std::u32string cps = utf8_to_code_points(text);
  uint32_t i = 0;
  for (char32_t cp : cps) ctx.write8(address + i++, static_cast<uint8_t>(cp));
  ctx.write8(address + i, 0);
  return i;
}

uint32_t write_guest_wstr(GuestContext& ctx, uint32_t address, const std::string& text) {
  std::u32string cps = utf8_to_code_points(text);
  uint32_t i = 0;
  for (char32_t cp : cps) ctx.write16(address + 2 * i++, static_cast<uint16_t>(cp));
  ctx.write16(address + 2 * i, 0);
  return i;
}

void guest_memset(GuestContext& ctx, uint32_t address, uint32_t length, uint8_t value) {
  guest_fill(ctx, address, value, length);
}

void commit_guest_range(GuestContext& ctx, uint32_t address, uint32_t length) {
  // An empty range has no byte before its end to reach, and its end less
  // one would lie below its start (or wrap to the top page from address 0).
  if (length == 0) return;
  uint64_t end = uint64_t{address} + length;
  if (end > 0xFFFFFFFFull) end = 0xFFFFFFFFull;
  uint64_t last_page = (end - 1) & ~uint64_t{0xFFF};
  for (uint64_t page = address & ~uint64_t{0xFFF}; page <= last_page; page += 0x1000) {
    uint32_t a = page == (address & ~uint64_t{0xFFF}) ? address : static_cast<uint32_t>(page);
    volatile uint8_t* p = ctx.memory + a;
    *p = *p;
  }
}

}  // namespace recomp
