/*
 * Turns window messages into one-byte edit codes, centres a window and manages a fixed table of
 * GDI fonts, with all lasting state kept in guest memory. The two mappers go through the guest's
 * own tables: a byte picks an entry of a case table, and the address found there picks the code.
 * The font routines share the slot table: CreateGdiFont claims a slot and passes out its index,
 * which DrawGdiFontText and DeleteGdiFont then take. System functions are reached through
 * addresses read from the guest's import slots.
 */
#include "exe/shell/window_helpers.h"

namespace game::exe {

namespace {

using GetDCFn = uint32_t(uint32_t window);
using GetDeviceCapsFn = int32_t(uint32_t dc, uint32_t index);
using ReleaseDCFn = uint32_t(uint32_t window, uint32_t dc);
using GetWindowRectFn = uint32_t(uint32_t window, uint32_t rect);
using SetWindowPosFn = uint32_t(uint32_t window, uint32_t after, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t flags);
using CreateFontAFn = uint32_t(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                               uint32_t italic, uint32_t underline, uint32_t strike_out, uint32_t charset,
                               uint32_t out_precision, uint32_t clip_precision, uint32_t quality,
                               uint32_t pitch_and_family, uint32_t face);
using SelectObjectFn = uint32_t(uint32_t dc, uint32_t object);
using TextOutAFn = uint32_t(uint32_t dc, int32_t x, int32_t y, uint32_t text, int32_t length);
using DeleteObjectFn = uint32_t(uint32_t object);

constexpr uint32_t kHorzRes = 8;
constexpr uint32_t kVertRes = 10;
constexpr uint32_t kHwndTop = 0;
constexpr uint32_t kSwpNoSizeShowWindow = 0x41;  // SWP_NOSIZE | SWP_SHOWWINDOW

// The keys and characters with codes of their own.
constexpr int32_t kFirstTableKey = 16, kLastTableKey = 46;
constexpr int32_t kFirstFunctionKey = 112, kLastFunctionKey = 123;  // F1..F12
constexpr int32_t kFunctionKeyBase = 97;                            // F1 gives 15
constexpr int32_t kFirstTableChar = 8, kLastTableChar = 27;

// The range is tested first, so a bad index never forms an address outside the table. The word
// must be exactly 1, while CreateGdiFont treats anything other than 0 as taken.
bool font_in_use(GuestContext& ctx, int32_t slot) {
  return slot >= 0 && slot < kGdiFontCount && ctx.read32(gdi_font(slot) + kGdiFontInUse) == 1;
}

// TextOutA takes a length instead of looking for the end itself, so the text must have a zero
// byte.
uint32_t guest_strlen(GuestContext& ctx, uint32_t text) {
  uint32_t length = 0;
  while (ctx.read8(text + length) != 0) ++length;
  return length;
}

// |v| as the guest's 32-bit arithmetic gives it.
int32_t magnitude(int32_t v) {
  // Negating as unsigned avoids signed overflow: 0x80000000 comes back unchanged, and so still
  // negative.
  return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

}  // namespace

GUEST_BODY(MapKeyToEditCode)(GuestContext& ctx, int32_t key, uint32_t, uint32_t code) {
  // Written first, so keys outside both ranges and table keys without a code leave a defined byte
  // behind.
  ctx.write8(code, kEditCodeNone);
  if (key >= kFirstTableKey && key <= kLastTableKey) {
    const uint32_t entry = ctx.read8(kKeyCodeBytes + static_cast<uint32_t>(key - kFirstTableKey));
    // The 31 keys share 12 case entries. The byte is an index into the case table, not the edit
    // code itself.
    const uint32_t target = jump_table_target(ctx, kKeyCaseTable, entry);
    switch (target) {
      case 0x47eec3: ctx.write8(code, 3); break;
      case 0x47eecd: ctx.write8(code, 4); break;
      case 0x47eed7: ctx.write8(code, 6); break;
      // The same value as kEditCodeNone, so the byte alone does not tell these keys from one
      // without a code.
      case 0x47eee1: ctx.write8(code, 7); break;
      case 0x47eeeb: ctx.write8(code, 10); break;
      case 0x47eef5: ctx.write8(code, 11); break;
      case 0x47eeff: ctx.write8(code, 8); break;
      case 0x47ef09: ctx.write8(code, 9); break;
      case 0x47ef13: ctx.write8(code, 12); break;
      case 0x47ef1d: ctx.write8(code, 13); break;
      case 0x47ef27: ctx.write8(code, 30); break;
      case 0x47ef40: break;  // no code of its own
      default: bad_jump_target(MapKeyToEditCode.address, target);
    }
  } else if (key >= kFirstFunctionKey && key <= kLastFunctionKey) {
    // F1 is 112 and gives 112 - 97 = 15; F12 is 123 and gives 26.
    ctx.write8(code, static_cast<uint8_t>(key - kFunctionKeyBase));
  }
  return 1;
}

GUEST_BODY(MapCharToEditCode)(GuestContext& ctx, int32_t ch, uint32_t, uint32_t code) {
  const auto own = static_cast<uint8_t>(ch);
  // Characters outside 8..27 are their own codes, so 'A' gives 65. The comparison is signed, so a
  // negative value also goes this way and keeps its low byte.
  if (ch < kFirstTableChar || ch > kLastTableChar) {
    ctx.write8(code, own);
    return 1;
  }
  const uint32_t entry = ctx.read8(kCharCodeBytes + static_cast<uint32_t>(ch - kFirstTableChar));
  const uint32_t target = jump_table_target(ctx, kCharCaseTable, entry);
  switch (target) {
    case 0x47efbb: ctx.write8(code, 1); break;
    case 0x47efc8: ctx.write8(code, 4); break;
    case 0x47efd5: ctx.write8(code, 5); break;
    case 0x47efe2: ctx.write8(code, 0); break;
    case 0x47efef: ctx.write8(code, 2); break;
    // Some characters inside the table's range also stand for themselves.
    case 0x47effc: ctx.write8(code, own); break;
    default: bad_jump_target(MapCharToEditCode.address, target);
  }
  return 1;
}

GUEST_BODY(PlaceWindowOnScreen)(GuestContext& ctx, uint32_t window) {
  const uint32_t dc = call_guest<Stdcall, GetDCFn>(ctx, ctx.read32(kScreenDCSlot), 0u);
  const uint32_t get_caps = ctx.read32(kGetDeviceCapsSlot);
  const int32_t screen_width = call_guest<Stdcall, GetDeviceCapsFn>(ctx, get_caps, dc, kHorzRes);
  const int32_t screen_height = call_guest<Stdcall, GetDeviceCapsFn>(ctx, get_caps, dc, kVertRes);
  // Only the two sizes were needed, so the context is given back before the window is touched,
  // with the same window argument of 0 it was obtained with.
  call_guest<Stdcall, ReleaseDCFn>(ctx, ctx.read32(kReleaseDCSlot), 0u, dc);

  GuestFrame frame(ctx);
  const uint32_t rect = frame.alloc(16);
  call_guest<Stdcall, GetWindowRectFn>(ctx, ctx.read32(kGetWindowRectSlot), window, rect);
  const int32_t width = magnitude(static_cast<int32_t>(ctx.read32(rect + 8) - ctx.read32(rect + 0)));
  const int32_t height = magnitude(static_cast<int32_t>(ctx.read32(rect + 12) - ctx.read32(rect + 4)));
  // Each size is halved separately: a screen 1024 wide and a window 301 wide give 512 - 150 = 362.
  // A window larger than the screen gets a negative position.
  const int32_t x = screen_width / 2 - width / 2;
  const int32_t y = screen_height / 2 - height / 2;
  return call_guest<Stdcall, SetWindowPosFn>(ctx, ctx.read32(kSetWindowPosSlot), window, kHwndTop, x, y, 0, 0,
                                             kSwpNoSizeShowWindow);
}

GUEST_BODY(CreateGdiFont)(GuestContext& ctx, uint32_t slot_out, int32_t height, int32_t width, int32_t weight,
                          int32_t italic, int32_t underline, int32_t strike_out, uint32_t face) {
  int32_t slot = 0;
  while (slot < kGdiFontCount && ctx.read32(gdi_font(slot) + kGdiFontInUse) != 0) ++slot;
  // With all 11 slots taken, nothing has been written yet and `slot_out` keeps its old value.
  if (slot == kGdiFontCount) return 0;
  const uint32_t record = gdi_font(slot);
  // The index goes out before the font exists, so after a failed creation it names a slot that is
  // still free. Callers must go by the result.
  ctx.write32(slot_out, static_cast<uint32_t>(slot));
  ctx.write32(record + kGdiFontInUse, 0);
  // Only the record is cut to 16 bits: a height of -12 is stored as 65524, while CreateFontA gets
  // the full signed value.
  ctx.write32(record + kGdiFontHeight, static_cast<uint32_t>(height) & 0xFFFFu);
  const uint32_t font = call_guest<Stdcall, CreateFontAFn>(
      ctx, ctx.read32(kCreateFontASlot), height, width, 0, 0, weight, static_cast<uint32_t>(italic),
      static_cast<uint32_t>(underline), static_cast<uint32_t>(strike_out), 0u, 0u, 0u, 0u, 0u, face);
  ctx.write32(record + kGdiFontHandle, font);
  if (font == 0) return 0;
  // Set only once the handle is known to be good, so a failed creation leaves the slot free for
  // the next call.
  ctx.write32(record + kGdiFontInUse, 1);
  return 1;
}

GUEST_BODY(DrawGdiFontText)(GuestContext& ctx, int32_t slot, uint32_t dc, uint32_t text, int32_t x, int32_t y) {
  if (!font_in_use(ctx, slot)) return 0;
  const uint32_t select = ctx.read32(kSelectObjectSlot);
  const uint32_t font = ctx.read32(gdi_font(slot) + kGdiFontHandle);
  const uint32_t replaced = call_guest<Stdcall, SelectObjectFn>(ctx, select, dc, font);
  call_guest<Stdcall, TextOutAFn>(ctx, ctx.read32(kTextOutASlot), dc, x, y, text,
                                  static_cast<int32_t>(guest_strlen(ctx, text)));
  // Puts back the object SelectObject replaced, so the context no longer holds this slot's font
  // when DeleteGdiFont deletes it.
  call_guest<Stdcall, SelectObjectFn>(ctx, select, dc, replaced);
  return 1;
}

GUEST_BODY(DeleteGdiFont)(GuestContext& ctx, int32_t slot) {
  if (slot < 0 || slot >= kGdiFontCount || ctx.read32(gdi_font(slot) + kGdiFontInUse) == 0) return 0;
  const uint32_t record = gdi_font(slot);
  // The slot is free from here on, whatever DeleteObject returns. The handle stays in the record
  // and is read from there for the call.
  ctx.write32(record + kGdiFontInUse, 0);
  return call_guest<Stdcall, DeleteObjectFn>(ctx, ctx.read32(kDeleteObjectSlot), ctx.read32(record + kGdiFontHandle));
}

}  // namespace game::exe
