#include "exe/scripts/script_image_rows.h"

#include <vector>

#include "exe/common/image_rows.h"
#include "exe/display/bitmaps.h"
#include "exe/scripts/mission_scripts.h"

namespace game::exe {

using namespace image_rows;

void add_script_rows(std::vector<ImageEntry>& rows) {
  // The script loader hands the descrambler its key as the third argument
  // of its one call (mode 1, the key, then the length's address); a key of
  // 0 is a key like any other.
  rows.push_back({"scripts.text_key", IMAGE_FIELD(script_image_data, text_key), 0,
                  rule::operand(call_to(LoadScriptFile.address, {}, UnscrambleBuffer.address, 0, 3),
                                ImageCheck::None),
                  nullptr, /*zero_is_a_value=*/true});
}

}  // namespace game::exe
