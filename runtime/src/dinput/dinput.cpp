// Emulation of DirectInput: DirectInputCreateA and the IDirectInput and
// IDirectInputDevice objects. There is a keyboard and a mouse, both read by
// polling one shared key state; no buffered data, no joystick device.
#include "dinput/dinput.h"

#include <algorithm>
#include <memory>

#include "cpu/routine.h"
#include "com/com.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "host/message_queue.h"
#include "sys/platform.h"

namespace recomp {
namespace {

constexpr uint32_t kDiOk = 0;
constexpr uint32_t kClassNotRegistered = 0x80040154u;  // REGDB_E_CLASSNOTREG
constexpr uint32_t kGuidSysMouse = 0x6F1D2B60u;        // first dword of the GUID
constexpr uint32_t kGuidSysKeyboard = 0x6F1D2B61u;

// DIK codes of the letters A to Z (the keyboard's set-1 scan codes).
constexpr uint8_t kLetterDik[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The DIK code of a virtual key, if the key state knows it.
std::optional<uint8_t> dik_from_virtual_key(uint32_t vk) {
  if (vk >= 0x41 && vk <= 0x5A) return kLetterDik[vk - 0x41];
  if (vk == 0x30) return 0x0B;
  if (vk >= 0x31 && vk <= 0x39) return static_cast<uint8_t>(0x02 + (vk - 0x31));
  if (vk >= 0x70 && vk <= 0x79) return static_cast<uint8_t>(0x3B + (vk - 0x70));  // F1..F10
  switch (vk) {
    case 0x08: return 0x0E;  // backspace
    case 0x09: return 0x0F;  // tab
    case 0x0D: return 0x1C;  // return
    case 0x10: return 0x2A;  // shift: the left one
    case 0x11: return 0x1D;  // control: the left one
    case 0x12: return 0x38;  // alt: the left one
    case 0x1B: return 0x01;  // escape
    case 0x20: return 0x39;  // space
    case 0x21: return 0xC9;  // page up
    case 0x22: return 0xD1;  // page down
    case 0x23: return 0xCF;  // end
    case 0x24: return 0xC7;  // home
    case 0x25: return 0xCB;  // left
    case 0x26: return 0xC8;  // up
    case 0x27: return 0xCD;  // right
    case 0x28: return 0xD0;  // down
    case 0x2D: return 0xD2;  // insert
    case 0x2E: return 0xD3;  // delete
    case 0x7A: return 0x57;  // F11
    case 0x7B: return 0x58;  // F12
    default: return std::nullopt;
  }
}

// Applies the held-back releases whose time has come.
void apply_due_releases(DInputState& state, uint64_t now) {
  auto& pending = state.pending_releases;
  auto kept = std::remove_if(pending.begin(), pending.end(), [&](const auto& release) {
    if (release.second > now) return false;
    state.keys[release.first] = 0;
    return true;
  });
  pending.erase(kept, pending.end());
}

bool is_keyboard(DInputState& state, uint32_t device) {
  auto it = state.devices.find(device);
  return it != state.devices.end() && it->second;
}

// ---------------------------------------------------------------- methods

uint32_t QueryInterface(GuestContext& ctx, uint32_t self, uint32_t /*riid*/, uint32_t ppv) {
  ctx.write32(ppv, self);
  return kDiOk;
}

uint32_t CreateDevice(GuestContext& ctx, uint32_t /*self*/, uint32_t rguid, uint32_t lplpDevice,
                      uint32_t /*pUnkOuter*/) {
  const uint32_t kind = ctx.read32(rguid);
  if (kind != kGuidSysKeyboard && kind != kGuidSysMouse) return kClassNotRegistered;
  DInputState& state = dinput_state(*ctx.host);
  const uint32_t device = new_com_object(ctx, state.device_vtable);
  state.devices[device] = kind == kGuidSysKeyboard;
  ctx.write32(lplpDevice, device);
  return kDiOk;
}

uint32_t GetCapabilities(GuestContext& ctx, uint32_t self, uint32_t lpDIDevCaps) {
  const bool keyboard = is_keyboard(dinput_state(*ctx.host), self);
  const bool mouse = !keyboard && dinput_state(*ctx.host).devices.contains(self);
  const uint32_t size = ctx.read32(lpDIDevCaps);
  if (size > 4) guest_fill(ctx, lpDIDevCaps + 4, 0, size - 4);
  ctx.write32(lpDIDevCaps + 4, 1);                  // DIDC_ATTACHED
  ctx.write32(lpDIDevCaps + 8, mouse ? 2 : 3);      // DIDEVTYPE_MOUSE / _KEYBOARD
  ctx.write32(lpDIDevCaps + 12, mouse ? 2 : 0);     // axes
  ctx.write32(lpDIDevCaps + 16, mouse ? 2 : 256);   // buttons
  return kDiOk;
}

uint32_t GetDeviceState(GuestContext& ctx, uint32_t self, uint32_t cbData, uint32_t lpvData) {
  HostState& host = *ctx.host;
  DInputState& state = dinput_state(host);
  apply_due_releases(state, guest_clock_ns(host));
  if (is_keyboard(state, self)) {
    copy_to_guest(ctx, lpvData, state.keys.data(), std::min<uint32_t>(cbData, 256));
    return kDiOk;
  }
  // The mouse (and any object that isn't a known keyboard): the change of the
  // emulated cursor since the previous mouse poll, by any mouse object.
  int32_t dx = 0, dy = 0;
  if (state.has_last_position) {
    dx = host.mouse.x - state.last_x;
    dy = host.mouse.y - state.last_y;
  }
  state.last_x = host.mouse.x;
  state.last_y = host.mouse.y;
  state.has_last_position = true;
  guest_fill(ctx, lpvData, 0, cbData);
  ctx.write32(lpvData + 0, static_cast<uint32_t>(dx));
  ctx.write32(lpvData + 4, static_cast<uint32_t>(dy));
  if (cbData >= 16) copy_to_guest(ctx, lpvData + 12, state.keys.data() + kDikMouseLeft, 4);
  return kDiOk;
}

// DirectInputCreateA(hinst, dwVersion, lplpDirectInput, punkOuter)
uint32_t DirectInputCreateA(GuestContext& ctx, uint32_t /*hinst*/, uint32_t /*dwVersion*/,
                            uint32_t lplpDirectInput, uint32_t /*punkOuter*/) {
  DInputState& state = dinput_state(*ctx.host);
  if (state.direct_input_vtable == 0) {
    const GuestFn query = emulated<Stdcall, QueryInterface>;
    state.direct_input_vtable = build_com_vtable(ctx, "IDirectInput", 8,
                                                 {{0x00, 3, query},
                                                  {0x04, 1, constant_answer<1, 1>},  // AddRef
                                                  {0x08, 1, constant_answer<1, 0>},  // Release
                                                  {0x0C, 4, emulated<Stdcall, CreateDevice>}});
    state.device_vtable = build_com_vtable(ctx, "IDirectInputDevice", 18,
                                           {{0x00, 3, query},
                                            {0x04, 1, constant_answer<1, 1>},  // AddRef
                                            {0x08, 1, constant_answer<1, 0>},  // Release
                                            {0x0C, 2, emulated<Stdcall, GetCapabilities>},
                                            {0x18, 3, constant_answer<3, 0>},  // SetProperty
                                            {0x1C, 1, constant_answer<1, 0>},  // Acquire
                                            {0x20, 1, constant_answer<1, 0>},  // Unacquire
                                            {0x24, 3, emulated<Stdcall, GetDeviceState>},
                                            {0x2C, 2, constant_answer<2, 0>},  // SetDataFormat
                                            {0x34, 3, constant_answer<3, 0>}});  // SetCooperativeLevel
  }
  ctx.write32(lplpDirectInput, new_com_object(ctx, state.direct_input_vtable));
  return kDiOk;
}

}  // namespace

DInputState& dinput_state(HostState& host) {
  if (!host.dinput) host.dinput = std::make_shared<DInputState>();
  return *host.dinput;
}

void key_event(HostState& host, uint32_t key, bool pressed) {
  // The state has no byte past the mouse buttons: a code beyond them is
  // dropped rather than written beside the array.
  if (key >= kDikKeyCount) return;
  DInputState& state = dinput_state(host);
  const uint64_t now = guest_clock_ns(host);
  if (pressed) {
    std::erase_if(state.pending_releases, [key](const auto& release) { return release.first == key; });
    state.keys[key] = 0x80;
    state.press_times[key] = now;
    return;
  }
  auto pressed_at = state.press_times.find(key);
  if (pressed_at != state.press_times.end() && now < pressed_at->second + kMinKeyDownNs) {
    state.pending_releases.emplace_back(key, pressed_at->second + kMinKeyDownNs);
    return;
  }
  state.keys[key] = 0;
}

void dinput_from_message(HostState& host, uint32_t message, uint32_t wparam) {
  switch (message) {
    case kWmKeyDown:
    case kWmKeyUp:
      if (std::optional<uint8_t> dik = dik_from_virtual_key(wparam)) key_event(host, *dik, message == kWmKeyDown);
      return;
    case kWmLButtonDown:
    case kWmLButtonUp:
      key_event(host, kDikMouseLeft, message == kWmLButtonDown);
      return;
    case kWmRButtonDown:
    case kWmRButtonUp:
      key_event(host, kDikMouseRight, message == kWmRButtonDown);
      return;
    default:
      return;
  }
}

std::optional<uint8_t> dik_from_scancode(uint32_t scancode) {
  // Scancodes 40 to 100, in order: return, escape, backspace, tab, space, the
  // symbol keys, caps lock, F1 to F12, the navigation block and the keypad.
  static constexpr uint8_t kMain[] = {
      0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34,
      0x35,                                                                          // 40..56
      0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,  // 57..69
      0xB7, 0x46, 0xC5, 0xD2, 0xC7, 0xC9, 0xD3, 0xCF, 0xD1, 0xCD, 0xCB, 0xD0, 0xC8,  // 70..82
      0x45, 0xB5, 0x37, 0x4A, 0x4E, 0x9C, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47,
      0x48, 0x49, 0x52, 0x53,  // 83..99
      0x56,                    // 100
  };
  static_assert(sizeof kMain == 61);
  // Scancodes 224 to 231: left ctrl, shift, alt, GUI, then the right ones.
  static constexpr uint8_t kModifiers[] = {0x1D, 0x2A, 0x38, 0xDB, 0x9D, 0x36, 0xB8, 0xDC};
  if (scancode >= 4 && scancode <= 29) return kLetterDik[scancode - 4];
  if (scancode >= 30 && scancode <= 39) return static_cast<uint8_t>(0x02 + (scancode - 30));
  if (scancode >= 40 && scancode <= 100) return kMain[scancode - 40];
  if (scancode >= 224 && scancode <= 231) return kModifiers[scancode - 224];
  return std::nullopt;
}

GuestFn dinput_resolve(std::string_view name) {
  if (name == "DirectInputCreateA") return emulated<Stdcall, DirectInputCreateA>;
  return nullptr;
}

}  // namespace recomp
