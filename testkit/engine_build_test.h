// Tests of code built once per engine library: the test files are compiled
// once per build (ENGINE_LIBRARY names the build's library) into one binary,
// so the suites of both builds run side by side; ENGINE_TEST_F registers a
// test of fixture F as "<library>F.Name" ("KovraStartup.Codes").
#pragma once

#include <gtest/gtest.h>

#include <string>

#define RECOMP_ENGINE_TEXT2(x) #x
#define RECOMP_ENGINE_TEXT(x) RECOMP_ENGINE_TEXT2(x)

#define ENGINE_TEST_F(Fixture, Name)                                                                \
  class Fixture##_##Name##_Test : public Fixture {                                                  \
   public:                                                                                          \
    void TestBody() override;                                                                       \
  };                                                                                                \
  [[maybe_unused]] static ::testing::TestInfo* const Fixture##_##Name##_info = ::testing::RegisterTest( \
      RECOMP_ENGINE_TEXT(ENGINE_LIBRARY) #Fixture, #Name, nullptr, nullptr, __FILE__, __LINE__,     \
      []() -> Fixture* { return new Fixture##_##Name##_Test(); });                                  \
  void Fixture##_##Name##_Test::TestBody()
