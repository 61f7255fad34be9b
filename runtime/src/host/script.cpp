// The test script. RECOMP_SCRIPT holds the script's text itself, its steps
// separated by white space; RECOMP_OUT names the folder for its pictures.
// The runner that carries the steps out is still to come: until then
// script_step leaves the queue alone.
#include "host/script.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

namespace {

// Bytes taken by a Unicode white-space character at `i` of well-formed
// UTF-8 text, or 0.
size_t white_space_at(std::string_view text, size_t i) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  const auto next = [&](size_t k) { return i + k < text.size() ? static_cast<uint8_t>(text[i + k]) : 0; };
  if (b0 == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0)) return 2;                   // U+0085, U+00A0
  if (b0 == 0xE1 && next(1) == 0x9A && next(2) == 0x80) return 3;                      // U+1680
  if (b0 == 0xE2 && next(1) == 0x80 && (next(2) <= 0x8A || next(2) == 0xA8 || next(2) == 0xA9 || next(2) == 0xAF))
    return 3;                                                                          // U+2000..200A, 2028, 2029, 202F
  if (b0 == 0xE2 && next(1) == 0x81 && next(2) == 0x9F) return 3;                      // U+205F
  if (b0 == 0xE3 && next(1) == 0x80 && next(2) == 0x80) return 3;                      // U+3000
  return 0;
}

// A variable whose value isn't well-formed text counts as unset.
std::optional<std::string> read_text_env(const std::string& name) {
  std::optional<std::string> value = sys::get_env(name);
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

}  // namespace

std::shared_ptr<ScriptState> script_open() {
  auto state = std::make_shared<ScriptState>();
  state->opened_ns = sys::monotonic_ns();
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

void script_step(GuestContext&) {}

void show_notice(const std::string& text) { std::printf("note: %s\n", text.c_str()); }

}  // namespace recomp
