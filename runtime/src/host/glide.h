// The Glide 2 interface the Glide engine library imports from glide2x.dll:
// the Glide screen, its render state, textures, the linear frame-buffer lock
// and the triangle batch, drawn by the processor or by OpenGL.
#pragma once

#include <optional>
#include <string_view>

#include "cpu/guest_context.h"
#include "host/video/video.h"

namespace recomp {

struct HostState;

// The host function of a glide2x.dll import (decorated stdcall name).
GuestFn resolve_glide(std::string_view name);

// The finished frame of an open Glide screen as red, green, blue bytes;
// nothing when no screen is open or the OpenGL back end gives no picture.
std::optional<RgbPicture> glide_capture(HostState& host);

}  // namespace recomp
