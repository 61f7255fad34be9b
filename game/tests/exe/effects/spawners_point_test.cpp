/*
 * Checks the spawners that put effects at a given point by calling each one and reading back the
 * pool records it took. A test first plans fractions for the random draws, calls a spawner, then
 * compares the record fields, the logged draws and the looked-up resource names. A draw is logged
 * as {base, span} and yields base plus the fraction of span; once the plan runs out, the base
 * itself comes back. Records, draws and names pile up across calls within a test, so expected slot
 * numbers depend on the order of the calls.
 */
#include "effects/effects_fixture.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using SpawnRecord = std::vector<int32_t>;

// In the records compared below, slot 0 is the kind, 2 to 4 the position, 8 the life, 9 to 11 the
// velocity, 12 the size and 13 the delay.
class PointSpawnerTest : public EffectsTest {
 protected:
  // Frees the first `n` records of a full pool.
  void leave_free(int32_t n) {
    fill_pool();
    // The lowest slots are the ones freed, so effect(0) is the first record the spawner under test
    // takes.
    for (int32_t i = 0; i < n; ++i) plant32(record(i) + kEffectInUse, 0);
  }
};

TEST_F(PointSpawnerTest, QuadCornersWithThreeFreeRecords) {
  leave_free(3);
  plan({0.5, 0.5, 0.75});
  EXPECT_EQ(call(SpawnParticleQuadKind10AtPoint, 10000, 20000, 300), 1);
  // The corner is 4800 off in x and y and 1600 up: 10000 - 4800 = 5200, 300 + 1600 = 1900. The
  // first draw gives 0.5 x 48 = 24, which on top of 320 makes vz 344.
  EXPECT_EQ(effect(0), (SpawnRecord{10, 2, 5200, 15200, 1900, 4, 0, 0, 12, 24, 0, 344, 10, 0}));
  EXPECT_EQ(effect(1)[3], 24800);
  EXPECT_EQ(effect(2)[2], 14800);
  // Four corners make three draws each; the fourth still draws although no record is left for it.
  EXPECT_EQ(draws.size(), 12u);
  EXPECT_EQ(draws[0], (std::pair<int32_t, int32_t>{0, 48}));  // vz first
}

TEST_F(PointSpawnerTest, Kind10And50StartsWithItsSmoke) {
  EXPECT_EQ(call(SpawnParticlesKind10And50AtPoint, 1, 2, 3), 1);
  EXPECT_EQ(live_records(), 5);
  EXPECT_EQ(effect(0), (SpawnRecord{50, 2, 1, 2, 3, 4, 0, 0, 3, 0, 0, 0, 10, 0}));
  EXPECT_EQ(effect(1), (SpawnRecord{10, 2, 1, 2, 3, 4, 0, 0, 11, -48, -48, -640, 11, 0}));
  EXPECT_EQ(effect(4)[13], 3);
}

TEST_F(PointSpawnerTest, CountedBursts) {
  // Zero and 256 spawn nothing and draw nothing.
  for (uint32_t count : {0u, 256u}) {
    // Counts are taken by their low byte, so 256 acts as 0.
    EXPECT_EQ(call(SpawnParticlesKind23AtPoint, 0, 0, 0, count, 5u), 1);
    EXPECT_EQ(call(SpawnModelsKind23AtPoint, 0, 0, 0, count, 5u), 1);
    EXPECT_EQ(call(SpawnParticlesKind40AtPoint, 0, 0, 0, count), 1);
  }
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(live_records(), 0);
  plan({0.5, 0.25, 0.75});
  call(SpawnModelsKind23AtPoint, 7, 8, 9, 2u, 0x105u);
  // The life argument is cut to its low byte too: 0x105 gives 5.
  EXPECT_EQ(effect(0), (SpawnRecord{23, 0, 7, 8, 9, 0, 0, 0, 5, -50, 50, 250, 0, 2}));
  EXPECT_EQ(ctx.read_i32(record(0) + kEffectHandle), kModelHandle);
  // Round brackets make two copies of the name, one lookup per model; braces would make a list of
  // two different values.
  EXPECT_EQ(looked_up, std::vector<uint32_t>(2, 0x4c24f8u));
  call(SpawnParticlesKind40AtPoint, 7, 8, 9, 1u);
  EXPECT_EQ(effect(2), (SpawnRecord{40, 2, 7, 8, 9, 3, 0, 0, 8, -100, -100, 100, 3, 2}));
  call(SpawnParticlesKind23AtPoint, 7, 8, 9, 1u, 16u);
  EXPECT_EQ(effect(3), (SpawnRecord{23, 2, 7, 8, 9, 6, 0, 0, 16, -100, -100, 100, 3, 2}));
}

TEST_F(PointSpawnerTest, Kind72Fan) {
  // A count of 0 still draws the common target.
  EXPECT_EQ(call(SpawnModelsKind72AtPoint, 0, 0, 0, 256u), 1);
  EXPECT_EQ(draws, (Draws{{-12800, 25600}, {-12800, 25600}, {12800, 12800}}));
  draws.clear();
  // The target along the x axis: (6400, 0, 12800 + 80).
  plan({0.75, 0.5, 0.0, 0.5, 0.5, 0.5, 0.25, 0.5, 0.5, 0.0, 0.2});
  call(SpawnModelsKind72AtPoint, 0, 0, 0, 1u);
  // Three draws for the common target plus eight for the one model.
  ASSERT_EQ(draws.size(), 11u);
  EXPECT_EQ(Draws(draws.begin() + 3, draws.begin() + 6), (Draws{{-160, 320}, {-160, 320}, {-160, 480}}));
  EXPECT_EQ(draws[6], (std::pair<int32_t, int32_t>{0, 4}));
  EXPECT_EQ(draws[7], (std::pair<int32_t, int32_t>{160, 160}));
  const SpawnRecord e = effect(0);
  EXPECT_EQ(e[0], 72);
  EXPECT_EQ(e[8], 13);   // life R(10, 15) at 0.2
  EXPECT_EQ(e[13], 1);   // delay R(0, 4) at 0.25
  // These speeds are the drawn 480 + 0.5 x 320 = 640 and 480 + 0 = 480, each scaled by the
  // direction (1, 0) toward the target.
  EXPECT_EQ(e[10], 0);   // vy: 640 x 0
  EXPECT_EQ(e[9], 480);  // vx: 480 x 1
  EXPECT_EQ(angle_calls.size(), 1u);
}

TEST_F(PointSpawnerTest, SidewaysSparksAndSmoke) {
  call(SpawnParticlesKind33AtPoint, 0, 0, 0, 12, -7);
  EXPECT_EQ(effect(0), (SpawnRecord{33, 2, 0, 0, 0, 3, 0, 0, 8, 1, 2, 0, 5, 1}));
  // The second spark mirrors the first: (1, 2) against (-1, -2).
  EXPECT_EQ(effect(1), (SpawnRecord{33, 2, 0, 0, 0, 3, 0, 0, 8, -1, -2, 0, 5, 1}));
  // The low byte of 0x100 is a life of 0: the call answers 1 but takes no record, so the count
  // stays at the two sparks.
  EXPECT_EQ(call(SpawnParticleKind50AtPoint, 0, 0, 0, 1u, 2u, 0x100u), 1);  // life 0
  EXPECT_EQ(live_records(), 2);
  call(SpawnParticleKind50AtPoint, 4, 5, 6, 0x107u, 0x20u, 9u);
  EXPECT_EQ(effect(2), (SpawnRecord{50, 2, 4, 5, 6, 7, 0, 0, 9, 0, 0, 0, 32, 0}));
}

TEST_F(PointSpawnerTest, EmitterModels) {
  plan({0.49, 0.5});
  call(SpawnEmitterModelKind41, 1, 2, 3);
  call(SpawnEmitterModelKind41, 1, 2, 3);
  // One draw picks the sign of vx: 0.49 falls on the -5 side, 0.5 on the +5 side.
  EXPECT_EQ(effect(0), (SpawnRecord{41, 1, 1, 2, 3, 0, 0, 0, 255, -5, 0, 0, 0, 0}));
  EXPECT_EQ(effect(1)[9], 5);
  call(SpawnEmitterModelKind42, 1, 2, 3, 0x12345u);
  // Only the low 16 bits of the argument are kept.
  EXPECT_EQ(effect(2)[7], 0x2345);
  EXPECT_EQ(looked_up, (std::vector<uint32_t>{0x4c255cu, 0x4c255cu, 0x4c2594u}));
  for (auto [routine, kind, name] : {std::tuple{SpawnEmitterModelKind54.address, 54, 0x4c256cu},
                                     {SpawnEmitterModelKind55.address, 55, 0x4c2588u},
                                     {SpawnEmitterModelKind57.address, 57, 0x4c2578u}}) {
    looked_up.clear();
    // No record has been freed so far, so the live count is also the index of the next slot to be
    // taken.
    const int before = live_records();
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((call<recomp::Cdecl, int32_t(int32_t, int32_t, int32_t)>(routine, 0, 0, 0)), 1);
    EXPECT_EQ(effect(before)[0], kind);
    EXPECT_EQ(looked_up, std::vector<uint32_t>{name});
  }
  // A full pool: the draw is still made.
  fill_pool();
  draws.clear();
  EXPECT_EQ(call(SpawnEmitterModelKind41, 1, 2, 3), 1);
  EXPECT_EQ(draws.size(), 1u);
}

TEST_F(PointSpawnerTest, RisingParticles) {
  plan({0.0, 0.5, 1.0 - 1.0 / 160});
  call(SpawnEmitterParticleKind10, 1, 2, 3);
  // The last fraction reaches the top of its range: 320 + 159 = 479, so 480 is never drawn.
  EXPECT_EQ(effect(0), (SpawnRecord{10, 3, 1, 2, 3, 4, 0, 0, 12, -48, 0, 479, 10, 0}));
  EXPECT_EQ(draws, (Draws{{-48, 96}, {-48, 96}, {320, 160}}));
  EXPECT_EQ(call(SpawnEmitterParticleKind58, 1, 2, 3), 1);
  EXPECT_EQ(effect(1), (SpawnRecord{58, 3, 1, 2, 3, 0, 0, 0, 12, -48, -48, 320, 5, 0}));
  call(SpawnParticleKind10AtPoint, 1, 2, 3);
  EXPECT_EQ(effect(2), (SpawnRecord{10, 2, 1, 2, 3, 4, 0, 0, 20, -48, -48, 320, 10, 0}));
  fill_pool();
  draws.clear();
  EXPECT_EQ(call(SpawnParticleKind10AtPoint, 1, 2, 3), 1);
  EXPECT_EQ(draws.size(), 3u);
}

TEST_F(PointSpawnerTest, Kind20Bursts) {
  // An option of 2 is refused with 0 before anything is drawn.
  EXPECT_EQ(call(SpawnModelsKind20AtPoint, 0, 0, 0, 5u, 2u), 0);
  EXPECT_EQ(call(SpawnModelsKind20AtPoint, 0, 0, 0, 256u, 0u), 1);
  EXPECT_TRUE(draws.empty());
  plan({0.0, 0.0, 0.95});
  call(SpawnModelsKind20AtPoint, 1, 2, 3, 1u, 0u);
  // The sideways draws are -10 and -10 + 19 = 9; times 16 they give vy -160 and vx 144. Option 1
  // below multiplies by 32 instead, leaves vz at 160 and shortens the life from 30 to 5.
  EXPECT_EQ(effect(0), (SpawnRecord{20, 0, 1, 2, 3, 0, 0, 0, 30, 144, -160, 160, 0, 0}));
  EXPECT_EQ(draws, (Draws{{5, 10}, {-10, 20}, {-10, 20}}));
  plan({0.0, 0.0, 0.95});
  call(SpawnModelsKind20AtPoint, 1, 2, 3, 1u, 1u);
  EXPECT_EQ(effect(1), (SpawnRecord{20, 0, 1, 2, 3, 0, 0, 0, 5, 288, -320, 160, 0, 0}));
  // Kind 16 with its kind-20 model first.
  call(SpawnModelKind16WithKind20AtPoint, 1, 2, 3, 7u);
  // A life of 5 matches option 1 of the kind-20 burst, not option 0.
  EXPECT_EQ(effect(2)[8], 5);
  EXPECT_EQ(effect(3), (SpawnRecord{16, 0, 1, 2, 3, 0, 0, 0, 4, 0, 0, 0, 0, 7}));
  EXPECT_EQ(looked_up.back(), 0x4c253cu);
  call(SpawnModelKind16AtPoint, 1, 2, 3, 5u);
  EXPECT_EQ(effect(4), (SpawnRecord{16, 0, 1, 2, 3, 0, 0, 0, 4, 0, 0, 0, 0, 5}));
  EXPECT_EQ(looked_up.back(), 0x4c23e4u);
}

TEST_F(PointSpawnerTest, FansDrawFourTimesPerModel) {
  fill_pool();
  EXPECT_EQ(call(SpawnModelsKind19AtPoint, 0, 0, 0, 1u), 1);
  // 100 models at four draws each, all made although the pool is full.
  EXPECT_EQ(draws.size(), 400u);
  EXPECT_EQ(draws[2], (std::pair<int32_t, int32_t>{-3200, 25600}));
  EXPECT_EQ(draws[3], (std::pair<int32_t, int32_t>{4, 15}));
  draws.clear();
  leave_free(60);
  call(SpawnParticleAndModelKind51And34AtPoint, 5, 6, 7, 2u);
  // 50 models at four draws; the particle in front of them draws nothing, and with 60 slots free
  // all 51 records fit.
  EXPECT_EQ(draws.size(), 200u);
  EXPECT_EQ(draws[2], (std::pair<int32_t, int32_t>{-3200, 9600}));
  EXPECT_EQ(live_records(), kEffectCount - 60 + 51);
  EXPECT_EQ(effect(0), (SpawnRecord{51, 2, 5, 6, 7, 5, 0, 0, 16, 0, 0, 0, 40, 2}));
  EXPECT_EQ(effect(1)[0], 34);
  EXPECT_EQ(effect(50)[13], 2);
  EXPECT_EQ(effect(50)[2], 5);
}

// Each model of a fan flies along the direction to its drawn target at the
// fan's factor.
TEST_F(PointSpawnerTest, FanModelsFlyTowardTheirTargets) {
  // The speed factor is read from this address during the call, so it has to be planted first.
  plant_f64(0x4b12b8, 100.0);
  plan({0.75, 0.625, 0.125, 0.0});  // the target (6400, 3200, 0); life 4
  call(SpawnModelsKind19AtPoint, 0, 0, 0, 1u);
  // The direction is (1, 0.5), hence 100 and 50. Slot 7 fits a heading of 4096 to the full turn:
  // atan(3200 / 6400) is 26.57 degrees, or 302.
  EXPECT_EQ(effect(0), (SpawnRecord{19, 0, 0, 0, 0, -1024, 0, 302, 4, 100, 50, 0, 0, 1}));
}

TEST_F(PointSpawnerTest, Kind52AimsAtItsPointAndClearsTheSignal) {
  plant_f64(0x4b1300, 100.0);
  // The signal starts at 1 so that the 0 read below proves the spawner wrote it.
  plant32(kEffectHitSignal, 1);
  call(SpawnModelsKind52AtPoint, 0, 0, 0, 0, -3200, 0);
  EXPECT_EQ(effect(0), (SpawnRecord{52, 0, 0, 0, 0, -1024, 0, 3072, 150, 0, -100, 0, 0, 0}));
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  // Up and across: d = (1, -0.5, 1600 / 3577).
  call(SpawnModelsKind52AtPoint, 0, 0, 0, 3200, -1600, 1600);
  // x and y are divided by the larger of the two, 3200, but z by the horizontal distance 3577; 100
  // x 1600 / 3577 = 44.7 is cut to 44.
  EXPECT_EQ(slice(1, 9, 12), (SpawnRecord{100, -50, 44}));
  EXPECT_TRUE(draws.empty());
}

TEST_F(PointSpawnerTest, FallingAndScatteredModels) {
  plan({0.75, 0.25, 0.5});
  call(SpawnModelsKind25AtPoint, 1, 2, 3);
  EXPECT_EQ(effect(0), (SpawnRecord{25, 0, 1, 2, 3, 256, 0, 2048, 200, -250, 250, -800, 0, 0}));
  plan({0.5, 0.5, 0.5, 0.5});
  call(SpawnModelsKind39AtPoint, 1, 2, 3);
  EXPECT_EQ(effect(1), (SpawnRecord{39, 0, 1, 2, 3, 0, 0, 740, 50, 0, 0, 740, 0, 3}));
  // The kind-25 model holds slot 0 and 20 kind-39 models follow, which is why the next burst is
  // read from slot 21.
  EXPECT_EQ(live_records(), 21);
  draws.clear();
  plan({0, 0, 0, 0.99, 0.99});
  call(SpawnParticlesKind68AtPoint, 1, 2, 3);
  // The particles start 800 above the given point: 3 + 800 = 803.
  EXPECT_EQ(effect(21), (SpawnRecord{68, 2, 1, 2, 803, 6, 0, 0, 40, -600, -600, 500, 14, 5}));
  EXPECT_EQ(draws.size(), 150u);
}

}  // namespace
}  // namespace game::exe::test
