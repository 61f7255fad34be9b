// The executable's image data: every text, table, global, import word and
// callback that the translated code reads and no fixed address locates, with
// the rule that finds it in the user's copy. Each subsystem's rows stand in
// its own block; the values land in that subsystem's image-data record.
#include <vector>

#include "exe/common/image_data.h"
#include "exe/dialogs/dialogs.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/scenes/scene_tables.h"
#include "exe/sequences/sequences.h"
#include "exe/session/network_session.h"
#include "exe/session/session_pages.h"
#include "exe/session/session_screen.h"

namespace game::exe {

namespace {

using recomp::ImageAnchor;
using recomp::ImageCheck;
using recomp::OperandRule;
namespace rule = recomp::image_rule;

// The first word of a field of a subsystem's record.
#define IMAGE_FIELD(record, field) [] { return &record().field; }
#define IMAGE_ARRAY(record, field) [] { return record().field.data(); }

void add_session_rows(std::vector<ImageEntry>& rows) {
  // ---- the network layer, the session screen and its pages ----
  (void)rows;
}




void add_scene_rows(std::vector<ImageEntry>& rows) {
  // ---- the scene tables and the animated sequences ----
  (void)rows;
}




void add_dialog_rows(std::vector<ImageEntry>& rows) {
  // ---- the native dialogs and the picture tools ----
  (void)rows;
}

}  // namespace

std::span<const ImageEntry> image_entries() {
  static const std::vector<ImageEntry> rows = [] {
    std::vector<ImageEntry> all;
    add_session_rows(all);
    add_scene_rows(all);
    add_dialog_rows(all);
    return all;
  }();
  return rows;
}

}  // namespace game::exe
