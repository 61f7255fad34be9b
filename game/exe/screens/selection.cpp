// The selection of the local player's unit and the six-button order panel:
// its pictures, which orders the selected unit may give, the highlight under
// the pointer, the hint line, and orders chosen by key or button.
#include "exe/common/guest_text.h"
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/effects/effects.h"
#include "exe/map/map.h"
#include "exe/mission/info_panels.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/unit_targets.h"
#include "exe/units/units.h"

namespace game::exe {

namespace s = selection;

namespace {

// Keeps the selected unit and the order panel's state in guest words and turns pointer or key
// input into orders. UpdateOrderPanel works out the current button; HoverOrderPanel compares it
// with the lit one and has the highlight moved when they differ. A chosen order runs through
// SelectOrderAtCursor, which issues it, redraws the panel and deals with a unit that has no moves
// left. LoadOrderGraphics has to run first, because drawing takes its target, pitch, blocks and
// sounds from the words it stores. In the button and cell words -1 stands for none.
constexpr int32_t kNone = -1;

uint16_t selected_id(GuestContext& ctx) { return ctx.read16(s::kSelectedId); }

int32_t button_x(int32_t column) { return kOrderButtonX + kOrderButtonWidth * column; }
int32_t button_y(int32_t row) { return kOrderButtonY + kOrderButtonHeight * row; }

void set_order_colours(GuestContext& ctx) { SetBlitPalette(ctx, block_data_of(ctx, s::kColoursBlock)); }

void draw_order_button(GuestContext& ctx, int32_t column, int32_t row, uint32_t frame) {
  BlitClipped(ctx, block_data_of(ctx, s::kButtonsBlock), frame & 0xffu, ctx.read32(s::kPixels),
              ctx.read_i32(s::kPitch), button_x(column), button_y(row));
}

void clear_current_button(GuestContext& ctx) {
  ctx.write32(s::kCurrentColumn, 0xffffffffu);
  ctx.write32(s::kCurrentRow, 0xffffffffu);
  ctx.write32(s::kCurrentFrame, 0xffffffffu);
}

// The tests of the move-ahead order (frame 12); all of them are made.
bool any_way_ahead(GuestContext& ctx, uint32_t unit) {
  GuestFrame frame(ctx);
  const uint32_t nx = frame.alloc(4);
  const uint32_t ny = frame.alloc(4);
  bool found = GetFreeCellAheadMarker(ctx, selected_id(ctx), nx, ny) != -1;
  const uint8_t facing = ctx.read8(unit + kUnitFacing);
  if (GetNeighbourCell(ctx, facing, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), nx, ny, 1) == 1) {
    const int32_t x = ctx.read_i32(nx);
    const int32_t y = ctx.read_i32(ny);
    // The call stands left of the || so that it is made even when an earlier test has already
    // succeeded.
    found = IsWayAheadClear(ctx, x, y, facing) != 0 || found;
    found = IsMarker70CellFreeForUnit(ctx, unit, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 0 || found;
    found = IsCellOfKind2(ctx, unit, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 0 || found;
  }
  return found;
}

}  // namespace

void play_panned_sound(GuestContext& ctx, int32_t slot) {
  // The pan grows towards the left: with an option value of 1, x = 0 gives 3200, x = 320 gives 0
  // and x = 639 gives -3190. A failed pan is only logged, and the sound is still tried.
  const int32_t pan = 10 * (320 - GetMouseX(ctx)) * GetOptionWord0(ctx);
  if (SetSoundSlotControl(ctx, 1, slot, pan) == 0) debug_log(ctx, "sound not panned");
  if (PlaySoundSlot(ctx, slot, 0) == 0) debug_log(ctx, "sound not played");
}

GUEST_BODY(LoadOrderGraphics)(GuestContext& ctx, int32_t left, int32_t top, int32_t width, int32_t height,
                              int32_t drawing, uint32_t pixels, int32_t pitch, int32_t font, int32_t strip_block,
                              int32_t highlight_sound, int32_t order_sound, int32_t frame_sound) {
  // Both files are read before any of the words below is stored, so a failed load leaves the
  // panel's target, font and sounds as they were.
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, kOrderButtonsFile), s::kButtonsBlock) == 0) {
    debug_log(ctx, "order buttons not read");
    return 0;
  }
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, kOrderPaletteFile), s::kPalette, 0, 255) == 0) {
    debug_log(ctx, "order palette not read");
    return 0;
  }
  // The 16-bit colours depend on the display's pixel layout, so they are built here from the
  // palette just loaded, which therefore has to come first.
  BuildPalette16(ctx, s::kPalette, s::kColoursBlock, IsRgb565(ctx));
  ctx.write32(s::kViewLeft, static_cast<uint32_t>(left));
  ctx.write32(s::kViewTop, static_cast<uint32_t>(top));
  ctx.write32(s::kViewWidth, static_cast<uint32_t>(width));
  ctx.write32(s::kViewHeight, static_cast<uint32_t>(height));
  ctx.write32(s::kPanelDrawing, static_cast<uint32_t>(drawing));
  ctx.write32(s::kPixels, pixels);
  ctx.write32(s::kPitch, static_cast<uint32_t>(pitch));
  ctx.write32(s::kFont, static_cast<uint32_t>(font));
  ctx.write32(s::kStripBlock, static_cast<uint32_t>(strip_block));
  ctx.write32(s::kHighlightSound, static_cast<uint32_t>(highlight_sound));
  ctx.write32(s::kOrderSound, static_cast<uint32_t>(order_sound));
  ctx.write32(s::kFrameSound, static_cast<uint32_t>(frame_sound));
  clear_current_button(ctx);
  for (uint32_t word : {s::kLitColumn, s::kLitRow, s::kLitFrame}) ctx.write32(word, 0xffffffffu);
  ctx.write8(s::kHandleClass, 0);
  ClearSelection.call_original(ctx);
  ctx.write16(s::kNextId, kNoSelection);
  return 1;
}

// The index words are marked none, so that freeing again can't reach a block
// given out since.
GUEST_BODY(FreeOrderGraphics)(GuestContext& ctx) {
  if (!free_block_of(ctx, s::kButtonsBlock)) debug_log(ctx, "order buttons not freed");
  if (!free_block_of(ctx, s::kColoursBlock)) debug_log(ctx, "order colours not freed");
  return 1;
}

// Target, selected cell and cell action are reset together with the id. The current and lit button
// words are left alone; UpdateOrderPanel clears the current ones once it finds no selection.
GUEST_BODY(ClearSelection)(GuestContext& ctx) {
  ctx.write16(s::kSelectedId, kNoSelection);
  ctx.write32(s::kTargetX, 0xffffffffu);
  ctx.write32(s::kTargetY, 0xffffffffu);
  ctx.write32(s::kSelectedX, 0xffffffffu);
  ctx.write32(s::kSelectedY, 0xffffffffu);
  ctx.write32(s::kCellAction, 0);
  return 1;
}

// Stops ShowSelectedUnitInfo from drawing; the order buttons do not test this word.
GUEST_BODY(DisableOrderPanel)(GuestContext& ctx) { ctx.write32(s::kPanelDrawing, 0); }

GUEST_BODY(SelectOrderByKey)(GuestContext& ctx, uint32_t key) {
  // Cleared before anything else, so a mark left by an earlier order is gone after the next key,
  // even one that gives no order.
  ctx.write32(s::kUnitFinished, 0);
  if (GetTurnCounter(ctx) == 0) return 1;
  const int32_t kind = UpdateOrderPanel(ctx, -1, -1, key);
  if (kind == 0) return 0;
  return SelectOrderAtCursor(ctx, kind);
}

GUEST_BODY(SelectOrderAtCursor)(GuestContext& ctx, int32_t kind) {
  const int32_t x = ctx.read_i32(s::kSelectedX);
  const int32_t y = ctx.read_i32(s::kSelectedY);
  bool unit_gone = false;
  if (IssueSpecialOrder(ctx, x, y, kind) != 0) {
    if (GetSessionOption3IfOff(ctx) != 0) {
      if (GetMapCell(ctx, ctx.read32(s::kSelectedX), ctx.read32(s::kSelectedY)) == 0) return 1;
      ctx.write32(s::kOrderPhase, 0);
      ctx.write32(s::kPendingX, ctx.read32(s::kSelectedX));
      ctx.write32(s::kPendingY, ctx.read32(s::kSelectedY));
    }
    play_panned_sound(ctx, ctx.read_i32(s::kOrderSound));
    unit_gone = selected_id(ctx) == kNoSelection;
  }
  if (!unit_gone) {
    const uint32_t unit = GetUnit(ctx, selected_id(ctx));
    if (unit == 0) return 0;
    UpdateOrderPanel(ctx, GetMouseX(ctx), GetMouseY(ctx), kPointerKey);
    // The redraw below paints plain pictures over the old highlight. Marking none as lit makes
    // HoverOrderPanel, which DrawOrderButtons ends with, see a difference and light the button
    // under the pointer again; with the old value kept, equal frames would leave it dark.
    ctx.write32(s::kLitFrame, 0xffffffffu);
    DrawOrderButtons(ctx);
    if (ctx.read8(unit + kUnitMovesLeft) != 0) return 1;
  }
  // The unit is finished.
  if (GetSessionOption3IfOff(ctx) != 0) {
    // With this option on, the selection is not moved on here and only the flag is raised for
    // GetUnitFinishedFlag to report; otherwise the next unit is chosen at once.
    ctx.write32(s::kUnitFinished, 1);
  } else {
    SelectNextUnit(ctx, 0);
    ApplyGameViewMode(ctx);
  }
  return 1;
}

GUEST_BODY(HoverOrderPanel)(GuestContext& ctx) {
  if (GetTurnCounter(ctx) == 0 || GetRightButton(ctx) == 1) return 1;
  const uint32_t action = ctx.read32(s::kCellAction);
  // Cell actions 1 to 3 give the pointer to the objects in the view, so the buttons are not
  // updated meanwhile. The sound plays only when the handle found differs from the stored one, not
  // on each call.
  if (action >= 1 && action <= 3) {
    GuestFrame frame(ctx);
    const uint32_t handle = frame.alloc(4);
    const uint32_t distance = frame.alloc(4);
    FindListedObjectAt(ctx, GetMouseX(ctx) - ctx.read_i32(s::kViewLeft), GetMouseY(ctx) - ctx.read_i32(s::kViewTop),
                       640, 480, handle, distance);
    if (ctx.read32(handle) != ctx.read32(s::kHandle)) {
      if (PlaySoundSlot(ctx, ctx.read_i32(s::kHighlightSound), 0) == 0) debug_log(ctx, "handle sound");
      ctx.write32(s::kHandle, ctx.read32(handle));
    }
    return 1;
  }
  UpdateOrderPanel(ctx, GetMouseX(ctx), GetMouseY(ctx), kPointerKey);
  // Comparing with the lit frame keeps the sound and the blits from repeating while the pointer
  // rests on one button.
  if (ctx.read32(s::kCurrentFrame) != ctx.read32(s::kLitFrame)) DrawOrderButtonHighlight(ctx);
  return 1;
}

GUEST_BODY(GetSelection)(GuestContext& ctx, uint32_t id_out, uint32_t x_out, uint32_t y_out) {
  ctx.write16(id_out, ctx.read16(s::kSelectedId));
  ctx.write32(x_out, ctx.read32(s::kSelectedX));
  ctx.write32(y_out, ctx.read32(s::kSelectedY));
}

GUEST_BODY(SetSelection)(GuestContext& ctx, uint32_t id, int32_t x, int32_t y) {
  ctx.write16(s::kSelectedId, static_cast<uint16_t>(id));
  ctx.write32(s::kSelectedX, static_cast<uint32_t>(x));
  ctx.write32(s::kSelectedY, static_cast<uint32_t>(y));
}

// pick_text runs while bank 3 is selected, and its number is looked up in that bank. The bank
// selected before is put back afterwards, also when kNone means that no text is drawn.
void draw_hint_text(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t font,
                    const std::function<int32_t()>& pick_text) {
  SetFontTarget(ctx, font, pixels, pitch);
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, 3);
  const int32_t text = pick_text();
  if (text != kNone) {
    GuestFrame frame(ctx);
    const uint32_t buffer = frame.alloc(kOrderTextBytes);
    // The bank text comes with the user's files and may be longer than the
    // 128 bytes, which a whole copy would run past: it is cut to them.
    copy_guest_text(ctx, buffer, GetBankText(ctx, text), kOrderTextBytes);
    DrawFontText(ctx, font, buffer, 60, 22, 0, 0xffff, 0x632c, 0, 0, 0);
  }
  if (bank != kNone) SelectTextBank(ctx, bank);
}

GUEST_BODY(DrawOrderButtonHint)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t font) {
  const int32_t mx = GetMouseX(ctx);
  const int32_t my = GetMouseY(ctx);
  if (mx < 407 || mx > 494 || my < 381 || my > 462) return;
  draw_hint_text(ctx, pixels, pitch, font, [&ctx]() -> int32_t {
    const int32_t kind = GetOrderButtonKind(ctx, ctx.read_i32(s::kCurrentColumn), ctx.read_i32(s::kCurrentRow));
    if (kind < 1 || kind > 8) return kNone;
    // The table holds code addresses of the game's image, indexed by kind - 1. The switch maps
    // each known address to a text number of bank 3 or to none, and any other address goes to
    // bad_jump_target.
    const uint32_t body = jump_table_target(ctx, kOrderHintTable, static_cast<uint32_t>(kind - 1));
    switch (body) {
      case 0x472065: return 40;
      case 0x472069: return 41;
      case 0x47206d: return 42;
      case 0x472071: return 43;
      case 0x472075: return 44;
      case 0x472079: return 45;
      case 0x4720ab: return kNone;
      default: bad_jump_target(0x47205eu, body);
    }
  });
}

GUEST_BODY(GetOrderButtonKind)(GuestContext&, int32_t column, int32_t row) {
  // Indexed by column first: column 1, row 1 is kind 7. Kinds 4 and 6 have no button, and 0
  // answers for positions off the panel, which includes the -1 of a cleared current button.
  static constexpr int32_t kKinds[3][2] = {{1, 3}, {2, 7}, {5, 8}};
  if (column < 0 || column > 2 || row < 0 || row > 1) return 0;
  return kKinds[column][row];
}

GUEST_BODY(GetHoverCell)(GuestContext& ctx, uint32_t x_out, uint32_t y_out) {
  ctx.write32(x_out, ctx.read32(s::kTargetX));
  ctx.write32(y_out, ctx.read32(s::kTargetY));
}

GUEST_BODY(ShowTargetCellFrame)(GuestContext& ctx) {
  // The game reads through the cell and its ground object untested; its
  // callers have just accepted the cell, but a cell whose object id names no
  // object would be read through a null address: no frame is put up then.
  const uint32_t cell = GetMapCell(ctx, ctx.read32(s::kTargetX), ctx.read32(s::kTargetY));
  if (cell == 0) return;
  const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (object == 0) return;
  PlaceHoverMarkers(ctx, ctx.read_i32(object + 16), ctx.read_i32(object + 20), ctx.read_i32(object + 24));
  SetObjectModuleValue(ctx, 1);
}

GUEST_BODY(DrawOrderButtons)(GuestContext& ctx) {
  SetClipRect(ctx, 0, 0, 640, 480);
  set_order_colours(ctx);
  for (int32_t column = 0; column < 3; ++column) {
    for (int32_t row = 0; row < 2; ++row) {
      const int32_t frame = GetOrderButtonFrame(ctx, column, row);
      // An order that can't be given shows picture 0 instead of leaving the old picture standing.
      draw_order_button(ctx, column, row, frame == kNone ? 0u : static_cast<uint32_t>(frame));
    }
  }
  return HoverOrderPanel(ctx);
}

// A button's lit picture follows its plain one. Moving from frame 2 to frame 8 draws 2 at the old
// place and 9 at the new one. The old frame comes from the lit words and is not worked out anew.
void move_highlight(GuestContext& ctx, const HighlightWords& words,
                    const std::function<void(int32_t a, int32_t b, uint32_t frame)>& draw) {
  const int32_t lit = ctx.read_i32(words.lit_frame);
  if (lit != kNone) {
    SetBlitPalette(ctx, block_data_of(ctx, words.colours_block));
    draw(ctx.read_i32(words.lit_a), ctx.read_i32(words.lit_b), static_cast<uint32_t>(lit));
  }
  const int32_t a = ctx.read_i32(words.current_a);
  const int32_t b = ctx.read_i32(words.current_b);
  const int32_t frame = ctx.read_i32(words.current_frame);
  // Stored before the test for none, so that leaving the buttons also clears the lit state; no
  // sound is played then.
  ctx.write32(words.lit_a, static_cast<uint32_t>(a));
  ctx.write32(words.lit_b, static_cast<uint32_t>(b));
  ctx.write32(words.lit_frame, static_cast<uint32_t>(frame));
  if (frame == kNone) return;
  SetBlitPalette(ctx, block_data_of(ctx, words.colours_block));
  draw(a, b, static_cast<uint32_t>(frame + 1));
  play_panned_sound(ctx, ctx.read_i32(words.sound));
}

GUEST_BODY(DrawOrderButtonHighlight)(GuestContext& ctx) {
  static constexpr HighlightWords kWords{s::kCurrentColumn, s::kCurrentRow, s::kCurrentFrame, s::kLitColumn,
                                         s::kLitRow,        s::kLitFrame,   s::kColoursBlock,  s::kHighlightSound};
  move_highlight(ctx, kWords, [&ctx](int32_t column, int32_t row, uint32_t frame) {
    draw_order_button(ctx, column, row, frame);
  });
}

GUEST_BODY(GetOrderButtonFrame)(GuestContext& ctx, int32_t column, int32_t row) {
  if (selected_id(ctx) == kNoSelection) return kNone;
  const uint32_t unit = GetUnit(ctx, selected_id(ctx));
  if (unit == 0) return 0;
  const int32_t kind = GetOrderButtonKind(ctx, column, row);
  // Unsigned, so kind 0 wraps to the largest value and is refused along with kinds above 8.
  if (static_cast<uint32_t>(kind - 1) >= 8) return kNone;
  const uint8_t moves = ctx.read8(unit + kUnitMovesLeft);
  const uint8_t type_kind = ctx.read8(unit_type_of(ctx, unit) + kTypeKind);
  const uint32_t body = jump_table_target(ctx, kOrderFrameTable, static_cast<uint32_t>(kind - 1));
  switch (body) {
    case 0x4725d9: return GetUnitClassFlag(ctx, unit) != 0 ? 2 : kNone;
    case 0x4725f4: {
      const uint8_t bonus = ctx.read8(unit + kUnitBonusMoves);
      return bonus != 0 && bonus != 255 && moves != 0 ? 8 : kNone;
    }
    case 0x47261c: return IsFrontOrOwnCountBelowMax(ctx, unit) != 0 && moves != 0 ? 4 : kNone;
    // Moves left are not asked for here, so this order stays open to a unit that has none.
    case 0x472641: return ctx.read8(unit + kUnitSpecialMark) == 0 && type_kind != 3 ? 10 : kNone;
    case 0x472670: return GetUnitClassLimit(ctx, unit) != 0 ? 6 : kNone;
    case 0x47268b:
      if (type_kind == 3 || moves == 0) return kNone;
      return any_way_ahead(ctx, unit) ? 12 : kNone;
    default: bad_jump_target(0x4725d2u, body);
  }
}

// Records the button for a pointer position or a key in the current words and answers its kind, or
// 0 when the order can't be given now. For a position on the panel, column and row are stored
// either way, which lets the hint line name an order that is barred at the moment.
GUEST_BODY(UpdateOrderPanel)(GuestContext& ctx, int32_t x, int32_t y, uint32_t key) {
  if (selected_id(ctx) == kNoSelection) {
    clear_current_button(ctx);
    return 0;
  }
  const uint8_t code = static_cast<uint8_t>(key);
  if (code == kPointerKey) {
    if (x <= 403 || x >= 495 || y <= 381 || y >= 479) {
      clear_current_button(ctx);
      return 0;
    }
    const int32_t column = (x - kOrderButtonX) / kOrderButtonWidth;
    const int32_t row = (y - kOrderButtonY) / kOrderButtonHeight;
    ctx.write32(s::kCurrentColumn, static_cast<uint32_t>(column));
    ctx.write32(s::kCurrentRow, static_cast<uint32_t>(row));
    const int32_t frame = GetOrderButtonFrame(ctx, column, row);
    ctx.write32(s::kCurrentFrame, static_cast<uint32_t>(frame));
    return frame == kNone ? 0 : GetOrderButtonKind(ctx, column, row);
  }
  int32_t kind = 0;
  // The subtraction wraps in 8 bits, so one test bounds both ends: 67 becomes 255 and fails, while
  // 68 to 87 become 0 to 19. The byte table then turns that offset into an index of the address
  // table.
  if (static_cast<uint8_t>(code - 68) < 20) {
    const uint32_t body = jump_table_target(ctx, kOrderKeyTable, ctx.read8(kOrderKeyBytes + code - 68));
    switch (body) {
      case 0x47375a: kind = 1; break;
      case 0x473761: kind = 2; break;
      case 0x473768: kind = 5; break;
      case 0x47376f: kind = 7; break;
      case 0x473776: kind = 8; break;
      case 0x47377d: kind = 3; break;
      case 0x473784: kind = 0; break;
      default: bad_jump_target(0x473747u, body);
    }
  }
  // For kind 0 nothing is written and the words keep the former button, but the answer is still 0,
  // since kind is what gets returned.
  GetOrderButtonCell(ctx, kind, s::kCurrentColumn, s::kCurrentRow);
  const int32_t frame =
      GetOrderButtonFrame(ctx, ctx.read_i32(s::kCurrentColumn), ctx.read_i32(s::kCurrentRow));
  ctx.write32(s::kCurrentFrame, static_cast<uint32_t>(frame));
  return frame == kNone ? 0 : kind;
}

// Goes from kind to button, the reverse of GetOrderButtonKind. The two outputs are written only
// when the answer is 1.
GUEST_BODY(GetOrderButtonCell)(GuestContext& ctx, int32_t kind, uint32_t column_out, uint32_t row_out) {
  if (kind < 1 || kind > 8) return 0;
  const uint32_t body = jump_table_target(ctx, kOrderCellTable, static_cast<uint32_t>(kind - 1));
  int32_t column = 0, row = 0;
  switch (body) {
    case 0x473825: column = 0, row = 0; break;
    case 0x47383f: column = 0, row = 1; break;
    case 0x473859: column = 1, row = 0; break;
    case 0x473873: column = 1, row = 1; break;
    case 0x47388d: column = 2, row = 0; break;
    case 0x4738a7: column = 2, row = 1; break;
    case 0x4738c1: return 0;
    default: bad_jump_target(0x47381eu, body);
  }
  ctx.write32(column_out, static_cast<uint32_t>(column));
  ctx.write32(row_out, static_cast<uint32_t>(row));
  return 1;
}

GUEST_BODY(SpawnSelectionMarker)(GuestContext& ctx) {
  if (GetOptionWord8(ctx) == 1 || selected_id(ctx) == kNoSelection) return;
  // Cells are passed as bytes, so only the low byte of each 32-bit word is read. After
  // ClearSelection that would be 255, which the test for a selection keeps out.
  SpawnEffectKind14AtCell(ctx, ctx.read8(s::kSelectedX), ctx.read8(s::kSelectedY));
}

// Raised by SelectOrderAtCursor and cleared by SelectOrderByKey; reading does not clear it.
GUEST_BODY(GetUnitFinishedFlag)(GuestContext& ctx) { return ctx.read_i32(s::kUnitFinished); }

GUEST_BODY(ShowSelectedUnitInfo)(GuestContext& ctx) {
  if (ctx.read32(s::kPanelDrawing) == 0 || selected_id(ctx) == kNoSelection) return;
  const uint32_t unit = GetUnit(ctx, selected_id(ctx));
  if (unit == 0) return;
  const uint32_t pixels = ctx.read32(s::kPixels);
  const int32_t pitch = ctx.read_i32(s::kPitch);
  // The background strip goes first, at the same corner, which wipes the previous unit's text
  // before the new panel is drawn.
  DrawPictureBlock(ctx, pixels, pitch, ctx.read_i32(s::kStripBlock), 60, 415, 0);
  const int32_t font = ctx.read_i32(s::kFont);
  DrawUnitInfoPanel(ctx, unit, pixels, pitch, 60, 415, 0, font, font);
}

GUEST_BODY(SetOrderPhase)(GuestContext& ctx, int32_t value) {
  ctx.write32(s::kOrderPhase, static_cast<uint32_t>(value));
  return value;
}

// Any value other than 0 counts, while HoverOrderPanel acts on 1 to 3 alone.
GUEST_BODY(HasCellAction)(GuestContext& ctx) { return ctx.read32(s::kCellAction) != 0 ? 1 : 0; }

}  // namespace game::exe
