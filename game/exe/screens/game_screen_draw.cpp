// The in-game screen's frame: pacing, the picture around the 3D view, the
// view itself, the info panel, the text overlays and status strip, the
// panels, the cursor, and the presentation.
#include <cmath>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/players/players.h"
#include "exe/screens/game_screen_internal.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace screens_detail;

namespace {

constexpr uint32_t kWhite = 0xffff;
constexpr uint32_t kRed = 0xf800;
constexpr uint32_t kLightGrey = 0x9cd3;
constexpr uint32_t kGrey = 0x94b2;
constexpr uint32_t kDarkGrey = 0x632c;
constexpr uint32_t kNearBlack = 0x31a6;
constexpr uint32_t kNearBlack2 = 0x3186;
constexpr uint32_t kOrange = 0xfcc0;
constexpr uint32_t kDarkBrown = 0x9180;
constexpr int32_t kLeft = 0, kCentre = 1, kRight = 2;
constexpr int32_t kGameTextBank = 3;

// The three text buffers of a frame. The game's are 256, 512 and 512 bytes,
// but what is formatted into them (mission names and messages, the peers'
// notices) comes from files and peers: each is as large as wsprintfA ever
// writes, so no text can run past its end.
struct Buffers {
  uint32_t a, b, c;
};

void text(GuestContext& ctx, int32_t font, uint32_t at, int32_t x, int32_t y, uint32_t colour, uint32_t second,
          int32_t align) {
  DrawFontText(ctx, GetFont(ctx, font), at, x, y, 0, colour, second, 0, 0, align);
}

void full_screen_target(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t font) {
  SetClipRectEdges(ctx, 0, 0, 639, 479);
  SetFontTarget(ctx, GetFont(ctx, font), pixels, pitch);
}

// Selects text bank 3 while alive, then the bank that was current before.
class GameTextBank {
 public:
  explicit GameTextBank(GuestContext& ctx) : ctx_(ctx), saved_(GetTextBank(ctx)) { SelectTextBank(ctx, kGameTextBank); }
  ~GameTextBank() {
    if (saved_ != -1) SelectTextBank(ctx_, saved_);
  }
  GameTextBank(const GameTextBank&) = delete;
  GameTextBank& operator=(const GameTextBank&) = delete;

 private:
  GuestContext& ctx_;
  int32_t saved_;
};

// The info mode of the editor's tool, from the game's table; a tool the
// table does not give a mode takes 0.
uint32_t editor_info_mode(GuestContext& ctx) {
  const uint32_t tool = ctx.read32(kEditorTool);
  if (tool > 6) return 0;
  switch (jump_table_target(ctx, kInfoModeTable, tool)) {
    case 0x41a9e8: return 0;
    case 0x41a9ec: return 1;
    case 0x41a9f3: return 2;
    case 0x41a9fa: return 3;
    case 0x41aa01: return 4;
    case 0x41aa08: return 5;
    case 0x41aa0f: return 0;
    default: bad_jump_target(DrawGameScreen.address, jump_table_target(ctx, kInfoModeTable, tool));
  }
}

void draw_editor_texts(GuestContext& ctx, const Buffers& buf) {
  const int32_t top = word(ctx, kGameViewTop);
  GuestFrame frame(ctx);
  const uint32_t eye = frame.alloc(12);
  GetViewPosition(ctx, eye, eye + 4, eye + 8);
  const int32_t cell_x = word(ctx, kEditorCellX);
  const int32_t cell_y = word(ctx, kEditorCellY);
  guest_wsprintf(ctx, buf.b, kEditorLine1Format, cell_x, cell_y, 2 * cell_x, 2 * cell_y, ctx.read_i32(eye) / 16,
                 ctx.read_i32(eye + 4) / 16, ctx.read_i32(eye + 8) / 16, GetMouseX(ctx), GetMouseY(ctx),
                 word(ctx, kEditorPreview));
  text(ctx, 0, buf.b, 10, 445, kWhite, 0, kLeft);
  guest_wsprintf(ctx, buf.b, kEditorLine2Format, static_cast<uint32_t>(GetTurnCounter(ctx)), GetMissionFileName(ctx),
                 GetMissionMapWidth(ctx), GetMissionMapHeight(ctx));
  text(ctx, 0, buf.b, 10, 460, kWhite, 0, kLeft);
  const uint8_t value = ctx.read8(kEditorValue);
  const uint32_t terrain = GetTerrainRecord(ctx, value);
  if (terrain != 0) guest_wsprintf(ctx, buf.a, kTerrainFormat, static_cast<uint32_t>(value), terrain + kTerrainName);
  else  // the game's own text, which fits the buffer
    copy_guest_text(ctx, buf.a, kNoTerrainText, kFormatRoom);
  guest_wsprintf(ctx, buf.b, kEditorLine3Format, kEditorToolTitle, buf.a, CheckSpanPoolUse(ctx));
  text(ctx, 0, buf.b, 10, top + 20, kWhite, 0, kLeft);
  DrawMessageLines(ctx, GetFont(ctx, 0), 10, top + 30, kLightGrey, 0, 0, 0, 0);
  text(ctx, 0, kEditorHelpText1, 630, 455, kWhite, 0, kRight);
  text(ctx, 0, kEditorHelpText2, 630, 470, kWhite, 0, kRight);
}

void draw_statistics_line(GuestContext& ctx, const Buffers& buf) {
  const int32_t count = word(ctx, kRateFrameCount);
  if (count >= 19) {
    const auto now = static_cast<double>(tick_count(ctx));
    set(ctx, kRateFrameCount, 0);
    const double d = (now - ctx.read_f64(kRateSampleTick)) * ctx.read_f64(kRateScale);
    const double none = ctx.read_f64(kRateNoTime);
    // An unordered compare counts as equal, as the x87 flags make it.
    const bool no_time = d == none || std::isnan(d) || std::isnan(none);
    ctx.write_f64(kFrameRate, no_time ? 666.0 : ctx.read_f64(kRateNumerator) / d);
    ctx.write_f64(kRateSampleTick, now);
  } else {
    set(ctx, kRateFrameCount, count + 1);
  }
  GuestFrame frame(ctx);
  const uint32_t counts = frame.alloc(12);
  // A fault the engine's call is stopped at writes no counter, and the line
  // would show the stack's old bytes as counts.
  guest_fill(ctx, counts, 0, 12);
  GetRenderStatistics(ctx, counts, counts + 4, counts + 8);
  guest_sprintf(ctx, buf.b, kStatisticsFormat, ctx.read_f64(kFrameRate), ctx.read32(counts), ctx.read32(counts + 4),
                ctx.read32(counts + 8), CheckSpanPoolUse(ctx) / 1000, GetTextureLoadCount(ctx));
  text(ctx, 0, buf.b, 220, word(ctx, kGameViewTop) + 35, kWhite, 0, kLeft);
}

// The round line; its colour, which the time-limit line takes too.
uint32_t draw_round_line(GuestContext& ctx, uint32_t pixels, int32_t pitch, const Buffers& buf) {
  full_screen_target(ctx, pixels, pitch, 0);
  uint32_t colour = kWhite;
  const int32_t round = word(ctx, kEntryTurn);
  if (HasMissionMessage(ctx) != 0) {
    // in 64 bits: the message's round comes from the mission script, and a
    // 32-bit difference with one far off could wrap to near
    const int64_t distance = static_cast<int64_t>(GetMissionMessageValue(ctx)) - round;
    if (distance > -3 && distance < 3) colour = kRed;
    guest_wsprintf(ctx, buf.b, kRoundMessageFormat, round, GetMissionMessage(ctx));
  } else {
    guest_wsprintf(ctx, buf.b, texts::kFormatOneNumber, round);
  }
  text(ctx, 0, buf.b, 560, 22, colour, 0, kRight);
  return colour;
}

void draw_time_limit_line(GuestContext& ctx, uint32_t pixels, int32_t pitch, const Buffers& buf, uint32_t colour) {
  full_screen_target(ctx, pixels, pitch, 1);
  const uint32_t now = tick_count(ctx);
  ctx.write32(kTimeLimitShown, now);
  const auto remaining = static_cast<int32_t>(ctx.read32(kTimeLimitStart) + ctx.read32(kTimeLimit) - now);
  int32_t seconds = remaining / 1000;
  if (seconds < 0) seconds = 0;
  {
    GameTextBank bank(ctx);
    const uint32_t label = GetBankText(ctx, 170);
    if (GetSessionOption3IfOff(ctx) != 0)
      guest_wsprintf(ctx, buf.b, kTimePerTurnFormat, label, seconds, word(ctx, kTimeLimitSeconds));
    else
      guest_wsprintf(ctx, buf.b, kTimePerUnitFormat, label, seconds, word(ctx, kTimeLimitUnits),
                     word(ctx, kTimeLimitSeconds));
  }
  text(ctx, 1, buf.b, 560, 52, colour, 0, kRight);
  if (seconds < 1) set(ctx, kTimeOver, 1);
}

void draw_network_lines(GuestContext& ctx, uint32_t pixels, int32_t pitch, const Buffers& buf) {
  SetClipRectEdges(ctx, 0, 0, 639, 479);
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  SetFontTarget(ctx, GetFont(ctx, 1), pixels, pitch);
  DrawGameChatLines(ctx);
  int32_t notice;
  if (GetNetModuleWordB(ctx) != 0)
    notice = 127;
  else if (GetNetModuleWordC(ctx) != 0)
    notice = 126;
  else
    return;
  GameTextBank bank(ctx);
  // The peers' notice is 512 bytes; A holds all a format can make of it, and
  // ends there whatever the formatter left.
  FormatNetMessageA(ctx, buf.a);
  ctx.write8(buf.a + kFormatRoom - 1, 0);
  guest_wsprintf(ctx, buf.c, kNetNoticeFormat, GetBankText(ctx, notice), buf.a);
  text(ctx, 0, buf.c, 320, 200, kWhite, kDarkGrey, kCentre);
  text(ctx, 1, GetBankText(ctx, 125), 320, 220, kLightGrey, kNearBlack, kCentre);
}

void draw_overlays(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  GuestFrame frame(ctx);
  const Buffers buf{frame.alloc(kFormatRoom), frame.alloc(kFormatRoom), frame.alloc(kFormatRoom)};
  if (word(ctx, kEditorMode) == 1) draw_editor_texts(ctx, buf);
  if (word(ctx, kStatisticsLine) != 0) draw_statistics_line(ctx, buf);
  if (word(ctx, kEntryTurn) > 0) {
    const uint32_t colour = draw_round_line(ctx, pixels, pitch, buf);
    if (word(ctx, kTimeLimitOn) != 0) draw_time_limit_line(ctx, pixels, pitch, buf, colour);
  }
  if (GetGameMode(ctx) == 2) draw_network_lines(ctx, pixels, pitch, buf);
}

// The picture around the 3D view: the whole cached picture, or the four
// strips round the view.
void copy_background(GuestContext& ctx, const Picture& pic, uint32_t pixels, int32_t pitch) {
  // No picture block (an entry that failed before making it): the rows would
  // be read from guest address 0 on.
  if (pic.data == 0) return;
  const auto r = static_cast<uint32_t>(pic.row_bytes);
  const auto s = static_cast<uint32_t>(pitch);
  if (GetOptionWord8(ctx) == 1) {
    CopyRows32(ctx, pic.data, pixels, pic.row_bytes, pitch, r, static_cast<uint32_t>(pic.rows));
    return;
  }
  const auto b = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
  CopyRows32(ctx, pic.data, pixels, pic.row_bytes, pitch, r, 34);
  CopyRows32(ctx, pic.data + 374 * r, pixels + 374 * s, pic.row_bytes, pitch, r, 106);
  CopyRows32(ctx, pic.data + 34 * r, pixels + 34 * s, pic.row_bytes, pitch, 60 * b, 340);
  CopyRows32(ctx, pic.data + 34 * r + 580 * b, pixels + 34 * s + 580 * b, pic.row_bytes, pitch, 60 * b, 340);
}

void draw_player_panel(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  if (GetGameViewModeWord(ctx) == 0) return;
  if (IsMultiSideGame(ctx) != 0) {
    if (OpenMessageFile(ctx, GetMissionFileName(ctx), 100, 100, 387, 199, 1, 65, 48) == 0)
      debug_log(ctx, "DrawGameScreen: no player message");
    DrawEventMessage(ctx, pixels, pitch, 0);
    DismissEventMessage(ctx);
  } else if (DrawPlayerPanel(ctx, pixels, pitch, 100, 100) == 0) {
    debug_log(ctx, "DrawGameScreen: player panel");
  }
}

}  // namespace

GUEST_BODY(DrawGameScreen)(GuestContext& ctx, int32_t full) {
  LimitFrameRate(ctx, 10, 30);
  const uint32_t pixels = LockScreen(ctx);
  if (pixels == 0) {
    // Nothing to draw into: the frame is left out and the view-changed flag
    // kept for the next one. The lock has marked the screen locked (and, on
    // the 3D card, begun its 2D layer) all the same, so its unlock still
    // runs; a network game is polled as after every frame.
    UnlockScreen(ctx);
    if (GetGameMode(ctx) == 2) PollNetworkStatus(ctx);
    return 1;
  }
  // After an entry that failed before the off-screen picture was made, its
  // block names nothing and the game would fill, render into and copy from
  // a null address: those steps are left out then.
  const Picture pic = picture_of(ctx, kPictureBlock);
  const bool editor = word(ctx, kEditorMode) == 1;
  uint32_t info_mode = 0;
  if (editor) {
    if (pic.data != 0)
      FillRows32(ctx, pic.data, 0x2222, pic.row_bytes, static_cast<uint32_t>(pic.row_bytes),
                 static_cast<uint32_t>(pic.rows));
    info_mode = editor_info_mode(ctx);
  }
  const ViewRect v = view_rect(ctx);
  if (full != 0 && GetOptionWord8(ctx) == 1 && word(ctx, kViewChanged) != 0 && pic.data != 0) {
    RedrawView(ctx, pic.data, pic.row_bytes, v.left, v.top, v.width, v.height, 1, 1);
    set(ctx, kViewChanged, 0);
  }
  int32_t pitch = GetScreenPitch(ctx);
  copy_background(ctx, pic, pixels, pitch);
  if (full != 0 && (GetOptionWord8(ctx) != 1 || editor))
    RedrawView(ctx, pixels, GetScreenPitch(ctx), v.left, v.top, v.width, v.height, 1, 1);

  pitch = GetScreenPitch(ctx);
  if (editor)
    DrawCellInfo(ctx, pixels, pitch, info_mode, v.left, v.top, v.width, v.height, word(ctx, kEditorCellX),
                 word(ctx, kEditorCellY), GetFont(ctx, 0), 1);
  else if (full != 0 && word(ctx, kInfoPanelOff) == 0)
    DrawCellInfo(ctx, pixels, pitch, 0, v.left, v.top, v.width, v.height, word(ctx, kHoverCellX),
                 word(ctx, kHoverCellY), GetFont(ctx, 0), 1);

  full_screen_target(ctx, pixels, pitch, 0);
  draw_overlays(ctx, pixels, pitch);

  if (word(ctx, kEditorMode) == 0) {
    DrawGameStatusBar(ctx);
    if (word(ctx, kEditorMode) == 0) {
      DrawOptionsPanel(ctx, pixels, pitch);
      DrawOptionsHint(ctx, pixels, pitch, GetFont(ctx, 0));
    }
  }
  DrawOrderButtonHint(ctx, pixels, pitch, GetFont(ctx, 0));
  DrawGamePanelTexts(ctx, pixels, pitch, GetFont(ctx, 0));
  DrawOverviewMap(ctx, pixels, pitch);
  DrawEventMessage(ctx, pixels, pitch, 1);
  if (word(ctx, kCursorOff) == 0) {
    SetCursorTarget(ctx, pixels, pitch);
    DrawCursor(ctx);
  }
  draw_player_panel(ctx, pixels, pitch);
  UnlockScreen(ctx);
  PresentFrame(ctx, 0, 1);
  if (GetGameMode(ctx) == 2) PollNetworkStatus(ctx);
  return 1;
}

GUEST_BODY(DrawGameStatusBar)(GuestContext& ctx) {
  GameTextBank bank(ctx);
  const int32_t top = word(ctx, kGameViewTop);
  const int32_t cx = word(ctx, kGameViewLeft) + static_cast<int32_t>(ctx.read32(kGameViewWidth) >> 1);
  if (GetComputerPlayerFlag(ctx) == 0) text(ctx, 0, kNoComputerText, cx, top + 20, kWhite, kGrey, kCentre);
  if (GetTurnCounter(ctx) == 0) {
    const int32_t n = CountRosterUnits(ctx, GetCurrentPlayer(ctx)) > 0 ? 123 : 133;
    text(ctx, 0, GetBankText(ctx, n), cx, top + 40, kWhite, kGrey, kCentre);
    return;
  }
  const uint32_t mode = GetGameMode(ctx);
  const bool no_units = word(ctx, kEntryUnitCount) == 0;
  if (mode == 2 || mode == 3) {
    if (no_units && GetTurnCounter(ctx) != 0) {
      text(ctx, 0, GetBankText(ctx, 130), cx, top + 20, kWhite, kDarkGrey, kCentre);
      text(ctx, 0, GetBankText(ctx, 131), cx, top + 40, kLightGrey, kNearBlack2, kCentre);
    }
  } else if (mode == 4) {
    if (GetGameMode(ctx) == 4 && no_units && GetTurnCounter(ctx) != 0) {
      text(ctx, 0, GetBankText(ctx, 120), cx, top + 20, kWhite, kDarkGrey, kCentre);
      text(ctx, 0, GetBankText(ctx, 121), cx, top + 40, kLightGrey, kNearBlack2, kCentre);
      text(ctx, 0, GetBankText(ctx, 122), cx, top + 60, kOrange, kDarkBrown, kCentre);
    }
  }
}

}  // namespace game::exe
