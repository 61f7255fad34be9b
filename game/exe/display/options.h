// The options record: eleven option words and the player's name for network
// sessions, stored byte for byte in the options file in the saved-game
// directory. The rest of the game reads single words through the getters.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Word n at kOptionsRecord + 4n, then the 64-byte name.
inline constexpr uint32_t kOptionsRecord = 0x5129d8u;
inline constexpr uint32_t kOptionsRecordSize = 108;
inline constexpr int32_t kOptionWordCount = 11;
inline constexpr uint32_t kOptionsName = 0x512a04u;
inline constexpr uint32_t kOptionsNameSize = 64;

constexpr uint32_t option_word(int32_t n) { return kOptionsRecord + 4 * static_cast<uint32_t>(n); }

inline constexpr int32_t kOptionStereoSign = 0;    // 1 or -1
inline constexpr int32_t kOptionMusicVolume = 1;   // 0, 10000, 25000, 50000
inline constexpr int32_t kOptionEffectVolume = 3;  // 0, -512, -1024, -10000
inline constexpr int32_t kOptionUnitVolume = 5;    // likewise
inline constexpr int32_t kOptionDifficulty = 6;    // 0, 1, 2
inline constexpr int32_t kOptionWord7 = 7;         // 0, 1
inline constexpr int32_t kOptionWord8 = 8;         // 1, 2, 3 (3: system cursor)
inline constexpr int32_t kOptionWord9 = 9;         // 1, 2
inline constexpr int32_t kOptionWord10 = 10;       // 1, 2, 3

// Texts of the game's file.
inline constexpr uint32_t kOptionsSourceText = 0x4cb0f8u;
inline constexpr uint32_t kOptionsFileName = 0x4cb0ccu;  // in data directory 6
inline constexpr int32_t kOptionsDirectory = 6;
inline constexpr int32_t kDefaultNameBank = 3;
inline constexpr int32_t kDefaultNameText = 198;

// ---- routines ----

GUEST_ROUTINE(GetOptionWord0, 0x460490, Cdecl, int32_t());
// The effect volume of category-2 sounds.
GUEST_ROUTINE(GetOptionWord3, 0x460440, Cdecl, int32_t());
// Option word 5: the volume a unit sound is loaded with.
GUEST_ROUTINE(GetOptionWord5, 0x460480, Cdecl, int32_t());
// Option word 6 (the difficulty); set to 1 first unless exactly one player
// is active in a game that is not multi-side.
GUEST_ROUTINE(GetOptionWord6, 0x460450, Cdecl, int32_t());
GUEST_ROUTINE(GetOptionWord7, 0x460510, Cdecl, int32_t());
// 2 in display mode 3, else the stored word.
GUEST_ROUTINE(GetOptionWord8, 0x4604d0, Cdecl, int32_t());
GUEST_ROUTINE(GetOptionWord9, 0x4604f0, Cdecl, int32_t());
GUEST_ROUTINE(GetOptionWord10, 0x4604a0, Cdecl, int32_t());
// Word 10 takes 1..3 only; answers the value either way.
GUEST_ROUTINE(SetOptionWord10, 0x4604b0, Cdecl, int32_t(int32_t value));
// Reads the record from the options file; 1, or 0.
GUEST_ROUTINE(LoadOptionsFile, 0x460390, Cdecl, int32_t());
// Writes the record to the options file (made when missing); 1, or 0.
GUEST_ROUTINE(SaveOptionsFile, 0x4602e0, Cdecl, int32_t());

// The options part of the panel's start-up: the default name, then the file
// loaded (and word 8 applied to the cursor) or the defaults written. False
// after a failed load or save.
bool start_options(GuestContext& ctx);

}  // namespace game::exe
