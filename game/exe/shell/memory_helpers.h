// Small shared helpers: word and byte movers for picture rows, the integer
// distance of two points and a line's meeting point with a plane.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The double that scales a plane's normal in IntersectLinePlane.
inline constexpr uint32_t kPlaneScale = 0x4b1480u;

// ---- import slots ----

inline constexpr uint32_t kFtolSlot = 0x5256d0u;
// The C runtime's letter-case conversion of a text in place; returns the text.
inline constexpr uint32_t kTextCaseSlot = 0x52560cu;

// The C runtime's _ftol through the executable's import slot: the value on
// the x87 stack truncated toward zero, answered in EDX:EAX; callers keep the
// low dword.
inline int32_t crt_ftol(recomp::GuestContext& ctx, double value) {
  ctx.fpu_push(value);
  return static_cast<int32_t>(recomp::call_guest<recomp::Cdecl, uint64_t()>(ctx, ctx.read32(kFtolSlot)));
}

// ---- routines ----

// Copies byte_count / 4 dwords upwards from `src` to `dst`; a 1..3-byte tail stays.
GUEST_ROUTINE(CopyDwords, 0x44b170, Cdecl, void(uint32_t src, uint32_t dst, uint32_t byte_count));
// Copies `count` bytes one at a time, upwards (an overlap above repeats the start).
GUEST_ROUTINE(CopyBytes, 0x44b190, Cdecl, void(uint32_t src, uint32_t dst, uint32_t count));
// Copies `rows` rows of row_bytes / 4 dwords, stepping each side by its pitch.
GUEST_ROUTINE(CopyRows32, 0x44b1b0, Cdecl,
              void(uint32_t src, uint32_t dst, int32_t src_pitch, int32_t dst_pitch, uint32_t row_bytes,
                   uint32_t rows));
// Fills `rows` rows of row_bytes / 4 dwords with `value`, stepping by `pitch`.
GUEST_ROUTINE(FillRows32, 0x44b1f0, Cdecl,
              void(uint32_t dst, uint32_t value, int32_t pitch, uint32_t row_bytes, uint32_t rows));
// The distance of (x1, y1) and (x2, y2), truncated.
GUEST_ROUTINE(Distance, 0x44ae10, Cdecl, int32_t(int32_t x1, int32_t y1, int32_t x2, int32_t y2));
// Where the line through (x1, y1, z1) and (x2, y2, z2) meets the plane
// a x + b y + c z + d = 0 (normal scaled by PlaneScale); the point, truncated,
// goes to the three result words.
GUEST_ROUTINE(IntersectLinePlane, 0x44ae40, Cdecl,
              void(double x1, double y1, double z1, double x2, double y2, double z2, double a, double b,
                   double c, double d, uint32_t x_out, uint32_t y_out, uint32_t z_out));

}  // namespace game::exe
