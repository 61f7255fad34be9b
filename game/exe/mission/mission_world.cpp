// The mission world: start-up and shut-down of the mission module (the
// map-view icon pictures and a sound), setting up a mission from a mission
// file or a saved game, the empty world, and ending the world again.
#include <string>

#include "exe/common/guest_format.h"
#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/palette.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/common/guest_text.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/sound.h"
#include "exe/units/units.h"
#include "exe/objects/callbacks.h"

namespace game::exe {

namespace {

namespace mr = mission_record;


// The routine that answers 1 to anything; the start modes that check the
// record hand it the record's last byte.
constexpr uint32_t kReturnOne = ReturnOne.address;

struct IconFiles {
  uint32_t picture_line, palette_line;
};
constexpr IconFiles kIconLines[kMapIconRecordCount] = {{312, 322}, {338, 348}, {364, 374}, {390, 400}};

// True when the text at `at` ends within its `size`-byte field.
bool ends_within(GuestContext& ctx, uint32_t at, uint32_t size) {
  return read_guest_bytes_until_nul(ctx, at, size).size() < size;
}

// Formats `path` with `format` into `out`, a scratch of kFormatRoom bytes
// that stands for the game's 264-byte name buffer; false when the name
// wouldn't fit that buffer.
bool format_name(GuestContext& ctx, uint32_t out, uint32_t format, uint32_t path) {
  const uint32_t length = guest_wsprintf(ctx, out, format, path);
  return length < kMissionNameBufferSize;
}

void clear_scene(GuestContext& ctx) {
  ClearCellObjects(ctx);
  ClearInstances(ctx);
  ClearSceneObjects(ctx);
  ClearFileObjects(ctx);
  ClearMapDecorations(ctx);
}

// The texts of a record read from a file must end within their fields: the
// engine, the object loader and the script file name take them as they are.
bool record_texts_end_within_fields(GuestContext& ctx, uint32_t record) {
  return ends_within(ctx, record + mr::kScriptName, mr::kNameSize) &&
         ends_within(ctx, record + mr::kObjectSetName, mr::kNameSize) &&
         ends_within(ctx, record + mr::kEngineSetName, mr::kEngineSetNameSize);
}

void restart_music(GuestContext& ctx) {
  const int32_t device = GetMusicState(ctx);
  if (device == 1 || device == 2) StopMusic(ctx);
  if (OpenCdDevice(ctx) != 0) StartMusic(ctx);
}

void check_record(GuestContext& ctx) {
  call_guest<Cdecl, uint32_t(uint32_t)>(ctx, kReturnOne, static_cast<uint32_t>(ctx.read8(kMissionRecordFlag)));
}

}  // namespace

GUEST_BODY(InitMissionModule)(GuestContext& ctx) {
  ctx.write32(kMissionWorldActive, 0);
  for (uint32_t n = 0; n < kMapIconRecordCount; ++n) {
    const uint32_t record = map_icon_record(n);
    if (ReadFileToBlock(ctx, BuildDataPath(ctx, 4, kMapIconPictureNames[n]), record) == 0) {
      debug_log(ctx, kMissionSourceText, kIconLines[n].picture_line);
      return 0;
    }
    if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, kMapIconPaletteNames[n]), record + kMapIconPalette, 0, 255) ==
        0) {
      debug_log(ctx, kMissionSourceText, kIconLines[n].palette_line);
      return 0;
    }
    BuildPalette16(ctx, record + kMapIconPalette, record + kMapIconColourTable, IsRgb565(ctx));
  }
  ctx.write8(kMapIconCallCounter, 0);
  ctx.write8(kMapIconCallCounter + 1, 0);
  ctx.write8(kMapIconCallCounter + 2, 0);
  if (LoadSoundSlot(ctx, kMissionModuleSoundSlot, BuildDataPath(ctx, 8, kClickSoundName), 2,
                    GetOptionWord3(ctx), -1) == 0) {
    debug_log(ctx, kMissionSourceText, 424);
    return 0;
  }
  return 1;
}

GUEST_BODY(ShutdownMissionModule)(GuestContext& ctx) {
  for (uint32_t n = 0; n < kMapIconRecordCount; ++n) {
    if (FreeMemBlock(ctx, ctx.read_i32(map_icon_record(n))) == 0) debug_log(ctx, kMissionSourceText, 451 + n);
  }
  for (uint32_t n = 0; n < kMapIconRecordCount; ++n) {
    if (FreeMemBlock(ctx, ctx.read_i32(map_icon_record(n) + kMapIconColourTable)) == 0) {
      debug_log(ctx, kMissionSourceText, 460 + n);
    }
  }
  if (FreeSoundSlot(ctx, ctx.read_i32(kMissionModuleSoundSlot)) == 0) debug_log(ctx, kMissionSourceText, 469);
  return 1;
}

GUEST_BODY(LoadMission)(GuestContext& ctx, int32_t mode) {
  if (ctx.read32(kMissionWorldActive) != 0) return 1;
  const uint32_t mission = GetMissionFileName(ctx);
  if (read_guest_bytes_until_nul(ctx, mission, kMissionFileNameSize) ==
      read_guest_bytes_until_nul(ctx, kEmptyText, kMissionFileNameSize)) {
    debug_log(ctx, 0x4c182cu);
    debug_log(ctx, 0x4c1840u);
    if (SetUpMissionWorld(ctx) == 0) {
      debug_log(ctx, kMissionSourceText, 514);
      return 0;
    }
    return 1;
  }
  GuestFrame frame(ctx);
  const uint32_t handle = frame.alloc(4);
  const uint32_t name = frame.alloc(kFormatRoom);
  // The session's name comes from a saved game or from another machine. One
  // that runs past its field, or a file name longer than the game's 264-byte
  // buffer, would overrun that buffer: such a name counts as a file that
  // can't be opened.
  if (!ends_within(ctx, mission, kMissionFileNameSize) ||
      !format_name(ctx, name, kMissionFileFormat, BuildDataPath(ctx, 9, mission)) ||
      OpenFileRead(ctx, handle, name) == 0) {
    debug_log(ctx, kMissionSourceText, 536);
    return 0;
  }
  const uint32_t file = ctx.read32(handle);
  if (StartMission(ctx, file, mode) == 0) {
    debug_log(ctx, kMissionSourceText, 546);
    debug_log(ctx, 0x4c17dcu, name);
    CloseFileHandle(ctx, file);
    return 0;
  }
  CloseFileHandle(ctx, file);
  RemoveUnitsOfAbsentPlayers(ctx);
  ResetCellLinkBytes(ctx);
  return 1;
}

// The names set here are the game's own texts and fit the record's fields:
// they take the bounded copy every record text takes.
GUEST_BODY(SetUpMissionWorld)(GuestContext& ctx) {
  ctx.write32(kMissionMapRows, 40);
  ctx.write32(kMissionMapRowLength, 40);
  copy_guest_text(ctx, kMissionScriptName, kEmptyText, mr::kNameSize);
  ctx.write32(kMissionScriptBlock, 0xffffffffu);
  ctx.write32(kMissionWorldActive, 1);
  ctx.write8(kMissionType, 2);
  ctx.write32(kMissionCameraDistance, 19200);
  ctx.write8(kMissionPreviewCamera, 0);
  copy_guest_text(ctx, kMissionObjectSetName, kDefaultObjectSetName, mr::kNameSize);
  copy_guest_text(ctx, kMissionEngineSetName, kDefaultEngineSetName, mr::kEngineSetNameSize);
  ctx.write8(kMissionRecordFlag, 97);
  clear_scene(ctx);
  if (StartEngine(ctx, kMissionEngineSetName, kMissionObjectSetName) == 0) {
    debug_log(ctx, kMissionSourceText, 3100);
    return 0;
  }
  if (CreateUnitTable(ctx) == 0) {
    debug_log(ctx, kMissionSourceText, 3110);
    return 0;
  }
  if (CreateMap(ctx) == 0) {
    debug_log(ctx, kMissionSourceText, 3120);
    return 0;
  }
  return 1;
}

// Reads the mission block that SaveMissionState writes, step for step, then
// runs the mission script's start event. The world stays marked active when
// a step fails, so that EndMission releases what was built.
GUEST_BODY(StartMission)(GuestContext& ctx, uint32_t handle, int32_t mode) {
  ctx.write32(kMissionWorldActive, 1);
  clear_scene(ctx);
  ClearEffectPool(ctx);
  if (FileRead(ctx, handle, kMissionRecord, kMissionRecordSize) == 0) {
    debug_log(ctx, kMissionSourceText, 2824);
    return 0;
  }
  // The file's script block is stale: it names a block of the run that
  // saved it. Until the script is loaded there is none, so that EndMission
  // after a failed step below frees no block that now belongs to another.
  ctx.write32(kMissionScriptBlock, 0xffffffffu);
  if (!record_texts_end_within_fields(ctx, kMissionRecord) ||
      StartEngine(ctx, kMissionEngineSetName, kMissionScriptName) == 0) {
    debug_log(ctx, kMissionSourceText, 2834);
    return 0;
  }
  if (LoadMapCells(ctx, handle) == 0) {
    debug_log(ctx, kMissionSourceText, 2844);
    return 0;
  }
  if (LoadUnitTable(ctx, handle) == 0) {
    debug_log(ctx, kMissionSourceText, 2854);
    return 0;
  }
  if (LoadGameObjects(ctx, handle) == 0) {
    debug_log(ctx, kMissionSourceText, 2864);
    return 0;
  }
  {
    GuestFrame frame(ctx);
    const uint32_t name = frame.alloc(kFormatRoom);
    if (!format_name(ctx, name, kMissionPathFormat, BuildDataPath(ctx, 9, kMissionScriptName)) ||
        LoadScriptFile(ctx, kMissionScriptBlock, name) == 0) {
      debug_log(ctx, kMissionSourceText, 2878);
      return 0;
    }
  }
  ClearMissionMessage(ctx);
  SetScriptEventVar(ctx, 'A', 6);
  if (RunScript(ctx, ctx.read_i32(kMissionScriptBlock)) == 0) {
    debug_log(ctx, kMissionSourceText, 2896);
    return 0;
  }
  // Modes 1..4 go through the game's table; every other mode does nothing more.
  const uint32_t index = static_cast<uint32_t>(mode) - 1u;
  if (index < 4) {
    const uint32_t target = jump_table_target(ctx, kStartMissionModeTable, index);
    switch (target) {
      case kStartModeRecordCheck:
        check_record(ctx);
        break;
      case kStartModeCheckAndMusic:
        check_record(ctx);
        restart_music(ctx);
        break;
      case kStartModeMusic:
        restart_music(ctx);
        break;
      case kStartModeNothing:
        break;
      default:
        bad_jump_target(0x4195a0u, target);
    }
  }
  return 1;
}

int32_t CheckMissionRecord(GuestContext& ctx, uint32_t record) {
  if (!record_texts_end_within_fields(ctx, record)) {
    debug_log(ctx, "mission record: a text runs past its field");
    return 0;
  }
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kFormatRoom);
  if (!format_name(ctx, name, kMissionPathFormat, BuildDataPath(ctx, 9, record + mr::kScriptName)) ||
      FileExists(ctx, name) == 0) {
    debug_log(ctx, "mission record: no script file of its name");
    return 0;
  }
  return 1;
}

// Every step runs whatever the one before it gave.
GUEST_BODY(EndMission)(GuestContext& ctx) {
  if (ctx.read32(kMissionWorldActive) == 0) return 1;
  ctx.write32(kMissionWorldActive, 0);
  StopMusic(ctx);
  if (StopEngine(ctx) == 0) debug_log(ctx, kMissionSourceText, 611);
  if (FreeMap(ctx) == 0) debug_log(ctx, kMissionSourceText, 617);
  ReleaseAllModelSlots(ctx);
  if (FreeUnitTable(ctx) == 0) debug_log(ctx, kMissionSourceText, 629);
  if (StopAllEmitters(ctx) == 0) debug_log(ctx, kMissionSourceText, 635);
  const int32_t block = ctx.read_i32(kMissionScriptBlock);
  if (block != -1 && FreeMemBlock(ctx, block) == 0) debug_log(ctx, kMissionSourceText, 643);
  return 1;
}

GUEST_BODY(RefreshPlayerMapState)(GuestContext& ctx) {
  BeginPlayerUnitsTurn(ctx, GetCurrentPlayer(ctx));
  ResetCellsForRound(ctx, GetCurrentPlayer(ctx));
  return 1;
}

GUEST_BODY(ResetHoverMarks)(GuestContext& ctx) {
  ctx.write32(kEntryUnitCount, 0xffffffffu);
  ctx.write32(kEntryTurn, 0xffffffffu);
  return -1;
}

}  // namespace game::exe
