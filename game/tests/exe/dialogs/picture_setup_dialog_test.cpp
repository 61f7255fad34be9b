// The picture set-up dialog on the control model: its presets and directory
// list, the commands of its range, the browse text, the frame dialog around
// a saved directory, and a run of the builder from the controls' values.
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "exe/common/window_messages.h"
#include "exe/common/shared_texts.h"
#include "exe/dialogs/info_pages.h"
#include "exe/dialogs/picture_tools.h"
#include "exe/display/list_boxes.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/process.h"
#include "exe/shell/window_state.h"
#include "exe/shell/window_helpers.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The fixture binds these ids into the image data, so the procedure finds a command by comparing
// with data, not with constants of its own. A test can therefore rebind one, as the close id is
// rebound further down.
constexpr uint32_t kBrowseButton = 1014, kFramesButton = 1020, kCloseButton = 1021, kRunButton = 1022;
// Only a number to recognise: it goes into the image data and must come back as the fourth
// argument of the dialog call.
constexpr uint32_t kFrameDialogProc = 0x0042F000u;

class PictureSetup : public DialogTest {
 protected:
  PictureSetup() {
    PictureToolsImageData& image = picture_tools_image_data();
    // The image data is reached by reference and outlives a test, and one test rebinds the close
    // id. Clearing it first keeps such a change from reaching the next test.
    image = {};
    image.set_file_name = image_text("set.pic");
    image.index_file_name = image_text("set.idx");
    image.glyph_format = image_text("%c");
    image.origin_x_preset = image_text("1");
    image.origin_y_preset = image_text("2");
    image.key_colour_preset = image_text("-1");
    image.browse_pattern = image_text("*.bmp");
    image.browse_extension = image_text("bmp");
    image.frame_dialog_proc = kFrameDialogProc;
    image.setup_browse_id = kBrowseButton;
    image.setup_frames_id = kFramesButton;
    image.setup_close_id = kCloseButton;
    image.setup_run_id = kRunButton;
    // The shared text gets a visible value. A control filled from it then reads "S:", which can be
    // told from one that was set to nothing, such as the browse result.
    plant_cstr(texts::kEmptyText, "S:");
    plant32(kAppInstance, 0x400000);
    plant32(kMainWindow, 0);
    const uint32_t path_entry = image_text("PICS\\");
    // Only entry 4 has a text. A procedure asking for another entry would get 0 and the output
    // folder check would fail.
    stand_in(GetPathEntry, [path_entry](GuestContext&, uint32_t n) { return n == 4 ? path_entry : 0u; });
    // The path is the second argument, at esp + 8 behind the return address and the dialog handle.
    // It is copied during the call, since the caller may reuse its buffer afterwards.
    dir_list.does([this](GuestContext& c) {
      listed.push_back(recomp::read_guest_bytes_until_nul(c, c.read32(c.esp + 8), 300));
    });

    // Success with font slot 0, without making a font. The arguments are kept so that a test can
    // see how the controls were turned into a height, weight, slant and face.
    stand_in(CreateGdiFont, [this](GuestContext& c, uint32_t slot_out, int32_t height, int32_t, int32_t weight,
                                   int32_t italic, int32_t, int32_t, uint32_t face) {
      font = {height, weight, italic, recomp::read_guest_bytes_until_nul(c, face, 300)};
      c.write32(slot_out, 0);
      return 1;
    });
    // Records the text but draws nothing, so every glyph picture stays blank. The run with the
    // crop switch relies on this when it expects the width of an empty frame.
    stand_in(DrawGdiFontText, [this](GuestContext& c, int32_t, uint32_t, uint32_t text, int32_t, int32_t) {
      glyphs += recomp::read_guest_bytes_until_nul(c, text, 8);
      return 1;
    });
    stand_in(DeleteGdiFont, [](GuestContext&, int32_t) { return 1u; });
  }
  uint32_t proc(uint32_t message, uint32_t wparam = 0) {
    return call(PictureSetupDialogProc, kDialog, message, wparam, 0u);
  }
  // Reads four bytes as a little-endian number, from the highest down: 02 00 00 00 gives 2.
  // Nothing checks the range, so the caller must know that at + 3 lies inside the file.
  static uint32_t word(const std::string& file, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
    return v;
  }

  std::vector<std::string> listed;
  // The font asked for last; a second run overwrites it.
  struct Font {
    int32_t height, weight, italic;
    std::string face;
  } font{};
  // Grows over all runs of a test and is not cleared between them, so it has to be compared before
  // a second run.
  std::string glyphs;
};

TEST_F(PictureSetup, OpeningPresetsTheControlsAndListsTheDirectory) {
  // Opening must clear this control. Without an old text in it, a procedure that never touched it
  // would pass as well.
  item(kSetupBrowseResult).text = "stale";
  EXPECT_EQ(proc(wm::kWmInitDialog), 0u);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(item(kSetupSharedText).text, "S:");
  EXPECT_EQ(item(kSetupBrowseResult).text, "");
  EXPECT_EQ(item(kSetupOutputFolder).text, "PICS\\");
  EXPECT_EQ(item(kSetupOutputName).text, "S:");
  EXPECT_EQ(item(kSetupOriginX).text, "1");
  EXPECT_EQ(item(kSetupOriginY).text, "2");
  EXPECT_EQ(item(kSetupKeyColour).text, "-1");
  ASSERT_EQ(dir_list.count(), 1u);
  // The list starts from the current directory, which the model gives as C:\GAME.
  EXPECT_EQ(listed[0], "C:\\GAME");
  EXPECT_EQ(dir_list.last().arg(1), kDialog);
  EXPECT_EQ(dir_list.last().arg(3), 1293u);
  EXPECT_EQ(dir_list.last().arg(4), 0u);
  EXPECT_EQ(dir_list.last().arg(5), 0x4030u);
}

TEST_F(PictureSetup, OnlyTheBoundIdsOfTheRangeAct) {
  // Enter, Escape, a single click in the list, an unbound id: nothing.
  for (uint32_t wparam : {1u, 2u, (1u << 16) | 1293u, 1050u, 1115u, 1013u}) EXPECT_EQ(proc(wm::kWmCommand, wparam), 0u);
  // None of the ids above may have had an effect, so every recorder the commands could reach is
  // still empty.
  EXPECT_EQ(end_dialog.count(), 0u);
  EXPECT_TRUE(choosers.empty());
  EXPECT_EQ(dialog_box.count(), 0u);
  EXPECT_EQ(dir_list.count(), 0u);

  // A double click relists the box from the chosen entry.
  dir_selection = "a.bmp";
  // A command carries the notification code in its high word and the control's id in the low one,
  // so this is code 2 from control 1293. The same id with code 1 did nothing above.
  proc(wm::kWmCommand, (2u << 16) | 1293u);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], "a.bmp");
  // With no entry selected nothing is written: the box lists the current
  // directory again, not the stack's old bytes.
  by_name("user32.dll", "DlgDirSelectExA", 16).returns(0);
  proc(wm::kWmCommand, (2u << 16) | 1293u);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], "");

  proc(wm::kWmCommand, kCloseButton);
  ASSERT_EQ(end_dialog.count(), 1u);
  EXPECT_EQ(end_dialog.last().arg(1), kDialog);
  // Closing ends the dialog with -1, seen here as an unsigned word.
  EXPECT_EQ(end_dialog.last().arg(2), 0xFFFFFFFFu);

  // The range's last id acts; the one past it does not, whatever the game's
  // data binds there.
  picture_tools_image_data().setup_close_id = kSetupFirstCommand + 100;
  // The id is now bound to closing and still within the range, so the count goes from 1 to 2. The
  // next binding is one further and leaves it at 2.
  proc(wm::kWmCommand, kSetupFirstCommand + 100);
  EXPECT_EQ(end_dialog.count(), 2u);
  picture_tools_image_data().setup_close_id = kSetupFirstCommand + 101;
  proc(wm::kWmCommand, kSetupFirstCommand + 101);
  EXPECT_EQ(end_dialog.count(), 2u);
}

TEST_F(PictureSetup, BrowseComposesTheSharedTextPathAndPattern) {
  // No answer has been queued for the chooser, which counts as cancelling. The request is still
  // recorded, and the browse result must stay empty.
  proc(wm::kWmCommand, kBrowseButton);  // cancelled
  ASSERT_EQ(choosers.size(), 1u);
  const Chooser& asked = choosers[0];
  EXPECT_EQ(asked.size, 76u);
  EXPECT_EQ(asked.owner, kDialog);
  EXPECT_EQ(asked.filter, 0u);
  EXPECT_EQ(asked.preset, "*.bmp");
  EXPECT_EQ(asked.max_file, 256u);
  EXPECT_EQ(asked.filter_index, 1u);
  EXPECT_EQ(asked.initial_dir_text, "S:");
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, asked.def_ext, 8), "bmp");
  EXPECT_EQ(asked.flags, 0u);
  EXPECT_EQ(item(kSetupBrowseResult).text, "");

  struct Case {
    std::string path, text;
  };
  // The result is the shared text, the chosen path without its last ten characters, then the
  // pattern. The first path has 18 characters and keeps 8, "C:\GAME\"; one of exactly ten keeps
  // none; one of nine is too short to cut and stays whole.
  for (const Case& c : {Case{"C:\\GAME\\PICS\\a.bmp", "S:C:\\GAME\\*.bmp"}, Case{"0123456789", "S:*.bmp"},
                        Case{"012345678", "S:012345678*.bmp"}}) {
    chooser_answers.push_back(c.path);
    proc(wm::kWmCommand, kBrowseButton);
    EXPECT_EQ(item(kSetupBrowseResult).text, c.text) << c.path;
  }
  // A text of exactly its room's size loses its last character.
  plant_cstr(texts::kEmptyText, std::string(14, 's'));
  chooser_answers.push_back(std::string(255, 'p'));
  proc(wm::kWmCommand, kBrowseButton);
  // 14 characters, 245 left of the 255, and the 5 of the pattern make 264. One place goes to the
  // terminating zero, so 263 remain and the final "p" is lost.
  EXPECT_EQ(item(kSetupBrowseResult).text, std::string(14, 's') + std::string(245, 'p') + "*.bm");
}

TEST_F(PictureSetup, TheFrameDialogRunsInsideTheSavedDirectory) {
  recomp::testkit::Fake& set_directory = by_name("kernel32.dll", "SetCurrentDirectoryA", 4).returns(1);
  std::string restored;
  // Takes the text during the call, from the first argument at esp + 4, because the saved
  // directory may sit in a buffer that is gone once the procedure returns.
  set_directory.does([&](GuestContext& c) { restored = recomp::read_guest_bytes_until_nul(c, c.read32(c.esp + 4), 300); });
  proc(wm::kWmCommand, kFramesButton);
  ASSERT_EQ(dialog_box.count(), 1u);
  const recomp::testkit::FakeCall& opened = dialog_box.last();
  EXPECT_EQ(opened.arg(1), 0x400000u);
  EXPECT_EQ(opened.arg(2), 103u);
  EXPECT_EQ(opened.arg(3), 0u);
  EXPECT_EQ(opened.arg(4), kFrameDialogProc);
  EXPECT_EQ(opened.arg(5), 0u);
  // Exactly one change of directory is expected, and it must name the directory that was current
  // before the dialog.
  ASSERT_EQ(set_directory.count(), 1u);
  EXPECT_EQ(restored, "C:\\GAME");
}

TEST_F(PictureSetup, RunningReadsTheControlsIntoTheJob) {
  item(kSetupOutputFolder).text = "out_";
  item(kSetupOutputName).text = "x";
  item(kSetupOriginX).text = "12345678";  // read as seven characters
  item(kSetupOriginY).text = " -3";
  item(kSetupKeyColour).text = "-1";
  item(kSetupFaceName).text = "Serif";
  item(kSetupFontHeight).text = "24";
  item(kSetupDescent).text = "2";
  item(kSetupFirstCode).text = "65";
  item(kSetupLastCode).text = "66";
  item(kSetupFontMode).checked = true;
  item(kSetupBold).checked = true;
  Control& preview = item(kSetupPreview);
  // Left, top, right and bottom. The preview is expected to be 205 - 5 = 200 wide and 106 - 6 =
  // 100 high, so a blit using the right and bottom edges as a size would show up.
  preview.rect[0] = 5;
  preview.rect[1] = 6;
  preview.rect[2] = 205;
  preview.rect[3] = 106;

  proc(wm::kWmCommand, kRunButton);
  EXPECT_EQ(font.height, 24);
  EXPECT_EQ(font.weight, 700);
  EXPECT_EQ(font.italic, 0);
  EXPECT_EQ(font.face, "Serif");
  // Both ends of the code range are included: 65 to 66 draws "A" and "B".
  EXPECT_EQ(glyphs, "AB");
  // Folder, name and set name are joined as they stand, with no separator added: "out_", "x" and
  // "set.pic".
  const std::string set = read_file("out_xset.pic");
  // The header and two frame records of 36 bytes. The reads below end at byte 56, inside this
  // size, which word() itself does not check.
  ASSERT_GE(set.size(), 20u + 72);
  EXPECT_EQ(word(set, 4), 2u);
  EXPECT_EQ(word(set, 20 + 4), 640u);  // no crop: the whole glyph picture
  // Byte 28 of a frame record holds the horizontal origin and byte 32 the vertical one. The eighth
  // digit typed was dropped, and the leading space before -3 does no harm.
  EXPECT_EQ(word(set, 20 + 28), 1234567u);
  EXPECT_EQ(static_cast<int32_t>(word(set, 20 + 32)), -3);
  ASSERT_FALSE(blits.empty());
  EXPECT_EQ(blits.back().width, 200);
  EXPECT_EQ(blits.back().height, 100);
  // The preview's context must go back to the same control it was taken from.
  EXPECT_EQ(get_dc.last().arg(1), control(kSetupPreview));
  EXPECT_EQ(release_dc.last().arg(1), control(kSetupPreview));
  EXPECT_EQ(release_dc.last().arg(2), kDc);

  // Again with the crop switch: the frames run to the descent; the dialog
  // stays open either way.
  item(kSetupCrop).checked = true;
  item(kSetupItalic).checked = true;
  // Called directly, because the result is of interest here. The other controls keep their values
  // from the first run, so only the crop and italic switches differ.
  EXPECT_EQ(ReadPictureSetupDialog(ctx, kDialog, control(kSetupFileList)), 1);
  EXPECT_EQ(font.italic, 1);
  const std::string cut = read_file("out_xset.pic");
  EXPECT_EQ(word(cut, 20 + 4), 5u);  // nothing drawn: the empty frame
  EXPECT_EQ(end_dialog.count(), 0u);

  // A prefix of more than 259 characters runs nothing, not even the preview's
  // context.
  item(kSetupOutputName).text = std::string(256, 'n');
  const size_t created = creates.size();
  const size_t contexts = get_dc.count();
  EXPECT_EQ(ReadPictureSetupDialog(ctx, kDialog, control(kSetupFileList)), 0);
  EXPECT_EQ(creates.size(), created);
  EXPECT_EQ(get_dc.count(), contexts);

  // A job the builder stops is the dialog's failure too.
  item(kSetupOutputName).text = "x";
  item(kSetupFontMode).checked = true;
  item(kSetupFirstCode).text = "66";
  item(kSetupLastCode).text = "65";
  EXPECT_EQ(ReadPictureSetupDialog(ctx, kDialog, control(kSetupFileList)), 0);
}

}  // namespace
}  // namespace game::exe::test

namespace game::exe::test {
namespace {

// With the runtime's own imports the tools stop at their first dialog or
// DIB call, which the runtime doesn't emulate.
class PictureToolsUnderTheRuntime : public ShellTest {
 protected:
  // Built on the plain shell fixture, so the dialog model's fakes are not there to answer. The
  // texts lie 16 bytes apart, and each must fit in that with its terminating zero.
  PictureToolsUnderTheRuntime() {
    // Also clears the command ids another test may have bound. The first check below needs that:
    // 1022 must mean nothing here.
    picture_tools_image_data() = {};
    picture_tools_image_data().set_file_name = plant_cstr(0x08040000u, "set.pic");
    picture_tools_image_data().index_file_name = plant_cstr(0x08040010u, "set.idx");
    picture_tools_image_data().palette_filter = plant_cstr(0x08040020u, "palettes");
    picture_tools_image_data().palette_folder = plant_cstr(0x08040030u, "pal");
    // Stood in for so that opening gets past placing the window and reaches its first control
    // lookup.
    stand_in(PlaceWindowOnScreen, [](GuestContext&, uint32_t) { return 1u; });
  }
};

TEST_F(PictureToolsUnderTheRuntime, StopAtTheFirstCallTheRuntimeLacks) {
  EXPECT_EQ(call(PictureSetupDialogProc, 0x4D0u, 0x111u, 1022u, 0u), 0u);  // no command bound: nothing
  EXPECT_FATAL(call(PictureSetupDialogProc, 0x4D0u, 0x110u, 0u, 0u), "user32.dll!GetDlgItem");
  EXPECT_FATAL(PictureFrameDialogProc(ctx, 0x4D0u, 0x110u, 0u, 0u), "comdlg32.dll!GetOpenFileNameA");
  // An all-zero job with only an output prefix, which is enough to bring the builder to its first
  // bitmap section.
  recomp::guest_fill(ctx, kBuffer, 0, kPictureJobParamsSize);
  plant32(kBuffer + kJobOutputPrefix, plant_cstr(kText, "out_"));
  EXPECT_FATAL(ProcessPictureList(ctx, 32, 0, kBuffer), "gdi32.dll!CreateDIBSection");
}

}  // namespace
}  // namespace game::exe::test
