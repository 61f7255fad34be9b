// "--mission=" in place of the mission the game picks by number.
#include "host/heap.h"
#include "mod_test.h"

namespace recomp {
namespace {

using namespace mods;

TEST(MissionArgument, LastMissionWordCounts) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> command;
    std::optional<std::string> mission;
  };
  // The command's mission goes before the arguments', and within each the last one counts. Any
  // number of dashes may stand in front, but the word must be exact: "--missions=" gives nothing.
  const Case cases[] = {
      {{"game", "--mission=_C_105"}, std::nullopt, "_C_105"},
      {{"--mission=_C_105", "--play", "--mission=_C_051"}, std::nullopt, "_C_051"},
      {{"--mission=_C_105"}, "Morvanteth.exe -german --mission=_C_077 -3dfx", "_C_077"},
      {{"mission=abc"}, std::nullopt, "abc"},
      {{"---mission=A1_b"}, std::nullopt, "A1_b"},
      {{"--play", "--missions=_C_1"}, std::nullopt, std::nullopt},
      {{}, "  --mission=_C_090\t", "_C_090"},
      {{"--mission=_C_105"}, "x --mission=\xff", "_C_105"},  // not UTF-8: the command is not read
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_mission_arg(c.arguments, c.command), c.mission) << c.arguments.size();
}

TEST(MissionArgument, InvalidNameIsReportedAndIgnored) {
  // The first name is empty, the second has 13 characters where 12 is the limit, and the others
  // hold a dot and a space.
  for (std::string name : {"", "ABCDEFGHIJKLM", "_C_105.mis", "a b"}) {
    testing::internal::CaptureStderr();
    // The valid mission in front is no fallback: the last word counts even when its name is
    // refused.
    EXPECT_EQ(find_mission_arg({"--mission=_C_105", "--mission=" + name}, std::nullopt), std::nullopt) << name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ignoring --mission=" + name + ": a mission is a name such as _C_105\n");
  }
  EXPECT_EQ(find_mission_arg({"--mission=ABCDEFGHIJKL"}, std::nullopt), "ABCDEFGHIJKL") << "12 characters";
}

class MissionOverride : public testkit::ModTest {
 protected:
  static constexpr uint32_t kBuffer = 0x510000;
  MissionOverride() : original(install(kGetMissionName, mission_override)) {
    original.returns(1).does([](GuestContext& c) { write_guest_cstr(c, c.arg(2), "_C_051"); });
  }
  testkit::Fake& original;
};

TEST_F(MissionOverride, NamedMissionReplacesTheGamesChoice) {
  // Calls the step behind the fix with a mission given directly, because this program's own
  // arguments name none.
  install_function(0x60000, [](GuestContext& c) { override_mission_name(c, std::string("_C_105")); });
  plant_cstr(kBuffer, "xxxxxxxxxxxxxxxx");
  EXPECT_EQ(call_fix(0x60000, {51, kBuffer}), 1u);
  EXPECT_EQ(read_guest_cstr(ctx, kBuffer), "_C_105");
  // The game's routine still runs and writes "_C_051" into the same buffer, so the replacement has
  // to be written after it.
  ASSERT_EQ(original.count(), 1u);
  EXPECT_EQ(original.last().arg(1), 51u);
  EXPECT_EQ(original.last().return_address, kCaller);
}

TEST_F(MissionOverride, WithoutAMissionTheGameChooses) {
  // The test program's own arguments name no mission; the environment of
  // this run names none either.
  EXPECT_EQ(call_fix(kGetMissionName, {60, kBuffer}), 1u);
  EXPECT_EQ(read_guest_cstr(ctx, kBuffer), "_C_051");
  // Confirms the premise that this run names no mission; otherwise the name above wouldn't be the
  // game's choice.
  EXPECT_EQ(mission_arg_once(), std::nullopt);
  EXPECT_EQ(original.count(), 1u);
}

}  // namespace
}  // namespace recomp
