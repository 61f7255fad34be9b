// A small game for the launcher's tests: the rows of this game's launcher
// (two renderers, two languages, an add-on, two game-fix options) and two
// module files whose digests it knows, with folders made to order.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "loader/game_description.h"
#include "pe_builder.h"
#include "sys/sha256.h"

namespace recomp::testkit {

// A game's check of its texts that finds the German ones missing and offers
// English in their place.
inline std::optional<CheckReport> german_check(const std::string&, std::string_view language) {
  if (language != "German") return std::nullopt;
  return CheckReport{"German texts missing", "Use English"};
}

inline std::string launcher_digest(const std::string& bytes) {
  return sha256_hex(sha256_digest({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

inline const std::string& launcher_executable() {
  static const std::string bytes = small_module("the game " + std::string(3000, 'x'));
  return bytes;
}
inline const std::string& launcher_library() {
  static const std::string bytes = small_module("a library " + std::string(2000, 'y'), true, 0x11000000);
  return bytes;
}

inline GameDescription launcher_game() {
  static const std::string exe = launcher_digest(launcher_executable());
  static const std::string library = launcher_digest(launcher_library());
  GameDescription d;
  d.name = "Morvanteth";
  d.runtime_version = "0.6-beta";
  d.expected_release = "the Plenn release, version 1.52e";
  d.add_ons = {{"--addon", 0x400FF0, "Brakkenvald"}};
  d.renderers = {{"-3dfx", "Glide"}, {"-directx", "Software"}};
  d.languages = {{"-english", "English"}, {"-german", "German"}};
  d.mod_options = {{"frame_limiter", "Frame rate", {"Original", "30", "60"}, 1, false},
                   {"give_up", "Ask before giving up", {"Off", "On"}, 1, false}};
  d.modules = {{"Morvanteth.exe", exe, "Plenn release 1.52e", 0x400000}, {"Harvolink.dll", library, "", 0x11000000}};
  d.launcher_skin =
      "style=leather;background=17161a;panel=1e1d21;selected=2e2c31;border=8e8882;text=cecace;"
      "value=f2ece4;good=46c85a;bad=e2503c;dim=7e7872";
  return d;
}

// The settings runtime_main makes for the game without arguments.
inline LauncherSettings launcher_defaults(const std::string& folder) {
  LauncherSettings s;
  s.folder = folder;
  s.add_on_flags = {false};
  s.mod_values = {1, 1};
  s.fullscreen = true;
  return s;
}

inline void launcher_write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string launcher_read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A game folder: both files right, the executable of another release, or
// the files missing.
enum class GameFolder { usable, other_version, missing };
inline std::string make_game_folder(const std::filesystem::path& folder, GameFolder kind) {
  std::filesystem::create_directories(folder);
  if (kind != GameFolder::missing) {
    launcher_write(folder / "Morvanteth.exe",
                   kind == GameFolder::usable ? launcher_executable() : small_module("another release"));
    launcher_write(folder / "Harvolink.dll", launcher_library());
  }
  return folder.string();
}

inline bool have_xorriso() { return std::system("xorriso -version >/dev/null 2>&1") == 0; }

// A disc image of the game's files made by xorriso.
inline std::string make_game_disc(const std::filesystem::path& where) {
  const std::filesystem::path tree = where / "disc-tree";
  make_game_folder(tree / "Game", GameFolder::usable);
  const std::filesystem::path iso = where / "game.iso";
  const std::string command = "xorriso -outdev '" + iso.string() +
                              "' -compliance iso_9660_level=3:lowercase:full_ascii:deep_paths:long_paths"
                              " -rockridge off -joliet off -map '" + tree.string() + "' / >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  return iso.string();
}

}  // namespace recomp::testkit
