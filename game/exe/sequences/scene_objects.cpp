// Scenes at the scene object nearest a cell's ground object: a sound, then
// frame by frame the object's part angles turn or the object slides one cell.
// Each scene frees its sounds at the end whatever their variables hold.
#include "exe/common/shared_texts.h"
#include "exe/display/event_messages.h"
#include "exe/rules/unit_rules.h"
#include "exe/sequences/scene_helpers.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

using namespace scenes_detail;

namespace {

// Runs blocking scenes on one scene object. Each finds the ground object of a cell, takes its
// position and asks object_near for the scene object there; its angles or position are then
// changed a little before each StepFrame, which draws the result. Sounds are started before the
// motion and freed after it. The counted loops do not look at the skip flag that StepFrame sets,
// so a key or click does not shorten them. A missing ground object returns 0, while a missing
// scene object is a failure in some scenes and not in others.
constexpr uint32_t kLogNoSceneObject = 0x4c135cu;
constexpr int32_t kBox = 5000;
constexpr int32_t kEventBank = 3;
constexpr uint32_t kEventFile = 0x4c1304u;
constexpr int32_t kSlideFar = 6400;
// One slide is five frames of 640, so 3200 units make a cell and kSlideFar is two cells. Change
// the step only together with the frame count in PlayActionSequence6.
constexpr int32_t kSlideStep = 640;

struct Sound {
  uint32_t name;
  int32_t level;
};
constexpr Sound kEventSound{0x4c12fcu, 66};
constexpr Sound kCellSound{0x4c1330u, 79};
constexpr Sound kOpenSound{0x4c1350u, 71};
constexpr Sound kBurstSound{0x4c1340u, 72};
constexpr Sound kTurnSound{0x4c1368u, 71};
constexpr Sound kSlideSound{0x4c1514u, 102};
constexpr Sound kVariantSound{0x4c1640u, 68};

uint32_t object_near(GuestContext& ctx, const Point& at) { return scene_object_near(ctx, at, kBox, kBox, kBox); }

// The three script scenes that turn two part angles by 51 for 19 frames.
int32_t turn_two_parts(GuestContext& ctx, uint32_t x, uint32_t y, bool at_height_zero, Sound sound, int32_t part_a,
                       int32_t part_b, const int32_t (&lines)[6]) {
  Anchor anchor;
  // The entries of lines are log line numbers in call order: two for the anchor lookup, then
  // missing object, load, play and free.
  if (!find_anchor(ctx, x, y, anchor, lines[0], texts::kNoGroundObjectText, lines[1])) return 0;
  Point at = anchor.at;
  // Moves only the search point to height 0; the ground object itself is not touched.
  if (at_height_zero) at.z = 0;
  const uint32_t object = object_near(ctx, at);
  if (object == 0) {
    log_line(ctx, kLogNoSceneObject, lines[2]);
    return 0;
  }
  SceneSound s(ctx);
  s.load(sound.name, sound.level, lines[3]);
  s.play(0, lines[4]);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  // Over 19 frames the parts turn 969 units in opposite directions (19 * 51).
  for (int32_t i = 0; i < 19; ++i) {
    turn_part(ctx, object, part_a, 51);
    turn_part(ctx, object, part_b, -51);
    StepFrame(ctx);
  }
  s.free_any(lines[5]);
  return 1;
}

// The one-cell move of a slide by direction 0..3, numbered as the script's
// tag moves number theirs; (0, 0) for any other direction.
void slide_of(GuestContext& ctx, uint8_t direction, int32_t& mx, int32_t& my) {
  mx = my = 0;
  // The table is read for directions 0 to 3 only, so this test has to come before the lookup.
  if (direction > 3) return;
  const uint32_t target = jump_table_target(ctx, kTagMoveTable, direction);
  // The move follows from the body address found in the table, not from the direction's number. A
  // table with reordered entries therefore changes which way a direction slides.
  if (target == kTagMoveBodies[0]) my = 1;
  else if (target == kTagMoveBodies[1]) my = -1;
  else if (target == kTagMoveBodies[2]) mx = -1;
  else if (target == kTagMoveBodies[3]) mx = 1;
  else bad_jump_target(PlayActionSequence6.address, target);
}

}  // namespace

GUEST_BODY(PlayObjectEventSequence)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t nx, uint32_t ny, int32_t c1,
                                    int32_t c2) {
  OpenEventMessage(ctx, kEventFile, 230, 200, 180, 400, static_cast<uint32_t>(c1), static_cast<uint32_t>(c2), 0);
  // The caller's text bank is kept so that both exits can select it again.
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kEventBank);
  const Camera saved = read_camera(ctx);
  Anchor a, b;
  // Anchor a is the object's cell and b the cell the camera looks from; b is not looked up when a
  // fails.
  if (!find_anchor(ctx, nx, ny, a, 5841, kLogNoActionGroundObject, 5853) ||
      !find_anchor(ctx, x, y, b, 5865, kLogNoActionGroundObject, 5877)) {
    SelectTextBank(ctx, bank);
    return 0;
  }
  MoveCameraToward(ctx, b.at.x, b.at.y, wrap_add(b.at.z, 4000), a.at.x, a.at.y, wrap_add(a.at.z, 800));
  const uint32_t object = object_near(ctx, a.at);
  // Without a scene object the turn and sound are left out, but the camera still returns and the
  // result is 1.
  if (object != 0) {
    SceneSound sound(ctx);
    sound.load(kEventSound.name, kEventSound.level, 5921);
    sound.play(0, 5923);
    SetSequenceOverlayMode(ctx, kOverlayEventScene);
    for (int32_t i = 0; i < 20; ++i) {
      turn_part(ctx, object, 1, 20);
      StepFrame(ctx);
    }
    // Fifteen more frames hold the object at its final angle, 400 units on (20 * 20), before the
    // sound is freed.
    for (int32_t i = 0; i < 15; ++i) StepFrame(ctx);
    sound.free_any(5947);
  }
  SelectTextBank(ctx, bank);
  move_camera_back(ctx, saved);
  DismissEventMessage(ctx);
  return 1;
}

GUEST_BODY(PlayCellObjectSound)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Anchor anchor;
  if (!find_anchor(ctx, x, y, anchor, 6294, texts::kNoGroundObjectText, 6306)) return 0;
  const uint32_t object = object_near(ctx, anchor.at);
  if (object == 0) return 1;
  SceneSound sound(ctx);
  sound.load(kCellSound.name, kCellSound.level, 6343);
  sound.play(1, 6348);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  // The direction is settled once, before the turning starts: a zero word gives 12, any other
  // value -12. Over 80 frames part 1 turns 960 units that way and part 4 as far the other way. The
  // frame count sets the length, not the end of the sound.
  const int32_t d = ctx.read16(object + kObjectAngle3 + 2) == 0 ? 12 : -12;
  for (int32_t i = 0; i < 80; ++i) {
    turn_part(ctx, object, 1, d);
    turn_part(ctx, object, 4, -d);
    StepFrame(ctx);
  }
  sound.free_any(6384);
  return 1;
}

GUEST_BODY(PlayScriptSequence2)(GuestContext& ctx, uint32_t x, uint32_t y) {
  Anchor anchor;
  if (!find_anchor(ctx, x, y, anchor, 6417, texts::kNoGroundObjectText, 6429)) return 0;
  const uint32_t object = object_near(ctx, anchor.at);
  // Unlike in PlayCellObjectSound, a missing scene object is logged here and fails the scene.
  if (object == 0) {
    log_line(ctx, kLogNoSceneObject, 6448);
    return 0;
  }
  SceneSound a(ctx);
  SceneSound b(ctx);
  a.load(kOpenSound.name, kOpenSound.level, 6460);
  b.load(kBurstSound.name, kBurstSound.level, 6467);
  a.play(0, 6476);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  for (int32_t i = 0; i < 19; ++i) {
    turn_part(ctx, object, 1, 51);
    StepFrame(ctx);
    // Reached after the eleventh frame is drawn; the burst then plays over the last eight frames
    // of the turn.
    if (i == 10) {
      b.play(0, 6499);
      SpawnParticleBurstKind10AtCell(ctx, x, y);
    }
  }
  // The effects may outlast the turn, so both sounds stay loaded until this wait is over.
  frames_until_effects_end(ctx);
  a.free_any(6523);
  b.free_any(6524);
  return 1;
}

GUEST_BODY(PlayScriptSequence3)(GuestContext& ctx, uint32_t x, uint32_t y) {
  static constexpr int32_t kLines[6] = {6556, 6568, 6587, 6599, 6608, 6629};
  return turn_two_parts(ctx, x, y, false, kTurnSound, 1, 4, kLines);
}

GUEST_BODY(PlayScriptSequence4)(GuestContext& ctx, uint32_t x, uint32_t y) {
  static constexpr int32_t kLines[6] = {6661, 6673, 6692, 6704, 6713, 6734};
  return turn_two_parts(ctx, x, y, true, kOpenSound, 3, 6, kLines);
}

GUEST_BODY(PlayActionSequence6)(GuestContext& ctx, uint32_t cell, int32_t direction) {
  SceneSound sound(ctx);
  // Loaded before the ground object is checked, so the failure exit below has to free it as well.
  sound.load(kSlideSound.name, kSlideSound.level, 10122);
  const uint32_t ground = ground_object_of(ctx, cell);
  if (ground == 0) {
    log_line(ctx, texts::kNoGroundObjectText, 10133);
    sound.free_any(10234);
    return 0;
  }
  const Point at = position_of(ctx, ground);
  const Camera camera = read_camera(ctx);
  // Elements 3 and 4 are the x and y of the camera's target. A distance of exactly 6400 on both
  // axes leaves the camera alone; beyond that on either axis the eye stays and only the target
  // moves. The camera is not moved back at the end.
  if (magnitude(wrap_sub(camera.v[3], at.x)) > kSlideFar || magnitude(wrap_sub(camera.v[4], at.y)) > kSlideFar)
    MoveCameraToward(ctx, camera.v[0], camera.v[1], camera.v[2], at.x, at.y, at.z);
  const uint32_t object = object_near(ctx, at);
  sound.play(1, 10182);
  if (object != 0) {
    SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
    int32_t mx, my;
    // Only the low byte of the direction counts: 257 slides like 1.
    slide_of(ctx, static_cast<uint8_t>(direction), mx, my);
    // The position is read back and written each frame, so the object stays where it ends. With mx
    // = -1, an x of 16000 goes to 15360 and on to 12800. A move of (0, 0) still takes five frames.
    for (int32_t i = 0; i < 5; ++i) {
      ctx.write32(object + kObjectX, static_cast<uint32_t>(wrap_add(ctx.read_i32(object + kObjectX), kSlideStep * mx)));
      ctx.write32(object + kObjectY, static_cast<uint32_t>(wrap_add(ctx.read_i32(object + kObjectY), kSlideStep * my)));
      StepFrame(ctx);
    }
  }
  sound.free_any(10234);
  return 1;
}

GUEST_BODY(PlayActionSequence8)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t mode, uint32_t eye_x,
                                uint32_t eye_y) {
  const Camera saved = read_camera(ctx);
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) {
    log_line(ctx, texts::kNoCellText, 12844);
    return 0;
  }
  uint32_t eye_object = 0;
  // An eye_x of -1 alone means no eye cell; eye_y is not tested. A missing eye object only drops
  // the camera move.
  if (static_cast<int32_t>(eye_x) != -1) eye_object = ground_object_of(ctx, GetMapCell(ctx, eye_x, eye_y));
  const uint32_t ground = ground_object_of(ctx, cell);
  if (ground == 0) {
    log_line(ctx, texts::kNoGroundObjectText, 12867);
    return 0;
  }
  const uint32_t object = object_near(ctx, position_of(ctx, ground));
  if (object == 0) {
    move_camera_back(ctx, saved);
    return 1;
  }
  const Point o = position_of(ctx, object);
  // Without an eye cell the turn is watched from where the camera stands.
  if (eye_object != 0) {
    const Point e = position_of(ctx, eye_object);
    // Both heights come from the object, so the view is level whatever the height of the eye's
    // ground object.
    MoveCameraToward(ctx, e.x, e.y, wrap_add(o.z, 3200), o.x, o.y, wrap_add(o.z, 3200));
  } else {
    debug_log(ctx, "PlayActionSequence8: no eye cell");
  }
  SceneSound sound(ctx);
  sound.load(kVariantSound.name, kVariantSound.level, 12907);
  sound.play(0, 12910);
  SetSequenceOverlayMode(ctx, kOverlayStatusOnly);
  // Ten frames turn the part 800 units, forward for mode 1 and back for mode 0. Any other mode
  // plays the sound and frames without a turn.
  const int32_t turn = mode == 1 ? 80 : (mode == 0 ? -80 : 0);
  for (int32_t i = 0; i < 10; ++i) {
    turn_part(ctx, object, 1, turn);
    StepFrame(ctx);
  }
  sound.free_any(12934);
  move_camera_back(ctx, saved);
  return 1;
}

}  // namespace game::exe
