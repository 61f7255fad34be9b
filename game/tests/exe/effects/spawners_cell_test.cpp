#include "effects/effects_fixture.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using SpawnRecord = std::vector<int32_t>;

class CellSpawnerTest : public EffectsTest {
 protected:
  CellSpawnerTest() {
    plant_map(4, 4);
    // Cell (1, 2)'s object stands at (3200, 6400, 500) with a unit of type 4
    // (size class 2) on it.
    plant32(object(1, 2) + kCellObjectZ, 500);
    put_unit(7, 1, 2, kSpawnType);
    plant8(unit_type_record(kSpawnType) + kTypeSizeClass, 2);
  }
  // Calls a spawner by address with five dword arguments (the spawners read
  // what they take; the caller removes them all).
  int32_t spawner(uint32_t address, uint32_t x, uint32_t y, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    return call<recomp::Cdecl, int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(address, x, y, a, b, c);
  }
};

// Every spawner at a cell: a cell outside the map, a cell without its
// ground object, and (for those that need it) a cell without a unit.
struct LookUpCase {
  const char* name;
  uint32_t address;
  bool needs_unit;
};

const LookUpCase kCellSpawners[] = {
    {"Kind47", SpawnParticlesKind47AtCell.address, false},
    {"Kind17And43", SpawnModelsKind17And43AtCell.address, true},
    {"Kind0", SpawnModelsKind0AtCell.address, false},
    {"Kind29", SpawnModelsKind29AtCell.address, false},
    {"Kind9", SpawnParticlesKind9AtCell.address, false},
    {"Kind36And44", SpawnModelAndParticlesKind36And44AtCell.address, false},
    {"Kind13", SpawnEffectKind13AtCell.address, false},
    {"Kind14", SpawnEffectKind14AtCell.address, true},
    {"Kind67", SpawnParticlesKind67AtCell.address, false},
    {"Pair37", SpawnModelPairKind37AtCell.address, true},
    {"Kind37", SpawnModelKind37AtCell.address, true},
    {"Burst10", SpawnParticleBurstKind10AtCell.address, false},
    {"Kind5And10", SpawnModelKind5AndParticlesKind10AtCell.address, false},
    {"Kind10", SpawnParticlesKind10AtCell.address, false},
    {"Kind31", SpawnModelsKind31AtCell.address, false},
    {"Kind24", SpawnModelsKind24AtCell.address, false},
    {"Kind5", SpawnModelKind5AtCell.address, false},
    {"Kind3", SpawnModelsKind3AtCell.address, true},
    {"Kind59", SpawnParticlesKind59AtCell.address, false},
    {"Kind5Around", SpawnModelsKind5AroundCell.address, false},
    {"Kind50", SpawnParticlesKind50AtCell.address, false},
    {"Kind75", SpawnParticlesKind75AtCell.address, false},
    {"Kind10And50", SpawnParticlesKind10And50AtCell.address, false},
    {"Row50", SpawnParticleRowKind50AtCell.address, false},
    {"Kind18", SpawnModelsKind18AtCell.address, true},
    {"Kind18With51", SpawnModelsKind18WithParticlesKind51AtCell.address, true},
    {"Kind66", SpawnParticlesKind66AtCell.address, false},
    {"Kind34", SpawnModelsKind34AtCell.address, false},
    {"Kind20", SpawnModelsKind20AtCell.address, false},
    {"Kind8", SpawnModelsKind8AtCell.address, true},
    {"Kind25", SpawnModelKind25AtCell.address, false},
    {"Kind60", SpawnParticlesKind60AtCell.address, false},
};

TEST_F(CellSpawnerTest, MissingRecordsEndWithoutADraw) {
  plant32(kEffectHitSignal, 5);
  auto kind59 = &fake(SpawnParticlesKind59AtCell.address).returns(1);
  for (const LookUpCase& c : kCellSpawners) {
    if (c.address == SpawnParticlesKind59AtCell.address) continue;  // faked here
    EXPECT_EQ(spawner(c.address, 4, 0), 0) << c.name << ": outside the map";
    EXPECT_EQ(spawner(c.address, 0, 9), 0) << c.name << ": outside the map";
    if (c.needs_unit) {
      EXPECT_EQ(spawner(c.address, 0, 0), 0) << c.name << ": no unit";
    }
  }
  object_count = 0;
  for (const LookUpCase& c : kCellSpawners)
    if (c.address != SpawnParticlesKind59AtCell.address) {
      EXPECT_EQ(spawner(c.address, 1, 2), 0) << c.name;
    }
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 5);
  EXPECT_EQ(kind59->count(), 0u);
  // The second cell of the column is looked up too.
  object_count = 16;
  EXPECT_EQ(call(SpawnParticlesKind65AtCell, 1u, 2u, 7u, 0u), 0);
  EXPECT_TRUE(draws.empty());
  // Kind 59 itself.
  object_count = 0;
  stand_in(SpawnParticlesKind59AtCell, [](GuestContext& c, uint32_t x, uint32_t y) {
    return SpawnParticlesKind59AtCell.call_original(c, x, y);
  });
  EXPECT_EQ(call(SpawnParticlesKind59AtCell, 1u, 2u), 0);
}

TEST_F(CellSpawnerTest, FullPoolStillDrawsEverything) {
  fill_pool();
  EXPECT_EQ(call(SpawnModelsKind29AtCell, 1u, 2u, 100), 1);
  EXPECT_EQ(draws.size(), 24u * 4);  // one dropped draw per record
  EXPECT_EQ(draws[2], (std::pair<int32_t, int32_t>{40, 140}));
  EXPECT_EQ(draws[4 * 20 + 2], (std::pair<int32_t, int32_t>{40, 100}));
  draws.clear();
  EXPECT_EQ(call(SpawnParticlesKind65AtCell, 1u, 2u, 2u, 2u), 1);
  EXPECT_EQ(draws.size(), 800u);
  draws.clear();
  EXPECT_EQ(call(SpawnParticlesKind66AtCell, 1u, 2u), 1);
  EXPECT_EQ(draws.size(), 400u);
  call(ClearEffectPool);
  plan({0.25, 0.75});
  EXPECT_EQ(call(SpawnParticlesKind66AtCell, 1u, 2u), 1);
  EXPECT_EQ(live_records(), 200);
  EXPECT_EQ(effect(0), (SpawnRecord{66, 2, 3200 + 800, 6400 - 800, 500, 5, 0, 0, 20, 0, 0, 0, 5, 0}));
  EXPECT_EQ(slice(199, 4, 5), (SpawnRecord{500 + 16 * 199}));
}

TEST_F(CellSpawnerTest, Kind47RingClearsTheSignal) {
  plant32(kEffectHitSignal, 1);
  EXPECT_EQ(call(SpawnParticlesKind47AtCell, 1u, 2u), 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  EXPECT_EQ(live_records(), 30);
  const SpawnRecord first = effect(0);
  EXPECT_EQ(slice(0, 0, 9), (SpawnRecord{47, 2, 3200, 6400, 3700, 3, 0, 0, 16}));
  EXPECT_EQ(first[13], 0);
  EXPECT_EQ(effect(29)[13], 29);
  // SpawnRecord 0 points 409 steps turned, at four times the ring's radius.
  EXPECT_NEAR(std::hypot(first[9], first[10]), 640, 4);
  EXPECT_TRUE(draws.empty());
}

TEST_F(CellSpawnerTest, Kind17And43HandsOverByOption) {
  auto kind59 = &fake(SpawnParticlesKind59AtCell.address).returns(0);
  option_word10 = 1;  // before any look-up
  EXPECT_EQ(call(SpawnModelsKind17And43AtCell, 9u, 9u), 1);
  EXPECT_EQ(kind59->count(), 1u);
  option_word10 = 2;
  EXPECT_EQ(call(SpawnModelsKind17And43AtCell, 0u, 0u), 0);  // no unit, even so
  EXPECT_EQ(call(SpawnModelsKind17And43AtCell, 1u, 2u), 1);  // owned: handed over
  EXPECT_EQ(kind59->count(), 2u);
  EXPECT_EQ(live_records(), 0);
  plant8(kUnits + kUnitRecordSize * 7 + kUnitOwner, 255);
  plan({0.5, 0.5, 0.25, 0.5});
  EXPECT_EQ(call(SpawnModelsKind17And43AtCell, 1u, 2u), 1);
  EXPECT_EQ(kind59->count(), 2u);
  EXPECT_EQ(live_records(), 30);
  EXPECT_EQ(effect(0), (SpawnRecord{17, 0, 3200, 6400, 500 + 1200, 0, 0, 0, 15, 25, 50, 750, 0, 0}));
  EXPECT_EQ(effect(1)[0], 43);
  EXPECT_EQ(effect(1)[11], 750 + 1600);
  EXPECT_EQ(effect(29)[13], 7);
  EXPECT_EQ(draws.size(), 15u * 7);
}

TEST_F(CellSpawnerTest, Kind13Variants) {
  for (auto [variant, count, life] : {std::tuple{0u, 30, 5}, {1u, 50, 60}, {2u, 60, 20}, {256u, 30, 5}, {3u, 0, 0}}) {
    call(ClearEffectPool);
    EXPECT_EQ(call(SpawnEffectKind13AtCell, 1u, 2u, variant), 1);
    EXPECT_EQ(live_records(), count) << variant;
    if (count > 0) {
      EXPECT_EQ(effect(0)[8], life);
    }
  }
  // Each record faces along its ring direction (speed 10 in variant 256).
  const SpawnRecord e = effect(29);
  EXPECT_EQ(angle_calls.back(), (std::vector<int32_t>{3200, 6400, 500, 3200 + e[9] / 10, 6400 + e[10] / 10, 500}));
  // The ring turns by 4096 / 30 = 136 a record: the first is 136 round from
  // the x axis (1600 x sin 136 / 4096 of a turn = 331 across), the fifteenth
  // 2040 round, all but opposite (the turns' rounding lengthens it a little).
  call(ClearEffectPool);
  call(SpawnEffectKind13AtCell, 1u, 2u, 0u);
  EXPECT_NEAR(std::abs(effect(0)[10]), 331, 12);
  EXPECT_NEAR(effect(0)[9], 1565, 12);
  EXPECT_LT(effect(14)[9], -1500);
  EXPECT_LT(std::abs(effect(14)[10]), 100);
}

TEST_F(CellSpawnerTest, Kind14MarkerAroundTheUnit) {
  // The radius follows the type's multi-cell flag; a flag neither 0 nor 1
  // puts all four records on the object.
  for (auto [flag, radius] : {std::pair{0, 4800}, {1, 9600}, {2, 0}}) {
    SCOPED_TRACE(flag);
    call(ClearEffectPool);
    plant8(unit_type_record(kSpawnType) + kTypeMultiCell, static_cast<uint8_t>(flag));
    EXPECT_EQ(call(SpawnEffectKind14AtCell, 1u, 2u), 1);
    ASSERT_EQ(live_records(), 4);
    // The last record stands back on the x axis, the radius out.
    EXPECT_NEAR(effect(3)[2], 3200 + radius, 8);
    EXPECT_NEAR(effect(3)[3], 6400, 8);
    // the first a quarter turn round, on the y axis
    EXPECT_NEAR(effect(0)[2], 3200, 8);
    EXPECT_NEAR(std::abs(effect(0)[3] - 6400), radius, 8);
    EXPECT_EQ(effect(3)[9], 3200);
    EXPECT_EQ(effect(3)[10], 6400);
    EXPECT_EQ(effect(3)[8], 15);
    if (radius == 0) {
      for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(slice(i, 2, 4), (SpawnRecord{3200, 6400}));
    }
  }
}

TEST_F(CellSpawnerTest, RingsAndNameCounters) {
  call(SpawnModelAndParticlesKind36And44AtCell, 1u, 2u, 0u);
  EXPECT_EQ(live_records(), 60);
  EXPECT_EQ(effect(29)[13], 14);
  EXPECT_EQ(effect(30)[0], 36);
  EXPECT_EQ(effect(30)[4], 3700);
  EXPECT_EQ(effect(30)[13], 10);
  // The ring's models fly out at four times the turned 160: about 640 in
  // every direction (each turn of the 2.14 rotation adds a little).
  for (int32_t i = 30; i < 60; ++i) EXPECT_NEAR(std::hypot(effect(i)[9], effect(i)[10]), 640.0, 80.0) << i;
  // Every fourth model of the ring takes the second name.
  std::vector<std::string> names;
  for (size_t i = 0; i < looked_up.size(); ++i) names.push_back(guest_text(looked_up[i]));
  plant_cstr(0x4c23d4, "ring");
  plant_cstr(0x4c23e4, "fourth");
  looked_up.clear();
  std::vector<std::string> got;
  stand_in(FindEngineResource, [&](GuestContext& c, uint32_t name) {
    got.push_back(recomp::read_guest_bytes_until_nul(c, name, 100));
    return kModelHandle;
  });
  call(ClearEffectPool);
  call(SpawnModelAndParticlesKind36And44AtCell, 1u, 2u, 0u);
  ASSERT_EQ(got.size(), 30u);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i % 4 == 3 ? "fourth" : "ring") << i;

  call(ClearEffectPool);
  call(SpawnParticlesKind9AtCell, 1u, 2u);
  EXPECT_EQ(live_records(), 20);
  EXPECT_EQ(effect(0)[11], 800);
  call(ClearEffectPool);
  call(SpawnParticlesKind67AtCell, 1u, 2u);
  EXPECT_EQ(live_records(), 150);
  EXPECT_EQ(effect(149)[13], 18);
  EXPECT_EQ(effect(0)[4], 500 - 3200);
}

TEST_F(CellSpawnerTest, DebrisAtAHeight) {
  plan({0.5, 0.5, 0.5, 0.5});
  call(SpawnModelsKind0AtCell, 1u, 2u, 7777);
  EXPECT_EQ(effect(0), (SpawnRecord{0, 0, 3200, 6400, 7777, 0, 0, 0, 50, -50, -50, -10, 0, 2}));
  EXPECT_EQ(live_records(), 24);
  EXPECT_EQ(looked_up[19], 0x4c23c4u);
  EXPECT_EQ(looked_up[20], 0x4c2324u);
}

TEST_F(CellSpawnerTest, UnitRings) {
  // The pair's names through the game's table.
  plant_dwords(0x4232d0, {0x4231c6, 0x4231bb, 0x4231b0, 0x4231a5});
  std::vector<std::string> got;
  stand_in(FindEngineResource, [&](GuestContext& c, uint32_t name) {
    got.push_back(recomp::read_guest_bytes_until_nul(c, name, 100));
    return kModelHandle;
  });
  plant_cstr(0x4c243c, "a");
  plant_cstr(0x4c242c, "b");
  plant_cstr(0x4c241c, "c");
  plant_cstr(0x4c2410, "d");
  EXPECT_EQ(call(SpawnModelPairKind37AtCell, 1u, 2u), 1);
  EXPECT_EQ(got, (std::vector<std::string>{"d", "d", "c", "c", "b", "b", "a", "a"}));
  // A pair shares its angles; the second stands opposite the first.
  const SpawnRecord a = effect(0), b = effect(1);
  EXPECT_EQ(a[5], b[5]);
  EXPECT_EQ(a[7], b[7]);
  EXPECT_EQ(a[2] - 3200, 3200 - b[2]);
  EXPECT_EQ(a[4], 500 + 160);
  call(ClearEffectPool);
  plant8(unit_type_record(kSpawnType) + kTypeMultiCell, 7);
  call(SpawnModelKind37AtCell, 1u, 2u);
  EXPECT_EQ(live_records(), 4);
  EXPECT_EQ(slice(2, 2, 5), (SpawnRecord{3200, 6400, 660}));
}

TEST_F(CellSpawnerTest, RandomBursts) {
  plan({0.5, 0.5, 0.5, 0.9, 0.25, 0.75, 0.5});
  call(SpawnParticlesKind10AtCell, 1u, 2u, 255u);
  EXPECT_EQ(effect(0), (SpawnRecord{10, 2, 3200 + 0, 6400 + 400, 500 - 400, 0, 0, 0, 20, 0, 0, 400, 20, 1}));
  call(ClearEffectPool);
  plant_cstr(0x4c23e4, "sixteen");
  plant_cstr(0x4c23d4, "thirty-six");
  looked_up_names.clear();
  call(SpawnModelsKind31AtCell, 1u, 2u);
  ASSERT_EQ(looked_up_names.size(), 50u);
  EXPECT_EQ(looked_up_names[0], "sixteen");
  EXPECT_EQ(looked_up_names[1], "thirty-six");
  EXPECT_EQ(looked_up_names[48], "sixteen");
  EXPECT_EQ(live_records(), 50);
  EXPECT_EQ(effect(5)[13], 0);
  EXPECT_EQ(effect(48)[13], 8);
  EXPECT_EQ(effect(49)[13], 8);
  call(ClearEffectPool);
  draws.clear();
  call(SpawnModelKind5AndParticlesKind10AtCell, 1u, 2u);
  EXPECT_EQ(live_records(), 35);
  EXPECT_EQ(draws.size(), 30u * 7 + 5u * 6);
  EXPECT_EQ(draws[30 * 7], (std::pair<int32_t, int32_t>{100, 500}));
  call(ClearEffectPool);
  plant_cstr(unit_type_record(kSpawnType) + kTypeModelName, "unit.mdl");
  call(SpawnModelsKind3AtCell, 1u, 2u, 9u);
  EXPECT_EQ(effect(0), (SpawnRecord{3, 0, 3200, 6400, 500, 0, 0, 0, 10, 0, 0, 800, 0, 9}));
  EXPECT_EQ(looked_up.back(), unit_type_record(kSpawnType) + kTypeModelName);
}

// The bursts at the object, each record's draws in its own order (the plan
// is taken in the order the draws are made): the first record and its
// draws, the model each looks up, the number of records.
TEST_F(CellSpawnerTest, BurstsAtTheObjectDrawInTheirOwnOrder) {
  plant_cstr(0x4c24f8, "kind24");
  plant_cstr(0x4c23c4, "kind5");
  struct Case {
    const char* what;
    uint32_t address;
    std::vector<double> plan;
    SpawnRecord first;
    Draws first_draws;
    const char* model;
    int32_t records;
  };
  const std::vector<Case> cases = {
      // vz, vx, vy
      {"Kind24", SpawnModelsKind24AtCell.address, {0.25, 0.5, 0.75},
       {24, 0, 3200, 6400, 500, 0, 0, 0, 60, 0, 150, 275, 0, 0},
       {{200, 300}, {-300, 600}, {-300, 600}}, "kind24", 40},
      // vz, vx, vy, +40, +38, +36
      {"Kind5", SpawnModelKind5AtCell.address, {0.25, 0.5, 0.75, 0.125, 0.375, 0.625},
       {5, 0, 3200, 6400, 500, 2560, 1536, 512, 100, 0, 150, 775, 0, 0},
       {{600, 700}, {-300, 600}, {-300, 600}, {0, 4096}, {0, 4096}, {0, 4096}}, "kind5", 15},
      // size, vy, vx
      {"Kind59", SpawnParticlesKind59AtCell.address, {0.5, 0.25, 0.75},
       {59, 2, 3200, 6400, 500, 1, 0, 0, 20, 500, -500, 0, 15, 0},
       {{5, 20}, {-1000, 2000}, {-1000, 2000}}, nullptr, 1},
  };
  for_each_case(cases, [&](const Case& c) {
    call(ClearEffectPool);
    draws.clear();
    fractions.assign(c.plan.begin(), c.plan.end());
    looked_up_names.clear();
    EXPECT_EQ(spawner(c.address, 1, 2), 1) << c.what;
    EXPECT_EQ(live_records(), c.records) << c.what;
    EXPECT_EQ(effect(0), c.first) << c.what;
    ASSERT_GE(draws.size(), c.first_draws.size()) << c.what;
    EXPECT_EQ(Draws(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(c.first_draws.size())), c.first_draws)
        << c.what;
    EXPECT_EQ(draws.size(), c.first_draws.size() * static_cast<size_t>(c.records)) << c.what;
    if (c.model) {
      ASSERT_FALSE(looked_up_names.empty()) << c.what;
      EXPECT_EQ(looked_up_names.front(), c.model) << c.what;
    }
  });
}

// Fifteen passes of two rising particles each, a pass a frame later.
TEST_F(CellSpawnerTest, BurstOfRisingParticles) {
  plan({0.5, 0.25, 0.5});
  EXPECT_EQ(call(SpawnParticleBurstKind10AtCell, 1u, 2u), 1);
  EXPECT_EQ(live_records(), 30);
  EXPECT_EQ(effect(0), (SpawnRecord{10, 2, 3200, 6400, 500, 4, 0, 0, 20, 0, -24, 400, 10, 0}));
  EXPECT_EQ(effect(1)[13], 0);
  EXPECT_EQ(effect(28)[13], 14);
  EXPECT_EQ(effect(29)[13], 14);
}

// Ten pieces of debris, thrown and turned at random, the two names in turn.
TEST_F(CellSpawnerTest, DebrisAroundTheCell) {
  plant_cstr(0x4c251c, "even");
  plant_cstr(0x4c252c, "odd");
  looked_up_names.clear();
  plan({0.5, 0.25, 0.5, 0.25, 0.5, 0.75});
  EXPECT_EQ(call(SpawnModelsKind5AroundCell, 1u, 2u), 1);
  EXPECT_EQ(live_records(), 10);
  EXPECT_EQ(effect(0), (SpawnRecord{5, 0, 3200, 6400, 500, 3072, 2048, 1024, 100, 0, -250, 750, 0, 0}));
  EXPECT_EQ(Draws(draws.begin(), draws.begin() + 6),
            (Draws{{-500, 1000}, {-500, 1000}, {500, 500}, {0, 4096}, {0, 4096}, {0, 4096}}));
  ASSERT_EQ(looked_up_names.size(), 10u);
  EXPECT_EQ(looked_up_names[0], "even");
  EXPECT_EQ(looked_up_names[1], "odd");
  EXPECT_EQ(looked_up_names[9], "odd");
}

TEST_F(CellSpawnerTest, Layers) {
  call(SpawnParticlesKind50AtCell, 1u, 2u, 0u);
  EXPECT_EQ(live_records(), 27);
  EXPECT_EQ(effect(14)[5], 0);  // layer 4
  EXPECT_EQ(effect(15)[5], 2);  // layer 5
  EXPECT_EQ(effect(26)[13], 8);
  EXPECT_EQ(effect(26)[12], 5 + 16);
  call(ClearEffectPool);
  draws.clear();
  EXPECT_EQ(call(SpawnParticleRowKind50AtCell, 1u, 2u, 0u, 2u), 1);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(call(SpawnParticleRowKind50AtCell, 1u, 2u, 0u, 1u), 1);
  EXPECT_EQ(live_records(), 9);
  EXPECT_EQ(effect(8)[6], 0);
  call(ClearEffectPool);
  call(SpawnParticleRowKind50AtCell, 1u, 2u, 0u, 256u);
  EXPECT_EQ(live_records(), 27);
  EXPECT_EQ(slice(26, 5, 7), (SpawnRecord{3, 4}));
  call(ClearEffectPool);
  draws.clear();
  plan({0.5, 0.25, 0.5, 0.5, 0.5, 0.75, 0.25});
  call(SpawnParticlesKind10And50AtCell, 1u, 2u, 0u);
  EXPECT_EQ(effect(0), (SpawnRecord{50, 2, 3200, 5600, 1300, 0, 0, 0, 8, 0, 0, 0, 12, 0}));
  EXPECT_EQ(effect(1), (SpawnRecord{10, 2, 3200, 6800, 1020, 4, 0, 0, 12, 0, 0, 800, 10, 2}));
  EXPECT_EQ(Draws(draws.begin(), draws.begin() + 7),
            (Draws{{-1600, 3200}, {-1600, 3200}, {0, 1600}, {5, 15}, {-800, 1600}, {-800, 1600}, {0, 800}}));
  EXPECT_EQ(live_records(), 27);
  EXPECT_EQ(effect(18)[5], 2);
  EXPECT_EQ(effect(1)[13], 2);
  call(ClearEffectPool);
  call(SpawnParticlesKind75AtCell, 1u, 2u, 0u);
  EXPECT_EQ(effect(0), (SpawnRecord{75, 2, 3200, 6400, 2100, 0, 0, 0, 10, 0, 0, 640, 30, 0}));
  EXPECT_EQ(effect(1), (SpawnRecord{75, 2, 3200, 6400, 2100, 0, 0, 0, 6, 0, 0, 480, 25, 0}));
  EXPECT_EQ(effect(2), (SpawnRecord{75, 2, 3200, 6400, 2100, 0, 0, 0, 5, 0, 0, 320, 20, 0}));
}

TEST_F(CellSpawnerTest, FallingModelLife) {
  for (auto [z, life] : {std::pair{0, 44}, {35000, 0}, {36000, 1}}) {
    call(ClearEffectPool);
    plant32(object(1, 2) + kCellObjectZ, static_cast<uint32_t>(z));
    plant32(kEffectHitSignal, 1);
    EXPECT_EQ(call(SpawnModelKind25AtCell, 1u, 2u, 4u), 1);
    EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
    EXPECT_EQ(live_records(), life == 0 ? 0 : 1) << z;
    if (life != 0) {
      EXPECT_EQ(effect(0), (SpawnRecord{25, 0, 3200, 6400, 48000, 0, 64, 0, life, 0, 0, -800, 0, 4}));
    }
  }
}

TEST_F(CellSpawnerTest, ColumnsAndBursts) {
  plan({0.5, 0.5});
  call(SpawnParticlesKind65AtCell, 1u, 2u, 2u, 2u);
  EXPECT_EQ(effect(0), (SpawnRecord{65, 2, 3200 - 1600, 6400 - 1600, 500, 5, 0, 0, 70, 6400, 6400, 3200, 5, 0}));
  EXPECT_EQ(effect(199)[13], 19);
  EXPECT_EQ(effect(199)[4], 500 + 3184);
  call(ClearEffectPool);
  plan({0.5, 0.25, 0.5, 0.2});
  call(SpawnParticlesKind60AtCell, 1u, 2u);
  EXPECT_EQ(effect(0), (SpawnRecord{60, 2, 3200, 6400, 500, 4, 0, 0, 8, 0, -240, 960, 9, 0}));
  EXPECT_EQ(effect(19)[4], 500 + 380);
  EXPECT_EQ(effect(19)[13], 19);
  call(ClearEffectPool);
  call(SpawnModelsKind20AtCell, 1u, 2u);
  EXPECT_EQ(live_records(), 30);
  EXPECT_EQ(effect(0)[4], 2900);
  call(ClearEffectPool);
  draws.clear();
  plan({0.25, 0.5, 0.75});
  call(SpawnModelsKind8AtCell, 1u, 2u);
  EXPECT_EQ(live_records(), 3);
  EXPECT_EQ(effect(0), (SpawnRecord{8, 0, 3200, 6400, 1460, 0, 0, 0, 10, 0, 0, 0, 0, 0}));
  // Each of the others: angle, row and column drawn in that order.
  EXPECT_EQ(effect(1), (SpawnRecord{8, 0, 3200, 6400, 1460, 3071, 2047, 1023, 20, 0, 0, 0, 0, 3}));
  EXPECT_EQ(draws, (Draws(6, {0, 4095})));
  EXPECT_EQ(effect(2)[13], 3);
  call(ClearEffectPool);
  draws.clear();
  call(SpawnModelsKind34AtCell, 1u, 2u, 3u);
  EXPECT_EQ(draws.size(), 400u);
  EXPECT_EQ(effect(0)[13], 3);
}

// ---- columns of kind-18 models ----

class ColumnTest : public CellSpawnerTest {
 protected:
  ColumnTest() {
    plant_dwords(0x421c0c, {0x4217cf, 0x421802, 0x421835, 0x421865, 0x421895});
    plant_dwords(0x421c20, {0x421994, 0x42199f, 0x4219aa, 0x4219b3});
    plant_dwords(0x421c30, {0x421a4a, 0x421a7d, 0x421ab0, 0x421ae0, 0x421b10});
    plant_dwords(0x42242c, {0x422066, 0x422109, 0x4221ac, 0x422272, 0x422272, 0x422272, 0x422249, 0x422272});
    plant_dwords(0x42244c, {0x42237d, 0x422388, 0x422393, 0x42239c});
    plant_f64(0x4b1268, 5.0);
    // The model names of the type cases (the empty choice is the empty text).
    uint32_t n = 0;
    for (uint32_t name : {0x4c2388u, 0x4c2394u, 0x4c23a0u, 0x4c2364u, 0x4c2370u, 0x4c237cu, 0x4c2340u, 0x4c234cu,
                          0x4c2358u, 0x4c2334u})
      plant_cstr(name, "model" + std::to_string(n++));
    // The rotating names of the series and of the trailing models.
    n = 0;
    for (uint32_t name : {0x4c2324u, 0x4c2314u, 0x4c2304u, 0x4c22f4u, 0x4c22e4u})
      plant_cstr(name, "series" + std::to_string(n++));
    plant_cstr(0x4c22d8, "trailA");
    plant_cstr(0x4c22cc, "trailB");
    plant_cstr(0x4c22c0, "trailC");
  }
  // A leading model and its four trailing ones; the fourth keeps the third's name.
  static void add_column(std::vector<std::string>& names, const std::string& lead) {
    names.insert(names.end(), {lead, "trailA", "trailB", "trailC", "trailC"});
  }
};

TEST_F(ColumnTest, Kind18ColumnsByDisplayMode) {
  EXPECT_EQ(call(SpawnModelsKind18AtCell, 1u, 2u), 1);
  EXPECT_EQ(live_records(), 30);
  // Five columns with the five series names in turn, then five single models
  // that start the series again.
  std::vector<std::string> names;
  for (int pass = 0; pass < 5; ++pass) add_column(names, "series" + std::to_string(pass));
  for (int pass = 0; pass < 5; ++pass) names.push_back("series" + std::to_string(pass));
  EXPECT_EQ(looked_up_names, names);
  // Per pass velocity x, y and z, height and start delay: wide, then narrow.
  Draws expected;
  for (int pass = 0; pass < 5; ++pass)
    expected.insert(expected.end(), {{-1000, 2000}, {-1000, 2000}, {-1000, 2000}, {0, 3200}, {0, 3}});
  for (int pass = 0; pass < 5; ++pass)
    expected.insert(expected.end(), {{-250, 500}, {-250, 500}, {0, 500}, {0, 3200}, {0, 3}});
  EXPECT_EQ(draws, expected);
  EXPECT_EQ(effect(0)[4], 500 + 160);
  EXPECT_EQ(effect(1)[8], 30);
  EXPECT_EQ(effect(4)[13], 4);
  EXPECT_EQ(slice(25, 9, 12), (SpawnRecord{-250, -250, 500}));  // the narrow passes rise by 500 and their draw
  call(ClearEffectPool);
  looked_up_names.clear();
  display_mode = 3;
  EXPECT_EQ(call(SpawnModelsKind18AtCell, 1u, 2u), 1);
  EXPECT_EQ(live_records(), 65);
  // Twelve columns: the series names go round twice and on to the third.
  names.clear();
  for (int pass = 0; pass < 12; ++pass) add_column(names, "series" + std::to_string(pass % 5));
  for (int pass = 0; pass < 5; ++pass) names.push_back("series" + std::to_string(pass));
  EXPECT_EQ(looked_up_names, names);
}

TEST_F(ColumnTest, Kind18WithParticlesByUnitType) {
  auto spray = &fake(SpawnParticlesKind60TowardCell.address).returns(1);
  // A type without columns of its own: the spray and the plain columns.
  EXPECT_EQ(call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u), 1);
  EXPECT_EQ(spray->count(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(spray->last().args, spray->last().args + 5), (std::vector<uint32_t>{1, 2, 1, 2, 1}));
  EXPECT_EQ(live_records(), 30);
  spray->returns(0);
  EXPECT_EQ(call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u), 0);

  // Type 50: three named passes of five, the fourth pass spawns nothing.
  call(ClearEffectPool);
  plant8(kUnits + kUnitRecordSize * 7 + kUnitTypeIndex, 50);
  plant8(unit_type_record(50) + kTypeSizeClass, 2);
  draws.clear();
  looked_up_names.clear();
  EXPECT_EQ(call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u), 1);
  EXPECT_EQ(live_records(), 2 + 2 + 15);
  // The threshold draw; start delay and velocity z, y, x of the two models;
  // velocity x, y, z and height of the three passes.
  Draws expected = {{0, 10}};
  for (int model = 0; model < 2; ++model)
    expected.insert(expected.end(), {{0, 3}, {500, 1000}, {500, 1000}, {500, 1000}});
  for (int pass = 0; pass < 3; ++pass)
    expected.insert(expected.end(), {{-600, 1200}, {-600, 1200}, {500, 700}, {0, 1600}});
  EXPECT_EQ(draws, expected);
  std::vector<std::string> names = {"series4", "series4"};  // the two models take the series' last name
  for (const char* lead : {"model0", "model1", "model2"}) add_column(names, lead);
  EXPECT_EQ(looked_up_names, names);
  EXPECT_EQ(effect(2), (SpawnRecord{51, 2, 3200, 6400, 660, 7, 0, 0, 16, 0, 0, 0, 25, 0}));
  EXPECT_EQ(effect(3)[4], 1160);
  // A pass's lead: half the first two draws as its x and y speed, the third as z.
  call(ClearEffectPool);
  plan({0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75, 0.25, 0, 0});
  call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u);
  EXPECT_EQ(slice(4, 9, 12), (SpawnRecord{150, -150, 500}));
  // Type 56: the one model in all four passes.
  call(ClearEffectPool);
  plant8(kUnits + kUnitRecordSize * 7 + kUnitTypeIndex, 56);
  looked_up_names.clear();
  call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u);
  EXPECT_EQ(live_records(), 4 + 20);
  names = {"series4", "series4"};
  for (int pass = 0; pass < 4; ++pass) add_column(names, "model9");
  EXPECT_EQ(looked_up_names, names);
  // Above the threshold: the plain columns instead; at it, the type's own.
  call(ClearEffectPool);
  spray->returns(1);
  plan({0.5});
  call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u);
  EXPECT_EQ(spray->count(), 2u);
  call(ClearEffectPool);
  plan({0.6});
  call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u);
  EXPECT_EQ(spray->count(), 3u);
}

// Option word 10 at 1 hands every call over to kind 59; at 2 only those of
// a unit with an owner.
TEST_F(ColumnTest, Kind18WithParticlesHandsOverToKind59) {
  auto kind59 = &fake(SpawnParticlesKind59AtCell.address).returns(0);
  auto spray = &fake(SpawnParticlesKind60TowardCell.address).returns(1);
  struct Case {
    int32_t option;
    uint8_t owner;
    bool handed_over;
  } cases[] = {{1, 255, true}, {2, 0, true}, {2, 255, false}, {3, 0, false}};  // 255: no owner
  for_each_case(cases, [&](const Case& c) {
    call(ClearEffectPool);
    option_word10 = c.option;
    plant8(kUnits + kUnitRecordSize * 7 + kUnitOwner, c.owner);
    EXPECT_EQ(call(SpawnModelsKind18WithParticlesKind51AtCell, 1u, 2u), 1);
    EXPECT_EQ(kind59->count(), c.handed_over ? 1u : 0u);
    EXPECT_EQ(spray->count(), c.handed_over ? 0u : 1u);
    EXPECT_EQ(live_records(), c.handed_over ? 0 : 30);
  });
  // At 2 the owner is asked of the unit, so a cell without one fails first.
  forget_fake_calls();
  option_word10 = 2;
  EXPECT_EQ(call(SpawnModelsKind18WithParticlesKind51AtCell, 0u, 0u), 0);
  EXPECT_EQ(kind59->count(), 0u);
}

}  // namespace
}  // namespace game::exe::test
