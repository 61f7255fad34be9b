// The in-game screen's entry, exit and first draw.
#include <array>

#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/menu_kit.h"
#include "exe/display/message_lines.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/engine_binding/camera.h"
#include "exe/mission/mission.h"
#include "exe/objects/callbacks.h"
#include "exe/players/players.h"
#include "exe/rules/unit_rules.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/game_screen_internal.h"
#include "exe/screens/ingame_controls.h"
#include "exe/screens/screens.h"
#include "exe/sequences/sequences.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/frame.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_state.h"
#include "exe/turns/turns.h"
#include "exe/units/units.h"

namespace game::exe {

using namespace screens_detail;

namespace {

constexpr int32_t kNone = -1;
constexpr int32_t kGameBank = 0;
constexpr uint32_t kBackgroundBytes = 640 * 480;
constexpr int32_t kStripRows = 100;

struct SoundFile {
  uint32_t slot_word, name;
};
constexpr std::array<SoundFile, 4> kSounds = {{{kHoverSound, kMenuClickSoundName},
                                               {kClickSound, kMenuSecondSoundName},
                                               {kOrderSound, kGameOrderSoundName},
                                               {kViewModeSound, kGameViewSoundName}}};
constexpr std::array<uint32_t, 3> kBlocks = {kColourTableBlock, kPictureBlock, kStripBlock};

// The word is marked none once the slot is freed, so that a second leave
// (a restart leaves and enters again, and an entry may fail before it takes
// the slot anew) can't free a slot that has been given out since.
void free_sound(GuestContext& ctx, uint32_t slot_word) {
  FreeSoundSlot(ctx, word(ctx, slot_word));
  set(ctx, slot_word, kNone);
}

// A failed step ends the entry at once; what it took stays, named by its
// word, and the leave of the screen frees it.
int32_t fail(GuestContext& ctx, const char* step) {
  debug_log(ctx, "EnterGameScreen", step);
  return 0;
}

// Automatic saved games: 31 at the start of a campaign mission, 33 on every
// entry but a campaign's other players'; then the round-0 save check.
void automatic_saves(GuestContext& ctx, uint32_t mode) {
  if (mode == 1 && GetTurnCounter(ctx) == 0) SaveGame(ctx, 31);
  if (mode != 1 || GetCurrentPlayer(ctx) == 0) SaveGame(ctx, 33);
  if (GetTurnCounter(ctx) == 0) CheckAutoSaveFile(ctx);
}

// Random seed: from the clock, but never in a network game.
void random_seed(GuestContext& ctx, uint32_t mode) {
  if (mode == 1 || mode == 3 || mode == 4) SeedGameRandom(ctx, static_cast<double>(tick_count(ctx)));
}

// Four sounds into their slot words; false at the first that fails, which
// leaves its word naming nothing.
bool load_sounds(GuestContext& ctx) {
  for (const SoundFile& s : kSounds) {
    if (LoadSoundSlot(ctx, s.slot_word, BuildDataPath(ctx, 8, s.name), 2, GetOptionWord3(ctx), 96) == 0) {
      set(ctx, s.slot_word, kNone);
      return false;
    }
  }
  return true;
}

// The cameras, the message lines and the editor's words.
void reset_view_and_editor(GuestContext& ctx) {
  InitViewCameras(ctx);
  set(ctx, kMouseMoveSuppressed, 0);
  ClearMessageLines(ctx);
  set(ctx, kEditorMode, 0);
  set(ctx, kEditorTool, 0);
  ctx.write8(kEditorValue, 0);
  set(ctx, kInfoPanelOff, 0);
  set(ctx, kStatisticsLine, 0);
}

// Deployment skip: a player with nothing to deploy starts at round 1.
void deployment_skip(GuestContext& ctx, uint8_t player) {
  if (CountRosterUnits(ctx, player) == 0 && GetTurnCounter(ctx) == 0 && GetSkipDeploymentFlag(ctx) == 1)
    SetTurnCounter(ctx, 1);
}

// Turn words: the unit count and turn at entry, -1 in round 0.
void turn_words(GuestContext& ctx, uint8_t player) {
  if (GetTurnCounter(ctx) == 0) {
    set(ctx, kEntryUnitCount, -1);
    set(ctx, kEntryTurn, -1);
  } else {
    set(ctx, kEntryUnitCount, CountPlayerUnits(ctx, player));
    set(ctx, kEntryTurn, GetTurnCounter(ctx));
  }
}

// Off-screen picture: a block of the screen's size and pixel format.
bool off_screen_picture(GuestContext& ctx) {
  const auto w = static_cast<uint32_t>(GetDisplayParam(ctx, 4));
  const auto h = static_cast<uint32_t>(GetDisplayParam(ctx, 3));
  const auto b = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
  if (AllocMemBlock(ctx, kPictureBlock, w * b * h, kPictureBlockName) == 0) return false;
  SetMemBlockInfo(ctx, word(ctx, kPictureBlock), static_cast<int32_t>(w), static_cast<int32_t>(h),
                  static_cast<int32_t>(w * b));
  return true;
}

// Palette: the background's colours, through the local record, into the
// screen's 16-bit colour table; what failed, or nullptr.
const char* palette(GuestContext& ctx, uint32_t record) {
  if (LoadBitmapPalette(ctx, BuildDataPath(ctx, 0, kPaletteFileName), record, 0, 255) == 0) return "palette";
  if (BuildPalette16(ctx, record, kColourTableBlock, IsRgb565(ctx)) == 0) return "colours";
  return nullptr;
}

// Background picture: read into a temporary block (its index in the local
// word `temporary`) and expanded into the off-screen picture; what failed,
// or nullptr.
const char* background_picture(GuestContext& ctx, uint32_t temporary) {
  if (AllocMemBlock(ctx, temporary, kBackgroundBytes, kBackgroundBlockName) == 0) return "background block";
  if (LoadBitmapPixels(ctx, BuildDataPath(ctx, 0, kBackgroundFileName), block_data_of(ctx, temporary)) == 0) {
    // The game keeps the temporary block when the picture can't be read; no
    // word names it afterwards, so every failed entry would lose one block.
    free_block_of(ctx, temporary);
    return "background";
  }
  ExpandPixels8To16(ctx, block_data_of(ctx, temporary), block_data_of(ctx, kPictureBlock),
                    block_data_of(ctx, kColourTableBlock), static_cast<int32_t>(kBackgroundBytes));
  FreeMemBlock(ctx, ctx.read_i32(temporary));
  return nullptr;
}

// Status-strip block: the bottom rows' size in the screen's pixel format.
bool status_strip_block(GuestContext& ctx) {
  const auto w = static_cast<uint32_t>(GetDisplayParam(ctx, 4));
  const auto b = static_cast<uint32_t>(GetDisplayParam(ctx, 2));
  if (AllocMemBlock(ctx, kStripBlock, w * b * kStripRows, kStripBlockName) == 0) return false;
  SetMemBlockInfo(ctx, word(ctx, kStripBlock), static_cast<int32_t>(w), kStripRows, static_cast<int32_t>(w * b));
  return true;
}

// Turn time limit: per unit or per turn, in a network session from round 1 on.
void turn_time_limit(GuestContext& ctx) {
  set(ctx, kTimeOver, 0);
  set(ctx, kTimeLimitOn, 0);
  if (GetNetworkByte(ctx) == 0 || GetTurnCounter(ctx) == 0) return;
  set(ctx, kTimeLimitOn, 1);
  ctx.write32(kTimeLimitStart, tick_count(ctx));
  ctx.write32(kTimeLimitShown, tick_count(ctx));
  set(ctx, kTimeLimitUnits, word(ctx, kEntryUnitCount));
  set(ctx, kTimeLimitSeconds, GetNetworkByte(ctx));
  const uint32_t seconds = ctx.read32(kTimeLimitSeconds);
  if (GetSessionOption3IfOff(ctx) != 0)
    ctx.write32(kTimeLimit, seconds * 1000);
  else
    ctx.write32(kTimeLimit, ctx.read32(kTimeLimitUnits) * seconds * 1000);
}

// Status-strip background: the off-screen picture's bottom 100 rows; the
// off-screen picture.
Picture status_strip_background(GuestContext& ctx) {
  const Picture picture = picture_of(ctx, kPictureBlock);
  const Picture strip = picture_of(ctx, kStripBlock);
  CopyRows32(ctx, picture.data + static_cast<uint32_t>((picture.rows - kStripRows) * picture.row_bytes), strip.data,
             picture.row_bytes, strip.row_bytes, static_cast<uint32_t>(picture.row_bytes),
             static_cast<uint32_t>(strip.rows));
  return picture;
}

// Hover and pick words, the view rectangle and the sequences' rectangles.
void hover_words_and_view_rect(GuestContext& ctx) {
  ctx.write16(kHoverUnused, 0xffff);
  set(ctx, kHoverObject, 0);
  set(ctx, kHoverCell, 0);
  set(ctx, kHoverCellX, kNone);
  set(ctx, kHoverCellY, kNone);
  ctx.write16(kPanelUnused, 0xffff);
  set_view_rect(ctx);
  SetSequenceViewRect(ctx, 60, 34, 520, 340);
  SetSequenceBufferRect(ctx, 60, 34, 260, 170);
}

// The order panel, the in-game panel and the roster panel over the view and
// the off-screen picture; what failed, or nullptr.
const char* load_panels(GuestContext& ctx, const Picture& picture) {
  const ViewRect v = view_rect(ctx);
  if (LoadOrderGraphics(ctx, v.left, v.top, v.width, v.height, 1, picture.data, picture.row_bytes, GetFont(ctx, 0),
                        word(ctx, kStripBlock), word(ctx, kHoverSound), word(ctx, kClickSound),
                        word(ctx, kOrderSound)) == 0)
    return "order panel";
  if (LoadGamePanelGraphics(ctx, v.left, v.top, v.width, v.height, picture.data, picture.row_bytes,
                            word(ctx, kHoverSound), word(ctx, kClickSound), word(ctx, kViewModeSound)) == 0)
    return "game panel";
  if (InitRosterDeployment(ctx, v.left, v.top, v.width, v.height, 1, picture.data, picture.row_bytes,
                           GetFont(ctx, 0), word(ctx, kStripBlock), word(ctx, kHoverSound),
                           word(ctx, kClickSound)) == 0)
    return "roster panel";
  return nullptr;
}

// First redraw: twice, whole from round 1 on.
void first_redraw(GuestContext& ctx) {
  const int32_t full = GetTurnCounter(ctx) == 0 ? 0 : 1;
  DrawGameScreen(ctx, full);
  DrawGameScreen(ctx, full);
}

// View: the chase view and the camera presets in round 0; later the next
// unit in the stored view mode, or the cell view when there is none.
void choose_view(GuestContext& ctx) {
  if (GetTurnCounter(ctx) == 0) {
    SetGameViewModeTwo(ctx);
    InitCameraPresets(ctx);
  } else if (SelectNextUnit(ctx, 1) != 0) {
    if (GetTurnCounter(ctx) == 1) SetViewMode2(ctx);
    ApplyGameViewMode(ctx);
  } else {
    SetCellView(ctx);
  }
}

}  // namespace

GUEST_BODY(EnterGameScreen)(GuestContext& ctx) {
  // Until this entry takes them, the slot and block words name nothing: a
  // word left from before (the image's value, or a resource since released)
  // would have the leave after a failed entry free what is not the screen's,
  // perhaps a second time.
  for (uint32_t block : kBlocks) set(ctx, block, kNone);
  for (const SoundFile& s : kSounds) set(ctx, s.slot_word, kNone);
  set(ctx, kCursorOff, 0);
  if (LoadTextBank(ctx, kGameBank, kGameBankName) == 0) return fail(ctx, "text bank");
  ResetFrameTimer(ctx);
  const uint32_t mode = GetGameMode(ctx);
  automatic_saves(ctx, mode);
  random_seed(ctx, mode);
  if (!load_sounds(ctx)) return fail(ctx, "sound");
  reset_view_and_editor(ctx);

  const uint8_t player = GetCurrentPlayer(ctx);
  deployment_skip(ctx, player);
  turn_words(ctx, player);

  if (!off_screen_picture(ctx)) return fail(ctx, "picture");
  {
    GuestFrame frame(ctx);
    const uint32_t record = frame.alloc(kPaletteRecordSize);
    const uint32_t temporary = frame.alloc(4);
    ctx.write32(temporary, static_cast<uint32_t>(kNone));
    if (const char* failed = palette(ctx, record)) return fail(ctx, failed);
    if (const char* failed = background_picture(ctx, temporary)) return fail(ctx, failed);
  }
  set(ctx, kCameraDrag, 0);
  SetBlitPalette(ctx, block_data_of(ctx, kColourTableBlock));
  if (!status_strip_block(ctx)) return fail(ctx, "strip");
  turn_time_limit(ctx);
  const Picture picture = status_strip_background(ctx);
  hover_words_and_view_rect(ctx);
  if (const char* failed = load_panels(ctx, picture)) return fail(ctx, failed);

  first_redraw(ctx);
  SetComputerPlayerBusy(ctx, 1);
  if (RefreshUnitsForTurn(ctx, GetCurrentPlayer(ctx)) == 0) return fail(ctx, "units");
  SetCamera(ctx, 3200, 3200, 0, 3200, 3200, 3200);
  choose_view(ctx);
  SetOrderPhase(ctx, 1);
  return 1;
}

GUEST_BODY(LeaveGameScreen)(GuestContext& ctx) {
  SetComputerPlayerBusy(ctx, 0);
  for (const SoundFile& s : kSounds) free_sound(ctx, s.slot_word);
  CloseEventMessage(ctx);
  free_block_of(ctx, kColourTableBlock);
  ReturnOne(ctx);
  FreeGamePanelGraphics(ctx);
  FreeOrderGraphics(ctx);
  free_block_of(ctx, kPictureBlock);
  free_block_of(ctx, kStripBlock);
  FreeTextBank(ctx, kGameBank);
  return 1;
}

GUEST_BODY(ShowGameScreen)(GuestContext& ctx) {
  DrawGamePanel(ctx);
  DrawGameScreen(ctx, 1);
  ResetMouseButtons(ctx);
  return 1;
}

}  // namespace game::exe
