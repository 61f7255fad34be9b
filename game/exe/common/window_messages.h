// The Windows message numbers that the game's window procedures, dialog
// procedures and message pumps compare with or send, and the other user32
// and gdi32 codes several subsystems pass: list-box answers, message-box
// styles and answers, show commands, cursors and metrics. They sit in their
// own namespace so that a file's local name for one never clashes with these.
#pragma once

#include <cstdint>

namespace game::exe::wm {

// ---- window messages ----

inline constexpr uint32_t kWmCreate = 0x0001;
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmActivate = 0x0006;
inline constexpr uint32_t kWmSetFocus = 0x0007;
inline constexpr uint32_t kWmSetText = 0x000c;
inline constexpr uint32_t kWmGetText = 0x000d;
inline constexpr uint32_t kWmPaint = 0x000f;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmActivateApp = 0x001c;
inline constexpr uint32_t kWmSetCursor = 0x0020;
inline constexpr uint32_t kWmWindowPosChanged = 0x0047;
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmChar = 0x0102;
inline constexpr uint32_t kWmInitDialog = 0x0110;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmRButtonUp = 0x0205;
inline constexpr uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr uint32_t kWmMButtonDown = 0x0207;
inline constexpr uint32_t kWmMButtonUp = 0x0208;

// ---- list boxes ----

inline constexpr uint32_t kLbAddString = 0x0180;
inline constexpr uint32_t kLbInsertString = 0x0181;
inline constexpr uint32_t kLbDeleteString = 0x0182;
inline constexpr uint32_t kLbResetContent = 0x0184;
inline constexpr uint32_t kLbSetCurSel = 0x0186;
inline constexpr uint32_t kLbGetCurSel = 0x0188;
inline constexpr uint32_t kLbGetText = 0x0189;
inline constexpr uint32_t kLbGetTextLen = 0x018a;
inline constexpr uint32_t kLbGetCount = 0x018b;
// The answers in EAX for a failed call and for one out of memory.
inline constexpr uint32_t kLbErr = 0xffffffffu;
inline constexpr uint32_t kLbErrSpace = 0xfffffffeu;
// Notification codes in the high word of WM_COMMAND's wparam.
inline constexpr uint32_t kLbnSelChange = 1;
inline constexpr uint32_t kLbnDblClk = 2;
// Window style: the list keeps its items sorted.
inline constexpr uint32_t kLbsSort = 2;

// ---- message boxes ----

inline constexpr uint32_t kMbOk = 0x00;
inline constexpr uint32_t kMbYesNo = 0x04;
inline constexpr uint32_t kMbIconStop = 0x10;
inline constexpr uint32_t kMbYesNoExclamation = 0x34;  // MB_YESNO | MB_ICONEXCLAMATION
inline constexpr uint32_t kMbSetForeground = 0x10000;
// MessageBoxA's answers: the button pressed.
inline constexpr int32_t kIdYes = 6;
inline constexpr int32_t kIdNo = 7;

// ---- windows, cursors and screen ----

inline constexpr int32_t kSwShow = 5;
// PeekMessageA: take the message off the queue.
inline constexpr uint32_t kPmRemove = 1;
inline constexpr uint32_t kIdcArrow = 32512;
inline constexpr uint32_t kIdcCross = 32515;
// GetSystemMetrics: the screen's width and height.
inline constexpr int32_t kSmCxScreen = 0;
inline constexpr int32_t kSmCyScreen = 1;
// BitBlt's raster operation that copies the source.
inline constexpr uint32_t kSrcCopy = 0xcc0020u;

}  // namespace game::exe::wm
