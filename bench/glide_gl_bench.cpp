// The OpenGL back end of the Glide screen drawing the same fixed frame as
// the processor benchmark, at scales 1, 4 and 6, on whatever OpenGL the display
// offers (Mesa's llvmpipe under Xvfb). Each iteration clears, draws and
// waits: for glFinish, or for the 640 x 480 read-back a frame-buffer read
// lock does. Needs a display; reports an error without one.
#include <benchmark/benchmark.h>

#include <vector>

#include "glide_bench_batch.h"
#include "glide/glide_gl.h"
#include "video/video.h"
#include "sys/platform.h"

namespace {
using namespace recomp;

// The window, opened on the first use; nothing where OpenGL can't be had.
VideoState* opengl_window() {
  static std::shared_ptr<VideoState> video = [] () -> std::shared_ptr<VideoState> {
    if (!sys::get_env("DISPLAY") && !sys::get_env("WAYLAND_DISPLAY")) return nullptr;
    sys::set_env("RECOMP_GLIDE", "gpu");
    sys::set_env("RECOMP_NO_VSYNC", "1");
    std::shared_ptr<VideoState> v = video_open("Glide OpenGL benchmark", {});
    if (!v || v->kind != RendererKind::opengl || !v->gl) return nullptr;
    return v;
  }();
  return video.get();
}

enum class Wait { finish, read_back };

void draw_frames(benchmark::State& state, Wait wait) {
  VideoState* video = opengl_window();
  if (!video) {
    state.SkipWithError("no display with OpenGL 3.3 here (run under xvfb-run)");
    return;
  }
  const uint32_t scale = uint32_t(state.range(0));
  GlResult<GlideGlBackendPtr> made = glide_gl_new(video->gl, scale);
  if (auto* error = std::get_if<std::string>(&made)) {
    state.SkipWithError(error->c_str());
    return;
  }
  GlideGlBackend& backend = *std::get<GlideGlBackendPtr>(made);
  const TriangleBatch frame = bench::glide_bench_batch();
  std::vector<uint16_t> lfb(640 * 480);
  for (auto _ : state) {
    state.PauseTiming();
    TriangleBatch batch = frame;
    state.ResumeTiming();
    glide_gl_clear(backend, 0, true, 0x000000, true, 0.0f);
    glide_gl_draw(backend, 0, batch);
    if (wait == Wait::finish)
      video->gl->glFinish();
    else
      glide_gl_read_lfb(backend, 0, lfb.data());
    benchmark::DoNotOptimize(lfb.data());
  }
  state.counters["triangles"] = double(frame.triangles.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frame.triangles.size()));
}

void BM_GlideGlDraw(benchmark::State& state) { draw_frames(state, Wait::finish); }
void BM_GlideGlDrawAndReadBack(benchmark::State& state) { draw_frames(state, Wait::read_back); }

BENCHMARK(BM_GlideGlDraw)->ArgName("scale")->Arg(1)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlideGlDrawAndReadBack)->ArgName("scale")->Arg(1)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
