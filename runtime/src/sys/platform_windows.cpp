// Windows implementation of the platform layer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <process.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <mutex>
#include <thread>

#include "sys/host_files.h"
#include "sys/platform.h"
#include "sys/platform_native.h"

namespace recomp::sys {

namespace {

// ---- text ----

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Unpaired surrogates, which Windows allows in names, become U+FFFD.
std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The system's last error, as a std::errc value where there is one.
std::error_code last_error() {
  const DWORD code = GetLastError();
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return std::make_error_code(std::errc::permission_denied);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_TOO_MANY_OPEN_FILES: return std::make_error_code(std::errc::too_many_files_open);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return std::make_error_code(std::errc::not_enough_memory);
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_NEGATIVE_SEEK: return std::make_error_code(std::errc::invalid_argument);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_DIR_NOT_EMPTY: return std::make_error_code(std::errc::directory_not_empty);
    case ERROR_FILENAME_EXCED_RANGE: return std::make_error_code(std::errc::filename_too_long);
    case ERROR_DIRECTORY: return std::make_error_code(std::errc::not_a_directory);
    case ERROR_INVALID_HANDLE: return std::make_error_code(std::errc::bad_file_descriptor);
    default: return {static_cast<int>(code), std::system_category()};
  }
}

std::string error_text(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n && text ? narrow(std::wstring_view(text, n)) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

// The form of a host path that the file calls take literally: absolute, with
// backslashes, behind "\\?\" so that no name is read as a device and no
// trailing dot or space is dropped. The path is made absolute first by the
// usual rules (the current folder, "." and ".." of the text itself).
std::wstring system_path(const std::string& path) {
  std::wstring wide = widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  if (wide.starts_with(L"\\\\?\\")) return wide;
  if (wide.empty()) return wide;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  // A device named as such by the caller: "\\?\" in front of "\\.\" would
  // name no device and no file.
  if (full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A path the system gave back, without the "\\?\" it may carry.
std::string plain_path_text(std::wstring wide) {
  if (wide.starts_with(L"\\\\?\\UNC\\")) wide = L"\\\\" + wide.substr(8);
  else if (wide.starts_with(L"\\\\?\\")) wide = wide.substr(4);
  return narrow(wide);
}

// ---- guest address space ----

// The reservations the fault handler serves. Written before any of their
// memory is used, read by the handler on whichever thread faults.
constexpr size_t kMaxSpaces = 16;
std::array<std::atomic<uint8_t*>, kMaxSpaces> g_spaces{};
std::atomic<bool> g_handler_installed{false};
constexpr uint64_t kReservationSize = kGuestSpaceSize + kGuestGuardSize;
constexpr uint64_t kGranule = 0x10000;

LONG CALLBACK commit_guest_page(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  // An access violation that doesn't carry its kind and address gives no
  // granule to commit: the parameters it left unset hold no address.
  if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  // Reads and writes only: running code from guest memory stays a fault.
  const ULONG_PTR kind = record->ExceptionInformation[0];
  if (kind != 0 && kind != 1) return EXCEPTION_CONTINUE_SEARCH;
  const auto address = static_cast<uintptr_t>(record->ExceptionInformation[1]);
  for (const auto& slot : g_spaces) {
    uint8_t* base = slot.load(std::memory_order_acquire);
    if (!base) continue;
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    if (address < start || address - start >= kReservationSize) continue;
    uint8_t* granule = base + ((address - start) & ~(kGranule - 1));
    MEMORY_BASIC_INFORMATION info{};
    // The granule's state decides what the fault means; one that can't be
    // read could be memory committed for another cause, whose fault would
    // come straight back here for ever.
    if (VirtualQuery(granule, &info, sizeof info) != sizeof info) return EXCEPTION_CONTINUE_SEARCH;
    // Another thread that touched the granule at the same time may have
    // committed it since: the access is retried. Memory committed in any
    // other way has another cause for its fault, which must not loop here.
    if (info.State == MEM_COMMIT)
      return info.Protect == PAGE_READWRITE ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
    if (info.State != MEM_RESERVE) return EXCEPTION_CONTINUE_SEARCH;
    if (!VirtualAlloc(granule, kGranule, MEM_COMMIT, PAGE_READWRITE)) return EXCEPTION_CONTINUE_SEARCH;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

uint8_t* reserve_guest_space() {
  if (!g_handler_installed.exchange(true)) AddVectoredExceptionHandler(1, commit_guest_page);
  void* p = VirtualAlloc(nullptr, kReservationSize, MEM_RESERVE, PAGE_NOACCESS);
  if (!p) return nullptr;
  auto* base = static_cast<uint8_t*>(p);
  for (auto& slot : g_spaces) {
    uint8_t* expected = nullptr;
    if (slot.compare_exchange_strong(expected, base, std::memory_order_acq_rel)) return base;
  }
  VirtualFree(p, 0, MEM_RELEASE);  // more spaces at once than the handler serves
  return nullptr;
}

void release_guest_space(uint8_t* base) {
  if (!base) return;
  for (auto& slot : g_spaces) {
    uint8_t* expected = base;
    if (slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) break;
  }
  VirtualFree(base, 0, MEM_RELEASE);
}

// ---- shared libraries ----

namespace {
thread_local std::string g_library_error;
}

LibraryHandle load_library(const std::string& name) {
  // The name as given, in the system's search order for a program's DLLs.
  HMODULE module = LoadLibraryW(widen(name).c_str());
  if (!module) g_library_error = name + ": " + error_text(GetLastError());
  return module;
}

void* library_symbol(LibraryHandle library, const std::string& name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

void free_library(LibraryHandle library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

std::string last_library_error() {
  std::string e = std::move(g_library_error);
  g_library_error.clear();
  return e;
}

// ---- threads ----

struct Thread {
  HANDLE handle = nullptr;
  std::function<void()> body;
  // A detached thread's record is freed by whichever of the two ends last:
  // the thread's own body or the detaching caller. Each adds 1 on the way.
  std::atomic<int> ends{0};
};

namespace {
unsigned __stdcall thread_main(void* arg) {
  auto* t = static_cast<Thread*>(arg);
  // An error that leaves the body ends the process through the terminate
  // handler (the crash report), as it does elsewhere; left to the system's
  // own unwinding it would end the process without it.
  try {
    t->body();
  } catch (...) {
    std::terminate();
  }
  if (t->ends.fetch_add(1, std::memory_order_acq_rel) == 1) delete t;
  return 0;
}

// The smallest stack the system can start a thread on.
constexpr uint64_t kMinStack = 64 * 1024;
}  // namespace

Thread* start_thread(std::function<void()> body, uint64_t stack_size, std::string* error) {
  if (stack_size != 0 && (stack_size < kMinStack || stack_size > 0xFFFFFFFFull)) {
    if (error) *error = "a stack of " + std::to_string(stack_size) + " bytes can't be had";
    return nullptr;
  }
  auto* t = new Thread{nullptr, std::move(body)};
  // The size is reserved, not committed: the stack grows into it as used.
  const uintptr_t h = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main, t,
                                     stack_size ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
  if (h == 0) {
    if (error) *error = error_text(GetLastError());
    delete t;
    return nullptr;
  }
  t->handle = reinterpret_cast<HANDLE>(h);
  return t;
}

void join_thread(Thread* thread) {
  if (!thread) return;
  WaitForSingleObject(thread->handle, INFINITE);
  CloseHandle(thread->handle);
  delete thread;
}

void detach_thread(Thread* thread) {
  if (!thread) return;
  CloseHandle(thread->handle);
  if (thread->ends.fetch_add(1, std::memory_order_acq_rel) == 1) delete thread;
}

unsigned available_parallelism() {
  // The processors this process may run on, not every processor there is.
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
    unsigned n = 0;
    for (DWORD_PTR m = process; m; m &= m - 1) ++n;
    return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

// ---- time, environment ----

namespace native {

uint64_t monotonic_ns() {
  static const uint64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<uint64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const auto ticks = static_cast<uint64_t>(now.QuadPart);
  return ticks / frequency * 1000000000ull + ticks % frequency * 1000000000ull / frequency;
}

void sleep_ns(uint64_t ns) {
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
  // A high-resolution timer sleeps to the tenth of a millisecond; where the
  // system has none, Sleep's whole milliseconds, rounded up, have to do.
  thread_local HANDLE timer =
      CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(std::min<uint64_t>((ns + 99) / 100, 0x7FFFFFFFFFFFFFFFull));
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer, INFINITE);
      return;
    }
  }
  uint64_t ms = (ns + 999999) / 1000000;
  while (ms > 0) {
    const DWORD step = static_cast<DWORD>(std::min<uint64_t>(ms, 0xFFFFFFFEull));
    Sleep(step);
    ms -= step;
  }
}

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring wide = widen(name);
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wide.c_str(), value.data(), n);
  value.resize(n);
  return narrow(value);
}

bool set_env(const std::string& name, const std::string& value) {
  // The C runtime keeps a copy of its own; both learn the value.
  const std::wstring wide_name = widen(name), wide_value = widen(value);
  if (!SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str())) return false;
  if (!value.empty()) _wputenv_s(wide_name.c_str(), wide_value.c_str());
  return true;
}

void unset_env(const std::string& name) {
  const std::wstring wide = widen(name);
  SetEnvironmentVariableW(wide.c_str(), nullptr);
  _wputenv_s(wide.c_str(), L"");
}

}  // namespace native

uint64_t process_cpu_ns() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return (ticks(kernel) + ticks(user)) * 100;  // in 100 ns
}

uint64_t process_resident_bytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
}

// ---- text and time without the user's locale ----

ParsedDouble parse_double_c(const char* text) {
  static const _locale_t c_locale = _create_locale(LC_ALL, "C");
  errno = 0;
  const double v = _strtod_l(text, nullptr, c_locale);
  return {v, errno == ERANGE};
}

namespace {
// One character through the invariant locale's case mapping.
char32_t map_case(char32_t c, DWORD how) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  wchar_t in[2], out[4];
  int n = 1;
  if (c >= 0x10000) {
    in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    n = 2;
  } else {
    in[0] = static_cast<wchar_t>(c);
  }
  const int m = LCMapStringEx(LOCALE_NAME_INVARIANT, how, in, n, out, 4, nullptr, nullptr, 0);
  if (m == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF)) return out[0];
  if (m == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
    return 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00);
  return c;
}
}  // namespace

char32_t lower_case(char32_t c) { return map_case(c, LCMAP_LOWERCASE); }
char32_t upper_case(char32_t c) { return map_case(c, LCMAP_UPPERCASE); }

std::tm local_time(std::time_t t) {
  std::tm local{};
  localtime_s(&local, &t);
  return local;
}

// ---- the program ----

std::optional<std::string> program_file() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return plain_path_text(buffer);
    }
    if (buffer.size() >= 0x8000) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> program_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(words[i]));
  LocalFree(words);
  return arguments;
}

// ---- helper programs ----

// Windows has none of the desktop helpers the launcher can ask for a path;
// SDL's own dialogs serve there.
std::optional<std::string> run_program_output(const std::string&, const std::vector<std::string>&, size_t) {
  return std::nullopt;
}

void stop_helper_programs() {}

char path_list_separator() { return ';'; }

// ---- stop requests ----

namespace {
std::atomic<bool> g_stop_requested{false};
std::atomic<int> g_watches{0};
std::mutex g_watch_lock;

BOOL WINAPI note_stop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_stop_requested = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process when this returns: give the watching
      // work a few seconds to end itself first.
      g_stop_requested = true;
      for (int waited = 0; g_watches.load() > 0 && waited < 4000; waited += 20) Sleep(20);
      return TRUE;
    default:
      return FALSE;
  }
}
}  // namespace

StopWatch::StopWatch() {
  std::lock_guard guard(g_watch_lock);
  if (g_watches.fetch_add(1) > 0) return;
  g_stop_requested = false;
  SetConsoleCtrlHandler(note_stop, TRUE);
}

StopWatch::~StopWatch() {
  std::lock_guard guard(g_watch_lock);
  if (g_watches.fetch_sub(1) > 1) return;
  SetConsoleCtrlHandler(note_stop, FALSE);
}

bool stop_requested() { return g_stop_requested.load(); }

// ---- files ----

namespace {
HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
// One read or write moves at most this much (the calls take 32-bit counts).
constexpr uint64_t kMaxTransfer = 0x40000000u;

DWORD attributes_of(const std::string& path) { return GetFileAttributesW(system_path(path).c_str()); }
}  // namespace

std::filesystem::path to_path(std::string_view utf8) { return std::filesystem::path(widen(utf8)); }
std::string path_text(const std::filesystem::path& path) { return narrow(path.native()); }

std::FILE* open_stdio_file(const std::string& path, const char* mode) {
  return _wfopen(system_path(path).c_str(), widen(mode).c_str());
}

FileHandle open_file(const std::string& path, uint32_t flags, std::error_code& error) {
  const DWORD access = (flags & kOpenWriteOnly)   ? GENERIC_WRITE
                       : (flags & kOpenReadWrite) ? GENERIC_READ | GENERIC_WRITE
                                                  : GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (flags & kOpenCreate) {
    if (flags & kOpenExclusive) disposition = CREATE_NEW;
    else disposition = (flags & kOpenTruncate) ? CREATE_ALWAYS : OPEN_ALWAYS;
  } else if (flags & kOpenTruncate) {
    disposition = TRUNCATE_EXISTING;
  }
  HANDLE h = CreateFileW(system_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = last_error();
    return kNoFile;
  }
  // Only plain files: a pipe or a device is no file the game can open.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    error = std::make_error_code(std::errc::is_a_directory);
    return kNoFile;
  }
  error.clear();
  return reinterpret_cast<FileHandle>(h);
}

void close_file(FileHandle file) {
  if (file != kNoFile) CloseHandle(handle_of(file));
}

FileHandle try_lock_file(const std::string& path, bool& busy, std::error_code& error) {
  busy = false;
  HANDLE h = CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = last_error();
    return kNoFile;
  }
  // A lock of this handle: another handle, in this process or another, is
  // refused; the system gives it back when the handle closes or the
  // process ends.
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD code = GetLastError();
    busy = code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING;
    error = std::error_code(static_cast<int>(code), std::system_category());
    CloseHandle(h);
    return kNoFile;
  }
  error.clear();
  return reinterpret_cast<FileHandle>(h);
}

std::error_code read_file(FileHandle file, void* destination, uint64_t count, uint64_t& done) {
  DWORD n = 0;
  done = 0;
  if (!ReadFile(handle_of(file), destination, static_cast<DWORD>(std::min(count, kMaxTransfer)), &n, nullptr))
    return last_error();
  done = n;
  return {};
}

std::error_code write_file(FileHandle file, const void* source, uint64_t count, uint64_t& done) {
  DWORD n = 0;
  done = 0;
  if (!WriteFile(handle_of(file), source, static_cast<DWORD>(std::min(count, kMaxTransfer)), &n, nullptr))
    return last_error();
  done = n;
  return {};
}

std::error_code seek_file(FileHandle file, FileOrigin origin, int64_t offset, uint64_t& position) {
  const DWORD how = origin == FileOrigin::start ? FILE_BEGIN : origin == FileOrigin::end ? FILE_END : FILE_CURRENT;
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_of(file), distance, &result, how)) return last_error();
  position = static_cast<uint64_t>(result.QuadPart);
  return {};
}

std::error_code file_size(FileHandle file, uint64_t& size) {
  LARGE_INTEGER n;
  if (!GetFileSizeEx(handle_of(file), &n)) return last_error();
  size = n.QuadPart < 0 ? 0 : static_cast<uint64_t>(n.QuadPart);
  return {};
}

std::error_code set_file_size(FileHandle file, uint64_t size) {
  if (size > 0x7FFFFFFFFFFFFFFFull) return std::make_error_code(std::errc::file_too_large);
  FILE_END_OF_FILE_INFO info;
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &info, sizeof info)) return last_error();
  return {};
}

EntryKind entry_kind(const std::string& path) {
  const DWORD a = attributes_of(path);
  if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::missing;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::link;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::folder;
  if (a & FILE_ATTRIBUTE_DEVICE) return EntryKind::other;
  return EntryKind::file;
}

std::error_code remove_file(const std::string& path) {
  return DeleteFileW(system_path(path).c_str()) ? std::error_code{} : last_error();
}
std::error_code make_folder(const std::string& path) {
  return CreateDirectoryW(system_path(path).c_str(), nullptr) ? std::error_code{} : last_error();
}
std::error_code remove_folder(const std::string& path) {
  return RemoveDirectoryW(system_path(path).c_str()) ? std::error_code{} : last_error();
}
std::error_code rename_entry(const std::string& from, const std::string& to) {
  return MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_REPLACE_EXISTING)
             ? std::error_code{}
             : last_error();
}

std::error_code copy_file(const std::string& from, const std::string& to, bool replace) {
  return CopyFileW(system_path(from).c_str(), system_path(to).c_str(), replace ? FALSE : TRUE) ? std::error_code{}
                                                                                                : last_error();
}

std::error_code check_access(const std::string& path, bool, bool write) {
  // Reading needs nothing beyond the entry's being there; writing, that it
  // isn't marked read-only.
  const DWORD a = attributes_of(path);
  if (a == INVALID_FILE_ATTRIBUTES) return last_error();
  if (write && (a & FILE_ATTRIBUTE_READONLY)) return std::make_error_code(std::errc::permission_denied);
  return {};
}

bool is_runnable_file(const std::string& path) {
  const DWORD a = attributes_of(path);
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::string lower = path.substr(path.size() >= 4 ? path.size() - 4 : 0);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == ".exe" || lower == ".com";
}

std::optional<std::string> resolved_path(const std::string& path) {
  // Folders open only with backup semantics; no access is asked for.
  HANDLE h = CreateFileW(system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= buffer.size()) return std::nullopt;
  buffer.resize(n);
  return plain_path_text(buffer);
}

bool plain_entry_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Trailing dots and spaces are dropped by the usual path rules.
  if (name.back() == '.' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (c < 0x20 || std::strchr("<>:\"|?*\\/", c)) return false;
  // Device names, with or without an extension, in any letter case.
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices)
    if (base == device) return false;
  // COM0 to COM9 and LPT0 to LPT9, and the superscript digits ("COM\u00B9").
  if (base.size() >= 4 && (base.starts_with("COM") || base.starts_with("LPT"))) {
    const std::string_view digit = std::string_view(base).substr(3);
    if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return false;
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return false;
  }
  return true;
}

bool replace_file(const std::string& path, std::string_view bytes) {
  const std::wstring target = system_path(path);
  std::wstring temporary;
  HANDLE h = INVALID_HANDLE_VALUE;
  // A fresh name beside the target; CREATE_NEW never takes an existing file.
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                std::to_wstring(GetTickCount64() + attempt) + L".tmp";
    h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    DWORD n = 0;
    const DWORD step = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kMaxTransfer));
    if (!WriteFile(h, bytes.data() + done, step, &n, nullptr) || n == 0) ok = false;
    done += n;
  }
  if (ok && !FlushFileBuffers(h)) ok = false;
  if (!CloseHandle(h)) ok = false;
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = false;
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

}  // namespace recomp::sys
