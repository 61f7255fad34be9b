// Process services of the application shell: the single-instance mutex,
// starting another program, showing a window found by class and title, the
// language name chosen at start-up, and the debug logger every module calls.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// The instance handle the game's entry was given.
inline constexpr uint32_t kAppInstance = 0x523034u;
// Handle of the single-instance mutex; every CreateInstanceMutex writes it.
inline constexpr uint32_t kInstanceMutex = 0x523048u;
// The language-name text, zero-terminated, in a buffer of kLanguageNameSize bytes.
inline constexpr uint32_t kLanguageName = 0x510780u;
inline constexpr uint32_t kLanguageNameSize = 104;
// Name of the single-instance mutex (the start-up passes it).
inline constexpr uint32_t kInstanceMutexName = 0x4c6108u;
// Class and title texts ShowNamedWindow looks for.
inline constexpr uint32_t kNamedWindowClass = 0x4cd2e4u;
inline constexpr uint32_t kNamedWindowTitle = texts::kEmptyText;

// ---- import slots ----

inline constexpr uint32_t kCreateMutexASlot = 0x525564u;
inline constexpr uint32_t kGetLastErrorSlot = 0x525558u;
inline constexpr uint32_t kReleaseMutexSlot = 0x525570u;
inline constexpr uint32_t kCloseHandleSlot = 0x5255ecu;
inline constexpr uint32_t kCreateProcessASlot = 0x52555cu;
inline constexpr uint32_t kFindWindowASlot = 0x5257b0u;
inline constexpr uint32_t kShowWindowSlot = 0x5257d8u;

// ---- routines ----

// 1 when this is the only copy of the game, 0 when the mutex already existed
// or could not be made; the handle is kept in either case.
GUEST_ROUTINE(CreateInstanceMutex, 0x47f230, Cdecl, int32_t(uint32_t name));
// 1, or 0 when releasing or closing the mutex failed.
GUEST_ROUTINE(ReleaseInstanceMutex, 0x47f260, Cdecl, int32_t());
// Starts `command_line` in a new console, maximised, in `directory` (0: ours);
// CreateProcessA's result.
GUEST_ROUTINE(LaunchProgram, 0x47f110, Cdecl, int32_t(uint32_t directory, uint32_t command_line));
// ShowWindow's result for the window of the game's class and title.
GUEST_ROUTINE(ShowNamedWindow, 0x47f0f0, Cdecl, int32_t(int32_t show));
// Copies `text` into LanguageName; 1.
GUEST_ROUTINE(SetLanguageName, 0x453dc0, Cdecl, int32_t(uint32_t text));
// The address of LanguageName.
GUEST_ROUTINE(GetLanguageName, 0x453df0, Cdecl, uint32_t());
// The debug logger: takes a format text, a message text, a line number and a
// source-file text (some callers leave out the format) and does nothing.
// Translated callers write debug_log(ctx, ...).
GUEST_ROUTINE(DebugLogStub, 0x453e00, Cdecl, void(VarArgs rest));

}  // namespace game::exe
