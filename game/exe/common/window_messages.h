// The Windows message numbers that the game's window procedures and message
// pumps compare with. They sit in their own namespace so that a file's local
// name for one never clashes with these.
#pragma once

#include <cstdint>

namespace game::exe::wm {

inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmSetText = 0x000c;
inline constexpr uint32_t kWmGetText = 0x000d;
inline constexpr uint32_t kWmPaint = 0x000f;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmActivateApp = 0x001c;
inline constexpr uint32_t kWmSetCursor = 0x0020;
inline constexpr uint32_t kWmWindowPosChanged = 0x0047;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmChar = 0x0102;
inline constexpr uint32_t kWmInitDialog = 0x0110;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr uint32_t kWmMButtonUp = 0x0208;

}  // namespace game::exe::wm
