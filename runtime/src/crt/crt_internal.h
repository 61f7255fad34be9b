// Shared by the files of the C runtime layer: the layer's per-run state,
// the tables of functions each file contributes, and small helpers for guest
// text and errno.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cpu/guest_context.h"
#include "cpu/routine.h"
#include "kernel32/game_file.h"

namespace recomp {

// One function of a library, under the name its module exports it by
// (plain for C functions, decorated for C++ ones).
struct CrtExport {
  std::string_view name;
  GuestFn function;
};

// One data object a library exports: the layer writes its contents when the
// library starts (the exception class's table it only takes the address
// of). `size` is the room the object takes.
struct CrtData {
  std::string_view name;
  uint32_t size;
};

// The tables of the two libraries, gathered from the layer's files.
std::span<const CrtExport> crt_memory_exports();
std::span<const CrtExport> crt_math_exports();
std::span<const CrtExport> crt_string_exports();
std::span<const CrtExport> crt_stdio_exports();
std::span<const CrtExport> crt_startup_exports();
std::span<const CrtExport> crt_cxx_exports();
std::span<const CrtExport> crt_iostream_exports();  // msvcirt.dll
std::span<const CrtData> crt_msvcrt_data();
std::span<const CrtData> crt_msvcirt_data();

// errno values of the library.
enum : int32_t {
  kErrNoEnt = 2,
  kErrBadF = 9,
  kErrNoMem = 12,
  kErrAccess = 13,
  kErrExist = 17,
  kErrInval = 22,
  kErrMFile = 24,
  kErrDom = 33,
  kErrRange = 34,
};

// A low-level descriptor (_open, _sopen, the one under a FILE, and the
// three standard ones).
struct CrtDescriptor {
  enum class Kind { input, output, error, file } kind = Kind::file;
  std::optional<GameFile> file;
  bool text = true;      // "\r\n" <-> "\n", Ctrl-Z ends a read
  bool append = false;   // every write goes to the end
  bool readable = true;
  bool writable = false;
  bool at_ctrl_z = false;  // a text read met Ctrl-Z: reads give 0 until a seek
  int pending = -1;        // a byte the text translation read ahead
};

// A FILE: a 32-byte guest record the game's inline code may look into (its
// _flag holds the end-of-file and error bits, its _file the descriptor), and
// what the layer keeps of it besides.
struct CrtStream {
  int fd = -1;
  int unget = -1;       // a byte given back with ungetc
  bool owned = true;    // false for the records of _iob, which are never freed
};

// The FILE record as the library lays it out (32 bytes).
inline constexpr uint32_t kFileRecordSize = 32;
inline constexpr uint32_t kFilePtr = 0, kFileCnt = 4, kFileBase = 8, kFileFlag = 12, kFileFile = 16;
inline constexpr uint32_t kIobRecords = 20;  // the static records of _iob
inline constexpr uint32_t kIoRead = 0x1, kIoWrite = 0x2, kIoRw = 0x80, kIoEof = 0x10, kIoErr = 0x20;

struct CrtState {
  CrtState() {
    // The console: descriptor 0 reads nothing, 1 and 2 write.
    descriptors[0].kind = CrtDescriptor::Kind::input;
    descriptors[1].kind = CrtDescriptor::Kind::output;
    descriptors[2].kind = CrtDescriptor::Kind::error;
    for (int fd = 0; fd < 3; ++fd) descriptors[fd].readable = fd == 0, descriptors[fd].writable = fd != 0;
  }

  bool msvcrt_started = false;
  bool msvcirt_started = false;

  // Data exports found at binding: name -> guest address.
  std::unordered_map<std::string, uint32_t> data_exports;
  // Where the layer's own objects live (a data export, or a heap block).
  uint32_t iob = 0;
  uint32_t errno_cell = 0;
  uint32_t doserrno_cell = 0;
  uint32_t fmode_cell = 0;
  uint32_t commode_cell = 0;
  uint32_t acmdln_cell = 0;
  uint32_t argc_cell = 0;
  uint32_t argv_cell = 0;
  uint32_t environ_cell = 0;
  uint32_t initenv_cell = 0;
  uint32_t exception_vftable = 0;

  uint32_t rand_state = 1;
  uint32_t strtok_next = 0;
  uint32_t new_handler = 0;
  uint32_t terminate_handler = 0;

  // Exit lists: the process's (atexit, _onexit) in registration order, and
  // the tables of the libraries that keep their own (__dllonexit), by the
  // addresses of their begin and end words.
  std::vector<uint32_t> exit_list;
  std::vector<std::pair<uint32_t, uint32_t>> library_exit_tables;

  std::map<int, CrtDescriptor> descriptors;
  std::unordered_map<uint32_t, CrtStream> streams;  // FILE record -> stream

  // msvcirt.dll: the console stream objects -> descriptor 1 or 2.
  std::unordered_map<uint32_t, int> console_streams;
};

// The run's state, created on first use.
CrtState& crt_state(GuestContext& ctx);
// The library's errno cell (a guest int, as _errno gives it out).
uint32_t crt_errno_address(GuestContext& ctx);
void crt_set_errno(GuestContext& ctx, int32_t value);

// Guest text: the bytes of a NUL-terminated string, read up to the NUL or the
// top of the 32-bit space; `limit` bytes at most.
std::string guest_bytes(const GuestContext& ctx, uint32_t address, uint64_t limit = UINT64_MAX);
// Length of a NUL-terminated string, never counting past the top of the
// 32-bit space.
uint32_t guest_strlen(const GuestContext& ctx, uint32_t address);
// Bytes from `address` to the top of the 32-bit space.
inline uint64_t room_to_top(uint32_t address) { return 0x100000000ull - address; }

// Allocation of the library's own objects (on the guest heap, cleared).
uint32_t crt_alloc_zeroed(GuestContext& ctx, uint32_t bytes);

// The classification word of a character in the "C" locale (0 for anything
// outside 0..127).
uint16_t crt_ctype(int32_t c);
inline constexpr uint16_t kUpper = 0x1, kLower = 0x2, kDigit = 0x4, kSpace = 0x8, kPunct = 0x10, kControl = 0x20,
                          kBlank = 0x40, kHex = 0x80, kAlpha = 0x100;

// ---- the descriptor layer (crt_stdio.cpp), shared with the streams ----

// Opens a guest path (8-bit text) with the library's _O_ flags; the
// descriptor, or -1 with errno set. New files are readable and writable.
int crt_open(GuestContext& ctx, uint32_t path, uint32_t oflag);
// Reads up to `count` bytes into host memory; -1 with errno on failure.
int64_t crt_read_host(GuestContext& ctx, int fd, uint8_t* out, uint64_t count);
// Writes bytes from host memory; the count of bytes taken, -1 on failure.
int64_t crt_write_host(GuestContext& ctx, int fd, const uint8_t* bytes, uint64_t count);
int crt_close(GuestContext& ctx, int fd);

// The game's bytes (Latin-1) on standard output (1) or standard error (2),
// as UTF-8.
void crt_console_write(int fd, std::string_view bytes);

// ---- the process's end (crt_startup.cpp) ----

// Runs the exit lists, the last registered routine first; each routine
// leaves its list before it runs, so none runs twice.
void crt_run_exit_lists(GuestContext& ctx);
// Ends the process the way kernel32's ExitProcess does.
[[noreturn]] void crt_end_process(GuestContext& ctx, uint32_t code);

// ---- library starts, run at the DLL entries (crt_startup.cpp, crt_iostream.cpp) ----
void crt_start_msvcrt(GuestContext& ctx);
void crt_start_msvcirt(GuestContext& ctx);

}  // namespace recomp
