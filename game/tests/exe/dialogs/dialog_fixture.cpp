/*
 * Stands in for the Windows functions a dialog procedure calls, so a test can run the procedure
 * and look at what it did. Calls that need no state go to recording fakes with a fixed answer; the
 * others are served by lambdas that share one map of window models, so a text the test sets is
 * what the procedure reads, and the reverse. Both kinds draw their address from the same counter
 * and are bound under a "dll!function" key. Scripted answers leave their queues front first, so a
 * test must queue them before it sends the command that asks.
 */
#include "dialogs/dialog_fixture.h"

#include "crt/crt.h"
#include "exe/common/window_messages.h"
#include "exe/display/presentation.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "loader/imports.h"

namespace game::exe::test {

using recomp::GuestContext;
using recomp::testkit::Fake;

// Binds a live function instead of a recording fake. Sig must list the arguments of the real
// function: under stdcall the callee removes them from the stack, so a wrong count would leave the
// guest's stack pointer off after the call.
template <class Sig, class F>
void DialogTest::serve_by_name(const std::string& dll, const std::string& function, F f) {
  // The counter is shared with by_name, so no two functions get one address. The constructor's
  // fifteen fakes take 0x0E100000 to 0x0E1000E0, and GetDlgItem, served next, gets 0x0E1000F0.
  const uint32_t address = next_fake_;
  next_fake_ += 0x10;
  host().import_keys[dll + "!" + function] = address;
  install_function(address, [f](GuestContext& c) { recomp::detail::Shape<recomp::Stdcall, Sig>::serve(c, f); });
}

// Answers both file choosers. The offsets are those of the 32-bit OPENFILENAMEA structure, for
// example 28 for the file buffer, 36 for the title buffer and 52 for the flags.
uint32_t DialogTest::answer_chooser(GuestContext& c, uint32_t ofn, bool save) {
  auto text = [&](uint32_t at) { return at == 0 ? std::string() : recomp::read_guest_bytes_until_nul(c, at, 4096); };
  Chooser asked{c.read32(ofn),      c.read32(ofn + 4),  c.read32(ofn + 12), c.read32(ofn + 24),
                c.read32(ofn + 32), c.read32(ofn + 36), c.read32(ofn + 40), c.read32(ofn + 44),
                c.read32(ofn + 52), c.read32(ofn + 60), text(c.read32(ofn + 28)), text(c.read32(ofn + 36)),
                text(c.read32(ofn + 44)), save};
  // Recorded before the answer is written, because the preset name lies in the same buffer that
  // the answer overwrites. A cancelled chooser is recorded too.
  choosers.push_back(asked);
  // A cancel leaves the caller's file and title buffers as they were.
  if (chooser_answers.empty()) return 0u;
  const std::string answer = chooser_answers.front();
  chooser_answers.pop_front();
  const uint32_t file = c.read32(ofn + 28);
  recomp::copy_to_guest(c, file, answer.data(), static_cast<uint32_t>(answer.size()));
  c.write8(file + static_cast<uint32_t>(answer.size()), 0);
  const uint32_t title = c.read32(ofn + 36);
  // The title buffer is optional in the structure; a null pointer here means the caller wants the
  // path alone.
  if (title != 0) {
    // "data\\next.msn" gives the title "next.msn"; a path without a separator, such as "new1.msn",
    // is its own title.
    const size_t slash = answer.find_last_of("\\/");
    const std::string last = slash == std::string::npos ? answer : answer.substr(slash + 1);
    recomp::copy_to_guest(c, title, last.data(), static_cast<uint32_t>(last.size()));
    c.write8(title + static_cast<uint32_t>(last.size()), 0);
  }
  return 1u;
}

// The pop count is four bytes for each stdcall argument, so DlgDirListA with its five arguments
// takes 20. The fake comes back by reference so that the constructor can chain its fixed answer
// and keep it as a member for the tests.
Fake& DialogTest::by_name(const std::string& dll, const std::string& function, uint32_t pop_bytes) {
  const uint32_t address = next_fake_;
  next_fake_ += 0x10;
  host().import_keys[dll + "!" + function] = address;
  return fake(address).pops(pop_bytes);
}

size_t DialogTest::count_sent(uint32_t window, uint32_t message) const {
  size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const Sent& s : sent) n += s.window == window && s.message == message;
  return n;
}

// Members are initialised in the order of their declaration, not of this list, so next_fake_ has
// to stay declared above the fakes: by_name reads it while they are being made. DialogBoxParamA
// answers -1, the value Windows gives when no dialog could be opened.
DialogTest::DialogTest()
    : end_dialog(by_name("user32.dll", "EndDialog", 8).returns(1)),
      dialog_box(by_name("user32.dll", "DialogBoxParamA", 20).returns(0xFFFFFFFFu)),
      dir_list(by_name("user32.dll", "DlgDirListA", 20).returns(1)),
      get_dc(by_name("user32.dll", "GetDC", 4).returns(kDc)),
      get_window_dc(by_name("user32.dll", "GetWindowDC", 4).returns(kDc)),
      release_dc(by_name("user32.dll", "ReleaseDC", 8).returns(1)),
      begin_paint(by_name("user32.dll", "BeginPaint", 8).returns(kDc)),
      end_paint(by_name("user32.dll", "EndPaint", 8).returns(1)),
      fill_rect(by_name("user32.dll", "FillRect", 12).returns(1)),
      set_bk_mode(by_name("gdi32.dll", "SetBkMode", 8).returns(1)),
      get_stock_object(by_name("gdi32.dll", "GetStockObject", 4).returns(40)),
      set_text_color(by_name("gdi32.dll", "SetTextColor", 8).returns(0)),
      set_bk_color(by_name("gdi32.dll", "SetBkColor", 8).returns(0)),
      set_text_align(by_name("gdi32.dll", "SetTextAlign", 8).returns(0)),
      destroy_window(by_name("user32.dll", "DestroyWindow", 4).returns(1)) {
  // The handle is computed from the id without making a model, so id 0x523 gives 0x10523 whether
  // or not the test has set that control up. Another dialog's handle gets 0.
  serve_by_name<uint32_t(uint32_t, uint32_t)>("user32.dll", "GetDlgItem", [](GuestContext&, uint32_t dialog,
                                                                              uint32_t id) {
    return dialog == kDialog ? control(static_cast<int32_t>(id)) : 0u;
  });
  serve_by_name<uint32_t(uint32_t, uint32_t)>("user32.dll", "IsDlgButtonChecked",
                                              [this](GuestContext&, uint32_t dialog, uint32_t id) {
                                                if (dialog != kDialog) return 0u;
                                                return item(static_cast<int32_t>(id)).checked ? 1u : 0u;
                                              });
  // Writes a RECT as four 32-bit values: left, top, right, bottom. A window the test hasn't placed
  // reports 0, 0, 640, 480.
  serve_by_name<uint32_t(uint32_t, uint32_t)>("user32.dll", "GetWindowRect",
                                              [this](GuestContext& c, uint32_t handle, uint32_t rect) {
                                                const Control& w = window(handle);
                                                for (uint32_t i = 0; i < 4; ++i)
                                                  c.write32(rect + 4 * i, static_cast<uint32_t>(w.rect[i]));
                                                return 1u;
                                              });

  // SendMessageA: the text and list-box messages on the model; anything
  // else, or a window the model doesn't know, answers 0.
  serve_by_name<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      "user32.dll", "SendMessageA",
      [this](GuestContext& c, uint32_t handle, uint32_t message, uint32_t wparam, uint32_t lparam) -> uint32_t {
        // Logged before the window is looked up, so count_sent also finds messages to windows that
        // have no model.
        sent.push_back({handle, message, wparam, lparam});
        // This test must come before window(), which would make a model for whatever handle it is
        // given. Handles 0x10000 to 0x1FFFF are controls; the dialog itself, 0x4D0, is known once
        // something has made its model.
        if (controls.count(handle) == 0 && (handle < control(0) || handle > control(0xFFFF)) && handle != kListBox)
          return 0;
        Control& w = window(handle);
        switch (message) {
          case wm::kLbAddString:
            // Rows keep the order in which they were added, and the answer is the new row's index,
            // counted from 0.
            w.items.push_back(recomp::read_guest_bytes_until_nul(c, lparam, 4096));
            return static_cast<uint32_t>(w.items.size() - 1);
          case wm::kLbResetContent:
            w.items.clear();
            // The selection goes with the rows; kept, it would point into an empty list.
            w.selection = -1;
            return 0;
          case wm::kWmSetText:
            w.text = recomp::read_guest_bytes_until_nul(c, lparam, 4096);
            return 1;
          case wm::kWmGetText: {
            // With no room even for the closing NUL nothing is written, and the subtraction below
            // would wrap round.
            if (wparam == 0) return 0;
            // The size in wparam counts the closing NUL: a size of 5 on the text "1234567" copies
            // "1234" and answers 4.
            const std::string text = w.text.substr(0, wparam - 1);
            recomp::copy_to_guest(c, lparam, text.data(), static_cast<uint32_t>(text.size()));
            c.write8(lparam + static_cast<uint32_t>(text.size()), 0);
            return static_cast<uint32_t>(text.size());
          }
          case wm::kLbSetCurSel:
            // An index past the last row clears the selection and reports an error. The index -1
            // arrives as 0xFFFFFFFF and takes this path as well.
            if (wparam >= w.items.size()) {
              w.selection = -1;
              return wm::kLbErr;
            }
            w.selection = static_cast<int32_t>(wparam);
            return wparam;
          case wm::kLbGetCurSel:
            return w.selection < 0 ? wm::kLbErr : static_cast<uint32_t>(w.selection);
          case wm::kLbGetTextLen:
            return wparam < w.items.size() ? static_cast<uint32_t>(w.items[wparam].size()) : wm::kLbErr;
          case wm::kLbGetText: {
            // The message carries no buffer size, so a caller learns the length from kLbGetTextLen
            // first; that length leaves out the NUL written here.
            if (wparam >= w.items.size()) return wm::kLbErr;
            const std::string& text = w.items[wparam];
            recomp::copy_to_guest(c, lparam, text.data(), static_cast<uint32_t>(text.size()));
            c.write8(lparam + static_cast<uint32_t>(text.size()), 0);
            return static_cast<uint32_t>(text.size());
          }
          default:
            return 0;
        }
      });

  serve_by_name<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      "user32.dll", "DlgDirSelectExA", [this](GuestContext& c, uint32_t, uint32_t buffer, uint32_t size, uint32_t) {
        // The size includes the NUL: size 4 cuts "abcdef" to "abc". The answer of 1 is what
        // Windows gives when the selected row is a directory.
        const std::string text = dir_selection.substr(0, size - 1);
        recomp::copy_to_guest(c, buffer, text.data(), static_cast<uint32_t>(text.size()));
        c.write8(buffer + static_cast<uint32_t>(text.size()), 0);
        return 1u;
      });

  serve_by_name<uint32_t(uint32_t)>("comdlg32.dll", "GetOpenFileNameA",
                                    [this](GuestContext& c, uint32_t ofn) { return answer_chooser(c, ofn, false); });
  serve_by_name<uint32_t(uint32_t)>("comdlg32.dll", "GetSaveFileNameA",
                                    [this](GuestContext& c, uint32_t ofn) { return answer_chooser(c, ofn, true); });
  serve_by_name<uint32_t(uint32_t, uint32_t, uint32_t)>("user32.dll", "CheckDlgButton",
                                                        [this](GuestContext&, uint32_t dialog, uint32_t id,
                                                               uint32_t state) {
                                                          if (dialog != kDialog) return 0u;
                                                          // Of the button states, only 1 (checked) counts as
                                                          // checked; the indeterminate state 2 reads back as
                                                          // unchecked.
                                                          item(static_cast<int32_t>(id)).checked = state == 1;
                                                          return 1u;
                                                        });
  serve_by_name<uint32_t(uint32_t, uint32_t)>("user32.dll", "EnableWindow",
                                              [this](GuestContext&, uint32_t handle, uint32_t enable) {
                                                Control& w = window(handle);
                                                // EnableWindow answers with the state before the
                                                // call, nonzero if the window was disabled, so it
                                                // has to be read before the new one is stored.
                                                const bool was_disabled = !w.enabled;
                                                w.enabled = enable != 0;
                                                return was_disabled ? 1u : 0u;
                                              });
  serve_by_name<uint32_t(uint32_t, uint32_t)>("user32.dll", "SetWindowTextA",
                                              [this](GuestContext& c, uint32_t handle, uint32_t text) {
                                                window(handle).text = recomp::read_guest_bytes_until_nul(c, text, 4096);
                                                return 1u;
                                              });
  serve_by_name<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      "user32.dll", "MessageBoxA",
      [this](GuestContext& c, uint32_t owner, uint32_t text, uint32_t caption, uint32_t style) {
        // A null text or caption is recorded as an empty string.
        auto read = [&](uint32_t at) { return at == 0 ? std::string() : recomp::read_guest_bytes_until_nul(c, at, 4096); };
        boxes.push_back({owner, read(text), read(caption), style});
        if (box_answers.empty()) return 1u;
        const uint32_t answer = box_answers.front();
        box_answers.pop_front();
        return answer;
      });

  serve_by_name<uint32_t(uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t)>("gdi32.dll", "StretchBlt",
                                    [this](GuestContext&, uint32_t dc, int32_t x, int32_t y, int32_t w, int32_t h,
                                           uint32_t source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                                           uint32_t rop) {
                                      // Only the arguments are kept; no pixels move, and the call
                                      // reports success.
                                      blits.push_back({dc, x, y, w, h, source, sx, sy, sw, sh, rop});
                                      return 1u;
                                    });
  // CreateDIBSection: zeroed memory of the header's size for every section.
  serve_by_name<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      "gdi32.dll", "CreateDIBSection",
      [this](GuestContext& c, uint32_t, uint32_t info, uint32_t, uint32_t bits_out, uint32_t, uint32_t) {
        // The height field of the header is negative for a top-down bitmap, so -480 stands for 480
        // rows. The byte count takes one byte a pixel.
        const int32_t width = c.read_i32(info + 4), height = -c.read_i32(info + 8);
        const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
        const uint32_t pixels = next_pixels_;
        // Rounded up to whole 4096-byte pages, so sections don't overlap: 100 by 50 pixels need
        // 5000 bytes and take 8192.
        next_pixels_ += (bytes + 0xFFF) & ~0xFFFu;
        recomp::guest_fill(c, pixels, 0, bytes);
        c.write32(bits_out, pixels);
        const uint32_t handle = next_section_++;
        sections[handle] = {pixels, width, height};
        return handle;
      });
  // The gdi32 functions the game reaches through its import words.
  plant32(kSelectObjectSlot, plant_import("gdi32.dll!SelectObject", recomp::gdi32_resolve("SelectObject")));
  plant32(kDeleteObjectSlot, plant_import("gdi32.dll!DeleteObject", recomp::gdi32_resolve("DeleteObject")));
  plant32(kRealizePaletteSlot, plant_import("gdi32.dll!RealizePalette", recomp::gdi32_resolve("RealizePalette")));
  // The main window's context word holds the same handle that GetDC and BeginPaint give, so
  // drawing to either ends on one context.
  plant32(kMainWindowDC, kDc);

  // These two run the runtime's own functions rather than a fake, so the format texts a test
  // plants really shape the control texts and typed numbers are really parsed.
  plant32(kSprintfSlot, plant_import("msvcrt.dll!sprintf", recomp::crt_function("msvcrt.dll", "sprintf")));
  plant32(kAtoiSlot, plant_import("msvcrt.dll!atoi", recomp::crt_function("msvcrt.dll", "atoi")));
  // Counts the calls without moving a window; a test reads the count to see how often the dialog
  // was filled.
  stand_in(PlaceWindowOnScreen, [this](GuestContext&, uint32_t) {
    ++placed;
    return 1u;
  });
}

}  // namespace game::exe::test
