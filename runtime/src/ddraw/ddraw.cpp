// Emulation of ddraw.dll: DirectDrawCreate, DirectDrawCreateClipper and the
// IDirectDraw, IDirectDraw2, IDirectDrawSurface, IDirectDrawClipper and
// IDirectDrawPalette methods. Surface pixels live in guest memory, so the
// game reads and writes them directly after a Lock; blits, fills, flips and
// palettes are done here.
#include "ddraw/ddraw.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "cpu/routine.h"
#include "com/com.h"
#include "ddraw/frame_pacing.h"
#include "host/heap.h"
#include "host/host_state.h"
#include "loader/imports.h"
#include "sys/fatal.h"

namespace recomp {

namespace {

constexpr uint32_t kDdOk = 0;
constexpr uint32_t kEFail = 0x80004005u;

constexpr uint32_t kSurfaceDescBytes = 108;
constexpr uint32_t kPixelFormatBytes = 32;
constexpr uint32_t kDescFlags = 0x100F;  // DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT
constexpr uint32_t kDdsdBackBufferCount = 0x20;
constexpr uint32_t kDdsCapsPrimarySurface = 0x200;
constexpr uint32_t kPixelFormatIndexed8 = 0x60;   // DDPF_PALETTEINDEXED8 | DDPF_RGB
constexpr uint32_t kPixelFormatRgb = 0x40;        // DDPF_RGB
constexpr uint32_t kCapsBltAndFill = 0x04000040;  // DDCAPS_BLT | DDCAPS_BLTCOLORFILL
constexpr uint32_t kBltColourFill = 0x400;
constexpr uint32_t kBltKeySource = 0x8000;
constexpr uint32_t kBltFastSourceKey = 0x1;
// No surface the guest heap could ever hold is larger. Sizes past it stop the
// run: their byte count would wrap in 32 bits, and the fill and the blits
// would then run past a block far smaller than the record says.
constexpr uint64_t kLargestSurfaceBytes = uint64_t{kHeapEnd} - kHeapStart;

DirectDrawState& state(GuestContext& ctx) { return ddraw_state(ctx); }

std::string address_text(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", address);
  return text;
}

SurfaceRecord& surface(GuestContext& ctx, uint32_t object) {
  DirectDrawState& s = state(ctx);
  auto it = s.surfaces.find(object);
  if (it == s.surfaces.end()) fatal("no surface at " + address_text(object));
  return it->second;
}

BlitRect read_rect(const GuestContext& ctx, uint32_t rect) {
  return {ctx.read32(rect), ctx.read32(rect + 4), ctx.read32(rect + 8), ctx.read32(rect + 12)};
}

BlitRect whole(const SurfaceRecord& r) { return {0, 0, r.width, r.height}; }

// The guest address of pixel (x, y); both lie inside the surface.
uint32_t pixel_address(const SurfaceRecord& r, uint32_t x, uint32_t y) {
  return r.pixels + static_cast<uint32_t>((uint64_t{y} * r.width + x) * r.bytes_per_pixel);
}

void write_pixel_format(GuestContext& ctx, uint32_t at, uint32_t bytes_per_pixel) {
  guest_fill(ctx, at, 0, kPixelFormatBytes);
  ctx.write32(at, kPixelFormatBytes);
  if (bytes_per_pixel == 1) {
    ctx.write32(at + 4, kPixelFormatIndexed8);
    ctx.write32(at + 12, 8);
  } else {
    ctx.write32(at + 4, kPixelFormatRgb);
    ctx.write32(at + 12, 16);
    ctx.write32(at + 16, 0xF800);
    ctx.write32(at + 20, 0x07E0);
    ctx.write32(at + 24, 0x001F);
  }
}

void write_surface_desc(GuestContext& ctx, uint32_t at, uint32_t width, uint32_t height, uint32_t bytes_per_pixel,
                        uint32_t pixels) {
  guest_fill(ctx, at, 0, kSurfaceDescBytes);
  ctx.write32(at, kSurfaceDescBytes);
  ctx.write32(at + 4, kDescFlags);
  ctx.write32(at + 8, height);
  ctx.write32(at + 12, width);
  ctx.write32(at + 16, width * bytes_per_pixel);
  ctx.write32(at + 36, pixels);
  write_pixel_format(ctx, at + 72, bytes_per_pixel);
}

// A surface object of the current display depth with zeroed pixel memory.
uint32_t new_surface(GuestContext& ctx, uint32_t width, uint32_t height) {
  DirectDrawState& s = state(ctx);
  const uint32_t bytes_per_pixel = s.display_depth / 8;
  const uint64_t bytes = uint64_t{width} * height * bytes_per_pixel;
  if (bytes > kLargestSurfaceBytes)
    fatal("the game asked for a surface of " + std::to_string(width) + " x " + std::to_string(height) +
          " pixels, too large for its memory");
  const uint32_t pixels = guest_alloc(ctx, static_cast<uint32_t>(bytes));
  guest_fill(ctx, pixels, 0, static_cast<uint32_t>(bytes));
  const uint32_t object = new_com_object(ctx, s.surface_vtable);
  SurfaceRecord r;
  r.width = width;
  r.height = height;
  r.pixels = pixels;
  r.bytes_per_pixel = bytes_per_pixel;
  s.surfaces[object] = r;
  return object;
}

// ---- shared by every interface ----

uint32_t QueryInterface(GuestContext& ctx, uint32_t self, uint32_t /*riid*/, uint32_t out) {
  // A null result pointer is skipped: writing the object through it would
  // leave a non-zero dword at guest address 0, and any later read through a
  // null pointer would then find an object there instead of 0.
  if (out != 0) ctx.write32(out, self);
  return kDdOk;
}

// ---- IDirectDrawPalette ----

void set_entries(GuestContext& ctx, uint32_t palette, uint32_t first, uint32_t count, uint32_t entries) {
  DirectDrawState& s = state(ctx);
  auto it = s.palettes.find(palette);
  if (it == s.palettes.end()) return;
  const uint32_t n = first >= 256 ? 0 : std::min(count, 256 - first);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = entries + 4 * i;
    it->second.colours[first + i] = {ctx.read8(entry), ctx.read8(entry + 1), ctx.read8(entry + 2)};
  }
}

uint32_t SetEntries(GuestContext& ctx, uint32_t self, uint32_t /*flags*/, uint32_t first, uint32_t count,
                    uint32_t entries) {
  set_entries(ctx, self, first, count, entries);
  return kDdOk;
}

uint32_t GetEntries(GuestContext& ctx, uint32_t self, uint32_t /*flags*/, uint32_t first, uint32_t count,
                    uint32_t entries) {
  DirectDrawState& s = state(ctx);
  auto it = s.palettes.find(self);
  if (it == s.palettes.end()) return kDdOk;
  const uint32_t n = first >= 256 ? 0 : std::min(count, 256 - first);
  for (uint32_t i = 0; i < n; ++i) {
    const auto& c = it->second.colours[first + i];
    ctx.write32(entries + 4 * i, uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16);
  }
  return kDdOk;
}

// ---- IDirectDrawSurface ----

void colour_fill(GuestContext& ctx, const SurfaceRecord& dest, BlitRect to, uint32_t colour) {
  const uint32_t bottom = std::min(dest.height, to.bottom);
  const uint32_t right = std::min(dest.width, to.right);
  for (uint32_t y = to.top; y < bottom; ++y) {
    for (uint32_t x = to.left; x < right; ++x) {
      if (dest.bytes_per_pixel == 1)
        ctx.write8(pixel_address(dest, x, y), static_cast<uint8_t>(colour));
      else
        ctx.write16(pixel_address(dest, x, y), static_cast<uint16_t>(colour));
    }
  }
}

uint32_t Blt(GuestContext& ctx, uint32_t self, uint32_t dest_rect, uint32_t source, uint32_t source_rect,
             uint32_t flags, uint32_t fx) {
  const SurfaceRecord& dest = surface(ctx, self);
  const BlitRect to = dest_rect != 0 ? read_rect(ctx, dest_rect) : whole(dest);
  if (flags & kBltColourFill) {
    colour_fill(ctx, dest, to, ctx.read32(fx + 80));
    return kDdOk;
  }
  if (source == 0) return kDdOk;
  const SurfaceRecord& from = surface(ctx, source);
  const BlitRect rect = source_rect != 0 ? read_rect(ctx, source_rect) : whole(from);
  surface_blit(ctx, dest, to.left, to.top, from, rect, (flags & kBltKeySource) != 0, from.colour_key);
  return kDdOk;
}

uint32_t BltFast(GuestContext& ctx, uint32_t self, uint32_t x, uint32_t y, uint32_t source, uint32_t source_rect,
                 uint32_t transfer) {
  const SurfaceRecord& dest = surface(ctx, self);
  const SurfaceRecord& from = surface(ctx, source);
  const BlitRect rect = source_rect != 0 ? read_rect(ctx, source_rect) : whole(from);
  surface_blit(ctx, dest, x, y, from, rect, (transfer & kBltFastSourceKey) != 0, from.colour_key);
  return kDdOk;
}

// The back buffer's memory becomes the shown one and the other way round;
// nothing is copied.
uint32_t Flip(GuestContext& ctx, uint32_t self, uint32_t /*override*/, uint32_t /*flags*/) {
  SurfaceRecord& front = surface(ctx, self);
  if (front.back_buffer != 0) std::swap(front.pixels, surface(ctx, front.back_buffer).pixels);
  DirectDrawState& s = state(ctx);
  ++s.flip_count;
  s.video_frame.reset();
  wait_next_frame(ctx);
  present_frame(ctx);
  return kDdOk;
}

uint32_t GetAttachedSurface(GuestContext& ctx, uint32_t self, uint32_t /*caps*/, uint32_t out) {
  const uint32_t back = surface(ctx, self).back_buffer;
  ctx.write32(out, back);
  return back != 0 ? kDdOk : kEFail;
}

uint32_t GetPixelFormat(GuestContext& ctx, uint32_t self, uint32_t format) {
  write_pixel_format(ctx, format, surface(ctx, self).bytes_per_pixel);
  return kDdOk;
}

void describe(GuestContext& ctx, uint32_t object, uint32_t desc) {
  const SurfaceRecord& r = surface(ctx, object);
  write_surface_desc(ctx, desc, r.width, r.height, r.bytes_per_pixel, r.pixels);
}

uint32_t GetSurfaceDesc(GuestContext& ctx, uint32_t self, uint32_t desc) {
  describe(ctx, self, desc);
  return kDdOk;
}

// Always the whole surface, whatever rectangle was asked for.
uint32_t Lock(GuestContext& ctx, uint32_t self, uint32_t /*rect*/, uint32_t desc, uint32_t /*flags*/,
              uint32_t /*event*/) {
  describe(ctx, self, desc);
  return kDdOk;
}

uint32_t SetColorKey(GuestContext& ctx, uint32_t self, uint32_t /*flags*/, uint32_t key) {
  // A surface without a record stops the run here as in every other surface
  // method, with the object's address named, so the report shows which one.
  SurfaceRecord& r = surface(ctx, self);
  if (key != 0) r.colour_key = static_cast<uint16_t>(ctx.read32(key));
  return kDdOk;
}

// Whichever surface it is set on, the palette becomes the screen's.
uint32_t SetPalette(GuestContext& ctx, uint32_t /*self*/, uint32_t palette) {
  if (palette != 0) state(ctx).screen_palette = palette;
  return kDdOk;
}

// ---- IDirectDraw ----

uint32_t CreateClipper(GuestContext& ctx, uint32_t /*self*/, uint32_t /*flags*/, uint32_t out, uint32_t /*outer*/) {
  ctx.write32(out, new_com_object(ctx, state(ctx).clipper_vtable));
  return kDdOk;
}

uint32_t CreatePalette(GuestContext& ctx, uint32_t /*self*/, uint32_t /*flags*/, uint32_t colours, uint32_t out,
                       uint32_t /*outer*/) {
  DirectDrawState& s = state(ctx);
  const uint32_t object = new_com_object(ctx, s.palette_vtable);
  s.palettes[object] = PaletteRecord{};
  if (colours != 0) set_entries(ctx, object, 0, 256, colours);
  ctx.write32(out, object);
  return kDdOk;
}

uint32_t CreateSurface(GuestContext& ctx, uint32_t /*self*/, uint32_t desc, uint32_t out, uint32_t /*outer*/) {
  DirectDrawState& s = state(ctx);
  uint32_t object;
  if (ctx.read32(desc + 104) & kDdsCapsPrimarySurface) {
    object = new_surface(ctx, s.display_width, s.display_height);
    s.primary = object;
    // One back buffer, whatever count was asked for.
    if (ctx.read32(desc + 4) & kDdsdBackBufferCount) {
      const uint32_t back = new_surface(ctx, s.display_width, s.display_height);
      s.surfaces.at(object).back_buffer = back;
    }
  } else {
    object = new_surface(ctx, ctx.read32(desc + 12), ctx.read32(desc + 8));
  }
  ctx.write32(out, object);
  return kDdOk;
}

// Offers the two 640 x 480 modes, 8 and then 16 bits, until the callback
// answers 0 (DDENUMRET_CANCEL).
uint32_t EnumDisplayModes(GuestContext& ctx, uint32_t /*self*/, uint32_t /*flags*/, uint32_t /*filter*/,
                          uint32_t context, uint32_t callback) {
  const uint32_t desc = guest_alloc(ctx, kSurfaceDescBytes);
  for (uint32_t bytes_per_pixel : {1u, 2u}) {
    write_surface_desc(ctx, desc, 640, 480, bytes_per_pixel, 0);
    if (call_from_host<Stdcall, uint32_t(uint32_t, uint32_t)>(ctx, callback, desc, context) == 0) break;
  }
  guest_free(ctx, desc);
  return kDdOk;
}

void fill_caps(GuestContext& ctx, uint32_t caps) {
  if (caps == 0) return;
  const uint32_t size = ctx.read32(caps);
  if (size > 4) guest_fill(ctx, caps + 4, 0, size - 4);
  ctx.write32(caps + 4, kCapsBltAndFill);
}

uint32_t GetCaps(GuestContext& ctx, uint32_t /*self*/, uint32_t driver, uint32_t emulation) {
  fill_caps(ctx, driver);
  fill_caps(ctx, emulation);
  return kDdOk;
}

// Pops the newer form's six dwords in either table; refresh rate and flags
// are not read.
uint32_t SetDisplayMode(GuestContext& ctx, uint32_t /*self*/, uint32_t width, uint32_t height, uint32_t depth,
                        uint32_t /*refresh*/, uint32_t /*flags*/) {
  DirectDrawState& s = state(ctx);
  s.display_width = width;
  s.display_height = height;
  s.display_depth = depth == 8 ? 8 : 16;
  return kDdOk;
}

// ---- the exported functions ----

// DirectDrawCreate(lpGUID, lplpDD, pUnkOuter)
uint32_t DirectDrawCreate(GuestContext& ctx, uint32_t /*guid*/, uint32_t out, uint32_t /*outer*/) {
  build_ddraw_vtables(ctx);
  ctx.write32(out, new_com_object(ctx, state(ctx).direct_draw_vtable));
  return kDdOk;
}

// DirectDrawCreateClipper(dwFlags, lplpDDClipper, pUnkOuter)
uint32_t DirectDrawCreateClipper(GuestContext& ctx, uint32_t /*flags*/, uint32_t out, uint32_t /*outer*/) {
  build_ddraw_vtables(ctx);
  ctx.write32(out, new_com_object(ctx, state(ctx).clipper_vtable));
  return kDdOk;
}

const std::vector<ComMethodEntry>& common_entries() {
  static const std::vector<ComMethodEntry> entries = {
      {0x00, 3, emulated<Stdcall, QueryInterface>},
      {0x04, 1, constant_answer<1, 1>},  // AddRef: no reference counts
      {0x08, 1, constant_answer<1, 0>},  // Release: nothing is freed
  };
  return entries;
}

std::vector<ComMethodEntry> with_common(std::initializer_list<ComMethodEntry> own) {
  std::vector<ComMethodEntry> entries = common_entries();
  entries.insert(entries.end(), own);
  return entries;
}

}  // namespace

std::shared_ptr<DirectDrawState> ddraw_state_new(uint64_t created_ns) {
  auto s = std::make_shared<DirectDrawState>();
  s->last_frame_ns = created_ns;
  s->previous_deadline_ns = created_ns;
  return s;
}

DirectDrawState& ddraw_state(GuestContext& ctx) {
  HostState& host = *ctx.host;
  if (!host.ddraw) {
    host.ddraw = ddraw_state_new(host.clocks.start_ns);
    ScreenSource& screen = screen_source(host);
    HostState* h = &host;
    GuestContext* c = &ctx;
    screen.ddraw_pictures = [h] { return h->ddraw ? h->ddraw->flip_count : 0; };
    screen.last_frame_ns = [h] { return h->ddraw ? h->ddraw->last_frame_ns : 0; };
    screen.ddraw_picture = [c] { return ddraw_screen_pixels(*c); };
  }
  return *host.ddraw;
}

void build_ddraw_vtables(GuestContext& ctx) {
  DirectDrawState& s = state(ctx);
  if (s.direct_draw_vtable != 0) return;
  const std::vector<ComMethodEntry> direct_draw = with_common({
      {0x10, 4, emulated<Stdcall, CreateClipper>},
      {0x14, 5, emulated<Stdcall, CreatePalette>},
      {0x18, 4, emulated<Stdcall, CreateSurface>},
      {0x20, 5, emulated<Stdcall, EnumDisplayModes>},
      {0x28, 1, constant_answer<1, 0>},  // FlipToGDISurface
      {0x2C, 3, emulated<Stdcall, GetCaps>},
      {0x4C, 1, constant_answer<1, 0>},  // RestoreDisplayMode
      {0x50, 3, constant_answer<3, 0>},  // SetCooperativeLevel
      {0x54, 6, emulated<Stdcall, SetDisplayMode>},
      {0x58, 3, constant_answer<3, 0>},  // WaitForVerticalBlank: no wait
  });
  s.direct_draw_vtable = build_com_vtable(ctx, "IDirectDraw", 23, direct_draw);
  s.direct_draw2_vtable = build_com_vtable(ctx, "IDirectDraw2", 24, direct_draw);
  s.surface_vtable = build_com_vtable(ctx, "IDirectDrawSurface", 36,
                                      with_common({
                                          {0x14, 6, emulated<Stdcall, Blt>},
                                          {0x1C, 6, emulated<Stdcall, BltFast>},
                                          {0x2C, 3, emulated<Stdcall, Flip>},
                                          {0x30, 3, emulated<Stdcall, GetAttachedSurface>},
                                          {0x34, 2, constant_answer<2, 0>},  // GetBltStatus
                                          {0x48, 2, constant_answer<2, 0>},  // GetFlipStatus
                                          {0x54, 2, emulated<Stdcall, GetPixelFormat>},
                                          {0x58, 2, emulated<Stdcall, GetSurfaceDesc>},
                                          {0x60, 1, constant_answer<1, 0>},  // IsLost: never lost
                                          {0x64, 5, emulated<Stdcall, Lock>},
                                          {0x6C, 1, constant_answer<1, 0>},  // Restore
                                          {0x70, 2, constant_answer<2, 0>},  // SetClipper
                                          {0x74, 3, emulated<Stdcall, SetColorKey>},
                                          {0x7C, 2, emulated<Stdcall, SetPalette>},
                                          {0x80, 2, constant_answer<2, 0>},  // Unlock: the pixels are in place
                                      }));
  s.clipper_vtable =
      build_com_vtable(ctx, "IDirectDrawClipper", 9, with_common({{0x20, 3, constant_answer<3, 0>}}));  // SetHWnd
  s.palette_vtable = build_com_vtable(ctx, "IDirectDrawPalette", 7,
                                      with_common({
                                          {0x10, 5, emulated<Stdcall, GetEntries>},
                                          {0x18, 5, emulated<Stdcall, SetEntries>},
                                      }));
}

void surface_blit(GuestContext& ctx, const SurfaceRecord& dest, uint32_t x, uint32_t y, const SurfaceRecord& source,
                  BlitRect from, bool keyed, uint16_t key) {
  if (from.left >= from.right || from.top >= from.bottom) return;
  const auto room = [](uint32_t size, uint32_t at) { return size > at ? size - at : 0u; };
  const uint32_t rows = std::min({from.bottom - from.top, room(source.height, from.top), room(dest.height, y)});
  const uint32_t columns = std::min({from.right - from.left, room(source.width, from.left), room(dest.width, x)});
  if (rows == 0 || columns == 0) return;
  const uint32_t in_size = source.bytes_per_pixel, out_size = dest.bytes_per_pixel;
  const uint32_t row_bytes = columns * in_size;
  for (uint32_t i = 0; i < rows; ++i) {
    const uint32_t in = pixel_address(source, from.left, from.top + i);
    const uint32_t out = pixel_address(dest, x, y + i);
    // A plain copy that can't read a pixel this row has already written
    // moves the row at once; it gives what the pixel-by-pixel copy gives.
    if (!keyed && in_size == out_size && (out <= in || out - in >= row_bytes)) {
      guest_copy(ctx, out, in, row_bytes);
      continue;
    }
    for (uint32_t k = 0; k < columns; ++k) {
      const uint16_t value = in_size == 1 ? ctx.read8(in + k) : ctx.read16(in + 2 * k);
      if (keyed && value == key) continue;
      if (out_size == 1)
        ctx.write8(out + k, static_cast<uint8_t>(value));
      else
        ctx.write16(out + 2 * k, value);
    }
  }
}

GuestFn ddraw_resolve(std::string_view name) {
  if (name == "DirectDrawCreate") return emulated<Stdcall, DirectDrawCreate>;
  if (name == "DirectDrawCreateClipper") return emulated<Stdcall, DirectDrawCreateClipper>;
  return nullptr;
}

}  // namespace recomp
