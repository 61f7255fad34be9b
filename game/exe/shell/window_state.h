// The game's one window as the rest of the game sees it: its handle, its
// device context, whether the application is active, the mouse move the
// screens swallow, the window class's name, and the window functions other
// modules call on it. The window itself (its creation, procedure and message
// loop) is the game's entry's (entry/main_window.h).
#pragma once

#include <cstdint>

namespace game::exe {

// ---- data ----

inline constexpr uint32_t kMainWindow = 0x523038u;       // window handle, 0 until created
inline constexpr uint32_t kMainWindowDC = 0x52303cu;     // GetDC of the main window, kept for the run
inline constexpr uint32_t kAppActive = 0x523040u;        // int32: frames run while not 0
// int32: the screens swallow the next mouse move (the one that putting the
// cursor back makes) while it is not 0.
inline constexpr uint32_t kMouseMoveSuppressed = 0x523044u;

// Class name and title of the window (one text of the game's file).
inline constexpr uint32_t kMainWindowClassName = 0x4c44fcu;

// ---- import slots ----

inline constexpr uint32_t kLoadCursorASlot = 0x5257c8u;
inline constexpr uint32_t kGetSystemMetricsSlot = 0x52582cu;
inline constexpr uint32_t kCreateWindowExASlot = 0x5257f4u;
inline constexpr uint32_t kDestroyWindowSlot = 0x525800u;
inline constexpr uint32_t kPeekMessageASlot = 0x525858u;

}  // namespace game::exe
