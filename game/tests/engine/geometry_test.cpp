// Angles, rotations, matrix products, square roots and the arctangent, over
// sine and arctangent tables planted in the library's image.
#include "engine/geometry/geometry.h"

#include <array>
#include <cmath>

#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/state/render_state.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

using Other = GeometryLayout<OtherLibrary>;

// Scratch areas in guest memory, 0x100 bytes apart. A matrix of nine 32-bit words takes 36 bytes,
// so each area holds one with room to spare, and some tests also put a second vector at + 0x20.
constexpr uint32_t kA = 0x08100000u, kB = 0x08100100u, kOut = 0x08100200u, kOut2 = 0x08100300u;
constexpr double kPi = 3.14159265358979323846;

// The registers a body takes and leaves. Unnamed ones default to 0, so a test names just those it
// cares about; designated initialisers must follow this field order. The stack pointer is left out
// because run checks it itself.
struct Regs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
};

// Calls the geometry bodies directly with register arguments. This class plants no table itself,
// so a test that reaches a sine or arctangent lookup must plant one first: true values to check
// the mathematics, or marked ones to see which entry was read.
class FixedPointGeometry : public EngineTest {
 protected:
  // Calls the body at `address` with the given registers and answers every
  // register it leaves; the stack must come back balanced.
  Regs run(uint32_t address, Regs in) {
    ctx.eax = in.eax, ctx.ebx = in.ebx, ctx.ecx = in.ecx, ctx.edx = in.edx;
    ctx.esi = in.esi, ctx.edi = in.edi, ctx.ebp = in.ebp;
    // Taken before the word below is pushed. That word stands in the return address slot, so the
    // stack pointer comes back to this value just when the body has dropped it and balanced its
    // own pushes.
    const uint32_t sp = ctx.esp;
    ctx.push32(0);
    recomp::call_guest_address(ctx, address);
    EXPECT_EQ(ctx.esp, sp);
    return {ctx.eax, ctx.ebx, ctx.ecx, ctx.edx, ctx.esi, ctx.edi, ctx.ebp};
  }
  // The tables as the image holds them: 2.14 sines over a turn and a
  // quarter, and the angles of tangents i / 1024.
  void plant_true_tables() {
    // 5120 entries are 4096 for the turn plus 1024 more, so the cosine of angle 4095, read at
    // entry 5119, still lies in the table. Entry 1024 holds 16384, which is 1.0 in 2.14.
    for (uint32_t k = 0; k < 5120; ++k)
      plant16(Geometry::kSineTable + 2 * k, static_cast<uint16_t>(std::lround(16384 * std::sin(2 * kPi * k / 4096))));
    // The bound is inclusive: a tangent of exactly 1 is entry 1024, which holds 512, an eighth of
    // the 4096-step turn.
    for (uint32_t i = 0; i <= 1024; ++i)
      plant16(Geometry::kArcTanTable + 2 * i, static_cast<uint16_t>(std::lround(std::atan(i / 1024.0) * 4096 / (2 * kPi))));
  }
  // A table whose every entry is different, to see which entry was read.
  void plant_marked_table() {
    // Entries rise by 7 from -20000 to 15833 at entry 5119. That stays inside a signed 16-bit
    // word, so no two entries are equal, and the constant step gives interpolation a known slope.
    for (uint32_t k = 0; k < 5120; ++k) plant16(Geometry::kSineTable + 2 * k, static_cast<uint16_t>(k * 7 - 20000));
  }
  // The value a body should get from entry k, sign-extended as the lookups do it: marked(0) is
  // -20000 and marked(0x123) is 291 x 7 - 20000 = -17963.
  static int32_t marked(uint32_t k) { return static_cast<int16_t>(static_cast<uint16_t>(k * 7 - 20000)); }
  void plant_matrix(uint32_t at, std::initializer_list<int32_t> m) {
    uint32_t i = 0;
    for (int32_t v : m) plant32(at + 4 * i++, static_cast<uint32_t>(v));
  }
  std::vector<int32_t> words(uint32_t at, int n = 9) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(ctx.read_i32(at + 4u * i));
    return v;
  }
  // Angles go in ebx, ecx and edx, the destination in edi. The values in esi and ebp are arbitrary
  // markers, so a caller can check that the body hands both registers back unchanged.
  Regs rotation(uint32_t body, uint32_t a, uint32_t b, uint32_t c, uint32_t out) {
    return run(body, {.ebx = a, .ecx = b, .edx = c, .esi = 0x5151, .edi = out, .ebp = 0x6262});
  }
};

// Float elementary rotations of the engine's convention (row vectors).
using M3 = std::array<std::array<double, 3>, 3>;
// The result must start zeroed, since the inner loop adds into it. With row vectors, mul(a, b)
// applies a first and then b.
M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
// The angle is masked to 12 bits, as in the engine. For example rot(2, 0x400) is ((0, -1, 0), (1,
// 0, 0), (0, 0, 1)), the same signs that the fixed-point bodies are expected to produce.
M3 rot(int axis, uint32_t angle) {
  const double t = 2 * kPi * (angle & 0xFFF) / 4096, s = std::sin(t), c = std::cos(t);
  if (axis == 0) return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  if (axis == 1) return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

ENGINE_TEST_F(FixedPointGeometry, LookupsMaskTheAngleAndReadTheCosineAQuarterOn) {
  plant_marked_table();
  // Pairs of an angle and the entry it should reach after masking to 12 bits: a full turn, 0x1000,
  // comes back to 0, and -1 becomes 4095.
  const std::pair<uint32_t, uint32_t> angles[] = {{0, 0},       {0x1000, 0}, {0xFFFFF000u, 0}, {0xFFFFFFFFu, 4095},
                                                  {0x400, 0x400}, {3072, 3072}, {4095, 4095}, {0xABCD0123u, 0x123}};
  for (auto [angle, a] : angles) {
    Regs s = run(Geometry::kSinLookupCore, {.eax = angle, .ebx = 1, .ecx = 2, .edx = 3, .esi = 4, .edi = 5, .ebp = 6});
    EXPECT_EQ(static_cast<int32_t>(s.eax), marked(a)) << angle;
    EXPECT_EQ((std::array{s.ebx, s.ecx, s.edx, s.esi, s.edi, s.ebp}), (std::array{1u, 2u, 3u, 4u, 5u, 6u}));
    // The cosine index is not wrapped again after the quarter is added. Angle 3072 must read entry
    // 4096, marked 8672, and not entry 0, marked -20000; with a true sine table the two would be
    // equal and the difference would not show.
    Regs c = run(Geometry::kCosLookupCore, {.eax = angle, .ebx = 1, .ecx = 2, .edx = 3, .esi = 4, .edi = 5, .ebp = 6});
    EXPECT_EQ(static_cast<int32_t>(c.eax), marked(a + 1024)) << angle;
    EXPECT_EQ((std::array{c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}), (std::array{1u, 2u, 3u, 4u, 5u, 6u}));
  }
}

ENGINE_TEST_F(FixedPointGeometry, ScaledLookupsStepBetweenEntriesAndWrap) {
  plant_marked_table();
  plant16(Geometry::kSineTable + 2 * 4095, 1000);
  plant16(Geometry::kSineTable, 1160);  // 4095 runs on to entry 0
  // These angles carry four fraction bits below the 12-bit entry number, and bits above the low 16
  // are ignored. Half a step of 7 is 3.5 and gives +3; a quarter of the way from 1000 to 1160
  // gives 1040.
  struct Case {
    uint32_t angle;
    int32_t sine;
  } cases[] = {{0x100 << 4, marked(0x100)}, {(0x100 << 4) | 8, marked(0x100) + 3}, {(4095 << 4) | 4, 1040},
               {0xFFFF0000u | (4095 << 4), 1000}};
  for (auto [angle, expected] : cases) {
    Regs r = run(Geometry::kSinScaledCore, {.eax = angle, .ebx = 7, .ecx = 8, .edx = 9});
    EXPECT_EQ(static_cast<int32_t>(r.eax), expected) << std::hex << angle;
    EXPECT_EQ((std::array{r.ebx, r.ecx, r.edx}), (std::array{7u, 8u, 9u}));
  }
  // the cosine window starts 1024 entries on and wraps within it
  EXPECT_EQ(static_cast<int32_t>(run(Geometry::kCosScaledCore, {.eax = (5u << 4) | 8}).eax), marked(1029) + 3);
  // The last and first entries of the cosine window. Halfway between them is 0 + (-16 x 8) / 16 =
  // -8; reading straight on instead of wrapping would go past the 5120 planted entries.
  plant16(Geometry::kCosineTable + 2 * 4095, 0);
  plant16(Geometry::kCosineTable, 0xFFF0);  // -16 after 0
  EXPECT_EQ(static_cast<int32_t>(run(Geometry::kCosScaledCore, {.eax = (4095u << 4) | 8}).eax), -8);
}

ENGINE_TEST_F(FixedPointGeometry, AxisRotationKeepsItsCornerShortOfOne) {
  plant_true_tables();
  Regs r = run(Geometry::kBuildAxisRotation, {.eax = 0x1000, .edi = kOut});
  // A full turn gives the identity except for the last word, which is 0x3FFF and not 0x4000. Code
  // that multiplies by this matrix loses a little on the third axis, and a later test has to patch
  // the word for that reason.
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{16384, 0, 0, 0, 16384, 0, 0, 0, 0x3FFF}));
  EXPECT_EQ(r.edi, kOut);
  EXPECT_EQ((std::array{r.eax, r.ebx, r.ecx}), (std::array{0u, 16384u, 0u}));
  run(Geometry::kBuildAxisRotation, {.eax = 0x400, .edi = kOut});
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{0, -16384, 0, 16384, 0, 0, 0, 0, 0x3FFF}));
}

ENGINE_TEST_F(FixedPointGeometry, RotationComposesYThenXThenZ) {
  plant_true_tables();
  const std::array<uint32_t, 3> cases[] = {{0, 0, 0x123}, {0x100, 0, 0}, {0, 0x100, 0}, {0x345, 0xABC, 0x777}, {0xF00, 0x80, 0x9A0}};
  for (auto [a, b, c] : cases) {
    // The high halves are filled in to show that the angles are masked; the register check below
    // expects the masked a and b back. The destination pointer ends 36 bytes on, just past the
    // nine words written.
    Regs r = rotation(Geometry::kBuildRotationCore, a | 0xFFFF0000u, b | 0x12340000u, c, kOut);
    EXPECT_EQ(r.edi, kOut + 36);
    EXPECT_EQ((std::array{r.ebx, r.ecx, r.edx, r.esi, r.ebp}), (std::array{a, b, c, 0x5151u, 0x6262u}));
    const M3 expected = mul(mul(rot(1, b), rot(0, a)), rot(2, c));
    const std::vector<int32_t> got = words(kOut);
    // Three units of 1/16384 allow for the rounding of the table entries and for the shifts that
    // round down inside the products.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], 16384 * expected[i / 3][i % 3], 3.0) << a << " " << b << " " << c << " @" << i;
    // (1, 2) is the table sine itself, negated
    EXPECT_EQ(got[5], -ctx.read_i16(Geometry::kSineTable + 2 * a));
    // The body leaves its six looked-up terms in work words: the sines of a, b and c, then their
    // cosines in the same order.
    EXPECT_EQ(words(Geometry::kRotationTerms, 6),
              (std::vector<int32_t>{ctx.read_i16(Geometry::kSineTable + 2 * a), ctx.read_i16(Geometry::kSineTable + 2 * b),
                                    ctx.read_i16(Geometry::kSineTable + 2 * c), ctx.read_i16(Geometry::kCosineTable + 2 * a),
                                    ctx.read_i16(Geometry::kCosineTable + 2 * b), ctx.read_i16(Geometry::kCosineTable + 2 * c)}));
  }
  // with A = B = 0 the turn about the third axis is exact
  rotation(Geometry::kBuildRotationCore, 0, 0, 0x155, kOut);
  const int32_t s = ctx.read_i16(Geometry::kSineTable + 2 * 0x155), c = ctx.read_i16(Geometry::kCosineTable + 2 * 0x155);
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{c, -s, 0, s, c, 0, 0, 0, 16384}));
}

ENGINE_TEST_F(FixedPointGeometry, RotationTermsRoundDownInTheirGrouping) {
  // sA = 1.0, cA = -3, sB = 0.5, cB = 5, sC = 5, cC = -1.0 (angles 1, 2, 3)
  for (auto [entry, value] : {std::pair{1u, 16384}, {1025u, -3}, {2u, 0x2000}, {1026u, 5}, {3u, 5}, {1027u, -16384}})
    plant16(Geometry::kSineTable + 2 * entry, static_cast<uint16_t>(value));
  // Each product is shifted before the terms are added. The first word is (5 x -16384 >> 14) -
  // (8192 x 5 >> 14) = -5 - 2 = -7, where one shift of the whole sum would give -8. The third is
  // the floored -2 negated, 2, where negating before the shift would give 1.
  rotation(Geometry::kBuildRotationCore, 1, 2, 3, kOut);
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{-7, 8192, 2, -1, 3, -16384, -8192, -7, -1}));
  // These are the angles -1, -2 and -3. Table values were planted for 1, 2 and 3 alone, so the
  // body has to negate the angles before its lookups; the result is the transpose of the matrix
  // above, to the last bit.
  rotation(Geometry::kBuildInverseRotationCore, 4095, 4094, 0xFFFFFFFDu, kOut);
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{-7, -1, -8192, 8192, 3, -7, 2, -16384, -1}));
}

ENGINE_TEST_F(FixedPointGeometry, InverseRotationIsTheTransposeForNegatedAnglesAndUndoesTheRotation) {
  plant_true_tables();
  const std::array<uint32_t, 3> cases[] = {{0, 0, 0x123}, {0x345, 0xABC, 0x777}, {0xF00, 0x80, 0x9A0}, {1, 0xFFF, 0x800}};
  for (auto [a, b, c] : cases) {
    Regs r = rotation(Geometry::kBuildInverseRotationCore, a, b, c, kOut);
    EXPECT_EQ(r.edi, kOut + 36);
    EXPECT_EQ((std::array{r.esi, r.ebp}), (std::array{0x5151u, 0x6262u}));
    // The mask matters for an angle of 0, where 4096 - 0 would otherwise be 4096. For 0xFFF the
    // negated angle is 1.
    rotation(Geometry::kBuildRotationCore, (4096 - a) & 0xFFF, (4096 - b) & 0xFFF, (4096 - c) & 0xFFF, kOut2);
    const std::vector<int32_t> inverse = words(kOut), forward = words(kOut2);
    // Compared exactly, not within a tolerance: both bodies must group and round their products
    // alike, or single words would differ by one.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(inverse[3 * i + j], forward[3 * j + i]) << a << " " << b << " " << c;
    // Z(C) X(A) Y(B), which undoes the rotation by the negated angles
    const M3 expected = mul(mul(rot(2, c), rot(0, a)), rot(1, b));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(inverse[i], 16384 * expected[i / 3][i % 3], 3.0) << i;
    // The forward matrix times its inverse should be the identity, with 16384 on the diagonal,
    // words 0, 4 and 8. The tolerance is wider here because the rounding of both matrices and of
    // the product adds up.
    run(Geometry::kMultiplyMatrix, {.ebx = kOut, .esi = kOut2, .edi = kA});
    const std::vector<int32_t> product = words(kA);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], i % 4 == 0 ? 16384 : 0, 6) << i;
  }
  // with A = B = 0 both give Z(C)
  rotation(Geometry::kBuildInverseRotationCore, 0, 0, 0x321, kOut);
  rotation(Geometry::kBuildRotationCore, 0, 0, 0x321, kOut2);
  EXPECT_EQ(words(kOut), words(kOut2));
}

ENGINE_TEST_F(FixedPointGeometry, ProductsShiftOnceAndRoundDown) {
  plant_matrix(kA, {5, -3, 100000, -1, 0, 7, 16384, -16384, 2});
  plant_matrix(kB, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000});
  Regs r = run(Geometry::kMultiplyMatrix, {.ebx = kB, .esi = kA, .edi = kOut, .ebp = 9});
  EXPECT_EQ(words(kOut), words(kA));
  // Both sources keep their pointers while the destination moves on by 36, so a caller that needs
  // the result again must keep its address.
  EXPECT_EQ((std::array{r.ebx, r.esi, r.edi, r.ebp}), (std::array{kB, kA, kOut + 36, 9u}));
  // A diagonal just short of one shows the rounding down: 5 x 16383 >> 14 is 4, while -3 stays -3
  // because -2.9998 goes down and not toward zero.
  plant_matrix(kB, {0x3FFF, 0, 0, 0, 0x3FFF, 0, 0, 0, 0x3FFF});
  run(Geometry::kMultiplyMatrix, {.ebx = kB, .esi = kA, .edi = kOut});
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{4, -3, 99993, -1, 0, 6, 16383, -16383, 1}));
  // one shift of the whole sum: 3 x (1 x 0x2000) = 0x6000, not 3 x 0
  plant_matrix(kA, {1, 1, 1, 0, 0, 0, 0, 0, 0});
  plant_matrix(kB, {0x2000, 0, 0, 0x2000, 0, 0, 0x2000, 0, 0});
  run(Geometry::kMultiplyMatrix, {.ebx = kB, .esi = kA, .edi = kOut});
  EXPECT_EQ(ctx.read_i32(kOut), 1);
  // Two full matrices, worked out by hand: rows of A against columns of B,
  // where B's transpose or B x A give other numbers.
  plant_matrix(kA, {1, 2, 3, 4, 5, 6, 7, 8, 10});
  plant_matrix(kB, {2 * 16384, -16384, 0, 16384, 3 * 16384, 16384, 0, 16384, -2 * 16384});
  run(Geometry::kMultiplyMatrix, {.ebx = kB, .esi = kA, .edi = kOut});
  // The body computes the esi matrix times the ebx matrix. The first word is 1 x 2 + 2 x 1 + 3 x 0
  // = 4, the second 1 x -1 + 2 x 3 + 3 x 1 = 8.
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{4, 8, -4, 13, 17, -7, 22, 27, -12}));
}

ENGINE_TEST_F(FixedPointGeometry, OneAngleTurnsKeepTheUntouchedRowOrColumnExactly) {
  plant_marked_table();  // angle 0 reads entries that are no sine at all
  plant_matrix(kA, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Regs b = run(Geometry::kMultiplyMatrixB, {.eax = 0, .ebx = kA, .edi = kOut});
  // With the marked table, angle 0 reads a sine of -20000 and a cosine of -12832. The third row
  // can come through as 7, 8, 9 just by being copied, not multiplied.
  EXPECT_EQ(words(kOut + 24, 3), (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ((std::array{b.ebx, b.esi, b.edi}), (std::array{kA, kA + 36, kOut + 36}));
  Regs c = run(Geometry::kMultiplyMatrixC, {.eax = 0, .ebx = kA, .edi = kOut2});
  // This turn mixes columns 0 and 2, so the column to be copied is the middle one, at byte offsets
  // 4, 16 and 28.
  EXPECT_EQ((std::vector<int32_t>{ctx.read_i32(kOut2 + 4), ctx.read_i32(kOut2 + 16), ctx.read_i32(kOut2 + 28)}),
            (std::vector<int32_t>{2, 5, 8}));
  EXPECT_EQ((std::array{c.ebx, c.edi}), (std::array{kA, kOut2 + 36}));

  plant_true_tables();
  plant_matrix(kA, {1000, -2000, 3000, 400, 500, -600, 70, 80, 90});
  for (uint32_t angle : {0x0u, 0x155u, 0x400u, 0xC80u}) {
    // against the general product with the elementary matrices
    run(Geometry::kBuildAxisRotation, {.eax = angle, .edi = kB});
    // The axis builder leaves 0x3FFF here. Kept, it would turn the 90 of the third row into 90 x
    // 16383 >> 14 = 89, and the comparison with the body that copies this row would fail.
    plant32(kB + 32, 0x4000);
    // The elementary matrix is the left factor here and the right factor for the other body below.
    // Swapping esi and ebx would compare against a different product.
    run(Geometry::kMultiplyMatrix, {.ebx = kA, .esi = kB, .edi = kOut2});
    run(Geometry::kMultiplyMatrixB, {.eax = angle | 0xFFFF0000u, .ebx = kA, .edi = kOut});
    EXPECT_EQ(words(kOut), words(kOut2)) << angle;
    // The single-angle bodies share the work words of the full rotation: this one leaves its sine
    // in the third angle's slot, the next one its cosine in the second angle's.
    EXPECT_EQ(ctx.read_i16(Geometry::kSineTable + 2 * angle), ctx.read_i32(Geometry::kRotationTerms + kTermSinC));

    const int32_t s = ctx.read_i16(Geometry::kSineTable + 2 * angle), co = ctx.read_i16(Geometry::kCosineTable + 2 * angle);
    plant_matrix(kB, {co, 0, -s, 0, 0x4000, 0, s, 0, co});
    run(Geometry::kMultiplyMatrix, {.ebx = kB, .esi = kA, .edi = kOut2});
    run(Geometry::kMultiplyMatrixC, {.eax = angle, .ebx = kA, .edi = kOut});
    EXPECT_EQ(words(kOut), words(kOut2)) << angle;
    EXPECT_EQ(co, ctx.read_i32(Geometry::kRotationTerms + kTermCosB));
  }
}

ENGINE_TEST_F(FixedPointGeometry, FloatMatrixIsScaledAndTheX87StackLeftAsFound) {
  plant_f32(Geometry::kViewMatrixScale, 1.0f / 16384);
  plant_matrix(kA, {16384, -8192, 1, 0, 3, -16384, 0x7FFFFFFF, -5, 49152});
  // A value already on the x87 stack shows whether the body pops too much or leaves something
  // behind: afterwards both the top index and the 42 must be as before.
  ctx.fpu_push(42.0);
  const uint32_t top = ctx.fpu_top;
  Regs r = run(Geometry::kScaleMatrixToFloat, {.eax = kA, .ebx = kOut, .ecx = 3, .edx = 4, .esi = 5, .edi = 6, .ebp = 7});
  EXPECT_EQ(ctx.fpu_top, top);
  EXPECT_EQ(ctx.st(0), 42.0);
  EXPECT_EQ((std::array{r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi, r.ebp}), (std::array{kA, kOut, 3u, 4u, 5u, 6u, 7u}));
  // The largest word is divided in double and rounded to float once. 2147483647 / 16384 is just
  // under 131072 and becomes 131072.0f; the other values are exact, since the scale is a power of
  // two.
  const float expected[9] = {1.0f, -0.5f, 1.0f / 16384, 0.0f, 3.0f / 16384, -1.0f,
                             static_cast<float>(2147483647.0 / 16384), -5.0f / 16384, 3.0f};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ctx.read_f32(kOut + 4 * i), expected[i]) << i;
}

ENGINE_TEST_F(FixedPointGeometry, SquareRootsHoldTheirLimits) {
  // The result is capped at 32767, so 0x40000000 gives 32767 although its root is exactly 32768.
  // Inputs with the top bit set count as negative and give 0.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},           {1, 1},           {3, 1},          {4, 2},
                                                 {99, 9},          {100, 10},        {0x3FFFFFFF, 32767}, {0x40000000, 32767},
                                                 {0x7FFFFFFF, 32767}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
  for (auto [value, root] : cases) {
    Regs r = run(Geometry::kIntSqrtCore, {.eax = value, .ebx = 11, .ecx = 12, .edx = 13});
    EXPECT_EQ(r.eax, root) << value;
    EXPECT_EQ((std::array{r.ebx, r.ecx, r.edx}), (std::array{11u, 12u, 13u}));
  }
  // Long vectors are halved until their squares fit, and the root is shifted back by the same
  // count, returned in ecx. (30000, 40000) becomes (15000, 20000), root 25000, length 50000. Two
  // components of -2^31 are halved 17 times to -16384 each; the root 23170 shifted back gives
  // 0xB5040000, which must be read as unsigned.
  struct Length {
    int32_t x, y, z;
    uint32_t length, reductions;
  } lengths[] = {{3, 4, 0, 5, 0}, {0, 0, 0, 0, 0}, {-3, 0, -4, 5, 0}, {0x40000000, 0, 0, 0x40000000, 16}, {30000, 40000, 0, 50000, 1},
                 {INT32_MIN, INT32_MIN, 0, 0xB5040000u, 17}};
  for (auto [x, y, z, length, reductions] : lengths) {
    Regs r = run(Geometry::kVectorLengthCore, {.eax = static_cast<uint32_t>(x), .ebx = static_cast<uint32_t>(y),
                                               .ecx = static_cast<uint32_t>(z), .ebp = 77});
    EXPECT_EQ(r.eax, length) << x << " " << y << " " << z;
    EXPECT_EQ(r.ecx, reductions);
    EXPECT_EQ((std::array{r.ebx, r.edx, r.ebp}), (std::array{static_cast<uint32_t>(y), 0u, 77u}));
  }
}

ENGINE_TEST_F(FixedPointGeometry, NormalisingTruncatesTowardZero) {
  // The length is a whole number, rounded down, so (2, 1, 0) has length 2 and its result (16384,
  // 8192, 0) is longer than a unit. The zero vector stays zero and reports length 1. In (0, -7,
  // 24), -7 x 16384 / 25 = -4587.52 gives -4587, where rounding down would give -4588.
  struct Case {
    int32_t x, y, z, nx, ny, nz;
    uint32_t length;
  } cases[] = {{0, 0, 0, 0, 0, 0, 1},          {3, 0, 0, 16384, 0, 0, 3},     {-5, 0, 0, -16384, 0, 0, 5},
               {2, 1, 0, 16384, 8192, 0, 2},   {0, -7, 24, 0, -4587, 15728, 25},
               {0x7FFFFFFF, 0x7FFFFFFF, 0, 11585, 11585, 0, 0xB5040000u},
               {INT32_MIN, INT32_MIN, 0, -11585, -11585, 0, 0xB5040000u}};
  for (auto c : cases) {
    Regs r = run(Geometry::kNormaliseVector, {.eax = static_cast<uint32_t>(c.x), .ebx = static_cast<uint32_t>(c.y),
                                              .ecx = static_cast<uint32_t>(c.z)});
    EXPECT_EQ((std::array{static_cast<int32_t>(r.eax), static_cast<int32_t>(r.ebx), static_cast<int32_t>(r.ecx)}),
              (std::array{c.nx, c.ny, c.nz}))
        << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(r.esi, c.length);
  }
}

ENGINE_TEST_F(FixedPointGeometry, LookMatrixPutsTheDirectionInColumnOne) {
  Regs r = run(Geometry::kBuildLookMatrixCore, {.eax = 0, .ebx = 0, .ecx = 5, .edi = kOut, .ebp = 31});
  // Looking straight up leaves no horizontal part to build a side vector from, so columns 0 and 2
  // are zero and the matrix is not a rotation. Column 1 still holds the direction, with 16384 in
  // its third row.
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 16384, 0}));
  EXPECT_EQ((std::array{r.edi, r.ebp}), (std::array{kOut, 31u}));
  run(Geometry::kBuildLookMatrixCore, {.edi = kOut});
  EXPECT_EQ(words(kOut), std::vector<int32_t>(9, 0));
  // a level look along +y: the horizontal (H1, -H0, 0) is +x
  run(Geometry::kBuildLookMatrixCore, {.eax = 0, .ebx = 9, .ecx = 0, .edi = kOut});
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{16384, 0, 0, 0, 16384, 0, 0, 0, 16384}));
  // (3, 0, 4): F = (9830, 0, 13107), H = (16384, 0, 0)
  run(Geometry::kBuildLookMatrixCore, {.eax = 3, .ebx = 0, .ecx = 4, .edi = kOut});
  // Read by columns: the first is (H1, -H0, 0) = (0, -16384, 0), the second is F, and the third is
  // the cross product of the two, (-13107, 0, 9830).
  EXPECT_EQ(words(kOut), (std::vector<int32_t>{0, 9830, -13107, -16384, 0, 0, 0, 13107, 9830}));
}

ENGINE_TEST_F(FixedPointGeometry, BasisFromTwoVectorsOverwritesThem) {
  // Six words go in, two vectors, and nine come out at the same address, so the caller's buffer
  // must have room for three more words. Columns 0 and 1 are the normalised inputs and column 2 is
  // their cross product: (0, 0, 7) and (3, 0, 0) give a third column of (0, 0x4000, 0).
  struct Case {
    std::array<int32_t, 6> uv;
    std::vector<int32_t> basis;
  } cases[] = {{{0x4000, 0, 0, 0, 0x4000, 0}, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000}},
               {{-0x4000, 0, 0, 0, 0x4000, 0}, {-0x4000, 0, 0, 0, 0x4000, 0, 0, 0, -0x4000}},
               {{0, 0, 7, 3, 0, 0}, {0, 0x4000, 0, 0, 0, 0x4000, 0x4000, 0, 0}},
               // outside the contract: a zero vector and a very long one neither fault nor overflow
               {{0, 0, 0, 0, 5, 0}, {0, 0, 0, 0, 0x4000, 0, 0, 0, 0}},
               {{0x40000000, 0, 0, 0, 0, -0x7FFFFFFF}, {0x4000, 0, 0, 0, 0, 0x4001, 0, -0x4001, 0}}};
  for (const auto& c : cases) {
    // Planted again for each case, since the body replaces its own input.
    for (uint32_t i = 0; i < 6; ++i) plant32(kA + 4 * i, static_cast<uint32_t>(c.uv[i]));
    Regs r = run(Geometry::kBuildMatrixFromVectorsCore, {.esi = kA});
    EXPECT_EQ(words(kA), c.basis) << c.uv[0] << " " << c.uv[2];
    EXPECT_EQ((std::array{r.esi, r.edi}), (std::array{kA, kA + 36}));
    EXPECT_EQ(ctx.read_i32(Geometry::kBasisTerms + 32), c.basis[8]);
  }
}

ENGINE_TEST_F(FixedPointGeometry, AngleOfVectorMeasuresFromPlusYTowardPlusX) {
  plant_true_tables();
  // The table covers an eighth of a turn and the signs and sizes of x and y choose the rest.
  // (1000, 2000) has the tangent 0.5, which is 302 steps; swapping the components gives 0x400 -
  // 302, and the mirrored cases add or subtract the same 302 at the other axes.
  struct Case {
    int32_t x, y;
    uint32_t angle;
  } cases[] = {{0, 0, 0},      {1, 0, 0x400},       {0, 1, 0},       {-1, 0, 0xC00}, {0, -1, 0x800}, {1, 1, 0x200},
               {5, 5, 0x200},  {-5, -5, 0xA00},     {-0x7FFFFFFF, 0, 0xC00},       {1000, 2000, 302},
               {-1000, 2000, 0x1000 - 302}, {2000, 1000, 0x400 - 302}, {2000, -1000, 0x400 + 302}};
  for (auto [x, y, angle] : cases) {
    Regs r = run(Geometry::kAngleOfVectorCore, {.eax = static_cast<uint32_t>(x), .ebx = static_cast<uint32_t>(y), .ebp = 55});
    EXPECT_EQ(r.eax, angle) << x << " " << y;
    EXPECT_EQ(r.ebp, 55u);
  }
  // out of the domain: -2^31 reads no further than the table's last entry
  EXPECT_LE(run(Geometry::kAngleOfVectorCore, {.eax = 0x80000000u, .ebx = 7}).eax, 0xFFFu);
}

ENGINE_TEST_F(FixedPointGeometry, EachLibraryReadsItsOwnTablesAndWorkWords) {
  plant_marked_table();
  rotation(Geometry::kBuildRotationCore, 5, 6, 7, kOut);
  EXPECT_EQ(ctx.read_i32(Geometry::kRotationTerms + kTermSinA), marked(5));
  EXPECT_EQ(static_cast<int32_t>(run(Geometry::kSinLookupCore, {.eax = 9}).eax), marked(9));
  // the other library's copy reads its own (guard-filled) table
  EXPECT_EQ(run(Other::kSinLookupCore, {.eax = 9}).eax, 0xFFFFA5A5u);
  // The integer root gives 100 here although the test plants nothing in that library's data,
  // unlike the sine lookup above, which depends on the table.
  EXPECT_EQ(run(Other::kIntSqrtCore, {.eax = 10000}).eax, 100u);
}

constexpr uint32_t kIdentity = 0x08100400u, kData = 0x08200000u;

class CameraAndVertices : public FixedPointGeometry {
 protected:
  // The projection settings exist as integers and as floats, and the routines differ in which copy
  // they read: the single-point projection follows the integer distance, the vertex runs work in
  // floats. Both are set to the same distance of 256 and centre (160, 100); changing one alone
  // makes the routines disagree.
  CameraAndVertices() {
    plant_matrix(kIdentity, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000});
    plant32(Render::kProjectionDistance, 256);
    plant_f32(Render::kProjectionDistanceF, 256.0f);
    plant32(Render::kHalfWidth, 160);
    plant32(Render::kHalfHeight, 100);
    plant_f32(Render::kHalfWidthF, 160.0f);
    plant_f32(Render::kHalfHeightF, 100.0f);
  }
  // A vertex run is a 16-bit count followed directly by 12-byte vectors, with no padding, so the
  // 32-bit components start two bytes past the count and are not aligned to four.
  void plant_vectors(uint32_t at, std::initializer_list<std::array<int32_t, 3>> vectors) {
    plant16(at, static_cast<uint16_t>(vectors.size()));
    uint32_t p = at + 2;
    for (const auto& v : vectors)
      for (int32_t c : v) plant32(p, static_cast<uint32_t>(c)), p += 4;
  }
  // A view-space record is 16 bytes: x, depth, y and the reciprocal of the depth, as floats. The
  // matching screen record is two floats.
  uint32_t view(uint32_t k) { return Model::kVertexBuffer + 16 * k; }
  uint32_t screen(uint32_t k) { return Geometry::kScreenVertexTable + 8 * k; }
};

ENGINE_TEST_F(CameraAndVertices, CameraTakesPositionAndMatrixButNotItsFloatCopy) {
  plant_dwords(kA, {1, 2, 3});
  plant_matrix(kB, {9, 8, 7, 6, 5, 4, 3, 2, 1});
  // A marker in the float copy of the rotation: setting the camera must leave it as it is, so the
  // integer and float matrices can differ until something else refreshes the float one.
  plant32(Render::kCameraRotationFloat, 0x12345678);
  Regs r = run(Geometry::kSetCameraMatrixCore, {.eax = 11, .ebx = kB, .edx = 13, .esi = kA, .ebp = 15});
  EXPECT_EQ(words(Objects::kCameraPosition, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(words(Render::kCameraRotation), words(kB));
  EXPECT_EQ(ctx.read32(Render::kCameraRotationFloat), 0x12345678u);
  EXPECT_EQ((std::array{r.eax, r.ebx, r.edx, r.ebp}), (std::array{11u, kB, 13u, 15u}));  // kept
  Regs e = run(Geometry::kEmptyRoutine3, {.eax = 1, .ebx = 2, .ecx = 3, .edx = 4, .esi = 5, .edi = 6, .ebp = 7});
  EXPECT_EQ((std::array{e.eax, e.ebx, e.ecx, e.edx, e.esi, e.edi, e.ebp}), (std::array{1u, 2u, 3u, 4u, 5u, 6u, 7u}));
}

ENGINE_TEST_F(CameraAndVertices, VectorsTurnWithOneFlooredShift) {
  plant_dwords(kA, {5, static_cast<uint32_t>(-7), 9});
  Regs r = run(Geometry::kRotateVectorToRegisters, {.ebx = kIdentity, .esi = kA, .edi = 0x77});
  // The turned vector comes back in eax, ebx and ecx, so the matrix pointer passed in ebx is lost
  // and must be reloaded before the next call.
  EXPECT_EQ((std::array{r.eax, r.ebx, r.ecx, r.esi, r.edi}), (std::array{5u, static_cast<uint32_t>(-7), 9u, kA, 0x77u}));
  plant_matrix(kB, {1, 0, 0, 0, 0, 0, 0, 0, 0});
  plant_dwords(kA, {static_cast<uint32_t>(-1), 0, 0});
  // -1 x 1 shifted right by 14 is -1 and not 0: the shift rounds down, so tiny negative products
  // never vanish.
  EXPECT_EQ(run(Geometry::kRotateVectorToRegisters, {.ebx = kB, .esi = kA}).eax, 0xFFFFFFFFu);
  // in place: components 1 and 2 see component 0 already stored
  plant_matrix(kB, {0, 0x4000, 0, 0x4000, 0, 0, 0, 0, 0x4000});
  plant_dwords(kA, {5, 7, 9});
  // The matrix swaps the first two components, and a separate destination would receive (7, 5, 9).
  // In place the 5 has already been overwritten by 7 when the second component is worked out, so a
  // caller must not pass the same address for both.
  Regs c = run(Geometry::kRotateVectorCore, {.ebx = kB, .esi = kA, .edi = kA, .ebp = 3});
  EXPECT_EQ(words(kA, 3), (std::vector<int32_t>{7, 7, 9}));
  EXPECT_EQ((std::array{c.ebx, c.esi, c.edi, c.ebp}), (std::array{kB, kA, kA, 3u}));  // kept
}

ENGINE_TEST_F(CameraAndVertices, PointsProjectBeyondTheNearDistanceOnly) {
  plant_dwords(kB, {0, 0, 0});            // eye
  plant_dwords(kB + 0x20, {0, 0, 0});     // offset
  // Points are ordered x, depth, y. The depth must be greater than the distance: 256 is refused
  // and 257 accepted. The offset from the centre is cut toward zero, so x = -3 at depth 512 gives
  // -1.5, then -1, and lands at 159; y = 10 gives 5 and lands at 95, as screen y grows downward.
  struct Case {
    int32_t x, depth, y;
    uint32_t projected;
    int32_t sx, sy;
  } cases[] = {{0, 256, 0, 0, -1, -1},  {0, 257, 0, 1, 160, 100}, {-3, 512, 0, 1, 159, 100},
               {0, 512, 10, 1, 160, 95}, {0, -5, 0, 0, -1, -1},    {7, 0x7FFFFFFF, -7, 1, 160, 100}};
  for (auto c : cases) {
    plant_dwords(kA, {static_cast<uint32_t>(c.x), static_cast<uint32_t>(c.depth), static_cast<uint32_t>(c.y)});
    // Filled with -1 so that a refused point can be seen to leave the output words alone; a caller
    // has to check eax before using them.
    plant_dwords(kOut, {0xFFFFFFFFu, 0xFFFFFFFFu});
    Regs r = run(Geometry::kProjectPointCore, {.ebx = kIdentity, .ecx = kB, .edx = kB + 0x20, .esi = kA, .edi = kOut, .ebp = 4});
    EXPECT_EQ(r.eax, c.projected) << c.x << " " << c.depth << " " << c.y;
    EXPECT_EQ(words(kOut, 2), (std::vector<int32_t>{c.sx, c.sy})) << c.depth;
    EXPECT_EQ((std::array{r.edi, r.ebp}), (std::array{kOut, 4u})) << "kept";
  }
  // the eye and the offset: (110, 900, 50) seen from (100, 400, 50), pushed 12 deeper and 3 right
  plant_dwords(kA, {110, 900, 50});
  plant_dwords(kB, {100, 400, 50});
  plant_dwords(kB + 0x20, {3, 12, 0});
  EXPECT_EQ(run(Geometry::kProjectPointCore, {.ebx = kIdentity, .ecx = kB, .edx = kB + 0x20, .esi = kA, .edi = kOut}).eax, 1u);
  // The view x is 110 - 100 + 3 = 13 and the depth 900 - 400 + 12 = 512, so the offset 6.5 is cut
  // to 6 and the point lands at 166.
  EXPECT_EQ(words(kOut, 2), (std::vector<int32_t>{160 + 13 * 256 / 512, 100}));
  EXPECT_EQ(ctx.read_i32(Geometry::kProjectScratch + 24), 512);
  // a near distance below 0 (outside the contract) does not divide by a depth of 0
  plant32(Render::kProjectionDistance, static_cast<uint32_t>(-5));
  // The depth is 388 - 400 + 12 = 0, which passes a comparison with -5, so the result of 0 has to
  // come from something other than the distance test.
  plant_dwords(kA, {100, 388, 50});
  EXPECT_EQ(run(Geometry::kProjectPointCore, {.ebx = kIdentity, .ecx = kB, .edx = kB + 0x20, .esi = kA, .edi = kOut}).eax, 0u);
}

ENGINE_TEST_F(CameraAndVertices, RotatedObjectVerticesGoToViewSpaceAndTheScreen) {
  plant_f32(Geometry::kViewMatrixScale, 1.0f / 16384);
  plant32(Model::kCurrentRotation, kIdentity);
  plant_dwords(Objects::kCurrentPosition, {10, 1000, static_cast<uint32_t>(-20)});
  plant32(Model::kVertexBase, 5);
  // Added to the object's depth of 1000, the three vertices land at depths 1000, 0 and -1000: one
  // in front, one at the eye and one behind it.
  plant_vectors(kData, {{0, 0, 0}, {0, -1000, 0}, {0, -2000, 0}});
  for (uint32_t k = 5; k < 8; ++k) plant_dwords(view(k) + 12, {0xEEEEEEEEu}), plant_dwords(screen(k), {0xEEEEEEEEu, 0xEEEEEEEEu});
  run(Geometry::kTransformModelVertices, {.esi = kData});
  EXPECT_EQ(ctx.read32(Model::kVertexListCount), 3u);
  EXPECT_EQ((std::array{ctx.read_f32(view(5)), ctx.read_f32(view(5) + 4), ctx.read_f32(view(5) + 8), ctx.read_f32(view(5) + 12)}),
            (std::array{10.0f, 1000.0f, -20.0f, static_cast<float>(1.0 / 1000)}));
  // The scale is 256 / 1000 = 0.256, giving 162.56 across and, since y is subtracted, 105.12 down.
  EXPECT_EQ(ctx.read_f32(screen(5)), static_cast<float>(0.256 * 10 + 160));
  EXPECT_EQ(ctx.read_f32(screen(5) + 4), static_cast<float>(100 - 0.256 * -20));
  // depth 0 and behind the eye: view words stored, the rest left alone
  EXPECT_EQ(ctx.read_f32(view(6) + 4), 0.0f);
  EXPECT_EQ(ctx.read_f32(view(7) + 4), -1000.0f);
  for (uint32_t k : {6u, 7u})
    EXPECT_EQ((std::array{ctx.read32(view(k) + 12), ctx.read32(screen(k)), ctx.read32(screen(k) + 4)}),
              (std::array{0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu}));
}

ENGINE_TEST_F(CameraAndVertices, WorldAlignedVerticesUseTheFramesFloatCamera) {
  // The current rotation points at the camera matrix itself, which marks an object with no turn of
  // its own. The vertices then go through the float camera copy instead of the matrix pointed at.
  plant32(Model::kCurrentRotation, Render::kCameraRotation);
  plant_matrix(Render::kCameraRotation, {0, 0x4000, 0, 0x4000, 0, 0, 0, 0, 0x4000});  // set since the frame began
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (uint32_t i = 0; i < 9; ++i) plant_f32(Render::kCameraRotationFloat + 4 * i, identity[i]);
  plant_dwords(Objects::kCameraPosition, {100, 0, 0});
  plant32(Objects::kCurrentInstance, kB);
  plant_dwords(kB + 16, {100, 2000, 0});
  plant32(Model::kVertexBase, 0);
  plant_vectors(kData, {{4, 0, 8}});
  run(Geometry::kTransformModelVertices, {.esi = kData});
  // The instance's position at + 16 minus the camera's gives the offset (0, 2000, 0), and adding
  // the vertex (4, 0, 8) gives this result. The integer matrix swaps the first two axes, so using
  // it would put 2000 in x.
  EXPECT_EQ((std::array{ctx.read_f32(view(0)), ctx.read_f32(view(0) + 4), ctx.read_f32(view(0) + 8)}),
            (std::array{4.0f, 2000.0f, 8.0f}));
  EXPECT_EQ(ctx.read_f32(screen(0)), static_cast<float>(256.0 / 2000 * 4 + 160));
  EXPECT_EQ(ctx.read_f32(screen(0) + 4), static_cast<float>(100 - 256.0 / 2000 * 8));
  EXPECT_EQ(ctx.read_f32(Geometry::kTransformOffset + 4), 2000.0f);
}

ENGINE_TEST_F(CameraAndVertices, RunsStopAtTheEndOfTheirTables) {
  plant32(Model::kCurrentRotation, kIdentity);
  plant_f32(Geometry::kViewMatrixScale, 1.0f / 16384);
  // The vertex buffer holds 1000 records. Starting at 998, two of the four vertices fit; the
  // stored count is what was written, not what the data asked for.
  plant32(Model::kVertexBase, 998);
  plant_vectors(kData, {{1, 300, 0}, {2, 300, 0}, {3, 300, 0}, {4, 300, 0}});
  const uint32_t past = view(1000);
  plant32(past, 0x5A5A5A5Au);
  run(Geometry::kTransformModelVertices, {.esi = kData});
  EXPECT_EQ(ctx.read32(Model::kVertexListCount), 2u);
  EXPECT_EQ(ctx.read_f32(view(999)), 2.0f);
  EXPECT_EQ(ctx.read32(past), 0x5A5A5A5Au);
  // normals and angle pairs from a base past the end: nothing at all
  plant32(Geometry::kNormalBase, 1000);
  plant16(kData, 3);
  run(Geometry::kDotNormalsWithPosition, {.esi = kData});
  EXPECT_EQ(ctx.read32(Model::kNormalListCount), 0u);
  plant32(Geometry::kAngleBase, 5000);
  run(Geometry::kComputeAngleTexCoords, {.esi = kData});
  EXPECT_EQ(ctx.read32(Geometry::kAngleCount), 0u);
  // Still untouched: a run that writes nothing leaves the end pointer as it was, so its old value
  // must not be taken for the end of the latest run.
  EXPECT_EQ(ctx.read32(Geometry::kRunEndPointer), 0u);
}

ENGINE_TEST_F(CameraAndVertices, NormalTermsDotTheTurnedNormalWithThePosition) {
  plant32(Model::kCurrentRotation, kIdentity);
  plant_dwords(Objects::kCurrentPosition, {16384, 8192, static_cast<uint32_t>(-1)});
  plant32(Geometry::kNormalBase, 2);
  plant32(Geometry::kRunEndPointer, 0x1234);
  plant16(kData, 0);
  run(Geometry::kDotNormalsWithPosition, {.esi = kData});
  EXPECT_EQ(ctx.read32(Geometry::kRunEndPointer), 0x1234u);
  // Normals are three 16-bit components, six bytes each, low byte first: 0xD4, 0xFE is 0xFED4, or
  // -300.
  plant_bytes(kData, {2, 0, 100, 0, 200, 0, 0xD4, 0xFE,  // (100, 200, -300)
                      0xFF, 0xFF, 0, 0, 0, 0});          // (-1, 0, 0)
  run(Geometry::kDotNormalsWithPosition, {.esi = kData});
  EXPECT_EQ(ctx.read32(Model::kNormalListCount), 2u);
  // The first term is (100 x 16384 + 200 x 8192 + 300) >> 14 = 200 and the second is -16384 >> 14
  // = -1. Terms are four bytes each, so a base of 2 puts the first at + 8.
  EXPECT_EQ(words(Geometry::kNormalTermTable + 8, 2), (std::vector<int32_t>{200, -1}));
  EXPECT_EQ(ctx.read32(Geometry::kRunEndPointer), Geometry::kNormalTermTable + 16);
}

ENGINE_TEST_F(CameraAndVertices, DirectionsBecomeTwoAnglesTimesFour) {
  plant_true_tables();
  plant_matrix(Model::kLocalRotation, {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000});
  plant32(Geometry::kAngleBase, 1);
  plant_vectors(kData, {{5, 0, 0}, {0, -7, 0}, {0, 0, 3}, {0, 5, 0}});
  run(Geometry::kComputeAngleTexCoords, {.esi = kData});
  EXPECT_EQ(ctx.read32(Geometry::kAngleCount), 4u);
  std::vector<uint16_t> coords;
  for (uint32_t i = 0; i < 8; ++i) coords.push_back(ctx.read16(Geometry::kAngleCoordTable + 4 + 2 * i));
  // Pairs of angles, each in steps of 1/4096 turn times four. Both are measured from -y, the first
  // toward +x and the second toward +z: (5, 0, 0) gives a quarter, 0x400 x 4 = 0x1000, then 0 for
  // the empty (y, z) pair, while (0, 5, 0) gives half a turn twice.
  EXPECT_EQ(coords, (std::vector<uint16_t>{0x1000, 0, 0, 0, 0, 0x1000, 0x2000, 0x2000}));
  EXPECT_EQ(words(Geometry::kAngleScratch, 3), (std::vector<int32_t>{0, 5, 0}));
  EXPECT_EQ(ctx.read32(Geometry::kRunEndPointer), Geometry::kAngleCoordTable + 20);
}

class VertexLighting : public CameraAndVertices {
 protected:
  // A count of 0xFFFF stands for the size of the list. Any other value is written as it is, so a
  // test can give a count of 0 while normals still follow in memory.
  void plant_normals(uint32_t at, const std::vector<std::array<int16_t, 3>>& normals, uint16_t count = 0xFFFF) {
    plant16(at, count == 0xFFFF ? static_cast<uint16_t>(normals.size()) : count);
    uint32_t p = at + 2;
    for (const auto& n : normals)
      for (int16_t c : n) plant16(p, static_cast<uint16_t>(c)), p += 2;
  }
  std::vector<int16_t> shades(uint32_t first, uint32_t n) {
    std::vector<int16_t> v;
    for (uint32_t k = 0; k < n; ++k) v.push_back(ctx.read_i16(Geometry::kShadeTable + 2 * (first + k)));
    return v;
  }
};

ENGINE_TEST_F(VertexLighting, ShadesRunFromFacingAwayToFullLight) {
  plant32(Model::kCurrentRotation, kIdentity);
  plant_dwords(Geometry::kLightVector, {0xABCD4000u, 0x12340000u, 0});  // only the low halves count
  plant32(Model::kShadeBase, 3);
  // The last normal is longer than a unit: its shade passes 0x7FFF and, as
  // a signed 16-bit value, is below the clamp.
  plant_normals(kData, {{0x4000, 0, 0}, {0, 0x4000, 0}, {-0x4000, 0, 0}, {0x3CFF, 0, 0}, {0x3CFE, 0, 0}, {0x2000, 0x7FFF, 0},
                        {0x7D00, 0, 0}});
  plant16(Geometry::kShadeTable + 4, 0x1111);
  run(Geometry::kLightVertices, {.esi = kData});
  EXPECT_EQ(ctx.read32(Geometry::kShadeCount), 7u);
  // The shade is the dot product, not below 0, plus 768, and capped at 0x3FFF. 0x3CFF + 0x300
  // reaches the cap exactly and 0x3CFE stays one below it. 0x7D00 + 0x300 is 0x8000, which reads
  // as -32768 and slips under the cap.
  EXPECT_EQ(shades(3, 7), (std::vector<int16_t>{0x3FFF, 768, 768, 0x3FFF, 0x3FFE, 0x2000 + 768, INT16_MIN}));
  EXPECT_EQ(ctx.read16(Geometry::kShadeTable + 4), 0x1111);
  // the object's matrix turns the normals first: a quarter turn about the third axis
  plant_matrix(kB, {0, -0x4000, 0, 0x4000, 0, 0, 0, 0, static_cast<int32_t>(0x12344000)});
  plant32(Model::kCurrentRotation, kB);
  // 0xC000 in the low half is -0x4000, light along the negative second axis. The matrix turns
  // (0x4000, 0, 0) to (0, -0x4000, 0), which faces it, and (0, 0x4000, 0) to a direction at right
  // angles to it.
  plant_dwords(Geometry::kLightVector, {0, 0xC000, 0});
  plant_normals(kData, {{0x4000, 0, 0}, {0, 0x4000, 0}});
  run(Geometry::kLightVertices, {.esi = kData});
  EXPECT_EQ(shades(3, 2), (std::vector<int16_t>{0x3FFF, 768}));
  // no normals: no shades
  plant_normals(kData, {{0x4000, 0, 0}}, 0);
  run(Geometry::kLightVertices, {.esi = kData});
  EXPECT_EQ(ctx.read32(Geometry::kShadeCount), 0u);
  EXPECT_EQ(shades(3, 1), (std::vector<int16_t>{0x3FFF}));
}

ENGINE_TEST_F(VertexLighting, TurnedNormalsTakeEightBytesEach) {
  plant_matrix(kB, {0, -0x4000, 0, 0x4000, 0, 0, 0, 0, 0x4000});
  plant_bytes(kA, {0x00, 0x20, 0x00, 0x10, 0x03, 0x00});  // (0x2000, 0x1000, 3)
  plant_dwords(kOut, {0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu});
  Regs r = run(Geometry::kRotateNormalsForLighting, {.eax = 1, .ebx = kB, .esi = kA, .edi = kOut});
  EXPECT_EQ((std::array{ctx.read_i16(kOut), ctx.read_i16(kOut + 2), ctx.read_i16(kOut + 4)}),
            (std::array<int16_t, 3>{0x1000, -0x2000, 3}));
  // Output advances by eight bytes but six are written: the fourth halfword keeps what was there,
  // as does the word after the record.
  EXPECT_EQ((std::array{ctx.read16(kOut + 6), ctx.read16(kOut + 8)}), (std::array<uint16_t, 2>{0xEEEE, 0xEEEE}));
  EXPECT_EQ(ctx.read32(Geometry::kRunEndPointer), kOut + 8);
  EXPECT_EQ((std::array{r.ebx, r.esi, r.edi}), (std::array{kB, kA + 6, kOut + 8}));
}

ENGINE_TEST_F(VertexLighting, TheTurnedNormalsNeverLeaveTheShadeTable) {
  plant32(Model::kCurrentRotation, kIdentity);
  plant_dwords(Geometry::kLightVector, {0x4000, 0, 0});
  for (uint32_t base : {0u, 900u, 997u, 999u}) {
    std::vector<std::array<int16_t, 3>> normals;
    // The x components stay below 0x3000, so the shade is at most 0x2FFF + 0x300 and the cap is
    // not reached; each expected value is then simply the component plus 768.
    for (int k = 0; k < 1200; ++k) normals.push_back({static_cast<int16_t>(k * 13 % 0x3000), 0, 0});
    plant_normals(kData, normals);
    plant32(Model::kShadeBase, base);
    // 1000 shades of two bytes end at + 2000. Turned normals take eight bytes each, four times a
    // shade, so a run that kept them in this table without a limit would pass the end long before
    // the shades did.
    plant_dwords(Geometry::kShadeTable + 2000, {0x5A5A5A5Au});
    plant32(Geometry::kAngleCoordTable, 0x5A5A5A5Au);
    if (base > 0) plant16(Geometry::kShadeTable + 2 * (base - 1), 0x2222);
    run(Geometry::kLightVertices, {.esi = kData});
    // 1200 normals are offered, more than fit from any of these bases; what is left is 1000, 100,
    // 3 or 1.
    const uint32_t n = 1000 - base;
    EXPECT_EQ(ctx.read32(Geometry::kShadeCount), n);
    std::vector<int16_t> expected;
    for (uint32_t k = 0; k < n; ++k) expected.push_back(static_cast<int16_t>(k * 13 % 0x3000 + 768));
    EXPECT_EQ(shades(base, n), expected) << base;
    EXPECT_EQ(ctx.read32(Geometry::kShadeTable + 2000), 0x5A5A5A5Au);
    EXPECT_EQ(ctx.read32(Geometry::kAngleCoordTable), 0x5A5A5A5Au);
    if (base > 0) {
      EXPECT_EQ(ctx.read16(Geometry::kShadeTable + 2 * (base - 1)), 0x2222);
    }
  }
}

ENGINE_TEST_F(FixedPointGeometry, TextureCoordinatesWrapForwardOnly) {
  // The expected values follow a walk round the corners, the last compared with the first: when
  // two neighbours differ by more than 0x2000, the later one gains 0x4000, and the raised value is
  // used for the next comparison. In the first case 0x3F00 becomes 0x7F00 against 0x200, and the
  // first corner then becomes 0x4100 against 0x7F00. A difference of exactly 0x2000 changes
  // nothing.
  struct Case {
    std::vector<int32_t> u, v, wrapped_u, wrapped_v;
  } cases[] = {
      {{0x100, 0x200, 0x3F00}, {5, 5, 5}, {0x4100, 0x200, 0x7F00}, {5, 5, 5}},
      {{0x3F00, 0x3E00, 0x100}, {0, 0, 0}, {0x3F00, 0x3E00, 0x4100}, {0, 0, 0}},
      {{0, 0x2000, 0}, {0, -0x2000, 0}, {0, 0x2000, 0}, {0, -0x2000, 0}},
      {{0, 0, 0, 0}, {0x100, 0x3F00, 0x3F00, 0x100}, {0, 0, 0, 0}, {0x4100, 0x7F00, 0x7F00, 0x4100}},
      {{7}, {0x3000}, {7}, {0x3000}},  // one corner: nothing to compare
  };
  for (const auto& c : cases) {
    const uint32_t n = static_cast<uint32_t>(c.u.size());
    for (uint32_t k = 0; k < n; ++k) {
      // Corner records are 36 bytes apart, with the two texture coordinates at + 24 and + 28; the
      // body changes them in place.
      plant32(kA + 36 * k + 24, static_cast<uint32_t>(c.u[k]));
      plant32(kA + 36 * k + 28, static_cast<uint32_t>(c.v[k]));
    }
    Regs r = run(Geometry::kWrapTextureCoords, {.eax = 0x99, .ecx = n, .esi = kA});
    std::vector<int32_t> u, v;
    for (uint32_t k = 0; k < n; ++k) u.push_back(ctx.read_i32(kA + 36 * k + 24)), v.push_back(ctx.read_i32(kA + 36 * k + 28));
    EXPECT_EQ(u, c.wrapped_u);
    EXPECT_EQ(v, c.wrapped_v);
    EXPECT_EQ((std::array{r.eax, r.ecx, r.esi}), (std::array{0x99u, n, kA}));
  }
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
