#include "effects/effects_fixture.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using SpawnRecord = std::vector<int32_t>;

// A 6 x 3 map of cell objects at height 0, the acting unit (id 1) on (0, 1)
// and the scale constants planted as round numbers: D(a) = a's low byte x 10.
class LineSpawnerTest : public EffectsTest {
 protected:
  LineSpawnerTest() {
    plant_map(6, 3);
    put_unit(1, 0, 1, kSpawnType);
    plant8(unit_type_record(kSpawnType) + kTypeSizeClass, 2);
    for (uint32_t a = 0x4b1240; a <= 0x4b1310; a += 8) plant_f64(a, (a & 0xff) * 10.0);
  }
  int32_t spawner(uint32_t address, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e = 0,
                  uint32_t f = 0) {
    return call<recomp::Cdecl, int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(address, a, b, c,
                                                                                                      d, e, f);
  }
};

TEST_F(LineSpawnerTest, MissingRecordsEndWithoutADraw) {
  plant32(kEffectHitSignal, 5);
  auto impact = &fake(SpawnParticleAndModelKind51And34AtPoint.address).returns(1);
  for (uint32_t address : {SpawnModelTowardCell.address, SpawnParticlesKind22TowardCell.address,
                           SpawnModelsKind38TowardCell.address, SpawnModelsKind12And1TowardCell.address}) {
    EXPECT_EQ(spawner(address, 9, 1, 2, 1, 0, 255), 0);  // no source cell
    EXPECT_EQ(spawner(address, 1, 1, 2, 1, 0, 255), 0);  // no acting unit
    EXPECT_EQ(spawner(address, 0, 1, 2, 9, 0, 255), 0);  // no target cell
    plant16(cell(2, 1) + kCellOccupantId, 33);           // a unit id not in use
    EXPECT_EQ(spawner(address, 0, 1, 2, 1, 0, 255), 0);
    plant16(cell(2, 1) + kCellOccupantId, kNoUnit);
  }
  EXPECT_EQ(spawner(SpawnParticlesKind62TowardCell.address, 0, 1, 9, 1, 3), 0);
  EXPECT_EQ(spawner(SpawnParticlesKind62TowardCell.address, 9, 1, 0, 1, 3), 0);
  EXPECT_EQ(spawner(SpawnModelsKind1AndParticlesKind51InDirection.address, 0, 9, 0, 3), 0);
  EXPECT_EQ(spawner(SpawnModelsKind72AtCell.address, 9, 0, 10, 0), 0);
  for (uint32_t address : {SpawnParticlesKind60TowardCell.address, SpawnParticlesKind50TowardCell.address}) {
    EXPECT_EQ(spawner(address, 0, 1, 2, 1, 0), 0);  // no unit on the affected cell
    EXPECT_EQ(spawner(address, 9, 1, 0, 1, 0), 0);  // no source cell
  }
  object_count = 0;
  EXPECT_EQ(spawner(SpawnModelsKind38TowardCell.address, 0, 1, 2, 1), 0);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(headings, 0);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(impact->count(), 0u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 5);
}

TEST_F(LineSpawnerTest, Kind22FlightFrames) {
  // Neighbours: n = 3200 / 800 - 2 = 2.
  EXPECT_EQ(call(SpawnParticlesKind22TowardCell, 0u, 1u, 1u, 1u), 1);
  // d = (1, 0, -960 / 3200): v = (2000, 0, trunc(-0.3 x 2000)).
  EXPECT_EQ(effect(0), (SpawnRecord{22, 2, 2000, 3200, 960 - 600, 3, 0, 0, 2, 2000, 0, -600 + 80, 15, 0}));
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  // The same cell: no flight, no record, the signal 1 (0 / 0 direction is 0).
  EXPECT_EQ(call(SpawnParticlesKind22TowardCell, 0u, 1u, 0u, 1u), 1);
  EXPECT_EQ(live_records(), 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
}

TEST_F(LineSpawnerTest, Kind12And1HeadAndBody) {
  // Neighbours: n = 0: the head has life 0 and isn't taken, its draws are made.
  EXPECT_EQ(call(SpawnModelsKind12And1TowardCell, 0u, 1u, 1u, 1u), 1);
  EXPECT_EQ(live_records(), 2);
  EXPECT_EQ(draws.size(), 5u);
  EXPECT_EQ(effect(0)[0], 12);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  // 9600 apart: head life 1, four pairs.
  call(ClearEffectPool);
  looked_up.clear();
  EXPECT_EQ(call(SpawnModelsKind12And1TowardCell, 0u, 1u, 3u, 1u), 1);
  EXPECT_EQ(live_records(), 3 + 8);
  EXPECT_EQ(effect(0)[8], 1);
  EXPECT_EQ(effect(2)[13], 10);
  // Body pair m = 2 stands 2 x D(0x4b1278) = 2400 back from the launch point,
  // and rises by the slope -960 / 9600 over that: 240.
  EXPECT_EQ(effect(5)[2], -2400);
  EXPECT_EQ(effect(5)[4], 960 + 240);
  EXPECT_EQ(looked_up[3], 0x4c24acu);
  EXPECT_EQ(looked_up[4], 0x4c249cu);
  // Toward (3, 2) the line leans in y too: the body pairs step back in both
  // coordinates by the same amount from pair to pair.
  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnModelsKind12And1TowardCell, 0u, 1u, 3u, 2u), 1);
  ASSERT_EQ(live_records(), 3 + 8);
  const int32_t step_x = effect(5)[2] - effect(3)[2], step_y = effect(5)[3] - effect(3)[3];
  EXPECT_LT(step_x, 0);
  EXPECT_LT(step_y, 0);
  for (int32_t pair = 2; pair < 4; ++pair) {
    EXPECT_NEAR(effect(3 + 2 * pair)[2] - effect(1 + 2 * pair)[2], step_x, 1) << pair;
    EXPECT_NEAR(effect(3 + 2 * pair)[3] - effect(1 + 2 * pair)[3], step_y, 1) << pair;
  }
}

TEST_F(LineSpawnerTest, Kind38ImpactThenBody) {
  auto impact = &fake(SpawnParticleAndModelKind51And34AtPoint.address).returns(1);
  EXPECT_EQ(call(SpawnModelsKind38TowardCell, 0u, 1u, 1u, 1u), 1);
  EXPECT_EQ(live_records(), 1);
  // Without a target unit the impact is at the acting unit's reach.
  EXPECT_EQ(impact->last().arg(3), 960u - 600);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnModelsKind38TowardCell, 0u, 1u, 0u, 1u), 1);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(impact->count(), 2u);
  impact->returns(0);
  draws.clear();
  EXPECT_EQ(call(SpawnModelsKind38TowardCell, 0u, 1u, 1u, 1u), 0);
  EXPECT_EQ(draws.size(), 3u);
}

TEST_F(LineSpawnerTest, ModelTrainBySelector) {
  plant_dwords(0x426484, {0x426205, 0x42621c, 0x426233, 0x42624a, 0x426261, 0x426275});
  std::vector<std::vector<int32_t>> aims;
  stand_in(GetLineStep, [&](GuestContext& c, int32_t, int32_t, int32_t, int32_t x2, int32_t y2, int32_t z2,
                                      uint32_t dx, uint32_t dy, uint32_t dz, int32_t) {
    aims.push_back({x2, y2, z2});
    c.write_f64(dx, 1.0);
    c.write_f64(dy, 0.0);
    c.write_f64(dz, 0.0);
  });
  plant32(kEffectHitSignal, 1);
  // Within 5 cells a selector of 0 to 5 aims straight at the target.
  EXPECT_EQ(call(SpawnModelTowardCell, 0u, 1u, 5u, 1u, 10u, 1u), 1);
  EXPECT_EQ(aims.back(), (std::vector<int32_t>{16000, 3200, 0}));
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  EXPECT_EQ(live_records(), 6);
  EXPECT_EQ(effect(5), (SpawnRecord{26, 0, -2160, 3200, 960, 0, 0, 0, 100, 2080, 0, 0, 255, 5}));
  // A name longer than the 100-byte buffer is cut to 99 characters.
  call(ClearEffectPool);
  plant_cstr(0x4c2490, std::string(150, 'n'));
  std::vector<std::string> names;
  stand_in(FindEngineResource, [&](GuestContext& c, uint32_t name) {
    names.push_back(recomp::read_guest_bytes_until_nul(c, name, 512));
    return kModelHandle;
  });
  EXPECT_EQ(call(SpawnModelTowardCell, 0u, 1u, 5u, 1u, 10u, 1u), 1);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], std::string(99, 'n'));
  // A unit on the target: its id's low byte is every record's size.
  call(ClearEffectPool);
  put_unit(3, 5, 1, kSpawnType);
  EXPECT_EQ(call(SpawnModelTowardCell, 0u, 1u, 5u, 1u, 10u, 1u), 1);
  EXPECT_EQ(effect(0)[12], 3);
  plant16(cell(5, 1) + kCellOccupantId, kNoUnit);
  call(ClearEffectPool);
  // Beyond 5 cells each selector adds its own offset to the target (25600, 3200, 0).
  plant_map(9, 3);
  put_unit(1, 0, 1, kSpawnType);
  const std::vector<int32_t> offsets[] = {{-12800, -9600, 6400}, {6400, 3200, 12800}, {-8000, -11200, 4800},
                                          {6400, 4800, 8000},    {3200, 3200, 9600},  {-12800, -11200, 12800}};
  for (uint32_t sel = 0; sel < 6; ++sel) {
    call(ClearEffectPool);
    EXPECT_EQ(call(SpawnModelTowardCell, 0u, 1u, 8u, 1u, 10u, sel), 1);
    const auto& o = offsets[sel];
    EXPECT_EQ(aims.back(), (std::vector<int32_t>{25600 + o[0], 3200 + o[1], o[2]})) << sel;
  }
  EXPECT_TRUE(draws.empty());
  // Selector 255 draws its offset and spawns kind 27 at any distance.
  plan({0.5, 0.5, 0.5});
  call(SpawnModelTowardCell, 0u, 1u, 1u, 1u, 10u, 255u);
  EXPECT_EQ(aims.back(), (std::vector<int32_t>{3200, 3200, 8000}));
  EXPECT_EQ(effect(6)[0], 27);
  // Above 5 the wide offset is drawn and dropped within 5 cells.
  draws.clear();
  call(SpawnModelTowardCell, 0u, 1u, 1u, 1u, 10u, 6u);
  EXPECT_EQ(draws.size(), 3u);
  EXPECT_EQ(aims.back(), (std::vector<int32_t>{3200, 3200, 0}));
}

TEST_F(LineSpawnerTest, TrailBetweenCells) {
  EXPECT_EQ(call(SpawnParticlesKind62TowardCell, 0u, 1u, 5u, 1u, 3), 1);
  ASSERT_EQ(live_records(), 5 + 6);
  // D(0x4b12b8) = 1840: the first particle lies two steps out.
  EXPECT_EQ(effect(0), (SpawnRecord{62, 2, 3680, 3200, 3200, 0, 3, 0, 7, 0, 0, 0, 25, 0}));
  EXPECT_EQ(effect(4)[2], 6 * 1840);
  std::vector<int32_t> delays;
  for (int32_t i = 5; i < 11; ++i) delays.push_back(effect(i)[13]);
  EXPECT_EQ(delays, (std::vector<int32_t>{5, 5, 6, 6, 7, 7}));
  EXPECT_EQ(slice(6, 5, 7), (SpawnRecord{2, 0}));
  EXPECT_EQ(draws.size(), 12u);
  // A step count of 1 lays one trail particle; the burst follows it.
  call(ClearEffectPool);
  EXPECT_EQ(call(SpawnParticlesKind62TowardCell, 0u, 1u, 5u, 1u, 1), 1);
  ASSERT_EQ(live_records(), 1 + 6);
  EXPECT_EQ(effect(0)[2], 3680);
  delays.clear();
  for (int32_t i = 1; i < 7; ++i) delays.push_back(effect(i)[13]);
  EXPECT_EQ(delays, (std::vector<int32_t>{1, 1, 2, 2, 3, 3}));
  // A step count below 1 lays no trail, only the burst.
  for (int32_t steps : {0, -4}) {
    call(ClearEffectPool);
    EXPECT_EQ(call(SpawnParticlesKind62TowardCell, 0u, 1u, 5u, 1u, steps), 1);
    EXPECT_EQ(live_records(), 6);
    EXPECT_EQ(effect(0)[2], 1840);
    EXPECT_EQ(effect(5)[13], 2);
  }
}

// Records the pool refuses are lost without a word: every member still
// makes each of its draws and answers 1.
TEST_F(LineSpawnerTest, AFullPoolStillDrawsEverythingAndAnswers1) {
  fake(SpawnParticleAndModelKind51And34AtPoint.address).returns(1);
  fill_pool();
  const struct Case {
    const char* what;
    uint32_t address, a, b, c, d, e, f;
    size_t draws;
  } cases[] = {
      {"train", SpawnModelTowardCell.address, 0, 1, 1, 1, 10, 255, 3},
      {"kind 22", SpawnParticlesKind22TowardCell.address, 0, 1, 1, 1, 0, 0, 0},
      {"kind 38", SpawnModelsKind38TowardCell.address, 0, 1, 3, 1, 0, 0, 3},
      {"kind 12 and 1", SpawnModelsKind12And1TowardCell.address, 0, 1, 3, 1, 0, 0, 3 + 2 * 4},
      {"trail", SpawnParticlesKind62TowardCell.address, 0, 1, 5, 1, 3, 0, 12},
  };
  for (const Case& c : cases) {
    draws.clear();
    EXPECT_EQ(spawner(c.address, c.a, c.b, c.c, c.d, c.e, c.f), 1) << c.what;
    EXPECT_EQ(draws.size(), c.draws) << c.what;
  }
}

TEST_F(LineSpawnerTest, ColumnAlongADirection) {
  plant_dwords(0x428bd4, {0x428a29, 0x428a30, 0x428a35, 0x428a3a});
  EXPECT_EQ(call(SpawnModelsKind1AndParticlesKind51InDirection, 2u, 1u, 3u, 0x100u), 1);
  ASSERT_EQ(live_records(), 3);
  // Toward larger x: the particles stand D(0x4b1270) = 1120 back.
  EXPECT_EQ(effect(2), (SpawnRecord{51, 2, 6400 - 1120, 3200, -2400 + 1600, 5, 0, 0, 16, 0, 0, 0, 10, 0}));
  call(ClearEffectPool);
  call(SpawnModelsKind1AndParticlesKind51InDirection, 2u, 1u, 0u, 2u);
  ASSERT_EQ(live_records(), 3 + 6);
  EXPECT_EQ(effect(3)[3], 3200 - 2240);  // one step of D(0x4b12e0) back
  EXPECT_EQ(effect(8)[3], 3200 - 4480);
  EXPECT_EQ(effect(8)[4], -2400 + 1600);
  // A table entry that names no direction's case stops the run.
  plant32(0x428bd4 + 8, 0x428a31);
  EXPECT_FATAL(call(SpawnModelsKind1AndParticlesKind51InDirection, 2u, 1u, 2u, 1u), "jumped to 0x00428a31");
  plant32(0x428bd4 + 8, 0x428a35);
  // No direction: everything stands at the cell.
  call(ClearEffectPool);
  call(SpawnModelsKind1AndParticlesKind51InDirection, 2u, 1u, 4u, 1u);
  EXPECT_EQ(slice(0, 2, 4), (SpawnRecord{6400, 3200}));
  EXPECT_EQ(slice(3, 2, 4), (SpawnRecord{6400, 3200}));
  EXPECT_TRUE(draws.empty());
}

TEST_F(LineSpawnerTest, Kind72AtCellDrawsEightPerModel) {
  for (uint32_t count : {0u, 256u}) EXPECT_EQ(call(SpawnModelsKind72AtCell, 2u, 1u, count, 0u), 1);
  EXPECT_TRUE(draws.empty());
  fill_pool();
  EXPECT_EQ(call(SpawnModelsKind72AtCell, 2u, 1u, 150u, 0u), 1);
  EXPECT_EQ(draws.size(), 150u * 8);
  EXPECT_EQ(draws[3], (std::pair<int32_t, int32_t>{0, 4}));

  // One model: the aim point's three draws, then delay, the three speeds and
  // the life; the record starts at the ground object itself, whatever the
  // aim point.
  call(ClearEffectPool);
  draws.clear();
  EXPECT_EQ(call(SpawnModelsKind72AtCell, 2u, 1u, 0x101u, 0u), 1);
  EXPECT_EQ(draws, (Draws{{-160, 320}, {-160, 320}, {640, 640}, {0, 4}, {160, 160}, {480, 320}, {480, 320},
                          {10, 15}}));
  ASSERT_EQ(live_records(), 1);
  EXPECT_EQ(slice(0, 0, 5), (SpawnRecord{72, 0, 6400, 3200, 0}));
}

TEST_F(LineSpawnerTest, SprayModesAndOptions) {
  put_unit(2, 2, 1, kSpawnType, 0);
  option_word10 = 1;
  // The same cell in mode 1: no direction is asked for.
  EXPECT_EQ(call(SpawnParticlesKind60TowardCell, 2u, 1u, 2u, 1u, 1u), 1);
  EXPECT_EQ(headings, 0);
  EXPECT_EQ(live_records(), 15);
  EXPECT_EQ(effect(0), (SpawnRecord{60, 2, 6400, 3200, 160, 5, 0, 0, 8, -200, -200, 100, 5, 0}));
  // Mode 0 on the same cell: the undefined direction counts as 0; each pass
  // walks x and y by a draw of -800 to 800.
  call(ClearEffectPool);
  draws.clear();
  call(SpawnParticlesKind60TowardCell, 2u, 1u, 2u, 1u, 0u);
  EXPECT_EQ(Draws(draws.begin(), draws.begin() + 2), (Draws{{-800, 1600}, {-800, 1600}}));
  EXPECT_EQ(headings, 1);
  EXPECT_EQ(effect(0)[9], -200);
  EXPECT_EQ(effect(0)[2], 6400 - 800);
  // Options 0 and 4 spray nothing but still walk.
  for (int32_t option : {0, 4}) {
    option_word10 = option;
    call(ClearEffectPool);
    draws.clear();
    EXPECT_EQ(call(SpawnParticlesKind60TowardCell, 0u, 1u, 2u, 1u, 2u), 1);
    EXPECT_EQ(live_records(), 0);
    EXPECT_EQ(draws.size(), 70u);
    EXPECT_EQ(Draws(draws.begin(), draws.begin() + 2), (Draws{{-4800, 9600}, {-4800, 9600}}));
  }
  // Option 2: a particle for an owned unit, a model for an unowned one.
  option_word10 = 2;
  call(ClearEffectPool);
  call(SpawnParticlesKind60TowardCell, 0u, 1u, 2u, 1u, 1u);
  EXPECT_EQ(effect(0)[0], 60);
  plant8(kUnits + kUnitRecordSize * 2 + kUnitOwner, 255);
  call(ClearEffectPool);
  draws.clear();
  call(SpawnParticlesKind60TowardCell, 0u, 1u, 2u, 1u, 1u);
  EXPECT_EQ(effect(14), (SpawnRecord{17, 0, 6400, 3200, 160, 0, 0, 0, 8, -200, -200, 100, 0, 7}));
  EXPECT_EQ(draws[1], (std::pair<int32_t, int32_t>{-200, 400}));
  option_word10 = 3;
  draws.clear();
  call(SpawnParticlesKind60TowardCell, 0u, 1u, 2u, 1u, 1u);
  EXPECT_EQ(draws[1], (std::pair<int32_t, int32_t>{0, 50}));
  // A mode no caller passes sprays nothing.
  call(ClearEffectPool);
  draws.clear();
  EXPECT_EQ(call(SpawnParticlesKind60TowardCell, 0u, 1u, 2u, 1u, 3u), 1);
  EXPECT_EQ(call(SpawnParticlesKind50TowardCell, 0u, 1u, 2u, 1u, 7u), 1);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(live_records(), 0);
  // Only the affected cell's unit is looked up: a source cell without a unit
  // still sprays.
  option_word10 = 1;
  EXPECT_EQ(call(SpawnParticlesKind60TowardCell, 1u, 1u, 2u, 1u, 1u), 1);
  EXPECT_EQ(live_records(), 15);
  EXPECT_EQ(call(SpawnParticlesKind50TowardCell, 1u, 1u, 2u, 1u, 1u), 1);
  EXPECT_EQ(live_records(), 30);
}

TEST_F(LineSpawnerTest, SpraysIntoAFullPoolStillMakeEveryDraw) {
  put_unit(2, 2, 1, kSpawnType, 0);
  fill_pool();
  // Mode 2: 35 passes, each walking x and y before its record's draws.
  for (int32_t option : {1, 3}) {
    option_word10 = option;
    draws.clear();
    EXPECT_EQ(call(SpawnParticlesKind60TowardCell, 0u, 1u, 2u, 1u, 2u), 1) << option;
    EXPECT_EQ(draws.size(), 35u * (option == 1 ? 7 : 6)) << option;  // a particle draws its size too
  }
  draws.clear();
  EXPECT_EQ(call(SpawnParticlesKind50TowardCell, 0u, 1u, 2u, 1u, 2u), 1);
  EXPECT_EQ(draws.size(), 35u * 6);
}

TEST_F(LineSpawnerTest, Kind50SprayTowardTheAttacker) {
  put_unit(2, 2, 1, kSpawnType, 0);
  EXPECT_EQ(call(SpawnParticlesKind50TowardCell, 0u, 1u, 2u, 1u, 0u), 1);
  ASSERT_EQ(live_records(), 4);
  // Back toward the source: d = (-1, 0, 0); r1 = -D(0x4b1260) = -960.
  EXPECT_EQ(effect(3), (SpawnRecord{50, 2, 6400 + 880, 3200, 160, 1, 0, 0, 8, -960, 0, 100, 10, 1}));
  EXPECT_EQ(draws.size(), 16u);
}

}  // namespace
}  // namespace game::exe::test
