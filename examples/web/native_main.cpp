// quarn-cloud-digest: prints the digest of the turned point cloud as 16
// hexadecimal digits, the same number the web page computes in the browser.
#include <cstdio>

#include "cloud_digest.hpp"
#include "common/checked_output.hpp"

int main() {
  std::printf("%016llx\n",
              static_cast<unsigned long long>(quarn_web_example::rotatedCloudDigest()));
  return quarn_common::finishOutput("quarn-cloud-digest", 0);
}
