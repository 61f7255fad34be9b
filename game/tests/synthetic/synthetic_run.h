// Runs of the whole program on the synthetic game, for the tests that play
// a road of the game: the run itself, its script's checks and its pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sys/platform.h"
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/saves/saved_games.h"
#include "exe/units/units.h"
#include "exe/screens/screens.h"
#include "exe/turns/turns.h"
#include "png_decode.h"
#include "start/runtime_main.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "temp_folder.h"

namespace game::synthetic {

struct GameRun {
  int code = -1;
  std::string output;
};

// The routines a run's "hits" step found entered.
inline std::vector<uint32_t> entered(const std::string& output) {
  std::vector<uint32_t> found;
  for (size_t at = output.find("\nhit "); at != std::string::npos; at = output.find("\nhit ", at + 1))
    found.push_back(static_cast<uint32_t>(std::strtoul(output.c_str() + at + 5, nullptr, 16)));
  return found;
}

// The Glide screen's scale of the runs in this scope. Runs play at 1 unless
// a scope says otherwise: at the program's own scale (3, 1920 x 1440) the
// processor rasteriser's pixel loops take most of a whole-game run's time,
// and the pictures' checks read 640 x 480 coordinates at any scale. A few
// runs keep the program's scale, so that scaled drawing stays checked from
// the game's calls to the pictures.
class ScreenScale {
 public:
  explicit ScreenScale(uint32_t scale) : previous_(current()) { current() = scale; }
  ~ScreenScale() { current() = previous_; }
  ScreenScale(const ScreenScale&) = delete;
  ScreenScale& operator=(const ScreenScale&) = delete;
  static uint32_t& current() {
    static uint32_t scale = 1;
    return scale;
  }

 private:
  uint32_t previous_;
};
// The scope of a run at the program's own scale.
struct ProgramScale : ScreenScale {
  ProgramScale() : ScreenScale(recomp::kDefaultScale) {}
};

// A module's sections, by its section table: each one's address, its
// virtual size, where its bytes lie in the file and how many, and its
// characteristics.
struct ModuleSection {
  uint32_t address, virtual_size, file_offset, file_size, characteristics;
};
inline std::vector<ModuleSection> module_sections(const std::vector<uint8_t>& module) {
  auto at16 = [&](size_t p) { return static_cast<uint32_t>(module.at(p) | module.at(p + 1) << 8); };
  auto at32 = [&](size_t p) { return at16(p) | at16(p + 2) << 16; };
  const size_t pe = at32(0x3c);
  const uint32_t base = at32(pe + 24 + 28);
  const size_t table = pe + 24 + at16(pe + 20);
  std::vector<ModuleSection> sections;
  for (uint32_t k = 0; k < at16(pe + 6); ++k) {
    const size_t row = table + 40 * k;
    sections.push_back({base + at32(row + 12), at32(row + 8), at32(row + 20), at32(row + 16), at32(row + 36)});
  }
  return sections;
}

// The file offset of `address` in a module's image; 0 outside its
// sections' bytes.
inline size_t file_offset(const std::vector<uint8_t>& module, uint32_t address) {
  for (const ModuleSection& s : module_sections(module))
    if (address >= s.address && address < s.address + s.file_size) return s.file_offset + (address - s.address);
  return 0;
}

// Runs the program (this test program in its --run-game mode) headless on
// the game in `folder` with `script` as its test script, at the scope's
// screen scale. No run shows an error box but the ones `boxes` names.
inline GameRun run_game(const recomp::testkit::TempFolder& folder, const std::string& script,
                        const std::string& options = "", const std::vector<std::string>& boxes = {}) {
  const std::string output_path = folder / "output.txt";
  const std::optional<std::string> program = recomp::sys::program_file();
  if (!program) return {};
  // A Windows program's environment variable holds at most 32,767
  // characters: a longer script would arrive cut, and the game would wait
  // for the rest of it for ever.
  if (script.size() >= 32767) {
    ADD_FAILURE() << "the script is " << script.size() << " characters long, too long for a Windows environment";
    return {};
  }
  recomp::sys::set_env("RECOMP_HEADLESS", "1");
  recomp::sys::set_env("RECOMP_SCRIPT", script);
  recomp::sys::set_env("RECOMP_OUT", folder.path());
  recomp::sys::set_env("RECOMP_SCALE", std::to_string(ScreenScale::current()));
  std::string command = "\"" + *program + "\" --run-game \"" + (folder / "game") + "\" " + options + " > \"" + output_path + "\" 2>&1";
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd takes the outer quotes off
#endif
  GameRun run;
  int status = std::system(command.c_str());
#ifdef _WIN32
  // -1: the command processor itself could not be started (seen under Wine
  // while many test programs start at once), so the run never began: it is
  // started again, once, and said so.
  if (status == -1) {
    std::fprintf(stderr, "the command processor did not start (errno %d): the run is started again\n", errno);
    status = std::system(command.c_str());
  }
  run.code = status;
#else
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  std::ifstream in(output_path);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  // Every file the game opens is there and every step it takes goes
  // through: a box is an error (its line: "message box: caption: text").
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    constexpr char kBox[] = "message box: ";
    if (!line.starts_with(kBox)) continue;
    if (line.back() == '\r') line.pop_back();  // a Windows program's line end
    const size_t text_at = line.find(": ", sizeof kBox - 1);
    const std::string box = text_at == std::string::npos ? line : line.substr(text_at + 2);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), box), boxes.end()) << line << "\n" << run.output;
  }
  return run;
}

// A script step that checks the guest dword at `address` (masked).
inline std::string expect_step(uint32_t address, uint32_t value, uint32_t mask = 0xffffffffu) {
  char step[64];
  std::snprintf(step, sizeof step, "expect:%x,%x,%x", address, value, mask);
  return step;
}

// The picture `name` the script took, decoded.
inline recomp::png_test::DecodedPng picture(const recomp::testkit::TempFolder& folder, const std::string& name) {
  std::string why;
  std::optional<recomp::png_test::DecodedPng> shot =
      recomp::png_test::decode_png(recomp::png_test::read_file(folder / (name + ".png")), why);
  if (!shot) ADD_FAILURE() << name << ": " << why;
  return shot ? *shot : recomp::png_test::DecodedPng{};
}

// Row y of a synthetic screen picture has colour first + y / 16 of its
// palette: red that index, green 255 less it (within the 16-bit screen's
// precision); with the grey palette of the in-game pictures, all three that
// index. Checks the rows at column x (640 x 480 coordinates).
inline void expect_bands(const recomp::png_test::DecodedPng& shot, int first, uint32_t x, const char* what,
                  std::initializer_list<uint32_t> rows = {8u, 200u, 400u}, bool grey = false) {
  ASSERT_EQ(shot.width * 3, shot.height * 4) << what;
  const uint32_t scale = shot.width / 640;
  ASSERT_GE(scale, 1u) << what;
  for (uint32_t y : rows) {
    const uint8_t* pixel = &shot.pixels[3 * (y * scale * shot.width + x * scale)];
    const int red = first + static_cast<int>(y) / 16;
    EXPECT_NEAR(pixel[0], red, 8) << what << ", row " << y;
    EXPECT_NEAR(pixel[1], grey ? red : 255 - red, 8) << what << ", row " << y;
    EXPECT_NEAR(pixel[2], grey ? red : 0, 8) << what << ", row " << y;
  }
}

// The sampled pixels (every `step` pixels of 640 x 480 coordinates) of the
// rectangle x0..x1, y0..y1 whose colour is the 5-6-5 `colour`'s, within 24
// a channel.
struct Area {
  uint32_t x0, y0, x1, y1;
};
inline std::pair<int, int> count_colour(const recomp::png_test::DecodedPng& shot, Area area, uint16_t colour, uint32_t step = 4) {
  const uint32_t scale = shot.width / 640;
  if (scale == 0 || shot.pixels.size() < size_t{3} * shot.width * shot.height) {
    ADD_FAILURE() << "no picture to count colours in";  // a picture not taken
    return {0, 0};
  }
  const int want[3] = {(colour >> 11 & 31) * 255 / 31, (colour >> 5 & 63) * 255 / 63, (colour & 31) * 255 / 31};
  int near = 0, total = 0;
  for (uint32_t y = area.y0; y < area.y1; y += step) {
    for (uint32_t x = area.x0; x < area.x1; x += step) {
      const uint8_t* pixel = &shot.pixels[3 * (y * scale * shot.width + x * scale)];
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(pixel[c] - want[c]) <= 24;
      near += same ? 1 : 0;
      ++total;
    }
  }
  return {near, total};
}

// The samples of `area` (every fourth column of every second row) whose
// pixel (its three bytes) `keep` takes, and how many were sampled.
template <typename Keep>
std::pair<int, int> count_samples(const recomp::png_test::DecodedPng& shot, Area area, Keep keep) {
  const uint32_t scale = shot.width / 640;
  int kept = 0, total = 0;
  for (uint32_t y = area.y0; y < area.y1; y += 2)
    for (uint32_t x = area.x0; x < area.x1; x += 4, ++total)
      kept += keep(&shot.pixels[3 * (y * scale * shot.width + x * scale)]) ? 1 : 0;
  return {kept, total};
}

// Whether a pixel has the green of one of the landscape's two colours (the
// effects' particles, whose colours have no green, add to the ground's red
// and blue but leave its green); and whether it shows a particle there: more
// red or blue than the ground has.
inline bool ground_green(const uint8_t* pixel) {
  for (uint16_t ground : {kGroundColour, kGroundColourB})
    if (std::abs(pixel[1] - (ground >> 5 & 63) * 255 / 63) <= 8) return true;
  return false;
}
inline bool particle_over_ground(const uint8_t* pixel) {
  if (!ground_green(pixel)) return false;
  for (uint16_t ground : {kGroundColour, kGroundColourB}) {
    if (std::abs(pixel[1] - (ground >> 5 & 63) * 255 / 63) > 8) continue;
    const int red = (ground >> 11 & 31) * 255 / 31, blue = (ground & 31) * 255 / 31;
    if (pixel[0] > red + 48 || pixel[2] > blue + 48) return true;
  }
  return false;
}

// The bytes of a file of the game folder.
inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both engines: Glide (the game's own command line) and the software
// engine.
inline constexpr const char* kEngines[] = {"", "Morvanteth.exe -DIRECTX"};

// The game's command line for the runs in this scope (an empty one keeps
// the game's own), unset again whatever happens.
struct EngineCommandLine {
  explicit EngineCommandLine(const char* command) {
    if (*command) recomp::sys::set_env("RECOMP_COMMAND", command);
  }
  ~EngineCommandLine() { recomp::sys::unset_env("RECOMP_COMMAND"); }
  EngineCommandLine(const EngineCommandLine&) = delete;
  EngineCommandLine& operator=(const EngineCommandLine&) = delete;
};

// The round counter's byte, checked within its dword.
inline std::string round_step(uint32_t round) {
  const uint32_t at = exe::kTurnCounter & ~3u, shift = 8 * (exe::kTurnCounter & 3u);
  return expect_step(at, round << shift, 0xffu << shift);
}

// The road into a campaign, the add-on's (the base game's first shows the
// engine's display page before the map): the start page's first choice
// sets up a one-player campaign and goes to the turn screen, which loads
// the campaign's first mission and, one player playing one side, passes
// itself on in its first frame to the campaign map; then the road on to
// the in-game screen. The start page's choice is clicked a few pixels away
// from the first click: two quick clicks on one spot are a double click,
// which the start page doesn't take.
inline constexpr char kToTheMap[] = "click:320,430 frame shot:start click:326,430 frame shot:prep ";
// The base game's campaign first shows the engine's display page, which a
// click closes (off the spot of the start page's click: two quick clicks
// on one spot are a double click, which doesn't close it).
inline constexpr char kPastTheDisplay[] = "click:326,240 frame ";
// The site of region 51, by the map camera's target, chosen and confirmed:
// the mission it names is loaded and its briefing opens; the briefing's
// second part offers the start.
inline constexpr char kToTheBriefing[] = "move:324,210 frame click:324,210 frame click:324,210 frame ";
inline constexpr char kToTheGame[] = "click:260,430 frame click:520,430 frame frame shot:game ";
// The in-game panel's buttons: the end of the turn (right strip, last row),
// quick save (left strip, first row) and quick load of that save (right
// strip, third row). In a game of one player the end of the turn opens the
// turn screen, which plays the computer side's turn and passes itself on to
// the in-game screen of the next round.
inline constexpr char kEndTurn[] = "click:613,329 frame frame ";
inline constexpr char kQuickSave[] = "click:30,81 frame frame ";
inline constexpr char kQuickLoad[] = "click:613,143 frame frame frame ";
// The in-game panel's save button (left strip, fourth row) opens the save
// and load overlay to save (save kind 1).
inline constexpr char kGameSaveButton[] = "click:30,174 frame frame ";
// With two players the turn screen waits for a click to go on; it is made
// off the middle of the screen, where the in-game screen's clicks that
// follow it would be taken as its double click.
inline constexpr char kGoOn[] = "click:326,240 frame frame ";
// The in-game panel's give-up button (left strip, last row); the game
// fix's question is answered "Give up" while a script runs.
inline constexpr char kGiveUp[] = "click:30,329 frame frame frame ";
// The start page's third choice opens the save and load overlay to load.
inline constexpr char kStartPageLoad[] = "click:320,430 frame click:320,40 frame frame ";
// In the first round's turn, the camera by player 0's units: the tank's
// cell (3, 13) lies under the view's middle; once it is chosen, (5, 10)
// lies under (160, 240), where the click orders it to move.
inline constexpr char kMoveTheTank[] = "click:320,240 frame frame click:160,240 frame frame frame frame ";
// Then the game chooses the howitzer (4, 13), and the computer side's scout
// on (6, 13), within its reach, lies under (280, 300): the click there is
// the attack.
inline constexpr char kAttackTheScout[] = "click:280,300 frame frame frame frame frame ";

// The units of a saved game's mission block.
struct SavedUnit {
  std::pair<int, int> at;
  bool in_use;
  int points;
  int special_mark;    // the mark an order leaves for the turn
  int order_code;      // 1: ready to fire at the other sides' units as they act
  int order_sequence;  // the order in which its owner's ready units fire
  int hit_points;
};
// Where a saved game holds unit record `id` of its mission block, and player
// 0's roster entry `entry`.
inline size_t saved_unit_at(const MissionLayout& mission, size_t id) {
  return exe::kSaveMissionRecordAt + exe::kMissionRecordSize +
         exe::kMapCellSize * static_cast<size_t>(mission.record.rows * mission.record.row_length) +
         exe::kUnitRecordSize * id;
}
inline size_t saved_roster_at(size_t entry) {
  return exe::kSavePlayerBlockAt + exe::kPlayerBlockSize + exe::kTurnScreenStateSize + exe::kUnitRecordSize * entry;
}
// The bytes of cell (x, y) of a saved game's map, or nullptr when the file
// ends before it.
inline const uint8_t* saved_cell(const std::vector<uint8_t>& saved, const MissionLayout& mission,
                                 std::pair<int, int> at) {
  const size_t cell = exe::kSaveMissionRecordAt + exe::kMissionRecordSize +
                      exe::kMapCellSize * static_cast<size_t>(at.second * mission.record.row_length + at.first);
  return cell + exe::kMapCellSize <= saved.size() ? &saved[cell] : nullptr;
}
// The int32 at `field` of a record of a saved game.
inline int32_t record_word(const uint8_t* record, uint32_t field) {
  return static_cast<int32_t>(record[field] | record[field + 1] << 8 | record[field + 2] << 16 |
                              static_cast<uint32_t>(record[field + 3]) << 24);
}
// The scene-object records of a saved game's object tables (which follow
// its unit table), as many as its count says, each kSceneObjectSize bytes;
// none past the file's end.
inline std::vector<const uint8_t*> saved_scene_objects(const std::vector<uint8_t>& saved,
                                                       const MissionLayout& mission) {
  const size_t section = saved_unit_at(mission, 0) + exe::kUnitTableBytes;
  const size_t count_at = section + (exe::kSceneObjectCount - exe::kSceneModuleBlock);
  std::vector<const uint8_t*> found;
  if (count_at + 4 > saved.size()) return found;
  const int32_t count = std::clamp(record_word(&saved[count_at], 0), 0, exe::kSceneObjectMax);
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = section + exe::kSceneModuleBlockSize + exe::kSceneObjectSize * static_cast<size_t>(i);
    if (at + exe::kSceneObjectSize > saved.size()) break;
    found.push_back(&saved[at]);
  }
  return found;
}
// The unit record at `at` of a saved game; a record of zeros, and a
// failure, when the file ends before it.
inline const uint8_t* saved_record(const std::vector<uint8_t>& saved, size_t at) {
  if (saved.size() < at + exe::kUnitRecordSize) {
    ADD_FAILURE() << "a saved game of " << saved.size() << " bytes";
    static const uint8_t kNone[exe::kUnitRecordSize] = {};
    return kNone;
  }
  return &saved[at];
}
inline const uint8_t* saved_unit_record(const std::vector<uint8_t>& saved, const MissionLayout& mission, size_t id) {
  return saved_record(saved, saved_unit_at(mission, id));
}
inline const uint8_t* saved_roster_entry(const std::vector<uint8_t>& saved, size_t entry) {
  return saved_record(saved, saved_roster_at(entry));
}
inline std::vector<SavedUnit> saved_units(const std::vector<uint8_t>& saved, const MissionLayout& mission) {
  const size_t units = saved_unit_at(mission, 0);
  std::vector<SavedUnit> found;
  if (saved.size() < units + exe::kUnitRecordSize * mission.units.size()) {
    ADD_FAILURE() << "a saved game of " << saved.size() << " bytes";
    return found;
  }
  for (size_t id = 0; id < mission.units.size(); ++id) {
    const uint8_t* unit = &saved[units + exe::kUnitRecordSize * id];
    found.push_back({{unit[exe::kUnitCellX], unit[exe::kUnitCellY]}, unit[exe::kUnitInUse] != 0,
                     unit[exe::kUnitMovesLeft], unit[exe::kUnitSpecialMark], unit[exe::kUnitOrderCode],
                     unit[exe::kUnitOrderSequence], unit[exe::kUnitInUse]});
  }
  return found;
}

// The result screen's window 0: in a campaign its second page, whose
// window 0 leaves for the session screen's menu; there the fifth choice
// opens the closing page, whose window 0 quits the game.
inline constexpr char kResultSecondPage[] = "click:120,430 frame frame ";
inline constexpr char kResultLeave[] = "click:120,430 frame frame ";
inline constexpr char kClosingPage[] = "click:570,40 frame frame ";
inline constexpr char kQuit[] = "click:320,430 frame frame ";

// The road to the first round's turn: the deployment round ended from the
// panel, through the turn screen between the turns (the script's event of
// the first turn runs), then the tank moves and the howitzer destroys the
// computer side's scout. In the add-on's campaign, or with `base` the base
// game's; the `deployment` steps run in the deployment round.
inline std::string to_the_first_rounds_attack(bool base = false, const std::string& deployment = "") {
  return std::string(kToTheMap) + (base ? kPastTheDisplay : "") + kToTheBriefing + kToTheGame + deployment +
         round_step(0) + " " + kEndTurn + expect_step(exe::kScreenState, 3) + " " + round_step(1) + " " +
         expect_step(exe::mission_value(kFirstTurnValueIndex), kFirstTurnValue) + " shot:round1 " + kMoveTheTank +
         kAttackTheScout;
}

// The end of a round's turn: the computer side plays, the next round begins
// and the turn screen passes itself on to the in-game screen.
inline std::string to_the_next_round(uint32_t round) {
  return std::string(kEndTurn) + expect_step(exe::kScreenState, 3) + " " + round_step(round) + " ";
}

// A 3D view on the 640 x 480 screen: its rectangle and its projection
// distance; the in-game view's.
struct ViewRect {
  double x, y, width, height, distance;
};
inline constexpr ViewRect kGameView = {60, 34, 520, 340, kGameProjectionDistance};

// What an engine's camera looked like when a script peeked it: the eye's
// position and its matrix (view x, depth and view y by columns).
struct CameraView {
  double eye[3], m[9];
  // Where the world point (x, y, z) shows in `view` (the in-game view
  // unless said), in screen pixels; nothing when it lies behind the eye.
  std::optional<std::pair<double, double>> project(double x, double y, double z,
                                                   const ViewRect& view = kGameView) const {
    const double d[3] = {x - eye[0], y - eye[1], z - eye[2]};
    double v[3];
    for (int c = 0; c < 3; ++c) v[c] = d[0] * m[c] + d[1] * m[3 + c] + d[2] * m[6 + c];
    if (!(v[1] > 0)) return std::nullopt;
    return std::pair{view.x + view.width / 2 + view.distance * v[0] / v[1] - 0.5,
                     view.y + view.height / 2 - view.distance * v[2] / v[1] - 0.5};
  }
};

// The engine's camera, as the script's steps after a shot peek it: the
// guest addresses of the eye's position and of the 2.14 matrix.
struct EngineCamera {
  uint32_t position, matrix;
  std::string peeks() const {
    std::string steps;
    for (uint32_t k = 0; k < 12; ++k) {
      char step[24];
      std::snprintf(step, sizeof step, "peek:%x ", k < 3 ? position + 4 * k : matrix + 4 * (k - 3));
      steps += step;
    }
    return steps;
  }
  // The camera the run's `nth` peeks of it reported (from 0); nothing
  // unless each word was peeked that often.
  std::optional<CameraView> read(const std::string& output, size_t nth = 0) const;
};
inline constexpr EngineCamera kGlideCamera = {0x1501661cu, 0x15016634u}, kSoftwareCamera = {0x1601a7e0u, 0x1601a7f8u};

// The values the run's "peek" steps reported for `address`, in their order.
// The live effect records of each frame a run listed ("effects" to
// "noeffects"), by kind/class ("22/2": a particle of kind 22), counted; one
// list of frames for each listing, its last the one made when the listing
// ended.
using LiveEffects = std::map<std::string, int>;
inline std::vector<std::vector<LiveEffects>> listed_effects(const std::string& output) {
  std::vector<std::vector<LiveEffects>> listings(1);
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows program's line end
    if (line == "effects end") {
      listings.emplace_back();
      continue;
    }
    if (!line.starts_with("effects:")) continue;
    std::istringstream words(line.substr(8));
    LiveEffects live;
    for (std::string w; words >> w;) ++live[w];
    listings.back().push_back(live);
  }
  listings.pop_back();
  return listings;
}
// Whether `record` lives in any of the frames.
inline bool lives(const std::vector<LiveEffects>& frames, const std::string& record) {
  return std::any_of(frames.begin(), frames.end(), [&](const LiveEffects& f) { return f.contains(record); });
}

inline std::vector<int32_t> peeked(const std::string& output, uint32_t address) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "peek %x = ", address);
  std::vector<int32_t> values;
  for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
    values.push_back(static_cast<int32_t>(std::strtoul(output.c_str() + at + std::strlen(prefix), nullptr, 16)));
  return values;
}

inline std::optional<CameraView> EngineCamera::read(const std::string& output, size_t nth) const {
  CameraView view;
  for (uint32_t k = 0; k < 12; ++k) {
    const std::vector<int32_t> v = peeked(output, k < 3 ? position + 4 * k : matrix + 4 * (k - 3));
    if (v.size() <= nth) return std::nullopt;
    (k < 3 ? view.eye[k] : view.m[k - 3]) = k < 3 ? v[nth] : v[nth] / 16384.0;
  }
  return view;
}

// The step that reports the dword at `address`.
inline std::string peek(uint32_t address) {
  char step[32];
  std::snprintf(step, sizeof step, "peek:%x ", address);
  return step;
}
// The steps that report the dwords covering guest bytes [at, at + size).
inline std::string peeks(uint32_t at, uint32_t size) {
  std::string steps;
  for (uint32_t word = at & ~3u; word < at + size; word += 4) steps += peek(word);
  return steps;
}
// Those bytes as the last of those steps reported them.
inline std::vector<uint8_t> peeked_bytes(const std::string& output, uint32_t at, uint32_t size) {
  std::vector<uint8_t> bytes;
  for (uint32_t a = at; a < at + size; ++a) {
    const std::vector<int32_t> word = peeked(output, a & ~3u);
    bytes.push_back(word.empty() ? 0xcd : static_cast<uint8_t>(static_cast<uint32_t>(word.back()) >> 8 * (a & 3u)));
  }
  return bytes;
}
inline std::string text_at(const std::vector<uint8_t>& bytes, size_t at) {
  std::string text;
  for (size_t k = at; k < bytes.size() && bytes[k] != 0; ++k) text += static_cast<char>(bytes[k]);
  return text;
}

}  // namespace game::synthetic
