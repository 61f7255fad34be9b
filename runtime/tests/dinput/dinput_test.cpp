// DirectInput through its COM objects as the game uses them: devices made by
// CreateDevice, the key state with its held-back releases, the mouse's
// relative motion and the capabilities record.
#include <algorithm>

#include "../user32/input_test.h"

namespace {
using namespace recomp;
using namespace recomp::input_test;

// Polls write their records here. The tests fill up to 300 bytes, which ends at kScratch + 0x22C,
// short of kGuid.
constexpr uint32_t kData = kScratch + 0x100;
constexpr uint32_t kGuid = kScratch + 0x400;

constexpr uint32_t kGuidSysMouse = 0x6F1D2B60, kGuidSysKeyboard = 0x6F1D2B61, kGuidJoystick = 0x6F1D2B70;

// Method offsets.
constexpr uint32_t kQueryInterface = 0x00, kAddRef = 0x04, kRelease = 0x08;
// Offsets are bytes into a table of 4-byte pointers, so 0x0C is the fourth entry, after the three
// of IUnknown. CreateDevice and GetCapabilities share that offset because they belong to different
// tables, the DirectInput object's and the device's.
constexpr uint32_t kCreateDevice = 0x0C;
constexpr uint32_t kGetCapabilities = 0x0C, kSetProperty = 0x18, kAcquire = 0x1C, kUnacquire = 0x20;
constexpr uint32_t kGetDeviceState = 0x24, kGetDeviceData = 0x28, kSetDataFormat = 0x2C;
constexpr uint32_t kSetCooperativeLevel = 0x34;

// Each test starts with one DirectInput object made through the exported function. Devices come
// from create(), and input goes in through key_event, window messages or the host's cursor. The
// tests then read it back through GetDeviceState or straight from the key array.
class DInputTest : public InputTest {
 protected:
  DInputTest() {
    EXPECT_EQ(stdcall(dinput_resolve("DirectInputCreateA"), "DirectInputCreateA", 0x400000u, 0x500u, kOut, 0u), 0u);
    direct_input = ctx.read32(kOut);
  }

  uint32_t create(uint32_t guid_first_dword) {
    plant_dwords(kGuid, {guid_first_dword, 0xC4B211CF, 0x4544A29B, 0x00005453});
    // The constructor leaves the DirectInput object's address in kOut. Without the zero, a
    // CreateDevice that stored nothing would hand that address back as a device.
    plant32(kOut, 0);
    EXPECT_EQ(method(direct_input, kCreateDevice, kGuid, kOut, 0u), 0u);
    return ctx.read32(kOut);
  }
  // The first `n` key bytes a keyboard poll gives.
  std::vector<uint8_t> poll_keys(uint32_t keyboard, uint32_t n = 256) {
    // 0xCC is neither a released key (0) nor a pressed one (0x80), so a byte the poll didn't write
    // stands out. The buffer is left as it is, and callers may look past the `n` bytes.
    guest_fill(ctx, kData, 0xCC, 300);
    EXPECT_EQ(method(keyboard, kGetDeviceState, n, kData), 0u);
    std::vector<uint8_t> out(n);
    copy_from_guest(ctx, out.data(), kData, n);
    return out;
  }

  uint32_t direct_input = 0;
};

TEST_F(DInputTest, EveryCreateGivesANewObjectOverOneTable) {
  ASSERT_NE(direct_input, 0u);
  ASSERT_EQ(stdcall(dinput_resolve("DirectInputCreateA"), "DirectInputCreateA", 0u, 0x500u, kOut, 0u), 0u);
  EXPECT_NE(ctx.read32(kOut), direct_input);
  // The first dword of a COM object points to its method table, so equal dwords mean a shared
  // table.
  EXPECT_EQ(ctx.read32(ctx.read32(kOut)), ctx.read32(direct_input));
  EXPECT_EQ(dinput_resolve("DirectInputCreate"), nullptr);

  EXPECT_EQ(method(direct_input, kAddRef), 1u);
  // Release returns 0, yet the object goes on working: QueryInterface below still answers and
  // gives the same object.
  EXPECT_EQ(method(direct_input, kRelease), 0u);
  plant32(kOut, 0);
  EXPECT_EQ(method(direct_input, kQueryInterface, kGuid, kOut), 0u);
  EXPECT_EQ(ctx.read32(kOut), direct_input);
}

TEST_F(DInputTest, CreateDeviceKnowsOnlyKeyboardAndMouse) {
  const uint32_t keyboard = create(kGuidSysKeyboard);
  const uint32_t mouse = create(kGuidSysMouse);
  EXPECT_NE(keyboard, 0u);
  EXPECT_NE(mouse, 0u);
  EXPECT_EQ(ctx.read32(keyboard), ctx.read32(mouse));  // one device table

  // Planted by hand because create() expects success. The marker in kOut shows that a refused
  // device leaves the output alone.
  plant_dwords(kGuid, {kGuidJoystick, 0, 0, 0});
  plant32(kOut, 0xABCD);
  // The HRESULT for a class or device that isn't registered.
  EXPECT_EQ(method(direct_input, kCreateDevice, kGuid, kOut, 0u), 0x80040154u);
  EXPECT_EQ(ctx.read32(kOut), 0xABCDu);

  for (uint32_t device : {keyboard, mouse}) {
    // The game's setup calls succeed even with null for the property and the data format.
    EXPECT_EQ(method(device, kSetProperty, 0u, 0u), 0u);
    EXPECT_EQ(method(device, kAcquire), 0u);
    EXPECT_EQ(method(device, kUnacquire), 0u);
    EXPECT_EQ(method(device, kSetDataFormat, 0u), 0u);
    EXPECT_EQ(method(device, kSetCooperativeLevel, 0x104u, 5u), 0u);
  }
}

TEST_F(DInputTest, BufferedDataIsNotEmulated) {
  const uint32_t keyboard = create(kGuidSysKeyboard);
  // The message names the method by its table offset, here kGetDeviceData.
  EXPECT_FATAL(method(keyboard, kGetDeviceData, 16u, kData, kOut, 0u),
               "the runtime doesn't have IDirectInputDevice method 0x28 yet");
}

TEST_F(DInputTest, AShortPressIsSeenByAPollWithin60Milliseconds) {
  const uint32_t keyboard = create(kGuidSysKeyboard);
  key_event(host(), 0x1E, true);
  now += 10 * kMs;
  // The key goes up after 10 ms, but the release is held back until 60 ms after the press.
  // Otherwise a game that polls less often would miss the key entirely.
  key_event(host(), 0x1E, false);
  now += 40 * kMs;  // 50 ms after the press
  EXPECT_EQ(poll_keys(keyboard)[0x1E], 0x80);
  now += 10 * kMs;  // 60 ms
  // The limit itself belongs to the release: at exactly 60 ms the key reads as up.
  EXPECT_EQ(poll_keys(keyboard)[0x1E], 0);
  EXPECT_TRUE(dinput_state(host()).pending_releases.empty()) << "a release done is dropped";
  // So a later press is not taken back by it.
  key_event(host(), 0x1E, true);
  EXPECT_EQ(poll_keys(keyboard)[0x1E], 0x80);
}

TEST_F(DInputTest, APressAgainDropsThePendingRelease) {
  const uint32_t keyboard = create(kGuidSysKeyboard);
  key_event(host(), 0x39, true);
  now += 10 * kMs;
  key_event(host(), 0x39, false);
  now += 10 * kMs;
  key_event(host(), 0x39, true);
  // The first press's release would have been due 60 ms after that press. This poll comes at 220
  // ms, so a release still pending would have cleared the key.
  now += 200 * kMs;
  EXPECT_EQ(poll_keys(keyboard)[0x39], 0x80);
  EXPECT_TRUE(dinput_state(host()).pending_releases.empty());
}

TEST_F(DInputTest, ALongPressIsReleasedAtOnce) {
  key_event(host(), 0x01, true);
  // Past the 60 ms, so there is nothing to hold back: the array shows the release without a poll
  // in between.
  now += 100 * kMs;
  key_event(host(), 0x01, false);
  EXPECT_EQ(dik(0x01), 0);
  key_event(host(), 0x02, false);  // never pressed
  EXPECT_EQ(dik(0x02), 0);
  key_event(host(), 5000, true);  // no such key: ignored
  // Valid keys are 0 to kDikKeyCount - 1. The loop below also shows that neither bad number
  // reached another key.
  key_event(host(), kDikKeyCount, true);  // the first past the keys
  for (uint32_t k = 0; k < kDikKeyCount; ++k) EXPECT_EQ(dik(k), 0) << k;
}

TEST_F(DInputTest, KeyboardPollCopiesAtMost256Bytes) {
  const uint32_t keyboard = create(kGuidSysKeyboard);
  // One key inside the first 16 bytes, one beyond them and one mouse button beyond the keyboard's
  // 256 bytes.
  key_event(host(), 0x05, true);
  key_event(host(), 0x20, true);
  key_event(host(), kDikMouseLeft, true);
  const std::vector<uint8_t> first16 = poll_keys(keyboard, 16);
  EXPECT_EQ(first16[5], 0x80);
  EXPECT_EQ(ctx.read8(kData + 16), 0xCC);

  guest_fill(ctx, kData, 0xCC, 300);
  method(keyboard, kGetDeviceState, 300u, kData);
  EXPECT_EQ(ctx.read8(kData + 0x20), 0x80);
  // Zero and not 0xCC: the copy reaches the last of the 256 bytes even though 300 were asked for.
  EXPECT_EQ(ctx.read8(kData + 255), 0);
  EXPECT_EQ(ctx.read8(kData + 256), 0xCC);  // the mouse buttons stay out
}

// A pointer that gives positions (here a touch) moves the mouse device as
// the cursor moves.
TEST_F(DInputTest, AbsolutePositionsReachTheMouseDevice) {
  const uint32_t mouse = create(kGuidSysMouse);
  host().video = std::make_shared<VideoState>();
  host().mouse.x = 100;
  host().mouse.y = 100;
  // This poll sets the starting point (100, 100). The touch at (160, 70) then reads as a motion of
  // 60 and -30.
  EXPECT_EQ(method(mouse, kGetDeviceState, 16u, kData), 0u);
  InputEvent touch;
  touch.kind = InputEventKind::finger_down;
  touch.x = 160;
  touch.y = 70;
  touch.touch_id = 3;
  handle(touch);
  EXPECT_EQ(method(mouse, kGetDeviceState, 16u, kData), 0u);
  EXPECT_EQ(ctx.read_i32(kData), 60);
  EXPECT_EQ(ctx.read_i32(kData + 4), -30);
  // The 16-byte record holds X, Y and Z as dwords, then four button bytes from offset 12 on.
  EXPECT_EQ(ctx.read8(kData + 12), 0x80) << "the left button";
}

TEST_F(DInputTest, MousePollsGiveTheCursorsMotionSinceTheLastPoll) {
  const uint32_t mouse = create(kGuidSysMouse);
  const uint32_t second_mouse = create(kGuidSysMouse);
  host().mouse.x = 100;
  host().mouse.y = 100;
  guest_fill(ctx, kData, 0xCC, 32);
  // The first poll reports no motion although the cursor is already at (100, 100): it only sets
  // the position later polls are measured from.
  EXPECT_EQ(method(mouse, kGetDeviceState, 16u, kData), 0u);
  EXPECT_EQ(ctx.read32(kData), 0u);
  EXPECT_EQ(ctx.read32(kData + 4), 0u);
  EXPECT_EQ(ctx.read32(kData + 8), 0u);
  EXPECT_EQ(ctx.read8(kData + 16), 0xCC);

  host().mouse.x = 130;
  host().mouse.y = 90;
  dinput_from_message(host(), kWmRButtonDown, 2);
  EXPECT_EQ(method(second_mouse, kGetDeviceState, 16u, kData), 0u);  // the last position is shared
  EXPECT_EQ(ctx.read_i32(kData), 30);
  EXPECT_EQ(ctx.read_i32(kData + 4), -10);
  EXPECT_EQ(ctx.read32(kData + 12), 0x00008000u);  // left 0, right 0x80, 0, 0

  // 12 bytes: lX, lY and a zero lZ, no buttons.
  host().mouse.x = 131;
  guest_fill(ctx, kData, 0xCC, 32);
  EXPECT_EQ(method(mouse, kGetDeviceState, 12u, kData), 0u);
  EXPECT_EQ(ctx.read_i32(kData), 1);
  EXPECT_EQ(ctx.read32(kData + 8), 0u);
  EXPECT_EQ(ctx.read8(kData + 12), 0xCC);
}

TEST_F(DInputTest, CapabilitiesKeepTheSizeAndDescribeTheDevice) {
  const uint32_t keyboard = create(kGuidSysKeyboard);
  const uint32_t mouse = create(kGuidSysMouse);
  // Type 3 is a keyboard and 2 a mouse. An unknown object is described as a keyboard.
  struct Case {
    uint32_t device;
    uint32_t type, axes, buttons;
  } cases[] = {{keyboard, 3, 0, 256}, {mouse, 2, 2, 2}, {0x12345678, 3, 0, 256}};
  for (const Case& c : cases) {
    guest_fill(ctx, kData, 0xCC, 32);
    // The caller gives the record's size in its first dword. The call keeps it and fills the other
    // five dwords, up to byte 24.
    plant32(kData, 24);
    // Through the one device table; 0x12345678 is an object the runtime never made.
    const uint32_t get_capabilities = ctx.read32(ctx.read32(keyboard) + kGetCapabilities);
    EXPECT_EQ((call<Stdcall, uint32_t(uint32_t, uint32_t)>(get_capabilities, c.device, kData)), 0u);
    EXPECT_EQ(ctx.read32(kData + 0), 24u);
    // The flag for an attached device.
    EXPECT_EQ(ctx.read32(kData + 4), 1u);
    EXPECT_EQ(ctx.read32(kData + 8), c.type);
    EXPECT_EQ(ctx.read32(kData + 12), c.axes);
    EXPECT_EQ(ctx.read32(kData + 16), c.buttons);
    EXPECT_EQ(ctx.read32(kData + 20), 0u);
    EXPECT_EQ(ctx.read8(kData + 24), 0xCC);
  }
}

TEST_F(DInputTest, WindowMessagesPressTheirKeys) {
  // No `key` means that the message must leave the whole array at zero, as a character or a mouse
  // move does. Delete and Home expect the codes with the high bit set, 0xD3 and 0xC7, and not
  // those of the number pad's keys.
  struct Case {
    uint32_t message, wparam;
    std::optional<uint32_t> key;
  } cases[] = {
      {kWmKeyDown, 0x10, 0x2A},  // VK_SHIFT: left shift
      {kWmKeyDown, 0xA1, std::nullopt},  // VK_RSHIFT: not in the table
      {kWmKeyDown, 0x41, 0x1E},  {kWmKeyDown, 0x5A, 0x2C},  {kWmKeyDown, 0x30, 0x0B},
      {kWmKeyDown, 0x31, 0x02},  {kWmKeyDown, 0x79, 0x44},  {kWmKeyDown, 0x7A, 0x57},
      {kWmKeyDown, 0x2E, 0xD3},  {kWmKeyDown, 0x24, 0xC7},  {kWmKeyDown, 0x12, 0x38},
      {kWmLButtonDown, 0, kDikMouseLeft}, {kWmRButtonDown, 0, kDikMouseRight},
      {kWmChar, 'a', std::nullopt}, {kWmMouseMove, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // Pressed keys stay pressed between messages, so without this the previous case's key would
    // fail the scan below.
    dinput_state(host()).keys.fill(0);
    dinput_from_message(host(), c.message, c.wparam);
    for (uint32_t k = 0; k < kDikKeyCount; ++k)
      EXPECT_EQ(dik(k), c.key && *c.key == k ? 0x80 : 0) << std::hex << c.message << " " << c.wparam << " key " << k;
  }
}

TEST_F(DInputTest, EveryLetterDigitAndFunctionKeyHasItsCode) {
  std::vector<std::pair<uint32_t, uint32_t>> keys;  // virtual key, DIK code
  // The codes follow the rows of the keyboard and not the alphabet, so the letters need a table: A
  // is 0x1E, but B is 0x30.
  const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                               0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (uint32_t i = 0; i < 26; ++i) keys.emplace_back('A' + i, letters[i]);
  keys.emplace_back('0', 0x0B);
  // '1' to '9' run from 0x02 to 0x0A, and '0' follows them at 0x0B.
  for (uint32_t i = 1; i <= 9; ++i) keys.emplace_back('0' + i, 0x01 + i);
  for (uint32_t i = 0; i < 10; ++i) keys.emplace_back(0x70 + i, 0x3B + i);  // F1..F10
  // F11 and F12 don't continue the run of F1 to F10, which ends at 0x44.
  keys.emplace_back(0x7A, 0x57);
  keys.emplace_back(0x7B, 0x58);
  for (const auto& [vk, code] : keys) {
    dinput_state(host()).keys.fill(0);
    dinput_from_message(host(), kWmKeyDown, vk);
    EXPECT_EQ(dik(code), 0x80) << std::hex << "virtual key " << vk;
    // Exactly one entry is down, so no message presses a second key along with its own.
    EXPECT_EQ(std::count(dinput_state(host()).keys.begin(), dinput_state(host()).keys.end(), 0x80), 1)
        << std::hex << "virtual key " << vk;
  }
}

// The scancodes are the USB keyboard usage numbers, where 4 is A and 30 is the digit 1. 49 and 50
// share the backslash code 0x2B. The numbers without a code lie right beside mapped ones: 3 before
// 4, 101 after 100, 223 before 224 and 232 after 231.
TEST(DikFromScancode, FollowsTheKeyboardLayout) {
  struct Case {
    uint32_t scancode;
    std::optional<uint8_t> dik;
  } cases[] = {
      {4, 0x1E},  {29, 0x2C}, {30, 0x02}, {39, 0x0B}, {40, 0x1C}, {49, 0x2B}, {50, 0x2B}, {51, 0x27},
      {52, 0x28}, {53, 0x29}, {54, 0x33}, {55, 0x34}, {56, 0x35},
      {57, 0x3A}, {58, 0x3B}, {67, 0x44}, {68, 0x57}, {69, 0x58}, {70, 0xB7}, {82, 0xC8}, {83, 0x45},
      {88, 0x9C}, {95, 0x47}, {98, 0x52}, {99, 0x53}, {100, 0x56}, {224, 0x1D}, {230, 0xB8}, {231, 0xDC},
      {0, std::nullopt}, {3, std::nullopt}, {101, std::nullopt}, {223, std::nullopt}, {232, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dik_from_scancode(c.scancode), c.dik) << c.scancode;
}

}  // namespace
