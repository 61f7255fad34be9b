// The hidden child windows: list boxes and combo boxes made after the main
// window keep their texts (sorted when their style says so) and answer the
// list messages; other child windows answer 0; destroying one forgets it.
#include <string>
#include <vector>

#include "user32/list_boxes.h"
#include "input_test.h"

namespace {
using namespace recomp;
using namespace recomp::input_test;

constexpr uint32_t kClass = kScratch;
constexpr uint32_t kListText = kScratch + 0x100;
constexpr uint32_t kListOut = kScratch + 0x1000;

class ListBoxTest : public InputTest {
 protected:
  ListBoxTest() { host().main_window = 0x1000; }  // the main window is open

  uint32_t create(std::string_view class_name, uint32_t style) {
    plant_cstr(kClass, class_name);
    return user32("CreateWindowExA", 0u, kClass, 0u, style, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u);
  }
  int32_t send(uint32_t window, uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0) {
    return static_cast<int32_t>(user32("SendMessageA", window, message, wparam, lparam));
  }
  int32_t add(uint32_t window, std::string_view text, uint32_t message = kLbAddString) {
    plant_cstr(kListText, text);
    return send(window, message, 0, kListText);
  }
  // Every text in order, read back through the messages.
  std::vector<std::string> texts(uint32_t window, bool combo = false) {
    std::vector<std::string> out;
    const int32_t count = send(window, combo ? kCbGetCount : kLbGetCount);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t length = send(window, combo ? kCbGetLbTextLen : kLbGetTextLen, static_cast<uint32_t>(i));
      guest_fill(ctx, kListOut, 0xEE, 64);
      EXPECT_EQ(send(window, combo ? kCbGetLbText : kLbGetText, static_cast<uint32_t>(i), kListOut), length);
      EXPECT_EQ(ctx.read8(kListOut + static_cast<uint32_t>(length)), 0);  // terminated
      out.push_back(read_guest_bytes_until_nul(ctx, kListOut, 64));
    }
    return out;
  }
};

TEST_F(ListBoxTest, AListBoxKeepsItsTextsInOrderOfAddition) {
  const uint32_t list = create("LISTBOX", 0);
  EXPECT_NE(list, host().main_window);
  EXPECT_EQ(send(list, kLbGetCount), 0);
  EXPECT_EQ(add(list, "zulu"), 0);
  EXPECT_EQ(add(list, "alpha"), 1);
  EXPECT_EQ(add(list, ""), 2);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"zulu", "alpha", ""}));
  EXPECT_EQ(send(list, kLbGetTextLen, 1), 5);
}

TEST_F(ListBoxTest, ASortedListInsertsWithoutRegardToCase) {
  const uint32_t list = create("ListBox", kLbsSort);
  EXPECT_EQ(add(list, "delta"), 0);
  EXPECT_EQ(add(list, "Bravo"), 0);
  EXPECT_EQ(add(list, "charlie"), 1);
  EXPECT_EQ(add(list, "BRAVO"), 1);  // after the equal text already there
  EXPECT_EQ(add(list, "alpha"), 0);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"alpha", "Bravo", "BRAVO", "charlie", "delta"}));

  // The letters' range at its ends: "Z" and "A" sort as "z" and "a", after
  // and before "_" and "`"; "@" and "[" are no letters.
  const uint32_t ends = create("ListBox", kLbsSort);
  for (const char* t : {"Zulu", "_under", "[bracket", "Alpha", "`tick", "@at"}) add(ends, t);
  EXPECT_EQ(texts(ends), (std::vector<std::string>{"@at", "[bracket", "_under", "`tick", "Alpha", "Zulu"}));
}

TEST_F(ListBoxTest, ResetEmptiesOnlyItsOwnList) {
  const uint32_t first = create("LISTBOX", kLbsSort);
  const uint32_t second = create("LISTBOX", 0);
  add(first, "one");
  add(second, "two");
  EXPECT_EQ(send(first, kLbResetContent), 0);
  EXPECT_EQ(send(first, kLbGetCount), 0);
  EXPECT_EQ(texts(second), (std::vector<std::string>{"two"}));
}

TEST_F(ListBoxTest, ReadingOutsideTheListAnswersAnErrorAndWritesNothing) {
  const uint32_t list = create("LISTBOX", 0);
  add(list, "only");
  guest_fill(ctx, kListOut, 0xEE, 8);
  for (uint32_t index : {1u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(send(list, kLbGetText, index, kListOut), kLbErr) << index;
    EXPECT_EQ(send(list, kLbGetTextLen, index), kLbErr) << index;
  }
  EXPECT_EQ(send(list, kLbGetText, 0, 0), kLbErr);  // no buffer
  EXPECT_EQ(ctx.read32(kListOut), 0xEEEEEEEEu);
}

TEST_F(ListBoxTest, AFullListRefusesMoreTexts) {
  const uint32_t list = create("LISTBOX", 0);
  child_windows(ctx).windows[list].items.resize(kListItemLimit);
  EXPECT_EQ(add(list, "one more"), kLbErrSpace);
  EXPECT_EQ(send(list, kLbGetCount), static_cast<int32_t>(kListItemLimit));
}

TEST_F(ListBoxTest, AComboBoxAnswersItsOwnMessages) {
  const uint32_t combo = create("COMBOBOX", kCbsSort);
  EXPECT_EQ(add(combo, "b", kCbAddString), 0);
  EXPECT_EQ(add(combo, "a", kCbAddString), 0);
  EXPECT_EQ(add(combo, "c", kLbAddString), 0);  // a list-box message means nothing to it
  EXPECT_EQ(texts(combo, true), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(send(combo, kCbResetContent), 0);
  EXPECT_EQ(send(combo, kCbGetCount), 0);
}

TEST_F(ListBoxTest, OtherWindowsAndUnknownHandlesAnswerZero) {
  const uint32_t button = create("BUTTON", kLbsSort);
  plant32(kListOut, 0x12345678);
  for (uint32_t window : {button, 0u, 0xABC0u}) {
    EXPECT_EQ(add(window, "text"), 0) << window;
    EXPECT_EQ(send(window, kLbGetCount), 0) << window;
    EXPECT_EQ(send(window, kLbGetText, 0, kListOut), 0) << window;
  }
  EXPECT_EQ(ctx.read32(kListOut), 0x12345678u);

  // A class given as an atom is no list either.
  const uint32_t atom = user32("CreateWindowExA", 0u, 0xC001u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u);
  EXPECT_EQ(add(atom, "text"), 0);
  EXPECT_EQ(send(atom, kLbGetCount), 0);
}

TEST_F(ListBoxTest, DestroyingAChildWindowForgetsItOnce) {
  const uint32_t list = create("LISTBOX", 0);
  add(list, "kept");
  EXPECT_EQ(user32("DestroyWindow", list), 1u);
  EXPECT_EQ(user32("DestroyWindow", list), 0u);
  EXPECT_EQ(send(list, kLbGetCount), 0);
  EXPECT_TRUE(child_windows(ctx).windows.empty());

  // A new list starts empty under a new handle.
  const uint32_t again = create("LISTBOX", 0);
  EXPECT_NE(again, list);
  EXPECT_EQ(send(again, kLbGetCount), 0);
}

}  // namespace
