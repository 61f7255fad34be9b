// The unit info panels: the five panel pictures and the shared drawing
// routines (Info-panel target, gauges of pips, icons, background strips),
// and a unit's derived values with the purchase of its orders and class.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/units/units.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the panel target and pictures ----

// The bitmap every panel routine draws into.
inline constexpr uint32_t kInfoPanelTargetPixels = 0x516768u;
inline constexpr uint32_t kInfoPanelTargetPitch = 0x51676cu;
inline uint32_t info_panel_pixels(GuestContext& ctx) { return ctx.read32(kInfoPanelTargetPixels); }
inline int32_t info_panel_pitch(GuestContext& ctx) { return ctx.read_i32(kInfoPanelTargetPitch); }
// The panels clip to the whole display.
inline constexpr int32_t kPanelClipWidth = 640;
inline constexpr int32_t kPanelClipHeight = 480;

// Five panel picture slots (1..5): picture block word, picture file name,
// 1028-byte palette record, palette file name, colour-table block word.
struct InfoPanelSlot {
  uint32_t picture_block, picture_name, palette, palette_name, colour_table;
};
inline constexpr InfoPanelSlot kInfoPanelSlots[5] = {
    {0x517b98u, 0x4ccb40u, 0x516770u, 0x4ccafcu, 0x516b74u},
    {0x517b9cu, 0x4ccaf4u, 0x516b78u, 0x4ccaecu, 0x516f7cu},
    {0x517ba0u, 0x4ccadcu, 0x516f80u, 0x4ccaccu, 0x517384u},
    {0x517ba4u, 0x4ccac0u, 0x517790u, 0x4ccab4u, 0x517b94u},
    {0x517ba8u, 0x4ccaa8u, 0x517388u, 0x4cca9cu, 0x51778cu},
};
constexpr const InfoPanelSlot& info_panel_slot(int n) { return kInfoPanelSlots[n - 1]; }

inline constexpr uint32_t kInfoPanelSourceText = 0x4ccb08u;
// DrawPanelTextBox's frame by kind 0..5.
inline constexpr uint32_t kPanelBoxFrameTable = 0x474068u;

// Loads the five panel pictures and builds their colour tables; 1, or 0 at
// the first file that can't be read.
GUEST_ROUTINE(LoadInfoPanelGraphics, 0x473a20, Cdecl, int32_t());
// Frees the pictures and colour tables; 1.
GUEST_ROUTINE(FreeInfoPanelGraphics, 0x473d10, Cdecl, int32_t());
// Aims every panel routine at the bitmap; 1.
GUEST_ROUTINE(SetInfoPanelTarget, 0x475100, Cdecl, int32_t(uint32_t pixels, int32_t pitch));
// A framed gauge of `filled` pips and total - filled empty ones; font `font`
// is aimed at the panel. 1, or 0 for a kind of 6 or more.
GUEST_ROUTINE(DrawPanelTextBox, 0x473ec0, Cdecl,
              int32_t(uint32_t kind, int32_t font, int32_t x, int32_t y, uint32_t total, uint32_t filled));
// Frame `frame` of slot 5 (A) or slot 3 (B) with its hot spot at (x, y);
// frame 0 for one past the picture's frames. 1.
GUEST_ROUTINE(DrawPanelIconA, 0x474080, Cdecl, int32_t(int32_t x, int32_t y, int32_t frame));
GUEST_ROUTINE(DrawPanelIconB, 0x474150, Cdecl, int32_t(int32_t x, int32_t y, int32_t frame));
// Copies a strip (90 or 375 pixels wide) of the full-width background picture
// in memory block `block` to the same columns of the target, ending on the
// display's last row. 0 when the block is not in use, else 1.
GUEST_ROUTINE(DrawPictureBlock, 0x4758f0, Cdecl,
              int32_t(uint32_t pixels, int32_t pitch, int32_t block, int32_t x, int32_t y, int32_t narrow));

// ---- a unit's derived values and purchases ----

inline constexpr int32_t kOrderFlagCount = kUnitOrderFlagCount;
// What a point of a raised value costs out of the unit's budget byte +24.
inline constexpr int32_t kRaiseCost = 12;

// Switches order `order` of the unit off, or on (paying for the values it
// raises; the cost goes to `cost_out`); 1, or 0 for an order outside 0..20.
GUEST_ROUTINE(ToggleUnitOrder, 0x4755d0, Cdecl, int32_t(uint32_t unit, int32_t order, uint32_t cost_out));
// Gives the unit class `cls` and pays for the values it raises; 1, or 0 for
// a class outside 0..49.
GUEST_ROUTINE(SetUnitClass, 0x475680, Cdecl, int32_t(uint32_t unit, int32_t cls, uint32_t cost_out));

}  // namespace game::exe

namespace game::exe {

// ---- unit templates and prices ----

// Template t (0..44) runs body UnitTemplateIndex[t] of UnitTemplateBodies.
inline constexpr uint32_t kUnitTemplateIndex = 0x4776a8u;   // 45 bytes
inline constexpr uint32_t kUnitTemplateBodies = 0x477648u;  // code addresses by body number
inline constexpr uint32_t kUnitTemplateCount = 45;
inline constexpr uint32_t kOrderPrice = 32;  // byte of an order record
// Added to every price before it is taken in tens.
inline constexpr int32_t kPriceBase = 50;

// Fills the 91-byte record at `unit` from template `templ` (low byte) for
// the current player: its name, class, orders and strength. The price goes
// to `price_out`, the last value the purchases reported to `last_out`. 1, or
// 0 when `unit` is 0.
GUEST_ROUTINE(BuildTemplateUnit, 0x476260, Cdecl,
              int32_t(uint32_t unit, uint32_t templ, uint32_t price_out, uint32_t last_out));
// The unit's price in tens from its class and order flags.
GUEST_ROUTINE(ComputeUnitPrice, 0x4776e0, Cdecl, int32_t(uint32_t unit));

}  // namespace game::exe

namespace game::exe {

// ---- the unit detail panel ----

// The icons of twelve of the unit's order flags from panel slot 2, in a grid
// at (x, y): layout 0 three by three cells of 18 x 18, layout 1 five by two
// of 19 x 15. Nothing for a unit not in use (or another layout).
GUEST_ROUTINE(DrawUnitDetailPanel, 0x475a60, Cdecl,
              void(uint32_t unit, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t layout));

}  // namespace game::exe

namespace game::exe {

// ---- the unit info panel ----

inline constexpr uint32_t kPanelBadgeTable = 0x474830u;  // badge kinds 1..5

// The whole panel of a unit into the target; 0 for a unit not in use, else
// 1. `compact` draws the state block alone.
GUEST_ROUTINE(DrawUnitInfoPanel, 0x4756d0, Cdecl,
              int32_t(uint32_t unit, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t compact,
                      int32_t font_a, int32_t font_b));
// The unit's name, white; 1.
GUEST_ROUTINE(DrawUnitCaption, 0x474bd0, Cdecl, int32_t(int32_t font, int32_t x, int32_t y, uint32_t unit));
// A status tag of text bank 3 right of the name; 1, or 0 when the name can't
// be measured.
GUEST_ROUTINE(DrawUnitStatusTag, 0x474c40, Cdecl,
              int32_t(int32_t font, int32_t x, int32_t y, uint32_t unit, uint32_t remainder, uint32_t level,
                      uint32_t amount));
// The state block: two pip columns, the kind, the level and current/maximum,
// the badges; 1.
GUEST_ROUTINE(DrawUnitStateTexts, 0x474dd0, Cdecl,
              int32_t(int32_t font, int32_t x, int32_t y, uint32_t kind, uint32_t current, uint32_t maximum,
                      uint32_t count_a, uint32_t count_b, uint32_t level, uint32_t unused, uint32_t badges));
// The four vertical bars; 1.
GUEST_ROUTINE(DrawUnitBarsBlock, 0x474850, Cdecl,
              int32_t(int32_t x, int32_t y, uint32_t first, uint32_t second, uint32_t fourth, uint32_t third_count));
// The class block: name, picture, emblem, value texts, wedge gauge, next
// class mark and badge; 1.
GUEST_ROUTINE(DrawUnitStatsBlock, 0x474220, Cdecl,
              int32_t(int32_t font, int32_t x, int32_t y, uint32_t cls, int32_t emblem, uint32_t name,
                      int32_t amount, int32_t max_amount, uint32_t used, uint32_t second, uint32_t badge,
                      int32_t value60, int32_t value49, uint32_t unused1, uint32_t unused2));
// A value in its frame; 1.
GUEST_ROUTINE(DrawUnitValueText, 0x474af0, Cdecl, int32_t(int32_t font, int32_t x, int32_t y, int32_t value));

}  // namespace game::exe
