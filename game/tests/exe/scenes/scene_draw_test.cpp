// The frame's queue on a recording engine, and the idle animations.
#include <algorithm>
#include <string>
#include <vector>

#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/objects_decl.h"
#include "exe/players/players.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class SceneDrawTest : public PlantedScenesTest {
 protected:
  static constexpr uint32_t kKindTable = 0x09310000u;
  // GetMissionFileName returns this address throughout, so planting another text here is enough to
  // change the mission.
  static constexpr uint32_t kMissionName = 0x09311000u;

  SceneDrawTest() {
    // The two handles differ so that the log shows which resource a record was given: a sensed
    // instance appears with "#77" and the backdrop with "#88".
    resource("sensed", 77);
    resource("backdrop", 88);
    // Kinds 1..5: spin, random words, random turn, spin by sub-kind, spin.
    plant_dwords(kKindTable, {0x406100, 0x406200, 0x406300, 0x406400, 0x406100});
    // The drawing code takes the table's address from here. Kinds count from 1, so kind 1 uses the
    // first entry.
    scene_image_data().decoration_kind_table = kKindTable;
    plant_cstr(kMissionName, "OTHER");
    stand_in(GetMissionFileName, [](GuestContext&) { return kMissionName; });
    stand_in(GetOptionWord8, [this](GuestContext&) { return idle_off; });
    // The range is only recorded and does not limit the result, so a test picks a unit or an angle
    // through random_value alone.
    stand_in(RandomReal, [this](GuestContext&, int32_t, int32_t range) {
      draws.push_back(range);
      return random_value;
    });
    // The height is read when the call happens, so a test may change eye_z after the fixture is
    // built.
    stand_in(GetViewPosition, [this](GuestContext& c, uint32_t x, uint32_t y, uint32_t z) {
      c.write32(x, 0);
      c.write32(y, 0);
      c.write32(z, static_cast<uint32_t>(eye_z));
    });
    stand_in(LockCamera, [this](GuestContext&) { engine.push_back("lock"); });
    stand_in(ResetEngineLists, [this](GuestContext&) {
      engine.push_back("reset");
      return 0u;
    });
    // The handle is logged at the moment of the call, which shows what the drawing code stored in
    // the record before queueing it.
    stand_in(RenderObjectTree, [this](GuestContext& c, uint32_t r) {
      engine.push_back(name_of(r) + "#" + std::to_string(c.read_i32(r + kObjectHandle)));
      return 0u;
    });
    stand_in(RenderObjectTreeB, [this](GuestContext&, uint32_t r) {
      engine.push_back("B " + name_of(r));
      return 0u;
    });
    stand_in(RenderObjectTreeRange, [this](GuestContext&, uint32_t first, int32_t count, int32_t size) {
      engine.push_back("range " + name_of(first) + " " + std::to_string(count) + "x" + std::to_string(size));
      return 0u;
    });
    stand_in(StepEffects, [this](GuestContext&) {
      engine.push_back("effects");
      return 1;
    });
    // Idle slots counting down, so that only the queue shows.
    for (int32_t n : {1, 2, 4, 5}) plant32(slot(n) + kModelSlotCountdown, 1000);
  }

  // Turns a record's address back into a table name and index, so that expectations read as text.
  // For library objects the number counts 0x1000-byte steps from kLibrary, not the argument of
  // library_object: library_object(0) appears as "object2" and library_object(1) as "object3".
  std::string name_of(uint32_t r) const {
    if (r == kExtraObject) return "extra";
    if (r == kBackdrop) return "backdrop";
    if (r >= kInstances && r < kInstances + kInstanceBlockBytes) return "instance" + std::to_string((r - kInstances) / kInstanceSize);
    if (r >= kDecorations && r < kDecorations + kDecorationBlockBytes)
      return "decoration" + std::to_string((r - kDecorations) / kMapDecorationSize);
    if (r == kScenes) return "scenes";
    if (r == kFiles) return "files";
    if (r >= kLibrary && r < kLibrary + 0x100000) return "object" + std::to_string((r - kLibrary) / 0x1000);
    return "?";
  }
  void decoration_of(uint32_t i, uint8_t kind, uint8_t sub_kind = 0) {
    plant8(decoration(i) + kMapDecorationKind, kind);
    // The sub-kind shares the byte called a counter here; it sets the turning speed of kind 4.
    plant8(decoration(i) + kMapDecorationCounter, sub_kind);
  }

  std::vector<std::string> engine;
  std::vector<int32_t> draws;
  double random_value = 1000.7;
  int32_t eye_z = 50000;
  // Animations are off by default, so the queue tests see no draws or library calls from them.
  int32_t idle_off = 1;
};

TEST_F(SceneDrawTest, TheQueueFollowsTheTablesInItsOrder) {
  // Clears the decoration table first, so that only the decorations set below can appear in the
  // queue.
  call(ClearMapDecorations);
  plant32(kExtraObjectFlag, 1);
  plant32(kExtraObject + kObjectHandle, 5);
  plant8(instance(0) + kInstanceState, kInstanceShown);
  // An instance with its own model is queued by that handle, "instance0#40", while instance 1 has
  // a library object and goes through RenderObjectTreeB.
  plant32(instance(0) + kInstanceOwnModel, 40);
  plant8(instance(1) + kInstanceState, kInstanceShown);
  plant32(instance(1) + kInstanceObject, library_object(1));
  plant8(instance(2) + kInstanceState, kInstanceSensed);
  // Close to a full turn of 4096, to show what happens when the angle passes it.
  plant16(instance(2) + kObjectAngle3, 4090);
  plant8(instance(3) + kInstanceState, kInstanceHidden);
  plant8(instance(4) + kInstanceState, kInstanceInAttack);
  // The table holds instances 0 to 199, so this record lies one past the end and must not be
  // drawn. Decoration 80 below plays the same part for its table.
  plant8(instance(200) + kInstanceState, kInstanceShown);
  decoration_of(0, 1);
  decoration_of(1, 6);
  decoration_of(2, 0);
  decoration_of(80, 1);
  plant32(kSceneObjectCount, 3);
  plant32(kFileObjectCount, 2);
  plant32(kFileObjectsShown, 1);
  // Left-over angles and coordinates, which the frame must replace: the backdrop is turned back to
  // zero and placed anew from the camera on each draw.
  for (uint32_t angle : {kObjectAngle1, kObjectAngle2, kObjectAngle3}) plant16(kBackdrop + angle, 0x1234);
  plant_dwords(kBackdrop + kObjectX, {7, 8, 9});

  EXPECT_EQ(call(DrawSceneObjects, 1), 1);
  for (uint32_t angle : {kObjectAngle1, kObjectAngle2, kObjectAngle3}) EXPECT_EQ(ctx.read16(kBackdrop + angle), 0u);
  EXPECT_EQ(ctx.read32(kBackdrop + kObjectX), 0u);
  EXPECT_EQ(ctx.read32(kBackdrop + kObjectY), 0u);
  // Hidden and attacking instances are missing, as are decorations of kind 0 and kind 6. The
  // backdrop comes before the instances, and the effects come last.
  EXPECT_EQ(engine, (std::vector<std::string>{"lock", "reset", "extra#5", "backdrop#88", "instance0#40", "B object3",
                                              "instance2#77", "decoration0#0", "range scenes 3x66",
                                              "range files 2x64", "effects"}));
  // 1065353216 is the bit pattern of the float 1.0, the step by which the clock advances.
  EXPECT_EQ(library_calls, (std::vector<std::string>{"AdvanceClock 1065353216 0", "UpdateGroup"}));
  // A sensed instance turns by 50 a frame and the word is not wrapped at 4096: 4090 + 50 is stored
  // as 4140.
  EXPECT_EQ(ctx.read16(instance(2) + kObjectAngle3), 4140);
  // The backdrop's height follows the camera with opposite sign and a factor of 32: 50000 * 32 =
  // 1600000.
  EXPECT_EQ(ctx.read_i32(kBackdrop + kObjectZ), -1600000);
  EXPECT_EQ(ctx.read16(decoration(0) + kObjectAngle3), 51);

  // Without animation: the group is updated but not advanced, decorations
  // stand still, sensed instances still turn, and effects are not stepped.
  engine.clear();
  library_calls.clear();
  plant32(kFileObjectsShown, 0);
  EXPECT_EQ(call(DrawSceneObjects, 0), 1);
  EXPECT_EQ(library_calls, (std::vector<std::string>{"UpdateGroup"}));
  // With the file objects switched off and no effects step, the scene range is the last call.
  EXPECT_EQ(engine.back(), "range scenes 3x66");
  EXPECT_EQ(ctx.read16(decoration(0) + kObjectAngle3), 51);
  EXPECT_EQ(ctx.read16(instance(2) + kObjectAngle3), 4190);
}

TEST_F(SceneDrawTest, AHighCameraLeavesUnitsAndDecorationsOut) {
  call(ClearMapDecorations);
  plant8(instance(2) + kInstanceState, kInstanceSensed);
  decoration_of(0, 1);
  // At this height instances and decorations are skipped altogether: the marker does not turn
  // either, and the model group is neither advanced nor updated. The backdrop, the scene range and
  // the effects still run.
  eye_z = 96000;
  EXPECT_EQ(call(DrawSceneObjects, 1), 1);
  EXPECT_EQ(engine, (std::vector<std::string>{"lock", "reset", "backdrop#88", "range scenes 0x66", "effects"}));
  EXPECT_TRUE(library_calls.empty());
  EXPECT_EQ(ctx.read16(instance(2) + kObjectAngle3), 0);
}

TEST_F(SceneDrawTest, WithoutTheMarkerModelNothingIsQueued) {
  resources.erase("sensed");
  EXPECT_EQ(call(DrawSceneObjects, 1), 0);
  // The missing resource is noticed after the camera is locked but before the lists are reset, so
  // the failed frame leaves the engine's lists as they were.
  EXPECT_EQ(engine, (std::vector<std::string>{"lock"}));
}

TEST_F(SceneDrawTest, DecorationsAnimateByKind) {
  call(ClearMapDecorations);
  decoration_of(0, 2);
  decoration_of(1, 3);
  decoration_of(2, 4, 1);
  decoration_of(3, 4, 2);
  decoration_of(4, 4, 0);
  decoration_of(5, 5);
  random_value = 1000.7;
  call(DrawSceneObjects, 1);
  // Kind 2 draws two random words and kind 3 one, which makes the three draws of 4096 below. The
  // fraction is cut off, so 1000.7 is stored as 1000.
  EXPECT_EQ(ctx.read16(decoration(0) + 42), 1000);
  EXPECT_EQ(ctx.read16(decoration(0) + 48), 1000);
  EXPECT_EQ(ctx.read16(decoration(1) + kObjectAngle3), 1000);
  EXPECT_EQ(draws, (std::vector<int32_t>{4096, 4096, 4096}));
  // The step of kind 4 depends on the sub-kind: 25 for 1, 51 for 2 and 102 for 0. Kind 5 has the
  // same table entry as kind 1 and so turns by 51.
  EXPECT_EQ(ctx.read16(decoration(2) + kObjectAngle3), 25);
  EXPECT_EQ(ctx.read16(decoration(3) + kObjectAngle3), 51);
  EXPECT_EQ(ctx.read16(decoration(4) + kObjectAngle3), 102);
  EXPECT_EQ(ctx.read16(decoration(5) + kObjectAngle3), 51);

  // A kind the table sends past the four bodies is drawn as it stands.
  plant_dwords(kKindTable, {0x406100, 0x406200, 0x406300, 0x406400, 0x406500});
  engine.clear();
  call(DrawSceneObjects, 1);
  // Kind 5 now leads to a fifth address, so its angle stays at 51 from the first frame, while the
  // sub-kind 1 decoration goes on from 25 to 50.
  EXPECT_EQ(ctx.read16(decoration(5) + kObjectAngle3), 51);
  EXPECT_EQ(ctx.read16(decoration(0) + 42), 1000);  // the other kinds keep theirs
  EXPECT_EQ(ctx.read16(decoration(2) + kObjectAngle3), 50);
  EXPECT_EQ(std::count(engine.begin(), engine.end(), name_of(decoration(5)) + "#" +
                                                         std::to_string(ctx.read_i32(decoration(5) + kObjectHandle))),
            1);
}

TEST_F(SceneDrawTest, PreviewAndSingleInstance) {
  plant8(instance(3) + kInstanceState, kInstanceHidden);
  plant32(instance(3) + kObjectHandle, 9);
  plant8(instance(200) + kInstanceState, kInstanceShown);
  EXPECT_EQ(call(DrawMapPreviewObjects), 1);
  // Unlike the frame, the preview draws a hidden instance and does so with the handle already in
  // its record. It queues the file range before the instances and has no backdrop.
  EXPECT_EQ(engine, (std::vector<std::string>{"lock", "reset", "range files 0x64", "instance3#9",
                                              "range scenes 0x66", "effects"}));
  engine.clear();
  // An instance without a library object cannot be drawn alone, so the call fails until one is
  // planted.
  EXPECT_EQ(call(DrawSingleInstance, 3), 0);
  plant32(instance(3) + kInstanceObject, library_object(0));
  EXPECT_EQ(call(DrawSingleInstance, 3), 1);
  EXPECT_EQ(call(DrawSingleInstance, 201), 0);
  EXPECT_EQ(engine.back(), "reset");
  EXPECT_EQ(engine[engine.size() - 2], "B object2");
}

// ---- idle animations ----

TEST_F(SceneDrawTest, AnIdleAnimationPlaysForItsLengthPlusOneFrame) {
  // Both settings are needed: the fixture switches animations off and gives each slot a countdown
  // of 1000.
  idle_off = 0;
  plant32(slot(1) + kModelSlotCountdown, 0);
  const uint32_t object = library_object(0);
  plant8(unit(3) + kUnitInUse, 1);
  plant8(unit(3) + kUnitInstance, 6);
  plant8(instance(6) + kInstanceState, kInstanceShown);
  plant32(instance(6) + kInstanceObject, object);
  const uint32_t model = library_object(5, 1);
  stand_in(GetTypeDataNameC, [](GuestContext& c, uint32_t, uint32_t buffer) {
    c.write32(buffer, 0x6c646900);  // "\0idl": any name
    return 1;
  });
  // Models the look-up's calling convention: the result is written through the address at esp + 4,
  // both arguments are popped by the callee, and the returned handle adds a reference at +8.
  auto& find = fake(FindObjectByKindAndName.address).pops(8).does([model](GuestContext& c) {
    c.write32(c.read32(c.esp + 4), model);
    c.write32(model + 8, c.read32(model + 8) + 1);
  });
  fake(0x525714).pops(8);  // the toolkit string's construction
  fake(0x52571c);          // and destruction
  // Each slot holds its own address, so a call through the slot arrives at the fake registered
  // under that same address.
  plant32(0x525714, 0x525714);
  plant32(0x52571c, 0x52571c);
  random_value = 3.9;  // unit 3
  play_length = 2.5f;

  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1);
  EXPECT_EQ(find.count(), 1u);
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 1u);
  // The length in frames is cut to a whole number, so 2.5 gives a countdown of 2.
  EXPECT_EQ(ctx.read_i32(slot(1) + kModelSlotCountdown), 2);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitModelSlotIndex), 1);
  EXPECT_EQ(ctx.read32(model + 8), 2u);  // the list's and the controller's references; the local one is dropped
  EXPECT_EQ(library_calls, (std::vector<std::string>{"AttachModel " + std::to_string(model) + " 1 0",
                                                     "GetPlaybackControl", "PlaybackReset", "SetRate 1.500000",
                                                     "PlaybackRelease"}));
  // Countdown 2: two more frames, then the third frees the slot (and tries again).
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1);
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1);
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 1u);
  // Freeing the slot and trying a new pick happen in the same step. Unit 150 is not in use, so the
  // slot stays free and can be checked.
  random_value = 150.0;  // a free unit: nothing starts
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1);
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitModelSlotIndex), 0);

  // A typed pick takes the first unit of the type; a missing model fails.
  plant8(unit(3) + kUnitTypeIndex, 61);
  draws.clear();
  // An empty handle stands for a model that is not loaded. The slot is free with a countdown of 0,
  // so the next step goes straight to the look-up.
  find.does([](GuestContext& c) { c.write32(c.read32(c.esp + 4), 0); });
  EXPECT_EQ(StepIdleModel(ctx, 1, 61), 0);
  // The type found a unit, so no random number was needed, even though the step then failed.
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 0u);
}

// Which unit an idle animation picks, and the units and instances it leaves alone.
class IdlePick : public SceneDrawTest {
 protected:
  IdlePick() {
    idle_off = 0;
    plant32(slot(1) + kModelSlotCountdown, 0);
    stand_in(GetTypeDataNameC, [this](GuestContext& c, uint32_t unit, uint32_t buffer) {
      // The unit's index is worked out from its address. A test can so see which unit was picked
      // even when nothing starts afterwards.
      named.push_back(static_cast<int32_t>((unit - kUnits) / kUnitRecordSize));
      c.write32(buffer, 0x6c646900);
      return has_idle_name ? 1 : 0;
    });
    model = library_object(5, 1);
    fake(FindObjectByKindAndName.address).pops(8).does([this](GuestContext& c) {
      c.write32(c.read32(c.esp + 4), model);
      c.write32(model + 8, c.read32(model + 8) + 1);
    });
    // Kept so that tests can look at the arguments and number of calls of the string's
    // construction and destruction.
    construct = &fake(0x525714).pops(8);
    destroy = &fake(0x52571c);
    plant32(0x525714, 0x525714);
    plant32(0x52571c, 0x52571c);
    plant8(instance(6) + kInstanceState, kInstanceShown);
    plant32(instance(6) + kInstanceObject, library_object(0));
  }
  void ready_unit(uint32_t id, uint8_t type = 0) {
    plant8(unit(id) + kUnitInUse, 1);
    // All units made ready share instance 6, because these tests ask which unit is picked and not
    // where it stands.
    plant8(unit(id) + kUnitInstance, 6);
    plant8(unit(id) + kUnitTypeIndex, type);
  }
  // Makes slot 1 free and due again and empties the records of the last step. It does not touch a
  // unit's own slot index, so a test that picks the same unit again must clear that itself, or the
  // unit is passed over.
  void start_over() {
    named.clear();
    draws.clear();
    plant32(slot(1) + kModelSlotCountdown, 0);
    plant32(slot(1) + kModelSlotInUse, 0);
  }
  std::vector<int32_t> named;
  bool has_idle_name = true;
  uint32_t model = 0;
  recomp::testkit::Fake* construct = nullptr;
  recomp::testkit::Fake* destroy = nullptr;
};

// The loaded model is looked up by the name in a toolkit string of the
// frame's own (the text copied), destroyed after the look-up; a look-up that
// finds nothing fails the step and still destroys the string.
TEST_F(IdlePick, TheModelIsLookedUpThroughAToolkitString) {
  ready_unit(3);
  random_value = 3.9;
  uint32_t looked_up_string = 0;
  fake(FindObjectByKindAndName.address).pops(8).does([&](GuestContext& c) {
    // The second argument is the string's address. It must equal ecx, the object pointer, in both
    // the construction and the destruction.
    looked_up_string = c.read32(c.esp + 8);
    c.write32(c.read32(c.esp + 4), model);
    c.write32(model + 8, c.read32(model + 8) + 1);
  });
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1);
  const recomp::testkit::FakeCall& built = construct->single();
  EXPECT_EQ(built.arg(2), 1u);  // copied
  EXPECT_EQ(built.ecx, looked_up_string);
  EXPECT_EQ(destroy->single().ecx, looked_up_string);

  // Drops the calls counted so far, so that the destruction count below covers the failing step
  // alone.
  forget_fake_calls();
  start_over();
  plant8(unit(3) + kUnitModelSlotIndex, 0);
  // Finds nothing: the search builds an empty handle.
  fake(FindObjectByKindAndName.address).pops(8).does([](GuestContext& c) { c.write32(c.read32(c.esp + 4), 0); });
  // Fills the stack below the current top with junk, so that a handle left from the first step
  // cannot pass for the result of the second. Only what the search writes may count.
  guest_fill(ctx, ctx.esp - 4096, 0x5a, 4096);
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 0);
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 0u);
  // The string is destroyed on the failing path too; otherwise each failed look-up would leave one
  // behind.
  EXPECT_EQ(destroy->count(), 1u);
}

TEST_F(IdlePick, ATypedPickTakesTheFirstUnitOfTheType) {
  struct Case {
    std::vector<uint32_t> of_type;
    int32_t picked;
  } cases[] = {{{2, 5}, 2}, {{0, 4}, 0}, {{199}, 199}};
  // The cases cover a choice between two units, the first index of the table and the last.
  for (const Case& c : cases) {
    // Goes up to 200, one past the table, so that no type byte from an earlier case remains there
    // either.
    for (uint32_t id = 0; id <= 200; ++id) plant8(unit(id) + kUnitTypeIndex, 0);
    for (uint32_t id : c.of_type) ready_unit(id, 61);
    start_over();
    EXPECT_EQ(StepIdleModel(ctx, 1, 61), 1);
    EXPECT_EQ(named, std::vector<int32_t>{c.picked});
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 1u);
  }
  // No unit of the type in the table (one past its end does not count): a random pick.
  for (uint32_t id = 0; id <= 200; ++id) plant8(unit(id) + kUnitTypeIndex, 0);
  plant8(unit(200) + kUnitTypeIndex, 61);
  ready_unit(3);
  random_value = 3.9;
  start_over();
  EXPECT_EQ(StepIdleModel(ctx, 1, 61), 1);
  // The fallback draws from the full range of 200 units, and 3.9 is cut to unit 3.
  EXPECT_EQ(draws, std::vector<int32_t>{200});
  EXPECT_EQ(named, std::vector<int32_t>{3});
  // The first unit of the type is free: it is still the pick, so nothing
  // starts and no random unit is tried in its place, frame after frame.
  guest_fill(ctx, unit(2), 0, kUnitRecordSize);
  // Unit 2 has the type but is not in use, while unit 5 is ready. An empty named shows that the
  // search stopped at unit 2.
  plant8(unit(2) + kUnitTypeIndex, 61);
  ready_unit(5, 61);
  plant8(unit(5) + kUnitModelSlotIndex, 0);
  for (int frame = 0; frame < 2; ++frame) {
    start_over();
    EXPECT_EQ(StepIdleModel(ctx, 1, 61), 1);
    EXPECT_TRUE(draws.empty());
    EXPECT_TRUE(named.empty());
    EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 0u);
  }
}

// The frame gives the first idle slot unit type 61 only in the one mission
// whose file name matches, letter case and all; elsewhere it picks at random.
TEST_F(IdlePick, TheFrameGivesTheFirstSlotItsUnitTypeInOneMission) {
  ready_unit(3);
  ready_unit(5, 61);
  random_value = 3.9;
  struct Case {
    const char* mission;
    // The expected draws and named tell the two ways apart: a typed pick names unit 5 without a
    // draw, a random pick draws from 200 and names unit 3.
    std::vector<int32_t> draws, named;
  } cases[] = {{"ISLAND", {}, {5}}, {"island", {200}, {3}}, {"ISLANDS", {200}, {3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    plant_cstr(kMissionName, c.mission);
    start_over();
    // Either unit may hold the slot index from the case before, and a unit that holds one would
    // not be picked.
    plant8(unit(3) + kUnitModelSlotIndex, 0);
    plant8(unit(5) + kUnitModelSlotIndex, 0);
    // Animation is off for this frame, and the idle slots are stepped all the same. Slot 1 alone
    // is due, as the others still count down from 1000.
    EXPECT_EQ(call(DrawSceneObjects, 0), 1);
    EXPECT_EQ(draws, c.draws);
    EXPECT_EQ(named, c.named);
  }
}

TEST_F(IdlePick, UnitsNotReadyAndInstancesWithoutAnObjectStartNothing) {
  random_value = 3.9;
  struct Case {
    const char* what;
    std::function<void()> spoil;
    // Tells how far the step got. A unit that is not ready is dropped before its idle name is
    // asked for; a missing object or variant shows only after the name was requested.
    bool named;
  } cases[] = {
      {"free unit", [this] { plant8(unit(3) + kUnitInUse, 0); }, false},
      {"sensed unit", [this] { plant8(unit(3) + kUnitDisplayState, 1); }, false},
      {"unit with a slot", [this] { plant8(unit(3) + kUnitModelSlotIndex, 2); }, false},
      {"no library object", [this] { plant32(instance(6) + kInstanceObject, 0); }, true},
      {"no idle variant", [this] { has_idle_name = false; }, true},
  };
  for (const Case& c : cases) {
    // Wipes what the previous case spoiled, including its slot index and display state, which
    // ready_unit does not reset.
    guest_fill(ctx, unit(3), 0, kUnitRecordSize);
    has_idle_name = true;
    ready_unit(3);
    plant32(instance(6) + kInstanceObject, library_object(0));
    c.spoil();
    start_over();
    // Finding nothing to play counts as success, so the result stays 1 and the slot stays free.
    EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1) << c.what;
    EXPECT_EQ(named.size(), c.named ? 1u : 0u) << c.what;
    EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 0u) << c.what;
    EXPECT_TRUE(library_calls.empty()) << c.what;
  }
  // A model the object does not take: a failure.
  guest_fill(ctx, unit(3), 0, kUnitRecordSize);
  has_idle_name = true;
  ready_unit(3);
  plant32(instance(6) + kInstanceObject, library_object(0));
  start_over();
  attach_result = 0;
  // A refused model is an error, unlike the cases above, and the slot must not be marked as in
  // use.
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 0);
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 0u);
}

TEST_F(IdlePick, AnAnimationShorterThanAFrameIsFreedOnTheNextFrame) {
  ready_unit(3);
  random_value = 3.9;
  play_length = 0.75f;
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1);
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 1u);
  // 0.75 is cut to 0, yet the slot is in use. It is therefore the in-use mark, not the countdown,
  // that tells a running animation from a free slot.
  EXPECT_EQ(ctx.read_i32(slot(1) + kModelSlotCountdown), 0);
  random_value = 150.0;  // a free unit: nothing starts after the slot is freed
  EXPECT_EQ(StepIdleModel(ctx, 1, -1), 1);
  EXPECT_EQ(ctx.read32(slot(1) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read8(unit(3) + kUnitModelSlotIndex), 0);
}

TEST_F(SceneDrawTest, IdleAnimationsWaitWhileSwitchedOff) {
  plant32(slot(2) + kModelSlotCountdown, 0);
  plant32(slot(2) + kModelSlotInUse, 1);
  idle_off = 1;
  EXPECT_EQ(StepIdleModel(ctx, 2, -1), 1);
  // The slot is due and in use, so a step with animations on would free it. Switched off, the step
  // returns success before it touches the slot or draws a number.
  EXPECT_EQ(ctx.read32(slot(2) + kModelSlotInUse), 1u);
  EXPECT_TRUE(draws.empty());
}

}  // namespace
}  // namespace game::exe::test
