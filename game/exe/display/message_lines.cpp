#include "exe/display/message_lines.h"

#include <string>

#include "exe/display/fonts.h"
#include "exe/common/guest_text.h"

namespace game::exe {

namespace {

using LstrcpyFn = uint32_t(uint32_t dst, uint32_t src);
using LstrlenFn = int32_t(uint32_t text);
using WvsprintfFn = int32_t(uint32_t dst, uint32_t format, uint32_t values);

// A message is formatted into 256 bytes: 255 characters and the terminator.
constexpr uint32_t kMessageBufferSize = 256;
// wvsprintfA writes at most 1023 characters and the terminator.
constexpr uint32_t kFormatScratch = 1024;
// Lines are drawn 10 pixels apart, the oldest shown at y + 10.
constexpr int32_t kLineSpacing = 10;

// Copies a text into a line, cut to the line's length. The clearing copies
// the leading text whole in the game; one longer than a line would run on
// into the next line, and from the sixth past the table, so it is cut too.
void copy_into_line(GuestContext& ctx, uint32_t line, uint32_t text) {
  copy_guest_text(ctx, line, text, kMessageLineSize);
}

// Formats the message behind the leading text into `buffer`, which has room
// for the message buffer and for everything wvsprintfA can write behind the
// leading text; the message is then cut to the buffer's 255 characters.
void format_message(GuestContext& ctx, uint32_t buffer, uint32_t format, VarArgs values) {
  call_guest<Stdcall, LstrcpyFn>(ctx, ctx.read32(kLstrcpyASlot), buffer, texts::kEmptyText);
  auto lead = static_cast<uint32_t>(call_guest<Stdcall, LstrlenFn>(ctx, ctx.read32(kLstrlenASlot), buffer));
  // The leading text is the game's and the message is cut to 255
  // characters anyway; formatting behind a lead longer than that would put
  // wvsprintfA's 1024 bytes past the end of the scratch.
  if (lead > kMessageBufferSize - 1) lead = kMessageBufferSize - 1;
  call_guest<Stdcall, WvsprintfFn>(ctx, ctx.read32(kWvsprintfASlot), buffer + lead, format, values.address());
  ctx.write8(buffer + kMessageBufferSize - 1, 0);
}

}  // namespace

GUEST_BODY(ClearMessageLines)(GuestContext& ctx) {
  for (uint32_t k = 0; k < kMessageLineCount; ++k) copy_into_line(ctx, message_line(k), texts::kEmptyText);
}

// The message is formatted bounded, then cut to the line.
GUEST_BODY(AddMessageLine)(GuestContext& ctx, uint32_t format, VarArgs values) {
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kMessageBufferSize + kFormatScratch);
  format_message(ctx, buffer, format, values);
  for (uint32_t k = kShownMessageLines - 1; k >= 1; --k) copy_into_line(ctx, message_line(k), message_line(k - 1));
  copy_into_line(ctx, message_line(0), buffer);
}

GUEST_BODY(SetExtraMessageLine)(GuestContext& ctx, uint32_t format, VarArgs values) {
  GuestFrame frame(ctx);
  const uint32_t buffer = frame.alloc(kMessageBufferSize + kFormatScratch);
  format_message(ctx, buffer, format, values);
  copy_into_line(ctx, message_line(kExtraMessageLine), buffer);
}

GUEST_BODY(DrawMessageLines)(GuestContext& ctx, int32_t font, int32_t x, int32_t y, uint32_t colour1,
                             uint32_t colour2, uint32_t colour3, uint32_t colour4, int32_t alignment) {
  for (uint32_t k = kShownMessageLines; k-- > 0;) {
    const int32_t row = y + kLineSpacing * static_cast<int32_t>(kShownMessageLines - k);
    DrawFontText(ctx, font, message_line(k), x, row, 0, colour1, colour2, colour3, colour4, alignment);
  }
}

}  // namespace game::exe
