// The camera, its lock, and the projection and angle helpers.
#include "engine_binding/engine_binding_fixture.h"
#include "exe/engine_binding/camera.h"

namespace game::exe::test {
namespace {

// Guest memory for results; some tests also place input angles here.
constexpr uint32_t kCameraOut = 0x08002000u;

// The camera is one block of guest memory (angles, eye, target, matrix), and its functions reach
// the engine through the bound slots. The tests check both the block and the arguments the engine
// entries receive. By ordinal: 12 takes the eye and matrix, 13 builds a matrix from three angles,
// 15 rotates a vector by a matrix, 16 projects, 25 builds a matrix from a look direction, 27 turns
// a pair of differences into an angle, and 28 and 29 are sine and cosine.
class Camera : public EngineBindingTest {
 protected:
  Camera() {
    bind_slots();
    // Start unlocked, since a locked camera refuses the calls most tests make.
    plant32(kCameraLockFlag, 0);
  }
  // The angles are three signed 16-bit words, two bytes apart. Index 0 is the tilt, and 1024
  // counts are a quarter turn.
  int16_t angle(int i) { return ctx.read_i16(kCameraBlock + kCameraAngles + 2u * i); }
  void set_angle(int i, int16_t v) { plant16(kCameraBlock + kCameraAngles + 2u * i, static_cast<uint16_t>(v)); }
  std::vector<int32_t> words(uint32_t at, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(ctx.read_i32(at + 4u * i));
    return out;
  }
  // Sine and cosine entries the matrix tests choose.
  void sin_cos(std::function<int32_t(int32_t)> sine, std::function<int32_t(int32_t)> cosine) {
    // Replaces whatever stood at the addresses planted for ordinals 28 and 29, so a test can call
    // this once per case with new values.
    const uint32_t sin_at = planted_entry(28), cos_at = planted_entry(29);
    install_function(sin_at, [sine](recomp::GuestContext& c) {
      recomp::detail::Shape<recomp::Cdecl, int32_t(int32_t)>::serve(c, [&](recomp::GuestContext&, int32_t a) { return sine(a); });
    });
    install_function(cos_at, [cosine](recomp::GuestContext& c) {
      recomp::detail::Shape<recomp::Cdecl, int32_t(int32_t)>::serve(c, [&](recomp::GuestContext&, int32_t a) { return cosine(a); });
    });
  }
};

TEST_F(Camera, RotateClampsTheTiltToAQuarterTurn) {
  struct Case {
    int16_t start;
    uint32_t delta;
    // The delta is subtracted: 1000 - (-100) = 1100 is cut to 1024, while 500 - 100 = 400 stands.
    // The last case shows that the stored tilt is clamped even when the delta is 0.
    int16_t result;
  } cases[] = {{1000, static_cast<uint32_t>(-100), 1024}, {-1000, 100, -1024}, {500, 100, 400}, {2000, 0, 1024}};
  for_each_case(cases, [&](const Case& c) {
    set_angle(0, c.start);
    EXPECT_EQ(call(RotateCamera, c.delta, 0u, 0u), 1);
    EXPECT_EQ(angle(0), c.result) << c.start;
    // The matrix is built from the clamped angle, not the requested one, and the same matrix then
    // goes to entry 12 together with the eye.
    const auto& built = entry(13).single();
    EXPECT_EQ(static_cast<int32_t>(built.arg(1)), c.result);
    EXPECT_EQ(built.arg(4), kCameraBlock + kCameraMatrix);
    EXPECT_EQ(entry(12).single().arg(1), kCameraBlock + kCameraEye);
    EXPECT_EQ(entry(12).single().arg(2), kCameraBlock + kCameraMatrix);
  });
}

// Rotating and moving build the matrix inside their fault guards.
TEST_F(Camera, RotateAndMoveRunInsideTheirFaultGuards) {
  EXPECT_EQ(call(RotateCamera, 1u, 2u, 3u), 1);
  EXPECT_EQ(call(MoveCamera, 1, 2, 3, 1u, 2u, 3u), 1);
  // The two functions have separate guards, told apart by their first value. Both make two engine
  // calls, so each guard is seen twice.
  const Guard rotate{0x4b1060u, 0}, move{0x4b1070u, 0};
  EXPECT_EQ(log, (std::vector<std::string>{"BuildInverseRotation", "SetCameraMatrix", "BuildInverseRotation",
                                           "SetCameraMatrix"}));
  EXPECT_EQ(guards, (std::vector<Guard>{rotate, rotate, move, move}));
}

// The turns and moves change the three angles and the three eye words and
// nothing next to them (the pad word after the angles, the target after the eye).
TEST_F(Camera, TurnsAndMovesStayInsideTheirFields) {
  // Marks on both sides of the fields: a write that is one word too long would change the pad or
  // the target.
  plant16(kCameraBlock + kCameraAngles + 6, 0x5A5A);
  plant_dwords(kCameraBlock + kCameraTarget, {7, 8, 9});
  plant_dwords(kCameraBlock + kCameraEye, {1000, 2000, 3000});
  call(RotateCamera, 1u, 2u, 3u);
  call(MoveCamera, 1, 2, 3, 4u, 5u, 6u);
  EXPECT_EQ(ctx.read16(kCameraBlock + kCameraAngles + 6), 0x5A5Au);
  // Moves are subtracted from the eye, so 1000 becomes 999.
  EXPECT_EQ(words(kCameraBlock + kCameraEye, 3), (std::vector<int32_t>{999, 1998, 2997}));
  EXPECT_EQ(words(kCameraBlock + kCameraTarget, 3), (std::vector<int32_t>{7, 8, 9}));
  // Both calls turn the camera and their deltas add up: 0 - 1 - 4 = -5.
  EXPECT_EQ(angle(0), -5);
  EXPECT_EQ(angle(1), -7);
  EXPECT_EQ(angle(2), -9);

  // The pad now differs from the mark in the output, so a getter that copied four words instead of
  // three would show.
  plant16(kCameraBlock + kCameraAngles + 6, 0x1111);
  plant16(kCameraOut + 6, 0x7777);
  call(GetCameraAngles, kCameraOut);
  EXPECT_EQ(ctx.read_i16(kCameraOut + 0), -5);
  EXPECT_EQ(ctx.read_i16(kCameraOut + 2), -7);
  EXPECT_EQ(ctx.read_i16(kCameraOut + 4), -9);
  EXPECT_EQ(ctx.read16(kCameraOut + 6), 0x7777u);
}

TEST_F(Camera, AnglesWrapInSixteenBitsAndMoveDoesNotClamp) {
  set_angle(1, 100);
  call(RotateCamera, 0u, 70000u, 0u);  // only 70000 - 65536 = 4464 counts
  EXPECT_EQ(angle(1), static_cast<int16_t>(100 - 4464));
  // The engine entry takes 32-bit angles, so the stored word -4364 must arrive as -4364 and not as
  // 61172.
  EXPECT_EQ(static_cast<int32_t>(entry(13).last().arg(2)), 100 - 4464);  // sign-extended

  set_angle(0, 0);
  plant_dwords(kCameraBlock + kCameraEye, {1000, 2000, 3000});
  // A move takes the tilt to 0 - (-2000) = 2000, beyond the quarter turn. It stays there until the
  // next rotation, even one with zero deltas, clamps it.
  EXPECT_EQ(call(MoveCamera, 10, -20, 30, static_cast<uint32_t>(-2000), 0u, 0u), 1);
  EXPECT_EQ(angle(0), 2000);
  EXPECT_EQ(words(kCameraBlock + kCameraEye, 3), (std::vector<int32_t>{990, 2020, 2970}));
  call(RotateCamera, 0u, 0u, 0u);
  EXPECT_EQ(angle(0), 1024);
}

TEST_F(Camera, ALockedCameraRefusesChanges) {
  // The differences 3, 5 and 8 are all distinct, so swapped axes would show.
  ASSERT_EQ(call(SetCamera, 1, 2, 3, 4, 7, 11), 1);
  const auto& look = entry(25).single();  // target - eye
  EXPECT_EQ(std::vector<uint32_t>({look.arg(1), look.arg(2), look.arg(3), look.arg(4)}),
            (std::vector<uint32_t>{3, 5, 8, kCameraBlock + kCameraMatrix}));
  const auto& set = entry(12).single();
  EXPECT_EQ(std::vector<uint32_t>({set.arg(1), set.arg(2)}),
            (std::vector<uint32_t>{kCameraBlock + kCameraEye, kCameraBlock + kCameraMatrix}));
  call(LockCamera);
  // Planted directly in the block, past the lock, to show that the refused turns below leave it
  // alone.
  set_angle(0, 5);
  EXPECT_EQ(call(SetCamera, 10, 20, 30, 40, 50, 60), 0);
  EXPECT_EQ(call(RotateCamera, 1u, 1u, 1u), 0);
  EXPECT_EQ(call(MoveCamera, 1, 1, 1, 1u, 1u, 1u), 0);
  call(GetCamera, kCameraOut, kCameraOut + 4, kCameraOut + 8, kCameraOut + 12, kCameraOut + 16, kCameraOut + 20);
  EXPECT_EQ(words(kCameraOut, 6), (std::vector<int32_t>{1, 2, 3, 4, 7, 11}));
  EXPECT_EQ(angle(0), 5);
  // Still the one call from the first SetCamera: the refused one ended before it built a look
  // matrix.
  EXPECT_EQ(entry(25).count(), 1u);
  call(UnlockCamera);
  EXPECT_EQ(call(SetCamera, 10, 20, 30, 40, 50, 60), 1);
}

// GetCamera reads the block itself: it is not GetViewPosition and the target.
TEST_F(Camera, GetCameraReadsTheBlockItself) {
  ASSERT_EQ(call(SetCamera, 1, 2, 3, 4, 5, 6), 1);
  // If GetCamera went through this function, the eye's x would come back as 99 instead of 1.
  stand_in(GetViewPosition, [](recomp::GuestContext& c, uint32_t x, uint32_t, uint32_t) { c.write32(x, 99); });
  call(GetCamera, kCameraOut, kCameraOut + 4, kCameraOut + 8, kCameraOut + 12, kCameraOut + 16, kCameraOut + 20);
  EXPECT_EQ(words(kCameraOut, 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Camera, LookDifferencesWrapInThirtyTwoBits) {
  // In x, 0x7fffffff - (-2) wraps to 0x80000001; in y, the lowest 32-bit value less 5 wraps to
  // 0x7ffffffb. The subtraction must wrap without a signed overflow in C++.
  ASSERT_EQ(call(SetCamera, -2, 5, 0x7fffffff, 0x7fffffff, -0x7fffffff - 1, -2), 1);
  const auto& look = entry(25).single();
  EXPECT_EQ(std::vector<uint32_t>({look.arg(1), look.arg(2), look.arg(3)}),
            (std::vector<uint32_t>{0x80000001u, 0x7ffffffbu, 0x7fffffffu}));
}

TEST_F(Camera, RestoreBringsBackEyeTargetAndAngles) {
  ASSERT_EQ(call(SetCamera, 1, 2, 3, 4, 5, 6), 1);
  set_angle(0, 11);
  set_angle(1, 22);
  set_angle(2, 33);
  call(SaveCamera);
  // The moves change eye and angles together. Two of them show that restoring returns to the saved
  // state and doesn't merely take back the last step.
  call(MoveCamera, 5, 5, 5, 1u, 2u, 3u);
  call(MoveCamera, 5, 5, 5, 1u, 2u, 3u);
  EXPECT_EQ(call(RestoreCamera), 1);
  call(GetCamera, kCameraOut, kCameraOut + 4, kCameraOut + 8, kCameraOut + 12, kCameraOut + 16, kCameraOut + 20);
  EXPECT_EQ(words(kCameraOut, 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  call(GetCameraAngles, kCameraOut);
  EXPECT_EQ(ctx.read_i16(kCameraOut), 11);
  EXPECT_EQ(ctx.read_i16(kCameraOut + 4), 33);
  call(GetViewPosition, kCameraOut, kCameraOut + 4, kCameraOut + 8);
  EXPECT_EQ(words(kCameraOut, 3), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Camera, TiltTurnMatrixDividesTowardZero) {
  struct Case {
    // Sines, cosines and matrix words are fractions with 16384 as 1, so a product of two is
    // divided by 16384 to return to that scale. The matrix is listed row by row.
    int32_t sin_tilt, cos_tilt, sin_turn, cos_turn;
    std::vector<int32_t> matrix;
  } cases[] = {
      {0, 16384, 0, 16384, {16384, 0, 0, 0, 16384, 0, 0, 0, 16384}},
      {16384, 0, 0, 16384, {16384, 0, 0, 0, 0, -16384, 0, 16384, 0}},
      // sb x ca = -3: truncation gives 0 (a shift would give -1, negated 1)
      {0, 3, -1, 16384, {16384, 0, 0, -1, 3, 0, 0, 0, 3}},
      // the products are 32-bit: 0x10000 x 0x10000 wraps to 0
      {0, 0x10000, 0x10000, 0, {0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000}},
  };
  for (const Case& c : cases) {
    // The argument tells the angles apart: 7 is the tilt and 9 the turn passed to
    // BuildTiltTurnMatrix below.
    sin_cos([&](int32_t a) { return a == 7 ? c.sin_tilt : c.sin_turn; },
            [&](int32_t a) { return a == 7 ? c.cos_tilt : c.cos_turn; });
    plant32(kCameraOut + 36, 0x5A5A5A5Au);
    call(BuildTiltTurnMatrix, 7, 9, kCameraOut);
    EXPECT_EQ(words(kCameraOut, 9), c.matrix);
    EXPECT_EQ(ctx.read32(kCameraOut + 36), 0x5A5A5A5Au);  // nine words only
  }
}

TEST_F(Camera, DirectionAnglesTurnThenTilt) {
  sin_cos([](int32_t) { return 0; }, [](int32_t) { return 16384; });
  std::vector<std::pair<int32_t, int32_t>> asked;
  install_function(planted_entry(27), [&](recomp::GuestContext& c) {
    recomp::detail::Shape<recomp::Cdecl, int32_t(int32_t, int32_t)>::serve(c, [&](recomp::GuestContext&, int32_t x, int32_t y) {
      asked.push_back({x, y});
      // The first question is for the turn and the second for the tilt, so the answers differ by
      // order.
      return asked.size() == 1 ? 300 : 1000;
    });
  });
  // Copies the vector through unrotated, so the second question gets the plain y and z
  // differences, 20 and 30.
  install_function(planted_entry(15), [&](recomp::GuestContext& c) {
    recomp::detail::Shape<recomp::Cdecl, void(uint32_t, uint32_t, uint32_t)>::serve(
        c, [&](recomp::GuestContext& g, uint32_t v, uint32_t m, uint32_t r) { recomp::guest_copy(g, r, v, 12); });
  });
  call(DirectionAngles, 1, 2, 3, 11, 22, 33, 0u, kCameraOut, kCameraOut + 4);
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{10, 20}, {20, 30}}));
  EXPECT_EQ(ctx.read_i32(kCameraOut + 4), 300);
  // The tilt is the second answer less a quarter turn, 1000 - 1024 = -24, and goes to the first
  // output; the turn goes to the second.
  EXPECT_EQ(ctx.read_i32(kCameraOut), 1000 - 1024);
}

TEST_F(Camera, ProjectionAndRotationHelpersUseTheCameraBlock) {
  // Only the low 16 bits of the engine's answer count, read as signed: 0xFFFF0001 gives 1, and
  // 0xFFFF below gives -1.
  entry(16).returns(0xFFFF0001u);
  EXPECT_EQ(call(ProjectToScreen, 0x1000u, kCameraOut), 1);
  const auto& p = entry(16).last();
  EXPECT_EQ(p.arg(2), kCameraBlock + kCameraMatrix);
  EXPECT_EQ(p.arg(3), kCameraBlock + kCameraEye);
  EXPECT_EQ(words(p.arg(4), 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(p.arg(5), kCameraOut);
  entry(16).returns(0xFFFF);
  EXPECT_EQ(call(ProjectToScreen, 0x1000u, kCameraOut), -1);

  // Three little-endian 16-bit angles: FF FF is -1, 02 00 is 2 and 00 80 is -32768. They must
  // reach the engine sign-extended to 32 bits.
  plant_bytes(kCameraOut, {0xFF, 0xFF, 2, 0, 0x00, 0x80});
  EXPECT_EQ(call(RotatePointByAngles, 0x1000u, kCameraOut, 0x2000u), 1);
  const auto& r = entry(13).last();
  EXPECT_EQ(std::vector<int32_t>({static_cast<int32_t>(r.arg(1)), static_cast<int32_t>(r.arg(2)),
                                  static_cast<int32_t>(r.arg(3))}),
            (std::vector<int32_t>{-1, 2, -32768}));
  // The matrix that entry 13 filled is the one entry 15 reads, and the result goes straight to the
  // caller's address.
  EXPECT_EQ(entry(15).last().arg(2), r.arg(4));
  EXPECT_EQ(entry(15).last().arg(3), 0x2000u);
}

}  // namespace
}  // namespace game::exe::test
