// The synthetic game's animated unit models: object-library files whose
// objects are a model instance with a node hierarchy, and playback models
// whose key tracks move a node of that hierarchy and carry timed-event
// markers.
//
// A library unit wears two objects:
//   - its instance template (kind 0, found by name when the unit's 3D
//     instance is made): a model source (the library's class
//     "StreamObjectE", an object group with a node tree) whose record names
//     the model instance class ("WideComp") as the component the scene
//     makes of it. Its members are two node sources, the hull and the
//     turret, showing the engine resources "tank.3do" and "gun.3do"; its
//     tree hangs the turret under the hull, raised above it.
//   - its playback models (kind 2, loaded by name when the unit moves or
//     attacks): an object group of class "ObjectGroupC" whose record names
//     the playback component ("ComponentB"), with one position track (the
//     library's "KeyTrackB" of "Vector3Key" keys) that drives the turret
//     node's position channel, and the track's markers: named times the
//     playback's timed events report as the track passes them.
//
// The move model lifts the turret and lowers it again over its length; the
// attack model thrusts it forward. Each track's keys start and end at the
// turret's rest place, so a model at rest shows the unit as the tree builds
// it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"

namespace game::synthetic {

// One key of a position track: its time and the node's place at it.
struct PositionKey {
  float time;
  float x, y, z;
};
// A rotation (x, y, z, w: w last), a turn of `degrees` about the axis
// (ax, ay, az) of unit length.
struct Rotation {
  float x, y, z, w;
};
Rotation turn_about(float ax, float ay, float az, double degrees);
// A timed-event marker: a named time of the track.
struct TrackMarker {
  float time;
  std::string name;
};
// One node of a model source's tree: its name, its parent's (the tree's
// no-parent marker for the root), its rest place, and its rest turn in its
// parent's frame (the rotation's rows, as the library's matrices hold
// them: column k is where the node's axis k points).
struct TreeNode {
  std::string name, parent;
  float x = 0, y = 0, z = 0;
  std::array<float, 9> turn = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// ---- the records, as the library's readers take them ----

// The registered class names of the library's classes, by their row in the
// table of statics (as the class tables name them).
std::string library_class_name(int row);

// A model source: its member node sources (name and engine resource), its
// node tree, then its object record: the component class the scene makes
// of it, its name and kind. Class-tagged (its class name first). The tree
// is of version 1 (one class name for all its nodes) or, with
// `tagged_tree`, of version 0 (each node class-tagged).
std::vector<uint8_t> model_source_record(const std::string& name, uint16_t kind,
                                         const std::vector<std::pair<std::string, std::string>>& nodes,
                                         const std::vector<TreeNode>& tree, bool tagged_tree = false);
// One key track of a playback model: its class (0 to 5 for KeyTrackA to
// KeyTrackF), the node and the channel it drives, its keys (each its time
// and the floats its key class streams after it: a scalar, a place or a
// rotation, the tangent keys' value then incoming and outgoing tangents),
// its markers, and whether it is stored in the old form (version 0: its
// keys as key objects in the track level's record, each class-tagged, or,
// with `keys_of_one_class`, after one class name for them all).
struct TrackRecord {
  int track_class;
  std::string node, channel;
  std::vector<std::vector<float>> keys;
  std::vector<TrackMarker> markers = {};
  bool old_form = false;
  bool keys_of_one_class = false;
  // The path from the node to the value the track drives: each step a part's
  // member name and the name of the part it leads to.
  std::vector<std::pair<std::string, std::string>> path = {};
};
// A playback model: an object group of class "ObjectGroupC" with its key
// tracks (the first one gives the playback its length), then its object
// record (the playback component's class, its name and kind). Class-tagged.
// Markers of the group's own (`group_markers`) make it of version 1, which
// lists them before its tracks; the tracks' own join them. A group's tree
// gives the group its place (its root's).
std::vector<uint8_t> playback_model_record(const std::string& name, uint16_t kind,
                                           const std::vector<TrackRecord>& tracks,
                                           const std::vector<TrackMarker>& group_markers = {},
                                           const std::vector<TreeNode>& group_tree = {});
// The same with one position track driving `node`'s position channel.
std::vector<uint8_t> playback_model_record(const std::string& name, uint16_t kind, const std::string& node,
                                           const std::vector<PositionKey>& keys,
                                           const std::vector<TrackMarker>& markers);

// ---- the synthetic game's library models ----

// The nodes of every library unit's instance: the hull, the turret on it
// and the barrel on the turret, the part that the unit's attack aims at
// its target by turning the turret (the game's part name).
inline constexpr char kHullNode[] = "hull";
inline constexpr char kTurretNode[] = "turret";
inline constexpr char kBarrelNode[] = "barrel";
inline constexpr const char* kHullResource = kHullModelResource;
inline constexpr const char* kTurretResource = kCannonModelResource;
inline constexpr const char* kBarrelResource = kBarrelModelResource;
// The turret's rest place above the hull's origin, and the barrel's above
// the turret's, in the model's units (the game's world units).
inline constexpr float kTurretRestZ = 40.0f;
inline constexpr float kBarrelRestZ = 1600.0f;
// The channels a track drives, as the scene nodes name them.
inline constexpr char kRotationChannel[] = "rotation";
inline constexpr char kVisibilityChannel[] = "visibility";
// The no-parent marker of the node trees (the name of a model's root node's
// parent).
inline constexpr char kNoParentMarker[] = "-";
// The position channel a track drives, as the scene nodes name it.
inline constexpr char kPositionChannel[] = "position";

// The instance template's object name, and the playback models' names (the
// move's and the attack's), as the unit type's name lists give them.
inline constexpr char kLibraryObjectName[] = "libtank";
inline constexpr char kLibraryMoveModel[] = "libmove.3do";
inline constexpr char kLibraryAttackModel[] = "libfire.3do";

// The unit types that wear these models (the first three types' roles: a
// tank, a howitzer, a rifleman), and the cases of the image's name lists
// that name them: a case's code and the text it copies.
inline constexpr uint8_t kLibraryUnitTypes[] = {14, 15, 16};
struct NameCase {
  uint32_t body, text;
};
inline constexpr NameCase kLibraryObjectNameCase{0x42d0fe, 0x4c092c};  // list A
inline constexpr NameCase kLibraryMoveModelCase{0x42daa9, 0x4c2974};   // list B
inline constexpr NameCase kLibraryAttackModelCase{0x42e289, 0x4c2b00}; // list D
// The idle model (list C), which no file of the game loads: a copy that
// preloads it has the scene play it on idle library units now and then.
inline constexpr char kLibraryIdleModel[] = "libidle.3do";
inline constexpr NameCase kLibraryIdleModelCase{0x42dfd6, 0x4c0618};  // list C
// The idle model's record (the move model's tracks under its own name).
std::vector<uint8_t> library_idle_model_record();

// The attack model's marker, at the height of its thrust: the name the
// game's playback handler answers to, which pauses the playback there.
inline constexpr char kAttackMarker[] = "fire";
inline constexpr float kAttackMarkerTime = 30.0f;
// The tracks of the two models and their markers. The move model lifts
// the turret (a cubic track of tangent keys), swings the barrel to each
// side and back (a rotation track of squad keys), keeps it shown (a cubic
// scalar track, in the old form), and sways the hull, the node under the
// model's root, aside and up and back (a linear position track); the
// attack model thrusts the turret forward (a linear position track), tilts
// the barrel up and down again (a rotation track of linear keys), and
// keeps it shown (a linear scalar track).
std::vector<PositionKey> move_track_keys();
std::vector<TrackMarker> move_track_markers();
// The hull's sway: at its height kHullSway along x and against y, and
// kHullRise up. Played under the model's root while the unit walks, it
// moves the hull only up and down: the walk's own motion takes the model's
// place along the ground.
inline constexpr float kHullSway = 400.0f, kHullRise = 300.0f;
std::vector<PositionKey> hull_sway_keys();
std::vector<PositionKey> attack_track_keys();
std::vector<TrackMarker> attack_track_markers();
inline constexpr double kMoveSwingDegrees = 30.0, kAttackTiltDegrees = 20.0;
std::vector<TrackRecord> move_model_tracks();
std::vector<TrackRecord> attack_model_tracks();

// The texts of the whole-file reader's report of a file it cannot open:
// the text before the file's path and the one before the error's number.
inline constexpr char kLibraryOpenFailedText[] = "can't open the library file ";
inline constexpr char kLibraryErrnoText[] = ", error ";
// The texts of a component's report of a child part it could not bind:
// before the part's name, between it and its class's, and after.
inline constexpr char kLibraryBindFailedText[] = "the library can't bind the part ";
inline constexpr char kLibraryBindFailedMiddle[] = " of class ";
inline constexpr char kLibraryBindFailedTail[] = " to its model";
// The report of a node tree with a second root, which the reader drops.
inline constexpr char kLibrarySecondRootText[] = "a second root node";
// A scene's reports of a source it can make nothing of: a kind outside the
// library's (its name, then its class), and a kind and class no class of
// the library's registers (its name, class and kind's name); the kinds'
// names, of kinds 0 to 4.
inline constexpr char kLibraryBadKindText[] = "no kind of the library's is that of ";
inline constexpr char kLibraryBadKindClassText[] = " (class ";
inline constexpr char kLibraryBadKindTail[] = ")";
inline constexpr char kLibraryNoClassText[] = "the library has no class for ";
inline constexpr char kLibraryNoClassClassText[] = ": class ";
inline constexpr char kLibraryNoClassKindText[] = ", kind ";
inline constexpr char kLibraryNoClassTail[] = ".";
inline constexpr const char* kLibraryKindNames[] = {"object", "node", "model", "track", "part"};

// The library's data files of these models, by their paths in the game
// folder: the instance template in the object folder, the two models in
// the model folder.
void add_library_model_files(Files& files);
// The texts of the executable the library's readers and the scene nodes
// compare the files' names with (address, text): the key classes' and the
// track instance classes' names, the channel names and the no-parent
// marker of the node trees; and the name lists' texts of the models.
std::vector<std::pair<uint32_t, std::string>> library_texts();
// The texts of the image-data entries the library models' road depends on
// (entry name as in the image table): the playback handler's name.
std::vector<std::pair<std::string, std::string>> library_image_texts();

// ---- the road ----

// The first mission with player 0's tank and howitzer and the computer
// side's scout (units 1, 2 and 5) of the library models' types, in their
// places: the road's tank moves (its move model plays), the howitzer
// attacks the scout (its attack model plays) and destroys it (its unit's
// instance and model go).
MissionLayout library_models_mission();
inline constexpr size_t kLibraryTank = 1, kLibraryHowitzer = 2, kLibraryScout = 5;
// How far the scout's cell rises above the ground of the howitzer's.
inline constexpr int32_t kScoutRise = 4000;
// The game folder of that road: the synthetic game with the mission in
// place of the campaign's first, the models' files, and the instance
// template among the objects the start-up preloads (in the first object
// item's file, after its own object).
Files library_models_game_files();

}  // namespace game::synthetic
