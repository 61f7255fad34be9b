// The launcher's decisions: keys, gamepad buttons and the mouse on both
// screens, chosen and dropped paths, and whole runs of the loop that start
// (unpacking a disc image first) or quit, on folders made to order.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fake_canvas.h"
#include "guest_test.h"
#include "launcher/loop.h"
#include "launcher/settings.h"
#include "launcher_game.h"
#include "sys/platform.h"
#include "temp_folder.h"

namespace recomp {
namespace {

using testkit::german_check;

namespace fs = std::filesystem;
using enum LauncherRowKind;
using testkit::FakeCanvas;
using testkit::GameFolder;
using testkit::launcher_key;
using testkit::launcher_mouse;
using testkit::launcher_pad;

class Launcher : public ::testing::Test {
 protected:
  // The skin, the hooks, the SDL loader and the pending path belong to the process rather than to
  // a session, so they're set here for each test and put back in TearDown. Without that, one
  // test's dropped path or skin would show up in the next.
  void SetUp() override {
    reset_current_skin_for_tests();
    // The program's folder (for the settings file and unpacked discs) is the
    // test's own; no preference folder.
    saved_env_ = sys::hooks().get_env;
    // The lambda holds `this`, so it may be called only while the fixture lives; TearDown puts the
    // saved hook back before that ends. A variable other than APPIMAGE reads as unset, whatever
    // the real environment holds, so a test's result doesn't depend on the machine's PATH.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      if (name == "APPIMAGE") return home_ / "Morvanteth.AppImage";
      return std::nullopt;
    };
    // The plus turns the lambda into a plain function pointer. A loader that returns null means no
    // real SDL: launcher_outcome then ends with NoWindow, while tests that need a page pass
    // window_ to the session or the loop themselves.
    set_sdl_loader_for_tests(+[]() -> const SdlLibrary* { return nullptr; });
    // Taking the path empties the store; the result isn't wanted. A path left there would be
    // applied by the next launcher_loop as if it had just been chosen.
    take_pending_path();
  }
  void TearDown() override {
    sys::hooks().get_env = saved_env_;
    set_sdl_loader_for_tests(nullptr);
    take_pending_path();
    reset_current_skin_for_tests();
  }

  // The folder is the same "game" under games_ at each call, and make_game_folder only adds files.
  // A test that asks for another kind after a usable one has to remove the folder first, or the
  // old files would still be found.
  LauncherSession session(GameFolder kind) {
    return session_for(testkit::make_game_folder(fs::path(games_.path()) / "game", kind));
  }
  LauncherSession session_for(const std::string& folder) {
    LauncherSession s = launcher_session(description_, window_, testkit::launcher_defaults(folder));
    // Replaces the session's way of opening a dialog by a record in dialogs_, so a test can see
    // which dialog was asked for and from which folder. No answer comes back; tests that need one
    // call launcher_apply_path or store_pending_path.
    s.open_dialog = [this](PathChoice choice, const std::string& from) { dialogs_.emplace_back(choice, from); };
    return s;
  }
  // at() throws when the selection lies past the rows, so a test that puts it there compares the
  // index instead of the kind.
  static LauncherRowKind selected_kind(const LauncherSession& s) { return s.rows.at(s.selected).kind; }
  // Moves the selection directly, without an event, so nothing that follows an event, such as the
  // checks, runs. The first row of the kind wins: of the game's two ModRow rows that is the frame
  // rate, not "give_up".
  static void select(LauncherSession& s, LauncherRowKind kind) {
    for (size_t i = 0; i < s.rows.size(); ++i)
      if (s.rows[i].kind == kind) {
        s.selected = i;
        return;
      }
    // FAIL returns from this helper only, which is why it has to return void. The test is marked
    // as failed but goes on with the old selection.
    FAIL() << "no such row";
  }

  testkit::TempFolder home_, games_;
  GameDescription description_ = testkit::launcher_game();
  // Has to stand before window_, which is made from it: members are initialised in the order of
  // their declaration.
  FakeCanvas canvas_;
  LauncherWindow window_ = testkit::fake_launcher_window(canvas_);
  std::vector<std::pair<PathChoice, std::string>> dialogs_;
  // Takes its type from the hook itself, so it follows if the hook's signature changes.
  decltype(sys::Hooks::get_env) saved_env_;
};

TEST_F(Launcher, OpensOnStartWhenTheFilesAreUsableElseOnTheGameFiles) {
  LauncherSession usable = session(GameFolder::usable);
  EXPECT_EQ(usable.status.text, "Found: Plenn release 1.52e");
  EXPECT_TRUE(usable.status.ok);
  // The main screen of this game has eleven rows, counted from 0: Display is 3, the add-on 5, the
  // two options 6 and 7, Advanced 8, Start 9 and Quit 10. Several tests below count key presses or
  // ask for row rectangles by these positions, so a row added to launcher_game or to the screen
  // shifts them.
  EXPECT_EQ(usable.start_position, 9u);
  EXPECT_EQ(selected_kind(usable), StartRow);
  EXPECT_FALSE(usable.advanced);

  // With another release only the executable has the wrong digest; the library is the right one in
  // both kinds that have files, so the status names just Morvanteth.exe.
  const struct {
    GameFolder kind;
    const char* status;
  } unusable[] = {
      {GameFolder::missing, "Missing: Morvanteth.exe, Harvolink.dll"},
      {GameFolder::other_version, "From a different version: Morvanteth.exe"},
  };
  for (const auto& c : unusable) {
    // Clears what the usable session above, or the pass before, wrote to the same folder.
    // Otherwise the "missing" case would find both files.
    fs::remove_all(fs::path(games_.path()) / "game");
    LauncherSession s = session(c.kind);
    EXPECT_EQ(s.status.text, c.status);
    EXPECT_FALSE(s.status.ok);
    // Unusable files open the page on the first row, where the files can be chosen, instead of on
    // Start.
    EXPECT_EQ(s.selected, 0u);
    // Start does nothing, by key or by the gamepad's start button, which
    // still selects it.
    select(s, StartRow);
    launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
    // Moves away from Start first, so that finding StartRow selected afterwards shows that the
    // gamepad button moved the selection.
    s.selected = 2;
    launcher_handle_event(s, launcher_pad(kPadStart));
    EXPECT_EQ(selected_kind(s), StartRow);
    EXPECT_EQ(s.next, LauncherNext::carry_on);
  }
}

TEST_F(Launcher, EscapeAndClosingTheWindow) {
  LauncherSession s = session(GameFolder::usable);
  select(s, AdvancedRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  ASSERT_TRUE(s.advanced);
  EXPECT_EQ(s.selected, 0u);
  EXPECT_EQ(selected_kind(s), DrawingRow);
  // Escape means two things: on the advanced screen it goes back to the row that opened it, on the
  // main screen it quits. Hence next is still carry_on after the first press and quit after the
  // second.
  launcher_handle_event(s, launcher_key(kLauncherKeyEscape));
  EXPECT_FALSE(s.advanced);
  EXPECT_EQ(selected_kind(s), AdvancedRow);
  EXPECT_EQ(s.next, LauncherNext::carry_on);
  launcher_handle_event(s, launcher_key(kLauncherKeyEscape));
  EXPECT_EQ(s.next, LauncherNext::quit);

  LauncherSession closing = session(GameFolder::usable);
  select(closing, AdvancedRow);
  launcher_handle_event(closing, launcher_pad(kPadSouth));
  launcher_handle_event(closing, launcher_key(kLauncherKeyDown));
  // The window is closed from the advanced screen, with a row other than the first selected:
  // unlike Escape, one such event quits at once without passing through the main screen.
  launcher_handle_event(closing, testkit::launcher_event(sdl3::kEventQuit));
  EXPECT_EQ(closing.next, LauncherNext::quit);

  // The B button goes back like Escape; Back and the start button too.
  LauncherSession pad = session(GameFolder::usable);
  select(pad, AdvancedRow);
  launcher_handle_event(pad, launcher_pad(kPadSouth));
  launcher_handle_event(pad, launcher_pad(kPadEast));
  EXPECT_EQ(selected_kind(pad), AdvancedRow);
  // The pad came back with AdvancedRow selected, so the south button opens the advanced screen a
  // second time, again on its first row.
  launcher_handle_event(pad, launcher_pad(kPadSouth));
  launcher_handle_event(pad, launcher_pad(kPadUp));
  EXPECT_EQ(selected_kind(pad), BackRow) << "up from the first row selects the last";
  launcher_handle_event(pad, launcher_key(kLauncherKeyRight));
  EXPECT_TRUE(pad.advanced) << "stepping Back does nothing";
  // One press does two things here: it leaves the advanced screen and asks for the start. It works
  // although Back is selected, since the start button doesn't depend on the selection.
  launcher_handle_event(pad, launcher_pad(kPadStart));
  EXPECT_FALSE(pad.advanced);
  EXPECT_EQ(pad.next, LauncherNext::start);
}

TEST_F(Launcher, ReturnOnBackGoesToTheMainScreen) {
  LauncherSession s = session(GameFolder::usable);
  select(s, AdvancedRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  ASSERT_TRUE(s.advanced);
  select(s, BackRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  EXPECT_FALSE(s.advanced);
  EXPECT_EQ(selected_kind(s), AdvancedRow);
  EXPECT_EQ(s.next, LauncherNext::carry_on);

  // A selection past the rows does nothing.
  s.selected = s.rows.size();
  launcher_activate(s, 0);
  EXPECT_EQ(s.next, LauncherNext::carry_on);
  EXPECT_FALSE(s.advanced);
  EXPECT_EQ(s.selected, s.rows.size());
}

TEST_F(Launcher, SteppingValues) {
  LauncherSession s = session(GameFolder::usable);
  select(s, ResolutionRow);
  // The scale runs from 1 to 6 and wraps at both ends: 6 goes to 1 with Right and back to 6 with
  // Left. Return steps forward like Right, 3 to 4, and the gamepad's left takes it back to 3, the
  // value the last check of this test relies on.
  s.settings.scale = 6;
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  EXPECT_EQ(s.settings.scale, 1u);
  launcher_handle_event(s, launcher_key(kLauncherKeyLeft));
  EXPECT_EQ(s.settings.scale, 6u);
  s.settings.scale = 3;
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  EXPECT_EQ(s.settings.scale, 4u);
  launcher_handle_event(s, launcher_pad(kPadLeft));
  EXPECT_EQ(s.settings.scale, 3u);

  select(s, ModRow);  // the frame rate: Original, 30, 60
  // The option starts at index 1, "30". Two steps to the right go to 2, "60", and wrap to 0,
  // "Original".
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  EXPECT_EQ(s.settings.mod_values[0], 0u);
  select(s, AddOnRow);
  // An add-on has just off and on, so Left from off wraps to on, as Right would.
  launcher_handle_event(s, launcher_key(kLauncherKeyLeft));
  EXPECT_TRUE(s.settings.add_on_flags[0]);

  // The advanced screen: Left on the renderer with the first chosen takes
  // the second; with the software renderer the drawing and resolution stay.
  select(s, AdvancedRow);
  launcher_handle_event(s, launcher_key(kLauncherKeySpace));
  select(s, RendererRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyLeft));
  EXPECT_EQ(s.settings.renderer, 1u);
  select(s, DrawingRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  // Renderer 1 is "Software" here, and the step has no effect. With renderer 0, "Glide", the same
  // key on the same row switches the drawing to the processor, which shows that the renderer
  // decides and not the row.
  EXPECT_FALSE(s.settings.drawing_by_processor);
  s.settings.renderer = 0;
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  EXPECT_TRUE(s.settings.drawing_by_processor);
  // Set in the field directly, so that the software renderer is in force again for the resolution
  // check on the main screen. There the scale stays at the 3 left by the steps above.
  s.settings.renderer = 1;
  launcher_handle_event(s, launcher_key(kLauncherKeyEscape));
  select(s, ResolutionRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  EXPECT_EQ(s.settings.scale, 3u);
}

TEST_F(Launcher, TheGameFilesRowsOpenTheirDialogsWhateverTheStep) {
  LauncherSession s = session(GameFolder::missing);
  select(s, GameFilesRow);
  // On value rows Left and Right step in opposite directions; on a path row each of the three keys
  // opens the same dialog once. Three here and one for the disc image below make the four entries
  // counted.
  for (uint32_t key : {kLauncherKeyLeft, kLauncherKeyRight, kLauncherKeyReturn})
    launcher_handle_event(s, launcher_key(key));
  select(s, DiscImageRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  ASSERT_EQ(dialogs_.size(), 4u);
  // The dialog is opened from the folder now in the settings. For the later entries only the
  // choice between folder and file is compared.
  EXPECT_EQ(dialogs_[0], std::make_pair(PathChoice::Folder, s.settings.folder));
  EXPECT_EQ(dialogs_[2].first, PathChoice::Folder);
  EXPECT_EQ(dialogs_[3].first, PathChoice::File);
}

TEST_F(Launcher, WithoutADialogProgramThePageSaysHowElseToNameTheFolder) {
  // No zenity or kdialog: this test's PATH is empty, and no SDL3 dialogs.
  const std::string missing = testkit::make_game_folder(fs::path(games_.path()) / "game", GameFolder::missing);
  // Calls launcher_session itself instead of session_for, which would put the recording
  // open_dialog in place and so hide the failure this test is about.
  LauncherSession s = launcher_session(description_, window_, testkit::launcher_defaults(missing));
  select(s, DiscImageRow);
  EXPECT_FALSE(launcher_shown_warning(s));
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  const std::optional<LauncherWarning> warning = launcher_shown_warning(s);
  ASSERT_TRUE(warning);
  // The warning is passed in as it was read before; launcher_screen only draws what it gets, and
  // the canvas log then holds the two lines as separate texts.
  launcher_screen(window_, description_, s.settings, s.status, warning, s.selected, s.advanced);
  EXPECT_TRUE(canvas_.find_text("No zenity or kdialog to choose with"));
  EXPECT_TRUE(canvas_.find_text("Drop it here, or pass it as argument"));
  // Each line fits between the rows' edges.
  for (const std::string& line : {warning->title, warning->line}) EXPECT_LE(8 * line.size(), 308u - 12u) << line;

  // A folder dropped on the window takes its place.
  const std::string usable = testkit::make_game_folder(fs::path(games_.path()) / "usable", GameFolder::usable);
  // The warning about the dialog goes away with the new path, but a page without any warning isn't
  // the result: the folder now differs from the one the session began with, and that counts as a
  // changed choice.
  launcher_apply_path(s, usable);
  ASSERT_TRUE(launcher_shown_warning(s));
  EXPECT_EQ(launcher_shown_warning(s)->title, "Start game keeps the changed choices") << "the dialog's warning is gone";
}

// Only "Start game" keeps a changed choice: the page says so once one was
// changed, and quitting then says it wasn't saved.
TEST_F(Launcher, AChangedChoiceIsToldToBeKeptOnlyByStarting) {
  LauncherSession s = session(GameFolder::usable);
  EXPECT_FALSE(launcher_shown_warning(s));
  select(s, DisplayRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  const std::optional<LauncherWarning> warning = launcher_shown_warning(s);
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->title, "Start game keeps the changed choices");
  EXPECT_EQ(warning->line, "Quit and Esc leave them unsaved");
  for (const std::string& line : {warning->title, warning->line}) EXPECT_LE(8 * line.size(), 320u) << line;
  // Display has two values, so a second step brings back the first. The warning depends on whether
  // the settings differ from those at the beginning, not on whether a key was pressed.
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  EXPECT_FALSE(launcher_shown_warning(s)) << "changed back";

  const std::string folder = testkit::make_game_folder(fs::path(games_.path()) / "game", GameFolder::usable);
  for (bool change : {false, true}) {
    // The assignment gives the same canvas object a new picture, an empty log and no events, with
    // the destroyed flags down again; then the window is made from it anew. Without this the
    // second pass would see what the first one left.
    canvas_ = FakeCanvas();
    window_ = testkit::fake_launcher_window(canvas_);
    // From "Start game" up to "Frame rate", which Enter steps; Escape quits.
    if (change)
      canvas_.events = {launcher_key(kLauncherKeyUp), launcher_key(kLauncherKeyUp), launcher_key(kLauncherKeyUp),
                        launcher_key(kLauncherKeyReturn)};
    // Added in both passes, so each run ends. In the pass with a change the three Up keys go from
    // row 9 to row 6, and Return steps the frame rate from "30" to "60" before Escape quits.
    canvas_.events.push_back(launcher_key(kLauncherKeyEscape));
    testkit::CapturedOutput output;
    // The loop is entered with unchanged defaults each time, so the note can come only from the
    // keys of this pass.
    const LauncherOutcome quit = launcher_loop(description_, window_, testkit::launcher_defaults(folder));
    EXPECT_EQ(quit.kind, LauncherOutcomeKind::Quit);
    EXPECT_EQ(output.text(), change ? "note: the launcher's changed choices weren't saved: only \"Start game\" keeps "
                                      "them\n"
                                    : "")
        << change;
    EXPECT_FALSE(fs::exists(home_ / "settings.ini"));
  }
}

// Settings that can't be saved: the page says so and waits; a second start
// goes on without them, and each failure names the file tried.
TEST_F(Launcher, SettingsThatCantBeSavedAreToldBeforeTheGameStarts) {
  const std::string folder = testkit::make_game_folder(fs::path(games_.path()) / "game", GameFolder::usable);
  // The program's folder isn't there: no file can go beside it, for any user.
  sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
    if (name == "APPIMAGE") return home_ / "gone/Morvanteth.AppImage";
    return std::nullopt;
  };
  // The first start fails to save and stays on the page; the Down key between shows that the
  // launcher still takes events there, and that moving the selection doesn't bring back the wait.
  // The second start then goes through.
  canvas_.events = {launcher_pad(kPadStart), launcher_key(kLauncherKeyDown), launcher_pad(kPadStart)};
  ::testing::internal::CaptureStderr();
  const LauncherOutcome start = launcher_loop(description_, window_, testkit::launcher_defaults(folder));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(start.kind, LauncherOutcomeKind::Start);
  EXPECT_TRUE(canvas_.events.empty()) << "the first start waited for the second";
  EXPECT_TRUE(canvas_.find_text("These choices can't be saved here"));
  EXPECT_TRUE(canvas_.find_text("Start again to play without saving"));
  const std::string line = "the launcher's settings couldn't be saved in " +
                           sys::path_text(sys::to_path(home_ / "gone") / "settings.ini") +
                           ": the next start won't have these choices\n";
  ASSERT_NE(errors.find(line), std::string::npos) << errors;
  // The search begins one character after the first hit, so only a second copy of the line
  // satisfies it.
  EXPECT_NE(errors.find(line, errors.find(line) + 1), std::string::npos) << "a line for each start: " << errors;
  // The failed attempts mustn't create the missing folder on the way.
  EXPECT_FALSE(fs::exists(home_ / "gone"));
}

// The settings file standing over the command line's --scale= and --addon:
// the launcher's first line says so, and its page until a choice is made.
TEST_F(Launcher, TheSettingsFileReplacingTheCommandLineIsSaidFirst) {
  // home_ holds the AppImage that the environment hook names, so the launcher looks for
  // settings.ini there. The file's values differ from both arguments, 3 against 2 and off against
  // on; equal ones would leave nothing to report.
  testkit::launcher_write(fs::path(home_.path()) / "settings.ini",
                          "; Launcher settings for this recompiled game\nscale=3\n--addon=0\n");
  LauncherSettings asked = testkit::launcher_defaults("somewhere");
  asked.scale = 2;
  asked.add_on_flags = {true};
  testkit::CapturedOutput output;
  const LauncherOutcome outcome = launcher_outcome(description_, asked, {"somewhere", "--scale=2", "--addon"});
  EXPECT_EQ(outcome.kind, LauncherOutcomeKind::NoWindow);
  // The saved value stands even when no window opens, so the caller gets 3 and not the 2 it asked
  // for.
  EXPECT_EQ(outcome.settings.scale, 3u);
  const std::string text = output.text();
  // Only the text up to the first line break is compared: the note has to come first, and what
  // follows it is left open.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "note: the settings saved in " + sys::path_text(sys::to_path(home_.path()) / "settings.ini") +
                " replace --scale=2 with scale 3 and --addon with Brakkenvald off; the launcher's page shows what "
                "starts");

  // On the page: until the first change.
  const std::string folder = testkit::make_game_folder(fs::path(games_.path()) / "game", GameFolder::usable);
  const LauncherWarning replaced = replaced_arguments_warning({"--scale=2", "--addon"});
  // This title has 40 characters, which at 8 logical pixels each fill 320.
  EXPECT_EQ(replaced.title, "Saved settings replace the command line:");
  EXPECT_EQ(replaced.line, "--scale=2 --addon");
  // The three arguments joined are too long for the line, so it's cut in the middle of "--window"
  // and ends in three dots.
  EXPECT_EQ(replaced_arguments_warning({"--scale=0000000000000000000000002", "--window", "--addon"}).line,
            "--scale=0000000000000000000000002 --w...");
  // This session doesn't read the settings file; the warning is put into it by hand in the next
  // line, so the part below tests only how long it's shown.
  LauncherSession s = session_for(folder);
  s.replaced_warning = replaced;
  launcher_handle_event(s, launcher_key(kLauncherKeyDown));  // moving changes nothing
  launcher_screen(window_, description_, s.settings, s.status, launcher_shown_warning(s), s.selected, s.advanced);
  EXPECT_TRUE(canvas_.find_text("Saved settings replace the command line:"));
  EXPECT_TRUE(canvas_.find_text("--scale=2 --addon"));
  select(s, DisplayRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  EXPECT_EQ(launcher_shown_warning(s)->title, "Start game keeps the changed choices");
}

// A line of the settings file that can't be taken is named in the
// launcher's first lines, with the file and its number, and on the page
// until a choice is made; the other lines still count.
TEST_F(Launcher, ASettingsLineNotTakenIsNamedFirstAndOnThePage) {
  const fs::path file = fs::path(home_.path()) / "settings.ini";
  testkit::launcher_write(file, "; Launcher settings for this recompiled game\nscale=big\nlanguage=German\n");
  testkit::CapturedOutput output;
  const LauncherOutcome outcome = launcher_outcome(description_, testkit::launcher_defaults("somewhere"), {});
  EXPECT_EQ(outcome.kind, LauncherOutcomeKind::NoWindow);
  // launcher_defaults sets no scale, so 3 is the value LauncherSettings begins with, the one the
  // message says is kept.
  EXPECT_EQ(outcome.settings.scale, 3u);
  EXPECT_EQ(outcome.settings.language, 1u);
  const std::string text = output.text();
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "note: " + sys::path_text(sys::to_path(file.string())) +
                ", line 2: scale=big: the 3D resolution is a number from 1 to 6: 3 is kept");

  const std::string folder = testkit::make_game_folder(fs::path(games_.path()) / "game", GameFolder::usable);
  LauncherSession s = session_for(folder);
  // The full path goes in, but the page's line has only the file's name; the path is in the note
  // on the output.
  s.settings_warning = settings_problems_warning(file.string(), {{2, "scale=big", "kept"}});
  launcher_screen(window_, description_, s.settings, s.status, launcher_shown_warning(s), s.selected, s.advanced);
  EXPECT_TRUE(canvas_.find_text("Line 2 of settings.ini not taken:"));
  EXPECT_TRUE(canvas_.find_text("scale=big"));
  select(s, DisplayRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  EXPECT_EQ(launcher_shown_warning(s)->title, "Start game keeps the changed choices");
}

TEST_F(Launcher, TheMouseSelectsAndStepsAtTheValuesEnds) {
  LauncherSession s = session(GameFolder::usable);
  const sdl3::FRect display = launcher_row_rect(3, s.rows.size(), false);
  // Three pixels below the row's top edge, so the pointer is inside the row.
  const float y = display.y + 3;
  launcher_handle_event(s, launcher_mouse(sdl3::kEventMouseMotion, 100, y));
  EXPECT_EQ(selected_kind(s), DisplayRow);
  launcher_handle_event(s, launcher_mouse(sdl3::kEventMouseMotion, 310, 50));
  EXPECT_EQ(selected_kind(s), DisplayRow) << "outside the rows nothing changes";

  // "< Fullscreen >" (14 bytes) starts at 192: "<" from 184 to 204, ">" from 292.
  const struct {
    float x;
    bool fullscreen_after;
  } clicks[] = {{184, false}, {203.5f, true}, {300, false}, {100, true}, {210, false}};
  // The row has two values, so each click that steps flips it, whatever the direction: true,
  // false, true, false, true, false. The clicks at 100 and 210, away from both arrows, step too.
  // Which way a click goes shows only on the frame-rate row below, which has three values.
  for (const auto& c : clicks) {
    launcher_handle_event(s, launcher_mouse(sdl3::kEventMouseButtonDown, c.x, y));
    EXPECT_EQ(s.settings.fullscreen, c.fullscreen_after) << c.x;
  }
  // A row without a value is activated: a click on Quit quits.
  const sdl3::FRect quit = launcher_row_rect(10, s.rows.size(), false);
  launcher_handle_event(s, launcher_mouse(sdl3::kEventMouseButtonDown, 300, quit.y + 1));
  EXPECT_EQ(s.next, LauncherNext::quit);

  // On the frame-rate row "< 30 >" (6 bytes, from 256) a click at 250 steps back.
  LauncherSession r = session(GameFolder::usable);
  const sdl3::FRect rate = launcher_row_rect(6, r.rows.size(), false);
  // The arrow's range begins 8 pixels before the text, so 250 counts although "< 30 >" starts at
  // 256. The step goes from 1 to 0, where a step forward would give 2.
  launcher_handle_event(r, launcher_mouse(sdl3::kEventMouseButtonDown, 250, rate.y + 2));
  EXPECT_EQ(r.settings.mod_values[0], 0u);
  // The value now reads "< Original >", which is longer and starts further left, but the right end
  // stays at 304, so 295 is still on ">".
  launcher_handle_event(r, launcher_mouse(sdl3::kEventMouseButtonDown, 295, rate.y + 2));
  EXPECT_EQ(r.settings.mod_values[0], 1u);
}

TEST_F(Launcher, ChecksAreAskedAgainAfterEveryChange) {
  // Has to be set before the session is made. german_check reports only for "German" and returns
  // nothing for "English", so the language row switches the warning on and off.
  description_.checks = {german_check};
  LauncherSession s = session(GameFolder::usable);
  EXPECT_FALSE(launcher_shown_warning(s));
  select(s, LanguageRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  ASSERT_TRUE(s.check_warning);
  EXPECT_EQ(launcher_shown_warning(s)->title, "German texts missing");
  // The list has two languages, so this wraps to English, and the check that now finds nothing has
  // to clear the old report.
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  EXPECT_FALSE(s.check_warning);

  // The checks' report goes before the patch check's.
  s.patch_warning = LauncherWarning{"Warning: 1 file is there twice", "Patch not copied over the old one?"};
  EXPECT_EQ(launcher_shown_warning(s)->title, "Warning: 1 file is there twice");
  // Written to the field without an event, so no check has run yet; the step on the unrelated
  // display row is what asks them. The report then also goes before the hint about changed
  // choices, which the new language and display call for.
  s.settings.language = 1;
  select(s, DisplayRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  EXPECT_EQ(launcher_shown_warning(s)->title, "German texts missing");

  // Only the two screen changes skip them; a step on their rows, which does
  // nothing else, asks them too.
  s.check_warning.reset();
  // The language is still German, so if the checks were asked the warning just cleared would
  // return. Its absence after the key shows that they weren't; the same trick is used for Back
  // below.
  select(s, AdvancedRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  EXPECT_FALSE(s.check_warning);
  select(s, BackRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyLeft));
  ASSERT_TRUE(s.advanced);
  EXPECT_TRUE(s.check_warning);
  s.check_warning.reset();
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  EXPECT_FALSE(s.check_warning);
  ASSERT_EQ(selected_kind(s), AdvancedRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyRight));
  EXPECT_FALSE(s.advanced);
  EXPECT_TRUE(s.check_warning);
}

TEST_F(Launcher, ChosenAndDroppedPaths) {
  LauncherSession s = session(GameFolder::missing);
  select(s, AdvancedRow);
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  ASSERT_TRUE(s.advanced);

  // A folder dropped on the window: the main screen, "Start game" selected.
  const std::string usable = testkit::make_game_folder(fs::path(games_.path()) / "usable", GameFolder::usable);
  sdl3::Event drop = testkit::launcher_event(sdl3::kEventDropFile);
  // The event only points into `usable`, so that string has to outlive the call. The handler
  // stores the path and changes nothing else; take_pending_path and launcher_apply_path do the
  // rest, as the loop does.
  drop.drop.data = usable.c_str();
  launcher_handle_event(s, drop);
  std::optional<std::string> taken = take_pending_path();
  ASSERT_EQ(taken, usable);
  launcher_apply_path(s, *taken);
  EXPECT_EQ(s.settings.folder, usable);
  EXPECT_TRUE(s.status.ok);
  // The path is applied while the advanced screen is open, so this shows the way back to the main
  // screen. Start is selected because the files are usable; the broken folder below selects row 0
  // instead.
  EXPECT_FALSE(s.advanced);
  EXPECT_EQ(selected_kind(s), StartRow);

  // A file inside a game folder stands for its folder; a disc image that
  // can't be opened too; a missing path's parent likewise.
  EXPECT_EQ(launcher_folder_for_path(usable + "/Morvanteth.exe"), usable);
  // The name says disc image but the content can't be read as one, so the folder around it is
  // taken, and that holds neither game file.
  testkit::launcher_write(fs::path(games_.path()) / "broken" / "game.iso", "not a disc");
  EXPECT_EQ(launcher_folder_for_path(games_ / "broken/game.iso"), games_ / "broken");
  EXPECT_EQ(launcher_folder_for_path("game.iso"), "game.iso") << "no parent: the path itself";
  launcher_apply_path(s, games_ / "broken/game.iso");
  EXPECT_EQ(s.settings.folder, games_ / "broken");
  EXPECT_EQ(s.status.text, "Missing: Morvanteth.exe, Harvolink.dll");
  EXPECT_EQ(s.selected, 0u);

  sdl3::Event empty = testkit::launcher_event(sdl3::kEventDropFile);
  launcher_handle_event(s, empty);
  EXPECT_FALSE(take_pending_path()) << "a drop without a path stores nothing";
}

TEST_F(Launcher, GamepadsAddedAreOpened) {
  LauncherSession s = session(GameFolder::usable);
  sdl3::Event added = testkit::launcher_event(sdl3::kEventGamepadAdded);
  // The joystick's number from the event has to reach SDL_OpenGamepad unchanged; the canvas logs
  // it.
  added.gdevice.which = 42;
  launcher_handle_event(s, added);
  EXPECT_EQ(canvas_.gamepads, std::vector<uint32_t>{42});
}

// ---- whole runs ----

// One frame, then Escape: the frame waits 16 ms, and the page's time is
// counted from the start the caller gives.
TEST_F(Launcher, TheFirstPageIsTimedFromTheCallersStart) {
  const std::string folder = testkit::make_game_folder(fs::path(games_.path()) / "game", GameFolder::usable);
  // An event in after_delay becomes readable only once SDL_Delay is called, so the loop has to
  // draw and wait one frame before it sees Escape. In `events` it would quit before the first
  // frame.
  canvas_.after_delay = {launcher_key(kLauncherKeyEscape)};
  const auto saved_clock = sys::hooks().monotonic_ns;
  // A fixed clock makes the time exact: 7,000,000,000 ns less the start of 6,995,000,000 ns is
  // 5,000,000 ns, the 5 ms in the message.
  sys::hooks().monotonic_ns = [] { return uint64_t{7'000'000'000}; };
  ::testing::internal::CaptureStderr();
  const LauncherOutcome quit =
      launcher_loop(description_, window_, testkit::launcher_defaults(folder), uint64_t{6'995'000'000});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Put back here, because TearDown restores only get_env.
  sys::hooks().monotonic_ns = saved_clock;
  EXPECT_EQ(quit.kind, LauncherOutcomeKind::Quit);
  EXPECT_EQ(canvas_.presents, 1);
  EXPECT_EQ(canvas_.delay_ms, std::vector<uint32_t>{16});
  EXPECT_NE(err.find("launcher page shown 5 ms after the launcher started\n"), std::string::npos) << err;
}

TEST_F(Launcher, StartingWritesTheSettingsAndQuittingDoesNot) {
  const std::string folder = testkit::make_game_folder(fs::path(games_.path()) / "game", GameFolder::usable);
  // Up and Down cancel out, so this run quits without a changed choice; it still has to destroy
  // the renderer and the window.
  canvas_.events = {launcher_key(kLauncherKeyUp), launcher_key(kLauncherKeyDown), launcher_key(kLauncherKeyEscape)};
  LauncherOutcome quit = launcher_loop(description_, window_, testkit::launcher_defaults(folder));
  EXPECT_EQ(quit.kind, LauncherOutcomeKind::Quit);
  EXPECT_TRUE(canvas_.renderer_destroyed && canvas_.window_destroyed);
  EXPECT_FALSE(fs::exists(home_ / "settings.ini"));

  canvas_ = FakeCanvas();
  window_ = testkit::fake_launcher_window(canvas_);
  // Four times Up goes from Start at row 9 to the add-on at row 5, and Return switches it on. The
  // gamepad's start button then works from that row, without a way back to Start. The last Escape
  // is there to show that reading stops at the start.
  canvas_.events = {launcher_key(kLauncherKeyUp), launcher_key(kLauncherKeyUp), launcher_key(kLauncherKeyUp),
                    launcher_key(kLauncherKeyUp), launcher_key(kLauncherKeyReturn),  // the add-on on
                    launcher_pad(kPadStart), launcher_key(kLauncherKeyEscape)};
  LauncherOutcome start = launcher_loop(description_, window_, testkit::launcher_defaults(folder));
  ASSERT_EQ(start.kind, LauncherOutcomeKind::Start);
  EXPECT_EQ(start.settings.add_on_flags, std::vector<bool>{true});
  EXPECT_EQ(canvas_.events.size(), 1u) << "events behind the start stay unread";
  EXPECT_EQ(canvas_.presents, 0) << "started before the first frame";
  std::ifstream in(home_ / "settings.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("--addon=1\n"), std::string::npos) << text;
  // The folder is written in its canonical form, so the expected text is made canonical too; a
  // temporary folder reached through a link would otherwise differ.
  EXPECT_NE(text.find("folder=" + fs::canonical(folder).string() + "\n"), std::string::npos) << text;
}

TEST_F(Launcher, APathChosenInThePassThatStartsIsTheOneStarted) {
  // The folder dialog's answer arrives while the same pass reads the start.
  const std::string first = testkit::make_game_folder(fs::path(games_.path()) / "first", GameFolder::usable);
  const std::string chosen = testkit::make_game_folder(fs::path(games_.path()) / "chosen", GameFolder::usable);
  // Plays the dialog's part: the path is waiting before the loop begins, and the only event is the
  // start. If the loop started without looking at the store, it would run the game in `first`.
  store_pending_path(chosen);
  canvas_.events = {launcher_pad(kPadStart)};
  LauncherOutcome start = launcher_loop(description_, window_, testkit::launcher_defaults(first));
  ASSERT_EQ(start.kind, LauncherOutcomeKind::Start);
  EXPECT_EQ(start.settings.folder, chosen);
  EXPECT_FALSE(take_pending_path()) << "the path was taken";
}

TEST_F(Launcher, AWindowThatDoesNotOpen) {
  LauncherOutcome outcome = launcher_outcome(description_, testkit::launcher_defaults("somewhere"));
  EXPECT_EQ(outcome.kind, LauncherOutcomeKind::NoWindow);
  // The settings come back as they were given, so the caller can go on with them.
  EXPECT_EQ(outcome.settings.folder, "somewhere");
  EXPECT_FALSE(fs::exists(home_ / "settings.ini"));
  EXPECT_EQ(current_skin().style, SkinStyle::leather) << "the skin is set before the window opens";
}

// With the real SDL forced onto its off-screen driver, as SDL picks it where
// there is no display: one line, exit code 1, no window waiting for no one.
TEST(LauncherWithoutDisplay, TheOffScreenDriverEndsTheRunWithOneLine) {
  // A plain TEST without the fixture, since the fixture's loader returns null and this test needs
  // the real library.
  if (!load_sdl()) GTEST_SKIP() << "no SDL here";
  // In this style the child process runs the test binary anew instead of going on from a fork, so
  // it isn't affected by what SDL or other threads did in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child, so the changed environment doesn't reach other tests. If
  // launcher_outcome came back, the extra line would break the match, which is anchored at both
  // ends, and the exit code would be 0 instead of 1.
  EXPECT_EXIT(
      {
        sys::set_env("SDL_VIDEODRIVER", "offscreen");
        sys::unset_env("RECOMP_HEADLESS");
        launcher_outcome(testkit::launcher_game(), testkit::launcher_defaults("somewhere"));
        std::fprintf(stderr, "the launcher returned\n");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1),
      "^no display: SDL's video driver \"offscreen\" shows nothing; to run without a window, set "
      "RECOMP_HEADLESS=1 or a test script in RECOMP_SCRIPT\n$");
}

TEST_F(Launcher, StartingFromADiscImageUnpacksItFirst) {
  if (!testkit::have_xorriso()) GTEST_SKIP() << "xorriso isn't installed: no disc image can be made";
  const std::string image = testkit::make_game_disc(games_.path());
  ASSERT_FALSE(image.empty());
  canvas_.events = {launcher_key(kLauncherKeyReturn)};
  LauncherOutcome start = launcher_loop(description_, window_, testkit::launcher_defaults(image));
  ASSERT_EQ(start.kind, LauncherOutcomeKind::Start);
  // The disc holds the files in a folder "Game", and the image is unpacked to "game" beside the
  // program; the folder to start is the one with the executable inside it.
  EXPECT_EQ(start.settings.folder, home_ / "game/Game");
  ASSERT_TRUE(canvas_.find_text("Unpacking the disc: 100%"));
  EXPECT_GT(canvas_.presents, 0);
  std::ifstream in(home_ / "settings.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("folder=" + fs::canonical(home_ / "game/Game").string() + "\n"), std::string::npos)
      << "the unpacked folder, not the image: " << text;

  // The user's own folder "game" in its place: the disc gets a folder of
  // its own.
  fs::remove_all(home_ / "game");
  testkit::launcher_write(fs::path(home_.path()) / "game" / "other.txt", "the user's");
  canvas_ = FakeCanvas();
  window_ = testkit::fake_launcher_window(canvas_);
  LauncherSession own = session_for(image);
  launcher_handle_event(own, launcher_key(kLauncherKeyReturn));
  // Return only sets next to start; the unpacking is a step of its own, which launcher_loop takes
  // before it ends. Called here by hand, it leaves next alone on success and puts the unpacked
  // folder into the settings.
  launcher_unpack(own);
  ASSERT_EQ(own.next, LauncherNext::start);
  const fs::path own_folder = fs::path(own.settings.folder).parent_path();
  EXPECT_EQ(own_folder.parent_path(), fs::path(home_.path()));
  // Only the beginning of the name is compared. The case below relies on the same image getting
  // the same name again.
  EXPECT_EQ(own_folder.filename().string().substr(0, 5), "game-");

  // Its folder in the way: the message becomes the status and the launcher
  // stays, with the first row selected.
  fs::remove_all(own_folder);
  // The folder is made again with a foreign file in it, while the user's "game" still stands, so
  // both places for the disc are taken.
  testkit::launcher_write(own_folder / "other.txt", "the user's too");
  LauncherSession s = session_for(image);
  EXPECT_EQ(s.status.text, "Found: Plenn release 1.52e, disc image");
  launcher_handle_event(s, launcher_key(kLauncherKeyReturn));
  ASSERT_EQ(s.next, LauncherNext::start);
  launcher_unpack(s);
  // A failed unpacking takes the start back, so the loop would show the page again with the
  // reason. The image stays the chosen path, so another try is possible once the folder is moved.
  EXPECT_EQ(s.next, LauncherNext::carry_on);
  EXPECT_FALSE(s.status.ok);
  EXPECT_EQ(s.status.text, own_folder.string() + " is in the way: it holds other files. Move or delete it.");
  EXPECT_EQ(s.selected, 0u);
  EXPECT_EQ(s.settings.folder, image);
}

// Closing the window while the disc unpacks ends the unpacking there and
// the launcher with it: nothing unpacked is left, no game starts.
TEST_F(Launcher, ClosingTheWindowWhileUnpackingQuits) {
  if (!testkit::have_xorriso()) GTEST_SKIP() << "xorriso isn't installed: no disc image can be made";
  const std::string image = testkit::make_game_disc(games_.path());
  ASSERT_FALSE(image.empty());
  // Reading stops at the start, so the quit event stays in the queue until the unpacking polls for
  // events itself. That puts the closing of the window in the middle of the work without any
  // timing.
  canvas_.events = {launcher_key(kLauncherKeyReturn), testkit::launcher_event(sdl3::kEventQuit)};
  ::testing::internal::CaptureStderr();
  LauncherOutcome outcome = launcher_loop(description_, window_, testkit::launcher_defaults(image));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.kind, LauncherOutcomeKind::Quit);
  EXPECT_NE(said.find("The unpacking was stopped: nothing of it is kept\n"), std::string::npos) << said;
  // The lock file may stay; anything else in the folder fails the test, be it a partly unpacked
  // folder or a settings.ini, which a run that quits doesn't write.
  for (const auto& entry : fs::directory_iterator(home_.path()))
    EXPECT_EQ(entry.path().filename(), "game.lock") << "left behind: " << entry.path();
}

}  // namespace
}  // namespace recomp
