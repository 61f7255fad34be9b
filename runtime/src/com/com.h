// Method tables for the emulated COM interfaces: every slot of a table is an
// import slot of its own, so a call through the table lands in a host
// function exactly as an imported call does.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cpu/guest_context.h"

namespace recomp {

struct ComMethodEntry {
  uint32_t slot_offset = 0;    // slot number x 4
  uint32_t dwords_popped = 0;  // `this` included, the return address not
  GuestFn function = nullptr;
};

// Builds a new table of `slot_count` slots in guest memory and returns its
// address. Slot names are interface + " method 0x" + offset in hex. The first
// entry for an offset wins; offsets without an entry get a slot with no
// function.
uint32_t build_com_vtable(GuestContext& ctx, std::string_view interface_name, uint32_t slot_count,
                          const std::vector<ComMethodEntry>& entries);

// An 8-byte COM object on the guest heap whose first dword is `vtable`.
uint32_t new_com_object(GuestContext& ctx, uint32_t vtable);

}  // namespace recomp
