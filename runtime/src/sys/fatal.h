// Stopping the run. Whatever thread stops, the user gets the same report: the
// crash report file and a message box naming the game and the error. The
// stopping thread then unwinds (FatalStop is thrown), so tests can observe a
// stop without ending the test binary.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

struct FatalStop : std::exception {
  std::string message;   // may be empty
  std::string location;  // "file:line:column", the file relative to the project
  FatalStop(std::string m, std::string l) : message(std::move(m)), location(std::move(l)) {}
  const char* what() const noexcept override { return message.c_str(); }
};

// Stops the run with a message. Never returns.
[[noreturn]] void fatal(std::string message,
                        std::source_location where = std::source_location::current());

// Installs the report for every later stop, holding the game's name. Also
// replaces the default report of an exception nothing caught.
void install_panic_hook(std::string game_name);
void remove_panic_hook();
bool panic_hook_installed();

// A source file as the project names it: relative to the project's folder,
// whatever folder the build ran in (the compiler names files as it was
// given them, from the build folder or by their whole path). A file outside
// the project is named by its file name alone. `source_root` and
// `build_root` are the project's and the build's folders; the one-argument
// form uses those of this build.
std::string project_source_place(std::string_view file, std::string_view source_root, std::string_view build_root);
std::string project_source_place(std::string_view file);

// The report text: name, " stopped with an error:", a blank line, the
// location and ":", and the message on a line of its own when there is one.
std::string crash_report_text(const std::string& game_name, const FatalStop& stop);

// What the crash report file holds besides the report text, and where it
// goes. `version` names the program ("Morvanteth 0.6-beta"); `folders` gives,
// when a stop is reported, the folders to write it in, the first that takes
// it winning (the current folder is tried after them); `lines` says more
// about the run (its command line, its folder).
struct CrashReportSetting {
  std::string version;
  std::function<std::vector<std::string>()> folders;
  std::vector<std::string> lines;
};
void set_crash_report(CrashReportSetting setting);
// Keeps a line of the run's start for the crash report (a text of several
// lines is kept line by line); at most kStartLinesKept lines are kept.
void note_start_line(std::string_view text);
// Prints a line of the start on the stream (a line break added when it has
// none) and keeps it for the report.
void print_start_line(std::FILE* stream, std::string_view text);
inline constexpr size_t kStartLinesKept = 400;
// Forgets the lines kept (a test's fresh start).
void clear_start_lines();

// The crash report file's text: the report text, then a blank line, the
// version and the time of the stop ("stopped at 2025-01-31 13:45:07 UTC"),
// the setting's lines and the start's lines.
std::string crash_log_text(const std::string& game_name, const FatalStop& stop, const std::string& when);

// How the report's message box is shown: the window layer's error box,
// which the program start sets before it installs the report (the platform
// layer has no window of its own). Null, as at start: no box, the report
// file alone.
using CrashBox = void (*)(const std::string& title, const std::string& text);
void set_crash_box(CrashBox box);

// Writes "recomp-crash.log" in the first folder that takes it (keeping the
// last kEarlierCrashLogs reports as "recomp-crash.1.log" and so on, the
// newest first) and shows the message box, which ends with where the report
// is. The path written, or empty when none could be.
std::string write_crash_log(const std::string& game_name, const FatalStop& stop);

inline constexpr const char* kCrashLogName = "recomp-crash.log";
inline constexpr int kEarlierCrashLogs = 3;

}  // namespace recomp
