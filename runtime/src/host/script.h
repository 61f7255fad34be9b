// The test script: steps read from RECOMP_SCRIPT, pictures written to
// RECOMP_OUT. The start takes its leading "errors:" and "watch:" steps; the
// script runner (script/script_runner.cpp) takes the rest.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

struct GuestContext;
struct HostState;

// A picture the "shot" step saved: red, green, blue bytes, top row first.
struct SavedShot {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

struct ScriptState {
  std::deque<std::string> pending;  // front first
  std::string out_dir = ".";
  uint64_t opened_ns = 0;           // monotonic reading at open
  bool has_content = false;         // the text held more than white space

  // The runner's own state.
  uint64_t wait_until_ns = 0;       // no step runs before this reading of the game's clock
  uint64_t frames_at_last_fps = 0;  // frame count the last "fps" step took
  uint64_t last_fps_ns = 0;         // when the last "fps" step ran
  std::map<std::string, SavedShot> shots;  // by picture name; never emptied
  uint32_t held_buttons = 0;        // MK_ flags of the buttons a "down" holds

  // The run this script belongs to, set by script_attach.
  HostState* host = nullptr;
};

std::shared_ptr<ScriptState> script_open();
// A picture name from the script becomes the file name N + ".png" in the
// output folder, so it must not reach elsewhere: no folder separators, no
// drive, no control characters. (With the suffix, "" and ".." are plain
// names too.)
bool plain_picture_name(std::string_view name);
// A script's text as a report line shows it: a control character from the
// script would otherwise break the one-line-a-report output apart.
std::string script_printable(std::string text);
// Ties the host's script to it and makes it the run that the one-argument
// show_notice reaches on this thread, for as long as the script state lives.
void script_attach(HostState& host);
// The run attached on this thread, while its script state lives; or null.
HostState* notice_host();

// Runs the steps that are due. Called first by every message pump.
void script_step(GuestContext& ctx);
// Prints "note: " and the text; shows it over the picture once a window
// exists. The first form reaches the window of the run attached on this
// thread (the game thread's), the second the given run's.
void show_notice(const std::string& text);
void show_notice(HostState& host, const std::string& text);

// Saved pictures by name: an earlier one of the same name is replaced.
void store_shot(ScriptState& script, const std::string& name, SavedShot shot);
std::optional<SavedShot> find_shot(const ScriptState& script, const std::string& name);
// The share of pixel positions whose colour differs, 0 to 1; 1 for pictures
// of different sizes or with no pixels.
double fraction_changed(const SavedShot& a, const SavedShot& b);

}  // namespace recomp
