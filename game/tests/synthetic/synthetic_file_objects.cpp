#include "synthetic_file_objects.h"

#include <algorithm>

#include "synthetic_models.h"

namespace game::synthetic {

std::vector<FileObjectModel> file_object_models() {
  return {
      {kTaggedDrop, 0x07FF, 1600, 1600},     // cyan
      {kTaggedVariant, 0xFFF0, 1600, 1600},  // pale yellow
      {kSharedDrop, 0x781F, 1600, 1600},     // violet
      {kSharedVariant, 0x7FE0, 1600, 1600},  // chartreuse
      {kFilePost, 0x0418, 800, 4000},        // sea blue
  };
}

std::vector<std::string> file_object_resource_names() {
  std::vector<std::string> names;
  for (const FileObjectModel& m : file_object_models()) names.emplace_back(m.name);
  return names;
}

bool is_file_object_resource(const std::string& name) {
  const std::vector<std::string> names = file_object_resource_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<uint8_t> file_object_engine_object(const std::string& name) {
  for (const FileObjectModel& m : file_object_models())
    // The dropped objects are solid (the cells under one are laid onto it),
    // the file objects' posts not.
    if (name == m.name) return name == kFilePost ? flat_box_object(m.side, m.height, m.colour)
                                                 : solid_box_object(m.side, m.height, m.colour);
  return {};
}

std::vector<std::pair<std::string, std::string>> file_object_image_texts() {
  return {
      {"scenes.object_file_extension", kObjectFileExtension},
      {"scenes.shared_object_format", kSharedObjectFormat},
      {"scenes.mission_object_format", kMissionObjectFormat},
  };
}

std::vector<FileObjectEntry> object_file_entries() {
  return {
      // Two posts by the first mission's drops on the map's left edge, the
      // first turned a quarter, the second (its keyword only begins with the
      // entry keyword) half a turn about its first axis and back half a
      // turn about its second.
      {kFilePost, 0, 0, 64, 100, 0, 1900, true},
      // A name the engine set has not: refused, the next entry read.
      {"ob_none.3do", 0, 0, 0, 100, 0, 100, false},
      {kFilePost, 128, -128, 16, 300, -10, 2100, true},
  };
}

std::string object_file_text() {
  // The first token is passed over whatever it is, the entry keyword too;
  // the entry after the end keyword is never read.
  std::string text = std::string(kObjectFileEntry) + " objects of the plain set\r\n";
  const auto n = [](int32_t v) { return std::to_string(v); };
  bool second = false;
  for (const FileObjectEntry& e : object_file_entries()) {
    const bool longer = e.added && second;
    second = second || e.added;
    text += std::string(longer ? "OBJECTS" : kObjectFileEntry) + "\t" + e.name + " 0 0 0 " + n(e.a) + " " + n(e.b) +
            " " + n(e.c) + " 0 " + n(e.d) + " " + n(e.e) + " " + n(e.f) + "\r\n";
  }
  text += std::string(kObjectFileEnd) + "\r\n";
  text += std::string(kObjectFileEntry) + " " + kFilePost + " 0 0 0 0 0 0 0 0 0 0\r\n";
  return text;
}

}  // namespace game::synthetic
