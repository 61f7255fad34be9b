// The test script: steps read from RECOMP_SCRIPT, pictures written to
// RECOMP_OUT. The start takes its leading "errors:" and "watch:" steps; the
// script runner takes the rest.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace recomp {

struct GuestContext;

struct ScriptState {
  std::deque<std::string> pending;  // front first
  std::string out_dir = ".";
  uint64_t opened_ns = 0;           // monotonic reading at open
  bool has_content = false;         // the text held more than white space
};

std::shared_ptr<ScriptState> script_open();
// Runs the steps that are due. Called first by every message pump.
void script_step(GuestContext& ctx);
// Prints "note: " and the text; shows it over the picture once a window exists.
void show_notice(const std::string& text);

}  // namespace recomp
