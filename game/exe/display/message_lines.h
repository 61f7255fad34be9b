// Message lines: the last five short messages of the in-game screen (chat
// texts, network and status notices, command feedback), newest first, and a
// sixth line that is set the same way but not drawn. A new message is
// formatted printf-style behind the game's fixed leading text; the older
// lines move down by one and the oldest is dropped.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Six texts of 90 bytes, line k at kMessageLines + 90k: 0 newest .. 4 oldest
// shown, 5 the extra line.
inline constexpr uint32_t kMessageLines = 0x511f64u;
inline constexpr uint32_t kMessageLineSize = 90;
inline constexpr uint32_t kMessageLineCount = 6;
inline constexpr uint32_t kShownMessageLines = 5;
inline constexpr uint32_t kExtraMessageLine = 5;

constexpr uint32_t message_line(uint32_t k) { return kMessageLines + kMessageLineSize * k; }

// The text every message starts with and the lines are cleared to.

// ---- import slots ----

inline constexpr uint32_t kLstrcpyASlot = 0x525574u;
inline constexpr uint32_t kLstrlenASlot = 0x52558cu;
inline constexpr uint32_t kWvsprintfASlot = 0x5257c4u;

// ---- routines ----

GUEST_ROUTINE(ClearMessageLines, 0x45f3b0, Cdecl, void());
// Formats a message into line 0, moving the shown lines down by one.
GUEST_ROUTINE(AddMessageLine, 0x45f420, Cdecl, void(uint32_t format, VarArgs values));
// Formats a message into the extra line.
GUEST_ROUTINE(SetExtraMessageLine, 0x45f4c0, Cdecl, void(uint32_t format, VarArgs values));
// Draws lines 4 .. 0 at y + 10 .. y + 50 with DrawFontText.
GUEST_ROUTINE(DrawMessageLines, 0x45f530, Cdecl,
              void(int32_t font, int32_t x, int32_t y, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                   uint32_t colour4, int32_t alignment));

}  // namespace game::exe
