// The stream library's console streams: every insertion, the manipulators,
// and the members put, write and flush.
#include <string>
#include <string_view>

#include "crt_test.h"

namespace recomp::crt_test {
namespace {

class IostreamTest : public CrtTest {
 protected:
  uint32_t stream(std::string_view name) { return fn("?" + std::string(name) + "@@3Vostream_withassign@@A"); }
  // stream << value through the member `decorated`; the stream it answers.
  template <class Arg>
  uint32_t insert(uint32_t s, std::string_view decorated, Arg value) {
    return call<Thiscall, uint32_t(uint32_t, Arg)>(fn(decorated), s, value);
  }
  uint32_t manipulate(std::string_view decorated, uint32_t s) {
    return call<Cdecl, uint32_t(uint32_t)>(fn(decorated), s);
  }
};

TEST_F(IostreamTest, EveryInsertionWritesItsValueAndAnswersTheStream) {
  const uint32_t cout = stream("cout");
  const struct {
    const char* member;
    uint32_t dword;  // the argument as pushed
    const char* written;
  } cases[] = {
      {"??6ostream@@QAEAAV0@D@Z", 'Q', "Q"},              // char
      {"??6ostream@@QAEAAV0@E@Z", 0xFFFFFFE9u, "\xC3\xA9"},  // unsigned char: the low byte, as Latin-1
      {"??6ostream@@QAEAAV0@C@Z", 'z', "z"},              // signed char
      {"??6ostream@@QAEAAV0@H@Z", 0xFFFFFFF9u, "-7"},       // int
      {"??6ostream@@QAEAAV0@J@Z", 0x80000000u, "-2147483648"},  // long
      {"??6ostream@@QAEAAV0@F@Z", 0x12348000u, "-32768"},   // short: the low word
      {"??6ostream@@QAEAAV0@I@Z", 0xFFFFFFFFu, "4294967295"},   // unsigned int
      {"??6ostream@@QAEAAV0@K@Z", 0x80000000u, "2147483648"},   // unsigned long
      {"??6ostream@@QAEAAV0@G@Z", 0xFFFF8000u, "32768"},    // unsigned short: the low word
  };
  for (const auto& k : cases) {
    testkit::CapturedOutput out;
    EXPECT_EQ(insert<uint32_t>(cout, k.member, k.dword), cout) << k.member;
    EXPECT_EQ(out.text(), k.written) << k.member;
  }
  {
    testkit::CapturedOutput out;
    EXPECT_EQ(insert<double>(cout, "??6ostream@@QAEAAV0@N@Z", -0.25), cout);
    EXPECT_EQ(insert<float>(cout, "??6ostream@@QAEAAV0@M@Z", 1.5f), cout);
    EXPECT_EQ(insert<uint32_t>(cout, "??6ostream@@QAEAAV0@PBE@Z", text("|u")), cout);
    EXPECT_EQ(insert<uint32_t>(cout, "??6ostream@@QAEAAV0@PBC@Z", text("|s")), cout);
    EXPECT_EQ(out.text(), "-0.251.5|u|s");
  }
}

TEST_F(IostreamTest, TheErrorStreamsWriteToStandardErrorAndCoutToStandardOutput) {
  testkit::CapturedOutput out;
  testkit::CapturedOutput err(stderr);
  for (const char* name : {"cout", "cerr", "clog"})
    insert<uint32_t>(stream(name), "??6ostream@@QAEAAV0@PBD@Z", text(std::string(name) + ";"));
  EXPECT_EQ(err.text(), "cerr;clog;");
  EXPECT_EQ(out.text(), "cout;");
}

TEST_F(IostreamTest, ManipulatorsAndMembers) {
  const uint32_t cout = stream("cout");
  // stream << manipulator calls it with the stream and answers the stream,
  // whatever the manipulator answers.
  testkit::Fake& manipulator = fake(0x00710000).returns(0x1234);
  EXPECT_EQ(insert<uint32_t>(cout, "??6ostream@@QAEAAV0@P6AAAV0@AAV0@@Z@Z", 0x00710000u), cout);
  EXPECT_EQ(manipulator.single().arg(1), cout);

  testkit::CapturedOutput out;
  EXPECT_EQ(manipulate("?ends@@YAAAVostream@@AAV1@@Z", cout), cout);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t)>(fn("?put@ostream@@QAEAAV1@D@Z"), cout, 0x1FF70u)), cout);
  const uint32_t bytes = text(std::string_view("ab\0cd", 5));
  const uint32_t write = fn("?write@ostream@@QAEAAV1@PBDH@Z");
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t, int32_t)>(write, cout, bytes, 4)), cout);
  EXPECT_EQ((call<Thiscall, uint32_t(uint32_t, uint32_t, int32_t)>(write, cout, bytes, -1)), cout);
  EXPECT_EQ(manipulate("?endl@@YAAAVostream@@AAV1@@Z", cout), cout);
  EXPECT_EQ(out.text(), std::string("\0pab\0c\n", 7)) << "ends writes a NUL; write takes its count, NULs among them";
}

// flush, endl and the member flush put what the stream holds on its way
// out at once, as the console shows it before the game goes on.
TEST_F(IostreamTest, FlushingPutsTheTextOutAtOnce) {
  const uint32_t cout = stream("cout");
  const uint32_t flush_member = fn("?flush@ostream@@QAEAAV1@XZ");
  const struct {
    const char* how;
    std::function<uint32_t()> flush;
  } cases[] = {
      {"flush", [&] { return manipulate("?flush@@YAAAVostream@@AAV1@@Z", cout); }},
      {"endl", [&] { return manipulate("?endl@@YAAAVostream@@AAV1@@Z", cout); }},
      {"ostream::flush", [&] { return call<Thiscall, uint32_t(uint32_t)>(flush_member, cout); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.how);
    testkit::CapturedOutput out;
    insert<uint32_t>(cout, "??6ostream@@QAEAAV0@PBD@Z", text("held"));
    EXPECT_EQ(k.flush(), cout);
    EXPECT_TRUE(out.reached().starts_with("held")) << "reached: " << out.reached();
  }
  EXPECT_FATAL((call<Thiscall, uint32_t(uint32_t)>(flush_member, 0x00690000u)), "none of the console streams");
}

}  // namespace
}  // namespace recomp::crt_test
