// The executable's exit routines queued through the C runtime's own atexit,
// found among the exports of its loaded library.
#include "exe/shell/crt_entries.h"

#include <optional>
#include <string>

#include "guest_test.h"
#include "host/host_state.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kRuntimeAtexit = 0x0E000100u;
constexpr uint32_t kOtherExport = 0x0E000140u;
constexpr uint32_t kRoutine = 0x00401234u;

class CrtEntries : public recomp::testkit::GuestTest {
 protected:
  void add_module(const std::string& name, std::initializer_list<recomp::PeExport> exports) {
    recomp::LoadedModule m;
    m.name = name;
    m.exports = exports;
    host().modules.push_back(m);
  }
};

TEST_F(CrtEntries, AtExitGoesToTheRuntimesAtexitAndAnswersItsSuccess) {
  auto& runtime = fake(kRuntimeAtexit).returns(0);
  auto& other = fake(kOtherExport).returns(0);
  // No runtime loaded, or an atexit of another library: nowhere to queue.
  EXPECT_EQ(call(AtExit, kRoutine), -1);
  add_module("kernel32.dll", {{std::string("atexit"), kOtherExport, 1}});
  EXPECT_EQ(call(AtExit, kRoutine), -1);
  EXPECT_EQ(other.count(), 0u);

  add_module("msvcrt.dll", {{std::nullopt, kOtherExport, 3},
                            {std::string("_onexit"), kOtherExport, 4},
                            {std::string("atexit"), kRuntimeAtexit, 5}});
  for (auto [answer, result] : {std::pair{0u, 0}, {1u, -1}, {7u, -1}}) {
    runtime.returns(answer);
    EXPECT_EQ(call(AtExit, kRoutine), result) << answer;
  }
  ASSERT_EQ(runtime.count(), 3u);
  EXPECT_EQ(runtime.last().arg(1), kRoutine);
  EXPECT_EQ(other.count(), 0u);
}

}  // namespace
}  // namespace game::exe::test
