// The rows of the executable's image data of the native dialogs and the
// picture tools, and the gaps beside them.
#pragma once

#include <vector>

#include "exe/common/image_data.h"

namespace game::exe {

void add_dialog_rows(std::vector<ImageEntry>& rows, std::vector<ImageGap>& gaps);

}  // namespace game::exe
