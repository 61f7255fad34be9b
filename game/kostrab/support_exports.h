// KOSTRAB.DLL's exports: the file, memory, text, path and message services
// both 3D engine libraries import. Every export takes its arguments on the
// stack and leaves them for the caller to remove.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "module.h"

namespace game::kostrab {

using namespace recomp;

// ---- the library's data ----

// 1 when the last LibFileRead delivered no bytes, 0 when it delivered some or
// while a read is under way.
inline constexpr uint32_t kLibLastReadEmpty = 0x14005030u;
// Caption of LibMessage's message boxes.
inline constexpr uint32_t kMessageCaption = 0x14005034u;

// ---- the library's import slots ----

inline constexpr uint32_t kCloseHandleSlot = 0x14008108u;
inline constexpr uint32_t kReadFileSlot = 0x1400810cu;
inline constexpr uint32_t kGetFileInformationByHandleSlot = 0x14008110u;
inline constexpr uint32_t kCreateFileASlot = 0x14008114u;
inline constexpr uint32_t kSetFilePointerSlot = 0x14008168u;
// user32, no arguments: the window that owns the message box.
inline constexpr uint32_t kOwnerWindowSlot = 0x140081c0u;
inline constexpr uint32_t kMessageBoxASlot = 0x140081c4u;

inline constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;

// Size of the engines' path buffers, which LibMakePath fills.
inline constexpr uint32_t kPathBufferSize = 260;

// ---- the exports ----

// Shows `text` in a message box unless `quiet` is non-zero; the box's answer
// when one is shown, else 0.
GUEST_ROUTINE(LibMessage, 0x14001000, Cdecl, uint32_t(uint32_t text, int32_t quiet));
// Moves `file` to `offset` from its start: 1, or 0 when the system refuses.
GUEST_ROUTINE(LibFileSeek, 0x14001030, Cdecl, uint32_t(uint32_t file, int32_t offset));
// Whether the last LibFileRead on any file delivered nothing; `file` is not looked at.
GUEST_ROUTINE(LibFileResult, 0x14001050, Cdecl, uint32_t(uint32_t file));
GUEST_ROUTINE(LibFileClose, 0x14001060, Cdecl, uint32_t(uint32_t file));
GUEST_ROUTINE(LibFileRead, 0x14001070, Cdecl, uint32_t(uint32_t file, uint32_t buffer, uint32_t bytes));
// Reads the whole file into `buffer`, or into a new LibAlloc block when
// `buffer` is 0; the buffer, or 0.
GUEST_ROUTINE(LibFileLoad, 0x140010b0, Cdecl, uint32_t(uint32_t name, uint32_t buffer));
// Opens an existing file for reading: its handle, or kInvalidHandle.
GUEST_ROUTINE(LibFileOpen, 0x14001160, Cdecl, uint32_t(uint32_t name));
GUEST_ROUTINE(LibAlloc, 0x14001180, Cdecl, uint32_t(uint32_t bytes));
GUEST_ROUTINE(LibFree, 0x14001190, Cdecl, void(uint32_t block));
GUEST_ROUTINE(LibMultiply, 0x140011a0, Cdecl, int32_t(int32_t a, int32_t b));
GUEST_ROUTINE(LibFill, 0x140011b0, Cdecl, uint32_t(uint32_t dest, int32_t value, uint32_t bytes));
// 0 equal, -1 when `a` sorts first, 1 otherwise (bytes compared unsigned).
GUEST_ROUTINE(LibStrCompare, 0x140011f0, Cdecl, int32_t(uint32_t a, uint32_t b));
GUEST_ROUTINE(LibStrCopy, 0x14001220, Cdecl, uint32_t(uint32_t dest, uint32_t src));
GUEST_ROUTINE(LibStrAppend, 0x14001250, Cdecl, uint32_t(uint32_t dest, uint32_t src));
// Joins drive, directory, name and extension (each may be 0) into `path`, a
// buffer of kPathBufferSize bytes.
GUEST_ROUTINE(LibMakePath, 0x14001290, Cdecl,
              void(uint32_t path, uint32_t drive, uint32_t dir, uint32_t name, uint32_t ext));

}  // namespace game::kostrab
