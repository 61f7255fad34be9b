// The launcher's window, skin and drawing kit, without SDL: the skin text,
// shades, window size, opening through a fake SDL, and what the kit draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fake_canvas.h"
#include "launcher/launcher.h"
#include "launcher/window.h"
#include "sys/fatal.h"
#include "sys/platform.h"

namespace recomp {
namespace {

using testkit::FakeCanvas;

// The skin shared by the parsing, leather and heading tests. It leaves out the warning key on
// purpose of the first test, which checks that an unnamed colour keeps its default; adding the key
// here would break that check.
constexpr std::string_view kGameSkin =
    "style=leather;background=17161a;panel=1e1d21;selected=2e2c31;border=8e8882;text=cecace;"
    "value=f2ece4;good=46c85a;bad=e2503c;dim=7e7872";

// ---- skin text ----

TEST(LauncherSkin, TheGamesSkinAndTheDefaults) {
  const LauncherSkin skin = launcher_skin(kGameSkin);
  EXPECT_EQ(skin.style, SkinStyle::leather);
  EXPECT_EQ(skin.background, launcher_rgb(0x17, 0x16, 0x1a));
  EXPECT_EQ(skin.border, launcher_rgb(0x8e, 0x88, 0x82));
  EXPECT_EQ(skin.dim, launcher_rgb(0x7e, 0x78, 0x72));
  EXPECT_EQ(skin.warning, launcher_rgb(240, 200, 70)) << "no warning key: the default stays";

  const LauncherSkin none = launcher_skin("");
  EXPECT_EQ(none.style, SkinStyle::plain);
  EXPECT_EQ(none.background, launcher_rgb(14, 18, 16));
  EXPECT_EQ(none.selected, launcher_rgb(46, 92, 64));
}

TEST(LauncherSkin, PiecesThatCountAndPiecesThatDoNot) {
  // Taken from a default-built skin rather than written out, so the rejected cases below still
  // hold if the default background changes.
  const LauncherColour kDefault = LauncherSkin{}.background;
  struct Case {
    std::string_view text;
    LauncherColour background;
  };
  // Blanks around key and value and any leading # signs are dropped, then exactly six characters
  // must read as a hex number. "+12345" has six and reads as 0x012345, while "0x1020" also has six
  // but is refused. A refused piece changes nothing, so "102030" survives a later "zzz".
  const Case cases[] = {
      {"background=#102030", launcher_rgb(0x10, 0x20, 0x30)},
      {"  background  =  ##102030  ", launcher_rgb(0x10, 0x20, 0x30)},
      {"background=ABCDEF", launcher_rgb(0xab, 0xcd, 0xef)},
      {"background=+12345", launcher_rgb(0x01, 0x23, 0x45)},  // the number reader takes a "+"
      {"background=10203", kDefault},                         // five digits
      {"background=0x1020", kDefault},
      {"background=0x102030", kDefault},
      {"Background=102030", kDefault},  // keys keep their case
      {"background", kDefault},
      {"background=10203g", kDefault},
      {"background=102030;background=405060", launcher_rgb(0x40, 0x50, 0x60)},
      {"background=102030;background=zzz", launcher_rgb(0x10, 0x20, 0x30)},
      {";;=;background=102030;", launcher_rgb(0x10, 0x20, 0x30)},
  };
  for (const Case& c : cases) EXPECT_EQ(launcher_skin(c.text).background, c.background) << c.text;
}

TEST(LauncherSkin, StyleWords) {
  EXPECT_EQ(launcher_skin("style=METAL").style, SkinStyle::metal);
  EXPECT_EQ(launcher_skin("style = Leather").style, SkinStyle::leather);
  // An unknown style word is not skipped as a bad colour is: "shiny" overwrites the earlier metal
  // with plain.
  EXPECT_EQ(launcher_skin("style=metal;style=shiny").style, SkinStyle::plain) << "the last style wins";
  EXPECT_EQ(launcher_skin("Style=metal").style, SkinStyle::plain);
}

// The current skin is shared by the whole test program, and later sets are ignored until a reset.
// The reset at the start makes the metal skin the first one set; the reset at the end lets later
// tests set their own.
TEST(LauncherSkin, OnlyTheFirstSkinSetCounts) {
  reset_current_skin_for_tests();
  EXPECT_EQ(current_skin().style, SkinStyle::plain);
  set_current_skin(launcher_skin("style=metal;panel=010203"));
  set_current_skin(launcher_skin("style=leather"));
  EXPECT_EQ(current_skin().style, SkinStyle::metal);
  EXPECT_EQ(current_skin().panel, launcher_rgb(1, 2, 3));
  reset_current_skin_for_tests();
}

TEST(LauncherSkin, ShadesSaturatePerChannel) {
  const LauncherColour c = launcher_rgb(10, 128, 250);
  // Each channel is clamped by itself: 10 - 20 stops at 0 and 250 + 20 stops at 255, with no
  // borrow or carry into the neighbouring channel.
  EXPECT_EQ(shade_darker(c, 20), launcher_rgb(0, 108, 230));
  EXPECT_EQ(shade_lighter(c, 20), launcher_rgb(30, 148, 255));
  EXPECT_EQ(shade_darker(c, 255), launcher_rgb(0, 0, 0));
  EXPECT_EQ(shade_lighter(c | 0xFF000000u, 0), launcher_rgb(10, 128, 250)) << "the top byte is dropped";
}

// ---- texts ----

TEST(LauncherText, WhatTheFontCannotShowBecomesOneQuestionMarkACharacter) {
  EXPECT_EQ(launcher_printable("Start game ~"), "Start game ~");
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and "e" is one. The two bytes of the sharp s give one question mark, and the tab gives
  // another.
  EXPECT_EQ(launcher_printable("Stra\xC3\x9F" "e\tX"), "Stra?e?X");
  EXPECT_EQ(launcher_printable("\xE2\x82\xAC" "5"), "?5");
  // 0xFF can't occur in valid UTF-8, so this checks that a stray byte still comes out as a single
  // question mark.
  EXPECT_EQ(launcher_printable("\xFF"), "?");
}

TEST(LauncherText, UpperCase) {
  EXPECT_EQ(launcher_upper_case("Morvanteth"), "MORVANTETH");
  // The sharp s has no one-letter capital in the full Unicode mapping and becomes SS, so the
  // result can have more letters than the input.
  EXPECT_EQ(launcher_upper_case("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(launcher_upper_case("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
  // Letters whose capital is more than one letter: the ligature fi, the
  // n with an apostrophe before it, the Greek eta with a subscript iota.
  EXPECT_EQ(launcher_upper_case("\xEF\xAC\x81re"), "FIRE");
  EXPECT_EQ(launcher_upper_case("\xC5\x89"), "\xCA\xBCN");
  EXPECT_EQ(launcher_upper_case("\xE1\xBF\x83"), "\xCE\x97\xCE\x99");
}

TEST(LauncherWanted, SwitchesAndEnvironment) {
  std::map<std::string, std::string> env;
  // The hook is global and the replacement below holds a reference to the local map, so the saved
  // one has to be put back before this test returns.
  const auto saved = sys::hooks().get_env;
  sys::hooks().get_env = [&env](const std::string& name) -> std::optional<std::string> {
    if (auto it = env.find(name); it != env.end()) return it->second;
    return std::nullopt;
  };
  EXPECT_TRUE(launcher_wanted({}));
  // The switch is matched without regard to case but as a whole word: "--PLAY" skips the launcher,
  // and "--play=1" does not.
  EXPECT_FALSE(launcher_wanted({"--PLAY"}));
  EXPECT_TRUE(launcher_wanted({"--play=1"}));
  env["RECOMP_SCRIPT"] = "  \t ";
  EXPECT_TRUE(launcher_wanted({})) << "a script of blanks is no script";
  env["RECOMP_SCRIPT"] = " wait:10 ";
  EXPECT_FALSE(launcher_wanted({}));
  // Removed first so that the next refusal can come only from RECOMP_HEADLESS and not from the
  // script.
  env.erase("RECOMP_SCRIPT");
  env["RECOMP_HEADLESS"] = "";
  EXPECT_FALSE(launcher_wanted({}));
  sys::hooks().get_env = saved;
}

// ---- the window ----

TEST(LauncherWindow, TitleAndScale) {
  GameDescription d;
  d.name = "Morvanteth";
  d.runtime_version = "0.6-beta";
  EXPECT_EQ(launcher_window_title(d), "Morvanteth - Recompiled - 0.6-beta - Launcher");

  // The canvas is 320 x 240, and the scale is a whole number from 1 to 4. 1920 x 1040 has room for
  // 1280 x 960, so 4. 1280 x 720 gives 2, since 3 would need 960 x 720 and take up the whole
  // height. 600 x 400 can't hold 640 x 480, so 1. A size of 200 x 40 is too small even for that
  // and still gives 1, while no width or no answer gives the default 2.
  const struct {
    std::optional<sdl3::Rect> usable;
    int scale;
  } cases[] = {
      {sdl3::Rect{0, 0, 1920, 1040}, 4}, {sdl3::Rect{0, 0, 1280, 720}, 2}, {sdl3::Rect{0, 0, 600, 400}, 1},
      {sdl3::Rect{0, 0, 3840, 2160}, 4}, {sdl3::Rect{0, 0, 200, 40}, 1},   {sdl3::Rect{0, 0, 0, 1000}, 2},
      {std::nullopt, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(launcher_window_scale(c.usable), c.scale)
        << (c.usable ? std::to_string(c.usable->w) + "x" + std::to_string(c.usable->h) : "not asked");
}

// A window whose usable area has no height gets the default scale, like
// one with no width.
TEST(LauncherWindow, AnAreaWithoutHeightTakesTheDefaultScale) {
  EXPECT_EQ(launcher_window_scale(sdl3::Rect{0, 0, 1920, 0}), 2);
  EXPECT_EQ(launcher_window_scale(sdl3::Rect{0, 0, 1920, -5}), 2);
  // One pixel of height counts as a real measurement, so this gives the smallest scale and not the
  // default.
  EXPECT_EQ(launcher_window_scale(sdl3::Rect{0, 0, 1920, 1}), 1);
}

// The leather's grain: strokes that wander up and down a row as they go,
// not only straight across.
TEST(LauncherWindow, LeatherGrainStrokesChangeRows) {
  const LauncherSkin before = current_skin();
  set_current_skin(launcher_skin("style=leather"));
  const LauncherSkin& skin = current_skin();
  testkit::FakeCanvas canvas;
  launcher_background(testkit::fake_launcher_window(canvas));
  // Each step of a stroke makes a dark and a light one-pixel fill. Keeping just the dark ones
  // leaves one entry a step, in drawing order, which the step-by-step comparison below depends on.
  const LauncherColour dark = shade_darker(skin.background, 14);
  std::vector<sdl3::FRect> grain;
  for (const testkit::FakeCanvas::Fill& f : canvas.fills)
    if (f.colour == dark && f.rect.w == 1 && f.rect.h == 1) grain.push_back(f.rect);
  size_t diagonal = 0, rightwards = 0, leftwards = 0;
  // Neighbouring entries are compared without knowing where one stroke ends and the next begins. A
  // jump between strokes may match by chance, so the limits below are loose minimums and not exact
  // counts.
  for (size_t i = 1; i < grain.size(); ++i) {
    const float dx = grain[i].x - grain[i - 1].x, dy = grain[i].y - grain[i - 1].y;
    if ((dx == 1 || dx == -1) && (dy == 1 || dy == -1)) ++diagonal;
    if (dx == 1 && dy == 0) ++rightwards;
    if (dx == -1 && dy == 0) ++leftwards;
  }
  // 1500 strokes of at least 3 steps make 4500 entries or more, so this limit holds for any stroke
  // lengths.
  EXPECT_GT(grain.size(), 4000u);
  EXPECT_GT(rightwards, 500u);
  EXPECT_GT(leftwards, 500u) << "strokes go both ways";
  EXPECT_GT(diagonal, 200u) << "no stroke changes its row";

  // The first strokes, from the grain's fixed seed and its generator (each
  // value's bits above the lowest 8).
  uint32_t state = 0x12345678;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  size_t at = 0;
  // This replays the generator draw for draw: x, y, direction, row drift, length, then one draw
  // for each step. One draw more, fewer or in another order shifts every later value, so a change
  // to the drawing loop has to be mirrored here.
  for (int stroke = 0; stroke < 40; ++stroke) {
    // The two draws sit in separate declarators, which are evaluated left to right, so x surely
    // takes the first. As arguments of one function call their order would not be fixed.
    int x = static_cast<int>(next() % 320), y = static_cast<int>(next() % 240);
    const int dx = next() & 1 ? 1 : -1, dy = static_cast<int>(next() % 3) - 1;
    // The remainder is 0 to 6, so a stroke has 3 to 9 steps.
    const uint32_t length = next() % 7 + 3;
    for (uint32_t i = 0; i < length; ++i, ++at) {
      // Fatal on purpose: going on would read past the end of the list.
      ASSERT_LT(at, grain.size());
      EXPECT_EQ(grain[at].x, float(x)) << "stroke " << stroke << " step " << i;
      EXPECT_EQ(grain[at].y, float(y)) << "stroke " << stroke << " step " << i;
      // The draw is made even when dy is 0 and after the last step, which keeps the sequence in
      // line for the next stroke. The position moves only after it was compared, so the first
      // pixel lies exactly at the drawn x and y.
      if (next() % 3 == 0) y += dy;
      x += dx;
    }
  }
  set_current_skin(before);
}

// A tall panel has a rivet in each corner, in the skin's panel colour.
TEST(LauncherWindow, PanelsAreRivetedAtEveryCorner) {
  testkit::FakeCanvas canvas;
  const LauncherWindow w = testkit::fake_launcher_window(canvas);
  launcher_panel(w, {20, 30, 100, 40}, launcher_rgb(10, 20, 30));
  const LauncherColour face = shade_lighter(current_skin().panel, 70);
  // The rivets start 3 pixels in from the left and top and 5 before the far edges: 20 + 3 = 23, 20
  // + 100 - 5 = 115, 30 + 3 = 33 and 30 + 40 - 5 = 65.
  for (const auto& [x, y] : {std::pair{23, 33}, std::pair{115, 33}, std::pair{23, 65}, std::pair{115, 65}})
    EXPECT_EQ(canvas.at(x, y), face) << x << "," << y;
  canvas.clear_log();
  launcher_panel(w, {20, 100, 100, 19}, launcher_rgb(10, 20, 30));
  for (const testkit::FakeCanvas::Fill& f : canvas.fills) EXPECT_NE(f.colour, face) << "no rivets on a low panel";
}

// A fake SDL for launcher_open: records the calls and their order.
struct FakeSdl {
  bool init_ok = true, bounds_ok = true, renderer_ok = true;
  sdl3::Rect bounds{0, 0, 1920, 1040};
  // The one function name the lookup answers with null; while empty, each lookup succeeds.
  std::string missing;
  std::vector<std::string> lookups;
  std::string title;
  int window_w = 0, window_h = 0;
  uint64_t window_flags = 0;
  int icons = 0, icon_pitch = 0, destroyed_surfaces = 0, destroyed_windows = 0;
  uint32_t icon_format = 0;
  // The mode starts at -1 so that a call which was never made can't pass for one that set mode 0.
  int logical_w = 0, logical_h = 0, logical_mode = -1;
};
FakeSdl* g_sdl = nullptr;
// Made-up addresses that serve only as recognisable values; nothing here reads through them.
sdl3::Window* const kWindow = reinterpret_cast<sdl3::Window*>(0x1000);
sdl3::Renderer* const kRenderer = reinterpret_cast<sdl3::Renderer*>(0x2000);
sdl3::Surface g_surface{};

void* fake_lookup(std::string_view name) {
  // Logged before the missing check, so a name that is refused also appears in the list.
  g_sdl->lookups.emplace_back(name);
  if (name == g_sdl->missing) return nullptr;
  // Built once and kept for all tests. That works because the functions read g_sdl when they are
  // called and don't hold on to one test's record; the keys point at string literals, which live
  // as long as the program.
  static const std::map<std::string_view, void*> table = [] {
    std::map<std::string_view, void*> t;
    // The plus sign turns the lambda into a function pointer, which the cast needs. Starting the
    // gamepad part alone succeeds whatever init_ok says, so init_ok = false fails the other starts
    // only.
    t["SDL_Init"] = reinterpret_cast<void*>(+[](uint32_t flags) { return flags == sdl3::kInitGamepad || g_sdl->init_ok; });
    t["SDL_CreateWindow"] = reinterpret_cast<void*>(+[](const char* title, int w, int h, uint64_t flags) {
      g_sdl->title = title;
      g_sdl->window_w = w;
      g_sdl->window_h = h;
      g_sdl->window_flags = flags;
      return kWindow;
    });
    // The 7 is an arbitrary id. The bounds function checks for it, so the bounds are granted only
    // if the id was passed on from here.
    t["SDL_GetPrimaryDisplay"] = reinterpret_cast<void*>(+[] { return uint32_t{7}; });
    t["SDL_GetDisplayUsableBounds"] = reinterpret_cast<void*>(+[](uint32_t display, sdl3::Rect* r) {
      *r = g_sdl->bounds;
      return display == 7 && g_sdl->bounds_ok;
    });
    t["SDL_CreateSurfaceFrom"] = reinterpret_cast<void*>(+[](int, int, uint32_t format, void*, int pitch) {
      g_sdl->icon_format = format;
      g_sdl->icon_pitch = pitch;
      return &g_surface;
    });
    t["SDL_SetWindowIcon"] = reinterpret_cast<void*>(+[](sdl3::Window*, sdl3::Surface*) {
      ++g_sdl->icons;
      return true;
    });
    t["SDL_CreateRenderer"] = reinterpret_cast<void*>(
        +[](sdl3::Window*, const char*) { return g_sdl->renderer_ok ? kRenderer : nullptr; });
    t["SDL_SetRenderLogicalPresentation"] = reinterpret_cast<void*>(+[](sdl3::Renderer*, int w, int h, int mode) {
      g_sdl->logical_w = w;
      g_sdl->logical_h = h;
      g_sdl->logical_mode = mode;
      return true;
    });
    t["SDL_DestroySurface"] = reinterpret_cast<void*>(+[](sdl3::Surface*) { ++g_sdl->destroyed_surfaces; });
    t["SDL_DestroyWindow"] = reinterpret_cast<void*>(+[](sdl3::Window*) { ++g_sdl->destroyed_windows; });
    return t;
  }();
  if (auto it = table.find(name); it != table.end()) return it->second;
  // Not null, so a function that is looked up but has no entry above still counts as found.
  return reinterpret_cast<void*>(+[] {});  // the rest are not called while opening
}

class LauncherOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is a member of the fixture, so each test starts with fresh counters and settings.
    // TearDown removes the loader before clearing the pointer.
    g_sdl = &sdl_;
    set_sdl_loader_for_tests(+[] { return sdl_library_for_tests(fake_lookup); });
    description_.name = "Morvanteth";
    description_.runtime_version = "0.6-beta";
    description_.icon = icon_;
  }
  void TearDown() override {
    set_sdl_loader_for_tests(nullptr);
    g_sdl = nullptr;
  }
  FakeSdl sdl_;
  // 64 x 64 pixels of 4 bytes, 16384 in all; the expected pitch of 256 is one row, 64 * 4.
  std::vector<uint8_t> icon_ = std::vector<uint8_t>(64 * 64 * 4, 0x80);
  GameDescription description_;
};

TEST_F(LauncherOpen, OpensTheWindowAndBindsEveryFunctionInOrder) {
  std::optional<LauncherWindow> w = launcher_open(description_);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->window, kWindow);
  EXPECT_EQ(w->renderer, kRenderer);
  EXPECT_EQ(sdl_.title, "Morvanteth - Recompiled - 0.6-beta - Launcher");
  // The default bounds of 1920 x 1040 give scale 4: 320 * 4 by 240 * 4.
  EXPECT_EQ(sdl_.window_w, 1280);
  EXPECT_EQ(sdl_.window_h, 960);
  EXPECT_EQ(sdl_.window_flags, sdl3::kWindowResizable);
  EXPECT_EQ(sdl_.icons, 1);
  EXPECT_EQ(sdl_.icon_format, sdl3::kPixelAbgr8888);
  EXPECT_EQ(sdl_.icon_pitch, 256);
  EXPECT_EQ(sdl_.destroyed_surfaces, 1) << "the icon surface is let go once the window has it";
  EXPECT_EQ(sdl_.logical_w, 320);
  EXPECT_EQ(sdl_.logical_h, 240);
  EXPECT_EQ(sdl_.logical_mode, sdl3::kLogicalLetterbox);
  // These are lookups, not calls. Only the start and the last entry of the list are fixed, so
  // functions in between can be added or moved without touching this test.
  const std::vector<std::string> order = {"SDL_Init", "SDL_CreateWindow", "SDL_GetPrimaryDisplay",
                                          "SDL_GetDisplayUsableBounds", "SDL_CreateSurfaceFrom",
                                          "SDL_SetWindowIcon", "SDL_CreateRenderer",
                                          "SDL_SetRenderLogicalPresentation", "SDL_SetRenderDrawColor"};
  // Must hold before the next line, which builds an iterator that many places from the start.
  ASSERT_GE(sdl_.lookups.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(sdl_.lookups.begin(), sdl_.lookups.begin() + order.size()), order);
  EXPECT_EQ(sdl_.lookups.back(), "SDL_DestroySurface");
  // Opening never needs the file dialog, so this shows that functions for later use are bound as
  // well.
  EXPECT_NE(w->SDL_ShowOpenFileDialog, nullptr);
}

TEST_F(LauncherOpen, AnIconOfAnotherSizeIsNotSetAndAnUnaskableDisplayGivesScaleTwo) {
  icon_.resize(100);
  // Assigned again after the resize, so the description has the 100 bytes and not the 16384 from
  // SetUp.
  description_.icon = icon_;
  sdl_.bounds_ok = false;
  ASSERT_TRUE(launcher_open(description_));
  EXPECT_EQ(sdl_.icons, 0);
  // The function is not even looked up when the icon has the wrong size, so the lookup order
  // differs from that of a run with a good icon.
  EXPECT_EQ(std::count(sdl_.lookups.begin(), sdl_.lookups.end(), "SDL_CreateSurfaceFrom"), 0);
  EXPECT_EQ(sdl_.window_w, 640);
  EXPECT_EQ(sdl_.window_h, 480);
}

TEST_F(LauncherOpen, NoVideoOrNoRendererGivesNoWindow) {
  sdl_.init_ok = false;
  EXPECT_FALSE(launcher_open(description_));
  // Still 0, so a failed start returned before any window was created.
  EXPECT_EQ(sdl_.window_w, 0);

  sdl_.init_ok = true;
  sdl_.renderer_ok = false;
  EXPECT_FALSE(launcher_open(description_));
  EXPECT_EQ(sdl_.destroyed_windows, 1) << "the window made before the renderer failed is not left open";

  // Covers the case of no library at all. The return type is spelled out because a bare nullptr
  // would give the lambda another type; TearDown takes this loader away again.
  set_sdl_loader_for_tests(+[]() -> const SdlLibrary* { return nullptr; });
  EXPECT_FALSE(launcher_open(description_));
}

TEST_F(LauncherOpen, AMissingFunctionStopsTheRun) {
  // A drawing function that opening doesn't call: its absence has to stop the run at once and not
  // at the first text drawn.
  sdl_.missing = "SDL_RenderDebugText";
  try {
    launcher_open(description_);
    FAIL() << "no stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.message, "this SDL3 has no SDL_RenderDebugText");
  }
}

// ---- the drawing kit ----

class LauncherKit : public ::testing::Test {
 protected:
  void SetUp() override { reset_current_skin_for_tests(); }
  void TearDown() override { reset_current_skin_for_tests(); }
  FakeCanvas canvas_;
  // Declared after canvas_ because members are initialised in that order and this one is built
  // from the canvas.
  LauncherWindow w_ = testkit::fake_launcher_window(canvas_);
};

TEST_F(LauncherKit, PanelBevelAndRivetsFromTwentyPixelsUp) {
  set_current_skin(launcher_skin("panel=404040"));
  const LauncherColour c = launcher_rgb(100, 100, 100);
  launcher_panel(w_, {10, 10, 50, 19}, c);
  // One fill for the body and one for each edge. The edges are shades of the given colour: 100 +
  // 45 on top, 100 + 30 at the left, 100 - 35 at the bottom and right.
  EXPECT_EQ(canvas_.fills.size(), 5u) << "19 high: no rivets";
  EXPECT_EQ(canvas_.at(20, 10), launcher_rgb(145, 145, 145));  // top edge
  EXPECT_EQ(canvas_.at(10, 20), launcher_rgb(130, 130, 130));  // left edge
  EXPECT_EQ(canvas_.at(20, 28), launcher_rgb(65, 65, 65));     // bottom edge
  EXPECT_EQ(canvas_.at(59, 20), launcher_rgb(65, 65, 65));     // right edge
  EXPECT_EQ(canvas_.at(30, 20), c);

  canvas_.clear_log();
  launcher_panel(w_, {100, 100, 50, 20}, c);
  // The same 5 fills plus 4 * 2 for the rivets.
  EXPECT_EQ(canvas_.fills.size(), 13u) << "20 high: four rivets of two squares each";
  // The rivet's face and shadow take the skin's panel colour, not the panel's.
  EXPECT_EQ(canvas_.at(103, 103), launcher_rgb(0x40 + 70, 0x40 + 70, 0x40 + 70));
  EXPECT_EQ(canvas_.at(105, 105), launcher_rgb(0x40 - 40, 0x40 - 40, 0x40 - 40));
  EXPECT_EQ(canvas_.at(145, 115), launcher_rgb(0x40 + 70, 0x40 + 70, 0x40 + 70));
}

TEST_F(LauncherKit, TextIsDrawnOpaqueInItsColourAtItsCorner) {
  launcher_text(w_, 20, 30, "H\xC3\xA9", launcher_rgb(1, 2, 3));
  ASSERT_EQ(canvas_.texts.size(), 1u);
  EXPECT_EQ(canvas_.texts[0].text, "H?");
  EXPECT_EQ(canvas_.texts[0].x, 20);
  EXPECT_EQ(canvas_.texts[0].y, 30);
  size_t lit = 0;
  // Two characters, since the accented letter's two bytes became one question mark, so the cells
  // cover x from 20 to 35 and y from 30 to 37.
  for (int y = 30; y < 38; ++y)
    for (int x = 20; x < 36; ++x) lit += canvas_.at(x, y) == launcher_rgb(1, 2, 3);
  EXPECT_GT(lit, 10u) << "glyph pixels within the two 8 x 8 cells";
  EXPECT_EQ(canvas_.at(36, 30), 0u) << "nothing beyond them";
}

TEST_F(LauncherKit, PlainBackgroundIsOneFill) {
  launcher_background(w_);
  ASSERT_EQ(canvas_.fills.size(), 1u);
  EXPECT_EQ(canvas_.fills[0].rect.w, 320);
  EXPECT_EQ(canvas_.fills[0].rect.h, 240);
  EXPECT_EQ(canvas_.at(160, 120), LauncherSkin{}.background);
}

TEST_F(LauncherKit, MetalPlatesHaveGroovesAlongTheirSeams) {
  set_current_skin(launcher_skin("style=metal;background=404040"));
  launcher_background(w_);
  // The groove is the background 0x40 less 12 and plus 14, a dark line with a light one right
  // after it.
  const LauncherColour dark = launcher_rgb(0x34, 0x34, 0x34), light = launcher_rgb(0x4e, 0x4e, 0x4e);
  EXPECT_EQ(canvas_.at(40, 80), dark);
  EXPECT_EQ(canvas_.at(40, 81), light);
  EXPECT_EQ(canvas_.at(160, 40), dark);
  EXPECT_EQ(canvas_.at(161, 40), light);
  EXPECT_EQ(canvas_.at(1, 0), light) << "columns are drawn over the rows";
  EXPECT_EQ(canvas_.at(40, 40), launcher_rgb(0x40, 0x40, 0x40));
  // One base fill, then two lines for each seam. The numbers agree with plates 80 pixels apart:
  // 240 / 80 = 3 rows give 6 fills, and 320 / 80 = 4 columns give 8.
  EXPECT_EQ(canvas_.fills.size(), 1u + 6 + 8);
}

TEST_F(LauncherKit, LeatherGrainIsTheSameEveryFrameAndTheFrameIsStitched) {
  set_current_skin(launcher_skin(kGameSkin));
  const LauncherSkin& skin = current_skin();
  launcher_background(w_);
  // A copy, because the second drawing below writes to the same canvas.
  const std::vector<LauncherColour> first = canvas_.pixels;
  const size_t fills = canvas_.fills.size();

  // Grain: 1500 strokes of 3 to 9 steps, two one-pixel fills a step.
  const LauncherColour dark = shade_darker(skin.background, 14), light = shade_lighter(skin.background, 11);
  size_t grain = 0;
  for (const auto& f : canvas_.fills)
    if (f.rect.w == 1 && f.rect.h == 1 && (f.colour == dark || f.colour == light)) ++grain;
  EXPECT_GE(grain, 1500u * 3 * 2);
  EXPECT_LE(grain, 1500u * 9 * 2);
  EXPECT_EQ(grain % 2, 0u);

  // The frame is 6 pixels wide, 0 to 5 at the top and 234 to 239 at the bottom. Its outer lines
  // are light on top and dark below, and the inner ones are the other way round, which makes it
  // look raised.
  const LauncherColour edge = shade_darker(skin.border, 75);
  EXPECT_EQ(canvas_.at(3, 60), edge);
  EXPECT_EQ(canvas_.at(0, 60), shade_lighter(edge, 35));
  EXPECT_EQ(canvas_.at(60, 0), shade_lighter(edge, 50));
  EXPECT_EQ(canvas_.at(60, 239), shade_darker(edge, 40));
  EXPECT_EQ(canvas_.at(60, 5), shade_darker(edge, 45));
  EXPECT_EQ(canvas_.at(60, 234), shade_lighter(edge, 35));
  EXPECT_EQ(canvas_.at(159, 236), shade_lighter(edge, 70)) << "the bottom stud's face";
  EXPECT_EQ(canvas_.at(161, 238), shade_darker(edge, 50)) << "and its shadow";

  canvas_.clear_log();
  launcher_background(w_);
  EXPECT_EQ(canvas_.fills.size(), fills);
  EXPECT_EQ(canvas_.pixels, first);
}

TEST_F(LauncherKit, LeatherHeadingOfThisGame) {
  set_current_skin(launcher_skin(kGameSkin));
  const LauncherSkin& skin = current_skin();
  launcher_heading(w_, "MORVANTETH", "0.6-beta");
  // 34 characters: 272 pixels, left edge 24.
  const FakeCanvas::Text* name = canvas_.find_text("MORVANTETH");
  const FakeCanvas::Text* suffix = canvas_.find_text(" - RECOMPILED - 0.6-beta");
  ASSERT_TRUE(name && suffix);
  // (320 - 272) / 2 = 24. The name takes 10 * 8 pixels, so the rest starts at 104. The plate
  // reaches 10 pixels past the text on both sides (14, 272 + 20 = 292), and the outline lies one
  // pixel outside it.
  EXPECT_EQ(name->x, 24);
  EXPECT_EQ(name->y, 12);
  EXPECT_EQ(name->colour, skin.value);
  EXPECT_EQ(suffix->x, 104);
  EXPECT_EQ(suffix->colour, skin.dim);
  ASSERT_FALSE(canvas_.fills.empty());
  EXPECT_EQ(canvas_.fills[0].rect.x, 14);
  EXPECT_EQ(canvas_.fills[0].rect.w, 292);
  EXPECT_EQ(canvas_.fills[0].colour, shade_darker(skin.panel, 6));
  const auto outline = std::find_if(canvas_.fills.begin(), canvas_.fills.end(), [](auto& f) { return f.outline; });
  ASSERT_NE(outline, canvas_.fills.end());
  EXPECT_EQ(outline->rect.x, 13);
  EXPECT_EQ(outline->rect.y, 7);
  EXPECT_EQ(outline->rect.w, 294);
  EXPECT_EQ(outline->rect.h, 22);
  EXPECT_EQ(outline->colour, shade_darker(skin.border, 20));
  EXPECT_TRUE(canvas_.render_scales.empty());
}

TEST_F(LauncherKit, ALongHeadingIsDrawnSmallerAndStaysCentred) {
  const std::string name(20, 'N');  // 20 + 24 characters: 352 pixels
  launcher_heading(w_, name, "0.6-beta");
  // The scale is set and put back to 1 around each of the two texts, so later drawing isn't
  // shrunk.
  EXPECT_EQ(canvas_.render_scales, (std::vector<float>{0.75f, 1, 0.75f, 1}));
  const FakeCanvas::Text* n = canvas_.find_text(name);
  const FakeCanvas::Text* suffix = canvas_.find_text(" - RECOMPILED - 0.6-beta");
  ASSERT_TRUE(n && suffix);
  const float left = (320 - 0.75f * 352) / 2;  // 28
  // Under a render scale the text coordinates are scaled too, so they are multiplied back to get
  // canvas pixels. The letters are 6 pixels high instead of 8; starting at 13 instead of 12 keeps
  // their middle at 16.
  EXPECT_FLOAT_EQ(n->x * 0.75f, left);
  EXPECT_FLOAT_EQ(n->y * 0.75f, 13);
  EXPECT_FLOAT_EQ(suffix->x * 0.75f, left + 6 * 20);
  EXPECT_EQ(n->render_scale, 0.75f);
}

TEST_F(LauncherKit, MetalHatchingNeedsRoomBesideTheText) {
  set_current_skin(launcher_skin("style=metal"));
  // Hatching is recognised by shape alone, as fills of 3 x 1. Another part of the heading drawn at
  // that size would be counted too and would spoil the zero expected below.
  const auto hatch_fills = [this] {
    size_t n = 0;
    for (const auto& f : canvas_.fills) n += f.rect.w == 3 && f.rect.h == 1;
    return n;
  };
  launcher_heading(w_, std::string(14, 'N'), "0.6-beta");  // 38 characters: A = 8, room 2
  const size_t narrow = hatch_fills();
  canvas_.clear_log();
  launcher_heading(w_, std::string(15, 'N'), "0.6-beta");  // 39 characters: A = 4, no room
  EXPECT_EQ(hatch_fills(), 0u);
  canvas_.clear_log();
  launcher_heading(w_, "N", "0.6-beta");  // 25 characters: A = 60, room 30 on each side
  const size_t wide = hatch_fills();
  EXPECT_GT(narrow, 0u);
  EXPECT_GT(wide, narrow);
  // Every stroke stays within the 30 pixels beside the canvas edge.
  for (const auto& f : canvas_.fills)
    if (f.rect.w == 3 && f.rect.h == 1) {
      // The limits mirror each other: 32 from the left edge, and 320 - 32 = 288 on the right.
      EXPECT_TRUE(f.rect.x < 32 || f.rect.x >= 288) << f.rect.x;
      EXPECT_GE(f.rect.y, 6);
      EXPECT_LE(f.rect.y, 23);
    }
  EXPECT_EQ(canvas_.at(160, 25), LauncherSkin{}.border) << "the rule under the plate";
}

}  // namespace
}  // namespace recomp
