// Shared bodies of the library's derived toolkit lists (node lists, holder
// lists): each class has its own entries, handler and unwind entries around
// the same steps. Private to the object library.
#pragma once

#include <cstdint>

#include "cpu/guest_context.h"

namespace game::exe {

// The list's destructor (frame: EBP-16 the list): its own table, then
// ClearToolkitList, then DestroyToolkitList through the unwind entry.
void destroy_derived_list(recomp::GuestContext& ctx, uint32_t list, uint32_t table, uint32_t handler,
                          uint32_t unwind);
// The list's cell copy (frame: EBP-20 the block): a new cell holding the
// same element, or 0.
uint32_t copy_derived_list_cell(recomp::GuestContext& ctx, uint32_t list, uint32_t cell, uint32_t handler);

// The list destructor's local: the list.
inline constexpr uint32_t kDerivedListKept = 0x10;
// The cell copy's local: the new block.
inline constexpr uint32_t kCopiedCellBlock = 0x14;

}  // namespace game::exe
