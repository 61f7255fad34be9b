// The synthetic game's object and model data files: the object library's
// files that the start-up preloads into the loaded-object list, the
// executable's texts that name them, and the class tables and run-time type
// records the library's reader needs for the one class they hold.
//
// Each file holds one node source (the library's class "StreamObjectD": the
// source of one scene node, naming the 3D engine resource the node shows),
// named as its file, of kind 0 in the object folder (what FindObjectByName
// looks for) and of kind 2 in the model folder (FindObjectByKindAndName).
//
// The folders, as the game sees them from its data directory 12 ("Types\"):
//   Types\Obj\  object files: obj001, obj003, ... (the preload's object items)
//   Types\Mod\  model files: mod002, mod006, ... (its model items), the
//               unit definitions' models rifle.3do, tank.3do and gun.3do,
//               and the fixed unit model fixed.3do
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "objects/group_a_class_data.h"
#include "synthetic_game.h"

namespace game::synthetic {

// The rows of the library's table of statics that describe the node source
// and the model source.
inline constexpr int kNodeSourceRow = 3, kModelSourceRow = 4;
// The key tracks' rows (KeyTrackA on, each followed by its key class's) and
// the first track instance's (ComponentF on, one for each track class).
inline constexpr int kFirstTrackRow = 5, kFirstTrackInstanceRow = 22;

// The library's object kinds the game's look-ups take.
inline constexpr uint16_t kObjectKind = 0;  // FindObjectByName
inline constexpr uint16_t kModelKind = 2;   // FindObjectByKindAndName

// ---- one builder per kind of file ----

// The name the synthetic game registers the node source's class under (its
// descriptor's class table's).
std::string node_source_class_name();

// One node source as an object stream holds it: its class name, then its
// record (version, the engine resource's name, and the library object's
// record: version, class name, object name, kind, no children).
std::vector<uint8_t> node_source_record(const std::string& name, uint16_t kind, const std::string& resource);
// An object data file: the count of the records, then the records.
std::vector<uint8_t> object_data_file(const std::vector<std::vector<uint8_t>>& records);

// ---- the preload's files and their names ----

// The name of preload item `item` (1..134): "obj001" or "mod002".
std::string preload_item_name(int item);
// The unit definitions' model names, shipped in the model folder.
std::vector<std::string> unit_model_names();
// The model a unit wears for the one kind of unit model whose name is the
// game's own (not its type's): a model file showing the first unit type's
// engine resource.
inline constexpr char kFixedModelName[] = "fixed.3do";
// Every object and model data file, by its path in the game folder.
void add_object_files(Files& files);
// The texts of the image-data entries that name them (entry name as in the
// image table): the two folders, the two patterns and the 134 names.
std::vector<std::pair<std::string, std::string>> object_file_image_texts();

// ---- the reader's class data ----

// Bytes of the synthetic image at fixed addresses: the three class tables
// of the node source and of the model source (the library's class
// "StreamObjectE", which the library models' files hold) where the game's
// code stores them, and the complete-object locators before their primary
// and Streamable tables, whose class hierarchies list the list-element
// class the reader casts every object to.
// With them, a whole ObjectGroupA's class data (its tables and type
// records), which only its constructor's code locates.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> object_class_data();
// The code of that constructor (ConstructObjectGroupA), which stores the
// tables, at its entry.
std::pair<uint32_t, std::vector<uint8_t>> object_group_a_constructor();
// Where that class data lies.
exe::test::GroupAClassPlaces object_group_a_places();

}  // namespace game::synthetic
