// KOSVELT's Glide back end with every Glide import slot faked: each call is
// recorded by name with its arguments, in order, and answers as the
// runtime's Glide does unless a test says otherwise.
#include "engine/glide/glide.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "engine/geometry/clipping.h"
#include "engine/geometry/geometry.h"
#include "engine/interface/body_entries.h"
#include "engine/model/model_commands.h"
#include "engine/objects/draw_lists.h"
#include "engine/state/render_state.h"
#include "engine/startup/startup.h"
#include "engine/textures/texture_cache.h"
#include "engine/textures/texture_directory.h"
#include "engine/visn/visn.h"
#include "engine_fixture.h"

namespace game::engine::ENGINE_NS::test {
namespace {

struct GlideCall {
  std::string name;
  std::vector<uint32_t> args;
  bool operator==(const GlideCall&) const = default;
};
std::ostream& operator<<(std::ostream& os, const GlideCall& c) {
  os << c.name << "(";
  for (size_t i = 0; i < c.args.size(); ++i) os << (i ? ", " : "") << std::hex << c.args[i];
  return os << ")";
}
using Calls = std::vector<GlideCall>;

constexpr uint32_t kFakes = 0x0E200000u, kLockBuffer = 0x03000000u, kGlideOut = 0x08600000u;

class GlideBackEnd : public EngineTest {
 protected:
  GlideBackEnd() {
    if constexpr (Library::kGlide) {
      const std::pair<uint32_t, std::pair<const char*, uint32_t>> slots[] = {
          {GlideSlot::grAlphaBlendFunction, {"grAlphaBlendFunction", 16}}, {GlideSlot::grBufferClear, {"grBufferClear", 12}},
          {GlideSlot::grBufferSwap, {"grBufferSwap", 4}},           {GlideSlot::grChromakeyMode, {"grChromakeyMode", 4}},
          {GlideSlot::grChromakeyValue, {"grChromakeyValue", 4}},   {GlideSlot::grClipWindow, {"grClipWindow", 16}},
          {GlideSlot::grColorCombine, {"grColorCombine", 20}},      {GlideSlot::grColorMask, {"grColorMask", 8}},
          {GlideSlot::grConstantColorValue, {"grConstantColorValue", 4}},
          {GlideSlot::grDepthBufferFunction, {"grDepthBufferFunction", 4}},
          {GlideSlot::grDepthBufferMode, {"grDepthBufferMode", 4}}, {GlideSlot::grDepthMask, {"grDepthMask", 4}},
          {GlideSlot::grDisableAllEffects, {"grDisableAllEffects", 0}},
          {GlideSlot::grDrawPolygonVertexList, {"grDrawPolygonVertexList", 8}},
          {GlideSlot::grDrawTriangle, {"grDrawTriangle", 12}},      {GlideSlot::grFogColorValue, {"grFogColorValue", 4}},
          {GlideSlot::grFogMode, {"grFogMode", 4}},                 {GlideSlot::grFogTable, {"grFogTable", 4}},
          {GlideSlot::grGlideInit, {"grGlideInit", 0}},             {GlideSlot::grGlideShutdown, {"grGlideShutdown", 0}},
          {GlideSlot::grLfbLock, {"grLfbLock", 24}},                {GlideSlot::grLfbUnlock, {"grLfbUnlock", 8}},
          {GlideSlot::grRenderBuffer, {"grRenderBuffer", 4}},       {GlideSlot::grSstControl, {"grSstControl", 4}},
          {GlideSlot::grSstIdle, {"grSstIdle", 0}},                 {GlideSlot::grSstQueryBoards, {"grSstQueryBoards", 4}},
          {GlideSlot::grSstQueryHardware, {"grSstQueryHardware", 4}}, {GlideSlot::grSstSelect, {"grSstSelect", 4}},
          {GlideSlot::grSstWinOpen, {"grSstWinOpen", 28}},          {GlideSlot::grTexCombineFunction, {"grTexCombineFunction", 8}},
          {GlideSlot::grTexDownloadMipMap, {"grTexDownloadMipMap", 16}}, {GlideSlot::grTexMaxAddress, {"grTexMaxAddress", 4}},
          {GlideSlot::grTexMinAddress, {"grTexMinAddress", 4}},     {GlideSlot::grTexSource, {"grTexSource", 16}},
          {GlideSlot::grTexTextureMemRequired, {"grTexTextureMemRequired", 8}},
          {GlideSlot::guColorCombineFunction, {"guColorCombineFunction", 4}},
          {GlideSlot::guFogGenerateLinear, {"guFogGenerateLinear", 12}},
          {GlideSlot::guTexAllocateMemory, {"guTexAllocateMemory", 60}}, {GlideSlot::guTexMemReset, {"guTexMemReset", 0}},
          {GlideSlot::guTexSource, {"guTexSource", 4}}};
      uint32_t at = kFakes;
      for (const auto& [slot, what] : slots) {
        const std::string name = what.first;
        const uint32_t bytes = what.second;
        install_function(at, [this, name, bytes](recomp::GuestContext& c) {
          std::vector<uint32_t> args;
          for (uint32_t i = 0; i < bytes / 4; ++i) args.push_back(c.read32(c.esp + 4 + 4 * i));
          calls.push_back({name, args});
          c.eax = answer(name, args);
          c.ecx = c.edx = 0xDEADu;  // what a Glide call may leave there
          c.esp += 4 + bytes;
        });
        plant32(slot, at);
        at += 16;
      }
    }
  }
  uint32_t answer(const std::string& name, const std::vector<uint32_t>& args) {
    if (auto it = results.find(name); it != results.end()) return it->second;
    if (name == "grSstQueryBoards") {
      ctx.write32(args[0], 1);
      return 1;
    }
    if (name == "grSstQueryHardware") {
      ctx.write32(args[0], 1);
      ctx.write32(args[0] + 4, board_type);
      return 1;
    }
    if (name == "grSstWinOpen" || name == "grLfbUnlock") return 1;
    if (name == "grTexMaxAddress") return 0x400000;
    if (name == "grTexTextureMemRequired") return ctx.read32(args[1]) == 0 ? 0x20000u : 0x8000u;
    if (name == "guTexAllocateMemory") return next_texture_id++;
    if (name == "grLfbLock") {
      ctx.write32(args[5] + 4, kLockBuffer + 0x1000 * args[1]);
      ctx.write32(args[5] + 8, 1280);
      return lock_result;
    }
    if (name == "guFogGenerateLinear" && fog_table) fog_table(args[0]);
    if (name == "grDrawPolygonVertexList" && on_draw) on_draw(args[0], args[1]);
    return 0;
  }
  // The calls made by `f`, and only those.
  Calls during(const std::function<void()>& f) {
    calls.clear();
    f();
    return calls;
  }
  static Calls only(const Calls& all, const std::string& name) {
    Calls out;
    for (const auto& c : all)
      if (c.name == name) out.push_back(c);
    return out;
  }
  static std::vector<std::string> names(const Calls& all) {
    std::vector<std::string> out;
    for (const auto& c : all) out.push_back(c.name);
    return out;
  }
  // A register body, checking it kept every register but EAX.
  uint32_t run_keeping(uint32_t address, uint32_t eax = 0, uint32_t edx = 0x5555) {
    ctx.eax = eax, ctx.ebx = 0x1111, ctx.ecx = 0x2222, ctx.edx = edx, ctx.esi = 0x3333, ctx.edi = 0x4444, ctx.ebp = 0x6666;
    ctx.push32(0);
    recomp::call_guest_address(ctx, address);
    EXPECT_EQ((std::array{ctx.ebx, ctx.ecx, ctx.esi, ctx.edi, ctx.ebp}), (std::array{0x1111u, 0x2222u, 0x3333u, 0x4444u, 0x6666u}));
    return ctx.eax;
  }
  void open_screen() {
    plant16(Glide::kGlideStartedFlag, 0);
    plant32(Glide::kGlideTextureBytes, 0x20000);
    ASSERT_EQ(call(GlideOpenScreen, 0x777u), 1u);
  }

  Calls calls;
  std::map<std::string, uint32_t> results;
  uint32_t board_type = 0, lock_result = 1, next_texture_id = 0;
  std::function<void(uint32_t)> fog_table;
  std::function<void(uint32_t count, uint32_t vertices)> on_draw;  // while the vertices are there
};

#define KOSVELT_ONLY()                                                       \
  if constexpr (!Library::kGlide) {                                          \
    EXPECT_EQ(GlideStart.address, kNone);  /* the software engine lacks it */ \
    return;                                                                  \
  }

ENGINE_TEST_F(GlideBackEnd, StartsOnceAndAgainAfterShutdown) {
  KOSVELT_ONLY();
  plant16(Glide::kGlideStartedFlag, 0);
  const Calls first = during([&] { EXPECT_EQ(run_keeping(Glide::kGlideStart) & 0xFFFF, 1u); });
  EXPECT_EQ(names(first), (std::vector<std::string>{"grSstQueryBoards", "grGlideInit", "grSstQueryHardware", "grSstSelect"}));
  EXPECT_EQ(first[0].args[0], Glide::kGlideHwConfig);
  // the second start calls nothing and answers 1 in AX over the caller's EDX
  EXPECT_TRUE(during([&] { EXPECT_EQ(run_keeping(Glide::kGlideStart, 0, 0xABCD0000u), 0xABCD0001u); }).empty());
  call(GlideShutdown);
  EXPECT_EQ(ctx.read16(Glide::kGlideStartedFlag), 0u);
  EXPECT_EQ(during([&] { run_keeping(Glide::kGlideStart); }).size(), 4u);
  // no board, or the hardware query failing: 0, the flag as it was
  plant16(Glide::kGlideStartedFlag, 0);
  results["grSstQueryBoards"] = 0;
  EXPECT_EQ(names(during([&] { EXPECT_EQ(run_keeping(Glide::kGlideStart) & 0xFFFF, 0u); })),
            (std::vector<std::string>{"grSstQueryBoards"}));
  results.erase("grSstQueryBoards");
  results["grSstQueryHardware"] = 0;
  EXPECT_EQ(run_keeping(Glide::kGlideStart) & 0xFFFF, 0u);
  EXPECT_EQ(ctx.read16(Glide::kGlideStartedFlag), 0u);
}

ENGINE_TEST_F(GlideBackEnd, OpenScreenPassesTheWindowOnlyForAWindowedBoard) {
  KOSVELT_ONLY();
  plant32(Glide::kGlideTextureBytes, 0x20000);
  for (uint32_t type : {0u, 1u}) {
    board_type = type;
    plant16(Glide::kGlideStartedFlag, 0);
    const Calls made = during([&] { EXPECT_EQ(call(GlideOpenScreen, 0x777u), 1u); });
    EXPECT_EQ(only(made, "grSstWinOpen")[0].args, (std::vector<uint32_t>{type == 1 ? 0x777u : 0u, 7, 0, 0, 0, 2, 1}));
  }
  // table entries 20 and 21 are the import thunks
  EXPECT_EQ(ctx.read32(Glide::kGlideDriverTable + 4 * 20), 0x1500ff48u);
  EXPECT_EQ(ctx.read32(Glide::kGlideDriverTable + 4 * 21), 0x1500ff42u);
  EXPECT_EQ(ctx.read32(Glide::kGlideDriverTable + 4 * 24), Glide::kDriverUploadTexture);
  EXPECT_EQ(ctx.read32(Glide::kGlideActive), 1u);
  // calling through entry 21 is calling grDrawPolygonVertexList
  const Calls drawn = during([&] {
    call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(Glide::kGlideDriverTable + 84), 3u, 0x1234u);
  });
  EXPECT_EQ(drawn, (Calls{{"grDrawPolygonVertexList", {3, 0x1234}}}));
}

// The default state: effects off before texture memory is set up, then the
// back buffer, the W-buffer, fog off and decal texturing, in that order.
ENGINE_TEST_F(GlideBackEnd, DefaultsFollowTextureMemorySetUp) {
  KOSVELT_ONLY();
  plant16(Glide::kGlideFogEnabled, 1);
  const Calls made = during([&] { open_screen(); });
  const auto first = std::find_if(made.begin(), made.end(), [](const GlideCall& c) { return c.name == "grDisableAllEffects"; });
  const auto after = std::find_if(first, made.end(), [](const GlideCall& c) { return c.name == "grRenderBuffer"; });
  ASSERT_NE(first, made.end());
  EXPECT_FALSE(only(Calls(first + 1, after), "guTexAllocateMemory").empty());  // texture memory between
  EXPECT_EQ(Calls(after, made.end()),
            (Calls{{"grRenderBuffer", {1}}, {"grDepthBufferMode", {2}}, {"grDepthBufferFunction", {1}}, {"grDepthMask", {1}},
                   {"grColorMask", {1, 1}}, {"grFogMode", {0}}, {"guTexSource", {0}}, {"guColorCombineFunction", {4}},
                   {"grTexCombineFunction", {0, 1}}}));
  EXPECT_EQ(ctx.read16(Glide::kGlideFogEnabled), 0u);
}

ENGINE_TEST_F(GlideBackEnd, FailuresShutGlideDownAndClearTheStartedFlag) {
  KOSVELT_ONLY();
  plant32(Glide::kGlideTextureBytes, 0x20000);
  results["grSstWinOpen"] = 0;
  plant16(Glide::kGlideStartedFlag, 0);
  EXPECT_EQ(names(only(during([&] { EXPECT_EQ(call(GlideOpenScreen, 0u), 0u); }), "grGlideShutdown")).size(), 1u);
  EXPECT_EQ(ctx.read16(Glide::kGlideStartedFlag), 0u);  // the next start brings Glide up again
  results.erase("grSstWinOpen");
  // texture memory failing: shut down, 0, the table left alone, the flag cleared
  results["guTexAllocateMemory"] = 0xFFFFFFFFu;
  plant32(Glide::kGlideDriverTable, 0xCAFE);
  plant16(Glide::kGlideStartedFlag, 0);
  const Calls made = during([&] { EXPECT_EQ(call(GlideOpenScreen, 0u) & 0xFFFF, 0u); });
  EXPECT_EQ(only(made, "grGlideShutdown").size(), 1u);
  EXPECT_EQ(ctx.read32(Glide::kGlideDriverTable), 0xCAFEu);
  EXPECT_EQ(ctx.read32(Glide::kGlideActive), 1u);
  EXPECT_EQ(ctx.read16(Glide::kGlideStartedFlag), 0u);
}

ENGINE_TEST_F(GlideBackEnd, ErrorFlashAlternatesBlackAndRedThirtyTimes) {
  KOSVELT_ONLY();
  const Calls made = during([&] { run_keeping(Glide::kGlideErrorFlash); });
  EXPECT_EQ(only(made, "grBufferSwap").size(), 30u);
  EXPECT_EQ(only(made, "grColorMask").size(), 60u);
  const Calls clears = only(made, "grBufferClear");
  ASSERT_EQ(clears.size(), 30u);
  EXPECT_EQ(clears[0].args, (std::vector<uint32_t>{0, 0, 0xFFFF}));
  EXPECT_EQ(clears[29].args, (std::vector<uint32_t>{0xFF0000, 0, 0xFFFF}));
  EXPECT_EQ(only(made, "grBufferSwap")[0].args[0], 2u);
}

ENGINE_TEST_F(GlideBackEnd, DriverRoutinesSetTheirState) {
  KOSVELT_ONLY();
  open_screen();
  const struct {
    uint32_t routine;
    Calls expected;
  } cases[] = {
      {Glide::kDriverClearBuffers, {{"grColorMask", {0, 1}}, {"grBufferClear", {0xFFFFFFFF, 0, 0xFFFF}}, {"grColorMask", {1, 1}}}},
      {Glide::kDriverBlendPreset1,
       {{"grColorCombine", {3, 8, 1, 2, 0}}, {"grAlphaBlendFunction", {4, 4, 4, 0}}, {"grDepthMask", {0}}}},
      {Glide::kDriverBlendPreset2,
       {{"grAlphaBlendFunction", {4, 0, 4, 0}}, {"grColorCombine", {3, 8, 1, 1, 0}}, {"grDepthMask", {1}}}},
      {Glide::kDriverBlendPreset4,
       {{"grAlphaBlendFunction", {4, 0, 4, 0}}, {"grColorCombine", {3, 8, 1, 1, 0}}, {"grDepthMask", {1}}}},
      {Glide::kDriverBlendPreset3,
       {{"grAlphaBlendFunction", {0, 15, 4, 0}}, {"grColorCombine", {3, 8, 1, 1, 1}}, {"grDepthMask", {0}}}},
      {Glide::kDriverChromaKeyOn, {{"grChromakeyMode", {1}}, {"grChromakeyValue", {0}}}},
      {Glide::kDriverFogOn, {}},  // fog not enabled: no call
      {Glide::kDriverFogOff, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(during([&] { run_keeping(c.routine); }), c.expected) << std::hex << c.routine;
  plant16(Glide::kGlideFogEnabled, 1);
  EXPECT_EQ(during([&] { run_keeping(Glide::kDriverFogOn); }), (Calls{{"grFogMode", {2}}}));
  EXPECT_EQ(during([&] { call(GlideDeactivate); }), (Calls{{"grSstControl", {2}}}));
  EXPECT_EQ(during([&] { call(GlideActivate); }), (Calls{{"grSstControl", {1}}}));
  // the upload leaves the slot's card address in EDX and the texels in the record
  plant32(Glide::kGlideCardAddresses + 8, 0x40000);
  ctx.eax = 2, ctx.edx = 0x02000000u;
  ctx.push32(0);
  const Calls upload = during([&] { recomp::call_guest_address(ctx, Glide::kDriverUploadTexture); });
  EXPECT_EQ(upload, (Calls{{"grTexDownloadMipMap", {0, 0x40000, 3, Glide::kGlideTexInfo}}}));
  EXPECT_EQ(ctx.edx, 0x40000u);
  EXPECT_EQ(ctx.read32(Glide::kGlideTexInfo + 16), 0x02000000u);
}

// The rest of the driver table, each entry by its table slot (routines
// with their register input), the single-step exports, which run the same
// bodies, and the two drawing thunks.
ENGINE_TEST_F(GlideBackEnd, EveryTableEntryAndSingleStepExportMakesItsCalls) {
  KOSVELT_ONLY();
  open_screen();
  const struct {
    uint32_t k;  // table entry
    uint32_t eax;
    Calls expected;
  } entries[] = {
      {0, 0, {{"grSstIdle", {}}}},
      {1, 2, {{"grBufferSwap", {2}}}},
      {5, 0, {{"grDepthBufferMode", {2}}}},
      {6, 0, {{"grDepthBufferMode", {0}}}},
      {7, 0, {{"grTexCombineFunction", {0, 1}}}},
      {8, 0, {{"grColorCombine", {3, 8, 1, 2, 0}}}},
      {9, 0, {{"guColorCombineFunction", {4}}}},
      {10, 0, {{"grColorCombine", {1, 0, 0, 2, 0}}}},
      {11, 0, {{"guColorCombineFunction", {4}}}},
      {14, 0, {{"grAlphaBlendFunction", {4, 4, 4, 0}}, {"grDepthMask", {0}}}},
      {15, 0, {{"grAlphaBlendFunction", {4, 0, 4, 0}}, {"grDepthMask", {1}}}},
      {19, 0, {{"grChromakeyMode", {0}}}},
      {22, 0x80FF2040u, {{"grConstantColorValue", {0x80FF2040u}}}},
  };
  plant32(Glide::kGlideCardAddresses + 4 * 5, 0x50000);
  for (const auto& e : entries) {
    const uint32_t routine = ctx.read32(Glide::kGlideDriverTable + 4 * e.k);
    EXPECT_EQ(during([&] { run_keeping(routine, e.eax); }), e.expected) << "entry " << e.k;
  }
  EXPECT_EQ(during([&] { run_keeping(ctx.read32(Glide::kGlideDriverTable + 4 * 23), 5); }),
            (Calls{{"grTexSource", {0, 0x50000, 3, Glide::kGlideTexInfo}}}));
  // the exports 69 to 74
  EXPECT_EQ(during([&] { call(GlideSwap, 3u); }), (Calls{{"grBufferSwap", {3}}}));
  EXPECT_EQ(during([&] { call(GlideDepthOn); }), (Calls{{"grDepthBufferMode", {2}}}));
  EXPECT_EQ(during([&] { call(GlideDepthOff); }), (Calls{{"grDepthBufferMode", {0}}}));
  for (const uint16_t fog : {0, 1}) {
    plant16(Glide::kGlideFogEnabled, fog);
    EXPECT_EQ(during([&] { call(GlideFogOn); }), fog ? (Calls{{"grFogMode", {2}}}) : Calls{}) << fog;
    EXPECT_EQ(during([&] { call(GlideFogOff); }), fog ? (Calls{{"grFogMode", {0}}}) : Calls{}) << fog;
  }
  // entry 20 is grDrawTriangle, with its three vertices
  EXPECT_EQ(during([&] {
              call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(Glide::kGlideDriverTable + 80),
                                                                           0x100u, 0x200u, 0x300u);
            }),
            (Calls{{"grDrawTriangle", {0x100, 0x200, 0x300}}}));
  // the depth buffer's unlock
  EXPECT_EQ(during([&] { call(GlideUnlockDepthBuffer); }), (Calls{{"grLfbUnlock", {0, 2}}}));
}

ENGINE_TEST_F(GlideBackEnd, FrameEndClearsTheViewsDepthAndSetsFog) {
  KOSVELT_ONLY();
  plant32(Render::kViewX, 10);
  plant32(Render::kViewY, 20);
  plant32(Render::kViewWidth, 300);
  plant32(Render::kViewHeight, 200);
  const Calls made = during([&] { call(GlideEndFrameExport, 1u, 0u, 0u, 0x123u, 0x10000u); });
  EXPECT_EQ(made, (Calls{{"grBufferSwap", {1}},
                         {"grClipWindow", {10, 20, 310, 220}},
                         {"grColorMask", {0, 1}},
                         {"grDepthMask", {1}},
                         {"grBufferClear", {0x123, 0, 0xFFFF}},
                         {"grClipWindow", {0, 0, 640, 480}},
                         {"grDepthMask", {1}},
                         {"grColorMask", {1, 1}}}));  // 0x10000: fog off, no fog call
  EXPECT_EQ(ctx.read16(Glide::kGlideFogEnabled), 0u);
  EXPECT_EQ(only(during([&] { call(GlideEndFrameExport, 1u, 0u, 0u, 0u, 1u); }), "grFogMode"), (Calls{{"grFogMode", {2}}}));
  EXPECT_EQ(ctx.read16(Glide::kGlideFogEnabled), 1u);
}

ENGINE_TEST_F(GlideBackEnd, FogRampIsSmoothedFromTwoBeforeTheFirstFogToFullFog) {
  KOSVELT_ONLY();
  plant32(Render::kProjectionDistance, 2);
  plant_f64(Glide::kFogDistanceScale, 0.5);
  plant_f64(Glide::kRampTop, 255.0);
  plant_f64(Glide::kRampStartFraction, 0.5);
  uint32_t first = 10, full = 20;
  fog_table = [&](uint32_t table) {
    for (uint32_t i = 0; i < 64; ++i) ctx.write8(table + i, i < first ? 0 : i >= full ? 255 : 100);
  };
  const Calls made = during([&] { call(GlideSetFogRange, 0x1FFu, 0x22u, 0x33u, 100, 1000); });
  EXPECT_EQ(made[0], (GlideCall{"grFogColorValue", {0xFF2233}}));
  EXPECT_EQ(made[1].args, (std::vector<uint32_t>{Glide::kGlideFogTable, std::bit_cast<uint32_t>(100.0f), std::bit_cast<uint32_t>(1000.0f)}));
  EXPECT_EQ(made.back(), (GlideCall{"grFogTable", {Glide::kGlideFogTable}}));
  // 12 entries from 8: step 255 / 12, starting at half a step
  const double step = 255.0 / 12;
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t expected = i < 8 ? 0 : i < 20 ? static_cast<uint32_t>(step * 0.5 + step * (i - 8)) : 255;
    EXPECT_EQ(ctx.read8(Glide::kGlideFogTable + i), expected) << i;
  }
  // first fog at entry 0: the ramp starts at entry 0 and nothing before the table is written
  first = 0, full = 4;
  plant8(Glide::kGlideFogTable - 1, 0x5A);
  plant8(Glide::kGlideFogTable - 2, 0x5A);
  call(GlideSetFogRange, 0u, 0u, 0u, 1, 2);
  EXPECT_EQ(ctx.read8(Glide::kGlideFogTable - 1), 0x5Au);
  EXPECT_EQ(ctx.read8(Glide::kGlideFogTable - 2), 0x5Au);
  EXPECT_EQ(ctx.read8(Glide::kGlideFogTable), static_cast<uint8_t>(255.0 / 4 * 0.5));
  // full fog from entry 0: nothing to smooth, the table still goes out
  first = 0, full = 0;
  EXPECT_EQ(only(during([&] { call(GlideSetFogRange, 0u, 0u, 0u, 1, 2); }), "grFogTable"),
            (Calls{{"grFogTable", {Glide::kGlideFogTable}}}));
  EXPECT_EQ(ctx.read8(Glide::kGlideFogTable), 255u);
  // no full fog in the table: no grFogTable
  first = 10, full = 99;
  EXPECT_TRUE(only(during([&] { call(GlideSetFogRange, 0u, 0u, 0u, 1, 2); }), "grFogTable").empty());
  // no fog anywhere in the table: no grFogTable, but the colour is set
  first = 64, full = 64;
  const Calls none = during([&] { call(GlideSetFogRange, 0u, 0u, 7u, 1, 2); });
  EXPECT_TRUE(only(none, "grFogTable").empty());
  EXPECT_EQ(only(none, "grFogColorValue"), (Calls{{"grFogColorValue", {7}}}));
}

ENGINE_TEST_F(GlideBackEnd, TwoDLockMisuseFlashesAndChangesNothing) {
  KOSVELT_ONLY();
  plant16(Glide::kGlide2DLocked, 0);
  const Calls locked = during([&] { EXPECT_EQ(call(GlideBegin2D, kGlideOut, kGlideOut + 4), 1u); });
  EXPECT_EQ(locked, (Calls{{"grDepthBufferMode", {0}}, {"grDepthMask", {0}}, {"grLfbLock", {1, 1, 0, 0, 1, locked[2].args[5]}}}));
  EXPECT_EQ(ctx.read32(kGlideOut), kLockBuffer + 0x1000);
  EXPECT_EQ(ctx.read32(kGlideOut + 4), 1280u);
  // twice: the flash, no lock
  const Calls again = during([&] { EXPECT_EQ(call(GlideBegin2D, kGlideOut, kGlideOut + 4), 0u); });
  EXPECT_TRUE(only(again, "grLfbLock").empty());
  EXPECT_EQ(only(again, "grBufferSwap").size(), 30u);
  EXPECT_EQ(names(during([&] { call(GlideEnd2D); })),
            (std::vector<std::string>{"grLfbUnlock", "grDepthMask", "grDepthBufferMode"}));
  // unlocking without a lock: the flash, no unlock
  const Calls stray = during([&] { call(GlideEnd2D); });
  EXPECT_TRUE(only(stray, "grLfbUnlock").empty());
  EXPECT_EQ(only(stray, "grBufferClear").size(), 30u);
  // with fog enabled the lock switches it off and the unlock on; a failed pipeline lock is retried without it
  plant16(Glide::kGlideFogEnabled, 1);
  lock_result = 0;
  const Calls failed = during([&] { EXPECT_EQ(call(GlideBegin2D, kGlideOut, kGlideOut + 4), 0u); });
  EXPECT_EQ(only(failed, "grFogMode"), (Calls{{"grFogMode", {0}}}));
  ASSERT_EQ(only(failed, "grLfbLock").size(), 2u);
  EXPECT_EQ(only(failed, "grLfbLock")[1].args[4], 0u);
  EXPECT_EQ(ctx.read16(Glide::kGlide2DLocked), 1u);
  EXPECT_EQ(only(during([&] { call(GlideEnd2D); }), "grFogMode"), (Calls{{"grFogMode", {2}}}));
}

ENGINE_TEST_F(GlideBackEnd, DepthLockFeedsThePointTest) {
  KOSVELT_ONLY();
  EXPECT_EQ(call(GlideLockDepthBuffer, 0u, 0u), 1u);
  EXPECT_EQ(ctx.read32(Render::kSpanPoolBase), kLockBuffer + 0x2000);
  EXPECT_EQ(ctx.read32(Glide::kDepthBufferStride), 1280u);
  plant32(Render::kLastColumn, 639);
  plant32(Render::kLastLine, 479);
  plant32(Render::kProjectionDistance, 100);
  // v 0x8000: d = twice the limit; the same word just past the last column
  // and the last line, so reading there would say "seen"
  for (auto [x, y] : {std::pair{639u, 5u}, {639u, 479u}, {640u, 5u}, {639u, 480u}})
    plant16(kLockBuffer + 0x2000 + y * 1280 + 2 * x, 0x3000);
  const struct {
    uint32_t x, y;
    int32_t depth;
    uint32_t seen;
  } cases[] = {{639, 5, 150, 1},   {639, 5, 199, 1},          {639, 5, 200, 0},   {639, 5, 100, 0},
               {640, 5, 150, 0},   {0xFFFFFFFFu, 5, 150, 0},  {639, 479, 150, 1}, {639, 480, 150, 0},
               {639, 0xFFFFFFFFu, 150, 0}};
  for (auto c : cases) {
    ctx.eax = c.x, ctx.ebx = c.y, ctx.ecx = static_cast<uint32_t>(c.depth);
    ctx.push32(0);
    recomp::call_guest_address(ctx, Glide::kGlidePointVisible);
    EXPECT_EQ(ctx.eax, c.seen) << c.x << " " << c.y << " " << c.depth;
  }
}

ENGINE_TEST_F(GlideBackEnd, TextureMemoryIsCutIntoCardSlots) {
  KOSVELT_ONLY();
  plant32(Glide::kGlideTextureBytes, 0x20000);
  plant32(texture_record(7) + kTextureSlotAddress, 0x02000000u);
  EXPECT_EQ(run_keeping(Glide::kGlideTextureMemoryInit), 1u);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardSlotCount), 32u);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardAddresses + 4 * 3), 0x60000u);
  EXPECT_EQ(ctx.read32(Glide::kGlideMipMapIds + 4 * 31), 31u);
  EXPECT_EQ(ctx.read_i32(Glide::kGlideCardSlots + 16 * 31), -1);
  EXPECT_EQ(ctx.read32(texture_record(7) + kTextureSlotAddress), 0u);
  EXPECT_EQ(ctx.read16(texture_record(299) + kTextureCardSlot), 0xFFFFu);
  // 128 x 128 textures: 128 would fit, 64 are made
  EXPECT_EQ(call(GlideSetTextureMode, 0x8000u), 1u);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardSlotCount), 64u);
  EXPECT_EQ(ctx.read32(Glide::kGlideTexInfo), 1u);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardAddresses + 4 * 63), 63 * 0x8000u);
  // the same size: nothing; no size, or one beyond a slot: refused
  EXPECT_TRUE(during([&] { EXPECT_EQ(call(GlideSetTextureMode, 0x8000u), 0x8000u); }).empty());
  EXPECT_TRUE(during([&] { EXPECT_EQ(call(GlideSetTextureMode, 0u), 0u); }).empty());
  EXPECT_EQ(call(GlideSetTextureMode, 0x40000u), 0u);
  EXPECT_EQ(ctx.read32(Glide::kGlideTextureBytes), 0x8000u);
}

// Every slot of both sizes: its card address, its identifier, its cleared
// record, and the fifteen arguments of its allocation, from a texture memory
// that doesn't start at 0.
ENGINE_TEST_F(GlideBackEnd, EveryCardSlotIsAllocatedWithTheTexturesShape) {
  KOSVELT_ONLY();
  results["grTexMinAddress"] = 0x1000;
  struct Case {
    uint32_t bytes, count, level, side;
  } cases[] = {{0x20000, 31, 0, 256}, {0x10000, 63, 1, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    plant32(Glide::kGlideTextureBytes, c.bytes);
    for (uint32_t i = 0; i < 64; ++i) {
      plant32(Glide::kGlideCardSlots + kCardSlotSize * i + 0, 5 + i);
      plant32(Glide::kGlideCardSlots + kCardSlotSize * i + 4, 7 + i);
      plant32(Glide::kGlideCardSlots + kCardSlotSize * i + 8, 9 + i);
    }
    next_texture_id = 100;
    const Calls made = during([&] { EXPECT_EQ(run_keeping(Glide::kGlideTextureMemoryInit), 1u); });
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), (GlideCall{"guTexMemReset", {}}));
    EXPECT_EQ(only(made, "grTexMinAddress"), (Calls{{"grTexMinAddress", {0}}}));
    EXPECT_EQ(only(made, "grTexMaxAddress"), (Calls{{"grTexMaxAddress", {0}}}));
    EXPECT_EQ(ctx.read32(Glide::kGlideTexMinAddress), 0x1000u);
    EXPECT_EQ(ctx.read32(Glide::kGlideTexMaxAddress), 0x400000u);
    EXPECT_EQ(ctx.read32(Glide::kGlideCardSlotCount), c.count) << "(0x400000 + 8 - 0x1000) / bytes";
    EXPECT_EQ((std::array{ctx.read32(Glide::kGlideTexInfo), ctx.read32(Glide::kGlideTexInfo + 4),
                          ctx.read32(Glide::kGlideTexInfo + 8), ctx.read32(Glide::kGlideTexInfo + 12)}),
              (std::array{c.level, c.level, 3u, 10u}));
    const Calls sizes = only(made, "grTexTextureMemRequired"), allocations = only(made, "guTexAllocateMemory");
    ASSERT_EQ(sizes.size(), c.count);
    ASSERT_EQ(allocations.size(), c.count);
    const uint32_t need = c.level == 0 ? 0x20000u : 0x8000u;  // what the fake answers
    for (uint32_t i = 0; i < c.count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(sizes[i].args, (std::vector<uint32_t>{3, Glide::kGlideTexInfo}));
      EXPECT_EQ(allocations[i].args, (std::vector<uint32_t>{0, 3, c.side, c.side, 10, 1, c.level, c.level, 3, 1, 1,
                                                            1, 1, 0, 0}));
      // Each slot moves on by what the card needs, not by the texture bytes.
      EXPECT_EQ(ctx.read32(Glide::kGlideCardAddresses + 4 * i), 0x1000u + need * i);
      EXPECT_EQ(ctx.read32(Glide::kGlideMipMapIds + 4 * i), 100u + i);
      const uint32_t slot = Glide::kGlideCardSlots + kCardSlotSize * i;
      EXPECT_EQ((std::array{ctx.read32(slot), ctx.read32(slot + 4), ctx.read32(slot + 8)}),
                (std::array{0xFFFFFFFFu, 0xFFFFFFFFu, 0u}));
    }
    // The slot after the last is not one of them.
    EXPECT_EQ(ctx.read32(Glide::kGlideCardSlots + kCardSlotSize * c.count), 5 + c.count);
  }
}

ENGINE_TEST_F(GlideBackEnd, CardSlotsFillFromTheTopAndReuseOneSlotWithinAFrame) {
  KOSVELT_ONLY();
  open_screen();
  plant32(Textures::kTextureUseCounter, 1000);
  plant32(Glide::kFrameStartStamp, 1000);
  Fake& pick = fake(TextureCache::kPickTextureSlot);
  auto select = [&](uint32_t t) {
    plant32(Textures::kCurrentTexture, t);
    return during([&] { call_body(ctx, Glide::kGlideSelectTexture); });
  };
  plant32(texture_record(5) + kTextureSlotAddress, 0x02020000u);
  const Calls first = select(5);
  EXPECT_EQ(ctx.read32(Glide::kGlideCurrentCardSlot), 31u);  // never-used slots: the highest first
  EXPECT_EQ(first, (Calls{{"grTexDownloadMipMap", {0, 31 * 0x20000u, 3, Glide::kGlideTexInfo}}}));
  EXPECT_EQ(pick.count(), 0u);  // its texels were in memory
  EXPECT_TRUE(select(5).empty());  // resident: stamps only
  select(6);
  EXPECT_EQ(pick.count(), 1u);
  EXPECT_EQ(pick.last().ebx, 6u);
  EXPECT_EQ(ctx.read32(Glide::kGlideCurrentCardSlot), 30u);
  EXPECT_EQ(ctx.read32(Glide::kTextureUploadCount), 2u);
  // every slot used this frame: misses land in one slot, evicting each other
  for (uint32_t t = 10; t < 40; ++t) select(t);
  plant32(Glide::kFrameStartStamp, ctx.read32(Textures::kTextureUseCounter) - 40);
  plant32(texture_record(100) + kTextureSlotAddress, 0x02040000u);
  select(100);
  const uint32_t s = ctx.read32(Glide::kGlideCurrentCardSlot);
  select(101);
  EXPECT_EQ(ctx.read32(Glide::kGlideCurrentCardSlot), s);
  EXPECT_EQ(ctx.read16(texture_record(100) + kTextureCardSlot), 0xFFFFu);
  EXPECT_EQ(ctx.read32(texture_record(100) + kTextureSlotAddress), 0x02040000u);  // its texels stay in memory
  EXPECT_EQ(ctx.read16(texture_record(101) + kTextureCardSlot), s);
  // a slot last used at the very moment the frame began is not this frame's:
  // the texture put into it takes the current stamp
  const uint32_t start = ctx.read32(Textures::kTextureUseCounter);
  plant32(Glide::kFrameStartStamp, start);
  for (uint32_t i = 0; i < ctx.read32(Glide::kGlideCardSlotCount); ++i)
    plant32(Glide::kGlideCardSlots + 16 * i, start + 5);
  plant32(Glide::kGlideCardSlots + 16 * 7, start);
  select(102);
  EXPECT_EQ(ctx.read32(Glide::kGlideCurrentCardSlot), 7u);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardSlots + 16 * 7), start + 1);
  // every slot's stamp newer than the counter (it wrapped): the last slot
  const uint32_t count = ctx.read32(Glide::kGlideCardSlotCount);
  const uint32_t now = ctx.read32(Textures::kTextureUseCounter);
  for (uint32_t i = 0; i < count; ++i) plant32(Glide::kGlideCardSlots + 16 * i, now + 100);
  select(103);
  EXPECT_EQ(ctx.read32(Glide::kGlideCurrentCardSlot), count - 1);
  // a record naming the slot just past the last one is not resident there
  plant16(texture_record(104) + kTextureCardSlot, static_cast<uint16_t>(count));
  plant32(Glide::kGlideCardSlots + 16 * count, 0x5A5A5A5Au);
  select(104);
  EXPECT_LT(ctx.read32(Glide::kGlideCurrentCardSlot), count);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardSlots + 16 * count), 0x5A5A5A5Au);
  // an index outside the records selects nothing
  EXPECT_TRUE(select(300).empty());
  // no card slot at all: nothing is chosen, uploaded or written before the
  // slot records; a count past the 64 records chooses among those alone
  plant32(Glide::kGlideCardSlotCount, 0);
  plant32(Glide::kGlideCardSlots - 16, 0x5A5A5A5Au);
  plant32(Glide::kGlideCardSlots - 12, 0x5A5A5A5Au);
  EXPECT_TRUE(select(105).empty());
  EXPECT_EQ(ctx.read16(texture_record(105) + kTextureCardSlot), 0xFFFFu);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardSlots - 16), 0x5A5A5A5Au);
  EXPECT_EQ(ctx.read32(Glide::kGlideCardSlots - 12), 0x5A5A5A5Au);
  plant32(Glide::kGlideCardSlotCount, 1000);
  for (uint32_t i = 0; i < 64; ++i) plant32(Glide::kGlideCardSlots + 16 * i, 0x100000u);
  select(106);
  EXPECT_EQ(ctx.read32(Glide::kGlideCurrentCardSlot), 63u);
}

class GlidePolygons : public GlideBackEnd {
 protected:
  GlidePolygons() {
    if constexpr (Library::kGlide) {
      plant_f32(Glide::kVertexOffsetX, 0.5f);
      plant_f32(Glide::kVertexOffsetY, 1.5f);
      plant_f32(Glide::kOowScale, 2.0f);
      plant_f32(Glide::kTexCoordScale, 4.0f);
      for (uint32_t n = 0; n <= 24; ++n) {
        const uint32_t list = kLists + 0x100 * n;
        plant32(Glide::kVertexListTable + 4 * n, list);
        for (uint32_t i = 0; i < n; ++i) plant32(list + 4 * i, Glide::kScratchVertices + 36 * i);
      }
      plant32(Glide::kQueueWritePos, Glide::kPolygonQueue);
      plant32(Model::kVertexBase, 0);
    }
  }
  // Vertex k's screen and view values.
  void vertex(uint32_t k, float sx, float sy, float depth) {
    plant_f32(Geometry::kScreenVertexTable + 8 * k, sx);
    plant_f32(Geometry::kScreenVertexTable + 8 * k + 4, sy);
    plant_f32(Model::kVertexBuffer + 16 * k + 4, depth);
    plant_f32(Model::kVertexBuffer + 16 * k + 12, 1 / depth);
  }
  // 24 corners on an ellipse round the screen's middle, at depth 4, in
  // order; their indices.
  std::vector<int16_t> ring_of_24(float rx, float ry) {
    plant_f32(Render::kViewWidthF, 640.0f);
    plant_f32(Render::kViewHeightF, 480.0f);
    plant_f32(Clip::kClipLowEdge, 0.0f);
    std::vector<int16_t> corners;
    for (uint32_t k = 0; k < 24; ++k) {
      const double a = 3.14159265358979 * k / 12;
      vertex(k, static_cast<float>(320 + rx * std::cos(a)), static_cast<float>(240 + ry * std::sin(a)), 4.0f);
      corners.push_back(static_cast<int16_t>(k));
    }
    return corners;
  }
  // A polygon record at kPolygon: colour word, n indices, then the family data.
  uint32_t polygon(uint16_t colour, std::vector<int16_t> indices, std::vector<uint16_t> data = {}) {
    plant16(kPolygon - 2, colour);
    plant16(kPolygon, static_cast<uint16_t>(indices.size()));
    uint32_t at = kPolygon + 2;
    for (int16_t d : indices) plant16(at, static_cast<uint16_t>(d)), at += 2;
    for (uint16_t w : data) plant16(at, w), at += 2;
    return kPolygon;
  }
  void drive(uint32_t driver) {
    ctx.edx = kPolygon;
    ctx.push32(0);
    recomp::call_guest_address(ctx, driver);
  }
  uint32_t queued_bytes() { return ctx.read32(Glide::kQueueWritePos) - Glide::kPolygonQueue; }
  uint32_t trailer(uint32_t field) { return ctx.read32(ctx.read32(Glide::kQueueWritePos) - 36 + field); }
  static constexpr uint32_t kLists = 0x08700000u, kPolygon = 0x08710010u;
};

ENGINE_TEST_F(GlidePolygons, EmittersFillTheVertexBufferAndDraw) {
  KOSVELT_ONLY();
  open_screen();
  for (uint32_t k = 0; k < 3; ++k) vertex(k, 10.0f * k, 20.0f * k, 4.0f);
  // each part table's entry says its own index, so a colour word's three
  // fields can be read back from the constant colour
  for (uint32_t i = 0; i < 32; ++i) plant32(Glide::kFlatRedParts + 4 * i, i << 16);
  for (uint32_t i = 0; i < 64; ++i) plant32(Glide::kFlatGreenParts + 4 * i, i << 8);
  for (uint32_t i = 0; i < 32; ++i) plant32(Glide::kFlatBlueParts + 4 * i, i);
  plant32(Glide::kFlatQueueMode, 0);
  drive(Glide::kDrivers[0][0]);  // flat, queued
  EXPECT_EQ(queued_bytes(), 0u) << "an empty record holds no corners";
  polygon(0x8A52, {0, 1, 2});  // red 17, green 18, blue 18
  drive(Glide::kDrivers[0][0]);
  ASSERT_EQ(queued_bytes(), 4 * 36u);
  EXPECT_EQ(trailer(0), 3u);
  EXPECT_EQ(trailer(8), 0xFFFFFFFFu);
  EXPECT_EQ(trailer(kQueueTrailerMode), 0u);
  plant32(Glide::kGlideVertexBuffer + 8, 0x77777777u);  // z: never written
  const Calls flushed = during([&] { call(FlushPolygons); });
  EXPECT_EQ(only(flushed, "grConstantColorValue"), (Calls{{"grConstantColorValue", {0x111212}}}));
  EXPECT_EQ(only(flushed, "grDrawPolygonVertexList"), (Calls{{"grDrawPolygonVertexList", {3, Glide::kGlideVertexBuffer}}}));
  EXPECT_EQ(ctx.read_f32(Glide::kGlideVertexBuffer + 60), 10.5f);
  EXPECT_EQ(ctx.read_f32(Glide::kGlideVertexBuffer + 64), 21.5f);
  EXPECT_EQ(ctx.read_f32(Glide::kGlideVertexBuffer + 32), 0.5f);
  EXPECT_EQ(ctx.read32(Glide::kGlideVertexBuffer + 8), 0x77777777u);
  // half flat: the colour halved, mode 1
  polygon(0xFFFF, {0, 1, 2});
  drive(Glide::kDrivers[9][0]);
  EXPECT_EQ(trailer(4) & 0xFFFF, 0x7BEFu);
  EXPECT_EQ(trailer(kQueueTrailerMode), 1u);
}

// Three vertices that differ in every field: each buffer record takes its
// own vertex's values, and the record after the last stays as it was.
ENGINE_TEST_F(GlidePolygons, EveryVertexOfAPolygonTakesItsOwnFields) {
  KOSVELT_ONLY();
  open_screen();
  constexpr uint32_t kRecords = 0x08740000u, kList = 0x08741000u, kRamp = 0x08742000u;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t v = kRecords + 0x40 * i;
    plant32(kList + 4 * i, v);
    plant_f32(v + 0, 10.0f + 7 * i);
    plant_f32(v + 4, 20.0f + 3 * i);
    plant_f32(v + kVertexRz, 0.25f * (i + 1));
    plant_f32(v + kVertexU, 1.0f + i);
    plant_f32(v + kVertexV, 8.0f - i);
  }
  const uint16_t ramp[3] = {0xF800, 0x07E0, 0x0821};
  for (uint32_t i = 0; i < 3; ++i) plant16(kRamp + 2 * i, ramp[i]);
  for (uint32_t i = 0; i < 64; ++i) plant32(Glide::kShadeLevels + 4 * i, 0x100 + i);
  plant32(Glide::kCurrentShadeRamp, kRamp);
  plant32(Textures::kCurrentTexture, 9);
  plant32(Glide::kLastEmittedTexture, 9);
  const uint32_t g3 = Glide::kGlideVertexBuffer + 3 * 60;

  for (uint32_t emitter : {Glide::kGlideEmitFlat, Glide::kGlideEmitTextured, Glide::kGlideEmitShaded}) {
    SCOPED_TRACE(emitter);
    if (emitter == Glide::kGlideEmitShaded)
      for (uint32_t i = 0; i < 3; ++i) plant_f32(kRecords + 0x40 * i + kVertexAttr, 10.0f + 256 * i);
    plant32(g3, 0x77777777u);
    const Calls drawn = during([&] { call_body(ctx, emitter, {.eax = 3, .esi = kList}); });
    EXPECT_EQ(only(drawn, "grDrawPolygonVertexList"),
              (Calls{{"grDrawPolygonVertexList", {3, Glide::kGlideVertexBuffer}}}));
    for (uint32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const uint32_t g = Glide::kGlideVertexBuffer + 60 * i;
      const float w = 0.25f * (i + 1) * 2.0f;
      EXPECT_EQ(ctx.read_f32(g + 0), 10.5f + 7 * i);
      EXPECT_EQ(ctx.read_f32(g + 4), 21.5f + 3 * i);
      EXPECT_EQ(ctx.read_f32(g + 32), w);
      if (emitter == Glide::kGlideEmitTextured) {
        EXPECT_EQ(ctx.read_f32(g + 36), (1.0f + i) * (w * 4.0f));
        EXPECT_EQ(ctx.read_f32(g + 40), (8.0f - i) * (w * 4.0f));
      }
    }
    EXPECT_EQ(ctx.read32(g3), 0x77777777u);
  }
  // The shades 10, 266 and 522 pick ramp entries 0, 1 and 2: red, green,
  // and one step of each.
  const uint32_t colours[3][3] = {{0x100 + 62, 0x100, 0x100}, {0x100, 0x100 + 63, 0x100}, {0x102, 0x101, 0x102}};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t g = Glide::kGlideVertexBuffer + 60 * i;
    EXPECT_EQ((std::array{ctx.read32(g + 12), ctx.read32(g + 16), ctx.read32(g + 20)}),
              (std::array{colours[i][0], colours[i][1], colours[i][2]}))
        << "vertex " << i;
  }
}

ENGINE_TEST_F(GlidePolygons, TexturedPolygonsDrawAtOnceAndSelectOnlyANewTexture) {
  KOSVELT_ONLY();
  open_screen();
  for (uint32_t k = 0; k < 3; ++k) vertex(k, 1, 2, 8.0f);
  plant32(Glide::kLastEmittedTexture, 0xFFFFFFFFu);
  plant32(texture_record(9) + kTextureSlotAddress, 0x02000000u);
  polygon(0, {0, 1, 2}, {16, 32, 0, 0, 0, 0, 9, 0});
  const Calls first = during([&] { drive(Glide::kDrivers[2][0]); });
  EXPECT_EQ(names(first), (std::vector<std::string>{"grTexDownloadMipMap", "grTexSource", "grDrawPolygonVertexList"}));
  EXPECT_EQ(ctx.read_f32(Glide::kGlideVertexBuffer + 36), 16.0f * (0.125f * 2 * 4));
  EXPECT_EQ(names(during([&] { drive(Glide::kDrivers[2][0]); })), (std::vector<std::string>{"grDrawPolygonVertexList"}));
}

ENGINE_TEST_F(GlidePolygons, QueueDropsWhenFullAndOversizePolygonsNeverReachTheBuffers) {
  KOSVELT_ONLY();
  open_screen();
  for (uint32_t k = 0; k < 30; ++k) vertex(k, 5, 5, 4.0f);
  // the last entry that may begin still goes in, ending inside the margin; then the queue is full
  plant32(Glide::kQueueWritePos, 0x15080a14u);
  polygon(0, std::vector<int16_t>(24, 0));
  drive(Glide::kDrivers[0][0]);
  EXPECT_EQ(ctx.read32(Glide::kQueueWritePos), 0x15080a14u + 25 * 36);
  drive(Glide::kDrivers[0][0]);
  EXPECT_EQ(ctx.read32(Glide::kQueueWritePos), 0x15080a14u + 25 * 36);
  // a record of 25 corners: neither queued nor emitted, QueueWritePos (right after the vertex buffer)
  // untouched; nor is a polygon of more corners than clipping leaves, or of none
  plant32(Glide::kQueueWritePos, Glide::kPolygonQueue);
  polygon(0, std::vector<int16_t>(25, 0));
  drive(Glide::kDrivers[0][0]);
  EXPECT_EQ(queued_bytes(), 0u);
  for (uint32_t emitter : {Glide::kGlideEmitFlat, Glide::kGlideEmitShaded, Glide::kGlideEmitTextured}) {
    for (uint32_t n : {0u, 49u, 0xFFFFFFFFu}) {
      EXPECT_TRUE(during([&] { call_body(ctx, emitter, {.eax = n, .esi = kLists + 0x100 * 24}); }).empty());
      EXPECT_EQ(ctx.read32(Glide::kQueueWritePos), Glide::kPolygonQueue);
    }
  }
  // the queue's own answer, false for each refusal
  const struct {
    uint32_t at;
    int32_t n;
    bool queued;
  } answers[] = {{Glide::kPolygonQueue, 3, true},       {Glide::kPolygonQueue, 0, false},
                 {Glide::kPolygonQueue + 4, 3, false},  {Glide::kQueueLimit + 1, 3, false},
                 {0x15080a14u, 24, true},               {0x15080a14u, 28, false}};
  for (auto a : answers) {
    plant32(Glide::kQueueWritePos, a.at);
    EXPECT_EQ(glide_queue_polygon(ctx, kLists + 0x100 * 24, a.n, 7, 2), a.queued) << std::hex << a.at << " " << a.n;
  }
  plant32(Glide::kQueueWritePos, Glide::kPolygonQueue);
  // the polygon entries queue nothing for a rejected quad
  plant32(Render::kProjectionDistance, 100);
  Fake& full = fake(Clip::kClipPolygonFull).does([](recomp::GuestContext& c) { c.eax = 0xFFFFFFFFu; });
  fake(Geometry::kRotateVectorToRegisters).does([](recomp::GuestContext& c) { c.eax = 1, c.ebx = 500, c.ecx = 2; });
  call(DrawPolygonA, kGlideOut);
  EXPECT_EQ(full.count(), 1u);
  EXPECT_EQ(queued_bytes(), 0u);
  EXPECT_EQ(ctx.read32(kGlideOut + 4), 500u);  // the record took its view-space position
}

// 24 corners inside the screen, as many as the vertex buffer holds: drawn
// from the buffer itself.
ENGINE_TEST_F(GlidePolygons, PolygonsOfAsManyCornersAsTheVertexBufferHoldsUseIt) {
  KOSVELT_ONLY();
  open_screen();
  const std::vector<int16_t> corners = ring_of_24(100, 100);
  std::vector<std::pair<uint32_t, uint32_t>> drawn;  // count, vertex address
  on_draw = [&](uint32_t n, uint32_t vertices) { drawn.emplace_back(n, vertices); };
  std::vector<uint16_t> coords(2 * 24, 64);
  coords.push_back(9), coords.push_back(0);
  plant32(Glide::kLastEmittedTexture, 9);
  polygon(0, corners, coords);
  drive(Glide::kDrivers[2][1]);
  EXPECT_EQ(drawn, (std::vector<std::pair<uint32_t, uint32_t>>{{24u, Glide::kGlideVertexBuffer}}));
}

// A polygon of 24 corners that pokes one corner past each edge of the
// screen: the screen clip cuts each off and leaves 28, more than the vertex
// buffer, the queue's draw list and the margin after the queue hold. Drawn
// at once or queued and flushed, it is drawn whole from room on the stack,
// and nothing after the buffers is touched; one that would run past the
// margin is dropped as in a full queue.
ENGINE_TEST_F(GlidePolygons, PolygonsThatClippingLeavesBiggerThanTheBuffersAreDrawnWhole) {
  KOSVELT_ONLY();
  open_screen();
  const std::vector<int16_t> corners = ring_of_24(325, 245);
  std::vector<std::pair<uint32_t, uint32_t>> drawn;  // count, vertex address
  bool inside = true;
  on_draw = [&](uint32_t n, uint32_t vertices) {
    drawn.emplace_back(n, vertices);
    for (uint32_t i = 0; i < n; ++i) {
      const float x = ctx.read_f32(vertices + 60 * i), y = ctx.read_f32(vertices + 60 * i + 4);
      inside = inside && x >= 0.5f && x <= 640.5f && y >= 1.5f && y <= 481.5f;  // the offsets 0.5 and 1.5
    }
  };
  const uint32_t started = ctx.read16(Glide::kGlideStartedFlag);
  plant32(Textures::kCurrentTexture, 0x55);
  // textured: drawn at once
  std::vector<uint16_t> coords(2 * 24, 64);
  coords.push_back(9), coords.push_back(0);
  plant32(Glide::kLastEmittedTexture, 9);
  polygon(0, corners, coords);
  drive(Glide::kDrivers[2][1]);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].first, 28u);
  EXPECT_NE(drawn[0].second, Glide::kGlideVertexBuffer);
  EXPECT_TRUE(inside);
  EXPECT_EQ(ctx.read32(Glide::kQueueWritePos), Glide::kPolygonQueue);  // the word after the vertex buffer
  // flat: queued whole, then flushed whole
  plant32(Glide::kFlatQueueMode, 0);
  polygon(0x07E0, corners);
  drive(Glide::kDrivers[0][1]);
  ASSERT_EQ(queued_bytes(), 29 * 36u);
  EXPECT_EQ(trailer(0), 28u);
  drawn.clear();
  call(FlushPolygons);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].first, 28u);
  EXPECT_TRUE(inside);
  EXPECT_EQ(ctx.read16(Glide::kGlideStartedFlag), started);  // the word after the queue's draw list
  // the last entry that may begin, 28 corners long, would reach past the margin: dropped
  plant32(Glide::kQueueWritePos, 0x15080a14u);
  plant32(Textures::kCurrentTexture, 0x55);
  drive(Glide::kDrivers[0][1]);
  EXPECT_EQ(ctx.read32(Glide::kQueueWritePos), 0x15080a14u);
  EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), 0x55u);
  on_draw = nullptr;
}

ENGINE_TEST_F(GlidePolygons, ShadedRampIndicesStayInTheRamp) {
  KOSVELT_ONLY();
  open_screen();
  constexpr uint32_t kRamp = 0x08720000u;
  for (uint32_t i = 0; i < 64; ++i) plant16(kRamp + 2 * i, i == 63 ? 0xF800 : 0);
  plant16(kRamp + 128, 0x001F);  // past the ramp
  for (uint32_t i = 0; i < 64; ++i) plant32(Glide::kShadeLevels + 4 * i, 0x100 + i);
  plant32(Glide::kCurrentShadeRamp, kRamp);
  const uint32_t v = 0x08730000u;
  for (float shade : {16383.0f, 255.9f, 70000.0f, -5.0f}) {
    plant_f32(v + kVertexAttr, shade);
    plant32(kGlideOut, v);
    call_body(ctx, Glide::kGlideEmitShaded, {.eax = 1, .esi = kGlideOut});
    const bool top = shade > 16000;
    EXPECT_EQ(ctx.read32(Glide::kGlideVertexBuffer + 12), top ? 0x100u + 62 : 0x100u) << shade;
    EXPECT_EQ(ctx.read32(Glide::kGlideVertexBuffer + 20), 0x100u) << shade;  // never the colour past the ramp
  }
  // the shade is rounded by the control word in force: toward zero during a
  // frame, so 255.9 stays in entry 0; to nearest it reaches entry 1
  plant16(kRamp + 2, 0x07E0);
  plant_f32(v + kVertexAttr, 255.9f);
  for (const auto& [control, green] : {std::pair{0x0C7Fu, 0x100u}, {0x037Fu, 0x100u + 63}}) {
    ctx.fpu_control = static_cast<uint16_t>(control);
    call_body(ctx, Glide::kGlideEmitShaded, {.eax = 1, .esi = kGlideOut});
    EXPECT_EQ(ctx.read32(Glide::kGlideVertexBuffer + 16), green) << std::hex << control;
    EXPECT_EQ(ctx.read32(Glide::kShadeScratch), control == 0x0C7Fu ? 255u : 256u);
  }
}

ENGINE_TEST_F(GlidePolygons, FlushDrawsSevenPassesInOrderNewestFirst) {
  KOSVELT_ONLY();
  open_screen();
  const Calls empty = during([&] { call(FlushPolygons); });
  EXPECT_EQ(names(empty),
            (std::vector<std::string>{"grColorCombine", "guColorCombineFunction", "grColorCombine", "guColorCombineFunction",
                                      "grChromakeyMode", "grChromakeyValue", "grChromakeyMode", "grColorCombine",
                                      "guColorCombineFunction", "grColorCombine", "grAlphaBlendFunction", "grDepthMask",
                                      "grAlphaBlendFunction", "grColorCombine", "grDepthMask", "grAlphaBlendFunction",
                                      "grDepthMask", "grAlphaBlendFunction", "grDepthMask", "grAlphaBlendFunction",
                                      "grColorCombine", "grDepthMask", "grAlphaBlendFunction", "grColorCombine",
                                      "grDepthMask"}));
  // three mode-2 entries P1, P2, P3 (two, three and four corners) and a mode-0 entry after them
  std::vector<uint32_t> drawn;  // corner counts in drawing order
  Fake& flat = fake(Glide::kGlideEmitFlat).does([&](recomp::GuestContext& c) { drawn.push_back(c.eax); });
  Fake& textured = fake(Glide::kGlideEmitTextured).does([&](recomp::GuestContext& c) { drawn.push_back(c.eax); });
  for (int32_t n : {2, 3, 4}) EXPECT_TRUE(glide_queue_polygon(ctx, kLists + 0x100 * 24, n, 7, 2));
  EXPECT_TRUE(glide_queue_polygon(ctx, kLists + 0x100 * 24, 5, 0xFFFFFFFFu, 0));
  call(FlushPolygons);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{5, 4, 3, 2}));
  EXPECT_EQ(flat.count(), 1u);
  EXPECT_EQ(textured.count(), 3u);
  EXPECT_EQ(textured.last().esi, Glide::kQueueDrawList);
  EXPECT_EQ(ctx.read32(Glide::kQueueDrawList + 4), Glide::kPolygonQueue + 36);  // P1's second corner
  EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), 7u);
  // the queue stays: a second flush draws it all again
  drawn.clear();
  call(FlushPolygons);
  EXPECT_EQ(drawn.size(), 4u);
  // a corrupt trailer ends the walk
  plant32(ctx.read32(Glide::kQueueWritePos) - 36, 99);
  drawn.clear();
  call(FlushPolygons);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(ctx.read32(Glide::kFlushMode), 3u);
  EXPECT_EQ(ctx.read32(Glide::kFlushEmitter), Glide::kGlideEmitTextured);
}

// An entry of 24 corners, as many as the draw list holds, is drawn from the
// draw list, and the word after it (the Glide flags) is left alone.
ENGINE_TEST_F(GlidePolygons, FlushDrawsAnEntryOfTwentyFourCornersFromTheDrawList) {
  KOSVELT_ONLY();
  open_screen();
  uint32_t list = 0, corners = 0;
  fake(Glide::kGlideEmitTextured).does([&](recomp::GuestContext& c) { list = c.esi, corners = c.eax; });
  ASSERT_TRUE(glide_queue_polygon(ctx, kLists + 0x100 * 24, 24, 7, 2));
  const uint32_t after = Glide::kQueueDrawList + 4 * 24;
  plant32(after, 0x5A5A5A5Au);
  call(FlushPolygons);
  EXPECT_EQ((std::array{list, corners}), (std::array{Glide::kQueueDrawList, 24u}));
  EXPECT_EQ(ctx.read32(Glide::kQueueDrawList + 4 * 23), Glide::kPolygonQueue + 36 * 23);
  EXPECT_EQ(ctx.read32(after), 0x5A5A5A5Au);
}

ENGINE_TEST_F(GlidePolygons, FogIsOffForTheBlendedPassesAndOnAgainAfter) {
  KOSVELT_ONLY();
  open_screen();
  plant16(Glide::kGlideFogEnabled, 1);
  const Calls fog = only(during([&] { call(FlushPolygons); }), "grFogMode");
  EXPECT_EQ(fog, (Calls{{"grFogMode", {0}}, {"grFogMode", {2}}}));
}

ENGINE_TEST_F(GlidePolygons, DriversGatherByVariantAndWrapIndicesInSixteenBits) {
  KOSVELT_ONLY();
  open_screen();
  plant32(Model::kVertexBase, 0x0002FFFEu);  // + 3 wraps to 0x00020001
  for (uint32_t k : {0x0002FFFEu, 0x0002FFFFu, 0x00020001u}) {
    vertex(k, 100, 100, 500);
    plant_f32(Model::kVertexBuffer + 16 * k, 7.0f);  // view x, only in a full gather
  }
  for (uint32_t i = 0; i < 3; ++i) plant32(Glide::kScratchVertices + 36 * i + kVertexVx, 0xEEEEEEEEu);
  polygon(0, {0, 1, 3});
  Fake& stage1 = fake(Clip::kClipPolygonStage1A).does([](recomp::GuestContext& c) {});  // keeps EAX and ESI
  drive(Glide::kDrivers[0][0]);  // no clipping: partial
  EXPECT_EQ(ctx.read32(Glide::kScratchVertices + 2 * 36 + kVertexVx), 0xEEEEEEEEu);
  EXPECT_EQ(ctx.read_f32(Glide::kScratchVertices + 2 * 36 + kVertexSx), 100.0f);  // vertex 0x20001
  drive(Glide::kDrivers[0][2]);  // depth clipping: full, even when nothing is clipped
  EXPECT_EQ(stage1.count(), 1u);
  EXPECT_EQ(ctx.read_f32(Glide::kScratchVertices + 2 * 36 + kVertexVx), 7.0f);
  EXPECT_EQ(queued_bytes(), 2 * 4 * 36u);
  // a clipper leaving nothing: neither drawn nor queued
  stage1.does([](recomp::GuestContext& c) { c.eax = 0; });
  drive(Glide::kDrivers[0][3]);
  EXPECT_EQ(queued_bytes(), 2 * 4 * 36u);
  // the disabled family reads and writes nothing
  plant32(Glide::kCurrentColourWord, 0x1234);
  EXPECT_TRUE(during([&] { drive(Glide::kDrivers[7][3]); }).empty());
  EXPECT_EQ(ctx.read32(Glide::kCurrentColourWord), 0x1234u);
}

ENGINE_TEST_F(GlidePolygons, ShadedDriversTakeEachCornersShadeAndTheRecordsRamp) {
  KOSVELT_ONLY();
  open_screen();
  for (uint32_t k : {1u, 2u, 4u}) vertex(k, 100 + 10 * k, 120, 500);
  for (uint32_t r = 0; r < 4; ++r) plant32(Glide::kShadeRampTable + 4 * r, 0x08720000u + 0x100 * r);
  plant_f32(Glide::kScratchVertices + 36 * 3 + kVertexAttr, -1.0f);  // past the corners
  polygon(0, {1, 2, 4}, {1100, 2300, 3700, 2});
  fake(Clip::kClipPolygonStage1A).does([](recomp::GuestContext&) {});
  drive(Glide::kDrivers[1][0]);
  EXPECT_EQ(ctx.read_f32(Glide::kScratchVertices + kVertexAttr), 1100.0f);
  EXPECT_EQ(ctx.read_f32(Glide::kScratchVertices + 36 + kVertexAttr), 2300.0f);
  EXPECT_EQ(ctx.read_f32(Glide::kScratchVertices + 2 * 36 + kVertexAttr), 3700.0f);
  EXPECT_EQ(ctx.read_f32(Glide::kScratchVertices + 3 * 36 + kVertexAttr), -1.0f);
  EXPECT_EQ(ctx.read32(Glide::kCurrentShadeRamp), 0x08720200u);
}

ENGINE_TEST_F(GlidePolygons, NearTexturedPolygonsQueueOnlyWithANearCorner) {
  KOSVELT_ONLY();
  open_screen();
  plant_f32(Glide::kNearDetailLimit, 300.0f);
  for (uint32_t k = 0; k < 3; ++k) vertex(k, 1, 1, k == 2 ? 299.0f : 300.0f);
  polygon(0, {0, 1, 1}, {0, 0, 0, 0, 0, 0, 4, 0});
  drive(Glide::kDrivers[4][0]);
  EXPECT_EQ(queued_bytes(), 0u);  // every corner at the limit
  polygon(0, {0, 1, 2}, {0, 0, 0, 0, 0, 0, 4, 0});
  drive(Glide::kDrivers[4][0]);
  EXPECT_EQ(trailer(kQueueTrailerMode), 4u);
  EXPECT_EQ(trailer(8), 4u);
}

// Every driver, by family and clipping variant: which clippers run and in
// what order (each fake clipper drops the list's first corner, so the count
// that arrives tells how many ran), whether the corners were gathered whole,
// what the family's data left in the corners and globals, and where the
// polygon went: queued (under which mode, texture and colour), drawn at
// once, or nowhere.
ENGINE_TEST_F(GlidePolygons, EveryDriverClipsGathersAndOutputsByItsFamily) {
  KOSVELT_ONLY();
  open_screen();
  enum Output { kQueued, kDrawn, kNowhere };
  enum Data { kNone, kShades, kCoords, kMappedOnly };
  const uint32_t kA[2] = {Clip::kClipPolygonStage1A, Clip::kClipPolygonStage2A};
  const uint32_t kB[2] = {Clip::kClipPolygonStage1B, Clip::kClipPolygonStage2B};
  const uint32_t kC[2] = {Clip::kClipPolygonStage1C, Clip::kClipPolygonStage2C};
  constexpr uint32_t kUntextured = 0xFFFFFFFFu;
  const struct Family {
    const char* name;
    const uint32_t* clippers;  // depth, screen; null: no clipper set
    Data data;
    bool always_full;  // gathered whole without depth clipping too
    Output output;
    uint32_t mode;     // queued ones
    bool textured;     // queued with the record's texture (else -1)
  } families[10] = {
      {"flat", kA, kNone, false, kQueued, 6, false},  // FlatQueueMode
      {"shaded", kB, kShades, false, kQueued, 5, false},
      {"textured", kC, kCoords, false, kDrawn, 0, true},
      {"mapped", kC, kMappedOnly, true, kNowhere, 0, true},
      {"near textured", kC, kCoords, true, kQueued, 4, true},
      {"additive", kC, kCoords, false, kQueued, 2, true},
      {"darkening", kC, kCoords, false, kQueued, 3, true},
      {"disabled", nullptr, kNone, false, kNowhere, 0, false},
      {"textured B", kC, kCoords, true, kDrawn, 0, true},
      {"half flat", kA, kNone, false, kQueued, 1, false},
  };
  constexpr uint16_t kColour = 0xF81F;  // red 31, green 0, blue 31: halved 0x780F
  constexpr uint32_t kTexture = 0x2A, kRamp = 0x08720300u, kViewX = 0x40E00000u;  // 7.0f
  for (uint32_t k = 10; k < 13; ++k) {
    vertex(k, 100.0f + k, 200.0f + k, 500.0f + k);
    plant32(Model::kVertexBuffer + 16 * k, kViewX + k);
    plant32(Glide::kMappedCoords + 4 * k, 0x1000u * k + 0x11u);
  }
  plant32(Model::kVertexBase, 10);
  plant32(Glide::kFlatQueueMode, 6);
  plant32(Glide::kShadeRampTable + 4 * 3, kRamp);
  plant_f32(Glide::kNearDetailLimit, 1e9f);

  std::vector<uint32_t> clipped;  // the clippers that ran, in order
  for (const uint32_t* set : {kA, kB, kC})
    for (int stage = 0; stage < 2; ++stage)
      fake(set[stage]).does([&clipped, at = set[stage]](recomp::GuestContext& c) {
        clipped.push_back(at);
        c.eax -= 1, c.esi += 4;  // the first corner clipped away
      });
  Fake& wrap = fake(Geometry::kWrapTextureCoords);
  std::vector<std::pair<uint32_t, uint32_t>> drawn;  // count, list
  fake(Glide::kGlideEmitTextured).does([&](recomp::GuestContext& c) { drawn.emplace_back(c.eax, c.esi); });

  for (uint32_t f = 0; f < 10; ++f) {
    const Family& family = families[f];
    for (uint32_t variant = 0; variant < 4; ++variant) {
      SCOPED_TRACE(std::string(family.name) + ", variant " + std::to_string(variant));
      const bool depth = variant & 2, screen = variant & 1;
      std::vector<uint16_t> data;
      if (family.data == kShades) data = {1100, 2300, 3700, 3};
      if (family.data == kCoords) data = {16, 0xFFF0, 32, 48, 0x8000, 64, kTexture, 0};
      if (family.data == kMappedOnly) data = {kTexture, 0};
      polygon(kColour, {0, 1, 2}, data);
      plant32(Glide::kQueueWritePos, Glide::kPolygonQueue);
      plant32(Glide::kCurrentColourWord, 0x1234);
      plant32(Glide::kCurrentShadeRamp, 0x5678);
      plant32(Textures::kCurrentTexture, 0x99);
      for (uint32_t i = 0; i < 3; ++i) {
        plant32(Glide::kScratchVertices + 36 * i + kVertexVx, 0xEEEEEEEEu);
        plant32(Glide::kScratchVertices + 36 * i + kVertexU, 0xEEEEEEEEu);
      }
      clipped.clear();
      drawn.clear();
      const size_t wraps = wrap.count();
      drive(Glide::kDrivers[f][variant]);

      if (!family.clippers) {  // the disabled family: nothing read, nothing written
        EXPECT_TRUE(clipped.empty());
        EXPECT_EQ(ctx.read32(Glide::kCurrentColourWord), 0x1234u);
        EXPECT_EQ(queued_bytes(), 0u);
        EXPECT_EQ(ctx.read32(Glide::kScratchVertices + kVertexVx), 0xEEEEEEEEu);
        continue;
      }
      std::vector<uint32_t> expected_clippers;
      if (depth) expected_clippers.push_back(family.clippers[0]);
      if (screen) expected_clippers.push_back(family.clippers[1]);
      EXPECT_EQ(clipped, expected_clippers);
      EXPECT_EQ(ctx.read32(Glide::kCurrentColourWord) & 0xFFFF, f == 9 ? 0x780Fu : kColour);
      // corner 2 is vertex 12: screen position always, view x only when gathered whole
      const uint32_t v2 = Glide::kScratchVertices + 72;
      EXPECT_EQ(ctx.read_f32(v2 + kVertexSx), 112.0f);
      EXPECT_EQ(ctx.read_f32(v2 + kVertexVz), 512.0f);
      EXPECT_EQ(ctx.read32(v2 + kVertexVx), family.always_full || depth ? kViewX + 12 : 0xEEEEEEEEu);
      switch (family.data) {
        case kShades:
          EXPECT_EQ(ctx.read_f32(v2 + kVertexAttr), 3700.0f);
          EXPECT_EQ(ctx.read32(Glide::kCurrentShadeRamp), kRamp);
          break;
        case kCoords:  // int16 values as floats
          EXPECT_EQ(ctx.read_f32(Glide::kScratchVertices + kVertexV), -16.0f);
          EXPECT_EQ(ctx.read_f32(v2 + kVertexU), -32768.0f);
          EXPECT_EQ(ctx.read_f32(v2 + kVertexV), 64.0f);
          EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), kTexture);
          break;
        case kMappedOnly:
          EXPECT_EQ(ctx.read32(v2 + kVertexU), 0xC011u);
          EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), kTexture);
          EXPECT_EQ(wrap.count(), wraps + 1);
          EXPECT_EQ(wrap.last().ecx, 3u);
          break;
        case kNone:
          EXPECT_EQ(ctx.read32(Textures::kCurrentTexture), 0x99u);
          EXPECT_EQ(ctx.read32(Glide::kCurrentShadeRamp), 0x5678u);
          break;
      }
      if (family.data != kMappedOnly) { EXPECT_EQ(wrap.count(), wraps); }
      // what is left after the clippers: 3 corners less one per clipper, the first ones gone
      const uint32_t left = 3 - static_cast<uint32_t>(expected_clippers.size());
      const uint32_t first = Glide::kScratchVertices + 36 * (3 - left);
      switch (family.output) {
        case kQueued:
          EXPECT_TRUE(drawn.empty());
          ASSERT_EQ(queued_bytes(), 36 * (left + 1));
          EXPECT_EQ(trailer(0), left);
          EXPECT_EQ(trailer(4) & 0xFFFF, f == 9 ? 0x780Fu : kColour);
          EXPECT_EQ(trailer(8), family.textured ? kTexture : kUntextured);
          EXPECT_EQ(trailer(kQueueTrailerRamp), family.data == kShades ? kRamp : 0x5678u);
          EXPECT_EQ(trailer(kQueueTrailerMode), family.mode);
          EXPECT_EQ(ctx.read32(Glide::kPolygonQueue + kVertexSx), ctx.read32(first + kVertexSx));
          break;
        case kDrawn:
          EXPECT_EQ(queued_bytes(), 0u);
          ASSERT_EQ(drawn.size(), 1u);
          EXPECT_EQ(drawn[0].first, left);
          EXPECT_EQ(ctx.read32(drawn[0].second), first);
          break;
        case kNowhere:
          EXPECT_EQ(queued_bytes(), 0u);
          EXPECT_TRUE(drawn.empty());
          break;
      }
    }
  }
  // the stand-ins for the software engine's steps do nothing at all
  for (uint32_t stub : {Glide::kGlideFrameStartStub, Glide::kGlideReturnStub, Glide::kGlideRasteriserStub,
                        Glide::kGlideFlushPolygonList}) {
    const uint32_t write_pos = ctx.read32(Glide::kQueueWritePos);
    EXPECT_TRUE(during([&] { run_keeping(stub, 0x7777, 0x8888); }).empty());
    EXPECT_EQ(ctx.eax, 0x7777u);
    EXPECT_EQ(ctx.edx, 0x8888u);
    EXPECT_EQ(ctx.read32(Glide::kQueueWritePos), write_pos);
  }
}

// The three polygon entry points: the record's position moved into view
// space, then the clipped quad queued in the entry's mode with the
// record's texture; at the near distance nothing is queued or changed.
ENGINE_TEST_F(GlidePolygons, PolygonEntriesQueueTheirQuadInTheirMode) {
  KOSVELT_ONLY();
  open_screen();
  constexpr uint32_t kRecord = 0x08740000u;
  plant32(Render::kProjectionDistance, 600);
  plant_dwords(Objects::kCameraPosition, {1000, 2000, 3000});
  int32_t depth = 0;
  Fake& rotate = fake(Geometry::kRotateVectorToRegisters).does([&](recomp::GuestContext& c) {
    c.eax = 11, c.ebx = static_cast<uint32_t>(depth), c.ecx = 33;
  });
  uint32_t corners = 4;
  Fake& quad = fake(Clip::kClipPolygonFull).does([&](recomp::GuestContext& c) {
    c.eax = corners;
    c.esi = kLists + 0x100 * 4;
  });
  for (uint32_t k = 0; k < 4; ++k) plant_f32(Glide::kScratchVertices + 36 * k, 10.0f * (k + 1));
  const struct {
    const char* name;
    uint32_t entry;
    uint32_t mode;
  } entries[] = {{"A", DrawPolygonA.address, 2}, {"B", DrawPolygonB.address, 3}, {"C", DrawPolygonC.address, 4}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // a depth behind the camera compares below the near distance: the test is signed
    for (const int32_t d : {600, 601, -1}) {
      for (const uint32_t left : {4u, 0u}) {
        plant_dwords(kRecord, {1500, 2600, 3700});
        plant32(kRecord + 36, 0x33);
        plant32(Glide::kQueueWritePos, Glide::kPolygonQueue);
        depth = d, corners = left;
        const size_t rotations = rotate.count(), quads = quad.count();
        call<Cdecl, void(uint32_t)>(e.entry, kRecord);
        ASSERT_EQ(rotate.count(), rotations + 1);
        EXPECT_EQ(ctx.read32(Objects::kCurrentPosition), 500u);  // the record less the camera
        EXPECT_EQ(ctx.read32(Objects::kCurrentPosition + 8), 700u);
        const bool beyond = d > 600;
        EXPECT_EQ(quad.count(), quads + (beyond ? 1 : 0));
        EXPECT_EQ(ctx.read32(kRecord + 4), beyond ? static_cast<uint32_t>(d) : 2600u);
        EXPECT_EQ(ctx.read32(kRecord), beyond ? 11u : 1500u);
        if (!beyond || left == 0) {
          EXPECT_EQ(queued_bytes(), 0u) << d << " " << left;
          continue;
        }
        ASSERT_EQ(queued_bytes(), 5 * 36u);
        EXPECT_EQ(trailer(0), 4u);
        EXPECT_EQ(trailer(8), 0x33u);
        EXPECT_EQ(trailer(kQueueTrailerMode), e.mode);
        EXPECT_EQ(ctx.read_f32(Glide::kPolygonQueue + 36 * 3), 40.0f);
      }
    }
  }
}

ENGINE_TEST_F(GlideBackEnd, VisnDecodeIgnoresOtherData) {
  KOSVELT_ONLY();
  plant_cstr(kGlideOut, "NOTVISN");
  plant32(0x08610000u, 0x12345678u);
  ctx.eax = 256, ctx.esi = kGlideOut, ctx.edi = 0x08610000u, ctx.ebx = 1, ctx.ecx = 2, ctx.edx = 3, ctx.ebp = 4;
  ctx.push32(0);
  recomp::call_guest_address(ctx, Glide::kGlideDecodeVisn);
  EXPECT_EQ(ctx.read32(0x08610000u), 0x12345678u);
  EXPECT_EQ((std::array{ctx.eax, ctx.ebx, ctx.ecx, ctx.edx, ctx.esi, ctx.edi, ctx.ebp}),
            (std::array{256u, 1u, 2u, 3u, kGlideOut, 0x08610000u, 4u}));
  // the export (ordinal 54) hands its arguments to that entry in its registers
  Fake& entry = fake(Glide::kGlideDecodeVisn);
  call(VisnDecodeFrame, kGlideOut, 0x08610000u, 128);
  ASSERT_EQ(entry.count(), 1u);
  EXPECT_EQ((std::array{entry.last().esi, entry.last().edi, entry.last().eax}), (std::array{kGlideOut, 0x08610000u, 128u}));
}

}  // namespace
}  // namespace game::engine::ENGINE_NS::test
