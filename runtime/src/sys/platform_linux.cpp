// Linux implementation of the platform layer.
#include <dlfcn.h>
#include <locale.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "sys/platform.h"
#include "sys/host_files.h"
#include "sys/platform_native.h"

// Carries out the platform services with Linux system calls and the C library. Failures come back
// as null, an empty optional, false or an error code rather than as exceptions of its own, and
// most blocking calls are repeated when a signal interrupts them. The clock, sleep and environment
// calls sit in `native`, behind the replaceable front in platform.cpp; the rest is called
// directly. State is shared in two places, each under its own lock: the set of running helper
// programs, which lets another thread stop them, and the count of stop watches with the signal
// handling they replaced.
extern char** environ;

namespace recomp::sys {

// ---- guest address space ----

uint8_t* reserve_guest_space() {
  // Anonymous, private and without a swap reservation: the kernel gives each
  // page zero-filled memory on its first touch, which is exactly the guest's
  // "committed on first touch, zero until written".
  void* p = mmap(nullptr, kGuestSpaceSize + kGuestGuardSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure with MAP_FAILED, which isn't null, so it is turned into the null that
  // callers test for.
  if (p == MAP_FAILED) return nullptr;
  return static_cast<uint8_t*>(p);
}

void release_guest_space(uint8_t* base) {
  // The length must match the one mapped in reserve_guest_space, guard included, or part of the
  // range would stay mapped.
  if (base) munmap(base, kGuestSpaceSize + kGuestGuardSize);
}

// ---- shared libraries ----

LibraryHandle load_library(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* library_symbol(LibraryHandle library, const std::string& name) {
  // To dlsym a null handle means the default search through everything already loaded, so without
  // this test a library that failed to load could still seem to have the symbol.
  if (!library) return nullptr;
  return dlsym(library, name.c_str());
}

void free_library(LibraryHandle library) {
  if (library) dlclose(library);
}

std::string last_library_error() {
  // dlerror gives null when nothing has failed since its last call, and reading the message clears
  // it: a second call in a row gives an empty text.
  const char* e = dlerror();
  return e ? e : "";
}

// ---- threads ----

struct Thread {
  pthread_t handle;
  std::function<void()> body;
  // A detached thread's record is freed by whichever of the two ends last:
  // the thread's own body or the detaching caller. Each adds 1 on the way.
  std::atomic<int> ends{0};
};

namespace {
void* thread_main(void* arg) {
  auto* t = static_cast<Thread*>(arg);
  t->body();
  // A joined thread never counts here beyond 1; its joiner frees the record.
  if (t->ends.fetch_add(1, std::memory_order_acq_rel) == 1) delete t;
  return nullptr;
}
}  // namespace

// The record is handed to the new thread, so it lives on the heap until join_thread or
// detach_thread settles who frees it. One of the two must be called, once, and the pointer is not
// to be used afterwards.
Thread* start_thread(std::function<void()> body, uint64_t stack_size, std::string* error) {
  auto* t = new Thread{{}, std::move(body)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = 0;
  // A size of 0 keeps the system's default. A size the system refuses, such as one below its
  // minimum, leaves its code in rc, and no thread is started.
  if (stack_size) rc = pthread_attr_setstacksize(&attr, static_cast<size_t>(stack_size));
  if (rc == 0) rc = pthread_create(&t->handle, &attr, thread_main, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // The pthread calls return their error code instead of setting errno, so rc is what gets
    // described. No thread runs here, so the record is still ours to delete.
    if (error) *error = std::strerror(rc);
    delete t;
    return nullptr;
  }
  return t;
}

void join_thread(Thread* thread) {
  if (!thread) return;
  // The join must come before the delete, since the thread uses the record until its very end.
  pthread_join(thread->handle, nullptr);
  delete thread;
}

void detach_thread(Thread* thread) {
  if (!thread) return;
  pthread_detach(thread->handle);
  // When the body has ended already, nobody else will free the record.
  if (thread->ends.fetch_add(1, std::memory_order_acq_rel) == 1) delete thread;
}

unsigned available_parallelism() {
  // The processors this process may run on, which a container or taskset may
  // have narrowed, rather than every processor of the machine.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  // Reached when the affinity can't be read, for instance on a machine with more processors than
  // cpu_set_t has room for. The library may answer 0 for "unknown", which becomes 1.
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

// ---- time, environment ----

namespace native {

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void sleep_ns(uint64_t ns) {
  // Split because tv_nsec must stay below one second: 2500000000 ns becomes 2 s and 500000000 ns.
  timespec ts{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
  // An interrupted nanosleep writes the time still left into ts, so the next round sleeps only the
  // remainder and not the whole time again.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::optional<std::string> get_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  // A variable that is set but empty gives an empty text, distinct from one that isn't set.
  if (!v) return std::nullopt;
  return std::string(v);
}

bool set_env(const std::string& name, const std::string& value) { return setenv(name.c_str(), value.c_str(), 1) == 0; }

void unset_env(const std::string& name) { unsetenv(name.c_str()); }

}  // namespace native

uint64_t process_cpu_ns() {
  timespec ts;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

uint64_t process_resident_bytes() {
  // statm: the sizes in pages, the whole and then the resident part.
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  // One byte is held back for the terminating zero that sscanf needs.
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  text[got] = 0;
  unsigned long long size = 0, resident = 0;
  if (std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
  // With pages of 4096 bytes, a statm starting "5000 1200" gives 1200 * 4096 = 4915200 bytes.
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// ---- text and time without the user's locale ----

ParsedDouble parse_double_c(const char* text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  // strtod_l sets errno only on a range error and never clears it, so an older ERANGE would
  // otherwise be taken for this number's. "1e999" gives infinity with out_of_range set.
  errno = 0;
  const double v = strtod_l(text, nullptr, c_locale);
  return {v, errno == ERANGE};
}

namespace {
// The C library's UTF-8 locale; where it is missing, ASCII alone changes.
locale_t utf8_locale() {
  // Made once, at the first call, and kept for the whole run. A failed attempt is kept as well, as
  // a null that sends both case functions to their ASCII branch.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return utf8;
}
}  // namespace

char32_t lower_case(char32_t c) {
  if (locale_t utf8 = utf8_locale()) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

char32_t upper_case(char32_t c) {
  if (locale_t utf8 = utf8_locale()) return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8));
  return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

std::tm local_time(std::time_t t) {
  std::tm local{};
  // localtime_r fills our own structure, where localtime would use one shared by all threads.
  localtime_r(&t, &local);
  return local;
}

// ---- the program ----

std::optional<std::string> program_file() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  // readlink writes no terminating zero, so the length has to come from its result.
  return std::string(buf, static_cast<size_t>(n));
}

std::vector<std::string> program_arguments() {
  std::vector<std::string> arguments;
  std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
  if (!file) return arguments;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  size_t start = 0;
  bool program = true;
  // Each argument ends with a zero byte, the program's name coming first. "game\0-x\0\0" is 9
  // bytes: "game" ends at 4 and is skipped, "-x" runs from 5 to 7, and at 8 an empty argument is
  // found and kept; start is then 9 and the loop ends.
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    if (!program) arguments.push_back(text.substr(start, end - start));
    program = false;
    start = end + 1;
  }
  return arguments;
}

// ---- helper programs ----

namespace {
// The helper programs being waited for. A child leaves the set, under the
// lock, before it is reaped, so its number is never signalled after reuse.
std::mutex g_helper_lock;
std::set<pid_t> g_helpers;
}  // namespace

std::optional<std::string> run_program_output(const std::string& path, const std::vector<std::string>& arguments,
                                              size_t max_output) {
  int pipe_ends[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; one holding the write
  // end would keep the reading below from ever finishing. The copy made as descriptor 1 doesn't
  // carry the flag, so the child keeps its output.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  // The list must end with a null. Its pointers lead into `arguments`, which outlives the spawn.
  argv.push_back(nullptr);

  // A group of its own, so that stopping it reaches whatever it started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  pid_t child = 0;
  int spawned;
  {
    // Held over both the start and the insertion, so stop_helper_programs can't run between them
    // and miss a child already started.
    std::lock_guard lock(g_helper_lock);
    spawned = posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    if (spawned == 0) g_helpers.insert(child);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Our own write end must be closed before reading, or read would wait forever instead of
  // reporting the end once the child is done.
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return std::nullopt;
  }

  std::string output;
  bool too_long = false;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reading goes on past the limit, dropping the data, because a child facing a full pipe would
    // block and never end. With a limit of 5000, chunks of 4096 and 1000 bytes make 5096 and set
    // too_long.
    if (output.size() + static_cast<size_t>(n) > max_output) too_long = true;
    else output.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_ends[0]);

  siginfo_t info{};
  // WNOWAIT waits for the end but leaves the child unreaped, so its number stays taken until it
  // has left g_helpers. The waitpid after that reaps it and fetches the status.
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(g_helper_lock);
    g_helpers.erase(child);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal, as stop_helper_programs does it, has no exit code and so gives
  // nothing.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || too_long) return std::nullopt;
  return output;
}

void stop_helper_programs() {
  std::lock_guard lock(g_helper_lock);
  // A negative number addresses the process group, which has the child's number since it was
  // started with group 0. The entries stay; the waiting run_program_output removes its own.
  for (pid_t child : g_helpers) kill(-child, SIGTERM);
}

char path_list_separator() { return ':'; }

// ---- stop requests ----

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Written by a signal handler, where little more than a store to this type is allowed.
volatile sig_atomic_t g_stop_requested = 0;
std::mutex g_watch_lock;
int g_watches = 0;
// The handling found by the first watch, in the order of kStopSignals, for the last one to put
// back.
struct sigaction g_before[std::size(kStopSignals)];

void note_stop(int) { g_stop_requested = 1; }
}  // namespace

StopWatch::StopWatch() {
  std::lock_guard guard(g_watch_lock);
  // Only the first watch installs the handler. A nested one would save note_stop as the earlier
  // handling, and would forget a request already noted.
  if (g_watches++ > 0) return;
  // Cleared before the handlers go in, so a signal arriving during the installation isn't lost.
  g_stop_requested = 0;
  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  // The action has no SA_RESTART flag, so a stop signal can make a blocking call return early with
  // EINTR; the loops around such calls in this file rely on retrying.
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &action, &g_before[i]);
}

StopWatch::~StopWatch() {
  std::lock_guard guard(g_watch_lock);
  if (--g_watches > 0) return;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &g_before[i], nullptr);
}

bool stop_requested() { return g_stop_requested != 0; }

// ---- files ----

namespace {
// To be called straight after the failing call, before another one can change errno.
std::error_code last_errno() { return {errno, std::generic_category()}; }
int fd_of(FileHandle file) { return static_cast<int>(file); }
// One read or write moves at most this much (Linux moves no more than about
// 2 GiB per call anyway).
constexpr uint64_t kMaxTransfer = 0x40000000u;
}  // namespace

std::filesystem::path to_path(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }
std::string path_text(const std::filesystem::path& path) { return path.native(); }

std::FILE* open_stdio_file(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

FileHandle open_file(const std::string& path, uint32_t flags, std::error_code& error) {
  // kOpenWriteOnly wins when both writing flags are set.
  int how = (flags & kOpenWriteOnly) ? O_WRONLY : (flags & kOpenReadWrite) ? O_RDWR : O_RDONLY;
  if (flags & kOpenCreate) how |= O_CREAT;
  if (flags & kOpenTruncate) how |= O_TRUNC;
  // O_EXCL has a defined meaning only together with O_CREAT, so kOpenExclusive alone is ignored.
  if ((flags & kOpenCreate) && (flags & kOpenExclusive)) how |= O_EXCL;
  // Not blocking on a pipe, and only plain files.
  const int fd = ::open(path.c_str(), how | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = last_errno();
    return kNoFile;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = std::make_error_code(std::errc::is_a_directory);
    return kNoFile;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  error.clear();
  return fd;
}

void close_file(FileHandle file) {
  if (file != kNoFile) ::close(fd_of(file));
}

FileHandle try_lock_file(const std::string& path, bool& busy, std::error_code& error) {
  busy = false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = last_errno();
    return kNoFile;
  }
  // A lock of the open file description: a second open in this process is
  // refused as another program's is, and the lock goes with the last close.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    busy = errno == EWOULDBLOCK;
    // Taken before the close, which may overwrite errno. It is filled in when the lock is busy
    // too, so callers tell the cases apart by `busy`.
    error = last_errno();
    ::close(fd);
    return kNoFile;
  }
  error.clear();
  return fd;
}

// May move less than asked, so a caller wanting everything must loop: a request for 3 GiB moves at
// most 1 GiB. Success with `done` at 0 for a nonzero count means the end of the file.
std::error_code read_file(FileHandle file, void* destination, uint64_t count, uint64_t& done) {
  done = 0;
  for (;;) {
    const ssize_t n = ::read(fd_of(file), destination, std::min(count, kMaxTransfer));
    if (n >= 0) {
      done = static_cast<uint64_t>(n);
      return {};
    }
    if (errno != EINTR) return last_errno();
  }
}

std::error_code write_file(FileHandle file, const void* source, uint64_t count, uint64_t& done) {
  done = 0;
  for (;;) {
    const ssize_t n = ::write(fd_of(file), source, std::min(count, kMaxTransfer));
    if (n >= 0) {
      done = static_cast<uint64_t>(n);
      return {};
    }
    if (errno != EINTR) return last_errno();
  }
}

std::error_code seek_file(FileHandle file, FileOrigin origin, int64_t offset, uint64_t& position) {
  const int whence = origin == FileOrigin::start ? SEEK_SET : origin == FileOrigin::end ? SEEK_END : SEEK_CUR;
  const off_t result = ::lseek(fd_of(file), static_cast<off_t>(offset), whence);
  if (result < 0) return last_errno();
  position = static_cast<uint64_t>(result);
  return {};
}

std::error_code file_size(FileHandle file, uint64_t& size) {
  struct stat st {};
  if (::fstat(fd_of(file), &st) != 0) return last_errno();
  size = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
  return {};
}

std::error_code set_file_size(FileHandle file, uint64_t size) {
  // A larger size would turn negative when cast to off_t.
  if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    return std::make_error_code(std::errc::file_too_large);
  if (::ftruncate(fd_of(file), static_cast<off_t>(size)) != 0) return last_errno();
  return {};
}

EntryKind entry_kind(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, where stat would report its target. Every failure counts as
  // missing, whatever its cause.
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::missing;
  if (S_ISREG(st.st_mode)) return EntryKind::file;
  if (S_ISDIR(st.st_mode)) return EntryKind::folder;
  if (S_ISLNK(st.st_mode)) return EntryKind::link;
  return EntryKind::other;
}

std::error_code remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_errno(); }
std::error_code make_folder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? std::error_code{} : last_errno();
}
std::error_code remove_folder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? std::error_code{} : last_errno();
}
std::error_code rename_entry(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_errno();
}

std::error_code copy_file(const std::string& from, const std::string& to, bool replace) {
  std::error_code ec;
  const auto options =
      replace ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none;
  // A false result without an error means nothing was copied, which callers would otherwise take
  // for success.
  if (!std::filesystem::copy_file(from, to, options, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
  return ec;
}

std::error_code check_access(const std::string& path, bool read, bool write) {
  // F_OK is 0, so with neither `read` nor `write` this only asks whether the path exists.
  const int how = F_OK | (read ? R_OK : 0) | (write ? W_OK : 0);
  return ::access(path.c_str(), how) == 0 ? std::error_code{} : last_errno();
}

bool is_runnable_file(const std::string& path) {
  struct stat st {};
  // The plain-file test is needed because folders carry the execute permission too. Unlike
  // entry_kind, stat follows links, so a link to a program counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> resolved_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

bool plain_entry_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

bool replace_file(const std::string& path, std::string_view bytes) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The same folder means the same file system, which rename needs to swap the file in one step.
  // "saves/a.dat" gives "saves/.a.dat.XXXXXX" and "a.dat" gives "./.a.dat.XXXXXX"; mkostemp
  // replaces the six X in place.
  std::string temporary = folder + (folder.ends_with('/') ? "" : "/") + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The replaced file's permissions stay; a new one gets the usual ones.
  struct stat old {};
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    // A write may take only part of the bytes, so `done` advances by what was taken. A result of 0
    // counts as failure, or the loop might never end.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // The data must reach the disc before the rename, or a power loss could leave the new name on
  // incomplete contents.
  if (ok && ::fsync(fd) != 0) ok = false;
  // Closed even after a failure, to release the descriptor; an error reported only now still
  // prevents the rename.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  // On any failure the temporary file is removed and the one at `path` is left as it was.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace recomp::sys
