// The mission's object file and its tagged scene objects: the engine set's
// resources a tagged name and its rebuilt variants name, the executable's
// texts the tags and the object file are read by, and the first mission's
// object file, which a load of a saved game reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game::synthetic {

// The tagged names a mission script drops: mission object 7 with tag
// character A, and shared object 105 (tag character B); and the names a load
// rebuilds from their tags: the mission object's variant of the engine set
// ("syn"), and the shared object's.
inline constexpr char kTaggedDrop[] = "L007A.lvo";
inline constexpr char kTaggedVariant[] = "L007A_syn.lvo";
inline constexpr char kSharedDrop[] = "L105B.lvo";
inline constexpr char kSharedVariant[] = "S105.lvo";
// The object file's objects.
inline constexpr char kFilePost[] = "ob_post.3do";
// The tagged names' extension, in the case the executable keeps it, and the
// two formats a load rebuilds a tagged name by.
inline constexpr char kObjectFileExtension[] = ".LVO";
inline constexpr char kSharedObjectFormat[] = "S%03d.lvo";
inline constexpr char kMissionObjectFormat[] = "%c%03d%c_%s.lvo";
// The object file's delimiters and keywords (the entry keyword compared over
// its first five characters, the end keyword over eight), as the front
// end's image texts give them to the executable.
inline constexpr char kObjectFileDelimiters[] = " \t\r\n";
inline constexpr char kObjectFileEntry[] = "OBJECT";
inline constexpr char kObjectFileEnd[] = "END";

// A resource of the road: a box `side` square and `height` high in one flat
// colour, each colour none of the other models'.
struct FileObjectModel {
  const char* name;
  uint16_t colour;
  int32_t side, height;
};
std::vector<FileObjectModel> file_object_models();
std::vector<std::string> file_object_resource_names();
// Whether `name` is one of them, and its engine object.
bool is_file_object_resource(const std::string& name);
std::vector<uint8_t> file_object_engine_object(const std::string& name);

// The executable's texts of the road, by image entry: the tags' extension
// and the two formats a tagged name is rebuilt by.
std::vector<std::pair<std::string, std::string>> file_object_image_texts();

// An entry of the object file: its name, angles (a, b, c) and position
// (d, e, f) in the file's units, and whether a load adds it.
struct FileObjectEntry {
  const char* name;
  int32_t a, b, c, d, e, f;
  bool added;
};
std::vector<FileObjectEntry> object_file_entries();
// The first mission's object file (data directory 10, named by the engine
// set's text and the object set's) and its text.
inline constexpr char kFirstObjectFile[] = "Objects/synPlain.obj";
std::string object_file_text();

}  // namespace game::synthetic
