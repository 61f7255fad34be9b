// The keys of the keyframe tracks: one time and a value each, kept by value
// in a track's key array (the key size is the array's stride).
//
// Every key is its own Streamable (table at +0) and derives from TrackKey
// (+4 the time, f32). Table slots: 0 deleting destructor, 1 class name,
// 2 Read, 3 Write, 4 WriteObject, 5 the time (ST0).
//
//   ScalarKey          12 bytes  +8 value
//   Vector3Key         20 bytes  +8 x, y, z
//   QuaternionKey      24 bytes  +8 x, y, z, w
//   ScalarTangentKey   20 bytes  +8 value, +12 incoming, +16 outgoing tangent
//   Vector3TangentKey  44 bytes  +8 value, +20 incoming, +32 outgoing (3 each)
//   QuaternionKeyB     56 bytes  +8 key, +24 incoming, +40 outgoing quaternion
//
// A key's record: u16 version 0, the time, then the value floats (the
// tangent keys all their floats, QuaternionKeyB only its key quaternion).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kTrackKeyTable = 0x4b39dcu;
inline constexpr uint32_t kKeyTime = 4;
inline constexpr uint32_t kKeyValue = 8;
inline constexpr uint32_t kKeyTimeSlot = 20;

// One key class as the tracks and their stream code see it.
struct KeyClass {
  uint32_t size;
  uint32_t table;             // the class's own table
  uint32_t streamed_floats;   // floats after the time in its record
  uint32_t zeroed_floats;     // floats after the time its constructor zeroes
  uint32_t constructor, destructor, deleter;
  uint32_t type;              // its run-time type descriptor
  uint32_t name_text;         // its registered name (game data)
};

// ---- ScalarKey ----
GUEST_ROUTINE(ConstructScalarKey, 0x4a86c7, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetScalarKeyTime, 0x4a8780, Thiscall, double(uint32_t self));
GUEST_ROUTINE(ReadScalarKey, 0x4a879c, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteScalarKey, 0x4a8822, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DestroyScalarKey, 0x4adb80, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteScalarKey, 0x4adac0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// ---- Vector3Key ----
GUEST_ROUTINE(ConstructVector3Key, 0x4a9595, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetVector3KeyTime, 0x4a9667, Thiscall, double(uint32_t self));
GUEST_ROUTINE(ReadVector3Key, 0x4a9683, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteVector3Key, 0x4a972d, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DestroyVector3Key, 0x4add80, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteVector3Key, 0x4adcc0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// ---- QuaternionKey ----
GUEST_ROUTINE(ConstructQuaternionKey, 0x4aa4a2, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetQuaternionKeyTime, 0x4aa57e, Thiscall, double(uint32_t self));
GUEST_ROUTINE(ReadQuaternionKey, 0x4aa59a, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteQuaternionKey, 0x4aa656, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DestroyQuaternionKey, 0x4adea0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteQuaternionKey, 0x4adde0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// ---- ScalarTangentKey ----
GUEST_ROUTINE(ConstructScalarTangentKey, 0x4ab40d, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetScalarTangentKeyTime, 0x4ab4da, Thiscall, double(uint32_t self));
GUEST_ROUTINE(ReadScalarTangentKey, 0x4ab4f6, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteScalarTangentKey, 0x4ab5a0, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DestroyScalarTangentKey, 0x4adfc0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteScalarTangentKey, 0x4adf00, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// ---- Vector3TangentKey ----
GUEST_ROUTINE(ConstructVector3TangentKey, 0x4ac449, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetVector3TangentKeyTime, 0x4ac561, Thiscall, double(uint32_t self));
GUEST_ROUTINE(ReadVector3TangentKey, 0x4ac57d, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteVector3TangentKey, 0x4ac693, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DestroyVector3TangentKey, 0x4ae0e0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteVector3TangentKey, 0x4ae020, Thiscall, uint32_t(uint32_t self, uint32_t flags));
// ---- QuaternionKeyB ----
GUEST_ROUTINE(ConstructQuaternionKeyB, 0x4ad675, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(GetQuaternionKeyBTime, 0x4ad822, Thiscall, double(uint32_t self));
GUEST_ROUTINE(ReadQuaternionKeyB, 0x4ad83e, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(WriteQuaternionKeyB, 0x4ad8fa, Thiscall, uint32_t(uint32_t self, uint32_t stream));
GUEST_ROUTINE(DestroyQuaternionKeyB, 0x4ae200, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteQuaternionKeyB, 0x4ae140, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// ---- the key base ----
GUEST_ROUTINE(DestroyTrackKey, 0x4adbe0, Thiscall, void(uint32_t self));
GUEST_ROUTINE(DeleteTrackKey, 0x4adc40, Thiscall, uint32_t(uint32_t self, uint32_t flags));

// The six classes, in the order of the tracks A to F that hold them.
inline constexpr KeyClass kScalarKeyClass{12, 0x4b39bcu, 1, 1, ConstructScalarKey.address, DestroyScalarKey.address,
                                     DeleteScalarKey.address, 0x4f6dc8u, 0x4f8330u};
inline constexpr KeyClass kVector3KeyClass{20, 0x4b3a3cu, 3, 3, ConstructVector3Key.address, DestroyVector3Key.address,
                                      DeleteVector3Key.address, 0x4f6d80u, 0x4f8358u};
inline constexpr KeyClass kQuaternionKeyClass{24, 0x4b3a9cu, 4, 4, ConstructQuaternionKey.address,
                                         DestroyQuaternionKey.address, DeleteQuaternionKey.address, 0x4f6d30u,
                                         0x4f8380u};
inline constexpr KeyClass kScalarTangentKeyClass{20, 0x4b3afcu, 3, 3, ConstructScalarTangentKey.address,
                                            DestroyScalarTangentKey.address, DeleteScalarTangentKey.address,
                                            0x4f7358u, 0x4f83a8u};
inline constexpr KeyClass kVector3TangentKeyClass{44, 0x4b3b5cu, 9, 9, ConstructVector3TangentKey.address,
                                             DestroyVector3TangentKey.address, DeleteVector3TangentKey.address,
                                             0x4f73a0u, 0x4f83d0u};
inline constexpr KeyClass kQuaternionKeyBClass{56, 0x4b3bbcu, 4, 12, ConstructQuaternionKeyB.address,
                                          DestroyQuaternionKeyB.address, DeleteQuaternionKeyB.address, 0x4f73f0u,
                                          0x4f83f8u};

// A key's time, through its slot 5.
double key_time(GuestContext& ctx, uint32_t key);

}  // namespace game::exe
