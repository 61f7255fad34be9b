// The picture-frame dialog on the control model: the palette step, opening
// and refusing set files, paging, exchanging and saving, and hot spots set
// from the pointer in both view modes.
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "exe/common/window_messages.h"
#include "dialogs/picture_sets.h"
#include "exe/common/image_data.h"
#include "exe/common/shared_texts.h"
#include "exe/dialogs/info_pages.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/bitmaps.h"
#include "exe/display/gdi.h"
#include "exe/display/mouse.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

enum : uint32_t { kFrameOpen = 1031, kPrevious, kNext, kExchange, kFrameRedraw = 1037, kFrameClose, kSave, kReload };

class PictureFrames : public DialogTest {
 protected:
  PictureFrames() {
    plant32(kSetFilePointerSlot,
            plant_import("kernel32.dll!SetFilePointer", recomp::kernel32_resolve("SetFilePointer")));
    PictureToolsImageData& image = picture_tools_image_data();
    image = {};
    image.palette_filter = image_text("palettes");
    image.palette_folder = image_text("pal");
    image.set_filter = image_text("sets");
    image.set_folder = image_text("sets");
    image.file_name_preset = image_text("(no set)");
    image.header_format = image_text("%d/%d");
    image.pointer_format = image_text("at %d %d");
    image.candidate_format = image_text("hot %d %d");
    image.frame_info_format = image_text("%d %d %d %d %d %d %d");
    image.frame_open_id = kFrameOpen;
    image.frame_previous_id = kPrevious;
    image.frame_next_id = kNext;
    image.frame_exchange_id = kExchange;
    image.frame_redraw_id = kFrameRedraw;
    image.frame_close_id = kFrameClose;
    image.frame_save_id = kSave;
    image.frame_reload_id = kReload;
    picture_frame_dialog_state() = {};
    plant_cstr(texts::kEmptyText, "shared");

    stand_in(ReadMouseScreenPosition, [](GuestContext&) {});
    stand_in(GetMouseX, [this](GuestContext&) { return mouse_x; });
    stand_in(GetMouseY, [this](GuestContext&) { return mouse_y; });
    // The frame view: 320 x 240 at (100, 50).
    Control& view = item(kFrameView);
    view.rect[0] = 100;
    view.rect[1] = 50;
    view.rect[2] = 420;
    view.rect[3] = 290;

    write_file("a.pic", picture_set({{4, 3, 1, 1, "abcdefghijkl"}, {2, 2, 0, 0, "mnop"}, {5, 1, 4, 0, "qrstu"}}));
  }

  uint32_t proc(uint32_t message, uint32_t wparam = 0) {
    return PictureFrameDialogProc(ctx, kDialog, message, wparam, 0);
  }
  void init() {
    proc(wm::kWmInitDialog);
  }
  void open(const std::string& name) {
    chooser_answers.push_back(name);
    proc(wm::kWmCommand, kFrameOpen);
  }
  void point(int32_t x, int32_t y) {
    mouse_x = x;
    mouse_y = y;
    proc(wm::kWmMouseMove);
  }
  const PictureFrameDialogState& state() { return picture_frame_dialog_state(); }
  uint32_t set() { return GetMemBlockPtr(ctx, state().set_block); }
  int32_t hot(int32_t frame, uint32_t field) {
    return ctx.read_i32(set() + 20 + 36 * static_cast<uint32_t>(frame) + field);
  }

  int32_t mouse_x = 0, mouse_y = 0;
};

TEST_F(PictureFrames, ThePaletteComesFromTheChosenBitmap) {
  // Cancelled: no palette, no preset text.
  EXPECT_EQ(proc(wm::kWmInitDialog), 0u);
  EXPECT_EQ(placed, 1);
  ASSERT_EQ(choosers.size(), 1u);
  const Chooser& asked = choosers[0];
  EXPECT_EQ(asked.size, 76u);
  EXPECT_EQ(asked.owner, kDialog);
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, asked.filter, 64), "palettes");
  EXPECT_EQ(asked.initial_dir_text, "pal");
  EXPECT_EQ(asked.preset, "shared");
  EXPECT_EQ(asked.title_preset, "shared");
  EXPECT_EQ(asked.max_file, 512u);
  EXPECT_EQ(asked.max_file_title, 512u);
  EXPECT_EQ(asked.flags, 0x1808u);
  EXPECT_EQ(item(kFrameFileName).text, "");

  Picture p;
  for (uint32_t i = 0; i < 256; ++i) p.colours.push_back(i * 0x010203u);
  write_file("pal.bmp", bitmap_file(p));
  chooser_answers.push_back("pal.bmp");
  EXPECT_EQ(proc(wm::kWmInitDialog), 0u);
  EXPECT_EQ(ctx.read8(kGdiLogicalPalette + 4 + 4 * 50), 50);      // red
  EXPECT_EQ(ctx.read8(kGdiLogicalPalette + 4 + 4 * 50 + 2), 150);  // blue
  EXPECT_EQ(item(kFrameFileName).text, "(no set)");
  EXPECT_EQ(release_dc.count(), 1u);
}

TEST_F(PictureFrames, OpeningAndPagingThroughASet) {
  init();
  // Without a set nothing moves, paints or saves.
  for (uint32_t command : {kPrevious, kNext, kExchange, kFrameRedraw, kSave}) proc(wm::kWmCommand, command);
  EXPECT_EQ(proc(wm::kWmPaint), 1u);
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(state().current_frame, -1);

  open("a.pic");
  EXPECT_EQ(item(kFrameFileName).text, "a.pic");
  EXPECT_EQ(item(kFrameSetHeader).text, "255/3");
  EXPECT_EQ(item(kFrameRecordText).text, "0 0 2 4 3 1 1");
  EXPECT_EQ(state().current_frame, 0);
  proc(wm::kWmCommand, kPrevious);
  EXPECT_EQ(state().current_frame, 0);
  proc(wm::kWmCommand, kNext);
  proc(wm::kWmCommand, kNext);
  EXPECT_EQ(item(kFrameRecordText).text, "2 2 2 5 1 4 0");
  const size_t shown = count_sent(control(kFrameRecordText), 12);
  proc(wm::kWmCommand, kNext);
  EXPECT_EQ(state().current_frame, 2);
  EXPECT_EQ(count_sent(control(kFrameRecordText), 12), shown);
  proc(wm::kWmCommand, kPrevious);
  EXPECT_EQ(state().current_frame, 1);

  // Ids outside the dialog's range, or with a notification code, do nothing.
  for (uint32_t wparam : {1u, 2u, 0x10000u | kNext, 1280u}) proc(wm::kWmCommand, wparam);
  EXPECT_EQ(state().current_frame, 1);
  EXPECT_EQ(end_dialog.count(), 0u);
  proc(wm::kWmCommand, kFrameClose);
  ASSERT_EQ(end_dialog.count(), 1u);
  EXPECT_EQ(end_dialog.last().arg(2), 0xFFFFFFFFu);

  // Opening the dialog again gives the set's block back and holds no set.
  init();
  EXPECT_EQ(blocks_in_use(), 0);
  EXPECT_EQ(state().set_block, -1);
  proc(wm::kWmCommand, kNext);
  EXPECT_EQ(state().current_frame, -1);
  open("a.pic");

  // Closing gives the block back; the file name stays for the next opening.
  proc(wm::kWmDestroy);
  EXPECT_EQ(blocks_in_use(), 0);
  init();
  EXPECT_EQ(state().current_frame, -1);
  proc(wm::kWmCommand, kReload);
  EXPECT_EQ(state().current_frame, 0);
  EXPECT_EQ(blocks_in_use(), 1);
}

TEST_F(PictureFrames, ASetThatDoesntFitItsFileIsRefused) {
  const std::string good = picture_set({{2, 2, 0, 0, "abcd"}});
  auto with_word = [&](size_t at, uint32_t value) {
    std::string s = good;
    s.replace(at, 4, le32(value));
    return s;
  };
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"count beyond the file", with_word(4, 3)},
      {"count of 2^30", with_word(4, 0x40000000u)},
      {"no frames", with_word(4, 0)},
      {"pixels beyond the file", with_word(20 + 16, 1)},
      {"pixel area beyond the file", with_word(16, 0xFFFFFFF0u)},
      {"frame table beyond the file", with_word(12, 100)},
      {"negative width", with_word(20 + 4, 0xFFFFFFFEu)},
      {"huge height", with_word(20 + 8, 0x40000000u)},
      {"shorter than a header", good.substr(0, 19)},
  };
  init();
  open("a.pic");
  proc(wm::kWmCommand, kNext);
  for (const Case& c : cases) {
    write_file("bad.pic", c.file);
    open("bad.pic");
    EXPECT_EQ(state().current_frame, 1) << c.what;
    EXPECT_EQ(blocks_in_use(), 1) << c.what;
    EXPECT_EQ(GetPictureWord1(ctx, set()), 3u) << c.what;
    EXPECT_EQ(item(kFrameFileName).text, "a.pic") << c.what;
    // Reload reads the refused file again: still refused.
    proc(wm::kWmCommand, kReload);
    EXPECT_EQ(state().current_frame, 1) << c.what;
  }
  write_file("bad.pic", good);
  proc(wm::kWmCommand, kReload);
  EXPECT_EQ(state().current_frame, 0);
  EXPECT_EQ(GetPictureWord1(ctx, set()), 1u);
  EXPECT_EQ(blocks_in_use(), 1);
}

// The state keeps at most 263 characters of the name; a longer path is
// refused whole, so the name (and the file save writes) stays as it was.
TEST_F(PictureFrames, APathLongerThanTheNameKeepsIsRefused) {
  init();
  open("a.pic");
  proc(wm::kWmCommand, kNext);
  open(std::string(264, 'x'));
  EXPECT_EQ(state().file_name, "a.pic");
  EXPECT_EQ(state().current_frame, 1);
  EXPECT_EQ(item(kFrameFileName).text, "a.pic");
  EXPECT_EQ(blocks_in_use(), 1);
  // 263 characters are the name whole; no such file, so the set stays.
  const std::string longest(263, 'y');
  open(longest);
  EXPECT_EQ(state().file_name, longest);
  EXPECT_EQ(state().current_frame, 1);
}

TEST_F(PictureFrames, ExchangeThenSaveWritesTheRecordsSwapped) {
  const std::string before = picture_set({{4, 3, 1, 1, "abcdefghijkl"}, {2, 2, 0, 0, "mnop"}, {5, 1, 4, 0, "qrstu"}});
  init();
  open("a.pic");
  struct Case {
    const char* text;
    bool exchanged;
  };
  // Out of range or negative: nothing; not a number: frame 0 with itself.
  for (const Case& c : {Case{"3", false}, Case{"-1", false}, Case{"x", false}}) {
    item(kFrameExchangeWith).text = c.text;
    proc(wm::kWmCommand, kExchange);
    EXPECT_EQ(ctx.read32(set() + 20 + 4), 4u) << c.text;
  }
  item(kFrameExchangeWith).text = "2";
  proc(wm::kWmCommand, kExchange);
  EXPECT_EQ(item(kFrameRecordText).text, "0 2 2 5 1 4 0");  // record 2 now shown at position 0
  proc(wm::kWmCommand, kSave);
  const std::string after = read_file("a.pic");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(20, 36), before.substr(20 + 72, 36));
  EXPECT_EQ(after.substr(20 + 72, 36), before.substr(20, 36));
  EXPECT_EQ(after.substr(20 + 36), before.substr(20 + 36, 36) + before.substr(20, 36) + before.substr(128));
  EXPECT_TRUE(open_handles().empty());
}

TEST_F(PictureFrames, ThePointerGivesTheHotSpotAClickStores) {
  init();
  // No set: the pointer text follows, no candidate.
  point(260, 170);
  EXPECT_EQ(item(kFramePointer).text, "at 160 120");
  EXPECT_EQ(state().candidate_x, -1);

  open("a.pic");  // frame 0: 4 x 3, hot spot (1, 1)
  struct Case {
    const char* what;
    int32_t x, y;
    std::string pointer;
    int32_t candidate_x, candidate_y;
  };
  // Stretched: (w * view x) / 320, (h * view y) / 240; edges inclusive.
  const Case stretched[] = {
      {"middle", 260, 170, "at 160 120", 2, 1},
      {"top left", 100, 50, "at 0 0", 0, 0},
      {"bottom right edge", 420, 290, "at 320 240", 4, 3},
  };
  for (const Case& c : stretched) {
    point(c.x, c.y);
    EXPECT_EQ(item(kFramePointer).text, c.pointer) << c.what;
    EXPECT_EQ(state().candidate_x, c.candidate_x) << c.what;
    EXPECT_EQ(state().candidate_y, c.candidate_y) << c.what;
  }
  EXPECT_EQ(item(kFrameCandidate).text, "hot 4 3");
  proc(wm::kWmLButtonDown);
  EXPECT_EQ(hot(0, 28), 4);
  EXPECT_EQ(hot(0, 32), 3);
  EXPECT_EQ(blits.back().width, 320);  // redrawn stretched over the view
  EXPECT_EQ(fill_rect.count(), 0u);

  // Outside the view: -1, and a click changes nothing.
  point(421, 170);
  EXPECT_EQ(item(kFramePointer).text, "at -1 -1");
  EXPECT_EQ(state().candidate_x, -1);
  proc(wm::kWmLButtonDown);
  EXPECT_EQ(hot(0, 28), 4);

  // Natural size: the frame's corner at the centre less the hot spot (4, 3):
  // x0 = 156, y0 = 117; one column right of the frame still counts.
  item(kFrameViewMode).checked = true;
  point(100 + 160, 50 + 120);
  EXPECT_EQ(state().candidate_x, 4);
  EXPECT_EQ(state().candidate_y, 3);
  point(100 + 156, 50 + 117);
  EXPECT_EQ(state().candidate_x, 0) << "the frame's corner counts";
  EXPECT_EQ(state().candidate_y, 0);
  point(100 + 157, 50 + 118);
  EXPECT_EQ(state().candidate_x, 1);
  EXPECT_EQ(state().candidate_y, 1);
  // Off the frame but inside the view: the last candidate stays, and a click
  // after paging applies it to the frame now shown.
  point(100 + 10, 50 + 10);
  EXPECT_EQ(state().candidate_x, 1);
  proc(wm::kWmCommand, kNext);
  proc(wm::kWmLButtonDown);
  EXPECT_EQ(hot(1, 28), 1);
  EXPECT_EQ(hot(1, 32), 1);
  // Redrawn at natural size: 2 x 2 in a slot 4 wide, hot spot at the centre.
  EXPECT_EQ((std::vector<int32_t>{blits.back().x, blits.back().y, blits.back().width, blits.back().height}),
            (std::vector<int32_t>{159, 119, 4, 2}));
  EXPECT_GT(fill_rect.count(), 0u);

  // A view without area gives no candidate (and divides by nothing).
  item(kFrameViewMode).checked = false;
  for (int i = 0; i < 4; ++i) item(kFrameView).rect[i] = 100;
  point(100, 100);
  EXPECT_EQ(item(kFramePointer).text, "at 0 0");
  EXPECT_EQ(state().candidate_x, -1);
  EXPECT_EQ(state().candidate_y, -1);
  proc(wm::kWmLButtonDown);
  EXPECT_EQ(hot(1, 28), 1);
}

// The set-up dialog hands DialogBoxParamA the procedure the image-data
// table gives: a runtime address whose call reaches this dialog's procedure
// with its four arguments, the callee removing them.
TEST_F(PictureFrames, TheTablesProcedureAddressReachesTheDialog) {
  const recomp::ImageRule* rule = nullptr;
  for (const ImageEntry& entry : image_entries())
    if (std::string_view(entry.name) == "picture_tools.frame_dialog_proc") rule = &entry.rule;
  ASSERT_NE(rule, nullptr);
  const recomp::ImageResolution found = recomp::resolve_image_rule(ctx, recomp::PeImage{}, *rule);
  ASSERT_TRUE(found.ok);
  ASSERT_NE(found.value, 0u);
  using ProcFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
  EXPECT_EQ((recomp::call_guest<recomp::Stdcall, ProcFn>(ctx, found.value, kDialog, wm::kWmPaint, 0u, 0u)), 1u);
  ASSERT_EQ(begin_paint.count(), 1u);
  EXPECT_EQ(begin_paint.last().arg(1), kDialog);
}

}  // namespace
}  // namespace game::exe::test
