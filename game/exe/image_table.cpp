// The executable's image data: every text, table, global, import word and
// callback that the translated code reads and no fixed address locates, with
// the rule that finds it in the user's copy. Each subsystem's rows stand in
// its own block; the values land in that subsystem's image-data record.
#include <array>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "exe/common/image_data.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/objects/startup.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequences.h"
#include "exe/session/network_session.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using recomp::ImageAnchor;
using recomp::ImageCheck;
using recomp::OperandRule;
namespace rule = recomp::image_rule;

// The first word of a field of a subsystem's record.
#define IMAGE_FIELD(record, field) [] { return &record().field; }
#define IMAGE_ARRAY(record, field) [] { return record().field.data(); }

void add_session_rows(std::vector<ImageEntry>& rows) {
  // ---- the network layer, the session screen and its pages ----
  (void)rows;
}




void add_scene_rows(std::vector<ImageEntry>& rows) {
  // ---- the scene tables and the animated sequences ----
  //
  // Calls and switches are counted in address order. A step that fails and
  // reports to the debug logger leaves that call in line right behind the
  // step's own call, so it counts among the direct calls of its routine.
  using Via = std::initializer_list<uint16_t>;
  const auto reach = [](uint32_t routine, Via via, ImageAnchor anchor, uint16_t occurrence, uint8_t argument) {
    OperandRule o;
    o.routine = routine;
    for (uint16_t step : via) o.via[o.via_count++] = step;
    o.anchor = anchor;
    o.occurrence = occurrence;
    o.argument = argument;
    return o;
  };
  const auto call_to = [&](uint32_t routine, Via via, uint32_t target, uint16_t occurrence, uint8_t argument) {
    OperandRule o = reach(routine, via, ImageAnchor::CallTo, occurrence, argument);
    o.target = target;
    return o;
  };
  const auto call_import = [&](uint32_t routine, Via via, const char* dll, const char* function, uint16_t occurrence,
                               uint8_t argument) {
    OperandRule o = reach(routine, via, ImageAnchor::CallImport, occurrence, argument);
    o.dll = dll;
    o.function = function;
    return o;
  };
  const auto wsprintf = [&](uint32_t routine, Via via, uint16_t occurrence) {
    return call_import(routine, via, "user32.dll", "wsprintfA", occurrence, 2);
  };
  const auto switch_table = [&](uint32_t routine, uint16_t occurrence, uint32_t bytes) {
    return rule::operand(reach(routine, {}, ImageAnchor::TableJump, occurrence, 0), ImageCheck::Table, nullptr, bytes);
  };
  const auto text = [](const OperandRule& o) { return rule::operand(o, ImageCheck::Text); };
  const auto file_name = [](const OperandRule& o) { return rule::operand(o, ImageCheck::FileName); };
  const auto format = [](const OperandRule& o, const char* conversions) {
    return rule::operand(o, ImageCheck::Format, conversions);
  };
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
      text(call_import(LoadGameObjects.address, {15}, "msvcrt.dll", "strncmp", 0, 2)));
  add("scenes.file_object_entry", IMAGE_FIELD(scene_image_data, file_object_entry),
      text(call_import(LoadGameObjects.address, {15}, "msvcrt.dll", "strncmp", 1, 2)));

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
  // playback set-up.
  add("scenes.model_name_table", IMAGE_FIELD(scene_image_data, model_name_table),
      switch_table(CreateUnitModel.address, 0, 5 * 4));
  add("scenes.model_setup_table", IMAGE_FIELD(scene_image_data, model_setup_table),
      switch_table(CreateUnitModel.address, 1, 5 * 4));
  // Not found by a rule: the fixed model name and the play-length scale are
  // read in place (no call takes them); the handler text and the part texts
  // P and Q go only to the toolkit string's constructor, an import known by
  // its slot and not by name; the instance interface name is a static toolkit
  // string handed to an operation of the object's class table.

  // The error box reporter is the game's static object; its class table is
  // reached only from the reporter's own static constructor and its line and
  // box styles only from ReportError, which the class table alone names: no
  // routine with a known entry leads to any of the three.
  add("scenes.error_box_reporter", IMAGE_FIELD(scene_image_data, error_box_reporter), rule::storage(4));

  // ---- the animated sequences ----
  add("sequences.frame_block_name", IMAGE_FIELD(sequence_image_data, frame_block_name),
      rule::own_text("sequence frame buffer"));

  // PlayAttackEffect runs its stages in order: the headline, the camera, the
  // scan of the targets with its switch over the four kinds, the sounds with
  // the switch over the extra sounds, the launch switch, the hit wait, the
  // impact switch and the target results. A two-level switch keeps its byte
  // table right behind the jump table.
  const uint32_t attack = PlayAttackEffect.address;
  add("sequences.kind_cases", IMAGE_FIELD(sequence_image_data, kind_cases), switch_table(attack, 0, 4 * 4));
  add("sequences.extra_sound_cases", IMAGE_FIELD(sequence_image_data, extra_sound_cases),
      switch_table(attack, 1, 4 * 4 + kAttackExtraSoundClasses));
  add("sequences.launch_cases", IMAGE_FIELD(sequence_image_data, launch_cases),
      switch_table(attack, 2, 4 * kAttackLaunchBodies + kAttackLaunchClasses));
  add("sequences.impact_cases", IMAGE_FIELD(sequence_image_data, impact_cases),
      switch_table(attack, 3, 4 * kAttackImpactEntries + kAttackImpactClasses));
  // wsprintfA writes every text of the routine: the headline or else the
  // empty text, then the labels of kinds 0 to 3 in the order of their bodies
  // (kind 1: bank text 19, else the fixed text; kind 3: the empty text), then
  // the class sound's file name.
  add("sequences.headline_format", IMAGE_FIELD(sequence_image_data, headline_format),
      format(wsprintf(attack, {}, 0), "ssds"));
  add("sequences.kind_one_label", IMAGE_FIELD(sequence_image_data, kind_one_label), text(wsprintf(attack, {}, 4)));
  add("sequences.label_number_format", IMAGE_FIELD(sequence_image_data, label_number_format),
      format(wsprintf(attack, {}, 5), "d"));
  add("sequences.class_sound_format", IMAGE_FIELD(sequence_image_data, class_sound_format),
      format(wsprintf(attack, {}, 7), "s"));
  // BuildDataPath joins directory 8 to the class sound's name, then to the
  // extra sounds A, B and C in their bodies' order, the voice and the sound
  // of the first state-5 target.
  static const char* const extra_sound_names[] = {"sequences.extra_sound_names[0]", "sequences.extra_sound_names[1]",
                                                  "sequences.extra_sound_names[2]"};
  for (uint32_t i = 0; i < 3; ++i)
    add(extra_sound_names[i], IMAGE_ARRAY(sequence_image_data, extra_sound_names),
        file_name(call_to(attack, {}, BuildDataPath.address, static_cast<uint16_t>(1 + i), 2)), i);
  add("sequences.target_sound_name", IMAGE_FIELD(sequence_image_data, target_sound_name),
      file_name(call_to(attack, {}, BuildDataPath.address, 5, 2)));
  // (voice_names and view_threshold: no call to a known routine or import
  // takes them, and where they stand among the routine's data references
  // depends on the whole routine's code.)
  // Launch row 1 is the one call of SpawnParticlesFromUnit; row 19 makes the
  // third call of SpawnModelsKind15And11FromUnit (after row 10 and its own
  // first) with the second launch point.
  add("sequences.launch_point_names[0]", IMAGE_ARRAY(sequence_image_data, launch_point_names),
      text(call_to(attack, {}, SpawnParticlesFromUnit.address, 0, 7)), 0);
  add("sequences.launch_point_names[1]", IMAGE_ARRAY(sequence_image_data, launch_point_names),
      text(call_to(attack, {}, SpawnModelsKind15And11FromUnit.address, 2, 7)), 1);
  add("sequences.summoned_unit_name", IMAGE_FIELD(sequence_image_data, summoned_unit_name),
      text(call_to(attack, {}, PlaceUnitNear.address, 0, 3)));
}




void add_dialog_rows(std::vector<ImageEntry>& rows) {
  // ---- the native dialogs and the picture tools ----
  (void)rows;
}

}  // namespace

std::span<const ImageEntry> image_entries() {
  static const std::vector<ImageEntry> rows = [] {
    std::vector<ImageEntry> all;
    add_session_rows(all);
    add_scene_rows(all);
    add_dialog_rows(all);
    return all;
  }();
  return rows;
}

}  // namespace game::exe
