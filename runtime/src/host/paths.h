// Guest paths and the game-folder view: the one translation from the game's
// Windows paths ("C:\GAME\MAPS\A.DAT", relative names, any letter case) to
// host paths inside the game folder, whose names may have any case.
//
// A guest path never leaves the game folder: it ends at its first zero byte;
// ".." stops at the game folder; drive letters, rooted, UNC and device forms
// all land below it; and a
// symbolic link inside the folder that leads out of it (or nowhere) is not
// followed: the translation then gives an empty host path, which every host
// file operation refuses.
#pragma once

#include <string>
#include <string_view>

#include "sys/text.h"  // utf8_lossy, for the file functions

namespace recomp {

struct GuestContext;

// The host path (UTF-8) that a guest path (UTF-8 text, "\" or "/" separated)
// names below the game folder of ctx's HostState; empty only when it would
// lead out of the game folder through a symbolic link.
std::string guest_path_to_host(GuestContext& ctx, std::string_view guest_path);

// The host path that a relative path ("/" separated) names below root,
// resolved component by component without regard to letter case ("A"-"Z");
// empty only when it would lead out of root through a symbolic link.
std::string lookup_case_insensitive(const std::string& root, std::string_view relative);

}  // namespace recomp
