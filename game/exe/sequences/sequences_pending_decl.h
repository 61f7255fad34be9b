// The sound wrappers of the animated sequences that the attack-effect
// dispatcher loads, plays and frees its sounds through.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Loads the WAV file into a free sound slot and writes its number to
// *slot_out (-1 when none was loaded); 1, or 0.
GUEST_ROUTINE(LoadSoundChecked, 0x4176c0, Cdecl,
              int32_t(uint32_t slot_out, uint32_t path, int32_t kind, int32_t volume, int32_t level));
// Plays the slot (flags 1 loop, 0 once); 1, or 0.
GUEST_ROUTINE(PlaySoundChecked, 0x417710, Cdecl, int32_t(int32_t slot, int32_t flags));
// Stops and frees the slot; 1, or 0.
GUEST_ROUTINE(FreeSoundChecked, 0x417750, Cdecl, int32_t(int32_t slot));

}  // namespace game::exe
