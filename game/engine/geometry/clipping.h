// Polygon clipping of both engines: Stage 1 clips a polygon in view space
// against the near and far planes and projects the corners it makes; Stage 2
// clips a projected polygon against the screen rectangle (left and right
// edges, then top and bottom); ClipPolygonFull builds a screen-aligned quad
// from a view-space centre and trims it to the screen. A, B and C are the
// corner formats: position and depth; plus one attribute; plus u and v.
//
// Corners are 36-byte records passed by address in corner lists of n + 1
// slots (slot n takes a copy of slot 0). New corners come from each stage's
// pool of 12 records and results are lists in the stage's own area, all
// reset by the next call of the same stage.
//
// Every routine here is a register body (engine/module.h), with the
// registers listed with it.
#pragma once

#include <cstdint>

#include "engine/module.h"

namespace game::engine {

template <class Library>
struct ClipLayout;

template <>
struct ClipLayout<Kovra> {
  // ---- routines ----
  static constexpr uint32_t kClipPolygonStage1A = 0x16006e90u, kClipEdgeStage1A = 0x16006f50u;
  static constexpr uint32_t kClipPolygonStage1B = 0x16006fedu, kClipEdgeStage1B = 0x160070adu;
  static constexpr uint32_t kClipPolygonStage1C = 0x16007158u, kClipEdgeStage1C = 0x16007218u;
  static constexpr uint32_t kClipPolygonStage2A = 0x160072d1u, kClipEdgeStage2XA = 0x16007467u;
  static constexpr uint32_t kClipEdgeStage2YA = 0x160074cau;
  static constexpr uint32_t kClipPolygonStage2B = 0x1600752fu, kClipEdgeStage2XB = 0x160076c5u;
  static constexpr uint32_t kClipEdgeStage2YB = 0x16007736u;
  static constexpr uint32_t kClipPolygonStage2C = 0x160077a9u, kClipEdgeStage2XC = 0x1600793fu;
  static constexpr uint32_t kClipEdgeStage2YC = 0x160079beu;
  static constexpr uint32_t kClipPolygonFull = 0x16007a3fu, kEdgeRoutineStub = 0x16007d00u;
  // ---- scratch areas ----
  static constexpr uint32_t kClipPool1Next = 0x1604509cu, kClipPool1 = 0x160450a0u, kClipList1 = 0x16045250u;
  static constexpr uint32_t kClipPool2Next = 0x16045370u, kClipPool2 = 0x16045374u, kClipList2 = 0x16045524u;
  static constexpr uint32_t kQuadCorners = 0x16045764u;
  // ---- constants of the image ----
  static constexpr uint32_t kClipLowEdge = 0x16015044u, kQuadExtentScale = 0x16015048u;
  static constexpr uint32_t kQuadDepthBias = 0x1601504cu, kQuadCornerList = 0x16015050u;
};

template <>
struct ClipLayout<Kosvelt> {
  static constexpr uint32_t kClipPolygonStage1A = 0x15009b20u, kClipEdgeStage1A = 0x15009be0u;
  static constexpr uint32_t kClipPolygonStage1B = 0x15009c7du, kClipEdgeStage1B = 0x15009d3du;
  static constexpr uint32_t kClipPolygonStage1C = 0x15009de8u, kClipEdgeStage1C = 0x15009ea8u;
  static constexpr uint32_t kClipPolygonStage2A = 0x15009f61u, kClipEdgeStage2XA = 0x1500a0f7u;
  static constexpr uint32_t kClipEdgeStage2YA = 0x1500a15au;
  static constexpr uint32_t kClipPolygonStage2B = 0x1500a1bfu, kClipEdgeStage2XB = 0x1500a355u;
  static constexpr uint32_t kClipEdgeStage2YB = 0x1500a3c6u;
  static constexpr uint32_t kClipPolygonStage2C = 0x1500a439u, kClipEdgeStage2XC = 0x1500a5cfu;
  static constexpr uint32_t kClipEdgeStage2YC = 0x1500a64eu;
  static constexpr uint32_t kClipPolygonFull = 0x1500a6cfu, kEdgeRoutineStub = 0x1500a9a7u;
  static constexpr uint32_t kClipPool1Next = 0x1504150cu, kClipPool1 = 0x15041510u, kClipList1 = 0x150416c0u;
  static constexpr uint32_t kClipPool2Next = 0x150417e0u, kClipPool2 = 0x150417e4u, kClipList2 = 0x15041994u;
  static constexpr uint32_t kQuadCorners = 0x15041bd4u;
  static constexpr uint32_t kClipLowEdge = 0x15011044u, kQuadExtentScale = 0x15011048u;
  static constexpr uint32_t kQuadDepthBias = 0x1501104cu, kQuadCornerList = 0x15011050u;
};

// PolygonVertex, 36 bytes of floats.
inline constexpr uint32_t kVertexSx = 0, kVertexSy = 4, kVertexVx = 8, kVertexVz = 12, kVertexVy = 16;
inline constexpr uint32_t kVertexRz = 20, kVertexAttr = 24, kVertexU = 24, kVertexV = 28;
inline constexpr uint32_t kPolygonVertexSize = 36;
// Each stage makes at most this many corners; a polygon that needs more is refused.
inline constexpr uint32_t kClipPoolRecords = 12;
inline constexpr uint32_t kClipList1Slots = 72, kClipList2Slots = 144;
// QuadRecord.
inline constexpr uint32_t kQuadX = 0, kQuadDepth = 4, kQuadY = 8, kQuadHalfWidth = 12, kQuadHalfHeight = 16;
inline constexpr uint32_t kQuadULeft = 20, kQuadVTop = 24, kQuadURight = 28, kQuadVBottom = 32;
// What ClipPolygonFull adds to a texture coordinate's bits: 2^7 times.
inline constexpr uint32_t kQuadCoordScaleBits = 0x03800000u;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Clip = ClipLayout<Library>;

#define ENGINE_CLIP(Name) GUEST_ROUTINE(Name, Clip::k##Name, Raw<0>, void())
// EAX corner count n, ESI corner list (n + 1 slots) -> EAX corners left (0:
// nothing, ZF set), ESI the result list, EDI just past its last entry.
ENGINE_CLIP(ClipPolygonStage1A);
ENGINE_CLIP(ClipPolygonStage1B);
ENGINE_CLIP(ClipPolygonStage1C);
ENGINE_CLIP(ClipPolygonStage2A);
ENGINE_CLIP(ClipPolygonStage2B);
ENGINE_CLIP(ClipPolygonStage2C);
// EAX the bound's address, ECX corner P, EDX corner Q, EDI the next output
// slot: a new corner on the bound between P and Q from the stage's pool, its
// address at EDI, EDI advanced. EBX, ECX, EDX, ESI kept; Stage 1 leaves the
// new corner's rz bits in EAX, Stage 2 keeps EAX.
ENGINE_CLIP(ClipEdgeStage1A);
ENGINE_CLIP(ClipEdgeStage1B);
ENGINE_CLIP(ClipEdgeStage1C);
ENGINE_CLIP(ClipEdgeStage2XA);
ENGINE_CLIP(ClipEdgeStage2YA);
ENGINE_CLIP(ClipEdgeStage2XB);
ENGINE_CLIP(ClipEdgeStage2YB);
ENGINE_CLIP(ClipEdgeStage2XC);
ENGINE_CLIP(ClipEdgeStage2YC);
// ESI QuadRecord -> accepted: EAX 4, ESI QuadCornerList, flags clear;
// rejected: EAX -1, SF set, ESI kept.
ENGINE_CLIP(ClipPolygonFull);
// Returns at once.
ENGINE_CLIP(EdgeRoutineStub);
#undef ENGINE_CLIP

}  // namespace game::engine::ENGINE_NS
