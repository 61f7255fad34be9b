// Edit codes, window placement and the GDI font slots, against recording
// system functions at the executable's import slots.
#include "exe/shell/window_helpers.h"

#include <string>
#include <vector>

#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;
using recomp::testkit::Fake;

constexpr uint32_t kHelperCode = 0x08000000u;
constexpr uint32_t kHelperFace = 0x08001000u;
constexpr uint32_t kHelperText = 0x08002000u;
constexpr uint32_t kHelperSlotOut = 0x08003000u;
// The addresses are 0x10 apart, so the fakes placed at different indices don't overlap; the tests
// plant them into the import slots that the code calls through.
constexpr uint32_t kHelperSystem = 0x0E000000u;  // system function i at kHelperSystem + 0x10 i

// The cases of the key switch, in the order of the codes they write.
constexpr uint32_t kKeyCases[] = {0x47eec3, 0x47eecd, 0x47eed7, 0x47eee1, 0x47eeeb, 0x47eef5,
                                  0x47eeff, 0x47ef09, 0x47ef13, 0x47ef1d, 0x47ef27, 0x47ef40};
constexpr uint8_t kKeyCaseCodes[] = {3, 4, 6, 7, 10, 11, 8, 9, 12, 13, 30};  // the last case writes nothing
// The cases of the character switch: the first five write the fixed codes 1, 4, 5, 0 and 2, the
// sixth writes the character itself.
constexpr uint32_t kCharCases[] = {0x47efbb, 0x47efc8, 0x47efd5, 0x47efe2, 0x47efef, 0x47effc};

// Drives the two mappers through tables planted in guest memory. A key or character in range picks
// a byte from its code table, that byte picks a case table entry, and the address in the entry
// decides the code written.
class EditCodes : public recomp::testkit::GuestTest {
 protected:
  EditCodes() {
    // Case table entries in a shuffled order, so that the mapper has to go
    // through the table: entry e names case kKeyCases[(e + 5) % 12].
    for (uint32_t e = 0; e < 12; ++e) plant32(kKeyCaseTable + 4 * e, kKeyCases[(e + 5) % 12]);
    // Entry e names case (e + 2) % 6: entry 0 names the third case, entry 3 the sixth, which
    // passes the character through.
    for (uint32_t e = 0; e < 6; ++e) plant32(kCharCaseTable + 4 * e, kCharCases[(e + 2) % 6]);
    // Past the key bytes: an entry that would write 3 if it were read.
    plant8(kKeyCodeBytes + 31, 7);
  }
  // Presets the output byte to 0xEE, so that a mapper which leaves it unwritten can't pass on a
  // code left by an earlier call. The mapper has to return 1 for keys it has no code for as well.
  uint8_t key_code(int32_t key) {
    plant8(kHelperCode, 0xEE);
    EXPECT_EQ(call(MapKeyToEditCode, key, 0xFFFFFFFFu, kHelperCode), 1) << key;
    return ctx.read8(kHelperCode);
  }
  uint8_t char_code(int32_t ch) {
    plant8(kHelperCode, 0xEE);
    EXPECT_EQ(call(MapCharToEditCode, ch, 0xFFFFFFFFu, kHelperCode), 1) << ch;
    return ctx.read8(kHelperCode);
  }
};

TEST_F(EditCodes, FunctionKeysAndKeysOutsideTheTable) {
  // Keys 112 to 123 give key - 97, so 112 gives 15 and 123 gives 26; their neighbours 111 and 124
  // give 7. Keys 15 and 47 lie on either side of the table group 16 to 46. Key 47 would read byte
  // 31, whose planted 7 leads to case (7 + 5) % 12 = 0 and so to code 3. 0x170 has the low byte of
  // key 112 and shows that the whole key is compared.
  struct Case {
    int32_t key;
    uint8_t code;
  } cases[] = {{112, 15}, {117, 20}, {123, 26}, {124, 7}, {111, 7}, {65, 7},
               {15, 7},   {47, 7},   {0, 7},    {-1, 7},  {0x170, 7}};
  for (const Case& c : cases) EXPECT_EQ(key_code(c.key), c.code) << c.key;
}

TEST_F(EditCodes, KeysOfTheEditingGroupGoThroughBothTables) {
  // Key 16 + e uses entry e of the case table.
  for (uint32_t e = 0; e < 12; ++e) {
    // With byte e set to e, key 16 + e reaches exactly entry e. Key 16 then ends in case 5 and
    // gives 11, and key 22 ends in case 11, which has no code of its own.
    plant8(kKeyCodeBytes + e, static_cast<uint8_t>(e));
    const uint32_t index = (e + 5) % 12;
    const uint8_t expected = index < 11 ? kKeyCaseCodes[index] : kEditCodeNone;
    EXPECT_EQ(key_code(16 + static_cast<int32_t>(e)), expected) << e;
  }
  plant8(kKeyCodeBytes + 30, 3);  // key 46, the last of the group
  // Key 46 reads byte 30, the 3 there picks entry 3, and that names case (3 + 5) % 12 = 8, so the
  // code is 12.
  EXPECT_EQ(key_code(46), kKeyCaseCodes[8]);
}

// The mappers know the case addresses and must not accept an unknown one. Keys count from 16 and
// characters from 8, so key 18 and character 10 both read byte 2 and from there entry 0, where the
// foreign address is planted.
TEST_F(EditCodes, AnImageWithOtherCasesStopsTheRun) {
  plant8(kKeyCodeBytes + 2, 0);
  plant32(kKeyCaseTable, 0x47eec4);
  EXPECT_FATAL(key_code(18), "47eec4");
  plant8(kCharCodeBytes + 2, 0);
  plant32(kCharCaseTable, 0x401000);
  EXPECT_FATAL(char_code(10), "401000");
}

TEST_F(EditCodes, CharactersAreTheirOwnCodeOutsideTheControlGroup) {
  // 7 and 28 border the table group 8 to 27. Just the low byte is written: 0x141 becomes 0x41, and
  // -56 becomes 256 - 56 = 200.
  struct Case {
    int32_t ch;
    uint8_t code;
  } cases[] = {{65, 65}, {200, 200}, {28, 28}, {7, 7}, {0, 0}, {0x141, 0x41}, {-56, 200}};
  for (const Case& c : cases) EXPECT_EQ(char_code(c.ch), c.code) << c.ch;
}

TEST_F(EditCodes, ControlCharactersGoThroughBothTables) {
  // Character 8 uses entry 0, which names case 2 and gives 5; character 11 uses entry 3, which
  // names the sixth case and gives 11.
  const uint8_t codes[] = {1, 4, 5, 0, 2};  // by case; the sixth writes the character
  for (uint32_t e = 0; e < 6; ++e) {
    const int32_t ch = 8 + static_cast<int32_t>(e);
    plant8(kCharCodeBytes + e, static_cast<uint8_t>(e));
    const uint32_t index = (e + 2) % 6;
    EXPECT_EQ(char_code(ch), index < 5 ? codes[index] : static_cast<uint8_t>(ch)) << ch;
  }
  plant8(kCharCodeBytes + 19, 2);  // character 27 (escape): entry 2 names the fifth case
  EXPECT_EQ(char_code(27), 2);
}

// ---- window placement ----

class Placement : public recomp::testkit::GuestTest {
 protected:
  // Points an import slot at a fake. `pops` is the size of the arguments in bytes, which a stdcall
  // function takes off the stack itself: 4 for each argument, so 28 for the seven of SetWindowPos.
  Fake& system(uint32_t slot, int index, uint32_t pops) {
    plant32(slot, kHelperSystem + 0x10 * index);
    return fake(kHelperSystem + 0x10 * index).pops(pops);
  }
};

TEST_F(Placement, CentresTheWindowDroppingOddUnits) {
  // Each position is half the screen minus half the window, halved separately: for 641 and a width
  // of 1 that is 320 - 0. In the fourth case the width comes out as -301 and must count as 301, or
  // x would be 470 instead of 170.
  struct Case {
    int32_t screen_w, screen_h;
    int32_t left, top, right, bottom;
    int32_t x, y;
  } cases[] = {
      {640, 480, 0, 0, 301, 201, 170, 140},       // 320 - 150, 240 - 100
      {640, 480, 50, 60, 690, 540, 0, 0},         // as large as the screen
      {640, 480, 0, 0, 800, 600, -80, -60},       // larger
      {640, 480, 301, 201, 0, 0, 170, 140},       // right and bottom before left and top
      {641, 481, 10, 10, 11, 11, 320, 240},       // odd units dropped on both sides
  };
  for (const Case& c : cases) {
    auto& get_dc = system(kScreenDCSlot, 0, 4).returns(0x77);
    auto& caps = system(kGetDeviceCapsSlot, 1, 8).does([&](GuestContext& g) {
      // On entry esp points at the return address, so esp + 8 holds the second argument, here the
      // index: 8 is HORZRES, 10 is VERTRES. For another index 0xBAD would throw the position off.
      g.eax = g.read32(g.esp + 8) == 8 ? c.screen_w : g.read32(g.esp + 8) == 10 ? c.screen_h : 0xBAD;
    });
    auto& release = system(kReleaseDCSlot, 2, 8).returns(1);
    auto& rect = system(kGetWindowRectSlot, 3, 8).does([&](GuestContext& g) {
      const uint32_t r = g.read32(g.esp + 8);
      g.write32(r, c.left), g.write32(r + 4, c.top), g.write32(r + 8, c.right), g.write32(r + 12, c.bottom);
      g.eax = 1;
    });
    // The odd result 0x5A shows that PlaceWindowOnScreen hands back what SetWindowPos returned.
    auto& place = system(kSetWindowPosSlot, 4, 28).returns(0x5A);
    EXPECT_EQ(call(PlaceWindowOnScreen, 0x1234u), 0x5Au);
    EXPECT_EQ(get_dc.last().arg(1), 0u);
    EXPECT_EQ(caps.count(), 2u);
    EXPECT_EQ(caps.last().arg(1), 0x77u);
    // The screen's DC was taken for window 0 and has to be released for that same window, with the
    // handle GetDC gave.
    EXPECT_EQ(release.last().arg(1), 0u);
    EXPECT_EQ(release.last().arg(2), 0x77u);
    EXPECT_EQ(rect.last().arg(1), 0x1234u);
    const auto& p = place.last();
    EXPECT_EQ(p.arg(1), 0x1234u);
    EXPECT_EQ(p.arg(2), 0u);  // HWND_TOP
    EXPECT_EQ(static_cast<int32_t>(p.arg(3)), c.x) << c.right;
    EXPECT_EQ(static_cast<int32_t>(p.arg(4)), c.y) << c.bottom;
    EXPECT_EQ(p.arg(5), 0u);
    EXPECT_EQ(p.arg(6), 0u);
    // SWP_SHOWWINDOW with SWP_NOSIZE: the zero width and height above are ignored and the window
    // keeps its size.
    EXPECT_EQ(p.arg(7), 0x41u);
  }
}

TEST_F(Placement, UnderTheEmulationTheScreenReadsAsZeroWide) {
  // The emulated GetDeviceCaps answers 0 for HORZRES and VERTRES, and the
  // window is 640 x 480: the window goes to (-320, -240).
  plant32(kScreenDCSlot, plant_import("user32.dll!GetDC", recomp::user32_resolve("GetDC")));
  plant32(kGetDeviceCapsSlot, plant_import("gdi32.dll!GetDeviceCaps", recomp::gdi32_resolve("GetDeviceCaps")));
  plant32(kReleaseDCSlot, plant_import("user32.dll!ReleaseDC", recomp::user32_resolve("ReleaseDC")));
  plant32(kGetWindowRectSlot, plant_import("user32.dll!GetWindowRect", recomp::user32_resolve("GetWindowRect")));
  // SetWindowPos alone is a recorder here, so that the computed position can be read from its
  // arguments.
  auto& place = system(kSetWindowPosSlot, 4, 28).returns(1);
  EXPECT_EQ(call(PlaceWindowOnScreen, 0x1234u), 1u);
  EXPECT_EQ(static_cast<int32_t>(place.last().arg(3)), -320);
  EXPECT_EQ(static_cast<int32_t>(place.last().arg(4)), -240);
}

// ---- font slots ----

class FontSlots : public recomp::testkit::GuestTest {
 protected:
  using CreateFontSig = uint32_t(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  FontSlots() {
    plant_cstr(kHelperFace, "Arial");
    plant_cstr(kHelperText, "Hello");
    plant32(kCreateFontASlot, kHelperSystem);
    install_function(kHelperSystem, [this](GuestContext& c) {
      // Unpacks the fourteen stdcall arguments. The thirteen numbers go to `created`; the face
      // name is copied to `faces` during the call, as its argument is only a guest address.
      recomp::detail::Shape<recomp::Stdcall, CreateFontSig>::serve(
          c, [this](GuestContext& g, int32_t h, int32_t w, int32_t esc, int32_t orient, int32_t weight, uint32_t it,
                    uint32_t un, uint32_t so, uint32_t cs, uint32_t op, uint32_t cp, uint32_t q, uint32_t pf,
                    uint32_t face) {
            created.push_back({h, w, esc, orient, weight, it, un, so, cs, op, cp, q, pf});
            faces.push_back(recomp::read_guest_cstr(g, face));
            return next_font;
          });
    });
    plant32(kSelectObjectSlot, kHelperSystem + 0x10);
    select = &fake(kHelperSystem + 0x10).pops(8).does([this](GuestContext& g) {
      // The first selection answers 0x40, the font that was selected before; later ones answer
      // 0x41, so a test can tell which result was put back.
      g.eax = selected++ == 0 ? 0x40u : 0x41u;
    });
    plant32(kTextOutASlot, kHelperSystem + 0x20);
    text_out = &fake(kHelperSystem + 0x20).pops(20).returns(1);
    plant32(kDeleteObjectSlot, kHelperSystem + 0x30);
    remove = &fake(kHelperSystem + 0x30).pops(4).returns(1);
  }
  // Takes the first `count` slots, giving slot i the handle 0x100 + i, so a handle seen in a call
  // tells its slot: 0x10A is slot 10.
  void fill_slots(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      plant32(gdi_font(i) + kGdiFontInUse, 1);
      plant32(gdi_font(i) + kGdiFontHandle, 0x100u + static_cast<uint32_t>(i));
    }
  }
  int32_t create(int32_t height) { return call(CreateGdiFont, kHelperSlotOut, height, 8, 700, 1, 0, 1, kHelperFace); }

  std::vector<std::vector<int64_t>> created;
  std::vector<std::string> faces;
  // What the faked CreateFontA returns; 0 makes it fail.
  uint32_t next_font = 0x48;
  int selected = 0;
  Fake* select = nullptr;
  Fake* text_out = nullptr;
  Fake* remove = nullptr;
};

TEST_F(FontSlots, CreateTakesTheFirstFreeSlot) {
  fill_slots(2);
  // Slots 0, 1 and 3 are taken, so the gap at 2 has to be found rather than the end of the used
  // ones.
  plant32(gdi_font(3) + kGdiFontInUse, 1);
  EXPECT_EQ(create(-12), 1);
  EXPECT_EQ(ctx.read32(kHelperSlotOut), 2u);
  EXPECT_EQ(ctx.read32(gdi_font(2) + kGdiFontInUse), 1u);
  EXPECT_EQ(ctx.read32(gdi_font(2) + kGdiFontHandle), 0x48u);
  // The upper half of the field reads as zero, so the sign is lost in the slot, while CreateFontA
  // still receives -12.
  EXPECT_EQ(ctx.read32(gdi_font(2) + kGdiFontHeight), 65524u);  // -12's low 16 bits
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], (std::vector<int64_t>{-12, 8, 0, 0, 700, 1, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(faces[0], "Arial");
}

TEST_F(FontSlots, CreateRefusesWhenAllSlotsAreTakenOrTheFontIsNotMade) {
  fill_slots(kGdiFontCount);
  // A marker: with the table full, the slot output must stay as it was and no font may be made.
  plant32(kHelperSlotOut, 0x99);
  plant32(gdi_font(kGdiFontCount) + kGdiFontInUse, 1);  // behind the table: no slot
  EXPECT_EQ(create(12), 0);
  EXPECT_EQ(ctx.read32(kHelperSlotOut), 0x99u);
  EXPECT_TRUE(created.empty());

  plant32(gdi_font(10) + kGdiFontInUse, 0);
  next_font = 0;
  EXPECT_EQ(create(12), 0);
  // The slot number is written even though making the font failed, so a caller has to go by the
  // result and not by this output.
  EXPECT_EQ(ctx.read32(kHelperSlotOut), 10u);
  EXPECT_EQ(ctx.read32(gdi_font(10) + kGdiFontInUse), 0u);  // still free
  next_font = 0x48;
  EXPECT_EQ(create(12), 1);
  EXPECT_EQ(ctx.read32(kHelperSlotOut), 10u);
}

TEST_F(FontSlots, DrawSelectsTheFontAroundTheText) {
  fill_slots(3);
  EXPECT_EQ(call(DrawGdiFontText, 2, 0x33u, kHelperText, 15, -4), 1);
  ASSERT_EQ(select->count(), 2u);
  EXPECT_EQ(select->calls()[0].arg(1), 0x33u);
  EXPECT_EQ(select->calls()[0].arg(2), 0x102u);
  EXPECT_EQ(select->calls()[1].arg(2), 0x40u);  // the font it replaced goes back
  ASSERT_EQ(text_out->count(), 1u);
  const auto& t = text_out->last();
  EXPECT_EQ(t.arg(1), 0x33u);
  EXPECT_EQ(t.arg(2), 15u);
  EXPECT_EQ(static_cast<int32_t>(t.arg(3)), -4);
  EXPECT_EQ(t.arg(4), kHelperText);
  // The length of "Hello", without its zero.
  EXPECT_EQ(t.arg(5), 5u);
}

TEST_F(FontSlots, BadOrFreeSlotsAreRefused) {
  fill_slots(kGdiFontCount);
  plant32(gdi_font(4) + kGdiFontInUse, 0);
  plant32(gdi_font(5) + kGdiFontInUse, 2);  // only 1 counts as in use for drawing
  // Both neighbours of the table read as in use, so only a check of the slot number itself can
  // refuse -1 and 11.
  plant32(gdi_font(11) + kGdiFontInUse, 1);  // behind the table, reading as in use
  plant32(gdi_font(-1) + kGdiFontInUse, 1);
  for (int32_t slot : {-1, 11, 4, 5}) EXPECT_EQ(call(DrawGdiFontText, slot, 0x33u, kHelperText, 0, 0), 0) << slot;
  for (int32_t slot : {-1, 11, 4}) EXPECT_EQ(call(DeleteGdiFont, slot), 0u) << slot;
  EXPECT_EQ(select->count(), 0u);
  EXPECT_EQ(text_out->count(), 0u);
  EXPECT_EQ(remove->count(), 0u);
  // The table's first slot and its last draw.
  EXPECT_EQ(call(DrawGdiFontText, 0, 0x33u, kHelperText, 0, 0), 1);
  EXPECT_EQ(call(DrawGdiFontText, kGdiFontCount - 1, 0x33u, kHelperText, 0, 0), 1);
  EXPECT_EQ(text_out->count(), 2u);
  call(DeleteGdiFont, 0);  // and the first slot is deleted
  EXPECT_EQ(remove->count(), 1u);
  EXPECT_EQ(ctx.read32(gdi_font(0) + kGdiFontInUse), 0u);
}

TEST_F(FontSlots, DeleteFreesTheSlotOnce) {
  fill_slots(kGdiFontCount);
  // The 7 shows that the result of DeleteObject is passed on. The second delete finds the slot
  // free and returns 0 without another call, so the handle is deleted just once.
  remove->returns(7);
  EXPECT_EQ(call(DeleteGdiFont, 10), 7u);
  EXPECT_EQ(remove->last().arg(1), 0x10Au);
  EXPECT_EQ(ctx.read32(gdi_font(10) + kGdiFontInUse), 0u);
  EXPECT_EQ(call(DeleteGdiFont, 10), 0u);
  EXPECT_EQ(remove->count(), 1u);
  EXPECT_EQ(create(10), 1);  // the freed slot is taken again
  EXPECT_EQ(ctx.read32(kHelperSlotOut), 10u);
}

}  // namespace
}  // namespace game::exe::test
