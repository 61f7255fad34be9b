// The synthetic game's engine display: its engine set and its texts.
#include "synthetic_display.h"

#include <cmath>

#include "synthetic_library.h"
#include "synthetic_mission.h"
#include "synthetic_objects.h"

#include "exe/objects/library_root.h"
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
constexpr char kPlayObject[] = "play";
// The scene view's keywords, which the playback's markers name in their
// lines (the words apart by blanks or commas), and the prefix of the
// camera nodes of the view's instance.
constexpr char kLineDelimitersText[] = " ,";
constexpr char kViewFile[] = "view.obj", kPlayFile[] = "play.obj";

}  // namespace

void add_display_files(Files& files) {
  add_engine_set(files, kDisplayEngineSetFolder);
  files[display_view_path()] = display_view_file(display_view_tree());
  files[display_play_path()] = display_play_file({}, display_markers());
}

std::vector<TreeNode> display_view_tree() {
  // The library units' hull and turret, the hull ahead of the camera, the
  // mast beside it, and a camera node (no resource) beside and above it,
  // which the view's camera takes only once a marker names its number (the
  // view starts at camera 1).
  return {{kHullNode, kNoParentMarker, kDisplayModelX, kDisplayModelY, kDisplayModelZ},
          {kTurretNode, kHullNode, 0.0f, 0.0f, kTurretRestZ},
          {kDisplayMastNode, kHullNode, kDisplayMastX, 0.0f, 0.0f, display_mast_turn()},
          {kDisplayCameraNode, kHullNode, kDisplayCameraNodeX, kDisplayCameraNodeY, kDisplayCameraNodeZ}};
}

std::vector<uint8_t> display_view_file(const std::vector<TreeNode>& tree, bool tagged_tree) {
  // The model instance of those nodes, each with its engine resource.
  return object_data_file({model_source_record(kDisplayViewObject, kObjectKind,
                                               {{kHullNode, kHullResource},
                                                {kTurretNode, kTurretResource},
                                                {kDisplayMastNode, kMastModelResource},
                                                {kDisplayCameraNode, ""}},
                                               tree, tagged_tree)});
}

std::string display_view_path() { return std::string(kDisplayEngineSetFolder) + kViewFile; }

std::vector<uint8_t> display_play_file(const std::vector<TrackMarker>& shown_markers,
                                       const std::vector<TrackMarker>& lift_markers,
                                       const std::vector<TrackMarker>& group_markers,
                                       const std::vector<TreeNode>& group_tree) {
  // The playback: a track keeping the turret shown for the playback's
  // length (its first track gives it that), then the turret's lift of the
  // move model, which then rests till the end, its markers the view's
  // keyword lines.
  TrackRecord shown{0, kTurretNode, kVisibilityChannel, {{0, 1}, {kDisplayPlayLength, 1}}, shown_markers};
  TrackRecord lift{1, kTurretNode, kPositionChannel, {}, lift_markers};
  for (const PositionKey& k : move_track_keys()) lift.keys.push_back({k.time, k.x, k.y, k.z});
  lift.keys.push_back({kDisplayPlayLength, 0, 0, kTurretRestZ});
  return object_data_file({playback_model_record(kPlayObject, kModelKind, {shown, lift}, group_markers, group_tree)});
}

std::string display_play_path() { return std::string(kDisplayEngineSetFolder) + kPlayFile; }

std::vector<std::pair<uint32_t, std::string>> display_texts() {
  std::vector<std::pair<uint32_t, std::string>> t = {
      {exe::kSceneNameText, kDisplaySceneName},
      {exe::kCameraFirstNameText, kDisplayCameraName},
      {exe::kCameraSecondNameText, library_class_name(kTransformedRow)},
      {kSetFirstFile, std::string("%sFly\\") + kViewFile},
      {kSetFirstObject, kDisplayViewObject},
      {kSetSecondFile, std::string("%sFly\\") + kPlayFile},
      {kSetSecondObject, kPlayObject},
  };
  for (uint32_t format : kFirstPathFormats) t.emplace_back(format, kDisplayFolderFormat);
  // The library's reports a display can make: a class it has not, a clock
  // subscription its view removes that it never made, an object it made but
  // could not attach, a scene's name another has and a scene not listed;
  // and the view's of a set whose files give it nothing.
  t.emplace_back(exe::kNoClassText, kDisplayNoClassText);
  t.emplace_back(exe::kNoClassTail, kDisplayNoClassTail);
  t.emplace_back(exe::kNoSubscriptionText, kDisplayNoSubscriptionText);
  t.emplace_back(exe::kNoObjectsText, kDisplayNoObjectsText);
  t.emplace_back(exe::kNoFirstObjectText, kDisplayNoFirstObjectText);
  t.emplace_back(exe::kNoSecondObjectText, kDisplayNoSecondObjectText);
  t.emplace_back(exe::kNoInstanceText, kDisplayNoInstanceText);
  t.emplace_back(exe::kRefusedAttachText, kDisplayRefusedAttachText);
  t.emplace_back(exe::kRefusedAttachClassText, kDisplayRefusedAttachClassText);
  t.emplace_back(exe::kRefusedAttachTail, kDisplayRefusedAttachTail);
  t.emplace_back(exe::kSceneExistsText, kDisplaySceneTakenText);
  t.emplace_back(exe::kSceneExistsTail, kDisplaySceneTakenTail);
  t.emplace_back(exe::kNoSuchSceneText, kDisplayNoSuchSceneText);
  t.emplace_back(exe::kNoSuchSceneTail, kDisplayNoSuchSceneTail);
  // The view's keywords, its line delimiters and its camera nodes' prefix.
  t.emplace_back(exe::kKeywordFirstOperation, "show");
  t.emplace_back(exe::kKeywordSecondOperation, "hide");
  t.emplace_back(exe::kKeywordCamera, kCameraKeyword);
  t.emplace_back(exe::kKeywordDepth, kDepthKeyword);
  t.emplace_back(exe::kKeywordLevel, kLevelKeyword);
  t.emplace_back(exe::kLineDelimiters, kLineDelimitersText);
  t.emplace_back(exe::kCameraPrefixText, kDisplayCameraPrefix);
  return t;
}

std::array<float, 9> display_mast_turn() {
  // The turn about y (toward -x) after the one about x, which stands the
  // node's y axis up: its columns are the node's x axis, its y axis
  // leaning toward the hull, and its z axis toward the camera.
  const double lean = -kDisplayMastLean * std::acos(-1.0) / 180.0;
  const auto c = static_cast<float>(std::cos(lean)), s = static_cast<float>(std::sin(lean));
  return {c, s, 0, 0, 0, -1, -s, c, 0};
}

std::vector<TrackMarker> display_markers() {
  return {{kDisplayCameraMarkerTime, std::string(kCameraKeyword) + " 2"},
          {kDisplayDepthMarkerTime, std::string(kDepthKeyword) + " " + std::to_string(kDisplayDepthNumber) + "," +
                                        kLevelKeyword + " " + std::to_string(kDisplayLevel) + " " +
                                        std::to_string(kDisplayLevelSecond)}};
}

}  // namespace game::synthetic
