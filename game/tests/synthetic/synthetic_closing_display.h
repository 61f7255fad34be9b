// The synthetic game's closing display: the engine display a mission of
// entry 255 opens over the whole screen as the between-mission screen
// opens (display kind 1), whose loader shows its resource sets phase by
// phase, one after another, each until its playback ends, restarting the
// engine before a phase with engine paths of its own and switching the
// compact disc's music as a phase begins; after the last phase the page
// ends and the game goes on to the session screen's closing page.
//
// Display kind 1 runs the loader's first variant, four phases:
//   1. 15 sets by number, "a1" .. "a15", the music track 2;
//   2. the engine restarted, 34 sets by number, "b1" .. "b34", the tracks
//      3 and 2;
//   3. the engine restarted, four fixed sets "c1" .. "c4", the track 3;
//   4. the engine restarted, seven fixed sets "d1" .. "d7", the music kept.
// Each set names two object files of the display's engine set
// (Screen\Fly\): NAME.obj with the model instance NAME (the display's
// model: the library units' hull and turret ahead of the camera) and
// NAMEp.obj with the playback model NAMEp of its turret, which lasts
// kClosingPlayLength of the scene's time; the display's clock runs at
// kClosingTimeFactor, so that a playback ends in the first frame the clock
// moves on at all. Every engine restart takes the same engine set.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu/guest_context.h"
#include "synthetic_game.h"

namespace game::synthetic {

inline constexpr uint8_t kClosingMissionEntry = 255;
inline constexpr float kClosingTimeFactor = 10.0f;
inline constexpr float kClosingPlayLength = 1.0f;

// One resource set as the loader names it: its two object files and its
// two objects' names.
struct ClosingSet {
  int phase;  // the display's phase count while the set shows (1 to 4)
  std::string first_file, first_object, second_file, second_object;
};
// Every set of the closing display, in the order it shows them.
std::vector<ClosingSet> closing_sets();
// The music track list each phase leaves (its tracks, by phase 1 to 4).
std::vector<std::vector<int>> closing_music();

// The display page the campaign map's region 10 opens (display kind 14,
// in the map page's view) runs the loader's fourth variant, two phases:
//   1. the fixed set "e1", the music track 3;
//   2. the engine restarted, 18 sets of the object "f" and the playbacks
//      "f1p" .. "f18p", then the last of them again, the track 2.
inline constexpr int kMapDisplayNumberedSets = 18;
std::vector<ClosingSet> map_display_sets();
std::vector<std::vector<int>> map_display_music();
// The synthetic game with the sets' object files and the display's clock
// running.
Files map_display_game_files();

// The display kinds a copy's campaign-map region may open instead (each by
// its case of the region table, kRegionDisplayCases): kind 2 runs the
// loader's third variant, nine sets "g1" .. "g9" (their texts take the
// number alone), the music track 2; kind 3 the fifth, the fixed set "h1",
// the track 3; kind 7 the sixth, two phases: 11 sets "i1" .. "i11", the
// track 2, then, the engine restarted, 21 sets "j1" .. "j21", the tracks 3
// and 2; kind 15 the seventh, eight sets "k1" .. "k8", the track 3.
inline constexpr int kRegionDisplayKinds[] = {2, 3, 7, 15};
inline constexpr uint8_t kRegionDisplayCases[] = {6, 7, 8, 9};
std::vector<ClosingSet> region_display_sets(int kind);
std::vector<std::vector<int>> region_display_music(int kind);

// The executable's texts the first and fourth variants' sets, engine paths
// and music are formatted from, at their fixed guest addresses.
std::vector<std::pair<uint32_t, std::string>> closing_display_texts();
// The synthetic game whose first mission has entry 255 (so a new
// campaign opens on the closing display), with the sets' object files and
// the display's clock running.
Files closing_display_game_files();

// What the test runner's "sets" word lists after every frame from then on,
// whenever it changes: the engine display's current resource set, "set:
// phase P: FIRST_FILE FIRST_OBJECT SECOND_FILE SECOND_OBJECT; music T ..."
// (the display's phase count, the set's four texts and the music's track
// list), or "set: none" while no display shows a set; a set that follows
// one of the same texts is listed again.
std::string display_set_line(recomp::GuestContext& ctx);

}  // namespace game::synthetic
