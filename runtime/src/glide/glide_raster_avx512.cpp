// The span routines of the processor Glide back end on sixteen pixels at a
// time with AVX-512, used only where the processor and the system support
// it. Like the AVX2 file, only this file is built for it and it defines
// nothing but its own routines.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "glide/glide_raster_span.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512dq,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC target("avx2,avx512f,avx512dq,avx512bw,avx512vl")
#endif

#define RASTER_LANES 16
#define RASTER_ROUTINES wide_routines_avx512
#include "glide/glide_raster_lanes.inc"

#if defined(__clang__)
#pragma clang attribute pop
#endif
