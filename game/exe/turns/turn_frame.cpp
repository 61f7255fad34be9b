// One frame of the turn screen: the phase's texts in the picture buffer, the
// network part, the copy to the screen, the 3D map in the view area while
// the computer or a player plays, and the frame with the gauge on top.
#include <algorithm>

#include "exe/common/shared_texts.h"
#include "exe/common/window_messages.h"
#include "exe/common/jump_cases.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/presentation.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/screens/screens.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"
#include "exe/turns/network_text.h"
#include "exe/screens/ingame_controls.h"
#include "exe/turns/turns.h"
#include "exe/units/unit_sounds.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

// The screen's texts are formatted into stack buffers of this size. The
// game formats straight into them; bank texts come with the user's files and
// player names from the session's peers, so a long one would run on into the
// rest of the frame: every text is cut to the buffer instead.
constexpr uint32_t kTextBuffer = 512;
constexpr int32_t kGaugeSegments = 22;
constexpr int32_t kGaugeTop = 21;  // the largest value the gauge shows
constexpr int32_t kGaugeX = 59;
constexpr int32_t kGaugeY = 406;

// Formats of the game's image.
constexpr uint32_t kPlayerOutFormat = 0x4cd004u;
constexpr uint32_t kPlayerNoticeFormat = 0x4ccff0u;
constexpr uint32_t kTitleFormat = 0x4ccfe0u;
constexpr uint32_t kLineFormat = 0x4ccfd4u;

uint32_t buffer_pointer(GuestContext& ctx) {
  return ctx.read32(memory_block_entry(ctx.read_i32(kTurnPictureBlock)) + kBlockData);
}
int32_t buffer_pitch(GuestContext& ctx) {
  return ctx.read_i32(memory_block_entry(ctx.read_i32(kTurnPictureBlock)) + kBlockPitch);
}
int32_t buffer_rows(GuestContext& ctx) {
  return ctx.read_i32(memory_block_entry(ctx.read_i32(kTurnPictureBlock)) + kBlockHeight);
}

void aim_fonts(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  SetFontTarget(ctx, GetFont(ctx, 1), pixels, pitch);
}

void draw(GuestContext& ctx, int32_t font, uint32_t text, int32_t x, int32_t y, uint32_t c1, uint32_t c2,
          int32_t align) {
  DrawFontText(ctx, GetFont(ctx, font), text, x, y, 0, c1, c2, 0, 0, align);
}

// Drawn only when it differs from the game's empty text.
void draw_unless_empty(GuestContext& ctx, int32_t font, uint32_t text, int32_t x, int32_t y, uint32_t c1,
                       uint32_t c2) {
  if (read_guest_bytes_until_nul(ctx, text, kTextBuffer) == read_guest_bytes_until_nul(ctx, texts::kEmptyText, kTextBuffer))
    return;
  draw(ctx, font, text, x, y, c1, c2, 1);
}

void click_on(GuestContext& ctx) {
  call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kSendMessageASlot),
                                                                         ctx.read32(kMainWindow), wm::kWmLButtonDown, 0, 0);
}

void draw_continue_hint(GuestContext& ctx) {
  draw(ctx, 1, GetBankText(ctx, 125), 320, 220, 0x9cd3, 0x31a6, 1);
}

void game_over_body(GuestContext& ctx, GuestFrame& frame) {
  SelectTextBank(ctx, 0);
  const int32_t n = GetGameMode(ctx) == 1 ? (GetPlayerStatus(ctx, 0) == 5 ? 26 : 25) : 22;
  const uint32_t text = frame.alloc(kTextBuffer);
  copy_guest_text(ctx, text, GetBankText(ctx, n), kTextBuffer);
  draw(ctx, 0, text, 320, 200, 0xffff, 0x6b4d, 1);
  int32_t bank = -1;
  const uint32_t hint = bank3_text(ctx, 125, bank);
  draw(ctx, 1, hint, 320, 220, 0x9cd3, 0x31a6, 1);
  restore_bank(ctx, bank);
}

// False when the routine clicked itself on and the frame ends at once.
bool next_turn_body(GuestContext& ctx, GuestFrame& frame) {
  if (CountActivePlayers(ctx) == 1 && IsMultiSideGame(ctx) == 0) {
    click_on(ctx);
    return false;
  }
  const uint32_t mode = GetGameMode(ctx);
  const uint8_t round = GetTurnCounter(ctx);
  const uint32_t round_text = frame.alloc(kTextBuffer);
  const uint32_t first = frame.alloc(kTextBuffer);
  const uint32_t second = frame.alloc(kTextBuffer);
  const uint32_t line = frame.alloc(kTextBuffer);
  if (round == 0) {
    format_bounded_text(ctx, round_text, kTextBuffer, GetBankText(ctx, 20), {});
  } else {
    format_bounded_text(ctx, round_text, kTextBuffer, texts::kFormatTextAndNumber, {GetBankText(ctx, 12), round});
  }
  format_bounded_text(ctx, first, kTextBuffer, texts::kFormatOneText, {round_text});
  copy_guest_text(ctx, second, texts::kEmptyText, kTextBuffer);
  if (mode != 1) {
    int32_t bank = -1;
    if (GetNextTurnPending(ctx) != 0) {
      format_bounded_text(ctx, second, kTextBuffer, texts::kFormatOneText, {bank3_text(ctx, 132, bank)});
    } else {
      const uint8_t current = GetCurrentPlayer(ctx);
      const uint32_t name = GetPlayerName(ctx, current);
      format_bounded_text(ctx, second, kTextBuffer, kEndNoticeFormat,
                          {name, bank3_text(ctx, kEndNoticeText, bank), current + 1u});
    }
    restore_bank(ctx, bank);
  }
  draw_unless_empty(ctx, 0, first, 320, 190, 0xffff, 0x9cd3);
  draw_unless_empty(ctx, 1, second, 320, 160, 0xffff, 0x3186);
  int32_t bank = -1;
  bank3_text(ctx, 125, bank);
  draw_continue_hint(ctx);
  if (mode == 4 || mode == 2 || (mode == 3 && CountActivePlayers(ctx) >= 2)) {
    int32_t y = 260;
    for (int32_t i = 0; i < CountActivePlayers(ctx); ++i) {
      if (CountPlayerUnits(ctx, static_cast<uint32_t>(i)) != 0 || round == 0) continue;
      const uint32_t name = GetPlayerName(ctx, i);
      const uint32_t out = GetBankText(ctx, kEndNoticeText);
      format_bounded_text(ctx, line, kTextBuffer, kPlayerOutFormat,
                          {name, out, static_cast<uint32_t>(i + 1), GetBankText(ctx, 2)});
      draw(ctx, 1, line, 320, y, 0x9cd3, 0x31a6, 1);
      y += 20;
    }
  }
  restore_bank(ctx, bank);
  if (mode == kNetworkMode && round == 0) {
    click_on(ctx);
    return false;
  }
  return true;
}

void notice_body(GuestContext& ctx, GuestFrame& frame, bool player_notice) {
  const uint32_t notice = frame.alloc(kTextBuffer);
  const uint32_t line = frame.alloc(kTextBuffer);
  copy_guest_text(ctx, notice, texts::kEmptyText, kTextBuffer);
  if (GetGameMode(ctx) == kNetworkMode) FormatNetMessageA(ctx, notice);
  int32_t bank = -1;
  if (player_notice) {
    const uint32_t a = bank3_text(ctx, 126, bank);
    format_bounded_text(ctx, line, kTextBuffer, kPlayerNoticeFormat, {a, GetBankText(ctx, kEndNoticeText), notice});
  } else {
    format_bounded_text(ctx, line, kTextBuffer, kNetNoticeFormat, {bank3_text(ctx, 127, bank), notice});
  }
  draw(ctx, 0, line, 320, 200, 0xffff, 0x632c, 1);
  draw_continue_hint(ctx);
  restore_bank(ctx, bank);
}

// False when the frame ends at once.
bool phase_body(GuestContext& ctx, GuestFrame& frame) {
  const uint32_t phase = static_cast<uint32_t>(GetTurnPhase(ctx));
  if (phase > 6) return true;
  switch (jump_table_target(ctx, kTurnPhaseDrawTable, phase)) {
    case 0x47c357:
      game_over_body(ctx, frame);
      return true;
    case 0x47c3ff:
      return next_turn_body(ctx, frame);
    case 0x47c7e5:
      notice_body(ctx, frame, false);
      return true;
    case 0x47c8ae:
      notice_body(ctx, frame, true);
      return true;
    default:
      return true;  // straight on
  }
}

void network_part(GuestContext& ctx, GuestFrame& frame) {
  if (PlayNetworkOrders(ctx) == 0) {
    SetNetModuleWordE(ctx, 1);
    for (int32_t i = 0; i < CountActivePlayers(ctx); ++i) RemoveAllUnitsOfPlayer(ctx, static_cast<uint32_t>(i));
    SendCurrentPlayerNotice(ctx);
  }
  const int32_t phase = GetTurnPhase(ctx);
  if (phase != kTurnPhaseComputer && phase != kTurnPhasePlayer) return;
  int32_t bank = -1;
  draw(ctx, 0, bank3_text(ctx, 197, bank), 60, 22, 0xffff, 0x6b4d, 0);
  if (GetNetModuleWordA(ctx) == 0) {
    const uint32_t number = frame.alloc(kTextBuffer);
    format_bounded_text(ctx, number, kTextBuffer, texts::kFormatOneNumber, {GetTurnCounter(ctx)});
    const uint32_t b = buffer_pointer(ctx);
    const int32_t p = buffer_pitch(ctx);
    const int32_t bpp = GetDisplayParam(ctx, 2);
    CopyRows32(ctx, b + static_cast<uint32_t>(6 * p + 450 * bpp), b + static_cast<uint32_t>(6 * p + 530 * bpp), p, p,
               static_cast<uint32_t>(60 * bpp), 16);
    draw(ctx, 0, number, 560, 22, 0xffff, 0x632c, 1);
  }
  restore_bank(ctx, bank);
}

uint32_t player_colour(GuestContext& ctx, uint32_t player) {
  uint32_t body = 3;
  if (player < 4) body = jump_case_in_code_order<4>(ctx, kPlayerColourTable, player, UpdateTurnScreen.address, 1, 4);
  static constexpr uint32_t kColours[4][3] = {{255, 48, 48}, {128, 144, 255}, {255, 255, 48}, {255, 255, 255}};
  const uint32_t* c = kColours[body];
  return ((c[0] & 0xf8) << 8) | ((c[1] & 0xfc) << 3) | (c[2] >> 3);
}

void local_view(GuestContext& ctx, int line) {
  if (IsLocalPlayerOut(ctx) != 0) {
    ClearUnitDisplayMarks(ctx);
  } else if (RecomputeUnitVisibility(ctx, static_cast<uint32_t>(GetLocalGamePlayer(ctx))) == 0) {
    debug_log(ctx, line, kTurnSourceFile);
  }
}

// Both views draw the 3D map and the cell icons into the turn screen's view
// area itself, not into the rectangle the state's view words hold: the game
// reads those words, which EnterTurnScreen sets to this same area, but a saved
// game carries the state block raw, and a rectangle loaded with it would aim
// the engine's drawing past the locked screen.
void player_view(GuestContext& ctx, GuestFrame& frame, uint32_t pixels, int32_t pitch) {
  SaveUnitDisplayStates(ctx);
  local_view(ctx, 1051);
  ShowMapOverview(ctx);
  RedrawView(ctx, pixels, pitch, kTurnViewX, kTurnViewY, kTurnViewWidth, kTurnViewHeight, 1, 1);
  DrawCellInfo(ctx, pixels, pitch, 0, kTurnViewX, kTurnViewY, kTurnViewWidth, kTurnViewHeight, -1, -1,
               GetFont(ctx, 0), 0);
  const uint32_t title = frame.alloc(kTextBuffer);
  const uint32_t line = frame.alloc(kTextBuffer);
  const uint32_t name = frame.alloc(kTextBuffer);
  int32_t bank = -1;
  const uint8_t current = GetCurrentPlayer(ctx);
  const uint32_t lead = bank3_text(ctx, 129, bank);
  format_bounded_text(ctx, title, kTextBuffer, kTitleFormat,
                      {lead, GetPlayerName(ctx, current), GetBankText(ctx, kEndNoticeText), current + 1u});
  draw(ctx, 0, title, 320, 54, player_colour(ctx, current), 0, 1);
  const int32_t sub = IsLocalPlayerOut(ctx) != 0 ? 196 : GetNetModuleWordE(ctx) != 0 ? 193 : 0;
  if (sub != 0) {
    format_bounded_text(ctx, line, kTextBuffer, kLineFormat, {GetBankText(ctx, sub)});
    draw(ctx, 0, line, 320, 75, 0xffff, 0x632c, 1);
  }
  // The resolver writes nothing when there is no mission file name; the
  // game then draws whatever its stack held, this draws an empty name. The
  // name is drawn from this 512-byte buffer and ends within it, whatever a
  // resolver put in.
  ctx.write8(name, 0);
  if (ResolveBankTextReference(ctx, GetMissionFileName(ctx), name) == 0) debug_log(ctx, 1207, kTurnSourceFile);
  ctx.write8(name + kTextBuffer - 1, 0);
  draw(ctx, 0, SkipHashMarker(ctx, name), 580, 370, 0xffff, 0x632c, 2);
  restore_bank(ctx, bank);
  RestoreUnitDisplayStates(ctx);
  if (GetGameMode(ctx) != static_cast<uint32_t>(kNetworkMode) || GetTurnCounter(ctx) != 0) return;
  if (GetSessionOption1(ctx) != 0) {
    if (OpenMessageFile(ctx, GetMissionFileName(ctx), 100, 100, 387, 199, 1, 65, 48) == 0)
      debug_log(ctx, 1260, kTurnSourceFile);
    DrawEventMessage(ctx, pixels, pitch, 0);
    DismissEventMessage(ctx);
  } else if (DrawPlayerPanel(ctx, pixels, pitch, 100, 100) == 0) {
    debug_log(ctx, 1275, kTurnSourceFile);
  }
}

void computer_view(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  SaveUnitDisplayStates(ctx);
  if (IsMultiSideGame(ctx) != 0) {
    if (GetGameMode(ctx) == static_cast<uint32_t>(kNetworkMode)) {
      local_view(ctx, 992);
    } else {
      SetUnitDisplayMarks(ctx);
    }
  } else if (RecomputeUnitVisibility(ctx, GetPreviousPlayer(ctx)) == 0) {
    debug_log(ctx, 998, kTurnSourceFile);
  }
  RedrawView(ctx, pixels, pitch, kTurnViewX, kTurnViewY, kTurnViewWidth, kTurnViewHeight, 1, 1);
  RestoreUnitDisplayStates(ctx);
}

}  // namespace

GUEST_BODY(UpdateTurnScreen)(GuestContext& ctx) {
  GuestFrame frame(ctx);
  SetClipRectEdges(ctx, 0, 0, 639, 479);
  aim_fonts(ctx, buffer_pointer(ctx), buffer_pitch(ctx));
  if (!phase_body(ctx, frame)) return 1;
  if (GetGameMode(ctx) == static_cast<uint32_t>(kNetworkMode) && GetTurnPhase(ctx) != kTurnPhaseComputer)
    network_part(ctx, frame);

  uint32_t pixels = LockScreen(ctx);
  const int32_t pitch = GetScreenPitch(ctx);
  aim_fonts(ctx, pixels, pitch);
  CopyRows32(ctx, buffer_pointer(ctx), pixels, buffer_pitch(ctx), pitch, static_cast<uint32_t>(buffer_pitch(ctx)),
             static_cast<uint32_t>(buffer_rows(ctx)));
  const int32_t phase = GetTurnPhase(ctx);
  if (phase == kTurnPhaseComputer) computer_view(ctx, pixels, pitch);
  if (phase == kTurnPhasePlayer) player_view(ctx, frame, pixels, pitch);

  if (GetGameMode(ctx) == static_cast<uint32_t>(kNetworkMode)) DrawGameChatLines(ctx);
  DrawTurnScreenPanels(ctx, pixels);
  UnlockScreen(ctx);
  PresentFrame(ctx, 1, 1);
  pixels = LockScreen(ctx);
  DrawTurnScreenPanels(ctx, pixels);
  UnlockScreen(ctx);
  return 1;
}

GUEST_BODY(DrawTurnScreenPanels)(GuestContext& ctx, uint32_t pixels) {
  const uint32_t b = buffer_pointer(ctx);
  const int32_t p = buffer_pitch(ctx);
  const int32_t s = GetScreenPitch(ctx);
  const auto row = [](int32_t pitch, int32_t n) { return static_cast<uint32_t>(pitch * n); };
  CopyRows32(ctx, b, pixels, p, s, static_cast<uint32_t>(p), 34);
  CopyRows32(ctx, b + row(p, 374), pixels + row(s, 374), p, s, static_cast<uint32_t>(p), 106);
  const int32_t bpp = GetDisplayParam(ctx, 2);
  CopyRows32(ctx, b + row(p, 34), pixels + row(s, 34), p, s, static_cast<uint32_t>(60 * bpp), 340);
  CopyRows32(ctx, b + row(p, 34) + static_cast<uint32_t>(580 * bpp), pixels + row(s, 34) + static_cast<uint32_t>(580 * bpp),
             p, s, static_cast<uint32_t>(60 * bpp), 340);
  DrawTurnBanner(ctx, GetCurrentPlayer(ctx), pixels, s);
  return 1;
}

GUEST_BODY(DrawTurnBanner)(GuestContext& ctx, int32_t player, uint32_t pixels, int32_t pitch) {
  if (GetTurnCounter(ctx) == 0) return 1;
  if (GetSessionOption3IfOff(ctx) != 0) return 1;
  const auto total = static_cast<uint32_t>(CountPlayerUnits(ctx, static_cast<uint32_t>(player)));
  const auto moved = static_cast<uint32_t>(CountUnitsThatMoved(ctx, static_cast<uint32_t>(player)));
  // Both counts walk the same units, so moved never exceeds total; should a
  // replaced count disagree, a division by zero would end the program and a
  // larger share would light segments past the gauge's end.
  const uint32_t value = moved == 0 || total == 0 ? 0 : std::min<uint32_t>(21 * moved / total, kGaugeTop);
  // A saved game may carry any value: the gauge has 22 segments.
  const uint32_t last = ctx.read32(kTurnGaugeShown);
  const auto shown = static_cast<int32_t>(std::min<uint32_t>(std::max(value, last), kGaugeTop));
  if (value != last) {
    if (PlaySoundSlot(ctx, ctx.read_i32(kTurnSoundSlot), 0) == 0) debug_log(ctx, 2185, kTurnSourceFile);
    ctx.write32(kTurnGaugeShown, value);
  }
  SetClipRectEdges(ctx, 0, 0, 639, 479);
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  const uint32_t set = ctx.read32(memory_block_entry(ctx.read_i32(kTurnGaugePictureBlock)) + kBlockData);
  const uint32_t colours = ctx.read32(memory_block_entry(ctx.read_i32(kTurnGaugeColourBlock)) + kBlockData);
  const int32_t w = GetPictureFrameWidth(ctx, 0, set);
  SetBlitPalette(ctx, colours);
  for (int32_t k = 0; k <= shown; ++k) BlitClipped(ctx, set, 0, pixels, pitch, kGaugeX + k * w, kGaugeY);
  for (int32_t k = shown + 1; k < kGaugeSegments; ++k) {
    SetBlitPalette(ctx, colours);
    BlitClipped(ctx, set, 1, pixels, pitch, kGaugeX + k * w, kGaugeY);
  }
  return 1;
}

}  // namespace game::exe
