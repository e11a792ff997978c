# atan2's fast path (atan2.cpp, atanOfRatio): the result out_hi + out_lo lies
# within relative_error |out_hi| of atan2(y, x), with the margin that the
# round-to-nearest test needs (rounding_test.hpp: the true error plus
# 2^-53 (|lo| + err) stays below err). One instance per octant case and per
# form (fused multiply-add or not).
#
# Assumed, and why it holds:
# - Scaling: n and d (0 < n <= d) are scaled by one power of two so that
#   d is in [1, 2). Every operand lies in [2^-900, 2^990) and n/d >= 2^-62,
#   so no operation overflows or underflows and the scaling changes no
#   rounding: the relative error is that of the scaled arguments.
# - The index: q0 = n/d rounded is within 2^-53 of n/d, and c = i/512
#   within 2^-10 of q0, so tau = (n/d - c)/(1 + c n/d) has
#   |tau| <= 2^-10 + 2^-60 (for i >= 1 the denominator, above 1 + 2^-19,
#   absorbs the 2^-53; for i = 0, q0 <= 2^-10 and tau = n/d >= 2^-62).
#   atan(n/d) = atan(c) + atan(tau) exactly.
# - Exact steps (Dekker, Sterbenz): cd and cn are exact products (twoProd),
#   n - cd.hi is exact (cd.hi within a factor 2 of n, or c = 0), the
#   fastTwoSums have |a| >= |b| (|C| >= atan(c) >= |s a0|, |base| >= |t|), and
#   (num_hi - p.hi) without fused multiply-add is exact (p.hi within a factor
#   2 of num_hi): each is written below as its exact result.
# - The table: a0 + a1 is atan(i/512) to 2^-106 (absolute, values <= pi/4),
#   as MPFR prints it (tests/elementary/tools/generate_tables.cpp; a test
#   compares tables.cpp with the generator's output).
# - The polynomial and the constants pi/2, pi: certified by atan2.sollya.
#
# Octant 0 with i = 0 (the result is atan(tau) itself, as small as 2^-62)
# is proven in bands of tau, since these scripts bound the error in absolute
# terms; the bands below 2^-30 take Gappa 8 to 11 s each, and
# check-proofs.sh runs them with --slow only.
#
#@instance fma.c0.i0.below_a10 fma i0 C0 s=1 lo=0x1p-11 hi=0x1.0000000000001p-10
#@instance fma.c0.i0.below_a11 fma i0 C0 s=1 lo=0x1p-13 hi=0x1p-11
#@instance fma.c0.i0.below_a13 fma i0 C0 s=1 lo=0x1p-18 hi=0x1p-13
#@instance fma.c0.i0.below_a18 fma i0 C0 s=1 lo=0x1p-24 hi=0x1p-18
#@instance fma.c0.i0.below_a24 fma i0 C0 s=1 lo=0x1p-30 hi=0x1p-24
#@instance slow.fma.c0.i0.below_a30 fma i0 C0 s=1 lo=0x1p-40 hi=0x1p-30
#@instance slow.fma.c0.i0.below_a40 fma i0 C0 s=1 lo=0x1p-50 hi=0x1p-40
#@instance slow.fma.c0.i0.below_a50 fma i0 C0 s=1 lo=0x1p-62 hi=0x1p-50
#@instance fma.c0 fma i C0 s=1
#@instance fma.half_pi_minus fma any C1 s=-1
#@instance fma.pi_minus fma any C2 s=-1
#@instance fma.half_pi_plus fma any C1 s=1
#@instance split.c0.i0.below_a10 split i0 C0 s=1 lo=0x1p-11 hi=0x1.0000000000001p-10
#@instance split.c0.i0.below_a11 split i0 C0 s=1 lo=0x1p-13 hi=0x1p-11
#@instance split.c0.i0.below_a13 split i0 C0 s=1 lo=0x1p-18 hi=0x1p-13
#@instance split.c0.i0.below_a18 split i0 C0 s=1 lo=0x1p-24 hi=0x1p-18
#@instance split.c0.i0.below_a24 split i0 C0 s=1 lo=0x1p-30 hi=0x1p-24
#@instance slow.split.c0.i0.below_a30 split i0 C0 s=1 lo=0x1p-40 hi=0x1p-30
#@instance slow.split.c0.i0.below_a40 split i0 C0 s=1 lo=0x1p-50 hi=0x1p-40
#@instance slow.split.c0.i0.below_a50 split i0 C0 s=1 lo=0x1p-62 hi=0x1p-50
#@instance split.c0 split i C0 s=1
#@instance split.half_pi_minus split any C1 s=-1
#@instance split.pi_minus split any C2 s=-1
#@instance split.half_pi_plus split any C1 s=1

# The code's operations that the script states (it fails to instantiate when
# one of them changes):
#@require src/kernel/elementary/atan2.cpp|const double t = \(num_hi - cd\.lo\) \* reciprocal;
#@require src/kernel/elementary/atan2.cpp|remainder = std::fma\(-t, den\.hi, num_hi\);
#@require src/kernel/elementary/atan2.cpp|const double t_lo = detail::mulAdd<Fma>\(-t, den_lo, remainder - cd\.lo\) \* reciprocal;
#@require src/kernel/elementary/atan2.cpp|const double base_lo = base\.lo \+ \(o\.c\.lo \+ o\.s \* a\[1\]\);
#@require src/kernel/elementary/atan2.cpp|const double t2 = t \* t;
#@require src/kernel/elementary/atan2.cpp|const double tail = detail::mulAdd<Fma>\(t \* t2, p, -t2 \* t_lo\);
#@require src/kernel/elementary/atan2.cpp|const double out_lo = out\.lo \+ \(base_lo \+ o\.s \* \(t_lo \+ tail\)\);
#@require src/kernel/elementary/atan2.cpp|relative_error \* detail::magnitude\(out\.hi\), result\)\) \{

@rnd = float<ieee_64, ne>;

c3 = @{src/kernel/elementary/atan2.cpp|mulAdd<Fma>\(t2, \S+, \S+\),\s*(\S+)\);}@;
c5 = @{src/kernel/elementary/atan2.cpp|mulAdd<Fma>\(t2, \S+, (\S+)\),\s*\S+\);}@;
c7 = @{src/kernel/elementary/atan2.cpp|mulAdd<Fma>\(t2, (\S+), \S+\),\s*\S+\);}@;
atan_relative = @{src/kernel/elementary/proofs/atan2.sollya|atan_relative = (\S+);}@;

# The quotient t + t_lo of tau, from num = n - c d and den = d + c n.
den_hi = rnd(DH);              # d + cn.hi rounded
den = den_hi + DL;             # DL = den.lo + cn.lo
num = T * den;                 # T is tau
num_hi = num + CDL;            # n - cd.hi, exact; CDL is cd.lo
den_lo = rnd(DL);
reciprocal = rnd(1 / den_hi);
nr = rnd(num_hi - CDL);
t = rnd(nr * reciprocal);
remainder = rnd(num_hi - t * den_hi);
z = rnd(remainder - CDL);
#@fma y = rnd(-t * den_lo + z);
#@split y = rnd(rnd(-t * den_lo) + z);
t_lo = rnd(y * reciprocal);

# C + s atan(c): base_hi + base_lo.
base_sum = CH + @{s}@ * A0;
base_hi = rnd(base_sum);
cl = rnd(CL + @{s}@ * A1);
base_lo = rnd(-(base_hi - base_sum) + cl);

# atan(t) - t, and the sum.
t2 = rnd(t * t);
#@fma q = rnd(t2 * c7 + c5);
#@fma p = rnd(t2 * q + c3);
#@split q = rnd(rnd(t2 * c7) + c5);
#@split p = rnd(rnd(t2 * q) + c3);
t3 = rnd(t * t2);
m = rnd(t2 * t_lo);
#@fma tail = rnd(t3 * p - m);
#@split tail = rnd(rnd(t3 * p) - m);
#@fma TI = t3 * p - m;
#@split TI = rnd(t3 * p) - m;
v = rnd(t_lo + tail);
w = rnd(base_lo + @{s}@ * v);
out_sum = base_hi + @{s}@ * t;
out_hi = rnd(out_sum);
out_lo = rnd(-(out_hi - out_sum) + w);

# The exact result.
PT = c3 + T * T * (c5 + T * T * c7);
Pt = c3 + t * t * (c5 + t * t * c7);
ATAN_T = (T + T * T * T * PT) * (1 + EPS);
EX = CEX + @{s}@ * (ATC + ATAN_T);
R = out_hi + out_lo;
YS = (T - t) * den;             # the exact y
D = T - t;

{ DH in [1, 4] /\ |EPS| <= @{src/kernel/elementary/proofs/atan2.sollya|atan_relative = (\S+);}@
#@i0 /\ T in [@{lo}@, @{hi}@]
#@i0 /\ DL in [0, 0] /\ CDL in [0, 0] /\ A0 in [0, 0] /\ A1 in [0, 0] /\ ATC in [0, 0]
#@i /\ |DL| <= 0x1p-51 /\ |CDL| <= 0x1p-52
#@i /\ |T| <= 0x1.0000000000001p-10 /\ ATC in [0x1.fffffd5555bbbp-10, 0x1.921fb54442d19p-1]
#@i /\ |A0 + A1 - ATC| <= 0x1p-106 /\ |A1| <= 0x1p-54 /\ A0 in [0x1.fffffd5555bbbp-10, 0x1.921fb54442d19p-1]
#@any /\ |DL| <= 0x1p-51 /\ |CDL| <= 0x1p-52
#@any /\ |T| <= 0x1.0000000000001p-10 /\ ATC in [0, 0x1.921fb54442d19p-1]
#@any /\ |A0 + A1 - ATC| <= 0x1p-106 /\ |A1| <= 0x1p-54 /\ A0 in [0, 0x1.921fb54442d19p-1]
#@C0 /\ CH in [0, 0] /\ CL in [0, 0] /\ CEX in [0, 0]
#@C1 /\ CH in [@{src/kernel/elementary/atan2.cpp|DoubleDouble half_pi = \{(\S+),}@, @{src/kernel/elementary/atan2.cpp|DoubleDouble half_pi = \{(\S+),}@] /\ CL in [@{src/kernel/elementary/atan2.cpp|DoubleDouble half_pi = \{\S+, (\S+)\};}@, @{src/kernel/elementary/atan2.cpp|DoubleDouble half_pi = \{\S+, (\S+)\};}@]
#@C1 /\ |CH + CL - CEX| <= 0x1p-107
#@C2 /\ CH in [@{src/kernel/elementary/atan2.cpp|DoubleDouble pi = \{(\S+),}@, @{src/kernel/elementary/atan2.cpp|DoubleDouble pi = \{(\S+),}@] /\ CL in [@{src/kernel/elementary/atan2.cpp|DoubleDouble pi = \{\S+, (\S+)\};}@, @{src/kernel/elementary/atan2.cpp|DoubleDouble pi = \{\S+, (\S+)\};}@]
#@C2 /\ |CH + CL - CEX| <= 0x1p-106
  -> |(R - EX) / out_hi| + 0x1p-53 * |out_lo / out_hi| + 0x1p-53 * @{src/kernel/elementary/atan2.cpp|constexpr double relative_error = (\S+);}@
     - @{src/kernel/elementary/atan2.cpp|constexpr double relative_error = (\S+);}@ <= 0 }

# Hints: the error as the sum of its parts.
num_hi - CDL -> num;
t - T -> (t - nr * reciprocal) + (nr - num) * reciprocal + num * (reciprocal - 1 / den_hi)
         + T * DL / den_hi;
num_hi - t * den_hi -> (T - t) * den + t * DL + CDL;
t + t_lo - T -> (t_lo - y * reciprocal) + (y - YS) * reciprocal + YS * (reciprocal - 1 / den_hi)
                + (T - t) * DL / den_hi;
#@fma y - YS -> (y - (-t * den_lo + z)) + (z - (remainder - CDL))
#@fma          + (remainder - (num_hi - t * den_hi)) - t * (den_lo - DL);
#@split y - YS -> (y - (rnd(-t * den_lo) + z)) + (rnd(-t * den_lo) - (-t * den_lo))
#@split          + (z - (remainder - CDL)) + (remainder - (num_hi - t * den_hi)) - t * (den_lo - DL);
R - EX -> (out_lo - (-(out_hi - out_sum) + w)) + (w - (base_lo + @{s}@ * v))
          + (base_lo - (-(base_hi - base_sum) + cl)) + (cl - (CL + @{s}@ * A1))
          + @{s}@ * (v - (t_lo + tail)) + (CH + CL - CEX) + @{s}@ * (A0 + A1 - ATC)
          + @{s}@ * (t + t_lo - T) + @{s}@ * (tail - T * T * T * PT)
          - @{s}@ * (T + T * T * T * PT) * EPS;
tail - T * T * T * PT -> (tail - TI) + (TI - (t3 * p - m)) + (t3 - t * t2) * p + t * (t2 - t * t) * p
    + t * t * t * (p - Pt) - (m - t * t * t_lo)
    + t * t * (D - t_lo) - 3 * (c3 + 1 / 3) * D * t * t
    - c3 * D * D * (3 * t + D)
    - D * (c5 * (T * T * T * T + T * T * T * t + T * T * t * t + T * t * t * t + t * t * t * t)
           + c7 * (T * T * T * T * T * T + T * T * T * T * T * t + T * T * T * T * t * t
                   + T * T * T * t * t * t + T * T * t * t * t * t + T * t * t * t * t * t
                   + t * t * t * t * t * t));
D - t_lo -> -(t + t_lo - T);
#@fma p - Pt -> (p - (t2 * q + c3)) + (t2 - t * t) * q + t * t * (q - (c5 + t * t * c7));
#@fma q - (c5 + t * t * c7) -> (q - (t2 * c7 + c5)) + (t2 - t * t) * c7;
#@split p - Pt -> (p - (rnd(t2 * q) + c3)) + (rnd(t2 * q) - t2 * q) + (t2 - t * t) * q
#@split     + t * t * (q - (c5 + t * t * c7));
#@split q - (c5 + t * t * c7) -> (q - (rnd(t2 * c7) + c5)) + (rnd(t2 * c7) - t2 * c7) + (t2 - t * t) * c7;
