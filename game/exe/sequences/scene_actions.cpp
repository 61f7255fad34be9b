// The scenes that show the outcome of a unit action or a script command at a
// cell: the camera flies to the cell, an event line shows over the view, a
// sound plays, the camera circles the cell for 40 frames and most scenes fly
// back. The line is cut to the overlay text buffer.
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/players/players.h"
#include "exe/sequences/scene_helpers.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network_text.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace scenes_detail;

namespace {

// Logged when a model spawn answers 0. The scene then goes on without the model, as a missing
// effect is no reason to fail.
constexpr uint32_t kLogModelEffect = 0x4c12b8u;

// GetBankText reads the bank selected at that moment, so a scene selects this one before fetching
// its line and puts the caller's bank back before it returns.
constexpr int32_t kEventBank = 3;
constexpr uint32_t kFormatNameTextNumber = 0x4c12d0u;

constexpr int32_t kOrbitFrames = 40;
// The angle is for one frame, not for the whole turn: 40 frames at 100 add up to 4000 angle units,
// and 40 at -40 to 1600 the other way.
constexpr int32_t kOrbitWide = 100;
constexpr int32_t kOrbitNarrow = -40;
// Camera offset in world units. The eye stands 3200 or 6400 from the target along y; the scenes
// with the longer distance use the narrow angle.
constexpr int32_t kCell = 3200;

// The name is a guest address, not a host string, and goes to the sound loader together with the
// level.
struct Sound {
  uint32_t name;
  int32_t level;
};
constexpr Sound kBlownUpSound{0x4c1154u, 63};
constexpr Sound kJammedSound{0x4c1288u, 64};
constexpr Sound kJammedHardSound{0x4c1294u, 65};
constexpr Sound kHealSound{0x4c12dcu, 85};
constexpr Sound kEventSound{0x4c12e8u, 73};

// The line numbers of one scene's log points.
struct Lines {
  int32_t cell, object, unit, load, play, free;
};

// Both words are globals that no scene here puts back, so the colours last until the next write.
// PlayScriptSequence1 relies on this and shows its line in whatever colours were set before.
void set_colours(GuestContext& ctx, uint16_t first, uint16_t second) {
  ctx.write16(kSequenceCaptionColourA, first);
  ctx.write16(kSequenceCaptionColourB, second);
}

// Text n of the current bank, or an empty text on `frame` when there is none:
// a bank file short of that text answers null, which would be copied or
// formatted from guest address 0.
uint32_t bank_text_or_empty(GuestContext& ctx, GuestFrame& frame, int32_t n) {
  const uint32_t text = GetBankText(ctx, n);
  if (text != 0) return text;
  // Taken from the caller's frame, because the address returned must still hold after this
  // function ends, until the caller has copied or formatted the text.
  const uint32_t empty = frame.alloc(4);
  ctx.write8(empty, 0);
  return empty;
}

// The values are bank texts, which come with the user's files: a long one
// would run past the caption into the overlay's following globals.
void set_line(GuestContext& ctx, uint32_t format, std::initializer_list<uint32_t> values) {
  format_bounded_text(ctx, kSequenceCaptionText, kOverlayTextSize, format, values);
}

// The eye turns about the target 40 times by `angle`, one frame each; each
// turn starts from the eye the last one computed.
void orbit(GuestContext& ctx, Point eye, const Point& target, int32_t angle) {
  // The eye is a copy, so the caller's point keeps the position the circle started from.
  GuestFrame frame(ctx);
  const uint32_t offset = frame.alloc(12), angles = frame.alloc(8), turned = frame.alloc(12);
  for (int32_t i = 0; i < kOrbitFrames; ++i) {
    // The rotation works about the origin, so the eye is first made relative to the target. An eye
    // 3200 out in y and 3200 above the target gives the offset (0, 3200, 3200).
    ctx.write32(offset, static_cast<uint32_t>(wrap_sub(eye.x, target.x)));
    ctx.write32(offset + 4, static_cast<uint32_t>(wrap_sub(eye.y, target.y)));
    ctx.write32(offset + 8, static_cast<uint32_t>(wrap_sub(eye.z, target.z)));
    ctx.write16(angles, 0);
    ctx.write16(angles + 2, 0);
    // Only the third angle is set, which turns the eye in the x and y plane around the target.
    ctx.write16(angles + 4, static_cast<uint16_t>(angle));
    RotatePointByAngles(ctx, offset, angles, turned);
    // Only x and y are taken from the result, so the eye keeps its height through the whole
    // circle. Any rounding in one turn carries into the next, since the next offset is built from
    // these values.
    eye.x = wrap_add(target.x, ctx.read_i32(turned));
    eye.y = wrap_add(target.y, ctx.read_i32(turned + 4));
    SetCamera(ctx, eye.x, eye.y, eye.z, target.x, target.y, target.z);
    StepFrame(ctx);
  }
}

// Flies to the eye, shows the line, circles, frees the sound. `line` writes
// the overlay text; `colours` false keeps the colour words.
template <class Line>
void approach_and_orbit(GuestContext& ctx, const Point& eye, const Point& target, int32_t angle, bool colours,
                        Line&& line) {
  // The flight may end a little short of the eye. The circle starts from the exact point given
  // here, so its first frame closes the gap.
  MoveCameraToward(ctx, eye.x, eye.y, eye.z, target.x, target.y, target.z);
  if (colours) set_colours(ctx, 0xffff, 0x632c);
  // Called after the flight, so the caption buffer changes only once the camera is there. It runs
  // before this function returns, which lets callers pass lambdas that capture their locals by
  // reference.
  line();
  // Must follow the flight: MoveCameraToward switches the overlay to kOverlayStatusOnly as it
  // starts, which would undo a text mode set earlier.
  SetSequenceOverlayMode(ctx, kOverlayTextLine);
  orbit(ctx, eye, target, angle);
}

// Returns 0 when the occupant id leads to no unit record. The line number passed in tells the log
// which scene and step failed.
uint32_t unit_of(GuestContext& ctx, uint32_t cell, int32_t line) {
  const uint32_t unit = GetUnit(ctx, ctx.read16(cell + kCellOccupantId));
  if (unit == 0) log_line(ctx, texts::kNoUnitText, line);
  return unit;
}

uint32_t cell_at(GuestContext& ctx, uint32_t x, uint32_t y, int32_t line) {
  const uint32_t cell = GetMapCell(ctx, x, y);
  if (cell == 0) log_line(ctx, texts::kNoCellText, line);
  return cell;
}

// The ground object gives the scene its position, so callers give up when there is none.
uint32_t ground_at(GuestContext& ctx, uint32_t cell, int32_t line) {
  const uint32_t object = ground_object_of(ctx, cell);
  if (object == 0) log_line(ctx, kLogNoActionGroundObject, line);
  return object;
}

bool owned_by_current_player(GuestContext& ctx, uint32_t unit) {
  return ctx.read8(unit + kUnitOwner) == GetCurrentPlayer(ctx);
}

}  // namespace

// The low byte of kind picks the outcome: 0x102 counts as 2 and shows text 15 with kJammedSound. A
// value outside 1 to 3 still flies and circles, but loads no sound and leaves the caption text as
// it was.
GUEST_BODY(PlayActionSequence1)(GuestContext& ctx, uint32_t x, uint32_t y, uint32_t kind) {
  const Camera saved = read_camera(ctx);
  const uint32_t cell = cell_at(ctx, x, y, 4534);
  if (cell == 0) return 0;
  const uint32_t object = ground_at(ctx, cell, 4546);
  if (object == 0) return 0;
  const uint32_t unit = unit_of(ctx, cell, 4558);
  if (unit == 0) return 0;
  // A unit of another player is not an error: 1 means there was nothing to show, while 0 means a
  // cell, ground object or unit was not found.
  if (!owned_by_current_player(ctx, unit)) return 1;
  // The bank is switched only after the checks, so the returns above have nothing to restore.
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kEventBank);
  const Point o = position_of(ctx, object);
  const int32_t size = GetUnitSizeScaled(ctx, unit);
  SpawnEffectKind14AtCell(ctx, x, y);
  const Point eye{o.x, wrap_add(o.y, kCell), wrap_add(o.z, wrap_add(size, kCell))};
  // The camera looks at a point raised above the ground object by the unit's scaled size, and the
  // eye is 3200 above that point.
  const Point target{o.x, o.y, wrap_add(o.z, size)};
  MoveCameraToward(ctx, eye.x, eye.y, eye.z, target.x, target.y, target.z);
  set_colours(ctx, 0xf800, 0x6000);
  SceneSound sound(ctx);
  GuestFrame frame(ctx);
  const auto outcome = static_cast<uint8_t>(kind);
  if (outcome >= 1 && outcome <= 3) {
    static constexpr struct {
      int32_t text;
      Sound sound;
      int32_t line;
    } kOutcomes[3] = {{14, kBlownUpSound, 4640}, {15, kJammedSound, 4670}, {16, kJammedHardSound, 4682}};
    // The range test above keeps this index within 0 to 2.
    const auto& o1 = kOutcomes[outcome - 1];
    copy_guest_text(ctx, kSequenceCaptionText, bank_text_or_empty(ctx, frame, o1.text), kOverlayTextSize);
    sound.load(o1.sound.name, o1.sound.level, o1.line);
  }
  // These start after the flight, when the view is already on the cell. A failed spawn is only
  // logged.
  if (outcome == 1) {
    if (SpawnParticlesKind50AtCell(ctx, x, y, 0) == 0) log_line(ctx, kLogParticles50, 4647);
    if (SpawnParticlesKind60TowardCell(ctx, x, y, x, y, 0) == 0) log_line(ctx, kLogParticles60, 4651);
    if (SetInstanceState(ctx, ctx.read8(unit + kUnitInstance), kInstanceInAttack) == 0)
      log_line(ctx, kLogInstanceState, 4658);
  }
  sound.play_if_loaded(0, 4694);
  SetSequenceOverlayMode(ctx, kOverlayTextLine);
  // The circle takes 40 frames, but the wait after it holds the camera until no effect is live, so
  // the scene can last longer.
  orbit(ctx, eye, target, kOrbitWide);
  while (GetLiveEffectCount(ctx) != 0) StepFrame(ctx);
  SelectTextBank(ctx, bank);
  move_camera_back(ctx, saved);
  // Freed after the flight back, so the sound stays loaded while the camera returns.
  sound.free(4767);
  return 1;
}

// The camera position is not saved here, and the view stays where the circle ended instead of
// flying back.
GUEST_BODY(PlayActionSequence2)(GuestContext& ctx, uint32_t x, uint32_t y) {
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kEventBank);
  // The bank is switched before the checks, so each return from here on has to go through this
  // helper or the caller would be left on the event bank.
  const auto leave = [&](int32_t result) {
    SelectTextBank(ctx, bank);
    return result;
  };
  const uint32_t cell = cell_at(ctx, x, y, 4817);
  if (cell == 0) return leave(0);
  const uint32_t unit = unit_of(ctx, cell, 4829);
  if (unit == 0) return leave(0);
  if (!owned_by_current_player(ctx, unit)) return leave(1);
  const uint32_t object = ground_at(ctx, cell, 4856);
  if (object == 0) return leave(0);
  const Point o = position_of(ctx, object);
  const int32_t size = GetUnitSizeScaled(ctx, unit);
  {
    SceneSound sound(ctx);
    sound.load(kJammedSound.name, kJammedSound.level, 4868);
    if (SpawnModelKind37AtCell(ctx, x, y) == 0) log_line(ctx, kLogModelEffect, 4875);
    sound.play_if_loaded(0, 4883);
    const Point eye{o.x, wrap_add(o.y, 2 * kCell), wrap_add(o.z, wrap_add(size, kCell))};
    approach_and_orbit(ctx, eye, {o.x, o.y, wrap_add(o.z, size)}, kOrbitNarrow, true, [&] {
      // The frame need only last for this call, since set_line has formatted the text into the
      // caption buffer before it ends.
      GuestFrame frame(ctx);
      set_line(ctx, texts::kFormatOneText, {bank_text_or_empty(ctx, frame, 5)});
    });
    sound.free(4967);
  }
  return leave(1);
}

GUEST_BODY(PlayActionSequence3)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t amount) {
  const Camera saved = read_camera(ctx);
  const uint32_t cell = cell_at(ctx, x, y, 5022);
  if (cell == 0) return 0;
  const uint32_t unit = unit_of(ctx, cell, 5034);
  if (unit == 0) return 0;
  const uint8_t owner = ctx.read8(unit + kUnitOwner);
  // In a multi-side game a unit with owner 0 to 3 is shown whoever is current, and owner 4 or
  // above is not. Otherwise only the current player's units are shown.
  const bool shown = IsMultiSideGame(ctx) != 0 ? owner <= 3 : owner == GetCurrentPlayer(ctx);
  if (!shown) return 1;
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kEventBank);
  const uint32_t object = ground_at(ctx, cell, 5070);
  if (object == 0) {
    // The ground object is looked up after the bank switch, so this return has to restore the bank
    // itself.
    SelectTextBank(ctx, bank);
    return 0;
  }
  const Point o = position_of(ctx, object);
  const int32_t size = GetUnitSizeScaled(ctx, unit);
  {
    if (SpawnModelPairKind37AtCell(ctx, x, y) == 0) log_line(ctx, kLogModelEffect, 5078);
    SceneSound sound(ctx);
    sound.load(kHealSound.name, kHealSound.level, 5088);
    sound.play_if_loaded(0, 5097);
    const Point eye{o.x, wrap_add(o.y, 2 * kCell), wrap_add(o.z, wrap_add(size, kCell))};
    approach_and_orbit(ctx, eye, {o.x, o.y, wrap_add(o.z, size)}, kOrbitNarrow, true, [&] {
      GuestFrame frame(ctx);
      // The name is passed as an address inside the unit record. Only the low byte of the amount
      // is shown, so 300 would read as 44.
      set_line(ctx, kFormatNameTextNumber,
               {unit + kUnitName, bank_text_or_empty(ctx, frame, 4), static_cast<uint32_t>(amount & 0xff)});
    });
    sound.free(5186);
  }
  move_camera_back(ctx, saved);
  SelectTextBank(ctx, bank);
  return 1;
}

// Needs a ground object but no unit, so it also works on an empty cell. No bank text is used, and
// the bank is left alone.
GUEST_BODY(PlayScriptSequence1)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t value) {
  const Camera saved = read_camera(ctx);
  const uint32_t cell = cell_at(ctx, x, y, 5241);
  if (cell == 0) return 0;
  const uint32_t object = ground_at(ctx, cell, 5253);
  if (object == 0) return 0;
  const Point o = position_of(ctx, object);
  SpawnEffectKind14AtCell(ctx, x, y);
  {
    SceneSound sound(ctx);
    sound.load(kEventSound.name, kEventSound.level, 5283);
    sound.play_if_loaded(0, 5292);
    // The value is the eye's height above the ground object, and the camera looks at the object
    // itself with no unit size added.
    const Point eye{o.x, wrap_add(o.y, kCell), wrap_add(o.z, value)};
    // The script's word is shown as it stands: a script's text is never
    // taken as a format, since its % directives would read words that were
    // never passed.
    approach_and_orbit(ctx, eye, o, kOrbitWide, false,
                       [&] { copy_guest_text(ctx, kSequenceCaptionText, texts::kEmptyText, kOverlayTextSize); });
    sound.free(5356);
  }
  move_camera_back(ctx, saved);
  return 1;
}

// Outside game mode 1 this reports success before touching the bank or camera. The unit's owner is
// not checked, so the scene plays for any player's unit.
GUEST_BODY(PlayActionSequence4)(GuestContext& ctx, uint32_t x, uint32_t y, int32_t levels) {
  if (GetGameMode(ctx) != 1) return 1;
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kEventBank);
  const auto leave = [&](int32_t result) {
    SelectTextBank(ctx, bank);
    return result;
  };
  const Camera saved = read_camera(ctx);
  const uint32_t cell = cell_at(ctx, x, y, 5419);
  if (cell == 0) return leave(0);
  const uint32_t object = ground_at(ctx, cell, 5431);
  if (object == 0) return leave(0);
  const uint32_t unit = unit_of(ctx, cell, 5443);
  if (unit == 0) return leave(0);
  const Point o = position_of(ctx, object);
  const int32_t size = GetUnitSizeScaled(ctx, unit);
  SpawnEffectKind14AtCell(ctx, x, y);
  {
    SceneSound sound(ctx);
    sound.load(kEventSound.name, kEventSound.level, 5488);
    sound.play_if_loaded(0, 5497);
    const Point eye{o.x, wrap_add(o.y, kCell), wrap_add(o.z, wrap_add(size, kCell))};
    approach_and_orbit(ctx, eye, {o.x, o.y, wrap_add(o.z, size)}, kOrbitWide, true, [&] {
      GuestFrame frame(ctx);
      // Only the low byte of levels is shown, so the number lies between 0 and 255.
      set_line(ctx, texts::kFormatTextAndNumber, {bank_text_or_empty(ctx, frame, 3), static_cast<uint32_t>(levels & 0xff)});
    });
    sound.free(5568);
  }
  SelectTextBank(ctx, bank);
  move_camera_back(ctx, saved);
  return 1;
}

// Takes a guest unit address instead of a cell and finds the cell from the unit's own coordinates.
// The owner is not checked.
GUEST_BODY(PlayActionSequence5)(GuestContext& ctx, uint32_t unit) {
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, kEventBank);
  const auto leave = [&](int32_t result) {
    SelectTextBank(ctx, bank);
    return result;
  };
  const Camera saved = read_camera(ctx);
  // The caller hands over its acting unit; a null one would have its cell
  // read from guest address 0.
  if (unit == 0) {
    log_line(ctx, texts::kNoUnitText, 5640);
    return leave(0);
  }
  const uint32_t x = ctx.read8(unit + kUnitCellX), y = ctx.read8(unit + kUnitCellY);
  const uint32_t cell = cell_at(ctx, x, y, 5640);
  if (cell == 0) return leave(0);
  const uint32_t object = ground_at(ctx, cell, 5652);
  if (object == 0) return leave(0);
  const Point o = position_of(ctx, object);
  const int32_t size = GetUnitSizeScaled(ctx, unit);
  SpawnEffectKind14AtCell(ctx, x, y);
  {
    SceneSound sound(ctx);
    sound.load(kJammedSound.name, kJammedSound.level, 5682);
    sound.play_if_loaded(0, 5691);
    const Point eye{o.x, wrap_add(o.y, kCell), wrap_add(o.z, wrap_add(size, kCell))};
    approach_and_orbit(ctx, eye, {o.x, o.y, wrap_add(o.z, size)}, kOrbitWide, true, [&] {
      GuestFrame frame(ctx);
      // A class value other than zero selects text 6, and zero selects text 7.
      const int32_t text = ctx.read8(unit + kUnitClassValue) != 0 ? 6 : 7;
      set_line(ctx, texts::kFormatOneText, {bank_text_or_empty(ctx, frame, text)});
    });
    sound.free(5769);
  }
  SelectTextBank(ctx, bank);
  move_camera_back(ctx, saved);
  return 1;
}

}  // namespace game::exe
