// The launcher's picture for a test script. Without a display: which script
// words ask for it, the warning line and the message when no window opens.
// With one (under Xvfb): the PNG written from a real window is compared,
// pixel for pixel, with the same screen drawn by the in-memory canvas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "fake_canvas.h"
#include "guest_test.h"
#include "launcher/launcher.h"
#include "launcher/rows.h"
#include "launcher/status.h"
#include "video/sdl.h"
#include "launcher_game.h"
#include "sys/platform.h"
#include "temp_folder.h"
#include "window_check.h"

namespace recomp {
namespace {

using testkit::german_check;

namespace fs = std::filesystem;

// Colours are kept as three bytes per pixel, rows from top to bottom with no padding between them,
// so rgb holds width * height * 3 bytes once read_png has filled it.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // x and y must lie inside the picture, since the index isn't checked. In a picture 640 wide,
  // pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
  LauncherColour at(uint32_t x, uint32_t y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return launcher_rgb(p[0], p[1], p[2]);
  }
};

// The pixels of a PNG file as our writer lays it out (stored blocks only).
std::optional<Picture> read_png(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
  // An empty or missing file ends here. The check also covers the fixed reads below, which reach
  // byte 23 for the size and byte 43 for the first block's flag.
  if (f.size() < 45) return std::nullopt;
  const auto be32 = [&](size_t at) {
    return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
  };
  Picture p;
  // The 8 signature bytes and the header chunk's length and type come first, so the width stands
  // at 16 and the height at 20, both with the highest byte first.
  p.width = be32(16);
  p.height = be32(20);
  std::vector<uint8_t> filtered;
  // 33 is the signature (8) plus the whole header chunk (25), 8 the length and type of the data
  // chunk, 2 the zlib header. The first stored block therefore starts at byte 43.
  size_t at = 33 + 8 + 2;  // the IDAT data, past the zlib header
  for (;;) {
    if (at + 5 > f.size()) return std::nullopt;
    // A stored block has 5 bytes before its data: a flag byte whose lowest bit marks the last
    // block, the length with the low byte first, and the length's complement, which is not looked
    // at here.
    const bool last = f[at] & 1;
    const size_t n = f[at + 1] | f[at + 2] << 8;
    filtered.insert(filtered.end(), f.begin() + long(at + 5), f.begin() + long(at + 5 + n));
    at += 5 + n;
    if (last) break;
  }
  const size_t row = size_t(p.width) * 3;
  // In the PNG data a filter byte stands before the pixels of each row, hence row + 1. Too few
  // bytes for the stated height give nullopt rather than a read past the end.
  if (filtered.size() < (row + 1) * p.height) return std::nullopt;
  // The filter byte is dropped without being applied, which is right only for rows stored with
  // filter 0. At width 320 a row has 960 bytes, so row 1's pixels are bytes 962 to 1921.
  for (size_t y = 0; y < p.height; ++y)
    p.rgb.insert(p.rgb.end(), filtered.begin() + long(y * (row + 1) + 1), filtered.begin() + long((y + 1) * (row + 1)));
  return p;
}

// Global because the loader given by no_sdl is a plain function pointer and can't capture the
// fixture. SetUp sets it back to 0 for each test.
int g_sdl_loads = 0;

class LauncherPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_current_skin_for_tests();
    saved_env_ = sys::hooks().get_env;
    // Script and settings variables of the machine running the tests must not leak in: a name that
    // is neither in env_ nor one of the three display variables reads as unset. The lambda holds
    // the fixture's pointer, so TearDown has to put the old hook back.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      if (auto it = env_.find(name); it != env_.end()) return it->second;
      if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XDG_RUNTIME_DIR") return saved_env(name);
      return std::nullopt;
    };
    env_["RECOMP_OUT"] = out_.path();
    g_sdl_loads = 0;
  }
  void TearDown() override {
    sys::hooks().get_env = saved_env_;
    set_sdl_loader_for_tests(nullptr);
    reset_current_skin_for_tests();
  }
  // Reads past the replaced hook: the earlier hook if there was one, else the process environment.
  // REQUIRE_DISPLAY uses it too, so that it judges the real display.
  std::optional<std::string> saved_env(const std::string& name) {
    if (saved_env_) return saved_env_(name);
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  // launcher_shot with stdout captured.
  std::string shot(const LauncherSettings& settings) {
    testkit::CapturedOutput output;
    launcher_shot(description_, settings);
    return output.text();
  }
  // Stands for a machine without SDL: the loader returns null and counts that it was asked. The
  // unary plus turns the lambda into a function pointer.
  static void no_sdl() {
    set_sdl_loader_for_tests(+[]() -> const SdlLibrary* {
      ++g_sdl_loads;
      return nullptr;
    });
  }

  // Looked up at each call of the hook, so a test can change a variable between two calls of shot.
  std::map<std::string, std::string> env_;
  testkit::TempFolder out_, games_;
  GameDescription description_ = testkit::launcher_game();
  decltype(sys::Hooks::get_env) saved_env_;
};

// A macro and not a function, because GTEST_SKIP returns from the function it is written in; in a
// helper, the test itself would run on. It captures this, so it works only inside the fixture's
// tests.
#define REQUIRE_DISPLAY()                                                            \
  if (const auto why = testkit::why_no_window([this](const char* n) { return saved_env(n); })) \
  GTEST_SKIP() << *why

TEST_F(LauncherPicture, OnlyAScriptWithALauncherWordOpensAWindow) {
  no_sdl();
  EXPECT_EQ(shot(testkit::launcher_defaults(games_.path())), "");
  env_["RECOMP_SCRIPT"] = "wait:10 shot:a quit";
  EXPECT_EQ(shot(testkit::launcher_defaults(games_.path())), "");
  // The word has to be "launcher" with the colon right behind it; one that merely starts the same
  // way doesn't count.
  env_["RECOMP_SCRIPT"] = "launchers:x";
  EXPECT_EQ(shot(testkit::launcher_defaults(games_.path())), "");
  // An empty output alone could hide a silent attempt. The counter shows that the library wasn't
  // even asked for in the three cases above.
  EXPECT_EQ(g_sdl_loads, 0);

  env_["RECOMP_SCRIPT"] = "wait:10 launcher:menu quit";
  EXPECT_EQ(shot(testkit::launcher_defaults(games_.path())), "no window for the launcher's picture\n");
  EXPECT_EQ(g_sdl_loads, 1);
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(LauncherPicture, AWarningIsPrintedBeforeTheWindowOpens) {
  no_sdl();
  env_["RECOMP_SCRIPT"] = "launcher:menu";
  description_.checks = {german_check};
  LauncherSettings settings = testkit::launcher_defaults(games_.path());
  // Language 1 is German in the test game, which is what german_check complains about. With
  // language 0, further down, the check is silent and the patch check gets its turn.
  settings.language = 1;
  EXPECT_EQ(shot(settings),
            "launcher warning: German texts missing / Use English\nno window for the launcher's picture\n");

  // Without a check report, the patch check speaks.
  if (testkit::ignores_letter_case(games_.path())) GTEST_SKIP() << "this file system ignores letter case";
  settings.language = 0;
  // Two paths that differ only in letter case. Where case is ignored, the second write would land
  // in the first file and there would be no pair to report, hence the skip above.
  testkit::launcher_write(fs::path(games_.path()) / "Maps" / "cell.dat", "a");
  testkit::launcher_write(fs::path(games_.path()) / "Maps" / "CELL.DAT", "b");
  EXPECT_EQ(shot(settings),
            "launcher warning: Warning: 1 file is there twice / Patch not copied over the old one?\n"
            "no window for the launcher's picture\n");
}

// The real window, read back, against the canvas drawing the same screen.
class LauncherPictureOnScreen : public LauncherPicture {
 protected:
  // Draws what launcher_shot draws, at the picture's size.
  testkit::FakeCanvas reference(const LauncherSettings& settings, const std::optional<LauncherWarning>& warning,
                                int scale) {
    testkit::FakeCanvas canvas(scale);
    const LauncherWindow w = testkit::fake_launcher_window(canvas);
    // A global flag, so it is put back right after the drawing; left on, it would keep later
    // screens from being presented.
    launcher_picture_mode = true;
    launcher_screen(w, description_, settings, launcher_game_status(description_, settings.folder), warning,
                    launcher_start_position(launcher_rows(description_, false)), false);
    launcher_picture_mode = false;
    return canvas;
  }

  // Every pixel of the picture equals the reference; with SDL3's own font
  // the glyphs differ, so text is left out there.
  void expect_same(const Picture& p, const testkit::FakeCanvas& canvas) {
    // The sizes must agree before the loops, because one index computed from the picture's width
    // is used for the picture, the mask and the canvas alike.
    ASSERT_EQ(p.width, uint32_t(canvas.width));
    ASSERT_EQ(p.height, uint32_t(canvas.height));
    const bool our_font = sdl_is_adapter(load_sdl());
    // One byte per pixel, 1 where a text may lie. With our own font it stays all zero, and then
    // the glyphs are compared as well.
    std::vector<uint8_t> text_mask(p.rgb.size() / 3, 0);
    if (!our_font)
      for (const auto& t : canvas.texts) {
        // Text positions are stored before the render scale is applied, so both factors lead to
        // pixels. At scale 2 a full-size text at y 38 gives k = 2 and rows 75 to 92, with one
        // pixel of margin on both sides for glyphs that spill over.
        const float k = t.render_scale * float(canvas.scale);
        for (int y = int(t.y * k) - 1; y < int((t.y + 8) * k) + 1; ++y)
          for (int x = int(t.x * k) - 1; x < int((t.x + 8 * float(t.text.size())) * k) + 1; ++x)
            if (x >= 0 && y >= 0 && x < canvas.width && y < canvas.height) text_mask[size_t(y) * canvas.width + x] = 1;
      }
    size_t differ = 0;
    std::string first;
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x) {
        const size_t i = size_t(y) * p.width + x;
        if (text_mask[i] || p.at(x, y) == canvas.pixels[i]) continue;
        // Differing pixels are all counted but only the first is described, so a wholly wrong
        // picture still gives one readable failure.
        if (differ++ == 0)
          first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.at(x, y)) + " instead of " +
                  std::to_string(canvas.pixels[i]);
      }
    EXPECT_EQ(differ, 0u) << "first at " << first;
  }
};

TEST_F(LauncherPictureOnScreen, TheFirstLauncherWordNamesThePicture) {
  REQUIRE_DISPLAY();
  // Words may be parted by a newline as well as a space. The second launcher word must not lead to
  // a second picture.
  env_["RECOMP_SCRIPT"] = "wait:5\nlauncher:menu shot:x launcher:second";
  const LauncherSettings settings = testkit::launcher_defaults(games_.path());
  const std::string printed = shot(settings);
  // A display variable can be set and opening a window can still fail; that says nothing about the
  // picture, so the test is skipped.
  if (printed == "no window for the launcher's picture\n") GTEST_SKIP() << "no window could be opened here";
  EXPECT_EQ(printed, "launcher saved as menu.png\n");
  EXPECT_FALSE(fs::exists(out_ / "second.png"));
  std::optional<Picture> p = read_png(out_ / "menu.png");
  ASSERT_TRUE(p);
  // The launcher is laid out on 320 x 240 units and the window picks a whole multiple, so the
  // scale is read from the picture and not assumed.
  ASSERT_EQ(p->width % 320, 0u) << p->width;
  const int scale = int(p->width / 320);
  ASSERT_EQ(p->height, 240u * scale);

  // The game files are missing: "Start game" is selected but dim, the status
  // line (too long for full size: small, whole) is in the bad colour.
  const testkit::FakeCanvas canvas = reference(settings, std::nullopt, scale);
  const LauncherSkin& skin = current_skin();
  const testkit::FakeCanvas::Text* start = canvas.find_text("Start game");
  const testkit::FakeCanvas::Text* status = canvas.find_text("Missing: Morvanteth.exe, Harvolink.dll");
  ASSERT_TRUE(start && status);
  EXPECT_EQ(start->colour, skin.dim);
  EXPECT_EQ(status->colour, skin.bad);
  // Counts the pixels of exactly this colour in the text's box of the real picture. Unlike
  // expect_same, it shows that text was drawn even where SDL3's font is in use.
  const auto lit = [&](const testkit::FakeCanvas::Text& t, LauncherColour colour) {
    size_t n = 0;
    const float k = t.render_scale * float(scale);
    for (int y = int(t.y * k); y < int((t.y + 8) * k); ++y)
      for (int x = int(t.x * k); x < int((t.x + 8 * float(t.text.size())) * k); ++x)
        n += p->at(uint32_t(x), uint32_t(y)) == colour;
    return n;
  };
  // The limit grows with the area of a unit: at scale 2 more than 200 pixels must have the colour.
  EXPECT_GT(lit(*start, skin.dim), 50u * scale * scale);
  EXPECT_GT(lit(*status, skin.bad), 50u * scale * scale);
  EXPECT_EQ(p->at(uint32_t(100 * scale), uint32_t(scale / 2)), shade_lighter(shade_darker(skin.border, 75), 50))
      << "the leather frame's top line";
  expect_same(*p, canvas);

  // Drawn again, the picture is the same.
  const std::string first_bytes = [&] {
    std::ifstream in(out_ / "menu.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_EQ(shot(settings), "launcher saved as menu.png\n");
  std::ifstream again(out_ / "menu.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), first_bytes);
}

TEST_F(LauncherPictureOnScreen, APictureNotWrittenIsNotToldAsSaved) {
  REQUIRE_DISPLAY();
  const LauncherSettings settings = testkit::launcher_defaults(games_.path());
  const std::string out = out_.path();
  // The expected text is compared as a prefix, since the second case ends in a reason that depends
  // on the system. In the third, the literal is split after \x1b because the b that follows would
  // be read as another hex digit.
  const struct {
    std::string script, out_dir, printed;
  } cases[] = {
      {"launcher:../up", out, "couldn't write " + out + "/../up.png: the picture's name is not a plain file name\n"},
      {"launcher:menu", out + "/missing", "couldn't write " + out + "/missing/menu.png: "},
      // A control character of the refused name is not passed on to the output.
      {"launcher:a\x1b" "b", out, "couldn't write " + out + "/a?b.png: the picture's name is not a plain file name\n"},
  };
  for (const auto& c : cases) {
    env_["RECOMP_SCRIPT"] = c.script;
    env_["RECOMP_OUT"] = c.out_dir;
    const std::string printed = shot(settings);
    if (printed == "no window for the launcher's picture\n") GTEST_SKIP() << "no window could be opened here";
    EXPECT_TRUE(printed.starts_with(c.printed)) << printed;
    EXPECT_EQ(printed.find("saved as"), std::string::npos) << printed;
  }
  // "../up" seen from the output folder would land beside it, so that is where a stray file is
  // looked for.
  EXPECT_FALSE(fs::exists(fs::path(out).parent_path() / "up.png"));
}

TEST_F(LauncherPictureOnScreen, UsableFilesAndAWarningWithAnEmptyName) {
  REQUIRE_DISPLAY();
  env_["RECOMP_SCRIPT"] = "launcher:";
  description_.checks = {german_check};
  LauncherSettings settings =
      testkit::launcher_defaults(testkit::make_game_folder(fs::path(games_.path()) / "game", testkit::GameFolder::usable));
  settings.language = 1;
  // This is the scale of the game's 3D picture, 640 x 480 times 5 = 3200 x 2400. It has nothing to
  // do with the scale of the launcher's window, taken from the PNG below.
  settings.scale = 5;
  settings.fullscreen = false;
  const std::string printed = shot(settings);
  // The warning comes out before the window is tried, so here the message is looked for at the end
  // of the output and not compared whole.
  if (printed.ends_with("no window for the launcher's picture\n")) GTEST_SKIP() << "no window could be opened here";
  EXPECT_EQ(printed, "launcher warning: German texts missing / Use English\nlauncher saved as .png\n");
  std::optional<Picture> p = read_png(out_ / ".png");
  ASSERT_TRUE(p);
  const int scale = int(p->width / 320);
  // The two parts are the halves of the printed warning around " / "; the reference has to get
  // them by hand because it doesn't run the checks.
  const testkit::FakeCanvas canvas = reference(settings, LauncherWarning{"German texts missing", "Use English"}, scale);
  ASSERT_TRUE(canvas.find_text("Found: Plenn release 1.52e"));
  EXPECT_EQ(canvas.find_text("Start game")->colour, current_skin().good);
  EXPECT_EQ(canvas.find_text("Use English")->colour, current_skin().warning);
  ASSERT_TRUE(canvas.find_text("< 3200 x 2400 >"));
  expect_same(*p, canvas);
}

}  // namespace
}  // namespace recomp
