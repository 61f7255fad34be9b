// What other parts of the executable use of the in-game network module.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// The network module's dword at 0x524000.
GUEST_ROUTINE(GetNetModuleWordE, 0x481a40, Cdecl, uint32_t());
// Stores `value` in the network module's dword at 0x523ffc.
GUEST_ROUTINE(SetNetModuleWordF, 0x481a80, Cdecl, void(uint32_t value));

// The chat line's share of a screen handler's messages, same arguments;
// nonzero when they took the message.
GUEST_ROUTINE(HandleChatKey, 0x481530, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
GUEST_ROUTINE(UpdateChatInput, 0x4818f0, Cdecl,
              int32_t(uint32_t message, uint32_t code, uint32_t wparam, uint32_t lparam));
// The network words 0x523fec (a chat line is typed), 0x523ff0 and 0x523ff4.
GUEST_ROUTINE(GetNetModuleWordA, 0x481a10, Cdecl, int32_t());
GUEST_ROUTINE(GetNetModuleWordB, 0x4819f0, Cdecl, int32_t());
GUEST_ROUTINE(GetNetModuleWordC, 0x481a00, Cdecl, int32_t());
// Stores `value` in the network word 0x524034.
GUEST_ROUTINE(SetNetModuleWordD, 0x4822e0, Cdecl, void(int32_t value));
// Receives and acts on the pending network messages outside the turn screen.
GUEST_ROUTINE(PollNetworkStatus, 0x4810c0, Cdecl, void());
// The chat and message lines from (x, y); nothing while no chat line is typed.
GUEST_ROUTINE(DrawChatLines, 0x480d70, Cdecl, void(int32_t x, int32_t y));
// DrawChatLines(64, 370).
GUEST_ROUTINE(DrawChatLinesBelowView, 0x480cb0, Cdecl, void());
// Formats the network notice text (0x523dec, 512 bytes) into `destination`.
GUEST_ROUTINE(FormatNetMessageA, 0x481ab0, Cdecl, void(uint32_t destination));
// The network wait word (dword; GetNetModuleWordD reads it).
inline constexpr uint32_t kNetWaitWord = 0x523ff8u;
// 1 when the unit on (x, y) is shown to the local player; 0 or 2 otherwise.
GUEST_ROUTINE(ApplyRemoteUnitView, 0x481f00, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(ClearNetWaitWord, 0x481ee0, Cdecl, void());
// Saves the camera and moves it onto the unit of (x, y).
GUEST_ROUTINE(FollowRemoteCamera2, 0x4821a0, Cdecl, int32_t(uint32_t x, uint32_t y));
// The camera back as FollowRemoteCamera2 saved it.
GUEST_ROUTINE(RestoreNetCamera, 0x482250, Cdecl, void());

}  // namespace game::exe
