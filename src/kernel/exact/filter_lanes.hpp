// The filters of exact_filters.hpp on several quadruples (or points) at once, one
// per vector lane, and the batch loops around them. Each lane performs the
// scalar filter's operations in the scalar filter's order and compares with
// the same bound, so the derivations in exact_filters.hpp hold lane by lane; a lane
// the filter leaves undecided goes to the scalar predicate, and so does the
// tail of a batch shorter than a vector.
//
// This file is included once by each instruction set's source file (SSE2,
// AVX2, AVX-512), inside a namespace of its own, after that file has defined:
//   QUARN_LANES_TARGET   the function attributes that select the instructions
//   Lanes, Mask          a vector of doubles and a comparison result
//   lane_count           the lanes per vector
//   splat(x), add, sub, mul, magnitude, maximum       on Lanes
//   greater, less, atLeast, atMost, equal, notEqual   Lanes x Lanes -> Mask
//   both, either         Mask x Mask -> Mask
//   laneBits(mask)       one bit per lane, lane 0 lowest
//   Coordinates load(const HomVec4* p)   x, y, z, w of lane_count points
// and included <array>, <bit>, <cstddef>, <cstdint> and <cstring>. Hence no
// include guard.

// The lanes with a proved sign or a proved zero; a lane in none is undecided.
struct LaneVerdicts {
  unsigned positive;
  unsigned negative;
  unsigned zero;
};

QUARN_LANES_TARGET inline LaneVerdicts verdictsOf(Lanes value, Lanes bound,
                                                  Mask in_range) noexcept {
  const Lanes negative_bound = sub(splat(0.0), bound);
  return {laneBits(both(in_range, greater(value, bound))),
          laneBits(both(in_range, less(value, negative_bound))), 0};
}

QUARN_LANES_TARGET inline Mask inRange(Lanes x, double low, double high) noexcept {
  return both(atLeast(x, splat(low)), atMost(x, splat(high)));
}

// laplaceFilter, lane by lane: column p of lane l is point p of quadruple l.
QUARN_LANES_TARGET inline LaneVerdicts laplaceLanes(const Coordinates& a, const Coordinates& b,
                                                    const Coordinates& c,
                                                    const Coordinates& d) noexcept {
  const Lanes r0 =
      maximum(maximum(magnitude(a.x), magnitude(b.x)), maximum(magnitude(c.x), magnitude(d.x)));
  const Lanes r1 =
      maximum(maximum(magnitude(a.y), magnitude(b.y)), maximum(magnitude(c.y), magnitude(d.y)));
  const Lanes r2 =
      maximum(maximum(magnitude(a.z), magnitude(b.z)), maximum(magnitude(c.z), magnitude(d.z)));
  const Lanes r3 =
      maximum(maximum(magnitude(a.w), magnitude(b.w)), maximum(magnitude(c.w), magnitude(d.w)));
  const Lanes zero = splat(0.0);
  const Mask zero_row =
      either(either(equal(r0, zero), equal(r1, zero)), either(equal(r2, zero), equal(r3, zero)));
  const Mask in_range = both(both(inRange(r0, laplace_row_low, laplace_row_high),
                                  inRange(r1, laplace_row_low, laplace_row_high)),
                             both(inRange(r2, laplace_row_low, laplace_row_high),
                                  inRange(r3, laplace_row_low, laplace_row_high)));
  const Lanes a01 = sub(mul(a.x, b.y), mul(b.x, a.y));
  const Lanes a02 = sub(mul(a.x, c.y), mul(c.x, a.y));
  const Lanes a03 = sub(mul(a.x, d.y), mul(d.x, a.y));
  const Lanes a12 = sub(mul(b.x, c.y), mul(c.x, b.y));
  const Lanes a13 = sub(mul(b.x, d.y), mul(d.x, b.y));
  const Lanes a23 = sub(mul(c.x, d.y), mul(d.x, c.y));
  const Lanes b01 = sub(mul(a.z, b.w), mul(b.z, a.w));
  const Lanes b02 = sub(mul(a.z, c.w), mul(c.z, a.w));
  const Lanes b03 = sub(mul(a.z, d.w), mul(d.z, a.w));
  const Lanes b12 = sub(mul(b.z, c.w), mul(c.z, b.w));
  const Lanes b13 = sub(mul(b.z, d.w), mul(d.z, b.w));
  const Lanes b23 = sub(mul(c.z, d.w), mul(d.z, c.w));
  const Lanes det = add(add(sub(mul(a01, b23), mul(a02, b13)), add(mul(a03, b12), mul(a12, b03))),
                        sub(mul(a23, b01), mul(a13, b02)));
  const Lanes bound = mul(mul(mul(r0, r1), mul(r2, r3)), splat(laplace_bound_factor));
  LaneVerdicts v = verdictsOf(det, bound, in_range);
  v.zero = laneBits(zero_row);
  return v;
}

// The lanes whose quadruples share one finite weight w != 0:
// (|b.w - a.w| + |c.w - a.w|) + |d.w - a.w| = 0 and a.w != 0.
QUARN_LANES_TARGET inline unsigned sharedWeightLanes(const Coordinates& a, const Coordinates& b,
                                                     const Coordinates& c,
                                                     const Coordinates& d) noexcept {
  const Lanes sw =
      add(add(magnitude(sub(b.w, a.w)), magnitude(sub(c.w, a.w))), magnitude(sub(d.w, a.w)));
  const Lanes zero = splat(0.0);
  return laneBits(both(equal(sw, zero), notEqual(a.w, zero)));
}

// affineFilter, lane by lane; only for lanes whose quadruples share a weight.
QUARN_LANES_TARGET inline LaneVerdicts affineLanes(const Coordinates& a, const Coordinates& b,
                                                   const Coordinates& c,
                                                   const Coordinates& d) noexcept {
  const Lanes ux = sub(b.x, a.x);
  const Lanes uy = sub(b.y, a.y);
  const Lanes uz = sub(b.z, a.z);
  const Lanes vx = sub(c.x, a.x);
  const Lanes vy = sub(c.y, a.y);
  const Lanes vz = sub(c.z, a.z);
  const Lanes tx = sub(d.x, a.x);
  const Lanes ty = sub(d.y, a.y);
  const Lanes tz = sub(d.z, a.z);
  const Lanes sx = add(add(magnitude(ux), magnitude(vx)), magnitude(tx));
  const Lanes sy = add(add(magnitude(uy), magnitude(vy)), magnitude(ty));
  const Lanes sz = add(add(magnitude(uz), magnitude(vz)), magnitude(tz));
  const Lanes zero = splat(0.0);
  const Mask in_range =
      both(both(inRange(sx, affine_low, affine_high), inRange(sy, affine_low, affine_high)),
           inRange(sz, affine_low, affine_high));
  const Lanes mx = sub(mul(vy, tz), mul(vz, ty));
  const Lanes my = sub(mul(uy, tz), mul(uz, ty));
  const Lanes mz = sub(mul(uy, vz), mul(uz, vy));
  const Lanes det3 = add(sub(mul(ux, mx), mul(vx, my)), mul(tx, mz));
  const Lanes bound = mul(mul(mul(sx, sy), sz), splat(affine_bound_factor));
  const LaneVerdicts v3 = verdictsOf(det3, bound, in_range);
  // det[a b c d] = -w det3: a positive weight flips the sign.
  const unsigned flip = laneBits(greater(a.w, zero));
  return {(v3.negative & flip) | (v3.positive & ~flip),
          (v3.positive & flip) | (v3.negative & ~flip), 0};
}

// dotFilter of one plane against lane_count points.
QUARN_LANES_TARGET inline LaneVerdicts dotLanes(const Coordinates& plane,
                                                const Coordinates& p) noexcept {
  const Lanes p0 = mul(plane.x, p.x);
  const Lanes p1 = mul(plane.y, p.y);
  const Lanes p2 = mul(plane.z, p.z);
  const Lanes p3 = mul(plane.w, p.w);
  const Lanes s = add(add(add(p0, p1), p2), p3);
  const Lanes magnitudes =
      add(add(add(magnitude(p0), magnitude(p1)), magnitude(p2)), magnitude(p3));
  return verdictsOf(s, mul(magnitudes, splat(dot_bound_factor)),
                    inRange(magnitudes, dot_low, dot_high));
}

// byte_per_bit[m] holds byte 1 in byte l wherever bit l of m is set.
constexpr std::array<std::uint64_t, 256> byte_per_bit = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned m = 0; m < 256; ++m) {
    for (unsigned l = 0; l < 8; ++l) {
      table[m] |= static_cast<std::uint64_t>((m >> l) & 1U) << (8U * l);
    }
  }
  return table;
}();

// Writes the signs of all lanes, 1, -1 or 0 (also where undecided), in one
// store, and returns the lanes the filter left undecided (a bit per lane) for
// the caller to decide one by one. (Byte l of the word goes to out[l]: these
// kernels run on x86, which is little-endian.)
inline unsigned writeDecided(const LaneVerdicts& v, Sign* out) noexcept {
  const std::uint64_t signs = byte_per_bit[v.positive] + byte_per_bit[v.negative] * 0xffU;
  std::memcpy(out, &signs, lane_count);
  return ~(v.positive | v.negative | v.zero) & ((1U << lane_count) - 1U);
}

QUARN_LANES_TARGET void orientLanes(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                    const HomVec4* d, Sign* out, std::size_t n) noexcept {
  constexpr unsigned all_lanes = (1U << lane_count) - 1U;
  std::size_t i = 0;
  for (; i + lane_count <= n; i += lane_count) {
    const Coordinates ca = load(a + i);
    const Coordinates cb = load(b + i);
    const Coordinates cc = load(c + i);
    const Coordinates cd = load(d + i);
    // Whole vectors of quadruples with one weight, the usual ordinary points,
    // are decided by the translation-invariant filter; all others by the
    // Laplace filter.
    const LaneVerdicts v = sharedWeightLanes(ca, cb, cc, cd) == all_lanes
                               ? affineLanes(ca, cb, cc, cd)
                               : laplaceLanes(ca, cb, cc, cd);
    for (unsigned rest = writeDecided(v, out + i); rest != 0; rest &= rest - 1) {
      const std::size_t k = i + static_cast<unsigned>(std::countr_zero(rest));
      out[k] = quarn_kernel::exact::orient(a[k], b[k], c[k], d[k]);
    }
  }
  for (; i < n; ++i) {
    out[i] = quarn_kernel::exact::orient(a[i], b[i], c[i], d[i]);
  }
}

QUARN_LANES_TARGET void sideLanes(const HomVec4& plane, const HomVec4* points, Sign* out,
                                  std::size_t n) noexcept {
  const Coordinates p{splat(plane.x), splat(plane.y), splat(plane.z), splat(plane.w)};
  std::size_t i = 0;
  for (; i + lane_count <= n; i += lane_count) {
    const LaneVerdicts v = dotLanes(p, load(points + i));
    for (unsigned rest = writeDecided(v, out + i); rest != 0; rest &= rest - 1) {
      const std::size_t k = i + static_cast<unsigned>(std::countr_zero(rest));
      out[k] = quarn_kernel::exact::side(plane, points[k]);
    }
  }
  for (; i < n; ++i) {
    out[i] = quarn_kernel::exact::side(plane, points[i]);
  }
}
