// The named checks of both modules; the catalogue in registry.cpp orders them.
#pragma once

#include "frame/check.hpp"

namespace quarn_selfcheck::checks {

// quarn_scale: planet record
Status etheriaRadius();
Status wAtPole();
Status wAtEquator();
Status wAtAntipode();
Status trajectoryClassNormal();
Status trajectoryClassAntipodal();
Status distanceFromWRoundtrip();
Status transitAngleIsTiny();
Status planetCircumference();
// quarn_scale: field functions
Status nullFluidDensityBelowThreshold();
Status nullFluidDensityAboveThreshold();
Status nullFluidDensityAt90();
Status orderChaosAngleAtWAxis();
Status orderChaosAngleAtZAxis();
Status operationalTimeBasic();

// quarn_kernel: homogeneous point
Status homVec4Constructors();
Status homVec4Normalization();
Status homVec4DotAndSamePoint();
Status homVec4Antipodal();
Status homVec4AffineCard();
// quarn_kernel: transforms and inverse
Status pgl4IdentityAction();
Status pgl4Determinant();
Status pgl4TranslationAndScale();
Status pgl4NewtonSchulzInverse();
Status pgl4NormalizeDet();
Status pgl4RotationPreservesNorm();
Status pgl4FromHomogeneous();
// quarn_kernel: distances and fast numerics
Status fubiniStudyKnownValues();
Status simdDot4AndNormalize();
Status cordicInverseSqrt();
Status distanceRoundTrip();
// quarn_kernel: operator constructions
Status resonanceIsAntisymmetric();
Status projectorIsIdempotent();
Status deformedTensorProductAtZero();

}  // namespace quarn_selfcheck::checks
