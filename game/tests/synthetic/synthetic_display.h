// The synthetic game's engine display: what the between-mission screen's
// display page opens (the 3D preview shown before a new campaign's map).
//
// Its scene view asks the object library for a scene of the display's name
// and makes its camera there by class (the transformed component, whose
// placement the view sets in front of the scene's origin); the engine is
// started again from the display's own engine set, in the data directory 13
// ("Screen\"):
//   Screen\Fly\  the angle tables, the object data, the resource list, the
//                texture directory and data, as the campaign's engine set
//                (Objects\syn\) has them, and the two object files of the
//                display's one resource set: the library's model instance
//                (the hull and the turret of the library units, its tree
//                placing them ahead of the camera, a mast beside the hull
//                and a camera node) and a playback model of its turret,
//                whose markers are the scene view's keyword lines.
// The display kind 0 runs the loader variant of one fixed resource set;
// the display's clock takes no time (its time factor is 0, unless a test's
// copy gives it one), so the scene stands still and the page stays until
// it is clicked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"
#include "synthetic_library.h"

namespace game::synthetic {

// The display's engine set folder in the game folder.
inline constexpr char kDisplayEngineSetFolder[] = "Screen/Fly/";

// Where the display's model instance stands in the library's (and the
// world's) units: its hull's origin, straight ahead of the view's camera,
// which the view places at (0, -250, 60) looking along y.
inline constexpr float kDisplayModelX = 0.0f, kDisplayModelY = 5750.0f, kDisplayModelZ = -1340.0f;
inline constexpr float kDisplayCameraX = 0.0f, kDisplayCameraY = -250.0f, kDisplayCameraZ = 60.0f;
// The factor of the display's depth (its projection distance): the view's
// width.
inline constexpr double kDisplayDepthFactor = 1.0;

// The mast beside the hull, a node of the model's tree hung under the hull
// kDisplayMastX to its side: the engine's mast model, a bar along the
// node's y axis, which its turn stands up and leans kDisplayMastLean
// degrees toward the hull (the turn about x by 90 degrees, then about y).
// Its model takes the node's world rotation as the view's, which the
// display's unturned camera makes right.
inline constexpr char kDisplayMastNode[] = "mast";
inline constexpr float kDisplayMastX = 2200.0f;
inline constexpr double kDisplayMastLean = 30.0;
std::array<float, 9> display_mast_turn();

// The display's second camera: a node of its model's tree named the
// camera prefix and 2, placed from the hull's origin (off to the side,
// above it, looking along y as the hull's axes lie).
inline constexpr char kDisplayCameraPrefix[] = "cam";
inline constexpr char kDisplayCameraNode[] = "cam2";
inline constexpr float kDisplayCameraNodeX = -1500.0f, kDisplayCameraNodeY = -9000.0f, kDisplayCameraNodeZ = 2500.0f;
// The scene view's keywords: the camera number, the depth (by a number the
// game's table turns into a projection distance) and the level.
inline constexpr char kCameraKeyword[] = "camera", kDepthKeyword[] = "depth", kLevelKeyword[] = "level";
// The display playback's markers: at the first, the view takes camera 2;
// at the second, depth 30 (a projection distance of 613 for a view of the
// screen's height, by the game's table of the depths) and the level 80
// with its second value 2.
inline constexpr float kDisplayCameraMarkerTime = 0.5f, kDisplayDepthMarkerTime = 1.0f;
// The display playback's length, in the scene's time.
inline constexpr float kDisplayPlayLength = 1000.0f;
inline constexpr int kDisplayDepthNumber = 30, kDisplayDepth = 613, kDisplayLevel = 80, kDisplayLevelSecond = 2;
std::vector<TrackMarker> display_markers();
// Every file of the display's engine set, by its path in the game folder.
void add_display_files(Files& files);
// The display's playback model file, its two tracks (the turret shown, its
// lift) carrying the markers given (the synthetic copy's: none on the first,
// display_markers() on the lift), the group's own and its tree (none), and
// its path in the game folder.
std::vector<uint8_t> display_play_file(const std::vector<TrackMarker>& shown_markers,
                                       const std::vector<TrackMarker>& lift_markers,
                                       const std::vector<TrackMarker>& group_markers = {},
                                       const std::vector<TreeNode>& group_tree = {});
std::string display_play_path();
// The display's model instance file of the tree given (the synthetic copy's:
// display_view_tree(), of version 1), and its path in the game folder.
std::vector<TreeNode> display_view_tree();
std::vector<uint8_t> display_view_file(const std::vector<TreeNode>& tree, bool tagged_tree = false);
std::string display_view_path();
// The scene view's reports of a resource set it finds nothing of: a file
// that gives no objects, and a first or a second object its files lack.
inline constexpr char kDisplayNoObjectsText[] = "The object file holds no objects.";
inline constexpr char kDisplayNoFirstObjectText[] = "No first object of that name.";
inline constexpr char kDisplayNoSecondObjectText[] = "No second object of that name.";
// The view's report of an instance its scene did not make; the scene's of
// a clock subscription removed that it never made, and of a class asked
// for by name that the library lacks (the text before the name, and after).
inline constexpr char kDisplayNoInstanceText[] = "The scene made nothing.";
inline constexpr char kDisplayNoSubscriptionText[] = "No such clock subscription.";
inline constexpr char kDisplayNoClassText[] = "The object library has no class ", kDisplayNoClassTail[] = ".";
// The scene's report of an object it made but could not attach (its
// source's name and class between the three).
inline constexpr char kDisplayRefusedAttachText[] = "The scene can't attach ";
inline constexpr char kDisplayRefusedAttachClassText[] = " (class ", kDisplayRefusedAttachTail[] = ").";
// The library's reports of a scene's name: one another scene has, and one
// not listed (the text before the name, and after).
inline constexpr char kDisplaySceneTakenText[] = "The library has a scene named ", kDisplaySceneTakenTail[] = " already.";
inline constexpr char kDisplayNoSuchSceneText[] = "The library lists no such scene", kDisplayNoSuchSceneTail[] = ".";
// The object of the display's model instance file.
inline constexpr char kDisplayViewObject[] = "view";
// The executable's texts of the display at their fixed guest addresses: the
// scene view's scene and camera names, the formats of the display kinds'
// engine directories and of the resource set's files and objects, and the
// object library's reports the display makes.
std::vector<std::pair<uint32_t, std::string>> display_texts();

}  // namespace game::synthetic
