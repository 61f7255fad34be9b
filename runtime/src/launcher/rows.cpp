// The launcher's rows, their values and the drawing of a whole screen.
#include "launcher/rows.h"

#include <algorithm>

#include "launcher/launcher.h"
#include "loader/game_files.h"
#include "sys/text.h"
#include "sys/platform.h"

namespace recomp {

// Read once, at the end of launcher_screen, where it suppresses the present. Whoever sets it must
// clear it again: left true, later frames would still be drawn into the renderer but not shown in
// the window.
bool launcher_picture_mode = false;

namespace {

// Rows span x 12 to 308, which leaves equal margins on the 320 wide canvas. launcher_row_at
// repeats both edges as literals, so a change here must be made there too, or clicks stop matching
// the boxes. Labels start and values end 4 units inside the box.
constexpr float kRowLeft = 12, kRowWidth = 296;
constexpr float kLabelX = 16;
constexpr float kValueRight = 304;

// Goes by the label in the description, ignoring ASCII case. The answer decides whether the
// resolution and drawing rows exist at all, not whether that renderer is the one chosen at
// present.
bool has_glide_renderer(const GameDescription& description) {
  return std::any_of(description.renderers.begin(), description.renderers.end(),
                     [](const SwitchRow& r) { return equal_ignoring_ascii_case(r.label, "glide"); });
}

// The game-fix options that belong on the advanced screen.
bool is_advanced_option(const ModOption& option) { return option.launcher_placement; }

// An index past the renderer list counts as not software, so a bad setting falls through to the
// ordinary texts instead of reading beyond the list.
bool software_chosen(const GameDescription& description, const LauncherSettings& settings) {
  return is_software_renderer(description.renderers, settings.renderer);
}

float text_width(std::string_view text) { return kLauncherGlyph * static_cast<float>(text.size()); }
float centred_x(std::string_view text) { return (kLauncherWidth - text_width(text)) / 2; }

std::string boxed(std::string_view text) { return "< " + std::string(text) + " >"; }

}  // namespace

// ---------------------------------------------------------------- rows

std::vector<LauncherRow> launcher_rows(const GameDescription& description, bool advanced) {
  using enum LauncherRowKind;
  // The advanced list is built even for the main screen, because its length decides below whether
  // the main screen gets a row leading to it.
  const bool glide = has_glide_renderer(description);
  std::vector<LauncherRow> advanced_rows;
  if (glide) advanced_rows.push_back({DrawingRow, 0});
  // With a single renderer there is nothing to choose, so the row is left out; the language row
  // follows the same rule.
  if (description.renderers.size() >= 2) advanced_rows.push_back({RendererRow, 0});
  // The index stored is the position in the whole option list, not among the options of this
  // screen. Option values are looked up by that same index, so numbering the rows per screen would
  // show and change the wrong option.
  for (size_t i = 0; i < description.mod_options.size(); ++i)
    if (is_advanced_option(description.mod_options[i])) advanced_rows.push_back({ModRow, i});
  advanced_rows.push_back({BackRow, 0});
  if (advanced) return advanced_rows;

  // The game files row must stay first: launcher_row_rect gives the tall box to position 0 of the
  // main screen without looking at the row's kind.
  std::vector<LauncherRow> rows{{GameFilesRow, 0}, {DiscImageRow, 0}};
  if (glide) rows.push_back({ResolutionRow, 0});
  rows.push_back({DisplayRow, 0});
  if (description.languages.size() >= 2) rows.push_back({LanguageRow, 0});
  for (size_t i = 0; i < description.add_ons.size(); ++i) rows.push_back({AddOnRow, i});
  for (size_t i = 0; i < description.mod_options.size(); ++i)
    if (!is_advanced_option(description.mod_options[i])) rows.push_back({ModRow, i});
  // The back row is always in the advanced list, so a size of 1 means an empty screen and no row
  // leads there. With a glide entry among two renderers the list holds drawing, renderer and back,
  // and the row appears.
  if (advanced_rows.size() > 1) rows.push_back({AdvancedRow, 0});
  rows.push_back({StartRow, 0});
  rows.push_back({QuitRow, 0});
  return rows;
}

// The advanced screen has no start row and so yields 0, the same answer as a start row in first
// place; callers can't tell the two apart.
size_t launcher_start_position(const std::vector<LauncherRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind == LauncherRowKind::StartRow) return i;
  return 0;
}

bool is_software_renderer(const std::vector<SwitchRow>& renderers, uint64_t index) {
  // The range test has to come first, since it keeps an index past the end from being used.
  return index < renderers.size() && equal_ignoring_ascii_case(renderers[index].label, "software");
}

std::optional<std::string> launcher_value_text(const GameDescription& description, LauncherRowKind kind,
                                               uint64_t index, const LauncherSettings& settings) {
  switch (kind) {
    case LauncherRowKind::ResolutionRow:
      // No value here, because row_label_and_value draws a fixed text for this row under the
      // software renderer and returns before asking for one.
      if (software_chosen(description, settings)) return std::nullopt;
      // The scale multiplies a 640 x 480 base, so 4 gives "< 2560 x 1920 >". The ull factors make
      // the product 64 bits wide.
      return boxed(std::to_string(640ull * settings.scale) + " x " + std::to_string(480ull * settings.scale));
    case LauncherRowKind::DrawingRow:
      if (software_chosen(description, settings)) return std::nullopt;
      return boxed(settings.drawing_by_processor ? "CPU" : "GPU (OpenGL)");
    case LauncherRowKind::DisplayRow:
      return boxed(settings.fullscreen ? "Fullscreen" : "Window");
    case LauncherRowKind::RendererRow:
      if (settings.renderer >= description.renderers.size()) return std::nullopt;
      return boxed(description.renderers[settings.renderer].label);
    case LauncherRowKind::LanguageRow:
      if (settings.language >= description.languages.size()) return std::nullopt;
      return boxed(description.languages[settings.language].label);
    case LauncherRowKind::AddOnRow:
      // Checked against the settings' flags: read past their end, the row
      // would take a flag from beyond them; an add-on without one is off.
      return boxed(index < settings.add_on_flags.size() && settings.add_on_flags[index] ? "On" : "Off");
    case LauncherRowKind::ModRow: {
      // The row's index is checked against both lists: read past the end of
      // either, it would take an option or a choice from beyond them.
      if (index >= description.mod_options.size() || index >= settings.mod_values.size()) return std::nullopt;
      const ModOption& option = description.mod_options[index];
      const uint64_t choice = settings.mod_values[index];
      if (choice >= option.choices.size()) return std::nullopt;
      return boxed(option.choices[choice]);
    }
    default:
      return std::nullopt;
  }
}

// ---------------------------------------------------------------- layout

sdl3::FRect launcher_row_rect(size_t position, size_t count, bool advanced) {
  // On the main screen the tall row stands apart and the stacking starts at position 1. On the
  // advanced screen all rows are stacked, and the space above them holds the explanatory text.
  const size_t first = advanced ? 0 : 1;
  if (position < first) return {kRowLeft, 34, kRowWidth, 46};
  // The subtraction is signed so that a count of 0 gives -1 rather than wrapping to a huge number;
  // the floor of 1 then keeps the division below from dividing by zero.
  const float lower = static_cast<float>(std::max<int64_t>(static_cast<int64_t>(count) - int64_t(first), 1));
  // The stacked rows share the 124 units from y 86 to 210, just above the bottom lines at 214, but
  // no row takes more than 20. Six lower rows get a pitch of 20 with a gap of 2, so boxes 18 high;
  // eleven get about 11.3 with a gap of about 1.1.
  const float pitch = std::min(124.f / lower, 20.f);
  // The gap shrinks with the pitch but stays at least 1, which leaves room for the outline the
  // metal style draws one unit outside the selected box.
  const float gap = std::max(2 * pitch / 20, 1.f);
  return {kRowLeft, 86 + static_cast<float>(position - first) * pitch, kRowWidth, pitch - gap};
}

float launcher_row_text_y(const sdl3::FRect& rect) { return rect.y + (rect.h - 8) / 2; }

// Uses the rectangles the drawing uses, so `count` and `advanced` must describe the screen being
// shown. The lower edges are outside and the gaps between rows belong to none, so a pointer there
// hits nothing.
std::optional<size_t> launcher_row_at(size_t count, bool advanced, float x, float y) {
  if (count == 0 || x < 12 || x >= 308) return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    const sdl3::FRect r = launcher_row_rect(i, count, advanced);
    if (y >= r.y && y < r.y + r.h) return i;
  }
  return std::nullopt;
}

std::pair<std::string, std::string> launcher_folder_lines(std::string_view shown) {
  constexpr size_t kLine = 48;
  // Lengths are counted in code points, so neither the shortening nor the break can split a
  // multi-byte UTF-8 character.
  std::u32string text = utf8_to_code_points(std::string(shown));
  // Over 96 characters the front is dropped, as the end of a path tells more: "..." and the last
  // 93 make exactly two full lines.
  if (text.size() > 2 * kLine) text = U"..." + text.substr(text.size() - (2 * kLine - 3));
  const size_t n = text.size();
  if (n <= kLine) return {code_points_to_utf8(text), ""};
  // Break after the separator nearest position 47 that leaves at most 48
  // characters for the second line.
  size_t cut = kLine;
  // Walks back from the longest first line, stopping while the rest still fits in 48. For 60
  // characters p runs from 48 down to 12; for 96 only 48 is tried. The bound can't wrap below zero
  // because n is at least 49 after the early return. The separator stays at the end of the first
  // line, and without one the break falls at 48.
  for (size_t p = kLine; p > n - kLine - 1; --p) {
    const char32_t c = text[p - 1];
    if (c == U'/' || c == U'\\') {
      cut = p;
      break;
    }
  }
  return {code_points_to_utf8(text.substr(0, cut)), code_points_to_utf8(text.substr(cut))};
}

std::pair<std::string, std::string> launcher_looked_in_lines(const std::vector<std::string>& candidates,
                                                             const std::optional<std::string>& program_folder) {
  constexpr size_t kLine = 48;
  std::string first = "Looked in:";
  bool beside = false;
  for (const std::string& candidate : candidates) {
    // Candidates under the program's folder share a long prefix, so they are only noted here and
    // summed up once at the end. With "game" and "/opt/x/game" and the program in "/opt/x", the
    // lines read "Looked in: game, and beside the program:" and "/opt/x".
    if (program_folder && candidate.starts_with(*program_folder)) {
      beside = true;
      continue;
    }
    first += (first.ends_with(':') ? " " : ", ") + candidate;
  }
  if (!beside) return {first, ""};
  first += ", and beside the program:";
  const std::u32string folder = utf8_to_code_points(*program_folder);
  // The folder can be dereferenced here because `beside` is set only when there is one.
  if (folder.size() <= kLine) return {first, *program_folder};
  return {first, "..." + code_points_to_utf8(folder.substr(folder.size() - (kLine - 3)))};
}

StatusLine launcher_status_line(std::string_view text) {
  constexpr size_t kLine = 36, kSmallLine = 48;
  const std::u32string characters = utf8_to_code_points(std::string(text));
  // Cut at the end, not the front: what a status is about is its start
  // ("Missing: ", "Found: "), and a cut front would hide it.
  if (characters.size() <= kLine) return {std::string(text), false};
  // Small text is drawn at 0.75 scale, so 48 small characters take the width of 36 full-size ones;
  // the two limits belong together.
  if (characters.size() <= kSmallLine) return {std::string(text), true};
  return {code_points_to_utf8(characters.substr(0, kSmallLine - 3)) + "...", true};
}

std::pair<std::string, std::string> launcher_hint_lines(const GameDescription& description,
                                                        const LauncherSettings& settings, bool advanced) {
  std::string first = "Drop a disc image or folder here";
  // Software comes before the speed hint because it ignores the chosen scale, so advice about
  // higher resolutions would not apply.
  if (software_chosen(description, settings))
    first = "Software draws 3D at 640 x 480";
  else if (settings.scale >= 4 && settings.drawing_by_processor)
    first = "Higher 3D resolutions need a fast CPU";
  return {first, advanced ? "Arrows/d-pad, Enter/A, Esc to go back" : "Arrows/d-pad, Enter/A, Esc to quit"};
}

// ---------------------------------------------------------------- drawing

namespace {

void row_box(const LauncherWindow& w, const LauncherSkin& skin, const sdl3::FRect& r, bool selected) {
  const LauncherColour fill = selected ? skin.selected : skin.panel;
  switch (skin.style) {
    case SkinStyle::plain:
      launcher_fill(w, r, fill);
      if (selected) launcher_outline(w, r, skin.border);
      return;
    case SkinStyle::metal:
      launcher_panel(w, r, fill);
      // The outline lies one unit outside the box so that it doesn't cover the panel's own edge.
      if (selected) launcher_outline(w, {r.x - 1, r.y - 1, r.w + 2, r.h + 2}, skin.border);
      return;
    case SkinStyle::leather: {
      launcher_fill(w, r, fill);
      launcher_outline(w, r, selected ? skin.border : shade_darker(skin.border, 60));
      // Order matters in this style: the light and dark lines go just inside the outline, and the
      // four corner pixels are painted over last in the background colour to round the box off.
      launcher_fill(w, {r.x + 1, r.y + 1, r.w - 2, 1}, shade_lighter(fill, 22));
      launcher_fill(w, {r.x + 1, r.y + r.h - 2, r.w - 2, 1}, shade_darker(fill, 14));
      for (auto [cx, cy] : {std::pair{r.x, r.y}, {r.x + r.w - 1, r.y}, {r.x, r.y + r.h - 1},
                            {r.x + r.w - 1, r.y + r.h - 1}})
        launcher_fill(w, {cx, cy, 1, 1}, skin.background);
      // The stud left of the row lights up on the selected row.
      const float sx = r.x - 7, sy = r.y + (r.h - 4) / 2;
      const LauncherColour socket = shade_darker(skin.border, 95);
      // Two crossed rectangles, 4 x 6 and 6 x 4, make a 6 x 6 shape without its corners; the lamp
      // inside is built the same way from 2 x 4 and 4 x 2.
      launcher_fill(w, {sx, sy - 1, 4, 6}, socket);
      launcher_fill(w, {sx - 1, sy, 6, 4}, socket);
      const LauncherColour lamp = selected ? skin.good : shade_darker(skin.good, 130);
      launcher_fill(w, {sx + 1, sy, 2, 4}, lamp);
      launcher_fill(w, {sx, sy + 1, 4, 2}, lamp);
      if (selected) {
        // Capping each channel at 165 before adding 90 keeps the sum within 255: 100 becomes 190,
        // while 200 is capped and becomes 255 instead of wrapping to a dark value.
        const auto glint = [](uint8_t c) { return static_cast<uint8_t>(std::min<uint8_t>(c, 165) + 90); };
        launcher_fill(w, {sx + 1, sy + 1, 1, 1},
                      launcher_rgb(glint(colour_red(lamp)), glint(colour_green(lamp)), glint(colour_blue(lamp))));
      }
      return;
    }
  }
}

// A line of the folder in small text, landing at logical (x, y).
void small_text(const LauncherWindow& w, float x, float y, std::string_view text, LauncherColour colour) {
  constexpr float kSmall = 0.75f;
  // The scale applies to positions as well as glyphs, so the position is divided by it to land
  // where the caller asked.
  w.SDL_SetRenderScale(w.renderer, kSmall, kSmall);
  launcher_text(w, x / kSmall, y / kSmall, text, colour);
  // The other drawing here assumes a scale of 1; without this reset everything drawn afterwards
  // would shrink and shift.
  w.SDL_SetRenderScale(w.renderer, 1, 1);
}

void game_files_row(const LauncherWindow& w, const LauncherSkin& skin, const sdl3::FRect& r,
                    const LauncherSettings& settings, const GameStatus& status) {
  launcher_text(w, kLabelX, r.y + 4, "Game files", skin.text);
  launcher_text(w, 176, r.y + 4, "Choose folder...", skin.dim);
  // Without a folder: where the search looked. An empty line would leave the
  // user no clue where the game is expected; named, they know where to put
  // it or that they must choose a folder.
  const std::optional<std::string> program = settings.folder.empty() ? program_folder() : std::nullopt;
  const auto [first, second] = settings.folder.empty()
                                   ? launcher_looked_in_lines(folder_candidates(program), program)
                                   : launcher_folder_lines(shown_path(settings.folder));
  small_text(w, kLabelX, r.y + 15, first, skin.value);
  small_text(w, kLabelX, r.y + 23, second, skin.value);
  const StatusLine line = launcher_status_line(status.text);
  const LauncherColour colour = status.ok ? skin.good : skin.bad;
  if (line.small)
    small_text(w, kLabelX, r.y + 35, line.text, colour);
  else
    launcher_text(w, kLabelX, r.y + 34, line.text, colour);
}

// A row whose index lies past its list (not one launcher_rows makes) gets
// an empty label rather than a read beyond the list.
std::string_view row_label(const GameDescription& description, const LauncherRow& row) {
  // The game files row falls to the default, since game_files_row draws its own label.
  switch (row.kind) {
    case LauncherRowKind::DiscImageRow: return "Choose a disc image or game file";
    case LauncherRowKind::ResolutionRow: return "3D resolution";
    case LauncherRowKind::DrawingRow: return "3D drawn by";
    case LauncherRowKind::DisplayRow: return "Display";
    case LauncherRowKind::RendererRow: return "Renderer";
    case LauncherRowKind::LanguageRow: return "Text language";
    case LauncherRowKind::AddOnRow:
      return row.index < description.add_ons.size() ? description.add_ons[row.index].title : "";
    case LauncherRowKind::ModRow:
      return row.index < description.mod_options.size() ? description.mod_options[row.index].label : "";
    case LauncherRowKind::AdvancedRow: return "Advanced settings...";
    case LauncherRowKind::BackRow: return "Back";
    case LauncherRowKind::StartRow: return "Start game";
    case LauncherRowKind::QuitRow: return "Quit";
    default: return "";
  }
}

void row_label_and_value(const LauncherWindow& w, const LauncherSkin& skin, const GameDescription& description,
                         const LauncherSettings& settings, const GameStatus& status, const LauncherRow& row,
                         const sdl3::FRect& r) {
  const float y = launcher_row_text_y(r);
  const std::string_view label = row_label(description, row);
  const bool software = software_chosen(description, settings);
  switch (row.kind) {
    case LauncherRowKind::ResolutionRow:
    case LauncherRowKind::DrawingRow:
      if (software) {
        // The software renderer draws at 640 x 480 on the processor.
        const bool resolution = row.kind == LauncherRowKind::ResolutionRow;
        launcher_text(w, kLabelX, y, label, skin.dim);
        // The fixed positions right-align these texts at 304 with glyphs 8 wide: nine characters
        // start at 232, three at 280. Changing either text means changing its position.
        launcher_text(w, resolution ? 232.f : 280.f, y, resolution ? "640 x 480" : "CPU", skin.dim);
        return;
      }
      launcher_text(w, kLabelX, y, label, skin.text);
      break;
    case LauncherRowKind::AdvancedRow:
    case LauncherRowKind::BackRow:
    case LauncherRowKind::QuitRow:
      launcher_text(w, centred_x(label), y, label, skin.text);
      break;
    case LauncherRowKind::StartRow:
      // Start is dimmed, not removed, while the game files aren't usable, so the row positions
      // don't move when the status changes.
      launcher_text(w, 120, y, label, status.ok ? skin.good : skin.dim);
      break;
    default:
      launcher_text(w, kLabelX, y, label, skin.text);
      break;
  }
  // Rows without a value, and rows whose index or setting is out of range, give nothing here and
  // show their label alone.
  if (std::optional<std::string> value = launcher_value_text(description, row.kind, row.index, settings))
    launcher_text(w, kValueRight - text_width(*value), y, *value, skin.value);
}

}  // namespace

void launcher_screen(const LauncherWindow& window, const GameDescription& description,
                     const LauncherSettings& settings, const GameStatus& status,
                     const std::optional<LauncherWarning>& warning, size_t selected, bool advanced) {
  const LauncherSkin& skin = current_skin();
  launcher_background(window);
  launcher_heading(window, launcher_upper_case(description.name), description.runtime_version);

  if (advanced) {
    launcher_text(window, 16, 38, "Advanced settings", skin.text);
    launcher_text(window, 16, 51, "The defaults suit most machines.", skin.dim);
    launcher_text(window, 16, 64, "Change them if the game runs badly.", skin.dim);
  }

  const std::vector<LauncherRow> rows = launcher_rows(description, advanced);
  // All boxes are drawn before any text, so no box or outline can paint over a neighbouring row's
  // text.
  for (size_t i = 0; i < rows.size(); ++i) row_box(window, skin, launcher_row_rect(i, rows.size(), advanced), i == selected);
  for (size_t i = 0; i < rows.size(); ++i) {
    const sdl3::FRect r = launcher_row_rect(i, rows.size(), advanced);
    if (rows[i].kind == LauncherRowKind::GameFilesRow)
      game_files_row(window, skin, r, settings, status);
    else
      row_label_and_value(window, skin, description, settings, status, rows[i], r);
  }

  std::pair<std::string, std::string> bottom;
  LauncherColour colour = skin.dim;
  // A warning takes the place of both hint lines, including the key help, as they share the same
  // spot below the rows.
  if (warning) {
    bottom = {warning->title, warning->line};
    colour = skin.warning;
  } else {
    bottom = launcher_hint_lines(description, settings, advanced);
  }
  launcher_text(window, centred_x(bottom.first), 214, bottom.first, colour);
  launcher_text(window, centred_x(bottom.second), 226, bottom.second, colour);

  if (!launcher_picture_mode) window.SDL_RenderPresent(window.renderer);
}

}  // namespace recomp
