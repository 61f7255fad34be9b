// Process services: the single-instance mutex, starting a program, showing
// the named window, the language name and the debug logger.
#include "exe/shell/process.h"
#include "shell/shell_test.h"

namespace game::exe::test {
namespace {

// Fixture that puts fakes behind the import slots. The code under test takes a function's address
// from its slot, so planting a fake's address there routes the call to the fake, whose recorded
// arguments are numbered from 1.
class Process : public ShellTest {
 protected:
  // A system function at `slot`: a fake removing `pops` bytes of arguments.
  recomp::testkit::Fake& system(uint32_t slot, uint32_t at, uint32_t pops) {
    plant32(slot, at);
    // Four bytes for each argument, which a stdcall function takes off the stack itself:
    // CreateMutexA has three, so 12; CreateProcessA has ten, so 40.
    return fake(at).pops(pops);
  }
};

TEST_F(Process, TheMutexTellsWhetherAnotherCopyRuns) {
  struct Case {
    uint32_t handle, last_error;
    int32_t result;
  } cases[] = {{0x44, 0, 1}, {0x48, 183, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    auto& create = system(kCreateMutexASlot, 0x0E000000u, 12).returns(c.handle);
    auto& error = system(kGetLastErrorSlot, 0x0E000010u, 0).returns(c.last_error);
    plant_cstr(kInstanceMutexName, "one copy");
    // A leftover value, so that the third case proves the store: when CreateMutexA gives 0, the
    // variable must read 0, not 0x99.
    plant32(kInstanceMutex, 0x99);
    EXPECT_EQ(call(CreateInstanceMutex, kInstanceMutexName), c.result) << c.handle;
    EXPECT_EQ(ctx.read32(kInstanceMutex), c.handle);  // kept, also when it existed
    ASSERT_EQ(create.count(), 1u);
    EXPECT_EQ(create.last().arg(1), 0u);
    EXPECT_EQ(create.last().arg(2), 1u);  // owned at once
    EXPECT_EQ(create.last().arg(3), kInstanceMutexName);
    // A handle of 0 settles the result, so the last error is asked for only when there is a
    // handle.
    EXPECT_EQ(error.count(), c.handle != 0 ? 1u : 0u);
  }
}

TEST_F(Process, ReleaseGivesUpAtTheFirstFailure) {
  struct Case {
    uint32_t released, closed;
    int32_t result;
    size_t close_calls;
  } cases[] = {{1, 1, 1, 1}, {0, 1, 0, 0}, {1, 0, 0, 1}};
  for (const Case& c : cases) {
    plant32(kInstanceMutex, 0x44);
    auto& release = system(kReleaseMutexSlot, 0x0E000020u, 4).returns(c.released);
    auto& close = system(kCloseHandleSlot, 0x0E000030u, 4).returns(c.closed);
    EXPECT_EQ(call(ReleaseInstanceMutex), c.result);
    EXPECT_EQ(release.last().arg(1), 0x44u);
    // ReleaseMutex giving 0 ends the call before CloseHandle, so the second case counts no close;
    // in the third the close is tried and its 0 becomes the result.
    EXPECT_EQ(close.count(), c.close_calls);
    if (c.close_calls) {
      EXPECT_EQ(close.last().arg(1), 0x44u);
    }
    // The handle stays in the variable even after a successful close, so a later call passes the
    // same value again.
    EXPECT_EQ(ctx.read32(kInstanceMutex), 0x44u);
  }
}

TEST_F(Process, ReleasingTwiceFailsTheSecondTime) {
  bool held = true;
  plant32(kInstanceMutex, 0x44);
  system(kReleaseMutexSlot, 0x0E000020u, 4).does([&](recomp::GuestContext& c) {
    c.eax = held ? 1 : 0;
    held = false;
  });
  system(kCloseHandleSlot, 0x0E000030u, 4).returns(1);
  EXPECT_EQ(call(ReleaseInstanceMutex), 1);
  EXPECT_EQ(call(ReleaseInstanceMutex), 0);
}

TEST_F(Process, LaunchStartsAMaximisedProgramInANewConsole) {
  std::vector<uint8_t> startup;
  auto& create = system(kCreateProcessASlot, 0x0E000040u, 40).returns(1).does([&](recomp::GuestContext& c) {
    startup.resize(68);
    // On entry argument n lies at esp + 4n, behind the return address, so esp + 36 holds argument
    // 9, the startup structure's address. It is copied during the call, since stack memory may be
    // reused afterwards.
    recomp::copy_from_guest(c, startup.data(), c.read32(c.esp + 36), 68);
  });
  plant_cstr(kText, "setup.exe /s");
  plant_cstr(kOtherText, "C:\\GAME");
  // Directory first, command line second; CreateProcessA gets them as arguments 8 and 2, and with
  // a null application name it takes the program from the command line.
  EXPECT_EQ(call(LaunchProgram, kOtherText, kText), 1);
  const auto& args = create.last();
  EXPECT_EQ(args.arg(1), 0u);
  EXPECT_EQ(args.arg(2), kText);
  EXPECT_EQ(args.arg(3), 0u);
  EXPECT_EQ(args.arg(4), 0u);
  EXPECT_EQ(args.arg(5), 0u);     // handles not inherited
  EXPECT_EQ(args.arg(6), 0x10u);  // CREATE_NEW_CONSOLE
  EXPECT_EQ(args.arg(7), 0u);
  EXPECT_EQ(args.arg(8), kOtherText);
  std::vector<uint8_t> expected(68, 0);
  expected[0] = 68;
  expected[44] = 1;  // STARTF_USESHOWWINDOW
  expected[48] = 3;  // SW_SHOWMAXIMIZED
  EXPECT_EQ(startup, expected);

  // Failure comes back as CreateProcessA gave it; no directory is passed as 0.
  create.returns(0);
  EXPECT_EQ(call(LaunchProgram, 0u, kText), 0);
  EXPECT_EQ(create.last().arg(8), 0u);
}

TEST_F(Process, ShowNamedWindowShowsWhatFindWindowFound) {
  auto& find = system(kFindWindowASlot, 0x0E000050u, 8).returns(0x2222);
  auto& show = system(kShowWindowSlot, 0x0E000060u, 8).returns(1);
  EXPECT_EQ(call(ShowNamedWindow, 5), 1);
  EXPECT_EQ(find.last().arg(1), kNamedWindowClass);
  EXPECT_EQ(find.last().arg(2), kNamedWindowTitle);
  EXPECT_EQ(show.last().arg(1), 0x2222u);
  EXPECT_EQ(show.last().arg(2), 5u);
  // No such window: ShowWindow gets none and fails.
  find.returns(0);
  show.returns(0);
  EXPECT_EQ(call(ShowNamedWindow, 5), 0);
  EXPECT_EQ(show.last().arg(1), 0u);
}

TEST_F(Process, TheLanguageName) {
  plant_cstr(kLanguageName, "as the data left it");
  EXPECT_EQ(call(GetLanguageName), kLanguageName);
  EXPECT_EQ(guest_text(kLanguageName), "as the data left it");
  EXPECT_EQ(call(SetLanguageName, plant_cstr(kText, "english")), 1);
  EXPECT_EQ(guest_text(call(GetLanguageName)), "english");

  // A text longer than the buffer is cut to it.
  plant32(kLanguageName + kLanguageNameSize, 0x55667788u);
  EXPECT_EQ(call(SetLanguageName, plant_cstr(kText, std::string(200, 'w'))), 1);
  // 103 of the 200 characters stay. The guard word behind the buffer holds no zero byte and is
  // unchanged, so the terminator lies inside the buffer.
  EXPECT_EQ(guest_text(kLanguageName), std::string(103, 'w'));
  EXPECT_EQ(ctx.read32(kLanguageName + kLanguageNameSize), 0x55667788u);
}

TEST_F(Process, TheDebugLoggerDoesNothing) {
  ctx.eax = 0x1234;
  plant_cstr(kText, "%s line %d in %s");
  // The stub is called with four arguments and then with three; under cdecl the caller clears the
  // stack, so both calls leave it balanced.
  call<recomp::Cdecl, void(uint32_t, uint32_t, int32_t, uint32_t)>(DebugLogStub.address, kText, kOtherText, 84,
                                                                   kThirdText);
  call<recomp::Cdecl, void(uint32_t, int32_t, uint32_t)>(DebugLogStub.address, kOtherText, 84, kThirdText);
  EXPECT_EQ(ctx.eax, 0x1234u);
  EXPECT_EQ(guest_text(kText), "%s line %d in %s");
}

}  // namespace
}  // namespace game::exe::test
