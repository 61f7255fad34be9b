// Dispatch by guest address: import slots, translated functions, the import
// trace, watched functions, entry counting and the stops.
#include "cpu/dispatch.h"

#include "guest_test.h"
#include "loader/imports.h"

namespace recomp {
namespace {

using testkit::CapturedOutput;

class Dispatch : public testkit::GuestTest {};

void answer_seven(GuestContext& ctx) {
  ctx.eax = 7;
  ctx.esp += 4;
}

TEST_F(Dispatch, SlotBaseIsSlotZeroAndTheAddressBelowIsTranslatedCode) {
  plant_import("kernel32.dll!GetTickCount", answer_seven);
  ctx.push32(0);
  call_guest_address(ctx, 0xF0000000u);
  EXPECT_EQ(ctx.eax, 7u);

  fake(0xEFFFFFFFu).returns(9);
  ctx.push32(0);
  call_guest_address(ctx, 0xEFFFFFFFu);
  EXPECT_EQ(ctx.eax, 9u);
  EXPECT_EQ(ctx.esp, kInitialEsp);
}

TEST_F(Dispatch, Stops) {
  plant_import("ddraw.dll!DirectDrawEnumerateA", nullptr);
  EXPECT_EQ(testkit::fatal_message([&] { call_guest_address(ctx, 0xF0000000u); }),
            "the runtime doesn't have ddraw.dll!DirectDrawEnumerateA yet");
  EXPECT_FATAL(call_guest_address(ctx, 0xF0000001u), "import slot 1");
  EXPECT_EQ(testkit::fatal_message([&] { call_guest_address(ctx, 0x4012abu); }),
            "no recompiled code at 0x004012ab: discovery missed it");
  EXPECT_EQ(testkit::fatal_message([&] { raise_untranslated(ctx, 0x40a0f3, "Int3"); }),
            "Int3 at 0x0040a0f3 isn't translated yet");
}

TEST_F(Dispatch, ImportTraceFollowsTheFilter) {
  uint32_t draw = plant_import("ddraw.dll!DrawSomething", answer_seven);
  uint32_t tick = plant_import("kernel32.dll!GetTickCount", answer_seven);
  ctx.trace_imports = 1;
  auto trace_both = [&] {
    CapturedOutput out;
    for (uint32_t slot : {draw, tick}) {
      ctx.push32(0x30);
      ctx.push32(0x2f);
      ctx.push32(0x1a);
      ctx.push32(0x401234);  // return address
      call_guest_address(ctx, slot);
      ctx.esp += 12;
    }
    return out.text();
  };
  const std::string both =
      "ddraw.dll!DrawSomething [1a, 2f, 30] from 0x401234\n"
      "kernel32.dll!GetTickCount [1a, 2f, 30] from 0x401234\n";
  struct Case {
    std::optional<std::string> filter;
    std::string expected;
  } cases[] = {
      {std::nullopt, both},                                                  // RECOMP_TRACE=1
      {std::string(), both},                                                 // RECOMP_TRACE=
      {std::string("Draw"), "ddraw.dll!DrawSomething [1a, 2f, 30] from 0x401234\n"},
      {std::string("draw"), "ddraw.dll!DrawSomething [1a, 2f, 30] from 0x401234\n"},  // in "ddraw.dll"
      {std::string("DRAW"), ""},
  };
  for (const Case& c : cases) {
    ctx.trace_filter = c.filter;
    EXPECT_EQ(trace_both(), c.expected) << c.filter.value_or("(absent)");
  }
}

TEST_F(Dispatch, WatchedFunctionPrintsItsFirstThreeCalls) {
  ctx.watched[0x14001000] = "LoadThing";
  fake(0x14001000).does([](GuestContext& c) {
    c.write32(0x20000100, 0xabc);  // an out-parameter, shown after the call
    c.eax = 0x55;
  });
  for (uint32_t k = 1; k < 9; ++k) plant32(0x20000100 + 4 * k, 0x10 + k);  // the dump's step shows
  CapturedOutput out;
  for (int i = 0; i < 5; ++i) {
    ctx.push32(7);            // arg 7
    ctx.push32(0x500000);     // arg 6: an address, but past the five arguments dumped
    ctx.push32(0x400000);     // arg 5: the lowest address dumped
    ctx.push32(0x3fffff);     // arg 4: just below the guest addresses, not dumped
    ctx.push32(0x70000000);   // arg 3: just past them, not dumped
    ctx.push32(0x20000100);   // arg 2: dumped after the call
    ctx.push32(0x3fc00000);   // arg 1: 1.5 as a float, and it looks like an address too
    ctx.push32(0x401000);
    call_guest_address(ctx, 0x14001000);
    ctx.esp += 28;
  }
  std::string text = out.text();
  EXPECT_EQ(ctx.watched_calls[0x14001000], 5u);
  const std::string one_call =
      "LoadThing(3fc00000, 20000100, 70000000, 3fffff, 400000, 500000, 7) floats (1.500, 0.000, "
      "158456325028528675187087900672.000, 0.000, 0.000, 0.000, 0.000)\n"
      "  = eax 55 st0 0.0000 top 0\n"
      "    [3fc00000]: 0 0 0 0 0 0 0 0 0\n"
      "    [20000100]: abc 11 12 13 14 15 16 17 18\n"
      "    [400000]: 0 0 0 0 0 0 0 0 0\n";
  EXPECT_EQ(text, one_call + one_call + one_call);

  // The highest address dumped.
  ctx.watched[0x14002000] = "SaveThing";
  fake(0x14002000);
  plant32(0x6fffffff, 0x99);
  CapturedOutput last;
  for (uint32_t arg : {0u, 0u, 0u, 0u, 0x6fffffffu}) ctx.push32(arg);
  ctx.push32(0x401000);
  call_guest_address(ctx, 0x14002000);
  ctx.esp += 20;
  EXPECT_THAT(last.text(), testing::EndsWith("\n    [6fffffff]: 99 0 0 0 0 0 0 0 0\n"));
}

TEST_F(Dispatch, HexTexts) {
  EXPECT_EQ(hex8(0x1a), "0x0000001a");
  EXPECT_EQ(hex_short(0x1a), "0x1a");
  EXPECT_EQ(hex_short(0xFFFFFFFFu), "0xffffffff");
}

TEST_F(Dispatch, TraceHookCountsEntriesAndReportsGameErrors) {
  trace_hook(ctx, 0x401000);
  trace_hook(ctx, 0x401000);
  EXPECT_EQ(ctx.hit_counts[0x401000], 2u);

  ctx.error_report_address = 0x402000;
  plant_cstr(0x400000, "bad unit id \xe9");  // a Latin-1 letter: printed as UTF-8
  std::string long_text(100, 'x');
  plant_cstr(0x500000, long_text);
  ctx.push32(0x6FFFFFFF);  // the highest address read as a string: holds nothing
  ctx.push32(0x500000);
  ctx.push32(0x3FFFFF);
  ctx.push32(0x400000);
  ctx.push32(0x70000000);
  ctx.push32(0x4055aa);
  CapturedOutput out;
  trace_hook(ctx, 0x402000);
  EXPECT_EQ(out.text(), "game error from 0x4055aa: 0x70000000 | bad unit id \xc3\xa9 | 0x3fffff | " +
                            std::string(80, 'x') + " | \n");
  EXPECT_EQ(ctx.hit_counts[0x402000], 1u);
}

// Where the map's table of 64 slots puts an address first: the top six bits
// of its Fibonacci hash.
size_t home_in_64(uint32_t address) { return static_cast<uint32_t>(address * 0x9E3779B1u) >> 26; }

TEST_F(Dispatch, FunctionMapErasureMovesBackTheEntriesThatWrappedPastTheEnd) {
  // Two addresses whose home is the last slot (the second wraps to slot 0)
  // and one whose home is slot 0 (pushed to slot 1).
  std::vector<uint32_t> last, first;
  for (uint32_t a = 0x400000u; last.size() < 2 || first.empty(); a += 16) {
    if (home_in_64(a) == 63 && last.size() < 2) last.push_back(a);
    if (home_in_64(a) == 0 && first.empty()) first.push_back(a);
  }
  GuestFn fns[3] = {answer_seven, [](GuestContext&) {}, [](GuestContext& c) { c.eax = 1; }};
  FunctionMap map;
  map.set(last[0], fns[0]);
  map.set(last[1], fns[1]);
  map.set(first[0], fns[2]);
  EXPECT_EQ(map.erase(last[0]), fns[0]);
  EXPECT_EQ(map.find(last[1]), fns[1]);
  EXPECT_EQ(map.find(first[0]), fns[2]);
  EXPECT_EQ(map.size(), 2u);
  // Setting nothing at an address erases it, and gives back what was there.
  EXPECT_EQ(map.set(last[1], nullptr), fns[1]);
  EXPECT_EQ(map.find(last[1]), nullptr);
  EXPECT_EQ(map.find(first[0]), fns[2]);
  EXPECT_EQ(map.size(), 1u);
}

TEST_F(Dispatch, FunctionMapKeepsEveryEntryThroughGrowthAndErasure) {
  FunctionMap map;
  std::unordered_map<uint32_t, GuestFn> model;
  GuestFn fns[] = {answer_seven, nullptr};
  fns[1] = [](GuestContext&) {};
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    uint32_t address = 0x400000u + (x >> 12) % 5000 * 16;  // many collisions, many repeats
    if (x & 0x100) {
      map.set(address, fns[x & 1]);
      model[address] = fns[x & 1];
    } else {
      EXPECT_EQ(map.erase(address), model.count(address) ? model[address] : nullptr);
      model.erase(address);
    }
  }
  EXPECT_EQ(map.size(), model.size());
  for (uint32_t a = 0x400000u; a < 0x400000u + 5000 * 16; a += 16)
    ASSERT_EQ(map.find(a), model.count(a) ? model[a] : nullptr) << std::hex << a;
}

}  // namespace
}  // namespace recomp
