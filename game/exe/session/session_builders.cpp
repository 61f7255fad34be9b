// The page builders of the session screen: each prepares the menu kit, runs
// the page script with the page's selector, adds what the script cannot
// know, draws and records the page.
#include "exe/common/guest_text.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/display/display.h"
#include "exe/net/net_internal.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/session/session_internal.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/process.h"
#include "exe/shell/text_banks.h"
#include "exe/turns/network.h"

namespace game::exe {

using lobby::set;

namespace {

// Each page is built by writing a selector into the script event variables, running the one shared
// page script, then adjusting windows, items and lists before or after the draw. A script failure
// ends a builder with 0. A failed draw is only logged, except on the provider page. The start,
// one-computer and set-up pages record their number before the script runs, the others after the
// draw. Callers reach the bodies through the hooks filled at the end.
constexpr uint32_t kPageTextRoom = 512;
constexpr int32_t kTitleText = 41;
constexpr int32_t kCaptionText = 4;

void set_page(GuestContext& ctx, int32_t page) { set(ctx, lobby_image_data().page, page); }
// Must come before run_script: all pages share one script file, so this number is what picks the
// page.
void select(GuestContext& ctx, int32_t selector) { ctx.write32(kScriptEventVars, static_cast<uint32_t>(selector)); }

bool run_script(GuestContext& ctx, const char* what) {
  if (RunMenuScript(ctx, BuildDataPath(ctx, 5, image_word(lobby_image_data().page_script))) != 0) return true;
  debug_log(ctx, what);
  return false;
}

// A failure goes no further than the log, so the builder still records its page and returns
// success.
void draw(GuestContext& ctx, const char* what) {
  if (DrawLobbyScreen(ctx) == 0) debug_log(ctx, what);
}

// Hands the current mouse position to the page just built, so it comes last. The 1 is the
// builder's own success result, whatever PressMenuItem does.
int32_t hover(GuestContext& ctx) {
  PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
  return 1;
}

// A builder of the plain pattern: callback none, selector, script, draw, page.
int32_t plain_page(GuestContext& ctx, int32_t selector, int32_t page, const char* what) {
  // 0 takes off a callback left by an earlier page, such as the set-up page's DrawSetupPageExtras.
  SetMenuRedrawCallback(ctx, 0);
  select(ctx, selector);
  if (!run_script(ctx, what)) return 0;
  draw(ctx, what);
  // Reached only when the script ran; after a failure the previous page number stays in force.
  set_page(ctx, page);
  return hover(ctx);
}

// The host and join name pages share selector 2, so only the recorded number, 3 or 7, tells them
// apart afterwards.
int32_t name_page(GuestContext& ctx, int32_t page, const char* what) {
  SetMenuRedrawCallback(ctx, 0);
  select(ctx, 2);
  if (!run_script(ctx, what)) return 0;
  // The name comes from the options file, whose 64 bytes need not hold a
  // terminator: the copy stops at the window's field, where an unbounded
  // one would run on into the next window's text.
  copy_guest_text(ctx, GetTextWindowText(ctx, 0), kOptionsName, kWindowTextSize);
  draw(ctx, what);
  set_page(ctx, page);
  return hover(ctx);
}

}  // namespace

static int32_t ShowLobbyStartPageBody(GuestContext& ctx) {
  // The network is taken down before the lobby test, so both ways out of that test start from a
  // reset session.
  ShutdownNetwork(ctx);
  ResetNetSession(ctx);
  // A lobby-launched game gets the scrolling text page instead of the start menu, and nothing
  // below runs: the mission names and setup_valid keep their values.
  if (IsLobbyLaunched(ctx) != 0) {
    set(ctx, lobby_image_data().enter_closing, 1);
    return ShowScrollingTextPage(ctx);
  }
  set(ctx, lobby_image_data().setup_valid, 1);
  SetSetupMessageFlag(ctx, 0);
  // A zero first byte means no mission is chosen; ShowSetupPageBody tests that byte.
  ctx.write8(GetMissionFileName(ctx), 0);
  set_page(ctx, kLobbyStartPage);
  ctx.write8(image_word(lobby_image_data().mission_name), 0);
  LoadMenuBackground(ctx, image_word(lobby_image_data().start_picture));
  SetMenuRedrawCallback(ctx, 0);
  GuestFrame frame(ctx);
  // Filled first so that the caption is a text even if the formatter
  // leaves the buffer alone, never the bytes the stack held.
  const uint32_t caption = frame.alloc(kPageTextRoom);
  guest_fill(ctx, caption, 0, kPageTextRoom);
  LoadLobbySettings(ctx, caption);
  if (SetBankText(ctx, kCaptionText, caption) == 0) debug_log(ctx, "ShowLobbyStartPage: caption");
  select(ctx, 7);
  if (!run_script(ctx, "ShowLobbyStartPage: script")) return 0;
  // Going by RunStartPage's cases, windows 1, 2 and 4 are the network game, the one-computer game
  // and the second load. Other variants keep the campaign, the saved-game load and the closing
  // page, with the last two moved.
  if (GetGameVariant(ctx) != 1) {
    CloseTextWindow(ctx, 1);
    CloseTextWindow(ctx, 2);
    CloseTextWindow(ctx, 4);
    SetTextWindowPosition(ctx, 3, 310, 120);
    SetTextWindowPosition(ctx, 5, 340, 160);
  }
  draw(ctx, "ShowLobbyStartPage: draw");
  return hover(ctx);
}

static int32_t ShowOneComputerSetupPageBody(GuestContext& ctx) {
  LoadMenuBackground(ctx, image_word(lobby_image_data().shared_picture));
  set_page(ctx, 12);
  select(ctx, 12);
  SetMenuRedrawCallback(ctx, DebugLogStub.address);
  if (!run_script(ctx, "ShowOneComputerSetupPage: script")) return 0;
  // These changes follow the script because it sets up the page they alter.
  for (int32_t w : {1, 2, 3, 8}) CloseTextWindow(ctx, w);
  SetMenuItemFlag(ctx, 6);
  ClearMenuItemFlag(ctx, 5);
  draw(ctx, "ShowOneComputerSetupPage: draw");
  return hover(ctx);
}

// Unlike the other builders, this one returns 0 when the draw fails, leaving the old page number,
// and does not pass on the mouse position.
static int32_t ShowProviderPageBody(GuestContext& ctx) {
  SetMenuRedrawCallback(ctx, 0);
  LoadMenuBackground(ctx, image_word(lobby_image_data().shared_picture));
  select(ctx, 0);
  if (!run_script(ctx, "ShowProviderPage: script")) return 0;
  FillProviderList(ctx);
  // The rows start at the stored top row, not at 0, so the list's scroll position is kept.
  ShowProviderListRows(ctx, lobby::word(ctx, lobby_image_data().provider_list_top));
  if (DrawLobbyScreen(ctx) == 0) return 0;
  set_page(ctx, 1);
  return 1;
}

// The first number is the script selector, the second the recorded page: 1 and 2 here, but 6 and 6
// for the session search.
static int32_t ShowHostOrJoinPageBody(GuestContext& ctx) { return plain_page(ctx, 1, 2, "ShowHostOrJoinPage"); }
static int32_t ShowHostNamePageBody(GuestContext& ctx) { return name_page(ctx, 3, "ShowHostNamePage"); }
static int32_t ShowJoinNamePageBody(GuestContext& ctx) { return name_page(ctx, 7, "ShowJoinNamePage"); }
static int32_t ShowSessionSearchPageBody(GuestContext& ctx) { return plain_page(ctx, 6, 6, "ShowSessionSearchPage"); }

static int32_t ShowPlayerPageBody(GuestContext& ctx) {
  SetMenuRedrawCallback(ctx, 0);
  GuestFrame frame(ctx);
  // A name look-up that fails may leave the buffer as it was: filled first,
  // the title is then empty, never the bytes the stack held, unterminated.
  const uint32_t title = frame.alloc(kPageTextRoom);
  guest_fill(ctx, title, 0, kPageTextRoom);
  if (GetNetSessionName(ctx, title) == 0) debug_log(ctx, "ShowPlayerPage: session name");
  // In a lobby-launched game a joined player takes the name held for slot 0 as both title and
  // session name. The order of the tests matters: the look-up writes into title, so it may run
  // only once the first two hold.
  if (IsLobbyLaunched(ctx) != 0 && IsNetworkGame(ctx) == kNetRoleJoined && GetGamePlayerNetName(ctx, 0, title) != 0)
    SetNetSessionName(ctx, title);
  if (SetBankText(ctx, kTitleText, title) == 0) debug_log(ctx, "ShowPlayerPage: title");
  RefreshNetPlayers(ctx);
  select(ctx, 3);
  if (!run_script(ctx, "ShowPlayerPage: script")) return 0;
  RefreshPlayerPageTexts(ctx);
  draw(ctx, "ShowPlayerPage: draw");
  set_page(ctx, kLobbyPlayerPage);
  return hover(ctx);
}

static int32_t ShowSessionPageBody(GuestContext& ctx) {
  SetMenuRedrawCallback(ctx, 0);
  select(ctx, 5);
  if (!run_script(ctx, "ShowSessionPage: script")) return 0;
  draw(ctx, "ShowSessionPage: draw");
  // The list is filled after the draw, and a failure here is only logged, so the page still opens.
  if (FillSessionList(ctx) == 0) debug_log(ctx, "ShowSessionPage: sessions");
  if (ShowSessionListRows(ctx, lobby::word(ctx, lobby_image_data().session_list_top)) == 0)
    debug_log(ctx, "ShowSessionPage: rows");
  set_page(ctx, kLobbySessionPage);
  return hover(ctx);
}

static int32_t ShowSetupPageBody(GuestContext& ctx) {
  SetMenuRedrawCallback(
      ctx, net::callback(ctx, lobby_image_data().setup_extras_callback, &emulated<Cdecl, DrawSetupPageExtras>));
  set_page(ctx, kLobbySetupPage);
  select(ctx, 10);
  if (!run_script(ctx, "ShowSetupPage: script")) return 0;
  // Item 2 carries the mission name; choose_mission gives it kChosenMissionText once a row is
  // picked.
  SetMenuItemValue(ctx, 2, 134);
  RefreshSetupPageTexts(ctx);
  if (ctx.read8(GetMissionFileName(ctx)) != 0) OpenTextWindow(ctx, 21);
  else CloseTextWindow(ctx, 21);
  CloseTextWindow(ctx, 22);
  draw(ctx, "ShowSetupPage: draw");
  FillMissionList(ctx);
  // Shows rows from 0 without writing mission_list_top, so that word must already be 0, as
  // toggle_option1 makes it. choose_mission adds it to the clicked row: with 20 left there, a
  // click on row 3 would take list item 23.
  ShowMissionListRows(ctx, 0);
  return hover(ctx);
}

// Kept out of the unnamed namespace because add_session_rows also takes its address.
void DrawSetupPageExtras(GuestContext& ctx) { DrawSetupPanelFrame(ctx, 10); }

// The session screen's routines without guest addresses, behind their hooks.
namespace {
// The constants exist for their side effect: the comma expression calls provide, then yields true.
// This happens during static initialisation, so a static initialiser in another file can't count
// on the hooks being filled. A new builder needs its own line here.
const bool kShowLobbyStartPageProvided = (ShowLobbyStartPage.provide(ShowLobbyStartPageBody), true);
const bool kShowProviderPageProvided = (ShowProviderPage.provide(ShowProviderPageBody), true);
const bool kShowHostOrJoinPageProvided = (ShowHostOrJoinPage.provide(ShowHostOrJoinPageBody), true);
const bool kShowHostNamePageProvided = (ShowHostNamePage.provide(ShowHostNamePageBody), true);
const bool kShowPlayerPageProvided = (ShowPlayerPage.provide(ShowPlayerPageBody), true);
const bool kShowSessionPageProvided = (ShowSessionPage.provide(ShowSessionPageBody), true);
const bool kShowSessionSearchPageProvided = (ShowSessionSearchPage.provide(ShowSessionSearchPageBody), true);
const bool kShowJoinNamePageProvided = (ShowJoinNamePage.provide(ShowJoinNamePageBody), true);
const bool kShowSetupPageProvided = (ShowSetupPage.provide(ShowSetupPageBody), true);
const bool kShowOneComputerSetupPageProvided = (ShowOneComputerSetupPage.provide(ShowOneComputerSetupPageBody), true);
}  // namespace

}  // namespace game::exe
