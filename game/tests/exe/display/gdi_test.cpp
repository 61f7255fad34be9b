// The DIB slots and the GDI palette against recording fakes of the gdi32
// functions, reached through the game's import words or, for those whose
// words the game code doesn't name, the import slots by name.
#include "exe/display/gdi.h"

#include <string>

#include "exe/display/presentation.h"
#include "exe/shell/window_helpers.h"
#include "exe/shell/window_state.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using recomp::testkit::Fake;

// Guest addresses and handles for the tests. The two handles differ from each other and from the
// values the fakes return below, so an argument check shows which handle reached a call.
constexpr uint32_t kGdiSlotOut = 0x08000000u;
constexpr uint32_t kGdiPalette = 0x08001000u;
constexpr uint32_t kGdiWindowDc = 0x77;
constexpr uint32_t kBitmapHandle = 0x900;
constexpr uint32_t kGdiPixels = 0x0A000000u;

// Fixture shared by all the tests. The Fake members have default initializers, which run before
// the constructor body, so each gdi32 function is already registered when the body scripts its
// result and calls InitDibTable. The scripted results all mean success; a test that needs a
// failure overrides one of them.
class GdiTest : public recomp::testkit::GuestTest {
 protected:
  GdiTest() {
    plant32(kMainWindowDC, kGdiWindowDc);
    create_dc.returns(36);
    // On entry esp points at the return address and the arguments start at esp + 4, so esp + 16
    // holds the fourth one, the address that receives the pixel pointer. Writing through it
    // imitates what CreateDIBSection does on success.
    create_section.returns(kBitmapHandle).does([](GuestContext& c) { c.write32(c.read32(c.esp + 16), kGdiPixels); });
    select_object.returns(40);
    delete_object.returns(1);
    delete_dc.returns(1);
    create_palette.returns(52);
    select_palette.returns(52);
    // RealizePalette returns the number of entries it remapped, so 0 is a success here, unlike for
    // the other fakes.
    realize.returns(0);
    set_colours.returns(255);
    InitDibTable(ctx);
  }

  // A fake gdi32 function the game code finds by name.
  Fake& by_name(const std::string& name, uint32_t address, uint32_t pop_bytes) {
    // pop_bytes is four bytes per argument, because gdi32 functions remove their own arguments
    // from the stack: CreateDIBSection takes six, hence 24. A wrong count would leave the guest
    // stack unbalanced after the call.
    host().import_keys["gdi32.dll!" + name] = address;
    return fake(address).pops(pop_bytes);
  }
  // One the game code reaches through its import word.
  Fake& by_word(uint32_t word, uint32_t address, uint32_t pop_bytes) {
    // The import word holds the address of the function to call, so planting the fake's address
    // there sends the game's indirect call to the fake.
    plant32(word, address);
    return fake(address).pops(pop_bytes);
  }

  Fake& create_dc = by_name("CreateCompatibleDC", 0x0E000000u, 4);
  Fake& create_section = by_name("CreateDIBSection", 0x0E000010u, 24);
  Fake& delete_dc = by_name("DeleteDC", 0x0E000020u, 4);
  Fake& get_entries = by_name("GetSystemPaletteEntries", 0x0E000030u, 16);
  Fake& create_palette = by_name("CreatePalette", 0x0E000040u, 4);
  Fake& select_palette = by_name("SelectPalette", 0x0E000050u, 12);
  Fake& set_colours = by_name("SetDIBColorTable", 0x0E000060u, 16);
  Fake& select_object = by_word(kSelectObjectSlot, 0x0E000070u, 8);
  Fake& delete_object = by_word(kDeleteObjectSlot, 0x0E000080u, 4);
  Fake& realize = by_word(kRealizePaletteSlot, 0x0E000090u, 4);

  // Does no range check, so tests can also read the records just outside the table, at -1 and
  // kDibSectionCount.
  uint32_t slot_word(int32_t slot, uint32_t field) { return ctx.read32(dib_section(slot) + field); }
};

TEST_F(GdiTest, BuildsTopDownEightBitSectionsInTheFirstFreeSlot) {
  ASSERT_EQ(call(BuildDibSection, kGdiSlotOut, 640, 480), 1);
  EXPECT_EQ(ctx.read32(kGdiSlotOut), 0u);
  EXPECT_EQ(slot_word(0, kDibSectionInUse), 1u);
  EXPECT_EQ(slot_word(0, kDibSectionPixels), kGdiPixels);
  // 640 * 480 = 307200, one byte per pixel at eight bits.
  EXPECT_EQ(slot_word(0, kDibSectionPixelCount), 307200u);
  EXPECT_EQ(slot_word(0, kDibSectionWidth), 640u);
  EXPECT_EQ(slot_word(0, kDibSectionHeight), 480u);
  EXPECT_EQ(slot_word(0, kDibSectionDc), 36u);
  EXPECT_EQ(slot_word(0, kDibSectionBitmap), kBitmapHandle);
  EXPECT_EQ(slot_word(0, kDibSectionReplaced), 40u);
  EXPECT_EQ(create_dc.last().arg(1), 0u);
  const recomp::testkit::FakeCall& section = create_section.last();
  EXPECT_EQ(section.arg(1), 36u);
  EXPECT_EQ(section.arg(3), 0u);  // DIB_RGB_COLORS
  // The out pointer is the slot's own pixel field, so the section call fills the record directly.
  EXPECT_EQ(section.arg(4), dib_section(0) + kDibSectionPixels);
  EXPECT_EQ(select_object.last().arg(1), 36u);
  EXPECT_EQ(select_object.last().arg(2), kBitmapHandle);

  // Slots fill in order; with all 11 in use the out word is left alone.
  for (uint32_t slot = 1; slot < 11; ++slot) {
    ASSERT_EQ(call(BuildDibSection, kGdiSlotOut, 8, 8), 1);
    EXPECT_EQ(ctx.read32(kGdiSlotOut), slot);
  }
  plant32(kGdiSlotOut, 0xABCD);
  plant32(dib_section(kDibSectionCount) + kDibSectionInUse, 1);  // behind the table: no slot
  EXPECT_EQ(call(BuildDibSection, kGdiSlotOut, 8, 8), 0);
  EXPECT_EQ(ctx.read32(kGdiSlotOut), 0xABCDu);
  // Still 11 after the twelfth attempt: a full table is noticed before any device context is
  // created, so there is nothing to clean up.
  EXPECT_EQ(create_dc.count(), 11u);
}

TEST_F(GdiTest, TheSectionHeaderAsksForTopRowFirstAndAGreyRamp) {
  uint32_t size = 0, height = 0, planes = 0, bits = 0, entry0 = 0xFFFFFFFFu, entry7 = 0, entry255 = 0;
  // The header and colour table are read while the call is in progress, because they lie in the
  // caller's stack frame and can't be relied on once it returns.
  create_section.does([&](GuestContext& c) {
    // The second argument points at the BITMAPINFO: a 40-byte header with height at 8, planes at
    // 12 and bit count at 14, then four bytes per colour, so entry 7 is at 40 + 28.
    const uint32_t info = c.read32(c.esp + 8);
    size = c.read32(info);
    height = c.read32(info + 8);
    planes = c.read16(info + 12);
    bits = c.read16(info + 14);
    entry0 = c.read32(info + 40);
    entry7 = c.read32(info + 40 + 4 * 7);
    entry255 = c.read32(info + 40 + 4 * 255);
  });
  ASSERT_EQ(call(BuildDibSection, kGdiSlotOut, 20, 10), 1);
  EXPECT_EQ(size, 40u);
  // A negative height is how GDI is told that the first row in memory is the top one.
  EXPECT_EQ(static_cast<int32_t>(height), -10);
  EXPECT_EQ(planes, 1u);
  EXPECT_EQ(bits, 8u);
  EXPECT_EQ(entry0, 0u);  // the frame's unset stack reads otherwise
  EXPECT_EQ(entry7, 0x0707u);  // blue 7, green 7, red 0
  EXPECT_EQ(entry255, 0xFFFFu);
}

TEST_F(GdiTest, AFailedStepDeletesWhatWasMadeAndKeepsTheSlotFree) {
  // Each case names the step that fails and how many deletions must follow: nothing exists yet if
  // the first fails, only the DC if the second does, and both DC and bitmap if the third does.
  struct Case {
    const char* step;
    Fake* fails;
    size_t deleted_dcs, deleted_objects;
  };
  for (const Case& c : {Case{"CreateCompatibleDC", &create_dc, 0, 0}, Case{"CreateDIBSection", &create_section, 1, 0},
                        Case{"SelectObject", &select_object, 1, 1}}) {
    // The call counts add up over the whole loop, so each case compares against its own starting
    // values.
    const size_t dcs = delete_dc.count(), objects = delete_object.count();
    c.fails->returns(0);
    EXPECT_EQ(call(BuildDibSection, kGdiSlotOut, 8, 8), 0) << c.step;
    EXPECT_EQ(slot_word(0, kDibSectionInUse), 0u) << c.step;
    EXPECT_EQ(delete_dc.count() - dcs, c.deleted_dcs) << c.step;
    EXPECT_EQ(delete_object.count() - objects, c.deleted_objects) << c.step;
    // Restores all three results, so that the next case fails at its own step alone.
    create_dc.returns(36);
    create_section.returns(kBitmapHandle);
    select_object.returns(40);
  }
}

TEST_F(GdiTest, ReleasesOnlySlotsInUseAndKeepsThemWhenGdiRefuses) {
  // The records before and behind the table read like slots in use.
  for (int32_t slot : {-1, kDibSectionCount}) plant32(dib_section(slot) + kDibSectionInUse, 1);
  EXPECT_EQ(ReleaseDibSection(ctx, -1), 0);
  EXPECT_EQ(ReleaseDibSection(ctx, 11), 0);
  EXPECT_EQ(ReleaseDibSection(ctx, 0), 0);  // free
  EXPECT_EQ(delete_dc.count(), 0u);
  // A refused slot number must also leave memory outside the table as it was.
  for (int32_t slot : {-1, kDibSectionCount}) EXPECT_EQ(slot_word(slot, kDibSectionInUse), 1u);
  for (int32_t slot : {-1, kDibSectionCount}) plant32(dib_section(slot) + kDibSectionInUse, 0);
  ASSERT_EQ(call(BuildDibSection, kGdiSlotOut, 8, 8), 1);
  // A zero from SelectObject means the replaced bitmap could not be put back, so the slot has to
  // stay in use and the release can be tried again.
  select_object.returns(0);
  EXPECT_EQ(ReleaseDibSection(ctx, 0), 0);
  EXPECT_EQ(slot_word(0, kDibSectionInUse), 1u);
  select_object.returns(40);
  EXPECT_EQ(ReleaseDibSection(ctx, 0), 1);
  EXPECT_EQ(slot_word(0, kDibSectionInUse), 0u);
  EXPECT_EQ(delete_object.last().arg(1), kBitmapHandle);

  // The builds take slots 0 to 2 and slot 1 is then released, leaving a gap. Releasing all must
  // pass over it and delete exactly two DCs.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(call(BuildDibSection, kGdiSlotOut, 8, 8), 1);
  ASSERT_EQ(ReleaseDibSection(ctx, 1), 1);
  const size_t before = delete_dc.count();
  call(ReleaseAllDibSections);
  EXPECT_EQ(delete_dc.count() - before, 2u);
  for (int32_t slot = 0; slot < kDibSectionCount; ++slot) EXPECT_EQ(slot_word(slot, kDibSectionInUse), 0u);
}

TEST_F(GdiTest, ThePaletteKeepsBlackAndWhiteAtItsEndsAndTheSystemColoursOverThem) {
  // Colours start four bytes in, after the palette header. Each word has red in the low byte, then
  // green, blue and flags: entry 7 is red 200, green 3, blue 7, flags 9.
  for (uint32_t i = 0; i < 256; ++i) plant32(kGdiPalette + 4 + 4 * i, 0x09000000u | (i << 16) | ((i / 2) << 8) | 200);
  plant32(kGdiLogicalPalette + 4, 0x5a5a5a5au);  // entry 0 is written, not left
  ASSERT_EQ(call(CreateGdiPalette, kGdiPalette), 1u);
  EXPECT_EQ(ctx.read16(kGdiLogicalPalette), 0x300u);
  EXPECT_EQ(ctx.read16(kGdiLogicalPalette + 2), 256u);
  const uint32_t entries = kGdiLogicalPalette + 4;
  EXPECT_EQ(ctx.read32(entries + 4 * 7), 0x04000000u | (7u << 16) | (3u << 8) | 200u);  // flags 4, not the game's
  EXPECT_EQ(ctx.read32(entries), 0u);
  EXPECT_EQ(ctx.read32(entries + 4 * 255), 0x00FFFFFFu);
  // The colour table wants blue in the low byte, the reverse of the palette entry, so entry 7
  // turns from 0x040703C8 into 0x00C80307.
  EXPECT_EQ(ctx.read32(kGdiColourTable + 4 * 7), 200u << 16 | 3u << 8 | 7u);  // blue, green, red, 0
  EXPECT_EQ(ctx.read32(kGdiColourTable), 0u);
  EXPECT_EQ(ctx.read32(kGdiColourTable + 4 * 255), 0x00FFFFFFu);
  // The game's colours run from 1 to 254.
  EXPECT_EQ(ctx.read32(kGdiColourTable + 4 * 1), 200u << 16 | 1u);
  EXPECT_EQ(ctx.read32(kGdiColourTable + 4 * 254), 200u << 16 | 127u << 8 | 254u);
  EXPECT_EQ(ctx.read32(entries + 4 * 254), 0x04000000u | (254u << 16) | (127u << 8) | 200u);
  // The system colours are fetched in two calls, for the entries from 0 and from 246. This fake
  // writes nothing, so the entries checked above are the game code's own.
  ASSERT_EQ(get_entries.count(), 2u);
  EXPECT_EQ(get_entries.calls()[0].arg(1), kGdiWindowDc);
  EXPECT_EQ(get_entries.calls()[0].arg(2), 0u);
  EXPECT_EQ(get_entries.calls()[0].arg(3), 10u);
  EXPECT_EQ(get_entries.calls()[0].arg(4), entries);
  EXPECT_EQ(get_entries.calls()[1].arg(2), 246u);
  EXPECT_EQ(get_entries.calls()[1].arg(4), entries + 4 * 246);
  EXPECT_EQ(create_palette.last().arg(1), kGdiLogicalPalette);
  EXPECT_EQ(select_palette.last().arg(1), kGdiWindowDc);
  EXPECT_EQ(select_palette.last().arg(2), 52u);
  EXPECT_EQ(ctx.read32(kGdiReplacedPalette), 52u);

  // With a marker in the word, a failed CreatePalette can be seen to leave the remembered palette
  // alone.
  plant32(kGdiReplacedPalette, 0x61);
  create_palette.returns(0);
  EXPECT_EQ(call(CreateGdiPalette, kGdiPalette), 0u);
  EXPECT_EQ(ctx.read32(kGdiReplacedPalette), 0x61u);
}

TEST_F(GdiTest, ColoursAndRealizing) {
  ASSERT_EQ(call(BuildDibSection, kGdiSlotOut, 8, 8), 1);
  EXPECT_EQ(call(SetDibColours, 0, 0, 255), 1u);
  EXPECT_EQ(set_colours.last().arg(1), 36u);
  EXPECT_EQ(set_colours.last().arg(2), 0u);
  EXPECT_EQ(set_colours.last().arg(3), 255u);
  EXPECT_EQ(set_colours.last().arg(4), kGdiColourTable);
  EXPECT_EQ(call(SetDibColours, 5, 0, 255), 0u);  // not in use
  for (int32_t slot : {-1, kDibSectionCount}) {
    plant32(dib_section(slot) + kDibSectionInUse, 1);  // reads as in use, and is no slot
    EXPECT_EQ(call(SetDibColours, slot, 0, 255), 0u) << slot;
  }
  // Just the first call got through: a slot that is free or out of range is refused before
  // SetDIBColorTable is reached.
  EXPECT_EQ(set_colours.count(), 1u);

  plant32(kGdiPaletteHandle, 52);
  EXPECT_EQ(call(RealizeGdiPalette, 0x33u), 1u);  // no entries changed is success
  EXPECT_EQ(realize.last().arg(1), 0x33u);
  // 0xFFFFFFFF is GDI_ERROR, the one result of RealizePalette that counts as failure.
  realize.returns(0xFFFFFFFFu);
  EXPECT_EQ(call(RealizeGdiPalette, 0x33u), 0u);
  select_palette.returns(0);
  EXPECT_EQ(call(RealizeGdiPalette, 0x33u), 0u);
  // Two, not three: when SelectPalette fails, RealizePalette is not called at all.
  EXPECT_EQ(realize.count(), 2u);
  EXPECT_EQ(call(ReleaseGdiPalette), 0u);
  // Releasing depends on SelectPalette too: it answers 0 while that fails, and once it succeeds
  // the palette handle planted above is what gets deleted.
  select_palette.returns(52);
  EXPECT_EQ(call(ReleaseGdiPalette), 1u);
  EXPECT_EQ(delete_object.last().arg(1), 52u);
}

}  // namespace
}  // namespace game::exe::test
