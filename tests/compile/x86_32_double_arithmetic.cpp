// Compiled for 32-bit x86 twice: with the x87 unit for double arithmetic it
// must stop at quarn's error naming the SSE2 flags; with SSE2 it must
// compile. Only config.hpp, so that no 32-bit system header is needed.
#include "quarn/config.hpp"

int quarn_probe_x86_32 = 0;
