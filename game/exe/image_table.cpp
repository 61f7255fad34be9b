// The executable's image data as the start walks it: every text, table,
// global, import word and callback that the translated code reads and no
// fixed address locates, with the rule that finds it in the user's copy.
// Each subsystem writes its rows beside its own code, the values landing in
// its own image-data record, and the words no rule finds yet as gaps beside
// them; the table holds them in this order.
#include <span>
#include <vector>

#include "exe/common/image_data.h"
#include "exe/dialogs/dialog_image_rows.h"
#include "exe/display/display_image_rows.h"
#include "exe/scenes/scene_image_rows.h"
#include "exe/scripts/script_image_rows.h"
#include "exe/sequences/sequence_image_rows.h"
#include "exe/session/session_image_rows.h"
#include "exe/shell/start_image_rows.h"

namespace game::exe {

namespace {

// The entries and the gaps of every subsystem.
struct ImageTable {
  std::vector<ImageEntry> entries;
  std::vector<ImageGap> gaps;
};

const ImageTable& image_table() {
  static const ImageTable table = [] {
    ImageTable all;
    add_start_rows(all.entries);
    add_session_rows(all.entries, all.gaps);
    add_scene_rows(all.entries, all.gaps);
    add_sequence_rows(all.entries);
    add_dialog_rows(all.entries, all.gaps);
    add_display_rows(all.entries);
    add_script_rows(all.entries);
    return all;
  }();
  return table;
}

}  // namespace

std::span<const ImageEntry> image_entries() { return image_table().entries; }

std::span<const ImageGap> image_gaps() { return image_table().gaps; }

}  // namespace game::exe
