// This program compiles the inline filters in their AVX2 form (-mavx2); on a
// processor without AVX2 every test is skipped.
#include <gtest/gtest.h>

#include <quarn/kernel/exact.hpp>

#if !defined(QUARN_EXACT_FILTER_AVX2)
#error "the AVX2 form of the filters was not selected"
#endif

namespace {

class RequireAvx2 : public testing::Environment {
 public:
  void SetUp() override {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) {
      GTEST_SKIP() << "this processor lacks AVX2";
    }
  }
};

[[maybe_unused]] testing::Environment* const require_avx2 =
    testing::AddGlobalTestEnvironment(new RequireAvx2);

}  // namespace
