/*
 * Carries out the command of a text window on the between-mission screen. The page number selects
 * a handler address from a jump table in the game's image, and the window number then selects a
 * case body, either from a second table or from a short array here; four pages pass the window to
 * routines of their own instead. The bodies work on shared globals and end in 0 or in kHandOn. The
 * last two routines step through a mission's message: pages are opened in turn until none is left,
 * then the message is closed and the screen moves on.
 */
#include "exe/between_missions/prep_pages.h"
#include "exe/between_missions/prep_pages2.h"
#include "exe/between_missions/prep_screen.h"
#include "exe/between_missions/prep_screen_internal.h"
#include "exe/display/event_messages.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/saves/display_preview.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/session/session_screen.h"
#include "exe/units/units.h"

namespace game::exe {

namespace {

using prep::set;
using prep::word;

constexpr int32_t kHandOn = -1;  // the handler hands its screen-code word on

// Page handlers of the page table, each with its window test.
constexpr uint32_t kMainPageHandler = 0x45a78e;
constexpr uint32_t kBriefingHandler = 0x45a84f;
constexpr uint32_t kMapPageHandler = 0x45bc9b;
constexpr uint32_t kDisplayHandler = 0x45ba6f;
constexpr uint32_t kOverviewHandler = 0x45bd23;
constexpr uint32_t kEndingHandler = 0x45bd3f;

// Case bodies shared by the pages.
constexpr uint32_t kLeaveByMode = 0x45a7a5;
// Two addresses with one effect: both stay listed because a table entry may name either.
constexpr uint32_t kLeaveBack = 0x45a7bb;
constexpr uint32_t kLeaveBackToo = 0x45a7d5;
constexpr uint32_t kLeaveWithNotice = 0x45a7ef;
constexpr uint32_t kLeave = 0x45bd09;
constexpr uint32_t kOverview = 0x45a83e;
constexpr uint32_t kBriefingBack = 0x45a866;
constexpr uint32_t kBriefingSecond = 0x45a89f;
constexpr uint32_t kBriefingFirst = 0x45a8ba;
constexpr uint32_t kBriefingStart = 0x45a8d5;
constexpr uint32_t kSaveAndLoad = 0x45bcb1;
constexpr uint32_t kStartChosen = 0x45bcef;
constexpr uint32_t kApplyDisplay = 0x45bade;
constexpr uint32_t kToMapPage = 0x45bb0a;
constexpr uint32_t kNextMessagePage = 0x45ba82;
constexpr uint32_t kToMainPage = 0x45bd2e;
constexpr uint32_t kEndingDone = 0x45bd4a;
constexpr uint32_t kOpenMapPage = 0x45b927;
constexpr uint32_t kOpenRoster = 0x45bc03;

// Writes through the guest address `code` and yields kHandOn, so a body can store its screen code
// and return in one statement.
int32_t store(GuestContext& ctx, uint32_t code, int32_t screen_code) {
  set(ctx, code, screen_code);
  return kHandOn;
}

int32_t to_map_page(GuestContext& ctx) {
  DismissEventMessage(ctx);
  OpenPrepMapPage(ctx);
  return 0;
}

// The notice has two 16-bit fields, kind at offset 0 and code at offset 6, and goes to all
// players.
void send_leave_notice(GuestContext& ctx) {
  GuestFrame frame(ctx);
  const uint32_t notice = frame.alloc(kNetMessageSize);
  // Only kind and code mean anything; the other bytes would carry this
  // stack's old contents to the peers.
  guest_fill(ctx, notice, 0, kNetMessageSize);
  ctx.write16(notice + 0, kPrepLeaveNoticeKind);
  ctx.write16(notice + 6, kPrepLeaveNoticeCode);
  SendNetMessage(ctx, kNetAllPlayers, notice, kNetMessageSize);
}

// Runs the case body at `body`; an address that is no body of this routine
// is the common exit. `by_mode` is false once the game-mode table has been
// followed: that table is read from the game's file, and an entry leading
// back to the body that follows it would go round for ever.
int32_t run_body(GuestContext& ctx, uint32_t body, uint32_t code, bool by_mode = true) {
  // The labels are guest addresses, so an entry read from a jump table selects its body without
  // translation.
  switch (body) {
    case kLeaveByMode: {
      if (!by_mode) return 0;
      const uint32_t mode = GetGameMode(ctx);
      if (mode < 1 || mode > 4) return run_body(ctx, kSaveAndLoad, code, false);
      // Modes count from 1 and table entries from 0: mode 3 reads entry 2. A mode outside 1..4 has
      // no entry and saves instead.
      return run_body(ctx, jump_table_target(ctx, kPrepModeTable, mode - 1), code, false);
    }
    case kLeaveBack:
    case kLeaveBackToo: return store(ctx, code, 16);
    case kLeaveWithNotice:
      if (IsNetworkGame(ctx) == 0) return store(ctx, code, 4);
      send_leave_notice(ctx);
      return store(ctx, code, 4);
    case kLeave: return store(ctx, code, 4);
    case kOverview: OpenMapOverviewWindow(ctx); return 0;
    case kBriefingBack:
      // The sound must be released before the page changes; if that fails, the briefing stays open
      // and nothing is handed on.
      if (!prep::free_sound(ctx, kPrepBriefingSound)) {
        debug_log(ctx, "RunPrepScreenPage: briefing sound");
        return 0;
      }
      return to_map_page(ctx);
    // The part is stored before the window opens: 1 for the second body, 0 for the first.
    case kBriefingSecond:
    case kBriefingFirst:
      set(ctx, kPrepBriefingPart, body == kBriefingSecond ? 1 : 0);
      OpenBriefingWindow(ctx);
      return 0;
    case kBriefingStart:
      DismissEventMessage(ctx);
      if (!prep::free_sound(ctx, kPrepBriefingSound)) {
        debug_log(ctx, "RunPrepScreenPage: briefing sound");
        return 0;
      }
      // Player 0's roster as the mission starts, for playing it again.
      if (CopyRoster(ctx, 0, 1) == 0) debug_log(ctx, "RunPrepScreenPage: roster");
      // Reached even when the roster copy failed: that is logged but does not hold up the start.
      return store(ctx, code, 16);
    case kSaveAndLoad:
      // Cursor and focus are dealt with before the redraws, so the last frames presented already
      // reflect both. The screen change is made right here, hence 0 and no screen code.
      SetCursorVisible(ctx, 0);
      ResetTextWindowFocus(ctx);
      RedrawPrepScreen(ctx);
      RedrawPrepScreen(ctx);
      SetSaveKind(ctx, 1);
      RequestScreen(ctx, 11);
      SwitchScreen(ctx);
      return 0;
    // Unlike the other bodies that return kHandOn, this one leaves *code alone, so the word keeps
    // what the caller put there.
    case kStartChosen: return ConfirmPrepCellSet(ctx) == 0 ? 0 : kHandOn;
    case kApplyDisplay:
      if (CloseEngineDisplay(ctx) == 0) {
        debug_log(ctx, "RunPrepScreenPage: display");
        return 0;
      }
      return to_map_page(ctx);
    case kToMapPage: return to_map_page(ctx);
    case kNextMessagePage: {
      const auto page = static_cast<int32_t>(ctx.read32(kPrepMessagePage) + 1);
      set(ctx, kPrepMessagePage, page);
      const int32_t mission = word(ctx, kPrepSelectedCellSet);
      // FinishMissionMessage runs only when no further page could be opened; the log line needs
      // both calls to return 0.
      if (OpenMissionMessagePage(ctx, mission, page) == 0 && FinishMissionMessage(ctx, mission) == 0)
        debug_log(ctx, "RunPrepScreenPage: mission message");
      return 0;
    }
    case kToMainPage: OpenPrepMainPage(ctx); return 0;
    case kEndingDone:
      // Neither the screen code nor the lobby value is set unless the sound was released.
      if (!prep::free_sound(ctx, kPrepEndingSound)) {
        debug_log(ctx, "RunPrepScreenPage: ending sound");
        return 0;
      }
      set(ctx, code, 4);
      SetLobbyValue(ctx, 1);
      return kHandOn;
    case kOpenMapPage: OpenPrepMapPage(ctx); return 0;
    case kOpenRoster: OpenRosterPage(ctx); return 0;
    default: return 0;  // the common exit, and any address that is no body here
  }
}

// Does not check `window`; the caller must have bounded it by the table's length.
int32_t from_table(GuestContext& ctx, uint32_t table, int32_t window, uint32_t code) {
  return run_body(ctx, jump_table_target(ctx, table, static_cast<uint32_t>(window)), code);
}

// The cast rejects negative windows too: -1 becomes 0xFFFFFFFF, which is below no count used here.
bool below(int32_t window, uint32_t count) { return static_cast<uint32_t>(window) < count; }

}  // namespace

GUEST_BODY(RunPrepScreenPage)(GuestContext& ctx, int32_t window, uint32_t code) {
  const uint32_t page = ctx.read32(kPrepPage);
  // Read unsigned, so a negative page also ends here instead of indexing before the twelve-entry
  // table.
  if (page > 11) return 0;
  switch (jump_table_target(ctx, kPrepPageTable, page)) {
    case kMainPageHandler: return below(window, 6) ? from_table(ctx, kPrepMainWindowTable, window, code) : 0;
    case kBriefingHandler: return below(window, 4) ? from_table(ctx, kPrepBriefingTable, window, code) : 0;
    // These entries hold the routines' own guest addresses, so they are matched by address and
    // then called directly. Each count limits the windows passed on.
    case RunUnitPageCommand.address: return below(window, 22) ? RunUnitPageCommand(ctx, window, code) : 0;
    case RunRosterPageCommand.address: return below(window, 30) ? RunRosterPageCommand(ctx, window, code) : 0;
    case RunTrainingListCommand.address: return below(window, 28) ? RunTrainingListCommand(ctx, window, code) : 0;
    case RunPurchaseWindowCommand.address: return below(window, 30) ? RunPurchaseWindowCommand(ctx, window, code) : 0;
    case kMapPageHandler: {
      // Indexed by window, so the order matters: 0 leaves, 1 starts the chosen set, 2 saves. The
      // bound below must equal the array's length.
      static constexpr uint32_t kBodies[] = {kLeave, kStartChosen, kSaveAndLoad};
      return below(window, 3) ? run_body(ctx, kBodies[window], code) : 0;
    }
    case kDisplayHandler: {
      static constexpr uint32_t kBodies[] = {kApplyDisplay, kNextMessagePage};
      return below(window, 2) ? run_body(ctx, kBodies[window], code) : 0;
    }
    case kOverviewHandler: return window == 0 ? run_body(ctx, kToMainPage, code) : 0;
    case kEndingHandler: return window == 0 ? run_body(ctx, kEndingDone, code) : 0;
    default: return 0;  // the common exit, and any address that is no page handler
  }
}

GUEST_BODY(OpenMissionMessagePage)(GuestContext& ctx, int32_t mission, int32_t page) {
  if (mission < 10 || mission > 21) return 0;
  // Mission and page become character codes: mission 10 gives 65 ('A') and 21 gives 76 ('L'),
  // while page 0 gives 48 ('0'). Page 10 would give 58, past '9'.
  const uint32_t first = static_cast<uint32_t>(mission + 55) & 0xFFu;
  const uint32_t second = (static_cast<uint32_t>(page) + 48u) & 0xFFu;
  return OpenEventMessageAlt(ctx, kPrepMessageFile, 39, 80, 600, 63, first, second, kPrepMessageTitle, -1) != 0 ? 1
                                                                                                              : 0;
}

GUEST_BODY(FinishMissionMessage)(GuestContext& ctx, int32_t mission) {
  DismissEventMessage(ctx);
  // Mission 10 leads straight to the preview of 11 without opening the map page; a failed preview
  // is logged and still counts as done.
  if (mission == 10) {
    set(ctx, kPrepSelectedCellSet, 11);
    if (PreviewMission(ctx, 11) == 0) debug_log(ctx, "FinishMissionMessage: preview");
    return 1;
  }
  if (mission < 10 || mission > 21) return 1;
  OpenPrepMapPage(ctx);
  // The choice is read after the map page has opened, so it is the value in force at that point;
  // -1 there makes the result 0.
  if (SelectPrepCellSet(ctx, word(ctx, kPrepSelectedCellSet)) == 0) {
    debug_log(ctx, "FinishMissionMessage: cell set");
    return 0;
  }
  return 1;
}

}  // namespace game::exe
