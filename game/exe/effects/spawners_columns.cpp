// Columns of kind-18 models thrown up from a cell at the height of its unit,
// with model names rotating through the game's lists.
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/effects/effect_helpers.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace effects;

namespace {

constexpr uint32_t kNameBuffer = 512;
// Guest address of a double, not the limit itself; the value is read with read_f64 at the moment
// of the comparison.
constexpr uint32_t kTypeThreshold = 0x4b1268u;      // double
constexpr uint32_t kFirstColumnModel = 0x4c22e4u;
constexpr int32_t kFrameBufferDisplay = 3;
constexpr int32_t kOwnerNone = 255;

// The rotating names of a series: the counter's next value and the name.
struct NameStep {
  uint32_t next;
  uint32_t name;
};
// Indexed by the counter's current value, with the last entry wrapping back to 0. Over 12 passes
// the counter runs 0 to 4 twice, then 0 and 1, so the first two names are used three times and the
// others twice.
constexpr NameStep kSeriesNames[5] = {
    {1, 0x4c2324u}, {2, 0x4c2314u}, {3, 0x4c2304u}, {4, 0x4c22f4u}, {0, 0x4c22e4u}};

// The series' name case for the counter, through the game's table whose
// cases are `cases` (in the order of kSeriesNames); copies the name.
void series_name(GuestContext& ctx, uint32_t table, const uint32_t (&cases)[5], uint32_t& counter, uint32_t buffer) {
  // The name is chosen by the jump address that the game's table yields, not by the counter
  // directly. A counter above 4 leaves both buffer and counter untouched. An unmatched address is
  // reported under SpawnModelsKind18AtCell, whichever function calls this helper.
  if (counter > 4) return;
  const uint32_t target = jump_table_target(ctx, table, counter);
  for (uint32_t i = 0; i < 5; ++i) {
    if (target != cases[i]) continue;
    copy_name(ctx, buffer, kNameBuffer, kSeriesNames[i].name);
    counter = kSeriesNames[i].next;
    return;
  }
  bad_jump_target(SpawnModelsKind18AtCell.address, target);
}

// The trail name of record k (1..4) through a four-entry table: three name
// cases, or the blocks after them, which keep the buffer's name.
void trail_name(GuestContext& ctx, uint32_t table, const uint32_t (&cases)[5], uint32_t site, uint32_t k,
                uint32_t buffer) {
  constexpr uint32_t kTrailNames[3] = {0x4c22d8u, 0x4c22ccu, 0x4c22c0u};
  // k must be at least 1, since k - 1 is the table index and 0 would wrap around. In the two
  // keeping cases the buffer still holds what the leading model or the previous trail left there.
  const uint32_t target = jump_table_target(ctx, table, k - 1);
  for (uint32_t i = 0; i < 3; ++i) {
    if (target == cases[i]) {
      copy_name(ctx, buffer, kNameBuffer, kTrailNames[i]);
      return;
    }
  }
  if (target != cases[3] && target != cases[4]) bad_jump_target(site, target);
}

// One column: the leading model and four trailing ones of the same flight.
void column(GuestContext& ctx, EffectSpec lead, uint32_t buffer, uint32_t trail_table,
            const uint32_t (&trail_cases)[5], uint32_t site) {
  // The specs carry the buffer's address, so the lead has to be spawned before trail_name can
  // overwrite the text. Trails keep the lead's position and velocity but replace its life and
  // delay: a lead delayed by 3 still has trails delayed by 1, 2, 3 and 4.
  spawn(ctx, lead);
  for (uint32_t k = 1; k <= 4; ++k) {
    trail_name(ctx, trail_table, trail_cases, site, k, buffer);
    EffectSpec e = lead;
    e.life = 30;
    e.delay = k;
    spawn(ctx, e);
  }
}

bool hands_over_to_kind59(GuestContext& ctx, uint32_t unit) {
  return GetOptionWord10(ctx) == 2 && ctx.read8(unit + kUnitOwner) != kOwnerNone;
}

// The spray and the columns of a unit type without columns of its own.
int32_t plain_columns(GuestContext& ctx, uint32_t x, uint32_t y, int32_t spray_line, int32_t columns_line) {
  // Source and target may be the same cell because start_spray works out a heading in mode 0
  // alone, and this is mode 1. If the columns fail afterwards, the spray already spawned stays
  // although the result is 0.
  if (SpawnParticlesKind60TowardCell(ctx, x, y, x, y, 1) == 0) {
    log_at(ctx, spray_line);
    return 0;
  }
  if (SpawnModelsKind18AtCell(ctx, x, y) == 0) {
    log_at(ctx, columns_line);
    return 0;
  }
  return 1;
}

}  // namespace

// Every look-up comes first, so a failure returns 0 with nothing spawned. A column is five spawns,
// so 12 or 5 columns followed by five single models make 65 or 30 spawns in all.
GUEST_BODY(SpawnModelsKind18AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  constexpr uint32_t kFirstCases[5] = {0x4217cf, 0x421802, 0x421835, 0x421865, 0x421895};
  constexpr uint32_t kSecondCases[5] = {0x421a4a, 0x421a7d, 0x421ab0, 0x421ae0, 0x421b10};
  constexpr uint32_t kTrailCases[5] = {0x421994, 0x42199f, 0x4219aa, 0x4219b3, 0x4219d0};
  Site s;
  if (!find_site(ctx, x, y, 4877, 4889, s)) return 0;
  const uint32_t unit = find_unit(ctx, s.cell, 4901);
  if (unit == 0) return 0;
  const int32_t h = GetUnitSizeScaled(ctx, unit) / 2;
  const int passes = GetDisplayMode(ctx) == kFrameBufferDisplay ? 12 : 5;
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kNameBuffer);

  uint32_t counter = 0;
  for (int pass = 0; pass < passes; ++pass) {
    series_name(ctx, kColumnFirstSeriesTable, kFirstCases, counter, buffer);
    EffectSpec e{.name = buffer, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y, .kind = 18,
                 .life = 50};
    // Each draw is its own statement, which fixes the order vx, vy, vz, z, delay. Reordering them
    // would hand the same random sequence to different fields.
    e.vx = rand_int(ctx, -1000, 2000);
    e.vy = rand_int(ctx, -1000, 2000);
    e.vz = rand_int(ctx, -1000, 2000) + 500;
    e.z = wrap_add(wrap_add(s.obj.z, rand_int(ctx, 0, 3200)), h);
    e.delay = static_cast<uint32_t>(rand_int(ctx, 0, 3));
    column(ctx, e, buffer, kColumnTrailTable, kTrailCases, SpawnModelsKind18AtCell.address);
  }
  // After 12 passes the counter stands at 2, after 5 at 0; the reset makes the second series begin
  // with the first name either way.
  counter = 0;
  for (int pass = 0; pass < 5; ++pass) {
    series_name(ctx, kColumnSecondSeriesTable, kSecondCases, counter, buffer);
    EffectSpec e{.name = buffer, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y, .kind = 18,
                 .life = 30};
    e.vx = rand_int(ctx, -250, 500);
    e.vy = rand_int(ctx, -250, 500);
    e.vz = rand_int(ctx, 0, 500) + 500;
    e.z = wrap_add(wrap_add(s.obj.z, rand_int(ctx, 0, 3200)), h);
    e.delay = static_cast<uint32_t>(rand_int(ctx, 0, 3));
    spawn(ctx, e);
  }
  return 1;
}

GUEST_BODY(SpawnModelsKind18WithParticlesKind51AtCell)(GuestContext& ctx, uint32_t x, uint32_t y) {
  constexpr uint32_t kTrailCases[5] = {0x42237d, 0x422388, 0x422393, 0x42239c, 0x4223b9};
  // Option 1 is settled before any look-up, so this path returns 1 even for a cell without a unit.
  // Option 2 has to wait for the unit, because its owner decides.
  if (GetOptionWord10(ctx) == 1) {
    SpawnParticlesKind59AtCell(ctx, x, y);
    return 1;
  }
  Site s;
  if (!find_site(ctx, x, y, 5100, 5112, s)) return 0;
  const uint32_t unit = find_unit(ctx, s.cell, 5124);
  if (unit == 0) return 0;
  if (hands_over_to_kind59(ctx, unit)) {
    SpawnParticlesKind59AtCell(ctx, x, y);
    return 1;
  }
  const uint8_t type = ctx.read8(unit + kUnitTypeIndex);
  if (type != 50 && type != 51 && type != 56) return plain_columns(ctx, x, y, 5164, 5170);
  // Even the three types with columns of their own fall back to the plain ones when the draw
  // exceeds the threshold. The separate log lines tell the two fallbacks apart.
  if (draw(ctx, 0, 10) > ctx.read_f64(kTypeThreshold)) return plain_columns(ctx, x, y, 5184, 5189);

  const int32_t h = GetUnitSizeScaled(ctx, unit) / 2;
  const int32_t z = wrap_add(s.obj.z, h);
  for (int n = 0; n < 2; ++n) {
    EffectSpec e{.name = kFirstColumnModel, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y, .z = z,
                 .kind = 18, .life = 30};
    e.delay = static_cast<uint32_t>(rand_int(ctx, 0, 3));
    e.vz = rand_int(ctx, 500, 1000) + 500;
    e.vy = rand_int(ctx, 500, 1000);
    e.vx = rand_int(ctx, 500, 1000);
    spawn(ctx, e);
  }
  spawn(ctx, {.x = s.obj.x, .y = s.obj.y, .z = z, .col = 7, .kind = 51, .life = 16, .size = 25});
  spawn(ctx, {.x = s.obj.x, .y = s.obj.y, .z = wrap_add(z, 500), .col = 7, .kind = 51, .life = 16, .size = 30,
              .delay = 2});

  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kNameBuffer);
  const std::string empty = read_guest_bytes_until_nul(ctx, texts::kEmptyText, kNameBuffer - 1);
  uint32_t selector = 0;
  for (int pass = 0; pass < 4; ++pass) {
    // Resetting the buffer each pass matters because column leaves a trail name in it; without
    // this, a pass that picks no name would reuse that one.
    copy_name(ctx, buffer, kNameBuffer, texts::kEmptyText);
    // The cast folds types below 50 to large values, so one comparison checks 50 to 57. Types 50,
    // 51 and 56 give the table indexes 0, 1 and 6.
    if (static_cast<uint8_t>(type - 50) < 8) {
      const uint32_t target = jump_table_target(ctx, kColumnTypeTable, static_cast<uint8_t>(type - 50));
      // Three names in turn for the first three cases; the fourth always
      // names its one model.
      constexpr uint32_t kTypeNames[3][3] = {{0x4c2388u, 0x4c2394u, 0x4c23a0u},
                                             {0x4c2364u, 0x4c2370u, 0x4c237cu},
                                             {0x4c2340u, 0x4c234cu, 0x4c2358u}};
      switch (target) {
        case 0x422066:
        case 0x422109:
        case 0x4221ac: {
          const int which = target == 0x422066 ? 0 : target == 0x422109 ? 1 : 2;
          // The selector stops at 3, so the fourth pass finds no name and is skipped, leaving
          // three columns for these cases.
          if (selector < 3) {
            copy_name(ctx, buffer, kNameBuffer, kTypeNames[which][selector]);
            ++selector;
          }
          break;
        }
        case 0x422249:
          // The selector is never advanced in this case, so all four passes take this model.
          if (selector == 0) copy_name(ctx, buffer, kNameBuffer, 0x4c2334u);
          break;
        case 0x422272: break;
        default: bad_jump_target(SpawnModelsKind18WithParticlesKind51AtCell.address, target);
      }
    }
    // Skipping here, ahead of the draws below, means a pass without a name uses up no random
    // numbers.
    if (read_guest_bytes_until_nul(ctx, buffer, kNameBuffer - 1) == empty) continue;
    const int32_t q1 = rand_int(ctx, -600, 1200);
    const int32_t q2 = rand_int(ctx, -600, 1200);
    const int32_t q3 = rand_int(ctx, 500, 700);
    const int32_t q4 = rand_int(ctx, 0, 1600);
    const EffectSpec lead{.name = buffer, .effect_class = kEffectActionModel, .x = s.obj.x, .y = s.obj.y,
                          .z = wrap_add(wrap_add(s.obj.z, q4), h), .kind = 18, .life = 50, .vx = q1 / 2,
                          .vy = q2 / 2, .vz = q3};
    column(ctx, lead, buffer, kColumnTypeTrailTable, kTrailCases, SpawnModelsKind18WithParticlesKind51AtCell.address);
  }
  return 1;
}

}  // namespace game::exe
