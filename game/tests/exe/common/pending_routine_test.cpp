#include "exe/common/pending_routine.h"

#include <string>

#include "guest_test.h"

namespace game::exe::test {
namespace {

// The program's own bodies count; a stand-in a test installs does not.
TEST(PendingRoutines, TheProgramGivesEachItsOwnBody) {
  const auto& all = PendingRoutineBase::all_pending_routines();
  ASSERT_FALSE(all.empty()) << "the routines enter themselves when they are built";
  std::string missing;
  for (const PendingRoutineBase* routine : all)
    if (!routine->has_own_body()) missing += std::string(missing.empty() ? "" : ", ") + routine->name();
  EXPECT_TRUE(missing.empty()) << "without a body: " << missing;
}

class PendingRoutineTest : public recomp::testkit::GuestTest {};

TEST_F(PendingRoutineTest, AnInstalledStandInIsNotTheRoutinesOwnBody) {
  const size_t before = PendingRoutineBase::all_pending_routines().size();
  {
    PendingRoutine<int32_t(int32_t)> routine{"Sample"};
    EXPECT_EQ(PendingRoutineBase::all_pending_routines().back(), &routine);
    routine.install([](recomp::GuestContext&, int32_t n) { return n + 1; });
    EXPECT_FALSE(routine.has_own_body());
    EXPECT_EQ(routine(ctx, 1), 2);
    routine.provide([](recomp::GuestContext&, int32_t n) { return n * 10; });
    routine.install([](recomp::GuestContext&, int32_t) { return 0; });
    routine.reset();
    EXPECT_TRUE(routine.has_own_body());
    EXPECT_EQ(routine(ctx, 3), 30);
  }
  EXPECT_EQ(PendingRoutineBase::all_pending_routines().size(), before) << "a routine leaves the list when it goes";
}

}  // namespace
}  // namespace game::exe::test
