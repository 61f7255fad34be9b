// The synthetic game's folder and the program run on it.
#include "synthetic_game.h"

#include "synthetic_files.h"
#include "synthetic_objects.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "description.h"
#include "exe/common/image_data.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/crt_entries.h"
#include "host/image_rules.h"
#include "loader/runtime_main.h"
#include "sys/fatal.h"
#include "sys/files.h"
#include "sys/platform.h"

namespace game::synthetic {

namespace {

// The image data where the synthetic executable holds it: the entries read
// from the code are the executable's own values (it has no code that a
// probe could read them from), every other kind is resolved as the program
// does.
void plant_image_data(recomp::GuestContext& ctx, const recomp::PeImage& image) {
  game::bind_module_starts(ctx, image);
  plant_code_tables(ctx);
  const std::map<std::string, uint32_t>& planted = executable().image_data;
  size_t found = 0;
  std::string first_missing;
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    uint32_t value = 0;
    if (entry.rule.kind == recomp::ImageEntryKind::Operand) {
      if (auto it = planted.find(entry.name); it != planted.end()) value = it->second;
    } else {
      const recomp::ImageResolution r = recomp::resolve_image_rule(ctx, image, entry.rule);
      if (r.ok) value = r.value;
    }
    *(entry.word() + entry.index) = value;
    if (value != 0) ++found;
    else if (first_missing.empty()) first_missing = entry.name;
  }
  std::printf("synthetic image data: %zu of %zu entries planted%s%s\n", found, exe::image_entries().size(),
              first_missing.empty() ? "" : ", first missing: ", first_missing.c_str());
  std::fflush(stdout);
  const exe::StartImageData& start = exe::start_image_data();
  if (start.cpp_initializers_begin != 0)
    exe::BindSceneStatics(ctx, image, start.cpp_initializers_begin, start.cpp_initializers_end);
}

}  // namespace

void write_folder(const Files& files, const std::filesystem::path& folder) {
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = folder / recomp::sys::to_path(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("couldn't write " + recomp::sys::path_text(path));
  }
}

Files game_files() {
  Files files;
  files["Morvanteth.exe"] = executable().file;
  add_libraries(files);
  add_start_up_files(files);
  add_object_files(files);
  return files;
}

void run_program(const std::vector<std::string>& arguments) {
  static recomp::GameDescription description = game::description();
  description.resolve_image_data = plant_image_data;
  recomp::runtime_main(description, arguments);
  recomp::sys::exit_process(0);
}

}  // namespace game::synthetic
