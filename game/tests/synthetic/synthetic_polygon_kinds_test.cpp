// The polygons of every kind drawn in the whole program, in both engines:
// player 0's howitzer takes the model of one tile of each kind, and the
// in-game view shows each tile as its kind draws it over the cell's ground.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "exe/screens/screens.h"
#include "sys/platform.h"
#include "synthetic_game.h"
#include "synthetic_mission.h"
#include "synthetic_models.h"
#include "synthetic_run.h"
#include "temp_folder.h"

namespace game::synthetic {
namespace {

using ::testing::HasSubstr;

using Rgb = std::array<int, 3>;

// A 5-6-5 colour's 8-bit channels, as the pictures show them.
Rgb rgb(uint16_t c) {
  const int r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}
// Channel by channel, in the 5-6-5 fields: the sum held at each field's
// top, the difference at 0, and the halves of both added.
uint16_t fields(int r, int g, int b) {
  return static_cast<uint16_t>(std::clamp(r, 0, 31) << 11 | std::clamp(g, 0, 63) << 5 | std::clamp(b, 0, 31));
}
uint16_t added(uint16_t a, uint16_t t) {
  return fields((a >> 11) + (t >> 11), (a >> 5 & 63) + (t >> 5 & 63), (a & 31) + (t & 31));
}
uint16_t taken(uint16_t a, uint16_t t) {
  return fields((a >> 11) - (t >> 11), (a >> 5 & 63) - (t >> 5 & 63), (a & 31) - (t & 31));
}
uint16_t averaged(uint16_t a, uint16_t c) {
  return static_cast<uint16_t>(((a >> 1) & 0x7BEF) + ((c >> 1) & 0x7BEF));
}
// Glide's darkening: the picture times one less the texel, in 8 bits.
Rgb darkened(uint16_t a, uint16_t t) {
  const Rgb p = rgb(a), x = rgb(t);
  Rgb out{};
  for (int i = 0; i < 3; ++i) out[i] = p[i] * (255 - x[i]) / 255;
  return out;
}
// Glide's half flat: the picture plus the halved colour, in 8 bits.
Rgb lightened(uint16_t a, uint16_t c) {
  const Rgb p = rgb(a), x = rgb(static_cast<uint16_t>((c >> 1) & 0x7BEF));
  Rgb out{};
  for (int i = 0; i < 3; ++i) out[i] = std::min(p[i] + x[i], 255);
  return out;
}

const uint8_t* pixel_at(const recomp::png_test::DecodedPng& shot, int x, int y) {
  const int scale = static_cast<int>(shot.width / 640);
  return &shot.pixels[3 * (static_cast<size_t>(y * scale) * shot.width + static_cast<size_t>(x * scale))];
}
bool near_rgb(const uint8_t* p, const Rgb& c) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(p[i] - c[i]) > 12) return false;
  return true;
}
bool dark_mark(const uint8_t* p) { return p[0] < 32 && p[1] < 32 && p[2] < 32; }

// Where the tiles lie: the flat tile's box (the one tile of its colour in
// the view), the others by their row and column from it, the far row above.
struct Box {
  int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
};
Box flat_tile(const recomp::png_test::DecodedPng& shot) {
  Box b;
  for (int y = 34; y < 374; ++y)
    for (int x = 60; x < 580; ++x)
      if (near_rgb(pixel_at(shot, x, y), rgb(kKindFlatColour)))
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  return b;
}

// The share of the middle of tile `k` that shows one of `colours` (dark
// marks the game draws over the view left out).
double share(const recomp::png_test::DecodedPng& shot, const Box& flat, int k, const std::vector<Rgb>& colours) {
  const int w = flat.x1 - flat.x0 + 1, h = flat.y1 - flat.y0 + 1;
  const int x0 = flat.x0 + (k % 5) * w, y0 = flat.y0 - (k / 5) * h;
  int matched = 0, counted = 0;
  for (int y = y0 + h / 4; y <= y0 + h - 1 - h / 4; ++y) {
    for (int x = x0 + w / 4; x <= x0 + w - 1 - w / 4; ++x) {
      const uint8_t* p = pixel_at(shot, x, y);
      if (dark_mark(p)) continue;
      ++counted;
      matched += std::any_of(colours.begin(), colours.end(), [&](const Rgb& c) { return near_rgb(p, c); }) ? 1 : 0;
    }
  }
  return counted == 0 ? 0 : static_cast<double>(matched) / counted;
}

// The campaign's first mission on the in-game screen, player 0's howitzer
// (at cell (4, 13), over the lighter green) drawn with one tile of each
// kind: each tile shows what its family makes of its colour or texture
// over the ground, as each engine blends.
TEST(SyntheticPolygonKinds, EveryKindDrawsAsItsFamilyDoesInBothEngines) {
  recomp::testkit::TempFolder folder;
  Files files = game_files();
  replace_engine_objects(files, {{"gun.3do", polygon_kinds_object()}});
  write_folder(files, folder / "game");
  const std::string script = std::string(kToTheMap) + kToTheBriefing + kToTheGame +
                             expect_step(exe::kScreenState, 3) + " quit";
  const uint16_t ground = landscape_colour(4, 13);
  std::array<uint16_t, 2> texture{};
  for (const ModelTexture& t : model_textures())
    if (std::string(t.name) == "gun") texture = {t.colours[0], t.colours[1]};
  const std::vector<Rgb> textured = {rgb(texture[0]), rgb(texture[1])};
  for (const bool glide : {true, false}) {
    SCOPED_TRACE(glide ? "Glide" : "software");
    if (!glide) recomp::sys::set_env("RECOMP_COMMAND", "Morvanteth.exe -DIRECTX");
    const GameRun run = run_game(folder, script, "--addon");
    recomp::sys::unset_env("RECOMP_COMMAND");
    EXPECT_THAT(run.output, HasSubstr("the script ended the run")) << run.output;
    EXPECT_EQ(run.code, 0) << run.output;
    const recomp::png_test::DecodedPng shot = picture(folder, "game");
    ASSERT_GE(shot.width / 640, 1u);
    const Box flat = flat_tile(shot);
    ASSERT_GE(flat.x1 - flat.x0, 6) << "the flat tile";
    ASSERT_GE(flat.y1 - flat.y0, 6) << "the flat tile";
    std::vector<Rgb> darkening, half;
    for (uint16_t t : texture) darkening.push_back(glide ? darkened(ground, t) : rgb(taken(ground, t)));
    half.push_back(glide ? lightened(ground, kHalfFlatColour) : rgb(averaged(ground, kHalfFlatColour)));
    const struct {
      const char* kind;
      std::vector<Rgb> colours;
    } tiles[10] = {
        {"flat", {rgb(kKindFlatColour)}},
        {"shaded", {rgb(kShadeColour)}},
        {"textured", textured},
        // Glide draws nothing of it; the software engine textures it
        {"mapped", glide ? std::vector<Rgb>{rgb(ground)} : textured},
        {"near textured", textured},
        {"additive", {rgb(added(ground, texture[0])), rgb(added(ground, texture[1]))}},
        {"darkening", darkening},
        // Glide's disabled kind; the software engine's near-textured-or-flat
        {"disabled", glide ? std::vector<Rgb>{rgb(ground)} : textured},
        {"textured B", textured},
        {"half flat", half},
    };
    for (int k = 0; k < 10; ++k) EXPECT_GT(share(shot, flat, k, tiles[k].colours), 0.6) << tiles[k].kind;
  }
}

}  // namespace
}  // namespace game::synthetic
