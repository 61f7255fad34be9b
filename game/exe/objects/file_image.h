// FileImage: the object library's input stream over a whole file, read into
// one heap block by its constructor and served from memory behind a cursor.
// A file that cannot be opened, allocated or read is reported through the
// toolkit's error sink and leaves an image without data, from which every
// read of one byte or more is refused.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// FileImage, 16 bytes: +0 table, +4 buffer (0 without data), +8 length,
// +12 cursor.
inline constexpr uint32_t kFileImageSize = 16;
inline constexpr uint32_t kFileImageTable = 0x4b17a4u;
inline constexpr uint32_t kObjectStreamTable = 0x4b178cu;

// The static text built at start-up, and its destroyed bit.
inline constexpr uint32_t kFileImageStaticText = 0x524038u;
inline constexpr uint32_t kFileImageStaticTextDone = 0x524040u;
inline constexpr uint32_t kFileImageStaticSource = 0x4f6790u;

// Texts of the three reports (game data).
inline constexpr uint32_t kOpenFailedText = 0x4f6878u;
inline constexpr uint32_t kOpenFailedErrnoText = 0x4f6798u;
inline constexpr uint32_t kNoMemoryText = 0x4f682cu;
inline constexpr uint32_t kNoMemoryTail = 0x4f6818u;
inline constexpr uint32_t kShortReadText = 0x4f67c8u;

// ---- import slots of the file functions ----

inline constexpr uint32_t kSopenSlot = 0x525628u;
inline constexpr uint32_t kFilelengthSlot = 0x5256b4u;
inline constexpr uint32_t kReadSlot = 0x525630u;
inline constexpr uint32_t kCloseSlot = 0x52562cu;
inline constexpr uint32_t kErrnoSlot = 0x525624u;

// Read-only, sequential, binary; others may read but not write meanwhile.
inline constexpr uint32_t kImageOpenFlags = 0x8020u;
inline constexpr uint32_t kImageShareFlags = 0x20u;

// ---- routines ----

GUEST_ROUTINE(FileImageOpen, 0x482e28, Thiscall, uint32_t(uint32_t self, uint32_t file_name));
GUEST_ROUTINE(FileImageClose, 0x4831da, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteFileImage, 0x4831bc, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// All `count` bytes from the cursor on (1), or nothing (0).
GUEST_ROUTINE(FileImageRead, 0x483244, Thiscall, uint32_t(uint32_t self, uint32_t destination, uint32_t count));
GUEST_ROUTINE(FileImageIsLoaded, 0x483232, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(FileImageAtEnd, 0x48323a, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(DeleteObjectStream, 0x482e09, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(InitFileImageStatics, 0x482dbb, Cdecl, int32_t());
GUEST_ROUTINE(ConstructFileImageStaticText, 0x482dc5, Cdecl, uint32_t());
GUEST_ROUTINE(DestroyFileImageStaticText, 0x482de6, Cdecl, void());

}  // namespace game::exe
