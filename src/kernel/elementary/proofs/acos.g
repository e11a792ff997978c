# acos's first evaluation near 1 (acos.cpp, acosImpl, x > 1 - 2^-15, that is
# z = (1 - x)/2 < 2^-16): root + lo lies within near_one_error root of
# asin(sqrt z), with the margin the round-to-nearest test needs
# (rounding_test.hpp: the true error plus 2^-53 (|lo| + err) below err);
# acos x = 2 asin(sqrt z), and the doubling is exact. One instance per form
# and band of z: the scripts bound errors in absolute terms, so the result's
# size may vary only so much within one.
#
# Assumed, and why it holds:
# - z = (1 - |x|)/2 is exact (1 - |x| by Sterbenz for |x| >= 1/2, the halving
#   a power of two), and z >= 2^-54 since |x| < 1.
# - remainder = z - root^2 is exact: the remainder of a correctly rounded
#   square root is a double, computed in one fused multiply-add or from the
#   exact product (twoProd) with z - p.hi exact by Sterbenz. 2 root is exact.
# - s * s = z for s = sqrt(z): a hypothesis, since Gappa's rewriting does
#   not know it.
# - The series: asin s = (s + s^3 P(s^2)) (1 + eps) with |eps| certified by
#   acos.sollya on |s| <= 2^-8.
#
#@instance fma.z16 fma lo=0x1p-24 hi=0x1p-16
#@instance fma.z24 fma lo=0x1p-32 hi=0x1p-24
#@instance fma.z32 fma lo=0x1p-40 hi=0x1p-32
#@instance fma.z40 fma lo=0x1p-48 hi=0x1p-40
#@instance fma.z48 fma lo=0x1p-54 hi=0x1p-48
#@instance split.z16 split lo=0x1p-24 hi=0x1p-16
#@instance split.z24 split lo=0x1p-32 hi=0x1p-24
#@instance split.z32 split lo=0x1p-40 hi=0x1p-32
#@instance split.z40 split lo=0x1p-48 hi=0x1p-40
#@instance split.z48 split lo=0x1p-54 hi=0x1p-48
#
# The code's operations that the script states:
#@require src/kernel/elementary/acos.cpp|const double z = \(1\.0 - ax\) \* 0\.5;  // exact
#@require src/kernel/elementary/acos.cpp|remainder = std::fma\(-root, root, z\);
#@require src/kernel/elementary/acos.cpp|const double root_lo = remainder / \(2\.0 \* root\);
#@require src/kernel/elementary/acos.cpp|if \(z < near_one_bound && !negative\) \{
#@require src/kernel/elementary/acos.cpp|const double lo = detail::mulAdd<Fma>\(root \* z, p, root_lo\);
#@require src/kernel/elementary/acos.cpp|if \(rounding\.decides\(root, lo, near_one_error \* root, result\)\) \{

@rnd = float<ieee_64, ne>;
a3 = @{src/kernel/elementary/acos.cpp|mulAdd<Fma>\(z, \S+, \S+\),\s*(\S+)\);}@;
a5 = @{src/kernel/elementary/acos.cpp|mulAdd<Fma>\(z, [^\s,]+, ([^\s,)]+)\),$}@;
a7 = @{src/kernel/elementary/acos.cpp|mulAdd<Fma>\(z, ([^\s,]+), [^\s,)]+\),$}@;

z = rnd(Z);
root = rnd(sqrt(z));
rem = z - root * root;
root_lo = rnd(rem / (2 * root));
#@fma q = rnd(z * a7 + a5);
#@fma p = rnd(z * q + a3);
#@split q = rnd(rnd(z * a7) + a5);
#@split p = rnd(rnd(z * q) + a3);
rz = rnd(root * z);
#@fma LI = rz * p + root_lo;
#@split LI = rnd(rz * p) + root_lo;
lo = rnd(LI);

s = sqrt(z);
PE = a3 + z * (a5 + z * a7);
EX = (s + s * z * PE) * (1 + EPS);

{ Z in [@{lo}@, @{hi}@] /\ s * s - z in [0, 0] /\ z <= @{src/kernel/elementary/acos.cpp|constexpr double near_one_bound = (\S+);}@
  /\ |EPS| <= @{src/kernel/elementary/proofs/acos.sollya|near_one_relative = (\S+);}@
  -> |(root + lo - EX) / root| + 0x1p-53 * |lo / root|
     + 0x1p-53 * @{src/kernel/elementary/acos.cpp|constexpr double near_one_error = (\S+);}@
     - @{src/kernel/elementary/acos.cpp|constexpr double near_one_error = (\S+);}@ <= 0 }

# Hints: the error as the sum of its parts.
root + lo - EX -> (lo - LI)
#@split  + (rnd(rz * p) - rz * p)
  + (root_lo - rem / (2 * root)) + (rem / (2 * root) - (s - root))
  + (rz - root * z) * p + root * z * (p - PE) + (root - s) * z * PE
  - (s + s * z * PE) * EPS;
rem / (2 * root) - (s - root) -> (s - root) * (s - root) / (2 * root) - (s * s - z) / (2 * root);
#@fma p - PE -> (p - (z * q + a3)) + z * (q - (z * a7 + a5));
#@split p - PE -> (p - (rnd(z * q) + a3)) + (rnd(z * q) - z * q) + z * (q - (rnd(z * a7) + a5))
#@split     + z * (rnd(z * a7) - z * a7);
