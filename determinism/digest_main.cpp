// quarn-digest: prints the digest of every public operation, one line each,
// then the digest over all of them.
#include <cstdio>
#include <quarn/kernel/float_environment.hpp>

#include "common/checked_output.hpp"
#include "digest.hpp"

int main() {
  // The reference digests hold for IEEE 754 arithmetic with subnormal numbers.
  if (!quarn_kernel::floatingPointEnvironmentIsStandard()) {
    std::fputs(
        "quarn-digest: flush-to-zero or denormals-are-zero is on; quarn's results are defined "
        "only for IEEE 754 arithmetic with subnormal numbers\n",
        stderr);
    return 1;
  }
  for (const quarn_determinism::DigestLine& line : quarn_determinism::digestLines()) {
    std::printf("%-44.*s %016llx\n", static_cast<int>(line.name.size()), line.name.data(),
                static_cast<unsigned long long>(line.value));
  }
  return quarn_common::finishOutput("quarn-digest", 0);
}
