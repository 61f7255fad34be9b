// The mission record and the mission world: the one record that describes
// the mission being played, its accessors, reading it from a mission file,
// writing the whole mission block into a file, and starting and ending the
// world (map, units, scene, engine, script, music) that belongs to it.
//
// The routines other folders already call are declared in
// mission_record_decl.h, which this header includes.
#pragma once

#include <cstdint>

#include "cpu/routine.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/module.h"

namespace game::exe {

using namespace recomp;

// ---- the mission record ----

// MissionRecord: 864 bytes, packed; the first block of every mission file and
// of the mission part of every saved game, so every offset is part of both
// formats.
inline constexpr uint32_t kMissionRecordSize = 864;
namespace mission_record {
inline constexpr uint32_t kNextMissionName = 0x000;    // 261-byte text
inline constexpr uint32_t kScriptName = 0x105;         // 261-byte text
inline constexpr uint32_t kPlayerBalances = 0x20a;     // 4 x int32
inline constexpr uint32_t kSessionValueA = 0x21a;      // int32
inline constexpr uint32_t kSessionValueB = 0x21e;      // int32
inline constexpr uint32_t kMissionType = 0x222;        // byte, 1..5
inline constexpr uint32_t kPreviewCamera = 0x223;      // byte
inline constexpr uint32_t kCameraDistance = 0x224;     // int32
inline constexpr uint32_t kReserved = 0x228;           // 28 bytes
inline constexpr uint32_t kObjectSetName = 0x244;      // 261-byte text
inline constexpr uint32_t kEngineSetName = 0x349;      // 10-byte text
inline constexpr uint32_t kScriptBlock = 0x353;        // int32, -1 for none
// int32: the map's number of rows, its extent in y (the record's mapWidth,
// answered by GetMissionMapWidth; the map grid makes it MapHeight).
inline constexpr uint32_t kMapRows = 0x357;
// int32: the cells in a row, the extent in x (mapHeight, GetMissionMapHeight;
// the map grid's MapWidth).
inline constexpr uint32_t kMapRowLength = 0x35b;
inline constexpr uint32_t kRecordFlag = 0x35f;         // byte
inline constexpr uint32_t kNameSize = 261;             // the three long texts
inline constexpr uint32_t kEngineSetNameSize = 10;
inline constexpr uint32_t kReservedSize = 28;
}  // namespace mission_record

inline constexpr uint32_t kMissionScriptName = kMissionRecord + mission_record::kScriptName;        // 0x4fcfd5
inline constexpr uint32_t kMissionPlayerBalances = kMissionRecord + mission_record::kPlayerBalances;
inline constexpr uint32_t kMissionSessionValueA = kMissionRecord + mission_record::kSessionValueA;
inline constexpr uint32_t kMissionSessionValueB = kMissionRecord + mission_record::kSessionValueB;
inline constexpr uint32_t kMissionType = kMissionRecord + mission_record::kMissionType;
inline constexpr uint32_t kMissionPreviewCamera = kMissionRecord + mission_record::kPreviewCamera;
inline constexpr uint32_t kMissionCameraDistance = kMissionRecord + mission_record::kCameraDistance;
inline constexpr uint32_t kMissionObjectSetName = kMissionRecord + mission_record::kObjectSetName;  // 0x4fd114
inline constexpr uint32_t kMissionEngineSetName = kMissionRecord + mission_record::kEngineSetName;  // 0x4fd219
inline constexpr uint32_t kMissionScriptBlock = kMissionRecord + mission_record::kScriptBlock;      // 0x4fd223
inline constexpr uint32_t kMissionRecordFlag = kMissionRecord + mission_record::kRecordFlag;        // 0x4fd22f
static_assert(kMissionMapRows == kMissionRecord + mission_record::kMapRows);
static_assert(kMissionMapRowLength == kMissionRecord + mission_record::kMapRowLength);

// 1 while a mission world is set up; directly behind the record, never saved.
inline constexpr uint32_t kMissionWorldActive = 0x4fd230u;

// ---- the map-view icon pictures ----

// Four 1036-byte records: +0 the picture set's memory block, +4 the 1028-byte
// palette record, +0x408 the memory block of the 16-bit colour table.
inline constexpr uint32_t kMapIconPictures = 0x4fd234u;
inline constexpr uint32_t kMapIconRecordSize = 1036;
inline constexpr uint32_t kMapIconPalette = 4;
inline constexpr uint32_t kMapIconColourTable = 0x408;
inline constexpr uint32_t kMapIconRecordCount = 4;
inline constexpr uint32_t map_icon_record(uint32_t n) { return kMapIconPictures + n * kMapIconRecordSize; }

// Raised by the cell info panel; cleared at start-up with the two bytes behind it.
inline constexpr uint32_t kMapIconCallCounter = 0x4fe264u;
// The sound loaded at start-up (no routine plays it).
inline constexpr uint32_t kMissionModuleSoundSlot = 0x4fe268u;

// The in-game screen's two hover marks that ResetHoverMarks clears.

// ---- game data of this module ----

inline constexpr uint32_t kMissionSourceText = 0x4c179cu;   // source-file name of the log lines
inline constexpr uint32_t kDefaultObjectSetName = 0x4c197cu;
inline constexpr uint32_t kDefaultEngineSetName = 0x4c1978u;
inline constexpr uint32_t kMissionFileFormat = 0x4c1808u;
// Picture and palette file names of the four icon records.
inline constexpr uint32_t kMapIconPictureNames[kMapIconRecordCount] = {0x4c17d4u, 0x4c1764u, 0x4c1754u, 0x4c1744u};
inline constexpr uint32_t kMapIconPaletteNames[kMapIconRecordCount] = {0x4c1780u, 0x4c175cu, 0x4c174cu, 0x4c173cu};
// StartMission's follow-up by start mode 1..4, and the case bodies it names.
inline constexpr uint32_t kStartMissionModeTable = 0x41980cu;
inline constexpr uint32_t kStartModeRecordCheck = 0x419789u;
inline constexpr uint32_t kStartModeCheckAndMusic = 0x419790u;
inline constexpr uint32_t kStartModeMusic = 0x419795u;
inline constexpr uint32_t kStartModeNothing = 0x41979au;

// Mission and script file names are formatted into buffers of this size.
inline constexpr uint32_t kMissionNameBufferSize = 264;

// ---- accessors of the record ----

GUEST_ROUTINE(GetMissionScriptPath, 0x419a30, Cdecl, uint32_t());
// Stores entry `index` (unchecked; 0..3 are the players) and returns `value`.
GUEST_ROUTINE(SetMissionPlayerSetting, 0x419af0, Cdecl, int32_t(int32_t index, int32_t value));
GUEST_ROUTINE(GetMissionPlayerSetting, 0x419b00, Cdecl, int32_t(int32_t index));
GUEST_ROUTINE(SetMissionValueA, 0x419b40, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(GetMissionValueA, 0x419b50, Cdecl, int32_t());
GUEST_ROUTINE(SetMissionValueB, 0x419b60, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(GetMissionValueB, 0x419b70, Cdecl, int32_t());
// The mission type byte (1 skips the deployment round); the setter keeps the
// upper bytes of EAX, the getter zero-extends.
GUEST_ROUTINE(SetSkipDeploymentFlag, 0x419ab0, Cdecl, uint8_t(uint32_t value));
GUEST_ROUTINE(GetSkipDeploymentFlag, 0x419ac0, Cdecl, uint32_t());
// The preview camera preset byte.
GUEST_ROUTINE(SetMissionOptionB, 0x419b20, Cdecl, uint8_t(uint32_t value));
GUEST_ROUTINE(GetMissionOptionB, 0x419b30, Cdecl, uint32_t());
// The camera distance limit.
GUEST_ROUTINE(SetMissionValueC, 0x419b80, Cdecl, int32_t(int32_t value));
GUEST_ROUTINE(GetMissionValueC, 0x419b90, Cdecl, int32_t());
// Stores both map sizes; returns the number of rows.
GUEST_ROUTINE(SetMissionMapSize, 0x419a70, Cdecl, int32_t(int32_t rows, int32_t row_length));
// The record's last byte; the getter replaces only AL.
GUEST_ROUTINE(SetMissionRecordFlag, 0x419a90, Cdecl, uint8_t(uint32_t value));
GUEST_ROUTINE(GetMissionRecordFlag, 0x419aa0, Cdecl, uint8_t());

// Reads the record alone from the mission file at `path`; 1, or 0. A short
// read counts as read.
GUEST_ROUTINE(ReadMissionRecord, 0x419520, Cdecl, int32_t(uint32_t path));

// ---- the mission world ----

// Loads the map-view icon pictures and the module's sound; 1, or 0 at the
// first file that fails.
GUEST_ROUTINE(InitMissionModule, 0x417790, Cdecl, int32_t());
// Frees what InitMissionModule loaded; 1.
GUEST_ROUTINE(ShutdownMissionModule, 0x417a50, Cdecl, int32_t());
// Sets up the world of the session's mission (a mission file, or the empty
// world when there is none) unless one is set up; 1, or 0 on failure.
GUEST_ROUTINE(LoadMission, 0x417bd0, Cdecl, int32_t(int32_t mode));
// The empty 40 x 40 world without a script; 1, or 0.
GUEST_ROUTINE(SetUpMissionWorld, 0x4198e0, Cdecl, int32_t());
// The current player's units and cells made ready for the round; 1.
GUEST_ROUTINE(RefreshPlayerMapState, 0x419d50, Cdecl, int32_t());
// Sets both in-game hover marks to -1; -1.
GUEST_ROUTINE(ResetHoverMarks, 0x419d80, Cdecl, int32_t());

}  // namespace game::exe

namespace game::exe {

// ---- bank text references ----

// The room ResolveBankTextReference and CopyHashMarkedText give their
// destination: its callers pass buffers of at least this many bytes. A
// longer result is cut to it (terminator included).
inline constexpr uint32_t kResolvedTextSize = 512;
// The marker put before a resolved reference ("#" and six characters).
inline constexpr uint32_t kHashMarkerText = 0x4c18b0u;
inline constexpr uint32_t kHashMarkerLength = 7;
inline constexpr uint32_t kReferencedTextBank = 4;

// Copies the marker body of a marked text (or the text itself) into `out`; 1.
GUEST_ROUTINE(CopyHashMarkedText, 0x419cf0, Cdecl, int32_t(uint32_t text, uint32_t out));

}  // namespace game::exe

namespace game::exe {

// ---- the map view ----

// The frame counter whose bit 0 drives the slow blinking (every 100 ms).
// The icon records the map view draws from.
inline constexpr uint32_t kCellIconRecord = 0;       // icons 1 to 3
inline constexpr uint32_t kClassIconRecord = 1;      // cell-class icons
inline constexpr uint32_t kUnitIconRecord = 2;       // unit owner and state icons, object markers
inline constexpr uint32_t kNeighbourIconRecord = 3;  // neighbour markers

// Game data the cell walk reads: its jump tables and label texts.
inline constexpr uint32_t kTerrainLabelTable = 0x418e3cu;   // 11 entries
inline constexpr uint32_t kClassIconIndexTable = 0x418ea8u; // 100 bytes
inline constexpr uint32_t kClassIconTable = 0x418e68u;      // 16 entries
inline constexpr uint32_t kOwnerIconTable = 0x418f0cu;      // 4 entries
inline constexpr uint32_t kNeighbourGroupTable = 0x418f1cu; // 8 entries

// Hands the view to the engine, draws the scene objects and renders the
// frame (render 0: only the objects, and the camera unlocked); 1.
GUEST_ROUTINE(RedrawView, 0x417e10, Cdecl,
              int32_t(uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t render, int32_t scene_argument));
// The information layer over the 3D map view: per cell its icons, or in a
// label mode a short text; the scene-object numbers in label mode 3; the
// neighbour markers while they are placed. 1, or 0 at an inconsistent cell.
GUEST_ROUTINE(DrawCellInfo, 0x417e70, Cdecl,
              int32_t(uint32_t pixels, int32_t pitch, uint32_t label_mode, int32_t view_x, int32_t view_y,
                      int32_t view_width, int32_t view_height, int32_t cursor_x, int32_t cursor_y, int32_t font,
                      int32_t class_icons));
// Over the mission preview: a marker on every cell in state 3, an icon by
// object kind and the object's name on the two selected cells. 1, or 0 when
// a marked cell has no ground object.
GUEST_ROUTINE(DrawMapObjectLabels, 0x418f40, Cdecl,
              int32_t(uint32_t pixels, int32_t pitch, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t font, int32_t left, int32_t top, int32_t width, int32_t height));

}  // namespace game::exe
