// The process entry of the self-check executable: runs a registry of named
// checks and turns their results into lines on stderr and an exit status.
#pragma once

#include <cstdint>

#include "check.hpp"

namespace quarn_selfcheck {

// Sets up the process (stack limit, crash and panic handlers), takes the
// command line (stopping on a bad argument before any check runs), runs the
// registry and returns the exit status: 1 when a check failed, leaked memory or
// an error was logged, else 0.
int runMain(int argc, char** argv, Registry registry);

// Runs every check once, in order, with one line per check (only failures and
// skips when stderr is a terminal) and the summary; returns the exit status.
int runTerminal(Registry registry);

// Serves the build driver's line protocol (server_protocol.hpp) on stdin and
// stdout until "exit" or the end of input, and returns 0. A failure of the
// protocol, a closed stdout included, takes the panic path.
int runServer(Registry registry);

// The value of "--seed=", 0 when absent; for checks that draw random numbers.
[[nodiscard]] std::uint32_t randomSeed() noexcept;

}  // namespace quarn_selfcheck
