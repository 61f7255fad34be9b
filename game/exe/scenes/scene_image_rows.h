// The scene tables' rows of the executable's image data, and the gaps beside
// them.
#pragma once

#include <vector>

#include "exe/common/image_data.h"

namespace game::exe {

void add_scene_rows(std::vector<ImageEntry>& rows, std::vector<ImageGap>& gaps);

}  // namespace game::exe
