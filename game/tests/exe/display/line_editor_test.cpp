// The one-line editor driven by typed characters: each sequence of WM_CHAR
// messages gives the answers, the edited text, the caller's display text and
// whether the edit still runs. The character mapper is the real one, over
// case tables planted in the image; fonts measure 10 pixels a character.
#include "exe/display/line_editor.h"

#include <string>
#include <vector>

#include "exe/common/window_messages.h"
#include "exe/display/fonts.h"
#include "exe/shell/window_helpers.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr uint32_t kDisplay = 0x08000000u;
constexpr uint32_t kStatus = 0x08001000u;
constexpr uint32_t kKeyData = 0x001C0001u;
constexpr int32_t kEditorFont = 4;
constexpr uint32_t kGlyphWidth = 10;

// ApplyEditKey's bodies, lowest in the code first, and EditTextLine's.
constexpr uint32_t kClearBody = 0x439110, kDeleteBody = 0x439150, kStatus1Body = 0x439190, kStatus2Body = 0x4391a0,
                   kRefuseBody = 0x4391b0;
constexpr uint32_t kContinueBody = 0x439390, kRestoreBody = 0x4393b0, kFinishBody = 0x4393d0;

// The control characters the screens' players type.
constexpr char kBackspace = 8, kTab = 9, kEnter = 13, kCtrlX = 24, kEscape = 27;

class LineEditorTest : public recomp::testkit::GuestTest {
 protected:
  LineEditorTest() {
    // The character mapper: backspace gives code 1, enter 2, escape 4,
    // ctrl-X 5 and tab 0; every other character 8..27 stays itself.
    plant_dwords(kCharCaseTable, {0x47efbb, 0x47efc8, 0x47efd5, 0x47efe2, 0x47efef, 0x47effc});
    for (uint32_t c = 8; c <= 27; ++c) plant8(kCharCodeBytes + c - 8, 5);
    plant8(kCharCodeBytes + kBackspace - 8, 0);
    plant8(kCharCodeBytes + kEnter - 8, 4);
    plant8(kCharCodeBytes + kEscape - 8, 1);
    plant8(kCharCodeBytes + kCtrlX - 8, 2);
    plant8(kCharCodeBytes + kTab - 8, 3);

    // Code 1 deletes, 2 gives status 1, 4 status 2, 5 clears; the rest refuse.
    plant_dwords(kEditKeyCaseTable, {kDeleteBody, kStatus1Body, kStatus2Body, kClearBody, kRefuseBody});
    for (uint32_t code = 1; code <= 12; ++code) plant8(kEditKeyBytes + code - 1, 4);
    plant8(kEditKeyBytes + 0, 0);
    plant8(kEditKeyBytes + 1, 1);
    plant8(kEditKeyBytes + 3, 2);
    plant8(kEditKeyBytes + 4, 3);
    // Statuses 0 and 3 go on, 1 finishes, 2 restores.
    plant_dwords(kEditStatusCaseTable, {kContinueBody, kFinishBody, kRestoreBody, kContinueBody});

    plant_cstr(kEditCursorMark, "_");
    plant_cstr(kEditCancelledText, "");

    stand_in(MeasureFontText, [this](GuestContext& c, int32_t slot, uint32_t text, uint32_t width_out) {
      measured_slots.push_back(slot);
      if (slot != kEditorFont) return 0;
      c.write32(width_out, kGlyphWidth * static_cast<uint32_t>(recomp::read_guest_bytes_until_nul(c, text, 400).size()));
      return 1;
    });
  }

  // The caller's set-up of an edit.
  void start(const std::string& text, uint32_t max_length = 25, uint32_t max_width = 250, bool digits = false) {
    plant32(kEditLineActive, 1);
    plant8(kEditLineCallerByte, 0);
    plant32(kEditLineMaxWidth, max_width);
    plant32(kEditLineMaxLength, max_length);
    plant32(kEditLineFont, kEditorFont);
    plant32(kEditLineDigitsOnly, digits ? 1 : 0);
    plant_cstr(kEditLineSaved, text);
    plant_cstr(kEditLineBuffer, text);
    plant_cstr(kDisplay, text + "_");
  }

  std::vector<int32_t> type(const std::string& keys, uint32_t message = wm::kWmChar) {
    std::vector<int32_t> answers;
    for (char k : keys)
      answers.push_back(call(EditTextLine, message, static_cast<uint32_t>(static_cast<uint8_t>(k)), kKeyData, kDisplay));
    return answers;
  }

  std::string text(uint32_t at) { return recomp::read_guest_bytes_until_nul(ctx, at, 400); }

  std::vector<int32_t> measured_slots;
};

struct Sequence {
  const char* what;
  std::string initial;
  uint32_t max_length, max_width;
  bool digits;
  std::string keys;
  std::vector<int32_t> answers;
  std::string buffer, display;
  bool running;
};

TEST_F(LineEditorTest, KeySequences) {
  const std::string bs(1, kBackspace), enter(1, kEnter), esc(1, kEscape), clear(1, kCtrlX), tab(1, kTab);
  const Sequence sequences[] = {
      {"append", "AB", 25, 250, false, "C", {1}, "ABC", "ABC_", true},
      {"type a name", "", 25, 250, false, "Bo b", {1, 1, 1, 1}, "Bo b", "Bo b_", true},
      {"underscore refused", "AB", 25, 250, false, "_", {0}, "AB", "AB_", true},
      {"tab maps to no character", "AB", 25, 250, false, tab, {0}, "AB", "AB_", true},
      {"length limit", "ABC", 3, 250, false, "D", {0}, "ABC", "ABC_", true},
      {"up to the length limit", "A", 3, 250, false, "BCD", {1, 1, 0}, "ABC", "ABC_", true},
      // growing would overrun the caller's display field, sized for the limit
      {"longer than the limit: no growth", "ABCDE", 3, 250, false, "F" + bs + "F", {0, 1, 0}, "ABCD", "ABCD_", true},
      {"longer than the limit, below 161: no growth either", std::string(64, 'A'), 25, 100000, false, "B", {0},
       std::string(64, 'A'), std::string(64, 'A') + "_", true},
      {"width limit", "ABC", 25, 35, false, "D", {0}, "ABC", "ABC_", true},
      {"width limit exactly met", "ABC", 25, 40, false, "D", {1}, "ABCD", "ABCD_", true},
      {"digits only", "1", 25, 250, true, "7A", {1, 0}, "17", "17_", true},
      {"digits from 0 to 9", "", 25, 250, true, "/0:9", {0, 1, 0, 1}, "09", "09_", true},
      {"delete", "ABC", 25, 250, false, bs + bs, {1, 1}, "A", "A_", true},
      {"delete on empty", "", 25, 250, false, bs, {1}, "", "_", true},
      {"delete stops at a final underscore", "AB_", 25, 250, false, bs, {0}, "AB_", "AB__", true},
      {"clear keeps a name's first two", "A_BC", 25, 250, false, clear, {1}, "A_", "A__", true},
      {"clear empties", "ABC", 25, 250, false, clear + "X", {1, 1}, "X", "X_", true},
      {"enter finishes", "AB", 25, 250, false, "C" + enter + "D", {1, 1, 0}, "ABC", "ABC", false},
      {"escape restores", "AB", 25, 250, false, "CD" + esc + "E", {1, 1, 1, 0}, "AB", "AB", false},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.what);
    start(s.initial, s.max_length, s.max_width, s.digits);
    EXPECT_EQ(type(s.keys), s.answers);
    EXPECT_EQ(text(kEditLineBuffer), s.buffer);
    EXPECT_EQ(text(kDisplay), s.display);
    EXPECT_EQ(ctx.read32(kEditLineActive) != 0, s.running);
  }
}

// The cursor mark is a short text of the image: a longer one is cut at 31.
TEST_F(LineEditorTest, ALongCursorMarkIsCut) {
  plant_cstr(kEditCursorMark, std::string(40, 'm'));
  start("AB");
  type("C");
  EXPECT_EQ(text(kDisplay), "ABC" + std::string(31, 'm'));
}

TEST_F(LineEditorTest, RestorePutsBackTheStartAndEmptiesTheSavedText) {
  plant_cstr(kEditCancelledText, "-");
  start("Rex");
  type("ter" + std::string(1, kEscape));
  EXPECT_EQ(text(kEditLineBuffer), "Rex");
  EXPECT_EQ(text(kEditLineSaved), "-");
  EXPECT_EQ(text(kDisplay), "Rex");
  EXPECT_EQ(ctx.read32(kEditLineActive), 0u);
}

TEST_F(LineEditorTest, MessagesItDoesNotTake) {
  start("AB");
  EXPECT_EQ(type("C", 0x100), std::vector<int32_t>{0});        // WM_KEYDOWN
  EXPECT_EQ(type("C", 0x10102), std::vector<int32_t>{1});      // only the low word is the message
  plant32(kEditLineActive, 0);
  EXPECT_EQ(type("D"), std::vector<int32_t>{0});
  EXPECT_EQ(text(kEditLineBuffer), "ABC");
  EXPECT_EQ(text(kDisplay), "ABC_");
}

TEST_F(LineEditorTest, TheBufferHoldsAtMost161Characters) {
  start(std::string(160, 'a'), 1000, 100000);
  EXPECT_EQ(type("bc"), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(text(kEditLineBuffer), std::string(160, 'a') + "b");
  // A caller that filled the buffer without a terminator: it is read as its
  // 161 characters, and a deletion ends it.
  start("");
  for (uint32_t i = 0; i < kEditLineBufferSize; ++i) plant8(kEditLineBuffer + i, 'z');
  EXPECT_EQ(type("y"), std::vector<int32_t>{0});
  EXPECT_EQ(type(std::string(1, kBackspace)), std::vector<int32_t>{1});
  EXPECT_EQ(text(kEditLineBuffer), std::string(160, 'z'));
}

TEST_F(LineEditorTest, WidthIsMeasuredWithTheEditFontAndABadSlotMeasuresNothing) {
  start("ABC", 25, 35);
  type("D");
  EXPECT_EQ(measured_slots, std::vector<int32_t>{kEditorFont});
  plant32(kEditLineFont, 99);
  EXPECT_EQ(type("D"), std::vector<int32_t>{1});
  EXPECT_EQ(text(kEditLineBuffer), "ABCD");
}

TEST_F(LineEditorTest, StatusBytes) {
  struct Case {
    uint32_t code;
    const char* initial;
    int32_t answer;
    uint8_t status;  // 0xEE: not written
    const char* buffer;
  } cases[] = {
      {'x', "AB", 1, kEditAppended, "ABx"},  {31, "AB", 0, kEditAppended, "AB"},  // refused, status still written
      {0x141, "AB", 1, kEditAppended, "ABA"},                                       // only the low byte is the code
      {1, "AB", 1, kEditShortened, "A"},     {1, "A_", 0, 0xEE, "A_"},
      {2, "AB", 1, kEditStatus1, "AB"},      {4, "AB", 1, kEditStatus2, "AB"},
      {5, "AB", 1, kEditShortened, ""},      {6, "AB", 0, 0xEE, "AB"},  {12, "AB", 0, 0xEE, "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    start(c.initial);
    plant8(kStatus, 0xEE);
    EXPECT_EQ(call(ApplyEditKey, c.code, kStatus), c.answer);
    EXPECT_EQ(ctx.read8(kStatus), c.status);
    EXPECT_EQ(text(kEditLineBuffer), c.buffer);
  }
}

TEST_F(LineEditorTest, AnImageWithOtherCaseTablesStopsTheRun) {
  start("AB");
  plant32(kEditKeyCaseTable + 16, kClearBody);  // four bodies, not five
  EXPECT_FATAL(call(ApplyEditKey, 1u, kStatus), "0x004390d0");
  plant32(kEditKeyCaseTable + 16, kRefuseBody);
  plant8(kEditKeyBytes + 0, 5);  // past the case table
  EXPECT_FATAL(call(ApplyEditKey, 1u, kStatus), "0x004390d0");
  plant32(kEditStatusCaseTable + 12, kFinishBody + 0x10);  // four bodies, not three
  EXPECT_FATAL(type("C"), "0x004392e0");
}

}  // namespace
}  // namespace game::exe::test
