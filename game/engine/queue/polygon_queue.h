// The software engine's polygon queue: polygons not drawn at once are
// appended during the frame with the state they need and drawn at its end,
// newest first, each by the tail routine recorded with it. A queued polygon
// is its n corner records (36 bytes each) followed by a 36-byte header.
// Kovra only; the Glide back end keeps a queue of its own.
#pragma once

#include <cstdint>

#include "engine/textures/texture_directory.h"
#include "engine/module.h"
#include "engine/software/tolerance_tables.h"

namespace game::engine {

template <class Library>
struct QueueLayout;

template <>
struct QueueLayout<Kovra> {
  static constexpr uint32_t kMainQueueWritePos = 0x160683e8u, kMainQueue = 0x160683ecu;
  static constexpr uint32_t kSecondQueueWritePos = 0x1607ea3cu, kSecondQueue = 0x1607ea40u;
  // A record is appended only while the write position is at most this
  // (2,500 units in use); the 49 units after it hold the last record.
  static constexpr uint32_t kMainQueueLimit = 0x1607e37bu;
  // The state a queued polygon carries.
  static constexpr uint32_t kFlatColourWord = 0x16045088u;
  static constexpr uint32_t kCurrentTexture = TextureLayout<Kovra>::kCurrentTexture;
  static constexpr uint32_t kCurrentToleranceTable = kKovraCurrentToleranceTable;
  static constexpr uint32_t kSpanRoutineSlot7 = 0x16015080u, kSpanRoutineSlot8 = 0x16015084u;
};

template <>
struct QueueLayout<Kosvelt> {
  static constexpr uint32_t kMainQueueWritePos = kNone, kMainQueue = kNone;
  static constexpr uint32_t kSecondQueueWritePos = kNone, kSecondQueue = kNone;
  static constexpr uint32_t kMainQueueLimit = kNone;
  static constexpr uint32_t kFlatColourWord = kNone, kCurrentTexture = kNone, kCurrentToleranceTable = kNone;
  static constexpr uint32_t kSpanRoutineSlot7 = kNone, kSpanRoutineSlot8 = kNone;
};

inline constexpr uint32_t kQueueUnit = 36;
// QueuedPolygon header, after the corners.
inline constexpr uint32_t kQueuedCount = 0, kQueuedFlatColour = 4, kQueuedTexture = 8, kQueuedToleranceTable = 12;
inline constexpr uint32_t kQueuedSlot7 = 16, kQueuedSlot8 = 20, kQueuedTail = 24;
// The room after the limit holds a record of up to 48 corners; a polygon of
// more (or of none) is not queued.
inline constexpr int32_t kMaxQueuedCorners = 48;
// The texture word of a half-translucent flat polygon.
inline constexpr uint32_t kNoQueuedTexture = 0xFFFFFFFFu;

}  // namespace game::engine

namespace game::engine::ENGINE_NS {

using Queue = QueueLayout<Library>;

// Appends the polygon whose n corners the corner list names to the main
// queue, with the current state and the tail routine that draws it (the
// half-translucent flat mode records no texture). False, and nothing
// written, when the queue is full or n is outside 1 to 48.
bool queue_polygon(GuestContext& ctx, uint32_t corner_list, int32_t n, uint32_t tail, bool translucent_flat = false);

}  // namespace game::engine::ENGINE_NS
