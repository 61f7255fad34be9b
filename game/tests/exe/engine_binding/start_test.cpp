// Starting, restarting and stopping the engine, and EngineParams.
#include <string>

#include "engine_binding/engine_binding_fixture.h"
#include "exe/display/display.h"
#include "exe/shell/data_paths.h"

namespace game::exe::test {
namespace {

// These texts lie 0x100 bytes apart. The restart tests also use them as plain directory texts.
constexpr uint32_t kScenery = 0x08001000u;
constexpr uint32_t kStartPath = 0x08001100u;
constexpr uint32_t kOtherPath = 0x08001200u;
constexpr uint32_t kPixelFormatWord = 0x512aa0u;

// Starts from a bound but stopped engine, with short formats and names from which the expected
// directories can be worked out by hand.
class EngineStart : public EngineBindingTest {
 protected:
  EngineStart() {
    bind_slots();
    // The formats work in two steps: "sc%s" makes "scab1" of "ab1", then the texture format joins
    // the root and that to "C:\GAME\scab1\tex\". The angle table format takes only the root and
    // adds its own backslash, hence the double one in the expected text.
    plant_cstr(kSceneryDirectoryFormat, "sc%s");
    plant_cstr(kTextureDirectoryFormat, "%s%s\\tex\\");
    plant_cstr(kDataFileDirectoryFormat, "%s%s\\dat\\");
    plant_cstr(kAngleTableDirectoryFormat, "%s\\ang\\");
    plant_cstr(path_entry(10), "C:\\GAME\\");
    const char* textures[] = {"spark", "tex1", "tex2", "tex3"};
    for (int i = 0; i < 4; ++i) plant_cstr(kStartTextureNames[i], textures[i]);
    plant_cstr(kEmptyText, "");
    // Not aligned on purpose: the engine must be given 0x02020000, an address above this one with
    // its low 16 bits clear.
    plant32(kTextureMemoryAddress, 0x02001234u);
    // The tests look for this 7 in kSpriteTextureIndex, or for its absence after a failed start.
    entry(66).returns(7);  // FindTexture
    plant_cstr(kScenery, "ab1");
    plant_cstr(kStartPath, "missions\\one.mis");
    plant_cstr(kOtherPath, "missions\\two.mis");
  }
  int count(const std::string& name) { return static_cast<int>(std::count(log.begin(), log.end(), name)); }
};

TEST_F(EngineStart, FillsEngineParamsByteForByte) {
  // Marks offsets 12 to 19, so a start that cleared or filled the whole structure would be
  // noticed.
  plant_bytes(kEngineParams + 12, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(call(StartEngine, kScenery, kStartPath), 1);
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsBitsPerPixel), 16u);
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsTextureSlotCount), 25u);
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsTextureMemory), 0x02020000u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ctx.read8(kEngineParams + 12 + i), i + 1);  // never written
  EXPECT_EQ(guest_text(kEngineParams + kParamsDataFileDirectory), "C:\\GAME\\scab1\\dat\\");
  EXPECT_EQ(guest_text(kEngineParams + kParamsAngleTableDirectory), "C:\\GAME\\\\ang\\");
  EXPECT_EQ(guest_text(kEngineParams + kParamsTextureDirectory), "C:\\GAME\\scab1\\tex\\");
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsTextureLoadCallback), 0x4041d0u);
  EXPECT_EQ(entry(1).last().arg(1), kEngineParams);

  // The settings go in before EngineInit, and textures are selected and looked up only after it.
  EXPECT_EQ(log, (std::vector<std::string>{"VisnSetup", "SetFogColour", "SetWorldBounds", "SetDepthLimit",
                                           "EngineInit", "NoOperation8", "SelectTexture", "SelectTexture",
                                           "SelectTexture", "SelectTexture", "FindTexture"}));
  EXPECT_EQ(entry(53).last().arg(1), 0x565u);
  const auto& fog = entry(62).last();
  EXPECT_EQ(std::vector<uint32_t>({fog.arg(1), fog.arg(2), fog.arg(3)}), (std::vector<uint32_t>{80, 80, 80}));
  const auto& bounds = entry(43).last();
  // Only the first and the last of the six bounds are compared, one for each sign.
  EXPECT_EQ(static_cast<int32_t>(bounds.arg(1)), -4194304);
  EXPECT_EQ(static_cast<int32_t>(bounds.arg(6)), 4194304);
  EXPECT_EQ(entry(44).last().arg(1), 0x7FFFFFFFu);
  // The entry gets the address of each name, in table order, not a copy of the text.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(entry(83).calls()[i].arg(1), kStartTextureNames[i]);
  EXPECT_EQ(entry(66).single().arg(1), kStartTextureNames[0]);
  EXPECT_EQ(ctx.read32(kSpriteTextureIndex), 7u);
  EXPECT_EQ(ctx.read32(kEngineStartedFlag), 1u);
  EXPECT_EQ(ctx.read32(kTextureLoadCount), 0u);
}

// EngineInit runs inside the start's fault guard (try level 0), the calls
// before it outside any guard, and each wrapped call inside its own.
TEST_F(EngineStart, EngineInitRunsInsideTheFaultGuard) {
  ASSERT_EQ(call(StartEngine, kScenery, kStartPath), 1);
  const Guard none, init{0x4b1030u, 0}, nop{0x4b1110u, 0}, select{0x4b1120u, 0};
  // One guard for each of the eleven calls in the log. FindTexture, the last, runs outside any
  // guard, unlike the SelectTexture calls before it.
  EXPECT_EQ(guards, (std::vector<Guard>{none, none, none, none, init, nop, select, select, select, select, none}));
  guards.clear();
  // A restart guards EngineInit with a scope table of its own, 0x4b1040 where the start has
  // 0x4b1030.
  ASSERT_EQ(call(RestartEngine, kStartPath, kStartPath, kStartPath), 1);
  // EngineShutdown (the started engine stopped), VisnSetup, EngineInit, NoOperation8, FindTexture
  EXPECT_EQ(guards, (std::vector<Guard>{none, none, {0x4b1040u, 0}, nop, none}));
}

TEST_F(EngineStart, OnlyTheFifteenBitFormatGivesFifteenBits) {
  for_each_case(std::vector<uint32_t>{0, 1, 2, 3}, [&](uint32_t format) {
    // Planted before each restart, because RestartEngine works out the pixel depth anew every
    // time.
    plant32(kPixelFormatWord, format);
    call(RestartEngine, kStartPath, kStartPath, kStartPath);
    EXPECT_EQ(ctx.read32(kEngineParams + kParamsBitsPerPixel), format == 2 ? 15u : 16u) << format;
    // The value given to VisnSetup must agree with the depth in the parameters: 0x555 with 15
    // bits, 0x565 with 16.
    EXPECT_EQ(entry(53).single().arg(1), format == 2 ? 0x555u : 0x565u);
  });
}

TEST_F(EngineStart, TheShortcutHoldsOnlyForNamesOfAtMostThreeCharacters) {
  // The remembered scenery name keeps three characters, so "abcd" is stored as "abc" and never
  // equals itself on the next start. An empty name does match, and a different mission path alone
  // is enough to start again.
  struct Case {
    const char* scenery;
    uint32_t second_path;
    bool shortcut;
  } cases[] = {{"ab1", kStartPath, true}, {"abcd", kStartPath, false}, {"ab1", kOtherPath, false}, {"", kStartPath, true}};
  for (const Case& c : cases) {
    // Makes the first start of each case a full one, whatever the case before left behind.
    plant32(kEngineStartedFlag, 0);
    plant_cstr(kScenery, c.scenery);
    ASSERT_EQ(call(StartEngine, kScenery, kStartPath), 1);
    log.clear();
    EXPECT_EQ(call(StartEngine, kScenery, c.second_path), 1);
    if (c.shortcut) {
      // The shortcut makes no engine call at all, yet StartEngine still returns 1.
      EXPECT_TRUE(log.empty()) << c.scenery;
    } else {
      EXPECT_EQ(count("EngineShutdown"), 1) << c.scenery;
      EXPECT_EQ(count("EngineInit"), 1) << c.scenery;
    }
  }
}

TEST_F(EngineStart, AfterARestartTheNextStartNeitherComparesNorStops) {
  ASSERT_EQ(call(StartEngine, kScenery, kStartPath), 1);
  EXPECT_EQ(call(RestartEngine, kStartPath, kStartPath, kStartPath), 1);
  // A restart succeeds but leaves the started flag at 0 and the remembered name empty. That is why
  // the next start goes straight to EngineInit without EngineShutdown.
  EXPECT_EQ(ctx.read32(kEngineStartedFlag), 0u);
  EXPECT_EQ(guest_text(kLastSceneryName), "");
  log.clear();
  EXPECT_EQ(call(StartEngine, kScenery, kStartPath), 1);
  EXPECT_EQ(count("EngineShutdown"), 0);
  EXPECT_EQ(count("EngineInit"), 1);
  EXPECT_EQ(ctx.read32(kEngineStartedFlag), 1u);
}

TEST_F(EngineStart, RestartKeepsTheSlotCountAndTouchesNoFogBoundsOrTextures) {
  // StartEngine would put 25 here; a restart has to leave the 12.
  plant32(kEngineParams + kParamsTextureSlotCount, 12);
  // Junk in the callback and the sprite index shows that a restart writes both.
  plant32(kEngineParams + kParamsTextureLoadCallback, 0xBAD0BAD0u);
  plant32(kSpriteTextureIndex, 0xBAD0BAD0u);
  // The three arguments are the data file, texture and angle table directories, in that order,
  // copied as they stand without the formats or the root.
  plant_cstr(kScenery, "data\\");
  plant_cstr(kStartPath, "tex\\");
  plant_cstr(kOtherPath, "angles\\");
  EXPECT_EQ(call(RestartEngine, kScenery, kStartPath, kOtherPath), 1);
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsTextureSlotCount), 12u);
  EXPECT_EQ(guest_text(kEngineParams + kParamsDataFileDirectory), "data\\");
  EXPECT_EQ(guest_text(kEngineParams + kParamsTextureDirectory), "tex\\");
  EXPECT_EQ(guest_text(kEngineParams + kParamsAngleTableDirectory), "angles\\");
  // No EngineShutdown comes first, because the engine was not marked as started.
  EXPECT_EQ(log, (std::vector<std::string>{"VisnSetup", "EngineInit", "NoOperation8", "FindTexture"}));
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsTextureLoadCallback), 0x4041d0u);
  EXPECT_EQ(entry(66).single().arg(1), kStartTextureNames[0]);
  EXPECT_EQ(ctx.read32(kSpriteTextureIndex), 7u);
}

TEST_F(EngineStart, AFailedInitLeavesTheEngineStoppedWithoutTextures) {
  entry(1).returns(100003);
  // Neither 5 nor 9 is what a successful start leaves (7 and 0), so finding them again shows that
  // the steps after EngineInit were skipped.
  plant32(kSpriteTextureIndex, 5);
  plant32(kTextureLoadCount, 9);
  const uint32_t chain = ctx.read32(ctx.fs_base);
  EXPECT_EQ(call(StartEngine, kScenery, kStartPath), 0);
  EXPECT_EQ(ctx.read32(kEngineStartedFlag), 0u);
  EXPECT_EQ(count("SelectTexture"), 0);
  EXPECT_EQ(ctx.read32(kSpriteTextureIndex), 5u);
  EXPECT_EQ(ctx.read32(kTextureLoadCount), 9u);
  // The scenery name is remembered even though the start failed, so after a failure the started
  // flag, not the name, tells whether the engine runs.
  EXPECT_EQ(guest_text(kLastSceneryName), "ab1");
  // The failing way out must also take the guard record off the chain.
  EXPECT_EQ(ctx.read32(ctx.fs_base), chain);
  EXPECT_EQ(call(RestartEngine, kStartPath, kStartPath, kStartPath), 0);
}

TEST_F(EngineStart, OverlongTextsStayInsideTheirFields) {
  const std::string long_text(600, 'x');
  plant_cstr(kScenery, long_text);
  // The texts overlap: kStartPath begins 256 bytes into the first one and covers its end, so from
  // kScenery the guest reads 256 + 600 = 856 characters. Both stay longer than any field they go
  // into.
  plant_cstr(kStartPath, long_text);
  const uint32_t after_path = kLastMissionPath + kLastMissionPathSize;  // the next global
  // This marker and the one at offset 804 of the parameters would change if a text ran past its
  // field.
  plant32(after_path, 0x11223344);
  plant32(kEngineParams + 804, 0x55667788);
  EXPECT_EQ(call(StartEngine, kScenery, kStartPath), 1);
  // Three characters and the ending zero are all that is kept of the scenery name; the mission
  // path keeps 263.
  EXPECT_EQ(guest_text(kLastSceneryName), "xxx");
  EXPECT_EQ(guest_text(kLastMissionPath), std::string(263, 'x'));
  EXPECT_EQ(ctx.read32(after_path), 0x11223344u);
  for (uint32_t field : {kParamsDataFileDirectory, kParamsAngleTableDirectory, kParamsTextureDirectory})
    EXPECT_LT(guest_text(kEngineParams + field).size(), kParamsDirectorySize);
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsTextureLoadCallback), 0x4041d0u);
  EXPECT_EQ(ctx.read32(kEngineParams + 804), 0x55667788u);

  RestartEngine(ctx, kStartPath, kStartPath, kStartPath);
  // A restart cuts each directory to 259 characters and a zero, 260 bytes, so the callback keeps
  // its value.
  EXPECT_EQ(guest_text(kEngineParams + kParamsTextureDirectory), std::string(259, 'x'));
  EXPECT_EQ(ctx.read32(kEngineParams + kParamsTextureLoadCallback), 0x4041d0u);
}

TEST_F(EngineStart, StopShutsDownOnlyAStartedEngine) {
  // Stopping a stopped engine counts as success but doesn't reach the library.
  EXPECT_EQ(call(StopEngine), 1);
  EXPECT_EQ(count("EngineShutdown"), 0);
  ASSERT_EQ(call(StartEngine, kScenery, kStartPath), 1);
  // The bare wrapper calls the entry without touching the started flag, so StopEngine still sees a
  // started engine and calls it again, which makes two.
  EXPECT_EQ(call(CallEngineShutdown), 1);
  EXPECT_EQ(ctx.read32(kEngineStartedFlag), 1u);
  EXPECT_EQ(call(StopEngine), 1);
  EXPECT_EQ(count("EngineShutdown"), 2);
  EXPECT_EQ(ctx.read32(kEngineStartedFlag), 0u);
  // Stopping also forgets the mission path, so the next start has nothing to match.
  EXPECT_EQ(guest_text(kLastMissionPath), "");
}

// Only a negative component takes its default; 0 is a colour of its own.
TEST_F(EngineStart, NegativeFogComponentsTakeTheirDefaults) {
  // The defaults are 240, 480 and 720 for red, green and blue, chosen for each component on its
  // own: 5, -7, -1 becomes 5, 480, 720. Values from 0 up pass unchanged, even 300, and the lowest
  // integer counts as negative like any other.
  struct Case {
    int32_t red, green, blue;
    std::vector<uint32_t> fog;
  } cases[] = {{-1, 0, 300, {240, 0, 300}},
               {5, -7, -1, {5, 480, 720}},
               {0, 0, 0, {0, 0, 0}},
               {-2147483647 - 1, -1, 1, {240, 480, 1}}};
  for_each_case(cases, [&](const Case& c) {
    call(SetEngineFogColour, c.red, c.green, c.blue);
    const auto& fog = entry(62).single();
    EXPECT_EQ(std::vector<uint32_t>({fog.arg(1), fog.arg(2), fog.arg(3)}), c.fog);
  });
}

}  // namespace
}  // namespace game::exe::test
