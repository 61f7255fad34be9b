/*
 * Carries the game from its entry to its exit: it takes the instance mutex, settles the start-up
 * choices, starts the modules in a fixed order, runs the message loop and shuts down. The choices
 * travel through guest words: the command line sets raw words, these become engine kind, start
 * mode and full-screen setting, a dialog may replace them, and the engine and first-screen steps
 * read them. This is why parsing must precede the start. A failed module start cleans up through
 * end_start and comes back as 0, which each caller passes on without cleaning up again.
 */
#include "exe/entry/game_main.h"
#include "exe/entry/main_window.h"
#include "exe/entry/screen_switch.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/window_helpers.h"

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/common/window_messages.h"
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
#include "exe/mission/info_panels.h"
#include "exe/mission/mission.h"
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
#include "exe/shell/memory_blocks.h"
#include "exe/shell/process.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "exe/shell/system_probe.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_helpers.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using GetCurrentDirectoryAFn = uint32_t(uint32_t length, uint32_t buffer);
using TextFn = uint32_t(uint32_t text);
using StrtokFn = uint32_t(uint32_t text, uint32_t delimiters);
using GetTickCountFn = uint32_t();
using DialogBoxParamAFn = uint32_t(uint32_t instance, uint32_t resource, uint32_t owner, uint32_t procedure,
                                   uint32_t param);
using PseudoHandleFn = uint32_t();
using SetPriorityFn = uint32_t(uint32_t handle, uint32_t priority);
using GetSystemMetricsFn = int32_t(uint32_t index);
using BitBltFn = uint32_t(uint32_t dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t source_dc,
                          int32_t source_x, int32_t source_y, uint32_t operation);
using MessageBoxAFn = uint32_t(uint32_t owner, uint32_t text, uint32_t caption, uint32_t style);
using WindowFn = uint32_t(uint32_t window);

// The entry's locals whose addresses it hands on.
constexpr uint32_t kDelimiterSize = 2;
constexpr uint32_t kCommandLineSize = 256;
constexpr uint32_t kDirectorySize = 512;  // the current directory, later the lobby settings
constexpr uint32_t kDriveRootSize = 44;
constexpr uint32_t kDriveFileSize = 264;
constexpr uint32_t kMsgSize = 28;
// wsprintfA writes at most 1023 characters and the terminator; formatting
// into a scratch of that size keeps the smaller buffers whole.
constexpr uint32_t kFormatScratch = kFormatRoom;

// The length told to GetCurrentDirectoryA; it stays below the 512 bytes of the buffer it fills.
constexpr uint32_t kDirectoryLength = 261;

constexpr uint32_t kHighPriorityClass = 0x80;
constexpr uint32_t kThreadPriorityAboveNormal = 1;
constexpr uint32_t kBlackness = 0x42;

// This is -1 as an unsigned word, which DialogBoxParamA also returns when it cannot create the
// dialog, so that failure ends the start as well.
constexpr uint32_t kDialogCancelled = 0xFFFFFFFFu;
// Fields of the dialog's packed result: bits 0 to 3 the renderer, 8 to 11 the start mode, 12 to 15
// the window choice. For example, 0x1203 means renderer 3, first mission, windowed.
constexpr uint32_t kChoiceRenderer = 0xF, kChoiceStart = 0xF00, kChoiceWindow = 0xF000;
constexpr uint32_t kChoiceFirstMission = 0x200, kChoiceWindowed = 0x1000;

constexpr int32_t kFirstBank = 3, kSecondBank = 4;
constexpr uint32_t kScriptDirectory = 5;
constexpr int32_t kFirstScreen = 4, kMissionScreen = 7;
constexpr uint8_t kLobbyGameMode = 2;

// The language switch's cases.
constexpr uint32_t kLanguageCaseA = 0x4497b8u;
constexpr uint32_t kLanguageCaseB = 0x44a415u;
constexpr uint32_t kLanguageCaseC = 0x44a427u;
constexpr uint32_t kLanguageCaseD = 0x44a439u;
constexpr uint32_t kLanguageCaseE = 0x44a44bu;
constexpr uint32_t kLanguageCaseF = 0x44a45du;
constexpr uint32_t kLanguageCaseNone = 0x44a46fu;
// Language codes 1 to 9 index the table as 0 to 8; an index of 9 or more must not be looked up.
constexpr uint32_t kLanguageCases = 9;

// The display switch's cases.
constexpr uint32_t kDisplayCaseGdi = 0x449ed1u;
constexpr uint32_t kDisplayCase3 = 0x449f1bu;
constexpr uint32_t kDisplayCase7 = 0x449f48u;
constexpr uint32_t kDisplayCaseGlide = 0x449f74u;
constexpr uint32_t kDisplayCases = 4;

// One recognised word: the guest address of its text, the guest address of the setting it changes,
// and the value stored there on a match.
struct CommandWord {
  uint32_t text;
  uint32_t setting;
  int32_t value;
};
// No word selects language codes 4, 5 or 6. Several words may apply to one command line, since
// they can change different settings.
constexpr CommandWord kCommandWords[] = {
    {kDialogWord, kDialogStartWord, 1},  {kRendererWord5, kRendererWord, 5}, {kRendererWord4, kRendererWord, 4},
    {kRendererWord6, kRendererWord, 6},  {kLanguageWord1, kLanguageCode, 1}, {kLanguageWord2, kLanguageCode, 2},
    {kLanguageWord3, kLanguageCode, 3},  {kLanguageWord8, kLanguageCode, 8}, {kLanguageWord9, kLanguageCode, 9},
    {kLanguageWord7, kLanguageCode, 7},
};

// The entry's buffers on the guest stack.
struct Locals {
  explicit Locals(GuestContext& ctx) : frame(ctx) {}
  // Must stay the first member: members are initialised in the order they are declared, and the
  // buffers below allocate from this frame.
  GuestFrame frame;
  uint32_t delimiter = frame.alloc(kDelimiterSize);
  uint32_t command_line = frame.alloc(kCommandLineSize);
  uint32_t directory = frame.alloc(kDirectorySize);
  uint32_t drive_root = frame.alloc(kDriveRootSize);
  uint32_t drive_file = frame.alloc(kDriveFileSize);
  uint32_t script_block = frame.alloc(4);
  uint32_t directx_version = frame.alloc(4);
  uint32_t directx_platform = frame.alloc(4);
  uint32_t msg = frame.alloc(kMsgSize);
  uint32_t scratch = frame.alloc(kFormatScratch);
};

// How a failed start ends: at once, after closing the window, or after
// giving back the instance mutex and closing the window. Modules already
// started stay as they are.
enum class StartEnd { kReturn, kCloseWindow, kReleaseAndClose };

// The result is 0 in every case, so a caller can return this call directly as its own failure. The
// mutex is given back before the window is destroyed, and a failed release is only logged.
int32_t end_start(GuestContext& ctx, StartEnd how) {
  if (how == StartEnd::kReleaseAndClose && ReleaseInstanceMutex(ctx) == 0) debug_log(ctx, "mutex not released");
  if (how != StartEnd::kReturn)
    call_guest<Stdcall, WindowFn>(ctx, ctx.read32(kDestroyWindowSlot), ctx.read32(kMainWindow));
  return 0;
}

// Takes the caption before the text, while MessageBoxA wants the text first. Both are numbers of
// bank texts, and the calls come after start_game has loaded and selected the first bank.
void stop_box(GuestContext& ctx, uint32_t owner, int32_t caption, int32_t text) {
  const uint32_t text_address = GetBankText(ctx, text);
  const uint32_t caption_address = GetBankText(ctx, caption);
  call_guest<Stdcall, MessageBoxAFn>(ctx, ctx.read32(kMessageBoxASlot), owner, text_address, caption_address,
                                     wm::kMbIconStop);
}

// The words of the command line, in the case the conversion gives; every
// word a token equals takes effect, so the last of two wins.
void parse_command_line(GuestContext& ctx, const Locals& at, uint32_t command_line) {
  // The defaults are written before the words are read, so a line with no known word gives no
  // dialog, language 1 and renderer 4, which later becomes engine kind 2.
  ctx.write32(kDialogStartWord, 0);
  ctx.write32(kLanguageCode, 1);
  ctx.write32(kRendererWord, 4);
  // The conversion changes the text in place and its result is not used, so it has to run before
  // the line is formatted and copied.
  call_guest<Cdecl, TextFn>(ctx, ctx.read32(kTextCaseSlot), command_line);
  guest_wsprintf(ctx, at.scratch, kCommandLineFormat, command_line);
  copy_guest_text(ctx, at.command_line, at.scratch, kCommandLineSize);  // a longer line is cut
  // Two bytes hold a single delimiter character and its terminator.
  copy_guest_text(ctx, at.delimiter, kCommandLineDelimiter, kDelimiterSize);

  const uint32_t strtok = ctx.read32(kStrtokSlot);
  // strtok cuts its text by writing terminators into it, so it works on the local copy. It gets
  // the text once and then 0, which makes it continue from the position it remembers.
  for (uint32_t token = call_guest<Cdecl, StrtokFn>(ctx, strtok, at.command_line, at.delimiter); token != 0;
       token = call_guest<Cdecl, StrtokFn>(ctx, strtok, 0u, at.delimiter)) {
    for (const CommandWord& word : kCommandWords)
      if (guest_texts_equal(ctx, token, word.text)) ctx.write32(word.setting, static_cast<uint32_t>(word.value));
  }
}

// Sets the language name the language code selects; false when the code
// has none and the current name is the nameless one.
bool choose_language(GuestContext& ctx) {
  // Code 1 becomes index 0. A code of 0 wraps to 0xFFFFFFFF and fails the range test below, so it
  // selects no name.
  const uint32_t index = ctx.read32(kLanguageCode) - 1;
  uint32_t name = 0;
  if (index < kLanguageCases) {
    switch (const uint32_t target = jump_table_target(ctx, kLanguageCaseTable, index)) {
      case kLanguageCaseA: name = kDialogLanguageName; break;
      case kLanguageCaseB: name = kLanguageNameB; break;
      case kLanguageCaseC: name = kLanguageNameC; break;
      case kLanguageCaseD: name = kLanguageNameD; break;
      case kLanguageCaseE: name = kDoubleByteLanguageName; break;
      case kLanguageCaseF: name = kLanguageNameF; break;
      case kLanguageCaseNone: break;
      default: bad_jump_target(GameWinMain.address, target);
    }
  }
  // A code without a name leaves the current language in place, and that is accepted unless it is
  // the nameless one.
  if (name != 0) {
    SetLanguageName(ctx, name);
    return true;
  }
  return !guest_texts_equal(ctx, GetLanguageName(ctx), kNamelessLanguage);
}

// The start-up choices the command line makes; false when the
// language has no name.
bool take_command_line_choices(GuestContext& ctx) {
  // A dialog start ignores the language code and uses one fixed language. The engine kind is left
  // alone here because take_dialog_choice sets it later, along with the final start mode and
  // full-screen setting.
  if (ctx.read32(kDialogStartWord) != 0) {
    SetLanguageName(ctx, kDialogLanguageName);
    ctx.write32(kRunStartUpDialog, 1);
    ctx.write32(kStartMode, kStartNormal);
    ctx.write32(kFullScreenWord, 0);
    return true;
  }
  ctx.write32(kRunStartUpDialog, 0);
  ctx.write32(kStartMode, kStartNormal);
  ctx.write32(kFullScreenWord, 1);
  if (!choose_language(ctx)) return false;
  // Renderer words and engine kinds are numbered differently: 4 gives kind 2, 5 gives kind 3, and
  // 6 gives kind 0. Kind 3 is the one that binds the Glide library in set_up_engine.
  switch (ctx.read_i32(kRendererWord)) {
    case 4: ctx.write32(kEngineKind, 2); break;
    case 5: ctx.write32(kEngineKind, 3); break;
    case 6: ctx.write32(kEngineKind, 0); break;
    default: break;
  }
  return true;
}

// The start-up dialog's packed choice; false when it ends the start.
bool take_dialog_choice(GuestContext& ctx) {
  // The main window does not exist yet, so the dialog has no owner. The instance handle must
  // already be stored, which start_game does first.
  const uint32_t choice = call_guest<Stdcall, DialogBoxParamAFn>(ctx, ctx.read32(kDialogBoxParamASlot),
                                                                 ctx.read32(kAppInstance), kStartUpDialogResource,
                                                                 0u, StartUpDialogProc.address, 0u);
  if (choice == kDialogCancelled) return false;
  // Choices 1 and 2 both lead to engine kind 3, and choice 3 to kind 2. Any other number, 0
  // included, ends the start.
  switch (choice & kChoiceRenderer) {
    case 1:
    case 2: ctx.write32(kEngineKind, 3); break;
    case 3: ctx.write32(kEngineKind, 2); break;
    default: debug_log(ctx, "unknown renderer"); return false;
  }
  // Start bits other than the first-mission value count as a normal start, while unknown renderer
  // or window bits are refused.
  ctx.write32(kStartMode, (choice & kChoiceStart) == kChoiceFirstMission ? kStartFirstMission : kStartNormal);
  switch (choice & kChoiceWindow) {
    case 0: ctx.write32(kFullScreenWord, 1); break;
    case kChoiceWindowed: ctx.write32(kFullScreenWord, 0); break;
    default: debug_log(ctx, "unknown screen choice"); return false;
  }
  return true;
}

// The engine library and the display of the engine kind.
// 1, or the end of a failed start.
int32_t set_up_engine(GuestContext& ctx) {
  const uint32_t kind = ctx.read32(kEngineKind);
  // Only the Glide library's absence is reported in a message box; when the other library fails to
  // bind, the window closes without one.
  if (kind == 3) {
    if (BindEngineLibrary(ctx, kGlideEngineLibrary) == 0) {
      stop_box(ctx, 0, kNoEngineCaption, kNoEngineText);
      return end_start(ctx, StartEnd::kCloseWindow);
    }
  } else if (BindEngineLibrary(ctx, kOtherEngineLibrary) == 0) {
    return end_start(ctx, StartEnd::kCloseWindow);
  }

  // A kind past the table's four entries counts as success with no display set up, and the table
  // is not read beyond its end.
  if (kind >= kDisplayCases) return 1;
  const uint32_t full_screen = ctx.read32(kFullScreenWord);
  switch (const uint32_t target = jump_table_target(ctx, kDisplayCaseTable, kind)) {
    case kDisplayCaseGdi:
    case kDisplayCase3:
    case kDisplayCase7: {
      // The three cases differ only in the number handed to InitDisplay: 0, 3 or 7. The Glide case
      // passes 11.
      const int32_t display = target == kDisplayCaseGdi ? 0 : target == kDisplayCase3 ? 3 : 7;
      if (InitDisplay(ctx, display, full_screen) == 0) return end_start(ctx, StartEnd::kCloseWindow);
      return 1;
    }
    case kDisplayCaseGlide:
      // Failure here does more than in the other cases: the display is shut down, the player gets
      // a message, and the instance mutex is given back before the window closes.
      if (InitDisplay(ctx, 11, full_screen) == 0) {
        ShutdownDisplay(ctx);
        stop_box(ctx, 0, kNoEngineCaption, kNoEngineText);
        return end_start(ctx, StartEnd::kReleaseAndClose);
      }
      return 1;
    default: bad_jump_target(GameWinMain.address, target);
  }
}

// The first mission at once, or the first screen, through the
// lobby's session when a lobby launched the game. 1, or the end of a failed
// start.
int32_t request_first_screen(GuestContext& ctx, const Locals& at) {
  // A first-mission start returns before the lobby check, so it does not join a lobby session.
  if (ctx.read_i32(kStartMode) == kStartFirstMission) {
    LoadMission(ctx, 1);
    RequestScreen(ctx, kMissionScreen);
    return 1;
  }
  RequestScreen(ctx, kFirstScreen);
  if (IsLobbyLaunched(ctx) == 0) return 1;
  SetLobbyFlag2(ctx);
  if (ResetNetSession(ctx) == 0) debug_log(ctx, "network session not reset");
  // The directory buffer is free for reuse: its other use, the launcher's path, ends in a return
  // from GameWinMain before start_game is reached.
  LoadLobbySettings(ctx, at.directory);
  // Unlike the failed reset above, which is only logged, a failed connection ends the start. The
  // game mode, players and rosters are set only once connected.
  if (ConnectFromLobby(ctx) == 0) return end_start(ctx, StartEnd::kReleaseAndClose);
  SetGameMode(ctx, kLobbyGameMode);
  SetUpPlayers(ctx);
  ClearAllRosters(ctx);
  return 1;
}

// Starts every module, opens the window and enters the first screen: 1, or
// 0 after the failed start-up routine's end.
int32_t start_game(GuestContext& ctx, const Locals& at, uint32_t instance) {
  ctx.write32(kAppInstance, instance);
  SaveCursorClip(ctx);
  // Two generators are seeded: one from the milliseconds since the system started, so it varies
  // between runs, the other with a constant, so it starts alike in each run.
  SeedRandom(ctx, static_cast<double>(call_guest<Stdcall, GetTickCountFn>(ctx, ctx.read32(kGetTickCountSlot))));
  SeedGameRandom(ctx, 1.0);
  InitPathTable(ctx);
  ClearSurfaceTable(ctx);
  InitDibTable(ctx);
  ResetGlyphCache(ctx);
  InitFontSlots(ctx);

  // The probe name is the game's own text and fits the 264 bytes the game
  // formats it into; the bound only keeps the copy within them.
  guest_wsprintf(ctx, at.scratch, kDataDriveProbe);
  copy_guest_text(ctx, at.drive_file, at.scratch, kDriveFileSize);
  FindDataDrive(ctx, at.drive_root, at.drive_file);
  SetGameVariant(ctx, ctx.read_i32(kAddOnFlag));
  if (CheckLobbyLaunch(ctx) == 0) return end_start(ctx, StartEnd::kReleaseAndClose);
  // The counter form: only resets the picture counter to 0.
  if (WriteBmpFile(ctx, texts::kEmptyText, 0, 0, 0, 0, 0, 0u, 0, 0.0) == 0) return end_start(ctx, StartEnd::kReturn);
  if (LoadGameFonts(ctx) == 0) return end_start(ctx, StartEnd::kReturn);

  InitSaveMenuState(ctx);
  ResetHoverMarks(ctx);
  ResetUnitClassTable(ctx);
  ResetOrderRecords(ctx);
  if (LoadUnitDefinitions(ctx, kUnitDefinitionsFile) == 0) return end_start(ctx, StartEnd::kCloseWindow);
  // The dialog must run before the window and engine are set up, because its choices replace the
  // engine kind and full-screen setting that set_up_engine reads.
  if (ctx.read32(kRunStartUpDialog) == 1 && !take_dialog_choice(ctx)) return end_start(ctx, StartEnd::kReturn);

  if (CreateMainWindow(ctx, ctx.read32(kAppInstance), MainWndProc.address) == 0)
    return end_start(ctx, StartEnd::kReturn);
  // The process and thread handles are pseudo handles, so they need no closing. A failed process
  // priority is ignored, but a failed thread priority ends the start.
  const uint32_t process = call_guest<Stdcall, PseudoHandleFn>(ctx, ctx.read32(kGetCurrentProcessSlot));
  call_guest<Stdcall, SetPriorityFn>(ctx, ctx.read32(kSetPriorityClassSlot), process, kHighPriorityClass);
  const uint32_t thread = call_guest<Stdcall, PseudoHandleFn>(ctx, ctx.read32(kGetCurrentThreadSlot));
  if (call_guest<Stdcall, SetPriorityFn>(ctx, ctx.read32(kSetThreadPrioritySlot), thread,
                                         kThreadPriorityAboveNormal) == 0)
    return end_start(ctx, StartEnd::kReturn);

  ctx.write32(kEditLineActive, 0);
  if (LoadTextBank(ctx, kFirstBank, kMainTextBankName) == 0) return end_start(ctx, StartEnd::kReturn);
  if (LoadTextBank(ctx, kSecondBank, kSecondTextBankName) == 0) return end_start(ctx, StartEnd::kReturn);
  // Selected once both banks are loaded, and before the first step below that may show a message
  // from a bank.
  SelectTextBank(ctx, kFirstBank);

  const uint32_t metrics = ctx.read32(kGetSystemMetricsSlot);
  const int32_t width = call_guest<Stdcall, GetSystemMetricsFn>(ctx, metrics, wm::kSmCxScreen);
  const int32_t height = call_guest<Stdcall, GetSystemMetricsFn>(ctx, metrics, wm::kSmCyScreen);
  // Blackness fills the whole screen area without reading a source, so the source device context
  // can be 0.
  call_guest<Stdcall, BitBltFn>(ctx, ctx.read32(kBitBltSlot), ctx.read32(kMainWindowDC), 0, 0, width, height, 0u, 0,
                                0, kBlackness);

  GetDirectXVersion(ctx, at.directx_version, at.directx_platform);
  // The version test comes before sound and display are started, so an old system gets the message
  // with neither of them running.
  if (ctx.read32(at.directx_version) < kLeastDirectXVersion) {
    stop_box(ctx, 0, kOldDirectXCaption, kOldDirectXText);
    return end_start(ctx, StartEnd::kReleaseAndClose);
  }
  if (CheckLobbyLaunch(ctx) == 0) return end_start(ctx, StartEnd::kReleaseAndClose);
  if (InitSound(ctx) == 0) return end_start(ctx, StartEnd::kReturn);
  // The failed step has already closed the window and, where needed, released the mutex, so
  // end_start must not be called a second time.
  if (set_up_engine(ctx) == 0) return 0;
  // The display is already running at this point, so it is shut down before the message box, which
  // is owned by the main window.
  if (InitMusic(ctx) == 0) {
    ShutdownDisplay(ctx);
    stop_box(ctx, ctx.read32(kMainWindow), kNoMusicCaption, kNoMusicText);
    return end_start(ctx, StartEnd::kReleaseAndClose);
  }

  if (InitSequenceModule(ctx) == 0) return end_start(ctx, StartEnd::kReturn);
  ResetComputerPlayer(ctx);
  if (InitMissionModule(ctx) == 0) return end_start(ctx, StartEnd::kReturn);
  if (InitGameData(ctx) == 0) return end_start(ctx, StartEnd::kCloseWindow);
  if (InitCursor(ctx, 0, 0, 640, 480) == 0) return end_start(ctx, StartEnd::kCloseWindow);
  if (LoadInfoPanelGraphics(ctx) == 0) return end_start(ctx, StartEnd::kCloseWindow);
  if (InitOptionsPanel(ctx) == 0) return end_start(ctx, StartEnd::kCloseWindow);

  // The loader stores the script's block number in the local word. The same number is used to run
  // the script and then to free its block, so the free has to come last.
  const uint32_t script = BuildDataPath(ctx, kScriptDirectory, kStartUpScriptName);
  if (LoadScriptFile(ctx, at.script_block, script) == 0) return end_start(ctx, StartEnd::kReturn);
  if (RunScript(ctx, ctx.read_i32(at.script_block)) == 0) return end_start(ctx, StartEnd::kReturn);
  if (FreeMemBlock(ctx, ctx.read_i32(at.script_block)) == 0) return end_start(ctx, StartEnd::kReturn);

  InitComputerPlayer(ctx, 1);
  SetLobbyFlag1(ctx);
  SetLobbyValue(ctx, 0);
  // The screen is requested first and entered by SwitchScreen. A 0 here means the lobby connection
  // failed and its cleanup is done.
  if (request_first_screen(ctx, at) == 0) return 0;
  if (SwitchScreen(ctx) == 0) return end_start(ctx, StartEnd::kReturn);
  return 1;
}

}  // namespace

// Answers -1 when the game does not go on to start its modules, 0 after a failed module start, and
// 1 after a full run.
GUEST_BODY(GameWinMain)(GuestContext& ctx, uint32_t instance, uint32_t, uint32_t command_line, int32_t) {
  // Comes before all other work, so a run that cannot get the mutex leaves with nothing to undo.
  // From here on, the early exits below have to give it back.
  if (CreateInstanceMutex(ctx, kInstanceMutexName) == 0) return -1;
  const Locals at(ctx);

  if (guest_texts_equal(ctx, command_line, texts::kEmptyText)) {
    // Started without arguments: the launcher program runs instead.
    ReleaseInstanceMutex(ctx);
    // The mutex is released before the launcher starts, so this run no longer holds it if the
    // launcher starts the game again.
    call_guest<Stdcall, GetCurrentDirectoryAFn>(ctx, ctx.read32(kGetCurrentDirectoryASlot), kDirectoryLength,
                                                at.directory);
    LaunchProgram(ctx, at.directory, kLauncherProgram);
    return -1;
  }

  parse_command_line(ctx, at, command_line);
  // Fails only when the language has no usable name. No module has been started yet, so releasing
  // the mutex is the whole cleanup.
  if (!take_command_line_choices(ctx)) {
    ReleaseInstanceMutex(ctx);
    return -1;
  }
  if (start_game(ctx, at, instance) == 0) return 0;

  run_message_loop(ctx, at.msg);
  ShutdownAll(ctx);
  ShowNamedWindow(ctx, wm::kSwShow);
  return 1;
}

}  // namespace game::exe
