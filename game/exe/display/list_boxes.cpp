/*
 * Builds the text windows of a menu page from a zeroed descriptor in guest memory: an opener fills
 * in place, font, text, look and colours, then hands the descriptor to
 * OpenTextWindowFromDescriptor under a window number. The drawing routines later take only that
 * number and paint into the pixel block the kit keeps for the background. The list-box half is
 * separate: it stores window handles in a small table in guest memory and talks to the lists
 * through SendMessageA, so a list has to be created before texts are added or read. Failures
 * mostly come back as 0 after a debug report.
 */
#include "exe/display/list_boxes.h"

#include "exe/common/window_messages.h"
#include "exe/display/blitter.h"
#include "exe/display/fonts.h"
#include "exe/common/guest_text.h"
#include "exe/shell/process.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/menu_kit.h"
#include "exe/shell/text_banks.h"
#include "exe/display/text_windows.h"

namespace game::exe {

namespace {

using CreateWindowExAFn = uint32_t(uint32_t ex_style, uint32_t class_name, uint32_t title, uint32_t style, int32_t x,
                                   int32_t y, int32_t width, int32_t height, uint32_t parent, uint32_t menu,
                                   uint32_t instance, uint32_t param);
using DestroyWindowFn = uint32_t(uint32_t window);
using SendMessageAFn = int32_t(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam);

constexpr int32_t kMenuWindowCount = 30;  // windows 0..29; window 30 is not the menu's
constexpr int32_t kFitMargin = 40;  // a button's text must leave this much of its width

// Colour sets of the menu's windows.
constexpr uint16_t kFromBankNormal = 0xAD34, kFromBankColour2 = 0x4227, kFromBankActive = 0xFFDE;
constexpr uint16_t kGreen = 0x0780, kDarkGreen = 0x02C0, kPaleGreen = 0xA7F4;
constexpr uint16_t kLightGrey = 0xCE59, kDarkGrey = 0x632C, kDarkestGrey = 0x3186;
constexpr uint16_t kWhite = 0xFFFF;

// A window descriptor on the stack, every byte zero until a field is set: the
// fields a routine does not set would otherwise open the window with whatever
// the stack held there.
class Descriptor {
 public:
  explicit Descriptor(GuestContext& ctx) : ctx_(ctx), frame_(ctx), at_(frame_.alloc(kTextWindowSize)) {
    guest_fill(ctx, at_, 0, kTextWindowSize);
  }
  uint32_t address() const { return at_; }

  // Position relative to the menu area.
  void place(int32_t x, int32_t y) {
    // The offset is added as a signed number, so a window may lie left of or above the area's
    // corner: area x 100 with x -20 stores 80.
    ctx_.write32(at_ + kWindowX, static_cast<uint32_t>(ctx_.read_i32(kMenuAreaX) + x));
    ctx_.write32(at_ + kWindowY, static_cast<uint32_t>(ctx_.read_i32(kMenuAreaY) + y));
  }
  // Called for the text-only windows. Framed and picture buttons leave both fields zero, so their
  // width cannot be read back from the descriptor.
  void size(int32_t width, int32_t height) {
    ctx_.write32(at_ + kWindowWidth, static_cast<uint32_t>(width));
    ctx_.write32(at_ + kWindowHeight, static_cast<uint32_t>(height));
  }
  void font(int32_t menu_font) {
    // The field holds a font slot, not the kit's font number. MeasureFontText takes the slot too,
    // which is why it can be given this field unchanged.
    ctx_.write32(at_ + kWindowFont, static_cast<uint32_t>(menu_font_slot(ctx_, menu_font)));
  }
  // The text field holds 63 bytes and the terminating zero; longer texts are
  // cut. A text number the bank does not hold gives no text (0): the window
  // is then opened with an empty text instead of whatever lies at address 0.
  void text(uint32_t source) {
    // Skipping the copy leaves the zero bytes of the constructor's fill, which already read as an
    // empty text.
    if (source != 0) copy_guest_text(ctx_, at_ + kWindowText, source, kWindowTextSize);
  }
  void colours(uint16_t normal, uint16_t colour2, uint16_t colour3, uint16_t colour4, uint16_t active) {
    ctx_.write16(at_ + kWindowNormalColour, normal);
    ctx_.write16(at_ + kWindowColour2, colour2);
    ctx_.write16(at_ + kWindowColour3, colour3);
    ctx_.write16(at_ + kWindowColour4, colour4);
    ctx_.write16(at_ + kWindowActiveColour, active);
  }
  // Text-only windows pass -1 as first_frame and 0 pieces, since they have no frame picture to
  // name; 0 is passed as a real frame number would be.
  void look(uint8_t style, int32_t first_frame, uint8_t pieces, int32_t press_look, uint8_t one_piece) {
    ctx_.write8(at_ + kWindowHitShape, kHitBox);
    ctx_.write8(at_ + kWindowStyle, style);
    ctx_.write32(at_ + kWindowFirstFrame, static_cast<uint32_t>(first_frame));
    ctx_.write8(at_ + kWindowPieceCount, pieces);
    ctx_.write32(at_ + kWindowPressLook, static_cast<uint32_t>(press_look));
    ctx_.write8(at_ + kWindowOnePiece, one_piece);
  }
  // The centred buttons pass align 1 with text_x -1, the left-aligned ones align 0 with a real
  // offset such as 5.
  void text_place(uint8_t align, int32_t text_x, int32_t text_y) {
    ctx_.write8(at_ + kWindowAlign, align);
    ctx_.write32(at_ + kWindowTextX, static_cast<uint32_t>(text_x));
    ctx_.write32(at_ + kWindowTextY, static_cast<uint32_t>(text_y));
  }

  // Opens window n from the descriptor; 1, or 0 after a report.
  int32_t open(int32_t n) {
    // Nothing in the descriptor is given up here, so a caller may change a field and open again
    // from the same one, as SetTextWindowFromBank does.
    if (OpenTextWindowFromDescriptor(ctx_, n, at_) != 0) return 1;
    debug_log(ctx_, "menu window not opened", n);
    return 0;
  }

 private:
  GuestContext& ctx_;
  // Members are initialised in the order they are declared. frame_ must stay between ctx_ and at_,
  // because it is built from the context and at_ is allocated from it.
  GuestFrame frame_;
  uint32_t at_;
};

// The framed buttons with a bank text in the green colour set.
int32_t open_green_button(GuestContext& ctx, int32_t n, int32_t font, int32_t text, int32_t frame, int32_t x,
                          int32_t y, uint32_t pieces, uint8_t align, int32_t text_x, int32_t text_y) {
  Descriptor d(ctx);
  d.place(x, y);
  d.font(font);
  d.text(GetBankText(ctx, text));
  // Only the low byte of pieces reaches the descriptor: 0x103 would be stored as 3.
  d.look(kStyleFramed, frame, static_cast<uint8_t>(pieces), 0, 0);
  d.colours(kGreen, kDarkGreen, 0, 0, kPaleGreen);
  d.text_place(align, text_x, text_y);
  return d.open(n);
}

// The text-only labels of a bank text.
int32_t open_label(GuestContext& ctx, int32_t n, int32_t font, int32_t text, int32_t x, int32_t y, int32_t width,
                   int32_t height, uint16_t normal, uint16_t colour2, uint16_t colour3) {
  Descriptor d(ctx);
  d.place(x, y);
  d.size(width, height);
  d.font(font);
  d.text(GetBankText(ctx, text));
  d.look(kStyleText, -1, 0, 0, 0);
  d.colours(normal, colour2, colour3, 0, kWhite);
  d.text_place(0, 0, 0);
  return d.open(n);
}

// The handle table has three words, so 2 is accepted while -1 and 3 are refused before list_word
// can form an address outside it.
bool is_list(int32_t l) { return l >= 0 && l < kMenuListBoxCount; }
// Handles are four bytes apart: list 2 lies at 0x50b280 + 8 = 0x50b288.
uint32_t list_word(int32_t l) { return kMenuListBoxes + 4 * static_cast<uint32_t>(l); }

// Does not check l itself; the callers test is_list first. SendMessage returns only after the list
// has handled the message, so the answer is final and a buffer passed in lparam is already filled.
int32_t send_to_list(GuestContext& ctx, int32_t l, uint32_t message, uint32_t wparam, uint32_t lparam) {
  return call_guest<Stdcall, SendMessageAFn>(ctx, ctx.read32(kSendMessageASlot), ctx.read32(list_word(l)), message,
                                             wparam, lparam);
}

// The address is looked up through the block table on every call instead of being kept, so a
// background block that has been replaced is found at its new place.
uint32_t background(GuestContext& ctx) {
  return ctx.read32(memory_block_entry(ctx.read_i32(kMenuBackgroundBlock)) + kBlockData);
}
uint32_t fixed_colours(GuestContext& ctx) {
  return ctx.read32(memory_block_entry(ctx.read_i32(kMenuFixedColours)) + kBlockData);
}

}  // namespace

GUEST_BODY(SetTextWindowFromBank)(GuestContext& ctx, int32_t n, int32_t font, int32_t text, int32_t frame,
                                  int32_t x, int32_t y, uint32_t pieces, int32_t press_look) {
  Descriptor d(ctx);
  d.place(x, y);
  d.font(font);
  d.text(GetBankText(ctx, text));
  d.look(kStyleFramed, frame, static_cast<uint8_t>(pieces), press_look, 0);
  d.colours(kFromBankNormal, kFromBankColour2, 0, 0, kFromBankActive);
  d.text_place(1, -1, 20);
  // The window is opened before the text is checked because its width is asked of the open window;
  // the descriptor carries none for a framed button.
  if (d.open(n) == 0) return 0;

  // A text wider than the button allows is set again in the narrow font.
  GuestFrame frame_locals(ctx);
  const uint32_t width = frame_locals.alloc(4);
  // A font slot with no font loaded writes no width; 0 keeps the font, where
  // the stack's old word would decide it.
  ctx.write32(width, 0);
  // Measures the copy in the descriptor, which is the text the window shows, so a bank text cut to
  // 63 bytes is judged by its cut length.
  MeasureFontText(ctx, ctx.read_i32(d.address() + kWindowFont), d.address() + kWindowText, width);
  // For a window 200 pixels wide the room is 160: a text of 160 pixels keeps its font, one of 161
  // goes to the narrow font.
  const auto room = static_cast<uint32_t>(GetTextWindowWidth(ctx, n) - kFitMargin);
  if (ctx.read32(width) > room) {
    // Only the font changes; place, text and colours are reused from the first opening. The text
    // is not measured again, so a very long one may still exceed the room.
    ctx.write32(d.address() + kWindowFont, static_cast<uint32_t>(menu_font_slot(ctx, 3)));
    // Window n is already open at this point, so it is reset before the second opening under the
    // same number.
    if (ResetTextWindow(ctx, n) == 0) {
      debug_log(ctx, "menu window not reset", n);
      return 0;
    }
    if (d.open(n) == 0) return 0;
  }
  return 1;
}

GUEST_BODY(SetTextWindowText)(GuestContext& ctx, int32_t n, int32_t font, uint32_t text, int32_t x, int32_t y,
                              int32_t width, int32_t height, uint32_t active_colour, uint32_t normal_colour,
                              uint32_t colour2) {
  Descriptor d(ctx);
  d.place(x, y);
  d.size(width, height);
  d.font(font);
  d.text(text);
  d.look(kStyleText, -1, 0, 0, 0);
  // The routine takes the active colour first, while colours() expects it last. All three arrive
  // as 32-bit arguments and keep their low 16 bits.
  d.colours(static_cast<uint16_t>(normal_colour), static_cast<uint16_t>(colour2), 0, 0,
            static_cast<uint16_t>(active_colour));
  d.text_place(0, 0, 0);
  return d.open(n);
}

GUEST_BODY(SetTextWindowBankText)(GuestContext& ctx, int32_t n, int32_t font, int32_t text, int32_t frame,
                                  int32_t x, int32_t y, uint32_t pieces) {
  return open_green_button(ctx, n, font, text, frame, x, y, pieces, 1, -1, 22);
}

GUEST_BODY(SetPictureButtonWindow)(GuestContext& ctx, int32_t n, int32_t frame, int32_t x, int32_t y) {
  Descriptor d(ctx);
  d.place(x, y);
  // Font, text, colours and text place stay zero, as the button shows a picture alone.
  d.look(kStylePicture, frame, 0, 0, 1);
  return d.open(n);
}

GUEST_BODY(SetFramedWindowLeftText)(GuestContext& ctx, int32_t n, int32_t font, int32_t text, int32_t frame,
                                    int32_t x, int32_t y, uint32_t pieces) {
  return open_green_button(ctx, n, font, text, frame, x, y, pieces, 0, 5, 16);
}

GUEST_BODY(SetGreenLabelWindow)(GuestContext& ctx, int32_t n, int32_t font, int32_t text, int32_t x, int32_t y,
                                int32_t width, int32_t height) {
  return open_label(ctx, n, font, text, x, y, width, height, kGreen, kDarkGreen, 0);
}

GUEST_BODY(SetGreyLabelWindow)(GuestContext& ctx, int32_t n, int32_t font, int32_t text, int32_t x, int32_t y,
                               int32_t width, int32_t height) {
  return open_label(ctx, n, font, text, x, y, width, height, kLightGrey, kDarkGrey, kDarkestGrey);
}

GUEST_BODY(DrawMenuWindows)(GuestContext& ctx) {
  for (int32_t n = 0; n < kMenuWindowCount; ++n) {
    // Draws in rising order and stops at the first failure: if window 7 fails, 0 to 6 are already
    // in the background and 8 to 29 are not. No palette is selected here, so the blitter's current
    // one applies.
    if (DrawTextWindow(ctx, n, background(ctx), ctx.read_i32(kMenuBackgroundPitch)) == 0) {
      debug_log(ctx, "menu window not drawn", n);
      return 0;
    }
  }
  return 1;
}

GUEST_BODY(DrawMenuTextWindows)(GuestContext& ctx, int32_t n) {
  // The palette has to be set before the window is drawn, and it is not put back afterwards, so
  // later drawing uses it until another is selected.
  SetBlitPalette(ctx, fixed_colours(ctx));
  if (DrawTextWindow(ctx, n, background(ctx), ctx.read_i32(kMenuBackgroundPitch)) == 0) {
    debug_log(ctx, "menu window not drawn", n);
    return 0;
  }
  return 1;
}

GUEST_BODY(DrawMenuWindowsToBackground)(GuestContext& ctx, int32_t n) {
  SetBlitPalette(ctx, fixed_colours(ctx));
  // The answer of this call is not looked at; the routine returns 1 in either case.
  SelectTextWindow(ctx, n, background(ctx), ctx.read_i32(kMenuBackgroundPitch));
  return 1;
}

GUEST_BODY(CreateMenuListBox)(GuestContext& ctx, int32_t l, int32_t sorted) {
  // No size, no parent and no visible style: the window exists only to hold strings. With the sort
  // style LB_ADDSTRING files a text in sorted place, so an item's index need not follow the order
  // of adding.
  const uint32_t window = call_guest<Stdcall, CreateWindowExAFn>(
      ctx, ctx.read32(kCreateWindowExASlot), 0u, kListBoxClassName, kMainWindowClassName,
      sorted != 0 ? wm::kLbsSort : 0u, 0, 0, 0, 0, 0u, 0u, ctx.read32(kAppInstance), 0u);
  // Stored before the check, so a failed creation leaves 0 in the table and not an older handle.
  ctx.write32(list_word(l), window);
  if (window == 0) {
    debug_log(ctx, "list box not created", l);
    return 0;
  }
  return 1;
}

GUEST_BODY(DestroyMenuListBox)(GuestContext& ctx, int32_t l) {
  // Windows lets only the thread that created a window destroy it; a call from another thread
  // fails and ends in the report below.
  if (call_guest<Stdcall, DestroyWindowFn>(ctx, ctx.read32(kDestroyWindowSlot), ctx.read32(list_word(l))) == 0) {
    debug_log(ctx, "list box not destroyed", l);
    return 0;
  }
  return 1;
}

// Nothing is sent to a list that is not there.
GUEST_BODY(ClearMenuListBox)(GuestContext& ctx, int32_t l) {
  if (!is_list(l)) return 0;
  return send_to_list(ctx, l, wm::kLbResetContent, 0, 0);
}

GUEST_BODY(AddMenuListItem)(GuestContext& ctx, int32_t l, uint32_t text) {
  if (!is_list(l)) {
    debug_log(ctx, "AddMenuListItem: no such list", l);
    return 0;
  }
  // A successful answer is the new item's index, which may be 0, so success is recognised by
  // comparing with the two error values and not by testing for non-zero. The index itself is not
  // passed on.
  const auto answer = static_cast<uint32_t>(send_to_list(ctx, l, wm::kLbAddString, 0, text));
  if (answer == wm::kLbErr || answer == wm::kLbErrSpace) {
    debug_log(ctx, "list item not added", l);
    return 0;
  }
  return 1;
}

GUEST_BODY(GetMenuListItem)(GuestContext& ctx, int32_t l, int32_t index, uint32_t destination) {
  if (!is_list(l)) {
    debug_log(ctx, "GetMenuListItem: no such list", l);
    return 0;
  }
  // LB_GETTEXT carries no buffer size: destination must have room for the whole text and its
  // terminating zero. The answer is the text's length, so an empty item answers 0 and still counts
  // as copied, while an index past the end gives the error value.
  const auto answer =
      static_cast<uint32_t>(send_to_list(ctx, l, wm::kLbGetText, static_cast<uint32_t>(index), destination));
  return answer == wm::kLbErr || answer == wm::kLbErrSpace ? 0 : 1;
}

GUEST_BODY(GetMenuListCount)(GuestContext& ctx, int32_t l) {
  if (!is_list(l)) {
    debug_log(ctx, "GetMenuListCount: no such list", l);
    // -1 keeps a wrong list number apart from an empty list, which answers 0.
    return -1;
  }
  return send_to_list(ctx, l, wm::kLbGetCount, 0, 0);
}

}  // namespace game::exe
