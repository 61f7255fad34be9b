// Tests of the game's dialog procedures, which the runtime can't open: a
// small model of one dialog's controls behind fakes of the user32 functions
// the procedures call (GetDlgItem, SendMessageA with the text and list-box
// messages, IsDlgButtonChecked, GetWindowRect, the device-context calls,
// EndDialog, DialogBoxParamA, DlgDirListA, DlgDirSelectExA, CheckDlgButton,
// EnableWindow, SetWindowTextA, MessageBoxA), scripted answers of the common
// file dialogs and of message boxes, and a CreateDIBSection that hands out
// zeroed pixel memory, over the shell fixture's temporary game folder.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell_test.h"

namespace game::exe::test {

class DialogTest : public ShellTest {
 protected:
  DialogTest();

  static constexpr uint32_t kDialog = 0x4D0;
  static constexpr uint32_t kDc = 32;          // every window's device context
  static constexpr uint32_t kListBox = 0x7000;  // a list box outside the dialog

  // A control of the dialog: its window text, list-box rows and selection,
  // check state, enabled state and window rectangle (left, top, right,
  // bottom). The dialog's own title is the text of window kDialog.
  struct Control {
    std::string text;
    std::vector<std::string> items;
    int32_t selection = -1;
    bool checked = false;
    bool enabled = true;
    int32_t rect[4] = {0, 0, 640, 480};
  };
  // The window handle GetDlgItem gives for control `id` of the dialog.
  static uint32_t control(int32_t id) { return 0x10000u + static_cast<uint32_t>(id); }
  // The model of control `id` (made on first use).
  Control& item(int32_t id) { return controls[control(id)]; }
  // The model of any window, by handle.
  Control& window(uint32_t handle) { return controls[handle]; }

  // A message SendMessageA got.
  struct Sent {
    uint32_t window, message, wparam, lparam;
  };
  std::vector<Sent> sent;
  // The messages sent to one window with one message number.
  size_t count_sent(uint32_t window, uint32_t message) const;

  // What GetOpenFileNameA or GetSaveFileNameA was asked, and what it
  // answers: each call takes the next answer (a path it writes into the file
  // buffer, its last part into the title buffer); none left: cancel.
  struct Chooser {
    uint32_t size, owner, filter, filter_index, max_file, file_title, max_file_title, initial_dir, flags, def_ext;
    std::string preset, title_preset, initial_dir_text;
    bool save = false;
  };
  std::vector<Chooser> choosers;
  std::deque<std::string> chooser_answers;

  // A message box MessageBoxA was asked for; each takes the next answer
  // (none left: IDOK, 1).
  struct Box {
    uint32_t owner;
    std::string text, caption;
    uint32_t style;
  };
  std::vector<Box> boxes;
  std::deque<uint32_t> box_answers;

  // DlgDirSelectExA writes this text into the caller's buffer.
  std::string dir_selection;

  // Pixel memory of the DIB sections made, by section handle: address,
  // width and height.
  struct Section {
    uint32_t pixels;
    int32_t width, height;
  };
  std::map<uint32_t, Section> sections;

  // A text of the game's image for a test's image-data table: each one in
  // the next 64-byte slot from 0x08040000.
  uint32_t image_text(const std::string& text) {
    const uint32_t address = plant_cstr(next_image_text_, text);
    next_image_text_ += 0x40;
    return address;
  }

  // Addresses the fixture hands out (declared before the fakes made with them).
  uint32_t next_image_text_ = 0x08040000u;
  uint32_t next_fake_ = 0x0E100000u;
  uint32_t next_pixels_ = 0x0B000000u;
  uint32_t next_section_ = 0x900;
  std::map<uint32_t, Control> controls;

  recomp::testkit::Fake& end_dialog;
  recomp::testkit::Fake& dialog_box;
  recomp::testkit::Fake& dir_list;
  recomp::testkit::Fake& get_dc;
  recomp::testkit::Fake& get_window_dc;
  recomp::testkit::Fake& release_dc;
  recomp::testkit::Fake& begin_paint;
  recomp::testkit::Fake& end_paint;
  recomp::testkit::Fake& fill_rect;
  recomp::testkit::Fake& set_bk_mode;
  recomp::testkit::Fake& get_stock_object;
  recomp::testkit::Fake& set_text_color;
  recomp::testkit::Fake& set_bk_color;
  recomp::testkit::Fake& set_text_align;
  recomp::testkit::Fake& destroy_window;
  int placed = 0;  // PlaceWindowOnScreen calls
  // StretchBlt's eleven arguments, call by call.
  struct Blit {
    uint32_t dc;
    int32_t x, y, width, height;
    uint32_t source_dc;
    int32_t source_x, source_y, source_width, source_height;
    uint32_t rop;
  };
  std::vector<Blit> blits;

  // A recording fake of `function` of `dll` that removes `pop_bytes`.
  recomp::testkit::Fake& by_name(const std::string& dll, const std::string& function, uint32_t pop_bytes);

 private:
  template <class Sig, class F>
  void serve_by_name(const std::string& dll, const std::string& function, F f);
  uint32_t answer_chooser(recomp::GuestContext& c, uint32_t ofn, bool save);
};

}  // namespace game::exe::test
