// The test script's screenshots: whatever is on screen, DirectDraw's or
// Glide's picture.
#pragma once

#include <optional>

#include "video/video.h"

namespace recomp {

struct GuestContext;

// Whatever is on screen as red, green, blue bytes: the video frame, the
// Glide frame, or the primary surface; nothing when there is none.
std::optional<RgbPicture> capture_screen(GuestContext& ctx);

}  // namespace recomp
