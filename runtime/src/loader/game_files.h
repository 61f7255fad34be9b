// The game's files in the user's folder: finding a file whatever the letter
// case of its name, and checking that every module file of the description
// is there and is the expected release.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "loader/game_description.h"

namespace recomp {

// Names of the game's files compare this way: ASCII letters without regard
// to case, every other byte exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// The path of `name` below `folder`, each "/"-separated part matched against
// the folder's entries without regard to ASCII case (the first entry in the
// listing's order wins), spelled as the file system stores it; nothing when
// a folder can't be listed or a part has no match.
std::optional<std::string> find_game_file(const std::string& folder, std::string_view name);

// Nothing when every module file is present and right; otherwise the report
// for the user, naming the missing files and those of another version.
// A module whose digest this build doesn't know is accepted with a warning on
// standard error naming the file and the digest it has.
std::optional<std::string> check_game_files(const GameDescription& description, const std::string& folder);

}  // namespace recomp
