// Start-up and the end of the process: binding to the modules' exports, the
// library starts, _initterm, the exit lists and exit.
#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

#include "crt_test.h"
#include "host/heap.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "sys/platform.h"

namespace recomp::crt_test {
namespace {

// Carries the guest's exit code out of the exit_process hook as an exception, so a test can watch
// the process end and still go on. The fixture below installs that hook and plants guest routines
// that note their names in `ran`. The tests then call the runtime's start and exit functions
// through c<> and compare the order of the names, the console text and the code.
struct ProcessEnded {
  int code;
};

class StartupTest : public CrtTest {
 protected:
  StartupTest() {
    // A throw leaves the guest's call without returning to it, so the statement after a call of
    // exit is reached only if the hook didn't run.
    sys::hooks().exit_process = [](int code) { throw ProcessEnded{code}; };
  }
  // The hooks aren't part of the fixture, so the lambda has to be taken out here; otherwise an
  // exit in a later test would still throw this exception.
  ~StartupTest() override { sys::hooks().exit_process = nullptr; }

  // A routine without arguments at `address` that notes its name when run.
  void routine(uint32_t address, std::string name, std::function<void()> also = {}) {
    // The name and the callback are captured by value because the installed function outlives this
    // call. The name is noted before the callback runs, so a routine whose callback throws still
    // shows up in `ran`.
    install_function(address, [this, name, also](GuestContext& c) {
      ran.push_back(name);
      if (also) also();
      // Pops the return address as a ret would; without it the guest stack would be 4 bytes off
      // after the routine.
      c.esp += 4;
    });
  }
  std::vector<std::string> ran;
};

TEST_F(StartupTest, InittermRunsTheTableInOrderAndSkipsNulls) {
  routine(0x401000, "a");
  routine(0x401010, "b");
  routine(0x401020, "c");
  // The end passed below is 0x700000 + 4 * 4, so the table is a, null, b, c. The fifth word
  // repeats 0x401000 and would add a second "a" if the end were taken as inclusive.
  plant_dwords(0x700000, {0x401000, 0, 0x401010, 0x401020, 0x401000});
  c<void(uint32_t, uint32_t)>("_initterm", 0x700000u, 0x700010u);  // the last entry is past the end
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  // With the begin above the end, a walk that stopped only when the two are equal would run on
  // through memory. The three names are those of the first call.
  c<void(uint32_t, uint32_t)>("_initterm", 0x700010u, 0x700000u);
  EXPECT_EQ(ran.size(), 3u) << "an empty or reversed table runs nothing";
}

TEST_F(StartupTest, InittermChecksEveryWordBeforeRunningAny) {
  routine(0x401000, "a");
  // An import the runtime answers: it counts its calls in a guest word.
  constexpr uint32_t kImportRuns = 0x700100;
  const uint32_t import = plant_import("test!init", [](GuestContext& g) {
    g.write32(kImportRuns, g.read32(kImportRuns) + 1);
    g.esp += 4;
  });
  // 0x401234 has no routine and stands last, at 0x700000 + 3 * 4, behind two entries that could
  // run. A walk that checked each word just before calling it would have run both by then.
  plant_dwords(0x700000, {0x401000, import, 0, 0x401234});
  EXPECT_FATAL((c<void(uint32_t, uint32_t)>("_initterm", 0x700000u, 0x700010u)),
               "word 0x00401234 at 0x0070000c of the initializer table 0x00700000..0x00700010 reaches no routine");
  EXPECT_TRUE(ran.empty()) << "nothing runs before the whole table is checked";
  EXPECT_EQ(ctx.read32(kImportRuns), 0u);
  // This one-word table starts right behind the first one, which stays as it is for the last call
  // of the test.
  plant_dwords(0x700010, {0xf0ffff00u});  // an import slot beyond the run's slots
  EXPECT_FATAL((c<void(uint32_t, uint32_t)>("_initterm", 0x700010u, 0x700014u)), "0xf0ffff00");
  EXPECT_EQ(ctx.read32(kImportRuns), 0u);
  // The end 0x70000c leaves out the word that reaches nothing, so the same table now runs "a" and
  // the import and skips the null.
  c<void(uint32_t, uint32_t)>("_initterm", 0x700000u, 0x70000cu);  // routines and answered imports pass
  EXPECT_EQ(ran, std::vector<std::string>{"a"});
  EXPECT_EQ(ctx.read32(kImportRuns), 1u);
}

TEST_F(StartupTest, ExitRunsTheListLastInFirstOutAndEndsTheProcess) {
  routine(0x401000, "first");
  routine(0x401010, "second");
  routine(0x401020, "third");
  routine(0x401030, "library");
  EXPECT_EQ(c<int32_t(uint32_t)>("atexit", 0x401000u), 0);
  // _onexit answers the routine's address where atexit answers 0, but both add to the same list:
  // "second" comes out between the two atexit routines.
  EXPECT_EQ(c<uint32_t(uint32_t)>("_onexit", 0x401010u), 0x401010u);
  EXPECT_EQ(c<int32_t(uint32_t)>("atexit", 0x401020u), 0);
  // A library's own table (its begin and end words), run after the
  // process's list.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t)>("__dllonexit", 0x401030u, 0x700000u, 0x700004u)), 0x401030u);

  testkit::CapturedOutput out;
  // A try block rather than EXPECT_THROW, since the code inside the exception is checked too.
  try {
    c<void(uint32_t)>("exit", 7u);
    ADD_FAILURE() << "exit returned";
  } catch (const ProcessEnded& e) {
    EXPECT_EQ(e.code, 7);
  }
  EXPECT_EQ(out.text(), "the game exited with code 7\n");
  // "library" was registered last and would come first if one list held all four routines.
  EXPECT_EQ(ran, (std::vector<std::string>{"third", "second", "first", "library"}));
}

TEST_F(StartupTest, AnExitFromAnExitRoutineRunsNothingTwice) {
  routine(0x401000, "first");
  // exit(9) runs "third" and then this routine, whose own exit(3) runs the remaining "first" and
  // ends the process. The exception unwinds through both calls, so 3 is reported and 9 never is.
  routine(0x401010, "second", [this] { c<void(uint32_t)>("exit", 3u); });
  routine(0x401020, "third");
  for (uint32_t r : {0x401000u, 0x401010u, 0x401020u}) c<int32_t(uint32_t)>("atexit", r);
  testkit::CapturedOutput out;
  EXPECT_THROW(c<void(uint32_t)>("exit", 9u), ProcessEnded);
  EXPECT_EQ(out.text(), "the game exited with code 3\n");
  EXPECT_EQ(ran, (std::vector<std::string>{"third", "second", "first"}));
}

TEST_F(StartupTest, CexitRunsTheListAndReturnsUnderscoreExitDoesNot) {
  routine(0x401000, "a");
  c<int32_t(uint32_t)>("atexit", 0x401000u);
  c<void()>("_cexit");
  // The first call has emptied the list, so the second finds nothing to run.
  c<void()>("_cexit");
  EXPECT_EQ(ran, (std::vector<std::string>{"a"})) << "each routine runs once";

  // The list still takes routines after _cexit. "b" stays in it, and the count of 1 below is the
  // earlier "a".
  routine(0x401010, "b");
  c<int32_t(uint32_t)>("atexit", 0x401010u);
  testkit::CapturedOutput out;
  EXPECT_THROW(c<void(uint32_t)>("_exit", 0xFFFFFFFFu), ProcessEnded);
  // The code is printed unsigned: 0xFFFFFFFF gives 4294967295, not -1.
  EXPECT_EQ(out.text(), "the game exited with code 4294967295\n");
  EXPECT_EQ(ran.size(), 1u) << "_exit runs no exit routine";
}

TEST_F(StartupTest, LibraryExitTablesGrowOnTheHeap) {
  // As a library's start-up leaves it: a 2-entry table, empty.
  const uint32_t table = c<uint32_t(uint32_t)>("malloc", 8u);
  // The two words are the table's begin and end; equal words mean an empty table, whatever room
  // the block has.
  plant_dwords(0x700000, {table, table});
  // Five routines 16 bytes apart, 0x401000 to 0x401040, named "0" to "4". The third no longer fits
  // the 8 bytes, so the table has to grow on the way.
  for (uint32_t r = 0x401000; r < 0x401000 + 5 * 16; r += 16) {
    routine(r, std::to_string((r - 0x401000) / 16));
    EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t)>("__dllonexit", r, 0x700000u, 0x700004u)), r);
  }
  // Growing may move the block, so the begin is read again and `table` is no longer used. Five
  // entries take 5 * 4 = 20 bytes, the last of them at offset 16.
  const uint32_t begin = ctx.read32(0x700000);
  EXPECT_EQ(ctx.read32(0x700004), begin + 20);
  EXPECT_EQ(ctx.read32(begin + 16), 0x401040u);
  c<void()>("_cexit");
  EXPECT_EQ(ran, (std::vector<std::string>{"4", "3", "2", "1", "0"}));

  plant_dwords(0x700010, {0x00680000, 0x00680000});  // no heap block
  // 0 tells the caller that nothing was registered, and the word at the table's address stays
  // untouched.
  EXPECT_EQ((c<uint32_t(uint32_t, uint32_t, uint32_t)>("__dllonexit", 0x401000u, 0x700010u, 0x700014u)), 0u);
  EXPECT_EQ(ctx.read32(0x00680000), 0u);
}

TEST_F(StartupTest, ArgumentsAndStartUpCells) {
  // fn gives the address of the cell, and reading the cell gives the address of the text.
  const uint32_t line = ctx.read32(fn("_acmdln"));
  EXPECT_NE(line, 0u);
  EXPECT_EQ(c<uint32_t()>("__p__acmdln"), fn("_acmdln"));
  EXPECT_EQ(c<uint32_t()>("__p__fmode"), fn("_fmode"));
  EXPECT_EQ(ctx.read32(fn("_fmode")), 0u);

  // Room for three result words: the argument count, argv and the environment.
  const uint32_t out = buffer(12, 0);
  EXPECT_EQ((c<int32_t(uint32_t, uint32_t, uint32_t, int32_t, uint32_t)>("__getmainargs", out, out + 4, out + 8, 0,
                                                                         0u)),
            0);
  EXPECT_EQ(ctx.read32(out), ctx.read32(fn("__argc")));
  EXPECT_EQ(ctx.read32(out + 4), ctx.read32(fn("__argv")));
  const uint32_t argv = ctx.read32(out + 4);
  EXPECT_EQ(ctx.read32(argv + 4 * ctx.read32(out)), 0u) << "argv ends with a null";
  // The word at out + 8 is the address of the environment's array, whose first entry is already
  // the closing null. The search for PATH below therefore finds nothing.
  EXPECT_EQ(ctx.read32(ctx.read32(out + 8)), 0u) << "an empty environment";
  EXPECT_EQ(c<uint32_t(uint32_t)>("getenv", text("PATH")), 0u);
}

// The arguments of the command line the library starts with: runs between
// blanks and tabs, double quotes grouping and dropped.
TEST_F(StartupTest, TheCommandLineIsSplitIntoArguments) {
  // The leading blanks make no argument and the tab separates like a blank. "a b" and the c that
  // touches it join to one argument, the empty quotes make an empty one, and the trailing blanks
  // add none: five in all.
  host().command_line = "  game.exe\t-x \"a b\"c \"\" last  ";
  host().command_line_a = 0;
  LoadedModule runtime;
  runtime.name = "msvcrt.dll";
  // The module gets no entry, so binding it also starts the library, and that fills these two
  // cells.
  runtime.exports = {{std::string("__argc"), 0x30008000, 1}, {std::string("__argv"), 0x30008010, 2}};
  host().modules.push_back(runtime);
  host().crt.reset();
  bind_crt_exports(ctx);

  const uint32_t argv = ctx.read32(0x30008010);
  const std::vector<std::string> expected = {"game.exe", "-x", "a bc", "", "last"};
  // An ASSERT, because the loop reads as many entries of argv as are expected.
  ASSERT_EQ(ctx.read32(0x30008000), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(read(ctx.read32(argv + 4 * static_cast<uint32_t>(i))), expected[i]) << "argument " << i;
  EXPECT_EQ(ctx.read32(argv + 4 * static_cast<uint32_t>(expected.size())), 0u) << "argv ends with a null";
  // Five arguments and the null take 4 * (5 + 1) = 24 bytes.
  EXPECT_EQ(guest_block_size(ctx, argv), 4 * (expected.size() + 1)) << "the array holds the arguments and the null";
}

TEST_F(StartupTest, TheCellFunctionsAnswerTheirCells) {
  const std::pair<const char*, const char*> cells[] = {
      {"__p__fmode", "_fmode"},     {"__p__commode", "_commode"}, {"__p___argc", "__argc"},
      {"__p___argv", "__argv"},     {"__p__acmdln", "_acmdln"},   {"__p__environ", "_environ"},
      {"__p___initenv", "__initenv"},
  };
  // The functions answer the address of the cell, not its content, so the guest can write through
  // it.
  for (const auto& [function, cell] : cells) EXPECT_EQ(c<uint32_t()>(function), fn(cell)) << function;
}

TEST_F(StartupTest, ARunTimeErrorStopsTheRunWithItsNumber) {
  EXPECT_FATAL((c<void(int32_t)>("_amsg_exit", 2)), "run-time error R6002");
}

TEST_F(StartupTest, ClockAndTimeFollowTheGamesClock) {
  start_scripted_clock(host(), 1000);
  // The step is in nanoseconds: 2,500,000,000 of them are 2500 ms.
  guest_clock_moves(host(), 2'500'000'000ull);
  EXPECT_EQ(c<int32_t()>("clock"), 2500) << "milliseconds since the run began";
  const uint32_t out = buffer(4);
  const uint32_t now = c<uint32_t(uint32_t)>("time", out);
  // Whole seconds only: the half second is dropped, which leaves 2.
  EXPECT_EQ(now, 883656000u + 2) << "1998-01-01 12:00 UTC and 2.5 s";
  EXPECT_EQ(ctx.read32(out), now);
}

TEST_F(StartupTest, DateAndTimeTextsAreTheGamesLocalTimeInNineBytes) {
  start_scripted_clock(host(), 1000);
  guest_clock_moves(host(), 2'500'000'000ull);
  // The expected texts are made from the same local time, so the test holds in any time zone.
  const std::tm local = sys::local_time(883656000 + 2);
  for (const auto& [function, format] : {std::pair{"_strdate", "%m/%d/%y"}, std::pair{"_strtime", "%H:%M:%S"}}) {
    SCOPED_TRACE(function);
    char expected[16];
    ASSERT_EQ(std::strftime(expected, sizeof expected, format, &local), 8u);
    const uint32_t out = buffer(12);
    EXPECT_EQ(c<uint32_t(uint32_t)>(function, out), out);
    EXPECT_EQ(read(out), expected);
    // Eight characters and the NUL fill bytes 0 to 8, so byte 9 still has the buffer's filling.
    EXPECT_EQ(ctx.read8(out + 9), 0xCC) << "nine bytes, the NUL among them";
  }
}

TEST_F(StartupTest, BindingInstallsKnownExportsAndTheEntryOnly) {
  LoadedModule m;
  m.name = "msvcrt.dll";
  m.base = 0x30000000;
  m.entry = 0x30001000;
  // One export of each kind: a function the layer has, a name it doesn't know, an export without a
  // name, and a data object.
  m.exports = {{std::string("strlen"), 0x30000100, 1},
               {std::string("_no_such_function"), 0x30000110, 2},
               {std::nullopt, 0x30000120, 3},
               {std::string("_iob"), 0x30008000, 4}};
  host().modules.push_back(m);
  LoadedModule other;
  other.name = "kernel32.dll";
  // The same name as in the C library, so a binding that went by the export's name alone would
  // install code here as well.
  other.exports = {{std::string("strlen"), 0x30100000, 1}};
  host().modules.push_back(other);
  // A fresh run: the layer's state starts over.
  host().crt.reset();
  bind_crt_exports(ctx);

  EXPECT_TRUE(ctx.functions.contains(0x30000100));
  EXPECT_FALSE(ctx.functions.contains(0x30000110)) << "an export the layer doesn't have stays without code";
  EXPECT_FALSE(ctx.functions.contains(0x30000120));
  EXPECT_FALSE(ctx.functions.contains(0x30100000)) << "other modules are left alone";
  EXPECT_TRUE(ctx.functions.contains(0x30001000)) << "the library start at the entry";
  EXPECT_EQ(ctx.read32(0x30008000 + 32 + 16), 0u) << "data is written when the library starts";

  // `other` was added last, so the C library is the module before it. Stream records are 32 bytes
  // long, which puts _file of the second at 32 + 16 and _flag of the third at 64 + 12.
  call_dll_entry(ctx, host().modules.size() - 2);
  EXPECT_EQ(ctx.eax, 1u) << "the entry answers TRUE";
  EXPECT_EQ(ctx.read32(0x30008000 + 32 + 16), 1u) << "_iob[1]._file";
  EXPECT_EQ(ctx.read32(0x30008000 + 64 + 12), 2u) << "_iob[2]._flag: written to";
  plant_cstr(0x700000, "four");
  EXPECT_EQ((call<Cdecl, uint32_t(uint32_t)>(0x30000100, 0x700000u)), 4u);
}

TEST_F(StartupTest, ALibraryWithoutAnEntryStartsWhenBound) {
  LoadedModule runtime;
  runtime.name = "msvcrt.dll";
  runtime.base = 0x30000000;
  runtime.exports = {{std::string("_iob"), 0x30008000, 1}};
  LoadedModule streams;
  streams.name = "msvcirt.dll";
  streams.base = 0x30100000;
  streams.exports = {{std::string("?cerr@@3Vostream_withassign@@A"), 0x30108000, 1},
                     {std::string("??6ostream@@QAEAAV0@PBD@Z"), 0x30100100, 2}};
  host().modules.push_back(runtime);
  host().modules.push_back(streams);
  host().crt.reset();
  bind_crt_exports(ctx);

  EXPECT_EQ(ctx.read32(0x30008000 + 32 + 16), 1u) << "_iob[1]._file, written by the C library's start";
  testkit::CapturedOutput err(stderr);
  // The exported cerr's address is passed as the object, and the operator answers that same
  // address so that calls can be chained.
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(0x30100100, 0x30108000u, text("cerr"))), 0x30108000u);
  EXPECT_EQ(err.text(), "cerr") << "the stream library's start knows its console streams";
}

// The layer laid out for tests as its header says: each library in a
// megabyte of its own, the functions 16 bytes apart, the data objects after
// them, each with its room, the entry between the two.
TEST_F(StartupTest, TheTestLayoutGivesEveryExportARoomOfItsOwn) {
  const std::pair<std::string, uint32_t> libraries[] = {{"msvcrt.dll", kCrtBase}, {"msvcirt.dll", kCrtBase + 0x100000}};
  for (const auto& [name, base] : libraries) {
    SCOPED_TRACE(name);
    // The number of modules stands for "not found" until the loop sets a real index.
    size_t index = host().modules.size();
    for (size_t i = 0; i < host().modules.size(); ++i) {
      if (host().modules[i].name == name) index = i;
    }
    ASSERT_LT(index, host().modules.size());
    const LoadedModule& module = host().modules[index];
    EXPECT_EQ(module.base, base);
    // 0 means that no function has been seen yet, so the first one isn't compared with a
    // predecessor.
    uint32_t next_function = 0, last_function = 0;
    std::vector<std::pair<uint32_t, uint32_t>> data;
    for (const CrtExportName& e : crt_export_names(name)) {
      const uint32_t at = fn(e.name);
      EXPECT_GE(at, base) << e.name;
      // A function has a data size of 0 and is counted with its 16 bytes.
      EXPECT_LE(at + std::max(e.data_size, 16u), base + 0x100000) << e.name;
      if (e.data_size != 0) {
        data.emplace_back(at, e.data_size);
        continue;
      }
      if (next_function != 0) {
        EXPECT_EQ(at, next_function) << e.name << ": functions 16 bytes apart";
      }
      next_function = at + 16;
      last_function = at;
    }
    ASSERT_FALSE(data.empty());
    // The names need not come in the order of their addresses, and the comparison of neighbours
    // below needs them sorted. Gaps between two objects are allowed, overlaps aren't.
    std::sort(data.begin(), data.end());
    for (size_t i = 1; i < data.size(); ++i)
      EXPECT_GE(data[i].first, data[i - 1].first + data[i - 1].second) << "the data object at " << data[i].first;
    EXPECT_GT(module.entry, last_function) << "the entry after the functions";
    EXPECT_LT(module.entry, data.front().first) << "the entry before the data";
    EXPECT_GT(data.front().first, last_function) << "the data after the functions";
    call_dll_entry(ctx, index);
    EXPECT_EQ(ctx.eax, 1u) << "the entry answers TRUE";
  }
}

TEST_F(StartupTest, ExportTablesKnowBothLibrariesByTheirExportedNames) {
  EXPECT_NE(crt_function("msvcrt.dll", "??2@YAPAXI@Z"), nullptr);
  EXPECT_NE(crt_function("msvcrt.dll", "_EH_prolog"), nullptr);
  EXPECT_NE(crt_function("msvcirt.dll", "?endl@@YAAAVostream@@AAV1@@Z"), nullptr);
  // A name is looked up in the named library alone: strlen is not found under the stream library,
  // nor endl under the C library.
  EXPECT_EQ(crt_function("msvcirt.dll", "strlen"), nullptr);
  EXPECT_EQ(crt_function("msvcrt.dll", "?endl@@YAAAVostream@@AAV1@@Z"), nullptr);
  EXPECT_EQ(crt_function("user32.dll", "strlen"), nullptr);
}

}  // namespace
}  // namespace recomp::crt_test
