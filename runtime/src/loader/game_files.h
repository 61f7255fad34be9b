// The game's files in the user's folder: finding a file whatever the letter
// case of its name, and checking that every module file of the description
// is there and is the expected release.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// for the user: the heading and the folder, then one line for each cause
// naming its files ("Missing: ", "Empty: ", "Can't be read: ", "Cut short: ",
// "Damaged: " for a file that is no 32-bit Windows program, "From a different
// version: "), a sentence for each file saying what is wrong with it, and the
// release the game needs. A folder that is there but can't be listed gives
// the line "The folder can't be read: " and the system's reason instead.
// A module whose digest this build doesn't know is accepted when it is a
// whole 32-bit Windows program; one line on standard error names every such
// module with the digest it has.
std::optional<std::string> check_game_files(const GameDescription& description, const std::string& folder);

// Where the game is looked for without a folder argument, in order: "game",
// the program's folder joined with "game", ".", the program's folder (the
// second and fourth only when the program's folder is known).
std::vector<std::string> folder_candidates(const std::optional<std::string>& program_folder);
// The first candidate that holds the executable's module file (a file, in
// any letter case); nothing when none does. A candidate without it is never
// taken, however much it looks like a game folder.
std::optional<std::string> find_game_folder(const GameDescription& description,
                                            const std::vector<std::string>& candidates);
// The report when no candidate holds the executable: every folder looked
// at, with its full path, and how to name the game's.
std::string no_game_folder_report(const GameDescription& description, const std::vector<std::string>& candidates);

// What is wrong with the bytes of a module file, as the rest of a sentence
// that begins with its name ("is empty", "is cut short: ...", "isn't a
// 32-bit Windows program: ..."); nothing for a whole 32-bit Windows program.
std::optional<std::string> module_file_problem(std::span<const uint8_t> bytes);

// One warning line naming the modules (name, SHA-256) whose digests this
// build doesn't know; the same line is not printed twice in a row.
void warn_unverified_modules(const GameDescription& description,
                             const std::vector<std::pair<std::string_view, std::string>>& modules);

}  // namespace recomp
