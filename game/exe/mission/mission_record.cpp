// The mission record's accessors, reading the record from a mission file and
// writing the whole mission block into an open file.
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/scenes/scene_tables.h"
#include "exe/shell/files.h"
#include "exe/units/units.h"

namespace game::exe {

namespace mr = mission_record;

// Like the three other text getters below, this returns an address inside the live record, not a
// copy. Text written through it goes out with the next SaveMissionState, and reading another
// record replaces the text under a pointer that was kept.
GUEST_BODY(GetMissionRecordTextA)(GuestContext&) { return kMissionRecord; }
GUEST_BODY(GetMissionScriptPath)(GuestContext&) { return kMissionScriptName; }
GUEST_BODY(GetMissionRecordTextB)(GuestContext&) { return kMissionObjectSetName; }
GUEST_BODY(GetMissionRecordTextC)(GuestContext&) { return kMissionEngineSetName; }

// Entries are 4 bytes apart and nothing bounds the index: 3 is the last player's entry at record
// offset 0x216, 4 would land on session value A at 0x21a, and -1 on the last four bytes of the
// script name.
GUEST_BODY(SetMissionPlayerSetting)(GuestContext& ctx, int32_t index, int32_t value) {
  ctx.write32(kMissionPlayerBalances + 4u * static_cast<uint32_t>(index), static_cast<uint32_t>(value));
  return value;
}
GUEST_BODY(GetMissionPlayerSetting)(GuestContext& ctx, int32_t index) {
  return ctx.read_i32(kMissionPlayerBalances + 4u * static_cast<uint32_t>(index));
}

GUEST_BODY(SetMissionValueA)(GuestContext& ctx, int32_t value) {
  ctx.write32(kMissionSessionValueA, static_cast<uint32_t>(value));
  return value;
}
GUEST_BODY(GetMissionValueA)(GuestContext& ctx) { return ctx.read_i32(kMissionSessionValueA); }
GUEST_BODY(SetMissionValueB)(GuestContext& ctx, int32_t value) {
  ctx.write32(kMissionSessionValueB, static_cast<uint32_t>(value));
  return value;
}
GUEST_BODY(GetMissionValueB)(GuestContext& ctx) { return ctx.read_i32(kMissionSessionValueB); }
GUEST_BODY(SetMissionValueC)(GuestContext& ctx, int32_t value) {
  ctx.write32(kMissionCameraDistance, static_cast<uint32_t>(value));
  return value;
}
GUEST_BODY(GetMissionValueC)(GuestContext& ctx) { return ctx.read_i32(kMissionCameraDistance); }

// Only the low byte is stored and returned, so 0x102 becomes 2 and leaves the preview camera byte
// behind it untouched.
GUEST_BODY(SetSkipDeploymentFlag)(GuestContext& ctx, uint32_t value) {
  ctx.write8(kMissionType, static_cast<uint8_t>(value));
  return static_cast<uint8_t>(value);
}
GUEST_BODY(GetSkipDeploymentFlag)(GuestContext& ctx) { return ctx.read8(kMissionType); }
GUEST_BODY(SetMissionOptionB)(GuestContext& ctx, uint32_t value) {
  ctx.write8(kMissionPreviewCamera, static_cast<uint8_t>(value));
  return static_cast<uint8_t>(value);
}
GUEST_BODY(GetMissionOptionB)(GuestContext& ctx) { return ctx.read8(kMissionPreviewCamera); }
GUEST_BODY(SetMissionRecordFlag)(GuestContext& ctx, uint32_t value) {
  ctx.write8(kMissionRecordFlag, static_cast<uint8_t>(value));
  return static_cast<uint8_t>(value);
}
GUEST_BODY(GetMissionRecordFlag)(GuestContext& ctx) { return ctx.read8(kMissionRecordFlag); }

// Answers -1 while no script is loaded, so compare with -1 before using the result as a memory
// block.
GUEST_BODY(GetMissionScriptBlock)(GuestContext& ctx) { return ctx.read_i32(kMissionScriptBlock); }
GUEST_BODY(GetMissionMapWidth)(GuestContext& ctx) { return ctx.read_i32(kMissionMapRows); }
GUEST_BODY(GetMissionMapHeight)(GuestContext& ctx) { return ctx.read_i32(kMissionMapRowLength); }
// Changes the two record fields only. After a call with 30 and 50, GetMissionMapWidth answers 30
// and GetMissionMapHeight 50.
GUEST_BODY(SetMissionMapSize)(GuestContext& ctx, int32_t rows, int32_t row_length) {
  ctx.write32(kMissionMapRows, static_cast<uint32_t>(rows));
  ctx.write32(kMissionMapRowLength, static_cast<uint32_t>(row_length));
  return rows;
}

// The record is read in place: a short read leaves the bytes behind the
// transferred part as they were, and counts as read.
GUEST_BODY(ReadMissionRecord)(GuestContext& ctx, uint32_t path) {
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  if (OpenFileRead(ctx, handle, path) == 0) {
    debug_log(ctx, kMissionSourceText, 2759);
    return 0;
  }
  const uint32_t file = ctx.read32(handle);
  // The file was just opened, so the read begins at its first byte, where the record lies. It
  // replaces the live record but stops right before the world-active mark: 0x4fced0 + 864 =
  // 0x4fd230.
  if (FileRead(ctx, file, kMissionRecord, kMissionRecordSize) == 0) {
    debug_log(ctx, kMissionSourceText, 2769);
    CloseFileHandle(ctx, file);
    return 0;
  }
  CloseFileHandle(ctx, file);
  return 1;
}

// The mission block: the record, the map cells, the unit table and the
// object tables, in that order. The caller owns the file.
GUEST_BODY(SaveMissionState)(GuestContext& ctx, uint32_t handle) {
  // StartMission reads these blocks back in the same order from one handle, so a block added or
  // moved here needs the same change there. A failing step returns at once, and the blocks already
  // written stay in the file.
  if (FileWrite(ctx, handle, kMissionRecord, kMissionRecordSize) == 0) {
    debug_log(ctx, kMissionSourceText, 2984);
    return 0;
  }
  if (SaveMapCells(ctx, handle) == 0) {
    debug_log(ctx, kMissionSourceText, 2994);
    return 0;
  }
  if (SaveUnitTable(ctx, handle) == 0) {
    debug_log(ctx, kMissionSourceText, 3004);
    return 0;
  }
  if (SaveGameObjects(ctx, handle) == 0) {
    debug_log(ctx, kMissionSourceText, 3014);
    return 0;
  }
  return 1;
}

// The flag at 0x35f is the last of the 864 (0x360) bytes. A field added behind it without a new
// record size stops the build.
static_assert(mr::kRecordFlag + 1 == kMissionRecordSize);

}  // namespace game::exe
