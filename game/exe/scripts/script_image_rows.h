// The rows of the executable's image data of the mission scripts: the
// script files' text key.
#pragma once

#include <vector>

#include "exe/common/image_data.h"

namespace game::exe {

void add_script_rows(std::vector<ImageEntry>& rows);

}  // namespace game::exe
