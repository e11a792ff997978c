// The end of a program of the project that writes its results to standard
// output: printf reports a failed write only through the stream's error flag,
// so a program that never looked would report success for output that was
// never written (a full disk, a closed descriptor).
#pragma once

#include <cstdio>

namespace quarn_common {

// `status`, or 1 with a one-line message on standard error when standard
// output could not be written in full (flushing it first).
[[nodiscard]] inline int finishOutput(const char* program, int status) noexcept {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the output\n", program);
    return 1;
  }
  return status;
}

}  // namespace quarn_common
