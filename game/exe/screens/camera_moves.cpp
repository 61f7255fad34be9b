// The smooth camera moves that end each view, the view-line test with its
// search for a clear eye, the clear height over the ground, and the camera
// control by mouse.
#include <algorithm>
#include <cstdlib>

#include "exe/display/display.h"
#include "exe/display/mouse.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/shell/window_state.h"
#include "exe/units/unit_targets.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

namespace v = view;

namespace {

// Works out where the camera should stand and look for a chased unit, a cell or a unit's own eyes,
// and moves it there. Each of the three views keeps its own record of six int32 words in guest
// memory: the eye at +0, +4 and +8, the target at +12, +16 and +20. The focusing routines fill a
// record and then move the camera with the cursor hidden. HandleCameraControl changes the same
// words by mouse, so a drag goes on from where the last move ended. RotateCameraByMouse and
// MoveCameraByMouse use no record; the first leaves a direction in kMouseDirection that the second
// moves along.
constexpr uint32_t kEx = 0, kEy = 4, kEz = 8, kTx = 12, kTy = 16, kTz = 20;
// Strides for stepping through the two object tables in IsViewLineBlocked; they must equal the
// record sizes, or the walk drifts into the middle of a record.
constexpr int32_t kSceneRecordSize = 66;
constexpr int32_t kFileRecordSize = 64;
// Turns FindClearCameraEye makes before it gives up.
constexpr int32_t kClearanceSteps = 70;

int32_t word(GuestContext& ctx, uint32_t camera, uint32_t field) { return ctx.read_i32(camera + field); }
void set_word(GuestContext& ctx, uint32_t camera, uint32_t field, int32_t value) {
  ctx.write32(camera + field, static_cast<uint32_t>(value));
}

void set_camera_from(GuestContext& ctx, uint32_t camera) {
  SetCamera(ctx, word(ctx, camera, kEx), word(ctx, camera, kEy), word(ctx, camera, kEz), word(ctx, camera, kTx),
            word(ctx, camera, kTy), word(ctx, camera, kTz));
}

// Shared ending of the chase and cell views: moves the camera to the eye and target stored in the
// record. The record must be complete before the call, and the cursor stays hidden until the move
// returns.
int32_t move_end(GuestContext& ctx, uint32_t camera) {
  SetCursorVisible(ctx, 0);
  MoveCameraToward(ctx, word(ctx, camera, kEx), word(ctx, camera, kEy), word(ctx, camera, kEz),
                   word(ctx, camera, kTx), word(ctx, camera, kTy), word(ctx, camera, kTz));
  SetCursorVisible(ctx, 1);
  SetShowActionsFlag(ctx, 1);
  return 1;
}

// World place of a unit, taken from its cell's ground object. A zero unit means there is no focus,
// and the place must then be ignored.
struct Focus {
  uint32_t unit = 0;
  int32_t ox = 0, oy = 0, oz = 0;
};

// The unit standing on (x, y) with its cell's ground object; unit 0 when
// the cell, the unit or the object is missing. Every cell of a map built by
// the game has its object, but a saved game's cell may name none, and the
// game would then read the object's place through a null address.
Focus unit_focus(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) return {};
  const uint16_t id = ctx.read16(cell + kCellOccupantId);
  if (id == kNoSelection) return {};
  const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (object == 0) return {};
  const uint32_t unit = GetUnit(ctx, id);
  if (unit == 0) return {};
  // Offsets 16, 20 and 24 are the world x, y and height of a cell-object record.
  return {unit, ctx.read_i32(object + 16), ctx.read_i32(object + 20), ctx.read_i32(object + 24)};
}

// The unit step of the unit's facing; (0, 0) when it can't be had.
std::pair<int32_t, int32_t> facing_step(GuestContext& ctx, uint32_t unit) {
  GuestFrame frame(ctx);
  const uint32_t a = frame.alloc(4);
  const uint32_t b = frame.alloc(4);
  // Both words are cleared first, so a failed lookup that writes nothing still gives (0, 0).
  ctx.write32(a, 0);
  ctx.write32(b, 0);
  if (GetUnitFacingStep(ctx, unit, a, b) == 0) debug_log(ctx, "no facing step");
  return {ctx.read_i32(a), ctx.read_i32(b)};
}

// Sets the engine's test sphere around the line from `eye` (three words in
// guest memory) to (tx, ty, tz) and tests it.
bool line_blocked(GuestContext& ctx, uint32_t eye, int32_t tx, int32_t ty, int32_t tz) {
  GuestFrame frame(ctx);
  const uint32_t vector = frame.alloc(12);
  // The engine gets the way from eye to target, not the target point: an eye at x 1000 and a
  // target at x 4000 give 3000.
  ctx.write32(vector + 0, static_cast<uint32_t>(tx - ctx.read_i32(eye + 0)));
  ctx.write32(vector + 4, static_cast<uint32_t>(ty - ctx.read_i32(eye + 4)));
  ctx.write32(vector + 8, static_cast<uint32_t>(tz - ctx.read_i32(eye + 8)));
  SetEngineModelSphere(ctx, eye, vector, 0);
  return IsViewLineBlocked(ctx) != 0;
}

// Ground height of a neighbouring cell for GetClearHeightAt. A missing cell counts as 0, so the
// map edge adds no height, and so does a height above 16000; 16000 itself is kept.
int32_t ground_height(GuestContext& ctx, int32_t cx, int32_t cy) {
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
  if (cell == 0) return 0;
  const int32_t height = ctx.read_i32(cell + kCellGroundHeight);
  return height > 16000 ? 0 : height;
}

}  // namespace

// Turns the vector (x, y, z) by `heading` alone. The three angles are 16-bit words and the first
// two are zero, so the vector keeps its height. The heading is cut to its low 16 bits, which lets
// callers pass negative turns: -102 is stored as 65434.
std::array<int32_t, 3> turn_about_vertical(GuestContext& ctx, int32_t x, int32_t y, int32_t z, int32_t heading) {
  GuestFrame frame(ctx);
  const uint32_t input = frame.alloc(12);
  const uint32_t angles = frame.alloc(8);
  const uint32_t output = frame.alloc(12);
  ctx.write32(input + 0, static_cast<uint32_t>(x));
  ctx.write32(input + 4, static_cast<uint32_t>(y));
  ctx.write32(input + 8, static_cast<uint32_t>(z));
  ctx.write16(angles + 0, 0);
  ctx.write16(angles + 2, 0);
  ctx.write16(angles + 4, static_cast<uint16_t>(heading));
  RotatePointByAngles(ctx, input, angles, output);
  return {ctx.read_i32(output + 0), ctx.read_i32(output + 4), ctx.read_i32(output + 8)};
}

// Aims the chase camera at the unit on (x, y), `size` above its ground point, and picks the eye by
// `way`: 1 puts it behind the unit along its facing, 0 on one of four diagonals chosen by
// kChaseQuarter. Any other value keeps the stored eye and skips the search for a clear line.
// Returns 0 with the camera untouched when the cell has no unit.
GUEST_BODY(FocusCameraOnUnit)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t distance, uint32_t height,
                              uint32_t way, uint32_t) {
  const Focus f = unit_focus(ctx, x, y);
  if (f.unit == 0) {
    debug_log(ctx, "chase view: no unit");
    return 0;
  }
  const auto [a, b] = facing_step(ctx, f.unit);
  // A straight facing moves the eye one more cell back. On a diagonal both a and b are non-zero,
  // so the distance already counts on both axes and nothing is added.
  const int32_t ka = (a == 0 || b == 0) ? kCellSpacing * a : 0;
  const int32_t kb = (a == 0 || b == 0) ? kCellSpacing * b : 0;
  const int32_t size = GetUnitSizeScaled(ctx, f.unit);
  const uint32_t c = v::kChaseCamera;
  set_word(ctx, c, kTx, f.ox);
  set_word(ctx, c, kTy, f.oy);
  set_word(ctx, c, kTz, f.oz + size);
  const int32_t ceiling = 1600 * GetMissionValueC(ctx);
  // Distance and height come in steps of 1600 and use the low byte alone: the 8 and 7 sent by
  // FocusOnNextPlayerUnit become 12800 and 11200.
  const int32_t d = static_cast<int32_t>(distance & 0xff) * 1600;
  const int32_t h = static_cast<int32_t>(height & 0xff) * 1600;
  const uint8_t w = static_cast<uint8_t>(way);
  if (w == 1) {
    set_word(ctx, c, kEx, f.ox - a * d - ka);
    set_word(ctx, c, kEy, f.oy - b * d - kb);
    set_word(ctx, c, kEz, std::min(f.oz + h + size, ceiling));
  } else if (w == 0) {
    const uint32_t q = ctx.read32(v::kChaseQuarter);
    if (q < 4) {
      // The table in guest memory holds code addresses, and the address found there picks the
      // corner. A changed table can therefore reorder the corners, while an address outside these
      // four ends in bad_jump_target.
      const uint32_t body = jump_table_target(ctx, v::kChaseQuarterTable, q);
      int32_t ex = 0, ey = 0;
      switch (body) {
        // With d at 12800 the eye stands 22400 from the unit in x and 12800 in y. The extra 9600
        // on one axis keeps the view off the exact diagonal.
        case 0x452c33: ex = f.ox + d + 9600, ey = f.oy + d; break;
        case 0x452c6c: ex = f.ox + d + 9600, ey = f.oy - d; break;
        case 0x452c9f: ex = f.ox - d - 9600, ey = f.oy - d; break;
        case 0x452d02: ex = f.ox - d - 9600, ey = f.oy + d; break;
        default: bad_jump_target(0x452c2cu, body);
      }
      set_word(ctx, c, kEx, ex);
      set_word(ctx, c, kEy, ey);
      set_word(ctx, c, kEz, f.oz + h + 4800 + size);
    }
    if (word(ctx, c, kEz) > ceiling) set_word(ctx, c, kEz, ceiling);
    ClampToCameraBounds(ctx, c + kEx, c + kEy, c + kEz);
    // Measured after the clamp, since the map edge may have pushed the eye close to the unit. The
    // height then changes by dx - 12800, so a dx of 8000 lowers the eye by 4800 and keeps the view
    // from getting too steep.
    const int32_t dx = std::abs(word(ctx, c, kEx) - word(ctx, c, kTx));
    const int32_t dy = std::abs(word(ctx, c, kEy) - word(ctx, c, kTy));
    if (dx < 9600 || dy < 9600) set_word(ctx, c, kEz, word(ctx, c, kEz) + dx - 12800);
  } else {
    return move_end(ctx, c);
  }
  // The line is tested to a point 1600 above the ground object, not to the stored target. The
  // search may replace the three eye words, so it has to come before the move.
  FindClearCameraEye(ctx, c + kEx, c + kEy, c + kEz, word(ctx, c, kTx), word(ctx, c, kTy), f.oz + 1600);
  return move_end(ctx, c);
}

// Looks down on the cell at (x, y). Without such a cell the view takes over the current camera's
// place; a cell that exists but has no unit or no ground object is refused with 0.
GUEST_BODY(FocusCameraOnCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t c = v::kCellCamera;
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    GuestFrame frame(ctx);
    // The current height isn't wanted, because SetCellViewTarget sets its own, so it goes to a
    // scratch word.
    const uint32_t dropped_z = frame.alloc(4);
    GetCamera(ctx, c + kEx, c + kEy, dropped_z, c + kTx, c + kTy, c + kTz);
  } else {
    const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
    const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
    // A cell naming no ground object is refused like one without a unit,
    // where the game would read through a null address (see unit_focus).
    if (unit == 0 || object == 0) {
      debug_log(ctx, "cell view: no unit");
      return 0;
    }
    // Copies x, y and height in one go, as they lie side by side in the cell object just as the
    // eye does in the camera record.
    guest_copy(ctx, c + kEx, object + 16, 12);
  }
  // The clamp must come first: SetCellViewTarget derives the target from the eye's x and y and
  // would otherwise aim from a place outside the bounds.
  ClampToCameraBounds(ctx, c + kEx, c + kEy, c + kEz);
  SetCellViewTarget(ctx);
  return move_end(ctx, c);
}

// Puts the camera at the unit's own eyes, looking the way it faces. The cursor stays hidden
// through the move and both screen draws, which is why move_end isn't used here.
GUEST_BODY(SetCameraOverCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const Focus f = unit_focus(ctx, x, y);
  if (f.unit == 0) {
    debug_log(ctx, "unit's-eye view: no unit");
    return 0;
  }
  const auto [a, b] = facing_step(ctx, f.unit);
  const int32_t size = GetUnitSizeScaled(ctx, f.unit);
  const uint32_t c = v::kEyeCamera;
  // Eye and target both lie ahead of the unit, 800 and 2400 along its facing, with the target 320
  // lower. A unit at (3200, 6400, 0) of size 1000 facing (1, 0) gets its eye at (4000, 6400, 1640)
  // and its target at (5600, 6400, 1320), so the view dips slightly.
  set_word(ctx, c, kEx, f.ox + 800 * a);
  set_word(ctx, c, kEy, f.oy + 800 * b);
  set_word(ctx, c, kEz, f.oz + size + 640);
  set_word(ctx, c, kTx, f.ox + 2400 * a);
  set_word(ctx, c, kTy, f.oy + 2400 * b);
  set_word(ctx, c, kTz, f.oz + size + 320);
  SetCursorVisible(ctx, 0);
  MoveCameraToward(ctx, word(ctx, c, kEx), word(ctx, c, kEy), word(ctx, c, kEz), word(ctx, c, kTx),
                   word(ctx, c, kTy), word(ctx, c, kTz));
  DrawGameScreen(ctx, 1);
  DrawGameScreen(ctx, 0);
  SetCursorVisible(ctx, 1);
  SetShowActionsFlag(ctx, 1);
  return 1;
}

// Completes the cell camera from its eye x and y: the target goes one cell further in y and the
// eye to height 24000. The target's height is left as it is. Call it after every change of the
// eye, or the view tilts.
GUEST_BODY(SetCellViewTarget)(GuestContext& ctx) {
  const uint32_t c = v::kCellCamera;
  set_word(ctx, c, kTx, word(ctx, c, kEx));
  set_word(ctx, c, kTy, word(ctx, c, kEy) + kCellSpacing);
  set_word(ctx, c, kEz, 24000);
}

// Tests the line from the current camera to a point kCellSpacing above the cell's ground object. 1
// means a clear line; 0 means a blocked one, or a missing cell or object.
GUEST_BODY(IsCellViewClear)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    debug_log(ctx, "view test: no cell");
    return 0;
  }
  const uint32_t object = GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId));
  if (object == 0) {
    debug_log(ctx, "view test: no ground object");
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t camera = frame.alloc(24);
  GetCamera(ctx, camera + kEx, camera + kEy, camera + kEz, camera + kTx, camera + kTy, camera + kTz);
  // The eye is the first three words of the camera block, so the block's address serves as the
  // eye's address.
  return line_blocked(ctx, camera, ctx.read_i32(object + 16), ctx.read_i32(object + 20),
                      ctx.read_i32(object + 24) + kCellSpacing)
             ? 0
             : 1;
}

// Tests the line last set with SetEngineModelSphere, so callers go through line_blocked, which
// sets it first. Scene objects are tried before file objects, and the first hit ends the search.
GUEST_BODY(IsViewLineBlocked)(GuestContext& ctx) {
  // The address is 0 while the table is empty, but the count is then 0 as well and the loop
  // doesn't use it.
  const uint32_t scene = GetSceneObject(ctx, 0);
  for (int32_t i = 0; i < GetSceneObjectCount(ctx); ++i) {
    if (RenderModel(ctx, scene + static_cast<uint32_t>(kSceneRecordSize * i), 2) != 0) return 1;
  }
  const uint32_t files = GetFileObject(ctx, 0);
  for (int32_t i = 0; i < GetFileObjectCount(ctx); ++i) {
    if (RenderModel(ctx, files + static_cast<uint32_t>(kFileRecordSize * i), 2) != 0) return 1;
  }
  return 0;
}

// Swings the eye round the target until nothing blocks the view, trying angles ever further out on
// alternate sides. The caller's three words are read at the start and written on success alone, so
// after 70 turns without one they still hold the first eye.
GUEST_BODY(FindClearCameraEye)(GuestContext& ctx, uint32_t eye_x, uint32_t eye_y, uint32_t eye_z, int32_t tx,
                               int32_t ty, int32_t tz) {
  GuestFrame frame(ctx);
  const uint32_t eye = frame.alloc(12);
  ctx.write32(eye + 0, ctx.read32(eye_x));
  ctx.write32(eye + 4, ctx.read32(eye_y));
  ctx.write32(eye + 8, ctx.read32(eye_z));
  int32_t turns = 0;
  int32_t side = 1;
  for (;;) {
    // Two lines must be clear, to the target point and to one 2400 above it, so that an eye seeing
    // just the foot of the unit isn't accepted.
    if (!line_blocked(ctx, eye, tx, ty, tz) && !line_blocked(ctx, eye, tx, ty, tz + 2400)) {
      ctx.write32(eye_x, ctx.read32(eye + 0));
      ctx.write32(eye_y, ctx.read32(eye + 4));
      ctx.write32(eye_z, ctx.read32(eye + 8));
      return;
    }
    ++turns;
    // Each turn starts from the last eye, so growing turns of changing sign fan out: +51, -102,
    // +153 and -204 leave the eye at +51, -51, +102 and -102 from the start. If the clamp moves
    // the eye, the next turn goes on from the clamped place.
    const auto r = turn_about_vertical(ctx, ctx.read_i32(eye + 0) - tx, ctx.read_i32(eye + 4) - ty,
                                       ctx.read_i32(eye + 8) - tz, 51 * turns * side);
    ctx.write32(eye + 0, static_cast<uint32_t>(tx + r[0]));
    ctx.write32(eye + 4, static_cast<uint32_t>(ty + r[1]));
    ctx.write32(eye + 8, static_cast<uint32_t>(tz + r[2]));
    ClampToCameraBounds(ctx, eye + 0, eye + 4, eye + 8);
    side = -side;
    if (turns == kClearanceSteps) return;
  }
}

// Lowest height that lets the camera pass (x, y): 800 above the highest of `h`, the cell with its
// unit, and the four cells beside it. With h 5000, ground 3000 under a unit of size 2500 and
// neighbours at 4000, the result is 6300. Diagonal neighbours aren't looked at.
GUEST_BODY(GetClearHeightAt)(GuestContext& ctx, int32_t x, int32_t y, int32_t h) {
  // The added 1600 shifts the cell borders, so x = kCellSpacing - 1600 already gives cx = 1.
  const int32_t cx = (x + 1600) / kCellSpacing;
  const int32_t cy = (y + 1600) / kCellSpacing;
  int32_t centre = 0;
  const uint32_t cell = GetMapCell(ctx, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
  if (cell != 0) {
    centre = ctx.read_i32(cell + kCellGroundHeight);
    const uint16_t id = ctx.read16(cell + kCellOccupantId);
    if (id != kNoSelection) {
      const uint32_t unit = GetUnit(ctx, id);
      // An occupant id without a unit record still counts as an obstacle, one cell spacing high.
      centre += unit != 0 ? GetUnitSizeScaled(ctx, unit) : kCellSpacing;
    }
  }
  const int32_t highest = std::max({h, centre, ground_height(ctx, cx - 1, cy), ground_height(ctx, cx + 1, cy),
                                    ground_height(ctx, cx, cy - 1), ground_height(ctx, cx, cy + 1)});
  return 800 + highest;
}

// Steps the chase view through the shown enemy units, going on from the id in kLastFocused. When
// there is no next unit it returns 0 and keeps that id, so a later call searches from the same
// place.
GUEST_BODY(FocusOnNextPlayerUnit)(GuestContext& ctx) {
  const uint32_t player = GetCurrentPlayer(ctx);
  const uint32_t last = ctx.read32(game_panel::kLastFocused);
  uint32_t id;
  if (last == kNoSelection) {
    id = FindFirstShownEnemyUnit(ctx, player);
    if (id == kNoSelection) {
      ctx.write32(game_panel::kLastFocused, kNoSelection);
      return 0;
    }
  } else {
    id = FindNextShownEnemyUnit(ctx, player, last);
    if (id == kNoSelection) return 0;
  }
  ctx.write32(game_panel::kLastFocused, id);
  // The searches answer ids of records in use only; a record the table
  // lookup still refuses is not read through.
  const uint32_t unit = GetUnit(ctx, id);
  if (unit != 0) FocusCameraOnUnit(ctx, ctx.read8(unit + kUnitCellX), ctx.read8(unit + kUnitCellY), 8, 7, 0, 1);
  return 1;
}

// Sends the local slot in game mode 2; in other modes nothing is sent and the result is still 1.
GUEST_BODY(SendPlayerStatusNotice)(GuestContext& ctx) {
  if (GetGameMode(ctx) == 2) send_order_message(ctx, kNoticeStatus, {GetLocalNetSlot(ctx)});
  return 1;
}

// ---- camera control by mouse ----

GUEST_BODY(HandleCameraControl)(GuestContext& ctx, int32_t dx, int32_t dy) {
  ctx.write32(v::kCameraDragged, 1);
  const int32_t mode = ctx.read_i32(v::kMode);
  if (mode == v::kModeUnitEye) {
    const uint32_t c = v::kEyeCamera;
    // Vertical movement raises or lowers the target and horizontal movement turns it about the
    // fixed eye. Only x and y are taken from the turned vector, as its height doesn't change.
    set_word(ctx, c, kTz, word(ctx, c, kTz) - 10 * dy);
    const auto w = turn_about_vertical(ctx, word(ctx, c, kTx) - word(ctx, c, kEx), word(ctx, c, kTy) - word(ctx, c, kEy),
                                       word(ctx, c, kTz) - word(ctx, c, kEz), 5 * dx);
    set_word(ctx, c, kTx, word(ctx, c, kEx) + w[0]);
    set_word(ctx, c, kTy, word(ctx, c, kEy) + w[1]);
    set_camera_from(ctx, c);
    SetShowActionsFlag(ctx, 1);
    return 1;
  }
  if (mode == v::kModeCell) {
    const uint32_t c = v::kCellCamera;
    // The eye slides 300 per mouse step, and the target is derived again after the clamp so that
    // the view keeps looking the same way.
    set_word(ctx, c, kEx, word(ctx, c, kEx) + 300 * dx);
    set_word(ctx, c, kEy, word(ctx, c, kEy) - 300 * dy);
    ClampToCameraBounds(ctx, c + kEx, c + kEy, c + kEz);
    SetCellViewTarget(ctx);
    set_camera_from(ctx, c);
    SetShowActionsFlag(ctx, 1);
    return 1;
  }
  if (mode != v::kModeChase) return 1;
  const uint32_t c = v::kChaseCamera;
  int32_t x, y;
  if (GetLeftButton(ctx) == 1) {
    // Raise or lower the eye and turn the view about it.
    const int32_t raised = word(ctx, c, kEz) - 64 * dy;
    const int32_t lowest = word(ctx, c, kTz) - 4800;
    const int32_t limit = GetMissionValueC(ctx);
    // The eye may sink to 4800 below the target but no further. The lower bound is tested first
    // and so wins if the two bounds cross.
    set_word(ctx, c, kEz, raised <= lowest ? lowest : raised >= limit ? limit : raised);
    const auto w = turn_about_vertical(ctx, word(ctx, c, kTx) - word(ctx, c, kEx),
                                       word(ctx, c, kTy) - word(ctx, c, kEy), 0, 3 * dx);
    set_word(ctx, c, kTx, word(ctx, c, kEx) + w[0]);
    set_word(ctx, c, kTy, word(ctx, c, kEy) + w[1]);
    GuestFrame frame(ctx);
    // The clamp works on a copy: the bounded x and y serve to look up the ground height, while the
    // stored eye keeps its own place.
    const uint32_t copy = frame.alloc(12);
    guest_copy(ctx, copy, c + kEx, 12);
    ClampToCameraBounds(ctx, copy, copy + 4, copy + 8);
    x = ctx.read_i32(copy);
    y = ctx.read_i32(copy + 4);
  } else {
    // Pan eye and target together over the ground, an axis at a time.
    GuestFrame frame(ctx);
    const uint32_t u = frame.alloc(8);
    const uint32_t vv = frame.alloc(8);
    const uint32_t w = frame.alloc(8);
    // Yields the view direction as 64-bit floats, one per 8-byte buffer; the third isn't used for
    // panning.
    GetLineStep(ctx, word(ctx, c, kEx), word(ctx, c, kEy), word(ctx, c, kEz), word(ctx, c, kTx), word(ctx, c, kTy),
                word(ctx, c, kTz), u, vv, w, 1);
    const double scale = ctx.read_f64(v::kPanScale);
    const double su = ctx.read_f64(u) * scale;
    const double sv = ctx.read_f64(vv) * scale;
    const int32_t pa = trunc_to_i32(dy * su);
    const int32_t pb = trunc_to_i32(dy * sv);
    const int32_t pc = trunc_to_i32(dx * sv);
    const int32_t pd = trunc_to_i32(dx * su);
    // Turns the mouse movement into the view's own axes. With su 100 and sv 0, a drag of dx 2, dy
    // 3 gives a move of (300, 200), which is then subtracted from eye and target.
    const int32_t move_x = pa - pc;
    const int32_t move_y = pb + pd;
    x = word(ctx, c, kEx) - move_x;
    y = word(ctx, c, kEy) - move_y;
    // Eye and target shift by the same amount, which keeps the viewing angle. As x and y are
    // checked apart, a camera at one edge can still slide along it.
    if (x >= ctx.read_i32(v::kBoundsMin) && x <= ctx.read_i32(v::kBoundsMax)) {
      set_word(ctx, c, kEx, x);
      set_word(ctx, c, kTx, word(ctx, c, kTx) - move_x);
    }
    if (y >= ctx.read_i32(v::kBoundsMin + 4) && y <= ctx.read_i32(v::kBoundsMax + 4)) {
      set_word(ctx, c, kEy, y);
      set_word(ctx, c, kTy, word(ctx, c, kTy) - move_y);
    }
  }
  // The cleared height goes to the engine alone and isn't stored, so the eye drops back to its
  // chosen height once the high ground is passed.
  const int32_t z = GetClearHeightAt(ctx, x, y, word(ctx, c, kEz));
  SetCamera(ctx, word(ctx, c, kEx), word(ctx, c, kEy), z, word(ctx, c, kTx), word(ctx, c, kTy), word(ctx, c, kTz));
  SetShowActionsFlag(ctx, 1);
  RestoreMousePosition(ctx);
  ctx.write32(kMouseMoveSuppressed, 1);
  return 1;
}

namespace {

// The cursor goes back to the saved position on a display that moves it;
// otherwise the current position becomes the saved one.
void settle_cursor(GuestContext& ctx) {
  if (GetDisplayParam(ctx, 5) != 0) {
    RestoreMousePosition(ctx);
  } else {
    SaveMousePosition(ctx);
  }
  ctx.write32(kMouseMoveSuppressed, 1);
  SetShowActionsFlag(ctx, 1);
}

}  // namespace

GUEST_BODY(RotateCameraByMouse)(GuestContext& ctx) {
  // Both movements are read before the cursor position is restored or saved below.
  const int32_t dx = MouseDeltaX(ctx);
  const int32_t dy = MouseDeltaY(ctx);
  RotateCamera(ctx, static_cast<uint32_t>(8 * dy), 0, static_cast<uint32_t>(8 * dx));
  if (GetDisplayParam(ctx, 5) != 0) {
    RestoreMousePosition(ctx);
  } else {
    SaveMousePosition(ctx);
  }
  GuestFrame frame(ctx);
  const uint32_t angles = frame.alloc(8);
  const uint32_t ahead = frame.alloc(12);
  GetCameraAngles(ctx, angles);
  // Clearing the first two angles leaves the heading, so the direction stays level however far the
  // camera is tilted. It must be read after RotateCamera to match the new view.
  ctx.write16(angles + 0, 0);
  ctx.write16(angles + 2, 0);
  ctx.write32(ahead + 0, 0);
  ctx.write32(ahead + 4, static_cast<uint32_t>(-10));
  ctx.write32(ahead + 8, 0);
  // The vector (0, -10, 0) is turned by the heading and kept for MoveCameraByMouse, which gets its
  // scale from that length of 10.
  RotatePointByAngles(ctx, ahead, angles, v::kMouseDirection);
  ctx.write32(kMouseMoveSuppressed, 1);
  SetShowActionsFlag(ctx, 1);
}

// Moves the camera along the direction last stored by RotateCameraByMouse, so forward follows the
// view.
GUEST_BODY(MoveCameraByMouse)(GuestContext& ctx) {
  const uint32_t vx = ctx.read32(v::kMouseDirection + 0);
  const uint32_t vy = ctx.read32(v::kMouseDirection + 4);
  const auto dx = static_cast<uint32_t>(MouseDeltaX(ctx));
  const auto dy = static_cast<uint32_t>(MouseDeltaY(ctx));
  // Unsigned arithmetic lets large or negative products wrap without undefined behaviour; the
  // casts below bring the sign back. With the direction (0, -10), dy 1 gives a = 400 and b = 0,
  // and dx 1 gives a = 0 and b = -400.
  const uint32_t a = 40u * (dx * vx - dy * vy);
  const uint32_t b = 40u * (dx * vy + dy * vx);
  MoveCamera(ctx, static_cast<int32_t>(b), static_cast<int32_t>(a), 0, 0, 0, 0);
  settle_cursor(ctx);
}

}  // namespace game::exe
