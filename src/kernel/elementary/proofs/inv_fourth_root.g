# x^(-1/4)'s fast path (inv_fourth_root.cpp, correctedRoot and
# fastPathDecides): y0 + correction lies within root_error y0 of x^(-1/4),
# with the margin that the round-to-nearest test needs (rounding_test.hpp:
# the true error plus 2^-53 (|lo| + err) stays below err). One instance per
# form (fused multiply-add or not).
#
# Assumed, and why it holds:
# - Scaling: x in [2^-512, 2^512) is s 16^k with s in [1, 16); r1, r2, t
#   and y scale by 4^k, 2^k, 4^-k and 2^-k exactly, and nothing overflows or
#   underflows, so every rounding is that of s: x in [1, 16] here.
# - Exact remainders: n1 = x - r1^2, n2 = r1 - r2^2 and n3 = 1 - r1 t are
#   doubles (remainders of a correctly rounded square root and division) and
#   exactRemainder computes them exactly: with fused multiply-add in one
#   rounding of an exact value, without it from the exact product (twoProd),
#   a - p.hi exact by Sterbenz. twoProd(r2, t) is exact: y0 + e = r2 t.
# - d1 = n1/r1^2 and d2 = n2/r2^2 satisfy |d| <= (1 + u)^-2 - 1 < 2.0001 u
#   (u = 2^-53): r1 = sqrt(x)(1 + eps) with |eps| <= u gives
#   x/r1^2 = (1 + eps)^-2; likewise r2 and r1. Stated as hypotheses.
# - sqrt(1 + d) and (1 + d)^(-1/4) to first order, with the second-order
#   remainders E2, E4 certified by inv_fourth_root.sollya on that range.
#
#@instance fma fma
#@instance split split

# The code's operations that the script states (it fails to instantiate when
# one of them changes):
#@require src/kernel/elementary/inv_fourth_root.cpp|const double t = 1\.0 / r1;
#@require src/kernel/elementary/inv_fourth_root.cpp|const DoubleDouble y = detail::twoProd<Fma>\(r2, t\);
#@require src/kernel/elementary/inv_fourth_root.cpp|const double early = n3 - 0\.25 \* \(n1 \* \(t \* t\)\);
#@require src/kernel/elementary/inv_fourth_root.cpp|const double c = detail::mulAdd<Fma>\(n2, 0\.5 \* t, early\);
#@require src/kernel/elementary/inv_fourth_root.cpp|return \{y\.hi, detail::mulAdd<Fma>\(y\.hi, c, y\.lo\)\};
#@require src/kernel/elementary/inv_fourth_root.cpp|return rounding\.decides\(y\.hi, y\.lo, root_error \* y\.hi, result\);

@rnd = float<ieee_64, ne>;

r1 = rnd(sqrt(x));
r2 = rnd(sqrt(r1));
t = rnd(1 / r1);
n1 = x - r1 * r1;
n2 = r1 - r2 * r2;
n3 = 1 - r1 * t;
Y = r2 * t;                    # y0 + e, exactly
y0 = rnd(Y);
e = Y - y0;
tt = rnd(t * t);
q = rnd(0.25 * rnd(n1 * tt));
early = rnd(n3 - q);
ht = rnd(0.5 * t);
#@fma c = rnd(n2 * ht + early);
#@split c = rnd(rnd(n2 * ht) + early);
#@fma L = y0 * c + e;
#@split L = rnd(y0 * c) + e;
lo = rnd(L);

# The exact value: x^(-1/4) = (y0 + e) (1 - n3)^-1 (1 + d2)^(1/2) (1 + d1)^(-1/4).
d1 = n1 / (r1 * r1);
d2 = n2 / (r2 * r2);
a = d2 / 2 + E2;               # sqrt(1 + d2) - 1
b = -d1 / 4 + E4;              # (1 + d1)^(-1/4) - 1
F = 1 / (1 - n3) * (1 + a) * (1 + b);
EX = Y * F;
c_lin = n3 + d2 / 2 - d1 / 4;

{ x in [1, 16]
  /\ |d1| <= @{src/kernel/elementary/proofs/inv_fourth_root.sollya|delta = (\S+);}@
  /\ |d2| <= @{src/kernel/elementary/proofs/inv_fourth_root.sollya|delta = (\S+);}@
  /\ |E2| <= @{src/kernel/elementary/proofs/inv_fourth_root.sollya|sqrt_second_order = (\S+);}@
  /\ |E4| <= @{src/kernel/elementary/proofs/inv_fourth_root.sollya|root4_second_order = (\S+);}@
  -> |(y0 + lo - EX) / y0| + 0x1p-53 * |lo / y0|
     + 0x1p-53 * @{src/kernel/elementary/inv_fourth_root.cpp|constexpr double root_error = (\S+);}@
     - @{src/kernel/elementary/inv_fourth_root.cpp|constexpr double root_error = (\S+);}@ <= 0 }

# Hints: the error as the sum of its parts.
#@fma y0 + lo - EX -> (lo - L) + y0 * (c - c_lin) + Y * (1 + c_lin - F) - e * c_lin;
#@split y0 + lo - EX -> (lo - L) + (rnd(y0 * c) - y0 * c) + y0 * (c - c_lin) + Y * (1 + c_lin - F)
#@split     - e * c_lin;
1 + c_lin - F -> -(E2 + E4 + a * b + n3 * (a + b + a * b) + n3 * n3 / (1 - n3) * (1 + a) * (1 + b));
n3 -> -r1 * (t - 1 / r1);
n1 -> d1 * r1 * r1;
n2 -> d2 * r2 * r2;
#@fma c - c_lin -> (c - (n2 * ht + early)) + n2 * (ht - 1 / (2 * r2 * r2)) + (early - (n3 - q))
#@split c - c_lin -> (c - (rnd(n2 * ht) + early)) + (rnd(n2 * ht) - n2 * ht)
#@split     + n2 * (ht - 1 / (2 * r2 * r2)) + (early - (n3 - q))
    - (q - n1 / (4 * r1 * r1));
ht - 1 / (2 * r2 * r2) -> (ht - 0.5 * t) + 0.5 * (t - 1 / r1) - 0.5 * d2 / r1;
q - n1 / (4 * r1 * r1) -> (q - 0.25 * rnd(n1 * tt)) + 0.25 * (rnd(n1 * tt) - n1 * tt)
    + 0.25 * n1 * (tt - t * t) + 0.25 * n1 * (t - 1 / r1) * (t + 1 / r1);
