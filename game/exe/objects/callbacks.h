// Notification callbacks: objects the library calls with (subject, payload)
// when a scene object reports an event of the kind they were registered for.
// A MarkerCallback (12 bytes: +0 table, +4 a name) acts when a payload's
// list of named values holds an entry of its name.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kNotificationCallbackTable = 0x4b13a4u;
inline constexpr uint32_t kMarkerCallbackTable = 0x4b138cu;
inline constexpr uint32_t kMarkerCallbackSize = 12;
// The type records of the casts of a notification's subject (from
// kComponentInterfaceType; the key tracks cast their owner from it) and of an
// interface that a library object hands out for a key (kInterfaceNameA the
// playback interface, kInterfaceNameC the drawing interface): every such
// interface is cast from kInterfaceSourceType, to kPlaybackInterfaceType, to
// kDrawingInterfaceType or to kScaleInterfaceType.
inline constexpr uint32_t kSubjectType = 0x4c27e8u;
inline constexpr uint32_t kInterfaceSourceType = 0x4c0208u;
inline constexpr uint32_t kPlaybackInterfaceType = 0x4c0228u;

GUEST_ROUTINE(ConstructMarkerCallback, 0x42c3a0, Thiscall, uint32_t(uint32_t self, uint32_t name));
GUEST_ROUTINE(DestroyNotificationCallback, 0x42c400, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteNotificationCallback, 0x42c410, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DeleteMarkerCallback, 0x42c430, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroyMarkerCallback, 0x42c450, Thiscall, void(uint32_t self));
// Answers 1 and does nothing else; the game still calls it, from the
// in-game screen's exit and the mission load among others.
GUEST_ROUTINE(ReturnOne, 0x42c490, Cdecl, uint32_t());
// 0 when an entry of the callback's name started the subject's playback, else 1.
GUEST_ROUTINE(InvokeMarkerCallback, 0x42c4a0, Thiscall, uint32_t(uint32_t self, uint32_t subject, uint32_t payload));
// Registers a new MarkerCallback of the name for the object's
// notifications of kind 1, with the scene that owns the object; the
// registration's answer.
GUEST_ROUTINE(AttachMarkerCallback, 0x42c5d0, Cdecl, uint32_t(uint32_t object, uint32_t name));
GUEST_ROUTINE(DeletePlainNotificationCallback, 0x4852f0, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// The executable's one-jump entry to the toolkit's second iterator
// destructor (ECX = the iterator).
inline constexpr uint32_t kCallToolkitImport = 0x42c5c0u;

}  // namespace game::exe
