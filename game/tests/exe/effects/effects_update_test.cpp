/*
 * Tests UpdateEffect by planting effect records in guest memory, calling the routine and reading
 * the fields back. Typically a test points kind 3 at the entry address of a behaviour, puts a
 * record of that kind and updates it; run does this in one go, while put followed by repeated
 * update calls follows one record over several frames. Life is counted down before the behaviour
 * runs, so results that depend on life belong to one less than the number passed in. Random draws
 * take their values from fractions queued with plan, spawn routines are replaced by fakes that log
 * their arguments, and the hit signal is a guest word that stays set until a test or a behaviour
 * clears it. The homing tests add a map, a unit and its position to the same setup.
 */
#include "effects/effects_fixture.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The same entry as the "Drift" row of the motion table. Tests of the common start use it because
// a change of x from 1000 to 1010 shows at once whether the behaviour ran.
constexpr uint32_t kDrift = 0x41f495u;  // move only
// The one table slot that the tests re-point at whichever entry they need. Records from earlier
// runs in the same test share this kind, so updating one of them again would run the newest entry,
// not the one it was made with.
constexpr uint8_t kUpdatedKind = 3;

// The fields a behaviour changes.
struct Fields {
  // These defaults serve both as the start state and as the expected state. An expected value that
  // leaves a field out therefore demands the default, not the value from before: a case starting
  // with vx = 512 must repeat vx = 512 in its result.
  int32_t x = 1000, y = 2000, z = 3000;
  int32_t vx = 10, vy = -20, vz = 30;
  int16_t col = 0, row = 0, ang = 0;
  uint8_t size = 10;
};

// Holds no state of its own: all results live in guest memory or in the fixture's logs, which add
// up over the runs of one test. That is why some tests clear draws or the hit signal between runs.
class EffectUpdateTest : public EffectsTest {
 protected:
  // Writes a whole starting record and returns its guest address, so a test can go on reading the
  // record even after it has been freed. Calling it again for the same index starts these fields
  // over.
  uint32_t put(const Fields& f, uint8_t life, int32_t index = 0, uint8_t delay = 0) {
    const uint32_t r = put_effect(index, kUpdatedKind, life, kEffectActionModel, delay);
    plant32(r + kEffectX, static_cast<uint32_t>(f.x));
    plant32(r + kEffectY, static_cast<uint32_t>(f.y));
    plant32(r + kEffectZ, static_cast<uint32_t>(f.z));
    plant32(r + kEffectVx, static_cast<uint32_t>(f.vx));
    plant32(r + kEffectVy, static_cast<uint32_t>(f.vy));
    plant32(r + kEffectVz, static_cast<uint32_t>(f.vz));
    // The 16-bit fields are planted as bit patterns and read back signed, so -3 goes in as 65533
    // and comes out as -3.
    plant16(r + kEffectCol, static_cast<uint16_t>(f.col));
    plant16(r + kEffectRow, static_cast<uint16_t>(f.row));
    plant16(r + kEffectAng, static_cast<uint16_t>(f.ang));
    plant8(r + kEffectSize, f.size);
    return r;
  }
  Fields read(uint32_t r) {
    // Filled by position, so the order must follow the declaration of Fields. Swapping two
    // neighbours of the same type would still compile and would mix up the values in every test
    // that uses them.
    return {ctx.read_i32(r + kEffectX),   ctx.read_i32(r + kEffectY),   ctx.read_i32(r + kEffectZ),
            ctx.read_i32(r + kEffectVx),  ctx.read_i32(r + kEffectVy),  ctx.read_i32(r + kEffectVz),
            ctx.read_i16(r + kEffectCol), ctx.read_i16(r + kEffectRow), ctx.read_i16(r + kEffectAng),
            ctx.read8(r + kEffectSize)};
  }
  // One update of a record with the behaviour at `entry`.
  int32_t run(uint32_t entry, const Fields& f, uint8_t life, int32_t index = 0) {
    // The entry must be in the table before the call, since the update finds the behaviour through
    // the record's kind. The result is UpdateEffect's own return value, which several tests check
    // for 0 or 1.
    plant_kind(kUpdatedKind, entry);
    return call(UpdateEffect, index, put(f, life, index));
  }
  // Updates the record as it stands, without planting it again, so life, delay and position carry
  // over from the previous call.
  int32_t update(int32_t index) { return call(UpdateEffect, index, record(index)); }
};

// Uses non-fatal checks, so one bad case reports all its wrong fields and the table loop still
// reaches the cases after it.
void expect_fields(const Fields& got, const Fields& want, const char* name) {
  EXPECT_EQ(got.x, want.x) << name;
  EXPECT_EQ(got.y, want.y) << name;
  EXPECT_EQ(got.z, want.z) << name;
  EXPECT_EQ(got.vx, want.vx) << name;
  EXPECT_EQ(got.vy, want.vy) << name;
  EXPECT_EQ(got.vz, want.vz) << name;
  EXPECT_EQ(got.col, want.col) << name;
  EXPECT_EQ(got.row, want.row) << name;
  EXPECT_EQ(got.ang, want.ang) << name;
  EXPECT_EQ(got.size, want.size) << name;
}

// ---- the common start ----

TEST_F(EffectUpdateTest, ADelayedRecordWaitsThenAges) {
  plant_kind(kUpdatedKind, kDrift);
  const uint32_t r = put({}, 5, 0, 3);
  // The delay of 3 is used up first: three updates return 1 but neither age the record nor move
  // it. The fourth is the first real one, taking life from 5 to 4 and x to 1010.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(update(0), 1);
  EXPECT_EQ(read(r).x, 1000);
  EXPECT_EQ(ctx.read8(r + kEffectLife), 5);
  update(0);
  EXPECT_EQ(ctx.read8(r + kEffectLife), 4);
  EXPECT_EQ(read(r).x, 1010);
}

TEST_F(EffectUpdateTest, TheLastUpdateRunsTheBehaviourAndTheNextFrees) {
  plant_kind(kUpdatedKind, kDrift);
  const uint32_t r = put({}, 1);
  // Life goes from 1 to 0, yet the behaviour still runs and the record stays live. Only an update
  // that finds life already at 0 frees it, and it does so without another move, which is why x is
  // still 1010 at the end.
  update(0);
  EXPECT_TRUE(live(0));
  EXPECT_EQ(ctx.read8(r + kEffectLife), 0);
  EXPECT_EQ(read(r).x, 1010);
  update(0);
  EXPECT_FALSE(live(0));
  EXPECT_EQ(read(r).x, 1010);
}

TEST_F(EffectUpdateTest, LifeAndHeight) {
  plant_kind(kUpdatedKind, kDrift);
  // Life 255 never counts down.
  put({}, 255);
  update(0);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 255);
  // Below the ground: freed before its behaviour, whatever its life.
  put({.z = -1}, 255, 1);
  // Even life 255 does not save a record whose z is -1. The untouched x of 1000 shows that the
  // height test comes before the behaviour.
  update(1);
  EXPECT_FALSE(live(1));
  EXPECT_EQ(read(record(1)).x, 1000);
  // At height 0 it lives on.
  put({.z = 0}, 9, 2);
  update(2);
  EXPECT_TRUE(live(2));
  // Life 0 with a delay: the delay first.
  put({}, 0, 3, 2);
  // Two updates spend the delay of 2 while life is already 0; the third finds no delay left and
  // frees the record.
  update(3);
  update(3);
  EXPECT_TRUE(live(3));
  update(3);
  EXPECT_FALSE(live(3));
  // The free takes the index argument, not one derived from the address.
  put({}, 0, 6);
  put({}, 0, 7);
  // Both records have life 0, so either could be freed. Passing index 7 with the address of record
  // 6 tells the two sources apart: slot 7 goes and slot 6 stays.
  call(UpdateEffect, 7, record(6));
  EXPECT_TRUE(live(6));
  EXPECT_FALSE(live(7));
}

TEST_F(EffectUpdateTest, KindsAboveTheTableOnlyAge) {
  const uint32_t r = put({}, 2);
  // Replaces the kind that put has just written. The common start still takes life from 2 to 1,
  // but with no behaviour to run the position stays as planted and the update still returns 1.
  plant8(r + kEffectKind, 78);
  EXPECT_EQ(update(0), 1);
  EXPECT_EQ(ctx.read8(r + kEffectLife), 1);
  EXPECT_EQ(read(r).x, 1000);
}

TEST_F(EffectUpdateTest, SharedEndsThroughTheTable) {
  plant32(kEffectHitSignal, 0);
  // This entry raises the signal although 8 lives remain, while the next two depend on life:
  // nothing with 1 left, the signal with 0 left. The word is reset in between because nothing here
  // clears it.
  EXPECT_EQ(run(0x4204dd, {}, 9), 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  plant32(kEffectHitSignal, 0);
  run(0x4204d2, {}, 2);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  run(0x4204d5, {}, 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  // The behaviour itself frees record 4 with life to spare, and the update still returns 1.
  EXPECT_EQ(run(0x4207f8, {}, 9, 4), 1);
  EXPECT_FALSE(live(4));
  // A draw has a base and a span, and the planned fraction scales the span: half of a whole turn
  // of 4096 gives the angle 2048.
  plan({0.5});
  EXPECT_EQ(run(0x42057b, {}, 9), 1);  // the random spin of a whole turn
  EXPECT_EQ(read(record(0)).ang, 2048);
  run(0x420805, {}, 9, 5);
  EXPECT_EQ(read(record(5)).x, 1000);
}

TEST_F(EffectUpdateTest, AnEntryThatIsNoBlockStopsTheRun) {
  // The address lies 6 bytes past the Spin512ByVx entry at 0x41e55a, inside a behaviour rather
  // than at its start. The message must name it, so that a bad table entry can be found.
  EXPECT_FATAL(run(0x41e560, {}, 9), "jumped to 0x0041e560");
}

// ---- behaviours that move, animate and signal ----

struct MotionCase {
  // Carried into every check of the loop, since a failure there would otherwise not say which row
  // it came from.
  const char* name;
  uint32_t entry;
  uint8_t life;  // before the update's count-down
  Fields before;
  Fields after;
  // Fractions in the order the behaviour draws them. They must match its number of draws, because
  // the loop fails a case that leaves some unused.
  std::vector<double> fractions = {};
  int32_t signal = 0;  // the hit signal after, from 0
  int32_t index = 0;
};

// Before: position (1000, 2000, 3000), velocity (10, -20, 30), size 10.
const Fields kMoved{.x = 1010, .y = 1980, .z = 3030};

std::vector<MotionCase> motion_cases() {
  // Sets only the position, to the default start plus the default velocity, so it suits only rows
  // that begin with both. Rows such as vz = 30 - 640 with z = 3030 show that the move uses the
  // velocity from before the change.
  auto moved = [](Fields f) {
    f.x = 1010, f.y = 1980, f.z = 3030;
    return f;
  };
  // Worked results: 512 / -3 gives an angle of -170 and 512 / 1000 gives 0, as division truncates
  // toward zero, and vx = 0 leaves the angle alone. Angles wrap at 16 bits (32767 + 51 becomes
  // -32718) and sizes at 8 (255 + 1 becomes 0). A row taken from life fits 7 - life / 2 with the
  // counted-down life: 21 becomes 20 and gives -3. GlideDrag20 leaves vy at -19, because -19 / 20
  // is 0.
  return {
      // First group.
      {"Spin512ByVx 512", 0x41e55a, 9, {.vx = 512}, {.vx = 512, .ang = 1}},
      {"Spin512ByVx -3", 0x41e55a, 9, {.vx = -3}, {.vx = -3, .ang = -170}},
      {"Spin512ByVx 1000", 0x41e55a, 9, {.vx = 1000}, {.vx = 1000}},
      {"Spin512ByVx 0", 0x41e55a, 9, {.vx = 0}, {.vx = 0}},
      {"FlickerWord44", 0x41e574, 9, {.col = 7, .ang = 9}, {.col = 7, .ang = 9}, {0.49}},
      {"Fall640Scatter life 11", 0x41e5b4, 12, {}, moved({.vz = 30 - 640})},
      {"Fall640Scatter life 10", 0x41e5b4, 11, {}, moved({.vx = -160 + 32, .vy = -160 + 160, .vz = -2}), {0.1, 0.5}},
      {"RandomAngle", 0x41e709, 9, {}, {.ang = 1024}, {0.25}},
      {"Spin51", 0x41e713, 9, {.ang = 32767}, {.ang = -32718}},
      {"DriftGrow", 0x41e971, 9, {.size = 255}, moved({.size = 0})},
      {"Spin50", 0x41e9a4, 9, {}, {.ang = 50}},
      {"Ballistic320RowByLife", 0x41e9b6, 1, {}, moved({.vz = -290, .row = 7}), {}, 1},
      {"Ballistic320RowByLife life 20", 0x41e9b6, 21, {}, moved({.vz = -290, .row = -3})},
      {"Rising400", 0x41efa6, 9, {}, moved({.vz = 430})},
      {"RowByLife", 0x41efd9, 17, {}, {.row = -1}},
      {"RowByLifeFast", 0x41effb, 9, {}, {.row = -1}},
      {"DragThirdRowByLifeFast", 0x41f018, 4, {.vx = 10, .vy = -20, .vz = 30}, moved({.vx = 7, .vy = -14, .vz = 20, .row = 4})},
      {"DriftLateRow life 9", 0x41f08c, 10, {.row = 5}, moved({.row = 5})},
      {"DriftLateRow life 8", 0x41f08c, 9, {.row = 5}, moved({.row = 3})},
      {"DriftGrowLateRow", 0x41f0ac, 9, {}, moved({.row = 3, .size = 11})},
      {"RandomTurnRow", 0x41f0fb, 1, {.row = 1}, {.row = 2049}, {0.5}, 1},
      {"GlideDrag20", 0x41f117, 9, {.vx = 40, .vy = -19}, {.x = 1040, .y = 1981, .vx = 38, .vy = -19}},
      {"Ballistic1", 0x41f37c, 9, {}, moved({.vz = 29})},
      {"RandomSize", 0x41f427, 9, {}, {.size = 12}, {0.95}},
      {"Drift", 0x41f495, 9, {}, moved({})},
      {"DriftThenSignal", 0x41f4c0, 1, {}, moved({}), {}, 1},
      {"DriftGrowRowByLife", 0x41f4e3, 5, {}, moved({.row = 5, .size = 11})},
      {"SignalThenDrift", 0x41f5cb, 1, {}, moved({}), {}, 1},
      {"SignalThenDrift alive", 0x41f5cb, 2, {}, moved({})},
      // Second group.
      {"QuarterDriftClearSignal", 0x41f60a, 5, {.vx = -5, .vy = 3, .vz = 5}, {.x = 999, .y = 2000, .z = 3001, .vx = -5, .vy = 3, .vz = 5, .row = 5}},
      {"QuarterDriftGrow", 0x41f66b, 1, {.size = 255}, {.x = 1002, .y = 1995, .z = 3007, .row = 7, .size = 0}, {}, 1},
      {"DriftTurn102", 0x41f6c4, 9, {}, moved({.row = 102})},
      {"Ballistic50", 0x41f82c, 9, {}, moved({.vz = -20})},
      {"Ballistic50 second entry", 0x420260, 9, {}, moved({.vz = -20})},
      {"Ballistic50RowByLife", 0x41f870, 9, {}, moved({.vz = -20, .row = 3})},
      {"Ballistic40", 0x41fd7f, 9, {}, moved({.vz = -10})},
      {"Ballistic10RandomAngles", 0x41fdb0, 9, {}, moved({.vz = 20, .col = 1024, .row = 2048, .ang = 0}), {0.25, 0.5}},
      {"BallisticRandomRowSize", 0x41fe29, 9, {}, moved({.vz = -70, .row = 6, .size = 12}), {0.9, 0.5}},
      {"Ballistic100Spin128", 0x41fe6c, 9, {}, moved({.vz = -70, .col = 128, .row = 102, .ang = 128})},
      {"Ballistic100RandomAngles", 0x41feaf, 9, {}, moved({.vz = -70, .col = 0, .row = 0, .ang = 4095}), {0, 0, 0.99999}},
      {"Ballistic100Spin140", 0x41ff28, 9, {}, moved({.vz = -70, .col = 140, .row = 140, .ang = 140})},
      {"Ballistic10", 0x42022f, 9, {}, moved({.vz = 20})},
      {"Ballistic90Spin100", 0x4202c8, 9, {}, moved({.vz = -60, .col = 100, .row = 100, .ang = 100})},
      {"Jitter", 0x4204f4, 9, {}, {.x = 900, .y = 2000, .z = 3099, .col = 0, .row = 0, .ang = 2047}, {0, 0.5, 0.9999, 0, 0, 0.5}},
      {"Ballistic100Spin10", 0x4207b6, 9, {}, moved({.vz = -70, .col = 10, .row = 10, .ang = 10})},
  };
}

TEST_F(EffectUpdateTest, MotionBehaviours) {
  for (const MotionCase& c : motion_cases()) {
    // A row that signals leaves the word at 1, which would spoil the next row's expected 0.
    plant32(kEffectHitSignal, 0);
    // Replaces the queue instead of adding to it, so fractions left by a failed row cannot shift
    // the draws of the rows after it.
    fractions.assign(c.fractions.begin(), c.fractions.end());
    EXPECT_EQ(run(c.entry, c.before, c.life, c.index), 1) << c.name;
    expect_fields(read(record(c.index)), c.after, c.name);
    EXPECT_EQ(ctx.read_i32(kEffectHitSignal), c.signal) << c.name;
    EXPECT_TRUE(fractions.empty()) << c.name << ": fewer draws than planned";
  }
}

TEST_F(EffectUpdateTest, QuarterDriftClearsASignalSetEarlierInTheFrame) {
  // The table starts each row with the signal at 0, where clearing it and leaving it alone look
  // the same. Starting from 1 separates the two.
  plant32(kEffectHitSignal, 1);
  run(0x41f60a, {}, 9);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
}

TEST_F(EffectUpdateTest, BallisticSprayRowCycles) {
  auto spray = &fake(SpawnParticlesKind23AtPoint.address).returns(1);
  // The row counts up and returns to 0 once it is past 7: 7 still becomes 8, while 8 and 20 both
  // become 0. Negative rows just count up.
  for (auto [before, after] : {std::pair{8, 0}, {20, 0}, {7, 8}, {-3, -2}}) {
    run(0x41f6ec, {.row = static_cast<int16_t>(before)}, 9);
    EXPECT_EQ(read(record(0)).row, after);
  }
  // The spray starts at the moved x of 1010, not at the old 1000.
  EXPECT_EQ(spray->last().arg(1), 1010u);
  EXPECT_EQ(spray->last().arg(4), 10u);
  EXPECT_EQ(spray->last().arg(5), 16u);
}

// ---- behaviours with follow-ups and end-of-life steps ----

TEST_F(EffectUpdateTest, ParitySpinDropsAtItsEnd) {
  auto drop = &fake(SpawnModelsKind39AtPoint.address).returns(1);
  // The parity of the index picks the direction: record 0 turns by -85 and record 1 by 85. With 8
  // lives left neither drops anything; the drop waits for the run that reaches life 0.
  run(0x41e725, {}, 9, 0);
  EXPECT_EQ(read(record(0)).ang, -85);
  run(0x41e725, {}, 9, 1);
  EXPECT_EQ(read(record(1)).ang, 85);
  EXPECT_EQ(drop->count(), 0u);
  run(0x41e725, {}, 1, 2);
  ASSERT_EQ(drop->count(), 1u);
  // Call arguments are logged unsigned, so the cast is needed to see the negative height: 12800
  // below the moved z of 3030 is -9770.
  EXPECT_EQ(static_cast<int32_t>(drop->last().arg(3)), 3030 - 12800);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  // Its inner block turns without the move.
  run(0x41e74b, {}, 9, 3);
  EXPECT_EQ(read(record(3)).x, 1000);
  EXPECT_EQ(read(record(3)).ang, 85);
}

TEST_F(EffectUpdateTest, PuffAndTumbleTurnIntoKind7) {
  // Puff: row 4 from life 7 down, 3 at 8 and 9, -1 at 16.
  for (auto [life, row] : {std::pair{8, 4}, {9, 3}, {10, 3}, {17, -1}}) {
    run(0x41e7fc, {}, static_cast<uint8_t>(life));
    EXPECT_EQ(read(record(0)).row, row) << life;
  }
  // These become the new velocity from spans of 400: 0 + 200 for vx, 0 + 100 for vy and 200 + 0
  // for vz.
  plan({0.5, 0.25, 0.0});
  const uint32_t r = record(0);
  run(0x41e7fc, {}, 1);
  // At life 0 the record is not left to be freed: it turns into kind 7 with 6 new lives in the
  // same slot, one size larger, and raises the signal.
  EXPECT_EQ(ctx.read8(r + kEffectKind), 7);
  EXPECT_EQ(ctx.read8(r + kEffectLife), 6);
  EXPECT_EQ(read(r).vx, 200);
  EXPECT_EQ(read(r).vy, 100);
  EXPECT_EQ(read(r).vz, 200);
  EXPECT_EQ(read(r).size, 11);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  // Tumble draws its three angles first, then the conversion's velocity.
  draws.clear();
  run(0x41e792, {}, 1);
  // The pairs are base and span. The order matters because the draws come from one sequence:
  // moving the angles behind the velocity would change both sets of values.
  EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{{0, 4096}, {0, 4096}, {0, 4096}, {0, 400}, {0, 400}, {200, 400}}));
  EXPECT_EQ(ctx.read8(r + kEffectKind), 7);
}

TEST_F(EffectUpdateTest, SinkingSparksThreshold) {
  // The threshold is read from guest memory, so it is planted here. Against 5.0 the fraction 0.5
  // counts as 5 and does not pass, while 0.51 counts as 5.1 and does.
  plant_f64(0x4b1230, 5.0);
  auto sparks = &fake(SpawnModelsKind23AtPoint.address).returns(1);
  plan({0.5});  // exactly at the threshold: nothing
  run(0x41e8ad, {}, 9);
  EXPECT_EQ(sparks->count(), 0u);
  // The record sinks by 160 whatever its vz of 30 says.
  EXPECT_EQ(read(record(0)).z, 3000 - 160);
  EXPECT_EQ(read(record(0)).row, 8);
  EXPECT_FALSE(live(1)) << "no rising particle before the end of life";
  // Above it: a scattered point, drawn z, y, x, offsets added before truncation.
  plan({0.51, 0.75, 0.5, 0.2505});
  run(0x41e8ad, {}, 1);
  ASSERT_EQ(sparks->count(), 1u);
  EXPECT_EQ(static_cast<int32_t>(sparks->last().arg(1)), 1000 - 499);  // -1000 + 501 = -499
  EXPECT_EQ(sparks->last().arg(2), 2000u);
  // The scatter is centred on the height after sinking: 3000 - 160 = 2840, and a fraction of 0.75
  // over -1000 to 1000 adds 500.
  EXPECT_EQ(sparks->last().arg(3), 3000u - 160 + 500);
  EXPECT_EQ(sparks->last().arg(4), 1u);
  EXPECT_EQ(sparks->last().arg(5), 10u);
  // Life 0 adds its rising kind-10 particle, random test or not.
  ASSERT_TRUE(live(1));
  // The new particle lands in slot 1 because the dying record still holds slot 0.
  EXPECT_EQ(ctx.read8(record(1) + kEffectKind), 10);
  EXPECT_EQ(ctx.read8(record(1) + kEffectLife), 10);
  EXPECT_EQ(ctx.read_i16(record(1) + kEffectCol), 4);
  EXPECT_EQ(ctx.read_i32(record(1) + kEffectVz), 800);
  EXPECT_EQ(ctx.read8(record(1) + kEffectSize), 20);
}

TEST_F(EffectUpdateTest, SplittingFragments) {
  auto small = &fake(SpawnModelsKind23AtPoint.address).returns(1);
  // Covers the first fragment only. The other three make unplanned draws, so velocity and life are
  // checked just on record 1, while the total of 16 proves four draws for each.
  plan({0.5, 0.5, 0.5, 0.1});
  run(0x41e9f8, {.size = 20}, 1);
  // Four kind-75 fragments of size 14 in records 1 to 4; draws vz', vy, vx, life each.
  for (int32_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(live(i));
    EXPECT_EQ(ctx.read8(record(i) + kEffectKind), 75);
    EXPECT_EQ(ctx.read8(record(i) + kEffectSize), 14);
  }
  EXPECT_EQ(ctx.read_i32(record(1) + kEffectVz), 30 - 32);  // -2 + (-160 + 160)
  EXPECT_EQ(ctx.read8(record(1) + kEffectLife), 4);
  EXPECT_EQ(draws.size(), 16u);
  EXPECT_EQ(small->count(), 0u);
  // Slots 0 to 4 are still taken by the parent and its fragments, so this run uses 5. At size 2
  // the record no longer splits but makes one small burst.
  run(0x41e9f8, {.size = 2}, 1, 5);
  EXPECT_EQ(small->count(), 1u);
  EXPECT_EQ(small->last().arg(4), 5u);
  // Size 3 splits into size 2.
  run(0x41e9f8, {.size = 3}, 1, 6);
  // Slots 0 to 6 are taken by now, so the first fragment of this run is found in 7.
  EXPECT_EQ(ctx.read8(record(7) + kEffectSize), 2);
}

TEST_F(EffectUpdateTest, DoubleSpeedSpark) {
  run(0x41eb2e, {}, 9);
  // With 8 lives left the record covers its velocity twice, 1000 + 2 * 10.
  EXPECT_EQ(read(record(0)).x, 1020);
  EXPECT_EQ(draws, (Draws{{0, 7}, {5, 15}}));
  run(0x41eb2e, {.vz = 31}, 5);
  // With 4 lives left x and y cover one and a half times their velocity instead: 10 + 5 and -20 -
  // 10.
  EXPECT_EQ(read(record(0)).x, 1015);
  EXPECT_EQ(read(record(0)).y, 1970);
  EXPECT_EQ(read(record(0)).z, 3031 - 10);
  EXPECT_EQ(read(record(0)).col, 2);
}

TEST_F(EffectUpdateTest, GatherAndBurst) {
  // Arrived on one axis suffices.
  plan({0.0, 0.5});
  // The velocity fields hold the point to gather at, not a speed. Here x is 40 away and the other
  // axes 10000, and the record counts as arrived and stays where it is.
  run(0x41ebf9, {.x = 1040, .y = 10000, .z = 10000, .vx = 1000, .vy = 0, .vz = 0}, 20);
  EXPECT_EQ(read(record(0)).row, 0);
  EXPECT_EQ(read(record(0)).size, 8);
  EXPECT_EQ(read(record(0)).x, 1040);
  // Not arrived: a quarter of the way.
  run(0x41ebf9, {.x = 1400, .y = 2400, .z = 3400, .vx = 1000, .vy = 2000, .vz = 3000}, 20);
  // The distance of 400 on each axis shrinks by a quarter, so x goes from 1400 to 1300.
  EXPECT_EQ(read(record(0)).x, 1300);
  EXPECT_EQ(read(record(0)).y, 2300);
  EXPECT_EQ(read(record(0)).z, 3300);
  EXPECT_EQ(read(record(0)).row, 3);
  EXPECT_EQ(read(record(0)).size, 5);
  // Arrival on each axis alone: x and y below 50 away, z at 50 or less.
  struct Case {
    // Each case brings one axis close and leaves the other two 400 away, so that axis alone
    // decides.
    Fields f;
    bool arrived;
  } cases[] = {
      {{.x = 1050, .y = 2400, .z = 3400, .vx = 1000, .vy = 2000, .vz = 3000}, false},
      {{.x = 1400, .y = 2049, .z = 3400, .vx = 1000, .vy = 2000, .vz = 3000}, true},
      {{.x = 1400, .y = 2050, .z = 3400, .vx = 1000, .vy = 2000, .vz = 3000}, false},
      {{.x = 1400, .y = 2400, .z = 3050, .vx = 1000, .vy = 2000, .vz = 3000}, true},
      {{.x = 1400, .y = 2400, .z = 3051, .vx = 1000, .vy = 2000, .vz = 3000}, false},
  };
  // Arrival is read from the row: 0 once arrived, 3 while still on the way with 19 lives left.
  for (const Case& c : cases) {
    run(0x41ebf9, c.f, 20);
    EXPECT_EQ(read(record(0)).row, c.arrived ? 0 : 3) << c.f.x << " " << c.f.y << " " << c.f.z;
  }
  // Life 10: a new burst velocity, applied backward at once.
  plan({0.0, 0.5, 0.5, 1.0 / 3200});
  // From here on the fields are a real velocity, drawn from -1600 over a span of 3200. The
  // fraction 0.5 gives 0 and 1 / 3200 gives -1599; taking that away from z moves it up to 4599.
  run(0x41ebf9, {}, 11);
  EXPECT_EQ(read(record(0)).vx, 0);
  EXPECT_EQ(read(record(0)).vy, 0);
  EXPECT_EQ(read(record(0)).vz, -1599);
  EXPECT_EQ(read(record(0)).z, 3000 + 1599);
}

TEST_F(EffectUpdateTest, SpiralFreesItselfAndStillMoves) {
  const uint32_t r = put({.x = 0, .y = 0, .vx = 3200, .vy = 0, .vz = 0}, 2);
  plant_kind(kUpdatedKind, 0x41ed5a);
  // Life goes from 2 to 1, and the behaviour frees the record itself before the common start
  // would. The position is still written, so it can be read through the saved address.
  update(0);
  EXPECT_FALSE(live(0));
  EXPECT_NE(read(r).x, 0);
  ASSERT_EQ(angle_calls.size(), 1u);
  // The angle is asked for from the centre, kept in the velocity fields, to the position after the
  // move.
  EXPECT_EQ(angle_calls[0], (std::vector<int32_t>{3200, 0, 0, read(r).x, read(r).y, 0}));
}

// Spiralling in, the distance to the centre (the velocity fields) shrinks
// by a tenth each update while life is above 3; an orbit keeps it.
TEST_F(EffectUpdateTest, SpiralsAndOrbitsAboutTheirCentre) {
  const auto distance = [&](uint32_t r) {
    return std::hypot(read(r).x - 3200.0, static_cast<double>(read(r).y));
  };
  EXPECT_EQ(run(0x41ed5a, {.x = 0, .y = 0, .vx = 3200, .vy = 0, .vz = 0}, 10), 1);
  // One tenth off 3200 leaves 2880. The tolerance of 3 covers the rounding of coordinates to whole
  // numbers.
  EXPECT_NEAR(distance(record(0)), 2880.0, 3.0);
  EXPECT_EQ(run(0x41ef0e, {.x = 0, .y = 0, .vx = 3200, .vy = 0, .vz = 0}, 9), 1);
  EXPECT_NEAR(distance(record(0)), 3200.0, 3.0);
  // A record that never moved would also keep its distance of 3200, so y must have changed as
  // well.
  EXPECT_NE(read(record(0)).y, 0);
}

// The flicker's word 44 is 1024 below a draw of 50 and 4096 from it on;
// words 42 and 46 copy the column and the angle.
TEST_F(EffectUpdateTest, FlickerWords) {
  for (auto [u, word44] : {std::pair{0.49, 1024}, {0.5, 4096}}) {
    // The table row for this entry only shows that column and angle are left alone, since the
    // three words it writes are not part of Fields.
    plan({u});
    run(0x41e574, {.col = 7, .ang = 9}, 9);
    const uint32_t r = record(0);
    EXPECT_EQ(ctx.read_i16(r + kEffectAux44), word44) << u;
    EXPECT_EQ(ctx.read_i16(r + kEffectAux42), 7);
    EXPECT_EQ(ctx.read_i16(r + kEffectAux46), 9);
  }
}

// The wind drift leaves its moved position in the three words, and one
// draw in eight (a draw of 0) spawns the kind-25 models there.
TEST_F(EffectUpdateTest, WindDriftKeepsItsPosition) {
  auto models = &fake(SpawnModelsKind25AtPoint.address).returns(1);
  // Marks the words just before and after the three that are written, so a store that runs over
  // either end shows up.
  plant32(kLastWindDrift - 4, 0x5a5a5a5a);
  plant32(kLastWindDrift + 12, 0x5a5a5a5a);
  plan({0.5});
  EXPECT_EQ(run(0x41e631, {}, 9), 1);
  EXPECT_EQ(models->count(), 0u);
  EXPECT_EQ(std::vector<int32_t>({ctx.read_i32(kLastWindDrift), ctx.read_i32(kLastWindDrift + 4),
                                  ctx.read_i32(kLastWindDrift + 8)}),
            (std::vector<int32_t>{1010, 1980, 3030}));
  EXPECT_EQ(ctx.read32(kLastWindDrift - 4), 0x5a5a5a5au);
  EXPECT_EQ(ctx.read32(kLastWindDrift + 12), 0x5a5a5a5au);
  EXPECT_EQ(read(record(0)).vx, 60);
  EXPECT_EQ(read(record(0)).row, 3);
  // Over a span of 8 the fraction 0.05 gives 0 and spawns, while the 0.5 used above gives 4 and
  // does not.
  plan({0.05});
  EXPECT_EQ(run(0x41e631, {}, 9), 1);
  EXPECT_EQ(models->single().arg(2), 1980u);
}

// Gliding with drag; at the end of life the burst of kind 40 (20 of them)
// and the hit signal.
TEST_F(EffectUpdateTest, GlideDragBurstAndFifthDrag) {
  auto burst = &fake(SpawnParticlesKind40AtPoint.address).returns(1);
  plant32(kEffectHitSignal, 0);
  EXPECT_EQ(run(0x41f241, {.vx = 14, .vy = -14}, 9), 1);
  // Drag takes a seventh off vx and vy: 14 - 2 = 12. The omitted z means the default 3000 is
  // expected, so this glide ignores vz and leaves it at 30.
  expect_fields(read(record(0)), {.x = 1014, .y = 1986, .vx = 12, .vy = -12, .vz = 30, .row = 3}, "glide drag 7");
  EXPECT_EQ(burst->count(), 0u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  EXPECT_EQ(run(0x41f241, {.vx = 14, .vy = -14}, 1), 1);
  EXPECT_EQ(burst->single().arg(4), 20u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);

  fake(SpawnModelKind16WithKind20AtPoint.address).returns(1);
  EXPECT_EQ(run(0x41f2d3, {}, 9), 1);
  // Unlike the glide, this one moves and slows on all three axes, each losing a fifth: 10 - 2, -20
  // + 4 and 30 - 6.
  expect_fields(read(record(0)), {.x = 1010, .y = 1980, .z = 3030, .vx = 8, .vy = -16, .vz = 24}, "drag fifth");
}

TEST_F(EffectUpdateTest, FollowUpsThatEndTheUpdateWithZero) {
  // A spawn that returns 0 makes the whole update return 0. What the behaviour did before the
  // spawn remains, as the checks on the height, the signal and the stored wind position show.
  stand_in(SpawnModelKind16AtPoint, [](GuestContext&, int32_t, int32_t, int32_t, uint32_t) { return 0; });
  EXPECT_EQ(run(0x41f1ea, {}, 9), 0);
  EXPECT_EQ(read(record(0)).z, 3000 - 160);
  stand_in(SpawnParticleAndModelKind51And34AtPoint, [](GuestContext&, int32_t, int32_t, int32_t, uint32_t) {
    return 0;
  });
  EXPECT_EQ(run(0x41f448, {}, 9), 0);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  stand_in(SpawnModelsKind25AtPoint, [](GuestContext&, int32_t, int32_t, int32_t) { return 0; });
  plan({0.05});
  EXPECT_EQ(run(0x41e631, {}, 9), 0);
  EXPECT_EQ(ctx.read_i32(kLastWindDrift), 1010);
}

TEST_F(EffectUpdateTest, SmokeTrails) {
  auto smoke = &fake(SpawnParticleKind50AtPoint.address).returns(1);
  // Scattered: size, z, y, x drawn before the move, around the old position.
  plan({0.0, 0.5, 0.5, 0.25});
  EXPECT_EQ(run(0x41f75d, {}, 9), 1);
  // The scatter is centred on the old x of 1000: fractions of 0.5 give no offset, and 0.25 gives
  // -10.
  EXPECT_EQ(smoke->last().arg(1), 1000u - 10);
  EXPECT_EQ(smoke->last().arg(3), 3000u);
  EXPECT_EQ(smoke->last().arg(5), 5u);
  EXPECT_EQ(read(record(0)).col, 100);
  EXPECT_EQ(read(record(0)).vz, -10);
  // Parity: -60 for an even index, 40 for an odd one, smoke after the move.
  run(0x41ff6a, {}, 9, 0);
  EXPECT_EQ(read(record(0)).ang, -60);
  // No fractions are planned here, and x gets the lowest offset, -50, added to the moved position.
  EXPECT_EQ(smoke->last().arg(1), 1010u - 50);
  run(0x41ff6a, {}, 9, 1);
  EXPECT_EQ(read(record(1)).ang, 40);
  // Its smoke: size, then z, y and x each scattered by a draw of its own.
  plan({0.0, 0.75, 0.25, 0.5});
  run(0x41ff6a, {}, 9, 1);
  const auto& puff = smoke->calls().back();
  // Different fractions reveal the order of the draws: 0.75 lifts z by 25, 0.25 lowers y by 25 and
  // 0.5 leaves x at 1010.
  EXPECT_EQ(std::vector<int32_t>({static_cast<int32_t>(puff.arg(1)), static_cast<int32_t>(puff.arg(2)),
                                  static_cast<int32_t>(puff.arg(3)), static_cast<int32_t>(puff.arg(4)),
                                  static_cast<int32_t>(puff.arg(5)), static_cast<int32_t>(puff.arg(6))}),
            (std::vector<int32_t>{1010, 1980 - 25, 3030 + 25, 7, 2, 7}));
  // Spinning: the smoke where the record was, column 4, size 10.
  EXPECT_EQ(run(0x41f8b6, {}, 9), 1);
  const auto& spun = smoke->calls().back();
  EXPECT_EQ(std::vector<uint32_t>({spun.arg(1), spun.arg(2), spun.arg(3), spun.arg(4), spun.arg(5), spun.arg(6)}),
            (std::vector<uint32_t>{1000, 2000, 3000, 4, 10, 8}));
  EXPECT_EQ(read(record(0)).ang, 300);
}

TEST_F(EffectUpdateTest, SpinsSwapsJitterAndFlicker) {
  auto burst39 = &fake(SpawnModelsKind39AtPoint.address).returns(1);
  run(0x42004d, {}, 9);
  EXPECT_EQ(read(record(0)).col, 50);
  EXPECT_EQ(read(record(0)).row, 50);
  EXPECT_EQ(read(record(0)).ang, 300);
  EXPECT_EQ(burst39->count(), 0u);

  // The rising swap takes its model at life 2 only.
  const uint32_t r = put({}, 4);
  plant_kind(kUpdatedKind, 0x420291);
  // Any handle other than the looked-up one will do; it shows whether the swap has taken place.
  plant32(r + kEffectHandle, 5);
  EXPECT_EQ(update(0), 1);  // life 3
  EXPECT_TRUE(looked_up.empty());
  EXPECT_EQ(ctx.read_i32(r + kEffectHandle), 5);
  EXPECT_EQ(update(0), 1);  // life 2
  EXPECT_EQ(ctx.read_i32(r + kEffectHandle), kModelHandle);
  EXPECT_EQ(run(0x4201c3, {}, 9), 1);

  draws.clear();
  run(0x4204f4, {}, 9);
  // Three offsets for the position come first, then the three angles.
  EXPECT_EQ(draws, (Draws{{-100, 200}, {-100, 200}, {-100, 200}, {0, 4095}, {0, 4095}, {0, 4095}}));

  auto smoke = &fake(SpawnParticleKind50AtPoint.address).returns(1);
  plant32(kEffectHitSignal, 0);
  // Nothing happens with 8 lives left. The smoke and the signal both belong to the run that
  // reaches life 0.
  run(0x42059a, {}, 9);
  EXPECT_EQ(smoke->count(), 0u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  run(0x42059a, {}, 1);
  EXPECT_EQ(smoke->single().arg(4), 6u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
}

TEST_F(EffectUpdateTest, EndBursts) {
  auto burst39 = &fake(SpawnModelsKind39AtPoint.address).returns(1);
  auto burst72 = &fake(SpawnModelsKind72AtPoint.address).returns(1);
  auto smoke = &fake(SpawnParticleKind50AtPoint.address).returns(1);
  // The burst is tied to life 1 exactly, so a record bursts once on its way down and not again at
  // life 0.
  run(0x42004d, {}, 2);  // life becomes 1
  EXPECT_EQ(burst39->count(), 1u);
  run(0x42004d, {}, 1);  // the last update bursts no more
  EXPECT_EQ(burst39->count(), 1u);
  // The end burst depends on size as well: 9 is too small and 10 is enough.
  run(0x4206d1, {.size = 9}, 1);
  EXPECT_EQ(burst72->count(), 0u);
  run(0x4206d1, {.size = 10}, 1);
  EXPECT_EQ(burst72->count(), 1u);
  EXPECT_EQ(burst72->last().arg(4), 20u);
  plant32(kEffectHitSignal, 0);
  run(0x420634, {}, 1);
  EXPECT_EQ(smoke->last().arg(4), 1u);
  EXPECT_EQ(burst72->count(), 2u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  run(0x420734, {}, 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  EXPECT_EQ(smoke->count(), 2u);
  run(0x4206ac, {}, 9);  // the burst block on its own
  // The total rises by only one over the last two runs, so 0x420734 made smoke and a signal but no
  // burst of this sort.
  EXPECT_EQ(burst72->count(), 3u);
}

TEST_F(EffectUpdateTest, ModelSwapsAndFountain) {
  const uint32_t r = put({}, 6);
  plant_kind(kUpdatedKind, 0x4201c3);
  update(0);
  EXPECT_EQ(ctx.read_i32(r + kEffectHandle), kModelHandle);
  // The swap happens at life 5 and again at life 3, with another model each time. The log must not
  // grow at life 4, which is why the whole list is compared.
  EXPECT_EQ(looked_up, std::vector<uint32_t>{0x4c2210u});
  update(0);  // life 4: no swap
  update(0);  // life 3: the second model
  EXPECT_EQ(looked_up, (std::vector<uint32_t>{0x4c2210u, 0x4c2204u}));
  // A failed lookup must leave the old handle in place. The planted 5 comes through the new put
  // and the update, while the rise of 100 goes ahead without using vz.
  unknown_models.insert(0x4c21f8u);
  plant32(r + kEffectHandle, 5);
  run(0x420291, {}, 3);
  EXPECT_EQ(ctx.read_i32(record(0) + kEffectHandle), 5);
  EXPECT_EQ(read(record(0)).z, 3100);
  EXPECT_EQ(read(record(0)).vz, 30);
  // The fountain: a fine drop only when drawing into the 3D board.
  draws.clear();
  run(0x4200c7, {}, 9);
  // Outside mode 3 only the first four draws are made and one particle joins the fountain record,
  // which makes two live records.
  EXPECT_EQ(draws.size(), 4u);
  EXPECT_EQ(live_records(), 2);
  // Mode 3 adds three more draws after the usual four: one from 5 over 20 and two offsets from
  // -1000 over 2000.
  display_mode = 3;
  draws.clear();
  run(0x4200c7, {}, 9, 5);
  EXPECT_EQ(draws, (std::vector<std::pair<int32_t, int32_t>>{
                       {5, 15}, {5, 10}, {-100, 200}, {-100, 200}, {5, 20}, {-1000, 2000}, {-1000, 2000}}));
}

// ---- homing ----

class HomingTest : public EffectUpdateTest {
 protected:
  HomingTest() {
    // The steering strength, read by the behaviour from guest memory. Tests that need an exact
    // position set it to 0, which leaves only the damping.
    plant_f64(0x4b1238, 100.0);
    plant_map(3, 3);
    // The last argument ties unit 5 to instance 9, so it must agree with instance_number below, or
    // the unit has no position to aim at. A homing record names its unit in the size field, hence
    // the size of 5 in these tests.
    put_unit(5, 1, 1, 0, 0, 9);
    instance_number = 9;
    // Only x differs from the default start of a record, so the direction lies along one axis and
    // the expected numbers stay simple.
    instance_position[0] = 10000;
    instance_position[1] = 2000;
    instance_position[2] = 3000;
  }
};

TEST_F(HomingTest, SteersTowardTheUnit) {
  const uint32_t r = put({.vx = 12, .vy = -5, .vz = 6, .row = 5, .size = 5}, 9);
  plant_kind(kUpdatedKind, 0x42030a);
  EXPECT_EQ(update(0), 1);
  // d = (1, 0, 0): vx = 12 - 2 - 100, vy = -5 (not damped), vz = 6 - 1.
  EXPECT_EQ(read(r).vx, -90);
  // Damping takes away v / 6, cut toward zero, so -5 loses nothing while 6 loses 1 and 12 loses 2.
  EXPECT_EQ(read(r).vy, -5);
  EXPECT_EQ(read(r).vz, 5);
  // The move uses the velocity just computed, 1000 - 90, unlike the plain ballistic behaviours,
  // which move first.
  EXPECT_EQ(read(r).x, 910);
  EXPECT_EQ(read(r).row, 0);
  EXPECT_EQ(ctx.read8(r + kEffectLife), 8);
}

TEST_F(HomingTest, ArrivalBelow1600OnEveryAxis) {
  plant_kind(kUpdatedKind, 0x42030a);
  instance_position[0] = 1000 + 1600;  // exactly 1600 away after the move: not arrived
  put({.vx = 0, .vy = 0, .vz = 0, .size = 5}, 9);
  // With no steering and no speed the record stays at x = 1000, so the distance is set by the
  // target alone.
  plant_f64(0x4b1238, 0.0);
  update(0);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 8);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  instance_position[0] = 1000 + 1599;
  // Carries on with the same record, which had 8 lives left. Arrival sets life straight to 0
  // instead of counting it down.
  update(0);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 0);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  // The other side: 1600 below is not arrived, 1599 is.
  plant32(kEffectHitSignal, 0);
  instance_position[0] = 1000 - 1600;
  // Needs a fresh record, because the last one arrived and has life 0; another update would free
  // it.
  put({.vx = 0, .vy = 0, .vz = 0, .size = 5}, 9);
  update(0);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 8);
  instance_position[0] = 1000 - 1599;
  update(0);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 0);
}

TEST_F(HomingTest, ExplodesOnceAndAboveSignalsOnlyOnArrival) {
  auto smoke = &fake(SpawnParticleKind50AtPoint.address).returns(1);
  auto burst = &fake(SpawnModelsKind19AtPoint.address).returns(1);
  plant_f64(0x4b1238, 0.0);
  instance_position[0] = 90000;
  EXPECT_EQ(run(0x41f92f, {.vx = 0, .vy = 0, .vz = 0, .size = 5}, 9), 1);  // on its way
  EXPECT_EQ(smoke->count(), 0u);
  instance_position[0] = 1000;
  // Arriving and running out of life fall in the same update here, and the explosion must still
  // come only once.
  EXPECT_EQ(run(0x41f92f, {.vx = 0, .vy = 0, .vz = 0, .size = 5}, 1), 1);  // arrives on its last update
  EXPECT_EQ(smoke->count(), 1u);
  EXPECT_EQ(burst->count(), 1u);
  EXPECT_EQ(smoke->last().arg(4), 0u);
  EXPECT_EQ(smoke->last().arg(5), 30u);
  EXPECT_EQ(smoke->last().arg(6), 16u);
  // Smoke and burst must share one point, whatever that point is.
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(burst->last().arg(a), smoke->last().arg(a)) << a;
  EXPECT_EQ(burst->last().arg(4), 1u);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  // Above: aims 1600 higher; running out of life far away signals nothing.
  instance_position[0] = 90000;
  run(0x41fb8a, {.vx = 0, .vy = 0, .vz = 0, .size = 5}, 1);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 0);
  instance_position[0] = 1000;
  // The aim point is 1600 above the unit, so a unit at z = 1400 is aimed at exactly at the
  // record's own height of 3000.
  instance_position[2] = 3000 - 1600;
  run(0x41fb8a, {.vx = 0, .vy = 0, .vz = 0, .size = 5}, 9);
  EXPECT_EQ(ctx.read_i32(kEffectHitSignal), 1);
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 0);
  // Signal: running out of life far away signals all the same; on its way
  // with life left it does not.
  instance_position[2] = 3000;
  // A starting life of 9 becomes 8 and stays silent, while 1 becomes 0 and signals although the
  // unit is far away.
  for (const auto& [life, signal] : {std::pair{9, 0}, std::pair{1, 1}}) {
    plant32(kEffectHitSignal, 0);
    instance_position[0] = 90000;
    EXPECT_EQ(run(0x42030a, {.vx = 0, .vy = 0, .vz = 0, .size = 5}, static_cast<uint8_t>(life)), 1);
    EXPECT_EQ(ctx.read_i32(kEffectHitSignal), signal) << "life " << life;
  }
}

TEST_F(HomingTest, ArrivalIsTestedWhereThisFramesMoveLeftIt) {
  // No steering: only the damping, v - v / 6. From x = 1000, 500 becomes
  // 417 and -600 becomes -500.
  plant_f64(0x4b1238, 0.0);
  // Each case gives a different answer before and after the move, so testing arrival at the old
  // position would fail both.
  struct Case {
    const char* what;
    int32_t target_x, vx;
    bool arrived;
  };
  for (const Case& c : {Case{"2000 away before the move, 1583 after", 3000, 500, true},
                        Case{"1500 away before the move, 2000 after", 2500, -600, false}}) {
    plant32(kEffectHitSignal, 0);
    instance_position[0] = c.target_x;
    EXPECT_EQ(run(0x42030a, {.vx = c.vx, .vy = 0, .vz = 0, .size = 5}, 9), 1) << c.what;
    // The speed is damped before it is added: 500 - 83 = 417 puts x at 1417, which is 1583 from
    // 3000 and so within 1600.
    EXPECT_EQ(read(record(0)).x, 1000 + c.vx - c.vx / 6) << c.what;
    EXPECT_EQ(ctx.read8(record(0) + kEffectLife), c.arrived ? 0 : 8) << c.what;
    EXPECT_EQ(ctx.read_i32(kEffectHitSignal), c.arrived ? 1 : 0) << c.what;
  }
}

TEST_F(HomingTest, AMissingTargetStopsTheBehaviour) {
  EXPECT_EQ(run(0x41fb8a, {.size = 6}, 9), 0);  // no unit 6
  EXPECT_EQ(run(0x41f92f, {.size = 6}, 9), 0);
  // Without a target the behaviour returns 0 before it moves the record.
  EXPECT_EQ(read(record(0)).x, 1000);
  instance_number = 3;  // the unit's instance has no position
  EXPECT_EQ(run(0x41f92f, {.size = 5}, 9), 0);
  EXPECT_EQ(read(record(0)).x, 1000);
  // Life still went from 9 to 8, as the common start counts it down before the behaviour looks for
  // its target.
  EXPECT_EQ(ctx.read8(record(0) + kEffectLife), 8);
}

TEST_F(HomingTest, StraightAboveTheAimPointOnlyDamps) {
  instance_position[0] = 1000;
  instance_position[1] = 2000;
  // The target differs in height only, so there is no horizontal direction to steer in. The
  // strength of 100 from the fixture has no effect, not even on vz, and each speed just loses its
  // sixth: 12 - 2 = 10.
  instance_position[2] = 90000;
  const uint32_t r = put({.vx = 12, .vy = -12, .vz = 12, .size = 5}, 9);
  plant_kind(kUpdatedKind, 0x42030a);
  update(0);
  EXPECT_EQ(read(r).vx, 10);
  EXPECT_EQ(read(r).vy, -10);
  EXPECT_EQ(read(r).vz, 10);
}

}  // namespace
}  // namespace game::exe::test
