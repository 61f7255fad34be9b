/*
 * Bulk copies, fills and string reads on guest memory, which wrap from the top of the 32-bit space
 * to address 0. Fills and host-guest copies go through for_pieces, which turns a range into at
 * most two contiguous pieces. guest_copy uses a single memmove when neither range wraps and
 * otherwise combines the two host-guest copies.
 */
#include <algorithm>
#include <cstring>

#include "cpu/guest_context.h"

namespace recomp {

namespace {
// Splits [address, address + length) at the top of the 32-bit space and calls
// f(address, offset_into_range, piece_length) for each piece.
template <class F>
void for_pieces(uint32_t address, uint32_t length, F&& f) {
  // Needs 64 bits, as address 0 has 2^32 bytes of room. For address 0xFFFFFFF0 and length 0x20 the
  // room is 0x10, giving 0x10 bytes there and 0x10 more at address 0 with offset 0x10. A zero
  // length makes no call.
  uint64_t room = 0x100000000ull - address;
  uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(room, length));
  if (first) f(address, 0u, first);
  if (first < length) f(0u, first, length - first);
}
}  // namespace

void guest_copy(GuestContext& ctx, uint32_t dst, uint32_t src, uint32_t length) {
  if (length == 0 || dst == src) return;
  // The sums are 64-bit so that they can't wrap themselves; a range ending exactly at 4 GiB still
  // counts as contiguous.
  bool wraps = uint64_t{dst} + length > 0x100000000ull || uint64_t{src} + length > 0x100000000ull;
  if (!wraps) {
    std::memmove(ctx.memory + dst, ctx.memory + src, length);
    return;
  }
  // Rare: go through a host buffer so overlapping, wrapping ranges stay right.
  std::vector<uint8_t> buffer(length);
  // The whole source is read before anything is written, so an overlap can't change bytes still to
  // be copied.
  copy_from_guest(ctx, buffer.data(), src, length);
  copy_to_guest(ctx, dst, buffer.data(), length);
}

void guest_fill(GuestContext& ctx, uint32_t dst, uint8_t value, uint32_t length) {
  for_pieces(dst, length, [&](uint32_t a, uint32_t, uint32_t n) { std::memset(ctx.memory + a, value, n); });
}

void copy_to_guest(GuestContext& ctx, uint32_t dst, const void* src, uint32_t length) {
  auto* bytes = static_cast<const uint8_t*>(src);
  for_pieces(dst, length,
             [&](uint32_t a, uint32_t off, uint32_t n) { std::memcpy(ctx.memory + a, bytes + off, n); });
}

void copy_from_guest(const GuestContext& ctx, void* dst, uint32_t src, uint32_t length) {
  auto* bytes = static_cast<uint8_t*>(dst);
  for_pieces(src, length,
             [&](uint32_t a, uint32_t off, uint32_t n) { std::memcpy(bytes + off, ctx.memory + a, n); });
}

std::string read_guest_bytes_until_nul(const GuestContext& ctx, uint32_t address, uint32_t max_length) {
  std::string out;
  for (uint32_t i = 0; i < max_length; ++i) {
    // The sum wraps at 32 bits, so a string may run on from the top of the space to address 0.
    uint8_t b = ctx.memory[static_cast<uint32_t>(address + i)];
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace recomp
