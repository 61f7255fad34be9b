#include "exe/display/event_messages.h"

#include <string>

#include "exe/common/guest_format.h"
#include "exe/display/blitter.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/files.h"
#include "exe/display/fonts.h"
#include "exe/common/guest_text.h"
#include "exe/display/markup.h"
#include "exe/mission/mission_record_decl.h"
#include "exe/scripts/mission_scripts.h"
#include "exe/shell/process.h"

namespace game::exe {

namespace {


// wsprintfA writes at most 1023 characters and the terminator, and the
// fallback name (a path directory of at most 260 characters and the language
// name) fits as well: a name is formatted into room of its own and refused
// when it does not fit the page's name field.
constexpr uint32_t kFormatScratch = kFormatRoom;

// Box styles.
constexpr uint8_t kStyleMessageFile = 1;
constexpr uint8_t kStyleDialog = 2;
constexpr uint8_t kStyleEventTitle = 3;
constexpr uint8_t kLastStyle = 3;

// The page's text: standard font 0 in white and grey, the tab at 100 pixels.
constexpr uint16_t kPageColours[4] = {0xFFFF, 0x632C, 0, 0};
constexpr int32_t kPageIndent = 100;
// The title: standard font 1.
constexpr uint32_t kTitleColour1 = 0xFFFF;
constexpr uint32_t kTitleColour2 = 0x632C;

// The section the dialogs fall back to.
constexpr uint32_t kDialogFallbackKey = '*';
constexpr uint32_t kEventVariable = 'A';

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

// Frame counters: counter1..counter4 and the value each runs up to.
constexpr int32_t kCounterLimits[4] = {50000, 5000, 5000, 5000};
constexpr int32_t kStopped = -1;

// The box styles' drawing blocks.
constexpr uint32_t kTitleBoxBlock = 0x43ed47u;
constexpr uint32_t kBannerBoxBlock = 0x43ee2bu;
constexpr uint32_t kDialogBoxBlock = 0x43eec2u;
constexpr uint32_t kScriptBoxBlock = 0x43efbeu;

// EventBoxTint's letters: 'B' .. 'Y'.
constexpr uint32_t kFirstTintLetter = 'B';
constexpr uint32_t kLastTintLetter = 'Y';
// The cases of the letter switches, with the colour each gives. The 5-5-5
// table may lead to a case of the 5-6-5 one where the colour is the same.
struct TintCase {
  uint32_t target;
  uint16_t colour;
};
constexpr TintCase kTintCases[] = {
    {0x43f347u, 0xF800}, {0x43f350u, 0x07E0}, {0x43f359u, 0x001F}, {0x43f362u, 0x07FF},
    {0x43f36bu, 0xFFE0}, {0x43f374u, 0xF81F}, {0x43f2ffu, 0x7C00}, {0x43f308u, 0x03E0},
    {0x43f311u, 0x03FF}, {0x43f31au, 0x7FE0}, {0x43f323u, 0x7C1F},
};
constexpr int32_t kRgb565 = 1;
constexpr int32_t kRgb555 = 2;
constexpr uint16_t kDimMask565 = 0xF7DE;
constexpr uint16_t kDimMask555 = 0xFBDE;

constexpr uint32_t kPage = kEventMessagePage;

void set_counters(GuestContext& ctx, int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
  const int32_t values[4] = {c1, c2, c3, c4};
  for (uint32_t k = 0; k < 4; ++k) ctx.write32(event_counter(k), static_cast<uint32_t>(values[k]));
}

// Step 1 and 2 of every opener: dismiss what is open, fill in the page.
void prepare_page(GuestContext& ctx, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (ctx.read_i32(kEventMessageOpen) != 0) DismissEventMessage(ctx);
  ctx.write32(kPage + kMarkupX, static_cast<uint32_t>(x));
  ctx.write32(kPage + kMarkupY, static_cast<uint32_t>(y));
  ctx.write32(kPage + kMarkupWidth, static_cast<uint32_t>(width));
  ctx.write32(kPage + kMarkupHeight, static_cast<uint32_t>(height));
  ctx.write32(kPage + kMarkupFont, static_cast<uint32_t>(GetFont(ctx, 0)));
  for (uint32_t i = 0; i < 4; ++i) ctx.write16(kPage + kMarkupColours + 2 * i, kPageColours[i]);
  ctx.write32(kPage + kMarkupIndent, static_cast<uint32_t>(kPageIndent));
}

// Moves a formatted name into the page; false when it does not fit. The
// name part comes from a script or a caller: a longer name would run over the
// page's fields behind the name, and the opener fails instead.
bool take_file_name(GuestContext& ctx, uint32_t formatted) {
  if (read_guest_bytes_until_nul(ctx, formatted, kMarkupFileNameSize).size() >= kMarkupFileNameSize) return false;
  copy_guest_text(ctx, kPage + kMarkupFileName, formatted, kMarkupFileNameSize);
  return true;
}

// The event file name: directory 5 with its fixed part, the language, the name.
bool set_event_file_name(GuestContext& ctx, uint32_t name) {
  GuestFrame frame(ctx);
  const uint32_t scratch = frame.alloc(kFormatScratch);
  guest_wsprintf(ctx, scratch, kEventFileFormat, BuildDataPath(ctx, kEventTextDirectory, kEventFileDirectory),
                 GetLanguageName(ctx), name);
  return take_file_name(ctx, scratch);
}

int32_t parse_page(GuestContext& ctx, uint32_t key1, uint32_t key2) {
  return ParseMarkupFile(ctx, kEventMarkupSection, kPage, kEventTextHeight, key1, key2);
}

// The title comes from a dialog or a script: one longer than its 128-byte
// field is cut there, since copied whole it would run over the event number
// and the queue behind it.
void set_title(GuestContext& ctx, uint32_t title) { copy_guest_text(ctx, kEventTitle, title, kEventTitleSize); }

void mark_open(GuestContext& ctx, uint8_t style) {
  ctx.write8(kEventStyle, style);
  ctx.write32(kEventMessageOpen, 1);
}

bool on_screen(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }

uint32_t pixel_at(uint32_t pixels, int32_t pitch, int32_t bytes_per_pixel, int32_t x, int32_t y) {
  return pixels + static_cast<uint32_t>(x * bytes_per_pixel) + static_cast<uint32_t>(y * pitch);
}

// The colour a tint letter gives in the current pixel format; other
// arguments are masks as they are.
uint16_t tint_mask(GuestContext& ctx, uint32_t colour) {
  const uint32_t letter = colour & 0xFF;
  if (letter < kFirstTintLetter || letter > kLastTintLetter) return static_cast<uint16_t>(colour);
  uint32_t letters = 0, table = 0;
  switch (IsRgb565(ctx)) {
    case kRgb565: letters = kTintLetters565, table = kTintJumpTable565; break;
    case kRgb555: letters = kTintLetters555, table = kTintJumpTable555; break;
    default:
      debug_log(ctx, "unknown pixel format");
      return static_cast<uint16_t>(colour);
  }
  const uint32_t target = jump_table_target(ctx, table, ctx.read8(letters + letter - kFirstTintLetter));
  for (const TintCase& c : kTintCases)
    if (c.target == target) return c.colour;
  return static_cast<uint16_t>(colour);  // the letters without a colour of their own
}

void draw_title(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t x, int32_t y) {
  const int32_t font = GetFont(ctx, 1);
  SetFontTarget(ctx, font, pixels, pitch);
  DrawFontText(ctx, font, kEventTitle, x, y, 0, kTitleColour1, kTitleColour2, 0, 0, 0);
}

void draw_box(GuestContext& ctx, uint32_t pixels, int32_t pitch) {
  const int32_t x = ctx.read_i32(kPage + kMarkupX);
  const int32_t y = ctx.read_i32(kPage + kMarkupY);
  const int32_t w = ctx.read_i32(kPage + kMarkupWidth);
  const int32_t h = ctx.read_i32(kPage + kMarkupHeight);
  const int32_t text_height = ctx.read_i32(kEventTextHeight);
  const bool has_title = ctx.read8(kEventTitle) != 0;
  const uint32_t target = jump_table_target(ctx, kEventStyleJumpTable, ctx.read8(kEventStyle));
  switch (target) {
    case kTitleBoxBlock:
      if (!has_title) return;
      EventBoxTint(ctx, pixels, pitch, x - 6, y - 24, w + 6, text_height + 20, 'G');
      EventBoxOutline(ctx, pixels, pitch, x - 5, y - 24, w + 4, text_height + 19, 0x0320);
      draw_title(ctx, pixels, pitch, x, y - 8);
      return;
    case kBannerBoxBlock:
      EventBoxTint(ctx, pixels, pitch, x - 6, y - 3, w + 6, 20, 'R');
      EventBoxTint(ctx, pixels, pitch, x - 6, y + 16, w + 6, text_height - 20, 'B');
      EventBoxOutline(ctx, pixels, pitch, x - 6, y - 4, w + 6, text_height + 1, 0xC800);
      return;
    case kDialogBoxBlock:
      if (!has_title) return;
      EventBoxTint(ctx, pixels, pitch, x - 6, y - 2, w + 6, text_height - 6, 'B');
      EventBoxOutline(ctx, pixels, pitch, x - 6, y - 2, w + 6, text_height - 6, 0x0013);
      draw_title(ctx, pixels, pitch, x - 5, y - 5);
      return;
    case kScriptBoxBlock:
      if (ctx.read_i32(kEventDimFlag) != 0) {
        EventBoxDim(ctx, pixels, pitch, x - 6, y + 16, w + 6, h);
      } else {
        EventBoxTint(ctx, pixels, pitch, x - 6, y - 4, w + 2, text_height - 4, 'R');
        EventBoxOutline(ctx, pixels, pitch, x - 6, y - 4, w + 2, text_height - 4, 0x6000);
      }
      return;
    default: bad_jump_target(DrawEventMessage.address, target);
  }
}

}  // namespace

GUEST_BODY(GetEventMessageWord)(GuestContext& ctx) { return ctx.read_i32(kEventMessageOpen); }

GUEST_BODY(OpenEventMessage)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t width, int32_t height,
                             uint32_t key1, uint32_t key2, uint32_t style) {
  prepare_page(ctx, x, y, width, height);
  if (!set_event_file_name(ctx, name)) {
    debug_log(ctx, "event message file name too long");
    return 0;
  }
  if (parse_page(ctx, key1, key2) == 0) {
    debug_log(ctx, "event message not parsed");
    return 0;
  }
  set_counters(ctx, kStopped, kStopped, 1, kStopped);
  mark_open(ctx, static_cast<uint8_t>(style));
  return 1;
}

GUEST_BODY(OpenEventMessageForDialog)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t width,
                                      int32_t height, uint32_t key1, uint32_t key2, uint32_t title) {
  prepare_page(ctx, x, y, width, height);
  if (!set_event_file_name(ctx, name)) {
    debug_log(ctx, "event message file name too long");
    return 0;
  }
  if (parse_page(ctx, key1, key2) == 0 && parse_page(ctx, kDialogFallbackKey, kDialogFallbackKey) == 0) {
    debug_log(ctx, "dialog message not parsed");
    return 0;
  }
  set_counters(ctx, kStopped, kStopped, kStopped, kStopped);
  set_title(ctx, title);
  mark_open(ctx, kStyleDialog);
  return 1;
}

GUEST_BODY(OpenEventMessageAlt)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t width,
                                int32_t height, uint32_t key1, uint32_t key2, uint32_t title, int32_t event_number) {
  prepare_page(ctx, x, y, width, height);
  if (!set_event_file_name(ctx, name)) {
    debug_log(ctx, "event message file name too long");
    return 0;
  }
  if (parse_page(ctx, key1, key2) == 0) {
    debug_log(ctx, "event message not parsed");
    return 0;
  }
  set_counters(ctx, kStopped, 1, kStopped, 1);
  set_title(ctx, title);
  ctx.write32(kEventDimFlag, 0);
  ctx.write32(kEventNumber, static_cast<uint32_t>(event_number));
  mark_open(ctx, kStyleEventTitle);
  return 1;
}

GUEST_BODY(OpenMessageFile)(GuestContext& ctx, uint32_t name, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t dim_flag, uint32_t key1, uint32_t key2) {
  prepare_page(ctx, x, y, width, height);
  bool named = false;
  {
    GuestFrame frame(ctx);
    const uint32_t scratch = frame.alloc(kFormatScratch);
    guest_wsprintf(ctx, scratch, kMessageFileFormat, GetPathEntry(ctx, kEventTextDirectory), GetLanguageName(ctx),
                   name);
    named = take_file_name(ctx, scratch);
    if (named && FileExists(ctx, kPage + kMarkupFileName) == 0) {
      // One file per language stands in for a missing one.
      guest_sprintf(ctx, scratch, kMessageFallbackFormat, GetPathEntry(ctx, kEventTextDirectory), GetLanguageName(ctx));
      named = take_file_name(ctx, scratch);
    }
  }
  if (!named) {
    debug_log(ctx, "message file name too long");
    return 0;
  }
  ctx.write32(kEventDimFlag, static_cast<uint32_t>(dim_flag));
  if (parse_page(ctx, key1, key2) == 0) {
    debug_log(ctx, "message file not parsed");
    return 0;
  }
  if (dim_flag != 0) set_counters(ctx, kStopped, kStopped, kStopped, kStopped);
  else set_counters(ctx, kStopped, 1, kStopped, 1);
  mark_open(ctx, kStyleMessageFile);
  return 1;
}

GUEST_BODY(QueueEventMessage)(GuestContext& ctx, int32_t slot, uint32_t name, int32_t x, int32_t y, int32_t width,
                              int32_t height, uint32_t key1, uint32_t key2) {
  if (slot < 0 || slot >= kEventQueueSlots) {
    debug_log(ctx, "no such event queue slot", slot);
    return 0;
  }
  const uint32_t record = queued_event(slot);
  // A script's name longer than the slot's field is cut there: copied whole
  // it would run over the slot's area and the slots after it.
  copy_guest_text(ctx, record + kQueuedName, name, kQueuedNameSize);
  const int32_t area[4] = {x, y, width, height};
  for (uint32_t i = 0; i < 4; ++i) ctx.write32(record + kQueuedArea + 4 * i, static_cast<uint32_t>(area[i]));
  ctx.write8(record + kQueuedKey1, static_cast<uint8_t>(key1));
  ctx.write8(record + kQueuedKey2, static_cast<uint8_t>(key2));
  ctx.write32(record + kQueuedUsed, 1);
  return 1;
}

GUEST_BODY(ReturnTwo)(GuestContext&) { return 2; }

GUEST_BODY(DrawEventMessage)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t box) {
  SetClipRect(ctx, 0, 0, kScreenWidth, kScreenHeight);
  if (ctx.read_i32(kEventMessageOpen) == 0) return 1;
  if (box != 0 && ctx.read8(kEventStyle) <= kLastStyle) draw_box(ctx, pixels, pitch);
  if (DrawMarkupPage(ctx, kEventMarkupSection, pixels, pitch, ctx.read_i32(event_counter(0)),
                     ctx.read_i32(event_counter(1)), ctx.read_i32(event_counter(2))) == 0)
    debug_log(ctx, "event message not drawn");
  for (uint32_t k : {3u, 0u, 1u, 2u}) {
    const int32_t value = ctx.read_i32(event_counter(k));
    if (value != kStopped && value < kCounterLimits[k]) ctx.write32(event_counter(k), static_cast<uint32_t>(value + 1));
  }
  return 1;
}

GUEST_BODY(DismissEventMessage)(GuestContext& ctx) {
  if (ctx.read_i32(kEventMessageOpen) == 0) return 0;
  if (FreeEventPages(ctx, kEventMarkupSection) == 0) {
    debug_log(ctx, "event message pages not freed");
    return 0;
  }
  ctx.write32(kEventMessageOpen, 0);
  if (ctx.read8(kEventStyle) == kStyleEventTitle && ctx.read_i32(kEventNumber) != -1) {
    SetScriptEventVar(ctx, kEventVariable, ctx.read_i32(kEventNumber));
    if (RunScript(ctx, GetMissionScriptBlock(ctx)) == 0) debug_log(ctx, "event script failed");
  }
  for (int32_t k = 0; k < kEventQueueSlots; ++k) {
    const uint32_t record = queued_event(k);
    if (ctx.read32(record + kQueuedUsed) == 0) continue;
    ctx.write32(record + kQueuedUsed, 0);
    if (OpenEventMessage(ctx, record + kQueuedName, ctx.read_i32(record + kQueuedArea),
                         ctx.read_i32(record + kQueuedArea + 4), ctx.read_i32(record + kQueuedArea + 8),
                         ctx.read_i32(record + kQueuedArea + 12), ctx.read8(record + kQueuedKey1),
                         ctx.read8(record + kQueuedKey2), ctx.read8(record + kQueuedStyle)) == 0) {
      debug_log(ctx, "queued event message not opened", k);
      return 0;
    }
    break;
  }
  return 1;
}

GUEST_BODY(CloseEventMessage)(GuestContext& ctx) {
  if (ctx.read_i32(kEventMessageOpen) != 0) {
    if (FreeEventPages(ctx, kEventMarkupSection) == 0) debug_log(ctx, "event message pages not freed");
    ctx.write32(kEventMessageOpen, 0);
  }
  for (int32_t k = 0; k < kEventQueueSlots; ++k) ctx.write32(queued_event(k) + kQueuedUsed, 0);
  return 1;
}

// The box routines write only pixels of the 640 x 480 screen: the boxes
// reach 24 pixels above and 6 left of a text area that scripts and callers
// place, and a box at the screen's edge would otherwise write before the
// locked surface or past the end of its rows.
GUEST_BODY(EventBoxTint)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t colour) {
  const uint16_t mask = tint_mask(ctx, colour);
  const int32_t bytes_per_pixel = GetDisplayParam(ctx, 2);
  for (int32_t row = y; row < y + height; ++row) {
    for (int32_t column = x; column < x + width; ++column) {
      if (!on_screen(column, row)) continue;
      const uint32_t at = pixel_at(pixels, pitch, bytes_per_pixel, column, row);
      ctx.write16(at, ctx.read16(at) & mask);
    }
  }
}

GUEST_BODY(EventBoxDim)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
  uint16_t mask = 0;
  switch (IsRgb565(ctx)) {
    case kRgb565: mask = kDimMask565; break;
    case kRgb555: mask = kDimMask555; break;
    default:
      // Logged, and the pixels left alone: there is no mask for any other
      // format, and halving 16-bit words of an 8-bit screen would turn each
      // pair of palette indices into a third colour.
      debug_log(ctx, "unknown pixel format");
      return;
  }
  const int32_t bytes_per_pixel = GetDisplayParam(ctx, 2);
  for (int32_t row = y; row < y + height; ++row) {
    for (int32_t column = x; column < x + width; ++column) {
      if (!on_screen(column, row)) continue;
      const uint32_t at = pixel_at(pixels, pitch, bytes_per_pixel, column, row);
      ctx.write16(at, static_cast<uint16_t>((ctx.read16(at) & mask) >> 1));
    }
  }
}

GUEST_BODY(EventBoxOutline)(GuestContext& ctx, uint32_t pixels, int32_t pitch, int32_t x, int32_t y, int32_t width,
                            int32_t height, uint32_t colour) {
  constexpr int32_t kPixelBytes = 2;
  auto put = [&](int32_t column, int32_t row) {
    if (on_screen(column, row))
      ctx.write16(pixel_at(pixels, pitch, kPixelBytes, column, row), static_cast<uint16_t>(colour));
  };
  for (int32_t column = x; column < x + width; ++column) {
    put(column, y);
    put(column, y + height);
  }
  for (int32_t row = y; row <= y + height; ++row) {
    put(x, row);
    put(x + width, row);
  }
}

}  // namespace game::exe
