#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "bounds.h"

// With MUTATE_FIXTURE_INTERRUPT naming a file, the second run of the tests
// (the first after the unmutated one) stops the tool that started them, as
// a Ctrl-C would while a fault is planted, and waits to be stopped with it.
TEST(BoundsTest, InterruptsTheToolWhenAsked) {
  const char* counter = std::getenv("MUTATE_FIXTURE_INTERRUPT");
  if (!counter) return;
  int runs = 0;
  std::ifstream(counter) >> runs;
  std::ofstream(counter) << runs + 1;
  if (runs + 1 != 2) return;
  // The tool's handler ends this run by killing it: until then the run's
  // end, and the planted fault's verdict, must not reach the tool first.
  kill(getppid(), SIGTERM);
  for (;;) pause();
}

// Values inside and far outside, never the ends: a fault at an end goes
// unseen on purpose.
TEST(BoundsTest, InRangeTellsInsideFromFarOutside) {
  EXPECT_TRUE(in_range(5, 0, 10));
  EXPECT_FALSE(in_range(-50, 0, 10));
  EXPECT_FALSE(in_range(50, 0, 10));
}

TEST(BoundsTest, AtMostHoldsTheValue) {
  EXPECT_EQ(at_most(50, 10), 10);
  EXPECT_EQ(at_most(5, 10), 5);
}

TEST(BoundsTest, SpanIsTheWidth) { EXPECT_EQ(span(3, 10), 7); }
