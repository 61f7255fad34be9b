// The synthetic game's engine display: its engine set and its texts.
#include "synthetic_display.h"

#include "synthetic_mission.h"

#include "exe/objects/library_scene.h"
#include "exe/objects/scene_view.h"

namespace game::synthetic {

namespace {

// The scene the view asks the library for, and its camera, made there by
// class. The synthetic library registers no camera class (its components
// carry no type information to cast them by): the library reports the class
// missing and the view draws without a camera.
constexpr char kDisplaySceneName[] = "Display";
constexpr char kDisplayCameraName[] = "View";
constexpr char kDisplayCameraClass[] = "Camera";

// The engine directories of the display kinds' first path block (data
// files, textures, angle tables), each joined to the data directory.
constexpr uint32_t kFirstPathFormats[] = {0x4cb664u, 0x4cb650u, 0x4cb640u};
constexpr char kDisplayFolderFormat[] = "%sFly\\";

}  // namespace

void add_display_files(Files& files) { add_engine_set(files, kDisplayEngineSetFolder); }

std::vector<std::pair<uint32_t, std::string>> display_texts() {
  std::vector<std::pair<uint32_t, std::string>> t = {
      {exe::kSceneNameText, kDisplaySceneName},
      {exe::kCameraFirstNameText, kDisplayCameraName},
      {exe::kCameraSecondNameText, kDisplayCameraClass},
  };
  for (uint32_t format : kFirstPathFormats) t.emplace_back(format, kDisplayFolderFormat);
  // The library's reports on this path: the camera's class missing, and the
  // view's callbacks, never registered with no resource set shown, not
  // found when the view is destroyed.
  t.emplace_back(exe::kNoClassText, "The object library has no class ");
  t.emplace_back(exe::kNoClassTail, ".");
  t.emplace_back(exe::kNoSubscriptionText, "No such clock subscription.");
  return t;
}

}  // namespace game::synthetic
