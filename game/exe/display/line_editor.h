// The one-line text editor: names, passwords, saved-game titles and chat
// lines are typed into one edit line kept in fixed globals. A screen starts
// an edit by filling the edit state and setting EditLineActive; its window
// procedure then hands every message to EditTextLine, which applies typed
// characters within a character and a pixel-width limit and writes the text
// to show, with the cursor mark behind it, into the caller's buffer. A
// message can end the edit, keeping the typed text or putting back the text
// the edit began with.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Non-zero while an edit runs; the text windows ignore the pointer and the
// focus keys meanwhile.
inline constexpr uint32_t kEditLineActive = 0x5057f0u;
inline constexpr uint32_t kEditLineCallerByte = 0x5057f4u;  // the callers' own; cleared when they start an edit
inline constexpr uint32_t kEditLineMaxWidth = 0x505800u;    // uint32: widest accepted text in pixels
inline constexpr uint32_t kEditLineMaxLength = 0x505804u;   // int32: length at which appending stops
inline constexpr uint32_t kEditLineFont = 0x505808u;        // int32: font slot the text is measured with
inline constexpr uint32_t kEditLineBuffer = 0x50580cu;      // the edited text
inline constexpr uint32_t kEditLineSaved = 0x5058aeu;       // the text as the edit began
inline constexpr uint32_t kEditLineDigitsOnly = 0x505950u;  // non-zero: only 0..9 can be typed

inline constexpr uint32_t kEditLineBufferSize = 162;
inline constexpr uint32_t kEditLineLongest = kEditLineBufferSize - 1;  // characters the buffer holds

// '_' is never typed; a final one is never deleted and one in second place
// keeps the first two characters through a clear.
inline constexpr uint8_t kEditLineMarker = '_';

// ApplyEditKey's status byte.
inline constexpr uint8_t kEditAppended = 0;
inline constexpr uint8_t kEditStatus1 = 1;
inline constexpr uint8_t kEditStatus2 = 2;
inline constexpr uint8_t kEditShortened = 3;

// Tables of the game's image: ApplyEditKey's bytes for codes 1..12 and its
// case table; EditTextLine's case table, indexed by the status 0..3.
inline constexpr uint32_t kEditKeyBytes = 0x4392d0u;
inline constexpr uint32_t kEditKeyCaseTable = 0x4392bcu;
inline constexpr uint32_t kEditStatusCaseTable = 0x439428u;

// Texts of the game's image: the cursor mark shown behind the edited text,
// and the text EditLineSaved gets when an edit is cancelled.
inline constexpr uint32_t kEditCursorMark = 0x4c4104u;
inline constexpr uint32_t kEditCancelledText = 0x4c40fcu;

// ---- routines ----

// Takes a WM_CHAR while an edit runs: applies it and rewrites `out_text`
// (the text and the cursor mark, or the final text when the edit ends). 1
// when taken, else 0. Callers push a fifth dword, which is not read.
GUEST_ROUTINE(EditTextLine, 0x4392e0, Cdecl,
              int32_t(uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t out_text));
// Applies edit code `code` (low byte) to the edit buffer and writes the
// status byte to `out_status`; 1 when applied, 0 when refused.
GUEST_ROUTINE(ApplyEditKey, 0x4390d0, Cdecl, int32_t(uint32_t code, uint32_t out_status));

}  // namespace game::exe
