// The screen state machine's words and their setters, and the saved screen
// words.
#include "exe/screens/screens.h"
#include "exe/shell/files.h"
#include "screens/screens_fixture.h"

namespace game::exe::test {
namespace {

class ScreenMachine : public ScreensTest {
 protected:
  // Plants the words directly in guest memory, bypassing the setters under test.
  void states(int32_t requested, int32_t current, int32_t previous) {
    plant32(kRequestedScreen, static_cast<uint32_t>(requested));
    plant32(kScreenState, static_cast<uint32_t>(current));
    plant32(kPreviousScreenState, static_cast<uint32_t>(previous));
  }
};

// SetScreenState returns the old state, 3, and keeps it as the previous one, replacing 6.
// Restoring copies the previous state back without clearing it, so both words then hold 3.
// RequestScreen changes neither.
TEST_F(ScreenMachine, StateWordsAndTheirSetters) {
  states(4, 3, 6);
  EXPECT_EQ(call(SetScreenState, 5), 3);
  EXPECT_EQ(call(GetScreenState), 5);
  EXPECT_EQ(call(GetPreviousScreenState), 3);
  EXPECT_EQ(call(RestorePreviousScreenState), 3);
  EXPECT_EQ(call(GetPreviousScreenState), 3);
  EXPECT_EQ(call(RequestScreen, 11), 11);
  EXPECT_EQ(call(GetRequestedScreen), 11);
  EXPECT_EQ(call(GetScreenState), 3);
}

TEST_F(ScreenMachine, TheSavedBlockIsTheThreeWordsByteForByte) {
  std::vector<uint8_t> file;
  uint32_t result = 1;
  stand_in(FileWrite, [&](GuestContext& c, uint32_t handle, uint32_t at, uint32_t count) {
    EXPECT_EQ(handle, 77u);
    // The block is written straight from the words' own address, so the three must stay adjacent
    // and in this order.
    EXPECT_EQ(at, kRequestedScreen);
    file.resize(count);
    recomp::copy_from_guest(c, file.data(), at, count);
    return static_cast<int32_t>(result);
  });
  stand_in(FileRead, [&](GuestContext& c, uint32_t, uint32_t at, uint32_t count) {
    EXPECT_EQ(count, file.size());
    recomp::copy_to_guest(c, at, file.data(), count);
    return static_cast<int32_t>(result);
  });
  // Four different bytes and a negative value make a wrong byte order or a lost sign visible in
  // the file.
  states(0x0d0c0b0a, 0x21, -2);
  // A guard word just behind the block: a load of more than 12 bytes would change it.
  plant32(kPreviousScreenState + 4, 0x5a5a5a5a);
  EXPECT_EQ(call(SaveRequestedScreen, 77u), 1);
  EXPECT_EQ(file, (std::vector<uint8_t>{0x0a, 0x0b, 0x0c, 0x0d, 0x21, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}));
  // Other values are planted so that the load has something to restore.
  states(4, 3, 2);
  EXPECT_EQ(call(LoadRequestedScreen, 77u), 1);
  EXPECT_EQ(ctx.read32(kRequestedScreen), 0x0d0c0b0au);
  EXPECT_EQ(ctx.read32(kScreenState), 0x21u);
  EXPECT_EQ(ctx.read_i32(kPreviousScreenState), -2);
  EXPECT_EQ(ctx.read32(kPreviousScreenState + 4), 0x5a5a5a5au);
  result = 0;
  EXPECT_EQ(call(SaveRequestedScreen, 77u), 0);
  EXPECT_EQ(call(LoadRequestedScreen, 77u), 0);
}

}  // namespace
}  // namespace game::exe::test
