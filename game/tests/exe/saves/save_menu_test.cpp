// The save and load overlay with its neighbours stood in for: hover rows and
// the scroll bar by mouse position, clicks by the game's table of actions per
// save kind, the label edit and how it ends, what a frame draws, and an
// overlay whose entry failed.
#include "exe/saves/save_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "exe/display/blitter.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/data_paths.h"
#include "exe/display/options.h"
#include "exe/display/bitmaps.h"
#include "exe/display/display.h"
#include "exe/display/fonts.h"
#include "exe/display/line_editor.h"
#include "exe/display/mouse.h"
#include "exe/display/options_panel.h"
#include "exe/display/presentation.h"
#include "exe/display/primitives.h"
#include "exe/saves/saved_games.h"
#include "exe/screens/screens.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/files.h"
#include "exe/shell/memory_blocks.h"
#include "exe/shell/memory_helpers.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "exe/shell/window_helpers.h"
#include "guest_test.h"
#include "loader/imports.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

constexpr int32_t kPx = 100, kPy = 100;
constexpr uint32_t kSaveMenuScreen = 0x0A000000u;
// Guest address of a scratch word that the click and message routines write their result code
// into. Tests clear it before a call and read it afterwards, so 0 means that no code was given.
constexpr uint32_t kSaveMenuCode = 0x08000000u;
constexpr uint32_t kSaveMenuTexts = 0x08010000u;
constexpr int32_t kClickSoundNumber = 9;

class SaveMenu : public recomp::testkit::GuestTest {
 protected:
  SaveMenu() {
    plant32(kSaveMenuPanelX, kPx);
    plant32(kSaveMenuPanelY, kPy);
    // Each of the three tables has five entries, one for each save kind 0 to 4. Kinds 1 and 4
    // share a click entry, which is why the click test expects LoadGame and code 16 for both. Kind
    // 5 lies past the end and must do nothing.
    plant_dwords(kSaveMenuClickTable, {0x449154, 0x44925e, 0x44928e, 0x4492b7, 0x44925e});
    plant_dwords(kSaveMenuTitleTable, {0x44831b, 0x44831f, 0x448323, 0x448327, 0x44832b});
    plant_dwords(kSaveMenuButtonTable, {0x4486eb, 0x44873e, 0x4486eb, 0x4486c0, 0x4486d8});
    stand_in(GetMouseX, [this](GuestContext&) { return mouse_x; });
    stand_in(GetMouseY, [this](GuestContext&) { return mouse_y; });
    stand_in(PlaySoundSlot, [this](GuestContext&, int32_t slot, uint32_t) {
      if (slot == kClickSoundNumber) ++clicks;
      else sounds.push_back(slot);
      return 1;
    });
    plant32(kSaveMenuClickSound, kClickSoundNumber);
    stand_in(SaveGame, [this](GuestContext&, int32_t slot) { return logged("SaveGame " + std::to_string(slot)); });
    stand_in(LoadGame, [this](GuestContext&, int32_t slot) { return logged("LoadGame " + std::to_string(slot)); });
    stand_in(LoadGameAndResume, [this](GuestContext&, int32_t slot) {
      return logged("LoadGameAndResume " + std::to_string(slot));
    });
    // The click test expects this same 13 as the code after LoadGameAndResume.
    stand_in(GetRequestedScreen, [](GuestContext&) { return 13; });
    // Fonts 0 and 1 become 20 and 21, the numbers that start the text records in the frame tests.
    stand_in(GetFont, [](GuestContext&, int32_t n) { return 20 + n; });
    // Text n sits 64 bytes after text n - 1, so a pointer handed to the drawing code identifies
    // its text. Only the numbers in the list below get a string; a test that draws another one has
    // to add it there.
    stand_in(GetBankText, [](GuestContext&, int32_t n) { return kSaveMenuTexts + 64 * static_cast<uint32_t>(n); });
    for (int32_t n : {0, 10, 11, 12, 13, 18, 19, 104})
      plant_cstr(kSaveMenuTexts + 64 * static_cast<uint32_t>(n), "text " + std::to_string(n));
    plant_cstr(kSaveLabelFormat, "%d%c %s");
    plant_cstr(kSaveMenuNewLabelText, "new");
    plant_cstr(kEditCursorMark, "<");
    plant_cstr(kEditCancelledText, "~c");
    plant32(kWsprintfASlot, plant_import("user32.dll!wsprintfA", recomp::user32_resolve("wsprintfA")));
    InitSaveMenuState(ctx);
    // Item 0 is the first row, so "nothing hovered" has to be -1. With both words at -1 the first
    // hover of a test counts as a change.
    plant32(kSaveMenuHoverItem, static_cast<uint32_t>(-1));
    plant32(kSaveMenuLastHoverItem, static_cast<uint32_t>(-1));
  }
  void log(const std::string& line) { calls.push_back(line); }
  int32_t logged(const std::string& line) {
    log(line);
    return 1;
  }
  // Runs the real hover routine, which sets the hover item and the current slot. The position
  // stays in place afterwards, so a following click or message sees the same cursor.
  void hover_at(int32_t x, int32_t y) {
    mouse_x = x;
    mouse_y = y;
    call(HoverSaveMenu);
  }
  int32_t word(uint32_t at) { return ctx.read_i32(at); }
  // The three blocks the overlay needs, as its entry left them.
  void loaded() {
    // Blocks 3, 4 and 5 are marked in use with data 1 MB apart: block 3 at 0x09300000, block 4 at
    // 0x09400000, block 5 at 0x09500000. Without this the overlay takes the path of a failed
    // entry, which draws nothing and answers clicks and characters with an exit code.
    for (auto [word_at, index] : {std::pair{kSaveMenuBackdropBlock, 3}, {kSaveMenuPictureBlock, 4},
                                  {kSaveMenuPaletteBlock, 5}}) {
      plant32(word_at, static_cast<uint32_t>(index));
      plant32(memory_block_entry(index) + kBlockInUse, 1);
      plant32(memory_block_entry(index) + kBlockData, 0x09000000u + 0x100000u * static_cast<uint32_t>(index));
    }
  }
  // Sends one message through the handler. The code word is cleared first, so what a test reads
  // comes from this message, and the neighbours asked along the way answer 0, so the message gets
  // as far as the menu's own handling. EditTextLine isn't replaced here, because its answer is
  // what several tests vary.
  uint32_t handle(uint32_t message, uint32_t wparam = 0) {
    plant32(kSaveMenuCode, 0);
    stand_in(HandleDisplayMessage, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
    stand_in(HandleOptionsPanel, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
    stand_in(OnMusicNotify, [](GuestContext&, uint32_t, uint32_t, uint32_t) { return 0; });
    stand_in(SaveMousePosition, [](GuestContext&) {});
    stand_in(ReadMousePosition, [](GuestContext&) {});
    return static_cast<uint32_t>(call(SaveMenuHandler, message, kSaveMenuCode, wparam, 0u));
  }

  int32_t mouse_x = 0, mouse_y = 0;
  std::vector<int32_t> sounds;
  size_t clicks = 0;
  std::vector<std::string> calls;
};

TEST_F(SaveMenu, TheStateStartsWithNoSlotAtTheTop) {
  // Values unlike the expected ones are planted first, since the constructor has already run the
  // initialiser and the test would otherwise pass without the second call doing anything.
  plant32(kSaveMenuCurrentSlot, 4);
  plant32(kSaveMenuFirstSlot, 7);
  plant32(kSaveMenuThumbOffset, 9);
  InitSaveMenuState(ctx);
  EXPECT_EQ(word(kSaveMenuCurrentSlot), -1);
  EXPECT_EQ(word(kSaveMenuFirstSlot), 0);
  EXPECT_EQ(word(kSaveMenuThumbOffset), 0);
}

TEST_F(SaveMenu, EnteringStopsAtAPaletteThatDoesNotLoad) {
  stand_in(SetCursorKind, [](GuestContext&, uint8_t) { return 1; });
  stand_in(SetCursorVisible, [](GuestContext&, int32_t) {});
  stand_in(GetTextBank, [](GuestContext&) { return 2; });
  stand_in(LoadTextBank, [](GuestContext&, int32_t, uint32_t) { return 1; });
  stand_in(ReadSaveSlotList, [](GuestContext&) { return 1; });
  stand_in(BuildDataPath, [](GuestContext&, uint32_t, uint32_t name) { return name; });
  stand_in(GetOptionWord3, [](GuestContext&) { return 0; });
  stand_in(LoadSoundSlot, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t, int32_t) { return 1; });
  stand_in(ReadFileToBlock, [](GuestContext&, uint32_t, uint32_t) { return 1; });
  stand_in(HoverSaveMenu, [](GuestContext&) { return 1; });
  stand_in(LoadBitmapPalette, [this](GuestContext&, uint32_t, uint32_t, int32_t, int32_t) {
    return logged("LoadBitmapPalette"), 0;
  });
  stand_in(SetScreenPalette, [this](GuestContext&, uint32_t) { return logged("SetScreenPalette"); });
  EXPECT_EQ(call(EnterSaveMenu), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"LoadBitmapPalette"});
  // The previous text bank is remembered even though entry failed, so LeaveSaveMenu still has a
  // bank to go back to.
  EXPECT_EQ(word(kSaveMenuSavedTextBank), 2);
}

TEST_F(SaveMenu, LeavingGivesBackWhatTheEntryTook) {
  loaded();
  plant32(kSaveMenuClickSound, 6);
  plant32(kSaveMenuHoverSound, 8);
  plant32(kSaveMenuSavedTextBank, 5);
  stand_in(FreeTextBank, [this](GuestContext&, int32_t bank) { return logged("FreeTextBank " + std::to_string(bank)); });
  stand_in(SelectTextBank, [this](GuestContext&, int32_t bank) {
    return logged("SelectTextBank " + std::to_string(bank));
  });
  stand_in(FreeSoundSlot, [this](GuestContext&, int32_t slot) { return logged("FreeSound " + std::to_string(slot)); });
  stand_in(FreeMemBlock, [this](GuestContext&, int32_t index) { return logged("FreeBlock " + std::to_string(index)); });
  EXPECT_EQ(call(LeaveSaveMenu), 1);
  // The order is part of the check: bank, sounds, then blocks. The extra parentheses keep the
  // macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(calls, (std::vector<std::string>{"FreeTextBank 2", "SelectTextBank 5", "FreeSound 6", "FreeSound 8",
                                             "FreeBlock 3", "FreeBlock 4", "FreeBlock 5"}));
  for (uint32_t at : {kSaveMenuClickSound, kSaveMenuHoverSound, kSaveMenuBackdropBlock, kSaveMenuPictureBlock,
                      kSaveMenuPaletteBlock})
    EXPECT_EQ(word(at), -1) << std::hex << at;
  // Nothing held and no bank to restore: only the bank is freed.
  calls.clear();
  // This second call relies on the first one having set the five handles to -1; only the saved
  // bank has to be planted again.
  plant32(kSaveMenuSavedTextBank, static_cast<uint32_t>(-1));
  EXPECT_EQ(call(LeaveSaveMenu), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"FreeTextBank 2"});
}

TEST_F(SaveMenu, TheRowUnderTheCursorPicksItemAndSlot) {
  plant32(kSaveMenuFirstSlot, 5);
  struct Case {
    int32_t x, y, item, slot;
  };
  // The expected rows fit (y - kPy - 29) / 15 with the fraction dropped: 43 gives 14 / 15 = 0, 44
  // gives 1 and 179 gives 10. Row 0 is taller, as it begins at 26. Row 10 still yields a slot, 5 +
  // 10 = 15, although it lies below the ten listed rows; row 11 is the same item 10 but with slot
  // -1. The x limits, 100 and 290, are themselves outside.
  for (const Case& c : {Case{150, kPy + 25, -1, -1}, Case{150, kPy + 26, 0, 5}, Case{150, kPy + 43, 0, 5},
                        Case{150, kPy + 44, 1, 6}, Case{150, kPy + 179, 10, 15}, Case{150, kPy + 194, 10, -1},
                        Case{150, kPy + 209, -1, -1}, Case{kPx, kPy + 50, -1, -1}, Case{kPx + 190, kPy + 50, -1, -1},
                        Case{kPx + 189, kPy + 239, -1, -1}}) {
    hover_at(c.x, c.y);
    EXPECT_EQ(word(kSaveMenuHoverItem), c.item) << c.x << ", " << c.y;
    EXPECT_EQ(word(kSaveMenuCurrentSlot), c.slot) << c.x << ", " << c.y;
  }
}

// Both positions of a pair lie in one row. The first update only records the new row and the tick
// comes with the second, so moving to row 3 leaves the count at 1 until the next update.
TEST_F(SaveMenu, TheTickSoundsOnTheUpdateAfterTheChange) {
  plant32(kSaveMenuHoverSound, 7);
  hover_at(150, kPy + 60);  // row 2
  hover_at(150, kPy + 61);  // row 2 again: the change from nothing sounds now
  EXPECT_EQ(sounds, std::vector<int32_t>{7});
  hover_at(150, kPy + 75);  // row 3
  EXPECT_EQ(sounds.size(), 1u);
  hover_at(150, kPy + 76);
  EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(SaveMenu, TheScrollBarSetsTheFirstSlot) {
  struct Case {
    int32_t x, y, scrolled, first;
  };
  // The order of the cases matters: the misses at the end expect the 20 that the last hit left
  // behind, which shows that a miss changes nothing. The hit area runs from x above 410 to below
  // 440 and from y 119 to 281. The first slot stops at 20, so the ten rows then show slots 20 to
  // 29.
  for (const Case& c : {Case{415, 119, 1, 0}, Case{415, 200, 1, 10}, Case{415, 272, 1, 19}, Case{415, 273, 1, 20},
                        Case{415, 281, 1, 20}, Case{410, 200, 0, 20}, Case{440, 200, 0, 20}, Case{415, 118, 0, 20},
                        Case{415, 282, 0, 20}}) {
    mouse_x = c.x;
    mouse_y = c.y;
    EXPECT_EQ(call(ScrollSaveMenu), c.scrolled) << c.x << ", " << c.y;
    EXPECT_EQ(word(kSaveMenuFirstSlot), c.first) << c.x << ", " << c.y;
    if (c.scrolled) {
      // The offset is the raw distance from y 120 and isn't clamped: y 119 stores -1 and y 281
      // stores 161. The thumb test draws with exactly these two extremes.
      EXPECT_EQ(word(kSaveMenuThumbOffset), c.y - 120);
    }
  }
}

TEST_F(SaveMenu, AClickDoesWhatTheTableGivesTheSaveKind) {
  // Slot 4 is the only one marked in use. Slot 6 is left empty to show that loading from an empty
  // slot does nothing beyond the click sound.
  plant32(save_slot(4) + kSaveSlotInUse, 1);
  struct Case {
    int32_t kind;
    int32_t slot;
    std::vector<std::string> calls;
    uint32_t code;
  };
  for (const Case& c : {Case{1, 4, {"LoadGame 4"}, 16}, Case{2, 4, {"LoadGameAndResume 4"}, 13},
                        Case{3, 4, {"LoadGameAndResume 4"}, 13}, Case{4, 4, {"LoadGame 4"}, 16},
                        Case{1, 6, {}, 0}, Case{5, 4, {}, 0}}) {
    calls.clear();
    clicks = 0;
    plant32(kSaveKind, static_cast<uint32_t>(c.kind));
    // Lands one pixel inside the wanted row while the list starts at slot 0: for slot 4 the
    // distance is 90, and (90 - 29) / 15 = 4.
    hover_at(150, kPy + 30 + 15 * c.slot);
    plant32(kSaveMenuCode, 0);
    call(HandleSaveMenuClick, kSaveMenuCode);
    EXPECT_EQ(calls, c.calls) << c.kind << " " << c.slot;
    EXPECT_EQ(ctx.read32(kSaveMenuCode), c.code) << c.kind << " " << c.slot;
    EXPECT_EQ(clicks, 1u);  // the click, whatever it did
  }
  // The back rows: row 10 plays the click, row 11 doesn't; kind 3 has no way back.
  for (auto [y, kind, code, played] : {std::tuple{kPy + 180, 1, 10u, 1u}, {kPy + 195, 1, 10u, 0u},
                                       {kPy + 180, 3, 0u, 1u}, {kPy + 230, 1, 0u, 0u}}) {
    clicks = 0;
    plant32(kSaveKind, static_cast<uint32_t>(kind));
    hover_at(150, y);
    plant32(kSaveMenuCode, 0);
    call(HandleSaveMenuClick, kSaveMenuCode);
    EXPECT_EQ(ctx.read32(kSaveMenuCode), code) << y << " kind " << kind;
    EXPECT_EQ(clicks, played) << y << " kind " << kind;
  }
}

TEST_F(SaveMenu, ALabelEditStaysInsideTheLabelAndEndsAsTheKindSays) {
  plant32(kSaveKind, 0);
  hover_at(150, kPy + 30 + 15 * 2);
  call(HandleSaveMenuClick, kSaveMenuCode);
  const uint32_t label = save_slot(2) + kSaveSlotLabel;
  // Slot 2 is empty, so the label is built from "%d%c %s" as the slot number, an underscore and
  // the "new" text. The cursor mark is added to the label only; the two editor copies checked
  // below stay without it.
  EXPECT_EQ(recomp::read_guest_cstr(ctx, label), "2_ new<");
  EXPECT_EQ(ctx.read32(kEditLineActive), 1u);
  EXPECT_EQ(ctx.read32(kEditLineMaxLength), 126u);  // 127 characters with the mark
  EXPECT_EQ(ctx.read32(kEditLineMaxWidth), 180u);
  EXPECT_EQ(ctx.read32(kEditLineFont), 20u);
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditLineSaved), "2_ new");
  EXPECT_EQ(recomp::read_guest_cstr(ctx, kEditLineBuffer), "2_ new");

  // A label of 127 characters keeps its terminator when the mark is added.
  plant32(save_slot(3) + kSaveSlotInUse, 1);
  plant_cstr(save_slot(3) + kSaveSlotLabel, std::string(127, 'L'));
  hover_at(150, kPy + 30 + 15 * 3);
  call(HandleSaveMenuClick, kSaveMenuCode);
  // The 127 characters fill the label up to its terminator at offset 127, so there is no room for
  // the mark. The flag of slot 4 was never planted here and is expected to be still 0.
  EXPECT_EQ(ctx.read8(save_slot(3) + kSaveSlotLabel + 127), 0u);
  EXPECT_EQ(ctx.read8(save_slot(4) + kSaveSlotInUse), 0u);

  // How the edit ends: the editor has stopped and written the label.
  struct Case {
    int32_t kind;
    const char* undo;
    const char* label;
    bool saved;
    uint32_t code;
  };
  // A save needs both an undo text other than "~c", which stands for a cancelled edit, and a label
  // other than the "new" placeholder. Kind 0 leaves with 10 whether or not it saved; kind 3 gives
  // 4 after a save and otherwise 0, which keeps the overlay open.
  for (const Case& c : {Case{0, "old", "Bridge", true, 10}, Case{3, "old", "Bridge", true, 4},
                        Case{0, "~c", "old", false, 10}, Case{3, "~c", "old", false, 0},
                        Case{0, "old", "new", false, 10}, Case{3, "old", "new", false, 0}}) {
    calls.clear();
    plant32(kSaveKind, static_cast<uint32_t>(c.kind));
    plant32(kSaveMenuCurrentSlot, 3);
    // Installed anew for each case because it writes that case's texts. It also clears the active
    // flag, so from the second case on the flag is already 0 before the message arrives, and the
    // outcomes must hold all the same.
    stand_in(EditTextLine, [&](GuestContext& g, uint32_t, uint32_t, uint32_t, uint32_t out) {
      g.write32(kEditLineActive, 0);
      plant_cstr(kEditLineSaved, c.undo);
      plant_cstr(out, c.label);
      return 1;
    });
    // Needed for the cases that expect 0: without its blocks the overlay answers this same
    // character with 4 for kind 3.
    loaded();
    EXPECT_EQ(handle(0x102, 13), 1u);
    EXPECT_EQ(calls, c.saved ? std::vector<std::string>{"SaveGame 3"} : std::vector<std::string>{}) << c.label;
    EXPECT_EQ(ctx.read32(kSaveMenuCode), c.code) << c.kind << " " << c.label;
  }
}

TEST_F(SaveMenu, ButtonsGoThroughTheGamesTable) {
  loaded();
  // Answering 0 means the editor didn't take the message, so it goes on to the menu's button
  // handling.
  stand_in(EditTextLine, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  plant32(kSaveKind, 1);
  plant32(save_slot(1) + kSaveSlotInUse, 1);
  hover_at(150, kPy + 30 + 15);
  EXPECT_EQ(handle(0x201), 1u);  // a click on slot 1
  EXPECT_EQ(calls, std::vector<std::string>{"LoadGame 1"});
  EXPECT_EQ(ctx.read8(kLeftButton), 1u);
  EXPECT_EQ(handle(0x202), 1u);
  EXPECT_EQ(ctx.read8(kLeftButton), 0u);
  EXPECT_EQ(handle(0x204), 1u);
  EXPECT_EQ(ctx.read8(kRightButton), 1u);
  EXPECT_EQ(handle(0x205), 1u);
  EXPECT_EQ(ctx.read8(kRightButton), 0u);
  // A press on the scroll bar scrolls instead of clicking.
  calls.clear();
  // The position is set without a hover update, so slot 1 is still current. If the press were
  // treated as a click, "LoadGame 1" would appear in the log.
  mouse_x = 415;
  mouse_y = 200;
  EXPECT_EQ(handle(0x201), 1u);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(word(kSaveMenuFirstSlot), 10);
  // A message the menu has no use for returns 0, unlike the handled ones above.
  EXPECT_EQ(handle(0x206), 0u);
}

TEST_F(SaveMenu, ACharacterThatConfirmsClicksTheRowUnderTheCursor) {
  loaded();
  stand_in(EditTextLine, [](GuestContext&, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; });
  uint8_t key_code = 2, char_code = 2;
  stand_in(MapKeyToEditCode, [&](GuestContext& c, int32_t, uint32_t, uint32_t out) {
    c.write8(out, key_code);
    return 1;
  });
  stand_in(MapCharToEditCode, [&](GuestContext& c, int32_t, uint32_t, uint32_t out) {
    c.write8(out, char_code);
    return 1;
  });
  plant32(kSaveKind, 1);
  plant32(save_slot(1) + kSaveSlotInUse, 1);
  hover_at(150, kPy + 30 + 15);
  // Edit code 2 confirms, from a key or a character alike; any other code,
  // or a label being edited, does nothing.
  struct Case {
    uint32_t message;
    uint8_t code;
    uint32_t editing;
    bool clicks;
  };
  for (const Case& c : {Case{0x102, 2, 0, true}, Case{0x100, 2, 0, true}, Case{0x102, 3, 0, false},
                        Case{0x102, 1, 0, false}, Case{0x102, 2, 1, false}, Case{0x100, 2, 1, false}}) {
    calls.clear();
    key_code = char_code = c.code;
    plant32(kEditLineActive, c.editing);
    // The message counts as handled even when it does nothing, so the click shows only in the log.
    EXPECT_EQ(handle(c.message, 13), 1u) << std::hex << c.message;
    EXPECT_EQ(calls, c.clicks ? std::vector<std::string>{"LoadGame 1"} : std::vector<std::string>{})
        << std::hex << c.message << " code " << int{c.code} << " editing " << c.editing;
  }
}

class SaveMenuFrame : public SaveMenu {
 protected:
  SaveMenuFrame() {
    stand_in(LockScreen, [](GuestContext&) { return kSaveMenuScreen; });
    stand_in(UnlockScreen, [](GuestContext&) { return 1; });
    stand_in(GetScreenPitch, [](GuestContext&) { return 1280; });
    // Selects 5-6-5 colour packing, on which the colour values expected in the frame tests depend.
    stand_in(IsRgb565, [](GuestContext&) { return 1; });
    stand_in(CopyRows32, [](GuestContext&, uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t) {});
    stand_in(SetClipRectEdges, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(SetClipRect, [](GuestContext&, int32_t, int32_t, int32_t, int32_t) {});
    stand_in(SetFontTarget, [](GuestContext&, int32_t, uint32_t, int32_t) { return 1; });
    stand_in(SetBlitPalette, [](GuestContext&, uint32_t p) { return p; });
    stand_in(BlitClipped, [this](GuestContext&, uint32_t, uint32_t, uint32_t, int32_t, int32_t x, int32_t y) {
      return logged("picture " + std::to_string(x) + "," + std::to_string(y));
    });
    stand_in(DimRect, [this](GuestContext&, uint32_t, int32_t, int32_t, int32_t y, int32_t, int32_t) {
      log("dim " + std::to_string(y));
    });
    stand_in(DrawLine, [this](GuestContext&, uint32_t, int32_t x, int32_t y, uint32_t, int32_t, uint32_t colour,
                              int32_t, int32_t) { lines.push_back({x, y, colour}); });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t font, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour, uint32_t, uint32_t, uint32_t, int32_t align) {
      texts.push_back(std::to_string(font) + " " + recomp::read_guest_cstr(c, text) + " " + std::to_string(x) + "," +
                      std::to_string(y) + " " + std::to_string(colour) + " " + std::to_string(align));
      return 1;
    });
    stand_in(DrawOptionsPanel, [](GuestContext&, uint32_t, int32_t) {});
    stand_in(DrawOptionsHint, [](GuestContext&, uint32_t, int32_t, int32_t) {});
    stand_in(SelectTextBank, [](GuestContext&, int32_t) { return 1; });
    stand_in(SetCursorTarget, [](GuestContext&, uint32_t, int32_t) { return 1; });
    stand_in(DrawCursor, [this](GuestContext&) { return logged("cursor"); });
    stand_in(PresentFrame, [this](GuestContext&, uint32_t, uint32_t) { return logged("present"); });
    for (int32_t slot = 0; slot < 30; ++slot) plant_cstr(save_slot(slot) + kSaveSlotLabel, "slot " + std::to_string(slot));
  }
  struct Line {
    int32_t x, y;
    uint32_t colour;
  };
  std::vector<Line> lines;
  std::vector<std::string> texts;
  // Thumb lines are recognised by their start at x 410. Any other recorded line belongs to a row
  // highlight.
  size_t thumb_lines() {
    size_t n = 0;
    for (const Line& l : lines) n += l.x == 410;
    return n;
  }
};

TEST_F(SaveMenuFrame, TheThumbShowsOnlyInsideTheBar) {
  loaded();
  plant32(kSaveMenuThumbOffset, static_cast<uint32_t>(-1));
  call(DrawSaveMenu);
  EXPECT_EQ(thumb_lines(), 23u);  // lines 27..49 at y 121..143
  EXPECT_EQ(lines.front().y, 121);
  lines.clear();
  plant32(kSaveMenuThumbOffset, 161);
  call(DrawSaveMenu);
  ASSERT_EQ(thumb_lines(), 24u);  // lines 0..23 at y 256..279
  // The colour 144, 120, 72 packed into 5-6-5 bits: 0x9000 | 0x03C0 | 0x0009 = 0x93C9.
  EXPECT_EQ(lines.back().colour, ((144u & 0xF8) << 8) | ((120u & 0xFC) << 3) | (72u >> 3));
}

TEST_F(SaveMenuFrame, RowsButtonAndTitleByKind) {
  loaded();
  plant32(kSaveMenuFirstSlot, 3);
  plant32(kSaveMenuCurrentSlot, 4);
  plant32(kSaveMenuHoverItem, 1);
  plant32(kSaveKind, 1);
  call(DrawSaveMenu);
  // Ten rows, the button, then the title, in drawing order; the indexes below depend on it. An
  // assertion that ends the test is used because texts[11] must exist.
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0], "20 slot 3 200,140 " + std::to_string(0x9CD3) + " 1");
  // Slot 4 is row 4 - 3 = 1, so its text is at 140 + 15 = 155, in white because it is the current
  // slot. The same row is dimmed once, at y 142.
  EXPECT_EQ(texts[1], "20 slot 4 200,155 65535 1");
  EXPECT_EQ(texts[10], "21 text 0 200,299 " + std::to_string(0xA514) + " 1");
  EXPECT_EQ(texts[11], "20 text 11 200,91 65535 1");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "dim 142"), 1);
  EXPECT_EQ(calls.back(), "present");
  texts.clear();
  plant32(kSaveMenuHoverItem, 10);  // the back button lights under the cursor
  call(DrawSaveMenu);
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[10], "21 text 0 200,299 65535 1");

  // Kind 3: no button; kind 4: bank texts by use, left-aligned.
  texts.clear();
  plant32(kSaveKind, 3);
  call(DrawSaveMenu);
  EXPECT_EQ(texts.size(), 11u);
  EXPECT_EQ(texts.back(), "20 text 13 200,91 65535 1");
  texts.clear();
  plant32(kSaveKind, 4);
  plant32(save_slot(4) + kSaveSlotInUse, 1);
  call(DrawSaveMenu);
  // For kind 4 the planted labels are ignored: slot 3 isn't in use and shows text 19, slot 4 is in
  // use and shows text 104.
  EXPECT_EQ(texts[0], "20 text 19 200,140 " + std::to_string(0x9CD3) + " 0");
  EXPECT_EQ(texts[1], "20 text 104 200,155 65535 0");
  EXPECT_EQ(texts.back(), "20 text 18 200,91 65535 1");
}

TEST_F(SaveMenuFrame, EverySaveKindHasItsTitle) {
  loaded();
  const int32_t titles[5] = {10, 11, 12, 13, 18};
  for (int32_t kind = 0; kind <= 4; ++kind) {
    texts.clear();
    plant32(kSaveKind, static_cast<uint32_t>(kind));
    call(DrawSaveMenu);
    // Ends the test before back() is called on an empty vector, which would be undefined.
    ASSERT_FALSE(texts.empty()) << kind;
    EXPECT_EQ(texts.back(), "20 text " + std::to_string(titles[kind]) + " 200,91 65535 1") << kind;
  }
}

TEST_F(SaveMenuFrame, NoRowIsHighlightedOffTheList) {
  loaded();
  plant32(kSaveMenuFirstSlot, 3);
  // With the first slot at 3 the rows show slots 3 to 12. Slot 13 is what hovering row 10 yields,
  // 3 + 10, so a highlight that only checked for -1 would be drawn one row below the list.
  for (const int32_t current : {-1, 13}) {  // no slot; the hover row below the last
    calls.clear();
    lines.clear();
    plant32(kSaveMenuCurrentSlot, static_cast<uint32_t>(current));
    call(DrawSaveMenu);
    EXPECT_EQ(lines.size(), thumb_lines()) << current;
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("dim"); }),
              0)
        << current;
  }
}

TEST_F(SaveMenuFrame, WhatCannotBeDrawnIsLeftOut) {
  loaded();
  // A save kind outside 0..4 has no title; rows and button are drawn.
  plant32(kSaveKind, 5);
  call(DrawSaveMenu);
  // Ten rows and the button; the title would have been the twelfth text.
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_EQ(texts.back(), "21 text 0 200,299 " + std::to_string(0xA514) + " 1");

  // A text the bank lacks is left out.
  stand_in(GetBankText,
           [](GuestContext&, int32_t n) { return n == 0 ? 0u : kSaveMenuTexts + 64 * static_cast<uint32_t>(n); });
  plant32(kSaveKind, 1);
  texts.clear();
  call(DrawSaveMenu);
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_EQ(texts.back(), "20 text 11 200,91 65535 1");

  // A screen that cannot be locked gets no frame.
  stand_in(LockScreen, [](GuestContext&) { return 0u; });
  calls.clear();
  texts.clear();
  lines.clear();
  // The frame is skipped but still reports 1. The empty log also shows that nothing was presented.
  EXPECT_EQ(call(DrawSaveMenu), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(lines.empty());
}

TEST_F(SaveMenuFrame, WithoutItsResourcesTheOverlayDrawsNothingAndLetsThePlayerOut) {
  // The state with no blocks held, as after a failed entry. LockScreen still succeeds here, so the
  // empty logs come from the missing blocks alone.
  plant32(kSaveMenuBackdropBlock, static_cast<uint32_t>(-1));
  plant32(kSaveMenuPictureBlock, static_cast<uint32_t>(-1));
  plant32(kSaveMenuPaletteBlock, static_cast<uint32_t>(-1));
  EXPECT_EQ(call(DrawSaveMenu), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(texts.empty());
  plant32(kSaveKind, 1);
  // Moving the mouse is handled but doesn't leave; a button press or a character does.
  EXPECT_EQ(handle(0x200), 1u);
  EXPECT_EQ(ctx.read32(kSaveMenuCode), 0u);
  EXPECT_EQ(handle(0x201), 1u);
  EXPECT_EQ(ctx.read32(kSaveMenuCode), 10u);
  plant32(kSaveKind, 3);
  EXPECT_EQ(handle(0x102, 13), 1u);
  // Kind 3 has no back row, yet here it must still end, and it does so with the code 4 that it
  // otherwise gives after a save.
  EXPECT_EQ(ctx.read32(kSaveMenuCode), 4u);
}

}  // namespace
}  // namespace game::exe::test
