#include "description.h"

#include <array>
#include <cstdio>

#include "cpu/routine.h"
#include "exe/common/image_data.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/crt_entries.h"
#include "harvolink/library_start.h"
#include "host/host_state.h"
#include "host/launcher.h"
#include "mods.h"

namespace game {

namespace {

std::vector<recomp::TranslatedFunction> translated_functions() {
  std::vector<recomp::TranslatedFunction> list;
  for (const recomp::RoutineInfo& r : recomp::registered_routines()) list.push_back({r.address, r.entry});
  // The game fixes stand in for four of them; the fixes call the routines they replace.
  recomp::mods::add_game_fixes(list);
  return list;
}

// The window icon: 64 x 64 RGBA.
const std::array<uint8_t, 64 * 64 * 4>& icon() {
  static const std::array<uint8_t, 64 * 64 * 4> pixels = [] {
    std::array<uint8_t, 64 * 64 * 4> p{};
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* px = &p[(y * 64 + x) * 4];
        bool edge = x < 4 || y < 4 || x >= 60 || y >= 60;
        px[0] = edge ? 0x8e : 0x2e;
        px[1] = edge ? 0x88 : 0x2c;
        px[2] = edge ? 0x82 : 0x31;
        px[3] = 0xff;
      }
    return p;
  }();
  return pixels;
}

}  // namespace

// The starts of the modules the loader runs, at entry points only the user's
// copy gives: the executable's C start-up, which runs the rest of the game,
// and the toolkit library's, which the loader runs before it.
void bind_module_starts(recomp::GuestContext& ctx, const recomp::PeImage& executable) {
  exe::BindExecutableStart(ctx, executable.entry);
  for (const recomp::LoadedModule& module : ctx.host->modules)
    if (module.name == "harvolink.dll") harvolink::BindLibraryStart(ctx, module.entry);
}

namespace {

// The executable's image data, found when the game starts. An entry the
// user's copy does not give stops the run here, naming the entry, its rule
// and what was found instead, before any translated code could read it.
void resolve_image_data(recomp::GuestContext& ctx, const recomp::PeImage& executable) {
  bind_module_starts(ctx, executable);
  const exe::ImageStatus status = exe::resolve_image_entries(ctx, executable);
  std::printf("image data: %zu of %zu entries found%s%s\n", status.resolved, status.total,
              status.first_missing.empty() ? "" : ", first missing: ", status.first_missing.c_str());
  std::fflush(stdout);
  if (status.first_missing.empty()) {
    // The scene module's statics, at addresses only the copy's static
    // constructors give; a word still unserved stops their run.
    const exe::StartImageData& start = exe::start_image_data();
    exe::BindSceneStatics(ctx, executable, start.cpp_initializers_begin, start.cpp_initializers_end);
    return;
  }
  for (const exe::ImageEntry& entry : exe::image_entries())
    if (entry.name == status.first_missing) exe::image_word(*(entry.word() + entry.index));
}

// The entries a copy of the executable gives, for the launcher: those read
// from its code and given addresses; the rest the runtime provides.
recomp::ImageDataCount count_image_data(const recomp::PeImage& executable) {
  recomp::ImageDataCount count;
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    ++count.total;
    const std::optional<recomp::ImageResolution> found = recomp::resolve_image_rule_in_image(executable, entry.rule);
    if (!found || (found->ok && found->value != 0))
      ++count.found;
    else if (count.first_missing.empty())
      count.first_missing = entry.name;
  }
  return count;
}

}  // namespace

const recomp::GameDescription& description() {
  static const recomp::GameDescription d{
      .name = "Morvanteth",
      .runtime_version = "0.6-beta",
      .expected_release = "the Plenn release of Quarrowmere: Morvanteth, version 1.52e",
      .default_command_line = "Morvanteth.exe -english -3dfx",
      .add_ons = {{"--addon", 0x400FF0, "Brakkenvald"}},
      .renderers = {{"-3dfx", "Glide"}, {"-directx", "Software"}},
      .languages = {{"-english", "English"}, {"-german", "German"}},
      .mod_options = {{"frame_limiter", "Frame rate", {"Original", "30", "60"}, 1, false},
                      {"give_up", "Ask before giving up", {"Off", "On"}, 1, false}},
      .checks = {recomp::check_german_texts},
      // The digests identify the files of the expected release.
      .modules = {{"Morvanteth.exe", "", "Plenn release 1.52e", 0x400000},
                  {"Harvolink.dll", "", "", 0x11000000},
                  {"MSVCRT.DLL", "", "", 0x12000000},
                  {"msvcirt.dll", "", "", 0x13000000},
                  {"KOSTRAB.DLL", "", "", 0x14000000},
                  {"KOSVELT.DLL", "", "", 0x15000000},
                  {"Kovra.dll", "", "", 0x16000000}},
      .translated_functions = translated_functions(),
      .icon = icon(),
      .music_prefixes = {{"music/Track"}, {"music/Arack"}},
      .registry_defaults = {},
      .launcher_skin = "style=leather;background=17161a;panel=1e1d21;selected=2e2c31;border=8e8882;text=cecace;"
                       "value=f2ece4;good=46c85a;bad=e2503c;dim=7e7872",
      .resolve_image_data = resolve_image_data,
      .count_image_data = count_image_data,
  };
  return d;
}

}  // namespace game
