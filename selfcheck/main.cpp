#include <cstdio>
#include <quarn/kernel/float_environment.hpp>

#include "checks/registry.hpp"
#include "frame/runner.hpp"

int main(int argc, char** argv) {
  // The checks' expected values hold for IEEE 754 arithmetic with subnormal
  // numbers; in another environment a failure would say nothing of quarn.
  if (!quarn_kernel::floatingPointEnvironmentIsStandard()) {
    std::fputs(
        "quarn-selfcheck: flush-to-zero or denormals-are-zero is on; quarn's results are defined "
        "only for IEEE 754 arithmetic with subnormal numbers\n",
        stderr);
    return 1;
  }
  return quarn_selfcheck::runMain(argc, argv, quarn_selfcheck::catalogue());
}
