// The synthetic game's folder and the program run on it.
#include "synthetic_game.h"

#include "exe/entry/game_frame.h"
#include "synthetic_closing_display.h"
#include "synthetic_display.h"
#include "synthetic_files.h"
#include "synthetic_mission.h"
#include "synthetic_objects.h"
#include "synthetic_saves.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "description.h"
#include "exe/common/image_data.h"
#include "exe/common/toolkit_imports.h"
#include "exe/display/bitmaps.h"
#include "exe/effects/effects.h"
#include "exe/objects/animation_helpers.h"
#include "exe/objects/component_group.h"
#include "exe/objects/library_scene.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/scene_view.h"
#include "exe/saves/display_preview.h"
#include "exe/objects/wide_component.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/crt_entries.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "ddraw/frame_pacing.h"
#include "host/host_state.h"
#include "loader/image_rules.h"
#include "host/script.h"
#include "start/runtime_main.h"
#include "sys/fatal.h"
#include "sys/host_files.h"
#include "sys/platform.h"

namespace game::synthetic {

namespace {

// ---- the script, paced by the game's frames ----

// The test script's word that ends a batch of steps: the steps after it wait
// until the game has handled all the input before it and drawn a frame (the
// game's loop draws a frame only when no message waits). A timed "wait"
// would race with a loaded machine; this follows the game itself.
constexpr char kFrameMark[] = "frame";
// The same for a frame of a blocking scene (an attack, a script's scene),
// which runs its own frames inside the game's: the steps after it wait for
// the scene's next frame, and so run while the scene plays.
constexpr char kSceneFrameMark[] = "scene";
// Words the runner answers itself as their batch is released: "effects"
// lists the effect pool's live records at every scene frame from then on,
// one line each ("effects:" and each record's kind/class, both as bytes),
// until "noeffects" lists them once more and ends the listing with the line
// "effects end"; so a test sees which effects live in each frame of a scene.
constexpr char kEffectsMark[] = "effects";
constexpr char kNoEffectsMark[] = "noeffects";
// "shots" lists the live records once with their places: "shots: K/C at X
// Y Z moving VX VY VZ after D; ..." (kind/class, world position, velocity
// and the frames the record still waits before it first moves).
constexpr char kShotsMark[] = "shots";
// "models" counts, once, the objects the instance group's scene keeps in
// its attached-object list and the subscriptions of its clock, and says,
// for each unit whose 3D instance holds a library object, whether that
// object is among the attached ones and whether the instance is shown:
// "models: N attached, S subscriptions; unit U attached shown" ("not
// attached", "hidden" or "state N" for the others); then, for each model
// slot in use, its unit's and whether its playback plays: "; slot K unit U
// playing" ("paused", "finished", or "attached" for a model that is no
// playback), with " from T" after it when its range starts at T, not 0.
constexpr char kModelsMark[] = "models";
// "sets" lists the engine display's resource set after every frame from
// then on, each time it changes (display_set_line()).
constexpr char kSetsMark[] = "sets";
// "parts" says, for each unit whose 3D instance holds a library object,
// where the engine drew its model's root and the nodes of its tree in the
// frame before: "parts: unit U object 0x... root at X Y Z turn M0 .. M8;
// node 0x... at X Y Z turn M0 .. M8 shown" for the root's engine record and
// each node's below it, depth first (the world position, the 2.14 world
// rotation by columns, and whether its hide bit is clear); "blocks" then
// says, for each library object and node a "parts" step named, whether its
// block is still live: "blocks: 0x... live 0x... freed".
constexpr char kPartsMark[] = "parts";
// "view" says what the engine display's scene view holds: "view: camera N
// depth D level L S stopped F, K subscriptions" (its camera number, depth,
// level and its second value, its stopped flag, and its scene's clock
// subscriptions), or "view: none" while the display is not set up.
constexpr char kViewMark[] = "view";
constexpr char kBlocksMark[] = "blocks";
// "objects" says what the scene-object and file-object tables hold:
// "objects: scene N; H at X Y Z turn A1 A2 A3 tag C T parts P1 .. P6; ...
// files M shown S; H at X Y Z turn A1 A2 A3; ..." (each record's engine
// handle, position, angles and, for a scene object, its tag's character and
// number and the first six of the part angles the scenes turn).
constexpr char kObjectsMark[] = "objects";
std::vector<uint32_t>& named_blocks() {
  static std::vector<uint32_t> blocks;
  return blocks;
}
// The playback component's class table, which a model slot's playing
// controller has.
constexpr uint32_t kPlaybackClassTable = 0x4b1e3cu;
constexpr char kClockStep[] = "clock:";
bool& listing_effects() {
  static bool listing = false;
  return listing;
}
bool& listing_sets() {
  static bool listing = false;
  return listing;
}

struct Batch {
  bool scene = false;  // released by a scene's frame, else by the game's
  std::vector<std::string> steps;
};
std::deque<Batch>& later_batches() {
  static std::deque<Batch> batches;
  return batches;
}

// Splits the script at its frame marks: the first batch is handed to the
// runtime as its script, the others are kept for the frames to release. The
// first batch begins with the run's clock, kRunClockTick's unless the
// script's first step names one.
std::string take_batches(const std::string& script) {
  std::vector<Batch> batches(1);
  std::istringstream words(script);
  std::string leading;
  if (!(std::istringstream(script) >> leading) || !leading.starts_with(kClockStep))
    batches.back().steps.push_back(kClockStep + std::to_string(kRunClockTick));
  for (std::string word; words >> word;) {
    if (word == kFrameMark) batches.push_back({});
    else if (word == kSceneFrameMark) batches.push_back({true, {}});
    else batches.back().steps.push_back(word);
  }
  std::string first;
  for (const std::string& step : batches.front().steps) first += step + " ";
  later_batches().assign(batches.begin() + 1, batches.end());
  return first;
}

// The effect pool's live records, in the pool's order.
std::vector<uint32_t> live_effect_records(recomp::GuestContext& ctx) {
  std::vector<uint32_t> records;
  const int32_t block = ctx.read_i32(exe::kEffectPoolBlockIndex);
  if (block < 0 || block >= exe::kMemoryBlockCount) return records;
  const uint32_t pool = ctx.read32(exe::kMemoryBlockTable + exe::kMemoryBlockSize * static_cast<uint32_t>(block) +
                                   exe::kBlockData);
  for (int32_t i = 0; pool != 0 && i < exe::kEffectCount; ++i) {
    const uint32_t r = pool + exe::kEffectRecordSize * static_cast<uint32_t>(i);
    if (ctx.read_i32(r + exe::kEffectInUse) != 0) records.push_back(r);
  }
  return records;
}

std::string effect_kind(recomp::GuestContext& ctx, uint32_t r) {
  return std::to_string(ctx.read8(r + exe::kEffectKind)) + "/" + std::to_string(ctx.read8(r + exe::kEffectClass));
}

void print_live_effects(recomp::GuestContext& ctx) {
  std::string line = "effects:";
  for (uint32_t r : live_effect_records(ctx)) line += " " + effect_kind(ctx, r);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void print_shots(recomp::GuestContext& ctx) {
  std::string line = "shots:";
  for (uint32_t r : live_effect_records(ctx)) {
    line += (line.size() > 6 ? "; " : " ") + effect_kind(ctx, r) + " at";
    for (uint32_t at : {exe::kEffectX, exe::kEffectY, exe::kEffectZ}) line += " " + std::to_string(ctx.read_i32(r + at));
    line += " moving";
    for (uint32_t at : {exe::kEffectVx, exe::kEffectVy, exe::kEffectVz}) line += " " + std::to_string(ctx.read_i32(r + at));
    line += " after " + std::to_string(ctx.read8(r + exe::kEffectDelay));
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void print_library_models(recomp::GuestContext& ctx) {
  const uint32_t scene = ctx.read32(exe::kInstanceGroup);
  std::vector<uint32_t> attached;
  if (scene != 0)
    exe::for_each_element(ctx, scene + exe::kSceneAttached, [&](uint32_t object) {
      attached.push_back(object);
      return false;
    });
  const uint32_t subscriptions = scene != 0 ? exe::toolkit::list_count(ctx, scene + exe::kSceneSubscriptions) : 0;
  std::string line =
      "models: " + std::to_string(attached.size()) + " attached, " + std::to_string(subscriptions) + " subscriptions;";
  const uint32_t table = ctx.read32(exe::kInstanceTable);
  for (uint32_t u = 0; table != 0 && ctx.read32(exe::kUnitTableBase) != 0 && u < static_cast<uint32_t>(exe::kUnitSlotCount); ++u) {
    const uint32_t unit = exe::unit_record(ctx, u);
    if (ctx.read8(unit + exe::kUnitInUse) == 0) continue;
    const uint32_t instance = table + exe::kInstanceSize * ctx.read8(unit + exe::kUnitInstance);
    const uint32_t object = ctx.read32(instance + exe::kInstanceObject);
    if (object == 0) continue;
    // The list holds each object as the clocked object the scene cast it to.
    const uint32_t clocked = exe::DynamicCast(ctx, exe::component_interface(ctx, object), 0,
                                              exe::kComponentInterfaceType, exe::kClockedObjectType, 0);
    const bool found = clocked != 0 && std::find(attached.begin(), attached.end(), clocked) != attached.end();
    const uint8_t state = ctx.read8(instance + exe::kInstanceState);
    line += " unit " + std::to_string(u) + (found ? " attached " : " not attached ") +
            (state == exe::kInstanceShown    ? "shown"
             : state == exe::kInstanceHidden ? "hidden"
                                             : "state " + std::to_string(state));
  }
  const uint32_t slots = exe::scene_image_data().model_slots;
  for (int32_t k = 0; slots != 0 && table != 0 && k < exe::kModelSlotCount; ++k) {
    const uint32_t slot = slots + exe::kModelSlotSize * static_cast<uint32_t>(k);
    if (ctx.read32(slot + exe::kModelSlotInUse) == 0) continue;
    const uint32_t unit = ctx.read32(slot + exe::kModelSlotUnit), controller = ctx.read32(slot + exe::kModelSlotController);
    const uint32_t unit_id = (unit - ctx.read32(exe::kUnitTableBase)) / exe::kUnitRecordSize;
    std::string state = "attached";
    if (controller != 0 && ctx.read32(controller) == kPlaybackClassTable)
      state = ctx.read32(controller + exe::kPlaybackFinished) != 0  ? "finished"
              : ctx.read32(controller + exe::kPlaybackPlaying) != 0 ? "playing"
                                                                     : "paused";
    line += "; slot " + std::to_string(k) + " unit " + std::to_string(unit_id) + " " + state;
    if (state != "attached" && ctx.read_f32(controller + exe::kPlaybackRangeStart) != 0.0f)
      line += " from " + std::to_string(ctx.read_f32(controller + exe::kPlaybackRangeStart));
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// " at X Y Z turn M0 .. M8" of an engine record: its world position and
// rotation.
std::string drawn_place(recomp::GuestContext& ctx, uint32_t record) {
  std::string text = " at";
  for (uint32_t i = 0; i < 3; ++i) text += " " + std::to_string(ctx.read_i32(record + exe::kRecordWorldPosition + 4 * i));
  text += " turn";
  for (uint32_t i = 0; i < 9; ++i) text += " " + std::to_string(ctx.read_i32(record + exe::kRecordWorldRotation + 4 * i));
  return text;
}

// The engine record of a library object's model's root, or 0.
uint32_t root_record(recomp::GuestContext& ctx, uint32_t object) {
  const uint32_t root = ctx.read32(object + exe::kWideDefaultParent);
  return root != 0 ? root - exe::kSceneNodeNodes + exe::kSceneNodeRecord : 0;
}

// "; node 0x... at X Y Z turn M0 .. M8 shown" for each engine record below
// the root of a library object's model, depth first.
std::string drawn_nodes(recomp::GuestContext& ctx, uint32_t object, const std::function<std::string(uint32_t)>& name) {
  std::string line;
  const uint32_t root = root_record(ctx, object);
  if (root == 0) return line;
  // The records below the root's, depth first (each node's first child,
  // then its siblings), as the engine walks them.
  std::vector<std::pair<uint32_t, int>> pending = {{ctx.read32(root + exe::kRecordFirstChild), 0}};
  for (int n = 0; !pending.empty() && n < 16; ++n) {
    const auto [record, depth] = pending.back();
    pending.pop_back();
    if (record == 0) continue;
    if (const uint32_t next = ctx.read32(record); next != 0) pending.push_back({next, depth});
    if (const uint32_t child = ctx.read32(record + exe::kRecordFirstChild); child != 0) pending.push_back({child, depth + 1});
    line += "; node " + name(record - exe::kSceneNodeRecord) + drawn_place(ctx, record);
    line += ctx.read32(record + exe::kRecordResource) & 0x80000000u ? " hidden" : " shown";
  }
  return line;
}

std::string block_name(uint32_t block) {
  if (std::find(named_blocks().begin(), named_blocks().end(), block) == named_blocks().end())
    named_blocks().push_back(block);
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", block);
  return text;
}

void print_library_parts(recomp::GuestContext& ctx) {
  std::string line = "parts:";
  const uint32_t table = ctx.read32(exe::kInstanceTable);
  for (uint32_t u = 0; table != 0 && ctx.read32(exe::kUnitTableBase) != 0 && u < static_cast<uint32_t>(exe::kUnitSlotCount); ++u) {
    const uint32_t unit = exe::unit_record(ctx, u);
    if (ctx.read8(unit + exe::kUnitInUse) == 0) continue;
    const uint32_t object = ctx.read32(table + exe::kInstanceSize * ctx.read8(unit + exe::kUnitInstance) + exe::kInstanceObject);
    if (object == 0) continue;
    line += (line.size() > 6 ? "; unit " : " unit ") + std::to_string(u) + " object " + block_name(object);
    if (const uint32_t root = root_record(ctx, object); root != 0) line += " root" + drawn_place(ctx, root);
    line += drawn_nodes(ctx, object, block_name);
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void print_display_view(recomp::GuestContext& ctx) {
  // The display's object is the view while the display is set up (once
  // it closes, the word still names the deleted object).
  const uint32_t view = ctx.read32(exe::kDisplaySetUp) != 0 ? ctx.read32(exe::kDisplayObject) : 0;
  std::string line = "view: none";
  if (view != 0) {
    const uint32_t scene = ctx.read32(view + exe::kViewScene);
    line = "view: camera " + std::to_string(ctx.read_i32(view + exe::kViewCameraNumber)) + " depth " +
           std::to_string(ctx.read_i32(view + exe::kViewDepth)) + " level " +
           std::to_string(ctx.read_i32(view + exe::kViewLevel)) + " " + std::to_string(ctx.read_i32(view + exe::kViewLevelSecond)) +
           " stopped " + std::to_string(ctx.read32(view + exe::kViewStopped)) + ", " +
           std::to_string(scene != 0 ? exe::toolkit::list_count(ctx, scene + exe::kSceneSubscriptions) : 0) + " subscriptions";
    // The view's instance: its model instance, at its start.
    if (const uint32_t instance = ctx.read32(view + exe::kViewInstance); instance != 0)
      line += drawn_nodes(ctx, instance, block_name);
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string object_record(recomp::GuestContext& ctx, uint32_t record) {
  std::string text = std::to_string(ctx.read_i32(record + exe::kObjectHandle)) + " at";
  for (uint32_t at : {exe::kObjectX, exe::kObjectY, exe::kObjectZ}) text += " " + std::to_string(ctx.read_i32(record + at));
  text += " turn";
  for (uint32_t at : {exe::kObjectAngle1, exe::kObjectAngle2, exe::kObjectAngle3})
    text += " " + std::to_string(ctx.read16(record + at));
  return text;
}

void print_object_tables(recomp::GuestContext& ctx) {
  const int32_t scenes = std::clamp(ctx.read_i32(exe::kSceneObjectCount), 0, exe::kSceneObjectMax);
  const int32_t files = std::clamp(ctx.read_i32(exe::kFileObjectCount), 0, exe::kFileObjectMax);
  std::string line = "objects: scene " + std::to_string(scenes);
  for (int32_t i = 0; i < scenes; ++i) {
    const uint32_t record = ctx.read32(exe::kSceneObjectTable) + exe::kSceneObjectSize * static_cast<uint32_t>(i);
    line += "; " + object_record(ctx, record) + " tag " + std::to_string(ctx.read8(record + exe::kSceneObjectTagChar)) +
            " " + std::to_string(ctx.read8(record + exe::kSceneObjectTagNumber)) + " parts";
    for (uint32_t part = 0; part < 6; ++part)
      line += " " + std::to_string(ctx.read16(record + exe::kObjectWords + 2 * part));
  }
  line += "; files " + std::to_string(files) + " shown " + std::to_string(ctx.read_i32(exe::kFileObjectsShown));
  for (int32_t i = 0; i < files; ++i)
    line += "; " + object_record(ctx, ctx.read32(exe::kFileObjectTable) + exe::kFileObjectSize * static_cast<uint32_t>(i));
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void print_named_blocks(recomp::GuestContext& ctx) {
  std::string line = "blocks:";
  for (uint32_t block : named_blocks()) {
    char text[16];
    std::snprintf(text, sizeof text, " 0x%x", block);
    line += text;
    line += ctx.host->heap.live_blocks.contains(block) ? " live" : " freed";
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The next batch, when it waits for a frame of the kind just drawn and the
// steps before it have run.
void release_batch(recomp::GuestContext& ctx, bool scene) {
  recomp::ScriptState* script = ctx.host ? ctx.host->script.get() : nullptr;
  if (!script || !script->pending.empty() || later_batches().empty() || later_batches().front().scene != scene) return;
  for (const std::string& step : later_batches().front().steps) {
    if (step == kModelsMark) {
      print_library_models(ctx);
    } else if (step == kPartsMark) {
      print_library_parts(ctx);
    } else if (step == kBlocksMark) {
      print_named_blocks(ctx);
    } else if (step == kViewMark) {
      print_display_view(ctx);
    } else if (step == kSetsMark) {
      listing_sets() = true;
    } else if (step == kObjectsMark) {
      print_object_tables(ctx);
    } else if (step == kEffectsMark) {
      listing_effects() = true;
    } else if (step == kShotsMark) {
      print_shots(ctx);
    } else if (step == kNoEffectsMark) {
      print_live_effects(ctx);
      std::printf("effects end\n");
      listing_effects() = false;
    } else {
      script->pending.push_back(step);
    }
  }
  later_batches().pop_front();
}

// GameFrame, then the next batch once the steps before it have run.
void paced_frame(recomp::GuestContext& ctx) {
  decltype(exe::GameFrame)::entry(ctx);
  if (listing_sets()) {
    static std::string last;
    static uint32_t last_node = 0;
    const uint32_t node = ctx.read32(exe::kResourceSetIterator + exe::toolkit::kIteratorCell);
    if (std::string line = display_set_line(ctx); line != last || (node != last_node && line != "set: none")) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      last = std::move(line);
    }
    last_node = node;
  }
  release_batch(ctx, false);
}
// A scene's frame, the same.
void paced_scene_frame(recomp::GuestContext& ctx) {
  decltype(exe::StepFrame)::entry(ctx);
  if (listing_effects()) print_live_effects(ctx);
  release_batch(ctx, true);
}

// The computer side's whole turn, timed for the benchmark: how long it took
// and how much of it the game slept between the frames it drew meanwhile.
void timed_computer_turn(recomp::GuestContext& ctx) {
  recomp::HostState& host = *ctx.host;
  const auto asleep = [&host] {
    return (host.pacing ? host.pacing->sleep_seconds : 0.0) + static_cast<double>(host.clocks.idle_total_ns) / 1e9;
  };
  const double slept = asleep();
  const uint64_t start = recomp::sys::monotonic_ns();
  decltype(exe::RunComputerPlayer)::entry(ctx);
  const double seconds = static_cast<double>(recomp::sys::monotonic_ns() - start) / 1e9;
  std::printf("the computer side's turn took %.1f ms, %.1f ms of it asleep between frames\n", seconds * 1e3,
              std::max(asleep() - slept, 0.0) * 1e3);
  std::fflush(stdout);
}

// The program's own image-data step, then the test program's frame hooks
// over the routines that draw the game's and a scene's frames and play the
// computer side's turn; they supply no game data.
void resolve_image_data(const recomp::GameDescription& program, recomp::GuestContext& ctx,
                        std::span<const recomp::ModuleImage> modules) {
  program.resolve_image_data(ctx, modules);
  ctx.functions.set(exe::GameFrame.address, &paced_frame);
  ctx.functions.set(exe::StepFrame.address, &paced_scene_frame);
  ctx.functions.set(exe::RunComputerPlayer.address, &timed_computer_turn);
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
  Files files = game_files(ExecutableChange{});
  files["Morvanteth.exe"] = executable().file;
  return files;
}

namespace {

// The game's scripts, text banks and marked-up texts (the text folder's
// files and the missions' scripts), scrambled as the game's own are: the
// marker, then every byte combined with the key.
void scramble_texts(Files& files) {
  for (auto& [name, bytes] : files) {
    const bool text = name.starts_with("Text/") && name.ends_with(".txt");
    const bool script = name.starts_with("Maps/") && name.ends_with(".scr");
    if (!text && !script) continue;
    std::vector<uint8_t> scrambled = {exe::kScrambleMarker};
    for (uint8_t b : bytes) scrambled.push_back(static_cast<uint8_t>(b ^ kSyntheticTextKey));
    bytes = std::move(scrambled);
  }
}

}  // namespace

Files game_files(const ExecutableChange& change) {
  Files files;
  if (change.changes()) files["Morvanteth.exe"] = executable_with(change).file;
  add_libraries(files);
  add_start_up_files(files);
  add_object_files(files);
  add_campaign_files(files);
  add_display_files(files);
  add_save_menu_files(files);
  scramble_texts(files);
  return files;
}

void run_program(const std::vector<std::string>& arguments) {
  if (const std::optional<std::string> script = recomp::sys::get_env("RECOMP_SCRIPT"))
    recomp::sys::set_env("RECOMP_SCRIPT", take_batches(*script));
  static recomp::GameDescription description = game::description();
  static const recomp::GameDescription program = game::description();
  description.resolve_image_data = [](recomp::GuestContext& ctx, std::span<const recomp::ModuleImage> modules) {
    resolve_image_data(program, ctx, modules);
  };
  recomp::runtime_main(description, arguments);
  recomp::sys::exit_process(0);
}

}  // namespace game::synthetic
