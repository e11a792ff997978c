# The sin and cos kernel (sin_cos.cpp, kernel and decided): for a table row
# j >= 1, and for cos at j = 0, the double-double s_hi + tail lies within
# kernel_error |s_hi| of A cos(rho) + B sin(rho), rho = u_hi + u_lo the
# reduced argument as the reduction returns it, with the margin the
# round-to-nearest test needs (rounding_test.hpp: the true error plus
# 2^-53 (|lo| + err) below err; 2^-51 kernel_error covers that, the rounding
# of err's own sum and the reduction bound's share). The reduction's error
# is added to err in absolute terms by the code (sin and cos move by no more
# than their argument) and is proven by hand in trig_reduction.hpp.
#
# Assumed, and why it holds:
# - The reduction: |rho| <= pi/1024 + 2^-60 and |u_lo| <= 2^-50
#   (trig_reduction.hpp, sin_cos.cpp reduceSmall); u_hi and u_lo doubles.
# - The row: A = sin a or cos a, B = cos a or -sin a for a = j pi/512 with
#   the quadrant's and x's signs, which are exact negations of A and B, and
#   negating B with u is the same computation mirrored (rounding to nearest
#   is symmetric): B >= 0 and A > 0 here. j = 1, 2, 3 (A as small as
#   sin(pi/512), and cos at j = 255, 254, 253 with the same A) are proven at
#   their values, the other rows by binades of A with B anywhere in [0, 1];
#   j = 0 for cos is A = 1, B = 0. The table's double-doubles are the rows
#   MPFR prints (a test compares tables.cpp with the generator), to 2^-106
#   (rows 1 to 3 are read from tables.cpp).
# - twoProd(b_hi, u_hi) and fastTwoSum(a_hi, p.hi) (|A| >= |B u|) are exact
#   and written as their exact results; -0.5 u2 is exact.
# - The polynomials: cos u - 1 and sin u - u to the bounds that
#   sin_cos.sollya certifies on |u| <= pi/1024 + 2^-60.
#
# Not proven here: j = 0 for sin (the result is sin(rho) itself, down to
# rho's smallest size), which rests on the hand analysis and the MPFR runs.
#
#@instance fma.j1 fma point bisect row=1
#@instance fma.j2 fma point bisect row=2
#@instance fma.j3 fma point bisect row=3
#@instance fma.below_am5 fma band alo=0x1p-58 LO=0x1.92155f7a3667ep-6 HI=0x1p-5
#@instance fma.below_am4 fma band alo=0x1p-57 LO=0x1p-5 HI=0x1p-4
#@instance fma.below_am3 fma band alo=0x1p-56 LO=0x1p-4 HI=0x1p-3
#@instance fma.below_am2 fma band alo=0x1p-55 LO=0x1p-3 HI=0x1p-2
#@instance fma.below_am1 fma band alo=0x1p-54 LO=0x1p-2 HI=0x1p-1
#@instance fma.below_a0 fma band alo=0x1p-53 LO=0x1p-1 HI=1
#@instance fma.j0cos fma j0cos
#@instance split.j1 split point bisect row=1
#@instance split.j2 split point bisect row=2
#@instance split.j3 split point bisect row=3
#@instance split.below_am5 split band alo=0x1p-58 LO=0x1.92155f7a3667ep-6 HI=0x1p-5
#@instance split.below_am4 split band alo=0x1p-57 LO=0x1p-5 HI=0x1p-4
#@instance split.below_am3 split band alo=0x1p-56 LO=0x1p-4 HI=0x1p-3
#@instance split.below_am2 split band alo=0x1p-55 LO=0x1p-3 HI=0x1p-2
#@instance split.below_am1 split band alo=0x1p-54 LO=0x1p-2 HI=0x1p-1
#@instance split.below_a0 split band alo=0x1p-53 LO=0x1p-1 HI=1
#@instance split.j0cos split j0cos
#
# The code's operations that the script states:
#@require src/kernel/elementary/sin_cos.cpp|const double minus_half_u2 = -0\.5 \* u2;
#@require src/kernel/elementary/sin_cos.cpp|const double cos_u_minus_1_rest = \(u4_terms - 0\.5 \* u2_error\) - u_hi \* u_lo;
#@require src/kernel/elementary/sin_cos.cpp|minus_half_u2 \* u_lo\);
#@require src/kernel/elementary/sin_cos.cpp|const DoubleDouble p = detail::twoProd<Fma>\(b_hi, u_hi\);
#@require src/kernel/elementary/sin_cos.cpp|const DoubleDouble s = detail::fastTwoSum\(a_hi, p\.hi\);
#@require src/kernel/elementary/sin_cos.cpp|const double rest = \(\(p\.lo \+ s\.lo\) \+ \(a_lo \+ detail::mulAdd<Fma>\(b_hi, u_lo, b_lo \* u_hi\)\)\) \+$
#@require src/kernel/elementary/sin_cos.cpp|^\s*detail::mulAdd<Fma>\(b_hi, sin_u_minus_u, a_hi \* cos_u_minus_1_rest\);
#@require src/kernel/elementary/sin_cos.cpp|tail = std::fma\(a_hi, minus_half_u2, rest\);
#@require src/kernel/elementary/sin_cos.cpp|tail = rest \+ a_hi \* minus_half_u2;
#@require src/kernel/elementary/sin_cos.cpp|return \{s\.hi, tail\};
#@require src/kernel/elementary/sin_cos.cpp|const double err = kernel_error<Fma> \* detail::magnitude\(v\.hi\) \+ reduction_error;

@rnd = float<ieee_64, ne>;
c4 = @{src/kernel/elementary/sin_cos.cpp|mulAdd<Fma>\(u2, \S+, (\S+)\);}@;
c6 = @{src/kernel/elementary/sin_cos.cpp|mulAdd<Fma>\(u2, (\S+), \S+\);}@;
s3 = @{src/kernel/elementary/sin_cos.cpp|mulAdd<Fma>\(u2, \S+, ([^\s)]+)\)\),}@;
s5 = @{src/kernel/elementary/sin_cos.cpp|mulAdd<Fma>\(u2, (\S+), [^\s)]+\)\),}@;
s7 = @{src/kernel/elementary/sin_cos.cpp|mulAdd<Fma>\(u4, (\S+),$}@;

a_hi = rnd(AH); a_lo = rnd(AL); b_hi = rnd(BH); b_lo = rnd(BL);
u_hi = rnd(UH); u_lo = rnd(UL);
u2 = rnd(u_hi * u_hi);
#@fma u2_error = u_hi * u_hi - u2;
#@split u2_error = 0;
mh2 = -0.5 * u2;
u4 = rnd(u2 * u2);
#@fma qc = rnd(u2 * c6 + c4);
#@split qc = rnd(rnd(u2 * c6) + c4);
u4_terms = rnd(u4 * qc);
cos_rest = rnd(rnd(u4_terms - rnd(0.5 * u2_error)) - rnd(u_hi * u_lo));
#@fma q1 = rnd(u2 * s5 + s3);
#@fma q2 = rnd(u4 * s7 + q1);
#@split q1 = rnd(rnd(u2 * s5) + s3);
#@split q2 = rnd(rnd(u4 * s7) + q1);
u3 = rnd(u_hi * u2);
#@fma SI = u3 * q2 + rnd(mh2 * u_lo);
#@split SI = rnd(u3 * q2) + rnd(mh2 * u_lo);
sinm = rnd(SI);
p_hi = rnd(b_hi * u_hi);
p_lo = b_hi * u_hi - p_hi;
s_hi = rnd(a_hi + p_hi);
s_lo = a_hi + p_hi - s_hi;
r1 = rnd(p_lo + s_lo);
#@fma R2I = b_hi * u_lo + rnd(b_lo * u_hi);
#@split R2I = rnd(b_hi * u_lo) + rnd(b_lo * u_hi);
r2i = rnd(R2I);
r2 = rnd(a_lo + r2i);
#@fma R3 = b_hi * sinm + rnd(a_hi * cos_rest);
#@split R3 = rnd(b_hi * sinm) + rnd(a_hi * cos_rest);
r3 = rnd(R3);
rest = rnd(rnd(r1 + r2) + r3);
#@fma TI = a_hi * mh2 + rest;
#@split TI = rest + rnd(a_hi * mh2);
tail = rnd(TI);
V = s_hi + tail;

rho = u_hi + u_lo;
A = a_hi + a_lo + dA;
B = b_hi + b_lo + dB;
PS = s3 + rho * rho * (s5 + rho * rho * s7);
PC = c4 + rho * rho * c6;
SINM = (rho + rho * rho * rho * PS) * (1 + ES) - rho;
COSM = -rho * rho / 2 + rho * rho * rho * rho * PC + EC;
EX = A + A * COSM + B * rho + B * SINM;
cm = cos_rest + mh2;
PSh = s3 + u_hi * u_hi * (s5 + u_hi * u_hi * s7);
PCh = c4 + u_hi * u_hi * c6;

{ |UH| <= 0x1.922p-9 /\ |UL| <= 0x1p-50 /\ |rho| <= 0x1.922p-9
  /\ |ES| <= @{src/kernel/elementary/proofs/sin_cos.sollya|sin_relative = (\S+);}@ /\ |EC| <= @{src/kernel/elementary/proofs/sin_cos.sollya|cos_absolute = (\S+);}@
#@point /\ AH in [@{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{(\S+),}@, @{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{(\S+),}@]
#@point /\ AL in [@{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{\S+, (\S+),}@, @{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{\S+, (\S+),}@]
#@point /\ BH in [@{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{\S+, \S+, (\S+),}@, @{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{\S+, \S+, (\S+),}@]
#@point /\ BL in [@{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{\S+, \S+, \S+, (\S+)\},}@, @{src/kernel/elementary/tables.cpp|sin_cos_table\[256\]\[4\] = \{\n(?:.*\n){@{row}@}\s*\{\S+, \S+, \S+, (\S+)\},}@]
#@point /\ |dA| <= 0x1p-112 /\ |dB| <= 0x1p-106
#@band /\ AH in [@{LO}@, @{HI}@] /\ BH in [0, 1] /\ |AL| <= @{alo}@ /\ |BL| <= 0x1p-54
#@band /\ |dA| <= 0x1p-106 /\ |dB| <= 0x1p-106
#@j0cos /\ AH in [1, 1] /\ AL in [0, 0] /\ BH in [0, 0] /\ BL in [0, 0] /\ dA in [0, 0] /\ dB in [0, 0]
  -> |(V - EX) / s_hi| + 0x1p-53 * |tail / s_hi|
#@fma     + 0x1p-51 * @{src/kernel/elementary/sin_cos.cpp|constexpr double kernel_error = Fma \? (\S+) : \S+;}@ - @{src/kernel/elementary/sin_cos.cpp|constexpr double kernel_error = Fma \? (\S+) : \S+;}@ <= 0 }
#@split     + 0x1p-51 * @{src/kernel/elementary/sin_cos.cpp|constexpr double kernel_error = Fma \? \S+ : (\S+);}@ - @{src/kernel/elementary/sin_cos.cpp|constexpr double kernel_error = Fma \? \S+ : (\S+);}@ <= 0 }

# Hints: the error as the sum of its parts.
V - EX -> (tail - TI) + (rest - (rnd(r1 + r2) + r3)) + (rnd(r1 + r2) - (r1 + r2))
  + (r1 - (p_lo + s_lo)) + (r2 - (a_lo + r2i)) + (r2i - R2I) + (r3 - R3)
  + (rnd(b_lo * u_hi) - b_lo * u_hi) + (rnd(a_hi * cos_rest) - a_hi * cos_rest)
#@split  + (rnd(a_hi * mh2) - a_hi * mh2) + (rnd(b_hi * u_lo) - b_hi * u_lo) + (rnd(b_hi * sinm) - b_hi * sinm)
  - dA - dB * rho - b_lo * u_lo
  + b_hi * (sinm - SINM) - (b_lo + dB) * SINM + a_hi * (cm - COSM) - (a_lo + dA) * COSM;
sinm - SINM -> (sinm - SI) + (rnd(mh2 * u_lo) - mh2 * u_lo) + (mh2 + u_hi * u_hi / 2) * u_lo
#@split  + (rnd(u3 * q2) - u3 * q2)
  + (u3 - u_hi * u_hi * u_hi) * q2 + u_hi * u_hi * u_hi * (q2 - PSh)
  - ((rho * rho * rho * PS - u_hi * u_hi * u_hi * PSh) + u_hi * u_hi / 2 * u_lo)
  - (rho + rho * rho * rho * PS) * ES;
rho * rho * rho * PS - u_hi * u_hi * u_hi * PSh + u_hi * u_hi / 2 * u_lo ->
    (3 * s3 + 1 / 2) * u_hi * u_hi * u_lo + s3 * (3 * u_hi * u_lo * u_lo + u_lo * u_lo * u_lo)
  + s5 * u_lo * (rho * rho * rho * rho + rho * rho * rho * u_hi + rho * rho * u_hi * u_hi
      + rho * u_hi * u_hi * u_hi + u_hi * u_hi * u_hi * u_hi)
  + s7 * u_lo * (rho * rho * rho * rho * rho * rho + rho * rho * rho * rho * rho * u_hi
      + rho * rho * rho * rho * u_hi * u_hi + rho * rho * rho * u_hi * u_hi * u_hi
      + rho * rho * u_hi * u_hi * u_hi * u_hi + rho * u_hi * u_hi * u_hi * u_hi * u_hi
      + u_hi * u_hi * u_hi * u_hi * u_hi * u_hi);
#@fma q2 - PSh -> (q2 - (u4 * s7 + q1)) + (u4 - u_hi * u_hi * u_hi * u_hi) * s7 + (q1 - (u2 * s5 + s3))
#@fma     + (u2 - u_hi * u_hi) * s5;
#@split q2 - PSh -> (q2 - (rnd(u4 * s7) + q1)) + (rnd(u4 * s7) - u4 * s7) + (u4 - u_hi * u_hi * u_hi * u_hi) * s7
#@split     + (q1 - (rnd(u2 * s5) + s3)) + (rnd(u2 * s5) - u2 * s5) + (u2 - u_hi * u_hi) * s5;
cm - COSM -> (cos_rest - (rnd(u4_terms - rnd(0.5 * u2_error)) - rnd(u_hi * u_lo)))
  + (rnd(u4_terms - rnd(0.5 * u2_error)) - (u4_terms - rnd(0.5 * u2_error)))
  - (rnd(0.5 * u2_error) - 0.5 * u2_error) - (rnd(u_hi * u_lo) - u_hi * u_lo)
#@split  - 0.5 * (u2 - u_hi * u_hi)
  + (u4_terms - u4 * qc) + (u4 - u_hi * u_hi * u_hi * u_hi) * qc + u_hi * u_hi * u_hi * u_hi * (qc - PCh)
  + u_lo * u_lo / 2 - (rho * rho * rho * rho * PC - u_hi * u_hi * u_hi * u_hi * PCh) - EC;
#@fma qc - PCh -> (qc - (u2 * c6 + c4)) + (u2 - u_hi * u_hi) * c6;
#@split qc - PCh -> (qc - (rnd(u2 * c6) + c4)) + (rnd(u2 * c6) - u2 * c6) + (u2 - u_hi * u_hi) * c6;
rho * rho * rho * rho * PC - u_hi * u_hi * u_hi * u_hi * PCh ->
    c4 * u_lo * (rho * rho * rho + rho * rho * u_hi + rho * u_hi * u_hi + u_hi * u_hi * u_hi)
  + c6 * u_lo * (rho * rho * rho * rho * rho + rho * rho * rho * rho * u_hi + rho * rho * rho * u_hi * u_hi
      + rho * rho * u_hi * u_hi * u_hi + rho * u_hi * u_hi * u_hi * u_hi + u_hi * u_hi * u_hi * u_hi * u_hi);
u3 - u_hi * u_hi * u_hi -> (u3 - u_hi * u2) + u_hi * (u2 - u_hi * u_hi);
u4 - u_hi * u_hi * u_hi * u_hi -> (u4 - u2 * u2) + (u2 - u_hi * u_hi) * (u2 + u_hi * u_hi);
mh2 + u_hi * u_hi / 2 -> -0.5 * (u2 - u_hi * u_hi);
#@bisect $ UH in 16;
