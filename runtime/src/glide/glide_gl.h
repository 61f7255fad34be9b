// The OpenGL back end of the Glide screen: batches drawn by one GLSL 330
// program into off-screen targets of 640·s x 480·s, the shader doing the
// colour and alpha combine, alpha test, chroma key and fog. It also clears
// the targets, lays the game's frame-buffer picture over them, reads them
// back, and keeps the copies the frame-buffer lock needs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "glide/glide_batch.h"
#include "video/gl.h"

namespace recomp {

struct GlideGlBackend;

// Per-frame counters, collected (and reset) by every buffer swap.
struct GlideGlStats {
  uint64_t runs = 0;
  uint64_t triangles = 0;
  uint64_t repeated_states = 0;  // runs whose state equals the previous run's
  uint64_t textures_uploaded = 0;
  uint64_t bytes_uploaded = 0;   // vertices, texels and frame-buffer pictures
  uint64_t read_backs = 0;
};

// A target read back: width x height values 0xAARRGGBB, row 0 first.
struct GlideGlCapture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Dropping a back end deletes its OpenGL objects (on the thread whose
// context is current).
void glide_gl_destroy(GlideGlBackend* backend);
struct GlideGlBackendDeleter {
  void operator()(GlideGlBackend* backend) const { glide_gl_destroy(backend); }
};
using GlideGlBackendPtr = std::unique_ptr<GlideGlBackend, GlideGlBackendDeleter>;

// Made on the thread whose OpenGL context is current; `scale` 1..6.
GlResult<GlideGlBackendPtr> glide_gl_new(std::shared_ptr<GlTable> gl, uint32_t scale);

// Draws the batch into colour target `target` (0 or 1) and empties it.
void glide_gl_draw(GlideGlBackend& backend, uint32_t target, TriangleBatch& batch);
void glide_gl_clear(GlideGlBackend& backend, uint32_t target, bool clear_color, uint32_t color,
                    bool clear_depth, float depth);
// 640 x 480 5-6-5 pixels laid over the target, the marker colour 0xF81F left out.
void glide_gl_composite_lfb(GlideGlBackend& backend, uint32_t target, const uint16_t* pixels);
// The target scaled to 640 x 480 as 5-6-5 pixels, row 0 first; read from the
// card again only when something drew into the target since the last read.
void glide_gl_read_lfb(GlideGlBackend& backend, uint32_t target, uint16_t* destination);
std::optional<GlideGlCapture> glide_gl_capture(GlideGlBackend& backend, uint32_t target);
void glide_gl_save_rect(GlideGlBackend& backend, uint32_t target, int32_t x, int32_t y, int32_t width,
                        int32_t height);
struct GlideGlRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
void glide_gl_save_background(GlideGlBackend& backend, uint32_t target, const std::optional<GlideGlRect>& saved);
void glide_gl_restore_background(GlideGlBackend& backend, uint32_t target);
gl::GLuint glide_gl_frame_texture(const GlideGlBackend& backend, uint32_t target);
// Deletes the OpenGL textures whose Glide texture nothing else refers to.
void glide_gl_release_textures(GlideGlBackend& backend);
// The counters since the last call.
GlideGlStats glide_gl_take_stats(GlideGlBackend& backend);

}  // namespace recomp
