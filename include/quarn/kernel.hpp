// quarn_kernel: points and transforms of real projective 3-space, bit-exact.
#pragma once

#if defined(__FAST_MATH__)
#error "quarn: results are bit-exact by contract; do not compile with -ffast-math"
#endif

#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/inv_sqrt.hpp"
#include "quarn/kernel/operators.hpp"
#include "quarn/kernel/panic.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "quarn/kernel/simd_vec4.hpp"
