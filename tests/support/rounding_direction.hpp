// Runs a scope under one IEEE 754 rounding direction and restores the
// previous one after it. The code under test lives in the library, behind
// calls the compiler cannot move across fesetround.
#pragma once

#include <cfenv>

namespace quarn_test {

class RoundingDirection {
 public:
  explicit RoundingDirection(int direction) : saved_{std::fegetround()} {
    std::fesetround(direction);
  }
  ~RoundingDirection() { std::fesetround(saved_); }
  RoundingDirection(const RoundingDirection&) = delete;
  RoundingDirection& operator=(const RoundingDirection&) = delete;

 private:
  int saved_;
};

struct NamedDirection {
  int direction;
  const char* name;
};

// The four directions of IEEE 754, round to nearest first.
inline constexpr NamedDirection rounding_directions[] = {{FE_TONEAREST, "to nearest"},
                                                         {FE_UPWARD, "upward"},
                                                         {FE_DOWNWARD, "downward"},
                                                         {FE_TOWARDZERO, "toward zero"}};

}  // namespace quarn_test
