// The options panel: its start-up, the hit bands, the step routines' cycles
// and what each applies, the strip's frames and the hint. Sound, mixer and
// screen-state routines are recorders; the image's case tables are planted.
#include "exe/display/options_panel.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "exe/display/bitmaps.h"
#include "exe/display/blitter.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/data_paths.h"
#include "exe/display/display.h"
#include "exe/shell/file_helpers.h"
#include "exe/shell/files.h"
#include "exe/display/fonts.h"
#include "exe/shell/memory_blocks.h"
#include "exe/display/mouse.h"
#include "exe/display/options.h"
#include "exe/display/palette.h"
#include "exe/display/primitives.h"
#include "exe/screens/screens.h"
#include "exe/shell/sound.h"
#include "exe/shell/text_banks.h"
#include "guest_test.h"

namespace game::exe::test {
namespace {

using recomp::GuestContext;

// The close routine is called through a pointer held in guest memory, so its recorder needs a
// guest address of its own to put in that slot.
constexpr uint32_t kMixerCloseStub = 0x0E000000u;
// Nothing is planted at this address or the two that follow. They only have to differ, so that the
// blit recorders can tell which pointer they were handed.
constexpr uint32_t kPanelSet = 0x08000000u;
constexpr uint32_t kPanelTable16 = 0x08010000u;
constexpr uint32_t kOptionsScreen = 0x09000000u;
// Hint n lies 0x100 * (n - 50) bytes from here, so hint 58 starts at 0x08020800.
constexpr uint32_t kHints = 0x08020000u;
constexpr int32_t kClickStep = 4;
// Win32 mouse messages: left button down, left button double click and right button down.
constexpr uint32_t kLeftDown = 0x201, kLeftDouble = 0x203, kRightDown = 0x204;

// The recorders append to one shared list, so a test can check the order of calls as well as their
// arguments. The starting state leaves all eight controls enabled: sound ready, a 16-bit
// DirectDraw display and screen state 2. The fixtures derived from this one add what drawing,
// hints and start-up need.
class OptionsPanelTest : public recomp::testkit::GuestTest {
 protected:
  // The six message entries answer 0x201 to 0x206 in order, so a double click, 0x203, picks the
  // third one, which does nothing.
  OptionsPanelTest() {
    // Left button down and up step forward, right down backward, the rest nothing.
    plant_dwords(kOptionsMessageCases, {0x460549, 0x460549, 0x46069d, 0x4605e6, 0x46069d, 0x46069d});
    // Both step tables are indexed by control number, 0 to 7. Entries 0 and 5 are the same in the
    // two tables because those controls are plain toggles, whose routines take no direction.
    plant_dwords(kOptionsForwardCases,
                 {0x46060b, 0x46056e, 0x460582, 0x4605be, 0x460596, 0x460642, 0x4605aa, 0x4605d2});
    plant_dwords(kOptionsBackwardCases,
                 {0x46060b, 0x46061a, 0x46062e, 0x460679, 0x460651, 0x460642, 0x460665, 0x46068d});
    plant_dwords(kOptionsHintCases,
                 {0x460d8b, 0x460d8f, 0x460d93, 0x460d97, 0x460d9b, 0x460d9f, 0x460da3, 0x460da7});

    stand_in(PlaySoundSlot, [this](GuestContext&, int32_t slot, uint32_t flags) {
      EXPECT_EQ(slot, kClickStep);
      EXPECT_EQ(flags, 0u);
      events.push_back("click");
      return 1;
    });
    // A control kind other than pan is logged as a volume.
    stand_in(SetSoundSlotControl, [this](GuestContext&, int32_t kind, int32_t slot, int32_t value) {
      events.push_back((kind == kSoundControlPan ? "pan " : "volume ") + std::to_string(slot) + " " +
                       std::to_string(value));
      return 1;
    });
    // Only slot 3 and the slots from 19 up report category 2. A volume walk that went on to slot
    // 20 would log it too, so the expected lists also fix where the walk ends.
    stand_in(GetSoundSlotCategory, [](GuestContext&, int32_t slot) { return slot == 3 || slot >= 19 ? 2 : 1; });
    // The state is read from the fixture at each call, so a test can change it between two calls.
    stand_in(GetSoundState, [this](GuestContext&) { return sound_state; });
    stand_in(GetScreenState, [this](GuestContext&) { return screen_state; });
    // The handle and the ready flag are written even when the open is reported as failed, so the
    // return value alone tells the caller to stop. The handle 0x99 is the 153 seen in the close
    // event.
    stand_in(OpenVolumeMixer, [this](GuestContext& c) {
      events.push_back("mixer open");
      c.write32(kMixerHandle, 0x99);
      c.write32(kMixerReady, 1);
      return mixer_opens ? 1 : 0;
    });
    stand_in(SetMixerVolume, [this](GuestContext&, uint32_t volume) {
      events.push_back("mixer " + std::to_string(volume));
      return mixer_sets ? 1 : 0;
    });
    plant32(kMixerCloseSlot, kMixerCloseStub);
    // The shape takes the one argument off the guest stack as a stdcall callee must; without that
    // the caller's stack pointer would be off after the call.
    install_function(kMixerCloseStub, [this](GuestContext& c) {
      recomp::detail::Shape<recomp::Stdcall, uint32_t(uint32_t)>::serve(c, [this](GuestContext&, uint32_t mixer) {
        events.push_back("mixer close " + std::to_string(mixer));
        return 0u;
      });
    });

    plant32(kClickSoundSlot, kClickStep);
    // The Glide display would pin words 8 and 9, so the step tests need this mode.
    plant32(kDisplayMode, kDisplayDDraw16);
    // The defaults.
    for (auto [n, v] : {std::pair{0, 1}, {1, 25000}, {3, -512}, {5, -512}, {6, 0}, {7, 1}, {8, 2}, {9, 2}})
      plant32(option_word(n), static_cast<uint32_t>(v));
  }

  // Read as signed, since the volume words and the stereo word hold negative values.
  int32_t word(int32_t n) { return ctx.read_i32(option_word(n)); }
  void mouse(int32_t x, int32_t y) {
    plant32(kMouseX, static_cast<uint32_t>(x));
    plant32(kMouseY, static_cast<uint32_t>(y));
  }
  // Sends one message and gives back what the handler stored through its last argument: the
  // control number, or -1 when nothing was done. The 1234 planted first shows up if the handler
  // stores nothing. The handler's own return value is 0 in both cases.
  int32_t click_on(uint32_t message) {
    constexpr uint32_t kResult = 0x08030000u;
    plant32(kResult, 1234);
    EXPECT_EQ(call(HandleOptionsPanel, message, 0u, 0u, kResult), 0);
    return ctx.read_i32(kResult);
  }
  int clicks() { return static_cast<int>(std::count(events.begin(), events.end(), "click")); }

  // Calls in the order they were made, across sound and mixer alike.
  std::vector<std::string> events;
  // Screen state 3 is the in-game one that locks the difficulty; 2 leaves it free.
  int32_t sound_state = kSoundReady, screen_state = 2;
  bool mixer_opens = true, mixer_sets = true;
};

// Band k starts at 35k + 6, so 41 opens band 1 and 255 falls in band 7, which runs from 251 to
// 285. The ends are cut: x = 10 would still belong to band 0 by that rule, and 630 to band 17, yet
// both give -1.
TEST_F(OptionsPanelTest, HitBandsCoverTheStripFromXElevenOn) {
  struct Case {
    int32_t x, y, band;
  };
  // Bands 8 to 17 are reported although only 0 to 7 hold a control, so callers have to check the
  // band number themselves.
  for (const Case& c : {Case{30, 460, 0}, Case{11, 450, 0}, Case{10, 460, -1}, Case{5, 460, -1}, Case{40, 479, 0},
                        Case{41, 460, 1}, Case{255, 460, 7}, Case{300, 460, 8}, Case{629, 460, 17},
                        Case{630, 460, -1}, Case{30, 449, -1}}) {
    mouse(c.x, c.y);
    EXPECT_EQ(call(HitTestOptionsPanel), c.band) << c.x << "," << c.y;
  }
}

// The number reported is the band, so it also names the control. The difficulty starts at 0, goes
// to 2 on the left click and back to 0 on the right one.
TEST_F(OptionsPanelTest, AClickStepsTheControlUnderTheMouse) {
  mouse(30, 460);
  EXPECT_EQ(click_on(kLeftDown), 0);
  EXPECT_EQ(word(0), -1);

  // The message's high bits don't count.
  mouse(41 + 35 * 6, 460);  // control 7, the difficulty
  // 0x10201 has the low half 0x201 and so counts as a left button down.
  EXPECT_EQ(click_on(0x10000 | kLeftDown), 7);
  EXPECT_EQ(word(6), 2);
  EXPECT_EQ(click_on(kRightDown), 7);
  EXPECT_EQ(word(6), 0);
}

TEST_F(OptionsPanelTest, NothingRunsOutsideTheControlsOrForOtherMessages) {
  struct Case {
    int32_t x, y;
    uint32_t message;
  };
  // The first three points miss the strip on the left, on the right and above. The fourth is in
  // band 8, past the controls. The others are on control 0: a double click has a table entry that
  // does nothing, 0x200 and 0x207 lie just outside the table's range, and 0x100 is a key message.
  for (const Case& c : {Case{5, 460, kLeftDown}, Case{630, 460, kLeftDown}, Case{30, 449, kLeftDown},
                        Case{300, 460, kLeftDown}, Case{30, 460, kLeftDouble}, Case{30, 460, 0x200},
                        Case{30, 460, 0x207}, Case{30, 460, 0x100}}) {
    mouse(c.x, c.y);
    EXPECT_EQ(click_on(c.message), -1) << c.x << "," << c.y << " " << c.message;
  }
  // The list would hold at least a click had a step routine run on this display and screen state.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(word(0), 1);
}

// Control numbers and word numbers differ: controls 0 to 7 work on words 0, 1, 3, 5, 8, 7, 9 and
// 6. A change to the strip's order has to change the two step tables, the hints and the frames
// together.
TEST_F(OptionsPanelTest, EachControlStepsItsOwnWordBothWays) {
  struct Case {
    int32_t control, word;
    uint32_t message;
    int32_t from, to;
  } cases[] = {
      {0, 0, kLeftDown, 1, -1},          {0, 0, kRightDown, -1, 1},
      {1, 1, kLeftDown, 0, 50000},       {1, 1, kRightDown, 0, 10000},
      {2, 3, kLeftDown, 0, -512},        {2, 3, kRightDown, 0, -10000},
      {3, 5, kLeftDown, -10000, -1024},  {3, 5, kRightDown, -1024, -512},
      {4, 8, kLeftDown, 1, 3},           {4, 8, kRightDown, 1, 2},
      {5, 7, kLeftDown, 1, 0},           {5, 7, kRightDown, 0, 1},
      {6, 9, kLeftDown, 1, 2},           {6, 9, kRightDown, 2, 1},
      {7, 6, kLeftDown, 0, 2},           {7, 6, kRightDown, 0, 1},
  };
  for (const Case& c : cases) {
    plant32(option_word(c.word), static_cast<uint32_t>(c.from));
    // Ten pixels into the band: control 7 gives x = 261, inside 251 to 285.
    mouse(16 + 35 * c.control, 460);
    EXPECT_EQ(click_on(c.message), c.control) << "control " << c.control << " message " << c.message;
    EXPECT_EQ(word(c.word), c.to) << "control " << c.control << " message " << c.message;
  }
}

// One step of a routine from a value: the value after it.
struct Step {
  // The routine is named by text, which also labels a failed step in the output.
  const char* routine;
  int32_t word;
  // 1 steps the way a left click does, 0 the way a right click does, and 2 keeps the word as it
  // is.
  uint8_t direction;
  int32_t from, to;
};

TEST_F(OptionsPanelTest, StepRoutinesFollowTheirCycles) {
  // Forward, music goes 0, 50000, 25000, 10000 and back to 0, E goes 0, -512, -1024, -10000 and
  // back, and A goes 0, 2, 1 and back. F leaves 0 for -10000 in both directions, so its two ways
  // are not mirror images. A value that is on no cycle, such as 12345, 7 or 5, stays put.
  const Step steps[] = {
      {"music", 1, 1, 0, 50000},      {"music", 1, 1, 50000, 25000},  {"music", 1, 1, 25000, 10000},
      {"music", 1, 1, 10000, 0},      {"music", 1, 0, 0, 10000},      {"music", 1, 0, 10000, 25000},
      {"music", 1, 0, 50000, 0},      {"music", 1, 2, 10000, 10000},  {"music", 1, 1, 12345, 12345},
      {"E", 3, 1, 0, -512},           {"E", 3, 1, -512, -1024},       {"E", 3, 1, -10000, 0},
      {"E", 3, 0, 0, -10000},         {"E", 3, 0, -1024, -512},       {"E", 3, 2, -1024, -1024},
      {"F", 5, 1, 0, -10000},         {"F", 5, 1, -10000, -1024},     {"F", 5, 1, -512, 0},
      {"F", 5, 0, 0, -10000},         {"F", 5, 0, -1024, -512},       {"F", 5, 1, 7, 7},
      {"B", 8, 1, 1, 3},              {"B", 8, 1, 3, 2},              {"B", 8, 1, 2, 1},
      {"B", 8, 0, 1, 2},              {"B", 8, 0, 3, 1},              {"B", 8, 2, 3, 3},
      {"C", 9, 1, 1, 2},              {"C", 9, 0, 2, 1},              {"C", 9, 2, 1, 1},
      {"A", 6, 1, 0, 2},              {"A", 6, 1, 2, 1},              {"A", 6, 1, 1, 0},
      {"A", 6, 0, 0, 1},              {"A", 6, 0, 2, 0},              {"A", 6, 1, 5, 5},
  };
  for (const Step& s : steps) {
    // The start value is planted for each step, so the rows don't depend on one another or on
    // their order.
    plant32(option_word(s.word), static_cast<uint32_t>(s.from));
    // A std::string makes the comparisons below compare text; two const char pointers would
    // compare addresses.
    const std::string r = s.routine;
    if (r == "music") call(SetMusicVolumeOption, s.direction);
    if (r == "E") call(ToggleOptionE, s.direction);
    if (r == "F") call(ToggleOptionF, s.direction);
    if (r == "B") call(ToggleOptionB, s.direction);
    if (r == "C") call(ToggleOptionC, s.direction);
    if (r == "A") call(ToggleOptionA, s.direction);
    EXPECT_EQ(word(s.word), s.to) << r << " " << int(s.direction) << " from " << s.from;
  }
  // The two toggles without a direction.
  for (auto [from, to] : {std::pair{1, -1}, {-1, 1}, {0, 1}}) {
    // Only 1 turns into -1. Anything else tried, even the 0 that is neither setting, turns into 1.
    plant32(option_word(0), static_cast<uint32_t>(from));
    call(ToggleSoundOption);
    EXPECT_EQ(word(0), to);
  }
  // The same rule with 0 as the other value: 4 is not 1, so it becomes 1.
  for (auto [from, to] : {std::pair{1, 0}, {0, 1}, {4, 1}}) {
    plant32(option_word(7), static_cast<uint32_t>(from));
    call(ToggleOptionD);
    EXPECT_EQ(word(7), to);
  }
}

// 12345 is not on the cycle, so the step leaves the word alone, but the click and the whole open,
// set and close sequence still happen.
TEST_F(OptionsPanelTest, AnEditedMusicVolumeIsStillGivenToTheMixer) {
  plant32(option_word(1), 12345);
  call(SetMusicVolumeOption, kStepForward);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "mixer open", "mixer 12345", "mixer close 153"}));
  // Closing also clears both words, so the handle of a closed mixer is not left behind.
  EXPECT_EQ(ctx.read32(kMixerHandle), 0u);
  EXPECT_EQ(ctx.read32(kMixerReady), 0u);

  // A refused volume leaves the mixer open; a mixer that can't open is left at that.
  events.clear();
  // The close comes only after an accepted volume, so here the handle and the ready flag survive
  // the call.
  mixer_sets = false;
  call(SetMusicVolumeOption, kStepApply);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "mixer open", "mixer 12345"}));
  EXPECT_EQ(ctx.read32(kMixerReady), 1u);
  events.clear();
  // The ready flag is still 1 from the refused volume, and the open is called again all the same.
  mixer_opens = false;
  call(SetMusicVolumeOption, kStepApply);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "mixer open"}));
}

// Slots 3 and 19 are the ones the category recorder reports as 2. The click's slot 4 is category 1
// and keeps its volume.
TEST_F(OptionsPanelTest, EffectStepsApplyWordThreeToTheEffectSounds) {
  plant32(option_word(3), 0);
  plant32(option_word(5), 0);
  call(ToggleOptionE, kStepForward);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "volume 3 -512", "volume 19 -512"}));
  // The unit-sound step applies word 3 too; word 5 waits for the next unit sound.
  events.clear();
  call(ToggleOptionF, kStepForward);
  // Word 5 has gone from 0 to -10000, yet the volumes sent below are -512, the value the first
  // step left in word 3.
  EXPECT_EQ(word(5), -10000);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "volume 3 -512", "volume 19 -512"}));
}

// Word 0 goes from 1 to -1, which gives a pan of -1000. The pan has to come before the click, or
// the click would still sound from the old side.
TEST_F(OptionsPanelTest, TheStereoStepPansTheClickToTheNewSide) {
  call(ToggleSoundOption);
  EXPECT_EQ(events, (std::vector<std::string>{"pan 4 -1000", "click"}));
}

TEST_F(OptionsPanelTest, WordEightChoosesTheCursorMode) {
  // Starting from 1, two forward steps reach 3 and then 2: 3 turns the system cursor on and 2
  // turns it off.
  plant32(option_word(8), 1);
  call(ToggleOptionB, kStepForward);
  EXPECT_EQ(ctx.read32(kSystemCursorFlag), 1u);
  call(ToggleOptionB, kStepForward);
  EXPECT_EQ(ctx.read32(kSystemCursorFlag), 0u);
  EXPECT_EQ(clicks(), 2);
  // Applying sets the flag from the word as it is, without a click.
  plant32(option_word(8), 3);
  call(ToggleOptionB, kStepApply);
  EXPECT_EQ(ctx.read32(kSystemCursorFlag), 1u);
  EXPECT_EQ(clicks(), 2);
  // A word outside 1..3 leaves the flag alone.
  plant32(option_word(8), 9);
  call(ToggleOptionB, kStepApply);
  EXPECT_EQ(ctx.read32(kSystemCursorFlag), 1u);
}

// The two clicks land in bands 4 and 6: 146 = 35 * 4 + 6 and 216 = 35 * 6 + 6. The handler still
// reports the control, but both words become 2 instead of stepping.
TEST_F(OptionsPanelTest, TheEngineDisplayPinsWordsEightAndNineSilently) {
  plant32(kDisplayMode, kDisplayGlide);
  plant32(option_word(8), 3);
  plant32(option_word(9), 1);
  plant32(kSystemCursorFlag, 1);
  mouse(41 + 35 * 3, 460);
  EXPECT_EQ(click_on(kLeftDown), 4);
  mouse(41 + 35 * 5, 460);
  EXPECT_EQ(click_on(kLeftDown), 6);
  EXPECT_EQ(word(8), 2);
  EXPECT_EQ(word(9), 2);
  EXPECT_TRUE(events.empty());
  // Word 8 is now 2, which would clear the flag on the other display; here the flag is not
  // touched.
  EXPECT_EQ(ctx.read32(kSystemCursorFlag), 1u);
}

// The click is still reported as handled by control 7; only the step and its sound are held back.
TEST_F(OptionsPanelTest, TheDifficultyCannotChangeInGame) {
  screen_state = 3;
  plant32(option_word(6), 1);
  mouse(41 + 35 * 6, 460);
  EXPECT_EQ(click_on(kLeftDown), 7);
  EXPECT_EQ(word(6), 1);
  EXPECT_TRUE(events.empty());
}

// Records each blit as a frame and an x. The ordinary frames and the marks over disabled controls
// go through different blitters, so they are kept in separate lists.
class PanelDrawTest : public OptionsPanelTest {
 protected:
  PanelDrawTest() {
    // The panel finds its picture and its 16-bit colour table through block numbers, so the data
    // pointers are planted in entries 5 and 6 and the numbers in the panel's own words.
    plant32(memory_block_entry(5) + kBlockData, kPanelSet);
    plant32(memory_block_entry(6) + kBlockData, kPanelTable16);
    plant32(kOptionsPictureBlock, 5);
    plant32(kOptionsPaletteBlock, 6);
    stand_in(BlitClipped, [this](GuestContext&, uint32_t set, uint32_t frame, uint32_t dest, int32_t pitch,
                                 int32_t x, int32_t y) {
      EXPECT_EQ(set, kPanelSet);
      EXPECT_EQ(dest, kOptionsScreen);
      // 640 pixels of two bytes each.
      EXPECT_EQ(pitch, 1280);
      EXPECT_EQ(y, 450);
      drawn.push_back({static_cast<int32_t>(frame), x});
      return 1;
    });
    stand_in(BlitClippedVariant, [this](GuestContext&, uint32_t set, uint32_t frame, uint32_t, int32_t, int32_t x,
                                        int32_t y, uint32_t) {
      EXPECT_EQ(set, kPanelSet);
      EXPECT_EQ(y, 450);
      marked.push_back({static_cast<int32_t>(frame), x});
      return 1;
    });
    // Inside the strip, as drawing requires, but in band 8, so no control is under the mouse.
    mouse(300, 460);
  }
  using Frames = std::vector<std::pair<int32_t, int32_t>>;  // (frame, x)
  Frames drawn, marked;
};

TEST_F(PanelDrawTest, TheStripShowsEachWordsFrame) {
  call(DrawOptionsPanel, kOptionsScreen, 1280);
  // Control k is drawn at x = 10 + 35k. The frame depends on the word's value: 25000 in word 1
  // gives frame 4, and 0 in word 6 gives frame 23.
  EXPECT_EQ(drawn, (Frames{{6, 10}, {4, 45}, {10, 80}, {21, 115}, {13, 150}, {15, 185}, {18, 220}, {23, 255}}));
  EXPECT_TRUE(marked.empty());
  EXPECT_EQ(ctx.read32(kBlitPalette), kPanelTable16);
  EXPECT_EQ(ctx.read_i32(kClipRight), 640);
  EXPECT_EQ(ctx.read_i32(kClipBottom), 480);

  // An edited music volume shows the frame drawn before it.
  drawn.clear();
  plant32(option_word(1), 12345);
  call(DrawOptionsPanel, kOptionsScreen, 1280);
  // Control 0 was drawn with frame 6, and since 12345 matches no music frame, control 1 repeats it
  // at its own x.
  EXPECT_EQ(drawn[1], (std::pair{6, 45}));

  // Above the strip nothing is drawn.
  drawn.clear();
  // One row above the strip, whose first row is 450.
  mouse(300, 449);
  call(DrawOptionsPanel, kOptionsScreen, 1280);
  EXPECT_TRUE(drawn.empty());
}

// The Glide display disables controls 4 and 6, at 150 and 220, and screen state 3 disables control
// 7, at 255. The sound state accounts for the three volume controls at 45, 80 and 115. The marks
// are laid over the usual frames, so all eight are still drawn.
TEST_F(PanelDrawTest, DisabledControlsCarryTheMark) {
  sound_state = kSoundNotStarted;
  plant32(kDisplayMode, kDisplayGlide);
  screen_state = 3;
  call(DrawOptionsPanel, kOptionsScreen, 1280);
  EXPECT_EQ(drawn.size(), 8u);
  EXPECT_EQ(marked, (Frames{{26, 45}, {26, 80}, {26, 115}, {26, 150}, {26, 220}, {26, 255}}));
}

// The hints are in text bank 3 while bank 1 is current, so the drawing has to switch banks and put
// the old one back.
class HintTest : public OptionsPanelTest {
 protected:
  HintTest() {
    plant32(text_bank(3) + kBankLoaded, 1);
    plant32(text_bank(1) + kBankLoaded, 1);
    plant32(kCurrentTextBank, 1);
    // Text 53 is left out because no control uses it.
    for (int32_t n : {50, 51, 52, 54, 55, 56, 57, 58})
      plant32(bank_text_slot(3, n), plant_cstr(kHints + 0x100 * static_cast<uint32_t>(n - 50),
                                               "hint " + std::to_string(n)));
    stand_in(SetFontTarget, [this](GuestContext&, int32_t slot, uint32_t target, int32_t pitch) {
      EXPECT_EQ(slot, 2);
      EXPECT_EQ(target, kOptionsScreen);
      EXPECT_EQ(pitch, 1280);
      ++targets;
      return 1;
    });
    // The width comes from the test, not from the text, so a hint can be made as wide as a case
    // needs. The bank is checked here because this runs in the middle of the drawing.
    stand_in(MeasureFontText, [this](GuestContext& c, int32_t, uint32_t text, uint32_t width_out) {
      EXPECT_EQ(c.read_i32(kCurrentTextBank), 3);
      c.write32(width_out, static_cast<uint32_t>(width));
      measured = recomp::read_guest_bytes_until_nul(c, text, 1000);
      return 1;
    });
    stand_in(DimRect, [this](GuestContext&, uint32_t, int32_t, int32_t x, int32_t y, int32_t w, int32_t h) {
      dims.push_back({x, y, w, h});
    });
    stand_in(DrawFontText, [this](GuestContext& c, int32_t slot, uint32_t text, int32_t x, int32_t y, uint32_t,
                                  uint32_t colour1, uint32_t colour2, uint32_t, uint32_t, int32_t alignment) {
      EXPECT_EQ(slot, 2);
      EXPECT_EQ(y, 445);
      EXPECT_EQ(colour1, 0xFFFFu);
      EXPECT_EQ(colour2, 0x632Cu);
      EXPECT_EQ(alignment, 0);
      drawn_text = recomp::read_guest_bytes_until_nul(c, text, 1000);
      drawn_x = x;
      return 1;
    });
  }
  int32_t width = 300, drawn_x = -1, targets = 0;
  std::string measured, drawn_text;
  std::vector<std::array<int32_t, 4>> dims;
};

// Control 7's hint would start at 35 * 7 + 12 = 257. The text may not go past x = 636, so a width
// of 379 just fits, while 400 moves the start back to 236.
TEST_F(HintTest, TheHintStaysOnTheScreen) {
  struct Case {
    int32_t width, x;
  };
  for (const Case& c : {Case{300, 257}, Case{379, 257}, Case{380, 256}, Case{400, 236}}) {
    width = c.width;
    dims.clear();
    mouse(260, 470);  // control 7
    call(DrawOptionsHint, kOptionsScreen, 1280, 2);
    EXPECT_EQ(drawn_x, c.x) << c.width;
    EXPECT_EQ(drawn_text, "hint 58");
    // The dimmed box is two pixels wider than the text on either side, so at the limit it ends at
    // 638. The same box is dimmed twice, which darkens it further.
    const std::array<int32_t, 4> box{c.x - 2, 433, c.width + 4, 15};
    EXPECT_EQ(dims, (std::vector<std::array<int32_t, 4>>{box, box}));
  }
  EXPECT_EQ(ctx.read_i32(kCurrentTextBank), 1);
}

// The numbers skip from 52 to 54 at control 3. With the default width of 300 even control 7's hint
// fits, so no start is moved.
TEST_F(HintTest, EachControlHasItsHint) {
  const int32_t texts[] = {50, 51, 52, 54, 55, 56, 57, 58};
  for (int32_t k = 0; k < 8; ++k) {
    mouse(11 + 35 * k, 460);
    call(DrawOptionsHint, kOptionsScreen, 1280, 2);
    EXPECT_EQ(drawn_text, "hint " + std::to_string(texts[k]));
    EXPECT_EQ(drawn_x, 35 * k + 12);
  }
}

// 131 characters and the terminator fill 132 bytes. The cut comes before the measuring, so the
// width belongs to the text that is drawn. The 201 planted bytes stay clear of the next hint, 256
// bytes on.
TEST_F(HintTest, ALongHintIsCutToItsBuffer) {
  plant_cstr(kHints, std::string(200, 'h'));
  mouse(30, 460);
  call(DrawOptionsHint, kOptionsScreen, 1280, 2);
  EXPECT_EQ(measured, std::string(131, 'h'));
}

// Band 8 gets as far as setting the font target and then finds no hint. Above the strip even that
// is skipped, so the count stays at 1.
TEST_F(HintTest, BandsPastTheControlsDrawNoHint) {
  mouse(300, 460);
  call(DrawOptionsHint, kOptionsScreen, 1280, 2);
  EXPECT_EQ(targets, 1);
  EXPECT_TRUE(drawn_text.empty());
  EXPECT_EQ(ctx.read_i32(kCurrentTextBank), 1);
  mouse(300, 440);
  call(DrawOptionsHint, kOptionsScreen, 1280, 2);
  EXPECT_EQ(targets, 1);
}

class PanelStartTest : public OptionsPanelTest {
 protected:
  PanelStartTest() {
    // Adding the directory number to the name's address lets the loaders below check both at once:
    // 8 for the click sound, 4 for the picture and 0 for the palette.
    stand_in(BuildDataPath, [](GuestContext&, uint32_t directory, uint32_t name) { return name + directory; });
    stand_in(LoadSoundSlot, [this](GuestContext& c, uint32_t slot_out, uint32_t path, int32_t category,
                                   int32_t volume, int32_t volume_index) {
      EXPECT_EQ(slot_out, kClickSoundSlot);
      EXPECT_EQ(path, kClickSoundName + 8);
      EXPECT_EQ(category, 2);
      EXPECT_EQ(volume_index, -1);
      loaded_volume = volume;
      c.write32(slot_out, kClickStep);
      return fail == 1 ? 0 : 1;
    });
    stand_in(ReadFileToBlock, [this](GuestContext& c, uint32_t name, uint32_t block_out) {
      EXPECT_EQ(name, kOptionsPictureName + 4);
      c.write32(block_out, 5);
      return fail == 2 ? 0 : 1;
    });
    stand_in(LoadBitmapPalette, [this](GuestContext&, uint32_t path, uint32_t palette, int32_t, int32_t) {
      EXPECT_EQ(path, kOptionsPaletteName + 0);
      EXPECT_EQ(palette, kOptionsPanelPalette);
      return fail == 3 ? 0 : 1;
    });
    // Returns 0, yet start-up is expected to succeed, so this result must not count as a failure.
    stand_in(BuildPalette16, [](GuestContext& c, uint32_t, uint32_t index_out, int32_t) {
      c.write32(index_out, 6);
      return 0;
    });
    // No options file exists, so start-up takes the path that writes the defaults, where failure 4
    // can occur.
    stand_in(FileExistsPlain, [](GuestContext&, uint32_t) { return 0; });
    stand_in(SaveOptionsFile, [this](GuestContext&) { return fail == 4 ? 0 : 1; });
    // Differs from the default of -512, so the loaded volume shows whether the click was loaded
    // before or after the options.
    plant32(option_word(3), static_cast<uint32_t>(-1024));
  }
  // Which loader fails: 1 the click sound, 2 the picture, 3 the palette, 4 the writing of the
  // options; 0 for none.
  int fail = 0;
  int32_t loaded_volume = 0;
};

TEST_F(PanelStartTest, StartUpLoadsAndAppliesTheOptions) {
  EXPECT_EQ(call(InitOptionsPanel), 1);
  EXPECT_EQ(loaded_volume, -1024);  // the word as it was before the options were read
  EXPECT_EQ(word(3), -512);
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(ctx.read32(kOptionsPaletteBlock), 6u);
}

TEST_F(PanelStartTest, EachFailedLoadFailsTheStart) {
  // The loop counts in the fixture's own field, which the recorders read at each call.
  for (fail = 1; fail <= 4; ++fail) EXPECT_EQ(call(InitOptionsPanel), 0) << fail;
}

// Both routines report failure, but the sound slot and the two blocks must still be released and
// the result must be 1. Slots are logged with 100 added, so slot 4 appears as 104 and can't be
// mistaken for a block.
TEST_F(OptionsPanelTest, FreeingGoesOnPastFailures) {
  std::vector<int32_t> freed;
  stand_in(FreeSoundSlot, [&](GuestContext&, int32_t slot) {
    freed.push_back(100 + slot);
    return 0;
  });
  stand_in(FreeMemBlock, [&](GuestContext&, int32_t index) {
    freed.push_back(index);
    return 0;
  });
  plant32(kOptionsPictureBlock, 5);
  plant32(kOptionsPaletteBlock, 6);
  EXPECT_EQ(call(FreeOptionsPanel), 1);
  EXPECT_EQ(freed, (std::vector<int32_t>{100 + kClickStep, 5, 6}));
}

}  // namespace
}  // namespace game::exe::test
