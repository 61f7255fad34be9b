#include "exe/saves/saved_games.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "exe/common/file_words.h"
#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "kernel32/game_file.h"
#include "host/heap.h"
#include "loader/imports.h"
#include "host/paths.h"
#include "host/script.h"
#include "sys/host_files.h"

namespace game::exe {

namespace {

constexpr uint32_t kNameSize = 260;
// BuildDataPath's paths fit in 260 bytes; the temporary file adds ".tmp".
constexpr uint32_t kPathSize = 272;
constexpr char kTemporarySuffix[] = ".tmp";
constexpr uint32_t kGameModeAt = kSavePlayerBlockAt + 464;
constexpr uint32_t kNetworkByteAt = kSavePlayerBlockAt + 466;
constexpr uint32_t kMapSizeAt = kSaveMissionRecordAt + mission_record::kMapRows;  // rows, then row length
constexpr uint32_t kNetworkCheckFrom = 150;  // the session layer's value after start-up
// The mission part's blocks, the largest file a load reads, and the piece
// in which it is read before it is checked.
constexpr uint32_t kMapCellsAt = kSaveMissionRecordAt + kMissionRecordSize;
constexpr uint32_t kSaveGameObjectBytes = kSceneModuleBlockSize + kSavedSceneObjectBytes + kSavedCellObjectBytes;
constexpr uint32_t kMostSaveBytes = kSaveFixedBytes + kMapCellSize * kMostMapCells;
constexpr uint32_t kStageChunk = 4096;
constexpr int32_t kOverlayState = 5;

// The screen states the game's screens have: 1 to 6 and 8 (7 only ever
// names a return); below the current one there may be none, except below
// the overlay, whose back button returns to it.
bool screen_state(int32_t state) { return state >= 1 && state <= 8 && state != 7; }
bool screen_states_sound(int32_t current, int32_t previous) {
  return screen_state(current) && (screen_state(previous) || (previous == 0 && current != kOverlayState));
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kSaveSlotCount; }

// The slot's file with its folder, into the kPathSize-byte buffer `path`.
void slot_path(GuestContext& ctx, int32_t slot, uint32_t name, uint32_t path) {
  BuildSaveFileName(ctx, slot, name);
  copy_guest_text(ctx, path, BuildDataPath(ctx, kSaveDirectory, name), kNameSize);
}

std::string guest_field(GuestContext& ctx, uint32_t at, uint32_t size) {
  std::string bytes(size, '\0');
  copy_from_guest(ctx, bytes.data(), at, size);
  return bytes;
}

// The bytes of the file that a load reads, up to the size of the largest
// saved game (an older, longer file keeps a tail no load reads); the file is
// at its start again afterwards. A file that cannot be sized or read whole
// cannot be checked, so it is refused rather than loaded unchecked.
bool stage_saved_game(GuestContext& ctx, uint32_t handle, std::string& bytes) {
  GuestFrame frame(ctx);
  const uint32_t size_word = frame.alloc(4);
  const uint32_t chunk = frame.alloc(kStageChunk);
  if (FileSize(ctx, handle, size_word) == 0) return false;
  const uint32_t size = std::min(ctx.read32(size_word), kMostSaveBytes);
  bytes.resize(size);
  for (uint32_t at = 0; at < size; at += kStageChunk) {
    const uint32_t count = std::min(kStageChunk, size - at);
    if (FileRead(ctx, handle, chunk, count) == 0) return false;
    copy_from_guest(ctx, &bytes[at], chunk, count);
  }
  return FileSeek(ctx, handle, -static_cast<int32_t>(size)) == 0;
}

// Runs `check` with the engine started as the file's mission would start it
// (the record at `record`), so that the names the file gives are looked up
// where the mission would find them; a refused file gets the engine of the
// running game back.
template <class Check>
bool with_engine_of(GuestContext& ctx, uint32_t record, Check check) {
  const uint32_t started = ctx.read32(kEngineStartedFlag);
  const std::string scenery = guest_field(ctx, kLastSceneryName, kLastSceneryNameSize);
  const std::string path = guest_field(ctx, kLastMissionPath, kLastMissionPathSize);
  const bool engine = StartEngine(ctx, record + mission_record::kEngineSetName,
                                  record + mission_record::kScriptName) != 0;
  if (engine && check()) return true;
  const bool unchanged = started != 0 && ctx.read32(kEngineStartedFlag) != 0 &&
                         guest_field(ctx, kLastSceneryName, kLastSceneryNameSize) == scenery &&
                         guest_field(ctx, kLastMissionPath, kLastMissionPathSize) == path;
  if (!unchanged) {
    if (started == 0) {
      StopEngine(ctx);
    } else {
      GuestFrame frame(ctx);
      const uint32_t last_scenery = frame.alloc(kLastSceneryNameSize);
      const uint32_t last_path = frame.alloc(kLastMissionPathSize);
      copy_to_guest(ctx, last_scenery, scenery.data(), kLastSceneryNameSize);
      copy_to_guest(ctx, last_path, path.data(), kLastMissionPathSize);
      const bool mission = ctx.read32(kMissionWorldActive) != 0;
      StopEngine(ctx);
      if (StartEngine(ctx, mission ? kMissionEngineSetName : last_scenery,
                      mission ? kMissionScriptName : last_path) == 0)
        debug_log(ctx, "LoadGame: the running game's engine not started again", kSaveSourceText);
    }
    copy_to_guest(ctx, kLastSceneryName, scenery.data(), kLastSceneryNameSize);
    copy_to_guest(ctx, kLastMissionPath, path.data(), kLastMissionPathSize);
  }
  return false;
}

// A saved game is data from outside: before anything of it replaces the
// running game, every block the load reads must be there for the map size
// the record names, a network game's file must be this session's, and every
// count, text and name the mission's start takes from it must hold.
bool saved_game_sound(GuestContext& ctx, std::string_view file) {
  if (file.size() < kMapCellsAt) return false;
  const auto byte = [&](uint32_t at) { return static_cast<uint8_t>(file[at]); };
  const auto word = [&](uint32_t at) { return static_cast<int32_t>(file_word32(file, at)); };
  const uint32_t network = ctx.read32(kVersionNumber);
  if (network >= kNetworkCheckFrom && byte(kGameModeAt) != 1 && byte(kNetworkByteAt) != network) return false;
  const int32_t rows = word(kMapSizeAt), row_length = word(kMapSizeAt + 4);
  // the area in 64 bits: the save's sides could wrap a 32-bit product under the limit
  if (rows <= 0 || row_length <= 0 || int64_t{rows} * row_length > kMostMapCells) return false;
  const uint32_t cells = static_cast<uint32_t>(rows * row_length);
  if (file.size() < kSaveFixedBytes + kMapCellSize * cells) return false;

  const uint32_t units_at = kMapCellsAt + kMapCellSize * cells;
  const uint32_t section_at = units_at + kUnitTableBytes;
  // The screen words are put in place as they stand: a state no screen
  // has would leave the game with nothing to draw or to answer the player.
  const uint32_t screen_at = section_at + kSaveGameObjectBytes;
  if (!screen_states_sound(word(screen_at + (kScreenState - kRequestedScreen)),
                           word(screen_at + (kPreviousScreenState - kRequestedScreen))))
    return false;
  const std::string_view section = file.substr(section_at, kSaveGameObjectBytes);
  GuestFrame frame(ctx);
  const uint32_t record = frame.alloc(kMissionRecordSize);
  copy_to_guest(ctx, record, file.data() + kSaveMissionRecordAt, kMissionRecordSize);
  const std::string_view map_cells = file.substr(kMapCellsAt, kMapCellSize * cells);
  if (CheckMissionRecord(ctx, record) == 0 || CheckMapCells(ctx, map_cells, static_cast<uint32_t>(row_length)) == 0)
    return false;
  return with_engine_of(ctx, record, [&] {
    return CheckGameObjects(ctx, record, section) != 0 &&
           CheckUnitTable(ctx, file.substr(units_at, kUnitTableBytes), map_cells,
                          static_cast<uint32_t>(row_length),
                          word(section_at + (kCellObjectCount - kSceneModuleBlock))) != 0;
  });
}

// A load that fails is told: the game itself only leaves the overlay, and
// the player, seeing the game go on as before (or cut short), would not
// know that the chosen game was never loaded.
void say(GuestContext& ctx, const char* text) {
  if (ctx.host != nullptr) show_notice(*ctx.host, text);
}
constexpr char kRefusedText[] = "The saved game could not be loaded; the game goes on as it was.";
constexpr char kCutShortText[] = "The saved game could not be loaded to its end.";

using SaveStep = int32_t (*)(GuestContext&, uint32_t);

// A save that fails is told, with the file on the player's disk and the
// system's words for why: the game itself only goes back to the map, and a
// player saving into a folder no one may write to would lose the round
// without knowing it.
void say_not_saved(GuestContext& ctx, uint32_t path) {
  if (ctx.host == nullptr) return;  // no window to tell it in (a run without a host)
  const std::string guest_path = read_guest_cstr(ctx, path);
  std::string file = recomp::guest_path_to_host(ctx, guest_path);
  if (file.empty()) file = guest_path;
  const std::string& refusal = recomp::file_tables(*ctx.host).refusal;
  std::string text = "The game could not be saved in " + file + (refusal.empty() ? "" : ": " + refusal) + ".";
  if (recomp::sys::entry_kind(file) == recomp::sys::EntryKind::file) text += " The game saved there before is kept.";
  show_notice(*ctx.host, text);
}

}  // namespace

GUEST_BODY(SetSaveKind)(GuestContext& ctx, int32_t kind) {
  ctx.write32(kSaveKind, static_cast<uint32_t>(kind));
  return kind;
}

GUEST_BODY(GetSaveSlotLabel)(GuestContext&, int32_t slot) {
  return valid_slot(slot) ? save_slot(slot) + kSaveSlotLabel : 0u;
}

GUEST_BODY(GetSaveSlotInUse)(GuestContext& ctx, int32_t n) { return ctx.read32(save_slot(n) + kSaveSlotInUse); }

GUEST_BODY(BuildSaveFileName)(GuestContext& ctx, int32_t slot, uint32_t dest) {
  GuestFrame frame(ctx);
  // The prefix and the name formats are texts of the user's copy: the game
  // formats them into 260 bytes, which a long one would run past into the
  // caller's path and handle. The prefix gets wsprintfA's whole room and the
  // name is cut to the 260 bytes every caller gives.
  const uint32_t prefix = frame.alloc(kFormatRoom);
  guest_wsprintf(ctx, prefix, GetGameVariant(ctx) == 1 ? kSavePrefixAddon : kSavePrefixPlain);
  const int32_t kind = ctx.read_i32(kSaveKind);
  const uint32_t file_format = kind == 2 || kind == 3 ? kSaveFileFormatB : kind == 4 ? kSaveFileFormatC : kSaveFileFormat;
  format_bounded_text(ctx, dest, kNameSize, file_format, {prefix, static_cast<uint32_t>(slot)});
}

GUEST_BODY(FormatSaveSlotLabel)(GuestContext& ctx, int32_t number, uint32_t text, uint32_t dest) {
  guest_wsprintf(ctx, dest, kSaveLabelFormat, number, 95, text);
}

GUEST_BODY(WriteSaveHeader)(GuestContext& ctx, uint32_t handle) {
  if (FileWrite(ctx, handle, kSaveNameBuffer, kSaveNameSize) == 0) {
    debug_log(ctx, 0x4bfcd8u, 1174, kSaveSourceText);
    return 0;
  }
  return 1;
}

GUEST_BODY(ReadSaveHeader)(GuestContext& ctx, uint32_t handle) {
  if (FileRead(ctx, handle, kSaveNameBuffer, kSaveNameSize) == 0) {
    debug_log(ctx, 0x4c0510u, 1152, kSaveSourceText);
    return 0;
  }
  return 1;
}

GUEST_BODY(SaveGame)(GuestContext& ctx, int32_t slot) {
  ReleaseAllModelSlots(ctx);
  // The slot picks a record of the 40-slot table by its number; another
  // number would have its in-use word and label read and written outside
  // the table.
  if (!valid_slot(slot)) return 0;
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameSize);
  const uint32_t path = frame.alloc(kPathSize);
  const uint32_t temporary = frame.alloc(kPathSize);
  const uint32_t handle_word = frame.alloc(4);
  slot_path(ctx, slot, name, path);
  guest_wsprintf(ctx, kSaveNameBuffer, texts::kFormatOneText, save_slot(slot) + kSaveSlotLabel);

  // The game is written beside the slot's file and put in its place only
  // when every block is written: a failed save keeps the earlier game.
  const uint32_t length = copy_guest_text(ctx, temporary, path, kNameSize);
  copy_to_guest(ctx, temporary + length, kTemporarySuffix, sizeof kTemporarySuffix);
  RemoveFile(ctx, temporary);
  if (ctx.host != nullptr) recomp::file_tables(*ctx.host).refusal.clear();
  if (OpenFileReadWrite(ctx, handle_word, temporary) == 0) {
    debug_log(ctx, 0x4c26f0u, 1309, kSaveSourceText);
    say_not_saved(ctx, path);
    return 0;
  }
  const uint32_t handle = ctx.read32(handle_word);
  struct Step {
    SaveStep write;
    int line;
    uint32_t message;
  };
  const Step steps[] = {
      {[](GuestContext& c, uint32_t h) { return WriteSaveHeader(c, h); }, 1319, 0x4c5d30u},
      {[](GuestContext& c, uint32_t h) { return SavePlayerState(c, h); }, 1329, 0x4c5d1cu},
      {[](GuestContext& c, uint32_t h) { return SaveTurnScreenState(c, h); }, 1339, 0x4c5d0cu},
      {[](GuestContext& c, uint32_t h) { return SaveRosters(c, h); }, 1349, 0x4c5cfcu},
      {[](GuestContext& c, uint32_t h) { return SaveMissionState(c, h); }, 1359, 0x4c5cecu},
      {[](GuestContext& c, uint32_t h) { return SaveRequestedScreen(c, h); }, 1369, 0x4c5cd8u},
      {[](GuestContext& c, uint32_t h) { return SaveScriptState(c, h); }, 1379, 0x4c5cccu},
      {[](GuestContext& c, uint32_t h) { return SaveGoalBlock(c, h); }, 1389, 0x4c5cb4u},
  };
  for (const Step& step : steps) {
    if (step.write(ctx, handle) == 0) {
      debug_log(ctx, step.message, step.line, kSaveSourceText);
      CloseFileHandle(ctx, handle);
      RemoveFile(ctx, temporary);
      say_not_saved(ctx, path);
      return 0;
    }
  }
  CloseFileHandle(ctx, handle);
  using MoveFileFn = uint32_t(uint32_t, uint32_t);
  if (call_guest<Stdcall, MoveFileFn>(ctx, import_slot_address(ctx, "kernel32.dll", "MoveFileA"), temporary, path) ==
      0) {
    debug_log(ctx, "SaveGame: couldn't put the saved game in place", kSaveSourceText);
    RemoveFile(ctx, temporary);
    say_not_saved(ctx, path);
    return 0;
  }
  // Only now, where the game sets it before opening the file: a save that
  // fails keeps the slot's earlier game, or none, and its word says so.
  ctx.write32(save_slot(slot) + kSaveSlotInUse, 1);
  return 1;
}

GUEST_BODY(LoadGame)(GuestContext& ctx, int32_t slot) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameSize);
  const uint32_t path = frame.alloc(kPathSize);
  const uint32_t handle_word = frame.alloc(4);
  slot_path(ctx, slot, name, path);
  if (FileExists(ctx, path) == 0) return 0;
  if (OpenFileReadPlain(ctx, handle_word, path) == 0) {
    debug_log(ctx, 0x4c5dfcu, 1544, kSaveSourceText);
    say(ctx, kRefusedText);
    return 0;
  }
  const uint32_t handle = ctx.read32(handle_word);
  auto fail = [&](uint32_t message, int line) {
    debug_log(ctx, message, line, kSaveSourceText);
    CloseFileHandle(ctx, handle);
    say(ctx, kCutShortText);
    return 0;
  };
  // The whole file is checked before the first block replaces anything: a
  // file refused here leaves the game in play as it was.
  {
    std::string file;
    if (!stage_saved_game(ctx, handle, file) || !saved_game_sound(ctx, file)) {
      CloseFileHandle(ctx, handle);
      say(ctx, kRefusedText);
      return 0;
    }
  }
  if (ReadSaveHeader(ctx, handle) == 0) return fail(0x4c5ca0u, 1554);
  if (LoadPlayerState(ctx, handle) == 0) return fail(0x4c5de8u, 1564);
  if (LoadTurnScreenState(ctx, handle) == 0) return fail(0x4c5dd8u, 1587);
  if (LoadRosters(ctx, handle) == 0) return fail(0x4c5dc8u, 1597);
  EndMission(ctx);
  if (StartMission(ctx, handle, 4) == 0) return fail(0x4c17f8u, 1609);
  if (LoadRequestedScreen(ctx, handle) == 0) return fail(0x4c5db4u, 1619);
  if (LoadScriptState(ctx, handle) == 0) return fail(0x4c5da8u, 1629);
  if (LoadGoalBlock(ctx, handle) == 0) return fail(0x4c5d90u, 1639);
  if (RecomputeUnitVisibility(ctx, static_cast<uint32_t>(GetCurrentPlayer(ctx))) == 0)
    return fail(0x4c5d7cu, 1649);
  CloseFileHandle(ctx, handle);
  return 1;
}

GUEST_BODY(LoadGameAndResume)(GuestContext& ctx, int32_t slot) {
  // The model slots go when the load ends the running mission; a refused
  // file keeps them with the rest of the game.
  const int32_t before = GetPreviousScreenState(ctx);
  if (LoadGame(ctx, slot) == 0) return 0;
  SetGameViewModeTwo(ctx);
  const int32_t after = GetPreviousScreenState(ctx);
  // The screen under the overlay when the game was saved (3 in-game, 2
  // between missions) and the one it is loaded from pick the way back.
  int32_t code = 0;
  if (after == 3) code = before == 1 ? 12 : before == 3 ? 13 : before == 4 ? 21 : 0;
  else if (after == 2) code = before == 1 ? 14 : before == 3 ? 15 : before == 4 ? 20 : 0;
  if (code != 0) RequestScreen(ctx, code);
  else if (after == 3 || after == 2)
    debug_log(ctx, texts::kLogFormat, 0x4c5d44u, after == 3 ? 1483 : 1461, kSaveSourceText);
  else
    debug_log(ctx, texts::kLogFormat, 0x4c5d58u, 1453, kSaveSourceText);
  return 1;
}

GUEST_BODY(ReadSaveSlotList)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameSize);
  const uint32_t path = frame.alloc(kPathSize);
  const uint32_t handle_word = frame.alloc(4);
  // The empty-slot label takes a bank text of any length: it is formatted
  // here, in wsprintfA's whole room, and cut to the name buffer, which a
  // long text would run past; the slot's label keeps what its 128 bytes
  // hold, as it does for a name read from a file.
  const uint32_t line = frame.alloc(1024);
  const uint32_t size_word = frame.alloc(4);
  auto list_empty = [&](int32_t slot) {
    FormatSaveSlotLabel(ctx, slot, GetBankText(ctx, 1), line);
    copy_guest_text(ctx, kSaveNameBuffer, line, kSaveNameSize);
    copy_guest_text(ctx, save_slot(slot) + kSaveSlotLabel, kSaveNameBuffer, kSaveSlotLabelSize);
    ctx.write32(save_slot(slot) + kSaveSlotInUse, 0);
  };
  for (int32_t slot = 0; slot < kListedSaveSlots; ++slot) {
    const uint32_t record = save_slot(slot);
    slot_path(ctx, slot, name, path);
    if (OpenFileReadPlain(ctx, handle_word, path) == 0) {
      list_empty(slot);
      continue;
    }
    const uint32_t handle = ctx.read32(handle_word);
    // A file too short to hold a name text is no saved game: its slot is
    // listed as an empty one rather than under the name last read.
    if (FileSize(ctx, handle, size_word) != 0 && ctx.read32(size_word) < kSaveNameSize) {
      CloseFileHandle(ctx, handle);
      list_empty(slot);
      continue;
    }
    if (ReadSaveHeader(ctx, handle) == 0) {
      debug_log(ctx, 0x4c5ca0u, 1106, kSaveSourceText);
      CloseFileHandle(ctx, handle);
      return 0;
    }
    if (CloseFileHandle(ctx, handle) == 0) {
      debug_log(ctx, 0x4c04d4u, 1116, kSaveSourceText);
      return 0;
    }
    // The name text comes from the file and may be longer than the label or
    // hold no zero at all: its first 127 characters at most, so that it
    // never runs into the next slot's record.
    copy_guest_text(ctx, record + kSaveSlotLabel, kSaveNameBuffer, kSaveSlotLabelSize);
    ctx.write32(record + kSaveSlotInUse, 1);
  }
  return 1;
}

GUEST_BODY(CheckAutoSaveFile)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameSize);
  const uint32_t path = frame.alloc(kPathSize);
  slot_path(ctx, 32, name, path);
  if (FileExistsPlain(ctx, path) != 0) {
    if (RemoveFile(ctx, path) == 0) debug_log(ctx, 0x4c3d94u, 1245, kSaveSourceText);
    ctx.write32(save_slot(32) + kSaveSlotInUse, 0);
  }
  return 1;
}

}  // namespace game::exe
