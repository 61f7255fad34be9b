// The in-game network module: the chat area of the preparation, in-game and
// turn screens, the status pump that takes one network event per frame, the
// module's status words with their accessors, and the view routines used
// while remote orders are replayed (a cell-in-view test, a camera that flies
// to the remote action and back, a sound mute for actions out of view).
//
// Messages from other machines are untrusted: a sender slot indexes the
// four-entry tables of the session layer only when it is 0..3, and every text
// of a message is read within its field.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr int32_t kChatSlots = 4;  // network slots 0..3 take part in the chat

inline constexpr uint32_t kChatRecipientFlags = 0x5235c0u;    // int32[4]: a finished line goes to the slot
inline constexpr uint32_t kChatRecipientNumbers = 0x5235d0u;  // int32[4]: 1..3 for remote used slots, else 0
inline constexpr uint32_t kChatInputLine = 0x5235e0u;         // 512 bytes: the line being typed
inline constexpr uint32_t kChatLines = 0x5237e0u;             // three ChatLine records, newest first
inline constexpr uint32_t kNetNoticeText = 0x523decu;         // 512 bytes
inline constexpr uint32_t kChatColour = 0x524028u;            // int32 red, green, blue

inline constexpr uint32_t kChatTextSize = 512;
inline constexpr uint32_t kChatLineSize = 516;  // text, then the int32 colour code (sender's player + 1)
inline constexpr uint32_t kChatLineColour = 512;
inline constexpr int32_t kChatLineCount = 3;
constexpr uint32_t chat_line(int32_t n) { return kChatLines + kChatLineSize * static_cast<uint32_t>(n); }

// The module's status words.
inline constexpr uint32_t kChatInputActive = 0x523fecu;
inline constexpr uint32_t kEndNoticeReceived = 0x523ff0u;
inline constexpr uint32_t kStatusNoticeReceived = 0x523ff4u;
inline constexpr uint32_t kReplaySoundMuted = 0x523ff8u;
inline constexpr uint32_t kLocalPlayerOut = 0x523ffcu;
inline constexpr uint32_t kNetGameEnded = 0x524000u;  // also the replay-failure flag
inline constexpr uint32_t kSetupMessageSeen = 0x524004u;
inline constexpr uint32_t kDeploymentSignal = 0x524008u;
inline constexpr uint32_t kSavedSoundState = 0x52400cu;
inline constexpr uint32_t kSavedNetCamera = 0x524010u;  // int32 eye z, eye x, eye y, target x, y, z
inline constexpr uint32_t kNextTurnPending = 0x524034u;

// NetMessage (kNetMessageSize bytes, the session layer's); the session layer
// stamps the sender and destination.
inline constexpr uint32_t kNetKind = 0;        // uint16: 2 chat, 3 session event, 4 game message
inline constexpr uint32_t kNetCode = 6;        // uint16 (kind 4); the chat text starts here (kind 2)
inline constexpr uint32_t kNetArg1 = 8;        // int32 arguments of kind 4
inline constexpr uint32_t kNetArg2 = 12;
inline constexpr uint32_t kNetArg3 = 16;
inline constexpr uint32_t kNetArg4 = 20;
inline constexpr uint32_t kNetUnitRecord = 48;  // 91 bytes (code 42)
inline constexpr uint32_t kNetChatText = 6;     // 512 bytes
inline constexpr uint32_t kNetChatMarks = 518;  // 8 bytes
inline constexpr uint32_t kNetChatMarksSize = 8;
inline constexpr uint32_t kNetChatOut = 526;     // int32
inline constexpr uint32_t kNetEventType = 6;     // int32 (kind 3)
inline constexpr uint32_t kNetEventSlot = 10;    // int32 (kind 3), 99 when none
inline constexpr uint32_t kNetEventText = 14;    // text (kind 3), up to the +530 word
inline constexpr uint32_t kNetEventTextSize = 516;
inline constexpr uint32_t kNetSender = 534;  // uint16
inline constexpr uint16_t kNetKindChat = 2;
inline constexpr uint16_t kNetKindSession = 3;
inline constexpr uint16_t kNetKindGame = 4;
inline constexpr uint32_t kNetEveryone = 140270;  // destination: every other machine
inline constexpr uint32_t kNetNoSlot = 99;

// DirectPlay system messages in a session event.
inline constexpr int32_t kSessionPlayerDestroyed = 5;
inline constexpr int32_t kSessionPlayerLeftGroup = 33;
inline constexpr int32_t kSessionLost = 49;

inline constexpr uint32_t kNetStatusEvent = 0x5233a0u;  // the pump's event record

// Game data: texts and tables of the network module.
inline constexpr uint32_t kNetSourceFile = 0x4f66f8u;
inline constexpr uint32_t kNetInitialNotice = 0x4f66dcu;
inline constexpr uint32_t kNetInitialName = 0x4f6758u;
inline constexpr uint32_t kChatMarkTexts[kChatSlots] = {0x4bfb90u, 0x4bfb58u, 0x4bfb38u, 0x4bfb18u};
inline constexpr uint32_t kChatLabelFormat = 0x4f66e8u;
inline constexpr uint32_t kChatOutMarksFormat = 0x4f6748u;
inline constexpr uint32_t kChatOutFormat = 0x4f673cu;
inline constexpr uint32_t kChatMarksFormat = 0x4f6730u;
inline constexpr uint32_t kPlayerLeftFormat = 0x4ca4f0u;
inline constexpr uint32_t kChatColourTable = 0x480d5cu;
inline constexpr uint32_t kEndNoticeFormat = 0x4cd014u;
inline constexpr uint32_t kSessionLostFormat = 0x4f66ecu;
inline constexpr uint32_t kPlaceFailedText = 0x4cd208u;
inline constexpr uint32_t kPumpCodeTable = 0x481454u;  // 7 bodies, through the byte table
inline constexpr uint32_t kPumpCodeBytes = 0x481470u;  // 18 bytes for codes 25..42

// Bank-3 texts.
inline constexpr int32_t kOutPrefixText = 195;
inline constexpr int32_t kPlayerLeftText = 192;
inline constexpr int32_t kEndNoticeText = 128;
inline constexpr int32_t kSessionLostText = 199;

// Import slots.

// ---- chat ----

GUEST_ROUTINE(ResetNetworkChat, 0x480b50, Cdecl, void());
GUEST_ROUTINE(ClearChatLines, 0x480bc0, Cdecl, void());
GUEST_ROUTINE(ResetChatInput, 0x481dc0, Cdecl, void());
// F12 opens the chat input; 1 when it did.
GUEST_ROUTINE(StartChatInput, 0x4818f0, Cdecl,
              int32_t(uint32_t message, uint32_t second, uint32_t wparam, uint32_t lparam));
// 1 when the open chat took the message.
GUEST_ROUTINE(HandleChatKey, 0x481530, Cdecl,
              int32_t(uint32_t message, uint32_t second, uint32_t wparam, uint32_t lparam));
// Adds a chat line from `slot`: its text, the sender's out flag and the recipient marks.
GUEST_ROUTINE(ShowNetworkMessage, 0x481af0, Cdecl,
              void(uint32_t text, uint32_t slot, int32_t out, uint32_t marks));
// Adds a player-left line for `slot` and drops the slot from the recipients.
GUEST_ROUTINE(ShowNetworkMessage2, 0x481cb0, Cdecl, void(uint32_t slot));
GUEST_ROUTINE(DrawChatLines, 0x480d70, Cdecl, void(int32_t x, int32_t y));
GUEST_ROUTINE(DrawGameChatLines, 0x480cb0, Cdecl, void());
GUEST_ROUTINE(DrawPrepChatLinesUpper, 0x480cc0, Cdecl, void());
GUEST_ROUTINE(DrawPrepChatLinesLower, 0x480cd0, Cdecl, void());
GUEST_ROUTINE(SetChatColour, 0x480ce0, Cdecl, void(int32_t code));
// Copies the notice text into `buffer` / stores `text` as the notice text.
GUEST_ROUTINE(FormatNetMessageA, 0x481ab0, Cdecl, void(uint32_t buffer));
GUEST_ROUTINE(FormatNetMessageB, 0x481ad0, Cdecl, void(uint32_t text));

// ---- status pump ----

// Takes one waiting network event and acts on it; 1 when one was taken.
GUEST_ROUTINE(PollNetworkStatus, 0x4810c0, Cdecl, int32_t());
// Sends every unit in use to every other machine, 200 ms apart.
GUEST_ROUTINE(SendUnitTableToPeers, 0x481490, Cdecl, void(uint32_t slot));
// Tells the current player's machine that it is his turn (code 27).
GUEST_ROUTINE(SendCurrentPlayerNotice, 0x482290, Cdecl, void());

// ---- status words: getters return the word, setters store and return it ----

GUEST_ROUTINE(GetNetModuleWordA, 0x481a10, Cdecl, uint32_t());  // ChatInputActive
GUEST_ROUTINE(GetNetModuleWordB, 0x4819f0, Cdecl, uint32_t());  // EndNoticeReceived
GUEST_ROUTINE(GetNetModuleWordC, 0x481a00, Cdecl, uint32_t());  // StatusNoticeReceived
GUEST_ROUTINE(GetNetModuleWordD, 0x481a20, Cdecl, uint32_t());  // ReplaySoundMuted
GUEST_ROUTINE(IsLocalPlayerOut, 0x481a30, Cdecl, uint32_t());
GUEST_ROUTINE(SetLocalPlayerOut, 0x481a80, Cdecl, uint32_t(uint32_t value));
GUEST_ROUTINE(GetNetModuleWordE, 0x481a40, Cdecl, uint32_t());  // NetGameEnded
GUEST_ROUTINE(SetNetModuleWordE, 0x481a90, Cdecl, uint32_t(uint32_t value));
GUEST_ROUTINE(GetSetupMessageFlag, 0x481a50, Cdecl, uint32_t());
GUEST_ROUTINE(SetSetupMessageFlag, 0x481aa0, Cdecl, uint32_t(uint32_t value));
GUEST_ROUTINE(GetDeploymentSignal, 0x481a60, Cdecl, uint32_t());
GUEST_ROUTINE(SetDeploymentSignal, 0x481a70, Cdecl, uint32_t(uint32_t value));
GUEST_ROUTINE(GetNextTurnPending, 0x4822f0, Cdecl, uint32_t());
GUEST_ROUTINE(SetNextTurnPending, 0x4822e0, Cdecl, uint32_t(uint32_t value));

// ---- remote-order view ----

// 1: the unit on the cell is seen by the local side; 2: the cell is empty but
// on or next to a local unit; 0: anything else.
GUEST_ROUTINE(IsCellInLocalView, 0x481f00, Cdecl, int32_t(uint32_t x, uint32_t y));
GUEST_ROUTINE(HasLocalUnitNearCell, 0x482010, Cdecl, int32_t(uint32_t x, uint32_t y));
// Writes the cell of the first local unit on or next to (x, y); nothing when none.
GUEST_ROUTINE(FindLocalUnitNearCell, 0x4820a0, Cdecl,
              void(uint32_t x, uint32_t y, uint32_t out_x, uint32_t out_y));
// Saves the camera and flies it to the cell.
GUEST_ROUTINE(FollowRemoteCamera, 0x482130, Cdecl, void(uint32_t x, uint32_t y));
GUEST_ROUTINE(FollowRemoteCamera2, 0x4821a0, Cdecl, void(uint32_t x, uint32_t y));
GUEST_ROUTINE(RestoreNetCamera, 0x482250, Cdecl, void());
GUEST_ROUTINE(MuteReplaySound, 0x481ec0, Cdecl, void());
GUEST_ROUTINE(RestoreReplaySound, 0x481ee0, Cdecl, void());
// Display state of every unit in use: 0 (shown) / 3.
GUEST_ROUTINE(ClearUnitDisplayMarks, 0x482210, Cdecl, void());
GUEST_ROUTINE(SetUnitDisplayMarks, 0x482230, Cdecl, void());

}  // namespace game::exe
