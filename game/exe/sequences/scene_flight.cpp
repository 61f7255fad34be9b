// The camera flight a mission script describes and the mission preview that
// flies it: a look-at point and up to nine eye points per entry, flown by
// entry 0 inside the preview window.
#include <cmath>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/display/event_messages.h"
#include "exe/display/mouse.h"
#include "exe/display/pictures.h"
#include "exe/display/presentation.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/scene_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace scenes_detail;

namespace {

constexpr uint32_t kLogBadEntry = 0x4c1678u;
constexpr uint32_t kLogEntryFull = 0x4c1688u;
constexpr uint32_t kLogBadSelector = 0x4c169cu;
constexpr uint32_t kLogNoFlight = 0x4c16b0u;
constexpr uint32_t kLogEmittersNotStopped = 0x4c16c0u;
constexpr uint32_t kLogMissionNotLoaded = 0x4c16fcu;
constexpr uint32_t kLogMissionNotEnded = 0x4c171cu;

constexpr int32_t kArrived = 3200;        // every axis at most this from the point
constexpr int32_t kFirstDivisor = 40;
constexpr int32_t kLastDivisor = 5;
constexpr int32_t kCruiseFactor = 800;
constexpr int32_t kStopFactor = 80;
constexpr int32_t kFlyoverLoadMode = 3;
constexpr uint32_t kFlyoverPictureDirectory = 0;
constexpr uint32_t kNoUnitOfPlayer = 0xffffu;

uint32_t entry_at(int32_t n) { return kCameraFlightTable + kCameraFlightEntrySize * static_cast<uint32_t>(n); }
bool valid_entry(int32_t n) { return n >= 0 && n < kCameraFlightEntries; }
int32_t scaled(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * kFlightScale); }

void preview_rects(GuestContext& ctx) {
  SetSequenceViewRect(ctx, 65, 57, 518, 306);
  SetSequenceBufferRect(ctx, 65, 57, 259, 153);
}

void default_rects(GuestContext& ctx) {
  SetSequenceViewRect(ctx, 60, 34, 520, 340);
  SetSequenceBufferRect(ctx, 60, 34, 260, 170);
}

// Summed (and scaled by the caller) in 64 bits: the magnitude of a
// difference of the most negative word has no 32-bit value, and the sum of
// three large ones would wrap to a wrong slowing factor.
int64_t distance1(const Point& a, const Point& b) {
  return magnitude(wrap_sub(a.x, b.x)) + magnitude(wrap_sub(a.y, b.y)) + magnitude(wrap_sub(a.z, b.z));
}

bool near(const Point& a, const Point& b) {
  return magnitude(wrap_sub(a.x, b.x)) <= kArrived && magnitude(wrap_sub(a.y, b.y)) <= kArrived &&
         magnitude(wrap_sub(a.z, b.z)) <= kArrived;
}

// The heading from p to q. A point straight above or below has no horizontal
// direction: its heading comes back as no number, which truncates to the
// most negative value and would throw the camera across the world, so the
// flight climbs or sinks straight toward it instead.
void heading(GuestContext& ctx, const Point& p, const Point& q, double h[3]) {
  GuestFrame frame(ctx);
  const uint32_t out = frame.alloc(24);
  GetLineStep(ctx, p.x, p.y, p.z, q.x, q.y, q.z, out, out + 8, out + 16, 1);
  for (uint32_t k = 0; k < 3; ++k) h[k] = ctx.read_f64(out + 8 * k);
  if (!std::isfinite(h[0]) || !std::isfinite(h[1]) || !std::isfinite(h[2])) {
    h[0] = 0.0;
    h[1] = 0.0;
    h[2] = q.z > p.z ? 1.0 : (q.z < p.z ? -1.0 : 0.0);
  }
}

// The look-at point or the next eye point of entry 0 through GetCameraFlightEntry.
struct FlightRead {
  GuestContext& ctx;
  GuestFrame frame;
  uint32_t words;
  explicit FlightRead(GuestContext& c) : ctx(c), frame(c), words(frame.alloc(16)) {}
  bool read(int32_t selector, Point& out, bool& last) {
    // The look-at read writes no last-point flag; it then says "not last"
    // rather than whatever the stack held.
    ctx.write32(words + 12, 0);
    if (GetCameraFlightEntry(ctx, 0, selector, words, words + 4, words + 8, words + 12) == 0) return false;
    out = {ctx.read_i32(words), ctx.read_i32(words + 4), ctx.read_i32(words + 8)};
    last = ctx.read_i32(words + 12) != 0;
    return true;
  }
};

}  // namespace

GUEST_BODY(SetCameraFlightEntry)(GuestContext& ctx, int32_t n, int32_t selector, int32_t a, int32_t b, int32_t c) {
  if (!valid_entry(n)) {
    log_line(ctx, kLogBadEntry, 13094);
    return 0;
  }
  const uint32_t entry = entry_at(n);
  if (selector == 0) {
    ctx.write32(entry + kFlightPointCount, 0);
    ctx.write32(entry + kFlightLookAt, static_cast<uint32_t>(scaled(a)));
    ctx.write32(entry + kFlightLookAt + 4, static_cast<uint32_t>(scaled(b)));
    ctx.write32(entry + kFlightLookAt + 8, static_cast<uint32_t>(scaled(c)));
    return 1;
  }
  if (selector == 1) {
    // A count outside 0..9 (a stray word) would place the point outside the
    // entry; it is refused as a full entry.
    const int32_t count = ctx.read_i32(entry + kFlightPointCount);
    if (count < 0 || count >= kCameraFlightMaxPoints) {
      log_line(ctx, kLogEntryFull, 13138);
      return 0;
    }
    const uint32_t point = entry + kFlightPoints + 12u * static_cast<uint32_t>(count);
    ctx.write32(point, static_cast<uint32_t>(scaled(a)));
    ctx.write32(point + 4, static_cast<uint32_t>(scaled(b)));
    ctx.write32(point + 8, static_cast<uint32_t>(scaled(c)));
    ctx.write32(entry + kFlightPointCount, static_cast<uint32_t>(count + 1));
    return 1;
  }
  log_line(ctx, kLogBadSelector, 13168);
  return 0;
}

GUEST_BODY(GetCameraFlightEntry)(GuestContext& ctx, int32_t n, int32_t selector, uint32_t x_out, uint32_t y_out,
                                 uint32_t z_out, uint32_t last_out) {
  if (!valid_entry(n)) {
    log_line(ctx, kLogBadEntry, 13197);
    return 0;
  }
  const uint32_t entry = entry_at(n);
  if (selector == 0) {
    ctx.write32(entry + kFlightCursor, 0);
    ctx.write32(x_out, ctx.read32(entry + kFlightLookAt));
    ctx.write32(y_out, ctx.read32(entry + kFlightLookAt + 4));
    ctx.write32(z_out, ctx.read32(entry + kFlightLookAt + 8));
    return 1;
  }
  if (selector == 1) {
    // A cursor left past the count by a restarted entry reads nothing more:
    // compared for equality only, it would run on through the stale points,
    // the look-at point and the next entries' words. Count and cursor are
    // also kept inside the nine points the entry has room for.
    const int32_t count = ctx.read_i32(entry + kFlightPointCount);
    const int32_t cursor = ctx.read_i32(entry + kFlightCursor);
    if (cursor < 0 || cursor >= count || cursor >= kCameraFlightMaxPoints) return 0;
    const uint32_t point = entry + kFlightPoints + 12u * static_cast<uint32_t>(cursor);
    ctx.write32(x_out, ctx.read32(point));
    ctx.write32(y_out, ctx.read32(point + 4));
    ctx.write32(z_out, ctx.read32(point + 8));
    ctx.write32(entry + kFlightCursor, static_cast<uint32_t>(cursor + 1));
    ctx.write32(last_out, cursor + 1 == count ? 1u : 0u);
    return 1;
  }
  log_line(ctx, kLogBadSelector, 13287);
  return 0;
}

GUEST_BODY(PlayCameraFlight)(GuestContext& ctx) {
  SetSequenceOverlayMode(ctx, kOverlayPreview);
  preview_rects(ctx);
  FlightRead reader(ctx);
  Point look, p, q;
  bool last = false;
  if (!reader.read(0, look, last)) {
    log_line(ctx, kLogNoFlight, 13485);
    default_rects(ctx);
    return 0;
  }
  if (!reader.read(1, p, last)) {
    log_line(ctx, kLogNoFlight, 13497);
    default_rects(ctx);
    return 0;
  }
  bool done = false;
  bool first_frame = true;
  int32_t v[3] = {0, 0, 0};
  for (;;) {
    if (!reader.read(1, q, last)) {
      SetCamera(ctx, p.x, p.y, p.z, look.x, look.y, look.z);
      StepFrame(ctx);
      break;
    }
    const Point s = p;
    int32_t divisor = kFirstDivisor;
    int32_t factor = kCruiseFactor;
    int32_t frames = 0;
    bool next_point = false;
    while (!next_point) {
      if (near(p, q)) {
        if (done) break;
        next_point = true;
        continue;
      }
      if (done) break;
      if (last) {
        const int64_t f = distance1(p, q) * kCruiseFactor / distance1(s, q);
        factor = static_cast<int32_t>(f);
        if (f < kStopFactor) done = true;
      }
      double h[3];
      heading(ctx, p, q, h);
      for (int k = 0; k < 3; ++k) {
        const int32_t t = trunc_to_i32(h[k] * factor);
        v[k] = first_frame ? t / divisor : wrap_add(v[k], wrap_sub(t, v[k]) / divisor);
      }
      first_frame = false;
      if (divisor > kLastDivisor) --divisor;
      p = {wrap_add(p.x, v[0]), wrap_add(p.y, v[1]), wrap_add(p.z, v[2])};
      SetCamera(ctx, p.x, p.y, p.z, look.x, look.y, look.z);
      StepFrame(ctx);
      if (ctx.read32(kSequenceSkipFlag) != 0) done = true;
      // The points come from a mission script; one the flight cannot settle
      // on would keep the game in this loop for good, so a segment that has
      // not arrived after the frame limit ends the flight.
      if (++frames >= kFlightSegmentFrameLimit) done = true;
    }
    if (!next_point) break;
  }
  default_rects(ctx);
  return 1;
}

GUEST_BODY(PlayMissionFlyover)(GuestContext& ctx, uint32_t mission_name) {
  DismissEventMessage(ctx);
  if (EndMission(ctx) == 0) {
    log_line(ctx, kLogMissionNotEnded, 13740);
    return 0;
  }
  // The format is the game's data and what it makes of its argument may be
  // longer than the session's name field; formatted straight into the field
  // it would run on into the session's other words, so only what fits is
  // kept.
  format_bounded_text(ctx, GetMissionFileName(ctx), kMissionFileNameSize, kFlyoverMissionFormat, {mission_name});
  if (LoadMission(ctx, kFlyoverLoadMode) == 0) {
    log_line(ctx, kLogMissionNotLoaded, 13752);
    return 0;
  }
  for (const int32_t line : {13762, 13769}) {
    if (LoadFullScreenPicture(ctx, BuildDataPath(ctx, kFlyoverPictureDirectory, kFlyoverPicture)) == 0) {
      log_line(ctx, kFullScreenBlockName, line);
      return 0;
    }
    PresentFrame(ctx, 0, 0);
  }
  // The walk also ends after as many units as the table holds: a chain of
  // next ids that neither ends nor comes back to the first would never end.
  const uint32_t first = FindFirstUnitOfPlayer(ctx, 0) & 0xffffu;
  uint32_t id = first;
  for (int32_t n = 0; id != kNoUnitOfPlayer && n < kUnitSlotCount; ++n) {
    const uint32_t unit = GetUnit(ctx, id);
    if (unit == 0) {
      log_line(ctx, texts::kNoUnitText, 13792);
      return 0;
    }
    CreateUnitModel(ctx, static_cast<int32_t>(id + 7), unit, 4);
    id = FindNextUnitOfPlayer(ctx, 0, id) & 0xffffu;
    if (id == first) break;
  }
  SetCursorVisible(ctx, 0);
  PlayCameraFlight(ctx);
  SetCursorVisible(ctx, 1);
  ClearEffectPool(ctx);
  if (StopAllEmitters(ctx) == 0) {
    log_line(ctx, kLogEmittersNotStopped, 13842);
    return 0;
  }
  return 1;
}

}  // namespace game::exe
