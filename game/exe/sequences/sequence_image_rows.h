// The animated sequences' rows of the executable's image data.
#pragma once

#include <vector>

#include "exe/common/image_data.h"

namespace game::exe {

void add_sequence_rows(std::vector<ImageEntry>& rows);

}  // namespace game::exe
