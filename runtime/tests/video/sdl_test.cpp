// Loading SDL and what happens without it, the SDL2 adapter's event
// conversion, the error box, and the PNG writer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/video/dialog.h"
#include "host/video/png.h"
#include "host/video/sdl2_adapter.h"
#include "host/video/video.h"
#include "sys/platform.h"
#include "guest_test.h"

#if __has_include(<SDL2/SDL.h>)
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#define HAVE_SDL2_HEADERS 1
#endif

namespace recomp {
namespace {

int g_loads = 0;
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
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
  }
  void TearDown() override {
    set_sdl_loader_for_tests(nullptr);
    sys::hooks() = {};
  }
  std::map<std::string, std::string> env;
};

TEST_F(WithoutSdl, HeadlessRunNeverLoadsSdl) {
  env["RECOMP_HEADLESS"] = "";
  EXPECT_EQ(video_open("Morvanteth", {}), nullptr);
  show_message_box("Morvanteth", "the disc is missing");
  EXPECT_EQ(g_loads, 0);
}

TEST_F(WithoutSdl, WindowedStartStopsWithAClearMessage) {
  EXPECT_FATAL(video_open("Morvanteth", {}), "needs SDL3 or SDL2");
  // A test script can do without the window.
  env["RECOMP_SCRIPT"] = "wait:10";
  EXPECT_EQ(video_open("Morvanteth", {}), nullptr);
}

TEST_F(WithoutSdl, ErrorBoxGoesToStandardErrorAndTheSink) {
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
  EXPECT_EQ(g_loads, 1);
}

#if HAVE_SDL2_HEADERS
TEST(Sdl2Adapter, EventsComeOutInSdl3Form) {
  SDL_Event e{};
  sdl3::Event out;

  e.type = SDL_KEYDOWN;
  e.key.timestamp = 7;
  e.key.state = SDL_PRESSED;
  e.key.repeat = 1;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_F10;
  e.key.keysym.mod = KMOD_LSHIFT;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventKeyDown);
  EXPECT_EQ(out.common.timestamp, 7'000'000u);
  EXPECT_EQ(out.key.scancode, 4u);
  EXPECT_EQ(out.key.key, 0x40000043u);
  EXPECT_EQ(out.key.mod, KMOD_LSHIFT);
  EXPECT_TRUE(out.key.down);
  EXPECT_TRUE(out.key.repeat);
  EXPECT_EQ(input_event_from_sdl(out).keycode, kKeyF10);

  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 100, e.motion.y = 200, e.motion.xrel = -3, e.motion.yrel = 4;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, sdl3::kEventMouseMotion);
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
  e.motion.which = SDL_TOUCH_MOUSEID;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(input_event_from_sdl(out).mouse_id, kTouchMouseId);
  e = {};
  e.type = SDL_FINGERUP;
  e.tfinger.touchId = SDL_MOUSE_TOUCHID;
  e.tfinger.fingerId = 9;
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

  e = {};
  e.type = SDL_QUIT;
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(input_event_from_sdl(out).kind, InputEventKind::quit);

  e = {};
  e.type = SDL_JOYAXISMOTION;  // the raw joystick twin of a gamepad event
  sdl2_event_to_sdl3(&e, out);
  EXPECT_EQ(out.type, 0u);
}
#endif

// Reads big-endian 32 bits.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST(Png, SmallPictureHasTheFixedLayout) {
  const std::vector<uint8_t> pixels = {255, 0, 0, 0, 255, 0};  // 2 x 1
  const std::vector<uint8_t> png = encode_png(2, 1, pixels);
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ASSERT_GT(png.size(), 57u);
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  EXPECT_EQ(be32(png, 8), 13u);
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(be32(png, 16), 2u);
  EXPECT_EQ(be32(png, 20), 1u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
  // IDAT: zlib header, one final stored block of 7 bytes (filter byte and
  // the row), the row, and the Adler-32 of those 7 bytes.
  const size_t idat = 33;
  EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
  EXPECT_EQ(be32(png, idat), 2u + 5 + 7 + 4);
  const std::vector<uint8_t> stream(png.begin() + idat + 8, png.begin() + idat + 8 + 18);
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
  const std::vector<uint8_t> pixels(size_t{w} * h * 3, 7);
  const std::vector<uint8_t> png = encode_png(w, h, pixels);
  const size_t stream = 33 + 8;
  EXPECT_EQ(png[stream + 2], 0);  // first block not final
  EXPECT_EQ(png[stream + 3] | png[stream + 4] << 8, 65535);
  const size_t second = stream + 2 + 5 + 65535;
  EXPECT_EQ(png[second], 1);
  EXPECT_EQ(png[second + 1] | png[second + 2] << 8, 72120 - 65535);
}

TEST(Png, UnwritablePathIsReportedAndTheRunGoesOn) {
  testkit::CapturedOutput output;
  write_png("/nonexistent-folder/picture.png", 1, 1, std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(output.text().rfind("couldn't write /nonexistent-folder/picture.png: ", 0), 0u);
}

}  // namespace
}  // namespace recomp
