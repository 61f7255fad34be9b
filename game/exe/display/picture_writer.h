// The picture command: saves a rectangle of the 16-bit screen, reduced by a
// factor, as a numbered 24-bit bitmap file.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// Number of the last picture written.
inline constexpr uint32_t kScreenshotCounter = 0x514130u;
// Texts of the game's file: the work block's name and the file-name format
// (prefix, number).
inline constexpr uint32_t kPictureWorkBlockName = 0x4cb3a0u;
inline constexpr uint32_t kPictureNameFormat = 0x4cb394u;

// Import slots: CreateFileA, WriteFile, wsprintfA (files.h), CloseHandle
// (process.h), _ftol (memory_helpers.h).

// ---- routines ----

// With counter -1: writes the rectangle (x, y, width, height) of `pixels`
// (rows of `pitch` pixels), reduced by `scale`, as the next numbered picture.
// Any other counter only sets the number. 1, or 0 on failure.
GUEST_ROUTINE(WriteBmpFile, 0x463f90, Cdecl,
              int32_t(uint32_t prefix, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                      uint32_t pixels, int32_t counter, double scale));

}  // namespace game::exe
