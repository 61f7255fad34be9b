#include "scenes/scene_test.h"

#include "crt/crt.h"
#include "exe/engine_binding/engine_binding_decl.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/game_main.h"
#include "host/imports.h"

namespace game::exe::test {

using recomp::GuestContext;

SceneTest::SceneTest() {
  plant32(kInstanceTable, kInstances);
  plant32(kSceneObjectTable, kScenes);
  plant32(kFileObjectTable, kFiles);
  plant32(kCellObjectTable, kCells);
  plant32(kDecorationTable, kDecorations);

  stand_in(FindEngineResource, [this](GuestContext& c, uint32_t name) -> int32_t {
    const std::string s = recomp::read_guest_bytes_until_nul(c, name, 1024);
    lookups.push_back(s);
    const auto it = resources.find(s);
    return it == resources.end() ? -1 : it->second;
  });
  // Value B of a resource: its id times 10.
  install_function(kValueBFn, [](GuestContext& c) {
    c.eax = c.read32(c.esp + 4) * 10;
    c.esp += 4;
  });
  plant32(kGetResourceValueBSlot, kValueBFn);

  plant32(kStrtokSlot, plant_import("msvcrt.dll!strtok", recomp::crt_function("msvcrt.dll", "strtok")));
  plant32(kTextCaseSlot, plant_import("msvcrt.dll!_strupr", recomp::crt_function("msvcrt.dll", "_strupr")));

  SceneImageData& data = scene_image_data();
  data.marker_name = text("marker");
  data.sensed_marker_name = text("sensed");
  data.backdrop_name = text("backdrop");
  data.idle_mission_name = text("ISLAND");
  data.object_file_extension = text(".OBJ");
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

SceneTest::~SceneTest() { scene_image_data() = SceneImageData{}; }

uint32_t SceneTest::text(const std::string& s) {
  const uint32_t at = plant_cstr(next_text_, s);
  next_text_ += static_cast<uint32_t>(s.size()) + 1;
  return at;
}

uint32_t SceneTest::resource(const std::string& name, int32_t id) {
  resources[name] = id;
  return unknown(name);
}

uint32_t SceneTest::unknown(const std::string& name) {
  const uint32_t at = plant_cstr(next_name_, name);
  next_name_ += static_cast<uint32_t>(name.size()) + 1;
  return at;
}

}  // namespace game::exe::test
