// Routines of the mission record that other parts of the executable call.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The mission record (its layout: mission.h).
inline constexpr uint32_t kMissionRecord = 0x4fced0u;
// The record's first text (261 bytes at its start, the next mission's name),
// which a script command sets; the result screen copies it into the players'
// mission file name.
inline constexpr uint32_t kMissionRecordTextA = kMissionRecord + 0;
inline constexpr uint32_t kMissionRecordTextASize = 261;

// The record's two map-size dwords: the map's number of rows (extent in y)
// and the number of cells in a row (extent in x).
inline constexpr uint32_t kMissionMapRows = 0x4fd227u;
inline constexpr uint32_t kMissionMapRowLength = 0x4fd22bu;

// kMissionMapRows: the number of rows, despite the game's name for it.
GUEST_ROUTINE(GetMissionMapWidth, 0x419a50, Cdecl, int32_t());
// kMissionMapRowLength: the cells in a row.
GUEST_ROUTINE(GetMissionMapHeight, 0x419a60, Cdecl, int32_t());
// The record's 10-byte engine text and its third 261-byte text (the name of
// the mission's object set).
GUEST_ROUTINE(GetMissionRecordTextC, 0x419ad0, Cdecl, uint32_t());
GUEST_ROUTINE(GetMissionRecordTextB, 0x419ae0, Cdecl, uint32_t());
// The memory block of the loaded mission script.
GUEST_ROUTINE(GetMissionScriptBlock, 0x419a40, Cdecl, int32_t());

// Info-panel values of a unit: clears byte +57, MovesLeft = the move range,
// and applies the replacement rule of the unit rules.
GUEST_ROUTINE(RefreshUnitState, 0x4759b0, Cdecl, void(uint32_t unit));
// Recomputes the derived bytes of a unit record from its type and class
// (InUse, MovesLeft, Readiness, state codes, class value, ...).
GUEST_ROUTINE(ComputeUnitPanelValues, 0x4759e0, Cdecl, void(uint32_t unit));

// ---- the mission's life and its part of a saved game ----

// Writes the mission record, the map cells, the unit table and the scene
// tables to the file; 1, or 0 at the first failing step.
GUEST_ROUTINE(SaveMissionState, 0x419820, Cdecl, int32_t(uint32_t handle));
// Starts a mission from a file that begins with the blocks SaveMissionState
// writes (a mission file or the mission part of a saved game); `mode` 1..4
// picks the follow-up; 1, or 0 at the first failing step.
GUEST_ROUTINE(StartMission, 0x4195a0, Cdecl, int32_t(uint32_t handle, int32_t mode));
// Whether the mission record at `record`, read from a file, can start its
// mission as far as the record alone tells: its texts end within their
// fields and its mission script's file is there. 1, or 0.
int32_t CheckMissionRecord(GuestContext& ctx, uint32_t record);
// Ends the running mission: music and engine stopped, map, model slots, unit
// table, emitters and the mission script's block freed.
GUEST_ROUTINE(EndMission, 0x417d30, Cdecl, int32_t());
// The mission record's first text, which a script command sets: the mission
// that follows this one.
GUEST_ROUTINE(GetMissionRecordTextA, 0x419b10, Cdecl, uint32_t());
// Writes into `out` the mission name a file-name text stands for: the text
// itself, or for one beginning with "_" the text-bank text it refers to; 1,
// or 0 when the reference can't be resolved.
GUEST_ROUTINE(ResolveBankTextReference, 0x419ba0, Cdecl, int32_t(uint32_t text, uint32_t out));
// The text past a leading "#" marker of 7 characters, or the text itself.
GUEST_ROUTINE(SkipHashMarker, 0x419ce0, Cdecl, uint32_t(uint32_t text));

}  // namespace game::exe
