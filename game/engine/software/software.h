// Kovra's software back end: the routine slots and lookup tables, the edge
// tables a polygon is scan-converted into, the span buffer that removes
// hidden surfaces one scanline at a time, and the span routines that fill a
// polygon's visible pixels. KOSVELT has none of it; its build declares the
// same names without addresses, so nothing of it is registered there (the
// do-nothing bodies of the polygon entries are the exception: both libraries
// have them).
//
// Every routine here is a register body (engine/module.h): its operands and
// results are the registers listed with it. The span routines' computed jumps
// go to entry points inside the routines; each such entry is registered at its
// own address and continues the routine to its end, and a jump made by the
// routine itself to one of its own entries continues in place.
#pragma once

#include <array>
#include <cstdint>

#include "engine/model/model_commands.h"
#include "engine/module.h"
#include "engine/queue/polygon_queue.h"
#include "engine/software/tolerance_tables.h"
#include "engine/state/render_state.h"
#include "engine/textures/texture_directory.h"

namespace game::engine {

// Kovra's words of the software back end, by name and address.
#define KOVRA_SOFTWARE_WORDS(X)                                                                           \
  /* ---- render target (SetRenderTarget) ---- */                                                         \
  X(kFrameOrigin, RenderLayout<Kovra>::kViewOrigin) X(kBitsPerPixel, 0x16014fb0u)                         \
  X(kSpanPoolBase, RenderLayout<Kovra>::kSpanPoolBase) X(kFramePitch, RenderLayout<Kovra>::kPitch)          \
  X(kLastColumn, RenderLayout<Kovra>::kLastColumn) X(kLastLine, RenderLayout<Kovra>::kLastLine)            \
  X(kViewHeight, RenderLayout<Kovra>::kViewHeight) X(kNearDistance, RenderLayout<Kovra>::kProjectionDistance) \
  X(kVertexBase, ModelLayout<Kovra>::kVertexBase)                                                          \
  X(kDriverTableWord, 0x1601402cu)                                                                         \
  /* ---- routine slots and lookup tables ---- */                                                          \
  X(kSpanRoutineSlots, 0x16015064u) X(kDefaultSpanRoutineSlots, 0x160150b4u)                               \
  X(kReciprocalCounter, 0x160663dcu) X(kPointScratch, 0x160663e0u) X(kNumberTable, 0x160663e4u)            \
  X(kReciprocalTable, 0x160673e4u) X(kToleranceParameters, 0x16015528u) X(kToleranceScratch, 0x1605a3c0u)  \
  X(kCurrentToleranceTable, kKovraCurrentToleranceTable) X(kToleranceTable0, kKovraToleranceTables[0])       \
  X(kToleranceTable1, kKovraToleranceTables[1]) X(kToleranceTable2, kKovraToleranceTables[2])               \
  /* ---- edge tables ---- */                                                                              \
  X(kEdgeFirstLine, 0x1603b470u) X(kEdgeEndLine, 0x1603b474u) X(kEdgeLeft, 0x1603b478u)                    \
  X(kEdgeRight, 0x16040878u) X(kSpanCursorTable, 0x1603fc78u) X(kEdgeRowScratch, 0x1603b108u)              \
  X(kEdgeScratch, 0x160457f4u) X(kStressFlag, 0x16015114u) X(kLineSampleOffset, 0x16015104u)               \
  X(kStartFraction, 0x16015108u) X(kEdgeNumerator, 0x1601510cu) X(kDepthRangeRatio, 0x16015110u)           \
  /* ---- span buffer ---- */                                                                              \
  X(kRunList, 0x1604f898u) X(kSpanPoolNext, RenderLayout<Kovra>::kSpanPoolPointer)                         \
  X(kSpanPassStamp, 0x1604fbbcu)                                                                           \
  X(kSpanLeftSentinels, 0x1604fbc0u) X(kSpanRightSentinels, 0x16054fc0u)                                   \
  /* ---- span routines ---- */                                                                            \
  X(kPolygonCounter, RenderLayout<Kovra>::kSpanPolygonCount) X(kFlatColourWord, 0x16045088u) X(kCurrentShadeRamp, 0x16045094u)        \
  X(kSpanTexelBase, 0x16045098u) X(kSpanLinesLeft, 0x1603b120u) X(kSpanRunEnd, 0x1603b114u)                \
  X(kSpanStepU, 0x1603b144u) X(kSpanStepV, 0x1603b14cu) X(kSpanFixedStepV, 0x1603b128u)                    \
  X(kSpanBlendStepU, 0x1603b12cu) X(kSpanBlendStepV, 0x1603b130u) X(kFloatToFixedMagic, 0x16015534u)       \
  X(kFloatZero, 0x16015108u) X(kFloatOne, 0x1601510cu) X(kHalfTails565, 0x16015118u)                      \
  X(kHalfTails555, 0x16015480u) X(kDrawRemainderE, 0x160152c4u) X(kSkipRemainderE, 0x160152e4u)            \
  X(kDrawRemainderB, 0x16015180u) X(kSkipRemainderB, 0x160151c0u) X(kBlendTableH, 0x16045850u)             \
  X(kBlendTableI, 0x1604d850u) X(kBlendParameters, 0x16015414u) X(kDrawRemainderC, 0x16015200u)          \
  X(kSkipRemainderC, 0x16015240u) X(kSpanLengthD, 0x16015280u) X(kEntryTableD, 0x16015284u)               \
  X(kDrawRemainderF, 0x16015304u) X(kSkipRemainderF, 0x16015324u) X(kRunCursorH, 0x1601538cu)              \
  X(kDrawRemainderH, 0x16015390u) X(kSkipRemainderH, 0x160153b0u) X(kRunCursorI, 0x160153d0u)              \
  X(kDrawRemainderI, 0x160153d4u) X(kSkipRemainderI, 0x160153f4u) X(kRunCursorJ, 0x160154a0u)              \
  X(kDrawRemainderJ, 0x160154a4u) X(kSkipRemainderJ, 0x160154c4u) X(kRunCursorK, 0x160154e4u)              \
  X(kDrawRemainderK, 0x160154e8u) X(kSkipRemainderK, 0x16015508u) X(kRunCursorA, 0x16015138u)              \
  X(kEntryTableA, 0x1601513cu) X(kRunCursorG, 0x16015344u) X(kEntryTableG, 0x16015348u)                   \
  /* ---- polygons ---- */                                                                                 \
  X(kPolygonWorkVertices, 0x16083f24u) X(kCornerListTable, 0x16015a54u) X(kVertexPointerList, 0x16015ab8u) \
  X(kScreenVertexTable, 0x16084a68u) X(kViewVertexTable, 0x160869acu) X(kAngleCoordTable, 0x1608d71cu)     \
  X(kShadeRampTable, 0x1603b088u) X(kNearDepthThreshold, 0x16015034u)                                    \
  X(kCurrentTexture, TextureLayout<Kovra>::kCurrentTexture)      \
  X(kQueuePointer, QueueLayout<Kovra>::kMainQueueWritePos) X(kQueueBase, QueueLayout<Kovra>::kMainQueue)     \
  X(kQueuePointerB, QueueLayout<Kovra>::kSecondQueueWritePos) X(kQueueBaseB, QueueLayout<Kovra>::kSecondQueue) \
  X(kFlushBase, 0x160683e4u)                                                                              \
  X(kCameraPosition, 0x1601a7e0u) X(kCameraMatrix, RenderLayout<Kovra>::kCameraRotation)                    \
  X(kCurrentObjectPosition, 0x16014064u)

// Kovra's routines of the software back end and their entries.
#define KOVRA_SOFTWARE_ROUTINES(X)                                                                          \
  X(kInitRasteriser, 0x1600eea3u) X(kBuildReciprocalTables, 0x1600f009u)                                    \
  X(kRebuildToleranceTables, 0x1600ef65u) X(kBuildToleranceTables, 0x1600ef7eu)                             \
  X(kFillToleranceTable, 0x1600efb8u) X(kInitSpanLists, 0x1600ef02u) X(kResetSpanLists, 0x1600da20u)        \
  X(kSpanBufferTestCoverage, 0x1600e872u) X(kSpanBufferTestDepth, 0x1600e363u)                              \
  X(kSpanBufferInsert6, 0x1600daf0u) X(kPointVisibleCore, 0x1600edc7u) X(kScanEdgesA, 0x16007e00u)          \
  X(kScanEdgesB, 0x16007fb5u) X(kScanEdgesC, 0x160083aau) X(kScanEdgesD, 0x16008655u)                       \
  X(kFillSpanSolid, 0x1600888fu) X(kFillSpanSolidB, 0x16009d97u) X(kFillSpanHalf565, 0x16008960u)           \
  X(kFillSpanHalf555, 0x1600c94eu) X(kDrawSpansE, 0x1600aa07u) X(kBuildBlendTables565, 0x1600c7a2u)         \
  X(kBuildBlendTables555, 0x1600c85bu)                                        \
  X(kDrawSpansPerspectiveA, 0x16008b38u) X(kDrawSpansTexturedB, 0x16009733u)                                \
  X(kDrawSpansTexturedC, 0x16009e72u) X(kDrawSpansTexturedD, 0x1600a4e3u)                                   \
  X(kDrawSpansTexturedF, 0x1600ac8cu) X(kDrawSpansPerspectiveG, 0x1600b065u)                                \
  X(kDrawSpansBlendH, 0x1600b8ddu) X(kDrawSpansBlendI, 0x1600c0b3u) X(kDrawSpansBlendJ, 0x1600cb26u)        \
  X(kDrawSpansBlendK, 0x1600d31au) X(kFlushPolygonsCore, 0x16010bacu) X(kFlushPolygonListCore, 0x16010bb9u) \
  X(kFlushShared, 0x16010bc6u) X(kDrawPolygonATail, 0x1600ffe5u) X(kDrawPolygonBTail, 0x16010370u)          \
  X(kDrawPolygonCTail, 0x1600fc5au) X(kDrawHalfFlatTail, 0x16010b05u) X(kDrawFlatEnd, 0x16010b92u)          \
  X(kDrawTexturedEnd, 0x16010b9fu) X(kDrawPolygonACore, 0x16010c38u) X(kDrawPolygonBCore, 0x16010cf6u)      \
  X(kDrawPolygonCCore, 0x16010db4u)

#define ENGINE_SOFTWARE_WORD(name, address) static constexpr uint32_t name = address;
#define ENGINE_SOFTWARE_NONE(name, address) static constexpr uint32_t name = kNone;

template <class Library>
struct SoftwareLayout;

// The entries of an unrolled stretch, by the pixel count each finishes: odd
// counts from `odd15` (15 pixels) on, even ones from `even14` on, `pair` bytes
// of code a pair; or single pixels `step` bytes apart down to count 0 at
// `zero`.
using Entries = std::array<uint32_t, 16>;
constexpr Entries paired_entries(uint32_t odd15, uint32_t even14, uint32_t pair, uint32_t counts = 16) {
  Entries e{};
  for (uint32_t c = 0; c < counts; ++c)
    e[c] = c & 1 ? odd15 + pair * ((counts - 1 - c) / 2) : even14 + pair * ((counts - 2 - c) / 2);
  return e;
}
// The 17 entries of a perspective routine (0 to 16 pixels): pairs 0x20 bytes
// apart from `odd15` and `even16` (A), or single pixels 0x17 bytes apart down
// to count 0 at `zero` (G).
using PerspectiveEntries = std::array<uint32_t, 17>;
constexpr PerspectiveEntries perspective_entries(uint32_t odd15, uint32_t even16, uint32_t pair, uint32_t zero) {
  PerspectiveEntries e{};
  for (uint32_t c = 0; c <= 16; ++c)
    e[c] = zero != 0 ? zero - 0x17 * c : c & 1 ? odd15 + pair * ((15 - c) / 2) : even16 + pair * ((16 - c) / 2);
  return e;
}
constexpr Entries stepped_entries(uint32_t zero, uint32_t step, uint32_t counts) {
  Entries e{};
  for (uint32_t c = 0; c < counts; ++c) e[c] = zero - step * c;
  return e;
}

template <>
struct SoftwareLayout<Kovra> {
  KOVRA_SOFTWARE_WORDS(ENGINE_SOFTWARE_WORD)
  KOVRA_SOFTWARE_ROUTINES(ENGINE_SOFTWARE_WORD)
  // The do-nothing bodies of the exports, and two empty routines.
  static constexpr uint32_t kNoOperationBody = 0x16010e72u, kNoOperationBody3 = 0x16010e73u;
  static constexpr uint32_t kNoOperationBody2 = 0x16010e74u, kNoOperationBody4 = 0x16010e76u;
  static constexpr uint32_t kNoOperationBody5 = 0x16010e78u, kNoOperationBody6 = 0x16010e79u;
  static constexpr uint32_t kNoOperationBody7 = 0x16010e7au;
  static constexpr uint32_t kEmptyRoutine1 = 0x16010b12u, kEmptyRoutine2 = 0x16010b13u;
  // Entries of the span routines' unrolled code, by the pixel count each
  // finishes.
  static constexpr std::array<uint32_t, 8> kHalfTailEntries565 = {
      0x16008affu, 0x16008aacu, 0x16008aefu, 0x16008a9cu, 0x16008adfu, 0x16008a8cu, 0x16008acfu, 0x16008a7cu};
  static constexpr std::array<uint32_t, 8> kHalfTailEntries555 = {
      0x1600caedu, 0x1600ca9au, 0x1600caddu, 0x1600ca8au, 0x1600cacdu, 0x1600ca7au, 0x1600cabdu, 0x1600ca6au};
  static constexpr std::array<uint32_t, 8> kRampDrawEntries = {
      0x1600abf4u, 0x1600ab99u, 0x1600abe0u, 0x1600ab85u, 0x1600abccu, 0x1600ab71u, 0x1600abb8u, 0x1600ab5du};
  static constexpr std::array<uint32_t, 8> kRampSkipEntries = {
      0x1600ac5fu, 0x1600ac5bu, 0x1600ac57u, 0x1600ac53u, 0x1600ac4fu, 0x1600ac4bu, 0x1600ac47u, 0x1600ac43u};
  static constexpr Entries kDrawEntriesB = paired_entries(0x160099f8u, 0x16009b3fu, 0x28);
  static constexpr Entries kSkipEntriesB = stepped_entries(0x16009d66u, 0x0c, 16);
  static constexpr Entries kDrawEntriesC = paired_entries(0x1600a144u, 0x1600a28bu, 0x28);
  static constexpr Entries kSkipEntriesC = stepped_entries(0x1600a4b2u, 0x0c, 16);
  static constexpr Entries kDrawEntriesD = paired_entries(0x1600a7a4u, 0x1600a8d7u, 0x28);
  static constexpr Entries kDrawEntriesF = stepped_entries(0x1600af85u, 0x1b, 8);
  static constexpr Entries kSkipEntriesF = stepped_entries(0x1600b034u, 0x0c, 8);
  static constexpr Entries kDrawEntriesH = {0x1600bf6au, 0x1600bdb2u, 0x1600beffu, 0x1600bd47u,
                                            0x1600be94u, 0x1600bcdcu, 0x1600be29u, 0x1600bc71u};
  static constexpr Entries kSkipEntriesH = stepped_entries(0x1600c078u, 0x18, 8);
  static constexpr Entries kDrawEntriesI = stepped_entries(0x1600c659u, 0x47, 8);
  static constexpr Entries kSkipEntriesI = stepped_entries(0x1600c767u, 0x18, 8);
  static constexpr Entries kDrawEntriesJ = {0x1600d1d1u, 0x1600d00eu, 0x1600d164u, 0x1600cfa1u,
                                            0x1600d0f7u, 0x1600cf34u, 0x1600d08au, 0x1600cec7u};
  static constexpr Entries kSkipEntriesJ = stepped_entries(0x1600d2dfu, 0x18, 8);
  static constexpr Entries kDrawEntriesK = stepped_entries(0x1600d8d7u, 0x48, 8);
  static constexpr Entries kSkipEntriesK = stepped_entries(0x1600d9e5u, 0x18, 8);
  static constexpr PerspectiveEntries kEntriesA = perspective_entries(0x160090afu, 0x160091bfu, 0x20, 0);
  // The polygon drivers by mode 1..10 and clipping variant: none, Stage 2,
  // Stage 1, Stage 1 then Stage 2.
  static constexpr std::array<std::array<uint32_t, 4>, 10> kDrivers = {{
      {0x1600f050u, 0x1600f0afu, 0x1600f115u, 0x1600f172u}, {0x1600f1d6u, 0x1600f25bu, 0x1600f2e7u, 0x1600f36au},
      {0x1600f3f4u, 0x1600f47du, 0x1600f50du, 0x1600f594u}, {0x1600f622u, 0x1600f6aeu, 0x1600f741u, 0x1600f7d4u},
      {0x1600f86eu, 0x1600f95eu, 0x1600fa59u, 0x1600fb54u}, {0x1600fc67u, 0x1600fd44u, 0x1600fe28u, 0x1600ff03u},
      {0x1600fff2u, 0x160100cfu, 0x160101b3u, 0x1601028eu}, {0x1601037du, 0x16010422u, 0x160104ceu, 0x16010571u},
      {0x1601061bu, 0x1601069bu, 0x16010722u, 0x160107a9u}, {0x16010837u, 0x160108e8u, 0x160109a0u, 0x16010a4fu},
  }};
  static constexpr PerspectiveEntries kEntriesG = perspective_entries(0, 0, 0, 0x1600b800u);
};

// KOSVELT draws through Glide: no word of the software back end is its.
template <>
struct SoftwareLayout<Kosvelt> {
  KOVRA_SOFTWARE_WORDS(ENGINE_SOFTWARE_NONE)
  KOVRA_SOFTWARE_ROUTINES(ENGINE_SOFTWARE_NONE)
  static constexpr uint32_t kNoOperationBody = 0x1500ccd7u, kNoOperationBody3 = 0x1500ccd8u;
  static constexpr uint32_t kNoOperationBody2 = 0x1500ccd9u, kNoOperationBody4 = 0x1500ccdbu;
  static constexpr uint32_t kNoOperationBody5 = 0x1500ccddu, kNoOperationBody6 = 0x1500ccdeu;
  static constexpr uint32_t kNoOperationBody7 = 0x1500ccdfu;
  static constexpr uint32_t kEmptyRoutine1 = 0x1500c5c6u, kEmptyRoutine2 = 0x1500c5c7u;
  static constexpr std::array<uint32_t, 8> kHalfTailEntries565{}, kHalfTailEntries555{};
  static constexpr std::array<uint32_t, 8> kRampDrawEntries{}, kRampSkipEntries{};
  static constexpr Entries kDrawEntriesB{}, kSkipEntriesB{}, kDrawEntriesC{}, kSkipEntriesC{}, kDrawEntriesD{};
  static constexpr Entries kDrawEntriesF{}, kSkipEntriesF{}, kDrawEntriesH{}, kSkipEntriesH{}, kDrawEntriesI{};
  static constexpr Entries kSkipEntriesI{}, kDrawEntriesJ{}, kSkipEntriesJ{}, kDrawEntriesK{}, kSkipEntriesK{};
  static constexpr PerspectiveEntries kEntriesA{}, kEntriesG{};
  static constexpr std::array<std::array<uint32_t, 4>, 10> kDrivers{};
};

static_assert(SoftwareLayout<Kovra>::kDrawEntriesB[15] == 0x160099f8u && SoftwareLayout<Kovra>::kDrawEntriesB[1] == 0x16009b10u &&
              SoftwareLayout<Kovra>::kDrawEntriesB[0] == 0x16009c57u && SoftwareLayout<Kovra>::kSkipEntriesB[15] == 0x16009cb2u);
static_assert(SoftwareLayout<Kovra>::kDrawEntriesC[1] == 0x1600a25cu && SoftwareLayout<Kovra>::kDrawEntriesC[0] == 0x1600a3a3u &&
              SoftwareLayout<Kovra>::kSkipEntriesC[15] == 0x1600a3feu);
static_assert(SoftwareLayout<Kovra>::kEntriesA[15] == 0x160090afu && SoftwareLayout<Kovra>::kEntriesA[1] == 0x1600918fu &&
              SoftwareLayout<Kovra>::kEntriesA[16] == 0x160091bfu && SoftwareLayout<Kovra>::kEntriesA[0] == 0x160092bfu &&
              SoftwareLayout<Kovra>::kEntriesG[16] == 0x1600b690u && SoftwareLayout<Kovra>::kEntriesG[1] == 0x1600b7e9u);
static_assert(SoftwareLayout<Kovra>::kDrawEntriesD[1] == 0x1600a8bcu && SoftwareLayout<Kovra>::kDrawEntriesD[0] == 0x1600a9efu);
static_assert(SoftwareLayout<Kovra>::kDrawEntriesF[7] == 0x1600aec8u && SoftwareLayout<Kovra>::kSkipEntriesF[7] == 0x1600afe0u);
static_assert(SoftwareLayout<Kovra>::kDrawEntriesI[7] == 0x1600c468u && SoftwareLayout<Kovra>::kDrawEntriesK[7] == 0x1600d6dfu &&
              SoftwareLayout<Kovra>::kSkipEntriesH[7] == 0x1600bfd0u && SoftwareLayout<Kovra>::kSkipEntriesJ[7] == 0x1600d237u);

#undef ENGINE_SOFTWARE_WORD
#undef ENGINE_SOFTWARE_NONE

// ---- shapes and limits ----
inline constexpr uint32_t kSlotCount = 20;
inline constexpr uint32_t kTableEntries = 1024;       // NumberTable, ReciprocalTable
inline constexpr uint32_t kToleranceEntries = 4097;   // each depth-tolerance table
inline constexpr uint32_t kToleranceTableBytes = 4 * kToleranceEntries;
inline constexpr uint32_t kLines = 768;               // scanlines of the edge tables and span lists
inline constexpr uint32_t kEdgeArray = 0xC00;         // bytes from one edge array to the next
// Offsets from a line's edge row (its left-x entry).
inline constexpr uint32_t kRowRightX = 0x5400, kRowLeftU = 0xC00, kRowRightU = 0x6000;
inline constexpr uint32_t kRowLeftV = 0x1800, kRowRightV = 0x6C00, kRowLeftShade = 0x2400, kRowRightShade = 0x7800;
inline constexpr uint32_t kRowLeftKey = 0x3C00, kRowRightKey = 0x9000, kRowCursor = 0x4800;
// The longest span the tables serve.
inline constexpr int32_t kMaxSpanWidth = 1024;

// A span record: x0, x1 (inclusive), key0, key1 (float bit patterns), next,
// prev, stamp.
inline constexpr uint32_t kSpanRecordSize = 28;
inline constexpr uint32_t kRecX0 = 0, kRecX1 = 4, kRecKey0 = 8, kRecKey1 = 12, kRecNext = 16, kRecPrev = 20,
                          kRecStamp = 24;
inline constexpr int32_t kLeftSentinelX = static_cast<int32_t>(0x80000001u), kRightSentinelX = 0x7FFFFFFF;
// The RunList's room: 199 counts and the terminator.
inline constexpr uint32_t kRunListWords = 200;
// The span pool the game hands SetRenderTarget.
inline constexpr uint32_t kSpanPoolBytes = 600000;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Software = SoftwareLayout<Library>;

#define ENGINE_SOFTWARE(Name) GUEST_ROUTINE(Name, Software::k##Name, Raw<0>, void())

// ---- span lists ----
// Every line 0..767 empty, its cursor on its left sentinel; SpanPoolNext at
// the pool's base.
ENGINE_SOFTWARE(InitSpanLists);
// Empties the view's lines 0 .. last line and puts SpanPoolNext back.
ENGINE_SOFTWARE(ResetSpanLists);

// ---- span-buffer inserts: ESI = the line's edge row -> the RunList, EDI at
// its 0 entry, ZF set exactly when it is empty; ESI kept ----
// Coverage alone: a pixel is visible where no record of the line covers it.
ENGINE_SOFTWARE(SpanBufferTestCoverage);
// The depth test; the lists are left as they are.
ENGINE_SOFTWARE(SpanBufferTestDepth);
// The depth test with the depth tolerance, recording what the span shows.
ENGINE_SOFTWARE(SpanBufferInsert6);
// EAX x, EBX y, ECX depth -> EAX (and EDI) 1 when the point would be seen over
// what the frame drew, else 0; ESI and EBP kept.
ENGINE_SOFTWARE(PointVisibleCore);

}  // namespace game::engine::ENGINE_NS

namespace game::engine::ENGINE_NS {

// ---- edge routines: ESI corner list, EAX corner count (at least 1) -> the
// EdgeTable rows of the covered lines, EdgeFirstLine and EdgeEndLine; the
// corners scaled in place, list slot n = slot 0, EAX 0, ESI list + 4n ----
// x and depth key.
ENGINE_SOFTWARE(ScanEdgesA);
// x, depth key, and u and v corrected for perspective.
ENGINE_SOFTWARE(ScanEdgesB);
// u and v linear, x and depth key.
ENGINE_SOFTWARE(ScanEdgesC);
// The shade linear, x and depth key.
ENGINE_SOFTWARE(ScanEdgesD);

}  // namespace game::engine::ENGINE_NS

namespace game::engine::ENGINE_NS {

// ---- start-up and the lookup tables; every register is kept unless said ----
// The span lists, the number tables, the default routine slots (with the
// 5-5-5 routines at 15 bits per pixel) and the blend tables.
ENGINE_SOFTWARE(InitRasteriser);
// NumberTable (n) and ReciprocalTable (1/n; entry 0 left alone).
ENGINE_SOFTWARE(BuildReciprocalTables);
// EAX, EBX, ECX: the three tolerance parameters, stored; the tables rebuilt.
ENGINE_SOFTWARE(RebuildToleranceTables);
// The three depth-tolerance tables from the stored parameters; table 2 current.
ENGINE_SOFTWARE(BuildToleranceTables);
// EAX parameter, EDI table -> its 4097 entries; EAX 4097, EBX the last entry.
ENGINE_SOFTWARE(FillToleranceTable);
// The blend tables of the blended span routines, for 5-6-5 or 5-5-5 pixels.
ENGINE_SOFTWARE(BuildBlendTables565);
ENGINE_SOFTWARE(BuildBlendTables555);

}  // namespace game::engine::ENGINE_NS

namespace game::engine::ENGINE_NS {

// ---- span routines: no register input; the EdgeTable rows EdgeFirstLine ..
// EdgeEndLine - 1 and the state words; every general register may change ----
// Solid colour, recorded in the span buffer.
ENGINE_SOFTWARE(FillSpanSolid);
// Solid colour by coverage alone; visible runs of one pixel left undrawn.
ENGINE_SOFTWARE(FillSpanSolidB);
// The colour averaged with the pixels, 5-6-5 and 5-5-5.
ENGINE_SOFTWARE(FillSpanHalf565);
ENGINE_SOFTWARE(FillSpanHalf555);
// Ramp-shaded spans: the shade ramp entry of each pixel's interpolated shade.
ENGINE_SOFTWARE(DrawSpansE);

}  // namespace game::engine::ENGINE_NS

namespace game::engine::ENGINE_NS {

// Textured spans stepped affinely, one u and one v step a line: with the
// recording span-buffer test (B), by coverage alone (C), with no test at all
// (D), colour-keyed (F), added to the picture (H 5-6-5, J 5-5-5) or taken from
// it (I 5-6-5, K 5-5-5).
ENGINE_SOFTWARE(DrawSpansTexturedB);
ENGINE_SOFTWARE(DrawSpansTexturedC);
ENGINE_SOFTWARE(DrawSpansTexturedD);
ENGINE_SOFTWARE(DrawSpansTexturedF);
ENGINE_SOFTWARE(DrawSpansBlendH);
ENGINE_SOFTWARE(DrawSpansBlendI);
ENGINE_SOFTWARE(DrawSpansBlendJ);
ENGINE_SOFTWARE(DrawSpansBlendK);

}  // namespace game::engine::ENGINE_NS

namespace game::engine::ENGINE_NS {

// Textured spans corrected for perspective once every 16 pixels: with the
// recording span-buffer test (A), and colour-keyed with the depth test (G).
ENGINE_SOFTWARE(DrawSpansPerspectiveA);
ENGINE_SOFTWARE(DrawSpansPerspectiveG);

}  // namespace game::engine::ENGINE_NS

namespace game::engine::ENGINE_NS {

// ---- polygons ----
// The polygon drivers (EDX at the polygon record's corner count) are
// registered from the driver table of the layout, one per mode and clipping
// variant. The tails the queue flush calls (EAX corner count, ESI the corner
// list, EBP the record's header): an edge slot, then a span slot.
ENGINE_SOFTWARE(DrawPolygonCTail);
ENGINE_SOFTWARE(DrawPolygonATail);
ENGINE_SOFTWARE(DrawPolygonBTail);
ENGINE_SOFTWARE(DrawHalfFlatTail);
// The drivers' shared ends: slots 0 and 1, slots 5 and 6.
ENGINE_SOFTWARE(DrawFlatEnd);
ENGINE_SOFTWARE(DrawTexturedEnd);
// The polygon entries' work in this library (ESI a quad record): carried
// into view space, clipped and drawn through the driver tail `tail`.
void software_draw_polygon_core(GuestContext& ctx, uint32_t tail);
// The main queue and the second queue drawn, newest first.
ENGINE_SOFTWARE(FlushPolygonsCore);
ENGINE_SOFTWARE(FlushPolygonListCore);
// Bodies that return at once (both libraries).
ENGINE_SOFTWARE(NoOperationBody);
ENGINE_SOFTWARE(NoOperationBody2);
ENGINE_SOFTWARE(NoOperationBody3);
ENGINE_SOFTWARE(NoOperationBody4);
ENGINE_SOFTWARE(NoOperationBody5);
ENGINE_SOFTWARE(NoOperationBody6);
ENGINE_SOFTWARE(NoOperationBody7);
ENGINE_SOFTWARE(EmptyRoutine1);
ENGINE_SOFTWARE(EmptyRoutine2);

// A polygon's corners as the drivers keep them, and the limits they keep.
inline constexpr uint32_t kCornerBytes = 36;
inline constexpr uint32_t kMaxCorners = 24;       // the corner lists of the image serve 0..24
inline constexpr uint32_t kVertexPointerSlots = 29;
inline constexpr uint32_t kShadeRamps = 32;        // ShadeRampTable's entries

}  // namespace game::engine::ENGINE_NS
