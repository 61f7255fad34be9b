#include <cmath>
#include <string>

#include "exe/between_missions/prep_pages.h"
#include "exe/common/guest_format.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/prep_screen_internal.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/engine_binding/camera.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/map/map.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/actions/actions.h"
#include "exe/saves/display_preview.h"
#include "exe/scenes/scene_tables.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/frame.h"
#include "exe/shell/window_state.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"

namespace game::exe {

namespace {

using prep::set;
using prep::word;

constexpr uint32_t kTipLongest = 199;
constexpr uint32_t kStatisticsSize = 512;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

// What one frame draws into.
struct Frame {
  uint32_t pixels;
  int32_t pitch;
  bool display_failed = false;
};

uint32_t at_pixel(GuestContext& ctx, uint32_t base, int32_t pitch, int32_t x, int32_t y) {
  const auto bytes = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
  return base + bytes * static_cast<uint32_t>(x) + static_cast<uint32_t>(pitch) * static_cast<uint32_t>(y);
}

void plain_body(GuestContext& ctx) { ShowMenuBackground(ctx); }

// Clears the display page's preview rectangle of the screen.
void clear_preview(GuestContext& ctx, const Frame& f) {
  const auto bytes = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
  FillRows32(ctx, at_pixel(ctx, f.pixels, f.pitch, word(ctx, kPrepViewX), word(ctx, kPrepViewY)), 0, f.pitch,
             bytes * ctx.read32(kPrepViewWidth), ctx.read32(kPrepViewHeight));
}

void display_body(GuestContext& ctx, Frame& f) {
  if (IsEngineDisplaySetUp(ctx) == 0) {
    ShowMenuBackground(ctx);
    return;
  }
  if (GetOptionWord9(ctx) == 2) {
    if (word(ctx, kPrepViewKeep) == 0) clear_preview(ctx, f);
    const bool relock = GetDisplayMode(ctx) == 3 && IsScreenLocked(ctx) != 0;
    if (relock) UnlockScreen(ctx);
    if (PrepareDisplayResources(ctx, f.pixels) == 0) f.display_failed = true;
    if (relock) LockScreen(ctx);
    return;
  }
  clear_preview(ctx, f);
  if (PrepareDisplayResources(ctx, f.pixels) == 0) f.display_failed = true;
  const int32_t x = word(ctx, kPrepViewX), y = word(ctx, kPrepViewY);
  const auto bytes = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
  const auto background_pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  ScaleBlit2x(ctx, at_pixel(ctx, f.pixels, f.pitch, x, y),
              at_pixel(ctx, GetMenuBackgroundPixels(ctx), background_pitch, x, y), f.pitch, background_pitch,
              bytes * static_cast<uint32_t>(word(ctx, kPrepViewWidth) / 2), word(ctx, kPrepViewHeight) / 2);
  ShowMenuBackground(ctx);
}

void rotating_model(GuestContext& ctx, const Frame& f) {
  LimitFrameRate(ctx, 10, 25);
  const int32_t instance = word(ctx, kPrepModelInstance);
  const uint32_t turn = ctx.read32(kPrepModelTurn);
  SetInstanceAngles(ctx, instance, 0, 0, turn * static_cast<uint32_t>(-20));
  ctx.write32(kPrepModelTurn, turn + 1);
  SetCamera(ctx, 0, -6000, 5000, 0, 0, 300);
  SetViewTarget(ctx, f.pixels, f.pitch, 90, 130, 200, 200, 200);
  DrawSingleInstance(ctx, instance);
  RenderScene(ctx);
}

// The unit page's animated picture: each frame of the set for two drawn
// frames, centred on (500, 200).
void animated_picture(GuestContext& ctx, const Frame& f) {
  const uint32_t set_data = block_data_of(ctx, kPrepAnimationSet);
  const uint32_t colours = block_data_of(ctx, kPrepAnimationPalette);
  // The set and its colours come from game files: a set that counts no
  // frames has no frame 0 to read, and a colour block that is not held gives
  // the blitter a null palette to read through. Either shows nothing.
  const uint32_t frames = set_data != 0 ? GetPictureWord1(ctx, set_data) : 0;
  if (frames == 0 || colours == 0) return;
  SetBlitPalette(ctx, colours);
  SetClipRect(ctx, 0, 0, kScreenWidth, kScreenHeight);
  // A tick left over from a longer set would name a frame past this set's
  // last: the set starts again instead.
  int32_t tick = word(ctx, kPrepAnimationTick);
  if (tick < 0 || static_cast<uint32_t>(tick / 2) >= frames) tick = 0;
  const int32_t frame = tick / 2;
  const auto width = static_cast<uint32_t>(GetPictureFrameWidth(ctx, frame, set_data));
  const auto height = static_cast<uint32_t>(GetPictureFrameHeight(ctx, frame, set_data));
  // The corner goes to the blitter as x and y, not folded into the
  // destination address with a corner of (0, 0): the blitter clips against
  // the screen measured from that address, so a folded corner would let a
  // frame wider or taller than its place (a frame's size is file data) write
  // past the screen's right edge, or before its first row.
  BlitClippedVariant(ctx, set_data, static_cast<uint32_t>(frame), f.pixels, f.pitch,
                     500 - static_cast<int32_t>(width >> 1), 200 - static_cast<int32_t>(height >> 1), 255);
  set(ctx, kPrepAnimationTick, static_cast<uint32_t>((tick + 1) / 2) >= frames ? 0 : tick + 1);
}

// Tool tip regions of the unit page, tested in order; a later hit wins.
int32_t tip_number(int32_t x, int32_t y) {
  struct Region {
    int32_t left, right, top, bottom, tip;
  };
  static constexpr Region kRegions[] = {
      {67, 581, 56, 78, 6},     {406, 566, 94, 362, 7},   {64, 130, 91, 150, 8},
      {64, 171, 273, 351, 9},   {173, 231, 273, 347, 10}, {239, 269, 279, 324, 11},
      {271, 313, 279, 359, 12}, {71, 329, 151, 276, 13},
  };
  int32_t tip = -1;
  if (x >= 336 && x <= 372 && y >= 106 && y <= 342) tip = (y - 105) / 42;
  for (const Region& r : kRegions)
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) tip = r.tip;
  return tip;
}

void tool_tip(GuestContext& ctx, const Frame& f) {
  const int32_t mouse_x = GetMouseX(ctx), mouse_y = GetMouseY(ctx);
  const int32_t tip = tip_number(mouse_x, mouse_y);
  if (tip < 0) return;
  const uint32_t text = GetBankText(ctx, 160 + tip);
  // A bank that lacks the text gives null, which the format would read as a
  // text at guest address 0: no tip is shown.
  if (text == 0) return;
  const int32_t font = GetFont(ctx, 0);
  SetFontTarget(ctx, font, f.pixels, f.pitch);
  SetClipRect(ctx, 0, 0, kScreenWidth, kScreenHeight);
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kFormatRoom);
  const uint32_t width_word = frame.alloc(4);
  guest_wsprintf(ctx, line, texts::kFormatOneText, text);
  ctx.write8(line + kTipLongest, 0);  // a tip is at most 199 characters
  // Font 0 not loaded writes no width; the tip's box would be sized by the
  // stack's old word.
  ctx.write32(width_word, 0);
  MeasureFontText(ctx, font, line, width_word);
  const int32_t width = ctx.read_i32(width_word);
  int32_t x = mouse_x;
  // in 64 bits: a text measured wider than the integer range less the pen
  // would wrap the sum and leave the hint running off the screen's right
  if (static_cast<int64_t>(x) + width + 4 > kScreenWidth) x = 636 - width;
  DimRect(ctx, f.pixels, f.pitch, x - 2, mouse_y - 17, width + 4, 15);
  DrawFontText(ctx, font, line, x, mouse_y - 5, 0, 0xFF19, 0x62CA, 0, 0, 0);
}

void unit_body(GuestContext& ctx, const Frame& f) {
  ShowMenuBackground(ctx);
  if (word(ctx, kPrepModelShown) != 0) rotating_model(ctx, f);
  if (word(ctx, kPrepAnimationOff) == 0 && word(ctx, kPrepAnimationSet) != -1) animated_picture(ctx, f);
  tool_tip(ctx, f);
}

void event_background_body(GuestContext& ctx) {
  LimitFrameRate(ctx, 10, 30);
  DrawEventMessage(ctx, GetMenuBackgroundPixels(ctx), static_cast<int32_t>(GetMenuBackgroundValue(ctx)), 0);
  ShowMenuBackground(ctx);
}

void event_screen_body(GuestContext& ctx, const Frame& f) {
  if (DrawEventMessage(ctx, f.pixels, f.pitch, 0) == 0) debug_log(ctx, "DrawPrepScreen: event message");
}

void map_body(GuestContext& ctx, const Frame& f) {
  ShowMenuBackground(ctx);
  const int32_t mouse_x = GetMouseX(ctx), mouse_y = GetMouseY(ctx);
  if (prep::inside_view(mouse_x, mouse_y)) {
    GuestFrame frame(ctx);
    const uint32_t index = frame.alloc(4);
    const uint32_t object =
        PickCellAtScreenPoint(ctx, mouse_x - kPrepViewLeft, mouse_y - kPrepViewTop, 1500, 1500, 1, index);
    ctx.write32(kPrepPickedObject, object);
    if (object != 0) ctx.write32(kPrepHoverCell, GetMapCell(ctx, ctx.read8(object + 68), ctx.read8(object + 69)));
  } else {
    ctx.write32(kPrepHoverCell, 0);
    ctx.write32(kPrepPickedObject, 0);
  }
  const int32_t bank = GetTextBank(ctx);
  SelectTextBank(ctx, 1);
  const uint32_t hovered = ctx.read32(kPrepHoverCell);
  const int32_t hover_x = hovered != 0 ? ctx.read8(hovered + 9) : 255;
  const int32_t hover_y = hovered != 0 ? ctx.read8(hovered + 10) : 255;
  const bool chosen = word(ctx, kPrepSelectedCellSet) != -1;
  const int32_t chosen_x = chosen ? ctx.read8(kPrepSelectedCellXY) : 255;
  const int32_t chosen_y = chosen ? ctx.read8(kPrepSelectedCellXY + 1) : 255;
  auto labels = [&] {
    DrawMapObjectLabels(ctx, f.pixels, f.pitch, hover_x, hover_y, chosen_x, chosen_y, GetFont(ctx, 0),
                        kPrepViewLeft, kPrepViewTop, kPrepViewAcross, kPrepViewDown);
  };
  switch (word(ctx, kPrepMapRedraw)) {
    case 1:
      DrawMapView(ctx, f.pixels, f.pitch, word(ctx, kPrepMapViewArgA), word(ctx, kPrepMapViewArgB));
      labels();
      break;
    case 0:
      // With option word 8 at 1 the view lives in the menu background.
      if (GetOptionWord8(ctx) != 1) {
        LimitFrameRate(ctx, 10, 25);
        DrawMapView(ctx, f.pixels, f.pitch, 0, 0);
      }
      labels();
      break;
    default: break;
  }
  set(ctx, kPrepMapRedraw, 0);
  SelectTextBank(ctx, bank);
}

void statistics_line(GuestContext& ctx, const Frame& f) {
  const int32_t frames = word(ctx, kPrepRateFrames);
  if (frames >= 19) {
    const uint32_t ticks = call_guest<Stdcall, uint32_t()>(ctx, ctx.read32(kGetTickCountSlot));
    set(ctx, kPrepRateFrames, 0);
    const double elapsed =
        (static_cast<double>(ticks) - ctx.read_f64(kPrepRateLastTicks)) * ctx.read_f64(kPrepRateScale);
    const double zero = ctx.read_f64(kPrepRateZero);
    const bool no_interval = elapsed == zero || std::isnan(elapsed) || std::isnan(zero);
    ctx.write_f64(kPrepFrameRate, no_interval ? 666.0 : ctx.read_f64(kPrepRateNumerator) / elapsed);
    ctx.write_f64(kPrepRateLastTicks, static_cast<double>(ticks));
  } else {
    set(ctx, kPrepRateFrames, frames + 1);
  }
  GuestFrame frame(ctx);
  const uint32_t counters = frame.alloc(12);
  const uint32_t eye = frame.alloc(12);
  const uint32_t line = frame.alloc(kStatisticsSize);
  // The engine's call writes no counter when a fault stops it: the line
  // would print the stack's old bytes.
  guest_fill(ctx, counters, 0, 12);
  GetRenderStatistics(ctx, counters, counters + 4, counters + 8);
  GetViewPosition(ctx, eye, eye + 4, eye + 8);
  const uint32_t textures = GetTextureLoadCount(ctx);
  guest_sprintf(ctx, line, kPrepStatisticsFormat, ctx.read_f64(kPrepFrameRate), ctx.read32(counters),
                ctx.read32(counters + 4), ctx.read32(counters + 8), ctx.read32(eye), ctx.read32(eye + 4),
                ctx.read32(eye + 8), textures);
  const int32_t font = GetFont(ctx, 0);
  SetFontTarget(ctx, font, f.pixels, f.pitch);
  DrawFontText(ctx, font, line, 320, 70, 0, 0xFFFF, 0, 0, 0, 1);
}

void chat_lines(GuestContext& ctx, const Frame& f) {
  SetClipRectEdges(ctx, 0, 0, kScreenWidth - 1, kScreenHeight - 1);
  SetFontTarget(ctx, GetFont(ctx, 0), f.pixels, f.pitch);
  const int32_t page = word(ctx, kPrepPage);
  if (page == kPrepUnitPage || page == kPrepTrainingPage) return;
  if (page == kPrepMainPage) DrawChatLines(ctx, 67, 360);
  else DrawChatLines(ctx, 64, 430);
}

// Game mode 2's first round runs on this screen: a player who passed the
// turn hands it to the next one, and the round ends after the last.
void network_step(GuestContext& ctx) {
  if (PollNetworkStatus(ctx) != 0) {
    set(ctx, kPrepZoneCellCount, CheckCellClassBand70(ctx, GetCurrentPlayer(ctx)));
    if (word(ctx, kPrepPage) == kPrepMainPage) OpenPrepMainPage(ctx);
  }
  if (GetDeploymentSignal(ctx) == 0) return;
  SetDeploymentSignal(ctx, 0);
  SetCurrentPlayer(ctx, word(ctx, kPrepSavedPlayer));
  if (IsPlayerStillIn(ctx) == 0) {
    RecordStartUnitCounts(ctx, CountActivePlayers(ctx));
    AdvanceTurnCounter(ctx);
    ClearDecorationsInClassRange(ctx);
    ScatterCellDecorations(ctx);
    SetScriptEventVar(ctx, 'A', 5);
    SetScriptEventVar(ctx, 'B', GetTurnCounter(ctx));
    if (RunScript(ctx, GetMissionScriptBlock(ctx)) == 0) debug_log(ctx, "DrawPrepScreen: mission script");
  }
  if (AdvanceToNextPlayer(ctx) == 0)
    for (int32_t player = 0; player < 4; ++player) SetPlayerStatus(ctx, player, 5);
  set(ctx, kPrepSavedPlayer, GetCurrentPlayer(ctx));
  SetCurrentPlayer(ctx, GetLocalGamePlayer(ctx));
  if (word(ctx, kPrepPage) == kPrepMainPage) OpenPrepMainPage(ctx);
}

}  // namespace

GUEST_BODY(DrawPrepScreen)(GuestContext& ctx) {
  // A screen whose entry failed has nothing to draw from (see RedrawPrepScreen).
  if (!prep::ready(ctx)) return 1;
  Frame f{LockScreen(ctx), 0};
  // A failed lock gives null: every body would then draw into the guest's
  // lowest pages. The frame is skipped; the next one locks again.
  if (f.pixels == 0) {
    UnlockScreen(ctx);
    return 1;
  }
  f.pitch = GetScreenPitch(ctx);
  SetMenuScreenTarget(ctx, f.pixels);
  const int32_t page = word(ctx, kPrepPage);
  if (page >= 1 && page <= 8) {
    switch (const uint32_t body = jump_table_target(ctx, kPrepFrameBodyTable, static_cast<uint32_t>(page - 1))) {
      case 0x454ec0: plain_body(ctx); break;
      case 0x4543db: display_body(ctx, f); break;
      case 0x454581: unit_body(ctx, f); break;
      case 0x454d0e: event_background_body(ctx); break;
      case 0x454d39: event_screen_body(ctx, f); break;
      case 0x454d6d: map_body(ctx, f); break;
      default: bad_jump_target(DrawPrepScreen.address, body);
    }
  } else {
    plain_body(ctx);
  }
  if (page == kPrepDisplayPage) {
    DrawOptionsPanel(ctx, f.pixels, f.pitch);
    DrawOptionsHint(ctx, f.pixels, f.pitch, GetFont(ctx, 0));
  }
  if (word(ctx, kPrepShowStatistics) != 0) statistics_line(ctx, f);
  if (page == kPrepEndingPage) DrawEndingText(ctx, f.pixels, f.pitch);
  if (page != kPrepDisplayPage) {
    SetCursorTarget(ctx, f.pixels, f.pitch);
    DrawCursor(ctx);
  }
  const bool network = GetGameMode(ctx) == 2;
  if (network) chat_lines(ctx, f);
  UnlockScreen(ctx);
  PresentFrame(ctx, 1, 1);
  if (network) network_step(ctx);
  if (f.display_failed)  // reaches the handler as a click: the display page goes on
    call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(ctx, ctx.read32(kSendMessageASlot),
                                                                          ctx.read32(kMainWindow), 513, 0, 0);
  return 1;
}

GUEST_BODY(DrawDimmedMapView)(GuestContext& ctx, int32_t choice) {
  if (choice != 0) {
    const auto height = static_cast<uint32_t>(GetMissionValueC(ctx));
    SetCamera(ctx, 0, 0, static_cast<int32_t>(height), 3200, 3200, static_cast<int32_t>(height - 3200u));
  } else {
    auto saved = [&](uint32_t k) { return word(ctx, kPrepSavedCamera + 4 * k); };
    SetCamera(ctx, saved(0), saved(1), saved(2), saved(3), saved(4), saved(5));
  }
  const uint32_t background = GetMenuBackgroundPixels(ctx);
  const auto background_pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  if (GetDisplayMode(ctx) == 3) {
    const uint32_t screen = LockScreen(ctx);
    SetViewTarget(ctx, screen, GetScreenPitch(ctx), kPrepViewLeft, kPrepViewTop, kPrepViewAcross, kPrepViewDown,
                  0);
    DrawSceneObjects(ctx, 0);
    RenderScene(ctx);
    UnlockScreen(ctx);
    const uint32_t picture = LockScreenAlt(ctx);
    // A failed lock or a background not yet loaded gives null, and a copy
    // would then read or write the guest's lowest pages: nothing is copied.
    if (picture != 0 && background != 0) {
      const int32_t pitch = GetScreenPitch(ctx);
      const auto bytes = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
      CopyRows32(ctx, at_pixel(ctx, picture, pitch, kPrepViewLeft, kPrepViewTop),
                 at_pixel(ctx, background, background_pitch, kPrepViewLeft, kPrepViewTop), pitch, background_pitch,
                 kPrepViewAcross * bytes, kPrepViewDown);
    }
    UnlockScreenAlt(ctx);
  } else {
    SetViewTarget(ctx, background, background_pitch, kPrepViewLeft, kPrepViewTop, kPrepViewAcross, kPrepViewDown,
                  0);
    DrawSceneObjects(ctx, 0);
    RenderScene(ctx);
  }
  DimRect(ctx, background, background_pitch, kPrepViewLeft, kPrepViewTop, kPrepViewAcross, kPrepViewDown);
  DimRect(ctx, background, background_pitch, kPrepViewLeft, kPrepViewTop, kPrepViewAcross, kPrepViewDown);
  return 1;
}

}  // namespace game::exe
