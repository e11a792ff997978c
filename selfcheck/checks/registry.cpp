/*
 * Holds the fixed table of checks and hands it out through one function. Each entry joins a module
 * name, a title and a pointer to the check function declared in checks.hpp, and nothing is run
 * here. The table is a compile-time constant, so there is no registration step and no
 * initialisation order to respect. Declaring a function in checks.hpp does not put it in the
 * catalogue: it also needs an entry here, placed in its module's group. The array takes its size
 * from the entries, so no count has to be updated.
 */
#include "registry.hpp"

#include <array>

#include "checks.hpp"

namespace quarn_selfcheck {
namespace {

// The entries share these constants so that a module's name is spelled in one place: a mistyped
// constant fails to compile, while a mistyped literal would quietly start another module. The
// views point at string literals, which live as long as the program.
constexpr std::string_view scale = "quarn_scale";
constexpr std::string_view kernel = "quarn_kernel";

// quarn_scale's checks first, then quarn_kernel's, each in declaration order.
constexpr std::array all_checks{
    Check{scale, "Scale: PlanetScale.etheria radius", checks::etheriaRadius},
    Check{scale, "Scale: W at pole = 1", checks::wAtPole},
    Check{scale, "Scale: W at equator ≈ 0", checks::wAtEquator},
    Check{scale, "Scale: W at antipode = -1", checks::wAtAntipode},
    Check{scale, "Scale: trajectoryClass normal", checks::trajectoryClassNormal},
    Check{scale, "Scale: trajectoryClass antipodal", checks::trajectoryClassAntipodal},
    Check{scale, "Scale: distanceFromW roundtrip", checks::distanceFromWRoundtrip},
    Check{scale, "Scale: nullFluidDensity below threshold = 0",
          checks::nullFluidDensityBelowThreshold},
    Check{scale, "Scale: nullFluidDensity above threshold > 0",
          checks::nullFluidDensityAboveThreshold},
    Check{scale, "Scale: nullFluidDensity at 90°", checks::nullFluidDensityAt90},
    Check{scale, "Scale: orderChaosAngle at W-axis ≈ 0°", checks::orderChaosAngleAtWAxis},
    Check{scale, "Scale: orderChaosAngle at Z-axis ≈ 90°", checks::orderChaosAngleAtZAxis},
    Check{scale, "Scale: operationalTime basic", checks::operationalTimeBasic},
    Check{scale, "Scale: transitAngle is tiny", checks::transitAngleIsTiny},
    Check{scale, "Scale: PlanetScale circumference", checks::planetCircumference},
    Check{kernel, "HomVec4: constructors and cartesian dehomogenization",
          checks::homVec4Constructors},
    Check{kernel, "HomVec4: normalization on S³", checks::homVec4Normalization},
    Check{kernel, "HomVec4: dot product and isSamePoint", checks::homVec4DotAndSamePoint},
    Check{kernel, "HomVec4: antipodal check Z/2Z", checks::homVec4Antipodal},
    Check{kernel, "HomVec4: affine card selection", checks::homVec4AffineCard},
    Check{kernel, "Fubini-Study distance: known values", checks::fubiniStudyKnownValues},
    Check{kernel, "PGL4: identity action", checks::pgl4IdentityAction},
    Check{kernel, "PGL4: determinant", checks::pgl4Determinant},
    Check{kernel, "PGL4: translation and scale", checks::pgl4TranslationAndScale},
    Check{kernel, "PGL4: Newton-Schulz inverse", checks::pgl4NewtonSchulzInverse},
    Check{kernel, "PGL4: normalizeDet → det ≈ 1", checks::pgl4NormalizeDet},
    Check{kernel, "PGL4: rotation preserves norm", checks::pgl4RotationPreservesNorm},
    Check{kernel, "SIMD: dot4 and normalize", checks::simdDot4AndNormalize},
    Check{kernel, "CORDIC inverse sqrt", checks::cordicInverseSqrt},
    Check{kernel, "Resonance J = A − Aᵀ is antisymmetric", checks::resonanceIsAntisymmetric},
    Check{kernel, "Projector Π_Λ is idempotent: Π² = Π", checks::projectorIsIdempotent},
    Check{kernel, "Deformed tensor product: ε=0 is standard mul",
          checks::deformedTensorProductAtZero},
    Check{kernel, "w_from_distance / s_from_W round-trip", checks::distanceRoundTrip},
    Check{kernel, "PGL4 comptime: pglFromHomogeneous rejects singular",
          checks::pgl4FromHomogeneous},
};

}  // namespace

// The table has static storage duration, so a view of it stays valid for the whole run, and its
// order is the order of the entries above.
Registry catalogue() noexcept {
  return all_checks;
}

}  // namespace quarn_selfcheck
