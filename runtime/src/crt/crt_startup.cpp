// The library's start, the start-up functions the executable's entry code
// calls (_initterm, __getmainargs, ...), the exit lists and the end of the
// process, and the few process services (time, environment, errno).
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "crt/crt_internal.h"
#include "kernel32/kernel32.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {

namespace {

constexpr CrtData kData[] = {
    {"_iob", kIobRecords * kFileRecordSize},
    {"_acmdln", 4},
    {"__argc", 4},
    {"__argv", 4},
    {"_environ", 4},
    {"__initenv", 4},
    {"_fmode", 4},
    {"_commode", 4},
    {"_adjust_fdiv", 4},
    {"__mb_cur_max", 4},
    {"_ctype", 257 * 2},
    {"_pctype", 4},
    {"??_7exception@@6B@", 8},
};

// The guest address of a data export, or a heap cell of `size` bytes when
// the module doesn't export it.
uint32_t data_cell(GuestContext& ctx, std::string_view name, uint32_t size) {
  CrtState& state = crt_state(ctx);
  auto it = state.data_exports.find(std::string(name));
  if (it != state.data_exports.end()) return it->second;
  return crt_alloc_zeroed(ctx, size);
}

// The command line the game sees: kernel32's GetCommandLineA, so that both
// give the same text; a copy of the run's command line without it.
uint32_t command_line(GuestContext& ctx) {
  if (GuestFn get = resolve_import("kernel32.dll", "GetCommandLineA"))
    return detail::Shape<Stdcall, uint32_t()>::call(ctx, get);
  const std::string& text = ctx.host->command_line;
  const uint32_t copy = guest_alloc(ctx, static_cast<uint32_t>(text.size() + 1));
  write_guest_cstr(ctx, copy, text);
  return copy;
}

// The arguments of a command line: runs of characters between blanks,
// double quotes grouping and dropped.
std::vector<std::string> split_arguments(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
      if (line[i] == '"') quoted = !quoted;
      else arg.push_back(line[i]);
    }
    args.push_back(std::move(arg));
  }
  return args;
}

void write_iob(GuestContext& ctx, CrtState& state) {
  state.iob = data_cell(ctx, "_iob", kIobRecords * kFileRecordSize);
  const uint32_t flags[3] = {kIoRead, kIoWrite, kIoWrite};
  for (int i = 0; i < 3; ++i) {
    const uint32_t file = state.iob + kFileRecordSize * static_cast<uint32_t>(i);
    guest_fill(ctx, file, 0, kFileRecordSize);
    ctx.write32(file + kFileFlag, flags[i]);
    ctx.write32(file + kFileFile, static_cast<uint32_t>(i));
    state.streams[file] = CrtStream{i, -1, false};
  }
}

}  // namespace

std::span<const CrtData> crt_msvcrt_data() { return kData; }

void crt_start_msvcrt(GuestContext& ctx) {
  CrtState& state = crt_state(ctx);
  if (state.msvcrt_started) return;
  state.msvcrt_started = true;

  write_iob(ctx, state);
  state.fmode_cell = data_cell(ctx, "_fmode", 4);
  state.commode_cell = data_cell(ctx, "_commode", 4);
  ctx.write32(state.fmode_cell, 0);  // text mode unless a file says otherwise
  ctx.write32(state.commode_cell, 0);
  ctx.write32(data_cell(ctx, "_adjust_fdiv", 4), 0);
  ctx.write32(data_cell(ctx, "__mb_cur_max", 4), 1);

  // The classification table, entry -1 (EOF) first.
  const uint32_t ctype = data_cell(ctx, "_ctype", 257 * 2);
  ctx.write16(ctype, 0);
  for (int c = 0; c < 256; ++c) ctx.write16(ctype + 2 + 2 * static_cast<uint32_t>(c), crt_ctype(c));
  ctx.write32(data_cell(ctx, "_pctype", 4), ctype + 2);

  // The command line, its arguments, and an empty environment.
  const uint32_t line = command_line(ctx);
  state.acmdln_cell = data_cell(ctx, "_acmdln", 4);
  ctx.write32(state.acmdln_cell, line);
  const std::vector<std::string> args = split_arguments(guest_bytes(ctx, line));
  const uint32_t argv = crt_alloc_zeroed(ctx, static_cast<uint32_t>(4 * (args.size() + 1)));
  for (size_t i = 0; i < args.size(); ++i) {
    const uint32_t arg = guest_alloc(ctx, static_cast<uint32_t>(args[i].size() + 1));
    copy_to_guest(ctx, arg, args[i].c_str(), static_cast<uint32_t>(args[i].size() + 1));
    ctx.write32(argv + 4 * static_cast<uint32_t>(i), arg);
  }
  state.argc_cell = data_cell(ctx, "__argc", 4);
  state.argv_cell = data_cell(ctx, "__argv", 4);
  ctx.write32(state.argc_cell, static_cast<uint32_t>(args.size()));
  ctx.write32(state.argv_cell, argv);
  const uint32_t environment = crt_alloc_zeroed(ctx, 4);
  state.environ_cell = data_cell(ctx, "_environ", 4);
  state.initenv_cell = data_cell(ctx, "__initenv", 4);
  ctx.write32(state.environ_cell, environment);
  ctx.write32(state.initenv_cell, environment);

  // The exception class's table stays as the module has it; its address is
  // what the class's constructors store.
  auto vftable = state.data_exports.find("??_7exception@@6B@");
  if (vftable != state.data_exports.end()) state.exception_vftable = vftable->second;
  crt_errno_address(ctx);
}

// ---- the end of the process ----

void crt_run_exit_lists(GuestContext& ctx) {
  CrtState& state = crt_state(ctx);
  // Each routine leaves the list before it runs, so an exit from inside one
  // goes on with the rest instead of running any twice.
  while (!state.exit_list.empty()) {
    const uint32_t routine = state.exit_list.back();
    state.exit_list.pop_back();
    if (routine != 0) call_guest<Cdecl, void()>(ctx, routine);
  }
  // Then the libraries' own tables, as their detaching would run them: the
  // library that registered last first, each table from its end.
  for (size_t t = state.library_exit_tables.size(); t-- > 0;) {
    const auto [begin_word, end_word] = state.library_exit_tables[t];
    for (;;) {
      const uint32_t begin = ctx.read32(begin_word), end = ctx.read32(end_word);
      if (begin == 0 || end <= begin) break;
      ctx.write32(end_word, end - 4);
      const uint32_t routine = ctx.read32(end - 4);
      if (routine != 0) call_guest<Cdecl, void()>(ctx, routine);
    }
  }
}

void crt_end_process(GuestContext& ctx, uint32_t code) { end_game_process(ctx, code); }

namespace {

// ---- start-up ----

// Whether a call of `target` reaches code: a routine of the dispatch map, or
// an import slot the runtime answers.
bool reaches_routine(const GuestContext& ctx, uint32_t target) {
  if (target >= kImportSlotBase) {
    const uint32_t k = target - kImportSlotBase;
    return k < ctx.import_slots.size() && ctx.import_slots[k].function;
  }
  return ctx.functions.contains(target);
}

// Runs the initializers of the table [begin, end) in order, skipping zero
// words. Every word is checked before the first one runs: a word that
// reaches no routine stops the run, naming the table and the word, before
// the program is left half initialized.
void initterm(GuestContext& ctx, uint32_t begin, uint32_t end) {
  for (uint32_t p = begin; p < end; p += 4) {
    const uint32_t routine = ctx.read32(p);
    if (routine != 0 && !reaches_routine(ctx, routine))
      fatal("_initterm: word " + hex8(routine) + " at " + hex8(p) + " of the initializer table " + hex8(begin) +
            ".." + hex8(end) + " reaches no routine");
  }
  for (uint32_t p = begin; p < end; p += 4) {
    const uint32_t routine = ctx.read32(p);
    if (routine != 0) call_guest<Cdecl, void()>(ctx, routine);
  }
}

int32_t getmainargs(GuestContext& ctx, uint32_t argc_out, uint32_t argv_out, uint32_t env_out, int32_t wildcard,
                    uint32_t startup_info) {
  const CrtState& state = crt_state(ctx);
  ctx.write32(argc_out, ctx.read32(state.argc_cell));
  ctx.write32(argv_out, ctx.read32(state.argv_cell));
  ctx.write32(env_out, ctx.read32(state.environ_cell));
  return 0;
}

void set_app_type(GuestContext& ctx, int32_t type) {}
void setusermatherr(GuestContext& ctx, uint32_t handler) {}
uint32_t p_fmode(GuestContext& ctx) { return crt_state(ctx).fmode_cell; }
uint32_t p_commode(GuestContext& ctx) { return crt_state(ctx).commode_cell; }
uint32_t p_argc(GuestContext& ctx) { return crt_state(ctx).argc_cell; }
uint32_t p_argv(GuestContext& ctx) { return crt_state(ctx).argv_cell; }
uint32_t p_acmdln(GuestContext& ctx) { return crt_state(ctx).acmdln_cell; }
uint32_t p_environ(GuestContext& ctx) { return crt_state(ctx).environ_cell; }
uint32_t p_initenv(GuestContext& ctx) { return crt_state(ctx).initenv_cell; }
// The filter of the entry code's guard: never asked, since no guest
// exception is raised; it would let the search go on.
int32_t xcpt_filter(GuestContext& ctx, uint32_t code, uint32_t pointers) { return 0; }

// ---- exit lists ----

uint32_t onexit(GuestContext& ctx, uint32_t routine) {
  crt_state(ctx).exit_list.push_back(routine);
  return routine;
}

int32_t atexit_(GuestContext& ctx, uint32_t routine) {
  crt_state(ctx).exit_list.push_back(routine);
  return 0;
}

// A library's own table: its begin and end words hold the first entry and
// the one past the last of a heap block, which grows by 16 entries when
// full. A table that isn't a heap block of the layer is refused (0).
uint32_t dllonexit(GuestContext& ctx, uint32_t routine, uint32_t begin_word, uint32_t end_word) {
  CrtState& state = crt_state(ctx);
  uint32_t begin = ctx.read32(begin_word), end = ctx.read32(end_word);
  uint32_t room = 0;
  if (begin != 0) {
    if (!ctx.host->heap.live_blocks.count(begin) || end < begin) return 0;
    room = guest_block_size(ctx, begin);
    if (end - begin > room) return 0;
  } else {
    end = 0;
  }
  if (begin == 0 || end - begin + 4 > room) {
    const uint32_t used = begin == 0 ? 0 : end - begin;
    const uint32_t grown = guest_try_alloc(ctx, room + 16 * 4);
    if (grown == 0) return 0;
    guest_fill(ctx, grown, 0, room + 16 * 4);
    if (begin != 0) {
      guest_copy(ctx, grown, begin, used);
      guest_free(ctx, begin);
    }
    begin = grown;
    end = grown + used;
  }
  ctx.write32(end, routine);
  ctx.write32(begin_word, begin);
  ctx.write32(end_word, end + 4);
  const std::pair<uint32_t, uint32_t> table{begin_word, end_word};
  if (std::find(state.library_exit_tables.begin(), state.library_exit_tables.end(), table) ==
      state.library_exit_tables.end())
    state.library_exit_tables.push_back(table);
  return routine;
}

void exit_(GuestContext& ctx, uint32_t code) {
  crt_run_exit_lists(ctx);
  crt_end_process(ctx, code);
}
void exit_now(GuestContext& ctx, uint32_t code) { crt_end_process(ctx, code); }
void cexit(GuestContext& ctx) { crt_run_exit_lists(ctx); }
void c_exit(GuestContext& ctx) {}

void abort_(GuestContext& ctx) { fatal("the game called abort: abnormal program termination"); }

void amsg_exit(GuestContext& ctx, int32_t error) {
  char text[16];
  std::snprintf(text, sizeof text, "R60%02d", error);
  fatal(std::string("the game's C runtime stopped with run-time error ") + text);
}

// ---- process services ----

uint32_t errno_(GuestContext& ctx) { return crt_errno_address(ctx); }
uint32_t doserrno(GuestContext& ctx) {
  CrtState& state = crt_state(ctx);
  if (state.doserrno_cell == 0) state.doserrno_cell = crt_alloc_zeroed(ctx, 4);
  return state.doserrno_cell;
}

// The environment is empty (as kernel32 gives it).
uint32_t getenv_(GuestContext& ctx, uint32_t name) { return 0; }

uint32_t time_(GuestContext& ctx, uint32_t out) {
  const auto now = static_cast<uint32_t>(guest_wall_ms(*ctx.host) / 1000);
  if (out != 0) ctx.write32(out, now);
  return now;
}

// Milliseconds since the run began.
int32_t clock_(GuestContext& ctx) {
  return static_cast<int32_t>((guest_clock_ns(*ctx.host) - ctx.host->clocks.start_ns) / 1000000u);
}

uint32_t strftime_into(GuestContext& ctx, uint32_t buffer, const char* format) {
  const auto now = static_cast<std::time_t>(guest_wall_ms(*ctx.host) / 1000);
  const std::tm local = sys::local_time(now);
  char text[16];
  std::strftime(text, sizeof text, format, &local);
  copy_to_guest(ctx, buffer, text, 9);
  return buffer;
}
uint32_t strdate(GuestContext& ctx, uint32_t buffer) { return strftime_into(ctx, buffer, "%m/%d/%y"); }
uint32_t strtime(GuestContext& ctx, uint32_t buffer) { return strftime_into(ctx, buffer, "%H:%M:%S"); }

constexpr CrtExport kExports[] = {
    {"_initterm", emulated<Cdecl, initterm>},
    {"__getmainargs", emulated<Cdecl, getmainargs>},
    {"__set_app_type", emulated<Cdecl, set_app_type>},
    {"__setusermatherr", emulated<Cdecl, setusermatherr>},
    {"__p__fmode", emulated<Cdecl, p_fmode>},
    {"__p__commode", emulated<Cdecl, p_commode>},
    {"__p___argc", emulated<Cdecl, p_argc>},
    {"__p___argv", emulated<Cdecl, p_argv>},
    {"__p__acmdln", emulated<Cdecl, p_acmdln>},
    {"__p__environ", emulated<Cdecl, p_environ>},
    {"__p___initenv", emulated<Cdecl, p_initenv>},
    {"_XcptFilter", emulated<Cdecl, xcpt_filter>},
    {"_onexit", emulated<Cdecl, onexit>},
    {"atexit", emulated<Cdecl, atexit_>},
    {"__dllonexit", emulated<Cdecl, dllonexit>},
    {"exit", emulated<Cdecl, exit_>},
    {"_exit", emulated<Cdecl, exit_now>},
    {"_cexit", emulated<Cdecl, cexit>},
    {"_c_exit", emulated<Cdecl, c_exit>},
    {"abort", emulated<Cdecl, abort_>},
    {"_amsg_exit", emulated<Cdecl, amsg_exit>},
    {"_errno", emulated<Cdecl, errno_>},
    {"__doserrno", emulated<Cdecl, doserrno>},
    {"getenv", emulated<Cdecl, getenv_>},
    {"time", emulated<Cdecl, time_>},
    {"clock", emulated<Cdecl, clock_>},
    {"_strdate", emulated<Cdecl, strdate>},
    {"_strtime", emulated<Cdecl, strtime>},
};

}  // namespace

std::span<const CrtExport> crt_startup_exports() { return kExports; }

}  // namespace recomp
