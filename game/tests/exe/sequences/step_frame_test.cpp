// StepFrame: one message a frame, pacing, the direct, half-size and
// fast-forward redraws, the overlays and the rising labels.
#include <gtest/gtest.h>

#include "sequences_fixture.h"
#include "exe/common/window_messages.h"

namespace game::exe::test {
namespace {

using StepFrameTest = SequenceTest;

// Planting 1 in the skip flag and 0 in eax proves that the frame itself clears the flag and
// answers 1. The journal is compared whole because the order matters: pacing comes before the
// screen is touched, the fonts and clip rectangle are set before the overlays, and the unlock
// comes before the present.
TEST_F(StepFrameTest, AFrameWithoutMessagePacesRedrawsDirectAndPresents) {
  plant32(kSequenceSkipFlag, 1);
  plant32(kSequenceOverlayMode, 4);
  ctx.eax = 0;
  call(StepFrame);
  EXPECT_EQ(ctx.eax, 1u);
  EXPECT_EQ(ctx.read32(kSequenceSkipFlag), 0u);
  EXPECT_EQ(peeks, 1);
  // 201326592 is the screen and 1280 its pitch, so here the view is drawn straight to the screen
  // at (60, 34), 520 by 340.
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "LimitFrameRate(10,20)",
                         "RedrawView(201326592,1280,60,34,520,340,1,1)",
                         "SetFontTarget(3,201326592,1280)",
                         "SetFontTarget(4,201326592,1280)",
                         "SetClipRect(60,34,520,340)",
                         "DrawGameStatusBar()",
                         "DrawEventMessage(201326592,1280,1)",
                         "DrawOptionsPanel(201326592,1280)",
                         "DrawNumberBar(201326592,1280,3)",
                         "UnlockScreen()",
                         "PresentFrame(0,3)",
                     }));
  EXPECT_EQ(ctx.read32(kSequenceFrameRedrawMode), 0u);
}

TEST_F(StepFrameTest, EachMessageIsSeenByTheMusicAndActedOnOnce) {
  // panel goes into panel_state before the frame, interrupted is the skip flag expected after it,
  // and input lists the button and cursor setters expected in call order.
  struct Case {
    uint32_t message;
    int32_t panel;
    uint32_t interrupted;
    std::vector<std::string> input;
  };
  // Message 0x202 appears twice because the cursor it restores depends on the panel state: kind 0
  // for state 0, kind 10 for state 5. It lets the button go without setting the skip flag, while
  // 0x204 sets the flag as the key and left-button messages do.
  const Case cases[] = {
      {wm::kWmKeyDown, 0, 1, {}},
      {wm::kWmDestroy, 0, 1, {}},
      {wm::kWmLButtonDown, 0, 1, {"SetLeftButton(1)"}},
      {0x202, 0, 0, {"SetLeftButton(0)", "SetCursorKind(0)"}},
      {0x202, 5, 0, {"SetLeftButton(0)", "SetCursorKind(10)"}},
      {0x203, 0, 0, {}},
      {0x204, 0, 1, {"SetRightButton(1)"}},
      {0x205, 0, 0, {"SetRightButton(0)"}},
      {0x206, 0, 0, {}},
      {0x3b9, 0, 0, {}},
  };
  for (const Case& c : cases) {
    journal.clear();
    panel_state = c.panel;
    // The 7 and 9 are arbitrary message parameters; they must come out unchanged in the
    // OnMusicNotify entry checked below.
    queue.push_back({c.message, 7, 9});
    call(StepFrame);
    EXPECT_EQ(ctx.read32(kSequenceSkipFlag), c.interrupted) << std::hex << c.message;
    std::vector<std::string> input;
    // Drawing a frame also journals SetFontTarget and SetClipRect, which share the Set prefix, so
    // both are dropped to leave just the input setters.
    for (const auto& e : journal)
      if (e.rfind("Set", 0) == 0 && e.rfind("SetFontTarget", 0) != 0 && e.rfind("SetClipRect", 0) != 0)
        input.push_back(e);
    EXPECT_EQ(input, c.input) << std::hex << c.message;
    EXPECT_EQ(entries("OnMusicNotify"), (std::vector<std::string>{"OnMusicNotify(" + std::to_string(c.message) +
                                                                   ",7,9)"}))
        << std::hex << c.message;
    // The music handler has to come first, ahead of the button setters and of the pacing.
    EXPECT_EQ(journal.front().rfind("OnMusicNotify", 0), 0u);
  }
}

// Block 0 is a block like any other; an index past the table or a block not
// in use gives no buffer to draw into.
TEST_F(StepFrameTest, TheFrameBufferIsTheNamedBlockFromTheFirst) {
  // The four cases are the first block, the last block, the index one past the last, and a block
  // inside the table whose in-use word is 0.
  for (const auto& [index, in_use, drawn] :
       {std::tuple{0, 1u, true}, {kMemoryBlockCount - 1, 1u, true}, {kMemoryBlockCount, 1u, false}, {3, 0u, false}}) {
    SCOPED_TRACE(index);
    journal.clear();
    // The index equal to kMemoryBlockCount has no entry, so planting one would write beyond the
    // table.
    if (index < kMemoryBlockCount) {
      plant32(memory_block_entry(index) + kBlockInUse, in_use);
      // The extra 0x100 sets this address apart from the plain kFrameBuffer, so a match shows that
      // the pointer was read from the named block's entry.
      plant32(memory_block_entry(index) + kBlockData, kFrameBuffer + 0x100);
      plant32(memory_block_entry(index) + kBlockPitch, kBufferPitch);
    }
    plant32(kSequenceFrameBlock, static_cast<uint32_t>(index));
    option_word9 = 1;  // the half-size path draws into the frame buffer
    call(StepFrame);
    // The closing comma makes the whole address match, not just its leading digits.
    const std::string redraw = "RedrawView(" + std::to_string(kFrameBuffer + 0x100) + ",";
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [&](const std::string& e) { return e.rfind(redraw, 0) == 0; }),
              drawn ? 1 : 0);
  }
}

// A button message whose index byte names no case of the four stops the run.
TEST_F(StepFrameTest, AButtonIndexPastTheFourCasesStopsTheRun) {
  // Message 0x203 takes the second byte of the index table. The valid cases are 0 to 3, so 4 is
  // the first value out of range.
  plant8(kStepFrameButtonIndex + 1, 4);
  queue.push_back({0x203, 0, 0});
  EXPECT_FATAL(call(StepFrame), "jumped to 0x00000004");
}

TEST_F(StepFrameTest, AScreenThatCannotBeLockedIsNotDrawnOn) {
  // With 0 from LockScreen the frame has already been paced, but it draws nothing, and it neither
  // unlocks nor presents a screen it does not hold.
  stand_in(LockScreen, [](recomp::GuestContext&) { return 0u; });
  call(StepFrame);
  EXPECT_EQ(journal, (std::vector<std::string>{"LimitFrameRate(10,20)"}));
}

// The skip flag describes one frame only. Two queued keys give 1, 1 and then 0 on the third frame,
// which finds the queue empty; a loop that wants to stop on a key has to read the flag after each
// step.
TEST_F(StepFrameTest, QueuedKeysAreTakenOneAFrame) {
  queue.push_back({wm::kWmKeyDown, 0x41, 0});
  queue.push_back({wm::kWmKeyDown, 0x42, 0});
  call(StepFrame);
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(ctx.read32(kSequenceSkipFlag), 1u);
  call(StepFrame);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(ctx.read32(kSequenceSkipFlag), 1u);
  call(StepFrame);
  EXPECT_EQ(ctx.read32(kSequenceSkipFlag), 0u);
  EXPECT_EQ(entries("OnMusicNotify").size(), 2u);
}

// Both the network wait and the right button are on, and the wait wins: the redraw mode is 1, not
// the 2 of fast-forward. Overlay mode 0 would normally draw a headline, the status bar and the
// event message, so their absence comes from the wait.
TEST_F(StepFrameTest, TheNetworkWaitAdvancesTheSceneButDrawsOnlyThePanels) {
  net_wait = 1;
  right_button = 1;
  plant32(kSequenceOverlayMode, 0);
  plant32(kAttackLabelCount, 1);
  plant32(kAttackLabelFade, 10);
  plant32(kAttackLabelY, 50);
  call(StepFrame);
  EXPECT_EQ(ctx.read32(kSequenceFrameRedrawMode), 1u);
  EXPECT_TRUE(entries("LimitFrameRate").empty());
  // The view goes to the frame buffer at 260 by 170, half of 520 by 340. The 0 before the last
  // argument is 1 on frames whose view is shown.
  EXPECT_EQ(entries("RedrawView"), (std::vector<std::string>{"RedrawView(202375168,1040,0,0,260,170,0,1)"}));
  EXPECT_TRUE(entries("ScaleBlit2x").empty());
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(entries("DrawGameStatusBar").empty());
  EXPECT_TRUE(entries("DrawEventMessage").empty());
  EXPECT_EQ(entries("DrawOptionsPanel").size(), 1u);
  EXPECT_EQ(entries("DrawNumberBar").size(), 1u);
  EXPECT_EQ(entries("PresentFrame"), (std::vector<std::string>{"PresentFrame(0,3)"}));
  // The labels still fade and rise.
  EXPECT_EQ(ctx.read_i32(kAttackLabelFade), 9);
  // One frame takes 1 off the fade and 2 off the height, so 50 becomes 48 although no label text
  // was drawn.
  EXPECT_EQ(ctx.read_i32(kAttackLabelY), 48);
}

// The half-size path takes two steps: RedrawView fills the frame buffer using the buffer
// rectangle, then ScaleBlit2x enlarges that onto the screen at the blit position.
TEST_F(StepFrameTest, HalfSizeViewIsDoubledOntoTheScreen) {
  option_word9 = 1;
  set_rect(kSequenceBufferRect, 0, 0, 259, 153);
  plant32(kSequenceBlitX, 65);
  plant32(kSequenceBlitY, 57);
  call(StepFrame);
  EXPECT_EQ(entries("RedrawView"), (std::vector<std::string>{"RedrawView(202375168,1040,0,0,259,153,1,1)"}));
  // Pixels are two bytes wide, so the target is 57 * 1280 + 65 * 2 = 73090 bytes into the screen.
  // The blit is given 518, twice the width of 259, but the plain height of 153.
  const uint32_t target = kScreen + 57 * kScreenPitch + 65 * 2;
  EXPECT_EQ(entries("ScaleBlit2x"), (std::vector<std::string>{"ScaleBlit2x(202375168," + std::to_string(target) +
                                                               ",1040,1280,518,153)"}));
  EXPECT_EQ(entries("PresentFrame"), (std::vector<std::string>{"PresentFrame(0,3)"}));

  // On the 3D board the view is always drawn straight onto the screen.
  journal.clear();
  // Option word 9 is still 1 here, so display mode 3 is shown to override the half-size choice.
  display_mode = 3;
  call(StepFrame);
  EXPECT_EQ(entries("RedrawView"), (std::vector<std::string>{"RedrawView(201326592,1280,60,34,520,340,1,1)"}));
  EXPECT_TRUE(entries("ScaleBlit2x").empty());
}

TEST_F(StepFrameTest, AnOversizedBufferRectangleIsKeptInsideTheFrameBuffer) {
  option_word9 = 1;
  // The frame buffer's pitch of 1040 bytes holds 520 two-byte pixels. A width of 900 would run
  // over into the following rows, so the rectangle is cut to 520 by 340 before drawing.
  set_rect(kSequenceBufferRect, 0, 0, 900, 600);
  call(StepFrame);
  EXPECT_EQ(entries("RedrawView"), (std::vector<std::string>{"RedrawView(202375168,1040,0,0,520,340,1,1)"}));
}

// The count goes from 0 to 10 over ten hidden frames, and the eleventh frame finds 10, shows the
// view and sets it back to 0. None of the eleven is paced.
TEST_F(StepFrameTest, FastForwardShowsOneFrameInElevenAtHalfSize) {
  right_button = 1;
  for (int frame = 0; frame < 11; ++frame) {
    journal.clear();
    call(StepFrame);
    EXPECT_TRUE(entries("LimitFrameRate").empty());
    EXPECT_EQ(ctx.read32(kSequenceFrameRedrawMode), 2u);
    if (frame < 10) {
      // Hidden frames still call RedrawView, with its draw argument at 0, but skip the doubling
      // and the present.
      EXPECT_EQ(entries("RedrawView"), (std::vector<std::string>{"RedrawView(202375168,1040,0,0,260,170,0,1)"}))
          << frame;
      EXPECT_TRUE(entries("ScaleBlit2x").empty()) << frame;
      EXPECT_TRUE(entries("PresentFrame").empty()) << frame;
      EXPECT_EQ(ctx.read_i32(kSequenceFastForwardCount), frame + 1);
    } else {
      EXPECT_EQ(entries("RedrawView"), (std::vector<std::string>{"RedrawView(202375168,1040,0,0,260,170,1,1)"}));
      EXPECT_EQ(entries("ScaleBlit2x").size(), 1u);
      EXPECT_EQ(entries("PresentFrame"), (std::vector<std::string>{"PresentFrame(0,3)"}));
      EXPECT_EQ(ctx.read_i32(kSequenceFastForwardCount), 0);
    }
  }
  // The count runs on after the button is let go.
  right_button = 0;
  // A planted 4 is still 4 after an ordinary frame, so frames without the button neither advance
  // the count nor reset it.
  plant32(kSequenceFastForwardCount, 4);
  call(StepFrame);
  EXPECT_EQ(ctx.read_i32(kSequenceFastForwardCount), 4);
}

// Display mode 3 has no half-size view, so holding the button leaves the redraw mode at 0 and
// shows each frame in full. What changes is that pacing is dropped and the second PresentFrame
// argument goes from 3 to 0.
TEST_F(StepFrameTest, FastForwardOnTheBoardOnlyDropsPacingAndSwapsAtOnce) {
  right_button = 1;
  display_mode = 3;
  call(StepFrame);
  EXPECT_EQ(ctx.read32(kSequenceFrameRedrawMode), 0u);
  EXPECT_TRUE(entries("LimitFrameRate").empty());
  EXPECT_EQ(entries("RedrawView"), (std::vector<std::string>{"RedrawView(201326592,1280,60,34,520,340,1,1)"}));
  EXPECT_EQ(entries("PresentFrame"), (std::vector<std::string>{"PresentFrame(0,0)"}));
}

TEST_F(StepFrameTest, EachOverlayModeDrawsItsLayers) {
  plant_cstr(kSequenceHeadlineText, "Headline");
  plant_cstr(kSequenceCaptionText, "Caption");
  plant16(kSequenceCaptionColourA, 0xF800);
  plant16(kSequenceCaptionColourB, 0x6000);
  // Read as signed this is -1, which gives no labels, so the texts captured below can only be the
  // headline or the caption.
  plant32(kAttackLabelCount, 0xFFFFFFFFu);
  set_rect(kSequenceViewRect, 60, 34, 518, 306);
  // The row number is the overlay mode. Mode 2 draws the event message twice, before and after the
  // status bar.
  const std::vector<std::vector<std::string>> expected = {
      {"DrawFontText", "DrawGameStatusBar", "DrawEventMessage"},                      // 0
      {"DrawGameStatusBar", "DrawEventMessage"},                                      // 1
      {"DrawEventMessage", "DrawGameStatusBar", "DrawEventMessage"},                  // 2
      {"DrawFontText", "DrawGameStatusBar", "DrawEventMessage"},                      // 3
      {"DrawGameStatusBar", "DrawEventMessage"},                                      // 4
      {"DrawGameStatusBar", "DrawEventMessage"},                                      // 5
      {"DrawEventMessage"},                                                           // 6
      {"DrawGameStatusBar", "DrawEventMessage"},                                      // 7
      {"DrawEventMessage"},                                                           // 8
  };
  for (uint32_t mode = 0; mode < expected.size(); ++mode) {
    journal.clear();
    texts.clear();
    plant32(kSequenceOverlayMode, mode);
    call(StepFrame);
    std::vector<std::string> layers;
    for (const auto& n : names())
      if (n == "DrawFontText" || n == "DrawGameStatusBar" || n == "DrawEventMessage") layers.push_back(n);
    EXPECT_EQ(layers, expected[mode]) << mode;
    if (mode == 0) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].text, "Headline");
      // The headline sits 20 pixels right of and below the view's corner: 60 + 20 and 34 + 20.
      EXPECT_EQ(texts[0].x, 80);
      EXPECT_EQ(texts[0].y, 54);
      EXPECT_EQ(texts[0].colour1, 0xFFFFu);
      EXPECT_EQ(texts[0].colour2, 0x632Cu);
      EXPECT_EQ(texts[0].align, 0);
    }
    if (mode == 3) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].text, "Caption");
      // The caption is placed at the middle of the view, half of the width 518 from its left edge,
      // and 50 pixels below its top.
      EXPECT_EQ(texts[0].x, 60 + 259);
      EXPECT_EQ(texts[0].y, 84);
      EXPECT_EQ(texts[0].colour1, 0xF800u);
      EXPECT_EQ(texts[0].colour2, 0x6000u);
      EXPECT_EQ(texts[0].align, 1);
    }
  }
}

TEST_F(StepFrameTest, OverlongHeadlineAndCaptionAreCutToTheirBuffers) {
  // No terminator is planted within the 200 characters, so the length has to be limited by the
  // copy and not by the source text.
  for (uint32_t i = 0; i < 200; ++i) {
    plant8(kSequenceHeadlineText + i, 'h');
    plant8(kSequenceCaptionText + i, 'c');
  }
  plant32(kAttackLabelCount, 0xFFFFFFFFu);
  plant32(kSequenceOverlayMode, 0);
  call(StepFrame);
  plant32(kSequenceOverlayMode, 3);
  call(StepFrame);
  ASSERT_EQ(texts.size(), 2u);
  // 127 characters and a terminator fill 128 bytes.
  EXPECT_EQ(texts[0].text, std::string(127, 'h'));
  EXPECT_EQ(texts[1].text, std::string(127, 'c'));
}

// Each frame lowers the fade by 1 first. Labels are drawn and moved up 2 pixels while the result
// is above 0, so a start of 15 gives 14 drawn frames (14 down to 1) and two empty ones (0 and -1).
TEST_F(StepFrameTest, LabelsRiseAndFadeThroughTheGreys) {
  plant32(kSequenceOverlayMode, 0);
  plant32(kAttackLabelCount, 3);
  plant32(kAttackLabelFade, 15);
  // State 4 is the one that hides a label; 0 and 1 are both drawn, so A and C are expected without
  // B.
  const uint8_t states[3] = {0, 4, 1};
  for (uint32_t i = 0; i < 3; ++i) {
    plant8(kAttackLabelState + i, states[i]);
    plant32(kAttackLabelX + 4 * i, 100 + 10 * i);
    plant32(kAttackLabelY + 4 * i, 200);
    plant16(kAttackLabelColourB + 2 * i, 0x5ACB);
    plant_cstr(kAttackLabelText + kAttackLabelTextSize * i, std::string(1, static_cast<char>('A' + i)));
  }
  std::vector<uint32_t> greys;
  for (int frame = 0; frame < 16; ++frame) {
    texts.clear();
    call(StepFrame);
    // Mode 0 draws the headline ahead of the labels, so the first text is skipped.
    std::vector<DrawnText> labels(texts.begin() + 1, texts.end());
    if (frame < 14) {
      ASSERT_EQ(labels.size(), 2u) << frame;
      EXPECT_EQ(labels[0].text, "A");
      EXPECT_EQ(labels[1].text, "C");
      EXPECT_EQ(labels[0].colour1, labels[1].colour1);
      EXPECT_EQ(labels[0].colour2, 0x5ACBu);
      EXPECT_EQ(labels[0].align, 1);
      EXPECT_EQ(labels[0].x, 100 + 60);
      // The move comes before the drawing: the first frame already shows 198, plus 34 for the top
      // of the view.
      EXPECT_EQ(labels[0].y, 200 - 2 * (frame + 1) + 34);
      greys.push_back(labels[0].colour1);
    } else {
      EXPECT_TRUE(labels.empty()) << frame;
    }
  }
  // The grey is 255 * fade / 7, rounded down and held at 255, then packed as 5-6-5 bits. Fades 14
  // to 7 give eight white frames; fade 6 gives 218, whose parts 27, 54 and 27 make 0xDEDB.
  EXPECT_EQ(greys, (std::vector<uint32_t>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                          0xDEDB,    // 218
                                          0xB5B6,    // 182
                                          0x9492,    // 145
                                          0x6B6D,    // 109
                                          0x4A49,    // 72
                                          0x2124}));  // 36
  EXPECT_EQ(ctx.read_i32(kAttackLabelFade), -1);
  // The state-4 label neither moved nor was drawn.
  EXPECT_EQ(ctx.read_i32(kAttackLabelY + 4), 200);
  // 14 drawn frames at 2 pixels each make 28; the two frames after the fade ran out moved nothing.
  EXPECT_EQ(ctx.read_i32(kAttackLabelY + 8), 200 - 28);
}

TEST_F(StepFrameTest, LabelsAreDoubledOnTheHalfSizePathAndCappedAtFifteen) {
  plant32(kSequenceOverlayMode, 0);
  // The count is set to twice the cap, and all 30 labels get valid data, so only the cap can hold
  // the number drawn to 15.
  plant32(kAttackLabelCount, 30);
  plant32(kAttackLabelFade, 15);
  for (uint32_t i = 0; i < 30; ++i) {
    plant32(kAttackLabelX + 4 * i, 10);
    plant32(kAttackLabelY + 4 * i, 20);
    plant_cstr(kAttackLabelText + kAttackLabelTextSize * i, "x");
  }
  option_word9 = 1;
  call(StepFrame);
  ASSERT_EQ(texts.size(), 16u);  // the headline and 15 labels
  // Label positions are in half-size pixels here: 10 doubles to 20 and gets the view's 60 added,
  // while 20 first rises to 18, doubles to 36 and gets 34.
  EXPECT_EQ(texts[1].x, 20 + 60);
  EXPECT_EQ(texts[1].y, 36 + 34);
  // Index 15 is the first label past the cap; it keeps its height, so the cap covers the movement
  // as well as the drawing.
  EXPECT_EQ(ctx.read_i32(kAttackLabelY + 4 * 15), 20);
}

}  // namespace
}  // namespace game::exe::test
