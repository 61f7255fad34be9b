// Texts that refer to a text of bank 4, and the marked texts they resolve to.
#include "crt/crt.h"
#include "exe/shell/cd_music.h"
#include "exe/shell/text_banks.h"
#include "mission/mission_fixture.h"

namespace game::exe::test {
namespace {

constexpr uint32_t kReferenceSource = 0x08001000u;
constexpr uint32_t kReferenceOut = 0x08002000u;
constexpr uint32_t kReferencedTexts = 0x08003000u;

class BankTextReferences : public MissionTest {
 protected:
  BankTextReferences() {
    plant32(kAtoiSlot, recomp::crt_install_for_tests(ctx, 0x30000000u).at("atoi"));
    plant_cstr(kHashMarkerText, "#MARKER");  // the marker: "#" and six characters
    stand_in(GetTextBank, [this](recomp::GuestContext&) { return bank; });
    stand_in(SelectTextBank, [this](recomp::GuestContext&, int32_t b) {
      selections.push_back(b);
      if (b == 4 && !bank4_loads) return 0;
      bank = b;
      return 1;
    });
    stand_in(HasBankText, [this](recomp::GuestContext&, int32_t n) {
      asked.push_back(n);
      return n == 7 || n == 12 ? 1 : 0;
    });
    stand_in(GetBankText, [this](recomp::GuestContext&, int32_t n) {
      return plant_cstr(kReferencedTexts, n == 7 ? "Seventh Dawn" : "Twelve");
    });
  }
  std::string resolve(const std::string& source, int32_t expected_result = 1) {
    plant_cstr(kReferenceSource, source);
    plant_cstr(kReferenceOut, "old");
    EXPECT_EQ(call(ResolveBankTextReference, kReferenceSource, kReferenceOut), expected_result) << source;
    return guest_text(kReferenceOut);
  }

  int32_t bank = 2;
  bool bank4_loads = true;
  std::vector<int32_t> selections, asked;
};

TEST_F(BankTextReferences, ResolvesReferencesAndCopiesPlainTexts) {
  struct Case {
    std::string source, expected;
    std::vector<int32_t> asked;
  } cases[] = {
      {"plain.mis", "plain.mis", {}},
      {"_ab007", "#MARKER_ab007Seventh Dawn", {7}},
      // The number comes from characters 3 to 5 alone, also when a digit follows.
      {"_ab0121x", "#MARKER_ab0121xTwelve", {12}},
      {"_ab0070", "#MARKER_ab0070Seventh Dawn", {7}},
      {"_ab 12", "#MARKER_ab 12Twelve", {12}},  // leading white space is taken
      {"_ab999", "_ab999", {999}},             // no such text: the plain copy
      {"_a", "_a", {0}},                       // ends before character 3
      {"_ab7", "#MARKER_ab7Seventh Dawn", {7}},
  };
  for (const Case& c : cases) {
    selections.clear();
    asked.clear();
    EXPECT_EQ(resolve(c.source), c.expected) << c.source;
    EXPECT_EQ(asked, c.asked) << c.source;
    EXPECT_EQ(bank, 2) << c.source << ": the bank current before is current again";
    if (c.source[0] != '_') {
      EXPECT_TRUE(selections.empty()) << c.source;
    }
  }
}

// The three characters are read as a number of their own, whatever lies
// after them where they are copied: here the stack below holds digits.
TEST_F(BankTextReferences, TheNumberEndsAfterItsThreeCharacters) {
  struct Case {
    std::string source;
    std::vector<int32_t> asked;
  } cases[] = {{"_ab0121", {12}}, {"_ab7", {7}}, {"_a", {0}}, {"_ab", {0}}};
  for (const Case& c : cases) {
    asked.clear();
    guest_fill(ctx, ctx.esp - 4096, '9', 4096);
    resolve(c.source);
    EXPECT_EQ(asked, c.asked) << c.source;
  }
}

TEST_F(BankTextReferences, FailuresAndTheBound) {
  EXPECT_EQ(call(ResolveBankTextReference, 0u, kReferenceOut), 0);
  bank4_loads = false;
  EXPECT_EQ(resolve("_ab007", 0), "_ab007") << "the destination holds the copy";
  EXPECT_EQ(bank, 2);
  bank4_loads = true;
  // A result longer than the destination's room is cut to it.
  const std::string long_source = "_ab007" + std::string(600, 'z');
  guest_fill(ctx, kReferenceOut + kResolvedTextSize, 0xcc, 16);
  const std::string out = resolve(long_source);
  EXPECT_EQ(out.size(), kResolvedTextSize - 1);
  EXPECT_EQ(out.substr(0, 13), "#MARKER_ab007");
  EXPECT_EQ(ctx.read8(kReferenceOut + kResolvedTextSize), 0xcc) << "nothing written past the room";
}

TEST_F(BankTextReferences, MarkedTexts) {
  const std::string resolved = resolve("_ab007");
  EXPECT_EQ(guest_text(call(SkipHashMarker, kReferenceOut)), "_ab007Seventh Dawn");
  EXPECT_EQ(call(SkipHashMarker, plant_cstr(kReferenceSource, "plain")), kReferenceSource);
  struct Case {
    std::string source, expected;
  } cases[] = {{resolved, "MARKER"}, {"plain", "plain"}, {"#abc", "abc"}};
  for (const Case& c : cases) {
    plant_cstr(kReferenceSource, c.source);
    EXPECT_EQ(call(CopyHashMarkedText, kReferenceSource, kReferenceOut), 1);
    EXPECT_EQ(guest_text(kReferenceOut), c.expected) << c.source;
  }
}

}  // namespace
}  // namespace game::exe::test
