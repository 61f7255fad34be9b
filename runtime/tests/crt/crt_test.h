// The C runtime layer laid out without the game's files, for its tests:
// every function at a guest address of its own, text planted in a scratch
// area, and typed calls with the fixture's balance checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "crt/crt.h"
#include "guest_test.h"

namespace recomp::crt_test {

inline constexpr uint32_t kCrtBase = 0x12000000u;
inline constexpr uint32_t kScratch = 0x00600000u;

class CrtTest : public testkit::GuestTest {
 protected:
  CrtTest() : exports_(crt_install_for_tests(ctx, kCrtBase)) {}

  // The guest address of an export of either library.
  uint32_t fn(std::string_view name) const {
    auto it = exports_.find(std::string(name));
    if (it == exports_.end()) throw std::runtime_error("the layer has no export " + std::string(name));
    return it->second;
  }

  // Bytes (and a NUL) planted in the scratch area; their address.
  uint32_t text(std::string_view bytes) {
    const uint32_t at = next_;
    plant_cstr(at, bytes);
    next_ += (static_cast<uint32_t>(bytes.size()) + 16) & ~15u;
    return at;
  }
  // Room in the scratch area, filled with `fill`.
  uint32_t buffer(uint32_t bytes, uint8_t fill = 0xCC) {
    const uint32_t at = next_;
    guest_fill(ctx, at, fill, bytes);
    next_ += (bytes + 16) & ~15u;
    return at;
  }
  std::string read(uint32_t at) { return read_guest_bytes_until_nul(ctx, at, 1u << 20); }

  // C calls: a result type and the argument types, e.g.
  //   c<uint32_t(uint32_t)>("strlen", s)
  template <class Sig, class... X>
  auto c(std::string_view name, X&&... x) {
    return call<Cdecl, Sig>(fn(name), std::forward<X>(x)...);
  }

  // sprintf into a fresh buffer: the text, and the count sprintf answered
  // checked against it.
  template <class... X>
  std::string format(std::string_view fmt, X... x) {
    const uint32_t out = buffer(2048);
    const int32_t n = c<int32_t(uint32_t, uint32_t, VarArgs)>("sprintf", out, text(fmt), x...);
    const std::string s = read(out);
    EXPECT_EQ(n, static_cast<int32_t>(s.size())) << "for " << fmt;
    return s;
  }

  // errno's cell, which must be one of its own: address 0 would read back
  // what was written there too.
  uint32_t errno_cell() {
    const uint32_t at = c<uint32_t()>("_errno");
    EXPECT_NE(at, 0u) << "_errno gives no cell";
    return at;
  }
  int32_t errno_value() { return ctx.read_i32(errno_cell()); }
  void set_errno(int32_t value) { ctx.write32(errno_cell(), static_cast<uint32_t>(value)); }

 private:
  std::unordered_map<std::string, uint32_t> exports_;
  uint32_t next_ = kScratch;
};

}  // namespace recomp::crt_test
