// user32 and gdi32 besides the message loop: the fixed answers, the screen
// geometry, the cursor, the scan-code table, the message box and the string
// formatter.
#include <string>

#include "input_test.h"

namespace {
using namespace recomp;
using namespace recomp::input_test;

// Calls the runtime's user32 and gdi32 functions as the guest would and checks what comes back.
// Text and argument arrays are planted in guest scratch memory, the function is found by name and
// run on the guest context ctx, and the result is read from eax, from guest memory at kOut and
// from the posted messages. Host state such as the main window or the held buttons is set before
// the call that depends on it. Tests of posted messages drain the queue first, so that only the
// call under test is seen. Output areas are often filled with 0xCC beforehand, which exposes bytes
// left unwritten or written out of bounds.
constexpr uint32_t kFormat = kScratch + 0x1000;
// Starts 0x1000 bytes after kFormat, so a planted format, with its nul, must stay within 4096
// bytes or it runs into this text.
constexpr uint32_t kUser32Text = kScratch + 0x2000;

class User32Test : public InputTest {
 protected:
  // Goes through Cdecl with VarArgs because the number of arguments varies from call to call; each
  // one is narrowed or widened to one 32-bit stack word. The format is planted anew on each call,
  // overwriting the one before.
  template <class... A>
  uint32_t wsprintf(std::string_view format, A... args) {
    plant_cstr(kFormat, format);
    return call<Cdecl, uint32_t(uint32_t, uint32_t, VarArgs)>(plant_import("wsprintfA", user32_resolve("wsprintfA")),
                                                              kOut, kFormat, static_cast<uint32_t>(args)...);
  }
  std::string out(uint32_t length) { return read_guest_bytes_until_nul(ctx, kOut, length + 1); }
};

// Plays the caller by hand to check the stack as well as the answer: the function must remove the
// return address and its own arguments. CreateFontA with 14 arguments has to take 14 * 4 + 4 = 60
// bytes off the stack.
TEST_F(User32Test, FixedAnswersRemoveTheirArguments) {
  struct Case {
    bool gdi;
    const char* name;
    // Counts 32-bit stack words; a wrong count here shows up as a mismatch in esp, not in the
    // result.
    uint32_t args;
    uint32_t result;
  } cases[] = {
      {false, "FindWindowA", 2, 0},        {false, "EnableWindow", 2, 0},         {false, "GetWindowLongA", 2, 0},
      {false, "SetClassLongA", 3, 0},      {false, "TranslateAcceleratorA", 3, 0}, {false, "EnableMenuItem", 3, 0},
      {false, "IsIconic", 1, 0},           {false, "SetCursor", 1, 0},            {false, "ShowCursor", 1, 0},
      {false, "TranslateMessage", 1, 0},   {false, "DefWindowProcA", 4, 0},       {false, "SetWindowTextA", 2, 1},
      {false, "ClientToScreen", 2, 1},     {false, "SetMenu", 2, 1},              {false, "EndPaint", 2, 1},
      {false, "ReleaseDC", 2, 1},          {false, "InvalidateRect", 3, 1},       {false, "FillRect", 3, 1},
      {false, "ClipCursor", 1, 1},         {false, "DestroyMenu", 1, 1},          {false, "CheckMenuRadioItem", 5, 1},
      {false, "SetMenuItemInfoA", 4, 1},   {false, "SetWindowPos", 7, 1},         {false, "LoadCursorA", 2, 16},
      {false, "LoadIconA", 2, 20},         {false, "LoadMenuA", 2, 64},           {false, "GetMenu", 1, 64},
      {false, "LoadAcceleratorsA", 2, 68}, {false, "GetDC", 1, 32},               {false, "GetWindowDC", 1, 32},
      {false, "RegisterWindowMessageA", 1, 0xC000},
      {true, "GetStockObject", 1, 40},     {true, "SelectObject", 2, 40},         {true, "CreateCompatibleDC", 1, 36},
      {true, "CreateSolidBrush", 1, 44},   {true, "CreateFontA", 14, 48},         {true, "CreatePalette", 1, 52},
      {true, "SelectPalette", 3, 52},      {true, "RealizePalette", 1, 0},        {true, "SetBkColor", 2, 0},
      {true, "SetTextColor", 2, 0},        {true, "SetTextAlign", 2, 0},          {true, "SetDIBColorTable", 4, 0},
      {true, "GetSystemPaletteEntries", 4, 0}, {true, "DeleteDC", 1, 1},          {true, "DeleteObject", 1, 1},
      {true, "SetBkMode", 2, 1},           {true, "TextOutA", 5, 1},              {true, "BitBlt", 9, 1},
      {true, "StretchBlt", 11, 1},
  };
  for (const Case& c : cases) {
    GuestFn f = c.gdi ? gdi32_resolve(c.name) : user32_resolve(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    // Taken afresh for each case, so one function that leaves the stack uneven does not make the
    // following cases fail too.
    const uint32_t esp = ctx.esp;
    // These words are not real handles or pointers, so the listed answers must not depend on them.
    for (uint32_t i = 0; i < c.args; ++i) ctx.push32(0xDEAD0000 + i);
    ctx.push32(0);  // return address
    // Differs from each expected result, so a function that leaves eax untouched fails even where
    // the answer is 0.
    ctx.eax = 0x12345678;
    f(ctx);
    EXPECT_EQ(ctx.esp, esp) << c.name;
    EXPECT_EQ(ctx.eax, c.result) << c.name;
  }
}

TEST_F(User32Test, ResolversKnowOnlyTheirOwnNames) {
  EXPECT_EQ(user32_resolve("PostMessageA"), nullptr);
  EXPECT_EQ(user32_resolve("messageboxa"), nullptr);  // names compare with case
  EXPECT_EQ(gdi32_resolve("MessageBoxA"), nullptr);
  EXPECT_EQ(resolve_import("user32.dll", "GetCursorPos"), user32_resolve("GetCursorPos"));
  // PeekMessageA belongs to the message loop, so this checks that the lookup by DLL name reaches
  // that part too.
  EXPECT_NE(resolve_import("user32.dll", "PeekMessageA"), nullptr);
}

TEST_F(User32Test, TheWindowIsTheMainWindowAndTheScreenIs640By480) {
  host().main_window = 0x104;
  EXPECT_EQ(user32("GetActiveWindow"), 0x104u);
  EXPECT_EQ(user32("GetForegroundWindow"), 0x104u);
  // The answer is the main window, not the handle passed in.
  EXPECT_EQ(user32("SetFocus", 0x999u), 0x104u);

  EXPECT_EQ(user32("GetSystemMetrics", 0u), 640u);
  EXPECT_EQ(user32("GetSystemMetrics", 1u), 480u);
  EXPECT_EQ(user32("GetSystemMetrics", 78u), 0u);  // the virtual screen: not answered
  EXPECT_EQ(gdi32("GetDeviceCaps", 32u, 12u), 16u);
  EXPECT_EQ(gdi32("GetDeviceCaps", 32u, 14u), 1u);
  EXPECT_EQ(gdi32("GetDeviceCaps", 32u, 8u), 0u);  // HORZRES: not answered

  // Both report the whole screen as left, top, right, bottom. Right and bottom lie one past the
  // last pixel, which is why the cursor's limits are 639 and 479. Only GetWindowRect takes a
  // window handle before the pointer.
  for (const char* name : {"GetWindowRect", "GetClipCursor"}) {
    guest_fill(ctx, kOut, 0xCC, 16);
    if (std::string_view(name) == "GetWindowRect") {
      EXPECT_EQ(user32(name, 0x104u, kOut), 1u);
    }
    else EXPECT_EQ(user32(name, kOut), 1u);
    EXPECT_EQ(ctx.read32(kOut + 0), 0u) << name;
    EXPECT_EQ(ctx.read32(kOut + 4), 0u) << name;
    EXPECT_EQ(ctx.read32(kOut + 8), 640u) << name;
    EXPECT_EQ(ctx.read32(kOut + 12), 480u) << name;
  }
  // Covers 4 guard bytes, the 16-byte rectangle and 4 more guard bytes, so a write on either side
  // of the rectangle is caught.
  guest_fill(ctx, kOut - 4, 0xCC, 24);
  EXPECT_EQ(user32("SetRect", kOut, 1u, 2u, 3u, 0xFFFFFFFFu), 1u);
  EXPECT_EQ(ctx.read32(kOut - 4), 0xCCCCCCCCu);
  EXPECT_EQ(ctx.read32(kOut + 0), 1u);
  EXPECT_EQ(ctx.read32(kOut + 4), 2u);
  EXPECT_EQ(ctx.read32(kOut + 8), 3u);
  EXPECT_EQ(ctx.read32(kOut + 12), 0xFFFFFFFFu);
  EXPECT_EQ(ctx.read32(kOut + 16), 0xCCCCCCCCu);

  // The 64 bytes of the 32-bit PAINTSTRUCT must be cleared and the byte after them left alone. The
  // returned 32 is the same device context that GetDC answers.
  guest_fill(ctx, kOut, 0xCC, 80);
  EXPECT_EQ(user32("BeginPaint", 0x104u, kOut), 32u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ctx.read8(kOut + i), 0) << i;
  EXPECT_EQ(ctx.read8(kOut + 64), 0xCC);
}

TEST_F(User32Test, SetCursorPosClampsToTheScreen) {
  struct Case {
    // Coordinates are signed: -5 has to become 0, whereas read as unsigned it would be huge and
    // end at 639. The extremes of int32_t must clamp without overflowing.
    int32_t x, y, want_x, want_y;
  } cases[] = {{700, 500, 639, 479}, {-5, 10, 0, 10}, {100, 200, 100, 200}, {INT32_MIN, INT32_MAX, 0, 479}};
  for (const Case& c : cases) {
    EXPECT_EQ(user32("SetCursorPos", c.x, c.y), 1u);
    EXPECT_EQ(user32("GetCursorPos", kOut), 1u);
    EXPECT_EQ(ctx.read_i32(kOut), c.want_x);
    EXPECT_EQ(ctx.read_i32(kOut + 4), c.want_y);
  }
}

// The cursor put somewhere else moves the mouse there, with the buttons held
// meanwhile; put where it is, it posts nothing.
TEST_F(User32Test, SetCursorPosPostsAMoveWhenTheCursorMoves) {
  user32("SetCursorPos", 100, 200);
  // Throws away what the first placement may have posted, so that the next drain shows only the
  // repeated placement.
  drain();
  host().mouse.buttons = 1u << 3;  // the right button
  user32("SetCursorPos", 100, 200);
  EXPECT_TRUE(drain().empty());
  user32("SetCursorPos", 300, 250);
  const auto posted = drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, kWmMouseMove);
  EXPECT_EQ(posted[0].wparam, 2u);  // MK_RBUTTON
  // x is in the low 16 bits and y in the high 16 bits.
  EXPECT_EQ(posted[0].lparam, 300u + 250u * 65536);
  user32("SetCursorPos", 700, 250);  // held to the screen's edge
  const auto edge = drain();
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].lparam, 639u + 250u * 65536);
  // Each held button gives its own flag: left, right, middle.
  struct Case {
    // The host's mask has bit 1 for left, 2 for middle and 3 for right, while the message flags
    // are 1, 0x10 and 2. The bits must be mapped one by one, as a shift would not do: all three
    // held are 0xE in the mask and 0x13 in the message.
    uint32_t buttons, wparam;
  } cases[] = {{1u << 1, 0x01}, {1u << 3, 0x02}, {1u << 2, 0x10}, {(1u << 1) | (1u << 2) | (1u << 3), 0x13}, {0, 0}};
  int32_t x = 10;
  for (const Case& c : cases) {
    host().mouse.buttons = c.buttons;
    // x changes on each pass because a cursor put where it already is posts nothing, and the size
    // check below would then end the test.
    user32("SetCursorPos", x++, 20);
    const auto moved = drain();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].wparam, c.wparam) << c.buttons;
  }
}

TEST_F(User32Test, SetCursorPosWhileDraggingSwitchesRelativeMouseOn) {
  VideoState& video = give_window();
  user32("SetCursorPos", 10, 10);
  EXPECT_FALSE(video.input.relative_mouse);  // no button held

  host().mouse.buttons = 1u << 1;
  // A fraction left from earlier motion has to be dropped on the switch, or it would count towards
  // the first pixel of the drag.
  video.input.remainder_x = 0.5f;
  user32("SetCursorPos", 20, 20);
  EXPECT_TRUE(video.input.relative_mouse);
  EXPECT_EQ(video.input.remainder_x, 0.0f);
}

TEST_F(User32Test, OemKeyScanGivesScanCodeAndShift) {
  struct Case {
    // The low word is the scan code and bit 16 says shift is needed: 'A' gives 0x1E with shift,
    // 'a' gives 0x1E alone. 0xFFFFFFFF means there is no key for the character. 0x141 is cut to
    // 0x41, which is 'A'.
    uint32_t character, want;
  } cases[] = {
      {'A', 0x0001001E}, {'a', 0x0000001E}, {' ', 0x00000039}, {'!', 0xFFFFFFFF}, {'\\', 0x0000002B},
      {'q', 16},         {'`', 41},         {'/', 53},         {'1', 2},          {'=', 13},
      {'Z', 0x0001002C}, {0x141, 0x0001001E},  // only the low byte counts
      {0xE9, 0xFFFFFFFF}, {'\n', 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(user32("OemKeyScan", c.character), c.want) << c.character;
}

TEST_F(User32Test, MessageBoxPrintsAndAnswers) {
  host().script_answer = false;
  struct Case {
    // The low four bits choose the buttons and the rest does not alter the answer: 0x10034 leaves
    // 4, Yes and No. A script answer of false gives 7 (no) to such questions, but a box with OK
    // still returns 1.
    uint32_t type;
    uint32_t want;
  } cases[] = {
      {0x00, 1},      // MB_OK
      {0x10, 1},      // MB_OK | MB_ICONSTOP
      {0x01, 1},      // OK and Cancel: OK
      {0x10034, 7},   // Yes and No, the answer is no
      {0x03, 7},      // Yes, No and Cancel
  };
  plant_cstr(kUser32Text, "Hello");
  plant_cstr(kUser32Text + 0x100, "Title");
  for (const Case& c : cases) {
    testkit::CapturedOutput output;
    EXPECT_EQ(user32("MessageBoxA", 0u, kUser32Text, kUser32Text + 0x100, c.type), c.want) << c.type;
    // Only the start is compared, because a question prints a further line after this one.
    EXPECT_THAT(output.text(), ::testing::StartsWith("message box: Title: Hello\n"));
  }
  // Headless, a question takes the script's answer and says so.
  host().script_answer = true;
  testkit::CapturedOutput output;
  EXPECT_EQ(user32("MessageBoxA", 0u, kUser32Text, kUser32Text + 0x100, 4u), 6u);
  EXPECT_EQ(output.text(), "message box: Title: Hello\nquestion: Title Yes\n");
}

TEST_F(User32Test, WsprintfFormatsAsWindowsDoes) {
  plant_cstr(kUser32Text, "ab");
  plant_cstr(kUser32Text + 0x10, "cd");
  plant_cstr(kUser32Text + 0x20, "\xE9t\xE9");
  // The rows pin down where this differs from C's printf. Precision is read but has no effect
  // ("%.1s" gives "ab"), h does not narrow (0xFFFF prints as 65535), and the flags + and # and the
  // space are skipped. Zero padding goes before the sign, so -5 in "%05d" is "000-5". An unknown
  // letter prints nothing and takes no argument, so "%y%d" still prints the 7. A null string
  // prints as empty, and a format ending inside a field still pads to its width.
  struct Case {
    const char* format;
    std::vector<uint32_t> args;
    std::string want;
  } cases[] = {
      {"%5s|%-5s|", {kUser32Text, kUser32Text + 0x10}, "   ab|cd   |"},
      {"%x %X %u %d", {255, 255, 0xFFFFFFFF, 0xFFFFFFFF}, "ff FF 4294967295 -1"},
      {"%08.3ld", {42}, "00000042"},
      {"%y%d", {7}, "7"},
      {"%c", {0x41E9}, "\xE9"},
      {"%05d", {static_cast<uint32_t>(-5)}, "000-5"},
      {"%-05d|", {42}, "42   |"},
      {"%+ #i %#x", {7, 255}, "7 ff"},
      {"%hd %lu", {0xFFFF, 3}, "65535 3"},
      {"%.1s", {kUser32Text}, "ab"},
      {"%s|%s", {0, kUser32Text + 0x20}, "|\xE9t\xE9"},
      {"100%%", {}, "100%"},
      {"end%", {}, "end"},
      {"end%4", {}, "end    "},
      {"end%04", {}, "end0000"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    plant_cstr(kFormat, c.format);
    guest_fill(ctx, kOut, 0xCC, 64);
    const uint32_t slot = plant_import("wsprintfA", user32_resolve("wsprintfA"));
    uint32_t n = 0;
    // The argument count is fixed at compile time, hence one call per size. The default reads four
    // arguments, so a row must have 0, 1, 2 or 4 of them.
    switch (c.args.size()) {
      case 0: n = call<Cdecl, uint32_t(uint32_t, uint32_t, VarArgs)>(slot, kOut, kFormat); break;
      case 1: n = call<Cdecl, uint32_t(uint32_t, uint32_t, VarArgs)>(slot, kOut, kFormat, c.args[0]); break;
      case 2: n = call<Cdecl, uint32_t(uint32_t, uint32_t, VarArgs)>(slot, kOut, kFormat, c.args[0], c.args[1]); break;
      default:
        n = call<Cdecl, uint32_t(uint32_t, uint32_t, VarArgs)>(slot, kOut, kFormat, c.args[0], c.args[1], c.args[2],
                                                                c.args[3]);
    }
    EXPECT_EQ(n, c.want.size());
    EXPECT_EQ(out(n), c.want);
    EXPECT_EQ(ctx.read8(kOut + n), 0);
  }
}

TEST_F(User32Test, WvsprintfTakesItsArgumentsFromAnArray) {
  plant_cstr(kFormat, "%d-%s-%c");
  plant_cstr(kUser32Text, "x");
  // Each argument fills a whole 32-bit word, the character included, just as it would on the
  // stack.
  plant_dwords(kUser32Text + 0x10, {12, kUser32Text, 'z'});
  EXPECT_EQ(user32("wvsprintfA", kOut, kFormat, kUser32Text + 0x10), 6u);
  EXPECT_EQ(out(6), "12-x-z");
}

TEST_F(User32Test, WsprintfWritesAtMost1024BytesWithTheNul) {
  // A long string, a wide field and plain text all stop at 1023 characters.
  std::string long_text(3000, 'x');
  plant_cstr(kUser32Text, long_text);
  // Twice the limit, so that writes past byte 1023 land in filled memory and can be seen.
  guest_fill(ctx, kOut, 0xCC, 2048);
  EXPECT_EQ(wsprintf("%s", kUser32Text), 1023u);
  EXPECT_EQ(ctx.read8(kOut + 1022), 'x');
  EXPECT_EQ(ctx.read8(kOut + 1023), 0);
  EXPECT_EQ(ctx.read8(kOut + 1024), 0xCC);

  guest_fill(ctx, kOut, 0xCC, 2048);
  // "ab" and 1021 spaces of padding make up the 1023 characters.
  EXPECT_EQ(wsprintf("ab%99999d", 5), 1023u);
  EXPECT_EQ(ctx.read8(kOut + 1022), ' ');  // the digit itself doesn't fit
  EXPECT_EQ(ctx.read8(kOut + 1024), 0xCC);

  guest_fill(ctx, kOut, 0xCC, 2048);
  EXPECT_EQ(wsprintf(std::string(1500, 'y')), 1023u);
  EXPECT_EQ(ctx.read8(kOut + 1023), 0);
}

}  // namespace
