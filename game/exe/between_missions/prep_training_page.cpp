// The training list of the between-mission screen: every unit class or
// order record of the level range that the shown unit could take, with name
// fields to choose one, icons, prices and the attribute points missing; and
// the list's commands.
#include "exe/between_missions/prep_unit_page_common.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/primitives.h"
#include "exe/mission/info_panels.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace prep;

namespace {

// Windows 0 to 27 can carry a command; RunTrainingListCommand checks this bound before it reads
// the byte table.
constexpr int32_t kListWindows = 28;
// Entry 0 of the list sits in window 4, entry 1 in window 5 and so on. Opening the page and
// decoding a click both count from here, so they must change together.
constexpr int32_t kFirstNameWindow = 4;
// An offset into the unit record, although kOrderPicture has the same value for order records.
constexpr uint32_t kOrderFlag1 = 34;  // byte of order record 1, also barring record 0

// The grid: two columns, a row every 35 pixels.
struct Cell {
  int32_t x = 80;
  int32_t y = 70;
  // From (80, 70) the next cell is (330, 70); the step after that reaches x 580, past 500, and
  // wraps to (80, 105).
  void next() {
    x += 250;
    if (x > 500) {
      x = 80;
      y += 35;
    }
  }
};

// The list's entries in order: the next one after `previous`, or false.
bool next_entry(GuestContext& ctx, bool orders, int32_t previous, uint32_t found) {
  // The walk depends on the mode and the level range alone, not on the unit or its balance.
  // Filling the name fields, drawing the icons and decoding a click each repeat it, so an entry
  // keeps the same place in all three.
  const int32_t lo = level_low(ctx), hi = level_high(ctx);
  const int32_t result = orders ? FindNextOrderRecordInRange(ctx, previous, lo, hi, 0, found)
                                : FindNextClassInRange(ctx, previous, lo, hi, 0, found);
  return result != 0;
}

// A unit can hold several orders, one flag byte each, but has just one class, so the class test is
// a comparison of indexes.
bool has_it(GuestContext& ctx, bool orders, uint32_t unit, uint32_t n) {
  return orders ? ctx.read8(unit + kUnitOrderFlags + n) == 1 : n == ctx.read8(unit + kUnitClassIndex);
}

// An entry the unit already has counts as unavailable. Otherwise the balance must cover the price
// and the training must cover the missing points at 12 per point: training 30 covers 2 points (24)
// but not 3 (36).
bool available(GuestContext& ctx, bool orders, uint32_t unit, uint32_t n) {
  if (has_it(ctx, orders, unit, n)) return false;
  const int32_t training = ctx.read8(unit + kUnitSecondStrength);
  if (orders)
    return balance(ctx) >= ctx.read8(order_record(n) + kOrderPrice) &&
           12 * GetOrderPanelValues(ctx, n, unit, 0) <= training && (n != 0 || ctx.read8(unit + kOrderFlag1) != 1);
  return balance(ctx) >= ctx.read8(unit_class_record(n) + kClassPrice) &&
         12 * GetClassValues(ctx, n, unit, 0) <= training;
}

// The buffer is the caller's scratch space and is overwritten by each label.
void draw_label(GuestContext& ctx, uint32_t bg, int32_t pitch, uint32_t buffer, int32_t label, int32_t value,
                int32_t x, int32_t y) {
  guest_wsprintf(ctx, buffer, kFormatTextAndNumber, GetBankText(ctx, label), value);
  SetFontTarget(ctx, GetFont(ctx, 0), bg, pitch);
  DrawFontText(ctx, GetFont(ctx, 0), buffer, x, y, 0, 0xa4b0, 0x5a87, 0, 0, 0);
}

}  // namespace

GUEST_BODY(OpenTrainingListPage)(GuestContext& ctx) {
  if (!run_page_script(ctx, DrawTrainingListPage.address, 5, "OpenTrainingListPage: menu script")) return 0;
  const uint32_t unit = shown_unit(ctx);
  const bool orders = unit_page_mode(ctx) == kModeOrders;
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  const uint32_t found = frame.alloc(4);
  set_number_text(ctx, 155, buffer, balance(ctx), false, "OpenTrainingListPage: text 155");
  // Shown in whole points, the unit in which the missing points are listed: a stored 30 appears as
  // 2.
  set_number_text(ctx, 156, buffer, ctx.read8(unit + kUnitSecondStrength) / 12, false, "OpenTrainingListPage: text 156");

  int32_t window = kFirstNameWindow;
  Cell cell;
  // Starting from -1 asks for the first entry. The word at `found` carries the position to the
  // next step, so the body must leave it alone.
  for (int32_t previous = -1; next_entry(ctx, orders, previous, found); previous = word(ctx, found)) {
    const auto n = static_cast<uint32_t>(word(ctx, found));
    const bool owned = has_it(ctx, orders, unit, n);
    const uint32_t name = orders ? order_record(n) + kOrderName : unit_class_record(n) + kClassName;
    guest_wsprintf(ctx, buffer, owned ? kTrainingOwnedFormat : kFormatOneText, name);
    // Owned entries also take the dark colours, since available() refuses them; their own format
    // and font 1 tell them apart from entries that are merely out of reach.
    uint32_t c1 = 0xffff, c2 = 0xa514, c3 = 0x5acb;
    if (!available(ctx, orders, unit, n)) {
      c1 = orders ? 0xc800 : 0xf800;
      c2 = 0x6000;
      c3 = 0x2800;
    }
    // A refused field ends the opening at once: fields already filled stay, and the screen is not
    // redrawn.
    if (SetTextWindowText(ctx, window, GetFont(ctx, owned ? 1 : 0), buffer, cell.x + 60, cell.y, 200, 30, c1, c2,
                          c3) == 0) {
      debug_log(ctx, "OpenTrainingListPage: name field");
      return 0;
    }
    ++window;
    cell.next();
  }
  RedrawPrepScreen(ctx);
  press_under_mouse(ctx);
  return 1;
}

GUEST_BODY(DrawTrainingListPage)(GuestContext& ctx) {
  // Must come first: it repaints the map area of the menu background, into which the icons, labels
  // and lines below are then drawn.
  DrawDimmedMapView(ctx, GetGameMode(ctx) == 1 ? 0 : 1);
  const uint32_t unit = shown_unit(ctx);
  const bool orders = unit_page_mode(ctx) == kModeOrders;
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kFormatRoom);
  const uint32_t found = frame.alloc(4);
  Cell cell;
  for (int32_t previous = -1; next_entry(ctx, orders, previous, found); previous = word(ctx, found)) {
    const auto n = static_cast<uint32_t>(word(ctx, found));
    const uint32_t bg = GetMenuBackgroundPixels(ctx);
    const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
    // The label baseline, from which the other parts are measured upwards. In the first row it is
    // 99, with the icon at 80 and the horizontal line at 87.
    const int32_t y = cell.y + 29;
    SetInfoPanelTarget(ctx, bg, pitch);
    int32_t price, missing;
    if (orders) {
      DrawPanelIconA(ctx, cell.x + 30, y - 19, ctx.read8(order_record(n) + kOrderPicture));
      price = ctx.read8(order_record(n) + kOrderPrice);
      missing = GetOrderPanelValues(ctx, n, unit, 0);
    } else {
      DrawPanelIconB(ctx, cell.x + 50, y - 19, ctx.read8(unit_class_record(n) + kClassPicture));
      price = ctx.read8(unit_class_record(n) + kClassPrice);
      missing = GetClassValues(ctx, n, unit, 0);
    }
    draw_label(ctx, bg, pitch, buffer, 92, price, cell.x + 60, y);
    draw_label(ctx, bg, pitch, buffer, 91, missing, cell.x + 120, y);
    DrawLine(ctx, bg, cell.x + 57, y - 12, kRunRight, 180, 0x3186, pitch, IsRgb565(ctx));
    DrawLine(ctx, bg, cell.x + 57, y - 27, kRunDown, 30, 0x3186, pitch, IsRgb565(ctx));
    cell.next();
  }
}

GUEST_BODY(RunTrainingListCommand)(GuestContext& ctx, int32_t window, uint32_t /*code*/) {
  // The unsigned comparison turns away negative window numbers too.
  if (static_cast<uint32_t>(window) >= kListWindows) return 0;
  // Two lookups: the window's byte picks an entry of the jump table, so several windows can share
  // one command.
  const uint32_t target = jump_table_target(ctx, kTrainingListTable, ctx.read8(kTrainingListBytes + window));
  const int32_t mode = unit_page_mode(ctx);
  switch (target) {
    case 0x45b957:  // the other list
      // The mode has to change before the page reopens, because opening reads it to choose the
      // list.
      if (mode == kModeClasses) set(ctx, kPrepUnitPageMode, kModeOrders);
      else if (mode == kModeOrders) set(ctx, kPrepUnitPageMode, kModeClasses);
      OpenTrainingListPage(ctx);
      break;
    case 0x45b962:
    case 0x45b97d:
      set(ctx, kPrepUnitPageMode, kModeClasses);
      OpenTrainingListPage(ctx);
      break;
    case 0x45b998:
      set(ctx, kPrepUnitPageMode, kModeOrders);
      OpenTrainingListPage(ctx);
      break;
    case 0x45b9a2: OpenTrainingListPage(ctx); break;
    case 0x45b9b3: {  // a name field: the unit page for its entry
      // Only the name fields, from window 4 on, stand for an entry: a lower
      // window would leave the choice at -1, which names no class or record
      // for the unit page to read.
      if (window < kFirstNameWindow) {
        debug_log(ctx, "RunPrepScreenPage: no list entry");
        break;
      }
      if (mode == kModeClasses || mode == kModeOrders) {
        const bool orders = mode == kModeOrders;
        GuestFrame frame(ctx);
        const uint32_t found = frame.alloc(4);
        set(ctx, found, 0);
        int32_t choice = -1;
        // Replays the walk up to the clicked field: window 4 takes one step and gives the first
        // entry, window 6 takes three and gives the third.
        for (int32_t k = 0; k < window - 3; ++k) {
          next_entry(ctx, orders, choice, found);
          choice = word(ctx, found);
        }
        set(ctx, orders ? kPrepOrderChoice : kPrepClassChoice, choice);
      }
      // Opened after the choice is stored; in any other mode both choices keep their former
      // values.
      OpenUnitClassPage(ctx, 1);
      break;
    }
    default: break;  // the common exit
  }
  return 0;
}

}  // namespace game::exe
