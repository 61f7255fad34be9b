#include "exe/shell/data_paths.h"

#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"

namespace game::exe {

namespace {

constexpr uint32_t kPathTextRoom = kPathEntrySize - 1;  // characters a buffer holds

// The order in which InitPathTable fills the directories.
constexpr uint32_t kInitOrder[] = {9, 2, 3, 1, 0, 4, 5, 6, 8, 10, 11, 12, 13, 14};

// Appends the text at `src` to the text of path buffer `buffer`, as far as
// the buffer holds: the texts are read from the user's copy of the game, and
// one longer than its buffer would run on into the next directory's buffer.
void append_path_text(GuestContext& ctx, uint32_t buffer, uint32_t src) {
  const auto length = static_cast<uint32_t>(read_guest_bytes_until_nul(ctx, buffer, kPathTextRoom).size());
  copy_guest_text(ctx, buffer + length, src, kPathEntrySize - length);
}

}  // namespace

GUEST_BODY(InitPathTable)(GuestContext& ctx) {
  for (uint32_t directory : kInitOrder) append_path_text(ctx, path_entry(directory), kPathTexts[directory]);
}

// A number outside 0..14 names no directory: 15 is the work buffer itself,
// and a larger one would be read from past the table. The work buffer is
// left empty, which opens nothing.
GUEST_BODY(GetPathEntry)(GuestContext& ctx, uint32_t directory) {
  if (directory < kPathDirectoryCount) copy_guest_text(ctx, kPathWorkBuffer, path_entry(directory), kPathEntrySize);
  else ctx.write8(kPathWorkBuffer, 0);
  return kPathWorkBuffer;
}

// A path that would not fit the work buffer, or a number that names no
// directory, is refused: the work buffer is left empty, which opens nothing.
GUEST_BODY(BuildDataPath)(GuestContext& ctx, uint32_t directory, uint32_t name) {
  GetPathEntry(ctx, directory);
  if (directory >= kPathDirectoryCount) {
    debug_log(ctx, "no such data directory", directory);
    return kPathWorkBuffer;
  }
  GuestFrame frame(ctx);
  const uint32_t joined = frame.alloc(kFormatRoom);
  const uint32_t length = guest_wsprintf(ctx, joined, kPathJoinFormat, path_entry(directory), name);
  if (length > kPathTextRoom) {
    debug_log(ctx, "data path too long", directory);
    ctx.write8(kPathWorkBuffer, 0);
    return kPathWorkBuffer;
  }
  copy_guest_text(ctx, kPathWorkBuffer, joined, kPathEntrySize);
  return kPathWorkBuffer;
}

}  // namespace game::exe
