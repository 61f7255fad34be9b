/*
 * Keeps a table of memory device contexts, each with an 8-bit bitmap selected into it, and one
 * logical palette, all held in guest memory and driven through guest calls to GDI. InitDibTable
 * must clear the in-use flags before BuildDibSection searches them for a free slot.
 * CreateGdiPalette fills the logical palette and the DIB colour table together. SetDibColours
 * later copies that table into a slot, and RealizeGdiPalette selects the stored palette handle
 * into a device context, so both rely on CreateGdiPalette having run.
 */
#include "exe/display/gdi.h"

#include "exe/display/presentation.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "loader/imports.h"

namespace game::exe {

namespace {

constexpr uint32_t kDibRgbColours = 0;
constexpr uint32_t kNoCollapse = 4;  // PC_NOCOLLAPSE
constexpr uint32_t kGdiError = 0xFFFFFFFFu;
// A 40-byte bitmap header followed by 256 four-byte colours: 1064 bytes.
constexpr uint32_t kBitmapInfoSize = 40 + 256 * 4;

uint32_t gdi32(GuestContext& ctx, const char* function) { return import_slot_address(ctx, "gdi32.dll", function); }

uint32_t select_object(GuestContext& ctx, uint32_t dc, uint32_t object) {
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, ctx.read32(kSelectObjectSlot), dc, object);
}
uint32_t delete_object(GuestContext& ctx, uint32_t object) {
  return call_guest<Stdcall, uint32_t(uint32_t)>(ctx, ctx.read32(kDeleteObjectSlot), object);
}
uint32_t delete_dc(GuestContext& ctx, uint32_t dc) {
  return call_guest<Stdcall, uint32_t(uint32_t)>(ctx, gdi32(ctx, "DeleteDC"), dc);
}
uint32_t select_palette(GuestContext& ctx, uint32_t dc, uint32_t palette) {
  return call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t)>(ctx, gdi32(ctx, "SelectPalette"), dc, palette,
                                                                      0u);
}

// Serves two byte orders: the logical palette takes red, green, blue, flags, while the DIB colour
// table takes blue, green, red, 0.
void set_entry(GuestContext& ctx, uint32_t at, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  ctx.write8(at, a);
  ctx.write8(at + 1, b);
  ctx.write8(at + 2, c);
  ctx.write8(at + 3, d);
}

}  // namespace

GUEST_BODY(InitDibTable)(GuestContext& ctx) {
  for (int32_t slot = 0; slot < kDibSectionCount; ++slot) ctx.write32(dib_section(slot) + kDibSectionInUse, 0);
}

GUEST_BODY(BuildDibSection)(GuestContext& ctx, uint32_t slot_out, int32_t width, int32_t height) {
  int32_t slot = 0;
  while (slot < kDibSectionCount && ctx.read32(dib_section(slot) + kDibSectionInUse) != 0) ++slot;
  if (slot == kDibSectionCount) return 0;
  // The slot number is written before any GDI call, so a caller can find it changed even when the
  // result is 0.
  ctx.write32(slot_out, static_cast<uint32_t>(slot));
  const uint32_t record = dib_section(slot);

  GuestFrame frame(ctx);
  const uint32_t info = frame.alloc(kBitmapInfoSize);
  // Only the header needs clearing, as the loop below writes all 256 colours. The fields left at 0
  // mean uncompressed pixels and, at 8 bits, a full table of 256 colours.
  guest_fill(ctx, info, 0, 40);
  ctx.write32(info + 0, 40);
  ctx.write32(info + 4, static_cast<uint32_t>(width));
  // For example, a height of 480 is stored as 0xFFFFFE20, which is -480.
  ctx.write32(info + 8, static_cast<uint32_t>(-height));  // negative: top row first
  ctx.write16(info + 12, 1);
  ctx.write16(info + 14, 8);
  for (uint32_t i = 0; i < 256; ++i)
    set_entry(ctx, info + 40 + 4 * i, static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0, 0);

  const uint32_t dc = call_guest<Stdcall, uint32_t(uint32_t)>(ctx, gdi32(ctx, "CreateCompatibleDC"), 0u);
  ctx.write32(record + kDibSectionDc, dc);
  if (dc == 0) return 0;
  // GDI stores the address of the pixels straight into the slot's record, through the pointer
  // passed as the fourth argument.
  const uint32_t bitmap = call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, gdi32(ctx, "CreateDIBSection"), dc, info, kDibRgbColours, record + kDibSectionPixels, 0u, 0u);
  ctx.write32(record + kDibSectionBitmap, bitmap);
  if (bitmap == 0) {
    debug_log(ctx, "gdi", "CreateDIBSection failed");
    delete_dc(ctx, dc);
    return 0;
  }
  // The replaced bitmap is kept because ReleaseDibSection has to select it again before the
  // section can be deleted.
  const uint32_t replaced = select_object(ctx, dc, bitmap);
  ctx.write32(record + kDibSectionReplaced, replaced);
  if (replaced == 0) {
    debug_log(ctx, "gdi", "SelectObject failed");
    delete_object(ctx, bitmap);
    delete_dc(ctx, dc);
    return 0;
  }
  // Set only once every GDI call has succeeded. The failure paths above leave the flag at 0, so
  // the next call can take the same slot.
  ctx.write32(record + kDibSectionInUse, 1);
  ctx.write32(record + kDibSectionHeight, static_cast<uint32_t>(height));
  ctx.write32(record + kDibSectionWidth, static_cast<uint32_t>(width));
  ctx.write32(record + kDibSectionPixelCount, static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
  return 1;
}

int32_t ReleaseDibSection(GuestContext& ctx, int32_t slot) {
  if (slot < 0 || slot >= kDibSectionCount) return 0;
  const uint32_t record = dib_section(slot);
  if (ctx.read32(record + kDibSectionInUse) == 0) return 0;
  const uint32_t dc = ctx.read32(record + kDibSectionDc);
  // GDI does not delete a bitmap properly while it is selected into a device context, so the old
  // one goes back first.
  if (select_object(ctx, dc, ctx.read32(record + kDibSectionReplaced)) == 0) return 0;
  if (delete_dc(ctx, dc) == 0) return 0;
  if (delete_object(ctx, ctx.read32(record + kDibSectionBitmap)) == 0) return 0;
  ctx.write32(record + kDibSectionInUse, 0);
  return 1;
}

GUEST_BODY(ReleaseAllDibSections)(GuestContext& ctx) {
  // Results are ignored: a slot that fails to release does not stop the later ones.
  for (int32_t slot = 0; slot < kDibSectionCount; ++slot)
    if (ctx.read32(dib_section(slot) + kDibSectionInUse) != 0) ReleaseDibSection(ctx, slot);
}

GUEST_BODY(CreateGdiPalette)(GuestContext& ctx, uint32_t palette) {
  ctx.write16(kGdiLogicalPalette, 0x300);
  ctx.write16(kGdiLogicalPalette + 2, 256);
  const uint32_t entries = kGdiLogicalPalette + 4;
  for (uint32_t j = 1; j <= 254; ++j) {
    // Entries start 4 bytes into the record, so colour 1 is read from offset 8.
    const uint32_t from = palette + 4 + 4 * j;
    const uint8_t red = ctx.read8(from), green = ctx.read8(from + 1), blue = ctx.read8(from + 2);
    set_entry(ctx, entries + 4 * j, red, green, blue, kNoCollapse);
    set_entry(ctx, kGdiColourTable + 4 * j, blue, green, red, 0);
  }
  set_entry(ctx, entries, 0, 0, 0, 0);
  set_entry(ctx, kGdiColourTable, 0, 0, 0, 0);
  set_entry(ctx, entries + 4 * 255, 255, 255, 255, 0);
  set_entry(ctx, kGdiColourTable + 4 * 255, 255, 255, 255, 0);

  const uint32_t window_dc = ctx.read32(kMainWindowDC);
  using GetEntriesFn = uint32_t(uint32_t, uint32_t, uint32_t, uint32_t);
  const uint32_t get_entries = gdi32(ctx, "GetSystemPaletteEntries");
  // Overwrites entries 0..9 of the logical palette, and the next call 246..255, including the
  // black and white set above. The DIB colour table is not touched and keeps the caller's colours
  // there.
  call_guest<Stdcall, GetEntriesFn>(ctx, get_entries, window_dc, 0u, 10u, entries);
  call_guest<Stdcall, GetEntriesFn>(ctx, get_entries, window_dc, 246u, 10u, entries + 4 * 246);

  const uint32_t handle = call_guest<Stdcall, uint32_t(uint32_t)>(ctx, gdi32(ctx, "CreatePalette"), kGdiLogicalPalette);
  ctx.write32(kGdiPaletteHandle, handle);
  if (handle == 0) return 0;
  const uint32_t replaced = select_palette(ctx, window_dc, handle);
  // Stored even when 0; ReleaseGdiPalette passes this handle back to SelectPalette.
  ctx.write32(kGdiReplacedPalette, replaced);
  return replaced != 0 ? 1 : 0;
}

GUEST_BODY(ReleaseGdiPalette)(GuestContext& ctx) {
  // The game's palette must leave the device context before it is deleted; if that selection
  // fails, nothing is deleted.
  if (select_palette(ctx, ctx.read32(kMainWindowDC), ctx.read32(kGdiReplacedPalette)) == 0) return 0;
  return delete_object(ctx, ctx.read32(kGdiPaletteHandle)) != 0 ? 1 : 0;
}

GUEST_BODY(SetDibColours)(GuestContext& ctx, int32_t slot, int32_t, int32_t) {
  // Only the slots BuildDibSection handed out have a device context to set:
  // a number past the table would take its context from beyond it, and a
  // released slot still holds a deleted one, whose handle may by now name
  // another object.
  if (slot < 0 || slot >= kDibSectionCount || ctx.read32(dib_section(slot) + kDibSectionInUse) == 0) return 0;
  const uint32_t set = call_guest<Stdcall, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>(
      ctx, gdi32(ctx, "SetDIBColorTable"), ctx.read32(dib_section(slot) + kDibSectionDc), 0u, 255u, kGdiColourTable);
  return set != 0 ? 1 : 0;
}

GUEST_BODY(RealizeGdiPalette)(GuestContext& ctx, uint32_t dc) {
  if (select_palette(ctx, dc, ctx.read32(kGdiPaletteHandle)) == 0) return 0;
  const uint32_t realized = call_guest<Stdcall, uint32_t(uint32_t)>(ctx, ctx.read32(kRealizePaletteSlot), dc);
  // RealizePalette answers the number of entries it remapped, so 0 still counts as success and
  // only the error value fails.
  return realized != kGdiError ? 1 : 0;
}

}  // namespace game::exe
