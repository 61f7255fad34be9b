// File access: the wrappers every module opens, sizes, positions, reads and
// writes its files with, joining two files into a third, the search for the
// drive that holds the game's data, and the plain open, read at an offset and
// close the texture loader reads with.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/format_imports.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Root text of the data drive, drive letter first; only FindDataDrive writes it.
inline constexpr uint32_t kDataRootPath = 0x5055a8u;
inline constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;

// Texts of the game's file.
inline constexpr uint32_t kConcatBlockName = 0x4c4074u;   // block name of ConcatenateFiles
inline constexpr uint32_t kFilesSourceText = 0x4c4084u;   // source-file text of the log lines
inline constexpr uint32_t kDataRootFormat = 0x4c40a0u;    // MakeDataRootPath's format
inline constexpr uint32_t kPathJoinFormat = 0x4c40b0u;    // joins a root or directory and a name
inline constexpr uint32_t kDriveRootTemplate = 0x4c40b8u; // four bytes, drive letter first

// ---- import slots ----

inline constexpr uint32_t kCreateFileASlot = 0x5255d4u;
inline constexpr uint32_t kGetFileSizeSlot = 0x5255bcu;
inline constexpr uint32_t kLlseekSlot = 0x5255b8u;
inline constexpr uint32_t kReadFileSlot = 0x5255d0u;
inline constexpr uint32_t kWriteFileSlot = 0x5255b4u;
inline constexpr uint32_t kGetDriveTypeASlot = 0x5255a8u;
inline constexpr uint32_t kSetFilePointerSlot = 0x5255ccu;
inline constexpr uint32_t kOpenFileSlot = 0x5255e0u;
// wsprintfA: kWsprintfASlot (common/format_imports.h); CloseHandle:
// kCloseHandleSlot (process.h); malloc: kMallocSlot (memory_blocks.h).

// ---- routines ----

// The open wrappers store the handle they got, valid or not, in *handle_out
// and give 1 when the file opened. OpenFileRead's address is the one the
// language fallback takes over; OpenFileReadPlain is the same open without it.
GUEST_ROUTINE(OpenFileRead, 0x4389e0, Cdecl, int32_t(uint32_t handle_out, uint32_t path));
GUEST_ROUTINE(OpenFileReadPlain, 0x438b60, Cdecl, int32_t(uint32_t handle_out, uint32_t path));
// Opens for reading and writing, making a missing file; never truncates.
GUEST_ROUTINE(OpenFileReadWrite, 0x4389b0, Cdecl, int32_t(uint32_t handle_out, uint32_t path));
// 1 when the file opens (through OpenFileRead / OpenFileReadPlain); no handle stays open.
GUEST_ROUTINE(FileExists, 0x438980, Cdecl, int32_t(uint32_t path));
GUEST_ROUTINE(FileExistsPlain, 0x438aa0, Cdecl, int32_t(uint32_t path));
// Stores the file's size in *size_out; 1 unless it is 0xFFFFFFFF.
GUEST_ROUTINE(FileSize, 0x438b90, Cdecl, int32_t(uint32_t handle, uint32_t size_out));
// Moves `distance` bytes from the current position; the new position.
GUEST_ROUTINE(FileSeek, 0x438bb0, Cdecl, int32_t(uint32_t handle, int32_t distance));
// ReadFile's / WriteFile's success flag.
GUEST_ROUTINE(FileRead, 0x438bd0, Cdecl, int32_t(uint32_t handle, uint32_t buffer, uint32_t count));
GUEST_ROUTINE(FileWrite, 0x438bf0, Cdecl, int32_t(uint32_t handle, uint32_t buffer, uint32_t count));
// Writes the first file followed by the second to `out_path`; 1, or 0.
GUEST_ROUTINE(ConcatenateFiles, 0x438c10, Cdecl, int32_t(uint32_t out_path, uint32_t first_path, uint32_t second_path));
// Writes the data drive's root text, formatted, to `dst`; 1.
GUEST_ROUTINE(MakeDataRootPath, 0x438eb0, Cdecl, int32_t(uint32_t dst));
// The data drive's letter.
GUEST_ROUTINE(GetDataDriveLetter, 0x438f10, Cdecl, uint8_t());
// The first fixed drive, "A" to "Z", that holds `file_name` at its root: its
// root text goes to `root_out` and DataRootPath, result 1; else 0.
GUEST_ROUTINE(FindDataDrive, 0x438f20, Cdecl, int32_t(uint32_t root_out, uint32_t file_name));

// ---- the plain file routines (the texture loader's, and every closing of a file) ----

GUEST_ROUTINE(OpenFileForRead, 0x4043d0, Cdecl, uint32_t(uint32_t name));
GUEST_ROUTINE(ReadFileChunk, 0x4043f0, Cdecl, uint32_t(uint32_t handle, uint32_t destination, uint32_t length, uint32_t offset));
// Closes a file of the game through CloseHandle; its result (non-zero on success).
GUEST_ROUTINE(CloseFileHandle, 0x4041c0, Cdecl, uint32_t(uint32_t handle));
GUEST_ROUTINE(AllocateBuffer, 0x4041b0, Cdecl, uint32_t(uint32_t size));

}  // namespace game::exe
