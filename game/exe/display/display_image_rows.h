// The rows of the executable's image data of the 2D display: the marked-up
// pages' text key.
#pragma once

#include <vector>

#include "exe/common/image_data.h"

namespace game::exe {

void add_display_rows(std::vector<ImageEntry>& rows);

}  // namespace game::exe
