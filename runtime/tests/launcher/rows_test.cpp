// The launcher's rows, their values, the layout and what a screen draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fake_canvas.h"
#include "launcher/rows.h"
#include "loader/game_files.h"
#include "launcher_game.h"

namespace recomp {
namespace {

using enum LauncherRowKind;
using testkit::FakeCanvas;

// Drops the indexes, so that a whole screen can be compared as a list of kinds. The tests look at
// the index of mod rows separately.
std::vector<LauncherRowKind> kinds(const std::vector<LauncherRow>& rows) {
  std::vector<LauncherRowKind> k;
  for (const LauncherRow& r : rows) k.push_back(r.kind);
  return k;
}

TEST(LauncherRows, ThisGamesScreens) {
  const GameDescription d = testkit::launcher_game();
  const std::vector<LauncherRow> main = launcher_rows(d, false);
  EXPECT_EQ(kinds(main), (std::vector<LauncherRowKind>{GameFilesRow, DiscImageRow, ResolutionRow, DisplayRow,
                                                       LanguageRow, AddOnRow, ModRow, ModRow, AdvancedRow,
                                                       StartRow, QuitRow}));
  // Both rows have the same kind; the index tells which entry of the game's mod options each one
  // stands for.
  EXPECT_EQ(main[6].index, 0u);
  EXPECT_EQ(main[7].index, 1u);
  // The selection starts on "Start game", the tenth row, and not at the top.
  EXPECT_EQ(launcher_start_position(main), 9u);
  EXPECT_EQ(kinds(launcher_rows(d, true)), (std::vector<LauncherRowKind>{DrawingRow, RendererRow, BackRow}));
}

TEST(LauncherRows, FollowTheDescription) {
  GameDescription d = testkit::launcher_game();
  // One entry leaves nothing to choose, so the renderer and language rows go. As the one renderer
  // left is the software one, the resolution and drawing rows go too.
  d.renderers = {{"-directx", "Software"}};
  d.languages = {{"-english", "English"}};
  // No glide renderer, one renderer, no advanced option: the advanced screen
  // would hold only "Back", so the main screen doesn't offer it.
  EXPECT_EQ(kinds(launcher_rows(d, true)), (std::vector<LauncherRowKind>{BackRow}));
  EXPECT_EQ(kinds(launcher_rows(d, false)), (std::vector<LauncherRowKind>{GameFilesRow, DiscImageRow, DisplayRow,
                                                                          AddOnRow, ModRow, ModRow, StartRow,
                                                                          QuitRow}));

  // The option moves from the main screen to the advanced one, which then holds more than "Back"
  // and is offered again.
  d.mod_options[0].launcher_placement = true;  // an advanced option
  const std::vector<LauncherRow> advanced = launcher_rows(d, true);
  ASSERT_EQ(kinds(advanced), (std::vector<LauncherRowKind>{ModRow, BackRow}));
  EXPECT_EQ(advanced[0].index, 0u);
  const std::vector<LauncherRow> main = launcher_rows(d, false);
  EXPECT_EQ(kinds(main), (std::vector<LauncherRowKind>{GameFilesRow, DiscImageRow, DisplayRow, AddOnRow, ModRow,
                                                       AdvancedRow, StartRow, QuitRow}));
  // The index still counts in the game's full list: with option 0 moved away, the first mod row on
  // the main screen is option 1, not 0.
  EXPECT_EQ(main[4].index, 1u);

  d.add_ons.clear();
  d.mod_options.clear();
  // Without add-ons and mod options the main screen is game files, disc image, display, start,
  // quit, so the start row is at 3. A list with no start row falls back to 0, as the next line
  // shows.
  EXPECT_EQ(launcher_start_position(launcher_rows(d, false)), 3u);
  EXPECT_EQ(launcher_start_position({{QuitRow, 0}}), 0u);
}

TEST(LauncherRows, ValueTexts) {
  const GameDescription d = testkit::launcher_game();
  LauncherSettings s = testkit::launcher_defaults("game");
  // Holds s by reference, so changes made to the settings below show in the next call. A row
  // without a value gives nullopt, turned into "(none)" to compare it as text.
  const auto value = [&](LauncherRowKind kind, uint64_t index = 0) {
    return launcher_value_text(d, kind, index, s).value_or("(none)");
  };
  // The size is 640 x 480 times the scale; the default of 3 gives 1920 x 1440, and 6 further down
  // gives 3840 x 2880.
  EXPECT_EQ(value(ResolutionRow), "< 1920 x 1440 >");
  EXPECT_EQ(value(DrawingRow), "< GPU (OpenGL) >");
  EXPECT_EQ(value(DisplayRow), "< Fullscreen >");
  EXPECT_EQ(value(RendererRow), "< Glide >");
  EXPECT_EQ(value(LanguageRow), "< English >");
  EXPECT_EQ(value(AddOnRow), "< Off >");
  EXPECT_EQ(value(ModRow, 0), "< 30 >");
  EXPECT_EQ(value(ModRow, 1), "< On >");
  for (LauncherRowKind k : {GameFilesRow, DiscImageRow, AdvancedRow, BackRow, StartRow, QuitRow})
    EXPECT_EQ(value(k), "(none)") << static_cast<int>(k);

  s.scale = 6;
  s.drawing_by_processor = true;
  s.fullscreen = false;
  s.add_on_flags = {true};
  s.language = 1;
  // The first option gets its first choice; the second gets number 5, which its list doesn't have.
  // An index out of range in the settings must give no value rather than a read past the list.
  s.mod_values = {0, 5};
  EXPECT_EQ(value(ResolutionRow), "< 3840 x 2880 >");
  EXPECT_EQ(value(DrawingRow), "< CPU >");
  EXPECT_EQ(value(DisplayRow), "< Window >");
  EXPECT_EQ(value(AddOnRow), "< On >");
  EXPECT_EQ(value(LanguageRow), "< German >");
  EXPECT_EQ(value(ModRow, 0), "< Original >");
  EXPECT_EQ(value(ModRow, 1), "(none)") << "a choice past the list";
  EXPECT_EQ(value(ModRow, 2), "(none)") << "an option past the game's list";
  // The settings may also hold fewer values than the game has options; the missing one counts as
  // no value too.
  s.mod_values = {0};
  EXPECT_EQ(value(ModRow, 1), "(none)") << "an option past the settings' values";
  s.mod_values = {0, 5};

  // The software renderer has a fixed size and way of drawing, so there is nothing to choose in
  // these two rows and they lose their value.
  s.renderer = 1;  // software
  EXPECT_EQ(value(ResolutionRow), "(none)");
  EXPECT_EQ(value(DrawingRow), "(none)");
  EXPECT_EQ(value(RendererRow), "< Software >");
  // An index past the list is not taken for the software renderer: its own value vanishes, but the
  // resolution is shown again.
  s.renderer = 2;
  s.language = 7;
  EXPECT_EQ(value(RendererRow), "(none)") << "a renderer past the list";
  EXPECT_EQ(value(LanguageRow), "(none)");
  EXPECT_EQ(value(ResolutionRow), "< 3840 x 2880 >");

  // The label is compared without regard to letter case, and an index past the list gives false.
  EXPECT_TRUE(is_software_renderer({{"-x", "SOFTWARE"}}, 0));
  EXPECT_FALSE(is_software_renderer({{"-x", "SOFTWARE"}}, 1));
  EXPECT_FALSE(is_software_renderer({{"software", "Glide"}}, 0)) << "the label counts, not the switch";
}

TEST(LauncherLayout, RowsShareTheSpaceBelowTheGameFiles) {
  // On the main screen row 0 is a tall box, from y 34 to 80 and x 12 to 308. The other rows start
  // at 86 whatever their number.
  const sdl3::FRect files = launcher_row_rect(0, 11, false);
  EXPECT_EQ(files.y, 34);
  EXPECT_EQ(files.h, 46);
  EXPECT_EQ(files.x, 12);
  EXPECT_EQ(files.w, 296);
  // Eleven rows: a pitch of 12.4, each lower row 11.16 high.
  const sdl3::FRect second = launcher_row_rect(1, 11, false), third = launcher_row_rect(2, 11, false);
  // The ten lower rows share 124 units, from 86 to 210, which leaves the hint lines at 214 and 226
  // free. A row fills nine tenths of its pitch, the rest is the gap.
  EXPECT_FLOAT_EQ(second.y, 86);
  EXPECT_FLOAT_EQ(third.y, 98.4f);
  EXPECT_FLOAT_EQ(third.h, 11.16f);
  // Centres the 8 units of a text line in the row: (11.16 - 8) / 2 = 1.58 below its top.
  EXPECT_FLOAT_EQ(launcher_row_text_y(third), 98.4f + (11.16f - 8) / 2);
  EXPECT_FLOAT_EQ(launcher_row_rect(10, 11, false).y, 86 + 9 * 12.4f);
  // Three rows on the advanced screen: a pitch of 20, rows 18 high.
  const sdl3::FRect back = launcher_row_rect(2, 3, true);
  // Few rows are not stretched over the whole space: 124 / 3 would be 41.3, but the pitch stays at
  // 20, so the third row is at 86 + 2 * 20.
  EXPECT_FLOAT_EQ(back.y, 126);
  EXPECT_FLOAT_EQ(back.h, 18);
  // The advanced screen has no tall first row; its row 0 already stands at 86.
  EXPECT_FLOAT_EQ(launcher_row_rect(0, 3, true).y, 86);
}

TEST(LauncherLayout, TheRowUnderThePointer) {
  EXPECT_EQ(launcher_row_at(11, false, 100, 50), 0u);
  // A row's top edge belongs to it. This one ends at 86 + 11.16 = 97.16 and the next starts at
  // 98.4, so 97.5 hits neither.
  EXPECT_EQ(launcher_row_at(11, false, 100, 86), 1u);
  EXPECT_EQ(launcher_row_at(11, false, 100, 97.5f), std::nullopt) << "the gap between two rows";
  EXPECT_EQ(launcher_row_at(11, false, 100, 98.4f), 2u);
  // The left edge at 12 is inside the row, the right edge at 12 + 296 = 308 is not.
  EXPECT_EQ(launcher_row_at(11, false, 12, 90), 1u);
  EXPECT_EQ(launcher_row_at(11, false, 11.9f, 90), std::nullopt);
  EXPECT_EQ(launcher_row_at(11, false, 308, 90), std::nullopt);
  EXPECT_EQ(launcher_row_at(11, false, 100, 20), std::nullopt) << "the heading";
  EXPECT_EQ(launcher_row_at(3, true, 100, 50), std::nullopt) << "no tall row on the advanced screen";
  EXPECT_EQ(launcher_row_at(3, true, 100, 140), 2u);
  // With no rows at all, no place may give a hit.
  EXPECT_EQ(launcher_row_at(0, true, 100, 90), std::nullopt);
}

TEST(LauncherLayout, FolderLines) {
  // A small character is 6 units wide, so 48 of them fill the 288 units between 16 and 304. A path
  // of just that length stays on one line.
  const std::string exactly48(48, 'a');
  EXPECT_EQ(launcher_folder_lines(exactly48), std::make_pair(exactly48, std::string()));

  // Separators at positions 2 and 29 of 60: the break follows the one in reach.
  std::string sixty(60, 'b');
  // A break after position 2 would leave 57 characters for the second line, more than it holds.
  // After position 29 it leaves 30, and the separator stays at the end of the first line.
  sixty[2] = '\\';
  sixty[29] = '\\';
  EXPECT_EQ(launcher_folder_lines(sixty), std::make_pair(sixty.substr(0, 30), sixty.substr(30)));

  // The separator nearest position 47 wins; one too far left is out of reach.
  std::string path = "/" + std::string(30, 'c') + "/" + std::string(10, 'd') + "/" + std::string(40, 'e');
  // The separators are at 0, 31 and 42 of 83 characters. Breaking after 42 gives lines of 43 and
  // 40.
  auto [a, b] = launcher_folder_lines(path);
  EXPECT_EQ(a, path.substr(0, 43));
  EXPECT_EQ(b, path.substr(43));
  // Its one separator is at 0, which would leave a first line of one character and 70 for the
  // second; so the name itself is cut after 48.
  std::string far = "/" + std::string(70, 'f');
  EXPECT_EQ(launcher_folder_lines(far), std::make_pair(far.substr(0, 48), far.substr(48)));

  // 200 characters: "..." and the last 93, over two lines.
  std::string long_path;
  for (int i = 0; i < 20; ++i) long_path += "/abcdefghi";
  const auto [first, second] = launcher_folder_lines(long_path);
  // 3 dots and 93 characters make 96, two full lines. The shortened text has a separator at 46,
  // but a break there would leave 49 for the second line, so 48 is the one place that fits.
  EXPECT_EQ(first + second, "..." + long_path.substr(200 - 93));
  EXPECT_EQ(first.size(), 48u) << "no separator at position 47: the break falls after 48";
  EXPECT_EQ(second.size(), 48u);

  // Characters, not bytes, are counted.
  std::string wide;
  // The character takes two bytes in UTF-8, so this text has 96 bytes but 48 characters and needs
  // no second line.
  for (int i = 0; i < 48; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(launcher_folder_lines(wide).second, "");
}

TEST(LauncherLayout, StatusClipAndHints) {
  // A status keeps its start: 36 characters at full size, 48 small, more
  // cut at the end.
  const std::string status37 = "Missing: Harvolink.dll, KOSTRAB.DLLxx";
  ASSERT_EQ(status37.size(), 37u);
  // 36 characters of 8 units and 48 of 6 both fill 288 units, the row's inner width. The text that
  // is cut keeps 45 characters and gets three dots, 48 in all.
  const struct {
    std::string text;
    std::string shown;
    bool small;
  } statuses[] = {
      {status37.substr(1), status37.substr(1), false},
      {status37, status37, true},
      {std::string(48, 'e'), std::string(48, 'e'), true},
      {"Missing: Morvanteth.exe, Harvolink.dll, KOSTRAB.DLL", "Missing: Morvanteth.exe, Harvolink.dll, KOSTR...", true},
      {"\xC3\xA9" + std::string(35, 'e'), "\xC3\xA9" + std::string(35, 'e'), false},  // characters, not bytes
  };
  for (const auto& c : statuses) {
    const StatusLine line = launcher_status_line(c.text);
    EXPECT_EQ(line.text, c.shown) << c.text;
    EXPECT_EQ(line.small, c.small) << c.text;
  }

  const GameDescription d = testkit::launcher_game();
  LauncherSettings s = testkit::launcher_defaults("game");
  // Left on through all three calls. The last one also has a high scale, and still the line about
  // the software renderer is the one shown.
  s.drawing_by_processor = true;
  EXPECT_EQ(launcher_hint_lines(d, s, false),
            std::make_pair(std::string("Drop a disc image or folder here"),
                           std::string("Arrows/d-pad, Enter/A, Esc to quit")));
  s.scale = 4;
  EXPECT_EQ(launcher_hint_lines(d, s, true),
            std::make_pair(std::string("Higher 3D resolutions need a fast CPU"),
                           std::string("Arrows/d-pad, Enter/A, Esc to go back")));
  s.scale = 6;
  s.renderer = 1;
  EXPECT_EQ(launcher_hint_lines(d, s, false).first, "Software draws 3D at 640 x 480");
}

// ---- drawing a screen ----

class LauncherScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin is global and may be left from an earlier test, so it is reset before the one from
    // the game's description is set.
    reset_current_skin_for_tests();
    set_current_skin(launcher_skin(description_.launcher_skin));
  }
  void TearDown() override {
    reset_current_skin_for_tests();
    // One test turns the flag on and doesn't turn it off; without this, the screens of later tests
    // would not be presented.
    launcher_picture_mode = false;
  }
  void draw(const GameStatus& status, size_t selected, bool advanced,
            const std::optional<LauncherWarning>& warning = std::nullopt) {
    // Empties the canvas's log first, so that a text or box found afterwards comes from this
    // screen and not from the one before.
    canvas_.clear_log();
    launcher_screen(w_, description_, settings_, status, warning, selected, advanced);
  }
  const FakeCanvas::Text& text(const std::string& t) {
    const FakeCanvas::Text* found = canvas_.find_text(t);
    if (!found) {
      ADD_FAILURE() << "no text " << t;
      // A missing text is recorded as a failure, and an empty one is returned so that the rest of
      // the test can run on without a null pointer.
      static const FakeCanvas::Text none{};
      return none;
    }
    return *found;
  }
  size_t outlines_in(LauncherColour colour) {
    // Rows start at x 12, so this test leaves out the outlines of the frame. It doesn't suit the
    // metal skin, whose selected outline starts at 11.
    return std::count_if(canvas_.fills.begin(), canvas_.fills.end(),
                         [colour](auto& f) { return f.outline && f.rect.x == 12 && f.colour == colour; });
  }

  GameDescription description_ = testkit::launcher_game();
  LauncherSettings settings_ = testkit::launcher_defaults("/no/such/game/folder");
  // Has to stand before w_, which is built from it: members are initialised in the order of their
  // declaration.
  FakeCanvas canvas_;
  LauncherWindow w_ = testkit::fake_launcher_window(canvas_);
};

TEST_F(LauncherScreen, MainScreenWithUnusableGameFiles) {
  draw({"Game files are missing", false}, 9, false);
  const LauncherSkin& skin = current_skin();
  EXPECT_EQ(canvas_.presents, 1);
  EXPECT_EQ(text("MORVANTETH").colour, skin.value);
  EXPECT_EQ(text("Game files").y, 38);
  // Right-aligned at 304: 16 characters of 8 units are 128, and 304 - 128 = 176.
  EXPECT_EQ(text("Choose folder...").x, 176);
  EXPECT_EQ(text("Choose folder...").colour, skin.dim);
  // The folder in small text, landing at (16, 49).
  const FakeCanvas::Text& folder = text("/no/such/game/folder");
  EXPECT_EQ(folder.render_scale, 0.75f);
  // The canvas logs positions before the render scale is applied. To land at 16, a text at 0.75
  // must be drawn at 16 / 0.75, about 21.3.
  EXPECT_FLOAT_EQ(folder.x * 0.75f, 16);
  EXPECT_FLOAT_EQ(folder.y * 0.75f, 49);
  EXPECT_EQ(folder.colour, skin.value);
  EXPECT_EQ(text("Game files are missing").colour, skin.bad);
  EXPECT_EQ(text("Game files are missing").y, 68);
  // "Start game" is selected but dim: it can't start.
  const FakeCanvas::Text& start = text("Start game");
  // Centred on the 320 units: ten characters are 80 wide, and (320 - 80) / 2 = 120.
  EXPECT_EQ(start.x, 120);
  EXPECT_EQ(start.colour, skin.dim);
  EXPECT_FLOAT_EQ(start.y, launcher_row_text_y(launcher_row_rect(9, 11, false)));
  // One bright outline for the selected row and ten darker ones make up the eleven rows, so no row
  // is left without a box.
  EXPECT_EQ(outlines_in(skin.border), 1u);
  EXPECT_EQ(outlines_in(shade_darker(skin.border, 60)), 10u);
  // Values right-aligned at 304, labels at 16, centred texts.
  EXPECT_EQ(text("< 1920 x 1440 >").x, 304 - 8 * 15);
  EXPECT_EQ(text("< 1920 x 1440 >").colour, skin.value);
  EXPECT_EQ(text("3D resolution").x, 16);
  EXPECT_EQ(text("Brakkenvald").colour, skin.text);
  EXPECT_EQ(text("Advanced settings...").x, (320 - 8 * 20) / 2);
  EXPECT_EQ(text("Quit").x, 144);
  EXPECT_EQ(text("Drop a disc image or folder here").y, 214);
  EXPECT_EQ(text("Arrows/d-pad, Enter/A, Esc to quit").y, 226);
  EXPECT_EQ(text("Arrows/d-pad, Enter/A, Esc to quit").colour, skin.dim);
  // The selected row's stud is lit.
  const sdl3::FRect r = launcher_row_rect(9, 11, false);
  // The stud is 4 high and centred in the row. The comparison below is exact, so this has to be
  // computed in the same way and in float, as the drawing does.
  const float sy = r.y + (r.h - 4) / 2;
  EXPECT_TRUE(std::any_of(canvas_.fills.begin(), canvas_.fills.end(), [&](auto& f) {
    return f.rect.x == 6 && f.rect.y == sy && f.rect.w == 2 && f.colour == skin.good;
  }));
}

// No folder found: the folder lines say where the search looked; a status
// too long for the row is drawn small, its start kept.
TEST_F(LauncherScreen, NoFolderShowsWhereItLookedAndALongStatusIsSmall) {
  settings_.folder.clear();
  draw({"No game folder found", false}, 0, false);
  const FakeCanvas::Text& looked = text("Looked in: game, ., and beside the program:");
  EXPECT_EQ(looked.render_scale, 0.75f);
  EXPECT_FLOAT_EQ(looked.y * 0.75f, 49);
  EXPECT_EQ(text("No game folder found").colour, current_skin().bad);
  // The program's folder, however long, keeps its end on the second line.
  const std::string slash(1, static_cast<char>(std::filesystem::path::preferred_separator));
  // 70 characters, too long for one small line. The end is kept because the last folders tell more
  // than the first: three dots and 45 characters make 48.
  const std::string deep = slash + "home" + slash + std::string(60, 'd') + slash + "app";
  const auto [first, second] = launcher_looked_in_lines(folder_candidates(deep), deep);
  EXPECT_EQ(first, "Looked in: game, ., and beside the program:");
  EXPECT_EQ(second, "..." + deep.substr(deep.size() - 45));
  // When the program's own folder isn't known, the first line doesn't mention it and the second is
  // empty.
  EXPECT_EQ(launcher_looked_in_lines(folder_candidates(std::nullopt), std::nullopt),
            (std::pair<std::string, std::string>{"Looked in: game, .", ""}));

  // 47 characters: over the 36 that fit at full size, within the 48 that fit small, so it is drawn
  // whole. It ends at 16 + 6 * 47 = 298.
  const std::string status = "Disc image found, release unchecked, twice over";
  draw({status, true}, 9, false);
  const FakeCanvas::Text& line = text(status);
  EXPECT_EQ(line.render_scale, 0.75f);
  EXPECT_FLOAT_EQ(line.x * 0.75f, 16);
  EXPECT_LE(line.x * 0.75f + 6 * status.size(), 308);  // inside the row
}

TEST_F(LauncherScreen, UsableFilesAWarningAndTheSoftwareRenderer) {
  settings_.renderer = 1;
  // The warning takes the place of both hint lines at the bottom; its second part stands at 226,
  // where the keys are explained otherwise.
  draw({"Found: Plenn release 1.52e", true}, 9, false, LauncherWarning{"Warning: 1 file is there twice", "Patch?"});
  const LauncherSkin& skin = current_skin();
  EXPECT_EQ(text("Start game").colour, skin.good);
  EXPECT_EQ(text("Found: Plenn release 1.52e").colour, skin.good);
  EXPECT_EQ(text("Warning: 1 file is there twice").colour, skin.warning);
  EXPECT_EQ(text("Warning: 1 file is there twice").x, (320 - 8 * 30) / 2);
  EXPECT_EQ(text("Patch?").y, 226);
  // The software renderer draws at 640 x 480 on the processor.
  EXPECT_EQ(text("3D resolution").colour, skin.dim);
  // The fixed size has no arrows around it, since it can't be changed: nine characters, 304 - 72 =
  // 232.
  EXPECT_EQ(text("640 x 480").x, 232);
  EXPECT_EQ(canvas_.find_text("< 1920 x 1440 >"), nullptr);

  // Drawn without a warning, so the hint lines are back, and an empty status is accepted.
  draw({"", true}, 0, true);
  EXPECT_EQ(text("Advanced settings").y, 38);
  EXPECT_EQ(text("The defaults suit most machines.").colour, skin.dim);
  EXPECT_EQ(text("3D drawn by").colour, skin.dim);
  EXPECT_EQ(text("CPU").x, 280);
  EXPECT_EQ(text("< Software >").x, 304 - 8 * 12);
  EXPECT_EQ(text("Back").x, 144);
  EXPECT_EQ(text("Software draws 3D at 640 x 480").colour, skin.dim);
  EXPECT_EQ(text("Arrows/d-pad, Enter/A, Esc to go back").y, 226);
}

TEST_F(LauncherScreen, NothingHighlightedPastTheListAndNoPresentForThePicture) {
  // The rows are 0 to 10, so a selection of 11 is just past the end and must light none of them.
  draw({"", false}, 11, false);
  EXPECT_EQ(outlines_in(current_skin().border), 0u);
  launcher_picture_mode = true;
  draw({"", false}, 9, false);
  // The draw before this one was presented, and the count is still 0, because draw empties the log
  // each time and picture mode then leaves the present out.
  EXPECT_EQ(canvas_.presents, 0);
}

TEST_F(LauncherScreen, PlainAndMetalRowBoxes) {
  const sdl3::FRect start = launcher_row_rect(9, 11, false);
  // Searches by colour alone and not by x, because the metal skin draws its outline one unit
  // outside the row.
  const auto outlines = [this] {
    std::vector<sdl3::FRect> found;
    for (const auto& f : canvas_.fills)
      if (f.outline && f.colour == current_skin().border) found.push_back(f.rect);
    return found;
  };
  reset_current_skin_for_tests();
  set_current_skin(launcher_skin("style=plain"));
  draw({"", true}, 9, false);
  ASSERT_EQ(outlines().size(), 1u);
  EXPECT_EQ(outlines()[0].y, start.y);
  EXPECT_EQ(outlines()[0].w, start.w);
  // A point inside the second row, which isn't selected: the plain style fills it with the flat
  // panel colour.
  EXPECT_EQ(canvas_.at(100, 90), current_skin().panel);

  reset_current_skin_for_tests();
  set_current_skin(launcher_skin("style=metal"));
  draw({"", true}, 9, false);
  ASSERT_EQ(outlines().size(), 1u);
  // The outline runs around the box and not on its edge: one unit further out on each side makes
  // it 2 wider and 2 higher.
  EXPECT_EQ(outlines()[0].x, start.x - 1);
  EXPECT_EQ(outlines()[0].y, start.y - 1);
  EXPECT_EQ(outlines()[0].w, start.w + 2);
  EXPECT_EQ(outlines()[0].h, start.h + 2);
  // The game-files row is a riveted panel.
  EXPECT_EQ(canvas_.at(15, 37), shade_lighter(current_skin().panel, 70));
}

// The leather's row boxes have their four corner pixels cut away.
TEST_F(LauncherScreen, LeatherRowBoxesHaveCutCorners) {
  reset_current_skin_for_tests();
  set_current_skin(launcher_skin("style=leather"));
  const sdl3::FRect r = launcher_row_rect(9, 11, false);
  draw({"", true}, 9, false);
  const LauncherColour background = current_skin().background;
  // The row's edges are fractions, so they are cut to whole pixels: top 185.2 becomes 185 and
  // bottom 185.2 + 11.16 - 1 = 195.36 becomes 195. Left and right are 12 and 307.
  const int left = int(r.x), top = int(r.y), right = int(r.x + r.w - 1), bottom = int(r.y + r.h - 1);
  for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}})
    EXPECT_EQ(canvas_.at(x, y), background) << x << "," << y;
  // The two neighbours of the lower right corner must be painted, or a box that is missing or too
  // small would pass the check above.
  EXPECT_NE(canvas_.at(right - 1, bottom), background) << "the outline beside the corner";
  EXPECT_NE(canvas_.at(right, bottom - 1), background) << "the outline above the corner";
}

TEST_F(LauncherScreen, LongFolderAndStatusTexts) {
  settings_.folder.clear();
  // Six parts of 16 characters make 96, just what two lines hold, so the path is shown whole
  // without the three dots.
  for (int i = 0; i < 6; ++i) settings_.folder += "/folder-number-" + std::to_string(i);
  const std::string status = "From a different version: Morvanteth.exe";
  draw({status, false}, 0, false);
  const auto [first, second] = launcher_folder_lines(settings_.folder);
  ASSERT_FALSE(second.empty());
  EXPECT_FLOAT_EQ(text(first).y * 0.75f, 49);
  EXPECT_FLOAT_EQ(text(second).y * 0.75f, 57);
  // The status, too long for full size, is whole in small text below them.
  EXPECT_FLOAT_EQ(text(status).x * 0.75f, 16);
  // Three small texts, two folder lines and the status, each set the scale to 0.75 and put it back
  // to 1. Without the reset, whatever is drawn next would shrink too.
  EXPECT_EQ(canvas_.render_scales, (std::vector<float>{0.75f, 1, 0.75f, 1, 0.75f, 1}));
}

}  // namespace
}  // namespace recomp
