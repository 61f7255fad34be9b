#include "effects/effects_fixture.h"
#include "exe/effects/effect_helpers.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using SpawnRecord = std::vector<int32_t>;

constexpr uint32_t kPart = 0x4c10d8u;
constexpr uint32_t kInstances = 0x0a200000u;
constexpr uint32_t kStringNew = 0x0a300000u;
constexpr uint32_t kStringDelete = 0x0a300010u;

// A 6 x 3 map with the acting unit (id 1, no model of its own) on (0, 1),
// the scale constants planted as D(a) = a's low byte x 10.
class UnitSpawnerTest : public EffectsTest {
 protected:
  UnitSpawnerTest() {
    plant_map(6, 3);
    unit = put_unit(1, 0, 1, kSpawnType, 0, 4);
    plant8(unit_type_record(kSpawnType) + kTypeSizeClass, 2);
    for (uint32_t a = 0x4b1240; a <= 0x4b1310; a += 8) plant_f64(a, (a & 0xff) * 10.0);
    stand_in(GetObjectRecord, [](GuestContext&, uint32_t n) { return n == 4 ? kInstances + 77 * 4 : 0u; });
    plant32(0x525714, kStringNew);
    plant32(0x52571c, kStringDelete);
    string_new = &fake(kStringNew).pops(8);
    string_delete = &fake(kStringDelete);
    particles50 = &fake(SpawnParticleKind50AtPoint.address).returns(1);
  }
  int32_t spawner(uint32_t address, uint32_t tx, uint32_t ty, uint32_t e = 0, uint32_t f = 0, uint32_t g = kPart) {
    return call<recomp::Cdecl, int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
        address, 0, 1, tx, ty, e, f, g);
  }
  int kinds(uint8_t kind) {
    int n = 0;
    for (int32_t i = 0; i < kEffectCount; ++i) n += live(i) && ctx.read8(record(i) + kEffectKind) == kind ? 1 : 0;
    return n;
  }
  uint32_t unit = 0;
  recomp::testkit::Fake* string_new = nullptr;
  recomp::testkit::Fake* string_delete = nullptr;
  recomp::testkit::Fake* particles50 = nullptr;
};

const uint32_t kUnitSpawners[] = {
    SpawnParticlesKind69FromUnit.address,   SpawnParticlesFromUnit.address,
    SpawnModelsKind15And11FromUnit.address, SpawnModelsKind11And15FromUnit.address,
    SpawnParticlesKind32FromUnit.address,   SpawnParticlesKind46FromUnit.address,
    SpawnModelsKind6FromUnit.address,       SpawnModelsKind61FromUnit.address,
    SpawnModelsKind77FromUnit.address,      SpawnModelsKind1FromUnit.address,
    SpawnParticlesKind49FromUnit.address,   SpawnParticlesKind70And71FromUnit.address,
    SpawnParticlesKind63And64FromUnit.address,
};

TEST_F(UnitSpawnerTest, MissingRecordsEndWithoutADraw) {
  plant32(kEffectHitSignal, 5);
  for (uint32_t address : kUnitSpawners) {
    EXPECT_EQ(spawner(address, 2, 9, 3, 1), 0);  // no target cell
    plant16(cell(0, 1) + kCellOccupantId, kNoUnit);
    EXPECT_EQ(spawner(address, 2, 1, 3, 1), 0);  // no acting unit
    plant16(cell(0, 1) + kCellOccupantId, 1);
    // A unit with a model whose 3D instance is missing.
    plant8(unit + kUnitModelSlotIndex, 1);
    plant8(unit + kUnitInstance, 9);
    EXPECT_EQ(spawner(address, 2, 1, 3, 1), 0);
    plant8(unit + kUnitModelSlotIndex, 0);
  }
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(particles50->count(), 0u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 5);
}

TEST_F(UnitSpawnerTest, ModelShotsTwoCellsAway) {
  EXPECT_EQ(call(SpawnModelsKind15And11FromUnit, 0u, 1u, 2u, 1u, 1u, 1u, kPart), 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  // n = 6400 / 2240 - 1 = 1; the shot starts at P + s with s the spread less
  // the direction's step: (-160 - 1280, -160, -80).
  EXPECT_EQ(effect(0), (SpawnRecord{15, 0, -1440, 3040, 880, effect(0)[5], 0, effect(0)[7], 1, -1440, -160, -80, 0, 0}));
  EXPECT_EQ(effect(1), (SpawnRecord{11, 0, 480, 3253, 960, effect(1)[5], 0, effect(1)[7], 20, 0, 1360, 320, 0, 0}));
  EXPECT_EQ(particles50->last().arg(1), static_cast<uint32_t>(-288));
  // Adjacent: no flight, so the kind-15 record has life 0 and isn't taken.
  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnModelsKind15And11FromUnit, 0u, 1u, 1u, 1u, 2u, 40u, kPart), 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  EXPECT_EQ(kinds(15), 0);
  EXPECT_EQ(kinds(11), 2);
  EXPECT_EQ(particles50->count(), 3u);
  EXPECT_EQ(effect(1)[13], 40);
}

TEST_F(UnitSpawnerTest, FlightFramesByDistance) {
  struct Case {
    uint32_t tx;
    int32_t kind69, trail, kind11and15;
  };
  for (auto [tx, kind69, trail, volley] : {Case{2, 3, 1, 2}, Case{1, 1, 0, 1}}) {
    call(ClearEffectPool);
    call(SpawnParticlesKind69FromUnit, 0u, 1u, tx, 1u, 1u, 1u, kPart);
    EXPECT_EQ(effect(0)[8], kind69) << tx;
    EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
    call(ClearEffectPool);
    call(SpawnModelsKind11And15FromUnit, 0u, 1u, tx, 1u);
    EXPECT_EQ(effect(0)[8], volley) << tx;
    EXPECT_EQ(kinds(15), 10);
    EXPECT_EQ(kinds(11), 10);
    call(ClearEffectPool);
    auto burst = &fake(SpawnModelsKind72AtPoint.address).returns(1);
    call(SpawnParticlesFromUnit, 0u, 1u, tx, 1u, 1u, 1u, kPart);
    EXPECT_EQ(live_records(), trail == 0 ? 0 : 9) << tx;
    EXPECT_EQ(kinds(74), trail == 0 ? 0 : 8) << tx;  // the trail's last is kind 73
    EXPECT_EQ(kinds(73), trail == 0 ? 0 : 1) << tx;
    EXPECT_EQ(burst->count(), trail == 0 ? 1u : 0u);
  }
}

// A volley of kind-11 and kind-15 models two cells along x, every draw 0:
// the spread step s = (-200 - 1200, -200, -100); the shots start at the
// unit's reach, the companions a third of s back.
TEST_F(UnitSpawnerTest, VolleyPlacesItsShotsAndCompanions) {
  EXPECT_EQ(call(SpawnModelsKind11And15FromUnit, 0u, 1u, 2u, 1u), 1);
  EXPECT_EQ(effect(0)[4], 960);
  EXPECT_EQ(slice(2, 0, 5), (SpawnRecord{11, 0, 466, 3266, 1060}));
  EXPECT_EQ(Draws(draws.begin(), draws.begin() + 5),
            (Draws{{-200, 400}, {-200, 400}, {-100, 200}, {0, 160}, {0, 160}}));
}

// The aim's height: the target unit's reach for most, none for the one
// that only checks the unit is there.
TEST_F(UnitSpawnerTest, TheAimTakesTheTargetUnitsReach) {
  plant_f64(0x4b1230, 5.0);
  const auto volley_vz = [&] {
    call(ClearEffectPool);
    call(SpawnModelsKind11And15FromUnit, 0u, 1u, 2u, 1u);
    return effect(0)[11];
  };
  const auto pair_vz = [&] {
    call(ClearEffectPool);
    call(SpawnModelsKind61FromUnit, 0u, 1u, 2u, 1u);
    return effect(0)[11];
  };
  const int32_t volley_alone = volley_vz();
  const int32_t pair_alone = pair_vz();
  put_unit(2, 2, 1, 6);
  plant8(unit_type_record(6) + kTypeSizeClass, 7);  // a reach other than the acting unit's
  EXPECT_NE(volley_vz(), volley_alone);
  EXPECT_EQ(pair_vz(), pair_alone);
  EXPECT_EQ(effect(0)[12], 2) << "the target unit's id as the size";
}

TEST_F(UnitSpawnerTest, NearTargetsAndShotCounts) {
  auto burst = &fake(SpawnModelsKind72AtPoint.address).returns(1);
  // No shots at all: the near-target particle and burst still come.
  EXPECT_EQ(call(SpawnParticlesFromUnit, 0u, 1u, 0u, 1u, 256u, 1u, kPart), 1);
  EXPECT_EQ(burst->count(), 1u);
  EXPECT_EQ(burst->last().arg(3), 960u);  // the target point: the acting unit's reach
  EXPECT_EQ(particles50->last().arg(4), 1u);
  // Kind 69 near the target: particles around it, one per shot, then none of its own.
  particles50 = &fake(SpawnParticleKind50AtPoint.address).returns(1);
  draws.clear();
  call(SpawnParticlesKind69FromUnit, 0u, 1u, 0u, 1u, 3u, 1u, kPart);
  EXPECT_EQ(particles50->count(), 3u);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(draws.size(), 3u * 4 + 3u * 4);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  // Kind 11 volleys spawn their kind-50 particle with the volley as its life.
  particles50 = &fake(SpawnParticleKind50AtPoint.address).returns(1);
  call(SpawnModelsKind11And15FromUnit, 0u, 1u, 2u, 1u);
  EXPECT_EQ(particles50->calls()[4].arg(6), 4u);
}

TEST_F(UnitSpawnerTest, PairedShotsAndBeam) {
  EXPECT_EQ(call(SpawnParticlesKind32FromUnit, 0u, 1u, 2u, 1u, 8u, 40u), 1);
  ASSERT_EQ(live_records(), 16);
  EXPECT_EQ(effect(14)[13], 24);  // shot 7: 280 mod 256
  EXPECT_EQ(effect(15)[13], 25);
  // n = |0 + 1840 - 6400| / 1600 = 2.
  EXPECT_EQ(effect(0), (SpawnRecord{32, 2, 1840, 3200, 960, 3, 0, 0, 2, 1840, 0, 0, 40, 0}));
  call(ClearEffectPool);
  plan({0.5, 0.25, 0.75});
  EXPECT_EQ(call(SpawnParticlesKind46FromUnit, 0u, 1u, 2u, 1u), 1);
  EXPECT_EQ(effect(0), (SpawnRecord{46, 2, 0, 3040, 1120, 6, 0, 0, 8, 0, -160, 160, 5, 0}));
  for (auto [tx, steps] : {std::pair{2u, 5}, {1u, 2}, {0u, 0}}) {
    call(ClearEffectPool);
    plant32(kEffectHitSignal, 0);
    EXPECT_EQ(call(SpawnParticlesKind46FromUnit, 0u, 1u, tx, 1u), 1);
    EXPECT_EQ(live_records(), 6 * steps) << tx;
    EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  }
}

TEST_F(UnitSpawnerTest, SourcePointOnTheModelPart) {
  plant8(unit + kUnitModelSlotIndex, 1);
  plant32(kInstances + 77 * 4 + kInstanceObject, 0x1234);
  uint32_t object = 0, part = 0;
  stand_in(TransformPointByObject,
           [&](GuestContext& c, uint32_t o, uint32_t name, uint32_t x, uint32_t y, uint32_t z) {
             object = o;
             part = name;
             c.write32(x, 100);
             c.write32(y, 3200);
             c.write32(z, 3000);
             return 1;
           });
  EXPECT_EQ(call(SpawnParticlesKind70And71FromUnit, 0u, 1u, 5u, 1u), 1);
  EXPECT_EQ(object, 0x1234u);
  ASSERT_EQ(string_new->count(), 1u);
  EXPECT_EQ(string_new->last().ecx, part);
  EXPECT_EQ(string_new->last().arg(1), kPart);
  EXPECT_EQ(string_new->last().arg(2), 1u);
  EXPECT_EQ(string_delete->count(), 1u);
  EXPECT_EQ(slice(0, 2, 5), (SpawnRecord{100, 3200, 3000}));
}

TEST_F(UnitSpawnerTest, BallisticModels) {
  // m from 2400 to 3199: life 1, no lift; 3200: life 2, lift 40.
  plant32(object(1, 1) + kCellObjectX, 2400);
  EXPECT_EQ(call(SpawnModelsKind6FromUnit, 0u, 1u, 1u, 1u), 1);
  EXPECT_EQ(effect(0)[8], 1);
  EXPECT_EQ(effect(0)[4], 960 + 160 + effect(0)[11]);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  plant32(object(1, 1) + kCellObjectX, 3200);
  call(ClearEffectPool);
  call(SpawnModelsKind6FromUnit, 0u, 1u, 1u, 1u);
  EXPECT_EQ(effect(0)[8], 2);
  EXPECT_EQ(effect(0)[11], effect(0)[4] - 1120 + 40);
  // Below 2400 no model, the signal 1; kind 77 still makes its particle.
  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnModelsKind77FromUnit, 0u, 1u, 0u, 1u), 1);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  EXPECT_EQ(particles50->last().arg(3), 960u + 160);
  particles50->returns(0);
  EXPECT_EQ(call(SpawnModelsKind77FromUnit, 0u, 1u, 2u, 1u), 0);
  EXPECT_EQ(kinds(77), 1);
}

TEST_F(UnitSpawnerTest, ScatteredPair) {
  plant_f64(0x4b1230, 5.0);
  plant_cstr(0x4c24ac, "high");
  std::vector<std::string> names;
  stand_in(FindEngineResource, [&](GuestContext& c, uint32_t name) {
    names.push_back(recomp::read_guest_bytes_until_nul(c, name, 512));
    return kModelHandle;
  });
  plan({0.5, 0.5, 0.75});
  EXPECT_EQ(call(SpawnModelsKind61FromUnit, 0u, 1u, 2u, 1u), 1);
  EXPECT_EQ(draws.size(), 3u);
  ASSERT_EQ(live_records(), 2);
  EXPECT_EQ(effect(1), (SpawnRecord{61, 0, 0, 3200, 960, 0, 0, 0, 100, 2080, 0, -312, 255, 1}));
  EXPECT_EQ(names, (std::vector<std::string>{"high", "high"}));  // the draw above the threshold
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  // A draw just at the threshold takes the low model.
  plant_cstr(effects::kModel61Low, "low");
  call(ClearEffectPool);
  names.clear();
  plan({0.5, 0.5, 0.5});
  EXPECT_EQ(call(SpawnModelsKind61FromUnit, 0u, 1u, 2u, 1u), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"low", "low"}));
  // From six cells on the aim takes the drawn offset.
  plant_map(7, 3);
  put_unit(1, 0, 1, kSpawnType, 0, 4);
  for (uint32_t tx : {5u, 6u}) {
    call(ClearEffectPool);
    plan({0.5, 0.75, 0.0});
    call(SpawnModelsKind61FromUnit, 0u, 1u, tx, 1u);
    EXPECT_EQ(effect(0)[10] != 0, tx == 6) << tx;
  }
}

TEST_F(UnitSpawnerTest, Beam) {
  auto impact = &fake(SpawnParticleAndModelKind51And34AtPoint.address).returns(1);
  // Two cells: q = (6400 - 3200) / 2400 = 1: two records.
  EXPECT_EQ(call(SpawnModelsKind1FromUnit, 0u, 1u, 2u, 1u), 1);
  EXPECT_EQ(impact->last().arg(3), 960u + 800);
  EXPECT_EQ(live_records(), 2);
  EXPECT_EQ(effect(1)[2], -1200);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  // Below 5600 no record.
  call(ClearEffectPool);
  call(SpawnModelsKind1FromUnit, 0u, 1u, 1u, 1u);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(impact->count(), 2u);
  impact->returns(0);
  EXPECT_EQ(call(SpawnModelsKind1FromUnit, 0u, 1u, 2u, 1u), 0);
  EXPECT_EQ(live_records(), 0);
}

TEST_F(UnitSpawnerTest, ParticleStream) {
  plant32(kEffectHitSignal, 1);
  EXPECT_EQ(call(SpawnParticlesKind49FromUnit, 0u, 1u, 5u, 1u, 256u), 1);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  // Four passes without a sweep; the first starts at the source point.
  EXPECT_EQ(call(SpawnParticlesKind49FromUnit, 0u, 1u, 5u, 1u, 4u), 1);
  ASSERT_EQ(live_records(), 20);
  EXPECT_EQ(slice(0, 2, 5), (SpawnRecord{0, 3200, 960}));
  // The next record one spacing D(0x4b12f0) = 2400 along d = (1, 0, -160 / 16000).
  EXPECT_EQ(slice(1, 2, 5), (SpawnRecord{2400, 3200, 936}));
  EXPECT_EQ(effect(0)[8], 10);  // 16000 / 1600
  EXPECT_EQ(effect(19)[13], 3);
  EXPECT_EQ(effect(19)[12], 7);  // k = 21: 21 / 3 added to the draw 0
  // Ten passes sweep the aim: -30, -20, ..., 40, 30, 20.
  std::vector<int16_t> turns;
  stand_in(RotatePointByAngles, [&](GuestContext& c, uint32_t in, uint32_t angles, uint32_t out) {
    turns.push_back(c.read_i16(angles + 4));
    for (uint32_t i = 0; i < 12; i += 4) c.write32(out + i, c.read32(in + i));
    return 1;
  });
  call(ClearEffectPool);
  call(SpawnParticlesKind49FromUnit, 0u, 1u, 5u, 1u, 10u);
  EXPECT_EQ(live_records(), 50);
  EXPECT_EQ(turns, (std::vector<int16_t>{-30, -20, -10, 0, 10, 20, 30, 40, 30, 20}));
  // The turn keeps the aim's height: here the turn moves nothing at all.
  EXPECT_EQ(slice(1, 2, 5), (SpawnRecord{2400, 3200, 936}));
  // Near the target: each pass's later records sit at the aim, at rest.
  call(ClearEffectPool);
  call(SpawnParticlesKind49FromUnit, 0u, 1u, 1u, 1u, 1u);
  EXPECT_EQ(effect(0)[8], 2);
  plant32(object(1, 1) + kCellObjectX, 3000);
  call(ClearEffectPool);
  call(SpawnParticlesKind49FromUnit, 0u, 1u, 1u, 1u, 1u);
  EXPECT_EQ(slice(0, 2, 5), (SpawnRecord{0, 3200, 960}));
  EXPECT_EQ(slice(1, 2, 5), (SpawnRecord{3000, 3200, 800}));
  EXPECT_EQ(slice(4, 9, 12), (SpawnRecord{0, 0, 0}));
}

TEST_F(UnitSpawnerTest, ParticleLineAndGuidedStream) {
  EXPECT_EQ(call(SpawnParticlesKind70And71FromUnit, 0u, 1u, 1u, 1u), 1);
  ASSERT_EQ(live_records(), 10);
  std::vector<int32_t> delays;
  for (int32_t i = 0; i < 10; ++i) delays.push_back(effect(i)[13]);
  EXPECT_EQ(delays, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(effect(9)[0], 71);
  EXPECT_EQ(effect(9)[2], 9 * 2480);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  // 400 away: no record of kind 70 either (400 / 320 - 1 = 0), the signal 1.
  plant32(object(1, 1) + kCellObjectX, 400);
  call(ClearEffectPool);
  plant32(kEffectHitSignal, 0);
  call(SpawnParticlesKind70And71FromUnit, 0u, 1u, 1u, 1u);
  EXPECT_EQ(live_records(), 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  call(ClearEffectPool);
  call(SpawnParticlesKind70And71FromUnit, 0u, 1u, 0u, 1u);
  EXPECT_EQ(live_records(), 1);
  EXPECT_EQ(effect(0), (SpawnRecord{71, 2, 0, 3200, 960, 5, 0, 0, 20, 0, 0, 0, 8, 0}));
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);

  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnParticlesKind63And64FromUnit, 0u, 1u, 1u, 1u), 1);
  EXPECT_EQ(live_records(), 7);
  EXPECT_EQ(effect(1)[2], effect(0)[2] + 80) << "each record one spacing D(0x4b1308) on";
  EXPECT_EQ(effect(6)[0], 64);
  EXPECT_EQ(effect(6)[8], 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  EXPECT_EQ(particles50->last().arg(4), 5u);
  // At its own cell the direction has no value (0 / 0): the runtime's
  // conversion makes every product 0, so the stream stays at the source
  // point, at rest.
  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnParticlesKind63And64FromUnit, 0u, 1u, 0u, 1u), 1);
  ASSERT_EQ(live_records(), 7);
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(slice(i, 2, 5), (SpawnRecord{0, 3200, 960})) << i;
    EXPECT_EQ(slice(i, 9, 12), (SpawnRecord{0, 0, 0})) << i;
  }
  particles50->returns(0);
  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnParticlesKind63And64FromUnit, 0u, 1u, 5u, 1u), 0);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
}

}  // namespace
}  // namespace game::exe::test
