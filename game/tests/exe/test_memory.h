// What the executable's tests agree on about the guest memory they plant:
// where the C runtime's entry points go, the screen's row pitch and the
// values that mark memory the code under test must leave alone.
#pragma once

#include <cstdint>

namespace game::exe::test {

// Where the tests install the C runtime's entry points (crt_install_for_tests).
inline constexpr uint32_t kTestCrtBase = 0x30000000u;
// The row pitch of a 640 x 480 screen of 16-bit pixels.
inline constexpr int32_t kScreenPitch = 1280;
// Fill values of bytes and 16-bit pixels that no drawing may touch.
inline constexpr uint8_t kUntouchedByte = 0xEE;
inline constexpr uint16_t kUntouchedPixel16 = 0xEEEE;

}  // namespace game::exe::test
