#include "description.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/routine.h"
#include "exe/common/image_data.h"
#include "exe/objects/component_group.h"
#include "exe/objects/library_binding.h"
#include "exe/objects/object_groups.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/crt_entries.h"
#include "exe/entry/executable_start.h"
#include "engine/library.h"
#include "engine/startup/library_start.h"
#include "harvolink/library_start.h"
#include "host/host_state.h"
#include "launcher/launcher.h"
#include "loader/game_files.h"
#include "pe/code_probe.h"
#include "pe/pe_image.h"
#include "sys/fatal.h"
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
// the toolkit library's, which the loader runs before it, and the engine
// libraries', which LoadLibraryA runs when the game binds its engine. What
// an engine's start-up code showed is printed, for the report of a copy
// that stops there.
void bind_module_starts(recomp::GuestContext& ctx, std::span<const recomp::ModuleImage> modules) {
  if (!modules.empty()) exe::BindExecutableStart(ctx, modules.front().image.entry);
  for (const recomp::LoadedModule& module : ctx.host->modules)
    if (module.name == "harvolink.dll") harvolink::BindLibraryStart(ctx, module.entry);
  const auto engine = [&]<class Library>(const recomp::ModuleImage& module) {
    const std::vector<engine::InitializerTable>& tables = engine::BindLibraryStart<Library>(ctx, module.image);
    if (module.image.entry == 0) return;
    std::string line = module.name + "'s start at " + recomp::hex8(module.image.entry) + ": ";
    if (tables.empty()) line += "no initializer table";
    for (size_t i = 0; i < tables.size(); ++i)
      line += (i > 0 ? ", " : tables.size() == 1 ? "initializer table " : "initializer tables ") +
              recomp::hex8(tables[i].begin) + ".." + recomp::hex8(tables[i].end);
    recomp::print_start_line(stdout, line);
  };
  for (const recomp::ModuleImage& module : modules) {
    if (module.image.base == engine::Kosvelt::kModuleBase) engine.operator()<engine::Kosvelt>(module);
    if (module.image.base == engine::Kovra::kModuleBase) engine.operator()<engine::Kovra>(module);
  }
  std::fflush(stdout);
}

namespace {

// The game's text key as the start found it in the copy (the script
// loader's), for the game fixes that read text files on their own; where
// the copy gives none they tell a file's key from its letters, and the
// start's line says so.
void hand_on_text_key(recomp::GuestContext& ctx) {
  const uint32_t& key = exe::script_image_data().text_key;
  if (!exe::image_word_found(key)) {
    ctx.host->text_key.reset();
    recomp::print_start_line(stdout, "text key: not found in this copy (scripts.text_key); the text fixes tell each "
                                     "scrambled file's key from its letters");
    return;
  }
  ctx.host->text_key = static_cast<uint8_t>(key);
  recomp::print_start_line(stdout, "text key: " + recomp::hex_short(key & 0xFF) + ", the script loader's");
}

// The executable's image data, found when the game starts. The start's line
// counts the entries found and not found and the gaps left open, and names
// each entry not found with its rule and what was found instead; the game
// runs without them, and the first read of such a word stops the run,
// naming it, as a gap's does.
void resolve_image_data(recomp::GuestContext& ctx, std::span<const recomp::ModuleImage> modules) {
  bind_module_starts(ctx, modules);
  const recomp::PeImage& executable = modules.front().image;
  const exe::ImageStatus status = exe::resolve_image_entries(ctx, executable);
  // The scene module's statics, at addresses only the copy's static
  // constructors give; a word still unserved stops their run.
  const exe::StartImageData& start = exe::start_image_data();
  if (start.cpp_initializers_begin != 0 && start.cpp_initializers_end != 0)
    exe::BindSceneStatics(ctx, executable, start.cpp_initializers_begin, start.cpp_initializers_end);
  // The object library's operations that only the copy's class tables
  // locate; a table laid out otherwise stops the start, naming the slot.
  const exe::LibraryImage library{
      [&](uint32_t address) { return !recomp::section_bytes(executable, address).empty(); },
      [&](uint32_t address) { return !recomp::section_bytes(executable, address, true).empty(); },
      [&](uint32_t address) { return recomp::section_bytes(executable, address, true); }};
  exe::BindLibraryTables(ctx, library);
  // A whole ObjectGroupA's class data, at the place the copy's constructor
  // code stores it from; another shape stops the start, naming the
  // constructor.
  exe::BindObjectGroupAClass(ctx, library);
  // What the model instance converts the objects it creates to: a type
  // only the copy's records of the group class name.
  exe::FindComponentGroupTypes(ctx, [&](uint32_t address) { return !recomp::section_bytes(executable, address).empty(); });
  recomp::print_start_line(stdout, exe::describe_image_status(status, exe::open_image_gaps()));
  hand_on_text_key(ctx);
}

// The export of another module an import names, as the loader binds it;
// 0 for the runtime's own functions.
uint32_t bound_import(std::span<const recomp::ModuleImage> modules, const recomp::PeImport& import) {
  for (const recomp::ModuleImage& module : modules) {
    if (module.name != import.library) continue;
    for (const recomp::PeExport& e : module.image.exports)
      if (import.function ? e.name == import.function : e.ordinal == import.ordinal) return e.address;
  }
  return 0;
}

// A word of the executable as guest memory holds it when the game starts:
// its bytes, and in its import words what the loader binds them to.
uint32_t start_word(std::span<const recomp::ModuleImage> modules, uint32_t address) {
  const recomp::PeImage& executable = modules.front().image;
  for (const recomp::PeImport& import : executable.imports)
    if (import.slot_address == address) return bound_import(modules, import);
  const std::span<const uint8_t> bytes = recomp::section_bytes(executable, address);
  if (bytes.size() < 4) return 0;
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// The image data a copy gives, for the launcher: its entries (those read
// from its code and given addresses; the runtime provides the rest), and of
// its gaps those the scene module's statics give.
recomp::ImageDataCount count_image_data(std::span<const recomp::ModuleImage> modules) {
  recomp::ImageDataCount count;
  const recomp::PeImage& executable = modules.front().image;
  uint32_t constructors_begin = 0, constructors_end = 0;
  // The same checks as the start's: rows of one kind that find one word,
  // and a table's ends that bound no table, fail there too. An entry whose
  // rule reads what only the loaded game holds counts as found.
  const std::span<const exe::ImageEntry> entries = exe::image_entries();
  std::vector<recomp::ImageResolution> resolved(entries.size());
  std::vector<bool> at_load(entries.size(), false);
  recomp::CodeReader reader(executable);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::optional<recomp::ImageResolution> found = recomp::resolve_image_rule_in_image(reader, entries[i].rule);
    found ? void(resolved[i] = *found) : void(at_load[i] = true);
  }
  exe::reject_shared_words(entries, resolved);
  exe::check_table_bounds(entries, resolved, executable);
  for (size_t i = 0; i < entries.size(); ++i) {
    ++count.total;
    if (at_load[i] || (resolved[i].ok && (resolved[i].value != 0 || entries[i].zero_is_a_value))) {
      ++count.found;
      const uint32_t* word = entries[i].word() + entries[i].index;
      if (word == &exe::start_image_data().cpp_initializers_begin) constructors_begin = resolved[i].value;
      if (word == &exe::start_image_data().cpp_initializers_end) constructors_end = resolved[i].value;
      continue;
    }
    ++count.not_found;
    if (count.first_missing.empty()) count.first_missing = entries[i].name;
  }
  std::set<uint32_t> served;
  for (const recomp::RoutineInfo& r : recomp::registered_routines()) served.insert(r.address);
  const exe::SceneStatics statics = exe::FindSceneStatics(
      executable, constructors_begin, constructors_end,
      [&](uint32_t address) { return start_word(modules, address); },
      [&](uint32_t address) { return served.contains(address); });
  const exe::SceneImageData& scenes = exe::scene_image_data();
  const std::pair<const uint32_t*, uint32_t> given[] = {{&scenes.error_box_reporter_table, statics.reporter_table},
                                                        {&scenes.error_box_line, statics.error_box_line},
                                                        {&scenes.error_box_styles, statics.error_box_styles}};
  for (const exe::ImageGap& gap : exe::image_gaps()) {
    ++count.total;
    const uint32_t* word = gap.word() + gap.index;
    const bool found = std::any_of(std::begin(given), std::end(given),
                                   [&](const auto& g) { return g.first == word && g.second != 0; });
    found ? ++count.found : ++count.gaps;
  }
  return count;
}

// The text key of the copy in the folder, read from its executable's code
// as the start reads it (only a key the loader's code gives as a constant;
// nothing where it gives none).
std::optional<uint8_t> copy_text_key(const std::string& folder, const recomp::ModuleRecord& executable) {
  const std::optional<std::string> path = recomp::find_game_file(folder, executable.file_name);
  if (!path) return std::nullopt;
  const std::optional<recomp::PeImage> image =
      recomp::read_module_image(*path, static_cast<uint32_t>(executable.base));
  if (!image) return std::nullopt;
  for (const exe::ImageEntry& entry : exe::image_entries()) {
    if (entry.word() + entry.index != &exe::script_image_data().text_key) continue;
    const std::optional<recomp::ImageResolution> found = recomp::resolve_image_rule_in_image(*image, entry.rule);
    if (!found || !found->ok) return std::nullopt;
    return static_cast<uint8_t>(found->value);
  }
  return std::nullopt;
}

// The launcher's check of the English texts, with the copy's text key.
std::optional<recomp::CheckReport> check_text_language(const std::string& folder, std::string_view language_label) {
  return recomp::check_german_texts(folder, language_label,
                                    [&] { return copy_text_key(folder, description().modules.front()); });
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
      .fix_switches = {{"--mission=", "NAME", "every mission load of the run loads the named mission",
                        "a mission is named by letters, digits and _, at most 12 of them, such as _C_105",
                        recomp::mods::valid_mission_name}},
      .checks = {check_text_language},
      // The digests would identify the files of the expected release, but
      // this build doesn't know them: they can't be had without the
      // release's own files. Left empty, the file check still takes only
      // whole 32-bit programs and names each module's digest in a warning.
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
      // GameWinMain ends with 0 after a failed start, 1 after a normal end.
      .failed_start_code = 0,
      .resolve_image_data = resolve_image_data,
      .count_image_data = count_image_data,
  };
  return d;
}

}  // namespace game
