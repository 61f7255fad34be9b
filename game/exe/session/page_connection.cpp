// The connection pages: the service providers, host or join, the session
// list and the repeated session search.
#include "exe/common/kernel_imports.h"
#include "exe/display/list_boxes.h"
#include "exe/display/pictures.h"
#include "exe/display/text_windows.h"
#include "exe/net/network_session.h"
#include "exe/session/page_internal.h"
#include "exe/shell/text_banks.h"

namespace game::exe {

using namespace pages;

namespace {

constexpr int32_t kRowList = 1;
constexpr int32_t kSearchCaptionText = 3;
constexpr uint32_t kSearchPauseMs = 1000;

// Moves the list top at `top` one row up or down within the list's rows
// and shows the rows from it; false when the list cannot move that way.
bool scroll_list(GuestContext& ctx, uint32_t top, int32_t window, const PendingRoutine<int32_t(int32_t)>& show) {
  const int32_t first = ctx.read_i32(top);
  if (window == kListScrollUpWindow) {
    if (first < 1) return true;
    ctx.write32(top, static_cast<uint32_t>(first - 1));
  } else if (window == kListScrollDownWindow) {
    if (first + kListRows >= GetMenuListCount(ctx, kRowList)) return true;
    ctx.write32(top, static_cast<uint32_t>(first + 1));
  } else {
    return false;
  }
  show(ctx, ctx.read_i32(top));
  return true;
}

void search_again(GuestContext& ctx) {
  ShowFullScreenPicture(ctx, GetBankText(ctx, kSearchCaptionText));  // 0 is only reported
  call_guest<Stdcall, void(uint32_t)>(ctx, ctx.read32(kSleepSlot), kSearchPauseMs);
  ShowSessionSearchPage(ctx);
  if (RefreshNetSessionList(ctx, 1) >= 1) ShowSessionPage(ctx);
}

}  // namespace

int32_t RunProviderPage(GuestContext& ctx, int32_t window) {
  const uint32_t top = image_word(lobby_image_data().provider_list_top);
  if (window >= 0 && window < kListRows) {
    // Rows past the table's ten entries (eleven providers) choose nothing.
    // Only the scroll keeps the top from going below 0: a row before the
    // table would read the word in front of it as a provider index.
    const int32_t row = ctx.read_i32(top) + window;
    if (row < 0 || row >= kProviderRows) return 0;
    const int32_t index = ctx.read_i32(
        image_word(lobby_image_data().provider_rows) + 4 * static_cast<uint32_t>(row));
    if (index == kNoProvider) return 0;
    if (CreateDirectPlay(ctx, index) != 0) ShowHostOrJoinPage(ctx);
    return 0;
  }
  if (window == kListFurtherWindow) {
    ShowLobbyStartPage(ctx);
    return 0;
  }
  scroll_list(ctx, top, window, ShowProviderListRows);
  return 0;
}

int32_t RunHostOrJoinPage(GuestContext& ctx, int32_t window) {
  switch (window) {
    case 0:
      ShowHostNamePage(ctx);
      break;
    case 1:
      HandDisplayToWindows(ctx);
      if (EnumNetSessions(ctx) != 0) {
        ShowSessionPage(ctx);
        TakeDisplayBack(ctx);
      } else {
        TakeDisplayBack(ctx);
        ShowLobbyStartPage(ctx);
      }
      break;
    case 2:
      ShowLobbyStartPage(ctx);
      break;
    default:
      break;
  }
  return 0;
}

int32_t RunSessionPage(GuestContext& ctx, int32_t window) {
  const uint32_t top = image_word(lobby_image_data().session_list_top);
  if (window >= 0 && window < kListRows) {
    // Only the scroll keeps the top in range; a row outside the session
    // list would hand the application's own GUID to the join as a session's.
    const int32_t n = ctx.read_i32(top) + window;
    if (n < 0 || n >= kSessionEntries) return 0;
    if (RefreshNetSessionList(ctx, 0) < n + 1) return 0;
    const NetGuid instance = GetNetSessionGuid(ctx, n);
    if (JoinNetSession(ctx, instance, GetTextWindowText(ctx, window)) == 0) {
      ShowLobbyStartPage(ctx);
    } else {
      ShowJoinNamePage(ctx);
    }
    return 0;
  }
  if (window == kListFurtherWindow) {
    search_again(ctx);
    return 0;
  }
  scroll_list(ctx, top, window, ShowSessionListRows);
  return 0;
}

int32_t RunSessionSearchPage(GuestContext& ctx, int32_t window) {
  if (window == 0) search_again(ctx);
  if (window == 1) ShowHostOrJoinPage(ctx);
  return 0;
}

}  // namespace game::exe
