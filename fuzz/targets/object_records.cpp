// The object library's records: streamable objects, key tracks of every
// class with their keys (both record versions, every layout of the KeyTrack
// level), the groups and the node trees, read as class-tagged objects from
// a memory stream the way an object file's objects are. Whatever the bytes,
// the reads end without running the stream dry forever or allocating what a
// count promises, and every object read writes a record that reads back to
// an object writing the very same bytes.
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "objects/tracks_test.h"

namespace recomp::fuzz {
namespace {

using namespace game::exe;
using namespace game::exe::test;

struct Records : TracksTest {
  Records() {
    register_groups();
    input_ = make_stream();
    output_ = make_stream();
    reread_ = make_stream();
  }
  void TestBody() override {}

  // The object's record with its class name.
  std::vector<uint8_t> written(uint32_t object) {
    reset_stream(output_);
    call(WriteObject, object, output_);
    return stream_bytes(output_);
  }
  void release(uint32_t object) { call<Thiscall, uint32_t(uint32_t, uint32_t)>(ctx.read32(ctx.read32(object)), object, 1u); }

  void run(std::string_view input) {
    errors.clear();
    stream_calls.clear();
    forget_fake_calls();
    reset_stream(input_, std::vector<uint8_t>(input.begin(), input.end()));
    for (int n = 0; n < 8; ++n) {
      const uint32_t object = call(ReadObject, input_);
      if (object == 0) break;
      const std::vector<uint8_t> first = written(object);
      release(object);
      reset_stream(reread_, first);
      const uint32_t again = call(ReadObject, reread_);
      FUZZ_CHECK(again != 0);
      FUZZ_CHECK(written(again) == first);
      release(again);
    }
    // Every read either consumed bytes or ended the loop: no count made it
    // run on a dry stream.
    FUZZ_CHECK(stream_calls.size() <= 16 * input.size() + 64);
  }

 private:
  uint32_t input_ = 0, output_ = 0, reread_ = 0;
};

Records& records() {
  static Records r;
  return r;
}

std::string text(const Record& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

}  // namespace

std::vector<std::string> seeds() {
  const Record tail = Record().u16(3).track_base(0, "a", "b");
  Record scalar;
  scalar.str("KeyTrackA").u16(1).u32(2).str("ScalarKey").u16(0).f32(0).f32(1).u16(0).f32(2).f32(5).add(tail);
  Record squad;
  squad.str("KeyTrackF").u16(0).u16(0).u32(2);
  for (float t : {0.0f, 1.0f}) squad.str("SquadKey").u16(0).f32(t).f32(0).f32(0.6f * t).f32(0).f32(0.8f);
  squad.u32(1).f32(0.5f).str("mark").track_base(1, "", "");
  Record tangent;
  tangent.str("KeyTrackE").u16(0).u16(1).u32(1).str("Vec3TanKey").u16(0);
  for (int i = 0; i < 10; ++i) tangent.f32(0.5f * i);
  tangent.u32(0).track_base(0, "", "");
  Record group;
  group.str("GroupC").u16(1).u32(2).f32(3).str("c").f32(1).str("a").u16(0).u32(1).add(scalar).u16(0).object("G", "g", 2);
  Record object;
  object.str("Object").u16(0).str("Thing").str("t").u16(7).u32(1).str("Object").object("Child", "c", 7);
  Record wrong;
  wrong.str("KeyTrackB").u16(1).u32(3).str("ScalarKey").u16(0).f32(0).f32(0);
  Record huge;
  huge.str("KeyTrackC").u16(1).u32(0xFFFFFFFFu).str("QuatKey").u16(0).f32(0);
  return {text(scalar), text(squad), text(tangent), text(group), text(object), text(wrong), text(huge),
          text(scalar).substr(0, 30)};
}

}  // namespace recomp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  recomp::fuzz::records().run(recomp::fuzz::as_text(data, size));
  return 0;
}
