// The between-mission screen's shared globals and the dimmed map backdrop,
// as its pages use them until the screen's own header takes them over.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- globals of the between-mission screen ----

inline constexpr uint32_t kPrepBriefingSound = 0x5107ecu;     // sound slot of the spoken briefing, -1 none
inline constexpr uint32_t kPrepOfferIds = 0x510a14u;          // five ids of the purchase rows, -1 empty
inline constexpr uint32_t kPrepZoneCellCount = 0x510a30u;     // deployment capacity of the current player
inline constexpr uint32_t kPrepPage = 0x510a38u;
inline constexpr uint32_t kPrepClassChoice = 0x510a3cu;
inline constexpr uint32_t kPrepOrderChoice = 0x510a40u;
inline constexpr uint32_t kPrepUnitPageMode = 0x510a44u;      // 1 unit classes, 2 order records
inline constexpr uint32_t kPrepRosterIndex = 0x510a48u;       // chosen roster entry, -1 none
inline constexpr uint32_t kPrepPurchaseCategory = 0x510ba8u;  // 0..4
inline constexpr uint32_t kPrepBriefingPart = 0x510bacu;      // 0 or 1
inline constexpr uint32_t kPrepRosterTop = 0x510bb0u;         // first roster entry in the rows
inline constexpr uint32_t kPrepCameraX = 0x510bb8u;
inline constexpr uint32_t kPrepCameraY = 0x510bbcu;
inline constexpr uint32_t kPrepCameraZ = 0x510bc0u;
inline constexpr uint32_t kPrepCameraTargetX = 0x510bc4u;
inline constexpr uint32_t kPrepCameraTargetY = 0x510bc8u;
inline constexpr uint32_t kPrepCameraTargetZ = 0x510bccu;
inline constexpr uint32_t kPrepSelectedCellSet = 0x510c3cu;   // mission number of the chosen site, -1 none
inline constexpr uint32_t kPrepCameraStep = 0x510c50u;        // accumulated turn angle
inline constexpr uint32_t kPrepMissionOption = 0x510c58u;     // option byte B of the finished mission
inline constexpr uint32_t kPrepMissionListKey = 0x510c5cu;    // two bytes: lowest, highest level
inline constexpr uint32_t kPrepMissionPreviewed = 0x510c5eu;  // byte
inline constexpr uint32_t kPrepCameraDelta = 0x510d28u;       // current turn speed
inline constexpr uint32_t kPrepSavedCamera = 0x510d2cu;       // six words: eye x, y, z, target x, y, z
inline constexpr uint32_t kPrepSavedPlayer = 0x510dacu;
inline constexpr uint32_t kPrepClassEntryKey = 0x510a34u;     // two bytes: lowest, highest level listed
inline constexpr uint32_t kPrepModelInstance = 0x510a4cu;     // 3D instance of the unit page's model
inline constexpr uint32_t kPrepAnimationOff = 0x510a54u;      // 1: the event message instead of the pictures
inline constexpr uint32_t kPrepModelShown = 0x510a94u;        // 1 while the unit page's model exists
inline constexpr uint32_t kPrepAnimationSet = 0x510a98u;      // memory block of the picture set, -1 none
inline constexpr uint32_t kPrepAnimationTick = 0x510ba0u;
inline constexpr uint32_t kPrepAnimationPalette = 0x510ba4u;  // memory block of its 16-bit palette
inline constexpr uint32_t kPrepModelUnit = 0x510d4cu;         // 91-byte unit record of the model
inline constexpr uint32_t kPrepEndingSound = 0x510da8u;       // sound slot of the ending page
inline constexpr uint32_t kPrepViewRectX = 0x510db0u;         // display rectangle: x, y, width, height
inline constexpr uint32_t kPrepViewRectY = 0x510db4u;
inline constexpr uint32_t kPrepViewRectWidth = 0x510db8u;
inline constexpr uint32_t kPrepViewRectHeight = 0x510dbcu;
inline constexpr uint32_t kPrepViewKeep = 0x510dc0u;          // 1: the display uses the whole screen
inline constexpr uint32_t kPrepSavedRosterUnit = 0x510e00u;   // 91-byte copy of the unit page's unit
inline constexpr uint32_t kPrepRosterBackup = 0x510e5bu;      // 2821-byte copy of the current roster

// ---- routines ----

// The 3D map, dimmed, into the menu background: choice 0 the camera of the
// last preview, otherwise the mission overview; 1.
GUEST_ROUTINE(DrawDimmedMapView, 0x455a40, Cdecl, int32_t(int32_t choice));

}  // namespace game::exe
