// The game set-up page: the mission list, the pending set-up values and
// their switches, the briefing, back, and the start that commits the set-up
// (and sends it in a network game, or starts a game at one computer).
#include "exe/display/event_messages.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/text_windows.h"
#include "exe/common/guest_text.h"
#include "exe/mission/mission.h"
#include "exe/players/players.h"
#include "exe/session/page_internal.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

using namespace pages;

namespace {

constexpr int32_t kMissionList = 0;
constexpr int32_t kMissionNameItem = 2;
// The list box hands a row back whole, with no bound. The mission rows are
// added cut to a 260-byte row, so any of them fits here with room to spare.
constexpr uint32_t kMissionRowRoom = 1024;

uint32_t mission_top() { return image_word(lobby_image_data().mission_list_top); }

// The balance on the 1000 steps of option 2.
int32_t thousand_step(int32_t balance) {
  if (balance <= 1499) return 1000;
  if (balance <= 2499) return 2000;
  return 3000;
}

void choose_mission(GuestContext& ctx, int32_t row) {
  const uint32_t text = GetTextWindowText(ctx, row);
  if (ctx.read8(text) == 0) return;
  GuestFrame frame(ctx);
  const uint32_t line = frame.alloc(kMissionRowRoom);
  // A list box without a window answers the read and writes nothing; the
  // mission name is then empty, not the stack's old bytes.
  ctx.write8(line, 0);
  GetMenuListItem(ctx, kMissionList, ctx.read_i32(mission_top()) + row, line);
  // The row names a mission file: cut it to the name field, which a longer
  // list text would otherwise run past when it is copied there.
  ctx.write8(line + kLobbyMissionNameSize - 1, 0);
  CopyHashMarkedText(ctx, line, image_word(lobby_image_data().mission_name));
  SetMenuItemValue(ctx, kMissionNameItem, kChosenMissionText);
  SetBankText(ctx, kChosenMissionText, text);  // 0 is only reported
  OpenTextWindow(ctx, kChosenMissionWindow);
  ApplyChosenMissionDefaults(ctx);
  redraw(ctx);
}

void step_balance(GuestContext& ctx) {
  const int32_t value = WindowNumber(ctx, 12);
  int32_t next;
  if (ctx.read_i32(image_word(lobby_image_data().pending_option2)) != 0) {
    next = value <= 1499 ? 2000 : value <= 2499 ? 3000 : 1000;
  } else {
    next = value < 3000 ? value + 100 : 0;
  }
  StoreWindowNumber(ctx, 12, image_word(lobby_image_data().pending_balance), next);
}

void step_value(GuestContext& ctx, int32_t window, uint32_t target, int32_t below, int32_t step) {
  const int32_t value = WindowNumber(ctx, window);
  StoreWindowNumber(ctx, window, target, value < below ? value + step : 0);
}

void toggle_option2(GuestContext& ctx) {
  if (ToggleWindowText(ctx, 14, kOption2OffText, kOption2OnText) == 1) {
    CloseTextWindow(ctx, 13);
    CloseTextWindow(ctx, 15);
    ClearMenuItemFlag(ctx, 4);
    ClearMenuItemFlag(ctx, 7);
    const int32_t start = ctx.read_i32(image_word(lobby_image_data().start_balance));
    for (uint32_t p = 0; p < GetPlayerSlotCount(ctx); ++p) SetPlayerValue(ctx, static_cast<int32_t>(p), start);
    ctx.write32(image_word(lobby_image_data().pending_option2), 1);
    const uint32_t balance = image_word(lobby_image_data().pending_balance);
    ctx.write32(balance, static_cast<uint32_t>(thousand_step(ctx.read_i32(balance))));
  } else {
    OpenTextWindow(ctx, 13);
    OpenTextWindow(ctx, 15);
    SetMenuItemFlag(ctx, 4);
    SetMenuItemFlag(ctx, 7);
    ctx.write32(image_word(lobby_image_data().pending_option2), 0);
  }
  RefreshSetupPageTexts(ctx);
  redraw(ctx);
}

void toggle_option3(GuestContext& ctx) {
  const int32_t on = ToggleWindowText(ctx, 16, kSwitchOffText, kSwitchOnText);
  ctx.write32(image_word(lobby_image_data().pending_option3), static_cast<uint32_t>(on));
  RefreshSetupPageTexts(ctx);
  redraw(ctx);
}

void toggle_option1(GuestContext& ctx) {
  const int32_t on = ToggleWindowText(ctx, 18, kSwitchOffText, kSwitchOnText);
  ctx.write32(image_word(lobby_image_data().pending_option1), static_cast<uint32_t>(on));
  if (on == 0) ctx.write32(image_word(lobby_image_data().pending_balance), 2000);
  ClearMissionFileName(ctx);
  ctx.write32(mission_top(), 0);
  ShowSetupPage(ctx);
  redraw(ctx);
}

void scroll(GuestContext& ctx, int32_t window) {
  const uint32_t top = mission_top();
  const int32_t first = ctx.read_i32(top);
  if (window == kSetupScrollUpWindow) {
    if (first < 1) return;
    ctx.write32(top, static_cast<uint32_t>(first - kSetupMissionRows));
  } else {
    if (first + kSetupMissionRows >= GetMenuListCount(ctx, kMissionList)) return;
    ctx.write32(top, static_cast<uint32_t>(first + kSetupMissionRows));
  }
  ShowMissionListRows(ctx, ctx.read_i32(top));
}

void back(GuestContext& ctx) {
  ctx.write32(mission_top(), 0);
  const uint32_t mode = GetGameMode(ctx);
  if (mode == kNetworkMode) {
    ShowPlayerPage(ctx);
  } else if (mode == 3 || mode == 4) {
    ShowLobbyStartPage(ctx);
  } else if (mode != 1) {
    debug_log(ctx, "RunSetupPage: back in an unknown game mode");
  }
  // Mode 1 never shows the page: Back leaves it on view.
}

int32_t start(GuestContext& ctx, uint32_t screen_code) {
  ctx.write32(mission_top(), 0);
  // Both texts are 261 bytes: the bound never cuts.
  copy_guest_text(ctx, GetMissionFileName(ctx),
                  image_word(lobby_image_data().mission_name), kLobbyMissionNameSize);
  const uint32_t mode = GetGameMode(ctx);
  if (CountActivePlayers(ctx) >= 2 || mode == kNetworkMode) CommitPendingSetup(ctx);
  if (mode == kNetworkMode) {
    SendGameSetupMessage(ctx);
    ctx.write32(image_word(lobby_image_data().setup_valid), 1);
    ShowPlayerPage(ctx);
    return 0;
  }
  if (mode == 3 || mode == 4) {
    SetStartNumber(ctx, DrawStartNumber(ctx));
    set_screen_code(ctx, screen_code, kScreenGame);
    return 1;
  }
  return 0;
}

}  // namespace

int32_t RunSetupPage(GuestContext& ctx, int32_t window, uint32_t screen_code) {
  if (window >= 0 && window < kSetupMissionRows) {
    choose_mission(ctx, window);
    return 0;
  }
  switch (window) {
    case 12: step_balance(ctx); break;
    case 13: step_value(ctx, 13, image_word(lobby_image_data().pending_session_value6), 12, 2); break;
    case 14: toggle_option2(ctx); break;
    case 15: step_value(ctx, 15, image_word(lobby_image_data().pending_start_slot), 4, 1); break;
    case 16: toggle_option3(ctx); break;
    case 17: step_value(ctx, 17, image_word(lobby_image_data().pending_network_byte), 40, 10); break;
    case 18: toggle_option1(ctx); break;
    case kSetupScrollUpWindow:
    case kSetupScrollDownWindow: scroll(ctx, window); break;
    case kSetupBriefingWindow:
      OpenMessageFile(ctx, GetMissionFileName(ctx), 220, 120, 200, 500, 0, 66, 48);  // 0 is only reported
      break;
    case kSetupBackWindow: back(ctx); break;
    case kSetupStartWindow: return start(ctx, screen_code);
    default: break;
  }
  return 0;
}

}  // namespace game::exe
