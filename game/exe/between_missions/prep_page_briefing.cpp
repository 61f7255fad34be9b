// The briefing window of the between-mission screen: the mission's briefing
// text in the message window, its pictures with frames and captions over
// the dimmed map, and the spoken briefing on the first opening.
#include <algorithm>
#include <string>

#include "exe/between_missions/prep_page_common.h"
#include "exe/between_missions/prep_pages.h"
#include "exe/common/guest_text.h"
#include "exe/common/shared_texts.h"
#include "exe/dialogs/bitmap_files.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/event_messages.h"
#include "exe/display/fonts.h"
#include "exe/display/markup.h"
#include "exe/display/options.h"
#include "exe/display/primitives.h"
#include "exe/display/text_windows.h"
#include "exe/players/players.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/frame.h"
#include "exe/shell/sound.h"

namespace game::exe {

using namespace prep;

namespace {

// The routine's own name buffers hold 263 characters and the zero.
constexpr uint32_t kPathSize = 264;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr uint32_t kCaptionColour = 0xce59, kCaptionShade = 0x632c;
constexpr uint32_t kInnerFrame = 0x0000, kOuterFrame = 0x31a6;

void open_window_word(GuestContext& ctx, int32_t n) {
  ctx.write32(kTextWindowTable + kTextWindowSize * static_cast<uint32_t>(n) + kWindowOpen, 1);
}

// Formats into a scratch buffer and copies the text into the 264-byte
// `out`; false, with `out` left empty, when the text is longer than 263.
// The names come from the briefing file and the data paths: formatted in
// place, a longer one would run over the buffers behind `out`. A picture
// name that does not fit counts as a missing file.
template <class... X>
bool format_path(GuestContext& ctx, uint32_t out, uint32_t format, X... values) {
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(kFormatRoom + 1);
  ctx.write8(scratch + kFormatRoom, 0);
  guest_wsprintf(ctx, scratch, format, values...);
  ctx.write8(out, 0);
  if (read_guest_bytes_until_nul(ctx, scratch, kPathSize).size() >= kPathSize) return false;
  copy_guest_text(ctx, out, scratch, kPathSize);
  return true;
}

void reset_markup_text(GuestContext& ctx) { copy_guest_text(ctx, kPrepMarkupText, texts::kEmptyText, kPrepMarkupTextSize); }

bool markup_entry(GuestContext& ctx, uint32_t key1, uint32_t key2) {
  return CopyMarkupEntryTitle(ctx, ReturnTwo(ctx), key1, key2, kPrepMarkupText) != 0;
}

// A decimal entry, or 1 when the item has none.
int32_t markup_number(GuestContext& ctx, uint32_t key1, uint32_t key2) {
  int32_t value = 1;
  if (markup_entry(ctx, key1, key2))
    value = call_guest<Cdecl, int32_t(uint32_t)>(ctx, ctx.read32(kAtoiSlot), kPrepMarkupText);
  reset_markup_text(ctx);
  return value;
}

// The lines DrawRectOutline draws for a frame, cut to the screen: rows y
// and y + height over columns x..x + width - 1 when x < x + width, and
// columns x and x + width over rows y..y + height when y <= y + height, all
// compared unsigned and summed in 32 bits as the game does. The positions
// come from the briefing file and may lie anywhere, and lines drawn uncut
// would write past the screen buffer; a coordinate left of or above the
// screen is, unsigned, past its far edge and not drawn.
void clipped_outline(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t format, uint32_t x, uint32_t y,
                     uint32_t width, uint32_t height, uint32_t colour) {
  constexpr auto kLastColumn = static_cast<uint32_t>(kScreenWidth - 1);
  constexpr auto kLastRow = static_cast<uint32_t>(kScreenHeight - 1);
  const uint32_t right = x + width, bottom = y + height;
  const auto run = [&](uint32_t ax, uint32_t ay, uint32_t direction, uint32_t length) {
    DrawLine(ctx, pixels, static_cast<int32_t>(ax), static_cast<int32_t>(ay), direction, static_cast<int32_t>(length),
             colour, pitch, format);
  };
  if (x < right && x <= kLastColumn) {
    const uint32_t last = std::min(right - 1, kLastColumn);
    for (const uint32_t row : {y, bottom})
      if (row <= kLastRow) run(x, row, kRunRight, last - x + 1);
  }
  if (y <= bottom && y <= kLastRow) {
    const uint32_t last = std::min(bottom, kLastRow);
    for (const uint32_t column : {x, right})
      if (column <= kLastColumn) run(column, y, kRunDown, last - y + 1);
  }
}

}  // namespace

GUEST_BODY(OpenBriefingWindow)(GuestContext& ctx) {
  if (!run_page_script(ctx, DrawBriefingWindow.address, 1, "OpenBriefingWindow: menu script")) return 0;
  ResetFrameTimer(ctx);
  GuestFrame frame(ctx);
  const uint32_t name = frame.alloc(kPathSize);
  const uint32_t sound = frame.alloc(kPathSize);
  // A mission number without a name leaves the name empty, not undefined;
  // and the name ends inside its buffer whatever the lookup left there, as
  // the message file's loader reads it up to its zero.
  ctx.write8(name, 0);
  GetMissionName(ctx, word(ctx, kPrepSelectedCellSet), name);
  ctx.write8(name + kPathSize - 1, 0);
  const int32_t part = word(ctx, kPrepBriefingPart);
  if (part == 0 || part == 1) {
    const bool first = part == 0;
    if (OpenMessageFile(ctx, name, 84, 77, first ? 280 : 230, 276, 0, first ? 'A' : 'C', '0') == 0)
      debug_log(ctx, "OpenBriefingWindow: message file");
    open_window_word(ctx, first ? 2 : 3);
    CloseTextWindow(ctx, first ? 3 : 2);
  }
  press_under_mouse(ctx);
  RedrawPrepScreen(ctx);
  if (part != 0 || word(ctx, kPrepBriefingSound) != -1) return 1;

  const int32_t n = word(ctx, kPrepSelectedCellSet) + (GetGameVariant(ctx) != 0 ? 50 : 49);
  if (!format_path(ctx, sound, kPrepSpeechFormat, GetPathEntry(ctx, 14), n)) {
    debug_log(ctx, "OpenBriefingWindow: sound path too long");
    return 0;
  }
  if (LoadSoundSlot(ctx, kPrepBriefingSound, sound, 2, GetOptionWord3(ctx), -1) == 0) {
    debug_log(ctx, "OpenBriefingWindow: sound not loaded");
    return 0;
  }
  if (PlaySoundSlot(ctx, word(ctx, kPrepBriefingSound), 0) == 0) {
    debug_log(ctx, "OpenBriefingWindow: sound not played");
    return 0;
  }
  return 1;
}

GUEST_BODY(DrawBriefingWindow)(GuestContext& ctx) {
  if (DrawDimmedMapView(ctx, 1) == 0) debug_log(ctx, "DrawBriefingWindow: backdrop");
  const uint32_t base = word(ctx, kPrepBriefingPart) == 1 ? 5 : 0;
  const uint32_t pixels = GetMenuBackgroundPixels(ctx);
  const auto pitch = static_cast<int32_t>(GetMenuBackgroundValue(ctx));
  SetFontTarget(ctx, GetFont(ctx, 0), pixels, pitch);
  SetClipRect(ctx, 0, 0, kScreenWidth, kScreenHeight);
  GuestFrame frame(ctx);
  const uint32_t file = frame.alloc(kPathSize);

  // Keys are single characters: items and entries end at the last one,
  // so a file with every key cannot keep the loop going round.
  constexpr uint32_t kLastKey = 0xff;
  int32_t width = 0, height = 0;
  for (uint32_t key1 = '0' + base; key1 <= kLastKey; ++key1) {
    uint32_t key2 = '0';
    bool drawn = false;
    while (key2 <= kLastKey && markup_entry(ctx, key1, key2)) {
      const bool fits = format_path(ctx, file, kPrepPictureFormat, GetPathEntry(ctx, 0), kPrepMarkupText);
      reset_markup_text(ctx);
      ++key2;
      if (!fits || FileExists(ctx, file) == 0) continue;
      const int32_t x = markup_number(ctx, key1, key2++);
      const int32_t y = markup_number(ctx, key1, key2++);
      if (DrawBitmapFile(ctx, file, pixels, pitch, x, y, -2) == 0) debug_log(ctx, "DrawBriefingWindow: picture");
      width = GetLastBitmapWidth(ctx);
      height = GetLastBitmapHeight(ctx);
      // the position is the file's: summed in 64 bits so that it cannot overflow,
      // then cut to 32 bits, which wraps as the game's add does
      const int64_t caption_x = int64_t{x} + width / 2, caption_y = int64_t{y} + height + 15;
      while (key2 <= kLastKey && markup_entry(ctx, key1, key2)) {
        DrawFontText(ctx, GetFont(ctx, 0), kPrepMarkupText, static_cast<int32_t>(caption_x),
                     static_cast<int32_t>(caption_y), 0, kCaptionColour, kCaptionShade, 0, 0, 1);
        reset_markup_text(ctx);
        ++key2;
      }
      const int32_t format = IsRgb565(ctx);
      const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
      const auto uw = static_cast<uint32_t>(width), uh = static_cast<uint32_t>(height);
      clipped_outline(ctx, pixels, pitch, format, ux - 1, uy - 1, uw + 1, uh + 1, kInnerFrame);
      clipped_outline(ctx, pixels, pitch, format, ux - 2, uy - 2, uw + 3, uh + 3, kOuterFrame);
      drawn = true;
      break;
    }
    if (!drawn) return;
  }
}

}  // namespace game::exe
