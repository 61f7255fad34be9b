// The launcher's game-file status, the patch check, the file dialogs with
// their pending path, and the unpacking screen's layout.
#include "launcher/status.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "launcher/launcher.h"
#include "loader/game_files.h"
#include "pe/pe_image.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

// The lines of a report that name files, and the text for three or more.
// The report also names empty, unreadable, cut and damaged files and a
// folder it can't list; read for its missing and mismatching lines alone,
// such a copy would say "Game files not found" and send the user looking
// for files that are there.
struct ReportLine {
  std::string_view start;
  std::string_view many;
};
constexpr ReportLine kReportLines[] = {
    {"Missing", "Game files are missing"},
    {"From a different", "Game files are from a different version"},
    {"Empty", "Game files are empty"},
    {"Can't be read", "Game files can't be read"},
    {"Cut short", "Game files are cut short"},
    {"Damaged", "Game files are damaged"},
};
constexpr std::string_view kFolderUnreadable = "The folder can't be read";

// ---- text ----

// The code points of well-formed UTF-8.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Lower case by Unicode's rules, through the system's mapping.
std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : decode_utf8(text)) {
    if (c == U'\u0130') {  // capital I with dot: "i" and a combining dot
      append_utf8(out, U'i');
      append_utf8(out, U'\u0307');
      continue;
    }
    append_utf8(out, sys::lower_case(c));
  }
  return out;
}

// The pieces of `text` between every `separator`, an empty last one included.
size_t count_pieces(std::string_view text, std::string_view separator) {
  size_t count = 1;
  for (size_t at = text.find(separator); at != text.npos; at = text.find(separator, at + separator.size())) ++count;
  return count;
}

std::string path_text(const fs::path& path) { return utf8_lossy(sys::path_text(path)); }

}  // namespace

std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

namespace {

// ---- the pending path ----

std::mutex g_pending_lock;
std::optional<std::string> g_pending;

// ---- the dialog program ----

std::atomic<bool> g_dialog_open{false};
// Set when a dialog could not be opened, until the loop takes it.
std::atomic<bool> g_dialog_failed{false};
// Raised by close_path_dialog: the answer of the open program is dropped.
std::atomic<uint64_t> g_dialog_generation{0};

// `name` in the absolute folders of PATH; relative entries (the current
// folder among them) are never searched.
std::optional<std::string> find_on_path(std::string_view name) {
  const std::optional<std::string> path = sys::get_env("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (true) {
    const size_t colon = rest.find(sys::path_list_separator());
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && sys::to_path(folder).is_absolute()) {
      std::string candidate(folder);
      if (!candidate.ends_with('/')) candidate += '/';
      candidate += name;
      if (sys::is_runnable_file(candidate)) return candidate;
    }
    if (colon == rest.npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

// ---- game-file status ----

GameStatus status_from_report(std::string_view report) {
  std::optional<std::string_view> taken;
  const ReportLine* kind = nullptr;
  for (size_t start = 0; start <= report.size();) {
    size_t end = report.find('\n', start);
    const bool last = end == report.npos;
    if (last) end = report.size();
    std::string_view line = report.substr(start, end - start);
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    // The folder itself can't be read: taken as no line of the list, it would
    // read "Game files not found" and send the user after files, when it is
    // the folder that can't be opened. The system's reason is in the report.
    if (line.starts_with(kFolderUnreadable)) return {std::string(kFolderUnreadable), false};
    for (const ReportLine& r : kReportLines)
      if (line.starts_with(r.start)) kind = &r;
    if (kind) {
      taken = line;
      break;
    }
    if (last) break;
    start = end + 1;
  }
  if (!taken) return {"Game files not found", false};
  const size_t colon = taken->find(": ");
  if (colon != taken->npos && count_pieces(taken->substr(colon + 2), ", ") >= 3) return {std::string(kind->many), false};
  return {std::string(*taken), false};
}

namespace {

// A status when the copy does not give all the image data the game reads:
// how many words it gives. Nothing when it gives them all. Without this line
// such a copy would read as found and stop only later, in the middle of a
// game, where the first missing word is read; told here, the user learns it
// before starting. The game starts either way: a word the copy does not give
// stops the run only where it is read.
std::optional<GameStatus> image_data_status(const GameDescription& description, const std::string& folder) {
  if (!description.count_image_data || description.modules.empty()) return std::nullopt;
  const ModuleRecord& executable = description.modules.front();
  const std::optional<std::string> path = find_game_file(folder, executable.file_name);
  if (!path) return std::nullopt;
  std::vector<ModuleImage> modules;
  for (const ModuleRecord& record : description.modules) {
    const std::optional<std::string> at = &record == &executable ? path : find_game_file(folder, record.file_name);
    std::optional<PeImage> image = at ? read_module_image(*at, static_cast<uint32_t>(record.base)) : std::nullopt;
    if (!image && &record == &executable) return GameStatus{"Unreadable: " + std::string(executable.file_name), false};
    if (image) modules.push_back({lower_module_name(record.file_name), std::move(*image)});
  }
  const ImageDataCount count = description.count_image_data(modules);
  std::fprintf(stderr, "image data: %zu of %zu words found in %s, %zu not found, %zu gaps%s%s\n", count.found,
               count.total, path->c_str(), count.not_found, count.gaps,
               count.first_missing.empty() ? "" : ", first not found: ", count.first_missing.c_str());
  if (count.found == count.total) return std::nullopt;
  return GameStatus{"Image data: " + std::to_string(count.found) + " of " + std::to_string(count.total) + " found",
                    true};
}

}  // namespace

GameStatus launcher_game_status(const GameDescription& description, const std::string& folder) {
  // The release is named only where the executable's digest shows it is that
  // release: a copy whose digest nobody knows may be any release, and naming
  // one would tell the user something never checked. Such a copy is found,
  // its release unchecked.
  const std::string_view version =
      description.modules.empty() ? std::string_view() : description.modules.front().version_text;
  const bool release_known = !version.empty() && !description.modules.front().digest.empty();
  // No folder named at all: checked as a path, the empty text would be the
  // current folder, whatever folder the launcher was started from, and its
  // files would be reported (or the game started from there) as if the user
  // had chosen it.
  if (folder.empty()) return {std::string(kNoGameFolder), false};
  if (is_disc_image(folder)) {
    DiscResult<std::string> checked = check_disc_image(description, folder);
    if (!checked) {
      // The status row holds one line: the first; the rest, which says where
      // and why, goes to the log so that it is not lost.
      if (checked.error.find('\n') != std::string::npos)
        std::fprintf(stderr, "launcher: %s: %s\n", folder.c_str(), checked.error.c_str());
      return {first_line(checked.error), false};
    }
    if (release_known) return {"Found: " + std::string(version) + ", disc image", true};
    if (!version.empty()) return {"Disc image found, release unchecked", true};
    return {"Disc image found, unpacked at start", true};
  }
  // A disc image named that isn't there (a settings file from before): read
  // as a folder it would say every game file is missing, sending the user
  // after files when it is the image that has gone.
  if (has_disc_image_extension(folder) && sys::entry_kind(folder) == sys::EntryKind::missing)
    return {"There is no such file", false};
  const std::optional<std::string> report = check_game_files(description, folder);
  if (report) return status_from_report(*report);
  if (std::optional<GameStatus> missing = image_data_status(description, folder)) return *missing;
  if (release_known) return {"Found: " + std::string(version), true};
  return {version.empty() ? "Game files found" : "Game files found, release unchecked", true};
}

// ---- patch check ----

std::optional<LauncherWarning> check_patch_twins(const std::string& folder) {
  std::vector<fs::path> stack{sys::to_path(folder)};
  uint64_t total = 0;
  while (!stack.empty()) {
    const fs::path current = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(current, ec);
    if (ec) continue;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      // A failed step ends the listing: the iterator has then become the end
      // and cannot be moved past the entry it could not read.
      if (ec) break;
      std::error_code entry_error;
      // Links (to folders too) are compared, never entered: no loops, and
      // nothing outside the folder is looked through.
      const fs::file_status status = it->symlink_status(entry_error);
      if (entry_error) continue;
      if (fs::is_directory(status)) stack.push_back(it->path());
      names.push_back(unicode_lower(path_text(it->path().filename())));
    }
    std::sort(names.begin(), names.end());
    const size_t dropped = names.size() - static_cast<size_t>(std::unique(names.begin(), names.end()) - names.begin());
    if (dropped) {
      std::fprintf(stderr, "launcher: %s has names that differ only in case\n", path_text(current).c_str());
      total += dropped;
    }
  }
  if (total == 0) return std::nullopt;
  if (total == 1) return LauncherWarning{"Warning: 1 file is there twice", "Patch not copied over the old one?"};
  return LauncherWarning{"Warning: " + std::to_string(total) + " files are there twice",
                         "Patch not copied over the old ones?"};
}

// ---- file choice ----

std::string dialog_start_folder(const std::string& folder) {
  std::string start;
  std::error_code ec;
  if (!folder.empty() && fs::is_directory(sys::to_path(folder), ec)) {
    start = shown_path(folder);
  } else if (!folder.empty() && fs::exists(sys::to_path(folder), ec)) {
    // A bare file name lies in the current folder: that is its parent.
    fs::path parent = sys::to_path(folder).parent_path();
    start = shown_path(parent.empty() ? std::string(".") : sys::path_text(parent));
  } else if (std::optional<std::string> program = program_folder()) {
    start = *program;
  }
  // The system's own separator, a backslash on Windows: elsewhere a backslash
  // would be part of a file name.
  if (!start.ends_with(fs::path::preferred_separator)) start += fs::path::preferred_separator;
  return start;
}

void store_pending_path(std::string path) {
  std::lock_guard lock(g_pending_lock);
  g_pending = std::move(path);
}

std::optional<std::string> take_pending_path() {
  std::lock_guard lock(g_pending_lock);
  std::optional<std::string> path = std::move(g_pending);
  g_pending.reset();
  return path;
}

void store_chosen_path(void*, const char* const* files, int) {
  if (!files) g_dialog_failed = true;
  if (!files || !files[0]) return;
  store_pending_path(utf8_lossy(files[0]));
}

std::optional<DialogProgram> find_dialog_program(PathChoice choice, const std::string& start) {
  const bool folder = choice == PathChoice::Folder;
  const std::string title = folder ? "Choose the game folder" : "Choose a disc image or game file";
  const std::optional<std::string> desktop = sys::get_env("XDG_CURRENT_DESKTOP");
  const bool kde = desktop && desktop->find("KDE") != std::string::npos;
  for (std::string_view name :
       kde ? std::vector<std::string_view>{"kdialog", "zenity"} : std::vector<std::string_view>{"zenity", "kdialog"}) {
    const std::optional<std::string> path = find_on_path(name);
    if (!path) continue;
    if (name == "zenity") {
      std::vector<std::string> arguments{"zenity", "--file-selection", "--title=" + title, "--filename=" + start};
      if (folder) arguments.push_back("--directory");
      return DialogProgram{*path, std::move(arguments)};
    }
    // kdialog takes the start as a word of its own: keep it from reading as
    // an option.
    const std::string where = start.starts_with('-') ? "./" + start : start;
    return DialogProgram{*path,
                         {"kdialog", "--title", title, folder ? "--getexistingdirectory" : "--getopenfilename", where}};
  }
  return std::nullopt;
}

std::optional<std::string> run_dialog_program(const DialogProgram& program) {
  // A path is short; more than this is no answer of a dialog.
  constexpr size_t kMaxAnswer = 64 * 1024;
  const std::optional<std::string> output = sys::run_program_output(program.path, program.arguments, kMaxAnswer);
  if (!output) return std::nullopt;
  std::string line = output->substr(0, output->find('\n'));
  if (line.ends_with('\r')) line.pop_back();
  if (line.empty()) return std::nullopt;
  return utf8_lossy(line);
}

bool open_path_dialog(PathChoice choice, sdl3::Window* window, const std::string& folder) {
  const std::string start = dialog_start_folder(folder);
  const SdlLibrary* sdl = load_sdl();
  if (sdl && !sdl_is_adapter(sdl)) {
    if (choice == PathChoice::Folder) {
      using Show = void (*)(sdl3::DialogFileCallback, void*, sdl3::Window*, const char*, bool);
      if (auto show = reinterpret_cast<Show>(sdl_symbol(sdl, "SDL_ShowOpenFolderDialog"))) {
        show(store_chosen_path, nullptr, window, start.c_str(), false);
        return true;
      }
    } else {
      using Show = void (*)(sdl3::DialogFileCallback, void*, sdl3::Window*, const sdl3::DialogFileFilter*, int,
                            const char*, bool);
      if (auto show = reinterpret_cast<Show>(sdl_symbol(sdl, "SDL_ShowOpenFileDialog"))) {
        show(store_chosen_path, nullptr, window, nullptr, 0, start.c_str(), false);
        return true;
      }
    }
  }

  std::optional<DialogProgram> program = find_dialog_program(choice, start);
  if (!program) {
    g_dialog_failed = true;
    return false;
  }
  // One program dialog at a time: a second click would stack another window
  // on the first, and the two answers would race for the one pending path.
  bool expected = false;
  if (!g_dialog_open.compare_exchange_strong(expected, true)) return false;
  const uint64_t generation = g_dialog_generation.load();
  std::string error;
  sys::Thread* thread = sys::start_thread(
      [program = std::move(*program), generation] {
        std::optional<std::string> chosen = run_dialog_program(program);
        if (chosen && g_dialog_generation.load() == generation) store_pending_path(std::move(*chosen));
        g_dialog_open = false;
      },
      256 * 1024, &error);
  if (!thread) {
    g_dialog_open = false;
    g_dialog_failed = true;
    return false;
  }
  sys::detach_thread(thread);
  return true;
}

bool take_dialog_failure() { return g_dialog_failed.exchange(false); }

void close_path_dialog() {
  ++g_dialog_generation;
  sys::stop_helper_programs();
}

// ---- shown paths ----

std::string shown_path(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = path.empty() ? fs::path() : fs::canonical(sys::to_path(path), ec);
  std::string shown = (path.empty() || ec) ? path : path_text(canonical);
  if (shown.starts_with("\\\\?\\")) shown.erase(0, 4);
  return shown;
}

// ---- unpacking screen ----

std::optional<uint64_t> UnpackPercent::next(uint64_t done, uint64_t total) {
  const unsigned __int128 scaled = static_cast<unsigned __int128>(done) * 100 / std::max<uint64_t>(total, 1);
  // Counted wide so that a big count can't wrap into a wrong percentage, and
  // kept below the value that means "nothing told yet" so that the first
  // call draws even for a count beyond the total.
  const uint64_t percent = scaled > UINT64_MAX - 1 ? UINT64_MAX - 1 : static_cast<uint64_t>(scaled);
  if (percent == last_) return std::nullopt;
  last_ = percent;
  return percent;
}

UnpackFrame unpack_frame(uint64_t percent) {
  UnpackFrame frame;
  frame.percent = percent;
  frame.text = "Unpacking the disc: " + std::to_string(percent) + "%";
  frame.text_x = (320.0f - 8.0f * static_cast<float>(frame.text.size())) / 2.0f;
  frame.text_y = 108;
  frame.track = {12, 124, 296, 10};
  frame.bar = {12, 124, 296.0f * static_cast<float>(percent) / 100.0f, 10};
  return frame;
}

DiscProgress unpack_progress(std::function<bool()> drain_events, std::function<void(const UnpackFrame&)> draw) {
  auto percent = std::make_shared<UnpackPercent>();
  return [percent, drain_events = std::move(drain_events), draw = std::move(draw)](uint64_t done, uint64_t total) {
    // Every call, whether the percentage changed or not: unpacking a whole
    // disc takes long, and a window that ignored its close for all that time
    // would look hung; whoever closes it means to quit, so the close ends the
    // unpacking at once.
    if (drain_events && !drain_events()) return false;
    if (const std::optional<uint64_t> now = percent->next(done, total); now && draw) draw(unpack_frame(*now));
    return true;
  };
}

}  // namespace recomp
