// Creating unit instances and putting animated models on units.
#include <string>
#include <vector>

#include "exe/objects/objects_decl.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/random.h"
#include "exe/units/units.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class SceneModelsTest : public PlantedScenesTest {
 protected:
  static constexpr uint32_t kNameTable = 0x09310000u;
  static constexpr uint32_t kSetupTable = 0x09310100u;
  static constexpr uint32_t kToolkit = 0x09320000u;
  static constexpr uint32_t kScale = 0x09310200u;
  static constexpr uint32_t kNewObject = 0x092b1000u;  // what the group's AddObject makes
  static constexpr uint32_t kNewObjectPart = 0x092d0000u;
  static constexpr uint32_t kPartTable = 0x092d1000u;

  SceneModelsTest() {
    stand_in(RandomReal, [this](GuestContext&, int32_t, int32_t range) {
      draws.push_back(range);
      return 7.25;
    });
    // Strings of the toolkit: nothing to do but balance the stack.
    install_function(kToolkit, [](GuestContext& c) { c.esp += 12; });
    install_function(kToolkit + 0x10, [](GuestContext& c) { c.esp += 4; });
    plant32(0x525714, kToolkit);
    plant32(0x52571c, kToolkit + 0x10);
    // Kinds 0..4 of the name table: B, D, D', fixed, B; of the set-up table:
    // move, timed, random phase, none, timed.
    plant_dwords(kNameTable, {0x405700, 0x405710, 0x405720, 0x405730, 0x405700});
    plant_dwords(kSetupTable, {0x405800, 0x405810, 0x405820, 0x405830, 0x405810});
    plant_f32(kScale, 2.0f);
    SceneImageData& data = scene_image_data();
    data.model_name_table = kNameTable;
    data.model_list_b_body = 0x405700;
    data.model_list_d_bodies = {0x405710, 0x405720};
    data.model_setup_table = kSetupTable;
    data.play_length_scale = kScale;
    data.fixed_model_name = plant_cstr(kOtherText, "fixed");
    data.playback_handler_name = plant_cstr(kOtherText + 16, "handler");
    data.instance_interface_name = plant_cstr(kOtherText + 32, "iface");
    data.part_text_p = plant_cstr(kOtherText + 48, "P");
    data.part_text_q = plant_cstr(kOtherText + 64, "Q");
    stand_in(AttachMarkerCallback, [this](GuestContext&, uint32_t, uint32_t) {
      library_calls.push_back("AttachMarkerCallback");
      return 1u;
    });
    SetInterfaceFlag.install([this](GuestContext&, uint32_t, uint32_t, int32_t) { library_calls.push_back("SetInterfaceFlag"); });
    // Model data files: loading succeeds, the model object is found.
    model = library_object(6, 1);
    stand_in(GetTypeDataNameB, [](GuestContext& c, uint32_t, uint32_t buffer) {
      write_guest_cstr(c, buffer, "walkB");
      return 1;
    });
    stand_in(GetTypeDataNameD, [](GuestContext& c, uint32_t, uint32_t buffer) {
      write_guest_cstr(c, buffer, "walkD");
      return 1;
    });
    find_model = &fake(FindObjectByKindAndName.address).pops(8).does([this](GuestContext& c) {
      c.write32(c.read32(c.esp + 4), model);
      if (model != 0) c.write32(model + 8, c.read32(model + 8) + 1);
    });
  }
  uint32_t standing_unit(uint32_t id, uint8_t instance_id) {
    plant8(unit(id) + kUnitInUse, 1);
    plant8(unit(id) + kUnitInstance, instance_id);
    plant8(instance(instance_id) + kInstanceState, kInstanceShown);
    plant32(instance(instance_id) + kInstanceObject, library_object(instance_id));
    return unit(id);
  }
  int32_t create_model(int32_t slot_number, uint32_t u, uint32_t kind) {
    return call(CreateUnitModel, slot_number, u, kind);
  }
  // Model data files that load (or hold nothing when `files_empty`).
  void stand_in_model_files() {
    SceneImageData& data = scene_image_data();
    data.model_folder_name = plant_cstr(kOtherText + 80, "mod");
    data.model_file_pattern = plant_cstr(kOtherText + 96, "%s/%s");
    stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
    fake(FileImageOpen.address).pops(4).does([this](GuestContext&) { ++files_loaded; });
    fake(ReadObjectList.address).pops(4);
    stand_in(ObjectListIsEmpty, [this](GuestContext&, uint32_t) { return files_empty ? 1u : 0u; });
    fake(ObjectListAppendAll.address).pops(4);
    fake(FileImageClose.address);
    install_function(kToolkit + 0x20, [](GuestContext& c) { c.esp += 4; });
    for (uint32_t list_slot : {0x52574cu, 0x525750u, 0x525754u}) plant32(list_slot, kToolkit + 0x20);
  }

  uint32_t model = 0;
  recomp::testkit::Fake* find_model = nullptr;
  std::vector<int32_t> draws;
  int files_loaded = 0;
  bool files_empty = false;
  static constexpr uint32_t kUnitSideByteForTest = 41;
};

// ---- instances ----

class SceneCreateInstanceTest : public SceneModelsTest {
 protected:
  SceneCreateInstanceTest() {
    plant_cstr(unit_type_record(4) + kTypeModelName, "tank.mdl");
    resource("tank.mdl", 21);
    plant8(unit(1) + kUnitTypeIndex, 4);
    plant32(kNewObject, kObjectTable);
    plant32(kNewObjectPart, kPartTable);
    install_function(0x092d2000, [this](GuestContext& c) {
      c.eax = part_query;
      c.esp += 4;
    });
    plant32(kPartTable + kPartQuerySlot, 0x092d2000);
    stand_in(CastObjectPartA, [this](GuestContext&, uint32_t, uint32_t, uint32_t, int32_t kind) {
      part_kind = kind;
      return part;
    });
    stand_in(GetObjectPartA, [](GuestContext&, uint32_t p) { return p + 0x40; });
    stand_in(FindObjectByName, [this](GuestContext& c, uint32_t, uint32_t result, uint32_t) {
      c.write32(result, template_object);
      if (template_object != 0) c.write32(template_object + 8, c.read32(template_object + 8) + 1);
      return result;
    });
    template_object = library_object(9, 1);
  }
  int32_t create(uint32_t u, int32_t z = 1000) { return call(CreateInstance, u, 100, 200, z, 1u, 2u, 0xfffeu, 1u); }

  uint32_t part = kNewObjectPart;
  uint32_t part_query = 1;
  int32_t part_kind = 0;
  uint32_t template_object = 0;
};

TEST_F(SceneCreateInstanceTest, AnEngineOnlyInstanceWithoutALibraryName) {
  stand_in(GetTypeDataNameA, [](GuestContext&, uint32_t, uint32_t) { return 0; });
  plant8(instance(0) + kInstanceState, kInstanceShown);
  plant32(instance(1) + kInstancePart, 0x777);
  plant32(instance(1) + kObjectWord28, 0x5a5a5a5a);
  plant32(instance(1) + kObjectValueB, 0x5a5a5a5a);
  plant8(unit(1) + kUnitModelSlotIndex, 5);
  EXPECT_EQ(create(unit(1)), 1);
  const uint32_t r = instance(1);
  EXPECT_EQ(ctx.read_i32(r + kObjectHandle), 21);
  EXPECT_EQ(ctx.read_i32(r + kInstanceOwnModel), 21);
  EXPECT_EQ(ctx.read_i32(r + kObjectZ), 1160);
  EXPECT_EQ(ctx.read16(r + kObjectAngle3), 0xfffe);
  EXPECT_EQ(ctx.read32(r + kObjectWord28), 0u);
  EXPECT_EQ(ctx.read32(r + kObjectValueB), 0u);
  EXPECT_EQ(ctx.read8(r + kInstanceState), 1);
  EXPECT_EQ(ctx.read32(r + kInstanceObject), 0u);
  EXPECT_EQ(ctx.read32(r + kInstancePart), 0x777u);
  EXPECT_EQ(ctx.read8(unit(1) + kUnitModelSlotIndex), 5);
  EXPECT_EQ(create(unit(1)), 2);  // the next lowest free record

  for (uint32_t i = 0; i < 200; ++i) plant8(instance(i) + kInstanceState, kInstanceShown);
  EXPECT_EQ(create(unit(1)), -1);  // record 200 is never handed out
  plant8(instance(7) + kInstanceState, 0);
  resources.clear();
  EXPECT_EQ(create(unit(1)), -1);
  EXPECT_EQ(ctx.read8(instance(7) + kInstanceState), 0);
}

TEST_F(SceneCreateInstanceTest, ALibraryObjectIsMadeFromItsTemplate) {
  stand_in(GetTypeDataNameA, [](GuestContext&, uint32_t, uint32_t) { return 1; });
  plant32(instance(0) + kInstanceObject, 0x5151);  // left over from an earlier use
  plant8(unit(1) + kUnitModelSlotIndex, 5);
  plant8(unit(1) + kUnitSideByteForTest, 0);
  EXPECT_EQ(create(unit(1)), 0);
  const uint32_t r = instance(0);
  EXPECT_EQ(ctx.read32(r + kInstanceObject), kNewObject);
  EXPECT_EQ(ctx.read32(r + kInstancePart), kNewObjectPart);
  EXPECT_EQ(part_kind, 101);
  EXPECT_EQ(ctx.read_f32(kNewObjectPart + 0x40), -1.0f);
  EXPECT_EQ(ctx.read8(unit(1) + kUnitModelSlotIndex), 0);
  EXPECT_EQ(ctx.read32(template_object + 8), 2u);  // the list's and the one handed to the group
  const std::string o = std::to_string(kNewObject);
  EXPECT_EQ(library_calls,
            (std::vector<std::string>{"RemoveObject " + std::to_string(0x5151), "AddObject " + std::to_string(template_object),
                                      "SetInterfaceFlag", "SetObjectPosition " + o + " 100 200 1160",
                                      "SetObjectTransform " + o + " 1 2 -2"}));

  // The sign follows the unit's side byte, and a part that refuses its
  // query keeps its transform.
  plant8(unit(1) + kUnitSideByteForTest, 1);
  EXPECT_EQ(create(unit(1)), 1);
  EXPECT_EQ(ctx.read_f32(kNewObjectPart + 0x40), 1.0f);
  part_query = 0;
  plant_f32(kNewObjectPart + 0x40, 5.0f);
  EXPECT_EQ(create(unit(1)), 2);
  EXPECT_EQ(ctx.read_f32(kNewObjectPart + 0x40), 5.0f);
}

TEST_F(SceneCreateInstanceTest, AMissingTemplateKeepsTheRecordEngineOnly) {
  stand_in(GetTypeDataNameA, [](GuestContext&, uint32_t, uint32_t) { return 1; });
  template_object = 0;
  plant8(instance(0) + kInstanceState, kInstanceShown);  // the record's own id is the answer: 1
  EXPECT_EQ(create(unit(1)), 1);
  EXPECT_EQ(ctx.read32(instance(1) + kInstanceObject), 0u);
  EXPECT_EQ(ctx.read8(instance(1) + kInstanceState), 1);
  // A look-up that finds nothing and writes nothing: the same.
  stand_in(FindObjectByName, [](GuestContext&, uint32_t, uint32_t result, uint32_t) { return result; });
  plant8(instance(1) + kInstanceState, kInstanceShown);
  guest_fill(ctx, ctx.esp - 4096, 0x5a, 4096);
  library_calls.clear();
  EXPECT_EQ(create(unit(1)), 2);
  EXPECT_EQ(ctx.read32(instance(2) + kInstanceObject), 0u);
  EXPECT_TRUE(library_calls.empty());
  plant8(instance(1) + kInstanceState, 0);
  plant8(instance(2) + kInstanceState, 0);
  stand_in(FindObjectByName, [this](GuestContext& c, uint32_t, uint32_t result, uint32_t) {
    c.write32(result, template_object);
    if (template_object != 0) c.write32(template_object + 8, c.read32(template_object + 8) + 1);
    return result;
  });
  // A group that refuses the template: the same, and no reference is kept.
  template_object = library_object(9, 1);
  plant32(kGroupTable + kGroupAddObjectSlot, 0);
  install_function(0x092d3000, [](GuestContext& c) {  // releases the handle it was given
    const uint32_t handed = c.read32(c.esp + 4);
    c.write32(handed + 8, c.read32(handed + 8) - 1);
    c.eax = 0;
    c.esp += 8;
  });
  plant32(kGroupTable + kGroupAddObjectSlot, 0x092d3000);
  EXPECT_EQ(create(unit(1)), 1);
  EXPECT_EQ(ctx.read32(instance(1) + kInstanceObject), 0u);
  EXPECT_EQ(ctx.read32(template_object + 8), 1u);
  EXPECT_TRUE(deleted.empty());
}

// ---- unit models ----

TEST_F(SceneModelsTest, AUnitChangesSlots) {
  const uint32_t u = standing_unit(1, 4);
  stand_in_model_files();
  plant32(slot(6) + kModelSlotInUse, 1);
  plant32(slot(6) + kModelSlotInstance, instance(4));
  plant32(slot(6) + kModelSlotUnit, u);
  plant8(u + kUnitModelSlotIndex, 6);
  EXPECT_EQ(create_model(3, u, 0), 1);
  EXPECT_EQ(ctx.read32(slot(6) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 1u);
  EXPECT_EQ(ctx.read8(u + kUnitModelSlotIndex), 3);
  EXPECT_EQ(guest_text(slot(3) + kModelSlotName), "walkB");
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotController), attach_result);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotUnit), u);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInstance), instance(4));
  EXPECT_EQ(ctx.read32(model + 8), 2u);  // the list's and the controller's
  EXPECT_EQ(library_calls,
            (std::vector<std::string>{"DetachModel 0", "AttachModel " + std::to_string(model) + " 1 0",
                                      "GetPlaybackControl", "SetRepeatCount 100000", "SetRate 2.000000",
                                      "GetMotionControl", "SetMotionFlag 1", "MotionRelease", "PlaybackRelease"}));
}

TEST_F(SceneModelsTest, TheThreeSetUps) {
  const uint32_t u = standing_unit(1, 4);
  stand_in_model_files();
  play_length = 10.5f;
  plant_f32(slot(7) + kModelSlotLength, 3.0f);
  EXPECT_EQ(create_model(7, u, 2), 1);  // D', random phase
  EXPECT_EQ(guest_text(slot(7) + kModelSlotName), "walkD");
  EXPECT_EQ(draws, (std::vector<int32_t>{10}));
  EXPECT_EQ(library_calls[library_calls.size() - 2], "SetStartTime 7.250000");
  EXPECT_EQ(ctx.read_f32(slot(7) + kModelSlotLength), 3.0f);  // only the timed set-up writes it

  library_calls.clear();
  EXPECT_EQ(create_model(7, u, 1), 1);  // D, timed
  EXPECT_EQ(ctx.read_f32(slot(7) + kModelSlotLength), 21.0f);
  EXPECT_EQ(library_calls.back(), "PlaybackRelease");
  EXPECT_EQ(library_calls[library_calls.size() - 2], "AttachMarkerCallback");

  library_calls.clear();
  EXPECT_EQ(create_model(7, u, 3), 1);  // fixed name, no set-up
  EXPECT_EQ(guest_text(slot(7) + kModelSlotName), "fixed");
  EXPECT_EQ(library_calls.back(), "AttachModel " + std::to_string(model) + " 1 0");
}

// The name bodies are known by the name they ask for, wherever the code
// lays them out: here the fixed name's body comes first and list B's last.
TEST_F(SceneModelsTest, TheNameSourceFollowsWhatEachBodyAsksFor) {
  const uint32_t u = standing_unit(1, 4);
  stand_in_model_files();
  plant_dwords(kNameTable, {0x405730, 0x405710, 0x405700, 0x405720, 0x405740});
  scene_image_data().model_list_b_body = 0x405730;
  scene_image_data().model_list_d_bodies = {0x405720, 0x405710};
  const char* const names[] = {"walkB", "walkD", "fixed", "walkD"};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(create_model(7, u, kind), 1) << kind;
    EXPECT_EQ(guest_text(slot(7) + kModelSlotName), names[kind]) << kind;
  }
  // Kind 4's body, laid out after the fixed name's, is the default: no name.
  EXPECT_EQ(create_model(7, u, 4), 0);
}

TEST_F(SceneModelsTest, FailuresLeaveTheSlotFree) {
  const uint32_t u = standing_unit(1, 4);
  stand_in_model_files();
  plant8(u + kUnitModelSlotIndex, 6);
  plant32(slot(6) + kModelSlotInUse, 1);
  plant32(slot(6) + kModelSlotInstance, instance(4));
  plant32(slot(6) + kModelSlotUnit, u);
  EXPECT_EQ(create_model(3, u, 5), 0);  // no name for kind 5, after both releases
  EXPECT_EQ(ctx.read32(slot(6) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 0u);
  EXPECT_EQ(files_loaded, 0);

  stand_in(GetTypeDataNameB, [](GuestContext& c, uint32_t, uint32_t buffer) {
    c.write8(buffer, 0);
    return 1;
  });
  EXPECT_EQ(create_model(3, u, 0), 0);  // an empty name loads nothing
  EXPECT_EQ(files_loaded, 0);

  stand_in(GetTypeDataNameB, [](GuestContext& c, uint32_t, uint32_t buffer) {
    write_guest_cstr(c, buffer, "walkB");
    return 1;
  });
  files_empty = true;
  EXPECT_EQ(create_model(3, u, 0), 0);
  EXPECT_EQ(guest_text(slot(3) + kModelSlotName), "walkB");
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 0u);

  files_empty = false;
  plant8(u + kUnitInstance, 250);  // no such instance, after the file was loaded
  EXPECT_EQ(create_model(3, u, 0), 0);
  EXPECT_EQ(files_loaded, 2);
  plant8(u + kUnitInstance, 4);

  // The local reference is dropped on every path; only the one handed to
  // AttachModel stays (with the callee).
  attach_result = 0;
  uint32_t before = ctx.read32(model + 8);
  EXPECT_EQ(create_model(3, u, 0), 0);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotController), 0u);
  EXPECT_EQ(ctx.read32(model + 8), before + 1);
  EXPECT_EQ(ctx.read8(u + kUnitModelSlotIndex), 0);

  // No playback: the model stays on, the result is 0.
  attach_result = 0x0a000000u;
  playback = 0;
  before = ctx.read32(model + 8);
  EXPECT_EQ(create_model(3, u, 0), 0);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 1u);
  EXPECT_EQ(ctx.read8(u + kUnitModelSlotIndex), 3);
  EXPECT_EQ(ctx.read32(model + 8), before + 1);

  // A unit whose own slot is free already cannot give it up: nothing is made.
  plant8(u + kUnitModelSlotIndex, 7);
  const int loaded = files_loaded;
  EXPECT_EQ(create_model(5, u, 0), 0);
  EXPECT_EQ(ctx.read32(slot(5) + kModelSlotInUse), 0u);
  EXPECT_EQ(files_loaded, loaded);
  plant8(u + kUnitModelSlotIndex, 3);

  // Slots outside 1..19 are refused before anything changes.
  for (int32_t bad : {0, 20, 27, -1}) EXPECT_EQ(create_model(bad, u, 0), 0) << bad;
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 1u);
}

// No model object of the name, or an instance without a library object to
// wear it: nothing is attached, the slot stays free and the local reference
// is given back.
TEST_F(SceneModelsTest, NothingToAttachLeavesTheSlotFree) {
  const uint32_t u = standing_unit(1, 4);
  stand_in_model_files();
  const uint32_t found = model;
  model = 0;
  EXPECT_EQ(create_model(3, u, 0), 0);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 0u);
  EXPECT_TRUE(library_calls.empty());

  model = found;
  plant32(instance(4) + kInstanceObject, 0);
  const uint32_t before = ctx.read32(model + 8);
  EXPECT_EQ(create_model(3, u, 0), 0);
  EXPECT_EQ(ctx.read32(slot(3) + kModelSlotInUse), 0u);
  EXPECT_EQ(ctx.read8(u + kUnitModelSlotIndex), 0);
  EXPECT_EQ(ctx.read32(model + 8), before);
  EXPECT_TRUE(library_calls.empty());
}

// Slots 1 and 19, the ends of the units' range, take a model.
TEST_F(SceneModelsTest, TheFirstAndLastUnitSlots) {
  const uint32_t u = standing_unit(1, 4);
  stand_in_model_files();
  for (int32_t n : {1, 19}) {
    EXPECT_EQ(create_model(n, u, 3), 1) << n;
    EXPECT_EQ(ctx.read32(slot(n) + kModelSlotInUse), 1u) << n;
    EXPECT_EQ(ctx.read8(u + kUnitModelSlotIndex), n);
  }
}

}  // namespace
}  // namespace game::exe::test
