// Helpers shared by the session screen's page logic files.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/session/session_pages.h"

namespace game::exe::pages {

using namespace recomp;

// The address of a global or text of the page logic's table, or of the
// screen's pending table; stops the run when this build does not know it.
uint32_t page_image(uint32_t SessionPageData::*field, const char* what);
uint32_t screen_image(uint32_t LobbyImageData::*field, const char* what);

// Redraws the session screen (a failure is only reported).
void redraw(GuestContext& ctx);
// Writes `code` into the caller's screen-code word.
void set_screen_code(GuestContext& ctx, uint32_t screen_code, int32_t code);
// Copies bank text n into window w's text field.
void show_bank_text(GuestContext& ctx, int32_t w, int32_t n);

}  // namespace game::exe::pages
