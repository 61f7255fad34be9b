// The 3D engine's entry points the object library calls: words of the
// executable's table of engine entry points, filled when the engine library
// is bound (every entry cdecl). Most are named with the binding's table
// (exe/engine_binding/engine_binding.h); these four only the object library
// uses.
#pragma once

#include <cstdint>

namespace game::exe {

// (parent record, child record): link and unlink a child record.
inline constexpr uint32_t kObjectListInsertSlot = 0x4fa504u;
inline constexpr uint32_t kObjectListRemoveSlot = 0x4f8528u;
// (record): bit 31 of its +8 set (not drawn) or cleared.
inline constexpr uint32_t kSetObjectHighBitSlot = 0x4fa4ccu;
inline constexpr uint32_t kClearObjectHighBitSlot = 0x4fa4a8u;

}  // namespace game::exe
