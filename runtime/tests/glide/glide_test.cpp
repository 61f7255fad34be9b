// The Glide screen, its state setters and queries, the buffer swap and
// clear, textures as the game sees them, and the drawing calls.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "glide_calls.h"
#include "video/video.h"

namespace recomp::glide_calls {
namespace {

// The tests here call Glide entry points by decorated name through glide(), passing arguments as
// 32-bit words, and then check the return value, guest memory or the host's state(). Vertices,
// texture info and tables are planted in guest memory first, since the calls receive addresses.
// open() creates the screen at a chosen scale; calls made before it must not leave settings or
// triangles behind. Drawing calls queue triangles in state().batch, a flush or a buffer swap draws
// them, and the swap turns the drawn colour buffer into the finished one.
class GlideEntryTest : public GlideCalls {};

// Every name the engine imports, with its decorated byte count: each
// resolves and removes exactly that many bytes.
TEST_F(GlideEntryTest, EveryEmulatedNameRemovesItsArguments) {
  const char* names[] = {
      "_grSstWinOpen@28", "_grSstQueryHardware@4", "_grSstQueryBoards@4", "_grSstScreenWidth@0",
      "_grSstScreenHeight@0", "_grBufferSwap@4", "_grBufferClear@12", "_grClipWindow@16",
      "_grAlphaBlendFunction@16", "_grColorCombine@20", "_grAlphaCombine@20", "_grColorMask@8",
      "_grTexFilterMode@12", "_grTexClampMode@12", "_grConstantColorValue@4", "_grCullMode@4",
      "_grDepthBufferMode@4", "_grDepthBufferFunction@4", "_grAlphaTestFunction@4", "_grChromakeyValue@4",
      "_grFogMode@4", "_grFogColorValue@4", "_grAlphaTestReferenceValue@4", "_grChromakeyMode@4",
      "_grDepthMask@4", "_grFogTable@4", "_guColorCombineFunction@4", "_guFogGenerateLinear@12",
      "_grLfbLock@24", "_grLfbUnlock@8", "_grDrawTriangle@12", "_grAADrawTriangle@24", "_grDrawPolygon@12",
      "_grDrawPlanarPolygon@12", "_grAADrawPolygon@12", "_grDrawPolygonVertexList@8",
      "_grDrawPlanarPolygonVertexList@8", "_grAADrawPolygonVertexList@8", "_grTexMinAddress@4",
      "_grTexMaxAddress@4", "_guTexMemQueryAvail@4", "_grTexCalcMemRequired@16", "_grTexTextureMemRequired@8",
      "_grTexDownloadMipMap@16", "_grTexDownloadTable@12", "_grTexSource@16", "_guTexAllocateMemory@60",
      "_guTexSource@4", "_guTexDownloadMipMap@12", "_guTexMemReset@0",
  };
  // With a screen open the setters and drawing calls have a state to work on, instead of running
  // with nothing to change.
  open("1");
  for (const char* name : names) {
    const std::string_view n = name;
    // The count after the last @ is in bytes, so _grSstWinOpen@28 gets 28 / 4 = 7 argument words.
    const uint32_t bytes = static_cast<uint32_t>(std::stoul(std::string(n.substr(n.rfind('@') + 1))));
    // Pointer arguments all point at a zeroed scratch area.
    std::vector<uint32_t> args(bytes / 4, kScratch);
    // These calls take the vertex count first. The scratch address left there would be read as a
    // count of many vertices, so it becomes zero; the three prefixes also cover the VertexList
    // forms.
    if (n.starts_with("_grDrawPolygon") || n.starts_with("_grDrawPlanar") || n.starts_with("_grAADrawPolygon"))
      args[0] = 0;  // no vertices
    // Some calls write through their pointer, as _grSstQueryHardware does, so the scratch area is
    // zeroed again before the next name reads it.
    for (uint32_t i = 0; i < 0x100; i += 4) plant32(kScratch + i, 0);
    glide(n, args);
  }
}

// No screen is opened here, so these answers can't depend on one. The game is told 640 x 480
// whatever scale the picture is drawn at.
TEST_F(GlideEntryTest, ConstantAnswersAndSharedFunctions) {
  EXPECT_EQ(glide("_grSstScreenWidth@0"), 640u);
  EXPECT_EQ(glide("_grSstScreenHeight@0"), 480u);
  EXPECT_EQ(glide("_grTexMinAddress@4", {0}), 0u);
  // 0x400000 bytes is 4 MiB of texture memory, starting at address 0.
  EXPECT_EQ(glide("_grTexMaxAddress@4", {0}), 0x400000u);
  EXPECT_EQ(glide("_guTexMemQueryAvail@4", {0}), 0x400000u);
  // Names may share one resolved function only when their byte counts agree, since the function
  // removes its own arguments: 12 bytes for these, 8 for the vertex lists, 4 for the memory
  // queries.
  EXPECT_EQ(resolve_glide("_grDrawPolygon@12"), resolve_glide("_grAADrawPolygon@12"));
  EXPECT_EQ(resolve_glide("_grDrawPolygon@12"), resolve_glide("_grDrawPlanarPolygon@12"));
  EXPECT_EQ(resolve_glide("_grDrawPolygonVertexList@8"), resolve_glide("_grAADrawPolygonVertexList@8"));
  EXPECT_EQ(resolve_glide("_grTexMaxAddress@4"), resolve_glide("_guTexMemQueryAvail@4"));
}

// An unknown name still resolves if its byte count is usable, and the stub returns 0. Counts from
// 0 to 64 appear here as accepted; 68, the next multiple of four, is refused, and so is 6, which
// isn't whole words.
TEST_F(GlideEntryTest, OtherNamesGetAGenericStubByTheirByteCount) {
  EXPECT_EQ(glide("_grGlideInit@0"), 0u);
  // A plus sign before the count is accepted, while the minus sign and the hex prefix in the list
  // below are not.
  EXPECT_EQ(glide("_grSstSelect@+8", {1, 2}), 0u);
  EXPECT_EQ(glide("_grLotsOf@64", std::vector<uint32_t>(16, 9)), 0u);
  // The stub is picked by byte count alone, so two unrelated names ending in @0 give the same
  // address.
  EXPECT_EQ(resolve_glide("_grGlideInit@0"), resolve_glide("_grOther@0"));
  for (const char* name : {"_grOdd@6", "_grTooMany@68", "_grNoCount", "_grEmpty@", "_grSign@-4", "_grHex@0x4",
                           "_grHuge@99999999999999999999"})
    EXPECT_EQ(resolve_glide(name), nullptr) << name;
}

// The scale multiplies 640 x 480 and is held between 1 and 6: "0" gives 640 x 480 and "9" gives
// 640 * 6 = 3840 by 2880. An unset, empty or non-numeric value means 3, and a number too large to
// parse counts as the largest scale.
TEST_F(GlideEntryTest, ScaleComesFromTheEnvironment) {
  struct Case {
    std::optional<std::string> scale;
    uint32_t width, height;
  } cases[] = {
      {std::nullopt, 1920, 1440}, {"0", 640, 480},   {"1", 640, 480},     {"2", 1280, 960},
      {"9", 3840, 2880},          {"abc", 1920, 1440}, {"", 1920, 1440}, {"99999999999999999999", 3840, 2880},
  };
  for (const Case& c : cases) {
    const std::string line = open(c.scale);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(line, "Glide at " + size + ", drawn by the processor\n") << c.scale.value_or("unset");
    EXPECT_EQ(state().width, c.width);
    EXPECT_EQ(state().height, c.height);
    // Both colour buffers and the depth buffer hold one element per scaled pixel, so 1280 x 960
    // needs 1,228,800 elements in each.
    EXPECT_EQ(state().color[0].size(), size_t{c.width} * c.height);
    EXPECT_EQ(state().color[1].size(), size_t{c.width} * c.height);
    EXPECT_EQ(state().depth.size(), size_t{c.width} * c.height);
  }
}

// A window on the SDL renderer draws Glide on the processor; so does an
// OpenGL window whose renderer can't be made.
TEST_F(GlideEntryTest, WindowsWithoutAGlideRendererDrawOnTheProcessor) {
  // With no scale given the screen opens at the default of 3. The empty gl member and the
  // full-size colour buffer show that drawing fell back to the processor.
  for (RendererKind kind : {RendererKind::sdl_renderer, RendererKind::opengl}) {
    host().video = std::make_shared<VideoState>();
    host().video->kind = kind;
    EXPECT_EQ(open(), "Glide at 1920x1440, drawn by the processor\n");
    EXPECT_FALSE(state().gl);
    EXPECT_EQ(state().color[0].size(), 1920u * 1440u);
  }
  host().video.reset();
}

TEST_F(GlideEntryTest, OpeningAgainStartsFreshButKeepsThePoolAndLockBuffer) {
  open("1");
  // The copy keeps a reference to the shared part of the pool, so the pointer comparison after
  // reopening really tells the same pool from a new one.
  const WorkerPool pool = state().pool;
  const uint32_t lock_buffer = state().lock_buffer;
  EXPECT_NE(lock_buffer, 0u);
  // These calls and the statistic move the state away from its defaults, so the checks after the
  // second open can tell what was reset from what was kept.
  glide("_grCullMode@4", {2});
  glide("_grTexSource@16", {0, 0x1000, 3, 0});
  glide("_grBufferSwap@4", {1});
  state().stats.locks = 5;

  open("2");
  EXPECT_EQ(state().pool.shared, pool.shared) << "a second pool would start more threads";
  // The address stays the same although the scale went from 1 to 2, so guest code that holds the
  // pointer can go on using it.
  EXPECT_EQ(state().lock_buffer, lock_buffer);
  EXPECT_EQ(state().render, GlideRenderState{});
  EXPECT_FALSE(state().texture_active);
  EXPECT_EQ(state().swaps, 0u);
  EXPECT_EQ(state().stats.locks, 5u) << "statistics are the run's";
}

TEST_F(GlideEntryTest, SettersStoreOnlyWhileOpen) {
  glide("_grCullMode@4", {2});
  glide("_grClipWindow@16", {1, 2, 3, 4});
  open("1");
  EXPECT_EQ(state().render, GlideRenderState{}) << "set before the screen opened";

  // A case names a call, its arguments and a check on the fields it should set. Flags are tested
  // as whole words: 0x100 turns on the colour mask and the chroma key though its low byte is zero,
  // and an invert argument of 7 becomes true.
  struct Case {
    const char* name;
    std::vector<uint32_t> args;
    std::function<bool(const GlideRenderState&)> holds;
  } cases[] = {
      {"_grCullMode@4", {2}, [](const auto& r) { return r.cull_mode == 2; }},
      {"_grConstantColorValue@4", {0x80112233}, [](const auto& r) { return r.constant_color == 0x80112233; }},
      {"_grAlphaBlendFunction@16", {1, 5, 9, 9},
       [](const auto& r) { return r.blend_source == 1 && r.blend_destination == 5; }},
      {"_grColorCombine@20", {4, 2, 1, 2, 7},
       [](const auto& r) { return r.color_combine == GlideCombine{4, 2, 1, 2, true}; }},
      {"_grAlphaCombine@20", {3, 4, 0, 1, 0},
       [](const auto& r) { return r.alpha_combine == GlideCombine{3, 4, 0, 1, false}; }},
      {"_grColorMask@8", {0, 1}, [](const auto& r) { return !r.color_mask; }},
      {"_grColorMask@8", {0x100, 0}, [](const auto& r) { return r.color_mask; }},
      {"_grTexFilterMode@12", {0, 0, 0}, [](const auto& r) { return !r.bilinear; }},
      {"_grTexFilterMode@12", {0, 0, 1}, [](const auto& r) { return r.bilinear; }},
      {"_grTexClampMode@12", {0, 1, 0}, [](const auto& r) { return r.clamp_s && !r.clamp_t; }},
      {"_grAlphaTestReferenceValue@4", {0x1FF}, [](const auto& r) { return r.alpha_reference == 255.0f; }},
      {"_grChromakeyMode@4", {0x100}, [](const auto& r) { return r.chroma_key_on; }},
      {"_grDepthMask@4", {1}, [](const auto& r) { return r.depth_mask; }},
      {"_grFogMode@4", {2}, [](const auto& r) { return r.fog_mode == 2; }},
  };
  // The cases run in order on one render state with no reset between them. The colour mask and
  // filter pairs rely on this: the first switches the flag off, so the second proves that it comes
  // back on.
  for (const Case& c : cases) {
    glide(c.name, c.args);
    EXPECT_TRUE(c.holds(state().render)) << c.name;
  }

  // The table is 64 bytes of guest memory holding i * 3. The last value, 63 * 3 = 189, still fits
  // a byte, and checking both ends shows the full length was copied.
  for (uint32_t i = 0; i < 64; ++i) plant8(kScratch + i, static_cast<uint8_t>(i * 3));
  glide("_grFogTable@4", {kScratch});
  EXPECT_EQ(state().render.fog_table[0], 0);
  EXPECT_EQ(state().render.fog_table[63], 189);
}

// Minimums are raised to 0 but not lowered to the screen size, so 700 stays 700. Maximums are held
// between 0 and the 640 x 480 edge, so -3 becomes 0 and 700 becomes 640.
TEST_F(GlideEntryTest, ClipWindowIsLimitedToTheScreen) {
  open("1");
  struct Case {
    int32_t in[4], out[4];
  } cases[] = {
      {{-5, -5, 700, 500}, {0, 0, 640, 480}},
      {{700, 10, 20, 30}, {700, 10, 20, 30}},  // a minimum above the maximum stays
      {{10, 20, -3, -4}, {10, 20, 0, 0}},
      {{0, 0, 320, 240}, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    // Negative corners travel as unsigned words, -5 as 0xFFFFFFFB, and must be read back as
    // signed. Read as unsigned, such a maximum would end at the screen edge instead of 0.
    glide("_grClipWindow@16", {static_cast<uint32_t>(c.in[0]), static_cast<uint32_t>(c.in[1]),
                               static_cast<uint32_t>(c.in[2]), static_cast<uint32_t>(c.in[3])});
    const GlideRenderState& r = state().render;
    EXPECT_EQ(r.clip_min_x, c.out[0]);
    EXPECT_EQ(r.clip_min_y, c.out[1]);
    EXPECT_EQ(r.clip_max_x, c.out[2]);
    EXPECT_EQ(r.clip_max_y, c.out[3]);
  }
}

TEST_F(GlideEntryTest, QueriesDescribeOneVoodooBoard) {
  // The filler shows which words the query writes. Ten words are filled, the first eight must
  // change, and the ninth must still hold the filler, so the answer is exactly 32 bytes long.
  for (uint32_t i = 0; i < 40; i += 4) plant32(kScratch + i, 0xEEEEEEEE);
  EXPECT_EQ(glide("_grSstQueryHardware@4", {kScratch}), 1u);
  const uint32_t expected[] = {1, 0, 4, 2, 1, 0, 1, 4, 0xEEEEEEEE};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ctx.read32(kScratch + 4 * i), expected[i]) << "dword " << i;
  // This answer goes 64 bytes into the scratch area, clear of the 40 bytes used for the hardware
  // query.
  EXPECT_EQ(glide("_grSstQueryBoards@4", {kScratch + 0x40}), 1u);
  EXPECT_EQ(ctx.read32(kScratch + 0x40), 1u);
}

TEST_F(GlideEntryTest, ClearFillsWhatTheMasksAllow) {
  open("1");
  // Kept to show later that a clear leaves the buffer on display alone.
  const uint32_t finished_before = finished_pixel(5, 5);

  // Colour mask off, depth mask off: nothing changes, the frame stays unmarked.
  glide("_grColorMask@8", {0, 0});
  glide("_grBufferClear@12", {0x123456, 0, 0xFFFF});
  EXPECT_FALSE(state().drawn_3d);
  EXPECT_EQ(drawn_pixel(5, 5), 0u);
  EXPECT_EQ(glide_depth_at(state(), 0), 0.0f);

  // Depth only: 0xFFFF is infinitely far, other values as they are.
  glide("_grDepthMask@4", {1});
  // Only the low 16 bits of the depth argument count, so 0xABCDFFFF is treated as 0xFFFF.
  glide("_grBufferClear@12", {0x123456, 0, 0xABCDFFFF});
  // Depth is read through glide_depth_at() because a clear may leave rows unfilled until drawing
  // reaches them; the raw depth array could still hold older values.
  EXPECT_TRUE(std::isinf(glide_depth_at(state(), 0)) && glide_depth_at(state(), 0) > 0);
  EXPECT_TRUE(std::isinf(glide_depth_at(state(), state().depth.size() - 1)));
  EXPECT_FALSE(state().drawn_3d);
  glide("_grBufferClear@12", {0x123456, 0, 0x1234});
  // 0x1234 is 4660 and is stored as that number, with no scaling.
  EXPECT_EQ(glide_depth_at(state(), 0), 4660.0f);
  EXPECT_EQ(drawn_pixel(5, 5), 0u);

  // Colour: the low 24 bits, the drawn buffer only, the frame marked 3D.
  glide("_grColorMask@8", {1, 0});
  glide("_grDepthMask@4", {0});
  glide("_grBufferClear@12", {0xAB123456, 0, 0});
  EXPECT_TRUE(state().drawn_3d);
  EXPECT_EQ(drawn_pixel(5, 5), 0x123456u);
  EXPECT_EQ(drawn_pixel(639, 479), 0x123456u);
  EXPECT_EQ(finished_pixel(5, 5), finished_before);
  // The depth argument was 0 here, but the depth mask is off, so the value from the previous clear
  // remains.
  EXPECT_EQ(glide_depth_at(state(), 0), 4660.0f);
}

// A preset replaces the full combine setting: function, factor, local, other and invert. Presets
// 3, 4 and 7 give the same result, which is also what an unknown preset such as 0xFFFFFFFF gets.
TEST_F(GlideEntryTest, ColorCombinePresets) {
  open("1");
  struct Case {
    uint32_t preset;
    GlideCombine combine;
  } cases[] = {
      {0, {0, 0, 0, 0, false}}, {1, {1, 0, 1, 0, false}}, {2, {1, 0, 0, 0, false}}, {3, {3, 8, 0, 1, false}},
      {4, {3, 8, 0, 1, false}}, {5, {3, 1, 1, 1, false}}, {6, {3, 1, 0, 1, false}}, {7, {3, 8, 0, 1, false}},
      {0xFFFFFFFF, {3, 8, 0, 1, false}},
  };
  for (const Case& c : cases) {
    // The nines and the invert flag fill each field with something no preset uses, so a field the
    // preset failed to write would show.
    glide("_grColorCombine@20", {9, 9, 9, 9, 1});  // invert on, to see it cleared
    glide("_guColorCombineFunction@4", {c.preset});
    EXPECT_EQ(state().render.color_combine, c.combine) << "preset " << c.preset;
  }
}

TEST_F(GlideEntryTest, LinearFogTable) {
  // Works without a screen and leaves any screen alone.
  glide("_guFogGenerateLinear@12", {kScratch, f32(0), f32(256)});
  struct Entry {
    uint32_t i;
    uint8_t value;
  } entries[] = {{0, 0}, {28, 127}, {32, 255}, {63, 255}, {20, 31}};  // w 1, 128, 256, 52428.8, 32
  // Entry i stands for w = 2^(3 + i / 4) / (8 - i % 4), with whole-number division, and holds (w -
  // near) / (far - near), limited to 0..1, times 255 and cut to a whole number. Entry 28 has w =
  // 1024 / 8 = 128, so 128 / 256 * 255 = 127.5 is stored as 127.
  for (const Entry& e : entries) EXPECT_EQ(ctx.read8(kScratch + e.i), e.value) << "entry " << e.i;
  EXPECT_EQ(host().glide, nullptr);

  // Far below near slopes downward; far equal to near divides by zero, so a
  // step at near, where w at near itself (0 / 0) counts as 0.
  glide("_guFogGenerateLinear@12", {kScratch, f32(256), f32(0)});
  // The ratio is about 0.996, and times 255 that is just over 254. Entry 32 has w = 256, equal to
  // near, and so gives 0.
  EXPECT_EQ(ctx.read8(kScratch + 0), 254);  // (1 - 256) / -256
  EXPECT_EQ(ctx.read8(kScratch + 32), 0);
  glide("_guFogGenerateLinear@12", {kScratch, f32(4), f32(4)});
  // Here (3.2 - 4) / 0 is minus infinity and is limited to 0, while entry 9 lies beyond near,
  // gives plus infinity and is limited to 255.
  EXPECT_EQ(ctx.read8(kScratch + 7), 0);    // w 3.2
  EXPECT_EQ(ctx.read8(kScratch + 8), 0);    // w 4
  EXPECT_EQ(ctx.read8(kScratch + 9), 255);  // w 4.57
  EXPECT_EQ(ctx.read8(kScratch + 63), 255);
  // A near that is not a number makes the ratio not a number too, and it must be stored as 0
  // rather than converted to a byte as it is.
  glide("_guFogGenerateLinear@12", {kScratch, f32(std::nanf("")), f32(4)});
  EXPECT_EQ(ctx.read8(kScratch + 8), 0);
}

TEST_F(GlideEntryTest, TextureMemorySizes) {
  // Level 8 is 1 x 1 and level 0 is 256 x 256. The nine square levels hold 87,381 texels, at two
  // bytes each 174,762 bytes, rounded up to a multiple of 8 as 174,768.
  EXPECT_EQ(glide("_grTexCalcMemRequired@16", {8, 0, 3, 10}), 174768u);
  // Aspect 0 is 8:1, so the levels run 256 x 32, 128 x 16 and on to 1 x 1, with the short side
  // never below 1. That is 10,927 one-byte texels, rounded up to 10,928.
  EXPECT_EQ(glide("_grTexCalcMemRequired@16", {8, 0, 0, 5}), 10928u);
  // The smallest level is given as larger than the largest, so the range is empty and needs no
  // memory.
  EXPECT_EQ(glide("_grTexCalcMemRequired@16", {0, 8, 3, 10}), 0u);
  EXPECT_EQ(glide("_grTexCalcMemRequired@16", {0xFFFFFFFF, 0, 3, 10}), 0u) << "no level past 1 x 1";
  EXPECT_EQ(glide("_grTexCalcMemRequired@16", {8, 0, 7, 10}), 0u) << "no aspect past 1:8";
  // The same request as the first, now read from a texture info block in guest memory: smallest
  // level, largest level, aspect, format and data pointer.
  plant_dwords(kScratch, {8, 0, 3, 10, 0});
  EXPECT_EQ(glide("_grTexTextureMemRequired@8", {3, kScratch}), 174768u);
}

TEST_F(GlideEntryTest, UtilityTextures) {
  // Before the screen opens nothing is recorded.
  auto allocate = [&](uint32_t s_clamp, uint32_t minify, uint32_t magnify) {
    // The t clamp is the opposite of the s clamp, so a mix-up of the two axes would show in the
    // checks below.
    return glide("_guTexAllocateMemory@60", {0, 3, 64, 64, 10, 0, 6, 2, 3, s_clamp, 1 - s_clamp, minify, magnify, 0, 0});
  };
  // Zero is also the first valid identifier, so this result alone doesn't show that nothing was
  // recorded; the count of two further down does.
  EXPECT_EQ(allocate(1, 1, 1), 0u);
  open("1");
  EXPECT_EQ(allocate(1, 0, 0), 0u);
  EXPECT_EQ(allocate(0, 0, 1), 1u);
  ASSERT_EQ(state().utility_textures.size(), 2u);
  EXPECT_EQ(state().utility_textures[0].small_lod, 6u);
  EXPECT_EQ(state().utility_textures[0].large_lod, 2u);
  EXPECT_EQ(state().utility_textures[0].aspect, 3u);
  EXPECT_EQ(state().utility_textures[0].format, 10u);
  EXPECT_FALSE(state().utility_textures[0].clamp_t);
  EXPECT_TRUE(state().utility_textures[1].clamp_t);

  glide("_guTexSource@4", {0});
  EXPECT_TRUE(state().texture_active);
  // The key is the identifier with the top bit set, which keeps it apart from textures keyed by
  // their download address, such as 0x2000.
  EXPECT_EQ(state().texture_key, 0x80000000u);
  EXPECT_TRUE(state().render.clamp_s);
  // Selecting a utility texture also applies the clamp and filter stored when it was allocated:
  // texture 0 was allocated with magnify 0, texture 1 with magnify 1.
  EXPECT_FALSE(state().render.bilinear);
  glide("_guTexSource@4", {1});
  EXPECT_EQ(state().texture_key, 0x80000001u);
  EXPECT_FALSE(state().render.clamp_s);
  EXPECT_TRUE(state().render.bilinear);
  glide("_guTexSource@4", {2});  // never allocated: the selection stays
  EXPECT_EQ(state().texture_key, 0x80000001u);

  glide("_guTexDownloadMipMap@12", {1, kScratch, 0});
  EXPECT_EQ(state().textures.count(0x80000001u), 1u);
  glide("_guTexDownloadMipMap@12", {5, kScratch, 0});
  glide("_guTexDownloadMipMap@12", {2, kScratch, 0});  // the first id past the end
  // Identifiers 5 and 2 were never allocated, so their downloads must add nothing to the map.
  EXPECT_EQ(state().textures.size(), 1u);

  glide("_guTexMemReset@0");
  EXPECT_EQ(allocate(0, 0, 0), 0u) << "identifiers start again";
  EXPECT_EQ(state().textures.count(0x80000001u), 1u) << "the map keeps its textures";
  glide("_guTexSource@4", {1});
  EXPECT_EQ(state().texture_key, 0x80000001u);
  // The earlier selection of identifier 1 stays in force, because selecting an identifier without
  // a record changes nothing.
  EXPECT_TRUE(state().render.bilinear) << "identifier 1 is gone since the reset";
}

TEST_F(GlideEntryTest, PaletteDownloadsClearTheTopByte) {
  // Entry 9 is planted as 0xFF090909 and must arrive as 0x090909, without its top byte.
  for (uint32_t i = 0; i < 256; ++i) plant32(kScratch + 4 * i, 0xFF000000u | i * 0x010101u);
  glide("_grTexDownloadTable@12", {0, 2, kScratch});  // not open: ignored
  open("1");
  glide("_grTexDownloadTable@12", {0, 0, kScratch});  // an NCC table: ignored
  // Still zero after two downloads, one made before the screen opened and one of table type 0.
  // Type 2 is the palette.
  EXPECT_EQ(state().palette[9], 0u);
  glide("_grTexDownloadTable@12", {0, 2, kScratch});
  EXPECT_EQ(state().palette[9], 0x090909u);
  EXPECT_EQ(state().palette[255], 0xFFFFFFu);
}

TEST_F(GlideEntryTest, TrianglesCarryTheTextureSelectedWhenDrawn) {
  open("1");
  constexpr uint32_t kVertices = 0x00600000, kTexels = 0x00610000, kInfo = 0x00620000;
  plant_vertex(kVertices, 0, 0);
  plant_vertex(kVertices + 60, 10, 0);
  plant_vertex(kVertices + 120, 0, 10);
  const std::vector<uint32_t> triangle = {kVertices, kVertices + 60, kVertices + 120};
  for (uint32_t i = 0; i < 64; i += 2) plant16(kTexels + i, 0xFFFF);
  plant_dwords(kInfo, {8, 8, 3, 10, kTexels});  // one 1 x 1 5-6-5 texel

  // Selecting an address that holds no texture is allowed: the triangle is still queued, with a
  // null texture in its draw state.
  glide("_grTexSource@16", {0, 0x2000, 3, kInfo});  // never downloaded
  glide("_grDrawTriangle@12", triangle);
  // The download goes to the address already selected, and the next triangle picks it up without
  // another _grTexSource call.
  glide("_grTexDownloadMipMap@16", {0, 0x2000, 3, kInfo});
  glide("_grDrawTriangle@12", triangle);
  glide("_grDrawTriangle@12", triangle);
  glide("_grConstantColorValue@4", {0x11223344});
  glide("_grDrawTriangle@12", triangle);

  const TriangleBatch& batch = state().batch;
  ASSERT_EQ(batch.triangles.size(), 4u);
  // Consecutive triangles share a draw state until something changes. The download starts the
  // second state, which triangles 1 and 2 share, and the new constant colour starts the third.
  ASSERT_EQ(batch.states.size(), 3u);
  EXPECT_EQ(batch.states[0].texture, nullptr);
  EXPECT_EQ(batch.states[1].texture, state().textures.at(0x2000));
  EXPECT_NE(batch.states[1].texture, nullptr);
  EXPECT_EQ(batch.triangles[1].state, batch.triangles[2].state);
  EXPECT_EQ(batch.states[2].state.constant_color, 0x11223344u);
}

TEST_F(GlideEntryTest, PolygonsAreDrawnAsFans) {
  constexpr uint32_t kVertices = 0x00600000, kIndices = 0x00610000;
  // Vertex k has x = 10 * k, so the x values of a queued triangle tell which vertices it was made
  // from. Vertices are 60 bytes apart.
  for (uint32_t k = 0; k < 8; ++k) plant_vertex(kVertices + 60 * k, 10.0f * k, 1.0f);
  plant_dwords(kIndices, {4, 2, 7});
  // Before the screen opens the vertices are read and nothing is drawn.
  glide("_grDrawPolygonVertexList@8", {5, kVertices});
  glide("_grDrawTriangle@12", {kVertices, kVertices + 60, kVertices + 120});
  open("1");
  EXPECT_TRUE(state().batch.empty());

  auto corners = [&](size_t t) {
    const BatchTriangle& tri = state().batch.triangles.at(t);
    return std::vector<float>{tri.v[0].x, tri.v[1].x, tri.v[2].x};
  };
  glide("_grDrawPolygonVertexList@8", {5, kVertices});
  // A fan of n vertices gives n - 2 triangles that all start at vertex 0: five vertices give
  // 0-1-2, 0-2-3 and 0-3-4.
  ASSERT_EQ(state().batch.triangles.size(), 3u);
  EXPECT_EQ(corners(0), (std::vector<float>{0, 10, 20}));
  EXPECT_EQ(corners(1), (std::vector<float>{0, 20, 30}));
  EXPECT_EQ(corners(2), (std::vector<float>{0, 30, 40}));

  state().batch.clear();
  // This form goes through an index list, so indices 4, 2 and 7 give x values 40, 20 and 70 in
  // that order.
  glide("_grAADrawPolygon@12", {3, kIndices, kVertices});
  ASSERT_EQ(state().batch.triangles.size(), 1u);
  EXPECT_EQ(corners(0), (std::vector<float>{40, 20, 70}));

  state().batch.clear();
  // Fewer than three vertices make no triangle. 0xFFFFFFFF, which is -1 as a signed count, must
  // also draw nothing rather than walk through guest memory.
  for (uint32_t n : {0u, 1u, 2u, 0xFFFFFFFFu}) glide("_grDrawPlanarPolygonVertexList@8", {n, kVertices});
  EXPECT_TRUE(state().batch.empty());
}

TEST_F(GlideEntryTest, SwapFinishesTheFrame) {
  open("1");
  EXPECT_EQ(state().drawn, 0u);
  glide("_grBufferClear@12", {0x00FF00, 0, 0});
  // Both flags are set by hand so that the swap has something to clear.
  state().background_live = true;
  state().back_prepared = true;
  // The test clock counts nanoseconds, so this makes the frame 40 ms long, the 0.04 seconds
  // expected below.
  now += 40'000'000;
  EXPECT_EQ(glide("_grBufferSwap@4", {1}), 0u);
  EXPECT_EQ(state().drawn, 1u);
  // The buffer that was being drawn is now the finished one. With two buffers the drawn index goes
  // from 0 to 1 and back to 0 at the next swap.
  EXPECT_EQ(finished_pixel(0, 0), 0x00FF00u);
  EXPECT_FALSE(state().drawn_3d);
  EXPECT_FALSE(state().back_prepared);
  EXPECT_FALSE(state().background_live) << "a 3D frame drops the saved background";
  EXPECT_EQ(state().swaps, 1u);
  EXPECT_EQ(state().pictures, 1u);
  EXPECT_DOUBLE_EQ(state().longest_frame, 0.04);

  // A 2D-only frame keeps the background; a shorter frame leaves the longest.
  state().background_live = true;
  now += 1'000'000;
  glide("_grBufferSwap@4", {1});
  EXPECT_EQ(state().drawn, 0u);
  EXPECT_TRUE(state().background_live);
  EXPECT_EQ(state().swaps, 2u);
  EXPECT_DOUBLE_EQ(state().longest_frame, 0.04);
}

// Pacing must not depend on an open screen. Even with an interval of 0 the second swap moves the
// clock on by at least 16 ms, and neither swap creates a Glide state.
TEST_F(GlideEntryTest, SwapWithoutAScreenStillPaces) {
  const uint64_t before = now;
  glide("_grBufferSwap@4", {0});
  glide("_grBufferSwap@4", {0});
  EXPECT_GE(now - before, 16'000'000u) << "the second swap waits for the next frame";
  EXPECT_EQ(host().glide, nullptr);
}

TEST_F(GlideEntryTest, AnEmptyBatchLeavesTheFrameAsTheClearsSetIt) {
  open("1");
  glide_flush(state());
  EXPECT_FALSE(state().drawn_3d);
  plant_vertex(0x00600000, 0, 0);
  // Three equal corners cover no area, yet the triangle is queued, and flushing it marks the frame
  // as 3D. The mark follows from a non-empty batch, not from pixels written.
  glide("_grDrawTriangle@12", {0x00600000, 0x00600000, 0x00600000});
  ASSERT_FALSE(state().batch.empty());
  glide_flush(state());
  EXPECT_TRUE(state().drawn_3d);
  EXPECT_TRUE(state().batch.empty());
}

TEST_F(GlideEntryTest, ATriangleWithoutItsDrawStateIsDrawnNowhere) {
  open("1");
  constexpr uint32_t kVertices = 0x00600000;
  plant_vertex(kVertices, 0, 0);
  plant_vertex(kVertices + 60, 100, 0);
  plant_vertex(kVertices + 120, 0, 100);
  glide("_grDrawTriangle@12", {kVertices, kVertices + 60, kVertices + 120});
  ASSERT_EQ(state().batch.triangles.size(), 1u);
  // Valid draw state indices end one below the size, so this index points just past the list. The
  // flush has to skip the triangle instead of reading there, and still empty the batch.
  state().batch.triangles[0].state = static_cast<uint32_t>(state().batch.states.size());
  const std::vector<uint32_t> before = state().color[state().drawn];
  glide_flush(state());
  EXPECT_EQ(state().color[state().drawn], before);
  EXPECT_TRUE(state().batch.empty());
}

TEST_F(GlideEntryTest, PresentationSeesTheFinishedFrame) {
  ScreenSource& screen = screen_source(host());
  // Before the screen opens, presentation may find either no callback or one that reports zero
  // pictures.
  EXPECT_TRUE(!screen.glide_pictures || !screen.glide_pictures());
  open("1");
  ASSERT_TRUE(screen.glide_pictures && screen.glide_picture);
  EXPECT_EQ(screen.glide_pictures(), 0u);
  glide("_grBufferClear@12", {0x336699, 0, 0});
  glide("_grBufferSwap@4", {1});
  EXPECT_EQ(screen.glide_pictures(), 1u);
  const std::optional<ScreenPicture> picture = screen.glide_picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->form, ScreenPicture::Form::xrgb8888);
  EXPECT_EQ(picture->width, 640u);
  EXPECT_EQ(picture->height, 480u);
  // The pitch is in bytes: 640 pixels of four bytes.
  EXPECT_EQ(picture->pitch, 2560u);
  // The picture points straight into the finished colour buffer instead of holding a copy, so its
  // pixels last only as long as that buffer is neither reallocated nor drawn over.
  EXPECT_EQ(picture->pixels, state().color[state().finished()].data());

  const std::optional<RgbPicture> capture = glide_capture(host());
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->width, 640);
  EXPECT_EQ(capture->height, 480);
  // The capture holds three bytes per pixel in the order red, green, blue, so 0x336699 comes out
  // as 0x33, 0x66, 0x99.
  ASSERT_EQ(capture->pixels.size(), 640u * 480u * 3u);
  EXPECT_EQ(capture->pixels[0], 0x33);
  EXPECT_EQ(capture->pixels[1], 0x66);
  EXPECT_EQ(capture->pixels[2], 0x99);
}

TEST_F(GlideEntryTest, NoCaptureBeforeTheScreenOpens) { EXPECT_FALSE(glide_capture(host())); }

// The whole road: triangles queued, drawn by the processor at the swap,
// captured. The default combine takes the iterated colour.
// A depth clear leaves its rows to be filled as drawing reaches them: what is
// drawn after it meets the cleared depth, not what was drawn before.
TEST_F(GlideEntryTest, DrawingAfterADepthClearMeetsTheClearedDepth) {
  open("1");
  constexpr uint32_t kVertices = 0x00600000;
  // Covers the screen with one flat colour at one depth. The depth goes into the vertex at byte
  // 24, after plant_vertex() has written the other fields.
  const auto quad = [&](float ooz, float r, float g) {
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (uint32_t i = 0; i < 4; ++i) {
      plant_vertex(kVertices + 60 * i, corners[i][0], corners[i][1], r, g, 0);
      plant_f32(kVertices + 60 * i + 24, ooz);
    }
    glide("_grDrawPolygonVertexList@8", {4, kVertices});
  };
  glide("_grDepthBufferMode@4", {1});      // z-buffer
  glide("_grDepthBufferFunction@4", {1});  // less
  glide("_grDepthMask@4", {1});
  // 0xFFFF is infinitely far, so the first quad at depth 100 passes the less test; the second
  // fails because 200 is not less than 100.
  glide("_grBufferClear@12", {0, 0, 0xFFFF});
  quad(100, 255, 0);
  quad(200, 0, 255);  // farther: hidden
  glide("_grBufferSwap@4", {1});
  EXPECT_EQ(finished_pixel(700, 300), 0xFF0000u);

  // With the colour mask off the next clear touches the depth alone. The mask must be on again
  // before the quad, or its colour would not be written.
  glide("_grColorMask@8", {0, 0});
  glide("_grBufferClear@12", {0, 0, 0xFFFF});  // the depth alone
  glide("_grColorMask@8", {1, 0});
  // The depth buffer carries over from the frame before, where 100 was stored. This quad at 200
  // shows only if the clear really replaced that value.
  quad(200, 0, 255);
  glide("_grBufferSwap@4", {1});
  EXPECT_EQ(finished_pixel(700, 300), 0x00FF00u) << "drawn against the cleared depth";
}

TEST_F(GlideEntryTest, TrianglesReachTheFinishedFrame) {
  // At scale 2 the frame is 1280 x 960, while vertices stay in 640 x 480 coordinates, so a corner
  // at 640, 480 must reach pixel 1279, 959.
  open("2");
  constexpr uint32_t kVertices = 0x00600000;
  plant_vertex(kVertices, 0, 0, 255, 0, 0);
  plant_vertex(kVertices + 60, 640, 0, 255, 0, 0);
  plant_vertex(kVertices + 120, 640, 480, 255, 0, 0);
  plant_vertex(kVertices + 180, 0, 480, 255, 0, 0);
  glide("_grDrawPolygonVertexList@8", {4, kVertices});
  // There is no separate flush here: the swap itself draws the queued triangles before the buffer
  // becomes the finished one.
  glide("_grBufferSwap@4", {1});
  EXPECT_EQ(finished_pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(finished_pixel(1279, 959), 0xFF0000u);
  EXPECT_EQ(finished_pixel(700, 300), 0xFF0000u);
  EXPECT_GT(state().stats.batch_seconds, -1.0);
}

}  // namespace
}  // namespace recomp::glide_calls
