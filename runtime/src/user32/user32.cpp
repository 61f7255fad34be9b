// Emulation of user32.dll and gdi32.dll besides the message loop
// (messages.cpp). The game draws through DirectDraw and Glide, so GDI draws
// nothing here and every object-creating call answers one fixed number per
// kind of object. What is real: the 640 x 480 screen geometry, the emulated
// cursor, the string formatter, the scan-code table and the message box.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cpu/routine.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "user32/messages.h"
#include "video/dialog.h"
#include "video/events.h"
#include "video/video.h"

namespace recomp {
namespace {

// Fixed object numbers, the same on every call and never freed.
constexpr uint32_t kCursorHandle = 16;
constexpr uint32_t kIconHandle = 20;
constexpr uint32_t kWindowDc = 32;
constexpr uint32_t kCompatibleDc = 36;
constexpr uint32_t kGdiObject = 40;
constexpr uint32_t kBrush = 44;
constexpr uint32_t kFont = 48;
constexpr uint32_t kPalette = 52;
constexpr uint32_t kMenu = 64;
constexpr uint32_t kAccelerators = 68;
constexpr uint32_t kRegisteredMessage = 0xC000;

constexpr int32_t kScreenWidth = 640, kScreenHeight = 480;

// Message box answers.
constexpr uint32_t kIdOk = 1, kIdYes = 6, kIdNo = 7;
constexpr uint32_t kMbTypeMask = 0xF, kMbYesNoCancel = 3, kMbYesNo = 4;

// Windows' formatter writes at most 1024 bytes, the closing NUL included.
constexpr uint32_t kWsprintfBuffer = 1024;

uint32_t main_window(GuestContext& ctx) { return ctx.host->main_window; }
uint32_t main_window_1(GuestContext& ctx, uint32_t) { return ctx.host->main_window; }

void write_screen_rect(GuestContext& ctx, uint32_t rect) {
  ctx.write32(rect + 0, 0);
  ctx.write32(rect + 4, 0);
  ctx.write32(rect + 8, kScreenWidth);
  ctx.write32(rect + 12, kScreenHeight);
}

// ------------------------------------------------------------ windows

uint32_t BeginPaint(GuestContext& ctx, uint32_t /*hWnd*/, uint32_t lpPaint) {
  guest_fill(ctx, lpPaint, 0, 64);
  return kWindowDc;
}

uint32_t GetSystemMetrics(GuestContext&, uint32_t nIndex) {
  if (nIndex == 0) return kScreenWidth;   // SM_CXSCREEN
  if (nIndex == 1) return kScreenHeight;  // SM_CYSCREEN
  return 0;
}

uint32_t GetWindowRect(GuestContext& ctx, uint32_t /*hWnd*/, uint32_t lpRect) {
  write_screen_rect(ctx, lpRect);
  return 1;
}

uint32_t GetClipCursor(GuestContext& ctx, uint32_t lpRect) {
  write_screen_rect(ctx, lpRect);
  return 1;
}

uint32_t SetRect(GuestContext& ctx, uint32_t lprc, uint32_t xLeft, uint32_t yTop, uint32_t xRight,
                 uint32_t yBottom) {
  ctx.write32(lprc + 0, xLeft);
  ctx.write32(lprc + 4, yTop);
  ctx.write32(lprc + 8, xRight);
  ctx.write32(lprc + 12, yBottom);
  return 1;
}

// ------------------------------------------------------------ the cursor

uint32_t GetCursorPos(GuestContext& ctx, uint32_t lpPoint) {
  ctx.write32(lpPoint + 0, static_cast<uint32_t>(ctx.host->mouse.x));
  ctx.write32(lpPoint + 4, static_cast<uint32_t>(ctx.host->mouse.y));
  return 1;
}

// Places the cursor. A cursor that moves gives a mouse move at its new
// place, as Windows' does: the game's camera drag puts the cursor back and
// then drops the one move that this causes, so without it the player's next
// move would be lost instead (and a click before another move would land
// where the cursor was put back). A game that places the cursor while a
// button is held (dragging) gets relative mouse mode from then on, so the
// real pointer can't leave the window and lose the drag; a pointer that
// gives positions is moved to the cursor's place instead.
uint32_t SetCursorPos(GuestContext& ctx, int32_t x, int32_t y) {
  HostState& host = *ctx.host;
  const int32_t was_x = host.mouse.x, was_y = host.mouse.y;
  host.mouse.x = std::clamp(x, 0, kScreenWidth - 1);
  host.mouse.y = std::clamp(y, 0, kScreenHeight - 1);
  if (host.mouse.x != was_x || host.mouse.y != was_y) {
    // The held buttons' MK_ flags: left, right, middle.
    const uint32_t b = host.mouse.buttons;
    const uint32_t held = (b >> 1 & 1u) | (b >> 3 & 1u) << 1 | (b >> 2 & 1u) << 4;
    post_message(ctx, kWmMouseMove, held, cursor_lparam(host));
  }
  // A pointer that gives positions is put there too, so that its next
  // position is read from the cursor's new place.
  if (host.video && host.video->input.absolute) {
    video_warp_cursor(*host.video, host.mouse.x, host.mouse.y);
    return 1;
  }
  if (host.video && host.mouse.buttons != 0 && !host.video->input.relative_mouse) {
    video_set_relative_mouse(*host.video);
    host.video->input.relative_mouse = true;
    host.video->input.remainder_x = 0;
    host.video->input.remainder_y = 0;
  }
  return 1;
}

// ------------------------------------------------------------ keyboard

// The scan code of a character in the low word, 1 in the high word when it
// needs shift (upper-case letters only); 0xFFFFFFFF for anything else.
uint32_t OemKeyScan(GuestContext&, uint32_t wAsciiVal) {
  auto c = static_cast<uint8_t>(wAsciiVal);
  uint32_t shift = 0;
  if (c >= 'A' && c <= 'Z') {
    shift = 1;
    c = static_cast<uint8_t>(c + ('a' - 'A'));
  }
  if (c == ' ') return 0x39;
  struct Row {
    std::string_view characters;
    uint32_t first_code;
  };
  static constexpr Row kRows[] = {
      {"1234567890-=", 2}, {"qwertyuiop[]", 16}, {"asdfghjkl;'`", 30}, {"\\zxcvbnm,./", 43}};
  for (const Row& row : kRows) {
    const size_t at = row.characters.find(static_cast<char>(c));
    if (at != std::string_view::npos) return (row.first_code + static_cast<uint32_t>(at)) | shift << 16;
  }
  return 0xFFFFFFFFu;
}

// ------------------------------------------------------------ message box

// Prints the box as a line. A box that asks Yes or No is put to the player
// as the runtime's own question (headless, or under a test script, the
// script's answer) instead of being waved through with OK, which the game
// would read as neither answer.
uint32_t MessageBoxA(GuestContext& ctx, uint32_t /*hWnd*/, uint32_t lpText, uint32_t lpCaption, uint32_t uType) {
  const std::string caption = read_guest_cstr(ctx, lpCaption);
  const std::string text = read_guest_cstr(ctx, lpText);
  std::printf("message box: %s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stdout);
  const uint32_t kind = uType & kMbTypeMask;
  if (kind == kMbYesNo || kind == kMbYesNoCancel) return ask_question(ctx, caption, text, "Yes", "No") ? kIdYes : kIdNo;
  return kIdOk;
}

// ------------------------------------------------------------ wsprintf

// The text of one directive's argument; the caller pads it.
std::string convert(const GuestContext& ctx, uint8_t conversion, VarArgs& args, uint32_t room) {
  char digits[16];
  switch (conversion) {
    case 'd':
    case 'i':
      std::snprintf(digits, sizeof digits, "%d", static_cast<int32_t>(args.next32()));
      return digits;
    case 'u':
      std::snprintf(digits, sizeof digits, "%u", args.next32());
      return digits;
    case 'x':
      std::snprintf(digits, sizeof digits, "%x", args.next32());
      return digits;
    case 'X':
      std::snprintf(digits, sizeof digits, "%X", args.next32());
      return digits;
    case 'c':
      return std::string(1, static_cast<char>(args.next32() & 0xFF));
    case 's': {
      const uint32_t text = args.next32();
      return text == 0 ? std::string() : read_guest_bytes_until_nul(ctx, text, room);
    }
    case '%':
      return "%";
    default:
      return {};  // an unknown conversion writes nothing and takes no argument
  }
}

// The user32 formatter: flags "-" and "0" (" ", "#", "+" accepted and
// ignored), a width, an ignored precision, ignored "h"/"l" sizes, and the
// conversions d i u x X c s %. Output stops at 1023 characters: Windows'
// formatter never writes more than 1024 bytes, and the game's buffers are
// sized for that.
std::string format_wsprintf(const GuestContext& ctx, uint32_t format, VarArgs args) {
  constexpr uint32_t kRoom = kWsprintfBuffer - 1;
  std::string out;
  uint32_t p = format;
  auto digit = [&] { return ctx.read8(p) >= '0' && ctx.read8(p) <= '9'; };
  while (out.size() < kRoom) {
    const uint8_t c = ctx.read8(p);
    if (c == 0) break;
    ++p;
    if (c != '%') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    bool left = false, zeros = false;
    for (;; ++p) {
      const uint8_t flag = ctx.read8(p);
      if (flag == '-') left = true;
      else if (flag == '0') zeros = true;
      else if (flag != ' ' && flag != '#' && flag != '+') break;
    }
    uint32_t width = 0;
    // Held at the room: wider padding would be cut anyway, and a long run of
    // digits in the game's format must not wrap into a small width.
    for (; digit(); ++p) width = std::min(width * 10 + (ctx.read8(p) - '0'), kRoom);
    if (ctx.read8(p) == '.') {
      ++p;
      while (digit()) ++p;
    }
    while (ctx.read8(p) == 'h' || ctx.read8(p) == 'l') ++p;
    const uint8_t conversion = ctx.read8(p);
    std::string text;
    if (conversion != 0) {  // a format ending inside a directive pads an empty text
      ++p;
      text = convert(ctx, conversion, args, kRoom);
    }
    const uint32_t padding = width > text.size() ? width - static_cast<uint32_t>(text.size()) : 0;
    if (left) out += text + std::string(padding, ' ');
    else out += std::string(padding, zeros ? '0' : ' ') + text;
  }
  if (out.size() > kRoom) out.resize(kRoom);
  return out;
}

uint32_t write_formatted(GuestContext& ctx, uint32_t out, const std::string& text) {
  const auto length = static_cast<uint32_t>(text.size());
  copy_to_guest(ctx, out, text.data(), length);
  ctx.write8(out + length, 0);
  return length;
}

uint32_t wsprintfA(GuestContext& ctx, uint32_t lpOut, uint32_t lpFmt, VarArgs rest) {
  return write_formatted(ctx, lpOut, format_wsprintf(ctx, lpFmt, rest));
}

uint32_t wvsprintfA(GuestContext& ctx, uint32_t lpOutput, uint32_t lpFmt, uint32_t arglist) {
  return write_formatted(ctx, lpOutput, format_wsprintf(ctx, lpFmt, VarArgs(ctx, arglist)));
}

// ------------------------------------------------------------ gdi32

uint32_t GetDeviceCaps(GuestContext&, uint32_t /*hdc*/, uint32_t index) {
  if (index == 12) return 16;  // BITSPIXEL
  if (index == 14) return 1;   // PLANES
  return 0;
}

}  // namespace

GuestFn user32_resolve(std::string_view name) {
  if (GuestFn f = user32_window_resolve(name)) return f;
  static const ExportTable table = {
      {"SetFocus", emulated<Stdcall, main_window_1>},
      {"GetActiveWindow", emulated<Stdcall, main_window>},
      {"GetForegroundWindow", emulated<Stdcall, main_window>},
      {"FindWindowA", constant_answer<2, 0>},
      {"EnableWindow", constant_answer<2, 0>},
      {"GetWindowLongA", constant_answer<2, 0>},
      {"SetClassLongA", constant_answer<3, 0>},
      {"TranslateAcceleratorA", constant_answer<3, 0>},
      {"EnableMenuItem", constant_answer<3, 0>},
      {"IsIconic", constant_answer<1, 0>},
      {"SetCursor", constant_answer<1, 0>},
      {"ShowCursor", constant_answer<1, 0>},
      {"TranslateMessage", constant_answer<1, 0>},  // WM_CHAR comes from the input translation
      {"DefWindowProcA", constant_answer<4, 0>},
      {"SetWindowTextA", constant_answer<2, 1>},
      {"ClientToScreen", constant_answer<2, 1>},  // window and screen coordinates are one
      {"SetMenu", constant_answer<2, 1>},
      {"EndPaint", constant_answer<2, 1>},
      {"ReleaseDC", constant_answer<2, 1>},
      {"InvalidateRect", constant_answer<3, 1>},
      {"FillRect", constant_answer<3, 1>},
      {"ClipCursor", constant_answer<1, 1>},
      {"DestroyMenu", constant_answer<1, 1>},
      {"CheckMenuRadioItem", constant_answer<5, 1>},
      {"SetMenuItemInfoA", constant_answer<4, 1>},
      {"SetWindowPos", constant_answer<7, 1>},
      {"LoadCursorA", constant_answer<2, kCursorHandle>},
      {"LoadIconA", constant_answer<2, kIconHandle>},
      {"LoadMenuA", constant_answer<2, kMenu>},
      {"GetMenu", constant_answer<1, kMenu>},
      {"LoadAcceleratorsA", constant_answer<2, kAccelerators>},
      {"GetDC", constant_answer<1, kWindowDc>},
      {"GetWindowDC", constant_answer<1, kWindowDc>},
      {"BeginPaint", emulated<Stdcall, BeginPaint>},
      {"RegisterWindowMessageA", constant_answer<1, kRegisteredMessage>},
      {"GetSystemMetrics", emulated<Stdcall, GetSystemMetrics>},
      {"GetWindowRect", emulated<Stdcall, GetWindowRect>},
      {"GetClipCursor", emulated<Stdcall, GetClipCursor>},
      {"SetRect", emulated<Stdcall, SetRect>},
      {"GetCursorPos", emulated<Stdcall, GetCursorPos>},
      {"SetCursorPos", emulated<Stdcall, SetCursorPos>},
      {"OemKeyScan", emulated<Stdcall, OemKeyScan>},
      {"MessageBoxA", emulated<Stdcall, MessageBoxA>},
      {"wsprintfA", emulated<Cdecl, wsprintfA>},
      {"wvsprintfA", emulated<Stdcall, wvsprintfA>},
  };
  return find_export(table, name);
}

GuestFn gdi32_resolve(std::string_view name) {
  static const ExportTable table = {
      {"GetDeviceCaps", emulated<Stdcall, GetDeviceCaps>},
      {"GetStockObject", constant_answer<1, kGdiObject>},
      {"SelectObject", constant_answer<2, kGdiObject>},
      {"CreateCompatibleDC", constant_answer<1, kCompatibleDc>},
      {"CreateSolidBrush", constant_answer<1, kBrush>},
      {"CreateFontA", constant_answer<14, kFont>},
      {"CreatePalette", constant_answer<1, kPalette>},
      {"SelectPalette", constant_answer<3, kPalette>},
      {"RealizePalette", constant_answer<1, 0>},
      {"SetBkColor", constant_answer<2, 0>},
      {"SetTextColor", constant_answer<2, 0>},
      {"SetTextAlign", constant_answer<2, 0>},
      {"SetDIBColorTable", constant_answer<4, 0>},
      {"GetSystemPaletteEntries", constant_answer<4, 0>},
      {"DeleteDC", constant_answer<1, 1>},
      {"DeleteObject", constant_answer<1, 1>},
      {"SetBkMode", constant_answer<2, 1>},
      {"TextOutA", constant_answer<5, 1>},
      {"BitBlt", constant_answer<9, 1>},
      {"StretchBlt", constant_answer<11, 1>},
  };
  return find_export(table, name);
}

}  // namespace recomp
