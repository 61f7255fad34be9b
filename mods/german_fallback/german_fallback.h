// German text files completed from the English ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recomp::mods {

// The path with its first "\german\" folder (any case) spelled "\English\";
// nothing when the path has no German folder.
std::optional<std::string> english_text_path(const std::string& guest_path);

// A German ".lcl" file with the entries that only the English one has
// added before its last end line (or at its end), in the German file's own
// form (scrambled again when it was); nothing when no entry is missing.
// Scrambled files are read with the copy's text key when it gives one,
// else with the key each file's letters tell.
std::optional<std::vector<uint8_t>> complete_german_text(const std::vector<uint8_t>& german,
                                                         const std::vector<uint8_t>& english,
                                                         std::optional<uint8_t> text_key);

}  // namespace recomp::mods
