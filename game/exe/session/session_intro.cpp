// The intro page, shown once when the game starts, and the closing page with
// its texts scrolling up the screen.
#include "exe/session/session_intro.h"

#include <string>

#include "exe/common/guest_text.h"
#include "exe/common/kernel_imports.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/primitives.h"
#include "exe/display/text_windows.h"
#include "exe/net/net_internal.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/session/lobby.h"
#include "exe/session/session_internal.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/frame.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

using lobby::set;
using lobby::word;

namespace {

constexpr int32_t kTextRight = 600;
constexpr int32_t kRuleRight = 599;
constexpr int32_t kClipRows = 400;
constexpr uint32_t kLineRoom = 512;

enum class Style { none, heading, subheading, plain };
// The style of each style character '0'..'4'.
constexpr Style kStyles[5] = {Style::none, Style::plain, Style::heading, Style::subheading, Style::plain};

void press_at_start_button(GuestContext& ctx) {
  SetMousePosition(ctx, 320, 430);
  PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
}

// The page number and the page script's selector.
void select_page(GuestContext& ctx, int32_t page) {
  set(ctx, lobby_image_data().page, page);
  ctx.write32(kScriptEventVars, static_cast<uint32_t>(page));
}

bool page_script(GuestContext& ctx, const char* what) {
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, image_word(lobby_image_data().page_script))) != 0) return true;
  debug_log(ctx, what);
  return false;
}

void rule(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t row, int32_t width, uint32_t colour) {
  if (row < 1 || row >= kClipRows) return;
  DrawLine(ctx, pixels, kRuleRight, row, 0, width, colour, pitch, IsRgb565(ctx));
}

void draw_line(GuestContext& ctx, uint32_t pixels, int32_t pitch, Style style, uint32_t text, int32_t y) {
  const int32_t font = GetFont(ctx, style == Style::plain ? 0 : 1);
  const uint32_t c1 = style == Style::subheading ? 0x94b2 : 0xffff;
  const uint32_t c2 = style == Style::subheading ? 0x3186 : 0x632c;
  DrawFontText(ctx, font, text, kTextRight, y, 0, c1, c2, 0, 0, 2);
  if (style == Style::plain) return;
  GuestFrame frame(ctx);
  const uint32_t width = frame.alloc(4);
  // The measure leaves the word unwritten for a font slot it refuses: the
  // rules are then 0 long, not as long as whatever the stack held.
  ctx.write32(width, 0);
  MeasureFontText(ctx, GetFont(ctx, 1), text, width);
  const int32_t w = ctx.read_i32(width);
  if (style == Style::heading) {
    rule(ctx, pixels, pitch, y + 1, w, 0x94b2);
    rule(ctx, pixels, pitch, y + 3, w, 0x94b2);
  } else {
    rule(ctx, pixels, pitch, y + 1, w, 0x632c);
  }
}

}  // namespace

int32_t ShowIntroPage(GuestContext& ctx) {
  SetMenuRedrawCallback(
      ctx, net::callback(ctx, lobby_image_data().intro_extras_callback, &emulated<Cdecl, DrawIntroPageExtras>));
  set(ctx, lobby_image_data().enter_intro, 0);
  select_page(ctx, kLobbyIntroPage);
  LoadMenuBackground(ctx, image_word(lobby_image_data().intro_picture1));
  RedrawMenuScreen(ctx);
  CloseTextWindow(ctx, 0);
  SetCursorVisible(ctx, 0);
  UpdateLobbyScreen(ctx);
  call_guest<Stdcall, uint32_t(uint32_t)>(ctx, ctx.read32(kSleepSlot), 1500);
  SetCursorVisible(ctx, 1);
  LoadMenuBackground(ctx, image_word(lobby_image_data().intro_picture2));
  if (!page_script(ctx, "ShowIntroPage: script")) return 0;
  CloseTextWindow(ctx, 0);
  OpenTextWindow(ctx, 0);
  press_at_start_button(ctx);
  return 1;
}

void DrawIntroPageExtras(GuestContext& ctx) {
  DimRect(ctx, GetMenuBackgroundPixels(ctx), static_cast<int32_t>(GetMenuBackgroundValue(ctx)), 265, 421, 116, 20);
}

static int32_t ShowScrollingTextPageBody(GuestContext& ctx) {
  const int32_t device = GetMusicState(ctx);
  if (device == 1 || device == 2) StopMusic(ctx);
  if (OpenCdDevice(ctx) != 0) {
    SelectMusicTrack(ctx, image_word(lobby_image_data().closing_music_track));
    StartMusic(ctx);
  }
  set(ctx, lobby_image_data().scroll_text_top, kScrollStartRow);
  set(ctx, lobby_image_data().scroll_text_delay, 0);
  set(ctx, lobby_image_data().enter_intro, 0);
  SetMenuRedrawCallback(ctx, 0);
  select_page(ctx, kLobbyClosingPage);
  LoadMenuBackground(ctx, image_word(lobby_image_data().closing_picture));
  if (!page_script(ctx, "ShowScrollingTextPage: script")) return 0;
  if (word(ctx, lobby_image_data().enter_closing) != 0) CloseTextWindow(ctx, 1);
  if (DrawLobbyScreen(ctx) == 0) debug_log(ctx, "ShowScrollingTextPage: draw");
  press_at_start_button(ctx);
  return 1;
}

void DrawScrollingTextPage(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  LimitFrameRate(ctx, 20, 20);
  SetClipRect(ctx, 0, 0, 640, kClipRows);
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  SetFontTarget(ctx, GetFont(ctx, 1), pixels, pitch);
  const std::string end =
      read_guest_bytes_until_nul(ctx, image_word(lobby_image_data().scroll_end_marker), kLineRoom - 1);
  const int32_t top = word(ctx, lobby_image_data().scroll_text_top);
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kLineRoom);
  int32_t offset = 0;
  // The texts end at the end marker, or at the bank's last text: the bank
  // is a game file, and one without the marker would have this loop walk on
  // for ever past the texts a bank holds.
  for (int32_t index = kScrollFirstText; index <= kScrollLastText; ++index) {
    const uint32_t text = GetBankText(ctx, index);
    // The texts come from a game file: a text longer than the line is cut
    // to it (the end marker is read cut the same way, so a long marker
    // still matches), and a text the bank lacks (0) leaves the line empty,
    // where copying it would read from address 0.
    guest_fill(ctx, line, 0, kLineRoom);
    if (text != 0) copy_guest_text(ctx, line, text, kLineRoom);
    if (read_guest_bytes_until_nul(ctx, line, kLineRoom) == end) break;
    const uint8_t c = ctx.read8(line);
    if (c >= '0' && c <= '4' && kStyles[c - '0'] != Style::none)
      draw_line(ctx, pixels, pitch, kStyles[c - '0'], line + 1, top + offset);
    offset += c == '2' ? 30 : 15;
  }
  const int32_t delay = word(ctx, lobby_image_data().scroll_text_delay);
  if (delay == 0) {
    set(ctx, lobby_image_data().scroll_text_top, top - 1);
  } else {
    set(ctx, lobby_image_data().scroll_text_delay, delay - 1);
    if (delay - 1 == 0) set(ctx, lobby_image_data().scroll_text_top, top - 1);
  }
}

}  // namespace game::exe

namespace game::exe {

void DrawSetupPanelFrame(GuestContext& ctx, int32_t kind) {
  // Only kinds 10 and 12 name a frame, and only 10 is ever asked for; a kind
  // without a frame of its own is drawn as 10, so that it still gets a frame
  // that lies on the screen.
  const int32_t x = kind == 12 ? 100 : 60;
  const int32_t width = kind == 12 ? 415 : 510;
  const uint32_t pixels = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  DimRect(ctx, pixels, pitch, x, 65, width, 23);
  const int32_t format = IsRgb565(ctx);
  DrawLine(ctx, pixels, x, 85, 1, width, 0x3186, pitch, format);
  DrawLine(ctx, pixels, x, 86, 1, width, 0x18e3, pitch, format);
  DrawLine(ctx, pixels, 60, 64, 1, 510, 0x0000, pitch, format);
}

// The session screen's routines without guest addresses, behind their hooks.
namespace {
const bool kShowScrollingTextPageProvided = (ShowScrollingTextPage.provide(ShowScrollingTextPageBody), true);
}  // namespace

}  // namespace game::exe
