// The object library's float maths: Matrix4 (16 floats, row-major, points
// as column vectors: element (r, c) at byte 16r + 4c, the translation in
// column 3), Vec3 (x, y, z) and Quaternion (x, y, z, w).
//
// Everything is computed in doubles, in the order the game's code forms its
// sums, and rounded to float only where a value is stored into a matrix or
// vector. The limits the functions compare against are the game's data.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kMatrix4Size = 64;

// ---- data of the game ----

inline constexpr uint32_t kNormalizeZero = 0x4b1700u;   // double: a length equal to it gives (1, 0, 0)
inline constexpr uint32_t kMathsZero = 0x4b1728u;       // double: the quaternion and determinant zero
inline constexpr uint32_t kQuaternionScale = 0x4b1730u;  // double: scale = value / squared norm
inline constexpr uint32_t kQuaternionOne = 0x4b1738u;   // double: the diagonal's starting value
inline constexpr uint32_t kInverseLimit = 0x4b1740u;    // double: the determinant's lowest relative size

// ---- import slots ----

inline constexpr uint32_t kSqrtSlot = 0x525614u;
inline constexpr uint32_t kCosSlot = 0x525688u;
inline constexpr uint32_t kSinSlot = 0x52568cu;
inline constexpr uint32_t kFabsSlot = 0x525694u;

// ---- vectors ----

// Scales the vector to length 1; a vector of zero or undefined length
// becomes (1, 0, 0). Returns the vector.
GUEST_ROUTINE(Vec3Normalize, 0x48262c, Thiscall, uint32_t(uint32_t self));
// a × b, both given by value (float bits); returns `result`.
GUEST_ROUTINE(Vec3Cross, 0x482695, Cdecl,
              uint32_t(uint32_t result, uint32_t ax, uint32_t ay, uint32_t az, uint32_t bx, uint32_t by, uint32_t bz));
// matrix × (point, 1); the result may be the point itself.
GUEST_ROUTINE(TransformPoint, 0x4826d0, Cdecl, uint32_t(uint32_t result, uint32_t point, uint32_t matrix));

// ---- matrices ----

// Kind 0 zero, 1 identity; any other kind leaves the bytes as they are.
GUEST_ROUTINE(MatrixInit, 0x48272e, Thiscall, uint32_t(uint32_t self, int32_t kind));
GUEST_ROUTINE(MatrixInitFromQuaternion, 0x482756, Thiscall, uint32_t(uint32_t self, uint32_t quaternion));
GUEST_ROUTINE(MatrixSetZero, 0x482768, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(MatrixSetIdentity, 0x482784, Thiscall, uint32_t(uint32_t self));
// The rotation of the quaternion (transposed, as the game keeps it).
GUEST_ROUTINE(MatrixFromQuaternion, 0x4827b0, Thiscall, uint32_t(uint32_t self, uint32_t quaternion));
GUEST_ROUTINE(MatrixClearTranslation, 0x4828c1, Thiscall, void(uint32_t self));
GUEST_ROUTINE(MatrixGetTranslation, 0x4828cd, Thiscall, uint32_t(uint32_t self, uint32_t result));
GUEST_ROUTINE(MatrixSetTranslation, 0x4828e7, Thiscall, void(uint32_t self, uint32_t vector));
GUEST_ROUTINE(MatrixAddTranslation, 0x4828ff, Thiscall, void(uint32_t self, uint32_t vector));
// M becomes M × R for a rotation by `angle` (float bits, radians); an angle
// of +0.0 or -0.0 changes nothing.
GUEST_ROUTINE(MatrixRotateX, 0x482920, Thiscall, void(uint32_t self, uint32_t angle));
GUEST_ROUTINE(MatrixRotateY, 0x482991, Thiscall, void(uint32_t self, uint32_t angle));
GUEST_ROUTINE(MatrixRotateZ, 0x482a01, Thiscall, void(uint32_t self, uint32_t angle));
GUEST_ROUTINE(MatrixElementRef, 0x482a72, Thiscall, uint32_t(uint32_t self, int32_t row, int32_t column));
GUEST_ROUTINE(MatrixGetElement, 0x482a83, Thiscall, double(uint32_t self, int32_t row, int32_t column));
// Rows 0 to 2 of the column take the three float bits.
GUEST_ROUTINE(MatrixSetColumn, 0x482a94, Thiscall,
              void(uint32_t self, int32_t column, uint32_t a, uint32_t b, uint32_t c));
// a × b; the result may be a or b.
GUEST_ROUTINE(MatrixMultiply, 0x482ab3, Cdecl, uint32_t(uint32_t result, uint32_t a, uint32_t b));
// The affine inverse; all zeros for a singular or nearly singular source.
// The result may be the source.
GUEST_ROUTINE(MatrixInverse, 0x482b36, Cdecl, uint32_t(uint32_t result, uint32_t source));

}  // namespace game::exe
