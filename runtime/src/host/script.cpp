// The test script. RECOMP_SCRIPT holds the script's text itself, its steps
// separated by white space; RECOMP_OUT names the folder for its pictures.
// The runner that carries the steps out is in script/script_runner.cpp.
#include "host/script.h"

#include <optional>
#include <string_view>

#include "host/host_state.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

namespace {

// The run the one-argument notices of this thread go to.
thread_local std::weak_ptr<ScriptState> t_attached;

// A variable whose value isn't well-formed text counts as unset.
std::optional<std::string> read_text_env(const std::string& name) {
  std::optional<std::string> value = sys::get_env(name);
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

}  // namespace

bool plain_picture_name(std::string_view name) {
  for (char c : name) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

std::string script_printable(std::string text) {
  for (char& c : text)
    if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) == 0x7F) c = '?';
  return text;
}

std::shared_ptr<ScriptState> script_open() {
  auto state = std::make_shared<ScriptState>();
  state->opened_ns = sys::monotonic_ns();
  state->last_fps_ns = state->opened_ns;
  // Used as given, even when set but empty (the pictures then go to "/").
  if (std::optional<std::string> out = read_text_env("RECOMP_OUT")) state->out_dir = *out;
  const std::string text = read_text_env("RECOMP_SCRIPT").value_or("");
  size_t i = 0;
  while (i < text.size()) {
    if (size_t space = white_space_at(text, i)) {
      i += space;
      continue;
    }
    size_t end = i;
    while (end < text.size() && white_space_at(text, end) == 0) ++end;
    state->pending.emplace_back(text, i, end - i);
    i = end;
  }
  state->has_content = !state->pending.empty();
  return state;
}

void script_attach(HostState& host) {
  if (!host.script) return;
  host.script->host = &host;
  t_attached = host.script;
}

HostState* notice_host() {
  const std::shared_ptr<ScriptState> script = t_attached.lock();
  return script ? script->host : nullptr;
}

}  // namespace recomp
