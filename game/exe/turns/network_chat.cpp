// The chat of a network game: three lines of received and sent chat, the line
// being typed with its row of recipient labels, and the module's notice text.
// Every text goes through the bounded copy and format helpers, cut at its
// field: for the game's own texts (the empty text, the notice, the labels) and
// for a line copied into a field of its own size the bound never cuts; where a
// peer's text may outgrow its field, the reason is given at the copy.
#include <string>

#include "exe/common/guest_text.h"
#include "exe/common/window_messages.h"
#include "exe/common/jump_cases.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/shell/window_helpers.h"
#include "exe/turns/network.h"
#include "exe/turns/network_text.h"

namespace game::exe {

namespace {

constexpr uint32_t kEditF5 = 19;  // F5..F7 toggle recipients 1..3
constexpr uint32_t kEditF8 = 22;  // select every remote player
constexpr uint32_t kEditF12 = 26;
constexpr uint32_t kChatMaxLength = 128;
constexpr uint32_t kChatMaxWidth = 250;
constexpr uint32_t kNameSize = 512;

bool slot_used(GuestContext& ctx, int32_t slot) {
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameSize);
  return GetNetPlayerName(ctx, static_cast<uint32_t>(slot), name) != 0;
}

uint32_t recipient_flag(int32_t slot) { return kChatRecipientFlags + 4 * static_cast<uint32_t>(slot); }
uint32_t recipient_number(int32_t slot) { return kChatRecipientNumbers + 4 * static_cast<uint32_t>(slot); }

// Line 3 takes line 2 and line 2 takes line 1, colour codes with them.
void scroll_chat_lines(GuestContext& ctx) {
  for (int32_t n = kChatLineCount - 1; n > 0; --n) {
    copy_guest_text(ctx, chat_line(n), chat_line(n - 1), kChatTextSize);
    ctx.write32(chat_line(n) + kChatLineColour, ctx.read32(chat_line(n - 1) + kChatLineColour));
  }
}

// The slot's network name into a 512-byte buffer on the caller's frame.
uint32_t slot_name(GuestContext& ctx, GuestFrame& frame, uint32_t slot) {
  const uint32_t name = frame.alloc(kNameSize);
  copy_guest_text(ctx, name, kNetInitialName, kNameSize);
  GetNetPlayerName(ctx, slot, name);
  // The name is another machine's: it is cut to the buffer.
  ctx.write8(name + kNameSize - 1, 0);
  return name;
}

// The colour code of a line from `slot`: the sender's player + 1. The slot
// may come from a peer's message, and the game would read the player of a
// slot outside the four bound ones from outside the binding table; such a
// line takes 0 instead, drawn white like any code that names no player.
int32_t sender_colour(GuestContext& ctx, uint32_t slot) {
  if (slot >= static_cast<uint32_t>(kChatSlots)) return 0;
  return GetPlayerOfNetSlot(ctx, slot) + 1;
}

uint16_t pixel565(GuestContext& ctx) {
  const uint32_t r = ctx.read32(kChatColour), g = ctx.read32(kChatColour + 4), b = ctx.read32(kChatColour + 8);
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void draw_chat_line(GuestContext& ctx, int32_t n, int32_t x, int32_t y) {
  SetChatColour(ctx, ctx.read_i32(chat_line(n) + kChatLineColour));
  DrawFontText(ctx, GetFont(ctx, 0), chat_line(n), x, y, 0, pixel565(ctx), 0, 0, 0, 0);
}

void set_colour(GuestContext& ctx, uint32_t r, uint32_t g, uint32_t b) {
  ctx.write32(kChatColour, r);
  ctx.write32(kChatColour + 4, g);
  ctx.write32(kChatColour + 8, b);
}

}  // namespace

GUEST_BODY(ResetNetworkChat)(GuestContext& ctx) {
  int32_t n = 1;
  const int32_t local = GetLocalNetSlot(ctx);
  for (int32_t s = 0; s < kChatSlots; ++s) {
    if (slot_used(ctx, s) && s != local) {
      ctx.write32(recipient_flag(s), 1);
      ctx.write32(recipient_number(s), static_cast<uint32_t>(n++));
    } else {
      ctx.write32(recipient_flag(s), 0);
      ctx.write32(recipient_number(s), 0);
    }
  }
  ClearChatLines(ctx);
  ctx.write32(kReplaySoundMuted, 0);
}

GUEST_BODY(ClearChatLines)(GuestContext& ctx) {
  copy_guest_text(ctx, kChatInputLine, texts::kEmptyText, kChatTextSize);
  for (int32_t n = 0; n < kChatLineCount; ++n) copy_guest_text(ctx, chat_line(n), texts::kEmptyText, kChatTextSize);
  copy_guest_text(ctx, kNetNoticeText, kNetInitialNotice, kChatTextSize);
  for (uint32_t word : {kChatInputActive, kEndNoticeReceived, kStatusNoticeReceived, kLocalPlayerOut, kNetGameEnded,
                        kSetupMessageSeen, kDeploymentSignal}) {
    ctx.write32(word, 0);
  }
  for (int32_t n = 0; n < kChatLineCount; ++n) ctx.write32(chat_line(n) + kChatLineColour, 0);
}

GUEST_BODY(ResetChatInput)(GuestContext& ctx) {
  copy_guest_text(ctx, kChatInputLine, texts::kEmptyText, kChatTextSize);
  for (int32_t n = 0; n < kChatLineCount; ++n) copy_guest_text(ctx, chat_line(n), texts::kEmptyText, kChatTextSize);
  copy_guest_text(ctx, kEditLineBuffer, texts::kEmptyText, kEditLineBufferSize);
  copy_guest_text(ctx, kEditLineSaved, texts::kEmptyText, kEditLineBufferSize);
  ctx.write32(kEditLineActive, 0);
  ctx.write32(kChatInputActive, 0);
  SetCursorVisible(ctx, 1);
}

GUEST_BODY(StartChatInput)(GuestContext& ctx, uint32_t message, uint32_t, uint32_t wparam, uint32_t lparam) {
  if (ctx.read32(kChatInputActive) != 0 || message != wm::kWmKeyDown) return 0;
  GuestFrame frame(ctx);
  const uint32_t code = frame.alloc(4);
  MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code);
  if (ctx.read8(code) != kEditF12) return 0;
  ctx.write32(kEditLineActive, 1);
  ctx.write8(kEditLineCallerByte, 0);
  ctx.write32(kEditLineMaxLength, kChatMaxLength);
  ctx.write32(kEditLineMaxWidth, kChatMaxWidth);
  ctx.write32(kEditLineFont, static_cast<uint32_t>(GetFont(ctx, 0)));
  ctx.write32(kEditLineDigitsOnly, 0);
  ctx.write8(kEditLineBuffer, 0);
  ctx.write8(kEditLineSaved, 0);
  append_guest_text(ctx, kChatInputLine, kEditCursorMark, kChatTextSize);
  ctx.write32(kChatInputActive, 1);
  SetCursorVisible(ctx, 0);
  return 1;
}

GUEST_BODY(HandleChatKey)(GuestContext& ctx, uint32_t message, uint32_t, uint32_t wparam, uint32_t lparam) {
  if (ctx.read32(kChatInputActive) == 0) return 0;
  if (message != wm::kWmKeyDown && message != wm::kWmChar) return 0;
  GuestFrame frame(ctx);
  const uint32_t code_byte = frame.alloc(4);
  if (message == wm::kWmKeyDown) {
    MapKeyToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code_byte);
  } else {
    MapCharToEditCode(ctx, static_cast<int32_t>(wparam), lparam, code_byte);
  }
  const int32_t code = ctx.read_i8(code_byte);
  const int32_t local = GetLocalNetSlot(ctx);

  if (code == static_cast<int32_t>(kEditF8)) {
    for (int32_t s = 0; s < kChatSlots; ++s) ctx.write32(recipient_flag(s), slot_used(ctx, s) && s != local ? 1 : 0);
    return 1;
  }
  if (ctx.read32(kLocalPlayerOut) == 0) {
    for (int32_t s = 0; s < kChatSlots; ++s) {
      const int32_t number = ctx.read_i32(recipient_number(s));
      if (slot_used(ctx, s) && number >= 1 && number == code - static_cast<int32_t>(kEditF5) + 1) {
        ctx.write32(recipient_flag(s), ctx.read32(recipient_flag(s)) == 0 ? 1 : 0);
        return 1;
      }
    }
  }

  EditTextLine(ctx, message, wparam, lparam, kChatInputLine);
  if (ctx.read32(kEditLineActive) != 0) return 1;

  if (ctx.read8(kChatInputLine) != 0) {
    const uint32_t msg = new_net_message(ctx, frame);
    ctx.write16(msg + kNetKind, kNetKindChat);
    copy_guest_text(ctx, msg + kNetChatText, kChatInputLine, kChatTextSize);
    copy_guest_text(ctx, msg + kNetChatMarks, texts::kEmptyText, kNetChatMarksSize);
    ctx.write32(msg + kNetChatOut, ctx.read32(kLocalPlayerOut) != 0 ? 1 : 0);
    int32_t count = 1;
    for (int32_t s = 0; s < kChatSlots; ++s) count += ctx.read32(recipient_flag(s)) != 0 ? 1 : 0;
    const int32_t players = GetSessionPlayerCount(ctx, ctx.read32(kApplicationGuid), ctx.read32(kApplicationGuid + 4),
                                                   ctx.read32(kApplicationGuid + 8), ctx.read32(kApplicationGuid + 12));
    if (count >= players) {
      SendNetMessage(ctx, kNetEveryone, msg, kNetMessageSize);
    } else {
      // Outside a session the local slot is -1, and a fifth player's is 4:
      // the game's store would then land in the word before the flags or on
      // slot 0's recipient number, so only one of the four flags is cleared.
      if (local >= 0 && local < kChatSlots) ctx.write32(recipient_flag(local), 0);
      // The marks' field is 8 bytes, which the mark texts of three chosen
      // players in a session of five need not fit: the game's append would
      // run on over the out flag, so the marks are cut at the field.
      for (int32_t s = 0; s < kChatSlots; ++s) {
        if (ctx.read32(recipient_flag(s)) != 0)
          append_guest_text(ctx, msg + kNetChatMarks, kChatMarkTexts[s], kNetChatMarksSize);
      }
      for (int32_t s = 0; s < kChatSlots; ++s) {
        if (ctx.read32(recipient_flag(s)) != 0) SendNetMessage(ctx, static_cast<uint32_t>(s), msg, kNetMessageSize);
      }
    }
    ShowNetworkMessage(ctx, kChatInputLine, static_cast<uint32_t>(local), ctx.read_i32(msg + kNetChatOut),
                       msg + kNetChatMarks);
  }
  copy_guest_text(ctx, kChatInputLine, texts::kEmptyText, kChatTextSize);
  ctx.write32(kChatInputActive, 0);
  SetCursorVisible(ctx, 1);
  return 1;
}

GUEST_BODY(ShowNetworkMessage)(GuestContext& ctx, uint32_t text, uint32_t slot, int32_t out, uint32_t marks) {
  GuestFrame frame(ctx);
  // The text and marks may come straight from a peer's message.
  const uint32_t line_text = copy_field_text(ctx, frame, text, kChatTextSize - 1);
  const uint32_t line_marks = copy_field_text(ctx, frame, marks, kNetChatMarksSize - 1);
  scroll_chat_lines(ctx);
  const uint32_t name = slot_name(ctx, frame, slot);
  const bool has_marks = ctx.read8(line_marks) != 0;
  // Name, marks and text together can outgrow the 512-byte text: the game's
  // straight format would run on over the line's colour and the next line.
  if (out != 0) {
    int32_t bank = -1;
    const uint32_t prefix = bank3_text(ctx, kOutPrefixText, bank);
    if (has_marks) {
      format_bounded_text(ctx, chat_line(0), kChatTextSize, kChatOutMarksFormat, {prefix, name, line_marks, line_text});
    } else {
      format_bounded_text(ctx, chat_line(0), kChatTextSize, kChatOutFormat, {prefix, name, line_text});
    }
    restore_bank(ctx, bank);
  } else if (has_marks) {
    format_bounded_text(ctx, chat_line(0), kChatTextSize, kChatMarksFormat, {name, line_marks, line_text});
  } else {
    format_bounded_text(ctx, chat_line(0), kChatTextSize, kPanelLineFormat, {name, line_text});
  }
  ctx.write32(chat_line(0) + kChatLineColour, static_cast<uint32_t>(sender_colour(ctx, slot)));
}

GUEST_BODY(ShowNetworkMessage2)(GuestContext& ctx, uint32_t slot) {
  GuestFrame frame(ctx);
  scroll_chat_lines(ctx);
  const uint32_t name = slot_name(ctx, frame, slot);
  int32_t bank = -1;
  const uint32_t tail = bank3_text(ctx, kPlayerLeftText, bank);
  // The name is the peer's and the tail a bank text: cut to the line.
  format_bounded_text(ctx, chat_line(0), kChatTextSize, kPlayerLeftFormat, {name, tail});
  restore_bank(ctx, bank);
  ctx.write32(chat_line(0) + kChatLineColour, static_cast<uint32_t>(sender_colour(ctx, slot)));
  if (slot < static_cast<uint32_t>(kChatSlots)) ctx.write32(recipient_flag(static_cast<int32_t>(slot)), 0);
}

GUEST_BODY(SetChatColour)(GuestContext& ctx, int32_t code) {
  uint32_t body = 3;  // white
  if (code >= 1 && code <= 4) {
    body = jump_case_in_code_order<4>(ctx, kChatColourTable, static_cast<uint32_t>(code - 1), 0x480ce0, 1, 4);
  }
  switch (body) {
    case 0: set_colour(ctx, 255, 48, 48); break;
    case 1: set_colour(ctx, 128, 144, 255); break;
    case 2: set_colour(ctx, 255, 255, 48); break;
    default: set_colour(ctx, 255, 255, 255); break;
  }
}

GUEST_BODY(DrawChatLines)(GuestContext& ctx, int32_t x, int32_t y) {
  if (ctx.read32(kChatInputActive) == 0) {
    for (int32_t n = 0; n < kChatLineCount; ++n) draw_chat_line(ctx, n, x, y - 16 * n);
    return;
  }
  GuestFrame frame(ctx);
  const uint32_t label = frame.alloc(64);
  for (int32_t s = 0; s < kChatSlots; ++s) {
    const int32_t n = ctx.read_i32(recipient_number(s));
    if (n < 1 || !slot_used(ctx, s)) continue;
    format_bounded_text(ctx, label, 64, kChatLabelFormat, {static_cast<uint32_t>(n + 4)});
    if (ctx.read32(recipient_flag(s)) != 0) {
      SetChatColour(ctx, GetPlayerOfNetSlot(ctx, static_cast<uint32_t>(s)) + 1);
    } else {
      set_colour(ctx, 100, 100, 100);
    }
    DrawFontText(ctx, GetFont(ctx, 0), label, x + 12 * (n - 1), y, 0, pixel565(ctx), 0, 0, 0, 0);
  }
  DrawFontText(ctx, GetFont(ctx, 0), kChatInputLine, x + 50, y, 0, 0xffff, 0x632c, 0, 0, 0);
  draw_chat_line(ctx, 1, x, y - 16);
  draw_chat_line(ctx, 2, x, y - 32);
}

GUEST_BODY(DrawGameChatLines)(GuestContext& ctx) { DrawChatLines(ctx, 64, 370); }
GUEST_BODY(DrawPrepChatLinesUpper)(GuestContext& ctx) { DrawChatLines(ctx, 67, 360); }
GUEST_BODY(DrawPrepChatLinesLower)(GuestContext& ctx) { DrawChatLines(ctx, 64, 430); }

// The callers' buffers hold as much as the notice line, which is itself kept
// to its size, so the cut changes nothing the game would show.
GUEST_BODY(FormatNetMessageA)(GuestContext& ctx, uint32_t buffer) {
  format_bounded_text(ctx, buffer, kChatTextSize, texts::kFormatOneText, {kNetNoticeText});
}

GUEST_BODY(FormatNetMessageB)(GuestContext& ctx, uint32_t text) {
  GuestFrame frame(ctx);
  // Callers pass texts of peers' messages, which need not end within the
  // notice line's 512 bytes; a whole copy would run past the line.
  const uint32_t copy = copy_field_text(ctx, frame, text, kChatTextSize - 1);
  format_bounded_text(ctx, kNetNoticeText, kChatTextSize, texts::kFormatOneText, {copy});
}

}  // namespace game::exe
