// The launcher's two screens: the main screen (game files, the everyday
// choices, start and quit) and the advanced screen. Each is a list of rows,
// one of them selected, drawn on the 320 x 240 canvas with the skin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/status.h"
#include "launcher/window.h"
#include "loader/game_description.h"

namespace recomp {

enum class LauncherRowKind : uint64_t {
  GameFilesRow = 0,
  DiscImageRow = 1,
  ResolutionRow = 2,
  DrawingRow = 3,
  DisplayRow = 4,
  RendererRow = 5,
  LanguageRow = 6,
  AddOnRow = 7,
  ModRow = 8,
  AdvancedRow = 9,
  BackRow = 10,
  StartRow = 11,
  QuitRow = 12,
};

// A row: its kind, and the add-on or game-fix option it stands for (0 for
// the other kinds).
struct LauncherRow {
  LauncherRowKind kind = LauncherRowKind::GameFilesRow;
  uint64_t index = 0;
  bool operator==(const LauncherRow&) const = default;
};

// The rows of the main screen, or of the advanced screen.
std::vector<LauncherRow> launcher_rows(const GameDescription& description, bool advanced);
// The position of the first start row, 0 when there is none.
size_t launcher_start_position(const std::vector<LauncherRow>& rows);
// The index names an entry labelled "software" (any ASCII case).
bool is_software_renderer(const std::vector<SwitchRow>& renderers, uint64_t index);
// The value a row shows, as "< value >", or nothing.
std::optional<std::string> launcher_value_text(const GameDescription& description, LauncherRowKind kind,
                                               uint64_t index, const LauncherSettings& settings);

// ---- layout ----

// Where row `position` of `count` lies on the canvas. The main screen's
// first row (the game files) is taller than the rest.
sdl3::FRect launcher_row_rect(size_t position, size_t count, bool advanced);
// The top of a one-line row's text.
float launcher_row_text_y(const sdl3::FRect& rect);
// The row under a pointer at (x, y), or nothing.
std::optional<size_t> launcher_row_at(size_t count, bool advanced, float x, float y);

// The folder shown in the game-files row, in two lines of at most 48
// characters, broken after a "/" or "\" where one lies near the middle.
std::pair<std::string, std::string> launcher_folder_lines(std::string_view shown);
// The two folder lines when no folder was found: the candidates of the
// search (folder_candidates) named in the first, those beside the program
// as "beside the program" with its folder in the second, cut at its front
// to fit.
std::pair<std::string, std::string> launcher_looked_in_lines(const std::vector<std::string>& candidates,
                                                             const std::optional<std::string>& program_folder);
// The status line as it fits the row: up to 36 characters at full size, up
// to 48 in small text, a longer one cut at its end with "...", so that
// what it begins with ("Missing", "Found") is always seen.
struct StatusLine {
  std::string text;
  bool small = false;
};
StatusLine launcher_status_line(std::string_view text);
// The two hint lines at the bottom when there is no warning.
std::pair<std::string, std::string> launcher_hint_lines(const GameDescription& description,
                                                        const LauncherSettings& settings, bool advanced);

// Draws one whole frame of a screen and presents it (except while the
// picture for a test script is taken). A selected position past the list
// highlights nothing.
void launcher_screen(const LauncherWindow& window, const GameDescription& description,
                     const LauncherSettings& settings, const GameStatus& status,
                     const std::optional<LauncherWarning>& warning, size_t selected, bool advanced);

// Set while the picture for a test script is drawn: the frame stays in the
// renderer to be read back.
extern bool launcher_picture_mode;

}  // namespace recomp
