// Placeholder: replaced by the software rasteriser.
#include "host/glide_raster.h"

namespace recomp {
void glide_raster_jobs(TriangleBatch& batch, const GlideFrameTarget&, WorkerPool&) { batch.clear(); }
}  // namespace recomp
