// PlayAttackEffect: the attack's stages in their order, the failure end, and
// the first stages: the camera, the scan of the marked cells and the sounds.
#include <algorithm>
#include <cmath>
#include <optional>

#include "exe/common/guest_text.h"
#include "exe/common/image_data.h"
#include "exe/common/jump_cases.h"
#include "exe/display/options.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/map/map.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/sequences/attack_internal.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network_text.h"
#include "exe/units/unit_values.h"
#include "exe/units/units.h"

namespace game::exe::attack {

namespace {

constexpr uint8_t kFirstMark = 90, kLastMark = 93;
constexpr int32_t kLastTargetEntry = kAttackTargetSlots - 1;
// A file name as long as a path may be. The names come from the game's data
// files and need not fit: each is cut to the buffer when written, since a
// longer one would run past it over the caller's frame.
constexpr uint32_t kFileNameSize = 264;
constexpr uint32_t kSoundDirectory = 8;
constexpr int32_t kSoundKind = 2;
constexpr uint16_t kLabelWhite = 0xFFFF, kLabelShade = 0x5ACB;
constexpr uint8_t kNoPlayer = 0xFF;

int32_t sum(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// A product of a distance and a direction, truncated; a direction between
// two points at one place has no value and counts as 0.
int32_t scaled(double distance, double component) {
  const double v = distance * component;
  return std::isfinite(v) ? trunc_to_i32(v) : 0;
}

struct Position {
  int32_t x = 0, y = 0, z = 0;
};
Position position_of(GuestContext& ctx, uint32_t object) {
  return {ctx.read_i32(object + kCellObjectX), ctx.read_i32(object + kCellObjectY),
          ctx.read_i32(object + kCellObjectZ)};
}

struct Heading {
  double ux = 0.0, uy = 0.0, slope = 0.0;
};
Heading heading(GuestContext& ctx, const Position& from, const Position& to) {
  GuestFrame frame(ctx);
  const uint32_t out = frame.alloc(24);
  GetLineStep(ctx, from.x, from.y, from.z, to.x, to.y, to.z, out, out + 8, out + 16, 1);
  return {ctx.read_f64(out), ctx.read_f64(out + 8), ctx.read_f64(out + 16)};
}

uint32_t unit_on(GuestContext& ctx, uint32_t cell) { return GetUnit(ctx, ctx.read16(cell + kCellOccupantId)); }

// ---- preparation and the attack animation ----

// Fills the context's cells, ground objects, acting unit and class; false
// when a cell or the acting unit is missing. The callers are meant to pass
// cells on the map and an attacker on a source cell of its own, but nothing
// holds them to it: every later stage reads the cells and the unit, so a
// missing one would be read through null.
bool prepare(GuestContext& ctx, AttackContext& a) {
  a.source_cell = GetMapCell(ctx, static_cast<uint32_t>(a.x1), static_cast<uint32_t>(a.y1));
  a.source_ground = a.source_cell != 0 ? ground_of(ctx, a.source_cell) : 0;
  a.target_cell = GetMapCell(ctx, static_cast<uint32_t>(a.x2), static_cast<uint32_t>(a.y2));
  a.target_ground = a.target_cell != 0 ? ground_of(ctx, a.target_cell) : 0;
  if (a.source_cell == 0 || a.target_cell == 0) {
    log_failure(ctx, "PlayAttackEffect: cell off the map");
    return false;
  }
  a.acting_unit = unit_on(ctx, a.source_cell);
  if (a.x1 == a.x2 && a.y1 == a.y2) {
    a.acting_unit = 0;
    a.attack_class = ctx.read8(a.source_cell + kCellDecorKind) == 2 ? 37 : 36;
    return true;
  }
  if (a.acting_unit == 0) {
    log_failure(ctx, "PlayAttackEffect: no acting unit");
    return false;
  }
  a.attack_class = ctx.read8(a.acting_unit + kUnitClassIndex);
  return true;
}

void play_attack_animation(GuestContext& ctx, AttackContext& a) {
  if (a.acting_unit == 0) return;
  if (a.cinematic == 0) {
    const int32_t d = Distance(ctx, a.x1, a.y1, a.x2, a.y2);
    a.attack_model_made = CreateUnitModel(ctx, 3, a.acting_unit, d == 1 ? 3 : 1);
  } else {
    a.attack_model_made = CreateUnitModel(ctx, 6, a.acting_unit, 1);
  }
  if (a.attack_model_made == 0) {
    log_failure(ctx, "PlayAttackEffect: attack model");
    return;
  }
  for (int32_t i = 0; i < GetModelSlotValue(ctx, GetUnitModelSlot(ctx, a.acting_unit)) / 3; ++i) StepFrame(ctx);
}

// A one-cell attack has no acting unit, whose name and owner the headline
// needs; with a number it would read them through null, so its headline is
// the empty text, as for the number -1 its caller passes.
void make_headline(GuestContext& ctx, const AttackContext& a, int32_t number) {
  if (number >= 1 && a.acting_unit != 0 && ctx.read8(a.acting_unit + kUnitOwner) != kNoPlayer) {
    const uint32_t format = image_word(sequence_image_data().headline_format);
    const uint32_t before = GetBankText(ctx, 17);
    const uint32_t after = GetBankText(ctx, 18);
    // Bank texts come with the user's files: a long one would run past the
    // headline into the following globals.
    format_bounded_text(ctx, kSequenceHeadlineText, kSequenceHeadlineSize, format,
                        {a.acting_unit + kUnitName, before, static_cast<uint32_t>(number), after});
  } else {
    ctx.write8(kSequenceHeadlineText, 0);
  }
}

// The hit wait: frames until the launched effect arrives, at most 100.
void wait_for_hit(GuestContext& ctx, const AttackContext& a) {
  if (a.wait_for_effects != 1) return;
  for (int32_t n = 0; n < 100;) {
    StepFrame(ctx);
    ++n;
    if (GetEffectHitSignal(ctx) != 0) break;
  }
}

// The failure end: the attack model off, the sounds freed, the bank back.
int32_t fail(GuestContext& ctx, AttackContext& a) {
  if (a.acting_unit != 0 && a.attack_model_made == 1 && !a.model_released &&
      ctx.read8(a.acting_unit + kUnitTypeIndex) != kUnkillableType) {
    ReleaseUnitModel(ctx, a.acting_unit);
  }
  for (uint32_t which : {kClassSound, kExtraSound, kVoiceSound, kTargetSound}) {
    if (a.sound(ctx, which) != -1) FreeSoundChecked(ctx, a.sound(ctx, which));
  }
  SelectTextBank(ctx, a.saved_text_bank);
  ctx.write32(kAttackLabelCount, 0xFFFFFFFFu);
  return 0;
}

// ---- camera ----

struct Framing {
  int32_t horizontal, slope;
};
// The camera distances of a unit's framing. A one-cell attack has no acting
// unit, and in a network game its cinematic camera takes the attacker's view,
// where the game would read that unit's type (and, below, its size) through
// null: such a camera takes the ordinary framing at the ground objects'
// height.
Framing framing(GuestContext& ctx, uint32_t unit) {
  const bool wide = unit != 0 && unit_type_byte(ctx, unit, kTypeMultiCell) != 0;
  return wide ? Framing{5600, 8000} : Framing{2400, 4800};
}

void move_behind(GuestContext& ctx, const AttackContext& a, const Position& from, const Position& to,
                 uint32_t framed_unit) {
  const Heading h = heading(ctx, from, to);
  const Framing f = framing(ctx, framed_unit);
  const int32_t height = a.acting_unit != 0 ? GetUnitSizeScaled(ctx, a.acting_unit) : 0;
  const int32_t eye_x = diff(from.x, scaled(f.horizontal, h.ux));
  const int32_t eye_y = diff(from.y, scaled(f.horizontal, h.uy));
  const int32_t eye_z = GetClearHeightAt(ctx, eye_x, eye_y, sum(diff(from.z, scaled(f.slope, h.slope)), height));
  MoveCameraToward(ctx, eye_x, eye_y, eye_z, to.x, to.y, sum(to.z, height));
}

bool cinematic_camera(GuestContext& ctx, const AttackContext& a) {
  bool attacker_view = false;
  if (GetGameMode(ctx) == 2) {
    attacker_view = a.acting_unit == 0 ||
                    static_cast<int32_t>(ctx.read8(a.acting_unit + kUnitOwner)) == GetLocalGamePlayer(ctx);
  } else {
    const double r = RandomReal(ctx, 0, 10);
    attacker_view = !(r < ctx.read_f64(image_word(sequence_image_data().view_threshold)));
  }
  const uint32_t target_unit = unit_on(ctx, a.target_cell);
  if (target_unit == 0) {
    log_failure(ctx, "PlayAttackEffect: no unit on the target cell");
    return false;
  }
  // A cell whose ground object id names no object (a stray id in a loaded
  // game) has no position to look from: the camera stays rather than read
  // through null, and the attack goes on.
  if (a.source_ground == 0 || a.target_ground == 0) {
    log_failure(ctx, "PlayAttackEffect: no ground object for the camera");
    return true;
  }
  const Position source = position_of(ctx, a.source_ground);
  const Position target = position_of(ctx, a.target_ground);
  if (attacker_view) {
    move_behind(ctx, a, source, target, a.acting_unit);
  } else {
    move_behind(ctx, a, target, source, target_unit);
  }
  return true;
}

// The ground object projects onto a row before row 100 (and past
// `lowest_row`, when there is one) and the cell's object is not hidden.
bool in_view(GuestContext& ctx, uint32_t ground, uint32_t cell, std::optional<int32_t> lowest_row) {
  GuestFrame frame(ctx);
  const uint32_t point = frame.alloc(12);
  const uint32_t screen = frame.alloc(8);
  const Position p = position_of(ctx, ground);
  ctx.write32(point, static_cast<uint32_t>(p.x));
  ctx.write32(point + 4, static_cast<uint32_t>(p.y));
  ctx.write32(point + 8, static_cast<uint32_t>(p.z));
  if (ProjectToScreen(ctx, point, screen) == 0) return false;
  const int32_t row = ctx.read_i32(screen + 4);
  if ((lowest_row && row <= *lowest_row) || row >= 100) return false;
  return IsCellViewClear(ctx, ctx.read8(cell + kCellGridX), ctx.read8(cell + kCellGridY)) != 0;
}

void plain_camera(GuestContext& ctx, const AttackContext& a) {
  const uint32_t unit = a.acting_unit;
  if (unit == 0 || ctx.read8(unit + kUnitOwner) != kNoPlayer) return;
  // No position to look from, as in the cinematic camera.
  if (a.source_ground == 0 || a.target_ground == 0) {
    log_failure(ctx, "PlayAttackEffect: no ground object for the camera");
    return;
  }
  const bool source_seen = in_view(ctx, a.source_ground, a.source_cell, 20);
  const bool target_seen = in_view(ctx, a.target_ground, a.target_cell, std::nullopt);
  const uint8_t sx = ctx.read8(a.source_cell + kCellGridX), sy = ctx.read8(a.source_cell + kCellGridY);
  const uint8_t tx = ctx.read8(a.target_cell + kCellGridX), ty = ctx.read8(a.target_cell + kCellGridY);
  const uint8_t ux = ctx.read8(unit + kUnitCellX), uy = ctx.read8(unit + kUnitCellY);
  if (sx == tx && sy == ty) {
    if (source_seen) FocusCameraOnUnit(ctx, ux, uy, 5, 2, 1, 1);
    return;
  }
  if (source_seen && target_seen && GetGameViewMode(ctx) != 4) return;
  const int32_t d = Distance(ctx, sx, sy, tx, ty);
  // in 64 bits: the map file's heights, far apart, would wrap a 32-bit difference
  const int64_t rise = static_cast<int64_t>(ctx.read_i32(a.source_cell + kCellGroundHeight)) -
                       ctx.read_i32(a.target_cell + kCellGroundHeight);
  if (d <= 3 && (rise < 0 ? -rise : rise) <= 4800) {
    if (ctx.read16(a.target_cell + kCellOccupantId) == kNoUnitId) {
      FocusCameraOnUnit(ctx, ux, uy, 9, 5, 1, 1);
    } else {
      FocusCameraOnUnit(ctx, tx, ty, 5, 3, 1, 1);
    }
    return;
  }
  const Position source = position_of(ctx, a.source_ground);
  const Position target = position_of(ctx, a.target_ground);
  const Heading h = heading(ctx, source, target);
  const int32_t reach = unit_type_byte(ctx, unit, kTypeMultiCell) != 0 ? 5600 : 3200;
  const int32_t height = GetUnitSizeScaled(ctx, unit);
  MoveCameraToward(ctx, diff(source.x, scaled(reach, h.ux)), diff(source.y, scaled(reach, h.uy)),
                   sum(sum(source.z, height), 1600), target.x, target.y, sum(target.z, height));
}

// ---- sounds ----

// Loads the named sound file of directory 8 into the slot; a failure is
// logged.
void load_sound(GuestContext& ctx, const AttackContext& a, uint32_t which, uint32_t name, int32_t level,
                const char* what) {
  const uint32_t path = BuildDataPath(ctx, kSoundDirectory, name);
  const int32_t volume = GetOptionWord3(ctx);
  if (LoadSoundChecked(ctx, a.sounds + which, path, kSoundKind, volume, level) == 0) log_failure(ctx, what);
}

struct Voice {
  int32_t name = 0;  // 1..10; 0 none
  int32_t level = 0;
};

// Moves the counter on and answers its value before the move. The counter
// is a guest word that anything may overwrite; a value outside 0..2 would
// pick a voice name past the ten, so it starts again at 0.
int32_t turn_counter(GuestContext& ctx, uint32_t counter) {
  int32_t value = ctx.read_i32(counter);
  if (value < 0 || value > 2) value = 0;
  ctx.write32(counter, static_cast<uint32_t>((value + 1) % 3));
  return value;
}

Voice choose_voice(GuestContext& ctx, int32_t result_level, uint8_t range) {
  if (result_level == 3) {
    if (range == 0) {
      const int32_t c = turn_counter(ctx, kSequenceVoiceCycleA);
      return {1 + c, 50 + c};
    }
    if (range == 1) {
      const int32_t c = turn_counter(ctx, kSequenceVoiceCycleB);
      return {1 + c, 53 + c};
    }
    if (range == 3) return {4, 63};
  } else if (result_level == 2) {
    if (range == 0) {
      const int32_t c = turn_counter(ctx, kSequenceVoiceCycleA);
      return {5 + c, 56 + c};
    }
    if (range == 1) {
      const int32_t c = turn_counter(ctx, kSequenceVoiceCycleB);
      return {8 + c, 56 + c};
    }
  }
  return {};
}

}  // namespace

// ---- shared helpers ----

uint8_t unit_type_byte(GuestContext& ctx, uint32_t unit, uint32_t field) {
  const uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  if (type >= kUnitTypeCount) {
    log_failure(ctx, "PlayAttackEffect: unit type out of range");
    return 0;
  }
  return ctx.read8(unit_type_record(type) + field);
}

uint32_t ground_of(GuestContext& ctx, uint32_t cell) { return GetCellObject(ctx, ctx.read16(cell + kCellGroundObjectId)); }

void for_each_cell(GuestContext& ctx, const std::function<bool(uint32_t cell)>& visit) {
  const uint32_t base = GetMapCellBase(ctx);
  if (GetMapCellCount(ctx) < 1) return;
  // Cells are addressed by byte coordinates: no map has more.
  constexpr int32_t kMostCells = 256 * 256;
  for (int32_t i = 0; i < kMostCells;) {
    if (!visit(base + kMapCellSize * static_cast<uint32_t>(i))) return;
    ++i;
    if (i >= GetMapCellCount(ctx)) return;
  }
}

uint32_t selected_body(GuestContext& ctx, uint32_t cases, uint32_t index, uint32_t bodies, uint32_t site) {
  // The selector bytes are the game's data: one past the table's slots would
  // jump through whatever word follows the table, so it stops the run as a
  // jump to no case does.
  if (index >= bodies) bad_jump_target(site, index);
  switch (bodies) {
    case 4:
      return jump_case_in_code_order<4>(ctx, cases, index, site, 4, 4);
    case kAttackImpactEntries:
      return jump_case_in_code_order<kAttackImpactEntries>(ctx, cases, index, site, kAttackImpactEntries,
                                                           kAttackImpactEntries);
    case kAttackLaunchBodies:
      return jump_case_in_code_order<kAttackLaunchBodies>(ctx, cases, index, site, kAttackLaunchBodies,
                                                          kAttackLaunchBodies);
    default:
      bad_jump_target(site, cases);
  }
}

void log_failure(GuestContext& ctx, const char* what) { debug_log(ctx, what); }

// ---- stages ----

bool move_camera(GuestContext& ctx, AttackContext& a) {
  if (a.cinematic != 0) return cinematic_camera(ctx, a);
  plain_camera(ctx, a);
  return true;
}

bool scan_targets(GuestContext& ctx, AttackContext& a) {
  ctx.write32(kAttackLabelCount, 0xFFFFFFFFu);
  ctx.write32(kAttackLabelFade, 15);
  int32_t k = 0;
  a.result_level = 0;
  a.last_target_unit = 0;
  bool failed = false;
  for_each_cell(ctx, [&](uint32_t cell) {
    const uint8_t mark = ctx.read8(cell + kCellClass);
    if (mark < kFirstMark || mark > kLastMark) return true;
    const auto n = static_cast<uint32_t>(k);
    ctx.write8(kAttackTargetX + n, ctx.read8(cell + kCellGridX));
    ctx.write8(kAttackTargetY + n, ctx.read8(cell + kCellGridY));
    const uint32_t unit = unit_on(ctx, cell);
    a.last_target_unit = unit;
    if (unit == 0) {
      log_failure(ctx, "PlayAttackEffect: no unit on a marked cell");
      failed = true;
      return false;
    }
    // Every label is cut to its 30-byte slot: the bank texts come with the
    // user's files, and a longer one would run on into the next entries.
    const uint32_t text = kAttackLabelText + kAttackLabelTextSize * n;
    const uint32_t kind = selected_body(ctx, image_word(sequence_image_data().kind_cases), mark - kFirstMark, 4,
                                        PlayAttackEffect.address);
    uint8_t state = 0;
    switch (kind) {
      // The game formats the label texts of kinds 0 and 1 with wsprintfA,
      // each text as the format itself: a bank text of the user's files
      // holding a conversion would read arguments never passed. They are
      // copied as text instead, which gives the game's label for every text
      // without a '%'.
      case 0:
        copy_guest_text(ctx, text, GetBankText(ctx, 10), kAttackLabelTextSize);
        state = 0;
        break;
      case 1: {
        const bool own_text = ctx.read8(unit + kUnitOrderCode) == 5 && a.attack_class == 45;
        const uint32_t label = own_text ? GetBankText(ctx, 19) : image_word(sequence_image_data().kind_one_label);
        copy_guest_text(ctx, text, label, kAttackLabelTextSize);
        state = 1;
        a.result_level = std::max(a.result_level, 1);
        break;
      }
      case 2:
        format_bounded_text(ctx, text, kAttackLabelTextSize, image_word(sequence_image_data().label_number_format),
                            {ctx.read8(cell + kCellReachMark)});
        state = unit_type_byte(ctx, unit, kTypeKind) == 2 ? 4 : 2;
        a.result_level = std::max(a.result_level, 2);
        break;
      default:
        ctx.write8(text, 0);
        state = unit_type_byte(ctx, unit, kTypeKind) == 2 ? 5 : 3;
        a.result_level = 3;
        break;
    }
    ctx.write16(kAttackLabelColourA + 2 * n, kLabelWhite);
    ctx.write16(kAttackLabelColourB + 2 * n, kLabelShade);
    ctx.write8(kAttackLabelState + n, state);
    if (k < kLastTargetEntry) ++k;
    return true;
  });
  if (failed) return false;
  a.target_count = k;
  return true;
}

void load_sounds(GuestContext& ctx, AttackContext& a) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kFileNameSize);

  // The class byte comes from the unit record, which a saved game fills; a
  // class past the table has no record to take the sound's name from.
  if (a.attack_class >= 0 && a.attack_class < kUnitClassCount) {
    const uint32_t record = kUnitClassTable + kUnitClassSize * static_cast<uint32_t>(a.attack_class);
    // The class's sound name comes from the data files and need not end
    // within its field; the file name is cut to its buffer.
    format_bounded_text(ctx, name, kFileNameSize, image_word(sequence_image_data().class_sound_format), {record + 37});
    load_sound(ctx, a, kClassSound, name, a.attack_class, "PlayAttackEffect: class sound");
  } else {
    log_failure(ctx, "PlayAttackEffect: attack class out of range");
  }

  ctx.write32(a.sounds + kExtraSound, 0xFFFFFFFFu);
  if (static_cast<uint32_t>(a.attack_class) < kAttackExtraSoundClasses) {
    // The class's body loads sound A, B or C, each known by its level, or
    // none.
    const SequenceImageData& data = sequence_image_data();
    const uint32_t cases = image_word(data.extra_sound_cases);
    const uint32_t index = ctx.read8(switch_byte_table(cases, 4) + static_cast<uint32_t>(a.attack_class));
    selected_body(ctx, cases, index, 4, PlayAttackEffect.address);
    const uint32_t body = ctx.read32(cases + 4 * index);
    static constexpr int32_t kExtraLevels[3] = {80, 81, 95};
    for (size_t sound = 0; sound < std::size(kExtraLevels); ++sound) {
      if (body != image_word(data.extra_sound_bodies[sound])) continue;
      // The sound names are the game's own texts, which fit the name buffer.
      copy_guest_text(ctx, name, image_word(data.extra_sound_names[sound]), kFileNameSize);
      load_sound(ctx, a, kExtraSound, name, kExtraLevels[sound], "PlayAttackEffect: extra sound");
      break;
    }
  }

  ctx.write32(a.sounds + kTargetSound, 0xFFFFFFFFu);
  ctx.write32(a.sounds + kVoiceSound, 0xFFFFFFFFu);
  if (a.result_level < 2 || a.last_target_unit == 0) return;
  const uint32_t unit = a.last_target_unit;
  const Voice voice = choose_voice(ctx, a.result_level, unit_type_byte(ctx, unit, kTypeKind));
  const uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  if (voice.name == 0 || type == 22 || type == 25 || type == 26) return;
  const uint32_t voice_name = image_word(sequence_image_data().voice_names[static_cast<size_t>(voice.name - 1)]);
  // The game copies the name with wsprintfA, the name as the format: a '%'
  // in the user's copy of the name would read arguments never passed. A
  // plain copy gives the game's file name for every name without one.
  copy_guest_text(ctx, name, voice_name, kFileNameSize);
  load_sound(ctx, a, kVoiceSound, name, voice.level, "PlayAttackEffect: voice");
}

}  // namespace game::exe::attack

namespace game::exe {

GUEST_BODY(PlayAttackEffect)(GuestContext& ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cinematic,
                             int32_t headline_number) {
  using namespace attack;
  GuestFrame frame(ctx);
  AttackContext a;
  a.x1 = x1;
  a.y1 = y1;
  a.x2 = x2;
  a.y2 = y2;
  a.cinematic = cinematic;
  a.sounds = frame.alloc(kSoundSlotBytes);
  for (uint32_t which : {kClassSound, kExtraSound, kVoiceSound, kTargetSound}) {
    ctx.write32(a.sounds + which, 0xFFFFFFFFu);
  }
  a.saved_text_bank = GetTextBank(ctx);
  SelectTextBank(ctx, 3);

  if (!prepare(ctx, a)) return fail(ctx, a);
  play_attack_animation(ctx, a);
  make_headline(ctx, a, headline_number);
  if (!move_camera(ctx, a)) return fail(ctx, a);
  if (!scan_targets(ctx, a)) return fail(ctx, a);
  load_sounds(ctx, a);
  a.wait_for_effects = 1;
  a.impact_style = 0;
  launch(ctx, a);
  if (PlaySoundChecked(ctx, a.sound(ctx, kClassSound), 0) == 0) log_failure(ctx, "PlayAttackEffect: class sound play");
  SetSequenceOverlayMode(ctx, 4);
  wait_for_hit(ctx, a);
  if (!play_impact(ctx, a)) return fail(ctx, a);
  if (!play_target_results(ctx, a)) return fail(ctx, a);
  if (!close_attack(ctx, a)) return fail(ctx, a);

  if (a.sound(ctx, kVoiceSound) != -1) FreeSoundChecked(ctx, a.sound(ctx, kVoiceSound));
  if (a.sound(ctx, kExtraSound) != -1) FreeSoundChecked(ctx, a.sound(ctx, kExtraSound));
  if (a.sound(ctx, kTargetSound) != -1) FreeSoundChecked(ctx, a.sound(ctx, kTargetSound));
  FreeSoundChecked(ctx, a.sound(ctx, kClassSound));
  SelectTextBank(ctx, a.saved_text_bank);
  ctx.write32(kAttackLabelCount, 0xFFFFFFFFu);
  return 1;
}

}  // namespace game::exe
