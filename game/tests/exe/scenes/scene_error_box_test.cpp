// The error box reporter: the toolkit's message handler that shows errors in
// a Yes/No message box.
#include <algorithm>
#include <string>
#include <vector>

#include "exe/shell/window_helpers.h"
#include "scenes/scene_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

class ErrorBoxTest : public PlantedScenesTest {
 protected:
  static constexpr uint32_t kReporter = 0x09500000u;
  static constexpr uint32_t kTable = 0x09500100u;
  static constexpr uint32_t kStyles = 0x09500200u;
  static constexpr uint32_t kLine = 0x09500300u;
  static constexpr uint32_t kError = 0x09500400u;
  static constexpr uint32_t kCopies = 0x09510000u;  // text copies handed out
  static constexpr uint32_t kPrefixes = 0x09520000u;
  static constexpr uint32_t kDispatcher = 0x09530000u;
  static constexpr uint32_t kWindow = 0x0000beefu;
  static constexpr uint32_t kFakes = 0x09540000u;

  ErrorBoxTest() {
    SceneImageData& data = scene_image_data();
    data.error_box_reporter = kReporter;
    data.error_box_reporter_table = kTable;
    data.error_box_line = plant_cstr(kLine, "\nGo on?");
    data.error_box_styles = kStyles;
    plant_dwords(kStyles, {0x10, 0x20, 0x30, 0x40, 0x50});
    plant_dwords(kTable, {0x0950a000, 0x0950a010, 0x0950a020});

    // The toolkit: every call recorded by name.
    entry(0x11001046, "handler", 0);
    entry(0x1100131b, "~handler", 0);
    entry(0x1100147e, "format", 8);
    // On entry the return address lies at esp and the first argument at esp + 4. The result moves
    // 8 bytes per step of the argument: 2 gives kPrefixes + 16.
    entry(0x110010dc, "prefix", 4, [](GuestContext& c) { c.eax = kPrefixes + 8 * c.read32(c.esp + 4); });
    entry(0x1100107d, "mute", 0, [](GuestContext& c) { c.eax = c.ecx; });
    slot(0x525714, "string", 8);
    slot(0x525718, "append", 8);
    slot(0x52571c, "~string", 0);
    // Each copy gets its own 0x100 bytes, so the first (kCopies) and the second (kCopies + 0x100)
    // can be told apart in the box's arguments and in the deletes.
    slot(0x525724, "copy", 0, [this](GuestContext& c) { c.eax = kCopies + 0x100 * copies++; });
    slot(0x525728, "sink", 0, [](GuestContext& c) { c.eax = kDispatcher; });
    // The freed address becomes part of the recorded name, so the tests check which storage is
    // freed and when.
    fake(0x4ae7a0).does([this](GuestContext& c) { calls.push_back("delete " + std::to_string(c.read32(c.esp + 4))); });
    active = &fake(0x0954f000).pops(0).returns(kWindow);
    host().import_keys["user32.dll!GetActiveWindow"] = 0x0954f000;
    box = &fake(0x0954f010).pops(16).does([this](GuestContext& c) {
      calls.push_back("box");
      c.eax = answer;
    });
    plant32(kMessageBoxASlot, 0x0954f010);
  }

  // The body runs before esp moves, because it may still read its arguments from the stack.
  // Afterwards 4 bytes for the return address and `pops` bytes of arguments are dropped.
  void entry(uint32_t at, const std::string& name, uint32_t pops, std::function<void(GuestContext&)> body = nullptr) {
    install_function(at, [this, name, pops, body](GuestContext& c) {
      calls.push_back(name);
      if (body) body(c);
      c.esp += 4 + pops;
    });
  }
  // For calls made through a pointer: `at` holds an address and not code, so the function goes
  // elsewhere and its address is planted there. The low twelve bits spread the targets: 0x525714
  // gives kFakes + 0x714 * 4 = kFakes + 0x1c50.
  void slot(uint32_t at, const std::string& name, uint32_t pops, std::function<void(GuestContext&)> body = nullptr) {
    const uint32_t target = kFakes + (at & 0xfff) * 4;
    entry(target, name, pops, body);
    plant32(at, target);
  }
  // An error record of the level `code`, reported through the reporter's class table.
  void report(int32_t code) {
    plant32(kError, static_cast<uint32_t>(code));
    ConstructErrorBoxReporter(ctx);
    // Drops the "handler" entry of the construction, so the expected lists begin with the
    // reporting itself.
    calls.clear();
    call_virtual<void(uint32_t, uint32_t)>(ctx, kReporter, 4, kError);
  }

  std::vector<std::string> calls;
  uint32_t copies = 0;
  uint32_t answer = 6;  // Yes
  testkit::Fake* active = nullptr;
  testkit::Fake* box = nullptr;
};

TEST_F(ErrorBoxTest, TheReporterBecomesTheToolkitsHandler) {
  ConstructErrorBoxReporter(ctx);
  EXPECT_EQ(calls, (std::vector<std::string>{"handler"}));
  EXPECT_EQ(ctx.read32(kReporter), kTable);
}

TEST_F(ErrorBoxTest, AYesShowsTheBoxOnceAndCallsNothingMore) {
  report(0);
  // Both copies are deleted after "box", since the box reads its text and title from them.
  EXPECT_EQ(calls, (std::vector<std::string>{"format", "string", "append", "~string", "prefix", "copy", "copy", "box",
                                             "delete " + std::to_string(kCopies), "delete " + std::to_string(kCopies + 0x100),
                                             "~string"}));
  ASSERT_EQ(box->count(), 1u);
  const auto& shown = box->last();
  EXPECT_EQ(shown.arg(1), kWindow);
  EXPECT_EQ(shown.arg(2), kCopies + 0x100);  // the joined text
  EXPECT_EQ(shown.arg(3), kCopies);          // the level's title
  // MB_YESNO and MB_SETFOREGROUND, joined with the planted style of code 0.
  EXPECT_EQ(shown.arg(4), 4u | 0x10000u | 0x10u);
}

TEST_F(ErrorBoxTest, TheStyleFollowsTheCode) {
  struct Case {
    int32_t code;
    uint32_t style;
    bool titled;
  };
  // Codes 0 to 4 pick from the five planted styles, so code 2 gives the third, 0x30. Codes 5 and
  // -1 lie outside and add no style bits. Code 4 has a style but no title.
  for (const Case& c : {Case{1, 0x20, true}, Case{2, 0x30, true}, Case{4, 0x50, false}, Case{5, 0, false},
                        Case{-1, 0, false}}) {
    SCOPED_TRACE(c.code);
    report(c.code);
    EXPECT_EQ(box->last().arg(4), 4u | 0x10000u | c.style);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "prefix"), c.titled ? 1 : 0);
    if (!c.titled) {
      // Without a title the caption is null, and no prefix is looked up.
      EXPECT_EQ(box->last().arg(3), 0u);
    }
  }
}

TEST_F(ErrorBoxTest, ANoMutesTheToolkit) {
  answer = 7;
  report(1);
  // The No is acted on straight after the box and before the copies are freed; the cleanup is the
  // same as after a Yes.
  EXPECT_EQ(calls, (std::vector<std::string>{"format", "string", "append", "~string", "prefix", "copy", "copy", "box",
                                             "sink", "mute", "delete " + std::to_string(kCopies),
                                             "delete " + std::to_string(kCopies + 0x100), "~string"}));
}

TEST_F(ErrorBoxTest, DeletingFreesTheStorageOnlyWhenAsked) {
  ConstructErrorBoxReporter(ctx);
  calls.clear();
  // The argument is the flag for freeing: 0 runs the destructor alone, and the reporter's address
  // is returned in both cases.
  EXPECT_EQ(call_virtual<uint32_t(uint32_t, uint32_t)>(ctx, kReporter, 0, 0u), kReporter);
  EXPECT_EQ(calls, (std::vector<std::string>{"~handler"}));
  calls.clear();
  EXPECT_EQ(DeleteErrorBoxReporter(ctx, kReporter, 1), kReporter);
  EXPECT_EQ(calls, (std::vector<std::string>{"~handler", "delete " + std::to_string(kReporter)}));
}

}  // namespace
}  // namespace game::exe::test
