// The game's tick counters, which the per-frame routine steps
// (entry/game_frame.h), and the frame limiter that the screens' draw routines
// pace themselves with. Tick counts are GetTickCount milliseconds; their
// differences are taken as unsigned 32-bit numbers, right across the wrap.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data ----

// FrameTickCounters: per period the tick of the last step (dword) and a step
// counter (byte, wraps from 255 to 0).
inline constexpr uint32_t kTick5msTime = 0x52304cu;
inline constexpr uint32_t kTick5msCount = 0x523050u;
inline constexpr uint32_t kTick20msTime = 0x523054u;
inline constexpr uint32_t kTick20msCount = 0x523058u;
inline constexpr uint32_t kTick100msTime = 0x523064u;
inline constexpr uint32_t kTick100msCount = 0x523068u;  // read by the info panels
inline constexpr uint32_t kTick300msTime = 0x52306cu;
inline constexpr uint32_t kTick300msCount = 0x523070u;

// FrameLimiterState, dwords.
inline constexpr uint32_t kFrameTimerReset = 0x522ed8u;  // 1 after ResetFrameTimer
inline constexpr uint32_t kFrameRateA = 0x522edcu;       // first rate of the latest limiter call
inline constexpr uint32_t kFrameRateB = 0x522ee0u;       // second rate of the latest limiter call
inline constexpr uint32_t kFrameLastTick = 0x522ee4u;    // the tick the limiter read last
inline constexpr uint32_t kFrameStart = 0x522ee8u;       // tick of the last return without a wait
inline constexpr uint32_t kFrameStatus = 0x522eecu;      // what GetFrameWaited answers
inline constexpr uint32_t kFrameWaited = 0x522ef0u;      // 1 when the latest limiter call waited

// GetTickCount's import slot is kGetTickCountSlot (cd_music.h).

// ---- routines ----

// Steps each tick counter at most once when its period has passed.
GUEST_ROUTINE(MeasureFrameTime, 0x47f190, Cdecl, void());
// Waits until 1000 / rate_b ms have passed since the frame start. The
// launcher's frame-limiter fix takes this address, so callers always go
// through the dispatch map.
GUEST_ROUTINE(LimitFrameRate, 0x47f2e0, Cdecl, void(int32_t rate_a, int32_t rate_b));
// Restarts the limiter: its next call does not wait; 0.
GUEST_ROUTINE(ResetFrameTimer, 0x47f2c0, Cdecl, int32_t());
// The limiter's status word.
GUEST_ROUTINE(GetFrameWaited, 0x47f3b0, Cdecl, int32_t());

}  // namespace game::exe
