// The mission world: start-up of the module, loading a mission (from a file
// or the empty world), starting from a mission block by start mode, and
// ending the world.
#include "mission/mission_fixture.h"

#include "exe/screens/screens.h"
#include "little_endian.h"

namespace game::exe::test {
namespace {

namespace mr = mission_record;

class MissionWorld : public MissionTest {
 protected:
  // Modes 1..4 name the four case bodies in an order of the test's own.
  void plant_mode_table() {
    // The table is indexed by mode - 1, so mode 3 picks the third entry, the check followed by the
    // music. Expectations about modes in the tests below hold for this order only.
    plant_dwords(kStartMissionModeTable,
                 {kStartModeMusic, kStartModeNothing, kStartModeCheckAndMusic, kStartModeRecordCheck});
  }
  // The calls of a start in a mode that adds no check and no music. The order matters beyond the
  // full comparison, since the failure test cuts the list off after the step that fails.
  const std::vector<std::string> kStartSteps = {
      "ClearCellObjects", "ClearInstances", "ClearSceneObjects", "ClearFileObjects", "ClearMapDecorations",
      "ClearEffectPool", "FileRead", "StartEngine", "LoadMapCells", "LoadUnitTable", "LoadGameObjects",
      "BuildDataPath", "LoadScriptFile", "ClearMissionMessage", "SetScriptEventVar", "RunScript"};
};

TEST_F(MissionWorld, SavedBlockComesBackByteForByte) {
  plant_mode_table();
  const auto saved = patterned_record();
  recomp::copy_to_guest(ctx, kMissionRecord, saved.data(), kMissionRecordSize);
  ASSERT_EQ(call(SaveMissionState, kFileHandle), 1);
  // The live record is wiped so that every value compared afterwards must have come back through
  // the file.
  guest_fill(ctx, kMissionRecord, 0, kMissionRecordSize);
  calls.clear();
  ASSERT_EQ(call(StartMission, kFileHandle, 0), 1);
  EXPECT_EQ(calls, kStartSteps);
  EXPECT_FALSE(read_out_of_order);
  // Nothing is left over: the record and the three tables together consume exactly what the save
  // wrote.
  EXPECT_EQ(position, file.size());
  auto expected = saved;
  // Block numbers belong to the run that handed them out, so the saved one is replaced by the one
  // LoadScriptFile stored.
  recomp::testkit::put_le32(expected, mr::kScriptBlock, kLoadedScriptBlock);
  EXPECT_EQ(live_record(), expected) << "only the script block is the fresh load's";
  // A start from a file hands the engine the script name as its second text; the record's object
  // set, "objset", is not what arrives here.
  EXPECT_EQ(engine_names, (std::vector<std::string>{"eng", "m07"}));
  EXPECT_EQ(script_path, "d9/m07.scr");
  EXPECT_EQ(args["SetScriptEventVar"][0].arg(1), 'A');
  EXPECT_EQ(args["SetScriptEventVar"][0].arg(2), 6u);
  EXPECT_EQ(args["RunScript"][0].arg(1), static_cast<uint32_t>(kLoadedScriptBlock));
  EXPECT_EQ(ctx.read32(kMissionWorldActive), 1u);
  // StartMission leaves the file open, and closing it is up to the caller, as LoadMission does.
  EXPECT_EQ(count("CloseFileHandle"), 0u);
}

TEST_F(MissionWorld, StartModesFollowTheGamesTable) {
  plant_mode_table();
  struct Case {
    int32_t mode;
    // Modes outside 1 to 4, here 0, 5 and -1, don't reach the table. They add neither step, and
    // the start still succeeds.
    bool check, music;
  } cases[] = {{0, false, false}, {1, false, true},  {2, false, false},
               {3, true, true},   {4, true, false},  {5, false, false}, {-1, false, false}};
  for (const Case& c : cases) {
    auto record = patterned_record();
    record[mr::kRecordFlag] = 97;
    plant_mission_file(record);
    calls.clear();
    // The recorded arguments have to go as well as the names, or the first ReturnOne entry would
    // still be that of an earlier mode.
    args.clear();
    // State 2 makes the restart stop the music first, so both halves of it can be counted.
    results["GetMusicState"] = 2;
    EXPECT_EQ(call(StartMission, kFileHandle, c.mode), 1) << c.mode;
    EXPECT_EQ(count("ReturnOne"), c.check ? 1u : 0u) << c.mode;
    if (c.check) {
      EXPECT_EQ(args["ReturnOne"][0].arg(1), 97u);
    }
    EXPECT_EQ(count("StopMusic"), c.music ? 1u : 0u) << c.mode;
    EXPECT_EQ(count("StartMusic"), c.music ? 1u : 0u) << c.mode;
  }
  // The music restart stops only a device in state 1 or 2 and starts only
  // when the device opens.
  plant_mission_file(patterned_record());
  calls.clear();
  results["GetMusicState"] = 0;
  results["OpenCdDevice"] = 0;
  // A CD device that doesn't open costs the music but not the mission: the start still returns 1.
  EXPECT_EQ(call(StartMission, kFileHandle, 1), 1);
  EXPECT_EQ(count("StopMusic") + count("StartMusic"), 0u);
  EXPECT_EQ(count("OpenCdDevice"), 1u);
}

TEST_F(MissionWorld, UnknownCaseBodyInTheTableStops) {
  // The first entry, which mode 1 picks, is an address that is none of the four known case bodies.
  // The start has to stop hard there and not carry on as if the mode had nothing to do.
  plant_dwords(kStartMissionModeTable, {0x419700, kStartModeNothing, kStartModeNothing, kStartModeNothing});
  plant_mission_file(patterned_record());
  EXPECT_FATAL(StartMission(ctx, kFileHandle, 1), "");
}

TEST_F(MissionWorld, EachFailingStepEndsTheStartAndLeavesTheWorldActive) {
  plant_mode_table();
  const std::vector<std::string> failing = {"FileRead",        "StartEngine",    "LoadMapCells", "LoadUnitTable",
                                            "LoadGameObjects", "LoadScriptFile", "RunScript"};
  for (const std::string& step : failing) {
    auto record = patterned_record();
    plant_mission_file(record);
    calls.clear();
    results.clear();
    // Clearing the results also dropped the fixture's 0 for the music state, so it is set again.
    results["GetMusicState"] = 0;
    results[step] = 0;
    // Set back to 0 in each round, so the 1 found afterwards was written by this start, even when
    // the very first read is what failed.
    ctx.write32(kMissionWorldActive, 0);
    EXPECT_EQ(call(StartMission, kFileHandle, 3), 0) << step;
    const auto at = std::find(kStartSteps.begin(), kStartSteps.end(), step);
    // The range includes the failing step and nothing after it: for FileRead, six clearing calls
    // and the read. Mode 3 would add the check and the music, but no failed start gets that far.
    EXPECT_EQ(calls, std::vector<std::string>(kStartSteps.begin(), at + 1)) << step;
    EXPECT_EQ(ctx.read32(kMissionWorldActive), 1u) << step;
  }
}

TEST_F(MissionWorld, AfterAFailedEngineStartEndMissionFreesNoScriptBlock) {
  auto record = patterned_record();
  // The number is stored low byte first, so 7 followed by three zero bytes reads as block 7.
  record[mr::kScriptBlock] = 7;  // the stale block of the run that saved it
  record[mr::kScriptBlock + 1] = record[mr::kScriptBlock + 2] = record[mr::kScriptBlock + 3] = 0;
  plant_mission_file(record);
  results["StartEngine"] = 0;
  EXPECT_EQ(call(StartMission, kFileHandle, 0), 0);
  // The record read from the file brought block 7 with it, but that number means nothing in this
  // run. It must be -1 before any later step can fail, or EndMission would free a block this
  // mission never loaded.
  EXPECT_EQ(ctx.read_i32(kMissionScriptBlock), -1);
  calls.clear();
  EXPECT_EQ(call(EndMission), 1);
  // The world counts as active after the failed start, so the whole tear-down runs. Only
  // FreeMemBlock is absent, because the script block is -1.
  EXPECT_EQ(calls, (std::vector<std::string>{"StopMusic", "StopEngine", "FreeMap", "ReleaseAllModelSlots",
                                              "FreeUnitTable", "StopAllEmitters"}));
}

TEST_F(MissionWorld, TextsOfTheFileMustEndWithinTheirFieldsAndNamesFitTheBuffer) {
  plant_mode_table();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    // The last routine called shows where the start gave up: directly after the read for a text
    // without an end, and only once the path is built for a name that is too long.
    const char* last_step;
  } cases[] = {
      {"script name", [](auto& r) { std::fill_n(r.begin() + mr::kScriptName, mr::kNameSize, 'a'); }, "FileRead"},
      {"object set", [](auto& r) { std::fill_n(r.begin() + mr::kObjectSetName, mr::kNameSize, 'b'); }, "FileRead"},
      {"engine set", [](auto& r) { std::fill_n(r.begin() + mr::kEngineSetName, 10, 'c'); }, "FileRead"},
      // 257 characters end within the field, but with the directory and the
      // format's extension the file name (264 characters) outgrows the
      // 264-byte buffer.
      {"long script name",
       [](auto& r) {
         std::fill_n(r.begin() + mr::kScriptName, 257, 'd');
         r[mr::kScriptName + 257] = 0;
       },
       "BuildDataPath"},
  };
  for (const Case& c : cases) {
    auto record = patterned_record();
    c.spoil(record);
    plant_mission_file(record);
    calls.clear();
    EXPECT_EQ(call(StartMission, kFileHandle, 0), 0) << c.what;
    EXPECT_EQ(calls.back(), c.last_step) << c.what;
    EXPECT_EQ(count("LoadScriptFile"), 0u) << c.what;
  }
  // A name that just fits: "d9/" + 256 characters + ".scr" is 263 characters.
  auto record = patterned_record();
  // One character fewer than the failing case. The path's 263 characters and its terminator fill
  // the 264-byte buffer exactly.
  std::fill_n(record.begin() + mr::kScriptName, 256, 'e');
  record[mr::kScriptName + 256] = 0;
  plant_mission_file(record);
  EXPECT_EQ(call(StartMission, kFileHandle, 0), 1);
  EXPECT_EQ(script_path.size(), 263u);
}

TEST_F(MissionWorld, LoadMissionDoesNothingWhileAWorldIsSetUp) {
  ctx.write32(kMissionWorldActive, 1);
  plant_cstr(kMissionFileName, "m01");
  // The call reports success although nothing was loaded, so a caller that wants another mission
  // has to end the current world first.
  EXPECT_EQ(call(LoadMission, 1), 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(MissionWorld, WithoutAMissionFileLoadMissionSetsUpTheEmptyWorld) {
  plant_cstr(kMissionFileName, "");
  // The old record names its object set "objset". Finding "objects" in the engine's names below
  // proves that the default was used and not what the record held before.
  const auto before = patterned_record();
  recomp::copy_to_guest(ctx, kMissionRecord, before.data(), kMissionRecordSize);
  EXPECT_EQ(call(LoadMission, 1), 1);
  EXPECT_TRUE(opened.empty());
  // Compared with a start from a file, the effect pool is not cleared, the unit table and the map
  // are created instead of loaded, and no script routine runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"ClearCellObjects", "ClearInstances", "ClearSceneObjects",
                                              "ClearFileObjects", "ClearMapDecorations", "StartEngine",
                                              "CreateUnitTable", "CreateMap"}));
  EXPECT_EQ(engine_names, (std::vector<std::string>{"eng", "objects"}));
  EXPECT_EQ(call(GetMissionMapWidth), 40);
  EXPECT_EQ(call(GetMissionMapHeight), 40);
  EXPECT_EQ(call(GetMissionScriptBlock), -1);
  EXPECT_EQ(call(GetSkipDeploymentFlag), 2u);
  EXPECT_EQ(call(GetMissionValueC), 19200);
  EXPECT_EQ(call(GetMissionOptionB), 0u);
  EXPECT_EQ(ctx.read8(kMissionRecordFlag), 97);
  EXPECT_EQ(guest_text(kMissionScriptName), "");
  EXPECT_EQ(ctx.read32(kMissionWorldActive), 1u);
  // The next mission, the balances, the session values and the reserved
  // bytes keep their values.
  const auto after = live_record();
  // Setting up the empty world writes single fields and does not wipe the record. These three
  // ranges must survive, so a blanket clear would break them.
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + mr::kScriptName, before.begin()));
  EXPECT_TRUE(std::equal(after.begin() + mr::kPlayerBalances, after.begin() + mr::kMissionType,
                         before.begin() + mr::kPlayerBalances));
  EXPECT_TRUE(std::equal(after.begin() + mr::kReserved, after.begin() + mr::kObjectSetName,
                         before.begin() + mr::kReserved));

  // A failing step fails the load.
  for (const char* step : {"StartEngine", "CreateUnitTable", "CreateMap"}) {
    // The load before left the world active, and with that flag set LoadMission would return 1
    // without reaching the step that should fail.
    ctx.write32(kMissionWorldActive, 0);
    results.clear();
    results[step] = 0;
    EXPECT_EQ(call(LoadMission, 1), 0) << step;
  }
}

TEST_F(MissionWorld, LoadMissionFromAFile) {
  plant_mode_table();
  plant_cstr(kMissionFileName, "m03");
  plant_mission_file(patterned_record());
  EXPECT_EQ(call(LoadMission, 3), 1);
  EXPECT_EQ(opened, std::vector<std::string>{"d9/m03.mis"});
  const std::vector<std::string> tail(calls.end() - 3, calls.end());
  // The file is closed as soon as the start is over, and the two clean-up steps on units and cells
  // come after it, when the tables have been loaded.
  EXPECT_EQ(tail, (std::vector<std::string>{"CloseFileHandle", "RemoveUnitsOfAbsentPlayers", "ResetCellLinkBytes"}));
  EXPECT_EQ(count("StartMusic"), 1u) << "mode 3 restarts the music in this table";
}

TEST_F(MissionWorld, LoadMissionFailures) {
  plant_mode_table();
  // The file can't be opened: nothing is set up.
  plant_cstr(kMissionFileName, "m03");
  file_present = false;
  EXPECT_EQ(call(LoadMission, 1), 0);
  // The flag is raised by the start itself and not by the attempt to open the file, so a later
  // LoadMission can simply try again.
  EXPECT_EQ(ctx.read32(kMissionWorldActive), 0u);
  EXPECT_EQ(count("StartEngine"), 0u);

  // The mission fails to start: the file is closed, the world stays active.
  file_present = true;
  calls.clear();
  plant_mission_file(patterned_record());
  // RunScript is the last step of a start, so everything before it has been set up when the load
  // fails. That is why the world stays active and EndMission is still needed.
  results["RunScript"] = 0;
  EXPECT_EQ(call(LoadMission, 1), 0);
  EXPECT_EQ(count("CloseFileHandle"), 1u);
  EXPECT_EQ(count("RemoveUnitsOfAbsentPlayers"), 0u);
  EXPECT_EQ(ctx.read32(kMissionWorldActive), 1u);

  // A session name that doesn't end within its field opens nothing.
  ctx.write32(kMissionWorldActive, 0);
  opened.clear();
  // The fill runs eight bytes past the field, so no terminator directly behind it can end the name
  // by luck.
  guest_fill(ctx, kMissionFileName, 'x', kMissionFileNameSize + 8);
  EXPECT_EQ(call(LoadMission, 1), 0);
  EXPECT_TRUE(opened.empty());
}

TEST_F(MissionWorld, EndMissionRunsEveryStepOnceAndThenNothing) {
  ctx.write32(kMissionWorldActive, 1);
  plant32(kMissionScriptBlock, 5);
  // Every one of these releases reports failure, yet EndMission must go through all its steps and
  // still return 1.
  for (const char* step : {"StopEngine", "FreeMap", "FreeUnitTable", "StopAllEmitters", "FreeMemBlock"}) {
    results[step] = 0;
  }
  EXPECT_EQ(call(EndMission), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"StopMusic", "StopEngine", "FreeMap", "ReleaseAllModelSlots",
                                              "FreeUnitTable", "StopAllEmitters", "FreeMemBlock"}));
  EXPECT_EQ(args["FreeMemBlock"][0].arg(1), 5u);
  EXPECT_EQ(ctx.read32(kMissionWorldActive), 0u);
  calls.clear();
  EXPECT_EQ(call(EndMission), 1);
  // The first call cleared the active flag, so the second does nothing. That keeps block 5 from
  // being freed twice.
  EXPECT_TRUE(calls.empty());
}

TEST_F(MissionWorld, InitStopsAtTheFirstMissingFile) {
  plant_cstr(kMapIconPictureNames[0], "icons0.pic");
  int reads = 0;
  hooks["ReadFileToBlock"] = [&](recomp::GuestContext& c, const Call& call) {
    c.write32(call.arg(2), 40 + reads);
    // Setting the result from inside the hook takes effect for this same call. The first read
    // raises reads to 1 and succeeds; the second raises it to 2 and fails.
    results["ReadFileToBlock"] = ++reads < 2 ? 1 : 0;  // the second picture is missing
  };
  results["ReadFileToBlock"] = 1;
  ctx.write32(kMissionWorldActive, 1);
  EXPECT_EQ(call(InitMissionModule), 0);
  EXPECT_EQ(ctx.read32(kMissionWorldActive), 0u);  // switched off before the first read
  // Each picture is finished, with its palette and colour table, before the next one is read. The
  // failed second read therefore leaves one palette load and one table build, and the sound is
  // never reached.
  EXPECT_EQ(count("ReadFileToBlock"), 2u);
  EXPECT_EQ(count("LoadBitmapPalette"), 1u);
  EXPECT_EQ(count("BuildPalette16"), 1u);
  EXPECT_EQ(count("LoadSoundSlot"), 0u);
  EXPECT_EQ(args["ReadFileToBlock"][0].arg(2), map_icon_record(0));
  EXPECT_EQ(args["LoadBitmapPalette"][0].arg(2), map_icon_record(0) + 4);
  EXPECT_EQ(args["LoadBitmapPalette"][0].arg(4), 255u);
  EXPECT_EQ(args["BuildPalette16"][0].arg(2), map_icon_record(0) + 0x408);

  calls.clear();
  args.clear();
  // Starting at -10, four reads only bring the counter to -6, so each of them stays below 2 and
  // succeeds.
  reads = -10;
  // The fourth byte is there to catch a clear that is one byte too wide.
  plant_bytes(kMapIconCallCounter, {9, 9, 9, 9});
  EXPECT_EQ(call(InitMissionModule), 1);
  EXPECT_EQ(count("BuildPalette16"), 4u);
  for (uint32_t n = 0; n < 4; ++n) {  // each record's own palette and colour table
    EXPECT_EQ(args["ReadFileToBlock"][n].arg(2), map_icon_record(n)) << n;
    EXPECT_EQ(args["LoadBitmapPalette"][n].arg(2), map_icon_record(n) + 4) << n;
    EXPECT_EQ(args["BuildPalette16"][n].arg(1), map_icon_record(n) + 4) << n;
    EXPECT_EQ(args["BuildPalette16"][n].arg(2), map_icon_record(n) + 0x408) << n;
  }
  // The three counter bytes are cleared, and only they.
  EXPECT_EQ(std::vector<uint32_t>({ctx.read8(kMapIconCallCounter), ctx.read8(kMapIconCallCounter + 1),
                                   ctx.read8(kMapIconCallCounter + 2), ctx.read8(kMapIconCallCounter + 3)}),
            (std::vector<uint32_t>{0, 0, 0, 9}));
  EXPECT_EQ(args["LoadSoundSlot"][0].arg(1), kMissionModuleSoundSlot);
  EXPECT_EQ(args["LoadSoundSlot"][0].arg(3), 2u);
  EXPECT_EQ(args["LoadSoundSlot"][0].arg(5), 0xffffffffu);
}

// Shut-down frees the four picture blocks, then the four colour tables,
// then the sound slot; a failed release does not stop the rest.
TEST_F(MissionWorld, ShutdownFreesEveryIconBlockAndTheSound) {
  // The fifth record is given blocks 35 and 45, which would turn up in the freed list if the loop
  // ran one record too far.
  for (uint32_t n = 0; n < 5; ++n) {  // a fifth record's words, which are not the module's
    plant32(map_icon_record(n), 31 + n);
    plant32(map_icon_record(n) + kMapIconColourTable, 41 + n);
  }
  plant32(kMissionModuleSoundSlot, 6);
  // With each release reporting failure, the complete list below shows that the results are
  // ignored.
  results["FreeMemBlock"] = 0;
  EXPECT_EQ(call(ShutdownMissionModule), 1);
  std::vector<uint32_t> freed;
  for (const Call& c : args["FreeMemBlock"]) freed.push_back(c.arg(1));
  EXPECT_EQ(freed, (std::vector<uint32_t>{31, 32, 33, 34, 41, 42, 43, 44}));
  ASSERT_EQ(args["FreeSoundSlot"].size(), 1u);
  // What is passed on is the number stored in the slot word, 6, and not the address of that word.
  EXPECT_EQ(args["FreeSoundSlot"][0].arg(1), 6u);
}

TEST_F(MissionWorld, SmallResets) {
  EXPECT_EQ(call(ResetHoverMarks), -1);
  // Both marks are signed words, and -1 is what the reset leaves in them as well as what it
  // returns.
  EXPECT_EQ(ctx.read_i32(kEntryUnitCount), -1);
  EXPECT_EQ(ctx.read_i32(kEntryTurn), -1);
  EXPECT_EQ(call(RefreshPlayerMapState), 1);
  // The 2 is the fixture's answer for the current player. Both routines must receive that same
  // player.
  EXPECT_EQ(args["BeginPlayerUnitsTurn"][0].arg(1), 2u);
  EXPECT_EQ(args["ResetCellsForRound"][0].arg(1), 2u);
}

}  // namespace
}  // namespace game::exe::test
