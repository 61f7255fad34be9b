// Dispatch by guest address: import slots, translated functions, the import
// trace, watched functions, entry counting and the stops.
#include "cpu/dispatch.h"

#include "guest_test.h"
#include "host/imports.h"

namespace recomp {
namespace {

using testkit::CapturedOutput;

class Dispatch : public testkit::GuestTest {};

// Pops just the return address, as a plain RET does, and leaves the arguments on the stack. A test
// that pushes arguments before calling this stub must add their size to ESP itself.
void answer_seven(GuestContext& ctx) {
  ctx.eax = 7;
  ctx.esp += 4;
}

TEST_F(Dispatch, SlotBaseIsSlotZeroAndTheAddressBelowIsTranslatedCode) {
  // The first planted import gets slot 0, which is what makes it answer at 0xF0000000.
  plant_import("kernel32.dll!GetTickCount", answer_seven);
  // Stands in for the return address that the callee pops. Without it ESP would end 4 bytes too
  // high and the last check would fail.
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
  // A null function registers the name alone, so the stop can say which import is absent.
  plant_import("ddraw.dll!DirectDrawEnumerateA", nullptr);
  EXPECT_EQ(testkit::fatal_message([&] { call_guest_address(ctx, 0xF0000000u); }),
            "the runtime doesn't have ddraw.dll!DirectDrawEnumerateA yet");
  // Slots lie one address apart, so 0xF0000001 is slot 1, and only slot 0 was planted.
  EXPECT_FATAL(call_guest_address(ctx, 0xF0000001u), "import slot 1");
  // This address lies below the slot base and has no function registered, so it takes the
  // failed-lookup path for translated code.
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
    // Made anew for each run, so the text holds only the two calls below.
    CapturedOutput out;
    for (uint32_t slot : {draw, tick}) {
      // Pushed right to left: from ESP up the stack then reads return address, 1a, 2f, 30, the
      // order in which the trace prints them.
      ctx.push32(0x30);
      ctx.push32(0x2f);
      ctx.push32(0x1a);
      ctx.push32(0x401234);  // return address
      call_guest_address(ctx, slot);
      // The stub popped only the return address. Without this, the three arguments would stay
      // behind and each call would leave ESP 12 bytes lower.
      ctx.esp += 12;
    }
    return out.text();
  };
  const std::string both =
      "ddraw.dll!DrawSomething [1a, 2f, 30] from 0x401234\n"
      "kernel32.dll!GetTickCount [1a, 2f, 30] from 0x401234\n";
  // A given filter is matched as a case-sensitive part of the whole "dll!name" text, so "Draw"
  // picks one import by its function name and "DRAW" picks none.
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
  CapturedOutput out;
  // Two calls more than are printed, to show that the counter goes on to 5 after the output has
  // stopped.
  for (int i = 0; i < 5; ++i) {
    ctx.push32(0x70000000);   // arg 3: just past the guest addresses, not dumped
    ctx.push32(0x20000100);   // arg 2: dumped after the call
    ctx.push32(0x3fc00000);   // arg 1: 1.5 as a float, and it looks like an address too
    ctx.push32(0x401000);
    call_guest_address(ctx, 0x14001000);
    ctx.esp += 12;
  }
  std::string text = out.text();
  EXPECT_EQ(ctx.watched_calls[0x14001000], 5u);
  // Seven dwords are printed although three were pushed; the other four are read from above the
  // test's starting ESP and are zero. The same bits are shown as floats: 0x20000100 is about
  // 1e-19, hence 0.000. Arguments that look like guest addresses get a dump of nine dwords.
  const std::string one_call =
      "LoadThing(3fc00000, 20000100, 70000000, 0, 0, 0, 0) floats (1.500, 0.000, "
      "158456325028528675187087900672.000, 0.000, 0.000, 0.000, 0.000)\n"
      "  = eax 55 st0 0.0000 top 0\n"
      "    [3fc00000]: 0 0 0 0 0 0 0 0 0\n"
      "    [20000100]: abc 0 0 0 0 0 0 0 0\n";
  EXPECT_EQ(text, one_call + one_call + one_call);
}

TEST_F(Dispatch, TraceHookCountsEntriesAndReportsGameErrors) {
  trace_hook(ctx, 0x401000);
  trace_hook(ctx, 0x401000);
  EXPECT_EQ(ctx.hit_counts[0x401000], 2u);

  // Entering this address makes the hook print the caller and five stack arguments, besides
  // counting the entry.
  ctx.error_report_address = 0x402000;
  plant_cstr(0x400000, "bad unit id");
  // Longer than the 80 characters the report keeps of one string.
  std::string long_text(100, 'x');
  plant_cstr(0x500000, long_text);
  ctx.push32(0x6FFFFFFF);  // the highest address read as a string: holds nothing
  ctx.push32(0x500000);
  // One below 0x400000, the lowest address read as a string, so it is printed as a number.
  // 0x70000000 is printed so too, being one past the highest.
  ctx.push32(0x3FFFFF);
  ctx.push32(0x400000);
  ctx.push32(0x70000000);
  ctx.push32(0x4055aa);
  CapturedOutput out;
  trace_hook(ctx, 0x402000);
  EXPECT_EQ(out.text(),
            "game error from 0x4055aa: 0x70000000 | bad unit id | 0x3fffff | " + std::string(80, 'x') + " | \n");
  EXPECT_EQ(ctx.hit_counts[0x402000], 1u);
}

TEST_F(Dispatch, FunctionMapKeepsEveryEntryThroughGrowthAndErasure) {
  FunctionMap map;
  // The reference: the same operations go to both maps, and their results must agree.
  std::unordered_map<uint32_t, GuestFn> model;
  GuestFn fns[] = {answer_seven, nullptr};
  fns[1] = [](GuestContext&) {};
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    uint32_t address = 0x400000u + (x >> 12) % 5000 * 16;  // many collisions, many repeats
    // Bit 8 chooses between set and erase and bit 0 the function. The address comes from bits 12
    // and up, so it doesn't share bits with either choice.
    if (x & 0x100) {
      map.set(address, fns[x & 1]);
      model[address] = fns[x & 1];
    } else {
      // Erasing gives back the function that was stored, or null. The count check comes first
      // because operator[] would insert an entry for an absent address.
      EXPECT_EQ(map.erase(address), model.count(address) ? model[address] : nullptr);
      model.erase(address);
    }
  }
  EXPECT_EQ(map.size(), model.size());
  // Goes over all 5000 possible addresses, so erased ones and ones never set must give null as
  // well.
  for (uint32_t a = 0x400000u; a < 0x400000u + 5000 * 16; a += 16)
    ASSERT_EQ(map.find(a), model.count(a) ? model[a] : nullptr) << std::hex << a;
}

}  // namespace
}  // namespace recomp
