/// @file
/// The whole projective kernel in one include: points, transforms, measures,
/// fast paths, operators and batch operations (namespace quarn_kernel).
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/elementary_batch.hpp"
#include "quarn/kernel/exact.hpp"
#include "quarn/kernel/float_environment.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/inv_sqrt.hpp"
#include "quarn/kernel/operators.hpp"
#include "quarn/kernel/panic.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "quarn/kernel/simd_vec4.hpp"
#include "quarn/kernel/transforms.hpp"

/// @namespace quarn_kernel
/// A bit-exact kernel for real projective 3-space: points (HomVec4),
/// projective transforms (PGL4), the Fubini–Study distance, fast approximate
/// numerics and operators built from transforms.
///
/// Rules that hold for every function of the namespace:
/// - Values are small plain records passed and returned by value. Nothing
///   allocates; apart from the panic handler nothing keeps state, and every
///   function may be called from any number of threads at once.
/// - Every result is defined to the bit. Sums of products run in coordinate
///   order (x, y, z, w; k = 0 to 3; storage order of the 16 elements), every
///   operation is rounded on its own and none is fused (the library and its
///   users compile with `-ffp-contract=off`, never with fast-math). Square
///   roots and the four basic operations are correctly rounded by IEEE 754,
///   and sine, cosine, arc cosine, arc tangent and the power x^(-1/4) are
///   quarn's own correctly rounded functions (quarn_kernel::cr), so every
///   result is the same on every platform.
/// - Results are defined for IEEE 754 arithmetic with subnormal numbers, in
///   the caller's rounding direction: the same direction gives the same bits
///   everywhere. Flush-to-zero and denormals-are-zero are not supported;
///   floatingPointEnvironmentIsStandard() tells whether either is on.
/// - Degenerate input gets a defined fallback value, never an error: a norm,
///   length or divisor of magnitude strictly below 1e-15 counts as zero and
///   selects the function's fallback. Thresholds compare strictly.
/// - Angles are in radians, distances in metres (names ending in _KM in
///   kilometres).
/// - The only way to stop is a caller error that no result can express (an
///   index out of range, mismatched batch spans); it goes through the panic
///   handler, see setPanicHandler().

#endif  // QUARN_LANGUAGE_SUPPORTED
