// kernel32: the game's modules and their exports, its command line and
// environment, its process and thread, and the synchronisation objects.
//
// Every guest module is laid out and bound at start, so LoadLibraryA only
// finds one of them and runs its DLL entry the first time. The guest has
// one thread, so thread identity is fixed and nothing here ever waits.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>

#include "cpu/routine.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "loader/module_loader.h"
#include "video/dialog.h"
#include "sys/host_files.h"
#include "sys/platform.h"
#include "sys/text.h"

namespace recomp {

namespace {

constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kStartupInfoSize = 68;

const LoadedModule* module_at_base(const HostState& host, uint32_t base) {
  for (const LoadedModule& m : host.modules)
    if (m.base == base) return &m;
  return nullptr;
}

// The guest copies of the command line and the (empty) environment, made on
// the first request of the run.
void setup_command_line(GuestContext& ctx) {
  HostState& host = *ctx.host;
  if (host.command_line_a != 0) return;
  std::string text = host.command_line;
  // An empty value gives no command line: Windows always hands a program a
  // line that begins with its own name, and an empty one (a variable a
  // wrapper exports unfilled) would start the game with neither its name
  // nor a renderer or language switch. The built line stands instead.
  std::optional<std::string> given = sys::get_env("RECOMP_COMMAND");
  if (given && !given->empty() && is_valid_utf8(*given)) text = *given;
  const auto length = static_cast<uint32_t>(utf8_to_code_points(text).size());
  host.command_line_a = guest_alloc(ctx, length + 1);
  write_guest_cstr(ctx, host.command_line_a, text);
  host.command_line_w = guest_alloc(ctx, 2 * length + 2);
  write_guest_wstr(ctx, host.command_line_w, text);
  host.environment_block = guest_alloc(ctx, 4);
  ctx.write32(host.environment_block, 0);
}

// ---- modules ----

uint32_t LoadLibraryA(GuestContext& ctx, uint32_t lp_lib_file_name) {
  const std::optional<size_t> index = find_module_by_name(*ctx.host, read_guest_cstr(ctx, lp_lib_file_name));
  if (!index) return 0;
  call_dll_entry(ctx, *index);
  return ctx.host->modules[*index].base;
}

uint32_t GetModuleHandleA(GuestContext& ctx, uint32_t lp_module_name) {
  const HostState& host = *ctx.host;
  // Before the loader has listed any module there is no executable to
  // answer for, and the first of an empty list can't be read: 0, as for a
  // name that isn't loaded.
  if (lp_module_name == 0) return host.modules.empty() ? 0 : host.modules.front().base;
  const std::optional<size_t> index = find_module_by_name(host, read_guest_cstr(ctx, lp_module_name));
  return index ? host.modules[*index].base : 0;
}

// The module's path as the game sees it, "C:\GAME\" and its file name. A
// buffer too small for it gets as much as fits before a terminating zero,
// the result is the buffer's size and the last error says so, as Windows
// does.
uint32_t GetModuleFileNameA(GuestContext& ctx, uint32_t h_module, uint32_t lp_filename, uint32_t n_size) {
  HostState& host = *ctx.host;
  const LoadedModule* module = h_module != 0 ? module_at_base(host, h_module) : nullptr;
  const std::string& name = module ? module->name : host.executable_name;
  std::string bytes = "C:\\GAME\\";
  // The guest's text is Latin-1: a character beyond it has no byte of its
  // own, and its UTF-8 bytes would read as several other letters.
  for (char32_t c : utf8_to_code_points(name)) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  const auto length = static_cast<uint32_t>(bytes.size());
  if (length < n_size) {
    copy_to_guest(ctx, lp_filename, bytes.data(), length);
    ctx.write8(lp_filename + length, 0);
    return length;
  }
  if (n_size > 0) {
    copy_to_guest(ctx, lp_filename, bytes.data(), n_size - 1);
    ctx.write8(lp_filename + n_size - 1, 0);
  }
  host.last_error = kErrorInsufficientBuffer;
  return n_size;
}

uint32_t GetProcAddress(GuestContext& ctx, uint32_t h_module, uint32_t lp_proc_name) {
  const LoadedModule* module = module_at_base(*ctx.host, h_module);
  if (!module) return 0;
  if (lp_proc_name <= 0xFFFF) {
    for (const PeExport& e : module->exports)
      if (e.ordinal == lp_proc_name) return e.address;
    return 0;
  }
  // Export names are taken byte for byte, as the guest wrote them.
  const std::string wanted = read_guest_bytes_until_nul(ctx, lp_proc_name, 0xFFFFFFFFu);
  for (const PeExport& e : module->exports)
    if (e.name && *e.name == wanted) return e.address;
  return 0;
}

// ---- command line and environment ----

uint32_t GetCommandLineA(GuestContext& ctx) {
  setup_command_line(ctx);
  return ctx.host->command_line_a;
}

uint32_t GetCommandLineW(GuestContext& ctx) {
  setup_command_line(ctx);
  return ctx.host->command_line_w;
}

uint32_t GetEnvironmentStrings(GuestContext& ctx) {
  setup_command_line(ctx);
  return ctx.host->environment_block;
}

uint32_t GetStartupInfoA(GuestContext& ctx, uint32_t lp_startup_info) {
  guest_fill(ctx, lp_startup_info, 0, kStartupInfoSize);
  ctx.write32(lp_startup_info, kStartupInfoSize);
  return 0;
}

// ---- process ----


void ExitProcess(GuestContext& ctx, uint32_t exit_code) { end_game_process(ctx, exit_code); }

void TerminateProcess(GuestContext&, uint32_t h_process, uint32_t exit_code) {
  std::printf("the game ended itself with code %u\n", exit_code);
  sys::exit_process(static_cast<int>(exit_code));
}

// ---- synchronisation: one guest thread, so nothing is ever held ----

uint32_t CreateMutexA(GuestContext& ctx, uint32_t, uint32_t, uint32_t) {
  // Cleared so the game never learns that a mutex of that name exists: its
  // single-instance check always finds itself the first copy.
  ctx.host->last_error = 0;
  return ctx.host->next_handle();
}

uint32_t CreateEventA(GuestContext& ctx, uint32_t, uint32_t, uint32_t, uint32_t) {
  return ctx.host->next_handle();
}

}  // namespace

GuestFn kernel32_modules_resolve(std::string_view name) {
  static const ExportTable kFunctions = {
      {"LoadLibraryA", emulated<Stdcall, LoadLibraryA>},
      {"FreeLibrary", constant_answer<1, 1>},
      {"DisableThreadLibraryCalls", constant_answer<1, 1>},
      {"GetModuleHandleA", emulated<Stdcall, GetModuleHandleA>},
      {"GetModuleFileNameA", emulated<Stdcall, GetModuleFileNameA>},
      {"GetProcAddress", emulated<Stdcall, GetProcAddress>},
      {"GetCommandLineA", emulated<Stdcall, GetCommandLineA>},
      {"GetCommandLineW", emulated<Stdcall, GetCommandLineW>},
      {"GetEnvironmentStrings", emulated<Stdcall, GetEnvironmentStrings>},
      {"GetEnvironmentStringsW", emulated<Stdcall, GetEnvironmentStrings>},  // one block serves both
      {"FreeEnvironmentStringsA", constant_answer<1, 1>},
      {"FreeEnvironmentStringsW", constant_answer<1, 1>},
      {"SetEnvironmentVariableA", constant_answer<2, 1>},
      {"GetStartupInfoA", emulated<Stdcall, GetStartupInfoA>},
      {"ExitProcess", emulated<Stdcall, ExitProcess>},
      {"TerminateProcess", emulated<Stdcall, TerminateProcess>},
      {"GetCurrentProcess", constant_answer<0, 0xFFFFFFFFu>},
      {"GetCurrentThread", constant_answer<0, 0xFFFFFFFEu>},
      {"GetCurrentProcessId", constant_answer<0, 1>},
      {"GetCurrentThreadId", constant_answer<0, 1>},
      {"SetPriorityClass", constant_answer<2, 1>},
      {"SetThreadPriority", constant_answer<2, 1>},
      {"SetErrorMode", constant_answer<1, 0>},
      {"SetUnhandledExceptionFilter", constant_answer<1, 0>},
      {"SetConsoleCtrlHandler", constant_answer<2, 1>},
      {"InitializeCriticalSection", constant_answer<1, 0>},
      {"DeleteCriticalSection", constant_answer<1, 0>},
      {"EnterCriticalSection", constant_answer<1, 0>},
      {"LeaveCriticalSection", constant_answer<1, 0>},
      {"CreateMutexA", emulated<Stdcall, CreateMutexA>},
      {"ReleaseMutex", constant_answer<1, 1>},
      {"CreateEventA", emulated<Stdcall, CreateEventA>},
      {"SetEvent", constant_answer<1, 1>},
      {"WaitForSingleObject", constant_answer<2, 0>},
  };
  return find_export(kFunctions, name);
}

namespace {
constexpr size_t kFilesNotFoundKept = 32;
constexpr size_t kFilesNotFoundShown = 8;
}  // namespace

void note_file_not_found(HostState& host, std::string_view guest_path, const std::string& host_path) {
  if (host.files_not_found.size() >= kFilesNotFoundKept) return;
  for (const auto& [guest, host_form] : host.files_not_found)
    if (guest == guest_path) return;
  host.files_not_found.emplace_back(std::string(guest_path), host_path);
}

std::string failed_start_text(const HostState& host, uint32_t code) {
  const std::string& name = host.game_name;
  std::string text = name + "'s own start failed: the game ended with code " + std::to_string(code) +
                     " before its first screen, without saying why.\n";
  if (host.files_not_found.empty())
    return text + "\nEvery file it looked for was there: one of them may be damaged. Copy the game's folder again "
                  "from its disc or its installed folder.";
  text += "\nIt looked for these files and didn't find them:\n";
  const size_t shown = std::min(host.files_not_found.size(), kFilesNotFoundShown);
  for (size_t i = 0; i < shown; ++i) text += "  " + host.files_not_found[i].first + "\n";
  if (host.files_not_found.size() > shown)
    text += "  and " + std::to_string(host.files_not_found.size() - shown) + " more\n";
  // The data folders it read that the game folder doesn't have: the sign
  // of a folder that holds the modules alone.
  std::vector<std::string> folders;
  const std::filesystem::path root = sys::to_path(host.game_folder);
  for (const auto& [guest, host_path] : host.files_not_found) {
    if (host_path.empty()) continue;
    const std::filesystem::path relative = sys::to_path(host_path).lexically_relative(root);
    if (relative.empty() || std::distance(relative.begin(), relative.end()) < 2) continue;
    const std::string folder = sys::path_text(*relative.begin());
    if (folder == ".." || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    if (sys::entry_kind(sys::path_text(root / *relative.begin())) == sys::EntryKind::missing) folders.push_back(folder);
  }
  if (!folders.empty()) {
    std::string list;
    for (size_t i = 0; i < folders.size(); ++i) list += (i ? ", " : "") + folders[i];
    text += "\nThe game folder, " + host.game_folder + ", has no folder " + list +
            ": it holds the game's modules but not its data. Name the folder the game was installed in, with "
            "all of its folders.";
  } else {
    text += "\nThe game folder is " + host.game_folder + ".";
  }
  return text;
}

void end_game_process(GuestContext& ctx, uint32_t code) {
  std::printf("the game exited with code %u\n", code);
  const HostState* host = ctx.host;
  // The game may end a start that failed for want of its data without a
  // word and with a code the shell takes for success: its window would just
  // vanish. A code the description names as the game's failed start is told
  // as the failure it is, with what the game looked for, and ends the
  // process with 1.
  if (host && host->failed_start_code && *host->failed_start_code == code) {
    std::fflush(stdout);
    show_message_box(host->game_name, failed_start_text(*host, code));
    sys::exit_process(1);
  }
  sys::exit_process(static_cast<int>(code));
}

}  // namespace recomp
