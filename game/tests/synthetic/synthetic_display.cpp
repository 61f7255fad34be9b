// The synthetic game's engine display: its engine set and its texts.
#include "synthetic_display.h"

#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_objects.h"

#include "exe/objects/library_scene.h"
#include "exe/objects/scene_view.h"

namespace game::synthetic {

namespace {

// The scene the view asks the library for, and its camera, made there by
// class: the transformed component.
constexpr char kDisplaySceneName[] = "Display";
constexpr char kDisplayCameraName[] = "View";
constexpr int kTransformedRow = 21;

// The engine directories of the display kinds' first path block (data
// files, textures, angle tables), each joined to the data directory.
constexpr uint32_t kFirstPathFormats[] = {0x4cb664u, 0x4cb650u, 0x4cb640u};
constexpr char kDisplayFolderFormat[] = "%sFly\\";

// The resource set of the loader variant kind 0 runs (one fixed set): its
// first object file and object, the model instance, and its second, the
// playback model bound to it; each file named in the data directory.
constexpr uint32_t kSetFirstFile = 0x4cbb24u, kSetFirstObject = 0x4cbb18u, kSetSecondFile = 0x4cbaf8u,
                   kSetSecondObject = 0x4cbae8u;
constexpr char kViewObject[] = "view", kPlayObject[] = "play";
constexpr char kViewFile[] = "view.obj", kPlayFile[] = "play.obj";

}  // namespace

void add_display_files(Files& files) {
  add_engine_set(files, kDisplayEngineSetFolder);
  // The model instance: the library units' hull and turret, the hull ahead
  // of the camera.
  const std::vector<TreeNode> tree = {
      {kHullNode, kNoParentMarker, kDisplayModelX, kDisplayModelY, kDisplayModelZ},
      {kTurretNode, kHullNode, 0.0f, 0.0f, kTurretRestZ}};
  files[std::string(kDisplayEngineSetFolder) + kViewFile] = object_data_file({model_source_record(
      kViewObject, kObjectKind, {{kHullNode, kHullResource}, {kTurretNode, kTurretResource}}, tree)});
  files[std::string(kDisplayEngineSetFolder) + kPlayFile] =
      object_data_file({playback_model_record(kPlayObject, kModelKind, kTurretNode, move_track_keys(), {})});
}

std::vector<std::pair<uint32_t, std::string>> display_texts() {
  std::vector<std::pair<uint32_t, std::string>> t = {
      {exe::kSceneNameText, kDisplaySceneName},
      {exe::kCameraFirstNameText, kDisplayCameraName},
      {exe::kCameraSecondNameText, library_class_name(kTransformedRow)},
      {kSetFirstFile, std::string("%sFly\\") + kViewFile},
      {kSetFirstObject, kViewObject},
      {kSetSecondFile, std::string("%sFly\\") + kPlayFile},
      {kSetSecondObject, kPlayObject},
  };
  for (uint32_t format : kFirstPathFormats) t.emplace_back(format, kDisplayFolderFormat);
  // The library's reports a display can make: a class it has not, and a
  // clock subscription its view removes that it never made.
  t.emplace_back(exe::kNoClassText, "The object library has no class ");
  t.emplace_back(exe::kNoClassTail, ".");
  t.emplace_back(exe::kNoSubscriptionText, "No such clock subscription.");
  return t;
}

}  // namespace game::synthetic
