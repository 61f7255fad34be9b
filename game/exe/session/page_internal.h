// Helpers shared by the session screen's page logic files.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/image_data.h"
#include "exe/session/session_pages.h"

namespace game::exe::pages {

using namespace recomp;

// Redraws the session screen (a failure is only reported).
void redraw(GuestContext& ctx);
// Writes `code` into the caller's screen-code word.
void set_screen_code(GuestContext& ctx, uint32_t screen_code, int32_t code);
// Copies bank text n into window w's text field.
void show_bank_text(GuestContext& ctx, int32_t w, int32_t n);

}  // namespace game::exe::pages
