#include "exe/scenes/scene_image_rows.h"

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "exe/common/image_rows.h"
#include "exe/common/toolkit_imports.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/unit_model_names.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/data_paths.h"

namespace game::exe {

using namespace image_rows;

void add_scene_rows(std::vector<ImageEntry>& rows, std::vector<ImageGap>& gaps) {
  const auto add = [&](const char* name, uint32_t* (*word)(), recomp::ImageRule r, uint32_t index = 0) {
    rows.push_back({name, word, index, r});
  };

  // The hover markers and the frame's queue: FindEngineResource takes the
  // names, the marker model's before the backdrop's; the mission file name
  // is the first data the frame's code touches (after locking the camera and
  // asking for the mission's file name); the decorations' kinds are its one
  // switch.
  add("scenes.marker_name", IMAGE_FIELD(scene_image_data, marker_name),
      text(call_to(PlaceHoverMarkers.address, {}, FindEngineResource.address, 0, 1)));
  add("scenes.sensed_marker_name", IMAGE_FIELD(scene_image_data, sensed_marker_name),
      text(call_to(DrawSceneObjects.address, {}, FindEngineResource.address, 0, 1)));
  add("scenes.backdrop_name", IMAGE_FIELD(scene_image_data, backdrop_name),
      text(call_to(DrawSceneObjects.address, {}, FindEngineResource.address, 1, 1)));
  add("scenes.idle_mission_name", IMAGE_FIELD(scene_image_data, idle_mission_name),
      file_name(reach(DrawSceneObjects.address, {}, ImageAnchor::DataReference, 0, 0)));
  add("scenes.decoration_kind_table", IMAGE_FIELD(scene_image_data, decoration_kind_table),
      switch_table(DrawSceneObjects.address, 0, 5 * 4));

  // Scene-object tags. AddSceneObject: the report of a full table, the
  // resource lookup and its report, then ReadSceneObjectTag, whose code
  // reaches the case conversion's import word and then the extension.
  add("scenes.object_file_extension", IMAGE_FIELD(scene_image_data, object_file_extension),
      file_name(reach(AddSceneObject.address, {3}, ImageAnchor::DataReference, 1, 0)));
  // LoadGameObjects: the module block's read and report, the table
  // addresses, the two record reads and their reports, then
  // RebindSceneObjects, whose first call is FindSceneObjectResource (the
  // shared-object format first, as its steps go).
  add("scenes.shared_object_format", IMAGE_FIELD(scene_image_data, shared_object_format),
      format(wsprintf(LoadGameObjects.address, {7, 0}, 0), "d"));
  add("scenes.mission_object_format", IMAGE_FIELD(scene_image_data, mission_object_format),
      format(wsprintf(LoadGameObjects.address, {7, 0}, 1), "cdcs"));
  // ... then the rebind's report, the unit instances and their report, the
  // cell decorations, the mission texts B and C, BuildDataPath and
  // LoadFileObjects. Its delimiter set fills a local before any call; the
  // keywords are the second arguments of its two length-limited compares.
  add("scenes.file_object_delimiters", IMAGE_FIELD(scene_image_data, file_object_delimiters),
      text(reach(LoadGameObjects.address, {15}, ImageAnchor::DataReference, 0, 0)));
  add("scenes.file_object_end", IMAGE_FIELD(scene_image_data, file_object_end),
      text(import_call(LoadGameObjects.address, {15}, "msvcrt.dll", "strncmp", 0, 2)));
  add("scenes.file_object_entry", IMAGE_FIELD(scene_image_data, file_object_entry),
      text(import_call(LoadGameObjects.address, {15}, "msvcrt.dll", "strncmp", 1, 2)));

  // Memory-block names: nothing looks them up, they only name the blocks.
  add("scenes.file_object_block_name", IMAGE_FIELD(scene_image_data, file_object_block_name),
      rule::own_text("file object text"));
  add("scenes.instance_block_name", IMAGE_FIELD(scene_image_data, instance_block_name),
      rule::own_text("unit instance table"));
  add("scenes.scene_block_name", IMAGE_FIELD(scene_image_data, scene_block_name), rule::own_text("scene object table"));
  add("scenes.file_block_name", IMAGE_FIELD(scene_image_data, file_block_name), rule::own_text("file object table"));
  add("scenes.cell_block_name", IMAGE_FIELD(scene_image_data, cell_block_name), rule::own_text("cell object table"));
  add("scenes.decoration_block_name", IMAGE_FIELD(scene_image_data, decoration_block_name),
      rule::own_text("map decoration table"));

  add("scenes.instance_group_name", IMAGE_FIELD(scene_image_data, instance_group_name),
      rule::given(kInstanceGroupName, ImageCheck::Text));
  // The 20 model slots end where the loaded-object list begins.
  {
    recomp::ImageRule slots = rule::given(kLoadedObjectList - kModelSlotSize * kModelSlotCount, ImageCheck::Table);
    slots.size = kModelSlotSize * kModelSlotCount;
    add("scenes.model_slots", IMAGE_FIELD(scene_image_data, model_slots), slots);
  }

  // The preload: InitGameData calls RegisterObjectClasses, reports its
  // failure, then calls PreloadObjectDataFiles. There every item is its
  // loader's call with the name and the call reporting an empty file, so
  // item 1 (an object file) leads to LoadObjectDataFile and item 2 (a model
  // file) to LoadModelDataFile. Each loader asks BuildDataPath for its folder
  // and formats the path from its pattern, the folder and the name.
  const uint32_t init = InitGameData.address;
  add("scenes.object_folder_name", IMAGE_FIELD(scene_image_data, object_folder_name),
      file_name(call_to(init, {2, 0}, BuildDataPath.address, 0, 2)));
  add("scenes.model_folder_name", IMAGE_FIELD(scene_image_data, model_folder_name),
      file_name(call_to(init, {2, 2}, BuildDataPath.address, 0, 2)));
  add("scenes.object_file_pattern", IMAGE_FIELD(scene_image_data, object_file_pattern),
      format(wsprintf(init, {2, 0}, 0), "ss"));
  add("scenes.model_file_pattern", IMAGE_FIELD(scene_image_data, model_file_pattern),
      format(wsprintf(init, {2, 2}, 0), "ss"));
  static const auto preload_names = [] {
    std::array<std::string, std::tuple_size_v<decltype(SceneImageData::preload_names)>> names;
    for (size_t i = 0; i < names.size(); ++i) names[i] = "scenes.preload_names[" + std::to_string(i) + "]";
    return names;
  }();
  for (uint32_t i = 0; i < preload_names.size(); ++i)
    add(preload_names[i].c_str(), IMAGE_ARRAY(scene_image_data, preload_names),
        file_name(reach(init, {2}, ImageAnchor::AnyCall, static_cast<uint16_t>(2 * i), 1)), i);

  // CreateUnitModel dispatches the kind twice: the name source, then the
  // playback set-up. The name switch's bodies lie in an order of the
  // compiler's; those that ask for a name of list B (one) and of list D
  // (two) are known by that call.
  add("scenes.model_name_table", IMAGE_FIELD(scene_image_data, model_name_table),
      switch_table(CreateUnitModel.address, 0, 5 * 4));
  const auto name_body = [&](uint32_t source, uint16_t occurrence, uint16_t count) {
    OperandRule o = call_to(CreateUnitModel.address, {}, source, occurrence, 0);
    o.cases.scope = recomp::ImageCaseScope::AnyCase;
    o.count = count;
    o.read = recomp::ImageRead::CaseStart;
    return rule::operand(o, ImageCheck::Code);
  };
  add("scenes.model_list_b_body", IMAGE_FIELD(scene_image_data, model_list_b_body),
      name_body(GetTypeDataNameB.address, 0, 1));
  add("scenes.model_list_d_bodies[0]", IMAGE_ARRAY(scene_image_data, model_list_d_bodies),
      name_body(GetTypeDataNameD.address, 0, 2), 0);
  add("scenes.model_list_d_bodies[1]", IMAGE_ARRAY(scene_image_data, model_list_d_bodies),
      name_body(GetTypeDataNameD.address, 1, 2), 1);
  add("scenes.model_setup_table", IMAGE_FIELD(scene_image_data, model_setup_table),
      switch_table(CreateUnitModel.address, 1, 5 * 4));
  // A new instance is hidden through the model instance's hidden-property
  // name, the library's static toolkit string.
  add("scenes.instance_interface_name", IMAGE_FIELD(scene_image_data, instance_interface_name),
      rule::given(kHiddenPropertyName));
  // The fixed name is the one text a name source of the first dispatch
  // copies (the lists' bodies call their readers, the default is no case);
  // the scale is the one number of the game's data a set-up of the second
  // reads (the timed one-shot multiplies the length by it).
  {
    OperandRule name = reach(CreateUnitModel.address, {}, ImageAnchor::CopiedText, 0, 0);
    name.cases.scope = recomp::ImageCaseScope::AnyCase;
    name.count = 1;
    add("scenes.fixed_model_name", IMAGE_FIELD(scene_image_data, fixed_model_name), text(name));
    OperandRule scale = reach(CreateUnitModel.address, {}, ImageAnchor::FloatData, 0, 0);
    scale.cases.scope = recomp::ImageCaseScope::AnyCase;
    scale.cases.case_switch = 1;
    scale.count = 1;
    add("scenes.play_length_scale", IMAGE_FIELD(scene_image_data, play_length_scale),
        rule::operand(scale, ImageCheck::Table, nullptr, 4));
  }
  // The toolkit string's constructor, whose import is known by its word
  // only, takes the texts (this in ECX, then the text and the copy flag):
  // the handler's is the one string the timed set-up's case builds;
  // CreateInstance builds the object name's, then P's, then Q's.
  const auto toolkit_string_text = [&](uint32_t routine, uint16_t occurrence) {
    OperandRule o = reach(routine, {}, ImageAnchor::CallImport, occurrence, 1);
    o.target = toolkit::kConstructStringExSlot;
    return o;
  };
  OperandRule handler = toolkit_string_text(CreateUnitModel.address, 0);
  handler.cases.scope = recomp::ImageCaseScope::AnyCase;
  handler.cases.case_switch = 1;
  add("scenes.playback_handler_name", IMAGE_FIELD(scene_image_data, playback_handler_name), text(handler));
  add("scenes.part_text_p", IMAGE_FIELD(scene_image_data, part_text_p),
      text(toolkit_string_text(CreateInstance.address, 1)));
  add("scenes.part_text_q", IMAGE_FIELD(scene_image_data, part_text_q),
      text(toolkit_string_text(CreateInstance.address, 2)));

  // The error box reporter is the game's static object; no routine with a
  // known entry leads to its class table, its line or its box styles: its
  // static constructor, found among the executable's static constructors,
  // gives them (BindSceneStatics). The two statics' exit routines are the
  // runtime's.
  add("scenes.error_box_reporter", IMAGE_FIELD(scene_image_data, error_box_reporter), rule::storage(4));
  add_gaps(gaps,
           "only the reporter's own static constructor reaches it, and this copy's static constructors showed none "
           "that builds the toolkit's message handler and then installs a table",
           {{"scenes.error_box_reporter_table", IMAGE_FIELD(scene_image_data, error_box_reporter_table)}});
  add_gaps(gaps,
           "only ReportError reaches it, which the reporter's class table alone names, and this copy's table or "
           "ReportError's code did not show it",
           {{"scenes.error_box_line", IMAGE_FIELD(scene_image_data, error_box_line)},
            {"scenes.error_box_styles", IMAGE_FIELD(scene_image_data, error_box_styles)}});
  add("scenes.object_list_exit", IMAGE_FIELD(scene_image_data, object_list_exit),
      rule::callback(&emulated<Cdecl, DestroyLoadedObjectList>));
  add("scenes.error_box_reporter_exit", IMAGE_FIELD(scene_image_data, error_box_reporter_exit),
      rule::callback(&emulated<Cdecl, ExitErrorBoxReporterStatic>));
}

}  // namespace game::exe
