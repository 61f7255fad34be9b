// Event messages: opening, queueing, dismissing and closing through stand-ins
// of the markup routines and the mission script, the file names formatted by
// the emulated wsprintfA and the C runtime's sprintf, the box styles through
// the image's jump table, and the box routines on a small pixel buffer.
#include "exe/display/event_messages.h"

#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/display/fonts.h"
#include "exe/display/markup.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/process.h"
#include "exe/shell/text_banks.h"
#include "guest_test.h"
#include "loader/imports.h"
#include "test_memory.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Guest addresses for test data. The name, title and directory texts lie 0x1000 bytes apart, so
// even the 400-character name planted below stays clear of its neighbours. The pixel address must
// have room for a whole 640 x 480 bitmap.
constexpr uint32_t kEventName = 0x08000000u;
constexpr uint32_t kTitleText = 0x08001000u;
constexpr uint32_t kDirectoryText = 0x08002000u;
constexpr uint32_t kEventPixels = 0x08100000u;
constexpr int32_t kEventScriptBlock = 17;

// The box styles' blocks in the order the test's jump table names them.
constexpr uint32_t kStyleBlocks[4] = {0x43ed47u, 0x43ee2bu, 0x43eec2u, 0x43efbeu};

// A copy of the page record taken inside the ParseMarkupFile call. Later openings reuse the same
// guest record, so the tests compare these copies rather than guest memory.
struct Parse {
  std::string file;
  char key1, key2;
  int32_t x, y, width, height, font, indent;
  uint16_t colours[4];
};

// One recorded drawing call. Box routines and title text share this type, so a single vector keeps
// their order. A title entry has width and height 0 and packs two 16-bit colours into `colour`,
// the first in the high half.
struct Box {
  std::string what;
  int32_t x, y, width, height;
  uint32_t colour;
};

class EventMessageTest : public recomp::testkit::GuestTest {
 protected:
  EventMessageTest() {
    // File names go through real formatting, so the two import slots must hold callable functions
    // before any opener runs.
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
    plant_cstr(kLanguageName, "english");
    // Filled with a data path, language and name, this gives DATA5\events\english\intro.txt. The
    // .msg formats below have no separator after their first %s, because GetPathEntry's text
    // already ends in a backslash.
    plant_cstr(kEventFileFormat, "%s\\%s\\%s.txt");
    plant_cstr(kEventFileDirectory, "events");
    plant_cstr(kMessageFileFormat, "%s%s\\%s.msg");
    plant_cstr(kMessageFallbackFormat, "%s%s\\all.msg");
    // The table is indexed by the style number, 0 to 3, and the draw routine picks its box through
    // it. The order of the entries therefore decides which box a style gets.
    plant_dwords(kEventStyleJumpTable, {kStyleBlocks[0], kStyleBlocks[1], kStyleBlocks[2], kStyleBlocks[3]});

    stand_in(BuildDataPath, [this](GuestContext& c, uint32_t directory, uint32_t name) {
      return plant_cstr(kDirectoryText,
                        "DATA" + std::to_string(directory) + "\\" + recomp::read_guest_bytes_until_nul(c, name, 100));
    });
    stand_in(GetPathEntry, [this](GuestContext&, uint32_t directory) {
      return plant_cstr(kDirectoryText, "DATA" + std::to_string(directory) + "\\");
    });
    stand_in(FileExists, [this](GuestContext&, uint32_t) { return file_exists ? 1 : 0; });
    // Offsetting by 3 keeps font numbers and slots apart: font 0 becomes slot 3, which the page
    // must carry, and font 1 becomes slot 4, which titles are drawn with.
    stand_in(GetFont, [](GuestContext&, int32_t n) { return 3 + n; });
    stand_in(ParseMarkupFile, [this](GuestContext& c, int32_t s, uint32_t page, uint32_t height_out, uint32_t k1,
                                     uint32_t k2) {
      EXPECT_EQ(s, 2);
      EXPECT_EQ(height_out, kEventTextHeight);
      Parse p{recomp::read_guest_bytes_until_nul(c, page + kMarkupFileName, 300), static_cast<char>(k1),
              static_cast<char>(k2), c.read_i32(page + kMarkupX), c.read_i32(page + kMarkupY),
              c.read_i32(page + kMarkupWidth), c.read_i32(page + kMarkupHeight), c.read_i32(page + kMarkupFont),
              c.read_i32(page + kMarkupIndent), {}};
      for (uint32_t i = 0; i < 4; ++i) p.colours[i] = c.read16(page + kMarkupColours + 2 * i);
      parses.push_back(p);
      // A first key listed in `missing_keys` plays an entry that is not in the file. The attempt
      // is recorded before this check, so fallbacks can be counted, and the height stays unwritten
      // on failure.
      if (missing_keys.find(static_cast<char>(k1)) != std::string::npos) return 0;
      // The fixed text height of 60 is what the box sizes in the drawing tests are worked out
      // from.
      c.write32(height_out, 60);
      return 1;
    });
    stand_in(FreeEventPages, [this](GuestContext&, int32_t s) {
      frees.push_back(s);
      return free_result;
    });
    // The last three arguments are the counters for glyphs, words and lines, as they stand at the
    // moment of the call.
    stand_in(DrawMarkupPage, [this](GuestContext&, int32_t s, uint32_t pixels, int32_t pitch, int32_t a, int32_t b,
                                    int32_t c) {
      pages.push_back({s, a, b, c});
      EXPECT_EQ(pixels, kEventPixels);
      EXPECT_EQ(pitch, kScreenPitch);
      return 1;
    });
    stand_in(SetScriptEventVar, [this](GuestContext&, uint32_t letter, int32_t value) {
      events.push_back({static_cast<int32_t>(letter), value});
      return 1;
    });
    stand_in(GetMissionScriptBlock, [](GuestContext&) { return kEventScriptBlock; });
    stand_in(RunScript, [this](GuestContext&, int32_t block) {
      scripts.push_back(block);
      return 1;
    });
    // The tests use 1 for 5-6-5 pixels, 2 for 5-5-5, and 0 for a display that is neither.
    stand_in(IsRgb565, [this](GuestContext&) { return pixel_format; });
    stand_in(GetDisplayParam, [](GuestContext&, int32_t n) { return n == 2 ? 2 : 0; });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t c1, uint32_t c2, uint32_t, uint32_t, int32_t) {
      boxes.push_back({"title " + recomp::read_guest_bytes_until_nul(c, text, 200) + " font " + std::to_string(slot),
                       x, y, 0, 0, c1 << 16 | c2});
      return 1;
    });
  }

  // The box routines recorded instead of drawn.
  void record_boxes() {
    // Replaces the real box routines, so it has to run before the first draw whose boxes a test
    // wants to inspect. EventBoxTest leaves it out and exercises the real ones.
    stand_in(EventBoxTint, [this](GuestContext&, uint32_t, int32_t, int32_t x, int32_t y, int32_t w, int32_t h,
                                  uint32_t colour) { boxes.push_back({"tint", x, y, w, h, colour}); });
    stand_in(EventBoxDim, [this](GuestContext&, uint32_t, int32_t, int32_t x, int32_t y, int32_t w, int32_t h) {
      boxes.push_back({"dim", x, y, w, h, 0});
    });
    stand_in(EventBoxOutline, [this](GuestContext&, uint32_t, int32_t, int32_t x, int32_t y, int32_t w, int32_t h,
                                     uint32_t colour) { boxes.push_back({"outline", x, y, w, h, colour}); });
  }

  // Opens at 100, 200 with size 300 x 150. The drawing tests derive their expected coordinates
  // from this rectangle.
  int32_t open(const std::string& name = "intro", uint32_t style = 0, char k1 = 'A', char k2 = '1') {
    return call(OpenEventMessage, plant_cstr(kEventName, name), 100, 200, 300, 150, uint32_t(k1), uint32_t(k2), style);
  }
  // The rectangle 1, 2, 3, 4 and second key '9' differ from those of open(), so a message that
  // came from the queue can be recognised when it is parsed. The name buffer is overwritten by the
  // next call, so the queue must hold its own copy.
  int32_t queue(int32_t slot, const std::string& name, char k1 = 'Q') {
    return call(QueueEventMessage, slot, plant_cstr(kEventName, name), 1, 2, 3, 4, uint32_t(k1), uint32_t{'9'});
  }
  int32_t counter(uint32_t k) { return ctx.read_i32(event_counter(k)); }
  std::vector<int32_t> counters() { return {counter(0), counter(1), counter(2), counter(3)}; }
  std::string title() { return recomp::read_guest_bytes_until_nul(ctx, kEventTitle, 200); }

  std::vector<Parse> parses;
  std::vector<int32_t> frees;
  struct Page {
    int32_t s, glyphs, words, lines;
  };
  std::vector<Page> pages;
  std::vector<std::pair<int32_t, int32_t>> events;
  std::vector<int32_t> scripts;
  std::vector<Box> boxes;
  // Each character is a first key whose parse fails; "D*" makes both a dialog's entry and its
  // fallback fail.
  std::string missing_keys;
  int32_t free_result = 1;
  int32_t pixel_format = 1;
  bool file_exists = true;
};

// Goes through the four openers in turn without closing between them, so each one after the first
// also has to dismiss its predecessor. A counter of -1 is off and 1 is a fresh start: style 0
// starts counter 2, style 3 starts counters 1 and 3, and the dialog starts none.
TEST_F(EventMessageTest, EachOpenerSetsThePageItsStyleAndItsCounters) {
  ASSERT_EQ(open("intro", 0), 1);
  ASSERT_EQ(parses.size(), 1u);
  const Parse& p = parses[0];
  EXPECT_EQ(p.file, "DATA5\\events\\english\\intro.txt");
  EXPECT_EQ(p.key1, 'A');
  EXPECT_EQ(p.key2, '1');
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 200);
  EXPECT_EQ(p.width, 300);
  EXPECT_EQ(p.height, 150);
  EXPECT_EQ(p.font, 3);
  EXPECT_EQ(p.indent, 100);
  EXPECT_EQ(p.colours[0], 0xFFFF);
  EXPECT_EQ(p.colours[1], 0x632C);
  EXPECT_EQ(p.colours[2], 0);
  EXPECT_EQ(p.colours[3], 0);
  EXPECT_EQ(call(GetEventMessageWord), 1);
  EXPECT_EQ(ctx.read8(kEventStyle), 0u);
  EXPECT_EQ(counters(), (std::vector<int32_t>{-1, -1, 1, -1}));
  EXPECT_EQ(ctx.read_i32(kEventTextHeight), 60);

  ASSERT_EQ(call(OpenEventMessageForDialog, plant_cstr(kEventName, "dlg"), 1, 2, 3, 4, uint32_t{'D'}, uint32_t{'1'},
                 plant_cstr(kTitleText, "Dialog")), 1);
  EXPECT_EQ(frees, (std::vector<int32_t>{2})) << "the open message was dismissed first";
  EXPECT_EQ(ctx.read8(kEventStyle), 2u);
  EXPECT_EQ(counters(), (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(title(), "Dialog");

  // The 200-character title must come back as 127 characters, leaving one byte for the terminator.
  // Event number 42 is checked again at the end, once this message has been dismissed.
  ASSERT_EQ(call(OpenEventMessageAlt, plant_cstr(kEventName, "evt"), 1, 2, 3, 4, uint32_t{'E'}, uint32_t{'1'},
                 plant_cstr(kTitleText, std::string(200, 't')), 42), 1);
  EXPECT_EQ(ctx.read8(kEventStyle), 3u);
  EXPECT_EQ(counters(), (std::vector<int32_t>{-1, 1, -1, 1}));
  EXPECT_EQ(title(), std::string(127, 't')) << "the title is cut to its field";
  EXPECT_EQ(ctx.read_i32(kEventNumber), 42);
  EXPECT_EQ(ctx.read_i32(kEventDimFlag), 0);

  // The first pass dismisses the style-3 message and so runs its event; the second dismisses a
  // style-1 message and runs none. That is why one script run is expected after both. The flag
  // also picks the counters: 1 leaves all four off, 0 starts counters 1 and 3.
  for (int32_t dim : {1, 0}) {
    SCOPED_TRACE(dim);
    parses.clear();
    ASSERT_EQ(call(OpenMessageFile, plant_cstr(kEventName, "turn"), 1, 2, 3, 4, dim, uint32_t{'T'}, uint32_t{'1'}), 1);
    ASSERT_EQ(parses.size(), 1u);
    EXPECT_EQ(parses[0].file, "DATA5\\english\\turn.msg");
    EXPECT_EQ(ctx.read8(kEventStyle), 1u);
    EXPECT_EQ(ctx.read_i32(kEventDimFlag), dim);
    EXPECT_EQ(counters(), dim ? (std::vector<int32_t>{-1, -1, -1, -1}) : (std::vector<int32_t>{-1, 1, -1, 1}));
  }
  EXPECT_EQ(title(), std::string(127, 't')) << "only styles 2 and 3 write the title";
  EXPECT_EQ(scripts, (std::vector<int32_t>{kEventScriptBlock})) << "a style-3 message an opener dismisses runs its event";
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{'A', 42}}));
}

TEST_F(EventMessageTest, FallbacksAndFailuresOfOpening) {
  // The dialogs fall back to the entry "**".
  missing_keys = "D";
  // Key 'D' fails and '*' succeeds, so two parses are recorded for one successful opening.
  ASSERT_EQ(call(OpenEventMessageForDialog, plant_cstr(kEventName, "dlg"), 1, 2, 3, 4, uint32_t{'D'}, uint32_t{'1'},
                 plant_cstr(kTitleText, "T")), 1);
  ASSERT_EQ(parses.size(), 2u);
  EXPECT_EQ(parses[1].key1, '*');
  EXPECT_EQ(parses[1].key2, '*');
  missing_keys = "D*";
  EXPECT_EQ(call(OpenEventMessageForDialog, plant_cstr(kEventName, "dlg"), 1, 2, 3, 4, uint32_t{'D'}, uint32_t{'1'},
                 plant_cstr(kTitleText, "T")), 0);
  EXPECT_EQ(call(GetEventMessageWord), 0) << "a failed opening leaves the message closed";

  // A missing message file gives way to the language's one file.
  file_exists = false;
  // Key 'T' is not in `missing_keys`, so the parse succeeds and the changed file name comes from
  // the failed existence check alone.
  ASSERT_EQ(call(OpenMessageFile, plant_cstr(kEventName, "turn"), 1, 2, 3, 4, 0, uint32_t{'T'}, uint32_t{'1'}), 1);
  EXPECT_EQ(parses.back().file, "DATA5\\english\\all.msg");

  // The other openers fail when their entry is missing.
  missing_keys = "A";
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(call(GetEventMessageWord), 0);

  // A file name longer than the page's name field is refused, by every opener.
  missing_keys.clear();
  // The count is taken first to show that an overlong name is turned down before the markup parser
  // is called.
  const size_t parsed = parses.size();
  const uint32_t long_name = plant_cstr(kEventName, std::string(400, 'n'));
  // open() plants the same 400 characters at the same address, so `long_name` still points at
  // valid text for the calls that follow.
  EXPECT_EQ(open(std::string(400, 'n')), 0);
  EXPECT_EQ(call(OpenEventMessageAlt, long_name, 1, 2, 3, 4, uint32_t{'E'}, uint32_t{'1'}, plant_cstr(kTitleText, "T"),
                 7),
            0);
  EXPECT_EQ(call(OpenEventMessageForDialog, long_name, 1, 2, 3, 4, uint32_t{'D'}, uint32_t{'1'},
                 plant_cstr(kTitleText, "T")),
            0);
  EXPECT_EQ(parses.size(), parsed);
  EXPECT_EQ(call(GetEventMessageWord), 0);
}

TEST_F(EventMessageTest, TheQueueOpensOneMessagePerDismissal) {
  // Valid slots are 0 to 4. Numbers just outside on either side return 0 and must leave every slot
  // unused.
  EXPECT_EQ(queue(5, "five"), 0);
  EXPECT_EQ(queue(-1, "minus"), 0);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(ctx.read32(queued_event(k) + kQueuedUsed), 0u);
  // A marker byte directly behind the last slot. Filling slot 4 with a 200-character name must cut
  // the name to 127 characters and leave the marker as it was.
  plant_bytes(queued_event(5), {0x5A});
  ASSERT_EQ(queue(4, std::string(200, 'q')), 1);
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, queued_event(4) + kQueuedName, 300), std::string(127, 'q'));
  EXPECT_EQ(ctx.read8(queued_event(5)), 0x5A) << "nothing past the table";
  // The slots are filled in the order 4, 1, 3 but open as 1, 3, 4: the lowest used slot goes
  // first, whatever the order of queueing.
  ASSERT_EQ(queue(1, "one", 'B'), 1);
  ASSERT_EQ(queue(3, "three", 'C'), 1);

  // This call must also leave the queue alone, since slot 1 is still there to be opened by the
  // next dismissal.
  EXPECT_EQ(call(DismissEventMessage), 0) << "nothing is open";
  ASSERT_EQ(open(), 1);
  ASSERT_EQ(call(DismissEventMessage), 1);
  EXPECT_EQ(parses.back().file, "DATA5\\events\\english\\one.txt");
  EXPECT_EQ(parses.back().key1, 'B');
  EXPECT_EQ(parses.back().key2, '9');
  EXPECT_EQ(parses.back().x, 1);
  EXPECT_EQ(parses.back().height, 4);
  // A slot is released when its message opens; otherwise the next dismissal would open "one" again
  // instead of "three".
  EXPECT_EQ(ctx.read32(queued_event(1) + kQueuedUsed), 0u);
  EXPECT_EQ(call(GetEventMessageWord), 1);
  ASSERT_EQ(call(DismissEventMessage), 1);
  EXPECT_EQ(parses.back().file, "DATA5\\events\\english\\three.txt");

  // A queued message that cannot open.
  missing_keys = "q";
  // Slot 4 was queued with key 'Q', so its stored key is changed to one that fails. The slot is
  // released even though the opening fails, and the dismissal returns 0 with nothing open.
  plant_bytes(queued_event(4) + kQueuedKey1, {'q'});
  EXPECT_EQ(call(DismissEventMessage), 0);
  EXPECT_EQ(call(GetEventMessageWord), 0);
  EXPECT_EQ(ctx.read32(queued_event(4) + kQueuedUsed), 0u);
}

TEST_F(EventMessageTest, DismissingRunsTheEventOfAStyleThreeMessage) {
  const auto open_alt = [&](int32_t event) {
    return call(OpenEventMessageAlt, plant_cstr(kEventName, "evt"), 1, 2, 3, 4, uint32_t{'E'}, uint32_t{'1'},
                plant_cstr(kTitleText, "T"), event);
  };
  // Dismissal stores the event number in script variable 'A' and runs the mission's script block,
  // here 7 and block 17.
  ASSERT_EQ(open_alt(7), 1);
  ASSERT_EQ(call(DismissEventMessage), 1);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{'A', 7}}));
  EXPECT_EQ(scripts, (std::vector<int32_t>{kEventScriptBlock}));
  EXPECT_EQ(title(), "T") << "the title stays after dismissal";

  ASSERT_EQ(open_alt(-1), 1);
  ASSERT_EQ(call(DismissEventMessage), 1);
  EXPECT_EQ(scripts.size(), 1u) << "event number -1 runs nothing";

  // Pages that cannot be freed keep the message open.
  ASSERT_EQ(open_alt(8), 1);
  // With the pages still held, event 8 must not run either, so the script count stays at 1.
  free_result = 0;
  EXPECT_EQ(call(DismissEventMessage), 0);
  EXPECT_EQ(call(GetEventMessageWord), 1);
  EXPECT_EQ(scripts.size(), 1u);

  // Closing goes on regardless, empties the queue and runs no script.
  ASSERT_EQ(queue(2, "two"), 1);
  ASSERT_EQ(queue(0, "zero"), 1);
  ASSERT_EQ(queue(4, "four"), 1);
  // A nonzero word where one more slot's used flag would be. Clearing the queue one step too far
  // would wipe it.
  plant32(queued_event(kEventQueueSlots) + kQueuedUsed, 0x5a5a5a5au);  // behind the queue
  // `free_result` is still 0 here, so unlike the dismissal above, closing succeeds although the
  // pages could not be freed. Event 8 is dropped without running.
  EXPECT_EQ(call(CloseEventMessage), 1);
  EXPECT_EQ(call(GetEventMessageWord), 0);
  for (int32_t k : {0, 2, 4}) EXPECT_EQ(ctx.read32(queued_event(k) + kQueuedUsed), 0u) << k;
  EXPECT_EQ(ctx.read32(queued_event(kEventQueueSlots) + kQueuedUsed), 0x5a5a5a5au);
  EXPECT_EQ(scripts.size(), 1u);
  EXPECT_EQ(call(ReturnTwo), 2);
}

TEST_F(EventMessageTest, DrawingTheTextTheBoxAndTheCounters) {
  record_boxes();
  // A clip of one pixel shows that drawing resets the clip to the full 640 x 480 screen, even with
  // no message open.
  plant_dwords(kClipRect, {5, 5, 6, 6});
  EXPECT_EQ(call(DrawEventMessage, kEventPixels, kScreenPitch, 1), 1);
  EXPECT_EQ(ctx.read_i32(kClipLeft), 0);
  EXPECT_EQ(ctx.read_i32(kClipRight), 640);
  EXPECT_EQ(ctx.read_i32(kClipBottom), 480);
  EXPECT_TRUE(pages.empty()) << "nothing open, nothing drawn";

  ASSERT_EQ(open("intro", 1), 1);  // text height 60
  EXPECT_EQ(call(DrawEventMessage, kEventPixels, kScreenPitch, 0), 1);
  EXPECT_TRUE(boxes.empty()) << "box flag 0: the text only";
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].s, 2);
  EXPECT_EQ(pages[0].lines, 1);
  // The page was drawn with counter 2 at 1 and the counter now stands at 2, so it advances after
  // its value is passed on. Counters at -1 are not advanced.
  EXPECT_EQ(counters(), (std::vector<int32_t>{-1, -1, 2, -1}));

  call(DrawEventMessage, kEventPixels, kScreenPitch, 1);
  // The banner: a red band, a blue box under it, the outline round both.
  std::vector<std::string> drawn;
  for (const Box& b : boxes)
    drawn.push_back(b.what + " " + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) +
                    "x" + std::to_string(b.height) + " " + std::to_string(b.colour));
  // The page starts at 100 and is 300 wide; the boxes start 6 pixels further left and are 306
  // wide. The red band (82 is 'R') takes 20 rows and the blue box (66 is 'B') the other 40 of the
  // text's 60.
  EXPECT_EQ(drawn, (std::vector<std::string>{"tint 94,197 306x20 82", "tint 94,216 306x40 66",
                                             "outline 94,196 306x61 51200"}));

  // The title styles draw nothing without a title; with one, its text in font 1.
  boxes.clear();
  // Writing the style directly keeps the open page and its text height, so just the choice of box
  // changes.
  ctx.write8(kEventStyle, 0);
  call(DrawEventMessage, kEventPixels, kScreenPitch, 1);
  EXPECT_TRUE(boxes.empty());
  plant_cstr(kEventTitle, "Title");
  call(DrawEventMessage, kEventPixels, kScreenPitch, 1);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].colour, uint32_t{'G'});
  EXPECT_EQ(boxes[2].what, "title Title font 4");
  EXPECT_EQ(boxes[2].x, 100);
  // The title sits 8 rows above the page's top at 200. Its packed colours, 0xFFFF and 0x632C, are
  // the first two that the opener gave the page.
  EXPECT_EQ(boxes[2].y, 192);
  EXPECT_EQ(boxes[2].colour, 0xFFFF632Cu);

  // Style 3 dims the area when the dim flag is set.
  boxes.clear();
  ctx.write8(kEventStyle, 3);
  plant32(kEventDimFlag, 1);
  call(DrawEventMessage, kEventPixels, kScreenPitch, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].what, "dim");
  // Dimming covers the page's full height of 150, not the text height of 60 that the banner
  // follows.
  EXPECT_EQ(boxes[0].height, 150);

  // A style beyond 3 draws no box.
  boxes.clear();
  // Style 4 has no entry in the four-entry jump table, so it must be caught before the table is
  // read.
  ctx.write8(kEventStyle, 4);
  call(DrawEventMessage, kEventPixels, kScreenPitch, 1);
  EXPECT_TRUE(boxes.empty());

  // Counters stop at their limits.
  plant_dwords(kEventCounters, {49999, 4999, 5000, -1u});
  call(DrawEventMessage, kEventPixels, kScreenPitch, 0);
  EXPECT_EQ(counters(), (std::vector<int32_t>{50000, 5000, 5000, -1}));
  call(DrawEventMessage, kEventPixels, kScreenPitch, 0);
  EXPECT_EQ(counters(), (std::vector<int32_t>{50000, 5000, 5000, -1}));
}

TEST_F(EventMessageTest, TheDialogAndScriptStylesDrawTheirOwnBoxes) {
  record_boxes();
  ASSERT_EQ(open("intro", 1), 1);  // the page at 100, 200, 300 x 150; text height 60
  plant_cstr(kEventTitle, "Title");
  // Clears the records, switches the style in place and returns the drawing calls as text, in
  // order. Both styles are thus measured against the same page and title.
  auto drawn = [&](uint8_t style) {
    boxes.clear();
    ctx.write8(kEventStyle, style);
    call(DrawEventMessage, kEventPixels, kScreenPitch, 1);
    std::vector<std::string> out;
    for (const Box& b : boxes)
      out.push_back(b.what + " " + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) +
                    "x" + std::to_string(b.height) + " " + std::to_string(b.colour));
    return out;
  };
  // A dialog: blue box and its dark blue outline over the text, the title
  // just above and left of the page.
  EXPECT_EQ(drawn(2), (std::vector<std::string>{"tint 94,198 306x54 66", "outline 94,198 306x54 19",
                                                "title Title font 4 95,195 0x0 " + std::to_string(0xFFFF632Cu)}));
  // A script message without dimming: a red box four pixels narrower, with
  // its dark red outline, and no title.
  plant32(kEventDimFlag, 0);
  EXPECT_EQ(drawn(3), (std::vector<std::string>{"tint 94,196 302x56 82", "outline 94,196 302x56 24576"}));
}

// Runs the real box routines on guest pixels. The tint routine chooses its mask through a letter
// table and then a jump table, so both must be planted for either pixel format.
class EventBoxTest : public EventMessageTest {
 protected:
  EventBoxTest() {
    // Letters 'R', 'G', 'B' name entries 0..2 of both tables, 'C' entry 3, the rest entry 6.
    std::vector<uint8_t> letters(24, 6);
    // The table starts at 'B' and its 24 bytes reach 'Y'. 'X' is thus inside and leads to the
    // default entry 6, while 'Z' lies one past the end and must be handled without a lookup.
    letters['R' - 'B'] = 0, letters['G' - 'B'] = 1, letters['B' - 'B'] = 2, letters['C' - 'B'] = 3;
    plant_bytes(kTintLetters565, letters);
    plant_bytes(kTintLetters555, letters);
    plant_dwords(kTintJumpTable565, {0x43f347, 0x43f350, 0x43f359, 0x43f362, 0x43f36b, 0x43f374, 0x43f37d});
    // Entries 2 and 6 are the same as in the 5-6-5 table: blue is 0x001F in both formats, and the
    // default does not depend on the format.
    plant_dwords(kTintJumpTable555, {0x43f2ff, 0x43f308, 0x43f359, 0x43f311, 0x43f31a, 0x43f323, 0x43f37d});
  }
  void fill(uint16_t value) {
    for (uint32_t i = 0; i < 640 * 480; ++i) ctx.write16(kEventPixels + 2 * i, value);
  }
  // Pixels are 2 bytes wide, while the pitch is already in bytes and so is not doubled.
  uint16_t pixel(int32_t x, int32_t y) { return ctx.read16(kEventPixels + 2 * x + kScreenPitch * y); }
};

TEST_F(EventBoxTest, TintMasksEveryPixelOfTheRectangle) {
  const struct {
    int32_t format;
    uint32_t colour;
    // The value each pixel is ANDed with. Letters without a mask of their own, plain numbers such
    // as 0x07E0, and letters in format 0 are used as the mask directly.
    uint16_t mask;
  } cases[] = {
      {1, 'R', 0xF800}, {1, 'G', 0x07E0}, {1, 'B', 0x001F}, {1, 'C', 0x07FF}, {1, 'Z', 'Z'}, {1, 'X', 'X'},
      {2, 'R', 0x7C00}, {2, 'B', 0x001F}, {2, 'C', 0x03FF}, {1, 0x07E0, 0x07E0}, {0, 'R', 'R'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.colour);
    pixel_format = c.format;
    // On all-ones pixels the result equals the mask itself. The 3 x 2 rectangle at 10, 20 covers
    // columns 10 to 12 and rows 20 to 21, and the checks outside it touch its left, right and
    // lower edges.
    fill(0xFFFF);
    call(EventBoxTint, kEventPixels, kScreenPitch, 10, 20, 3, 2, c.colour);
    EXPECT_EQ(pixel(10, 20), c.mask);
    EXPECT_EQ(pixel(12, 21), c.mask);
    EXPECT_EQ(pixel(13, 20), 0xFFFF);
    EXPECT_EQ(pixel(10, 22), 0xFFFF);
    EXPECT_EQ(pixel(9, 20), 0xFFFF);
  }
}

TEST_F(EventBoxTest, DimHalvesEachChannel) {
  for (int32_t format : {1, 2}) {
    pixel_format = format;
    fill(0xFFFF);
    call(EventBoxDim, kEventPixels, kScreenPitch, 0, 0, 2, 2);
    // 0xFFFF shifted right once is 0x7FFF. Clearing bits 10 and 4 gives 0x7BEF, so no channel's
    // lowest bit spills into the channel below; in 5-5-5 the bits to clear are 9 and 4.
    EXPECT_EQ(pixel(1, 1), format == 1 ? 0x7BEF : 0x7DEF);
    EXPECT_EQ(pixel(2, 1), 0xFFFF);
  }
  // With neither format reported, dimming leaves the pixels as they are.
  pixel_format = 0;
  fill(0xFFFF);
  call(EventBoxDim, kEventPixels, kScreenPitch, 0, 0, 2, 2);
  EXPECT_EQ(pixel(0, 0), 0xFFFF);
}

TEST_F(EventBoxTest, OutlineCoversOneMoreColumnAndRow) {
  fill(0);
  call(EventBoxOutline, kEventPixels, kScreenPitch, 10, 10, 3, 2, 0xABCDu);
  // Size 3 x 2 at 10, 10 draws columns 10 to 13 and rows 10 to 12. The scan takes in one more
  // pixel on every side to catch strays.
  for (int32_t y = 9; y <= 13; ++y) {
    std::string row;
    for (int32_t x = 9; x <= 14; ++x) row += pixel(x, y) ? '#' : '.';
    SCOPED_TRACE(y);
    const char* expected[] = {"......", ".####.", ".#..#.", ".####.", "......"};
    EXPECT_EQ(row, expected[y - 9]);
  }
  fill(0);
  call(EventBoxOutline, kEventPixels, kScreenPitch, 10, 10, 0, 2, 0xABCDu);
  EXPECT_EQ(pixel(10, 10) + pixel(10, 12), 2 * 0xABCD) << "width 0: the two columns coincide";
  EXPECT_EQ(pixel(11, 10), 0);
}

TEST_F(EventBoxTest, BoxesStayOnTheScreen) {
  // Sixteen marker bytes directly before and after the bitmap. The rectangle used below runs from
  // -6, -24 to 694, 496, past all four edges, so a box that is not clipped would write over them.
  plant_bytes(kEventPixels - 16, std::vector<uint8_t>(16, 0x11));
  plant_bytes(kEventPixels + kScreenPitch * 480, std::vector<uint8_t>(16, 0x11));
  // Colour 0 would turn the 0x11 markers into 0, both when written by the outline and when used as
  // a mask by the tint, so a stray write cannot go unnoticed.
  call(EventBoxOutline, kEventPixels, kScreenPitch, -6, -24, 700, 520, 0u);
  call(EventBoxTint, kEventPixels, kScreenPitch, -6, -24, 700, 520, 0u);
  call(EventBoxDim, kEventPixels, kScreenPitch, -6, -24, 700, 520);
  // The screen's own corners are drawn.
  pixel_format = 1;
  fill(0xFFFF);
  call(EventBoxTint, kEventPixels, kScreenPitch, -6, -24, 700, 520, uint32_t{'R'});
  // Clipping must not cut too much either: the first and last pixels of the screen still have to
  // be tinted.
  EXPECT_EQ(pixel(0, 0), 0xF800);
  EXPECT_EQ(pixel(639, 479), 0xF800);
  EXPECT_EQ(pixel(0, 479), 0xF800);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(ctx.read8(kEventPixels - 16 + i), 0x11);
    EXPECT_EQ(ctx.read8(kEventPixels + kScreenPitch * 480 + i), 0x11);
  }
}

}  // namespace
}  // namespace game::exe::test
