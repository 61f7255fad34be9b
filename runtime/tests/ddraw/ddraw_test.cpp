// DirectDraw objects as the game reaches them through their method tables:
// the tables and their slots, display modes, surfaces and Lock, flips, blits
// with and without a colour key, colour fills and palettes.
#include "display_test.h"
#include "host/heap.h"
#include "video/video.h"

namespace {
using namespace recomp;
using namespace recomp::display_test;
using ::testing::ElementsAre;

// Calls DirectDraw objects through their method tables with method(object, offset, arguments),
// then checks the answer, the guest memory written and the host's records in host().ddraw.
// Surfaces take their depth from the display mode at the moment they are made, so set_mode has to
// come before the surface it is meant for. Tests often write and read pixels straight in surface
// memory through put and row, without a Lock. Addresses such as kOut and kRect are reused, so a
// result must be read before the next call overwrites it.
class DDrawTest : public DisplayTest {
 protected:
  // The surface's pixels as the game would read them after a Lock.
  std::vector<uint32_t> row(uint32_t surface, uint32_t y, uint32_t from, uint32_t count) {
    const SurfaceRecord& r = record(surface);
    std::vector<uint32_t> out;
    for (uint32_t x = from; x < from + count; ++x) {
      // Rows are packed without padding. On a 640 pixel wide, 16-bit surface, pixel (3, 2) is (2 *
      // 640 + 3) * 2 = 2566 bytes into the memory.
      const uint32_t at = r.pixels + (y * r.width + x) * r.bytes_per_pixel;
      out.push_back(r.bytes_per_pixel == 1 ? ctx.read8(at) : ctx.read16(at));
    }
    return out;
  }
  // An 8-bit surface keeps only the low byte of the value. x must stay below the width, because a
  // larger one addresses the next row.
  void put(uint32_t surface, uint32_t x, uint32_t y, uint16_t value) {
    const SurfaceRecord& r = record(surface);
    const uint32_t at = r.pixels + (y * r.width + x) * r.bytes_per_pixel;
    if (r.bytes_per_pixel == 1)
      ctx.write8(at, static_cast<uint8_t>(value));
    else
      ctx.write16(at, value);
  }
  // Values go in from x = 0, so the list may be no longer than the surface is wide.
  void fill_row(uint32_t surface, uint32_t y, std::initializer_list<uint16_t> values) {
    uint32_t x = 0;
    for (uint16_t v : values) put(surface, x++, y, v);
  }
  // Right and bottom are exclusive: 0, 0, 4, 1 covers four pixels of a single row.
  void plant_rect(uint32_t at, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    plant_dwords(at, {left, top, right, bottom});
  }
  // An object's first dword is the address of its method table, and each table entry used here is
  // kImportSlotBase plus an index. Taking the base off gives the place in ctx.import_slots where
  // the method's name is kept.
  uint32_t slot_name_index(uint32_t object, uint32_t offset) {
    return ctx.read32(ctx.read32(object) + offset) - kImportSlotBase;
  }
};

TEST_F(DDrawTest, TablesAreBuiltOnceWithNamedSlots) {
  const uint32_t a = direct_draw();
  EXPECT_EQ(stdcall(ddraw_resolve("DirectDrawCreate"), "DirectDrawCreate", 0u, kOut, 0u), 0u);
  const uint32_t b = ctx.read32(kOut);
  EXPECT_NE(a, b);
  const DirectDrawState& s = *host().ddraw;
  // Both objects point at the same table, so creating a second DirectDraw object must not build
  // another one.
  EXPECT_EQ(ctx.read32(a), s.direct_draw_vtable);
  EXPECT_EQ(ctx.read32(b), s.direct_draw_vtable);
  EXPECT_NE(s.direct_draw2_vtable, 0u);
  EXPECT_EQ(ctx.import_slots[slot_name_index(a, kSetDisplayMode)].name, "IDirectDraw method 0x54");
  // Slot 23 is at byte offset 23 * 4 = 92, the 0x5c in the expected name.
  EXPECT_EQ(ctx.import_slots[ctx.read32(s.direct_draw2_vtable + 23 * 4) - kImportSlotBase].name,
            "IDirectDraw2 method 0x5c");
  EXPECT_EQ(ctx.import_slots[ctx.read32(s.palette_vtable) - kImportSlotBase].name, "IDirectDrawPalette method 0x0");

  EXPECT_EQ(stdcall(ddraw_resolve("DirectDrawCreateClipper"), "DirectDrawCreateClipper", 0u, kOut, 0u), 0u);
  const uint32_t clipper = ctx.read32(kOut);
  EXPECT_EQ(ctx.read32(clipper), s.clipper_vtable);
  EXPECT_EQ(method(clipper, 0x20, 0x104u, 0u), 0u);  // SetHWnd
  EXPECT_EQ(method(a, kCreateClipper, 0u, kOut, 0u), 0u);
  EXPECT_EQ(ctx.read32(ctx.read32(kOut)), s.clipper_vtable);
  EXPECT_EQ(ddraw_resolve("DirectDrawEnumerateA"), nullptr);
}

TEST_F(DDrawTest, AClipperMadeBeforeAnyDirectDrawHasItsTable) {
  EXPECT_EQ(stdcall(ddraw_resolve("DirectDrawCreateClipper"), "DirectDrawCreateClipper", 0u, kOut, 0u), 0u);
  const uint32_t clipper = ctx.read32(kOut);
  // Creating the clipper has to set up the shared state by itself. The test stops here if it
  // didn't, because the next lines dereference it.
  ASSERT_NE(host().ddraw, nullptr);
  EXPECT_NE(host().ddraw->clipper_vtable, 0u);
  EXPECT_EQ(ctx.read32(clipper), host().ddraw->clipper_vtable);
  EXPECT_EQ(method(clipper, 0x20, 0x104u, 0u), 0u);  // SetHWnd
}

TEST_F(DDrawTest, CommonMethodsAnswerTheObjectItselfAndNoOpMethodsSOk) {
  const uint32_t surface = offscreen(4, 4);
  const uint32_t palette = create_palette(0);
  for (uint32_t object : {direct_draw(), surface, palette}) {
    // Clearing the output first keeps the answer for the previous object from passing as this
    // one's.
    plant32(kOut2, 0);
    EXPECT_EQ(method(object, kQueryInterface, kScratch + 0x800, kOut2), 0u);
    EXPECT_EQ(ctx.read32(kOut2), object);
    // These are fixed answers, not a count: a new object counted from 1 would give 2 here and 1 on
    // the Release that follows.
    EXPECT_EQ(method(object, kAddRef), 1u);
    EXPECT_EQ(method(object, kRelease), 0u);
  }
  EXPECT_TRUE(host().ddraw->surfaces.contains(surface));  // Release frees nothing
  EXPECT_EQ(method(surface, kIsLost), 0u);
  // The methods that only answer S_OK, each taking its own arguments off the stack.
  const uint32_t dd = direct_draw();
  EXPECT_EQ(method(dd, 0x28), 0u);                 // FlipToGDISurface
  EXPECT_EQ(method(dd, 0x4C), 0u);                 // RestoreDisplayMode
  EXPECT_EQ(method(dd, 0x50, 0x104u, 0x11u), 0u);  // SetCooperativeLevel
  EXPECT_EQ(method(dd, 0x58, 1u, 0u), 0u);         // WaitForVerticalBlank
  EXPECT_EQ(method(surface, 0x34, 0x200u), 0u);    // GetBltStatus
  EXPECT_EQ(method(surface, 0x48, 0x200u), 0u);    // GetFlipStatus
  EXPECT_EQ(method(surface, 0x6C), 0u);            // Restore
  EXPECT_EQ(method(surface, 0x70, 0u), 0u);        // SetClipper
  EXPECT_EQ(method(surface, 0x80, 0u), 0u);        // Unlock
}

TEST_F(DDrawTest, MethodsWithoutEmulationStopTheRunByName) {
  const uint32_t surface = offscreen(4, 4);
  // A method that isn't emulated still has a slot in the table. Calling it ends the run with the
  // interface and the byte offset in the message, which tells a maintainer what to add.
  EXPECT_FATAL(method(direct_draw(), 0x30, kOut), "the runtime doesn't have IDirectDraw method 0x30 yet");
  EXPECT_FATAL(method(surface, 0x44, kOut), "the runtime doesn't have IDirectDrawSurface method 0x44 yet");
}

TEST_F(DDrawTest, LockDescribesTheSurfaceInTheDisplayDepth) {
  struct Case {
    // The pitch is in bytes, 640 times the bytes per pixel. The colour masks are 0 at 8 bits
    // because those pixels are palette indexes.
    uint32_t depth, bytes, pitch, format_flags, bits, red, green, blue;
  } cases[] = {
      {8, 1, 640, 0x60, 8, 0, 0, 0},
      {16, 2, 1280, 0x40, 16, 0xF800, 0x07E0, 0x001F},
      {24, 2, 1280, 0x40, 16, 0xF800, 0x07E0, 0x001F},  // anything but 8 is 16
  };
  for (const Case& c : cases) {
    set_mode(c.depth);
    const uint32_t p = primary(false);
    EXPECT_EQ(record(p).bytes_per_pixel, c.bytes) << c.depth;
    // The filler covers all 108 bytes of the record, so a field that Lock fails to write shows up
    // as 0xCCCCCCCC instead of passing as zero.
    for (uint32_t i = 0; i < 108; i += 4) plant32(kLockDesc + i, 0xCCCCCCCC);
    EXPECT_EQ(method(p, kLock, 0u, kLockDesc, 1u, 0u), 0u);
    EXPECT_EQ(ctx.read32(kLockDesc), 108u);
    EXPECT_EQ(ctx.read32(kLockDesc + 4), 0x100Fu);
    EXPECT_EQ(ctx.read32(kLockDesc + 8), 480u);
    EXPECT_EQ(ctx.read32(kLockDesc + 12), 640u);
    EXPECT_EQ(ctx.read32(kLockDesc + 16), c.pitch) << c.depth;
    EXPECT_EQ(ctx.read32(kLockDesc + 20), 0u);  // the rest is zeroed
    EXPECT_EQ(ctx.read32(kLockDesc + 36), pixels(p));
    // The pixel format is a 32-byte record nested at offset 72 and starts with its own size. Its
    // bit count is therefore at 72 + 12 = 84 and its red mask at 72 + 16 = 88, and GetPixelFormat
    // below gives the same record on its own.
    EXPECT_EQ(ctx.read32(kLockDesc + 72), 32u);
    EXPECT_EQ(ctx.read32(kLockDesc + 76), c.format_flags);
    EXPECT_EQ(ctx.read32(kLockDesc + 84), c.bits);
    EXPECT_EQ(ctx.read32(kLockDesc + 88), c.red);
    EXPECT_EQ(ctx.read32(kLockDesc + 92), c.green);
    EXPECT_EQ(ctx.read32(kLockDesc + 96), c.blue);
    EXPECT_EQ(ctx.read32(kLockDesc + 104), 0u);
    EXPECT_EQ(method(p, kUnlock, 0u), 0u);

    for (uint32_t i = 0; i < 32; i += 4) plant32(kOut + 0x40 + i, 0xCCCCCCCC);
    EXPECT_EQ(method(p, kGetPixelFormat, kOut + 0x40), 0u);
    EXPECT_EQ(ctx.read32(kOut + 0x40 + 4), c.format_flags);
    EXPECT_EQ(ctx.read32(kOut + 0x40 + 16), c.red);
    EXPECT_EQ(ctx.read32(kOut + 0x40 + 28), 0u);
  }
  // Surfaces keep the depth they were made with.
  EXPECT_EQ(host().ddraw->display_depth, 16u);
}

TEST_F(DDrawTest, PrimaryGetsOneBackBufferWhateverTheCount) {
  // Two back buffers are asked for and one is made, so the surface map below holds two entries:
  // the primary and its back buffer.
  const uint32_t p = primary(true, 2);
  EXPECT_EQ(host().ddraw->primary, p);
  plant32(kOut2, 0xDEAD);
  EXPECT_EQ(method(p, kGetAttachedSurface, 4u, kOut2), 0u);
  const uint32_t back = ctx.read32(kOut2);
  EXPECT_EQ(record(p).back_buffer, back);
  EXPECT_EQ(record(back).width, 640u);
  EXPECT_EQ(record(back).back_buffer, 0u);
  EXPECT_EQ(host().ddraw->surfaces.size(), 2u);
  // The marker proves that the failing call writes its output too: GetAttachedSurface on a back
  // buffer answers E_FAIL and stores 0 over 0xDEAD.
  plant32(kOut2, 0xDEAD);
  EXPECT_EQ(method(back, kGetAttachedSurface, 4u, kOut2), 0x80004005u);
  EXPECT_EQ(ctx.read32(kOut2), 0u);

  // A second primary takes over; the first keeps its record.
  const uint32_t second = primary(false);
  EXPECT_EQ(host().ddraw->primary, second);
  EXPECT_TRUE(host().ddraw->surfaces.contains(p));
  EXPECT_EQ(record(second).back_buffer, 0u) << "none without DDSD_BACKBUFFERCOUNT";
  // The three are the first primary, its back buffer and the second primary.
  EXPECT_EQ(host().ddraw->surfaces.size(), 3u);
}

TEST_F(DDrawTest, OffscreenSurfacesTakeTheSizeAndStartZeroed) {
  // A block of the same size class that held other data comes back zeroed.
  const uint32_t used = guest_alloc(ctx, 24 * 10 * 2);
  guest_fill(ctx, used, 0xAB, 24 * 10 * 2);
  guest_free(ctx, used);
  plant_surface_desc(0x1, 24, 10, 0x40);  // width and height flags not set: read all the same
  EXPECT_EQ(method(direct_draw(), kCreateSurface, kDesc, kOut, 0u), 0u);
  const uint32_t s = ctx.read32(kOut);
  EXPECT_EQ(record(s).width, 24u);
  EXPECT_EQ(record(s).height, 10u);
  EXPECT_EQ(record(s).colour_key, 0u);
  for (uint32_t i = 0; i < 24 * 10 * 2; ++i) ASSERT_EQ(ctx.read8(pixels(s) + i), 0u) << i;
  plant32(kLockDesc + 16, 0);
  EXPECT_EQ(method(s, kGetSurfaceDesc, kLockDesc), 0u);
  // The pitch follows from the planted width: 24 pixels of 2 bytes are 48.
  EXPECT_EQ(ctx.read32(kLockDesc + 16), 48u);
}

TEST_F(DDrawTest, SurfaceSizesThatDoNotFitStopTheRun) {
  // 65,536 x 32,769 x 2 bytes wraps to 131,072 bytes in 32 bits.
  plant_surface_desc(0x7, 65536, 32769, 0x40);
  EXPECT_FATAL(method(direct_draw(), kCreateSurface, kDesc, kOut, 0u), "too large");
  // This size needs 3,200,000,000 bytes, which still fits in 32 bits. A check for wrapping alone
  // would let it through, so there has to be a limit on the size as well.
  plant_surface_desc(0x7, 40000, 40000, 0x40);
  EXPECT_FATAL(method(direct_draw(), kCreateSurface, kDesc, kOut, 0u), "40000 x 40000");
}

TEST_F(DDrawTest, FlipSwapsTheMemoryAndCountsWithoutCopying) {
  const uint32_t p = primary(true);
  const uint32_t back = record(p).back_buffer;
  const uint32_t shown = locked(p), drawn = locked(back);
  ctx.write16(drawn, 0x1234);
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  // Flip exchanges the pixel addresses of the two surfaces while the objects stay the same. An
  // address taken from Lock before a flip therefore belongs to the other surface afterwards.
  EXPECT_EQ(locked(p), drawn);
  EXPECT_EQ(locked(back), shown);
  // The memory that was on show still holds zero, so the 0x1234 was not copied over.
  EXPECT_EQ(ctx.read16(shown), 0u);
  EXPECT_EQ(host().ddraw->flip_count, 1u);
  EXPECT_EQ(screen_source(host()).ddraw_pictures(), 1u);
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  // The second flip brings the first address back, since two buffers simply take turns.
  EXPECT_EQ(locked(p), shown);
  EXPECT_EQ(host().ddraw->flip_count, 2u);
  // A surface without a back buffer still counts.
  EXPECT_EQ(method(back, kFlip, 0u, 1u), 0u);
  EXPECT_EQ(host().ddraw->flip_count, 3u);
}

// The counter is global because the SDL_PollEvent replacement below captures nothing. The test
// sets it to 0 before use.
int g_event_polls = 0;

TEST_F(DDrawTest, EveryFlipPresentsTheFrameToTheWindow) {
  const uint32_t p = primary(true);
  host().video = std::make_shared<VideoState>();
  g_event_polls = 0;
  host().video->sdl.SDL_PollEvent = [](sdl3::Event*) {
    ++g_event_polls;
    // False means that the event queue is empty, so polling ends after one call and the counter
    // rises by one for each flip.
    return false;
  };
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  EXPECT_EQ(g_event_polls, 1) << "the window's events are taken as the frame is presented";
  EXPECT_EQ(method(p, kFlip, 0u, 1u), 0u);
  EXPECT_EQ(g_event_polls, 2);
  host().video.reset();
}

TEST_F(DDrawTest, ColourFillStaysInsideTheSurface) {
  set_mode(8);
  const uint32_t s8 = offscreen(6, 3);
  // The fill colour is read at offset 80 of the effects record. The 8-bit surface takes its low
  // byte, 0x34, and the 16-bit one the full 0x1234.
  plant32(kFx + 80, 0x1234);
  // The rectangle is cut to the 6 x 3 surface, which leaves columns 4 and 5 of rows 1 and 2.
  plant_rect(kRect, 4, 1, 100, 100);
  EXPECT_EQ(method(s8, kBlt, kRect, 0u, 0u, 0x400u, kFx), 0u);
  EXPECT_THAT(row(s8, 0, 0, 6), ElementsAre(0, 0, 0, 0, 0, 0));
  EXPECT_THAT(row(s8, 1, 0, 6), ElementsAre(0, 0, 0, 0, 0x34, 0x34));
  EXPECT_THAT(row(s8, 2, 0, 6), ElementsAre(0, 0, 0, 0, 0x34, 0x34));

  set_mode(16);
  const uint32_t s16 = offscreen(3, 2);
  // The surface takes 3 * 2 * 2 = 12 bytes, so this is the first address behind its pixels. The
  // marker written there would be lost if the fill ran one pixel too far.
  const uint32_t after = pixels(s16) + 12;
  ctx.write16(after, 0x5555);
  EXPECT_EQ(method(s16, kBlt, 0u, 0u, 0u, 0x400u, kFx), 0u);  // no rectangle: the whole surface
  EXPECT_THAT(row(s16, 0, 0, 3), ElementsAre(0x1234, 0x1234, 0x1234));
  EXPECT_THAT(row(s16, 1, 0, 3), ElementsAre(0x1234, 0x1234, 0x1234));
  EXPECT_EQ(ctx.read16(after), 0x5555u);
  // The marker overwrote bytes directly behind the block, so the heap's guard is put back before
  // the block is used further.
  restore_heap_guard(pixels(s16));
  // A negative corner (a huge unsigned one) fills nothing.
  plant_rect(kRect, 0xFFFFFFFF, 0, 2, 2);
  // A colour not used so far makes any pixel filled by mistake visible.
  plant32(kFx + 80, 0x7777);
  EXPECT_EQ(method(s16, kBlt, kRect, 0u, 0u, 0x400u, kFx), 0u);
  EXPECT_THAT(row(s16, 0, 0, 3), ElementsAre(0x1234, 0x1234, 0x1234));
}

TEST_F(DDrawTest, BlitsCopyWithAndWithoutTheSourceKey) {
  const uint32_t src = offscreen(4, 2), dst = offscreen(6, 3);
  fill_row(src, 0, {0, 5, 6, 0});
  fill_row(src, 1, {7, 0, 8, 9});
  for (uint32_t y = 0; y < 3; ++y) fill_row(dst, y, {1, 1, 1, 1, 1, 1});

  // Keyed with the key never set: colour 0 is transparent.
  EXPECT_EQ(method(dst, kBltFast, 1u, 1u, src, 0u, 1u), 0u);
  EXPECT_THAT(row(dst, 0, 0, 6), ElementsAre(1, 1, 1, 1, 1, 1));
  // Source row 0 is 0, 5, 6, 0 and lands at x = 1. Its zeros leave the 1s at x = 1 and x = 4 in
  // place, and only 5 and 6 are written.
  EXPECT_THAT(row(dst, 1, 0, 6), ElementsAre(1, 1, 5, 6, 1, 1));
  EXPECT_THAT(row(dst, 2, 0, 6), ElementsAre(1, 7, 1, 8, 9, 1));

  // Without the key everything is copied; Blt places at the destination's
  // corner and does not stretch.
  plant_rect(kRect, 2, 0, 6, 3);
  EXPECT_EQ(method(dst, kBlt, kRect, src, 0u, 0u, 0u), 0u);
  EXPECT_THAT(row(dst, 0, 0, 6), ElementsAre(1, 1, 0, 5, 6, 0));
  EXPECT_THAT(row(dst, 1, 0, 6), ElementsAre(1, 1, 7, 0, 8, 9));
  // The destination rectangle is three rows high but the source has two, so the last row keeps
  // what the keyed blit left there.
  EXPECT_THAT(row(dst, 2, 0, 6), ElementsAre(1, 7, 1, 8, 9, 1));

  // SetColorKey takes the low 16 bits; Blt keys only with DDBLT_KEYSRC.
  plant32(kKey, 0xABCD0005);
  EXPECT_EQ(method(src, kSetColorKey, 8u, kKey), 0u);
  EXPECT_EQ(record(src).colour_key, 5u);
  EXPECT_EQ(method(src, kSetColorKey, 8u, 0u), 0u);  // no key record: unchanged
  EXPECT_EQ(record(src).colour_key, 5u);
  for (uint32_t y = 0; y < 3; ++y) fill_row(dst, y, {1, 1, 1, 1, 1, 1});
  // The source rectangle takes only the top row, so row 1 of the destination must stay at 1.
  plant_rect(kRect2, 0, 0, 4, 1);
  EXPECT_EQ(method(dst, kBlt, 0u, src, kRect2, 0x8000u, 0u), 0u);
  // The key is now 5, so the source's zeros are copied and the 5 at x = 1 is left out.
  EXPECT_THAT(row(dst, 0, 0, 6), ElementsAre(0, 1, 6, 0, 1, 1));
  EXPECT_THAT(row(dst, 1, 0, 6), ElementsAre(1, 1, 1, 1, 1, 1));

  // A null source without a fill does nothing.
  EXPECT_EQ(method(dst, kBlt, 0u, 0u, 0u, 0u, 0u), 0u);
  EXPECT_THAT(row(dst, 0, 0, 6), ElementsAre(0, 1, 6, 0, 1, 1));

  // BltFast keys only with DDBLTFAST_SRCCOLORKEY: with DDBLTFAST_WAIT
  // alone every pixel is copied, the key's among them.
  for (uint32_t y = 0; y < 3; ++y) fill_row(dst, y, {1, 1, 1, 1, 1, 1});
  EXPECT_EQ(method(dst, kBltFast, 0u, 0u, src, 0u, 0x10u), 0u);
  EXPECT_THAT(row(dst, 0, 0, 6), ElementsAre(0, 5, 6, 0, 1, 1));
  EXPECT_THAT(row(dst, 1, 0, 6), ElementsAre(7, 0, 8, 9, 1, 1));
}

TEST_F(DDrawTest, BlitsAreClippedAtBothSurfaces) {
  const uint32_t src = offscreen(20, 4), dst = offscreen(640, 8);
  // Every source pixel gets its own value and none is 0. A nonzero pixel in the destination was
  // therefore written by the blit, and its value tells where it came from.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 20; ++x) put(src, x, y, static_cast<uint16_t>(100 * y + x + 1));
  struct Case {
    const char* name;
    // A negative position arrives as a huge unsigned number and is treated as outside the surface.
    // With x = -2 nothing is drawn, not even the 18 columns that would reach inside.
    uint32_t x, y, left, top, right, bottom;
    // The count is what remains after cutting at both surfaces: a source rectangle from 15 to 40
    // in a source 20 wide gives 5, and 20 pixels placed at x 630 of 640 give 10.
    uint32_t written;  // pixels written in all
  } cases[] = {
      {"inside", 0, 0, 0, 0, 20, 4, 80},
      {"source rectangle wider than the source", 0, 0, 15, 0, 40, 1, 5},
      {"source rectangle lower than the source", 0, 0, 0, 2, 1, 10, 2},
      {"at x 630 of 640", 630, 0, 0, 0, 20, 1, 10},
      {"at y 6 of 8", 0, 6, 0, 0, 1, 4, 2},
      {"negative x", 0xFFFFFFFE, 0, 0, 0, 20, 1, 0},
      {"negative y", 0, 0xFFFFFFFF, 0, 0, 20, 4, 0},
      {"past the right edge", 640, 0, 0, 0, 20, 1, 0},
      {"empty rectangle", 0, 0, 5, 0, 5, 4, 0},
      {"reversed rectangle", 0, 0, 6, 3, 2, 1, 0},
      {"reversed left and right only", 0, 0, 6, 0, 2, 4, 0},
      {"reversed top and bottom only", 0, 0, 0, 3, 20, 1, 0},
  };
  for (const Case& c : cases) {
    // Each case counts the nonzero pixels of the whole surface, so those of the case before have
    // to go first.
    guest_fill(ctx, pixels(dst), 0, 640 * 8 * 2);
    plant_rect(kRect, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(method(dst, kBltFast, c.x, c.y, src, kRect, 0u), 0u) << c.name;
    uint32_t written = 0;
    for (uint32_t i = 0; i < 640 * 8; ++i) written += ctx.read16(pixels(dst) + 2 * i) != 0;
    EXPECT_EQ(written, c.written) << c.name;
    // Cases that write nothing are left out, because their position may lie outside the surface
    // and has no pixel to read.
    if (c.written != 0) {
      // The first pixel written must be the rectangle's top left one: for left 15 and top 0 that
      // is 100 * 0 + 15 + 1 = 16.
      EXPECT_EQ(ctx.read16(pixels(dst) + 2 * (c.y * 640 + c.x)), 100 * c.top + c.left + 1) << c.name;
    }
  }
}

TEST_F(DDrawTest, BlitsBetweenDepthsTakeTheValueAsItIs) {
  set_mode(8);
  const uint32_t s8 = offscreen(3, 1);
  fill_row(s8, 0, {0x10, 0xFF, 0x05});
  set_mode(16);
  const uint32_t s16 = offscreen(3, 1);
  fill_row(s16, 0, {0x1234, 0xABCD, 0x0505});

  // An 8-bit key above 255 never matches.
  plant32(kKey, 0x105);
  // The third source pixel is 0x05. A key cut to 8 bits would turn 0x105 into 0x05 and skip that
  // pixel, leaving 0 in the new surface.
  EXPECT_EQ(method(s8, kSetColorKey, 8u, kKey), 0u);
  const uint32_t wide = offscreen(3, 1);
  EXPECT_EQ(method(wide, kBltFast, 0u, 0u, s8, 0u, 1u), 0u);
  EXPECT_THAT(row(wide, 0, 0, 3), ElementsAre(0x10, 0xFF, 0x05));  // no palette lookup

  set_mode(8);
  const uint32_t narrow = offscreen(3, 1);
  EXPECT_EQ(method(narrow, kBltFast, 0u, 0u, s16, 0u, 0u), 0u);
  // 0x1234 becomes 0x34 and 0xABCD becomes 0xCD: the value is cut, not converted to a nearby
  // colour.
  EXPECT_THAT(row(narrow, 0, 0, 3), ElementsAre(0x34, 0xCD, 0x05));  // the low byte
}

TEST_F(DDrawTest, BlitWithinOneSurfaceReadsEachPixelAsItIsCopied) {
  const uint32_t s = offscreen(6, 2);
  fill_row(s, 0, {1, 2, 3, 4, 5, 6});
  fill_row(s, 1, {1, 2, 3, 4, 5, 6});
  plant_rect(kRect, 0, 0, 5, 1);
  // To the right, overlapping: the first pixel runs along the row.
  EXPECT_EQ(method(s, kBltFast, 1u, 0u, s, kRect, 0u), 0u);
  // Each pixel is read after its left neighbour was written, so the 1 is carried along to the end.
  // A copy through a temporary row would give 1, 1, 2, 3, 4, 5 instead.
  EXPECT_THAT(row(s, 0, 0, 6), ElementsAre(1, 1, 1, 1, 1, 1));
  // To the left, overlapping: a plain shift.
  plant_rect(kRect, 1, 1, 6, 2);
  EXPECT_EQ(method(s, kBltFast, 0u, 1u, s, kRect, 0u), 0u);
  // Moving left, every source pixel is read before it is overwritten. Five pixels are written, so
  // the last column keeps its 6.
  EXPECT_THAT(row(s, 1, 0, 6), ElementsAre(2, 3, 4, 5, 6, 6));
}

TEST_F(DDrawTest, SurfaceMethodsOnUnknownObjectsStop) {
  const uint32_t s = offscreen(2, 2);
  const uint32_t palette = create_palette(0);  // a real object with the wrong table
  // With the surface table in its first dword, the palette reaches the surface methods. It has no
  // surface record, so the lookup by address has to stop the run.
  ctx.write32(palette, host().ddraw->surface_vtable);
  EXPECT_FATAL(
      method(palette, kLock, 0u, kLockDesc, 0u, 0u), "no surface at 0x" + [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%x", palette);
        return std::string(text);
      }());
  // The source of a blit is looked up in the same way as the surface the method is called on.
  EXPECT_FATAL(method(s, kBltFast, 0u, 0u, palette, 0u, 0u), "no surface at ");
  EXPECT_FATAL(method(s, kBlt, 0u, palette, 0u, 0u, 0u), "no surface at ");
  EXPECT_FATAL(method(palette, kSetColorKey, 8u, kKey), "no surface at ");
}

TEST_F(DDrawTest, PaletteEntriesInAndOut) {
  // Entry i holds red i in the low byte, green 255 - i, blue i and 0xFF in the top byte, so entry
  // 3 reads back as 3, 252, 3.
  for (uint32_t i = 0; i < 256; ++i) plant32(kEntries + 4 * i, 0xFF000000u | (i << 16) | ((255 - i) << 8) | i);
  const uint32_t palette = create_palette(kEntries);
  // Held by reference, so the checks after SetEntries below see the changed colours.
  const PaletteRecord& r = host().ddraw->palettes.at(palette);
  EXPECT_THAT(r.colours[3], ElementsAre(3, 252, 3));
  const uint32_t black = create_palette(0);
  EXPECT_NE(black, palette);
  EXPECT_THAT(host().ddraw->palettes.at(black).colours[200], ElementsAre(0, 0, 0));

  const uint32_t out = kScratch + 0x2000;
  struct Case {
    // The range is cut at entry 256: ten entries from 250 on give only 6.
    uint32_t first, count, written;
  } cases[] = {{250, 10, 6}, {0, 0, 0}, {256, 4, 0}, {5, 2, 2}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 12; ++i) plant32(out + 4 * i, 0xEEEEEEEE);
    EXPECT_EQ(method(palette, kGetEntries, 0u, c.first, c.count, out), 0u);
    for (uint32_t i = 0; i < 12; ++i) {
      const uint32_t n = c.first + i;
      // The top byte comes back as 0 although 0xFF was planted there. Slots after the last entry
      // written must keep their filler.
      const uint32_t expected = i < c.written ? n | (255 - n) << 8 | n << 16 : 0xEEEEEEEE;
      EXPECT_EQ(ctx.read32(out + 4 * i), expected) << c.first << "+" << i;
    }
  }

  // SetEntries is cut at the end of the palette; the flags byte is ignored.
  plant_dwords(kEntries, {0xFF010203, 0xFF040506, 0xFF070809});
  EXPECT_EQ(method(palette, kSetEntries, 0u, 254u, 3u, kEntries), 0u);
  // 0xFF010203 has red 3 in its low byte, then green 2 and blue 1. The third entry would be number
  // 256 and is dropped.
  EXPECT_THAT(r.colours[254], ElementsAre(3, 2, 1));
  EXPECT_THAT(r.colours[255], ElementsAre(6, 5, 4));
  EXPECT_EQ(method(palette, kSetEntries, 0u, 300u, 3u, kEntries), 0u);
  // A start of 300 lies past the end and writes nothing. Entry 253 still has its first colour:
  // 253, 255 - 253 = 2, 253.
  EXPECT_THAT(r.colours[253], ElementsAre(253, 2, 253));

  // A palette object without a record changes nothing and answers 0.
  const uint32_t stray = kScratch + 0x3000;
  plant32(stray, host().ddraw->palette_vtable);
  plant32(out, 0x12345678);
  EXPECT_EQ(method(stray, kSetEntries, 0u, 0u, 3u, kEntries), 0u);
  EXPECT_EQ(method(stray, kGetEntries, 0u, 0u, 1u, out), 0u);
  EXPECT_EQ(ctx.read32(out), 0x12345678u);
  // The lookup must not add a record for an unknown address. Indexing a standard map with [] would
  // do that.
  EXPECT_FALSE(host().ddraw->palettes.contains(stray));
}

TEST_F(DDrawTest, ThePaletteSetOnAnySurfaceColoursTheScreen) {
  set_mode(8);
  const uint32_t p = primary(false);
  const uint32_t other = offscreen(2, 2);
  ctx.write8(pixels(p), 7);
  plant32(kEntries, 0);
  const uint32_t palette = create_palette(0);
  // The palette is set on the offscreen surface, yet the picture checked below is the primary's:
  // there is one palette for the whole screen.
  EXPECT_EQ(method(other, kSetPalette, palette), 0u);
  EXPECT_EQ(host().ddraw->screen_palette, palette);
  EXPECT_EQ(method(other, kSetPalette, 0u), 0u);  // 0 changes nothing
  EXPECT_EQ(host().ddraw->screen_palette, palette);

  const auto first_pixel = [&] {
    const std::optional<ScreenPicture> picture = screen_source(host()).ddraw_picture();
    EXPECT_TRUE(picture.has_value());
    // The value 0xDEAD is returned when there is no picture, so the empty optional is never
    // dereferenced and the comparison fails.
    return picture ? static_cast<const uint16_t*>(picture->pixels)[0] : uint16_t{0xDEAD};
  };
  EXPECT_EQ(first_pixel(), 0u);
  plant32(kEntries, 0x00FF0000);  // blue
  // Entry 7 is the one that the primary's first pixel holds. Changing it must show in the next
  // picture without setting the palette again.
  EXPECT_EQ(method(palette, kSetEntries, 0u, 7u, 1u, kEntries), 0u);
  EXPECT_EQ(first_pixel(), 0x001Fu);
  plant32(kEntries, 0x000080FF);  // red, half green
  EXPECT_EQ(method(palette, kSetEntries, 0u, 7u, 1u, kEntries), 0u);
  // Red 0xFF keeps 5 bits and gives 0xF800. Green 0x80 keeps 6 bits, 0x20, which shifted left by 5
  // gives 0x400, so the sum is 0xFC00.
  EXPECT_EQ(first_pixel(), 0xFC00u);
}

TEST_F(DDrawTest, EnumDisplayModesOffersTwoModesUntilCancelled) {
  const uint32_t callback = 0x00410000;
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // (bits, pitch)
  // The callback captures both by reference. A later change of answer alters what it returns, and
  // record_at keeps the record's address for the check after the call.
  uint32_t answer = 1, record_at = 0;
  // The callback takes two arguments of 4 bytes and removes them itself, hence the 8.
  fake(callback).pops(8).does([&](GuestContext& c) {
    record_at = c.arg(1);
    EXPECT_EQ(c.arg(2), 0xC0FFEEu);
    EXPECT_EQ(c.read32(record_at + 8), 480u);
    EXPECT_EQ(c.read32(record_at + 12), 640u);
    EXPECT_EQ(c.read32(record_at + 36), 0u);
    // The bit count lies at offset 12 of the pixel format, which starts at 72 in the record.
    seen.emplace_back(c.read32(record_at + 72 + 12), c.read32(record_at + 16));
    c.eax = answer;
    c.ebx = c.esi = c.edi = c.ebp = 0x5A5A5A5A;  // the callback's own registers
  });
  ctx.ebx = 1, ctx.esi = 2, ctx.edi = 3, ctx.ebp = 4;
  EXPECT_EQ(method(direct_draw(), kEnumDisplayModes, 0u, 0u, 0xC0FFEEu, callback), 0u);
  EXPECT_THAT(seen, ElementsAre(std::pair{8u, 640u}, std::pair{16u, 1280u}));
  EXPECT_FALSE(host().heap.live_blocks.contains(record_at));  // the record is freed

  seen.clear();
  answer = 0;  // DDENUMRET_CANCEL at once
  EXPECT_EQ(method(direct_draw(), kEnumDisplayModes, 0u, 0u, 0xC0FFEEu, callback), 0u);
  EXPECT_THAT(seen, ElementsAre(std::pair{8u, 640u}));
}

TEST_F(DDrawTest, GetCapsKeepsTheSizeAndZeroesTheRest) {
  const uint32_t driver = kScratch + 0x4000, emulation = kScratch + 0x5000;
  for (uint32_t i = 0; i < 0x40; i += 4) {
    plant32(driver + i, 0xCCCCCCCC);
    plant32(emulation + i, 0xCCCCCCCC);
  }
  // The caller states the record's size in its first dword. With 0x20, offsets 8 to 0x1C are
  // cleared, and the dword at 0x20 keeps its filler.
  plant32(driver, 0x20);
  plant32(emulation, 2);  // below 4: nothing zeroed, the caps still set
  EXPECT_EQ(method(direct_draw(), kGetCaps, driver, emulation), 0u);
  EXPECT_EQ(ctx.read32(driver), 0x20u);
  EXPECT_EQ(ctx.read32(driver + 4), 0x04000040u);
  for (uint32_t i = 8; i < 0x20; i += 4) EXPECT_EQ(ctx.read32(driver + i), 0u) << i;
  EXPECT_EQ(ctx.read32(driver + 0x20), 0xCCCCCCCCu);
  EXPECT_EQ(ctx.read32(emulation), 2u);
  EXPECT_EQ(ctx.read32(emulation + 4), 0x04000040u);
  EXPECT_EQ(ctx.read32(emulation + 8), 0xCCCCCCCCu);
  // Either record may be left out, so two null addresses are accepted and still answer 0.
  EXPECT_EQ(method(direct_draw(), kGetCaps, 0u, 0u), 0u);
}

TEST_F(DDrawTest, SetDisplayModeSizesLaterPrimaries) {
  const uint32_t before = primary(false);
  EXPECT_EQ(method(direct_draw(), kSetDisplayMode, 320u, 200u, 8u, 0u, 0u), 0u);
  const uint32_t after = primary(false);
  EXPECT_EQ(record(after).width, 320u);
  EXPECT_EQ(record(after).height, 200u);
  EXPECT_EQ(record(after).bytes_per_pixel, 1u);
  // The earlier primary keeps its width and depth, so its record still describes the memory that
  // was allocated for it.
  EXPECT_EQ(record(before).width, 640u);
  EXPECT_EQ(record(before).bytes_per_pixel, 2u);
}

}  // namespace
