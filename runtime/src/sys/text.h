// UTF-8 checks shared by everything that takes text from files, the
// environment or the game.
#pragma once

#include <string>
#include <string_view>

namespace recomp {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Bytes as UTF-8 text, each invalid sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace recomp
