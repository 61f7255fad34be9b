// Stopping the run. Whatever thread stops, the user gets the same report: the
// crash report file and a message box naming the game and the error. The
// stopping thread then unwinds (FatalStop is thrown), so tests can observe a
// stop without ending the test binary.
#pragma once

#include <exception>
#include <source_location>
#include <string>

namespace recomp {

struct FatalStop : std::exception {
  std::string message;   // may be empty
  std::string location;  // "file:line:column"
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

// The report text: name, " stopped with an error:", a blank line, the
// location and ":", and the message on a line of its own when there is one.
std::string crash_report_text(const std::string& game_name, const FatalStop& stop);
// Writes "recomp-crash.log" in the current folder and shows the message box.
void write_crash_log(const std::string& game_name, const FatalStop& stop);

inline constexpr const char* kCrashLogName = "recomp-crash.log";

}  // namespace recomp
