// The in-game screen's controls: the selection with the order panel, the
// order clicks on the map and the orders with their network messages, the
// in-game panel's menu commands, the view modes and camera moves, the panel
// strips, the overview map and the roster deployment of round 0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "cpu/routine.h"
#include "exe/common/kernel_imports.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ==== selection and order panel ====

namespace selection {
inline constexpr uint32_t kUnitFinished = 0x5162d0u;    // 1: the acting unit has no action left
inline constexpr uint32_t kOrderPhase = 0x5162d4u;      // 1 free choice, 0 after the first action
inline constexpr uint32_t kPendingX = 0x5162d8u;
inline constexpr uint32_t kPendingY = 0x5162dcu;
inline constexpr uint32_t kTargetX = 0x5162e0u;         // the cell last clicked, -1 none
inline constexpr uint32_t kTargetY = 0x5162e4u;
inline constexpr uint32_t kNextX = 0x5162e8u;           // FindNextOwnUnit's find
inline constexpr uint32_t kNextY = 0x5162ecu;
inline constexpr uint32_t kNextId = 0x5162f0u;          // uint16, 0xffff none
inline constexpr uint32_t kHandleClass = 0x5162f4u;     // byte: 1 near a handle, 2 farther
inline constexpr uint32_t kSelectedId = 0x5162f8u;      // uint16, 0xffff none
inline constexpr uint32_t kSelectedX = 0x5162fcu;
inline constexpr uint32_t kSelectedY = 0x516300u;
inline constexpr uint32_t kHighlightSound = 0x516304u;  // sound slots
inline constexpr uint32_t kOrderSound = 0x516308u;
inline constexpr uint32_t kFrameSound = 0x51630cu;
inline constexpr uint32_t kCellAction = 0x516310u;      // 0 none, 1 move, 2 in place, 3 facing
inline constexpr uint32_t kHandle = 0x516314u;          // nearest direction handle, 8 just put up
inline constexpr uint32_t kPanelDrawing = 0x516318u;    // nonzero: orders draw the panel at once
inline constexpr uint32_t kPixels = 0x51631cu;          // the off-screen picture
inline constexpr uint32_t kPitch = 0x516320u;
inline constexpr uint32_t kStripBlock = 0x516324u;      // status-strip background
inline constexpr uint32_t kFont = 0x516328u;
inline constexpr uint32_t kButtonsBlock = 0x51632cu;    // the button picture set
inline constexpr uint32_t kPalette = 0x516330u;         // 1028-byte palette record
inline constexpr uint32_t kColoursBlock = 0x516734u;    // its 16-bit colour table
inline constexpr uint32_t kCurrentColumn = 0x516738u;
inline constexpr uint32_t kCurrentRow = 0x51673cu;
inline constexpr uint32_t kCurrentFrame = 0x516740u;    // -1 none or unavailable
inline constexpr uint32_t kLitColumn = 0x516744u;
inline constexpr uint32_t kLitRow = 0x516748u;
inline constexpr uint32_t kLitFrame = 0x51674cu;
inline constexpr uint32_t kViewLeft = 0x516754u;        // the map view on the screen
inline constexpr uint32_t kViewTop = 0x516758u;
inline constexpr uint32_t kViewWidth = 0x51675cu;
inline constexpr uint32_t kViewHeight = 0x516760u;
}  // namespace selection

inline constexpr uint16_t kNoSelection = 0xffff;

// Images of the game the order panel reads.
inline constexpr uint32_t kOrderButtonsFile = 0x4cca40u;
inline constexpr uint32_t kOrderPaletteFile = 0x4cca04u;
inline constexpr uint32_t kOrderCellTable = 0x4738c4u;     // kind - 1 -> (column, row) body
inline constexpr uint32_t kOrderKeyBytes = 0x4737f0u;      // key - 68 -> case
inline constexpr uint32_t kOrderKeyTable = 0x4737d4u;
inline constexpr uint32_t kOrderFrameTable = 0x47275cu;    // kind - 1 -> availability body
inline constexpr uint32_t kOrderHintTable = 0x4720f8u;     // kind - 1 -> hint text body
inline constexpr uint32_t kOrderTextBytes = 128;           // the hint and name buffers

// Order-button grid: column c, row r at (404 + 30c, 382 + 48r).
inline constexpr int32_t kOrderButtonX = 404, kOrderButtonY = 382;
inline constexpr int32_t kOrderButtonWidth = 30, kOrderButtonHeight = 48;
inline constexpr uint32_t kPointerKey = 42;  // the key code that asks for the pointer

GUEST_ROUTINE(LoadOrderGraphics, 0x4710e0, Cdecl,
              int32_t(int32_t left, int32_t top, int32_t width, int32_t height, int32_t drawing, uint32_t pixels,
                      int32_t pitch, int32_t font, int32_t strip_block, int32_t highlight_sound,
                      int32_t order_sound, int32_t frame_sound));
// Frees the button pictures and colour table; 1.
GUEST_ROUTINE(FreeOrderGraphics, 0x471240, Cdecl, int32_t());
GUEST_ROUTINE(ClearSelection, 0x4712a0, Cdecl, int32_t());
GUEST_ROUTINE(DisableOrderPanel, 0x471230, Cdecl, void());
// The order a key names, carried out; 1 in round 0, 0 for no available order.
GUEST_ROUTINE(SelectOrderByKey, 0x4712d0, Cdecl, int32_t(uint32_t key));
// Carries out the panel order `kind` for the selected unit; 1, or 0 when its
// record is missing.
GUEST_ROUTINE(SelectOrderAtCursor, 0x471310, Cdecl, int32_t(int32_t kind));
GUEST_ROUTINE(HoverOrderPanel, 0x471d10, Cdecl, int32_t());
GUEST_ROUTINE(GetSelection, 0x471f70, Cdecl, void(uint32_t id_out, uint32_t x_out, uint32_t y_out));
GUEST_ROUTINE(SetSelection, 0x471fa0, Cdecl, void(uint32_t id, int32_t x, int32_t y));
// The hovered button's hint at the top of the screen.
GUEST_ROUTINE(DrawOrderButtonHint, 0x471fc0, Cdecl, void(uint32_t pixels, int32_t pitch, int32_t font));
// Order kind 1, 2, 3, 5, 7 or 8 of a button; 0 outside the grid.
GUEST_ROUTINE(GetOrderButtonKind, 0x472120, Cdecl, int32_t(int32_t column, int32_t row));
// The target cell's x and y.
GUEST_ROUTINE(GetHoverCell, 0x472180, Cdecl, void(uint32_t x_out, uint32_t y_out));
GUEST_ROUTINE(ShowTargetCellFrame, 0x4721a0, Cdecl, void());
GUEST_ROUTINE(DrawOrderButtons, 0x472330, Cdecl, int32_t());
GUEST_ROUTINE(DrawOrderButtonHighlight, 0x4723e0, Cdecl, void());
// The frame of an available button (2..12); -1 unavailable or nothing
// selected; 0 when the selected unit's record is missing.
GUEST_ROUTINE(GetOrderButtonFrame, 0x472570, Cdecl, int32_t(int32_t column, int32_t row));
// Finds the current button by pointer (key 42) or by key; the kind of an
// available one, else 0.
GUEST_ROUTINE(UpdateOrderPanel, 0x473680, Cdecl, int32_t(int32_t x, int32_t y, uint32_t key));
GUEST_ROUTINE(GetOrderButtonCell, 0x473810, Cdecl, int32_t(int32_t kind, uint32_t column_out, uint32_t row_out));
GUEST_ROUTINE(SpawnSelectionMarker, 0x473920, Cdecl, void());
GUEST_ROUTINE(GetUnitFinishedFlag, 0x473950, Cdecl, int32_t());
GUEST_ROUTINE(ShowSelectedUnitInfo, 0x473960, Cdecl, void());
GUEST_ROUTINE(SetOrderPhase, 0x473a00, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(HasCellAction, 0x473a10, Cdecl, int32_t());

// ==== order clicks on the map ====

// A left click on map cell (x, y); 0 outside the map view or when refused.
GUEST_ROUTINE(HandleOrderClick, 0x4714b0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The second button: carries out the framed cell's action.
GUEST_ROUTINE(HandleOrderAltClick, 0x471ad0, Cdecl, int32_t());
// Selects the current player's next unit: mode 0 nearest, 1 next in table
// order, any other value a unit id. 1, or 0 when there is none.
GUEST_ROUTINE(SelectNextUnit, 0x471e00, Cdecl, int32_t(int32_t mode));
GUEST_ROUTINE(FindNextOwnUnit, 0x4721f0, Cdecl, int32_t(int32_t mode));

// ==== orders and order messages ====

// NetworkOrderMessage: kind 4, order code at +6, the order's arguments from +8.
namespace order_message {
inline constexpr uint32_t kKind = 0;   // int16: 4
inline constexpr uint32_t kCode = 6;   // int16
inline constexpr uint32_t kArgs = 8;   // int32 each
inline constexpr uint32_t kUnit = 48;  // code 42: the arriving unit's record
inline constexpr uint16_t kOrderKind = 4;
}  // namespace order_message
inline constexpr uint16_t kOrderMove = 34, kOrderAttack = 35, kOrderSelect = 36, kOrderDeselect = 37,
                          kOrderSpecial = 38, kOrderThird = 39, kOrderFacing = 40, kOrderArrival = 42,
                          kOrderRemove = 43;
inline constexpr uint16_t kNoticeGiveUpFirst = 25, kNoticeGiveUp = 29, kNoticeTurnEnd = 31, kNoticeStatus = 32;
inline constexpr uint32_t kSpecialOrderTable = 0x4735a4u;  // kind - 1 -> body

// 1 in a network game on the local player's turn.
GUEST_ROUTINE(IsLocalNetworkTurn, 0x4738f0, Cdecl, int32_t());
GUEST_ROUTINE(IssueMoveOrder, 0x472d40, Cdecl, int32_t(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t handle));
GUEST_ROUTINE(IssueAttackOrder, 0x473080, Cdecl, int32_t(int32_t x, int32_t y, int32_t tx, int32_t ty));
GUEST_ROUTINE(IssueOrder3, 0x472f10, Cdecl, int32_t(int32_t x, int32_t y, int32_t tx, int32_t ty));
GUEST_ROUTINE(IssueSpecialOrder, 0x473250, Cdecl, int32_t(int32_t x, int32_t y, int32_t kind));
GUEST_ROUTINE(IssueFacingOrder, 0x4735d0, Cdecl, int32_t(int32_t x, int32_t y, int32_t facing));
GUEST_ROUTINE(IssueSelectOrder, 0x472990, Cdecl, int32_t(int32_t x, int32_t y));
GUEST_ROUTINE(IssueDeselectOrder, 0x472b10, Cdecl, int32_t(int32_t x, int32_t y));
// Places a copy of the 91-byte unit record on cell (x, y) turned to
// `facing`; 1, or 0 when the cell is off the map or the placement refused.
GUEST_ROUTINE(IssueUnitArrival, 0x472780, Cdecl, int32_t(int32_t x, int32_t y, uint32_t unit, uint32_t facing));
// The same without sending (a replayed arrival).
GUEST_ROUTINE(IssuePlaceOrder, 0x472890, Cdecl, int32_t(int32_t x, int32_t y, uint32_t unit, uint32_t facing));
// Removes the unit on cell (x, y); 1 when it was removed.
GUEST_ROUTINE(IssueRemoveOrder, 0x472920, Cdecl, int32_t(int32_t x, int32_t y));
GUEST_ROUTINE(ResetOrderSelection, 0x472cc0, Cdecl, int32_t());
GUEST_ROUTINE(DrawIdleOrderButtons, 0x472c50, Cdecl, void());

// ==== in-game menu commands ====

inline constexpr uint32_t kMenuCommandTable = 0x453cb0u;  // command - 1 -> body
// Carries out panel button `command` (1..16); the request code 0..9 for the
// screen's request runner, 9 for a command outside 1..16.
GUEST_ROUTINE(GameMenuCommand, 0x453900, Cdecl, int32_t(int32_t command));

// ==== view modes and cameras ====

namespace view {
inline constexpr uint32_t kPlayerPanelRequest = 0x5106d4u;
inline constexpr uint32_t kMode = 0x5106d8u;           // 0 overview, 1 unit's eye, 2 chase, 4 cell
inline constexpr uint32_t kOverviewZoom = 0x5106dcu;   // cells across the overview map, 20..80
inline constexpr uint32_t kEyeCamera = 0x5106e8u;      // six words: eye x, y, z, target x, y, z
inline constexpr uint32_t kChaseQuarter = 0x510700u;
inline constexpr uint32_t kCameraDragged = 0x510704u;
inline constexpr uint32_t kChaseCamera = 0x510708u;
inline constexpr uint32_t kCellCamera = 0x51072cu;
inline constexpr uint32_t kOverviewCamera = 0x510744u;
inline constexpr uint32_t kBoundsMin = 0x510760u;      // x, y, z
inline constexpr uint32_t kBoundsMax = 0x51076cu;
inline constexpr uint32_t kChaseQuarterTable = 0x452e80u;
inline constexpr uint32_t kPanScale = 0x4b14a8u;       // double
inline constexpr uint32_t kMouseDirection = 0x50fe64u;  // three words
inline constexpr int32_t kModeOverview = 0, kModeUnitEye = 1, kModeChase = 2, kModeCell = 4;
}  // namespace view

// The in-game view mode 1..4 (dword; GetGameViewMode reads it).
inline constexpr uint32_t kGameViewMode = view::kMode;

GUEST_ROUTINE(InitViewCameras, 0x453320, Cdecl, void());
GUEST_ROUTINE(InitCameraPresets, 0x452420, Cdecl, int32_t());
GUEST_ROUTINE(ApplyGameViewMode, 0x4533d0, Cdecl, int32_t());
GUEST_ROUTINE(SetOverviewMode, 0x453410, Cdecl, int32_t());
GUEST_ROUTINE(ShowMapOverview, 0x4532a0, Cdecl, int32_t());
GUEST_ROUTINE(SetUnitEyeView, 0x451150, Cdecl, int32_t());
GUEST_ROUTINE(SetViewMode2, 0x4510a0, Cdecl, int32_t());
// View mode 4: the camera high over the selected cell, with its sound.
GUEST_ROUTINE(SetCellView, 0x450f60, Cdecl, int32_t());
// View mode 2, quarter 0; moves no camera.
GUEST_ROUTINE(SetGameViewModeTwo, 0x452940, Cdecl, void());
GUEST_ROUTINE(TurnChaseViewQuarter, 0x452960, Cdecl, void(int32_t step));
// Clamps the three words into the camera bounds; 1 when none changed.
GUEST_ROUTINE(ClampToCameraBounds, 0x453420, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t z));
GUEST_ROUTINE(GetGameViewMode, 0x4536d0, Cdecl, int32_t());
GUEST_ROUTINE(GetGameViewModeWord, 0x4538e0, Cdecl, int32_t());
GUEST_ROUTINE(ClearGameViewModeWord, 0x4538f0, Cdecl, void());

// ==== camera moves and view test ====

GUEST_ROUTINE(FocusCameraOnUnit, 0x4529d0, Cdecl,
              int32_t(uint32_t x, uint32_t y, uint32_t distance, uint32_t height, uint32_t way, uint32_t unused));
GUEST_ROUTINE(FocusCameraOnCell, 0x453150, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(SetCameraOverCell, 0x452e90, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(SetCellViewTarget, 0x453270, Cdecl, void());
// 1 when the current eye sees cell (x, y) past the scenery.
GUEST_ROUTINE(IsCellViewClear, 0x453050, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(IsViewLineBlocked, 0x453490, Cdecl, int32_t());
GUEST_ROUTINE(FindClearCameraEye, 0x453510, Cdecl,
              void(uint32_t eye_x, uint32_t eye_y, uint32_t eye_z, int32_t tx, int32_t ty, int32_t tz));
// 800 over the highest of h, the nearest cell (with its unit) and its four
// edge neighbours.
GUEST_ROUTINE(GetClearHeightAt, 0x453730, Cdecl, int32_t(int32_t x, int32_t y, int32_t h));
GUEST_ROUTINE(FocusOnNextPlayerUnit, 0x453cf0, Cdecl, int32_t());
GUEST_ROUTINE(SendPlayerStatusNotice, 0x4536e0, Cdecl, int32_t());

// ==== camera control by mouse ====

GUEST_ROUTINE(HandleCameraControl, 0x452500, Cdecl, int32_t(int32_t dx, int32_t dy));
GUEST_ROUTINE(RotateCameraByMouse, 0x451000, Cdecl, void());
GUEST_ROUTINE(MoveCameraByMouse, 0x4511a0, Cdecl, void());

// ==== the in-game panel ====

namespace game_panel {
inline constexpr uint32_t kCompassPoints = 0x50fe40u;  // four (x, y) pairs
inline constexpr uint32_t kUnusedWord = 0x50fe60u;
inline constexpr uint32_t kLastFocused = 0x50fe70u;    // FocusOnNextPlayerUnit's unit
inline constexpr uint32_t kHoverSound = 0x50fe74u;
inline constexpr uint32_t kClickSound = 0x50fe78u;
inline constexpr uint32_t kViewSound = 0x50fe7cu;
inline constexpr uint32_t kPixels = 0x50fe80u;
inline constexpr uint32_t kPitch = 0x50fe84u;
inline constexpr uint32_t kHoverStrip = 0x50fe88u;     // 0 left, 1 right, -1 none
inline constexpr uint32_t kHoverRow = 0x50fe8cu;
inline constexpr uint32_t kHoverFrame = 0x50fe90u;
inline constexpr uint32_t kLitStrip = 0x50fe94u;
inline constexpr uint32_t kLitRow = 0x50fe98u;
inline constexpr uint32_t kLitFrame = 0x50fe9cu;
inline constexpr uint32_t kButtonsBlock = 0x50fea0u;
inline constexpr uint32_t kPalette = 0x50fea4u;
inline constexpr uint32_t kColoursBlock = 0x5102a8u;
inline constexpr uint32_t kOverviewBlock = 0x5102acu;
inline constexpr uint32_t kOverviewPalette = 0x5102b0u;
inline constexpr uint32_t kOverviewColours = 0x5106b4u;
inline constexpr uint32_t kLoadWords = 0x5106bcu;      // load arguments 1..4
inline constexpr uint32_t kMode = 0x5106ccu;           // toggled by a menu command
inline constexpr uint32_t kButtonsFile = 0x4ca580u, kPaletteFile = 0x4ca544u;
inline constexpr uint32_t kOverviewFile = 0x4ca53cu, kOverviewPaletteFile = 0x4ca534u;
inline constexpr uint32_t kRightRowTable = 0x451524u, kLeftRowTable = 0x451548u;
inline constexpr uint32_t kPlaceTable = 0x451728u;     // code - 1 -> (strip, row)
inline constexpr uint32_t kKeyBytes = 0x451430u, kKeyTable = 0x4513e4u;
inline constexpr uint32_t kFrameTable = 0x451d0cu;     // code - 1 -> availability
inline constexpr uint32_t kTextTable = 0x4518a0u;      // code - 1 -> name text
inline constexpr int32_t kEmptyFrame = 31;
}  // namespace game_panel

GUEST_ROUTINE(LoadGamePanelGraphics, 0x450a80, Cdecl,
              int32_t(int32_t a1, int32_t a2, int32_t a3, int32_t a4, uint32_t pixels, int32_t pitch,
                      int32_t hover_sound, int32_t click_sound, int32_t view_sound));
GUEST_ROUTINE(FreeGamePanelGraphics, 0x450ca0, Cdecl, int32_t());
GUEST_ROUTINE(PressGamePanelKey, 0x450d50, Cdecl, int32_t(uint32_t key));
GUEST_ROUTINE(ClickGameMap, 0x450d70, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(UpdateGameCursor, 0x450e80, Cdecl, int32_t());
GUEST_ROUTINE(ChangeViewModeByClick, 0x450ea0, Cdecl, int32_t());
GUEST_ROUTINE(HoverGamePanel, 0x450f10, Cdecl, int32_t());
GUEST_ROUTINE(GetGamePanelState, 0x451230, Cdecl, int32_t());
// The button code 1..16 under the pointer (key 42) or of a key; 0 none.
GUEST_ROUTINE(HitTestGamePanel, 0x451240, Cdecl, int32_t(int32_t x, int32_t y, uint32_t key));
GUEST_ROUTINE(GetPanelButtonIndex, 0x451490, Cdecl, int32_t(int32_t strip, int32_t row));
GUEST_ROUTINE(GetPanelButtonIndexB, 0x451570, Cdecl, int32_t(int32_t code, uint32_t strip_out, uint32_t row_out));
GUEST_ROUTINE(DrawGamePanelTexts, 0x451770, Cdecl, void(uint32_t pixels, int32_t pitch, int32_t font));
GUEST_ROUTINE(DrawGamePanelButton, 0x4518e0, Cdecl, void());
GUEST_ROUTINE(GetPanelButtonFrame, 0x451a70, Cdecl, int32_t(int32_t strip, int32_t row));
GUEST_ROUTINE(DrawGamePanel, 0x451d50, Cdecl, int32_t());

// ==== the overview map ====

GUEST_ROUTINE(CellToOverviewPoint, 0x451e00, Cdecl,
              void(uint32_t cx, uint32_t cy, uint32_t x_out, uint32_t y_out, int32_t zoom));
GUEST_ROUTINE(DrawOverviewMap, 0x451e50, Cdecl, int32_t(uint32_t pixels, int32_t pitch));
GUEST_ROUTINE(ClickOverviewMap, 0x452390, Cdecl, int32_t());

// ==== roster deployment ====

namespace deployment {
inline constexpr uint32_t kShown = 0x514040u;
inline constexpr uint32_t kPixels = 0x514044u;
inline constexpr uint32_t kPitch = 0x514048u;
inline constexpr uint32_t kStripBlock = 0x51404cu;
inline constexpr uint32_t kFont = 0x514050u;
inline constexpr uint32_t kViewLeft = 0x514054u;
inline constexpr uint32_t kViewTop = 0x514058u;
inline constexpr uint32_t kViewWidth = 0x51405cu;
inline constexpr uint32_t kViewHeight = 0x514060u;
inline constexpr uint32_t kChosen = 0x514064u;  // roster entry, -1 empty roster
inline constexpr uint32_t kPlaceSound = 0x514068u;
inline constexpr uint32_t kBrowseSound = 0x51406cu;
}  // namespace deployment

GUEST_ROUTINE(InitRosterDeployment, 0x4632e0, Cdecl,
              int32_t(int32_t left, int32_t top, int32_t width, int32_t height, int32_t shown, uint32_t pixels,
                      int32_t pitch, int32_t font, int32_t strip_block, int32_t place_sound, int32_t browse_sound));
GUEST_ROUTINE(HandleRosterDeployment, 0x463380, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(DrawRosterEntryPanel, 0x463730, Cdecl, int32_t());
// 1 right half of the roster panel, 2 left half, -1 elsewhere.
GUEST_ROUTINE(HitTestRosterPanel, 0x4637c0, Cdecl, int32_t());

// ==== helpers the controls share ====

// Plays sound slot `slot` panned by the pointer: 10 x stereo sign x (320 - x).
// A slot that won't pan or play changes nothing.
void play_panned_sound(GuestContext& ctx, int32_t slot);
// Sends a NetworkOrderMessage with `code` and the words `args` from +8 (and,
// when `unit` is not 0, that 91-byte unit record at +48) to every other
// player. Bytes no field names are zero.
void send_order_message(GuestContext& ctx, uint16_t code, std::initializer_list<int32_t> args, uint32_t unit = 0);
// The words of a button highlight: the button under the pointer (place a,
// place b, frame; -1 none), the button drawn highlighted, the colour-table
// block word and the sound slot word.
struct HighlightWords {
  uint32_t current_a, current_b, current_frame;
  uint32_t lit_a, lit_b, lit_frame;
  uint32_t colours_block, sound;
};
// Moves the highlight to the current button: the old one back to its
// picture, the new one in its highlighted frame (frame + 1) with the sound
// panned by the pointer. `draw` draws frame `frame` at place (a, b).
void move_highlight(GuestContext& ctx, const HighlightWords& words,
                    const std::function<void(int32_t a, int32_t b, uint32_t frame)>& draw);
// Turns (x, y, z) about the vertical axis by `heading` (4096 to a turn)
// through the engine's rotation.
std::array<int32_t, 3> turn_about_vertical(GuestContext& ctx, int32_t x, int32_t y, int32_t z, int32_t heading);
// Draws the bank-3 text that `pick_text` names (-1 none) at the top of the
// screen with `font` aimed at the target, through a 128-byte buffer (a longer
// text is cut to 127 characters); the bank current before is current again
// afterwards unless there was none.
void draw_hint_text(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t font,
                    const std::function<int32_t()>& pick_text);

}  // namespace game::exe
