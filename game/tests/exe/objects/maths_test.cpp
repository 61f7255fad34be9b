#include "exe/objects/maths.h"

#include <bit>
#include <cmath>

#include "crt/crt.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

constexpr uint32_t kMatrixA = kData, kMatrixB = kData + 0x40, kR = kData + 0x80, kV = kData + 0xc0, kQ = kData + 0xd0;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

class MathsTest : public ObjectsTest {
 protected:
  MathsTest() {
    for (auto [slot, name] : {std::pair{kSqrtSlot, "sqrt"}, {kCosSlot, "cos"}, {kSinSlot, "sin"}, {kFabsSlot, "fabs"}})
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, crt_function("msvcrt.dll", name)));
    plant_f64(kNormalizeZero, 0.0);
    plant_f64(kMathsZero, 0.0);
    plant_f64(kQuaternionScale, 2.0);
    plant_f64(kQuaternionOne, 1.0);
    plant_f64(kInverseLimit, 1e-7);
  }
  void plant_matrix(uint32_t at, std::initializer_list<float> values) {
    uint32_t p = at;
    for (float v : values) plant_f32(p, v), p += 4;
  }
  std::vector<float> matrix(uint32_t at) {
    std::vector<float> out;
    for (int i = 0; i < 16; ++i) out.push_back(ctx.read_f32(at + 4 * i));
    return out;
  }
  std::vector<float> vec(uint32_t at) { return {ctx.read_f32(at), ctx.read_f32(at + 4), ctx.read_f32(at + 8)}; }
};

TEST_F(MathsTest, InitialisersAndTranslation) {
  guest_fill(ctx, kMatrixA, 0x77, 64);
  EXPECT_EQ(call(MatrixInit, kMatrixA, 2), kMatrixA);
  EXPECT_EQ(ctx.read32(kMatrixA + 20), 0x77777777u);
  call(MatrixInit, kMatrixA, 1);
  EXPECT_EQ(matrix(kMatrixA), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  plant_matrix(kV, {1.5f, -2, 3});
  call(MatrixSetTranslation, kMatrixA, kV);
  call(MatrixAddTranslation, kMatrixA, kV);
  EXPECT_EQ(call(MatrixGetTranslation, kMatrixA, kR), kR);
  EXPECT_EQ(vec(kR), (std::vector<float>{3, -4, 6}));
  call(MatrixSetColumn, kMatrixA, 3, bits(7), bits(8), bits(9));
  EXPECT_EQ(call(MatrixGetElement, kMatrixA, 2, 3), 9.0);
  EXPECT_EQ(ctx.read_f32(kMatrixA + 60), 1.0f);  // (3, 3) untouched
  EXPECT_EQ(call(MatrixElementRef, kMatrixA, 1, 2), kMatrixA + 24);
  call(MatrixClearTranslation, kMatrixA);
  EXPECT_EQ(matrix(kMatrixA), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(MathsTest, RotationsPostMultiplyAndSkipZeroAngles) {
  const float quarter = static_cast<float>(M_PI / 2);
  // Rotating the identity by a quarter turn: M × R for each axis.
  call(MatrixInit, kMatrixA, 1);
  call(MatrixRotateZ, kMatrixA, bits(quarter));
  plant_matrix(kV, {1, 0, 0});
  call(TransformPoint, kR, kV, kMatrixA);
  EXPECT_NEAR(ctx.read_f32(kR), 0, 1e-6);
  EXPECT_NEAR(ctx.read_f32(kR + 4), 1, 1e-6);  // x turns toward y
  call(MatrixInit, kMatrixA, 1);
  call(MatrixRotateX, kMatrixA, bits(quarter));
  plant_matrix(kV, {0, 1, 0});
  call(TransformPoint, kR, kV, kMatrixA);
  EXPECT_NEAR(ctx.read_f32(kR + 8), 1, 1e-6);  // y toward z
  call(MatrixInit, kMatrixA, 1);
  call(MatrixRotateY, kMatrixA, bits(quarter));
  plant_matrix(kV, {1, 0, 0});
  call(TransformPoint, kR, kV, kMatrixA);
  EXPECT_NEAR(ctx.read_f32(kR + 8), -1, 1e-6);  // the Y case's signs the other way round

  // -0.0 and +0.0 change nothing and call neither sin nor cos.
  uint32_t sin_fn = 0;
  auto& sines = fake_code(&sin_fn);
  plant32(kSinSlot, sin_fn);
  plant_matrix(kMatrixA, {1, 2, 3, 4, 5, -0.0f, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const std::vector<float> before = matrix(kMatrixA);
  for (auto rotate : {MatrixRotateX.address, MatrixRotateY.address, MatrixRotateZ.address})
    for (float zero : {-0.0f, 0.0f}) call<Thiscall, void(uint32_t, uint32_t)>(rotate, kMatrixA, bits(zero));
  EXPECT_EQ(sines.count(), 0u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bits(matrix(kMatrixA)[i]), bits(before[i]));
}

// Every row of a matrix whose elements all differ, against each axis's
// formula: a sign, a column or a row left out gives another matrix.
TEST_F(MathsTest, RotationsUpdateEveryRowByTheirAxisFormula) {
  const std::vector<float> source = {1, 2, 3, 4, -5, 6, 7, 8, 9, -10, 11, 12, 13, 14, -15, 16};
  const float angle = 0.3f;
  const double S = std::sin(double(angle)), C = std::cos(double(angle));
  struct Axis {
    uint32_t rotate;
    int first, second;                        // the two columns it mixes
    double first_sign_s, second_sign_s;       // the signs of S in each
  } axes[] = {
      {MatrixRotateX.address, 1, 2, +1, -1},  // m1 = C a + S b, m2 = b C - a S
      {MatrixRotateY.address, 0, 2, -1, +1},  // m0 = C a - S b, m2 = S a + b C
      {MatrixRotateZ.address, 0, 1, +1, -1},  // m0 = C a + S b, m1 = b C - a S
  };
  for (const Axis& axis : axes) {
    plant_matrix(kMatrixA, {1, 2, 3, 4, -5, 6, 7, 8, 9, -10, 11, 12, 13, 14, -15, 16});
    // Four words of another record right after the matrix, not zero.
    plant_dwords(kMatrixA + 64, {bits(1.5f), bits(2.5f), bits(3.5f), bits(4.5f)});
    call<Thiscall, void(uint32_t, uint32_t)>(axis.rotate, kMatrixA, bits(angle));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ctx.read_f32(kMatrixA + 64 + 4 * i), 1.5f + static_cast<float>(i));
    std::vector<float> expected = source;
    for (int r = 0; r < 4; ++r) {
      const double a = source[4 * r + axis.first], b = source[4 * r + axis.second];
      expected[4 * r + axis.first] = static_cast<float>(C * a + axis.first_sign_s * S * b);
      expected[4 * r + axis.second] = static_cast<float>(b * C + axis.second_sign_s * a * S);
    }
    EXPECT_EQ(matrix(kMatrixA), expected) << "axis with columns " << axis.first << " and " << axis.second;
  }
}

TEST_F(MathsTest, MultiplyInPlace) {
  plant_matrix(kMatrixA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  plant_matrix(kMatrixB, {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1});
  const std::vector<float> expected = {2, 6, 12, 18, 10, 18, 28, 46, 18, 30, 44, 74, 26, 42, 60, 102};
  EXPECT_EQ(call(MatrixMultiply, kR, kMatrixA, kMatrixB), kR);
  EXPECT_EQ(matrix(kR), expected);
  call(MatrixMultiply, kMatrixA, kMatrixA, kMatrixB);
  EXPECT_EQ(matrix(kMatrixA), expected);
  plant_matrix(kMatrixA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  call(MatrixMultiply, kMatrixB, kMatrixA, kMatrixB);
  EXPECT_EQ(matrix(kMatrixB), expected);
}

TEST_F(MathsTest, InverseOfAnAffineMatrix) {
  struct Case {
    const char* what;
    std::vector<float> source;
    std::vector<float> expected;
  } cases[] = {
      {"scale and translation, row 3 ignored",
       {2, 0, 0, 4, 0, 4, 0, 8, 0, 0, 0.5f, 1, 9, 9, 9, 9},
       {0.5f, 0, 0, -2, 0, 0.25f, 0, -2, 0, 0, 2, -2, 0, 0, 0, 1}},
      {"singular", {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}, std::vector<float>(16, 0.0f)},
      {"not a number", {NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, std::vector<float>(16, 0.0f)},
      {"nearly singular", {1, 1, 0, 0, 1, 1.0000001f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, std::vector<float>(16, 0.0f)},
      {"small but sound", {1e-4f, 0, 0, 0, 0, 1e-4f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
       {1e4f, 0, 0, -0.0f, 0, 1e4f, 0, -0.0f, 0, 0, 1, -0.0f, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 16; ++i) plant_f32(kMatrixA + 4 * i, c.source[i]);
    guest_fill(ctx, kR, 0x55, 64);
    EXPECT_EQ(call(MatrixInverse, kR, kMatrixA), kR);
    EXPECT_EQ(matrix(kR), c.expected);
    call(MatrixInverse, kMatrixA, kMatrixA);  // in place
    EXPECT_EQ(matrix(kMatrixA), c.expected);
  }
}

TEST_F(MathsTest, InverseUndoesARotationAndTranslation) {
  call(MatrixInit, kMatrixA, 1);
  call(MatrixRotateY, kMatrixA, bits(0.7f));
  call(MatrixRotateX, kMatrixA, bits(-1.1f));
  plant_matrix(kV, {3, -5, 7});
  call(MatrixSetTranslation, kMatrixA, kV);
  call(MatrixInverse, kMatrixB, kMatrixA);
  call(MatrixMultiply, kR, kMatrixB, kMatrixA);
  const std::vector<float> product = matrix(kR);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1 : 0, 1e-5) << i;
}

TEST_F(MathsTest, Vectors) {
  plant_matrix(kV, {3, 0, 4});
  EXPECT_EQ(call(Vec3Normalize, kV), kV);
  EXPECT_EQ(vec(kV), (std::vector<float>{0.6f, 0, 0.8f}));
  for (std::vector<float> odd : {std::vector<float>{0, 0, 0}, {1, NAN, 0}}) {
    plant_matrix(kV, {odd[0], odd[1], odd[2]});
    call(Vec3Normalize, kV);
    EXPECT_EQ(vec(kV), (std::vector<float>{1, 0, 0}));
  }
  EXPECT_EQ(call(Vec3Cross, kR, bits(1), bits(0), bits(0), bits(0), bits(1), bits(0)), kR);
  EXPECT_EQ(vec(kR), (std::vector<float>{0, 0, 1}));
  call(Vec3Cross, kR, bits(2), bits(3), bits(4), bits(5), bits(6), bits(7));
  EXPECT_EQ(vec(kR), (std::vector<float>{-3, 6, -3}));
  // Three different components: a swapped or mis-signed term shows.
  call(Vec3Cross, kR, bits(2), bits(3), bits(5), bits(7), bits(11), bits(13));
  EXPECT_EQ(vec(kR), (std::vector<float>{-16, 9, 1}));
  call(Vec3Cross, kR, bits(7), bits(11), bits(13), bits(2), bits(3), bits(5));
  EXPECT_EQ(vec(kR), (std::vector<float>{16, -9, -1}));
  // A length of 7 divides every component.
  plant_matrix(kV, {2, -3, 6});
  call(Vec3Normalize, kV);
  EXPECT_EQ(vec(kV), (std::vector<float>{float(2.0 / 7), float(-3.0 / 7), float(6.0 / 7)}));

  // Every element of rows 0 to 2 in its place, the translation included:
  // (1 2 3 4; 5 6 7 8; 9 10 11 12) times (2, -3, 5, 1).
  plant_matrix(kMatrixA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99, 99, 99, 99});
  plant_matrix(kV, {2, -3, 5});
  call(TransformPoint, kR, kV, kMatrixA);
  EXPECT_EQ(vec(kR), (std::vector<float>{15, 35, 55}));

  // Row 0 sums y, then z, then x: visible where float rounding tells.
  plant_matrix(kMatrixA, {1, 1e8f, -1e8f, 0.5f, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  plant_matrix(kV, {1, 1, 1});
  call(TransformPoint, kV, kV, kMatrixA);
  EXPECT_EQ(vec(kV), (std::vector<float>{1.5f, 1, 1}));
}

TEST_F(MathsTest, QuaternionMatrixUsesEveryComponentInEveryTerm) {
  // No component zero and none equal, and not of unit length, so a term that
  // takes the wrong component, sign or scale gives another matrix.
  const float x = 0.1f, y = 0.3f, z = 0.5f, w = 0.8f;
  plant_matrix(kQ, {x, y, z, w});
  guest_fill(ctx, kMatrixA, 0x33, 64);
  EXPECT_EQ(call(MatrixInitFromQuaternion, kMatrixA, kQ), kMatrixA);
  const double s = 2.0 / (double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  // The rotation in rows, as the usual formula gives it; the matrix keeps it
  // transposed.
  const double rotation[3][3] = {
      {1 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y)},
      {s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x)},
      {s * (x * z - w * y), s * (y * z + w * x), 1 - s * (x * x + y * y)},
  };
  const std::vector<float> m = matrix(kMatrixA);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[4 * r + c], rotation[c][r], 1e-6) << "row " << r << ", column " << c;
  for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m[i], 0.0f) << i;
  EXPECT_EQ(m[15], 1.0f);
}

TEST_F(MathsTest, QuaternionMatrixOfZeroQuaternion) {
  // A zero quaternion: scale 0, the diagonal holds the starting value.
  plant_f64(kQuaternionOne, 0.75);
  plant_matrix(kQ, {0, 0, 0, 0});
  call(MatrixFromQuaternion, kMatrixA, kQ);
  EXPECT_EQ(matrix(kMatrixA), (std::vector<float>{0.75f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace game::exe::test
