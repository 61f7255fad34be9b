// Roster deployment in round 0: the current player puts roster units on the
// deployment cells and may take them back, browsing the roster on the panel.
#include "exe/display/mouse.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"

namespace game::exe {

namespace d = deployment;

namespace {

// Lets the current player browse the roster and place or take back units by mouse, with its state
// in guest memory. InitRosterDeployment must run first, as it stores the view rectangle, picture,
// font and sounds that the other routines read. HandleRosterDeployment then takes each click: a
// hit on the panel changes the chosen entry, a hit on a deployment cell places that entry or
// returns the unit there. The chosen index is -1 while the roster is empty and is brought back
// into range after a placement, before the panel is drawn.
int32_t chosen(GuestContext& ctx) { return ctx.read_i32(d::kChosen); }
void choose(GuestContext& ctx, int32_t entry) { ctx.write32(d::kChosen, static_cast<uint32_t>(entry)); }
int32_t roster_count(GuestContext& ctx) { return CountRosterUnits(ctx, GetCurrentPlayer(ctx)); }

// Takes the address of the word that holds the sound slot, not the slot itself. A sound that can't
// be played is logged and doesn't stop the deployment.
void play(GuestContext& ctx, uint32_t slot_word) {
  if (PlaySoundSlot(ctx, ctx.read_i32(slot_word), 0) == 0) debug_log(ctx, "deployment sound not played");
}

// The facing of a unit placed on (x, y), by the quarter of the map: x is
// compared with half the row count (0x419a50) and y with half the row length.
uint32_t quarter_facing(GuestContext& ctx, int32_t x, int32_t y) {
  // Halves are rounded down, so with a width of 25 an x of 11 is in the lower half and 12 in the
  // upper.
  const int32_t w = GetMissionMapWidth(ctx) / 2;
  const int32_t h = GetMissionMapHeight(ctx) / 2;
  if (x < w) return y < h ? 6 : 4;
  return y < h ? 5 : 7;
}

}  // namespace

GUEST_BODY(InitRosterDeployment)(GuestContext& ctx, int32_t left, int32_t top, int32_t width, int32_t height,
                                 int32_t shown, uint32_t pixels, int32_t pitch, int32_t font, int32_t strip_block,
                                 int32_t place_sound, int32_t browse_sound) {
  ctx.write32(d::kViewLeft, static_cast<uint32_t>(left));
  ctx.write32(d::kViewTop, static_cast<uint32_t>(top));
  ctx.write32(d::kViewWidth, static_cast<uint32_t>(width));
  ctx.write32(d::kViewHeight, static_cast<uint32_t>(height));
  ctx.write32(d::kShown, static_cast<uint32_t>(shown));
  ctx.write32(d::kPixels, pixels);
  ctx.write32(d::kPitch, static_cast<uint32_t>(pitch));
  ctx.write32(d::kFont, static_cast<uint32_t>(font));
  ctx.write32(d::kStripBlock, static_cast<uint32_t>(strip_block));
  ctx.write32(d::kPlaceSound, static_cast<uint32_t>(place_sound));
  ctx.write32(d::kBrowseSound, static_cast<uint32_t>(browse_sound));
  // Must precede the drawing, which reads the chosen entry: 0 for the first one, -1 for an empty
  // roster.
  choose(ctx, roster_count(ctx) != 0 ? 0 : -1);
  DrawRosterEntryPanel(ctx);
  return 1;
}

GUEST_BODY(DrawRosterEntryPanel)(GuestContext& ctx) {
  if (ctx.read32(d::kShown) == 0) return 1;
  const uint32_t pixels = ctx.read32(d::kPixels);
  const int32_t pitch = ctx.read_i32(d::kPitch);
  // The background goes down first and covers the previous entry, so an empty roster leaves a
  // blank strip.
  DrawPictureBlock(ctx, pixels, pitch, ctx.read_i32(d::kStripBlock), 60, 415, 0);
  if (chosen(ctx) == -1) return 1;
  const int32_t font = ctx.read_i32(d::kFont);
  DrawUnitInfoPanel(ctx, roster_entry(GetCurrentPlayer(ctx), chosen(ctx)), pixels, pitch, 60, 415, 0, font, font);
  return 1;
}

// Tells which half of the panel the mouse is on: 2 for the left, which steps back, 1 for the
// right, which steps forward, -1 for neither. The borders belong to the halves, but x = 220
// between them is a gap.
GUEST_BODY(HitTestRosterPanel)(GuestContext& ctx) {
  const int32_t x = GetMouseX(ctx);
  const int32_t y = GetMouseY(ctx);
  if (y < 386 || y > 458) return -1;
  if (x >= 48 && x <= 219) return 2;
  if (x >= 221 && x <= 393) return 1;
  return -1;
}

// Handles a click for cell (x, y) in round 0. A result of 0 leaves the click unused: another
// round, a point outside the view, or a unit that can't be taken back. Clicks on the panel or on a
// cell not meant for deployment give 1 even when nothing changes.
GUEST_BODY(HandleRosterDeployment)(GuestContext& ctx, uint32_t x, uint32_t y) {
  if (GetTurnCounter(ctx) != 0) return 0;
  const int32_t half = HitTestRosterPanel(ctx);
  if (half == 1 || half == 2) {
    if (chosen(ctx) == -1) return 1;
    play(ctx, d::kBrowseSound);
    if (half == 1) {
      // Browsing wraps at both ends: with five entries, forward from 4 gives 0 and back from 0
      // gives 4.
      const int32_t next = chosen(ctx) + 1;
      choose(ctx, next < roster_count(ctx) ? next : 0);
    } else {
      choose(ctx, chosen(ctx) == 0 ? roster_count(ctx) - 1 : chosen(ctx) - 1);
    }
    DrawRosterEntryPanel(ctx);
    return 1;
  }
  const int32_t mx = GetMouseX(ctx);
  const int32_t my = GetMouseY(ctx);
  const int32_t left = ctx.read_i32(d::kViewLeft);
  const int32_t top = ctx.read_i32(d::kViewTop);
  if (mx < left || my < top || mx > left + ctx.read_i32(d::kViewWidth) || my > top + ctx.read_i32(d::kViewHeight)) {
    return 0;
  }
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return 1;
  const uint8_t cls = ctx.read8(cell + kCellClass);
  if (cls < kCellDeployFirst || cls > kCellDeployLast) return 1;
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  const auto sx = static_cast<int32_t>(x);
  const auto sy = static_cast<int32_t>(y);
  if (id != kNoSelection) {
    const uint32_t unit = GetUnit(ctx, id);
    // Only units carrying the roster mark can go back; others on a deployment cell stay where they
    // are.
    if (unit == 0 || ctx.read8(unit + kUnitRosterMark) == 0) return 0;
    play(ctx, d::kPlaceSound);
    if (ReturnUnitToRoster(ctx, GetCurrentPlayer(ctx), sx, sy) == 0) return 0;
    // The roster was empty until this unit came back, so its first entry becomes the chosen one.
    if (chosen(ctx) == -1) choose(ctx, 0);
    DrawRosterEntryPanel(ctx);
    SetShowActionsFlag(ctx, 1);
    return 1;
  }
  if (chosen(ctx) != -1) {
    play(ctx, d::kPlaceSound);
    const uint32_t facing = quarter_facing(ctx, sx, sy);
    // A refused placement is just logged; the code below still refreshes the panel and the click
    // counts as used.
    if (DeployRosterEntry(ctx, GetCurrentPlayer(ctx), chosen(ctx), sx, sy, facing) == 0) {
      debug_log(ctx, "roster unit not placed");
    }
  }
  SetShowActionsFlag(ctx, 1);
  // Counted again because a placement can shorten the roster. If the last entry was chosen, say
  // index 2 with two entries left, the choice moves to 1; otherwise the index stays and names
  // whatever entry is there now.
  const int32_t count = roster_count(ctx);
  if (count == 0) {
    choose(ctx, -1);
  } else if (chosen(ctx) >= count) {
    choose(ctx, count - 1);
  }
  DrawRosterEntryPanel(ctx);
  return 1;
}

}  // namespace game::exe
