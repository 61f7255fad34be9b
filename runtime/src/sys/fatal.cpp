#include "sys/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "host/video/dialog.h"
#include "sys/platform.h"

namespace recomp {

namespace {
std::mutex g_name_lock;
std::string g_game_name;
std::atomic<bool> g_installed{false};
// The report of an uncaught exception that was there before ours, given back
// when the hook is removed.
std::terminate_handler g_previous_terminate = nullptr;
bool g_terminate_replaced = false;

std::string location_text(const std::source_location& w) {
  return std::string(w.file_name()) + ":" + std::to_string(w.line()) + ":" + std::to_string(w.column());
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

std::string crash_report_text(const std::string& game_name, const FatalStop& stop) {
  std::string text = game_name + " stopped with an error:\n\n" + stop.location + ":";
  if (!stop.message.empty()) text += "\n" + stop.message;
  return text;
}

void write_crash_log(const std::string& game_name, const FatalStop& stop) {
  std::string text = crash_report_text(game_name, stop);
  {
    std::ofstream out(kCrashLogName, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  show_message_box(game_name, text);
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
