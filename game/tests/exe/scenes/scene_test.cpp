#include "scenes/scene_test.h"

#include "crt/crt.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/bridges.h"
#include "exe/objects/objects_decl.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/memory_helpers.h"
#include "exe/units/units.h"
#include "loader/imports.h"

namespace game::exe::test {

using recomp::GuestContext;

PlantedScenesTest::PlantedScenesTest() {
  // The game finds each table through a variable holding its address. The regions are planted
  // apart from each other, and the record helpers compute addresses from the same bases.
  plant32(kInstanceTable, kInstances);
  plant32(kSceneObjectTable, kScenes);
  plant32(kFileObjectTable, kFiles);
  plant32(kCellObjectTable, kCells);
  plant32(kDecorationTable, kDecorations);

  stand_in(FindEngineResource, [this](GuestContext& c, uint32_t name) -> int32_t {
    const std::string s = recomp::read_guest_bytes_until_nul(c, name, 1024);
    // Logged before the search, so names the engine does not know are recorded as well.
    lookups.push_back(s);
    const auto it = resources.find(s);
    return it == resources.end() ? -1 : it->second;
  });
  // Value B of a resource: its id times 10.
  install_function(kValueBFn, [](GuestContext& c) {
    // On entry the return address is at esp and the first argument at esp + 4.
    c.eax = c.read32(c.esp + 4) * 10;
    // Takes off the return address alone; the argument is left for the caller to remove, unlike in
    // the library methods below.
    c.esp += 4;
  });
  // The game calls this function through a pointer, so the slot needs the address of an installed
  // function.
  plant32(kGetResourceValueBSlot, kValueBFn);

  plant32(kStrtokSlot, plant_import("msvcrt.dll!strtok", recomp::crt_function("msvcrt.dll", "strtok")));
  plant32(kTextCaseSlot, plant_import("msvcrt.dll!_strupr", recomp::crt_function("msvcrt.dll", "_strupr")));

  // The object library: a group and instance objects whose operations record
  // their calls, and the pending operations as recording stand-ins.
  auto method = [this](uint32_t index, std::string name, uint32_t pops, std::function<uint32_t(GuestContext&)> answer) {
    // Spaces the methods 0x10 apart, so every index has an entry address of its own.
    const uint32_t at = kMethods + 0x10 * index;
    install_function(at, [this, name, pops, answer](GuestContext& c) {
      std::string call = name;
      // Arguments are logged as unsigned decimals behind the name. With 12 bytes to pop there are
      // three, so attaching a model gives "AttachModel a b c".
      for (uint32_t i = 0; i < pops / 4; ++i) call += " " + std::to_string(c.read32(c.esp + 4 + 4 * i));
      library_calls.push_back(call);
      // The answer is worked out before esp moves, since it may read arguments relative to it.
      // Without one, eax keeps the value it had.
      const uint32_t eax = answer ? answer(c) : c.eax;
      c.eax = eax;
      // These methods remove their own arguments: 4 bytes of return address plus the arguments, so
      // AddObject raises esp by 8. A wrong size here would shift the caller's stack.
      c.esp += 4 + pops;
    });
    return at;
  };
  // A null object is answered with 0 and any other with a fixed nonzero address, which lies below
  // those library_object hands out.
  plant32(kGroupTable + kGroupAddObjectSlot, method(0, "AddObject", 4, [](GuestContext& c) {
            return c.read32(c.esp + 4) == 0 ? 0u : 0x092b1000u;
          }));
  plant32(kGroupTable + kGroupRemoveObjectSlot, method(1, "RemoveObject", 4, nullptr));
  plant32(kGroupTable + kGroupUpdateSlot, method(2, "UpdateGroup", 0, nullptr));
  plant32(kGroupTable + kGroupAdvanceClockSlot, method(3, "AdvanceClock", 8, nullptr));
  plant32(kObjectTable + kInstanceAttachModelSlot,
          method(4, "AttachModel", 12, [this](GuestContext&) { return attach_result; }));
  plant32(kObjectTable + kInstanceDetachModelSlot, method(5, "DetachModel", 4, nullptr));
  // An object's first word leads to its method table, so a virtual call on the group ends in the
  // methods planted above.
  plant32(kGroup, kGroupTable);
  plant32(kInstanceGroup, kGroup);
  // Counted references: the last one dropped deletes the object.
  stand_in(RefHandleRelease, [this](GuestContext& c, uint32_t handle) {
    // The handle is the address of a word that holds the object, and the object's reference count
    // is at offset 8.
    const uint32_t object = c.read32(handle);
    if (object == 0) return;
    const auto count = static_cast<int32_t>(c.read32(object + 8)) - 1;
    c.write32(object + 8, static_cast<uint32_t>(count));
    // The object is noted and its memory stays readable, so a test can still inspect it. Releasing
    // it again would note it a second time.
    if (count < 1) deleted.push_back(object);
  });
  auto record = [this](const std::string& call) { library_calls.push_back(call); };
  stand_in(SetObjectPosition, [record](GuestContext&, uint32_t o, int32_t x, int32_t y, int32_t z) {
    record("SetObjectPosition " + std::to_string(o) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(z));
  });
  stand_in(SetObjectTransform, [record](GuestContext&, uint32_t o, int32_t a, int32_t b, int32_t c) {
    record("SetObjectTransform " + std::to_string(o) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
           std::to_string(c));
  });
  // Three different fixed results, so outputs that were swapped can be told apart.
  stand_in(QueryObjectTransformB, [record](GuestContext& c, uint32_t, uint32_t x, uint32_t y, uint32_t z) {
    record("QueryObjectTransformB");
    c.write32(x, 7);
    c.write32(y, 8);
    c.write32(z, 9);
  });
  stand_in(BuildObjectRotation, [record](GuestContext&, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    record("BuildObjectRotation");
  });
  stand_in(GetObjectDrawHandle, [](GuestContext&, uint32_t object) { return object + 0x100; });
  // Hooks put in with install are reset one by one in the destructor; a new one added here needs
  // its reset there.
  RemoveAllObjects.install([record](GuestContext&, uint32_t) { record("RemoveAllObjects"); });
  // Reads the member at call time, so a test can change the answer after construction.
  GetPlaybackControl.install([this](GuestContext&, uint32_t) {
    library_calls.push_back("GetPlaybackControl");
    return playback;
  });
  GetMotionControl.install([this](GuestContext&, uint32_t) {
    library_calls.push_back("GetMotionControl");
    return motion;
  });
  PlaybackRelease.install([record](GuestContext&, uint32_t) { record("PlaybackRelease"); });
  PlaybackRestart.install([record](GuestContext&, uint32_t) { record("PlaybackRestart"); });
  PlaybackReset.install([record](GuestContext&, uint32_t) { record("PlaybackReset"); });
  PlaybackGetLength.install([this](GuestContext&, uint32_t) { return play_length; });
  // std::to_string writes a float with six decimals, so a rate of 1 is logged as "SetRate
  // 1.000000".
  PlaybackSetRate.install([record](GuestContext&, uint32_t, float r) { record("SetRate " + std::to_string(r)); });
  PlaybackSetStartTime.install(
      [record](GuestContext&, uint32_t, float t) { record("SetStartTime " + std::to_string(t)); });
  PlaybackSetRepeatCount.install(
      [record](GuestContext&, uint32_t, int32_t n) { record("SetRepeatCount " + std::to_string(n)); });
  MotionRelease.install([record](GuestContext&, uint32_t) { record("MotionRelease"); });
  MotionSetFlag.install([record](GuestContext&, uint32_t, int32_t f) { record("SetMotionFlag " + std::to_string(f)); });

  stand_in(GetUnitTableBase, [](GuestContext&) { return kUnits; });
  // The three accessors work on the slot byte in the planted unit record, so a test can set or
  // check it there directly. Clearing writes 0.
  stand_in(GetUnitModelSlot, [](GuestContext& c, uint32_t u) -> uint8_t { return c.read8(u + kUnitModelSlotIndex); });
  stand_in(SetUnitModelSlot,
           [](GuestContext& c, uint32_t u, uint32_t s) { c.write8(u + kUnitModelSlotIndex, static_cast<uint8_t>(s)); });
  stand_in(ClearUnitModelSlot, [](GuestContext& c, uint32_t u) -> uint32_t {
    c.write8(u + kUnitModelSlotIndex, 0);
    return 1;
  });

  // This table is shared by the whole process and holds guest addresses, which mean nothing once
  // this fixture's memory is gone; the destructor puts back an empty one.
  SceneImageData& data = scene_image_data();
  data.model_slots = kSlots;
  data.marker_name = text("marker");
  data.sensed_marker_name = text("sensed");
  data.backdrop_name = text("backdrop");
  data.idle_mission_name = text("ISLAND");
  data.object_file_extension = text(".OBJ");
  // The number is padded to three digits: 7 gives "S007.obj".
  data.shared_object_format = text("S%03d.obj");
  data.mission_object_format = text("%c%03d%c_%s.obj");
  data.file_object_delimiters = text(" \t\r\n");
  data.file_object_end = text("ENDOFFILE");
  data.file_object_entry = text("OBJECT");
  data.file_object_block_name = text("objtext");
  data.instance_block_name = text("instances");
  data.scene_block_name = text("scenes");
  data.file_block_name = text("files");
  data.cell_block_name = text("cells");
  data.decoration_block_name = text("decorations");
  data.instance_group_name = text("units");
}

// Several hooks capture this, so leaving one installed would let a later test call into a
// destroyed fixture.
PlantedScenesTest::~PlantedScenesTest() {
  scene_image_data() = SceneImageData{};
  RemoveAllObjects.reset();
  SetInterfaceFlag.reset();
  GetPlaybackControl.reset();
  GetMotionControl.reset();
  PlaybackRelease.reset();
  PlaybackRestart.reset();
  PlaybackReset.reset();
  PlaybackGetLength.reset();
  PlaybackSetRate.reset();
  PlaybackSetStartTime.reset();
  PlaybackSetRepeatCount.reset();
  MotionRelease.reset();
  MotionSetFlag.reset();
}

uint32_t PlantedScenesTest::unit(uint32_t id) const { return kUnits + kUnitRecordSize * id; }

uint32_t PlantedScenesTest::library_object(uint32_t n, int32_t count) {
  // Objects are 0x1000 apart and start at kLibrary + 0x2000 for n = 0, clear of the group and the
  // method tables at the front of the region.
  const uint32_t object = kLibrary + 0x1000 * (n + 2);
  plant32(object, kObjectTable);
  plant32(object + 8, static_cast<uint32_t>(count));
  return object;
}

uint32_t PlantedScenesTest::text(const std::string& s) {
  const uint32_t at = plant_cstr(next_text_, s);
  // Steps over the terminator too, so "marker" takes 7 bytes and the next text cannot overwrite
  // its end.
  next_text_ += static_cast<uint32_t>(s.size()) + 1;
  return at;
}

uint32_t PlantedScenesTest::resource(const std::string& name, int32_t id) {
  // Registering a name again replaces its id. The name is known by its text, so other planted
  // copies of it find the same id.
  resources[name] = id;
  return unknown(name);
}

// Plants the text without registering it. It counts as unknown only while no resource of the same
// text exists.
uint32_t PlantedScenesTest::unknown(const std::string& name) {
  const uint32_t at = plant_cstr(next_name_, name);
  next_name_ += static_cast<uint32_t>(name.size()) + 1;
  return at;
}

}  // namespace game::exe::test
