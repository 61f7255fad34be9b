// The briefing window: the message window of either part, the spoken
// briefing on the first opening, and the pictures with their positions,
// captions and frames read from the briefing file, kept on the screen.
#include <map>
#include <set>
#include <utility>

#include "exe/dialogs/bitmap_files.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/markup.h"
#include "exe/display/options.h"
#include "exe/display/primitives.h"
#include "exe/shell/frame.h"
#include "exe/shell/sound.h"
#include "prep_page_fixture.h"

namespace game::exe::test {
namespace {

// The directory is planted as "D/" and both path formats put it in front of the file name, so the
// paths in the log begin with it.
constexpr uint32_t kBriefingDirectory = 0x08400000u;

// Runs the briefing window against an imitated briefing file. Entries are found by two key
// characters, the first for the item and the second for the field within it, and files lists the
// paths that exist. Pictures and captions go to the call log, while frame lines are kept apart in
// lines and colours, so the exact call lists stay short.
class BriefingWindow : public PrepPageTest {
 protected:
  BriefingWindow() {
    plant_cstr(kPrepPictureFormat, "%s%s");
    plant_cstr(kPrepSpeechFormat, "%s%d.WAV");
    plant_cstr(kBriefingDirectory, "D/");
    plant32(kPrepSelectedCellSet, 11);
    plant32(kPrepBriefingPart, 0);
    // -1 means that no briefing is loaded, which is what lets the first opening load one.
    plant32(kPrepBriefingSound, static_cast<uint32_t>(-1));
    stand_in(GetPathEntry, [](GuestContext&, uint32_t) { return kBriefingDirectory; });
    stand_in(ResetFrameTimer, [](GuestContext&) { return 1; });
    stand_in(GetMissionName, [](GuestContext& c, int32_t code, uint32_t buffer) {
      recomp::write_guest_cstr(c, buffer, "M" + std::to_string(code));
      return 1;
    });
    stand_in(OpenMessageFile, [this](GuestContext& c, uint32_t name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t,
                                     uint32_t k1, uint32_t k2) {
      return logged("message " + recomp::read_guest_cstr(c, name) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(w) + " " + std::to_string(h) + " " + char(k1) + char(k2));
    });
    stand_in(GetOptionWord3, [](GuestContext&) { return 77; });
    stand_in(LoadSoundSlot, [this](GuestContext& c, uint32_t slot, uint32_t path, int32_t category, int32_t volume,
                                   int32_t index) {
      // The slot number written here replaces the -1, and that is how a second opening knows the
      // speech is already there.
      c.write32(slot, 4);
      return logged("load " + recomp::read_guest_cstr(c, path) + " " + std::to_string(category) + " " +
                    std::to_string(volume) + " " + std::to_string(index));
    });
    stand_in(PlaySoundSlot, [this](GuestContext&, int32_t slot, uint32_t) { return logged("play " + std::to_string(slot)); });

    stand_in(GetMenuBackgroundPixels, [](GuestContext&) { return kPrepBackground; });
    stand_in(GetMenuBackgroundValue, [](GuestContext&) { return 1280u; });
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    stand_in(GetFont, [](GuestContext&, int32_t n) { return n; });
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(SetClipRect, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(ReturnTwo, [](GuestContext&) { return 2; });
    stand_in(CopyMarkupEntryTitle, [this](GuestContext& c, int32_t doc, uint32_t k1, uint32_t k2, uint32_t out) {
      EXPECT_EQ(doc, 2);
      const auto it = entries.find({char(k1), char(k2)});
      // A key without an entry gives 0 and leaves the out buffer alone; the window takes this as
      // the end of an item or of the items.
      if (it == entries.end()) return 0;
      recomp::write_guest_cstr(c, out, it->second);
      return 1;
    });
    stand_in(FileExists, [this](GuestContext& c, uint32_t path) {
      return files.count(recomp::read_guest_cstr(c, path)) != 0 ? 1 : 0;
    });
    stand_in(DrawBitmapFile, [this](GuestContext& c, uint32_t name, uint32_t, int32_t, int32_t x, int32_t y, int32_t key) {
      return logged("picture " + recomp::read_guest_cstr(c, name) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(key));
    });
    // The size is fixed at 100 by 50, and the positions expected for captions and frames below are
    // worked out from it.
    stand_in(GetLastBitmapWidth, [](GuestContext&) { return 100; });
    stand_in(GetLastBitmapHeight, [](GuestContext&) { return 50; });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t, uint32_t,
                                  uint32_t, uint32_t, uint32_t, int32_t align) {
      return logged("caption " + recomp::read_guest_cstr(c, text) + " " + std::to_string(x) + " " + std::to_string(y) +
                    " " + std::to_string(align));
    });
    stand_in(DrawLine, [this](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t d, int32_t n, uint32_t colour,
                              int32_t, int32_t) {
      // The direction is 1 for a row running right and 3 for a column running down, followed by
      // the length in pixels.
      lines.push_back({x, y, static_cast<int32_t>(d), n});
      colours.push_back(colour);
    });
  }
  std::map<std::pair<char, char>, std::string> entries;
  std::set<std::string> files;
  std::vector<std::array<int32_t, 4>> lines;
  std::vector<uint32_t> colours;
};

TEST_F(BriefingWindow, FirstPartOpensTheMessageAndSpeaksOnce) {
  EXPECT_EQ(call(OpenBriefingWindow), 1);
  EXPECT_EQ(ctx.read32(kPrepPage), 1u);
  EXPECT_EQ(ctx.read32(kMenuRedrawCallback), DrawBriefingWindow.address);
  EXPECT_EQ(ctx.read32(window_word(2)), 1u);
  // Part one opens its own window and closes window 3. The speech comes after the redraw, so the
  // window is up before the sound is loaded.
  EXPECT_EQ(calls, (std::vector<std::string>{"script", "message M11 84 77 280 276 A0", "close 3", "press", "redraw",
                                             "load D/60.WAV 2 77 -1", "play 4"}));
  calls.clear();
  EXPECT_EQ(call(OpenBriefingWindow), 1);
  EXPECT_FALSE(called("load D/60.WAV 2 77 -1")) << "the briefing is still loaded";

  // With the sound set back to -1 the opening loads again, and variant 1 selects the next speech
  // number, 61 in place of 60.
  variant = 1;
  plant32(kPrepBriefingSound, static_cast<uint32_t>(-1));
  calls.clear();
  call(OpenBriefingWindow);
  EXPECT_TRUE(called("load D/61.WAV 2 77 -1"));
}

TEST_F(BriefingWindow, SecondPartHasANarrowerWindowAndNoSpeech) {
  plant32(kPrepBriefingPart, 1);
  EXPECT_EQ(call(OpenBriefingWindow), 1);
  EXPECT_EQ(ctx.read32(window_word(3)), 1u);
  // The two parts swap roles: this one opens window 3 and closes window 2. Its text is read from
  // key C0 where the first part used A0.
  EXPECT_EQ(calls, (std::vector<std::string>{"script", "message M11 84 77 230 276 C0", "close 2", "press", "redraw"}));
}

TEST_F(BriefingWindow, FailuresOfScriptAndSound) {
  script_ok = 0;
  EXPECT_EQ(call(OpenBriefingWindow), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"script"});
  script_ok = 1;
  // A sound path longer than the routine's 263 characters is not made.
  plant_cstr(kBriefingDirectory, std::string(300, 'd'));
  calls.clear();
  EXPECT_EQ(call(OpenBriefingWindow), 0);
  // By the time the path turns out too long, the window has been opened and redrawn. The opener
  // returns 0, but neither a load nor a play follows.
  EXPECT_EQ(calls.back(), "redraw");
}

TEST_F(BriefingWindow, PictureItemsWithPositionsCaptionsAndFrames) {
  files = {"D/ONE.BMP", "D/TWO.BMP"};
  // Within an item, names are tried in key order until one names an existing file. The next two
  // entries are x and y, and the ones after them are captions. For item 1 the name is found at key
  // 1, so 2 and 3 hold the position and 4 and 5 the captions. Item 0 has no position and is drawn
  // at 1,1.
  entries = {{{'0', '0'}, "ONE.BMP"},                                    // item 0: only a name
             {{'1', '0'}, "NONE.BMP"}, {{'1', '1'}, "TWO.BMP"},          // item 1: a missing file first
             {{'1', '2'}, "200"},      {{'1', '3'}, "120"},
             {{'1', '4'}, "first"},    {{'1', '5'}, "second"}};
  call(DrawBriefingWindow);
  // Captions are centred under the picture: x = 200 + 100 / 2 = 250 and y = 120 + 50 + 15 = 185.
  EXPECT_EQ(calls, (std::vector<std::string>{"backdrop 1", "picture D/ONE.BMP 1 1 -2", "picture D/TWO.BMP 200 120 -2",
                                             "caption first 250 185 1", "caption second 250 185 1"}));
  // Inner frame of the first picture: rows 0 and 51, columns 0 and 101.
  ASSERT_EQ(lines.size(), 12u) << "the first outer frame starts left of and above the screen: none of it";
  // A row is one pixel longer than the picture is wide, 101 for 100. The column at 101 fills the
  // far corner.
  EXPECT_EQ(lines[0], (std::array<int32_t, 4>{0, 0, 1, 101}));
  EXPECT_EQ(lines[1], (std::array<int32_t, 4>{0, 51, 1, 101}));
  EXPECT_EQ(lines[2], (std::array<int32_t, 4>{0, 0, 3, 52}));
  EXPECT_EQ(lines[3], (std::array<int32_t, 4>{101, 0, 3, 52}));
  // Outer frame of the second: rows 118 and 171, columns 198 and 301.
  EXPECT_EQ(lines[8], (std::array<int32_t, 4>{198, 118, 1, 103}));
  EXPECT_EQ(lines[9], (std::array<int32_t, 4>{198, 171, 1, 103}));
  EXPECT_EQ(lines[11], (std::array<int32_t, 4>{301, 118, 3, 54}));
  EXPECT_EQ(std::vector<uint32_t>(colours.begin() + 4, colours.end()),
            (std::vector<uint32_t>{0, 0, 0, 0, 0x31a6, 0x31a6, 0x31a6, 0x31a6}))
      << "the inner frame black, the outer grey";
}

TEST_F(BriefingWindow, APictureThatCannotBeDrawnStillHasItsCaptionAndFrame) {
  files = {"D/BAD.BMP"};
  entries = {{{'0', '0'}, "BAD.BMP"}, {{'0', '1'}, "10"}, {{'0', '2'}, "20"}, {{'0', '3'}, "lost"}};
  stand_in(DrawBitmapFile, [this](GuestContext&, uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t) {
    return logged("picture failed", 0);
  });
  call(DrawBriefingWindow);
  // The failed draw is not a reason to skip the item: the caption still lands at 10 + 50 = 60 and
  // 20 + 50 + 15 = 85.
  EXPECT_EQ(calls, (std::vector<std::string>{"backdrop 1", "picture failed", "caption lost 60 85 1"}));
  EXPECT_EQ(lines.size(), 8u) << "both frames, with the last picture's size";
}

TEST_F(BriefingWindow, TheMissionsNameIsEmptyOrCutWhateverTheLookupLeaves) {
  stand_in(GetMissionName, [](GuestContext&, int32_t, uint32_t) { return 0; });  // writes nothing
  // Fills the stack space below the current pointer with a visible byte. If the opener used its
  // name buffer without clearing it first, these bytes would appear in the message line.
  guest_fill(ctx, ctx.esp - 0x4000, 0x5a, 0x4000);
  EXPECT_EQ(call(OpenBriefingWindow), 1);
  EXPECT_EQ(calls.at(1), "message  84 77 280 276 A0");
  stand_in(GetMissionName, [](GuestContext& c, int32_t, uint32_t buffer) {
    guest_fill(c, buffer, 'm', 264);  // fills the buffer, unended
    return 1;
  });
  calls.clear();
  EXPECT_EQ(call(OpenBriefingWindow), 1);
  // The buffer holds 264 bytes, so a name that fills it is cut to 263 characters to make room for
  // the terminator.
  EXPECT_EQ(calls.at(1), "message " + std::string(263, 'm') + " 84 77 280 276 A0");
}

TEST_F(BriefingWindow, FramesStayOnTheScreenForAnyPosition) {
  files = {"D/P.BMP"};
  // The positions lie past each edge of the screen, and the third pair sits at the limits of a
  // 32-bit number, where adding the picture's size to x wraps round to a negative value.
  for (auto [x, y] : {std::pair{"-50", "470"}, {"600", "-20"}, {"2147483647", "-2147483648"}, {"700", "900"}}) {
    entries = {{{'0', '0'}, "P.BMP"}, {{'0', '1'}, x}, {{'0', '2'}, y}};
    lines.clear();
    call(DrawBriefingWindow);
    for (const auto& l : lines) {
      // A row ends at x + length - 1 and a column stays on its x; the next line does the same for
      // y.
      const int32_t last_x = l[2] == 1 ? l[0] + l[3] - 1 : l[0];
      const int32_t last_y = l[2] == 3 ? l[1] + l[3] - 1 : l[1];
      EXPECT_TRUE(l[0] >= 0 && l[1] >= 0 && last_x <= 639 && last_y <= 479 && l[3] > 0) << x << "," << y;
    }
  }
}

TEST_F(BriefingWindow, SecondPartUsesItemsFromFive) {
  plant32(kPrepBriefingPart, 1);
  files = {"D/A.BMP", "D/B.BMP"};
  // The colon is the character after 9, so it stands for item 10. Part two starts at item 5 and
  // stops at the first item without an entry, which is why 9 and 10 are not reached here although
  // both exist.
  entries = {{{'0', '0'}, "A.BMP"}, {{'5', '0'}, "A.BMP"}, {{'9', '0'}, "A.BMP"}, {{':', '0'}, "B.BMP"}};
  call(DrawBriefingWindow);
  EXPECT_EQ(calls, (std::vector<std::string>{"backdrop 1", "picture D/A.BMP 1 1 -2"})) << "item 6 is missing";
  entries = {{{'5', '0'}, "A.BMP"}, {{'6', '0'}, "A.BMP"}, {{'7', '0'}, "A.BMP"}, {{'8', '0'}, "A.BMP"},
             {{'9', '0'}, "A.BMP"}, {{':', '0'}, "B.BMP"}};
  calls.clear();
  call(DrawBriefingWindow);
  EXPECT_EQ(calls.back(), "picture D/B.BMP 1 1 -2");
  plant32(kPrepBriefingPart, 0);
  entries.clear();
  calls.clear();
  call(DrawBriefingWindow);
  EXPECT_EQ(calls, std::vector<std::string>{"backdrop 1"});
}

TEST_F(BriefingWindow, TheLastKeyOfAnItemIsReadToo) {
  // Names at every entry key, only the last one's file there.
  files = {"D/P.BMP"};
  // The counter is an int so that it can pass 0xff and end the second loop below; a char could
  // not.
  for (int k2 = '0'; k2 < 0xff; ++k2) entries[{'0', char(k2)}] = "NO.BMP";
  entries[{'0', char(0xff)}] = "P.BMP";
  call(DrawBriefingWindow);
  // With the name found at the very last key there is none left for a position, so the picture
  // falls back to 1,1.
  EXPECT_EQ(calls, (std::vector<std::string>{"backdrop 1", "picture D/P.BMP 1 1 -2"}));
  // Captions up to the last key.
  entries = {{{'0', '0'}, "P.BMP"}, {{'0', '1'}, "5"}, {{'0', '2'}, "6"}};
  for (int k2 = '3'; k2 <= 0xff; ++k2) entries[{'0', char(k2)}] = "c";
  calls.clear();
  call(DrawBriefingWindow);
  // Keys 0 to 2 hold the name and the position, which leaves the keys from 3 to 0xff, 205 of them,
  // as captions.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "caption c 55 71 1"), 0xff - '3' + 1);
  // The entries' text is left empty for whoever reads it next.
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPrepMarkupText), "");
}

TEST_F(BriefingWindow, FramesOfPicturesWithoutASizeAreTheOutlinesTheGameDraws) {
  files = {"D/P.BMP"};
  entries = {{{'0', '0'}, "P.BMP"}, {{'0', '1'}, "100"}, {{'0', '2'}, "100"}};
  int32_t width = -1;
  stand_in(GetLastBitmapWidth, [&](GuestContext&) { return width; });
  call(DrawBriefingWindow);
  // The inner frame, of no width, is its two columns at x; the outer one
  // two columns wide.
  EXPECT_EQ(lines, (std::vector<std::array<int32_t, 4>>{{99, 99, 3, 52},
                                                        {99, 99, 3, 52},
                                                        {98, 98, 1, 2},
                                                        {98, 151, 1, 2},
                                                        {98, 98, 3, 54},
                                                        {100, 98, 3, 54}}));
  // A negative width: no rows, and the far column left of the near one.
  lines.clear();
  width = -5;
  call(DrawBriefingWindow);
  // At width -5 the far columns are 100 - 5 = 95 and 96, and the row lengths of -4 and -2 drop
  // out.
  EXPECT_EQ(lines, (std::vector<std::array<int32_t, 4>>{{99, 99, 3, 52},
                                                        {95, 99, 3, 52},
                                                        {98, 98, 3, 54},
                                                        {96, 98, 3, 54}}));
  // A picture of no height: the inner frame is one row high.
  width = 100;
  stand_in(GetLastBitmapHeight, [](GuestContext&) { return -1; });
  lines.clear();
  call(DrawBriefingWindow);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], (std::array<int32_t, 4>{99, 99, 1, 101}));
  // The column length is the height plus 2, so -1 gives 1.
  EXPECT_EQ(lines[2], (std::array<int32_t, 4>{99, 99, 3, 1}));
  EXPECT_EQ(lines[3], (std::array<int32_t, 4>{200, 99, 3, 1}));
}

TEST_F(BriefingWindow, EveryKeyPresentStillEnds) {
  plant_cstr(kBriefingDirectory, "");
  // Filling all 65536 key pairs leaves no missing item to stop at. The item key must end at 0xff,
  // since wrapping round to 0 would find entries again without end.
  for (int k1 = 0; k1 < 256; ++k1)
    for (int k2 = 0; k2 < 256; ++k2) entries[{char(k1), char(k2)}] = "P.BMP";
  files = {"P.BMP"};
  call(DrawBriefingWindow);
  // One picture for each item key from the character 0, which is 48, to 255 makes 208. It also
  // shows that part one does not stop at item 5 by itself.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("picture", 0) == 0; }),
            256 - '0');
}

}  // namespace
}  // namespace game::exe::test
