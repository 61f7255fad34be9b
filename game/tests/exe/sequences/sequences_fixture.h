// Tests of the sequence module: a journal that stand-ins of the frame step's
// services write to, a queue of window messages served by a stand-in
// PeekMessageA, a planted frame-buffer block and the button table of the
// frame step laid out as the game's switch is.
#pragma once

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/mission/mission.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/window_state.h"
#include "map/map_fixture.h"

namespace game::exe::test {

class SequenceTest : public MapTest {
 protected:
  // Stands for PeekMessageA's code; the constructor plants this address in the import slot through
  // which the game calls it.
  static constexpr uint32_t kPeekMessage = 0x0b000000u;
  static constexpr uint32_t kGetNetModuleWordD = 0x481a20u;
  static constexpr uint32_t kScreen = 0x0c000000u;
  static constexpr uint32_t kFrameBuffer = 0x0c100000u;
  static constexpr int32_t kScreenPitch = 1280;
  static constexpr int32_t kBufferPitch = 1040;
  // Index of the memory block that the constructor sets up as the frame buffer.
  static constexpr int32_t kFrameBlock = 9;
  // The slots GetFont answers for fonts 0 and 1. Any other number gets -1.
  static constexpr int32_t kFont0 = 3, kFont1 = 4;
  // Bodies of the button switch in code order: right press, right release,
  // left release, none; the byte table sends 0x202 left release, 0x203 none,
  // 0x204 right press, 0x205 right release, 0x206 none.
  static constexpr uint32_t kButtonBody = 0x40bb00u;

  struct Message {
    uint32_t message, wparam, lparam;
  };

  SequenceTest() {
    plant32(kPeekMessageASlot, kPeekMessage);
    // PeekMessageA is stdcall with five arguments of four bytes, so the callee must pop 20 bytes
    // or the caller's stack would be off after the call.
    fake(kPeekMessage).pops(20).does([this](recomp::GuestContext& c) {
      // The return address is at esp, so esp + 4 holds the first argument, the pointer to the MSG
      // to fill.
      const uint32_t msg = c.read32(c.esp + 4);
      ++peeks;
      // An empty queue answers 0 and leaves the MSG untouched, which ends a loop that drains
      // messages. The call is still counted in peeks.
      if (queue.empty()) {
        c.eax = 0;
        return;
      }
      // In a 32-bit MSG the window handle is at offset 0 and is left unwritten; message, wParam
      // and lParam follow at 4, 8 and 12.
      c.write32(msg + 4, queue.front().message);
      c.write32(msg + 8, queue.front().wparam);
      c.write32(msg + 12, queue.front().lparam);
      // A message is removed as it is served, whatever removal flag the caller passed.
      queue.pop_front();
      c.eax = 1;
    });
    plant_dwords(kStepFrameButtonCases, {kButtonBody, kButtonBody + 0x10, kButtonBody + 0x20, kButtonBody + 0x30});
    // Indexed by message - 0x202. For example 0x205 gives index 3, byte 1 and so the body at
    // kButtonBody + 0x10, the right release.
    plant_bytes(kStepFrameButtonIndex, {2, 3, 0, 1, 3});

    plant32(memory_block_entry(kFrameBlock) + kBlockInUse, 1);
    plant32(memory_block_entry(kFrameBlock) + kBlockData, kFrameBuffer);
    plant32(memory_block_entry(kFrameBlock) + kBlockPitch, kBufferPitch);
    plant32(kSequenceFrameBlock, kFrameBlock);
    set_rect(kSequenceViewRect, 60, 34, 520, 340);
    // Half the view in each direction, which fits the default display_mode of 1.
    set_rect(kSequenceBufferRect, 0, 0, 260, 170);
    plant32(kSequenceBlitX, 60);
    plant32(kSequenceBlitY, 34);

    stand_in(OnMusicNotify, [this](recomp::GuestContext&, uint32_t m, uint32_t w, uint32_t l) {
      // note returns nothing, so the comma operator supplies the 1 that the caller gets.
      return note("OnMusicNotify", m, w, l), 1;
    });
    stand_in(SetLeftButton, [this](recomp::GuestContext&, uint8_t s) { return note("SetLeftButton", s), s; });
    stand_in(SetRightButton, [this](recomp::GuestContext&, uint8_t s) { return note("SetRightButton", s), s; });
    stand_in(SetCursorKind, [this](recomp::GuestContext&, uint8_t k) { return note("SetCursorKind", k), 0; });
    stand_in(GetGamePanelState, [this](recomp::GuestContext&) { return panel_state; });
    // GetNetModuleWordD; its header clashes with the effects module's.
    fake(kGetNetModuleWordD).does([this](recomp::GuestContext& c) { c.eax = net_wait; });
    stand_in(GetRightButton, [this](recomp::GuestContext&) { return right_button; });
    stand_in(GetDisplayMode, [this](recomp::GuestContext&) { return display_mode; });
    stand_in(GetDisplayParam, [](recomp::GuestContext&, int32_t n) { return n == 2 ? 2 : 0; });
    stand_in(GetOptionWord9, [this](recomp::GuestContext&) { return option_word9; });
    stand_in(LimitFrameRate, [this](recomp::GuestContext&, int32_t a, int32_t b) { note("LimitFrameRate", a, b); });
    // Taking the lock is not journaled, only UnlockScreen is, so the journal alone does not show
    // where the lock was taken.
    stand_in(LockScreen, [](recomp::GuestContext&) { return kScreen; });
    stand_in(GetScreenPitch, [](recomp::GuestContext&) { return kScreenPitch; });
    stand_in(RedrawView, [this](recomp::GuestContext&, uint32_t p, int32_t pitch, int32_t x, int32_t y, int32_t w,
                                int32_t h, int32_t render, int32_t animate) {
      return note("RedrawView", p, pitch, x, y, w, h, render, animate), 1;
    });
    stand_in(ScaleBlit2x, [this](recomp::GuestContext&, uint32_t s, uint32_t d, int32_t sp, int32_t dp, uint32_t bytes,
                                 int32_t rows) { note("ScaleBlit2x", s, d, sp, dp, bytes, rows); });
    stand_in(GetFont, [](recomp::GuestContext&, int32_t n) { return n == 0 ? kFont0 : n == 1 ? kFont1 : -1; });
    stand_in(SetFontTarget, [this](recomp::GuestContext&, int32_t slot, uint32_t p, int32_t pitch) {
      return note("SetFontTarget", slot, p, pitch), 1;
    });
    stand_in(SetClipRect, [this](recomp::GuestContext&, int32_t x, int32_t y, int32_t w, int32_t h) {
      note("SetClipRect", x, y, w, h);
    });
    // The text is copied at the time of the call, since the guest memory holding it may be reused
    // before the test looks. The journal gets only the slot; position, colours and alignment go to
    // texts.
    stand_in(DrawFontText, [this](recomp::GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t c1, uint32_t c2, uint32_t, uint32_t, int32_t align) {
      texts.push_back({read_text(c, text), x, y, c1, c2, align});
      return note("DrawFontText", slot), 1;
    });
    stand_in(DrawEventMessage, [this](recomp::GuestContext&, uint32_t p, int32_t pitch, int32_t box) {
      return note("DrawEventMessage", p, pitch, box), 1;
    });
    stand_in(DrawGameStatusBar, [this](recomp::GuestContext&) { note("DrawGameStatusBar"); });
    stand_in(DrawOptionsPanel, [this](recomp::GuestContext&, uint32_t p, int32_t pitch) {
      note("DrawOptionsPanel", p, pitch);
    });
    // Journaled under the name DrawNumberBar, which is the name to pass to entries().
    stand_in(DrawOptionsHint, [this](recomp::GuestContext&, uint32_t p, int32_t pitch, int32_t font) {
      note("DrawNumberBar", p, pitch, font);
    });
    stand_in(UnlockScreen, [this](recomp::GuestContext&) { return note("UnlockScreen"), 1; });
    stand_in(PresentFrame, [this](recomp::GuestContext&, uint32_t a, uint32_t b) {
      return note("PresentFrame", a, b), 1;
    });
  }

  void set_rect(uint32_t at, int32_t x, int32_t y, int32_t w, int32_t h) {
    plant32(at, static_cast<uint32_t>(x));
    plant32(at + 4, static_cast<uint32_t>(y));
    plant32(at + 8, static_cast<uint32_t>(w));
    plant32(at + 12, static_cast<uint32_t>(h));
  }

  // Stops at the terminating zero or after 256 bytes, whichever comes first.
  static std::string read_text(recomp::GuestContext& c, uint32_t at) {
    return recomp::read_guest_bytes_until_nul(c, at, 256);
  }

  // Builds one journal line from a name and any number of values, so note("LimitFrameRate", 1, 2)
  // adds "LimitFrameRate(1,2)". The cast to int64_t makes a uint8_t print as a number and not as a
  // character.
  template <class... V>
  void note(const std::string& name, V... values) {
    std::ostringstream line;
    line << name << "(";
    // Empty before the first value and a comma from then on. A call without values never reads it,
    // hence the attribute.
    [[maybe_unused]] const char* sep = "";
    ((line << sep << static_cast<int64_t>(values), sep = ","), ...);
    line << ")";
    journal.push_back(line.str());
  }
  // The journal's entries whose name is `name`.
  std::vector<std::string> entries(const std::string& name) const {
    std::vector<std::string> out;
    // The opening parenthesis is part of the comparison, so a name that is only the beginning of a
    // longer one does not match.
    for (const auto& e : journal)
      if (e.compare(0, name.size() + 1, name + "(") == 0) out.push_back(e);
    return out;
  }
  // The names of the journal's entries, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : journal) out.push_back(e.substr(0, e.find('(')));
    return out;
  }

  struct DrawnText {
    std::string text;
    int32_t x, y;
    uint32_t colour1, colour2;
    int32_t align;
  };

  // Messages waiting to be served, oldest first.
  std::deque<Message> queue;
  std::vector<std::string> journal;
  std::vector<DrawnText> texts;
  // Counts every PeekMessageA call, including those that found the queue empty.
  int peeks = 0;
  int32_t panel_state = 0;
  uint32_t net_wait = 0;
  uint32_t right_button = 0;
  int32_t display_mode = 1;
  int32_t option_word9 = 0;
};

}  // namespace game::exe::test
