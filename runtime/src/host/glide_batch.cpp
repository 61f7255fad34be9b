// Placeholder: replaced by the texture conversion and triangle queue.
#include "host/glide_batch.h"

namespace recomp {
// Both sizes are set to 1 whatever the arguments, so a caller that divides by them or loops over
// them still gets a nonzero value.
void glide_level_size(uint32_t, uint32_t, uint32_t& width, uint32_t& height) { width = height = 1; }
uint32_t glide_texture_bytes(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
BatchVertex read_glide_vertex(const GuestContext&, uint32_t) { return {}; }
void queue_triangle(TriangleBatch&, const GlideRenderState&, const std::shared_ptr<const GlideTexture>&,
                    const BatchVertex&, const BatchVertex&, const BatchVertex&) {}
std::shared_ptr<const GlideTexture> convert_texture(const GuestContext&, const GlideTexInfo&,
                                                    const std::array<uint32_t, 256>&) {
  // Callers get an empty pointer for every texture and must test it before use.
  return nullptr;
}
}  // namespace recomp
