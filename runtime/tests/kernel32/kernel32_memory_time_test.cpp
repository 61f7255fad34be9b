// kernel32: heaps, global and virtual memory, thread-local slots, clocks,
// sleeping and the fixed machine description.
#include <ctime>
#include <string>
#include <vector>

#include "guest_test.h"
#include "loader/imports.h"
#include "kernel32/kernel32.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

class Kernel32Test : public testkit::GuestTest {
 protected:
  static constexpr uint32_t kScratch = 0x00500000;

  // Calls a kernel32 function the way the game does: through an import
  // slot, stdcall, every argument a dword. The fixture's call checks that the
  // function removed exactly its arguments.
  template <class... A>
  uint32_t k32(std::string_view name, A... args) {
    return stdcall(kernel32_resolve(name), name, args...);
  }

  std::vector<uint8_t> bytes(uint32_t at, uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; ++i) out[i] = ctx.read8(at + i);
    return out;
  }
};

// ---- resolver and constant answers ----

TEST_F(Kernel32Test, ConstantAnswersRemoveTheirArgumentsAndAnswer) {
  struct Case {
    const char* name;
    uint32_t args;
    uint32_t result;
  } cases[] = {
      {"HeapCreate", 3, 1},         {"HeapDestroy", 1, 1},        {"HeapValidate", 3, 1},
      {"HeapCompact", 2, 0},        {"GlobalUnlock", 1, 1},       {"VirtualFree", 3, 1},
      {"IsBadReadPtr", 2, 0},       {"IsBadWritePtr", 2, 0},      {"IsBadCodePtr", 1, 0},
      {"TlsFree", 1, 1},            {"GetVersion", 0, 0xC0000A04}, {"Beep", 2, 1},
      {"GetACP", 0, 1252},          {"GetOEMCP", 0, 437},         {"IsValidCodePage", 1, 1},
      {"IsValidLocale", 2, 1},      {"GetUserDefaultLCID", 0, 1033}, {"GetSystemDefaultLangID", 0, 1033},
  };
  for (const Case& c : cases) {
    GuestFn f = kernel32_resolve(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    const uint32_t esp = ctx.esp;
    for (uint32_t i = 0; i < c.args; ++i) ctx.push32(0xDEAD0000 + i);
    ctx.push32(0);  // return address
    ctx.eax = 0x12345678;
    f(ctx);
    EXPECT_EQ(ctx.eax, c.result) << c.name;
    EXPECT_EQ(ctx.esp, esp) << c.name;
  }
}

TEST_F(Kernel32Test, ResolvesExactNamesOnly) {
  for (const char* name : {"HeapAlloc", "GlobalReAlloc", "VirtualAlloc", "TlsGetValue", "InterlockedDecrement",
                           "GetTickCount", "Sleep", "GetLocalTime", "FileTimeToSystemTime", "GetVersionExA",
                           "GlobalMemoryStatus", "OutputDebugStringA", "GetLocaleInfoW", "GetCPInfo",
                           "MultiByteToWideChar", "LCMapStringW", "CompareStringA", "lstrcatA"})
    EXPECT_NE(kernel32_resolve(name), nullptr) << name;
  for (const char* name : {"heapalloc", "LocalAlloc", "CompareStringW", "lstrlen", "GetTickCount "})
    EXPECT_EQ(kernel32_resolve(name), nullptr) << name;
}

// ---- heaps and global memory ----

TEST_F(Kernel32Test, HeapZeroMemoryClearsAReusedBlock) {
  use_unguarded_heap();  // the game's heap: a freed block is handed out again at once, as it was
  const uint32_t first = k32("HeapAlloc", 1, 0, 10);
  guest_memset(ctx, first, 10, 0xAA);
  k32("HeapFree", 1, 0, first);
  const uint32_t again = k32("HeapAlloc", 1, 8, 10);
  ASSERT_EQ(again, first);  // the free list gives the block back
  EXPECT_EQ(bytes(again, 10), std::vector<uint8_t>(10, 0));

  // Without the flag the block keeps what it held.
  guest_memset(ctx, again, 10, 0xAA);
  k32("HeapFree", 1, 0, again);
  EXPECT_EQ(bytes(k32("HeapAlloc", 1, 0, 10), 10), std::vector<uint8_t>(10, 0xAA));
}

TEST_F(Kernel32Test, HeapSizeReportsTheRequestedSize) {
  const uint32_t block = k32("HeapAlloc", 1, 0, 37);
  EXPECT_EQ(k32("HeapSize", 1, 0, block), 37u);
  EXPECT_EQ(k32("HeapFree", 1, 0, 0), 1u);  // a null pointer is ignored
}

TEST_F(Kernel32Test, HeapReAllocMovesAndKeepsWhatFits) {
  struct Case {
    uint32_t from, to, flags;
    uint32_t zeroed_tail;  // bytes after the kept ones that must read 0
  } cases[] = {
      {100, 40, 0, 0},
      {40, 100, 8, 60},
      {16, 16, 0, 0},
  };
  for (const Case& c : cases) {
    const uint32_t old_block = k32("HeapAlloc", 1, 0, c.from);
    for (uint32_t i = 0; i < c.from; ++i) ctx.write8(old_block + i, static_cast<uint8_t>(i + 1));
    // Make the new block a used one, so zeroing is the function's doing.
    const uint32_t dirty = k32("HeapAlloc", 1, 0, c.to);
    guest_memset(ctx, dirty, c.to, 0xEE);
    k32("HeapFree", 1, 0, dirty);

    const uint32_t moved = k32("HeapReAlloc", 1, c.flags, old_block, c.to);
    EXPECT_NE(moved, old_block);
    EXPECT_EQ(k32("HeapSize", 1, 0, moved), c.to);
    const uint32_t kept = std::min(c.from, c.to);
    for (uint32_t i = 0; i < kept; ++i) ASSERT_EQ(ctx.read8(moved + i), i + 1) << c.from << "->" << c.to;
    EXPECT_EQ(bytes(moved + kept, c.zeroed_tail), std::vector<uint8_t>(c.zeroed_tail, 0));
    EXPECT_FALSE(host().heap.live_blocks.count(old_block)) << "the old block goes back to the heap";
  }
  // Without HEAP_ZERO_MEMORY the grown part is left as the heap gives it.
  const uint32_t small = k32("HeapAlloc", 1, 0, 8);
  const uint32_t grown = k32("HeapReAlloc", 1, 0, small, 64);
  EXPECT_NE(bytes(grown + 8, 56), std::vector<uint8_t>(56, 0));
}

TEST_F(Kernel32Test, ReallocatingSomethingThatIsNoBlockCopiesNothing) {
  // A pointer the heap never handed out has no header to trust: a header
  // word claiming a huge size must not be copied from.
  plant32(kScratch + 0x100 - 12, 0x7FFFFFFF);
  guest_memset(ctx, kScratch + 0x100, 64, 0x55);
  const uint32_t block = k32("HeapReAlloc", 1, 8, kScratch + 0x100, 32);
  EXPECT_EQ(bytes(block, 32), std::vector<uint8_t>(32, 0));

  const uint32_t from_null = k32("GlobalReAlloc", 0, 24, 0);
  EXPECT_EQ(bytes(from_null, 24), std::vector<uint8_t>(24, 0));
}

TEST_F(Kernel32Test, GlobalMemoryIsZeroedAndItsHandleIsItsAddress) {
  reuse_freed_blocks_at_once();  // the game's heap hands a freed block out again at once
  const uint32_t dirty = k32("HeapAlloc", 1, 0, 20);
  guest_memset(ctx, dirty, 20, 0xCC);
  k32("HeapFree", 1, 0, dirty);

  const uint32_t h = k32("GlobalAlloc", 0x0002 /* GMEM_MOVEABLE */, 20);
  EXPECT_EQ(h, dirty);
  EXPECT_EQ(bytes(h, 20), std::vector<uint8_t>(20, 0));
  EXPECT_EQ(k32("GlobalLock", h), h);
  EXPECT_EQ(k32("GlobalHandle", h), h);

  ctx.write32(h, 0x11223344);
  const uint32_t grown = k32("GlobalReAlloc", h, 40, 0);
  EXPECT_EQ(ctx.read32(grown), 0x11223344u);
  EXPECT_EQ(bytes(grown + 20, 20), std::vector<uint8_t>(20, 0));
  EXPECT_EQ(k32("GlobalFree", grown), 0u);
  EXPECT_FALSE(host().heap.live_blocks.count(grown));
}

// ---- virtual memory ----

TEST_F(Kernel32Test, VirtualAllocHandsOutRegionsOn64KiBBoundaries) {
  EXPECT_EQ(k32("VirtualAlloc", 0, 100, 0x1000, 4), 0x60000000u);
  EXPECT_EQ(k32("VirtualAlloc", 0, 0x10000, 0x1000, 4), 0x60010000u);
  EXPECT_EQ(k32("VirtualAlloc", 0, 0x10001, 0x1000, 4), 0x60020000u);
  EXPECT_EQ(k32("VirtualAlloc", 0, 1, 0x1000, 4), 0x60040000u);
  // A chosen address is answered as it is and leaves the mark alone.
  EXPECT_EQ(k32("VirtualAlloc", 0x12340000, 0x5000, 0x1000, 4), 0x12340000u);
  EXPECT_EQ(host().virtual_memory_position, 0x60050000u);
}

TEST_F(Kernel32Test, VirtualAllocNeverReachesTheGuestStack) {
  host().virtual_memory_position = 0x6FB00000;
  EXPECT_EQ(k32("VirtualAlloc", 0, 0x100000, 0x1000, 4), 0x6FB00000u);  // ends right at the stack
  EXPECT_EQ(k32("VirtualAlloc", 0, 1, 0x1000, 4), 0u);
  EXPECT_EQ(host().last_error, 8u);  // ERROR_NOT_ENOUGH_MEMORY
  host().virtual_memory_position = 0x60000000;
  EXPECT_EQ(k32("VirtualAlloc", 0, 0xFFFFFFFF, 0x1000, 4), 0u);  // no wrap-around to a small region
  EXPECT_EQ(host().virtual_memory_position, 0x60000000u);
}

// ---- thread-local slots and interlocked counters ----

TEST_F(Kernel32Test, ThreadLocalSlots) {
  EXPECT_EQ(k32("TlsAlloc"), 0u);
  EXPECT_EQ(k32("TlsAlloc"), 1u);
  host().last_error = 5;
  EXPECT_EQ(k32("TlsGetValue", 1), 0u);
  EXPECT_EQ(host().last_error, 0u);
  EXPECT_EQ(k32("TlsSetValue", 1, 0xCAFE), 1u);
  EXPECT_EQ(k32("TlsGetValue", 1), 0xCAFEu);
  EXPECT_EQ(k32("TlsGetValue", 0), 0u);
  EXPECT_EQ(k32("TlsFree", 0), 1u);
  EXPECT_EQ(k32("TlsAlloc"), 2u);  // a freed index isn't handed out again
}

TEST_F(Kernel32Test, ThreadLocalSlotsNeverAllocatedStopTheRun) {
  k32("TlsAlloc");
  EXPECT_FATAL(k32("TlsGetValue", 1), "TlsGetValue of thread-local slot 1, which TlsAlloc never gave out");
  EXPECT_FATAL(k32("TlsSetValue", 7, 1), "TlsSetValue of thread-local slot 7");
}

TEST_F(Kernel32Test, InterlockedCountersWrapAt32Bits) {
  struct Case {
    const char* name;
    uint32_t before, after;
  } cases[] = {
      {"InterlockedDecrement", 1, 0},
      {"InterlockedDecrement", 0, 0xFFFFFFFF},
      {"InterlockedIncrement", 0xFFFFFFFF, 0},
      {"InterlockedIncrement", 0x7FFFFFFF, 0x80000000},
  };
  for (const Case& c : cases) {
    plant32(kScratch, c.before);
    EXPECT_EQ(k32(c.name, kScratch), c.after) << c.name << " " << c.before;
    EXPECT_EQ(ctx.read32(kScratch), c.after);
  }
}

// ---- clocks and sleeping ----

// A clock that only moves when the test or a sleep moves it.
class Kernel32ClockTest : public Kernel32Test {
 protected:
  void SetUp() override {
    saved_ = sys::hooks();
    sys::hooks().monotonic_ns = [this] { return now; };
    sys::hooks().sleep_ns = [this](uint64_t ns) {
      slept.push_back(ns);
      now += ns;
    };
    now = 1'000'000'000'000ull;
    host().clocks.start_ns = now;
  }
  void TearDown() override { sys::hooks() = saved_; }

  uint64_t now = 0;
  std::vector<uint64_t> slept;

 private:
  sys::Hooks saved_;
};

TEST_F(Kernel32ClockTest, TickCountCountsMillisecondsFromTheStart) {
  now += 1'999'999;
  EXPECT_EQ(k32("GetTickCount"), 1u);
  now += 1;
  EXPECT_EQ(k32("GetTickCount"), 2u);
  now = host().clocks.start_ns + ((uint64_t{1} << 32) + 7) * 1'000'000;
  EXPECT_EQ(k32("GetTickCount"), 7u);  // wraps after about 49.7 days
  EXPECT_TRUE(slept.empty());
}

TEST_F(Kernel32ClockTest, RepeatedReadingsYieldFromTheEighthRepeatOn) {
  now += 5'000'000;
  ASSERT_EQ(k32("GetTickCount"), 5u);  // a new value
  for (int repeat = 1; repeat <= 10; ++repeat) {
    EXPECT_EQ(k32("GetTickCount"), 5u) << "repeat " << repeat;
    EXPECT_EQ(slept.size(), repeat < 8 ? 0u : static_cast<size_t>(repeat - 7)) << "repeat " << repeat;
  }
  EXPECT_EQ(slept, std::vector<uint64_t>(3, 200'000));
  EXPECT_EQ(host().clocks.idle_total_ns, 600'000u);

  // A new reading starts the count again.
  now = host().clocks.start_ns + 6'000'000;
  slept.clear();
  ASSERT_EQ(k32("GetTickCount"), 6u);
  for (int repeat = 1; repeat <= 7; ++repeat) k32("GetTickCount");
  EXPECT_TRUE(slept.empty());
  EXPECT_EQ(k32("GetTickCount"), 6u);
  EXPECT_EQ(slept.size(), 1u);
}

TEST_F(Kernel32ClockTest, SleepCountsTheTimeSleptAsIdle) {
  host().clocks.idle_total_ns = 1000;
  EXPECT_EQ(k32("Sleep", 16), 0u);
  EXPECT_EQ(slept, std::vector<uint64_t>{16'000'000});
  EXPECT_EQ(host().clocks.idle_total_ns, 16'001'000u);
  k32("Sleep", 0);  // only gives up the time slice
  EXPECT_EQ(slept.back(), 0u);
  EXPECT_EQ(host().clocks.idle_total_ns, 16'001'000u);
}

TEST_F(Kernel32Test, SleepOnTheRealClockAddsAtLeastWhatWasAsked) {
  const uint64_t before = host().clocks.idle_total_ns;
  k32("Sleep", 16);
  EXPECT_GE(host().clocks.idle_total_ns - before, 16'000'000u);
}

// ---- calendar ----

struct SystemTime {
  uint16_t year, month, day_of_week, day, hour, minute, second, ms;
  bool operator==(const SystemTime&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SystemTime& t) {
  return os << t.year << "-" << t.month << "-" << t.day << " (" << t.day_of_week << ") " << t.hour << ":"
            << t.minute << ":" << t.second << "." << t.ms;
}

SystemTime read_system_time(const GuestContext& ctx, uint32_t at) {
  return {ctx.read16(at),      ctx.read16(at + 2),  ctx.read16(at + 4),  ctx.read16(at + 6),
          ctx.read16(at + 8),  ctx.read16(at + 10), ctx.read16(at + 12), ctx.read16(at + 14)};
}

TEST_F(Kernel32Test, FileTimeToSystemTimeBreaksTicksIntoTheCalendar) {
  struct Case {
    uint64_t file_time;
    SystemTime expected;
  } cases[] = {
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {0, {1970, 1, 4, 1, 0, 0, 0, 0}},  // before 1970 counts as 1970
      {125910720000000000ull, {1999, 12, 5, 31, 0, 0, 0, 0}},
      {125963012967890000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},  // leap day of a 400-year
      {157521023999990000ull, {2100, 3, 1, 1, 23, 59, 59, 999}},   // 2100 has no 29 February
  };
  for (const Case& c : cases) {
    ctx.write64(kScratch, c.file_time);
    EXPECT_EQ(k32("FileTimeToSystemTime", kScratch, kScratch + 0x10), 1u);
    EXPECT_EQ(read_system_time(ctx, kScratch + 0x10), c.expected) << c.file_time;
  }
}

TEST_F(Kernel32Test, LocalTimeIsUtc) {
  ctx.write64(kScratch, 0x0123456789ABCDEFull);
  EXPECT_EQ(k32("FileTimeToLocalFileTime", kScratch, kScratch + 8), 1u);
  EXPECT_EQ(ctx.read64(kScratch + 8), 0x0123456789ABCDEFull);

  std::time_t t = std::time(nullptr);
  const std::tm utc = *std::gmtime(&t);
  for (const char* name : {"GetLocalTime", "GetSystemTime"}) {
    EXPECT_EQ(k32(name, kScratch + 0x20), 0u);
    SystemTime st = read_system_time(ctx, kScratch + 0x20);
    EXPECT_EQ(st.year, utc.tm_year + 1900) << name;
    EXPECT_EQ(st.month, utc.tm_mon + 1) << name;
    EXPECT_LT(st.day_of_week, 7) << name;
    EXPECT_LT(st.hour, 24);
    EXPECT_LT(st.ms, 1000);
  }
}

TEST_F(Kernel32Test, TimeZoneIsUtcWithoutNames) {
  guest_memset(ctx, kScratch, 180, 0x77);
  EXPECT_EQ(k32("GetTimeZoneInformation", kScratch), 0u);
  EXPECT_EQ(bytes(kScratch, 172), std::vector<uint8_t>(172, 0));
  EXPECT_EQ(ctx.read8(kScratch + 172), 0x77);
}

// On a script's clock the host's time moves nothing: the tick count starts
// at the script's number and moves by what the game waits (sleeps, polls in
// vain) and at its frames, the game's pace after the last paced frame and
// 1/60 s after the last frame shown; the host still sleeps as asked. The
// date starts at noon on 1 January 1998.
TEST_F(Kernel32ClockTest, AScriptsClockMovesOnlyAsTheGameWaits) {
  start_scripted_clock(host(), 60000);
  now += 5'000'000'000;
  EXPECT_EQ(k32("GetTickCount"), 60000u);
  EXPECT_EQ(k32("Sleep", 16), 0u);
  EXPECT_EQ(slept, std::vector<uint64_t>{16'000'000});
  EXPECT_EQ(k32("GetTickCount"), 60016u);
  // A loop polling for the next millisecond: the first reading, seven
  // repeats, then five of 0.2 ms each.
  int readings = 1;
  while (k32("GetTickCount") == 60016u) ++readings;
  EXPECT_EQ(readings, 13);
  constexpr uint64_t kPeriod30 = 33'333'333;
  guest_frame_paced(host(), kPeriod30);  // 33.3 ms after the start
  EXPECT_EQ(k32("GetTickCount"), 60033u);
  guest_frame_shown(host());  // already later than 1/60 s after the start
  EXPECT_EQ(k32("GetTickCount"), 60033u);
  guest_frame_shown(host());
  EXPECT_EQ(k32("GetTickCount"), 60050u);
  guest_frame_paced(host(), kPeriod30);
  EXPECT_EQ(k32("GetTickCount"), 60066u);
  EXPECT_EQ(guest_clock_ns(host()), host().clocks.start_ns + 2 * kPeriod30);
  EXPECT_EQ(k32("GetSystemTime", kScratch), 0u);
  EXPECT_EQ(read_system_time(ctx, kScratch), (SystemTime{1998, 1, 4, 1, 12, 0, 0, 66}));
}

// ---- the machine ----

TEST_F(Kernel32Test, DescribesWindows98OnOnePentium) {
  guest_memset(ctx, kScratch, 0x100, 0x77);
  plant32(kScratch, 148);  // dwOSVersionInfoSize
  EXPECT_EQ(k32("GetVersionExA", kScratch), 1u);
  EXPECT_EQ(ctx.read32(kScratch), 148u);
  EXPECT_EQ(ctx.read32(kScratch + 4), 4u);
  EXPECT_EQ(ctx.read32(kScratch + 8), 10u);
  EXPECT_EQ(ctx.read32(kScratch + 12), 1998u);
  EXPECT_EQ(ctx.read32(kScratch + 16), 1u);
  EXPECT_EQ(ctx.read8(kScratch + 20), 0u);
  EXPECT_EQ(ctx.read8(kScratch + 21), 0x77);  // nothing else written

  const uint32_t info = kScratch + 0x100;
  guest_memset(ctx, info, 40, 0x77);
  EXPECT_EQ(k32("GetSystemInfo", info), 0u);
  const uint32_t expected[9] = {0, 4096, 0x10000, 0x7FFF0000, 1, 1, 586, 0x10000, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ctx.read32(info + 4 * i), expected[i]) << "SYSTEM_INFO +" << 4 * i;
  EXPECT_EQ(ctx.read32(info + 36), 0x77777777u);

  const uint32_t status = kScratch + 0x200;
  EXPECT_EQ(k32("GlobalMemoryStatus", status), 0u);
  EXPECT_EQ(ctx.read32(status), 32u);
  EXPECT_EQ(ctx.read32(status + 4), 50u);
  for (uint32_t at = 8; at < 32; at += 4) EXPECT_EQ(ctx.read32(status + at), 0x4000000u);
}

TEST_F(Kernel32Test, DebugTextIsPrintedOnlyWhileTracing) {
  plant_cstr(kScratch, "level loaded \r\n\t ");
  {
    testkit::CapturedOutput out;
    k32("OutputDebugStringA", kScratch);
    EXPECT_EQ(out.text(), "");
  }
  ctx.trace_imports = 1;
  ctx.trace_filter = "no such slot";  // keeps the import trace's own line out
  testkit::CapturedOutput out;
  EXPECT_EQ(k32("OutputDebugStringA", kScratch), 0u);
  EXPECT_EQ(out.text(), "  debug: level loaded\n");
}

}  // namespace
