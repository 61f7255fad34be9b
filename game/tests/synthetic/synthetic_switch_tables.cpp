// The switch tables of the synthetic executable. Each table holds the
// entries the unit tests of its routine plant (the bodies they expect for
// each index), where a test plants only the first entries of a longer table
// those; tables whose entries no test and no routine gives are left out
// (listed at the end), so that a run reaching one stops there, naming the
// switch.
#include "synthetic_switch_tables.h"

#include <utility>

#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/result_screen.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/line_editor.h"
#include "exe/display/menu_kit.h"
#include "exe/display/options_panel.h"
#include "exe/display/primitives.h"
#include "exe/effects/effects.h"
#include "exe/entry/game_frame.h"
#include "exe/entry/game_main.h"
#include "exe/entry/main_window.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission.h"
#include "exe/objects/scene_view.h"
#include "exe/objects/unit_model_names.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/actions/actions.h"
#include "exe/saves/display_preview.h"
#include "exe/scenes/scene_tables.h"
#include "exe/saves/save_menu.h"
#include "exe/saves/setup_dialogs.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/sequences/unit_sequences.h"
#include "exe/shell/frame.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/network.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/unit_targets.h"
#include "synthetic_library.h"
#include "synthetic_rules_missions.h"
#include "synthetic_volleys.h"

namespace game::synthetic {

namespace {

SwitchTable jumps(uint32_t address, std::vector<uint32_t> cases) { return {address, 4, std::move(cases)}; }
SwitchTable bytes(uint32_t address, uint32_t jump_table, std::vector<uint32_t> indexes) {
  return {address, 1, std::move(indexes), jump_table};
}

// A name list's cases by unit type: the library models' types the second
// case, every other type the first.
std::vector<uint32_t> library_type_cases() {
  std::vector<uint32_t> cases(exe::kModelNameTypeCount, 0);
  for (uint8_t type : kLibraryUnitTypes) cases.at(type) = 1;
  return cases;
}

// The in-game panel's keys (by the key's code, 0 to 84): E and Q turn the
// chase view, L toggles the panel's mode and S saves; each digit, @ and A to
// C give one of the other buttons' codes (the digit 2 to 7 and 9 that code,
// 0 code 10, 1 code 16, 8 code 15, @ code 11, A to C codes 12 to 14). Every
// other key gives none.
std::vector<uint32_t> panel_key_cases() {
  std::vector<uint32_t> cases(85, 18);
  const std::pair<char, uint32_t> keys[] = {{'E', 1},  {'L', 11}, {'Q', 0},  {'S', 2},  {'0', 5},
                                            {'1', 4},  {'2', 12}, {'3', 13}, {'4', 14}, {'5', 15},
                                            {'6', 16}, {'7', 3},  {'8', 10}, {'9', 7},  {'@', 17},
                                            {'A', 6},  {'B', 8},  {'C', 9}};
  for (const auto& [key, body] : keys) cases.at(static_cast<size_t>(key)) = body;
  return cases;
}

// The end of an effect's update, for the kinds no spawner of the game
// makes.
constexpr uint32_t kEffectStays = 0x420805;

// Each effect kind's behaviour, by what the spawners give its records: a
// burst thrown up falls back (a gravity), a ring or a line spreads or
// stands, a shot that its spawner sends off with the hit signal cleared
// signals when its life ends, a model sent toward a unit (the unit's id in
// its size) homes in on it, a ring whose velocity holds its centre point
// circles it, a column whose velocity holds a target point gathers there,
// the ambient models of the emitters turn where they stand. No behaviour
// spawns its own kind again, and none of the ambient kinds (10, 58 and the
// emitters' models) spawns a counted record, so that the scenes that wait
// for the counted records to end do end.
struct KindBehaviour {
  uint8_t kind;
  uint32_t entry;
};
constexpr KindBehaviour kKindBehaviours[] = {
    {0, 0x41fdb0},   // the scene's burst of models over a cell: tumbling, falling slowly
    {1, 0x41f495},   // the lance's head, the beam and the column of models: drift
    {3, 0x42004d},   // the destroyed unit's own model rising off its cell: bursts into debris before its end
    {5, 0x41fe6c},   // debris thrown high: falls back, spinning
    {6, 0x41f8b6},   // the rocket: trails smoke, falls by 40 a frame and signals at its end
    {7, 0x41e971},   // what the kind-7 conversion makes of a record: drifts and grows
    {8, 0x41e792},   // the models at the reach height of a swept cell's unit: tumble, then signal and puff
    {9, 0x41ee47},   // the ring rising from a cell: rises, then leaves a spark
    {10, 0x41f0ac},  // the rising particles (the emitters' too): drift and grow, their row late in life
    {11, 0x41ff6a},  // the models thrown sideways from a shot: fall trailing smoke
    {12, 0x41f0fb},  // the lance's body: turns at random and signals at its end
    {13, 0x41f117},  // the ring of models spreading from a cell: slows down
    {14, 0x41ef0e},  // the four models round a unit (the selection marker): circle its cell
    {15, 0x41f6c4},  // the shot models: fly, roll and signal at their end
    {16, 0x41e709},  // a flash model: turns at random
    {17, 0x4202c8},  // models thrown up from a cell: fall back, spinning
    {18, 0x41ff28},  // the columns of models thrown up from a unit: fall back, spinning
    {19, 0x41e9b6},  // the fan of a homing model's explosion: falls fast and signals at its end
    {20, 0x4207b6},  // the burst of debris models: falls back, spinning slowly
    {22, 0x41f6ec},  // the lobbed shot: falls by 80 a frame, trails sparks, signals at its end
    {23, 0x42022f},  // the sparks: fall slowly
    {24, 0x41f82c},  // the models thrown up at an impact: fall back
    {25, 0x41e725},  // a model dropped from high over a cell: lands 12800 over the ground, signals, bursts on it
    {26, 0x41fb8a},  // the models sent toward each marked cell's unit: home in above it and signal
    {27, 0x42030a},  // the models sent toward the target's unit: home in on it and signal
    {29, 0x420260},  // the models thrown upward over a cell: fall back
    {31, 0x41feaf},  // the models thrown up as a unit is removed: fall back tumbling
    {32, 0x41f5cb},  // the paired particle shots: signal at their end
    {33, 0x41f018},  // sparks thrown sideways: slow down, their row by life
    {34, 0x41f3ab},  // the fans of models: fly along their flight, falling
    {36, 0x41f37c},  // the ring of models over an impact: spreads, sinking
    {37, 0x41ed5a},  // the ring round a unit: spirals in to its centre
    {38, 0x41f1ea},  // the line of models toward a cell: sinks, trailing flashes
    {39, 0x41f870},  // debris models: fall back
    {40, 0x41e9f8},  // the sparks a flash bursts into: fall and split
    {41, 0x41e55a},  // emitter model: turns by its velocity
    {42, 0x41e713},  // emitter model: turns
    {43, 0x41f166},  // the models thrown up beside kind 17: fall, then burst into sparks
    {44, 0x41fd7f},  // particles thrown up at an impact: fall back
    {46, 0x41f2d3},  // the beam's puffs: slow down, then flash
    {47, 0x41f66b},  // the ring of particles spreading from the attacker: grows and signals at its end
    {49, 0x420734},  // the stream of particles: signals at its end and leaves smoke
    {50, 0x41efd9},  // smoke: its row by life
    {51, 0x41f241},  // a flash: glides, then signals and bursts into sparks
    {52, 0x41f4c0},  // the model flown in over the map: drifts and signals at its end
    {54, 0x41e574},  // emitter model: flickers
    {55, 0x41e6ce},  // emitter model: its words at random
    {57, 0x41e9a4},  // emitter model: turns
    {58, 0x41f427},  // the emitters' other particles: sizes at random
    {59, 0x4200c7},  // a particle sliding away: rises, spraying sparks
    {60, 0x41eb2e},  // sprays of sparks: fly twice as fast until late in life
    {61, 0x41f92f},  // the models sent toward a scattered point: home in on the unit and explode
    {62, 0x41f08c},  // a trail between two cells: drifts, its row late in life
    {63, 0x41f60a},  // the guided stream: creeps, clearing the hit signal
    {64, 0x41f448},  // the stream's last particle: signals and flashes every frame
    {65, 0x41ebf9},  // the column drawn toward another cell: gathers there, then bursts
    {66, 0x41efa6},  // the column over a cell: rises faster and faster
    {67, 0x41effb},  // the wide ring below a cell: its row by life
    {68, 0x41fe29},  // the burst over a dropped unit: falls back
    {69, 0x41f52b},  // the particle shots from a unit's part: trail sparks, signal at their end
    {70, 0x4204f4},  // the line of particles: jitters
    {71, 0x42059a},  // the line's last particle: flickers, signals at its end and leaves smoke
    {72, 0x4201c3},  // the fans toward a point: fall, their model changing late in life
    {73, 0x4206d1},  // a trail's head (size 10): bursts into a fan at its end
    {74, 0x41e7fc},  // a trail: puffs, then signals and turns into kind 7
    {75, 0x41e631},  // rising fragments: drift in the wind, now and then dropping a model
    {77, 0x41f75d},  // the ballistic model: trails smoke, falls by 40 a frame and signals at its end
    // Kinds no spawner makes, given the remaining behaviours.
    {2, 0x41e5b4},
    {4, 0x41f4e3},
    {21, 0x420291},
    {28, 0x420634},
    {30, 0x4206ac},
};
std::vector<uint32_t> effect_kinds() {
  std::vector<uint32_t> kinds(exe::kEffectKindCount, kEffectStays);
  for (const KindBehaviour& k : kKindBehaviours) kinds.at(k.kind) = k.entry;
  return kinds;
}

// The attack visual of unit types 0..66 (an index into kVisualKindTable):
// the rifleman level (1), the tank by distance (3), the howitzer by class
// (0), every other type none (2); the library models' howitzer by class.
std::vector<uint32_t> visual_kinds() {
  std::vector<uint32_t> kinds(67, 2);
  kinds[0] = 1, kinds[1] = 3, kinds[2] = 0;
  kinds[kLibraryUnitTypes[1]] = 0;
  return kinds;
}

// The launch body (1..26) and impact entry (1..16) of the attack classes
// that show their own: the four of the attack classes' road, each a shot of
// its own kind, the blast at a cell (class 36), five volleys of models
// that home in on the cell's unit, and the volleys' classes (their roads'
// missions, synthetic_volleys.h).
struct AttackShow {
  uint8_t attack_class, launch, impact;
};
constexpr AttackShow kAttackShows[] = {
    {16, 5, 3},    // a lobbed shot; nine waves of smoke
    {17, 11, 8},   // a lance of models and its head; a flash over the ground
    {18, 3, 11},   // a blast at the attacker's own cell, nothing flies; debris at the target
    {19, 17, 12},  // a rocket trailing smoke; a model and its particles
    {36, 16, 1},   // models homing in on the cell's unit; three waves of smoke
};
std::vector<uint8_t> attack_launches() {
  std::vector<uint8_t> slots(exe::kAttackLaunchClasses, 0);
  for (const AttackShow& a : kAttackShows) slots.at(a.attack_class - 2u) = static_cast<uint8_t>(a.launch - 1);
  for (const Volley& v : all_volleys()) slots.at(v.attack_class - 2u) = static_cast<uint8_t>(v.launch - 1);
  return slots;
}
// The extra sound by attack class: none (the fourth body) but for the last
// three classes, which no unit of the synthetic game has, each the body of
// one of the three sounds, as the code has a body for each.
std::vector<uint8_t> extra_sounds() {
  std::vector<uint8_t> bodies(exe::kAttackExtraSoundClasses, 3);
  for (uint8_t sound = 0; sound < 3; ++sound) bodies.at(exe::kAttackExtraSoundClasses - 3 + sound) = sound;
  return bodies;
}
std::vector<uint8_t> attack_impacts() {
  std::vector<uint8_t> entries(exe::kAttackImpactClasses, 0);
  for (const AttackShow& a : kAttackShows) entries.at(a.attack_class - 7u) = static_cast<uint8_t>(a.impact - 1);
  for (const Volley& v : all_volleys()) entries.at(v.attack_class - 7u) = static_cast<uint8_t>(v.impact - 1);
  return entries;
}

// Unit classes 0..47 to what a chosen unit of the class can do (an entry
// of kActionJumpTable): the synthetic game's four (infantry, armour,
// artillery and the mortars of class 9), the attack classes' road's (16..19)
// and the volleys' classes act on enemies (3); the unit rules' road's
// surveyors, orderlies and heralds (10..12) on open cells, reachable cells
// and units, its other classes and the attack areas' road's (3, 4, 5, 7 and
// 8) on enemies.
std::vector<uint32_t> class_actions() {
  std::vector<uint32_t> actions = {3, 3, 3, 4, 4, 4, 4, 4, 4, 3, 0, 1, 2, 3, 4, 4, 3, 3, 3, 3, 4, 4, 4, 4,
                                   4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4, 3};
  for (const Volley& v : all_volleys()) actions.at(v.attack_class) = 3;
  for (const uint8_t c : kRulesEnemyClasses) actions.at(c) = 3;
  for (const uint8_t c : {kImmobiliseClass, kAroundClass, kConeClass, kRingClass, kSpreadClass}) actions.at(c) = 3;
  return actions;
}
// Classes 0..47 to their attack pattern (an entry of kAttackPatternTable):
// the attack classes' road's four (16..19), the volleys' classes and the
// unit rules' road's strike the target cell alone (80 on it, the table's
// third pattern); the attack areas' road's keep the pattern of their number
// but the immobilising strike (pattern 8), the cone (10) and the spread (13).
std::vector<uint32_t> attack_patterns() {
  std::vector<uint32_t> patterns = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 2, 2, 2, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0};
  for (const Volley& v : all_volleys()) patterns.at(v.attack_class) = 2;
  for (const uint8_t c : {kSurveyorClass, kOrderlyClass, kHeraldClass}) patterns.at(c) = 2;
  for (const uint8_t c : kRulesEnemyClasses) patterns.at(c) = 2;
  patterns.at(kImmobiliseClass) = 8;
  patterns.at(kConeClass) = 10;
  patterns.at(kSpreadClass) = 13;
  return patterns;
}

}  // namespace

std::vector<SwitchTable> switch_tables() {
  const uint32_t no_language = 0x44a46f;
  const uint32_t enter8 = 0x42e6a8, enter5 = 0x42e6dd, back = 0x42e712, enter6 = 0x42e71d, enter2 = 0x42e75f,
                 enter4 = 0x42e797, enter1 = 0x42e7cf, enter3 = 0x42e807, no_screen = 0x42e83f;
  return {
      // ---- shell: the start-up, the main window and its screens' codes, the frame, the edit-code mappers
      // Language codes 1..9.
      jumps(exe::kLanguageCaseTable,
            {0x4497b8, 0x44a415, 0x44a427, no_language, no_language, no_language, 0x44a439, 0x44a44b, 0x44a45d}),
      // Engine kinds 0..3.
      jumps(exe::kDisplayCaseTable, {0x449ed1, 0x449f1b, 0x449f48, 0x449f74}),
      // The main window's states 1..8 (7 has no handler).
      jumps(exe::kStateCaseTable, {0x44a711, 0x44a667, 0x44a7db, 0x44a778, 0x44a58b, 0x44a6ab, 0, 0x44a536}),
      // 10 dwords: nine changes and the rest
      jumps(exe::kSaveMenuCaseTable,
            {0x44a630, 0x44a640, 0x44a650, 0x44a660, 0x44a670, 0x44a680, 0x44a690, 0x44a600, 0x44a610, 0x44a620}),
      // codes 4..21
      // The save and load overlay's codes 4..21, each to the change that
      // requests it (bodies in the code: 10, 16 over the session screen, 4,
      // then the resume codes 12, 13, 15, 14, 20, 21, the rest last): the
      // overlay left, then the screen under it where the code says so.
      bytes(exe::kSaveMenuCodeBytes, exe::kSaveMenuCaseTable, {9, 6, 6, 6, 6, 6, 7, 6, 0, 1, 3, 2, 8, 6, 6, 6, 4, 5}),
      // 6 dwords: five changes and the rest
      jumps(exe::kTurnCaseTable, {0x44a630, 0x44a640, 0x44a650, 0x44a600, 0x44a610, 0x44a620}),
      // codes 4..17
      // The turn screen's codes 4..17, each to the change that requests the
      // same code (bodies in the code: 17, 9, 7, 5, 4, the rest last).
      bytes(exe::kTurnCodeBytes, exe::kTurnCaseTable, {1, 0, 2, 5, 2, 4, 2, 2, 2, 2, 2, 2, 2, 3}),
      // 6 dwords: five changes and the rest
      jumps(exe::kGameCaseTable, {0x44a630, 0x44a640, 0x44a650, 0x44a600, 0x44a610, 0x44a620}),
      // codes 4..17
      // The in-game screen's codes 4..17, each to the change that requests
      // the same code (bodies in the code: 11, 17, 4, 9, 16, the rest last).
      bytes(exe::kGameCodeBytes, exe::kGameCaseTable, {5, 2, 2, 2, 2, 0, 2, 3, 2, 2, 2, 2, 1, 4}),
      // The frame's states 1..8.
      jumps(exe::kFrameCaseTable, {0x44aaf7, 0x44ab12, 0x44ab02, 0x44ab1d, 0x44ab28, 0x44ab3e, 0x44ab43, 0x44ab33}),
      jumps(exe::kKeyCaseTable, {0x47eef5, 0x47eeff, 0x47ef09, 0x47ef13, 0x47ef1d, 0x47ef27, 0x47ef40, 0x47eec3,
                                 0x47eecd, 0x47eed7, 0x47eee1, 0x47eeeb}),
      bytes(exe::kKeyCodeBytes, exe::kKeyCaseTable,
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}),
      jumps(exe::kCharCaseTable, {0x47efbb, 0x47efc8, 0x47efd5, 0x47efe2, 0x47efef, 0x47effc}),
      bytes(exe::kCharCodeBytes, exe::kCharCaseTable, {0, 3, 5, 5, 5, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 5, 5, 1}),

      // ---- display: set-ups, the DirectDraw driver, lines, the line editor, menus, event boxes, the options panel
      // The display set-ups A..E and the logged failure F.
      jumps(exe::kDisplaySetupTable, {0x461339, 0x4613c8, 0x46143a, 0x4614f1, 0x4615b2, 0x461330}),
      // The display kinds' set-ups: the start-up's kinds 0 (a window picture),
      // 3 and 7 (16-bit DirectDraw: the software engine, -DIRECTX, draws at 16
      // bits) and 11 (Glide).
      bytes(exe::kDisplayKindTable, exe::kDisplaySetupTable, {0, 1, 2, 3, 4, 5, 0, 3, 1, 3, 4, 4}),
      // GetDisplayParam: 0 y, 1 x, 2 bytes per pixel, 3 height, 4 width, 5 full screen.
      jumps(exe::kDisplayParamTable, {0x461ea0, 0x461ea6, 0x461ebe, 0x461eb2, 0x461eac, 0x461eb8}),
      jumps(exe::kDDrawModeCaseTable, {0x432cfb, 0x432d18, 0x432d35, 0x432d46, 0x432cef, 0x432d0c, 0x432d29, 0x432d57}),
      // codes 0x88760232..0x88760235
      jumps(exe::kDDrawErrorCaseTable, {0x433810, 0x43381a, 0x433821, 0x43382b}),
      jumps(exe::kDrawLineJumpTable, {0x463d98, 0x463dd8, 0x463e17, 0x463e53}),
      jumps(exe::kEditKeyCaseTable, {0x439150, 0x439190, 0x4391a0, 0x439110, 0x4391b0}),
      bytes(exe::kEditKeyBytes, exe::kEditKeyCaseTable, {0, 1, 4, 2, 3, 4, 4, 4, 4, 4, 4, 4}),
      jumps(exe::kEditStatusCaseTable, {0x439390, 0x4393d0, 0x4393b0, 0x439390}),
      // The menu background by display mode: nothing, copy, expand, expand.
      jumps(exe::kMenuBackgroundModeTable, {0x43cc00, 0x43cc10, 0x43cc40, 0x43cc40}),
      // The menu colours' cases, in the order of their codes.
      jumps(exe::kMenuColourTable, {0x43e6a0, 0x43e6a6, 0x43e6ac, 0x43e6b2, 0x43e6b8, 0x43e6be, 0x43e6c0, 0x43e6c2}),
      jumps(exe::kEventStyleJumpTable, {0x43ed47, 0x43ee2b, 0x43eec2, 0x43efbe}),
      jumps(exe::kTintJumpTable555, {0x43f2ff, 0x43f308, 0x43f359, 0x43f311, 0x43f31a, 0x43f323, 0x43f37d}),
      bytes(exe::kTintLetters555, exe::kTintJumpTable555,
            {2, 3, 6, 6, 6, 1, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 6, 6, 6, 6, 6, 6, 6}),
      jumps(exe::kTintJumpTable565, {0x43f347, 0x43f350, 0x43f359, 0x43f362, 0x43f36b, 0x43f374, 0x43f37d}),
      bytes(exe::kTintLetters565, exe::kTintJumpTable565,
            {2, 3, 6, 6, 6, 1, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 6, 6, 6, 6, 6, 6, 6}),
      // messages 0x201..0x206
      jumps(exe::kOptionsMessageCases, {0x460549, 0x460549, 0x46069d, 0x4605e6, 0x46069d, 0x46069d}),
      // controls 0..7
      jumps(exe::kOptionsForwardCases,
            {0x46060b, 0x46056e, 0x460582, 0x4605be, 0x460596, 0x460642, 0x4605aa, 0x4605d2}),
      // controls 0..7
      jumps(exe::kOptionsBackwardCases,
            {0x46060b, 0x46061a, 0x46062e, 0x460679, 0x460651, 0x460642, 0x460665, 0x46068d}),
      // controls 0..7
      jumps(exe::kOptionsHintCases, {0x460d8b, 0x460d8f, 0x460d93, 0x460d97, 0x460d9b, 0x460d9f, 0x460da3, 0x460da7}),

      // ---- map: decorations, neighbours, the cell classification, the mission-choice entries
      // count 0..3 -> case
      jumps(exe::kDecor1ModelJumpTable, {0x42fa20, 0x42fa00, 0x42fa10, 0x42fa20}),
      jumps(exe::kActionJumpTable, {0x430000, 0x430020, 0x430040, 0x430080, 0x430300, 0x430300, 0x430300, 0x430300,
                                    0x430300, 0x430300, 0x430300}),
      // Unit classes 0..47 to what a chosen unit of the class can do.
      bytes(exe::kActionByteTable, exe::kActionJumpTable, class_actions()),
      // 4 entries by direction - 4
      jumps(exe::kDiagonalJumpTable, {0x430530, 0x430500, 0x430510, 0x430520}),
      // 8 entries by direction
      jumps(exe::kNeighbourJumpTable, {0x430910, 0x430900, 0x430930, 0x430920, 0x430960, 0x430940, 0x430970, 0x430950}),
      jumps(exe::kRegionEntryJumpTable,
            {0x43143a, 0x431464, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e,
             0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e,
             0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e,
             0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x431a85,
             0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e,
             0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e,
             0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e,
             0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x43154e, 0x431c74, 0x431c5f}),
      // marker - 80 -> case
      jumps(exe::kFeatureModelJumpTable,
            {0x431f90, 0x431f80, 0x431f70, 0x431f60, 0x431f50, 0x431f40, 0x431f30, 0x431f20, 0x431f10, 0x431f00}),

      // ---- units: facing steps, type sets, unit sounds
      // facing 0..7: each the step toward the neighbour cell of the same
      // direction (kNeighbourJumpTable), the way the unit faces
      jumps(exe::kFacingStepJumpTable,
            {0x47ac00, 0x47ac10, 0x47ac20, 0x47ac30, 0x47ac70, 0x47ac40, 0x47ac60, 0x47ac50}),
      // kTypeSetBodies entries
      jumps(exe::kTypeSetJumpTable, {0x47b610, 0x47b618}),
      // type - 8, types 8..46
      bytes(exe::kTypeSetByteTable, exe::kTypeSetJumpTable, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1,
                                                             1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}),
      // action 0..9
      jumps(exe::kUnitSoundActionJumpTable,
            {0x47b760, 0x47b700, 0x47b7c0, 0x47b740, 0x47b7e0, 0x47b720, 0x47b780, 0x47b7a0, 0x47b700, 0x47b740}),
      // roster value 1..12, less 1
      jumps(exe::kUnitSoundTextJumpTable, {0x47b900, 0x47b910, 0x47b920, 0x47b930, 0x47b940, 0x47b950, 0x47b960,
                                           0x47b970, 0x47b980, 0x47b990, 0x47b930, 0x47b990}),

      // ---- players: results and goals
      jumps(exe::kStatusBonusTable, {0x43bb20, 0x43bb30, 0x43bb40, 0x43bb50, 0x43bb10}),
      // 8 entries, by goal value - 1
      jumps(exe::kGoalRuleTable, {0x45f900, 0x45f910, 0x45f920, 0x45f930, 0x45f940, 0x45f940, 0x45f940, 0x45f950}),
      // 9 bytes, by kind value - 81
      bytes(exe::kMarkerKindIndex, 0, {0, 0, 0, 0, 2, 1, 1, 1, 1}),
      // 8 entries, by goal value
      jumps(exe::kGoalTestTable, {0x45fe70, 0x45fe00, 0x45fe10, 0x45fe20, 0x45fe30, 0x45fe40, 0x45fe50, 0x45fe60}),
      // 4 entries, by player
      jumps(exe::kRoundGoalTable, {0x45fe80, 0x45fe80, 0x45fe80, 0x45fe80}),

      // ---- scripts: the mission-script reader and runner, conditions, commands
      // The reader's class and handler tables and the dispatcher's letters
      // are the executable's code tables (synthetic_game.h).
      jumps(exe::kCellUnitAOwnerTable, {0x440ab0, 0x440ac0, 0x440ad0, 0x440ae0}),
      jumps(exe::kCellUnitBOwnerTable, {0x440be0, 0x440bf0, 0x440c00, 0x440c10}),

      // ---- rules: directions, attacks, malfunctions, special cells, type rules, tag moves
      jumps(exe::kDirectionAngleTable,
            {0x46a702, 0x46a708, 0x46a70e, 0x46a714, 0x46a736, 0x46a6f0, 0x46a6f6, 0x46a6fc}),
      jumps(exe::kDirectionATable, {0x46a940, 0x46a964, 0x46a958, 0x46a94c, 0x46a952, 0x46a96a, 0x46a946, 0x46a95e}),
      jumps(exe::kDirectionBTable, {0x46a9b0, 0x46a9bc, 0x46a9c8, 0x46a9d4, 0x46a9ce, 0x46a9b6, 0x46a9da, 0x46a9c2}),
      // The effects' behaviour by kind 0..77 (effect_kinds()).
      jumps(exe::kEffectKindTable, effect_kinds()),
      // How an attack of a unit type is shown.
      jumps(exe::kVisualKindTable, {0x46b76a, 0x46b771, 0x46b778, 0x46b77f}),
      bytes(exe::kVisualKindBytes, exe::kVisualKindTable, visual_kinds()),
      jumps(exe::kAttackPatternTable, {0x46aa66, 0x46ab0a, 0x46abc0, 0x46abd5, 0x46accd, 0x46ad9f, 0x46adf8, 0x46ae0b,
                                       0x46aebd, 0x46aed2, 0x46af38, 0x46b0c3, 0x46b0d8, 0x46b1c7, 0x46ade5, 0x46ab1a}),
      // Classes 0..47 to their attack pattern.
      bytes(exe::kAttackPatternBytes, exe::kAttackPatternTable, attack_patterns()),
      jumps(exe::kDamageRuleTable, {0x46bacb, 0x46baeb, 0x46bb27, 0x46bb61, 0x46bb6c, 0x46bb80}),
      jumps(exe::kMalfunctionTable, {0x46d1fa, 0x46d29b, 0x46d2d8, 0x46d3b8}),
      bytes(exe::kMalfunctionBytes, exe::kMalfunctionTable,
            {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2}),
      jumps(exe::kSpecialEffectTable,
            {0x46dd67, 0x46dd88, 0x46ddc1, 0x46de06, 0x46de4b, 0x46de90, 0x46ded9, 0x46df16, 0x46df51, 0x46df86,
             0x46dfb7, 0x46dfe8, 0x46e015, 0x46e046, 0x46e084, 0x46e0bf, 0x46e112}),
      bytes(
          exe::kSpecialTagBytes, exe::kSpecialEffectTable,
          {0,  1,  2,  3,  4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0,  1,  2,  3,  4, 5, 6, 7, 8, 9, 10, 11, 12,
           13, 14, 15, 16, 0, 1, 2, 3, 4, 5, 6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 0, 1, 2, 3, 4, 5, 6,  7,  8}),
      // The type rules' bodies by situation: before an attack's damage the
      // armour drop (R5), after it the next types (R2), the cell
      // classification's question (R3, the one that answers), after a move
      // the hit points and the pickets (R4), the attack's hit units'
      // replacement (R1, the one that reads the unit hit), the unit state's
      // refresh nothing (R6).
      jumps(exe::kTypeRuleTable, {0x46f76b, 0x46f3c5, 0x46f58e, 0x46f5a9, 0x46f279, 0x46f78a}),
      jumps(exe::kTrioTable, {0x46f67a, 0x46f666, 0x46f64e, 0x46f636, 0x46f621, 0x46f609, 0x46f5f1, 0x46f5d9}),
      jumps(exe::kTagMoveTable, {0x46fd24, 0x46fd27, 0x46fd2a, 0x46fd2d}),
      jumps(exe::kTagSpreadTable, {0x46ffb0, 0x46ffb3, 0x46ffb6, 0x46ffb9}),

      // ---- screens: the screen machine, the in-game screen and its editor, panels, orders, menus
      // Screen codes 4..17 (the game's image decides which code enters which
      // screen): 4 the network session screen, the first screen; 16 the turn
      // screen (a new game, the next turn, the next mission), which loads a
      // mission when it begins one; 5 the between-mission screen (the turn
      // screen's answer in a mission's deployment round); 7 the in-game
      // screen; 9 the result screen (giving up); 10 back to the screen under
      // the save and load overlay; 11 that overlay; 17 the password prompt;
      // 6, 8 and 12..15 no screen (12..15 are the overlay's resume codes,
      // which the window procedure turns into others).
      jumps(exe::kScreenCodeTable, {enter1, enter2, no_screen, enter3, no_screen, enter4, back, enter5, no_screen,
                                    no_screen, no_screen, no_screen, enter6, enter8}),
      // editor tools 0..6
      jumps(exe::kInfoModeTable, {0x41a9e8, 0x41a9ec, 0x41a9f3, 0x41aa0f, 0x41aa01, 0x41aa08, 0x41a9fa}),
      // messages 0x201..0x206
      jumps(exe::kButtonTable, {0x41bc8a, 0x41bef2, 0x41c000, 0x41bbe7, 0x41bc29, 0x41c000}),
      // Request codes 0..9 of the panel's commands: none, give up (the
      // give-up command's 1), end the turn (2), quick load 32 (3, the
      // command offered once slot 32 holds a game), load (save kind 0),
      // quick save (5), quick loads 33 and 31, save (kind 1), none.
      jumps(exe::kRequestTable,
            {0x41ddf5, 0x41db08, 0x41dba6, 0x41da9c, 0x41da3c, 0x41dad0, 0x41da94, 0x41da98, 0x41da68, 0x41ddf5}),
      // The end of a turn by game mode 1..4: the one-computer body in a
      // campaign and a game of several players, the notice in a network
      // game, the password round in a game with passwords.
      jumps(exe::kEndTurnModeTable, {0x41dd61, 0x41dd2e, 0x41dd61, 0x41dc2e}),
      // The bodies of the command codes (the first 31 of the 39 entries).
      jumps(exe::kEditorCodeTable, {0x41c2db, 0x41c3a4, 0x41c465, 0x41c530, 0x41c5ed, 0x41c6b9, 0x41c78a, 0x41c9b8,
                                    0x41cb0b, 0x41cb85, 0x41c19f, 0x41cbbe, 0x41cced, 0x41ce4f, 0x41cf6b, 0x41c103,
                                    0x41c6a8, 0x41d08a, 0x41d097, 0x41d0ba, 0x41d147, 0x41d166, 0x41d188, 0x41d19b,
                                    0x41d1ae, 0x41d1c0, 0x41d1ce, 0x41d1ec, 0x41d1fa, 0x41d231, 0x41d4e0}),
      // command codes 0..0x77
      bytes(exe::kEditorCodeBytes, exe::kEditorCodeTable,
            {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
             30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
             24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
             30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
             30, 0,  15, 30, 2,  3,  4,  10, 13, 14, 12, 11, 19, 30, 15, 30, 15, 30, 30, 29, 30, 1,  30, 30}),
      // The tools' first dispatch and the four step commands, by tool - 1.
      jumps(exe::kEditorToolTable, {0x41c28a, 0x41c1f3, 0x41c1b5, 0x41c1d7, 0x41c1b5, 0x41c1d7}),
      jumps(exe::kEditorStepTableA, {0x41cc37, 0x41cbd7, 0x41cc53, 0x41cc53, 0x41cc8d}),
      jumps(exe::kEditorStepTableB, {0x41cd66, 0x41cd06, 0x41cdbd, 0x41cdbd, 0x41cdee}),
      jumps(exe::kEditorStepTableC, {0x41ce65, 0x41cebd, 0x41ceda, 0x41ceda, 0x41cf0b, 0x41cebd}),
      jumps(exe::kEditorStepTableD, {0x41cf84, 0x41cfdb, 0x41cff8, 0x41cff8, 0x41d029, 0x41cfdb}),
      // messages 0x201..0x208
      jumps(exe::kEditorButtonTable, {0x41d484, 0x41d49f, 0x41d4e0, 0x41d444, 0x41d464, 0x41d4e0, 0x41d4b5, 0x41d4cb}),
      jumps(exe::game_panel::kKeyTable,
            {0x451312, 0x451328, 0x45133b, 0x451342, 0x451349, 0x451350, 0x451357, 0x45135e, 0x451365, 0x45136c,
             0x451373, 0x45137a, 0x451381, 0x451388, 0x45138f, 0x451396, 0x45139d, 0x4513a4, 0x4513ab}),
      bytes(exe::game_panel::kKeyBytes, exe::game_panel::kKeyTable, panel_key_cases()),
      jumps(exe::game_panel::kRightRowTable,
            {0x4514b0, 0x4514b6, 0x4514bc, 0x4514c2, 0x4514c8, 0x4514ce, 0x4514d4, 0x451520, 0x4514da}),
      jumps(exe::game_panel::kLeftRowTable,
            {0x4514f0, 0x4514f6, 0x4514fc, 0x451502, 0x451508, 0x45150e, 0x451514, 0x451520, 0x45151a}),
      // code - 1 -> (strip, row)
      jumps(exe::game_panel::kPlaceTable,
            {0x451655, 0x4516a3, 0x45166f, 0x451689, 0x4515d3, 0x4515b9, 0x45159f, 0x451585, 0x45163b, 0x45170b,
             0x4515ed, 0x4516bd, 0x4516f1, 0x4516d7, 0x451607, 0x451621}),
      // code - 1 -> name text
      jumps(exe::game_panel::kTextTable,
            {0x4517e1, 0x4517e5, 0x4517e9, 0x4517ed, 0x4517f1, 0x4517f5, 0x4517f9, 0x4517fd, 0x451801, 0x451805,
             0x451809, 0x45180d, 0x451811, 0x451815, 0x451826, 0x45182a}),
      // code - 1 -> availability
      // code - 1 -> the button's picture and when it is offered: the end of
      // the turn (command 10) always, giving up (9) from the first round on.
      jumps(exe::game_panel::kFrameTable,
            {0x451a97, 0x451aba, 0x451ade, 0x451b27, 0x451b75, 0x451bb4, 0x451bbd, 0x451bed, 0x451c0c, 0x451c03,
             0x451c22, 0x451c2b, 0x451c34, 0x451c61, 0x451c77, 0x451cc2}),
      jumps(exe::view::kChaseQuarterTable, {0x452c33, 0x452c6c, 0x452c9f, 0x452d02}),
      // command - 1 -> body
      jumps(exe::kMenuCommandTable, {0x45391c, 0x453961, 0x4539d5, 0x453a16, 0x453a57, 0x453a98, 0x453ad9, 0x453ae6,
                                     0x453b3f, 0x453af3, 0x453b00, 0x453b30, 0x453c56, 0x453c65, 0x453c82, 0x453c91}),
      // kind - 1 -> hint text body
      jumps(exe::kOrderHintTable, {0x472065, 0x472069, 0x47206d, 0x4720ab, 0x472071, 0x4720ab, 0x472075, 0x472079}),
      // kind - 1 -> availability body
      jumps(exe::kOrderFrameTable, {0x4725d9, 0x4725f4, 0x47261c, 0x4725d9, 0x472641, 0x4725d9, 0x472670, 0x47268b}),
      // kind - 1 -> body
      jumps(exe::kSpecialOrderTable, {0x473331, 0x47334e, 0x47338a, 0x473426, 0x473433, 0x47347a, 0x4734b6, 0x473433}),
      jumps(exe::kOrderKeyTable, {0x47375a, 0x473761, 0x473768, 0x47376f, 0x473776, 0x47377d, 0x473784}),
      // key - 68 -> case: D kind 1, F kind 2, G kind 5, H kind 8, S kind 3,
      // W kind 7
      bytes(exe::kOrderKeyBytes, exe::kOrderKeyTable, {0, 6, 1, 2, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 6, 6, 6, 3}),
      // kind - 1 -> (column, row) body
      jumps(exe::kOrderCellTable, {0x473825, 0x473859, 0x47383f, 0x4738c1, 0x47388d, 0x4738c1, 0x473873, 0x4738a7}),

      // ---- mission: the start, the map view, the info panels, unit templates
      jumps(exe::kStartMissionModeTable, {0x419795, 0x41979a, 0x419790, 0x419789}),
      // 11 entries
      jumps(exe::kTerrainLabelTable, {0x4180bf, 0x4180ae, 0x4180a2, 0x418091, 0x418080, 0x418074, 0x418063, 0x418052,
                                      0x418043, 0x418039, 0x41802f}),
      // 16 entries
      jumps(exe::kClassIconTable, {0x418254, 0x418263, 0x418274, 0x41827e, 0x418288, 0x418292, 0x41829c, 0x4182a6,
                                   0x4182b0, 0x4182b7, 0x4182be, 0x4182c5, 0x4182cc, 0x4182da, 0x4182da, 0x4182da}),
      // 100 bytes
      bytes(exe::kClassIconIndexTable, exe::kClassIconTable,
            {13, 13, 13, 13, 0,  1,  2,  8,  12, 9,  13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
             13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 10, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
             13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
             13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13}),
      // 4 entries
      jumps(exe::kOwnerIconTable, {0x41853c, 0x418535, 0x41852e, 0x41852a}),
      // 8 entries
      jumps(exe::kNeighbourGroupTable,
            {0x418b5c, 0x418b63, 0x418b6a, 0x418b71, 0x418b78, 0x418b58, 0x418b5c, 0x418b63}),
      jumps(exe::kPanelBoxFrameTable, {0x473f85, 0x473f7e, 0x473f7a, 0x473f73, 0x473f6c, 0x473f65}),
      // The class block's badge by kind 1..5 (the weapon state and the
      // status countdown): the first frame for 1 and 2, the second for 3
      // and 4, the third for 5.
      jumps(exe::kPanelBadgeTable, {0x47479b, 0x47479b, 0x4747d7, 0x4747d7, 0x4747f0}),
      // Code addresses by body number (the 23 bodies the index table names).
      jumps(exe::kUnitTemplateBodies, {0x476360, 0x476469, 0x47656c, 0x47665f, 0x47677a, 0x476833, 0x4768c9, 0x47695d,
                                       0x4769f1, 0x476a82, 0x476b42, 0x476c22, 0x476cef, 0x476dd6, 0x476edc, 0x476f56,
                                       0x47705a, 0x477140, 0x4771fa, 0x4772da, 0x477390, 0x477447, 0x4774fe}),
      // 45 bytes
      bytes(exe::kUnitTemplateIndex, exe::kUnitTemplateBodies,
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
             0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}),

      // ---- turns: the turn screen, the computer player, the network
      jumps(exe::kTurnPhaseDrawTable, {0x47c3ff, 0x47c3ff, 0x47c900, 0x47c900, 0x47c357, 0x47c7e5, 0x47c8ae}),
      // A click on the turn screen by turn phase: go on (0, 2, 3, 6), the
      // mission is over (1: the result screen), a phase only a saved game
      // holds (4), a player left the network game (5: the menu).
      jumps(exe::kTurnMessagePhaseTable, {0x47d4bc, 0x47d48e, 0x47d4bc, 0x47d4bc, 0x47d340, 0x47d4a5, 0x47d4bc}),
      jumps(exe::kComputerViewTable, {0x47d900, 0x47d910, 0x47d900, 0x47d900}),
      jumps(exe::kMissionResultTable, {0x47d9a0, 0x47d960, 0x47d970, 0x47d980}),
      // The turn phase by AdvanceTurn's result: the game is over (phase 1),
      // the next player plays (0: the next turn's page, which a game of one
      // player on one side passes at once), a remote player's turn or a
      // network game's deployment (3: the map as the local player sees it).
      jumps(exe::kTurnResultPhaseTable, {0x47de3c, 0x47dde5, 0x47ddd2, 0x47ddd2}),
      // The bodies by behaviour byte 0..10: the general behaviour, waiting,
      // the phase tables A and D (holding), the ambush, the phase tables B
      // and C, the group behaviour (phase table E), phase table F, and
      // holding again for 9 and 10.
      jumps(exe::kComputerBehaviourTable, {0x409a1b, 0x409f1c, 0x409e1a, 0x40a10b, 0x409f8d, 0x409ffe, 0x40a08d,
                                           0x40a175, 0x40a28b, 0x40a10b, 0x40a10b}),
      // The phases 0..5 of each phase table's behaviour: the bodies that
      // search as far as the phase reaches come first, those of a fixed reach
      // in the last phases; the phases after a table's last body do nothing
      // (the end of the unit's step).
      jumps(exe::kComputerPhaseTableA, {0x409e2a, 0x409e80, 0x409eaa, 0x409ed5, 0x40a36f, 0x40a36f}),
      jumps(exe::kComputerPhaseTableB, {0x40a00e, 0x40a00e, 0x40a00e, 0x40a00e, 0x40a044, 0x40a36f}),
      jumps(exe::kComputerPhaseTableC, {0x40a09d, 0x40a09d, 0x40a09d, 0x40a09d, 0x40a0c0, 0x40a0e4}),
      jumps(exe::kComputerPhaseTableD, {0x40a117, 0x40a139, 0x40a15b, 0x40a16f, 0x40a16f, 0x40a16f}),
      jumps(exe::kComputerPhaseTableE, {0x40a1a3, 0x40a1a3, 0x40a1a3, 0x40a1a3, 0x40a1f6, 0x40a246}),
      jumps(exe::kComputerPhaseTableF, {0x40a29b, 0x40a29b, 0x40a29b, 0x40a2ee, 0x40a312, 0x40a336}),
      // 6 bodies by reach
      jumps(exe::kComputerReachTable, {0x40a7a7, 0x40a7e2, 0x40a822, 0x40a861, 0x40a8a0, 0x40a8db}),
      // 12 bodies by mode - 1: modes 1 to 8 each their goal; of the others
      // the behaviours use 10 (a unit under fire: the cell farthest from
      // the farthest enemy) and 11 (the general behaviour's first move:
      // next to a friend of the support kind, limits 0, 2 and 255); mode 12
      // the friend by limits 0 and 255; mode 9 none.
      jumps(exe::kComputerGoalTable, {0x40a95f, 0x40a99a, 0x40a9cd, 0x40a9e8, 0x40aa17, 0x40aa9b, 0x40aace, 0x40ab16,
                                      0x40a950,
                                      0x40ab16, 0x40aa17, 0x40a9e8}),
      // codes 25..43
      jumps(exe::kNetOrderCodeTable,
            {0x47e86e, 0x47e7a0, 0x47e7e6, 0x47e86e, 0x47e049, 0x47e86e, 0x47e1a4, 0x47df49, 0x47e83b, 0x47e335,
             0x47e516, 0x47e63d, 0x47e6b8, 0x47e499, 0x47e3f3, 0x47e728, 0x47e86e, 0x47e2bb, 0x47e24b}),
      jumps(exe::kChatColourTable, {0x480d40, 0x480d10, 0x480d30, 0x480d20}),
      // 7 bodies, through the byte table
      jumps(exe::kPumpCodeTable, {0x481100, 0x481200, 0x481300, 0x481400, 0x481180, 0x481450, 0x481460}),
      // 18 bytes for codes 25..42
      bytes(exe::kPumpCodeBytes, exe::kPumpCodeTable, {0, 3, 6, 6, 6, 1, 2, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5}),

      // ---- effects: emitters and spawners
      // 7 cases by type
      jumps(exe::kEmitterModelTable, {0x41e119, 0x41dfdd, 0x41e021, 0x41e061, 0x41e0a1, 0x41e0dd, 0x41dfbd}),
      // 7 cases by type - 1
      jumps(exe::kEmitterParticleTable, {0x41e25e, 0x41e29a, 0x41e2d6, 0x41e2d6, 0x41e2d6, 0x41e2d6, 0x41e2d6}),
      // 5 entries by the name counter
      jumps(exe::kColumnFirstSeriesTable, {0x4217cf, 0x421802, 0x421835, 0x421865, 0x421895}),
      // 4 entries by the trail record
      jumps(exe::kColumnTrailTable, {0x421994, 0x42199f, 0x4219aa, 0x4219b3}),
      // 5 entries by the name counter
      jumps(exe::kColumnSecondSeriesTable, {0x421a4a, 0x421a7d, 0x421ab0, 0x421ae0, 0x421b10}),
      // 8 entries, unit types 50 to 57
      jumps(exe::kColumnTypeTable, {0x422066, 0x422109, 0x4221ac, 0x422272, 0x422272, 0x422272, 0x422249, 0x422272}),
      // 4 entries by the trail record
      jumps(exe::kColumnTypeTrailTable, {0x42237d, 0x422388, 0x422393, 0x42239c}),
      // 4 entries by pass
      jumps(exe::kPairNameTable, {0x4231c6, 0x4231bb, 0x4231b0, 0x4231a5}),
      // 6 entries by selector
      jumps(exe::kTrainOffsetTable, {0x426205, 0x42621c, 0x426233, 0x42624a, 0x426261, 0x426275}),
      // 4 entries by selector
      jumps(exe::kLineSpawnDirectionTable, {0x428a29, 0x428a30, 0x428a35, 0x428a3a}),

      // ---- sequences: step frames, move sounds, unit losses
      jumps(exe::kStepFrameButtonCases, {0x40bb00, 0x40bb10, 0x40bb20, 0x40bb30}),
      bytes(exe::kStepFrameButtonIndex, exe::kStepFrameButtonCases, {2, 3, 0, 1, 3}),
      jumps(exe::kMoveSoundJumpTable, {0x40e810, 0x40e7cc, 0x40e79f, 0x40e758, 0x40e711, 0x40e6ca, 0x40e683}),
      bytes(exe::kMoveSoundTypeBytes, exe::kMoveSoundJumpTable,
            {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6,
             0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5}),
      jumps(exe::kLineDirectionTable, {0x413700, 0x413710, 0x413720, 0x413730}),
      jumps(exe::kStrikeDirectionTable, {0x414100, 0x414110, 0x414120, 0x414130}),

      // ---- objects: the scene view's depths
      // 8 entries
      jumps(exe::kDepthJumpTable, {0x480400, 0x480410, 0x480420, 0x480430, 0x480440, 0x480450, 0x480460, 0x480470}),
      // 177 bytes for 24..200
      bytes(exe::kDepthIndexTable, exe::kDepthJumpTable,
            {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
             2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
             2, 2, 2, 2, 6, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
             2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
             2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}),

      // ---- saves: the save menu, display settings, the set-up dialogs
      // by save kind 0..4
      jumps(exe::kSaveMenuTitleTable, {0x44831b, 0x44831f, 0x448323, 0x448327, 0x44832b}),
      // messages 0x201..0x205
      jumps(exe::kSaveMenuButtonTable, {0x4486eb, 0x44873e, 0x4486eb, 0x4486c0, 0x4486d8}),
      // A click on a slot by save kind 0..4: 0 (the start page's and the
      // in-game screen's loads) loads and resumes, 1 (the between-mission
      // screen's and the in-game screen's saves) and 3 (the password round's
      // save) edit the label and save, 2 loads and restarts, 4 (the network
      // session's) loads and resumes.
      jumps(exe::kSaveMenuClickTable, {0x44928e, 0x449154, 0x44925e, 0x449154, 0x4492b7}),
      // The display kinds' engine directories: the seven path blocks.
      jumps(exe::kDisplayPathTable, {0x4655ac, 0x465601, 0x465656, 0x4656ab, 0x465700, 0x465755, 0x4657a7}),
      // by display kind; the synthetic game opens kinds 0 (a new campaign's
      // display), 1 (the display a mission of entry 255 opens) and 14 (the
      // campaign map's region 10), all with the first block
      bytes(exe::kDisplayPathIndexes, exe::kDisplayPathTable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      // The display kinds' loader variants: seven, then the one that builds
      // nothing.
      jumps(exe::kResourceKindTable, {0x465d51, 0x466eef, 0x46706f, 0x4671f2, 0x467693, 0x467813, 0x467c41, 0x467df2}),
      // by display kind: kind 0 shows the one fixed resource set of the
      // second variant in the synthetic game, kind 1 the four phases of the
      // first, kind 2 the numbered sets of the third, kind 3 the fixed set
      // of the fifth, kind 7 the two phases of the sixth, kind 14 the two of
      // the fourth, kind 15 the numbered sets of the seventh; the others
      // build nothing
      bytes(exe::kResourceKindIndexes, exe::kResourceKindTable, {1, 0, 2, 4, 7, 7, 7, 5, 7, 7, 7, 7, 7, 7, 3, 6}),
      // 4 code addresses (first variant)
      jumps(exe::kResourcePhaseTable, {0x465d66, 0x465e72, 0x4660c6, 0x466606}),
      // 7 entries
      jumps(exe::kSetupListCaseTable, {0x468a00, 0x468a10, 0x468a20, 0x468a30, 0x468a40, 0x468a50, 0x468a60}),
      // identifiers 1234..1470
      bytes(exe::kSetupListCaseBytes, exe::kSetupListCaseTable,
            {0, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
             6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 1, 6, 6, 3, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
             6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
             6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 2, 6, 6, 6,
             6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
             6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
             6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5}),
      // 15 entries
      jumps(exe::kSetupButtonCaseTable, {0x468b00, 0x468b10, 0x468b20, 0x468b30, 0x468b40, 0x468b50, 0x468b60, 0x468b70,
                                         0x468b80, 0x468b90, 0x468ba0, 0x468bb0, 0x468bc0, 0x468bd0, 0x468be0}),
      // identifiers 1209..1365
      bytes(exe::kSetupButtonCaseBytes, exe::kSetupButtonCaseTable,
            {14, 0,  14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
             14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
             14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
             14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 1,  2,  3,  4,  5,  14, 14, 14, 14, 14, 6,  7,  8,  9,  10, 11, 12,
             13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
             14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14}),
      jumps(exe::kSetupStartFirstTable, {0x46a000, 0x46a010, 0x46a020, 0x46a070}),
      jumps(exe::kSetupStartSecondTable, {0x46a030, 0x46a040, 0x46a050, 0x46a060, 0x46a080, 0x46a090, 0x46a0a0}),
      bytes(exe::kSetupStartSecondBytes, exe::kSetupStartSecondTable, {0, 1, 2, 3, 6, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6}),

      // ---- between missions: the preparation screen and its pages, the result screen
      // eight bodies, pages 1..8
      jumps(exe::kPrepFrameBodyTable, {0x454d0e, 0x454581, 0x454ec0, 0x454d39, 0x454ec0, 0x454d6d, 0x454ec0, 0x4543db}),
      // twelve key cases
      jumps(exe::kPrepKeyTable, {0x4551d0, 0x4551fc, 0x45526a, 0x4552a3, 0x4552e7, 0x45534c, 0x4553ba, 0x455425,
                                 0x4554f2, 0x4554f9, 0x455148, 0x455813}),
      // edit codes 0..120
      bytes(exe::kPrepKeyBytes, exe::kPrepKeyTable,
            {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 0,  1,  2,  3,  4,
             5,  6,  7,  8,  9,  10, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
             11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
             11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
             11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}),
      // messages 0x201..0x205
      jumps(exe::kPrepButtonTable, {0x455600, 0x455680, 0x455600, 0x455700, 0x455780}),
      // fourteen eye positions
      jumps(exe::kPrepCameraTable, {0x45d159, 0x45d17d, 0x45d1a1, 0x45d1c5, 0x45d1e9, 0x45d20d, 0x45d231, 0x45d255,
                                    0x45d279, 0x45d29d, 0x45d2c1, 0x45d2e5, 0x45d309, 0x45d32d}),
      // camera numbers 59..129
      bytes(exe::kPrepCameraBytes, exe::kPrepCameraTable,
            {1,  13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
             13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
             13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 12}),
      // pages 0..11
      jumps(exe::kPrepPageTable, {0x45a78e, 0x45a84f, 0x45a951, 0x45bda3, 0x45b663, 0x45b938, 0x45bc9b, 0x45bda3,
                                  0x45ba6f, 0x45bb20, 0x45bd23, 0x45bd3f}),
      // windows 0..5: leave, the map overview, the squad (the roster page;
      // the page opens it for a player with units), the map page (opened for
      // a single player of a game of one side), nothing
      jumps(exe::kPrepMainWindowTable, {0x45a7a5, 0x45a83e, 0x45bc03, 0x45b927, 0x45bda3, 0x45bda3}),
      // game modes 1..4: a network game's leaves with its notice, the
      // others go on to the turn screen
      jumps(exe::kPrepModeTable, {0x45a7bb, 0x45a7ef, 0x45a7d5, 0x45a7d5}),
      // windows 0..3
      jumps(exe::kPrepBriefingTable, {0x45a866, 0x45a89f, 0x45a8ba, 0x45a8d5}),
      // 14 case addresses
      jumps(exe::kUnitPageTable, {0x45a970, 0x45abfb, 0x45ad2d, 0x45adb9, 0x45af03, 0x45b07b, 0x45b1c0, 0x45b23e,
                                  0x45b2d6, 0x45b3c9, 0x45b4bc, 0x45b507, 0x45b583, 0x45b5f0}),
      // 22 bytes, windows 0..21
      bytes(exe::kUnitPageBytes, exe::kUnitPageTable,
            {0, 2, 4, 1, 5, 3, 8, 9, 10, 12, 13, 13, 13, 13, 13, 13, 13, 13, 11, 13, 6, 7}),
      // 8 case addresses
      jumps(exe::kRosterPageTable, {0x45b682, 0x45b713, 0x45b799, 0x45b7c1, 0x45b7f8, 0x45b8cb, 0x45b919, 0x45bda3}),
      // 30 bytes, windows 0..29
      bytes(exe::kRosterPageBytes, exe::kRosterPageTable,
            {0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7, 2, 3, 6, 7, 7, 7, 7, 4, 5, 7}),
      // 6 case addresses
      jumps(exe::kTrainingListTable, {0x45b957, 0x45b962, 0x45b97d, 0x45b998, 0x45b9a2, 0x45b9b3}),
      // 28 bytes, windows 0..27
      bytes(exe::kTrainingListBytes, exe::kTrainingListTable,
            {0, 1, 2, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
      // 8 case addresses
      jumps(exe::kPurchasePageTable, {0x45bb3f, 0x45bc80, 0x45bc14, 0x45bc2f, 0x45bc4a, 0x45bc65, 0x45bc03, 0x45bda3}),
      // 30 bytes, windows 0..29
      bytes(exe::kPurchasePageBytes, exe::kPurchasePageTable,
            {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}),
      // 5 case addresses, categories 0..4
      jumps(exe::kPurchaseTabTable, {0x456500, 0x456510, 0x456520, 0x456530, 0x456540}),
      // 5 case addresses, categories 0..4
      jumps(exe::kPurchaseRowTable, {0x456600, 0x456610, 0x456620, 0x456630, 0x456640}),
      // 5 case addresses, styles '0'..'4'
      jumps(exe::kEndingStyleTable, {0x457305, 0x45733a, 0x457387, 0x4573a3, 0x457387}),
      // 4 case addresses, pictures 13..16
      jumps(exe::kClassPaletteTable, {0x45887a, 0x458863, 0x458851, 0x45883a}),
      // 79 case addresses, codes 51..129: the campaign map's sites 51 and
      // 52 name the first and the second mission
      jumps(exe::kMissionNameTable,
            {0x45c219, 0x45c223, 0x45c223, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219,
             0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219,
             0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219,
             0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219,
             0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219,
             0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219,
             0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219,
             0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219, 0x45c219}),
      // The first 10 of the 24 case addresses: the 6 the byte table names,
      // then the display pages of kinds 2, 3, 7 and 15, which a copy's
      // regions may name (kRegionDisplayCases).
      jumps(exe::kPreviewCaseTable, {0x45ce75, 0x45c972, 0x45c836, 0x45ce23, 0x45ce3b, 0x45c801, 0x45cdf3, 0x45cdff,
                                     0x45ce0b, 0x45ce2f}),
      // 216 bytes, codes 1..216: the campaign map's region 1 flies over
      // mission 1's map, region 10 opens the display page for display
      // kind 14
      bytes(
          exe::kPreviewCaseBytes, exe::kPreviewCaseTable,
          {5, 2, 0, 4, 1, 4, 4, 4, 4, 3, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
           4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
           4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
           4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
           4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
           4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}),
      // The unit models' piece names by unit type: the library models'
      // types name their instance object (list A), their move model (list
      // B), their idle model (list C) and their attack model (list D), each
      // by a case that copies one text; every other type takes the case
      // that answers 0.
      jumps(exe::kModelNameTypeCasesA, {exe::kModelNameNoneA, kLibraryObjectNameCase.body}),
      bytes(exe::kModelNameTypeBytesA, exe::kModelNameTypeCasesA, library_type_cases()),
      jumps(exe::kModelNameTypeCasesB, {exe::kModelNameNoneB, kLibraryMoveModelCase.body}),
      bytes(exe::kModelNameTypeBytesB, exe::kModelNameTypeCasesB, library_type_cases()),
      jumps(exe::kModelNameTypeCasesC, {exe::kModelNameNoneC, kLibraryIdleModelCase.body}),
      bytes(exe::kModelNameTypeBytesC, exe::kModelNameTypeCasesC, library_type_cases()),
      jumps(exe::kModelNameTypeCasesD, {exe::kModelNameNoneD, kLibraryAttackModelCase.body}),
      bytes(exe::kModelNameTypeBytesD, exe::kModelNameTypeCasesD, library_type_cases()),
      // page 0's windows 0..3
      jumps(exe::kResultWindowTable, {0x45e95f, 0x45e986, 0x45e9cb, 0x45ea11}),
      // The summary page's windows by game mode 1..4 (a campaign and the
      // games at one computer by player 0's result, the network game as the
      // script built them) and by player 0's status 0..5: none, playing,
      // won (the next mission offered), lost (the same again), a draw and
      // out (neither).
      jumps(exe::kResultModeTable, {0x45dcee, 0x45ddd2, 0x45dcee, 0x45dcee}),
      jumps(exe::kResultStatusTable, {0x45dd12, 0x45ddd2, 0x45dd48, 0x45dd5e, 0x45dd74, 0x45dd96}),
      // Keys by edit code 0..11: none does anything on the result screen
      // of the synthetic game.
      jumps(exe::kResultKeyTable, {0x45dc30}),
      bytes(exe::kResultKeyBytes, exe::kResultKeyTable, std::vector<uint32_t>(12, 0)),
      // statuses 1..5
      jumps(exe::kResultTextTable, {0x45ea88, 0x45ea94, 0x45eaa0, 0x45eaac, 0x45eab8}),
  };
}

// Left out, their entries being the game's data that neither a test nor the
// code gives: the turn screen's player colours (kPlayerColourTable).
// (The result screen's, the display's, the effects' and the attack visuals'
// tables above are the synthetic game's own.) The scene and attack-effect tables that the code
// finds through the image's data (not at fixed addresses) are the image
// data's, not this list's.

std::vector<PlacedSwitchTable> placed_switch_tables() {
  // Those switches know their bodies by their order in the code, so the
  // synthetic cases are addresses inside the routine, in the order of the
  // bodies each entry is to reach.
  const uint32_t draw = exe::DrawSceneObjects.address, model = exe::CreateUnitModel.address,
                 attack = exe::PlayAttackEffect.address;
  // `count` bodies in the code's order, 16 bytes apart.
  auto bodies = [](uint32_t first, uint32_t count) {
    std::vector<uint32_t> cases;
    for (uint32_t i = 0; i < count; ++i) cases.push_back(first + 16 * i);
    return cases;
  };
  return {
      // Decoration kinds 1..5: spin, random words, random turn, then the
      // spin by sub-kind for kinds 4 and 5.
      {"scenes.decoration_kind_table", {draw + 0x100, draw + 0x110, draw + 0x120, draw + 0x130, draw + 0x130}},
      // A unit model's name by kind 0..4: the second list, the fourth list
      // twice, the fixed name, and the fourth list's first body again for
      // the flyover's units (none for no kind).
      {"scenes.model_name_table", {model + 0x100, model + 0x110, model + 0x120, model + 0x130, model + 0x110}},
      // Its set-up by kind 0..4: looping move, timed, random phase, none,
      // and the random phase again for the flyover's units.
      {"scenes.model_setup_table", {model + 0x200, model + 0x210, model + 0x220, model + 0x230, model + 0x220}},
      // An attack's stages: the four kinds of marked cell, each its own
      // body; no extra sound but for three classes no unit has (the fourth
      // body for the others); every class's launch the first and its
      // impact the first, but the attack classes' road's and the volleys'
      // (attack_launches(), attack_impacts()).
      {"sequences.kind_cases", bodies(attack + 0x100, 4)},
      {"sequences.extra_sound_cases", bodies(attack + 0x200, 4), extra_sounds()},
      {"sequences.launch_cases", bodies(attack + 0x300, exe::kAttackLaunchBodies), attack_launches()},
      {"sequences.impact_cases", bodies(attack + 0x600, exe::kAttackImpactEntries), attack_impacts()},
  };
}

}  // namespace game::synthetic
