// The view routines of a remote order's replay: whether a cell is in the
// local player's view, a camera that flies to the remote action and back, a
// sound mute for actions out of view, and the display marks of all units.
#include "exe/common/shared_texts.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/net/network_session.h"
#include "exe/shell/sound.h"
#include "exe/turns/network.h"
#include "exe/screens/ingame_controls.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// Keeps three pieces of shared state in guest memory: the display state of the units, one saved
// camera and one saved sound state. The visibility test changes the display states as a side
// effect, so it runs between a save and a restore of them. The follow and mute routines store the
// present setting before changing it, and RestoreNetCamera and RestoreReplaySound put it back.
// Camera and sound have one slot each, so a second follow or mute before the restore overwrites
// the first saved setting.
constexpr int kViewFailedLine = 1461;
constexpr int kNoCellLine = 1474;
constexpr int kNoUnitLine = 1492;
constexpr int32_t kFollowHeight = 1600;
constexpr int32_t kReplaySoundOff = 2;

// The saved camera's words.
constexpr uint32_t kSavedEyeZ = kSavedNetCamera;
// The eye is stored in the order Z, X, Y but the target as X, Y, Z, so the two groups cannot share
// one set of offsets.
constexpr uint32_t kSavedEyeX = kSavedNetCamera + 4;
constexpr uint32_t kSavedEyeY = kSavedNetCamera + 8;
constexpr uint32_t kSavedTargetX = kSavedNetCamera + 12;
constexpr uint32_t kSavedTargetY = kSavedNetCamera + 16;
constexpr uint32_t kSavedTargetZ = kSavedNetCamera + 20;

// The unit on cell (x, y) when it belongs to the local game player.
bool local_unit_on(GuestContext& ctx, int32_t x, int32_t y) {
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  if (cell == 0) return false;
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == 0xffff) return false;
  const uint32_t unit = GetUnit(ctx, id);
  // The owner byte widens to 0..255, so a negative local player number matches no unit.
  return unit != 0 && static_cast<int32_t>(ctx.read8(unit + kUnitOwner)) == GetLocalGamePlayer(ctx);
}

// Gives 1 for a cell whose unit is marked shown, 2 for an empty cell with a local unit next to it,
// and 0 otherwise, failures included. It overwrites display states, so the caller has to save and
// restore them.
int32_t view_of_cell(GuestContext& ctx, uint32_t x, uint32_t y) {
  if (ctx.read32(kLocalPlayerOut) != 0) {
    // A local player who is out gets every used unit marked shown instead of a computed view.
    ClearUnitDisplayMarks(ctx);
  } else if (RecomputeUnitVisibility(ctx, static_cast<uint32_t>(GetLocalGamePlayer(ctx))) == 0) {
    debug_log(ctx, texts::kNoVisibilityText, kViewFailedLine, kNetSourceFile);
    return 0;
  }
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    debug_log(ctx, texts::kNoCellText, kNoCellLine, kNetSourceFile);
    return 0;
  }
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == 0xffff) return HasLocalUnitNearCell(ctx, x, y) == 1 ? 2 : 0;
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) {
    debug_log(ctx, texts::kNoUnitText, kNoUnitLine, kNetSourceFile);
    return 0;
  }
  // A unit of this kind gives 0 even when it is marked shown.
  if (ctx.read8(unit_type_of(ctx, unit) + kTypeKind) == kTypeKindStays) return 0;
  return ctx.read8(unit + kUnitDisplayState) == kDisplayShown ? 1 : 0;
}

void follow(GuestContext& ctx, uint32_t x, uint32_t y) {
  // The camera is stored first because both calls below move it. The jump changes only the
  // heights, to 1600 for eye and target alike, before the flight to the cell.
  GetCamera(ctx, kSavedEyeX, kSavedEyeY, kSavedEyeZ, kSavedTargetX, kSavedTargetY, kSavedTargetZ);
  SetCamera(ctx, ctx.read_i32(kSavedEyeX), ctx.read_i32(kSavedEyeY), kFollowHeight, ctx.read_i32(kSavedTargetX),
            ctx.read_i32(kSavedTargetY), kFollowHeight);
  FocusCameraOnUnit(ctx, x, y, 6, 5, 1, 1);
}

void mark_units(GuestContext& ctx, uint8_t state) {
  const uint32_t table = GetUnitTableBase(ctx);
  for (uint32_t id = 0; id < static_cast<uint32_t>(kUnitSlotCount); ++id) {
    const uint32_t unit = table + kUnitRecordSize * id;
    // Free slots keep their old state byte.
    if (ctx.read8(unit + kUnitInUse) != 0) ctx.write8(unit + kUnitDisplayState, state);
  }
}

}  // namespace

GUEST_BODY(IsCellInLocalView)(GuestContext& ctx, uint32_t x, uint32_t y) {
  // Saving and restoring out here covers each early return in view_of_cell.
  SaveUnitDisplayStates(ctx);
  const int32_t view = view_of_cell(ctx, x, y);
  RestoreUnitDisplayStates(ctx);
  return view;
}

GUEST_BODY(HasLocalUnitNearCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  // The signed bounds matter at the map's edge: for x = 0 the loop runs from -1 to 1, while an
  // unsigned -1 would be 0xffffffff and end it at once.
  for (int32_t cx = static_cast<int32_t>(x) - 1; cx <= static_cast<int32_t>(x) + 1; ++cx) {
    for (int32_t cy = static_cast<int32_t>(y) - 1; cy <= static_cast<int32_t>(y) + 1; ++cy) {
      if (local_unit_on(ctx, cx, cy)) return 1;
    }
  }
  return 0;
}

// Writes the first match and leaves both outputs untouched when there is none. Around (5, 5) it
// tests (4, 4), (4, 5), (4, 6), then (5, 4), the same order as HasLocalUnitNearCell.
GUEST_BODY(FindLocalUnitNearCell)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t out_x, uint32_t out_y) {
  for (int32_t cx = static_cast<int32_t>(x) - 1; cx <= static_cast<int32_t>(x) + 1; ++cx) {
    for (int32_t cy = static_cast<int32_t>(y) - 1; cy <= static_cast<int32_t>(y) + 1; ++cy) {
      if (!local_unit_on(ctx, cx, cy)) continue;
      ctx.write32(out_x, static_cast<uint32_t>(cx));
      ctx.write32(out_y, static_cast<uint32_t>(cy));
      return;
    }
  }
}

GUEST_BODY(FollowRemoteCamera)(GuestContext& ctx, uint32_t x, uint32_t y) { follow(ctx, x, y); }
GUEST_BODY(FollowRemoteCamera2)(GuestContext& ctx, uint32_t x, uint32_t y) { follow(ctx, x, y); }

GUEST_BODY(RestoreNetCamera)(GuestContext& ctx) {
  SetCamera(ctx, ctx.read_i32(kSavedEyeX), ctx.read_i32(kSavedEyeY), ctx.read_i32(kSavedEyeZ),
            ctx.read_i32(kSavedTargetX), ctx.read_i32(kSavedTargetY), ctx.read_i32(kSavedTargetZ));
}

GUEST_BODY(MuteReplaySound)(GuestContext& ctx) {
  ctx.write32(kReplaySoundMuted, 1);
  // Must come before the switch to off, or the off state would be what is restored later.
  ctx.write32(kSavedSoundState, static_cast<uint32_t>(GetSoundState(ctx)));
  SetSoundState(ctx, kReplaySoundOff);
}

GUEST_BODY(RestoreReplaySound)(GuestContext& ctx) {
  ctx.write32(kReplaySoundMuted, 0);
  SetSoundState(ctx, ctx.read_i32(kSavedSoundState));
}

// Clearing the marks means shown for every used unit, and setting them means hidden.
GUEST_BODY(ClearUnitDisplayMarks)(GuestContext& ctx) { mark_units(ctx, kDisplayShown); }
GUEST_BODY(SetUnitDisplayMarks)(GuestContext& ctx) { mark_units(ctx, kDisplayHidden); }

}  // namespace game::exe
