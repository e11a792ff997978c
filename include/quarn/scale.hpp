/// @file
/// The planet-scale model in one include: the planet record and the field
/// functions (namespace quarn_scale).
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/scale/field_functions.hpp"
#include "quarn/scale/planet_scale.hpp"

/// @namespace quarn_scale
/// A planet-scale model built beside the projective kernel: one spherical
/// planet (PlanetScale, with the preset PlanetScale::etheria()), the mapping
/// between a surface distance and the coordinate W, trajectory classes read
/// off W, and three angle-based field functions.
///
/// The same rules as in quarn_kernel hold: plain values, no allocation, no
/// state, results defined to the bit (every operation rounded on its own, no
/// fused multiply-add; cosine, arc cosine and arc tangent are the correctly
/// rounded ones of quarn_kernel::cr), defined fallbacks instead of errors. Distances are in metres;
/// nullFluidDensity() takes degrees and orderChaosAngle() returns degrees.

#endif  // QUARN_LANGUAGE_SUPPORTED
