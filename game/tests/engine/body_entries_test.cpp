// The exports that hand their arguments to a body in registers.
#include <functional>

#include "engine/interface/body_entries.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

// Checks how the exports pass stack arguments on to register-based bodies. A fake stands in for
// each body at its address, the export is run through call(), and the test then reads back the
// registers the fake recorded or the guest words that changed. The fake has to be in place before
// the export runs.
class BodyEntryCalls : public EngineTest {
 protected:
  // A body that records what it got, answers 77 and changes every register.
  Fake& body(uint32_t at) {
    // EAX is left out of the overwritten registers because it carries the 77 back. The 0xBAD
    // values give call()'s check of the kept registers something to catch: an export that doesn't
    // restore EBX, ESI, EDI or EBP returns with 0xBAD in it.
    return fake(at).returns(77).does([](recomp::GuestContext& c) { c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0xBAD; });
  }
};

// Arguments within a row differ, so a swapped pair shows up. DrawModelA gets 1 to 6 and its row
// reads {2, 4, 5, 3, 1, 6}: the second argument in EAX, the fourth in EBX, the fifth in ECX, the
// third in EDX, the first in ESI and the sixth in EDI.
ENGINE_TEST_F(BodyEntryCalls, ArgumentsTravelInTheBodysRegisters) {
  using Regs = std::vector<uint32_t>;  // EAX, EBX, ECX, EDX, ESI, EDI as the body saw them (0: not checked)
  struct Case {
    const char* name;
    uint32_t body;
    std::function<uint32_t()> run;
    Regs regs;
  } cases[] = {
      {"RotateVector", BodyEntries::kRotateVectorCore, [&] { call(RotateVector, 1u, 2u, 3u); return 77u; }, {0, 2, 0, 0, 1, 3}},
      {"ProjectPoint", BodyEntries::kProjectPointCore, [&] { return call(ProjectPoint, 1u, 2u, 3u, 4u, 5u); }, {0, 2, 3, 4, 1, 5}},
      {"WalkModel", BodyEntries::kWalkModelCore, [&] { call(WalkModel, 1u, 2u); return 77u; }, {0, 0, 0, 0, 1, 2}},
      {"DrawModelA", Collision::kTestModelInstancesACore, [&] { return call(DrawModelA, 1u, 2, 3, 4, 5, 6u); }, {2, 4, 5, 3, 1, 6}},
      {"DrawModelB", Collision::kTestModelInstancesBCore, [&] { return call(DrawModelB, 1u, 2, 3, 4, 6u); }, {2, 4, 0, 3, 1, 6}},
      {"ScaleModelList", Collision::kGetContactPlanesCore, [&] { return call(ScaleModelList, 9u); }, {0, 0, 0, 0, 0, 9}},
      {"DotProduct64", Collision::kProjectPointOntoPlaneCore, [&] { call(DotProduct64, 1u, 2u, 3u); return 77u; }, {0, 2, 0, 0, 1, 3}},
      {"BuildLookMatrix", BodyEntries::kBuildLookMatrixCore, [&] { call(BuildLookMatrix, 1, 2, 3, 4u); return 77u; }, {1, 2, 3, 0, 0, 4}},
      {"BuildMatrixFromVectors", BodyEntries::kBuildMatrixFromVectorsCore, [&] { call(BuildMatrixFromVectors, 5u); return 77u; }, {0, 0, 0, 0, 5, 0}},
      {"SinScaled", BodyEntries::kSinScaledCore, [&] { return static_cast<uint32_t>(call(SinScaled, 8)); }, {8, 0, 0, 0, 0, 0}},
      {"CosScaled", BodyEntries::kCosScaledCore, [&] { return static_cast<uint32_t>(call(CosScaled, 8)); }, {8, 0, 0, 0, 0, 0}},
      {"IntSqrt", BodyEntries::kIntSqrtCore, [&] { return static_cast<uint32_t>(call(IntSqrt, 81)); }, {81, 0, 0, 0, 0, 0}},
      {"IntSqrt64", Geometry::kVectorLengthCore, [&] { return static_cast<uint32_t>(call(IntSqrt64, 1, 2, 3)); }, {1, 2, 3, 0, 0, 0}},
      {"SetModelSphere", BodyEntries::kSetModelSphereCore, [&] { call(SetModelSphere, 1u, 2u, 3); return 77u; }, {3, 0, 0, 0, 1, 2}},
      {"PointVisible", BodyEntries::kPointVisibleCore, [&] { return call(PointVisible, 1, 2, 3); }, {1, 2, 3, 0, 0, 0}},
      {"DrawPolygonA", BodyEntries::kDrawPolygonACore, [&] { call(DrawPolygonA, 4u); return 77u; }, {0, 0, 0, 0, 4, 0}},
      {"DrawPolygonB", BodyEntries::kDrawPolygonBCore, [&] { call(DrawPolygonB, 4u); return 77u; }, {0, 0, 0, 0, 4, 0}},
      {"DrawPolygonC", BodyEntries::kDrawPolygonCCore, [&] { call(DrawPolygonC, 4u); return 77u; }, {0, 0, 0, 0, 4, 0}},
  };
  for (const Case& c : cases) {
    Fake& f = body(c.body);
    // Rows whose lambda returns a literal 77u satisfy this by themselves; for the others it shows
    // that the body's EAX reaches the caller.
    EXPECT_EQ(c.run(), 77u) << c.name;  // call() also checks that EBX, ESI, EDI and EBP came back
    // Stops here if the body never ran, before last() is read.
    ASSERT_EQ(f.count(), 1u) << c.name;
    const auto& got = f.last();
    const Regs seen = {got.eax, got.ebx, got.ecx, got.edx, got.esi, got.edi};
    for (size_t i = 0; i < 6; ++i) {
      if (c.regs[i] != 0) {
        EXPECT_EQ(seen[i], c.regs[i]) << c.name << " register " << i;
      }
    }
  }
}

ENGINE_TEST_F(BodyEntryCalls, ModelParametersAndTheHitWord) {
  // Starts non-zero so that the 0 read after SetModelParams shows the export cleared it.
  plant32(BodyEntries::kModelQueryCount, 5);
  plant32(BodyEntries::kModelQuery + 20, 0x5A5A5A5Au);  // the word after the five
  call(SetModelParams, 1, 2, 3, 4, 5);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ctx.read32(BodyEntries::kModelQuery + 4 * i), i + 1) << i;
  EXPECT_EQ(ctx.read32(BodyEntries::kModelQuery + 20), 0x5A5A5A5Au);
  EXPECT_EQ(ctx.read32(BodyEntries::kModelQueryCount), 0u);
  // A stale hit from before the call. The fake body leaves the word alone and answers 77, so a
  // result of 0 shows both that the word was cleared and that the answer comes from it, not from
  // EAX.
  plant32(BodyEntries::kModelHit, 1);
  Fake& test = body(Collision::kTestModelInstanceCore);
  EXPECT_EQ(call(DrawModel, 0x100u, 2), 0u);  // cleared first
  // Now the body itself sets the hit, which survives only if the clearing happens before the body
  // is called.
  test.does([&](recomp::GuestContext& c) { c.write32(BodyEntries::kModelHit, 1); });
  EXPECT_EQ(call(DrawModel, 0x100u, 2), 1u);
  EXPECT_EQ(test.last().esi, 0x100u);
  EXPECT_EQ(test.last().ebx, 2u);
}

ENGINE_TEST_F(BodyEntryCalls, PolygonFlushesCallTheirLibrarysBodies) {
  // Kovra's queue flushes; KOSVELT's are the Glide back end's
  Fake& main = body(BodyEntries::kFlushPolygonsCore);
  Fake& list = body(BodyEntries::kFlushPolygonListCore);
  call(FlushPolygons);
  call(FlushPolygonList);
  // Counts are read after both flushes, so a body run by both exports would show 2 here.
  EXPECT_EQ(main.count(), 1u);
  EXPECT_EQ(list.count(), 1u);
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
