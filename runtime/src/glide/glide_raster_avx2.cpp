// The span routines of the processor Glide back end on eight pixels at a
// time with AVX2, used only where the processor and the system support it.
// Only this file is built for AVX2, and it defines nothing but its own
// routines (no shared inline functions), so nothing else picks up AVX2 code.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "glide/glide_raster_span.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#define RASTER_LANES 8
#define RASTER_ROUTINES wide_routines_avx2
#include "glide/glide_raster_lanes.inc"

#if defined(__clang__)
#pragma clang attribute pop
#endif
