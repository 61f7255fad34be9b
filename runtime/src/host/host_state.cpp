/*
 * Builds the per-run record, clocks first and script last, and answers lookups of a chosen option
 * and of the game's time.
 */
#include "host/host_state.h"

#include <chrono>

#include "host/script.h"
#include "sys/platform.h"

namespace recomp {

std::optional<uint32_t> HostState::mod_value(std::string_view id) const {
  for (const auto& [key, value] : mod_values)
    if (key == id) return value;
  // Nothing found stays distinct from a chosen index of 0.
  return std::nullopt;
}

std::unique_ptr<HostState> create_host_state(const std::string& game_folder) {
  auto host = std::make_unique<HostState>();
  host->game_folder = game_folder;
  host->clocks.start_ns = sys::monotonic_ns();
  host->clocks.start_wall_ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  host->script = script_open();
  host->script_out_dir = host->script->out_dir;
  host->script_running = host->script->has_content;
  script_attach(*host);
  return host;
}

uint64_t guest_clock_ns(const HostState& host) {
  const Clocks& clocks = host.clocks;
  // With start_ns 1000 and scripted_ns 250 the scripted answer is 1250, however long the host
  // took.
  return clocks.scripted ? clocks.start_ns + clocks.scripted_ns : sys::monotonic_ns();
}

}  // namespace recomp
