// The unit module's sound: one sound slot for the last unit sound, picked by
// the action and the unit's roster value among numbered files; and taking
// all units of one player off the map.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kUnitSoundSlot = 0x518350u;       // int32: -1 none
inline constexpr uint32_t kUnitSoundRotationB = 0x518358u;  // 0..5
inline constexpr uint32_t kUnitSoundRotationC = 0x51835cu;  // 0..5, shared by two actions
inline constexpr uint32_t kUnitSoundRotationD = 0x518360u;  // 0..4
inline constexpr int32_t kNoUnitSound = -1;

// Jump tables of PlayUnitSound in the game's image.
inline constexpr uint32_t kUnitSoundActionJumpTable = 0x47bc00u;  // action 0..9
inline constexpr uint32_t kUnitSoundTextJumpTable = 0x47bc28u;    // roster value 1..12, less 1
inline constexpr uint32_t kUnitSoundActionCount = 10;
inline constexpr uint32_t kUnitSoundValueCount = 12;

// Texts of the game's image: the file-name format and the ten pairs of
// texts (A, B) the roster values choose, in the order of their case bodies.
inline constexpr uint32_t kUnitSoundNameFormat = 0x4cce9cu;
struct UnitSoundTexts {
  uint32_t a, b;
};
inline constexpr UnitSoundTexts kUnitSoundTexts[] = {
    {0x4ccef0u, 0x4bfb90u}, {0x4ccef0u, 0x4bfb58u}, {0x4ccee8u, 0x4bfb38u}, {0x4ccee0u, 0x4bfb18u},
    {0x4ccedcu, 0x4bfaf8u}, {0x4cced4u, 0x4bfad8u}, {0x4cceccu, 0x4bfab8u}, {0x4ccec4u, 0x4bfa98u},
    {0x4ccec0u, 0x4bfa78u}, {0x4cceb8u, 0x4c18b8u}};

// The data directory of the unit sounds (GetPathEntry).
inline constexpr uint32_t kUnitSoundDirectory = 8;
// The unit type that never sounds.
inline constexpr uint8_t kSilentUnitType = 20;

// ---- routines ----

// Plays the sound of `action` (low byte) for the unit on cell (x, y) when it
// belongs to the current player; 1 when a sound started or none was due, 0
// on a failure.
GUEST_ROUTINE(PlayUnitSound, 0x47b660, Cdecl, int32_t(uint32_t x, uint32_t y, uint32_t action));
// Frees the last unit sound; 1, or 0 when it could not be freed.
GUEST_ROUTINE(ReleaseUnitSound, 0x47b5c0, Cdecl, int32_t());
// Takes every unit of `player` (0xff: the units of no player) off the map.
GUEST_ROUTINE(RemoveAllUnitsOfPlayer, 0x47bc60, Cdecl, void(uint32_t player));

}  // namespace game::exe
