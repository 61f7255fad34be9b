// Routines of the in-game screen's controls (selection and order panel,
// order clicks, view modes and camera, in-game panel, overview map, roster
// deployment) that the screen's entry, handler, redraw and editor call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- set-up and release (1, or 0 when a file cannot be read) ----

// View left, top, width, height, panel shown, picture data, picture row
// bytes, font, strip block, three sound slots.
GUEST_ROUTINE(LoadOrderGraphics, 0x4710e0, Cdecl,
              int32_t(int32_t left, int32_t top, int32_t width, int32_t height, int32_t shown, uint32_t pixels,
                      int32_t pitch, int32_t font, int32_t strip, int32_t sound1, int32_t sound2, int32_t sound3));
GUEST_ROUTINE(FreeOrderGraphics, 0x471240, Cdecl, int32_t());
// View left, top, width, height, picture data, row bytes, three sound slots.
GUEST_ROUTINE(LoadGamePanelGraphics, 0x450a80, Cdecl,
              int32_t(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t pixels, int32_t pitch,
                      int32_t sound1, int32_t sound2, int32_t sound3));
GUEST_ROUTINE(FreeGamePanelGraphics, 0x450ca0, Cdecl, int32_t());
// View left, top, width, height, panel shown, picture data, row bytes, font,
// strip block, two sound slots.
GUEST_ROUTINE(InitRosterDeployment, 0x4632e0, Cdecl,
              int32_t(int32_t left, int32_t top, int32_t width, int32_t height, int32_t shown, uint32_t pixels,
                      int32_t pitch, int32_t font, int32_t strip, int32_t sound1, int32_t sound2));
GUEST_ROUTINE(InitViewCameras, 0x453320, Cdecl, void());
GUEST_ROUTINE(InitCameraPresets, 0x452420, Cdecl, int32_t());

// ---- selection and orders ----

GUEST_ROUTINE(SetOrderPhase, 0x473a00, Cdecl, int32_t(int32_t value));
// Copies the selected unit's id (16 bits) and cell x, y to the addresses.
GUEST_ROUTINE(GetSelection, 0x471f70, Cdecl, void(uint32_t id_out, uint32_t x_out, uint32_t y_out));
GUEST_ROUTINE(DisableOrderPanel, 0x471230, Cdecl, void());
GUEST_ROUTINE(HasCellAction, 0x473a10, Cdecl, int32_t());
GUEST_ROUTINE(GetUnitFinishedFlag, 0x473950, Cdecl, int32_t());
GUEST_ROUTINE(SelectOrderByKey, 0x4712d0, Cdecl, int32_t(uint32_t code));
GUEST_ROUTINE(HoverOrderPanel, 0x471d10, Cdecl, int32_t());
GUEST_ROUTINE(HandleOrderClick, 0x4714b0, Cdecl, int32_t(int32_t x, int32_t y));
// Reads no arguments; the screen handler pushes the hovered cell all the same.
GUEST_ROUTINE(HandleOrderAltClick, 0x471ad0, Cdecl, int32_t());
GUEST_ROUTINE(DrawOrderButtonHint, 0x471fc0, Cdecl, void(uint32_t pixels, int32_t pitch, int32_t font));
GUEST_ROUTINE(HandleRosterDeployment, 0x463380, Cdecl, int32_t(int32_t x, int32_t y));

// ---- view modes and camera ----

GUEST_ROUTINE(SetViewMode2, 0x4510a0, Cdecl, int32_t());
GUEST_ROUTINE(SetUnitEyeView, 0x451150, Cdecl, int32_t());
GUEST_ROUTINE(GetGameViewMode, 0x4536d0, Cdecl, int32_t());
// The player-panel request word 0x5106d4.
GUEST_ROUTINE(GetGameViewModeWord, 0x4538e0, Cdecl, int32_t());
GUEST_ROUTINE(ClearGameViewModeWord, 0x4538f0, Cdecl, void());
GUEST_ROUTINE(HandleCameraControl, 0x452500, Cdecl, int32_t(int32_t dx, int32_t dy));
GUEST_ROUTINE(RotateCameraByMouse, 0x451000, Cdecl, void());
GUEST_ROUTINE(MoveCameraByMouse, 0x4511a0, Cdecl, void());

// ---- in-game panel and overview map ----

GUEST_ROUTINE(DrawGamePanel, 0x451d50, Cdecl, int32_t());
GUEST_ROUTINE(HoverGamePanel, 0x450f10, Cdecl, int32_t());
// Request codes for RunGameScreenRequest.
GUEST_ROUTINE(PressGamePanelKey, 0x450d50, Cdecl, int32_t(uint32_t code));
GUEST_ROUTINE(ClickGameMap, 0x450d70, Cdecl, int32_t(int32_t x, int32_t y));
GUEST_ROUTINE(UpdateGameCursor, 0x450e80, Cdecl, int32_t());
GUEST_ROUTINE(ChangeViewModeByClick, 0x450ea0, Cdecl, int32_t());
// The panel mode word 0x5106cc.
GUEST_ROUTINE(GetGamePanelState, 0x451230, Cdecl, int32_t());
GUEST_ROUTINE(DrawGamePanelTexts, 0x451770, Cdecl, void(uint32_t pixels, int32_t pitch, int32_t font));
GUEST_ROUTINE(ClickOverviewMap, 0x452390, Cdecl, int32_t());
GUEST_ROUTINE(DrawOverviewMap, 0x451e50, Cdecl, int32_t(uint32_t pixels, int32_t pitch));

}  // namespace game::exe
