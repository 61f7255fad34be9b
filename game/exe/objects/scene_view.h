// SceneView: how the display code shows a library scene. A 100-byte record
// binding a scene the LibraryRoot hands out by name, a camera made in it, an
// ObjectList of the objects loaded from object files, the engine's render
// target, and two callbacks the scene calls: kind 1 reads keyword lines
// (camera number, depth, level, and two operations of the view), kind 0
// stops the drawing.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

inline constexpr uint32_t kSceneViewSize = 100;
inline constexpr uint32_t kSceneViewTable = 0x4b16acu;
// Fields.
inline constexpr uint32_t kViewCameraNumber = 4;
inline constexpr uint32_t kViewLastValue = 8;
inline constexpr uint32_t kViewHalfSize = 12;
inline constexpr uint32_t kViewHundred = 16;
inline constexpr uint32_t kViewLevel = 20;
inline constexpr uint32_t kViewLevelSecond = 24;
inline constexpr uint32_t kViewScene = 28;
inline constexpr uint32_t kViewObjects = 32;
inline constexpr uint32_t kViewStopped = 48;
inline constexpr uint32_t kViewX = 52, kViewY = 56, kViewWidth = 60, kViewHeight = 64, kViewPitch = 68;
inline constexpr uint32_t kViewBound = 72;
inline constexpr uint32_t kViewCamera = 76;
inline constexpr uint32_t kViewInstance = 80;
inline constexpr uint32_t kViewSpanPool = 84;
inline constexpr uint32_t kViewDepth = 88;
inline constexpr uint32_t kViewCallbackKind1 = 92;
inline constexpr uint32_t kViewCallbackKind0 = 96;

// ViewCallback, 12 bytes: +0 table, +4 the view, +8 a member function of the
// view taking two arguments.
inline constexpr uint32_t kViewCallbackTable = 0x4b16bcu;
inline constexpr uint32_t kViewCallbackSize = 12;
// The display code's list of object-file records is a ResourceSetList, a
// class of the display preview (saves/display_preview.h): its class table,
// and its destructor (its own table, every node removed, the toolkit list
// destroyed).
inline constexpr uint32_t kResourceSetListTable = 0x4b1594u;
GUEST_ROUTINE(DestroyResourceSetList, 0x468090, Thiscall, void(uint32_t self));

// ---- data of the game ----

inline constexpr uint32_t kSceneNameText = 0x4cd380u;
inline constexpr uint32_t kCameraFirstNameText = 0x4cd368u;
inline constexpr uint32_t kCameraSecondNameText = 0x4cd374u;
inline constexpr uint32_t kCameraType = 0x4cd350u;
inline constexpr uint32_t kCameraPrefixText = 0x4cd388u;
inline constexpr uint32_t kNoObjectsText = 0x4cd38cu;
inline constexpr uint32_t kNoFirstObjectText = 0x4cd414u;
inline constexpr uint32_t kNoSecondObjectText = 0x4cd3f0u;
inline constexpr uint32_t kNoInstanceText = 0x4cd3d8u;
inline constexpr uint32_t kNoBoundObjectText = 0x4cd3b4u;
inline constexpr uint32_t kLineDelimiters = 0x4cd464u;  // 5 bytes
inline constexpr uint32_t kKeywordFirstOperation = 0x4cd458u;   // 10 characters
inline constexpr uint32_t kKeywordSecondOperation = 0x4cd44cu;  // 9
inline constexpr uint32_t kKeywordCamera = 0x4cd444u;           // 8
inline constexpr uint32_t kKeywordDepth = 0x4cd43cu;            // 5
inline constexpr uint32_t kKeywordLevel = 0x4cd434u;            // 4
inline constexpr uint32_t kDepthIndexTable = 0x480670u;  // 177 bytes for 24..200
inline constexpr uint32_t kDepthJumpTable = 0x480650u;   // 8 entries
inline constexpr uint32_t kHalfSizeDepthScale = 0x4b1688u;    // double
inline constexpr uint32_t kHalfSizeHeightFactor = 0x4b1690u;  // float
inline constexpr uint32_t kFullSizeHeightFactor = 0x4b1694u;  // float

// ---- import slots ----

inline constexpr uint32_t kItoaSlot = 0x525610u;
inline constexpr uint32_t kStrncmpSlot = 0x5256d8u;

// ---- routines ----

// (x, y, width, height, span pool, depth, half-size flag).
GUEST_ROUTINE(ConstructSceneView, 0x47f3c0, Thiscall,
              uint32_t(uint32_t self, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pool,
                       int32_t depth, int32_t half_size));
GUEST_ROUTINE(DeleteSceneView, 0x47f590, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroySceneView, 0x47f5b0, Thiscall, void(uint32_t self));
// Fills the view's list from the records of an ObjectFileList passed by
// value (16 bytes, destroyed here); 0, or 9 after a report.
GUEST_ROUTINE(LoadObjectFiles, 0x47f8a0, Thiscall,
              uint32_t(uint32_t self, uint32_t list0, uint32_t list1, uint32_t list2, uint32_t list3));
// Binds the two named objects (ToolkitStrings passed by value, destroyed
// here) and starts the drawing; 0, or 9 after a report.
GUEST_ROUTINE(ProcessObjectLists, 0x47fd00, Thiscall,
              uint32_t(uint32_t self, uint32_t first0, uint32_t first1, uint32_t second0, uint32_t second1,
                       int32_t value));
GUEST_ROUTINE(ConstructViewCallback, 0x480760, Thiscall,
              uint32_t(uint32_t self, uint32_t owner, uint32_t member_function));
GUEST_ROUTINE(DeleteViewCallback, 0x480780, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(InvokeViewCallback, 0x4807a0, Thiscall, uint32_t(uint32_t self, uint32_t a, uint32_t b));
// One frame into `pixels`; 0, or 6 when the view is stopped.
GUEST_ROUTINE(CallEngineSequence, 0x47f6a0, Thiscall, uint32_t(uint32_t self, uint32_t pixels, uint32_t value));
GUEST_ROUTINE(MapValueThroughTable, 0x480300, Thiscall,
              uint32_t(uint32_t self, uint32_t source, uint32_t notification));
GUEST_ROUTINE(MarkSceneViewStopped, 0x480730, Thiscall,
              uint32_t(uint32_t self, uint32_t source, uint32_t notification));

}  // namespace game::exe
