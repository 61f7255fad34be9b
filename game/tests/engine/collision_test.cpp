// Sphere and segment queries against a planted model: one split node over
// two leaves of one face each, a collision list whose one command fills the
// vertex work area, and the contacts and planes the queries leave.
#include "engine/geometry/collision.h"

#include <array>
#include <functional>

#include "engine/interface/body_entries.h"
#include "engine/interface/interface.h"
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

constexpr uint32_t kModel = 0x08200000u, kCollisionInstance = 0x08210000u, kHandler = 0x0E000200u;
constexpr uint32_t kPlanes = 0x08220000u, kPoint = 0x08221000u, kVector = 0x08221010u, kIndex = 0x08221020u;
constexpr uint32_t kArray = 0x08230000u;
constexpr int32_t kHandle = 7;
constexpr int32_t kX = 1000, kY = 2000, kZ = 3000;  // the instance's position

using V3 = std::array<int32_t, 3>;

class ModelQueries : public EngineTest {
 protected:
  ModelQueries() {
    plant32(Startup::kObjectHandleTable + 4 * kHandle, kModel);
    plant_instance(kCollisionInstance, kHandle, {kX, kY, kZ});
    // box -100 .. 100 on every axis, the cube test
    for (uint32_t i = 0; i < 3; ++i) {
      plant32(kModel + 4 + 8 * i, static_cast<uint32_t>(-100));
      plant32(kModel + 8 + 8 * i, 100);
    }
    plant16(kModel + kModelFlags, 0);
    // collision list at +0x40: one command (table entry 3), then the end and the tree at +0x80
    plant32(kModel + kModelCollisionList, 0x40 - kModelCollisionList);
    plant_bytes(kModel + 0x40, {12, 0});
    plant32(kModel + 0x42, 0x10);  // its data at +0x52
    plant16(kModel + 0x46, 0xFFFF);
    plant32(kModel + 0x48, 0x80 - 0x48);
    plant32(kModel + kModelWalkList, 0x60 - kModelWalkList);
    plant_bytes(kModel + 0x60, {12, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    plant32(Objects::kModelCommandTable + 12, kHandler);
    install_function(kHandler, [this](recomp::GuestContext& c) {
      commands.push_back({c.esi, c.ebx, c.edi});
      fill_work_areas();
      c.esp += 4;
    });
    // the tree: a split node, leaf 1 (face A) as its first child, leaf 2 (face B) as its second
    const uint32_t tree = kModel + 0x80;
    plant16(tree, 0xFFFF);
    const uint32_t leaf1 = tree + 10;
    const uint32_t face_a = leaf1 + 2, leaf2 = face_a + 32, face_b = leaf2 + 2;
    plant16(tree + 8, static_cast<uint16_t>(leaf2 - (tree + 2)));
    plant16(leaf1, 1);
    // face A: the square z = 3000, normal +z (number 1), clockwise seen from +z
    plant_face(face_a, 1, 0, {0, 1, 2, 3});
    plant16(leaf2, 1);
    // face B: the square z = 3010 with the reversed normal (number -1), counter-clockwise
    plant_face(face_b, -1, 10, {4, 7, 6, 5});
  }

  void plant_instance(uint32_t at, int32_t handle, V3 position, int32_t radius = 0) {
    plant32(at + kInstanceHandle, static_cast<uint32_t>(handle));
    plant32(at + kInstanceRadius, static_cast<uint32_t>(radius));
    for (uint32_t i = 0; i < 3; ++i) plant32(at + kInstancePosition + 4 * i, static_cast<uint32_t>(position[i]));
  }
  void plant_face(uint32_t at, int16_t normal, int32_t d, std::initializer_list<uint16_t> vertices) {
    plant16(at + kFaceNormal, static_cast<uint16_t>(normal));
    plant32(at + kFacePlane, static_cast<uint32_t>(d));
    plant16(at + kFaceLength, 32);
    plant16(at + kFaceCorners, static_cast<uint16_t>(vertices.size()));
    uint32_t k = 0;
    for (uint16_t v : vertices) plant16(at + kFaceVertices + 2 * k++, v);
  }
  // What the model's command leaves: its world vertices and its normal.
  void fill_work_areas() {
    const int32_t corners[4][2] = {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}};
    for (uint32_t v = 0; v < 8; ++v) {
      const V3 p{kX + corners[v % 4][0], kY + corners[v % 4][1], kZ + (v < 4 ? 0 : 10)};
      for (uint32_t i = 0; i < 3; ++i) ctx.write32(Model::kVertexBuffer + 12 * v + 4 * i, static_cast<uint32_t>(p[i]));
    }
    for (uint32_t i = 0; i < 3; ++i) ctx.write16(Model::kNormalBuffer + 2 * i, i == 2 ? 0x4000 : 0);
  }
  int32_t field(uint32_t offset) { return ctx.read_i32(query_field(offset)); }
  V3 vec(uint32_t at) { return {ctx.read_i32(at), ctx.read_i32(at + 4), ctx.read_i32(at + 8)}; }
  void plant_vec(uint32_t at, V3 v) {
    for (uint32_t i = 0; i < 3; ++i) plant32(at + 4 * i, static_cast<uint32_t>(v[i]));
  }
  uint32_t sphere(V3 centre, int32_t radius, int32_t lowest) {
    call(SetModelParams, centre[0], centre[1], centre[2], radius, lowest);
    return call(DrawModel, kCollisionInstance, 1);
  }
  uint32_t segment(V3 start, V3 vector, int32_t diameter = 0, int32_t mode = kSegmentMode) {
    plant_vec(kPoint, start);
    plant_vec(kVector, vector);
    call(SetModelSphere, kPoint, kVector, diameter);
    return call(DrawModel, kCollisionInstance, mode);
  }
  // The planes GetContactPlanes writes: normal and w each.
  std::vector<std::array<int32_t, 4>> planes() {
    const uint32_t n = call(ScaleModelList, kPlanes);
    std::vector<std::array<int32_t, 4>> out;
    for (uint32_t k = 0; k < n; ++k) {
      const V3 v = vec(kPlanes + 16 * k);
      out.push_back({v[0], v[1], v[2], ctx.read_i32(kPlanes + 16 * k + 12)});
    }
    return out;
  }
  std::vector<std::array<uint32_t, 3>> commands;  // ESI, EBX, EDI of each command run
};

using Planes = std::vector<std::array<int32_t, 4>>;

ENGINE_TEST_F(ModelQueries, SphereTouchingBothFacesRecordsBothInTreeOrder) {
  EXPECT_EQ(sphere({kX, kY, kZ + 5}, 10, -10), 2u);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0][0], kModel + 0x52u);  // the command's data
  EXPECT_EQ(commands[0][1], 12u);             // and its code
  EXPECT_EQ(field(kQueryContactCount), 2);
  EXPECT_EQ(field(kQueryHitFlag), 2);
  EXPECT_EQ(ctx.read32(Objects::kCurrentObject), kModel);
  EXPECT_EQ(ctx.read32(Objects::kCurrentInstance), kCollisionInstance);
  EXPECT_EQ(vec(Objects::kCurrentPosition), (V3{kX, kY, kZ}));
  // face A first, face B with its normal reversed; each plane holds its face
  EXPECT_EQ(planes(), (Planes{{0, 0, 0x4000, -3000}, {0, 0, -0x4000, 3010}}));
  const V3 record_b = vec(query_field(kQueryContacts) + kContactSize + 12);
  EXPECT_EQ(record_b, (V3{0, 0, -0x4000}));
  EXPECT_EQ(ctx.read_i32(query_field(kQueryContacts) + kContactSize + 24), 10);
}

// The register entries of a sphere query: the set-up stores what the
// export stores, and the instance entry clears the hit flag, tests and
// answers it, as DrawModel does.
ENGINE_TEST_F(ModelQueries, RegisterEntriesQueryAsTheExportsDo) {
  plant32(query_field(kQueryContactCount), 7);
  call_body(ctx, Collision::kSetModelParamsCore,
            {.eax = kX, .ebx = kY, .ecx = kZ + 5, .edx = 10, .edi = static_cast<uint32_t>(-10)});
  EXPECT_EQ(vec(query_field(kQueryCentre)), (V3{kX, kY, kZ + 5}));
  EXPECT_EQ(field(kQueryRadius), 10);
  EXPECT_EQ(field(kQueryLowest), -10);
  EXPECT_EQ(field(kQueryContactCount), 0);
  ctx.ebp = 0x5150;
  EXPECT_EQ(call_body(ctx, Collision::kTestModelInstanceEntry, {.ebx = 1, .esi = kCollisionInstance}), 2u);
  EXPECT_EQ(ctx.ebp, 0x5150u);
  EXPECT_EQ(field(kQueryContactCount), 2);
  // an instance the sphere misses: the flag of the hit before is cleared
  plant_instance(kCollisionInstance + 0x100, kHandle, {kX + 5000, kY, kZ});
  EXPECT_EQ(call_body(ctx, Collision::kTestModelInstanceEntry, {.ebx = 1, .esi = kCollisionInstance + 0x100}), 0u);
  EXPECT_EQ(field(kQueryHitFlag), 0);
  EXPECT_EQ(field(kQueryContactCount), 2);  // the contacts stay until the next set-up
}

ENGINE_TEST_F(ModelQueries, PlaneDistanceWindowIsInclusive) {
  // from the centre z = 3004, face A lies at distance 4 and face B (reversed normal) at 6
  const struct {
    int32_t radius, lowest;
    int32_t contacts;
  } cases[] = {{6, -10, 2}, {4, -10, 1}, {3, -10, 0}, {6, 4, 2}, {6, 5, 1}, {6, 6, 1}, {6, 7, 0}};
  for (auto c : cases) {
    const uint32_t hit = sphere({kX, kY, kZ + 4}, c.radius, c.lowest);
    EXPECT_EQ(field(kQueryContactCount), c.contacts) << c.radius << " " << c.lowest;
    EXPECT_EQ(hit, c.contacts ? 2u : 0u);
  }
  // outside the face's box widened by r, and outside the polygon, nothing
  EXPECT_EQ(sphere({kX + 60, kY, kZ + 5}, 5, -5), 0u);
  EXPECT_EQ(sphere({kX + 55, kY, kZ + 5}, 6, -6), 0u);  // within the widened box, off the polygon
}

ENGINE_TEST_F(ModelQueries, EleventhHitIsReportedButNotRecorded) {
  call(SetModelParams, kX, kY, kZ + 5, 10, -10);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 2u);
  EXPECT_EQ(field(kQueryContactCount), 10);
  const std::vector<uint8_t> kept = [&] {
    std::vector<uint8_t> b(kContactSize * kMaxContacts + 16);
    recomp::copy_from_guest(ctx, b.data(), query_field(kQueryContacts), static_cast<uint32_t>(b.size()));
    return b;
  }();
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 2u);
  EXPECT_EQ(field(kQueryContactCount), 10);
  EXPECT_EQ(field(kQueryHitFlag), 2);
  std::vector<uint8_t> now(kept.size());
  recomp::copy_from_guest(ctx, now.data(), query_field(kQueryContacts), static_cast<uint32_t>(now.size()));
  EXPECT_EQ(now, kept);
  EXPECT_EQ(planes().size(), 10u);
  // a count the data holds out of range records nothing and reads back as ten
  ctx.write32(query_field(kQueryContactCount), 0xFFFFFFF0u);
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 2u);
  EXPECT_EQ(call(ScaleModelList, kPlanes), 10u);
}

ENGINE_TEST_F(ModelQueries, SegmentCrossingsAtBothEndsCountAndBeyondDoNot) {
  // start on face A (t = -1) and on to z = 3020: face B crossed at t = 0
  EXPECT_EQ(segment({kX, kY, kZ}, {0, 0, 20}), 2u);
  EXPECT_EQ(field(kQueryRadius), 10);  // derived from half the vector
  EXPECT_EQ(vec(query_field(kQueryCentre)), (V3{kX, kY, kZ + 10}));
  EXPECT_EQ(field(kQueryContactCount), 2);
  // from 2990 to face A's plane... and to face B at t = +1
  EXPECT_EQ(segment({kX, kY, kZ - 10}, {0, 0, 20}), 2u);
  EXPECT_EQ(vec(query_field(kQueryPoint)), (V3{kX, kY, kZ + 10}));  // the last crossing: face B at the end
  EXPECT_EQ(vec(query_field(kQueryCrossing)), (V3{0, 0, 10}));
  // ending one short of face B: only face A
  EXPECT_EQ(segment({kX, kY, kZ - 10}, {0, 0, 18}), 2u);
  EXPECT_EQ(field(kQueryContactCount), 1);
  EXPECT_EQ(planes(), (Planes{{0, 0, 0x4000, -3000}}));
  // parallel to both planes: nothing
  EXPECT_EQ(segment({kX - 40, kY, kZ}, {80, 0, 0}), 0u);
  // crossing the plane outside the square: nothing
  EXPECT_EQ(segment({kX + 60, kY, kZ - 10}, {0, 0, 40}, 2), 0u);
}

ENGINE_TEST_F(ModelQueries, SphereSetUpDerivesItsRadiusAndRoundsTheHalfVector) {
  const struct {
    int32_t diameter;
    V3 vector;
    int32_t radius;
    V3 half;
  } cases[] = {{0, {6, 8, 0}, 5, {3, 4, 0}},  {1, {6, 8, 0}, 5, {3, 4, 0}},    {3, {6, 8, 0}, 1, {3, 4, 0}},
               {-8, {0, 0, 0}, 0, {0, 0, 0}}, {40, {7, -7, 1}, 20, {3, -4, 0}}};
  for (auto c : cases) {
    plant_vec(kPoint, {10, 20, 30});
    plant_vec(kVector, c.vector);
    ctx.write32(query_field(kQueryContactCount), 4);
    ctx.write32(query_field(kQueryLowest), 0x5555);
    call(SetModelSphere, kPoint, kVector, c.diameter);
    EXPECT_EQ(field(kQueryRadius), c.radius) << c.diameter;
    EXPECT_EQ(vec(query_field(kQueryHalfVector)), c.half);
    EXPECT_EQ(vec(query_field(kQueryCentre)), (V3{10 + c.half[0], 20 + c.half[1], 30 + c.half[2]}));
    EXPECT_EQ(field(kQueryContactCount), 0);
    EXPECT_EQ(field(kQueryLowest), 0x5555);
  }
}

ENGINE_TEST_F(ModelQueries, BoundsTestsPassTouchingBoundsAndModeZeroRunsNoList) {
  // the cube: reach = r + instance radius 20
  plant_instance(kCollisionInstance, kHandle, {kX, kY, kZ}, 20);
  const struct {
    V3 centre;
    uint32_t hit;
  } cube[] = {{{kX + 30, kY, kZ}, 1}, {{kX + 31, kY, kZ}, 0}, {{kX, kY - 30, kZ}, 1}, {{kX, kY, kZ - 31}, 0}};
  for (auto c : cube) {
    call(SetModelParams, c.centre[0], c.centre[1], c.centre[2], 10, 0);
    EXPECT_EQ(call(DrawModel, kCollisionInstance, 0), c.hit) << c.centre[0] << " " << c.centre[1] << " " << c.centre[2];
  }
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(field(kQueryMode), 0);
  // the box (flag bit 2): -100 .. 100 around the instance
  plant16(kModel + kModelFlags, 4);
  const struct {
    V3 centre;
    uint32_t hit;
  } box[] = {{{kX + 110, kY, kZ}, 1}, {{kX + 111, kY, kZ}, 0}, {{kX, kY - 110, kZ}, 1}, {{kX, kY, kZ - 111}, 0}};
  for (auto c : box) {
    call(SetModelParams, c.centre[0], c.centre[1], c.centre[2], 10, 0);
    EXPECT_EQ(call(DrawModel, kCollisionInstance, 0), c.hit);
  }
  EXPECT_TRUE(commands.empty());
  // any non-zero mode other than 2 is the sphere test, through the list and the tree
  call(SetModelParams, kX, kY, kZ + 5, 10, -10);
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 7), 2u);
  EXPECT_EQ(commands.size(), 1u);
}

ENGINE_TEST_F(ModelQueries, HandlesOutsideTheTableOrEmptyAndMissingDataGiveNoHit) {
  call(SetModelParams, kX, kY, kZ + 5, 10, -10);
  for (int32_t handle : {2500, -1, 0x7FFFFFFF, 3}) {
    plant_instance(kCollisionInstance, handle, {kX, kY, kZ});
    EXPECT_EQ(call(DrawModel, kCollisionInstance, 0), 0u) << handle;
    EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 0u) << handle;
  }
  // the hide bit is no part of the handle
  plant_instance(kCollisionInstance, static_cast<int32_t>(0x80000000u | kHandle), {kX, kY, kZ});
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 2u);
  // a command code between the table's entries or past its end: the list is
  // not run further, no hit (the lowest words of memory lead to the model's
  // tree, so a list taken to end at address 1 would walk it)
  EXPECT_EQ(commands.size(), 1u);  // the hidden instance's walk
  plant32(3, kModel + 0x80 - 3);
  for (uint32_t code : {14u, 4 * kModelCommandCount}) {
    commands.clear();
    plant16(kModel + 0x40, static_cast<uint16_t>(code));
    EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 0u) << code;
    EXPECT_TRUE(commands.empty()) << code;
  }
  plant16(kModel + 0x40, 12);
  // no tree, no collision list
  plant32(kModel + 0x48, 0);
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 0u);
  plant32(kModel + kModelCollisionList, 0);
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 0u);
  EXPECT_EQ(commands.size(), 1u);  // the list without a tree ran its command
  // walking a handle outside the table runs nothing
  commands.clear();
  plant_instance(kCollisionInstance, 2500, {kX, kY, kZ});
  call(WalkModel, kCollisionInstance, 0x1234);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(ctx.read32(Objects::kCurrentInstance), kCollisionInstance);
}

ENGINE_TEST_F(ModelQueries, WalkRunsTheWalkListWithItsValue) {
  call(WalkModel, kCollisionInstance, 0x1234);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0][2], 0x1234u);
  EXPECT_EQ(commands[0][0], kModel + 0x62u);  // data offset 0 from +0x62
  EXPECT_EQ(vec(Objects::kCurrentPosition), (V3{kX, kY, kZ}));
}

ENGINE_TEST_F(ModelQueries, MalformedTreesAreBounded) {
  call(SetModelParams, kX, kY, kZ + 5, 10, -10);
  const uint32_t tree = kModel + 0x80, leaf1 = tree + 10, face_a = leaf1 + 2;
  // a face of 25 corners: skipped, the buffer past its 25 vertices untouched
  const uint32_t after = query_field(kQueryFaceBuffer) + 4 + 12 * 25;
  plant32(after, 0xC0FFEE);
  plant16(face_a + kFaceCorners, 25);
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 2u);
  EXPECT_EQ(field(kQueryContactCount), 1);  // face B only
  EXPECT_EQ(ctx.read32(after), 0xC0FFEEu);
  plant16(face_a + kFaceCorners, 0);
  call(SetModelParams, kX, kY, kZ + 5, 10, -10);
  call(DrawModel, kCollisionInstance, 1);
  EXPECT_EQ(field(kQueryContactCount), 1);
  plant16(face_a + kFaceCorners, 4);
  // a leaf of 0 faces tests none
  plant16(leaf1, 0);
  call(SetModelParams, kX, kY, kZ + 5, 10, -10);
  call(DrawModel, kCollisionInstance, 1);
  EXPECT_EQ(field(kQueryContactCount), 1);
  // a split whose second child is itself: face A once, the split not again
  plant16(tree + 8, static_cast<uint16_t>(-2));
  plant16(leaf1, 1);
  call(SetModelParams, kX, kY, kZ + 5, 10, -10);
  EXPECT_EQ(call(DrawModel, kCollisionInstance, 1), 2u);
  EXPECT_EQ(field(kQueryContactCount), 1);
}

// A damaged tree whose children overlap or lead back walks each of its
// nodes and faces once: what it walked before is not walked again, so a
// query costs what the tree's bytes allow, not the step budget. N1 at the
// tree's start is a split; N2, its first child, is a split whose first
// child is a leaf L of three faces (F1, F2, F3, each 20 bytes). After L lie
// two leaves of one face each, A and B: in a sound tree A is N2's second
// child and B N1's.
ENGINE_TEST_F(ModelQueries, ATreeThatLeadsBackWalksEachNodeAndFaceOnce) {
  constexpr uint32_t kTree = 0x08250000u, kN2 = kTree + 10, kLeaf = kN2 + 10, kF1 = kLeaf + 2;
  constexpr uint32_t kA = kF1 + 60, kB = kA + 34;
  struct Case {
    const char* what;
    uint32_t n1_second, n2_second;
    uint16_t f2_length;
    std::vector<uint32_t> tested;
  };
  const std::vector<Case> cases = {
      {"sound", kB, kA, 20, {kF1, kF1 + 20, kF1 + 40, kA + 2, kB + 2}},
      {"N2's second child is N1", kB, kTree, 20, {kF1, kF1 + 20, kF1 + 40, kB + 2}},
      {"N2's second child is itself", kB, kN2, 20, {kF1, kF1 + 20, kF1 + 40, kB + 2}},
      {"N2's second child is its first", kB, kLeaf, 20, {kF1, kF1 + 20, kF1 + 40, kB + 2}},
      {"N2's second child starts inside L's faces", kB, kF1 + 20, 20, {kF1, kF1 + 20, kF1 + 40, kB + 2}},
      {"N1's second child is N2", kN2, kA, 20, {kF1, kF1 + 20, kF1 + 40, kA + 2}},
      {"both second children are A", kA, kA, 20, {kF1, kF1 + 20, kF1 + 40, kA + 2}},
      {"F2's length is 0", kB, kA, 0, {kF1, kF1 + 20, kA + 2, kB + 2}},
  };
  std::vector<uint32_t> tested;
  install_function(Collision::kTestModelFace, [&](GuestContext& g) {
    tested.push_back(g.esi);
    g.eax = 0;
    g.esp += 4;
  });
  for_each_case(cases, [&](const Case& c) {
    plant16(kTree, 0xFFFF);
    plant16(kTree + 8, static_cast<uint16_t>(c.n1_second - (kTree + 2)));
    plant16(kN2, 0xFFFF);
    plant16(kN2 + 8, static_cast<uint16_t>(c.n2_second - (kN2 + 2)));
    plant16(kLeaf, 3);
    for (uint32_t f = 0; f < 3; ++f) {
      plant_face(kF1 + 20 * f, 1, 0, {0, 1, 2});
      plant16(kF1 + 20 * f + kFaceLength, 20);
    }
    plant16(kF1 + 20 + kFaceLength, c.f2_length);
    for (uint32_t leaf : {kA, kB}) {
      plant16(leaf, 1);
      plant_face(leaf + 2, 1, 0, {0, 1, 2});
    }
    tested.clear();
    call_body(ctx, Collision::kWalkModelTree, {.esi = kTree});
    EXPECT_EQ(tested, c.tested) << c.what;
  });
}

// A point moved onto a plane along its normal: three words out, the fourth
// left alone.
ENGINE_TEST_F(ModelQueries, APointIsProjectedOntoAPlane) {
  constexpr uint32_t kPlane = 0x08260000u, kIn = 0x08260100u, kOut = 0x08260200u;
  plant_vec(kPlane, {0, 0, 0x4000});
  plant32(kPlane + 12, static_cast<uint32_t>(-100));  // the plane z = 100
  plant_vec(kIn, {1, 2, 300});
  plant32(kOut + 12, 0x5A5A5A5Au);
  call_body(ctx, Collision::kProjectPointOntoPlaneCore, {.ebx = kPlane, .esi = kIn, .edi = kOut});
  EXPECT_EQ(vec(kOut), (V3{1, 2, 100}));
  EXPECT_EQ(ctx.read32(kOut + 12), 0x5A5A5A5Au);
}

ENGINE_TEST_F(ModelQueries, PointInPolygonRules) {
  // edge values of exactly 0 on a z-dominant face: fail for nz >= 0, pass for nz < 0
  plant_vec(Model::kVertexBuffer, {0, 0, 0});
  plant_vec(Model::kVertexBuffer + 12, {0, 10, 0});
  plant_vec(Model::kVertexBuffer + 24, {10, 10, 0});
  const uint32_t face = 0x08240000u;
  plant_face(face, 1, 0, {0, 1, 2});
  // the word after the face's corners names a vertex outside the box, and
  // the buffer holds a pattern where the closing copy goes
  plant16(face + kFaceVertices + 6, 3);
  plant_vec(Model::kVertexBuffer + 36, {-70, 80, 90});
  plant_vec(query_field(kQueryFaceBuffer) + 4 + 36, {0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A});
  call_body(ctx, Collision::kGatherFaceVertices, {.esi = face, .edi = query_field(kQueryFaceBuffer)});
  EXPECT_EQ(field(kQueryFaceBuffer), 3);
  EXPECT_EQ(vec(query_field(kQueryFaceBuffer) + 4 + 36), (V3{0, 0, 0}));  // the closing copy
  EXPECT_EQ(vec(query_field(kQueryBoxMin)), (V3{0, 0, 0}));
  EXPECT_EQ(vec(query_field(kQueryBoxMax)), (V3{10, 10, 0}));
  const struct {
    V3 normal, point;
    uint32_t inside;
  } cases[] = {
      {{0, 0, 0x4000}, {2, 5, 0}, 0xFFFFFFFFu},   // clockwise seen from +z
      {{0, 0, 0x4000}, {0, 5, 0}, 0},             // on the first edge's line
      {{0, 0, -0x4000}, {2, 5, 0}, 0},            // the other side
      {{0, 0, -0x4000}, {0, 5, 0}, 0},            // on the edge, but the other edges fail
      {{100, 100, 100}, {2, 5, 0}, 0xFFFFFFFFu},  // equal magnitudes: the z rule
      {{0, 0, 0x4000}, {20, 5, 0}, 0},
  };
  for (auto c : cases) {
    plant_vec(query_field(kQueryNormal), c.normal);
    plant_vec(query_field(kQueryPoint), c.point);
    EXPECT_EQ(call_body(ctx, Collision::kPointInsideFacePolygon), c.inside) << c.point[0] << " " << c.normal[2];
  }
  // counter-clockwise with a negative normal: a point on an edge passes there
  plant_face(face, 1, 0, {0, 2, 1});
  call_body(ctx, Collision::kGatherFaceVertices, {.esi = face, .edi = query_field(kQueryFaceBuffer)});
  plant_vec(query_field(kQueryNormal), {0, 0, -0x4000});
  plant_vec(query_field(kQueryPoint), {0, 5, 0});
  EXPECT_EQ(call_body(ctx, Collision::kPointInsideFacePolygon), 0xFFFFFFFFu);
  // equal x and y magnitudes above z: the y rule (c >= 0 for ny >= 0), here in the x-z plane
  plant_vec(Model::kVertexBuffer + 12, {0, 0, 10});
  plant_vec(Model::kVertexBuffer + 24, {10, 0, 10});
  plant_face(face, 1, 0, {0, 1, 2});
  call_body(ctx, Collision::kGatherFaceVertices, {.esi = face, .edi = query_field(kQueryFaceBuffer)});
  plant_vec(query_field(kQueryNormal), {0x2000, 0x2000, 0x100});
  plant_vec(query_field(kQueryPoint), {2, 0, 5});
  EXPECT_EQ(call_body(ctx, Collision::kPointInsideFacePolygon), 0u);  // its edge values are negative
  plant_vec(query_field(kQueryNormal), {0x2000, -0x2000, 0x100});
  EXPECT_EQ(call_body(ctx, Collision::kPointInsideFacePolygon), 0xFFFFFFFFu);
  plant_vec(query_field(kQueryNormal), {0x100, -0x4000, 0x200});  // z above x but below y: still the y rule
  EXPECT_EQ(call_body(ctx, Collision::kPointInsideFacePolygon), 0xFFFFFFFFu);
  plant_vec(query_field(kQueryNormal), {0x2001, 0x2000, 0x100});  // x dominant: the x rule, c of y and z
  plant_vec(query_field(kQueryPoint), {2, 0, 5});
  EXPECT_EQ(call_body(ctx, Collision::kPointInsideFacePolygon), 0u);  // edge 0-1 lies in the line y = 0: c = 0
}

ENGINE_TEST_F(ModelQueries, InstanceArraysReportTheLastHit) {
  // five instances along y, 400 apart; stride 32
  constexpr int32_t kStride = 32;
  for (int32_t k = 0; k < 5; ++k) plant_instance(kArray + kStride * k, kHandle, {kX, kY + 400 * k, kZ}, 20);
  call(SetModelParams, kX, kY + 800, kZ, 10, 0);
  plant32(kIndex, 0xDEAD);
  // within 500 of the query's y: records 1, 2 and 3; the bounds test takes only record 2
  EXPECT_EQ(call(DrawModelA, kArray, 5, kStride, 0, 500, kIndex), 1u);
  EXPECT_EQ(ctx.read32(kIndex), 2u);
  EXPECT_EQ(field(kQueryAStartIndex), 1);  // the search stops one below the first record at or above
  // no record within range: no test, index untouched
  plant32(kIndex, 0xDEAD);
  call(SetModelParams, kX, kY + 10000, kZ, 10, 0);
  EXPECT_EQ(call(DrawModelA, kArray, 5, kStride, 0, 500, kIndex), 0u);
  EXPECT_EQ(call(DrawModelB, kArray, 5, kStride, 0, kIndex), 0u);
  EXPECT_EQ(ctx.read32(kIndex), 0xDEADu);
  EXPECT_EQ(call(DrawModelA, kArray, 0, kStride, 0, 500, kIndex), 0u);
  EXPECT_EQ(call(DrawModelB, kArray, -3, kStride, 0, kIndex), 0u);
  // B over every record: records 3 and 4 hit, the last one reported
  call(SetModelParams, kX, kY + 1400, kZ, 200, 0);
  EXPECT_EQ(call(DrawModelB, kArray, 5, kStride, 0, kIndex), 1u);
  EXPECT_EQ(ctx.read32(kIndex), 4u);
  EXPECT_EQ(call(DrawModelB, kArray, 5, 0, 0, kIndex), 0u);  // a stride of 0 tests nothing
  // records laid out downwards lie below their end: none is tested
  plant32(kIndex, 0xDEAD);
  EXPECT_EQ(call(DrawModelB, kArray + 4 * kStride, 5, -kStride, 0, kIndex), 0u);
  EXPECT_EQ(ctx.read32(kIndex), 0xDEADu);
  // a count of 0, as one below it, sets up no walk
  plant32(query_field(kQueryBEnd), 0x5A5A5A5Au);
  EXPECT_EQ(call(DrawModelB, kArray, 0, kStride, 0, kIndex), 0u);
  EXPECT_EQ(ctx.read32(query_field(kQueryBEnd)), 0x5A5A5A5Au);
  // count 1: record 0 only
  call(SetModelParams, kX, kY, kZ, 10, 0);
  EXPECT_EQ(call(DrawModelA, kArray, 1, kStride, 0, 100000, kIndex), 1u);
  EXPECT_EQ(ctx.read32(kIndex), 0u);
}

ENGINE_TEST_F(ModelQueries, ProjectingOntoAContactPlane) {
  plant_dwords(kPlanes, {0, 0, 0x4000, static_cast<uint32_t>(-3000)});
  const struct {
    V3 in, out;
  } cases[] = {{{5, 6, 3000}, {5, 6, 3000}}, {{5, 6, 3100}, {5, 6, 3000}}, {{-7, 9, -200}, {-7, 9, 3000}}};
  for (auto c : cases) {
    plant_vec(kPoint, c.in);
    call(DotProduct64, kPoint, kPlanes, kPoint);  // in place
    EXPECT_EQ(vec(kPoint), c.out);
  }
  // an oblique unit normal (0.6, 0.8, 0): distance 10 from the plane through the origin
  plant_dwords(kPlanes, {0x2666, 0x3333, 0, 0});
  plant_vec(kPoint, {6, 8, 1});
  call(DotProduct64, kPoint, kPlanes, kVector);
  const V3 foot = vec(kVector);
  EXPECT_NEAR(foot[0], 0, 1);
  EXPECT_NEAR(foot[1], 0, 1);
  EXPECT_EQ(foot[2], 1);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
