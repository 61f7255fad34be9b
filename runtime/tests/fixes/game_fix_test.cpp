// The fix table and the services the fixes use: option values, the tick
// clock, frame pacing, guest calls and the command line.
#include "description.h"
#include "ddraw/frame_pacing.h"
#include "kernel32/game_file.h"
#include "host/host_state.h"
#include "kernel32/kernel32.h"
#include "mod_test.h"

namespace recomp {
namespace {

using testkit::ModTest;

// Checks how fixes take the place of game routines, and the services that fixes rely on.
// enter_game_fixes merges fixes into a function list, while install_game_fix changes a context
// already in use; after either, call_replaced reaches the routine underneath. The clock and pacing
// tests run on simulated time: it moves when a test adds to now or when a sleep is taken, so the
// expected sleeps can be exact to the nanosecond.
void fix_a(GuestContext& ctx) { answer_call(ctx, 0xA); }
void fix_b(GuestContext& ctx) { answer_call(ctx, 0xB); }
// Answers 0x1A where fix_a answers 0xA, so eax tells which of the two ran at the shared address.
void game_a(GuestContext& ctx) { answer_call(ctx, 0x1A); }

using FixTable = ModTest;

TEST_F(FixTable, FixesTakeTheirAddressAndKeepTheReplacedRoutineCallable) {
  std::vector<TranslatedFunction> list{{0x401000, game_a}, {0x402000, fix_b}};
  // The first fix lands on an address already in the list and the second on a new one, so two
  // entries become three.
  const GameFix fixes[] = {{0x401000, fix_a, "a"}, {0x403000, fix_b, "b"}};
  enter_game_fixes(list, fixes);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].function, fix_a);
  EXPECT_EQ(list[2].address, 0x403000u) << "a fix without a routine under it is added";

  // The merged list is plain data until its functions are set in the context; call_fix finds them
  // there.
  for (const TranslatedFunction& f : list) ctx.functions.set(static_cast<uint32_t>(f.address), f.function);
  EXPECT_EQ(call_fix(0x401000, {}), 0xAu);
  // A routine expects its return address on top of the stack, so it is pushed before the replaced
  // routine is entered directly.
  ctx.push32(kCaller);
  call_replaced(ctx, 0x401000);
  EXPECT_EQ(ctx.eax, 0x1Au);
}

TEST(GameFixes, TheGamesDescriptionEntersEachFixUnderItsAddress) {
  const std::vector<TranslatedFunction>& list = game::description().translated_functions;
  for (const GameFix& fix : mods::game_fixes()) {
    const auto entries = std::count_if(list.begin(), list.end(), [&](const TranslatedFunction& f) {
      return f.address == fix.address;
    });
    // A count of 1 shows that the fix took over the entry for its address; a second entry would
    // leave two functions claiming it.
    EXPECT_EQ(entries, 1) << fix.name;
    const auto it = std::find_if(list.begin(), list.end(), [&](const TranslatedFunction& f) {
      return f.address == fix.address;
    });
    ASSERT_NE(it, list.end()) << fix.name;
    EXPECT_EQ(it->function, fix.fix) << fix.name;
  }
  // The table's size is fixed here, so adding or removing a fix means changing this number too.
  EXPECT_EQ(mods::game_fixes().size(), 4u);
}

TEST_F(FixTable, FixInstalledInARunningContextReachesEveryCaller) {
  testkit::Fake& original = install(0x404000, fix_a);
  EXPECT_EQ(call_fix(0x404000, {7}), 0xAu);
  EXPECT_EQ(original.count(), 0u);
  // The stack is laid out as a guest caller would leave it: argument first, return address on top.
  ctx.push32(9);
  ctx.push32(kCaller);
  call_replaced(ctx, 0x404000);
  // The routine takes off only its return address; the caller drops the 4 bytes of the argument,
  // or esp would drift with each call.
  ctx.esp += 4;
  ASSERT_EQ(original.count(), 1u);
  EXPECT_EQ(original.last().arg(1), 9u);
  EXPECT_EQ(original.last().return_address, kCaller);

  // Installed once more, the fix still keeps the routine it first replaced.
  install_game_fix(ctx, {0x404000, fix_a, "a"});
  EXPECT_EQ(call_fix(0x404000, {7}), 0xAu);
  ctx.push32(9);
  ctx.push32(kCaller);
  call_replaced(ctx, 0x404000);
  ctx.esp += 4;
  // Had the second install recorded fix_a as the replaced routine, call_replaced would have run
  // the fix and the count would have stayed at 1.
  EXPECT_EQ(original.count(), 2u);
}

TEST_F(FixTable, ReplacedRoutineThatWasNeverThereStopsTheRun) {
  // The message has to carry the address in hexadecimal, since that is what identifies the routine
  // that couldn't be called.
  EXPECT_NE(testkit::fatal_message([&] { call_replaced(ctx, 0x4ffff0); }).find("4ffff0"), std::string::npos);
}

TEST_F(FixTable, OptionValues) {
  // A stored 0 turns an option off and 2 counts as on. mod_enabled treats an absent option as on,
  // while mod_value reports it as nullopt, so callers that need the difference must use the
  // latter.
  host().mod_values = {{"give_up", 0}, {"frame_limiter", 2}};
  EXPECT_FALSE(mod_enabled(ctx, "give_up"));
  EXPECT_TRUE(mod_enabled(ctx, "frame_limiter"));
  EXPECT_TRUE(mod_enabled(ctx, "give_upp")) << "an unknown option counts as on";
  EXPECT_TRUE(mod_enabled(ctx, "Give_Up")) << "ids compare with case";
  EXPECT_EQ(mod_value(ctx, "frame_limiter"), 2u);
  // Names must match in full: "frame" is only the start of a stored option and finds nothing.
  EXPECT_EQ(mod_value(ctx, "frame"), std::nullopt);
}

TEST_F(FixTable, CommandLineFromTheEnvironmentWhenItIsText) {
  host().command_line = "Morvanteth.exe -english -3dfx";
  EXPECT_EQ(game_command_line(ctx), "Morvanteth.exe -english -3dfx");
  environment["RECOMP_COMMAND"] = "x -german";
  EXPECT_EQ(game_command_line(ctx), "x -german");
  // The byte 0xFF can't occur in UTF-8. The whole variable is then passed over, not just the bad
  // byte, so -german doesn't get through.
  environment["RECOMP_COMMAND"] = "x \xff -german";
  EXPECT_EQ(game_command_line(ctx), "Morvanteth.exe -english -3dfx") << "not valid UTF-8: the built line";
  environment["RECOMP_COMMAND"] = "";
  EXPECT_EQ(game_command_line(ctx), "Morvanteth.exe -english -3dfx") << "empty: none given";
}

TEST_F(FixTable, GuestCallFromRuntimeCodeLeavesTheRegistersAsTheyWere) {
  // The fake overwrites the four registers on purpose, so their old values can return only if
  // call_guest_cdecl saves and restores them.
  testkit::Fake& target = fake(0x405000).returns(77).does([](GuestContext& c) {
    c.ebx = c.esi = c.edi = c.ebp = 0xdead;
  });
  ctx.ebx = 1, ctx.esi = 2, ctx.edi = 3, ctx.ebp = 4;
  const uint32_t esp = ctx.esp;
  EXPECT_EQ(call_guest_cdecl(ctx, 0x405000, {10, 20, 30}), 77u);
  ASSERT_EQ(target.count(), 1u);
  EXPECT_EQ(target.last().arg(1), 10u);
  EXPECT_EQ(target.last().arg(3), 30u);
  // No guest code made this call, so the routine sees 0 as its return address.
  EXPECT_EQ(target.last().return_address, 0u);
  EXPECT_EQ(ctx.esp, esp) << "the arguments of a C-convention call are removed too";
  EXPECT_EQ(ctx.ebx + ctx.esi + ctx.edi + ctx.ebp, 10u);
}

TEST_F(FixTable, InMemoryFilesShareTheRunsHandleCounter) {
  const uint32_t first = register_file_handle(ctx, "/g/a", {1, 2});
  const uint32_t second = register_file_handle(ctx, "/g/b", {3});
  // Handles go up in steps of 4, and files registered from memory draw on the same counter as
  // next_handle, so the numbers don't collide.
  EXPECT_EQ(second, first + 4);
  EXPECT_EQ(host().next_handle(), second + 4);
  EXPECT_EQ(file_tables(host()).open.at(first).file.bytes(), (std::vector<uint8_t>{1, 2}));
}

// ---- tick clock ----

using TickClock = ModTest;

TEST_F(TickClock, NinthEqualReadingStartsGivingUpTheProcessor) {
  // The clock stands at 5.6 ms, which reads as 5 because the fraction is dropped. The 0.4 ms left
  // to the next millisecond is exactly two sleeps of 0.2 ms.
  now += 5 * kMs + 600'000;
  for (int call = 1; call <= 8; ++call) EXPECT_EQ(guest_clock_ms(ctx), 5u) << call;
  EXPECT_TRUE(sleeps.empty()) << "the first reading and seven repeats run at full speed";
  // The sleeps move the clock 0.2 ms each: the ninth and tenth calls still
  // read millisecond 5, the eleventh reads 6.
  EXPECT_EQ(guest_clock_ms(ctx), 5u);
  EXPECT_EQ(guest_clock_ms(ctx), 5u);
  EXPECT_EQ(sleeps, (std::vector<uint64_t>{200'000, 200'000}));
  // Time given up by the clock is also added to the idle total, here 2 x 200,000 ns.
  EXPECT_EQ(host().clocks.idle_total_ns, 400'000u);
  EXPECT_EQ(guest_clock_ms(ctx), 6u);
  // A new millisecond resets the repeat count, so the next readings run at full speed again.
  EXPECT_EQ(host().clocks.tick_repeats, 0u);
}

// ---- frame pacing ----

class Pacing : public ModTest {
 protected:
  FramePacing& pacing() { return frame_pacing(host()); }
  static constexpr uint64_t kPeriod30 = 33'333'333;
};

TEST_F(Pacing, PeriodIsRoundedToTheNanosecond) {
  EXPECT_EQ(frame_period_ns(30), 33'333'333u);
  // 1,000,000,000 / 60 is 16,666,666.67, which rounds up; the period for 30 rounds down.
  EXPECT_EQ(frame_period_ns(60), 16'666'667u);
  EXPECT_EQ(frame_period_ns(0.5), 2'000'000'000u);
  // A period longer than the nanosecond count holds is the longest there is;
  // one just within it is counted.
  EXPECT_EQ(frame_period_ns(1e-11), std::numeric_limits<uint64_t>::max());
  // This one comes to 1.8e19 ns, just inside the range. The bounds leave 1e12 ns either way for
  // floating-point rounding.
  const uint64_t long_period = frame_period_ns(1.0 / 18'000'000'000.0);
  EXPECT_GT(long_period, 17'999'999'000'000'000'000u);
  EXPECT_LT(long_period, 18'000'001'000'000'000'000u);
}

// No rate (0, negative, not a number) paces nothing: what the last frame
// left stays, and the next frame at a real rate carries on from it.
TEST_F(Pacing, NoRateLeavesThePacingAsItWas) {
  pace_frame(ctx, 30);
  const uint64_t base = now;
  now += 10 * kMs;
  // NaN compares false with everything, so a check for rate <= 0 alone would let it through.
  for (const double rate : {0.0, -30.0, std::numeric_limits<double>::quiet_NaN()}) {
    pace_frame(ctx, rate);
    EXPECT_TRUE(sleeps.empty()) << rate;
    ASSERT_TRUE(pacing().game_pace);
    EXPECT_EQ(pacing().game_pace->last_frame_ns, base) << rate;
    EXPECT_EQ(pacing().game_pace->interval_ns, kPeriod30) << rate;
  }
  pace_frame(ctx, 30);
  // The 10 ms that passed before the rejected calls still count, because those calls left the base
  // time alone.
  EXPECT_EQ(sleeps, (std::vector<uint64_t>{kPeriod30 - 10 * kMs}));
}

TEST_F(Pacing, FirstFrameAndFrameAfterAFlipDoNotWait) {
  pace_frame(ctx, 30);
  EXPECT_TRUE(sleeps.empty());
  ASSERT_TRUE(pacing().game_pace);
  EXPECT_EQ(pacing().game_pace->last_frame_ns, now);
  EXPECT_EQ(pacing().game_pace->interval_ns, kPeriod30);

  now += 5 * kMs;
  pacing().frame_paced = true;  // a flip paced this frame already
  pace_frame(ctx, 30);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(pacing().game_pace->last_frame_ns, now);
  // The flag excuses a single frame: pacing clears it, and the next frame waits again unless
  // another flip sets it.
  EXPECT_FALSE(pacing().frame_paced);
}

TEST_F(Pacing, KeepsStepsOfOnePeriodWhileTheGameKeepsUp) {
  pace_frame(ctx, 30);
  const uint64_t base = now;
  now += 10 * kMs;
  pace_frame(ctx, 30);
  EXPECT_EQ(sleeps, (std::vector<uint64_t>{kPeriod30 - 10 * kMs}));
  EXPECT_EQ(host().clocks.idle_total_ns, kPeriod30 - 10 * kMs);
  EXPECT_EQ(pacing().game_pace->last_frame_ns, base + kPeriod30);
  // A faster rate takes effect at once: the shorter period is waited.
  now += 2 * kMs;
  pace_frame(ctx, 60);
  // The wait uses the new rate's period, not the one stored by the frame before: 16,666,667 -
  // 2,000,000 = 14,666,667 ns.
  EXPECT_EQ(sleeps.back(), 16'666'667u - 2 * kMs);
}

TEST_F(Pacing, LateFramesDoNotWaitAndTheBaseLagsAtMostHalfAPeriod) {
  pace_frame(ctx, 30);
  const uint64_t base = now;
  now += kPeriod30 + 30 * kMs;  // late, but less than two periods after the base
  pace_frame(ctx, 30);
  EXPECT_TRUE(sleeps.empty());
  // The frame was due one period after the base and came 30 ms late. The base may trail now by at
  // most 16,666,666 ns, so part of the delay is dropped and the next frame is due about 16.67 ms
  // on.
  EXPECT_EQ(pacing().game_pace->last_frame_ns, now - kPeriod30 / 2);
  EXPECT_GT(pacing().game_pace->last_frame_ns, base + kPeriod30);

  // The base already trails by half a period, so three and a half periods have passed by the next
  // frame. Beyond two, the base restarts at now with no lag.
  const uint64_t stalled = now + 3 * kPeriod30;  // a stall: no frames caught up
  now = stalled;
  pace_frame(ctx, 30);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(pacing().game_pace->last_frame_ns, stalled);
}

TEST_F(Pacing, RateOfZeroOrLessChangesNothing) {
  pace_frame(ctx, 30);
  const GamePace before = *pacing().game_pace;
  // Set beforehand because a frame at a real rate would clear it; finding it still set shows that
  // a rejected rate doesn't use up the flip's mark.
  pacing().frame_paced = true;
  for (double rate : {0.0, -1.0, -30.0}) pace_frame(ctx, rate);
  EXPECT_EQ(pacing().game_pace->interval_ns, before.interval_ns);
  EXPECT_EQ(pacing().game_pace->last_frame_ns, before.last_frame_ns);
  EXPECT_TRUE(pacing().frame_paced);
  EXPECT_TRUE(sleeps.empty());
}

}  // namespace
}  // namespace recomp
