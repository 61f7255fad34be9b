// A small model of a dialog's controls behind the user32 import slots the
// game's dialog procedures call: GetDlgItem, SendMessageA with the edit and
// list-box messages, the check-box calls, EndDialog, SetFocus, BeginPaint,
// EndPaint and DialogBoxParamA (recorded, answers 0).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "crt/crt.h"
#include "exe/common/window_messages.h"
#include "exe/display/list_boxes.h"
#include "exe/objects/scene_view.h"
#include "exe/saves/setup_dialogs.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/window_helpers.h"
#include "guest_test.h"
#include "host/heap.h"

namespace game::exe::test {

// Test fixture that lets a dialog procedure run against controls held in host memory. The
// constructor fills each import slot with a small guest function, made by slot(), which reads the
// call's arguments and updates the public records. SendMessageA calls go through send(), which
// works on the same controls map that the check-box calls and control() use, so a test can seed a
// control, run the procedure and read the result back. Handles and ids map onto each other by a
// fixed offset.
class DialogControlsTest : public recomp::testkit::GuestTest {
 protected:
  static constexpr uint32_t kDialog = 0x4242u;

  struct Control {
    std::string text;
    std::vector<std::string> lines;
    int32_t selection = -1;
    uint32_t checked = 0;
  };

  DialogControlsTest() {
    using namespace recomp;
    auto crt = [this](uint32_t slot, const char* name) {
      plant32(slot, plant_import(std::string("msvcrt.dll!") + name, crt_function("msvcrt.dll", name)));
    };
    crt(kAtoiSlot, "atoi");
    crt(kItoaSlot, "_itoa");
    slot(kGetDlgItemSlot, 2, [this](GuestContext&, const uint32_t* a) {
      EXPECT_EQ(a[0], kDialog);
      return handle_of(a[1]);
    });
    slot(kSendMessageASlot, 4, [this](GuestContext& c, const uint32_t* a) { return send(c, a[0], a[1], a[2], a[3]); });
    slot(kCheckDlgButtonSlot, 3, [this](GuestContext&, const uint32_t* a) {
      // An id that was not seen before gets a default control here, as it does in every lookup on
      // this map.
      controls[a[1]].checked = a[2];
      return 1u;
    });
    slot(kIsDlgButtonCheckedSlot, 2, [this](GuestContext&, const uint32_t* a) { return controls[a[1]].checked; });
    slot(kDialogEndSlot, 2, [this](GuestContext&, const uint32_t* a) {
      ended.push_back(static_cast<int32_t>(a[1]));
      return 1u;
    });
    slot(kSetFocusSlot, 1, [this](GuestContext&, const uint32_t* a) {
      focus = a[0];
      return 0u;
    });
    slot(kBeginPaintSlot, 2, [this](GuestContext&, const uint32_t*) {
      ++paints;
      return 32u;
    });
    slot(kEndPaintSlot, 2, [](GuestContext&, const uint32_t*) { return 1u; });
    slot(kDialogBoxParamASlot, 5, [this](GuestContext&, const uint32_t* a) {
      // No dialog procedure runs; the five arguments are kept for the test to compare.
      opened.push_back({a[0], a[1], a[2], a[3], a[4]});
      return 0u;
    });
  }

  // send() subtracts the same 0x70000 to get the id back, so both must change together. Id 5 gives
  // 0x70005.
  static uint32_t handle_of(uint32_t id) { return 0x70000u + id; }
  Control& control(uint32_t id) { return controls[id]; }

  // A notification or button click as the dialog manager sends it.
  static uint32_t command(uint32_t id, uint32_t notification) { return (notification << 16) | id; }

  std::map<uint32_t, Control> controls;
  std::vector<int32_t> ended;
  std::vector<std::vector<uint32_t>> opened;  // DialogBoxParamA arguments
  // Holds a window handle, so compare it with handle_of(id), not with the id.
  uint32_t focus = 0;
  int paints = 0;

 private:
  template <class F>
  void slot(uint32_t at, uint32_t arguments, F answer) {
    // Each stub gets its own code address, 16 apart, starting at 0x7d000000.
    const uint32_t code = next_code_;
    next_code_ += 16;
    install_function(code, [answer, arguments](recomp::GuestContext& c) mutable {
      // Room for eight arguments; a stub that declares more would overrun the array.
      uint32_t a[8] = {};
      for (uint32_t i = 0; i < arguments; ++i) a[i] = c.read32(c.esp + 4 + 4 * i);
      c.eax = answer(c, a);
      // Stdcall: the callee drops the return address and its own arguments, 20 bytes for
      // SendMessageA's four.
      c.esp += 4 + 4 * arguments;
    });
    plant32(at, code);
  }

  uint32_t send(recomp::GuestContext& c, uint32_t window, uint32_t message, uint32_t w, uint32_t l) {
    Control& k = controls[window - 0x70000u];
    // Taken before any change, so adding to a list of three answers 3, the new line's index.
    const auto count = static_cast<uint32_t>(k.lines.size());
    constexpr uint32_t kErr = 0xFFFFFFFFu;
    switch (message) {
      case wm::kWmSetText: k.text = recomp::read_guest_cstr(c, l); return 1;
      case wm::kWmGetText: {
        if (w == 0) return 0;
        // The size in w includes the terminator: w = 5 on "abcdef" copies "abcd" and answers 4.
        const std::string t = k.text.substr(0, w - 1);
        recomp::write_guest_cstr(c, l, t);
        return static_cast<uint32_t>(t.size());
      }
      case wm::kLbAddString: k.lines.push_back(recomp::read_guest_cstr(c, l)); return count;
      case wm::kLbInsertString:
        // Index -1 appends, as does an index equal to the count.
        if (w == kErr || w == count) {
          k.lines.push_back(recomp::read_guest_cstr(c, l));
          return count;
        }
        if (w > count) return kErr;
        k.lines.insert(k.lines.begin() + w, recomp::read_guest_cstr(c, l));
        return w;
      case wm::kLbDeleteString:
        if (w >= count) return kErr;
        k.lines.erase(k.lines.begin() + w);
        return count - 1;
      case wm::kLbResetContent:
        k.lines.clear();
        k.selection = -1;
        return 0;
      case wm::kLbSetCurSel:
        // An index out of range, -1 included, clears the selection and answers the error value.
        k.selection = w < count ? static_cast<int32_t>(w) : -1;
        return w < count ? w : kErr;
      case wm::kLbGetCurSel: return static_cast<uint32_t>(k.selection);
      case wm::kLbGetText:
        if (w >= count) return kErr;
        recomp::write_guest_cstr(c, l, k.lines[w]);
        return static_cast<uint32_t>(k.lines[w].size());
      default: ADD_FAILURE() << "message " << message; return 0;
    }
  }

  uint32_t next_code_ = 0x7d000000u;
};

}  // namespace game::exe::test
