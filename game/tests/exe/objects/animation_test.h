// Tests of the scene, its clock and the animated objects: the object
// library's fixture with the toolkit's string test and text assignment,
// typed methods at fresh addresses, objects with virtual tables made of
// them, and a run-time cast answered from a table the test fills.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "exe/common/toolkit_imports.h"
#include "host/heap.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"

namespace game::exe::test {

class AnimationTest : public ObjectsTest {
 protected:
  AnimationTest() {
    namespace tk = game::exe::toolkit;
    using recomp::GuestContext;
    slot<recomp::Thiscall, uint32_t(uint32_t)>(tk::kStringIsEmptySlot, [this](GuestContext&, uint32_t self) {
      return text_of(self).empty() ? 1u : 0u;
    });
    slot<recomp::Thiscall, uint32_t(uint32_t, uint32_t)>(tk::kAssignStringTextSlot,
                                                         [this](GuestContext& c, uint32_t self, uint32_t text) {
                                                           const uint32_t copy = make_string(recomp::read_guest_cstr(c, text));
                                                           c.write32(self + 4, c.read32(copy + 4));
                                                           return self;
                                                         });
    // The run-time cast: answers from `casts`, else 0. The game casts
    // pointers only, from the object's start.
    stand_in(DynamicCast, [this](GuestContext&, uint32_t object, uint32_t offset, uint32_t, uint32_t target,
                                 uint32_t is_reference) {
      EXPECT_EQ(offset, 0u);
      EXPECT_EQ(is_reference, 0u);
      if (object == 0) return 0u;
      auto it = casts.find({object, target});
      return it == casts.end() ? 0u : it->second;
    });
  }

  // A typed method at a fresh address.
  template <class Conv, class Sig, class F>
  uint32_t method(F f) {
    return code([f](recomp::GuestContext& c) mutable { recomp::detail::Shape<Conv, Sig>::serve(c, f); });
  }
  template <class Sig, class F>
  uint32_t this_method(F f) {
    return method<recomp::Thiscall, Sig>(std::move(f));
  }
  // A virtual table of `slots` entries (unlisted ones 0), in guest memory.
  uint32_t table(const std::map<uint32_t, uint32_t>& methods, uint32_t slots = 24) {
    const uint32_t at = recomp::guest_alloc(ctx, 4 * slots);
    for (uint32_t i = 0; i < slots; ++i) ctx.write32(at + 4 * i, 0);
    for (const auto& [slot, address] : methods) ctx.write32(at + 4 * slot, address);
    return at;
  }
  uint32_t block(uint32_t size) {
    const uint32_t at = recomp::guest_alloc(ctx, size);
    for (uint32_t i = 0; i < size; i += 4) ctx.write32(at + i, 0);
    return at;
  }

  std::map<std::pair<uint32_t, uint32_t>, uint32_t> casts;

 private:
  template <class Conv, class Sig, class F>
  void slot(uint32_t at, F f) {
    plant32(at, method<Conv, Sig>(std::move(f)));
  }
};

}  // namespace game::exe::test
