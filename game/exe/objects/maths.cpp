/*
 * Vector and 4x4 matrix arithmetic on values held in guest memory. The routines take guest
 * addresses, or raw float bits where a component or angle is passed by value, and widen what they
 * compute with to double before storing through a rounding helper. Square root, sine, cosine and
 * absolute value are called through guest function pointers, so those slots must be filled before
 * the routines that use them run. The multiply and the inverse build their answer in a temporary
 * on the guest frame and copy it out last, which lets the result overlap an input.
 */
#include "exe/objects/maths.h"

#include <bit>

namespace game::exe {

namespace {

// No range check: (2, 3) gives matrix + 32 + 12, that is byte 44.
uint32_t at(uint32_t matrix, int row, int column) { return matrix + 16 * row + 4 * column; }
double element(const GuestContext& ctx, uint32_t matrix, int row, int column) {
  return ctx.read_f32(at(matrix, row, column));
}
void store(GuestContext& ctx, uint32_t address, double value) { ctx.write_f32(address, static_cast<float>(value)); }

double crt_math(GuestContext& ctx, uint32_t slot, double value) {
  return call_guest<Cdecl, double(double)>(ctx, ctx.read32(slot), value);
}

// "equal, or unordered": the way the game's comparisons fall through.
bool equal_or_unordered(double a, double b) { return !(a < b) && !(a > b); }

// Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0, not 1065353216.
double as_float(uint32_t bits) { return std::bit_cast<float>(bits); }

// The shared part of the three rotations: S and C of the angle, or nothing
// for a zero angle of either sign.
bool rotation(GuestContext& ctx, uint32_t angle, double& s, double& c) {
  // The mask drops the sign bit, so 0x80000000 (-0.0) also stops here. s and c are then left
  // unwritten, and callers must return before using them.
  if ((angle & 0x7FFFFFFFu) == 0) return false;
  const double a = as_float(angle);
  s = crt_math(ctx, kSinSlot, a);
  c = crt_math(ctx, kCosSlot, a);
  return true;
}

}  // namespace

GUEST_BODY(Vec3Normalize)(GuestContext& ctx, uint32_t self) {
  const double x = ctx.read_f32(self), y = ctx.read_f32(self + 4), z = ctx.read_f32(self + 8);
  const double length = crt_math(ctx, kSqrtSlot, (x * x + z * z) + y * y);
  // A NaN length is neither less nor greater, so it takes this branch too and never reaches the
  // division.
  if (equal_or_unordered(length, ctx.read_f64(kNormalizeZero))) {
    ctx.write_f32(self, 1.0f);
    ctx.write_f32(self + 4, 0.0f);
    ctx.write_f32(self + 8, 0.0f);
  } else {
    // For (3, 0, 4) the sum is 9 + 16 + 0, the length 5 and the stored vector (0.6, 0, 0.8).
    store(ctx, self, x / length);
    store(ctx, self + 4, y / length);
    store(ctx, self + 8, z / length);
  }
  return self;
}

GUEST_BODY(Vec3Cross)(GuestContext& ctx, uint32_t result, uint32_t ax_bits, uint32_t ay_bits, uint32_t az_bits,
                      uint32_t bx_bits, uint32_t by_bits, uint32_t bz_bits) {
  const double ax = as_float(ax_bits), ay = as_float(ay_bits), az = as_float(az_bits);
  const double bx = as_float(bx_bits), by = as_float(by_bits), bz = as_float(bz_bits);
  store(ctx, result, ay * bz - az * by);
  store(ctx, result + 4, az * bx - ax * bz);
  store(ctx, result + 8, ax * by - ay * bx);
  return result;
}

GUEST_BODY(TransformPoint)(GuestContext& ctx, uint32_t result, uint32_t point, uint32_t matrix) {
  const double x = ctx.read_f32(point), y = ctx.read_f32(point + 4), z = ctx.read_f32(point + 8);
  auto m = [&](int r, int c) { return element(ctx, matrix, r, c); };
  // This row adds its x term after y and z, unlike the two below. Floating-point addition is not
  // associative, so making the rows alike could change the last bits.
  const double rx = ((m(0, 1) * y + m(0, 2) * z) + m(0, 0) * x) + m(0, 3);
  const double ry = ((m(1, 0) * x + m(1, 1) * y) + m(1, 2) * z) + m(1, 3);
  const double rz = ((m(2, 0) * x + m(2, 1) * y) + m(2, 2) * z) + m(2, 3);
  // The stores wait for all three sums; otherwise a result placed over the point would feed the
  // new x into ry and rz.
  store(ctx, result, rx);
  store(ctx, result + 4, ry);
  store(ctx, result + 8, rz);
  return result;
}

GUEST_BODY(MatrixInit)(GuestContext& ctx, uint32_t self, int32_t kind) {
  if (kind == 0) MatrixSetZero(ctx, self);
  else if (kind == 1) MatrixSetIdentity(ctx, self);
  return self;
}

GUEST_BODY(MatrixInitFromQuaternion)(GuestContext& ctx, uint32_t self, uint32_t quaternion) {
  MatrixFromQuaternion(ctx, self, quaternion);
  return self;
}

GUEST_BODY(MatrixSetZero)(GuestContext& ctx, uint32_t self) {
  for (uint32_t i = 0; i < 16; ++i) ctx.write32(self + 4 * i, 0);
  return self;
}

GUEST_BODY(MatrixSetIdentity)(GuestContext& ctx, uint32_t self) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ctx.write_f32(at(self, r, c), r == c ? 1.0f : 0.0f);
  return self;
}

GUEST_BODY(MatrixFromQuaternion)(GuestContext& ctx, uint32_t self, uint32_t quaternion) {
  // The stores below fill only the upper 3x3, so row 3 and column 3 come from this call. It runs
  // before the quaternion is read, so the quaternion must not lie inside the matrix.
  MatrixSetIdentity(ctx, self);
  const double x = ctx.read_f32(quaternion), y = ctx.read_f32(quaternion + 4);
  const double z = ctx.read_f32(quaternion + 8), w = ctx.read_f32(quaternion + 12);
  const double norm = ((x * x + y * y) + w * w) + z * z;
  // Dividing by the squared norm cancels the quaternion's length: doubling all four components
  // makes norm four times larger and s a quarter, leaving products such as s * x * y unchanged.
  const double s = equal_or_unordered(norm, ctx.read_f64(kMathsZero)) ? 0.0 : ctx.read_f64(kQuaternionScale) / norm;
  const double xs = s * x, ys = s * y, zs = s * z;
  const double wx = w * xs, wy = w * ys, wz = w * zs;
  const double xx = xs * x, xy = ys * x, xz = zs * x;
  const double yy = ys * y, yz = zs * y, zz = zs * z;
  const double one = ctx.read_f64(kQuaternionOne);
  store(ctx, at(self, 0, 0), one - (zz + yy));
  store(ctx, at(self, 1, 0), xy - wz);
  store(ctx, at(self, 2, 0), wy + xz);
  // With a positive scale and positive z and w, a pure z turn puts a positive value here, where
  // MatrixRotateZ on an identity puts -s. The same axis and angle therefore turn the opposite way.
  store(ctx, at(self, 0, 1), xy + wz);
  store(ctx, at(self, 1, 1), one - (zz + xx));
  store(ctx, at(self, 2, 1), yz - wx);
  store(ctx, at(self, 0, 2), xz - wy);
  store(ctx, at(self, 1, 2), wx + yz);
  store(ctx, at(self, 2, 2), one - (xx + yy));
  return self;
}

GUEST_BODY(MatrixClearTranslation)(GuestContext& ctx, uint32_t self) {
  // Only rows 0 to 2 of column 3 are cleared; element (3, 3) keeps its value.
  ctx.write32(at(self, 2, 3), 0);
  ctx.write32(at(self, 1, 3), 0);
  ctx.write32(at(self, 0, 3), 0);
}

GUEST_BODY(MatrixGetTranslation)(GuestContext& ctx, uint32_t self, uint32_t result) {
  // Moves raw words from bytes 12, 28 and 44, so the float bits arrive unchanged.
  for (int r = 0; r < 3; ++r) ctx.write32(result + 4 * r, ctx.read32(at(self, r, 3)));
  return result;
}

GUEST_BODY(MatrixSetTranslation)(GuestContext& ctx, uint32_t self, uint32_t vector) {
  for (int r = 0; r < 3; ++r) ctx.write32(at(self, r, 3), ctx.read32(vector + 4 * r));
}

GUEST_BODY(MatrixAddTranslation)(GuestContext& ctx, uint32_t self, uint32_t vector) {
  for (int r = 0; r < 3; ++r)
    store(ctx, at(self, r, 3), static_cast<double>(ctx.read_f32(vector + 4 * r)) + element(ctx, self, r, 3));
}

GUEST_BODY(MatrixRotateX)(GuestContext& ctx, uint32_t self, uint32_t angle) {
  double s, c;
  if (!rotation(ctx, angle, s, c)) return;
  for (int r = 0; r < 4; ++r) {
    // Both old values are read before either store, since each new column needs both. With s = 1
    // and c = 0 the pair (a, b) becomes (b, -a). Columns 0 and 3 stay as they were, so the
    // translation is kept.
    const double a = element(ctx, self, r, 1), b = element(ctx, self, r, 2);
    store(ctx, at(self, r, 1), c * a + s * b);
    store(ctx, at(self, r, 2), b * c - a * s);
  }
}

GUEST_BODY(MatrixRotateY)(GuestContext& ctx, uint32_t self, uint32_t angle) {
  double s, c;
  if (!rotation(ctx, angle, s, c)) return;
  for (int r = 0; r < 4; ++r) {
    const double a = element(ctx, self, r, 0), b = element(ctx, self, r, 2);
    // The signs of s are swapped compared with the X and Z rotations: about y, a positive turn
    // carries z towards x, so an identity gets +s at (0, 2) and -s at (2, 0).
    store(ctx, at(self, r, 0), c * a - s * b);
    store(ctx, at(self, r, 2), s * a + b * c);
  }
}

GUEST_BODY(MatrixRotateZ)(GuestContext& ctx, uint32_t self, uint32_t angle) {
  double s, c;
  if (!rotation(ctx, angle, s, c)) return;
  for (int r = 0; r < 4; ++r) {
    const double a = element(ctx, self, r, 0), b = element(ctx, self, r, 1);
    store(ctx, at(self, r, 0), c * a + s * b);
    store(ctx, at(self, r, 1), b * c - a * s);
  }
}

GUEST_BODY(MatrixElementRef)(GuestContext& ctx, uint32_t self, int32_t row, int32_t column) {
  // Indices are unchecked and wrap as unsigned: row -1 yields self - 16.
  return self + 16 * static_cast<uint32_t>(row) + 4 * static_cast<uint32_t>(column);
}

GUEST_BODY(MatrixGetElement)(GuestContext& ctx, uint32_t self, int32_t row, int32_t column) {
  return ctx.read_f32(self + 16 * static_cast<uint32_t>(row) + 4 * static_cast<uint32_t>(column));
}

GUEST_BODY(MatrixSetColumn)(GuestContext& ctx, uint32_t self, int32_t column, uint32_t a, uint32_t b, uint32_t c) {
  // Adding 16 moves down one row. Column 3 writes bytes 12, 28 and 44, and row 3 is left alone.
  const uint32_t top = self + 4 * static_cast<uint32_t>(column);
  ctx.write32(top, a);
  ctx.write32(top + 16, b);
  ctx.write32(top + 32, c);
}

GUEST_BODY(MatrixMultiply)(GuestContext& ctx, uint32_t result, uint32_t a, uint32_t b) {
  GuestFrame frame(ctx);
  // Writing straight into a result that is also a or b would change factors that later sums still
  // read.
  const uint32_t temp = frame.alloc(kMatrix4Size);
  MatrixInit(ctx, temp, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum = sum + element(ctx, a, i, k) * element(ctx, b, k, j);
      store(ctx, at(temp, i, j), sum);
    }
  guest_copy(ctx, result, temp, kMatrix4Size);
  return result;
}

GUEST_BODY(MatrixInverse)(GuestContext& ctx, uint32_t result, uint32_t source) {
  auto m = [&](int r, int c) { return element(ctx, source, r, c); };
  const double zero = ctx.read_f64(kMathsZero);
  // The six signed products of the upper 3x3 determinant. Row 3 of the source is never read; it is
  // taken to be (0, 0, 0, 1).
  const double terms[6] = {
      (m(0, 0) * m(1, 1)) * m(2, 2),    (m(2, 1) * m(0, 2)) * m(1, 0),    (m(0, 1) * m(1, 2)) * m(2, 0),
      (-(m(1, 1) * m(0, 2))) * m(2, 0), (-(m(0, 1) * m(2, 2))) * m(1, 0), (-(m(0, 0) * m(2, 1))) * m(1, 2),
  };
  double positive = 0.0, negative = 0.0;
  for (double t : terms) {
    if (!(t >= zero)) negative = negative + t;  // less, or unordered
    else positive = positive + t;
  }
  const double det = negative + positive;
  // positive - negative is the sum of the terms' magnitudes, so the ratio shows how much of the
  // determinant survived cancellation, whatever the matrix's scale. Terms of 1000 and -999.999
  // leave 0.001 / 1999.999, about 0.0000005, while a uniform scale of 0.01 still gives 1. The
  // equality test comes first and keeps 0 / 0 out of the division; the negated >= also rejects a
  // NaN ratio.
  if (equal_or_unordered(det, zero) ||
      !(crt_math(ctx, kFabsSlot, det / (positive - negative)) >= ctx.read_f64(kInverseLimit))) {
    // Element (3, 3) is 0 here but 1 after a successful inverse, which tells the two outcomes
    // apart.
    MatrixInit(ctx, result, 0);
    return result;
  }
  const double inv = 1.0 / det;
  GuestFrame frame(ctx);
  const uint32_t temp = frame.alloc(kMatrix4Size);
  // Clearing supplies the zeros of (3, 0) to (3, 2), which no later line writes.
  MatrixInit(ctx, temp, 0);
  // Each entry is a cofactor, already transposed, over the determinant: for a diagonal of 2, 4, 5
  // this one is 20 / 40 = 0.5.
  store(ctx, at(temp, 0, 0), (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) * inv);
  store(ctx, at(temp, 0, 1), (m(2, 1) * m(0, 2) - m(0, 1) * m(2, 2)) * inv);
  store(ctx, at(temp, 0, 2), (m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2)) * inv);
  store(ctx, at(temp, 1, 0), (m(1, 2) * m(2, 0) - m(2, 2) * m(1, 0)) * inv);
  store(ctx, at(temp, 1, 1), (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) * inv);
  store(ctx, at(temp, 1, 2), (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) * inv);
  store(ctx, at(temp, 2, 0), (m(2, 1) * m(1, 0) - m(1, 1) * m(2, 0)) * inv);
  store(ctx, at(temp, 2, 1), (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) * inv);
  store(ctx, at(temp, 2, 2), (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) * inv);
  for (int i = 0; i < 3; ++i) {
    auto t = [&](int c) { return element(ctx, temp, i, c); };
    // The inverse translation is minus the inverted 3x3 times the old translation, so the nine
    // stores above must come first. With a uniform scale of 2 and a translation of (6, 0, 0), row
    // 0 gets -(0.5 * 6) = -3. The source must still be intact here, hence the late copy.
    store(ctx, at(temp, i, 3), -((t(0) * m(0, 3) + t(1) * m(1, 3)) + t(2) * m(2, 3)));
  }
  ctx.write_f32(at(temp, 3, 3), 1.0f);
  guest_copy(ctx, result, temp, kMatrix4Size);
  return result;
}

}  // namespace game::exe
