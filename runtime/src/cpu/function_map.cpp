/*
 * Implements insertion, removal and growth for the linear-probing table. A null function marks a
 * free slot, and the table stays at most half full, so every probe loop meets a free slot and
 * ends.
 */
#include "cpu/function_map.h"

#include <bit>

namespace recomp {

GuestFn FunctionMap::set(uint32_t address, GuestFn fn) {
  if (fn == nullptr) return erase(address);
  // With 64 slots the 33rd entry triggers growth, as 33 * 2 exceeds 64. This must precede the
  // probe, since growing changes mask_ and every position.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  for (size_t i = index_of(address);; i = (i + 1) & mask_) {
    Slot& s = slots_[i];
    if (s.fn == nullptr) {
      s = {address, fn};
      ++count_;
      return nullptr;
    }
    if (s.address == address) {
      GuestFn old = s.fn;
      s.fn = fn;
      return old;
    }
  }
}

GuestFn FunctionMap::erase(uint32_t address) {
  if (slots_.empty()) return nullptr;
  size_t i = index_of(address);
  for (;; i = (i + 1) & mask_) {
    if (slots_[i].fn == nullptr) return nullptr;
    if (slots_[i].address == address) break;
  }
  GuestFn old = slots_[i].fn;
  slots_[i] = {};
  --count_;
  // Backward-shift the rest of the probe run so no lookup stops early.
  for (size_t j = (i + 1) & mask_; slots_[j].fn != nullptr; j = (j + 1) & mask_) {
    size_t home = index_of(slots_[j].address);
    // An entry moves into the hole i unless its home lies cyclically after i and up to j. With i =
    // 5 and j = 7, home 5 moves but home 6 stays, because a lookup from 6 never crosses the hole.
    bool movable = (i <= j) ? (home <= i || home > j) : (home <= i && home > j);
    if (movable) {
      slots_[i] = slots_[j];
      slots_[j] = {};
      i = j;
    }
  }
  return old;
}

void FunctionMap::grow() {
  size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  mask_ = capacity - 1;
  // Keeps the top bits of the hash: 64 slots give a shift of 26, leaving 6 bits.
  shift_ = 32 - static_cast<unsigned>(std::countr_zero(capacity));
  // The set calls below count the entries again; the doubled capacity keeps them from growing the
  // table in turn.
  count_ = 0;
  for (const Slot& s : old)
    if (s.fn) set(s.address, s.fn);
}

}  // namespace recomp
