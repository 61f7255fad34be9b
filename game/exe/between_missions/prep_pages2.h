// Pages of the between-mission screen: the unit page (one roster unit against
// a unit class or an order record) with its panel and commands, the training
// list, the display and ending pages and the map overview window.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"
#include "exe/scripts/mission_scripts.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kPrepModelName = 0x510a58u;     // address of the model's file name
inline constexpr uint32_t kPrepPictureName = 0x510a9cu;   // file name of the loaded picture set
inline constexpr uint32_t kPrepPictureNameSize = 260;
inline constexpr uint32_t kPrepEndingReveal = 0x5107e8u;  // ending page: rows uncovered, 10..480

// Texts and tables of the game's image.
inline constexpr uint32_t kUnitPageBackground = 0x4cab64u;
inline constexpr uint32_t kUnitPageTwoNumbers = 0x4ca964u;     // bank text 124
inline constexpr uint32_t kUnitPageNumberFormat = 0x4ca95cu;   // bank text 126
using texts::kUnitPageNoValue;                                // bank text 128 for 255
inline constexpr uint32_t kClassPictureFormat = 0x4caa38u;     // directory, picture number
inline constexpr uint32_t kOrderPictureFormat = 0x4ca9b8u;
inline constexpr uint32_t kClassPaletteFormat = 0x4ca9e8u;     // directory
inline constexpr uint32_t kOrderPaletteFormat = 0x4ca9a8u;
inline constexpr uint32_t kClassPaletteTable = 0x4594e4u;      // 4 case addresses, pictures 13..16
inline constexpr uint32_t kUnitPageBytes = 0x45be50u;          // 22 bytes, windows 0..21
inline constexpr uint32_t kUnitPageTable = 0x45be18u;          // 14 case addresses
inline constexpr uint32_t kTrainingListBytes = 0x45bec0u;      // 28 bytes, windows 0..27
inline constexpr uint32_t kTrainingListTable = 0x45bea8u;      // 6 case addresses
inline constexpr uint32_t kTrainingOwnedFormat = 0x4caad0u;    // the entry the unit already has
inline constexpr uint32_t kEndingBackground = 0x4ca928u;
inline constexpr uint32_t kEndingSoundFormat = 0x4ca91cu;      // directory 14
inline constexpr uint32_t kEndingEndMarker = kScriptEndWord;
inline constexpr uint32_t kEndingStyleTable = 0x457410u;       // 5 case addresses, styles '0'..'4'

// ---- unit page (page 2) ----

// Nonzero opens the unit page, 0 refreshes it; 1, or 0 when the menu script fails.
GUEST_ROUTINE(OpenUnitClassPage, 0x45bf20, Cdecl, int32_t(int32_t open));
// The texts, items and accept control of the chosen class (order record); 1.
GUEST_ROUTINE(RefreshUnitClassChoice, 0x457da0, Cdecl, int32_t());
GUEST_ROUTINE(RefreshOrderRecordChoice, 0x457b00, Cdecl, int32_t());
// Balance and counter texts, the unit stepping, advance and name controls
// and the preview model.
GUEST_ROUTINE(UpdateUnitPageControls, 0x458270, Cdecl, int32_t());
// 1, or 0 while a model is shown.
GUEST_ROUTINE(CreateUnitPreviewModel, 0x458170, Cdecl, int32_t(uint32_t unit));
// 1, or 0 when no model is shown.
GUEST_ROUTINE(RemoveUnitPreviewModel, 0x458210, Cdecl, int32_t());
GUEST_ROUTINE(DrawUnitClassPanel, 0x458550, Cdecl, void());
GUEST_ROUTINE(FreeUnitPagePicture, 0x4584b0, Cdecl, void());

// ---- training list (page 5) ----

// 1; 0 when the menu script fails or a name field cannot be laid out.
GUEST_ROUTINE(OpenTrainingListPage, 0x45a170, Cdecl, int32_t());
GUEST_ROUTINE(DrawTrainingListPage, 0x459ca0, Cdecl, void());

// ---- display page (page 8) and ending page (page 11) ----

// The display page for a display kind (-1: by the mission's option byte,
// 16: the ending page); 1, or 0.
GUEST_ROUTINE(OpenPrepDisplayPage, 0x456fc0, Cdecl, int32_t(int32_t kind));
GUEST_ROUTINE(DrawPrepDisplayPage, 0x456f30, Cdecl, void());
// The menu background onto the screen and presented; 1.
GUEST_ROUTINE(PresentMenuBackground, 0x454f80, Cdecl, int32_t());
GUEST_ROUTINE(OpenPrepEndingPage, 0x457430, Cdecl, int32_t());
// The ending texts into the locked screen, uncovered one more row; 1.
GUEST_ROUTINE(DrawEndingText, 0x4571f0, Cdecl, int32_t(uint32_t pixels, int32_t pitch));

// ---- map overview window (page 10) ----

GUEST_ROUTINE(OpenMapOverviewWindow, 0x4568d0, Cdecl, int32_t());
GUEST_ROUTINE(DrawMapOverviewWindow, 0x4566c0, Cdecl, void());

// ---- page commands ----

// The commands of the unit page and the training list for the clicked text
// window; `code` is the address of the handler's screen-code word, which
// they leave alone. Both give 0: the word is not handed on. They are the
// page dispatch's case bodies for these pages, entered at those places.
GUEST_ROUTINE(RunUnitPageCommand, 0x45a951, Cdecl, int32_t(int32_t window, uint32_t code));
GUEST_ROUTINE(RunTrainingListCommand, 0x45b938, Cdecl, int32_t(int32_t window, uint32_t code));

}  // namespace game::exe
