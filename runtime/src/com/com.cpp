/*
 * Builds tables in guest memory whose entries come from register_import_slot, so a guest call
 * through an entry reaches its host function by way of call_guest_address. An object from
 * new_com_object starts with the address of such a table.
 */
#include "com/com.h"

#include <cstdio>

#include "host/heap.h"
#include "loader/imports.h"

namespace recomp {

uint32_t build_com_vtable(GuestContext& ctx, std::string_view interface_name, uint32_t slot_count,
                          const std::vector<ComMethodEntry>& entries) {
  const uint32_t table = guest_alloc(ctx, slot_count * 4);
  for (uint32_t i = 0; i < slot_count; ++i) {
    GuestFn fn = nullptr;
    for (const ComMethodEntry& e : entries)
      if (e.slot_offset == 4 * i) {
        fn = e.function;
        break;
      }
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%x", 4 * i);
    std::string name = std::string(interface_name) + " method " + offset;
    // Slots without a function are registered too: calling one stops the run with its name, which
    // ends in "method 0xc" for slot 3.
    ctx.write32(table + 4 * i, register_import_slot(ctx.import_slots, name, fn));
  }
  return table;
}

uint32_t new_com_object(GuestContext& ctx, uint32_t vtable) {
  // Only the first dword is written here; the second stays as guest_alloc left it.
  const uint32_t object = guest_alloc(ctx, 8);
  ctx.write32(object, vtable);
  return object;
}

}  // namespace recomp
