#include "exe/display/display_image_rows.h"

#include <vector>

#include "exe/common/image_rows.h"
#include "exe/display/bitmaps.h"
#include "exe/display/markup.h"

namespace game::exe {

using namespace image_rows;

void add_display_rows(std::vector<ImageEntry>& rows) {
  // The marked-up pages' loader hands the descrambler its key as the third
  // argument of its one call (mode 1, the key, then the length's address);
  // a key of 0 is a key like any other.
  rows.push_back({"display.markup_text_key", IMAGE_FIELD(markup_image_data, text_key), 0,
                  rule::operand(call_to(ParseMarkupFile.address, {}, UnscrambleBuffer.address, 0, 3),
                                ImageCheck::None),
                  nullptr, /*zero_is_a_value=*/true});
}

}  // namespace game::exe
