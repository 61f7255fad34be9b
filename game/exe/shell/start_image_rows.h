// The executable's C start-up: its rows of the executable's image data.
#pragma once

#include <vector>

#include "exe/common/image_data.h"

namespace game::exe {

void add_start_rows(std::vector<ImageEntry>& rows);

}  // namespace game::exe
