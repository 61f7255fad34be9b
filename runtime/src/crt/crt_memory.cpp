// The library's heap functions, on the guest heap, and the array iterators
// of C++ construction and destruction.
#include <algorithm>
#include <cstdio>

#include "crt/crt_internal.h"
#include "host/heap.h"
#include "host/host_state.h"

namespace recomp {

namespace {

bool is_live_block(const GuestContext& ctx, uint32_t block) { return ctx.host->heap.live_blocks.count(block) != 0; }

// The C functions answer 0 (errno ENOMEM) when the guest heap has no room,
// as the game's callers of malloc expect; operator new stops the run
// instead, so its callers never see an allocation fail.
uint32_t try_alloc(GuestContext& ctx, uint32_t size) {
  const uint32_t block = guest_try_alloc(ctx, size);
  if (block == 0) crt_set_errno(ctx, kErrNoMem);
  return block;
}

uint32_t crt_malloc(GuestContext& ctx, uint32_t size) { return try_alloc(ctx, size); }

void crt_free(GuestContext& ctx, uint32_t block) { guest_free(ctx, block); }

uint32_t crt_calloc(GuestContext& ctx, uint32_t count, uint32_t size) {
  const uint64_t bytes = uint64_t{count} * size;
  if (bytes > 0xFFFFFFFFu) {
    // The product doesn't fit: no block at all, rather than a small one.
    crt_set_errno(ctx, kErrNoMem);
    return 0;
  }
  const uint32_t block = try_alloc(ctx, static_cast<uint32_t>(bytes));
  if (block != 0) guest_fill(ctx, block, 0, static_cast<uint32_t>(bytes));
  return block;
}

uint32_t crt_realloc(GuestContext& ctx, uint32_t block, uint32_t size) {
  if (block == 0) return try_alloc(ctx, size);
  if (!is_live_block(ctx, block)) {
    std::fprintf(stderr, "warning: the game resized %s, which is not a live heap block; refused\n",
                 hex8(block).c_str());
    crt_set_errno(ctx, kErrNoMem);
    return 0;
  }
  if (size == 0) {
    guest_free(ctx, block);
    return 0;
  }
  const uint32_t old_size = guest_block_size(ctx, block);
  if (heap_size_class(size) == ctx.read32(block - 16)) {
    guest_set_block_size(ctx, block, size);  // the block's class still holds it
    return block;
  }
  const uint32_t fresh = try_alloc(ctx, size);
  if (fresh == 0) return 0;  // the old block stays as it was
  guest_copy(ctx, fresh, block, std::min(old_size, size));
  guest_free(ctx, block);
  return fresh;
}

uint32_t crt_msize(GuestContext& ctx, uint32_t block) {
  if (!is_live_block(ctx, block)) {
    crt_set_errno(ctx, kErrInval);
    return 0xFFFFFFFFu;
  }
  return guest_block_size(ctx, block);
}

// Grows or shrinks a block in place: possible within its size class.
uint32_t crt_expand(GuestContext& ctx, uint32_t block, uint32_t size) {
  if (!is_live_block(ctx, block) || heap_size_class(size) != ctx.read32(block - 16)) return 0;
  guest_set_block_size(ctx, block, size);
  return block;
}

uint32_t operator_new(GuestContext& ctx, uint32_t size) { return guest_alloc(ctx, size); }
void operator_delete(GuestContext& ctx, uint32_t block) { guest_free(ctx, block); }

// The new handler is kept and handed back; it is never called, since the
// guest heap stops the run instead of failing.
uint32_t set_new_handler(GuestContext& ctx, uint32_t handler) {
  CrtState& state = crt_state(ctx);
  return std::exchange(state.new_handler, handler);
}
uint32_t query_new_handler(GuestContext& ctx) { return crt_state(ctx).new_handler; }
int32_t set_new_mode(GuestContext& ctx, int32_t mode) { return 0; }

// ---- array iterators: this-call constructors and destructors without
// stack arguments, one per element ----

void vector_constructor(GuestContext& ctx, uint32_t array, uint32_t size, int32_t count, uint32_t constructor,
                        uint32_t destructor) {
  uint32_t element = array;
  for (int32_t i = 0; i < count; ++i, element += size)
    call_guest<Thiscall, void(uint32_t)>(ctx, constructor, element);
}

void vector_constructor_plain(GuestContext& ctx, uint32_t array, uint32_t size, int32_t count,
                              uint32_t constructor) {
  vector_constructor(ctx, array, size, count, constructor, 0);
}

// The last element first.
void vector_destructor(GuestContext& ctx, uint32_t array, uint32_t size, int32_t count, uint32_t destructor) {
  uint32_t element = array + size * static_cast<uint32_t>(count);
  while (--count >= 0) {
    element -= size;
    call_guest<Thiscall, void(uint32_t)>(ctx, destructor, element);
  }
}

constexpr CrtExport kExports[] = {
    {"malloc", emulated<Cdecl, crt_malloc>},
    {"free", emulated<Cdecl, crt_free>},
    {"calloc", emulated<Cdecl, crt_calloc>},
    {"realloc", emulated<Cdecl, crt_realloc>},
    {"_msize", emulated<Cdecl, crt_msize>},
    {"_expand", emulated<Cdecl, crt_expand>},
    {"??2@YAPAXI@Z", emulated<Cdecl, operator_new>},    // operator new(unsigned)
    {"??3@YAXPAX@Z", emulated<Cdecl, operator_delete>},  // operator delete(void*)
    {"??_U@YAPAXI@Z", emulated<Cdecl, operator_new>},   // operator new[](unsigned)
    {"??_V@YAXPAX@Z", emulated<Cdecl, operator_delete>},  // operator delete[](void*)
    {"?_set_new_handler@@YAP6AHI@ZP6AHI@Z@Z", emulated<Cdecl, set_new_handler>},
    {"?set_new_handler@@YAP6AXXZP6AXXZ@Z", emulated<Cdecl, set_new_handler>},
    {"?_query_new_handler@@YAP6AHI@ZXZ", emulated<Cdecl, query_new_handler>},
    {"?_set_new_mode@@YAHH@Z", emulated<Cdecl, set_new_mode>},
    {"_set_new_mode", emulated<Cdecl, set_new_mode>},
    // eh vector constructor / destructor iterator, and the plain forms.
    {"??_L@YGXPAXIHP6EX0@Z1@Z", emulated<Stdcall, vector_constructor>},
    {"??_M@YGXPAXIHP6EX0@Z@Z", emulated<Stdcall, vector_destructor>},
    {"??_H@YGXPAXIHP6EPAX0@Z@Z", emulated<Stdcall, vector_constructor_plain>},
    {"??_I@YGXPAXIHP6EX0@Z@Z", emulated<Stdcall, vector_destructor>},
};

}  // namespace

std::span<const CrtExport> crt_memory_exports() { return kExports; }

}  // namespace recomp
