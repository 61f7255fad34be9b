// The sequence module: the state every blocking animated sequence shares
// (overlay mode, the view and half-size buffer rectangles, the frame buffer,
// the headline, the caption and the rising damage labels), its frame step,
// and the attack-effect dispatcher that plays one attack from cell to cell.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/routine.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- data: module words ----

// What StepFrame draws over the 3D view (dword).
inline constexpr uint32_t kSequenceOverlayMode = 0x4fae80u;
// Memory-block index of the 520 x 340 frame buffer.
inline constexpr uint32_t kSequenceFrameBlock = 0x4fae84u;
// Frames drawn but not shown since the last shown one while fast-forwarding.
inline constexpr uint32_t kSequenceFastForwardCount = 0x4fae88u;
// Screen rectangle of the view drawn straight onto the screen: x, y, w, h.
inline constexpr uint32_t kSequenceViewRect = 0x4fae8cu;
// Rectangle of the view inside the frame buffer: 0, 0, w, h.
inline constexpr uint32_t kSequenceBufferRect = 0x4fae9cu;
// The voice rotation for targets of range byte 0.
inline constexpr uint32_t kSequenceVoiceCycleA = 0x4faeacu;
// How the current frame is drawn: 0 normal, 1 network wait, 2 fast-forward.
inline constexpr uint32_t kSequenceFrameRedrawMode = 0x4faeb0u;
// Screen corner of the doubled half-size view.
inline constexpr uint32_t kSequenceBlitX = 0x4faeb4u;
inline constexpr uint32_t kSequenceBlitY = 0x4faeb8u;
// The voice rotation for targets of range byte 1.
inline constexpr uint32_t kSequenceVoiceCycleB = 0x4faed8u;

// The rising damage labels of the last attack: 30 entries, StepFrame draws
// at most the first 15.
inline constexpr int32_t kAttackTargetSlots = 30;
inline constexpr int32_t kDrawnLabelCount = 15;
inline constexpr uint32_t kAttackLabelCount = 0x4faedcu;    // int32, -1 none
inline constexpr uint32_t kAttackLabelFade = 0x4faee0u;     // int32, falls every frame of mode 0
inline constexpr uint32_t kAttackLabelX = 0x4faee4u;        // int32 [30], view pixels
inline constexpr uint32_t kAttackLabelY = 0x4faf5cu;        // int32 [30]
inline constexpr uint32_t kAttackLabelColourA = 0x4fafd4u;  // uint16 [30]
inline constexpr uint32_t kAttackLabelColourB = 0x4fb010u;  // uint16 [30]
inline constexpr uint32_t kAttackLabelState = 0x4fb04cu;    // uint8 [30]; 4 and 5 draw nothing
inline constexpr uint32_t kAttackLabelText = 0x4fb06cu;     // 30 x 30-byte texts
inline constexpr uint32_t kAttackLabelTextSize = 30;
// Headline drawn at the top of the view in overlay mode 0.
inline constexpr uint32_t kSequenceHeadlineText = 0x4fb3f0u;
inline constexpr uint32_t kSequenceHeadlineSize = 128;
// The map cells of the attack targets, one byte each.
inline constexpr uint32_t kAttackTargetX = 0x4fbe54u;
inline constexpr uint32_t kAttackTargetY = 0x4fbe72u;
// Caption drawn centred in overlay mode 3 (the overlay text), and its two
// 5-6-5 colour words.
inline constexpr uint32_t kSequenceCaptionText = 0x4fcb54u;
inline constexpr uint32_t kSequenceCaptionSize = 128;
inline constexpr uint32_t kSequenceCaptionColourA = 0x4fcbd4u;
inline constexpr uint32_t kSequenceCaptionColourB = 0x4fcbd6u;
// The skip flag: 1 when the last frame's message was a key, a left or right
// press or WM_DESTROY.
inline constexpr uint32_t kSequenceSkipFlag = 0x4fcbdcu;

// The frame buffer: 520 x 340 pixels whatever the buffer rectangle holds.
inline constexpr int32_t kFrameBufferWidth = 520;
inline constexpr int32_t kFrameBufferHeight = 340;

// ---- data: the image's tables and texts ----

// Button messages 0x202..0x206: a byte per message naming one of four
// bodies (right press, right release, left release, none, in code order).
inline constexpr uint32_t kStepFrameButtonCases = 0x40bd58u;
inline constexpr uint32_t kStepFrameButtonIndex = 0x40bd68u;
// Texts and tables of the game's image, found in the user's copy when the
// program starts (sequence_image_rows.cpp); read them through image_word().
struct SequenceImageData {
  uint32_t frame_block_name = 0;   // memory-block name of the frame buffer
  // Jump tables: the target kind of the marks 90..93 (four bodies, kinds
  // 0..3 in code order); the extra sound of the classes 0..44 (four bodies:
  // sounds A, B, C, none); the launch body of the classes 2..47 (26 bodies,
  // the launch rows in code order); the impact entry of the classes 7..46
  // (16 bodies in code order). The last three are two-level switches whose
  // byte table, one byte per class, lies right behind the jump table.
  uint32_t kind_cases = 0;
  uint32_t extra_sound_cases = 0;
  uint32_t launch_cases = 0;
  uint32_t impact_cases = 0;
  uint32_t headline_format = 0;    // wsprintfA: unit name, bank text 17, number, bank text 18
  uint32_t kind_one_label = 0;     // label of a kind-1 target
  uint32_t label_number_format = 0;  // wsprintfA: the cell's number
  uint32_t class_sound_format = 0;   // wsprintfA: the class's sound text
  std::array<uint32_t, 3> extra_sound_names{};  // sounds A, B, C
  std::array<uint32_t, 3> extra_sound_bodies{}; // where the bodies of the extra-sound switch that load them start
  std::array<uint32_t, 10> voice_names{};       // voice names 1..10
  std::array<uint32_t, 2> launch_point_names{};
  uint32_t summoned_unit_name = 0;
  uint32_t target_sound_name = 0;  // the state-5 target's sound
  uint32_t view_threshold = 0;     // double: RandomReal(0, 10) below it is the target's view
};
// The table in use; the start-up's resolve and tests fill it.
SequenceImageData& sequence_image_data();

inline constexpr uint32_t kAttackExtraSoundClasses = 45;  // classes 0..44
inline constexpr uint32_t kAttackLaunchClasses = 46;      // classes 2..47
inline constexpr uint32_t kAttackImpactClasses = 40;      // classes 7..46
inline constexpr uint32_t kAttackLaunchBodies = 26;
inline constexpr uint32_t kAttackImpactEntries = 16;
// The byte table of a two-level switch whose jump table of `bodies` words
// is at `cases`.
inline constexpr uint32_t switch_byte_table(uint32_t cases, uint32_t bodies) { return cases + 4 * bodies; }

// ---- routines ----

// Clears the module's counters, sets the default rectangles and allocates
// the zeroed frame buffer; 1, or 0 when the block could not be had.
GUEST_ROUTINE(InitSequenceModule, 0x40b4d0, Cdecl, int32_t());
// Frees the frame buffer's block (a failure is only logged); 1.
GUEST_ROUTINE(ShutdownSequenceModule, 0x40b630, Cdecl, int32_t());
// Stores the overlay mode StepFrame draws.
GUEST_ROUTINE(SetSequenceOverlayMode, 0x40b660, Cdecl, void(int32_t mode));
// The view rectangle for drawing straight onto the screen; x, y also place
// the doubled half-size view.
GUEST_ROUTINE(SetSequenceViewRect, 0x40b670, Cdecl, void(int32_t x, int32_t y, int32_t width, int32_t height));
// The half-size view's size inside the frame buffer and where its doubled
// copy goes on the screen.
GUEST_ROUTINE(SetSequenceBufferRect, 0x40b6b0, Cdecl, void(int32_t x, int32_t y, int32_t width, int32_t height));
// One frame of a blocking sequence: at most one window message, pacing, the
// view redraw, the overlay, the panels and the presentation; 1.
GUEST_ROUTINE(StepFrame, 0x40b6f0, Cdecl, void());
// The attack's visual and sound sequence from cell (x1, y1) to (x2, y2);
// 1 when it has played, 0 when a stage failed.
GUEST_ROUTINE(PlayAttackEffect, 0x40bd70, Cdecl,
              int32_t(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cinematic, int32_t headline_number));

}  // namespace game::exe
