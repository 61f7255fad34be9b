// The polygon clippers and the texture cache the software back end calls,
// declared here until their own subsystems declare them: the clippers of the
// geometry (both libraries) and Kovra's texture cache.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

template <class Library>
struct GeometryCallsLayout;

template <>
struct GeometryCallsLayout<Kovra> {
  static constexpr uint32_t kClipPolygonStage1A = 0x16006e90u, kClipPolygonStage1B = 0x16006fedu;
  static constexpr uint32_t kClipPolygonStage1C = 0x16007158u, kClipPolygonStage2A = 0x160072d1u;
  static constexpr uint32_t kClipPolygonStage2B = 0x1600752fu, kClipPolygonStage2C = 0x160077a9u;
  static constexpr uint32_t kClipPolygonFull = 0x16007a3fu;
  static constexpr uint32_t kTouchTexture = 0x1600ed90u;
};

template <>
struct GeometryCallsLayout<Kosvelt> {
  static constexpr uint32_t kClipPolygonStage1A = 0x15009b20u, kClipPolygonStage1B = 0x15009c7du;
  static constexpr uint32_t kClipPolygonStage1C = 0x15009de8u, kClipPolygonStage2A = 0x15009f61u;
  static constexpr uint32_t kClipPolygonStage2B = 0x1500a1bfu, kClipPolygonStage2C = 0x1500a439u;
  static constexpr uint32_t kClipPolygonFull = 0x1500a6cfu;
  static constexpr uint32_t kTouchTexture = kNone;
};

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using GeometryCalls = GeometryCallsLayout<Library>;

// EAX corner count, ESI a corner list of n + 1 slots -> EAX the new count, ESI
// the new list; ZF set when nothing is left.
GUEST_ROUTINE(ClipPolygonStage1A, GeometryCalls::kClipPolygonStage1A, Raw<0>, void());
GUEST_ROUTINE(ClipPolygonStage1B, GeometryCalls::kClipPolygonStage1B, Raw<0>, void());
GUEST_ROUTINE(ClipPolygonStage1C, GeometryCalls::kClipPolygonStage1C, Raw<0>, void());
GUEST_ROUTINE(ClipPolygonStage2A, GeometryCalls::kClipPolygonStage2A, Raw<0>, void());
GUEST_ROUTINE(ClipPolygonStage2B, GeometryCalls::kClipPolygonStage2B, Raw<0>, void());
GUEST_ROUTINE(ClipPolygonStage2C, GeometryCalls::kClipPolygonStage2C, Raw<0>, void());
// ESI a quad record -> EAX the corner count (0 or less: rejected), ESI its list.
GUEST_ROUTINE(ClipPolygonFull, GeometryCalls::kClipPolygonFull, Raw<0>, void());
// The current texture made resident: EBX (and the span routines' texel base)
// its slot address, 0 when it could not be loaded.
GUEST_ROUTINE(TouchTexture, GeometryCalls::kTouchTexture, Raw<0>, void());

}  // namespace game::engine::ENGINE_NS
