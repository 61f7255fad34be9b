// The 3D preview of the between-missions screen: the engine display opened
// for a rectangle of the screen and a display kind, its scene object that
// draws the view, and the resource sets it shows one after another, loaded
// phase by phase for the kind (object files and names, engine paths, music).
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/common/shared_texts.h"
#include "exe/module.h"
#include "exe/objects/scene_view.h"

namespace game::exe {

using namespace recomp;

// ---- globals ----

inline constexpr uint32_t kDisplaySetUp = 0x514270u;       // 1 while set up
inline constexpr uint32_t kDisplayLoading = 0x514274u;     // 1 while sets are shown
inline constexpr uint32_t kDisplayMusicFlag = 0x514278u;   // 1 after the music was switched
inline constexpr uint32_t kDisplayObject = 0x51427cu;      // the DisplaySceneObject, 0 when none
inline constexpr uint32_t kDisplayPhase = 0x514280u;       // the loader's resource phase
inline constexpr uint32_t kDisplayKind = 0x514284u;        // 0..15, -1 after a reset
inline constexpr uint32_t kDisplayMusicText = 0x514288u;   // 32 bytes
inline constexpr uint32_t kDisplayFrameTick = 0x51429cu;   // GetTickCount of the frame drawn
inline constexpr uint32_t kDisplayLastTick = 0x5142a0u;    // GetTickCount of the frame before
inline constexpr uint32_t kResourceSetList = 0x5142a8u;    // ResourceSetList, a static object
inline constexpr uint32_t kResourceSetIterator = 0x5142b8u;  // ToolkitListIterator over it

// ---- the game's image ----

inline constexpr uint32_t kDisplaySourceFile = 0x4cb690u;
inline constexpr uint32_t kDisplayRestartFailedText = 0x4cb4a0u;
inline constexpr uint32_t kDisplayDepthFactor = 0x4b1570u;  // double
inline constexpr uint32_t kDisplayTimeFactor = 0x4b157cu;   // float, milliseconds to scene time
inline constexpr uint32_t kDisplayPathIndexes = 0x46588cu;  // 16 bytes by kind
inline constexpr uint32_t kDisplayPathTable = 0x46586cu;    // 8 code addresses
inline constexpr uint32_t kResourceKindIndexes = 0x467fc4u;  // 16 bytes by kind
inline constexpr uint32_t kResourceKindTable = 0x467fa4u;    // 8 code addresses
inline constexpr uint32_t kResourcePhaseTable = 0x467fd4u;   // 4 code addresses (first variant)
inline constexpr uint32_t kDisplayMusicReference = texts::kEmptyText;  // the music text that keeps the track
inline constexpr uint32_t kDisplaySceneObjectTable = 0x4b1584u;
// kResourceSetListTable, the list's class table, is declared with the scene
// view that keeps its object-file records in one (objects/scene_view.h).

// The directory of path-table entry 13 every path and file text starts with.
inline constexpr uint32_t kDisplayDataDirectory = 13;

// ---- records ----

inline constexpr uint32_t kDisplaySceneObjectSize = 100;
inline constexpr uint32_t kDisplayObjectPitch = 68;  // row pitch of the view
// ResourceSetNode: 8 bytes of list-element base, then the ResourceSetRecord
// (four ToolkitStrings: first object file, first object name, second object
// file, second object name).
inline constexpr uint32_t kResourceSetNodeSize = 40;
inline constexpr uint32_t kResourceSetRecord = 8;
inline constexpr uint32_t kResourceSetRecordSize = 32;
inline constexpr uint32_t kDisplayMusicTextSize = 20;  // the loader's own copy

// ---- the display's life cycle ----

// Closed state: no object, not set up, not loading, phase and kind -1.
GUEST_ROUTINE(ResetEngineDisplayState, 0x4653c0, Cdecl, void());
// Opens the engine display for the rectangle and kind: world bounds, the
// scene object, the engine restarted with the kind's paths; 1, or 0.
GUEST_ROUTINE(SetUpEngineDisplay, 0x4653e0, Cdecl,
              int32_t(int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind));
GUEST_ROUTINE(IsEngineDisplaySetUp, 0x4658a0, Cdecl, int32_t());
// One frame of the preview into `pixels`; moves on to the next set, or the
// next phase, when the current one has ended; 1, or 0 when nothing is shown.
GUEST_ROUTINE(PrepareDisplayResources, 0x4658b0, Cdecl, int32_t(uint32_t pixels));
// Loads the first phase and starts the showing; 1, or 0.
GUEST_ROUTINE(PrepareDisplayResourcesB, 0x465b70, Cdecl, int32_t());
// Back to the game's world box, the object deleted, the sets dropped and
// the engine shut down; 1, or 0 when the display was not set up.
GUEST_ROUTINE(CloseEngineDisplay, 0x465c00, Cdecl, int32_t());

// ---- the scene object ----

// (x, y, view width, view height, span pool, depth, half-size flag), handed
// to the scene view's constructor; then its own table.
GUEST_ROUTINE(ConstructDisplaySceneObject, 0x4652c0, Thiscall,
              uint32_t(uint32_t self, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pool,
                       int32_t depth, int32_t half_size));
GUEST_ROUTINE(DestroyDisplaySceneObject, 0x465300, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestructDisplaySceneObject, 0x465320, Thiscall, void(uint32_t self));

// ---- the static list and iterator ----

GUEST_ROUTINE(InitStaticResourceSetList, 0x465340, Cdecl, void());
GUEST_ROUTINE(ConstructStaticResourceSetList, 0x465350, Cdecl, void());
GUEST_ROUTINE(DestroyStaticResourceSetList, 0x465370, Cdecl, void());
GUEST_ROUTINE(InitStaticResourceSetIterator, 0x465380, Cdecl, void());
GUEST_ROUTINE(ConstructStaticResourceSetIterator, 0x465390, Cdecl, void());
GUEST_ROUTINE(DestroyStaticResourceSetIterator, 0x4653b0, Cdecl, void());

// ---- the loader ----

// Builds the resource sets of the current kind and phase, hands them to the
// scene object, raises the phase and switches the music; 1, or 0 when the
// phase has no sets or the engine restart failed.
GUEST_ROUTINE(LoadDisplayResources, 0x465cc0, Cdecl, int32_t());

// ---- the resource-set classes ----

// The record of the iterator's current node (no end check).
GUEST_ROUTINE(CurrentResourceSet, 0x467ff0, Thiscall, uint32_t(uint32_t self));
GUEST_ROUTINE(CopyResourceSetRecord, 0x468000, Thiscall, uint32_t(uint32_t self, uint32_t source));
// DestroyResourceSetList: with the scene view (objects/scene_view.h).
// A new node copied from `source`, or 0 when none could be allocated.
GUEST_ROUTINE(CopyResourceSetNode, 0x4680f0, Thiscall, uint32_t(uint32_t self, uint32_t source));
GUEST_ROUTINE(DeleteResourceSetNode, 0x468190, Thiscall, void(uint32_t self, uint32_t node));
GUEST_ROUTINE(ConstructResourceSetIterator, 0x4681b0, Thiscall, uint32_t(uint32_t self, uint32_t list));
GUEST_ROUTINE(DeleteResourceSetList, 0x4681d0, Thiscall, uint32_t(uint32_t self, uint32_t flags));
GUEST_ROUTINE(DestroyResourceSetNode, 0x4681f0, Thiscall, void(uint32_t self));

}  // namespace game::exe
