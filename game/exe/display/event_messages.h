// Event messages: a box of marked-up text laid over the current screen (the
// story text of a mission event, a message a mission script shows, a screen
// page's text, the text behind a dialog). Its text is one entry of a
// marked-up file of the current language, parsed into markup section 2. One
// message is open at a time; the screens draw it every frame and take the
// player's input as its dismissal, which opens the next of up to five
// queued messages.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

inline constexpr uint32_t kEventMessageOpen = 0x50b2b0u;    // int32: 1 while a message is open
inline constexpr uint32_t kEventMessagePage = 0x50b2b4u;    // the section template handed to ParseMarkupFile
inline constexpr uint32_t kEventTextHeight = 0x50b4b8u;     // int32, written by ParseMarkupFile
inline constexpr uint32_t kEventDimFlag = 0x50b4bcu;        // int32
inline constexpr uint32_t kEventStyle = 0x50b4c0u;          // byte: box style 0..3
inline constexpr uint32_t kEventCounters = 0x50b4c4u;       // four int32 frame counters, -1 stopped
inline constexpr uint32_t kEventTitle = 0x50b4d4u;          // zero-terminated
inline constexpr uint32_t kEventTitleSize = 128;
inline constexpr uint32_t kEventNumber = 0x50b554u;         // int32: -1 none
inline constexpr uint32_t kEventQueue = 0x50b558u;          // five QueuedEventMessage records
inline constexpr int32_t kEventQueueSlots = 5;
inline constexpr int32_t kEventMarkupSection = 2;

constexpr uint32_t event_counter(uint32_t k) { return kEventCounters + 4 * k; }  // k = 0..3: counter1..counter4

// QueuedEventMessage, 152 bytes; fields by offset.
inline constexpr uint32_t kQueuedEventSize = 152;
inline constexpr uint32_t kQueuedUsed = 0;      // int32
inline constexpr uint32_t kQueuedName = 4;      // 128 bytes, zero-terminated
inline constexpr uint32_t kQueuedNameSize = 128;
inline constexpr uint32_t kQueuedArea = 132;    // x, y, width, height (int32)
inline constexpr uint32_t kQueuedKey1 = 148;
inline constexpr uint32_t kQueuedKey2 = 149;
inline constexpr uint32_t kQueuedStyle = 150;   // never written by the game

constexpr uint32_t queued_event(int32_t k) { return kEventQueue + kQueuedEventSize * static_cast<uint32_t>(k); }

// Texts of the game's file.
inline constexpr uint32_t kEventFileFormat = 0x4c4688u;      // directory, language, name
inline constexpr uint32_t kEventFileDirectory = 0x4c469cu;   // name part joined to path directory 5
inline constexpr uint32_t kMessageFileFormat = 0x4c4000u;    // directory, language, name
inline constexpr uint32_t kMessageFallbackFormat = 0x4c3facu;  // directory, language
inline constexpr uint32_t kEventTextDirectory = 5;

// The box styles' jump table and EventBoxTint's letter tables.
inline constexpr uint32_t kEventStyleJumpTable = 0x43f0f0u;
inline constexpr uint32_t kTintLetters565 = 0x43f414u;
inline constexpr uint32_t kTintJumpTable565 = 0x43f3f8u;
inline constexpr uint32_t kTintLetters555 = 0x43f3e0u;
inline constexpr uint32_t kTintJumpTable555 = 0x43f3c4u;

// ---- routines ----

// The open word.
GUEST_ROUTINE(GetEventMessageWord, 0x43e730, Cdecl, int32_t());
// Opens the entry k1 k2 of the message file `name` in the given area with box
// style `style`; 1, or 0.
GUEST_ROUTINE(OpenEventMessage, 0x43e740, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t key1,
                      uint32_t key2, uint32_t style));
// Style 2 with a title; falls back to the entry "**".
GUEST_ROUTINE(OpenEventMessageForDialog, 0x43e850, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t key1,
                      uint32_t key2, uint32_t title));
// Style 3 with a title and the event the mission script runs on dismissal.
GUEST_ROUTINE(OpenEventMessageAlt, 0x43e980, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t key1,
                      uint32_t key2, uint32_t title, int32_t event_number));
// Style 1 from the message files, with the language's fallback file.
GUEST_ROUTINE(OpenMessageFile, 0x43eab0, Cdecl,
              int32_t(uint32_t name, int32_t x, int32_t y, int32_t width, int32_t height, int32_t dim_flag,
                      uint32_t key1, uint32_t key2));
// Stores a pending message in slot 0..4; 1, or 0.
GUEST_ROUTINE(QueueEventMessage, 0x43ec20, Cdecl,
              int32_t(int32_t slot, uint32_t name, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint32_t key1, uint32_t key2));
GUEST_ROUTINE(ReturnTwo, 0x43ece0, Cdecl, int32_t());
// Draws the open message (and its box when `box` is not 0); 1.
GUEST_ROUTINE(DrawEventMessage, 0x43ecf0, Cdecl, int32_t(uint32_t pixels, int32_t pitch, int32_t box));
// Closes the open message, runs its event, opens the next queued one; 1, or 0.
GUEST_ROUTINE(DismissEventMessage, 0x43f130, Cdecl, int32_t());
// Closes the open message and empties the queue; 1.
GUEST_ROUTINE(CloseEventMessage, 0x43f250, Cdecl, int32_t());
// ANDs every 16-bit pixel of the rectangle with the colour (a letter 'B'..'Y'
// names a colour of the current pixel format).
GUEST_ROUTINE(EventBoxTint, 0x43f2b0, Cdecl,
              void(uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height,
                   uint32_t colour));
// Halves every colour channel of the rectangle.
GUEST_ROUTINE(EventBoxDim, 0x43f430, Cdecl,
              void(uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height));
// Draws the rectangle's outline, (width + 1) x (height + 1) pixels.
GUEST_ROUTINE(EventBoxOutline, 0x43f4c0, Cdecl,
              void(uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height,
                   uint32_t colour));

}  // namespace game::exe
