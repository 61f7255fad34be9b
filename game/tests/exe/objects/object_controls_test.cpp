/*
 * Checks the helpers that look up control interfaces on a library object and call them, using fake
 * guest objects in place of the library's own. The fixture builds those objects in guest memory
 * with method tables whose entries append a line of text to one shared log. Each test runs the
 * helpers and then compares the log, so a wrong slot, argument, receiver or order shows up as a
 * differing string. The tables must be in place before a helper runs, and the log carries over
 * within a test unless it is cleared.
 */
#include <bit>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "animation_test.h"
#include "exe/objects/objects_decl.h"
#include "exe/objects/scene_nodes.h"
#include "exe/objects/value_components.h"

namespace game::exe::test {
namespace {

using namespace recomp;

// Library objects whose InterfaceRoot (virtual base 1, 0x10 on) answers its
// by-name query from a table, and interfaces whose class tables record
// every call: slot and arguments.
class ControlsTest : public AnimationTest {
 protected:
  // An object with its InterfaceRoot at +0x14; the root's slot 1 answers
  // `answers` by name address, slot 4 records properties.
  uint32_t library_object(std::map<uint32_t, uint32_t> answers) {
    const uint32_t object = block(0x20);
    const uint32_t bases = block(8);
    // The displacement counts from the field at +4 that points to this table, not from the
    // object's start: 4 + 0x10 = 0x14, where the root's method table is planted below.
    ctx.write32(bases + 4, 0x10);
    ctx.write32(object + 4, bases);
    ctx.write32(object + 0x14,
                table({{1, this_method<uint32_t(uint32_t, uint32_t)>([this, answers](GuestContext&, uint32_t,
                                                                                   uint32_t name) {
                          // Logged before the lookup, so a query that finds nothing still leaves a
                          // trace.
                          calls.push_back("query " + hex(name));
                          const auto it = answers.find(name);
                          return it == answers.end() ? 0u : it->second;
                        })},
                       {4, this_method<uint32_t(uint32_t, uint32_t, int32_t)>(
                               [this, object](GuestContext&, uint32_t self, uint32_t name, int32_t value) {
                                 // The name is logged in hex but the value in decimal. The suffix
                                 // appears when the receiver is not the root part, for instance
                                 // when the object's own address was passed without the
                                 // displacement.
                                 calls.push_back("property " + hex(name) + " " + std::to_string(value) +
                                                 (self == object + 0x14 ? "" : " on the wrong part"));
                                 return 0u;
                               })}}));
    return object;
  }
  // An interface whose slots record "slot N", with their argument for the
  // slots in `one_argument` (the others take none); slot 9 answers the
  // float 2.5.
  uint32_t recording_interface(std::set<uint32_t> one_argument) {
    const uint32_t object = block(8);
    std::map<uint32_t, uint32_t> slots;
    for (uint32_t slot = 0; slot < 24; ++slot) {
      const std::string name = "slot " + std::to_string(slot);
      // This test comes before the one for slot 9, so listing 9 in the set would replace its float
      // answer with a plain recorder returning 0.
      if (one_argument.count(slot) != 0) {
        slots[slot] = this_method<uint32_t(uint32_t, uint32_t)>([this, name, object](GuestContext&, uint32_t self,
                                                                                     uint32_t argument) {
          calls.push_back(name + " " + hex(argument) + (self == object ? "" : " on the wrong object"));
          return 0u;
        });
      } else if (slot == 9) {
        slots[slot] = this_method<float(uint32_t)>([this, name, object](GuestContext&, uint32_t self) {
          calls.push_back(name + (self == object ? "" : " on the wrong object"));
          return 2.5f;
        });
      } else {
        slots[slot] = this_method<uint32_t(uint32_t)>([this, name, object](GuestContext&, uint32_t self) {
          calls.push_back(name + (self == object ? "" : " on the wrong object"));
          return 0u;
        });
      }
    }
    ctx.write32(object, table(slots));
    return object;
  }
  // Lower case without prefix or padding: 100000 gives "186a0". Eight digits and the terminator
  // fit the buffer easily.
  static std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
  }
  std::vector<std::string> calls;
};

TEST_F(ControlsTest, InterfacesAreFoundByTheirNameAndCastToTheirClass) {
  const uint32_t playback = block(8), motion = block(8);
  const uint32_t object = library_object({{kInterfaceNameA, 0x7000}, {kInterfaceNameB, 0x7100}});
  // 0x7000 and 0x7100 only link the two steps: the query answers with the number, and the cast
  // entry is found under that number paired with the interface type.
  casts[{0x7000, kPlaybackInterfaceType}] = playback;
  casts[{0x7100, kScaleInterfaceType}] = motion;
  EXPECT_EQ(GetPlaybackControl(ctx, object), playback);
  EXPECT_EQ(GetMotionControl(ctx, object), motion);
  EXPECT_EQ(calls, (std::vector<std::string>{"query " + hex(kInterfaceNameA), "query " + hex(kInterfaceNameB)}));

  // An answer of another class, or none, is no interface.
  casts.clear();
  // The query still answers 0x7000 here; it is the missing cast entry that makes the result 0. The
  // next line covers the other case, a query that itself answers 0.
  EXPECT_EQ(GetPlaybackControl(ctx, object), 0u);
  EXPECT_EQ(GetMotionControl(ctx, library_object({})), 0u);
}

TEST_F(ControlsTest, OperationsGoToTheirSlotsWithTheirArguments) {
  const uint32_t playback = recording_interface({11, 13, 17});
  // Taken before the first call, so that the comparison after the last one shows any imbalance the
  // whole sequence leaves on either stack.
  const uint32_t top = ctx.fpu_top, esp = ctx.esp;
  PlaybackRelease(ctx, playback);
  PlaybackRestart(ctx, playback);
  PlaybackReset(ctx, playback);
  EXPECT_EQ(PlaybackGetLength(ctx, playback), 2.5f);
  PlaybackSetRate(ctx, playback, 6.0f);
  PlaybackSetStartTime(ctx, playback, 7.0f);
  PlaybackSetRepeatCount(ctx, playback, 100000);
  EXPECT_EQ(ctx.fpu_top, top) << "the length is taken off the x87 stack";
  EXPECT_EQ(ctx.esp, esp);
  // Float arguments are compared by bit pattern, 6.0f as 40c00000, while the repeat count arrives
  // as a plain integer.
  EXPECT_EQ(calls, (std::vector<std::string>{"slot 2", "slot 4", "slot 6", "slot 9",
                                             "slot 11 " + hex(std::bit_cast<uint32_t>(6.0f)),
                                             "slot 13 " + hex(std::bit_cast<uint32_t>(7.0f)), "slot 17 186a0"}));

  calls.clear();
  // A new interface is needed because slot 4 takes an argument here, whereas on the playback
  // interface it takes none.
  const uint32_t motion = recording_interface({4});
  MotionSetFlag(ctx, motion, 1);
  MotionRelease(ctx, motion);
  EXPECT_EQ(calls, (std::vector<std::string>{"slot 4 1", "slot 2"}));
}

TEST_F(ControlsTest, SetInterfaceFlagSetsAPropertyThroughTheInterfaceRoot) {
  const uint32_t object = library_object({});
  SetInterfaceFlag(ctx, object, 0x5242d0, 1);
  // The log holding this single entry also shows that no by-name query was made on the way.
  EXPECT_EQ(calls, std::vector<std::string>{"property 5242d0 1"});
}

}  // namespace
}  // namespace game::exe::test
