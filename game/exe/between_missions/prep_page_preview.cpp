// The mission preview of the between-mission screen: a chosen mission code
// plays a camera flight over a mission's map, opens a display page or loads
// a mission by its name; and the names of the missions by code.
#include <array>

#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/common/guest_text.h"
#include "exe/engine_binding/camera.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/sequences/sequence_scenes.h"
#include "exe/units/unit_values.h"

namespace game::exe {

using namespace prep;

namespace {

constexpr uint32_t kNameBufferSize = 512;
constexpr int32_t kLastPreviewCode = 216;
constexpr int32_t kFirstNamedCode = 51;
constexpr uint32_t kNamedCodes = 79;
constexpr uint32_t kNameCase = 0x45ce3b;
constexpr uint32_t kPreviewExit = 0x45ce75;
constexpr uint32_t kNoName = 0x45c52d;

struct Flyover {
  uint32_t body;
  int32_t mission;
  uint8_t lowest, highest, previewed;
};
constexpr std::array<Flyover, 15> kFlyovers = {{
    {0x45c801, 1, 0, 0, 0},   {0x45c836, 2, 0, 3, 1},   {0x45c89f, 6, 0, 5, 1},   {0x45c908, 4, 1, 1, 0},
    {0x45c972, 5, 9, 9, 0},   {0x45c9da, 3, 0, 4, 1},   {0x45ca43, 7, 0, 9, 0},   {0x45ca78, 8, 0, 2, 1},
    {0x45caf2, 210, 0, 0, 0}, {0x45cb5d, 211, 0, 1, 0}, {0x45cbc9, 212, 0, 2, 0}, {0x45cc35, 213, 0, 3, 0},
    {0x45cca1, 214, 3, 3, 0}, {0x45cd0e, 215, 0, 4, 0}, {0x45cd77, 216, 0, 9, 0},
}};

struct DisplayCase {
  uint32_t body;
  int32_t kind;
};
constexpr std::array<DisplayCase, 6> kDisplayCases = {{
    {0x45cdf3, 2}, {0x45cdff, 3}, {0x45ce0b, 7}, {0x45ce17, 1}, {0x45ce23, 14}, {0x45ce2f, 15},
}};

// Case body of GetMissionName, then the name it copies.
struct NameCase {
  uint32_t body, name;
};
constexpr std::array<NameCase, 77> kNameCases = {{
    {0x45c219, 0x4c4280}, {0x45c223, 0x4cadbc}, {0x45c22d, 0x4cadb4}, {0x45c237, 0x4cadac},
    {0x45c241, 0x4cada4}, {0x45c24b, 0x4cad9c}, {0x45c255, 0x4cad94}, {0x45c25f, 0x4cad8c},
    {0x45c269, 0x4cad84}, {0x45c273, 0x4cad7c}, {0x45c27d, 0x4cad74}, {0x45c287, 0x4cad6c},
    {0x45c291, 0x4cad64}, {0x45c29b, 0x4cad5c}, {0x45c2a5, 0x4cad54}, {0x45c2af, 0x4cad4c},
    {0x45c2b9, 0x4cad44}, {0x45c2c3, 0x4cad3c}, {0x45c2cd, 0x4c0470}, {0x45c2d7, 0x4cad34},
    {0x45c2e1, 0x4cad2c}, {0x45c2eb, 0x4cad24}, {0x45c2f5, 0x4cad1c}, {0x45c2ff, 0x4cad14},
    {0x45c309, 0x4cad0c}, {0x45c313, 0x4cad04}, {0x45c31d, 0x4cacfc}, {0x45c327, 0x4cacf4},
    {0x45c331, 0x4cacec}, {0x45c33b, 0x4cace4}, {0x45c345, 0x4cacdc}, {0x45c34f, 0x4cacd4},
    {0x45c359, 0x4caccc}, {0x45c363, 0x4cacc4}, {0x45c36d, 0x4cacbc}, {0x45c377, 0x4cacb4},
    {0x45c381, 0x4cacac}, {0x45c38b, 0x4c4288}, {0x45c395, 0x4caca4}, {0x45c39f, 0x4cac9c},
    {0x45c3a9, 0x4cac94}, {0x45c3b3, 0x4cac8c}, {0x45c3bd, 0x4cac84}, {0x45c3c7, 0x4cac7c},
    {0x45c3d1, 0x4cac74}, {0x45c3db, 0x4cac6c}, {0x45c3e5, 0x4cac64}, {0x45c3ef, 0x4cac5c},
    {0x45c3f9, 0x4cac54}, {0x45c403, 0x4cac4c}, {0x45c40d, 0x4cac44}, {0x45c417, 0x4cac3c},
    {0x45c421, 0x4cac34}, {0x45c42b, 0x4cac2c}, {0x45c435, 0x4cac24}, {0x45c43f, 0x4cac1c},
    {0x45c449, 0x4cac14}, {0x45c453, 0x4cac0c}, {0x45c45d, 0x4cac04}, {0x45c467, 0x4cabfc},
    {0x45c46e, 0x4cabf4}, {0x45c478, 0x4cabec}, {0x45c47f, 0x4cabe4}, {0x45c489, 0x4cabdc},
    {0x45c490, 0x4cabd4}, {0x45c497, 0x4cabcc}, {0x45c49e, 0x4cabc4}, {0x45c4a5, 0x4cabbc},
    {0x45c4ac, 0x4cabb4}, {0x45c4b3, 0x4cabac}, {0x45c4ba, 0x4caba4}, {0x45c4c1, 0x4cab9c},
    {0x45c4c8, 0x4cab94}, {0x45c4cf, 0x4cab8c}, {0x45c4d6, 0x4cab84}, {0x45c4dd, 0x4cab7c},
    {0x45c509, 0x4cab74},
}};

// The flight, then the camera, level range and choices it leaves behind,
// and the roster page; false when the flight failed.
bool fly_over(GuestContext& ctx, const Flyover& f) {
  // The flyover formats its word through the image's mission-name format,
  // so the mission number goes through as it is.
  if (PlayMissionFlyover(ctx, static_cast<uint32_t>(f.mission)) == 0) {
    debug_log(ctx, "PreviewMission: flyover");
    return false;
  }
  const uint32_t c = kPrepSavedCamera;
  GetCamera(ctx, c, c + 4, c + 8, c + 12, c + 16, c + 20);
  ctx.write8(kPrepMissionListKey, f.lowest);
  ctx.write8(kPrepMissionListKey + 1, f.highest);
  SelectPreviewChoices(ctx);
  ctx.write8(kPrepMissionPreviewed, f.previewed);
  OpenRosterPage(ctx);
  return true;
}

// Ends the loaded mission and loads the one named in `name`; 0 always.
int32_t load_by_name(GuestContext& ctx, uint32_t name) {
  // A name given for the run may be longer than the file name buffer, which
  // would be overrun into the data behind it: the copy stops at its size.
  copy_guest_text(ctx, kMissionFileName, name, kMissionFileNameSize);
  if (EndMission(ctx) == 0) {
    debug_log(ctx, "PreviewMission: mission not ended");
    return 0;
  }
  if (LoadMission(ctx, 3) == 0) {
    debug_log(ctx, "PreviewMission: mission not loaded");
    return 0;
  }
  ResetMissionState(ctx);
  RefreshPlayerMapState(ctx);
  return 0;
}

}  // namespace

GUEST_BODY(PreviewMission)(GuestContext& ctx, int32_t code) {
  if (static_cast<uint32_t>(code - 1) >= static_cast<uint32_t>(kLastPreviewCode)) return 1;
  const uint32_t target =
      jump_table_target(ctx, kPreviewCaseTable, ctx.read8(kPreviewCaseBytes + static_cast<uint32_t>(code - 1)));
  for (const Flyover& f : kFlyovers)
    if (f.body == target) return fly_over(ctx, f) ? 1 : 0;
  for (const DisplayCase& d : kDisplayCases)
    if (d.body == target) {
      OpenPrepDisplayPage(ctx, d.kind);
      return 1;
    }
  if (target == kPreviewExit) return 1;
  if (target != kNameCase) bad_jump_target(0x45c7f5, target);

  // The name is looked up through whatever stands at GetMissionName's
  // address (the run's mission override among them). The buffer starts empty
  // and is ended at its last byte: a code that names no mission writes
  // nothing, and whatever the stack held would otherwise go out as a file
  // name, unbounded. With no name nothing is loaded.
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameBufferSize);
  ctx.write8(name, 0);
  GetMissionName(ctx, code, name);
  ctx.write8(name + kNameBufferSize - 1, 0);
  if (ctx.read8(name) == 0) {
    debug_log(ctx, "PreviewMission: no mission name for the code");
    return 1;
  }
  return load_by_name(ctx, name);
}

GUEST_BODY(SelectPreviewChoices)(GuestContext& ctx) {
  const int32_t lowest = ctx.read8(kPrepMissionListKey), highest = ctx.read8(kPrepMissionListKey + 1);
  GuestFrame frame(ctx);
  const uint32_t found = frame.alloc(4);
  set(ctx, kPrepClassChoice, 0);
  if (FindNextClassInRange(ctx, 0, lowest, highest, 0, found) != 0) set(ctx, kPrepClassChoice, ctx.read_i32(found));
  set(ctx, kPrepOrderChoice, 0);
  if (FindNextOrderRecordInRange(ctx, 0, lowest, highest, 0, found) != 0)
    set(ctx, kPrepOrderChoice, ctx.read_i32(found));
  set(ctx, kPrepUnitPageMode, 1);
}

GUEST_BODY(GetMissionName)(GuestContext& ctx, int32_t code, uint32_t buffer) {
  const auto entry = static_cast<uint32_t>(code - kFirstNamedCode);
  if (entry >= kNamedCodes) return 1;
  const uint32_t target = jump_table_target(ctx, kMissionNameTable, entry);
  if (target == kNoName) return 1;
  for (const NameCase& c : kNameCases)
    if (c.body == target) {
      // The names are short; a longer text still stops at the size of the
      // mission file name buffer.
      copy_guest_text(ctx, buffer, c.name, kMissionFileNameSize);
      return 1;
    }
  bad_jump_target(0x45c20f, target);
}

}  // namespace game::exe
