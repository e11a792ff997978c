// Installs a panic handler. The one way the kernel stops is a caller error that
// no result can express, such as an index outside a matrix; an application can
// route that report into its own log before the process ends.
#include <cstdio>
#include <cstdlib>
#include <quarn/kernel.hpp>
#include <string_view>

namespace {

// A panic handler must not return (if it did, std::abort() would follow).
// This one writes one line in the application's own format and ends the
// process with the status the application uses for internal errors.
void reportAndExit(std::string_view message) noexcept {
  std::fflush(stdout);
  std::fprintf(stderr, "[example] fatal error in quarn: %.*s\n", static_cast<int>(message.size()),
               message.data());
  std::_Exit(70);
}

}  // namespace

int main() {
  // setPanicHandler returns the handler it replaces, so that a component can
  // put the previous one back when it is done.
  const quarn_kernel::PanicHandler previous = quarn_kernel::setPanicHandler(reportAndExit);

  const quarn_kernel::PGL4 m = quarn_kernel::pglScale(2.0, 3.0, 4.0);
  // An off-by-one loop: column 4 does not exist, and get() panics there.
  for (std::size_t col = 0; col <= 4; ++col) {
    std::printf("m(0, %zu) = %g\n", col, m.get(0, col));
  }

  quarn_kernel::setPanicHandler(previous);  // not reached
  return 0;
}
