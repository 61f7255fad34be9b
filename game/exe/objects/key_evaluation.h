// Evaluation of the keyframe tracks: the position of the owner's time
// between the instance's two keys, linear, spherical linear, cubic and
// spherical quadrangle interpolation, and the quaternion routines.
//
// Everything is computed in doubles in the order the game's code forms its
// sums and products, and rounded to float where a value is stored; the
// constants are the game's data, read where they lie.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data of the game ----

inline constexpr uint32_t kSmallestSpan = 0x4b38e0u;    // f32: spans above it are interpolated
// f32: a time offset equal to it is not divided; a node is visible while its
// visibility track is above it.
inline constexpr uint32_t kParameterZero = 0x4b38f0u;
inline constexpr uint32_t kSwitchPoint = 0x4b38f4u;     // f32: the key chosen for a span too small
inline constexpr uint32_t kTangentDivisor = 0x4b38f8u;  // f32: c3 of the cubic
inline constexpr uint32_t kParameterRange = 0x4b38fcu;  // f32: c4 of the cubic
inline constexpr uint32_t kOppositeAngleA = 0x4b3c50u;  // f64: the two factors of the opposite path's angle
inline constexpr uint32_t kOppositeAngleB = 0x4b3c70u;
inline constexpr uint32_t kBlendEpsilon = 0x4b3c58u;    // f64
inline constexpr uint32_t kInverseZero = 0x4b3c60u;     // f64
inline constexpr uint32_t kBlendOne = 0x4b3c68u;        // f64
inline constexpr uint32_t kSquadC1 = 0x4b3c78u;         // f32
inline constexpr uint32_t kSquadC2 = 0x4b3c80u;         // f32
inline constexpr uint32_t kControlFactor = 0x4b3c84u;   // f32
// The C runtime's maths (sin and cos are in maths.h).
inline constexpr uint32_t kAcosSlot = 0x5256acu;
inline constexpr uint32_t kAtan2Slot = 0x52564cu;

// ---- quaternion routines: (x, y, z, w) floats; the output may be an input ----

GUEST_ROUTINE(QuaternionMultiply, 0x4aecb0, Cdecl, uint32_t(uint32_t out, uint32_t a, uint32_t b));
// The inverse of q, or its bare conjugate when its squared norm is the
// game's constant.
GUEST_ROUTINE(QuaternionInverse, 0x4aed3f, Cdecl, uint32_t(uint32_t out, uint32_t q));
// Spherical linear interpolation from a (t = 0) to b (t = 1).
GUEST_ROUTINE(BlendQuaternions, 0x4aedc7, Cdecl, uint32_t(uint32_t out, uint32_t a, uint32_t b, float t));
// Quadrangle interpolation from key p to key q with control quaternions a
// and b.
GUEST_ROUTINE(SquadQuaternions, 0x4aef75, Cdecl,
              uint32_t(uint32_t out, uint32_t p, uint32_t a, uint32_t b, uint32_t q, float t));
GUEST_ROUTINE(QuaternionLog, 0x4aefd1, Cdecl, uint32_t(uint32_t out, uint32_t q));
GUEST_ROUTINE(QuaternionExp, 0x4af04b, Cdecl, uint32_t(uint32_t out, uint32_t q));
// The inner control quaternion of `cur` between its neighbours.
GUEST_ROUTINE(ComputeSquadControlPoint, 0x4af0d1, Cdecl,
              uint32_t(uint32_t out, uint32_t prev, uint32_t cur, uint32_t next));

// ---- track F's control quaternions ----

// The key's outgoing and then incoming control quaternion from its
// neighbours' quaternions.
GUEST_ROUTINE(ComputeKeyControlQuaternions, 0x4ad7ab, Thiscall, void(uint32_t self, uint32_t prev, uint32_t next));
// Every key of the track (`self` = its start).
GUEST_ROUTINE(ComputeTrackFControlQuaternions, 0x4ad53e, Thiscall, void(uint32_t self));

// ---- track instances: `self` = the instance ----

// u, where the owner's time lies between the previous (0) and next key (1).
#define TRACK_PARAMETER_ROUTINES(X, Parameter, LastTime)                   \
  GUEST_ROUTINE(ComputeKeyParameter##X, Parameter, Thiscall, double(uint32_t self)); \
  GUEST_ROUTINE(GetLastKeyTime##X, LastTime, Thiscall, double(uint32_t self))
TRACK_PARAMETER_ROUTINES(A, 0x4a7c94, 0x4a7a53);
TRACK_PARAMETER_ROUTINES(B, 0x4a8abd, 0x4a8873);
TRACK_PARAMETER_ROUTINES(C, 0x4a99e5, 0x4a97a4);
TRACK_PARAMETER_ROUTINES(D, 0x4aa92a, 0x4aa6e0);
TRACK_PARAMETER_ROUTINES(E, 0x4ab863, 0x4ab617);
TRACK_PARAMETER_ROUTINES(F, 0x4ac9c5, 0x4ac77c);
#undef TRACK_PARAMETER_ROUTINES

// The value at the owner's time into `out` (the two other arguments are
// not read): one float, three floats, or a Matrix4.
#define TRACK_EVALUATION(Name, Address) \
  GUEST_ROUTINE(Name, Address, Thiscall, void(uint32_t self, uint32_t out, uint32_t unused1, uint32_t unused2))
TRACK_EVALUATION(EvaluateScalarTrack, 0x4a7d49);
TRACK_EVALUATION(EvaluateVector3Track, 0x4a8b72);
TRACK_EVALUATION(EvaluateQuaternionTrack, 0x4a9a9a);
TRACK_EVALUATION(EvaluateScalarTangentTrack, 0x4aa9df);
TRACK_EVALUATION(EvaluateVector3TangentTrack, 0x4ab918);
TRACK_EVALUATION(EvaluateQuaternionSquadTrack, 0x4aca7a);
#undef TRACK_EVALUATION

}  // namespace game::exe
