/*
 * Drives the effect pool, its frame step and its emitters by planting guest memory, calling the
 * engine functions and reading the bytes back. The pool tests cover a record's life from spawn to
 * release. The step tests build on them and let whole frames run over planted records, watching
 * the live count and the render calls. The emitter tests put fakes in place of the spawners, so an
 * emitter's decision to spawn shows as a call and not as a record. Pool, live count, hit signal
 * and emitter slots all sit in guest memory, so a test plants what it needs before the first call.
 */
#include "effects/effects_fixture.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kModel = 0x4c2504u;
constexpr uint32_t kEndEntry = 0x420805u;  // the update's plain end

// Adds a spawn helper that the step and emitter fixtures inherit.
class EffectPoolTest : public EffectsTest {
 protected:
  // Fixes the arguments few tests care about: position (10, 20, 30), kind 5, velocity (-1, -2,
  // -3), size 9 and delay 4. The answer is the index of the record taken, or -1 on refusal.
  int32_t spawn(uint32_t cls, uint32_t life, uint32_t name = kModel, uint32_t col = 1, uint32_t row = 2,
                uint32_t ang = 3) {
    return call(SpawnEffect, name, cls, 10, 20, 30, col, row, ang, 5u, life, -1, -2, -3, 9u, 4u);
  }
};

TEST_F(EffectPoolTest, SpawnFillsTheLowestFreeRecord) {
  put_effect(0, 0, 5);
  put_effect(2, 0, 5);
  // Leftovers from an earlier effect show which fields a spawn resets: the spare word goes to 0,
  // while the word at kEffectAux42 isn't written.
  plant32(record(1) + kEffectSpare, 99);
  plant16(record(1) + kEffectAux42, 1234);
  // Records 0 and 2 are taken, so answer 1 proves that the gap is used before the free space
  // behind record 2. The oversized arguments show the stored widths: 0xfffe0005 keeps its low 16
  // bits, 5, and life 307 - 256 leaves 51.
  EXPECT_EQ(spawn(kEffectActionModel, 300 + 7, kModel, 70000, 0x1ffff, 0xfffe0005), 1);
  const uint32_t r = record(1);
  EXPECT_EQ(ctx.read_i32(r + kEffectInUse), 1);
  EXPECT_EQ(ctx.read_i32(r + kEffectHandle), kModelHandle);
  EXPECT_EQ(ctx.read_i32(r + kEffectX), 10);
  EXPECT_EQ(ctx.read_i32(r + kEffectZ), 30);
  EXPECT_EQ(ctx.read16(r + kEffectCol), 4464);  // low 16 bits of 70000
  EXPECT_EQ(ctx.read16(r + kEffectRow), 0xffff);
  EXPECT_EQ(ctx.read16(r + kEffectAng), 5);
  EXPECT_EQ(ctx.read8(r + kEffectKind), 5);
  EXPECT_EQ(ctx.read8(r + kEffectLife), 51);  // low byte of 307
  EXPECT_EQ(ctx.read_i32(r + kEffectVz), -3);
  EXPECT_EQ(ctx.read8(r + kEffectSize), 9);
  EXPECT_EQ(ctx.read8(r + kEffectDelay), 4);
  EXPECT_EQ(ctx.read8(r + kEffectClass), kEffectActionModel);
  EXPECT_EQ(ctx.read_i32(r + kEffectSpare), 0);
  EXPECT_EQ(ctx.read16(r + kEffectAux42), 1234);  // the previous effect's word stays
  EXPECT_EQ(looked_up, std::vector<uint32_t>{kModel});
}

TEST_F(EffectPoolTest, ParticlesNeverLookTheirNameUp) {
  // The pool starts empty, so the three spawns of this test answer 0, 1 and 2. Particles get
  // handle -1 because no lookup supplies one.
  EXPECT_EQ(spawn(kEffectActionParticle, 5, texts::kEmptyText), 0);
  EXPECT_EQ(spawn(kEffectAmbientParticle, 5, 0), 1);
  EXPECT_EQ(ctx.read_i32(record(0) + kEffectHandle), -1);
  EXPECT_EQ(ctx.read_i32(record(1) + kEffectHandle), -1);
  EXPECT_TRUE(looked_up.empty());
  // Any class other than 2 and 3 is a model.
  EXPECT_EQ(spawn(9, 5), 2);
  EXPECT_EQ(looked_up.size(), 1u);
}

TEST_F(EffectPoolTest, SpawnRefusals) {
  // Life byte 0, also as 256: nothing looked at.
  EXPECT_EQ(spawn(kEffectActionModel, 0), -1);
  EXPECT_EQ(spawn(kEffectActionModel, 256), -1);
  EXPECT_TRUE(looked_up.empty());
  // An unknown model leaves the record free.
  unknown_models.insert(kModel);
  // The in-use flag must not stay set after a failed lookup, or each refused spawn would use up a
  // record until something freed it.
  EXPECT_EQ(spawn(kEffectActionModel, 5), -1);
  EXPECT_EQ(live_records(), 0);
  // A full pool answers -1 without asking the engine.
  looked_up.clear();
  // Together with the refusal above this fixes the order of the checks: life first, then a free
  // record, then the model lookup.
  fill_pool();
  EXPECT_EQ(spawn(kEffectActionModel, 5), -1);
  EXPECT_TRUE(looked_up.empty());
  // The 451st record of the block is never taken.
  EXPECT_EQ(ctx.read_i32(record(kEffectCount) + kEffectInUse), 0);
}

TEST_F(EffectPoolTest, FreeEffectBoundsAndReuse) {
  fill_pool();
  // Valid indices run from 0 to 449. Freeing is repeatable: a record already free still answers 1,
  // and 0 is kept for an index out of range.
  EXPECT_EQ(call(FreeEffect, 449), 1);
  EXPECT_FALSE(live(449));
  EXPECT_EQ(call(FreeEffect, 449), 1);  // already free
  EXPECT_EQ(call(FreeEffect, 450), 0);
  EXPECT_EQ(call(FreeEffect, -1), 0);
  EXPECT_EQ(live_records(), 449);
  // Record 449 is free as well, so the spawn answering 17 shows that the lowest index wins, not
  // the one freed first.
  EXPECT_EQ(call(FreeEffect, 17), 1);
  EXPECT_EQ(spawn(kEffectActionParticle, 5), 17);
}

TEST_F(EffectPoolTest, FindFirstLiveEffect) {
  // Four distinct values make an unwanted write to one of the outputs visible.
  plant_dwords(kWord, {111, 222, 333, 444});
  put_effect(kEffectCount, 0, 5);  // past the pool: not one of its records
  call(FindFirstLiveEffect, kWord, kWord + 4, kWord + 8, kWord + 12);
  EXPECT_EQ(ctx.read32(kWord), 111u);  // nothing live: nothing written
  EXPECT_EQ(ctx.read32(kWord + 12), 444u);
  // Record 7 goes live before record 3, so the search must follow the index and not the order of
  // planting. The outputs are x, y, z and then the index.
  put_effect(7, 0, 5);
  plant32(record(3) + kEffectX, 5);
  plant32(record(3) + kEffectY, 6);
  plant32(record(3) + kEffectZ, 7);
  // put_effect doesn't touch the coordinates, so those planted just above stay in the record.
  put_effect(3, 0, 5);
  call(FindFirstLiveEffect, kWord, kWord + 4, kWord + 8, kWord + 12);
  EXPECT_EQ(ctx.read32(kWord), 5u);
  EXPECT_EQ(ctx.read32(kWord + 4), 6u);
  EXPECT_EQ(ctx.read32(kWord + 8), 7u);
  EXPECT_EQ(ctx.read32(kWord + 12), 3u);
}

TEST_F(EffectPoolTest, ClearingKeepsTheSharedWords) {
  fill_pool();
  // Both words are planted non-zero, since a clear that reached them would otherwise go unnoticed.
  plant32(kEffectHitSignal, 1);
  plant32(kLiveEffectCount, 12);
  call(ClearEffectPool);
  EXPECT_EQ(live_records(), 0);
  EXPECT_EQ(call(GetEffectHitSignal), 1);
  EXPECT_EQ(call(GetLiveEffectCount), 12);
  fill_pool();
  // live_records stops at the pool's end, so this extra record needs its own check below. A
  // release loop running one too far would free it.
  put_effect(kEffectCount, 0, 5);  // past the pool
  EXPECT_EQ(call(FreeAllEffects), 1);
  EXPECT_EQ(live_records(), 0);
  EXPECT_TRUE(live(kEffectCount));
  EXPECT_EQ(call(GetLiveEffectCount), 12);
  call(ClearEffectHitSignal);
  EXPECT_EQ(call(GetEffectHitSignal), 0);
}

TEST_F(EffectPoolTest, InitAllocatesAndSwitchesTheEmittersOff) {
  // 1 + n % 7 gives types 1 to 7 and never 0, so each slot has something to switch off.
  for (int32_t n = 0; n < kEmitterCount; ++n) plant8(emitter_slot(n) + kEmitterType, static_cast<uint8_t>(1 + n % 7));
  plant32(emitter_slot(4) + kEmitterX, 1600);
  plant8(emitter_slot(4) + kEmitterCountdown, 3);
  // Gives up the block the fixture planted and sets the index to -1, so a valid index afterwards
  // can only come from the allocation.
  plant32(memory_block_entry(kPoolBlock) + kBlockInUse, 0);
  plant32(kEffectPoolBlockIndex, 0xffffffffu);
  ASSERT_EQ(call(InitEffectPool), 1);
  const int32_t block = ctx.read_i32(kEffectPoolBlockIndex);
  // Stops here on a negative index, because the next line uses it to address the block table.
  ASSERT_GE(block, 0);
  EXPECT_EQ(ctx.read32(memory_block_entry(block) + kBlockBytes), kEffectPoolBytes);
  for (int32_t n = 0; n < kEmitterCount; ++n) EXPECT_EQ(ctx.read8(emitter_slot(n) + kEmitterType), 0) << n;
  // Switching off clears just the type byte. Position and countdown keep their old values until
  // the slot is set again.
  EXPECT_EQ(ctx.read_i32(emitter_slot(4) + kEmitterX), 1600);
  EXPECT_EQ(ctx.read8(emitter_slot(4) + kEmitterCountdown), 3);
  EXPECT_EQ(call(FreeEffectPool), 1);
  EXPECT_EQ(call(FreeEffectPool), 1);  // a second release fails and is only logged
}

TEST_F(EffectPoolTest, InitWithoutAFreeBlockFailsAndClearsNothing) {
  // With each block marked in use the allocation has nothing to take. The old index, the live
  // record and the emitter type must all survive the failure.
  for (int32_t i = 0; i < kMemoryBlockCount; ++i) plant32(memory_block_entry(i) + kBlockInUse, 1);
  put_effect(3, 5, 9);
  plant8(emitter_slot(4) + kEmitterType, 2);
  EXPECT_EQ(call(InitEffectPool), 0);
  EXPECT_EQ(ctx.read_i32(kEffectPoolBlockIndex), kPoolBlock);
  EXPECT_TRUE(live(3));
  EXPECT_EQ(ctx.read8(emitter_slot(4) + kEmitterType), 2);
}

// ---- the frame step and drawing ----

class EffectStepTest : public EffectPoolTest {
 protected:
  // Sends each kind to the plain end, so an update only counts down delay or life and no kind's
  // own behaviour interferes. A test that wants a behaviour plants its kind again.
  EffectStepTest() {
    for (uint8_t k = 0; k < kEffectKindCount; ++k) plant_kind(k, kEndEntry);
  }
  // Collects the argument that carries a record's address plus 4, in call order, so a test can
  // tell which records were drawn and in what sequence.
  std::vector<uint32_t> trees() {
    std::vector<uint32_t> out;
    for (const auto& c : render_tree->calls()) out.push_back(c.arg(1));
    return out;
  }
};

TEST_F(EffectStepTest, CountsDrawsAndUpdatesInIndexOrder) {
  put_effect(0, 0, 5, kEffectActionModel);
  put_effect(1, 0, 5, kEffectAmbientModel);
  put_effect(2, 0, 5, kEffectActionParticle);
  put_effect(3, 0, 5, kEffectAmbientParticle);
  put_effect(4, 0, 5, 7);  // any other class: a model, not counted
  put_effect(5, 0, 5, kEffectActionModel, 3);
  // A stale 99 shows that the step counts afresh instead of adding to the old total.
  plant32(kLiveEffectCount, 99);
  EXPECT_EQ(call(StepEffects), 1);
  // Records 0, 2 and 5 make the three. Both action classes count, even while a delay holds the
  // record back; the ambient classes don't.
  EXPECT_EQ(call(GetLiveEffectCount), 3);
  EXPECT_EQ(trees(), (std::vector<uint32_t>{record(0) + 4, record(1) + 4, record(4) + 4}));
  // Every record was updated: the lives counted down, the delay too.
  EXPECT_EQ(ctx.read8(record(3) + kEffectLife), 4);
  // Delay and life never run down together: the delay goes from 3 to 2 while the life stays at 5.
  EXPECT_EQ(ctx.read8(record(5) + kEffectDelay), 2);
  EXPECT_EQ(ctx.read8(record(5) + kEffectLife), 5);
}

TEST_F(EffectStepTest, ADelayedRecordIsCountedBeforeItIsDrawn) {
  // The draw looks at the delay before the update lowers it. Delay 3 reads 3, 2 and 1 in the first
  // three steps, reaches 0 at the end of the third, and the fourth step draws.
  put_effect(0, 0, 9, kEffectActionModel, 3);
  for (int frame = 0; frame < 3; ++frame) {
    call(StepEffects);
    EXPECT_EQ(call(GetLiveEffectCount), 1);
    EXPECT_EQ(render_tree->count(), 0u);
  }
  call(StepEffects);
  EXPECT_EQ(render_tree->count(), 1u);
}

TEST_F(EffectStepTest, TheCountDropsOnTheStepAfterTheLastRecordIsFreed) {
  // Reaching life 0 doesn't free the record. The next step counts it, finds the life used up and
  // frees it, so the count is 0 only on the third step.
  put_effect(0, 0, 1, kEffectActionParticle);
  call(StepEffects);  // last update: life 0
  EXPECT_EQ(call(GetLiveEffectCount), 1);
  call(StepEffects);  // freed, but counted in this step
  EXPECT_EQ(call(GetLiveEffectCount), 1);
  EXPECT_FALSE(live(0));
  call(StepEffects);
  EXPECT_EQ(call(GetLiveEffectCount), 0);
}

TEST_F(EffectStepTest, ARecordSpawnedAboveTheCurrentOneStepsInTheSameFrame) {
  // Kind 1's behaviour starts a follow-up, here two particles: the first
  // takes the free record below it, the second the one above.
  constexpr uint32_t kSignalBurst = 0x41f448u;
  plant_kind(1, kSignalBurst);
  // Calls the real SpawnEffect in the middle of the update loop. Record 1 is the one being
  // updated, so the free records found are 0 and then 2.
  stand_in(SpawnParticleAndModelKind51And34AtPoint, [](GuestContext& c, int32_t, int32_t, int32_t, uint32_t) {
    for (int i = 0; i < 2; ++i)
      SpawnEffect(c, texts::kEmptyText, kEffectActionParticle, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0);
    return 1;
  });
  put_effect(1, 1, 50, kEffectActionModel);
  call(StepEffects);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 5);  // waits for the next step
  EXPECT_EQ(ctx.read8(record(2) + kEffectLife), 4);  // updated in this one
  // Record 1 and the new record 2 are counted. Record 0 was filled after the loop had passed it,
  // so it is missing from this frame's count.
  EXPECT_EQ(call(GetLiveEffectCount), 2);
}

TEST_F(EffectStepTest, AFailedEmitterNoLongerFreezesTheRecords) {
  plant8(emitter_slot(0) + kEmitterType, 8);  // a type no particle case has
  put_effect(0, 0, 5, kEffectActionModel);
  plant32(kLiveEffectCount, 7);
  // The emitter's failure shows only in the answer 0; the count, the update and the drawing still
  // take place.
  EXPECT_EQ(call(StepEffects), 0);
  EXPECT_EQ(call(GetLiveEffectCount), 1);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 4);
  EXPECT_EQ(render_tree->count(), 1u);

  // The emitters behind the failed one still step.
  std::vector<uint32_t> stepped;
  // Records which slots are asked and lets slot 0 fail. The expected list {0, 3} also shows that
  // slots given no type here are passed over.
  stand_in(StepEffectEmitter, [&](GuestContext&, uint32_t n) {
    stepped.push_back(n);
    return n == 0 ? 0 : 1;
  });
  plant8(emitter_slot(3) + kEmitterType, 1);
  EXPECT_EQ(call(StepEffects), 0);
  EXPECT_EQ(stepped, (std::vector<uint32_t>{0, 3}));
}

TEST_F(EffectStepTest, DrawsStartedParticles) {
  const uint32_t a = put_effect(0, 0, 5, kEffectActionParticle);
  plant32(a + kEffectX, static_cast<uint32_t>(-5));
  plant32(a + kEffectY, 6);
  plant32(a + kEffectZ, 7);
  // Different high and low bytes show that only the low byte of each word reaches the polygon
  // call: 0x0203 gives 3, 0x0104 gives 4 and 0x0905 gives 5. The coordinates pass whole, sign
  // included.
  plant16(a + kEffectCol, 0x0203);
  plant16(a + kEffectRow, 0x0104);
  plant16(a + kEffectAng, 0x0905);
  plant8(a + kEffectSize, 20);
  put_effect(1, 0, 5, kEffectAmbientParticle);
  put_effect(2, 0, 5, kEffectActionParticle, 1);
  put_effect(3, 0, 5, kEffectActionModel);
  EXPECT_EQ(call(DrawEffects), 1);
  // Records 0 and 1 are drawn, as ambient particles count as particles here. Record 2 is still
  // delayed and record 3 is a model, which this pass leaves out.
  ASSERT_EQ(render_polygon->count(), 2u);
  const auto& c = render_polygon->calls()[0];
  EXPECT_EQ(std::vector<uint32_t>(c.args, c.args + 7),
            (std::vector<uint32_t>{static_cast<uint32_t>(-5), 6, 7, 3, 4, 5, 20}));
  EXPECT_EQ(ctx.read8(a + kEffectLife), 5);  // drawing doesn't update
}

// ---- emitters ----

class EmitterTest : public EffectPoolTest {
 protected:
  EmitterTest() {
    // The model table is indexed by the type itself, 0 to 6, the particle table by type - 1, so
    // its seven entries serve types 1 to 7. Adding an emitter type means keeping the two offsets
    // apart.
    plant_dwords(kEmitterModelTable, {0x41e119, 0x41dfdd, 0x41e021, 0x41e061, 0x41e0a1, 0x41e0dd, 0x41dfbd});
    plant_dwords(kEmitterParticleTable, {0x41e25e, 0x41e29a, 0x41e2d6, 0x41e2d6, 0x41e2d6, 0x41e2d6, 0x41e2d6});
    particles10 = &fake(SpawnEmitterParticleKind10.address).returns(1);
    model42 = &fake(SpawnEmitterModelKind42.address).returns(1);
    model41 = &fake(SpawnEmitterModelKind41.address).returns(1);
  }
  // Runs the frame step of slot 0 and tells whether it spawned.
  bool frame() {
    // Watches only the kind 10 spawner, so it works for an emitter of type 1. A frame that spawns
    // nothing must still answer 1.
    const size_t before = particles10->count();
    EXPECT_EQ(call(StepEffectEmitter, 0u), 1);
    return particles10->count() > before;
  }
  recomp::testkit::Fake* particles10 = nullptr;
  recomp::testkit::Fake* model42 = nullptr;
  recomp::testkit::Fake* model41 = nullptr;
};

TEST_F(EmitterTest, SetStoresTheSlotAndItsModel) {
  // The byte behind the type must survive: type 0x101 is stored as its low byte, 1, without
  // spilling into it.
  plant8(emitter_slot(19) + 1, 0xab);
  EXPECT_EQ(call(SetEffectEmitter, 19u, 0x101u, 100, -2, 3, 4u, 5u, 3), 1);
  const uint32_t e = emitter_slot(19);
  EXPECT_EQ(ctx.read8(e + kEmitterType), 1);
  // Cell coordinates are stored times 16: 100 becomes 1600 and -2 becomes -32.
  EXPECT_EQ(ctx.read_i32(e + kEmitterX), 1600);
  EXPECT_EQ(ctx.read_i32(e + kEmitterY), -32);
  // The burst length fills both the running countdown and the value kept for later bursts, so a
  // new emitter starts spawning at once.
  EXPECT_EQ(ctx.read8(e + kEmitterCountdown), 4);
  EXPECT_EQ(ctx.read8(e + kEmitterBurst), 4);
  EXPECT_EQ(ctx.read8(e + kEmitterChance), 5);
  EXPECT_EQ(ctx.read_i32(e + kEmitterSound), -1);
  EXPECT_EQ(ctx.read_i32(e + kEmitterFacing), 3);
  EXPECT_EQ(ctx.read8(e + 1), 0xab);
  ASSERT_EQ(model42->count(), 1u);
  EXPECT_EQ(model42->last().arg(1), 1600u);
  // Each facing step is worth 1024 in the model's angle, so facing 3 arrives as 3072.
  EXPECT_EQ(model42->last().arg(4), 3u << 10);

  // Slot 20 is refused and changes nothing.
  EXPECT_EQ(call(SetEffectEmitter, 20u, 2u, 1, 1, 1, 1u, 1u, 0), 0);
  // A type whose case logs answers 0 but stays set; above 6 no model.
  EXPECT_EQ(call(SetEffectEmitter, 0u, 6u, 1, 1, 1, 1u, 1u, 0), 0);
  EXPECT_EQ(ctx.read8(emitter_slot(0) + kEmitterType), 6);
  EXPECT_EQ(call(SetEffectEmitter, 1u, 9u, 1, 1, 1, 1u, 1u, 0), 1);
  // Still the one model of slot 19: neither the refused slot nor types 6 and 9 added one.
  EXPECT_EQ(model41->count() + model42->count(), 1u);
}

TEST_F(EmitterTest, EachTypeSetsUpItsModelAndSpawnsItsParticles) {
  auto& model54 = fake(SpawnEmitterModelKind54.address).returns(1);
  auto& model55 = fake(SpawnEmitterModelKind55.address).returns(1);
  auto& model57 = fake(SpawnEmitterModelKind57.address).returns(1);
  auto& particles58 = fake(SpawnEmitterParticleKind58.address).returns(1);
  // The last entry of the particle table spawns too, so that its bound shows.
  plant_dwords(kEmitterParticleTable, {0x41e25e, 0x41e29a, 0x41e2d6, 0x41e2d6, 0x41e2d6, 0x41e2d6, 0x41e29a});
  const auto counts = [&] {
    return std::vector<size_t>{model41->count(), model42->count(), model54.count(), model55.count(),
                               model57.count(),  particles10->count(), particles58.count()};
  };
  // set and step are the answers expected from SetEffectEmitter and StepEffectEmitter. They are
  // independent: type 6 fails to set yet steps, type 8 sets yet fails to step.
  struct Case {
    uint32_t type;
    int32_t set, step;
    std::vector<size_t> spawned;  // models 41, 42, 54, 55, 57; particles 10, 58
  } cases[] = {
      {0, 1, 0, {0, 0, 0, 0, 0, 0, 0}}, {1, 1, 1, {0, 1, 0, 0, 0, 1, 0}}, {2, 1, 1, {1, 0, 0, 0, 0, 0, 1}},
      {3, 1, 1, {0, 0, 1, 0, 0, 0, 0}}, {4, 1, 1, {0, 0, 0, 1, 0, 0, 0}}, {5, 1, 1, {0, 0, 0, 0, 1, 0, 0}},
      {6, 0, 1, {0, 0, 0, 0, 0, 0, 0}}, {7, 1, 1, {0, 0, 0, 0, 0, 0, 1}}, {8, 1, 0, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The fakes keep counting across cases, so each case compares the difference. Burst 0 and
    // chance 0 make the single step spawn without a draw.
    const std::vector<size_t> before = counts();
    EXPECT_EQ(call(SetEffectEmitter, 0u, c.type, 1, 2, 3, 0u, 0u, 0), c.set) << "type " << c.type;
    EXPECT_EQ(call(StepEffectEmitter, 0u), c.step) << "type " << c.type;
    std::vector<size_t> after = counts();
    for (size_t i = 0; i < after.size(); ++i) after[i] -= before[i];
    EXPECT_EQ(after, c.spawned) << "type " << c.type;
  }
  ASSERT_EQ(model54.count(), 1u);
  EXPECT_EQ(model54.last().arg(1), 16u);
  EXPECT_EQ(model54.last().arg(3), 48u);
}

TEST_F(EmitterTest, BurstThenChance) {
  call(SetEffectEmitter, 0u, 1u, 0, 0, 0, 3u, 4u, 0);
  // A new burst of three needs no gate.
  EXPECT_TRUE(frame());
  EXPECT_TRUE(frame());
  EXPECT_TRUE(frame());
  EXPECT_TRUE(draws.empty());
  // Waiting: a draw whose low byte isn't 0 keeps waiting.
  plan({0.5});
  EXPECT_FALSE(frame());
  EXPECT_EQ(draws.back(), (std::pair<int32_t, int32_t>{0, 4}));
  // 4 x 0.1 = 0.4 is cut to 0, which reloads the burst of three. The same frame spends one of them
  // and leaves 2.
  plan({0.1});  // 0: the next burst starts and spawns at once
  EXPECT_TRUE(frame());
  EXPECT_EQ(ctx.read8(emitter_slot(0) + kEmitterCountdown), 2);
  EXPECT_EQ(particles10->last().arg(1), 0u);
}

TEST_F(EmitterTest, EveryFrameWithoutAChance) {
  call(SetEffectEmitter, 0u, 1u, 0, 0, 0, 0u, 0u, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(frame());
  // Burst 0 less one wraps to 255 in the byte. Five frames leave it there and not at 251, so the
  // countdown doesn't simply run on.
  EXPECT_EQ(ctx.read8(emitter_slot(0) + kEmitterCountdown), 255);
  EXPECT_TRUE(draws.empty());
}

TEST_F(EmitterTest, HeldWhileOptionWord8IsOne) {
  call(SetEffectEmitter, 0u, 1u, 0, 0, 0, 3u, 0u, 0);
  option_word8 = 1;
  EXPECT_FALSE(frame());
  // Holding freezes the burst instead of using it up: the countdown stays at 3 and goes on from
  // there once the option is cleared.
  EXPECT_EQ(ctx.read8(emitter_slot(0) + kEmitterCountdown), 3);
  option_word8 = 0;
  EXPECT_TRUE(frame());
  EXPECT_EQ(ctx.read8(emitter_slot(0) + kEmitterCountdown), 2);
}

TEST_F(EmitterTest, BadSlotsAndTypesFail) {
  EXPECT_EQ(call(StepEffectEmitter, 20u), 0);
  plant8(emitter_slot(0) + kEmitterType, 8);
  EXPECT_EQ(call(StepEffectEmitter, 0u), 0);
  // Type 3 has a model but no particles, so its step succeeds with nothing spawned, unlike type 8,
  // which lies beyond the table.
  plant8(emitter_slot(0) + kEmitterType, 3);  // the case that does nothing
  EXPECT_EQ(call(StepEffectEmitter, 0u), 1);
  EXPECT_EQ(particles10->count(), 0u);
}

TEST_F(EmitterTest, StopAllSwitchesTheSlotsOff) {
  // Stopping succeeds even before this test has set an emitter.
  EXPECT_EQ(call(StopAllEmitters), 1);
  call(SetEffectEmitter, 3u, 1u, 1, 2, 3, 3u, 0u, 0);
  plant32(emitter_slot(3) + kEmitterSound, 5);
  // A slot just behind the last one catches a loop that runs too far.
  plant8(emitter_slot(kEmitterCount) + kEmitterType, 2);  // past the slots
  plant32(emitter_slot(kEmitterCount) + kEmitterSound, 5);
  EXPECT_EQ(call(StopAllEmitters), 1);
  EXPECT_EQ(ctx.read8(emitter_slot(3) + kEmitterType), 0);
  EXPECT_EQ(ctx.read_i32(emitter_slot(3) + kEmitterSound), -1);
  // The position, 1 x 16, stays; only type and sound are reset.
  EXPECT_EQ(ctx.read_i32(emitter_slot(3) + kEmitterX), 16);
  EXPECT_EQ(ctx.read8(emitter_slot(kEmitterCount) + kEmitterType), 2);
  EXPECT_EQ(ctx.read_i32(emitter_slot(kEmitterCount) + kEmitterSound), 5);
}

// The step spawns at the slot's own point.
TEST_F(EmitterTest, TheParticlesSpawnAtTheSlotsPoint) {
  // Slot 2 and three different coordinates would expose a step that read another slot or swapped
  // the axes.
  call(SetEffectEmitter, 2u, 1u, 1, -2, 3, 0u, 0u, 0);
  // Drops earlier calls so that single() sees just the one made by the step.
  particles10->forget_calls();
  EXPECT_EQ(call(StepEffectEmitter, 2u), 1);
  const auto& at = particles10->single();
  EXPECT_EQ(std::vector<int32_t>({static_cast<int32_t>(at.arg(1)), static_cast<int32_t>(at.arg(2)),
                                  static_cast<int32_t>(at.arg(3))}),
            (std::vector<int32_t>{16, -32, 48}));
}

}  // namespace
}  // namespace game::exe::test
