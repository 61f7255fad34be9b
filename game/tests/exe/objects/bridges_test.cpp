#include "exe/objects/bridges.h"

#include <bit>

#include "crt/crt.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/engine_slots_decl.h"
#include "exe/objects/library_classes_decl.h"
#include "exe/objects/maths.h"
#include "exe/objects/small_classes.h"
#include "exe/shell/crt_entries.h"
#include "objects_test.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// A library object: +0 its table (slot 7 finds nodes), +4 its virtual-base
// table (base 4 at +0x20 from +4), its placement part at +0x24 and the
// placement's matrix kept at +0x40.
constexpr uint32_t kBridgeObject = 0x08200000u;
constexpr uint32_t kPlacement = kBridgeObject + 0x24;
constexpr uint32_t kPlacementMatrix = kBridgeObject + 0x40;
constexpr uint32_t kNode = 0x08201000u;
constexpr uint32_t kBridgeOut = 0x08202000u;

class BridgesTest : public ObjectsTest {
 protected:
  BridgesTest() {
    for (auto [slot, name] : {std::pair{kSqrtSlot, "sqrt"}, {kCosSlot, "cos"}, {kSinSlot, "sin"}, {kFabsSlot, "fabs"}})
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, crt_function("msvcrt.dll", name)));
    plant_f64(kNormalizeZero, 0.0);
    plant_f64(kMathsZero, 0.0);
    plant_f32(kLibraryToGameScale, 100.0f);
    plant_f32(kGameToLibraryScale, 0.01f);
    plant_f32(kEngineMatrixScale, 1.0f / 16384);

    uint32_t find_node = 0, get = 0, set = 0, node_matrix = 0;
    nodes_ = &fake_code(&find_node).pops(4).does([this](GuestContext& c) { c.eax = node_; });
    fake_code(&get).pops(4).does([](GuestContext& c) { guest_copy(c, c.read32(c.esp + 4), kPlacementMatrix, 64); });
    sets_ = &fake_code(&set).pops(4).does(
        [](GuestContext& c) { guest_copy(c, kPlacementMatrix, c.read32(c.esp + 4), 64); });
    fake_code(&node_matrix).pops(4).does([](GuestContext& c) {
      MatrixSetIdentity(c, c.read32(c.esp + 4));
      MatrixSetColumn(c, c.read32(c.esp + 4), 3, std::bit_cast<uint32_t>(1.0f), 0, 0);
    });
    plant_dwords(kTables + 0x900, {0, 0, 0, 0, 0, 0, 0, find_node});
    plant_dwords(kTables + 0x940, {0, 0, 0, 0, 0x20});
    plant_dwords(kTables + 0x980, {get, set});
    plant_dwords(kTables + 0x9c0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, node_matrix});
    plant_dwords(kBridgeObject, {kTables + 0x900, kTables + 0x940});
    plant32(kPlacement, kTables + 0x980);
    plant32(kNode, kTables + 0x9c0);
    MatrixSetIdentity(ctx, kPlacementMatrix);
  }
  void place(float x, float y, float z) {
    plant_f32(kPlacementMatrix + 12, x);
    plant_f32(kPlacementMatrix + 28, y);
    plant_f32(kPlacementMatrix + 44, z);
  }
  std::vector<int32_t> out() { return {ctx.read_i32(kBridgeOut), ctx.read_i32(kBridgeOut + 4), ctx.read_i32(kBridgeOut + 8)}; }

  uint32_t node_ = kNode;
  testkit::Fake* nodes_ = nullptr;
  testkit::Fake* sets_ = nullptr;
};

TEST_F(BridgesTest, PositionsTruncateTowardZero) {
  place(-0.0299f, 0.0299f, -0.0199f);
  call(QueryObjectTransformB, kBridgeObject, kBridgeOut, kBridgeOut + 4, kBridgeOut + 8);
  EXPECT_EQ(out(), (std::vector<int32_t>{-2, 2, -1}));
  place(-0.009f, 0.0f, 0.0f);
  call(QueryObjectTransformB, kBridgeObject, kBridgeOut, kBridgeOut + 4, kBridgeOut + 8);
  EXPECT_EQ(out(), (std::vector<int32_t>{0, 0, 0}));

  // The node's origin (1, 0, 0) turned by the placement's rotation, then moved.
  place(0.505f, 0.0199f, 0.0f);
  call(MatrixRotateZ, kPlacementMatrix, std::bit_cast<uint32_t>(static_cast<float>(M_PI / 2)));
  EXPECT_EQ(call(TransformPointByObject, kBridgeObject, 0u, kBridgeOut, kBridgeOut + 4, kBridgeOut + 8), 1u);
  EXPECT_EQ(out(), (std::vector<int32_t>{50, 101, 0}));
  // The y and z sums are rounded to float before the scale, the x sum is
  // not: 2 - 2^-23 plus 1 is 3 only as a float.
  constexpr float kJustBelowTwo = 2.0f - 0x1p-23f;
  place(0.0f, kJustBelowTwo, 0.0f);
  EXPECT_EQ(call(TransformPointByObject, kBridgeObject, 0u, kBridgeOut, kBridgeOut + 4, kBridgeOut + 8), 1u);
  EXPECT_EQ(out()[1], 300);
  MatrixSetIdentity(ctx, kPlacementMatrix);
  place(kJustBelowTwo, 0.0f, 0.0f);
  EXPECT_EQ(call(TransformPointByObject, kBridgeObject, 0u, kBridgeOut, kBridgeOut + 4, kBridgeOut + 8), 1u);
  EXPECT_EQ(out()[0], 299);

  plant_dwords(kBridgeOut, {7, 8, 9});
  node_ = 0;
  EXPECT_EQ(call(TransformPointByObject, kBridgeObject, 0u, kBridgeOut, kBridgeOut + 4, kBridgeOut + 8), 0u);
  EXPECT_EQ(out(), (std::vector<int32_t>{7, 8, 9}));
}

TEST_F(BridgesTest, SetPositionKeepsTheRotation) {
  call(MatrixRotateX, kPlacementMatrix, std::bit_cast<uint32_t>(0.3f));
  const uint32_t rotated = ctx.read32(kPlacementMatrix + 20);
  call(SetObjectPosition, kBridgeObject, 300, -200, 5);
  EXPECT_EQ(ctx.read_f32(kPlacementMatrix + 12), 3.0f);
  EXPECT_EQ(ctx.read_f32(kPlacementMatrix + 28), -2.0f);
  EXPECT_EQ(ctx.read_f32(kPlacementMatrix + 44), static_cast<float>(5 * static_cast<double>(0.01f)));
  EXPECT_EQ(ctx.read32(kPlacementMatrix + 20), rotated);
}

TEST_F(BridgesTest, SetTransformTransposesTheEngineMatrixAndKeepsThePosition) {
  place(1.25f, -0.0f, 7.5f);
  uint32_t build = 0;
  auto& built = fake_code(&build).does([](GuestContext& c) {
    const uint32_t e = c.read32(c.esp + 16);
    for (uint32_t i = 0; i < 9; ++i) c.write32(e + 4 * i, 0x1000 * (i + 1));
  });
  plant32(kBuildInverseRotationSlot, build);
  call(SetObjectTransform, kBridgeObject, 0, 0, 0);
  ASSERT_EQ(built.count(), 1u);
  EXPECT_EQ(built.last().arg(3), 2048u);
  EXPECT_EQ(ctx.read_f32(kPlacementMatrix + 4), 1.0f);  // (0, 1) = E[3] / 0x4000
  EXPECT_EQ(ctx.read_f32(kPlacementMatrix + 16), 0.5f);  // (1, 0) = E[1]
  EXPECT_EQ(ctx.read32(kPlacementMatrix + 28), 0x80000000u);  // -0.0 kept bit for bit
  EXPECT_EQ(ctx.read_f32(kPlacementMatrix + 44), 7.5f);
  for (uint32_t column = 0; column < 3; ++column)  // the bottom row stays 0, 0, 0, 1
    EXPECT_EQ(ctx.read32(kPlacementMatrix + 48 + 4 * column), 0u) << column;
  EXPECT_EQ(ctx.read_f32(kPlacementMatrix + 60), 1.0f);
}

TEST_F(BridgesTest, AimTurnsColumnOneTowardTheTarget) {
  plant_f64(kAimSideOffset, 1.0);
  plant_f64(kAimSideLimit, 0.5);
  MatrixSetIdentity(ctx, kData);
  plant_f32(kData + 12, 1.5f);
  call(MatrixAimAtPoint, std::bit_cast<uint32_t>(4.5f), std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(0.0f),
       kData);
  // Column 1 is the direction, column 0 the side (D × up), column 2 their cross.
  EXPECT_EQ(ctx.read_f32(kData + 4), 1.0f);
  EXPECT_EQ(ctx.read_f32(kData + 16 + 0), -1.0f);
  EXPECT_EQ(ctx.read_f32(kData + 32 + 8), 1.0f);
  EXPECT_EQ(ctx.read_f32(kData + 12), 1.5f);  // the translation kept
}

// A target off the horizontal: the side column comes out normalized and the
// third column is their cross. Where the side is long enough past its offset
// the matrix is only turned about X, up or down by the direction's height
// against the limit (both boundaries taken as "up" or as the turn).
TEST_F(BridgesTest, AimCrossesOrTurnsByTheLimits) {
  MatrixSetIdentity(ctx, kData);
  plant_f32(kData + 12, 1.5f);
  plant_f64(kAimSideOffset, 1.0);
  plant_f64(kAimSideLimit, 0.5);
  call(MatrixAimAtPoint, std::bit_cast<uint32_t>(4.5f), std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(4.0f),
       kData);
  const float crossed[3][3] = {{0, 0.6f, -0.8f}, {-1, 0, 0}, {0, 0.8f, 0.6f}};  // rows of side, direction, cross
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t column = 0; column < 3; ++column)
      EXPECT_NEAR(ctx.read_f32(kData + 16 * row + 4 * column), crossed[row][column], 1e-6) << row << column;
  EXPECT_EQ(ctx.read_f32(kData + 12), 1.5f);

  const struct {
    float offset, z, up_limit, turn;
  } cases[] = {
      {0.5f, 0.0f, 0.0f, 90.0f},     // the side's length just at the limit; the height just at the up limit
      {0.0f, -4.0f, 0.0f, -90.0f},   // below the up limit
      {0.0f, 4.0f, 0.8f, 90.0f},     // the height (0.8) just at the up limit
      {0.0f, 4.0f, 0.81f, -90.0f},   // just under it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z + c.up_limit);
    plant_f64(kAimSideOffset, c.offset);
    plant_f32(kAimUpLimit, c.up_limit);
    MatrixSetIdentity(ctx, kData);
    plant_f32(kData + 12, 1.5f);
    plant_f32(kData + 28, -1.0f);
    call(MatrixAimAtPoint, std::bit_cast<uint32_t>(4.5f), std::bit_cast<uint32_t>(-1.0f),
         std::bit_cast<uint32_t>(c.z), kData);
    const uint32_t expected = kData + 0x100;
    MatrixSetIdentity(ctx, expected);
    call(MatrixRotateX, expected, std::bit_cast<uint32_t>(c.turn));
    plant_f32(expected + 12, 1.5f);
    plant_f32(expected + 28, -1.0f);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(kData + 4 * i), ctx.read32(expected + 4 * i)) << i;
  }
}

// Placed at a point and aimed along +y, the object keeps an upright
// rotation, turned about Z by the product of the three turn constants.
TEST_F(BridgesTest, BuildRotationPlacesAimsAndTurnsAboutZ) {
  plant_f64(kAimSideOffset, 1.0);
  plant_f64(kAimSideLimit, 0.5);
  const struct {
    double factor, z, divisor;
  } cases[] = {{1.0, 1.0, M_PI / 2}, {0.5, 4.0, 0.25}, {2.0, 0.0, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor * c.z * c.divisor);
    plant_f64(0x4b1320, c.factor);
    plant_f64(0x4b1350, c.z);
    plant_f64(0x4b1358, c.divisor);
    const size_t sets = sets_->count();
    call(BuildObjectRotation, kBridgeObject, 100, 0, -50, 100, 450, -50);
    ASSERT_EQ(sets_->count(), sets + 1);
    // What it should be: the identity at (1, 0, -0.5), turned about Z.
    MatrixSetIdentity(ctx, kData);
    plant_f32(kData + 12, 1.0f);
    plant_f32(kData + 44, static_cast<float>(-50 * static_cast<double>(0.01f)));
    call(MatrixRotateZ, kData, std::bit_cast<uint32_t>(static_cast<float>(c.factor * c.z * c.divisor)));
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ctx.read32(kPlacementMatrix + 4 * i), ctx.read32(kData + 4 * i)) << i;
  }
}

TEST_F(BridgesTest, DrawHandleWithoutInterfaceCallsNoRelease) {
  // The root node's virtual base 1 answers no interface.
  const uint32_t root = 0x08203000u;
  uint32_t query = 0;
  fake_code(&query).pops(4).returns(0);
  plant_dwords(kTables + 0xa00, {0, 4});
  plant_dwords(kTables + 0xa40, {0, query});
  plant_dwords(root, {0, kTables + 0xa00, kTables + 0xa40});
  uint32_t cast = 0;
  fake_code(&cast).returns(0);
  plant32(kDynamicCastSlot, cast);
  node_ = root;
  EXPECT_EQ(call(GetObjectDrawHandle, kBridgeObject), 0u);
  EXPECT_EQ(nodes_->last().arg(1), kNoParentMarkerString);
  node_ = 0;
  EXPECT_EQ(call(GetObjectDrawHandle, kBridgeObject), 0u);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

// The root's virtual base 1 answers the object whose drawing interface gives
// the handle; the interface is let go once, after the handle is read.
TEST_F(BridgesTest, DrawHandleComesFromTheDrawingInterface) {
  const uint32_t root = 0x08203000u, found = 0x08206000u, drawing = 0x08207000u;
  uint32_t query = 0, cast = 0, handle = 0, release = 0;
  auto& queries = fake_code(&query).pops(4).returns(found);
  auto& casts = fake_code(&cast).returns(drawing);
  std::vector<std::string> order;
  fake_code(&handle).returns(0x1234u).does([&](GuestContext&) { order.push_back("handle"); });
  auto& releases = fake_code(&release).does([&](GuestContext&) { order.push_back("release"); });
  plant_dwords(kTables + 0xa00, {0, 4});
  plant_dwords(kTables + 0xa40, {0, query});
  plant_dwords(kTables + 0xb40, {0, 0, release, handle});
  plant_dwords(root, {0, kTables + 0xa00, kTables + 0xa40});
  plant32(drawing, kTables + 0xb40);
  plant32(kDynamicCastSlot, cast);
  node_ = root;
  EXPECT_EQ(call(GetObjectDrawHandle, kBridgeObject), 0x1234u);
  EXPECT_EQ(queries.single().ecx, root + 8);
  EXPECT_EQ(queries.single().arg(1), kInterfaceNameC);
  EXPECT_EQ(casts.single().arg(1), found);
  EXPECT_EQ(casts.single().arg(4), kDrawingInterfaceType);
  EXPECT_EQ(releases.single().ecx, drawing);
  EXPECT_EQ(order, (std::vector<std::string>{"handle", "release"}));
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);
}

TEST_F(BridgesTest, ComposeAimsThePartThroughItsComponent) {
  // The node's part: +4 its virtual-base table (base 2 at +0x20 answers its
  // name), slot 2 its upper object (a node whose matrix is the identity with
  // x = 1), slot 12 its own matrix.
  const uint32_t part = 0x08204000u, component = 0x08205000u;
  uint32_t part_of = 0, upper = 0, part_matrix = 0, part_name = 0;
  fake_code(&part_of).returns(part);
  fake_code(&upper).returns(kNode);
  fake_code(&part_matrix).pops(4).does([](GuestContext& c) { MatrixSetIdentity(c, c.read32(c.esp + 4)); });
  fake_code(&part_name).returns(make_string("turret"));
  plant_dwords(kTables + 0xa80, {0, 0, upper, 0, 0, 0, 0, 0, 0, 0, 0, 0, part_matrix});
  plant_dwords(kTables + 0xac0, {0, 0, 0x1c});
  plant_dwords(kTables + 0xb00, {0, 0, part_name});
  plant_dwords(part, {kTables + 0xa80, kTables + 0xac0});
  plant32(part + 0x20, kTables + 0xb00);
  plant32(kTables + 0x9c0 + 8, part_of);  // the node's slot 2
  plant_cstr(kPartSecondName, "gun");
  std::vector<std::string> names;
  uint32_t answer = component;
  stand_in(CastObjectPartB, [&](GuestContext&, uint32_t object, uint32_t first, uint32_t second, uint32_t kind) {
    names = {text_of(first), text_of(second)};
    EXPECT_EQ(object, kBridgeObject);
    EXPECT_EQ(kind, 101u);
    return answer;
  });
  stand_in(GetObjectPartB, [&](GuestContext&, uint32_t self) { return self + 68; });
  plant_f64(kAimSideOffset, 1.0);
  plant_f64(kAimSideLimit, 0.5);
  plant_f64(kTurnFactor, 0.0);
  guest_fill(ctx, component + 68, 0xEE, 64);
  const size_t strings = live_strings();

  answer = 0;
  EXPECT_EQ(call(ComposeObjectMatrix, kBridgeObject, 0u, 100, 0, 0), 0u);
  EXPECT_EQ(names, (std::vector<std::string>{"turret", "gun"}));
  EXPECT_EQ(live_strings(), strings);
  EXPECT_EQ(ctx.read32(component + 68), 0xEEEEEEEEu);

  answer = component;
  EXPECT_EQ(call(ComposeObjectMatrix, kBridgeObject, 0u, 100, 500, 0), component);
  EXPECT_EQ(live_strings(), strings);
  // Aimed from the pivot (1, 0, 0) at (1, 5, 0): column 1 points along +y.
  EXPECT_NEAR(ctx.read_f32(component + 68 + 4), 0, 1e-6);
  EXPECT_NEAR(ctx.read_f32(component + 68 + 20), 1, 1e-6);
  EXPECT_EQ(ctx.read_f32(component + 68 + 60), 1.0f);
  EXPECT_EQ(ctx.read32(ctx.fs_base), 0xFFFFFFFFu);

  node_ = 0;
  EXPECT_EQ(call(ComposeObjectMatrix, kBridgeObject, 0u, 0, 0, 0), 0u);

  // A node without a part composes nothing.
  node_ = kNode;
  uint32_t no_part = 0;
  fake_code(&no_part).returns(0);
  plant32(kTables + 0x9c0 + 8, no_part);
  guest_fill(ctx, component + 68, 0xEE, 64);
  EXPECT_EQ(call(ComposeObjectMatrix, kBridgeObject, 0u, 100, 500, 0), 0u);
  EXPECT_EQ(ctx.read32(component + 68), 0xEEEEEEEEu);
}

}  // namespace
}  // namespace game::exe::test
