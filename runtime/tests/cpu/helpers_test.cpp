/*
 * Checks the helpers that carry out x86 and x87 instructions on a guest context: division, PUSHAD
 * and POPAD, the flags image, string instructions and floating-point conversions. A test sets
 * registers, flags or guest memory in ctx, calls one helper and reads the results back from the
 * same ctx. Registers keep their values between steps of a test, so later steps often rely on what
 * earlier ones left, the direction flag above all. Most tests run a table of cases whose expected
 * values were worked out by hand, while the overlapping copies are compared with a simple model.
 */
#include "cpu/helpers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "guest_test.h"

namespace {
using namespace recomp;

class InstructionHelpers : public testkit::GuestTest {
 protected:
  // Puts the mode in bits 10 and 11 of the control word and keeps the other initial bits. The
  // modes are 0 nearest (ties to even), 1 down, 2 up and 3 toward zero; mode 2, for example, sets
  // 0x0800.
  void set_rounding(unsigned mode) { ctx.fpu_control = static_cast<uint16_t>((kInitialFpuControl & ~0x0C00) | mode << 10); }
  // Reads through copy_from_guest, which goes on at address 0 after the top of the address space.
  // The wrapping tests need that.
  std::vector<uint8_t> bytes_at(uint32_t at, uint32_t n) {
    std::vector<uint8_t> out(n);
    copy_from_guest(ctx, out.data(), at, n);
    return out;
  }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// ------------------------------------------------------------------ division

TEST_F(InstructionHelpers, DivisionWritesQuotientAndRemainderAtEachWidth) {
  struct Case {
    const char* name;
    uint32_t eax, edx;
    std::function<void(GuestContext&)> op;
    uint32_t want_eax, want_edx;
  };
  // The dividend is EDX:EAX, DX:AX or AX by width. In "div32 full dividend" 0x300000005 / 0x10
  // gives 0x30000000, remainder 5. In "div8" AX is 0x0107 = 263, so AL gets 131 (0x83) and AH the
  // remainder 1. For the wide quotient 0x0301 = 769, and 769 / 2 = 384 (0x180), remainder 1: AL
  // gets 0x80, and AH is 1 | 1 = 1.
  const Case cases[] = {
      {"div32", 100, 0, [](GuestContext& c) { div_u32(c, 7); }, 14, 2},
      {"div32 quotient cut to 32 bits", 0, 1, [](GuestContext& c) { div_u32(c, 1); }, 0, 0},
      {"div32 full dividend", 0x00000005, 0x00000003, [](GuestContext& c) { div_u32(c, 0x10); },
       0x30000000, 5},
      {"div16 keeps upper halves", 0xAAAA0064, 0xBBBB0000, [](GuestContext& c) { div_u16(c, 7); }, 0xAAAA000E,
       0xBBBB0002},
      {"div16 uses DX:AX", 0x11110000, 0x22220001, [](GuestContext& c) { div_u16(c, 2); }, 0x11118000,
       0x22220000},
      {"div8", 0xAAAA0107, 0x1234, [](GuestContext& c) { div_u8(c, 2); }, 0xAAAA0183, 0x1234},
      // A quotient wider than AL is OR-ed into AH with the remainder.
      {"div8 wide quotient", 0x0301, 0, [](GuestContext& c) { div_u8(c, 2); }, 0x0180, 0},
      {"idiv32 truncates toward zero", static_cast<uint32_t>(-7), 0xFFFFFFFF,
       [](GuestContext& c) { idiv_i32(c, 2); }, static_cast<uint32_t>(-3), static_cast<uint32_t>(-1)},
      {"idiv32 negative divisor", 7, 0, [](GuestContext& c) { idiv_i32(c, -2); }, static_cast<uint32_t>(-3), 1},
      // -2^31 / -1 does not fit 32 bits but is not the trapped 64-bit case.
      {"idiv32 quotient cut to 32 bits", 0x80000000, 0xFFFFFFFF, [](GuestContext& c) { idiv_i32(c, -1); },
       0x80000000, 0},
      {"idiv16 keeps upper halves", 0xAAAAFFF9, 0xBBBBFFFF, [](GuestContext& c) { idiv_i16(c, 2); }, 0xAAAAFFFD,
       0xBBBBFFFF},
      // Only -2^31 by -1 overflows: each alone divides (the quotient cut to 16 bits).
      {"idiv16 by -1", 0x00000064, 0, [](GuestContext& c) { idiv_i16(c, -1); }, 0x0000FF9C, 0},
      {"idiv16 of -2^31 by 2", 0x00000000, 0x00008000, [](GuestContext& c) { idiv_i16(c, 2); }, 0, 0x00000000},
      {"idiv8", 0xAAAAFFF9, 0, [](GuestContext& c) { idiv_i8(c, 2); }, 0xAAAAFFFD, 0},
      {"idiv8 quotient cut to 8 bits", 0x7FFF, 0, [](GuestContext& c) { idiv_i8(c, 1); }, 0x00FF, 0},
  };
  for (const Case& k : cases) {
    ctx.eax = k.eax;
    ctx.edx = k.edx;
    // Values a division helper has to leave as they are. They are set again for each case, so that
    // one case can't hide a change made by another.
    ctx.cf = 1, ctx.zf = 0, ctx.parity_source = 0x5A;
    k.op(ctx);
    EXPECT_EQ(ctx.eax, k.want_eax) << k.name;
    EXPECT_EQ(ctx.edx, k.want_edx) << k.name;
    EXPECT_EQ(ctx.cf, 1) << k.name << ": flags are left alone";
    EXPECT_EQ(ctx.parity_source, 0x5A) << k.name;
  }
}

TEST_F(InstructionHelpers, DivisionByZeroAndSignedOverflowStopTheRun) {
  // A nonzero dividend, so the stop comes from the divisor alone.
  ctx.eax = 1234, ctx.edx = 0;
  EXPECT_FATAL(div_u32(ctx, 0), "division by zero");
  EXPECT_FATAL(div_u16(ctx, 0), "division by zero");
  EXPECT_FATAL(div_u8(ctx, 0), "division by zero");
  EXPECT_FATAL(idiv_i32(ctx, 0), "division by zero");
  EXPECT_FATAL(idiv_i16(ctx, 0), "division by zero");
  EXPECT_FATAL(idiv_i8(ctx, 0), "division by zero");

  // The most negative dividend of each width by -1: -2^63 here, then -2^31 in DX:AX and -2^15 in
  // AX. At the two larger widths the same division in C++ would be undefined, so the stop has to
  // come before it.
  ctx.eax = 0, ctx.edx = 0x80000000;
  EXPECT_FATAL(idiv_i32(ctx, -1), "overflowing division");
  ctx.eax = 0x0000, ctx.edx = 0x8000;
  EXPECT_FATAL(idiv_i16(ctx, -1), "overflowing division");
  ctx.eax = 0x8000;
  EXPECT_FATAL(idiv_i8(ctx, -1), "overflowing division");
}

// ------------------------------------------------------- PUSHAD, POPAD, flags

TEST_F(InstructionHelpers, PushadStoresTheRegistersAndPopadSkipsTheSavedEsp) {
  ctx.eax = 1, ctx.ecx = 2, ctx.edx = 3, ctx.ebx = 4, ctx.ebp = 6, ctx.esi = 7, ctx.edi = 8;
  const uint32_t sp = ctx.esp;
  // A marker in the ninth dword below the old ESP, just past the eight that PUSHAD may write.
  ctx.write32(sp - 36, 0x5A5A5A5A);
  pushad(ctx);
  EXPECT_EQ(ctx.esp, sp - 32);
  EXPECT_EQ(ctx.read32(sp - 36), 0x5A5A5A5Au) << "eight dwords, no more";
  // PUSHAD pushes EAX first and EDI last, so EDI's 8 lies lowest. The fourth dword is ESP as it
  // was before the first push.
  const uint32_t want[8] = {8, 7, 6, sp, 4, 3, 2, 1};  // from the new ESP up
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ctx.read32(ctx.esp + 4 * i), want[i]) << "dword " << i;

  ctx.write32(ctx.esp + 12, 0xDEADBEEF);  // POPAD must not load ESP from here
  // Cleared so that the values checked below can only have come from the stack.
  ctx.eax = ctx.ecx = ctx.edx = ctx.ebx = ctx.ebp = ctx.esi = ctx.edi = 0;
  popad(ctx);
  EXPECT_EQ(ctx.esp, sp);
  EXPECT_EQ(ctx.eax, 1u);
  EXPECT_EQ(ctx.ecx, 2u);
  EXPECT_EQ(ctx.edx, 3u);
  EXPECT_EQ(ctx.ebx, 4u);
  EXPECT_EQ(ctx.ebp, 6u);
  EXPECT_EQ(ctx.esi, 7u);
  EXPECT_EQ(ctx.edi, 8u);
}

TEST_F(InstructionHelpers, EflagsImageHasEachFlagInItsBit) {
  struct Case {
    uint8_t cf, zf, sf, of, df, parity_source;
    uint32_t want;
  };
  // Parity source 0x01 has an odd number of 1 bits and leaves PF clear, so the first row is the
  // bare 0x202. The other flags add CF 1, PF 4, ZF 0x40, SF 0x80, DF 0x400 and OF 0x800; with all
  // of them set the sum is 0xEC7.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0x01, 0x202},  // bit 1 and IF always set
      {1, 0, 0, 0, 0, 0x01, 0x203},
      {0, 0, 0, 0, 0, 0x00, 0x206},  // no 1 bits: even parity
      {0, 0, 0, 0, 0, 0x03, 0x206},
      {0, 0, 0, 0, 0, 0x07, 0x202},
      {0, 1, 0, 0, 0, 0x01, 0x242},
      {0, 0, 1, 0, 0, 0x01, 0x282},
      {0, 0, 0, 0, 1, 0x01, 0x602},
      {0, 0, 0, 1, 0, 0x01, 0xA02},
      {1, 1, 1, 1, 1, 0xFF, 0xEC7},
  };
  for (const Case& k : cases) {
    ctx.cf = k.cf, ctx.zf = k.zf, ctx.sf = k.sf, ctx.of = k.of, ctx.df = k.df, ctx.parity_source = k.parity_source;
    EXPECT_EQ(flags_to_eflags(ctx), k.want) << std::hex << "parity source 0x" << int{k.parity_source};
  }
}

// -------------------------------------------------------- string instructions

TEST_F(InstructionHelpers, RepMovsbOneAboveItsSourceRepeatsTheFirstByte) {
  plant_bytes(100, {'x', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'});
  // The destination is one byte above the source, so each step reads the byte the step before has
  // written. A copy that took overlap into account, like memmove, would give a different result.
  ctx.esi = 100, ctx.edi = 101, ctx.ecx = 10;
  rep_movs(ctx, 1, 1);
  EXPECT_EQ(bytes_at(100, 12), (std::vector<uint8_t>{'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'k'}));
  EXPECT_EQ(ctx.esi, 110u);
  EXPECT_EQ(ctx.edi, 111u);
  EXPECT_EQ(ctx.ecx, 0u);
}

// Every repeated MOVS must match the plain element-by-element copy, whatever
// the overlap, direction and size (large counts take the block path where it
// is allowed).
TEST_F(InstructionHelpers, RepMovsMatchesTheElementCopyForAnyOverlap) {
  // The source starts 400 bytes into the block. The longest run is 70 dwords, 280 bytes, with the
  // destination up to 100 bytes away, so runs in either direction stay inside the 1024 bytes.
  constexpr uint32_t kBase = 0x20000, kSize = 1024, kSource = kBase + 400;
  for (uint32_t size : {1u, 2u, 4u}) {
    for (uint8_t df : {0, 1}) {
      for (int distance : {-100, -40, -5, -4, -1, 0, 1, 2, 3, 4, 7, 31, 32, 33, 100}) {
        for (uint32_t count : {0u, 1u, 5u, 40u, 70u}) {
          std::vector<uint8_t> model(kSize);
          for (uint32_t i = 0; i < kSize; ++i) model[i] = static_cast<uint8_t>(i * 7 + 3);
          // Resets guest memory for each case, since the case before has changed it.
          copy_to_guest(ctx, kBase, model.data(), kSize);
          const uint32_t dest = kSource + distance;
          uint32_t s = kSource - kBase, d = dest - kBase;
          // Going down, the step is the size negated modulo 2^32, so the same additions serve both
          // directions here and in the register checks below.
          const uint32_t step = df ? 0u - size : size;
          for (uint32_t i = 0; i < count; ++i, s += step, d += step) {
            // An element is read whole before any of it is written, as one load and one store do.
            // Copied byte by byte, a dword moved up by 1 would read bytes it had just written.
            uint8_t element[4];
            for (uint32_t b = 0; b < size; ++b) element[b] = model[s + b];
            for (uint32_t b = 0; b < size; ++b) model[d + b] = element[b];
          }

          ctx.df = df, ctx.esi = kSource, ctx.edi = dest, ctx.ecx = count;
          rep_movs(ctx, size, 1);
          SCOPED_TRACE(testing::Message() << "size " << size << " df " << int{df} << " distance " << distance
                                          << " count " << count);
          // Compares the whole block and not just the destination, so a stray write elsewhere in
          // it is caught too.
          ASSERT_EQ(bytes_at(kBase, kSize), model);
          EXPECT_EQ(ctx.esi, kSource + count * step);
          EXPECT_EQ(ctx.edi, dest + count * step);
          EXPECT_EQ(ctx.ecx, 0u);
        }
      }
    }
  }
}

TEST_F(InstructionHelpers, StringOpsWithoutRepeatMoveOneElementAndKeepEcx) {
  plant32(0x1000, 0x11223344);
  ctx.esi = 0x1000, ctx.edi = 0x2000, ctx.ecx = 77;
  // The last argument is the repeat prefix: 0 for none, 1 for REP or REPE, 2 for REPNE. With 0 the
  // helper must not use ECX as a count.
  rep_movs(ctx, 4, 0);
  EXPECT_EQ(ctx.read32(0x2000), 0x11223344u);
  EXPECT_EQ(ctx.esi, 0x1004u);
  EXPECT_EQ(ctx.edi, 0x2004u);

  // EDI is 0x2004 from the move above. The word goes there first, and only then does EDI step down
  // to 0x2002.
  ctx.df = 1, ctx.eax = 0xAABBCCDD;
  rep_stos(ctx, 2, 0);
  EXPECT_EQ(ctx.read16(0x2004), 0xCCDDu);
  EXPECT_EQ(ctx.edi, 0x2002u);

  ctx.esi = 0x1000;
  rep_lods(ctx, 1, 0);
  // Only AL is loaded, with 0x44, the lowest byte of the dword planted at 0x1000.
  EXPECT_EQ(ctx.eax, 0xAABBCC44u);
  EXPECT_EQ(ctx.esi, 0x0FFFu);
  EXPECT_EQ(ctx.ecx, 77u);
}

TEST_F(InstructionHelpers, RepStosFillsInEitherDirection) {
  struct Case {
    uint32_t size;
    uint8_t df;
    uint32_t edi, count;
    uint32_t low, want_edi;  // lowest byte written, EDI afterwards
  };
  // Every row covers the same 100 bytes. Going down, EDI starts at the last element, not past the
  // end: for dwords that is 0x3000 + 96 = 0x3060, and 25 steps of 4 take it to 0x2FFC.
  const Case cases[] = {
      {1, 0, 0x3000, 100, 0x3000, 0x3064}, {1, 1, 0x3063, 100, 0x3000, 0x2FFF},
      {2, 0, 0x3000, 50, 0x3000, 0x3064},  {2, 1, 0x3062, 50, 0x3000, 0x2FFE},
      {4, 0, 0x3000, 25, 0x3000, 0x3064},  {4, 1, 0x3060, 25, 0x3000, 0x2FFC},
  };
  for (const Case& k : cases) {
    // Fills well past both ends of the run, so the bytes just outside it have a known value.
    guest_fill(ctx, 0x2F00, 0xEE, 0x300);
    ctx.df = k.df, ctx.edi = k.edi, ctx.ecx = k.count, ctx.eax = 0x44332211;
    rep_stos(ctx, k.size, 1);
    SCOPED_TRACE(testing::Message() << "size " << k.size << " df " << int{k.df});
    EXPECT_EQ(ctx.edi, k.want_edi);
    EXPECT_EQ(ctx.ecx, 0u);
    EXPECT_EQ(ctx.read8(k.low - 1), 0xEE) << "nothing written below the run";
    EXPECT_EQ(ctx.read8(k.low + 100), 0xEE) << "nothing written above the run";
    // EAX is stored lowest byte first, so byte n of an element is 0x11 * (n + 1). For words the
    // run reads 11 22 11 22.
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(ctx.read8(k.low + i), 0x11 + i % k.size * 0x11) << "byte " << i;
  }

  guest_fill(ctx, 0x3000, 0xEE, 4);
  ctx.df = 0, ctx.edi = 0x3000, ctx.ecx = 0;
  rep_stos(ctx, 4, 1);
  EXPECT_EQ(ctx.edi, 0x3000u) << "ECX 0 writes nothing";
  EXPECT_EQ(ctx.read8(0x3000), 0xEE);
}

TEST_F(InstructionHelpers, StringOpsWrapAtTheTopOfTheAddressSpace) {
  // The bytes go to 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1, which leaves EDI at 2.
  ctx.edi = 0xFFFFFFFE, ctx.ecx = 4, ctx.eax = 0x5A;
  rep_stos(ctx, 1, 1);
  EXPECT_EQ(bytes_at(0xFFFFFFFE, 4), (std::vector<uint8_t>{0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_EQ(ctx.edi, 2u);

  // One dword straddling the top: its last two bytes land at 0 and 1.
  ctx.edi = 0xFFFFFFFE, ctx.eax = 0x44332211;
  rep_stos(ctx, 4, 0);
  EXPECT_EQ(bytes_at(0xFFFFFFFE, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  ctx.esi = 0xFFFFFFFE, ctx.eax = 0;
  rep_lods(ctx, 4, 0);
  EXPECT_EQ(ctx.eax, 0x44332211u);

  // The first word, 0x2211, comes from the top two bytes and the second, 0x4433, from address 0.
  ctx.esi = 0xFFFFFFFE, ctx.edi = 0x4000, ctx.ecx = 2;
  rep_movs(ctx, 2, 1);
  EXPECT_EQ(ctx.read32(0x4000), 0x44332211u);

  // Downwards from just above 0, the run goes on at the top.
  plant_dwords(0xFFFFFFF8, {0xA1A1A1A1, 0xB2B2B2B2});
  plant_dwords(0, {0xC3C3C3C3, 0xD4D4D4D4});
  // Reads the dwords at 4, 0, 0xFFFFFFFC and 0xFFFFFFF8 in turn and writes them from 0x500C down
  // to 0x5000, so the copy keeps their order in memory.
  ctx.df = 1, ctx.esi = 4, ctx.edi = 0x500C, ctx.ecx = 4;
  rep_movs(ctx, 4, 1);
  // The expected bytes are joined from the two sides of the wrap.
  std::vector<uint8_t> run = bytes_at(0xFFFFFFF8, 8);
  for (uint8_t b : bytes_at(0, 8)) run.push_back(b);
  EXPECT_EQ(bytes_at(0x5000, 16), run);
  EXPECT_EQ(ctx.esi, 0xFFFFFFF4u);
}

TEST_F(InstructionHelpers, RepLodsKeepsTheLastElement) {
  plant_bytes(0x1000, {0x10, 0x20, 0x30, 0x40});
  // The loads overwrite each other in AL: 0x10, 0x20, then 0x30, which stays. The upper 24 bits of
  // EAX are untouched.
  ctx.esi = 0x1000, ctx.ecx = 3, ctx.eax = 0xAABBCCDD;
  rep_lods(ctx, 1, 1);
  EXPECT_EQ(ctx.eax, 0xAABBCC30u);
  EXPECT_EQ(ctx.esi, 0x1003u);
  EXPECT_EQ(ctx.ecx, 0u);

  // Loads the word 0x4030 at 0x1002, then 0x2010 at 0x1000, which stays in AX.
  ctx.df = 1, ctx.esi = 0x1002, ctx.ecx = 2;
  rep_lods(ctx, 2, 1);
  EXPECT_EQ(ctx.eax, 0xAABB2010u);
  EXPECT_EQ(ctx.esi, 0x0FFEu);

  ctx.ecx = 0;
  rep_lods(ctx, 4, 1);
  EXPECT_EQ(ctx.eax, 0xAABB2010u) << "ECX 0 loads nothing";
  EXPECT_EQ(ctx.esi, 0x0FFEu);
}

TEST_F(InstructionHelpers, RepneScasbStopsAfterTheMatch) {
  plant_cstr(0x5000, "abcdef");
  // 'c' is the third byte. ECX and EDI also step for the element that matches, so ECX ends at 10 -
  // 3 = 7 and EDI one past the match.
  ctx.edi = 0x5000, ctx.ecx = 10, ctx.eax = 'c';
  rep_scas(ctx, 1, 2);
  EXPECT_EQ(ctx.ecx, 7u);
  EXPECT_EQ(ctx.zf, 1);
  EXPECT_EQ(ctx.edi, 0x5003u);

  // Not found within ECX: every element compared, ZF clear.
  ctx.edi = 0x5000, ctx.ecx = 4, ctx.eax = 'z';
  rep_scas(ctx, 1, 2);
  EXPECT_EQ(ctx.ecx, 0u);
  EXPECT_EQ(ctx.zf, 0);
  EXPECT_EQ(ctx.edi, 0x5004u);

  // The string-length idiom: ECX = -1, AL = 0; NOT ECX - 1 is the length.
  ctx.edi = 0x5000, ctx.ecx = 0xFFFFFFFF, ctx.eax = 0;
  rep_scas(ctx, 1, 2);
  // Seven bytes are compared, the terminator included, so ECX ends at 0xFFFFFFF8. Its complement
  // is 7, and one less is the length 6.
  EXPECT_EQ(~ctx.ecx - 1, 6u);
  EXPECT_EQ(ctx.edi, 0x5007u);
}

TEST_F(InstructionHelpers, RepeatedCompareStopsAsItsPrefixSays) {
  plant_cstr(0x6000, "abcXef");
  plant_cstr(0x7000, "abcYef");
  // The fourth pair differs, and it too is counted: ECX goes from 10 to 6 and both pointers move
  // 4. The flags are those of that last pair.
  ctx.esi = 0x6000, ctx.edi = 0x7000, ctx.ecx = 10;
  rep_cmps(ctx, 1, 1);  // REPE: runs until the first difference
  EXPECT_EQ(ctx.ecx, 6u);
  EXPECT_EQ(ctx.esi, 0x6004u);
  EXPECT_EQ(ctx.edi, 0x7004u);
  EXPECT_EQ(ctx.zf, 0);
  EXPECT_EQ(ctx.cf, 1) << "'X' is below 'Y'";

  // The count runs out just before the differing pair, so ZF has to tell "equal so far" from a
  // stop at a difference.
  ctx.esi = 0x6000, ctx.edi = 0x7000, ctx.ecx = 3;
  rep_cmps(ctx, 1, 1);
  EXPECT_EQ(ctx.ecx, 0u);
  EXPECT_EQ(ctx.zf, 1) << "equal all the way";

  // Backwards by words: REPE SCASW stops at the first word that differs.
  plant_dwords(0x8000, {0x00070007, 0x00070009});
  // From 0x8006 down the words are 7, 9, 7, 7. The second one stops the scan with ECX at 2, and CF
  // is set because 7 is below 9.
  ctx.df = 1, ctx.edi = 0x8006, ctx.ecx = 4, ctx.eax = 7;
  rep_scas(ctx, 2, 1);
  EXPECT_EQ(ctx.ecx, 2u);
  EXPECT_EQ(ctx.edi, 0x8002u);
  EXPECT_EQ(ctx.zf, 0);
  EXPECT_EQ(ctx.cf, 1);
}

TEST_F(InstructionHelpers, RepeatedCompareWithEcxZeroKeepsEveryFlag) {
  // The unary plus turns both lambdas into plain function pointers. Without it they have two
  // different types, and the loop's list couldn't be formed.
  for (auto op : {+[](GuestContext& c) { rep_cmps(c, 4, 1); }, +[](GuestContext& c) { rep_scas(c, 1, 2); }}) {
    // With no element compared there is no result to take flags from, so the old ones must
    // survive. Nonzero values make a clearing helper fail.
    ctx.cf = ctx.zf = ctx.sf = ctx.of = 1, ctx.parity_source = 0x42;
    ctx.esi = 0x1000, ctx.edi = 0x2000, ctx.ecx = 0;
    const uint32_t before = flags_to_eflags(ctx);
    op(ctx);
    EXPECT_EQ(flags_to_eflags(ctx), before);
    EXPECT_EQ(ctx.parity_source, 0x42);
    EXPECT_EQ(ctx.esi, 0x1000u);
    EXPECT_EQ(ctx.edi, 0x2000u);
  }
}

// SCAS compares the accumulator with [EDI], CMPS [ESI] with [EDI]; both set
// the flags of CMP at the element's width.
TEST_F(InstructionHelpers, CompareSetsTheFlagsOfCmpAtEachWidth) {
  struct Case {
    uint32_t size, a, b;
    uint8_t cf, zf, sf, of, parity_source;
  };
  // The parity source is the low byte of a - b. For 0x80 - 0x01 it is 0x7F, and OF is set because
  // -128 - 1 doesn't fit a signed byte. In the last row the operands differ only above bit 15, so
  // a compare cut to 16 bits would wrongly set ZF.
  const Case cases[] = {
      {1, 0x80, 0x01, 0, 0, 0, 1, 0x7F},
      {1, 0x01, 0x80, 1, 0, 1, 1, 0x81},
      {1, 0x42, 0x42, 0, 1, 0, 0, 0x00},
      {1, 0xFF, 0x01, 0, 0, 1, 0, 0xFE},  // -1 - 1: negative both before and after, no overflow
      {1, 0xFF, 0x80, 0, 0, 0, 0, 0x7F},  // -1 - -128: both negative, the difference positive, no overflow
      {2, 0x0001, 0x0002, 1, 0, 1, 0, 0xFF},
      {2, 0x8000, 0x7FFF, 0, 0, 0, 1, 0x01},
      {4, 0x7FFFFFFF, 0xFFFFFFFF, 1, 0, 1, 1, 0x00},
      {4, 0x00012345, 0x00002345, 0, 0, 0, 0, 0x00},
  };
  for (const Case& k : cases) {
    for (bool scas : {true, false}) {
      SCOPED_TRACE(testing::Message() << (scas ? "scas" : "cmps") << " size " << k.size << " a " << k.a);
      ctx.write32(0x1000, k.a);
      ctx.write32(0x2000, k.b);
      // For bytes and words the upper half of EAX is filled with ones while memory holds zeros
      // there. A compare wider than the element would then see a difference, even in the row where
      // both are 0x42.
      ctx.eax = k.a | (k.size < 4 ? 0xFFFF0000u & ~((1u << 8 * k.size) - 1) : 0);  // junk above the width
      ctx.esi = 0x1000, ctx.edi = 0x2000, ctx.ecx = 99;
      if (scas) rep_scas(ctx, k.size, 0);
      else rep_cmps(ctx, k.size, 0);
      EXPECT_EQ(ctx.cf, k.cf);
      EXPECT_EQ(ctx.zf, k.zf);
      EXPECT_EQ(ctx.sf, k.sf);
      EXPECT_EQ(ctx.of, k.of);
      EXPECT_EQ(ctx.parity_source, k.parity_source);
      EXPECT_EQ(ctx.edi, 0x2000 + k.size);
      EXPECT_EQ(ctx.ecx, 99u);
    }
  }
}

TEST_F(InstructionHelpers, StringOpWithAnOddElementSizeStopsTheRun) {
  // The helpers take elements of 1, 2 or 4 bytes.
  EXPECT_FATAL(rep_movs(ctx, 3, 1), "element size of 3");
}

// ----------------------------------------------------------------------- x87

TEST_F(InstructionHelpers, FistRoundsByTheControlWord) {
  struct Case {
    double value;
    int16_t nearest, down, up, zero;
  };
  // Ties go to the even neighbour in nearest mode: 2.5 gives 2, but 3.5 gives 4. Rounding comes
  // before the range check, so 32767.5 is out of range in nearest and up mode, yet gives 32767 in
  // the other two. For the value just below a half, adding 0.5 and cutting would give 1 instead of
  // 0.
  const Case cases[] = {
      {32767.5, -32768, 32767, -32768, 32767},  // 32768 is out of range: integer indefinite
      {2.5, 2, 2, 3, 2},
      {-2.5, -2, -3, -2, -2},
      {3.5, 4, 3, 4, 3},
      {-3.5, -4, -4, -3, -3},
      {2.4, 2, 2, 3, 2},
      {-2.6, -3, -3, -2, -2},
      {0.49999999999999994, 0, 0, 1, 0},  // just below a half: no tie
      {-32768.0, -32768, -32768, -32768, -32768},
      {kNaN, -32768, -32768, -32768, -32768},
      {-kInf, -32768, -32768, -32768, -32768},
  };
  for (const Case& k : cases) {
    // In the order of the rounding modes, so the mode is the index.
    const int16_t want[4] = {k.nearest, k.down, k.up, k.zero};
    for (unsigned mode = 0; mode < 4; ++mode) {
      set_rounding(mode);
      EXPECT_EQ(fist16(ctx, k.value), want[mode]) << k.value << " rounding " << mode;
    }
  }
}

TEST_F(InstructionHelpers, FistGivesTheIntegerIndefiniteOutsideItsWidth) {
  set_rounding(0);
  constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(fist32(ctx, 2147483647.0), 2147483647);
  EXPECT_EQ(fist32(ctx, 2147483647.4), 2147483647);
  // The tie goes to the even 2147483648, one above the largest 32-bit integer. The 2147483647.4
  // before it rounds down and still fits.
  EXPECT_EQ(fist32(ctx, 2147483647.5), kMin32);
  // Rounds to -2^31, which does fit. The result is the same number as the integer indefinite, so
  // this check alone can't tell the two apart.
  EXPECT_EQ(fist32(ctx, -2147483648.4), kMin32);
  EXPECT_EQ(fist32(ctx, -2147483647.0), -2147483647);
  EXPECT_EQ(fist32(ctx, 1e10), kMin32);
  EXPECT_EQ(fist32(ctx, kInf), kMin32);
  EXPECT_EQ(fist32(ctx, kNaN), kMin32);
  EXPECT_EQ(fist32(ctx, -6.5), -6);

  EXPECT_EQ(fist64(ctx, 0x1p62), int64_t{1} << 62);
  // -2^63 is in range and +2^63 is not, yet both give the same bits.
  EXPECT_EQ(fist64(ctx, -0x1p63), kMin64);
  EXPECT_EQ(fist64(ctx, 0x1p63), kMin64);
  EXPECT_EQ(fist64(ctx, 9007199254740991.0), int64_t{9007199254740991});
  EXPECT_EQ(fist64(ctx, -1e300), kMin64);
  EXPECT_EQ(fist64(ctx, kNaN), kMin64);
  // Rounding up takes a tiny negative number to 0 and a tiny positive one to 1, which shows that
  // fist64 follows the control word as well.
  set_rounding(2);
  EXPECT_EQ(fist64(ctx, -1e-300), 0);
  EXPECT_EQ(fist64(ctx, 1e-300), 1);
}

TEST_F(InstructionHelpers, FrndintKeepsTheSignOfZeroAndLeavesIntegersAlone) {
  struct Case {
    unsigned mode;
    double value, want;
  };
  // A value that rounds to zero keeps its sign: -0.4 gives -0.0. From 2^52 up a double has no
  // fraction bits, so 2^52 + 1 must come back unchanged.
  const Case cases[] = {
      {0, -0.4, -0.0}, {0, -0.5, -0.0}, {0, 0.5, 0.0},   {0, 1.5, 2.0},   {0, -1.5, -2.0},
      {2, -0.7, -0.0}, {3, -0.9, -0.0}, {1, 0.9, 0.0},   {1, -0.1, -1.0}, {0, 0x1p52 + 1, 0x1p52 + 1},
      {0, 1e300, 1e300}, {1, -kInf, -kInf}, {2, kDenormMin, 1.0},
  };
  for (const Case& k : cases) {
    set_rounding(k.mode);
    const double r = fpu_round(ctx, k.value);
    // Compares bits, because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(std::bit_cast<uint64_t>(r), std::bit_cast<uint64_t>(k.want))
        << k.value << " rounding " << k.mode << " gave " << r;
  }
  EXPECT_TRUE(std::isnan(fpu_round(ctx, kNaN)));
}

TEST_F(InstructionHelpers, FxamClassifiesStackTop) {
  struct Case {
    double value;
    uint8_t c3, c2, c1, c0;
  };
  // C3, C2 and C0 give the class: 010 normal, 100 zero, 110 denormal, 011 infinity, 001 NaN. C1 is
  // the sign bit, and it is set for -0.0 and a negative NaN too, where a comparison with zero
  // wouldn't show it.
  const Case cases[] = {
      {1.0, 0, 1, 0, 0},         {-1.0, 0, 1, 1, 0},  {0.0, 1, 0, 0, 0},  {-0.0, 1, 0, 1, 0},
      {kDenormMin, 1, 1, 0, 0},  {-1e-310, 1, 1, 1, 0}, {kInf, 0, 1, 0, 1}, {-kInf, 0, 1, 1, 1},
      {kNaN, 0, 0, 0, 1},        {-kNaN, 0, 0, 1, 1},
  };
  // st(0) is then register 5, so a helper that ignored the stack top and read register 0 would
  // fail.
  ctx.fpu_top = 5;
  ctx.fpu[6] = kNaN;  // st(1) must not matter
  for (const Case& k : cases) {
    ctx.fpu[5] = k.value;
    fxam(ctx);
    EXPECT_EQ(ctx.c3, k.c3) << k.value;
    EXPECT_EQ(ctx.c2, k.c2) << k.value;
    EXPECT_EQ(ctx.c1, k.c1) << k.value;
    EXPECT_EQ(ctx.c0, k.c0) << k.value;
  }
}

TEST_F(InstructionHelpers, ExtendedFormatRoundTripsEveryDouble) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.1,
                           -123.456,
                           3.141592653589793,
                           1e300,
                           -1e-300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           -std::numeric_limits<double>::min(),
                           kDenormMin,
                           -kDenormMin,
                           1e-310,
                           std::bit_cast<double>(uint64_t{0x000FFFFFFFFFFFFF}),  // largest denormal
                           kInf,
                           -kInf,
                           kNaN,
                           -kNaN,
                           std::bit_cast<double>(uint64_t{0x7FF8000000012345})};
  for (uint32_t at : {0x9000u, 0xFFFFFFFAu}) {  // the second one wraps to address 0
    for (double v : values) {
      store_f80(ctx, at, v);
      const double back = load_f80(ctx, at);
      // The bits must agree, so the sign of zero and a NaN's payload have to survive as well.
      // Plain == would fail for NaN and miss a lost sign of zero.
      EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v << " at " << std::hex << at;
    }
  }
}

TEST_F(InstructionHelpers, ExtendedFormatLayout) {
  struct Case {
    double value;
    uint64_t significand;
    uint16_t top;
  };
  // The lower 8 bytes are the significand with its leading 1 stored, and the upper 2 are the sign
  // and an exponent biased by 16383. 0.75 is 1.5 * 2^-1, so the top is 0x3FFE and the significand
  // 0xC000000000000000. For 2^-1074 the exponent is 16383 - 1074 = 0x3BCD.
  const Case cases[] = {
      {1.0, 0x8000000000000000, 0x3FFF},
      {-2.0, 0x8000000000000000, 0xC000},
      {0.75, 0xC000000000000000, 0x3FFE},
      {-0.0, 0, 0x8000},
      {kDenormMin, 0x8000000000000000, 0x3BCD},  // 2^-1074 is a normal extended value
      {std::numeric_limits<double>::min(), 0x8000000000000000, 0x3C01},
      {-kInf, 0x8000000000000000, 0xFFFF},
  };
  for (const Case& k : cases) {
    store_f80(ctx, 0x9000, k.value);
    EXPECT_EQ(ctx.read64(0x9000), k.significand) << k.value;
    EXPECT_EQ(ctx.read16(0x9008), k.top) << k.value;
  }
}

TEST_F(InstructionHelpers, LoadExtendedBeyondDoubleRange) {
  struct Case {
    uint64_t significand;
    uint16_t top;
    double want;
  };
  // The top's low 15 bits less 16383 are the power of two: 0x7FFE means 2^16383, which becomes
  // infinity, and 0x0001 means 2^-16382, which becomes zero. The row of all ones is just under 2,
  // and the nearest double is 2.0 itself, so rounding has to carry into the exponent.
  const Case cases[] = {
      {0x0000000000000001, 0x0000, 0.0},               // extended denormal: flushes to zero
      {0x0000000000000001, 0x8000, -0.0},              // ... keeping its sign
      {0x8000000000000000, 0x7FFE, kInf},              // far above the largest double
      {0x8000000000000000, 0x0001, 0.0},               // far below the smallest
      {0xFFFFFFFFFFFFFFFF, 0x3FFF, 2.0},               // 64 bits of significand round to 53
      {0x8000000000000000, 0x3FFF - 1074, kDenormMin}, // lands on a double denormal
      {0x0000000000000000, 0x7FFF, kInf},
      {0x8000000000000000, 0xFFFF, -kInf},
  };
  for (const Case& k : cases) {
    ctx.write64(0x9000, k.significand);
    ctx.write16(0x9008, k.top);
    const double v = load_f80(ctx, 0x9000);
    EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(k.want)) << std::hex << k.top << " " << k.significand;
  }
  // Cutting the significand to a double's 52 fraction bits would drop the only payload bit and
  // leave infinity. The result must still be a NaN.
  ctx.write64(0x9000, 0x8000000000000001);  // payload only below what a double keeps
  ctx.write16(0x9008, 0x7FFF);
  EXPECT_TRUE(std::isnan(load_f80(ctx, 0x9000)));
}

TEST_F(InstructionHelpers, FpremTruncatesTheQuotientAndEndsTheReduction) {
  struct Case {
    double x, y, want;
  };
  // The remainder has the sign of x: -7.5 / 2 is -3.75, cut to -3, which leaves -1.5. For 1e20 the
  // quotient is about 3.3e19, too large for a 64-bit integer, so it can't be worked out through
  // one.
  const Case cases[] = {{7.5, 2.0, 1.5}, {-7.5, 2.0, -1.5}, {7.5, -2.0, 1.5}, {1e20, 3.0, std::fmod(1e20, 3.0)}};
  ctx.fpu_top = 7;  // st(1) wraps to register 0
  for (const Case& k : cases) {
    // C2 starts at 1 so that the helper has to clear it. Guest code loops on FPREM while C2 is
    // set.
    ctx.fpu[7] = k.x, ctx.fpu[0] = k.y, ctx.c2 = 1;
    fprem(ctx);
    EXPECT_EQ(ctx.st(0), k.want) << k.x << " rem " << k.y;
    EXPECT_EQ(ctx.st(1), k.y);
    EXPECT_EQ(ctx.c2, 0);
  }
}

TEST_F(InstructionHelpers, FscaleTruncatesTheScale) {
  struct Case {
    double x, n, want;
  };
  // The scale is cut toward zero before use: 2.9 becomes 2, so 3 gives 12, and -1.5 becomes -1, so
  // 3 gives 1.5 where rounding down would give 0.75. 2^-1074 scaled by 2000 is 2^926, though
  // 2^2000 alone is beyond a double.
  const Case cases[] = {
      {3.0, 2.9, 12.0},
      {3.0, -1.5, 1.5},
      {-3.0, -0.9, -3.0},
      {0x1p1000, -1100.0, 0x1p-100},  // 2^-1100 alone would underflow
      {0x1p-1074, 2000.0, 0x1p926},
      {1.0, 5000.0, kInf},
      {1.0, -5000.0, 0.0},
      {-2.0, kInf, -kInf},
      {5.0, -kInf, 0.0},
  };
  ctx.fpu_top = 3;
  for (const Case& k : cases) {
    ctx.fpu[3] = k.x, ctx.fpu[4] = k.n;
    fscale(ctx);
    EXPECT_EQ(ctx.st(0), k.want) << k.x << " scaled by " << k.n;
  }
  // Zero times an infinite power has no value, so the result is a NaN. It has its own check
  // because a NaN never equals an expected value.
  ctx.fpu[3] = 0.0, ctx.fpu[4] = kInf;
  fscale(ctx);
  EXPECT_TRUE(std::isnan(ctx.st(0))) << "0 x 2^inf";
}

}  // namespace
