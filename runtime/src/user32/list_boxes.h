// The game's child windows: every window CreateWindowExA makes after the
// main window is hidden, and only list boxes and combo boxes do anything.
// Each keeps its list of texts, sorted when its style asks for it, and
// answers the list messages the game sends (reset, add, text, text length,
// count); other messages answer 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cpu/guest_context.h"

namespace recomp {

inline constexpr uint32_t kLbAddString = 0x0180;
inline constexpr uint32_t kLbResetContent = 0x0184;
inline constexpr uint32_t kLbGetText = 0x0189;
inline constexpr uint32_t kLbGetTextLen = 0x018A;
inline constexpr uint32_t kLbGetCount = 0x018B;
inline constexpr uint32_t kCbAddString = 0x0143;
inline constexpr uint32_t kCbGetCount = 0x0146;
inline constexpr uint32_t kCbGetLbText = 0x0148;
inline constexpr uint32_t kCbGetLbTextLen = 0x0149;
inline constexpr uint32_t kCbResetContent = 0x014B;
inline constexpr uint32_t kLbsSort = 0x0002;
inline constexpr uint32_t kCbsSort = 0x0100;
inline constexpr int32_t kLbErr = -1;
inline constexpr int32_t kLbErrSpace = -2;

// A list holds at most this many texts (the limit of the platform's list
// boxes); an addition beyond it answers LB_ERRSPACE.
inline constexpr size_t kListItemLimit = 32767;
// Texts are read from the guest up to this many bytes.
inline constexpr uint32_t kListTextLimit = 65535;

enum class ChildKind { other, list_box, combo_box };

struct ChildWindow {
  ChildKind kind = ChildKind::other;
  bool sorted = false;
  std::vector<std::string> items;  // raw bytes of each text, no terminator
};

struct ChildWindows {
  std::unordered_map<uint32_t, ChildWindow> windows;
};

// The run's child windows, made on first use.
ChildWindows& child_windows(GuestContext& ctx);

// Records the child window `handle` of class `class_name` (a text or an
// atom below 0x10000) and `style`.
void add_child_window(GuestContext& ctx, uint32_t handle, uint32_t class_name, uint32_t style);
// Forgets the child window; false when there is none by that handle.
bool remove_child_window(GuestContext& ctx, uint32_t handle);
// The answer of a child window to a message, or nothing when `handle` is
// not one of them.
std::optional<uint32_t> child_window_message(GuestContext& ctx, uint32_t handle, uint32_t message, uint32_t wparam,
                                             uint32_t lparam);

}  // namespace recomp
