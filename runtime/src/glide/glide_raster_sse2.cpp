// The span routines of the processor Glide back end on four pixels at a
// time, with the SSE2 instructions every x86-64 processor has.
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "glide/glide_raster_span.h"

#define RASTER_LANES 4
#define RASTER_ROUTINES wide_routines_sse2
#include "glide/glide_raster_lanes.inc"
