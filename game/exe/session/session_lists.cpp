// The lists of the session screen: service providers and sessions (list box
// 1) and the mission files of the set-up (list box 0), and the rows of them
// shown in the page's text windows. Every row text is cut to the list's row
// room before it is added, so reading a row back never overruns its buffer.
#include <string>

#include "exe/common/guest_format.h"
#include "exe/common/guest_text.h"
#include "exe/display/list_boxes.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/text_windows.h"
#include "exe/mission/mission.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/session/session_internal.h"
#include "exe/session/session_screen.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/files.h"

namespace game::exe {

using lobby::word;

namespace {

constexpr uint32_t kNameRoom = 512;
constexpr uint32_t kFindDataSize = 320;
constexpr uint32_t kFindAttributes = 0;
constexpr uint32_t kFindName = 44;
constexpr uint32_t kFindNameRoom = 260;
constexpr uint32_t kDirectoryOnly = 16;
constexpr int32_t kListRows = 5;
constexpr int32_t kMissionRows = 10;

// Adds the text cut to a row.
int32_t add_row(GuestContext& ctx, int32_t list, uint32_t text) {
  GuestFrame frame(ctx);
  const uint32_t row = frame.alloc(kListRowRoom);
  copy_guest_text(ctx, row, text, kListRowRoom);
  return AddMenuListItem(ctx, list, row);
}

int32_t show_rows(GuestContext& ctx, int32_t list, int32_t top, int32_t rows, bool skip_marker) {
  GuestFrame frame(ctx);
  const uint32_t text = frame.alloc(kListRowRoom);
  for (int32_t r = 0; r < rows; ++r) {
    // A list box this system opens no window for answers the read as done
    // and writes nothing: the row would show the stack's old bytes.
    guest_fill(ctx, text, 0, kListRowRoom);
    const uint32_t field = GetTextWindowText(ctx, r);
    if (GetMenuListItem(ctx, list, top + r, text) != 0) {
      // An item longer than the row buffer or the window's field is cut to
      // fit, so that neither copy runs past its end.
      ctx.write8(text + kListRowRoom - 1, 0);
      copy_guest_text(ctx, field, skip_marker ? SkipHashMarker(ctx, text) : text, kWindowTextSize);
    } else {
      ctx.write8(field, 0);
    }
  }
  for (int32_t r = 0; r < rows; ++r) DrawMenuTextWindows(ctx, r);
  return 1;
}

// The runtime keeps the game folder as the current folder for the whole run
// (its SetCurrentDirectoryA changes nothing), so the search names the
// mission folder in its pattern instead of entering it.
uint32_t find_missions(GuestContext& ctx, uint32_t folder, uint32_t search, uint32_t data) {
  copy_guest_text(ctx, search, folder, kFindNameRoom);
  append_guest_text(ctx, search, image_word(lobby_image_data().mission_pattern), kFindNameRoom);
  guest_fill(ctx, data, 0, kFindDataSize);
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(
      ctx, ctx.read32(image_word(lobby_image_data().find_first_file_slot)), search, data);
}

// Whether a mission of this kind is listed for the game being set up. The
// kinds: 1 a one-player mission, 2 and 3 missions for several players with
// or without the shared option, 4 a mission for any game of several players,
// 5 one for a network game only.
bool admitted(GuestContext& ctx, uint32_t kind, int32_t players) {
  const uint32_t mode = GetGameMode(ctx);
  const bool option1 = word(ctx, lobby_image_data().pending_option1) != 0;
  const bool rule_a = mode == 3 && players < 2;
  const bool rule_b = !option1 && (mode == 4 || mode == 2 || players > 1);
  const bool rule_c = option1 && (mode == 2 || players > 1);
  switch (kind) {
    case 1: return rule_a;
    case 2: return rule_b;
    case 3: return rule_c;
    case 4: return rule_b || rule_c;
    case 5: return mode == 2 && (rule_b || rule_c);
    default: return false;
  }
}

}  // namespace

int32_t FillProviderList(GuestContext& ctx) {
  const int32_t count = ListServiceProviders(ctx);
  if (count == -1) {
    debug_log(ctx, "FillProviderList: providers");
    return 0;
  }
  const uint32_t rows = image_word(lobby_image_data().provider_rows);
  ClearMenuListBox(ctx, 1);
  for (int32_t r = 0; r < kProviderRows; ++r) ctx.write32(rows + 4 * static_cast<uint32_t>(r), kNoProvider);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameRoom);
  int32_t next = 0;
  // The row table has room for ten providers: the list stops at ten, so that
  // no provider is written past the table's end.
  for (int32_t i = 0; i < count && next < kProviderRows; ++i) {
    if (ProbeServiceProvider(ctx, i) == 0) continue;
    ctx.write32(rows + 4 * static_cast<uint32_t>(next++), static_cast<uint32_t>(i));
    // A provider number past the name table writes no name, and the row
    // would list the stack's old bytes.
    guest_fill(ctx, name, 0, kNameRoom);
    GetServiceProviderName(ctx, i, name);
    if (add_row(ctx, 1, name) == 0) return 0;
  }
  PressMenuItem(ctx, GetMouseX(ctx), GetMouseY(ctx));
  return 1;
}

int32_t FillSessionList(GuestContext& ctx) {
  const int32_t n = RefreshNetSessionList(ctx, 1);
  ClearMenuListBox(ctx, 1);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kNameRoom);
  for (int32_t i = 0; i < n; ++i) {
    if (GetListedSessionName(ctx, i, name) != 0 && add_row(ctx, 1, name) == 0)
      debug_log(ctx, "FillSessionList: list item");
  }
  return 1;
}

static int32_t ShowProviderListRowsBody(GuestContext& ctx, int32_t top) { return show_rows(ctx, 1, top, kListRows, false); }
static int32_t ShowSessionListRowsBody(GuestContext& ctx, int32_t top) { return show_rows(ctx, 1, top, kListRows, false); }
static int32_t ShowMissionListRowsBody(GuestContext& ctx, int32_t top) { return show_rows(ctx, 0, top, kMissionRows, true); }

int32_t FillMissionList(GuestContext& ctx) {
  const int32_t players = CountActivePlayers(ctx);
  GuestFrame frame(ctx);
  const uint32_t folder = frame.alloc(kFindNameRoom);
  const uint32_t search = frame.alloc(kFindNameRoom);
  const uint32_t data = frame.alloc(kFindDataSize);
  const uint32_t name = frame.alloc(kFindNameRoom);
  const uint32_t text = frame.alloc(kNameRoom);
  // Path entry 9 holds up to 260 characters of the user's copy: a whole
  // copy could run past the 260-byte folder, and a folder that long names
  // none the file search could open.
  copy_guest_text(ctx, folder, GetPathEntry(ctx, 9), kFindNameRoom);
  uint32_t handle = find_missions(ctx, folder, search, data);
  if (handle == kInvalidHandle) {
    // The mission folder on the data drive.
    MakeDataRootPath(ctx, folder);
    append_guest_text(ctx, folder, GetPathEntry(ctx, 9), kFindNameRoom);
    handle = find_missions(ctx, folder, search, data);
    if (handle == kInvalidHandle) return 0;
  }
  ClearMenuListBox(ctx, 0);
  bool more = true;
  while (more) {
    if (ctx.read32(data + kFindAttributes) != kDirectoryOnly) {
      // The record is read by its folder and name: the folder was not
      // entered, so the bare name would be looked for in the game folder.
      copy_guest_text(ctx, name, folder, kFindNameRoom);
      append_guest_text(ctx, name, data + kFindName, kFindNameRoom);
      if (ReadMissionRecord(ctx, name) == 0) debug_log(ctx, "FillMissionList: mission");
      if (admitted(ctx, GetSkipDeploymentFlag(ctx) & 0xff, players)) {
        // The list shows the name without its last four characters (the
        // extension). A name shorter than that lists as an empty row: the cut
        // would fall in front of the buffer.
        copy_guest_text(ctx, name, data + kFindName, kFindNameRoom);
        const auto length = static_cast<uint32_t>(read_guest_bytes_until_nul(ctx, name, kFindNameRoom).size());
        ctx.write8(name + (length >= 4 ? length - 4 : 0), 0);
        // A name the bank cannot resolve need not write the text: the row
        // is then empty, not the text the row before left there.
        guest_fill(ctx, text, 0, kNameRoom);
        if (ResolveBankTextReference(ctx, name, text) == 0) debug_log(ctx, "FillMissionList: name");
        if (add_row(ctx, 0, text) == 0) more = false;
      }
    }
    if (call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(
            ctx, ctx.read32(image_word(lobby_image_data().find_next_file_slot)), handle, data) == 0)
      more = false;
  }
  call_guest<Stdcall, uint32_t(uint32_t)>(ctx, ctx.read32(image_word(lobby_image_data().find_close_slot)), handle);
  return 1;
}

// The session screen's routines without guest addresses, behind their hooks.
namespace {
const bool kShowProviderListRowsProvided = (ShowProviderListRows.provide(ShowProviderListRowsBody), true);
const bool kShowSessionListRowsProvided = (ShowSessionListRows.provide(ShowSessionListRowsBody), true);
const bool kShowMissionListRowsProvided = (ShowMissionListRows.provide(ShowMissionListRowsBody), true);
}  // namespace

}  // namespace game::exe
