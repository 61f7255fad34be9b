/*
 * Answers the list messages of the guest's child windows from lists of strings kept on the host.
 * The windows sit in a map by handle that hangs on the message queue; add_child_window fixes the
 * kind and the sort flag, and child_window_message later uses the kind to pick a table of message
 * numbers. List boxes and combo boxes then share list_message, error answers included.
 */
#include "user32/list_boxes.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "host/host_state.h"
#include "user32/messages.h"

namespace recomp {
namespace {

constexpr uint32_t kAtomLimit = 0x10000;

// Folds ASCII letters only, whatever the host's locale.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The platform sorts list texts without regard to case.
bool before(const std::string& a, const std::string& b) {
  // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<uint8_t>(fold(x)) < static_cast<uint8_t>(fold(y));
  });
}

// The sizes are compared first because std::equal reads as many characters of `want` as `name`
// has.
bool same_class(const std::string& name, std::string_view want) {
  return name.size() == want.size() &&
         std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) { return fold(a) == fold(b); });
}

// Message numbers, filled in by position below, so the order of the fields matters.
struct ListMessages {
  uint32_t add, reset, text, text_length, count;
};
constexpr ListMessages kListBoxMessages{kLbAddString, kLbResetContent, kLbGetText, kLbGetTextLen, kLbGetCount};
constexpr ListMessages kComboBoxMessages{kCbAddString, kCbResetContent, kCbGetLbText, kCbGetLbTextLen, kCbGetCount};

// Negative codes reach the guest as two's complement: -1 becomes 0xFFFFFFFF.
uint32_t answer(int32_t v) { return static_cast<uint32_t>(v); }

uint32_t list_message(GuestContext& ctx, ChildWindow& w, const ListMessages& m, uint32_t message, uint32_t wparam,
                      uint32_t lparam) {
  auto& items = w.items;
  if (message == m.add) {
    if (items.size() >= kListItemLimit) return answer(kLbErrSpace);
    std::string text = lparam == 0 ? std::string() : read_guest_bytes_until_nul(ctx, lparam, kListTextLimit);
    // The search needs a list already in order, which holds because this is where texts are
    // inserted. Equal texts go after those present: "B" added to "b", "D" gets index 1.
    const auto index = w.sorted ? std::upper_bound(items.begin(), items.end(), text, before) - items.begin()
                                : static_cast<std::ptrdiff_t>(items.size());
    items.insert(items.begin() + index, std::move(text));
    return static_cast<uint32_t>(index);
  }
  if (message == m.reset) {
    items.clear();
    return 0;
  }
  if (message == m.count) return static_cast<uint32_t>(items.size());
  if (message == m.text || message == m.text_length) {
    if (wparam >= items.size()) return answer(kLbErr);  // the caller's index: items[wparam] would read past the list
    const std::string& text = items[wparam];
    if (message == m.text) {
      if (lparam == 0) return answer(kLbErr);  // the text would be written at guest address 0
      copy_to_guest(ctx, lparam, text.data(), static_cast<uint32_t>(text.size()));
      // The guest's buffer needs one byte more than the length returned, for this terminator.
      ctx.write8(lparam + static_cast<uint32_t>(text.size()), 0);
    }
    return static_cast<uint32_t>(text.size());
  }
  return 0;
}

}  // namespace

ChildWindows& child_windows(GuestContext& ctx) {
  MessageQueue& queue = message_queue(*ctx.host);
  if (!queue.children) queue.children = std::make_shared<ChildWindows>();
  return *queue.children;
}

void add_child_window(GuestContext& ctx, uint32_t handle, uint32_t class_name, uint32_t style) {
  ChildWindow w;
  // A smaller value is an atom, not an address to read a name from; such a window stays of kind
  // `other`.
  if (class_name >= kAtomLimit) {
    const std::string name = read_guest_bytes_until_nul(ctx, class_name, 256);
    if (same_class(name, "LISTBOX")) {
      w.kind = ChildKind::list_box;
      w.sorted = (style & kLbsSort) != 0;
    } else if (same_class(name, "COMBOBOX")) {
      w.kind = ChildKind::combo_box;
      w.sorted = (style & kCbsSort) != 0;
    }
  }
  // A handle recorded before loses its old list.
  child_windows(ctx).windows[handle] = std::move(w);
}

bool remove_child_window(GuestContext& ctx, uint32_t handle) { return child_windows(ctx).windows.erase(handle) != 0; }

std::optional<uint32_t> child_window_message(GuestContext& ctx, uint32_t handle, uint32_t message, uint32_t wparam,
                                             uint32_t lparam) {
  auto& windows = child_windows(ctx).windows;
  const auto it = windows.find(handle);
  // No value means an unknown handle, which a caller can tell from a window that answers 0.
  if (it == windows.end()) return std::nullopt;
  ChildWindow& w = it->second;
  switch (w.kind) {
    case ChildKind::list_box: return list_message(ctx, w, kListBoxMessages, message, wparam, lparam);
    case ChildKind::combo_box: return list_message(ctx, w, kComboBoxMessages, message, wparam, lparam);
    case ChildKind::other: break;
  }
  return 0u;
}

}  // namespace recomp
