// MPFR as the oracle of the correctly rounded functions: MPFR's functions are
// correctly rounded at any precision and in every rounding direction, and
// with the exponent range of binary64 and mpfr_subnormalize they give exactly
// the double that correct rounding in that direction gives, subnormals
// included.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <string_view>

#include "../support/same_result.hpp"

namespace quarn_test {

enum class Elementary { sin, cos, acos, atan2, invFourthRoot };

inline std::string_view nameOf(Elementary f) {
  switch (f) {
    case Elementary::sin:
      return "sin";
    case Elementary::cos:
      return "cos";
    case Elementary::acos:
      return "acos";
    case Elementary::atan2:
      return "atan2";
    case Elementary::invFourthRoot:
      return "invFourthRoot";
  }
  return "?";
}

// One MPFR context per thread: numbers of 53 bits for the correctly rounded
// double and of `wide_bits` for the distance to the nearest midpoint. While
// it lives, the thread's exponent range is binary64's.
class MpfrOracle {
 public:
  MpfrOracle() : old_emin_(mpfr_get_emin()), old_emax_(mpfr_get_emax()) {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_inits2(53, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    mpfr_inits2(wide_bits, wx_, wy_, wr_, wm_, static_cast<mpfr_ptr>(nullptr));
  }
  ~MpfrOracle() {
    mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    mpfr_clears(wx_, wy_, wr_, wm_, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_emin(old_emin_);
    mpfr_set_emax(old_emax_);
  }
  MpfrOracle(const MpfrOracle&) = delete;
  MpfrOracle& operator=(const MpfrOracle&) = delete;

  struct Reference {
    double value;     // the correctly rounded result
    double distance;  // to the nearest breakpoint of the rounding, in ulps of
                      // the double nearest the value: to nearest, a
                      // midpoint (0.5 on a double); in a directed mode, a
                      // double (0.5 on a midpoint). Below about 2^-180: 0.
  };

  // f(a), or atan2(a, b), rounded in direction rnd. One evaluation with
  // wide_bits bits gives both the rounding and the distance; a value too
  // close to a breakpoint for that is evaluated again with 53 bits, which
  // MPFR rounds correctly.
  Reference reference(Elementary f, double a, double b = 0.0, mpfr_rnd_t rnd = MPFR_RNDN) {
    mpfr_set_d(wx_, a, MPFR_RNDN);
    mpfr_set_d(wy_, b, MPFR_RNDN);
    evaluate(f, wr_, wx_, wy_, MPFR_RNDN);
    // The wide value rounded twice, which only a value within about 2^-240
    // of a breakpoint can tell from rounding once.
    int t = mpfr_set(r_, wr_, rnd);
    t = mpfr_subnormalize(r_, t, rnd);
    double value = mpfr_get_d(r_, rnd);
    t = mpfr_set(r_, wr_, MPFR_RNDN);
    t = mpfr_subnormalize(r_, t, MPFR_RNDN);
    const double nearest = mpfr_get_d(r_, MPFR_RNDN);
    if (!std::isfinite(nearest) || nearest == 0.0) {
      return {correctlyRounded(f, a, b, rnd), 0.5};
    }
    int exponent = 0;
    std::frexp(nearest, &exponent);
    const int ulp_exponent = exponent - 53 < -1074 ? -1074 : exponent - 53;
    // Both scaled to ulps before subtracting: near 2^-1022 the difference
    // itself would underflow the exponent range.
    mpfr_set_d(wm_, nearest, MPFR_RNDN);
    mpfr_mul_2si(wm_, wm_, -ulp_exponent, MPFR_RNDN);
    mpfr_mul_2si(wr_, wr_, -ulp_exponent, MPFR_RNDN);
    mpfr_sub(wm_, wr_, wm_, MPFR_RNDN);  // value - nearest, |.| <= 1/2
    // The distance formed in the wide precision: in double it would be a
    // multiple of 2^-54 and hide how close the hardest values come.
    mpfr_abs(wm_, wm_, MPFR_RNDN);
    if (rnd == MPFR_RNDN) {
      mpfr_d_sub(wm_, 0.5, wm_, MPFR_RNDN);
    }
    const double distance = mpfr_get_d(wm_, MPFR_RNDN);
    if (distance < 0x1p-150) {
      value = correctlyRounded(f, a, b, rnd);
    }
    return {value, distance};
  }

  // f(a), or atan2(a, b), correctly rounded by MPFR at 53 bits in direction
  // rnd.
  double correctlyRounded(Elementary f, double a, double b = 0.0, mpfr_rnd_t rnd = MPFR_RNDN) {
    mpfr_set_d(x_, a, MPFR_RNDN);
    mpfr_set_d(y_, b, MPFR_RNDN);
    int t = evaluate(f, r_, x_, y_, rnd);
    t = mpfr_subnormalize(r_, t, rnd);
    return mpfr_get_d(r_, rnd);
  }

  static constexpr mpfr_prec_t wide_bits = 240;

 private:
  static int evaluate(Elementary f, mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, mpfr_rnd_t rnd) {
    switch (f) {
      case Elementary::sin:
        return mpfr_sin(r, x, rnd);
      case Elementary::cos:
        return mpfr_cos(r, x, rnd);
      case Elementary::acos:
        return mpfr_acos(r, x, rnd);
      case Elementary::atan2:
        return mpfr_atan2(r, x, y, rnd);
      case Elementary::invFourthRoot:
        return mpfr_rootn_si(r, x, -4, rnd);
    }
    return 0;
  }

  mpfr_exp_t old_emin_;
  mpfr_exp_t old_emax_;
  mpfr_t x_, y_, r_;
  mpfr_t wx_, wy_, wr_, wm_;
};

}  // namespace quarn_test
