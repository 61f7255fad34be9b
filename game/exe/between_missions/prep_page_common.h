// Small helpers the pages of the between-mission screen share.
#pragma once

#include <cstdint>

#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "exe/common/guest_format.h"
#include "exe/common/shared_texts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/text_banks.h"
#include "exe/scripts/mission_scripts.h"

namespace game::exe::prep {

using texts::kFormatOneNumber;
using texts::kFormatOneText;
using texts::kFormatTextAndNumber;

inline int32_t word(GuestContext& ctx, uint32_t at) { return ctx.read_i32(at); }
inline void set(GuestContext& ctx, uint32_t at, int32_t value) { ctx.write32(at, static_cast<uint32_t>(value)); }


// A number as a bank text, through the local buffer `buffer`.
inline void set_number_text(GuestContext& ctx, int32_t n, uint32_t buffer, int32_t value, bool with_sprintf,
                            const char* what) {
  if (with_sprintf) guest_sprintf(ctx, buffer, kFormatOneNumber, value);
  else guest_wsprintf(ctx, buffer, kFormatOneNumber, value);
  if (SetBankText(ctx, n, buffer) == 0) debug_log(ctx, what);
}

// Draw hook, page number and script event variable A, then the screen's
// menu script; false (reported) when the script failed.
inline bool run_page_script(GuestContext& ctx, uint32_t hook, int32_t page, const char* what) {
  SetMenuRedrawCallback(ctx, hook);
  set(ctx, kPrepPage, page);
  set(ctx, kScriptEventVars, page);
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, kPrepMenuScript)) == 0) {
    debug_log(ctx, what);
    return false;
  }
  return true;
}

inline void press_under_mouse(GuestContext& ctx) { PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx)); }

}  // namespace game::exe::prep
