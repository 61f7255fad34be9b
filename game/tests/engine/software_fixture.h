// Tests of Kovra's software back end: a fixture over a library image with the
// lookup tables planted, the span lists set up, a small render target, and
// helpers to plant span records and edge rows and to read run lists. KOSVELT
// has no software back end, so its build skips these tests.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/software/software.h"
#include "engine_fixture.h"
#include "software_image.h"

namespace game::engine::ENGINE_NS::test {

// The texture slot the span tests draw from (128 KiB aligned).
inline constexpr uint32_t kSpanTextureSlot = 0x08800000u;

// A test of Kovra's software back end, registered in Kovra's build only.
#define SOFTWARE_TEST_F(Fixture, Name)                                                                  \
  class Fixture##_##Name##_Test : public Fixture {                                                      \
   public:                                                                                              \
    void TestBody() override;                                                                           \
  };                                                                                                    \
  [[maybe_unused]] static ::testing::TestInfo* const Fixture##_##Name##_info =                          \
      Library::kGlide ? nullptr                                                                         \
                      : ::testing::RegisterTest("Kovra" #Fixture, #Name, nullptr, nullptr, __FILE__, __LINE__, \
                                                []() -> Fixture* { return new Fixture##_##Name##_Test(); }); \
  void Fixture##_##Name##_Test::TestBody()

inline uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }

struct SpanRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
};

class SoftwareTest : public EngineTest {
 protected:
  static constexpr uint32_t kPool = 0x08200000u;     // the span pool
  static constexpr uint32_t kFrame = 0x08400000u;    // the frame buffer
  static constexpr int32_t kPitch = 2048;            // bytes a line
  static constexpr int32_t kWidth = 640, kHeight = 480;

  void SetUp() override {
    plant_tables();
    plant32(Software::kSpanPoolBase, kPool);
    plant32(Software::kLastColumn, kWidth - 1);
    plant32(Software::kLastLine, kHeight - 1);
    plant32(Software::kViewHeight, kHeight);
    plant32(Software::kFrameOrigin, kFrame);
    plant32(Software::kFramePitch, kPitch);
    plant32(Software::kBitsPerPixel, 16);
    plant32(Software::kSpanPassStamp, 7);
    plant_software_image(ctx);
    plant_f32(Software::kDepthRangeRatio, 0.25f);
    ctx.fpu_control = 0x0C7F;  // the frame's: toward zero
    plant_tolerance(0);
    run(Software::kInitSpanLists);
  }

  // NumberTable and ReciprocalTable as the start-up builds them.
  void plant_tables() {
    plant_f32(Software::kReciprocalTable, 1.0f);  // entry 0, from the image
    for (uint32_t n = 0; n < kTableEntries; ++n) {
      plant_f32(Software::kNumberTable + 4 * n, static_cast<float>(n));
      if (n != 0) plant_f32(Software::kReciprocalTable + 4 * n, static_cast<float>(1.0 / n));
    }
  }
  // A tolerance table whose every entry is `entry`, made current.
  void plant_tolerance(int32_t entry) {
    for (uint32_t i = 0; i < kToleranceEntries; ++i) plant32(Software::kToleranceTable2 + 4 * i, static_cast<uint32_t>(entry));
    plant32(Software::kCurrentToleranceTable, Software::kToleranceTable2);
  }

  // Calls the body at `address`; the stack must come back balanced.
  SpanRegs run(uint32_t address, SpanRegs in = {}) {
    ctx.eax = in.eax, ctx.ebx = in.ebx, ctx.ecx = in.ecx, ctx.edx = in.edx;
    ctx.esi = in.esi, ctx.edi = in.edi, ctx.ebp = in.ebp;
    const uint32_t sp = ctx.esp, top = ctx.fpu_top;
    ctx.push32(0);
    recomp::call_guest_address(ctx, address);
    EXPECT_EQ(ctx.esp, sp);
    EXPECT_EQ(ctx.fpu_top, top);
    return {ctx.eax, ctx.ebx, ctx.ecx, ctx.edx, ctx.esi, ctx.edi, ctx.ebp};
  }

  // ---- edge rows ----
  static uint32_t row(uint32_t y) { return Software::kEdgeLeft + 4 * y; }
  void plant_span(uint32_t y, int32_t xl, int32_t xr, float zl = 0.5f, float zr = 0.5f) {
    plant32(row(y), static_cast<uint32_t>(xl));
    plant32(row(y) + kRowRightX, static_cast<uint32_t>(xr));
    plant_f32(row(y) + kRowLeftKey, zl);
    plant_f32(row(y) + kRowRightKey, zr);
  }

  // ---- span lists ----
  uint32_t left_sentinel(uint32_t y) const { return Software::kSpanLeftSentinels + kSpanRecordSize * y; }
  uint32_t right_sentinel(uint32_t y) const { return Software::kSpanRightSentinels + kSpanRecordSize * y; }
  uint32_t cursor(uint32_t y) { return ctx.read32(Software::kSpanCursorTable + 4 * y); }
  struct Rec {
    int32_t x0, x1;
    uint32_t key0, key1, stamp;
    bool operator==(const Rec&) const = default;
  };
  // Puts records (sorted, disjoint) on line y, from the pool.
  std::vector<uint32_t> plant_records(uint32_t y, std::initializer_list<Rec> records) {
    std::vector<uint32_t> at;
    uint32_t prev = left_sentinel(y);
    for (const Rec& r : records) {
      const uint32_t n = ctx.read32(Software::kSpanPoolNext);
      plant32(Software::kSpanPoolNext, n + kSpanRecordSize);
      plant_dwords(n, {static_cast<uint32_t>(r.x0), static_cast<uint32_t>(r.x1), r.key0, r.key1, 0, prev, r.stamp});
      plant32(prev + kRecNext, n);
      prev = n;
      at.push_back(n);
    }
    plant32(prev + kRecNext, right_sentinel(y));
    plant32(right_sentinel(y) + kRecPrev, prev);
    return at;
  }
  // The records of line y between its sentinels, checking the links.
  std::vector<Rec> records(uint32_t y) {
    std::vector<Rec> out;
    uint32_t prev = left_sentinel(y);
    for (uint32_t r = ctx.read32(prev + kRecNext); r != right_sentinel(y); r = ctx.read32(r + kRecNext)) {
      EXPECT_EQ(ctx.read32(r + kRecPrev), prev);
      out.push_back({ctx.read_i32(r), ctx.read_i32(r + 4), ctx.read32(r + 8), ctx.read32(r + 12), ctx.read32(r + 24)});
      prev = r;
      if (out.size() > 1000) break;
    }
    EXPECT_EQ(ctx.read32(right_sentinel(y) + kRecPrev), prev);
    return out;
  }
  // The RunList up to its 0, checking EDI and ZF.
  std::vector<int32_t> run_list() {
    std::vector<int32_t> out;
    uint32_t at = Software::kRunList;
    for (; ctx.read32(at) != 0 && out.size() < kRunListWords; at += 4) out.push_back(ctx.read_i32(at));
    EXPECT_EQ(ctx.edi, at);
    EXPECT_EQ(ctx.zf != 0, out.empty());
    return out;
  }
  std::vector<int32_t> insert(uint32_t routine, uint32_t y) {
    run(routine, {.esi = row(y)});
    EXPECT_EQ(ctx.esi, row(y));
    return run_list();
  }

  // The span-buffer test at `address` answers every line with `runs` (a fake
  // kept for the test's life).
  Fake& answer(uint32_t address, std::vector<int32_t> runs) {
    answers_[address] = std::move(runs);
    Fake*& stand_in = answer_fakes_[address];
    if (stand_in == nullptr)
      stand_in = &fake(address).does([this, address](GuestContext& c) {
        uint32_t at = Software::kRunList;
        for (int32_t r : answers_[address]) c.write32(at, static_cast<uint32_t>(r)), at += 4;
        c.write32(at, 0);
        c.edi = at;
        c.zf = answers_[address].empty();
      });
    return *stand_in;
  }

  // ---- the frame buffer ----
  uint32_t pixel_at(int32_t x, int32_t y) const { return kFrame + static_cast<uint32_t>(y * kPitch + 2 * x); }
  uint16_t pixel(int32_t x, int32_t y) { return ctx.read16(pixel_at(x, y)); }
  void fill_frame(uint16_t value, int32_t lines = 16) {
    for (int32_t y = 0; y < lines; ++y)
      for (int32_t x = 0; x < kWidth; ++x) ctx.write16(pixel_at(x, y), value);
  }

 private:
  std::map<uint32_t, std::vector<int32_t>> answers_;
  std::map<uint32_t, Fake*> answer_fakes_;
};

}  // namespace game::engine::ENGINE_NS::test
