// A guest with the Glide interface: emulated functions called by their
// decorated names as the game calls them, a clock that only moves when the
// test moves it (sleeps move it too), and the environment the test sets.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guest_test.h"
#include "glide/glide.h"
#include "host/host_state.h"
#include "sys/platform.h"

namespace recomp::glide_calls {

class GlideCalls : public testkit::GuestTest {
 protected:
  static constexpr uint32_t kScratch = 0x00500000;

  GlideCalls() {
    sys::hooks().monotonic_ns = [this] { return now; };
    sys::hooks().sleep_ns = [this](uint64_t ns) { now += ns; };
    sys::hooks().get_env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    // Every open of a new screen starts a pool whose threads live on; keep
    // them few.
    env["RECOMP_THREADS"] = "2";
    host().clocks.start_ns = now;
  }
  ~GlideCalls() override { sys::hooks() = sys::Hooks{}; }

  // Calls a glide2x.dll function: arguments pushed right to left, a return
  // address, and the function removes them itself (checked against the
  // decorated name's byte count).
  uint32_t glide(std::string_view name, const std::vector<uint32_t>& args = {}) {
    return stdcall_list(resolve_glide(name), name, args);
  }

  static uint32_t f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
  }

  // Opens the screen at the scale given (unset: the default), returning the
  // line printed.
  std::string open(std::optional<std::string> scale = std::nullopt) {
    if (scale) env["RECOMP_SCALE"] = *scale;
    else env.erase("RECOMP_SCALE");
    testkit::CapturedOutput out;
    EXPECT_EQ(glide("_grSstWinOpen@28", {0, 7, 0, 2, 0, 2, 1}), 1u);
    return out.text();
  }

  GlideState& state() { return *host().glide; }
  uint32_t& drawn_pixel(uint32_t x, uint32_t y) { return state().color[state().drawn][size_t{y} * state().width + x]; }
  uint32_t& finished_pixel(uint32_t x, uint32_t y) {
    return state().color[state().finished()][size_t{y} * state().width + x];
  }

  // A 60-byte GrVertex at `at` (y and colour as given, the rest 0 but oow 1).
  void plant_vertex(uint32_t at, float x, float y, float r = 255, float g = 255, float b = 255) {
    for (uint32_t i = 0; i < 60; i += 4) plant32(at + i, 0);
    plant_f32(at + 0, x);
    plant_f32(at + 4, y);
    plant_f32(at + 12, r);
    plant_f32(at + 16, g);
    plant_f32(at + 20, b);
    plant_f32(at + 28, 255);
    plant_f32(at + 32, 1);
  }

  uint64_t now = 1'000'000'000;
  std::map<std::string, std::string> env;
};

}  // namespace recomp::glide_calls
