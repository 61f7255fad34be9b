// Loading SDL and what happens without it, the SDL2 adapter's event
// conversion, the error box, and the PNG writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "video/dialog.h"
#include "video/png.h"
#include "video/sdl2_adapter.h"
#include "video/video.h"
#include "sys/platform.h"
#include "guest_test.h"
#include "png_decode.h"

#if __has_include(<SDL2/SDL.h>)
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
// Without the headers this name stays undefined, which #if reads as 0, and the adapter tests that
// need SDL2's own types drop out of the build.
#define HAVE_SDL2_HEADERS 1
#endif

namespace recomp {
namespace {

int g_loads = 0;
// Acts as a machine without SDL and counts the attempts, so a test can tell "not found" from
// "never looked for".
const SdlLibrary* no_sdl() {
  ++g_loads;
  return nullptr;
}

// Runs with the given variables and no SDL to be had.
class WithoutSdl : public ::testing::Test {
 protected:
  void SetUp() override {
    g_loads = 0;
    set_sdl_loader_for_tests(no_sdl);
    // Variables come from the map alone, so the settings of the machine running the tests can't
    // change a result. A name set to an empty string is still found, unlike one that is absent.
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
  }
  // The loader and the hooks are shared by the entire process. Later tests call load_sdl() for
  // real, and the environment hook points into this fixture.
  void TearDown() override {
    set_sdl_loader_for_tests(nullptr);
    sys::hooks() = {};
  }
  std::map<std::string, std::string> env;
};

TEST_F(WithoutSdl, HeadlessRunNeverLoadsSdl) {
  // Being set is enough: the empty value still means headless.
  env["RECOMP_HEADLESS"] = "";
  EXPECT_EQ(video_open("Morvanteth", {}), nullptr);
  show_message_box("Morvanteth", "the disc is missing");
  EXPECT_EQ(g_loads, 0);
}

TEST_F(WithoutSdl, WindowedStartStopsWithAClearMessage) {
  EXPECT_FATAL(video_open("Morvanteth", {}), "needs SDL3 or SDL2");
  // A test script can do without the window.
  env["RECOMP_SCRIPT"] = "wait:10";
  // The same missing SDL now gives a null window state instead of ending the program.
  EXPECT_EQ(video_open("Morvanteth", {}), nullptr);
}

TEST_F(WithoutSdl, ErrorBoxGoesToStandardErrorAndTheSink) {
  // Static because the sink's lambda captures nothing; cleared at the start so that a repeated run
  // begins empty.
  static std::vector<std::string> seen;
  seen.clear();
  set_message_box_sink([](const std::string& title, const std::string& text) { seen.push_back(title + "|" + text); });
  ::testing::internal::CaptureStderr();
  show_message_box("Morvanteth", "the disc is missing");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "the disc is missing\n");
  set_message_box_sink(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"Morvanteth|the disc is missing"}));
  ::testing::internal::CaptureStderr();
  show_message_box("Morvanteth", "again");  // no SDL: only the standard-error copy
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "again\n");
  // Only the second box looked for SDL. The first went to the sink, which takes the box's place,
  // and standard error had its copy both times.
  EXPECT_EQ(g_loads, 1);
}

std::vector<std::string> g_boxes;
// Plays the library's symbol table with a single entry; every other name is missing, as in an SDL
// that lacks it.
void* box_lookup(std::string_view name) {
  if (name != "SDL_ShowSimpleMessageBox") return nullptr;
  // The plus sign turns the lambda into a plain function pointer, which can be cast to void*; the
  // lambda object itself can't.
  return reinterpret_cast<void*>(+[](uint32_t flags, const char* title, const char* text, sdl3::Window*) {
    g_boxes.push_back(std::to_string(flags) + "|" + title + "|" + text);
    return true;
  });
}

TEST_F(WithoutSdl, ErrorBoxIsShownThroughSdlWhereItHasOne) {
  g_boxes.clear();
  set_sdl_loader_for_tests([]() -> const SdlLibrary* { return sdl_library_for_tests(box_lookup); });
  ::testing::internal::CaptureStderr();
  show_message_box("Morvanteth", "the disc is missing");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "the disc is missing\n");
  // The flags come first in the record, so this also checks that the box is marked as an error.
  EXPECT_EQ(g_boxes, std::vector<std::string>{std::to_string(sdl3::kMessageBoxError) + "|Morvanteth|the disc is missing"});

  set_sdl_loader_for_tests(
      []() -> const SdlLibrary* { return sdl_library_for_tests([](std::string_view) -> void* { return nullptr; }); });
  ::testing::internal::CaptureStderr();
  show_message_box("Morvanteth", "again");
  // The box is extra: without the function the text has still reached standard error, followed by
  // a line that says why no box appeared.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "again\nthis SDL3 has no SDL_ShowSimpleMessageBox\n");
  EXPECT_EQ(g_boxes.size(), 1u);
}

TEST(SdlLibrary, OnlySdl2BehindTheAdapterIsTheAdapter) {
  // No library at all isn't the adapter either, so callers may ask without checking for null
  // first.
  EXPECT_FALSE(sdl_is_adapter(nullptr));
  EXPECT_FALSE(sdl_is_adapter(sdl_library_for_tests(box_lookup))) << "a test's own functions";
  const SdlLibrary* system = load_sdl();
  if (!system) GTEST_SKIP() << "no SDL here";
  const bool sdl3 = sys::load_library("libSDL3.so.0") != nullptr;
  // The adapter stands in only where SDL3 can't be loaded, so the expected answer depends on the
  // machine.
  EXPECT_EQ(sdl_is_adapter(system), !sdl3);
}

#if HAVE_SDL2_HEADERS
TEST(Sdl2Adapter, EventsComeOutInSdl3Form) {
  // SDL_Event is a union, so it is zeroed before each case; otherwise fields of the last event
  // would show through in the next one.
  SDL_Event e{};
  sdl3::Event out;

  e.type = SDL_KEYDOWN;
  e.key.timestamp = 7;
  e.key.state = SDL_PRESSED;
  e.key.repeat = 1;
  // The scancode is A and the key is F10, a pair no keyboard sends, so that mixing up the two
  // fields would be noticed.
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_F10;
  e.key.keysym.mod = KMOD_LSHIFT;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventKeyDown);
  // SDL2 counts milliseconds and SDL3 nanoseconds: 7 becomes 7,000,000.
  EXPECT_EQ(out.common.timestamp, 7'000'000u);
  EXPECT_EQ(out.key.scancode, 4u);
  // F10 is scancode 0x43 with bit 30 set, the same value in both versions.
  EXPECT_EQ(out.key.key, 0x40000043u);
  EXPECT_EQ(out.key.mod, KMOD_LSHIFT);
  EXPECT_TRUE(out.key.down);
  EXPECT_TRUE(out.key.repeat);
  // The second step, from SDL3's form to the runtime's own event, is run on the adapter's output,
  // so the two are checked together.
  EXPECT_EQ(input_event_from_sdl(out).keycode, kKeyF10);

  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 100, e.motion.y = 200, e.motion.xrel = -3, e.motion.yrel = 4;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventMouseMotion);
  // SDL2's whole-number positions and movements become floats; the sign of the movement must
  // survive.
  EXPECT_EQ(out.motion.x, 100.0f);
  EXPECT_EQ(out.motion.xrel, -3.0f);
  EXPECT_EQ(out.motion.yrel, 4.0f);

  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 5, e.button.y = 6;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventMouseButtonUp);
  EXPECT_EQ(out.button.button, 3);
  EXPECT_FALSE(out.button.down);
  EXPECT_EQ(out.button.y, 6.0f);

  // A touch, and the mouse event SDL makes of it, keep the ids that tell
  // them apart.
  e = {};
  e.type = SDL_MOUSEMOTION;
  // SDL marks mouse events made from touches with a reserved id. If it were lost, one tap could
  // count as both a touch and a click.
  e.motion.which = SDL_TOUCH_MOUSEID;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(input_event_from_sdl(out).mouse_id, kTouchMouseId);
  e = {};
  e.type = SDL_FINGERUP;
  e.tfinger.touchId = SDL_MOUSE_TOUCHID;
  e.tfinger.fingerId = 9;
  // Finger positions are fractions of the window from 0 to 1, not pixels, and pass through
  // unscaled.
  e.tfinger.x = 0.25f, e.tfinger.y = 0.75f;
  sdl2_event_to_sdl3(&e, out);
  const InputEvent finger = input_event_from_sdl(out);
  EXPECT_EQ(finger.kind, InputEventKind::finger_up);
  EXPECT_EQ(finger.touch_id, kMouseTouchId);
  EXPECT_EQ(finger.finger_id, 9u);
  EXPECT_EQ(finger.x, 0.25f);
  EXPECT_EQ(finger.y, 0.75f);

  e = {};
  e.type = SDL_CONTROLLERAXISMOTION;
  // -32768 is the lowest 16-bit value and has no positive twin, so negating or clamping it would
  // show here.
  e.caxis.which = 3, e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT, e.caxis.value = -32768;
  sdl2_event_to_sdl3(&e, out);
  const InputEvent axis = input_event_from_sdl(out);
  EXPECT_EQ(axis.kind, InputEventKind::gamepad_axis);
  EXPECT_EQ(axis.joystick_id, 3u);
  EXPECT_EQ(axis.gamepad_axis, 5);
  EXPECT_EQ(axis.axis_value, -32768);

  e = {};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
  e.cbutton.state = SDL_PRESSED;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventGamepadButtonDown);
  EXPECT_EQ(out.gbutton.button, 14);

  // Typed text, a full event's worth with no room for a terminator: SDL3
  // points at it, and the record holds it whole.
  e = {};
  e.type = SDL_TEXTINPUT;
  // The array is filled to its last byte, so its length must come from its size. The first two
  // bytes are then replaced by one accented letter in UTF-8, which must not be split.
  std::memset(e.text.text, 'M', sizeof e.text.text);
  std::memcpy(e.text.text, "\xC3\xA9", 2);
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventTextInput);
  const InputEvent typed = input_event_from_sdl(out);
  EXPECT_EQ(typed.kind, InputEventKind::text_input);
  EXPECT_EQ(typed.text, "\xC3\xA9" + std::string(sizeof e.text.text - 2, 'M'));

  e = {};
  e.type = SDL_QUIT;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(input_event_from_sdl(out).kind, InputEventKind::quit);

  e = {};
  e.type = SDL_JOYAXISMOTION;  // the raw joystick twin of a gamepad event
  sdl2_event_to_sdl3(&e, out);
  // Type 0 tells the caller to ignore the event. Passed on, each stick movement would arrive
  // twice.
  EXPECT_EQ(out.type, 0u);
}

// The SDL3 calls the adapter serves, over the system's own SDL2: a
// software renderer drawing into a surface, so no window is needed, but
// SDL2's video must start (a display, as under Xvfb).
class Sdl2Served : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test's body, but TearDown still runs; that is why it checks
    // library_ before using it.
    if (!sdl2_adapter_load()) GTEST_SKIP() << "no SDL2 to load";
    library_ = sys::load_library("libSDL2-2.0.so.0");
    if (!library_) GTEST_SKIP() << "no SDL2 to load";
    // The served call follows SDL3 and returns true on success, where SDL2's own SDL_Init returns
    // 0.
    if (!served<bool(uint32_t)>("SDL_Init")(sdl3::kInitVideo)) GTEST_SKIP() << "SDL2's video couldn't start";
  }
  void TearDown() override {
    // The OpenGL attributes belong to the library, not to a window, so a version set by one test
    // would otherwise reach windows made by the next.
    if (library_) own<void()>("SDL_GL_ResetAttributes")();
  }
  template <class F>
  F* served(const char* name) {
    void* f = sdl2_adapter_symbol(name);
    EXPECT_TRUE(f) << name;
    return reinterpret_cast<F*>(f);
  }
  template <class F>
  F* own(const char* name) {
    return reinterpret_cast<F*>(sys::library_symbol(library_, name));
  }
  sys::LibraryHandle library_ = nullptr;
};

TEST_F(Sdl2Served, ErrorsAndDisplayModesComeThrough) {
  served<void(sdl3::DialogFileCallback, void*, sdl3::Window*, const char*, bool)>("SDL_ShowOpenFolderDialog")(
      nullptr, nullptr, nullptr, nullptr, false);
  // SDL2 has nothing to open here, so the call only leaves an error, and SDL_GetError must return
  // the adapter's text.
  EXPECT_STREQ(served<const char*()>("SDL_GetError")(), "this SDL has no file dialogs");

  const auto mode = served<const sdl3::DisplayMode*(uint32_t)>("SDL_GetCurrentDisplayMode");
  const uint32_t primary = served<uint32_t()>("SDL_GetPrimaryDisplay")();
  // SDL2 numbers displays from 0, while SDL3's ids start at 1 and keep 0 for "none". The first
  // display is therefore id 1.
  ASSERT_EQ(primary, 1u);
  const sdl3::DisplayMode* m = mode(primary);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->display_id, primary);
  EXPECT_GT(m->w, 0);
  EXPECT_GT(m->h, 0);
  EXPECT_EQ(mode(0), nullptr);
  // An id past the last display gives null as well, on any machine with fewer than 17 displays.
  EXPECT_EQ(mode(17), nullptr);
}

TEST_F(Sdl2Served, OpenGlAttributesPastTheDroppedOneMoveUp) {
  const auto set = served<bool(int, int)>("SDL_GL_SetAttribute");
  const auto get = own<int(SDL_GLattr, int*)>("SDL_GL_GetAttribute");
  ASSERT_TRUE(get);
  ASSERT_TRUE(set(sdl3::kGlContextMajorVersion, 3));
  // SDL2 has an EGL attribute at 19 that SDL3 dropped, so SDL3's profile mask, 20, must be passed
  // on as 21. The major version lies before the gap and keeps its number, 17; testing both shows
  // that only the later ones move.
  ASSERT_TRUE(set(sdl3::kGlContextProfileMask, SDL_GL_CONTEXT_PROFILE_CORE));
  int value = 0;
  ASSERT_EQ(get(SDL_GL_CONTEXT_MAJOR_VERSION, &value), 0);
  EXPECT_EQ(value, 3);
  ASSERT_EQ(get(SDL_GL_CONTEXT_PROFILE_MASK, &value), 0);
  EXPECT_EQ(value, SDL_GL_CONTEXT_PROFILE_CORE);
}

TEST_F(Sdl2Served, SoftwareRendererDrawsTextAndMapsTouches) {
  const auto surface = served<sdl3::Surface*(int, int, uint32_t)>("SDL_CreateSurface")(200, 100, sdl3::kPixelXrgb8888);
  ASSERT_TRUE(surface);
  sdl3::Renderer* r = served<sdl3::Renderer*(sdl3::Surface*)>("SDL_CreateSoftwareRenderer")(surface);
  ASSERT_TRUE(r);
  // Clears to black, draws the text in white and counts the pixels that are no longer black.
  const auto lit = [&](const char* text) {
    served<bool(sdl3::Renderer*, uint8_t, uint8_t, uint8_t, uint8_t)>("SDL_SetRenderDrawColor")(r, 0, 0, 0, 255);
    served<bool(sdl3::Renderer*)>("SDL_RenderClear")(r);
    served<bool(sdl3::Renderer*, uint8_t, uint8_t, uint8_t, uint8_t)>("SDL_SetRenderDrawColor")(r, 255, 255, 255, 255);
    served<bool(sdl3::Renderer*, float, float, const char*)>("SDL_RenderDebugText")(r, 4, 4, text);
    // SDL collects drawing commands and runs them later; without the flush the surface could still
    // hold the old picture.
    served<bool(sdl3::Renderer*)>("SDL_FlushRenderer")(r);
    int n = 0;
    for (int y = 0; y < surface->h; ++y) {
      // A row may be longer than its visible pixels, so rows are found by pitch, which counts
      // bytes, and not by width.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
      // The top byte of XRGB carries no colour and is masked off.
      for (int x = 0; x < surface->w; ++x) n += (row[x] & 0xFFFFFF) != 0;
    }
    return n;
  };
  const int question = lit("?");
  EXPECT_GT(question, 0);
  // The characters stand side by side without overlapping, so two light exactly twice as many
  // pixels as one.
  EXPECT_EQ(lit("??"), 2 * question);
  EXPECT_EQ(lit("\xC3\xA9"), question) << "a letter past ASCII is one '?', its second byte nothing";

  // The render scale applies to every side of a rectangle.
  const auto fill_lit = [&](sdl3::FRect rect) {
    served<bool(sdl3::Renderer*, uint8_t, uint8_t, uint8_t, uint8_t)>("SDL_SetRenderDrawColor")(r, 0, 0, 0, 255);
    served<bool(sdl3::Renderer*)>("SDL_RenderClear")(r);
    served<bool(sdl3::Renderer*, uint8_t, uint8_t, uint8_t, uint8_t)>("SDL_SetRenderDrawColor")(r, 255, 255, 255, 255);
    served<bool(sdl3::Renderer*, const sdl3::FRect*)>("SDL_RenderFillRect")(r, &rect);
    served<bool(sdl3::Renderer*)>("SDL_FlushRenderer")(r);
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < surface->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < surface->w; ++x)
        if (row[x] & 0xFFFFFF) lit.emplace_back(x, y);
    }
    return lit;
  };
  ASSERT_TRUE(served<bool(sdl3::Renderer*, float, float)>("SDL_SetRenderScale")(r, 2, 3));
  const std::vector<std::pair<int, int>> filled = fill_lit({1, 1, 4, 2});
  // The rectangle at 1,1 of 4 x 2 becomes 2,3 of 8 x 6: columns 2 to 9 and rows 3 to 8. Scaling
  // only the size, or only the position, would miss a corner or the count.
  ASSERT_EQ(filled.size(), 8u * 6u);
  EXPECT_EQ(filled.front(), (std::pair{2, 3}));
  EXPECT_EQ(filled.back(), (std::pair{9, 8}));
  // The scale stays with the renderer, so it is put back before the touch is mapped.
  ASSERT_TRUE(served<bool(sdl3::Renderer*, float, float)>("SDL_SetRenderScale")(r, 1, 1));

  // A touch comes as a fraction of the renderer's logical size.
  ASSERT_TRUE(served<bool(sdl3::Renderer*, int, int, int)>("SDL_SetRenderLogicalPresentation")(r, 640, 480, 1));
  sdl3::Event e{};
  e.type = sdl3::kEventFingerDown;
  e.tfinger.x = 0.5f, e.tfinger.y = 0.25f;
  ASSERT_TRUE(served<bool(sdl3::Renderer*, sdl3::Event*)>("SDL_ConvertEventToRenderCoordinates")(r, &e));
  // 0.5 x 640 = 320 and 0.25 x 480 = 120. The logical size counts, not the surface's 200 x 100.
  EXPECT_EQ(e.tfinger.x, 320.0f);
  EXPECT_EQ(e.tfinger.y, 120.0f);

  // The renderer draws into the surface, so it goes first.
  served<void(sdl3::Renderer*)>("SDL_DestroyRenderer")(r);
  served<void(sdl3::Surface*)>("SDL_DestroySurface")(surface);
}

TEST_F(Sdl2Served, WindowsGetOnlyTheFlagsAskedFor) {
  const auto create = served<sdl3::Window*(const char*, int, int, uint64_t)>("SDL_CreateWindow");
  const auto flags_of = own<uint32_t(SDL_Window*)>("SDL_GetWindowFlags");
  ASSERT_TRUE(flags_of);
  // Hidden has the same bit in SDL2 and SDL3, so the flag must arrive as it is, and no other may
  // appear beside it.
  sdl3::Window* w = create("flags", 64, 48, 0x8);  // hidden
  if (!w) GTEST_SKIP() << "no window here";
  const uint32_t flags = flags_of(reinterpret_cast<SDL_Window*>(w));
  EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
  EXPECT_FALSE(flags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED |
                        SDL_WINDOW_FULLSCREEN))
      << std::hex << flags;
  served<void(sdl3::Window*)>("SDL_DestroyWindow")(w);
}

TEST_F(Sdl2Served, AnAddedPadIsNamedByItsInstance) {
  SDL_Event e{};
  sdl3::Event out;
  e.type = SDL_CONTROLLERDEVICEADDED;
  e.cdevice.which = 7;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventGamepadAdded);
  // SDL2 names an added pad by its place in the device list but a removed one by its instance,
  // while SDL3 uses the instance for both. With no eighth device SDL2 answers -1, which the cast
  // turns into 0xFFFFFFFF.
  EXPECT_EQ(out.gdevice.which, static_cast<uint32_t>(own<SDL_JoystickID(int)>("SDL_JoystickGetDeviceInstanceID")(7)));
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = 5;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventGamepadRemoved);
  // The removal already carries the instance, so the number passes through; looking it up as a
  // place in the list would name another pad.
  EXPECT_EQ(out.gdevice.which, 5u);
}
#endif

using png_test::be32;  // the picture reader's, shared with the picture tests

TEST(Png, SmallPictureHasTheFixedLayout) {
  const std::vector<uint8_t> pixels = {255, 0, 0, 0, 255, 0};  // 2 x 1
  const std::vector<uint8_t> png = encode_png(2, 1, pixels);
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 57 bytes are the signature (8), the header chunk (25), an empty data chunk (12) and the end
  // chunk (12). More than that keeps the fixed offsets below inside the file.
  ASSERT_GT(png.size(), 57u);
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  EXPECT_EQ(be32(png, 8), 13u);
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(be32(png, 16), 2u);
  EXPECT_EQ(be32(png, 20), 1u);
  // Eight bits for each channel, then colour type 2: red, green and blue without alpha.
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
  // IDAT: zlib header, one final stored block of 7 bytes (filter byte and
  // the row), the row, and the Adler-32 of those 7 bytes.
  const size_t idat = 33;
  EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  EXPECT_EQ(be32(png, idat), 2u + 5 + 7 + 4);
  const std::vector<uint8_t> stream(png.begin() + idat + 8, png.begin() + idat + 8 + 18);
  // The block's length 7 is followed by its complement, 0xFFF8, low byte first. The Adler-32 comes
  // high byte first: the plain sum is 1 + 255 + 255 = 511 (0x01FF), and the running sums add up to
  // 2047 (0x07FF).
  EXPECT_EQ(stream, (std::vector<uint8_t>{0x78, 0x01, 1, 7, 0, 0xF8, 0xFF, 0, 255, 0, 0, 0, 255, 0, 0x07, 0xFF,
                                          0x01, 0xFF}));
  // The end chunk and its well-known CRC.
  const size_t end = png.size() - 12;
  EXPECT_EQ(be32(png, end), 0u);
  EXPECT_EQ(std::string(png.begin() + end + 4, png.begin() + end + 8), "IEND");
  EXPECT_EQ(be32(png, end + 8), 0xAE426082u);
}

TEST(Png, LargeImageIsCutIntoStoredBlocksWithOnlyTheLastFinal) {
  const uint32_t w = 200, h = 120;  // 120 rows of 601 bytes: 72,120 bytes, two blocks
  // A stored block's length has 16 bits, so it holds 65,535 bytes at most, and 72,120 need a
  // second one. Each row's 601 bytes are 200 x 3 and the filter byte.
  const std::vector<uint8_t> pixels(size_t{w} * h * 3, 7);
  const std::vector<uint8_t> png = encode_png(w, h, pixels);
  const size_t stream = 33 + 8;
  EXPECT_EQ(png[stream + 2], 0);  // first block not final
  EXPECT_EQ(png[stream + 3] | png[stream + 4] << 8, 65535);
  // Past the 2 bytes of zlib header, the first block's 5-byte header and its 65,535 bytes. Blocks
  // are cut by length alone, so this falls in the middle of a row.
  const size_t second = stream + 2 + 5 + 65535;
  EXPECT_EQ(png[second], 1);
  // The remaining 6,585 bytes; the lengths of the two blocks must add up to all the rows.
  EXPECT_EQ(png[second + 1] | png[second + 2] << 8, 72120 - 65535);
}

TEST(Png, UnwritablePathIsReportedAndTheRunGoesOn) {
  testkit::CapturedOutput output;
  write_png("/nonexistent-folder/picture.png", 1, 1, std::vector<uint8_t>{1, 2, 3});
  // rfind with position 0 tests only the beginning of the text, because the system's reason after
  // the colon can differ.
  EXPECT_EQ(output.text().rfind("couldn't write /nonexistent-folder/picture.png: ", 0), 0u);
}

// The system's box is as wide as its longest line: a box's lines fit the
// display it is shown on (where video runs; else one of 800 pixels),
// whatever the text.
int g_display_width = 0;
void* box_on_a_display(std::string_view name) {
  // Returning the flags it was asked about says that video is already running, so the box is
  // fitted to the display below instead of to the default width.
  if (name == "SDL_WasInit") return reinterpret_cast<void*>(+[](uint32_t flags) -> uint32_t { return flags; });
  if (name == "SDL_GetPrimaryDisplay") return reinterpret_cast<void*>(+[]() -> uint32_t { return 1; });
  if (name == "SDL_GetDisplayUsableBounds")
    return reinterpret_cast<void*>(+[](uint32_t, sdl3::Rect* r) {
      *r = {0, 0, g_display_width, 700};
      return true;
    });
  // The box function itself still comes from the simpler fake, which records what was shown.
  return box_lookup(name);
}

TEST_F(WithoutSdl, ABoxsLinesFitTheDisplay) {
  std::string refusal = "Morvanteth doesn't know the option \"--x\". It knows";
  for (int i = 0; i < 20; ++i) refusal += " --switch-number-" + std::to_string(i) + ",";
  // The run of 150 letters has no space or separator inside, so it must be cut within the word at
  // every width tried.
  refusal += " and takes one game folder or disc image.\n\n  /games/" + std::string(150, 'p') + "/Morvanteth.exe";
  set_sdl_loader_for_tests([]() -> const SdlLibrary* { return sdl_library_for_tests(box_on_a_display); });
  // Three quarters of each width at 8 pixels a character allow 128, 96, 60 and 30 characters; the
  // last is exactly the lower limit.
  for (const int width : {1366, 1024, 640, 320}) {
    g_display_width = width;
    g_boxes.clear();
    ::testing::internal::CaptureStderr();
    show_message_box("Morvanteth", refusal);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), refusal + "\n") << "the output keeps the text as it is";
    ASSERT_EQ(g_boxes.size(), 1u);
    // The record starts with flags and title; "|Morvanteth|" is 12 characters long, so the text
    // begins right after it.
    const std::string shown = g_boxes[0].substr(g_boxes[0].find("|Morvanteth|") + 12);
    size_t longest = 0, lines = 0;
    std::string joined;
    // The bound includes size() so that the last line, which has no line break after it, is
    // measured too. A failed find gives npos, which min turns into the end of the text.
    for (size_t at = 0; at <= shown.size();) {
      const size_t end = std::min(shown.find('\n', at), shown.size());
      longest = std::max(longest, end - at);
      ++lines;
      at = end + 1;
    }
    // At 8 pixels a character, within three quarters of the display (30
    // characters at the least).
    EXPECT_LE(longest * 8, std::max<size_t>(size_t(width) * 3 / 4, 240)) << width;
    EXPECT_GT(lines, 3u) << width;
    // Only line breaks are added: the words and the blank line stay.
    std::string words = shown, expected = refusal;
    // A break may replace a space or fall inside a long word, so both texts are compared with all
    // spaces and breaks removed.
    for (std::string* t : {&words, &expected}) {
      std::replace(t->begin(), t->end(), '\n', ' ');
      t->erase(std::remove(t->begin(), t->end(), ' '), t->end());
    }
    EXPECT_EQ(words, expected) << width;
    EXPECT_NE(shown.find("image.\n\n"), std::string::npos) << width;
  }
  // A long path is broken after a separator.
  const std::string folder = "/games/" + std::string(40, 'a') + "/";
  // The folder is 48 characters and the name 40; together they pass the 60 that a width of 640
  // allows, so the name moves to a line of its own.
  EXPECT_EQ(message_box_text(folder + std::string(40, 'b'), 640), folder + "\n" + std::string(40, 'b'));
  // With no separator it is cut where it must (30 characters on a small one).
  EXPECT_EQ(message_box_text(std::string(70, 'c'), 320), std::string(30, 'c') + "\n" + std::string(30, 'c') + "\n" +
                                                         std::string(10, 'c'));
  // Text that already fits comes back unchanged, its empty line included.
  EXPECT_EQ(message_box_text("short\n\nlines", 320), "short\n\nlines");
}

// Where Wayland's library can't connect (no XDG_RUNTIME_DIR, no socket
// named in full) SDL is not to try it: that library would write why on the
// console before the program's own line.
TEST(SdlVideoDrivers, WaylandIsLeftOutOnlyWhereItCantConnect) {
  const std::vector<std::string> drivers{"wayland", "x11", "kmsdrm", "offscreen", "dummy"};
  // An empty XDG_RUNTIME_DIR counts as unset, and a bare name such as wayland-0 needs that folder
  // to be found. A full socket path works without it.
  const struct {
    std::optional<std::string> runtime_dir, wayland_display;
    std::optional<std::string> list;
  } cases[] = {
      {std::nullopt, std::nullopt, "x11,kmsdrm,offscreen,dummy"},
      {"", "wayland-0", "x11,kmsdrm,offscreen,dummy"},
      {"/run/user/1000", std::nullopt, std::nullopt},
      {std::nullopt, "/run/user/1000/wayland-0", std::nullopt},
  };
  // No value means that SDL's own choice is left alone. A list keeps the other drivers in SDL's
  // order, joined by commas.
  for (const auto& c : cases)
    EXPECT_EQ(video_drivers_to_try(drivers, c.runtime_dir, c.wayland_display), c.list)
        << c.runtime_dir.value_or("(unset)") << " " << c.wayland_display.value_or("(unset)");
  // An SDL without Wayland keeps its list.
  EXPECT_EQ(video_drivers_to_try({"x11", "offscreen"}, std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace recomp
