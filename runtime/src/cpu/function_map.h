// Map from guest address to translated function: an open-addressing table
// keyed by the 32-bit address, so the common lookup is one hash and one probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recomp {

struct GuestContext;
using GuestFn = void (*)(GuestContext&);

class FunctionMap {
 public:
  FunctionMap() = default;

  GuestFn find(uint32_t address) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = index_of(address);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.fn == nullptr) return nullptr;
      if (s.address == address) return s.fn;
    }
  }
  bool contains(uint32_t address) const { return find(address) != nullptr; }

  // Sets the function at an address; returns the one it replaces (or null).
  GuestFn set(uint32_t address, GuestFn fn);
  // Removes the function at an address; returns it (or null).
  GuestFn erase(uint32_t address);

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  template <class F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_)
      if (s.fn) f(s.address, s.fn);
  }

 private:
  struct Slot {
    uint32_t address = 0;
    GuestFn fn = nullptr;
  };
  size_t index_of(uint32_t address) const {
    return (static_cast<uint32_t>(address * 0x9E3779B1u) >> shift_) & mask_;
  }
  void grow();

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 32;
  size_t count_ = 0;
};

}  // namespace recomp
