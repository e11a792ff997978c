// quarn-digest: prints the digest of every public operation, one line each,
// then the digest over all of them.
#include <cstdio>

#include "digest.hpp"

int main() {
  for (const quarn_determinism::DigestLine& line : quarn_determinism::digestLines()) {
    std::printf("%-44.*s %016llx\n", static_cast<int>(line.name.size()), line.name.data(),
                static_cast<unsigned long long>(line.value));
  }
  return 0;
}
