// DirectInput: the keyboard as 256 key bytes and the mouse as relative
// motion and buttons, both polled by the game. Every key and mouse button
// that reaches the game as a window message is fed here too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace recomp {

struct GuestContext;
struct HostState;

// Key codes 0..255 are DirectInput key codes; the mouse buttons follow.
inline constexpr uint32_t kDikMouseLeft = 256;
inline constexpr uint32_t kDikMouseRight = 257;
inline constexpr uint32_t kDikKeyCount = 260;

// A release is held back until the key has been down this long, so a poll
// made soon after a short press still sees it.
inline constexpr uint64_t kMinKeyDownNs = 60'000'000;

struct DInputState {
  std::array<uint8_t, kDikKeyCount> keys{};                  // 0x80 while down
  std::unordered_map<uint32_t, uint64_t> press_times;        // key -> latest press
  std::vector<std::pair<uint32_t, uint64_t>> pending_releases;  // (key, when), in order
  std::unordered_map<uint32_t, bool> devices;                // object -> is keyboard
  int32_t last_x = 0, last_y = 0;                            // cursor at the last mouse poll
  bool has_last_position = false;
  uint32_t direct_input_vtable = 0;                          // built on first use
  uint32_t device_vtable = 0;
};

// The run's state, made on first use.
DInputState& dinput_state(HostState& host);

// Presses or releases one key (0..259); a release comes at once only when
// the key has been down for kMinKeyDownNs.
void key_event(HostState& host, uint32_t key, bool pressed);
// Feeds a keyboard or mouse-button window message to the key state.
void dinput_from_message(HostState& host, uint32_t message, uint32_t wparam);
// The DirectInput key code of a physical key (SDL scancode), if it has one.
std::optional<uint8_t> dik_from_scancode(uint32_t scancode);

}  // namespace recomp
