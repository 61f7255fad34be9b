// Routines of the sequence module and of the shared sequence helpers that the
// unit scenes call, declared here until their own headers come.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// Stores the overlay mode StepFrame draws; the mode.
GUEST_ROUTINE(SetSequenceOverlayMode, 0x40b660, Cdecl, int32_t(int32_t mode));
// LoadSoundSlot, PlaySoundSlot and FreeSoundSlot with a log line on failure;
// 1, or 0.
GUEST_ROUTINE(LoadSoundChecked, 0x4176c0, Cdecl,
              int32_t(uint32_t slot_out, uint32_t path, int32_t kind, int32_t volume, int32_t level));
GUEST_ROUTINE(PlaySoundChecked, 0x417710, Cdecl, int32_t(int32_t slot, uint32_t flags));
GUEST_ROUTINE(FreeSoundChecked, 0x417750, Cdecl, int32_t(int32_t slot));

}  // namespace game::exe
