// The in-game panel: two strips of nine button places at the screen's left
// and right edges, their pictures (with those of the overview map), the
// highlight and name of the button under the pointer, clicks and keys, and
// the right button over the 3D view.
#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/units/units.h"

namespace game::exe {

namespace p = game_panel;

namespace {

// Places, draws and resolves the in-game panel's buttons, sharing the hover words and the lit
// words in guest memory. A pointer position or a key goes through HitTestGamePanel, which records
// strip, row and frame in the hover words and returns a command code from 1 to 16, or 0 for
// nothing to do; clicks and keys pass that code to GameMenuCommand. Place, code, frame and hint
// text are linked by guest jump tables, whose entries select the switch cases. Buttons are drawn
// into the picture given to LoadGamePanelGraphics, so that must succeed before anything here
// draws.
constexpr int32_t kNone = -1;
constexpr int32_t kLeftX = 11, kRightX = 594, kTopY = 66, kRowHeight = 31;

int32_t strip_x(int32_t strip) { return strip != 0 ? kRightX : kLeftX; }
int32_t row_y(int32_t row) { return kTopY + kRowHeight * row; }

// The frame is cut to its low byte, so -1 would ask for picture 255; callers must replace or
// filter out kNone first. The blitter's current palette has to be the buttons' own.
void draw_panel_button(GuestContext& ctx, int32_t strip, int32_t row, uint32_t frame) {
  BlitClipped(ctx, block_data_of(ctx, p::kButtonsBlock), frame & 0xffu, ctx.read32(p::kPixels),
              ctx.read_i32(p::kPitch), strip_x(strip), row_y(row));
}

// All ones reads back as -1, which the row and strip checks in GetPanelButtonIndex reject, so a
// cleared hover resolves to no button.
void clear_hover(GuestContext& ctx) {
  for (uint32_t word : {p::kHoverStrip, p::kHoverRow, p::kHoverFrame}) ctx.write32(word, 0xffffffffu);
}

// The availability tests of one button, made in order up to the first that
// fails; its frame, or -1.
int32_t button_frame(GuestContext& ctx, uint32_t body) {
  // False in round 0, so a button that needs it stays unavailable during deployment.
  auto turn = [&] { return GetTurnCounter(ctx) != 0; };
  auto one_player = [&] { return CountActivePlayers(ctx) == 1; };
  auto single_side = [&] { return IsMultiSideGame(ctx) == 0; };
  auto plain_mode = [&] {
    const uint32_t mode = GetGameMode(ctx);
    return mode == 1 || mode == 3;
  };
  auto option6_not = [&](int32_t value) { return GetOptionWord6(ctx) != value; };
  // Slots 31 and 33 are written by the automatic saves on entering the game screen; the buttons
  // that test them depend on those saves being there.
  auto saved = [&](int32_t slot) { return GetSaveSlotInUse(ctx, slot) != 0; };
  auto frame_if = [](bool available, int32_t frame) { return available ? frame : kNone; };
  switch (body) {
    case 0x451a97: return frame_if(turn() && GetSessionOption3IfOff(ctx) == 0, 10);
    case 0x451aba: return frame_if(one_player() && single_side(), 4);
    case 0x451ade: return frame_if(one_player() && single_side() && turn() && plain_mode(), 2);
    case 0x451b27: return frame_if(option6_not(2) && saved(32) && turn() && plain_mode(), 8);
    case 0x451b75: return frame_if(option6_not(2) && turn() && one_player() && single_side(), 6);
    case 0x451bb4: return 16;
    // In round 0 this button needs the current player to own at least one unit; from round 1 on it
    // is there without that test.
    case 0x451bbd:
      return frame_if(turn() || FindFirstUnitOfPlayer(ctx, GetCurrentPlayer(ctx)) != kNoSelection, 12);
    case 0x451bed: return frame_if(turn(), 26);
    case 0x451c03: return 24;
    case 0x451c0c: return frame_if(turn(), 28);
    case 0x451c22: return 20;
    case 0x451c2b: return 14;
    // Several active players rule this button out unless the game is a multi-side one.
    case 0x451c34: return frame_if(turn() && (one_player() || !single_side()), 18);
    case 0x451c61: return frame_if(turn(), 22);
    case 0x451c77:
      // The 33 passed to saved() is a save slot, while the last 33 is the picture frame; the two
      // are unrelated.
      return frame_if(option6_not(2) && option6_not(1) && turn() && saved(33) && one_player() && single_side(), 33);
    case 0x451cc2:
      return frame_if(option6_not(2) && option6_not(1) && turn() && saved(31) && one_player() && single_side(), 35);
    default: bad_jump_target(0x451a90u, body);
  }
}

}  // namespace

// Returns 0 at the first file that can't be read and keeps the blocks loaded until then, which
// FreeGamePanelGraphics releases through their index words. The hover, lit and target words are
// set only after all the loads, so they aren't renewed by a failed call.
GUEST_BODY(LoadGamePanelGraphics)(GuestContext& ctx, int32_t a1, int32_t a2, int32_t a3, int32_t a4, uint32_t pixels,
                                  int32_t pitch, int32_t hover_sound, int32_t click_sound, int32_t view_sound) {
  // The game screen passes the 3D view's left, top, width and height here.
  const int32_t kept[4] = {a1, a2, a3, a4};
  for (uint32_t i = 0; i < 4; ++i) ctx.write32(p::kLoadWords + 4 * i, static_cast<uint32_t>(kept[i]));
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, p::kButtonsFile), p::kButtonsBlock) == 0) return 0;
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, p::kPaletteFile), p::kPalette, 0, 255) == 0) return 0;
  BuildPalette16(ctx, p::kPalette, p::kColoursBlock, IsRgb565(ctx));
  if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, p::kOverviewFile), p::kOverviewBlock) == 0) return 0;
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, p::kOverviewPaletteFile), p::kOverviewPalette, 0, 255) == 0) {
    return 0;
  }
  BuildPalette16(ctx, p::kOverviewPalette, p::kOverviewColours, IsRgb565(ctx));
  ctx.write32(p::kHoverSound, static_cast<uint32_t>(hover_sound));
  // No button is lit and none is hovered at the start, so the two frames compare equal until the
  // pointer reaches an available button.
  for (uint32_t word : {p::kLitStrip, p::kLitRow, p::kLitFrame}) ctx.write32(word, 0xffffffffu);
  clear_hover(ctx);
  // The game screen passes its off-screen picture, not the locked screen: a button drawn once
  // stays there and is copied out with the background in later frames.
  ctx.write32(p::kPixels, pixels);
  ctx.write32(p::kPitch, static_cast<uint32_t>(pitch));
  ctx.write32(p::kClickSound, static_cast<uint32_t>(click_sound));
  ctx.write32(p::kViewSound, static_cast<uint32_t>(view_sound));
  // Four x, y pairs, each 25 pixels from the centre 546, 422: above, below, left and right.
  static constexpr int32_t kCompass[8] = {546, 397, 546, 447, 521, 422, 571, 422};
  for (uint32_t i = 0; i < 8; ++i) ctx.write32(p::kCompassPoints + 4 * i, static_cast<uint32_t>(kCompass[i]));
  ctx.write32(p::kMode, 0);
  ctx.write32(view::kPlayerPanelRequest, 0);
  ctx.write32(p::kUnusedWord, 0);
  ctx.write32(view::kCameraDragged, 0);
  ctx.write32(p::kLastFocused, kNoSelection);
  return 1;
}

// The index words are marked none, so that freeing again can't reach a block
// given out since.
GUEST_BODY(FreeGamePanelGraphics)(GuestContext& ctx) {
  for (uint32_t word : {p::kButtonsBlock, p::kColoursBlock, p::kOverviewBlock, p::kOverviewColours}) {
    // A failure is only logged, so the remaining blocks still get their turn.
    if (!free_block_of(ctx, word)) debug_log(ctx, "panel block not freed");
  }
  return 1;
}

// The position -1, -1 is a filler: HitTestGamePanel reads it only for kPointerKey, and there it
// lies outside both strips.
GUEST_BODY(PressGamePanelKey)(GuestContext& ctx, uint32_t key) {
  return GameMenuCommand(ctx, HitTestGamePanel(ctx, -1, -1, key));
}

// Takes the position from the mouse, not from its arguments. The click sounds only for an
// available button, but GameMenuCommand is called with code 0 as well and its result is returned.
GUEST_BODY(ClickGameMap)(GuestContext& ctx, uint32_t, uint32_t) {
  const int32_t code = HitTestGamePanel(ctx, GetMouseX(ctx), GetMouseY(ctx), kPointerKey);
  if (code != 0) play_panned_sound(ctx, ctx.read_i32(p::kClickSound));
  return GameMenuCommand(ctx, code);
}

// Hides the cursor; ChangeViewModeByClick shows it again.
GUEST_BODY(UpdateGameCursor)(GuestContext& ctx) {
  if (GetObjectModuleValue(ctx) == 0) SetCursorVisible(ctx, 0);
  return 0;
}

// Turns the chase view a quarter left or right by the half of the screen clicked, unless the
// camera was dragged meanwhile. The drag flag is cleared at the end, so one drag suppresses one
// turn only.
GUEST_BODY(ChangeViewModeByClick)(GuestContext& ctx) {
  if (GetObjectModuleValue(ctx) != 0) return 0;
  // At x 320 exactly nothing turns, yet the view mode is still applied.
  if (ctx.read32(view::kCameraDragged) == 0 && GetMouseY(ctx) <= 399) {
    const int32_t x = GetMouseX(ctx);
    if (x < 320) {
      TurnChaseViewQuarter(ctx, -1);
    } else if (x > 320) {
      TurnChaseViewQuarter(ctx, 1);
    }
    ApplyGameViewMode(ctx);
  }
  ctx.write32(view::kCameraDragged, 0);
  SetCursorVisible(ctx, 1);
  return 1;
}

GUEST_BODY(HoverGamePanel)(GuestContext& ctx) {
  if (GetRightButton(ctx) == 1 || GetObjectModuleValue(ctx) == 1) return 1;
  HitTestGamePanel(ctx, GetMouseX(ctx), GetMouseY(ctx), kPointerKey);
  // Comparing frames is enough to notice a change of button, since button_frame gives every button
  // a different number; it also catches a button that becomes available or unavailable under a
  // resting pointer.
  if (ctx.read32(p::kLitFrame) != ctx.read32(p::kHoverFrame)) DrawGamePanelButton(ctx);
  return 1;
}

GUEST_BODY(GetGamePanelState)(GuestContext& ctx) { return ctx.read_i32(p::kMode); }

// Works in two ways, by position for kPointerKey and by key otherwise. Both leave the hover words
// describing the result, which the highlight and the hint text read later.
GUEST_BODY(HitTestGamePanel)(GuestContext& ctx, int32_t x, int32_t y, uint32_t key) {
  // Only the low byte counts: key 0x14b is handled as 0x4b.
  const uint8_t k = static_cast<uint8_t>(key);
  if (k == kPointerKey) {
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    int32_t strip;
    // Negative coordinates become huge when unsigned and so fail the upper limits without a test
    // of their own.
    if (ux >= 11 && ux <= 49 && uy >= 66 && uy <= 345) {
      strip = 0;
    } else if (ux >= 594 && ux <= 632) {
      strip = 1;
    } else {
      clear_hover(ctx);
      return 0;
    }
    // For example, y 97 gives (97 - 66) / 31 = row 1. The right strip is chosen by x alone, so y
    // 65 wraps round and gives row 138547332; GetPanelButtonIndex turns any row above 8 into code
    // 0, and the frame becomes -1.
    const uint32_t row = (uy - 66) / 31;
    ctx.write32(p::kHoverStrip, static_cast<uint32_t>(strip));
    ctx.write32(p::kHoverRow, row);
    const int32_t frame = GetPanelButtonFrame(ctx, strip, static_cast<int32_t>(row));
    ctx.write32(p::kHoverFrame, static_cast<uint32_t>(frame));
    return frame == kNone ? 0 : GetPanelButtonIndex(ctx, strip, static_cast<int32_t>(row));
  }
  int32_t code = 0;
  if (k <= 84) {
    // Two lookups: the byte table turns the key into an entry number, and the jump table turns
    // that into a case. Keys above 84 have no byte and keep code 0.
    const uint32_t body = jump_table_target(ctx, p::kKeyTable, ctx.read8(p::kKeyBytes + k));
    switch (body) {
      // The two turning keys act at once and leave code 0, so the caller gets no command from
      // them.
      case 0x451312:
        TurnChaseViewQuarter(ctx, -1);
        ApplyGameViewMode(ctx);
        break;
      case 0x451328:
        TurnChaseViewQuarter(ctx, 1);
        ApplyGameViewMode(ctx);
        break;
      case 0x45133b: code = 8; break;
      case 0x451342: code = 7; break;
      case 0x451349: code = 16; break;
      case 0x451350: code = 10; break;
      case 0x451357: code = 12; break;
      case 0x45135e: code = 9; break;
      case 0x451365: code = 13; break;
      case 0x45136c: code = 14; break;
      case 0x451373: code = 15; break;
      case 0x45137a: code = 1; break;
      case 0x451381: code = 2; break;
      case 0x451388: code = 3; break;
      case 0x45138f: code = 4; break;
      case 0x451396: code = 5; break;
      case 0x45139d: code = 6; break;
      case 0x4513a4: code = 11; break;
      case 0x4513ab: break;
      default: bad_jump_target(0x451305u, body);
    }
  }
  // Moves the hover to the key's button, even one that turns out unavailable. Code 0 leaves strip
  // and row as they were, and the frame below is then worked out again for the old place.
  GetPanelButtonIndexB(ctx, code, p::kHoverStrip, p::kHoverRow);
  const int32_t frame = GetPanelButtonFrame(ctx, ctx.read_i32(p::kHoverStrip), ctx.read_i32(p::kHoverRow));
  ctx.write32(p::kHoverFrame, static_cast<uint32_t>(frame));
  return frame == kNone ? 0 : code;
}

// Gives the command code of a place, or 0 for a place without a button. The unsigned compare
// rejects negative rows along with those above 8.
GUEST_BODY(GetPanelButtonIndex)(GuestContext& ctx, int32_t strip, int32_t row) {
  if (static_cast<uint32_t>(row) > 8 || (strip != 0 && strip != 1)) return 0;
  const uint32_t table = strip == 0 ? p::kLeftRowTable : p::kRightRowTable;
  const uint32_t body = jump_table_target(ctx, table, static_cast<uint32_t>(row));
  switch (body) {
    case 0x4514b0: return 1;
    case 0x4514b6: return 3;
    case 0x4514bc: return 4;
    case 0x4514c2: return 2;
    case 0x4514c8: return 12;
    case 0x4514ce: return 14;
    case 0x4514d4: return 13;
    case 0x4514da: return 10;
    case 0x4514f0: return 8;
    case 0x4514f6: return 7;
    case 0x4514fc: return 6;
    case 0x451502: return 5;
    case 0x451508: return 11;
    case 0x45150e: return 15;
    case 0x451514: return 16;
    case 0x45151a: return 9;
    case 0x451520: return 0;
    default: bad_jump_target(0x4514a9u, body);
  }
}

// The reverse of GetPanelButtonIndex: writes the place of a code and returns 1, or returns 0 and
// leaves both output words untouched when the code is outside 1 to 16.
GUEST_BODY(GetPanelButtonIndexB)(GuestContext& ctx, int32_t code, uint32_t strip_out, uint32_t row_out) {
  if (code < 1 || code > 16) return 0;
  const uint32_t body = jump_table_target(ctx, p::kPlaceTable, static_cast<uint32_t>(code - 1));
  static constexpr uint32_t kBodies[16] = {0x451585, 0x45159f, 0x4515b9, 0x4515d3, 0x4515ed, 0x451607,
                                           0x451621, 0x45163b, 0x451655, 0x45166f, 0x451689, 0x4516a3,
                                           0x4516bd, 0x4516d7, 0x4516f1, 0x45170b};
  for (uint32_t i = 0; i < 16; ++i) {
    // The position in kBodies, not the code, gives the place: entry 12 is strip 1, row 4, and
    // entry 7 is strip 0, row 8. Row 7 is never written, so the list's order must not change.
    if (kBodies[i] != body) continue;
    // Bodies 0..7 the left strip, 8..15 the right; the last of each is row 8.
    const uint32_t place = i % 8;
    ctx.write32(strip_out, i / 8);
    ctx.write32(row_out, place == 7 ? 8 : place);
    return 1;
  }
  bad_jump_target(0x45157eu, body);
}

GUEST_BODY(DrawGamePanelTexts)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t font) {
  // An unavailable button has frame -1 and therefore shows no name either.
  if (ctx.read_i32(p::kHoverFrame) == kNone) return;
  draw_hint_text(ctx, pixels, pitch, font, [&ctx]() -> int32_t {
    const int32_t code = GetPanelButtonIndex(ctx, ctx.read_i32(p::kHoverStrip), ctx.read_i32(p::kHoverRow));
    if (code < 1 || code > 16) return kNone;
    const uint32_t body = jump_table_target(ctx, p::kTextTable, static_cast<uint32_t>(code - 1));
    switch (body) {
      case 0x4517e1: return 30;
      case 0x4517e5: return 25;
      case 0x4517e9: return 24;
      case 0x4517ed: return 29;
      case 0x4517f1: return 28;
      case 0x4517f5: return 35;
      case 0x4517f9: return 38;
      case 0x4517fd: return 36;
      case 0x451801: return 34;
      case 0x451805: return 31;
      case 0x451809: return 27;
      case 0x45180d: return 26;
      case 0x451811: return 37;
      // The one name that depends on state: the panel's mode word chooses between two texts.
      case 0x451815: return ctx.read32(p::kMode) != 0 ? 33 : 32;
      case 0x451826: return 39;
      case 0x45182a: return 46;
      default: bad_jump_target(0x4517dau, body);
    }
  });
}

// The hover words say which button is wanted and the lit words which one is shown; HoverGamePanel
// calls this when their frames differ.
GUEST_BODY(DrawGamePanelButton)(GuestContext& ctx) {
  static constexpr HighlightWords kWords{p::kHoverStrip, p::kHoverRow, p::kHoverFrame,   p::kLitStrip,
                                         p::kLitRow,     p::kLitFrame, p::kColoursBlock, p::kHoverSound};
  move_highlight(ctx, kWords, [&ctx](int32_t strip, int32_t row, uint32_t frame) {
    draw_panel_button(ctx, strip, row, frame);
  });
}

// Goes from place to code to availability test, so the answer follows the current game state at
// each call and isn't stored here.
GUEST_BODY(GetPanelButtonFrame)(GuestContext& ctx, int32_t strip, int32_t row) {
  const int32_t code = GetPanelButtonIndex(ctx, strip, row);
  if (code < 1 || code > 16) return kNone;
  return button_frame(ctx, jump_table_target(ctx, p::kFrameTable, static_cast<uint32_t>(code - 1)));
}

// Draws all 18 places into the stored picture, then lets HoverGamePanel deal with the button under
// the pointer.
GUEST_BODY(DrawGamePanel)(GuestContext& ctx) {
  SetClipRect(ctx, 0, 0, 640, 480);
  // Entering the game screen sets the blitter to the background's colours, so the buttons' table
  // has to be selected before drawing them.
  SetBlitPalette(ctx, block_data_of(ctx, p::kColoursBlock));
  for (int32_t strip = 0; strip < 2; ++strip) {
    for (int32_t row = 0; row < 9; ++row) {
      const int32_t frame = GetPanelButtonFrame(ctx, strip, row);
      // Places with no button and unavailable buttons both get the empty picture, which also
      // covers a button drawn there earlier.
      draw_panel_button(ctx, strip, row, frame == kNone ? p::kEmptyFrame : static_cast<uint32_t>(frame));
    }
  }
  return HoverGamePanel(ctx);
}

}  // namespace game::exe
