// The session screen's page dispatch and the steps several pages share: the
// display handed to Windows around DirectPlay calls, the start of a line
// edit in a text window, numbers and switches shown in text windows, the
// pending set-up and the session notices.
#include <algorithm>
#include <string>

#include "cpu/dispatch.h"
#include "exe/common/guest_text.h"
#include "exe/display/ddraw_driver.h"
#include "exe/display/display.h"
#include "exe/display/line_editor.h"
#include "exe/display/menu_kit.h"
#include "exe/display/mouse.h"
#include "exe/display/presentation.h"
#include "exe/display/text_windows.h"
#include "exe/engine_binding/engine_binding.h"
#include "exe/mission/mission.h"
#include "exe/net/network_session.h"
#include "exe/players/players.h"
#include "exe/session/page_internal.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/random.h"
#include "exe/shell/text_banks.h"
#include "sys/fatal.h"

namespace game::exe {

using namespace pages;

namespace {

constexpr int32_t kGlideDisplayMode = 3;
constexpr int kGlideDeactivateOrdinal = 81;
constexpr int kGlideActivateOrdinal = 82;

void engine_entry(GuestContext& ctx, int ordinal) {
  call_guest<Cdecl, uint32_t()>(ctx, ctx.read32(engine_slot(ordinal)));
}

}  // namespace

SessionPageData& session_page_data() {
  static SessionPageData data;
  return data;
}

namespace pages {

void redraw(GuestContext& ctx) { DrawLobbyScreen(ctx); }  // a failure is only reported

void set_screen_code(GuestContext& ctx, uint32_t screen_code, int32_t code) { ctx.write32(screen_code, static_cast<uint32_t>(code)); }

// Cut to the window's field: a longer bank text of the game's data would
// run into the next window's record.
void show_bank_text(GuestContext& ctx, int32_t w, int32_t n) {
  copy_guest_text(ctx, GetTextWindowText(ctx, w), GetBankText(ctx, n), kWindowTextSize);
}

}  // namespace pages

GUEST_BODY(RunLobbyPage)(GuestContext& ctx, int32_t window, uint32_t screen_code) {
  const uint32_t page = ctx.read32(image_word(lobby_image_data().page));
  if (page > kLastPage) return 0;
  switch (static_cast<int32_t>(page)) {
    case kIntroPage: return RunIntroPage(ctx, window);
    case kStartPage: return RunStartPage(ctx, window, screen_code);
    case kClosingPage: return RunClosingPage(ctx, window, screen_code);
    case kProviderPage: return RunProviderPage(ctx, window);
    case kHostOrJoinPage: return RunHostOrJoinPage(ctx, window);
    case kSessionPage: return RunSessionPage(ctx, window);
    case kSessionSearchPage: return RunSessionSearchPage(ctx, window);
    case kHostNamePage: return RunHostNamePage(ctx, window);
    case kJoinNamePage: return RunJoinNamePage(ctx, window);
    case kSetupPage: return RunSetupPage(ctx, window, screen_code);
    case kPlayerPage: return RunPlayerPage(ctx, window, screen_code);
    case kOneComputerPage: return RunOneComputerPage(ctx, window);
    default: return 0;  // pages 8, 9, 11, 14 and 16 have no actions
  }
}

void HandDisplayToWindows(GuestContext& ctx) {
  if (GetDisplayMode(ctx) == kGlideDisplayMode) {
    PresentFrameAlt(ctx);
    engine_entry(ctx, kGlideDeactivateOrdinal);
  } else {
    FlipToGdiSurface(ctx);
  }
}

void TakeDisplayBack(GuestContext& ctx) {
  if (GetDisplayMode(ctx) == kGlideDisplayMode) engine_entry(ctx, kGlideActivateOrdinal);
}

int32_t StartTextWindowEdit(GuestContext& ctx, int32_t n, int32_t width, int32_t length, bool keep) {
  ctx.write32(kEditLineActive, 1);
  ctx.write8(kEditLineCallerByte, 0);
  ctx.write32(kEditLineMaxWidth, static_cast<uint32_t>(width));
  ctx.write32(kEditLineMaxLength, static_cast<uint32_t>(length));
  ctx.write32(kEditLineFont, static_cast<uint32_t>(GetMenuFont(ctx, 1)));
  ctx.write32(kEditLineDigitsOnly, 0);
  const uint32_t text = GetTextWindowText(ctx, n);
  // The window's 64-byte text always fits the editor's buffers.
  copy_guest_text(ctx, kEditLineSaved, text, kEditLineBufferSize);
  if (keep) {
    copy_guest_text(ctx, kEditLineBuffer, text, kEditLineBufferSize);
    // The text with the cursor mark behind it, cut to the window's 64-byte
    // field: a text that fills the field (a name from the options file or a
    // peer) would push the mark over the window's following fields.
    const std::string shown = read_guest_bytes_until_nul(ctx, text, kWindowTextSize - 1) +
                              read_guest_bytes_until_nul(ctx, kEditCursorMark, kWindowTextSize - 1);
    const auto kept = static_cast<uint32_t>(std::min<size_t>(shown.size(), kWindowTextSize - 1));
    copy_to_guest(ctx, text, shown.data(), kept);
    ctx.write8(text + kept, 0);
  } else {
    ctx.write8(kEditLineBuffer, 0);
    // The game's cursor mark alone fits the field.
    copy_guest_text(ctx, text, kEditCursorMark, kWindowTextSize);
  }
  SetCursorVisible(ctx, 0);
  redraw(ctx);
  return 0;
}

int32_t WindowNumber(GuestContext& ctx, int32_t n) {
  const std::string s = read_guest_bytes_until_nul(ctx, GetTextWindowText(ctx, n), kWindowTextSize - 1);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint32_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10 + static_cast<uint32_t>(s[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

void StoreWindowNumber(GuestContext& ctx, int32_t n, uint32_t pending, int32_t value) {
  const std::string shown = std::to_string(value);
  const uint32_t text = GetTextWindowText(ctx, n);
  copy_to_guest(ctx, text, shown.data(), static_cast<uint32_t>(shown.size()));
  ctx.write8(text + static_cast<uint32_t>(shown.size()), 0);
  ctx.write32(pending, static_cast<uint32_t>(value));
  redraw(ctx);
}

int32_t ToggleWindowText(GuestContext& ctx, int32_t n, int32_t a, int32_t b) {
  const uint32_t text = GetTextWindowText(ctx, n);
  const std::string shown = read_guest_bytes_until_nul(ctx, text, kWindowTextSize);
  const uint32_t text_a = GetBankText(ctx, a);
  // Byte-wise up to the end mark: a longer bank text never equals the field.
  const std::string bank_a = read_guest_bytes_until_nul(ctx, text_a, kWindowTextSize + 1);
  if (shown == bank_a) {
    show_bank_text(ctx, n, b);
    return 1;
  }
  show_bank_text(ctx, n, a);
  return 0;
}

void LoadPendingSetup(GuestContext& ctx) {
  const int32_t balance = GetPlayerValue(ctx, GetCurrentPlayer(ctx));
  ctx.write32(image_word(lobby_image_data().pending_balance), static_cast<uint32_t>(balance));
  ctx.write32(image_word(lobby_image_data().start_balance), static_cast<uint32_t>(balance));
  ctx.write32(image_word(lobby_image_data().pending_session_value6),
              static_cast<uint32_t>(GetSessionValue6(ctx)));
  ctx.write32(image_word(lobby_image_data().pending_start_slot),
              GetStartSlotValue(ctx));
  ctx.write32(image_word(lobby_image_data().pending_option2),
              static_cast<uint32_t>(GetSessionOption2(ctx)));
  ctx.write32(image_word(lobby_image_data().pending_option3),
              static_cast<uint32_t>(GetSessionOption3IfOff(ctx)));
  ctx.write32(image_word(lobby_image_data().pending_network_byte), GetNetworkByte(ctx));
  ctx.write32(image_word(lobby_image_data().pending_option1),
              static_cast<uint32_t>(GetSessionOption1(ctx)));
}

void CommitPendingSetup(GuestContext& ctx) {
  const LobbyImageData& screen = lobby_image_data();
  auto pending = [&](const uint32_t& global) { return ctx.read_i32(image_word(global)); };
  SetSessionOption2(ctx, pending(screen.pending_option2));
  const int32_t balance = pending(screen.pending_balance);
  for (uint32_t p = 0; p < GetPlayerSlotCount(ctx); ++p) SetPlayerValue(ctx, static_cast<int32_t>(p), balance);
  SetStartSlotValue(ctx, static_cast<uint8_t>(pending(screen.pending_start_slot)));
  SetSessionValue6(ctx, pending(screen.pending_session_value6));
  SetNetworkByte(ctx, static_cast<uint8_t>(pending(screen.pending_network_byte)));
  SetSessionOption3(ctx, pending(screen.pending_option3));
  SetSessionOption1(ctx, pending(screen.pending_option1));
  if (IsMultiSideGame(ctx) != 0 && GetMenuItemValue(ctx, 2) == kChosenMissionText) {
    const int32_t mission_balance = GetMissionPlayerSetting(ctx, 0);
    for (uint32_t p = 0; p < GetPlayerSlotCount(ctx); ++p)
      SetPlayerValue(ctx, static_cast<int32_t>(p), mission_balance);
    SetStartSlotValue(ctx, static_cast<uint8_t>(GetMissionValueB(ctx)));
    SetSessionValue6(ctx, GetMissionValueA(ctx));
  }
}

void SendLobbyNotice(GuestContext& ctx, uint32_t destination, uint16_t code, int32_t start_number) {
  GuestFrame frame(ctx);
  const uint32_t message = frame.alloc(kNetMessageSize);
  // Cleared first: whatever an earlier call left on the stack would
  // otherwise travel to the other players with the notice.
  guest_fill(ctx, message, 0, kNetMessageSize);
  ctx.write16(message + kNetMessageKind, kLobbyNoticeKind);
  ctx.write16(message + kNetMessageCode, code);
  if (code == kNoticeStart) ctx.write32(message + kNoticeStartNumber, static_cast<uint32_t>(start_number));
  SendNetMessage(ctx, destination, message, kNetMessageSize);  // a failed send is not looked at
}

int32_t DrawStartNumber(GuestContext& ctx) { return crt_ftol(ctx, RandomReal(ctx, 1, 20)); }

}  // namespace game::exe
