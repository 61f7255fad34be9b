#include "sys/fatal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "sys/host_files.h"
#include "sys/platform.h"

// The project's and the build's folders, which name the source files in
// stops (set for this file by the build).
#ifndef RECOMP_SOURCE_ROOT
#define RECOMP_SOURCE_ROOT ""
#endif
#ifndef RECOMP_BUILD_ROOT
#define RECOMP_BUILD_ROOT ""
#endif

namespace recomp {

namespace fs = std::filesystem;

namespace {
std::mutex g_name_lock;
std::string g_game_name;
std::atomic<bool> g_installed{false};
// The report of an uncaught exception that was there before ours, given back
// when the hook is removed.
std::terminate_handler g_previous_terminate = nullptr;
bool g_terminate_replaced = false;

std::mutex g_report_lock;  // the setting and the start's lines
CrashReportSetting g_setting;
std::vector<std::string> g_start_lines;
std::atomic<CrashBox> g_crash_box{nullptr};

std::string location_text(const std::source_location& w) {
  return project_source_place(w.file_name()) + ":" + std::to_string(w.line()) + ":" + std::to_string(w.column());
}

bool is_absolute(std::string_view path) {
  return path.starts_with('/') || (path.size() >= 2 && path[1] == ':');
}

// The path's parts with "." and ".." worked out, as far as they go; a ".."
// above the start is kept.
std::vector<std::string> path_parts(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else parts.emplace_back(part);
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = end + 1;
  }
  return parts;
}

std::string with_forward_slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// The time now, as UTC.
std::string now_text() {
  static std::mutex lock;  // gmtime's result is shared
  std::lock_guard guard(lock);
  const std::time_t now = std::time(nullptr);
  const std::tm* utc = std::gmtime(&now);
  char text[64] = "an unknown time";
  if (utc) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

std::string earlier_log_name(int n) { return "recomp-crash." + std::to_string(n) + ".log"; }

// Writes the report into the folder, moving the earlier ones along first.
// The file's path, or nothing when the folder doesn't take it.
std::optional<fs::path> write_into(const std::string& folder, const std::string& text) {
  const fs::path dir = sys::to_path(folder);
  const fs::path log = dir / kCrashLogName;
  std::error_code ec;
  for (int i = kEarlierCrashLogs; i >= 1; --i) {
    const fs::path from = i == 1 ? log : dir / earlier_log_name(i - 1);
    if (fs::is_regular_file(from, ec)) fs::rename(from, dir / earlier_log_name(i), ec);
  }
  std::FILE* out = sys::open_stdio_file(sys::path_text(log), "wb");
  if (!out) return std::nullopt;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) return std::nullopt;
  const fs::path whole = fs::absolute(log, ec).lexically_normal();
  return ec ? log : whole;
}

[[noreturn]] void on_terminate() {
  std::string text = "an error nothing handled";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const FatalStop&) {
      // Already reported where it was raised.
      sys::exit_process(1);
    } catch (const std::exception& ex) {
      text = ex.what();
    } catch (...) {
    }
  }
  std::string name;
  {
    std::lock_guard lock(g_name_lock);
    name = g_game_name;
  }
  write_crash_log(name, FatalStop(text, "the runtime"));
  sys::exit_process(1);
}
}  // namespace

void install_panic_hook(std::string game_name) {
  {
    std::lock_guard lock(g_name_lock);
    g_game_name = std::move(game_name);
  }
  g_installed = true;
  std::terminate_handler previous = std::set_terminate(on_terminate);
  if (!g_terminate_replaced) {
    g_previous_terminate = previous;
    g_terminate_replaced = true;
  }
}

void remove_panic_hook() {
  g_installed = false;
  if (g_terminate_replaced) {
    std::set_terminate(g_previous_terminate);
    g_terminate_replaced = false;
  }
}
bool panic_hook_installed() { return g_installed; }

std::string project_source_place(std::string_view file, std::string_view source_root, std::string_view build_root) {
  std::string path = with_forward_slashes(file);
  if (!is_absolute(path) && !build_root.empty()) path = with_forward_slashes(build_root) + "/" + path;
  const std::vector<std::string> parts = path_parts(path);
  if (!source_root.empty() && is_absolute(path)) {
    const std::vector<std::string> root = path_parts(with_forward_slashes(source_root));
    if (parts.size() > root.size() && std::equal(root.begin(), root.end(), parts.begin())) {
      std::string place;
      for (size_t i = root.size(); i < parts.size(); ++i) place += (place.empty() ? "" : "/") + parts[i];
      return place;
    }
  }
  if (is_absolute(path)) return parts.empty() ? std::string(file) : parts.back();
  // Relative still (no build folder known): its leading ".." left out.
  std::string place;
  for (const std::string& part : parts)
    if (part != ".." || !place.empty()) place += (place.empty() ? "" : "/") + part;
  return place.empty() ? std::string(file) : place;
}

std::string project_source_place(std::string_view file) {
  return project_source_place(file, RECOMP_SOURCE_ROOT, RECOMP_BUILD_ROOT);
}

std::string crash_report_text(const std::string& game_name, const FatalStop& stop) {
  std::string text = game_name + " stopped with an error:\n\n" + stop.location + ":";
  if (!stop.message.empty()) text += "\n" + stop.message;
  return text;
}

void set_crash_report(CrashReportSetting setting) {
  std::lock_guard lock(g_report_lock);
  g_setting = std::move(setting);
}

void note_start_line(std::string_view text) {
  std::lock_guard lock(g_report_lock);
  size_t i = 0;
  while (i < text.size() && g_start_lines.size() < kStartLinesKept) {
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    g_start_lines.emplace_back(text.substr(i, end - i));
    i = end + 1;
  }
}

void clear_start_lines() {
  std::lock_guard lock(g_report_lock);
  g_start_lines.clear();
}

void print_start_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  if (!text.ends_with('\n')) std::fputc('\n', stream);
  std::fflush(stream);
  note_start_line(text);
}

std::string crash_log_text(const std::string& game_name, const FatalStop& stop, const std::string& when) {
  std::string text = crash_report_text(game_name, stop) + "\n\n";
  std::lock_guard lock(g_report_lock);
  text += (g_setting.version.empty() ? game_name : g_setting.version) + ", stopped at " + when + "\n";
  for (const std::string& line : g_setting.lines) text += line + "\n";
  if (!g_start_lines.empty()) {
    text += "\nWhat the start printed:\n";
    for (const std::string& line : g_start_lines) text += line + "\n";
  }
  return text;
}

void set_crash_box(CrashBox box) { g_crash_box.store(box); }

std::string write_crash_log(const std::string& game_name, const FatalStop& stop) {
  // More than the bare report, and first beside the launcher's settings
  // before the working folder: a game started from a shortcut or from a
  // folder it can't write has its working folder where the user never looks,
  // or none that takes the file; the version, the time and the start's lines
  // tell a report sent in apart from the next, the earlier reports are kept
  // so that a second stop doesn't wipe out the first one's, and the box says
  // where the file went.
  const std::string text = crash_log_text(game_name, stop, now_text());
  std::vector<std::string> folders;
  std::function<std::vector<std::string>()> ask;
  {
    std::lock_guard lock(g_report_lock);
    ask = g_setting.folders;
  }
  // The report must come out whatever asking for its place does.
  try {
    if (ask) folders = ask();
  } catch (...) {
  }
  folders.emplace_back(".");
  std::string written;
  for (const std::string& folder : folders)
    if (std::optional<fs::path> path = write_into(folder, text)) {
      written = sys::path_text(*path);
      break;
    }
  std::string shown = crash_report_text(game_name, stop);
  if (!written.empty()) shown += "\n\nThis report is saved in " + written + ".";
  if (const CrashBox box = g_crash_box.load()) box(game_name, shown);
  return written;
}

void fatal(std::string message, std::source_location where) {
  FatalStop stop(std::move(message), location_text(where));
  if (g_installed) {
    std::string name;
    {
      std::lock_guard lock(g_name_lock);
      name = g_game_name;
    }
    write_crash_log(name, stop);
  }
  throw stop;
}

}  // namespace recomp
