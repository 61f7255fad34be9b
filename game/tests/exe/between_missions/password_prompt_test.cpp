// The password prompt with the line editor stood in for: what an ended entry
// does in each mode, a password kept masked as in saved games, the longest
// password, and the frame showing the entered line masked.
#include "exe/between_missions/password_prompt.h"

#include <string>
#include <vector>

#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/palette.h"
#include "exe/display/presentation.h"
#include "exe/players/players.h"
#include "exe/saves/saved_games.h"
#include "exe/shell/data_paths.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/text_banks.h"
#include "guest_test.h"
#include <algorithm>

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// Where the handler writes its result code. Tests plant 0 here first, so a 0 read back means that
// the prompt stays open.
constexpr uint32_t kPromptCode = 0x08000000u;
constexpr uint32_t kPromptScreen = 0x0A000000u;

// Stands for a prompt that has already been entered: three blocks in use, player 2 of 4 with the
// password "secret", and the display taking no messages. In these tests mode 0 sets a password,
// mode 2 checks one and mode 1 shows the refusal.
class PasswordPrompt : public recomp::testkit::GuestTest {
 protected:
  PasswordPrompt() {
    plant_cstr(texts::kEmptyText, "");
    plant_cstr(kEditCursorMark, "_");
    plant_cstr(kEditCancelledText, "~c");
    plant_cstr(kDefaultPlayerText2, "none");
    // Each block gets its own data address from its index, for example 0x09000000 + 3 * 0x100000 =
    // 0x09300000 for the picture. The frame test recognises the picture by that address.
    for (auto [word_at, index] : {std::pair{kPasswordPicture, 3}, {kPasswordColourTable, 4}, {kPasswordBackdrop, 5}}) {
      plant32(word_at, static_cast<uint32_t>(index));
      plant32(memory_block_entry(index) + kBlockInUse, 1);
      plant32(memory_block_entry(index) + kBlockData, 0x09000000u + 0x100000u * static_cast<uint32_t>(index));
    }
    stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
    stand_in(GetCurrentPlayer, [](GuestContext&) { return uint8_t{2}; });
    plant8(kPlayerSlotCount, 4);
    plant_cstr(player_text2(2), "secret");
  }
  // An entry that has just ended with `typed` (or been cancelled).
  uint32_t enter(int32_t mode, const std::string& typed, bool cancelled = false) {
    // The mode is set before the editor is armed, and the editor has to be armed for the handler
    // to pass the message on to EditTextLine.
    SetPasswordScreenMode(ctx, mode);
    ctx.write32(kEditLineActive, 1);
    stand_in(EditTextLine, [=, this](GuestContext& c, uint32_t, uint32_t, uint32_t, uint32_t out) {
      c.write32(kEditLineActive, 0);
      plant_cstr(kEditLineSaved, cancelled ? "~c" : "");
      plant_cstr(out, typed);
      return 1;
    });
    plant32(kPromptCode, 0);
    // The handler returns 1 for an ended entry whatever its outcome; the outcome itself is in the
    // code.
    EXPECT_EQ(call(PasswordScreenHandler, 0x102u, kPromptCode, 13u, 0u), 1);
    return ctx.read32(kPromptCode);
  }
};

TEST_F(PasswordPrompt, AnEndedEntrySetsChecksOrIsRefused) {
  // Code 7 reports a password that passed. A wrong one gives no code but moves the prompt to mode
  // 1 with the editor left disarmed, so the next press can close it.
  EXPECT_EQ(enter(2, "secret"), 7u);
  EXPECT_EQ(enter(2, "wrong"), 0u);
  EXPECT_EQ(ctx.read32(kPasswordScreenMode), 1u);
  EXPECT_EQ(ctx.read32(kEditLineActive), 0u);

  // Saved games keep the password masked: that form passes the check too.
  for (uint32_t i = 0; i < 25; ++i) {
    // Flips every bit over the whole 25-byte field, the terminator included: 's' 0x73 becomes 0x8C
    // and the ending 0 becomes 0xFF. The check must therefore find the end of the text after
    // unmasking, not before.
    const uint32_t at = player_text2(2) + i;
    plant8(at, static_cast<uint8_t>(ctx.read8(at) ^ 0xFF));
  }
  EXPECT_EQ(enter(2, "secret"), 7u);

  plant32(kSaveKind, 0);
  // Code 11 reports a password that was set. The field was still masked from the step above, and
  // the new text replaces it unmasked.
  EXPECT_EQ(enter(0, "bridge"), 11u);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, player_text2(2)), "bridge");
  EXPECT_EQ(ctx.read32(kSaveKind), 3u);

  // Cancelled, empty, or the no-password text: the editor starts again.
  for (auto [typed, cancelled] : {std::pair{std::string("abc"), true}, {std::string(""), false},
                                  {std::string("none"), false}}) {
    // The cancelled case types "abc" on purpose: the cancel text has to win over a line that would
    // otherwise be accepted. "none" is refused because it is the text that stands for having no
    // password.
    EXPECT_EQ(enter(0, typed, cancelled), 0u) << typed;
    EXPECT_EQ(ctx.read32(kEditLineActive), 1u) << typed;
    // Only the cursor mark is left, so nothing of the refused text carries over into the new
    // attempt.
    EXPECT_EQ(recomp::read_guest_cstr(ctx, kPasswordLine), "_") << typed;
    EXPECT_EQ(ctx.read32(kPasswordScreenMode), 0u) << typed;
  }
}

TEST_F(PasswordPrompt, TheLongestPasswordFillsTheFieldAndNothingAfterIt) {
  // The field holds 25 bytes, so a password of 25 characters leaves no room for a terminator, and
  // one written anyway would land on this byte.
  const uint32_t next = player_text2(2) + 25;
  plant8(next, 'q');  // the next field's first character
  EXPECT_EQ(enter(0, std::string(25, 'p')), 11u);
  // Read with a limit of 25, because no 0 ends the text within the field.
  EXPECT_EQ(recomp::read_guest_bytes_until_nul(ctx, player_text2(2), 25), std::string(25, 'p'));
  EXPECT_EQ(ctx.read8(next), 'q');
  EXPECT_EQ(enter(2, std::string(25, 'p')), 7u);

  // Kept masked, the longest password is read back to the field's end and
  // not into the next field.
  for (uint32_t i = 0; i < 25; ++i) plant8(player_text2(2) + i, static_cast<uint8_t>('p' ^ 0xFF));
  // 'p' ^ 0xFF is 0x8F, so the masked field has no end mark either. Reading one byte further would
  // take in the next field's character, and the comparison would fail.
  EXPECT_EQ(enter(2, std::string(25, 'p')), 7u);
  // Still mode 2: a refusal would have changed it to 1.
  EXPECT_EQ(ctx.read32(kPasswordScreenMode), 2u);
}

TEST_F(PasswordPrompt, DisplayMessagesAndPressesWhileEditingAreAnswered) {
  // Takes only message 0x1c, so the other messages go on to the prompt itself.
  stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t message, uint32_t, uint32_t) { return message == 0x1c ? 1 : 0; });
  stand_in(EditTextLine, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  SetPasswordScreenMode(ctx, 1);
  plant32(kPromptCode, 0);
  // A message that the display has answered ends there: the handler returns 1 and writes no code,
  // even in mode 1, where a press could close the prompt.
  EXPECT_EQ(call(PasswordScreenHandler, 0x1cu, kPromptCode, 0u, 0u), 1);
  EXPECT_EQ(ctx.read32(kPromptCode), 0u);
  // A press while the editor is armed is taken, and leaves nothing.
  ctx.write32(kEditLineActive, 1);
  // The mode is still 1, but an armed editor comes first: the same two messages close the prompt
  // in the next test, where the editor is disarmed.
  for (uint32_t message : {0x100u, 0x201u}) {
    EXPECT_EQ(call(PasswordScreenHandler, message, kPromptCode, 0u, 0u), 1) << message;
    EXPECT_EQ(ctx.read32(kPromptCode), 0u) << message;
  }
}

TEST_F(PasswordPrompt, AfterAWrongPasswordAnyPressLeaves) {
  stand_in(EditTextLine, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  SetPasswordScreenMode(ctx, 1);
  ctx.write32(kEditLineActive, 0);
  // These two don't count as presses, so the refusal stays on screen and the code remains 0.
  for (uint32_t message : {0x200u, 0x202u}) {
    plant32(kPromptCode, 0);
    EXPECT_EQ(call(PasswordScreenHandler, message, kPromptCode, 0u, 0u), 0);
    EXPECT_EQ(ctx.read32(kPromptCode), 0u) << message;
  }
  // Each of these closes the prompt with code 4. The handler returns 0 here, so the code is the
  // only sign that it is leaving.
  for (uint32_t message : {0x100u, 0x102u, 0x201u, 0x204u, 0x207u}) {
    plant32(kPromptCode, 0);
    EXPECT_EQ(call(PasswordScreenHandler, message, kPromptCode, 0u, 0u), 0);
    EXPECT_EQ(ctx.read32(kPromptCode), 4u) << message;
  }
}

TEST_F(PasswordPrompt, TheFramePlacesTheBoxItsTextsAndThePanel) {
  // One recorded DrawFontText call. The defaulted comparison lets a whole frame's texts be checked
  // in one go, including their order.
  struct Text {
    std::string text;
    int32_t x, y;
    uint32_t first, second;
    int32_t align;
    bool operator==(const Text&) const = default;
  };
  std::vector<Text> texts;
  std::vector<std::vector<uint32_t>> blits, panels;
  stand_in(LockScreen, [](GuestContext&) { return kPromptScreen; });
  stand_in(UnlockScreen, [](GuestContext&) { return 1; });
  stand_in(GetScreenPitch, [](GuestContext&) { return 1280; });
  stand_in(CopyRows32, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t) {});
  stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
  stand_in(GetFont, [](GuestContext&, int32_t) { return 0; });
  stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  stand_in(SetBlitPalette, [](GuestContext&, uint32_t p) { return p; });
  stand_in(BlitClipped, [&](GuestContext&, uint32_t set, uint32_t frame, uint32_t pixels, int32_t pitch, int32_t x,
                            int32_t y) {
    blits.push_back({set, frame, pixels, static_cast<uint32_t>(pitch), static_cast<uint32_t>(x),
                     static_cast<uint32_t>(y)});
    return 1;
  });
  // Gives each bank text its own 64-byte slot, so text 14 lies at 0x08010000 + 896. The strings
  // planted next make each number readable in the results.
  stand_in(GetBankText, [](GuestContext&, int32_t n) { return 0x08010000u + 64 * static_cast<uint32_t>(n); });
  for (int n : {14, 15, 16, 17}) plant_cstr(0x08010000u + 64 * static_cast<uint32_t>(n), "t" + std::to_string(n));
  stand_in(DrawFontText, [&](GuestContext& c, int32_t, uint32_t text, int32_t x, int32_t y, uint32_t, uint32_t first,
                             uint32_t second, uint32_t, uint32_t, int32_t align) {
    texts.push_back({recomp::read_guest_cstr(c, text), x, y, first, second, align});
    return 1;
  });
  stand_in(DrawOptionsPanel, [&](GuestContext&, uint32_t pixels, int32_t pitch) {
    panels.push_back({pixels, static_cast<uint32_t>(pitch)});
  });
  stand_in(DrawOptionsHint, [](GuestContext&, uint32_t, int32_t, int32_t) {});
  stand_in(SelectTextBank, [](GuestContext&, int32_t) { return 1; });
  stand_in(PresentFrame, [](GuestContext&, uint32_t, uint32_t) { return 1; });
  // Everything in the box is placed relative to this corner, so the expected positions below are
  // offsets from (100, 200).
  plant32(kPasswordBoxX, 100);
  plant32(kPasswordBoxY, 200);
  plant_cstr(kPasswordLine, "ab_");
  ctx.write32(kEditLineActive, 1);
  SetPasswordScreenMode(ctx, 0);
  EXPECT_EQ(call(DrawPasswordScreen), 1);
  // The prompt text sits at +8, +50 from the corner, the typed line at +8, +80 and the hint at
  // +100, -9. The hint is drawn with align 1, the other two with 0.
  EXPECT_EQ(texts, (std::vector<Text>{{"t14", 108, 250, 0xFFFF, 0x7BEF, 0},
                                      {"**_", 108, 280, 0xFFE0, 0x7BE0, 0},
                                      {"t16", 200, 191, 0xCE59, 0x528A, 1}}));
  // The picture is block 3's data, drawn as frame 0 at -22, -58 from the corner.
  EXPECT_EQ(blits, (std::vector<std::vector<uint32_t>>{{0x09300000u, 0, kPromptScreen, 1280, 78, 142}}));
  EXPECT_EQ(panels, (std::vector<std::vector<uint32_t>>{{kPromptScreen, 1280}}));
  // The line as shown: the cursor mark alone, a line without it, a line not being edited.
  struct Line {
    const char* line;
    uint32_t editing;
    const char* shown;
  } lines[] = {{"_", 1, "_"}, {"ab", 1, "**"}, {"ab_", 0, "***"}, {"", 1, ""}};
  // The last character is left unmasked only when it is the cursor mark and the line is being
  // edited. With editing off, the same "_" counts as a typed character, so "ab_" shows as "***".
  for (const Line& l : lines) {
    plant_cstr(kPasswordLine, l.line);
    ctx.write32(kEditLineActive, l.editing);
    texts.clear();
    call(DrawPasswordScreen);
    // An ASSERT, because the next line indexes the second text. An empty line must still be drawn,
    // or the count would be 2.
    ASSERT_EQ(texts.size(), 3u) << l.line;
    EXPECT_EQ(texts[1].text, l.shown) << l.line << " " << l.editing;
  }
  // After a wrong password: the refusal in red where the line was.
  texts.clear();
  SetPasswordScreenMode(ctx, 1);
  call(DrawPasswordScreen);
  EXPECT_EQ(texts, (std::vector<Text>{{"t17", 108, 280, 0xF800, 0x6000, 0}, {"t16", 200, 191, 0xCE59, 0x528A, 1}}));
}

TEST_F(PasswordPrompt, TheEntryLoadsItsFilesAndArmsTheEditor) {
  // `failing` is the number of the counted call that is to fail, starting at 0; -1 matches none.
  // `step` counts the calls made through `answer`.
  int32_t failing = -1, step = 0;
  std::vector<std::string> palettes;
  const auto answer = [&] { return step++ == failing ? 0 : 1; };
  stand_in(SetCursorKind, [](GuestContext&, uint8_t) { return 1; });
  stand_in(LoadTextBank, [&](GuestContext&, int32_t, uint32_t) { return answer(); });
  stand_in(BuildDataPath, [](GuestContext&, uint32_t directory, uint32_t name) { return (directory << 24) | name; });
  stand_in(ReadFileToBlock, [&](GuestContext& c, uint32_t, uint32_t out) {
    c.write32(out, 3);
    return answer();
  });
  stand_in(LoadBitmapPalette, [&](GuestContext&, uint32_t path, uint32_t, int32_t first, int32_t last) {
    palettes.push_back(std::to_string(path >> 24) + " " + std::to_string(first) + ".." + std::to_string(last));
    return answer();
  });
  stand_in(SetScreenPalette, [](GuestContext&, uint32_t) { return 1; });
  stand_in(IsRgb565, [](GuestContext&) { return 1; });
  stand_in(BuildPalette16, [](GuestContext& c, uint32_t, uint32_t out, int32_t) { return c.write32(out, 4), 1; });
  stand_in(GetDisplayParam, [](GuestContext&, int32_t) { return 2; });
  stand_in(AllocMemBlock, [&](GuestContext& c, uint32_t out, uint32_t, uint32_t) {
    c.write32(out, 5);
    return answer();
  });
  stand_in(LockScreen, [](GuestContext&) { return 0u; });
  stand_in(UnlockScreen, [](GuestContext&) { return 1; });
  stand_in(GetFont, [](GuestContext&, int32_t) { return 6; });
  // Fails the counted calls one at a time. Each run has to end in 0, which shows that none of
  // these four results is ignored.
  for (failing = 0; failing < 4; ++failing) {
    step = 0;
    EXPECT_EQ(call(EnterPasswordScreen), 0) << "step " << failing;
  }
  failing = -1;
  step = 0;
  palettes.clear();
  // Leftovers from an earlier edit: a line, a length limit and a disarmed editor. Entering has to
  // replace all three.
  plant_cstr(kPasswordLine, "old");
  plant32(kEditLineMaxLength, 99);
  ctx.write32(kEditLineActive, 0);
  EXPECT_EQ(call(EnterPasswordScreen), 1);
  // The palette is loaded once, from directory 0 and over the full range 0..255. The list was
  // cleared above because the failing runs add to it too.
  EXPECT_EQ(palettes, (std::vector<std::string>{"0 0..255"}));
  EXPECT_EQ(ctx.read32(kEditLineActive), 1u);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kPasswordLine), "_") << "an empty line behind the cursor";
  // The same 25 as the width of the player's password field, so the editor can't return more than
  // fits there.
  EXPECT_EQ(ctx.read32(kEditLineMaxLength), 25u);
  EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 180u);
  EXPECT_EQ(ctx.read32(kEditLineFont), 6u);
}

TEST_F(PasswordPrompt, AFailedEntryDoesNotTakeTheLastEntrysBlocksForItsOwn) {
  // The fixture's block words stand for an earlier entry's, still naming
  // blocks in use.
  stand_in(SetCursorKind, [](GuestContext&, uint8_t) { return 1; });
  stand_in(LoadTextBank, [](GuestContext&, int32_t, uint32_t) { return 0; });
  // Mode 0 with working resources would start an edit, so code 4 below can't be put down to the
  // refusal mode.
  SetPasswordScreenMode(ctx, 0);
  EXPECT_EQ(call(EnterPasswordScreen), 0);
  plant32(kPromptCode, 0);
  EXPECT_EQ(call(PasswordScreenHandler, 0x100u, kPromptCode, 13u, 0u), 1);
  // If the handler went by the old block words, it would take the prompt for loaded and wouldn't
  // give code 4.
  EXPECT_EQ(ctx.read32(kPromptCode), 4u) << "a prompt without its resources can only be left";
}

TEST_F(PasswordPrompt, LeavingFreesTheThreeBlocks) {
  std::vector<int32_t> freed;
  stand_in(FreeTextBank, [](GuestContext&, int32_t) { return 1; });
  // Clears the in-use word as well as noting the number, so a later look at the entry finds the
  // block free.
  stand_in(FreeMemBlock, [&](GuestContext& c, int32_t n) {
    freed.push_back(n);
    c.write32(memory_block_entry(n) + kBlockInUse, 0);
    return 1;
  });
  EXPECT_EQ(call(LeavePasswordScreen), 1);
  // Sorted because the order of freeing doesn't matter. The comparison still requires each block
  // exactly once, as a double free would add a fourth number.
  std::sort(freed.begin(), freed.end());
  EXPECT_EQ(freed, (std::vector<int32_t>{3, 4, 5}));
}

// Covers the check mode, which the placement test leaves out: text 15 takes the place of text 14,
// and the typed line is masked in the same way.
TEST_F(PasswordPrompt, TheFrameShowsTypedCharactersMasked) {
  std::vector<std::string> texts;
  stand_in(LockScreen, [](GuestContext&) { return kPromptScreen; });
  stand_in(UnlockScreen, [](GuestContext&) { return 1; });
  stand_in(GetScreenPitch, [](GuestContext&) { return 1280; });
  stand_in(CopyRows32, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t) {});
  stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
  stand_in(GetFont, [](GuestContext&, int32_t) { return 0; });
  stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
  stand_in(SetBlitPalette, [](GuestContext&, uint32_t p) { return p; });
  stand_in(BlitClipped, [](GuestContext&, uint32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t) { return 1; });
  stand_in(GetBankText, [](GuestContext&, int32_t n) { return 0x08010000u + 64 * static_cast<uint32_t>(n); });
  for (int n : {14, 15, 16, 17}) plant_cstr(0x08010000u + 64 * static_cast<uint32_t>(n), "text " + std::to_string(n));
  stand_in(DrawFontText, [&](GuestContext& c, int32_t, uint32_t text, int32_t, int32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t, uint32_t, int32_t) {
    texts.push_back(recomp::read_guest_cstr(c, text));
    return 1;
  });
  stand_in(DrawOptionsPanel, [](GuestContext&, uint32_t, int32_t) {});
  stand_in(DrawOptionsHint, [](GuestContext&, uint32_t, int32_t, int32_t) {});
  stand_in(SelectTextBank, [](GuestContext&, int32_t) { return 1; });
  stand_in(PresentFrame, [](GuestContext&, uint32_t, uint32_t) { return 1; });
  plant_cstr(kPasswordLine, "abc_");
  ctx.write32(kEditLineActive, 1);
  SetPasswordScreenMode(ctx, 2);
  call(DrawPasswordScreen);
  EXPECT_EQ(texts, (std::vector<std::string>{"text 15", "***_", "text 16"}));
  texts.clear();
  // The line still holds "abc_" and the editor is still armed, but mode 1 draws the refusal in
  // place of both the prompt text and the line.
  SetPasswordScreenMode(ctx, 1);
  call(DrawPasswordScreen);
  EXPECT_EQ(texts, (std::vector<std::string>{"text 17", "text 16"}));
  // Without what its entry loads, nothing is drawn.
  texts.clear();
  // The picture alone is taken away, with the other two blocks still in use. One missing block is
  // enough to keep every text off the screen.
  plant32(kPasswordPicture, static_cast<uint32_t>(-1));
  call(DrawPasswordScreen);
  EXPECT_TRUE(texts.empty());
}

}  // namespace
}  // namespace game::exe::test
