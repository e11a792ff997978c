// quarn_scale: the planet-scale model built beside the projective kernel.
#pragma once

#if defined(__FAST_MATH__)
#error "quarn: results are bit-exact by contract; do not compile with -ffast-math"
#endif

#include "quarn/scale/field_functions.hpp"
#include "quarn/scale/planet_scale.hpp"
