// The synthetic campaign read by the game's own readers: the new game finds
// the first mission, the record reads field by field, and the whole mission
// block loads through LoadMission with the real map, unit and object-table
// readers and the real script, the engine and the 3D instances stood in;
// and the engine starts on the missions' engine set.
//
// The engine's headers read as the software build's: the engine set is
// started in Kovra.dll.
#define ENGINE_NS kovra
#define ENGINE_LIBRARY Kovra

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "engine/interface/body_entries.h"
#include "engine/interface/interface.h"
#include "engine/objects/draw_lists.h"
#include "engine/startup/startup.h"
#include "engine/state/render_state.h"
#include "engine/textures/texture_directory.h"
#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/image_data.h"
#include "exe/display/bitmaps.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/effects/effects.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/entry/game_main.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"
#include "exe/units/unit_occupancy.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "loader/imports.h"
#include "kostrab/support_exports.h"
#include "pe/pe_image.h"
#include "synthetic_file_objects.h"
#include "synthetic_files.h"
#include "synthetic_fixture.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_switch_tables.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using namespace game::exe;

constexpr uint32_t kCrtBase = 0x30000000u;
constexpr uint32_t kImageTexts = 0x08000000u;  // the image-data entries' texts
constexpr uint32_t kPath = 0x08100000u;

constexpr int32_t kCells = 16 * 16;

class SyntheticMissionTest : public SyntheticFixture<recomp::testkit::GuestTest> {
 protected:
  SyntheticMissionTest() {
    host().game_folder = folder_.path();
    Files files;
    add_start_up_files(files);
    add_campaign_files(files);
    write_folder(files, folder_.path());

    for (const auto& [at, text] : start_up_texts()) plant_cstr(at, text);
    for (const auto& [at, text] : campaign_texts()) plant_cstr(at, text);
    std::vector<std::pair<std::string, std::string>> image_texts = start_up_image_texts();
    for (const auto& t : campaign_image_texts()) image_texts.push_back(t);
    plant_image_texts(image_texts, kImageTexts, 0x100);

    plant_file_imports(kCrtBase);
    plant_code_tables();

    call(InitPathTable);
    call(SetLanguageName, kDialogLanguageName);
    // The unit types the missions' units are of.
    call(ResetUnitClassTable);
    EXPECT_EQ(call(LoadUnitDefinitions, kUnitDefinitionsFile), 1);
  }

  std::string text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 4096); }
  // The full name of a mission file as LoadMission forms it.
  uint32_t mission_path(const char* name) {
    guest_wsprintf(ctx, kPath, kMissionFileFormat, BuildDataPath(ctx, kMissionDirectory, plant_cstr(kPath + 0x400, name)));
    return kPath;
  }

  // The game-data start-up's tables, without the engine: the scene tables'
  // blocks; the engine, its resources, the 3D instances (objects of the object
  // library) and the effects stood in.
  void set_up_scene_tables() {
    const struct {
      uint32_t block, table, bytes;
    } tables[] = {{kInstanceBlock, kInstanceTable, kInstanceBlockBytes},
                  {kSceneObjectBlock, kSceneObjectTable, kSceneObjectBlockBytes},
                  {kFileObjectBlock, kFileObjectTable, kFileObjectBlockBytes},
                  {kCellObjectBlock, kCellObjectTable, kCellObjectBlockBytes},
                  {kDecorationBlock, kDecorationTable, kDecorationBlockBytes}};
    for (const auto& t : tables) {
      ASSERT_EQ(call(AllocMemBlock, t.block, t.bytes, 0u), 1);
      plant32(t.table, ctx.read32(memory_block_entry(ctx.read_i32(t.block)) + kBlockData));
    }
    stand_in(StartEngine, [this](GuestContext& c, uint32_t scenery, uint32_t) {
      engine_set_ = recomp::read_guest_bytes_until_nul(c, scenery, 16);
      return 1;
    });
    stand_in(FindEngineResource, [](GuestContext&, uint32_t) { return 0; });
    // The game's switch from a site's marker to its feature model: ten
    // bodies, marker 80 the last in code order.
    for (uint32_t k = 0; k < 10; ++k) plant32(kFeatureModelJumpTable + 4 * k, 0x431f00u - 0x10u * k);
    // The facing passed on as it is (the angles are the game's switch).
    stand_in(DirectionToAngle, [](GuestContext&, uint32_t direction) { return static_cast<int32_t>(direction); });
    stand_in(CreateInstance, [this](GuestContext&, uint32_t unit, int32_t x, int32_t y, int32_t z, uint32_t, uint32_t,
                                    uint32_t angle, uint32_t) {
      instances_.push_back({unit, x, y, z, angle});
      return static_cast<int32_t>(instances_.size() - 1);
    });
    stand_in(ClearInstances, [this](GuestContext&) {
      instances_.clear();
      return 1;
    });
    stand_in(ClearEffectPool, [](GuestContext&) {});
  }

  struct Instance {
    uint32_t unit;
    int32_t x, y, z;
    uint32_t facing;
  };
  std::vector<Instance> instances_;
  std::string engine_set_;
  recomp::testkit::TempFolder folder_;
};

TEST_F(SyntheticMissionTest, TheTextsFitTheirPlacesBesideTheStartUpTexts) {
  std::vector<std::pair<uint32_t, std::string>> texts = start_up_texts();
  for (const auto& t : campaign_texts()) texts.push_back(t);
  std::sort(texts.begin(), texts.end());
  for (size_t i = 0; i + 1 < texts.size(); ++i)
    EXPECT_LT(texts[i].first + texts[i].second.size(), texts[i + 1].first)
        << "\"" << texts[i].second << "\" runs into the text at 0x" << std::hex << texts[i + 1].first;
  for (const auto& [at, t] : campaign_texts()) EXPECT_EQ(text(at), t) << std::hex << at;
  // The start names have room for seven characters.
  EXPECT_LE(text(kStartMissionName1).size(), kStartMissionName2 - kStartMissionName1 - 1);

  // The engine libraries' names end before the text that follows each in
  // its library.
  auto texts_of = [&]<class Library>() {
    using Startup = engine::StartupLayout<Library>;
    using Textures = engine::TextureLayout<Library>;
    return std::vector<uint32_t>{Startup::kPathAffix,           Startup::kObjectDataFileName,
                                 Startup::kObjectDataFailedText, Startup::kResourceListFileName,
                                 Startup::kResourceListFailedText, Startup::kSineFileName,
                                 Startup::kSineFailedText,       Startup::kArctangentFileName,
                                 Startup::kArctangentFailedText, Textures::kDirectoryFileName,
                                 Textures::kDirectoryFailedText, Startup::kClosingText,
                                 Startup::kLongNameClosingText, Startup::kCountLengthFailedText,
                                 Startup::kLongNameText, Startup::kCountNameFailedText,
                                 Startup::kCountTailFailedText, Startup::kTooManyText,
                                 Startup::kLengthFailedText, Startup::kOffsetFailedText,
                                 Startup::kNameCopyFailedText, Textures::kTooManySlotsText,
                                 Textures::kNotDbinText, Textures::kTooManyTexturesText,
                                 Textures::kDirectoryReadFailedText};
  };
  std::vector<uint32_t> known = texts_of.template operator()<engine::Kosvelt>();
  for (uint32_t at : texts_of.template operator()<engine::Kovra>()) known.push_back(at);
  std::sort(known.begin(), known.end());
  for (const auto& [at, t] : engine_library_texts()) {
    const auto next = std::upper_bound(known.begin(), known.end(), at);
    ASSERT_NE(next, known.end()) << t;
    EXPECT_LT(at + t.size(), *next) << "\"" << t << "\" runs into the text at 0x" << std::hex << *next;
  }
}

TEST_F(SyntheticMissionTest, TheNewGameFindsTheFirstMissionAndNamesItForTheLoad) {
  struct Case {
    int32_t variant;
    const char* mission;
  } cases[] = {{0, kFirstMissionName}, {1, kFirstMissionName}};
  for (const Case& c : cases) {
    plant32(kGameVariant, static_cast<uint32_t>(c.variant));
    ASSERT_EQ(PrepareCampaignGame(ctx), 1) << c.variant;
    // The players' set-up names the same file for LoadMission.
    EXPECT_EQ(text(GetMissionFileName(ctx)), c.mission);
    EXPECT_EQ(call(MissionFileExists), 1);
    EXPECT_EQ(call(GetPlayerSlotState, 0), 1);
  }
}

TEST_F(SyntheticMissionTest, TheRecordsReadFieldByField) {
  struct Case {
    const char* file;
    const char* next;
    const char* script;
    uint32_t map_entry;
    int32_t side;
  } cases[] = {{kFirstMissionName, kSecondMissionName, kFirstMissionName, 1, 16},
               {kSecondMissionName, kEndingMissionName, kSecondMissionName, 2, 16},
               {kEndingMissionName, "", kEndingMissionName, kEndingMissionEntry, 16},
               {kCampaignMapName, "", kCampaignMapName, 0, kCampaignMapSide}};
  for (const Case& c : cases) {
    ASSERT_EQ(call(ReadMissionRecord, mission_path(c.file)), 1) << c.file;
    EXPECT_EQ(text(GetMissionRecordTextA(ctx)), c.next);
    EXPECT_EQ(text(GetMissionScriptPath(ctx)), c.script);
    EXPECT_EQ(text(GetMissionRecordTextB(ctx)), kObjectSetName);
    EXPECT_EQ(text(GetMissionRecordTextC(ctx)), kEngineSetName);
    EXPECT_EQ(call(GetMissionMapWidth), c.side);
    EXPECT_EQ(call(GetMissionMapHeight), c.side);
    EXPECT_EQ(call(GetSkipDeploymentFlag), 2u);
    EXPECT_EQ(call(GetMissionValueC), 19200);
    EXPECT_EQ(call(GetMissionOptionB), c.map_entry);
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(call(GetMissionPlayerSetting, p), 1000);
    EXPECT_EQ(call(GetMissionRecordFlag), 97);
    EXPECT_EQ(ctx.read_i32(kMissionScriptBlock), -1);
  }
  // The file is the mission block and nothing more.
  EXPECT_EQ(mission_file(first_mission()).size(),
            kMissionRecordSize + kCells * kMapCellSize + kUnitTableBytes + kSceneSectionBytes);
  // The mission that follows is one the game finds.
  ASSERT_EQ(call(ReadMissionRecord, mission_path(kFirstMissionName)), 1);
  EXPECT_EQ(call(FileExists, mission_path(text(GetMissionRecordTextA(ctx)).c_str())), 1);
}

TEST_F(SyntheticMissionTest, TheFirstMissionLoadsWithItsMapUnitsAndScript) {
  set_up_scene_tables();
  ASSERT_EQ(PrepareCampaignGame(ctx), 1);
  ASSERT_EQ(call(LoadMission, 0), 1);
  EXPECT_EQ(engine_set_, kEngineSetName);

  // The map: the deployment zone, the site, the terrain and the heights.
  const MissionLayout layout = first_mission();
  ASSERT_EQ(ctx.read_i32(kMapCellCount), kCells);
  auto cell = [&](uint32_t x, uint32_t y) { return call(GetMapCell, x, y); };
  // Player 0's zone is shown in the deployment round.
  call(SetTurnCounter, 0);
  call(ResetCellsForRound, 0);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool deploy = x >= 1 && x <= 4 && y >= 12 && y <= 14;
      EXPECT_EQ(ctx.read8(cell(x, y) + kCellClass), deploy ? kCellDeployFirst : kCellPlain) << x << "," << y;
      EXPECT_EQ(ctx.read8(cell(x, y) + kCellGridX), x);
      EXPECT_EQ(ctx.read16(cell(x, y) + kCellGroundObjectId), y * 16 + x);
    }
  }
  EXPECT_EQ(layout.site, std::make_pair(uint8_t{12}, uint8_t{3}));
  EXPECT_EQ(ctx.read8(cell(12, 3) + kCellMarker), 80);
  EXPECT_EQ(ctx.read8(cell(3, 3) + kCellMarker), 0);
  EXPECT_EQ(ctx.read8(cell(7, 5) + kCellTerrainIndex), 3);   // the ridge
  EXPECT_EQ(ctx.read8(cell(0, 8) + kCellTerrainIndex), 5);   // the road
  EXPECT_EQ(ctx.read8(cell(0, 0) + kCellTerrainIndex), 0);   // grass
  EXPECT_EQ(ctx.read_i32(cell(0, 13) + kCellGroundHeight), 3 * 160);
  EXPECT_EQ(ctx.read8(cell(12, 3) + kCellDecorKind), kDecorNone);
  // The site carries its feature, no other cell one.
  for (uint32_t i = 0; i < static_cast<uint32_t>(kCells); ++i)
    EXPECT_EQ(ctx.read8(cell(i % 16, i / 16) + kCellFeatureIndex) != kNoLink, i == 3 * 16 + 12) << i;

  // The units: where they stand, whose they are, of which type.
  struct Expected {
    uint8_t x, y, owner, type;
    const char* name;
    uint8_t hit_points;
  } units[] = {{2, 13, 0, 0, "Rifleman", 10},  {3, 13, 0, 1, "Tank", 30},  {4, 13, 0, 2, "Howitzer", 20},
               {11, 3, 255, 0, "Rifleman", 10}, {13, 3, 255, 1, "Tank", 30}, {6, 13, 255, 0, "Rifleman", 10}};
  for (uint32_t id = 0; id < std::size(units); ++id) {
    const Expected& e = units[id];
    const uint32_t unit = call(GetUnit, id);
    ASSERT_NE(unit, 0u) << id;
    EXPECT_EQ(ctx.read16(cell(e.x, e.y) + kCellOccupantId), id);
    EXPECT_EQ(ctx.read8(unit + kUnitCellX), e.x);
    EXPECT_EQ(ctx.read8(unit + kUnitCellY), e.y);
    EXPECT_EQ(ctx.read8(unit + kUnitOwner), e.owner);
    EXPECT_EQ(ctx.read8(unit + kUnitTypeIndex), e.type);
    EXPECT_EQ(ctx.read8(unit + kUnitId), id);
    EXPECT_EQ(text(unit + kUnitName), e.name);
    // The record's class and hit points are its type's, as the game loaded
    // the definitions.
    EXPECT_EQ(ctx.read8(unit + kUnitClassIndex), ctx.read8(unit_type_record(e.type) + kTypeClassIndex));
    EXPECT_EQ(e.hit_points, ctx.read8(unit_type_record(e.type) + kTypeHitPoints));
    EXPECT_NE(ctx.read8(unit + kUnitInUse), 0);
  }
  EXPECT_EQ(call(GetUnit, static_cast<uint32_t>(std::size(units))), 0u);
  EXPECT_EQ(call(CountPlayerUnits, 0u), 3);
  EXPECT_EQ(call(CountPlayerUnits, 255u), 3);

  // The object tables: a ground object under each cell, an instance on each
  // unit's ground.
  EXPECT_EQ(ctx.read_i32(kCellObjectCount), kCells);
  EXPECT_EQ(ctx.read_i32(kSceneObjectCount), 0);
  EXPECT_EQ(ctx.read_i32(kFileObjectCount), 0);
  const uint32_t ground = call(GetCellObject, 13u * 16 + 3);
  EXPECT_EQ(ctx.read8(ground + kCellObjectCellX), 3);
  EXPECT_EQ(ctx.read8(ground + kCellObjectCellY), 13);
  ASSERT_EQ(instances_.size(), std::size(units));
  EXPECT_EQ(instances_[1].x, 3 * kWorldCell);
  EXPECT_EQ(instances_[1].y, 13 * kWorldCell);
  EXPECT_EQ(instances_[1].z, 3 * 160);
  for (uint32_t id = 0; id < std::size(units); ++id)
    EXPECT_EQ(instances_[id].facing, units[id].owner == 0 ? 0u : 2u) << id;  // north, south

  // The script ran its start event; the first turn's start sets the rest.
  EXPECT_EQ(call(GetMissionValue, static_cast<uint32_t>(kStartValueIndex)), kStartValue);
  EXPECT_NE(call(GetMissionValue, static_cast<uint32_t>(kFirstTurnValueIndex)), kFirstTurnValue);
  EXPECT_EQ(call(HasMissionMessage), 0);
  const int32_t script = call(GetMissionScriptBlock);
  ASSERT_NE(script, -1);
  for (uint8_t turn : {2, 1}) {
    call(SetTurnCounter, turn);
    call(SetScriptEventVar, 'A', 5);
    call(SetScriptEventVar, 'B', turn);
    ASSERT_EQ(call(RunScript, script), 1);
    const bool first = turn == 1;
    EXPECT_EQ(call(GetMissionValue, static_cast<uint32_t>(kFirstTurnValueIndex)) == kFirstTurnValue, first) << turn;
    EXPECT_EQ(call(HasMissionMessage), first ? 1 : 0);
  }
  EXPECT_EQ(call(GetMissionMessageValue), kFirstTurnMessage);
  EXPECT_EQ(text(kMissionMessageText), "42");
}

// The walker's mission in place of the first: the walker covers its cell
// and the eight around it, all on one height; it could stand a cell toward
// row 14 (row 15 has that height too) but not a cell toward row 0, whose row
// lies a height step lower: there only a jump takes it.
TEST_F(SyntheticMissionTest, TheWalkerCoversNineCellsOfOneHeight) {
  write_folder({{std::string("Maps/") + kFirstMissionName + kMissionExtension, mission_file(ready_line_mission())}},
               folder_.path());
  set_up_scene_tables();
  // The neighbour steps go through the game's switch tables.
  for (const SwitchTable& t : switch_tables()) {
    for (size_t i = 0; i < t.entries.size(); ++i) {
      const uint32_t at = t.address + t.entry_size * static_cast<uint32_t>(i);
      if (t.entry_size == 1) ctx.write8(at, static_cast<uint8_t>(t.entries[i]));
      else ctx.write32(at, t.entries[i]);
    }
  }
  ASSERT_EQ(PrepareCampaignGame(ctx), 1);
  ASSERT_EQ(call(LoadMission, 0), 1);
  const auto [wx, wy] = kWalkerCell;
  for (int32_t y = wy - 2; y <= wy + 2; ++y) {
    for (int32_t x = wx - 2; x <= wx + 2; ++x) {
      const bool covered = std::abs(x - wx) <= 1 && std::abs(y - wy) <= 1;
      EXPECT_EQ(ctx.read16(call(GetMapCell, x, y) + kCellOccupantId) == kWalker, covered) << x << "," << y;
    }
  }
  EXPECT_EQ(ctx.read8(unit_type_record(kWalkerType) + 123), 1);  // the multi-cell flag
  const auto walker = static_cast<uint32_t>(kWalker);
  EXPECT_EQ(call(AreUnitCellsFree, int32_t{wx}, int32_t{wy}, walker), 1);
  EXPECT_EQ(call(AreUnitCellsFree, int32_t{wx}, wy + 1, walker), 1);
  EXPECT_EQ(call(AreUnitCellsFree, int32_t{wx}, wy - 1, walker), 0);
}

TEST_F(SyntheticMissionTest, TheEngineStartsOnTheMissionsEngineSet) {
  namespace eng = game::engine::kovra;
  namespace kostrab = game::kostrab;
  using Startup = engine::StartupLayout<engine::Kovra>;
  using Textures = engine::TextureLayout<engine::Kovra>;
  // The support library's services, as Kovra.dll imports them.
  for (auto [slot, name] : {std::pair{kostrab::kCreateFileASlot, "CreateFileA"}, {kostrab::kReadFileSlot, "ReadFile"},
                            {kostrab::kGetFileInformationByHandleSlot, "GetFileInformationByHandle"},
                            {kostrab::kSetFilePointerSlot, "SetFilePointer"}, {kostrab::kCloseHandleSlot, "CloseHandle"}})
    plant32(slot, plant_import(std::string("kernel32.dll!") + name, recomp::kernel32_resolve(name)));
  const std::pair<uint32_t, uint32_t> services[] = {
      {Startup::kLibAllocSlot, kostrab::LibAlloc.address},         {Startup::kLibFreeSlot, kostrab::LibFree.address},
      {Startup::kLibFileCloseSlot, kostrab::LibFileClose.address}, {Startup::kLibFileResultSlot, kostrab::LibFileResult.address},
      {Startup::kLibFileOpenSlot, kostrab::LibFileOpen.address},   {Startup::kLibFileReadSlot, kostrab::LibFileRead.address},
      {Startup::kLibFileLoadSlot, kostrab::LibFileLoad.address},   {Startup::kLibFileSeekSlot, kostrab::LibFileSeek.address},
      {Startup::kLibMakePathSlot, kostrab::LibMakePath.address},   {Startup::kLibFillSlot, kostrab::LibFill.address},
      {Startup::kLibStrAppendSlot, kostrab::LibStrAppend.address}, {Startup::kLibStrCompareSlot, kostrab::LibStrCompare.address},
      {Startup::kLibStrCopySlot, kostrab::LibStrCopy.address}};
  for (auto [slot, address] : services) plant32(slot, address);
  std::vector<std::string> reports;
  constexpr uint32_t kReportRecorder = 0x0E000000u;
  install_function(kReportRecorder, [&reports](GuestContext& c) {
    recomp::detail::Shape<recomp::Cdecl, uint32_t(uint32_t, int32_t)>::serve(c, [&reports](GuestContext& g, uint32_t text,
                                                                                          int32_t) {
      reports.push_back(recomp::read_guest_bytes_until_nul(g, text, 4096));
      return 0u;
    });
  });
  plant32(Startup::kLibReportErrorSlot, kReportRecorder);
  fake(eng::Render::kInitRasteriser);
  fake(eng::Render::kBuildFogTables);
  for (const auto& [at, t] : engine_library_texts()) plant_cstr(at, t);

  // The folders StartEngine gives the engine for the record's engine set.
  constexpr uint32_t kParams = 0x08200000u;
  constexpr uint32_t kName = kParams + 0x400;
  guest_fill(ctx, kParams, 0, 804);
  guest_wsprintf(ctx, kName, kSceneryDirectoryFormat, plant_cstr(kName + 0x100, kEngineSetName));
  for (uint32_t field : {engine::kParamsDataFileDirectory, engine::kParamsAngleTableDirectory,
                         engine::kParamsTextureDirectory})
    guest_wsprintf(ctx, kParams + field, kTextureDirectoryFormat, GetPathEntry(ctx, 10u), kName);
  EXPECT_EQ(text(kParams + engine::kParamsTextureDirectory), "Objects\\syn\\");
  plant32(kParams + engine::kParamsBitsPerPixel, 16);
  plant32(kParams + engine::kParamsTextureSlotCount, 25);
  plant32(kParams + engine::kParamsTextureMemory, 0x02000000u);
  plant32(kParams + engine::kParamsTextureLoadCallback, LoadTextureSlot.address);

  ASSERT_EQ(call(eng::EngineInit, kParams), engine::kInitStarted) << (reports.empty() ? "" : reports[0]);
  EXPECT_TRUE(reports.empty());
  // Every resource the missions name, by its name.
  const std::vector<std::string> names = engine_resource_names();
  EXPECT_EQ(ctx.read_i32(Startup::kResourceCount), static_cast<int32_t>(names.size()));
  for (const auto& [at, t] : campaign_texts()) {
    const bool resource =
        at == kGroundModelName || (at >= kFeatureModelFirst && at < kFeatureModelFirst + 10 * kFeatureModelStride);
    EXPECT_TRUE(!resource || call(eng::FindNamedResource, at) != -1) << t;
  }
  for (const char* entry : {"scenes.marker_name", "scenes.sensed_marker_name", "scenes.backdrop_name"})
    EXPECT_NE(call(eng::FindNamedResource, image_text(entry)), -1) << entry;
  // The models of the units' types, as the loaded definitions name them.
  for (uint32_t type = 0; type < 3; ++type)
    EXPECT_NE(call(eng::FindNamedResource, unit_type_record(type) + kTypeModelName), -1) << type;
  // The models' objects start with their commands (synthetic_models_test
  // draws them); the others are empty.
  const std::vector<ModelName> models = model_names();
  const std::vector<std::string> details = detail_resource_names();
  const std::vector<std::string> road = engine_road_resource_names();
  for (size_t k = 0; k < names.size(); ++k) {
    const uint32_t object = ctx.read32(Startup::kObjectHandleTable + 4 * static_cast<uint32_t>(k));
    const bool model = names[k] == kBackdropModelResource ||
                       std::any_of(models.begin(), models.end(), [&](const ModelName& m) { return names[k] == m.name; }) ||
                       std::find(details.begin(), details.end(), names[k]) != details.end() ||
                       std::find(road.begin(), road.end(), names[k]) != road.end() ||
                       is_file_object_resource(names[k]);
    EXPECT_EQ(ctx.read_i16(object + engine::kObjectCommands) != -1, model) << names[k];
  }
  // The tank chooses between its detail levels by their handles.
  const int32_t tank = call(eng::FindNamedResource, unit_type_record(1) + kTypeModelName);
  const uint32_t choice = ctx.read32(Startup::kObjectHandleTable + 4 * static_cast<uint32_t>(tank)) + engine::kObjectCommands;
  ASSERT_EQ(ctx.read_i16(choice), kChooseDetailCommand);
  const uint32_t handles = choice + 2 + ctx.read32(choice + 2);
  EXPECT_EQ(ctx.read16(handles), 2);
  for (uint32_t k = 0; k < 2; ++k)
    EXPECT_EQ(ctx.read_i32(handles + 2 + 4 * k), std::find(names.begin(), names.end(), details[k]) - names.begin()) << k;
  // The textures StartEngine makes resident, each one slot of the data
  // file, and the models' textures after them, then the engine road's.
  std::vector<ModelTexture> textures = model_textures();
  for (const ModelTexture& t : engine_road_textures()) textures.push_back(t);
  EXPECT_EQ(ctx.read_i32(Textures::kTextureCount), static_cast<int32_t>(4 + textures.size()));
  uint32_t offset = kTextureSlotBytes;
  for (const ModelTexture& t : textures) {
    EXPECT_EQ(ctx.read32(eng::texture_record(t.index) + engine::kTextureValueA), offset) << t.name;
    EXPECT_EQ(ctx.read32(eng::texture_record(t.index) + engine::kTextureValueB), texture_image(t).size()) << t.name;
    offset += static_cast<uint32_t>(texture_image(t).size());
  }
  for (uint32_t name : kStartTextureNames) {
    const int32_t k = call(eng::FindTextureRecord, name);
    ASSERT_GE(k, 0) << text(name);
    EXPECT_EQ(ctx.read32(eng::texture_record(k) + engine::kTextureValueB), kTextureSlotBytes);
  }
  guest_wsprintf(ctx, kName, texts::kFormatOneText, kParams + engine::kParamsTextureDirectory);
  append_guest_text(ctx, kName, kTextureDataFileName, 0x100);
  EXPECT_EQ(call(FileExists, kName), 1) << text(kName);
  // The angle tables: a quarter turn is 1024 angles.
  EXPECT_EQ(ctx.read_i16(eng::Geometry::kSineTable + 2 * 1024), 16384);
  EXPECT_EQ(ctx.read_i16(eng::Geometry::kCosineTable), 16384);
  EXPECT_EQ(ctx.read_i16(eng::Geometry::kArcTanTable + 2 * 1024), 512);
}

TEST_F(SyntheticMissionTest, TheMapPageLoadsTheCampaignMapAndLightsEachMissionsRegions) {
  set_up_scene_tables();
  // The map page's mission, as the page names it for the base game.
  copy_guest_text(ctx, GetMissionFileName(ctx), kPrepMapMission1, kMissionFileNameSize);
  ASSERT_EQ(call(LoadMission, 0), 1);
  EXPECT_EQ(text(GetMissionScriptPath(ctx)), kCampaignMapName);
  EXPECT_EQ(call(CountPlayerUnits, 0u), 0);
  EXPECT_EQ(call(CountPlayerUnits, 255u), 0);
  // The game's switch from a choice-list entry to the regions it lights:
  // entries 1 and 2.
  plant32(0x431cb8u, 0x43143au);
  plant32(0x431cbcu, 0x431464u);
  struct Case {
    uint32_t entry;
    std::vector<std::pair<uint32_t, uint32_t>> lit;
  } cases[] = {{1, {{12, 20}, {18, 17}, {20, 22}}}, {2, {{12, 20}, {14, 22}}}};
  for (const Case& c : cases) {
    ASSERT_EQ(call(HighlightMapChoiceEntry, static_cast<int32_t>(c.entry)), 1) << c.entry;
    int32_t marked = 0;
    constexpr uint32_t kSide = kCampaignMapSide;
    for (uint32_t i = 0; i < kSide * kSide; ++i)
      marked += ctx.read8(call(GetMapCell, i % kSide, i / kSide) + kCellClass) == kCellMarked ? 1 : 0;
    EXPECT_EQ(marked, static_cast<int32_t>(c.lit.size())) << c.entry;
    for (const auto& [x, y] : c.lit) EXPECT_EQ(ctx.read8(call(GetMapCell, x, y) + kCellClass), kCellMarked) << x << "," << y;
  }
  // Each mission's record gives its entry.
  for (const auto& [name, entry] : {std::pair{kFirstMissionName, 1u}, {kSecondMissionName, 2u}}) {
    ASSERT_EQ(call(ReadMissionRecord, mission_path(name)), 1);
    EXPECT_EQ(call(GetMissionOptionB), entry) << name;
  }
}

// The campaign map's view as the between-mission screen draws it, with the
// projection factor of the synthetic image, the game's camera and view
// target and the engine's projection: the lit cells lie apart on the view,
// and a point picks the lit cell under it (region 51's by the camera's
// target at the view's centre). Without the factor every cell would project
// onto the centre and the lowest-index lit cell would be picked everywhere.
TEST_F(SyntheticMissionTest, TheMapViewProjectsItsCellsApart) {
  namespace eng = game::engine::kovra;
  set_up_scene_tables();
  copy_guest_text(ctx, GetMissionFileName(ctx), kPrepMapMission1, kMissionFileNameSize);
  ASSERT_EQ(call(LoadMission, 0), 1);
  plant32(0x431cb8u, 0x43143au);  // the choice-list entry 1's regions
  ASSERT_EQ(call(HighlightMapChoiceEntry, 1), 1);

  const std::optional<recomp::PeImage> image = recomp::parse_pe_image(executable().file);
  ASSERT_TRUE(image.has_value());
  for (uint32_t i = 0; i < 8; ++i) ctx.write8(kProjectionFactor + i, image->image[kProjectionFactor - image->base + i]);
  EXPECT_EQ(ctx.read_f64(kProjectionFactor), kViewProjectionFactor);
  for (auto [slot, entry] : {std::pair{kSetRenderTargetSlot, eng::SetRenderTarget.address},
                             {kBuildLookMatrixSlot, eng::BuildLookMatrix.address},
                             {kSetCameraMatrixSlot, eng::SetCameraMatrix.address},
                             {kProjectPointSlot, eng::ProjectPoint.address}})
    plant32(slot, entry);
  // The map's camera for a mission without one of its own.
  ASSERT_EQ(call(SetCamera, -19072, 98096, 9088, 56800, 56800, 0), 1);
  ASSERT_EQ(call(SetViewTarget, 0x04000000u, 1280, kPrepViewLeft, kPrepViewTop, static_cast<uint32_t>(kPrepViewAcross),
                 kPrepViewDown, 0),
            1);
  EXPECT_EQ(ctx.read_i32(eng::Render::kProjectionDistance), kPrepViewAcross);

  struct Case {
    int32_t x, y;  // on the view: its centre, then the screen's (100, 100) and (500, 300)
    uint8_t cell_x, cell_y;
  } cases[] = {{kPrepViewAcross / 2, kPrepViewDown / 2, 18, 17}, {35, 43, 20, 22}, {435, 243, 12, 20}};
  constexpr uint32_t kIndex = 0x08300000u;
  for (const Case& c : cases) {
    const uint32_t object = call(PickCellAtScreenPoint, c.x, c.y, 1500, 1500, 1, kIndex);
    ASSERT_NE(object, 0u) << c.x << "," << c.y;
    EXPECT_EQ(ctx.read8(object + kCellObjectCellX), c.cell_x) << c.x << "," << c.y;
    EXPECT_EQ(ctx.read8(object + kCellObjectCellY), c.cell_y) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace game::synthetic
