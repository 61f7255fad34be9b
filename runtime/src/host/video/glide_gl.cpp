// Placeholder: replaced by the OpenGL renderer.
#include "host/video/glide_gl.h"

namespace recomp {
struct GlideGlBackend {};
// Returns a text rather than a backend whatever the arguments, so no GlideGlBackend is created
// here.
GlResult<GlideGlBackendPtr> glide_gl_new(std::shared_ptr<GlTable>, uint32_t) {
  return std::string("not built yet");
}
// The delete has to stand where the struct is complete; for a null pointer it does nothing.
void glide_gl_destroy(GlideGlBackend* backend) { delete backend; }
// Draws nothing but still empties the batch, so triangles don't pile up from one call to the next.
void glide_gl_draw(GlideGlBackend&, uint32_t, TriangleBatch& batch) { batch.clear(); }
void glide_gl_clear(GlideGlBackend&, uint32_t, bool, uint32_t, bool, float) {}
void glide_gl_composite_lfb(GlideGlBackend&, uint32_t, const uint16_t*) {}
// Leaves the destination buffer as the caller passed it.
void glide_gl_read_lfb(GlideGlBackend&, uint32_t, uint16_t*) {}
std::optional<GlideGlCapture> glide_gl_capture(GlideGlBackend&, uint32_t) { return std::nullopt; }
void glide_gl_save_rect(GlideGlBackend&, uint32_t, int32_t, int32_t, int32_t, int32_t) {}
void glide_gl_save_background(GlideGlBackend&, uint32_t, const std::optional<GlideGlRect>&) {}
void glide_gl_restore_background(GlideGlBackend&, uint32_t) {}
gl::GLuint glide_gl_frame_texture(const GlideGlBackend&, uint32_t) { return 0; }
void glide_gl_release_textures(GlideGlBackend&) {}
GlideGlStats glide_gl_take_stats(GlideGlBackend&) { return {}; }
}  // namespace recomp
