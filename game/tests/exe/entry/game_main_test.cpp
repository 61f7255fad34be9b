// The game's entry driven end to end: every routine it starts and every
// system function it calls is a recording stand-in that succeeds unless a
// test makes it fail; the command line goes through the real wsprintfA,
// strtok and letter-case conversion.
#include "exe/entry/game_main.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/common/shared_texts.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/gdi.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/picture_writer.h"
#include "exe/display/presentation.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/entry/game_frame.h"
#include "exe/entry/main_window.h"
#include "exe/entry/screen_switch.h"
#include "exe/mission/info_panels.h"
#include "exe/mission/mission.h"
#include "exe/module.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/save_menu.h"
#include "exe/saves/setup_dialogs.h"
#include "exe/scenes/scene_tables.h"
#include "exe/screens/screens.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/sequences/sequences.h"
#include "exe/session/session_screen.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/process.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kCommandLine = 0x08000000u;
constexpr uint32_t kSystemFakes = 0x0E000000u;  // system function i at kSystemFakes + 0x10 i
constexpr uint32_t kGameMainWindow = 0x1234u;
constexpr uint32_t kGameMainWindowDc = 32;
constexpr uint32_t kScriptPath = 0x08100000u;
constexpr int32_t kMainScriptBlock = 17;
constexpr uint32_t kCurrentLanguage = 0x08200000u;  // what GetLanguageName answers
constexpr uint32_t kMainBankTexts = 0x09000000u;        // GetBankText(n) answers kMainBankTexts + n
constexpr uint32_t kTick = 4321;

// What a stand-in was called with: up to ten stack dwords.
struct Call {
  std::string name;
  // Ten dwords are needed for WriteBmpFile, which takes eight dwords and then a double in args[8]
  // and args[9]. For a routine with fewer arguments, the later elements are just whatever else
  // lies on the stack.
  uint32_t args[10];
  uint32_t arg(unsigned i) const { return args[i - 1]; }
  // A double fills two stack dwords, low half first: f64(1) joins args[0] and args[1]. The index
  // may be at most 9, since the high half is read from args[i].
  double f64(unsigned i) const {
    const uint64_t bits = args[i - 1] | (uint64_t{args[i]} << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
};

class GameMainTest : public recomp::testkit::GuestTest {
 protected:
  GameMainTest() {
    plant_texts();
    // These three import words lead to real functions, so formatting, splitting and case
    // conversion really happen. Their calls do not appear in `calls`.
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant32(kStrtokSlot, plant_import("msvcrt.dll!strtok", recomp::crt_function("msvcrt.dll", "strtok")));
    plant32(kTextCaseSlot, plant_import("msvcrt.dll!_strupr", recomp::crt_function("msvcrt.dll", "_strupr")));
    stand_in_system();
    stand_in_routines();
  }

  // The game's texts and switch tables as the tests see them.
  void plant_texts() {
    plant_cstr(texts::kEmptyText, "");
    plant_cstr(kCommandLineFormat, "%s");
    plant_cstr(kCommandLineDelimiter, " ");
    plant_cstr(kDataDriveProbe, "PROBE.DAT");
    // The words are planted in capitals because the command line passes through _strupr: "glide"
    // becomes "GLIDE" and then matches. A word planted in small letters would not be found.
    plant_cstr(kDialogWord, "DIALOG");
    plant_cstr(kRendererWord5, "GLIDE");
    plant_cstr(kRendererWord4, "DDRAW");
    plant_cstr(kRendererWord6, "SOFT");
    plant_cstr(kLanguageWord1, "L1");
    plant_cstr(kLanguageWord2, "L2");
    plant_cstr(kLanguageWord3, "L3");
    plant_cstr(kLanguageWord8, "L8");
    plant_cstr(kLanguageWord9, "L9");
    plant_cstr(kLanguageWord7, "L7");
    plant_cstr(kNamelessLanguage, "NONE");
    plant_cstr(kCurrentLanguage, "OLD");
    // Codes 1..9: names A, B, C, none, none, none, D, E, F.
    const uint32_t none = 0x44a46f;
    // Code n uses entry n - 1, so code 2 is the dword at offset 4, which a test below replaces.
    // Codes 4 to 6 share the address that leads to the comparison with the nameless language
    // instead of to a name.
    plant_dwords(kLanguageCaseTable,
                 {0x4497b8, 0x44a415, 0x44a427, none, none, none, 0x44a439, 0x44a44b, 0x44a45d});
    plant_dwords(kDisplayCaseTable, {0x449ed1, 0x449f1b, 0x449f48, 0x449f74});
    plant32(kAddOnFlag, 1);
  }

  // A recording stand-in at `address` that removes `pops` bytes of
  // arguments and answers results[name] (1 unless set), 0 on the call
  // `fail_on` names.
  void record_at(uint32_t address, const std::string& name, uint32_t pops = 0) {
    install_function(address, [this, name, pops](GuestContext& c) {
      Call call{name, {}};
      // The return address is at esp, so the first argument is 4 bytes above it. The arguments
      // have to be read before esp is moved at the end.
      for (unsigned i = 0; i < 10; ++i) call.args[i] = c.read32(c.esp + 4 + 4 * i);
      calls.push_back(call);
      // The first call counts as 1, so the default `fail_on` of 0 never matches. The counts run on
      // from one run to the next until a test clears them.
      const int nth = ++counts[name];
      const auto found = results.find(name);
      c.eax = found != results.end() ? found->second : 1;
      // The hook comes after the table's answer and can replace it, and the failure below comes
      // last and beats both. A failing call therefore still makes the hook's memory writes: a
      // failed GetDirectXVersion has stored its version.
      if (const auto hook = hooks.find(name); hook != hooks.end()) hook->second(c, call);
      if (name == fail_name && nth == fail_on) c.eax = 0;
      // The handler does the return itself: 4 bytes for the return address, plus the arguments
      // that a system function removes for its caller. DialogBoxParamA has five arguments, so it
      // pops 20; the game's own routines pop none. A wrong number would leave the caller's stack
      // shifted.
      c.esp += 4 + pops;
    });
  }
  template <class Rt>
  void record(const Rt&, const std::string& name) {
    record_at(Rt::address, name);
  }
  void record_slot(uint32_t slot, const std::string& name, uint32_t pops) {
    // Each registration takes the next step of 0x10, so the third slot leads to 0x0E000020. The
    // address depends only on the order of registration, and the game finds it through the planted
    // import word.
    const uint32_t at = kSystemFakes + 0x10 * system_fakes_++;
    plant32(slot, at);
    record_at(at, name, pops);
  }

  void stand_in_system() {
    record_slot(kGetCurrentDirectoryASlot, "GetCurrentDirectoryA", 8);
    record_slot(kGetTickCountSlot, "GetTickCount", 0);
    results["GetTickCount"] = kTick;
    record_slot(kDialogBoxParamASlot, "DialogBoxParamA", 20);
    record_slot(kGetCurrentProcessSlot, "GetCurrentProcess", 0);
    results["GetCurrentProcess"] = 0xFFFFFFFFu;
    record_slot(kSetPriorityClassSlot, "SetPriorityClass", 8);
    record_slot(kGetCurrentThreadSlot, "GetCurrentThread", 0);
    results["GetCurrentThread"] = 0xFFFFFFFEu;
    record_slot(kSetThreadPrioritySlot, "SetThreadPriority", 8);
    record_slot(kGetSystemMetricsSlot, "GetSystemMetrics", 4);
    // Index 0 asks for the screen's width, and any other index gets the height. The two numbers
    // differ, so a swap would show up in the BitBlt and InitCursor arguments.
    hooks["GetSystemMetrics"] = [](GuestContext& c, const Call& call) { c.eax = call.arg(1) == 0 ? 640 : 480; };
    record_slot(kBitBltSlot, "BitBlt", 36);
    record_slot(kMessageBoxASlot, "MessageBoxA", 16);
    record_slot(kDestroyWindowSlot, "DestroyWindow", 4);
    // The loop's first look finds no message and ends the game.
    record_slot(kPeekMessageASlot, "PeekMessageA", 20);
    hooks["PeekMessageA"] = [](GuestContext& c, const Call&) {
      // The quit flag is raised during the first look for a message. The loop still runs one
      // GameFrame before it ends, which is why that call follows PeekMessageA in the expected
      // list.
      c.write32(kQuitFlag, 1);
      c.eax = 0;
    };
    record_slot(kTranslateMessageSlot, "TranslateMessage", 4);
    record_slot(kDispatchMessageASlot, "DispatchMessageA", 4);
    record_slot(kWaitMessageSlot, "WaitMessage", 0);
  }

  void stand_in_routines() {
    record(CreateInstanceMutex, "CreateInstanceMutex");
    record(ReleaseInstanceMutex, "ReleaseInstanceMutex");
    record(LaunchProgram, "LaunchProgram");
    record(SetLanguageName, "SetLanguageName");
    record(GetLanguageName, "GetLanguageName");
    // The answer is the address of a guest text, so a test changes the current language by
    // planting another text there, with no new result.
    results["GetLanguageName"] = kCurrentLanguage;
    record(SaveCursorClip, "SaveCursorClip");
    record(SeedRandom, "SeedRandom");
    record(SeedGameRandom, "SeedGameRandom");
    record(InitPathTable, "InitPathTable");
    record(ClearSurfaceTable, "ClearSurfaceTable");
    record(InitDibTable, "InitDibTable");
    record(ResetGlyphCache, "ResetGlyphCache");
    record(InitFontSlots, "InitFontSlots");
    record(FindDataDrive, "FindDataDrive");
    results["FindDataDrive"] = 0;  // not tested
    record(SetGameVariant, "SetGameVariant");
    record(CheckLobbyLaunch, "CheckLobbyLaunch");
    record(WriteBmpFile, "WriteBmpFile");
    record(LoadGameFonts, "LoadGameFonts");
    record(InitSaveMenuState, "InitSaveMenuState");
    record(ResetHoverMarks, "ResetHoverMarks");
    record(ResetUnitClassTable, "ResetUnitClassTable");
    record(ResetOrderRecords, "ResetOrderRecords");
    record(LoadUnitDefinitions, "LoadUnitDefinitions");
    record(CreateMainWindow, "CreateMainWindow");
    // Later steps take the window and its device context from these two words: the black fill,
    // DestroyWindow and the music message box. Without this hook they would get whatever the words
    // held before.
    hooks["CreateMainWindow"] = [](GuestContext& c, const Call&) {
      c.write32(kMainWindow, kGameMainWindow);
      c.write32(kMainWindowDC, kGameMainWindowDc);
    };
    record(LoadTextBank, "LoadTextBank");
    record(SelectTextBank, "SelectTextBank");
    record(GetBankText, "GetBankText");
    // No text is planted at these addresses; they are only markers. Text 115 answers 0x09000073,
    // so the arguments of MessageBoxA show which number was asked for.
    hooks["GetBankText"] = [](GuestContext& c, const Call& call) { c.eax = kMainBankTexts + call.arg(1); };
    record(GetDirectXVersion, "GetDirectXVersion");
    // The version goes out through the first pointer, while eax keeps the usual 1. The member is
    // read when the call runs, so a test can set it after construction.
    hooks["GetDirectXVersion"] = [this](GuestContext& c, const Call& call) {
      c.write32(call.arg(1), directx_version);
      c.write32(call.arg(2), 1);
    };
    record(InitSound, "InitSound");
    record(BindEngineLibrary, "BindEngineLibrary");
    record(InitDisplay, "InitDisplay");
    record(ShutdownDisplay, "ShutdownDisplay");
    record(InitMusic, "InitMusic");
    record(InitSequenceModule, "InitSequenceModule");
    record(ResetComputerPlayer, "ResetComputerPlayer");
    record(InitMissionModule, "InitMissionModule");
    record(InitGameData, "InitGameData");
    record(InitCursor, "InitCursor");
    record(LoadInfoPanelGraphics, "LoadInfoPanelGraphics");
    record(InitOptionsPanel, "InitOptionsPanel");
    record(BuildDataPath, "BuildDataPath");
    results["BuildDataPath"] = kScriptPath;
    record(LoadScriptFile, "LoadScriptFile");
    // The block number goes out through the first argument and eax stays 1 for success. RunScript
    // and FreeMemBlock are later expected to get this 17.
    hooks["LoadScriptFile"] = [](GuestContext& c, const Call& call) { c.write32(call.arg(1), kMainScriptBlock); };
    record(RunScript, "RunScript");
    record(FreeMemBlock, "FreeMemBlock");
    record(InitComputerPlayer, "InitComputerPlayer");
    record(SetLobbyFlag1, "SetLobbyFlag1");
    record(SetLobbyValue, "SetLobbyValue");
    record(LoadMission, "LoadMission");
    record(RequestScreen, "RequestScreen");
    record(IsLobbyLaunched, "IsLobbyLaunched");
    // Without this line the usual answer of 1 would send each run down the lobby path.
    results["IsLobbyLaunched"] = 0;
    record(SetLobbyFlag2, "SetLobbyFlag2");
    record(ResetNetSession, "ResetNetSession");
    record(LoadLobbySettings, "LoadLobbySettings");
    record(ConnectFromLobby, "ConnectFromLobby");
    record(SetGameMode, "SetGameMode");
    record(SetUpPlayers, "SetUpPlayers");
    record(ClearAllRosters, "ClearAllRosters");
    record(SwitchScreen, "SwitchScreen");
    record(GameFrame, "GameFrame");
    record(ShutdownAll, "ShutdownAll");
    record(ShowNamedWindow, "ShowNamedWindow");
  }

  int32_t run(const std::string& command_line) {
    // The line is planted anew for each run because GameWinMain gets only its address. The last
    // argument, 10, is the show value the start-up code passes when the record gives none.
    plant_cstr(kCommandLine, command_line);
    return call(GameWinMain, kModuleBase, 0u, kCommandLine, 10);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.name);
    return out;
  }
  // The names from the first call of `first` on.
  std::vector<std::string> names_from(const std::string& first) const {
    std::vector<std::string> all = names();
    auto at = std::find(all.begin(), all.end(), first);
    // If `first` was not called, the result is an empty list.
    return {at, all.end()};
  }
  std::vector<Call> calls_of(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  // The one call of `name`.
  Call only(const std::string& name) const {
    const auto found = calls_of(name);
    // The expectation marks the test as failed but does not stop it. The line below therefore
    // answers a zeroed Call when there is none, and the first one when there are several.
    EXPECT_EQ(found.size(), 1u) << name;
    return found.empty() ? Call{} : found[0];
  }
  std::string text_at(uint32_t at) { return recomp::read_guest_cstr(ctx, at); }

  std::vector<Call> calls;
  std::map<std::string, int> counts;
  std::map<std::string, uint32_t> results;
  std::map<std::string, std::function<void(GuestContext&, const Call&)>> hooks;
  std::string fail_name;
  int fail_on = 0;
  uint32_t directx_version = 0x501;

 private:
  uint32_t system_fakes_ = 0;
};

// ---- the whole start ----

TEST_F(GameMainTest, StartsEveryModuleInOrderRunsTheLoopAndShutsDown) {
  // Planted as nonzero so that the 0 checked further down shows that the start cleared it.
  plant32(kEditLineActive, 1);
  EXPECT_EQ(run("ddraw"), 1);

  const std::vector<std::string> expected = {
      "CreateInstanceMutex", "SetLanguageName", "SaveCursorClip", "GetTickCount", "SeedRandom", "SeedGameRandom",
      "InitPathTable", "ClearSurfaceTable", "InitDibTable", "ResetGlyphCache", "InitFontSlots",
      "FindDataDrive", "SetGameVariant", "CheckLobbyLaunch", "WriteBmpFile", "LoadGameFonts", "InitSaveMenuState",
      "ResetHoverMarks", "ResetUnitClassTable", "ResetOrderRecords", "LoadUnitDefinitions", "CreateMainWindow",
      "GetCurrentProcess", "SetPriorityClass", "GetCurrentThread", "SetThreadPriority", "LoadTextBank",
      "LoadTextBank", "SelectTextBank", "GetSystemMetrics", "GetSystemMetrics", "BitBlt", "GetDirectXVersion",
      "CheckLobbyLaunch", "InitSound", "BindEngineLibrary", "InitDisplay", "InitMusic", "InitSequenceModule",
      "ResetComputerPlayer", "InitMissionModule", "InitGameData", "InitCursor", "LoadInfoPanelGraphics",
      "InitOptionsPanel", "BuildDataPath", "LoadScriptFile", "RunScript", "FreeMemBlock", "InitComputerPlayer",
      "SetLobbyFlag1", "SetLobbyValue", "RequestScreen", "IsLobbyLaunched", "SwitchScreen", "PeekMessageA",
      "GameFrame", "ShutdownAll", "ShowNamedWindow"};
  // The whole list is compared, so a step that is added, dropped or moved fails here. Two steps
  // occur twice on purpose: CheckLobbyLaunch, before and after the window is made, and
  // LoadTextBank, once for each bank.
  EXPECT_EQ(names(), expected);

  EXPECT_EQ(only("CreateInstanceMutex").arg(1), kInstanceMutexName);
  EXPECT_EQ(ctx.read32(kAppInstance), kModuleBase);
  // The tick count arrives as a double, 4321.0, while the game's own generator gets the fixed seed
  // 1.0.
  EXPECT_EQ(only("SeedRandom").f64(1), double{kTick});
  EXPECT_EQ(only("SeedGameRandom").f64(1), 1.0);
  EXPECT_EQ(text_at(only("FindDataDrive").arg(2)), "PROBE.DAT");
  EXPECT_EQ(only("SetGameVariant").arg(1), 1u);
  // `only` returns by value; binding the result to a const reference keeps it alive to the end of
  // the test.
  const Call& picture = only("WriteBmpFile");
  EXPECT_EQ(picture.arg(1), texts::kEmptyText);
  // Arguments 2 to 8 are single dwords, and the double starts at position 9, right behind them.
  for (unsigned i = 2; i <= 8; ++i) EXPECT_EQ(picture.arg(i), 0u) << i;
  EXPECT_EQ(picture.f64(9), 0.0);
  EXPECT_EQ(only("LoadUnitDefinitions").arg(1), kUnitDefinitionsFile);
  EXPECT_EQ(only("CreateMainWindow").arg(1), kModuleBase);
  EXPECT_EQ(only("CreateMainWindow").arg(2), MainWndProc.address);
  // The answers for process and thread differ by one, so handing the wrong handle to either
  // priority call would be noticed.
  EXPECT_EQ(only("SetPriorityClass").arg(1), 0xFFFFFFFFu);
  EXPECT_EQ(only("SetPriorityClass").arg(2), 0x80u);
  EXPECT_EQ(only("SetThreadPriority").arg(1), 0xFFFFFFFEu);
  EXPECT_EQ(only("SetThreadPriority").arg(2), 1u);
  EXPECT_EQ(ctx.read32(kEditLineActive), 0u);
  const auto banks = calls_of("LoadTextBank");
  EXPECT_EQ(banks[0].arg(1), 3u);
  EXPECT_EQ(banks[0].arg(2), kMainTextBankName);
  EXPECT_EQ(banks[1].arg(1), 4u);
  EXPECT_EQ(banks[1].arg(2), kSecondTextBankName);
  EXPECT_EQ(only("SelectTextBank").arg(1), 3u);
  const Call& black = only("BitBlt");
  // BitBlt has nine arguments, so the tenth recorded dword is left out. The sixth, the source
  // device context, is 0 because this fill needs no source picture.
  const std::vector<uint32_t> blt(black.args, black.args + 9);
  EXPECT_EQ(blt, (std::vector<uint32_t>{kGameMainWindowDc, 0, 0, 640, 480, 0, 0, 0, 0x42}));
  EXPECT_EQ(only("BindEngineLibrary").arg(1), kOtherEngineLibrary);
  EXPECT_EQ(only("InitDisplay").arg(1), 7u);
  EXPECT_EQ(only("InitDisplay").arg(2), 1u);
  const Call& cursor = only("InitCursor");
  EXPECT_EQ(std::vector<uint32_t>(cursor.args, cursor.args + 4), (std::vector<uint32_t>{0, 0, 640, 480}));
  EXPECT_EQ(only("BuildDataPath").arg(1), 5u);
  EXPECT_EQ(only("BuildDataPath").arg(2), kStartUpScriptName);
  EXPECT_EQ(only("LoadScriptFile").arg(2), kScriptPath);
  // The same block number must go to the script run and then to the release.
  EXPECT_EQ(only("RunScript").arg(1), uint32_t{kMainScriptBlock});
  EXPECT_EQ(only("FreeMemBlock").arg(1), uint32_t{kMainScriptBlock});
  EXPECT_EQ(only("InitComputerPlayer").arg(1), 1u);
  EXPECT_EQ(only("SetLobbyValue").arg(1), 0u);
  // Start mode 7 asks for screen 4. The dialog test below covers start mode 8, which loads a
  // mission and asks for screen 7.
  EXPECT_EQ(only("RequestScreen").arg(1), 4u);
  EXPECT_EQ(only("ShowNamedWindow").arg(1), 5u);
  EXPECT_EQ(ctx.read32(kAppActive), 1u);
  EXPECT_EQ(ctx.read32(kRunStartUpDialog), 0u);
  EXPECT_EQ(ctx.read32(kStartMode), 7u);
  EXPECT_EQ(calls_of("DialogBoxParamA").size(), 0u);
}

TEST_F(GameMainTest, LobbyLaunchConnectsBeforeTheFirstScreen) {
  results["IsLobbyLaunched"] = 1;
  // ResetNetSession failing must not end the start, unlike ConnectFromLobby, whose failure does so
  // in the table of failing steps.
  results["ResetNetSession"] = 0;  // only logged
  EXPECT_EQ(run("ddraw"), 1);
  const std::vector<std::string> expected = {"RequestScreen", "IsLobbyLaunched", "SetLobbyFlag2",
                                             "ResetNetSession", "LoadLobbySettings", "ConnectFromLobby",
                                             "SetGameMode", "SetUpPlayers", "ClearAllRosters", "SwitchScreen"};
  const auto tail = names_from("RequestScreen");
  // Only the ten calls from RequestScreen to SwitchScreen are compared; the message loop and the
  // shutdown come after them.
  EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + expected.size()), expected);
  // Only the low byte is compared, so the test makes no demand on the upper three bytes of the
  // pushed dword.
  EXPECT_EQ(only("SetGameMode").arg(1) & 0xFF, 2u);
  EXPECT_NE(only("LoadLobbySettings").arg(1), 0u);
}

// ---- the ways out before the start ----

TEST_F(GameMainTest, AnotherCopyRunningEndsWithMinusOne) {
  results["CreateInstanceMutex"] = 0;
  // The result -1 means that the game was not started here at all, while a step that fails during
  // the start gives 0. The mutex is not released, since this copy did not get it.
  EXPECT_EQ(run("ddraw"), -1);
  EXPECT_EQ(names(), std::vector<std::string>{"CreateInstanceMutex"});
}

TEST_F(GameMainTest, EmptyCommandLineStartsTheLauncherInstead) {
  // Only a line of length zero takes this path. A line of blanks counts as given and starts the
  // game with its defaults, as the command-line cases show.
  EXPECT_EQ(run(""), -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"CreateInstanceMutex", "ReleaseInstanceMutex", "GetCurrentDirectoryA",
                                                "LaunchProgram"}));
  const Call& directory = only("GetCurrentDirectoryA");
  // The first argument is the buffer's size and the second its address. The same address must then
  // reach LaunchProgram as the directory.
  EXPECT_EQ(directory.arg(1), 261u);
  EXPECT_EQ(only("LaunchProgram").arg(1), directory.arg(2));
  EXPECT_EQ(only("LaunchProgram").arg(2), kLauncherProgram);
}

TEST_F(GameMainTest, LanguageWithoutNameEndsOnlyWhenTheNameIsTheNamelessOne) {
  // Let code 2 lead to the comparison instead of a name.
  plant32(kLanguageCaseTable + 4, 0x44a46f);
  // This equals the planted kNamelessLanguage, so the comparison succeeds and the start ends with
  // the mutex given back.
  plant_cstr(kCurrentLanguage, "NONE");
  EXPECT_EQ(run("l2 glide"), -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"CreateInstanceMutex", "GetLanguageName", "ReleaseInstanceMutex"}));

  // Any other name is kept and the start goes on.
  calls.clear();
  plant_cstr(kCurrentLanguage, "KEPT");
  EXPECT_EQ(run("l2 glide"), 1);
  // With code 2 sent to the comparison, no branch sets a name, so the language stays as it was.
  // The renderer word on the same line still takes effect.
  EXPECT_EQ(calls_of("SetLanguageName").size(), 0u);
  EXPECT_EQ(calls_of("ReleaseInstanceMutex").size(), 0u);
  EXPECT_EQ(only("BindEngineLibrary").arg(1), kGlideEngineLibrary);
}

// ---- the command line ----

TEST_F(GameMainTest, CommandLineWordsChooseLanguageAndEngine) {
  struct Case {
    const char* line;
    int32_t language;
    int32_t renderer;
    uint32_t language_name;
    uint32_t library;
    uint32_t display;
  };
  // Language 1 and renderer 4 are the defaults, so a row with those numbers shows that no word
  // changed them. In "l2 what l3 ddraw" the language goes to 2, stays there over the unknown word
  // and ends at 3.
  const Case cases[] = {
      // Only delimiters: nothing takes effect.
      {"   ", 1, 4, kDialogLanguageName, kOtherEngineLibrary, 7},
      {"ddraw", 1, 4, kDialogLanguageName, kOtherEngineLibrary, 7},
      {"glide", 1, 5, kDialogLanguageName, kGlideEngineLibrary, 11},
      {"soft", 1, 6, kDialogLanguageName, kOtherEngineLibrary, 0},
      // Either letter case selects the same setting.
      {"GLIDE", 1, 5, kDialogLanguageName, kGlideEngineLibrary, 11},
      {"GlIdE", 1, 5, kDialogLanguageName, kGlideEngineLibrary, 11},
      // The last of two words wins; unknown words are skipped.
      {"glide soft", 1, 6, kDialogLanguageName, kOtherEngineLibrary, 0},
      {"l2 what l3 ddraw", 3, 4, kLanguageNameC, kOtherEngineLibrary, 7},
      {"l2", 2, 4, kLanguageNameB, kOtherEngineLibrary, 7},
      {"l7", 7, 4, kLanguageNameD, kOtherEngineLibrary, 7},
      {"l8", 8, 4, kDoubleByteLanguageName, kOtherEngineLibrary, 7},
      {"l9 glide", 9, 5, kLanguageNameF, kGlideEngineLibrary, 11},
      // A word is a whole token.
      {"glidex l22", 1, 4, kDialogLanguageName, kOtherEngineLibrary, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    calls.clear();
    plant32(kEngineKind, 0xAA);
    ASSERT_EQ(run(c.line), 1);
    EXPECT_EQ(ctx.read_i32(kDialogStartWord), 0);
    EXPECT_EQ(ctx.read_i32(kLanguageCode), c.language);
    EXPECT_EQ(ctx.read_i32(kRendererWord), c.renderer);
    // `only` also checks that the name is set once per run, so with two language words only the
    // final choice reaches SetLanguageName.
    EXPECT_EQ(only("SetLanguageName").arg(1), c.language_name);
    EXPECT_EQ(only("BindEngineLibrary").arg(1), c.library);
    EXPECT_EQ(only("InitDisplay").arg(1), c.display);
    EXPECT_EQ(only("InitDisplay").arg(2), 1u);  // full screen
  }
}

TEST_F(GameMainTest, LongCommandLineIsCutToItsBuffer) {
  // The renderer word lies beyond the 255 characters the copy keeps.
  const std::string line = std::string(250, 'x') + " glide " + std::string(700, 'y') + " soft";
  // The 250 letters and the blank fill 251 places, so only "glid" of the word fits and matches
  // nothing. The whole line has 962 characters, which is still below the 1024 that wsprintfA can
  // write.
  EXPECT_EQ(run(line), 1);
  EXPECT_EQ(ctx.read_i32(kRendererWord), 4);
  EXPECT_EQ(only("BindEngineLibrary").arg(1), kOtherEngineLibrary);
}

// ---- the start-up dialog ----

TEST_F(GameMainTest, DialogChoiceSetsEngineStartAndScreen) {
  struct Case {
    uint32_t choice;
    int32_t result;
    int32_t kind, start_mode, full_screen;
  };
  // Each -1 in a refused row is a filler: the loop moves on before it compares kind, start mode or
  // full screen. Of the accepted rows, 0x1201 is the one that starts in a window and with start
  // mode 8.
  const Case cases[] = {
      {0x1201, 1, 3, 8, 0}, {0x0003, 1, 2, 7, 1}, {0x0002, 1, 3, 7, 1}, {0x0101, 1, 3, 7, 1},
      {0x0004, 0, -1, -1, -1}, {0x0000, 0, -1, -1, -1}, {0x2001, 0, -1, -1, -1}, {0xFFFFFFFF, 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    calls.clear();
    results["DialogBoxParamA"] = c.choice;
    // Each word the choice sets holds something else before.
    plant32(kEngineKind, 0xAA);
    plant32(kStartMode, 0xAA);
    // Full screen gets the opposite of the expected value, so a choice that failed to write it
    // would be caught by the InitDisplay check below.
    plant32(kFullScreenWord, c.full_screen == 0 ? 1 : 0);
    // The renderer word has no effect next to the dialog word.
    ASSERT_EQ(run("soft dialog l3"), c.result);
    EXPECT_EQ(ctx.read32(kRunStartUpDialog), 1u);
    // The line also carries l3, yet the name set is the dialog's and not kLanguageNameC, so the
    // dialog word overrides the language word as well.
    EXPECT_EQ(only("SetLanguageName").arg(1), kDialogLanguageName);
    const Call& dialog = only("DialogBoxParamA");
    // The five arguments are the instance, template 101, no parent window, the dialog routine's
    // address and a start parameter of 0.
    EXPECT_EQ(std::vector<uint32_t>(dialog.args, dialog.args + 5),
              (std::vector<uint32_t>{kModuleBase, 101, 0, StartUpDialogProc.address, 0}));
    if (c.result == 0) {
      // A refused choice ends before the window, with nothing given back.
      EXPECT_EQ(names().back(), "DialogBoxParamA");
      continue;
    }
    EXPECT_EQ(ctx.read_i32(kEngineKind), c.kind);
    EXPECT_EQ(ctx.read_i32(kStartMode), c.start_mode);
    EXPECT_EQ(only("InitDisplay").arg(2), uint32_t(c.full_screen));
    // With the dialog, the library follows the engine kind: kind 3 takes the Glide library
    // although the command line says "soft".
    EXPECT_EQ(only("BindEngineLibrary").arg(1), c.kind == 3 ? kGlideEngineLibrary : kOtherEngineLibrary);
    // Start mode 8 loads mission 1, goes to screen 7 and does not ask about the lobby at all. Mode
    // 7 takes the same way as a start without the dialog.
    if (c.start_mode == 8) {
      EXPECT_EQ(only("LoadMission").arg(1), 1u);
      EXPECT_EQ(only("RequestScreen").arg(1), 7u);
      EXPECT_EQ(calls_of("IsLobbyLaunched").size(), 0u);
    } else {
      EXPECT_EQ(only("RequestScreen").arg(1), 4u);
    }
  }
}

// ---- failed steps ----

TEST_F(GameMainTest, FailingStepEndsTheStartWithZero) {
  // `nth` picks which call of the named step fails, because some steps run twice. `directx` and
  // `lobby` set up what a failure needs to be reached: ConnectFromLobby is called only after a
  // lobby launch.
  struct Case {
    const char* fail;
    int nth;
    const char* line;
    uint32_t directx;
    bool lobby;
    std::vector<std::string> tail;  // the calls from the failing one on
  };
  const std::vector<std::string> release = {"ReleaseInstanceMutex", "DestroyWindow"};
  // Joins two lists of calls, so that a tail can be put together from the failing step, the
  // message box and the way out. `head` is a copy, so the shared lists stay unchanged.
  auto then = [](std::vector<std::string> head, const std::vector<std::string>& rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  };
  // The two texts are fetched before the box is shown, so both GetBankText calls come first.
  const std::vector<std::string> box = {"GetBankText", "GetBankText", "MessageBoxA"};
  // The way out differs from step to step, so each row spells out its own. A failed
  // BindEngineLibrary shows a box for "glide" but none for "ddraw", and neither gives the mutex
  // back; a failed InitDisplay with "glide" does.
  const Case cases[] = {
      {"CheckLobbyLaunch", 1, "ddraw", 0x501, false, then({"CheckLobbyLaunch"}, release)},
      {"WriteBmpFile", 1, "ddraw", 0x501, false, {"WriteBmpFile"}},
      {"LoadGameFonts", 1, "ddraw", 0x501, false, {"LoadGameFonts"}},
      {"LoadUnitDefinitions", 1, "ddraw", 0x501, false, {"LoadUnitDefinitions", "DestroyWindow"}},
      {"CreateMainWindow", 1, "ddraw", 0x501, false, {"CreateMainWindow"}},
      {"SetThreadPriority", 1, "ddraw", 0x501, false, {"SetThreadPriority"}},
      {"LoadTextBank", 1, "ddraw", 0x501, false, {"LoadTextBank"}},
      {"LoadTextBank", 2, "ddraw", 0x501, false, {"LoadTextBank"}},
      {"GetDirectXVersion", 1, "ddraw", 0x4ff, false, then(then({"GetDirectXVersion"}, box), release)},
      {"CheckLobbyLaunch", 2, "ddraw", 0x501, false, then({"CheckLobbyLaunch"}, release)},
      {"InitSound", 1, "ddraw", 0x501, false, {"InitSound"}},
      {"BindEngineLibrary", 1, "ddraw", 0x501, false, {"BindEngineLibrary", "DestroyWindow"}},
      {"BindEngineLibrary", 1, "glide", 0x501, false, then(then({"BindEngineLibrary"}, box), {"DestroyWindow"})},
      {"InitDisplay", 1, "ddraw", 0x501, false, {"InitDisplay", "DestroyWindow"}},
      {"InitDisplay", 1, "soft", 0x501, false, {"InitDisplay", "DestroyWindow"}},
      {"InitDisplay", 1, "glide", 0x501, false, then(then({"InitDisplay", "ShutdownDisplay"}, box), release)},
      {"InitMusic", 1, "ddraw", 0x501, false, then(then({"InitMusic", "ShutdownDisplay"}, box), release)},
      {"InitSequenceModule", 1, "ddraw", 0x501, false, {"InitSequenceModule"}},
      {"InitMissionModule", 1, "ddraw", 0x501, false, {"InitMissionModule"}},
      {"InitGameData", 1, "ddraw", 0x501, false, {"InitGameData", "DestroyWindow"}},
      {"InitCursor", 1, "ddraw", 0x501, false, {"InitCursor", "DestroyWindow"}},
      {"LoadInfoPanelGraphics", 1, "ddraw", 0x501, false, {"LoadInfoPanelGraphics", "DestroyWindow"}},
      {"InitOptionsPanel", 1, "ddraw", 0x501, false, {"InitOptionsPanel", "DestroyWindow"}},
      {"LoadScriptFile", 1, "ddraw", 0x501, false, {"LoadScriptFile"}},
      {"RunScript", 1, "ddraw", 0x501, false, {"RunScript"}},
      {"FreeMemBlock", 1, "ddraw", 0x501, false, {"FreeMemBlock"}},
      {"ConnectFromLobby", 1, "ddraw", 0x501, true, then({"ConnectFromLobby"}, release)},
      {"SwitchScreen", 1, "ddraw", 0x501, false, {"SwitchScreen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fail) + " #" + std::to_string(c.nth) + " " + c.line);
    calls.clear();
    // `fail_on` is compared with these counts, so they must start from 0 in each case, or the
    // second case would already miss its call.
    counts.clear();
    // The handle left by the case before is removed, so that a failure ahead of the window really
    // finds 0 there.
    plant32(kMainWindow, 0);
    fail_name = c.fail;
    fail_on = c.nth;
    directx_version = c.directx;
    results["IsLobbyLaunched"] = c.lobby ? 1 : 0;

    ASSERT_EQ(run(c.line), 0);
    // The failing call and the way out end the run: no later module starts.
    const std::vector<std::string> all = names();
    ASSERT_GE(all.size(), c.tail.size());
    // The list is compared from its end, which proves that nothing ran after the way out. The
    // steps before the failure are left to the test of the whole start.
    EXPECT_EQ(std::vector<std::string>(all.end() - c.tail.size(), all.end()), c.tail);
    // This tells apart the rows whose tails look alike: both LoadTextBank rows end in a single
    // call, but the counts are 1 and 2.
    EXPECT_EQ(counts[c.fail], c.nth);
    EXPECT_EQ(counts["PeekMessageA"], 0);
    // The window handle closed is whatever exists: none before the window.
    const bool windowed = counts["CreateMainWindow"] == 1 && std::string(c.fail) != "CreateMainWindow";
    for (const Call& d : calls_of("DestroyWindow")) EXPECT_EQ(d.arg(1), windowed ? kGameMainWindow : 0u);
  }
}

TEST_F(GameMainTest, MessageBoxesNameTheirTextsAndOwner) {
  struct Case {
    const char* fail;
    const char* line;
    uint32_t directx;
    // Only the music failure names the main window as the owner. The other boxes have owner 0,
    // although the window already exists by then.
    uint32_t owner;
    uint32_t caption, text;
  };
  const Case cases[] = {
      {"GetDirectXVersion", "ddraw", 0x4ff, 0, 114, 115},
      {"BindEngineLibrary", "glide", 0x501, 0, 110, 111},
      {"InitDisplay", "glide", 0x501, 0, 110, 111},
      {"InitMusic", "ddraw", 0x501, kGameMainWindow, 112, 113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    calls.clear();
    counts.clear();
    fail_name = c.fail;
    fail_on = 1;
    directx_version = c.directx;
    ASSERT_EQ(run(c.line), 0);
    const Call& message = only("MessageBoxA");
    EXPECT_EQ(message.arg(1), c.owner);
    // MessageBoxA takes the text before the caption, the reverse of the row's order. For the Glide
    // rows, argument 2 is text 111 and argument 3 is caption 110.
    EXPECT_EQ(message.arg(2), kMainBankTexts + c.text);
    EXPECT_EQ(message.arg(3), kMainBankTexts + c.caption);
    EXPECT_EQ(message.arg(4), 0x10u);
  }
}

TEST_F(GameMainTest, DirectXVersionBoundary) {
  // 0x500 is the lowest version accepted. No failure is set up in this test, so with 0x4ff the
  // call itself still succeeds and the version alone ends the start.
  directx_version = 0x500;
  EXPECT_EQ(run("ddraw"), 1);
  EXPECT_EQ(calls_of("MessageBoxA").size(), 0u);
  calls.clear();
  directx_version = 0x4ff;
  EXPECT_EQ(run("ddraw"), 0);
  EXPECT_EQ(calls_of("MessageBoxA").size(), 1u);
}

}  // namespace
}  // namespace game::exe::test
