// The game's folder check: with English chosen as the text language, an
// English text file that holds German texts is worth a warning.
#include <algorithm>
#include <vector>

#include "launcher/launcher.h"
#include "fixes/game_fix.h"
#include "fixes/text_file.h"
#include "loader/game_files.h"

namespace recomp {

namespace {

constexpr size_t kLookedAt = 400;

}  // namespace

std::optional<CheckReport> check_german_texts(const std::string& folder, std::string_view language_label,
                                              const std::function<std::optional<uint8_t>()>& text_key) {
  if (!equal_ignoring_ascii_case(language_label, "english")) return std::nullopt;
  const std::optional<std::string> path = find_game_file(folder, "DATA/TXT/English/GUI/Txtmod_a.lcl");
  if (!path) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = read_host_file(*path);
  if (!bytes) return std::nullopt;

  std::vector<uint8_t> start;
  if (is_scrambled_text(*bytes)) {
    const std::optional<uint8_t> key = text_key_of(*bytes, text_key());
    // Without a key the texts can't be read; like a file that can't be read
    // at all, that tells nothing about their language.
    if (!key) return std::nullopt;
    start.assign(bytes->begin() + 1, bytes->begin() + 1 + std::min(bytes->size() - 1, kLookedAt));
    transform_text(start, *key);
  } else {
    start.assign(bytes->begin(), bytes->begin() + std::min(bytes->size(), kLookedAt));
  }
  const std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
  if (text.find("Deutsch") == std::string_view::npos) return std::nullopt;
  return CheckReport{"English texts are German here", "Copy Plenn's DATA/TXT/English"};
}

}  // namespace recomp
