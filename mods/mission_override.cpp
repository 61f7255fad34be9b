// "--mission=" names the mission every mission load of the run uses, in
// place of the one the game picks by number.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include "host/heap.h"
#include "mods.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp::mods {

namespace {

// override_mission_name passes no length when it writes to the game's buffer, so this limit is
// what bounds the write.
constexpr size_t kMaxMissionName = 12;
constexpr std::string_view kMissionPrefix = "mission=";

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // White space at the end leaves start at the end of the text, and no empty word is added: " a
    // b " gives "a" and "b".
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

bool valid_mission_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxMissionName) return false;
  for (char c : name) {
    const bool ok = c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> find_mission_arg(const std::vector<std::string>& program_arguments,
                                            const std::optional<std::string>& recomp_command) {
  std::vector<std::string> words = program_arguments;
  // These words come last, so they win over the program's arguments. Text that is not UTF-8 is
  // dropped whole, and the arguments alone count.
  if (recomp_command && is_valid_utf8(*recomp_command))
    for (std::string& word : split_white_space(*recomp_command)) words.push_back(std::move(word));

  std::optional<std::string> candidate;
  for (const std::string& word : words) {
    std::string_view rest = word;
    while (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
    // Validity is checked only after the loop: with "--mission=_C_105 --mission=a.b" the last word
    // wins, fails on its dot, and no mission is set.
    if (rest.starts_with(kMissionPrefix)) candidate = std::string(rest.substr(kMissionPrefix.size()));
  }
  if (!candidate) return std::nullopt;
  if (!valid_mission_name(*candidate)) {
    std::fprintf(stderr, "ignoring --mission=%s: a mission is a name such as _C_105\n", candidate->c_str());
    std::fflush(stderr);
    return std::nullopt;
  }
  return candidate;
}

const std::optional<std::string>& mission_arg_once() {
  static std::once_flag once;
  static std::optional<std::string> mission;
  // The result is kept for the whole run, so a bad name is reported only once.
  std::call_once(once, [] { mission = find_mission_arg(sys::program_arguments(), sys::get_env("RECOMP_COMMAND")); });
  return mission;
}

void override_mission_name(GuestContext& ctx, const std::optional<std::string>& mission) {
  // Read before the call, because the game's routine runs on the same context and may change what
  // arg reads.
  const uint32_t buffer = ctx.arg(2);
  // Has to run before the write, or its own name would replace the mission.
  call_replaced(ctx, kGetMissionName);
  if (mission) write_guest_cstr(ctx, buffer, *mission);
}

void mission_override(GuestContext& ctx) { override_mission_name(ctx, mission_arg_once()); }

}  // namespace recomp::mods
